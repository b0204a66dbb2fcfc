/*
 * Box filters over a volume by running sums: the mean and the sample variance of a wx x wy x wz
 * window around each voxel of the clipped source region, written from a corner of the destination,
 * plus a one-axis convolution along z done in place. BoxSums keeps three separable running sums: a
 * plane summed over the z window, a row summed over the y window and a scalar over the x window.
 * So each voxel costs a fixed number of adds however large the window. Windows are cut at the
 * source region's faces and divided by the voxels they still cover, so nothing outside the region
 * is read.
 */
#include "voq/volume/ImgFltMean3D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <vector>

#include "voq/imgproc/detail/ImgConvert.h"
#include "voq/volume/detail/VolWalk.h"

namespace VOQ {

using detail::ClipCube;
using detail::VoxelIndex;

namespace {

// One step of a running window along an axis of n positions, window s
// (held to n) reaching L behind and M ahead: the index entering (or -1),
// the index leaving (or -1) and the count of positions in the cut window.
struct SStep {
    int add, sub, count;
};

// Example: s = 3 over n = 5 (L = 1, M = 1) gives the windows [0,1], [0,2], [1,3], [2,4], [3,4]
// with counts 2, 3, 3, 3, 2. Callers hold s to n, so add stays below n.
inline SStep WindowStep(int i, int n, int s)
{
    const int L = (s - 1) / 2, M = s / 2;
    if (i <= L) return {i + M, -1, i + 1 + M};
    if (i < n - M) return {i + M, i - L - 1, s};
    return {-1, i - L - 1, n - i + L};
}

// The running-sum box filter with C channels: channel 0 sums the values,
// channel 1 (when C is 2) their squares. out(x, y, z, sums, count) receives
// every voxel of the cube, (x, y, z) relative to the cube's corner.
template <int C, class T, class Out>
void BoxSums(T const* src, int w, int h, CCube<int> const& c, int sx, int sy, int sz, Out out)
{
    const int cols = c.right - c.left, rows = c.bottom - c.top, slices = c.back - c.front;
    const std::size_t plane = static_cast<std::size_t>(cols) * rows;
    // pl holds, for each voxel position of a slice, C sums over the current z window; rw holds C
    // sums of pl over the current y window.
    std::vector<double> pl(plane * C, 0.0), rw(static_cast<std::size_t>(cols) * C, 0.0);

    auto addSlice = [&](int zi, double sign) {
        for (int y = 0; y < rows; ++y) {
            T const* row = src + VoxelIndex(c.left, c.top + y, c.front + zi, w, h);
            double* p = &pl[static_cast<std::size_t>(y) * cols * C];
            for (int x = 0; x < cols; ++x) {
                const double v = static_cast<double>(row[x]);
                p[x * C] += sign * v;
                if constexpr (C == 2) p[x * C + 1] += sign * v * v;
            }
        }
    };
    auto addRow = [&](int yi, double sign) {
        double const* p = &pl[static_cast<std::size_t>(yi) * cols * C];
        for (std::size_t k = 0; k < static_cast<std::size_t>(cols) * C; ++k) rw[k] += sign * p[k];
    };

    // Preloads the first M = sz / 2 slices, so step 0's add of index M completes the window [0,
    // M]; the y and x preloads below do the same.
    for (int zi = 0; zi < sz / 2; ++zi) addSlice(zi, 1);
    for (int zi = 0; zi < slices; ++zi) {
        const SStep stz = WindowStep(zi, slices, sz);
        if (stz.add >= 0) addSlice(stz.add, 1);
        if (stz.sub >= 0) addSlice(stz.sub, -1);
        // rw is rebuilt for each slice, since pl changed under it.
        std::fill(rw.begin(), rw.end(), 0.0);
        for (int yi = 0; yi < sy / 2; ++yi) addRow(yi, 1);
        for (int yi = 0; yi < rows; ++yi) {
            const SStep sty = WindowStep(yi, rows, sy);
            if (sty.add >= 0) addRow(sty.add, 1);
            if (sty.sub >= 0) addRow(sty.sub, -1);
            double tot[C] = {};
            for (int xi = 0; xi < sx / 2; ++xi)
                for (int k = 0; k < C; ++k) tot[k] += rw[xi * C + k];
            for (int xi = 0; xi < cols; ++xi) {
                const SStep stx = WindowStep(xi, cols, sx);
                for (int k = 0; k < C; ++k) {
                    if (stx.add >= 0) tot[k] += rw[stx.add * C + k];
                    if (stx.sub >= 0) tot[k] -= rw[stx.sub * C + k];
                }
                // The count is the product of the three cut extents: a 3 x 3 x 3 window covers 27
                // voxels inside the region and 8 at one of its corners.
                out(xi, yi, zi, tot, static_cast<double>(stx.count) * sty.count * stz.count);
            }
        }
    }
}

// Clips, tests and holds the window; false when nothing is to be written.
bool Prepare(int w, int h, int d, CCube<int> const& srcCube, int dw, int dh, int dd,
             CCube<int> const& dstCube, int* wx, int* wy, int* wz, CCube<int>* s, int* x0, int* y0, int* z0,
             detail::SExtent* fit)
{
    // A window below 1 in any axis writes nothing.
    if (*wx < 1 || *wy < 1 || *wz < 1) return false;
    *s = ClipCube(w, h, d, srcCube);
    if (s->IsEmpty()) return false;
    *fit = detail::CornerFit(detail::ExtentOf(*s), dw, dh, dd, dstCube, x0, y0, z0);
    // fit is the written extent from the destination corner (x0, y0, z0); an empty one writes
    // nothing. The windows are then held to the source extent, as WindowStep needs.
    if (fit->Empty()) return false;
    *wx = std::min(*wx, s->right - s->left);
    *wy = std::min(*wy, s->bottom - s->top);
    *wz = std::min(*wz, s->back - s->front);
    return true;
}

} // namespace

template <class T>
void ImgFltMean3D(T const* src, int w, int h, int d, CCube<int> const& srcCube, T* dst, int dw, int dh,
                  int dd, CCube<int> const& dstCube, int wx, int wy, int wz)
{
    CCube<int> s;
    int x0, y0, z0;
    detail::SExtent fit;
    if (!Prepare(w, h, d, srcCube, dw, dh, dd, dstCube, &wx, &wy, &wz, &s, &x0, &y0, &z0, &fit)) return;
    BoxSums<1>(src, w, h, s, wx, wy, wz, [&](int x, int y, int z, double const* sum, double n) {
        // Voxels beyond the written extent are computed but dropped.
        if (x >= fit.cols || y >= fit.rows || z >= fit.slices) return;
        // The mean is truncated toward zero: a sum of 10 over 4 voxels gives 2.
        dst[VoxelIndex(x0 + x, y0 + y, z0 + z, dw, dh)] = PixelFromDoubleClamped<T>(std::trunc(sum[0] / n));
    });
}

template <class S, class D>
void ImgFltVariance3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int dw, int dh,
                      int dd, CCube<int> const& dstCube, int wx, int wy, int wz)
{
    CCube<int> s;
    int x0, y0, z0;
    detail::SExtent fit;
    if (!Prepare(w, h, d, srcCube, dw, dh, dd, dstCube, &wx, &wy, &wz, &s, &x0, &y0, &z0, &fit)) return;
    BoxSums<2>(src, w, h, s, wx, wy, wz, [&](int x, int y, int z, double const* sum, double n) {
        if (x >= fit.cols || y >= fit.rows || z >= fit.slices) return;
        // Sample variance from the two sums: values 1, 2, 3 give (14 - 36/3) / 2 = 1. A
        // single-voxel window gives 0.
        const double var = n > 1 ? (sum[1] - sum[0] * sum[0] / n) / (n - 1) : 0.0;
        dst[VoxelIndex(x0 + x, y0 + y, z0 + z, dw, dh)] = PixelFromDoubleClamped<D>(std::trunc(var));
    });
}

template <class T, class M>
void ImgConvZ(T* vol, int w, int h, int d, CCube<int> const& cube, M const* mask, int n)
{
    const CCube<int> c = ClipCube(w, h, d, cube);
    const int depth = c.back - c.front;
    const int half = (n - 1) / 2, ahead = n / 2;
    // The clipped depth must be at least n + half: n = 3 (half 1) needs 4 slices; otherwise a
    // message goes to std::cerr and nothing changes. A cube clipped to nothing in z also stops
    // here.
    if (n < 1 || mask == nullptr || depth - n < half) {
        std::cerr << "[ImgConvZ] Mask array size error.\n";
        return;
    }
    const int cols = c.right - c.left;
    if (cols <= 0 || c.bottom <= c.top) return;
    // One row of every slice at a time, read whole before any of it is
    // written back, so every sum sees the values from before the call.
    std::vector<T> col(static_cast<std::size_t>(depth) * cols);
    for (int y = c.top; y < c.bottom; ++y) {
        for (int z = 0; z < depth; ++z) {
            T const* row = vol + VoxelIndex(c.left, y, c.front + z, w, h);
            std::copy(row, row + cols, col.begin() + static_cast<std::ptrdiff_t>(z) * cols);
        }
        // Only slices where the whole mask fits are written, z from half to depth - 1 - ahead; the
        // outer slices keep their values. mask[k] weights slice z - half + k, so the mask is
        // applied unflipped.
        for (int z = half; z <= depth - 1 - ahead; ++z) {
            T* row = vol + VoxelIndex(c.left, y, c.front + z, w, h);
            for (int x = 0; x < cols; ++x) {
                double sum = 0;
                for (int k = 0; k < n; ++k)
                    sum += static_cast<double>(mask[k]) *
                           static_cast<double>(col[static_cast<std::size_t>(z - half + k) * cols + x]);
                // Truncated to 32 bits (held there first, so a huge sum
                // stays defined), then the low byte: results wrap.
                const std::int32_t v = PixelFromDoubleClamped<std::int32_t>(std::trunc(sum));
                // A sum of 300 stores 44, and one of -1 stores 255.
                row[x] = static_cast<T>(static_cast<std::uint32_t>(v) & 0xFFu);
            }
        }
    }
}

template void ImgFltMean3D<unsigned char>(unsigned char const*, int, int, int, CCube<int> const&,
                                          unsigned char*, int, int, int, CCube<int> const&, int, int, int);
template void ImgFltMean3D<unsigned short>(unsigned short const*, int, int, int, CCube<int> const&,
                                           unsigned short*, int, int, int, CCube<int> const&, int, int, int);
template void ImgFltMean3D<long>(long const*, int, int, int, CCube<int> const&, long*, int, int, int,
                                 CCube<int> const&, int, int, int);
template void ImgFltVariance3D<unsigned char, unsigned short>(unsigned char const*, int, int, int,
                                                              CCube<int> const&, unsigned short*, int, int,
                                                              int, CCube<int> const&, int, int, int);
template void ImgConvZ<unsigned char, float>(unsigned char*, int, int, int, CCube<int> const&, float const*,
                                             int);

} // namespace VOQ
