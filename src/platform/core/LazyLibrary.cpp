/*
 * Threads racing to the first lookup share one dlopen; later lookups go straight to dlsym.
 */
#include "platform/core/LazyLibrary.h"

#include <dlfcn.h>

#include <string>

#include "platform/log/Log.h"

namespace engine {

void* LazyLibrary::Find(const char* name) {
    std::call_once(once_, [this] {
        // RTLD_NOW makes unresolved functions fail here, not at a later call.
        handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) Log::Error(std::string(soname_) + " couldn't be loaded: " + dlerror());
    });
    return handle_ ? dlsym(handle_, name) : nullptr;
}

}  // namespace engine
