#include "platform/log/Log.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace engine {

namespace {
struct LogState {
    bool toStderr = true;
    std::FILE* file = nullptr;
    std::map<int, Log::Sink> sinks;
    int nextSink = 1;
    ~LogState() {
        if (file) std::fclose(file);
    }
};

LogState& State() {
    static LogState state;
    return state;
}

void Write(Log::Level level, std::string_view line) {
    auto& s = State();
    const char* tag = level == Log::Level::Error ? "error " : "info  ";
    if (s.toStderr) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (s.file) {
        std::fputs(tag, s.file);
        std::fwrite(line.data(), 1, line.size(), s.file);
        std::fputc('\n', s.file);
        std::fflush(s.file);
    }
    if (!s.sinks.empty()) {
        auto sinks = s.sinks;  // a sink may remove itself
        for (auto& [id, sink] : sinks) sink(level, line);
    }
}
}  // namespace

void Log::Info(std::string_view line) {
    if (!Quiet()) Write(Level::Info, line);
}

void Log::Error(std::string_view line) {
    if (!Quiet()) Write(Level::Error, line);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    int id = s.nextSink++;
    s.sinks[id] = std::move(sink);
    return id;
}

void Log::RemoveSink(int id) { State().sinks.erase(id); }

void Log::SetStderr(bool on) { State().toStderr = on; }

bool Log::OpenFile(const std::string& path) {
    namespace fs = std::filesystem;
    CloseFile();
    std::error_code ec;
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (fs::exists(p, ec) && fs::file_size(p, ec) > 4u * 1024 * 1024) fs::rename(p, path + ".1", ec);
    State().file = std::fopen(path.c_str(), "a");
    return State().file != nullptr;
}

void Log::CloseFile() {
    auto& s = State();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

bool Log::Quiet() {
    auto& s = State();
    return !s.toStderr && !s.file && s.sinks.empty();
}

}  // namespace engine
