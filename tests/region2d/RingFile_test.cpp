/*
 * Checks the binary region file that CRing2D<T>::Save writes and Open reads, inside a temporary
 * directory made for each test and removed after it. The file holds a little-endian 32-bit rim
 * count, then one vertex count for the outer rim and one for each inner rim, then every rim's
 * coordinates as raw T values in that order. The tests compare exact bytes and sizes and check
 * that round trips keep values bit for bit. They feed hand-built malformed files and expect Open
 * to fail with a prefixed stderr message while leaving the region as it was. They also check the
 * messages for paths that cannot be opened or written.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "voq/region2d/Ring2D.h"

using VOQ::CPt2D;
using VOQ::CRing2D;

namespace {

class RingFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps concurrent runs of this binary from sharing a
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("voq_ringfile_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Save and Open take wide paths; Narrow gives the same path for std::ifstream and for building
    // the expected error messages.
    std::wstring Path(const std::string& name) const { return (dir_ / name).wstring(); }
    std::string Narrow(const std::string& name) const { return (dir_ / name).string(); }

    std::vector<unsigned char> ReadAll(const std::string& name) const
    {
        std::ifstream f(Narrow(name), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(f),
                                          std::istreambuf_iterator<char>());
    }
    void WriteAll(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        std::ofstream f(Narrow(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path dir_;
};

// Appends v least significant byte first, the order the file uses, so 10 becomes 0A 00 00 00;
// copying into an unsigned value avoids shifting a negative one.
void PutI32(std::vector<unsigned char>* b, int32_t v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<unsigned char>(u >> (8 * i)));
}

// A 3-point outer triangle and one 4-point square hole, 7 points in all.
template <class T> CRing2D<T> Sample()
{
    CRing2D<T> r(std::vector<CPt2D<T>>{{0, 0}, {10, 0}, {5, 8}});
    r.AddIRim(std::vector<CPt2D<T>>{{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    return r;
}

template <class T> void ExpectSame(const CRing2D<T>& r, const CRing2D<T>& want, const char* what)
{
    EXPECT_EQ(r.ORim(), want.ORim()) << what;
    EXPECT_EQ(r.AllIRim(), want.AllIRim()) << what;
}

} // namespace

TEST_F(RingFile, EmptyRegionIsEightBytes)
{
    CRing2D<float> r;
    ASSERT_TRUE(r.Save(Path("empty.rg")));
    // Rim count 1 (the outer rim only), then an outer vertex count of 0.
    EXPECT_EQ(ReadAll("empty.rg"), (std::vector<unsigned char>{1, 0, 0, 0, 0, 0, 0, 0}));
    // back starts non-empty, so Open must replace what the region held rather than add to it.
    CRing2D<float> back(std::vector<CPt2D<float>>{{1, 1}});
    back.AddIRim(std::vector<CPt2D<float>>{{2, 2}});
    ASSERT_TRUE(back.Open(Path("empty.rg")));
    EXPECT_EQ(back.CountVtx(), 0);
    EXPECT_EQ(back.CountIRim(), 0);
}

TEST_F(RingFile, LayoutAndLengthPerInstance)
{
    ASSERT_TRUE(Sample<int>().Save(Path("i.rg")));
    ASSERT_TRUE(Sample<double>().Save(Path("d.rg")));
    const auto bi = ReadAll("i.rg");
    // Three count words (12 bytes) plus 7 points of two 4-byte ints (56) make 68; with 8-byte
    // doubles it is 12 + 112 = 124.
    EXPECT_EQ(bi.size(), 68u);
    EXPECT_EQ(ReadAll("d.rg").size(), 124u);
    std::vector<unsigned char> head;
    // All counts come before any coordinate: rim count 2, outer count 3, inner count 4, then the
    // outer points (0, 0), (10, ...).
    PutI32(&head, 2);
    PutI32(&head, 3);
    PutI32(&head, 4);
    PutI32(&head, 0);
    PutI32(&head, 0);
    PutI32(&head, 10); // second outer vertex x
    ASSERT_GE(bi.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bi.begin()));
}

TEST_F(RingFile, RoundTripIsBitExact)
{
    // A NaN, -0.0 and a subnormal would mislead ==, so the checks below compare bits with memcmp.
    CRing2D<double> d(std::vector<CPt2D<double>>{{0.1, -0.0}, {1e-310, 3.5}, {std::nan(""), -7.25}});
    // An empty hole must keep its slot, so the next hole is still read back as index 1.
    d.AddIRim(std::vector<CPt2D<double>>{});
    d.AddIRim(std::vector<CPt2D<double>>{{1.0 / 3.0, 2.0 / 3.0}});
    ASSERT_TRUE(d.Save(Path("d.rg")));
    CRing2D<double> db;
    ASSERT_TRUE(db.Open(Path("d.rg")));
    ASSERT_EQ(db.ORim().size(), 3u);
    ASSERT_EQ(db.CountIRim(), 2);
    EXPECT_EQ(std::memcmp(db.ORim().data(), d.ORim().data(), 3 * sizeof(CPt2D<double>)), 0);
    EXPECT_TRUE(db.IRim(0).empty());
    EXPECT_EQ(std::memcmp(db.IRim(1).data(), d.IRim(1).data(), sizeof(CPt2D<double>)), 0);

    CRing2D<float> f;
    f.AddIRim(std::vector<CPt2D<float>>{{0.1f, 0.2f}, {-3.f, 1e30f}, {7.f, 7.f}});
    ASSERT_TRUE(f.Save(Path("f.rg")));
    CRing2D<float> fb;
    ASSERT_TRUE(fb.Open(Path("f.rg")));
    EXPECT_TRUE(fb.ORim().empty());
    ASSERT_EQ(fb.CountIRim(), 1);
    EXPECT_EQ(std::memcmp(fb.IRim(0).data(), f.IRim(0).data(), 3 * sizeof(CPt2D<float>)), 0);

    CRing2D<int> ib;
    ASSERT_TRUE(Sample<int>().Save(Path("i.rg")));
    ASSERT_TRUE(ib.Open(Path("i.rg")));
    EXPECT_EQ(ib.ORim(), Sample<int>().ORim());
    EXPECT_EQ(ib.AllIRim(), Sample<int>().AllIRim());
}

TEST_F(RingFile, MalformedFilesFailWithTheRegionUntouched)
{
    struct Case {
        const char* what;
        std::vector<int32_t> words;
        int extraBytes;
    };
    const int32_t big = std::numeric_limits<int32_t>::max();
    // In "counts summing beyond the file", three counts of INT32_MAX together exceed 32 bits; in
    // "truncated coordinates", 2 stray bytes leave the last 4-byte coordinate short.
    const Case cases[] = {
        {"empty file", {}, 0},
        {"short rim count", {}, 3},
        {"zero rim count", {0}, 0},
        {"negative rim count", {-1, 0}, 0},
        {"rim count beyond the file", {big, 0, 0}, 0},
        {"missing inner count", {2, 0}, 0},
        {"negative vertex count", {2, 1, -1, 5, 5}, 0},
        {"vertex count beyond the file", {1, big, 1, 2}, 0},
        {"counts summing beyond the file", {3, big, big, big, 1, 2}, 0},
        {"truncated coordinates", {2, 1, 1, 3, 4, 5}, 2},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes;
        for (int32_t w : c.words) PutI32(&bytes, w);
        for (int k = 0; k < c.extraBytes; ++k) bytes.push_back(0);
        WriteAll("bad.rg", bytes);
        // Each case starts from Sample, so a failed Open can be seen to leave the region
        // unchanged.
        CRing2D<int> r = Sample<int>();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(r.Open(Path("bad.rg"))) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // rfind from position 0 matches only when the message begins with the prefix.
        EXPECT_EQ(err.rfind("[CRing2D<T>::Open] ", 0), 0u) << c.what << ": " << err;
        EXPECT_NE(err.find("bad.rg\n"), std::string::npos) << c.what;
        ExpectSame(r, Sample<int>(), c.what);
    }
    // The same vertex counts are fine once the coordinates are all there.
    std::vector<unsigned char> ok;
    // Rim count 2, vertex counts 1 and 1, outer point (3, 4), inner point (5, 6); the truncated
    // case above is these words less the last one, plus 2 bytes.
    for (int32_t w : {2, 1, 1, 3, 4, 5, 6}) PutI32(&ok, w);
    WriteAll("ok.rg", ok);
    CRing2D<int> r;
    ASSERT_TRUE(r.Open(Path("ok.rg")));
    EXPECT_EQ(r.ORim(), (std::vector<CPt2D<int>>{{3, 4}}));
    EXPECT_EQ(r.IRim(0), (std::vector<CPt2D<int>>{{5, 6}}));
}

TEST_F(RingFile, OpenAndSaveFailures)
{
    CRing2D<double> r = Sample<double>();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(r.Open(Path("missing.rg")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[CRing2D<T>::Open] Failed to open: " + Narrow("missing.rg") + "\n");
    ExpectSame(r, Sample<double>(), "missing file");

    // A directory is no region file.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(r.Open(dir_.wstring()));
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[CRing2D<T>::Open] ", 0), 0u);
    ExpectSame(r, Sample<double>(), "directory");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(Sample<double>().Save(Path("no_such_dir/x.rg")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[CRing2D<T>::Save] Failed to save: " + Narrow("no_such_dir/x.rg") + "\n");

    // A device that refuses the data is reported and left in place.
    if (std::filesystem::exists("/dev/full")) {
        testing::internal::CaptureStderr();
        // Writes to /dev/full fail for lack of space, so here the failure comes while writing, not
        // when the file is opened.
        EXPECT_FALSE(Sample<double>().Save(L"/dev/full"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[CRing2D<T>::Save] Failed to save: /dev/full\n");
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }
}
