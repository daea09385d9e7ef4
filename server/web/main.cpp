// crossrace-web: accounts and tokens, the wallet and stake registration,
// profile pictures and banners, and the token check of the other services.
#include <httplib.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Options.h"
#include "SqliteStorage.h"
#include "WebService.h"

using namespace crossrace::web;

int main(int argc, char** argv) {
    // Ctrl-C and SIGTERM stop the server from a thread of their own: blocked
    // from the start, they wait for it (however early they come), and every
    // thread started later (the writer, the request threads) inherits that.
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
    std::unique_ptr<SqliteStorage> storage = SqliteStorage::Open(options.db, error);
    if (!storage) {
        std::fprintf(stderr, "crossrace-web: cannot open %s: %s\n", options.db.c_str(), error.c_str());
        return 1;
    }

    httplib::Server server;
    int threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };

    WebService service(*storage, {options.startingBalance, options.publicUrl});
    service.Install(server);  // before binding: the socket options go on the listening socket

    // httplib listens with a backlog of 5: a burst of new connections
    // overflows it and some of them are reset. The socket is kept here so the
    // backlog can be widened once it is bound.
    int listening = -1;
    server.set_socket_options([&listening](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;  // the last one made is the one that got bound
    });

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
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    bool v6 = options.host.find(':') != std::string::npos;
    std::string address = "http://" + (v6 ? "[" + options.host + "]" : options.host) + ":" + std::to_string(port);
    // Picture addresses must be reachable: a wildcard address is not.
    if (options.publicUrl.empty()) {
        bool wildcard = options.host == "0.0.0.0" || options.host == "::";
        service.SetPublicUrl(wildcard ? "http://127.0.0.1:" + std::to_string(port) : address);
    }

    std::atomic<bool> done{false};
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        // The signal may come before the server has begun to listen.
        while (!done) {
            if (server.is_running()) {
                server.stop();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    std::printf("crossrace-web listening on %s\n", address.c_str());
    std::fflush(stdout);
    bool ok = server.listen_after_bind();
    done = true;
    // A stop that did not come from a signal still has to release the stopper.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return ok ? 0 : 1;
}
