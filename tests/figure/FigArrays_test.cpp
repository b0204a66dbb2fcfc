// Figures from typed arrays, token lists and images.
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/foundation/Token.h"

using figtest::Header;
using figtest::XFloats;
using VOQ::CFigFile;

namespace {

// Reads channel c of figure i as floats through OutputData.
std::vector<float> Channel(const CFigFile& doc, int i, int c)
{
    std::vector<float> v;
    doc.OutputData<float>(i, c, &v);
    return v;
}

// Wraps text in a CToken for the token-list readers.
VOQ::CToken Tokens(const std::string& text)
{
    VOQ::CToken tk;
    tk.SetString(text);
    return tk;
}

} // namespace

TEST(FigArrays, ReadBufferReusesOrReplacesFigureZero)
{
    CFigFile doc;
    const float a[3] = {1, 2, 3};
    const VOQ::SColor c[1] = {VOQ::SColor(9, 8, 7)};
    // Figure 0 gets three X floats, three Y floats, no Z and one colour. Two float arrays take 24
    // of the 27 bytes and the colour takes the rest.
    ASSERT_TRUE((doc.ReadBuffer<float, float, float>(VOQ::FIG_CURVE, a, 3, a, 3, nullptr, 0, c, 1)));
    EXPECT_EQ(doc.GetHeader(0)->dataSize, 27);
    doc.SetFigName(0, "kept");
    void* buf = doc.XPtr(0);
    const float b[3] = {4, 5, 6};
    ASSERT_TRUE(
        (doc.ReadBuffer<float, float, float>(VOQ::FIG_CURVE, b, 3, nullptr, 3, nullptr, 0, nullptr, 1)));
    // A second read of the same type and counts reuses figure 0's buffer and keeps its name.
    EXPECT_EQ(doc.XPtr(0), buf);
    EXPECT_EQ(doc.GetFigName(0), "kept");
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{4, 5, 6}));
    // The null Y array leaves channel 1 as it was.
    EXPECT_EQ(Channel(doc, 0, 1), (std::vector<float>{1, 2, 3})); // a missing array keeps its channel

    doc.AddFig(Header(5, 3, 1, 1));
    // Reading a different type replaces figure 0: its name resets to the type's and figure 1
    // stays.
    ASSERT_TRUE((doc.ReadBuffer<float, float, float>(VOQ::FIG_BAR2D, a, 3, a, 3, nullptr, 0, nullptr, 0)));
    EXPECT_EQ(doc.FigCount(), 2);
    EXPECT_EQ(doc.GetFigName(0), "Bar2D");
    EXPECT_EQ(doc.GetFigType(1), VOQ::FIG_BASICSHAPE);

    CFigFile d;
    const double v[2] = {0.25, -8};
    // Doubles give element code 8. There are 2 X, 2 Y and 1 Z, so 5 values of 8 bytes, and the two
    // colours take the remaining 6 bytes even with a null colour array.
    ASSERT_TRUE((d.ReadBuffer<double, double, double>(VOQ::FIG_BAR3D, v, 2, v, 2, v, 1, nullptr, 2)));
    const VOQ::SFigHeader* h = d.GetHeader(0);
    EXPECT_EQ(h->xType, 8);
    EXPECT_EQ(h->zType, 8);
    EXPECT_EQ(h->dataSize, 8 * 5 + 6);
    EXPECT_EQ(Channel(d, 0, 1), (std::vector<float>{0.25f, -8}));

    const int xi[2] = {3, 4};
    const unsigned char zb[2] = {200, 7};
    ASSERT_TRUE(
        (d.ReadBuffer<int, float, unsigned char>(VOQ::FIG_IMAGE, xi, 2, nullptr, 0, zb, 2, nullptr, 0)));
    // int X gives code 5 and unsigned char Z gives code 2, and Z still reads back as floats.
    EXPECT_EQ(d.GetHeader(0)->xType, 5);
    EXPECT_EQ(d.GetHeader(0)->zType, 2);
    EXPECT_EQ(Channel(d, 0, 2), (std::vector<float>{200, 7}));
}

TEST(FigArrays, ReadBufferFromHeaders)
{
    CFigFile doc;
    for (int k = 0; k < 3; ++k) doc.AddFig(Header(5, 3, 1, 1));
    doc.SetFigName(2, "third");
    VOQ::SFigHeader h[2] = {Header(3, 2, 2, 2), Header(5, 3, 1, 1)};
    h[0].dataSize = 24;
    // The stated dataSize is 99, yet the read succeeds.
    h[1].dataSize = 99; // disagrees with the counts
    const float data0[6] = {1, 2, 3, 4, 5, 6};
    const float data1[5] = {};
    const void* bufs[2] = {data0, data1};
    ASSERT_TRUE(doc.ReadBuffer(h, bufs, 2));
    ASSERT_EQ(doc.FigCount(), 2);
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_HEIGHTMAP);
    EXPECT_EQ(Channel(doc, 0, 2), (std::vector<float>{5, 6}));
    // The name set on the old third figure is expected on figure 1.
    EXPECT_EQ(doc.GetFigName(1), "third");
    EXPECT_EQ(doc.GetHeader(1)->figCount, 2);

    VOQ::SFigHeader bad = Header(3, 2, 2, 2, 0, 9);
    // A header built with 9 as its sixth argument is refused. Zero headers with null pointers are
    // accepted.
    EXPECT_FALSE(doc.ReadBuffer(&bad, bufs, 1));
    EXPECT_TRUE(doc.ReadBuffer(nullptr, nullptr, 0));
}

// Many headers at once: a same-type replacement keeps the figure's settings,
// another type resets them, the selection stays, and every count is the
// final one, also when a later header stops the read.
TEST(FigArrays, ReadBufferFromManyHeadersKeepsSettingsAndCounts)
{
    CFigFile doc;
    VOQ::SFigHeader curve = Header(2, 0, 2, 0);
    curve.dataSize = 8;
    for (int k = 0; k < 4; ++k) doc.AddFig(curve);
    doc.SetFigName(1, "kept");
    doc.SetFigName(2, "gone");
    doc.SetSel(3);
    const int n = 300;
    // 300 headers, all 12-byte curves except two. Header 0 is a copy of the current figure 0, and
    // header 2 is a height map replacing the figure named "gone".
    std::vector<VOQ::SFigHeader> h(n, Header(2, 0, 3, 0));
    for (VOQ::SFigHeader& e : h) e.dataSize = 12;
    h[0] = *doc.GetHeader(0);
    h[2] = Header(3, 2, 2, 2);
    h[2].dataSize = 24;
    std::vector<std::vector<float>> data(n, std::vector<float>(6));
    std::vector<const void*> bufs;
    for (int k = 0; k < n; ++k) {
        // Each figure's first value is its index, so every figure can be told apart after the
        // read.
        data[k][0] = static_cast<float>(k);
        bufs.push_back(data[k].data());
    }
    ASSERT_TRUE(doc.ReadBuffer(h.data(), bufs.data(), n));
    ASSERT_EQ(doc.FigCount(), n);
    EXPECT_EQ(doc.GetFigName(1), "kept");
    EXPECT_NE(doc.GetFigName(2), "gone");
    EXPECT_EQ(doc.GetFigType(2), VOQ::FIG_HEIGHTMAP);
    EXPECT_EQ(doc.GetSel(), 3);
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(doc.GetHeader(k)->figCount, n) << k;
        // A height map holds the index in X, the other figures in channel 1.
        EXPECT_EQ(doc.GetFigType(k) == VOQ::FIG_HEIGHTMAP ? XFloats(doc, k)[0] : Channel(doc, k, 1)[0],
                  static_cast<float>(k))
            << k;
    }

    CFigFile cut;
    // An invalid fourth header stops the read after three figures, and each of those already
    // counts 3.
    h[3] = Header(3, 2, 2, 2, 0, 9); // not a valid header
    EXPECT_FALSE(cut.ReadBuffer(h.data(), bufs.data(), n));
    ASSERT_EQ(cut.FigCount(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(cut.GetHeader(k)->figCount, 3) << k;
}

TEST(FigArrays, CurvesAndHeightMaps)
{
    CFigFile doc;
    const float y[2] = {1, 2}, z[2] = {3, 4};
    ASSERT_TRUE(doc.ReadCurve(nullptr, y, z, 2, false));
    // A null X array gives xCount 0.
    EXPECT_EQ(doc.GetHeader(0)->xCount, 0);
    EXPECT_EQ(Channel(doc, 0, 2), (std::vector<float>{3, 4}));
    doc.SetTitle(0, "changed");
    // Appending adds a second figure and keeps figure 0's title.
    ASSERT_TRUE(doc.ReadCurve(y, y, nullptr, 2, true));
    EXPECT_EQ(doc.FigCount(), 2);
    EXPECT_EQ(doc.GetTitle(0), "changed");
    // An X array alone is refused, and the count stays 2.
    EXPECT_FALSE(doc.ReadCurve(y, nullptr, nullptr, 2, false));
    EXPECT_EQ(doc.FigCount(), 2);

    const float hts[6] = {9, 8, 7, 6, 5, 4};
    // A 3x2 height map replaces every figure with one. X holds the columns 0..2, channel 2 the
    // rows 0..1, and channel 1 the six heights.
    ASSERT_TRUE(doc.ReadHMap(hts, 3, 2));
    ASSERT_EQ(doc.FigCount(), 1);
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(Channel(doc, 0, 2), (std::vector<float>{0, 1}));
    EXPECT_EQ(Channel(doc, 0, 1), (std::vector<float>(hts, hts + 6)));
    EXPECT_FALSE(doc.ReadHMap(hts, 0, 2));
    // Zero width, and 65536² cells, are both refused without changing the document.
    EXPECT_FALSE(doc.ReadHMap(hts, 65536, 65536)); // more cells than a figure holds
    EXPECT_EQ(doc.FigCount(), 1);
}

TEST(FigArrays, Histograms)
{
    CFigFile doc;
    ASSERT_TRUE(doc.ReadHisto1V(Tokens("5 5\n5"), 2, 0, 0, true));
    // Three equal values of 5 in 2 bins give bins centred at 4.75 and 5.25, with all 100 percent
    // in the upper one.
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{4.75f, 5.25f}));
    EXPECT_EQ(Channel(doc, 0, 1), (std::vector<float>{0, 100}));
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_BAR2D);

    ASSERT_TRUE(doc.ReadHisto1V(Tokens("a b 3"), 3, 0, 3, false));
    // Expects two thirds in the first bin and one third in the last.
    EXPECT_EQ(Channel(doc, 0, 1), (std::vector<float>{200.0f / 3, 0, 100.0f / 3}));
    // Input with no values fails and keeps the one figure.
    EXPECT_FALSE(doc.ReadHisto1V(Tokens("\n"), 3, 0, 3, false));
    EXPECT_EQ(doc.FigCount(), 1);

    ASSERT_TRUE(doc.ReadHisto2V(Tokens("0 0\n1 1\nalone"), 4, 0, 0, 4, 0, 0, true));
    // Only the two occupied cells appear, 50 percent each, both centred at 0.125 and 0.875. The
    // lone token "alone" is not counted.
    ASSERT_EQ(doc.GetHeader(0)->xCount, 2);
    EXPECT_EQ(Channel(doc, 0, 1), (std::vector<float>{50, 50}));
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{0.125f, 0.875f}));
    EXPECT_EQ(Channel(doc, 0, 2), (std::vector<float>{0.125f, 0.875f}));
    // Lines with a single value each are refused.
    EXPECT_FALSE(doc.ReadHisto2V(Tokens("1\n2"), 4, 0, 1, 4, 0, 1, false));
}

TEST(FigArrays, PointCloudWithoutSurfaceKeepsThePoints)
{
    CFigFile doc;
    // Two points: no surface can be made; the points stay, edges kept.
    ASSERT_TRUE(doc.ReadPtc(Tokens("1 2 3\n4 5 6\nshort line"), 8, 1.0f, false));
    ASSERT_EQ(doc.FigCount(), 1);
    EXPECT_EQ(doc.GetFigName(0), "Point cloud");
    // The two points are stored with their second and third coordinates swapped. The short line is
    // skipped.
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{1, 3, 2, 4, 6, 5}));
    EXPECT_TRUE(doc.GetFigInfo(0)->showEdge);
    EXPECT_FALSE(doc.GetSharedInfo().lighting);
    // One point with a surface request fails.
    EXPECT_FALSE(doc.ReadPtc(Tokens("1 2 3"), 8, 1.0f, true));
}

TEST(FigArrays, PointCloudOfASphereGetsASurface)
{
    std::string text;
    // 800 points on the unit sphere: 20 rings of 40 points, with ring angles offset by half a step
    // from the poles.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 40; ++j) {
            const double t = M_PI * (i + 0.5) / 20, p = 2 * M_PI * j / 40;
            text += std::to_string(std::sin(t) * std::cos(p)) + " " +
                    std::to_string(std::sin(t) * std::sin(p)) + " " + std::to_string(std::cos(t)) + "\n";
        }
    CFigFile doc;
    ASSERT_TRUE(doc.ReadPtc(Tokens(text), 8, 2.0f, false));
    // The surface figure comes before the point cloud and is selected. Lighting and fixed aspect
    // are switched on.
    ASSERT_EQ(doc.FigCount(), 2);
    EXPECT_EQ(doc.GetFigName(0), "Surface");
    EXPECT_EQ(doc.GetFigName(1), "Point cloud");
    EXPECT_EQ(doc.GetSel(), 0);
    EXPECT_EQ(doc.GetHeader(0)->xCount % 9, 0);
    EXPECT_EQ(doc.GetFigInfo(0)->surfColorTable, 11);
    EXPECT_FALSE(doc.GetFigInfo(1)->showEdge);
    EXPECT_TRUE(doc.GetSharedInfo().lighting);
    EXPECT_TRUE(doc.GetSharedInfo().fixedAspect);
}

TEST(FigArrays, Images)
{
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    doc.SetTitle(0, "stays");
    const unsigned char rgb[6] = {1, 2, 3, 4, 5, 6};
    // A 2x1 RGB image replaces a figure of the same type and keeps its title. X holds width and
    // height as ints, and Z holds the raw bytes.
    ASSERT_TRUE(doc.ReadImage(rgb, 2, 1, false));
    ASSERT_EQ(doc.FigCount(), 1);
    EXPECT_EQ(doc.GetTitle(0), "stays");
    const int* size = static_cast<const int*>(doc.XPtr(0));
    EXPECT_EQ(size[0], 2);
    EXPECT_EQ(size[1], 1);
    EXPECT_EQ(Channel(doc, 0, 1), (std::vector<float>{1, 1}));
    EXPECT_EQ(std::memcmp(doc.ZPtr(0), rgb, 6), 0);
    // Zero width, and an image too large for a figure, both fail and leave the document as it was.
    EXPECT_FALSE(doc.ReadImage(rgb, 0, 1, true));
    EXPECT_FALSE(doc.ReadImage(rgb, 65536, 65536, true));
    EXPECT_EQ(doc.FigCount(), 1);
}
