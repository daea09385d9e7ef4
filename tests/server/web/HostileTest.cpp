// Attacks on the connection handling, each bounded in count and time, sent
// to loopback only, while a normal client measures its own answers.
#include <signal.h>

#include <atomic>
#include <thread>

#include "Attack.h"

using namespace web_testing;

namespace {

// Connections that drip a header that never ends, a byte per connection
// every 50 ms, until the attack stops.
class Drippers {
  public:
    Drippers(int port, int count) {
        for (int i = 0; i < count; ++i) {
            conns_.push_back(std::make_unique<Raw>(port));
            conns_.back()->Send("POST /api/accounts/guest HTTP/1.1\r\nHost: x\r\nX-Pad: ");
        }
        thread_ = std::thread([this] {
            while (!stop_) {
                for (auto& c : conns_) c->Send("a");
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~Drippers() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::vector<std::unique_ptr<Raw>> conns_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

// 200 connections that drip their headers, and 200 honest kept-alive ones
// that sit idle, leave the service to everyone else: each of them holds no
// request thread.
TEST_F(WebTest, HeldConnectionsDoNotStopOthers) {
    Account a = Guest();
    const double bound = LatencyBound(server_->port(), a);
    Drippers slow(server_->port(), 200);
    std::vector<std::unique_ptr<httplib::Client>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<httplib::Client>("127.0.0.1", server_->port()));
        idle.back()->set_keep_alive(true);
        ASSERT_TRUE(idle.back()->Get("/banners/1.png")) << i;
    }
    Latency l = Measure(server_->port(), a, 200);
    EXPECT_EQ(l.failed, 0);
    EXPECT_LT(l.P99(), bound);
}

// One address gets its share of connections; past it, its new connections
// are closed at once and other addresses are still served.
TEST_F(WebTest, OneAddressHoldsAtMostItsShare) {
    Start({"--max-per-address", "8"});
    Account a = Guest();
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 8; ++i) held.push_back(std::make_unique<Raw>(server_->port()));
    Raw extra(server_->port());
    EXPECT_TRUE(extra.Closed(5000));
    EXPECT_FALSE(held.front()->Closed(0));
    Latency l = Measure(server_->port(), a, 20);
    EXPECT_EQ(l.failed, 0);
}

// Headers are held to the connection's memory: a flood of header lines is
// cut off with 431, and the service neither grows nor slows down.
TEST_F(WebTest, HeaderFloodIsCutOffAndCostsNoMemory) {
    Account a = Guest();
    const double bound = LatencyBound(server_->port(), a);
    long before = RssKiB(server_->pid());
    std::vector<std::thread> flooders;
    std::atomic<int> refused{0};
    for (int t = 0; t < 12; ++t) {
        flooders.emplace_back([&] {
            Raw c(server_->port());
            c.Send("GET /banners/1.png HTTP/1.1\r\nHost: x\r\n");
            std::string lines;
            for (int i = 0; i < 1000; ++i) lines += "X-Flood: " + std::to_string(i) + "\r\n";
            // A million lines at most; the server stops reading long before.
            for (int i = 0; i < 1000 && c.Send(lines); ++i) {
            }
            if (StatusOf(c.ReadAll()) == 431) ++refused;
        });
    }
    Latency l = Measure(server_->port(), a, 100);
    for (auto& f : flooders) f.join();
    EXPECT_EQ(refused, 12);
    EXPECT_EQ(l.failed, 0);
    EXPECT_LT(l.P99(), bound);
    EXPECT_LT(RssKiB(server_->pid()) - before, 16 * 1024) << "KiB grown";
}

// Framing that two readers could read two ways is refused, not guessed at.
TEST_F(WebTest, AmbiguousFramingIsRefused) {
    struct Case {
        const char* name;
        std::string headers;
        int status;
    };
    const std::string body = "name=abcdefgh";
    const Case cases[] = {
        {"exponent length", "Content-Length: 1e3\r\n", 400},
        {"signed length", "Content-Length: +13\r\n", 400},
        {"two lengths", "Content-Length: 4\r\nContent-Length: 13\r\n", 400},
        {"length and chunks", "Content-Length: 13\r\nTransfer-Encoding: chunked\r\n", 400},
        {"unknown coding", "Transfer-Encoding: gzip\r\n", 400},
        {"over the bound", "Content-Length: 99999999\r\n", 413},
        {"multipart form", "Content-Length: 13\r\nContent-Type: multipart/form-data; boundary=b\r\n", 415},
        {"plain length", "Content-Length: 13\r\n", 200},
    };
    for (const Case& c : cases) {
        Raw conn(server_->port(), "127.0.0.1");
        conn.Send("POST /api/accounts/guest HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + c.headers + "\r\n" + body);
        EXPECT_EQ(StatusOf(conn.ReadAll()), c.status) << c.name;
    }
}

// A stop ends the process at once, however many peers are still dripping.
TEST_F(WebTest, StopFinishesWithSlowClientsConnected) {
    Drippers slow(server_->port(), 64);
    ASSERT_EQ(Get("/banners/1.png").status, 200);
    EXPECT_EQ(server_->Stop(SIGTERM), 0) << "it had to be killed";
}
