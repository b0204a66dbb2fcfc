/*
 * Tests CTri3D equality, accessors and transforms, and CPoly3D editing by index, comparing whole
 * vertex lists through VtxVec.
 */
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/geometry3d/Poly3D.h"
#include "voq/geometry3d/Tri3D.h"
#include "voq/geometry3d/Vector3D.h"

using namespace VOQ;

namespace {
using P = CPt3D<float>;

// Builds every triangle through SetVertex, so the tests also cover that setter for indices 0 to 2.
CTri3D<float> Tri(const P& a, const P& b, const P& c)
{
    CTri3D<float> t;
    t.SetVertex(0, a);
    t.SetVertex(1, b);
    t.SetVertex(2, c);
    return t;
}

std::vector<P> Vtx(const CPoly3D<float>& p) { return p.VtxVec(); }
} // namespace

TEST(Tri3D, EqualityIgnoresStartAndWinding)
{
    const P a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(0, 0, 1);
    const CTri3D<float> t = Tri(a, b, c);
    // Every rotation and reversal of the vertex order compares equal, while a triangle with a
    // repeated vertex does not.
    for (const CTri3D<float>& o : {Tri(b, c, a), Tri(c, a, b), Tri(c, b, a), Tri(a, c, b), Tri(b, a, c)})
        EXPECT_TRUE(t == o);
    EXPECT_FALSE(t == Tri(a, b, d));
    EXPECT_FALSE(t == Tri(a, a, b));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CTri3D<float> n = Tri(a, b, P(nan, 0, 0));
    // Coordinates are compared with float equality, so a NaN vertex makes a triangle unequal to
    // itself and -0.0 matches 0.
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(Tri(P(-0.0f, 0, 0), b, c) == t);
}

TEST(Tri3D, Members)
{
    const P a(1, 2, 3), b(4, 5, 6), c(7, 8, 9.5f);
    CTri3D<float> t = Tri(a, b, c);
    // Indices outside 0..2 are ignored rather than written.
    t.SetVertex(3, P(9, 9, 9));
    t.SetVertex(-1, P(9, 9, 9));
    EXPECT_TRUE(t == Tri(a, b, c));
    float xyz[9];
    t.GetCoord(xyz);
    const float want[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9.5f};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(xyz[i], want[i]);

    // The centre is the vertex mean, with z being (3 + 6 + 9.5) / 3 = 18.5 / 3.
    EXPECT_EQ(t.Center(), P(4, 5, static_cast<float>(18.5 / 3)));
    // Reverse swaps vertices 0 and 2, so a second call restores the order.
    t.Reverse();
    EXPECT_EQ(t.Vertex(0), c);
    EXPECT_EQ(t[1], b);
    EXPECT_EQ(t.Vertex(2), a);
    t.Reverse();
    EXPECT_EQ(t.Vertex(0), a);
    t.Offset(1, 0, -1);
    EXPECT_EQ(t.Vertex(1), P(5, 5, 5));
    t[1] = P(0, 0, 0);
    EXPECT_EQ(t.Vertex(1), P(0, 0, 0));

    const CTri3D<float> z;
    EXPECT_EQ(z.Vertex(2), P(0, 0, 0));
}

TEST(Poly3D, EditingByIndex)
{
    const P a(1, 0, 0), b(2, 0, 0), c(3, 0, 0), d(4, 0, 0), p(9, 9, 9);
    const CPoly3D<float> base(std::vector<P>{a, b, c, d});

    CPoly3D<float> q = base;
    q.InsertVertex(0, p);
    EXPECT_EQ(Vtx(q), (std::vector<P>{p, a, b, c, d}));
    q = base;
    q.InsertVertex(3, p);
    EXPECT_EQ(Vtx(q), (std::vector<P>{a, b, c, p, d}));
    // Insertion goes before the given index, so only 0..Count()-1 are accepted; -1, the end
    // position 4 and 5 leave the vertices unchanged.
    for (int i : {-1, 4, 5}) {
        q = base;
        q.InsertVertex(i, p);
        EXPECT_EQ(Vtx(q), Vtx(base)) << i;
    }
    q = base;
    q.SetVertex(4, p);
    q.SetVertex(-1, p);
    EXPECT_EQ(Vtx(q), Vtx(base));
    q.SetVertex(1, p);
    EXPECT_EQ(q.Vertex(1), p);

    q = base;
    q.Reverse();
    EXPECT_EQ(Vtx(q), (std::vector<P>{d, c, b, a}));

    std::vector<P> empty;
    q = base;
    // Swap exchanges the whole vertex list with the vector, leaving the polygon empty.
    q.Swap(empty);
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(empty, Vtx(base));

    const CPoly3D<int> three(3, CPt3D<int>(1, 2, 3));
    EXPECT_EQ(three.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(three.Vertex(i), CPt3D<int>(1, 2, 3));
    EXPECT_EQ(CPoly3D<int>(0, CPt3D<int>()).Count(), 0);
}
