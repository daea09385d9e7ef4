-- Players sign in with their player id as user name and their crossrace-web
-- token as password. The token is checked with crossrace-web's
-- GET /api/auth/check; it must belong to that very player id. Nothing is
-- stored here: accounts live in crossrace-web.

local http = require "net.http";
local async = require "util.async";
local json = require "util.json";
local new_sasl = require "util.sasl".new;

local web_url = module:get_option_string("crossrace_web_url", "http://127.0.0.1:7650"):gsub("/+$", "");
local check_timeout = module:get_option_number("crossrace_auth_timeout", 5);

local provider = {};

-- Player ids as crossrace-web makes them.
local function valid_player_id(username)
	return type(username) == "string" and #username >= 8 and #username <= 32
		and username:match("^[a-z0-9]+$") ~= nil;
end

-- Tokens travel in a header: no line breaks, no control characters, a sane size.
local function valid_token(token)
	return type(token) == "string" and #token > 0 and #token <= 512
		and not token:find("[%c%s]");
end

-- Asks crossrace-web whose token this is: the owner, or nil, a reason and
-- whether crossrace-web could not answer (then the token may be good).
local function token_owner(token)
	if not async.ready() then
		return nil, "not in an async context";
	end
	local wait, done = async.waiter();
	local owner, reason, unavailable;
	local finished = false;
	local function finish()
		if finished then return; end
		finished = true;
		done();
	end
	http.request(web_url .. "/api/auth/check", {
		method = "GET";
		headers = { Authorization = "Bearer " .. token };
		suppress_errors = true;
	}, function(body, code)
		if code == 200 then
			local reply = json.decode(body or "");
			local data = type(reply) == "table" and reply.data;
			if type(data) == "table" and type(data.player_id) == "string" then
				owner = data.player_id;
			else
				reason, unavailable = "malformed reply", true;
			end
		elseif code == 401 then
			reason = "token refused";
		else
			-- Unreachable, failing or confused: the token may well be good.
			reason, unavailable = "token check failed (" .. tostring(code) .. ")", true;
		end
		finish();
	end);
	module:add_timer(check_timeout, function()
		if not finished then
			reason, unavailable = "token check timed out", true;
			finish();
		end
	end);
	wait();
	return owner, reason, unavailable;
end

-- true; or nil, a reason and whether it was crossrace-web that could not answer.
local function check(username, password)
	if not valid_player_id(username) or not valid_token(password) then
		return nil, "Invalid credentials";
	end
	local owner, reason, unavailable = token_owner(password);
	if owner == nil then
		module:log("info", "login refused for %s: %s", username, reason);
		return nil, unavailable and "The sign-in cannot be checked now" or "Invalid credentials", unavailable;
	end
	if owner ~= username then
		module:log("info", "login refused for %s: the token belongs to another player", username);
		return nil, "Invalid credentials";
	end
	return true;
end

function provider.test_password(username, password)
	local ok, why = check(username, password);
	return ok, why;
end

-- Accounts are crossrace-web's; this server never knows a password.
function provider.get_password() return nil, "Passwords are not stored here"; end
function provider.set_password() return nil, "Passwords are not stored here"; end
function provider.create_user() return nil, "Accounts are made by crossrace-web"; end
function provider.delete_user() return nil, "Accounts are made by crossrace-web"; end
function provider.users() return function() return nil; end; end

-- Anybody crossrace-web could know: sign-in is what proves the account.
function provider.user_exists(username)
	return valid_player_id(username);
end

-- A sign-in crossrace-web could not check fails with temporary-auth-failure,
-- so that the client tries again later; a refused one with not-authorized.
local function tell_unavailable(handler)
	local process, clone = handler.process, handler.clean_clone;
	function handler:process(message)
		self.check_unavailable = nil;
		local status, condition, text = process(self, message);
		if status == "failure" and self.check_unavailable then
			return "failure", "temporary-auth-failure", "The sign-in cannot be checked now; try again later";
		end
		return status, condition, text;
	end
	function handler:clean_clone() return tell_unavailable(clone(self)); end
	return handler;
end

function provider.get_sasl_handler()
	return tell_unavailable(new_sasl(module.host, {
		plain_test = function(sasl, username, password)
			local ok, _, unavailable = check(username, password);
			sasl.check_unavailable = unavailable;
			return ok, true;
		end;
	}));
end

module:provides("auth", provider);
