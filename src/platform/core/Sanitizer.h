#pragma once

// Marks memory that a pool keeps as unusable under the address sanitizer, so
// that a use of a kept block is reported as a use after free; nothing otherwise.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CROSSRACE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define CROSSRACE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define CROSSRACE_POISON(p, n) ((void)(p), (void)(n))
#define CROSSRACE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
