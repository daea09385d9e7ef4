#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/log/Log.h"

namespace crossrace {

// The game's logging class: writes lines to the engine log as given, as the
// game's record of the match (the file has them; the terminal only when verbose).
class CustomLogger {
public:
    static void ShowLog(std::string_view text);
    static void ShowLog(std::string_view text, const void* context);
    // Only a real bool: a text must never turn into "True" by conversion.
    template <class B>
        requires std::same_as<B, bool>
    static void ShowLog(B flag) {
        ShowFlag(flag);
    }
    static void ShowErrorLog(std::string_view text);
    static void ShowErrorLog(std::string_view text, const void* context);
    // A line whose text takes work to build: `make` runs only when a log
    // takes the line (most matches run with nobody listening).
    template <class F>
        requires std::is_invocable_r_v<std::string, F&>
    static void ShowLog(F&& make) {
        if (!engine::Log::Quiet()) ShowLog(std::string_view(make()));
    }
    template <class F>
        requires std::is_invocable_r_v<std::string, F&>
    static void ShowErrorLog(F&& make) {
        if (!engine::Log::Quiet()) ShowErrorLog(std::string_view(make()));
    }

private:
    static void ShowFlag(bool flag);
};

}  // namespace crossrace
