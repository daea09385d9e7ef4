#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "RelayHarness.h"
#include "common/RunProgram.h"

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
    FakeTokenCheck web;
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
    c.Send(wire::Hello{wire::kProtocolVersion, "tok"});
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
    };
    for (auto& k : cases) {
        auto r = testing_support::RunProgram(CROSSRACE_RELAY_BIN, k.args);
        EXPECT_EQ(r.status, k.status) << k.args[0];
        EXPECT_NE((r.out + r.err).find(k.says), std::string::npos) << k.args[0] << ": " << r.out << r.err;
    }
}
