#include "Options.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace crossrace::web {

const char* const kUsage =
    "usage: crossrace-web [--listen HOST:PORT] [--db FILE|URL] [--migrate] [--starting-balance N]\n"
    "                     [--public-url URL] [--threads N] [--max-connections N]\n"
    "                     [--max-per-address N] [--idle-timeout S] [--token-lifetime S]\n"
    "                     [--guest-lifetime S] [--picture-quota BYTES] [--ticket-key FILE]\n"
    "                     [--service-key-file FILE] [--refund-grace S] [--db-connections N] [--help]\n"
    "  --listen HOST:PORT      where to accept connections (default 127.0.0.1:7650;\n"
    "                          port 0 picks a free one, printed on the start line)\n"
    "  --db FILE               SQLite database (default $XDG_DATA_HOME/crossrace-web/web.db)\n"
    "  --db postgresql://USER@HOST:PORT/DB\n"
    "                          a PostgreSQL database that several instances may share;\n"
    "                          they need one --ticket-key, and its tables come from --migrate\n"
    "  --migrate               create or upgrade the tables (safe from several machines at\n"
    "                          once) and exit\n"
    "  --db-connections N      PostgreSQL connections held at most (default 16)\n"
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
    "                          without it no match is paid out\n"
    "  --refund-grace S        seconds after its first stake that an unreported match is\n"
    "                          refunded (default 21600, 6 hours)\n"
    "  --help                  this text\n";

namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseListen(const std::string& text, std::string& host, int& port) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string h = text.substr(0, colon);
    if (h.front() == '[') {
        if (h.size() < 3 || h.back() != ']') return false;
        h = h.substr(1, h.size() - 2);
    }
    int p = 0;
    if (!ParseNumber(text.substr(colon + 1), p) || p < 0 || p > 65535) return false;
    host = h;
    port = p;
    return true;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        if (a == "--migrate") {
            o.migrate = true;
            continue;
        }
        if (a != "--listen" && a != "--db" && a != "--starting-balance" && a != "--public-url" && a != "--threads" &&
            a != "--max-connections" && a != "--max-per-address" && a != "--idle-timeout" && a != "--token-lifetime" &&
            a != "--guest-lifetime" && a != "--picture-quota" && a != "--ticket-key" && a != "--service-key-file" &&
            a != "--refund-grace" && a != "--db-connections")
            return {std::nullopt, "unknown option " + a};
        if (i + 1 >= args.size()) return {std::nullopt, a + " needs a value"};
        const std::string& v = args[++i];
        if (a == "--listen") {
            if (!ParseListen(v, o.host, o.port)) return {std::nullopt, "--listen wants HOST:PORT, not " + v};
        } else if (a == "--ticket-key") {
            if (v.empty()) return {std::nullopt, "--ticket-key wants a file name"};
            o.ticketKey = v;
        } else if (a == "--service-key-file") {
            if (v.empty()) return {std::nullopt, "--service-key-file wants a file name"};
            o.serviceKeyFile = v;
        } else if (a == "--refund-grace") {
            if (!ParseNumber(v, o.refundGrace) || o.refundGrace < 1 || o.refundGrace > 30 * 86400)
                return {std::nullopt, "--refund-grace wants seconds from 1 to 2592000"};
        } else if (a == "--db") {
            if (v.empty()) return {std::nullopt, "--db wants a file name"};
            o.db = v;
        } else if (a == "--db-connections") {
            if (!ParseNumber(v, o.dbConnections) || o.dbConnections < 1 || o.dbConnections > 1000)
                return {std::nullopt, "--db-connections wants a number from 1 to 1000"};
        } else if (a == "--starting-balance") {
            if (!ParseNumber(v, o.startingBalance) || o.startingBalance < 0)
                return {std::nullopt, "--starting-balance wants a whole number of 0 or more"};
        } else if (a == "--public-url") {
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
                return {std::nullopt, "--public-url wants an http:// or https:// address"};
            o.publicUrl = v;
            while (!o.publicUrl.empty() && o.publicUrl.back() == '/') o.publicUrl.pop_back();
        } else if (a == "--threads") {
            if (!ParseNumber(v, o.threads) || o.threads < 1 || o.threads > 1024)
                return {std::nullopt, "--threads wants a number from 1 to 1024"};
        } else if (a == "--max-connections") {
            if (!ParseNumber(v, o.maxConnections) || o.maxConnections < 1 || o.maxConnections > 1'000'000)
                return {std::nullopt, "--max-connections wants a number from 1 to 1000000"};
        } else if (a == "--max-per-address") {
            if (!ParseNumber(v, o.maxPerAddress) || o.maxPerAddress < 1 || o.maxPerAddress > 1'000'000)
                return {std::nullopt, "--max-per-address wants a number from 1 to 1000000"};
        } else if (a == "--idle-timeout") {
            if (!ParseNumber(v, o.idleSeconds) || o.idleSeconds < 1 || o.idleSeconds > 3600)
                return {std::nullopt, "--idle-timeout wants seconds from 1 to 3600"};
        } else if (a == "--token-lifetime" || a == "--guest-lifetime" || a == "--picture-quota") {
            std::int64_t& out = a == "--token-lifetime"   ? o.tokenSeconds
                                : a == "--guest-lifetime" ? o.guestIdleSeconds
                                                          : o.pictureQuota;
            if (!ParseNumber(v, out) || out < 1 || out > (std::int64_t{1} << 40))
                return {std::nullopt, a + " wants a whole number above 0"};
        }
    }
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
    std::ifstream in(file);
    if (!in || !std::getline(in, key)) {
        error = "cannot read the service key from " + file;
        return false;
    }
    while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) key.pop_back();
    if (key.size() < 32) {
        error = "the service key in " + file + " is shorter than 32 characters";
        return false;
    }
    return true;
}

}  // namespace crossrace::web
