#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "region2d/RegionTestUtil.h"
#include "voq/geometry3d/RingSTL.h"

using namespace VOQ;
using namespace rgtest;
namespace fs = std::filesystem;

namespace {

struct Facet {
    float n[3];
    float c[3][3];
};

struct Stl {
    std::uint32_t count = 0;
    size_t bytes = 0;
    std::vector<Facet> facets;
};

Stl ReadStl(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Stl r;
    r.bytes = s.size();
    if (s.size() < 84) return r;
    auto u32 = [&](size_t o) {
        return std::uint32_t(std::uint8_t(s[o])) | std::uint32_t(std::uint8_t(s[o + 1])) << 8 |
               std::uint32_t(std::uint8_t(s[o + 2])) << 16 | std::uint32_t(std::uint8_t(s[o + 3])) << 24;
    };
    auto f32 = [&](size_t o) {
        const std::uint32_t v = u32(o);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    };
    r.count = u32(80);
    for (size_t o = 84; o + 50 <= s.size(); o += 50) {
        Facet f;
        for (int i = 0; i < 3; ++i) f.n[i] = f32(o + 4 * i);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) f.c[k][i] = f32(o + 12 + 12 * k + 4 * i);
        r.facets.push_back(f);
    }
    return r;
}

// z of (second - first) x (third - first).
double CrossZ(const Facet& f)
{
    const double ax = f.c[1][0] - f.c[0][0], ay = f.c[1][1] - f.c[0][1];
    const double bx = f.c[2][0] - f.c[0][0], by = f.c[2][1] - f.c[0][1];
    return ax * by - ay * bx;
}

class RingSTL : public ::testing::Test {
protected:
    fs::path dir_;
    void SetUp() override
    {
        dir_ =
            fs::temp_directory_path() /
            ("voq_ringstl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::wstring Path(const char* name) const { return (dir_ / name).wstring(); }
};

bool Near(const float* v, double x, double y, double z, double tol = 1e-6)
{
    return std::fabs(v[0] - x) <= tol && std::fabs(v[1] - y) <= tol && std::fabs(v[2] - z) <= tol;
}

} // namespace

TEST_F(RingSTL, SquareSlab)
{
    for (bool flip : {false, true}) {
        const CRing2D<double> sq(flip ? Reversed(Square<double>(0, 0, 10, 10))
                                      : Square<double>(0, 0, 10, 10));
        ASSERT_TRUE(SaveRingSTL<double>(Path("a.stl").c_str(), &sq, 1, 2.0, false));
        const Stl s = ReadStl(dir_ / "a.stl");
        EXPECT_EQ(s.bytes, 684u);
        ASSERT_EQ(s.count, 12u);
        ASSERT_EQ(s.facets.size(), 12u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(Near(s.facets[i].n, 0, 0, 1));
            EXPECT_GT(CrossZ(s.facets[i]), 0.0);
            for (auto& c : s.facets[i].c) EXPECT_EQ(c[2], 2.0f);
        }
        for (int i = 2; i < 4; ++i) {
            EXPECT_TRUE(Near(s.facets[i].n, 0, 0, -1));
            EXPECT_LT(CrossZ(s.facets[i]), 0.0);
            for (auto& c : s.facets[i].c) EXPECT_EQ(c[2], 0.0f);
        }
        // Walls face out of the square, two facets each way.
        int out[4] = {0, 0, 0, 0};
        for (int i = 4; i < 12; ++i) {
            const float* n = s.facets[i].n;
            out[0] += Near(n, 0, -1, 0);
            out[1] += Near(n, 1, 0, 0);
            out[2] += Near(n, 0, 1, 0);
            out[3] += Near(n, -1, 0, 0);
            double mx = 0, my = 0;
            for (auto& c : s.facets[i].c) mx += c[0] / 3, my += c[1] / 3;
            EXPECT_GT(n[0] * (mx - 5) + n[1] * (my - 5), 0.0);
        }
        for (int k : out) EXPECT_EQ(k, 2);
    }
}

TEST_F(RingSTL, ThicknessZeroAndNegative)
{
    const CRing2D<float> sq(Square<float>(0, 0, 10, 10));
    ASSERT_TRUE(SaveRingSTL<float>(Path("flat.stl").c_str(), &sq, 1, 0.0f, false));
    const Stl flat = ReadStl(dir_ / "flat.stl");
    ASSERT_EQ(flat.count, 2u);
    EXPECT_EQ(flat.bytes, 184u);
    for (const Facet& f : flat.facets) {
        EXPECT_TRUE(Near(f.n, 0, 0, 1));
        for (auto& c : f.c) EXPECT_EQ(c[2], 0.0f);
    }
    ASSERT_TRUE(SaveRingSTL<float>(Path("pos.stl").c_str(), &sq, 1, 2.0f, false));
    ASSERT_TRUE(SaveRingSTL<float>(Path("neg.stl").c_str(), &sq, 1, -2.0f, false));
    std::ifstream a(dir_ / "pos.stl", std::ios::binary), b(dir_ / "neg.stl", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));

    // A thickness that is not a number counts as no thickness: the header's
    // facet count still matches the facets written.
    ASSERT_TRUE(SaveRingSTL<float>(Path("nan.stl").c_str(), &sq, 1, std::nanf(""), false));
    const Stl nan = ReadStl(dir_ / "nan.stl");
    EXPECT_EQ(nan.count, 2u);
    EXPECT_EQ(nan.bytes, 84u + 50u * nan.count);
}

TEST_F(RingSTL, StoodUp)
{
    const CRing2D<double> sq(Square<double>(0, 0, 10, 10));
    ASSERT_TRUE(SaveRingSTL<double>(Path("up.stl").c_str(), &sq, 1, 2.0, true));
    const Stl s = ReadStl(dir_ / "up.stl");
    ASSERT_EQ(s.count, 12u);
    EXPECT_TRUE(Near(s.facets[0].n, 0, 1, 0));
    EXPECT_TRUE(Near(s.facets[2].n, 0, -1, 0));
    // Every corner (x, y, z) is written as (x, z, -y).
    for (int i = 0; i < 2; ++i)
        for (auto& c : s.facets[i].c) {
            EXPECT_NEAR(c[1], 2.0, 1e-5);
            EXPECT_TRUE(std::fabs(c[2]) < 1e-5 || std::fabs(c[2] + 10) < 1e-5);
        }
    for (int i = 4; i < 12; ++i) EXPECT_NEAR(std::fabs(s.facets[i].n[1]), 0.0, 1e-6);
}

TEST_F(RingSTL, HolesAndShortRims)
{
    CRing2D<double> r(Square<double>(0, 0, 30, 30));
    r.AddIRim(Square<double>(10, 10, 20, 20)); // same way as the outer rim
    r.AddIRim(Rim<double>{{2, 2}, {3, 3}});    // too short for walls
    ASSERT_TRUE(SaveRingSTL<double>(Path("h.stl").c_str(), &r, 1, 1.0, false));
    const Stl s = ReadStl(dir_ / "h.stl");
    ASSERT_EQ(s.facets.size(), s.count);
    // The short rim adds no walls: 8 outer and 8 hole wall facets.
    int walls = 0, into_hole = 0;
    for (const Facet& f : s.facets) {
        if (f.n[2] != 0) continue;
        ++walls;
        double mx = 0, my = 0;
        for (auto& c : f.c) mx += c[0] / 3, my += c[1] / 3;
        const bool on_hole = mx > 9 && mx < 21 && my > 9 && my < 21;
        if (on_hole && f.n[0] * (15 - mx) + f.n[1] * (15 - my) > 0) ++into_hole;
    }
    EXPECT_EQ(walls, 16);
    EXPECT_EQ(into_hole, 8);
}

TEST_F(RingSTL, NothingToWriteOrNoWayToWrite)
{
    const CRing2D<double> flat(Rim<double>{{0, 0}, {10, 0}, {20, 0}});
    EXPECT_FALSE(SaveRingSTL<double>(Path("none.stl").c_str(), nullptr, 0, 1.0, false));
    EXPECT_FALSE(SaveRingSTL<double>(Path("flat.stl").c_str(), &flat, 1, 1.0, false));
    EXPECT_FALSE(fs::exists(dir_ / "none.stl"));
    EXPECT_FALSE(fs::exists(dir_ / "flat.stl"));

    const CRing2D<double> sq(Square<double>(0, 0, 10, 10));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveRingSTL<double>(Path("no/such/dir.stl").c_str(), &sq, 1, 1.0, false));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[SaveRingSTL] Failed to save: "),
              std::string::npos);
}

TEST_F(RingSTL, WriteFailureIsReported)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const CRing2D<double> sq(Square<double>(0, 0, 10, 10));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveRingSTL<double>(L"/dev/full", &sq, 1, 1.0, false));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[SaveRingSTL] Failed to save: /dev/full"),
              std::string::npos);
    EXPECT_TRUE(fs::exists("/dev/full"));
}
