// Which of several equally near points a k-d tree's nearest search meets
// first, for the tree ClosestPointPair would build over a multiset of points
// that changes between questions, without building it.
//
// The builder selects by CKDNode::CompareKey, so the tree is a function of
// its records: the points at one place (a site) lie next to each other in
// both axis orders, in id order, and every subtree holds, of each site, a run
// of those ids. A subtree is then a rectangle of sites in rank space, with
// its border sites cut to runs, and its median the k-th of that rectangle in
// the axis order: a weighted selection, answered by wavelet matrices with
// prefix sums per level in O(log^2) time.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ::detail {

// Bits set in a word, inline: the generic build calls out for the builtin.
inline int Ones(std::uint64_t x)
{
#if defined(__POPCNT__)
    return __builtin_popcountll(x);
#else
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
#endif
}

// Prefix sums of int weights (a Fenwick tree).
class CPrefixSums {
public:
    void Assign(std::vector<int> w)
    {
        m_t = std::move(w);
        const size_t n = m_t.size();
        for (size_t i = 1; i <= n; ++i) {
            const size_t j = i + (i & (~i + 1));
            if (j <= n) m_t[j - 1] += m_t[i - 1];
        }
    }
    void Add(int i, int d)
    {
        const size_t n = m_t.size();
        for (size_t k = static_cast<size_t>(i) + 1; k <= n; k += k & (~k + 1)) m_t[k - 1] += d;
    }
    // The sum over [0, i).
    long long Prefix(int i) const
    {
        long long s = 0;
        for (size_t k = static_cast<size_t>(i); k > 0; k -= k & (~k + 1)) s += m_t[k - 1];
        return s;
    }
    long long Range(int l, int r) const { return l < r ? Prefix(r) - Prefix(l) : 0; }

private:
    std::vector<int> m_t;
};

// A wavelet matrix over a sequence of values below 2^bits, each position with
// a changeable weight: weighted counts and selections over a position range.
class CWeightedWavelet {
public:
    // A value whose weight a selection takes as changed by delta.
    struct SFix {
        int value;
        long long delta;
    };

    void Build(const std::vector<int>& val, int bits)
    {
        m_n = static_cast<int>(val.size());
        m_levels = bits;
        m_val = val;
        const size_t words = static_cast<size_t>(m_n) / 64 + 1;
        m_bits.assign(static_cast<size_t>(bits), std::vector<std::uint64_t>(words, 0));
        m_ones.assign(static_cast<size_t>(bits), std::vector<int>(words, 0));
        m_zeros.assign(static_cast<size_t>(bits), 0);
        std::vector<int> cur = val, next(cur.size());
        for (int l = 0; l < bits; ++l) {
            const int b = bits - 1 - l;
            std::vector<std::uint64_t>& w = m_bits[static_cast<size_t>(l)];
            int z = 0;
            for (int i = 0; i < m_n; ++i)
                if ((cur[static_cast<size_t>(i)] >> b) & 1)
                    w[static_cast<size_t>(i) >> 6] |= 1ULL << (i & 63);
                else
                    next[static_cast<size_t>(z++)] = cur[static_cast<size_t>(i)];
            m_zeros[static_cast<size_t>(l)] = z;
            for (int i = 0; i < m_n; ++i)
                if ((cur[static_cast<size_t>(i)] >> b) & 1)
                    next[static_cast<size_t>(z++)] = cur[static_cast<size_t>(i)];
            int ones = 0;
            for (size_t k = 0; k < words; ++k) {
                m_ones[static_cast<size_t>(l)][k] = ones;
                ones += Ones(w[k]);
            }
            cur.swap(next);
        }
    }
    // Weights by position.
    void SetWeights(const std::vector<int>& w)
    {
        m_sum.assign(static_cast<size_t>(m_levels), CPrefixSums());
        std::vector<int> cur = w, next(w.size()), val = m_val, nval(w.size());
        for (int l = 0; l < m_levels; ++l) {
            const int b = m_levels - 1 - l;
            int z = 0;
            for (int i = 0; i < m_n; ++i)
                if (!((val[static_cast<size_t>(i)] >> b) & 1)) {
                    nval[static_cast<size_t>(z)] = val[static_cast<size_t>(i)];
                    next[static_cast<size_t>(z++)] = cur[static_cast<size_t>(i)];
                }
            for (int i = 0; i < m_n; ++i)
                if ((val[static_cast<size_t>(i)] >> b) & 1) {
                    nval[static_cast<size_t>(z)] = val[static_cast<size_t>(i)];
                    next[static_cast<size_t>(z++)] = cur[static_cast<size_t>(i)];
                }
            m_sum[static_cast<size_t>(l)].Assign(next);
            cur.swap(next);
            val.swap(nval);
        }
    }
    void Add(int pos, int d)
    {
        for (int l = 0; l < m_levels; ++l) {
            pos = Down(l, pos, Bit(l, pos));
            m_sum[static_cast<size_t>(l)].Add(pos, d);
        }
    }
    // The weight at positions [l, r) of values below v.
    long long CountLess(int l, int r, int v) const
    {
        long long c = 0;
        for (int lv = 0; lv < m_levels && l < r; ++lv) {
            const int l0 = Rank0(lv, l), r0 = Rank0(lv, r);
            if ((v >> (m_levels - 1 - lv)) & 1) {
                c += m_sum[static_cast<size_t>(lv)].Range(l0, r0);
                l = m_zeros[static_cast<size_t>(lv)] + (l - l0);
                r = m_zeros[static_cast<size_t>(lv)] + (r - r0);
            } else {
                l = l0;
                r = r0;
            }
        }
        return c;
    }
    // The value at which the weight of the values at positions [l, r), in
    // ascending value, passes k (0-based), the weights of the values fixed
    // changed by their deltas; *rest receives k less the weight before it.
    int Select(int l, int r, long long k, SFix* fix, int nFix, long long* rest) const
    {
        int v = 0;
        for (int lv = 0; lv < m_levels; ++lv) {
            const int b = m_levels - 1 - lv;
            const int l0 = Rank0(lv, l), r0 = Rank0(lv, r);
            long long zw = m_sum[static_cast<size_t>(lv)].Range(l0, r0);
            for (int i = 0; i < nFix; ++i)
                if (!((fix[i].value >> b) & 1)) zw += fix[i].delta;
            const bool one = k >= zw;
            if (one) {
                k -= zw;
                l = m_zeros[static_cast<size_t>(lv)] + (l - l0);
                r = m_zeros[static_cast<size_t>(lv)] + (r - r0);
                v |= 1 << b;
            } else {
                l = l0;
                r = r0;
            }
            // Fixed values off the way taken are out of the range now.
            int kept = 0;
            for (int i = 0; i < nFix; ++i)
                if ((((fix[i].value >> b) & 1) != 0) == one) fix[kept++] = fix[i];
            nFix = kept;
        }
        *rest = k;
        return v;
    }

private:
    int Bit(int l, int i) const
    {
        return static_cast<int>((m_bits[static_cast<size_t>(l)][static_cast<size_t>(i) >> 6] >> (i & 63)) &
                                1);
    }
    int Rank1(int l, int i) const
    {
        const size_t w = static_cast<size_t>(i) >> 6;
        const std::uint64_t below =
            (i & 63) ? m_bits[static_cast<size_t>(l)][w] & ((1ULL << (i & 63)) - 1) : 0;
        return m_ones[static_cast<size_t>(l)][w] + Ones(below);
    }
    int Rank0(int l, int i) const { return i - Rank1(l, i); }
    int Down(int l, int i, int bit) const
    {
        return bit ? m_zeros[static_cast<size_t>(l)] + Rank1(l, i) : Rank0(l, i);
    }

    int m_n = 0, m_levels = 0;
    std::vector<int> m_val;
    std::vector<std::vector<std::uint64_t>> m_bits;
    std::vector<std::vector<int>> m_ones; // ones before each word
    std::vector<int> m_zeros;
    std::vector<CPrefixSums> m_sum; // weights in the order after each level
};

// The k-d tree ClosestPointPair builds over entries that lie at given sites
// (points in (x, y) order, distinct), so many entries a site.
template <class T> class CTieTree {
public:
    // A candidate: the entries of a site from offset lo to hi (in id order).
    struct SCand {
        int site, lo, hi;
    };

    explicit CTieTree(const std::vector<CPt2D<T>>& sitePt) : m_pt(sitePt)
    {
        const int n = static_cast<int>(m_pt.size());
        m_siteOfY.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) m_siteOfY[static_cast<size_t>(i)] = i;
        std::stable_sort(m_siteOfY.begin(), m_siteOfY.end(), [this](int a, int b) {
            const CPt2D<T>&p = m_pt[static_cast<size_t>(a)], &q = m_pt[static_cast<size_t>(b)];
            return p.y < q.y || (!(q.y < p.y) && p.x < q.x);
        });
        m_yRank.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) m_yRank[static_cast<size_t>(m_siteOfY[static_cast<size_t>(i)])] = i;
        int bits = 1;
        while ((1LL << bits) < n) ++bits;
        // By x: positions are y ranks, values sites; by y the other way.
        m_byX.Build(m_siteOfY, bits);
        m_byY.Build(m_yRank, bits);
        m_w.assign(static_cast<size_t>(n), 0);
    }

    void Load(const std::vector<int>& w)
    {
        m_w = w;
        m_total = 0;
        std::vector<int> wy(w.size());
        for (size_t i = 0; i < w.size(); ++i) {
            wy[i] = w[static_cast<size_t>(m_siteOfY[i])];
            m_total += w[i];
        }
        m_byX.SetWeights(wy);
        m_byY.SetWeights(w);
    }
    void Add(int site, int d)
    {
        m_w[static_cast<size_t>(site)] += d;
        m_total += d;
        m_byX.Add(m_yRank[static_cast<size_t>(site)], d);
        m_byY.Add(site, d);
    }
    long long Total() const { return m_total; }

    // The candidate (an index into cand) whose entry the nearest search for q
    // meets first, -1 when none is in the tree. Every candidate's entries
    // lie at one distance from q, and no entry nearer.
    int Winner(const CPt2D<T>& q, const std::vector<SCand>& cand)
    {
        SCell c{0, 0, static_cast<int>(m_pt.size()) - 1, INT_MAX,
                0, 0, static_cast<int>(m_pt.size()) - 1, INT_MAX};
        std::vector<int> in(cand.size()), nearIn;
        for (size_t k = 0; k < cand.size(); ++k) in[k] = static_cast<int>(k);
        long long lo = 0, hi = m_total - 1;
        for (int depth = 0; lo <= hi; ++depth) {
            const int axis = depth % 2;
            const long long mid = lo + (hi - lo) / 2;
            int ms = 0, mo = 0;
            Select(c, axis, mid - lo, &ms, &mo);
            const CPt2D<T>& mp = m_pt[static_cast<size_t>(ms)];
            const bool goLeft = axis == 0 ? q.x < mp.x : q.y < mp.y;
            const int rm = Rank(axis, ms);
            nearIn.clear();
            for (int k : in) {
                const SCand& e = cand[static_cast<size_t>(k)];
                int a = 0, z = 0;
                Run(c, e.site, &a, &z);
                a = std::max(a, e.lo);
                z = std::min(z, e.hi);
                const int rc = Rank(axis, e.site);
                const bool left = rc < rm || (rc == rm && a < mo);
                const bool right = rc > rm || (rc == rm && z > mo);
                if (goLeft ? left : right) nearIn.push_back(k);
            }
            bool toLeft = goLeft;
            if (!nearIn.empty()) {
                in.swap(nearIn);
            } else {
                for (int k : in) {
                    const SCand& e = cand[static_cast<size_t>(k)];
                    if (e.site == ms && e.lo <= mo && mo <= e.hi) return k;
                }
                toLeft = !goLeft;
            }
            if (toLeft) {
                hi = mid - 1;
                (axis == 0 ? c.x1 : c.y1) = rm;
                (axis == 0 ? c.ox1 : c.oy1) = mo - 1;
            } else {
                lo = mid + 1;
                (axis == 0 ? c.x0 : c.y0) = rm;
                (axis == 0 ? c.ox0 : c.oy0) = mo + 1;
            }
        }
        return -1;
    }

private:
    // A subtree: the sites of x rank x0..x1 and y rank y0..y1, of the site
    // at a border rank only the entries from ox0 / oy0 up to ox1 / oy1.
    struct SCell {
        int x0, ox0, x1, ox1, y0, oy0, y1, oy1;
    };

    int Rank(int axis, int site) const { return axis == 0 ? site : m_yRank[static_cast<size_t>(site)]; }
    bool InRect(const SCell& c, int s) const
    {
        const int y = m_yRank[static_cast<size_t>(s)];
        return c.x0 <= s && s <= c.x1 && c.y0 <= y && y <= c.y1;
    }
    // The offsets a..z of site s's entries in the cell (s in its rectangle).
    void Run(const SCell& c, int s, int* a, int* z) const
    {
        int lo = 0, hi = m_w[static_cast<size_t>(s)] - 1;
        const int y = m_yRank[static_cast<size_t>(s)];
        if (s == c.x0) lo = std::max(lo, c.ox0);
        if (s == c.x1) hi = std::min(hi, c.ox1);
        if (y == c.y0) lo = std::max(lo, c.oy0);
        if (y == c.y1) hi = std::min(hi, c.oy1);
        *a = lo;
        *z = hi;
    }
    // The k-th entry of the cell in the axis order: its site and offset.
    void Select(const SCell& c, int axis, long long k, int* site, int* off) const
    {
        CWeightedWavelet::SFix fix[4];
        int nFix = 0;
        const int border[4] = {c.x0, c.x1, m_siteOfY[static_cast<size_t>(c.y0)],
                               m_siteOfY[static_cast<size_t>(c.y1)]};
        for (int i = 0; i < 4; ++i) {
            const int s = border[i];
            if (!InRect(c, s) || std::find(border, border + i, s) != border + i) continue;
            int a = 0, z = 0;
            Run(c, s, &a, &z);
            const long long delta =
                static_cast<long long>(std::max(0, z - a + 1)) - m_w[static_cast<size_t>(s)];
            if (delta != 0) fix[nFix++] = {Rank(axis, s), delta};
        }
        long long rest = 0;
        if (axis == 0) {
            const long long below = m_byX.CountLess(c.y0, c.y1 + 1, c.x0);
            *site = m_byX.Select(c.y0, c.y1 + 1, k + below, fix, nFix, &rest);
        } else {
            const long long below = m_byY.CountLess(c.x0, c.x1 + 1, c.y0);
            *site = m_siteOfY[static_cast<size_t>(m_byY.Select(c.x0, c.x1 + 1, k + below, fix, nFix, &rest))];
        }
        int a = 0, z = 0;
        Run(c, *site, &a, &z);
        *off = a + static_cast<int>(rest);
    }

    const std::vector<CPt2D<T>>& m_pt;
    std::vector<int> m_siteOfY, m_yRank, m_w;
    CWeightedWavelet m_byX, m_byY;
    long long m_total = 0;
};

} // namespace VOQ::detail
