-- The invitation channel belongs to the server. It is made at start with
-- fixed settings; nobody owns or moderates it, so nobody can kick, ban, set a
-- password, change its settings or destroy it; nobody sees who else is in
-- it, and nothing sent to it or through it reaches anybody. Players only join
-- it (under their own player id) and leave it. No other room can be made.
local jid = require "util.jid";
local st = require "util.stanza";

local muc = module:depends("muc");
local channel_jid = jid.prep(module:get_option_string("crossrace_channel", "invitationchannel") .. "@" .. module.host);

local function fix_settings(room)
	room:set_persistent(true); -- outlives its last occupant
	room:set_public(true);
	room:set_members_only(false);
	room:set_allow_member_invites(false);
	room:set_moderated(true); -- joiners are visitors, who cannot speak
	room:set_whois("moderators");
	room:set_changesubject(false);
	room:set_historylength(0);
	room:set_presence_broadcast({});
	room:set_password(nil);
	for who in room:each_affiliation() do
		room:set_affiliation(true, who, nil);
	end
end

local room = muc.get_room_from_jid(channel_jid) or muc.create_room(channel_jid);
fix_settings(room);
module:log("info", "channel %s ready", channel_jid);

local function for_channel(stanza)
	return jid.bare(stanza.attr.to) == channel_jid;
end

local function refuse(event, text)
	local stanza = event.stanza;
	if stanza.attr.type ~= "error" and stanza.attr.type ~= "result" then
		event.origin.send(st.error_reply(stanza, "cancel", "not-allowed", text, channel_jid));
	end
	return true;
end

-- Messages to the channel or to an occupant: none is passed on.
for _, name in ipairs { "message/bare", "message/full", "iq/full" } do
	module:hook(name, function(event)
		if for_channel(event.stanza) then
			return refuse(event, "the channel carries nothing between players");
		end
	end, 100);
end

-- Requests to the channel: only asking what it is.
module:hook("iq/bare", function(event)
	local stanza = event.stanza;
	if not for_channel(stanza) then return; end
	local query = stanza.tags[1];
	if stanza.attr.type == "get" and query and query.attr.xmlns == "http://jabber.org/protocol/disco#info" then
		return;
	end
	return refuse(event, "the channel's settings are the server's");
end, 100);

module:hook("presence/bare", function(event)
	if for_channel(event.stanza) then return refuse(event, "join with your player id as nickname"); end
end, 100);

-- The nickname is the player's own id: nobody joins as somebody else, and a
-- nickname taken tells nobody who is online.
local function own_nick(event, occupant)
	if event.room.jid ~= channel_jid then return; end
	local node = jid.split(event.stanza.attr.from);
	if jid.resource(occupant.nick) ~= node then
		event.origin.send(st.error_reply(event.stanza, "modify", "not-acceptable",
			"join with your player id as nickname", channel_jid));
		return true;
	end
end
module:hook("muc-occupant-pre-join", function(event) return own_nick(event, event.occupant); end, 100);
module:hook("muc-occupant-pre-change", function(event) return own_nick(event, event.dest_occupant); end, 100);

module:hook("muc-pre-room-destroy", function(event)
	if event.room.jid == channel_jid then event.allowed = false; end
end, 100);
