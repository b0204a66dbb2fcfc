// Size checks shared by the image and volume containers.
#pragma once

#include <climits>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace VOQ {
namespace detail {

// Element count of a raster of the given extents, formed in 64 bits. Throws
// std::length_error for a negative extent (two negative extents never make a
// positive count) and std::bad_alloc when the count exceeds INT_MAX.
inline int CheckedPixelCount(int w, int h, int d = 1)
{
    if (w < 0 || h < 0 || d < 0) throw std::length_error("negative image size");
    const int64_t wh = static_cast<int64_t>(w) * h;
    if (wh > INT_MAX) throw std::bad_alloc();
    const int64_t n = wh * d;
    if (n > INT_MAX) throw std::bad_alloc();
    return static_cast<int>(n);
}

// Bytes of n elements of size e as the header's 32-bit data size field holds
// them (the low 32 bits; writers refuse what does not fit).
inline uint32_t DataSizeField(int64_t elemSize, int64_t n)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(elemSize) * static_cast<uint64_t>(n));
}

} // namespace detail
} // namespace VOQ
