#pragma once

#include <concepts>
#include <string_view>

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

private:
    static void ShowFlag(bool flag);
};

}  // namespace crossrace
