#pragma once

#include <mutex>

namespace engine {

// A shared library opened the first time one of its functions is asked for,
// so that a run which never needs it does not load it (and all it brings) at
// start. When it cannot be opened, that is logged once and every function is
// null.
class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname) : soname_(soname) {}

    template <class F>
    F Function(const char* name) {
        return reinterpret_cast<F>(Find(name));
    }

private:
    void* Find(const char* name);

    const char* soname_;
    void* handle_ = nullptr;
    std::once_flag once_;
};

}  // namespace engine
