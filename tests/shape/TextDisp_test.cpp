/*
 * Tests for the text label shape, run inside the shared GUI and GL environment because measuring
 * and drawing need fonts and device contexts. A label is built with an anchor, an alignment and a
 * font, then measured into a turned box, m_rcText. The tests check that box, and then each output
 * path against it: the setters, mirroring, mouse dragging, 0/127 text bitmaps, DXF, EPS and SVG
 * text, GL and device-context drawing, and the hover info label. Sizes are compared as relations
 * or against the measured box rather than as fixed pixel counts, because font rendering differs
 * between machines.
 */
#include <GL/glew.h>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "support/GLFixture.h"
#include "voq/image/Img2D.h"
#include "voq/shape/TextDisp.h"

using VOQ::CImg2D;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CShape;
using VOQ::CTextDisp;
using VOQ::SColor;
using VOQ::SFontInfo;

namespace {

constexpr double kPi = 3.141592653589793;

// Point size 12 is the value the setter tests expect to keep; the Rescale test expects the same 12
// after a mirror of factor 1.
const SFontInfo kTimes(12, 70, 90, 400, "Times New Roman");

// h and v are cast straight to the alignment enums; in these tests 0 puts the box's top-left on
// the anchor, 1 its right or bottom edge, and 2 its centre.
CTextDisp Label(const wxString& text, double x, double y, int h = 0, int v = 0, double angle = 0,
                const SFontInfo& font = kTimes)
{
    return CTextDisp(text, CPt2D<double>(x, y), angle, static_cast<VOQ::EHorAlign>(h),
                     static_cast<VOQ::EVerAlign>(v), font, SColor(0, 0, 0), true);
}

// Every test here needs the GUI library for fonts and device contexts.
class TextDispTest : public voqtest::GLTest {};

// Bounding box of the non-zero pixels of a 0/127 image; empty when none.
CRect<int> InkBox(const CImg2D<char>& img, bool* only0or127)
{
    // The box starts inverted, with left at the width and right at 0, so the first inked pixel
    // sets all four edges; with no ink it stays inverted and reads as empty.
    CRect<int> box(img.Width(), img.Height(), 0, 0);
    *only0or127 = true;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const char v = img[y * img.Width() + x];
            if (v != 0 && v != 127) *only0or127 = false;
            if (v == 0) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            // Right and bottom are exclusive: a single inked pixel at x = 4 gives left 4 and right
            // 5.
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
}

} // namespace

TEST_F(TextDispTest, MeasuringPlacesTheBoxByTheAlignment)
{
    // With the default alignment, the measured box's top-left corner sits exactly on the anchor
    // (10, 20).
    const CTextDisp a = Label("AB", 10, 20);
    const CRect<double> b = a.BoundingRect();
    EXPECT_NEAR(b.left, 10, 1e-9);
    EXPECT_NEAR(b.top, 20, 1e-9);
    EXPECT_GT(b.right, b.left);
    EXPECT_GT(b.bottom, b.top);
    EXPECT_GT(a.m_dHalfDescent, 0);

    CTextDisp c = Label("AB", 10, 20, 2, 2);
    // Centred alignment on both axes puts the box centre on the anchor with the same width, and
    // turning by 90 degrees turns it about that centre.
    EXPECT_NEAR(c.Center().x, 10, 1e-9);
    EXPECT_NEAR(c.Center().y, 20, 1e-9);
    EXPECT_NEAR(c.m_rcText.width, a.m_rcText.width, 1e-9);
    c.SetAngle(kPi / 2, true);
    EXPECT_NEAR(c.Center().x, 10, 1e-9);
    EXPECT_NEAR(c.Center().y, 20, 1e-9);

    const CTextDisp r = Label("AB", 10, 20, 1, 1);
    // Alignment 1 on both axes places the box's right and bottom edges on the anchor.
    EXPECT_NEAR(r.BoundingRect().right, 10, 1e-9);
    EXPECT_NEAR(r.BoundingRect().bottom, 20, 1e-9);

    // Relations of sizes, never pixel counts: more text is wider, more lines
    // taller, a larger font larger.
    const CTextDisp longer = Label("ABAB", 0, 0);
    const CTextDisp twoLines = Label("AB\nAB", 0, 0);
    const CTextDisp big = Label("AB", 0, 0, 0, 0, 0, SFontInfo(24, 70, 90, 400, "Times New Roman"));
    EXPECT_GT(longer.m_rcText.width, a.m_rcText.width);
    // Two lines must be more than 1.5 times one line's height; their width follows the widest
    // line, so two equal lines keep the one-line width.
    EXPECT_GT(twoLines.m_rcText.height, a.m_rcText.height * 1.5);
    EXPECT_NEAR(twoLines.m_rcText.width, a.m_rcText.width, 1e-9);
    EXPECT_GT(big.m_rcText.height, a.m_rcText.height * 1.5);
}

TEST_F(TextDispTest, TurnedLabelsAreWiderByHalfTheDescent)
{
    const CTextDisp flat = Label("AB", 0, 0);
    // 0.1 degree times 1.01 in radians lies just above a tenth of a degree, and 0.09 degree lies
    // below it; the widening by half a descent appears only for the first, so the cut-off lies
    // between them.
    const double small = 0.1 * kPi / 180 * 1.01;
    const CTextDisp turned = Label("AB", 0, 0, 0, 0, small);
    EXPECT_NEAR(turned.m_rcText.width - flat.m_rcText.width, flat.m_dHalfDescent, 1e-9);
    const CTextDisp tiny = Label("AB", 0, 0, 0, 0, 0.09 * kPi / 180);
    EXPECT_NEAR(tiny.m_rcText.width, flat.m_rcText.width, 1e-9);
}

TEST_F(TextDispTest, SettersMeasureOnlyWhenAsked)
{
    CTextDisp t = Label("AB", 0, 0);
    const CRect<double> before = t.BoundingRect();
    // A size of 0 keeps the current 12 points and leaves the box unchanged.
    t.SetFontSize(0, true);
    EXPECT_EQ(t.m_font.pointSize, 12);
    EXPECT_EQ(t.BoundingRect(), before);
    // Width 1 cannot come from measuring "AB", so a later call that leaves it at 1 has not
    // remeasured.
    t.m_rcText.width = 1; // a stale box shows whether anything measured
    t.SetScale(1.0);
    EXPECT_EQ(t.m_rcText.width, 1);
    // The new size is stored at once, but with false the box is not measured.
    t.SetText("ABC", 20, false);
    EXPECT_EQ(t.m_font.pointSize, 20);
    EXPECT_EQ(t.m_rcText.width, 1);
    // Size 0 keeps the 20 points set above; measuring "ABC" at 20 points must exceed the 12-point
    // "AB" box.
    t.SetText("ABC", 0, true);
    EXPECT_GT(t.m_rcText.width, before.right - before.left);
    t.SetScale(2.0);
    EXPECT_NEAR(t.m_dScale, 2.0, 0);

    t.SetRefPos(CPt2D<double>(5, 5));
    EXPECT_EQ(t.m_ptRef, CPt2D<double>(5, 5));

    // No text, or a font too small or too large at the scale: the box
    // collapses to the anchor.
    CTextDisp e = Label("", 3, 4);
    EXPECT_EQ(e.m_rcText.center, CPt2D<double>(3, 4));
    EXPECT_EQ(e.m_rcText.width, 0);
    // A 20000-point font gives a zero-width box, and RasterText then returns false without
    // touching the 2 by 2 image.
    CTextDisp huge = Label("AB", 3, 4, 0, 0, 0, SFontInfo(20000, 70, 90, 400, "Arial"));
    EXPECT_EQ(huge.m_rcText.width, 0);
    wxImage img(2, 2);
    EXPECT_FALSE(huge.RasterText(1, 1, &img));
    EXPECT_EQ(img.GetWidth(), 2);

    // A bitmap beyond 2^24 pixels is refused rather than allocated.
    CTextDisp vast = Label("WWWWWWWW", 0, 0, 0, 0, 0, SFontInfo(5000, 70, 90, 400, "Arial"));
    const CRect<double> vb = vast.BoundingRect();
    // ASSERT rather than EXPECT: if this font's box did not exceed 2^24 = 16777216 square units,
    // the refusal below would test nothing.
    ASSERT_GT((vb.right - vb.left) * (vb.bottom - vb.top), 16777216.0);
    EXPECT_FALSE(vast.RasterText(1, 1, &img));
    EXPECT_EQ(img.GetWidth(), 2);

    // Codes the GUI library does not know still make a font.
    CTextDisp zeros = Label("AB", 0, 0, 0, 0, 0, SFontInfo());
    EXPECT_GT(zeros.m_rcText.width, 0);
    EXPECT_EQ(zeros.m_font.family, 0); // the record keeps its values
    CTextDisp odd = Label("AB", 0, 0, 0, 0, 0, SFontInfo(12, 5, 1, 1, "\xff\xfe"));
    EXPECT_GT(odd.m_rcText.width, 0);
}

TEST_F(TextDispTest, RescaleMirrorsAlignmentAndAngle)
{
    CTextDisp t = Label("AB", 10, 0, 0, 0, 0.25);
    // Mirroring x about the origin moves the anchor from (10, 0) to (-10, 0), turns left alignment
    // into right, and changes angle 0.25 into pi - 0.25. The point size stays 12 at factor
    // magnitude 1.
    t.Rescale(-1, 1, CPt2D<double>(0, 0));
    EXPECT_EQ(t.m_nHorAlign, VOQ::HA_RIGHT);
    EXPECT_DOUBLE_EQ(t.m_rcText.angle, kPi - 0.25);
    EXPECT_EQ(t.m_ptRef, CPt2D<double>(-10, 0));
    EXPECT_EQ(t.m_font.pointSize, 12);

    CTextDisp u = Label("AB", 0, 0, 2, 0, 0.25);
    // Mirroring y turns top alignment into bottom and negates the angle; centred horizontal
    // alignment is unaffected.
    u.Rescale(1, -1, CPt2D<double>(0, 0));
    EXPECT_EQ(u.m_nVerAlign, VOQ::VA_BOTTOM);
    EXPECT_EQ(u.m_nHorAlign, VOQ::HA_CENTER);
    EXPECT_DOUBLE_EQ(u.m_rcText.angle, -0.25);
    u.Rescale(2, 3, CPt2D<double>(0, 0));
    // Factors 2 and 3 turn 12 points into 30, which is 12 times 2.5.
    EXPECT_EQ(u.m_font.pointSize, 30);
}

TEST_F(TextDispTest, DraggingTurnsAboutTheBoxCentre)
{
    CTextDisp t = Label("Hello", 0, 0);
    const CPt2D<double> c = t.Center();
    int mode = CShape::MS_ROTATE;
    CRect<double> dirty;
    // The drag goes from 10 units above the centre to 10 units right of it, a quarter turn that
    // this test expects as +pi/2, with the centre fixed.
    t.OnMouseDrag(CPt2D<double>(c.x, c.y - 10), CPt2D<double>(c.x + 10, c.y), &mode, &dirty);
    EXPECT_NEAR(t.m_rcText.angle, kPi / 2, 1e-12);
    EXPECT_NEAR(t.Center().x, c.x, 1e-9);
    EXPECT_NEAR(t.Center().y, c.y, 1e-9);
    // Measuring again keeps it in place; only the turned label's extra half
    // descent widens it.
    t.SetText("Hello", 0, true);
    EXPECT_NEAR(t.Center().x, c.x, 1e-6);
    // After remeasuring, the y tolerance is a quarter of the descent, because the turned box gains
    // half a descent of width.
    EXPECT_NEAR(t.Center().y, c.y, t.m_dHalfDescent / 2 + 1e-6);
    EXPECT_FALSE(dirty.IsEmpty());

    mode = CShape::MS_MOVE;
    // The drag's two points differ by (5, 5), and the centre moves 5 along x.
    t.OnMouseDrag(CPt2D<double>(5, 5), CPt2D<double>(0, 0), &mode, &dirty);
    EXPECT_NEAR(t.Center().x, c.x + 5, 1e-9);
    // These check only the codes HitTest returns at the centre and at a far point given a huge
    // tolerance.
    EXPECT_EQ(t.HitTest(t.Center(), 0), 2);
    EXPECT_EQ(t.HitTest(CPt2D<double>(1e6, 0), 1e9), 0);
    CPt2D<double> snap;
    // The offset (3, 4) is 5 units from the centre, so SnapPoint returns 5 and snaps to the centre
    // itself.
    EXPECT_NEAR(t.SnapPoint(t.Center() + CPt2D<double>(3, 4), &snap), 5, 1e-12);
    EXPECT_EQ(snap, t.Center());
    std::unique_ptr<CShape> copy(t.Clone());
    EXPECT_EQ(copy->Center(), t.Center());
}

TEST_F(TextDispTest, TextImagesAreBlankWhereThereIsNoInk)
{
    CImg2D<char> img(3, 3, 55);
    // An empty label returns false and leaves the 3 by 3 image of 55s as it was.
    EXPECT_FALSE(Label("", 0, 0).GetTextImage(&img));
    EXPECT_EQ(img.Width(), 3);
    EXPECT_EQ(img[0], 55);

    // A blank label: a new bitmap's undefined pixels must not show as ink.
    for (int i = 0; i < 5; ++i) {
        CTextDisp blank = Label(" ", 0, 0, 0, 0, 0, SFontInfo(40, 70, 90, 400, "Arial"));
        ASSERT_TRUE(blank.GetTextImage(&img));
        ASSERT_GT(img.Area(), 0);
        for (int k = 0; k < img.Area(); ++k) ASSERT_EQ(img[k], 0) << k;
    }

    CTextDisp I = Label("I", 0, 0);
    ASSERT_TRUE(I.GetTextImage(&img));
    const CRect<double> b = I.BoundingRect();
    // The bitmap size is the bounding box rounded to the nearest pixel; for example, a width of
    // 10.6 gives 11 columns.
    EXPECT_EQ(img.Width(), static_cast<int>(b.right - b.left + 0.5));
    EXPECT_EQ(img.Height(), static_cast<int>(b.bottom - b.top + 0.5));
    bool only = false;
    EXPECT_FALSE(InkBox(img, &only).IsEmpty());
    // Ink pixels are exactly 127; any other non-zero value fails the 0/127 check.
    EXPECT_TRUE(only);
}

TEST_F(TextDispTest, SigningLabel)
{
    CTextDisp sig = Label("John\nSmith", 0, 0, 0, 0, 0, SFontInfo(96, 70, 90, 400, "Arial"));
    CImg2D<char> img;
    ASSERT_TRUE(sig.GetTextImage(&img));
    const CRect<double> b = sig.BoundingRect();
    EXPECT_EQ(img.Width(), static_cast<int>(b.right - b.left + 0.5));
    EXPECT_EQ(img.Height(), static_cast<int>(b.bottom - b.top + 0.5));
    bool only = false;
    const CRect<int> ink = InkBox(img, &only);
    EXPECT_TRUE(only);
    ASSERT_FALSE(ink.IsEmpty());
    // Two lines of ink spread over most of the box.
    EXPECT_GT(ink.Width(), img.Width() / 2);
    EXPECT_GT(ink.Height(), img.Height() / 2);

    // A larger font: a larger box and a bitmap that follows it.
    CTextDisp big = sig;
    big.SetFontSize(144, true);
    CImg2D<char> img2;
    ASSERT_TRUE(big.GetTextImage(&img2));
    EXPECT_GT(img2.Width(), img.Width());
    EXPECT_EQ(img2.Width(), static_cast<int>(big.BoundingRect().right - big.BoundingRect().left + 0.5));

    // Turned labels keep their ink inside the turned box's bitmap.
    CTextDisp turned = Label("John\nSmith", 0, 0, 0, 0, 0.5, SFontInfo(48, 70, 90, 400, "Arial"));
    CImg2D<char> img3;
    ASSERT_TRUE(turned.GetTextImage(&img3));
    const CRect<int> ink3 = InkBox(img3, &only);
    EXPECT_FALSE(ink3.IsEmpty());
    // At 0.5 radians the bitmap follows the turned box's upright extent, so the ink rises higher
    // than the unturned text box.
    EXPECT_GT(ink3.Height(), turned.m_rcText.height);
}

TEST_F(TextDispTest, DxfLinesAndEscapes)
{
    CTextDisp t = Label("50% off\nline two", 10, 20);
    std::ostringstream os;
    // With a page height of 100 and a third argument of 0, each text line becomes its own TEXT
    // entity. Per DXF group codes, 8 is the layer, 10 and 20 the insertion point, 40 the height, 1
    // the text, 50 the rotation and 62 the colour.
    t.WriteDXF(os, 100, 0, std::vector<VOQ::SLayer>());
    const std::string s = os.str();
    EXPECT_NE(s.find("\n1\n50% off\n"), std::string::npos);
    EXPECT_NE(s.find("\n1\nline two\n"), std::string::npos);
    // An unturned label writes no rotation group 50, and a third argument of 0 writes no colour
    // group 62.
    EXPECT_EQ(s.find("\n50\n"), std::string::npos);
    EXPECT_EQ(s.find("62\n"), std::string::npos);
    EXPECT_EQ(s.find("0\nTEXT\n8\n0\n10\n10\n20\n"), 0u);

    // Anchors: the second line one line height below the first.
    const double lh = t.m_rcText.height / 2;
    std::ostringstream exp;
    exp << "0\nTEXT\n8\n0\n10\n"
        << 10 << "\n20\n"
        << 100 - (20 + 0.77 * lh) << "\n40\n12\n1\n50% off\n"
        << "0\nTEXT\n8\n0\n10\n"
        << 10 << "\n20\n"
        << 100 - (20 + 1.77 * lh) << "\n40\n12\n1\nline two\n";
    EXPECT_EQ(s, exp.str());

    CTextDisp u = Label("x", 0, 0, 0, 0, 0.5);
    u.m_font.underline = 1;
    u.m_nLayer = 1;
    std::ostringstream os2;
    // Layer index 1 picks the second entry, "B". Underline prefixes %%U, the rotation is 0.5 rad
    // in degrees (28.6479), and the third argument appears as colour 3.
    u.WriteDXF(os2, 10, 3, std::vector<VOQ::SLayer>{VOQ::SLayer(1, "A"), VOQ::SLayer(1, "B")});
    const std::string s2 = os2.str();
    EXPECT_NE(s2.find("\n8\nB\n"), std::string::npos);
    EXPECT_NE(s2.find("\n1\n%%Ux\n50\n28.64788975654116\n62\n3\n"), std::string::npos);

    std::ostringstream none;
    Label("", 0, 0).WriteDXF(none, 10, 3, std::vector<VOQ::SLayer>());
    EXPECT_EQ(none.str(), "");
}

TEST_F(TextDispTest, EpsFontLineShowsAndEscapes)
{
    CTextDisp t = Label(wxString::FromUTF8("a(b)\\c\n\xC3\xA9t\xC3\xA9"), 0, 0);
    t.m_bSolidBK = true;
    t.m_bkColor = SColor(255, 255, 255);
    t.m_color = SColor(255, 0, 0);
    std::ostringstream os;
    // The return is false even though the background, colour, font and both lines are written.
    EXPECT_FALSE(t.WriteEPS(os));
    const std::string s = os.str();
    EXPECT_EQ(s.find("1 sg\n"), 0u); // the background first
    // Spaces in the face name become hyphens, and 12 points become the 15.6 scale; the negative y
    // term turns the font upright in the flipped page.
    EXPECT_NE(s.find(" lt cp fi\n1 0 0 sc\n/Times-New-Roman lf [15.6 0 0 -15.6 0 0] selectfont\n"),
              std::string::npos);
    // Parentheses and backslashes are escaped for a PostScript string, and é is written as Latin-1
    // in octal, \351.
    EXPECT_NE(s.find(" mt (a\\(b\\)\\\\c) show\n"), std::string::npos);
    EXPECT_NE(s.find(" mt (\\351t\\351) show\n"), std::string::npos); // Latin-1, as octal

    CTextDisp b = Label("x", 0, 0, 0, 0, 0, SFontInfo(10, 70, 93, 700, "Evil) show (x"));
    std::ostringstream os2;
    b.WriteEPS(os2);
    // A face name holding PostScript delimiters comes out with spaces and parentheses turned into
    // hyphens, followed by -Oblique-Bold for style 93 and weight 700.
    EXPECT_EQ(os2.str().substr(0, os2.str().find(" [")), "/Evil--show--x-Oblique-Bold lf");

    CTextDisp sym = Label("x", 0, 0, 0, 0, 0, SFontInfo(10, 70, 93, 700, "Symbol"));
    std::ostringstream os3;
    sym.WriteEPS(os3);
    // The Symbol face is selected directly, without "lf" and without the style suffix; the slant
    // is carried by the font matrix instead.
    EXPECT_EQ(os3.str().substr(0, os3.str().find("\n")), "/Symbol [13 0 4.44626 -13 0 0] selectfont");
}

TEST_F(TextDispTest, SvgElementsAndEscapes)
{
    CTextDisp t =
        Label(wxString::FromUTF8("a<b>&\"c\"\n\xC3\xA9"), 5, 5, 0, 0, 0, SFontInfo(12, 70, 93, 700, "A&B"));
    t.m_color = SColor(1, 2, 3);
    std::ostringstream os;
    t.WriteSVG(os);
    const std::string s = os.str();
    // Markup characters in the text and in the face name are escaped, and style 93 with weight 700
    // appears as "italic bold".
    EXPECT_NE(
        s.find("fill=\"rgb(1,2,3)\" style=\"font:italic bold 12pt A&amp;B\">a&lt;b&gt;&amp;&quot;c&quot;"
               "</text>\n"),
        std::string::npos);
    // é stays as UTF-8, and the second line gets its own text element, making exactly two.
    EXPECT_NE(s.find(">\xC3\xA9</text>\n\n"), std::string::npos);
    EXPECT_EQ(s.find("transform"), std::string::npos);
    EXPECT_EQ(s.find("<text x=\"5\" y=\""), 0u);
    size_t count = 0;
    for (size_t p = s.find("<text"); p != std::string::npos; p = s.find("<text", p + 1)) ++count;
    EXPECT_EQ(count, 2u);

    CTextDisp r = Label("x", 0, 0, 0, 0, kPi / 2);
    r.m_bSolidBK = true;
    std::ostringstream os2;
    r.WriteSVG(os2);
    EXPECT_EQ(os2.str().find("<rect "), 0u); // the background first
    // A quarter turn is written as rotate(-90 ...), and the background rectangle comes before the
    // text.
    EXPECT_NE(os2.str().find(" transform=\"rotate(-90 "), std::string::npos);

    // A face from a file in ISO-8859-1 and a control character stay out of
    // the way of a well-formed file.
    CTextDisp l1 = Label("a\x01z", 0, 0, 0, 0, 0, SFontInfo(12, 70, 90, 400, "\xE9t\xE9"));
    std::ostringstream os3;
    l1.WriteSVG(os3);
    // The ISO-8859-1 face bytes are re-encoded as UTF-8, and the control character is dropped from
    // the text.
    EXPECT_NE(os3.str().find("12pt \xC3\xA9t\xC3\xA9\">az</text>"), std::string::npos) << os3.str();
}

TEST_F(TextDispTest, GlDrawPutsInkOnlyInsideTheBox)
{
    const int w = Env().Width(), h = Env().Height();
    for (const double angle : {0.0, 0.4}) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        CShape::PrepareGLWorld(VOQ::CSize2D<int>(w, h));
        CTextDisp t = Label("Hg\nAB", 30, 20, 0, 0, angle, SFontInfo(20, 70, 90, 400, "Arial"));
        t.m_color = SColor(255, 255, 255);
        // Drawing twice with an offset of (4, 6) checks that the cached path puts ink in the same
        // place.
        for (int i = 0; i < 2; ++i) t.glDraw(CPt2D<int>(4, 6), 1, 1); // the second from the cache
        CShape::RestoreGLWorld();
        const std::vector<unsigned char> px = Env().ReadPixels(0, 0, w, h);
        const CRect<double> b = t.BoundingRect();
        int inside = 0, outside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // ReadPixels returns rows bottom-up, so row h - 1 - y is window row y; only the
                // red channel is tested for ink.
                if (px[3 * ((h - 1 - y) * w + x)] == 0) continue;
                const bool in =
                    x >= 4 + b.left - 1 && x < 4 + b.right + 1 && y >= 6 + b.top - 1 && y < 6 + b.bottom + 1;
                (in ? inside : outside)++;
            }
        EXPECT_GT(inside, 20) << angle;
        EXPECT_EQ(outside, 0) << angle;
    }

    // A solid background fills the box.
    glClear(GL_COLOR_BUFFER_BIT);
    CShape::PrepareGLWorld(VOQ::CSize2D<int>(w, h));
    CTextDisp s = Label("AB", 10, 10, 0, 0, 0, SFontInfo(20, 70, 90, 400, "Arial"));
    s.m_bSolidBK = true;
    s.m_bkColor = SColor(0, 0, 255);
    s.m_color = s.m_bkColor;
    s.glDraw(CPt2D<int>(0, 0), 1, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    CShape::RestoreGLWorld();
    const std::vector<unsigned char> px = Env().ReadPixels(0, 0, w, h);
    // Pixel (11, 11) lies inside the box anchored at (10, 10), so its blue byte shows the solid
    // background.
    EXPECT_EQ(px[3 * ((h - 1 - 11) * w + 11) + 2], 255);
}

TEST_F(TextDispTest, DeviceContextDrawingAndInfoLabel)
{
    wxBitmap bmp(120, 60, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetTextForeground(*wxWHITE);
    CTextDisp t = Label("AB", 10, 10, 0, 0, 0, SFontInfo(20, 70, 90, 400, "Arial"));
    // Draw returns false even though it draws the text.
    EXPECT_FALSE(t.Draw(&dc, CPt2D<int>(0, 0), 1, 1));
    // The bitmap is taken out of the memory DC before it is converted, so that the drawing is
    // flushed to it.
    dc.SelectObject(wxNullBitmap);
    const wxImage img = bmp.ConvertToImage();
    const CRect<double> b = t.BoundingRect();
    int inside = 0, outside = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) {
            if (img.GetRed(x, y) == 0) continue;
            const bool in = x >= b.left - 1 && x < b.right + 1 && y >= b.top - 1 && y < b.bottom + 1;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);

    // Through the list drawer: the solid background first, in the brush it
    // selected, then the text in the foreground colour.
    wxBitmap bmp3(120, 60, 24);
    wxMemoryDC dc3(bmp3);
    dc3.SetBackground(*wxBLACK_BRUSH);
    dc3.Clear();
    CTextDisp solid = Label("AB", 10, 10, 0, 0, 0, SFontInfo(20, 70, 90, 400, "Arial"));
    solid.m_color = SColor(255, 255, 255);
    solid.m_bkColor = SColor(0, 0, 255);
    solid.m_bSolidBK = true;
    std::vector<CShape*> list{&solid};
    CShape::Draw(&list, nullptr, &dc3, CPt2D<int>(0, 0), 1, 1);
    dc3.SelectObject(wxNullBitmap);
    const wxImage img3 = bmp3.ConvertToImage();
    const CRect<double> sb = solid.BoundingRect();
    int blue = 0, white = 0;
    // Counting starts one pixel in from each edge of the box, so pixels at the box border are not
    // counted.
    for (int y = static_cast<int>(sb.top) + 1; y < static_cast<int>(sb.bottom) - 1; ++y)
        for (int x = static_cast<int>(sb.left) + 1; x < static_cast<int>(sb.right) - 1; ++x) {
            blue += img3.GetRed(x, y) == 0 && img3.GetBlue(x, y) == 255;
            white += img3.GetRed(x, y) == 255 && img3.GetGreen(x, y) == 255;
        }
    EXPECT_GT(blue, 20);
    EXPECT_GT(white, 20);
    // A pixel 3 units past the box's bottom-right corner must stay black, so the background does
    // not spill over.
    EXPECT_EQ(img3.GetBlue(static_cast<int>(sb.right) + 3, static_cast<int>(sb.bottom) + 3), 0);

    // Info label: a new one takes the size given, an existing one keeps its
    // size for 0.
    CTextDisp owner = Label("shape", 50, 50);
    // Without an existing info label, SetInfo returns an empty rectangle and takes the given size,
    // even 0.
    EXPECT_EQ(owner.SetInfo("info", 0), CRect<double>(0, 0, 0, 0));
    EXPECT_EQ(owner.m_pInfo->m_font.pointSize, 0);
    owner.SetInfo("info", 9);
    // A size of 0 keeps the earlier 9 points; the return is the old label's non-empty box,
    // presumably the area to repaint.
    const CRect<double> old = owner.SetInfo("longer info", 0);
    EXPECT_FALSE(old.IsEmpty());
    EXPECT_EQ(owner.m_pInfo->m_font.pointSize, 9);
    EXPECT_EQ(owner.m_pInfo->m_nHorAlign, VOQ::HA_RIGHT);
    EXPECT_STREQ(owner.m_pInfo->m_font.faceName, "Times New Roman");

    // Hover: shown on the shape at the pointer, hidden off it.
    owner.m_nMSMode = CShape::MS_IDLE;
    CRect<double> dirty;
    owner.OnMouseShowInfo(owner.Center(), &dirty);
    EXPECT_TRUE(owner.m_bInfoShown);
    EXPECT_EQ(owner.m_pInfo->m_ptRef, owner.Center());
    EXPECT_FALSE(dirty.IsEmpty());
    owner.OnMouseShowInfo(owner.Center() + CPt2D<double>(1, 0), &dirty);
    EXPECT_EQ(owner.m_pInfo->m_ptRef, owner.Center()); // stays where it first showed
    owner.OnMouseShowInfo(CPt2D<double>(-500, -500), &dirty);
    EXPECT_FALSE(owner.m_bInfoShown);
    // While moving, the info label shows even off the shape and follows the pointer.
    owner.m_nMSMode = CShape::MS_MOVE;
    owner.OnMouseShowInfo(CPt2D<double>(-500, -500), &dirty);
    EXPECT_TRUE(owner.m_bInfoShown);
    EXPECT_EQ(owner.m_pInfo->m_ptRef, CPt2D<double>(-500, -500));

    // The text background follows the foreground's luminance.
    wxBitmap bmp2(10, 10, 24);
    wxMemoryDC dc2(bmp2);
    // Grey 128 gets a black text background and grey 127 a white one, so the luminance cut-off
    // lies between them.
    owner.m_color = SColor(128, 128, 128);
    owner.DrawInfo(&dc2, CPt2D<int>(0, 0), 1, 1);
    EXPECT_EQ(dc2.GetTextBackground(), *wxBLACK);
    owner.m_color = SColor(127, 127, 127);
    owner.DrawInfo(&dc2, CPt2D<int>(0, 0), 1, 1);
    EXPECT_EQ(dc2.GetTextBackground(), *wxWHITE);
    EXPECT_EQ(dc2.GetTextForeground(), wxColour(127, 127, 127));
    dc2.SelectObject(wxNullBitmap);
}

TEST_F(TextDispTest, InfoLineOfTheShapeFile)
{
    CTextDisp t = Label("x", 0, 0);
    std::ostringstream none;
    // Without an info label, the base writer writes nothing and returns false; with one, it writes
    // the text as UTF-8 inside INFO { }.
    EXPECT_FALSE(t.CShape::WriteSHP(none));
    EXPECT_EQ(none.str(), "");
    t.SetInfo(wxString::FromUTF8("d\xC3\xA9j\xC3\xA0"), 5);
    std::ostringstream os;
    t.CShape::WriteSHP(os);
    EXPECT_EQ(os.str(), "INFO { d\xC3\xA9j\xC3\xA0 }\n");
}
