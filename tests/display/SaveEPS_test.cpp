// SaveEPS: the level-2 EPS picture of a float image with the shapes of a
// display manager over it, checked byte for byte against its parts and
// rendered by Ghostscript, whose bounding-box device finds all its ink inside
// the %%BoundingBox.
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "display/DrawingFixture.h"
#include "display/DxfGroups.h"
#include "image/ImageTestUtil.h"
#include "support/GsInk.h"
#include "voq/display/DispMgr.h"
#include "voq/display/SaveEPS.h"
#include "voq/geometry2d/Arc.h"
#include "voq/geometry2d/Circle.h"
#include "voq/geometry2d/Ellipse.h"
#include "voq/geometry2d/NCSpl.h"
#include "voq/image/EPSFrame.h"
#include "voq/image/EPSInk.h"
#include "voq/image/FltImg.h"
#include "voq/region2d/Ring2D.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/ImgDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/Part.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/RectRotDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/TextDisp.h"

using namespace imgtest;
using VOQ::CCircle;
using VOQ::CDispMgr;
using VOQ::CFan;
using VOQ::CFltImg;
using VOQ::CLine2D;
using VOQ::CPoly2D;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CRectRot;
using VOQ::CShape;
using VOQ::SColor;

namespace {

// The document without its creation-date line, which carries the clock.
std::string WithoutDate(const std::string& doc)
{
    const size_t a = doc.find("%%CreationDate: ");
    if (a == std::string::npos) return doc;
    return doc.substr(0, a) + doc.substr(doc.find('\n', a) + 1);
}

// The box line SaveEPS writes: as long as the widest box's, the numbers
// padded with blanks.
std::string BoxLine(int x0, int y0, int x1, int y1)
{
    std::string box =
        std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " + std::to_string(y1);
    box.resize(std::string("-2147483648 -2147483648 -2147483648 -2147483648").size(), ' ');
    return "%%BoundingBox: " + box + "\n";
}

// The document SaveEPS should write, from the parts it is made of, with the
// box "x0 y0 x1 y1".
std::string Expected(int x0, int y0, int x1, int y1, CFltImg& img, CDispMgr& mgr)
{
    std::ostringstream os;
    VOQ::WriteEPSHeader(os, x0, y0, x1, y1, 2);
    img.WriteEPS(os, nullptr);
    mgr.WriteEPS(os);
    VOQ::WriteEPSTrailer(os);
    std::string doc = WithoutDate(os.str());
    const size_t a = doc.find("%%BoundingBox: ");
    return doc.replace(a, doc.find('\n', a) + 1 - a, BoxLine(x0, y0, x1, y1));
}

// Runs Ghostscript's bounding-box device; empty when it ran clean, else its
// output.
std::string Ghostscript(const std::filesystem::path& eps)
{
    const std::string log = eps.string() + ".log";
    const std::string cmd =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + eps.string() + "' > '" + log + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string text = ReadBytes(log);
    if (rc != 0 || text.find("Error") != std::string::npos || text.find("%%BoundingBox") == std::string::npos)
        return "gs exit " + std::to_string(rc) + ": " + text;
    return std::string();
}

} // namespace

TEST(SaveEPS, EmptyImageAndEmptyManagerWriteNothing)
{
    TempDir dir;
    CFltImg img;
    CDispMgr mgr;
    mgr.SetCanvSize(100.0, 50.0);
    EXPECT_FALSE(VOQ::SaveEPS(dir.WPath("none.eps").c_str(), &img, &mgr));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("none.eps")));
}

TEST(SaveEPS, ShapesAloneTakeTheCanvasAsBox)
{
    const bool gs = std::system("gs --version > /dev/null 2>&1") == 0;
    TempDir dir;
    CFltImg img;
    CDispMgr mgr;
    mgr.SetCanvSize(99.5, 40.2);
    mgr.AddRect(VOQ::CRect<double>(10, 5, 60, 30), VOQ::SColor(255, 0, 0), true);
    ASSERT_TRUE(VOQ::SaveEPS(dir.WPath("shapes.eps").c_str(), &img, &mgr));
    const std::string doc = ReadBytes(dir.Path("shapes.eps"));
    EXPECT_NE(doc.find(BoxLine(0, 0, 100, 40)), std::string::npos);
    EXPECT_NE(doc.find("%%LanguageLevel: 2\n"), std::string::npos);
    EXPECT_NE(doc.find("\ngsave\n0.5 39.7 tr\n1 -1 sl\n"), std::string::npos);
    EXPECT_EQ(doc.find("image\n"), std::string::npos); // no image body
    EXPECT_EQ(WithoutDate(doc), Expected(0, 0, 100, 40, img, mgr));
    if (gs) { EXPECT_EQ(Ghostscript(dir.Path("shapes.eps")), ""); }
}

TEST(SaveEPS, ImageWithAndWithoutShapes)
{
    const bool gs = std::system("gs --version > /dev/null 2>&1") == 0;
    TempDir dir;
    CFltImg img(2, 1);
    img.Data()[0] = 0;
    img.Data()[1] = 255;
    CDispMgr mgr;
    mgr.SetCanvSize(500.0, 500.0); // the image decides the box
    ASSERT_TRUE(VOQ::SaveEPS(dir.WPath("image.eps").c_str(), &img, &mgr));
    std::string doc = ReadBytes(dir.Path("image.eps"));
    EXPECT_NE(doc.find(BoxLine(0, 0, 2, 1)), std::string::npos);
    EXPECT_EQ(doc.find("tr\n1 -1 sl"), std::string::npos); // no shape group
    EXPECT_EQ(WithoutDate(doc), Expected(0, 0, 2, 1, img, mgr));
    if (gs) { EXPECT_EQ(Ghostscript(dir.Path("image.eps")), ""); }

    mgr.AddLine(VOQ::CLine2D<double>(0, 0, 2, 1), VOQ::SColor(0, 0, 255), true);
    ASSERT_TRUE(VOQ::SaveEPS(dir.WPath("both.eps").c_str(), &img, &mgr));
    doc = ReadBytes(dir.Path("both.eps"));
    EXPECT_LT(doc.find("image\n"), doc.find("1 -1 sl\n")); // the shapes over the image
    // The line lies on the canvas, (0.5, 499.5) to (2.5, 498.5) and 1 wide,
    // beyond the picture: the box holds it.
    EXPECT_EQ(WithoutDate(doc), Expected(0, 0, 3, 500, img, mgr));
    if (gs) { EXPECT_EQ(Ghostscript(dir.Path("both.eps")), ""); }
}

TEST(SaveEPS, FailuresAreReported)
{
    TempDir dir;
    CFltImg img(2, 2, 1.f);
    CDispMgr mgr;
    CerrCapture cap;
    EXPECT_FALSE(VOQ::SaveEPS(dir.WPath("missing/x.eps").c_str(), &img, &mgr));
    EXPECT_NE(cap.Text().find("[SaveEPS] Failed to save: "), std::string::npos);
    // A write that fails after opening is a failure too.
    EXPECT_FALSE(VOQ::SaveEPS(L"/dev/full", &img, &mgr));
    EXPECT_NE(cap.Text().find("[SaveEPS] Failed to save: /dev/full\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// A destination that cannot seek (a pipe) gets the document a file gets, its
// box written once known; a body that fails to be written midway (a full
// device) is a failure.
TEST(SaveEPS, APipeGetsTheWholeDocument)
{
    TempDir dir;
    CFltImg img;
    CDispMgr mgr;
    mgr.SetCanvSize(100.0, 50.0);
    mgr.AddLine(CLine2D<double>(0, 0, 100, 50), SColor(0, 0, 0), true);
    ASSERT_TRUE(VOQ::SaveEPS(dir.WPath("file.eps").c_str(), &img, &mgr));
    const std::string file = ReadBytes(dir.Path("file.eps"));
    EXPECT_NE(file.find(BoxLine(0, -1, 101, 50)), std::string::npos);
    ASSERT_EQ(mkfifo(dir.Path("pipe").c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = ReadBytes(dir.Path("pipe")); });
    const bool ok = VOQ::SaveEPS(dir.WPath("pipe").c_str(), &img, &mgr);
    reader.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(WithoutDate(piped), WithoutDate(file));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.Path("pipe")));

    for (int i = 0; i < 20000; ++i)
        mgr.AddLine(CLine2D<double>(i % 100, 0, 100, i % 50), SColor(0, 0, 0), true);
    CerrCapture cap;
    EXPECT_FALSE(VOQ::SaveEPS(L"/dev/full", &img, &mgr));
    EXPECT_NE(cap.Text().find("[SaveEPS] Failed to save: /dev/full\n"), std::string::npos);
}

namespace {

constexpr double kPi = 3.141592653589793;
// A pixel of Ghostscript's bounding-box device, which it counts whole.
constexpr double kPixel = 0.02;

std::string Show(const voqtest::SBox& b)
{
    std::ostringstream s;
    s << b.x0 << " " << b.y0 << " " << b.x1 << " " << b.y1 << (b.ok ? "" : " (not read)");
    return s.str();
}

class SaveEPSInk : public dxftest::DrawingTest {
protected:
    // Writes the manager's EPS as name; Ghostscript finds all its ink
    // inside its box. The box is given back.
    voqtest::SBox ExpectInkInBox(CDispMgr& m, const std::string& name, const std::string& what)
    {
        CFltImg none;
        EXPECT_TRUE(VOQ::SaveEPS(W(name).c_str(), &none, &m)) << what;
        const voqtest::SBox box = voqtest::BoxAfterKey(ReadBytes(S(name)), "%%BoundingBox:");
        EXPECT_TRUE(box.ok) << what;
        if (!voqtest::HaveGhostscript()) return box;
        const voqtest::SBox ink = voqtest::GsInk(S(name));
        EXPECT_TRUE(ink.ok) << what;
        const std::string both = what + ": ink " + Show(ink) + ", box " + Show(box);
        EXPECT_GE(ink.x0, box.x0 - kPixel) << both;
        EXPECT_GE(ink.y0, box.y0 - kPixel) << both;
        EXPECT_LE(ink.x1, box.x1 + kPixel) << both;
        EXPECT_LE(ink.y1, box.y1 + kPixel) << both;
        return box;
    }
    // The canvas a drawing read from DXF gets: the shapes' extent and half a
    // unit on either side, the shapes moved onto it.
    static void FitCanvas(CDispMgr& m)
    {
        CRect<double> box = m.m_vShape[0]->BoundingRect();
        for (const CShape* s : m.m_vShape) box |= s->BoundingRect();
        for (CShape* s : m.m_vShape) s->Offset(CPt2D<double>(-box.left, -box.top));
        m.SetCanvSize(std::trunc(box.Width() + 0.5) + 1, std::trunc(box.Height() + 0.5) + 1);
    }
    // The shapes' EPS body is read through without anything unknown; what
    // they hand the ink reader as they write it (as SaveEPS takes it) is the
    // same ink, and they write the same body then.
    static void ExpectBodyUnderstood(CDispMgr& m, const std::string& what)
    {
        std::ostringstream body;
        m.WriteEPS(body);
        VOQ::SEPSInk ink;
        EXPECT_TRUE(VOQ::AddEPSInk(body.str(), &ink)) << what;
        EXPECT_TRUE(ink.any) << what;

        std::ostringstream handedBody;
        handedBody.imbue(std::locale::classic());
        VOQ::CEPSInkReader reader;
        VOQ::AttachEPSInk(handedBody, &reader);
        m.WriteEPS(handedBody);
        VOQ::AttachEPSInk(handedBody, nullptr);
        VOQ::SEPSInk handed;
        EXPECT_TRUE(reader.Finish(&handed)) << what;
        EXPECT_EQ(handedBody.str(), body.str()) << what;
        EXPECT_TRUE(handed.any) << what;
        EXPECT_EQ(handed.x0, ink.x0) << what;
        EXPECT_EQ(handed.y0, ink.y0) << what;
        EXPECT_EQ(handed.x1, ink.x1) << what;
        EXPECT_EQ(handed.y1, ink.y1) << what;
    }
};

} // namespace

// Drawings read from DXF, with every option off and on: a text near the
// canvas's edge, which the GUI library measures narrower than PostScript's
// font draws it; a closed outline with an acute corner, whose part is stroked
// 1 wide with a miter join; the box holds their ink, the canvas (and so the
// SVG) stays as it was.
TEST_F(SaveEPSInk, DrawingsReadFromDxfHoldTheirInk)
{
    using dxftest::Entities;
    using dxftest::G;
    struct Case {
        const char* what;
        std::string dxf;
    } cases[] = {
        {"text near the edge", Entities(G("0 TEXT|10 0|20 0|40 10|1 ffffff"))},
        {"small text", Entities(G("0 TEXT|10 0|20 0|40 2.5|1 1234567890"))},
        {"text beside a line", Entities(G("0 LINE|10 0|20 -5|11 20|21 -5|0 TEXT|10 0|20 0|40 10|1 ffffff"))},
        {"acute corner", Entities(G("0 LWPOLYLINE|90 3|70 1|10 0|20 0|10 8|20 0|10 4|20 30"))},
        {"acute corners", Entities(G("0 LWPOLYLINE|90 4|70 1|10 0|20 0|10 40|20 2|10 0|20 4|10 20|20 2"))},
    };
    for (const Case& c : cases) {
        for (const bool every : {false, true}) {
            const std::string what = std::string(c.what) + (every ? ", every option" : ", no option");
            CDispMgr m;
            ASSERT_TRUE(m.OpenDXF(Write(c.dxf, "d.dxf").c_str(), every, every, every, every)) << what;
            const double w = m.m_dCanvWidth, h = m.m_dCanvHeight;
            ExpectBodyUnderstood(m, what);
            ExpectInkInBox(m, "d.eps", what);
            EXPECT_EQ(m.m_dCanvWidth, w) << what;
            EXPECT_EQ(m.m_dCanvHeight, h) << what;
        }
    }
}

// Wide strokes at the canvas's corners reach past it on every side: the box
// grows there, below 0 too, and the drawing is not moved for it.
TEST_F(SaveEPSInk, WideStrokesAtTheCornersGrowTheBox)
{
    CDispMgr m;
    m.SetCanvSize(101.0, 61.0); // the shapes' extent and the half unit either side
    const SColor black(0, 0, 0);
    m.AddLine(CLine2D<double>(0, 0, 40, 30), black, false);
    m.AddRect(CRect<double>(60, 40, 100, 60), black, false);
    const std::vector<CPt2D<double>> spike{{70, 10}, {99, 2}, {70, 14}};
    m.AddPolygon(CPoly2D<double>(spike), true, black, false);
    for (CShape* s : m.m_vShape) s->SetLineWidth(9);
    const voqtest::SBox box = ExpectInkInBox(m, "wide.eps", "wide strokes");
    EXPECT_LT(box.x0, 0);
    EXPECT_LT(box.y0, 0);
    EXPECT_GT(box.x1, 101);
    EXPECT_GT(box.y1, 61);
    // Half a unit in, y turned, as before.
    EXPECT_NE(ReadBytes(S("wide.eps")).find("\ngsave\n0.5 60.5 tr\n1 -1 sl\n"), std::string::npos);

    // Hairlines on the canvas keep its box.
    for (CShape* s : m.m_vShape) s->SetLineWidth(0);
    const voqtest::SBox thin = ExpectInkInBox(m, "thin.eps", "hairlines");
    EXPECT_EQ(Show(thin), "0 0 101 61");
}

// Every kind of shape writes a body the box is reckoned from, texts in
// every style, turned and with a background, groups, parts, measuring
// shapes and pictures among them.
TEST_F(SaveEPSInk, EveryShapeKindIsReckoned)
{
    CDispMgr m;
    m.SetCanvSize(300.0, 200.0);
    const SColor c(200, 30, 30);
    m.AddPoint(CPt2D<double>(2, 2), VOQ::PS_STAR, 6, c, true);
    for (int style = 0; style <= 8; ++style)
        m.AddPoint(CPt2D<double>(20 + 12 * style, 5), static_cast<unsigned char>(style), 4, c, true);
    m.AddArrow(CLine2D<double>(298, 10, 250, 40), c, true);
    m.AddRuler(CLine2D<double>(10, 190, 120, 150), c, true);
    m.AddRect(CRect<double>(200, 150, 299, 199), c, true);
    m.AddRectRot(CRectRot<double>(150, 100, 80, 30, 0.4), c, true);
    m.AddGridRuler(CRectRot<double>(60, 100, 60, 40, -0.3), c, true);
    m.AddFan(CFan<double>(250, 100, 40, 0.2, 0.5), c, true);
    m.AddProtractor(CFan<double>(80, 60, 30, 0.3, 2.0), c, true);
    m.AddCircle(CCircle<double>(20, 150, 18), c, true);
    m.AddEllipse(VOQ::CEllipse<double>(120, 40, 50, 20, 0.7), c, true);
    m.Add(new VOQ::CArcDisp(VOQ::CArc<double>(200, 60, 30, 1.0, 4.0), c, true));
    const std::vector<CPt2D<double>> ring{{150, 150}, {190, 150}, {170, 195},
                                          {160, 160}, {180, 160}, {170, 170}};
    const int counts[2] = {3, 3};
    m.Add(new VOQ::CRingDisp(ring, counts, 2, c, true));
    VOQ::CNCSpl<double> spl;
    for (const CPt2D<double>& p : {CPt2D<double>(10, 60), CPt2D<double>(40, 30), CPt2D<double>(60, 80)})
        spl.AddKnot(p);
    m.AddNCSpl(spl, c, true);
    const char* faces[] = {"Arial", "Times New Roman", "Symbol", "DejaVu Sans"};
    const int styles[][2] = {{90, 400}, {93, 400}, {90, 700}, {93, 700}};
    for (int f = 0; f < 4; ++f)
        for (int k = 0; k < 4; ++k) {
            const VOQ::SFontInfo font(9 + 2 * k, 70, styles[k][0], styles[k][1], faces[f]);
            const int i = m.AddText(wxString::FromUTF8("Wj\xc3\x89 (x)\nline"),
                                    CPt2D<double>(40 + 60 * f, 120 + 20 * k), 0.3 * k, VOQ::HA_LEFT,
                                    VOQ::VA_TOP, font, c, true);
            m.GetPtr(i)->SetSolidBK(k == 1);
        }
    auto* group = new VOQ::CGroupDisp;
    group->Add(new VOQ::CPolyDisp({{280, 180}, {299, 199}}, false, c, true));
    group->Add(new VOQ::CTextDisp("grouped", CPt2D<double>(250, 190), 0, VOQ::HA_LEFT, VOQ::VA_TOP,
                                  VOQ::SFontInfo(10, 70, 90, 400, "Arial"), c, true));
    m.Add(group);
    auto* part = new VOQ::CPart;
    const std::vector<CPt2D<double>> tri{{220, 10}, {290, 14}, {220, 18}};
    part->Add(new VOQ::CRingDisp(tri, std::vector<int>{3}.data(), 1, c, true));
    part->Add(new VOQ::CPolyDisp(tri, true, c, true));
    part->SetName("P1");
    m.Add(part);
    CFltImg pic(2, 2, 128.f);
    m.Add(new VOQ::CImgDisp(pic, CRect<double>(270, 60, 299, 90), c));
    ExpectBodyUnderstood(m, "every kind");
    ExpectInkInBox(m, "kinds.eps", "every kind");
    for (CShape* s : m.m_vShape) s->SetLineWidth(5);
    ExpectBodyUnderstood(m, "every kind, 5 wide");
    ExpectInkInBox(m, "kinds5.eps", "every kind, 5 wide");
}

// A picture whose text runs over many of the blocks it is handed to the
// reader in, between shapes: the same ink as the body read back, the shapes
// after it written in the format the picture leaves the stream in.
TEST_F(SaveEPSInk, ALargePictureAmongShapesIsReckoned)
{
    CDispMgr m;
    m.SetCanvSize(300.0, 200.0);
    const SColor c(20, 90, 200);
    m.AddCircle(CCircle<double>(20, 150, 18), c, true);
    CFltImg pic(120, 70, 0.f);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 120; ++x) pic.Data()[y * 120 + x] = static_cast<float>((x * 7 + y * 3) % 256);
    pic.FloatDataChanged();
    m.Add(new VOQ::CImgDisp(pic, CRect<double>(100, 40, 280, 150), c));
    m.AddEllipse(VOQ::CEllipse<double>(120, 40, 50, 20, 0.7), c, true);
    m.AddLine(CLine2D<double>(-1e-7, 3e-6, 299, 1.5e21), c, true);
    m.AddText("after", CPt2D<double>(200, 180), 0.2, VOQ::HA_LEFT, VOQ::VA_TOP,
              VOQ::SFontInfo(12, 70, 90, 400, "Arial"), c, true);
    ExpectBodyUnderstood(m, "large picture");
}

// Random drawings of sharp polylines, fans, arcs, texts and rectangles of
// many widths, on a canvas that holds their extent, from several seeds.
TEST_F(SaveEPSInk, RandomDrawingsHoldTheirInk)
{
    if (!voqtest::HaveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
    const SColor c(0, 0, 0);
    for (const unsigned seed : {1u, 7u, 2024u}) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> x(-10, 110), y(-10, 70), u(0, 1);
        for (int drawing = 0; drawing < 4; ++drawing) {
            CDispMgr m;
            m.SetCanvSize(100.0, 60.0);
            for (int k = 0; k < 6; ++k) {
                switch (static_cast<int>(u(rng) * 5)) {
                case 0: {
                    std::vector<CPt2D<double>> v;
                    for (int i = 0, n = 3 + static_cast<int>(u(rng) * 4); i < n; ++i)
                        v.emplace_back(x(rng), y(rng));
                    m.AddPolygon(CPoly2D<double>(v), u(rng) < 0.5, c, false);
                    break;
                }
                case 1:
                    m.AddFan(CFan<double>(x(rng), y(rng), 5 + 30 * u(rng), 6 * u(rng), 6 * u(rng)), c, false);
                    break;
                case 2:
                    m.Add(new VOQ::CArcDisp(
                        VOQ::CArc<double>(x(rng), y(rng), 40 * u(rng), 6 * u(rng), 6 * u(rng)), c, false));
                    break;
                case 3:
                    m.AddText("Wax&j" + std::to_string(k), CPt2D<double>(x(rng), y(rng)), 6 * u(rng),
                              VOQ::HA_LEFT, VOQ::VA_TOP,
                              VOQ::SFontInfo(6 + static_cast<int>(u(rng) * 14), 70, 90, 400, "Arial"), c,
                              false);
                    break;
                default:
                    m.AddRectRot(CRectRot<double>(x(rng), y(rng), 40 * u(rng), 20 * u(rng), 3 * u(rng)), c,
                                 false);
                }
                m.m_vShape.back()->SetLineWidth(static_cast<int>(u(rng) * 12));
            }
            FitCanvas(m);
            const std::string what = "seed " + std::to_string(seed) + " drawing " + std::to_string(drawing);
            ExpectBodyUnderstood(m, what);
            ExpectInkInBox(m, "r.eps", what);
        }
    }
}

// Wide arcs whose start lies hundreds of units out, on the canvas's edge:
// the stroke's ink, and no miter point of a join at the start (which a line
// of no real length there, from a point the start only rounds to, would
// turn any way), stays in the box.
TEST_F(SaveEPSInk, WideArcsFarOutHoldTheirInk)
{
    const struct {
        double r, start, sweep;
        int width;
    } arcs[] = {
        {378.23821941168541, 0.20576642406768939, 0.77132425955787154, 12},
        {610.97123431241482, 4.9099110943460209, 2.4861187118414194, 14},
        {694.83422685771745, 4.6201542347200908, 2.7000342859887119, 2},
    };
    for (const auto& a : arcs) {
        CDispMgr m;
        m.Add(new VOQ::CArcDisp(VOQ::CArc<double>(0, 0, a.r, a.start, a.start + a.sweep), SColor(0, 0, 0),
                                false));
        m.m_vShape.back()->SetLineWidth(a.width);
        FitCanvas(m);
        ExpectInkInBox(m, "arc.eps", "arc of radius " + std::to_string(a.r));
    }
}

// Rotated rectangles rounded into stadiums (the corner radius at least half
// a side): the straight sides between their corner arcs have no length,
// which the interpreter's rounding may give some, in any direction, and a
// miter of a join there may point anywhere up to the limit: the box holds it.
TEST_F(SaveEPSInk, StadiumsHoldTheirJoins)
{
    const struct {
        double x, y, w, h, angle;
    } rects[] = {
        {697.59835150985498, 792.24132021190132, 145.15781227574806, 37.252351234180864, 2.8108717775072085},
        {710.83111919232124, 865.36557617345466, 130.74427055453475, 130.74427055453475, 2.6905738184208392},
        {743.22187277824412, 488.15767441605772, 44.266610982950738, 44.266610982950738, 6.025725263349587},
    };
    for (const auto& r : rects) {
        CDispMgr m;
        const int i = m.AddRectRot(CRectRot<double>(r.x, r.y, r.w, r.h, r.angle), SColor(0, 0, 0), false);
        static_cast<VOQ::CRectRotDisp*>(m.GetPtr(i))->m_dRadius = 1e9;
        m.m_vShape.back()->SetLineWidth(19);
        FitCanvas(m);
        ExpectInkInBox(m, "stadium.eps", "stadium " + std::to_string(r.w) + " by " + std::to_string(r.h));
    }
}
