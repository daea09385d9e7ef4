#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "RelayHarness.h"
#include "MatchFollower.h"
#include "common/RunProgram.h"
#include "common/TempDir.h"

using namespace relay_test;

namespace {

// crossrace-relay started as a program; stopped with SIGTERM, whatever happens.
class RelayProcess {
public:
    explicit RelayProcess(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv{const_cast<char*>(CROSSRACE_RELAY_BIN)};
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
    }
    ~RelayProcess() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // The first line it prints, within `timeout` seconds.
    std::string FirstLine(double timeout = 5) {
        std::string line;
        double end = Now() + timeout;
        while (Now() < end) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char ch;
            if (read(out_, &ch, 1) != 1) break;
            if (ch == '\n') return line;
            line += ch;
        }
        return line;
    }
    void Terminate() { kill(pid_, SIGTERM); }
    // Ends it at once, as a crash does.
    void Kill() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        status_ = 137;
    }
    // Sends SIGTERM and waits for the exit status.
    int Stop() {
        Terminate();
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
};

}  // namespace

TEST(RelayProcess, StartsOnAFreePortAdmitsAPlayerAndStopsCleanly) {
    FakeTickets web;
    web.Add("tok", "p555555555", "Eve");
    RelayProcess relay({"--listen", "127.0.0.1:0", "--web", web.Url(), "--quiet"});
    std::string line = relay.FirstLine();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(crossrace-relay listening on 127\.0\.0\.1:(\d+))"))) << line;
    auto port = static_cast<std::uint16_t>(std::stoi(m[1]));
    ASSERT_NE(port, 0);

    TestClient c(port);
    double end = Now() + 5;
    while (Now() < end && !c.connected) c.Service();
    ASSERT_TRUE(c.connected);
    c.Send(wire::Hello{wire::kProtocolVersion, web.TicketFor("tok")});
    while (Now() < end && c.inbox.empty()) c.Service();
    auto welcome = c.Take<wire::Welcome>();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->userId, "p555555555");
    EXPECT_EQ(welcome->nickName, "Eve");

    // Stopping tells the players why.
    relay.Terminate();
    end = Now() + 2;
    while (Now() < end && !c.disconnected) c.Service();
    EXPECT_EQ(relay.Stop(), 0);
    EXPECT_EQ(c.disconnectReason, static_cast<std::uint32_t>(wire::Reason::ShuttingDown));
}

namespace {

std::uint16_t PortOf(RelayProcess& relay) {
    std::string line = relay.FirstLine();
    std::smatch m;
    if (!std::regex_match(line, m, std::regex(R"(crossrace-relay listening on 127\.0\.0\.1:(\d+).*)"))) {
        ADD_FAILURE() << line;
        return 0;
    }
    return static_cast<std::uint16_t>(std::stoi(m[1]));
}

// A player's device: its connection, and its view once it is seated.
struct Device {
    std::unique_ptr<TestClient> client;
    std::unique_ptr<MatchFollower> view;
};

bool Until(std::vector<Device*> devices, const std::function<bool()>& done, double timeout = 10) {
    double end = Now() + timeout;
    while (Now() < end) {
        for (Device* d : devices) {
            d->client->Service();
            if (!d->view)
                if (auto seats = d->client->Take<wire::MatchSeats>()) d->view = std::make_unique<MatchFollower>(*seats);
            if (d->view) d->view->Follow(*d->client);
        }
        if (done()) return true;
        pollfd none{};
        poll(&none, 0, 1);
    }
    return false;
}

// Connects and signs in; the relay's answers stay in the inbox.
void SignIn(Device& d, std::uint16_t port, const std::string& token) {
    d.client = std::make_unique<TestClient>(port);
    d.view.reset();
    Until({&d}, [&] { return d.client->connected; });
    d.client->Send(wire::Hello{wire::kProtocolVersion, token});
    Until({&d}, [&] { return d.client->Count<wire::Welcome>() > 0; });
}

}  // namespace

// A relay killed mid-match and started again on its data: both players come
// back, are put back into their room, and play on to one end heard alike.
TEST(RelayProcess, AKilledRelayStartedAgainOnItsDataResumesTheMatch) {
    testing_support::TempDir data;
    FakeTickets web;
    web.Add("ann", "p100000001", "Ann");
    web.Add("bob", "p100000002", "Bob");
    std::vector<std::string> args{"--web", web.Url(), "--quiet", "--time-scale", "20", "--data", data.path()};
    auto first = args;
    first.insert(first.begin(), {"--listen", "127.0.0.1:0"});
    auto relay = std::make_unique<RelayProcess>(first);
    std::uint16_t port = PortOf(*relay);
    ASSERT_NE(port, 0);

    Device ann, bob;
    SignIn(ann, port, web.TicketFor("ann"));
    SignIn(bob, port, web.TicketFor("bob"));
    engine::room::Table props{{"SelectedMode", std::string("Classic")}, {"NumberOfPlayers", std::string("2")}};
    ann.client->Send(wire::CreateRoom{"777777", {2, props, {}, true, true, true}});
    ASSERT_TRUE(Until({&ann}, [&] { return ann.client->Count<wire::JoinedRoom>() > 0; }));
    bob.client->Send(wire::JoinRoom{"777777"});
    ASSERT_TRUE(Until({&ann, &bob}, [&] { return bob.client->Count<wire::JoinedRoom>() > 0; }));
    ann.client->Send(wire::SetRoomFlags{false, true});
    ASSERT_TRUE(Until({&ann, &bob}, [&] { return ann.view && bob.view && ann.view->Heard().size() >= 8; }));
    auto before = ann.view->Heard();

    relay->Kill();
    args.insert(args.begin(), {"--listen", "127.0.0.1:" + std::to_string(port)});
    relay = std::make_unique<RelayProcess>(args);
    ASSERT_EQ(PortOf(*relay), port);
    SignIn(ann, port, web.TicketFor("ann"));
    SignIn(bob, port, web.TicketFor("bob"));
    ASSERT_TRUE(Until({&ann, &bob}, [&] { return ann.view && bob.view && bob.view->Logs() > 0; }));
    // Bob plays no more: his third miss ends the match for both.
    bob.view->playing = false;
    ASSERT_TRUE(Until({&ann, &bob}, [&] {
        return ann.client->Count<wire::MatchEnded>() > 0 && bob.client->Count<wire::MatchEnded>() > 0;
    }, 20));
    auto& heard = ann.view->Heard();
    EXPECT_EQ(bob.view->Heard(), heard);
    ASSERT_GE(heard.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), heard.begin()));
    EXPECT_EQ(ann.client->Take<wire::MatchEnded>(), bob.client->Take<wire::MatchEnded>());
    EXPECT_EQ(relay->Stop(), 0);
}

TEST(RelayProcess, TheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    std::vector<Case> cases = {
        {{"--help"}, 0, "--time-scale"},
        {{"--listen", "7640"}, 2, "HOST:PORT"},
        {{"--time-scale", "0"}, 2, "above 0"},
        {{"--web", "ftp://x"}, 2, "http://"},
        {{"--listen", "0.0.0.0:0", "--no-token-check"}, 1, "loopback"},
        {{"--listen", "0.0.0.0:0", "--no-referee"}, 1, "loopback"},
        {{"--frobnicate"}, 2, "unknown option"},
        {{"--data"}, 2, "needs a value"},
        {{"--data", ""}, 2, "wants a folder"},
        {{"--listen", "127.0.0.1:0", "--no-token-check", "--data", "/proc/crossrace-nowhere"}, 1,
         "cannot make the data folder"},
        {{"--ticket-key-url", "ftp://x"}, 2, "http://"},
        {{"--ticket-key-file", "/proc/crossrace-nowhere"}, 2, "cannot read the ticket key"},
        {{"--listen", "127.0.0.1:0", "--ticket-key-file", "/proc/self/cmdline"}, 2, "not an Ed25519 public key"},
    };
    for (auto& k : cases) {
        auto r = testing_support::RunProgram(CROSSRACE_RELAY_BIN, k.args);
        EXPECT_EQ(r.status, k.status) << k.args[0];
        EXPECT_NE((r.out + r.err).find(k.says), std::string::npos) << k.args[0] << ": " << r.out << r.err;
    }
}
