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
  "limits"; "crossrace_limits"; "crossrace_ready";
}
modules_disabled = { "s2s"; "offline"; "register"; "admin_telnet"; "admin_shell"; "bosh"; "websocket"; "http" }

storage = "internal"

-- Every outside input has a limit: stanza size and read rate per client.
-- Prosody's epoll loop reads a client again only after the last read's size
-- over the rate (no burst): at 64 KB/s a client's messages a moment apart
-- waited 2 ms each; at 512 KB/s the wait is a quarter of a millisecond.
c2s_stanza_size_limit = 64 * 1024
limits = { c2s = { rate = "512kb/s" } }
-- A connection that has not signed in after this many seconds is closed; the
-- token check itself gives up after 5.
c2s_timeout = 15
-- mod_crossrace_limits: stanzas per connection (a burst, then a rate),
-- connections per player, contacts and subscription requests per player.
crossrace_stanza_burst = 100
crossrace_stanza_rate = tonumber(ENV_CROSSRACE_CHAT_STANZA_RATE) or 20
crossrace_sessions_per_account = 4
crossrace_contacts_max = 500
crossrace_subscription_burst = 30
crossrace_subscription_period = 2
-- Two sign-ins on one resource: the newer gets another one, nobody is pushed off.
conflict_resolve = "increment"

crossrace_web_url = ENV_CROSSRACE_CHAT_WEB or "http://127.0.0.1:7650"
-- The key crossrace-web proves its token answers with; the module reads it.
crossrace_service_key_file = ENV_CROSSRACE_CHAT_SERVICE_KEY_FILE
crossrace_chat_port = port

VirtualHost (domain)
  authentication = "crossrace"

-- The one channel, made by mod_crossrace_channel; nobody makes rooms. Rooms
-- live in memory: a restart makes the channel afresh and nothing destroyed
-- stays "gone".
Component ("rooms." .. domain) "muc"
  modules_enabled = { "crossrace_channel" }
  storage = "memory"
  restrict_room_creation = true
  muc_tombstones = false
  muc_room_locking = false
  max_history_messages = 0
  crossrace_channel = "invitationchannel"
