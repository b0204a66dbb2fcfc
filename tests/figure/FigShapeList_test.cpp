// Primitive token lists: groups, solids, colours and 3D texts.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/foundation/Token.h"

using figtest::Colors;
using figtest::GroupCodes;
using figtest::GroupStarts;
using figtest::XFloats;
using VOQ::CFigFile;

namespace {

// Loads the text into a token reader and returns what ReadShape reports.
bool Read(CFigFile* doc, const std::string& text)
{
    VOQ::CToken tk;
    tk.SetString(text);
    return doc->ReadShape(tk);
}

// Returns whatever OutputData left in the vector; the success flag is ignored.
std::vector<float> Channel(const CFigFile& doc, int i, int c)
{
    std::vector<float> v;
    doc.OutputData<float>(i, c, &v);
    return v;
}

} // namespace

TEST(FigShapeList, GroupsAndVerticesInTheFigureFrame)
{
    CFigFile doc;
    // Each vertex is stored as x, z, y, so 0 1 0 becomes 0 0 1. The sphere record is 1 3 2
    // followed by its single value 4 padded with zeros, and words after a keyword are ignored.
    ASSERT_TRUE(
        Read(&doc, "GL_TRIANGLES\n0 0 0\n1 0 0\n0 1 0\nVOQ_SPHERE extra words\n1 2 3\n4\nGL_POINTS\n"));
    ASSERT_EQ(doc.FigCount(), 1);
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_BASICSHAPE);
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 3, 2, 4, 0, 0}));
    // The group starts are float offsets into X, one per keyword, and the trailing empty GL_POINTS
    // group starts at 15. The codes are the OpenGL values 4 and 0, with the sphere's code between
    // them.
    EXPECT_EQ(GroupStarts(doc, 0), (std::vector<int>{0, 9, 15}));
    EXPECT_EQ(GroupCodes(doc, 0), (std::vector<float>{4, 14, 0}));
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 0);
}

TEST(FigShapeList, ColoursFollowTheCurrentRgb)
{
    CFigFile doc;
    // Vertices read before any RGB line are black. Each RGB line applies to the vertices that
    // follow it, and 511 is clamped to 255.
    ASSERT_TRUE(Read(&doc, "GL_POINTS\n9 9 9\nRGB 255 0 0\n1 1 1\n2 2 2\n3 3 3\nRGB 0 0 511\n4 4 4\n"));
    const std::vector<VOQ::SColor> c = Colors(doc, 0);
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0], VOQ::SColor(0, 0, 0));
    for (int k = 1; k < 4; ++k) EXPECT_EQ(c[k], VOQ::SColor(255, 0, 0));
    EXPECT_EQ(c[4], VOQ::SColor(0, 0, 255));
}

TEST(FigShapeList, TextsMakeATextFigure)
{
    CFigFile doc;
    // The text's characters and a terminating 0 go into X, and its position into Y in the x, z, y
    // order.
    ASSERT_TRUE(Read(&doc, "VOQ_TEXT\nHello\n1 2 3\n0 0 1\n"));
    ASSERT_EQ(doc.FigCount(), 1);
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_TEXT3D);
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{'H', 'e', 'l', 'l', 'o', 0}));
    EXPECT_EQ(Channel(doc, 0, 1), (std::vector<float>{1, 3, 2}));
    // The direction comes back negated in that order: 0 0 1 gives -0, -1, -0, and the sign bit of
    // the zero x is set.
    const std::vector<float> dir = Channel(doc, 0, 2);
    EXPECT_EQ(dir, (std::vector<float>{0, -1, 0}));
    EXPECT_TRUE(std::signbit(dir[0]));

    // This list yields two figures, shapes at 0 and the text at 1. Only the shapes figure carries
    // colours, one per line vertex.
    ASSERT_TRUE(Read(&doc, "RGB 1 2 3\nGL_LINES\n0 0 0\n1 1 1\nVOQ_TEXT\nTwo  words\n0 0 0\n"));
    ASSERT_EQ(doc.FigCount(), 2);
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_BASICSHAPE);
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 2);
    EXPECT_EQ(doc.GetHeader(1)->colorCount, 0);
    // Ten characters plus the terminator make 11.
    EXPECT_EQ(doc.GetHeader(1)->xCount, 11); // "Two  words" keeps its inner blanks
    EXPECT_EQ(Channel(doc, 1, 2), (std::vector<float>{-0.0f, -0.0f, -0.0f}));
}

TEST(FigShapeList, NothingToMake)
{
    CFigFile doc;
    doc.AddFig(figtest::Header(3, 2, 2, 2));
    // Coordinates with no keyword, or a colour alone, produce nothing; the read fails and the
    // existing figure is left in place.
    EXPECT_FALSE(Read(&doc, "1 2 3\nRGB 1 1 1\n"));
    EXPECT_EQ(doc.FigCount(), 1);
    EXPECT_FALSE(Read(&doc, "GL_QUADS\n"));
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_HEIGHTMAP);
    // A keyword without coordinate lines still opens its group.
    ASSERT_TRUE(Read(&doc, "GL_POINTS\n1 2 3\nGL_QUADS\n"));
    EXPECT_EQ(GroupStarts(doc, 0), (std::vector<int>{0, 3}));
    EXPECT_EQ(GroupCodes(doc, 0), (std::vector<float>{0, 7}));
}

namespace {

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

} // namespace

// The solids of a whole list share one solid's point budget (1,000,000),
// counted on the points each record makes: a few bytes a record could
// otherwise ask for millions of triangles.
TEST(FigShapeList, SolidsShareOneSolidsPointBudget)
{
    // These records are sized around the budget; a list fails when the points of its solids
    // together exceed 1,000,000.
    const std::string sphere = "0\n1 0 1414\n";            // 707 x 1414 = 999,698 points
    const std::string torus = "0\n0 0 1\n1 1 1000\n";      // 1000 x 1000 points
    const std::string emptySphere = "0\n1 0 1415\n";       // 1,000,405: left empty, makes nothing
    const std::string pyramid = "0 0 0\n0 0 1\n1 0 400\n"; // 400 points
    struct Case {
        const char* what;
        std::string list;
        bool read;
    };
    // Three spheres come to 2,999,094 points, and a sphere plus a pyramid to 1,000,098. A sphere
    // past its own limit makes nothing and counts nothing, so sixteen of them still read.
    const Case cases[] = {
        {"one sphere at the cap", "VOQ_SPHERE\n" + sphere, true},
        {"one torus at the cap", "VOQ_TORUS\n" + torus, true},
        {"three spheres, 44 bytes", "VOQ_SPHERE\n" + Repeat(sphere, 3), false},
        {"sixteen spheres, 187 bytes", "VOQ_SPHERE\n" + Repeat(sphere, 16), false},
        {"two tori", "VOQ_TORUS\n" + Repeat(torus, 2), false},
        {"a sphere and a box", "VOQ_SPHERE\n" + sphere + "VOQ_CUBE\n0 0 0\n1 1 1\n", true},
        {"a sphere and a pyramid", "VOQ_SPHERE\n" + sphere + "VOQ_PYRAMID\n" + pyramid, false},
        {"sixteen spheres past their own limit", "VOQ_SPHERE\n" + Repeat(emptySphere, 16), true},
        {"texts beside too many solids", "VOQ_TEXT\nlabel\n0 0 0\n1 0 0\nVOQ_SPHERE\n" + Repeat(sphere, 2),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFigFile doc;
        // The height map is put in place first, so a failed read can be seen to leave the document
        // untouched.
        doc.AddFig(figtest::Header(3, 2, 2, 2));
        testing::internal::CaptureStderr();
        EXPECT_EQ(Read(&doc, c.list), c.read);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.read) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_BASICSHAPE);
        } else {
            EXPECT_EQ(
                err, "[CFigFile::ReadShape] The solids of the list make more than 1000000 surface points.\n");
            ASSERT_EQ(doc.FigCount(), 1);
            EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_HEIGHTMAP);
        }
    }
}
