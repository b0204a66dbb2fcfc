/*
 * Tests ImgSaveRaw3D and ImgReadRaw3D, which write and read the voxels inside a cube clipped to
 * the volume as headerless bytes, x fastest, then y, then z. Reads start at a given byte offset.
 * RawDir gives each test its own temporary directory and removes it on destruction. The failure
 * cases must return false, print a tagged message on stderr and leave the caller's buffer
 * unchanged. The last test checks that a failed overwrite keeps the old file.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/SaveFailure.h"
#include "voq/volume/ImgRaw3D.h"

using VOQ::CCube;

namespace {

class RawDir {
public:
    RawDir()
    {
        // The process id and test name keep concurrent runs and tests from sharing a directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("voq_raw3d_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    ~RawDir() { std::filesystem::remove_all(dir_); }
    std::filesystem::path Path(const char* n) const { return dir_ / n; }
    // Returns the wide form of the path, which is the form the raw read and save calls take.
    std::wstring W(const char* n) const { return Path(n).wstring(); }
    std::string Bytes(const char* n) const
    {
        std::ifstream is(Path(n), std::ios::binary);
        // Returns the whole file as a string of bytes, which is empty when the file is empty.
        return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
    }
    void Write(const char* n, const std::string& s) const
    {
        std::ofstream os(Path(n), std::ios::binary);
        os << s;
    }

private:
    std::filesystem::path dir_;
};

std::vector<unsigned char> Ramp(int n)
{
    std::vector<unsigned char> v(static_cast<size_t>(n));
    // The values start at 1, so any restored voxel is nonzero and can be told apart from the
    // zeroed read buffer.
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<unsigned char>(i + 1);
    return v;
}

} // namespace

TEST(ImgRaw3D, BoxRoundTripAndTheThreeWriteShapes)
{
    RawDir dir;
    const int w = 5, h = 4, d = 3;
    const std::vector<unsigned char> vol = Ramp(w * h * d);
    const CCube<int> box(1, 1, 1, 4, 3, 3); // 3 x 2 x 2, neither whole rows nor slices
    ASSERT_TRUE(VOQ::ImgSaveRaw3D(vol.data(), w, h, d, box, dir.W("box.raw").c_str()));
    std::string tight;
    for (int z = 1; z < 3; ++z)
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < 4; ++x) tight.push_back(static_cast<char>(vol[(z * h + y) * w + x]));
    EXPECT_EQ(dir.Bytes("box.raw"), tight);

    std::vector<unsigned char> back(vol.size(), 0);
    ASSERT_TRUE(VOQ::ImgReadRaw3D(back.data(), w, h, d, box, dir.W("box.raw").c_str(), 0));
    int restored = 0;
    for (size_t i = 0; i < back.size(); ++i)
        if (back[i] != 0) {
            ++restored;
            EXPECT_EQ(back[i], vol[i]);
        }
    // Exactly the 12 voxels of the box are written back, each to its own index.
    EXPECT_EQ(restored, 12);

    // Whole rows (one write a slice) and whole slices (one write).
    ASSERT_TRUE(
        VOQ::ImgSaveRaw3D(vol.data(), w, h, d, CCube<int>(0, 1, 0, w, 3, 3), dir.W("rows.raw").c_str()));
    // The cube keeps all 5 columns, 2 rows and 3 slices: 5 × 2 × 3 = 30 bytes.
    EXPECT_EQ(dir.Bytes("rows.raw").size(), 30u);
    // Each slice takes 10 bytes, so byte 10 is slice 1, row 1, column 0.
    EXPECT_EQ(static_cast<unsigned char>(dir.Bytes("rows.raw")[10]), vol[(1 * h + 1) * w]);
    ASSERT_TRUE(
        VOQ::ImgSaveRaw3D(vol.data(), w, h, d, CCube<int>(-5, -5, -5, 50, 50, 50), dir.W("all.raw").c_str()));
    EXPECT_EQ(dir.Bytes("all.raw"), std::string(vol.begin(), vol.end()));

    // An empty box gives an empty file.
    ASSERT_TRUE(
        VOQ::ImgSaveRaw3D(vol.data(), w, h, d, CCube<int>(9, 9, 9, 2, 2, 2), dir.W("none.raw").c_str()));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("none.raw")));
    EXPECT_EQ(dir.Bytes("none.raw").size(), 0u);

    // long voxels take 8 bytes each.
    const std::vector<long> lv{1, -2, 3};
    // 3 longs of 8 bytes each give 24 bytes, on a platform where long is 8 bytes.
    ASSERT_TRUE(VOQ::ImgSaveRaw3D(lv.data(), 3, 1, 1, CCube<int>(0, 0, 0, 3, 1, 1), dir.W("l.raw").c_str()));
    const std::string lb = dir.Bytes("l.raw");
    ASSERT_EQ(lb.size(), 24u);
    // In little-endian order, -2 starts with byte 0xFE at offset 8, and its last byte, at offset
    // 15, is the sign byte 0xFF.
    EXPECT_EQ(static_cast<unsigned char>(lb[8]), 0xFE);
    EXPECT_EQ(static_cast<unsigned char>(lb[15]), 0xFF);
}

TEST(ImgRaw3D, OffsetsAndShortFiles)
{
    RawDir dir;
    // The file holds 10 'x' bytes and then the bytes 1 to 8, 18 bytes in all.
    std::string file(10, 'x');
    for (int i = 0; i < 8; ++i) file.push_back(static_cast<char>(i + 1));
    dir.Write("off.raw", file);
    const CCube<int> all(0, 0, 0, 2, 2, 2);
    std::vector<unsigned char> v(8, 0);
    ASSERT_TRUE(VOQ::ImgReadRaw3D(v.data(), 2, 2, 2, all, dir.W("off.raw").c_str(), 10));
    EXPECT_EQ(v, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(VOQ::ImgReadRaw3D(v.data(), 2, 2, 2, all, dir.W("off.raw").c_str(), 0));
    EXPECT_EQ(v[0], 'x');

    std::ostringstream err;
    // std::cerr is redirected into a string so that the failure messages can be checked. It is
    // restored before the expectations run.
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    std::vector<unsigned char> keep(8, 7);
    // An offset of 11 plus 8 voxels needs 19 bytes, but the file holds only 18.
    const bool shortFile = VOQ::ImgReadRaw3D(keep.data(), 2, 2, 2, all, dir.W("off.raw").c_str(), 11);
    const bool negative = VOQ::ImgReadRaw3D(keep.data(), 2, 2, 2, all, dir.W("off.raw").c_str(), -4);
    const bool missing = VOQ::ImgReadRaw3D(keep.data(), 2, 2, 2, all, dir.W("nope.raw").c_str(), 0);
    // The parent directory "no" does not exist, so the file cannot be created.
    const bool unwritable = VOQ::ImgSaveRaw3D(keep.data(), 2, 2, 2, all, dir.W("no/dir.raw").c_str());
    std::cerr.rdbuf(old);
    EXPECT_FALSE(shortFile);
    EXPECT_FALSE(negative);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(unwritable);
    // None of the four failing calls may write into the buffer.
    EXPECT_EQ(keep, std::vector<unsigned char>(8, 7));
    EXPECT_NE(err.str().find("[ImgReadRaw3D] File length error: "), std::string::npos);
    EXPECT_NE(err.str().find("[ImgReadRaw3D] Failed to open: "), std::string::npos);
    EXPECT_NE(err.str().find("[ImgSaveRaw3D] Failed to save: "), std::string::npos);

    // Negative extents never make a positive voxel count.
    std::vector<unsigned char> none(8, 7);
    // The cube runs from x = 2 to 0 and from y = 2 to 0, so two extents are negative and their
    // product would be positive. No voxel may be read.
    ASSERT_TRUE(
        VOQ::ImgReadRaw3D(none.data(), 2, 2, 2, CCube<int>(2, 2, 0, 0, 0, 2), dir.W("off.raw").c_str(), 0));
    EXPECT_EQ(none, std::vector<unsigned char>(8, 7));
}

// A volume saved over an existing file keeps it when the write fails half-way.
TEST(ImgRaw3D, FailuresKeepTheOldFile)
{
    RawDir dir;
    const int w = 20, h = 20, d = 20;
    std::vector<unsigned char> vol(w * h * d, 7);
    // Stderr is captured only to keep the expected failure messages out of the test log. The
    // captured text is thrown away afterwards.
    testing::internal::CaptureStderr();
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir.Path("v"), "v.raw",
        [&](const std::wstring& p) {
            return VOQ::ImgSaveRaw3D(vol.data(), w, h, d, VOQ::CCube<int>(0, 0, 0, w, h, d), p.c_str());
        },
        4096);
    testing::internal::GetCapturedStderr();
}
