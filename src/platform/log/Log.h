#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// The engine log: information and error lines, written as given to stderr and
// to a log file. Never shown to the player; never give it a secret.
class Log {
public:
    enum class Level { Info, Error };
    using Sink = std::function<void(Level, std::string_view)>;

    static void Info(std::string_view line);
    static void Error(std::string_view line);

    // Extra listeners (tests, the headless runner). Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    static void SetStderr(bool on);
    // Appends to this file from now on; an old file over 4 MiB is kept once as
    // "<path>.1". Returns false when the file cannot be opened.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    static bool Quiet();  // no stderr, no file, no sinks: lines cost nothing
};

}  // namespace engine
