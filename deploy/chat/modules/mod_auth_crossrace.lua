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

-- Asks crossrace-web whose token this is; nil and a reason when it cannot tell.
local function token_owner(token)
	if not async.ready() then
		return nil, "not in an async context";
	end
	local wait, done = async.waiter();
	local owner, reason;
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
				reason = "malformed reply";
			end
		elseif code == 401 then
			reason = "token refused";
		else
			reason = "token check failed (" .. tostring(code) .. ")";
		end
		finish();
	end);
	module:add_timer(check_timeout, function()
		if not finished then
			reason = "token check timed out";
			finish();
		end
	end);
	wait();
	return owner, reason;
end

function provider.test_password(username, password)
	if not valid_player_id(username) or not valid_token(password) then
		return nil, "Invalid credentials";
	end
	local owner, reason = token_owner(password);
	if owner == nil then
		module:log("info", "login refused for %s: %s", username, reason);
		return nil, "Invalid credentials";
	end
	if owner ~= username then
		module:log("info", "login refused for %s: the token belongs to another player", username);
		return nil, "Invalid credentials";
	end
	return true;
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

function provider.get_sasl_handler()
	return new_sasl(module.host, {
		plain_test = function(_, username, password)
			return provider.test_password(username, password), true;
		end;
	});
end

module:provides("auth", provider);
