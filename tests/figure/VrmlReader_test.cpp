// VRML IndexedFaceSet scanning: offsets per version, face splitting and
// hostile files.
#include <gtest/gtest.h>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/VrmlReader.h"

using figtest::TempFile;
using VOQ::CVrml;
using Pt = VOQ::CPt3D<float>;

namespace {

struct Result {
    bool ok;
    std::vector<VOQ::CTri3D<float>> tris;
    std::vector<VOQ::CPoly3D<float>> polys;
    std::string err;
};

Result Read(const std::string& text)
{
    TempFile f("m.wrl", text);
    CVrml v;
    Result r;
    testing::internal::CaptureStderr();
    r.ok = v.Open(f.W().c_str());
    r.err = testing::internal::GetCapturedStderr();
    v.Export(&r.tris, &r.polys);
    return r;
}

const char kNode[] = "Shape { geometry IndexedFaceSet {\n coord Coordinate { point [\n"
                     "  0 0 0, 1 0 0,\n  1 1 0, 0 1 0 ]\n }\n coordIndex [ 0 1 2 -1 0 2 3 -1 ]\n} }\n";

} // namespace

TEST(VrmlReader, Version2OffsetsPerNode)
{
    const Result r = Read(std::string("#VRML V2.0 utf8\n") + kNode + kNode);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.tris.size(), 4u);
    EXPECT_EQ(r.tris[2].Vertex(1), Pt(1, 0, 0)); // point 5: the second node's own points
    EXPECT_EQ(r.tris[3].Vertex(2), Pt(0, 1, 0));

    VOQ::CFigFile doc;
    TempFile f("d.wrl", std::string("#VRML V2.0 utf8\n") + kNode);
    ASSERT_TRUE(doc.ReadVRML(f.W().c_str()));
    EXPECT_EQ(doc.GetHeader(0)->xCount, 18);
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 0);
}

TEST(VrmlReader, Version1PointListThenFaces)
{
    const Result r = Read("#VRML V1.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                          "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.polys.size(), 1u);
    EXPECT_EQ(r.polys[0].Count(), 4);
    EXPECT_TRUE(r.tris.empty());
}

TEST(VrmlReader, FaceRules)
{
    const std::string head = "#VRML V2.0\nIndexedFaceSet {\npoint [ 0 0 0 1 0 0 0 1 0\n0 0\n5 ]\n";
    struct Case {
        const char* index;
        size_t tris, polys;
    } cases[] = {
        {"coordIndex [ 0 1 2 ]", 1, 0},          // last face without -1
        {"coordIndex [ -1 -1 0 1 2 -1 ]", 1, 0}, // empty faces skipped
        {"coordIndex [ 0 1 3 -1 ]", 0, 0},       // index equal to the point count
        {"coordIndex [ 0 1 -1 ]", 0, 0},
        {"coordIndex [ 0 1 2 2147483647 -1 ]", 0, 0},
        {"coordIndex [ 0 1 2 2 # note 7\n -1 ]", 0, 1},
    };
    for (const Case& c : cases) {
        const Result r = Read(head + c.index + "\n}\n");
        EXPECT_TRUE(r.ok) << c.index;
        EXPECT_EQ(r.tris.size(), c.tris) << c.index;
        EXPECT_EQ(r.polys.size(), c.polys) << c.index;
    }
    // The point split over two lines is lost with its z: three points.
    const Result split = Read(head + "coordIndex [ 0 1 2 3 -1 ]\n}\n");
    EXPECT_TRUE(split.polys.empty());
}

TEST(VrmlReader, HeaderWarningAndHostileFiles)
{
    Result r = Read(std::string("#VRML\n") + kNode);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.err, "[CVrml::Open] Unknown VRML version. Treated as V2.0\n");
    EXPECT_EQ(r.tris.size(), 2u);

    const std::string cut[] = {
        "#VRML V2.0\nIndexedFaceSet { point [ 0 0 0 1 0 0",
        "#VRML V2.0\nIndexedFaceSet { point [ 0 0 0 1 0 0 0 1 0 ] coordIndex [ 0 1 2",
        "#VRML V2.0\nIndexedFaceSet { point [ 0 0 0 1 0 0 0 1 0 ] coordIndex [ 0 1 2 ]",
        "#VRML V2.0\nIndexedFaceSet { point",
    };
    for (const std::string& c : cut) {
        r = Read(c);
        EXPECT_FALSE(r.ok) << c;
        EXPECT_TRUE(r.tris.empty()) << c;
    }

    r = Read("#VRML V2.0\nIndexedFaceSet { point [ 0 0 0 nan 0 0 0 1 0 1 1 1 ]\n"
             "coordIndex [ 0 1 2 -1 0 2 3 -1 ] }\n");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.err, "[CVrml::Open] Dropped 1 faces with non-finite coordinates.\n");
    EXPECT_EQ(r.tris.size(), 1u);

    VOQ::CFigFile doc;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.ReadVRML(L"/nonexistent/a.wrl"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[CVrml::Open] Failed to open: /nonexistent/a.wrl\n");
    r = Read("");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.tris.empty());
}
