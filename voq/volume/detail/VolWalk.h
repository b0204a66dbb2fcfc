// Private helpers of the volume sources: clipping, offsets and the extent of
// a corner-only destination. Not part of the public interface.
#pragma once

#include <algorithm>
#include <cstddef>

#include "voq/geometry3d/Cube.h"

namespace VOQ {
namespace detail {

static_assert(sizeof(long) == 8, "the 64-bit volume instances use long");

// Offset of voxel (x, y, z) in a w x h x d buffer, in the pointer width so
// that volumes of more than 2^31 voxels stay addressable.
inline std::ptrdiff_t VoxelIndex(int x, int y, int z, int w, int h)
{
    return (static_cast<std::ptrdiff_t>(z) * h + y) * w + x;
}

inline CCube<int> ClipCube(int w, int h, int d, CCube<int> const& cube)
{
    return CCube<int>(0, 0, 0, w, h, d) & cube;
}

// Extents of a clipped box; each is 0 or below when the box holds no voxel.
struct SExtent {
    int cols = 0, rows = 0, slices = 0;
    bool Empty() const { return cols <= 0 || rows <= 0 || slices <= 0; }
    std::ptrdiff_t Count() const { return Empty() ? 0 : static_cast<std::ptrdiff_t>(cols) * rows * slices; }
};

inline SExtent ExtentOf(CCube<int> const& c)
{
    return {c.right - c.left, c.bottom - c.top, c.back - c.front};
}

// The block a source extent may fill from the corner of a destination box of
// a w x h x d buffer: the source extent cut where the buffer ends. Only the
// box's corner (left, top, front, held to the buffer) counts; its far faces
// are never consulted.
inline SExtent CornerFit(SExtent const& src, int w, int h, int d, CCube<int> const& dstCube, int* x0, int* y0,
                         int* z0)
{
    *x0 = std::max(0, dstCube.left);
    *y0 = std::max(0, dstCube.top);
    *z0 = std::max(0, dstCube.front);
    return {std::min(src.cols, w - *x0), std::min(src.rows, h - *y0), std::min(src.slices, d - *z0)};
}

} // namespace detail
} // namespace VOQ
