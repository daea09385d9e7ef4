#include "platform/log/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace engine {

namespace {
struct LogState {
    bool toStderr = true;
    bool verbose = false;
    int fd = -1;
    // Whole lines waiting to be written. Written in one piece, so that the
    // lines of two processes appending to one file never cut into each other.
    std::string pending;
    std::map<int, Log::Sink> sinks;
    int nextSink = 1;
    ~LogState() { Close(); }

    void FlushPending() {
        std::size_t done = 0;
        while (fd >= 0 && done < pending.size()) {
            ssize_t n = ::write(fd, pending.data() + done, pending.size() - done);
            if (n <= 0) break;  // a full disk loses the lines, not the game
            done += static_cast<std::size_t>(n);
        }
        pending.clear();
    }
    void Close() {
        FlushPending();
        if (fd >= 0) ::close(fd);  // the lock goes with the descriptor
        fd = -1;
    }
};

constexpr std::size_t kBufferSize = 64 * 1024;

LogState& State() {
    static LogState state;
    return state;
}

void Write(Log::Level level, bool program, std::string_view line) {
    auto& s = State();
    bool error = level == Log::Level::Error;
    if (s.toStderr && (s.verbose || (error && program))) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (s.fd >= 0) {
        s.pending += error ? "error " : "info  ";
        s.pending += line;
        s.pending += '\n';
        // What led up to an error is on disk when it is; the rest waits for
        // the buffer, as a write per line would cost a match a system call a move.
        if (error || s.pending.size() >= kBufferSize) s.FlushPending();
    }
    if (!s.sinks.empty()) {
        auto sinks = s.sinks;  // a sink may remove itself
        for (auto& [id, sink] : sinks) sink(level, line);
    }
}

// Shifts "<path>.1" .. "<path>.(kKeptFiles - 1)" one up (the oldest is
// replaced) and makes the file "<path>.1".
void Rotate(const std::string& path) {
    std::error_code ec;
    for (int i = Log::kKeptFiles - 1; i >= 1; --i) {
        std::string from = path + "." + std::to_string(i);
        if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, path + "." + std::to_string(i + 1), ec);
    }
    std::filesystem::rename(path, path + ".1", ec);
}

bool SameFile(int fd, const std::string& path) {
    struct stat open {}, named {};
    return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Opens the log file for appending and holds a shared lock on it for as long
// as it stays open, so that other processes see it is being written. Rotates
// it first when it is too big and nobody else holds it.
int OpenLocked(const std::string& path) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat st {};
            if (fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > Log::kRotateAbove) {
                Rotate(path);
                close(fd);  // releases the lock on the rotated file
                continue;   // and opens the new one
            }
            flock(fd, LOCK_SH);
        } else {
            flock(fd, LOCK_SH);
        }
        // Another process may have rotated it between the opening and the
        // lock: then this is no longer the file of that name.
        if (SameFile(fd, path)) return fd;
        close(fd);
    }
    return -1;
}
}  // namespace

void Log::Info(std::string_view line) {
    if (!Quiet()) Write(Level::Info, true, line);
}

void Log::Error(std::string_view line) {
    if (!Quiet()) Write(Level::Error, true, line);
}

void Log::GameInfo(std::string_view line) {
    if (!Quiet()) Write(Level::Info, false, line);
}

void Log::GameError(std::string_view line) {
    if (!Quiet()) Write(Level::Error, false, line);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    int id = s.nextSink++;
    s.sinks[id] = std::move(sink);
    Recheck();
    return id;
}

void Log::RemoveSink(int id) {
    State().sinks.erase(id);
    Recheck();
}

void Log::SetStderr(bool on) {
    State().toStderr = on;
    Recheck();
}

void Log::SetVerbose(bool on) { State().verbose = on; }

bool Log::OpenFile(const std::string& path) {
    CloseFile();
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    State().fd = OpenLocked(path);
    Recheck();
    return State().fd >= 0;
}

void Log::CloseFile() {
    State().Close();
    Recheck();
}

void Log::Flush() { State().FlushPending(); }

void Log::Recheck() {
    auto& s = State();
    quiet_ = !s.toStderr && s.fd < 0 && s.sinks.empty();
}

}  // namespace engine
