#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// The log: information and error lines, written as given to a log file, to
// listeners, and some of them to the terminal. Never shown to the player;
// never give it a secret.
//
// Two kinds of writers: the program itself (the engine, the backends, the app:
// a display that fails, a file that cannot be read) and the game's record of
// what happens in a match (Game*), which is plentiful. The terminal shows only
// the program's own errors, unless it is verbose.
//
// The file is buffered: it is flushed on every error line, by Flush and when
// it is closed (at the latest when the process exits).
class Log {
public:
    enum class Level { Info, Error };
    using Sink = std::function<void(Level, std::string_view)>;

    static void Info(std::string_view line);
    static void Error(std::string_view line);
    static void GameInfo(std::string_view line);
    static void GameError(std::string_view line);

    // Extra listeners (tests, the headless runner); they hear every line.
    // Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // The terminal (standard error): on by default, showing the program's own
    // errors; verbose, it shows every line.
    static void SetStderr(bool on);
    static void SetVerbose(bool on);

    // A file over this size is rotated when it is opened, keeping this many
    // old files ("<path>.1" the newest).
    static constexpr std::uintmax_t kRotateAbove = 5u * 1024 * 1024;
    static constexpr int kKeptFiles = 3;
    // Appends to this file from now on. The file is rotated only here, and
    // only when no other running process has it open for its log (each holds
    // a shared lock on it while it writes). Returns false when the file
    // cannot be opened.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    static void Flush();
    // Nothing would take a line: lines cost nothing. Inline, as it is asked
    // before each of the many lines a match might write.
    static bool Quiet() { return quiet_; }

private:
    static void Recheck();  // after the terminal, the file or the listeners change
    static inline bool quiet_ = false;  // the terminal is on at first
};

}  // namespace engine
