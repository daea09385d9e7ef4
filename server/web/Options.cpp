#include "Options.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "platform/cli/CommandLine.h"
#include "platform/cli/KeyFile.h"

namespace crossrace::web {

const char* const kUsage =
    "usage: crossrace-web [--listen HOST:PORT] [--db FILE|URL] [--migrate] [--starting-balance N]\n"
    "                     [--public-url URL] [--threads N] [--max-connections N]\n"
    "                     [--max-per-address N] [--idle-timeout S] [--token-lifetime S]\n"
    "                     [--guest-lifetime S] [--picture-quota BYTES] [--ticket-key FILE]\n"
    "                     [--service-key-file FILE] [--refund-grace S] [--db-connections N]\n"
    "                     [--trusted-proxy IP] [--help]\n"
    "  --listen HOST:PORT      where to accept connections (default 127.0.0.1:7650;\n"
    "                          port 0 picks a free one, printed on the start line)\n"
    "  --db FILE               SQLite database (default $XDG_DATA_HOME/crossrace-web/web.db)\n"
    "  --db postgresql://USER@HOST:PORT/DB\n"
    "                          a PostgreSQL database that several instances may share;\n"
    "                          they need one --ticket-key, and its tables come from --migrate\n"
    "  --migrate               create or upgrade the tables (safe from several machines at\n"
    "                          once) and exit\n"
    "  --db-connections N      PostgreSQL connections held at most (default 16)\n"
    "  --trusted-proxy IP      a load balancer in front: from it, the last X-Forwarded-For\n"
    "                          entry is the client's address (per-address budgets)\n"
    "  --starting-balance N    coins a new account starts with (default 1000)\n"
    "  --public-url URL        start of the picture addresses handed to clients\n"
    "                          (default http://HOST:PORT of --listen)\n"
    "  --threads N             requests handled at once; idle connections hold none (default 64)\n"
    "  --max-connections N     connections held at once (default 8192)\n"
    "  --max-per-address N     connections one client address may hold (default 256)\n"
    "  --idle-timeout S        seconds a connection may stay silent (default 15)\n"
    "  --token-lifetime S      seconds a token lives unless renewed (default 604800, 7 days)\n"
    "  --guest-lifetime S      seconds an unused guest account is kept (default 2592000, 30 days)\n"
    "  --picture-quota BYTES   room for all profile pictures together (default 536870912)\n"
    "  --ticket-key FILE       Ed25519 key that signs identity tickets, made when missing\n"
    "                          (default ticket.key beside the database)\n"
    "  --service-key-file FILE the key relays report matches with (first line, 32+ characters);\n"
    "                          without it no match is paid out and the chat server takes no\n"
    "                          token check's answer\n"
    "  --refund-grace S        seconds after its first stake that an unreported match is\n"
    "                          refunded (default 21600, 6 hours)\n"
    "  --help                  this text\n";

bool ParseListen(const std::string& text, std::string& host, int& port) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string h = text.substr(0, colon);
    if (h.front() == '[') {
        if (h.size() < 3 || h.back() != ']') return false;
        h = h.substr(1, h.size() - 2);
    }
    int p = 0;
    if (!engine::cli::ParseNumber(text.substr(colon + 1), p) || p < 0 || p > 65535) return false;
    host = h;
    port = p;
    return true;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    Options o;
    engine::cli::CommandLine line;
    // A whole number from LO to HI into OUT, or WHY.
    auto whole = [&](const char* name, auto& out, std::int64_t lo, std::int64_t hi, std::string why) {
        line.Value(name, [&out, lo, hi, why](const std::string& v) {
            return engine::cli::ParseNumber(v, out) && out >= lo && out <= hi ? "" : why;
        });
    };
    auto file = [&](const char* name, std::string& out) {
        line.Value(name, [&out, name](const std::string& v) {
            out = v;
            return v.empty() ? std::string(name) + " wants a file name" : "";
        });
    };
    line.Flag("-h,--help", o.help);
    line.Flag("--migrate", o.migrate);
    line.Value("--listen", [&](const std::string& v) {
        return ParseListen(v, o.host, o.port) ? "" : "--listen wants HOST:PORT, not " + v;
    });
    file("--ticket-key", o.ticketKey);
    file("--service-key-file", o.serviceKeyFile);
    whole("--refund-grace", o.refundGrace, 1, 30 * 86400, "--refund-grace wants seconds from 1 to 2592000");
    file("--db", o.db);
    whole("--db-connections", o.dbConnections, 1, 1000, "--db-connections wants a number from 1 to 1000");
    whole("--starting-balance", o.startingBalance, 0, INT64_MAX,
          "--starting-balance wants a whole number of 0 or more");
    line.Value("--public-url", [&](const std::string& v) {
        if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
            return "--public-url wants an http:// or https:// address";
        o.publicUrl = v;
        while (!o.publicUrl.empty() && o.publicUrl.back() == '/') o.publicUrl.pop_back();
        return "";
    });
    line.Value("--trusted-proxy", [&](const std::string& v) {
        o.trustedProxy = v;
        bool address = !v.empty() && v.size() <= 45 && v.find_first_not_of("0123456789abcdefABCDEF.:") == std::string::npos;
        return address ? "" : "--trusted-proxy wants an IP address, not " + v;
    });
    whole("--threads", o.threads, 1, 1024, "--threads wants a number from 1 to 1024");
    whole("--max-connections", o.maxConnections, 1, 1'000'000, "--max-connections wants a number from 1 to 1000000");
    whole("--max-per-address", o.maxPerAddress, 1, 1'000'000, "--max-per-address wants a number from 1 to 1000000");
    whole("--idle-timeout", o.idleSeconds, 1, 3600, "--idle-timeout wants seconds from 1 to 3600");
    for (auto [name, out] :
         {std::pair{"--token-lifetime", &o.tokenSeconds}, std::pair{"--guest-lifetime", &o.guestIdleSeconds},
          std::pair{"--picture-quota", &o.pictureQuota}})
        whole(name, *out, 1, std::int64_t{1} << 40, std::string(name) + " wants a whole number above 0");
    std::string error;
    if (!line.Parse(args, error)) return {std::nullopt, error};
    // Every instance on one database must sign tickets with the same key, or
    // a ticket from one fails at the relay against another's.
    if (IsPostgresUrl(o.db) && o.ticketKey.empty() && !o.migrate && !o.help)
        return {std::nullopt, "--ticket-key is needed with a PostgreSQL database (one key for every instance)"};
    return {o, {}};
}

namespace {

void ResolveDatabase(Options& o) {
    if (!o.db.empty()) return;
    std::filesystem::path base(".");
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::filesystem::path(h) / ".local" / "share";
    }
    o.db = (base / "crossrace-web" / "web.db").string();
}

}  // namespace

bool IsPostgresUrl(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

void ResolveDefaults(Options& o) {
    ResolveDatabase(o);
    if (o.ticketKey.empty() && !IsPostgresUrl(o.db)) o.ticketKey = (std::filesystem::path(o.db).parent_path() / "ticket.key").string();
}

}  // namespace crossrace::web

namespace crossrace::web {

bool ReadServiceKey(const std::string& file, std::string& key, std::string& error) {
    error = engine::cli::ReadServiceKey(file, key);
    return error.empty();
}

}  // namespace crossrace::web
