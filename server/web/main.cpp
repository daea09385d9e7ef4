// crossrace-web: accounts and tokens, the wallet and stake registration,
// profile pictures and banners, and the token check of the other services.
#include <signal.h>
#include <sodium.h>
#include <sys/resource.h>

#include <cstdio>

#include "Options.h"
#include "PostgresStorage.h"
#include "SqliteStorage.h"
#include "WebService.h"

using namespace crossrace::web;

int main(int argc, char** argv) {
    // Ctrl-C and SIGTERM are blocked from the start, so every thread started
    // later inherits that, and the main thread waits for them with sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "crossrace-web: %s\n%s", parsed.error.c_str(), kUsage);
        return 2;
    }
    Options options = *parsed.options;
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    ResolveDefaults(options);
    if (sodium_init() < 0) {
        std::fprintf(stderr, "crossrace-web: libsodium cannot start\n");
        return 1;
    }

    std::string error;
    const bool postgres = IsPostgresUrl(options.db);
    if (postgres && options.migrate) {
        if (!PostgresStorage::Migrate(options.db, error)) {
            std::fprintf(stderr, "crossrace-web: the migration failed: %s\n", error.c_str());
            return 1;
        }
        std::printf("crossrace-web: the database is at the current schema\n");
        return 0;
    }
    std::unique_ptr<Storage> storage;
    if (postgres)
        storage = PostgresStorage::Open(options.db, options.dbConnections, error);
    else
        storage = SqliteStorage::Open(options.db, error);
    if (!storage) {
        // The URL may hold a password: it is not printed.
        std::fprintf(stderr, "crossrace-web: cannot open %s: %s\n", postgres ? "the database" : options.db.c_str(),
                     error.c_str());
        return 1;
    }
    if (options.migrate) return 0;  // SQLite brings its file up to date as it opens

    // Every held connection is a descriptor: take what the system allows.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    HttpLimits limits;
    limits.workers = static_cast<unsigned>(options.threads);
    limits.maxConnections = static_cast<unsigned>(options.maxConnections);
    limits.maxPerAddress = static_cast<unsigned>(options.maxPerAddress);
    limits.idleSeconds = static_cast<unsigned>(options.idleSeconds);
    limits.trustedProxy = options.trustedProxy;
    HttpServer server(limits, &WebService::Fail);
    ServiceSettings settings;
    settings.startingBalance = options.startingBalance;
    settings.publicUrl = options.publicUrl;
    settings.tokenSeconds = options.tokenSeconds;
    settings.guestIdleSeconds = options.guestIdleSeconds;
    settings.pictureQuotaBytes = options.pictureQuota;
    settings.refundGraceSeconds = options.refundGrace;
    if (!options.serviceKeyFile.empty() && !ReadServiceKey(options.serviceKeyFile, settings.serviceKey, error)) {
        std::fprintf(stderr, "crossrace-web: %s\n", error.c_str());
        return 1;
    }
    auto tickets = TicketSigner::Load(options.ticketKey, error);
    if (!tickets) {
        std::fprintf(stderr, "crossrace-web: %s\n", error.c_str());
        return 1;
    }
    WebService service(*storage, settings, std::move(*tickets));
    service.Sweep();  // before serving, so what has expired is gone from the start
    service.Install(server);

    int port = server.Start(options.host, options.port, error);
    if (port <= 0) {
        std::fprintf(stderr, "crossrace-web: %s\n", error.c_str());
        return 1;
    }
    bool v6 = options.host.find(':') != std::string::npos;
    std::string address = "http://" + (v6 ? "[" + options.host + "]" : options.host) + ":" + std::to_string(port);
    // Picture addresses must be reachable: a wildcard address is not.
    if (options.publicUrl.empty()) {
        bool wildcard = options.host == "0.0.0.0" || options.host == "::";
        service.SetPublicUrl(wildcard ? "http://127.0.0.1:" + std::to_string(port) : address);
    }

    std::printf("crossrace-web listening on %s\n", address.c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.Stop();
    return 0;
}
