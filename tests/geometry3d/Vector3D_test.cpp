/*
 * Checks the free geometry helpers on float, double and int points against hand-worked results:
 * normals, signed volumes, angles, rotation matrices, plane and segment distances, crossings of
 * lines, segments and polygons, bounding boxes and spheres, nearest points and the KD tree's ids.
 * Apply multiplies a nine-value matrix by a point so rotation matrices can be checked by their
 * effect, and ExpectNear compares such float results per coordinate. Output pointers are preset to
 * sentinel values so each case shows whether a call wrote them.
 */
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

#include "voq/foundation/KDTree.h"
#include "voq/geometry3d/Vector3D.h"

using namespace VOQ;

namespace {
const double kPi = 3.14159265358979323846;
using P = CPt3D<float>;
using PD = CPt3D<double>;
using PI = CPt3D<int>;

// Reads m as a row-major 3x3 matrix (rows m[0..2], m[3..5], m[6..8]) and returns m·p narrowed to
// float, so float and double matrices are checked the same way.
template <class T> P Apply(const T* m, const P& p)
{
    return P(static_cast<float>(m[0] * p.x + m[1] * p.y + m[2] * p.z),
             static_cast<float>(m[3] * p.x + m[4] * p.y + m[5] * p.z),
             static_cast<float>(m[6] * p.x + m[7] * p.y + m[8] * p.z));
}

// The default tolerance of 1e-6 suits the float rounding of Apply's results.
void ExpectNear(const P& a, const P& b, double tol = 1e-6)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
} // namespace

TEST(Vector3D, NormalsOfTrianglesAndPolygons)
{
    // Right-hand rule: (1,0,0) × (0,1,0) = (0,0,1).
    EXPECT_EQ(NormalVector(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)), P(0, 0, 1));
    EXPECT_EQ(NormalVector(P(0, 0, 0), P(1, 1, 1), P(2, 2, 2)), P(0, 0, 0));
    // The cross product here is (0,-1,1), yet the int result expected is all zero.
    EXPECT_EQ(NormalVector(PI(0, 0, 0), PI(1, 0, 0), PI(0, 1, 1)), PI(0, 0, 0));
    // The cross product is (0,0,-15), and the result is (0,0,-1): the normal comes back at unit
    // length.
    EXPECT_EQ(NormalVector(PI(0, 0, 0), PI(0, 3, 0), PI(5, 0, 0)), PI(0, 0, -1));

    const P sq[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const P rev[4] = {sq[3], sq[2], sq[1], sq[0]};
    EXPECT_EQ(NormalVector(sq, 4), P(0, 0, 1));
    // Reversing the winding flips the normal.
    EXPECT_EQ(NormalVector(rev, 4), P(0, 0, -1));
    // One or no vertex gives the zero vector.
    EXPECT_EQ(NormalVector(sq, 1), P(0, 0, 0));
    EXPECT_EQ(NormalVector(sq, 0), P(0, 0, 0));
    // A square in the plane x = 2, offset from the origin.
    const PD side[4] = {{2, 5, 5}, {2, 6, 5}, {2, 6, 6}, {2, 5, 6}};
    // Edges (0,1,0) then (0,0,1) cross to (1,0,0); the offset from the origin must not change it.
    EXPECT_EQ(NormalVector(side, 4), PD(1, 0, 0));
}

// A small polygon far from the coordinate plane it is parallel to keeps
// that plane's normal: the rounded products of its far coordinate once
// outweighed its own size (a loop 1e-10 across at z = 1.5 came out with
// the normal (-1, 0, 0)).
TEST(Vector3D, NormalsOfSmallPolygonsFarFromTheOrigin)
{
    const double u[5] = {0, 1, 1.3, 0.6, -0.2}, v[5] = {0, 0.1, 0.9, 1.4, 0.7};
    for (const double size : {1e-13, 1e-10, 1e-7, 1e-4})
        for (const double far : {1.5, -1000.0}) {
            P z[5], x[5];
            PD y[5];
            for (int i = 0; i < 5; ++i) {
                const double a = 0.3 * size + u[i] * size, b = 0.2 * size + v[i] * size;
                // Each coordinate order is a cyclic shift of (a, b, far), which keeps the
                // outline's counterclockwise turn, so all three normals point along the positive
                // axis.
                z[i] = P(static_cast<float>(a), static_cast<float>(b), static_cast<float>(far));
                x[i] = P(static_cast<float>(far), static_cast<float>(a), static_cast<float>(b));
                y[i] = PD(b, far, a);
            }
            EXPECT_EQ(NormalVector(z, 5), P(0, 0, 1)) << size << " at z = " << far;
            EXPECT_EQ(NormalVector(x, 5), P(1, 0, 0)) << size << " at x = " << far;
            EXPECT_EQ(NormalVector(y, 5), PD(0, 1, 0)) << size << " at y = " << far;
        }
}

TEST(Vector3D, MeasuresAndPredicates)
{
    EXPECT_TRUE(Collinear(PI(0, 0, 0), PI(1, 1, 1), PI(2, 2, 2)));
    EXPECT_FALSE(Collinear(PI(0, 0, 0), PI(1, 0, 0), PI(0, 1, 1)));

    // The unit tetrahedron gives 1/6, and swapping two vertices negates it, so the volume is
    // signed.
    EXPECT_DOUBLE_EQ(Volume(PD(0, 0, 0), PD(1, 0, 0), PD(0, 1, 0), PD(0, 0, 1)), 1.0 / 6);
    EXPECT_DOUBLE_EQ(Volume(PD(0, 0, 0), PD(0, 1, 0), PD(1, 0, 0), PD(0, 0, 1)), -1.0 / 6);
    // Int inputs give a double: 6 · 1 · 1 / 6 = 1.
    EXPECT_DOUBLE_EQ(Volume(PI(0, 0, 0), PI(6, 0, 0), PI(0, 1, 0), PI(0, 0, 1)), 1.0);
    // A fourth point in the plane of the other three gives exactly zero.
    EXPECT_EQ(Volume(PD(0, 0, 0), PD(1, 0, 0), PD(0, 1, 0), PD(5, 7, 0)), 0.0);

    EXPECT_DOUBLE_EQ(Angle(P(1, 0, 0), P(0, 1, 0)), kPi / 2);
    EXPECT_DOUBLE_EQ(Angle(PD(1, 0, 0), PD(-1, 0, 0)), kPi);
    // A zero vector yields 0 rather than NaN.
    EXPECT_EQ(Angle(PD(0, 0, 0), PD(3, 1, 2)), 0.0);

    // The right triangle with legs 2 and 3 has area 3; the expected value is 6.
    EXPECT_DOUBLE_EQ(Area2(P(0, 0, 0), P(2, 0, 0), P(0, 3, 0)), 6.0);
    // The difference (2, 3, 6) has length 7.
    EXPECT_DOUBLE_EQ(Distance(PD(1, 2, 3), PD(3, 5, 9)), 7.0);
    EXPECT_EQ(MidPoint(P(1, 2, 3), P(2, 2, -3)), P(1.5f, 2, 0));
    EXPECT_EQ(CrossProduct(P(1, 0, 0), P(0, 1, 0)), P(0, 0, 1));
    // 4 - 10 + 18 = 12.
    EXPECT_DOUBLE_EQ(DotProduct(P(1, 2, 3), P(4, -5, 6)), 12.0);
    const PD pts[3] = {{0, 0, 0}, {3, 0, 3}, {0, 6, 0}};
    // The coordinate sums (3, 6, 3) divided by 3.
    EXPECT_EQ(Centroid(pts, 3), PD(1, 2, 1));
    const P one[1] = {{0.1f, 0.2f, 0.3f}};
    EXPECT_EQ(Centroid(one, 1), one[0]);

    EXPECT_EQ(P(1, -2, 3) * 2.0f, P(2, -4, 6));
    EXPECT_EQ(-1.0f * P(1, -2, 3), P(-1, 2, -3));
    EXPECT_EQ(PD(1, 2, 3) * 0.5, PD(0.5, 1, 1.5));
    // Scaling by -1 negates all six values in place, with no swap of the two corners.
    EXPECT_EQ(CCube<float>(1, 2, 3, 4, 5, 6) * -1.0f, CCube<float>(-1, -2, -3, -4, -5, -6));
}

TEST(Vector3D, RotationMatrices)
{
    float m[9];
    RotationMat<float>(0, 0, 0, m);
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Zero angles give the identity exactly, not just nearly.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], id[i]);

    RotationMat<float>(0, 0, kPi / 2, m);
    ExpectNear(Apply(m, P(1, 0, 0)), P(0, 1, 0));
    // z first, then x.
    RotationMat<float>(kPi / 2, 0, kPi / 2, m);
    // The z turn maps (1,0,0) to (0,1,0), and the x turn then maps that to (0,0,1).
    ExpectNear(Apply(m, P(1, 0, 0)), P(0, 0, 1));
    double md[9];
    RotationMat<double>(-kPi / 2, 0, 0, md);
    // A turn of -π/2 about x: y' = y cos θ - z sin θ = 3 and z' = y sin θ + z cos θ = -2.
    ExpectNear(Apply(md, P(1, 2, 3)), P(1, 3, -2), 1e-12);
    RotationMat<double>(0.3, -0.7, 1.1, md);
    // Orthogonal: rows are unit length and mutually perpendicular.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double d = 0;
            // Dot product of rows i and j.
            for (int k = 0; k < 3; ++k) d += md[3 * i + k] * md[3 * j + k];
            EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-12);
        }

    float a[9];
    AxisRotationMat(P(0, 0, 1), kPi / 2, a);
    RotationMat<float>(0, 0, kPi / 2, m);
    // A turn about the z axis matches RotationMat's z turn.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], m[i], 1e-7);
    for (double ang : {0.0, 1.0, -2.5}) {
        AxisRotationMat(P(0, 0, 0), ang, a);
        // A zero axis gives the identity whatever the angle.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], id[i]);
    }
    AxisRotationMat(P(1, 0, 0), kPi / 2, a);
    ExpectNear(Apply(a, P(0, 1, 0)), P(0, 0, 1));
}

TEST(Vector3D, PlanesAndDistances)
{
    // Sentinel 7s show which outputs a call overwrites.
    double A = 7, B = 7, C = 7, D = 7;
    ASSERT_TRUE(BisectingPlane(PD(0, 0, 0), PD(2, 0, 0), &A, &B, &C, &D));
    EXPECT_EQ(A, -2);
    EXPECT_EQ(B, 0);
    EXPECT_EQ(C, 0);
    EXPECT_EQ(D, -2);
    EXPECT_FALSE(BisectingPlane(PD(1, 1, 1), PD(1, 1, 1), &A, &B, &C, &D));
    // Coincident points return false and leave the previous coefficients unchanged.
    EXPECT_EQ(A, -2);

    // The second argument's length does not scale the result (length 2 still gives 5), its sign
    // flips the result, and a zero one gives 0.
    EXPECT_DOUBLE_EQ(DistPtPl(P(0, 0, 5), P(0, 0, 2), P(0, 0, 0)), 5.0);
    EXPECT_DOUBLE_EQ(DistPtPl(P(0, 0, 5), P(0, 0, -1), P(0, 0, 0)), -5.0);
    EXPECT_EQ(DistPtPl(P(0, 0, 5), P(0, 0, 0), P(0, 0, 0)), 0.0);

    struct Case {
        P p;
        double dist;
        P nearest;
    };
    // The cases are the foot of the perpendicular inside the segment, the start clamped (√(16 + 9)
    // = 5) and the end clamped (√(9 + 16) = 5).
    const CLine3D<float> seg(0, 0, 0, 10, 0, 0);
    const Case cases[] = {
        {{5, 3, 0}, 3, {5, 0, 0}},
        {{-4, 3, 0}, 5, {0, 0, 0}},
        {{13, 4, 0}, 5, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        // Preset to (9,9,9) to prove the nearest point is written.
        P n(9, 9, 9);
        EXPECT_DOUBLE_EQ(DistPtSeg(c.p, seg, &n), c.dist);
        EXPECT_EQ(n, c.nearest);
    }
    // A zero-length segment measures to its single point, and a null nearest-point pointer is
    // accepted.
    EXPECT_DOUBLE_EQ(DistPtSeg(P(3, 4, 0), CLine3D<float>(0, 0, 0, 0, 0, 0), static_cast<P*>(nullptr)), 5.0);
    // Reversed segment: the clamp still picks the nearer end.
    P n;
    EXPECT_DOUBLE_EQ(DistPtSeg(P(-4, 3, 0), CLine3D<float>(10, 0, 0, 0, 0, 0), &n), 5.0);
    EXPECT_EQ(n, P(0, 0, 0));
}

TEST(Vector3D, SegmentAndLineCrossings)
{
    const P nz(0, 0, 1), o(0, 0, 0);
    struct Case {
        CLine3D<float> seg;
        P n;
        int code;
        bool written;
        P out;
    };
    // Codes: 1 for a proper crossing, 3 or 5 when the start or the end lies on the plane, 0 when
    // both ends are on one side, -1 when the segment lies in the plane, and -2 for a zero normal
    // or a zero-length segment; the point is written only for 1, 3 and 5. For the last case, z
    // goes from -1 to 3, so t = 1/4 gives (2.5, 3, 0).
    const Case cases[] = {
        {{0, 0, -1, 0, 0, 1}, nz, 1, true, {0, 0, 0}}, {{0, 0, 0, 0, 0, 1}, nz, 3, true, {0, 0, 0}},
        {{0, 0, 1, 0, 0, 0}, nz, 5, true, {0, 0, 0}},  {{0, 0, 1, 0, 0, 2}, nz, 0, false, {}},
        {{0, 0, 0, 1, 0, 0}, nz, -1, false, {}},       {{0, 0, -1, 0, 0, 1}, {0, 0, 0}, -2, false, {}},
        {{1, 1, 1, 1, 1, 1}, nz, -2, false, {}},       {{2, 4, -1, 4, 0, 3}, nz, 1, true, {2.5f, 3, 0}},
    };
    for (const Case& c : cases) {
        P out(7, 7, 7);
        EXPECT_EQ(IntsecSegPl(c.seg, c.n, o, &out), c.code);
        EXPECT_EQ(out, c.written ? c.out : P(7, 7, 7));
    }

    P out(7, 7, 7);
    // The line runs along x through the origin: it is parallel to the plane z = 1 (0), lies in the
    // plane z = 0 (-1), or has a zero direction (-2), and none of these write the output.
    EXPECT_EQ(IntsecLinePl(P(1, 0, 0), o, nz, P(0, 0, 1), &out), 0);
    EXPECT_EQ(IntsecLinePl(P(1, 0, 0), o, nz, o, &out), -1);
    EXPECT_EQ(IntsecLinePl(P(0, 0, 0), o, nz, o, &out), -2);
    EXPECT_EQ(out, P(7, 7, 7));
    // The line from (1,1,5) along (0,0,-2) meets z = 1 at (1,1,1).
    EXPECT_EQ(IntsecLinePl(P(0, 0, -2), P(1, 1, 5), nz, P(0, 0, 1), &out), 1);
    EXPECT_EQ(out, P(1, 1, 1));
}

TEST(Vector3D, LineThroughPolygon)
{
    const P tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const P up(0, 0, 1);
    struct Case {
        P p0;
        int code;
        P out;
    };
    // Codes: 1 for inside, 0 for outside, 3 at a vertex, 2 on an edge; the plane point is written
    // in all four, even when outside, and a start below the plane works too.
    const Case cases[] = {
        {{0.25f, 0.25f, 5}, 1, {0.25f, 0.25f, 0}},
        {{2, 2, 5}, 0, {2, 2, 0}},
        {{0, 0, 5}, 3, {0, 0, 0}},
        {{0.5f, 0, -3}, 2, {0.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        P out(7, 7, 7);
        EXPECT_EQ(IntsecLinePy(up, c.p0, tri, 3, &out), c.code);
        EXPECT_EQ(out, c.out);
    }
    P out(7, 7, 7);
    EXPECT_EQ(IntsecLinePy(P(1, 0, 0), P(0, 0, 5), tri, 3, &out), 0);  // parallel
    EXPECT_EQ(IntsecLinePy(P(1, 0, 0), P(0, 0, 0), tri, 3, &out), -1); // in the plane
    // A zero direction or zero vertices both give -2.
    EXPECT_EQ(IntsecLinePy(P(0, 0, 0), P(0, 0, 5), tri, 3, &out), -2);
    EXPECT_EQ(IntsecLinePy(up, P(0, 0, 5), tri, 0, &out), -2);
    EXPECT_EQ(out, P(7, 7, 7));

    // A square standing in the plane x = 1, crossed along x.
    const P wall[4] = {{1, 0, 0}, {1, 2, 0}, {1, 2, 2}, {1, 0, 2}};
    EXPECT_EQ(IntsecLinePy(P(-1, 0, 0), P(5, 1, 1), wall, 4, &out), 1);
    EXPECT_EQ(out, P(1, 1, 1));
    // The crossing (1,3,1) lies past the wall's y range of 0 to 2.
    EXPECT_EQ(IntsecLinePy(P(-1, 0, 0), P(5, 3, 1), wall, 4, &out), 0);
}

TEST(Vector3D, BoundingVolumesAndNearestPoint)
{
    const float six[6] = {1, 5, 3, -1, 2, 7};
    // The input is a flat array of xyz triples, and the box is (min x, min y, min z, max x, max y,
    // max z).
    EXPECT_EQ(BoundingCube(six, 6), CCube<float>(-1, 2, 3, 1, 5, 7));
    EXPECT_EQ(BoundingCube(six, 3), CCube<float>(1, 5, 3, 1, 5, 3));
    // Only whole triples count, so 5 values are read as one point.
    EXPECT_EQ(BoundingCube(six, 5), CCube<float>(1, 5, 3, 1, 5, 3)); // partial point ignored
    const P pts[3] = {{1, 5, 3}, {-1, 2, 7}, {0, 9, 0}};
    EXPECT_EQ(BoundingCube(pts, 3), CCube<float>(-1, 2, 0, 1, 9, 7));
    // No points give a default-constructed box.
    EXPECT_EQ(BoundingCube(pts, 0), CCube<float>());

    CPt3D<double> c;
    double r = -1;
    const float s1[9] = {-1, 0, 0, 1, 0, 0, 0, 0.5f, 0};
    BoundingSphere(s1, 9, &c, &r);
    EXPECT_EQ(c, CPt3D<double>(0, 0, 0));
    // The first two points span a diameter, and (0, 0.5, 0) lies inside it.
    EXPECT_DOUBLE_EQ(r, 1.0);
    const float s2[9] = {0, 0, 0, 4, 0, 0, 2, 3, 0};
    BoundingSphere(s2, 9, &c, &r);
    EXPECT_NEAR(c.x, 2, 1e-12);
    EXPECT_NEAR(c.y, 0.5, 1e-12);
    EXPECT_NEAR(c.z, 0, 1e-12);
    // Centre (2, 0.5, 0) with radius 2.5 reaches (2,3,0) exactly and holds the other two at about
    // 2.06.
    EXPECT_DOUBLE_EQ(r, 2.5);
    BoundingSphere(s2, 4, &c, &r);
    EXPECT_EQ(c, CPt3D<double>(0, 0, 0));
    // With 4 values only the point (0,0,0) is whole; the result is that point with radius 0.
    EXPECT_EQ(r, 0.0);

    const P two[2] = {{0, 0, 0}, {1, 0, 0}};
    double d2 = -1;
    EXPECT_EQ(ClosestPoint(two, 2, P(0.2f, 0, 0), &d2), 0);
    // The returned index is the nearest point's, and the distance written is squared: 0.2² = 0.04.
    EXPECT_NEAR(d2, 0.04, 1e-7);
    const P tie[2] = {{1, 0, 0}, {-1, 0, 0}};
    // At equal distance the later index, 1, is returned.
    EXPECT_EQ(ClosestPoint(tie, 2, P(0, 0, 0), &d2), 1);
    EXPECT_EQ(ClosestPoint(tie, 0, P(0, 0, 0), &d2), 0);
    // No points returns 0 and sets the distance to DBL_MAX.
    EXPECT_EQ(d2, DBL_MAX);
    // A null distance pointer is accepted.
    EXPECT_EQ(ClosestPoint(tie, 2, P(5, 0, 0), static_cast<double*>(nullptr)), 0);
}

TEST(Vector3D, KDTreeIdsIndexTheCallersArray)
{
    // An empty input gives no tree.
    EXPECT_EQ(ConstructKDTree(static_cast<const P*>(nullptr), 0), nullptr);

    const P one[1] = {{1, 2, 3}};
    CKDNode<float, 3>* root = ConstructKDTree(one, 1);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_nId, 0);
    EXPECT_EQ(root->m_pLeft, nullptr);
    EXPECT_EQ(root->m_pRight, nullptr);
    delete root;

    const P pts[6] = {{5, 0, 0}, {0, 0, 0}, {2, 7, 1}, {-3, 1, 4}, {9, 9, 9}, {1, -6, 2}};
    root = ConstructKDTree(pts, 6);
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < 6; ++i) {
        const float q[3] = {pts[i].x + 0.1f, pts[i].y, pts[i].z};
        // Each query is 0.1 from its point and much farther from the others, so the id found must
        // be that point's index in the caller's array.
        EXPECT_EQ(root->ClosestNode(q)->m_nId, i);
    }
    delete root;
}
