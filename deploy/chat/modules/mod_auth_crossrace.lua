-- Players sign in with their player id as user name and their crossrace-web
-- token as password. The token is checked with crossrace-web's
-- GET /api/auth/check; it must belong to that very player id. Nothing is
-- stored here: accounts live in crossrace-web.
--
-- Whatever answers on the web port could say "yes" to any token, so each
-- check carries a fresh nonce and the answer must carry the HMAC-SHA256 of
-- nonce, player id and name under the service key crossrace-web shares with
-- us; an answer without it, or with a wrong one, is forged.

local http = require "net.http";
local async = require "util.async";
local json = require "util.json";
local hashes = require "util.hashes";
local hex = require "util.hex";
local random = require "util.random";
local new_sasl = require "util.sasl".new;

local web_url = module:get_option_string("crossrace_web_url", "http://127.0.0.1:7650"):gsub("/+$", "");
local check_timeout = module:get_option_number("crossrace_auth_timeout", 5);

-- The first line of the key file, as crossrace-web reads it.
local function read_key(path)
	if not path or path == "" then
		return nil, "no service key file is set (crossrace_service_key_file)";
	end
	local file, err = io.open(path, "r");
	if not file then return nil, "cannot read the service key file: " .. tostring(err); end
	local line = file:read("l");
	file:close();
	line = line and line:gsub("[\r ]+$", "");
	if not line or #line < 32 then
		return nil, "the service key in " .. path .. " is shorter than 32 characters";
	end
	return line;
end

local service_key, key_error = read_key(module:get_option_string("crossrace_service_key_file"));
if not service_key then
	-- Unchecked answers would let anything on the web port vouch for anyone.
	-- Still loading: nothing to close yet, and shutdown() needs the main loop.
	module:log("error", "cannot start: %s", key_error);
	os.exit(1);
end

local function field(text) return #text .. ":" .. text .. ","; end

local function expected_proof(nonce, player_id, name)
	return hashes.hmac_sha256(service_key,
		field("crossrace-chat-check") .. field(nonce) .. field(player_id) .. field(name), true);
end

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

-- Asks crossrace-web whose token this is: the owner, or nil, a reason,
-- whether crossrace-web could not answer (then the token may be good) and
-- whether the answer was forged.
local function token_owner(token)
	if not async.ready() then
		return nil, "not in an async context";
	end
	local wait, done = async.waiter();
	local owner, reason, unavailable, forged;
	local finished = false;
	local function finish()
		if finished then return; end
		finished = true;
		done();
	end
	local nonce = hex.encode(random.bytes(16));
	http.request(web_url .. "/api/auth/check", {
		method = "GET";
		headers = { Authorization = "Bearer " .. token, ["X-Crossrace-Nonce"] = nonce };
		suppress_errors = true;
	}, function(body, code, response)
		if code == 200 then
			local reply = json.decode(body or "");
			local data = type(reply) == "table" and reply.data;
			local proof = type(response) == "table" and response.headers and response.headers["x-crossrace-proof"];
			if type(data) == "table" and type(data.player_id) == "string" and type(data.name) == "string"
				and type(proof) == "string"
				and hashes.equals(proof:lower(), expected_proof(nonce, data.player_id, data.name)) then
				owner = data.player_id;
			else
				-- Not crossrace-web, or not under our key: nothing to try again.
				reason, forged = "the answer lacks crossrace-web's proof: forged", true;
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
	return owner, reason, unavailable, forged;
end

-- true; or nil, a reason and whether it was crossrace-web that could not answer.
local function check(username, password)
	if not valid_player_id(username) or not valid_token(password) then
		return nil, "Invalid credentials";
	end
	local owner, reason, unavailable, forged = token_owner(password);
	if owner == nil then
		module:log(forged and "warn" or "info", "login refused for %s: %s", username, reason);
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
