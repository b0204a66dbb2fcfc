/*
 * Tests the raw binary and text-matrix picture readers and writers. ImgSaveRaw writes the pixels
 * of a rectangle clipped to the image, and ImgReadRaw reads them back, from a byte offset, into
 * the same rectangle. ImgSaveASCII writes rows of floats as text, and ImgReadASCII parses them
 * back along with the width and height it finds. Each test works in its own TempDir, and
 * CerrCapture collects what the readers print so the exact message can be compared. The last test
 * passes each writer, as a lambda over a wide path, to ExpectSaveKeepsWhatWasThere.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "ImageTestUtil.h"
#include "support/SaveFailure.h"
#include "voq/image/RawFile.h"
#include "voq/image/Zr3File.h"

using namespace imgtest;
using VOQ::CRect;

TEST(RawFile, RegionRoundTripAndOffsets)
{
    TempDir dir;
    std::vector<short> buf(16);
    // i*257 puts the same byte in both halves of each short, for example 5*257 = 0x0505, so the
    // byte checks below hold on either byte order.
    for (int i = 0; i < 16; ++i) buf[i] = static_cast<short>(i * 257);
    // The rectangle (1,1,3,3) covers columns 1 and 2 of rows 1 and 2, so four shorts or 8 bytes
    // are saved.
    ASSERT_TRUE(VOQ::ImgSaveRaw(buf.data(), 4, 4, CRect<int>(1, 1, 3, 3), dir.WPath("r.raw").c_str()));
    const std::string bytes = ReadBytes(dir.Path("r.raw"));
    ASSERT_EQ(bytes.size(), 8u);
    // The first saved short is buf[5] (row 1, column 1), and byte 6 starts the fourth short,
    // buf[10] (row 2, column 2).
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), (5 * 257) & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]), (10 * 257) & 0xFF);

    // Filling with -7 shows that the read writes only inside the rectangle and leaves every other
    // pixel as it was.
    std::vector<short> back(16, -7);
    ASSERT_TRUE(VOQ::ImgReadRaw(back.data(), 4, 4, CRect<int>(1, 1, 3, 3), dir.WPath("r.raw").c_str(), 0));
    for (int i = 0; i < 16; ++i) {
        // A pixel is inside when both its column (i % 4) and its row (i / 4) are 1 or 2.
        const bool inside = (i % 4 == 1 || i % 4 == 2) && (i / 4 == 1 || i / 4 == 2);
        EXPECT_EQ(back[i], inside ? buf[i] : -7) << i;
    }

    CerrCapture cap;
    std::vector<short> keep(16, -7);
    // Offset 1 leaves only 7 of the file's 8 bytes for an 8-byte region, and a negative offset is
    // refused as well; neither read may change the buffer.
    EXPECT_FALSE(VOQ::ImgReadRaw(keep.data(), 4, 4, CRect<int>(1, 1, 3, 3), dir.WPath("r.raw").c_str(), 1));
    EXPECT_FALSE(VOQ::ImgReadRaw(keep.data(), 4, 4, CRect<int>(1, 1, 3, 3), dir.WPath("r.raw").c_str(), -2));
    EXPECT_EQ(keep, std::vector<short>(16, -7));
    // rfind with position 0 returns 0 only when the captured text begins with the message.
    EXPECT_EQ(cap.Text().rfind("[ImgReadRaw] File length error: ", 0), 0u);

    // A 20-byte file read at offset 12 uses bytes 12 to 19.
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(static_cast<char>(i));
    WriteBytes(dir.Path("t.raw"), twenty);
    std::vector<unsigned char> u(8, 0);
    // A 4x2 rectangle of bytes needs 8 bytes, and 20 - 12 = 8 fits exactly.
    ASSERT_TRUE(VOQ::ImgReadRaw(u.data(), 4, 2, CRect<int>(0, 0, 4, 2), dir.WPath("t.raw").c_str(), 12));
    EXPECT_EQ(u, (std::vector<unsigned char>{12, 13, 14, 15, 16, 17, 18, 19}));

    // Two negative extents clip to nothing: no read, no change.
    std::vector<unsigned char> none(8, 3);
    ASSERT_TRUE(VOQ::ImgReadRaw(none.data(), 4, 2, CRect<int>(4, 2, 0, 0), dir.WPath("t.raw").c_str(), 0));
    EXPECT_EQ(none, std::vector<unsigned char>(8, 3));
    // The rectangle lies wholly outside the 4x2 image and clips to nothing, yet the save succeeds
    // and leaves an empty file.
    ASSERT_TRUE(VOQ::ImgSaveRaw(none.data(), 4, 2, CRect<int>(9, 9, 12, 12), dir.WPath("e.raw").c_str()));
    EXPECT_EQ(ReadBytes(dir.Path("e.raw")), "");

    EXPECT_FALSE(VOQ::ImgReadRaw(u.data(), 4, 2, CRect<int>(0, 0, 4, 2), dir.WPath("missing").c_str(), 0));
    EXPECT_NE(cap.Text().find("[ImgReadRaw] Failed to open: "), std::string::npos);
    // /dev/full opens but fails every write, so this checks that a write error, and not only an
    // open error, makes the save fail.
    EXPECT_FALSE(VOQ::ImgSaveRaw(u.data(), 4, 2, CRect<int>(0, 0, 4, 2), L"/dev/full"));
    EXPECT_NE(cap.Text().find("[ImgSaveRaw] Failed to save: /dev/full\n"), std::string::npos);
}

TEST(RawFile, TextMatrixWriteAndReadBack)
{
    TempDir dir;
    const float row[4] = {1.5f, -2.f, 100000.f, 1000000.f};
    ASSERT_TRUE(VOQ::ImgSaveASCII(row, 4, 1, CRect<int>(0, 0, 4, 1), dir.WPath("a.asc").c_str()));
    // The expected text fixes the format: each value is followed by one space, each row ends in a
    // newline, and 1000000 is written as 1e+06.
    EXPECT_EQ(ReadBytes(dir.Path("a.asc")), "1.5 -2 100000 1e+06 \n");

    // A negative first value, and one with a leading point, read as written.
    const float neg[4] = {-1.5f, 2.f, 3.f, 4.f};
    ASSERT_TRUE(VOQ::ImgSaveASCII(neg, 2, 2, CRect<int>(0, 0, 2, 2), dir.WPath("n.asc").c_str()));
    std::vector<float> v;
    int w = -1, h = -1;
    ASSERT_TRUE(VOQ::ImgReadASCII(dir.WPath("n.asc").c_str(), &v, &w, &h));
    EXPECT_EQ(v, (std::vector<float>{-1.5f, 2.f, 3.f, 4.f}));
    // The values start with a bare point, ".5" and "-.25", with no leading digit.
    WriteBytes(dir.Path("p.asc"), ".5 1\n-.25 2\n");
    ASSERT_TRUE(VOQ::ImgReadASCII(dir.WPath("p.asc").c_str(), &v, &w, &h));
    EXPECT_EQ(v, (std::vector<float>{0.5f, 1.f, -0.25f, 2.f}));
}

TEST(RawFile, TextMatrixKeepsEveryFloat)
{
    // Six digits would move most of these: values over the whole float
    // range, subnormals and -0 among them, from random bit patterns and
    // from random magnitudes near 1.
    TempDir dir;
    // 37 * 11 = 407 values are made for each seed.
    const int w = 37, h = 11;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 bits(seed);
        std::minstd_rand near1(seed);
        std::uniform_real_distribution<float> mantissa(-1, 1);
        std::uniform_int_distribution<int> scale(-8, 8);
        std::vector<float> img;
        while (img.size() < static_cast<size_t>(w * h)) {
            float v;
            // Odd positions take raw 32-bit patterns, which can be any float, including
            // subnormals. Even positions take a value in (-1, 1) scaled by 2^-8 to 2^8.
            if (img.size() % 2) {
                const std::uint32_t b = static_cast<std::uint32_t>(bits());
                std::memcpy(&v, &b, sizeof v);
            } else {
                v = std::ldexp(mantissa(near1), scale(near1));
            }
            // Patterns that decode to NaN or infinity are dropped, and the loop runs until 407
            // finite values are collected.
            if (std::isfinite(v)) img.push_back(v);
        }
        // These three odd positions are overwritten so that -0, the smallest subnormal and the
        // largest float appear for every seed.
        img[5] = -0.0f;
        img[7] = std::numeric_limits<float>::denorm_min();
        img[9] = std::numeric_limits<float>::max();
        ASSERT_TRUE(VOQ::ImgSaveASCII(img.data(), w, h, CRect<int>(0, 0, w, h), dir.WPath("f.asc").c_str()));
        std::vector<float> back;
        int bw = 0, bh = 0;
        ASSERT_TRUE(VOQ::ImgReadASCII(dir.WPath("f.asc").c_str(), &back, &bw, &bh));
        ASSERT_EQ(bw, w);
        ASSERT_EQ(bh, h);
        // memcmp compares the bits, so -0 read back as +0 fails here, which == would accept.
        for (size_t i = 0; i < img.size(); ++i)
            ASSERT_EQ(std::memcmp(&img[i], &back[i], sizeof(float)), 0)
                << "seed " << seed << ": " << img[i] << " read back as " << back[i];
    }
}

TEST(RawFile, TextMatrixLayouts)
{
    TempDir dir;
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        int w, h;
        const char* message;
    };
    const Case cases[] = {
        {"lf", "1 2 3\n4 5 6\n", true, 3, 2, ""},
        {"crlf", "1 2 3\r\n4 5 6\r\n", true, 3, 2, ""},
        {"blank line between", "1 2 3\n\n  \t\n4 5 6\n", true, 3, 2, ""},
        {"no final lf", "1\t2 3\n4 5 6", true, 3, 2, ""},
        {"heading", "Values of the scan\n1 2 3\n4 5 6\n", true, 3, 2, ""},
        {"short second line", "1 2 3\n4 5\n", false, 0, 0,
         "[ImgReadASCII] Line 2 has different number of elements from previous lines.\n"},
        {"short last line without lf", "1 2 3\n4 5", false, 0, 0,
         "[ImgReadASCII] Line 2 has different number of elements from previous lines.\n"},
        {"white space only", " \n\t\r\n", false, 0, 0, "[ImgReadASCII] No data detected.\n"},
        {"letters only", "abc def\n", false, 0, 0, "[ImgReadASCII] No data detected.\n"},
        {"empty", "", false, 0, 0, "[ImgReadASCII] No data detected.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path("m.asc"), c.text);
        // v starts holding one value and w, h start at -1, so the checks show that a failure
        // empties v and sets 0x0, and that a success replaces v rather than appending to it.
        std::vector<float> v{9.f};
        int w = -1, h = -1;
        // A fresh capture for each case makes the comparison cover only that case's messages.
        CerrCapture cap;
        EXPECT_EQ(VOQ::ImgReadASCII(dir.WPath("m.asc").c_str(), &v, &w, &h), c.ok);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(cap.Text(), c.message);
        if (c.ok)
            EXPECT_EQ(v, (std::vector<float>{1, 2, 3, 4, 5, 6}));
        else
            EXPECT_TRUE(v.empty());
    }

    // Every token is one value: letters count as 0, "1,5" as 1.
    WriteBytes(dir.Path("t.asc"), "7 x 1,5\n");
    std::vector<float> v;
    int w = 0, h = 0;
    ASSERT_TRUE(VOQ::ImgReadASCII(dir.WPath("t.asc").c_str(), &v, &w, &h));
    // Parsing of "1,5" stops at the comma, giving 1.
    EXPECT_EQ(v, (std::vector<float>{7, 0, 1}));

    CerrCapture cap;
    EXPECT_FALSE(VOQ::ImgReadASCII(dir.WPath("none.asc").c_str(), &v, &w, &h));
    // Opening a missing file fails, and the message begins with this prefix.
    EXPECT_EQ(cap.Text().rfind("[ImgReadASCII] Failed to open: ", 0), 0u);
}

TEST(RawFile, TextMatrixReadsBackWhateverValueComesFirst)
{
    // Depth maps mark missing pixels with NaN, often from the first corner.
    TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float first;
        int w, h;
    };
    const Case cases[] = {
        {"nan row", nan, 4, 1},      {"nan rows", nan, 3, 3},    {"inf row", inf, 4, 1},
        {"inf rows", inf, 3, 2},     {"-inf row", -inf, 4, 1},   {"-inf rows", -inf, 2, 3},
        {"number row", -2.5f, 4, 1}, {"number rows", 7.f, 3, 2}, {"nan alone", nan, 1, 1},
    };
    // NaN never equals itself, so two NaNs count as the same through isnan.
    auto same = [](float a, float b) { return std::isnan(a) ? std::isnan(b) : a == b; };
    for (const Case& c : cases) {
        // Each case is checked with no heading, a plain heading line and a CRLF heading; the
        // heading is put before the saved text below.
        for (const char* heading : {"", "Depth map (missing pixels marked)\n", "information\r\n"}) {
            SCOPED_TRACE(std::string(c.name) + " / heading \"" + heading + "\"");
            std::vector<float> img(static_cast<size_t>(c.w * c.h));
            // From index 1, every third pixel is NaN and the others are 0.5 * i; img[0] then takes
            // the case's value, so the first value in the data is NaN, an infinity or a number.
            for (size_t i = 0; i < img.size(); ++i) img[i] = i % 3 == 1 ? nan : 0.5f * static_cast<float>(i);
            img[0] = c.first;
            ASSERT_TRUE(VOQ::ImgSaveASCII(img.data(), c.w, c.h, CRect<int>(0, 0, c.w, c.h),
                                          dir.WPath("m.asc").c_str()));
            WriteBytes(dir.Path("m.asc"), heading + ReadBytes(dir.Path("m.asc")));
            std::vector<float> back;
            int w = 0, h = 0;
            CerrCapture cap;
            EXPECT_TRUE(VOQ::ImgReadASCII(dir.WPath("m.asc").c_str(), &back, &w, &h)) << cap.Text();
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
            EXPECT_EQ(back.size(), img.size());
            // When the sizes differ, the element loop is skipped so that back is never indexed
            // past its end.
            if (back.size() != img.size()) continue;
            for (size_t i = 0; i < img.size(); ++i)
                EXPECT_TRUE(same(img[i], back[i])) << i << ": " << back[i];
        }
    }

    // Words that only begin like a number stay heading text; whole ones in
    // any letter case are values.
    WriteBytes(dir.Path("w.asc"), "nanometres infinite -\nNaN -Infinity +inf 1\n");
    std::vector<float> v;
    int w = 0, h = 0;
    // The first line is skipped as a heading. The second gives four values, NaN, -inf, +inf and 1,
    // so the matrix is 4x1.
    ASSERT_TRUE(VOQ::ImgReadASCII(dir.WPath("w.asc").c_str(), &v, &w, &h));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(std::isnan(v[0]));
    EXPECT_EQ(v[1], -inf);
    EXPECT_EQ(v[2], inf);
    EXPECT_EQ(v[3], 1.f);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 1);
}

TEST(RawFile, TextMatrixHeadingWithNonFiniteWordsIsSkipped)
{
    // A whole "nan" or "inf" word is a value only where a line of values
    // begins; in a heading it is text like any other.
    TempDir dir;
    struct Case {
        const char* text;
        int w, h;
        bool firstNan;
    };
    // In the first three cases the heading's nan and inf words must be skipped, so v[0] is 1. In
    // the last two the first value line begins with nan ("-nan" or "nan"), so v[0] is NaN.
    const Case cases[] = {
        {"NaN marks missing pixels\n1 2\n3 4\n", 2, 2, false},
        {"Missing pixels: nan\n1 2\n3 4\n", 2, 2, false},
        {"Depth map, inf = no hit\n1 2 3\n", 3, 1, false},
        {"Inf. data\n-nan 2\n+inf 4\n", 2, 2, true},
        {"heading\n  nan 1,5 2\n3 4 5\n", 3, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteBytes(dir.Path("m.asc"), c.text);
        std::vector<float> v;
        int w = 0, h = 0;
        CerrCapture cap;
        EXPECT_TRUE(VOQ::ImgReadASCII(dir.WPath("m.asc").c_str(), &v, &w, &h)) << cap.Text();
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(v.size(), static_cast<size_t>(c.w * c.h));
        // Skipping here keeps v[0] from being read when the sizes already disagree.
        if (v.size() != static_cast<size_t>(c.w * c.h)) continue;
        EXPECT_EQ(std::isnan(v[0]), c.firstNan);
        if (!c.firstNan) EXPECT_EQ(v[0], 1.f);
    }
}

// The picture writers of our own, failing half-way over an existing file,
// over no file, and saving plainly over one.
TEST(ImageSaves, FailuresKeepTheOldFile)
{
    TempDir dir;
    const int w = 200, h = 100;
    // A 200x100 image whose values repeat with period 97 in steps of 0.25.
    std::vector<float> img(w * h);
    for (int i = 0; i < w * h; ++i) img[i] = static_cast<float>(i % 97) * 0.25f;
    const CRect<int> all(0, 0, w, h);
    // stderr is captured for the whole block so the writers' failure messages don't print; the
    // text is thrown away below.
    testing::internal::CaptureStderr();
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir.Path("raw"), "i.raw",
        [&](const std::wstring& p) { return VOQ::ImgSaveRaw(img.data(), w, h, all, p.c_str()); }, 4096);
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir.Path("txt"), "i.txt",
        [&](const std::wstring& p) { return VOQ::ImgSaveASCII(img.data(), w, h, all, p.c_str()); }, 4096);
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir.Path("zr3"), "i.flt",
        [&](const std::wstring& p) { return VOQ::ImgSaveZr3(img.data(), w, h, all, p.c_str()); }, 4096);
    testing::internal::GetCapturedStderr();
}
