#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace crossrace::web {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string path;  ///< without the query
    HeaderList headers;
    std::string body;
    std::string remoteAddr;            ///< the peer's address, without the port
    std::vector<std::string> matches;  ///< the route pattern's groups, [0] the whole path

    // Header names are compared without case; the first of a name wins
    // (requests with a repeated length header are refused before this).
    const std::string* Header(std::string_view name) const;
    std::string HeaderValue(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType;
    HeaderList headers;
};

// What a client may take of the server. Connections are held by a few event
// threads without a thread each; only whole requests reach the workers.
struct HttpLimits {
    unsigned maxConnections = 8192;            ///< past this new connections are closed at once
    unsigned maxPerAddress = 256;              ///< one address's share; the rest go to others
    unsigned idleSeconds = 15;                 ///< a connection that sends nothing this long is closed
    std::size_t connectionMemory = 32 * 1024;  ///< request line and headers must fit (431 past it)
    unsigned eventThreads = 2;
    unsigned workers = 64;         ///< handlers that may block on the database at once
    std::size_t maxQueued = 4096;  ///< whole requests waiting for a worker (503 past it)
    unsigned stopGraceMs = 2000;   ///< how long a stop waits for requests in progress
    // A load balancer's address: from it, the last X-Forwarded-For entry is the
    // client's address, so that budgets count clients and not the balancer.
    std::string trustedProxy;
};

// An HTTP/1.1 server on libmicrohttpd: bodies are read to each route's bound
// before its handler runs on a worker thread.
class HttpServer {
  public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    // Writes the body of a reply the server makes itself (404, 413, ...).
    using ErrorBody = std::function<void(HttpResponse&, int status, std::string_view why)>;

    HttpServer(HttpLimits limits, ErrorBody errorBody);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // pattern must match the whole path. inlineHandler: cheap enough to run on
    // the event thread (no database, no blocking).
    void Route(std::string method, const std::string& pattern, std::size_t maxBody, Handler handler,
               bool inlineHandler = false);

    // Binds and starts serving; returns the bound port, or 0 with error set.
    int Start(const std::string& host, int port, std::string& error);
    // Stops taking connections, lets requests in progress finish (up to the
    // grace), then closes every connection, however slow its peer.
    void Stop();

    // libmicrohttpd's calls, through the trampolines in the source.
    int Access(MHD_Connection* c, const char* url, const char* method, const char* data, std::size_t* size,
               void** state);
    void Completed(void** state);

  private:
    struct RouteEntry {
        std::string method;
        std::regex pattern;
        std::size_t maxBody;
        Handler handler;
        bool inlineHandler;
    };
    struct Exchange;

    int Begin(MHD_Connection* c, const char* url, const char* method, void** state);
    int Dispatch(MHD_Connection* c, Exchange& x);
    int QueueError(MHD_Connection* c, int status, std::string_view why, bool close);
    static int Queue(MHD_Connection* c, const HttpResponse& r, bool close);
    void Work();

    HttpLimits limits_;
    ErrorBody errorBody_;
    std::vector<RouteEntry> routes_;
    MHD_Daemon* daemon_ = nullptr;

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::size_t inFlight_ = 0;  ///< requests begun and not yet completed
    std::vector<std::thread> workers_;
};

}  // namespace crossrace::web
