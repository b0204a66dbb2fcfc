#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "voq/foundation/Numerics.h"
#include "voq/geometry3d/PtcRegister.h"
#include "voq/geometry3d/Vector3D.h"

using namespace VOQ;

namespace {
using P = CPt3D<float>;
const double kDeg = 3.14159265358979323846 / 180.0;

struct SMotion {
    float R[9];
    float T[3];
};

SMotion MakeMotion(double ax, double ay, double az, float tx, float ty, float tz)
{
    SMotion m;
    RotationMat<float>(ax * kDeg, ay * kDeg, az * kDeg, m.R);
    m.T[0] = tx;
    m.T[1] = ty;
    m.T[2] = tz;
    return m;
}

P Apply(const float* R, const float* T, const P& p)
{
    return P(R[0] * p.x + R[1] * p.y + R[2] * p.z + T[0], R[3] * p.x + R[4] * p.y + R[5] * p.z + T[1],
             R[6] * p.x + R[7] * p.y + R[8] * p.z + T[2]);
}

std::vector<P> Moved(const std::vector<P>& v, const SMotion& m)
{
    std::vector<P> out;
    for (const P& p : v) out.push_back(Apply(m.R, m.T, p));
    return out;
}

// Random points in an irregular box, so that no symmetry makes the fit
// ambiguous.
std::vector<P> Blob(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<P> v;
    for (int i = 0; i < n; ++i) v.emplace_back(u(rng) * 3.0f, u(rng) * 2.0f, u(rng) * 1.0f);
    return v;
}

// A flat, asymmetric plaque: a jittered grid in the plane through the origin
// spanned by e1 and e2.
std::vector<P> Plaque(const P& e1, const P& e2, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> j(-0.2f, 0.2f);
    std::vector<P> v;
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 30 - r / 2; ++c) {
            const float a = (c + j(rng)) * 0.1f, b = (r + j(rng)) * 0.1f;
            v.emplace_back(a * e1.x + b * e2.x, a * e1.y + b * e2.y, a * e1.z + b * e2.z);
        }
    return v;
}

void ExpectTransform(const float* R, const float* T, const SMotion& m, double tol)
{
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(R[i], m.R[i], tol) << "R[" << i << "]";
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(T[i], m.T[i], tol) << "T[" << i << "]";
}

bool IsIdentity(const float* R, const float* T)
{
    const float I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        if (R[i] != I[i]) return false;
    return T[0] == 0 && T[1] == 0 && T[2] == 0;
}
} // namespace

TEST(PtcCalcRT, RecoversRotationAndTranslation)
{
    struct Case {
        const char* name;
        std::vector<P> pts;
        SMotion m;
    };
    const P ex(1, 0, 0), ey(0, 1, 0), ez(0, 0, 1);
    const P d1(0.6f, 0.8f, 0), d2(-0.48f, 0.36f, 0.8f);
    const Case cases[] = {
        {"blob", Blob(50, 1), MakeMotion(30, -20, 75, 1.5f, -2, 0.25f)},
        {"three points", {P(0, 0, 0), P(1, 0, 0), P(0, 2, 1)}, MakeMotion(10, 20, 30, 0, 1, 0)},
        // Flat clouds: a reflection through the plane fits as well as the
        // rotation, and only the rotation may come back.
        {"plaque xy", Plaque(ex, ey, 2), MakeMotion(0, 0, 90, 1, 2, 3)},
        {"plaque yz", Plaque(ey, ez, 3), MakeMotion(40, 0, 0, -1, 0, 0.5f)},
        {"plaque xz", Plaque(ex, ez, 4), MakeMotion(0, 150, 0, 0, 0, 0)},
        {"plaque tilted", Plaque(d1, d2, 5), MakeMotion(-60, 35, 120, 0.3f, 0.2f, 0.1f)},
        {"plaque xy half turn", Plaque(ex, ey, 6), MakeMotion(180, 0, 0, 0, 0, 1)},
        {"plaque yz turned", Plaque(ey, ez, 7), MakeMotion(0, 90, 45, 2, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<P> b = Moved(c.pts, c.m);
        float R[9], T[3];
        ASSERT_TRUE(PtcCalcRT(c.pts.data(), b.data(), static_cast<int>(c.pts.size()), R, T));
        EXPECT_NEAR(Determinant<float>(R), 1.0, 1e-5);
        ExpectTransform(R, T, c.m, 2e-5);
    }
}

TEST(PtcCalcRT, FlatCloudsInAnyOrientationGiveTheRotation)
{
    // For a flat cloud the decomposition leaves the plane normal's singular
    // value (about 0) in any of the three places, and about every tenth pose
    // needs the reflection turned into a rotation.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(-180, 180);
    std::uniform_real_distribution<float> shift(-2, 2);
    for (int t = 0; t < 60; ++t) {
        SCOPED_TRACE(t);
        const SMotion pose = MakeMotion(angle(rng), angle(rng), angle(rng), 0, 0, 0);
        const std::vector<P> a = Moved(Plaque(P(1, 0, 0), P(0, 1, 0), t), pose);
        const SMotion m = MakeMotion(angle(rng), angle(rng), angle(rng), shift(rng), shift(rng), shift(rng));
        const std::vector<P> b = Moved(a, m);
        float R[9], T[3];
        ASSERT_TRUE(PtcCalcRT(a.data(), b.data(), static_cast<int>(a.size()), R, T));
        ExpectTransform(R, T, m, 5e-5);
    }
}

TEST(PtcCalcRT, TooFewPairsLeaveOutputsUntouched)
{
    const P a[2] = {P(0, 0, 0), P(1, 0, 0)};
    float R[9], T[3];
    for (float& r : R) r = 7;
    for (float& t : T) t = 7;
    EXPECT_FALSE(PtcCalcRT(a, a, 2, R, T));
    EXPECT_FALSE(PtcCalcRT(a, a, 0, R, T));
    for (float r : R) EXPECT_EQ(r, 7);
    for (float t : T) EXPECT_EQ(t, 7);
}

TEST(PtcICP, RecoversSmallMotion)
{
    struct Case {
        const char* name;
        std::vector<P> src;
        SMotion m;
    };
    const Case cases[] = {
        {"blob", Blob(3000, 11), MakeMotion(1.5, -1, 2, 0.02f, -0.01f, 0.015f)},
        {"plaque", Plaque(P(0.6f, 0.8f, 0), P(-0.48f, 0.36f, 0.8f), 12),
         MakeMotion(0.8, 0.5, -1, 0.01f, 0.005f, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<P> dst = Moved(c.src, c.m);
        float R[9], T[3];
        const double e = PtcICP(c.src.data(), static_cast<int>(c.src.size()), dst.data(),
                                static_cast<int>(dst.size()), false, 1.0, R, T);
        ASSERT_GE(e, 0.0);
        EXPECT_LT(e, 1e-9);
        ExpectTransform(R, T, c.m, 1e-4);
    }
}

TEST(PtcICP, TranslationOnlyIsFoundInTheFirstStep)
{
    // A grid and a shift that float represents exactly: every pair has the
    // same squared distance, so trimming keeps them all.
    std::vector<P> src;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 4; ++k) src.emplace_back(i * 0.25f, j * 0.25f + (i % 2) * 0.125f, k * 0.25f);
    const SMotion m = MakeMotion(0, 0, 0, 1.0f / 64, -1.0f / 128, 1.0f / 32);
    const std::vector<P> dst = Moved(src, m);
    const int n = static_cast<int>(src.size());
    for (double fraction : {1.0, 0.5}) {
        SCOPED_TRACE(fraction);
        float R[9], T[3];
        const double e = PtcICP(src.data(), n, dst.data(), n, false, fraction, R, T);
        ASSERT_GE(e, 0.0);
        EXPECT_LT(e, 1e-11);
        ExpectTransform(R, T, m, 1e-6);
    }
}

TEST(PtcICP, EitherCloudMayBeTheLarger)
{
    // The same shapes with the source larger (the tree then goes over the
    // source and the transform is turned around) and smaller.
    const std::vector<P> full = Blob(2000, 31);
    const std::vector<P> part(full.begin(), full.begin() + 800);
    const SMotion m = MakeMotion(-1, 2, 1, -0.01f, 0.02f, 0.01f);
    const struct {
        const char* name;
        std::vector<P> src;
    } cases[] = {{"source larger", full}, {"source smaller", part}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<P>& other = c.src.size() == full.size() ? part : full;
        const std::vector<P> dst = Moved(other, m);
        float R[9], T[3];
        const double e = PtcICP(c.src.data(), static_cast<int>(c.src.size()), dst.data(),
                                static_cast<int>(dst.size()), false, 1.0, R, T);
        ASSERT_GE(e, 0.0);
        EXPECT_LT(e, 1e-9);
        ExpectTransform(R, T, m, 1e-4);
    }
}

TEST(PtcICP, IdenticalCloudsAndTooFewPoints)
{
    const std::vector<P> a = Blob(100, 41);
    float R[9], T[3];
    EXPECT_EQ(PtcICP(a.data(), 100, a.data(), 100, false, 1.0, R, T), 0.0);
    EXPECT_TRUE(IsIdentity(R, T));

    for (float& r : R) r = 5;
    EXPECT_EQ(PtcICP(a.data(), 2, a.data(), 100, false, 1.0, R, T), -1.0);
    EXPECT_TRUE(IsIdentity(R, T));
    EXPECT_EQ(PtcICP(a.data(), 100, a.data(), 2, true, 1.0, R, T), -1.0);
    EXPECT_TRUE(IsIdentity(R, T));
    EXPECT_EQ(PtcICP(a.data(), 0, a.data(), 0, false, 1.0, R, T), -1.0);
}

TEST(PtcICP, EqualCountsMoveTheSource)
{
    // Every source point sits on a target point, but the target's (0, 0, 3)
    // has no source point near it. With equal counts the source moves, so
    // the first error is 0 and the run stops at once; had the target moved,
    // (0, 0, 3) would pull it away.
    const P src[4] = {P(0, 0, 0), P(0, 0, 0), P(1, 0, 0), P(0, 2, 0)};
    const P dst[4] = {P(0, 0, 0), P(1, 0, 0), P(0, 2, 0), P(0, 0, 3)};
    float R[9], T[3];
    EXPECT_EQ(PtcICP(src, 4, dst, 4, false, 1.0, R, T), 0.0);
    EXPECT_TRUE(IsIdentity(R, T));
    EXPECT_GT(PtcICP(dst, 4, src, 4, false, 1.0, R, T), 0.5);
}

TEST(PtcICP, FractionOutsideOpenUnitIntervalKeepsEveryPair)
{
    const std::vector<P> src = Blob(600, 51);
    const std::vector<P> dst = Moved(src, MakeMotion(1, 1, -1, 0.01f, 0, 0.01f));
    float R1[9], T1[3];
    const double e1 = PtcICP(src.data(), 600, dst.data(), 600, false, 1.0, R1, T1);
    for (double f : {0.0, -0.5, 2.0}) {
        SCOPED_TRACE(f);
        float R[9], T[3];
        EXPECT_EQ(PtcICP(src.data(), 600, dst.data(), 600, false, f, R, T), e1);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(R[i], R1[i]);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(T[i], T1[i]);
    }
}

TEST(PtcICP, TrimmingIgnoresOutliers)
{
    // A tenth of the source points have nothing near them in the target; with
    // every pair kept they drag the fit, trimmed away they do not.
    std::vector<P> src = Blob(2000, 61);
    const SMotion m = MakeMotion(1, -1, 1.5, 0.01f, 0.01f, -0.01f);
    const std::vector<P> dst = Moved(src, m);
    for (int i = 0; i < 200; ++i) src[i * 10].z += 1.5f;

    float R[9], T[3];
    const double e = PtcICP(src.data(), 2000, dst.data(), 2000, false, 0.8, R, T);
    ASSERT_GE(e, 0.0);
    EXPECT_LT(e, 1e-9);
    ExpectTransform(R, T, m, 1e-4);

    float Rall[9], Tall[3];
    ASSERT_GE(PtcICP(src.data(), 2000, dst.data(), 2000, false, 1.0, Rall, Tall), 0.0);
    EXPECT_GT(std::fabs(Tall[2] - m.T[2]), 1e-2);
}

TEST(PtcICP, SurfaceMatchingAlignsResampledSurface)
{
    // The target samples a curved patch densely, the source samples the same
    // patch on another grid: no source point has an exact partner, so only
    // matching to the surface brings the error to nearly zero.
    auto height = [](float x, float y) { return 0.3f * x * x - 0.2f * y * y + 0.1f * x * y; };
    std::vector<P> dst, src;
    for (int i = 0; i <= 80; ++i)
        for (int j = 0; j <= 80; ++j) {
            const float x = -1 + i * 0.025f, y = -1 + j * 0.025f;
            dst.emplace_back(x, y, height(x, y));
        }
    const SMotion m = MakeMotion(0.5, -0.5, 1, 0.004f, -0.003f, 0.005f);
    SMotion inv;
    // Source points are the moved-back resampling, so m maps them onto the
    // surface the target samples.
    float Ri[9];
    MatInverse<float>(m.R, Ri, 3);
    for (int i = 0; i < 9; ++i) inv.R[i] = Ri[i];
    for (int k = 0; k < 3; ++k)
        inv.T[k] = -(Ri[k * 3] * m.T[0] + Ri[k * 3 + 1] * m.T[1] + Ri[k * 3 + 2] * m.T[2]);
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) {
            const float x = -0.7f + i * 0.047f, y = -0.7f + j * 0.047f;
            src.push_back(Apply(inv.R, inv.T, P(x, y, height(x, y))));
        }

    float R[9], T[3];
    const double ePt = PtcICP(src.data(), 900, dst.data(), static_cast<int>(dst.size()), false, 1.0, R, T);
    const double eSurf = PtcICP(src.data(), 900, dst.data(), static_cast<int>(dst.size()), true, 1.0, R, T);
    ASSERT_GE(ePt, 0.0);
    ASSERT_GE(eSurf, 0.0);
    EXPECT_LT(eSurf, ePt / 10);
    for (const P& p : src) {
        const P q = Apply(R, T, p);
        EXPECT_NEAR(q.z, height(q.x, q.y), 2e-3);
    }
}
