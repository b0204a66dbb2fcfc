// EPSInk: the ink of EPS bodies in the writers' vocabulary, judged by
// Ghostscript's bounding-box device: its ink lies inside the box the reader
// gives (up to the device's pixel) and the box is no larger than the ink
// (up to the slack a glyph box leaves).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <unistd.h>

#include "support/GsInk.h"
#include "voq/image/EPSFrame.h"
#include "voq/image/EPSInk.h"

using VOQ::SEPSInk;

namespace {

// A pixel of the bounding-box device (4000 dpi), which it counts whole.
constexpr double kPixel = 0.02;

std::string Show(const SEPSInk& b)
{
    std::ostringstream s;
    s << b.x0 << " " << b.y0 << " " << b.x1 << " " << b.y1 << (b.any ? "" : " (none)");
    return s.str();
}

std::string Show(const voqtest::SBox& b)
{
    std::ostringstream s;
    s << b.x0 << " " << b.y0 << " " << b.x1 << " " << b.y1 << (b.ok ? "" : " (none)");
    return s.str();
}

// The body in a document of the frame, as Ghostscript reads it.
voqtest::SBox GsInkOfBody(const std::string& body)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("voq_epsink_" + std::to_string(getpid()) + ".eps"))
            .string();
    {
        std::ofstream os(path, std::ios::binary);
        VOQ::WriteEPSHeader(os, 100, 100, 2);
        os << body;
        VOQ::WriteEPSTrailer(os);
    }
    const voqtest::SBox b = voqtest::GsInk(path);
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".shifted.ps");
    return b;
}

} // namespace

// Strokes with their width, miter joins where the limit keeps them, bevels
// beyond it, arcs, rectangles, transforms, fills, texts and images: the box
// the reader gives, and Ghostscript's ink inside it and filling it.
TEST(EPSInk, BoundsWhatGhostscriptDraws)
{
    // The tip of a miter: w / |t1 + t2| from the vertex; for the legs from
    // (+-10, 20) to the origin, 1 wide: 1 / (2 sin(atan(1 / 2))) = 1.118.
    const double tip = 1 / (2 * std::sin(std::atan(0.5)));
    struct Case {
        const char* what;
        std::string body;
        double x0, y0, x1, y1; // the box; NAN where only Ghostscript judges
        double slack;          // how far the box may pass Ghostscript's ink
    } cases[] = {
        {"line 2 wide", "2 lw 10 10 mt 50 10 lt st\n", 10, 9, 50, 11, kPixel},
        {"hairline", "0 lw 10 10 mt 50 30 lt st\n", 10, 10, 50, 30, kPixel},
        {"initial width 1", "10 10 mt 10 50 lt st\n", 9.5, 10, 10.5, 50, kPixel},
        {"acute miter", "1 lw -10 20 mt 0 0 lt 10 20 lt st\n", NAN, -tip, NAN, NAN, kPixel},
        {"point repeated at the join", "1 lw -10 20 mt 0 0 lt 0 0 lt 10 20 lt st\n", NAN, -tip, NAN, NAN,
         kPixel},
        // 1 / sin(atan(1 / 20)) = 20 passes the limit of 10: a bevel.
        {"beyond the miter limit", "1 lw -1 20 mt 0 0 lt 1 20 lt st\n", NAN, -0.5 / std::hypot(1, 20), NAN,
         NAN, kPixel},
        {"closed triangle", "1 lw 0 0 mt 10 20 lt -10 20 lt cp st\n", NAN, -tip, NAN, NAN, kPixel},
        {"open triangle", "1 lw 0 0 mt 10 20 lt -10 20 lt 0 0 lt st\n", NAN, NAN, NAN, NAN, kPixel},
        {"rectangle stroked", "4 lw 10 10 20 30 rs\n", 8, 8, 32, 42, kPixel},
        {"rectangle filled", "10 10 20 30 rf\n", 10, 10, 30, 40, kPixel},
        {"circle 3 wide", "3 lw newpath 50 50 10 0 360 arc st\n", 38.5, 38.5, 61.5, 61.5, kPixel},
        // The line to the arc's start is too short for the interpreter to
        // keep its direction: the joins at its ends may have a miter any
        // way, up to ten half widths out.
        {"arc after a point it rounds to", "4 lw 10 0 mt 0 0 10 0.0001 90 arc st\n", NAN, -20, 30, 20, 21},
        {"arc across a quarter", "2 lw 0 0 20 10 100 arc st\n", NAN, NAN, NAN, 21, kPixel},
        {"fan with a sharp corner", "1 lw 0 0 mt 0 0 50 30 20 arcn cp st\n", NAN, NAN, NAN, NAN, kPixel},
        {"fan with a miter", "6 lw 0 0 mt 0 0 50 60 20 arcn cp st\n", NAN, NAN, NAN, NAN, kPixel},
        {"filled fan", "0 0 mt 0 0 50 100 -10 arcn cp fi\n", NAN, NAN, 50, 50, kPixel},
        {"dashed", "4 lw [8 4] 0 setdash 10 10 mt 50 10 lt st [] 0 setdash\n", 10, 8, 50, 12, kPixel},
        {"flipped and moved", "gsave\n0.5 99.5 tr\n1 -1 sl\n2 lw 0 0 mt 10 0 lt st\ngrestore\n", 0.5, 98.5,
         10.5, 100.5, kPixel},
        {"state restored", "gsave 8 lw grestore 0 0 mt 10 0 lt st\n", 0, -0.5, 10, 0.5, kPixel},
        {"even-odd fill", "0 0 mt 10 0 lt 10 10 lt cp 2 2 mt 4 2 lt 4 4 lt cp eofill\n", 0, 0, 10, 10,
         kPixel},
        {"image",
         "\ngsave\n10 20 tr\n30 40 sl\n/DeviceGray setcolorspace\n<<\n/ImageType 1\n/Width 2\n/Height 1\n"
         "/BitsPerComponent 8\n/Decode[0 1]\n/ImageMatrix[2 0 0 -1 0 1]\n/DataSource currentfile "
         "/ASCIIHexDecode filter\n>>\nimage\n00FF>\ngrestore\n",
         10, 20, 40, 60, kPixel},
        // Texts: the glyph boxes are their outlines' control points, and
        // Arial's hold Liberation Sans's too; turned, a glyph's box passes
        // its outline further (up to a third of the size).
        {"text", "/Arial lf [20 0 0 20 0 0] selectfont 10 50 mt (Wide W) show\n", NAN, NAN, NAN, NAN, 1.5},
        {"text flipped",
         "gsave 0 100 tr 1 -1 sl /Arial-Bold lf [26 0 0 -26 0 0] selectfont 5 20 mt (Quay j) show "
         "grestore\n",
         NAN, NAN, NAN, NAN, 2},
        {"text turned",
         "/Times-New-Roman-Oblique lf [14.1421 14.1421 -14.1421 14.1421 0 0] selectfont 10 10 mt "
         "(Ab\\(c\\)\\311) show\n",
         NAN, NAN, NAN, NAN, 7},
        // The last code of the encoding, y with diaeresis, has its glyph.
        {"text of the last code", "/Arial lf [20 0 0 20 0 0] selectfont 10 50 mt (\\377\\377) show\n", NAN,
         NAN, NAN, NAN, 1.5},
        {"two lines",
         "/Times-New-Roman lf [13 0 0 13 0 0] selectfont 0 0 mt (first) show 0 -15 mt (second line) "
         "show\n",
         NAN, NAN, NAN, NAN, 1.5},
    };
    const bool gs = voqtest::HaveGhostscript();
    for (const Case& c : cases) {
        SEPSInk ink;
        EXPECT_TRUE(VOQ::AddEPSInk(c.body, &ink)) << c.what;
        ASSERT_TRUE(ink.any) << c.what;
        const double want[4] = {c.x0, c.y0, c.x1, c.y1}, got[4] = {ink.x0, ink.y0, ink.x1, ink.y1};
        for (int k = 0; k < 4; ++k) {
            if (!std::isnan(want[k])) {
                EXPECT_NEAR(got[k], want[k], 1e-4) << c.what << " side " << k << ": " << Show(ink);
            }
        }
        if (!gs) continue;
        const voqtest::SBox g = GsInkOfBody(c.body);
        ASSERT_TRUE(g.ok) << c.what;
        EXPECT_GE(g.x0, ink.x0 - kPixel) << c.what << ": ink " << Show(g) << " box " << Show(ink);
        EXPECT_GE(g.y0, ink.y0 - kPixel) << c.what << ": ink " << Show(g) << " box " << Show(ink);
        EXPECT_LE(g.x1, ink.x1 + kPixel) << c.what << ": ink " << Show(g) << " box " << Show(ink);
        EXPECT_LE(g.y1, ink.y1 + kPixel) << c.what << ": ink " << Show(g) << " box " << Show(ink);
        EXPECT_LE(g.x0, ink.x0 + c.slack) << c.what << ": ink " << Show(g) << " box " << Show(ink);
        EXPECT_LE(g.y0, ink.y0 + c.slack) << c.what << ": ink " << Show(g) << " box " << Show(ink);
        EXPECT_GE(g.x1, ink.x1 - c.slack) << c.what << ": ink " << Show(g) << " box " << Show(ink);
        EXPECT_GE(g.y1, ink.y1 - c.slack) << c.what << ": ink " << Show(g) << " box " << Show(ink);
    }
}

// A body with what the reader does not know says so, and still gives the
// ink of what it knew; one without painting gives none; malformed ones end.
TEST(EPSInk, SaysWhatItDoesNotKnow)
{
    struct Case {
        const char* what;
        std::string body;
        bool understood, any;
    } cases[] = {
        {"empty", "", true, false},
        {"state only", "gsave 2 lw 0.5 sg 1 0 0 sc [2 6] 0 setdash 3 4 tr grestore newpath\n", true, false},
        {"path never painted", "0 0 mt 10 10 lt\n", true, false},
        {"unknown operator", "5 5 curveto 0 0 mt 10 0 lt st\n", false, true},
        {"lineto without a point", "10 0 lt 0 0 mt 10 0 lt st\n", false, true},
        {"operands missing", "0 mt st\n", false, false},
        {"name for a number", "/x 0 mt\n", false, false},
        {"string unended", "0 0 mt 10 0 lt st /Arial lf 12 selectfont 0 0 mt (abc", false, true},
        {"stray bracket", "] ) } > 0 0 mt 10 0 lt st\n", false, true},
        {"show without a font", "0 0 mt (abc) show\n", false, false},
        {"not a number", "nan 0 mt 10 0 lt st\n", false, false},
        {"image data unended", "<< >> image 00FF", true, true},
    };
    for (const Case& c : cases) {
        SEPSInk ink;
        EXPECT_EQ(VOQ::AddEPSInk(c.body, &ink), c.understood) << c.what;
        EXPECT_EQ(ink.any, c.any) << c.what << ": " << Show(ink);
    }
    // The ink of a second body joins the first's.
    SEPSInk ink;
    ASSERT_TRUE(VOQ::AddEPSInk("0 lw 0 0 mt 10 5 lt st", &ink));
    ASSERT_TRUE(VOQ::AddEPSInk("0 lw -3 2 mt 4 20 lt st", &ink));
    EXPECT_EQ(Show(ink), "-3 0 10 20");
}

// A body given in pieces, cut anywhere (inside numbers, names, strings and
// their escapes, comments, "<<", hexadecimal data, procedures), reads as the
// whole body does; a token as long as the body, given a byte at a time, is
// read in time linear in it.
TEST(EPSInk, ReadsABodyInPieces)
{
    const std::string bodies[] = {
        "% a comment (with a string\n2.5 lw 10 10 mt 50 10 lt -10 -20.25 lt cp st\n",
        "/Times-New-Roman-Oblique lf [14.1421 14.1421 -14.1421 14.1421 0 0] selectfont 10 10 mt "
        "(Ab\\(c\\)\\311\\\nd\\377) show\n",
        "gsave 0.5 99.5 tr 1 -1 sl 3 lw newpath 50 50 10 0 360 arc st grestore 1e1 2E-1 mt 3 4 lt st\n",
        "\ngsave\n10 20 tr\n30 40 sl\n/DeviceGray setcolorspace\n<<\n/ImageType 1\n/Width 2\n/Height 1\n"
        "/ImageMatrix[2 0 0 -1 0 1]\n/DataSource currentfile /ASCIIHexDecode filter\n>>\nimage\n00FF\n"
        "00FF>\ngrestore\n",
        "<0A0B> { 1 { 2 } 3 } [8 4] 0 setdash 0 0 mt 5 5 lt st ] > 7 7 mt 9 9 lt st (unended",
    };
    for (const std::string& body : bodies) {
        SEPSInk whole;
        const bool understood = VOQ::AddEPSInk(body, &whole);
        for (const size_t piece : {1, 2, 3, 7, 64}) {
            VOQ::CEPSInkReader reader;
            for (size_t at = 0; at < body.size(); at += piece)
                reader.Add(std::string_view(body).substr(at, piece));
            SEPSInk ink;
            EXPECT_EQ(reader.Finish(&ink), understood) << body << " in pieces of " << piece;
            EXPECT_EQ(Show(ink), Show(whole)) << body << " in pieces of " << piece;
        }
    }

    const std::string text = "/Arial lf 10 selectfont 0 0 mt (" + std::string(1 << 20, 'W') + ") show\n";
    SEPSInk whole;
    ASSERT_TRUE(VOQ::AddEPSInk(text, &whole));
    VOQ::CEPSInkReader reader;
    for (const char c : text) reader.Add(std::string_view(&c, 1));
    SEPSInk ink;
    EXPECT_TRUE(reader.Finish(&ink));
    EXPECT_EQ(Show(ink), Show(whole));
}

// CEPSOut writes numbers as the stream writes them, attached to a reader or
// not, in its plain format and in others (upper case, as the picture writer
// leaves it, a precision, a width); the reader takes each as it reads the
// written text, the ones the text gives as names too (nan, inf).
TEST(EPSInk, WriterHandsOverWhatItWrites)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,      -0.0,
                             1.0,      -2.5,
                             123456.5, 1234567.0,
                             999999.5, 0.0001,
                             1e-05,    0.000123456789,
                             1e21,     -1e300,
                             5e-324,   12.3456789,
                             59.5,     inf,
                             -inf,     std::numeric_limits<double>::quiet_NaN()};
    const struct {
        std::ios_base::fmtflags set;
        int precision, width;
    } formats[] = {{std::ios_base::fmtflags(), 6, 0},
                   {std::ios_base::uppercase | std::ios_base::left, 6, 0},
                   {std::ios_base::fmtflags(), 17, 0},
                   {std::ios_base::showpoint, 6, 0},
                   {std::ios_base::fmtflags(), 6, 12}};
    for (const auto& f : formats) {
        for (const bool attach : {false, true}) {
            std::ostringstream expected, written;
            for (std::ostringstream* s : {&expected, &written}) {
                s->imbue(std::locale::classic());
                s->setf(f.set);
                s->precision(f.precision);
            }
            VOQ::CEPSInkReader reader;
            if (attach) VOQ::AttachEPSInk(written, &reader);
            for (const double v : values) {
                expected.width(f.width);
                expected << v << " 0 mt 1 -7 lt st\n";
                written.width(f.width);
                VOQ::CEPSOut(written) << v << " 0 mt " << 1 << " " << -7 << " lt st\n";
            }
            const std::string what =
                "precision " + std::to_string(f.precision) + (attach ? ", attached" : "");
            EXPECT_EQ(written.str(), expected.str()) << what;
            if (!attach) continue;
            SEPSInk handed, read;
            EXPECT_EQ(reader.Finish(&handed), VOQ::AddEPSInk(expected.str(), &read)) << what;
            EXPECT_EQ(handed.any, read.any) << what;
            EXPECT_EQ(handed.x0, read.x0) << what;
            EXPECT_EQ(handed.y0, read.y0) << what;
            EXPECT_EQ(handed.x1, read.x1) << what;
            EXPECT_EQ(handed.y1, read.y1) << what;
        }
    }
}

// A locale imbued after the reader is attached (a decimal comma, groups of
// three) is the stream's from then on, and a width set before a text pads
// that text: CEPSOut writes as the stream does there too.
TEST(EPSInk, WriterFollowsTheStreamsLocaleAndWidth)
{
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::locale comma(std::locale::classic(), new Comma);
    for (const bool attach : {false, true}) {
        std::ostringstream expected, written;
        VOQ::CEPSInkReader reader;
        written.imbue(std::locale::classic());
        if (attach) VOQ::AttachEPSInk(written, &reader);
        expected.imbue(comma);
        written.imbue(comma);
        expected << 1234.5 << " " << 1234567 << " mt ";
        VOQ::CEPSOut(written) << 1234.5 << " " << 1234567 << " mt ";
        expected.imbue(std::locale::classic());
        written.imbue(std::locale::classic());
        expected << 1234.5 << " ";
        VOQ::CEPSOut(written) << 1234.5 << " ";
        expected.width(6);
        written.width(6);
        expected << "lt" << 7 << "\n";
        VOQ::CEPSOut(written) << "lt" << 7 << "\n";
        EXPECT_EQ(written.str(), expected.str()) << (attach ? "attached" : "not attached");
    }
}
