#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Polyline.h"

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

// The loop removal as it always read: every edge against every later one,
// the vector rebuilt at each cut.
template <class T> bool RemoveIntsecAllPairs(std::vector<CPt2D<T>>* pts, bool closed)
{
    std::vector<CPt2D<T>>& v = *pts;
    if (v.empty()) return false;
    int i = closed ? 0 : 1;
    CPt2D<T> prev = closed ? v.back() : v[0];
    bool cut = false;
    while (i < static_cast<int>(v.size())) {
        const int s = static_cast<int>(v.size());
        bool found = false;
        for (int j = i + 1; j + 1 < s; ++j) {
            if (i == 0 && j == s - 2) continue;
            CPt2D<T> x;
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

// Long polylines go through the tree of edge boxes: on random walks, wild
// scatters (a crossing at nearly every edge, loops kept and cut), spirals and
// sampled circles with a few knots, for every coordinate type and both
// closings, the result is the all-pairs scan's, vertex for vertex.
template <class T> void ExpectAllPairsResults(unsigned seed)
{
    std::mt19937 rng(seed);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    int cuts = 0;
    for (int round = 0; round < 60; ++round) {
        const int n = pick(40, 300);
        std::vector<CPt2D<T>> v;
        double x = 0, y = 0;
        const int kind = round % 4;
        for (int k = 0; k < n; ++k) {
            const double a = 6.283185307179586 * k / n;
            switch (kind) {
            case 0: x += uni(-10, 10), y += uni(-10, 10); break;
            case 1: x = uni(-1000, 1000), y = uni(-1000, 1000); break;
            case 2: x = (100 + 3 * k) * std::cos(0.2 * k), y = (100 + 3 * k) * std::sin(0.2 * k); break;
            default:
                x = 500 * std::cos(a) + (pick(0, 30) == 0 ? uni(-600, 600) : 0);
                y = 500 * std::sin(a) + (pick(0, 30) == 0 ? uni(-600, 600) : 0);
            }
            v.push_back(CPt2D<T>(static_cast<T>(x), static_cast<T>(y)));
        }
        for (bool closed : {true, false}) {
            std::vector<CPt2D<T>> fast = v, plain = v;
            const bool a = RemoveIntsec(&fast, closed), b = RemoveIntsecAllPairs(&plain, closed);
            ASSERT_EQ(a, b) << "round " << round << " closed " << closed;
            ASSERT_EQ(fast, plain) << "round " << round << " closed " << closed;
            cuts += a;
        }
    }
    EXPECT_GT(cuts, 60);
}

TEST(RemoveIntsec, LongPolylinesAgreeWithTheAllPairsScan)
{
    ExpectAllPairsResults<int>(11);
    ExpectAllPairsResults<float>(12);
    ExpectAllPairsResults<double>(13);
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
