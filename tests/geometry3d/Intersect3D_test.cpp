/*
 * Checks the 3D intersection routines: clipping a segment to an int box, cutting a triangle or a
 * box by a plane, a segment against a planar polygon with coded outcomes, and classifying points
 * against a cube's triangle soup. Area2 checks the turning of a returned polygon in a chosen
 * coordinate plane and SameSet compares point sets ignoring order.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "voq/geometry3d/Intersect3D.h"

using namespace VOQ;

namespace {
using P = CPt3D<float>;
using PD = CPt3D<double>;
using L = CLine3D<float>;

// Twice the signed area of the polygon in the coordinates (a, b) of its
// points: 0 x, 1 y, 2 z.
double Area2(const std::vector<P>& v, int a, int b)
{
    auto c = [](const P& p, int k) { return static_cast<double>(k == 0 ? p.x : (k == 1 ? p.y : p.z)); };
    double s = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const P& p = v[i];
        // The index wraps so the last edge closes the polygon; a positive sum means
        // counterclockwise in the (a, b) plane.
        const P& q = v[(i + 1) % v.size()];
        s += c(p, a) * c(q, b) - c(q, a) * c(p, b);
    }
    return s;
}

bool SameSet(std::vector<P> a, std::vector<P> b)
{
    // Sorting uses CPt3D's operator<, which orders by z, then y, then x.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}
} // namespace

TEST(Intersect3D, IntsecLnCube)
{
    // Clipped ends stop at 9, not 10, in line with the int box's half-open containment.
    const CCube<int> box(0, 0, 0, 10, 10, 10);
    struct Case {
        L in;
        bool ok;
        L out;
    };
    // Lines keep their direction when clipped; lines that miss or only graze a corner return false
    // and stay unchanged.
    const Case cases[] = {
        {L(-5, 5, 5, 15, 5, 5), true, L(0, 5, 5, 9, 5, 5)},
        {L(15, 5, 5, -5, 5, 5), true, L(9, 5, 5, 0, 5, 5)},
        {L(2, 2, 2, 3, 3, 3), true, L(2, 2, 2, 3, 3, 3)},
        {L(-5, 20, 5, 15, 20, 5), false, L(-5, 20, 5, 15, 20, 5)},
        {L(5, 5, 5, 20, 5, 5), true, L(5, 5, 5, 9, 5, 5)},
        {L(-5, 5, 5, 5, 5, 5), true, L(0, 5, 5, 5, 5, 5)},
        // Through a corner: every face that reports it still gives one
        // entry point, the far side gives the exit.
        {L(-1, -1, -1, 20, 20, 20), true, L(0, 0, 0, 9, 9, 9)},
        // Touching the box only at its corner.
        {L(-1, -1, 1, 1, 1, -1), false, L(-1, -1, 1, 1, 1, -1)},
        // Grazing a corner from outside to outside.
        {L(-1, 1, 0, 1, -1, 0), false, L(-1, 1, 0, 1, -1, 0)},
    };
    for (const Case& c : cases) {
        L line = c.in;
        EXPECT_EQ(IntsecLnCube(box, &line), c.ok);
        EXPECT_EQ(line, c.out) << line.start.x << " " << line.start.y << " " << line.start.z << " - "
                               << line.end.x << " " << line.end.y << " " << line.end.z;
    }
}

TEST(Intersect3D, IntsecTriPl)
{
    // The plane z = 0 through the origin, given in double, with the cut written as a float line.
    const PD n(0, 0, 1), o(0, 0, 0);
    L out;
    const PD crossing[3] = {PD(0, 0, -1), PD(2, 0, 1), PD(0, 2, 1)};
    EXPECT_TRUE(IntsecTriPl(crossing, n, o, &out));
    // The edges to (2, 0, 1) and (0, 2, 1) cross z = 0 at their midpoints (1, 0, 0) and (0, 1, 0).
    EXPECT_EQ(out, L(1, 0, 0, 0, 1, 0));

    const PD corner[3] = {PD(0, 0, 0), PD(1, 0, 1), PD(0, 1, 1)};
    // Only a corner touches the plane: the result collapses to that point and still counts as a
    // hit.
    EXPECT_TRUE(IntsecTriPl(corner, n, o, &out));
    EXPECT_EQ(out, L(0, 0, 0, 0, 0, 0));

    const PD edgeIn[3] = {PD(0, 0, 0), PD(3, 0, 0), PD(0, 1, 1)};
    EXPECT_TRUE(IntsecTriPl(edgeIn, n, o, &out));
    // An edge lying in the plane gives its two ends, (3, 0, 0) as start.
    EXPECT_EQ(out, L(3, 0, 0, 0, 0, 0));

    // A corner on the plane and the opposite edge crossing: the corner is
    // met twice, the far crossing is kept as the end.
    const PD through[3] = {PD(0, 0, 0), PD(2, 0, -1), PD(2, 2, 1)};
    EXPECT_TRUE(IntsecTriPl(through, n, o, &out));
    EXPECT_EQ(out.start, P(0, 0, 0));
    // The edge from (2, 0, -1) to (2, 2, 1) crosses z = 0 at its midpoint (2, 1, 0).
    EXPECT_EQ(out.end, P(2, 1, 0));

    const PD flat[3] = {PD(0, 0, 0), PD(1, 0, 0), PD(0, 1, 0)};
    // A triangle lying in the plane and one wholly above it both return false.
    EXPECT_FALSE(IntsecTriPl(flat, n, o, &out));
    const PD above[3] = {PD(0, 0, 1), PD(1, 0, 1), PD(0, 1, 2)};
    EXPECT_FALSE(IntsecTriPl(above, n, o, &out));
}

TEST(Intersect3D, IntsecCubePl)
{
    const CCube<float> box(0, 0, 0, 1, 1, 1);
    // The junk point shows that each call replaces the vector's contents.
    std::vector<P> out = {P(9, 9, 9)};

    EXPECT_TRUE(IntsecCubePl(box, P(0, 0, 1), P(0, 0, 0.5f), &out));
    EXPECT_TRUE(SameSet(out, {P(0, 0, 0.5f), P(1, 0, 0.5f), P(1, 1, 0.5f), P(0, 1, 0.5f)}));
    // A positive Area2 in (x, y) means the section turns counterclockwise seen from +z.
    EXPECT_GT(Area2(out, 0, 1), 0);
    // The sign of the normal does not change the turning.
    EXPECT_TRUE(IntsecCubePl(box, P(0, 0, -3), P(0, 0, 0.5f), &out));
    EXPECT_EQ(out.size(), 4u);
    EXPECT_GT(Area2(out, 0, 1), 0);

    // The plane through the centre with normal (1, 1, 1) cuts a hexagon.
    EXPECT_TRUE(IntsecCubePl(box, P(1, 1, 1), P(0.5f, 0.5f, 0.5f), &out));
    EXPECT_EQ(out.size(), 6u);
    EXPECT_GT(Area2(out, 0, 1), 0);

    // The plane y = 0.25 gives a rectangle, checked in the (x, z) plane.
    EXPECT_TRUE(IntsecCubePl(box, P(0, 1, 0), P(0, 0.25f, 0), &out));
    EXPECT_EQ(out.size(), 4u);
    EXPECT_GT(Area2(out, 0, 2), 0);

    EXPECT_TRUE(IntsecCubePl(box, P(0, 0, 1), P(0, 0, 0), &out));
    EXPECT_TRUE(SameSet(out, {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}));

    // Touching only the corner, which three edges report: once.
    EXPECT_TRUE(IntsecCubePl(box, P(1, 1, 1), P(0, 0, 0), &out));
    EXPECT_EQ(out, std::vector<P>{P(0, 0, 0)});

    // The plane z = 2 misses the box: false, and the vector is cleared.
    EXPECT_FALSE(IntsecCubePl(box, P(0, 0, 1), P(0, 0, 2), &out));
    EXPECT_TRUE(out.empty());
}

TEST(Intersect3D, IntsecSegPy)
{
    const P square[4] = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
    struct Case {
        P a, b;
        int code;
    };
    // Codes: 1 crosses the interior, 2 or 3 when the start or end lies on it; 4 to 6 the same on
    // an edge; 7 to 9 at a vertex; 0 no hit; -1 a segment in the plane; -2 a zero-length segment.
    const Case cases[] = {
        {P(0.5f, 0.5f, -1), P(0.5f, 0.5f, 1), 1},
        {P(0.5f, 0.5f, 0), P(0.5f, 0.5f, 1), 2},
        {P(0.5f, 0.5f, 1), P(0.5f, 0.5f, 0), 3},
        {P(1, 0.5f, -1), P(1, 0.5f, 1), 4},
        {P(1, 0.5f, 0), P(1, 0.5f, 1), 5},
        {P(1, 0.5f, 1), P(1, 0.5f, 0), 6},
        {P(0, 0, -1), P(0, 0, 1), 7},
        {P(0, 0, 0), P(0, 0, 1), 8},
        {P(0, 0, 1), P(0, 0, 0), 9},
        {P(2, 2, -1), P(2, 2, 1), 0},
        {P(0.5f, 0.5f, 1), P(0.5f, 0.5f, 2), 0},
        {P(-1, 0.5f, 0), P(2, 0.5f, 0), -1},
        {P(0.5f, 0.5f, 1), P(0.5f, 0.5f, 1), -2},
    };
    for (const Case& c : cases) {
        const P seg[2] = {c.a, c.b};
        P x(7, 7, 7);
        EXPECT_EQ(IntsecSegPy(seg, square, 4, &x), c.code) << c.a.x << " " << c.a.y << " " << c.a.z;
        // Every hit lies in the polygon's plane z = 0.
        if (c.code >= 1) { EXPECT_EQ(x.z, 0.0f); }
    }
    const P seg[2] = {P(2, 2, -1), P(2, 2, 1)};
    P x;
    // A segment crossing the plane outside the polygon returns 0 but still writes the plane
    // crossing (2, 2, 0).
    IntsecSegPy(seg, square, 4, &x);
    EXPECT_EQ(x, P(2, 2, 0));
    const P line[3] = {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)};
    // Three collinear polygon points also return -2.
    EXPECT_EQ(IntsecSegPy(seg, line, 3, &x), -2);

    // A vertical polygon projects onto (y, z) or (x, z).
    const P wall[4] = {P(0, 0, 0), P(0, 1, 0), P(0, 1, 1), P(0, 0, 1)};
    const P across[2] = {P(-1, 0.5f, 0.5f), P(1, 0.5f, 0.5f)};
    EXPECT_EQ(IntsecSegPy(across, wall, 4, &x), 1);
    EXPECT_EQ(x, P(0, 0.5f, 0.5f));
}

TEST(Intersect3D, PointInMeshOfACube)
{
    // 108 floats hold the 12 triangles of the cube 0..10; the box passed in encloses it with a
    // margin of 1.
    float soup[108];
    CCube<float>(0, 0, 0, 10, 10, 10).GetTri(soup);
    const CCube<float> box(-1, -1, -1, 11, 11, 11);
    struct Case {
        CPt3D<int> p;
        int code;
    };
    // Codes: 1 inside, 0 outside, 2 inside a triangle's face, 3 on a triangle edge (a face
    // diagonal through (5, 5, 0) counts), 4 at a vertex.
    const Case cases[] = {{CPt3D<int>(5, 5, 5), 1},   {CPt3D<int>(1, 8, 3), 1},  {CPt3D<int>(-1, 5, 5), 0},
                          {CPt3D<int>(10, 10, 5), 3}, {CPt3D<int>(11, 5, 5), 0}, {CPt3D<int>(20, 5, 5), 0},
                          {CPt3D<int>(0, 2, 5), 2},   {CPt3D<int>(5, 5, 0), 3},  {CPt3D<int>(0, 5, 0), 3},
                          {CPt3D<int>(0, 0, 0), 4},   {CPt3D<int>(10, 0, 10), 4}};
    for (const Case& c : cases)
        EXPECT_EQ(PointInMesh(soup, 108, box, c.p), c.code) << c.p.x << " " << c.p.y << " " << c.p.z;

    // Eight floats hold less than one triangle, so the point is reported outside.
    EXPECT_EQ(PointInMesh(soup, 8, box, CPt3D<int>(5, 5, 5)), 0);
    // A trailing partial triangle is ignored.
    EXPECT_EQ(PointInMesh(soup, 108 + 5, box, CPt3D<int>(5, 5, 5)), 1);
}
