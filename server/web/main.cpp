// crossrace-web: accounts and tokens, the wallet and stake registration,
// profile pictures and banners, and the token check of the other services.
#include <httplib.h>
#include <signal.h>
#include <sodium.h>

#include <cstdio>
#include <thread>

#include "Options.h"
#include "SqliteStorage.h"
#include "WebService.h"

using namespace crossrace::web;

int main(int argc, char** argv) {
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

    // Ctrl-C and SIGTERM stop the server from a thread of their own, so every
    // thread started from here on (the writer, the request threads) leaves
    // them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    std::unique_ptr<SqliteStorage> storage = SqliteStorage::Open(options.db, error);
    if (!storage) {
        std::fprintf(stderr, "crossrace-web: cannot open %s: %s\n", options.db.c_str(), error.c_str());
        return 1;
    }

    httplib::Server server;
    int threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
    } else if (!server.bind_to_port(options.host, port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "crossrace-web: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    bool v6 = options.host.find(':') != std::string::npos;
    std::string address = "http://" + (v6 ? "[" + options.host + "]" : options.host) + ":" + std::to_string(port);
    ServiceSettings settings{options.startingBalance, options.publicUrl.empty() ? address : options.publicUrl};
    if (options.publicUrl.empty() && (options.host == "0.0.0.0" || options.host == "::"))
        settings.publicUrl = "http://127.0.0.1:" + std::to_string(port);

    WebService service(*storage, settings);
    service.Install(server);

    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
    });

    std::printf("crossrace-web listening on %s\n", address.c_str());
    std::fflush(stdout);
    bool ok = server.listen_after_bind();
    // A stop that did not come from a signal still has to release the stopper.
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return ok ? 0 : 1;
}
