/*
 * Allocates large blocks aligned so that whole 2 MiB pages fit inside them, and on Linux with
 * MADV_HUGEPAGE asks the kernel to back those pages with huge pages; blocks from AllocLarge are
 * released with std::free through SFreeLarge.
 */
#include "voq/foundation/detail/BigBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdlib.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace VOQ {
namespace detail {

void AdviseHugePages(void* p, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t(1) << 21;
    if (p == nullptr || bytes < 2 * kHuge) return;
    // The start is rounded up and the end rounded down to 2 MiB, so the advice covers only whole
    // huge pages inside the block; e.g. p = 0x1000 and bytes = 0x500000 give a = 0x200000 and b =
    // 0x400000.
    const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t b = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

void* AllocLarge(size_t bytes)
{
    constexpr size_t kHuge = size_t(1) << 21;
    const bool huge = bytes >= 2 * kHuge;
    const size_t size = huge ? (bytes + kHuge - 1) / kHuge * kHuge : std::max<size_t>(bytes, 1);
    void* p = nullptr;
    if (posix_memalign(&p, huge ? kHuge : 64, size) != 0 || !p) throw std::bad_alloc();
    if (huge) AdviseHugePages(p, size);
    return p;
}

void SFreeLarge::operator()(void* p) const { std::free(p); }

} // namespace detail
} // namespace VOQ
