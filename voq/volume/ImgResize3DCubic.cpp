/*
 * Resamples volumes with a cubic basis or a natural cubic spline. ImgResize3DCubic and
 * ImgResize3DSpline clip both regions with ClipPair. Each then decides per axis whether that axis
 * grows from enough samples to use the curve: at least 4 for cubic, 3 for spline. The destination
 * is first filled by linear or copy passes, with the curve axes kept at their source extent. Those
 * axes are then expanded in place: z by ImgResizeCubicZInPlace or ImgResizeSplineZInPlace, and x
 * and y slice by slice through EachSlice. When no axis qualifies, the call falls back to
 * ImgResize3DLinear.
 */
#include "voq/volume/ImgResize3DCubic.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "voq/imgwarp/ImgResize.h"
#include "voq/imgwarp/ImgResizePass.h"
#include "voq/imgwarp/detail/ResizeStore.h"
#include "voq/volume/ImgCopy3D.h"
#include "voq/volume/ImgResize3D.h"
#include "voq/volume/detail/VolWalk.h"

namespace VOQ {

using detail::ClipCube;
using detail::ResizeStore;
using detail::VoxelIndex;

namespace {

struct SPair {
    CCube<int> s, t;
    int scols, srows, sslices, dcols, drows, dslices;
};

// Returns false, leaving the extents unset, when either clipped cube is empty. Callers then write
// nothing.
bool ClipPair(int w, int h, int d, CCube<int> const& a, int w2, int h2, int d2, CCube<int> const& b, SPair* p)
{
    p->s = ClipCube(w, h, d, a);
    p->t = ClipCube(w2, h2, d2, b);
    if (p->s.IsEmpty() || p->t.IsEmpty()) return false;
    p->scols = p->s.right - p->s.left;
    p->srows = p->s.bottom - p->s.top;
    p->sslices = p->s.back - p->s.front;
    p->dcols = p->t.right - p->t.left;
    p->drows = p->t.bottom - p->t.top;
    p->dslices = p->t.back - p->t.front;
    return true;
}

// Runs f(slice pointer) on every destination slice of the region.
template <class T, class F> void EachSlice(T* dst, int w2, int h2, CCube<int> const& t, F f)
{
    const std::ptrdiff_t ts = static_cast<std::ptrdiff_t>(w2) * h2;
    for (int z = t.front; z < t.back; ++z) f(dst + z * ts);
}

} // namespace

template <class T>
void ImgResizeCubicZInPlace(T* buf, int w, int h, int d, CCube<int> const& cube, int nNewDepth,
                            double const* M)
{
    const CCube<int> c = ClipCube(w, h, d, cube);
    const int n = c.back - c.front;
    // Only growth from at least 4 slices that fits in the buffer is handled. Because nNewDepth > n
    // >= 4, the step t below never divides by zero.
    if (c.IsEmpty() || d - c.front < nNewDepth || n >= nNewDepth || n < 4) return;
    const int cols = c.right - c.left, rows = c.bottom - c.top;
    const std::ptrdiff_t plane = static_cast<std::ptrdiff_t>(cols) * rows;
    // Three samples s[b], s[b + 1], s[b + 2] per voxel of a slice: the
    // upper taps may already be overwritten when the slice is written.
    std::vector<T> ring(static_cast<std::size_t>(plane) * 3, T(0));
    // Indices x, y and i are relative to the clipped cube's corner.
    auto voxel = [&](int x, int y, int i) -> T& {
        return buf[VoxelIndex(c.left + x, c.top + y, c.front + i, w, h)];
    };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            T* rg = &ring[(static_cast<std::size_t>(y) * cols + x) * 3];
            rg[0] = voxel(x, y, n - 2);
            rg[1] = voxel(x, y, n - 1);
        }
    // cur is the source slice held in rg[0]. Each lower segment shifts the ring down one slice and
    // reads the next slice straight from buf. That slice is still unwritten, because b <= k.
    int cur = n - 2;
    const double t = static_cast<double>(n - 1) / (nNewDepth - 1);
    for (int k = nNewDepth - 1; k >= 0; --k) {
        int b;
        double f;
        // The last output takes the final segment at f 1, which reproduces the last source slice
        // exactly.
        if (k == nNewDepth - 1) {
            b = n - 2;
            f = 1;
        } else {
            const double p = k * t;
            // Example: n 4 to 7 gives t 0.5. k 5 takes b 2, f 0.5. k 3 takes b 1, f 0.5 after one
            // shift, so rg holds source slices 1, 2 and 3.
            b = std::min(static_cast<int>(p), n - 2);
            f = p - b;
        }
        while (cur > b) {
            --cur;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x) {
                    T* rg = &ring[(static_cast<std::size_t>(y) * cols + x) * 3];
                    rg[2] = rg[1];
                    rg[1] = rg[0];
                    rg[0] = voxel(x, y, cur);
                }
        }
        double wt[4];
        for (int j = 0; j < 4; ++j) wt[j] = ((M[j] * f + M[4 + j]) * f + M[8 + j]) * f + M[12 + j];
        // There is no sample below slice 0, so its weight is folded onto slice 0.
        if (b == 0) {
            wt[1] += wt[0];
            wt[0] = 0;
        }
        // There is no sample two above slice n - 2, so its weight is folded onto slice n - 1.
        if (b == n - 2) {
            wt[2] += wt[3];
            wt[3] = 0;
        }
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x) {
                T const* rg = &ring[(static_cast<std::size_t>(y) * cols + x) * 3];
                // Slice b - 1 is below k and not yet written, so it is read directly from buf.
                const double below = b > 0 ? static_cast<double>(voxel(x, y, b - 1)) : 0.0;
                const double v = wt[0] * below + wt[1] * rg[0] + wt[2] * rg[1] + wt[3] * rg[2];
                voxel(x, y, k) = ResizeStore<T>(v);
            }
    }
}

template <class T>
void ImgResizeSplineZInPlace(T* buf, int w, int h, int d, CCube<int> const& cube, int nNewDepth)
{
    const CCube<int> c = ClipCube(w, h, d, cube);
    const int n = c.back - c.front;
    // Natural spline growth needs at least 3 slices and a new depth that fits in the buffer.
    if (c.IsEmpty() || d - c.front < nNewDepth || n >= nNewDepth || n < 3) return;
    const int cols = c.right - c.left;
    const double hstep = static_cast<double>(n - 1) / (nNewDepth - 1);
    std::vector<int> ik(static_cast<std::size_t>(nNewDepth));
    std::vector<double> ck(ik.size());
    // Only interior outputs get a segment index and fraction. Slice 0 already holds the first
    // sample in place, and the last slice is copied separately. Example: n 3 to 5 gives hstep 0.5,
    // so k 1, 2, 3 map to (0, 0.5), (1, 0), (1, 0.5).
    for (int k = 1; k <= nNewDepth - 2; ++k) {
        ik[k] = static_cast<int>(k * hstep);
        ck[k] = k * hstep - ik[k];
    }
    std::vector<double> diag(static_cast<std::size_t>(n), 4.0);
    // This is the forward elimination of the tridiagonal system with 4 on the diagonal and 1
    // beside it. It depends only on n, so it is shared by every column.
    for (int l = 2; l <= n - 2; ++l) diag[l] = 4 - 1 / diag[l - 1];
    // One row of columns at a time: samples and second derivatives of every
    // x of the row, all read before any slice of the row is written.
    std::vector<double> ys(static_cast<std::size_t>(n) * cols), m(ys.size(), 0.0), rhs(ys.size(), 0.0);
    auto at = [&](int l, int x) -> std::size_t { return static_cast<std::size_t>(l) * cols + x; };
    // Each slice write for row y touches only row y. Rows read later are therefore still the
    // source data.
    for (int y = c.top; y < c.bottom; ++y) {
        for (int l = 0; l < n; ++l) {
            T const* row = buf + VoxelIndex(c.left, y, c.front + l, w, h);
            for (int x = 0; x < cols; ++x) ys[at(l, x)] = row[x];
        }
        for (int x = 0; x < cols; ++x) {
            auto second = [&](int l) {
                const long long a = static_cast<long long>(ys[at(l - 1, x)]),
                                b = static_cast<long long>(ys[at(l, x)]),
                                e = static_cast<long long>(ys[at(l + 1, x)]);
                // With unit spacing, the right-hand side is 6 times the second difference of the
                // samples.
                return static_cast<double>(6 * (a - 2 * b + e));
            };
            for (int l = 1; l <= n - 2; ++l)
                rhs[at(l, x)] = second(l) - (l > 1 ? rhs[at(l - 1, x)] / diag[l - 1] : 0.0);
            // Natural ends: the second derivative is zero at the first and last sample.
            m[at(0, x)] = m[at(n - 1, x)] = 0;
            m[at(n - 2, x)] = rhs[at(n - 2, x)] / diag[n - 2];
            // Back substitution gives the second derivatives of the interior samples.
            for (int l = n - 3; l >= 1; --l) m[at(l, x)] = (rhs[at(l, x)] - m[at(l + 1, x)]) / diag[l];
        }
        T* last = buf + VoxelIndex(c.left, y, c.front + nNewDepth - 1, w, h);
        for (int x = 0; x < cols; ++x) last[x] = static_cast<T>(ys[at(n - 1, x)]);
        for (int k = nNewDepth - 2; k >= 1; --k) {
            const int i = ik[k];
            const double cc = ck[k], F = 1 - cc;
            // These are the spline's second-derivative weights for unit spacing; F and cc are the
            // linear weights of samples i and i + 1.
            const double a = (F * F * F - F) / 6, b = (cc * cc * cc - cc) / 6;
            T* out = buf + VoxelIndex(c.left, y, c.front + k, w, h);
            for (int x = 0; x < cols; ++x)
                out[x] = ResizeStore<T>(a * m[at(i, x)] + b * m[at(i + 1, x)] + ys[at(i, x)] * F +
                                        ys[at(i + 1, x)] * cc);
        }
    }
}

template <class S, class D>
void ImgResize3DCubic(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                      int d2, CCube<int> const& dstCube, double const* M)
{
    SPair r;
    if (!ClipPair(w, h, d, srcCube, w2, h2, d2, dstCube, &r)) return;
    const CCube<int>& S3 = r.s;
    const CCube<int>& D3 = r.t;
    // An axis uses the cubic only when it grows from at least 4 samples. Equal, shrinking or
    // shorter axes are handled linearly.
    const bool cx = r.scols >= 4 && r.scols < r.dcols, cy = r.srows >= 4 && r.srows < r.drows,
               cz = r.sslices >= 4 && r.sslices < r.dslices;
    const std::ptrdiff_t ss = static_cast<std::ptrdiff_t>(w) * h, ts = static_cast<std::ptrdiff_t>(w2) * h2;
    const CRect<int> rs(S3.left, S3.top, S3.right, S3.bottom);
    // When z grows: each source slice is resampled in 2D with the cubic into its matching
    // destination slice, then z is expanded in place.
    if (cz) {
        const CRect<int> rt(D3.left, D3.top, D3.right, D3.bottom);
        for (int i = 0; i < r.sslices; ++i)
            ImgResizeCubic(src + (S3.front + i) * ss, w, h, rs, dst + (D3.front + i) * ts, w2, h2, rt, M);
        CCube<int> t = D3;
        t.back = D3.front + r.sslices;
        ImgResizeCubicZInPlace(dst, w2, h2, d2, t, r.dslices, M);
        return;
    }
    if (!cx && !cy) {
        ImgResize3DLinear(src, w, h, d, S3, dst, w2, h2, d2, D3);
        return;
    }
    // Axes the cubic will grow are held at their source extent for the first fill.
    CCube<int> t = D3;
    if (cx) t.right = D3.left + r.scols;
    if (cy) t.bottom = D3.top + r.srows;
    // With x and y both held, only z differs between the regions, so the z-only pass fills them;
    // otherwise the 3D linear pass also resamples the remaining axis.
    if (cx && cy)
        ImgResizeLinearZ(src, w, h, d, S3, dst, w2, h2, d2, t);
    else
        ImgResize3DLinear(src, w, h, d, S3, dst, w2, h2, d2, t);
    // x is grown first over the rows filled so far. y is then grown over the full destination
    // width.
    EachSlice(dst, w2, h2, D3, [&](D* sl) {
        if (cx)
            ImgResizeCubicXInPlace(sl, w2, h2, CRect<int>(D3.left, D3.top, D3.left + r.scols, t.bottom),
                                   r.dcols, M);
        if (cy)
            ImgResizeCubicYInPlace(sl, w2, h2, CRect<int>(D3.left, D3.top, D3.right, D3.top + r.srows),
                                   r.drows, M);
    });
}

template <class S, class D>
void ImgResize3DSpline(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2,
                       int d2, CCube<int> const& dstCube)
{
    SPair r;
    if (!ClipPair(w, h, d, srcCube, w2, h2, d2, dstCube, &r)) return;
    const CCube<int>& S3 = r.s;
    const CCube<int>& D3 = r.t;
    // An axis uses the spline only when it grows from at least 3 samples.
    const bool sx = r.scols >= 3 && r.scols < r.dcols, sy = r.srows >= 3 && r.srows < r.drows,
               sz = r.sslices >= 3 && r.sslices < r.dslices;
    const std::ptrdiff_t ss = static_cast<std::ptrdiff_t>(w) * h, ts = static_cast<std::ptrdiff_t>(w2) * h2;
    const CRect<int> rs(S3.left, S3.top, S3.right, S3.bottom);
    const int xr = sx ? D3.left + r.scols : D3.right; // right edge before x grows
    const int yb = sy ? D3.top + r.srows : D3.bottom; // bottom edge before y grows
    CCube<int> t = D3;
    t.right = xr;
    t.bottom = yb;
    if (!sz) {
        if (!sx && !sy) {
            ImgResize3DLinear(src, w, h, d, S3, dst, w2, h2, d2, D3);
            return;
        }
        if (sx && sy)
            ImgResizeLinearZ(src, w, h, d, S3, dst, w2, h2, d2, t);
        else
            ImgResize3DLinear(src, w, h, d, S3, dst, w2, h2, d2, t);
    } else {
        // When z grows, the fill keeps the source depth. ImgResizeSplineZInPlace then stretches it
        // to dslices.
        t.back = D3.front + r.sslices;
        if (sx && sy) {
            // With x and y both held at source extent, t has the same shape as S3, so a plain copy
            // fills it.
            ImgCopy3D(src, w, h, d, S3, dst, w2, h2, d2, t);
        } else {
            // Otherwise each source slice is resampled in 2D into rt. Any held axis keeps its
            // source extent there.
            const CRect<int> rt(D3.left, D3.top, xr, yb);
            for (int i = 0; i < r.sslices; ++i) {
                S const* a = src + (S3.front + i) * ss;
                D* b = dst + (D3.front + i) * ts;
                if (sx)
                    ImgResizeLinearY(a, w, h, rs, b, w2, h2, rt);
                else if (sy)
                    ImgResizeLinearX(a, w, h, rs, b, w2, h2, rt);
                else
                    ImgResizeLinear(a, w, h, rs, b, w2, h2, rt);
            }
        }
        ImgResizeSplineZInPlace(dst, w2, h2, d2, t, r.dslices);
    }
    // Here y is grown first, over the columns up to xr. x is then grown over every destination
    // row.
    EachSlice(dst, w2, h2, D3, [&](D* sl) {
        if (sy)
            ImgResizeSplineYInPlace(sl, w2, h2, CRect<int>(D3.left, D3.top, xr, D3.top + r.srows), r.drows);
        if (sx)
            ImgResizeSplineXInPlace(sl, w2, h2, CRect<int>(D3.left, D3.top, D3.left + r.scols, D3.bottom),
                                    r.dcols);
    });
}

template void ImgResize3DCubic<unsigned char, unsigned char>(unsigned char const*, int, int, int,
                                                             CCube<int> const&, unsigned char*, int, int, int,
                                                             CCube<int> const&, double const*);
template void ImgResize3DSpline<unsigned char, unsigned char>(unsigned char const*, int, int, int,
                                                              CCube<int> const&, unsigned char*, int, int,
                                                              int, CCube<int> const&);
template void ImgResizeCubicZInPlace<unsigned char>(unsigned char*, int, int, int, CCube<int> const&, int,
                                                    double const*);
template void ImgResizeSplineZInPlace<unsigned char>(unsigned char*, int, int, int, CCube<int> const&, int);

} // namespace VOQ
