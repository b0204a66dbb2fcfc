// Large buffers: asks the kernel to back the 2 MB-aligned middle of a block
// with huge pages, so that filling a model or scratch image of tens of
// megabytes takes a few dozen page faults instead of tens of thousands, and
// most accesses find their page in the TLB. Only advice: where the system has
// no such pages nothing changes.
#pragma once

#include <cstddef>
#include <new>

namespace VOQ {
namespace detail {

void AdviseHugePages(void* p, size_t bytes);

// An uninitialised block of the given size, aligned to a huge page when it
// is large enough to hold two, with the advice. Throws std::bad_alloc like
// new; free it with std::free (SFreeLarge as a unique_ptr deleter).
void* AllocLarge(size_t bytes);

struct SFreeLarge {
    void operator()(void* p) const;
};

template <class V> void AdviseHugePages(V& v) { AdviseHugePages(v.data(), v.capacity() * sizeof(*v.data())); }

// Reserves room for n elements up front, with the advice; a guess that the
// system cannot back is dropped (the vector then grows as it fills).
template <class V> void ReserveGuess(V& v, size_t n)
{
    try {
        v.reserve(n);
        AdviseHugePages(v);
    } catch (const std::bad_alloc&) {}
}

// Makes room for one more element of a vector that may grow large: the
// capacity doubles as push_back would double it, and the new block gets the
// advice.
template <class V> void RoomForOne(V& v)
{
    if (v.size() < v.capacity()) return;
    v.reserve(v.capacity() < 1024 ? 1024 : 2 * v.capacity());
    AdviseHugePages(v);
}

} // namespace detail
} // namespace VOQ
