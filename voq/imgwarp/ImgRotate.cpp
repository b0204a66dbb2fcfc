#include "voq/imgwarp/ImgRotate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <vector>

#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgConvert.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::Index;
using detail::IsEmptyRect;

void SizeMismatch() { std::cerr << "[ImgRotate] pSrc & pDst image size not match\n"; }

// Bilinear sampling: a position passes when its whole 2 x 2 neighbourhood
// lies in the source region.
template <class S, class D> struct BilinearSampler {
    S const* src;
    int w;
    CRect<int> r;
    bool Inside(double sx, double sy) const
    {
        const double X = std::floor(sx);
        const double Y = std::floor(sy);
        return r.left <= X && X + 1 < r.right && r.top <= Y && Y + 1 < r.bottom;
    }
    D Value(double sx, double sy) const
    {
        // Positions inside a written span are stepped incrementally; holding
        // the cell to the region keeps a last-bit drift from reading past it.
        // Positions here lie between two that passed Inside, so they are
        // finite and not below -1: truncation is the floor wherever the
        // clamp does not decide anyway.
        const int X = std::clamp(static_cast<int>(sx), r.left, r.right - 2);
        const int Y = std::clamp(static_cast<int>(sy), r.top, r.bottom - 2);
        const double fx = sx - X;
        const double fy = sy - Y;
        S const* p = src + Index(X, Y, w);
        const double v =
            (1 - fx) * (1 - fy) * p[0] + fx * (1 - fy) * p[1] + (1 - fx) * fy * p[w] + fx * fy * p[w + 1];
        return PixelFromDoubleClamped<D>(v);
    }
};

// Nearest sampling: the position rounded half away from zero must lie in the
// source region.
template <class S, class D> struct NearestSampler {
    S const* src;
    int w;
    CRect<int> r;
    bool Inside(double sx, double sy) const
    {
        const double X = std::round(sx);
        const double Y = std::round(sy);
        return r.left <= X && X < r.right && r.top <= Y && Y < r.bottom;
    }
    D Value(double sx, double sy) const
    {
        // Finite positions near the region (see BilinearSampler::Value): the
        // conversion truncates toward zero as trunc does, without its
        // out-of-line fallback on processors before SSE4.1.
        const int X = std::clamp(static_cast<int>(sx + 0.5), r.left, r.right - 1);
        const int Y = std::clamp(static_cast<int>(sy + 0.5), r.top, r.bottom - 1);
        return static_cast<D>(src[Index(X, Y, w)]);
    }
};

template <class S, class D, class Sampler>
void RotateGeneral(int w, int h, CRect<int> const& roi, D* dst, int w2, int h2, CRect<int> const& roi2,
                   double angle, Sampler smp)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const CRect<int> d = ImgClipRoi(w2, h2, roi2);
    smp.r = r;
    if (IsEmptyRect(r) || IsEmptyRect(d)) return;
    const double csx = (static_cast<double>(r.left) + r.right - 1) / 2;
    const double csy = (static_cast<double>(r.top) + r.bottom - 1) / 2;
    const CPt2D<double> cd((static_cast<double>(d.left) + d.right - 1) / 2,
                           (static_cast<double>(d.top) + d.bottom - 1) / 2);
    const double c = std::cos(angle);
    const double s = std::sin(angle);

    // The source rectangle turned by the angle and centred on the destination
    // region bounds the span of every destination row.
    CRectRot<double> turned(cd, static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top),
                            0.0);
    turned.Rotate(angle, cd);
    CPt2D<double> corner[4];
    turned.Corner(corner);
    CLine2D<double> edges[4];
    for (int k = 0; k < 4; ++k) edges[k] = CLine2D<double>(corner[k], corner[(k + 1) % 4]);

    std::vector<double> xs;
    xs.reserve(4);
    for (int y = d.top; y < d.bottom; ++y) {
        xs.clear();
        // Rows through a corner of the turned rectangle count the corner too:
        // with proper crossings alone, a row through two opposite corners (a
        // square turned by 45 degrees about a pixel centre) would find none
        // and stay unwritten across the whole picture.
        for (CLine2D<double> const& e : edges) {
            CPt2D<double> p;
            const int code = IntsecSegLnEqu<double>(e, 0.0, 1.0, static_cast<double>(y), &p);
            if (code == 1 || code == 3 || code == 5) xs.push_back(p.x);
        }
        if (xs.size() < 2) continue;
        const auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());
        int a = std::max(d.left, TruncToInt(*lo));
        int b = std::min(TruncToInt(*hi + 1), d.right - 1);
        const double dy = y - cd.y;
        auto sxAt = [&](int x) { return csx + c * (x - cd.x) - s * dy; };
        auto syAt = [&](int x) { return csy + s * (x - cd.x) + c * dy; };
        while (b >= a && !smp.Inside(sxAt(b), syAt(b))) --b;
        while (a <= b && !smp.Inside(sxAt(a), syAt(a))) ++a;
        if (a > b) continue;
        double sx = sxAt(a);
        double sy = syAt(a);
        D* out = dst + Index(0, y, w2);
        for (int x = a; x <= b; ++x) {
            out[x] = smp.Value(sx, sy);
            sx += c;
            sy += s;
        }
    }
}

} // namespace

template <class S, class D>
void ImgRotateBilinear(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                       CRect<int> const& roi2, double angle)
{
    RotateGeneral<S, D>(w, h, roi, dst, w2, h2, roi2, angle, BilinearSampler<S, D>{src, w, CRect<int>()});
}

template <class S, class D>
void ImgRotateNearest(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                      CRect<int> const& roi2, double angle)
{
    RotateGeneral<S, D>(w, h, roi, dst, w2, h2, roi2, angle, NearestSampler<S, D>{src, w, CRect<int>()});
}

template <class S, class D>
void ImgRotate(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
               CRect<int> const& roi2, int angle, bool bilinear)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const CRect<int> d = ImgClipRoi(w2, h2, roi2);
    int a = angle % 36000;
    if (a < 0) a += 36000;
    const int sw = r.right - r.left, sh = r.bottom - r.top;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    switch (a) {
    case 0: ImgCopy<S, D>(src, w, h, roi, dst, w2, h2, roi2); return;
    case 9000:
    case 27000: {
        if (sw != dh || sh != dw) {
            SizeMismatch();
            return;
        }
        for (int i = 0; i < dh; ++i) {
            D* out = dst + Index(d.left, d.top + i, w2);
            if (a == 9000) {
                // Destination row i is source column R - 1 - i read downward.
                S const* in = src + Index(r.right - 1 - i, r.top, w);
                for (int k = 0; k < dw; ++k) out[k] = static_cast<D>(in[Index(0, k, w)]);
            } else {
                // Destination row i is source column L + i read upward.
                S const* in = src + Index(r.left + i, r.bottom - 1, w);
                for (int k = 0; k < dw; ++k) out[k] = static_cast<D>(in[-Index(0, k, w)]);
            }
        }
        return;
    }
    case 18000: {
        if (sw != dw || sh != dh) {
            SizeMismatch();
            return;
        }
        for (int i = 0; i < dh; ++i) {
            D* out = dst + Index(d.left, d.top + i, w2);
            S const* in = src + Index(r.right - 1, r.bottom - 1 - i, w);
            for (int k = 0; k < dw; ++k) out[k] = static_cast<D>(in[-k]);
        }
        return;
    }
    default: {
        const double theta = a * detail::kPi / 18000;
        if (bilinear)
            ImgRotateBilinear<S, D>(src, w, h, r, dst, w2, h2, d, theta);
        else
            ImgRotateNearest<S, D>(src, w, h, r, dst, w2, h2, d, theta);
        return;
    }
    }
}

template <class T> void ImgFlip(T* img, int w, int h, CRect<int> const& roi, bool leftRight)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return;
    const int W = r.right - r.left;
    const int H = r.bottom - r.top;
    if (leftRight) {
        for (int y = r.top; y < r.bottom; ++y) {
            T* row = img + Index(r.left, y, w);
            std::reverse(row, row + W);
        }
    } else {
        for (int i = 0; i < H / 2; ++i) {
            T* a = img + Index(r.left, r.top + i, w);
            T* b = img + Index(r.left, r.bottom - 1 - i, w);
            std::swap_ranges(a, a + W, b);
        }
    }
}

#define VOQ_ROTATE(S, D)                                                                                     \
    template void ImgRotate<S, D>(S const*, int, int, CRect<int> const&, D*, int, int, CRect<int> const&,    \
                                  int, bool);                                                                \
    template void ImgRotateBilinear<S, D>(S const*, int, int, CRect<int> const&, D*, int, int,               \
                                          CRect<int> const&, double);                                        \
    template void ImgRotateNearest<S, D>(S const*, int, int, CRect<int> const&, D*, int, int,                \
                                         CRect<int> const&, double);
VOQ_ROTATE(char, char)
VOQ_ROTATE(unsigned char, unsigned char)
VOQ_ROTATE(float, float)
#undef VOQ_ROTATE

template void ImgFlip<unsigned char>(unsigned char*, int, int, CRect<int> const&, bool);
template void ImgFlip<unsigned short>(unsigned short*, int, int, CRect<int> const&, bool);
template void ImgFlip<float>(float*, int, int, CRect<int> const&, bool);

} // namespace VOQ
