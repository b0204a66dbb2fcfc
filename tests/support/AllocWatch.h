// Heap bytes a piece of code takes, counted by the sanitizer allocator's
// own hooks: the largest block and the peak of bytes held at once among the
// blocks taken while the watch runs. Every allocation counts (malloc,
// calloc, realloc, new), on any thread.
//
// Builds without a sanitizer allocator have no hooks: Available() is then
// false and a test skips its measurement.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
// The sanitizer runtime's interface, declared weak so that plain builds link.
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));
}

namespace alloc_watch {

struct SCounters {
    std::atomic<bool> on{false};
    std::atomic<int64_t> held{0};
    std::atomic<int64_t> peak{0};
    std::atomic<int64_t> largest{0};
};

inline SCounters& Counters()
{
    static SCounters c;
    return c;
}

inline void RaiseTo(std::atomic<int64_t>& a, int64_t v)
{
    int64_t old = a.load();
    while (v > old && !a.compare_exchange_weak(old, v)) {}
}

inline void OnMalloc(const volatile void*, size_t n)
{
    SCounters& c = Counters();
    if (!c.on.load()) return;
    const int64_t size = static_cast<int64_t>(n);
    RaiseTo(c.largest, size);
    RaiseTo(c.peak, c.held.fetch_add(size) + size);
}

inline void OnFree(const volatile void* p)
{
    SCounters& c = Counters();
    if (!c.on.load() || p == nullptr) return;
    // A block taken before the watch lowers the count below its start: the
    // peak then understates, never overstates, what the code held.
    c.held.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)));
}

// Installs the hooks on the first call: call it before the code starts
// threads (the sanitizer installs hooks unguarded).
inline bool Available()
{
    // Hooks cannot be removed, so they are installed once for the program.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                  __sanitizer_get_allocated_size != nullptr &&
                                  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
}

struct SResult {
    int64_t peak = 0;    // most bytes held at once by blocks taken in the watch
    int64_t largest = 0; // the largest single block
};

// Runs f with the counters on (all zero without hooks).
template <class F> SResult Watch(F&& f)
{
    Available();
    SCounters& c = Counters();
    c.held = 0;
    c.peak = 0;
    c.largest = 0;
    c.on = true;
    f();
    c.on = false;
    return SResult{c.peak.load(), c.largest.load()};
}

} // namespace alloc_watch
