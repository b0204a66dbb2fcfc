// Drawings read from DXF and written out again keep their geometry: the
// canvas and the EPS box hold every shape, shapes along an axis count, a
// near-full arc is drawn, arcs and circles of a block inserted with unequal
// scales become ellipses, and a drawing of no finite extent is refused.
// Judged by independent programs: Ghostscript's bounding-box device for the
// EPS, librsvg for the SVG, ezdxf for the DXF.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "display/DrawingFixture.h"
#include "display/DxfGroups.h"
#include "support/GLFixture.h"
#include "support/GsInk.h"
#include "support/Shell.h"
#include "voq/display/DispMgr.h"
#include "voq/display/Dxf.h"
#include "voq/display/SaveEPS.h"
#include "voq/image/FltImg.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/FanDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/RectRotDisp.h"

using namespace VOQ;
using dxftest::Entities;
using dxftest::G;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.141592653589793;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Have(const char* check) { return std::system(check) == 0; }
bool HaveGs() { return Have("gs --version >/dev/null 2>&1"); }
bool HaveRsvg()
{
    return Have("rsvg-convert --version >/dev/null 2>&1 && /usr/bin/python3 -c 'import PIL' 2>/dev/null");
}
bool HaveEzdxf() { return Have("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1"); }

using Box = voqtest::SBox;

// The box after a header comment ("%%BoundingBox:") in a text.
Box BoxAfter(const std::string& text, const std::string& key) { return voqtest::BoxAfterKey(text, key); }

// Where Ghostscript's bounding-box device finds ink in the EPS (a hairline
// exactly on its geometry).
Box GsInk(const std::string& eps)
{
    // White counts as ink (DXF colour 7 on layer 0 is white).
    return BoxAfter(
        ShellOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox -dWhiteIsOpaque '" + eps + "' 2>&1"),
        "%%HiResBoundingBox:");
}

// Where librsvg puts ink of the SVG, in its user units: the document is drawn
// with a margin of pad units around its viewBox (k pixels a unit), so that
// ink beyond the viewBox shows. Not ok when librsvg refuses the file; ok with
// x0 > x1 when it draws nothing.
Box RsvgInk(const std::string& svg, double pad, double k)
{
    Box b;
    std::string doc = ReadAll(svg);
    const size_t v = doc.find("viewBox=\"0 0 ");
    if (v == std::string::npos) return b;
    std::istringstream in(doc.substr(v + 13));
    double w = 0, h = 0;
    if (!(in >> w >> h)) return b;
    const size_t tag = doc.find("<svg ");
    const size_t end = doc.find('>', tag);
    std::ostringstream head;
    head << "<svg version=\"1.0\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << (w + 2 * pad) * k
         << "px\" height=\"" << (h + 2 * pad) * k << "px\" viewBox=\"" << -pad << " " << -pad << " "
         << w + 2 * pad << " " << h + 2 * pad << "\">";
    doc = doc.substr(0, tag) + head.str() + doc.substr(end + 1);
    const std::string padded = svg + ".pad.svg", png = svg + ".png";
    std::ofstream(padded, std::ios::binary) << doc;
    if (std::system(("rsvg-convert -o '" + png + "' '" + padded + "' 2>/dev/null").c_str()) != 0) return b;
    const std::string box = ShellOutput("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" +
                                        png + "').convert('RGBA'); print(im.getchannel('A').getbbox())\"");
    b.ok = true;
    if (box.find("None") != std::string::npos) {
        b.x0 = 1;
        return b;
    }
    double px[4];
    if (std::sscanf(box.c_str(), "(%lf, %lf, %lf, %lf)", &px[0], &px[1], &px[2], &px[3]) != 4) {
        b.ok = false;
        return b;
    }
    b.x0 = px[0] / k - pad;
    b.y0 = px[1] / k - pad;
    b.x1 = px[2] / k - pad;
    b.y1 = px[3] / k - pad;
    return b;
}

int Count(const std::string& s, const std::string& what)
{
    int n = 0;
    for (size_t a = s.find(what); a != std::string::npos; a = s.find(what, a + what.size())) ++n;
    return n;
}

std::string Show(const Box& b)
{
    std::ostringstream s;
    s << (b.ok ? "" : "(none) ") << b.x0 << " " << b.y0 << " " << b.x1 << " " << b.y1;
    return s.str();
}

class DxfGeometry : public dxftest::DrawingTest {
protected:
    // Opens the drawing and writes its EPS and SVG beside it.
    bool OpenAndWrite(const std::string& dxf, const std::string& name, CDispMgr* m)
    {
        if (!m->OpenDXF(Write(dxf, name + ".dxf").c_str(), false, false, false, false)) return false;
        CFltImg none;
        const bool eps = SaveEPS(W(name + ".eps").c_str(), &none, m);
        const bool svg = m->SaveSVG(W(name + ".svg").c_str());
        return eps && svg;
    }
    // Every shape of the manager lies on its canvas, half a unit in.
    static void ExpectOnCanvas(const CDispMgr& m, const std::string& what)
    {
        for (int i = 0; i < m.Count(); ++i) {
            const CRect<double> r = m.m_vShape[static_cast<size_t>(i)]->BoundingRect();
            EXPECT_GE(r.left, 0) << what << " shape " << i;
            EXPECT_GE(r.top, 0) << what << " shape " << i;
            EXPECT_LE(r.right + 0.5, m.m_dCanvWidth) << what << " shape " << i;
            EXPECT_LE(r.bottom + 0.5, m.m_dCanvHeight) << what << " shape " << i;
        }
    }
    // Ghostscript finds the EPS's ink inside its %%BoundingBox (up to a
    // hairline's pixel of its device).
    void ExpectEpsInkInBox(const std::string& name, const std::string& what)
    {
        if (!HaveGs()) return;
        const Box box = BoxAfter(ReadAll(S(name + ".eps")), "%%BoundingBox:");
        const Box ink = GsInk(S(name + ".eps"));
        ASSERT_TRUE(box.ok && ink.ok) << what;
        EXPECT_TRUE(ink.x0 < ink.x1 || ink.y0 < ink.y1) << what << ": no ink"; // a hairline along an axis
        const double tol = 0.05;
        EXPECT_GE(ink.x0, box.x0 - tol) << what << ": ink " << Show(ink) << " box " << Show(box);
        EXPECT_GE(ink.y0, box.y0 - tol) << what << ": ink " << Show(ink) << " box " << Show(box);
        EXPECT_LE(ink.x1, box.x1 + tol) << what << ": ink " << Show(ink) << " box " << Show(box);
        EXPECT_LE(ink.y1, box.y1 + tol) << what << ": ink " << Show(ink) << " box " << Show(box);
    }
    // librsvg draws the SVG's ink inside its viewBox, up to half the stroke
    // (1 unit wide) and a pixel.
    void ExpectSvgInkInViewBox(const std::string& name, const CDispMgr& m, const std::string& what)
    {
        if (!HaveRsvg()) return;
        const Box ink = RsvgInk(S(name + ".svg"), 20, 10);
        ASSERT_TRUE(ink.ok) << what;
        EXPECT_LT(ink.x0, ink.x1) << what << ": no ink";
        const double tol = 0.5 + 0.15;
        EXPECT_GE(ink.x0, -tol) << what << ": ink " << Show(ink);
        EXPECT_GE(ink.y0, -tol) << what << ": ink " << Show(ink);
        EXPECT_LE(ink.x1, m.m_dCanvWidth + tol) << what << ": ink " << Show(ink);
        EXPECT_LE(ink.y1, m.m_dCanvHeight + tol) << what << ": ink " << Show(ink);
    }
};

} // namespace

// Fault 1: the canvas was trunc(extent) + 1 and the EPS draws half a unit in,
// so an extent whose fraction is above one half passed the box.
TEST_F(DxfGeometry, EpsBoxHoldsTheDrawingWithItsHalfUnit)
{
    struct Case {
        const char* what;
        std::string body;
        double w, h; // the drawing's extent
    } cases[] = {
        {"0.75 circle", G("0 CIRCLE|10 3|20 4|40 0.375"), 0.75, 0.75},
        {"4.87 x 6.20 symbol",
         G("0 LWPOLYLINE|90 4|70 1|10 0|20 0|10 4.87|20 0|10 4.87|20 6.2|10 0|20 6.2|0 CIRCLE|10 2|20 3|40 "
           "1"),
         4.87, 6.2},
        {"100 x 50 line", G("0 LINE|10 10|20 20|11 110|21 70"), 100, 50},
        {"fraction 0.5", G("0 LWPOLYLINE|90 2|70 1|10 0|20 0|10 10.5|20 0|10 10.5|20 20.5|10 0|20 20.5"),
         10.5, 20.5},
    };
    for (const Case& c : cases) {
        CDispMgr m;
        ASSERT_TRUE(OpenAndWrite(Entities(c.body), "f1", &m)) << c.what;
        // The canvas holds the extent and the half unit: trunc(e + 0.5) + 1.
        EXPECT_EQ(m.m_dCanvWidth, std::trunc(c.w + 0.5) + 1) << c.what;
        EXPECT_EQ(m.m_dCanvHeight, std::trunc(c.h + 0.5) + 1) << c.what;
        ExpectOnCanvas(m, c.what);
        ExpectEpsInkInBox("f1", c.what);
        ExpectSvgInkInViewBox("f1", m, c.what);
    }
}

// Fault 1: a canvas beyond the box's int range is refused with a reason, not
// written with a box clamped below the ink.
TEST_F(DxfGeometry, EpsRefusesACanvasBeyondTheBoxRange)
{
    CDispMgr m;
    m.SetCanvSize(3e9, 100.0);
    m.AddLine(CLine2D<double>(0, 0, 2.9e9, 50), SColor(0, 0, 0), true);
    CFltImg none;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveEPS(W("big.eps").c_str(), &none, &m));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[SaveEPS] The canvas is too large for the bounding box: " + S("big.eps")),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(S("big.eps")));
    // A canvas that fits, whose line still reaches past the range, is
    // refused too.
    m.SetCanvSize(2147483647.0, 100.0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveEPS(W("past.eps").c_str(), &none, &m));
    const std::string past = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        past.find("[SaveEPS] The drawing reaches beyond the range of the bounding box: " + S("past.eps")),
        std::string::npos)
        << past;
    EXPECT_FALSE(fs::exists(S("past.eps")));
    // The largest box that fits is written.
    m.Clear(-1);
    m.SetCanvSize(2147483647.0, 100.0);
    m.AddLine(CLine2D<double>(0, 0, 2e9, 50), SColor(0, 0, 0), true);
    ASSERT_TRUE(SaveEPS(W("most.eps").c_str(), &none, &m));
    const Box most = BoxAfter(ReadAll(S("most.eps")), "%%BoundingBox:");
    EXPECT_TRUE(most.ok && most.x0 == 0 && most.y0 == 0 && most.x1 == 2147483647 && most.y1 == 100);
}

// Fault 2: the box of a line along an axis has no width or no height, and the
// drawing box passed it over.
TEST_F(DxfGeometry, ShapesAlongAnAxisCount)
{
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        // a vertical two-point outline 11.8 tall over a small circle
        {"vertical polyline", G("0 CIRCLE|10 20|20 0|40 1|0 LWPOLYLINE|90 2|70 0|10 0|20 0|10 0|20 11.8")},
        {"horizontal polyline", G("0 CIRCLE|10 0|20 20|40 1|0 LWPOLYLINE|90 2|70 0|10 -15|20 0|10 3|20 0")},
        {"vertical polyline alone", G("0 LWPOLYLINE|90 2|70 0|10 5|20 -3|10 5|20 9")},
    };
    for (const Case& c : cases) {
        CDispMgr m;
        ASSERT_TRUE(OpenAndWrite(Entities(c.body), "f2", &m)) << c.what;
        ExpectOnCanvas(m, c.what);
        ExpectEpsInkInBox("f2", c.what);
        ExpectSvgInkInViewBox("f2", m, c.what);
    }
    // A vertical polyline alone: its height, and half a unit on either side
    // of nothing in x (no width: one unit).
    CDispMgr m;
    ASSERT_TRUE(m.OpenDXF(Write(Entities(cases[2].body), "alone.dxf").c_str(), false, false, false, false));
    EXPECT_EQ(m.m_dCanvWidth, 1);
    EXPECT_EQ(m.m_dCanvHeight, 13);
    // A shape of no extent at all (a polyline through one point twice) is
    // still passed over.
    CDispMgr p;
    ASSERT_TRUE(
        p.OpenDXF(Write(Entities(G("0 LWPOLYLINE|90 2|70 0|10 -50|20 -50|10 -50|20 -50.0000|0 CIRCLE|10 "
                                   "0|20 0|40 2")),
                        "point.dxf")
                      .c_str(),
                  false, false, false, false));
    EXPECT_EQ(p.m_dCanvWidth, 5);
    EXPECT_EQ(p.m_dCanvHeight, 5);
}

// Fault 7: an arc from 270 to 269.99999427 degrees was written with its end
// point equal to its start point (SVG) and its two angles equal (EPS), and
// drawn as nothing.
TEST_F(DxfGeometry, NearFullArcsAreDrawn)
{
    CDispMgr m;
    ASSERT_TRUE(OpenAndWrite(Entities(G("0 ARC|10 10|20 10|40 5|50 270|51 269.99999427")), "f7", &m));
    ASSERT_EQ(m.Count(), 1);
    // The circle's box, as drawn: 10 x 10 on a canvas of 11.
    if (HaveGs()) {
        const Box ink = GsInk(S("f7.eps"));
        ASSERT_TRUE(ink.ok);
        EXPECT_NEAR(ink.x1 - ink.x0, 10, 0.1) << Show(ink);
        EXPECT_NEAR(ink.y1 - ink.y0, 10, 0.1) << Show(ink);
    }
    if (HaveRsvg()) {
        const Box ink = RsvgInk(S("f7.svg"), 5, 20);
        ASSERT_TRUE(ink.ok);
        EXPECT_NEAR(ink.x0, -0.5, 0.1) << Show(ink);
        EXPECT_NEAR(ink.y0, -0.5, 0.1) << Show(ink);
        EXPECT_NEAR(ink.x1, 10.5, 0.1) << Show(ink);
        EXPECT_NEAR(ink.y1, 10.5, 0.1) << Show(ink);
    }
    ExpectEpsInkInBox("f7", "near-full arc");
}

// Fault 7: near-full arcs of many gaps and sizes, and arcs of every sweep, are
// drawn by librsvg and Ghostscript where they are: the ink's box is the
// arc's own (sampled), widened by half the stroke in SVG.
TEST_F(DxfGeometry, ArcsOfEverySweepAreDrawnWhereTheyAre)
{
    const bool gs = HaveGs(), rsvg = HaveRsvg();
    if (!gs && !rsvg) GTEST_SKIP() << "neither Ghostscript nor librsvg is installed";
    struct Case {
        double cx, cy, r, start, sweep; // degrees
    };
    std::vector<Case> cases;
    for (double gap : {1e-9, 5.73e-6, 3e-4, 3e-3, 0.05, 1.0})
        for (double r : {0.7, 37.0, 250.0}) cases.push_back({r + 3.3, r + 7.1, r, 270, 360 - gap});
    for (double sweep : {45.0, 135.0, 179.9999, 180.0001, 270.0, 359.0})
        cases.push_back({40.25, 30.5, 25, 33, sweep});
    // Near-full arcs whose angles, written, lie a whole turn apart (720.00001
    // to 360, 360.000003 to 0.000001 degrees).
    cases.push_back({40.25, 30.5, 25, 720.00001, -360.00001});
    cases.push_back({40.25, 30.5, 25, 360.000003, -360.000002});
    // Angles of many turns, which six digits keep only roughly (1234567.1
    // degrees is written 1234570), or alike for both ends of a short arc.
    for (double start : {1234567.1, -1234567.1, 1e9 + 0.3})
        for (double sweep : {3.0, 30.0, 200.0}) cases.push_back({40.25, 30.5, 25, start, sweep});
    int n = 0;
    for (const Case& c : cases) {
        CDispMgr m;
        m.SetCanvSize(2 * (c.cx + c.r) + 1, 2 * (c.cy + c.r) + 1);
        const double s = c.start * kPi / 180, e = (c.start + c.sweep) * kPi / 180;
        auto* a = new CArcDisp(CArc<double>(CPt2D<double>(c.cx, c.cy), c.r, s, e), SColor(0, 0, 0), true);
        a->SetLineWidth(0);
        m.m_vShape.push_back(a);
        // The arc's box (the EPS's hairline), and the box of its stroke 1
        // wide with butt ends (SVG), from the arc sampled densely.
        const double sweep = a->m_arc.ArcAngle();
        CRect<double> own(c.cx, c.cy, c.cx, c.cy), stroke = own;
        for (int i = 0; i <= 20000; ++i) {
            const double t = s + sweep * i / 20000;
            for (double rr : {c.r, c.r - 0.5, c.r + 0.5}) {
                const double x = c.cx + rr * std::cos(t), y = c.cy - rr * std::sin(t);
                CRect<double>& b = rr == c.r ? own : stroke;
                if (i == 0 && rr != c.r + 0.5) b = CRect<double>(x, y, x, y);
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
        }
        std::ostringstream what;
        what << "arc r " << c.r << " from " << c.start << " sweep " << c.sweep;
        const std::string name = "arc" + std::to_string(n++);
        CFltImg none;
        ASSERT_TRUE(SaveEPS(W(name + ".eps").c_str(), &none, &m));
        ASSERT_TRUE(m.SaveSVG(W(name + ".svg").c_str()));
        // What rounding to six digits may move.
        const double tol = std::max(0.02, c.r * 1e-4);
        if (gs) {
            const Box ink = GsInk(S(name + ".eps"));
            ASSERT_TRUE(ink.ok) << what.str();
            // EPS: page x = x + 0.5, page y = H - 0.5 - y.
            const double H = m.m_dCanvHeight;
            EXPECT_NEAR(ink.x0, own.left + 0.5, tol) << what.str() << ": " << Show(ink);
            EXPECT_NEAR(ink.x1, own.right + 0.5, tol) << what.str() << ": " << Show(ink);
            EXPECT_NEAR(ink.y0, H - 0.5 - own.bottom, tol) << what.str() << ": " << Show(ink);
            EXPECT_NEAR(ink.y1, H - 0.5 - own.top, tol) << what.str() << ": " << Show(ink);
        }
        if (rsvg) {
            const double k = c.r > 100 ? 2 : 10;
            const Box ink = RsvgInk(S(name + ".svg"), 2, k);
            ASSERT_TRUE(ink.ok) << what.str();
            // and a pixel (an edge pixel's faint coverage counts as ink).
            const double t = tol + 1 / k;
            EXPECT_NEAR(ink.x0, stroke.left, t) << what.str() << ": " << Show(ink);
            EXPECT_NEAR(ink.x1, stroke.right, t) << what.str() << ": " << Show(ink);
            EXPECT_NEAR(ink.y0, stroke.top, t) << what.str() << ": " << Show(ink);
            EXPECT_NEAR(ink.y1, stroke.bottom, t) << what.str() << ": " << Show(ink);
        }
    }
}

// Fault 7: arcs that one SVG arc command draws well keep the one command; an
// arc of a zero sweep stays as it was.
TEST_F(DxfGeometry, ArcOutputKeepsItsFormWhereItHolds)
{
    const auto path = [](CArcDisp& a) {
        std::ostringstream svg;
        a.WriteSVG(svg);
        return svg.str().substr(0, svg.str().find("\" "));
    };
    const auto eps = [](CArcDisp& a) {
        std::ostringstream out;
        a.WriteEPS(out);
        return out.str();
    };
    CArcDisp big(CArc<double>(CPt2D<double>(0, 0), 10, 0, 1.5 * kPi), SColor(0, 0, 0), true);
    EXPECT_EQ(path(big), "<path d=\"M 10 0 A 10 10 0 1 0 0 10");
    EXPECT_EQ(eps(big), "newpath 0 0 10 0 -270 arcn st\n");
    // Start 270, end 269.99999427 degrees about (0, 0): the end point is
    // written apart from the start (-1e-06 against 0), one command holds.
    const double s = 270 * kPi / 180, e = 269.99999427 * kPi / 180;
    CArcDisp near0(CArc<double>(CPt2D<double>(0, 0), 10, s, e), SColor(0, 0, 0), true);
    EXPECT_EQ(path(near0), "<path d=\"M 0 10 A 10 10 0 1 0 -1.00007e-06 10");
    // About (100, 100) start and end point are written alike: the path goes
    // in four quarter turns, the EPS takes the end angle as the start less
    // the sweep.
    CArcDisp near(CArc<double>(CPt2D<double>(100, 100), 10, s, e), SColor(0, 0, 0), true);
    EXPECT_EQ(path(near),
              "<path d=\"M 100 110 A 10 10 0 0 0 110 100 A 10 10 0 0 0 100 90 A 10 10 0 0 0 90 100 A 10 "
              "10 0 0 0 100 110");
    EXPECT_EQ(eps(near), "newpath 100 100 10 -270 -630 arcn st\n");
    EXPECT_EQ(eps(near0), "newpath 0 0 10 -270 -630 arcn st\n");
    // A zero sweep: as before, one command between equal points, equal
    // angles.
    CArcDisp none(CArc<double>(CPt2D<double>(100, 100), 10, 1, 1), SColor(0, 0, 0), true);
    EXPECT_EQ(Count(path(none), " A "), 1);
    EXPECT_EQ(eps(none), "newpath 100 100 10 -57.2958 -57.2958 arcn st\n");
    // 30 degrees from 1234567.1 degrees: from the start reduced to one turn
    // (127.1) to that less the sweep, not -1.23457e+06 to -1.2346e+06.
    CArcDisp far(CArc<double>(CPt2D<double>(0, 0), 10, 1234567.1 * kPi / 180, 1234597.1 * kPi / 180),
                 SColor(0, 0, 0), true);
    const std::string farEps = eps(far);
    EXPECT_NE(farEps.find(" 10 -127.1 -157.1 arcn st\n"), std::string::npos) << farEps;
}

// Arcs (read from DXF or made), fans and rounded rotated rectangles at
// angles of many turns are drawn as the same shapes at their angles reduced
// to one turn: Ghostscript finds their ink in the same box and renders the
// same pixels.
TEST_F(DxfGeometry, ShapesAtAnglesOfManyTurnsAreDrawnWhereTheyAre)
{
    if (!HaveGs()) GTEST_SKIP() << "Ghostscript is not installed";
    const bool pil = Have("/usr/bin/python3 -c 'import PIL' 2>/dev/null");
    const double turns = 3429 * 360; // 1234440 degrees
    const auto deg = [](double d) { return d * kPi / 180; };
    // The shape alone on a canvas of 81 x 81, drawn as a hairline.
    const auto one = [](CShape* s) {
        return [s](CDispMgr* m) {
            m->SetCanvSize(81.0, 81.0);
            s->SetLineWidth(0);
            m->m_vShape.push_back(s);
            return true;
        };
    };
    // A blue arc read from DXF, from 127.1 degrees and the turns t on.
    const auto read = [this](double r, double sweep) {
        return [this, r, sweep](CDispMgr* m, double t) {
            std::ostringstream arc;
            arc.precision(17);
            arc << "0 ARC|62 5|10 10|20 10|40 " << r << "|50 " << t + 127.1 << "|51 " << t + 127.1 + sweep;
            return m->OpenDXF(Write(Entities(G(arc.str())), "read.dxf").c_str(), false, false, false, false);
        };
    };
    struct Case {
        const char* what;
        std::function<bool(CDispMgr*, double)> make;
        double width = 0; // of the ink, where a near-full sweep could lose it
    };
    const std::vector<Case> cases = {
        {"30 degree arc read", read(25, 30)},
        {"3 degree arc read", read(60, 3)},
        {"arc of 200 degrees",
         [&](CDispMgr* m, double t) {
             return one(new CArcDisp(CArc<double>(CPt2D<double>(40, 40), 25, deg(-t + 11), deg(-t + 211)),
                                     SColor(0, 0, 0), true))(m);
         }},
        {"fan",
         [&](CDispMgr* m, double t) {
             return one(new CFanDisp(CFan<double>(CPt2D<double>(40, 40), 25, deg(-t + 20.5), deg(-t + 75.5)),
                                     SColor(0, 0, 0), true))(m);
         }},
        {"near-full fan",
         [&](CDispMgr* m, double t) {
             return one(
                 new CFanDisp(CFan<double>(CPt2D<double>(40, 40), 25, deg(t + 270), deg(t + 269.99999)),
                              SColor(0, 0, 0), true))(m);
         },
         50},
        {"rounded rotated rectangle",
         [&](CDispMgr* m, double t) {
             return one(new CRectRotDisp(CRectRot<double>(CPt2D<double>(40, 40), 50, 20, deg(t + 33.3)),
                                         SColor(0, 0, 0), true, 6))(m);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string png[2];
        Box ink[2];
        for (int far = 0; far < 2; ++far) {
            CDispMgr m;
            ASSERT_TRUE(c.make(&m, far ? turns : 0)) << c.what;
            const std::string name = "turns" + std::to_string(n) + (far ? "f" : "n");
            CFltImg none;
            ASSERT_TRUE(SaveEPS(W(name + ".eps").c_str(), &none, &m)) << c.what;
            ink[far] = GsInk(S(name + ".eps"));
            ASSERT_TRUE(ink[far].ok) << c.what;
            png[far] = S(name + ".png");
            ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r288 -dEPSCrop "
                                   "-sOutputFile='" +
                                   png[far] + "' '" + S(name + ".eps") + "' >/dev/null 2>&1")
                                      .c_str()),
                      0)
                << c.what;
        }
        ++n;
        if (c.width > 0) {
            EXPECT_NEAR(ink[0].x1 - ink[0].x0, c.width, 0.1) << c.what << ": " << Show(ink[0]);
        }
        EXPECT_NEAR(ink[1].x0, ink[0].x0, 0.02)
            << c.what << ": " << Show(ink[1]) << " against " << Show(ink[0]);
        EXPECT_NEAR(ink[1].y0, ink[0].y0, 0.02)
            << c.what << ": " << Show(ink[1]) << " against " << Show(ink[0]);
        EXPECT_NEAR(ink[1].x1, ink[0].x1, 0.02)
            << c.what << ": " << Show(ink[1]) << " against " << Show(ink[0]);
        EXPECT_NEAR(ink[1].y1, ink[0].y1, 0.02)
            << c.what << ": " << Show(ink[1]) << " against " << Show(ink[0]);
        if (!pil) continue;
        // Pixels of ink (darker than mid grey) in one picture and not the
        // other, and the ink of the near one.
        const std::string counts =
            ShellOutput("/usr/bin/python3 -c \"from PIL import Image; a = Image.open('" + png[0] +
                        "').convert('L'); b = Image.open('" + png[1] +
                        "').convert('L'); print(sum(1 for p, q in zip(a.getdata(), b.getdata()) if (p < 128) "
                        "!= (q < 128)), "
                        "sum(1 for p in a.getdata() if p < 128), a.size == b.size)\"");
        std::istringstream in(counts);
        int differ = -1, inked = -1;
        std::string same;
        in >> differ >> inked >> same;
        EXPECT_GT(inked, 0) << c.what << ": " << counts;
        EXPECT_EQ(same, "True") << c.what << ": " << counts;
        EXPECT_LE(differ, inked / 20) << c.what << ": " << counts;
    }
}

// The SVG turns text labels, ellipses and rotated rectangles at angles of
// many turns as at those angles reduced to one turn: librsvg finds their ink
// in the same box.
TEST_F(DxfGeometry, SvgTurnsShapesOfManyTurnsWhereTheyAre)
{
    if (!HaveRsvg()) GTEST_SKIP() << "librsvg or PIL is not installed";
    const double turns = 3429 * 360; // 1234440 degrees
    const auto deg = [](double d) { return d * kPi / 180; };
    const auto one = [](CShape* s, CDispMgr* m) {
        m->SetCanvSize(81.0, 81.0);
        m->m_vShape.push_back(s);
        return true;
    };
    struct Case {
        const char* what;
        std::function<bool(CDispMgr*, double)> make;
    };
    const std::vector<Case> cases = {
        {"text read",
         [&](CDispMgr* m, double t) {
             std::ostringstream text;
             text.precision(17);
             text << "0 TEXT|10 10|20 10|40 6|50 " << t + 127.1 << "|1 A long label";
             return m->OpenDXF(Write(Entities(G(text.str())), "text.dxf").c_str(), false, false, false,
                               false);
         }},
        {"ellipse",
         [&](CDispMgr* m, double t) {
             return one(new CEllipseDisp(CEllipse<double>(CPt2D<double>(40, 40), 50, 10, deg(t + 33.3)),
                                         SColor(0, 0, 0), true),
                        m);
         }},
        {"rotated rectangle",
         [&](CDispMgr* m, double t) {
             return one(new CRectRotDisp(CRectRot<double>(CPt2D<double>(40, 40), 50, 20, deg(-t - 33.3)),
                                         SColor(0, 0, 0), true, 0),
                        m);
         }},
        {"rounded rotated rectangle",
         [&](CDispMgr* m, double t) {
             return one(new CRectRotDisp(CRectRot<double>(CPt2D<double>(40, 40), 50, 20, deg(t + 33.3)),
                                         SColor(0, 0, 0), true, 6),
                        m);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        Box ink[2];
        for (int far = 0; far < 2; ++far) {
            CDispMgr m;
            ASSERT_TRUE(c.make(&m, far ? turns : 0)) << c.what;
            const std::string name = "svgturns" + std::to_string(n) + (far ? "f" : "n") + ".svg";
            ASSERT_TRUE(m.SaveSVG(W(name).c_str())) << c.what;
            ink[far] = RsvgInk(S(name), 10, 8);
            ASSERT_TRUE(ink[far].ok && ink[far].x0 < ink[far].x1) << c.what << ": " << Show(ink[far]);
        }
        ++n;
        // A pixel of 8 a unit either way.
        EXPECT_NEAR(ink[1].x0, ink[0].x0, 0.13)
            << c.what << ": " << Show(ink[1]) << " against " << Show(ink[0]);
        EXPECT_NEAR(ink[1].y0, ink[0].y0, 0.13)
            << c.what << ": " << Show(ink[1]) << " against " << Show(ink[0]);
        EXPECT_NEAR(ink[1].x1, ink[0].x1, 0.13)
            << c.what << ": " << Show(ink[1]) << " against " << Show(ink[0]);
        EXPECT_NEAR(ink[1].y1, ink[0].y1, 0.13)
            << c.what << ": " << Show(ink[1]) << " against " << Show(ink[0]);
    }
}

namespace {

// The block DOOR: a quarter arc (a door's swing) and a circle; inserted with
// unequal scales, rotated or not.
std::string Doors()
{
    return G("0 SECTION|2 BLOCKS|0 BLOCK|8 0|2 DOOR|70 0|10 0|20 0|30 0|0 ARC|8 0|10 0|20 0|40 1|50 0|51 "
             "90|0 "
             "CIRCLE|8 0|10 3|20 0|40 1|0 ENDBLK|0 ENDSEC") +
           Entities(G("0 INSERT|8 0|2 DOOR|10 10|20 10|41 4|42 1|0 INSERT|8 0|2 DOOR|10 40|20 10|41 1|42 "
                      "3|50 30|0 INSERT|8 0|2 DOOR|10 70|20 30|41 -2|42 0.5|0 INSERT|8 0|2 DOOR|10 100|20 "
                      "30|41 2|42 2|0 INSERT|8 0|2 DOOR|10 130|20 30|41 0.5|42 -2"));
}

// How far p lies from the ellipse centre + u cos t + v sin t, in units of the
// ellipse (0 on it): | |M^-1 (p - centre)| - 1 |.
double OffEllipse(const CPt2D<double>& p, const CPt2D<double>& c, const CPt2D<double>& u,
                  const CPt2D<double>& v)
{
    const double det = u.x * v.y - v.x * u.y;
    const double dx = p.x - c.x, dy = p.y - c.y;
    const double a = (v.y * dx - v.x * dy) / det, b = (-u.y * dx + u.x * dy) / det;
    return std::fabs(std::hypot(a, b) - 1);
}

} // namespace

// Fault 8: the arcs and circles of a block inserted with unequal scales were
// kept circular, of the mean radius.
TEST_F(DxfGeometry, UnequalInsertScalesMakeEllipses)
{
    {
        CDxf reader;
        std::vector<CShape*> v;
        ASSERT_TRUE(reader.Read(Write(Doors(), "doors.dxf").c_str(), false, false, false, false, &v));
        ASSERT_EQ(v.size(), 10u);
        // Insert k: scale (sx, sy), rotation, point (canvas y down).
        const struct {
            double sx, sy, rot, x, y;
        } ins[] = {{4, 1, 0, 10, -10},
                   {1, 3, 30, 40, -10},
                   {-2, 0.5, 0, 70, -30},
                   {2, 2, 0, 100, -30},
                   {0.5, -2, 0, 130, -30}};
        for (int k = 0; k < 5; ++k) {
            const double sx = ins[k].sx, sy = ins[k].sy, r = ins[k].rot * kPi / 180;
            // The block's map: scale, turn (counter-clockwise on the y-down
            // canvas), move.
            const auto map = [&](double x, double y) {
                const double X = sx * x, Y = sy * y;
                return CPt2D<double>(ins[k].x + X * std::cos(r) + Y * std::sin(r),
                                     ins[k].y - X * std::sin(r) + Y * std::cos(r));
            };
            const auto vec = [&](double x, double y) {
                const CPt2D<double> a = map(x, y), o = map(0, 0);
                return CPt2D<double>(a.x - o.x, a.y - o.y);
            };
            CShape* arc = v[2 * k];
            CShape* circle = v[2 * k + 1];
            if (k == 3) {
                // Equal scales keep the arc and the circle.
                EXPECT_NE(dynamic_cast<CArcDisp*>(arc), nullptr);
                ASSERT_NE(dynamic_cast<CCircleDisp*>(circle), nullptr);
                EXPECT_EQ(dynamic_cast<CCircleDisp*>(circle)->m_circle.Radius(), 2);
                continue;
            }
            // The arc: an open polyline on the ellipse, from end to end.
            const auto* p = dynamic_cast<CPolyDisp*>(arc);
            ASSERT_NE(p, nullptr) << "insert " << k;
            EXPECT_FALSE(p->m_bClosed);
            const std::vector<CPt2D<double>>& pts = p->m_poly.VtxVec();
            ASSERT_GE(pts.size(), 91u) << "insert " << k;
            for (const CPt2D<double>& q : pts)
                EXPECT_LT(OffEllipse(q, map(0, 0), vec(1, 0), vec(0, 1)), 1e-9) << "insert " << k;
            const CPt2D<double> a0 = map(1, 0), a1 = map(0, -1); // 0 and 90 degrees (DXF y up)
            const bool forward = Distance(pts.front(), a0) < Distance(pts.front(), a1);
            EXPECT_LT(Distance(forward ? pts.front() : pts.back(), a0), 1e-9) << "insert " << k;
            EXPECT_LT(Distance(forward ? pts.back() : pts.front(), a1), 1e-9) << "insert " << k;
            // and it stays on the quarter it was: every point between them
            // on the side away from the centre.
            for (const CPt2D<double>& q : pts) {
                const double side = (a1.x - a0.x) * (q.y - a0.y) - (a1.y - a0.y) * (q.x - a0.x);
                const CPt2D<double> c = map(0, 0);
                const double centre = (a1.x - a0.x) * (c.y - a0.y) - (a1.y - a0.y) * (c.x - a0.x);
                EXPECT_LE(side * centre, 1e-9) << "insert " << k;
            }
            // The circle: an ellipse shape through the circle's image.
            const auto* e = dynamic_cast<CEllipseDisp*>(circle);
            ASSERT_NE(e, nullptr) << "insert " << k;
            std::vector<CPt2D<double>> ring;
            e->ToPolygon(&ring);
            ASSERT_GE(ring.size(), 360u);
            for (const CPt2D<double>& q : ring)
                EXPECT_LT(OffEllipse(q, map(3, 0), vec(1, 0), vec(0, 1)), 1e-9) << "insert " << k;
            EXPECT_NEAR(std::max(e->m_ellipse.Width(), e->m_ellipse.Height()),
                        2 * std::max(std::fabs(sx), std::fabs(sy)), 1e-9);
            EXPECT_NEAR(std::min(e->m_ellipse.Width(), e->m_ellipse.Height()),
                        2 * std::min(std::fabs(sx), std::fabs(sy)), 1e-9);
            // The colours and the layer of the block's shapes stay.
            EXPECT_EQ(p->m_color, arc->m_color);
            EXPECT_EQ(e->m_nLayer, 0);
        }
        for (CShape* s : v) delete s;
    }
}

// Fault 8, judged by ezdxf: the drawing written back has the extents ezdxf
// finds in the original, whose inserts it draws itself.
TEST_F(DxfGeometry, UnequalInsertScalesKeepTheirExtentsInTheWrittenDxf)
{
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string script =
        "/usr/bin/python3 " + std::string(VOQ_TEST_DATA_DIR) + "/ezdxf_extents.py extents ";
    Write(Doors(), "doors.dxf");
    const Box orig = BoxAfter(" " + ShellOutput(script + S("doors.dxf")), " ");
    ASSERT_TRUE(orig.ok);
    CDispMgr m;
    ASSERT_TRUE(m.OpenDXF(W("doors.dxf").c_str(), false, false, false, false));
    m.SaveDXF(W("back.dxf").c_str());
    const Box back = BoxAfter(" " + ShellOutput(script + S("back.dxf")), " ");
    ASSERT_TRUE(back.ok);
    // Sampled curves lie inside the true ones, by at most 1 - cos(0.5 degree).
    EXPECT_NEAR(back.x1 - back.x0, orig.x1 - orig.x0, 1e-2) << Show(orig) << " / " << Show(back);
    EXPECT_NEAR(back.y1 - back.y0, orig.y1 - orig.y0, 1e-2) << Show(orig) << " / " << Show(back);
    // And the canvas holds them, half a unit in.
    EXPECT_LE(orig.x1 - orig.x0 + 0.5, m.m_dCanvWidth);
    EXPECT_LE(orig.y1 - orig.y0 + 0.5, m.m_dCanvHeight);
}

// Fault 8: a polyline with bulges (arcs) of a block inserted with unequal
// scales keeps its drawn points and loses its bulges, which are circular.
TEST_F(DxfGeometry, UnequalInsertScalesDropBulges)
{
    const std::string dxf = G("0 SECTION|2 BLOCKS|0 BLOCK|2 B|10 0|20 0|0 LWPOLYLINE|90 2|70 0|10 1|20 0|42 "
                              "0.41421356237|10 0|20 1|0 ENDBLK|0 ENDSEC") +
                            Entities(G("0 INSERT|2 B|10 0|20 0|41 3|42 1|0 INSERT|2 B|10 10|20 0|41 3|42 3"));
    CDxf reader;
    std::vector<CShape*> v;
    ASSERT_TRUE(reader.Read(Write(dxf, "bulge.dxf").c_str(), false, false, false, false, &v));
    ASSERT_EQ(v.size(), 2u);
    const auto* p = dynamic_cast<CPolyDisp*>(v[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->m_vBulge.empty());
    for (const CPt2D<double>& q : p->m_poly.VtxVec())
        EXPECT_LT(OffEllipse(q, CPt2D<double>(0, 0), CPt2D<double>(3, 0), CPt2D<double>(0, 1)), 1e-9);
    // Equal scales keep the bulges.
    EXPECT_FALSE(dynamic_cast<CPolyDisp*>(v[1])->m_vBulge.empty());
    for (CShape* s : v) delete s;
}

// Fault 9: a drawing whose extent is no finite number is refused with a
// reason; nothing is left in the manager.
TEST_F(DxfGeometry, DrawingsOfNoFiniteExtentAreRefused)
{
    const std::string wide = Entities(G("0 LINE|10 -1e308|20 0|11 1e308|21 0|0 CIRCLE|10 0|20 0|40 1"));
    // Coordinates a scaled insert carries past the largest double.
    const std::string scaled = G("0 SECTION|2 BLOCKS|0 BLOCK|2 B|10 0|20 0|0 LINE|10 0|20 0|11 1e300|21 "
                                 "1|0 ENDBLK|0 ENDSEC") +
                               Entities(G("0 INSERT|2 B|10 0|20 0|41 1e10|42 1e10"));
    // A vertex between others that an infinite x scaled by 0 makes no number
    // at all: the box of the polyline passes it over.
    const std::string nan = G("0 SECTION|2 BLOCKS|0 BLOCK|2 A|10 0|20 0|0 LWPOLYLINE|90 3|70 0|10 0|20 0|10 "
                              "1e300|20 0|10 1|20 5|0 ENDBLK|0 BLOCK|2 B|10 0|20 0|0 INSERT|2 A|41 1e10|42 "
                              "1|0 ENDBLK|0 ENDSEC") +
                            Entities(G("0 INSERT|2 B|10 0|20 0|41 0|42 1|0 LINE|10 0|20 0|11 3|21 4"));
    for (const std::string& dxf : {wide, scaled, nan}) {
        CDispMgr m;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(m.OpenDXF(Write(dxf, "inf.dxf").c_str(), false, false, false, false));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(
            err.find("[CDispMgr::OpenDXF] The drawing's extent is not a finite number: " + S("inf.dxf")),
            std::string::npos)
            << err;
        EXPECT_EQ(m.Count(), 0);
        EXPECT_EQ(m.m_vLayer.size(), 0u);
        // Nothing to write: no SVG or EPS with "inf".
        m.SaveSVG(W("inf.svg").c_str());
        EXPECT_FALSE(fs::exists(S("inf.svg")));
    }
    // The widest finite drawing still opens.
    CDispMgr m;
    ASSERT_TRUE(m.OpenDXF(Write(Entities(G("0 LINE|10 -4e307|20 0|11 4e307|21 1")), "wide.dxf").c_str(),
                          false, false, false, false));
    EXPECT_TRUE(std::isfinite(m.m_dCanvWidth));
    EXPECT_EQ(m.m_dCanvHeight, 2);
}
