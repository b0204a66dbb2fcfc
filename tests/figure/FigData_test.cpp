// The figure data file: layout, round trip, and hostile files.
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"

using figtest::Header;
using figtest::TempFile;
using VOQ::CFigFile;
using VOQ::SFigHeader;

namespace {

// Serialises one header into its 48-byte form.
std::string Packed(const SFigHeader& h)
{
    unsigned char b[48];
    h.Pack(b);
    return std::string(reinterpret_cast<char*>(b), 48);
}

// A document of a float BasicShape figure with colours and a byte HeightMap.
CFigFile TwoFigures()
{
    CFigFile doc;
    doc.AddFig(Header(5, 6, 1, 1, 2));
    float* x = static_cast<float*>(doc.XPtr(0));
    for (int k = 0; k < 6; ++k) x[k] = 0.5f * k;
    static_cast<float*>(doc.ZPtr(0))[0] = 4.0f;
    // Two colours of three bytes each for figure 0.
    std::memcpy(doc.CPtr(0), "\x01\x02\x03\x04\x05\x06", 6);
    doc.AddFig(Header(3, 2, 4, 2, 0, 2, 8, 3));
    auto* b = static_cast<unsigned char*>(doc.XPtr(1));
    // Fills figure 1's block with the pattern k·7 so any byte out of place shows.
    for (int k = 0; k < doc.DataByteSize(1); ++k) b[k] = static_cast<unsigned char>(k * 7);
    doc.EnableLighting(true);
    return doc;
}

std::string ReadAll(const TempFile& f)
{
    std::ifstream is(f.Path(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(FigData, SaveWritesHeadersThenBlocksAndOpenRestoresThem)
{
    CFigFile doc = TwoFigures();
    doc.SetFigName(0, "renamed");
    TempFile f("two.fgd");
    ASSERT_TRUE(doc.SaveFGD(f.W().c_str()));
    const std::string bytes = ReadAll(f);
    const int b0 = doc.DataByteSize(0), b1 = doc.DataByteSize(1);
    // The file holds two 48-byte headers, 96 bytes in all, followed by each figure's block in
    // order.
    ASSERT_EQ(bytes.size(), size_t(96 + b0 + b1));
    for (int i = 0; i < 2; ++i) {
        SFigHeader h;
        h.Unpack(reinterpret_cast<const unsigned char*>(bytes.data()) + 48 * i);
        EXPECT_EQ(h.headerSize, 48);
        EXPECT_EQ(h.figCount, 2);
        EXPECT_EQ(h.dataSize, doc.DataByteSize(i));
    }
    // Both data blocks are compared byte for byte, at their offsets after the headers.
    EXPECT_EQ(std::memcmp(bytes.data() + 96, doc.XPtr(0), b0), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 96 + b0, doc.XPtr(1), b1), 0);

    CFigFile back;
    ASSERT_TRUE(back.OpenFGD(f.W().c_str()));
    ASSERT_EQ(back.FigCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // Opening restores headers and data exactly. Names and lighting are not stored in the
        // file, so they reset.
        EXPECT_EQ(std::memcmp(back.GetHeader(i), doc.GetHeader(i), 48), 0);
        ASSERT_EQ(back.DataByteSize(i), doc.DataByteSize(i));
        EXPECT_EQ(std::memcmp(back.XPtr(i), doc.XPtr(i), doc.DataByteSize(i)), 0);
    }
    // Settings are the defaults of the types, the view reset.
    EXPECT_EQ(back.GetFigName(0), "BasicShape");
    EXPECT_FALSE(back.GetSharedInfo().lighting);
}

// Hostile and malformed files. "keeps" means the document still holds its
// figure; every other failure leaves it empty.
TEST(FigData, HostileFilesFailWithoutPartialDocuments)
{
    SFigHeader good = Header(3, 2, 2, 2);
    good.figCount = 1;
    const std::string block(24, '\x11');
    auto with = [&](auto change) {
        SFigHeader h = good;
        change(h);
        return h;
    };
    SFigHeader two = good;
    two.figCount = 2;
    SFigHeader three = good;
    three.figCount = 3;
    struct Case {
        const char* what;
        std::string bytes;
        bool keeps;
    };
    // In the "keeps" cases OpenFGD fails while the document still holds its figure. In the other
    // cases it is emptied, including on overflow-sized counts and short blocks.
    const Case cases[] = {
        {"empty file", "", true},
        {"short first header", Packed(good).substr(0, 40), true},
        {"X element code 9", Packed(with([](SFigHeader& h) { h.xType = 9; })) + block, true},
        {"header size 64", Packed(with([](SFigHeader& h) { h.headerSize = 64; })) + block, true},
        {"header size 40", Packed(with([](SFigHeader& h) { h.headerSize = 40; })) + block, true},
        {"figure count 0", Packed(with([](SFigHeader& h) { h.figCount = 0; })) + block, false},
        {"three announced, two there", Packed(three) + Packed(three) + block + block, false},
        {"huge figure count", Packed(with([](SFigHeader& h) { h.figCount = 0x7fffffff; })) + block, false},
        {"second header invalid",
         Packed(two) + Packed(with([](SFigHeader& h) { h.zType = 0; })) + block + block, false},
        {"block shorter than announced", Packed(good) + block.substr(0, 23), false},
        {"block of 2 GiB", Packed(with([](SFigHeader& h) { h.yCount = 0x20000000; })) + block, false},
        {"negative count", Packed(with([](SFigHeader& h) { h.xCount = -4; })) + block, false},
        {"negative colour count", Packed(with([](SFigHeader& h) { h.colorCount = -8; })) + block, false},
        {"all counts zero", Packed(with([](SFigHeader& h) { h.xCount = h.yCount = h.zCount = 0; })), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile f("hostile.fgd", c.bytes);
        CFigFile doc;
        // Each case starts from one type-5 figure, so whether it is kept can be seen.
        doc.AddFig(Header(5, 3, 1, 1));
        EXPECT_FALSE(doc.OpenFGD(f.W().c_str()));
        EXPECT_EQ(doc.FigCount(), c.keeps ? 1 : 0);
        if (c.keeps) { EXPECT_EQ(doc.GetFigType(0), 5); }
    }
    // The well-formed counterpart reads.
    TempFile f("fine.fgd", Packed(two) + Packed(two) + block + block);
    CFigFile doc;
    EXPECT_TRUE(doc.OpenFGD(f.W().c_str()));
    EXPECT_EQ(doc.FigCount(), 2);
}

TEST(FigData, MissingFileAndEmptyDocument)
{
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    // A file that cannot be opened leaves the document as it was.
    EXPECT_FALSE(doc.OpenFGD(L"/nonexistent/folder/x.fgd"));
    EXPECT_EQ(doc.FigCount(), 1);
    CFigFile empty;
    TempFile f("empty.fgd");
    // An empty document refuses to save.
    EXPECT_FALSE(empty.SaveFGD(f.W().c_str()));
}

TEST(FigData, WriteFailureIsReported)
{
    CFigFile doc = TwoFigures();
    testing::internal::CaptureStderr();
    // /dev/full opens but refuses writes. Both this failure and a missing folder are reported on
    // stderr.
    EXPECT_FALSE(doc.SaveFGD(L"/dev/full"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[CFigFile::SaveFGD] Failed to save: /dev/full"),
              std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.SaveFGD(L"/nonexistent/folder/x.fgd"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[CFigFile::SaveFGD] Failed to save: "),
              std::string::npos);
}

TEST(FigData, ShapeFiguresOfAFileShareOneBudget)
{
    using figtest::Copies;
    using figtest::SolidsFig;
    // Spheres of 1414 steps make 999,698 points, of 1000 steps 500,000, of
    // 3 steps 9; a figure admits solids up to a million points, the rest
    // left out and not counted.
    const auto capped = SolidsFig({1414});
    // Four figures of 2 × 500,000 points make exactly 4,000,000, the limit the error names.
    // Sixteen capped spheres, five int32 copies, or one extra 9-point sphere exceed it. Solids
    // past a figure's million are not counted, and a figure the scene does not read counts
    // nothing.
    const auto million = SolidsFig({1000, 1000});
    std::vector<figtest::SShapeFig> past = Copies(million, 4);
    past.push_back(SolidsFig({3}));
    // A second group code without a group start: the scene does not read the
    // figure and builds none of its spheres.
    figtest::SShapeFig unread = capped;
    const float code = static_cast<float>(VOQ::PRIM_SPHERE);
    // An extra sphere code without a group start makes the scene skip this figure. zCount and
    // dataSize grow by one 4-byte float to match.
    unread.block.append(reinterpret_cast<const char*>(&code), 4);
    ++unread.h.zCount;
    unread.h.dataSize += 4;
    struct Case {
        const char* what;
        std::vector<figtest::SShapeFig> figs;
        bool reads;
    };
    const Case cases[] = {
        {"16 figures of one capped sphere", Copies(capped, 16), false},
        {"int32 vertex channels count alike", Copies(SolidsFig({1000, 1000}, VOQ::DT_INT32), 5), false},
        {"one sphere past the budget", past, false},
        {"at the budget", Copies(million, 4), true},
        {"records a figure leaves out", Copies(SolidsFig(std::vector<int>(16, 1414)), 4), true},
        {"figures the scene does not read", Copies(unread, 16), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile f("shapes.fgd", figtest::DataFileBytes(c.figs));
        // The target starts as TwoFigures with a title, so a refused file can be shown to leave it
        // untouched.
        CFigFile doc = TwoFigures();
        doc.SetTitle(0, "kept");
        testing::internal::CaptureStderr();
        EXPECT_EQ(doc.OpenFGD(f.W().c_str()), c.reads);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.reads) {
            // On success the document holds exactly the file's figures, and figure 0's block
            // matches.
            ASSERT_EQ(doc.FigCount(), static_cast<int>(c.figs.size()));
            EXPECT_EQ(std::memcmp(doc.XPtr(0), c.figs[0].block.data(), c.figs[0].block.size()), 0);
            continue;
        }
        EXPECT_NE(
            err.find("[CFigFile::OpenFGD] The solids of the file's shape figures make more than 4000000 "
                     "surface points."),
            std::string::npos);
        // The document as it was, settings and data.
        const CFigFile was = TwoFigures();
        ASSERT_EQ(doc.FigCount(), 2);
        EXPECT_EQ(doc.GetTitle(0), "kept");
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(doc.GetFigType(i), was.GetFigType(i));
            ASSERT_EQ(doc.DataByteSize(i), was.DataByteSize(i));
            EXPECT_EQ(std::memcmp(doc.XPtr(i), was.XPtr(i), static_cast<size_t>(was.DataByteSize(i))), 0);
        }
    }
}
