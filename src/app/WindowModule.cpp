/*
 * Loads the window module at run time and calls one of its entry points by name, so runs that need
 * no window never load it. The entry's own return value becomes the exit status.
 */
#include "app/WindowModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace crossrace::app {

namespace {
std::string ModulePath() {
    std::error_code ec;
    // The link names the running executable whatever the working directory; if it can't be read,
    // the current directory is searched instead.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    auto dir = ec ? std::filesystem::path(".") : self.parent_path();
    return (dir / CROSSRACE_WINDOW_MODULE).string();
}
}  // namespace

int RunInWindowModule(WindowEntry entry, const Options& options) {
    std::string path = ModulePath();
    // RTLD_NOW makes an unresolved function fail here, not in the middle of a run.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "crossrace: cannot load the window module: %s\n", dlerror());
        return 1;
    }
    const char* name = entry == WindowEntry::Window       ? "crossrace_window_run"
                       : entry == WindowEntry::Screenshot ? "crossrace_window_screenshot"
                                                          : "crossrace_window_replay";
    using Run = int (*)(const Options*);
    // The cast checks nothing: the signature has to match the module's extern "C" functions.
    auto run = reinterpret_cast<Run>(dlsym(module, name));
    if (!run) {
        std::fprintf(stderr, "crossrace: the window module %s has no %s\n", path.c_str(), name);
        return 1;
    }
    // The module stays loaded: what it made (audio threads, caches) lives until exit.
    return run(&options);
}

}  // namespace crossrace::app
