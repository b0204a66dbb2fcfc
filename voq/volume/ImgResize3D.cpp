/*
 * Resamples the clipped source region of one volume into the clipped destination region of
 * another. ImgResize3D dispatches by mode. The linear mode chooses its passes by which axes
 * shrink. Shrinking axes go through one BoxPass driven by SBoxAxis tables. Growing axes are then
 * expanded in place inside the destination, either by the 2D in-place passes per slice or by
 * ImgResizeLinearZInPlace. Clip2 gives every entry the clipped regions and their extents. Each
 * entry checks its own shape and returns without writing when that shape does not fit.
 */
#include "voq/volume/ImgResize3D.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "voq/imgwarp/ImgResize.h"
#include "voq/imgwarp/ImgResizePass.h"
#include "voq/imgwarp/detail/ResizeStore.h"
#include "voq/volume/ImgCopy3D.h"
#include "voq/volume/ImgResize3DCubic.h"
#include "voq/volume/detail/VolWalk.h"

namespace VOQ {

using detail::ClipCube;
using detail::ResizeStore;
using detail::VoxelIndex;

namespace {

// Source indices and weights of one axis: n samples from absolute index a
// become m. A shrinking axis (n > m) gives destination k the window
// [p, p + s), s = n / m, p = a + k * s: first index trunc(p) with weight
// i0 + 1 - p, last trunc(p + s) (held to the last sample) with weight
// p + s - i1, the samples between with weight 1. Any other axis is passed
// one to one (weight 1, the same index).
struct SBoxAxis {
    bool shrink = false;
    double s = 1;
    std::vector<int> i0, i1;
    std::vector<double> w0, w1;

    // Example: a 0, n 5, m 2 gives s 2.5. For k 0 the window is 0..2 with weights 1, 1, 0.5. For k
    // 1 it is 2..4 with weights 0.5, 1, 1. Each window sums to s.
    SBoxAxis(int a, int n, int m) : i0(static_cast<std::size_t>(m)), i1(i0.size()), w0(i0.size(), 1.0), w1(w0)
    {
        shrink = n > m;
        if (!shrink) {
            // One-to-one or growing axes get the identity table with s 1, so BoxPass passes that
            // axis straight through.
            for (int k = 0; k < m; ++k) i0[k] = i1[k] = a + k;
            return;
        }
        s = static_cast<double>(n) / m;
        const int last = a + n - 1;
        for (int k = 0; k < m; ++k) {
            const double p = a + k * s;
            i0[k] = static_cast<int>(p);
            // For the last k, p + s reaches a + n exactly, so truncation points one past the end;
            // clamped there, its weight p + s - i1 becomes 1.
            i1[k] = std::min(static_cast<int>(p + s), last);
            w0[k] = i0[k] + 1 - p;
            w1[k] = p + s - i1[k];
        }
    }
    // On identity axes i0 equals i1 and both weights are 1. On shrinking axes i1 > i0 always,
    // because s > 1.
    double Weight(int k, int i) const { return i == i0[k] ? w0[k] : (i == i1[k] ? w1[k] : 1.0); }
};

// One box pass over the axes the tables describe; the destination block of
// the source tables' extents starts at the corner of t.
template <class S, class D>
void BoxPass(S const* src, int w, int h, CCube<int> const& s, D* dst, int w2, int h2, CCube<int> const& t,
             SBoxAxis const& ax, SBoxAxis const& ay, SBoxAxis const& az)
{
    const int dcols = static_cast<int>(ax.i0.size()), drows = static_cast<int>(ay.i0.size()),
              dslices = static_cast<int>(az.i0.size());
    // Each shrinking window's weights sum to that axis's s, and identity axes have s 1. Dividing
    // by the product therefore turns the weighted sum into a mean.
    const double area = ax.s * ay.s * az.s;
    const int scols = s.right - s.left;
    // The accumulator covers the whole source row width, indexed from s.left. It is refilled for
    // every destination row.
    std::vector<double> acc(static_cast<std::size_t>(scols));
    for (int k = 0; k < dslices; ++k) {
        for (int i = 0; i < drows; ++i) {
            // Columns summed over the z and y window first, then each
            // destination voxel weighs its x window of these sums.
            std::fill(acc.begin(), acc.end(), 0.0);
            for (int z = az.i0[k]; z <= az.i1[k]; ++z) {
                const double wz = az.Weight(k, z);
                for (int y = ay.i0[i]; y <= ay.i1[i]; ++y) {
                    const double wzy = wz * ay.Weight(i, y);
                    S const* row = src + VoxelIndex(s.left, y, z, w, h);
                    for (int x = 0; x < scols; ++x) acc[x] += wzy * static_cast<double>(row[x]);
                }
            }
            D* out = dst + VoxelIndex(t.left, t.top + i, t.front + k, w2, h2);
            for (int j = 0; j < dcols; ++j) {
                double sum = 0;
                // Table indices are absolute, so s.left is subtracted to index acc.
                for (int x = ax.i0[j]; x <= ax.i1[j]; ++x) sum += ax.Weight(j, x) * acc[x - s.left];
                // ResizeStore performs the truncation and range hold described in the header.
                out[j] = ResizeStore<D>(sum / area);
            }
        }
    }
}

struct SRegions {
    CCube<int> s, t;
    int scols, srows, sslices, dcols, drows, dslices;
    bool empty;
};

// Both cubes are clipped to their own volume. empty is set when either clipped region is empty,
// and every entry checks it first.
SRegions Clip2(int w, int h, int d, CCube<int> const& srcCube, int w2, int h2, int d2,
               CCube<int> const& dstCube)
{
    SRegions r;
    r.s = ClipCube(w, h, d, srcCube);
    r.t = ClipCube(w2, h2, d2, dstCube);
    r.scols = r.s.right - r.s.left;
    r.srows = r.s.bottom - r.s.top;
    r.sslices = r.s.back - r.s.front;
    r.dcols = r.t.right - r.t.left;
    r.drows = r.t.bottom - r.t.top;
    r.dslices = r.t.back - r.t.front;
    r.empty = r.s.IsEmpty() || r.t.IsEmpty();
    return r;
}

// Linear growth along z between two slices of one column set.
template <class S, class D>
void LerpSlice(S const* a, S const* b, int w, CCube<int> const& s, double f, D* out, int w2,
               CCube<int> const& t, int rows, int cols)
{
    for (int y = 0; y < rows; ++y) {
        S const* ra = a + static_cast<std::ptrdiff_t>(s.top + y) * w + s.left;
        S const* rb = b + static_cast<std::ptrdiff_t>(s.top + y) * w + s.left;
        D* ro = out + static_cast<std::ptrdiff_t>(t.top + y) * w2 + t.left;
        for (int x = 0; x < cols; ++x)
            ro[x] = ResizeStore<D>(static_cast<double>(rb[x]) * f + static_cast<double>(ra[x]) * (1 - f));
    }
}

} // namespace

template <class S, class D>
void ImgResizeAreaXYZ(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                      int d2, CCube<int> const& dstCube)
{
    const SRegions r = Clip2(w, h, d, srcCube, w2, h2, d2, dstCube);
    // Every axis must strictly shrink; the other cases are reached through ImgResize3DLinear.
    if (r.empty || r.scols <= r.dcols || r.srows <= r.drows || r.sslices <= r.dslices) return;
    BoxPass(src, w, h, r.s, dst, w2, h2, r.t, SBoxAxis(r.s.left, r.scols, r.dcols),
            SBoxAxis(r.s.top, r.srows, r.drows), SBoxAxis(r.s.front, r.sslices, r.dslices));
}

template <class S, class D>
void ImgResizeAreaXZ(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                     int d2, CCube<int> const& dstCube)
{
    const SRegions r = Clip2(w, h, d, srcCube, w2, h2, d2, dstCube);
    // The y table is built with n equal to m, which gives the identity, so rows pass one to one.
    if (r.empty || r.scols <= r.dcols || r.srows != r.drows || r.sslices <= r.dslices) return;
    BoxPass(src, w, h, r.s, dst, w2, h2, r.t, SBoxAxis(r.s.left, r.scols, r.dcols),
            SBoxAxis(r.s.top, r.srows, r.srows), SBoxAxis(r.s.front, r.sslices, r.dslices));
}

template <class S, class D>
void ImgResizeAreaYZ(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                     int d2, CCube<int> const& dstCube)
{
    const SRegions r = Clip2(w, h, d, srcCube, w2, h2, d2, dstCube);
    if (r.empty || r.scols != r.dcols || r.srows <= r.drows || r.sslices <= r.dslices) return;
    BoxPass(src, w, h, r.s, dst, w2, h2, r.t, SBoxAxis(r.s.left, r.scols, r.scols),
            SBoxAxis(r.s.top, r.srows, r.drows), SBoxAxis(r.s.front, r.sslices, r.dslices));
}

template <class S, class D>
void ImgResizeLinearZ(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                      int d2, CCube<int> const& dstCube)
{
    const SRegions r = Clip2(w, h, d, srcCube, w2, h2, d2, dstCube);
    // Only z may differ here; any x or y mismatch writes nothing.
    if (r.empty || r.scols != r.dcols || r.srows != r.drows) return;
    if (r.sslices == r.dslices) {
        ImgCopy3D(src, w, h, d, r.s, dst, w2, h2, d2, r.t);
        return;
    }
    const std::ptrdiff_t ss = static_cast<std::ptrdiff_t>(w) * h, ts = static_cast<std::ptrdiff_t>(w2) * h2;
    if (r.sslices < r.dslices) {
        // The step maps the first and last destination slices onto the first and last source
        // slices. Example: 3 slices to 5 gives t 0.5, and k 4 lands on source slice 2 with f 0.
        // Since sslices is at least 1 here, dslices is at least 2, and the guard never takes 0.
        const double t = r.dslices > 1 ? static_cast<double>(r.sslices - 1) / (r.dslices - 1) : 0.0;
        for (int k = 0; k < r.dslices; ++k) {
            const double p = r.s.front + k * t;
            const int i0 = static_cast<int>(p);
            // At the last source slice i1 stays equal to i0, so the lerp returns that slice
            // unchanged.
            const int i1 = std::min(i0 + 1, r.s.back - 1);
            LerpSlice(src + i0 * ss, src + i1 * ss, w, r.s, p - i0, dst + (r.t.front + k) * ts, w2, r.t,
                      r.srows, r.scols);
        }
        return;
    }
    // Shrinking z: a box pass with x and y as identity tables.
    BoxPass(src, w, h, r.s, dst, w2, h2, r.t, SBoxAxis(r.s.left, r.scols, r.scols),
            SBoxAxis(r.s.top, r.srows, r.srows), SBoxAxis(r.s.front, r.sslices, r.dslices));
}

template <class T>
void ImgResizeLinearZInPlace(T* buf, int w, int h, int d, CCube<int> const& cube, int nNewDepth)
{
    const CCube<int> c = ClipCube(w, h, d, cube);
    const int n = c.back - c.front;
    // The new depth must fit between the cube's front slice and the end of the buffer. Slices past
    // front + nNewDepth are left as they were.
    if (c.IsEmpty() || nNewDepth < 1 || n == nNewDepth || d - c.front < nNewDepth) return;
    const int cols = c.right - c.left, rows = c.bottom - c.top;
    const std::ptrdiff_t ss = static_cast<std::ptrdiff_t>(w) * h;
    if (n < nNewDepth) {
        // When growing, t is below 1. So p lies at or below front + k, and slice k never reads a
        // slice above itself.
        const double t = nNewDepth > 1 ? static_cast<double>(n - 1) / (nNewDepth - 1) : 0.0;
        // Far end first: every slice read lies at or below the one written.
        for (int k = nNewDepth - 1; k >= 0; --k) {
            const double p = c.front + k * t;
            const int i0 = static_cast<int>(p);
            const int i1 = std::min(i0 + 1, c.back - 1);
            LerpSlice(buf + i0 * ss, buf + i1 * ss, w, c, p - i0, buf + (c.front + k) * ss, w, c, rows, cols);
        }
        return;
    }
    // Shrinking from the near end: every slice read lies at or above the one
    // written. The weights are those of the box pass, slice by slice.
    const SBoxAxis az(c.front, n, nNewDepth);
    std::vector<double> acc(static_cast<std::size_t>(cols));
    for (int k = 0; k < nNewDepth; ++k) {
        for (int y = c.top; y < c.bottom; ++y) {
            std::fill(acc.begin(), acc.end(), 0.0);
            for (int z = az.i0[k]; z <= az.i1[k]; ++z) {
                const double wz = az.Weight(k, z);
                T const* row = buf + VoxelIndex(c.left, y, z, w, h);
                for (int x = 0; x < cols; ++x) acc[x] += wz * static_cast<double>(row[x]);
            }
            T* out = buf + VoxelIndex(c.left, y, c.front + k, w, h);
            // Weights of one z window sum to az.s, so dividing gives the window mean. Windows for
            // later k start above front + k, so they never read a slice already written.
            for (int x = 0; x < cols; ++x) out[x] = ResizeStore<T>(acc[x] / az.s);
        }
    }
}

template <class S, class D>
void ImgResize3DNearest(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                        int d2, CCube<int> const& dstCube)
{
    const SRegions r = Clip2(w, h, d, srcCube, w2, h2, d2, dstCube);
    if (r.empty) return;
    if (r.scols == r.dcols && r.srows == r.drows && r.sslices == r.dslices) {
        ImgCopy3D(src, w, h, d, r.s, dst, w2, h2, d2, r.t);
        return;
    }
    // Source voxels per destination voxel along each axis.
    const double rx = static_cast<double>(r.scols) / r.dcols, ry = static_cast<double>(r.srows) / r.drows,
                 rz = static_cast<double>(r.sslices) / r.dslices;
    std::vector<int> step(static_cast<std::size_t>(r.dcols));
    for (int j = 0; j < r.dcols; ++j)
        step[j] = j == 0 ? 0 : static_cast<int>(j * rx) - static_cast<int>((j - 1) * rx);
    for (int k = 0; k < r.dslices; ++k) {
        const int z = r.s.front + static_cast<int>(k * rz);
        for (int i = 0; i < r.drows; ++i) {
            S const* row = src + VoxelIndex(r.s.left, r.s.top + static_cast<int>(i * ry), z, w, h);
            D* out = dst + VoxelIndex(r.t.left, r.t.top + i, r.t.front + k, w2, h2);
            for (int j = 0; j < r.dcols; ++j) {
                row += step[j];
                // A plain conversion is used here, with no ResizeStore rounding or range hold.
                out[j] = static_cast<D>(*row);
            }
        }
    }
}

template <class S, class D>
void ImgResize3DLinear(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                       int d2, CCube<int> const& dstCube)
{
    const SRegions r = Clip2(w, h, d, srcCube, w2, h2, d2, dstCube);
    if (r.empty) return;
    const CCube<int>& S3 = r.s;
    const CCube<int>& T3 = r.t;
    // These flags record which axes strictly shrink. Equal or growing axes count as not shrinking.
    const bool sx = r.scols > r.dcols, sy = r.srows > r.drows, sz = r.sslices > r.dslices;
    const std::ptrdiff_t ts = static_cast<std::ptrdiff_t>(w2) * h2;
    // Expands x in place on each destination slice. The columns run from T3.left over the source
    // width and grow to dcols; rows run down to the given bottom. When x is one to one, it does
    // nothing.
    auto growX = [&](int bottom) {
        if (r.scols == r.dcols) return;
        const CRect<int> rc(T3.left, T3.top, T3.left + r.scols, bottom);
        for (int z = T3.front; z < T3.back; ++z) ImgResizeLinearXInPlace(dst + z * ts, w2, h2, rc, r.dcols);
    };
    // Expands y in place on each destination slice. Columns run up to the given right edge, and
    // the source rows grow to drows. When y is one to one, it does nothing.
    auto growY = [&](int right) {
        if (r.srows == r.drows) return;
        const CRect<int> rc(T3.left, T3.top, right, T3.top + r.srows);
        for (int z = T3.front; z < T3.back; ++z) ImgResizeLinearYInPlace(dst + z * ts, w2, h2, rc, r.drows);
    };

    if (sx && sy && sz) {
        ImgResizeAreaXYZ(src, w, h, d, S3, dst, w2, h2, d2, T3);
    } else if (sx && sz) {
        CCube<int> t = T3;
        t.bottom = T3.top + r.srows;
        ImgResizeAreaXZ(src, w, h, d, S3, dst, w2, h2, d2, t);
        growY(T3.right);
    } else if (sy && sz) {
        CCube<int> t = T3;
        t.right = T3.left + r.scols;
        ImgResizeAreaYZ(src, w, h, d, S3, dst, w2, h2, d2, t);
        growX(T3.bottom);
    } else if (sz) {
        CCube<int> t = T3;
        t.right = T3.left + r.scols;
        t.bottom = T3.top + r.srows;
        ImgResizeLinearZ(src, w, h, d, S3, dst, w2, h2, d2, t);
        growX(T3.top + r.srows);
        growY(T3.right);
    } else {
        // No z shrink: each source slice is resampled in 2D into its matching destination slice. z
        // is then grown in place from sslices to dslices, which does nothing when the counts are
        // equal.
        const std::ptrdiff_t ss = static_cast<std::ptrdiff_t>(w) * h;
        const CRect<int> rs(S3.left, S3.top, S3.right, S3.bottom), rt(T3.left, T3.top, T3.right, T3.bottom);
        for (int i = 0; i < r.sslices; ++i)
            ImgResizeLinear(src + (S3.front + i) * ss, w, h, rs, dst + (T3.front + i) * ts, w2, h2, rt);
        CCube<int> t = T3;
        t.back = T3.front + r.sslices;
        ImgResizeLinearZInPlace(dst, w2, h2, d2, t, r.dslices);
    }
}

template <class S, class D>
void ImgResize3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2, int d2,
                 CCube<int> const& dstCube, int nMode)
{
    const SRegions r = Clip2(w, h, d, srcCube, w2, h2, d2, dstCube);
    if (r.empty) return;
    switch (nMode) {
    case ResizeNearest: ImgResize3DNearest(src, w, h, d, r.s, dst, w2, h2, d2, r.t); break;
    case ResizeLinear: ImgResize3DLinear(src, w, h, d, r.s, dst, w2, h2, d2, r.t); break;
    case ResizeBSpline:
    case ResizeCatmullRom: {
        // The chosen basis is 16 doubles. The cubic pass weights tap j by ((M[j] f + M[4 + j]) f +
        // M[8 + j]) f + M[12 + j].
        double basis[16];
        std::copy(nMode == ResizeBSpline ? BSplineBasis : CatmullRomBasis,
                  (nMode == ResizeBSpline ? BSplineBasis : CatmullRomBasis) + 16, basis);
        ImgResize3DCubic(src, w, h, d, r.s, dst, w2, h2, d2, r.t, basis);
        break;
    }
    case ResizeSpline: ImgResize3DSpline(src, w, h, d, r.s, dst, w2, h2, d2, r.t); break;
    // Other mode values write nothing.
    default: break;
    }
}

// Instantiates the pass entries for one element type, with source and destination of that same
// type.
#define VOQ_RESIZE3D_PASSES(T)                                                                               \
    template void ImgResizeAreaXYZ<T, T>(T const*, int, int, int, CCube<int> const&, T*, int, int, int,      \
                                         CCube<int> const&);                                                 \
    template void ImgResizeAreaXZ<T, T>(T const*, int, int, int, CCube<int> const&, T*, int, int, int,       \
                                        CCube<int> const&);                                                  \
    template void ImgResizeAreaYZ<T, T>(T const*, int, int, int, CCube<int> const&, T*, int, int, int,       \
                                        CCube<int> const&);                                                  \
    template void ImgResizeLinearZ<T, T>(T const*, int, int, int, CCube<int> const&, T*, int, int, int,      \
                                         CCube<int> const&);                                                 \
    template void ImgResizeLinearZInPlace<T>(T*, int, int, int, CCube<int> const&, int);                     \
    template void ImgResize3DLinear<T, T>(T const*, int, int, int, CCube<int> const&, T*, int, int, int,     \
                                          CCube<int> const&);
VOQ_RESIZE3D_PASSES(unsigned char)
VOQ_RESIZE3D_PASSES(unsigned short)
#undef VOQ_RESIZE3D_PASSES

template void ImgResize3D<unsigned char, unsigned char>(unsigned char const*, int, int, int,
                                                        CCube<int> const&, unsigned char*, int, int, int,
                                                        CCube<int> const&, int);
template void ImgResize3DNearest<unsigned char, unsigned char>(unsigned char const*, int, int, int,
                                                               CCube<int> const&, unsigned char*, int, int,
                                                               int, CCube<int> const&);

} // namespace VOQ
