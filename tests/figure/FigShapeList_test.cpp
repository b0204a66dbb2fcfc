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

bool Read(CFigFile* doc, const std::string& text)
{
    VOQ::CToken tk;
    tk.SetString(text);
    return doc->ReadShape(tk);
}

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
    ASSERT_TRUE(
        Read(&doc, "GL_TRIANGLES\n0 0 0\n1 0 0\n0 1 0\nVOQ_SPHERE extra words\n1 2 3\n4\nGL_POINTS\n"));
    ASSERT_EQ(doc.FigCount(), 1);
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_BASICSHAPE);
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 3, 2, 4, 0, 0}));
    EXPECT_EQ(GroupStarts(doc, 0), (std::vector<int>{0, 9, 15}));
    EXPECT_EQ(GroupCodes(doc, 0), (std::vector<float>{4, 14, 0}));
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 0);
}

TEST(FigShapeList, ColoursFollowTheCurrentRgb)
{
    CFigFile doc;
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
    ASSERT_TRUE(Read(&doc, "VOQ_TEXT\nHello\n1 2 3\n0 0 1\n"));
    ASSERT_EQ(doc.FigCount(), 1);
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_TEXT3D);
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{'H', 'e', 'l', 'l', 'o', 0}));
    EXPECT_EQ(Channel(doc, 0, 1), (std::vector<float>{1, 3, 2}));
    const std::vector<float> dir = Channel(doc, 0, 2);
    EXPECT_EQ(dir, (std::vector<float>{0, -1, 0}));
    EXPECT_TRUE(std::signbit(dir[0]));

    ASSERT_TRUE(Read(&doc, "RGB 1 2 3\nGL_LINES\n0 0 0\n1 1 1\nVOQ_TEXT\nTwo  words\n0 0 0\n"));
    ASSERT_EQ(doc.FigCount(), 2);
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_BASICSHAPE);
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 2);
    EXPECT_EQ(doc.GetHeader(1)->colorCount, 0);
    EXPECT_EQ(doc.GetHeader(1)->xCount, 11); // "Two  words" keeps its inner blanks
    EXPECT_EQ(Channel(doc, 1, 2), (std::vector<float>{-0.0f, -0.0f, -0.0f}));
}

TEST(FigShapeList, NothingToMake)
{
    CFigFile doc;
    doc.AddFig(figtest::Header(3, 2, 2, 2));
    EXPECT_FALSE(Read(&doc, "1 2 3\nRGB 1 1 1\n"));
    EXPECT_EQ(doc.FigCount(), 1);
    EXPECT_FALSE(Read(&doc, "GL_QUADS\n"));
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_HEIGHTMAP);
    // A keyword without coordinate lines still opens its group.
    ASSERT_TRUE(Read(&doc, "GL_POINTS\n1 2 3\nGL_QUADS\n"));
    EXPECT_EQ(GroupStarts(doc, 0), (std::vector<int>{0, 3}));
    EXPECT_EQ(GroupCodes(doc, 0), (std::vector<float>{0, 7}));
}
