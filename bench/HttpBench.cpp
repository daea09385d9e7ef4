// The game's HTTP client against a loopback server, beside bare libcurl on
// the same server in the same run: what the frame-pumped multi interface and
// the resumed routine cost per request, and what several at once gain.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Routine.h"
#include "platform/http/HttpClient.h"

namespace {

struct Server {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    Server() {
        // Without it Nagle and the delayed ACK hold every reply ~40 ms.
        server.set_tcp_nodelay(true);
        server.set_keep_alive_max_count(100000);
        server.Get("/small", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data": {"balance": 1000}})", "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() {
        server.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/small"; }
};

Server& TheServer() {
    static Server server;
    return server;
}

std::size_t Discard(char*, std::size_t size, std::size_t n, void*) { return size * n; }

// Reference: one easy handle, one request after the other, kept-alive.
void BM_BareCurl(benchmark::State& state) {
    CURL* easy = curl_easy_init();
    std::string url = TheServer().Url();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1");
    for (auto _ : state) {
        if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("request failed");
    }
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareCurl)->UseRealTime();

engine::Routine Fetch(std::string url, int* left) {
    engine::http::Request request = engine::http::Client::Instance().Get(url);
    const engine::http::Response& reply = co_await request;
    if (reply.ok) --*left;
}

// The game's way: requests started from routines, finished by the engine's
// pump, routines resumed in the frame; `in flight` at once.
void BM_GameClient(benchmark::State& state) {
    const int inFlight = static_cast<int>(state.range(0));
    engine::Engine engine;
    auto* owner = engine.CreateObject("owner")->AddComponent<engine::Component>();
    std::string url = TheServer().Url();
    auto round = [&] {
        int left = inFlight;
        for (int i = 0; i < inFlight; ++i) owner->StartCoroutine(Fetch(url, &left));
        while (left > 0) engine.Step(1.0 / 60.0);
    };
    // The connections are made before timing: the test server's listen
    // backlog of 5 drops some of eight connects at once, which then wait out
    // a one-second SYN retry.
    round();
    for (auto _ : state) round();
    state.SetItemsProcessed(state.iterations() * inFlight);
}
BENCHMARK(BM_GameClient)->Arg(1)->Arg(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
