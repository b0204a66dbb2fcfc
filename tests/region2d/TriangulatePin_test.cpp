// The region triangulator's triangles are kept exactly as they were cut
// before its ear clipper was rebuilt: stored results and callers rely on
// them. Each case's output (vertex indices, or (rim, vertex) entries) is
// folded into a 64-bit hash; the hashes were recorded with the earlier
// quadratic clipper.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <type_traits>
#include <vector>

#include "GridRegions.h"
#include "RegionTestUtil.h"
#include "voq/region2d/Ring2D.h"
#include "voq/region2d/Triangulate.h"

using VOQ::CPt2D;
using VOQ::CRing2D;

namespace {

using rgtest::Pts;

struct SHash {
    uint64_t h = 1469598103934665603ull;
    void Add(int64_t v)
    {
        for (int b = 0; b < 8; ++b) {
            h ^= static_cast<uint64_t>(v >> (8 * b)) & 0xff;
            h *= 1099511628211ull;
        }
    }
};

using SRng = rgtest::SGridRng;

// A star-shaped outline around (cx, cy): n points at radii r0 .. r0 + dr,
// rounded to whole numbers for int (which gives runs of collinear points).
template <class T> std::vector<CPt2D<T>> Star(SRng& r, int n, double cx, double cy, double r0, double dr)
{
    std::vector<CPt2D<T>> v;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        const double rad = r0 + dr * (r.Next() % 1000) / 1000.0;
        const double x = cx + rad * std::cos(a), y = cy + rad * std::sin(a);
        if (std::is_integral<T>::value)
            v.emplace_back(static_cast<T>(std::round(x)), static_cast<T>(std::round(y)));
        else
            v.emplace_back(static_cast<T>(x), static_cast<T>(y));
    }
    return v;
}

template <class T> uint64_t PolygonHash(const std::vector<CPt2D<T>>& poly)
{
    std::vector<int> idx;
    SHash h;
    h.Add(VOQ::TriangulatePolygon(poly.data(), static_cast<int>(poly.size()), &idx));
    for (int k : idx) h.Add(k);
    return h.h;
}

// Faces whose corners crowd into a small part of their box: a wavy arc or a
// random star of corners within `size` of (cx, cy), closed by two far
// corners; two such clusters; a random zigzag in a tiny box, and one whose
// tips lie on one line. Every corner count is a few thousand.
template <class T> std::vector<CPt2D<T>> ClusteredFace(SRng& r, int kind, int n)
{
    const double pi = 3.141592653589793;
    std::vector<CPt2D<T>> v;
    auto add = [&](double x, double y) { v.emplace_back(static_cast<T>(x), static_cast<T>(y)); };
    auto arc = [&](int m, double cx, double cy, double size, double a0, bool wavy) {
        for (int i = 0; i < m; ++i) {
            const double a = a0 + (pi - 0.02) * (i + 0.5) / m;
            const double rad = size * (wavy ? (i % 2 ? 0.6 : 1.0) : 0.2 + 0.8 * r.Below(1000) / 1000.0);
            add(cx + rad * std::cos(a), cy + rad * std::sin(a));
        }
    };
    switch (kind) {
    case 0: // wavy arc within 1e-7, far corners below
        arc(n, 0.5, 0.5, 1e-7, 0.01, true);
        add(-0.5, -0.5);
        add(1.5, -0.5);
        break;
    case 1: // random star arc
        arc(n, 0.5, 0.5, 1e-7, 0.01, false);
        add(-0.5, -0.5);
        add(1.5, -0.5);
        break;
    case 2: // two clusters, far corners above
        arc(n / 2, 0, 0, 1e-7, pi + 0.01, true);
        arc(n - n / 2, 1, 0, 1e-7, pi + 0.01, true);
        add(2, 1);
        add(-1, 1);
        break;
    case 3: // a cluster at the scale of 1e-30
        arc(n, 0, 0, 1e-30, 0.01, true);
        add(-1, -1);
        add(1, -1);
        break;
    case 5: // zigzag whose tips lie on one line, and whose valleys do
        for (int i = 0; i < n; ++i) add(0.5 + 1e-7 * i / n, 0.5 + (i % 2 ? 1e-7 : 0.0));
        add(2, 1.5);
        add(-1, 1.5);
        break;
    default: // zigzag in a box of 1e-7
        for (int i = 0; i < n; ++i)
            add(1e-7 * i / n, 1e-7 * (i % 2 ? 0.5 : 0.0) + 5e-8 * r.Below(1000) / 1000.0);
        add(2, 1);
        add(-1, 1);
        break;
    }
    return v;
}

template <class T> uint64_t RegionHash(const CRing2D<T>& rg)
{
    std::vector<CPt2D<int>> idx;
    SHash h;
    h.Add(rg.TriangulateIdx(&idx));
    for (const CPt2D<int>& e : idx) {
        h.Add(e.x);
        h.Add(e.y);
    }
    return h.h;
}

// The outlines and regions of the triangulation and joining tests, and
// seeded random simple polygons and regions (star outlines with star holes
// on a grid that neither touch nor cross).
template <class T> std::vector<std::pair<std::string, uint64_t>> Hashes()
{
    std::vector<std::pair<std::string, uint64_t>> out;
    const std::vector<std::pair<std::string, std::vector<CPt2D<T>>>> polys = {
        {"square", Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}})},
        {"straight", Pts<T>({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}})},
        {"closed rim", Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})},
        {"comb", Pts<T>({{0, 0},
                         {70, 0},
                         {70, 40},
                         {60, 40},
                         {60, 10},
                         {40, 10},
                         {40, 40},
                         {30, 40},
                         {30, 10},
                         {10, 10},
                         {10, 40},
                         {0, 40}})},
        {"star with runs", Pts<T>({{0, 0},
                                   {20, 0},
                                   {40, 0},
                                   {30, 20},
                                   {50, 30},
                                   {30, 30},
                                   {20, 50},
                                   {10, 30},
                                   {-10, 30},
                                   {10, 20}})},
        {"spike", Pts<T>({{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 20}, {5, 10}, {0, 10}})},
        {"notch", Pts<T>({{0, 0}, {10, 0}, {10, 10}, {5, 1}, {0, 10}})},
    };
    for (const auto& [name, poly] : polys) out.emplace_back(name, PolygonHash(poly));

    SRng r{20261214};
    SHash stars;
    for (int k = 0; k < 150; ++k) {
        const int n = 3 + r.Below(k < 100 ? 40 : 600);
        auto poly = Star<T>(r, n, 0, 0, 200, 100 + r.Below(200));
        if (r.Below(2)) std::reverse(poly.begin(), poly.end());
        stars.Add(static_cast<int64_t>(PolygonHash(poly)));
    }
    out.emplace_back("random stars", stars.h);

    std::vector<std::pair<std::string, CRing2D<T>>> regions;
    {
        CRing2D<T> rg(Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
        rg.AddIRim(Pts<T>({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
        regions.emplace_back("square hole", rg);
    }
    {
        CRing2D<T> rg(Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
        rg.AddIRim(Pts<T>({{4, 4}, {6, 4}, {6, 5}, {4, 4}, {5, 6}, {4, 6}}));
        regions.emplace_back("hole through a point twice", rg);
    }
    {
        CRing2D<T> rg(Pts<T>({{0, 0}, {40, 0}, {40, 30}, {20, 20}, {0, 30}}));
        rg.AddIRim(Pts<T>({{5, 5}, {10, 5}, {10, 10}, {5, 10}}));
        rg.AddIRim(Pts<T>({{30, 5}, {30, 12}, {25, 8}}));
        regions.emplace_back("two holes", rg);
    }
    {
        CRing2D<T> rg(Pts<T>({{0, 0}, {10, 0}, {15, 7}, {16, 0}, {30, 0}, {20, 20}, {0, 20}}));
        rg.AddIRim(Pts<T>({{4, 9}, {6, 9}, {6, 11}, {4, 11}}));
        regions.emplace_back("notch in view", rg);
    }
    for (int side = 0; side < 2; ++side) {
        CRing2D<T> rg(Pts<T>({{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 50}}));
        rg.AddIRim(side ? Pts<T>({{43, 3}, {47, 3}, {47, 7}, {43, 7}})
                        : Pts<T>({{53, 3}, {57, 3}, {57, 7}, {53, 7}}));
        rg.AddIRim(side ? Pts<T>({{55, 5}, {59, 5}, {59, 9}, {55, 9}})
                        : Pts<T>({{41, 5}, {45, 5}, {45, 9}, {41, 9}}));
        regions.emplace_back(side ? "second bridge right" : "second bridge left", rg);
    }
    for (int skew = 0; skew < 2; ++skew) {
        const int k = 5;
        const double size = 10.0 * k + 10.0;
        CRing2D<T> rg(Pts<T>({{0, 0}, {size, 0}, {size, size}, {0, size}}));
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                const double x = 10.0 * i + 5.0 + skew * j, y = 10.0 * j + 5.0;
                rg.AddIRim(Pts<T>({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}}));
            }
        regions.emplace_back(skew ? "skewed grid of holes" : "grid of holes", rg);
    }
    for (const auto& [name, rg] : regions) out.emplace_back(name, RegionHash(rg));

    SHash holed;
    for (int k = 0; k < 60; ++k) {
        const int g = 1 + r.Below(5);
        CRing2D<T> rg(Star<T>(r, 8 + r.Below(200), 0, 0, 60.0 * g + 40, 20));
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < g; ++j) {
                if (r.Below(4) == 0) continue;
                const double cx = 60.0 * (i - 0.5 * (g - 1)), cy = 60.0 * (j - 0.5 * (g - 1));
                auto hole = Star<T>(r, 3 + r.Below(12), cx, cy, 10, 15);
                if (r.Below(2)) std::reverse(hole.begin(), hole.end());
                rg.AddIRim(hole);
            }
        holed.Add(static_cast<int64_t>(RegionHash(rg)));
    }
    out.emplace_back("random regions", holed.h);
    return out;
}

template <class T> class TriangulatePin : public ::testing::Test {};
using CoordTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(TriangulatePin, CoordTypes);

} // namespace

// Where equally near corners tie a join (the grid of holes, the int random
// regions), the bridge is the one the k-d tree's search meets first; those
// hashes were recorded again when its selection came to order equal
// coordinates by the other axis and then by id, as the joining foresees.
TYPED_TEST(TriangulatePin, SameTrianglesAsBefore)
{
    using T = TypeParam;
    const auto got = Hashes<T>();
    const std::vector<uint64_t>* want = nullptr;
    static const std::vector<uint64_t> wantInt = {
        0xf9a8a5352a3feb23ull, // square
        0x1df8af15f3e7ba63ull, // straight
        0xc6c5a190ac4e8343ull, // closed rim
        0x08f0f61500fbb84bull, // comb
        0x1de64e4b5187b844ull, // star with runs
        0x04c147f8f4e0f5a1ull, // spike
        0x68786879b33851c5ull, // notch
        0xa3290bde68846fc6ull, // random stars
        0x747ccbbb3e8811fbull, // square hole
        0xcc480a49a231121bull, // hole through a point twice
        0x9b66cfa22805a78dull, // two holes
        0x1b2b981b5c992aa2ull, // notch in view
        0xc36165c0bfc95e75ull, // second bridge left
        0x14818e9a3cfa49d6ull, // second bridge right
        0xa95f85e1b1c6681eull, // grid of holes
        0x426154fe70653cc0ull, // skewed grid of holes
        0x634a09d1f997748aull, // random regions
    };
    static const std::vector<uint64_t> wantFloat = {
        0xf9a8a5352a3feb23ull, // square
        0x1df8af15f3e7ba63ull, // straight
        0xc6c5a190ac4e8343ull, // closed rim
        0x08f0f61500fbb84bull, // comb
        0x1de64e4b5187b844ull, // star with runs
        0x04c147f8f4e0f5a1ull, // spike
        0x68786879b33851c5ull, // notch
        0x2c4fade8e584e6d4ull, // random stars
        0x747ccbbb3e8811fbull, // square hole
        0xcc480a49a231121bull, // hole through a point twice
        0x9b66cfa22805a78dull, // two holes
        0x1b2b981b5c992aa2ull, // notch in view
        0xc36165c0bfc95e75ull, // second bridge left
        0x14818e9a3cfa49d6ull, // second bridge right
        0xa95f85e1b1c6681eull, // grid of holes
        0x426154fe70653cc0ull, // skewed grid of holes
        0x2a1e1be51b0324f4ull, // random regions
    };

    if (std::is_same<T, int>::value) want = &wantInt;
    // float and double cut these outlines alike.
    if (!std::is_same<T, int>::value) want = &wantFloat;
    ASSERT_EQ(got.size(), want->size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].second, (*want)[k]) << got[k].first;
}

// Clustered faces, where every corner once fell into one cell of the edge
// lookup; the hashes were recorded with the earlier clipper.
TEST(TriangulatePin, ClusteredFacesAsBefore)
{
    const uint64_t wantDouble[] = {0x3b893379050088dcull, 0x1aa9fa06b2a04f2bull, 0xc8549c746599434cull,
                                   0x25978bf674a2d8fdull, 0xffe0849cccd1e5e6ull, 0xac3939bfb77d6912ull};
    const uint64_t wantFloat[] = {0x3b6b89b64d90602cull, 0x5eac0b14393175b0ull, 0x9e0b71f9e494855eull,
                                  0x7eb442b1a44cbdc1ull, 0x3e247bcac6e8a005ull, 0xeea19eade57bf9b4ull};
    SRng rd{4711}, rf{4711};
    for (int kind = 0; kind < 6; ++kind) {
        EXPECT_EQ(PolygonHash(ClusteredFace<double>(rd, kind, 3000)), wantDouble[kind])
            << "double, kind " << kind;
        EXPECT_EQ(PolygonHash(ClusteredFace<float>(rf, kind, 3000)), wantFloat[kind])
            << "float, kind " << kind;
    }
}

namespace {

// Regions for the joining by rays, each of a family by seed: slotted
// panels whose slot ends share x (every bridge ends at one corner, which
// then has a hundred copies and more) or lie apart, slots touching the
// outline; grilles whose holes sit on a coarse lattice (shared x and y,
// reflex corners in the bridges' triangles, holes touching each other and
// the outline in points and along sides); the grid regions' holes.
CRing2D<float> JoinCase(int family, SRng& r)
{
    using P = CPt2D<float>;
    if (family <= 2) {
        const int holes = 40 + r.Below(80);
        const float top = 4.0f * holes + 4;
        CRing2D<float> rg(std::vector<P>{{0, 0}, {200, 0}, {200, top}, {0, top}});
        for (int k = 0; k < holes; ++k) {
            float x0 = 20, x1 = 180;
            if (family == 1) {
                x0 += r.Below(3);
                x1 -= r.Below(3);
            }
            if (family == 2 && r.Below(4) == 0) x1 = 200;
            const float y = 4.0f * k + 3;
            rg.AddIRim(std::vector<P>{{x0, y}, {x0, y + 2}, {x1, y + 2}, {x1, y}});
        }
        return rg;
    }
    if (family == 3) {
        const int k = 4 + r.Below(6);
        const float size = 4.0f * k;
        CRing2D<float> rg(std::vector<P>{{0, 0}, {size, 0}, {size, size}, {0, size}});
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                if (r.Below(5) == 0) continue;
                // Corners on the lattice of whole numbers in the cell, some on
                // its border (touching the next hole or the outline).
                const float x = 4.0f * i, y = 4.0f * j;
                const float a = static_cast<float>(r.Below(2)), b = static_cast<float>(2 + r.Below(3));
                const float c = static_cast<float>(r.Below(2)), d = static_cast<float>(2 + r.Below(3));
                std::vector<P> hole;
                switch (r.Below(3)) {
                case 0: hole = {{x + a, y + c}, {x + b, y + c}, {x + b, y + d}, {x + a, y + d}}; break;
                case 1: hole = {{x + a, y + c}, {x + b, y + c}, {x + a, y + d}}; break;
                default: hole = {{x + b, y + c}, {x + b, y + d}, {x + a, y + d}, {x + a + 1, y + c + 1}};
                }
                if (r.Below(2)) std::reverse(hole.begin(), hole.end());
                rg.AddIRim(hole);
            }
        return rg;
    }
    std::vector<std::vector<P>> loops;
    std::vector<int> depth;
    rgtest::GridRegion(r, &loops, &depth);
    CRing2D<float> rg(loops[0]);
    for (size_t i = 1; i < loops.size(); ++i)
        if (depth[i] == 1) rg.AddIRim(loops[i]);
    return rg;
}

} // namespace

// The joining by rays gives every hole the bridge it gave before the
// joiner read a point's copies together and looked for reflex corners in
// a tree: the joined polygons and the triangles cut from them, folded into
// one hash a family over ten seeds, were recorded with the joiner that
// scanned every copy in the cells of the bridge's triangle.
TEST(TriangulatePin, JoiningByRaysAsBefore)
{
    const uint64_t want[] = {0xbc05b96375424ac4ull, 0xf7a961952d2c4477ull, 0x730d4cd6288c10a0ull,
                             0x3e571c2b373608c9ull, 0x9e8aec311acd2e6dull};
    for (int family = 0; family < 5; ++family) {
        SHash joined, cut;
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            SRng r{seed * 7919u + static_cast<uint32_t>(family)};
            const CRing2D<float> rg = JoinCase(family, r);
            std::vector<CPt2D<float>> pts;
            std::vector<CPt2D<int>> origin;
            VOQ::JoinRimsAtTouches(rg, &pts, &origin);
            joined.Add(static_cast<int64_t>(pts.size()));
            for (size_t i = 0; i < pts.size(); ++i) {
                joined.Add(static_cast<int64_t>(std::llround(pts[i].x * 16.0)));
                joined.Add(static_cast<int64_t>(std::llround(pts[i].y * 16.0)));
                joined.Add(origin[i].x);
                joined.Add(origin[i].y);
            }
            std::vector<CPt2D<int>> idx;
            cut.Add(VOQ::TriangulateByRays(rg, &idx));
            for (const CPt2D<int>& e : idx) {
                cut.Add(e.x);
                cut.Add(e.y);
            }
        }
        joined.Add(static_cast<int64_t>(cut.h));
        EXPECT_EQ(joined.h, want[family]) << "family " << family << std::hex << ": 0x" << joined.h;
    }
}
