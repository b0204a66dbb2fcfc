/*
 * Tests how a mesh is built from triangle soups and from points with index triples: welding,
 * dropped triangles, edge pairing and order, colour means, copying, connector settings and
 * transforms. The Positions and TriIdx helpers read back the stored state. ExpectEdgeOrder
 * rebuilds the required edge order from the faces alone and checks every edge record against it.
 * Fan makes one vertex of very high valence. The tests reach internal arrays through Access and
 * check pointer links with ExpectLinksValid after each build, copy or edit.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/mesh/MeshTestUtil.h"
#include "tests/mesh/ShapeSoups.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/MeshFile.h"

using namespace meshtest;
using VOQ::SColor;

namespace {

// Vertex positions in the mesh's stored order, which after a soup build is the weld order and not
// the soup order.
std::vector<Pt> Positions(const Mesh& m)
{
    std::vector<Pt> v;
    m.GetVtx(&v);
    return v;
}

// Three vertex indices per face, in face order; indices refer to the order that Positions returns.
std::vector<int> TriIdx(const Mesh& m)
{
    std::vector<int> v;
    m.GetTriIdx(&v);
    return v;
}

// The edges must come by smaller vertex, then larger vertex, ties in face
// order and then in the order of the edges within their face; the edges of
// one side pair off two by two in that order.
void ExpectEdgeOrder(const Mesh& m)
{
    // Builds one key per face corner k, for the edge from corner k to corner k + 1, and sorts the
    // keys into the order the edge array must have.
    const auto& V = Access::Vtx(m);
    const auto& E = Access::Edges(m);
    const auto& F = Access::Faces(m);
    struct Key {
        long lo, hi, face;
        int k;
    };
    std::vector<Key> want;
    for (size_t f = 0; f < F.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            const long a = F[f].pVtx[k] - V.data(), b = F[f].pVtx[(k + 1) % 3] - V.data();
            want.push_back({std::min(a, b), std::max(a, b), static_cast<long>(f), k});
        }
    }
    // Sorting the tuple gives the rule above: for example, faces 0 and 1 that both use vertices 1
    // and 2 give keys (1, 2, 0, k) and (1, 2, 1, k') next to each other.
    std::sort(want.begin(), want.end(), [](const Key& x, const Key& y) {
        return std::tie(x.lo, x.hi, x.face, x.k) < std::tie(y.lo, y.hi, y.face, y.k);
    });
    ASSERT_EQ(E.size(), want.size());
    // Edges of one side are paired in twos: run 0 with run 1, run 2 with run 3, and so on.
    size_t run = 0; // place of the edge in its run of edges of one side
    for (size_t i = 0; i < E.size(); ++i) {
        const Key& w = want[i];
        // Each edge must name its face and start at that face's corner, and the face's edge slot
        // must point back to the same record.
        ASSERT_EQ(E[i].pFace, &F[w.face]) << i;
        ASSERT_EQ(E[i].pStart, F[w.face].pVtx[w.k]) << i;
        ASSERT_EQ(F[w.face].pEdge[w.k], &E[i]) << i;
        run = (i > 0 && want[i - 1].lo == w.lo && want[i - 1].hi == w.hi) ? run + 1 : 0;
        const bool last = i + 1 == E.size() || want[i + 1].lo != w.lo || want[i + 1].hi != w.hi;
        // An even-placed edge points across to the next edge's face, unless it is the last of its
        // side; with three faces on one side the third edge stays unpaired.
        if (run % 2 == 0)
            ASSERT_EQ(E[i].pAcross, last ? nullptr : E[i + 1].pFace) << i;
        else
            ASSERT_EQ(E[i].pAcross, E[i - 1].pFace) << i;
    }
}

// n triangles around the apex (0, 0, apexZ), the rim on the unit circle at
// z = 0, repeated `layers` times (each layer's faces after the last).
std::vector<float> Fan(int n, float apexZ, int layers = 1)
{
    std::vector<float> soup;
    // Nine floats per triangle for each layer.
    soup.reserve(static_cast<size_t>(9) * n * layers);
    const double pi = 3.14159265358979323846;
    for (int l = 0; l < layers; ++l) {
        for (int i = 0; i < n; ++i) {
            // Taking (i + 1) % n makes the last triangle end at angle 0 exactly, so its rim corner
            // equals the first triangle's start corner and the two weld.
            const double a0 = 2 * pi * i / n, a1 = 2 * pi * ((i + 1) % n) / n;
            const float t[9] = {0,
                                0,
                                apexZ,
                                static_cast<float>(std::cos(a0)),
                                static_cast<float>(std::sin(a0)),
                                0,
                                static_cast<float>(std::cos(a1)),
                                static_cast<float>(std::sin(a1)),
                                0};
            soup.insert(soup.end(), t, t + 9);
        }
    }
    return soup;
}

} // namespace

TEST(MeshBuild, SoupLengthDecidesWholeTriangles)
{
    // The tenth float is a stray value after one whole triangle.
    const std::vector<float> soup = {0, 0, 0, 1, 0, 0, 0, 1, 0, 7};
    struct Case {
        int count;
        bool ok;
        int vertices, edges, faces;
    } cases[] = {{8, false, 0, 0, 0},
                 {9, true, 3, 3, 1},
                 {10, true, 3, 3, 1},
                 {0, false, 0, 0, 0},
                 {-9, false, 0, 0, 0}};
    // A count of 8 holds no whole triangle and fails; 10 keeps one triangle and ignores the
    // remainder; 0 and negative counts fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Mesh m;
        EXPECT_EQ(m.SetMesh(soup.data(), c.count, nullptr), c.ok);
        EXPECT_EQ(m.VertexCount(), c.vertices);
        EXPECT_EQ(static_cast<int>(Access::Edges(m).size()), c.edges);
        EXPECT_EQ(m.FaceCount(), c.faces);
        EXPECT_EQ(Access::PairedEdges(m), 0);
        EXPECT_FALSE(Access::Outward(m)); // fewer than 4 vertices
        EXPECT_EQ(m.IsEmpty(), !c.ok);
        ExpectLinksValid(m);
    }
}

TEST(MeshBuild, WeldsInZYXOrderAndKeepsSoupFaceOrder)
{
    // Two triangles sharing the corners (1, 0, 0) and (0, 1, 0); the zero
    // appears once as -0 and must weld with +0.
    const std::vector<float> soup = {0, 0, 2, 1, 0, 0, 0, 1, 0, 1, 0, 0, -0.0f, 1, 0, 5, 5, -1};
    // Sorted by z, then y, then x: (5, 5, -1) has the lowest z, then (1, 0, 0) and (0, 1, 0) at z
    // = 0 ordered by y, then (0, 0, 2).
    Mesh m(soup.data(), static_cast<int>(soup.size()));
    ASSERT_EQ(m.VertexCount(), 4);
    ASSERT_EQ(m.FaceCount(), 2);
    EXPECT_EQ(Positions(m), (std::vector<Pt>{Pt(5, 5, -1), Pt(1, 0, 0), Pt(0, 1, 0), Pt(0, 0, 2)}));
    // Soup corners mapped through that order: the first triangle (0,0,2), (1,0,0), (0,1,0) becomes
    // 3, 1, 2; the second becomes 1, 2, 0.
    EXPECT_EQ(TriIdx(m), (std::vector<int>{3, 1, 2, 1, 2, 0}));
    // The side between vertices 1 and 2 is in both faces, so its two edge records pair.
    EXPECT_EQ(Access::PairedEdges(m), 2);
    for (int v : {1, 2}) EXPECT_EQ(Access::Vtx(m)[v].faces.size(), 2u);
    ExpectLinksValid(m);

    std::vector<float> back;
    // The return value is the float count; the coordinates come back face by face as in the soup.
    EXPECT_EQ(m.GetCoord(&back, nullptr), 18);
    EXPECT_EQ(back, soup); // -0 == 0 compares equal

    // The corner lookup step finds the welded vertex of every corner.
    std::vector<Mesh::SVertex*> found(6, nullptr);
    m.FindFaceVtx(soup.data(), &found, 0, 6);
    // Every corner must resolve to a vertex at the same position as the soup corner.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(found[i]->pt, Pt(soup[3 * i], soup[3 * i + 1], soup[3 * i + 2]));
}

TEST(MeshBuild, CollapsedTrianglesDropButKeepTheirVertices)
{
    const std::vector<float> soup = {0, 0, 0, 1, 0, 0, 0, 1, 0,  // kept
                                     3, 3, 3, 3, 3, 3, 4, 4, 4}; // collapses
    Mesh m(soup.data(), 18);
    // The second triangle has two equal corners, so it is dropped, while its points (3,3,3) and
    // (4,4,4) stay as vertices without faces.
    EXPECT_EQ(m.FaceCount(), 1);
    EXPECT_EQ(m.VertexCount(), 5);
    int unused = 0;
    for (const auto& v : Access::Vtx(m)) unused += v.faces.empty();
    EXPECT_EQ(unused, 2);
    ExpectLinksValid(m);

    const std::vector<float> flat = {1, 1, 1, 1, 1, 1, 2, 2, 2};
    Mesh c;
    c.SetConnector(VOQ::ConnKey, VOQ::ShapeCircle, 3, 1.0f, 0.5, 0.1f, 0.2f, 4);
    EXPECT_FALSE(c.SetMesh(flat.data(), 9, nullptr));
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(Access::Conn(c).type, VOQ::ConnNone);
}

TEST(MeshBuild, NonFiniteTrianglesAreLeftOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Three triangles: the first has a NaN corner and the third an infinite one, and only the
    // middle one is finite.
    std::vector<float> soup = {nan, 0, 0, 1, 0, 0, 0, 1,    0, 0, 0, 0, 1, 0,
                               0,   0, 1, 0, 0, 0, 0, -inf, 0, 0, 0, 1, 0};
    Mesh m(soup.data(), static_cast<int>(soup.size()));
    EXPECT_EQ(m.FaceCount(), 1);
    EXPECT_EQ(m.VertexCount(), 3);
    // The bounding cube covers only finite coordinates.
    EXPECT_EQ(m.BoundingCube(), VOQ::CCube<float>(0, 0, 0, 1, 1, 0));

    // The NaN triangle alone leaves no face, so the build fails and the mesh is empty.
    std::vector<float> bad(soup.begin(), soup.begin() + 9);
    EXPECT_FALSE(m.SetMesh(bad.data(), 9, nullptr));
    EXPECT_TRUE(m.IsEmpty());
}

TEST(MeshBuild, RandomSoupsWeldConsistently)
{
    // Corners on a coarse grid so that many weld; some triangles collapse.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-3, 3);
    for (int round = 0; round < 20; ++round) {
        std::vector<float> soup(9 * 300);
        for (float& f : soup) f = 0.5f * coord(rng);
        std::vector<SColor> colors(soup.size() / 3);
        for (SColor& c : colors) c = SColor(rng() & 255, rng() & 255, rng() & 255);
        Mesh m;
        ASSERT_TRUE(m.SetMesh(soup.data(), static_cast<int>(soup.size()), colors.data()));
        ExpectLinksValid(m);
        const auto& V = Access::Vtx(m);
        // Strictly increasing vertices mean that no two equal records survive welding.
        for (size_t i = 1; i < V.size(); ++i) EXPECT_TRUE(V[i - 1] < V[i]);
        // Every surviving face is a soup triangle, in soup order.
        std::vector<float> back;
        m.GetCoord(&back, nullptr);
        // t walks forward through the soup triangles; each returned face must match a later soup
        // triangle, which proves soup order is kept and no face is invented.
        size_t t = 0;
        for (size_t f = 0; f < back.size(); f += 9, ++t) {
            while (!std::equal(back.begin() + f, back.begin() + f + 9, soup.begin() + 9 * t)) ++t;
            ASSERT_LT(t, soup.size() / 9);
        }
    }
}

TEST(MeshBuild, EdgesOfAFanKeepTheirOrder)
{
    // A vertex of high valence (a fan, a cone's apex) makes one large group
    // of edges to order; the order must be exactly that of the small groups.
    // The apex comes first (below the rim), then in the middle of the
    // vertex order with every face three times (runs of three edges a side).
    struct Case {
        int n;
        float apexZ;
        int layers;
    } cases[] = {{3000, -1.0f, 1}, {2000, 0.0f, 3}, {40, 0.5f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<float> soup = Fan(c.n, c.apexZ, c.layers);
        Mesh m(soup.data(), static_cast<int>(soup.size()));
        ASSERT_EQ(m.FaceCount(), c.n * c.layers);
        ASSERT_EQ(m.VertexCount(), c.n + 1);
        ExpectLinksValid(m);
        ExpectEdgeOrder(m);
        const auto& V = Access::Vtx(m);
        const auto apex =
            std::find_if(V.begin(), V.end(), [](const Mesh::SVertex& v) { return v.pt.x == 0; });
        ASSERT_NE(apex, V.end());
        ASSERT_EQ(apex->faces.size(), static_cast<size_t>(c.n * c.layers));
        // The apex lists its faces in face order.
        const auto& F = Access::Faces(m);
        // The apex's face list follows face order, which is the soup order of the layers.
        for (size_t i = 0; i < apex->faces.size(); ++i) ASSERT_EQ(apex->faces[i], &F[i]);
    }
    // The random soups of mixed valence keep the same order too.
    std::mt19937 rng(11);
    // Integer coordinates 0 to 2 give 27 possible points, so valences vary widely.
    std::uniform_int_distribution<int> coord(0, 2);
    for (int round = 0; round < 10; ++round) {
        std::vector<float> soup(9 * 400);
        for (float& f : soup) f = static_cast<float>(coord(rng));
        Mesh m(soup.data(), static_cast<int>(soup.size()));
        ExpectEdgeOrder(m);
    }
}

TEST(MeshBuild, NoSurvivingTriangleFailsWithAnEmptyMesh)
{
    // Every triangle collapses: no edge is made, and nothing may be formed
    // from the missing edge array. Read from files as a user would meet them.
    for (const char* name : {"zero_record.stl", "equal_corners_ascii.stl"}) {
        SCOPED_TRACE(name);
        std::vector<float> soup;
        ASSERT_TRUE(VOQ::ReadSTL((std::filesystem::path(VOQ_TEST_DATA_DIR) / name).wstring().c_str(), &soup));
        Mesh m;
        m.SetConnector(VOQ::ConnKey, VOQ::ShapeCircle, 3, 1.0f, 0.5, 0.1f, 0.2f, 4);
        // Colours and a connector are both given, so the test can check that the failure discards
        // both.
        const std::vector<SColor> colors(soup.size() / 3, SColor(1, 2, 3));
        EXPECT_FALSE(m.SetMesh(soup.data(), static_cast<int>(soup.size()), colors.data()));
        EXPECT_TRUE(m.IsEmpty());
        EXPECT_EQ(m.FaceCount(), 0);
        EXPECT_TRUE(Access::Edges(m).empty());
        EXPECT_FALSE(m.HasColor());
        EXPECT_EQ(Access::Conn(m).type, VOQ::ConnNone);
        // The points-and-faces form with only collapsed triples fails alike.
        const std::vector<Pt> pts = {Pt(0, 0, 0), Pt(1, 0, 0)};
        // {0, 0, 1} repeats a vertex and {1, 1, 1} uses a single one, so both triples collapse.
        const std::vector<VOQ::CPt3D<int>> tri = {{0, 0, 1}, {1, 1, 1}};
        EXPECT_FALSE(m.SetMesh(pts.data(), 2, tri.data(), 2));
        EXPECT_TRUE(m.IsEmpty());
    }
}

TEST(MeshBuild, WeldedColoursAreRoundedMeans)
{
    // Vertex (0, 0, 0) appears in all three triangles, (1, 0, 0) in two.
    const std::vector<float> soup = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                                     0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1};
    // Vertex (0, 0, 0) owns soup corners 0, 3 and 6, and (1, 0, 0) owns corners 1 and 4.
    std::vector<SColor> colors(9);
    colors[0] = SColor(10, 0, 200);
    colors[3] = SColor(10, 0, 201);
    colors[6] = SColor(11, 0, 0);
    colors[1] = SColor(10, 5, 0);
    colors[4] = SColor(11, 6, 0);
    Mesh m;
    ASSERT_TRUE(m.SetMesh(soup.data(), 27, colors.data()));
    EXPECT_TRUE(m.HasColor());
    std::vector<SColor> vc;
    m.GetVtxColor(&vc);
    const auto pos = Positions(m);
    for (size_t i = 0; i < pos.size(); ++i) {
        if (pos[i] == Pt(0, 0, 0)) {
            EXPECT_EQ(vc[i], SColor(10, 0, 134)); // 10,10,11 -> 10; 200,201,0 -> 133.67 -> 134
        }
        if (pos[i] == Pt(1, 0, 0)) {
            EXPECT_EQ(vc[i], SColor(11, 6, 0)); // 10,11 -> 11; 5,6 -> 6
        }
    }

    // Without input colours, corner colours come back empty and vertex colours read as black.
    Mesh plain(soup.data(), 27);
    EXPECT_FALSE(plain.HasColor());
    std::vector<SColor> corner;
    std::vector<float> s;
    plain.GetCoord(&s, &corner);
    EXPECT_TRUE(corner.empty());
    plain.GetVtxColor(&vc);
    for (const SColor& c : vc) EXPECT_EQ(c, SColor(0, 0, 0));
}

TEST(MeshBuild, ThreeFacesOnOneSidePairTwoEdges)
{
    // Three triangles share the side from (0, 0, 0) to (1, 0, 0).
    const std::vector<float> soup = {0, 0, 0,  1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0,
                                     0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Mesh m(soup.data(), 27);
    ASSERT_EQ(m.FaceCount(), 3);
    int onSide = 0, paired = 0;
    for (const auto& e : Access::Edges(m)) {
        const bool side = (e.pStart->pt == Pt(0, 0, 0) && e.pEnd->pt == Pt(1, 0, 0)) ||
                          (e.pStart->pt == Pt(1, 0, 0) && e.pEnd->pt == Pt(0, 0, 0));
        onSide += side;
        // Pairing takes two of the three edge records; the third has no partner, as in
        // ExpectEdgeOrder.
        paired += side && e.pAcross;
    }
    EXPECT_EQ(onSide, 3);
    EXPECT_EQ(paired, 2);
    EXPECT_EQ(Access::PairedEdges(m), 2);
    ExpectLinksValid(m);
}

TEST(MeshBuild, OutwardFlagReverseAndMeasures)
{
    std::vector<float> out = Tetrahedron();
    std::vector<float> in = out;
    // Swapping the second and third corners of each triangle flips its winding.
    for (size_t t = 0; t < in.size(); t += 9)
        for (int k = 0; k < 3; ++k) std::swap(in[t + 3 + k], in[t + 6 + k]);

    Mesh a(out.data(), 36), b(in.data(), 36);
    EXPECT_TRUE(Access::Outward(a));
    EXPECT_FALSE(Access::Outward(b));
    EXPECT_EQ(Access::PairedEdges(a), 12);
    EXPECT_NEAR(a.Volume(), 1.0 / 6.0, 1e-12);
    // Volume is the same for both windings.
    EXPECT_NEAR(b.Volume(), 1.0 / 6.0, 1e-12);
    // Three right faces of area 0.5 each plus the slanted equilateral face with side sqrt 2, whose
    // area is sqrt 3 / 2.
    EXPECT_NEAR(a.Area(), 1.5 + std::sqrt(3.0) / 2.0, 1e-6);

    a.Reverse();
    b.Reverse();
    EXPECT_FALSE(Access::Outward(a));
    EXPECT_TRUE(Access::Outward(b));
    EXPECT_NEAR(a.Volume(), 1.0 / 6.0, 1e-12);
    ExpectLinksValid(a);
    ExpectLinksValid(b);
    // Reversed, the tetrahedron is wound like the inward soup.
    std::vector<float> sa, sb;
    a.GetCoord(&sa, nullptr);
    b.GetCoord(&sb, nullptr);
    // Rebuilding from the written coordinates shows that Reverse changed the face winding, not
    // only the flag.
    Mesh ra(sa.data(), 36), rb(sb.data(), 36);
    EXPECT_FALSE(Access::Outward(ra));
    EXPECT_TRUE(Access::Outward(rb));
}

TEST(MeshBuild, PointsAndFacesKeepOrderAndDropBadTriples)
{
    // The duplicate (0, 1, 0) at indices 2 and 3 is not welded in this form, and (9, 9, 9) has no
    // face.
    const std::vector<Pt> pts = {Pt(0, 0, 1), Pt(1, 0, 0), Pt(0, 1, 0), Pt(0, 1, 0), Pt(9, 9, 9)};
    // Only {0, 1, 2} and {1, 3, 0} are valid: the others repeat a vertex, index past the five
    // points, or index below zero.
    const std::vector<VOQ::CPt3D<int>> faces = {{0, 1, 2}, {0, 0, 1}, {0, 1, 5}, {-1, 1, 2}, {1, 3, 0}};
    Mesh m;
    ASSERT_TRUE(m.SetMesh(pts.data(), 5, faces.data(), 5));
    EXPECT_EQ(Positions(m), pts);
    EXPECT_EQ(TriIdx(m), (std::vector<int>{0, 1, 2, 1, 3, 0}));
    EXPECT_FALSE(m.HasColor());
    EXPECT_EQ(Access::PairedEdges(m), 2); // side 0-1 shared; 2 and 3 stay apart
    // The bounding cube includes the faceless point (9, 9, 9).
    EXPECT_EQ(m.BoundingCube(), VOQ::CCube<float>(0, 0, 0, 9, 9, 9));
    ExpectLinksValid(m);

    // Starting at the second triple takes only the three bad ones, so nothing survives.
    EXPECT_FALSE(m.SetMesh(pts.data(), 5, faces.data() + 1, 3));
    EXPECT_TRUE(m.IsEmpty());
    // Without points no triple can index a vertex.
    EXPECT_FALSE(m.SetMesh(nullptr, 5, faces.data(), 1));
    EXPECT_TRUE(m.IsEmpty());
}

TEST(MeshCopy, CopiesSwapsAndClearsKeepLinksValid)
{
    std::vector<float> soup = Tetrahedron();
    Mesh copy;
    {
        Mesh src(soup.data(), 36);
        src.SetConnector(VOQ::ConnPeg, VOQ::ShapeHexagon, 5, 2.0f, -1.5, 0.1f, 0.2f, 3);
        copy = src;
        Mesh same(src);
        same = same; // self-assignment changes nothing
        ExpectLinksValid(same);
        // Building from itself must still leave the four faces.
        EXPECT_TRUE(same.SetMesh(same));
        EXPECT_EQ(same.FaceCount(), 4);
    }
    ExpectLinksValid(copy);
    EXPECT_EQ(copy.FaceCount(), 4);
    EXPECT_EQ(Access::PairedEdges(copy), 12);
    EXPECT_TRUE(Access::Outward(copy));
    EXPECT_EQ(Access::Conn(copy).shape, VOQ::ShapeHexagon);
    EXPECT_EQ(Access::Conn(copy).depthRatio, -1.5);
    EXPECT_NEAR(copy.Volume(), 1.0 / 6.0, 1e-12);

    Mesh other;
    const auto* v0 = Access::Vtx(copy).data();
    // Swap hands the vertex storage itself to other, so its address is unchanged and the links
    // inside it stay valid.
    other.Swap(copy);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(Access::Vtx(other).data(), v0);
    EXPECT_EQ(Access::Conn(other).maxCount, 5);
    ExpectLinksValid(other);

    // A copy of an empty mesh is empty with default settings.
    Mesh empty;
    // Assigning an empty mesh also resets the connector settings to their defaults.
    other = empty;
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(Access::Conn(other).shape, VOQ::ShapeSquare);
    EXPECT_EQ(Access::Conn(other).spacing, 1);
}

// Whether the address lies in a mapping advised for transparent huge pages
// ("hg" among its VmFlags); false where the kernel does not tell.
bool HugePageAdvised(const void* p)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long lo = 0, hi = 0;
        char dash = 0;
        std::istringstream head(line);
        // Mapping header lines begin with lo-hi, so a dash comes before any colon (the device
        // field holds one); field lines such as "Size:" have no dash first.
        if (line.find(':') == std::string::npos || line.find('-') < line.find(':')) {
            if ((head >> std::hex >> lo >> dash >> hi) && dash == '-') {
                inside = at >= lo && at < hi;
                continue;
            }
        }
        // Appending a space lets the last flag on the line also match " hg ".
        if (inside && line.rfind("VmFlags:", 0) == 0) return (line + " ").find(" hg ") != std::string::npos;
    }
    return false;
}

// A copy lays out its records as a build does: the large arrays of a build
// are advised for huge pages, and a copy that lost the advice walked its
// records (Repair's rebuild, for one) with far more page misses.
TEST(MeshCopy, CopyKeepsTheHugePageAdviceOfItsRecords)
{
    const std::vector<float> soup = GridSoup(400);
    const Mesh src(soup.data(), static_cast<int>(soup.size()));
    auto middle = [](const auto& v) { return static_cast<const void*>(v.data() + v.size() / 2); };
    // The copies are compared only where the build's own array is reported as advised.
    if (!HugePageAdvised(middle(Access::Edges(src)))) GTEST_SKIP() << "huge page advice not visible here";
    Mesh assigned;
    assigned = src;
    const Mesh copied(src);
    for (const Mesh* m : {static_cast<const Mesh*>(&assigned), &copied}) {
        EXPECT_TRUE(HugePageAdvised(middle(Access::Vtx(*m))));
        EXPECT_TRUE(HugePageAdvised(middle(Access::Edges(*m))));
        EXPECT_TRUE(HugePageAdvised(middle(Access::Faces(*m))));
        ExpectLinksValid(*m);
    }
}

TEST(MeshConnector, SettingsStoredWithSpacingAtLeastOne)
{
    Mesh m;
    const auto& d = Access::Conn(m);
    EXPECT_EQ(d.type, VOQ::ConnNone);
    EXPECT_EQ(d.shape, VOQ::ShapeSquare);
    EXPECT_EQ(d.maxCount, 0);
    EXPECT_EQ(d.spacing, 1);
    // Spacing values 0 and -4 are stored as 1; 1 and 6 are kept as given.
    for (int spacing : {0, -4, 1, 6}) {
        m.SetConnector(VOQ::ConnConeKey, VOQ::ShapeNative, 2, 3.5f, 0.25, -0.1f, 0.3f, spacing);
        const auto& c = Access::Conn(m);
        EXPECT_EQ(c.type, VOQ::ConnConeKey);
        EXPECT_EQ(c.shape, VOQ::ShapeNative);
        EXPECT_EQ(c.maxCount, 2);
        EXPECT_EQ(c.size, 3.5f);
        EXPECT_EQ(c.depthRatio, 0.25);
        EXPECT_EQ(c.fitOffset, -0.1f);
        EXPECT_EQ(c.taper, 0.3f);
        EXPECT_EQ(c.spacing, spacing < 1 ? 1 : spacing);
    }
    m.Clear();
    EXPECT_EQ(Access::Conn(m).type, VOQ::ConnNone);
}

TEST(MeshEdit, TransformsMoveVerticesAndCube)
{
    std::vector<float> soup = Tetrahedron();
    Mesh m(soup.data(), 36);
    const double area = m.Area(), volume = m.Volume();

    // A rotation keeps volume and area, and the bounding cube must follow the moved vertices.
    m.Rotate(0.3, -1.1, 2.0);
    EXPECT_NEAR(m.Volume(), volume, 1e-6);
    EXPECT_NEAR(m.Area(), area, 1e-6);
    std::vector<Pt> p = Positions(m);
    VOQ::CCube<float> cube = VOQ::BoundingCube(p.data(), static_cast<int>(p.size()));
    EXPECT_EQ(m.BoundingCube(), cube);

    Mesh r(soup.data(), 36);
    r.Offset(Pt(1, 2, 3));
    EXPECT_EQ(r.BoundingCube(), VOQ::CCube<float>(1, 2, 3, 2, 3, 4));
    // Scaling about (1, 2, 3): x from [1, 2] becomes [1, 3]; y with factor -1 maps 2 to 2 and 3 to
    // 1, giving [1, 2]; z stays [3, 4]; volume grows by |2 x -1 x 1| = 2.
    r.Rescale(2, -1, 1, Pt(1, 2, 3));
    EXPECT_EQ(r.BoundingCube(), VOQ::CCube<float>(1, 1, 3, 3, 2, 4));
    EXPECT_NEAR(r.Volume(), 2.0 / 6.0, 1e-6);

    // Too few entries change nothing; enough replace every vertex.
    const std::vector<Pt> moved = {Pt(0, 0, 0), Pt(2, 0, 0), Pt(0, 2, 0)};
    Mesh t(soup.data(), 36);
    // Three positions for four vertices are ignored, and the cube stays the unit cube.
    t.SetVtx(moved.data(), 3);
    EXPECT_EQ(t.BoundingCube(), VOQ::CCube<float>(0, 0, 0, 1, 1, 1));
    const std::vector<Pt> four = {Pt(0, 0, 0), Pt(2, 0, 0), Pt(0, 2, 0), Pt(0, 0, 2)};
    t.SetVtx(four.data(), 4);
    EXPECT_EQ(t.BoundingCube(), VOQ::CCube<float>(0, 0, 0, 2, 2, 2));
    const std::vector<SColor> colors(4, SColor(1, 2, 3));
    // Three colours for four vertices are ignored too.
    t.SetVtxColor(colors.data(), 3);
    EXPECT_FALSE(t.HasColor());
    t.SetVtxColor(colors.data(), 4);
    EXPECT_TRUE(t.HasColor());
}

TEST(MeshBuild, PrepareVertexWeldsRecordsAndPutsNaNLast)
{
    // A subclass reaches the protected vertex array, the colour flag and PrepareVertex, so welding
    // is tested without faces.
    struct Builder : Mesh {
        void Weld(const std::vector<Pt>& pts, const std::vector<SColor>& colors)
        {
            m_vVtx.resize(pts.size());
            for (size_t i = 0; i < pts.size(); ++i) {
                m_vVtx[i].pt = pts[i];
                m_vVtx[i].color = colors[i];
            }
            m_bColor = true;
            PrepareVertex();
        }
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Builder b;
    // (1,0,0) appears twice and zero appears as -0 and +0, so both pairs weld; the two NaN points
    // never weld and go last in input order.
    b.Weld(
        {Pt(1, 0, 0), Pt(nan, 0, 0), Pt(0, 0, 1), Pt(1, 0, 0), Pt(0, 0, -0.0f), Pt(0, 0, 0), Pt(nan, 0, 0)},
        {SColor(10, 0, 0), SColor(1, 0, 0), SColor(2, 0, 0), SColor(11, 0, 0), SColor(4, 0, 0),
         SColor(5, 0, 0), SColor(6, 0, 0)});
    const auto& V = Access::Vtx(b);
    ASSERT_EQ(V.size(), 5u);
    EXPECT_EQ(V[0].pt, Pt(0, 0, 0));
    EXPECT_EQ(V[0].color, SColor(5, 0, 0)); // 4 and 5: 4.5 + 0.5 truncates to 5
    EXPECT_EQ(V[1].pt, Pt(1, 0, 0));
    // Colours 10 and 11 give 10.5 + 0.5, which truncates to 11.
    EXPECT_EQ(V[1].color, SColor(11, 0, 0));
    EXPECT_EQ(V[2].pt, Pt(0, 0, 1));
    EXPECT_TRUE(std::isnan(V[3].pt.x) && std::isnan(V[4].pt.x));
    EXPECT_EQ(V[3].color, SColor(1, 0, 0));
    EXPECT_EQ(V[4].color, SColor(6, 0, 0));
}
