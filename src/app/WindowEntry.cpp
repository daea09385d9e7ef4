// The window module's entry points, by plain names that the program can look up.
#include "app/Runners.h"

extern "C" int crossrace_window_run(const crossrace::app::Options* options) {
    return crossrace::app::RunWindow(*options);
}

extern "C" int crossrace_window_screenshot(const crossrace::app::Options* options) {
    return crossrace::app::RunScreenshot(*options);
}

extern "C" int crossrace_window_replay(const crossrace::app::Options* options) {
    return crossrace::app::RunReplayWindow(*options);
}
