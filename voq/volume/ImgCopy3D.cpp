/*
 * Copies, fills, rescales and measures box-shaped regions of volumes stored as w x h x d voxel
 * arrays, and copies rectangles between a volume's axis planes and 2D images. Each region is first
 * clipped to its buffer with ClipCube, so the parts outside the volume are neither read nor
 * written. Row walkers hand contiguous x-runs to small lambdas, and SPlane turns an XZ or YZ slice
 * into a strided 2D view so that both plane directions share one loop. The templates are compiled
 * here only for the type combinations instantiated at the end.
 */
#include "voq/volume/ImgCopy3D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "voq/imgproc/ImgCopy.h"
#include "voq/volume/detail/VolWalk.h"

namespace VOQ {

using detail::ClipCube;
using detail::ExtentOf;
using detail::SExtent;
using detail::VoxelIndex;

namespace {

// Calls f(row pointer) for every row of the clipped region.
template <class T, class F> void ForEachRow(T* buf, int w, int h, CCube<int> const& c, F f)
{
    // Bounds are half-open: z runs from front to back-1 and y from top to bottom-1. Each row
    // pointer starts at c.left, and the caller supplies the width itself, since f only gets the
    // pointer.
    for (int z = c.front; z < c.back; ++z)
        for (int y = c.top; y < c.bottom; ++y) f(buf + VoxelIndex(c.left, y, z, w, h));
}

// Walks a clipped source region and the block of the same extent (cut to the
// destination buffer) from the destination region's corner, row by row:
// f(source row, destination row, cols).
template <class S, class D, class F>
void WalkPair(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2, int d2,
              CCube<int> const& dstCube, F f)
{
    // Only the source is clipped here; the destination side is fitted by CornerFit, which gives
    // the extent to write and stores its corner in x0, y0, z0.
    const CCube<int> s = ClipCube(w, h, d, srcCube);
    int x0, y0, z0;
    const SExtent e = detail::CornerFit(ExtentOf(s), w2, h2, d2, dstCube, &x0, &y0, &z0);
    // An empty fit, such as a source region wholly outside its volume, writes nothing.
    if (e.Empty()) return;
    for (int z = 0; z < e.slices; ++z)
        for (int y = 0; y < e.rows; ++y)
            f(src + VoxelIndex(s.left, s.top + y, s.front + z, w, h),
              dst + VoxelIndex(x0, y0 + y, z0 + z, w2, h2), e.cols);
}

// A volume plane seen as a 2D image: element (u, v) lies at base + u*du + v*dv.
struct SPlane {
    // Offsets are ptrdiff_t so that w*h on a large volume is not computed in int.
    std::ptrdiff_t base = 0, du = 1, dv = 1;
    int pw = 0, ph = 0;
    // False when the plane index lies outside the volume; the plane copies then do nothing.
    bool valid = false;
};

SPlane PlaneXZ(int w, int h, int d, int y)
{
    // The XZ plane at row y: u is x (step 1) and v is z (step w*h). Example: w=4, h=3, y=1 gives
    // base 4, and (u=2, v=1) lies at 4 + 2 + 12 = 18.
    return {static_cast<std::ptrdiff_t>(y) * w, 1, static_cast<std::ptrdiff_t>(w) * h, w, d, y >= 0 && y < h};
}
SPlane PlaneYZ(int w, int h, int d, int x)
{
    // The YZ plane at column x: u is y (step w) and v is z (step w*h), so the plane is seen as an
    // image h wide and d high.
    return {x, w, static_cast<std::ptrdiff_t>(w) * h, h, d, x >= 0 && x < w};
}

// The common size of two clipped rectangles, copied from their corners:
// f(source u, v, destination u, v, cols) per row.
template <class F> void WalkRects(CRect<int> const& a, CRect<int> const& b, F f)
{
    // Both rectangles are already clipped; the copy takes the smaller width and height, e.g. a 5x3
    // source and a 4x6 destination copy 4x3 from their top-left corners.
    const int cols = std::min(a.right - a.left, b.right - b.left);
    const int rows = std::min(a.bottom - a.top, b.bottom - b.top);
    // Empty or disjoint clips give a size of zero or less, and nothing is copied.
    if (cols <= 0 || rows <= 0) return;
    for (int k = 0; k < rows; ++k) f(a.left, a.top + k, b.left, b.top + k, cols);
}

template <class S, class D>
void PlaneToImage(S const* src, SPlane const& p, CRect<int> const& rect, D* dst, int w2, int h2,
                  CRect<int> const& dstRect)
{
    // An out-of-range plane index or a zero-sized destination image leaves dst untouched.
    if (!p.valid || w2 <= 0 || h2 <= 0) return;
    const CRect<int> a = CRect<int>(0, 0, p.pw, p.ph) & rect;
    const CRect<int> b = CRect<int>(0, 0, w2, h2) & dstRect;
    WalkRects(a, b, [&](int u, int v, int du, int dv, int cols) {
        // The source steps by p.du along a row, because a plane's columns are not adjacent in
        // memory; the destination row is contiguous.
        S const* s = src + p.base + v * p.dv + static_cast<std::ptrdiff_t>(u) * p.du;
        D* t = dst + static_cast<std::ptrdiff_t>(dv) * w2 + du;
        for (int i = 0; i < cols; ++i, s += p.du) t[i] = static_cast<D>(*s);
    });
}

template <class S, class D>
void ImageToPlane(S const* src, int w, int h, CRect<int> const& rect, D* dst, SPlane const& p,
                  CRect<int> const& dstRect)
{
    if (!p.valid || w <= 0 || h <= 0) return;
    const CRect<int> a = CRect<int>(0, 0, w, h) & rect;
    const CRect<int> b = CRect<int>(0, 0, p.pw, p.ph) & dstRect;
    WalkRects(a, b, [&](int u, int v, int du, int dv, int cols) {
        S const* s = src + static_cast<std::ptrdiff_t>(v) * w + u;
        // The reverse of PlaneToImage: here the image row is contiguous and the volume side steps
        // by p.du.
        D* t = dst + p.base + dv * p.dv + static_cast<std::ptrdiff_t>(du) * p.du;
        for (int i = 0; i < cols; ++i, t += p.du) *t = static_cast<D>(s[i]);
    });
}

} // namespace

template <class T> void ImgAssign3D(T* buf, int w, int h, int d, CCube<int> const& cube, T value)
{
    const CCube<int> c = ClipCube(w, h, d, cube);
    if (c.IsEmpty()) return;
    const int cols = c.right - c.left;
    // Each clipped row gets cols copies of value.
    ForEachRow(buf, w, h, c, [&](T* row) { std::fill(row, row + cols, value); });
}

template <class T>
void ImgAssignBorder3D(T* buf, int w, int h, int d, CCube<int> const& cube, T value, int nLeft, int nTop,
                       int nFront, int nRight, int nBottom, int nBack)
{
    const CCube<int> c = ClipCube(w, h, d, cube);
    if (c.IsEmpty()) return;
    // Thicknesses beyond the region fill it whole; holding them to its extent
    // keeps the slab bounds away from int overflow.
    auto hold = [](int t, int extent) { return std::min(std::max(t, 0), extent); };
    nLeft = hold(nLeft, c.right - c.left);
    nRight = hold(nRight, c.right - c.left);
    nTop = hold(nTop, c.bottom - c.top);
    nBottom = hold(nBottom, c.bottom - c.top);
    nFront = hold(nFront, c.back - c.front);
    nBack = hold(nBack, c.back - c.front);
    // zf..zb and yt..yb are the inner bounds left once the front, back, top and bottom thicknesses
    // are taken off.
    const int zf = c.front + nFront, zb = c.back - nBack, yt = c.top + nTop, yb = c.bottom - nBottom;
    // Front and back slabs cover whole x-y sections; top and bottom span only zf..zb; left and
    // right only lie between yt, yb and zf, zb. When the thicknesses fit the region, each border
    // voxel therefore lies in exactly one slab. Example: a 10x10x10 region with every thickness 1
    // gives 100 + 100 + 80 + 80 + 64 + 64 = 488 voxels, which is the 1000 minus the 8x8x8 inside.
    const CCube<int> slabs[6] = {
        {c.left, c.top, c.front, c.right, c.bottom, zf},
        {c.left, c.top, zb, c.right, c.bottom, c.back},
        {c.left, c.top, zf, c.right, yt, zb},
        {c.left, yb, zf, c.right, c.bottom, zb},
        {c.left, yt, zf, c.left + nLeft, yb, zb},
        {c.right - nRight, yt, zf, c.right, yb, zb},
    };
    for (CCube<int> s : slabs) {
        // Each slab is cut back to the clipped region and skipped when empty before it is filled.
        s &= c;
        if (!s.IsEmpty()) ImgAssign3D(buf, w, h, d, s, value);
    }
}

template <class S, class D>
void ImgCopy3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2, int d2,
               CCube<int> const& dstCube)
{
    WalkPair(src, w, h, d, srcCube, dst, w2, h2, d2, dstCube, [](S const* s, D* t, int cols) {
        // Same size and the same integer-or-float kind, e.g. char to unsigned char: the bytes of
        // each row are copied as they stand with memmove.
        if constexpr (sizeof(S) == sizeof(D) && std::is_integral_v<S> == std::is_integral_v<D>)
            std::memmove(t, s, static_cast<std::size_t>(cols) * sizeof(S));
        else
            for (int x = 0; x < cols; ++x) t[x] = static_cast<D>(s[x]);
    });
}

template <class S, class D>
void ImgLinear3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2, int d2,
                 CCube<int> const& dstCube, S src0, S src1, D dst0, D dst1)
{
    // The ends may come in either order: both ranges are sorted, so the map always rises from (lo,
    // dLo) to (hi, dHi).
    const S lo = std::min(src0, src1);
    S hi = std::max(src0, src1);
    if (lo == hi) {
        using U = std::make_unsigned_t<S>;
        hi = static_cast<S>(static_cast<U>(static_cast<U>(lo) + 1u)); // wraps at the type's maximum
    }
    const D dLo = std::min(dst0, dst1), dHi = std::max(dst0, dst1);
    // The span in double: hi - lo in the type itself can overflow for long.
    const double a = (static_cast<double>(dHi) - dLo) / (static_cast<double>(hi) - static_cast<double>(lo));
    // b is chosen so that hi maps exactly to dHi. Example: source 100..300 to 0..255 gives a =
    // 1.275 and b = -127.5, so v = 200 becomes 127.5, which is truncated to 127.
    const double b = dHi - static_cast<double>(hi) * a;
    WalkPair(src, w, h, d, srcCube, dst, w2, h2, d2, dstCube, [&](S const* s, D* t, int cols) {
        for (int x = 0; x < cols; ++x) {
            const S v = s[x];
            // Values at or beyond the ends are clamped instead of computed, so only values
            // strictly inside the range go through the double formula.
            if (v <= lo)
                t[x] = dLo;
            else if (v >= hi)
                t[x] = dHi;
            else
                t[x] = static_cast<D>(static_cast<double>(v) * a + b);
        }
    });
}

namespace {

// Visits the clipped region in memory order, with x fastest, and passes each value to f.
template <class T, class F> void ForEachVoxel(T const* src, int w, int h, CCube<int> const& c, F f)
{
    const int cols = c.right - c.left;
    ForEachRow(src, w, h, c, [&](T const* row) {
        for (int x = 0; x < cols; ++x) f(row[x]);
    });
}

} // namespace

template <class T> T ImgMax3D(T const* src, int w, int h, int d, CCube<int> const& cube)
{
    const CCube<int> c = ClipCube(w, h, d, cube);
    if (c.IsEmpty()) return T(0);
    // Seeded with the region's first voxel rather than a fixed value, so a region of negative
    // values of a signed type still gives its true maximum.
    T m = src[VoxelIndex(c.left, c.top, c.front, w, h)];
    ForEachVoxel(src, w, h, c, [&](T v) {
        if (v > m) m = v;
    });
    return m;
}

template <class T>
void ImgMinMax3D(T const* src, int w, int h, int d, CCube<int> const& cube, T* pMin, T* pMax)
{
    const CCube<int> c = ClipCube(w, h, d, cube);
    // Nothing is written to *pMin or *pMax when the region is empty, so they keep what the caller
    // stored.
    if (c.IsEmpty()) return;
    *pMin = *pMax = src[VoxelIndex(c.left, c.top, c.front, w, h)];
    ForEachVoxel(src, w, h, c, [&](T v) {
        if (v < *pMin) *pMin = v;
        if (v > *pMax) *pMax = v;
    });
}

template <class T> T ImgMean3D(T const* src, int w, int h, int d, CCube<int> const& cube)
{
    const CCube<int> c = ClipCube(w, h, d, cube);
    // n is the clipped voxel count; an empty region returns 0.
    const std::ptrdiff_t n = ExtentOf(c).Count();
    if (n == 0) return T(0);
    double sum = 0;
    ForEachVoxel(src, w, h, c, [&](T v) { sum += static_cast<double>(v); });
    // The sum is kept in double and truncated toward zero, so the integer mean of 1, 2 and 2 (5/3)
    // is 1.
    const double mean = std::trunc(sum / static_cast<double>(n));
    // A mean of long values rounded in double can reach 2^63, just beyond
    // the type; it stays at the type's end.
    if constexpr (sizeof(T) == 8)
        if (mean >= 9223372036854775807.0) return std::numeric_limits<T>::max();
    return static_cast<T>(mean);
}

template <class T> double ImgVariance3D(T const* src, int w, int h, int d, CCube<int> const& cube)
{
    const CCube<int> c = ClipCube(w, h, d, cube);
    const std::ptrdiff_t n = ExtentOf(c).Count();
    // A sample variance needs two values; fewer give 0.
    if (n < 2) return 0;
    double s1 = 0, s2 = 0;
    ForEachVoxel(src, w, h, c, [&](T v) {
        const double x = v;
        s1 += x;
        s2 += x * x;
    });
    // One-pass sum of squares with divisor n - 1. Example: 1, 2, 3 give s1 = 6, s2 = 14 and (14 -
    // 12) / 2 = 1.
    const double var = (s2 - s1 * s1 / n) / static_cast<double>(n - 1);
    // Rounding in s2 - s1*s1/n can dip below zero for near-constant data; that result is reported
    // as 0.
    return var < 0 ? 0 : var;
}

template <class T>
void ImgStatistics3D(T const* src, int w, int h, int d, CCube<int> const& cube, T* pMin, T* pMax, T* pMean,
                     double* pStdDev)
{
    const CCube<int> c = ClipCube(w, h, d, cube);
    const std::ptrdiff_t n = ExtentOf(c).Count();
    // All four outputs stay unwritten when the region is empty.
    if (n == 0) return;
    T mn = src[VoxelIndex(c.left, c.top, c.front, w, h)], mx = mn;
    double s1 = 0, s2 = 0;
    ForEachVoxel(src, w, h, c, [&](T v) {
        if (v < mn) mn = v;
        if (v > mx) mx = v;
        const double x = v;
        s1 += x;
        s2 += x * x;
    });
    *pMin = mn;
    *pMax = mx;
    *pMean = static_cast<T>(s1 / static_cast<double>(n));
    // The mean above is a plain cast of the double; the deviation uses the same sample formula as
    // ImgVariance3D and is 0 for a single voxel or a non-positive sum.
    const double q = s2 - s1 * s1 / static_cast<double>(n);
    *pStdDev = (n >= 2 && q > 0) ? std::sqrt(q / static_cast<double>(n - 1)) : 0.0;
}

template <class S, class D>
void ImgCopyXY_2D(S const* src, int w, int h, int d, CRect<int> const& rect, int nZ, D* dst, int w2, int h2,
                  CRect<int> const& dstRect)
{
    // An XY slice is a contiguous w x h image, so it goes to the 2D ImgCopy at offset w*h*nZ,
    // computed in ptrdiff_t.
    if (nZ < 0 || nZ >= d || w <= 0 || h <= 0) return;
    ImgCopy<S, D>(src + static_cast<std::ptrdiff_t>(w) * h * nZ, w, h, rect, dst, w2, h2, dstRect);
}

template <class S, class D>
void ImgCopyXZ_2D(S const* src, int w, int h, int d, CRect<int> const& rect, int nY, D* dst, int w2, int h2,
                  CRect<int> const& dstRect)
{
    PlaneToImage(src, PlaneXZ(w, h, d, nY), rect, dst, w2, h2, dstRect);
}

template <class S, class D>
void ImgCopyYZ_2D(S const* src, int w, int h, int d, CRect<int> const& rect, int nX, D* dst, int w2, int h2,
                  CRect<int> const& dstRect)
{
    PlaneToImage(src, PlaneYZ(w, h, d, nX), rect, dst, w2, h2, dstRect);
}

template <class S, class D>
void ImgCopy2D_XY(S const* src, int w, int h, CRect<int> const& rect, D* dst, int w2, int h2, int d2,
                  CRect<int> const& dstRect, int nZ)
{
    // Likewise for destination slice nZ; an out-of-range slice or an empty destination volume
    // copies nothing.
    if (nZ < 0 || nZ >= d2 || w2 <= 0 || h2 <= 0) return;
    ImgCopy<S, D>(src, w, h, rect, dst + static_cast<std::ptrdiff_t>(w2) * h2 * nZ, w2, h2, dstRect);
}

template <class S, class D>
void ImgCopy2D_XZ(S const* src, int w, int h, CRect<int> const& rect, D* dst, int w2, int h2, int d2,
                  CRect<int> const& dstRect, int nY)
{
    ImageToPlane(src, w, h, rect, dst, PlaneXZ(w2, h2, d2, nY), dstRect);
}

template <class S, class D>
void ImgCopy2D_YZ(S const* src, int w, int h, CRect<int> const& rect, D* dst, int w2, int h2, int d2,
                  CRect<int> const& dstRect, int nX)
{
    ImageToPlane(src, w, h, rect, dst, PlaneYZ(w2, h2, d2, nX), dstRect);
}

// Only the type combinations instantiated from here on are compiled; a call with any other
// combination needs its line added here to link.
template void ImgAssign3D<unsigned char>(unsigned char*, int, int, int, CCube<int> const&, unsigned char);
template void ImgAssignBorder3D<unsigned char>(unsigned char*, int, int, int, CCube<int> const&,
                                               unsigned char, int, int, int, int, int, int);

#define VOQ_COPY3D(S, D)                                                                                     \
    template void ImgCopy3D<S, D>(S const*, int, int, int, CCube<int> const&, D*, int, int, int,             \
                                  CCube<int> const&);
VOQ_COPY3D(char, unsigned char)
VOQ_COPY3D(unsigned char, unsigned char)
VOQ_COPY3D(short, short)
VOQ_COPY3D(unsigned short, unsigned short)
VOQ_COPY3D(float, float)
VOQ_COPY3D(char, char)
#undef VOQ_COPY3D

#define VOQ_LINEAR3D(S)                                                                                      \
    template void ImgLinear3D<S, unsigned char>(S const*, int, int, int, CCube<int> const&, unsigned char*,  \
                                                int, int, int, CCube<int> const&, S, S, unsigned char,       \
                                                unsigned char);
VOQ_LINEAR3D(unsigned short)
VOQ_LINEAR3D(long)
#undef VOQ_LINEAR3D

template unsigned short ImgMax3D<unsigned short>(unsigned short const*, int, int, int, CCube<int> const&);
template long ImgMax3D<long>(long const*, int, int, int, CCube<int> const&);
template void ImgMinMax3D<unsigned char>(unsigned char const*, int, int, int, CCube<int> const&,
                                         unsigned char*, unsigned char*);
template void ImgMinMax3D<long>(long const*, int, int, int, CCube<int> const&, long*, long*);
template unsigned char ImgMean3D<unsigned char>(unsigned char const*, int, int, int, CCube<int> const&);
template long ImgMean3D<long>(long const*, int, int, int, CCube<int> const&);
template double ImgVariance3D<unsigned char>(unsigned char const*, int, int, int, CCube<int> const&);
template void ImgStatistics3D<unsigned char>(unsigned char const*, int, int, int, CCube<int> const&,
                                             unsigned char*, unsigned char*, unsigned char*, double*);

// Each pair instantiates all three volume-plane-to-image copies together.
#define VOQ_PLANE(S, D)                                                                                      \
    template void ImgCopyXY_2D<S, D>(S const*, int, int, int, CRect<int> const&, int, D*, int, int,          \
                                     CRect<int> const&);                                                     \
    template void ImgCopyXZ_2D<S, D>(S const*, int, int, int, CRect<int> const&, int, D*, int, int,          \
                                     CRect<int> const&);                                                     \
    template void ImgCopyYZ_2D<S, D>(S const*, int, int, int, CRect<int> const&, int, D*, int, int,          \
                                     CRect<int> const&);
VOQ_PLANE(unsigned char, unsigned char)
VOQ_PLANE(unsigned char, float)
#undef VOQ_PLANE

template void ImgCopy2D_XY<unsigned char, unsigned char>(unsigned char const*, int, int, CRect<int> const&,
                                                         unsigned char*, int, int, int, CRect<int> const&,
                                                         int);
template void ImgCopy2D_XZ<unsigned char, unsigned char>(unsigned char const*, int, int, CRect<int> const&,
                                                         unsigned char*, int, int, int, CRect<int> const&,
                                                         int);
template void ImgCopy2D_YZ<unsigned char, unsigned char>(unsigned char const*, int, int, CRect<int> const&,
                                                         unsigned char*, int, int, int, CRect<int> const&,
                                                         int);

} // namespace VOQ
