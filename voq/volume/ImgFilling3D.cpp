/*
 * Fills from a seed through a first-in, first-out queue. Each popped voxel that is still fillable
 * is set, its row is widened into a run, and the rows within reach of the run are scanned, queuing
 * one voxel per stretch found. Filled voxels equal value, which every instanced comparison counts
 * as holding. So revisits and duplicate queue entries are skipped when popped.
 */
#include "voq/volume/ImgFilling3D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>

#include "voq/volume/detail/VolWalk.h"

namespace VOQ {

using detail::VoxelIndex;

namespace {

// Visiting order of the offsets 0, -1, +1, -2, +2, ...
inline int Alternate(int i) { return (i % 2 == 0) ? i / 2 : -(i + 1) / 2; }

} // namespace

template <class T, class Compare>
void ImgFilling3D(T* vol, int w, int h, int d, CCube<int> const& cube, T value, Compare cmp, CPt3D<int> seed,
                  int radius)
{
    const CCube<int> c = detail::ClipCube(w, h, d, cube);
    if (c.IsEmpty() || !c.PtIn(seed)) return;
    // A reach beyond twice the largest extent covers the cube from anywhere
    // in it, so it fills the same; holding it there bounds every loop and
    // keeps the squares well inside 64 bits.
    const std::int64_t most =
        2 * static_cast<std::int64_t>(std::max({c.right - c.left, c.bottom - c.top, c.back - c.front}));
    // t is the reach, radius held to [0, most]; s, the stride, is at least 1. A 10 x 20 x 5 cube
    // gives most = 40.
    const std::int64_t t = std::min<std::int64_t>(std::max(radius, 0), most);
    const int s = t > 1 ? static_cast<int>(t) : 1;
    const std::int64_t t2 = t * t;
    auto at = [&](int x, int y, int z) -> T& { return vol[VoxelIndex(x, y, z, w, h)]; };

    std::deque<CPt3D<int>> queue;
    queue.push_back(seed);
    while (!queue.empty()) {
        const CPt3D<int> p = queue.front();
        queue.pop_front();
        T* row = &at(0, p.y, p.z);
        if (cmp(row[p.x], value)) continue;
        row[p.x] = value;

        int xl = p.x, xr = p.x;
        // Each pass fills every fillable voxel among the s to the left of a, then restarts from
        // the leftmost one set, so holding gaps shorter than s are crossed. A pass that sets
        // nothing ends the run at xl. With s = 1 this is a plain run extension.
        for (int a = p.x;;) {
            const int lo = std::max(a - s, c.left);
            if (lo >= a) break;
            int set = -1;
            for (int x = a - 1; x >= lo; --x)
                if (!cmp(row[x], value)) {
                    row[x] = value;
                    set = x;
                }
            if (set < 0) break;
            a = xl = set;
        }
        for (int b = p.x;;) {
            const int hi = std::min(b + s, c.right - 1);
            if (hi <= b) break;
            int set = -1;
            for (int x = b + 1; x <= hi; ++x)
                if (!cmp(row[x], value)) {
                    row[x] = value;
                    set = x;
                }
            if (set < 0) break;
            b = xr = set;
        }

        // dz visits 0, -1, +1, ..., -s, +s; slices outside the cube are skipped.
        for (int i = 0; i <= 2 * s; ++i) {
            const int dz = Alternate(i);
            const std::int64_t zz = static_cast<std::int64_t>(p.z) + dz;
            if (zz < c.front || zz >= c.back) continue;
            // D bounds |dy|. Below reach 2, radius 0 gives D = 1 only in the run's own slice (face
            // neighbours), and radius 1 gives D = 1 in every slice (all 26). Example: t = 5, dz =
            // 3 gives D = 4.
            int D;
            if (t >= 2)
                D = static_cast<int>(std::floor(std::sqrt(static_cast<double>(t2 - std::int64_t(dz) * dz))));
            else
                D = (radius > 0 || dz == 0) ? s : 0;
            // dy = 0 is skipped in the run's own slice, since that row is the run itself.
            for (int j = dz == 0 ? 1 : 0; j <= 2 * D; ++j) {
                const int dy = Alternate(j);
                const std::int64_t yy = static_cast<std::int64_t>(p.y) + dy;
                if (yy < c.top || yy >= c.bottom) continue;
                // G is the reach beyond the run's ends in this row; t = 5, dy = 3, dz = 0 gives 4.
                const std::int64_t G =
                    t < 2 ? t
                          : static_cast<std::int64_t>(std::floor(std::sqrt(
                                static_cast<double>(t2 - std::int64_t(dy) * dy - std::int64_t(dz) * dz))));
                const int x0 = static_cast<int>(std::max<std::int64_t>(xl - G, c.left));
                const int x1 = static_cast<int>(std::min<std::int64_t>(xr + G, c.right - 1));
                if (x0 > x1) continue;
                const std::int64_t L = std::max<std::int64_t>(G, 1);
                // counter starts at L so the first fillable voxel is queued; later ones are queued
                // only after at least L holding voxels. With G = 0, each stretch between holding
                // voxels gives one entry.
                std::int64_t counter = L;
                T const* nrow = &at(0, static_cast<int>(yy), static_cast<int>(zz));
                for (int x = x0; x <= x1; ++x) {
                    if (cmp(nrow[x], value)) {
                        ++counter;
                    } else {
                        if (counter >= L)
                            queue.push_back(CPt3D<int>(x, static_cast<int>(yy), static_cast<int>(zz)));
                        counter = 0;
                    }
                }
            }
        }
    }
}

template void ImgFilling3D<unsigned char, std::equal_to<unsigned char>>(unsigned char*, int, int, int,
                                                                        CCube<int> const&, unsigned char,
                                                                        std::equal_to<unsigned char>,
                                                                        CPt3D<int>, int);
template void ImgFilling3D<unsigned char, std::greater_equal<unsigned char>>(
    unsigned char*, int, int, int, CCube<int> const&, unsigned char, std::greater_equal<unsigned char>,
    CPt3D<int>, int);
template void ImgFilling3D<unsigned char, std::less_equal<unsigned char>>(unsigned char*, int, int, int,
                                                                          CCube<int> const&, unsigned char,
                                                                          std::less_equal<unsigned char>,
                                                                          CPt3D<int>, int);
template void ImgFilling3D<char, std::greater_equal<char>>(char*, int, int, int, CCube<int> const&, char,
                                                           std::greater_equal<char>, CPt3D<int>, int);

} // namespace VOQ
