// The shape object's file output: OBJ, STL, DXF, point lists and the locked
// mesh file, with their failure paths.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ShapeDoc.h"
#include "support/SaveFailure.h"
#include "support/TempPath.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/ObjReader.h"
#include "voq/mesh/MeshFile.h"
#include "voq/scene/Axis.h"
#include "voq/scene/GlShape.h"
#include "voq/scene/LockedMesh.h"
#include "voq/scene/detail/LockedWrite.h"

using namespace VOQ;
using shapetest::MakeShape;
using shapetest::Pts;
using shapetest::SGroup;
using shapetest::TempPath;

namespace {

class ShapeFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SColorTable::Initialize(); }
};

// Runs a stream writer into a temporary file and returns the text.
template <class F> std::string Written(F&& write)
{
    TempPath path(".txt");
    {
        std::ofstream os(path.Path(), std::ios::binary);
        write(os);
    }
    return path.Bytes();
}

std::string Obj(const CglShape& s)
{
    return Written([&](std::ofstream& os) { s.WriteOBJ(os); });
}

std::string Dxf(const CglShape& s)
{
    return Written([&](std::ofstream& os) { s.WriteDXF(os); });
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string Stderr(const std::function<void()>& f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

int32_t I32(const std::string& b, size_t at)
{
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= uint32_t(static_cast<unsigned char>(b[at + k])) << (8 * k);
    int32_t v;
    std::memcpy(&v, &u, 4);
    return v;
}

// The entries of a locked file: which triangle each identifier stands before.
struct SLocked {
    int32_t n = 0, m = 0, c = 0;
    std::vector<int> idAt;
    std::vector<std::string> ids;
    size_t end = 0;
};

SLocked ParseLocked(const std::string& b)
{
    SLocked r;
    r.n = I32(b, 0);
    r.m = I32(b, 4);
    r.c = I32(b, 8);
    size_t pos = 12;
    const int s = r.m > 0 ? r.n / r.m : 1;
    for (int i = 0; i < r.n; ++i) {
        if (i % s == 0 && i / s < r.m) {
            const int len = I32(b, pos);
            r.idAt.push_back(i);
            r.ids.push_back(b.substr(pos + 4, len));
            pos += 4 + len;
        }
        pos += 36 + (r.c == 1 ? 9 : 0);
    }
    r.end = pos;
    return r;
}

std::vector<float> Triangles(int n)
{
    std::vector<float> v;
    for (int t = 0; t < n; ++t) {
        const float tri[9] = {float(t), 0, 0, float(t) + 1, 0, 0, float(t), 1, 0.5f};
        v.insert(v.end(), tri, tri + 9);
    }
    return v;
}

} // namespace

TEST_F(ShapeFile, ObjLinesPerCode)
{
    struct Case {
        int code;
        std::vector<float> v;
        std::string expect;
    };
    const Case cases[] = {
        {4, Pts({0, 0, 0, 1, 0, 0, 0, 0, 1, 9}), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -3\n"},
        {5, Pts({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}),
         "v 0 0 0\nv 1 0 0\nv 2 0 0\nf -1 -2 -3\nv 1 0 0\nv 2 0 0\nv 3 0 0\nf -3 -2 -1\n"},
        {5, Pts({0, 0, 0, 1, 0, 0}), ""},
        {6, Pts({0, 0, 0, 1, 0, 0}), "v 0 0 0\nv 1 0 0\n"},
        {6, Pts({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}),
         "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nf -1 -2 -4\nf -2 -3 -4\n"},
        {7, Pts({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4}),
         "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nf -1 -2 -3 -4\n"},
        {8, Pts({0, 0, 0, 1, 0, 0}), "v 0 0 0\nv 1 0 0\n"},
        {8, Pts({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}), "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nf -2 -1 -3 -4\n"},
        {9, Pts({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0}),
         "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nf -1 -2 -3 -4 -5\n"},
        {9, Pts({0, 0, 0, 1, 0, 0}), "v 0 0 0\nv 1 0 0\n"},
        {9, Pts({0, 0, 0}), "v 0 0 0\n"},
        {0, Pts({0, 0, 0}), ""},
        {1, Pts({0, 0, 0, 1, 1, 1}), ""},
        {3, Pts({0, 0, 0, 1, 1, 1}), ""},
    };
    for (const Case& c : cases) {
        CglShape s = MakeShape({{c.code, c.v}});
        s.surfColorTable = 11;
        EXPECT_EQ(Obj(s), c.expect) << c.code;
        s.surfColorTable = 14;
        EXPECT_EQ(Obj(s), "") << c.code;
    }
}

TEST_F(ShapeFile, ObjColourModes)
{
    CglShape s = MakeShape({{4, Pts({0, 0, 0, 1, 0, 0, 0.1234567f, 0, 1})}},
                           {SColor(255, 0, 51), SColor(0, 0, 0), SColor(1, 2, 3)});
    s.surfColorTable = -1;
    s.surfRGB[0] = 1;
    s.surfRGB[1] = 0.5f;
    s.surfRGB[2] = 0;
    // Each channel as the float it is: c / 255 reads back as the byte c.
    EXPECT_EQ(Obj(s), "v 0 0 0 1 0.5 0 \nv 1 0 0 1 0.5 0 \nv 0.1234567 1 0 1 0.5 0 \n"
                      "f -1 -2 -3\n");
    s.surfColorTable = -2;
    EXPECT_EQ(Obj(s).substr(0, 18), "v 0 0 0 1 0 0.2 \nv");
    // The solid's colour argument: SurfRGB scaled, or the record's first vertex.
    CglShape box = MakeShape({{10, Pts({0, 0, 0, 1, 1, 1})}}, {SColor(10, 20, 30), SColor(0, 0, 0)});
    box.surfColorTable = -2;
    EXPECT_NE(Obj(box).find(" 0.039215688 0.078431375 0.11764706 \n"), std::string::npos);
}

// Every colour byte written into OBJ vertex lines comes back through our
// reader, which multiplies by 255 and truncates: triangles and solids (boxes)
// in true colour, each vertex a byte of its own in every channel.
TEST_F(ShapeFile, ObjColourBytesReadBack)
{
    std::vector<float> tri, boxes;
    std::vector<SColor> triColours, boxColours;
    for (int c = 0; c < 258; ++c) {
        tri.insert(tri.end(), {float(c), float(c % 3), 0});
        triColours.emplace_back(c % 256, 255 - c % 256, c * 7 % 256);
    }
    for (int c = 0; c < 256; ++c) {
        boxes.insert(boxes.end(), {float(c), 0, 0, float(c) + 1, 1, 1});
        boxColours.emplace_back(c, c * 11 % 256, 255 - c);
        boxColours.emplace_back(0, 0, 0);
    }
    for (bool solids : {false, true}) {
        CglShape s = solids ? MakeShape({{10, boxes}}, boxColours) : MakeShape({{4, tri}}, triColours);
        s.surfColorTable = -2;
        TempPath obj(".obj");
        {
            std::ofstream os(obj.Path(), std::ios::binary);
            s.WriteOBJ(os);
        }
        CObj back;
        ASSERT_TRUE(back.Open(obj.W().c_str()));
        const std::vector<SColor>& got = back.VertexColors();
        // A box writes its eight corners in its record's first colour.
        ASSERT_EQ(got.size(), solids ? 8 * boxColours.size() / 2 : triColours.size());
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const SColor& want = solids ? boxColours[2 * (i / 8)] : triColours[i];
            if ((got[i].r != want.r || got[i].g != want.g || got[i].b != want.b) && wrong++ < 3)
                ADD_FAILURE() << (solids ? "box" : "triangle") << " vertex " << i << ": " << int(want.r)
                              << " " << int(want.g) << " " << int(want.b) << " read back as " << int(got[i].r)
                              << " " << int(got[i].g) << " " << int(got[i].b);
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(ShapeFile, SaveObjAndStl)
{
    const CglShape lines = MakeShape({{1, Pts({0, 0, 0, 1, 1, 1})}, {0, Pts({2, 2, 2})}});
    TempPath obj(".obj"), stl(".stl");
    ASSERT_TRUE(lines.SaveOBJ(obj.W().c_str()));
    EXPECT_EQ(obj.Bytes(), "# VOQ++\n");
    EXPECT_EQ(Stderr([&] { EXPECT_FALSE(lines.SaveSTL(stl.W().c_str())); }), "");
    EXPECT_FALSE(stl.Exists());

    const CglShape box = MakeShape({{10, Pts({0, 0, 0, 1, 2, 3})}});
    EXPECT_EQ(box.GetNumTri(), 12);
    ASSERT_TRUE(box.SaveSTL(stl.W().c_str()));
    const std::string b = stl.Bytes();
    ASSERT_EQ(b.size(), 684u);
    EXPECT_EQ(b.substr(0, 80), std::string(80, '\0'));
    EXPECT_EQ(I32(b, 80), 12);
    std::string scene = Written([&](std::ofstream& os) { box.WriteSTL(os); });
    EXPECT_EQ(scene, b.substr(84));
}

TEST_F(ShapeFile, WritersReportFailures)
{
    const CglShape s = MakeShape({{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}});
    const std::wstring missing = L"/nonexistent-voq-dir/x.out";
    std::vector<std::string> ids = {"a"};
    EXPECT_EQ(Stderr([&] { EXPECT_FALSE(s.SaveOBJ(missing.c_str())); }),
              "[CglShape::SaveOBJ] Failed to save: /nonexistent-voq-dir/x.out\n");
    EXPECT_EQ(Stderr([&] { EXPECT_FALSE(s.SaveSTL(missing.c_str())); }),
              "[CglShape::SaveSTL] Failed to save: /nonexistent-voq-dir/x.out\n");
    EXPECT_EQ(Stderr([&] { EXPECT_FALSE(s.SaveQDK(missing.c_str(), &ids)); }),
              "[CglShape::SaveQDK] Failed to save: /nonexistent-voq-dir/x.out\n");
    // A device that takes no bytes: the open succeeds, the writes do not.
    EXPECT_EQ(Stderr([&] { EXPECT_FALSE(s.SaveOBJ(L"/dev/full")); }),
              "[CglShape::SaveOBJ] Failed to save: /dev/full\n");
    EXPECT_EQ(Stderr([&] { EXPECT_FALSE(s.SaveSTL(L"/dev/full")); }),
              "[CglShape::SaveSTL] Failed to save: /dev/full\n");
    EXPECT_EQ(Stderr([&] { EXPECT_FALSE(s.SaveQDK(L"/dev/full", &ids)); }),
              "[CglShape::SaveQDK] Failed to save: /dev/full\n");
}

TEST_F(ShapeFile, DxfEntities)
{
    // A point whose colour is palette entry 7 of table 12.
    const SColor seven = SColorTable::ppCT[12][7];
    ASSERT_EQ(SColorTable::ClosestColor(12, seven), 7);
    CglShape p = MakeShape({{0, Pts({1, 2, 3})}}, {seven});
    p.edgeColorTable = -2;
    EXPECT_EQ(Dxf(p), "0\nPOINT\n8\n0\n10\n1\n20\n3\n30\n2\n62\n7\n");
    // The colour nearest to entry 0 writes no colour group.
    const SColor zero = SColorTable::ppCT[12][0];
    p.edgeColorTable = -1;
    for (int k = 0; k < 3; ++k) p.edgeRGB[k] = (k == 0 ? zero.r : k == 1 ? zero.g : zero.b) / 255.0f;
    EXPECT_EQ(Dxf(p), "0\nPOINT\n8\n0\n10\n1\n20\n3\n30\n2\n");

    // A quad strip of one pair: two one-vertex polylines and one LINE.
    CglShape q = MakeShape({{8, Pts({0, 0, 0, 1, 0, 0})}});
    q.edgeColorTable = -1;
    const std::string qd = Dxf(q);
    EXPECT_EQ(Count(qd, "POLYLINE"), 2);
    EXPECT_EQ(Count(qd, "VERTEX"), 2);
    EXPECT_EQ(Count(qd, "SEQEND"), 2);
    EXPECT_EQ(Count(qd, "0\nLINE\n"), 1);
    EXPECT_NE(qd.find("0\nVERTEX\n8\n0\n10\n1\n20\n0\n30\n0\n70\n32\n"), std::string::npos);

    // Strips and fans write nothing; a loop is one closed polyline.
    EXPECT_EQ(Dxf(MakeShape({{5, Pts({0, 0, 0, 1, 0, 0, 2, 0, 1})}})), "");
    const std::string loop = Dxf(MakeShape({{3, Pts({0, 0, 0, 1, 0, 0, 2, 0, 1})}}));
    EXPECT_EQ(Count(loop, "POLYLINE"), 1);
    EXPECT_EQ(Count(loop, "VERTEX"), 3);
}

TEST_F(ShapeFile, SampleStepThinsDxfOnly)
{
    std::vector<float> five;
    for (int t = 0; t < 5; ++t) {
        const float tri[9] = {float(10 * t), 0, 0, 1, 0, 0, 0, 0, 1};
        five.insert(five.end(), tri, tri + 9);
    }
    CglShape s = MakeShape({{4, five}});
    s.sample = 2;
    const std::string d = Dxf(s);
    EXPECT_EQ(Count(d, "POLYLINE"), 3);
    for (const char* x : {"10\n0\n", "10\n20\n", "10\n40\n"}) EXPECT_NE(d.find(x), std::string::npos) << x;
    EXPECT_EQ(d.find("10\n10\n"), std::string::npos);
    EXPECT_EQ(Count(Obj(s), "f "), 5);
    EXPECT_EQ(s.GetNumTri(), 5);
    // A step below 1 counts as 1.
    s.sample = 0;
    EXPECT_EQ(Count(Dxf(s), "POLYLINE"), 5);
    // A step beyond every group keeps the first element only.
    s.sample = std::numeric_limits<int>::max();
    EXPECT_EQ(Count(Dxf(s), "POLYLINE"), 1);
    CglShape qs = MakeShape({{8, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0})}, {0, Pts({0, 0, 0, 1, 1, 1})}});
    qs.sample = std::numeric_limits<int>::max();
    qs.edgeColorTable = -1;
    const std::string qd = Dxf(qs);
    EXPECT_EQ(Count(qd, "VERTEX"), 2);
    EXPECT_EQ(Count(qd, "POINT"), 1);
}

TEST_F(ShapeFile, SolidRecordsMatchTheirOwnSolids)
{
    // Record 0 is unusable, records 1 .. 3 are boxes at x 100, 200, 300. With
    // step 2 the records 0 and 2 are chosen: only the box of record 2.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CglShape s = MakeShape(
        {{10, Pts({nan, 0, 0, 1, 1, 1, 100, 0, 0, 101, 1, 1, 200, 0, 0, 201, 1, 1, 300, 0, 0, 301, 1, 1})}});
    ASSERT_EQ(s.cubes.size(), 3u);
    s.sample = 2;
    s.edgeColorTable = -1;
    const std::string d = Dxf(s);
    EXPECT_EQ(Count(d, "POLYLINE"), 6);
    EXPECT_NE(d.find("10\n200\n"), std::string::npos);
    EXPECT_EQ(d.find("10\n100\n"), std::string::npos);
    EXPECT_EQ(d.find("10\n300\n"), std::string::npos);
    // OBJ writes every usable record: three boxes of eight vertices.
    EXPECT_EQ(Count(Obj(s), "v "), 24);
}

TEST_F(ShapeFile, PointList)
{
    const CglShape s = MakeShape({{0, Pts({0, 1, 0, 0, 0, 1, 0.5f, 0, 1})}, {10, Pts({9, 9, 9, 8, 8, 8})}});
    EXPECT_EQ(Written([&](std::ofstream& os) { s.WritePtc(os); }), "0 1 0\n0.5 1 0\n0 0 1\n");
}

// ---------------------------------------------------------------- locked mesh file

TEST_F(ShapeFile, LockedFileLayout)
{
    CFigFile doc;
    const std::vector<float> soup = Triangles(10);
    ASSERT_TRUE(doc.ReadTri(soup.data(), static_cast<int>(soup.size()), nullptr));
    CglShape s;
    ASSERT_TRUE(s.Read(0, doc));
    struct Case {
        std::vector<std::string> ids;
        std::vector<int> at;
    };
    const Case cases[] = {
        {{"a", "bb", "ccc", "dddd"}, {0, 2, 4, 6}},
        {{"one"}, {0}},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        TempPath path(".qdk");
        std::vector<std::string> ids = c.ids;
        ASSERT_TRUE(s.SaveQDK(path.W().c_str(), &ids));
        const std::string b = path.Bytes();
        const SLocked l = ParseLocked(b);
        EXPECT_EQ(l.n, 10);
        EXPECT_EQ(l.m, static_cast<int>(c.ids.size()));
        EXPECT_EQ(l.c, 0);
        EXPECT_EQ(l.idAt, c.at);
        EXPECT_EQ(l.end, b.size());
        // The caller's vector holds the file order, a permutation of the input.
        EXPECT_EQ(l.ids, ids);
        std::vector<std::string> sorted = ids, input = c.ids;
        std::sort(sorted.begin(), sorted.end());
        std::sort(input.begin(), input.end());
        EXPECT_EQ(sorted, input);
        if (c.ids.size() == 4) { EXPECT_EQ(b.size(), 398u); }
    }
}

TEST_F(ShapeFile, LockUnlockIsBitExact)
{
    // Awkward floats: signed zero, subnormal, huge, tiny.
    std::vector<float> soup = Triangles(7);
    soup[0] = -0.0f;
    soup[4] = std::numeric_limits<float>::denorm_min();
    soup[10] = 3.0e38f;
    soup[20] = 1.0e-30f;
    std::vector<SColor> colours;
    for (int k = 0; k < 21; ++k) colours.emplace_back(k, 255 - k, k * 7);
    const std::vector<SColor> original = colours; // ReadTri reorders its argument
    CFigFile doc;
    ASSERT_TRUE(doc.ReadTri(soup.data(), static_cast<int>(soup.size()), colours.data()));
    CglShape s;
    ASSERT_TRUE(s.Read(0, doc));
    TempPath path(".qdk");
    std::vector<std::string> ids = {"x", "y"};
    ASSERT_TRUE(s.SaveQDK(path.W().c_str(), &ids));
    std::vector<float> back;
    std::vector<SColor> backColours;
    std::vector<std::string> backIds;
    ASSERT_TRUE(ReadQDK(path.W().c_str(), &back, &backColours, &backIds));
    ASSERT_EQ(back.size(), soup.size());
    EXPECT_EQ(std::memcmp(back.data(), soup.data(), 4 * soup.size()), 0);
    EXPECT_EQ(backColours, original);
    EXPECT_EQ(backIds, ids);
}

TEST_F(ShapeFile, StlThroughLockAndUnlockKeepsEveryOrientedTriangle)
{
    // A model file as the signing command writes it, locked and unlocked as
    // the two commands do. The unlocked file holds the same triangles in the
    // same order, each corner bit for bit and each face turned the same way;
    // only the first corner moves (A, B, C comes back as B, C, A, as the shape
    // gives every face), and with it the normal computed from the corners.
    std::vector<float> soup = {0, 0,     0,    1, 0, 0, 0,    1,     0,      0,     0, 0,
                               0, 0,     1,    1, 0, 0, 0.1f, -0.0f, 1e-30f, 3e30f, 7, 0.3f,
                               5, 1e-7f, 2.5f, 0, 1, 0, 0,    0,     1,      0,     0, 0};
    TempPath signedStl(".stl"), locked(".qdk"), unlocked(".stl");
    ASSERT_TRUE(SaveSTL(signedStl.W().c_str(), soup.data(), static_cast<int>(soup.size())));
    CFigFile model;
    ASSERT_TRUE(model.ReadSTL(signedStl.W().c_str()));
    CglShape shape;
    ASSERT_TRUE(shape.Read(0, model));
    std::vector<std::string> ids = {"(a)", "{b}"};
    ASSERT_TRUE(shape.SaveQDK(locked.W().c_str(), &ids));
    CFigFile back;
    ASSERT_TRUE(back.ReadQDK(locked.W().c_str(), &ids));
    CAxis scene;
    auto* child = new CglShape;
    scene.AddChild(child);
    ASSERT_TRUE(child->Read(0, back));
    ASSERT_TRUE(scene.SaveSTL(unlocked.W().c_str()));

    const std::string a = signedStl.Bytes(), b = unlocked.Bytes();
    ASSERT_EQ(b.size(), a.size());
    EXPECT_EQ(b.substr(0, 84), a.substr(0, 84));
    for (size_t t = 0; t < soup.size() / 9; ++t) {
        const size_t r = 84 + 50 * t;
        EXPECT_EQ(b.substr(r + 12, 24), a.substr(r + 24, 24)) << t;
        EXPECT_EQ(b.substr(r + 36, 12), a.substr(r + 12, 12)) << t;
        EXPECT_EQ(b.substr(r + 48, 2), a.substr(r + 48, 2)) << t;
        float na[3], nb[3];
        std::memcpy(na, a.data() + r, 12);
        std::memcpy(nb, b.data() + r, 12);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(nb[k], na[k], 1e-5f) << t;
    }
}

TEST_F(ShapeFile, LockKeepsEveryFaceKind)
{
    // Quads, a polygon and a fan with colours, after a points group: all their
    // triangles go in, in GetTri's corner order and colours.
    const std::vector<float> quad = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<float> poly = {0, 0, 2, 2, 0, 2, 2, 2, 2, 1, 3, 2, 0, 2, 2};
    const std::vector<float> fan = {0, 0, 5, 1, 0, 5, 1, 1, 5};
    std::vector<SColor> cols;
    for (int k = 0; k < 1 + 4 + 5 + 3; ++k) cols.emplace_back(k, 2 * k, 3 * k);
    const CglShape s = MakeShape({{0, Pts({9, 9, 9})}, {7, quad}, {9, poly}, {6, fan}}, cols);
    std::vector<float> expect;
    std::vector<SColor> expectCols;
    s.GetTri(&expect, &expectCols);
    ASSERT_EQ(expect.size(), 9u * (2 + 3 + 1));
    TempPath path(".qdk");
    std::vector<std::string> ids = {"a", "b", "c"};
    ASSERT_TRUE(s.SaveQDK(path.W().c_str(), &ids));
    const SLocked l = ParseLocked(path.Bytes());
    EXPECT_EQ(l.idAt, (std::vector<int>{0, 2, 4}));
    std::vector<float> back;
    std::vector<SColor> backCols;
    std::vector<std::string> backIds;
    ASSERT_TRUE(ReadQDK(path.W().c_str(), &back, &backCols, &backIds));
    EXPECT_EQ(back, expect);
    EXPECT_EQ(backCols, expectCols);
}

TEST_F(ShapeFile, LockRefusesIdentifiersWithoutPlaces)
{
    const CglShape two = MakeShape({{4, Triangles(2)}});
    const CglShape none = MakeShape({{0, Pts({1, 2, 3})}});
    TempPath path(".qdk");
    const std::string msg = "[CglShape::SaveQDK] Failed to save: " + path.Path().string() + "\n";
    std::vector<std::string> three = {"a", "b", "c"}, one = {"a"}, empty;
    EXPECT_EQ(Stderr([&] { EXPECT_FALSE(two.SaveQDK(path.W().c_str(), &three)); }), msg);
    EXPECT_FALSE(path.Exists());
    EXPECT_EQ(three, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Stderr([&] { EXPECT_FALSE(none.SaveQDK(path.W().c_str(), &one)); }), msg);
    EXPECT_FALSE(path.Exists());
    EXPECT_EQ(Stderr([&] { EXPECT_FALSE(two.SaveQDK(path.W().c_str(), &empty)); }), "");
    EXPECT_FALSE(path.Exists());
}

TEST_F(ShapeFile, LockTakesEverySolidAndRefusesASoupCutShort)
{
    // Every solid kind goes in whole: the gathered soup matches the count.
    std::vector<SColor> cols(6 + 2 + 2 + 3 + 3 + 3 + 3 + 3, SColor(9, 8, 7));
    const CglShape s = MakeShape({{4, Triangles(2)},
                                  {10, Pts({0, 0, 0, 1, 1, 1})},
                                  {14, Pts({0, 0, 0, 1, 8, 0})},
                                  {11, Pts({0, 0, 0, 0, 1, 0, 0.5f, 0.4f, 6})},
                                  {12, Pts({0, 0, 0, 0, 1, 0, 0.5f, 5, 0})},
                                  {13, Pts({0, 0, 0, 0, 1, 0, 0.5f, 0.3f, 7})},
                                  {15, Pts({0, 0, 0, 0, 1, 0, 2, 8, 0.5f})},
                                  {16, Pts({0, 0, 0, 2, 1, 2, 2, 0, 2})}},
                                 cols);
    const int want = s.GetNumTri();
    ASSERT_GT(want, 2 + 12);
    TempPath path(".qdk");
    std::vector<std::string> ids = {"a", "b"};
    ASSERT_TRUE(s.SaveQDK(path.W().c_str(), &ids));
    const SLocked l = ParseLocked(path.Bytes());
    EXPECT_EQ(l.n, want);
    EXPECT_EQ(l.c, 1);

    // A soup that came back short (the gathering ran out of memory) is no
    // locked file: fewer triangles than the shape has, or colours that
    // stopped early. Nothing is written and the identifiers stay in order.
    const std::vector<float> soup = Triangles(4);
    const std::vector<SColor> corners(12, SColor(1, 2, 3)), fewer(9, SColor(1, 2, 3));
    TempPath out(".qdk");
    const std::string msg = "[CglShape::SaveQDK] Failed to save: " + out.Path().string() + "\n";
    ids = {"a", "b"};
    EXPECT_EQ(
        Stderr([&] { EXPECT_FALSE(detail::SaveLockedSoup(out.W().c_str(), soup, {}, 5, false, &ids)); }),
        msg);
    EXPECT_EQ(
        Stderr([&] { EXPECT_FALSE(detail::SaveLockedSoup(out.W().c_str(), soup, fewer, 4, true, &ids)); }),
        msg);
    EXPECT_FALSE(out.Exists());
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(detail::SaveLockedSoup(out.W().c_str(), soup, corners, 4, true, &ids));
    EXPECT_EQ(ParseLocked(out.Bytes()).n, 4);
}

// Group starts and codes from a figure file may be anything: every walker
// skips what it cannot use, and all of them agree.
TEST_F(ShapeFile, DxfOfAGroupOfTrailingFloats)
{
    // The last group holds one float, no whole vertex: it has no colour of
    // its own and writes nothing, in every colour mode.
    const std::vector<SColor> colours(3, SColor(255, 0, 0));
    for (int code : {2, 3, 8, 9}) {
        CglShape s = MakeShape({{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})}, {code, Pts({7})}}, colours);
        for (int mode : {-2, 11}) {
            s.edgeColorTable = mode;
            const std::string d = Dxf(s);
            EXPECT_EQ(Count(d, "POLYLINE"), 1) << code << " " << mode;
            EXPECT_EQ(Count(d, "VERTEX"), 3) << code << " " << mode;
        }
    }
}

TEST_F(ShapeFile, HostileChannelsAreSkippedAlike)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CFigFile doc;
    const int i = shapetest::AddShape(&doc, {{4, Pts({0, 0, 0, 1, 0, 0, 0, 1, 0})},
                                             {7, Pts({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})},
                                             {9, Pts({0, 0, 0, 1, 0, 0, 1, 1, 0})},
                                             {4, Pts({5, 5, 5, 6, 5, 5, 5, 6, 5})},
                                             {14, Pts({0, 0, 0, nan, 5, 0})}});
    float* y = static_cast<float*>(doc.YPtr(i));
    float* z = static_cast<float*>(doc.ZPtr(i));
    y[1] = IndexToFloat(std::numeric_limits<int>::max()); // groups 0 and 1 invalid
    z[2] = nan;                                           // no primitive
    z[3] = 1e30f;
    CglShape s;
    ASSERT_TRUE(s.Read(i, doc));
    s.edgeColorTable = -1;
    s.surfColorTable = -1;
    std::vector<float> soup;
    EXPECT_EQ(s.GetTri(&soup, nullptr), 0);
    EXPECT_EQ(s.GetNumTri(), 0);
    EXPECT_EQ(Obj(s), "");
    EXPECT_EQ(Dxf(s), "");
    EXPECT_TRUE(s.spheres.empty());
    // Only the two groups with an unknown code add points.
    std::vector<CPt3D<float>> pts;
    EXPECT_EQ(s.GetPtc(&pts), 6);
    s.Offset(CPt3D<float>(1, 1, 1), &doc, i);
    EXPECT_EQ(static_cast<const float*>(doc.XPtr(i))[0], 0); // group 0 is invalid: not moved
    EXPECT_EQ(static_cast<const float*>(doc.XPtr(i))[21], 1);
}

// The shape's writers, the locked one among them, failing half-way over an
// existing file, over no file, and saving plainly over one.
TEST_F(ShapeFile, FailuresKeepTheOldFile)
{
    std::vector<float> boxes;
    for (int i = 0; i < 300; ++i) {
        const float x = static_cast<float>(2 * i);
        boxes.insert(boxes.end(), {x, 0, 0, x + 1, 1, 1});
    }
    const CglShape s = MakeShape({{10, boxes}});
    const std::filesystem::path dir = ProcessTempPath("shape_saves");
    std::filesystem::remove_all(dir);
    std::vector<std::string> ids = {"a"};
    testing::internal::CaptureStderr();
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir / "qdk", "m.qdk", [&](const std::wstring& p) { return s.SaveQDK(p.c_str(), &ids); }, 4096);
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir / "stl", "m.stl", [&](const std::wstring& p) { return s.SaveSTL(p.c_str()); }, 4096);
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir / "obj", "m.obj", [&](const std::wstring& p) { return s.SaveOBJ(p.c_str()); }, 4096);
    testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(dir);
}
