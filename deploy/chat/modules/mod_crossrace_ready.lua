-- Prints one line once the server accepts clients, as the other crossrace
-- services do, so whoever started it knows it is ready and where.
local port = module:get_option_number("crossrace_chat_port", 7660);

module:hook_global("server-started", function()
	io.stdout:write("crossrace-chat listening on xmpp://127.0.0.1:", tostring(port), "\n");
	io.stdout:flush();
end);
