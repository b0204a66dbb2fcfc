/*
 * Checks the parts of CAxis that need no GL draw: the 1-2-5 rounding of automatic limits and grid
 * steps, the frame and grid lines written as EPS, the depth sort of feedback token lists, and
 * scene-wide work such as mesh, point, STL and OBJ export, DXF layers, explode offsets, limit
 * export and copying. Most scene tests use TLeaf, a plot object whose triangles and bounding box
 * are fixed by the test and whose Offset calls are recorded, so each result can be traced back to
 * known data. File tests write to per-process temporary paths, read the bytes back and then remove
 * them.
 */
#include <GL/glew.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ShapeDoc.h"
#include "support/GLFixture.h"
#include "voq/figure/FigFile.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/MeshFile.h"
#include "voq/scene/Axis.h"
#include "voq/shape/GLEnv.h"
#include "voq/shape/Layer.h"

using namespace VOQ;

namespace {

// A plot object with fixed triangles and box that records its moves.
class TLeaf : public CGLObject {
public:
    // Nine floats per triangle. GetTri returns this count of floats, not the number of triangles.
    std::vector<float> tri;
    // Optional per-vertex colours; an empty list means the child gives no colours.
    std::vector<SColor> col;
    // The box reported by BoundingCube, which Offset moves.
    CCube<float> cube;
    // Every shift Offset received, in call order.
    std::vector<CPt3D<float>> shifts;
    // The text WriteOBJ writes as it stands.
    std::string obj = "v 1 2 3\n";

    CGLObject* Clone() const override { return new TLeaf(*this); }
    bool IsOpaque() const override { return true; }
    int GetTri(std::vector<float>* t, std::vector<SColor>* c) const override
    {
        *t = tri;
        if (c) *c = col;
        return static_cast<int>(tri.size());
    }
    int GetNumTri() const override { return static_cast<int>(tri.size() / 9); }
    void WriteSTL(std::ofstream& os) const override
    {
        VOQ::WriteSTL(os, tri.data(), static_cast<int>(tri.size()));
    }
    void WriteOBJ(std::ofstream& os) const override { os << obj; }
    CCube<float> BoundingCube() const override { return cube; }
    int GetPtc(std::vector<CPt3D<float>>* p) const override
    {
        p->clear();
        // Each group of three floats is one point, so a leaf with one triangle gives 3 points.
        for (size_t i = 0; i + 2 < tri.size(); i += 3) p->emplace_back(tri[i], tri[i + 1], tri[i + 2]);
        return static_cast<int>(p->size());
    }
    void Offset(const CPt3D<float>& d, CFigFile*, int) override
    {
        shifts.push_back(d);
        // The cube is kept in figure axes, so the model-frame shift is applied with its y and z
        // swapped.
        cube.Offset(CPt3D<float>(d.x, d.z, d.y)); // the shift is in the model frame
    }
};

// Builds the given number of triangles on the cube's corners (left, top, front), (right, top,
// front) and (left, bottom, back). Triangle t is shifted by t in x, so the triangles differ from
// one another.
TLeaf* Leaf(const CCube<float>& cube, int triangles = 1)
{
    TLeaf* l = new TLeaf;
    l->cube = cube;
    for (int t = 0; t < triangles; ++t) {
        const float o = static_cast<float>(t);
        const float v[9] = {cube.left + o, cube.top,      cube.front,  cube.right + o, cube.top,
                            cube.front,    cube.left + o, cube.bottom, cube.back};
        l->tri.insert(l->tri.end(), v, v + 9);
    }
    return l;
}

std::string TempPath(const char* name)
{
    // The process id in the name keeps concurrent runs of the test binary from sharing files.
    return ::testing::TempDir() + "axis_" + std::to_string(getpid()) + "_" + name;
}

// Widens each byte to a wide character, which is enough for the ASCII paths used here.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A file counts as existing when it can be opened for reading.
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

} // namespace

// ---------------------------------------------------------------- limits and steps

TEST(AxisLimits, RoundedLimitsFollowThe125Rule)
{
    // Each case maps a data range to the expected rounded limits. For example, 12..97 widens to
    // 10..100, -350..20 to -350..50, and an empty or reversed range such as 3..3 or 5..2 is
    // treated as lo..lo + 1.
    struct SCase {
        float lo, hi, outLo, outHi;
    } cases[] = {{0.13f, 0.87f, 0.1f, 0.9f},
                 {0, 7, 0, 7},
                 {0, 2.5f, 0, 2.6f},
                 {3, 3, 3, 4},
                 {-1, 1, -1, 1},
                 {5, 2, 5, 6}, // hi <= lo works on lo .. lo + 1
                 {12, 97, 10, 100},
                 {-0.0045f, 0.0031f, -0.005f, 0.004f},
                 {-350, 20, -350, 50}};
    for (const SCase& c : cases) {
        float lo = 0, hi = 0;
        CAxis::CalcAutoLimits(c.lo, c.hi, &lo, &hi);
        // The tolerance is 1e-5 relative to the expected value, but never below 1e-5 absolute near
        // zero.
        EXPECT_NEAR(lo, c.outLo, 1e-5 * std::max(1.0f, std::fabs(c.outLo))) << c.lo << " .. " << c.hi;
        EXPECT_NEAR(hi, c.outHi, 1e-5 * std::max(1.0f, std::fabs(c.outHi))) << c.lo << " .. " << c.hi;
    }
}

TEST(AxisLimits, TooSmallTooLargeAndNonFiniteRanges)
{
    float lo = 0, hi = 0;
    ::testing::internal::CaptureStderr();
    // A range of 1e-4 at 1000 counts as too small; it is reported and widened to 999.9..1000.1.
    CAxis::CalcAutoLimits(1000, 1000.0001f, &lo, &hi);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[CAxis::CalcAutoLimits] Data range too small.\n");
    EXPECT_NEAR(lo, 999.9f, 1e-3);
    EXPECT_NEAR(hi, 1000.1f, 1e-3);

    ::testing::internal::CaptureStderr();
    // A range of 6e38 counts as too large; the limits are clamped to ±3.4028235e37, which is one
    // tenth of the largest float.
    CAxis::CalcAutoLimits(-3e38f, 3e38f, &lo, &hi);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[CAxis::CalcAutoLimits] Data range too large.\n");
    EXPECT_FLOAT_EQ(lo, -3.4028235e37f);
    EXPECT_FLOAT_EQ(hi, 3.4028235e37f);

    // Non-finite data end without hanging.
    CAxis::CalcAutoLimits(NAN, 1, &lo, &hi);
    // Infinity gives the same clamp as the too-large range.
    CAxis::CalcAutoLimits(0, INFINITY, &lo, &hi);
    EXPECT_FLOAT_EQ(hi, 3.4028235e37f);
}

TEST(AxisLimits, GridStepRule)
{
    const CAxis ax;
    // The step is the smallest value of the form 1, 2 or 5 times a power of ten that is not below
    // range/n. For example, 10/3 ≈ 3.3 gives 5 and 1/7 ≈ 0.14 gives 0.2. A count n ≤ 0 acts as 1,
    // so 7 gives 10; a negative range uses its size; and zero, NaN or infinite ranges give 0.
    struct SCase {
        float range;
        int n;
        float step;
    } cases[] = {{10, 3, 5},          {1, 7, 0.2f},
                 {0, 5, 0},           {7, 0, 10},
                 {7, -3, 10},         {100, 50, 2},
                 {-10, 3, 5},         {0.3f, 1, 0.5f},
                 {1e-20f, 1, 1e-20f}, {3e38f, 1, std::numeric_limits<float>::max()},
                 {NAN, 3, 0},         {INFINITY, 3, 0}};
    for (const SCase& c : cases) {
        // For expected steps other than 0, the step is compared with a relative tolerance of 1e-5.
        const float s = ax.CalcGridStep(c.range, c.n);
        if (c.step == 0)
            EXPECT_EQ(s, 0) << c.range;
        else
            EXPECT_NEAR(s, c.step, 1e-5 * c.step) << c.range << " / " << c.n;
    }
}

TEST(AxisLimits, GridStepWithGivenTicks)
{
    CAxis ax;
    ax.autoTick[0] = false;
    ax.xMin = 0;
    ax.xMax = 6;
    ax.xTicks = {"a", "b", "c", "d"};
    // With given ticks, the step is (max - min)/(count - 1): 6/3 = 2. A single tick gives the
    // whole range of 6.
    EXPECT_FLOAT_EQ(ax.GetGridStep(0), 2);
    ax.xTicks = {"a"};
    EXPECT_FLOAT_EQ(ax.GetGridStep(0), 6);
    ax.xMin = 6; // reversed limits: a negative step, no grid
    ax.xMax = 0;
    ax.xTicks = {"a", "b"};
    // Limits 6..0 with two ticks give (0 - 6)/1 = -6.
    EXPECT_LE(ax.GetGridStep(0), 0);
    // Axis index 3 does not exist, so the step is 0.
    EXPECT_EQ(ax.GetGridStep(3), 0);
}

TEST(AxisLimits, AutomaticLimitsFromChildren)
{
    CAxis ax;
    ax.CalcAxisLimits();
    // With no children, the box is -1..1 on every axis.
    EXPECT_EQ(ax.BoundingCube(), CCube<float>(-1, -1, -1, 1, 1, 1)); // empty scene

    // The cube's x is 0.13..0.87, its y 0..7 and its z 0..2.5, so the rounding gives x = 0.1..0.9
    // and zMax = 2.6.
    ax.AddChild(Leaf(CCube<float>(0.13f, 0, 0, 0.87f, 7, 2.5f)));
    ax.autoLimit[1] = false;
    ax.yMin = -5;
    ax.yMax = 5;
    ax.CalcAxisLimits();
    EXPECT_NEAR(ax.xMin, 0.1f, 1e-6);
    EXPECT_NEAR(ax.xMax, 0.9f, 1e-6);
    EXPECT_EQ(ax.yMin, -5); // given limits stay
    EXPECT_EQ(ax.yMax, 5);
    EXPECT_NEAR(ax.zMax, 2.6f, 1e-6);
}

// ---------------------------------------------------------------- frame and grids in EPS

TEST(AxisEPS, FrameQuadrantsAndNoFrameOutsideTheRange)
{
    // With identity matrices, window x and y equal figure x and y plus an offset taken from the
    // viewport. A width and height of 2 make window = figure + 1, so the default limits -1..1 map
    // to 0..2.
    CAxis ax; // identity matrices, zero viewport: window x = y = 0 for all
    ax.viewportPixels[2] = 2;
    ax.viewportPixels[3] = 2; // window = figure x + 1, y + 1
    const std::string path = TempPath("frame.eps");
    // Sets both view angles, writes only the frame and returns the file's text.
    auto frame = [&](float a, float b) {
        ax.viewAngle[0] = a;
        ax.viewAngle[1] = b;
        std::ofstream os(path);
        ax.WriteEPS_Axis(os);
        os.close();
        return ReadAll(path);
    };
    // b in (-pi/2, 0], a >= 0: (x0,y1,z0) (x0,y0,z0) (x1,y0,z0) (x1,y0,z1).
    EXPECT_EQ(frame(0, 0), "0 2 mt 0 0 lt 2 0 lt 2 0 lt st\n");
    // b in (pi/2, pi], a < 0: (x1,y1,z1) (x1,y0,z1) (x1,y0,z0) (x0,y0,z0).
    EXPECT_EQ(frame(-0.5f, 3), "2 2 mt 2 0 lt 2 0 lt 0 0 lt st\n");
    // b = π is the top of the range, so it still gets a frame.
    EXPECT_EQ(frame(0, static_cast<float>(M_PI)), "2 2 mt 2 0 lt 0 0 lt 0 0 lt st\n");
    // Angles outside (-π, π], such as 3.5 and -π, write no frame.
    EXPECT_EQ(frame(0, 3.5f), "");
    EXPECT_EQ(frame(0, -static_cast<float>(M_PI)), "");
    std::remove(path.c_str());
}

TEST(AxisEPS, GridLoopsAreBounded)
{
    CAxis ax;
    ax.viewportPixels[2] = 2;
    ax.viewportPixels[3] = 2;
    const std::string path = TempPath("grid.eps");
    // Counts the lines that the x-grid writer produces.
    auto lines = [&]() {
        std::ofstream os(path);
        ax.WriteEPS_X_Grid(os);
        os.close();
        const std::string s = ReadAll(path);
        return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    };
    // Limits -1 .. 1, one interval of the 1-2-5 rule (the window distance is
    // below 50 pixels): step 2 from -2 (the multiple below -1): values -2,
    // 0, 2 clamped to -1, 0, 1; two segments each.
    EXPECT_EQ(lines(), 6);

    // Given ticks far finer than the float resolution of the limits.
    ax.autoTick[0] = false;
    // Given limits 1e7..1e7 + 1: at 1e7 the float spacing is 1, far coarser than the 1e-5 spacing
    // of 100000 ticks.
    ax.autoLimit[0] = false;
    ax.xMin = 1e7f;
    ax.xMax = 1e7f + 1;
    ax.xTicks.assign(100000, "t");
    // 2000 lines are 1000 grid values of two segments each, so the tick list is cut to 1000.
    EXPECT_EQ(lines(), 2000);
    std::remove(path.c_str());
}

// ---------------------------------------------------------------- depth-sorted records

namespace {

void Vtx(std::vector<float>* t, float x, float y, float z, float r, float g, float b)
{
    // Seven floats per vertex: x, y, z, then red, green, blue and alpha, with alpha always 1 here.
    const float v[7] = {x, y, z, r, g, b, 1};
    t->insert(t->end(), v, v + 7);
}

std::string Sorted(const std::vector<float>& tok)
{
    std::ostringstream os;
    // Sorts the token list by depth and writes it as EPS into a string.
    CAxis::WriteEPS_Tokens(os, tok);
    return os.str();
}

} // namespace

TEST(AxisEPS, DepthOrderKeepsListOrderAndPutsLinesOverPolygons)
{
    std::vector<float> t;
    // The records are built in an order unlike the expected output, so the test shows the sort:
    // farthest first, equal-depth polygons in list order, and lines after polygons at the same
    // depth.
    t.push_back(1794); // a line at the polygons' depth: written after them
    Vtx(&t, 0, 0, 0.5f, 0, 1, 0);
    Vtx(&t, 1, 1, 0.5f, 0, 1, 0);
    t.push_back(1795); // two polygons at equal depth: in list order
    t.push_back(3);
    Vtx(&t, 0, 0, 0.5f, 1, 0, 0);
    Vtx(&t, 2, 0, 0.5f, 1, 0, 0);
    Vtx(&t, 0, 2, 0.5f, 1, 0, 0);
    t.push_back(1795);
    t.push_back(3);
    Vtx(&t, 1, 1, 0.5f, 0, 0, 1);
    Vtx(&t, 3, 1, 0.5f, 0, 0, 1);
    Vtx(&t, 1, 3, 0.5f, 0, 0, 1);
    t.push_back(1793); // the farthest record: first
    // A point at (5, 6) is written as a 1 x 1 rectangle centred on it: "4.5 5.5 1 1 rf".
    Vtx(&t, 5, 6, 0.9f, 0, 0, 1);
    t.push_back(1799); // the line-reset token is a line too
    // The line-reset record at depth 0.1 is the nearest, so it comes last.
    Vtx(&t, 0, 0, 0.1f, 0, 0, 1);
    Vtx(&t, 1, 0, 0.1f, 0, 0, 1);
    EXPECT_EQ(Sorted(t), "0 0 1 sc\n4.5 5.5 1 1 rf\n"
                         "1 0 0 sc\n0 0 mt\n2 0 lt\n0 2 lt cp fi\n"
                         "0 0 1 sc\n1 1 mt\n3 1 lt\n1 3 lt cp fi\n"
                         "0 1 0 sc\n0 0 mt 1 1 lt st\n"
                         "0 0 1 sc\n0 0 mt 1 0 lt st\n");
}

TEST(AxisEPS, LineAcrossAColourChangeIsSplit)
{
    std::vector<float> t;
    t.push_back(1794);
    Vtx(&t, 0, 0, 0.5f, 0.5f, 0, 0);
    Vtx(&t, 4, 0, 0.5f, 0, 0, 0);
    // At depth 0.1 the point is nearer than the line at 0.5, so it is written after all the line
    // pieces.
    t.push_back(1793); // nearer, in the end colour: no colour line
    Vtx(&t, 1, 1, 0.1f, 0, 0, 0);
    // The red channel falls from 0.5 to 0 over four equal pieces on x = 0..4. Each piece's colour
    // steps down by 0.5/3 ≈ 0.1667, so the first piece has the start colour and the last the end
    // colour.
    EXPECT_EQ(Sorted(t), "0.5 0 0 sc 0 0 mt 1 0 lt st\n"
                         "0.333333 0 0 sc 1 0 mt 2 0 lt st\n"
                         "0.166667 0 0 sc 2 0 mt 3 0 lt st\n"
                         "0 0 0 sc 3 0 mt 4 0 lt st\n"
                         "0.5 0.5 1 1 rf\n");
}

TEST(AxisEPS, LineColoursOutsideTheRangeGiveFewPieces)
{
    // Very large or infinite colour ends must not produce thousands of pieces; the output is held
    // to 2..7 lines.
    for (float r : {2e5f, 1e30f, INFINITY}) {
        std::vector<float> t;
        t.push_back(1794);
        Vtx(&t, 0, 0, 0.5f, 0, 0, 0);
        Vtx(&t, 4, 0, 0.5f, r, 0, 0);
        const std::string eps = Sorted(t);
        const auto pieces = std::count(eps.begin(), eps.end(), '\n');
        EXPECT_GE(pieces, 2) << r;
        EXPECT_LE(pieces, 7) << r;
    }
}

TEST(AxisEPS, MalformedTokenListsEndQuietly)
{
    std::vector<float> point;
    point.push_back(1793);
    // A valid point record, whose output every case below expects.
    Vtx(&point, 1, 2, 0.5f, 1, 1, 1);
    const std::string one = "1 1 1 sc\n0.5 1.5 1 1 rf\n";
    // Unknown codes are skipped one float at a time.
    std::vector<float> t = {7, 42};
    // Codes 7 and 42 are not known, so each is skipped as a single float before the point is read.
    t.insert(t.end(), point.begin(), point.end());
    EXPECT_EQ(Sorted(t), one);
    // A truncated record or a polygon count the list cannot hold ends the walk.
    for (float cnt : {1e9f, -3.0f, 0.0f, NAN, INFINITY}) {
        // A polygon count of 1e9, -3, 0, NaN or infinity cannot be met by the one vertex that
        // follows, so only the point before it is written.
        std::vector<float> u = point;
        u.push_back(1795);
        u.push_back(cnt);
        Vtx(&u, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(Sorted(u), one) << cnt;
    }
    std::vector<float> u = point;
    // A line token followed by only three floats is a truncated record: the walk ends after the
    // point.
    u.insert(u.end(), {1794, 1, 2, 3});
    EXPECT_EQ(Sorted(u), one);
    // An empty list writes nothing.
    EXPECT_EQ(Sorted({}), "");
}

// ---------------------------------------------------------------- triangles and files

TEST(AxisScene, MeshOfAllChildrenPadsMissingColoursWithWhite)
{
    CAxis ax;
    CMesh<float> mesh;
    // With no children, there is no mesh.
    EXPECT_FALSE(ax.GetMesh(&mesh)); // no children
    TLeaf* a = Leaf(CCube<float>(0, 0, 0, 1, 1, 1));
    TLeaf* b = Leaf(CCube<float>(5, 5, 5, 6, 6, 6));
    // Only the second child has colours; the first child's vertices are filled with white (255).
    b->col.assign(3, SColor(200, 10, 10));
    ax.AddChild(a);
    ax.AddChild(b);
    ASSERT_TRUE(ax.GetMesh(&mesh));
    std::vector<float> soup;
    std::vector<SColor> cols;
    // 18 floats = 2 triangles · 9, with one colour for each of the 6 vertices.
    ASSERT_EQ(mesh.GetCoord(&soup, &cols), 18);
    ASSERT_EQ(cols.size(), 6u);
    for (size_t v = 0; v < 6; ++v) {
        // Vertices with x ≥ 5 belong to the second child.
        const bool second = soup[3 * v] >= 5;
        EXPECT_EQ(cols[v].r, second ? 200 : 255) << v;
        EXPECT_EQ(cols[v].g, second ? 10 : 255) << v;
    }
    // A child without triangles spoils the whole mesh.
    ax.AddChild(new TLeaf);
    // Once any child gives no triangles, GetMesh fails for the whole scene.
    CMesh<float> other;
    EXPECT_FALSE(ax.GetMesh(&other));
}

TEST(AxisScene, DXFLayersComeOnlyFromPlates)
{
    CAxis ax;
    ax.AddChild(Leaf(CCube<float>(0, 0, 0, 1, 1, 1)));
    std::vector<SLayer> layers = {SLayer(1, "old")};
    // A TLeaf gives no layers, and the list comes back empty; even the entry it held before is
    // gone.
    ax.GetDXFLayer(&layers);
    EXPECT_TRUE(layers.empty());
}

TEST(AxisScene, PointsOfAllChildren)
{
    CAxis ax;
    std::vector<CPt3D<float>> pts(4);
    // The vector is cleared before filling, so 4 stale points give way to an empty result.
    EXPECT_EQ(ax.GetPtc(&pts), 0);
    EXPECT_TRUE(pts.empty());
    ax.AddChild(Leaf(CCube<float>(0, 0, 0, 1, 1, 1)));
    ax.AddChild(new TLeaf);
    ax.AddChild(Leaf(CCube<float>(0, 0, 0, 1, 1, 1), 2));
    // 3 points from the one-triangle leaf, 0 from the empty leaf and 6 from the two-triangle leaf:
    // 9 in all.
    EXPECT_EQ(ax.GetPtc(&pts), 9);
}

TEST(AxisScene, PointsOfShapesAreGatheredOnce)
{
    // Shapes append to the vector they are given; each one's points must
    // still reach the scene's list once.
    using shapetest::MakeShape;
    using shapetest::Pts;
    CAxis ax;
    ax.AddChild(new CglShape(MakeShape({{PRIM_TRIANGLES, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}})));
    ax.AddChild(new CglShape(MakeShape({{PRIM_TRIANGLES, Pts({5, 5, 5, 6, 5, 5, 5, 6, 5})}})));
    std::vector<CPt3D<float>> pts;
    // 3 + 3 = 6. Neither shape's points are counted twice, even though each shape appends to the
    // list it is given.
    EXPECT_EQ(ax.GetPtc(&pts), 6);
    EXPECT_EQ(pts.size(), 6u);
}

TEST(AxisScene, BinarySTLOfTheWholeScene)
{
    CAxis ax;
    const std::string path = TempPath("scene.stl");
    std::remove(path.c_str());
    // The path is removed first, so the existence check below sees only what SaveSTL writes.
    EXPECT_FALSE(ax.SaveSTL(Wide(path).c_str())); // empty scene: no file
    ax.AddChild(new TLeaf);
    EXPECT_FALSE(ax.SaveSTL(Wide(path).c_str())); // no triangle: no file
    EXPECT_FALSE(Exists(path));

    ax.AddChild(Leaf(CCube<float>(0, 0, 0, 1, 1, 1)));
    ax.AddChild(Leaf(CCube<float>(2, 0, 0, 3, 1, 1)));
    // Child 0 is empty and the other two have one triangle each: 84 + 2 · 50 = 184 bytes.
    EXPECT_EQ(ax.GetSTLFileSize(), 184u);
    ASSERT_TRUE(ax.SaveSTL(Wide(path).c_str()));
    const std::string s = ReadAll(path);
    ASSERT_EQ(s.size(), 184u);
    // The 80-byte header is all zero bytes.
    EXPECT_EQ(s.substr(0, 80), std::string(80, '\0'));
    // The triangle count 2 follows as a little-endian 32-bit integer.
    EXPECT_EQ(s.substr(80, 4), std::string("\x02\0\0\0", 4));
    std::vector<float> back;
    ASSERT_TRUE(ReadBinarySTL(Wide(path).c_str(), &back));
    std::vector<float> want = static_cast<TLeaf*>(ax.GetChild(1))->tri;
    const std::vector<float>& second = static_cast<TLeaf*>(ax.GetChild(2))->tri;
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(back, want);
    std::remove(path.c_str());
}

TEST(AxisScene, BinarySTLRefusedWhenRecordsFallShortOfTheCount)
{
    // A child that counts more triangles than it writes (its triangles could
    // not all be built) must not leave a file whose count lies.
    struct TShort : TLeaf {
        // Claims one more triangle than GetTri returns, so the header count would not match the
        // records written.
        int GetNumTri() const override { return TLeaf::GetNumTri() + 1; }
    };
    CAxis ax;
    TShort* s = new TShort;
    const std::unique_ptr<TLeaf> one(Leaf(CCube<float>(0, 0, 0, 1, 1, 1)));
    s->tri = one->tri;
    ax.AddChild(s);
    const std::string path = TempPath("short.stl");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ax.SaveSTL(Wide(path).c_str()));
    // The failure is reported on stderr and no file is left behind.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[CAxis::SaveSTL] Failed to save: " + path + "\n");
    EXPECT_FALSE(Exists(path));
}

TEST(AxisScene, OBJOfTheWholeScene)
{
    CAxis ax;
    TLeaf* a = new TLeaf;
    a->obj = "v 0.5 1 2\nf -1 -1 -1\n";
    ax.AddChild(a);
    ax.AddChild(new TLeaf);
    const std::string path = TempPath("scene.obj");
    ASSERT_TRUE(ax.SaveOBJ(Wide(path).c_str()));
    // The "# VOQ++" header line comes first, then each child's text in child order; the second
    // TLeaf writes its default "v 1 2 3".
    EXPECT_EQ(ReadAll(path), "# VOQ++\nv 0.5 1 2\nf -1 -1 -1\nv 1 2 3\n");
    std::remove(path.c_str());
}

TEST(AxisScene, WritersReportFailedSaves)
{
    CAxis ax;
    // 3000 triangles give output large enough that a failing device is hit by real writes, not
    // only by the final flush.
    ax.AddChild(Leaf(CCube<float>(0, 0, 0, 1, 1, 1), 3000));
    // The directory does not exist, so opening the file fails.
    const std::wstring noDir = Wide(TempPath("no/such/dir/x"));
    for (int w = 0; w < 2; ++w) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(w ? ax.SaveSTL(noDir.c_str()) : ax.SaveOBJ(noDir.c_str()));
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The message must start at the beginning of what stderr captured.
        EXPECT_EQ(err.find(w ? "[CAxis::SaveSTL] Failed to save: " : "[CAxis::SaveOBJ] Failed to save: "), 0u)
            << err;
    }
    // Opening succeeds, writing does not: the stream is checked at the end.
    if (std::ofstream("/dev/full").good()) {
        // /dev/full opens normally but every write fails for lack of space. This part runs only
        // where the device can be opened.
        for (int w = 0; w < 2; ++w) {
            ::testing::internal::CaptureStderr();
            EXPECT_FALSE(w ? ax.SaveSTL(L"/dev/full") : ax.SaveOBJ(L"/dev/full"));
            EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to save: /dev/full"),
                      std::string::npos);
        }
    }
}

TEST(AxisScene, ExplodeMovesChildrenFromTheSceneCentre)
{
    CFigFile doc;
    CAxis ax;
    TLeaf* a = Leaf(CCube<float>(-1.5f, -0.5f, -0.5f, -0.5f, 0.5f, 0.5f)); // centre (-1, 0, 0)
    TLeaf* b = Leaf(CCube<float>(2.5f, -0.5f, 1.5f, 3.5f, 0.5f, 2.5f));    // centre (3, 0, 2)
    ax.AddChild(a);
    ax.AddChild(b);
    // On a fresh scene factor 1 changes nothing, and factors 0 and NaN are ignored, so no child
    // has moved yet.
    ax.Explode(1, 1, 1, &doc); // a fresh scene is at factor 1: nothing
    ax.Explode(0, 2, 2, &doc);
    ax.Explode(NAN, 2, 2, &doc);
    EXPECT_TRUE(a->shifts.empty());

    // Scene centre (1, 0, 1): a is off by (-2, 0, -1), b by (2, 0, 1); the
    // shifts are in the model frame (y and z exchanged).
    ax.Explode(2, 2, 2, &doc);
    // The cubes span x from -1.5 to 3.5 and z from -0.5 to 2.5, giving the centre (1, 0, 1).
    // Factor 2 moves each child by its full offset from that centre.
    ASSERT_EQ(a->shifts.size(), 1u);
    EXPECT_EQ(a->shifts[0], CPt3D<float>(-2, -1, 0));
    EXPECT_EQ(b->shifts[0], CPt3D<float>(2, 1, 0));
    for (int k = 0; k < 3; ++k) {
        // Exploding turns automatic limits off in both the scene and the document.
        EXPECT_FALSE(ax.autoLimit[k]);
        EXPECT_FALSE(doc.IsAutoLimitEnabled(k));
    }
    float lo = 0, hi = 0;
    // The document receives the limits the scene had before the move.
    doc.GetLimits(0, &lo, &hi); // the limits the scene had are kept
    EXPECT_EQ(lo, ax.xMin);
    EXPECT_EQ(hi, ax.xMax);

    // Back to 1: minus half the offset from the new centre (1, 0, 1).
    ax.Explode(1, 1, 1, &doc);
    // After the first move a is centred at (-3, 0, -1) and b at (5, 0, 3), still around (1, 0, 1).
    // Going back to 1 moves each child by minus half its offset: a by (2, 0, 1) and b by (-2, 0,
    // -1).
    ASSERT_EQ(a->shifts.size(), 2u);
    EXPECT_EQ(a->shifts[1], CPt3D<float>(2, 1, 0));
    EXPECT_EQ(b->shifts[1], CPt3D<float>(-2, -1, 0));
    for (int k = 0; k < 3; ++k) {
        // Factor 1 turns automatic limits back on in both places.
        EXPECT_TRUE(ax.autoLimit[k]);
        EXPECT_TRUE(doc.IsAutoLimitEnabled(k));
    }
}

TEST(AxisScene, ExportLimitsAndTicks)
{
    CFigFile doc;
    CAxis ax;
    // x keeps automatic limits and ticks, so both its limits and its tick texts are written to the
    // document.
    ax.xMin = -2;
    ax.xMax = 3;
    ax.xTicks = {"-2", "0", "2"};
    // y has given limits, so the document keeps its own 0..1.
    ax.autoLimit[1] = false;
    ax.yMin = 7;
    ax.yMax = 8;
    // z has given ticks, so the document keeps its own "q;r".
    ax.autoTick[2] = false;
    ax.zTicks = {"a"};
    doc.SetLimits(1, 0, 1);
    doc.SetTicks(2, "q;r");
    ax.ExportAutoLimitsTicks(&doc);
    float lo = 0, hi = 0;
    doc.GetLimits(0, &lo, &hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 3);
    doc.GetLimits(1, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
    // Ticks are exported as one string with a ';' before and after every text.
    EXPECT_EQ(doc.GetTicks(0), ";-2;0;2;");
    EXPECT_EQ(doc.GetTicks(2), ";q;r;");
}

TEST(AxisScene, CopyClonesChildrenAndSettings)
{
    CAxis ax;
    ax.AddChild(Leaf(CCube<float>(0, 0, 0, 1, 1, 1)));
    ax.viewAngle[1] = 0.3f;
    ax.explode[2] = 2;
    ax.mvMatrix[3] = 9;
    CAxis copy(ax);
    ASSERT_EQ(copy.ChildCount(), 1);
    // The child is cloned, not shared, and its parent is the copy.
    EXPECT_NE(copy.GetChild(0), ax.GetChild(0));
    EXPECT_EQ(copy.GetChild(0)->GetParent(), &copy);
    EXPECT_EQ(copy.viewAngle[1], 0.3f);
    EXPECT_EQ(copy.explode[2], 2);
    // The kept matrices are not copied; the copy's stay 0 until its next draw.
    EXPECT_EQ(copy.mvMatrix[3], 0); // the kept matrices come from the next draw
    CAxis other;
    other = ax;
    EXPECT_EQ(other.ChildCount(), 1);
    // Clone through the base pointer also re-parents the cloned children to the clone.
    std::unique_ptr<CGLObject> clone(ax.Clone());
    EXPECT_EQ(clone->GetChild(0)->GetParent(), clone.get());
}
