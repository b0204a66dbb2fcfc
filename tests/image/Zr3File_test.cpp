/*
 * Checks the Zr3 image format end to end: a saved image is a 48-byte header followed by its pixels
 * low byte first, the region writer clips to its buffer, and a longer header is skipped on
 * reading. Malformed files fail with one message on standard error and leave the target image as
 * it was. Sizes are judged by the voxel count they form, computed without wrapping. The temporary
 * directory, raw byte read and write, header builder and error capture come from ImageTestUtil,
 * and each test sets up its own files.
 */
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "ImageTestUtil.h"
#include "voq/image/Img2D.h"
#include "voq/image/Img3D.h"
#include "voq/image/Zr3File.h"
#include "voq/image/detail/ImgSize.h"

using namespace imgtest;
using VOQ::CImg2D;
using VOQ::CRect;

namespace {

// Reads a 32-bit integer in host byte order at a byte offset; memcpy avoids a misaligned or
// aliasing read. Offsets 12 and 16 give the header's width and height.
int32_t I32At(const std::string& bytes, size_t at)
{
    int32_t v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

} // namespace

TEST(Zr3File, UnsignedShortImageSavesAsSixtyBytes)
{
    TempDir dir;
    CImg2D<unsigned short> img(3, 2);
    // Each pixel is a multiple of 0x0102, so its two bytes differ and the stored byte order shows:
    // pixel 0 is 0x0102 and must appear as 02 then 01.
    for (int i = 0; i < 6; ++i) img[i] = static_cast<unsigned short>(0x0102 * (i + 1));
    ASSERT_TRUE(img.Save(dir.WPath("a.u16").c_str()));
    const std::string bytes = ReadBytes(dir.Path("a.u16"));
    // Header size 48, data size 12 (3 x 2 pixels of 2 bytes), element size 2, width 3, height 2,
    // depth 1; with 12 data bytes the file is 60 bytes.
    std::string expect = Zr3Header(48, 12, 2, 3, 2, 1);
    for (int i = 0; i < 6; ++i) {
        expect.push_back(static_cast<char>((0x0102 * (i + 1)) & 0xFF));
        expect.push_back(static_cast<char>((0x0102 * (i + 1)) >> 8));
    }
    EXPECT_EQ(bytes, expect);

    CImg2D<unsigned short> back;
    ASSERT_TRUE(back.Open(dir.WPath("a.u16").c_str()));
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.Height(), 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], img[i]);
}

TEST(Zr3File, RegionWriterClipsToTheBuffer)
{
    TempDir dir;
    std::vector<float> buf(100);
    for (int i = 0; i < 100; ++i) buf[i] = static_cast<float>(i);
    // The region 8..20 on a 10 x 10 buffer clips to 8..10 in both directions: 2 x 2 floats, 16
    // data bytes plus 48 header bytes makes 64.
    ASSERT_TRUE(VOQ::ImgSaveZr3(buf.data(), 10, 10, CRect<int>(8, 8, 20, 20), dir.WPath("r.flt").c_str()));
    const std::string bytes = ReadBytes(dir.Path("r.flt"));
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes.substr(0, 48), Zr3Header(48, 16, 4, 2, 2, 1));
    CImg2D<float> img;
    ASSERT_TRUE(img.Open(dir.WPath("r.flt").c_str()));
    // Clipped pixels are buffer indices 8*10+8 = 88, 89, 98 and 99, whose values equal their
    // indices.
    EXPECT_EQ(std::vector<float>(img.Ptr(), img.Ptr() + 4), (std::vector<float>{88, 89, 98, 99}));

    // Whole rows go out as one block.
    ASSERT_TRUE(VOQ::ImgSaveZr3(buf.data(), 10, 10, CRect<int>(0, 3, 10, 5), dir.WPath("w.flt").c_str()));
    // Rows 3 and 4 at full width: the first pixel is index 30 and pixel 19 of the region is buffer
    // index 49.
    ASSERT_TRUE(img.Open(dir.WPath("w.flt").c_str()));
    EXPECT_EQ(img.Width(), 10);
    EXPECT_EQ(img.Height(), 2);
    EXPECT_EQ(img[0], 30.f);
    EXPECT_EQ(img[19], 49.f);

    // A region beside the buffer gives sizes 0, never negative ones.
    ASSERT_TRUE(VOQ::ImgSaveZr3(buf.data(), 10, 10, CRect<int>(30, 40, 35, 45), dir.WPath("e.flt").c_str()));
    // A file of the header alone, with width, height and data size 0; the element size stays 4 for
    // float.
    EXPECT_EQ(ReadBytes(dir.Path("e.flt")), Zr3Header(48, 0, 4, 0, 0, 1));
}

TEST(Zr3File, LongerHeaderIsSkippedAndKeepsTheImageSpacings)
{
    TempDir dir;
    std::string file =
        Zr3Header(64, 4, 1, 2, 2, 1, 0.5, 0.5, 2.0) + std::string(16, 'x') + "\x01\x02\x03\x04";
    WriteBytes(dir.Path("h64.zr3"), file);
    CImg2D<unsigned char> img;
    ASSERT_TRUE(img.Open(dir.WPath("h64.zr3").c_str()));
    EXPECT_EQ(img[0], 1);
    EXPECT_EQ(img[3], 4);
    // With a header that is not 48 bytes, the image keeps its own header size and default spacing
    // of 1.0 rather than the file's 0.5.
    EXPECT_EQ(img.Header().headerSize, 48u);
    EXPECT_EQ(img.Header().xSpacing, 1.0);

    // A 48-byte header installs the file's spacings and depth, and a copy
    // carries them.
    WriteBytes(dir.Path("h48.zr3"), Zr3Header(48, 4, 1, 2, 2, 5, 0.5, 0.25, 2.0) + "abcd");
    ASSERT_TRUE(img.Open(dir.WPath("h48.zr3").c_str()));
    CImg2D<unsigned char> copy(img);
    EXPECT_EQ(copy.Header().depth, 5);
    EXPECT_EQ(copy.Header().ySpacing, 0.25);
    // Free resets the depth to 0 but leaves the spacings, so zSpacing still reads 2.0.
    copy.Free();
    EXPECT_EQ(copy.Header().zSpacing, 2.0);
    EXPECT_EQ(copy.Header().depth, 0);
}

TEST(Zr3File, HostileFilesFailAndLeaveTheImageAlone)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const std::string px12(12, '\x07');
    // Lengths must match header size plus data size exactly, and a header size that wraps when
    // added must still show up as a length error. Element size, depth, negative sizes, headers
    // shorter than 48 bytes and pixel counts past 32 bits are data errors.
    const Case cases[] = {
        {"empty", "", "File length error"},
        {"short header", Zr3Header(48, 12, 2, 3, 2, 1).substr(0, 30), "File length error"},
        {"one byte more", Zr3Header(48, 12, 2, 3, 2, 1) + px12 + "z", "File length error"},
        {"truncated data", Zr3Header(48, 12, 2, 3, 2, 1) + px12.substr(0, 11), "File length error"},
        {"element size 4", Zr3Header(48, 12, 4, 3, 1, 1) + px12, "Image data error"},
        {"volume of 3 slices", Zr3Header(48, 12, 2, 2, 1, 3) + px12, "Image data error"},
        {"negative sizes", Zr3Header(48, 12, 2, -3, -2, 1) + px12, "Image data error"},
        {"negative depth", Zr3Header(48, 12, 2, 3, 2, -1) + px12, "Image data error"},
        {"header size 0", Zr3Header(0, 60, 2, 3, 2, 1) + px12, "Image data error"},
        {"header size 40", Zr3Header(40, 20, 2, 5, 2, 1) + px12, "Image data error"},
        {"count beyond 32 bits", Zr3Header(48, 12, 2, 0x10000, 0x10003, 1) + px12, "Image data error"},
        {"header size wraps", Zr3Header(0xFFFFFFF0u, 0x3C, 2, 3, 2, 1) + px12, "File length error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path("bad.zr3"), c.bytes);
        // Preset to 1 x 1 holding 42, so any partial load from a failed Open would show in the
        // width, element size or pixel.
        CImg2D<short> img(1, 1, 42);
        CerrCapture cap;
        EXPECT_FALSE(img.Open(dir.WPath("bad.zr3").c_str()));
        // Each message is the method tag, the reason, a colon and space, then the path and a
        // newline.
        EXPECT_NE(cap.Text().find(std::string("[CImg2D::Open] ") + c.message + ": "), std::string::npos)
            << cap.Text();
        EXPECT_NE(cap.Text().find("bad.zr3\n"), std::string::npos);
        EXPECT_EQ(img.Width(), 1);
        EXPECT_EQ(img.Header().elemSize, 2);
        EXPECT_EQ(img[0], 42);
    }

    CImg2D<short> img;
    CerrCapture cap;
    EXPECT_FALSE(img.Open(dir.WPath("missing.zr3").c_str()));
    // rfind with position 0 tests only for a prefix: the missing-file message must start the
    // captured text.
    EXPECT_EQ(cap.Text().rfind("[CImg2D::Open] Failed to open: ", 0), 0u);
}

TEST(Zr3File, ElementSizeOnlyDecidesWhatOpens)
{
    TempDir dir;
    CImg2D<float> f(2, 1, 1.0f);
    ASSERT_TRUE(f.Save(dir.WPath("f.flt").c_str()));
    CImg2D<int> i;
    ASSERT_TRUE(i.Open(dir.WPath("f.flt").c_str()));
    // Float and int are both 4 bytes, so the file opens as int and its pixel is the bit pattern of
    // 1.0f.
    EXPECT_EQ(i[0], 0x3F800000);
}

TEST(Zr3File, WritersRefuseEmptyImagesAndUnwritablePaths)
{
    TempDir dir;
    CImg2D<float> empty(4, 0);
    // An image of height 0 has nothing to write, and Save fails before creating the file.
    EXPECT_FALSE(empty.Save(dir.WPath("e.flt").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("e.flt")));

    CImg2D<float> img(2, 2);
    CerrCapture cap;
    EXPECT_FALSE(img.Save(dir.WPath("no/such/dir/x.flt").c_str()));
    EXPECT_EQ(cap.Text().rfind("[CImg2D::Save] Failed to save: ", 0), 0u);
    std::vector<float> buf(4);
    EXPECT_FALSE(VOQ::ImgSaveZr3(buf.data(), 2, 2, CRect<int>(0, 0, 2, 2), dir.WPath("no/x.flt").c_str()));
    EXPECT_NE(cap.Text().find("[ImgSaveZr3] Failed to save: "), std::string::npos);
}

TEST(Zr3File, WriteErrorsAreReportedAndThePartialFileRemoved)
{
    // /dev/full accepts the open and fails every write; it must not be removed.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    CImg2D<double> img(16, 16, 1.0);
    CerrCapture cap;
    // /dev/full accepts the open but every write fails, so Save must report the failure; the
    // existence check after it shows that removing the partial file spared the device.
    EXPECT_FALSE(img.Save(L"/dev/full"));
    EXPECT_EQ(cap.Text().rfind("[CImg2D::Save] Failed to save: /dev/full\n", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// Sizes are refused by the voxel count they make, formed without wrapping,
// never by a factor of it: a volume of depth 0 holds no voxels however wide
// its slice.
TEST(Zr3File, VolumeSizesCountTheVoxels)
{
    struct Count {
        int w, h, d;
        int64_t n; // -1: beyond INT_MAX
    };
    // Zero in any factor gives 0, however large the others. 46340 x 46341 = 2147441940 fits under
    // INT_MAX; 46341 x 46341 = 2147488281 does not.
    const Count counts[] = {
        {65536, 65537, 0, 0},
        {0, INT_MAX, INT_MAX, 0},
        {INT_MAX, 1, 1, INT_MAX},
        {1, 1, INT_MAX, INT_MAX},
        {46340, 46341, 1, 2147441940},
        {46341, 46341, 1, -1},
        {65536, 32768, 1, -1},
        {65536, 16384, 2, -1},
        {65536, 65536, 1, -1},           // 2^32 wraps to 0
        {1 << 22, 1 << 22, 1 << 22, -1}, // 2^66 wraps to 0 in 64 bits
        {INT_MAX, INT_MAX, INT_MAX, -1},
    };
    for (const Count& c : counts) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " x " << c.d);
        // Returns the voxel count, or -1 once it passes INT_MAX.
        EXPECT_EQ(VOQ::detail::PixelCountOrMinus1(c.w, c.h, c.d), c.n);
    }

    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // null: the volume opens
    };
    // With data size 0, only a true count of 0 may open; a count of 2^32 or 2^66 that wrapped to 0
    // would wrongly match the empty data.
    const Case cases[] = {
        {"depth 0 under a wide slice", Zr3Header(48, 0, 1, 65536, 65537, 0), nullptr},
        {"depth 0 under the widest slice", Zr3Header(48, 0, 1, INT_MAX, INT_MAX, 0), nullptr},
        {"slice of 2^32 voxels, data size 0", Zr3Header(48, 0, 1, 65536, 65536, 1), "Image data error"},
        {"volume of 2^32 voxels, data size 0", Zr3Header(48, 0, 1, 65536, 32768, 2), "Image data error"},
        {"volume of 2^66 voxels, data size 0", Zr3Header(48, 0, 1, 1 << 22, 1 << 22, 1 << 22),
         "Image data error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path("v.zr3"), c.bytes);
        // Preset to one voxel of 42, which a refused file must leave in place.
        VOQ::CImg3D<unsigned char> vol(1, 1, 1, 42);
        CerrCapture cap;
        const bool ok = vol.Open(dir.WPath("v.zr3").c_str());
        if (c.message == nullptr) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(cap.Text(), "");
            EXPECT_TRUE(vol.IsEmpty());
            EXPECT_EQ(vol.Volume(), 0);
            // An empty volume keeps the file's width and height with depth 0, read back from
            // header offsets 12 and 16.
            EXPECT_EQ(vol.Size(), VOQ::CSize3D<int>(I32At(c.bytes, 12), I32At(c.bytes, 16), 0));
            // The 2D reader does not look at the depth: the slice has no data.
            CImg2D<unsigned char> img;
            EXPECT_FALSE(img.Open(dir.WPath("v.zr3").c_str()));
            EXPECT_NE(cap.Text().find("[CImg2D::Open] Image data error: "), std::string::npos);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(cap.Text().find(std::string("[CImg3D::Open] ") + c.message), std::string::npos)
                << cap.Text();
            EXPECT_EQ(vol.Volume(), 1);
            EXPECT_EQ(vol[0], 42);
        }
    }

    // 2^31 voxels of data, one beyond INT_MAX: refused before any is read
    // (the file is sparse, its data never touched).
    const std::filesystem::path big = dir.Path("big.zr3");
    // 65536 x 16384 x 2 = 2^31 one-byte voxels, and the data size claims the same, so only the
    // count check can refuse it.
    WriteBytes(big, Zr3Header(48, 0x80000000u, 1, 65536, 16384, 2));
    std::error_code err;
    // Extending the file to header plus 2^31 bytes makes its length consistent without writing the
    // data.
    std::filesystem::resize_file(big, 48 + (uint64_t(1) << 31), err);
    if (err) GTEST_SKIP() << "no room for a sparse file of 2 GiB";
    VOQ::CImg3D<unsigned char> vol;
    CerrCapture cap;
    EXPECT_FALSE(vol.Open(dir.WPath("big.zr3").c_str()));
    EXPECT_EQ(cap.Text(), "[CImg3D::Open] Insufficient memory.\n");
    EXPECT_TRUE(vol.IsEmpty());
}
