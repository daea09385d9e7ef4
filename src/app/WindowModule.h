#pragma once

#include "app/Options.h"

namespace crossrace::app {

// What the window module (crossrace-window.so, next to the program) offers.
enum class WindowEntry { Window, Screenshot, Replay };

// Loads the module and runs the window or the screenshot in it; without the
// module says why on stderr and returns 1.
int RunInWindowModule(WindowEntry entry, const Options& options);

}  // namespace crossrace::app
