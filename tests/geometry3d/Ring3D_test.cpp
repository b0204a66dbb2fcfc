/*
 * Unit tests for the 3D ring type, an outer rim plus any number of hole rims: editing and swapping
 * rims, bounds, perimeter and rescaling, flattening into the XY plane, triangulation and partition
 * into sheet-sized pieces. Small helpers build unit squares in either turning order and measure
 * the signed area of flattened rims, so a test can check which way a rim turns after RotateToXY.
 * Flattening is checked against hand-worked coordinates, and triangulation and partition against
 * the ring's own vertices, which must come back bit-identical.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "voq/geometry3d/Ring3D.h"
#include "voq/geometry3d/Vector3D.h"

using namespace VOQ;

namespace {
using P = CPt3D<float>;
using PD = CPt3D<double>;

// Shoelace sum, twice the signed area: positive for anticlockwise order. The unit square
// (0,0),(1,0),(1,1),(0,1) gives 0 + 1 + 1 + 0 = 2.
template <class T> double SignedArea2(const std::vector<CPt2D<T>>& r)
{
    double s = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const CPt2D<T>& a = r[i];
        const CPt2D<T>& b = r[(i + 1) % r.size()];
        s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return s;
}

std::vector<P> Square(float z, bool ccw)
{
    std::vector<P> v = {P(0, 0, z), P(1, 0, z), P(1, 1, z), P(0, 1, z)};
    // Swapping the second and fourth corners walks (0,0),(0,1),(1,1),(1,0), clockwise seen from
    // +z.
    if (!ccw) std::swap(v[1], v[3]);
    return v;
}
} // namespace

TEST(Ring3D, RimEditing)
{
    CRing3D<float> r(Square(0, true));
    std::vector<P> hole = {P(0.2f, 0.2f, 0), P(0.4f, 0.2f, 0), P(0.4f, 0.4f, 0)};
    // The vector form copies, so hole keeps its points; the pointer form below moves them out and
    // leaves it empty.
    r.AddIRim(hole);
    r.AddIRim(&hole);
    EXPECT_TRUE(hole.empty());
    ASSERT_EQ(r.CountIRim(), 2);
    EXPECT_EQ(r.IRim(1).size(), 3u);
    const P pts[2] = {P(1, 2, 3), P(4, 5, 6)};
    r.AddIRim(pts, 2);
    EXPECT_EQ(r.IRim(2)[1], P(4, 5, 6));

    std::vector<P> all;
    // Outer rim first, then the holes in order, so index 4 is the first hole's first vertex.
    r.GetVertices(&all);
    EXPECT_EQ(all.size(), 4u + 3 + 3 + 2);
    EXPECT_EQ(all[4], P(0.2f, 0.2f, 0));

    std::vector<P> other = {P(9, 9, 9)};
    // The pointer form swaps: other receives the old four-point outer rim, and the holes stay.
    r.SetORim(&other);
    EXPECT_EQ(other.size(), 4u);
    EXPECT_EQ(r.CountIRim(), 3);
    std::vector<P> again = {P(7, 7, 7)};
    // SetRing also swaps the outer rim in but drops every hole.
    r.SetRing(&again);
    EXPECT_EQ(again, std::vector<P>{P(9, 9, 9)});
    EXPECT_EQ(r.CountIRim(), 0);

    CRing3D<float> s(pts, 2);
    s.Swap(r);
    EXPECT_EQ(r.ORim().size(), 2u);
    EXPECT_EQ(s.ORim()[0], P(7, 7, 7));
    s.Clear();
    EXPECT_TRUE(s.ORim().empty());
}

TEST(Ring3D, NegativeCountIsALengthError)
{
    const P pts[1] = {P(1, 2, 3)};
    EXPECT_THROW(CRing3D<float>(pts, -1), std::length_error);
    CRing3D<double> r;
    const PD dp[1] = {PD(1, 2, 3)};
    // A negative count throws before any rim is added; a zero count still adds one empty rim.
    EXPECT_THROW(r.AddIRim(dp, -3), std::length_error);
    EXPECT_EQ(r.CountIRim(), 0);
    EXPECT_NO_THROW(r.AddIRim(dp, 0));
    EXPECT_EQ(r.CountIRim(), 1);
}

TEST(Ring3D, BoundingCubeCoversEveryNonEmptyRim)
{
    CRing3D<float> empty;
    // Cube arguments are minimum x, y, z, then maximum x, y, z; a hole alone sets the box even
    // with no outer rim.
    EXPECT_EQ(empty.BoundingCube(), CCube<float>());

    CRing3D<float> holeOnly;
    holeOnly.AddIRim(std::vector<P>{P(1, 2, 3), P(4, -5, 6)});
    EXPECT_EQ(holeOnly.BoundingCube(), CCube<float>(1, -5, 3, 4, 2, 6));

    CRing3D<float> r(Square(2, true));
    r.AddIRim(std::vector<P>{P(-1, 0.5f, 2), P(0.5f, 3, 2)});
    EXPECT_EQ(r.BoundingCube(), CCube<float>(-1, 0, 2, 1, 3, 2));

    // An outer rim at the origin alone leaves the box unset, so the hole's
    // box replaces it rather than growing it.
    CRing3D<float> origin(std::vector<P>{P(0, 0, 0)});
    origin.AddIRim(std::vector<P>{P(5, 5, 5), P(9, 9, 9)});
    EXPECT_EQ(origin.BoundingCube(), CCube<float>(5, 5, 5, 9, 9, 9));
}

TEST(Ring3D, PerimeterLengthAndRescale)
{
    CRing3D<float> r(Square(0, true));
    EXPECT_DOUBLE_EQ(r.Perimeter(), 4.0);
    r.AddIRim(std::vector<P>{P(3, 3, 3)});
    // Only the outer rim counts toward the perimeter; a one-point hole adds nothing.
    EXPECT_DOUBLE_EQ(r.Perimeter(), 4.0);

    const P line[3] = {P(0, 0, 0), P(3, 4, 0), P(3, 4, 12)};
    EXPECT_DOUBLE_EQ(Length(line, 3, false), 17.0);
    // Closed adds the last-to-first side: (3,4,12) back to the origin is sqrt(9 + 16 + 144) = 13.
    EXPECT_DOUBLE_EQ(Length(line, 3, true), 17.0 + 13.0);
    EXPECT_DOUBLE_EQ(Length(line, 1, true), 0.0);

    // Scales each axis about the centre (1,1,1): p' = c + s(p - c), so the hole's x 3 becomes 1 +
    // 2(3 - 1) = 5 and its z 3 becomes 1 - (3 - 1) = -1.
    r.Rescale(2, 3, -1, P(1, 1, 1));
    EXPECT_EQ(r.ORim()[0], P(-1, -2, 2));
    EXPECT_EQ(r.ORim()[2], P(1, 1, 2));
    EXPECT_EQ(r.IRim(0)[0], P(5, 7, -1));
}

TEST(Ring3D, RotateToXYHorizontalSquares)
{
    for (bool ccw : {true, false}) {
        CRing3D<float> r(Square(5, ccw));
        CRing2D<float> flat;
        float R[9], z = 0;
        RotateToXY(r, &flat, R, &z);
        // A horizontal ring gives the identity rotation and its height as z, so the flat points
        // keep x and y unchanged.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(R[i], (i % 4 == 0) ? 1.0f : 0.0f) << i;
        EXPECT_EQ(z, 5.0f);
        ASSERT_EQ(flat.ORim().size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(flat.ORim()[i].x, r.ORim()[i].x);
            EXPECT_EQ(flat.ORim()[i].y, r.ORim()[i].y);
        }
        // A clockwise square has the normal -z exactly: no rotation, so it
        // keeps its clockwise order.
        EXPECT_EQ(SignedArea2(flat.ORim()) > 0, ccw);
    }
}

TEST(Ring3D, RotateToXYVerticalSquare)
{
    // Anticlockwise seen from +x: normal +x, turned by pi/2 about (0, -1, 0).
    CRing3D<double> r(std::vector<PD>{PD(2, 0, 0), PD(2, 1, 0), PD(2, 1, 1), PD(2, 0, 1)});
    r.AddIRim(std::vector<PD>{PD(2, 0.5, 0.25)});
    CRing2D<double> flat;
    double R[9], z = 0;
    RotateToXY(r, &flat, R, &z);
    // z is the plane's offset along its normal, here the common x of 2; the flat x is -z and y
    // stays.
    EXPECT_NEAR(z, 2.0, 1e-12);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(flat.ORim()[i].x, -r.ORim()[i].z, 1e-12);
        EXPECT_NEAR(flat.ORim()[i].y, r.ORim()[i].y, 1e-12);
    }
    EXPECT_GT(SignedArea2(flat.ORim()), 0);
    ASSERT_EQ(flat.CountIRim(), 1);
    // The hole point at height 0.25 lands at x = -0.25 by the same rotation.
    EXPECT_NEAR(flat.IRim(0)[0].x, -0.25, 1e-12);

    // The point array form is the same rotation; float agrees with double.
    std::vector<P> fp;
    for (const PD& p : r.ORim())
        fp.push_back(P(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)));
    std::vector<CPt2D<float>> out;
    float Rf[9], zf = 0;
    RotateToXY(fp.data(), 4, &out, Rf, &zf);
    ASSERT_EQ(out.size(), 4u);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(Rf[i], R[i], 1e-6);
    EXPECT_NEAR(zf, 2.0f, 1e-6);
    // Corner (2,1,1) maps to x = -1, as in the ring form.
    EXPECT_NEAR(out[2].x, -1.0f, 1e-6);

    CRing3D<float> fr(fp);
    CRing2D<float> flatF;
    // Null rotation and offset outputs are allowed; the rims still come out equal to the
    // point-array form.
    RotateToXY(fr, &flatF, nullptr, nullptr);
    EXPECT_EQ(flatF.ORim(), out);
}

TEST(Ring3D, EmptyOuterRimFlattensToNothing)
{
    CRing3D<float> r;
    r.AddIRim(Square(0, true));
    CRing2D<float> flat(std::vector<CPt2D<float>>{CPt2D<float>(1, 1)});
    float R[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7}, z = 7;
    // An empty outer rim clears the flat ring, even its preset point, but leaves R and z as they
    // were.
    RotateToXY(r, &flat, R, &z);
    EXPECT_TRUE(flat.ORim().empty());
    EXPECT_EQ(flat.CountIRim(), 0);
    EXPECT_EQ(R[0], 7.0f);
    EXPECT_EQ(z, 7.0f);

    std::vector<P> tri = {P(9, 9, 9)};
    // Triangulate and Partition also clear their outputs rather than keep stale contents.
    EXPECT_EQ(r.Triangulate(&tri), 0);
    EXPECT_TRUE(tri.empty());
    std::vector<CRing3D<float>> pieces(2);
    r.Partition(CSize2D<float>(0.1f, 0.1f), &pieces);
    EXPECT_TRUE(pieces.empty());
}

TEST(Ring3D, TriangulateUsesTheRegionsOwnVertices)
{
    // A tilted square with a hole: every corner must be a source vertex.
    const PD o(1, 2, 3), u(0.6, 0, 0.8), v(0, 1, 0);
    // u and v are orthonormal and v.z is 0, so the lambda drops that term; the square lies tilted
    // in a plane through o.
    auto at = [&](double a, double b) {
        return PD(o.x + a * u.x + b * v.x, o.y + a * u.y + b * v.y, o.z + a * u.z);
    };
    CRing3D<double> r(std::vector<PD>{at(0, 0), at(4, 0), at(4, 4), at(0, 4)});
    r.AddIRim(std::vector<PD>{at(1, 1), at(1, 3), at(3, 3), at(3, 1)});
    std::vector<PD> corners;
    const int n = r.Triangulate(&corners);
    // Eight vertices and one hole give 8 + 2 - 2 = 8 triangles, three corners each.
    EXPECT_EQ(n, 3 * 8);
    ASSERT_EQ(corners.size(), static_cast<size_t>(n));
    std::vector<PD> all;
    r.GetVertices(&all);
    for (const PD& c : corners) EXPECT_NE(std::find(all.begin(), all.end(), c), all.end());

    CRing3D<float> sq(Square(0, true));
    std::vector<P> fc;
    EXPECT_EQ(sq.Triangulate(&fc), 6);
    for (const P& c : fc) EXPECT_NE(std::find(sq.ORim().begin(), sq.ORim().end(), c), sq.ORim().end());
}

TEST(Ring3D, PartitionFitsAsAWholeGivesNothing)
{
    CRing3D<float> r(Square(0, true));
    std::vector<CRing3D<float>> pieces(3);
    // A 2 by 2 sheet holds the unit square whole, so no pieces come back and the three preset
    // entries are cleared.
    r.Partition(CSize2D<float>(2, 2), &pieces);
    EXPECT_TRUE(pieces.empty());
}

template <class T> void CheckPartitionRestoresSourceVertices(const std::vector<CPt3D<T>>& rect, T sheet)
{
    CRing3D<T> r(rect);
    std::vector<CRing3D<T>> pieces;
    r.Partition(CSize2D<T>(sheet, sheet), &pieces);
    ASSERT_GE(pieces.size(), 2u);
    int restored = 0;
    for (const CRing3D<T>& piece : pieces) {
        EXPECT_GE(piece.ORim().size(), 3u);
        for (const CPt3D<T>& p : piece.ORim()) {
            for (const CPt3D<T>& s : rect) {
                // A piece vertex this close to a source corner must be that corner exactly, not a
                // rounded copy through the rotation.
                if (std::abs(p.x - s.x) < 1e-3 && std::abs(p.y - s.y) < 1e-3 && std::abs(p.z - s.z) < 1e-3) {
                    // Bit-identical, not merely close.
                    EXPECT_EQ(p, s);
                    ++restored;
                }
            }
        }
    }
    // The four source corners are expected back somewhere among the pieces, so at least four exact
    // matches in all.
    EXPECT_GE(restored, 4);
}

TEST(Ring3D, PartitionRestoresSourceVerticesExactly)
{
    // Twice as long as the sheet, flat and tilted (where the rotation there
    // and back does not give the coordinates back by itself).
    CheckPartitionRestoresSourceVertices<float>({P(0, 0, 0), P(20, 0, 0), P(20, 9, 0), P(0, 9, 0)}, 10.0f);
    // The tilted rectangle's short side runs (5.4, 7.2) in y and z, length 9, so it is 20 by 9
    // against a 10 by 10 sheet.
    CheckPartitionRestoresSourceVertices<float>(
        {P(0.1f, 0.3f, 0.7f), P(20.1f, 0.3f, 0.7f), P(20.1f, 5.7f, 7.9f), P(0.1f, 5.7f, 7.9f)}, 10.0f);
    CheckPartitionRestoresSourceVertices<double>(
        {PD(0.1, 0.3, 0.7), PD(20.1, 0.3, 0.7), PD(20.1, 5.7, 7.9), PD(0.1, 5.7, 7.9)}, 10.0);
}

TEST(Ring3D, PartitionWithHolesKeepsAreaAndPlane)
{
    const std::vector<P> rect = {P(0.1f, 0.3f, 0.7f), P(20.1f, 0.3f, 0.7f), P(20.1f, 5.7f, 7.9f),
                                 P(0.1f, 5.7f, 7.9f)};
    // 2 x 3 holes, the second across the middle where the cut falls.
    auto hole = [](float x0) {
        // Each hole is 2 wide and 3 along the tilted side (1.8 in y, 2.4 in z), area 6.
        return std::vector<P>{P(x0, 2.1f, 3.1f), P(x0, 3.9f, 5.5f), P(x0 + 2, 3.9f, 5.5f),
                              P(x0 + 2, 2.1f, 3.1f)};
    };
    CRing3D<float> r(rect);
    r.AddIRim(hole(2));
    r.AddIRim(hole(9.1f));
    std::vector<P> src;
    r.GetVertices(&src);
    std::vector<CRing3D<float>> pieces;
    r.Partition(CSize2D<float>(10, 10), &pieces);
    ASSERT_GE(pieces.size(), 2u);
    const P nrm = NormalVector(rect.data(), 4);
    double area = 0;
    int holes = 0;
    for (const CRing3D<float>& piece : pieces) {
        std::vector<P> all;
        piece.GetVertices(&all);
        for (const P& p : all) {
            // Every vertex of every piece, holes included, must stay on the source plane.
            EXPECT_NEAR(DistPtPl(p, nrm, rect[0]), 0.0, 1e-4);
            for (const P& q : src)
                if (std::abs(p.x - q.x) < 1e-3 && std::abs(p.y - q.y) < 1e-3 && std::abs(p.z - q.z) < 1e-3)
                    EXPECT_EQ(p, q);
        }
        holes += piece.CountIRim();
        CRing2D<float> flat;
        RotateToXY(piece, &flat, nullptr, nullptr);
        area += flat.Area();
    }
    EXPECT_GE(holes, 1);
    // Summed piece areas must equal the rectangle's 180 less two holes of 6, so the cut neither
    // loses nor doubles any part.
    EXPECT_NEAR(area, 20.0 * 9.0 - 2 * 6.0, 1e-2);
}
