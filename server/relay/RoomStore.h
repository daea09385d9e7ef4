#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace crossrace::relay {

// A time in a log record: exact in both directions (hex float).
std::string TimeText(double t);
bool ReadTime(std::string_view text, double& t);

// A room's log as read back from the data folder: its lines, the last one
// whole (a torn last write is left out).
struct SavedLog {
    std::string file;
    std::vector<std::string> lines;
};

// The data folder's refereed rooms: each room's log, appended as it grows,
// under rooms/; a finished one moves to finished/. Files are named by the
// relay (a start stamp and the room's serial), never by a room's name, which
// a client chose. Appends go to the page cache at once, so a killed relay
// loses nothing its clients saw; a thread syncs the folder's file system at
// most every kSyncSeconds for a machine that goes down.
class RoomStore {
  public:
    static constexpr double kSyncSeconds = 0.1;
    /// A room log's bytes: a long match takes a few hundred KiB.
    static constexpr std::size_t kMaxLogBytes = 4 * 1024 * 1024;

    explicit RoomStore(std::string dir);
    ~RoomStore();
    RoomStore(const RoomStore&) = delete;
    RoomStore& operator=(const RoomStore&) = delete;

    // Makes the folders and starts syncing; false with a reason.
    bool Open(std::string* error);
    // The logs of rooms that did not finish.
    std::vector<SavedLog> Load(std::vector<std::string>* problems);

    std::string NewFile(std::uint64_t serial);
    // False when the file cannot be written or would pass kMaxLogBytes.
    bool Append(const std::string& file, std::string_view records);
    void Finish(const std::string& file);
    void Drop(const std::string& file);

  private:
    void SyncLoop();

    std::string dir_;
    std::string stamp_;
    int dirFd_ = -1;
    std::atomic<bool> written_{false};
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread syncer_;
};

}  // namespace crossrace::relay
