/*
 * Checks the phase-shifting and phase-unwrapping routines on tiny synthetic images whose true
 * phase is known. Frames builds cosine fringe frames stored one after another, and each test
 * compares the recovered phase, background, modulation or unwrapped values with those that
 * generated the data. The refusal cases check that nothing is written: too few frames, equal
 * shifts, unsupported frame counts and empty regions. The quality map from ImgPhaseGradVar is fed
 * straight into the quality-guided unwrapper, so the two are tested together as well as apart.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/metrology/PhaseShift.h"
#include "voq/metrology/PhaseUnwrap.h"

using namespace VOQ;

namespace {
using R = CRect<int>;
const double kPi = 3.141592653589793;

// count frames of a w x 1 image with I = A + B cos(phi(x) + delta_i).
std::vector<float> Frames(int w, const std::vector<double>& deltas, double A, double B, double phi0,
                          double dphi)
{
    // Frame i occupies f[i*w] to f[i*w + w - 1], so the phase functions receive all frames as one
    // contiguous block in the order of deltas.
    std::vector<float> f;
    for (double d : deltas)
        for (int x = 0; x < w; ++x) f.push_back(static_cast<float>(A + B * std::cos(phi0 + dphi * x + d)));
    return f;
}
} // namespace

TEST(PhaseShifting, LeastSquaresFourFrames)
{
    const int w = 6;
    // The frames use the shifts in d, and the same shifts go to the function as floats in sh. The
    // expected phase at x is therefore -1 + 0.4x, with background A = 100 and modulation B = 40.
    const std::vector<double> d{0, kPi / 2, kPi, 3 * kPi / 2};
    const std::vector<float> sh{0.0f, float(kPi / 2), float(kPi), float(3 * kPi / 2)};
    const auto f = Frames(w, d, 100, 40, -1.0, 0.4);
    std::vector<float> ph(w), bg(w), mod(w);
    ASSERT_TRUE((ImgPhaseShifting<float, float>(f.data(), w, 1, R(0, 0, w, 1), ph.data(), w, 1, R(0, 0, w, 1),
                                                bg.data(), w, 1, R(0, 0, w, 1), mod.data(), w, 1,
                                                R(0, 0, w, 1), sh.data(), 4)));
    for (int x = 0; x < w; ++x) {
        EXPECT_NEAR(ph[x], -1.0 + 0.4 * x, 1e-4);
        EXPECT_NEAR(bg[x], 100, 1e-3);
        EXPECT_NEAR(mod[x], 40, 1e-3);
    }
    std::vector<float> p1(w, 7.0f);
    // With the bool argument true and the shift table given, this overload returns 1.0f and still
    // writes the phase: at x = 2 it gives -1 + 0.4·2 = -0.2.
    EXPECT_EQ((ImgPhaseShifting<float, float>(f.data(), w, 1, R(0, 0, w, 1), p1.data(), w, 1, R(0, 0, w, 1),
                                              true, sh.data(), 4)),
              1.0f);
    EXPECT_NEAR(p1[2], -0.2, 1e-4);
    // Too few frames or equal shifts: false, nothing written.
    std::vector<float> un(w, 7.0f);
    const std::vector<float> same{1, 1, 1, 1};
    // Only two frames are passed here, and the next call passes four identical shifts; both must
    // return false.
    EXPECT_FALSE((ImgPhaseShifting<float, float>(f.data(), w, 1, R(0, 0, w, 1), un.data(), w, 1,
                                                 R(0, 0, w, 1), sh.data(), 2)));
    EXPECT_FALSE((ImgPhaseShifting<float, float>(f.data(), w, 1, R(0, 0, w, 1), un.data(), w, 1,
                                                 R(0, 0, w, 1), same.data(), 4)));
    EXPECT_EQ(un, std::vector<float>(w, 7.0f));
    // Without a shift table, counts 3 and 6 return 0.0f and write nothing; count 4 is accepted in
    // the next test.
    for (int count : {3, 6})
        EXPECT_EQ((ImgPhaseShifting<float, float>(f.data(), w, 1, R(0, 0, w, 1), un.data(), w, 1,
                                                  R(0, 0, w, 1), false, nullptr, count)),
                  0.0f);
    EXPECT_EQ(un, std::vector<float>(w, 7.0f));
}

TEST(PhaseShifting, CarreAndFiveFrameAtQuarterPi)
{
    const int w = 5;
    const double a = kPi / 2;
    std::vector<double> dc, d5;
    // The Carré frames are shifted by -1.5a, -0.5a, 0.5a and 1.5a, and the five-frame ones by -2a
    // to 2a, each a step of a = π/2 centred on zero.
    for (int i = 0; i < 4; ++i) dc.push_back((i - 1.5) * a);
    for (int i = 0; i < 5; ++i) d5.push_back((i - 2) * a);
    // Phases kept inside (0, pi) away from the branch points of both methods.
    const auto fc = Frames(w, dc, 50, 20, 0.3, 0.5);
    const auto f5 = Frames(w, d5, 50, 20, 0.3, 0.5);
    std::vector<float> ph(w), bg(w), mod(w);
    const float sc = ImgPhaseShifting<float, float>(fc.data(), w, 1, R(0, 0, w, 1), ph.data(), w, 1,
                                                    R(0, 0, w, 1), false, nullptr, 4);
    // The return value is the estimated phase step, which should be about π/2 ≈ 1.5708.
    EXPECT_NEAR(sc, a, 1e-3);
    for (int x = 0; x < w; ++x) EXPECT_NEAR(ph[x], 0.3 + 0.5 * x, 1e-3);
    const float s5 = ImgPhaseShifting_5Frame<float, float>(f5.data(), w, 1, R(0, 0, w, 1), ph.data(), w, 1,
                                                           R(0, 0, w, 1), bg.data(), w, 1, R(0, 0, w, 1),
                                                           mod.data(), w, 1, R(0, 0, w, 1));
    EXPECT_NEAR(s5, a, 1e-3);
    for (int x = 0; x < w; ++x) {
        EXPECT_NEAR(ph[x], 0.3 + 0.5 * x, 1e-3);
        EXPECT_NEAR(bg[x], 50, 1e-2);
    }
    // Equal values in every frame: phase 0, step 0, background 1, modulation 0.
    std::vector<float> flat(5 * w, 9.0f);
    EXPECT_EQ((ImgPhaseShifting_5Frame<float, float>(flat.data(), w, 1, R(0, 0, w, 1), ph.data(), w, 1,
                                                     R(0, 0, w, 1), bg.data(), w, 1, R(0, 0, w, 1),
                                                     mod.data(), w, 1, R(0, 0, w, 1))),
              0.0f);
    EXPECT_EQ(ph[0], 0.0f);
    EXPECT_EQ(bg[0], 1.0f);
    EXPECT_EQ(mod[0], 0.0f);
    EXPECT_EQ((ImgPhaseShifting_Carre<float, float>(flat.data(), w, 1, R(0, 0, w, 1), ph.data(), w, 1,
                                                    R(0, 0, w, 1))),
              0.0f);
    // Empty region: mean step 0, not 0 / 0.
    EXPECT_EQ((ImgPhaseShifting_Carre<float, float>(fc.data(), w, 1, R(2, 0, 2, 1), ph.data(), w, 1,
                                                    R(0, 0, w, 1))),
              0.0f);
    // The region R(2, 0, 2, 1) has zero width, and R(9, 0, 12, 1) lies wholly right of the 5-pixel
    // image. Both must return 0 and not divide by a zero pixel count.
    EXPECT_EQ((ImgPhaseShifting_5Frame<float, float>(f5.data(), w, 1, R(9, 0, 12, 1), ph.data(), w, 1,
                                                     R(0, 0, w, 1))),
              0.0f);
}

TEST(PhaseUnwrap, RowScanAndWrapLimits)
{
    std::vector<float> in{2.0f, 3.0f, -3.0f, -2.0f}, out(4);
    // The input is 2, 3, -3, -2. The jump from 3 to -3 is -6, below -π, so 2π is added: out[2] =
    // -3 + 2π = 3 + (2π - 6). The next step of +1 keeps that offset, so out[3] = out[2] + 1.
    ImgPhaseUnwrapping_LToR<float>(in.data(), 4, 1, R(0, 0, 4, 1), out.data(), 4, 1, R(0, 0, 4, 1));
    EXPECT_FLOAT_EQ(out[2], 3.0f + static_cast<float>(2 * kPi - 6.0));
    EXPECT_FLOAT_EQ(out[3], out[2] + 1.0f);
    // As a float, fp is above π, so the step 0 → fp counts as a wrap and becomes fp - 2π ≈
    // -3.1415926. The mirrored step 0 → -fp becomes about +3.1415926.
    const float fp = 3.1415927f; // just above the double pi
    std::vector<float> a{0.0f, fp}, b(2), c{0.0f, -fp}, e(2);
    ImgPhaseUnwrapping_LToR<float>(a.data(), 2, 1, R(0, 0, 2, 1), b.data(), 2, 1, R(0, 0, 2, 1));
    ImgPhaseUnwrapping_LToR<float>(c.data(), 2, 1, R(0, 0, 2, 1), e.data(), 2, 1, R(0, 0, 2, 1));
    EXPECT_NEAR(b[1], -3.1415926, 1e-6);
    EXPECT_NEAR(e[1], 3.1415926, 1e-6);
}

TEST(PhaseUnwrap, QualityGuidedRampAndOrder)
{
    const int w = 9, h = 7;
    std::vector<float> truth(w * h), wr(w * h), q(w * h), out(w * h, -99.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The slopes 1.1 and 0.7 per pixel stay below π, so the ramp can be recovered from its
            // wrapped copy. std::remainder wraps each value into [-π, π].
            truth[y * w + x] = 1.1f * x + 0.7f * y - 5.0f;
            wr[y * w + x] = static_cast<float>(std::remainder(truth[y * w + x], 2 * kPi));
        }
    ImgPhaseGradVar<float>(wr.data(), w, h, R(0, 0, w, h), q.data(), w, h, R(0, 0, w, h));
    // A linear ramp has constant phase differences, so its gradient-variance quality is 1 at every
    // pixel.
    for (float v : q) EXPECT_NEAR(v, 1.0f, 1e-5);
    q[3] = std::nanf(""); // a NaN quality must not break the flood
    ImgPhaseUnwrapping_QG<float>(wr.data(), w, h, R(0, 0, w, h), q.data(), w, h, R(0, 0, w, h), out.data(), w,
                                 h, R(0, 0, w, h));
    // Unwrapping fixes the result only up to a constant offset. That offset is measured at the
    // centre pixel and must be the same everywhere, including at the NaN-quality pixel.
    const float off = out[(h / 2) * w + w / 2] - truth[(h / 2) * w + w / 2];
    for (int i = 0; i < w * h; ++i) EXPECT_NEAR(out[i] - truth[i], off, 1e-4) << i;
    // Empty region: nothing touched.
    std::vector<float> un(4, 5.0f);
    // R(3, 3, 3, 5) has zero width, so the 2×2 output must stay at 5.
    ImgPhaseUnwrapping_QG<float>(wr.data(), w, h, R(3, 3, 3, 5), q.data(), w, h, R(0, 0, w, h), un.data(), 2,
                                 2, R(0, 0, 2, 2));
    EXPECT_EQ(un, std::vector<float>(4, 5.0f));
}

TEST(PhaseUnwrap, GradVarFrameAndNarrowRegions)
{
    const int w = 8, h = 8;
    std::vector<float> wr(w * h), q(w * h);
    // The values sin(1.7i)·3 vary irregularly, so some inner pixel must score below 1, while every
    // pixel on the image frame is expected to be exactly 1.
    for (int i = 0; i < w * h; ++i) wr[i] = static_cast<float>(std::sin(i * 1.7) * 3);
    ImgPhaseGradVar<float>(wr.data(), w, h, R(0, 0, w, h), q.data(), w, h, R(0, 0, w, h));
    bool inner = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                EXPECT_EQ(q[y * w + x], 1.0f);
            else
                inner = inner || q[y * w + x] < 1.0f;
        }
    EXPECT_TRUE(inner);
}

TEST(PhaseUnwrap, MultiFrequency)
{
    // The maps are m0 = {1, 3} and m1 = {2.2, 6 - 2π}. With one map the output is m0 itself. With
    // two maps and factor 2.0, pixel 1 is expected as 6, which is 2·3, so m1's 6 - 2π gains 2π.
    // Pixel 0 stays 2.2, already close to 2·1.
    std::vector<float> m0{1.0f, 3.0f}, m1{2.2f, static_cast<float>(6.0 - 2 * kPi)}, out(2);
    float* maps[2] = {m0.data(), m1.data()};
    ImgPhaseUnwrapping_MF<float>(maps, 2, 1, R(0, 0, 2, 1), out.data(), 2, 1, R(0, 0, 2, 1), 1, 2.0);
    EXPECT_EQ(out, m0);
    ImgPhaseUnwrapping_MF<float>(maps, 2, 1, R(0, 0, 2, 1), out.data(), 2, 1, R(0, 0, 2, 1), 2, 2.0);
    EXPECT_FLOAT_EQ(out[0], 2.2f);
    EXPECT_NEAR(out[1], 6.0f, 1e-5);
}

TEST(PhaseUnwrap, GradVarOnePixelWideOrHigh)
{
    // One pixel wide: horizontal differences stay 100 (no variance); the
    // vertical ones of a ramp column vary not at all either.
    std::vector<float> col{0.0f, 0.5f, 1.0f, 1.5f, 2.0f}, q(5, -1.0f);
    ImgPhaseGradVar<float>(col.data(), 1, 5, R(0, 0, 1, 5), q.data(), 1, 5, R(0, 0, 1, 5));
    for (float v : q) EXPECT_EQ(v, 1.0f);
    // One pixel high: the horizontal differences enter both variances.
    std::vector<float> row{0.0f, 1.0f, 1.5f, 3.0f, 3.2f}, r(5);
    // Only the two end pixels of the row are expected at 1. The uneven steps 1, 0.5, 1.5 and 0.2
    // pull the middle pixel below 1.
    ImgPhaseGradVar<float>(row.data(), 5, 1, R(0, 0, 5, 1), r.data(), 5, 1, R(0, 0, 5, 1));
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r[4], 1.0f);
    EXPECT_LT(r[2], 1.0f);
}
