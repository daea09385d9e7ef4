#include "HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace crossrace::web {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string PeerAddress(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* a = info->client_addr;
    if (a->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    } else if (a->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
    }
    return text;
}

MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<HeaderList*>(cls)->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

MHD_Result AccessTrampoline(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                            const char* data, std::size_t* size, void** state) {
    return static_cast<HttpServer*>(cls)->Access(c, url, method, data, size, state) ? MHD_YES : MHD_NO;
}

void CompletedTrampoline(void* cls, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    static_cast<HttpServer*>(cls)->Completed(state);
}

// libmicrohttpd's own lines are about peers that broke the protocol: the
// peer's fault, and not ours to log.
void LogError(void*, const char*, va_list) {}

}  // namespace

const std::string* HttpRequest::Header(std::string_view name) const {
    for (auto& [k, v] : headers)
        if (SameName(k, name)) return &v;
    return nullptr;
}

std::string HttpRequest::HeaderValue(std::string_view name) const {
    const std::string* v = Header(name);
    return v ? *v : std::string();
}

struct HttpServer::Exchange {
    HttpRequest request;
    const RouteEntry* route = nullptr;
    std::size_t received = 0;
    bool answered = false;           ///< a reply is queued already (an early refusal)
    bool handed = false;             ///< given to a worker
    std::atomic<bool> ready{false};  ///< the worker's reply is in response
    HttpResponse response;
};

HttpServer::HttpServer(HttpLimits limits, ErrorBody errorBody) : limits_(limits), errorBody_(std::move(errorBody)) {}

HttpServer::~HttpServer() {
    Stop();
}

void HttpServer::Route(std::string method, const std::string& pattern, std::size_t maxBody, Handler handler,
                       bool inlineHandler) {
    routes_.push_back({std::move(method), std::regex(pattern), maxBody, std::move(handler), inlineHandler});
}

int HttpServer::Start(const std::string& host, int port, std::string& error) {
    sockaddr_storage address{};
    if (host.find(':') != std::string::npos) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&address);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(static_cast<std::uint16_t>(port));
        if (inet_pton(AF_INET6, host.c_str(), &a6->sin6_addr) != 1) {
            error = "not an IPv6 address: " + host;
            return 0;
        }
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&address);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(static_cast<std::uint16_t>(port));
        if (inet_pton(AF_INET, host.c_str(), &a4->sin_addr) != 1) {
            error = "not an IPv4 address: " + host;
            return 0;
        }
    }
    for (unsigned i = 0; i < limits_.workers; ++i) workers_.emplace_back([this] { Work(); });

    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (address.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
    // Each option's value has the exact type libmicrohttpd reads it as.
    // clang-format off
    daemon_ = MHD_start_daemon(
        flags, static_cast<std::uint16_t>(port), nullptr, nullptr, &AccessTrampoline, this,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
        MHD_OPTION_THREAD_POOL_SIZE, limits_.eventThreads,
        MHD_OPTION_CONNECTION_LIMIT, limits_.maxConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits_.maxPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, limits_.idleSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits_.connectionMemory,
        MHD_OPTION_STRICT_FOR_CLIENT, 1,
        MHD_OPTION_LISTEN_BACKLOG_SIZE, static_cast<unsigned>(SOMAXCONN),
        MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
        MHD_OPTION_NOTIFY_COMPLETED, &CompletedTrampoline, this,
        MHD_OPTION_EXTERNAL_LOGGER, &LogError, nullptr,
        MHD_OPTION_END);
    // clang-format on
    if (!daemon_) {
        error = "cannot listen on " + host + ":" + std::to_string(port);
        Stop();
        return 0;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : port;
}

void HttpServer::Stop() {
    if (daemon_) {
        MHD_socket listening = MHD_quiesce_daemon(daemon_);
        if (listening != MHD_INVALID_SOCKET) ::close(listening);
        // Requests that reached us may finish; a peer that drips its headers
        // never became one and is simply closed below.
        std::unique_lock lock(mutex_);
        idle_.wait_for(lock, std::chrono::milliseconds(limits_.stopGraceMs), [this] { return inFlight_ == 0; });
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    // Workers finish what is queued and resume those connections: none may
    // stay suspended when the daemon stops.
    for (auto& t : workers_) t.join();
    workers_.clear();
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
}

void HttpServer::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

int HttpServer::Access(MHD_Connection* c, const char* url, const char* method, const char* data, std::size_t* size,
                       void** state) {
    if (!*state) return Begin(c, url, method, state);
    auto& x = *static_cast<Exchange*>(*state);
    if (x.answered) {
        *size = 0;  // the rest of a refused body is read and dropped
        return MHD_YES;
    }
    if (*size > 0) {
        x.received += *size;
        if (x.received > x.route->maxBody) {
            x.answered = true;
            *size = 0;
            return QueueError(c, 413, "the request body is too large", true);
        }
        x.request.body.append(data, *size);
        *size = 0;
        return MHD_YES;
    }
    if (x.ready.load(std::memory_order_acquire)) return Queue(c, x.response, false);
    if (x.handed) return MHD_YES;  // resumed before the reply: not expected, wait again
    return Dispatch(c, x);
}

int HttpServer::Begin(MHD_Connection* c, const char* url, const char* method, void** state) {
    auto x = std::make_unique<Exchange>();
    x->request.method = method;
    x->request.path = url;
    MHD_get_connection_values(c, MHD_HEADER_KIND, &CollectHeader, &x->request.headers);
    {
        std::lock_guard lock(mutex_);
        ++inFlight_;
    }
    *state = x.get();
    Exchange& e = *x.release();

    bool pathKnown = false;
    for (const RouteEntry& r : routes_) {
        std::smatch m;
        if (!std::regex_match(e.request.path, m, r.pattern)) continue;
        pathKnown = true;
        if (r.method != e.request.method) continue;
        e.route = &r;
        for (const auto& g : m) e.request.matches.push_back(g.str());
        break;
    }
    e.answered = true;  // until the checks below pass
    if (!e.route) return QueueError(c, pathKnown ? 405 : 404, pathKnown ? "method not allowed" : "not found", true);

    // The strict reading of a body's framing: one plain decimal length, or
    // chunks, never both; anything else could be read two ways.
    int lengths = 0;
    const std::string* length = nullptr;
    for (auto& [k, v] : e.request.headers) {
        if (!SameName(k, "Content-Length")) continue;
        ++lengths;
        length = &v;
    }
    const std::string* coding = e.request.Header("Transfer-Encoding");
    if (lengths > 1) return QueueError(c, 400, "more than one Content-Length", true);
    if (length && coding) return QueueError(c, 400, "both Content-Length and Transfer-Encoding", true);
    if (coding && !SameName(*coding, "chunked"))
        return QueueError(c, 400, "only chunked transfer coding is read", true);
    if (length) {
        if (!AllDigits(*length) || length->size() > 18)
            return QueueError(c, 400, "Content-Length is not a number", true);
        if (std::stoull(*length) > e.route->maxBody) return QueueError(c, 413, "the request body is too large", true);
    }
    e.answered = false;
    e.request.remoteAddr = PeerAddress(c);
    if (!limits_.trustedProxy.empty() && e.request.remoteAddr == limits_.trustedProxy) {
        // The balancer adds its own header after any the client sent: the last entry of the last one.
        const std::string* forwarded = nullptr;
        for (auto& [k, v] : e.request.headers)
            if (SameName(k, "X-Forwarded-For")) forwarded = &v;
        if (forwarded) {
            std::string last = forwarded->substr(forwarded->rfind(',') + 1);
            last.erase(0, last.find_first_not_of(' '));
            last.erase(last.find_last_not_of(' ') + 1);
            bool address = !last.empty() && last.size() <= 45 &&
                           last.find_first_not_of("0123456789abcdefABCDEF.:") == std::string::npos;
            if (address) e.request.remoteAddr = last;
        }
    }
    return MHD_YES;
}

int HttpServer::Dispatch(MHD_Connection* c, Exchange& x) {
    if (x.route->inlineHandler) {
        x.route->handler(x.request, x.response);
        return Queue(c, x.response, false);
    }
    {
        std::lock_guard lock(mutex_);
        if (jobs_.size() >= limits_.maxQueued || stopping_) {
            x.answered = true;
            HttpResponse busy;
            busy.status = 503;
            busy.headers.emplace_back("Retry-After", "1");
            errorBody_(busy, 503, "the service is busy");
            return Queue(c, busy, true);
        }
        x.handed = true;
        // Suspended before the worker can resume it: both happen under the lock's order.
        MHD_suspend_connection(c);
        jobs_.push_back([&x, c] {
            x.route->handler(x.request, x.response);
            x.ready.store(true, std::memory_order_release);
            MHD_resume_connection(c);
        });
    }
    work_.notify_one();
    return MHD_YES;
}

int HttpServer::QueueError(MHD_Connection* c, int status, std::string_view why, bool close) {
    HttpResponse r;
    r.status = status;
    errorBody_(r, status, why);
    return Queue(c, r, close);
}

int HttpServer::Queue(MHD_Connection* c, const HttpResponse& r, bool close) {
    MHD_Response* m =
        MHD_create_response_from_buffer(r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!m) return MHD_NO;
    if (!r.contentType.empty()) MHD_add_response_header(m, "Content-Type", r.contentType.c_str());
    MHD_add_response_header(m, "X-Content-Type-Options", "nosniff");
    for (auto& [k, v] : r.headers) MHD_add_response_header(m, k.c_str(), v.c_str());
    // A refusal before the body was read leaves the connection out of step.
    if (close) MHD_add_response_header(m, "Connection", "close");
    MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(r.status), m);
    MHD_destroy_response(m);
    return ok;
}

void HttpServer::Completed(void** state) {
    if (!*state) return;
    delete static_cast<Exchange*>(*state);
    *state = nullptr;
    std::lock_guard lock(mutex_);
    if (--inFlight_ == 0) idle_.notify_all();
}

}  // namespace crossrace::web
