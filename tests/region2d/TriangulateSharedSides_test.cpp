// Regions whose holes share whole sides with the outline or with each
// other, and loops that touch themselves: every path of the region
// triangulator covers the region once. The answers come from the faces the
// regions are made of (or from the cells of axis-parallel loops), not from
// the code under test.
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <type_traits>
#include <vector>

#include "SharedSideRegions.h"
#include "voq/region2d/Ring2D.h"
#include "voq/region2d/Triangulate.h"

using lattice::I64;
using lattice::Loop;
using lattice::SPt;
using VOQ::CPt2D;
using VOQ::CRing2D;

namespace {

using lattice::CoversOnce;
using lattice::Tri;

// The paths under test: the region triangulator's points and origin entries
// for each coordinate type, and the joining by rays.
enum EPath { kInt, kIntIdx, kFloat, kFloatIdx, kDouble, kDoubleIdx, kRays, kPaths };
const char* const kPathName[kPaths] = {"int",    "int idx",    "float", "float idx",
                                       "double", "double idx", "rays"};

template <class T> std::vector<CPt2D<T>> Rim(const Loop& l)
{
    std::vector<CPt2D<T>> v;
    for (const SPt& p : l) v.emplace_back(static_cast<T>(p.x), static_cast<T>(p.y));
    return v;
}

template <class T> SPt Back(const CPt2D<T>& p) { return {static_cast<I64>(p.x), static_cast<I64>(p.y)}; }

template <class T>
std::vector<Tri> Cut(const Loop& outline, const std::vector<Loop>& holes, bool idx, bool rays)
{
    CRing2D<T> rg(Rim<T>(outline));
    for (const Loop& h : holes) rg.AddIRim(Rim<T>(h));
    std::vector<Tri> tris;
    if (!idx && !rays) {
        std::vector<CPt2D<T>> pts;
        const int n = rg.Triangulate(&pts);
        EXPECT_EQ(pts.size(), 3u * static_cast<size_t>(n));
        for (size_t k = 0; k + 2 < pts.size(); k += 3)
            tris.push_back({Back(pts[k]), Back(pts[k + 1]), Back(pts[k + 2])});
        return tris;
    }
    std::vector<CPt2D<int>> org;
    int n = 0;
    if constexpr (std::is_same<T, float>::value)
        n = rays ? VOQ::TriangulateByRays(rg, &org) : rg.TriangulateIdx(&org);
    else
        n = rg.TriangulateIdx(&org);
    EXPECT_EQ(org.size(), static_cast<size_t>(n));
    const auto at = [&](const CPt2D<int>& o) {
        return Back(o.x == 0 ? rg.ORim()[static_cast<size_t>(o.y)]
                             : rg.IRim(o.x - 1)[static_cast<size_t>(o.y)]);
    };
    for (size_t k = 0; k + 2 < org.size(); k += 3)
        tris.push_back({at(org[k]), at(org[k + 1]), at(org[k + 2])});
    return tris;
}

std::vector<Tri> CutBy(int path, const Loop& outline, const std::vector<Loop>& holes)
{
    switch (path) {
    case kInt:
    case kIntIdx: return Cut<int>(outline, holes, path == kIntIdx, false);
    case kFloat:
    case kFloatIdx: return Cut<float>(outline, holes, path == kFloatIdx, false);
    case kDouble:
    case kDoubleIdx: return Cut<double>(outline, holes, path == kDoubleIdx, false);
    default: return Cut<float>(outline, holes, false, true);
    }
}

// Whether the point lies inside the loop (crossings counted, so a loop
// that touches itself holds what lies inside it an odd number of times).
bool InLoop(const Loop& l, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++) {
        const double xi = double(l[i].x), yi = double(l[i].y), xj = double(l[j].x), yj = double(l[j].y);
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

struct SFixture {
    const char* what;
    Loop outline;
    std::vector<Loop> holes;
};

// Inside the outline and in no hole.
bool InRegion(const SFixture& f, double x, double y)
{
    if (!InLoop(f.outline, x, y)) return false;
    for (const Loop& h : f.holes)
        if (InLoop(h, x, y)) return false;
    return true;
}

// Twice the region's area: the outline's less the holes' (loops that touch
// themselves without crossing enclose their area once).
I64 RegionArea2(const SFixture& f)
{
    I64 a = static_cast<I64>(lattice::Area2(f.outline));
    a = a < 0 ? -a : a;
    for (const Loop& h : f.holes) {
        const I64 b = static_cast<I64>(lattice::Area2(h));
        a -= b < 0 ? -b : b;
    }
    return a;
}

Loop Reversed(Loop l)
{
    std::reverse(l.begin(), l.end());
    return l;
}

} // namespace

// Holes sharing whole sides with the outline and with each other: an L and
// a square leaving the square 2..4 x 2..4 of a 3 x 5 outline; three holes
// cutting an outline into two columns of three cells (x 2..3, y 2..5 and
// x 4..5, y 1..4; the outline runs along their sides too); a hole that touches
// itself (passing (2, 3) twice) around a cell of the region, which its ring
// holds an even number of times; an outline touching itself (passing (1, 5)
// twice, with sides on the diagonals). Each in both orientations of every
// loop and with the holes in either order, on every path.
TEST(TriangulateSharedSides, HolesSharingSides)
{
    const SFixture fixtures[] = {
        {"L and square holes",
         {{1, 1}, {2, 1}, {4, 1}, {4, 6}, {1, 6}, {1, 3}},
         {{{2, 6}, {1, 6}, {1, 2}, {1, 1}, {4, 1}, {4, 2}, {2, 2}}, {{4, 4}, {4, 6}, {2, 6}, {2, 4}}}},
        {"three holes cutting two columns",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 2}, {5, 3}, {5, 6}, {4, 6}, {4, 2}, {4, 1},
          {3, 1}, {3, 3}, {3, 4}, {3, 5}, {2, 5}, {2, 4}, {2, 1}, {1, 1}, {1, 2}, {1, 3}, {0, 3}, {0, 2}},
         {{{2, 1}, {3, 1}, {3, 2}, {2, 2}},
          {{5, 0}, {5, 1}, {3, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 3}, {0, 3}, {0, 2}, {0, 0}},
          {{5, 4}, {4, 4}, {4, 6}, {5, 6}, {5, 5}}}},
        {"outline touching itself, no hole",
         {{1, 5}, {0, 5}, {0, 4}, {1, 4}, {1, 3}, {2, 3}, {2, 4}, {1, 5}, {1, 6}, {2, 5}, {2, 6}, {0, 6}},
         {}},
        {"hole touching itself around a cell",
         {{0, 0}, {5, 0}, {5, 5}, {0, 5}},
         {{{1, 1}, {4, 1}, {4, 4}, {2, 4}, {2, 3}, {3, 3}, {3, 2}, {2, 2}, {2, 3}, {1, 3}}}},
    };
    lattice::SRng r(5);
    for (const SFixture& base : fixtures)
        for (int variant = 0; variant < 4; ++variant) {
            SFixture f = base;
            if (variant & 1) {
                f.outline = Reversed(f.outline);
                for (Loop& l : f.holes) l = Reversed(l);
            }
            if (variant & 2) std::reverse(f.holes.begin(), f.holes.end());
            const I64 area2 = RegionArea2(f);
            for (int path = 0; path < kPaths; ++path) {
                const std::vector<Tri> tris = CutBy(path, f.outline, f.holes);
                EXPECT_TRUE(CoversOnce(
                    tris, area2, 6, 6, [&](double x, double y) { return InRegion(f, x, y); }, r))
                    << base.what << ", variant " << variant << ", " << kPathName[path];
            }
        }
}

// Random regions from the faces of a lattice (squares, or squares cut into
// triangles) under a skyline: the faces taken out grown into up to five
// holes that share sides with the outline and with each other, traced with
// either way of passing a point where faces meet only there (loops that
// touch themselves) or split there into simple loops, with or without the
// straight points of shared sides in both loops; every loop in either
// orientation from any point, the holes in any order. Three seeds, every
// path.
TEST(TriangulateSharedSides, RandomRegionsAreCoveredOnce)
{
    // One of each coordinate type, and the joining by rays.
    const int paths[] = {kInt, kFloatIdx, kDoubleIdx, kRays};
    int regions = 0, tried = 0, failed = 0;
    for (const uint64_t seed : {4711u, 1u, 2u})
        for (int generator = 0; generator < 8; ++generator) {
            lattice::SRng r(seed * 8 + static_cast<uint64_t>(generator));
            lattice::SSharedOptions o = lattice::SweepOptions(generator);
            for (int round = 0; round < 40; ++tried) {
                lattice::SSharedRegion g;
                o.drop = 0.5 * r.Below(3);
                if (!lattice::SharedSideRegion(r, o, &g)) continue;
                ++round;
                ++regions;
                const int w = g.faces.w * g.scale, h = g.faces.h * g.scale;
                for (int path : paths) {
                    const std::vector<Tri> tris = CutBy(path, g.outline, g.holes);
                    const ::testing::AssertionResult ok = CoversOnce(
                        tris, g.keptArea2, w, h, [&](double x, double y) { return g.Kept(x, y); }, r,
                        g.scale);
                    if (!ok && failed++ == 0)
                        ADD_FAILURE() << "seed " << seed << ", generator " << generator << ", region "
                                      << round << ", " << kPathName[path] << ": " << ok.message();
                }
            }
        }
    EXPECT_EQ(failed, 0) << "of " << regions << " regions";
    EXPECT_EQ(regions, 3 * 8 * 40);
    EXPECT_LT(tried, 4 * regions);
}

// An outline touching itself whose small pieces (the outline touching
// itself above) sit beside a large one: a first cut that leaves a small
// piece out differs from the outline's area by less than the sums may
// round by, so only the sides tell it apart. Large enough that the cut
// the ear clipper makes first misses a piece on every path: 10^3 for
// floats, 10^7 for int and double.
TEST(TriangulateSharedSides, SmallPieceBesideALargeOneIsCovered)
{
    for (int path = 0; path < kPaths; ++path) {
        const bool single = path == kFloat || path == kFloatIdx || path == kRays;
        const I64 k = single ? 1000 : 10000000;
        // The pieces in the box [0, 2] x [0, 3]; the large one below it.
        const Loop outline = {{1, 2}, {0, 2}, {0, 1}, {1, 1}, {1, 0}, {-k, -k}, {k, -k},
                              {2, 0}, {2, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3},   {0, 3}};
        const SFixture f = {"", outline, {}};
        lattice::SRng r(7);
        EXPECT_TRUE(CoversOnce(
            CutBy(path, f.outline, f.holes), RegionArea2(f), 2, 3,
            [&](double x, double y) { return InRegion(f, x, y); }, r))
            << kPathName[path];
    }
}
