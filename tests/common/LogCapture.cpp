/*
 * Registers a sink with the engine's log for as long as the object lives and copies each line it
 * receives, with its level, into lines_, which the query methods then scan.
 */
#include "common/LogCapture.h"

namespace testing_support {

LogCapture::LogCapture() {
    engine::Log::SetStderr(false);
    // The sink captures this, so it must be removed by id_ before lines_ goes away.
    id_ = engine::Log::AddSink([this](engine::Log::Level level, std::string_view line) {
        lines_.emplace_back(level, std::string(line));
    });
}

LogCapture::~LogCapture() { engine::Log::RemoveSink(id_); }

int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (auto& [level, line] : lines_)
        if (line == text) ++n;
    return n;
}

bool LogCapture::HasError(std::string_view text) const {
    for (auto& [level, line] : lines_)
        if (level == engine::Log::Level::Error && line == text) return true;
    return false;
}

int LogCapture::CountPrefix(std::string_view prefix) const {
    int n = 0;
    for (auto& [level, line] : lines_)
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

}  // namespace testing_support
