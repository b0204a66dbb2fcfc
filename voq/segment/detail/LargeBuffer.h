#pragma once
// Internal: scratch arrays of many megabytes, walked all over. Where the
// system offers huge pages they go on them, so that a call takes a handful of
// page faults instead of thousands and most accesses find their page in the
// TLB.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <stdlib.h>
#include <sys/mman.h>

namespace VOQ {
namespace detail {

// Uninitialised; throws std::bad_alloc like new. Free with std::free.
inline void* AllocLarge(std::size_t bytes)
{
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    const bool huge = bytes >= 2 * kHuge;
    const std::size_t size = huge ? (bytes + kHuge - 1) / kHuge * kHuge : std::max<std::size_t>(bytes, 1);
    void* p = nullptr;
    if (posix_memalign(&p, huge ? kHuge : 64, size) != 0 || !p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (huge) madvise(p, size, MADV_HUGEPAGE);
#endif
    return p;
}

struct SFreeLarge {
    void operator()(void* p) const { std::free(p); }
};

} // namespace detail
} // namespace VOQ
