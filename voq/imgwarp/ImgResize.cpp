/*
 * Resizes one image's region into another's by a chosen mode, clipping both regions first and
 * returning false with a message on std::cerr when either is empty. ImgResize copies equal sizes
 * directly and otherwise dispatches on mode. Nearest picks source pixels by truncated scale.
 * Linear picks area averaging, a single grow sweep, or two separable passes. Cubic and spline
 * enlarge each growing axis in place through EnlargeAxes and use the linear passes for the other
 * axis. Every intermediate strip is written at the destination region's top-left corner and
 * widened or heightened there, so the destination buffer doubles as scratch space.
 */
#include "voq/imgwarp/ImgResize.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/Region.h"
#include "voq/imgwarp/ImgResizePass.h"
#include "voq/imgwarp/detail/ResizeLinearGrow.h"

namespace VOQ {

namespace {

using detail::Index;

// Clips both regions; false, with the function's message, when either holds
// no pixel.
bool ClipBoth(char const* func, int w, int h, CRect<int> const& roi, int w2, int h2, CRect<int> const& roi2,
              CRect<int>* r, CRect<int>* d)
{
    *r = ImgClipRoi(w, h, roi);
    *d = ImgClipRoi(w2, h2, roi2);
    // A region can clip to nothing when it lies outside its image; both must keep at least one row
    // and one column.
    if (ImgRoiWidth(*r) < 1 || ImgRoiHeight(*r) < 1 || ImgRoiWidth(*d) < 1 || ImgRoiHeight(*d) < 1) {
        std::cerr << "[" << func << "] Empty source or destination region.\n";
        return false;
    }
    return true;
}

// Compares extents only, so equal-sized regions at different offsets still take the copy path.
inline bool SameSize(CRect<int> const& a, CRect<int> const& b) { return a.Size() == b.Size(); }

// The plan of the enlarging modes on clipped regions: an axis that grows from
// at least minN samples goes through its in-place pass (xPass or yPass, called
// with the region to enlarge and the new extent), the other through the
// linear mode's source pass; with neither, the whole resize is linear. With
// both, the source region is copied and enlarged along y first when yFirst,
// else along x first.
template <class S, class D, class XPass, class YPass>
bool EnlargeAxes(S const* src, int w, int h, CRect<int> const& r, D* dst, int w2, int h2, CRect<int> const& d,
                 int minN, bool yFirst, XPass const& xPass, YPass const& yPass)
{
    const int sw = r.Width(), sh = r.Height(), dw = d.Width(), dh = d.Height();
    // An axis counts as enlarging only if it grows and has at least minN samples; e.g. for cubic
    // (minN 4) a width of 3 growing to 10 goes through the linear pass instead.
    const bool ex = sw < dw && sw >= minN;
    const bool ey = sh < dh && sh >= minN;
    if (!ex && !ey) return ImgResizeLinear<S, D>(src, w, h, r, dst, w2, h2, d);
    // Both axes grow: the source region is copied unscaled into a sw by sh strip at d's corner,
    // then grown one axis at a time, each pass's output rectangle feeding the next.
    if (ex && ey) {
        CRect<int> I(d.left, d.top, d.left + sw, d.top + sh);
        ImgCopy<S, D>(src, w, h, r, dst, w2, h2, I);
        if (yFirst) {
            if (!yPass(I, dh)) return false;
            I.bottom = d.top + dh;
            return xPass(I, dw);
        }
        if (!xPass(I, dw)) return false;
        I.right = d.left + dw;
        return yPass(I, dh);
    }
    // Only the height is enlarged: the linear X pass writes a full-width, sh-high strip (shrinking
    // or keeping the width), then yPass grows it to dh rows in place.
    if (ey) {
        const CRect<int> I(d.left, d.top, d.right, d.top + sh);
        return ImgResizeLinearX<S, D>(src, w, h, r, dst, w2, h2, I) && yPass(I, dh);
    }
    // Only the width is enlarged: the linear Y pass fixes the height into a sw-wide strip first,
    // then xPass widens it.
    const CRect<int> I(d.left, d.top, d.left + sw, d.bottom);
    return ImgResizeLinearY<S, D>(src, w, h, r, dst, w2, h2, I) && xPass(I, dw);
}

} // namespace

template <class S, class D>
bool ImgResizeNearest(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                      CRect<int> const& roi2)
{
    CRect<int> r, d;
    if (!ClipBoth("ImgResizeNearest", w, h, roi, w2, h2, roi2, &r, &d)) return false;
    if (SameSize(r, d)) {
        ImgCopy<S, D>(src, w, h, r, dst, w2, h2, d);
        return true;
    }
    const int sw = r.Width(), sh = r.Height(), dw = d.Width(), dh = d.Height();
    // Source pixels per destination pixel; e.g. sw 4, dw 10 gives 0.4.
    const double sx = static_cast<double>(sw) / dw;
    const double sy = static_cast<double>(sh) / dh;
    // Column offsets from the region's left edge, trunc(i * sx); the guard
    // against the last column only matters for rounding at huge extents.
    std::vector<int> col(dw);
    // With sw 4 and dw 10 the columns are 0,0,0,1,1,2,2,2,3,3.
    for (int i = 0; i < dw; ++i) col[i] = std::min(static_cast<int>(i * sx), sw - 1);
    for (int j = 0; j < dh; ++j) {
        // Rows are chosen the same way, offset by r.top and capped at the region's last row.
        const int y = std::min(static_cast<int>(static_cast<double>(r.top) + j * sy), r.bottom - 1);
        S const* row = src + Index(r.left, y, w);
        D* out = dst + Index(d.left, d.top + j, w2);
        for (int i = 0; i < dw; ++i) out[i] = static_cast<D>(row[col[i]]);
    }
    return true;
}

template <class S, class D>
bool ImgResizeLinear(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                     CRect<int> const& roi2)
{
    CRect<int> r, d;
    if (!ClipBoth("ImgResizeLinear", w, h, roi, w2, h2, roi2, &r, &d)) return false;
    const int sw = r.Width(), sh = r.Height(), dw = d.Width(), dh = d.Height();
    // Both axes shrink: a single area-averaging pass.
    if (sw > dw && sh > dh) return ImgResizeAreaXY<S, D>(src, w, h, r, dst, w2, h2, d);
    // Here the width does not shrink (that case returned above): the height is reduced into a
    // sw-wide strip, which is then widened to dw in place.
    if (sh > dh) {
        // Only the height shrinks: box-average it from the source, then
        // widen the rows in place.
        const CRect<int> I(d.left, d.top, d.left + sw, d.bottom);
        return ImgResizeLinearY<S, D>(src, w, h, r, dst, w2, h2, I) &&
               ImgResizeLinearXInPlace<D>(dst, w2, h2, I, dw);
    }
    // Height grows and width changes: one sweep without an intermediate strip.
    if (sh < dh && sw != dw) {
        // Both passes in one sweep, without the intermediate image.
        detail::ResizeLinearGrowY<S, D>(src, w, r, dst, w2, d);
        return true;
    }
    // Remaining cases (height unchanged, or growing with unchanged width): rows are resized into a
    // strip of sh rows, then stretched to dh in place.
    const CRect<int> I(d.left, d.top, d.right, d.top + sh);
    return ImgResizeLinearX<S, D>(src, w, h, r, dst, w2, h2, I) &&
           ImgResizeLinearYInPlace<D>(dst, w2, h2, I, dh);
}

template <class S, class D>
bool ImgResizeCubic(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                    CRect<int> const& roi2, double const* basis)
{
    CRect<int> r, d;
    if (!ClipBoth("ImgResizeCubic", w, h, roi, w2, h2, roi2, &r, &d)) return false;
    if (!basis) {
        std::cerr << "[ImgResizeCubic] No basis matrix.\n";
        return false;
    }
    // The passes capture dst and basis by reference; they act only on the destination buffer.
    auto xPass = [&](CRect<int> const& I, int m) {
        return ImgResizeCubicXInPlace<D>(dst, w2, h2, I, m, basis);
    };
    auto yPass = [&](CRect<int> const& I, int m) {
        return ImgResizeCubicYInPlace<D>(dst, w2, h2, I, m, basis);
    };
    // Cubic enlarges an axis from at least 4 samples, x before y.
    return EnlargeAxes<S, D>(src, w, h, r, dst, w2, h2, d, 4, false, xPass, yPass);
}

template <class S, class D>
bool ImgResizeSpline(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                     CRect<int> const& roi2)
{
    CRect<int> r, d;
    if (!ClipBoth("ImgResizeSpline", w, h, roi, w2, h2, roi2, &r, &d)) return false;
    auto xPass = [&](CRect<int> const& I, int m) { return ImgResizeSplineXInPlace<D>(dst, w2, h2, I, m); };
    auto yPass = [&](CRect<int> const& I, int m) { return ImgResizeSplineYInPlace<D>(dst, w2, h2, I, m); };
    // Spline enlarges an axis from at least 3 samples, y before x.
    return EnlargeAxes<S, D>(src, w, h, r, dst, w2, h2, d, 3, true, xPass, yPass);
}

template <class S, class D>
bool ImgResize(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
               CRect<int> const& roi2, int mode)
{
    CRect<int> r, d;
    if (!ClipBoth("ImgResize", w, h, roi, w2, h2, roi2, &r, &d)) return false;
    if (SameSize(r, d)) {
        ImgCopy<S, D>(src, w, h, r, dst, w2, h2, d);
        return true;
    }
    // The basis lives for this call only; the passes read it, never keep it.
    double basis[16];
    // The already clipped regions are passed on; the callee clips them again.
    switch (mode) {
    case ResizeNearest: return ImgResizeNearest<S, D>(src, w, h, r, dst, w2, h2, d);
    case ResizeLinear: return ImgResizeLinear<S, D>(src, w, h, r, dst, w2, h2, d);
    case ResizeBSpline:
        std::copy(BSplineBasis, BSplineBasis + 16, basis);
        return ImgResizeCubic<S, D>(src, w, h, r, dst, w2, h2, d, basis);
    case ResizeCatmullRom:
        std::copy(CatmullRomBasis, CatmullRomBasis + 16, basis);
        return ImgResizeCubic<S, D>(src, w, h, r, dst, w2, h2, d, basis);
    case ResizeSpline: return ImgResizeSpline<S, D>(src, w, h, r, dst, w2, h2, d);
    // Any mode outside the listed constants fails without touching the destination.
    default: std::cerr << "[ImgResize] Unknown resize mode " << mode << ".\n"; return false;
    }
}

// Explicit instantiations: only these seven type pairs are compiled for each resize entry point.
#define VOQ_IMGRESIZE(S, D)                                                                                  \
    template bool ImgResize<S, D>(S const*, int, int, CRect<int> const&, D*, int, int, CRect<int> const&,    \
                                  int);                                                                      \
    template bool ImgResizeNearest<S, D>(S const*, int, int, CRect<int> const&, D*, int, int,                \
                                         CRect<int> const&);                                                 \
    template bool ImgResizeLinear<S, D>(S const*, int, int, CRect<int> const&, D*, int, int,                 \
                                        CRect<int> const&);                                                  \
    template bool ImgResizeCubic<S, D>(S const*, int, int, CRect<int> const&, D*, int, int,                  \
                                       CRect<int> const&, double const*);                                    \
    template bool ImgResizeSpline<S, D>(S const*, int, int, CRect<int> const&, D*, int, int,                 \
                                        CRect<int> const&);
VOQ_IMGRESIZE(char, char)
VOQ_IMGRESIZE(unsigned char, unsigned char)
VOQ_IMGRESIZE(unsigned short, unsigned short)
VOQ_IMGRESIZE(unsigned char, float)
VOQ_IMGRESIZE(int, int)
VOQ_IMGRESIZE(int, float)
VOQ_IMGRESIZE(float, float)
#undef VOQ_IMGRESIZE

} // namespace VOQ
