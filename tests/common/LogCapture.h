#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/log/Log.h"

namespace testing_support {

// Collects the log lines written while it lives, and keeps stderr quiet.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::pair<engine::Log::Level, std::string>>& lines() const { return lines_; }
    // Lines equal to the text, at any level.
    int Count(std::string_view text) const;
    bool Has(std::string_view text) const { return Count(text) > 0; }
    bool HasError(std::string_view text) const;
    // Lines that begin with the text.
    int CountPrefix(std::string_view prefix) const;
    void Clear() { lines_.clear(); }

private:
    int id_;
    std::vector<std::pair<engine::Log::Level, std::string>> lines_;
};

}  // namespace testing_support
