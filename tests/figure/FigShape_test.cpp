// BasicShape builders: channels, group starts and orders.
#include <gtest/gtest.h>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/MeshFile.h"

using figtest::Colors;
using figtest::GroupCodes;
using figtest::GroupStarts;
using figtest::XFloats;
using VOQ::CFigFile;
using VOQ::SColor;
using Pt = VOQ::CPt3D<float>;

namespace {

// Three distinct colours, so any reordering of a colour list shows up in the expectations.
const SColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

// Sets corners 0, 1 and 2 in the order given, so ReadPtTriPly sees a, b, c as they are passed.
VOQ::CTri3D<float> Tri(const Pt& a, const Pt& b, const Pt& c)
{
    VOQ::CTri3D<float> t;
    t.SetVertex(0, a);
    t.SetVertex(1, b);
    t.SetVertex(2, c);
    return t;
}

} // namespace

TEST(FigShape, IndexBitsInFloatSlots)
{
    // The integer's bits are kept in the float, so 6 reads back as 6 but is a tiny value below
    // 1e-40, not 6.0f; -7 also round-trips.
    const float f = VOQ::IndexToFloat(6);
    EXPECT_EQ(VOQ::FloatToIndex(f), 6);
    EXPECT_NE(f, 6.0f);
    EXPECT_LT(f, 1e-40f);
    EXPECT_EQ(VOQ::FloatToIndex(VOQ::IndexToFloat(-7)), -7);
}

TEST(FigShape, ReadTriReversesCornersAndColours)
{
    CFigFile doc;
    const float soup[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    SColor col[3] = {kRed, kGreen, kBlue};
    ASSERT_TRUE(doc.ReadTri(soup, 9, col));
    // Corners A, B, C come back as C, B, A, each stored as (x, z, y). So C = (0, 1, 0) becomes the
    // first three floats, 0, 0, 1.
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{0, 0, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(GroupStarts(doc, 0), std::vector<int>{0});
    EXPECT_EQ(GroupCodes(doc, 0), std::vector<float>{4.0f});
    const VOQ::SFigHeader* h = doc.GetHeader(0);
    EXPECT_EQ(h->figType, 5);
    EXPECT_EQ(h->xCount, 9);
    EXPECT_EQ(h->yCount, 1);
    EXPECT_EQ(h->zCount, 1);
    EXPECT_EQ(h->colorCount, 3);
    // Colours are reversed along with the corners, both in the document and in the caller's array.
    EXPECT_EQ(Colors(doc, 0), (std::vector<SColor>{kBlue, kGreen, kRed}));
    EXPECT_EQ(col[0], kBlue);
    EXPECT_EQ(col[2], kRed);
    EXPECT_EQ(doc.GetSel(), 0);
    EXPECT_EQ(doc.GetFigName(0), "BasicShape");

    // A partial triangle leaves zeros; bad counts change nothing.
    const float twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // With 12 floats, the first triangle (1,2,3), (4,5,6), (7,8,9) starts with C stored as 7, 9,
    // 8, so x[1] is 9. The leftover three floats do not make a triangle and stay zero.
    ASSERT_TRUE(doc.ReadTri(twelve, 12, nullptr));
    const std::vector<float> x = XFloats(doc, 0);
    ASSERT_EQ(x.size(), 12u);
    EXPECT_EQ(x[0], 7.0f);
    EXPECT_EQ(x[1], 9.0f);
    EXPECT_EQ(x[9] + x[10] + x[11], 0.0f);
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 0);
    // A zero or negative count, or a null soup, returns false and leaves the 12-float figure as it
    // was.
    EXPECT_FALSE(doc.ReadTri(twelve, 0, nullptr));
    EXPECT_FALSE(doc.ReadTri(twelve, -9, nullptr));
    EXPECT_FALSE(doc.ReadTri(nullptr, 9, nullptr));
    EXPECT_EQ(doc.GetHeader(0)->xCount, 12);

    // A soup taken from the document itself survives the clearing.
    ASSERT_TRUE(doc.ReadTri(static_cast<const float*>(doc.XPtr(0)), 9, nullptr));
    EXPECT_EQ(XFloats(doc, 0)[6], 7.0f);
}

TEST(FigShape, ReadPtTriPlyGroupsAndColourOrder)
{
    CFigFile doc;
    const std::vector<Pt> pts = {Pt(1, 2, 3), Pt(4, 5, 6)};
    const std::vector<VOQ::CTri3D<float>> tris = {Tri(Pt(0, 0, 0), Pt(1, 0, 0), Pt(0, 1, 0))};
    VOQ::CPoly3D<float> quad;
    for (int k = 0; k < 4; ++k) quad.AddVertex(Pt(static_cast<float>(k), 0, 1));
    const std::vector<VOQ::CPoly3D<float>> polys = {quad};
    std::vector<SColor> col;
    for (int k = 0; k < 9; ++k) col.emplace_back(static_cast<unsigned char>(k), 0, 0);
    ASSERT_TRUE(doc.ReadPtTriPly(pts, tris, polys, &col));
    // The two points take 6 floats and the triangle 9, so the quad starts at 15; the 27 floats in
    // all include the quad's 12.
    EXPECT_EQ(GroupStarts(doc, 0), (std::vector<int>{0, 6, 15}));
    EXPECT_EQ(GroupCodes(doc, 0), (std::vector<float>{0, 4, 9}));
    const std::vector<float> x = XFloats(doc, 0);
    ASSERT_EQ(x.size(), 27u);
    EXPECT_EQ(std::vector<float>(x.begin(), x.begin() + 3), (std::vector<float>{1, 3, 2}));
    EXPECT_EQ(std::vector<float>(x.begin() + 6, x.begin() + 9), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(x[15], 3.0f); // the quad from its last vertex
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 9);
    std::vector<unsigned char> reds;
    for (const SColor& c : col) reds.push_back(c.r);
    // Point colours keep their order. The triangle's colours 2..4 and the quad's 5..8 are each
    // reversed, and the reversed list is written back into col.
    EXPECT_EQ(reds, (std::vector<unsigned char>{0, 1, 4, 3, 2, 8, 7, 6, 5}));
    std::vector<unsigned char> stored;
    for (const SColor& c : Colors(doc, 0)) stored.push_back(c.r);
    EXPECT_EQ(stored, reds);

    // A colour list of another length is left out; nothing at all fails.
    std::vector<SColor> shortList(4);
    // A list of 4 colours for 9 corners is ignored, so colorCount is 0 and the list keeps its
    // default values.
    ASSERT_TRUE(doc.ReadPtTriPly(pts, tris, polys, &shortList));
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 0);
    EXPECT_EQ(shortList[2], SColor());
    // The read fails, and the document still holds the single figure from the earlier reads.
    EXPECT_FALSE(doc.ReadPtTriPly({}, {}, {VOQ::CPoly3D<float>()}, nullptr));
    EXPECT_EQ(doc.FigCount(), 1);
}

TEST(FigShape, ReadMeshOrderScaleAndAppend)
{
    // One triangle A, B, C with colours red, green, blue.
    const float soup[9] = {1, 1, 1, 2, 0, 0, 0, 3, 0};
    const SColor col[3] = {kRed, kGreen, kBlue};
    VOQ::CMesh<float> mesh;
    ASSERT_TRUE(mesh.SetMesh(soup, 9, col));
    std::vector<float> ref;
    std::vector<SColor> refCol;
    mesh.GetCoord(&ref, &refCol);
    ASSERT_EQ(ref.size(), 9u);

    CFigFile doc;
    ASSERT_TRUE(doc.ReadMesh(mesh, 1, 1, 1, false, true));
    std::vector<float> x = XFloats(doc, 0);
    // B, A, C, each (x, z, y).
    const int order[3] = {1, 0, 2};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(x[3 * k], ref[3 * order[k]]);
        EXPECT_EQ(x[3 * k + 1], ref[3 * order[k] + 2]);
        EXPECT_EQ(x[3 * k + 2], ref[3 * order[k] + 1]);
    }
    const std::vector<SColor> c = Colors(doc, 0);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0], refCol[1]);
    EXPECT_EQ(c[1], refCol[0]);

    doc.SetXAngle(1.0f);
    // These two reads append figures 1 and 2, and the view angle set before them is kept.
    ASSERT_TRUE(doc.ReadMesh(mesh, 2, 3, 4, true, true));
    ASSERT_TRUE(doc.ReadMesh(mesh, 2, 3, 4, true, true));
    EXPECT_EQ(doc.FigCount(), 3);
    EXPECT_EQ(doc.GetSharedInfo().viewAngle[0], 1.0f);
    x = XFloats(doc, 2);
    // Scales 2, 3, 4 apply to x, y, z before the swap, so slot 1 holds 4·z and slot 2 holds 3·y.
    EXPECT_EQ(x[0], 2 * ref[3]);
    EXPECT_EQ(x[1], 4 * ref[5]);
    EXPECT_EQ(x[2], 3 * ref[4]);

    // An empty mesh fails and adds no figure.
    EXPECT_FALSE(doc.ReadMesh(VOQ::CMesh<float>(), 1, 1, 1, false, true));
    EXPECT_EQ(doc.FigCount(), 3);
}

TEST(FigShape, ReadSTLWrapper)
{
    const float soup[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    figtest::TempFile f("tri.stl");
    ASSERT_TRUE(VOQ::SaveSTL(f.W().c_str(), soup, 9));
    CFigFile doc;
    // The STL round trip gives the same reversed (x, z, y) layout as ReadTri.
    ASSERT_TRUE(doc.ReadSTL(f.W().c_str()));
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{0, 0, 1, 1, 0, 0, 0, 0, 0}));
    // The failure message goes to stderr, so it is captured to keep it out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.ReadSTL(L"/nonexistent/x.stl"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(doc.FigCount(), 1);
}
