/*
 * Checks stereo reconstruction and rotation-axis fitting through their visible results. CStereo
 * must be given a nonzero image size before CalcPt3DMap succeeds, and SetCameraInfo fills only
 * slots 0 and 1. With two cameras from MakeCamera and image points passed through
 * metrotest::Distort, the map must return the original 3D points for both zero and negative radial
 * distortion. CRotAxis gets point sets and copies turned about a known axis, and Calculate must
 * recover the axis, stay close under small noise, and leave its outputs unchanged when it refuses.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "MetrologyTestUtil.h"
#include "voq/metrology/Projective.h"
#include "voq/metrology/Stereo.h"

using namespace VOQ;
using metrotest::MakeCamera;
using metrotest::Project;

namespace {

using P2 = CPt2D<double>;
using P3 = CPt3D<double>;

// Only ay, tx and the distortion vary between calls. The other MakeCamera arguments are fixed, so
// both stereo cameras share them.
SCameraInfo Camera(double ay, double tx, double k, const P2& c)
{
    SCameraInfo info;
    MakeCamera(800, 320, 240, 0.05, ay, tx, 0.1, 6.0, info.dCamMat);
    info.dRadDist = k;
    info.ptRadCenter = c;
    return info;
}

} // namespace

TEST(Stereo, SizeAndCameraGuards)
{
    CStereo st;
    P2 a(1, 1), b(2, 2);
    P3 r(7, 7, 7);
    // No image size has been set yet, so the map is refused.
    EXPECT_FALSE(st.CalcPt3DMap(&a, &b, &r, 1, 1));
    st.SetImageSize(0, 480);
    // A zero width is refused as well.
    EXPECT_FALSE(st.CalcPt3DMap(&a, &b, &r, 1, 1));
    st.SetImageSize(640, 480);
    // With a valid size, a point grid with zero columns succeeds but writes nothing, so r keeps
    // its seeded 7.
    EXPECT_TRUE(st.CalcPt3DMap(&a, &b, &r, 0, 5));
    EXPECT_EQ(r.x, 7);

    const SCameraInfo cam = Camera(0.1, 0, 0.2, P2(1, 2));
    st.SetCameraInfo(2, cam);
    // Indices 2 and -1 are out of range and are ignored, so every slot still holds a zero
    // distortion.
    st.SetCameraInfo(-1, cam);
    for (const SCameraInfo& c : st.camInfo) EXPECT_EQ(c.dRadDist, 0);
    st.SetCameraInfo(1, cam);
    EXPECT_EQ(st.camInfo[1].dRadDist, 0.2);
    EXPECT_EQ(st.camInfo[0].dRadDist, 0);
}

TEST(Stereo, MapMatchesTriangulationAndUndoesDistortion)
{
    // This is the same size-derived normalisation CStereo works with, so points distorted here are
    // the ones the map has to undo.
    const double r2 = RadialNormR2(640, 480);
    for (double k : {0.0, -0.05}) {
        const SCameraInfo c0 = Camera(0.15, -0.5, k, P2(330, 230));
        // The second camera gets half the first one's distortion and its own centre, so each
        // camera's correction is checked separately.
        const SCameraInfo c1 = Camera(-0.15, 0.5, k * 0.5, P2(310, 250));
        CStereo st;
        st.SetImageSize(640, 480);
        st.SetCameraInfo(0, c0);
        st.SetCameraInfo(1, c1);
        std::vector<P3> X;
        std::vector<P2> a, b;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                // Twelve points on a 4 x 3 lattice, with depth rising from 0 to 0.5 along the
                // diagonal.
                X.emplace_back(0.3 * j - 0.4, 0.25 * i - 0.3, 0.1 * (i + j));
                a.push_back(metrotest::Distort(Project(c0.dCamMat, X.back()), k, c0.ptRadCenter, r2));
                b.push_back(metrotest::Distort(Project(c1.dCamMat, X.back()), k * 0.5, c1.ptRadCenter, r2));
            }
        std::vector<P3> out(X.size());
        // Width 4 and height 3 must multiply to the twelve correspondences in a, b and out.
        ASSERT_TRUE(st.CalcPt3DMap(a.data(), b.data(), out.data(), 4, 3));
        for (size_t i = 0; i < X.size(); ++i) {
            EXPECT_NEAR(out[i].x, X[i].x, 1e-9) << k;
            EXPECT_NEAR(out[i].y, X[i].y, 1e-9) << k;
            EXPECT_NEAR(out[i].z, X[i].z, 1e-9) << k;
            // Without distortion the map must give exactly what Calc3DFrom2D gives, bit for bit,
            // for x and z.
            if (k == 0) {
                P3 ref;
                ASSERT_TRUE(Calc3DFrom2D<double>(c0.dCamMat, c1.dCamMat, a[i], b[i], &ref, nullptr));
                EXPECT_EQ(out[i].x, ref.x);
                EXPECT_EQ(out[i].z, ref.z);
            }
        }
    }
}

namespace {

// Points turned by angle about the vertical line through (px, 0, pz),
// right-handed about (0, 1, 0).
std::vector<P3> Turn(const std::vector<P3>& pts, double angle, double px, double pz)
{
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<P3> out;
    for (const P3& p : pts) {
        const double dx = p.x - px, dz = p.z - pz;
        // For example, an angle of 0 gives c = 1 and s = 0, so every point comes back unchanged.
        out.emplace_back(px + dx * c + dz * s, p.y, pz - dx * s + dz * c);
    }
    return out;
}

} // namespace

TEST(RotAxis, RecoversVerticalAxis)
{
    CRotAxis ax;
    EXPECT_TRUE(ax.vptA.empty());
    EXPECT_EQ(ax.dRotAngle, 0);
    const std::vector<P3> a = {P3(0, 0, 0), P3(4, 10, 1), P3(-1, 30, 8), P3(6, 55, 3), P3(1, 80, -2)};
    ax.SetPoints(a, Turn(a, 0.3, 2, 5), 0.3);
    P3 dir, pt;
    ASSERT_TRUE(ax.Calculate(&dir, &pt));
    EXPECT_NEAR(pt.x, 2, 1e-6);
    // For a vertical axis, the returned point lies exactly on y = 0.
    EXPECT_EQ(pt.y, 0);
    EXPECT_NEAR(pt.z, 5, 1e-6);
    EXPECT_NEAR(dir.x, 0, 1e-8);
    EXPECT_NEAR(dir.y, 1, 1e-8);
    EXPECT_NEAR(dir.z, 0, 1e-8);
    // The static pointer is cleared again once Calculate returns.
    EXPECT_EQ(CRotAxis::s_ppt, nullptr);

    // A leaning axis: from (1, 0, 2) to (3, 100, 1), the fit finds it from the
    // bisecting-plane start.
    P3 d(2, 100, -1);
    d.Normalize();
    std::vector<P3> b;
    for (const P3& p : a) {
        P3 q = p;
        // Each point is turned 0.4 about the unit direction d through (1, 0, 2).
        q.Rotate(0.4, d, P3(1, 0, 2));
        b.push_back(q);
    }
    ax.SetPoints(a, b, 0.4);
    ASSERT_TRUE(ax.Calculate(&dir, &pt));
    // The point found is where the axis crosses y = 0, which is its start (1, 0, 2).
    EXPECT_NEAR(pt.x, 1, 1e-5);
    EXPECT_NEAR(pt.z, 2, 1e-5);
    EXPECT_NEAR(dir.x, d.x, 1e-7);
    EXPECT_NEAR(dir.y, d.y, 1e-7);
    EXPECT_NEAR(dir.z, d.z, 1e-7);
}

TEST(RotAxis, NoisyPointsStayNearTheAxis)
{
    std::vector<P3> a;
    for (int i = 0; i < 12; ++i) a.emplace_back(10 * std::cos(i * 0.7), 8.0 * i, 10 * std::sin(i * 0.7));
    std::vector<P3> b = Turn(a, 0.35, -4, 7);
    // The offsets are at most 0.02, well inside the 0.1 tolerance on the axis position.
    const double noise[3] = {0.01, -0.02, 0.015};
    for (size_t i = 0; i < b.size(); ++i) {
        b[i].x += noise[i % 3];
        b[i].z -= noise[(i + 1) % 3];
    }
    CRotAxis ax;
    ax.SetPoints(a, b, 0.35);
    P3 dir, pt;
    ASSERT_TRUE(ax.Calculate(&dir, &pt));
    EXPECT_NEAR(pt.x, -4, 0.1);
    EXPECT_NEAR(pt.z, 7, 0.1);
    EXPECT_NEAR(dir.y, 1, 1e-4);
}

TEST(RotAxis, RefusalsLeaveResultsUntouched)
{
    CRotAxis ax;
    P3 dir(9, 9, 9), pt(8, 8, 8);
    EXPECT_FALSE(ax.Calculate(&dir, &pt)); // no points

    const std::vector<P3> three = {P3(0, 0, 0), P3(1, 0, 0), P3(0, 0, 1)};
    const std::vector<P3> four = {P3(0, 0, 0), P3(1, 0, 0), P3(0, 0, 1), P3(1, 1, 1)};
    ax.SetPoints(three, Turn(three, 0.2, 0, 0), 0.2);
    // Point sets of 3 and 4 do not match, so the call is rejected and the earlier angle and points
    // remain.
    ax.SetPoints(three, four, 0.7);
    EXPECT_EQ(ax.dRotAngle, 0.2);
    EXPECT_EQ(ax.vptB.size(), 3u);
    // Passing the object's own vectors back in is allowed and changes only the angle.
    ax.SetPoints(ax.vptA, ax.vptB, 0.25); // own members: only the angle changes
    EXPECT_EQ(ax.dRotAngle, 0.25);
    EXPECT_EQ(ax.vptA.size(), 3u);

    // One pair: no two bisecting planes to cross.
    const std::vector<P3> one = {P3(1, 0, 0)};
    ax.SetPoints(one, Turn(one, 0.2, 0, 0), 0.2);
    EXPECT_FALSE(ax.Calculate(&dir, &pt));
    // Unmoved points give no planes at all.
    ax.SetPoints(three, three, 0.2);
    EXPECT_FALSE(ax.Calculate(&dir, &pt));
    // After every refusal, dir and pt still hold their seeded 9 and 8.
    EXPECT_EQ(dir.x, 9);
    EXPECT_EQ(pt.x, 8);
}
