// Watermark embedding and vertex normals.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "MeshTestUtil.h"
#include "ShapeSoups.h"
#include "voq/mesh/Mesh.h"

namespace {

using meshtest::Access;
using meshtest::Mesh;
using meshtest::Pt;

// A flat (n + 1) x (n + 1) grid of vertices at integer positions of the
// plane spanned by the coordinates ia (columns) and ib (rows), the third
// coordinate 0.
std::vector<float> FlatGrid(int n, int ia, int ib)
{
    std::vector<float> s;
    auto put = [&](int i, int j) {
        float p[3] = {0, 0, 0};
        p[ia] = float(i);
        p[ib] = float(j);
        s.insert(s.end(), p, p + 3);
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            put(i, j), put(i + 1, j), put(i + 1, j + 1);
            put(i, j), put(i + 1, j + 1), put(i, j + 1);
        }
    return s;
}

// Everything but the vertex positions.
struct Snapshot {
    std::vector<int> idx;
    std::vector<VOQ::SColor> colors;
    VOQ::CCube<float> cube;
    bool color, outward;
    int edges, paired;
    explicit Snapshot(const Mesh& m)
        : cube(m.BoundingCube()), color(m.HasColor()), outward(Access::Outward(m)),
          edges(int(Access::Edges(m).size())), paired(Access::PairedEdges(m))
    {
        m.GetTriIdx(&idx);
        m.GetVtxColor(&colors);
    }
    void ExpectSame(const Mesh& m) const
    {
        const Snapshot now(m);
        EXPECT_EQ(now.idx, idx);
        EXPECT_TRUE(now.colors.size() == colors.size() &&
                    std::equal(colors.begin(), colors.end(), now.colors.begin(),
                               [](const VOQ::SColor& a, const VOQ::SColor& b) {
                                   return a.r == b.r && a.g == b.g && a.b == b.b;
                               }));
        EXPECT_TRUE(now.cube == cube);
        EXPECT_EQ(now.color, color);
        EXPECT_EQ(now.outward, outward);
        EXPECT_EQ(now.edges, edges);
        EXPECT_EQ(now.paired, paired);
    }
};

std::vector<Pt> Positions(const Mesh& m)
{
    std::vector<Pt> v;
    m.GetVtx(&v);
    return v;
}

// The sign command's library work on a sphere: densified, welded again,
// watermarked with a bitmap too large to fit anywhere (so placed at the
// deepest cell, not at random) and written; the FNV-1a hash of the file.
std::uint64_t SignedFileHash(bool colored, const std::filesystem::path& file)
{
    const std::vector<float> s = meshtest::SphereSoup(24, 12, 10.0);
    VOQ::CMesh<float> mesh(s.data(), static_cast<int>(s.size()));
    if (colored) {
        std::vector<VOQ::SColor> c;
        for (int i = 0; i < mesh.VertexCount(); ++i) c.emplace_back(i * 7 % 256, i * 13 % 256, i * 29 % 256);
        mesh.SetVtxColor(c.data(), static_cast<int>(c.size()));
    }
    std::vector<float> soup;
    std::vector<VOQ::SColor> colors;
    const int floats = mesh.Densify(0.5, &soup, &colors);
    if (floats > 0 && floats / 9 > mesh.FaceCount())
        mesh.SetMesh(soup.data(), floats, colors.empty() ? nullptr : colors.data());
    const int w = 120, h = 30;
    std::vector<char> bmp(static_cast<size_t>(w) * h, 0);
    for (int y = 3; y < h - 3; ++y)
        for (int x = 2; x < w - 2; ++x)
            if ((x / 5) % 3 != 2 && (y < 8 || y > 20 || x % 20 < 4))
                bmp[static_cast<size_t>(y) * w + x] = 127;
    if (!mesh.Watermark(bmp.data(), w, h)) return 0;
    const bool saved = colored ? mesh.SaveOBJ(file.wstring().c_str()) : mesh.SaveSTL(file.wstring().c_str());
    if (!saved) return 0;
    std::ifstream is(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The signed files, byte for byte, as they came out before the pipeline was
// made faster (STL without colour, OBJ with; the OBJ's numbers since they are
// written in full).
TEST(Watermark, SigningPipelineWritesTheSameBytes)
{
    meshtest::TempDir dir;
    EXPECT_EQ(SignedFileHash(false, dir.Path("signed.stl")), 0x1b7273ab361c07fcull);
    EXPECT_EQ(SignedFileHash(true, dir.Path("signed.obj")), 0x6ed50b041ea18c28ull);
}

TEST(CalcVertexNormal, UnitNormalsWeightedByCornerAngle)
{
    const auto tet = meshtest::Tetrahedron();
    const Mesh m(tet.data(), int(tet.size()));
    std::vector<Pt> n{Pt(9, 9, 9)};
    ASSERT_TRUE(m.CalcVertexNormal(&n));
    ASSERT_EQ(n.size(), 4u);
    const auto& V = Access::Vtx(m);
    // Soup order of the tetrahedron sorts to (0,0,0), (1,0,0), (0,1,0), (0,0,1).
    ASSERT_TRUE(V[0].pt == Pt(0, 0, 0));
    const float s = float(1 / std::sqrt(3.0));
    EXPECT_NEAR(n[0].x, -s, 1e-6);
    EXPECT_NEAR(n[0].y, -s, 1e-6);
    EXPECT_NEAR(n[0].z, -s, 1e-6);
    // At (1, 0, 0) the faces z = 0 and y = 0 meet with 45-degree corners,
    // the slanted face with 60 degrees.
    ASSERT_TRUE(V[1].pt == Pt(1, 0, 0));
    const double q = std::atan(1.0), t = std::acos(0.5), r3 = 1 / std::sqrt(3.0);
    double ex = t * r3, ey = -q + t * r3, ez = -q + t * r3;
    const double len = std::sqrt(ex * ex + ey * ey + ez * ez);
    EXPECT_NEAR(n[1].x, ex / len, 1e-6);
    EXPECT_NEAR(n[1].y, ey / len, 1e-6);
    EXPECT_NEAR(n[1].z, ez / len, 1e-6);
    for (const Pt& p : n) EXPECT_NEAR(p.Norm(), 1.0, 1e-6);

    Mesh empty;
    EXPECT_FALSE(empty.CalcVertexNormal(&n));
    EXPECT_TRUE(n.empty());
}

TEST(CalcVertexNormal, FacelessVertexKeepsZero)
{
    const Pt pts[4] = {Pt(0, 0, 0), Pt(1, 0, 0), Pt(0, 1, 0), Pt(5, 5, 5)};
    const VOQ::CPt3D<int> tri(0, 1, 2);
    Mesh m;
    ASSERT_TRUE(m.SetMesh(pts, 4, &tri, 1));
    std::vector<Pt> n;
    ASSERT_TRUE(m.CalcVertexNormal(&n));
    ASSERT_EQ(n.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(n[i] == Pt(0, 0, 1));
    EXPECT_TRUE(n[3] == Pt(0, 0, 0));
}

// A 20 x 10 bitmap of three blobs with set values 1 and 127; -1 (255) is
// not set.
std::vector<char> Signature(int* setCount)
{
    const int w = 20, h = 10;
    std::vector<char> b(w * h, 0);
    for (int y = 2; y < 7; ++y)
        for (int x = 1; x < 4; ++x) b[y * w + x] = 127; // bar
    for (int x = 6; x < 14; ++x) b[4 * w + x] = 1;      // line
    b[8 * w + 17] = 127;                                // dot
    b[0 * w + 10] = char(-1);
    b[9 * w + 0] = char(255);
    *setCount = 15 + 8 + 1;
    return b;
}

TEST(Watermark, PressesTheBitmapInsideTheSurface)
{
    // Flat 120 x 120 vertex grids at integer positions: the cell grid is
    // 120 x 120 with one vertex a cell. Projecting along z the bitmap lies
    // as it is; along x or y it is turned by half a turn.
    struct Case {
        const char* plane;
        int ia, ib;
        bool turned;
    } cases[] = {{"xy", 0, 1, false}, {"xz", 0, 2, true}, {"yz", 1, 2, true}};
    int nSet = 0;
    const std::vector<char> bmp = Signature(&nSet);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plane);
        const auto soup = FlatGrid(119, c.ia, c.ib);
        Mesh m(soup.data(), int(soup.size()));
        ASSERT_EQ(m.VertexCount(), 120 * 120);
        const Snapshot before(m);
        const auto p0 = Positions(m);
        std::vector<Pt> normals;
        ASSERT_TRUE(m.CalcVertexNormal(&normals));

        ASSERT_TRUE(m.Watermark(bmp.data(), 20, 10));
        before.ExpectSame(m);
        const auto p1 = Positions(m);
        const float depth = Mesh::kWatermarkDepth * (119.0f + 119.0f) / 3;

        // Vertices are ordered by row, then column, so moved vertices come in
        // the row-major order of the set pixels (reversed when turned).
        std::vector<int> moved;
        for (int i = 0; i < int(p0.size()); ++i) {
            const Pt d = p1[i] - p0[i];
            if (d == Pt(0, 0, 0)) continue;
            moved.push_back(i);
            const double s =
                -(double(d.x) * normals[i].x + double(d.y) * normals[i].y + double(d.z) * normals[i].z);
            EXPECT_GT(s, 0);
            EXPECT_LE(s, depth * (1 + 1e-6));
            EXPECT_NEAR(d.x, -normals[i].x * s, 1e-6);
            EXPECT_NEAR(d.y, -normals[i].y * s, 1e-6);
            EXPECT_NEAR(d.z, -normals[i].z * s, 1e-6);
        }
        ASSERT_EQ(int(moved.size()), nSet);
        std::vector<int> pix;
        for (int k = 0; k < 200; ++k)
            if (bmp[k] > 0) pix.push_back(c.turned ? 199 - k : k);
        if (c.turned) std::reverse(pix.begin(), pix.end());
        // Cell (u, v) of vertex i is (i % 120, i / 120).
        const int ou = moved[0] % 120 - pix[0] % 20, ov = moved[0] / 120 - pix[0] / 20;
        for (size_t k = 0; k < moved.size(); ++k) {
            EXPECT_EQ(moved[k] % 120, ou + pix[k] % 20);
            EXPECT_EQ(moved[k] / 120, ov + pix[k] / 20);
        }
        // The chosen cell lies at least half the bitmap inside the grid.
        EXPECT_GE(ou, 0);
        EXPECT_LE(ou + 20, 119);
        EXPECT_GE(ov, 0);
        EXPECT_LE(ov + 10, 119);

        // A blob's centre cell (the integer middle of its rectangle in the
        // laid bitmap) moves by the full depth, and the weight falls off as a
        // Gaussian with half the blob's size as sigma. The bar (3 x 5, centre
        // (2, 4)) is symmetric; the 8-wide line's centre is column 10 as laid,
        // column 9 of the bitmap when turned.
        auto moveOf = [&](int x, int y) {
            if (c.turned) x = 19 - x, y = 9 - y;
            const int i = (ov + y) * 120 + ou + x;
            return (p1[i] - p0[i]).Norm();
        };
        EXPECT_NEAR(moveOf(17, 8), depth, 1e-6);
        EXPECT_NEAR(moveOf(2, 4), depth, 1e-6);
        EXPECT_NEAR(moveOf(1, 4), depth * std::exp(-0.5 / 2.25), 1e-6);
        EXPECT_NEAR(moveOf(2, 2), depth * std::exp(-0.5 * 4 / 6.25), 1e-6);
        EXPECT_NEAR(moveOf(c.turned ? 9 : 10, 4), depth, 1e-6);
        EXPECT_NEAR(moveOf(c.turned ? 13 : 6, 4), depth * std::exp(-0.5), 1e-6);
    }
}

TEST(Watermark, FallbackPlacementClipsTheSideThatFallsOff)
{
    // A 200-wide bitmap fits nowhere on the 120-wide grid, so it is centred
    // on the deepest cell (59, 59) and cut at both sides. One set pixel at
    // (100, 2) lands at (59 - 100 + 100, 54 + 2) as it is, and at
    // (158 - 100, 63 - 2) turned: the same place in the turned bitmap.
    std::vector<char> bmp(200 * 10, 0);
    bmp[2 * 200 + 100] = 127;
    struct Case {
        int ia, ib, u, v;
    } cases[] = {{0, 1, 59, 56}, {0, 2, 58, 61}, {1, 2, 58, 61}};
    for (const auto& c : cases) {
        const auto soup = FlatGrid(119, c.ia, c.ib);
        Mesh m(soup.data(), int(soup.size()));
        const auto p0 = Positions(m);
        ASSERT_TRUE(m.Watermark(bmp.data(), 200, 10));
        const auto p1 = Positions(m);
        std::vector<int> moved;
        for (int i = 0; i < int(p0.size()); ++i)
            if (!(p1[i] == p0[i])) moved.push_back(i);
        EXPECT_EQ(moved, std::vector<int>{c.v * 120 + c.u}) << c.ia << c.ib;
    }
}

TEST(Watermark, FewVerticesGetThreeGridRowsABitmapRow)
{
    // 100 vertices on a square ask for 10 rows, raised to 3 x 8 = 24 (and 24
    // columns). The bitmap fits nowhere, so it is centred on the deepest cell
    // (11, 11); its pixel (101, 3) lands on cell (12, 10), which holds vertex
    // (5, 4) (vertex k sits in cell k x 23 / 9).
    const auto soup = FlatGrid(9, 0, 1);
    Mesh m(soup.data(), int(soup.size()));
    ASSERT_EQ(m.VertexCount(), 100);
    std::vector<char> bmp(200 * 8, 0);
    bmp[3 * 200 + 101] = 127;
    const auto p0 = Positions(m);
    ASSERT_TRUE(m.Watermark(bmp.data(), 200, 8));
    const auto p1 = Positions(m);
    std::vector<Pt> moved;
    for (size_t i = 0; i < p0.size(); ++i)
        if (!(p1[i] == p0[i])) moved.push_back(p0[i]);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved[0] == Pt(5, 4, 0));
}

TEST(Watermark, ThinnestAxisTieGoesToTheEarlierAxis)
{
    // Extents (10, 2, 2): projected along y, the sheet at y = 0 covers the
    // whole x-z grid and a small fully set bitmap presses one compact patch.
    // Projected along z the sheet would collapse onto one grid row and the
    // patch would run across all of its z.
    auto soup = FlatGrid(20, 0, 2);
    for (float& v : soup) v *= 0.1f;
    for (size_t i = 0; i < soup.size(); i += 3) soup[i] *= 5;
    soup.insert(soup.end(), {0, 2, 0, 0.1f, 2, 0, 0, 2, 0.1f});
    Mesh m(soup.data(), int(soup.size()));
    const auto cube = m.BoundingCube();
    ASSERT_EQ(cube.right - cube.left, 10.0f);
    ASSERT_EQ(cube.bottom - cube.top, 2.0f);
    ASSERT_EQ(cube.back - cube.front, 2.0f);
    const std::vector<char> bmp(5 * 5, 127);
    const auto p0 = Positions(m);
    ASSERT_TRUE(m.Watermark(bmp.data(), 5, 5));
    const auto p1 = Positions(m);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    int moved = 0;
    for (size_t i = 0; i < p0.size(); ++i) {
        if (p1[i] == p0[i]) continue;
        ++moved;
        const float c[3] = {p0[i].x, p0[i].y, p0[i].z};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    ASSERT_GT(moved, 0);
    EXPECT_EQ(hi[1], 0.0f);
    EXPECT_LT(hi[0] - lo[0], 1.0f);
    EXPECT_LT(hi[2] - lo[2], 1.0f);
}

TEST(Watermark, VeryElongatedMeshIsStillSigned)
{
    // Aspect 1000 asks for a grid of 30000 x 30 cells, beyond what the
    // distance map takes; it is shrunk to 16383 x 16, keeping its aspect.
    std::vector<float> soup;
    for (int i = 0; i < 1000; ++i)
        for (int j = 0; j < 4; ++j) {
            const float x0 = float(i), x1 = float(i + 1), y0 = j * 0.25f, y1 = (j + 1) * 0.25f;
            soup.insert(soup.end(), {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y0, 0, x1, y1, 0, x0, y1, 0});
        }
    Mesh m(soup.data(), int(soup.size()));
    const auto p0 = Positions(m);
    const std::vector<char> bmp(64 * 10, 127);
    ASSERT_TRUE(m.Watermark(bmp.data(), 64, 10));
    const auto p1 = Positions(m);
    // Nothing fits across the strip, so the bitmap sits on the deepest cell,
    // on the middle line: the long borders stay.
    int moved = 0;
    for (size_t i = 0; i < p0.size(); ++i) {
        if (p1[i] == p0[i]) continue;
        ++moved;
        EXPECT_TRUE(p0[i].y > 0 && p0[i].y < 1) << p0[i].x << "," << p0[i].y;
    }
    EXPECT_GT(moved, 0);
}

TEST(Watermark, RefusalsLeaveTheMeshUnchanged)
{
    const auto soup = FlatGrid(30, 0, 1);
    const std::vector<char> bmp(8 * 8, 127);
    const float line[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    const Mesh grid(soup.data(), int(soup.size())), flatLine(line, 9), empty;
    struct Case {
        const char* what;
        const Mesh* mesh;
        const char* bitmap;
        int w, h;
    } cases[] = {
        {"null bitmap", &grid, nullptr, 8, 8},
        {"zero width", &grid, bmp.data(), 0, 8},
        {"zero height", &grid, bmp.data(), 8, 0},
        {"negative size", &grid, bmp.data(), -8, -8},
        {"empty mesh", &empty, bmp.data(), 8, 8},
        {"projection plane without extent", &flatLine, bmp.data(), 8, 8},
    };
    for (const auto& c : cases) {
        Mesh m(*c.mesh);
        EXPECT_FALSE(m.Watermark(c.bitmap, c.w, c.h)) << c.what;
        EXPECT_TRUE(Positions(m) == Positions(*c.mesh)) << c.what;
    }

    // Nothing set: true, nothing moves.
    std::vector<char> blank(8 * 8, 0);
    blank[3] = char(-1);
    blank[9] = char(200);
    Mesh m(grid);
    EXPECT_TRUE(m.Watermark(blank.data(), 8, 8));
    EXPECT_TRUE(Positions(m) == Positions(grid));
}

} // namespace
