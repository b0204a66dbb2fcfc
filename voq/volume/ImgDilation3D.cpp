/*
 * Dilates one value by a Euclidean ball. The clipped source region is copied into the destination
 * first. Then each source voxel equal to value writes the ball around its paired destination
 * position, limited to the clipped destination cube. Balls whose bounding box holds at most 65536
 * voxels are listed once as pointer offsets in the destination's strides. Larger ones are walked
 * over their bounding box, clipped to that cube.
 */
#include "voq/volume/ImgDilation3D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "voq/volume/ImgCopy3D.h"

namespace VOQ {

template <class T>
void ImgDilation3D(T const* src, int w, int h, int d, CCube<int> const& srcCube, T* dst, int dw, int dh,
                   int dd, CCube<int> const& dstCube, T value, double radius)
{
    const CCube<int> s = CCube<int>(0, 0, 0, w, h, d) & srcCube;
    const CCube<int> t = CCube<int>(0, 0, 0, dw, dh, dd) & dstCube;
    ImgCopy3D<T, T>(src, w, h, d, s, dst, dw, dh, dd, t);
    const int cx = std::min(s.Width(), t.Width());
    const int cy = std::min(s.Height(), t.Height());
    const int cz = std::min(s.Depth(), t.Depth());
    // A radius between -1 and 0 gets past this test: R becomes 0 and r2 is below 1, so each ball
    // is only its centre.
    if (cx <= 0 || cy <= 0 || cz <= 0 || std::isnan(radius) || radius <= -1.0) return;

    // Paired positions differ by less than the destination's largest extent,
    // so longer offsets never land inside it (and a huge radius cannot loop
    // for ever).
    const int ext = std::max({t.Width(), t.Height(), t.Depth()});
    // R is the truncated radius, at most one below the largest destination extent.
    const int R = radius >= ext - 1 ? ext - 1 : static_cast<int>(radius);
    const double r2 = radius * radius;
    auto inBall = [r2](int dx, int dy, int dz) {
        return static_cast<double>(dx * dx + dy * dy + dz * dz) <= r2;
    };
    struct Off {
        int dx, dy, dz;
        std::ptrdiff_t o;
    };
    // Small balls are listed once; large ones are walked per voxel within
    // the destination cube, so no list grows with the radius cubed.
    const bool listed = static_cast<int64_t>(2 * R + 1) * (2 * R + 1) * (2 * R + 1) <= (1 << 16);
    std::vector<Off> ball;
    if (listed)
        for (int dz = -R; dz <= R; ++dz)
            for (int dy = -R; dy <= R; ++dy)
                for (int dx = -R; dx <= R; ++dx)
                    if (inBall(dx, dy, dz))
                        ball.push_back({dx, dy, dz, (static_cast<std::ptrdiff_t>(dz) * dh + dy) * dw + dx});

    for (int k = 0; k < cz; ++k)
        for (int j = 0; j < cy; ++j) {
            T const* row = src + (static_cast<std::ptrdiff_t>(s.front + k) * h + s.top + j) * w + s.left;
            const int tz = t.front + k, ty = t.top + j;
            // inner means the ball's whole z and y span fits in the destination cube for this row,
            // so only the x test is left per voxel.
            const bool inner = tz - R >= t.front && tz + R < t.back && ty - R >= t.top && ty + R < t.bottom;
            for (int i = 0; i < cx; ++i) {
                if (row[i] != value) continue;
                const int tx = t.left + i;
                if (!listed) {
                    for (int z = std::max(tz - R, t.front); z <= std::min(tz + R, t.back - 1); ++z)
                        for (int y = std::max(ty - R, t.top); y <= std::min(ty + R, t.bottom - 1); ++y) {
                            T* line = dst + (static_cast<std::ptrdiff_t>(z) * dh + y) * dw;
                            for (int x = std::max(tx - R, t.left); x <= std::min(tx + R, t.right - 1); ++x)
                                if (inBall(x - tx, y - ty, z - tz)) line[x] = value;
                        }
                    continue;
                }
                T* p = dst + (static_cast<std::ptrdiff_t>(tz) * dh + ty) * dw + tx;
                if (inner && tx - R >= t.left && tx + R < t.right) {
                    for (Off const& b : ball) p[b.o] = value;
                    continue;
                }
                // Near a face, each offset's position is checked against the cube, since the bare
                // linear offset could wrap into another row or slice or leave the buffer.
                for (Off const& b : ball) {
                    const int x = tx + b.dx, y = ty + b.dy, z = tz + b.dz;
                    if (x >= t.left && x < t.right && y >= t.top && y < t.bottom && z >= t.front &&
                        z < t.back)
                        p[b.o] = value;
                }
            }
        }
}

template void ImgDilation3D<char>(char const*, int, int, int, CCube<int> const&, char*, int, int, int,
                                  CCube<int> const&, char, double);

} // namespace VOQ
