#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace crossrace::web {

// The service's settings, from the command line.
struct Options {
    std::string host = "127.0.0.1";
    int port = 7650;        ///< 0 picks a free port
    std::string db;         ///< database file or postgresql:// URL; empty until ResolveDefaults
    bool migrate = false;   ///< bring the tables up to date and exit
    int dbConnections = 16; ///< PostgreSQL connections one instance holds at most
    std::string ticketKey;  ///< Ed25519 secret key file; empty until ResolveDefaults
    std::int64_t startingBalance = 1000;
    std::string trustedProxy;  ///< a load balancer's address, whose X-Forwarded-For is believed
    std::string publicUrl;  ///< address that picture links start with; empty: from --listen
    int threads = 64;       ///< request handlers that may wait on the database at once
    int maxConnections = 8192;
    int maxPerAddress = 256;  ///< connections one address may hold
    int idleSeconds = 15;     ///< a silent connection is closed after this
    std::int64_t tokenSeconds = 7 * 86400;
    std::int64_t guestIdleSeconds = 30 * 86400;
    std::int64_t pictureQuota = 512 << 20;  ///< bytes of all pictures together
    std::string serviceKeyFile;              ///< the relays' shared key; empty: no relay may report
    std::int64_t refundGrace = 6 * 3600;     ///< seconds before an unreported paid match is refunded
    bool help = false;
};

struct ParsedOptions {
    std::optional<Options> options;
    std::string error;  ///< why the arguments were refused
};

ParsedOptions ParseOptions(const std::vector<std::string>& args);

// Fills in the defaults that come from the environment (the database path).
void ResolveDefaults(Options& options);

// The key of a --service-key-file: its first line, at least 32 characters.
bool ReadServiceKey(const std::string& file, std::string& key, std::string& error);

// A --db that names a PostgreSQL database rather than an SQLite file.
bool IsPostgresUrl(const std::string& db);

// "HOST:PORT" or "[V6HOST]:PORT".
bool ParseListen(const std::string& text, std::string& host, int& port);

extern const char* const kUsage;

}  // namespace crossrace::web
