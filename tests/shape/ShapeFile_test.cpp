// Shape files: the list writer's property lines, a write/read round trip of
// every shape class, the reader's edge cases and hostile input.
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <typeinfo>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/stdpaths.h>

#include "shape/ShapeOutput.h"
#include "support/GLFixture.h"
#include "voq/foundation/Color.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/Colorbar.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/FanDisp.h"
#include "voq/shape/GridRuler.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/ImgDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/NCSplDisp.h"
#include "voq/shape/Part.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/Protractor.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RectRotDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/Ruler.h"
#include "voq/shape/TextDisp.h"

using namespace VOQ;

namespace {

// Supplies the quarter turn of the rotated rectangle and the half turn of the protractor; the
// read-back check compares that quarter turn with 1.5707963267948966.
constexpr double kPi = 3.141592653589793;

// Owns the shapes of a list.
struct SList {
    // Filled either by the tests or by ReadSHP. The destructor deletes every pointer, so a shape
    // must sit in one list only and must not be deleted anywhere else; children added to a group
    // are not kept here.
    std::vector<CShape*> v;
    SList() = default;
    // Copying is removed so that two lists can never delete the same shapes twice.
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;
    ~SList()
    {
        for (CShape* s : v) delete s;
    }
    // Returns null when the index is past the end or the shape has another class, so a test can
    // ASSERT_NE on a missing or wrongly typed shape instead of crashing.
    template <class T> T* at(size_t i) const { return i < v.size() ? dynamic_cast<T*>(v[i]) : nullptr; }
};

// Returns the whole shape text so that tests can compare it byte for byte, and can feed it
// straight back into Read.
std::string Write(const std::vector<CShape*>& list)
{
    std::ostringstream o;
    CShape::WriteSHP(o, list);
    return o.str();
}

// The result is ReadSHP's return value, which the tests compare with the number of top-level
// shapes built; infoSize is passed on unchanged, and every call here keeps the default of 5, the
// same number the tests give SetInfo.
int Read(const std::string& text, SList* out, int infoSize = 5)
{
    std::istringstream in(text);
    return CShape::ReadSHP(in, &out->v, infoSize);
}

// Shared by every text shape; its first four numbers are the same as the "12 70 90 400" font lines
// that the reader tests write by hand.
const SFontInfo kFont(12, 70, 90, 400, "Times New Roman");

// Builds a black, left/top aligned text at angle 0 with the shared font, so that the text tests
// differ only in their strings and positions.
CTextDisp* Text(const wxString& s, double x = 0, double y = 0)
{
    return new CTextDisp(s, CPt2D<double>(x, y), 0, HA_LEFT, VA_TOP, kFont, SColor(0, 0, 0), true);
}

wxString TempDir()
{
    // CreateTempFileName makes a file with a unique name; removing it and making a folder under
    // that name gives a fresh, empty folder, which each test removes recursively when it ends.
    wxString dir = wxFileName::CreateTempFileName("voqshp");
    wxRemoveFile(dir);
    wxFileName::Mkdir(dir);
    return dir;
}

class ShapeFile : public voqtest::GLTest {
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first. The colour table is then initialized because the
        // colourbar calls SetColorTable(0), and the PNG handler is needed because image shapes
        // write and load PNG pictures; it is registered only when it is not there yet.
        voqtest::GLTest::SetUp();
        SColorTable::Initialize();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    }
};

// ---------------------------------------------------------------- writer

TEST_F(ShapeFile, PropertyLinesOnlyOnChangeAndAllAfterAGroup)
{
    // Three circles with identical properties: the eight property lines are written once, before
    // the first record, and after that only the CIR records follow.
    SList l;
    for (int i = 0; i < 3; ++i)
        l.v.push_back(new CCircleDisp(CCircle<double>(i, 0, 1), SColor(1, 2, 3), true));
    const std::string three = Write(l.v);
    EXPECT_EQ(three,
              "RGB 1 2 3\nBK_RGB 1 2 3\nBK_SOLID 0\nLINE_WIDTH 1\nLINE_STYLE 0\nDRAG 1\nRESIZE 1\nLAYER 0\n"
              "CIR 0 0 1\nCIR 1 0 1\nCIR 2 0 1\n");
    // A fourth circle that differs only in line width adds just the one changed property line
    // before its record.
    l.v.push_back(new CCircleDisp(CCircle<double>(3, 0, 1), SColor(1, 2, 3), true));
    l.v.back()->SetLineWidth(4);
    EXPECT_EQ(Write(l.v), three + "LINE_WIDTH 4\nCIR 3 0 1\n");

    SList g;
    g.v.push_back(new CCircleDisp(CCircle<double>(0, 0, 1), SColor(1, 2, 3), true));
    // The group keeps its default colour, which is black; the check below relies on this.
    CGroupDisp* grp = new CGroupDisp();
    grp->Add(new CCircleDisp(CCircle<double>(5, 0, 1), SColor(1, 2, 3), true));
    grp->SetInfo("grouped", 5);
    g.v.push_back(grp);
    g.v.push_back(new CCircleDisp(CCircle<double>(9, 0, 1), SColor(1, 2, 3), true));
    const std::string out = Write(g.v);
    // The first shape, the group's own list and the shape after the group
    // each get all eight lines (the group differs only in its colour).
    EXPECT_EQ(voqtest::Count(out, "LAYER 0\n"), 3);
    // Before BEGIN_GROUP only RGB and BK_RGB change from the first circle's values, so only those
    // two lines appear there; inside the group, the list starts again with a full set beginning
    // RGB 1 2 3.
    EXPECT_NE(out.find("RGB 0 0 0\nBK_RGB 0 0 0\nBEGIN_GROUP\nRGB 1 2 3\n"), std::string::npos);
    // After END_GROUP and the group's INFO line, the next circle gets every property line again,
    // even though its values match the circle before the group.
    EXPECT_NE(out.find("END_GROUP\nINFO { grouped }\nRGB 1 2 3\nBK_RGB 1 2 3\nBK_SOLID 0\n"),
              std::string::npos);
    // An empty list writes nothing at all, not even property lines.
    EXPECT_EQ(Write({}), "");
}

// A comma as decimal point plus grouping in threes; any of the stream's locale leaking into the
// output would show up in the numbers.
struct SCommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(ShapeFile, NumbersInTheClassicLocaleReadBackAsWritten)
{
    SList l;
    // The values produce a group of thousands, a small exponent and a large exponent.
    l.v.push_back(new CCircleDisp(CCircle<double>(1234.5678, 0.000012345, 1e7), SColor(0, 0, 0), false));
    std::ostringstream o;
    o.imbue(std::locale(std::locale::classic(), new SCommaDecimal));
    CShape::WriteSHP(o, l.v);
    // The numbers keep the point, use no group separator and take their shortest form, so the
    // writer formats in the classic locale whatever the stream's own locale is.
    EXPECT_NE(o.str().find("CIR 1234.5678 1.2345e-05 1e+07\n"), std::string::npos) << o.str();
    // The stream still has its comma facet afterwards, so the writer leaves the caller's locale as
    // it was.
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(o.getloc()).decimal_point(), ',');
}

// A file stream on a device that takes no byte fails its writes; the
// writer must leave it failed and closable, and must not throw beyond what
// the stream's own exception mask asks for.
TEST_F(ShapeFile, FailingStreamsReportFailureAndCloseQuietly)
{
    SList l;
    // More text than one stream buffer holds, so that writes fail midway.
    for (int i = 0; i < 2000; ++i)
        l.v.push_back(new CCircleDisp(CCircle<double>(i, 0.5, 1), SColor(1, 2, 3), true));
    {
        // On Linux every write to /dev/full fails with "no space left", while opening it succeeds.
        std::ofstream out("/dev/full", std::ios::binary);
        ASSERT_TRUE(out.is_open());
        // This short text stays in the buffer; the failure appears only once the writer's output
        // fills the buffer.
        out << "held in the buffer\n";
        CShape::WriteSHP(out, l.v);
        EXPECT_TRUE(out.bad());
    }
    {
        // The buffer fills up only when the list is written back to it.
        std::ofstream out("/dev/full", std::ios::binary);
        ASSERT_TRUE(out.is_open());
        // One circle fits in the buffer, so the write itself succeeds and badbit is only set when
        // the flush forces the bytes out.
        CShape::WriteSHP(out, {l.v[0]});
        out.flush();
        EXPECT_TRUE(out.bad());
    }
    {
        std::ofstream out("/dev/full", std::ios::binary);
        ASSERT_TRUE(out.is_open());
        // With failbit and badbit in the mask, the failing write has to reach the caller as
        // std::ios_base::failure, and the stream must still be bad after that.
        out.exceptions(std::ios::badbit | std::ios::failbit);
        EXPECT_THROW(CShape::WriteSHP(out, l.v), std::ios_base::failure);
        EXPECT_TRUE(out.bad());
        // Clearing the mask means no later call on this failed stream raises again before it
        // closes.
        out.exceptions(std::ios::goodbit);
    }
    // A stream that failed before: nothing is written and its locale stays.
    std::ostringstream failed;
    // The stream is failed beforehand and only badbit is in its mask: WriteSHP must write nothing,
    // must not throw and must leave the comma locale in place.
    failed.imbue(std::locale(std::locale::classic(), new SCommaDecimal));
    failed.setstate(std::ios::failbit);
    failed.exceptions(std::ios::badbit);
    CShape::WriteSHP(failed, l.v);
    EXPECT_TRUE(failed.fail());
    EXPECT_TRUE(failed.str().empty());
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(failed.getloc()).decimal_point(), ',');
}

// ---------------------------------------------------------------- round trip

TEST_F(ShapeFile, RoundTripOfEveryClass)
{
    const wxString dir = TempDir();
    // Image shapes store their pictures in the same folder as this file name.
    const wxString shp = dir + "/plan.shp";
    SList l;
    CPtDisp* pt = new CPtDisp();
    pt->m_pt = CPt2D<double>(1.5, 2.25);
    pt->m_nStyle = 3;
    pt->m_fSize = 5;
    // The info text holds non-ASCII characters; the check at the end expects the same UTF-8 text
    // back.
    pt->SetInfo(wxString::FromUTF8("Maß ü"), 5);
    l.v.push_back(pt);
    CLineDisp* ln = new CLineDisp();
    ln->m_line = CLine2D<double>(0, 0, 40, 10);
    ln->m_bEndArrow = true;
    ln->m_dArrowSize = 7;
    ln->SetColor(SColor(255, 0, 0));
    l.v.push_back(ln);
    CRuler* ru = new CRuler();
    ru->m_line = CLine2D<double>(0, 0, 100, 0);
    ru->m_bLabel = false;
    ru->SetUnit(2.5);
    l.v.push_back(ru);
    CRectDisp* rc = new CRectDisp(CRect<double>(1, 2, 30, 40), SColor(0, 0, 255), true, 3);
    rc->SetLineWidth(3);
    rc->SetLayer(2);
    l.v.push_back(rc);
    // A 4 by 3 image of zeros with only its last pixel set (index 11 is 4 * 3 - 1);
    // FloatDataChanged follows the direct write into the data.
    CFltImg img(4, 3, 0.0f);
    img.Data()[11] = 1.0f;
    img.FloatDataChanged();
    CImgDisp* im = new CImgDisp(img, CRect<double>(10, 10, 50, 40), SColor(0, 0, 0));
    im->m_bFrame = true;
    l.v.push_back(im);
    // A quarter-turn rotated rectangle; after reading it has drag and move off, as the checks
    // further down expect.
    l.v.push_back(new CRectRotDisp(CRectRot<double>(5, 6, 20, 10, kPi / 2), SColor(0, 0, 0), false, 2));
    CGridRuler* gr = new CGridRuler();
    gr->m_rect = CRectRot<double>(50, 25, 100, 50, 0.25);
    gr->SetUnit(5);
    l.v.push_back(gr);
    l.v.push_back(new CArcDisp(CArc<double>(1, 2, 30, 0.5, 2.5), SColor(0, 0, 0), true));
    l.v.push_back(new CFanDisp(CFan<double>(1, 2, 30, 0.5, 2.5), SColor(0, 0, 0), true));
    l.v.push_back(new CProtractor(CFan<double>(1, 2, 100, 0, kPi), SColor(0, 0, 0), true));
    l.v.push_back(new CCircleDisp(CCircle<double>(7, 8, 9), SColor(0, 0, 0), true));
    l.v.push_back(new CEllipseDisp(CEllipse<double>(7, 8, 9, 4, 0.3), SColor(0, 0, 0), true));
    l.v.push_back(new CPolyDisp({{0, 0}, {10, 0}, {10, 10}}, {0.5, 0, 0}, true, SColor(0, 0, 0), true));
    l.v.push_back(new CPolyDisp({{0, 0}, {10, 0}, {10, 10}, {3, 4}}, false, SColor(0, 0, 0), true));
    // The seven ring points split into rims of 4 and 3 points: the first four form the outer
    // square and the last three form the inner triangle.
    const int counts[2] = {4, 3};
    l.v.push_back(new CRingDisp({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {10, 10}, {20, 10}, {10, 20}},
                                counts, 2, SColor(0, 0, 0), true));
    l.v.push_back(
        new CNCSplDisp({{0, 0}, {10, 5}, {20, 0}, {30, 8}}, SColor(0, 0, 0), true, false, true, 20));
    CTextDisp* tx = Text("line one\nline two", 3, 4);
    tx->SetAngle(0.5, true);
    l.v.push_back(tx);
    CGroupDisp* grp = new CGroupDisp();
    grp->Add(new CCircleDisp(CCircle<double>(0, 0, 2), SColor(0, 0, 0), true));
    CGroupDisp* inner = new CGroupDisp();
    inner->Add(Text("inner"));
    grp->Add(inner);
    l.v.push_back(grp);
    CColorbar* bar = new CColorbar();
    bar->SetSize(CSize2D<int>(20, 100));
    bar->SetColorTable(0);
    bar->PrepareComponents();
    l.v.push_back(bar);
    CLegend* leg = new CLegend();
    leg->AddItem("row", SColor(0, 0, 0), kFont, true, SColor(9, 9, 9), 2, 4, true, SColor(1, 1, 1), 0, 1,
                 false, SColor(), false, SColor());
    l.v.push_back(leg);
    CPart* part = new CPart();
    part->Add(new CRingDisp(CRing2D<double>(std::vector<CPt2D<double>>{{0, 0}, {50, 0}, {50, 20}, {0, 20}}),
                            SColor(0, 0, 0), true));
    part->Add(Text("P1", 25, 10));
    part->SetMark(1);
    l.v.push_back(part);

    // The reset comes before each write and before the read, so picture numbering starts again at
    // plan_1.png; without it the second write would use the next number and the text would no
    // longer match.
    CImgDisp::ResetShpFileName(shp);
    const std::string first = Write(l.v);
    EXPECT_TRUE(wxFileName::FileExists(dir + "/plan_1.png"));

    CImgDisp::ResetShpFileName(shp);
    SList r;
    // The count covers top-level shapes only; nested children are checked through the group and
    // the part below.
    ASSERT_EQ(Read(first, &r), static_cast<int>(l.v.size()));
    for (size_t i = 0; i < l.v.size(); ++i)
        EXPECT_EQ(std::string(typeid(*r.v[i]).name()), std::string(typeid(*l.v[i]).name())) << i;

    // Writing what was read gives the same text: coordinates to the bit,
    // angles to their 14 digits of degrees, properties, info texts and
    // nesting all came back.
    CImgDisp::ResetShpFileName(shp);
    // Both writes name the picture plan_1.png because of the reset just above.
    EXPECT_EQ(Write(r.v), first);

    EXPECT_EQ(r.at<CPtDisp>(0)->GetInfo(), wxString::FromUTF8("Maß ü"));
    EXPECT_EQ(r.at<CLineDisp>(1)->m_color, SColor(255, 0, 0));
    EXPECT_EQ(r.at<CRectDisp>(3)->m_nLayer, 2);
    EXPECT_EQ(r.at<CImgDisp>(4)->m_image.Width(), 4);
    EXPECT_EQ(r.at<CImgDisp>(4)->m_image.Height(), 3);
    EXPECT_DOUBLE_EQ(r.at<CRectRotDisp>(5)->m_rect.angle, 1.5707963267948966);
    EXPECT_FALSE(r.v[5]->m_bDrag);
    EXPECT_FALSE(r.v[5]->m_bMove);
    EXPECT_EQ(r.at<CTextDisp>(16)->m_strText, "line one\nline two");
    ASSERT_EQ(r.at<CGroupDisp>(17)->Count(), 2);
    EXPECT_NE(dynamic_cast<CGroupDisp*>(r.at<CGroupDisp>(17)->GetPtr(1)), nullptr);
    // Shows the colourbar's component count after reading.
    EXPECT_EQ(r.at<CColorbar>(18)->Count(), 69);
    EXPECT_EQ(r.at<CPart>(20)->GetName(), "P1");
    // SetMark(1) before writing shows up after reading as the mark on child 1, the text.
    EXPECT_TRUE(CPart::IsMarked(r.at<CPart>(20)->GetPtr(1)));
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

TEST_F(ShapeFile, ImagePicturesNumberedBesideTheShapeFile)
{
    const wxString dir = TempDir();
    CImgDisp::ResetShpFileName(dir + "/plan.shp");
    SList l;
    CFltImg img(2, 2, 1.0f);
    l.v.push_back(new CImgDisp(img, CRect<double>(0, 0, 10, 10), SColor(0, 0, 0)));
    l.v.push_back(new CImgDisp(img, CRect<double>(0, 0, 10, 10), SColor(0, 0, 0)));
    const std::string out = Write(l.v);
    // Each image in a single write takes the next number, and the name is written bare, relative
    // to the shape file's folder.
    EXPECT_NE(out.find("IMG 0 0 10 10 0 0 plan_1.png\n"), std::string::npos);
    EXPECT_NE(out.find("IMG 0 0 10 10 0 0 plan_2.png\n"), std::string::npos);
    EXPECT_TRUE(wxFileName::FileExists(dir + "/plan_2.png"));

    // A blank inside a name is kept; a name that leaves the folder loads
    // nothing even when the file exists.
    wxCopyFile(dir + "/plan_1.png", dir + "/my pic.png");
    wxFileName::Mkdir(dir + "/sub");
    // The shape file now sits in a subfolder; a relative path upward, a bare "..", and an absolute
    // path to an existing picture must all leave their images empty.
    CImgDisp::ResetShpFileName(dir + "/sub/x.shp");
    SList r;
    ASSERT_EQ(Read("IMG 0 0 1 1 0 1 ../plan_1.png\nIMG 0 0 1 1 0 1 ..\nIMG 0 0 1 1 0 1 " +
                       std::string((dir + "/plan_1.png").utf8_str()) + "\n",
                   &r),
              3);
    for (CShape* s : r.v) EXPECT_TRUE(static_cast<CImgDisp*>(s)->m_image.IsEmpty());
    // With the base back in the main folder, "my pic.png" is taken up to the end of the line,
    // blank included.
    CImgDisp::ResetShpFileName(dir + "/x.shp");
    SList r2;
    ASSERT_EQ(Read("IMG 0 0 1 1 0 1 my pic.png\n", &r2), 1);
    EXPECT_EQ(r2.at<CImgDisp>(0)->m_image.Width(), 2);
    // A 1 just before the name turns the frame on; the writer puts 0 there for the unframed images
    // above.
    EXPECT_TRUE(r2.at<CImgDisp>(0)->m_bFrame);
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

// ---------------------------------------------------------------- reader

TEST_F(ShapeFile, ReaderDefaultsAndPropertyDecoding)
{
    SList r;
    // The first circle comes before any property line and gets the defaults. RGB wraps each part
    // modulo 256: 256 gives 0, -1 gives 255 and 300 gives 44. DRAG -1 clears drag, while RESIZE 2
    // and DRAG 2 set their flags.
    ASSERT_EQ(
        Read("CIR 1 2 3\nRGB 256 -1 300\nDRAG -1\nRESIZE 2\nLAYER 3\nCIR 0 0 1\nDRAG 2\nCIR 0 0 1\n", &r), 3);
    const CShape* a = r.v[0];
    EXPECT_EQ(a->m_color, SColor(0, 0, 0));
    EXPECT_EQ(a->m_nLineWidth, 0);
    EXPECT_EQ(a->m_nLineStyle, 0);
    EXPECT_FALSE(a->m_bSolidBK);
    EXPECT_TRUE(a->m_bDrag && a->m_bMove && a->m_bRotate);
    EXPECT_FALSE(a->m_bResize);
    EXPECT_EQ(r.v[1]->m_color, SColor(0, 255, 44));
    EXPECT_FALSE(r.v[1]->m_bDrag);
    EXPECT_TRUE(r.v[1]->m_bResize);
    EXPECT_EQ(r.v[1]->m_nLayer, 3);
    EXPECT_TRUE(r.v[2]->m_bDrag);
}

TEST_F(ShapeFile, ReaderRecordEdgeCases)
{
    SList r;
    // The first PLG is closed and has a bulge of 0.5 on its first vertex; the second is open and
    // carries a 0.7 on its middle vertex line.
    ASSERT_EQ(Read("PLG 3 1\n0 0 0.5\n10 0\n10 10\n"
                   "PLG 3 0\n0 0\n10 0 0.7\n10 10\n"
                   "RING 3 3\n0 0\n9 0\n9 9\n1 1\n2 1 0.25\n1 2\n"
                   "NCSPL 3 0 1 20\n0 0\n5\n10 10\n"
                   "ARW 0 0 10 0 12\n"
                   "RULER 0 0 10 0 1 -4\n",
                   &r),
              6);
    CPolyDisp* p = r.at<CPolyDisp>(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->m_bClosed);
    EXPECT_EQ(p->m_vBulge, (std::vector<double>{0.5, 0, 0}));
    // In the open polygon the 0.7 is not kept: the bulges stay empty, while all three points are
    // still read.
    EXPECT_TRUE(r.at<CPolyDisp>(1)->m_vBulge.empty());
    EXPECT_EQ(r.at<CPolyDisp>(1)->m_poly.Count(), 3);
    CRingDisp* g = r.at<CRingDisp>(2);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->m_vvBulge.size(), 2u);
    EXPECT_TRUE(g->m_vvBulge[0].empty()); // a rim without arcs keeps no bulges
    EXPECT_EQ(g->m_vvBulge[1], (std::vector<double>{0, 0.25, 0}));
    CNCSplDisp* s = r.at<CNCSplDisp>(3);
    // The middle spline line holds a single number, and the spline ends with two points; the
    // header numbers 0, 1 and 20 come back as start arrow off, end arrow on and arrow size 20.
    EXPECT_EQ(s->m_spl.Count(), 2);
    EXPECT_FALSE(s->m_bStartArrow);
    EXPECT_TRUE(s->m_bEndArrow);
    EXPECT_EQ(s->m_dArrowSize, 20);
    EXPECT_TRUE(r.at<CLineDisp>(4)->m_bEndArrow);
    EXPECT_EQ(r.at<CLineDisp>(4)->m_dArrowSize, 12);
    // A unit of -4 in the file comes back as 1.
    EXPECT_EQ(r.at<CRuler>(5)->m_dUnit, 1.0);
}

TEST_F(ShapeFile, ReaderTextRules)
{
    // After the text follows a position line and then a font line; the face name is added after
    // the last blank.
    const std::string font = "\n1 2 0 0 0\n12 70 90 400 0 ";
    SList r;
    ASSERT_EQ(Read("TXT { a } b }" + font + "Arial\n" + "TXT {   two  words   }" + font + "Arial\n" +
                       "TXT { first\n  second line\t\n last }" + font + std::string(40, 'F') + "\n" +
                       "TXT { \xE4\xF6 }" + font + "Arial\n" + "TXT { }" + font + "Arial\n" +
                       "INFO { dropped }\n",
                   &r),
              4);
    // The text ends at the first closing brace, so "b }" is dropped, and the blanks around "a" go.
    EXPECT_EQ(r.at<CTextDisp>(0)->m_strText, "a");
    // Blanks at both ends are trimmed, while the double blank inside stays.
    EXPECT_EQ(r.at<CTextDisp>(1)->m_strText, "two  words");
    // A text may run over several lines; each line is trimmed at both ends and the lines are
    // joined with a newline.
    EXPECT_EQ(r.at<CTextDisp>(2)->m_strText, "first\nsecond line\nlast");
    // A 40-character face name is cut to 31 characters.
    EXPECT_EQ(std::string(r.at<CTextDisp>(2)->m_font.faceName), std::string(31, 'F'));
    // Bytes that are not valid UTF-8 are read one character each, matching the UTF-8 string on the
    // right.
    EXPECT_EQ(r.at<CTextDisp>(3)->m_strText, wxString::FromUTF8("\xC3\xA4\xC3\xB6"));
    // "TXT { }" builds no shape, so only four texts exist, and the following INFO attaches to the
    // last built text, index 3.
    EXPECT_EQ(r.at<CTextDisp>(3)->GetInfo(), "dropped");

    // A blank that the cut leaves at the end of the face goes, so the face
    // reads back the same after the next write.
    SList f;
    // The 30 F's plus " G" make 32 characters; cutting to 31 leaves 30 F's and a blank, and that
    // blank is removed.
    ASSERT_EQ(Read("TXT { x }" + font + std::string(30, 'F') + " G\n", &f), 1);
    EXPECT_EQ(std::string(f.at<CTextDisp>(0)->m_font.faceName), std::string(30, 'F'));
    // A text holding a NUL is written whole.
    SList z;
    // The explicit length 11 keeps the NUL between a and b inside the string.
    ASSERT_EQ(Read(std::string("TXT { a\0b }", 11) + font + "Arial\n", &z), 1);
    SList z2;
    ASSERT_EQ(Read(Write(z.v), &z2), 1);
    EXPECT_EQ(z2.at<CTextDisp>(0)->m_strText, z.at<CTextDisp>(0)->m_strText);
    // "a", NUL and "b" make three characters, so the NUL survived the write and the second read.
    EXPECT_EQ(z2.at<CTextDisp>(0)->m_strText.length(), 3u);
}

TEST_F(ShapeFile, ReaderNesting)
{
    SList r;
    // The stray END_GROUP is skipped, and INFO right after BEGIN_GROUP is ignored. The END_GROUP
    // closes the part, while END_LEGEND closes the group, so an END line closes the innermost open
    // container whatever its kind.
    ASSERT_EQ(Read("END_GROUP\nBEGIN_GROUP\nINFO { ignored }\nCIR 0 0 1\nBEGIN_PART\nCIR 0 0 2\nEND_GROUP\n"
                   "LINE_WIDTH 7\nEND_LEGEND\nCIR 0 0 3\nBEGIN_COLORBAR\nCIR 0 0 4\n",
                   &r),
              3);
    CGroupDisp* g = r.at<CGroupDisp>(0);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->GetInfo().empty());
    ASSERT_EQ(g->Count(), 2);
    EXPECT_NE(dynamic_cast<CPart*>(g->GetPtr(1)), nullptr);
    EXPECT_EQ(r.v[1]->m_nLineWidth, 7); // the state outlives the group
    ASSERT_NE(r.at<CColorbar>(2), nullptr);
    // The colourbar is never closed yet still counts as a top-level shape, holding the one circle
    // read after it.
    EXPECT_EQ(r.at<CColorbar>(2)->Count(), 1); // still open at the end
}

// Each hostile body ends without crash, hang or huge allocation, keeps what
// came before the bad record and builds nothing from it.
TEST_F(ShapeFile, HostileBodies)
{
    // Holds NULs, high bytes, lone carriage returns and broken keywords; sizeof minus one leaves
    // out only the closing terminator.
    const char raw[] = "\x00\xff\x7f{}\r\r\n\x01PLG\x00 9\n}}} END_PART\n\xfe\xfe";
    const std::string garbage(raw, sizeof raw - 1);
    struct SCase {
        const char* name;
        std::string body;
        // Both the returned count and the list size must equal this, so the return value cannot
        // differ from what was built.
        int shapes;
    } cases[] = {
        {"cut PLG", "CIR 0 0 5\nPLG 3 1\n1 2\n", 1},
        {"cut RING", "CIR 0 0 5\nRING 2 2\n1 2\n", 1},
        {"cut NCSPL", "CIR 0 0 5\nNCSPL 4 0 0 1\n1 2\n", 1},
        {"cut TXT text", "CIR 0 0 5\nTXT { never closed\nmore\n", 1},
        {"cut TXT position", "CIR 0 0 5\nTXT { a }\n", 1},
        {"cut TXT font", "CIR 0 0 5\nTXT { a }\n1 2 0 0 0\n", 1},
        {"cut records", "PT 1\nLN\nRC 1 2\nIMG\nRCR\nGRIDRULER\nARC\nFAN\nPROTRACTOR\nCIR\nELP\nRULER\n", 12},
        {"huge PLG count", "PLG 2000000000 0\n1 2\n", 0},
        {"count beyond int", "PLG 99999999999999999999 0\nCIR 0 0 1\n", 2},
        {"negative PLG count", "PLG -5 1\nCIR 0 0 1\n", 2},
        {"negative RING count", "RING 3 -1\n0 0\n1 0\n1 1\nCIR 0 0 1\n", 1},
        {"RING total beyond INT_MAX", "RING 2000000000 2000000000\nCIR 0 0 1\n", 1},
        {"huge RING count", "RING 2000000000\n0 0\n", 0},
        {"huge NCSPL count", "NCSPL 2147483647 0 0 1\n0 0\n", 0},
        {"not finite", "CIR nan 0 5\nRC inf 0 1 1\nPLG 2 0\n0 0\nnan 1\nCIR 0 0 1\n", 1},
        {"binary garbage", garbage, 0},
        {"END without BEGIN", "END_GROUP\nEND_PART\nCIR 0 0 1\n", 1},
        {"unclosed groups", "BEGIN_GROUP\nBEGIN_GROUP\nBEGIN_PART\n", 1},
        {"missing brace", "TXT a }\n1 2 0 0 0\n12 70 90 400 0 Arial\nINFO a\n", 0},
    };
    for (const SCase& c : cases) {
        SList r;
        EXPECT_EQ(Read(c.body, &r), c.shapes) << c.name;
        EXPECT_EQ(static_cast<int>(r.v.size()), c.shapes) << c.name;
    }
}

// A file of nothing but group openings must not build a tree so deep that
// writing or deleting it overflows the stack; nesting stops at 256 levels and
// the ignored openings' END lines do not close the kept groups.
TEST_F(ShapeFile, DeepNestingIsCapped)
{
    std::string body;
    // Of the 200000 openings only 256 are kept, so 199744 are ignored. The 199998 END lines first
    // pair up with those 199744, then close kept levels 256 to 3, so only the outer two groups
    // stay open. CIR 1 goes into the second group and the END closes it, CIR 2 goes into the outer
    // one and the END closes that, and CIR 3 is top level.
    for (int i = 0; i < 200000; ++i) body += "BEGIN_GROUP\n";
    for (int i = 0; i < 200000 - 2; ++i) body += "END_GROUP\n";
    body += "CIR 0 0 1\nEND_GROUP\nCIR 0 0 2\nEND_GROUP\nCIR 0 0 3\n";
    SList r;
    ASSERT_EQ(Read(body, &r), 2);
    int depth = 0;
    CGroupDisp* g = r.at<CGroupDisp>(0);
    // Follows child 0 down from the outer group; the innermost group has no children, and that
    // ends the walk.
    for (CGroupDisp* next = g; next; next = dynamic_cast<CGroupDisp*>(next->GetPtr(0))) {
        g = next;
        ++depth;
    }
    EXPECT_EQ(depth, 256);
    ASSERT_EQ(g->Count(), 0);
    // Writing all 256 levels must finish without overflowing the stack.
    EXPECT_FALSE(Write(r.v).empty());
    // The two inner circles landed in the outermost two groups.
    CGroupDisp* outer = r.at<CGroupDisp>(0);
    ASSERT_EQ(outer->Count(), 2);
    auto* second = dynamic_cast<CGroupDisp*>(outer->GetPtr(0));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->Count(), 2);
    EXPECT_NE(dynamic_cast<CCircleDisp*>(second->GetPtr(1)), nullptr);
    EXPECT_NE(dynamic_cast<CCircleDisp*>(outer->GetPtr(1)), nullptr);
    EXPECT_NE(r.at<CCircleDisp>(1), nullptr);
}

TEST_F(ShapeFile, ScalesFromAFileStayBounded)
{
    SList r;
    // A length of 1e300 with a unit of 1e-300 would ask for a huge number of ticks; Layout caps
    // the work instead.
    ASSERT_EQ(Read("RULER 0 0 1e300 0 1 1e-300\nGRIDRULER 0 0 1e300 1e300 0 1 1e-300\n", &r), 2);
    int ticks = 0;
    r.at<CRuler>(0)->Layout([&](const CLine2D<double>&) { ++ticks; }, [](CTextDisp&) {});
    EXPECT_EQ(ticks, 100000);
    int lines = 0, labels = 0;
    r.at<CGridRuler>(1)->Layout([&](const CLine2D<double>&) { ++lines; },
                                [&](CTextDisp& t) {
                                    ++labels;
                                    // Even at these scales the label font must have a positive
                                    // size.
                                    EXPECT_GT(t.m_font.pointSize, 0);
                                });
    EXPECT_EQ(lines, 200000);
    EXPECT_EQ(labels, 20000);
    // Label values beyond int range clamp instead of overflowing.
    CRuler big;
    big.m_line = CLine2D<double>(0, 0, 1e12, 0);
    big.SetUnit(1e11);
    std::vector<wxString> texts;
    big.Layout([](const CLine2D<double>&) {}, [&](CTextDisp& t) { texts.push_back(t.m_strText); });
    // Two labels come out; the second one's value is beyond int range and shows as INT_MAX.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "2147483647");
}

} // namespace

TEST_F(ShapeFile, RandomShapesReadBackExactlyAndRewriteTheSameText)
{
    // Three seeds times four scales make twelve runs, each of 40 shapes, eight of each of the five
    // kinds.
    for (unsigned seed : {21u, 22u, 23u})
        for (double scale : {1e-3, 1.0, 250.0, 1e5}) {
            // A fresh generator for each seed and scale pair keeps every run reproducible.
            std::mt19937 rng(seed);
            std::uniform_real_distribution<double> u(-scale, scale), turn(-10, 10);
            // Angles of any bits, and short decimals as people type them.
            auto angle = [&](std::mt19937& g) {
                const double a = turn(g);
                // Half of the angles use every bit; the other half are rounded to three decimals,
                // for example 2.71828 becomes 2.718.
                return g() % 2 ? a : std::round(a * 1000) / 1000;
            };
            SList l;
            for (int k = 0; k < 40; ++k) {
                const CPt2D<double> c(u(rng), u(rng));
                // The scale / 1000 term keeps every radius above zero.
                const double r = std::fabs(u(rng)) + scale * 1e-3;
                switch (k % 5) {
                case 0:
                    l.v.push_back(new CArcDisp(CArc<double>(c, r, angle(rng), angle(rng)), SColor(), true));
                    break;
                case 1:
                    l.v.push_back(new CFanDisp(CFan<double>(c, r, angle(rng), angle(rng)), SColor(), true));
                    break;
                case 2:
                    l.v.push_back(
                        new CEllipseDisp(CEllipse<double>(c.x, c.y, r, 2 * r, angle(rng)), SColor(), true));
                    break;
                case 3:
                    l.v.push_back(
                        new CRectRotDisp(CRectRot<double>(c, r, 3 * r, angle(rng)), SColor(), true, 0));
                    break;
                default:
                    l.v.push_back(new CTextDisp("t", c, angle(rng), HA_LEFT, VA_TOP, kFont, SColor(), true));
                    break;
                }
            }
            const std::string first = Write(l.v);
            SList r;
            ASSERT_EQ(Read(first, &r), static_cast<int>(l.v.size()));
            // Centres to the bit; the file, read and written again, keeps its
            // text (angles included).
            const CArcDisp* a = r.at<CArcDisp>(0);
            ASSERT_NE(a, nullptr);
            // Centre and radius must compare exactly equal; angles are checked only through the
            // rewritten text.
            EXPECT_EQ(a->m_arc.Center(), l.at<CArcDisp>(0)->m_arc.Center());
            EXPECT_EQ(a->m_arc.Radius(), l.at<CArcDisp>(0)->m_arc.Radius());
            // A failure names its seed and scale, so that single run can be repeated.
            EXPECT_EQ(Write(r.v), first) << "seed " << seed << ", scale " << scale;
        }
}
