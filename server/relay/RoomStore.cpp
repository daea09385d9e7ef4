#include "RoomStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace crossrace::relay {

namespace fs = std::filesystem;

std::string TimeText(double t) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, t, std::chars_format::hex);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

bool ReadTime(std::string_view text, double& t) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), t, std::chars_format::hex);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(t);
}

RoomStore::RoomStore(std::string dir) : dir_(std::move(dir)) {}

RoomStore::~RoomStore() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (syncer_.joinable()) syncer_.join();
    if (dirFd_ >= 0) close(dirFd_);
}

bool RoomStore::Open(std::string* error) {
    std::error_code ec;
    fs::create_directories(fs::path(dir_) / "rooms", ec);
    if (!ec) fs::create_directories(fs::path(dir_) / "finished", ec);
    if (ec) {
        if (error) *error = "cannot make the data folder " + dir_ + ": " + ec.message();
        return false;
    }
    dirFd_ = open((fs::path(dir_) / "rooms").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) {
        if (error) *error = "cannot open the data folder " + dir_;
        return false;
    }
    // Unique across starts, so a new room never takes a finished one's name.
    auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    stamp_ = std::to_string(micros);
    syncer_ = std::thread([this] { SyncLoop(); });
    return true;
}

std::vector<SavedLog> RoomStore::Load(std::vector<std::string>* problems) {
    std::vector<SavedLog> out;
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(fs::path(dir_) / "rooms", ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
        std::string name = entry.path().filename().string();
        if (entry.file_size() > kMaxLogBytes) {
            if (problems) problems->push_back(name + " is larger than a room log may be");
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SavedLog log{name, {}};
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            log.lines.push_back(text.substr(start, end - start));
        out.push_back(std::move(log));
    }
    return out;
}

std::string RoomStore::NewFile(std::uint64_t serial) {
    return stamp_ + "-" + std::to_string(serial) + ".log";
}

bool RoomStore::Append(const std::string& file, std::string_view records) {
    std::string path = (fs::path(dir_) / "rooms" / file).string();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) + records.size() <= kMaxLogBytes;
    while (ok && !records.empty()) {
        ssize_t n = write(fd, records.data(), records.size());
        if (n <= 0)
            ok = false;
        else
            records.remove_prefix(static_cast<std::size_t>(n));
    }
    close(fd);
    written_ = true;
    return ok;
}

void RoomStore::Finish(const std::string& file) {
    std::error_code ec;
    fs::rename(fs::path(dir_) / "rooms" / file, fs::path(dir_) / "finished" / file, ec);
    written_ = true;
}

void RoomStore::Drop(const std::string& file) {
    std::error_code ec;
    fs::remove(fs::path(dir_) / "rooms" / file, ec);
}

void RoomStore::SyncLoop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, std::chrono::duration<double>(kSyncSeconds));
        if (written_.exchange(false)) {
            lock.unlock();
            syncfs(dirFd_);
            lock.lock();
        }
    }
}

}  // namespace crossrace::relay
