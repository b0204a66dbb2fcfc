// Size checks shared by the image and volume containers.
#pragma once

#include <climits>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace VOQ {
namespace detail {

// Element count of a raster of the given non-negative extents, or -1 when
// it exceeds INT_MAX. The count is what is refused, not a factor of it: a
// volume of depth 0 holds no voxels however wide its slice.
inline int64_t PixelCountOrMinus1(int w, int h, int d = 1)
{
    if (w == 0 || h == 0 || d == 0) return 0;
    // Each factor is below 2^31: the slice count is exact in 64 bits, and
    // once it is at most INT_MAX so is its product with the depth.
    const int64_t wh = static_cast<int64_t>(w) * h;
    if (wh > INT_MAX) return -1;
    const int64_t n = wh * d;
    return n > INT_MAX ? -1 : n;
}

// Element count of a raster of the given extents, formed in 64 bits. Throws
// std::length_error for a negative extent (two negative extents never make a
// positive count) and std::bad_alloc when the count exceeds INT_MAX.
inline int CheckedPixelCount(int w, int h, int d = 1)
{
    if (w < 0 || h < 0 || d < 0) throw std::length_error("negative image size");
    const int64_t n = PixelCountOrMinus1(w, h, d);
    if (n < 0) throw std::bad_alloc();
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
