/*
 * Checks the PostScript text that the EPS frame functions and CFltImg::WriteEPS produce. The
 * header and trailer tests check exact lines and line counts. The image tests check the grey and
 * RGB colour spaces, hex samples, line wrapping, placement and the stream flags left afterwards.
 * The helpers split the output into lines and cut out the hex sample run. SColorTable::Initialize
 * runs before any image is written.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/image/EPSFrame.h"
#include "voq/image/FltImg.h"

using VOQ::CFltImg;

namespace {

// std::getline drops each '\n', and a final newline adds no empty element, so the header plus
// trailer gives exactly 40 entries.
std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream is(s);
    std::string line;
    while (std::getline(is, line)) out.push_back(line);
    return out;
}

// The sample text of an image body: from after "image\n" to ">".
std::string Samples(const std::string& body)
{
    // Adding 6 skips the six characters of "image\n", and the +1 in the length keeps the closing
    // '>' in the result.
    const size_t a = body.find("image\n") + 6;
    return body.substr(a, body.find('>', a) - a + 1);
}

} // namespace

TEST(EPSFrame, HeaderAndTrailerWithoutBodies)
{
    std::ostringstream os;
    VOQ::WriteEPSHeader(os, 100, 40, 2);
    VOQ::WriteEPSTrailer(os);
    const std::vector<std::string> l = Lines(os.str());
    ASSERT_EQ(l.size(), 40u);
    EXPECT_EQ(l[0], "%!PS-Adobe-3.0 EPSF-3.0");
    EXPECT_EQ(l[1], "%%Title: none");
    EXPECT_EQ(l[2], "%%Creator: VOQ++");
    EXPECT_EQ(l[3].rfind("%%CreationDate: ", 0), 0u);
    // 16 is the length of "%%CreationDate: " and 24 is the ctime text without its newline.
    EXPECT_EQ(l[3].size(), 16u + 24u); // ctime form
    EXPECT_EQ(l[4], "%%Origin: 0 0");
    EXPECT_EQ(l[5], "%%BoundingBox: 0 0 100 40");
    EXPECT_EQ(l[6], "%%LanguageLevel: 2");
    EXPECT_EQ(l[7], "%%EndComments");
    EXPECT_EQ(l[8], "");
    EXPECT_EQ(l[9], "/BeginEPSF {");
    EXPECT_EQ(l[15],
              "0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin 10 setmiterlimit [] 0 setdash newpath");
    EXPECT_EQ(
        l[16],
        "/languagelevel where {pop languagelevel 1 ne {false setstrokeadjust false setoverprint} if} if");
    EXPECT_EQ(l[17], "} bind def");
    EXPECT_EQ(l[18], "");
    const char* abbrev[12] = {"cp {closepath}", "fi {fill}",     "lt {lineto}",     "lw {setlinewidth}",
                              "mt {moveto}",    "rf {rectfill}", "rs {rectstroke}", "sc {setrgbcolor}",
                              "sg {setgray}",   "sl {scale}",    "st {stroke}",     "tr {translate}"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(l[19 + i + (i >= 2 ? 2 : 0)], std::string("/") + abbrev[i] + " bind def");
    // The Latin-1 font of the text labels (what it shows: the labels' tests).
    EXPECT_EQ(l[21].rfind("/le ISOLatin1Encoding ", 0), 0u);
    EXPECT_EQ(l[22].rfind("/lf {", 0), 0u);
    EXPECT_EQ(l[33], "");
    EXPECT_EQ(l[34], "/EndEPSF {");
    EXPECT_EQ(l[35], "count op_count sub {pop} repeat");
    EXPECT_EQ(l[36], "countdictstack dict_count sub {end} repeat");
    EXPECT_EQ(l[39], "%%EOF");
    EXPECT_EQ(l[37], "b4_inc_state restore");
    EXPECT_EQ(l[38], "} bind def");
    EXPECT_EQ(os.str().back(), '\n');
}

TEST(EPSImageBody, GreyBodyLayout)
{
    VOQ::SColorTable::Initialize();
    CFltImg img(2, 1);
    img.Data()[1] = 1.f;
    img.FloatDataChanged();
    std::ostringstream os;
    ASSERT_TRUE(img.WriteEPS(os, nullptr));
    // The two pixels 0 and 1 become hex 00 and FF. The ImageMatrix [2 0 0 -1 0 1] maps the 2 × 1
    // image with its rows flipped.
    EXPECT_EQ(os.str(), "\ngsave\n2 1 sl\n/DeviceGray setcolorspace\n<<\n/ImageType 1\n/Width 2\n/Height 1\n"
                        "/BitsPerComponent 8\n/Decode[0 1]\n/ImageMatrix[2 0 0 -1 0 1]\n"
                        "/DataSource currentfile /ASCIIHexDecode filter\n>>\nimage\n00FF>\ngrestore\n");
    // Decimal and left adjusted afterwards; the upper-case flag stays.
    EXPECT_TRUE(os.flags() & std::ios::dec);
    EXPECT_TRUE(os.flags() & std::ios::left);
    EXPECT_TRUE(os.flags() & std::ios::uppercase);

    const VOQ::CRect<double> rect(10.5, 20, 110.5, 70.25);
    std::ostringstream placed;
    ASSERT_TRUE(img.WriteEPS(placed, &rect));
    // The rectangle's corner (10.5, 20) becomes the translation. Its size 110.5 − 10.5 = 100 by
    // 70.25 − 20 = 50.25 becomes the scale.
    EXPECT_NE(placed.str().find("\ngsave\n10.5 20 tr\n100 50.25 sl\n"), std::string::npos);

    CFltImg empty;
    std::ostringstream none;
    EXPECT_FALSE(empty.WriteEPS(none, nullptr));
    EXPECT_EQ(none.str(), "");
}

TEST(EPSImageBody, RgbLinesHoldThirtyPixels)
{
    VOQ::SColorTable::Initialize();
    // RGB takes 6 hex digits per pixel, so a line holds 30 pixels, or 180 characters. With 31
    // pixels the sample text is 180 + '\n' + 6 + '>' = 188 characters. With 30 it is 182, with '>'
    // alone on the second line.
    for (int n : {31, 30}) {
        SCOPED_TRACE(n);
        CFltImg img(n, 1);
        for (int i = 0; i < n; ++i) img.Data()[i] = static_cast<float>(i);
        img.SetColorTable(7); // a colour scale: RGB
        img.FloatDataChanged();
        std::ostringstream os;
        ASSERT_TRUE(img.WriteEPS(os, nullptr));
        EXPECT_NE(os.str().find("/DeviceRGB setcolorspace\n"), std::string::npos);
        EXPECT_NE(os.str().find("/Decode[0 1 0 1 0 1]\n"), std::string::npos);
        const std::string s = Samples(os.str());
        EXPECT_EQ(s.find('\n'), 180u);
        if (n == 31)
            EXPECT_EQ(s.size(), 180u + 1 + 6 + 1);
        else
            EXPECT_EQ(s.size(), 180u + 1 + 1); // ">" starts the next line
        // Only upper-case hex digits, line breaks and the closing '>' may appear.
        for (char c : s)
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '\n' || c == '>');
    }
}
