/*
 * Where MADV_HUGEPAGE exists, advises huge pages for the whole 2 MB pages inside a block of at
 * least 4 MB; elsewhere it does nothing.
 */
#include "voq/figure/detail/BigBuffer.h"

#include <cstdint>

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
    // a rounds the start up and b the end down to 2 MB: a block at 0x1F0000 of 5 MB gives 0x200000
    // to 0x600000.
    const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t b = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace detail
} // namespace VOQ
