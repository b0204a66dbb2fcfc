// Geometric and compositing operations of CFltImg. The pixel work is done by
// the free image functions; these members keep the colour planes, display
// settings and caches in step with the values.
#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>

#include "voq/geometry2d/Ellipse.h"
#include "voq/image/FltImg.h"
#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/ImgFill.h"
#include "voq/imgproc/ImgMap.h"
#include "voq/imgwarp/ImgPolarWarp.h"
#include "voq/imgwarp/ImgResize.h"
#include "voq/imgwarp/ImgRotate.h"

namespace VOQ {

namespace {

// A full turn in radians; Fan reduces its angle modulo this value.
constexpr double kTwoPi = 6.283185307179586;

// The rectangle covering a whole w x h image, used as the from or to region of every full-image
// pixel call here.
CRect<int> Whole(int w, int h) { return CRect<int>(0, 0, w, h); }

// The part of a w x h image that a pw x ph picture placed with its corner at
// (x, y) covers; the picture's far edges are kept within the int range.
CRect<int> Placed(int x, int y, int pw, int ph, int w, int h)
{
    // Example: x = -10, y = 5 and a 50 x 20 picture on a 100 x 100 image give (-10, 5, 40, 25),
    // clipped to (0, 5, 40, 25). The sums go through 64 bits, so a corner near INT_MAX cannot wrap
    // to a negative edge.
    return CRect<int>(x, y, static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + pw, 2147483647LL)),
                      static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + ph, 2147483647LL))) &
           Whole(w, h);
}

// A size formed from parameters: false unless finite and of at most INT_MAX
// pixels in all.
bool SizeFromDouble(double w, double h, int* iw, int* ih)
{
    // NaN and infinities are refused before any cast, since converting them to int is undefined.
    if (!std::isfinite(w) || !std::isfinite(h)) return false;
    // Each side must fit an int on its own before truncation. Zero passes here, so callers test
    // for zero sides themselves.
    if (w < 0.0 || h < 0.0 || w > 2147483647.0 || h > 2147483647.0) return false;
    *iw = static_cast<int>(w);
    *ih = static_cast<int>(h);
    // The product is formed in 64 bits, so two valid sides whose pixel count exceeds INT_MAX are
    // refused rather than wrapped.
    return static_cast<int64_t>(*iw) * *ih <= 2147483647LL;
}

} // namespace

// Copies display mode, colour table and, when set, the display limits to dst, then lets dst
// refresh its caches. It always returns true, so callers return it as their success value once the
// pixels are in place.
bool CFltImg::TransferDisplay(CFltImg* dst)
{
    dst->SetDisplayMode(m_mode);
    dst->SetColorTable(static_cast<int>(m_colorTable));
    float lo = 0.0f, hi = 0.0f;
    if (GetDisplayLimit(&lo, &hi)) dst->SetDisplayLimit(lo, hi);
    dst->FloatDataChanged();
    return true;
}

// Only types 0, 1 and 2 do anything. The same shape is written into the float data and, when the
// image has colour planes, into each plane.
void CFltImg::Border(int type, const SColor& c)
{
    if (m_data.IsEmpty() || type < 0 || type > 2) return;
    const int w = Width(), h = Height();
    const CRect<int> all = Whole(w, h);
    // PII_to_RGB decides, here as in every method below, whether the colour planes are processed
    // besides the float data.
    const bool colour = PII_to_RGB();
    // The grey written into the float data weights red, green and blue by 0.299, 0.587 and 0.114,
    // the same weights Insert uses for pictures.
    const float grey = (c.r * 0.299f + c.g * 0.587f) + c.b * 0.114f;
    CImg2D<unsigned char>* planes[3] = {&m_red, &m_green, &m_blue};
    const unsigned char bytes[3] = {c.r, c.g, c.b};
    // Centre of the pixel grid: for a 101 x 51 image, (50, 25).
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const int minDim = w < h ? w : h;
    const CEllipse<double> ellipse(cx, cy, w - 1.0, h - 1.0, 0.0);
    // A generic lambda, so one switch serves the float buffer with the grey value and the byte
    // planes with their colour byte. Type 0 rounds corners with radius 0.2 of the shorter side,
    // type 1 uses a circle of diameter shorter side minus 1, and type 2 the ellipse spanning the
    // whole grid.
    auto apply = [&](auto* img, auto value) {
        switch (type) {
        case 0: ImgAssignRoundCorner(img, w, h, all, value, 0.2 * minDim); break;
        case 1: ImgAssignCircle(img, w, h, all, value, cx, cy, (minDim - 1) / 2.0, false); break;
        default: ImgAssignEllipse(img, w, h, all, value, ellipse, false); break;
        }
    };
    apply(m_data.Ptr(), grey);
    if (colour)
        for (int i = 0; i < 3; ++i) apply(planes[i]->Ptr(), bytes[i]);
    FloatDataChanged();
}

bool CFltImg::Crop(CFltImg* dst, const CRect<int>& region)
{
    // dst must be a different image, since dst is reallocated before the copy reads the source.
    if (dst == nullptr || dst == this || m_data.IsEmpty()) return false;
    // The region is clipped to the image first, so a region partly outside yields only the
    // overlap. One wholly outside returns false with dst untouched.
    const CRect<int> r = region & Whole(Width(), Height());
    if (r.IsEmpty()) return false;
    const int w = r.Width(), h = r.Height();
    const CRect<int> to = Whole(w, h);
    try {
        // A failed allocation is reported on the standard error stream and returns false before
        // any pixel is copied.
        dst->Alloc(w, h);
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::Crop] Insufficient memory.\n";
        return false;
    }
    ImgCopy(m_data.Ptr(), Width(), Height(), r, dst->m_data.Ptr(), w, h, to);
    // Planes are copied only when the source has them, over the same clipped rectangle as the
    // float data.
    if (PII_to_RGB()) {
        try {
            dst->AllocRGB();
        } catch (const std::exception&) {
            std::cerr << "[CFltImg::Crop] Insufficient memory.\n";
            return false;
        }
        ImgCopy(m_red.Ptr(), Width(), Height(), r, dst->m_red.Ptr(), w, h, to);
        ImgCopy(m_green.Ptr(), Width(), Height(), r, dst->m_green.Ptr(), w, h, to);
        ImgCopy(m_blue.Ptr(), Width(), Height(), r, dst->m_blue.Ptr(), w, h, to);
    }
    return TransferDisplay(dst);
}

bool CFltImg::Resize(CFltImg* dst, int w, int h, int mode)
{
    // Sizes below 1 are refused; mode is passed to ImgResize unchanged for every buffer.
    if (dst == nullptr || dst == this || m_data.IsEmpty() || w < 1 || h < 1) return false;
    // One try block covers both allocations, so a failure at AllocRGB returns false after dst's
    // float data has already been resized and written.
    try {
        dst->Alloc(w, h);
        const CRect<int> from = Whole(Width(), Height()), to = Whole(w, h);
        // Maps the whole source rectangle onto the whole destination rectangle.
        ImgResize(m_data.Ptr(), Width(), Height(), from, dst->m_data.Ptr(), w, h, to, mode);
        if (PII_to_RGB()) {
            dst->AllocRGB();
            ImgResize(m_red.Ptr(), Width(), Height(), from, dst->m_red.Ptr(), w, h, to, mode);
            ImgResize(m_green.Ptr(), Width(), Height(), from, dst->m_green.Ptr(), w, h, to, mode);
            ImgResize(m_blue.Ptr(), Width(), Height(), from, dst->m_blue.Ptr(), w, h, to, mode);
        }
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::Resize] Insufficient memory.\n";
        return false;
    }
    return TransferDisplay(dst);
}

bool CFltImg::Rotate(CFltImg* dst, int angle, bool bilinear)
{
    // Unlike Crop and Resize, dst must already be sized: Rotate writes into dst at its present
    // size and never allocates dst's float data.
    if (dst == nullptr || dst == this || m_data.IsEmpty() || dst->IsEmpty()) return false;
    const int w = Width(), h = Height(), w2 = dst->Width(), h2 = dst->Height();
    // Quarter turns need the transposed size, half turns the same size; the
    // pixel function would refuse and write nothing.
    int a = angle % 36000;
    // The angle counts hundredths of a degree (9000 is a quarter turn). C++ % keeps the sign, so
    // -9000 stays -9000 and then becomes 27000 here.
    if (a < 0) a += 36000;
    // Example: a quarter turn of a 640 x 480 image needs dst of 480 x 640.
    if ((a == 9000 || a == 27000) && (w2 != h || h2 != w)) return false;
    if (a == 18000 && (w2 != w || h2 != h)) return false;
    const CRect<int> from = Whole(w, h), to = Whole(w2, h2);
    // The original angle, not the reduced a, goes to the pixel function.
    ImgRotate(m_data.Ptr(), w, h, from, dst->m_data.Ptr(), w2, h2, to, angle, bilinear);
    if (PII_to_RGB()) {
        try {
            // Planes are added to dst, zero-filled, only when it has none; planes it already has
            // are reused as they are.
            if (!dst->PII_to_RGB()) dst->AllocRGB(0, 0, 0);
        } catch (const std::exception&) {
            std::cerr << "[CFltImg::Rotate] Insufficient memory.\n";
            return false;
        }
        // Planes dst already had may differ in size from its float data, and they would not match
        // the w2 x h2 buffers passed below, so the call stops here.
        if (dst->m_red.Size() != dst->m_data.Size()) return false;
        ImgRotate(m_red.Ptr(), w, h, from, dst->m_red.Ptr(), w2, h2, to, angle, bilinear);
        ImgRotate(m_green.Ptr(), w, h, from, dst->m_green.Ptr(), w2, h2, to, angle, bilinear);
        ImgRotate(m_blue.Ptr(), w, h, from, dst->m_blue.Ptr(), w2, h2, to, angle, bilinear);
    }
    return TransferDisplay(dst);
}

bool CFltImg::Flip(bool leftRight)
{
    if (m_data.IsEmpty()) return false;
    const int w = Width(), h = Height();
    const CRect<int> all = Whole(w, h);
    // leftRight is passed unchanged for every buffer, so the float data and the planes always flip
    // the same way.
    ImgFlip(m_data.Ptr(), w, h, all, leftRight);
    if (PII_to_RGB()) {
        ImgFlip(m_red.Ptr(), w, h, all, leftRight);
        ImgFlip(m_green.Ptr(), w, h, all, leftRight);
        ImgFlip(m_blue.Ptr(), w, h, all, leftRight);
    }
    // Only the stale flags are set, not FloatDataChanged: a flip moves values without changing any
    // of them.
    m_displayStale = true;
    m_bitmapStale = true;
    return true;
}

// The warps whose destination is sized with a fill: the float data gets the
// fill, the planes 0 where the warp does not write. warp(src, dst) runs the
// pixel function for one pair of buffers.
#define VOQ_WARP_WITH_PLANES(NAME, W, H, FILL, WARP)                                                         \
    try {                                                                                                    \
        dst->Alloc(W, H, FILL);                                                                              \
    } catch (const std::exception&) {                                                                        \
        std::cerr << "[CFltImg::" NAME "] Insufficient memory.\n";                                           \
        return false;                                                                                        \
    }                                                                                                        \
    WARP(m_data.Ptr(), dst->m_data.Ptr());                                                                   \
    if (PII_to_RGB()) {                                                                                      \
        try {                                                                                                \
            dst->AllocRGB(0, 0, 0);                                                                          \
        } catch (const std::exception&) {                                                                    \
            std::cerr << "[CFltImg::" NAME "] Insufficient memory.\n";                                       \
            return false;                                                                                    \
        }                                                                                                    \
        WARP(m_red.Ptr(), dst->m_red.Ptr());                                                                 \
        WARP(m_green.Ptr(), dst->m_green.Ptr());                                                             \
        WARP(m_blue.Ptr(), dst->m_blue.Ptr());                                                               \
    }                                                                                                        \
    return TransferDisplay(dst);

bool CFltImg::Fan(CFltImg* dst, float fill, double angle, double inner, double outer, bool bilinear)
{
    if (dst == nullptr || dst == this || m_data.IsEmpty()) return false;
    // The negated comparisons also refuse NaN radii; outer must exceed inner.
    if (!(inner >= 0.0) || !(inner < outer)) return false;
    double a = std::fmod(angle, kTwoPi);
    if (!std::isfinite(a)) return false;
    // Zero and negative remainders move into (0, 2π], so angle 0 means a full circle and -π/2
    // becomes 3π/2.
    if (a <= 0.0) a += kTwoPi;
    // Below a half turn, the width is the chord across the outer arc; from a half turn on, it is
    // the full outer diameter. Example: a = π/2, outer 100 and inner 0 give 141.9 and 100.5, so
    // 141 x 100.
    const double fw = a < M_PI ? 2.0 * outer * std::sin(a / 2.0) + 0.5 : 2.0 * outer + 0.5;
    const double fh =
        a < M_PI ? outer - inner * std::cos(a / 2.0) + 0.5 : (1.0 - std::cos(a / 2.0)) * outer + 0.5;
    int W = 0, H = 0;
    // Adding 0.5 before truncation rounds the sizes, and a zero side is refused.
    if (!SizeFromDouble(fw, fh, &W, &H) || W <= 0 || H <= 0) return false;
    const int w = Width(), h = Height();
    auto warp = [&](auto const* s, auto* d) {
        // The reduced angle a, not angle, goes to ImgFan.
        ImgFan(s, w, h, Whole(w, h), d, W, H, Whole(W, H), a, inner, outer, bilinear);
    };
    // The macro allocates dst to W x H with fill and warps the float data. When this image has
    // colour, it adds zeroed planes and warps them too. It returns from this function on every
    // path.
    VOQ_WARP_WITH_PLANES("Fan", W, H, fill, warp)
}

bool CFltImg::Unfan(CFltImg* dst, float fill, const CPt2D<double>& apex, double angle, bool bilinear)
{
    if (dst == nullptr || dst == this || m_data.IsEmpty()) return false;
    // Only the apex's y decides the output size; its x reaches ImgUnfan alone.
    const double y = apex.y, hh = Height();
    // An apex strictly inside the rows gives near radius 0 and the farther edge as far radius;
    // otherwise both edges lie on one side. With 101 rows, y = 30 gives 0 and 70, and y = -20
    // gives 20 and 120.
    const bool inside = y > 0.0 && y < hh - 1.0;
    const double nearR = inside ? 0.0 : std::fabs(y);
    const double farR = inside ? std::max(std::fabs(y), std::fabs(hh - 1.0 - y)) : std::fabs(hh - 1.0 - y);
    int W = 0, H = 0;
    // The width is the mid radius times angle and the height the radial span: radii 0 and 70 with
    // angle π/2 give 55 x 70. A negative or non-finite angle fails SizeFromDouble.
    if (!SizeFromDouble((nearR + farR) * angle * 0.5 + 0.5, std::fabs(nearR - farR) + 0.5, &W, &H))
        return false;
    if (W <= 0 || H <= 0) return false;
    const int w = Width(), h = Height();
    auto warp = [&](auto const* s, auto* d) {
        ImgUnfan(s, w, h, Whole(w, h), d, W, H, Whole(W, H), apex, angle, bilinear);
    };
    VOQ_WARP_WITH_PLANES("Unfan", W, H, fill, warp)
}

bool CFltImg::FlattenVase(CFltImg* dst, float fill, const double* radii, int count, int strips)
{
    // radii may be null only when count is 0 or less; the output keeps this image's size.
    if (dst == nullptr || dst == this || m_data.IsEmpty() || (radii == nullptr && count > 0)) return false;
    const int w = Width(), h = Height();
    auto warp = [&](auto const* s, auto* d) {
        ImgFlattenVase(s, w, h, Whole(w, h), d, w, h, Whole(w, h), radii, count, strips);
    };
    VOQ_WARP_WITH_PLANES("FlattenVase", w, h, fill, warp)
}

bool CFltImg::FlattenSphere(CFltImg* dst, float fill, double span, int strips)
{
    // The output keeps this image's size; span and strips pass unchanged to ImgFlattenSphere.
    if (dst == nullptr || dst == this || m_data.IsEmpty()) return false;
    const int w = Width(), h = Height();
    auto warp = [&](auto const* s, auto* d) {
        ImgFlattenSphere(s, w, h, Whole(w, h), d, w, h, Whole(w, h), span, strips);
    };
    VOQ_WARP_WITH_PLANES("FlattenSphere", w, h, fill, warp)
}

bool CFltImg::Radial(CFltImg* dst, const CPt2D<double>& centre, double k, bool enlarge)
{
    if (dst == nullptr || dst == this || m_data.IsEmpty()) return false;
    const int w = Width(), h = Height();
    int W = w, H = h;
    // Only a positive k with enlarge grows the output by 1 + k: w 200 and k 0.1 give 220.5, so
    // 220. Otherwise the output keeps the input size.
    if (k > 0.0 && enlarge) {
        if (!SizeFromDouble(w * (1.0 + k) + 0.5, h * (1.0 + k) + 0.5, &W, &H) || W <= 0 || H <= 0)
            return false;
    }
    try {
        // Unlike the macro's warps, dst's float data is allocated here without a fill value.
        dst->Alloc(W, H);
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::Radial] Insufficient memory.\n";
        return false;
    }
    auto warp = [&](auto const* s, auto* d) {
        ImgRadial(s, w, h, Whole(w, h), d, W, H, Whole(W, H), centre, k);
    };
    // The float data is warped before the planes are allocated, in the same order as the macro.
    warp(m_data.Ptr(), dst->m_data.Ptr());
    if (PII_to_RGB()) {
        try {
            dst->AllocRGB(0, 0, 0);
        } catch (const std::exception&) {
            std::cerr << "[CFltImg::Radial] Insufficient memory.\n";
            return false;
        }
        warp(m_red.Ptr(), dst->m_red.Ptr());
        warp(m_green.Ptr(), dst->m_green.Ptr());
        warp(m_blue.Ptr(), dst->m_blue.Ptr());
    }
    return TransferDisplay(dst);
}

#undef VOQ_WARP_WITH_PLANES

bool CFltImg::Join(CFltImg& first, CFltImg& second, bool sideBySide)
{
    // This image is the result and is reallocated, so it must be neither input; first and second
    // may be the same image.
    if (&first == this || &second == this || first.IsEmpty() || second.IsEmpty()) return false;
    const int w1 = first.Width(), h1 = first.Height(), w2 = second.Width(), h2 = second.Height();
    int W = 0, H = 0, ox = 0, oy = 0;
    if (sideBySide) {
        // Side by side needs equal heights and a total width within INT_MAX, tested in 64 bits.
        // Example: 300 x 200 beside 100 x 200 gives 400 x 200, with the second placed at (300, 0).
        if (h1 != h2 || static_cast<int64_t>(w1) + w2 > 2147483647LL) return false;
        W = w1 + w2;
        H = h1;
        ox = w1;
    } else {
        if (w1 != w2 || static_cast<int64_t>(h1) + h2 > 2147483647LL) return false;
        W = w1;
        H = h1 + h2;
        oy = h1;
    }
    // Planes are allocated when either input has true colour, and an input without planes leaves
    // its part of them zero.
    const bool anyColour = first.m_hasTrueColor || second.m_hasTrueColor;
    const CRect<int> at1(0, 0, w1, h1), at2(ox, oy, ox + w2, oy + h2);
    try {
        Alloc(W, H);
        ImgCopy(first.m_data.Ptr(), w1, h1, Whole(w1, h1), m_data.Ptr(), W, H, at1);
        ImgCopy(second.m_data.Ptr(), w2, h2, Whole(w2, h2), m_data.Ptr(), W, H, at2);
        if (anyColour) {
            AllocRGB(0, 0, 0);
            const bool c1 = first.PII_to_RGB(), c2 = second.PII_to_RGB();
            if (c1) {
                ImgCopy(first.m_red.Ptr(), w1, h1, Whole(w1, h1), m_red.Ptr(), W, H, at1);
                ImgCopy(first.m_green.Ptr(), w1, h1, Whole(w1, h1), m_green.Ptr(), W, H, at1);
                ImgCopy(first.m_blue.Ptr(), w1, h1, Whole(w1, h1), m_blue.Ptr(), W, H, at1);
            }
            if (c2) {
                ImgCopy(second.m_red.Ptr(), w2, h2, Whole(w2, h2), m_red.Ptr(), W, H, at2);
                ImgCopy(second.m_green.Ptr(), w2, h2, Whole(w2, h2), m_green.Ptr(), W, H, at2);
                ImgCopy(second.m_blue.Ptr(), w2, h2, Whole(w2, h2), m_blue.Ptr(), W, H, at2);
            }
            // The colour table comes from first when it has planes, otherwise from second.
            SetColorTable(c1 ? first.GetColorTable() : second.GetColorTable());
        }
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::Join] Insufficient memory.\n";
        return false;
    }
    // User display limits are set only when both inputs use them with exactly equal bounds;
    // otherwise no display mode or limits are set here.
    if (first.m_mode == DisplayUser && second.m_mode == DisplayUser && first.m_dispMin == second.m_dispMin &&
        first.m_dispMax == second.m_dispMax) {
        SetDisplayMode(DisplayUser);
        SetDisplayLimit(first.m_dispMin, first.m_dispMax);
    }
    FloatDataChanged();
    return true;
}

bool CFltImg::Insert(CFltImg& src, int x, int y)
{
    // src is placed with its corner at (x, y) and may hang over any edge; only the overlap is
    // written.
    if (&src == this || m_data.IsEmpty() || src.IsEmpty()) return false;
    const int w = Width(), h = Height(), sw = src.Width(), sh = src.Height();
    const CRect<int> target = Placed(x, y, sw, sh, w, h);
    if (target.IsEmpty()) return false;
    // The source rectangle is the clipped target shifted back by (x, y): with the example in
    // Placed, (10, 0, 50, 20).
    const CRect<int> from(target.left - x, target.top - y, target.right - x, target.bottom - y);
    ImgCopy(src.m_data.Ptr(), sw, sh, from, m_data.Ptr(), w, h, target);
    if (src.PII_to_RGB()) {
        try {
            // Zeroed planes are added only if this image has none, so colour outside the inserted
            // area is kept.
            if (!PII_to_RGB()) AllocRGB(0, 0, 0);
        } catch (const std::exception&) {
            std::cerr << "[CFltImg::Insert] Insufficient memory.\n";
            return false;
        }
        ImgCopy(src.m_red.Ptr(), sw, sh, from, m_red.Ptr(), w, h, target);
        ImgCopy(src.m_green.Ptr(), sw, sh, from, m_green.Ptr(), w, h, target);
        ImgCopy(src.m_blue.Ptr(), sw, sh, from, m_blue.Ptr(), w, h, target);
        // A colour table of -1 in the source is passed on, and the display is marked stale because
        // of it.
        if (src.m_colorTable == -1 && m_colorTable != -1) {
            m_colorTable = -1;
            m_displayStale = true;
        }
    } else if (PII_to_RGB()) {
        // A grey source leaves zeros in this image's planes over the target area.
        ImgAssign<unsigned char>(m_red.Ptr(), w, h, target, 0);
        ImgAssign<unsigned char>(m_green.Ptr(), w, h, target, 0);
        ImgAssign<unsigned char>(m_blue.Ptr(), w, h, target, 0);
    }
    FloatDataChanged();
    return true;
}

bool CFltImg::Insert(const wxImage& picture, int x, int y, int keyRed, int keyGreen, int keyBlue)
{
    if (!picture.IsOk() || m_data.IsEmpty()) return false;
    const int w = Width(), h = Height(), pw = picture.GetWidth(), ph = picture.GetHeight();
    const CRect<int> target = Placed(x, y, pw, ph, w, h);
    if (target.IsEmpty()) return false;
    try {
        if (!PII_to_RGB()) AllocRGB(0, 0, 0);
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::Insert] Insufficient memory.\n";
        return false;
    }
    // The key counts only when all three components lie in 0..255. OR-ing them and comparing as
    // unsigned catches any negative or larger value, so passing -1 for one component turns keying
    // off.
    const bool keyed = static_cast<unsigned>(keyRed | keyGreen | keyBlue) < 256u;
    const unsigned char* rgb = picture.GetData();
    for (int ty = target.top; ty < target.bottom; ++ty) {
        for (int tx = target.left; tx < target.right; ++tx) {
            // wxImage data is packed RGB, three bytes per pixel row after row, indexed from the
            // picture's own corner. size_t arithmetic keeps large pictures from overflowing int.
            const unsigned char* p = rgb + 3 * (static_cast<size_t>(ty - y) * pw + (tx - x));
            // Pixels of the key colour are skipped, leaving this image's float value and planes
            // there unchanged.
            if (keyed && p[0] == keyRed && p[1] == keyGreen && p[2] == keyBlue) continue;
            const int i = ty * w + tx;
            m_red[i] = p[0];
            m_green[i] = p[1];
            m_blue[i] = p[2];
            // The float value uses the same luminance weights as Border's grey.
            m_data[i] = (p[0] * 0.299f + p[1] * 0.587f) + p[2] * 0.114f;
        }
    }
    // A picture always brings true colour, so any colour table other than -1 is dropped.
    if (m_colorTable != -1) {
        m_colorTable = -1;
        m_displayStale = true;
    }
    FloatDataChanged();
    return true;
}

bool CFltImg::Blend(CFltImg& src, int x, int y, double srcWeight, double dstWeight)
{
    if (&src == this || m_data.IsEmpty() || src.IsEmpty()) return false;
    const int w = Width(), h = Height(), sw = src.Width(), sh = src.Height();
    const CRect<int> target = Placed(x, y, sw, sh, w, h);
    if (target.IsEmpty()) return false;
    const CRect<int> from(target.left - x, target.top - y, target.right - x, target.bottom - y);
    // The float data is blended first, before anything is decided about the planes.
    ImgBlend<float, float>(src.m_data.Ptr(), sw, sh, from, m_data.Ptr(), w, h, target, srcWeight, dstWeight);
    if (src.PII_to_RGB()) {
        if (!PII_to_RGB()) {
            // A grey destination gets planes derived from its float data before a colour source is
            // blended into them. A failure here returns false with the float data already blended.
            if (!Flt_to_PII()) return false;
            m_hasTrueColor = true;
            // If planes are still not reported after the flag is set, RemoveTrueColor undoes it
            // and false is returned.
            if (!PII_to_RGB()) {
                RemoveTrueColor();
                return false;
            }
        }
        ImgBlend<unsigned char>(src.m_red.Ptr(), sw, sh, from, m_red.Ptr(), w, h, target, srcWeight,
                                dstWeight);
        ImgBlend<unsigned char>(src.m_green.Ptr(), sw, sh, from, m_green.Ptr(), w, h, target, srcWeight,
                                dstWeight);
        ImgBlend<unsigned char>(src.m_blue.Ptr(), sw, sh, from, m_blue.Ptr(), w, h, target, srcWeight,
                                dstWeight);
        if (src.m_colorTable == -1 && m_colorTable != -1) {
            m_colorTable = -1;
            m_displayStale = true;
        }
    } else if (PII_to_RGB()) {
        // The planes blend with the grey the source shows; without a display
        // image to read it from, the planes are left alone.
        const wxImage* shown = src.GetwxImage();
        // The display image must match the source's size, since it is indexed with sw below.
        if (shown == nullptr || !shown->IsOk() || shown->GetWidth() != sw || shown->GetHeight() != sh) {
            // FloatDataChanged runs before the false return because the float data was already
            // blended.
            FloatDataChanged();
            return false;
        }
        const unsigned char* s = shown->GetData();
        CImg2D<unsigned char>* planes[3] = {&m_red, &m_green, &m_blue};
        for (int ty = target.top; ty < target.bottom; ++ty) {
            for (int tx = target.left; tx < target.right; ++tx) {
                // Only the first byte of each displayed triple is read, as the grey the source
                // shows.
                const double sv = s[3 * (static_cast<size_t>(ty - y) * sw + (tx - x))];
                const int i = ty * w + tx;
                for (auto* plane : planes) {
                    // NaN and negatives go to 0, values over 255 to 255, and others are rounded.
                    // Plane 100, grey 200 and weights 0.5 each give 150; weights 1 and 1 with 200
                    // and 100 give 300, clipped to 255.
                    const double r = (*plane)[i] * dstWeight + sv * srcWeight;
                    (*plane)[i] = !(r >= 0.0) ? 0
                                  : r > 255.0 ? 255
                                              : static_cast<unsigned char>(static_cast<int>(r + 0.5));
                }
            }
        }
    }
    FloatDataChanged();
    return true;
}

} // namespace VOQ
