/*
 * Checks that CMesh::CloseCutPlane caps the two pieces of a cut with faces built from the section
 * loops, for meshes wound outward and inward. The helpers build a 30-unit cube, measure which way
 * each cap triangle faces along z, sum the caps' area, and make square loops in a plane of
 * constant z. The tests cover an empty loop set, both windings, a loop that repeats its first
 * point, a loop with a hole, and connectors of every type and shape welded into the caps of two
 * half boxes. That last test also checks the key solids that some connector types add.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "MeshCutTestUtil.h"
#include "ShapeSoups.h"
#include "voq/mesh/Mesh.h"

using namespace VOQ;
using meshtest::BoxSoup;
using meshtest::ClosedAndConsistent;
using meshtest::SignedVolume;

namespace {

using P = CPt3D<float>;
using Loops = std::vector<std::vector<P>>;

// Reversing the mesh gives the inward-wound case, and the cap triangles must then flip with it.
CMesh<float> Cube(bool outward)
{
    const std::vector<float> s = BoxSoup(0, 0, 0, 30, 30, 30);
    CMesh<float> m(s.data(), static_cast<int>(s.size()));
    if (!outward) m.Reverse();
    return m;
}

// z of the normal of every triangle, and the summed area.
void Facing(const std::vector<float>& s, int* up, int* down, double* area)
{
    *up = *down = 0;
    *area = 0;
    // The bound t + 9 <= size stops at the last whole triangle, so trailing floats of a partial
    // triangle are ignored.
    for (size_t t = 0; t + 9 <= s.size(); t += 9) {
        // Only x and y of the edges from the first corner are needed, because every cap here lies
        // in a plane of constant z.
        const double ux = s[t + 3] - s[t], uy = s[t + 4] - s[t + 1], vx = s[t + 6] - s[t],
                     vy = s[t + 7] - s[t + 1];
        // The z of u × v is twice the signed area projected onto xy. For example, corners (0,0),
        // (10,0), (10,10) give 100, counted as up with area 50. Zero counts as down.
        const double nz = ux * vy - uy * vx;
        (nz > 0 ? *up : *down) += 1;
        *area += std::fabs(nz) / 2;
    }
}

// One loop, counterclockwise seen from +z, at height z. Square(0, 10, 0) encloses an area of 100.
Loops Square(float a, float b, float z) { return {{P(a, a, z), P(b, a, z), P(b, b, z), P(a, b, z)}}; }

} // namespace

// The peg connector is set, but with no loops nothing is generated. The stray float in up
// survives, so the call leaves the piece buffers as they were rather than clearing them.
TEST(MeshCloseCut, NothingWithoutLoops)
{
    CMesh<float> m = Cube(true);
    m.SetConnector(ConnPeg, ShapeSquare, 0, 5, 1, 0, 0, 1);
    std::vector<float> up{1}, lo;
    std::vector<std::vector<float>> keys;
    m.CloseCutPlane(true, P(0, 0, 1), Loops(), &up, &lo, &keys);
    EXPECT_EQ(up.size(), 1u);
    EXPECT_TRUE(lo.empty());
    EXPECT_TRUE(keys.empty());
}

// A 10 x 10 square cap is two triangles, 18 floats, per piece. On an outward cube the upper
// piece's cap faces down and the lower one's faces up, and the inward cube flips both.
TEST(MeshCloseCut, CapsFaceOutOfEachPieceForBothWindings)
{
    for (bool outward : {true, false}) {
        const CMesh<float> m = Cube(outward);
        std::vector<float> up, lo;
        m.CloseCutPlane(false, P(0, 0, 1), Square(0, 10, 0), &up, &lo, nullptr);
        int u = 0, d = 0;
        double area = 0;
        Facing(up, &u, &d, &area);
        EXPECT_EQ(up.size(), 18u);
        EXPECT_EQ(outward ? d : u, 2) << "upper, outward " << outward;
        EXPECT_DOUBLE_EQ(area, 100);
        Facing(lo, &u, &d, &area);
        EXPECT_EQ(lo.size(), 18u);
        EXPECT_EQ(outward ? u : d, 2) << "lower, outward " << outward;
    }
}

TEST(MeshCloseCut, SectionLoopsMayRepeatTheirFirstPoint)
{
    // Plane sections end closed loops with a copy of their first point.
    const CMesh<float> m = Cube(true);
    // The closing copy of the first point must not add a degenerate corner. The area stays 100 and
    // no upper triangle turns to face up.
    Loops loops = Square(0, 10, 0);
    loops[0].push_back(loops[0][0]);
    std::vector<float> up, lo;
    m.CloseCutPlane(false, P(0, 0, 1), loops, &up, &lo, nullptr);
    int u = 0, d = 0;
    double area = 0;
    Facing(up, &u, &d, &area);
    EXPECT_DOUBLE_EQ(area, 100);
    EXPECT_EQ(u, 0);
}

// The inner square has the same winding as the outer one, yet it still becomes a hole by nesting.
// Each cap covers 100 − 16 = 84.
TEST(MeshCloseCut, SquareWithHoleGivesRings)
{
    const CMesh<float> m = Cube(true);
    Loops loops = Square(0, 10, 0);
    loops.push_back(Square(3, 7, 0)[0]);
    std::vector<float> up, lo;
    m.CloseCutPlane(false, P(0, 0, 1), loops, &up, &lo, nullptr);
    for (const auto* s : {&up, &lo}) {
        int u = 0, d = 0;
        double area = 0;
        Facing(*s, &u, &d, &area);
        EXPECT_DOUBLE_EQ(area, 84);
        EXPECT_EQ(s == &up ? u : d, 0);
    }
}

// Half boxes of the 30-cube cut at z = 15, capped with connectors of every
// kind, weld into closed, consistently wound solids, and so do the keys.
TEST(MeshCloseCut, CappedPiecesWithConnectorsAreClosed)
{
    // Five shapes tried against six connector types.
    const int shapes[] = {ShapeSquare, ShapeTriangle, ShapeCircle, ShapeFlatCircle, ShapeNative};
    for (bool outward : {true, false}) {
        for (int type = 1; type <= 6; ++type) {
            for (int shape : shapes) {
                // Only square and native shapes run with every type; the other shapes run only
                // with types 1 and 4.
                if (shape != ShapeSquare && shape != ShapeNative && type != 1 && type != 4) continue;
                for (double q : {1.0, -0.5}) {
                    CMesh<float> m = Cube(outward);
                    m.SetConnector(static_cast<EConnectorType>(type), static_cast<EConnectorShape>(shape), 0,
                                   5, q, 0.2f, 0.3f, 1);
                    // Each half of the cube lacks its side on the cut plane. BoxSoup's first 18
                    // floats are its bottom side and the next 18 its top, as the erase comments
                    // mark.
                    std::vector<float> up = BoxSoup(0, 0, 15, 30, 30, 30), lo = BoxSoup(0, 0, 0, 30, 30, 15);
                    up.erase(up.begin(), up.begin() + 18);      // bottom side
                    lo.erase(lo.begin() + 18, lo.begin() + 36); // top side
                    if (!outward) {
                        up = meshtest::ReversedSoup(up);
                        lo = meshtest::ReversedSoup(lo);
                    }
                    std::vector<std::vector<float>> keys;
                    // The normal (0, 0, 2) is not of unit length. The single loop at z = 15 spans
                    // the whole 30 x 30 section.
                    m.CloseCutPlane(true, P(0, 0, 2), Square(0, 30, 15), &up, &lo, &keys);
                    SCOPED_TRACE(testing::Message() << "outward " << outward << " type " << type << " shape "
                                                    << shape << " q " << q);
                    // A half box keeps 10 triangles (90 floats), so more than 200 shows that cap
                    // and connector geometry was appended.
                    EXPECT_GT(up.size(), 200u);
                    for (const auto* s : {&up, &lo}) {
                        CMesh<float> piece(s->data(), static_cast<int>(s->size()));
                        EXPECT_TRUE(ClosedAndConsistent(piece));
                        EXPECT_EQ(piece.Repair(), 0);
                        // A 30 x 30 x 15 half holds 13500, so this bound only rules out pieces
                        // turned inside out or mostly lost. The sign follows the winding.
                        EXPECT_GT(outward ? SignedVolume(*s) : -SignedVolume(*s), 1000.0);
                    }
                    // Even type numbers must produce closed key solids with positive volume in the
                    // winding's sense; odd ones must produce none.
                    if (type % 2 == 0) {
                        EXPECT_FALSE(keys.empty());
                        for (const auto& k : keys) {
                            CMesh<float> key(k.data(), static_cast<int>(k.size()));
                            EXPECT_TRUE(ClosedAndConsistent(key));
                            EXPECT_GT(outward ? SignedVolume(k) : -SignedVolume(k), 0.0);
                        }
                    } else {
                        EXPECT_TRUE(keys.empty());
                    }
                }
            }
        }
    }
}
