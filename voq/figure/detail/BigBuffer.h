// Large model buffers: asks the kernel to back the 2 MB-aligned middle of a
// block with huge pages, so that filling a model of tens of megabytes takes a
// few dozen page faults instead of tens of thousands. Only advice: where the
// system has no such pages nothing changes.
#pragma once

#include <cstddef>

namespace VOQ {
namespace detail {

void AdviseHugePages(void* p, size_t bytes);

template <class V> void AdviseHugePages(V& v) { AdviseHugePages(v.data(), v.capacity() * sizeof(*v.data())); }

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
