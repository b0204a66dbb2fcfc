#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <type_traits>
#include <vector>

#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Polyline.h"
#include "voq/geometry2d/detail/SelfCrossing.h"

using namespace VOQ;

namespace {

using VF = std::vector<CPt2D<float>>;
using VD = std::vector<CPt2D<double>>;

TEST(DensifyVertex, SpacingRule)
{
    const CPt2D<float> seg[] = {{0, 0}, {10, 0}};
    VF out;
    DensifyVertex(seg, 2, false, 2, &out);
    EXPECT_EQ(out, (VF{{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}}));
    DensifyVertex(seg, 2, false, 3, &out);
    EXPECT_EQ(out, (VF{{0, 0}, {10.0f / 3, 0}, {20.0f / 3, 0}, {10, 0}}));
    DensifyVertex(seg, 2, false, 20, &out);
    EXPECT_EQ(out, (VF{{0, 0}, {10, 0}}));
    for (double bad : {-1.0, 0.0, std::nan("")}) {
        DensifyVertex(seg, 2, false, bad, &out);
        EXPECT_TRUE(out.empty()) << bad;
    }
    DensifyVertex(seg, 0, false, 2, &out);
    EXPECT_TRUE(out.empty());
    // Closed: the closing edge's points come first.
    const CPt2D<float> tri[] = {{0, 0}, {4, 0}, {0, 3}};
    DensifyVertex(tri, 3, true, 2, &out);
    EXPECT_EQ(out, (VF{{0, 1.5f}, {0, 0}, {2, 0}, {4, 0}, {8.0f / 3, 1}, {4.0f / 3, 2}, {0, 3}}));
}

TEST(ReduceVertex, TurningAngles)
{
    VD open = {{0, 0}, {5, 0.1}, {10, 0}};
    ReduceVertex(&open, false, 0.1);
    EXPECT_EQ(open, (VD{{0, 0}, {10, 0}}));

    std::vector<CPt2D<int>> sq = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    ReduceVertex(&sq, true, 0.1);
    EXPECT_EQ(sq.size(), 4u);

    // A spike (angle near 0) and a straight vertex go; the previous vertex
    // is judged again after each removal.
    VD closed = {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 30}, {5.2, 10}, {0, 10}};
    ReduceVertex(&closed, true, 0.1);
    EXPECT_EQ(closed, (VD{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));

    // Above pi/2 every vertex fails: two remain.
    VF f = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {-5, 5}};
    ReduceVertex(&f, true, 2.0);
    EXPECT_EQ(f.size(), 2u);
    VF two = {{0, 0}, {1, 1}};
    ReduceVertex(&two, false, 3.0);
    EXPECT_EQ(two.size(), 2u);
}

TEST(SmoothVertex, Windows)
{
    const CPt2D<double> open[] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    VD out;
    SmoothVertex(open, 4, false, 3, &out);
    EXPECT_EQ(out, (VD{{0, 0}, {2, 1}, {2, 2}, {0, 3}}));
    SmoothVertex(open, 4, false, 2, &out); // a window of 3
    EXPECT_EQ(out, (VD{{0, 0}, {2, 1}, {2, 2}, {0, 3}}));
    SmoothVertex(open, 2, false, 5, &out);
    EXPECT_EQ(out, (VD{{0, 0}, {3, 0}}));
    // Window 4 acts as 5; the open ends repeat beyond the ends.
    SmoothVertex(open, 4, false, 4, &out);
    EXPECT_EQ(out, (VD{{0, 0}, {1.2, 1.2}, {1.2, 1.8}, {0, 3}}));
    // Closed: indices wrap.
    SmoothVertex(open, 4, true, 3, &out);
    EXPECT_EQ(out, (VD{{1, 1}, {2, 1}, {2, 2}, {1, 2}}));
    const CPt2D<float> f[] = {{0, 0}, {1, 0}, {1, 1}};
    VF outf;
    SmoothVertex(f, 3, true, 1, &outf);
    EXPECT_EQ(outf, (VF{{2.0f / 3, 1.0f / 3}, {2.0f / 3, 1.0f / 3}, {2.0f / 3, 1.0f / 3}}));
}

TEST(RemoveIntsec, LoopsAreCut)
{
    VD closed = {{0, 0}, {10, 0}, {10, 10}, {4, 10}, {6, 12}, {6, 8}, {0, 10}};
    EXPECT_TRUE(RemoveIntsec(&closed, true));
    EXPECT_EQ(closed, (VD{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 8}, {0, 10}}));

    std::vector<CPt2D<int>> open = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, -2}, {6, -2}};
    EXPECT_TRUE(RemoveIntsec(&open, false));
    EXPECT_EQ(open, (std::vector<CPt2D<int>>{{0, 0}, {2, 0}, {2, -2}, {6, -2}}));

    VF bow = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    EXPECT_TRUE(RemoveIntsec(&bow, true));
    EXPECT_EQ(bow, (VF{{0, 0}, {5, 5}, {0, 10}}));

    // The loop is the larger part: it alone remains.
    VD big = {{-2, 0}, {10, 0}, {10, 10}, {7, 12}, {3, 12}, {1, 10}, {1, -3}};
    EXPECT_TRUE(RemoveIntsec(&big, false));
    EXPECT_EQ(big, (VD{{10, 0}, {10, 10}, {7, 12}, {3, 12}, {1, 10}, {1, 0}}));
}

TEST(RemoveIntsec, TouchesAndSimpleOutlinesStay)
{
    const VD cases[] = {
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}},                        // simple
        {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}},                // a vertex on another edge
        {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 0}, {2, 0}, {2, -4}}, // collinear overlap
        {{1, 1}},
        {{1, 1}, {2, 2}},
        {},
    };
    for (const VD& c : cases) {
        for (bool closed : {false, true}) {
            VD v = c;
            EXPECT_FALSE(RemoveIntsec(&v, closed));
            EXPECT_EQ(v, c);
        }
    }
}

// The loop removal as it always read: every edge against every later one
// whose box meets the current edge's box, the vector rebuilt at each cut.
template <class T> bool RemoveIntsecAllPairs(std::vector<CPt2D<T>>* pts, bool closed)
{
    std::vector<CPt2D<T>>& v = *pts;
    if (v.empty()) return false;
    const auto meet = [](const CPt2D<T>& a, const CPt2D<T>& b, const CPt2D<T>& c, const CPt2D<T>& d) {
        return std::min(a.x, b.x) <= std::max(c.x, d.x) && std::min(c.x, d.x) <= std::max(a.x, b.x) &&
               std::min(a.y, b.y) <= std::max(c.y, d.y) && std::min(c.y, d.y) <= std::max(a.y, b.y);
    };
    int i = closed ? 0 : 1;
    CPt2D<T> prev = closed ? v.back() : v[0];
    bool cut = false;
    while (i < static_cast<int>(v.size())) {
        const int s = static_cast<int>(v.size());
        bool found = false;
        for (int j = i + 1; j + 1 < s; ++j) {
            if (i == 0 && j == s - 2) continue;
            CPt2D<T> x;
            if (!meet(prev, v[i], v[j], v[j + 1])) continue;
            if (Intersect(CLine2D<T>(prev, v[i]), CLine2D<T>(v[j], v[j + 1]), &x) != 1) continue;
            if (j - i > s / 2) {
                std::vector<CPt2D<T>> loop(v.begin() + i, v.begin() + j + 1);
                loop.push_back(x);
                v.swap(loop);
                i = 0;
                prev = x;
            } else {
                v[i] = x;
                v.erase(v.begin() + i + 1, v.begin() + j + 1);
            }
            cut = found = true;
            break;
        }
        if (!found) {
            prev = v[i];
            ++i;
        }
    }
    return cut;
}

constexpr double kTwoPi = 6.283185307179586;

// Outlines of n vertices for the comparisons, by kind: a random walk, a wild
// scatter (a crossing at nearly every edge, loops kept and cut), a spiral, a
// circle with a few knots, a star alternating radius 1000 and 10 (spoke boxes
// overlapping at the centre, no crossing), the star with its outer vertices
// shifted by up to three spokes (spokes crossing their neighbours), a zigzag
// over a line and back crossing the way out, a circle with nearby vertices
// swapped, a path back and forth along one line and off it by a few roundings
// (crossings that rounding decides, collinear overlaps), spokes of random
// directions from within 1e-20 of one point (crossings there decided by
// rounding too), a walk on the unit lattice (touches, vertices on edges,
// overlaps), walks of tiny and huge steps, a coarse spiral out and back the
// other way round (long chords crossing the neighbouring turns at nearly
// every edge; most of it is cut away turn by turn), and random chords of a
// circle (a few long searches, then a few loops left).
enum EOutline {
    kWalk,
    kScatter,
    kSpiral,
    kKnots,
    kStar,
    kCrossStar,
    kZigzag,
    kSwaps,
    kLine,
    kFan,
    kLattice,
    kTiny,
    kHuge,
    kCoil,
    kChords
};
constexpr int kOutlines = kChords + 1;

// The coil: vertex k of n, t = k < n / 2 ? k : n - 1 - k, at radius
// 50 + 2000 t / (n / 2) and angle turn * t out, phase - turn * t back.
CPt2D<double> CoilVertex(int k, int n, double turn, double phase)
{
    const int m = n / 2, t = k < m ? k : n - 1 - k;
    const double r = 50 + 2000.0 * t / m, a = k < m ? turn * t : phase - turn * t;
    return CPt2D<double>(r * std::cos(a), r * std::sin(a));
}

template <class T> std::vector<CPt2D<T>> Outline(int kind, int n, std::mt19937& rng)
{
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::vector<CPt2D<double>> v;
    const double phase = uni(0, kTwoPi), scale = kind == kTiny ? 1e-20 : 1e20;
    const double turn = kind == kCoil ? uni(0.3, 0.45) : 0;
    const double eps = std::is_same_v<T, float> ? 6e-8 : 1.1e-16;
    double x = 0, y = 0;
    for (int k = 0; k < n; ++k) {
        const double a = kTwoPi * k / n + phase;
        switch (kind) {
        case kWalk: x += uni(-10, 10), y += uni(-10, 10); break;
        case kScatter: x = uni(-1000, 1000), y = uni(-1000, 1000); break;
        case kSpiral: x = (100 + 3 * k) * std::cos(0.2 * k), y = (100 + 3 * k) * std::sin(0.2 * k); break;
        case kKnots:
            x = 500 * std::cos(a) + (pick(0, 30) == 0 ? uni(-600, 600) : 0);
            y = 500 * std::sin(a) + (pick(0, 30) == 0 ? uni(-600, 600) : 0);
            break;
        case kStar:
        case kCrossStar: {
            const double r = k % 2 ? 10 : 1000,
                         b = a + (kind == kCrossStar && k % 2 == 0 ? uni(-3, 3) * kTwoPi / n : 0);
            x = r * std::cos(b), y = r * std::sin(b);
            break;
        }
        case kZigzag: {
            const int m = n / 2, q = k < m ? k : k - m;
            x = k < m ? q : m - 1.5 - q;
            y = (q % 2 ? -1 : 1) * (k < m ? 1.0 : 1.5) * uni(0.5, 2);
            break;
        }
        case kSwaps: x = 1000 * std::cos(a), y = 1000 * std::sin(a); break;
        case kLine: {
            // Back and forth along one line, off it by a few roundings.
            const double t = uni(-1000, 1000), o = 1000 * eps * std::pow(10.0, uni(-2, 0)) * uni(-1, 1);
            x = t * std::cos(phase) - o * std::sin(phase), y = t * std::sin(phase) + o * std::cos(phase);
            break;
        }
        case kFan: {
            const double b = uni(0, kTwoPi), r = k % 2 ? 1e-20 : 1000;
            x = r * std::cos(b), y = r * std::sin(b);
            break;
        }
        case kLattice: x += pick(-1, 1), y += pick(-1, 1); break;
        case kCoil: {
            const CPt2D<double> p = CoilVertex(k, n, turn, phase);
            x = p.x, y = p.y;
            break;
        }
        case kChords: {
            const double b = uni(0, kTwoPi);
            x = 1000 * std::cos(b), y = 1000 * std::sin(b);
            break;
        }
        default: x += scale * uni(-10, 10), y += scale * uni(-10, 10);
        }
        v.push_back(CPt2D<double>(x, y));
    }
    if (kind == kSwaps)
        for (int k = 0; k + 6 < n; ++k)
            if (pick(0, 9) < 4) std::swap(v[k], v[k + pick(1, 5)]);
    std::vector<CPt2D<T>> out;
    for (const CPt2D<double>& p : v) {
        // Integers: the tiny walk on a grid of 1, the huge one within int.
        const double f = std::is_integral_v<T> ? (kind == kTiny ? 1e20 : kind == kHuge ? 1e-12 : 1) : 1;
        out.push_back(CPt2D<T>(static_cast<T>(p.x * f), static_cast<T>(p.y * f)));
    }
    return out;
}

// Long polylines go through the index of edge boxes and hulls: on every kind
// of outline, for every coordinate type and both closings, the result is the
// all-pairs scan's, vertex for vertex, and the index decided it, with its
// hulls made when the searches by boxes run long and with them made at once.
template <class T> void ExpectAllPairsResults(unsigned seed, int* compared, int* cuts)
{
    std::mt19937 rng(seed);
    for (int round = 0; round < 4 * kOutlines; ++round) {
        const int kind = round % kOutlines;
        const int n = std::uniform_int_distribution<int>(48, round < 3 * kOutlines ? 300 : 700)(rng);
        const std::vector<CPt2D<T>> v = Outline<T>(kind, n, rng);
        for (bool closed : {true, false}) {
            std::vector<CPt2D<T>> plain = v;
            const bool b = RemoveIntsecAllPairs(&plain, closed);
            for (bool hullsAtOnce : {false, true}) {
                std::vector<CPt2D<T>> fast = v;
                detail::SSelfCrossingWork work;
                const bool a = detail::RemoveSelfCrossings(&fast, closed, &work, hullsAtOnce);
                ASSERT_EQ(a, b) << "seed " << seed << " round " << round << " closed " << closed << " "
                                << hullsAtOnce;
                ASSERT_EQ(fast, plain)
                    << "seed " << seed << " round " << round << " closed " << closed << " " << hullsAtOnce;
                EXPECT_TRUE(work.indexed) << "seed " << seed << " round " << round;
                ++*compared;
                *cuts += a;
            }
        }
    }
}

TEST(RemoveIntsec, LongPolylinesAgreeWithTheAllPairsScan)
{
    int compared = 0, cuts = 0;
    for (unsigned seed : {11u, 12u, 13u}) {
        ExpectAllPairsResults<int>(seed, &compared, &cuts);
        ExpectAllPairsResults<float>(seed + 10, &compared, &cuts);
        ExpectAllPairsResults<double>(seed + 20, &compared, &cuts);
    }
    EXPECT_GT(cuts, compared / 2) << compared;
}

// Coordinates beyond 2^-400 .. 2^400, where side products could underflow or
// overflow, leave the index's margin unproven: the plain scan decides, with
// the same result. So it does when a crossing point falls below that range:
// the two diagonals of a bow-tie of size 2^-390, one shifted by 2^-420, cross
// at 2^-421.
TEST(RemoveIntsec, FarScalesTakeThePlainScan)
{
    std::mt19937 rng(21);
    std::vector<VD> cases;
    for (const double scale : {1e-130, 1e130}) {
        cases.push_back(Outline<double>(kWalk, 300, rng));
        for (CPt2D<double>& p : cases.back()) p.x *= scale, p.y *= scale;
    }
    const double a = std::ldexp(1.0, -390), c = std::ldexp(1.0, -420);
    VD bow = {{c - a, -a}, {a + c, a}, {-a, a}, {a, -a}};
    for (int k = 1; k <= 44; ++k) bow.push_back(CPt2D<double>(a - 2 * a * k / 45, -3 * a));
    cases.push_back(bow);
    for (const VD& v : cases) {
        VD fast = v, plain = v;
        detail::SSelfCrossingWork work;
        const bool cut = detail::RemoveSelfCrossings(&fast, true, &work);
        EXPECT_EQ(cut, RemoveIntsecAllPairs(&plain, true));
        EXPECT_EQ(fast, plain);
        EXPECT_FALSE(work.indexed) << v[0].x;
        EXPECT_TRUE(cut);
    }
}

// The work of the search grows about as n log n where crossings are rare but
// boxes overlap everywhere (the star) and where crossings are everywhere:
// counted, not timed, at n and 2n.
template <class T> void ExpectWorkGrowsWithNLogN(int kind, int n)
{
    long long work[2] = {};
    for (int h = 0; h < 2; ++h) {
        std::mt19937 rng(31);
        std::vector<CPt2D<T>> v = Outline<T>(kind, n << h, rng);
        detail::SSelfCrossingWork w;
        const bool cut = detail::RemoveSelfCrossings(&v, true, &w);
        EXPECT_EQ(cut, kind != kStar) << kind;
        EXPECT_TRUE(w.indexed);
        work[h] = w.pairTests + w.nodeVisits;
    }
    EXPECT_LT(work[1], 2.5 * work[0]) << kind << " from " << n << ": " << work[0] << " then " << work[1];
}

TEST(RemoveIntsec, SearchWorkGrowsWithNLogN)
{
    for (const int kind : {kStar, kCrossStar, kZigzag, kSwaps, kWalk})
        ExpectWorkGrowsWithNLogN<double>(kind, 8000);
    // Float side values carry the rounding of float differences, and the
    // band that covers it must stay narrower than the gaps between a large
    // star's spokes at its centre.
    for (const int kind : {kStar, kCrossStar}) ExpectWorkGrowsWithNLogN<float>(kind, 16000);
}

// The hulls cost several times a whole search by boxes on an outline whose
// edges' boxes overlap little: they are made only where the searches by boxes
// run long on the whole, as on the star, not for a few long ones (a walk's
// or a lattice walk's edges that meet many boxes where the walk comes back,
// random chords of a circle cut down to a few loops after a few long
// searches, where the hulls alone would cost several times the plain scan).
// The holes are made only where the searches by hulls still run long, as on
// the coil, whose turns' hulls all hold its centre.
TEST(RemoveIntsec, HullsOnlyWhereBoxesOverlapEverywhere)
{
    const struct {
        int kind;
        bool closed, hulls, holes;
    } cases[] = {{kSwaps, true, false, false},    {kZigzag, true, false, false},
                 {kZigzag, false, false, false},  {kWalk, true, false, false},
                 {kLattice, true, false, false},  {kChords, true, false, false},
                 {kStar, true, true, false},      {kStar, false, true, false},
                 {kCrossStar, true, true, false}, {kCoil, true, true, true}};
    for (const auto& c : cases) {
        std::mt19937 rng(41);
        VD v = Outline<double>(c.kind, 20000, rng);
        detail::SSelfCrossingWork w;
        detail::RemoveSelfCrossings(&v, c.closed, &w);
        EXPECT_TRUE(w.indexed) << c.kind;
        EXPECT_EQ(w.hulls, c.hulls) << c.kind;
        EXPECT_EQ(w.holes, c.holes) << c.kind;
    }
}

// The coil out and back, whose chords cross the neighbouring turns at nearly
// every edge: every turn's hull holds the centre, so without the holes each
// search for the next crossing of an inner edge entered every turn. Cut
// vertex for vertex as the all-pairs scan cuts it, and counted, not timed:
// the search's work at n = 4000 stays below 8 n log2 n (it was some 90 n
// log2 n, 4.3 million).
template <class T> void ExpectCoilAsAllPairs(int n)
{
    std::vector<CPt2D<T>> v;
    for (int k = 0; k < n; ++k) {
        const CPt2D<double> p = CoilVertex(k, n, 0.37, 1.3);
        v.push_back(CPt2D<T>(static_cast<T>(p.x), static_cast<T>(p.y)));
    }
    for (bool closed : {true, false}) {
        std::vector<CPt2D<T>> fast = v, plain = v;
        detail::SSelfCrossingWork w;
        EXPECT_TRUE(detail::RemoveSelfCrossings(&fast, closed, &w));
        EXPECT_TRUE(RemoveIntsecAllPairs(&plain, closed));
        EXPECT_EQ(fast, plain) << n << " " << closed;
        EXPECT_TRUE(w.indexed && w.holes) << n << " " << closed;
    }
}

TEST(RemoveIntsec, CoilCutTurnByTurnInNLogN)
{
    for (const int n : {1000, 1601}) {
        ExpectCoilAsAllPairs<int>(n);
        ExpectCoilAsAllPairs<float>(n);
        ExpectCoilAsAllPairs<double>(n);
    }
    const int n = 4000;
    VD v;
    for (int k = 0; k < n; ++k) v.push_back(CoilVertex(k, n, 0.37, 1.3));
    detail::SSelfCrossingWork w;
    EXPECT_TRUE(detail::RemoveSelfCrossings(&v, true, &w));
    EXPECT_LT(w.pairTests + w.nodeVisits, 8 * n * std::log2(n)) << w.pairTests << " + " << w.nodeVisits;
}

// Two lips of a narrow notch lie on one line with a gap of about 1e-8:
// rounding makes the segment test report a crossing of the lips although
// their boxes do not even meet. The outline is simple and must stay whole,
// short (plain scan) and long (tree of edge boxes).
TEST(RemoveIntsec, CollinearLipsWithATinyGapDoNotCross)
{
    const CPt2D<double> a(-11.118800340713776, 65.384581404701962),
        b(-2.1304804834836708, 39.242121797490611);
    const CPt2D<double> c(-2.1304804800289046, 39.24212178744245), d(2.2535335248004245, 26.491250561324534);
    CPt2D<double> x;
    ASSERT_EQ(Intersect(CLine2D<double>(a, b), CLine2D<double>(c, d), &x), 1); // the rounding this guards
    const double len = std::hypot(d.x - a.x, d.y - a.y);
    const CPt2D<double> n((d.y - a.y) / len, (a.x - d.x) / len); // unit normal of the lips' line
    const auto off = [&](const CPt2D<double>& p, double s) {
        return CPt2D<double>(p.x + s * n.x, p.y + s * n.y);
    };
    for (const int extra : {0, 60}) {
        VD v = {a, b, off(b, 1), off(c, 1), c, d, off(d, -20)};
        for (int k = 1; k <= extra; ++k) { // densified far side
            const double t = static_cast<double>(k) / (extra + 1);
            v.push_back(off(CPt2D<double>(d.x + t * (a.x - d.x), d.y + t * (a.y - d.y)), -20));
        }
        v.push_back(off(a, -20));
        for (bool closed : {true, false}) {
            VD w = v;
            EXPECT_FALSE(RemoveIntsec(&w, closed)) << extra << " " << closed;
            EXPECT_EQ(w, v) << extra << " " << closed;
        }
    }
}

// A convex chain of 17 points (one node's) ending in a spike that leans
// over its neighbour: a (0, 0), p = a + 1500 at 85 degrees, z = p + 500 at
// -88 degrees, so p lies far beyond z along the chord a-z. Thinning the
// chain to 16 vertices drops p, and measured from the chord's line rather
// than from the chord itself the widened hull stopped about 400 below p. An
// edge placed first, 100 below p, crosses a-p and p-z and must be found.
// The search by boxes alone is short here, so the hulls are made at once.
template <class T> std::vector<CPt2D<T>> LeaningSpikeOutline()
{
    const double kDeg = kTwoPi / 360;
    const auto step = [&](const CPt2D<double>& p, double len, double deg) {
        return CPt2D<double>(std::round(p.x + len * std::cos(deg * kDeg)),
                             std::round(p.y + len * std::sin(deg * kDeg)));
    };
    // A long climb, nearly straight, to a; then p and z.
    std::vector<CPt2D<double>> chain = {{0, 0}};
    for (int k = 0; k < 14; ++k) chain.insert(chain.begin(), step(chain.front(), -5e5, 89.5 + 0.03 * k));
    chain.push_back(step(chain.back(), 1500, 85));
    chain.push_back(step(chain.back(), 500, -88));
    const CPt2D<double> start = chain.front(), p = chain[15];
    std::vector<CPt2D<double>> v = {{400, p.y - 100}, {-400, p.y - 100}};
    // Around the chain's left to below its start: 14 points, so that the
    // chain's points are those of one node of 16 edges.
    v.push_back(CPt2D<double>(-400, 1e7));
    for (int k = 1; k <= 4; ++k) v.push_back(CPt2D<double>(-400 - 2e5 * k, 1e7));
    v.push_back(CPt2D<double>(-1e6, 1e7));
    for (int k = 1; k <= 4; ++k) v.push_back(CPt2D<double>(-1e6, 1e7 - 4e6 * k));
    v.push_back(CPt2D<double>(-1e6, -1e7));
    for (int k = 1; k <= 3; ++k) v.push_back(CPt2D<double>(-1e6 + (start.x - 1 + 1e6) * k / 3, -1e7));
    v.insert(v.end(), chain.begin(), chain.end());
    while (v.size() < 64) v.push_back(CPt2D<double>(1e6 + 1000.0 * v.size(), 0));
    std::vector<CPt2D<T>> out;
    for (const CPt2D<double>& q : v) out.push_back(CPt2D<T>(static_cast<T>(q.x), static_cast<T>(q.y)));
    return out;
}

template <class T> void ExpectLeaningSpikeCut()
{
    const std::vector<CPt2D<T>> v = LeaningSpikeOutline<T>();
    for (bool closed : {false, true}) {
        std::vector<CPt2D<T>> fast = v, plain = v;
        detail::SSelfCrossingWork work;
        EXPECT_TRUE(detail::RemoveSelfCrossings(&fast, closed, &work, true)) << closed;
        EXPECT_TRUE(RemoveIntsecAllPairs(&plain, closed));
        EXPECT_EQ(fast, plain) << closed;
        EXPECT_TRUE(work.indexed && work.hulls);
    }
}

TEST(RemoveIntsec, ThinnedHullsHoldSpikesLeaningOverANeighbour)
{
    ExpectLeaningSpikeCut<int>();
    ExpectLeaningSpikeCut<float>();
    ExpectLeaningSpikeCut<double>();
}

TEST(RemoveSpike, ShortExcursions)
{
    VD v = {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 15}, {4, 10}, {0, 10}};
    RemoveSpike(&v, 2);
    EXPECT_EQ(v, (VD{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {4, 10}, {0, 10}}));
    VD tri = {{0, 0}, {10, 0}, {0, 1}};
    RemoveSpike(&tri, 2);
    EXPECT_EQ(tri.size(), 3u);
    VD sq = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    RemoveSpike(&sq, 0);
    EXPECT_EQ(sq.size(), 4u);
}

} // namespace
