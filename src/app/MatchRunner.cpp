#include <cstdio>

#include "app/Runners.h"

namespace crossrace::app {

// Replaced by the real runner in this branch's work.
int RunHeadlessMatch(const Options&) {
    std::fprintf(stderr, "crossrace: not available in this build yet\n");
    return 1;
}

}  // namespace crossrace::app
