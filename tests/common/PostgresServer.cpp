#include "common/PostgresServer.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "common/ChildProcess.h"
#include "common/FreePort.h"
#include "common/RunProgram.h"

namespace testing_support {

namespace {

constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";
constexpr auto kStartTimeout = std::chrono::seconds(30);

// PostgreSQL refuses to run as root: under root it runs as the postgres user,
// with the parent-death signal set again after the change of user.
struct Runner {
    std::string program;
    std::vector<std::string> prefix;
};

Runner As(const std::string& tool) {
    if (::geteuid() != 0) return {std::string(kBin) + tool, {}};
    return {"/usr/bin/setpriv",
            {"--reuid=postgres", "--regid=postgres", "--clear-groups", "--pdeathsig=KILL", std::string(kBin) + tool}};
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
        std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent) children.push_back(std::atoi(entry.path().filename().c_str()));
    }
    return children;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

PostgresServer::PostgresServer() {
    const std::string data = dir_.File("data");
    if (::geteuid() == 0) {
        passwd* pw = ::getpwnam("postgres");
        if (!pw || ::chown(dir_.path().c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            error_ = "running as root, and the folder cannot be given to the postgres user";
            return;
        }
    }
    Runner initdb = As("initdb");
    ProgramResult made = RunProgram(
        initdb.program,
        Join(initdb.prefix, {"-D", data, "-U", "crossrace", "--auth=trust", "-E", "UTF8", "--no-sync",
                             "--no-instructions"}));
    if (made.status != 0) {
        error_ = "initdb failed: " + made.err;
        return;
    }
    port_ = FreeTcpPort();
    if (!Start()) return;
    std::string admin = "postgresql://crossrace@127.0.0.1:" + std::to_string(port_) + "/postgres";
    PGconn* c = PQconnectdb(admin.c_str());
    PGresult* r = PQexec(c, "CREATE DATABASE crossrace");
    ready_ = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ready_) error_ = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
}

bool PostgresServer::Start() {
    // Right after a kill, the old server's sessions may still hold its shared
    // memory for a moment, and the new one refuses to start: it is tried again.
    auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!Launch()) {
        if (pid_ > 0 || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool PostgresServer::Launch() {
    const std::string data = dir_.File("data");
    int log = ::open(dir_.File("server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    Runner postgres = As("postgres");
    pid_ = StartChild(postgres.program,
                      Join(postgres.prefix, {"-D", data, "-p", std::to_string(port_), "-k", dir_.path(), "-c",
                                             "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c",
                                             "full_page_writes=off", "-c", "max_connections=200", "-c",
                                             "shared_buffers=32MB"}),
                      {}, log, log);
    if (log >= 0) ::close(log);
    if (pid_ < 0) {
        error_ = "postgres could not be started";
        return false;
    }
    std::string admin = "postgresql://crossrace@127.0.0.1:" + std::to_string(port_) + "/postgres";
    auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (PQping(admin.c_str()) != PQPING_OK) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "postgres ended as it started; see its log";
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = "postgres did not answer in time";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

PostgresServer::~PostgresServer() {
    Stop();
}

std::string PostgresServer::Url() const {
    return "postgresql://crossrace@127.0.0.1:" + std::to_string(port_) + "/crossrace";
}

void PostgresServer::Stop() {
    if (pid_ <= 0) return;
    StopChild(pid_, SIGINT);  // the fast shutdown: open sessions are ended
    pid_ = -1;
}

void PostgresServer::Kill() {
    if (pid_ <= 0) return;
    // Its sessions too: left alone, they would answer queries for a moment.
    // Stopped first, the server forks no new one meanwhile.
    ::kill(pid_, SIGSTOP);
    for (pid_t child : ChildrenOf(pid_)) ::kill(child, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

long long PostgresServer::Scalar(const std::string& sql) const {
    PGconn* c = PQconnectdb(Url().c_str());
    PGresult* r = PQexec(c, sql.c_str());
    long long v = -1;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0))
        v = std::atoll(PQgetvalue(r, 0, 0));
    PQclear(r);
    PQfinish(c);
    return v;
}

}  // namespace testing_support
