// Tonal, filtering, hole-filling, warping, alignment and focus-fusion
// operations of CFltImg.
#include <cmath>
#include <exception>
#include <iostream>
#include <vector>

#include "voq/image/FltImg.h"
#include "voq/imgproc/ImgConvolve.h"
#include "voq/imgproc/ImgFill.h"
#include "voq/imgproc/ImgFilter.h"
#include "voq/imgproc/ImgMap.h"
#include "voq/imgwarp/ImgProjAlign.h"
#include "voq/segment/ImgComplete.h"

namespace VOQ {

namespace {

// The rectangle that covers a whole w by h image, as the region every call below passes for both
// source and destination.
CRect<int> Whole(int w, int h) { return CRect<int>(0, 0, w, h); }

// Maps one byte through (v/255)^gamma·255 and truncates toward zero. For example, v = 128 and
// gamma = 2 give 0.502² · 255 ≈ 64.25, so the result is 64.
unsigned char GammaByte(unsigned char v, double gamma)
{
    const double r = std::pow(v / 255.0, gamma) * 255.0;
    // A negative gamma on 0 gives infinity, and NaN is possible: clamp.
    if (!(r > 0.0)) return 0;
    // Values at or above 255 saturate. Anything in between is truncated, not rounded, so 254.9
    // becomes 254.
    if (r >= 255.0) return 255;
    return static_cast<unsigned char>(static_cast<int>(r));
}

} // namespace

// Applies ImgGamma in place to the float plane, and to the three colour planes only when
// PII_to_RGB() returns true. FloatDataChanged() then runs once, after every plane has been
// changed.
bool CFltImg::Gamma(double gamma)
{
    // An empty image is refused before any plane is touched.
    if (m_data.IsEmpty()) return false;
    const int w = Width(), h = Height();
    const CRect<int> all = Whole(w, h);
    ImgGamma(m_data.Ptr(), w, h, all, m_data.Ptr(), w, h, all, gamma);
    if (PII_to_RGB()) {
        ImgGamma(m_red.Ptr(), w, h, all, m_red.Ptr(), w, h, all, gamma);
        ImgGamma(m_green.Ptr(), w, h, all, m_green.Ptr(), w, h, all, gamma);
        ImgGamma(m_blue.Ptr(), w, h, all, m_blue.Ptr(), w, h, all, gamma);
    }
    FloatDataChanged();
    return true;
}

// Applies one gamma per colour plane, then rebuilds the float plane from the new bytes. An image
// for which PII_to_RGB() fails is refused unchanged.
bool CFltImg::Gamma(double red, double green, double blue)
{
    if (m_data.IsEmpty() || !PII_to_RGB()) return false;
    const int n = m_data.Area();
    for (int i = 0; i < n; ++i) {
        // All three new bytes are computed before any is stored. This keeps each channel
        // independent of the others.
        const unsigned char r = GammaByte(m_red[i], red), g = GammaByte(m_green[i], green),
                            b = GammaByte(m_blue[i], blue);
        m_red[i] = r;
        m_green[i] = g;
        m_blue[i] = b;
        // Uses the luma weights 0.299, 0.587 and 0.114, which sum to 1. A grey pixel r = g = b =
        // 100 therefore gives float value 100.
        m_data[i] = (r * 0.299f + g * 0.587f) + b * 0.114f;
    }
    FloatDataChanged();
    return true;
}

// Runs ImgComplete in place on the float plane and, when colour exists, on each colour plane.
// Every plane is driven by the same weight taken from the other image's float data.
bool CFltImg::Complete(const CFltImg& weight)
{
    if (m_data.IsEmpty()) return false;
    // The weight image must match this image's size and be non-empty. Otherwise nothing is
    // changed.
    if (weight.Width() != Width() || weight.Height() != Height() || weight.IsEmpty()) return false;
    const int w = Width(), h = Height();
    const CRect<int> all = Whole(w, h);
    const float* wt = weight.m_data.Ptr();
    ImgComplete<float, float>(m_data.Ptr(), wt, w, h, all);
    if (PII_to_RGB()) {
        ImgComplete<unsigned char, float>(m_red.Ptr(), wt, w, h, all);
        ImgComplete<unsigned char, float>(m_green.Ptr(), wt, w, h, all);
        ImgComplete<unsigned char, float>(m_blue.Ptr(), wt, w, h, all);
    }
    FloatDataChanged();
    return true;
}

// Writes a box mean with window bw by bh into dst, which is resized to this image's size. When
// mask is given, it is read as a w by h float image and passed to the masked ImgFltMean for every
// plane.
bool CFltImg::FltMean(CFltImg* dst, const float* mask, int bw, int bh)
{
    // dst is written while this image is read, so the two must be different objects.
    if (dst == nullptr || dst == this || m_data.IsEmpty()) return false;
    const int w = Width(), h = Height();
    const CRect<int> all = Whole(w, h);
    try {
        dst->Alloc(w, h);
        if (mask)
            ImgFltMean<float, float, float>(m_data.Ptr(), w, h, all, mask, w, h, all, dst->m_data.Ptr(), w, h,
                                            all, bw, bh);
        else
            ImgFltMean<float, float>(m_data.Ptr(), w, h, all, dst->m_data.Ptr(), w, h, all, bw, bh);
        // Colour planes are allocated in dst only when this image has colour. They are filtered
        // with the same window and mask as the float plane.
        if (PII_to_RGB()) {
            dst->AllocRGB();
            const CImg2D<unsigned char>* from[3] = {&m_red, &m_green, &m_blue};
            CImg2D<unsigned char>* to[3] = {&dst->m_red, &dst->m_green, &dst->m_blue};
            for (int c = 0; c < 3; ++c) {
                if (mask)
                    ImgFltMean<unsigned char, float, unsigned char>(from[c]->Ptr(), w, h, all, mask, w, h,
                                                                    all, to[c]->Ptr(), w, h, all, bw, bh);
                else
                    ImgFltMean<unsigned char, unsigned char>(from[c]->Ptr(), w, h, all, to[c]->Ptr(), w, h,
                                                             all, bw, bh);
            }
        }
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::FltMean] Insufficient memory.\n";
        return false;
    }
    return TransferDisplay(dst);
}

// Works like FltMean but with a median over bw by bh and no mask. The result goes into a separate
// dst.
bool CFltImg::FltMedian(CFltImg* dst, int bw, int bh)
{
    if (dst == nullptr || dst == this || m_data.IsEmpty()) return false;
    const int w = Width(), h = Height();
    const CRect<int> all = Whole(w, h);
    try {
        dst->Alloc(w, h);
        ImgFltMedian(m_data.Ptr(), w, h, all, dst->m_data.Ptr(), w, h, all, bw, bh);
        if (PII_to_RGB()) {
            dst->AllocRGB();
            ImgFltMedian(m_red.Ptr(), w, h, all, dst->m_red.Ptr(), w, h, all, bw, bh);
            ImgFltMedian(m_green.Ptr(), w, h, all, dst->m_green.Ptr(), w, h, all, bw, bh);
            ImgFltMedian(m_blue.Ptr(), w, h, all, dst->m_blue.Ptr(), w, h, all, bw, bh);
        }
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::FltMedian] Insufficient memory.\n";
        return false;
    }
    return TransferDisplay(dst);
}

// Smooths in place with ImgFltGauss(nx, ny) on the float plane and on any colour planes.
bool CFltImg::FltGauss(int nx, int ny)
{
    if (m_data.IsEmpty()) return false;
    const int w = Width(), h = Height();
    const CRect<int> all = Whole(w, h);
    ImgFltGauss(m_data.Ptr(), w, h, all, nx, ny);
    if (PII_to_RGB()) {
        ImgFltGauss(m_red.Ptr(), w, h, all, nx, ny);
        ImgFltGauss(m_green.Ptr(), w, h, all, nx, ny);
        ImgFltGauss(m_blue.Ptr(), w, h, all, nx, ny);
    }
    FloatDataChanged();
    return true;
}

// Runs ImgFltISEF with parameter b in place on every plane present.
bool CFltImg::FltISEF(double b)
{
    if (m_data.IsEmpty()) return false;
    const int w = Width(), h = Height();
    const CRect<int> all = Whole(w, h);
    ImgFltISEF(m_data.Ptr(), w, h, all, b);
    if (PII_to_RGB()) {
        ImgFltISEF(m_red.Ptr(), w, h, all, b);
        ImgFltISEF(m_green.Ptr(), w, h, all, b);
        ImgFltISEF(m_blue.Ptr(), w, h, all, b);
    }
    FloatDataChanged();
    return true;
}

// Warps this image into dst by hom, the same nine-value form ProjAlign fills. dst keeps its own
// size, which need not equal this image's.
bool CFltImg::ProjDefm(CFltImg* dst, double* hom, bool bilinear)
{
    if (dst == nullptr || dst == this || hom == nullptr || m_data.IsEmpty() || dst->IsEmpty()) return false;
    const int w = Width(), h = Height(), w2 = dst->Width(), h2 = dst->Height();
    const CRect<int> from = Whole(w, h), to = Whole(w2, h2);
    // dst's float plane is zeroed first, so pixels the warp does not reach read 0 instead of old
    // data.
    ImgAssign<float>(dst->m_data.Ptr(), w2, h2, to, 0.0f);
    ImgProjDefm(m_data.Ptr(), w, h, from, dst->m_data.Ptr(), w2, h2, to, hom, bilinear);
    if (PII_to_RGB()) {
        try {
            dst->AllocRGB(0, 0, 0);
        } catch (const std::exception&) {
            std::cerr << "[CFltImg::ProjDefm] Insufficient memory.\n";
            return false;
        }
        ImgProjDefm(m_red.Ptr(), w, h, from, dst->m_red.Ptr(), w2, h2, to, hom, bilinear);
        ImgProjDefm(m_green.Ptr(), w, h, from, dst->m_green.Ptr(), w2, h2, to, hom, bilinear);
        ImgProjDefm(m_blue.Ptr(), w, h, from, dst->m_blue.Ptr(), w2, h2, to, hom, bilinear);
    }
    return TransferDisplay(dst);
}

// Estimates hom from the float planes of first and second, then fills this image with first warped
// by it. This image is resized before the estimate is made, so a failed estimate still leaves it
// resized.
bool CFltImg::ProjAlign(CFltImg& first, CFltImg& second, bool bilinear)
{
    if (&first == this || &second == this || first.IsEmpty()) return false;
    const int w = first.Width(), h = first.Height();
    if (second.Width() != w || second.Height() != h) return false;
    const CRect<int> all = Whole(w, h);
    try {
        Alloc(w, h);
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::ProjAlign] Insufficient memory.\n";
        return false;
    }
    double hom[9];
    // When ImgProjAlign reports failure, false is returned and no warp is made.
    if (!ImgProjAlign(first.m_data.Ptr(), w, h, all, second.m_data.Ptr(), w, h, all, hom)) return false;
    ImgProjDefm(first.m_data.Ptr(), w, h, all, m_data.Ptr(), w, h, all, hom, bilinear);
    if (first.PII_to_RGB()) {
        try {
            AllocRGB();
        } catch (const std::exception&) {
            std::cerr << "[CFltImg::ProjAlign] Insufficient memory.\n";
            return false;
        }
        ImgProjDefm(first.m_red.Ptr(), w, h, all, m_red.Ptr(), w, h, all, hom, bilinear);
        ImgProjDefm(first.m_green.Ptr(), w, h, all, m_green.Ptr(), w, h, all, hom, bilinear);
        ImgProjDefm(first.m_blue.Ptr(), w, h, all, m_blue.Ptr(), w, h, all, hom, bilinear);
    }
    // The display is taken from first, the image that was warped.
    return first.TransferDisplay(this);
}

// Like ProjAlign, but ImgElasAlign fills a per-pixel displacement field (dx, dy) instead of one
// homography. Both fields are w·h floats that start at 0.
bool CFltImg::ElasAlign(CFltImg& first, CFltImg& second, bool bilinear)
{
    if (&first == this || &second == this || first.IsEmpty()) return false;
    const int w = first.Width(), h = first.Height();
    if (second.Width() != w || second.Height() != h) return false;
    const CRect<int> all = Whole(w, h);
    std::vector<float> dx, dy;
    try {
        Alloc(w, h);
        dx.assign(static_cast<size_t>(w) * h, 0.0f);
        dy.assign(static_cast<size_t>(w) * h, 0.0f);
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::ElasAlign] Insufficient memory.\n";
        return false;
    }
    if (!ImgElasAlign<float, float>(first.m_data.Ptr(), w, h, all, second.m_data.Ptr(), w, h, all, dx.data(),
                                    w, h, all, dy.data(), w, h, all))
        return false;
    // A generic lambda, so the same call warps the float plane and the byte colour planes with the
    // one displacement field.
    auto warp = [&](auto const* s, auto* d) {
        ImgElasDefm(s, w, h, all, dx.data(), w, h, all, dy.data(), w, h, all, d, w, h, all, bilinear);
    };
    warp(first.m_data.Ptr(), m_data.Ptr());
    if (first.PII_to_RGB()) {
        try {
            AllocRGB();
        } catch (const std::exception&) {
            std::cerr << "[CFltImg::ElasAlign] Insufficient memory.\n";
            return false;
        }
        warp(first.m_red.Ptr(), m_red.Ptr());
        warp(first.m_green.Ptr(), m_green.Ptr());
        warp(first.m_blue.Ptr(), m_blue.Ptr());
    }
    return first.TransferDisplay(this);
}

// Fuses two same-size images pixel by pixel, favouring whichever is locally sharper. Sharpness is
// the 3 by 3 variance of each float plane, smoothed by ISEF with b = 0.97.
bool CFltImg::AllFocus(CFltImg& first, CFltImg& second)
{
    if (&first == this || &second == this || first.IsEmpty()) return false;
    const int w = first.Width(), h = first.Height();
    if (second.Width() != w || second.Height() != h) return false;
    const CRect<int> all = Whole(w, h);
    std::vector<float> va, vb;
    try {
        Alloc(w, h);
        va.assign(static_cast<size_t>(w) * h, 0.0f);
        vb.assign(static_cast<size_t>(w) * h, 0.0f);
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::AllFocus] Insufficient memory.\n";
        return false;
    }
    ImgFltVariance<float, float>(first.m_data.Ptr(), w, h, all, va.data(), w, h, all, 3, 3);
    ImgFltVariance<float, float>(second.m_data.Ptr(), w, h, all, vb.data(), w, h, all, 3, 3);
    ImgFltISEF(va.data(), w, h, all, 0.97);
    ImgFltISEF(vb.data(), w, h, all, 0.97);
    // Which input a pixel takes: 1 the first, 2 the second, 0 the mix.
    auto fuse = [&](float a, float b, size_t i) -> float {
        const float fa = va[i], fb = vb[i];
        if (fa > 2.0f * fb) return a;
        if (fb > 2.0f * fa) return b;
        const float sum = fa + fb;
        // Both flat here: the plain mean.
        if (!(sum != 0.0f)) return (a + b) * 0.5f;
        return (a * fa + b * fb) / sum;
    };
    const size_t n = va.size();
    const float* A = first.m_data.Ptr();
    const float* B = second.m_data.Ptr();
    for (size_t i = 0; i < n; ++i) m_data.Ptr()[i] = fuse(A[i], B[i], i);
    // Colour is fused only when both inputs have colour. Each channel reuses the weights taken
    // from the float planes.
    if (first.PII_to_RGB() && second.PII_to_RGB()) {
        try {
            AllocRGB();
        } catch (const std::exception&) {
            std::cerr << "[CFltImg::AllFocus] Insufficient memory.\n";
            return false;
        }
        const CImg2D<unsigned char>* pa[3] = {&first.m_red, &first.m_green, &first.m_blue};
        const CImg2D<unsigned char>* pb[3] = {&second.m_red, &second.m_green, &second.m_blue};
        CImg2D<unsigned char>* pd[3] = {&m_red, &m_green, &m_blue};
        for (int c = 0; c < 3; ++c)
            for (size_t i = 0; i < n; ++i) {
                // A fused value of 0 or less, or NaN, becomes 0, and 255 or more saturates.
                // Anything in between truncates, so 127.9 becomes 127.
                const float v = fuse((*pa[c])[static_cast<int>(i)], (*pb[c])[static_cast<int>(i)], i);
                (*pd[c])[static_cast<int>(i)] = !(v > 0.0f)   ? 0
                                                : v >= 255.0f ? 255
                                                              : static_cast<unsigned char>(v);
            }
    }
    // The display is transferred from first, as in the alignment methods.
    return first.TransferDisplay(this);
}

} // namespace VOQ
