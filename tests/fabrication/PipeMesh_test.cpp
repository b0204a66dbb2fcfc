/*
 * Checks CPipeMesh, a wireframe of vertices and edges. The wireframe is filled either from a
 * triangle mesh by ExportPipe and ExportQuadPipe, or by hand with InitVtx and then AddEdge. Gen
 * turns the wireframe into shortened pipe lines plus one triangle-soup hub per vertex, and also
 * records set-backs and the plug, socket and solid choices on the model. A local Gen wrapper puts
 * scale last, and Outputs gathers the four result vectors. Hub solidity is checked by counting
 * edges and, when admesh and assimp are installed, by running both on a saved STL.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "support/TempPath.h"
#include "voq/fabrication/PipeMesh.h"
#include "voq/mesh/Mesh.h"

using VOQ::CLine3D;
using VOQ::CMesh;
using VOQ::CPipeMesh;
using VOQ::CPt2D;
using VOQ::CPt3D;

namespace {

using Pipe = CPipeMesh<float>;
using P3 = CPt3D<float>;

// Flattens points into x, y, z floats; each run of three points is one triangle, and CMesh is
// given the float count.
std::vector<float> Soup(const std::vector<P3>& corners)
{
    std::vector<float> s;
    for (const P3& p : corners) s.insert(s.end(), {p.x, p.y, p.z});
    return s;
}

// Four triangles over the corners, which makes 36 floats.
std::vector<float> Tetrahedron()
{
    const P3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(0, 0, 1);
    return Soup({a, c, b, a, b, d, a, d, c, b, c, d});
}

// Edge list as (a, b) vertex index pairs.
std::vector<std::pair<int, int>> Edges(const Pipe& p)
{
    // Edges hold vertex pointers, so indices come from subtracting vertices.data(); these stay
    // meaningful only while the vertex vector is not reallocated.
    std::vector<std::pair<int, int>> out;
    for (const Pipe::SEdge& e : p.edges)
        out.emplace_back(static_cast<int>(e.a - p.vertices.data()),
                         static_cast<int>(e.b - p.vertices.data()));
    return out;
}

// Gen fills one line and one end pair per pipe, and one soup and one list of line indices per hub,
// as the lone-edge test traces.
struct Outputs {
    std::vector<CLine3D<float>> lines;
    std::vector<CPt2D<int>> ends;
    std::vector<std::vector<float>> hubs;
    std::vector<std::vector<int>> hubLines;
};

// Forwards in Gen's own order: sides, scale, radius, inner, plug, solid, depth, wall, chamfer,
// fit.
bool Gen(Pipe* p, Outputs* o, int sides, double radius, double inner, bool plug, bool solid, double depth,
         double wall, double chamfer, double fit, double scale = 1)
{
    return p->Gen(sides, scale, radius, inner, plug, solid, depth, wall, chamfer, fit, &o->lines, &o->ends,
                  &o->hubs, &o->hubLines);
}

std::string RunCommand(const std::string& cmd)
{
    std::string out;
    // Stderr is merged into the captured text; the unique_ptr calls pclose on every return, and a
    // failed popen yields an empty string.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((cmd + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

TEST(PipeMesh, ExportsOfTetrahedronAndFlatSquare)
{
    const std::vector<float> tet = Tetrahedron();
    CMesh<float> mesh(tet.data(), static_cast<int>(tet.size()));
    Pipe p;
    // A tetrahedron has 4 corners and 6 sides; no two faces are coplanar, so the quad export below
    // keeps all 6.
    ASSERT_TRUE(mesh.ExportPipe(&p));
    EXPECT_EQ(p.vertices.size(), 4u);
    EXPECT_EQ(p.edges.size(), 6u);
    ASSERT_TRUE(mesh.ExportQuadPipe(&p));
    const auto e = Edges(p);
    ASSERT_EQ(e.size(), 6u);
    const std::vector<std::pair<int, int>> keys = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    // Each pair is sorted before comparison, so the edges come out in ascending index-pair order.
    for (size_t i = 0; i < e.size(); ++i)
        EXPECT_EQ(std::make_pair(std::min(e[i].first, e[i].second), std::max(e[i].first, e[i].second)),
                  keys[i]);

    const std::vector<float> sq =
        Soup({P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 0, 0), P3(1, 1, 0), P3(0, 1, 0)});
    CMesh<float> square(sq.data(), static_cast<int>(sq.size()));
    // Two triangles give 4 sides plus the shared diagonal, 5 edges; the quad export drops one,
    // leaving 4.
    ASSERT_TRUE(square.ExportPipe(&p));
    EXPECT_EQ(p.edges.size(), 5u);
    ASSERT_TRUE(square.ExportQuadPipe(&p));
    EXPECT_EQ(p.edges.size(), 4u);
    for (const auto& ab : Edges(p))
        EXPECT_FALSE((ab.first == 0 && ab.second == 3) || (ab.first == 3 && ab.second == 0));
}

TEST(PipeMesh, QuadMergeNeedsNormalsWithinTheLimit)
{
    // Two triangles folded along their diagonal: the second one's far corner
    // lifted so that the normals' dot product lies just below or above 0.9999.
    for (const auto& c : std::vector<std::pair<float, size_t>>{{0.02f, 5u}, {0.01f, 4u}}) {
        const std::vector<float> s =
            Soup({P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 0, 0), P3(1, 1, 0), P3(0, 1, c.first)});
        CMesh<float> mesh(s.data(), static_cast<int>(s.size()));
        Pipe p;
        ASSERT_TRUE(mesh.ExportQuadPipe(&p));
        EXPECT_EQ(p.edges.size(), c.second) << c.first;
    }
}

TEST(PipeMesh, QuadStripPairsGreedily)
{
    // Two unit squares in a row, each split along its rising diagonal; the
    // first triangle could also pair with the second square's upper
    // triangle, but its own square scores better.
    const P3 a(0, 0, 0), b(1, 0, 0), c(2, 0, 0), d(0, 1, 0), e(1, 1, 0), f(2, 1, 0);
    // Two squares have 7 sides and 2 diagonals, 9 edges in all; pairing each triangle with its own
    // square removes both diagonals.
    const std::vector<float> s = Soup({a, b, e, a, e, d, b, c, f, b, f, e});
    CMesh<float> mesh(s.data(), static_cast<int>(s.size()));
    Pipe p;
    ASSERT_TRUE(mesh.ExportPipe(&p));
    EXPECT_EQ(p.edges.size(), 9u);
    ASSERT_TRUE(mesh.ExportQuadPipe(&p));
    ASSERT_EQ(p.edges.size(), 7u);
    for (const Pipe::SEdge& x : p.edges) {
        const P3 d0 = x.a->pos - x.b->pos;
        EXPECT_TRUE(d0.x == 0 || d0.y == 0) << "a diagonal survived";
    }
}

TEST(PipeMesh, NonManifoldEdgeExportedOnce)
{
    // Three triangles on the side (0,0,0)-(1,0,0).
    const std::vector<float> s = Soup({P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), P3(1, 0, 0), P3(0, 0, 0),
                                       P3(0, -1, 0), P3(0, 0, 0), P3(1, 0, 0), P3(0, 0, 1)});
    CMesh<float> mesh(s.data(), static_cast<int>(s.size()));
    for (int quad = 0; quad < 2; ++quad) {
        Pipe p;
        ASSERT_TRUE(quad ? mesh.ExportQuadPipe(&p) : mesh.ExportPipe(&p));
        EXPECT_EQ(p.edges.size(), 7u);
    }
}

TEST(PipeMesh, ModelOperations)
{
    Pipe p;
    EXPECT_TRUE(p.IsEmpty());
    p.InitVtx({P3(0, 0, 0), P3(1, 0, 0)});
    EXPECT_TRUE(p.IsEmpty()); // vertices but no edges
    p.AddEdge(0, 1);
    // A loop on vertex 1 is kept and listed twice in that vertex's edge list, hence {0, 1, 1}.
    p.AddEdge(1, 1);
    p.AddEdge(0, 2);  // outside the vertex list: nothing
    p.AddEdge(-1, 0); // likewise
    ASSERT_EQ(p.edges.size(), 2u);
    EXPECT_EQ(p.vertices[1].edges, (std::vector<int>{0, 1, 1}));
    EXPECT_FALSE(p.IsEmpty());

    Outputs o;
    // Scale 10000 on a unit edge gives the pipe room for its set-backs.
    ASSERT_TRUE(Gen(&p, &o, 4, 1, 0, false, false, 1, 1, 0, 0, 10000));
    // The copy carries no geometry and radius 0, so copying does not keep what Gen set.
    Pipe copy(p);
    EXPECT_TRUE(copy.vertices.empty());
    EXPECT_TRUE(copy.edges.empty());
    EXPECT_EQ(copy.radius, 0);
    // After Clear the line pointer is null, while radius still reads 1, the value the last Gen
    // used.
    p.Clear();
    EXPECT_TRUE(p.vertices.empty());
    EXPECT_EQ(p.pLines, nullptr);
    EXPECT_EQ(p.radius, 1);
}

TEST(PipeMesh, GenRefusesBadSettings)
{
    Pipe p;
    // An edge of 100000 is long enough that only the settings decide each result.
    p.InitVtx({P3(0, 0, 0), P3(100000, 0, 0)});
    p.AddEdge(0, 1);
    struct Case {
        int sides;
        double scale, radius, inner, depth, wall, chamfer, fit;
        bool ok;
    };
    const Case cases[] = {
        {4, 1, 1, 0, 1, 1, 0, -0.5, true}, // chamfer 0 and negative fit are valid
        {0, 1, 1, 0, 1, 1, 0, 0, false},   {-3, 1, 1, 0, 1, 1, 0, 0, false}, {4, 0, 1, 0, 1, 1, 0, 0, false},
        {4, 1, 0, 0, 1, 1, 0, 0, false},   {4, 1, 1, -1, 1, 1, 0, 0, false}, {4, 1, 1, 0, 0, 1, 0, 0, false},
        {4, 1, 1, 0, 1, 0, 0, 0, false},   {4, 1, 1, 0, 1, 1, -1, 0, false},
    };
    for (const Case& c : cases) {
        Outputs o;
        // Pre-filled so that a refusal visibly empties the hub output.
        o.hubs.resize(3);
        EXPECT_EQ(
            Gen(&p, &o, c.sides, c.radius, c.inner, false, false, c.depth, c.wall, c.chamfer, c.fit, c.scale),
            c.ok);
        if (!c.ok) {
            EXPECT_TRUE(o.hubs.empty());
            EXPECT_EQ(p.radius, 1); // settings of the valid first case kept
        }
    }
}

TEST(PipeMesh, LoneEdgeSetbacksAndRemoval)
{
    Pipe p;
    // With depth 1 and radius 1 the lone edge's set-backs come to 2000 at each end, so a length of
    // 4002 leaves no pipe.
    p.InitVtx({P3(0, 0, 0), P3(4002, 0, 0)});
    p.AddEdge(0, 1);
    Outputs o;
    // 2 x depth + 2 x 2000 = 4002: equal length is removed.
    EXPECT_FALSE(Gen(&p, &o, 4, 1, 0, false, false, 1, 1, 0, 0));
    // When the removal happens, the set-back stays 0, the edge maps to no pipe (-1), and both hubs
    // are empty.
    EXPECT_EQ(p.edges[0].connSetback[0], 0);
    EXPECT_EQ(p.pipeOfEdge, (std::vector<int>{-1}));
    EXPECT_EQ(o.hubs.size(), 2u);
    EXPECT_TRUE(o.hubs[0].empty());

    p.vertices[1].pos.x = 4003;
    // One unit longer survives: the line runs from 1000 to 4003 - 1000 = 3003.
    ASSERT_TRUE(Gen(&p, &o, 4, 1, 0, false, false, 1, 1, 0, 0));
    EXPECT_DOUBLE_EQ(p.edges[0].connSetback[0], 2000);
    EXPECT_DOUBLE_EQ(p.edges[0].connSetback[1], 2000);
    EXPECT_DOUBLE_EQ(p.edges[0].pipeSetback[0], 1000);
    ASSERT_EQ(o.lines.size(), 1u);
    EXPECT_NEAR(o.lines[0].start.x, 1000, 1e-3);
    EXPECT_NEAR(o.lines[0].end.x, 3003, 1e-3);
    EXPECT_EQ(o.ends[0].x, 0);
    EXPECT_EQ(o.ends[0].y, 1);
    ASSERT_EQ(o.hubLines.size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(o.hubLines[i], o.hubs[i].empty() ? std::vector<int>{} : std::vector<int>{0});
}

TEST(PipeMesh, SquareAndStarSetbacks)
{
    Pipe p;
    p.InitVtx({P3(0, 0, 0), P3(100, 0, 0), P3(100, 100, 0), P3(0, 100, 0)});
    for (int i = 0; i < 4; ++i) p.AddEdge(i, (i + 1) % 4);
    Outputs o;
    // Sides 6, radius 2, depth 3, wall 1, chamfer 0.5, fit 0.1. At each right-angle corner the
    // connector set-back is 3 and the pipe set-back 2, so each side keeps 100 - 2 × 2 = 96.
    ASSERT_TRUE(Gen(&p, &o, 6, 2, 0, false, false, 3, 1, 0.5, 0.1));
    for (const Pipe::SEdge& e : p.edges)
        for (int end = 0; end < 2; ++end) {
            EXPECT_NEAR(e.connSetback[end], 3, 1e-9);
            EXPECT_NEAR(e.pipeSetback[end], 2, 1e-9);
        }
    ASSERT_EQ(o.lines.size(), 4u);
    for (const CLine3D<float>& l : o.lines) EXPECT_NEAR(l.Length(), 96, 1e-3);
    ASSERT_EQ(o.hubs.size(), 4u);
    for (const auto& h : o.hubs) {
        EXPECT_FALSE(h.empty());
        // Every hub is whole triangles, nine floats each.
        EXPECT_EQ(h.size() % 9, 0u);
    }
    // Plug mode: no wall in the connector set-back.
    ASSERT_TRUE(Gen(&p, &o, 6, 2, 1, true, false, 3, 0.6, 0.2, 0.1));
    EXPECT_TRUE(p.plug);
    EXPECT_NEAR(p.edges[0].connSetback[0], 2, 1e-9);
    for (const CLine3D<float>& l : o.lines) EXPECT_NEAR(l.Length(), 96, 1e-3);

    // Three edges at 60 degrees in a plane.
    Pipe star;
    // The struts point at 0, +60 and -60 degrees, so neighbouring struts meet at 60 degrees.
    const double c = std::cos(M_PI / 3), s = std::sin(M_PI / 3);
    star.InitVtx({P3(0, 0, 0), P3(100, 0, 0), P3(float(100 * c), float(100 * s), 0),
                  P3(float(100 * c), float(-100 * s), 0)});
    for (int i = 1; i <= 3; ++i) star.AddEdge(0, i);
    ASSERT_TRUE(Gen(&star, &o, 6, 1, 0, false, false, 1, 1, 0, 0, 100));
    // tan 30° ≈ 0.577, giving set-backs of 2 / 0.577 ≈ 3.46 for the connector and 1 / 0.577 ≈ 1.73
    // for the pipe.
    const double f = std::tan(M_PI / 6);
    EXPECT_NEAR(star.edges[0].connSetback[0], 2 / f, 1e-4);
    EXPECT_NEAR(star.edges[0].pipeSetback[0], 1 / f, 1e-4);
}

TEST(PipeMesh, PlugAndSocketSwitches)
{
    Pipe p;
    p.InitVtx({P3(0, 0, 0), P3(100, 0, 0), P3(0, 100, 0)});
    p.AddEdge(0, 1);
    p.AddEdge(0, 2);
    Outputs o;
    // innerRadius 0: sockets although plug is asked for.
    ASSERT_TRUE(Gen(&p, &o, 6, 2, 0, true, false, 3, 1, 0.2, 0.1, 100));
    EXPECT_FALSE(p.plug);
    EXPECT_FALSE(p.solid);
    // wall >= innerRadius + fit: solid pegs.
    ASSERT_TRUE(Gen(&p, &o, 6, 2, 1, true, false, 3, 1.2, 0.2, 0.1, 100));
    EXPECT_TRUE(p.plug);
    EXPECT_TRUE(p.solid);
    ASSERT_TRUE(Gen(&p, &o, 6, 2, 1, true, false, 3, 0.5, 0.2, 0.1, 100));
    EXPECT_FALSE(p.solid);
}

TEST(PipeMesh, SphereAndEmitters)
{
    Pipe p;
    p.InitVtx({P3(1, 2, 3)});
    Outputs o;
    // Sphere points are scaled about nothing but the centre: the vertex (1, 2, 3) becomes (2, 4,
    // 6) while the radius 5 stays unscaled.
    p.scale = 2;
    std::vector<P3> pts;
    p.GenSphere(p.vertices[0], 5, &pts);
    // 648 floats make 216 triangles; the first point sits at latitude -85 degrees.
    ASSERT_EQ(pts.size(), 648u);
    for (const P3& q : pts)
        EXPECT_NEAR(std::sqrt((q.x - 2) * (q.x - 2) + (q.y - 4) * (q.y - 4) + (q.z - 6) * (q.z - 6)), 5,
                    1e-4);
    EXPECT_NEAR(pts[0].z, 6 + 5 * std::sin(-85 * M_PI / 180), 1e-4);

    std::vector<float> soup;
    const P3 ring[4] = {P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0)};
    // Two points make no disk; four give a fan of 2 triangles, 18 floats, and the first vertex's z
    // of 1 shows the offset was added.
    p.GenDisk(ring, 2, P3(), &soup);
    EXPECT_TRUE(soup.empty());
    p.GenDisk(ring, 4, P3(0, 0, 1), &soup);
    EXPECT_EQ(soup.size(), 18u);
    EXPECT_EQ(soup[2], 1);
    soup.clear();
    p.GenRing(ring, ring, 0, P3(), P3(), &soup);
    EXPECT_TRUE(soup.empty());
    // A closed ring of 4 gives one side per point, with two triangles of 18 floats each.
    p.GenWall(ring, 4, true, P3(0, 0, 1), &soup);
    EXPECT_EQ(soup.size(), 4u * 18);
}

// A three-strut vertex along the axes: every hub mode, welded, closed.
TEST(PipeMesh, HubsOfThreeStrutVertexAreClosedSolids)
{
    Pipe p;
    p.InitVtx({P3(0, 0, 0), P3(100, 0, 0), P3(0, 100, 0), P3(0, 0, 100)});
    for (int i = 1; i <= 3; ++i) p.AddEdge(0, i);
    struct Mode {
        const char* name;
        double inner;
        bool plug, solid;
        double depth;
    };
    const Mode modes[] = {{"socket hollow", 0, false, false, 5},
                          {"socket solid", 0, false, true, 5},
                          {"socket hollow short", 0, false, false, 0.5},
                          {"plug hollow", 1.5, true, false, 5},
                          {"plug solid", 1.5, true, true, 5}};
    // The external checks run only when both admesh and assimp are on the PATH.
    const bool tools =
        std::system("command -v admesh >/dev/null 2>&1 && command -v assimp >/dev/null 2>&1") == 0;
    const std::string path = ProcessTempPath("hub.stl");
    // The wide path copies each char, which matches the narrow path only for ASCII.
    const std::wstring wpath(path.begin(), path.end());
    for (const Mode& m : modes) {
        Outputs o;
        ASSERT_TRUE(Gen(&p, &o, 8, 2, m.inner, m.plug, m.solid, m.depth, 1, 0.3, 0.1, 100)) << m.name;
        const std::vector<float>& hub = o.hubs[0];
        ASSERT_FALSE(hub.empty()) << m.name;
        ASSERT_EQ(hub.size() % 9, 0u);
        // The centre hub lists all three struts' lines.
        EXPECT_EQ(o.hubLines[0], (std::vector<int>{0, 1, 2}));
        CMesh<float> mesh(hub.data(), static_cast<int>(hub.size()));
        // Every edge shared by exactly two faces.
        CPipeMesh<float> wire;
        ASSERT_TRUE(mesh.ExportPipe(&wire));
        std::vector<float> again;
        mesh.GetCoord(&again, nullptr);
        // In a closed triangle mesh every edge borders exactly two faces, so twice the edge count
        // equals three times the face count.
        EXPECT_EQ(2 * wire.edges.size(), 3u * static_cast<size_t>(mesh.FaceCount())) << m.name;
        if (!tools) continue;
        ASSERT_TRUE(mesh.SaveSTL(wpath.c_str()));
        const std::string report = RunCommand("admesh '" + path + "'");
        // admesh's report must show no disconnected facets and a single part.
        EXPECT_NE(report.find("Total disconnected facets        :     0"), std::string::npos)
            << m.name << "\n"
            << report;
        EXPECT_NE(report.find("Number of parts       :     1"), std::string::npos) << m.name;
        // assimp info must load the saved STL and exit with status 0.
        EXPECT_EQ(std::system(("assimp info '" + path + "' >/dev/null 2>&1").c_str()), 0);
    }
    std::remove(path.c_str());
}

TEST(PipeMesh, HubSeedingIsReproducibleAndLowSidesWork)
{
    Pipe p;
    // A strut along (1, 1, 1) and one along x.
    p.InitVtx({P3(0, 0, 0), P3(100, 100, 100), P3(100, 0, 0)});
    p.AddEdge(0, 1);
    p.AddEdge(0, 2);
    Outputs a, b;
    // Two identical calls must give bit-identical hubs, so hub generation depends on nothing
    // outside its inputs.
    ASSERT_TRUE(Gen(&p, &a, 5, 1, 0, false, false, 2, 1, 0.2, 0, 100));
    ASSERT_TRUE(Gen(&p, &b, 5, 1, 0, false, false, 2, 1, 0.2, 0, 100));
    EXPECT_EQ(a.hubs, b.hubs);
    ASSERT_FALSE(a.hubs[0].empty());
    for (float v : a.hubs[0]) EXPECT_TRUE(std::isfinite(v));
    // One or two sides are still accepted, and every hub stays made of whole triangles.
    for (int sides : {1, 2}) {
        Outputs o;
        EXPECT_TRUE(Gen(&p, &o, sides, 1, 0, false, false, 2, 1, 0.2, 0, 100));
        for (const auto& h : o.hubs) EXPECT_EQ(h.size() % 9, 0u);
    }
}

} // namespace
