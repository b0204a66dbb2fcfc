#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <random>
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

namespace {

// A solid is closed when every edge of a facet is run as often the other
// way by other facets (where rims touch, two solids meet along an upright
// edge); its volume then is the sum of the signed tetrahedra of its facets
// with the origin.
struct Solid {
    bool closed = true;
    double volume = 0;
};

Solid Check(const Stl& s)
{
    using P = std::array<float, 3>;
    std::map<std::pair<P, P>, int> edges;
    Solid r;
    for (const Facet& f : s.facets) {
        P c[3];
        for (int k = 0; k < 3; ++k) c[k] = {f.c[k][0], f.c[k][1], f.c[k][2]};
        for (int k = 0; k < 3; ++k) ++edges[{c[k], c[(k + 1) % 3]}];
        const double a[3] = {c[0][0], c[0][1], c[0][2]}, b[3] = {c[1][0], c[1][1], c[1][2]},
                     d[3] = {c[2][0], c[2][1], c[2][2]};
        r.volume += (a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
                     a[2] * (b[0] * d[1] - b[1] * d[0])) /
                    6;
    }
    for (const auto& [e, n] : edges) {
        const auto back = edges.find({e.second, e.first});
        if (back == edges.end() || back->second != n) r.closed = false;
    }
    return r;
}

} // namespace

// Regions whose rims touch or share sides become closed solids of their
// area: an outline through its own waist with loops turning either way
// (area 10.5, none as it runs), a door with a hole across its whole width
// (two pieces, the shared sides without walls), an outline touching itself
// at a corner, a hole touching the outline, and a hole corner lying inside
// a side of the outline (the caps cut there). An outline crossing itself
// where it has no point is left out and named.
TEST_F(RingSTL, TouchingAndSharedRimsMakeClosedSolids)
{
    struct Case {
        const char* what;
        CRing2D<double> rg;
        double area;
    };
    CRing2D<double> door(Square<double>(0, 0, 4, 59.8));
    door.AddIRim(Square<double>(0, 10, 4, 48));
    CRing2D<double> touching(Square<double>(0, 0, 10, 10));
    touching.AddIRim(Pts<double>({{0, 5}, {5, 2}, {5, 8}}));
    CRing2D<double> corner(Square<double>(0, 0, 10, 10));
    corner.AddIRim(Pts<double>({{5, 0}, {8, 3}, {2, 3}}));
    const Case cases[] = {
        {"figure eight turning both ways",
         CRing2D<double>(Pts<double>({{0, 0}, {3, 0}, {6, 3.5}, {6, 0}, {3, 0}, {0, 3.5}})), 10.5},
        {"figure eight turning one way",
         CRing2D<double>(Pts<double>({{0, 0}, {6, 0}, {3, 3}, {6, 7}, {0, 7}, {3, 3}})), 21},
        {"door", door, 4 * 59.8 - 4 * 38},
        {"hole touching the outline", touching, 100 - 15},
        {"hole corner inside a side", corner, 100 - 9},
        {"outline corner inside its own side",
         CRing2D<double>(Pts<double>({{0, 0}, {4, 0}, {4, 4}, {3, 4}, {2, 0}, {1, 4}, {0, 4}})), 16 - 4},
    };
    for (const Case& c : cases)
        for (double h : {1.0, 2.5}) {
            ::testing::internal::CaptureStderr();
            ASSERT_TRUE(SaveRingSTL<double>(Path("t.stl").c_str(), &c.rg, 1, h, false)) << c.what;
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.what;
            const Stl s = ReadStl(dir_ / "t.stl");
            ASSERT_EQ(s.facets.size(), s.count) << c.what;
            const Solid solid = Check(s);
            EXPECT_TRUE(solid.closed) << c.what;
            EXPECT_NEAR(solid.volume, c.area * h, 1e-4 * c.area * h) << c.what;
            // Caps face up and down, walls sideways.
            for (const Facet& f : s.facets)
                EXPECT_TRUE(Near(f.n, 0, 0, 1) || Near(f.n, 0, 0, -1) || std::fabs(f.n[2]) < 1e-6) << c.what;
        }
    // A crossing where the outline has no point: named, the other region
    // still written.
    const CRing2D<double> two[] = {CRing2D<double>(Pts<double>({{0, 0}, {6, 6}, {6, 0}, {0, 8}})),
                                   CRing2D<double>(Square<double>(20, 0, 30, 10))};
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(SaveRingSTL<double>(Path("x.stl").c_str(), two, 2, 1.0, false));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[SaveRingSTL] Region 1 of 2, within (0, 0) to (6, 8), left out: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const Solid rest = Check(ReadStl(dir_ / "x.stl"));
    EXPECT_TRUE(rest.closed);
    EXPECT_NEAR(rest.volume, 100, 1e-4);
}

// Checkerboards of squares of 10 (holes meeting at corners) in an outline
// one square wider all round, turned as a plate rotated in a drawing: each
// is written as one closed solid of its area times the thickness.
TEST_F(RingSTL, TurnedCheckerboards)
{
    for (int k : {5, 8, 11})
        for (double angle : {0.3280, 0.5975, 2.6042}) {
            const double c = std::cos(angle), s = std::sin(angle);
            const auto square = [c, s](double x0, double y0, double x1, double y1) {
                std::vector<CPt2D<double>> v;
                for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
                    v.emplace_back(c * x - s * y, s * x + c * y);
                return v;
            };
            CRing2D<double> rg(square(-10, -10, 10.0 * k + 10, 10.0 * k + 10));
            for (int y = 0; y < k; ++y)
                for (int x = y % 2; x < k; x += 2)
                    rg.AddIRim(square(10.0 * x, 10.0 * y, 10.0 * x + 10, 10.0 * y + 10));
            ::testing::internal::CaptureStderr();
            ASSERT_TRUE(SaveRingSTL<double>(Path("b.stl").c_str(), &rg, 1, 2.0, false))
                << k << " at " << angle;
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << k << " at " << angle;
            const Solid solid = Check(ReadStl(dir_ / "b.stl"));
            const double area = 100.0 * ((k + 2) * (k + 2) - (k * k + 1) / 2);
            EXPECT_TRUE(solid.closed) << k << " at " << angle;
            EXPECT_NEAR(solid.volume, 2 * area, 1e-4 * area) << k << " at " << angle;
        }
}

// Copies of a hole count once and a hole inside another adds nothing: the
// solid is the region's, with no refusal for holes overlapping.
TEST_F(RingSTL, CoveredHolesLeaveTheirRegion)
{
    const struct {
        const char* what;
        std::vector<Rim<double>> holes;
        double area;
    } cases[] = {
        {"two holes given twice",
         {Square<double>(10, 10, 20, 20), Square<double>(10, 10, 20, 20), Square<double>(50, 50, 60, 60),
          Square<double>(50, 50, 60, 60)},
         9800},
        {"a hole inside a hole", {Square<double>(20, 20, 50, 50), Square<double>(30, 30, 40, 40)}, 9100},
    };
    for (const auto& c : cases) {
        CRing2D<double> rg(Square<double>(0, 0, 100, 100));
        for (const Rim<double>& h : c.holes) rg.AddIRim(h);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveRingSTL<double>(Path("h.stl").c_str(), &rg, 1, 2.0, false)) << c.what;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.what;
        const Solid solid = Check(ReadStl(dir_ / "h.stl"));
        EXPECT_TRUE(solid.closed) << c.what;
        EXPECT_NEAR(solid.volume, 2 * c.area, 1e-9 * c.area) << c.what;
    }
}

// Random regions on a grid, where rims meet in every way: an 8 x 8 square
// with points added along its sides, and rectangular holes on whole cells
// that never overlap but may touch each other and the outline at corners,
// along parts of sides or along whole sides (cutting the region apart).
// Two generators (holes of one cell, holes of up to 3 x 3 cells), several
// seeds each: every solid is closed and has the region's area.
TEST_F(RingSTL, GridRegionsSweep)
{
    for (int gen = 0; gen < 2; ++gen)
        for (unsigned seed = 1; seed <= 40; ++seed) {
            std::mt19937 rnd(seed * 7919u + static_cast<unsigned>(gen));
            const int n = 8;
            Rim<double> outer;
            const int corners[4][2] = {{0, 0}, {n, 0}, {n, n}, {0, n}};
            for (int k = 0; k < 4; ++k) {
                const int* a = corners[k];
                const int* b = corners[(k + 1) % 4];
                outer.emplace_back(a[0], a[1]);
                for (int t = 1; t < n; ++t)
                    if (rnd() % 3 == 0)
                        outer.emplace_back(a[0] + (b[0] - a[0]) * t / n, a[1] + (b[1] - a[1]) * t / n);
            }
            CRing2D<double> rg(outer);
            std::vector<char> used(n * n, 0);
            double area = n * n;
            const int holes = 1 + static_cast<int>(rnd() % 6);
            for (int h = 0; h < holes; ++h) {
                const int w = gen == 0 ? 1 : 1 + static_cast<int>(rnd() % 3);
                const int d = gen == 0 ? 1 : 1 + static_cast<int>(rnd() % 3);
                const int x = static_cast<int>(rnd() % (n - w + 1)),
                          y = static_cast<int>(rnd() % (n - d + 1));
                bool free = true;
                for (int i = x; i < x + w; ++i)
                    for (int j = y; j < y + d; ++j) free = free && !used[j * n + i];
                if (!free || area - w * d < n) continue;
                for (int i = x; i < x + w; ++i)
                    for (int j = y; j < y + d; ++j) used[j * n + i] = 1;
                Rim<double> hole = Square<double>(x, y, x + w, y + d);
                if (rnd() % 2) hole = Reversed(hole);
                rg.AddIRim(hole);
                area -= w * d;
            }
            ::testing::internal::CaptureStderr();
            const bool ok = SaveRingSTL<double>(Path("g.stl").c_str(), &rg, 1, 1.0, false);
            const std::string err = ::testing::internal::GetCapturedStderr();
            ASSERT_TRUE(ok) << gen << " " << seed << " " << err;
            EXPECT_EQ(err, "") << gen << " " << seed;
            const Solid solid = Check(ReadStl(dir_ / "g.stl"));
            EXPECT_TRUE(solid.closed) << gen << " " << seed;
            EXPECT_NEAR(solid.volume, area, 1e-6 * area) << gen << " " << seed;
        }
}

// Rims that share sides at a slant, as a door symbol or a grille turned in a
// plan: the turned corners of a hole lie on the outline's sides only to a
// rounding (of the turn, or of a file written with 6 decimals), and the
// solid is still closed with the region's area.
TEST_F(RingSTL, SharedSidesAtASlant)
{
    for (int digits : {0, 6})
        for (int deg = 0; deg < 360; deg += 11) {
            const double a = deg * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
            auto turned = [&](const Rim<double>& r) {
                Rim<double> t;
                for (const CPt2D<double>& p : r) {
                    double x = p.x * c - p.y * s + 1000, y = p.x * s + p.y * c + 250;
                    if (digits) x = std::round(x * 1e6) / 1e6, y = std::round(y * 1e6) / 1e6;
                    t.emplace_back(x, y);
                }
                return t;
            };
            CRing2D<double> door(turned(Square<double>(0, 0, 4, 59.8)));
            door.AddIRim(turned(Square<double>(0, 10, 4, 48)));
            CRing2D<double> grille(turned(Square<double>(0, 0, 100, 20)));
            for (int k = 0; k < 9; ++k) grille.AddIRim(turned(Square<double>(10 + k * 9, 5, 19 + k * 9, 15)));
            const std::pair<const CRing2D<double>*, double> cases[] = {{&door, 4 * 59.8 - 4 * 38},
                                                                       {&grille, 2000 - 810}};
            for (const auto& [rg, area] : cases) {
                ::testing::internal::CaptureStderr();
                const bool ok = SaveRingSTL<double>(Path("s.stl").c_str(), rg, 1, 1.0, false);
                const std::string err = ::testing::internal::GetCapturedStderr();
                ASSERT_TRUE(ok) << deg << " " << digits << " " << area << " " << err;
                EXPECT_EQ(err, "") << deg << " " << digits;
                const Solid solid = Check(ReadStl(dir_ / "s.stl"));
                EXPECT_TRUE(solid.closed) << deg << " " << digits << " " << area;
                EXPECT_NEAR(solid.volume, area, 2e-4 * area) << deg << " " << digits << " " << area;
            }
        }
}

namespace {

Rim<double> Circle(double cx, double cy, double r, int n)
{
    Rim<double> v;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        v.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return v;
}

} // namespace

// Stood up, a region far from the origin keeps its thickness: the slabs
// rise along y from 0 to exactly 2 (a float rotation's cosine of 6e-17
// carried 6e3 of a coordinate of 1e20 into y), and the solid is closed
// with the region's volume.
TEST_F(RingSTL, StoodUpFarFromTheOrigin)
{
    CRing2D<double> rg(Square<double>(1e20, 1e20, 3e20, 2e20));
    rg.AddIRim(Square<double>(1.5e20, 1.25e20, 2e20, 1.75e20));
    ASSERT_TRUE(SaveRingSTL<double>(Path("far.stl").c_str(), &rg, 1, 2.0, true));
    const Stl s = ReadStl(dir_ / "far.stl");
    ASSERT_EQ(s.facets.size(), s.count);
    int off = 0;
    for (const Facet& f : s.facets)
        for (auto& c : f.c) off += c[1] != 0.0f && c[1] != 2.0f;
    EXPECT_EQ(off, 0);
    const Solid solid = Check(s);
    EXPECT_TRUE(solid.closed);
    EXPECT_NEAR(solid.volume / ((2e40 - 0.25e40) * 2), 1, 1e-6);
}

// Regions that cannot be written as they are are left out with the reason,
// each beside a square that is written: a hole far below the resolution of
// the outline's coordinates (circles of 2,000 points, radii 1e30 and 1e9:
// not cut, where every joining was tried in vain and the region left out as
// not covered), a hole that float rounds to a scrap (radius 1e17 at 1e30,
// written before with its corners rounded onto a few points), a hole whose
// points all lie at one place (the hole of a drawing moved by 1e30, written
// before as if it were not there), a point beyond float's range (written
// before as infinite) and an outline below float's normal numbers.
TEST_F(RingSTL, RegionsThatFloatCannotHoldAreLeftOut)
{
    CRing2D<double> below(Circle(0, 0, 1e30, 2000));
    below.AddIRim(Circle(0, 0, 1e9, 2000));
    CRing2D<double> scrap(Square<double>(0, 0, 2e30, 2e30));
    scrap.AddIRim(Circle(1e30, 1e30, 1e17, 64));
    CRing2D<double> point(Square<double>(0, 0, 2e30, 2e30));
    point.AddIRim(Rim<double>(100, CPt2D<double>(1e30, 1e30)));
    const CRing2D<double> huge(Square<double>(0, 0, 1e39, 1e39)), tiny(Square<double>(0, 0, 1e-39, 1e-39));
    const struct {
        const char* what;
        const CRing2D<double>* rg;
        const char* reason;
    } cases[] = {
        {"below", &below, "a hole or a pocket of it lies below the resolution of its coordinates"},
        {"scrap", &scrap, "its hole 1 of 1 spans no more than a few units of float precision at its place"},
        {"point", &point, "its hole 1 of 1 has all its points at one place"},
        {"huge", &huge, "a point of it lies beyond the range of float"},
        {"tiny", &tiny, "its outline spans no more than a few units of float precision at its place"},
    };
    for (const auto& c : cases) {
        const CRing2D<double> two[] = {*c.rg, CRing2D<double>(Square<double>(0, 0, 10, 10))};
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveRingSTL<double>(Path("x.stl").c_str(), two, 2, 1.0, true)) << c.what;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("[SaveRingSTL] Region 1 of 2, within ", 0), 0u) << err;
        EXPECT_NE(err.find(std::string("left out: ") + c.reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        const Solid rest = Check(ReadStl(dir_ / "x.stl"));
        EXPECT_TRUE(rest.closed) << c.what;
        EXPECT_NEAR(rest.volume, 100, 1e-4) << c.what;
    }
}

// Holes that overlap each other or reach out of the outline: the region is
// left out as not covered, at once (a circle with 25 overlapping circles
// took seconds of joinings tried in vain); the same holes apart are
// written beside it, a closed solid of the region's volume.
TEST_F(RingSTL, OverlappingHolesAreLeftOut)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-3, 3);
    CRing2D<double> crowd(Circle(0, 0, 100, 1000)), apart(Circle(0, 0, 100, 1000));
    for (int k = 0; k < 25; ++k) {
        const double x = u(rng), y = u(rng);
        crowd.AddIRim(Circle(x, y, 1, 360));
        apart.AddIRim(Circle(3.0 * (k % 5) - 6, 3.0 * (k / 5) - 6, 1, 360));
    }
    CRing2D<double> out(Square<double>(0, 0, 10, 10));
    out.AddIRim(Square<double>(8, 4, 12, 6));
    const double ringArea =
        0.5 * std::fabs(Area2Of(apart.ORim())) - 25 * 0.5 * std::fabs(Area2Of(apart.IRim(0)));
    for (const auto* rg : {&crowd, &out}) {
        const CRing2D<double> two[] = {*rg, apart};
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveRingSTL<double>(Path("x.stl").c_str(), two, 2, 1.0, true));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("[SaveRingSTL] Region 1 of 2, within ", 0), 0u) << err;
        EXPECT_NE(err.find("left out: its rims could not be cut into triangles that cover it once"),
                  std::string::npos)
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        const Solid rest = Check(ReadStl(dir_ / "x.stl"));
        EXPECT_TRUE(rest.closed);
        EXPECT_NEAR(rest.volume, ringArea, 1e-4 * ringArea);
    }
}

// A hole that fills its outline leaves nothing to cover: the region is left
// out as enclosing no area, not as holes overlapping, and the region beside
// it is written.
TEST_F(RingSTL, HoleFillingTheOutlineEnclosesNoArea)
{
    CRing2D<double> filled(Square<double>(0, 0, 10, 10));
    filled.AddIRim(Square<double>(0, 0, 10, 10));
    const CRing2D<double> two[] = {filled, CRing2D<double>(Square<double>(20, 0, 30, 10))};
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(SaveRingSTL<double>(Path("x.stl").c_str(), two, 2, 1.0, false));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Region 1 of 2, within (0, 0) to (10, 10), left out: its outline encloses no area"),
              std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NEAR(Check(ReadStl(dir_ / "x.stl")).volume, 100, 1e-4);
}
