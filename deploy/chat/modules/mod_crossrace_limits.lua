-- What one player may ask of the server, so that a flood is paid for by its
-- sender alone: stanzas per second per connection, connections per account,
-- and contacts and subscription requests per account (each of those writes
-- two rosters to disk).
local filters = require "util.filters";
local throttle = require "util.throttle";
local cache = require "util.cache";
local st = require "util.stanza";
local jid = require "util.jid";

local stanza_burst = module:get_option_number("crossrace_stanza_burst", 100);
local stanza_rate = module:get_option_number("crossrace_stanza_rate", 20); -- per second, after the burst
local sessions_max = module:get_option_number("crossrace_sessions_per_account", 4);
local contacts_max = module:get_option_number("crossrace_contacts_max", 500);
local requests_burst = module:get_option_number("crossrace_subscription_burst", 30);
local requests_period = module:get_option_number("crossrace_subscription_period", 2); -- seconds each, after the burst

-- Stanzas: past the burst and rate the connection is closed.
local function count_stanzas(stanza, session)
	if session.stanza_cut then return nil; end
	if session.stanza_budget:poll(1) then return stanza; end
	session.stanza_cut = true;
	session.log("info", "closing: more than %d stanzas at once or %d a second", stanza_burst, stanza_rate);
	session:close({ condition = "policy-violation", text = "too many stanzas" });
	return nil;
end

local function on_new_session(session)
	if session.type ~= "c2s_unauthed" then return; end
	session.stanza_budget = throttle.create(stanza_burst, stanza_burst / stanza_rate);
	filters.add_filter(session, "stanzas/in", count_stanzas);
end
filters.add_filter_hook(on_new_session);
function module.unload() filters.remove_filter_hook(on_new_session); end

module:hook("pre-resource-bind", function(event)
	local session = event.session;
	local account = prosody.bare_sessions[session.username .. "@" .. session.host];
	local count = 0;
	for _ in pairs(account and account.sessions or {}) do count = count + 1; end
	if count >= sessions_max then
		event.error = { type = "wait", condition = "resource-constraint",
			text = "at most " .. sessions_max .. " connections per player" };
		return false;
	end
end);

-- Subscription requests and roster changes share one budget per account.
local budgets = cache.new(10000);
local function spend_request(username)
	local budget = budgets:get(username);
	if not budget then
		budget = throttle.create(requests_burst, requests_burst * requests_period);
		budgets:set(username, budget);
	end
	return budget:poll(1);
end

local function contact_count(roster)
	local count = 0;
	for contact in pairs(roster or {}) do
		if contact then count = count + 1; end
	end
	return count;
end

local function refuse(origin, stanza, kind, condition, text)
	origin.send(st.error_reply(stanza, kind, condition, text));
	return true;
end

local function check_request(origin, stanza, contact, adds)
	if adds and origin.roster and not origin.roster[contact] and contact_count(origin.roster) >= contacts_max then
		return refuse(origin, stanza, "cancel", "resource-constraint", "at most " .. contacts_max .. " contacts");
	end
	if not spend_request(origin.username) then
		return refuse(origin, stanza, "wait", "policy-violation", "too many subscription requests; wait");
	end
end

local subscriptions = { subscribe = true, subscribed = true, unsubscribe = true, unsubscribed = true };
local function on_presence_out(event)
	local origin, stanza = event.origin, event.stanza;
	local kind = stanza.attr.type;
	if origin.type ~= "c2s" or not subscriptions[kind] then return; end
	return check_request(origin, stanza, jid.bare(stanza.attr.to),
		kind == "subscribe" or kind == "subscribed");
end
module:hook("pre-presence/bare", on_presence_out, 100);
module:hook("pre-presence/full", on_presence_out, 100);

module:hook("iq-set/self/jabber:iq:roster:query", function(event)
	local origin, stanza = event.origin, event.stanza;
	local item = stanza.tags[1]:get_child("item");
	if not item or not item.attr.jid then return; end
	return check_request(origin, stanza, jid.bare(item.attr.jid), item.attr.subscription ~= "remove");
end, 100);
