// The copy finding behind the DXF reader's parts: which outlines are copies
// of which, and the work of finding them when a file gives every outline
// one hash.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "voq/display/detail/DxfCopies.h"

using namespace VOQ;

namespace {

using Loop = std::vector<CPt2D<double>>;

// The same points in the same cyclic order, from some start and either way
// round; points compared as numbers, so -0.0 equals 0 and NaN nothing.
bool SameOutline(const Loop& a, const Loop& b)
{
    const size_t n = a.size();
    if (b.size() != n) return false;
    if (n == 0) return true;
    for (size_t s = 0; s < n; ++s)
        for (int dir : {1, -1}) {
            size_t i = 0;
            while (i < n && a[i] == b[dir > 0 ? (s + i) % n : (s + n - i) % n]) ++i;
            if (i == n) return true;
        }
    return false;
}

// FirstCopies by its definition, comparing every pair.
std::vector<size_t> FirstCopiesByPairs(const std::vector<Loop>& loops)
{
    std::vector<size_t> first(loops.size());
    for (size_t k = 0; k < loops.size(); ++k) {
        first[k] = k;
        for (size_t j = 0; j < k; ++j)
            if (SameOutline(loops[j], loops[k])) {
                first[k] = j;
                break;
            }
    }
    return first;
}

// One step of the hash the finder gives an outline's reading, and the
// coordinate whose step takes h to target: the steps invert, so anyone may
// make outlines that share a hash.
constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;

std::uint64_t HashStep(std::uint64_t h, double c)
{
    c += 0.0;
    std::uint64_t bits;
    std::memcpy(&bits, &c, sizeof bits);
    h = (h ^ bits) * kMul;
    return h ^ (h >> 29);
}

double Preimage(std::uint64_t h, std::uint64_t target)
{
    std::uint64_t inverse = kMul; // of kMul modulo 2^64, by Newton's steps
    for (int i = 0; i < 5; ++i) inverse *= 2 - kMul * inverse;
    const std::uint64_t bits = ((target ^ (target >> 29) ^ (target >> 58)) * inverse) ^ h;
    double c;
    std::memcpy(&c, &bits, sizeof c);
    return c;
}

// A kite (x0, 0) (x0 + 0.5, -1) (x0 + 1, c) (x0 + 0.5, d), read in that
// order, whose hash is target: c, from c0 up by steps of 2^-30, is the first
// that makes d a number above -1.
Loop Kite(double x0, double c0, std::uint64_t target)
{
    for (int t = 0;; ++t) {
        Loop v = {{x0, 0}, {x0 + 0.5, -1}, {x0 + 1, c0 + t * std::ldexp(1.0, -30)}, {x0 + 0.5, 0}};
        std::uint64_t h = v.size();
        for (size_t i = 0; i < 4; ++i) {
            h = HashStep(h, v[i].x);
            if (i < 3) h = HashStep(h, v[i].y);
        }
        const double d = Preimage(h, target);
        if (std::isfinite(d) && d > -1) {
            v[3].y = d;
            return v;
        }
    }
}

// v from its start-th point, backward when back, with zeros as -0.0 where
// negZero is set.
Loop Moved(const Loop& v, size_t start, bool back, bool negZero)
{
    Loop out;
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
        CPt2D<double> p = v[back ? (start + n - i) % n : (start + i) % n];
        if (negZero) {
            if (p.x == 0) p.x = -0.0;
            if (p.y == 0) p.y = -0.0;
        }
        out.push_back(p);
    }
    return out;
}

} // namespace

// Outlines of few values (many alike, many passing a point more than once,
// empty ones), copies of a few outlines moved to other starts, turned round,
// with -0.0 for 0 and some with a point that is not a number, and copies
// among outlines that all share one hash: each outline's first copy is the
// first outline in order that is the same, as comparing every pair finds.
TEST(DxfCopies, FirstCopiesAsEveryPairFinds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (unsigned seed = 1; seed <= 6; ++seed)
        for (int gen = 0; gen < 3; ++gen) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", generator " << gen);
            std::mt19937 rng(seed);
            auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
            std::vector<Loop> pool, loops;
            if (gen == 0) {
                for (int k = 0; k < 80; ++k) {
                    Loop v(static_cast<size_t>(pick(7)));
                    for (CPt2D<double>& p : v)
                        p = {static_cast<double>(pick(3)), static_cast<double>(pick(3))};
                    loops.push_back(Moved(v, 0, false, pick(4) == 0));
                }
            } else {
                for (int k = 0; k < 12; ++k) {
                    if (gen == 1) {
                        Loop v(3 + static_cast<size_t>(pick(7)));
                        for (CPt2D<double>& p : v)
                            p = {static_cast<double>(pick(4)), static_cast<double>(pick(4))};
                        pool.push_back(v);
                    } else {
                        // Kites through one corner, distinct, of one hash.
                        pool.push_back(Kite(0, k * std::ldexp(1.0, -10), 0x5eedull));
                    }
                }
                for (int k = 0; k < 60; ++k) {
                    const Loop& v = pool[static_cast<size_t>(pick(static_cast<int>(pool.size())))];
                    Loop c = Moved(v, static_cast<size_t>(pick(static_cast<int>(v.size()))), pick(2) == 1,
                                   pick(3) == 0);
                    if (pick(10) == 0) (pick(2) ? c[0].x : c.back().y) = nan;
                    loops.push_back(c);
                }
            }
            EXPECT_EQ(detail::FirstCopies(loops), FirstCopiesByPairs(loops));
        }
}

// An outline whose hash is 0, as the finder gives every outline with a point
// that is not a number, and that follows one such of its size: it was
// compared with the readings of the run before, and taken for a copy of the
// triangle whose points it begins with (its region then lost).
TEST(DxfCopies, HashOfZeroAfterAnOutlineThatIsNoNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Loop kite = Kite(0, 0, 0);
    const std::vector<Loop> loops = {
        {kite[0], kite[1], kite[2]}, {{nan, 0}, {1, 0}, {1, 1}, {0, 1}}, kite, Moved(kite, 2, true, false)};
    EXPECT_EQ(detail::FirstCopies(loops), (std::vector<size_t>{0, 1, 2, 2}));
}

// A file may give every outline one hash: 4,000 distinct kites of one hash
// cost the search about what 4,000 of as many hashes do (it compared each
// with every one before it, some 170 times the work).
TEST(DxfCopies, OutlinesOfOneHashCostAsOthers)
{
    const size_t n = 4000;
    std::mt19937_64 rng(7);
    long long visits[2] = {};
    for (int collide = 0; collide < 2; ++collide) {
        std::vector<Loop> loops;
        for (size_t k = 0; k < n; ++k) loops.push_back(Kite(2.0 * k, 0, collide ? 0x5eedull : rng()));
        detail::SCopyWork work;
        const std::vector<size_t> first = detail::FirstCopies(loops, &work);
        for (size_t k = 0; k < n; ++k) ASSERT_EQ(first[k], k);
        // The kites share the finder's hash only while the hash above is
        // the finder's: otherwise nothing here collides.
        EXPECT_EQ(work.sortedRuns, collide);
        visits[collide] = work.pointVisits;
    }
    EXPECT_LT(visits[1], 3 * visits[0]) << visits[0] << " point visits, of one hash " << visits[1];
}
