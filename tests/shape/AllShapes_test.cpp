// What every shape of the family shares: independent clones, and SVG
// elements that an XML parser accepts.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <typeinfo>
#include <unistd.h>

#include "ShapeOutput.h"
#include "support/GLFixture.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/FanDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/NCSplDisp.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RingDisp.h"

using namespace VOQ;
using namespace voqtest;

namespace {

std::vector<std::unique_ptr<CShape>> EveryShape()
{
    const SColor c(10, 20, 30);
    std::vector<std::unique_ptr<CShape>> v;
    auto pt = std::make_unique<CPtDisp>();
    pt->m_pt = CPt2D<double>(5, 5);
    v.push_back(std::move(pt));
    auto line = std::make_unique<CLineDisp>();
    line->m_line = CLine2D<double>(0, 0, 100, 50);
    line->m_bStartArrow = line->m_bEndArrow = true;
    v.push_back(std::move(line));
    v.push_back(std::make_unique<CRectDisp>(CRect<double>(0, 0, 20, 10), c, true, 3));
    v.push_back(std::make_unique<CCircleDisp>(CCircle<double>(5, 5, 4), c, true));
    v.push_back(std::make_unique<CEllipseDisp>(CEllipse<double>(5, 5, 8, 4, 0.5), c, true));
    v.push_back(std::make_unique<CArcDisp>(CArc<double>(0, 0, 10, 0, 2), c, true));
    v.push_back(std::make_unique<CFanDisp>(CFan<double>(0, 0, 10, 0, 2), c, true));
    v.push_back(std::make_unique<CPolyDisp>(std::vector<CPt2D<double>>{{0, 0}, {10, 0}, {10, 10}},
                                            std::vector<double>{0.3, 0, 0}, true, c, true));
    // The first three points form the outer rim and the last three the inner one, split by counts;
    // the 2 after it is that array's length.
    const int counts[2] = {3, 3};
    v.push_back(std::make_unique<CRingDisp>(
        std::vector<CPt2D<double>>{{0, 0}, {9, 0}, {0, 9}, {1, 1}, {3, 1}, {1, 3}},
        std::vector<double>{0, 0, 0, 0.2, 0, 0}, counts, 2, c, true));
    v.push_back(std::make_unique<CNCSplDisp>(std::vector<CPt2D<double>>{{0, 0}, {50, 20}, {100, 0}}, c, true,
                                             true, true, 10));
    // Each shape gets a solid background, a colour of its own, line style 2 and width 2, so every
    // format also writes its fill and line settings.
    for (auto& s : v) {
        s->m_bSolidBK = true;
        s->m_bkColor = SColor(200, 100, 0);
        s->m_nLineStyle = 2;
        s->m_nLineWidth = 2;
    }
    return v;
}

// DXF, EPS and SVG are joined into one string, so one comparison catches a change in any of the
// three.
std::string AllOutputs(CShape& s) { return DXF(s, 100, 3) + EPS(s) + SVG(s); }

// The info label measures its text through the GUI library.
class AllShapes : public voqtest::GLTest {};

} // namespace

TEST_F(AllShapes, ClonesAreIndependent)
{
    for (auto& s : EveryShape()) {
        // Taken before SetInfo, so the comparison below also checks that the info label adds
        // nothing to these outputs.
        const std::string before = AllOutputs(*s);
        s->SetInfo("info", 10);
        CShape* copy = s->Clone();
        ASSERT_EQ(typeid(*copy), typeid(*s));
        EXPECT_EQ(AllOutputs(*copy), before) << typeid(*s).name();
        // Each copy must own its info object; a shared pointer would be deleted twice when both
        // shapes go.
        EXPECT_NE(copy->m_pInfo, s->m_pInfo);
        // Moving the copy far away must leave the source's outputs as they were.
        copy->Offset(CPt2D<double>(1000, 1000));
        EXPECT_EQ(AllOutputs(*s), before) << typeid(*s).name();
        delete copy;
        EXPECT_EQ(AllOutputs(*s), before); // the source survives its clone
        EXPECT_EQ(s->GetInfo(), "info");
    }
}

TEST_F(AllShapes, SVGIsWellFormed)
{
    // std::system returns non-zero when the tool is absent, and the test is then skipped, not
    // failed.
    if (std::system("xmllint --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
    char path[] = "/tmp/voq_shapes_XXXXXX";
    // mkstemp makes a unique file from the XXXXXX pattern and writes the chosen name back into
    // path.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the name is kept; the stream below reopens the file by name.
    close(fd);
    {
        std::ofstream out(path);
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\">\n";
        for (auto& s : EveryShape()) s->WriteSVG(out);
        out << "</svg>\n";
    }
    const std::string cmd = std::string("xmllint --noout ") + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // EXPECT_EQ does not stop the test, so the file is removed whether or not the check passed.
    std::remove(path);
}
