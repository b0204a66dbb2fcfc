/*
 * Checks the point, size and line templates: CPt3D ordering, exact equality, normalisation and
 * rotation, CSize3D arithmetic, and CLine3D length setting, point queries, bounding box and moves.
 * Int instantiations are checked for how they truncate results that float and double keep in full.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/geometry3d/Line3D.h"
#include "voq/geometry3d/Pt3D.h"

using namespace VOQ;

namespace {
const double kPi = 3.14159265358979323846;
}

TEST(Pt3D, OrderingIsZThenYThenX)
{
    // z is compared first, so (5, 0, 1) sorts before (0, 0, 2) whatever x holds.
    EXPECT_TRUE(CPt3D<int>(5, 0, 1) < CPt3D<int>(0, 0, 2));
    EXPECT_TRUE(CPt3D<int>(9, 1, 3) < CPt3D<int>(0, 2, 3));
    EXPECT_TRUE(CPt3D<int>(0, 2, 3) < CPt3D<int>(1, 2, 3));
    EXPECT_FALSE(CPt3D<int>(1, 2, 3) < CPt3D<int>(1, 2, 3));

    std::vector<CPt3D<float>> v = {{1, 0, 2}, {0, 5, 1}, {0, 0, 1}, {-1, 0, 2}};
    std::sort(v.begin(), v.end());
    const std::vector<CPt3D<float>> want = {{0, 0, 1}, {0, 5, 1}, {-1, 0, 2}, {1, 0, 2}};
    EXPECT_EQ(v, want);
}

TEST(Pt3D, EqualityIsExact)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CPt3D<float> p(nan, 0, 0);
    // Coordinates are compared with plain ==, so NaN never equals itself, -0 equals 0, and no
    // tolerance applies.
    EXPECT_FALSE(p == p);
    EXPECT_TRUE(p != p);
    EXPECT_TRUE(CPt3D<float>(0, 0, 0) == CPt3D<float>(-0.0f, 0, 0));
    EXPECT_FALSE(CPt3D<float>(0, 0, 0) == CPt3D<float>(1e-30f, 0, 0));
}

TEST(Pt3D, NormalizeTruncatesForInt)
{
    struct Case {
        CPt3D<int> in, out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}}, {{0, -7, 0}, {0, -1, 0}}, {{2, 2, 1}, {0, 0, 0}},
        {{3, 0, 0}, {1, 0, 0}}, {{-2, 0, 0}, {-1, 0, 0}}, {{1, 1, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CPt3D<int> p = c.in;
        EXPECT_EQ(p.Normalize(), c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
    }
    CPt3D<float> z;
    EXPECT_EQ(z.Normalize(), CPt3D<float>(0, 0, 0));
    CPt3D<double> d(3, 0, 4);
    d.Normalize();
    EXPECT_DOUBLE_EQ(d.x, 0.6);
    EXPECT_DOUBLE_EQ(d.z, 0.8);
    // The norm is a double even for int points: √(9 + 16 + 144) = 13.
    EXPECT_DOUBLE_EQ(CPt3D<int>(3, 4, 12).Norm(), 13.0);
    EXPECT_DOUBLE_EQ(CPt3D<int>(3, 4, 12).NormSq(), 169.0);
}

TEST(Pt3D, RotateAboutAxis)
{
    CPt3D<float> pf(1, 0, 0);
    // A positive quarter turn about +z takes +x to +y.
    pf.Rotate(kPi / 2, CPt3D<float>(0, 0, 1), CPt3D<float>(0, 0, 0));
    EXPECT_NEAR(pf.x, 0, 1e-6);
    EXPECT_NEAR(pf.y, 1, 1e-6);
    EXPECT_NEAR(pf.z, 0, 1e-6);

    CPt3D<int> pi(1, 0, 0);
    pi.Rotate(kPi / 2, CPt3D<int>(0, 0, 1), CPt3D<int>(0, 0, 0));
    EXPECT_EQ(pi, CPt3D<int>(0, 1, 0));

    // About (0, 1, 0): x' = x cos + z sin, z' = -x sin + z cos.
    CPt3D<double> pd(1, 0, 0);
    pd.Rotate(kPi / 2, CPt3D<double>(0, 1, 0), CPt3D<double>(0, 0, 0));
    EXPECT_NEAR(pd.x, 0, 1e-12);
    EXPECT_NEAR(pd.z, -1, 1e-12);

    // A pivot off the origin: (2, 1, 5) about the vertical line through (1, 1, 0).
    CPt3D<double> q(2, 1, 5);
    // Relative to the pivot the point is (1, 0, 5); a half turn about z gives (-1, 0, 5), and
    // adding the pivot back gives (0, 1, 5).
    q.Rotate(kPi, CPt3D<double>(0, 0, 1), CPt3D<double>(1, 1, 0));
    EXPECT_NEAR(q.x, 0, 1e-12);
    EXPECT_NEAR(q.y, 1, 1e-12);
    EXPECT_NEAR(q.z, 5, 1e-12);
}

TEST(Pt3D, RotateByMatrix)
{
    // The identity matrix leaves the point in place whatever the centre.
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    CPt3D<float> p(1.5f, -2.25f, 7);
    p.Rotate(id, CPt3D<float>(10, 20, 30));
    EXPECT_EQ(p, CPt3D<float>(1.5f, -2.25f, 7));

    // Maps (1, 0, 0) to (-0.5, 0.9, 0): the int point truncates to the origin.
    const double m[9] = {-0.5, 0, 0, 0.9, 0, 0, 0, 0, 1};
    CPt3D<int> pi(1, 0, 0);
    // The matrix is read row by row: x' = -0.5 and y' = 0.9 both truncate to 0.
    pi.Rotate(m, CPt3D<int>(0, 0, 0));
    EXPECT_EQ(pi, CPt3D<int>(0, 0, 0));

    // A quarter turn about z around the centre (1, 1, 0).
    const double q[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    CPt3D<int> r(2, 1, 4);
    // Relative to the centre, (1, 0, 4) turns to (0, 1, 4), and adding (1, 1, 0) gives (1, 2, 4).
    r.Rotate(q, CPt3D<int>(1, 1, 0));
    EXPECT_EQ(r, CPt3D<int>(1, 2, 4));
}

TEST(Size3D, Members)
{
    // Negative extents are kept: MinDim is -2 and the volume is 4 * -2 * 3 = -24.
    const CSize3D<int> s(4, -2, 3);
    EXPECT_EQ(s.MinDim(), -2);
    EXPECT_EQ(s.MaxDim(), 4);
    EXPECT_EQ(s.Volume(), -24);
    EXPECT_EQ(s + CSize3D<int>(1, 1, 1), CSize3D<int>(5, -1, 4));
    EXPECT_NE(s, CSize3D<int>(4, -2, 2));
    CSize3D<double> d;
    d.SetSize(0.5, 2, 4);
    EXPECT_DOUBLE_EQ(d.Volume(), 4.0);
}

TEST(Line3D, SetLengthModes)
{
    struct Case {
        CLine3D<int> in;
        double len;
        int mode;
        CLine3D<int> out;
    };
    // Mode 0 keeps the start, 1 the centre, 2 the end; here 7 acts as 2 and -3 as 0, and a
    // negative length collapses the line onto its start.
    const Case cases[] = {
        {{0, 0, 0, 10, 0, 0}, 4, 0, {0, 0, 0, 4, 0, 0}},
        {{0, 0, 0, 10, 0, 0}, 4, 1, {3, 0, 0, 7, 0, 0}},
        {{0, 0, 0, 10, 0, 0}, 4, 2, {6, 0, 0, 10, 0, 0}},
        {{0, 0, 0, 0, 0, 10}, 4, 1, {0, 0, 3, 0, 0, 7}},
        {{0, 0, 0, 10, 0, 0}, -1, 0, {0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 10, 0, 0}, 4, 7, {6, 0, 0, 10, 0, 0}},
        {{0, 0, 0, 10, 0, 0}, 4, -3, {0, 0, 0, 4, 0, 0}},
        // Degenerate: laid out along x.
        {{1, 2, 3, 1, 2, 3}, 4, 0, {1, 2, 3, 5, 2, 3}},
        {{1, 2, 3, 1, 2, 3}, 4, 1, {3, 2, 3, -1, 2, 3}},
        {{1, 2, 3, 1, 2, 3}, 4, 2, {-3, 2, 3, 1, 2, 3}},
        {{1, 2, 3, 1, 2, 3}, 5, 1, {3, 2, 3, -1, 2, 3}},
    };
    for (const Case& c : cases) {
        CLine3D<int> l = c.in;
        l.SetLength(c.len, c.mode);
        EXPECT_EQ(l, c.out) << "len " << c.len << " mode " << c.mode << " got " << l.start.x << ","
                            << l.start.z << " " << l.end.x << "," << l.end.z;
    }

    CLine3D<float> f(0, 0, 0, 3, 4, 0);
    // Direction (0.6, 0.8) from length 5; half of 10 about the centre (1.5, 2) is ±(3, 4), giving
    // (-1.5, -2) and (4.5, 6).
    f.SetLength(10, 1);
    EXPECT_FLOAT_EQ(f.start.x, -1.5f);
    EXPECT_FLOAT_EQ(f.start.y, -2.0f);
    EXPECT_FLOAT_EQ(f.end.x, 4.5f);
    EXPECT_FLOAT_EQ(f.end.y, 6.0f);
    EXPECT_NEAR(f.Length(), 10.0, 1e-6);
}

TEST(Line3D, GetPointAtAndFoot)
{
    const CLine3D<int> l(0, 0, 0, 10, 0, 0);
    CPt3D<int> out(9, 9, 9);
    // A zero-length line fails and leaves the output unchanged.
    EXPECT_FALSE(CLine3D<int>(1, 1, 1, 1, 1, 1).GetPointAt(1.0, &out));
    EXPECT_EQ(out, CPt3D<int>(9, 9, 9));
    // The argument is a distance from the start along the line, so -5 and 15 extend past both
    // ends.
    ASSERT_TRUE(l.GetPointAt(-5, &out));
    EXPECT_EQ(out, CPt3D<int>(-5, 0, 0));
    ASSERT_TRUE(l.GetPointAt(15, &out));
    EXPECT_EQ(out, CPt3D<int>(15, 0, 0));

    EXPECT_EQ(l.PerpendicularFoot(CPt3D<int>(5, 5, 0)), CPt3D<int>(5, 0, 0));
    // The foot is taken on the unbounded line, so (20, 1, 0) maps to (20, 0, 0) beyond the end.
    EXPECT_EQ(l.PerpendicularFoot(CPt3D<int>(20, 1, 0)), CPt3D<int>(20, 0, 0));
    EXPECT_EQ(CLine3D<int>(2, 2, 2, 2, 2, 2).PerpendicularFoot(CPt3D<int>(5, 5, 0)), CPt3D<int>(2, 2, 2));
    // (2, 0, 7) projects onto direction (2, 2, 0) at t = 4 / 8 = 0.5, giving (1, 1, 0).
    const CPt3D<float> ff = CLine3D<float>(0, 0, 0, 2, 2, 0).PerpendicularFoot(CPt3D<float>(2, 0, 7));
    EXPECT_FLOAT_EQ(ff.x, 1.0f);
    EXPECT_FLOAT_EQ(ff.y, 1.0f);
    EXPECT_FLOAT_EQ(ff.z, 0.0f);
}

TEST(Line3D, CenterBoxAndMoves)
{
    EXPECT_EQ(CLine3D<int>(-3, 0, 0, 0, 0, 0).Center(), CPt3D<int>(-1, 0, 0));
    EXPECT_EQ(CLine3D<float>(-3, 0, 0, 0, 0, 0).Center(), CPt3D<float>(-1.5f, 0, 0));

    // Each axis is sorted into low and high, and the high corner (5, 3, 7) falls outside by the
    // half-open rule.
    const CCube<int> b = CLine3D<int>(5, 1, 7, 2, 3, 4).BoundingCube();
    EXPECT_EQ(b, CCube<int>(2, 1, 4, 5, 3, 7));
    EXPECT_FALSE(b.PtIn(5, 3, 7));

    CLine3D<int> l(0, 0, 0, 4, 2, 0);
    // The old centre (2, 1, 0) moves to (10, 10, 10), a shift of (8, 9, 10) on both ends.
    l.SetCenter(CPt3D<int>(10, 10, 10));
    EXPECT_EQ(l, CLine3D<int>(8, 9, 10, 12, 11, 10));
    EXPECT_TRUE(l.IsValid());
    EXPECT_FALSE(CLine3D<float>(1, 2, 3, 1, 2, 3).IsValid());
    // The length is √(4 + 9 + 36) = 7.
    EXPECT_DOUBLE_EQ(CLine3D<int>(0, 0, 0, 2, 3, 6).Length(), 7.0);

    CLine3D<int> r(1, 2, 3, 3, 2, 1);
    // About (1, 0, 1) with factors (-1, 2, 0.5): the start (0, 2, 2) relative becomes (0, 4, 1),
    // so (1, 4, 2); the end (2, 2, 0) becomes (-2, 4, 0), so (-1, 4, 1).
    r.Rescale(-1, 2, 0.5, CPt3D<int>(1, 0, 1));
    EXPECT_EQ(r, CLine3D<int>(1, 4, 2, -1, 4, 1));
}
