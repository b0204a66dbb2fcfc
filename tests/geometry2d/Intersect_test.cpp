#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/geometry2d/Intersect.h"

using namespace VOQ;

namespace {

struct SegCase {
    int p[4];
    int q[4];
    int code;
};

// Crossing codes of two segments, run through every instance.
const SegCase kSegCases[] = {
    {{0, 0, 10, 0}, {5, -5, 5, 5}, 1},                                       // proper crossing
    {{0, 0, 10, 0}, {10, 0, 10, 5}, 13},                                     // P's end on Q, Q's start on P
    {{0, 0, 10, 0}, {5, 0, 5, 5}, 9},                                        // T: Q starts inside P
    {{0, 0, 10, 0}, {5, 5, 5, 0}, 17},                                       // T: Q ends inside P
    {{5, 0, 5, 5}, {0, 0, 10, 0}, 3},                                        // P starts inside Q
    {{5, 5, 5, 0}, {0, 0, 10, 0}, 5},                                        // P ends inside Q
    {{0, 0, 10, 0}, {0, 0, 0, 5}, 11},                                       // shared start
    {{0, 0, 10, 0}, {0, 5, 0, 0}, 19},                                       // P's start is Q's end
    {{0, 0, 10, 0}, {10, 5, 10, 0}, 21},                                     // shared end
    {{0, 0, 1, 0}, {1, 0, 1, 1}, 13},    {{0, 0, 10, 0}, {20, 0, 30, 0}, 0}, // collinear, apart
    {{0, 0, 10, 0}, {5, 0, 30, 0}, -1},                                      // collinear, overlapping
    {{2, 0, 3, 0}, {0, 0, 10, 0}, 0},                                        // only Q's ends are tested
    {{0, 0, 10, 0}, {2, 0, 3, 0}, -1},   {{0, 0, 2, 0}, {2, 0, 3, 0}, -1},   // collinear, touching ends
    {{0, 0, 0, 10}, {0, 5, 0, 20}, -1},                                      // collinear along y
    {{0, 0, 10, 0}, {0, 1, 10, 1}, 0},                                       // parallel
    {{0, 0, 1, 0}, {5, -1, 5, 1}, 0},  // Q's line cuts P's line beyond P
    {{0, 0, 10, 0}, {5, 1, 5, 4}, 0},  // P's line cuts beyond Q
    {{3, 3, 3, 3}, {0, 0, 10, 0}, -2}, // degenerate P
    {{0, 0, 10, 0}, {4, 4, 4, 4}, -2}, // degenerate Q
};

template <class T> CLine2D<T> Seg(const int* c)
{
    return CLine2D<T>(static_cast<T>(c[0]), static_cast<T>(c[1]), static_cast<T>(c[2]), static_cast<T>(c[3]));
}

template <class T> class IntsecTyped : public ::testing::Test {};
using CoordTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(IntsecTyped, CoordTypes);

TYPED_TEST(IntsecTyped, SegmentCodes)
{
    for (const SegCase& c : kSegCases) {
        EXPECT_EQ(IntsecSegSeg(Seg<TypeParam>(c.p), Seg<TypeParam>(c.q)), c.code)
            << c.p[0] << "," << c.p[1] << "-" << c.p[2] << "," << c.p[3] << " vs " << c.q[0] << "," << c.q[1]
            << "-" << c.q[2] << "," << c.q[3];
    }
}

TYPED_TEST(IntsecTyped, IntersectWritesCrossingOrTouchingEnd)
{
    using T = TypeParam;
    const CPt2D<T> sentinel(static_cast<T>(-77), static_cast<T>(-77));
    struct Want {
        int c;
        int p[4];
        int q[4];
        int x, y;
    } cases[] = {
        {1, {0, 0, 10, 10}, {0, 10, 10, 0}, 5, 5},    {3, {5, 0, 5, 5}, {0, 0, 10, 0}, 5, 0}, // P's start
        {13, {0, 0, 10, 0}, {10, 0, 10, 5}, 10, 0}, // P's end before Q's start
        {9, {0, 0, 10, 0}, {5, 0, 5, 5}, 5, 0},     // Q's start
        {17, {0, 0, 10, 0}, {5, 5, 5, 0}, 5, 0},    // Q's end
        {-1, {0, 0, 10, 0}, {5, 0, 30, 0}, -77, -77}, {0, {0, 0, 10, 0}, {20, 0, 30, 0}, -77, -77},
        {-2, {0, 0, 0, 0}, {20, 0, 30, 0}, -77, -77},
    };
    for (const Want& w : cases) {
        CPt2D<T> out = sentinel;
        EXPECT_EQ(Intersect(Seg<T>(w.p), Seg<T>(w.q), &out), w.c);
        EXPECT_EQ(out, CPt2D<T>(static_cast<T>(w.x), static_cast<T>(w.y))) << "code " << w.c;
    }
}

TEST(Intersect, IntCrossingTruncates)
{
    CPt2D<int> out;
    EXPECT_EQ((Intersect<int, int>(CLine2D<int>(0, 0, 5, 5), CLine2D<int>(0, 5, 5, 0), &out)), 1);
    EXPECT_EQ(out, CPt2D<int>(2, 2));
    CPt2D<float> f;
    EXPECT_EQ(Intersect(CLine2D<float>(0, 0, 5, 5), CLine2D<float>(0, 5, 5, 0), &f), 1);
    EXPECT_EQ(f, CPt2D<float>(2.5f, 2.5f));
}

TEST(Intersect, LineEquations)
{
    struct Case {
        double a1, b1, c1, a2, b2, c2;
        int code;
        double x, y;
    } cases[] = {
        {1, 1, 2, 1, -1, 0, 1, 1, 1},   {1, 0, 1, 1, 0, 2, 0, -9, -9}, // distinct vertical lines never meet
        {1, 0, 1, 2, 0, 2, -1, -9, -9},                                // the same vertical line twice
        {0, 1, 1, 0, 1, 2, 0, -9, -9},                                 // distinct horizontal lines
        {1, 1, 1, 2, 2, 2, -1, -9, -9},                                // the same slanted line
        {0, 0, 1, 1, 0, 2, -2, -9, -9}, {1, 0, 1, 0, 0, 0, -2, -9, -9},
    };
    for (const Case& c : cases) {
        CPt2D<double> p(-9, -9);
        EXPECT_EQ(Intersect(c.a1, c.b1, c.c1, c.a2, c.b2, c.c2, &p), c.code);
        EXPECT_EQ(p, CPt2D<double>(c.x, c.y));
    }
    CPt2D<int> pi;
    EXPECT_EQ(Intersect(1, 0, 2.5, 0, 1, -2.5, &pi), 1);
    EXPECT_EQ(pi, CPt2D<int>(3, -3)); // half away from zero
}

TEST(IntsecSegLnEqu, CodesAndPoints)
{
    struct Case {
        double seg[4];
        double a, b, c;
        int code;
        double x, y;
    } cases[] = {
        {{0, 0, 2, 2}, 1, 0, 1, 1, 1, 1},
        {{0, 0, 2, 2}, 1, 0, 2, 5, 2, 2},
        {{0, 0, 2, 2}, 1, 0, 0, 3, 0, 0},
        {{0, 0, 2, 2}, 1, -1, 0, -1, -9, -9},
        {{0, 0, 2, 2}, 1, 0, 5, 0, -9, -9},
        {{0, 0, 2, 2}, 0, 0, 1, -2, -9, -9},
        {{1, 1, 1, 1}, 1, 0, 1, -2, -9, -9},
        {{1, 3, 5, 3}, 1, 0, 2, 1, 2, 3}, // segment line not through the origin
        {{-2, 0, 0, 2}, 0, 1, 1, 1, -1, 1},
    };
    for (const Case& c : cases) {
        CPt2D<double> p(-9, -9);
        CLine2D<double> s(c.seg[0], c.seg[1], c.seg[2], c.seg[3]);
        EXPECT_EQ(IntsecSegLnEqu(s, c.a, c.b, c.c, &p), c.code);
        EXPECT_EQ(p, CPt2D<double>(c.x, c.y));
    }
    // The int instance rounds the crossing (1.5, 0.5) half away from zero.
    CPt2D<int> pi;
    EXPECT_EQ(IntsecSegLnEqu(CLine2D<int>(0, 0, 3, 1), 1, 0, 1.5, &pi), 1);
    EXPECT_EQ(pi, CPt2D<int>(2, 1));
    CPt2D<float> pf;
    EXPECT_EQ(IntsecSegLnEqu(CLine2D<float>(0, 0, 3, 1), 1, 0, 1.5, &pf), 1);
    EXPECT_EQ(pf, CPt2D<float>(1.5f, 0.5f));
}

TEST(IntsecLnRc, SegmentAgainstRectangle)
{
    CRect<int> rc(0, 0, 10, 10);
    CPt2D<int> p1(-1, -1), p2(-1, -1);
    EXPECT_EQ((IntsecLnRc<int, int>(CLine2D<int>(-5, 5, 15, 5), rc, &p1, &p2)), 2);
    EXPECT_EQ(p1, CPt2D<int>(0, 5));
    EXPECT_EQ(p2, CPt2D<int>(10, 5));
    EXPECT_EQ(IntsecLnRc(CLine2D<int>(15, 5, -5, 5), rc, &p1, &p2), 2);
    EXPECT_EQ(p1, CPt2D<int>(10, 5));
    EXPECT_EQ(p2, CPt2D<int>(0, 5));
    EXPECT_EQ(IntsecLnRc(CLine2D<int>(5, 5, 15, 5), rc, &p1, &p2), 1);
    EXPECT_EQ(p1, CPt2D<int>(10, 5));
    EXPECT_EQ(IntsecLnRc(CLine2D<int>(2, 2, 8, 8), rc, &p1, &p2), 0);
    // Through two corners: each corner is met by two edges.
    EXPECT_EQ(IntsecLnRc(CLine2D<int>(15, 15, -5, -5), rc, &p1, &p2), 2);
    EXPECT_EQ(p1, CPt2D<int>(10, 10));
    EXPECT_EQ(p2, CPt2D<int>(0, 0));
}

TEST(IntsecLnRc, LineAgainstRectangle)
{
    CRect<double> rc(0, 0, 10, 10);
    CLine2D<double> out(-1, -1, -1, -1);
    EXPECT_TRUE(IntsecLnRc(0, 1, 5, rc, &out));
    EXPECT_EQ(out, CLine2D<double>(0, 5, 10, 5));
    EXPECT_TRUE(IntsecLnRc(0, 1, 0, rc, &out)); // along the top edge
    EXPECT_EQ(out, CLine2D<double>(0, 0, 10, 0));
    out = CLine2D<double>(-1, -1, -1, -1);
    EXPECT_FALSE(IntsecLnRc(1, 1, 0, rc, &out)); // touches the corner (0, 0)
    EXPECT_FALSE(IntsecLnRc(1, 0, 20, rc, &out));
    EXPECT_EQ(out, CLine2D<double>(-1, -1, -1, -1));
    CLine2D<int> oi;
    EXPECT_TRUE(IntsecLnRc(1, -1, 0, CRect<int>(0, 0, 10, 10), &oi)); // the diagonal
    EXPECT_EQ(oi, CLine2D<int>(0, 0, 10, 10));
}

TEST(IntsecLnRc, ClipToIntegerRectangle)
{
    CRect<int> rc(0, 0, 10, 10);
    CLine2D<double> s(-5, 5, 15, 5);
    EXPECT_TRUE(IntsecLnRc(rc, &s));
    EXPECT_EQ(s, CLine2D<double>(0, 5, 9, 5));
    s = CLine2D<double>(1, 1, 8, 9);
    EXPECT_TRUE(IntsecLnRc(rc, &s));
    EXPECT_EQ(s, CLine2D<double>(1, 1, 8, 9));
    s = CLine2D<double>(5, 5, 5, 20);
    EXPECT_TRUE(IntsecLnRc(rc, &s));
    EXPECT_EQ(s, CLine2D<double>(5, 5, 5, 9));
    s = CLine2D<double>(-5, -1, 15, -1);
    EXPECT_FALSE(IntsecLnRc(rc, &s));
    EXPECT_EQ(s, CLine2D<double>(-5, -1, 15, -1));
    // Touching the corner (0, 0) from outside keeps nothing inside.
    s = CLine2D<double>(-5, 5, 5, -5);
    EXPECT_FALSE(IntsecLnRc(rc, &s));
    EXPECT_EQ(s, CLine2D<double>(-5, 5, 5, -5));
    CLine2D<int> si(-5, 5, 15, 5);
    EXPECT_TRUE(IntsecLnRc(rc, &si));
    EXPECT_EQ(si, CLine2D<int>(0, 5, 9, 5));
}

TEST(IntsecLnRc, ClipToOnePixelRowOrColumn)
{
    // A one-row rectangle has its top and bottom edges on one line: a segment
    // crossing the row keeps the one point where it crosses.
    CLine2D<double> s(2, -4, 2, 4);
    EXPECT_TRUE(IntsecLnRc(CRect<int>(0, 0, 9, 1), &s));
    EXPECT_EQ(s, CLine2D<double>(2, 0, 2, 0));
    s = CLine2D<double>(-4, 3, 4, 3);
    EXPECT_TRUE(IntsecLnRc(CRect<int>(0, 0, 1, 9), &s));
    EXPECT_EQ(s, CLine2D<double>(0, 3, 0, 3));
    // Passing beside the column still misses it.
    s = CLine2D<double>(-4, 12, 4, 12);
    EXPECT_FALSE(IntsecLnRc(CRect<int>(0, 0, 1, 9), &s));
}

const CPt2D<double> kDiamond[] = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
const CPt2D<double> kSquare[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(IntsecLnPy, SegmentCrossingsAndVertexRule)
{
    std::vector<CPt2D<double>> pts;
    std::vector<int> idx;
    // Proper crossings of two edges.
    EXPECT_EQ((IntsecLnPy<double, double>(CLine2D<double>(-5, 5, 15, 5), kSquare, 4, true, &pts, &idx)), 2);
    EXPECT_EQ(pts, (std::vector<CPt2D<double>>{{10, 5}, {0, 5}}));
    EXPECT_EQ(idx, (std::vector<int>{1, 3}));
    // Through two vertices where the outline changes sides: once each.
    EXPECT_EQ(IntsecLnPy(CLine2D<double>(-5, 5, 15, 5), kDiamond, 4, true, &pts, &idx), 2);
    EXPECT_EQ(pts, (std::vector<CPt2D<double>>{{10, 5}, {0, 5}}));
    EXPECT_EQ(idx, (std::vector<int>{1, 3}));
    // Touching a vertex from one side, running along an edge, ending on it.
    EXPECT_EQ(IntsecLnPy(CLine2D<double>(-5, 0, 15, 0), kDiamond, 4, true, &pts, nullptr), 0);
    EXPECT_EQ(IntsecLnPy(CLine2D<double>(-5, 0, 15, 0), kSquare, 4, true, &pts, &idx), 0);
    EXPECT_EQ(IntsecLnPy(CLine2D<double>(5, 5, 10, 5), kSquare, 4, true, &pts, &idx), 0);
    // Closing edge only counts when closed.
    EXPECT_EQ(IntsecLnPy(CLine2D<double>(-5, 5, 15, 5), kSquare, 4, false, &pts, &idx), 1);
    // A collinear run before the vertex is passed over.
    const CPt2D<double> run[] = {{0, -5}, {0, 0}, {5, 0}, {5, 5}};
    EXPECT_EQ(IntsecLnPy(CLine2D<double>(-5, 0, 15, 0), run, 4, false, &pts, &idx), 1);
    EXPECT_EQ(pts[0], CPt2D<double>(5, 0));
    EXPECT_EQ(idx[0], 2);
    EXPECT_EQ(IntsecLnPy(CLine2D<double>(-5, 0, 15, 0), run, 0, false, &pts, &idx), 0);
}

TEST(IntsecLnPy, NthCrossing)
{
    CLine2D<int> seg(-5, 5, 15, 5);
    const CPt2D<int> sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    CPt2D<int> p;
    int i = -5;
    EXPECT_TRUE(IntsecLnPy(seg, sq, 4, true, 1, &p, &i));
    EXPECT_EQ(p, CPt2D<int>(10, 5));
    EXPECT_EQ(i, 1);
    EXPECT_TRUE(IntsecLnPy(seg, sq, 4, true, 2, &p, &i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(IntsecLnPy(seg, sq, 4, true, -1, &p, nullptr));
    EXPECT_EQ(p, CPt2D<int>(0, 5));
    EXPECT_TRUE(IntsecLnPy(seg, sq, 4, true, -2, &p, &i));
    EXPECT_EQ(i, 1);
    EXPECT_FALSE(IntsecLnPy(seg, sq, 4, true, 0, &p, &i));
    EXPECT_FALSE(IntsecLnPy(seg, sq, 4, true, 3, &p, &i));
    EXPECT_FALSE(IntsecLnPy(seg, sq, 0, true, 1, &p, &i));
    // The most negative count asks for far more crossings than there are.
    EXPECT_FALSE(IntsecLnPy(seg, sq, 4, true, std::numeric_limits<int>::min(), &p, &i));
}

TEST(IntsecLnPy, LineEquationForms)
{
    std::vector<CPt2D<double>> pts;
    std::vector<int> idx;
    EXPECT_EQ((IntsecLnPy<double, double>(0, 1, 5, kDiamond, 4, true, &pts, &idx)), 2);
    EXPECT_EQ(pts, (std::vector<CPt2D<double>>{{10, 5}, {0, 5}}));
    EXPECT_EQ(idx, (std::vector<int>{1, 3}));
    EXPECT_EQ(IntsecLnPy(0, 1, 0, kDiamond, 4, true, &pts, &idx), 0);     // touches the top vertex
    EXPECT_EQ(IntsecLnPy(0, 1, 5, kDiamond, 4, false, &pts, nullptr), 1); // first vertex of open never
    CPt2D<double> p;
    int i = 0;
    EXPECT_TRUE(IntsecLnPy(1, 0, 2, kSquare, 4, true, -1, &p, &i));
    EXPECT_EQ(p, CPt2D<double>(2, 10));
    EXPECT_EQ(i, 2);
    const CPt2D<float> tri[] = {{0, 0}, {4, 0}, {0, 4}};
    std::vector<CPt2D<float>> pf;
    EXPECT_EQ(IntsecLnPy(1, 0, 1, tri, 3, true, &pf, nullptr), 2);
}

TEST(CrossAtVertex, SidesAtMeetingVertex)
{
    const CPt2D<double> horiz[] = {{-5, 0}, {0, 0}, {5, 0}};
    const CPt2D<double> vert[] = {{0, -5}, {0, 0}, {0, 5}};
    const CPt2D<double> vee[] = {{-3, -5}, {0, 0}, {3, -5}};
    EXPECT_TRUE(CrossAtVertex(horiz, 3, false, horiz + 1, vert, 3, false, vert + 1));
    EXPECT_FALSE(CrossAtVertex(horiz, 3, false, horiz + 1, vee, 3, false, vee + 1));
    // The first vertex of an open polyline has no previous vertex.
    const CPt2D<double> start[] = {{0, 0}, {0, 5}};
    EXPECT_FALSE(CrossAtVertex(horiz, 3, false, horiz + 1, start, 2, false, start));
    // A vertex lying on the other's outgoing edge is passed over.
    const CPt2D<double> bent[] = {{-5, -5}, {-3, 0}, {0, 0}, {0, 5}};
    EXPECT_TRUE(CrossAtVertex(bent, 4, false, bent + 2, horiz, 3, false, horiz + 1));
    // Closed: the previous vertex wraps around.
    const CPt2D<float> sq[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const CPt2D<float> cut[] = {{-2, -2}, {0, 0}, {2, 2}}; // along the diagonal into the square
    const CPt2D<float> tan[] = {{-2, 2}, {0, 0}, {2, -2}}; // touches the corner only
    EXPECT_TRUE(CrossAtVertex(sq, 4, true, sq, cut, 3, false, cut + 1));
    EXPECT_FALSE(CrossAtVertex(sq, 4, true, sq, tan, 3, false, tan + 1));
}

} // namespace
