/*
 * Computes wrapped phase, and optionally background and modulation, from a stack of fringe frames
 * by least squares, Carre's method or a five-frame method. MakeWalk clips the source and each
 * output region and shrinks the walk to what all of them hold. A method then reads each walked
 * pixel's frame values one frame apart and writes through SOut::At. LeastSquares solves one 2 x 2
 * system built from the shifts, while Carre and FiveFrame estimate the step per pixel and return
 * its mean. The public templates only build the walk, and the dispatchers choose the method by
 * useShifts and count.
 */
#include "voq/metrology/PhaseShift.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace VOQ {

namespace {

// One output image; null buffer for an output not asked for.
struct SOut {
    float* buf;
    int w;
    CRect<int> r;
    // Offsets are taken from the clipped region's corner, in ptrdiff_t so (top + y) * w cannot
    // overflow int.
    float* At(int x, int y) const { return buf + (static_cast<std::ptrdiff_t>(r.top) + y) * w + r.left + x; }
};

// The common walk of the source and the outputs, with the source region.
struct SWalk {
    CRect<int> src;
    // Smallest clipped width and height over the source and every output, never below 0.
    int cols, rows;
    std::ptrdiff_t frame;
    SOut out[3];
    // out[0] is the phase; background, then modulation, follow when non-null, and nout counts
    // them.
    int nout;
};

SWalk MakeWalk(int width, int height, const CRect<int>& roi, float* p, int pw, int ph, const CRect<int>& pr,
               float* b, int bw, int bh, const CRect<int>* br, float* m, int mw, int mh, const CRect<int>* mr)
{
    SWalk k;
    k.src = CRect<int>(0, 0, width, height) & roi;
    k.frame = static_cast<std::ptrdiff_t>(width) * height;
    k.cols = std::max(0, k.src.Width());
    k.rows = std::max(0, k.src.Height());
    k.nout = 0;
    auto add = [&](float* buf, int w, int h, const CRect<int>& r) {
        const CRect<int> c = CRect<int>(0, 0, w, h) & r;
        // Each output shrinks the walk; a negative width or height from a region off its image
        // counts as 0, so nothing is walked.
        k.cols = std::min(k.cols, std::max(0, c.Width()));
        k.rows = std::min(k.rows, std::max(0, c.Height()));
        k.out[k.nout++] = SOut{buf, w, c};
    };
    add(p, pw, ph, pr);
    // br and mr are dereferenced only with a non-null buffer, so phase-only callers pass nullptr
    // regions; with only one extra buffer nout is 2 and the methods write just the phase.
    if (b) add(b, bw, bh, *br);
    if (m) add(m, mw, mh, *mr);
    return k;
}

// Frame values of the pixel (x, y) of the walk.
inline void Gather(const float* frames, int width, const SWalk& k, int x, int y, int count, float* I)
{
    const std::ptrdiff_t o = (static_cast<std::ptrdiff_t>(k.src.top) + y) * width + k.src.left + x;
    for (int i = 0; i < count; ++i) I[i] = frames[o + k.frame * i];
}

inline float MeanStep(double sum, const SWalk& k)
{
    // The divisor is the clipped source area; an empty region returns 0 rather than dividing by
    // zero.
    const double n = static_cast<double>(std::max(0, k.src.Width())) * std::max(0, k.src.Height());
    return n > 0 ? static_cast<float>(sum / n) : 0.0f;
}

bool LeastSquares(const float* frames, int width, const SWalk& k, const float* shifts, int count)
{
    if (count < 3 || !shifts) return false;
    // Per pixel this fits I_i = a0 + a1 cos(d_i) + a2 sin(d_i); these shift sums are the same for
    // every pixel, so the normal matrix is built once.
    double S = 0, C = 0, ss = 0, cc = 0, sc = 0;
    for (int i = 0; i < count; ++i) {
        const double s = std::sin(static_cast<double>(shifts[i])),
                     c = std::cos(static_cast<double>(shifts[i]));
        S += s;
        C += c;
        ss += s * s;
        cc += c * c;
        sc += s * c;
    }
    // Centred sums n * sum(xy) - sum(x) * sum(y) drop a0, leaving the 2 x 2 matrix [Scc Ssc; Ssc
    // Sss].
    const double Sss = count * ss - S * S, Scc = count * cc - C * C, Ssc = count * sc - S * C;
    const double det = Scc * Sss - Ssc * Ssc;
    // Example: three shifts of 0 give s = 0 and c = 1, so Sss = 0 and Scc = 3 * 3 - 3 * 3 = 0; det
    // is 0 and false returns before any output is written.
    if (det == 0) return false;
    // Cosines and sines are cached so the pixel loop does no trigonometry.
    std::vector<double> cs(static_cast<std::size_t>(count)), sn(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        cs[i] = std::cos(static_cast<double>(shifts[i]));
        sn[i] = std::sin(static_cast<double>(shifts[i]));
    }
    const bool three = k.nout == 3;
    for (int y = 0; y < k.rows; ++y)
        for (int x = 0; x < k.cols; ++x) {
            const std::ptrdiff_t o = (static_cast<std::ptrdiff_t>(k.src.top) + y) * width + k.src.left + x;
            double J = 0, Jc = 0, Js = 0;
            for (int i = 0; i < count; ++i) {
                const double v = frames[o + k.frame * i];
                J += v;
                Jc += v * cs[i];
                Js += v * sn[i];
            }
            // Kc and Ks are the centred right-hand sides; a1 and a2 follow by Cramer's rule.
            const double Kc = count * Jc - C * J, Ks = count * Js - S * J;
            const float a1 = static_cast<float>((Sss * Kc - Ssc * Ks) / det);
            const float a2 = static_cast<float>((Scc * Ks - Ssc * Kc) / det);
            // A + B cos(phi + d) = A + B cos(phi) cos(d) - B sin(phi) sin(d), so a1 = B cos(phi)
            // and a2 = -B sin(phi): phi is atan2(-a2, a1), B is their length, and A is the mean of
            // what remains.
            if (three) {
                *k.out[0].At(x, y) = std::atan2(-a2, a1);
                *k.out[1].At(x, y) = static_cast<float>((J - a1 * C - a2 * S) / count);
                *k.out[2].At(x, y) = std::sqrt(a1 * a1 + a2 * a2);
            } else {
                *k.out[0].At(x, y) =
                    static_cast<float>(std::atan2(-static_cast<double>(a2), static_cast<double>(a1)));
            }
        }
    return true;
}

float Carre(const float* frames, int width, const SWalk& k)
{
    const bool three = k.nout == 3;
    double sum = 0;
    float I[4];
    for (int y = 0; y < k.rows; ++y)
        for (int x = 0; x < k.cols; ++x) {
            Gather(frames, width, k, x, y, 4, I);
            // Frame i sits at phi + (i - 1.5) alpha, so d12 = 2B sin(phi) sin(alpha/2) and d03 =
            // 2B sin(phi) sin(3 alpha/2); both are rounded to float first.
            const double d12 = static_cast<float>(I[1] - I[2]), d03 = static_cast<float>(I[0] - I[3]);
            // (3 d12 - d03) / (d12 + d03) is tan^2(alpha/2), so r1 / r2 = |tan(alpha/2)| and alpha
            // = 2 atan2(r1, r2) lies in [0, pi].
            const double r1 = std::sqrt(std::fabs(3 * d12 - d03)), r2 = std::sqrt(std::fabs(d12 + d03));
            const double alpha = (r1 == 0 && r2 == 0) ? 0.0 : 2 * std::atan2(r1, r2);
            const double q = static_cast<float>((I[1] + I[2]) - (I[0] + I[3]));
            const double num = r1 * r2;
            // For B > 0 and alpha in (0, pi), r1 r2 = 8 |B sin(phi)| s and q = 8 B cos(phi) s with
            // s = sin^2(alpha/2) cos(alpha/2) > 0, so atan2 yields |phi|; d12 carries the sign of
            // sin(phi) and restores it.
            double ph = (num == 0 && q == 0) ? 0.0 : std::atan2(num, q);
            if (d12 < 0) ph = -ph;
            const float phi = static_cast<float>(ph);
            *k.out[0].At(x, y) = phi;
            // Every walked pixel adds its step to the mean, also when only the phase is written.
            sum += alpha;
            if (three) {
                double c[4];
                for (int i = 0; i < 4; ++i) c[i] = std::cos(phi + (i - 1.5) * alpha);
                // I0 - I1 + I2 - I3 cancels A and equals B * den; A is then the mean of I_i - B
                // c_i, using B before negative values are written as 0; a zero den gives B = 0.
                const double den = c[0] - c[1] + c[2] - c[3];
                const float B = den == 0 ? 0.0f : static_cast<float>((I[0] - I[1] + I[2] - I[3]) / den);
                const double A =
                    (static_cast<double>(I[0]) + I[1] + I[2] + I[3] - B * (c[0] + c[1] + c[2] + c[3])) * 0.25;
                *k.out[1].At(x, y) = static_cast<float>(A);
                *k.out[2].At(x, y) = B < 0 ? 0.0f : B;
            }
        }
    return MeanStep(sum, k);
}

float FiveFrame(const float* frames, int width, const SWalk& k)
{
    const bool three = k.nout == 3;
    double sum = 0;
    float I[5];
    for (int y = 0; y < k.rows; ++y)
        for (int x = 0; x < k.cols; ++x) {
            Gather(frames, width, k, x, y, 5, I);
            // Frame i sits at phi + (i - 2) alpha, so d13 = 2B sin(phi) sin(alpha) and d04 = 2 d13
            // cos(alpha).
            const double d13 = static_cast<float>(I[1] - I[3]), d04 = static_cast<float>(I[0] - I[4]);
            const double W = 4 * d13 * d13 - d04 * d04;
            const double q = static_cast<float>(2 * I[2] - (I[0] + I[4]));
            // Hence cos(alpha) = d04 / (2 d13), clamped so acos stays defined; alpha lies in [0,
            // pi] and is 0 when d13 is 0.
            const double alpha = d13 != 0 ? std::acos(std::min(1.0, std::max(-1.0, d04 / (2 * d13)))) : 0.0;
            // W = 16 B^2 sin^2(phi) sin^4(alpha) and q = 4B cos(phi) sin^2(alpha), so atan2 yields
            // |phi| for B > 0 and the sign of d13 restores it; |W| keeps sqrt defined when W comes
            // out negative.
            double ph = (W == 0 && q == 0) ? 0.0 : std::atan2(std::sqrt(std::fabs(W)), q);
            if (d13 < 0) ph = -ph;
            *k.out[0].At(x, y) = static_cast<float>(ph);
            sum += alpha;
            if (three) {
                const double g = std::cos(alpha);
                // I1 + I3 = 2A + 2B cos(phi) g and I2 = A + B cos(phi), so 2 I2 g - (I1 + I3) = 2A
                // (g - 1); at g = 1 the background is written as 1.
                const double A =
                    g != 1 ? (2 * I[2] * g - (static_cast<double>(I[1]) + I[3])) / (2 * g - 2) : 1.0;
                // sqrt(|W| + q^2) = 4B sin^2(alpha) and d13^2 / W = 1 / (4 sin^2(alpha)), so the
                // product is B; a negative W makes it negative, written as 0.
                double B = W != 0 ? std::sqrt(std::fabs(W) + q * q) * d13 * d13 / W : 0.0;
                if (B < 0) B = 0;
                *k.out[1].At(x, y) = static_cast<float>(A);
                *k.out[2].At(x, y) = static_cast<float>(B);
            }
        }
    return MeanStep(sum, k);
}

} // namespace

template <class S, class D>
bool ImgPhaseShifting(const S* frames, int width, int height, const CRect<int>& roi, D* phase, int phaseWidth,
                      int phaseHeight, const CRect<int>& phaseRoi, const float* shifts, int count)
{
    // Both extra buffers are null, so nout is 1 and only the phase is written.
    const SWalk k = MakeWalk(width, height, roi, phase, phaseWidth, phaseHeight, phaseRoi, nullptr, 0, 0,
                             nullptr, nullptr, 0, 0, nullptr);
    return LeastSquares(frames, width, k, shifts, count);
}

template <class S, class D>
bool ImgPhaseShifting(const S* frames, int width, int height, const CRect<int>& roi, D* phase, int phaseWidth,
                      int phaseHeight, const CRect<int>& phaseRoi, D* background, int bWidth, int bHeight,
                      const CRect<int>& bRoi, D* modulation, int mWidth, int mHeight, const CRect<int>& mRoi,
                      const float* shifts, int count)
{
    // nout reaches 3, and all three outputs are written, only when background and modulation are
    // both non-null.
    const SWalk k = MakeWalk(width, height, roi, phase, phaseWidth, phaseHeight, phaseRoi, background, bWidth,
                             bHeight, &bRoi, modulation, mWidth, mHeight, &mRoi);
    return LeastSquares(frames, width, k, shifts, count);
}

template <class S, class D>
float ImgPhaseShifting_Carre(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                             int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi)
{
    return Carre(frames, width,
                 MakeWalk(width, height, roi, phase, phaseWidth, phaseHeight, phaseRoi, nullptr, 0, 0,
                          nullptr, nullptr, 0, 0, nullptr));
}

template <class S, class D>
float ImgPhaseShifting_Carre(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                             int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi, D* background,
                             int bWidth, int bHeight, const CRect<int>& bRoi, D* modulation, int mWidth,
                             int mHeight, const CRect<int>& mRoi)
{
    return Carre(frames, width,
                 MakeWalk(width, height, roi, phase, phaseWidth, phaseHeight, phaseRoi, background, bWidth,
                          bHeight, &bRoi, modulation, mWidth, mHeight, &mRoi));
}

template <class S, class D>
float ImgPhaseShifting_5Frame(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                              int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi)
{
    return FiveFrame(frames, width,
                     MakeWalk(width, height, roi, phase, phaseWidth, phaseHeight, phaseRoi, nullptr, 0, 0,
                              nullptr, nullptr, 0, 0, nullptr));
}

template <class S, class D>
float ImgPhaseShifting_5Frame(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                              int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi, D* background,
                              int bWidth, int bHeight, const CRect<int>& bRoi, D* modulation, int mWidth,
                              int mHeight, const CRect<int>& mRoi)
{
    return FiveFrame(frames, width,
                     MakeWalk(width, height, roi, phase, phaseWidth, phaseHeight, phaseRoi, background,
                              bWidth, bHeight, &bRoi, modulation, mWidth, mHeight, &mRoi));
}

template <class S, class D>
float ImgPhaseShifting(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                       int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi, bool useShifts,
                       const float* shifts, int count)
{
    // Least-squares success and failure become 1 and 0; count goes on unchecked.
    if (useShifts)
        return ImgPhaseShifting<S, D>(frames, width, height, roi, phase, phaseWidth, phaseHeight, phaseRoi,
                                      shifts, count)
                   ? 1.0f
                   : 0.0f;
    if (count == 5)
        return ImgPhaseShifting_5Frame<S, D>(frames, width, height, roi, phase, phaseWidth, phaseHeight,
                                             phaseRoi);
    if (count == 4)
        return ImgPhaseShifting_Carre<S, D>(frames, width, height, roi, phase, phaseWidth, phaseHeight,
                                            phaseRoi);
    // Any other count writes nothing; 0 is also what an empty region returns from the other two
    // methods.
    return 0.0f;
}

template <class S, class D>
float ImgPhaseShifting(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                       int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi, D* background, int bWidth,
                       int bHeight, const CRect<int>& bRoi, D* modulation, int mWidth, int mHeight,
                       const CRect<int>& mRoi, bool useShifts, const float* shifts, int count)
{
    if (useShifts)
        return ImgPhaseShifting<S, D>(frames, width, height, roi, phase, phaseWidth, phaseHeight, phaseRoi,
                                      background, bWidth, bHeight, bRoi, modulation, mWidth, mHeight, mRoi,
                                      shifts, count)
                   ? 1.0f
                   : 0.0f;
    if (count == 5)
        return ImgPhaseShifting_5Frame<S, D>(frames, width, height, roi, phase, phaseWidth, phaseHeight,
                                             phaseRoi, background, bWidth, bHeight, bRoi, modulation, mWidth,
                                             mHeight, mRoi);
    if (count == 4)
        return ImgPhaseShifting_Carre<S, D>(frames, width, height, roi, phase, phaseWidth, phaseHeight,
                                            phaseRoi, background, bWidth, bHeight, bRoi, modulation, mWidth,
                                            mHeight, mRoi);
    return 0.0f;
}

// The helpers take float buffers, so S and D can only be float.
template float ImgPhaseShifting<float, float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                              const CRect<int>&, bool, const float*, int);
template float ImgPhaseShifting<float, float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                              const CRect<int>&, float*, int, int, const CRect<int>&, float*,
                                              int, int, const CRect<int>&, bool, const float*, int);
template bool ImgPhaseShifting<float, float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                             const CRect<int>&, const float*, int);
template bool ImgPhaseShifting<float, float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                             const CRect<int>&, float*, int, int, const CRect<int>&, float*,
                                             int, int, const CRect<int>&, const float*, int);
template float ImgPhaseShifting_Carre<float, float>(const float*, int, int, const CRect<int>&, float*, int,
                                                    int, const CRect<int>&);
template float ImgPhaseShifting_Carre<float, float>(const float*, int, int, const CRect<int>&, float*, int,
                                                    int, const CRect<int>&, float*, int, int,
                                                    const CRect<int>&, float*, int, int, const CRect<int>&);
template float ImgPhaseShifting_5Frame<float, float>(const float*, int, int, const CRect<int>&, float*, int,
                                                     int, const CRect<int>&);
template float ImgPhaseShifting_5Frame<float, float>(const float*, int, int, const CRect<int>&, float*, int,
                                                     int, const CRect<int>&, float*, int, int,
                                                     const CRect<int>&, float*, int, int, const CRect<int>&);

} // namespace VOQ
