-- crossrace's chat server: Prosody on loopback, players sign in with their
-- player id and web token (mod_auth_crossrace), one group chat component.
-- deploy/chat/run sets the CROSSRACE_CHAT_* variables read here.

local port = tonumber(ENV_CROSSRACE_CHAT_PORT) or 7660
local domain = ENV_CROSSRACE_CHAT_DOMAIN or "crossrace"

-- The run script starts us in the foreground as whoever calls it; a
-- container's root included. Nothing is written outside the data folder.
run_as_root = true
daemonize = false
data_path = ENV_CROSSRACE_CHAT_DATA
plugin_paths = { ENV_CROSSRACE_CHAT_MODULES }
certificates = ENV_CROSSRACE_CHAT_DATA

log = { { levels = { min = ENV_CROSSRACE_CHAT_LOG or "info" }, to = "console" } }

-- Loopback only: clients on this machine, no other server, no ports besides c2s.
interfaces = { "127.0.0.1" }
local_interfaces = { "127.0.0.1" }
c2s_ports = { port }
c2s_interfaces = { "127.0.0.1" }
legacy_ssl_ports = {}
component_ports = {}
http_ports = {}
https_ports = {}
s2s_ports = {}

-- Unencrypted PLAIN on loopback: the password is the web token, and the
-- socket never leaves the machine.
c2s_require_encryption = false
allow_unencrypted_plain_auth = true
s2s_require_encryption = false

allow_registration = false
modules_enabled = {
  "roster"; "saslauth"; "disco"; "ping"; "presence"; "message"; "iq";
  "limits"; "crossrace_ready";
}
modules_disabled = { "s2s"; "offline"; "register"; "admin_telnet"; "admin_shell"; "bosh"; "websocket"; "http" }

storage = "internal"

-- Every outside input has a limit: stanza size and read rate per client.
-- Prosody's epoll loop reads a client again only after the last read's size
-- over the rate (no burst): at 64 KB/s a client's messages a moment apart
-- waited 2 ms each; at 512 KB/s the wait is a quarter of a millisecond.
c2s_stanza_size_limit = 64 * 1024
limits = { c2s = { rate = "512kb/s" } }

crossrace_web_url = ENV_CROSSRACE_CHAT_WEB or "http://127.0.0.1:7650"
crossrace_chat_port = port

VirtualHost (domain)
  authentication = "crossrace"

Component ("rooms." .. domain) "muc"
  restrict_room_creation = false
  muc_room_default_public = true
  muc_room_default_persistent = false
  muc_room_locking = false
  max_history_messages = 0
  -- Everybody is in the channel; who is online travels through the players'
  -- own presence subscriptions, so the room tells nobody of the others.
  muc_room_default_presence_broadcast = {}
