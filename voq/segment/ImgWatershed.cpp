#include "voq/segment/ImgWatershed.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <vector>

#include "voq/foundation/detail/BigBuffer.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/segment/ImgLabeling.h"
#include "voq/segment/detail/LabelRuns.h"

namespace VOQ {

namespace {

// Waiting pixels, the highest first and, among equal heights, the earliest
// inserted. Heights from 0 to a moderate maximum get one first-in first-out
// bucket each, with a two-level bit index of the non-empty buckets; larger
// heights go into a heap keyed by (height, insertion number). Both give the
// same order.
template <class S> class CFloodQueue {
public:
    struct SEntry {
        S height;
        int x, y;
    };

    // Heights pushed lie in 0 ... maxHeight; at most pixels positions wait
    // at a time. Buckets are used only where they cost little more memory
    // than the pixels themselves.
    CFloodQueue(S maxHeight, long long pixels)
    {
        if (maxHeight >= 0 && maxHeight < kMaxBuckets && maxHeight <= 2 * pixels + 4096) {
            const std::size_t n = static_cast<std::size_t>(maxHeight) + 1;
            m_buckets.resize(n);
            m_words.assign((n + 63) / 64, 0);
            m_groups.assign((m_words.size() + 63) / 64, 0);
        }
    }

    bool Empty() const { return m_count == 0; }
    // Whether heights are kept in buckets (all of them lie in 0 ... 2^20).
    bool Buckets() const { return !m_buckets.empty(); }

    void Push(S height, int x, int y)
    {
        ++m_count;
        if (m_buckets.empty()) {
            m_heap.push_back(SHeapEntry{height, m_next++, x, y});
            std::push_heap(m_heap.begin(), m_heap.end(), Later);
            return;
        }
        const std::size_t b = static_cast<std::size_t>(height);
        SBucket& bucket = m_buckets[b];
        if (bucket.head == bucket.items.size()) Mark(b);
        bucket.items.push_back(SPos{x, y});
        if (m_count == 1 || height > m_top) m_top = height;
    }

    // The queue must not be empty.
    SEntry Pop()
    {
        --m_count;
        if (m_buckets.empty()) {
            std::pop_heap(m_heap.begin(), m_heap.end(), Later);
            const SHeapEntry e = m_heap.back();
            m_heap.pop_back();
            return SEntry{e.height, e.x, e.y};
        }
        // The top bucket is never empty while the queue is not: a bucket is
        // released as soon as its last position leaves.
        const S height = m_top;
        const std::size_t b = static_cast<std::size_t>(height);
        SBucket& bucket = m_buckets[b];
        const SPos p = bucket.items[bucket.head++];
        if (bucket.head == bucket.items.size()) {
            Release(b);
            if (m_count > 0) m_top = static_cast<S>(Below(b));
        }
        return SEntry{height, p.x, p.y};
    }

    // A position that will leave the queue a few pops from now (of the
    // current bucket only), for prefetching; false when none is known.
    bool Ahead(int* x, int* y) const
    {
        if (m_buckets.empty() || m_count == 0) return false;
        const SBucket& bucket = m_buckets[static_cast<std::size_t>(m_top)];
        const std::size_t k = bucket.head + kAhead;
        if (k >= bucket.items.size()) return false;
        *x = bucket.items[k].x;
        *y = bucket.items[k].y;
        return true;
    }

private:
    static constexpr S kMaxBuckets = S(1) << 20;
    static constexpr std::size_t kAhead = 24;

    struct SPos {
        int x, y;
    };
    struct SBucket {
        std::vector<SPos> items;
        std::size_t head = 0;
    };
    struct SHeapEntry {
        S height;
        std::uint64_t seq;
        int x, y;
    };

    // Whether a leaves after b.
    static bool Later(const SHeapEntry& a, const SHeapEntry& b)
    {
        return a.height < b.height || (a.height == b.height && a.seq > b.seq);
    }

    void Mark(std::size_t b)
    {
        m_words[b >> 6] |= std::uint64_t(1) << (b & 63);
        m_groups[b >> 12] |= std::uint64_t(1) << ((b >> 6) & 63);
    }

    // Frees an exhausted bucket and takes it out of the index.
    void Release(std::size_t b)
    {
        std::vector<SPos>().swap(m_buckets[b].items);
        m_buckets[b].head = 0;
        m_words[b >> 6] &= ~(std::uint64_t(1) << (b & 63));
        if (!m_words[b >> 6]) m_groups[b >> 12] &= ~(std::uint64_t(1) << ((b >> 6) & 63));
    }

    static std::uint64_t UpTo(std::size_t bit)
    {
        return bit == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << bit) - 1;
    }
    static std::size_t Top(std::uint64_t v) { return 63 - static_cast<std::size_t>(__builtin_clzll(v)); }

    // The highest marked bucket below b; one exists while the queue is not
    // empty.
    std::size_t Below(std::size_t b) const
    {
        if (b > 0) {
            const std::size_t i = b - 1;
            const std::uint64_t m = m_words[i >> 6] & UpTo(i & 63);
            if (m) return (i & ~std::size_t(63)) + Top(m);
        }
        std::size_t w = b >> 6; // words below w
        if (w == 0) return 0;
        --w;
        std::size_t g = w >> 6;
        std::uint64_t gm = m_groups[g] & UpTo(w & 63);
        while (!gm) {
            if (g == 0) return 0;
            gm = m_groups[--g];
        }
        const std::size_t word = g * 64 + Top(gm);
        return word * 64 + Top(m_words[word]);
    }

    std::vector<SBucket> m_buckets;
    std::vector<std::uint64_t> m_words, m_groups;
    S m_top = 0;
    std::vector<SHeapEntry> m_heap;
    std::uint64_t m_next = 0;
    std::size_t m_count = 0;
};

struct SFloodSeed {
    int x, y;
};

template <class S, class D> struct SFloodInput {
    const S* src;
    int w;
    D* dst;
    int w2;
    CRect<int> R2; // the destination rectangle of the source region
    int ox, oy;    // destination minus source position
    int minArea;
};

// Steps 4 to 7 (basin areas, marker selection, regions) on a compact copy
// of what the floods read: each pixel's height as key (negative for the
// background, any negative value) beside its label. The floods visit pixels
// in height order all over the image, so one cache line for both halves
// the waiting for memory. K holds every height pushed (int32 while heights
// go into buckets). The labels go back to the destination at the end.
template <class Key, class S, class D>
int Flood(const SFloodInput<S, D>& in, CFloodQueue<S>& queue, const std::vector<SFloodSeed>& seeds,
          const std::vector<int>& groups, int n, long long T)
{
    struct SCell {
        Key key;
        D label;
    };
    const CRect<int>& R2 = in.R2;
    const int W = R2.Width(), H = R2.Height();
    const std::unique_ptr<SCell, detail::SFreeLarge> cells(
        static_cast<SCell*>(detail::AllocLarge(sizeof(SCell) * static_cast<std::size_t>(W) * H)));
    for (int y = 0; y < H; ++y) {
        const S* hs = in.src + static_cast<std::ptrdiff_t>(y + R2.top - in.oy) * in.w + (R2.left - in.ox);
        const D* ls = in.dst + static_cast<std::ptrdiff_t>(y + R2.top) * in.w2 + R2.left;
        SCell* c = cells.get() + static_cast<std::ptrdiff_t>(y) * W;
        for (int x = 0; x < W; ++x) c[x] = SCell{hs[x] < 0 ? Key(-1) : static_cast<Key>(hs[x]), ls[x]};
    }
    auto cell = [&](int x, int y) -> SCell& { return cells.get()[static_cast<std::ptrdiff_t>(y) * W + x]; };
    auto height = [&](int x, int y) {
        return in.src[static_cast<std::ptrdiff_t>(y + R2.top - in.oy) * in.w + (x + R2.left - in.ox)];
    };

    static const int kDx[4] = {-1, 1, 0, 0}, kDy[4] = {0, 0, -1, 1};
    // Fetching the neighbourhood of a pixel a few pops ahead hides most of
    // the wait for memory.
    auto prefetch = [&]() {
        int x, y;
        if (!queue.Ahead(&x, &y)) return;
        for (int k = -1; k <= 1; ++k)
            if (y + k >= 0 && y + k < H) __builtin_prefetch(&cell(x, y + k));
    };

    // 4. Basin areas: the first flood.
    std::vector<long long> area(static_cast<std::size_t>(T) + 1, 1);
    while (!queue.Empty()) {
        const auto p = queue.Pop();
        prefetch();
        const D v = cell(p.x, p.y).label;
        for (int k = 0; k < 4; ++k) {
            const int x = p.x + kDx[k], y = p.y + kDy[k];
            if (x < 0 || y < 0 || x >= W || y >= H) continue;
            SCell& q = cell(x, y);
            if (q.key < 0 || q.label > D(0)) continue;
            q.label = v;
            ++area[static_cast<std::size_t>(v)];
            queue.Push(static_cast<S>(q.key), x, y);
        }
    }

    // 5. and 6. Marker selection, component by component.
    for (std::size_t i = 0; i < static_cast<std::size_t>(W) * H; ++i) cells.get()[i].label = D(0);
    std::vector<SFloodSeed> kept;
    long long T0 = 0;
    for (int L = 0; L < n; ++L) {
        const int U = groups[static_cast<std::size_t>(L)];
        long long A = 0;
        for (long long v = T0 + 1; v <= T0 + U; ++v) A = std::max(A, area[static_cast<std::size_t>(v)]);
        const long long limit = std::min<long long>(in.minArea, A);
        for (long long v = T0 + 1; v <= T0 + U; ++v) {
            if (area[static_cast<std::size_t>(v)] < limit) continue;
            const SFloodSeed s = seeds[static_cast<std::size_t>(v)];
            kept.push_back(s);
            cell(s.x, s.y).label = static_cast<D>(kept.size());
            queue.Push(height(s.x, s.y), s.x, s.y);
        }
        T0 += U;
    }
    const int K = static_cast<int>(kept.size());

    // 7. Regions: the second flood. Q marks pixels waiting in the queue.
    const D Q = static_cast<D>(K + 1);
    auto grad = [&](int x, int y, int dx, int dy, int hi) {
        if (hi == 1) return 0.0;
        auto at = [&](int k) { return static_cast<double>(height(x + k * dx, y + k * dy)); };
        const int pos = dx ? x : y;
        if (pos == 0) return 2 * (at(1) - at(0));
        if (pos == hi - 1) return 2 * (at(0) - at(-1));
        return at(1) - at(-1);
    };
    while (!queue.Empty()) {
        const auto p = queue.Pop();
        prefetch();
        D first = 0, second = 0;
        for (int k = 0; k < 4; ++k) {
            const int x = p.x + kDx[k], y = p.y + kDy[k];
            if (x < 0 || y < 0 || x >= W || y >= H) continue;
            SCell& c = cell(x, y);
            if (c.key < 0) continue;
            D& q = c.label;
            if (q == Q) continue;
            if (q == D(0)) {
                q = Q;
                queue.Push(static_cast<S>(c.key), x, y);
            } else if (first == D(0)) {
                first = q;
            } else if (q != first) {
                second = q;
            }
        }
        if (first == D(0)) continue;
        if (second == D(0)) {
            cell(p.x, p.y).label = first;
            continue;
        }
        const CPt2D<double> g(grad(p.x, p.y, 1, 0, W), grad(p.x, p.y, 0, 1, H));
        const SFloodSeed& sa = kept[static_cast<std::size_t>(first) - 1];
        const SFloodSeed& sb = kept[static_cast<std::size_t>(second) - 1];
        const CPt2D<double> o(0, 0), a(sa.x - p.x, sa.y - p.y), b(sb.x - p.x, sb.y - p.y);
        const double alpha = Angle(g, o, a), beta = Angle(g, o, b);
        cell(p.x, p.y).label = std::abs(beta) > std::abs(alpha) ? first : second;
    }

    for (int y = 0; y < H; ++y) {
        D* ld = in.dst + static_cast<std::ptrdiff_t>(y + R2.top) * in.w2 + R2.left;
        const SCell* c = cells.get() + static_cast<std::ptrdiff_t>(y) * W;
        for (int x = 0; x < W; ++x) ld[x] = c[x].label;
    }
    return K;
}

// Largest marker count: marker values and the waiting value above them must
// be exact float integers.
constexpr long long kMaxMarkers = (1LL << 24) - 1;

} // namespace

template <class S, class D>
int ImgWatershed(const S* src, int w, int h, const CRect<int>& roi, D* dst, int w2, int h2,
                 const CRect<int>& roi2, int distance, int minArea)
{
    const CRect<int> clip = CRect<int>(0, 0, w, h) & roi;
    const CRect<int> clip2 = CRect<int>(0, 0, w2, h2) & roi2;
    if (!src || !dst || clip.IsEmpty()) return 0;
    const int W = clip.Width(), H = clip.Height();
    if (clip2.IsEmpty() || clip2.Width() < W || clip2.Height() < H) {
        std::cerr << "[ImgWatershed] Destination region smaller than the source region.\n";
        return -1;
    }
    // The part of the destination region that the source region maps onto;
    // positions below are destination positions.
    const CRect<int> R2(clip2.left, clip2.top, clip2.left + W, clip2.top + H);
    const int ox = clip2.left - clip.left, oy = clip2.top - clip.top;
    auto height = [&](int x, int y) { return src[static_cast<std::ptrdiff_t>(y - oy) * w + (x - ox)]; };
    auto out = [&](int x, int y) -> D& { return dst[static_cast<std::ptrdiff_t>(y) * w2 + x]; };
    auto fail = [&](const char* why) {
        for (int y = R2.top; y < R2.bottom; ++y)
            for (int x = R2.left; x < R2.right; ++x) out(x, y) = D(0);
        std::cerr << "[ImgWatershed] " << why << "\n";
        return -1;
    };
    const char* tooMany = "More markers than float labels hold.";

    // 1. Components of the non-negative pixels.
    const int n = ImgLabeling(src, w, h, clip, dst, w2, h2, R2, SObjNonNegative(), 0, 0, 0, nullptr, nullptr);
    if (n < 0) return fail(tooMany);
    if (n == 0) return 0;

    // 2. Maxima: the destination keeps the component number on maxima only.
    std::vector<CRect<int>> maxRect(static_cast<std::size_t>(n));
    S maxHeight = 0;
    for (int y = clip.top; y < clip.bottom; ++y) {
        const int y0 = std::max(y - 1, 0), y1 = std::min(y + 1, h - 1);
        for (int x = clip.left; x < clip.right; ++x) {
            const S v = src[static_cast<std::ptrdiff_t>(y) * w + x];
            if (v < 0) continue;
            maxHeight = std::max(maxHeight, v);
            const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, w - 1);
            S top = v;
            for (int yy = y0; yy <= y1; ++yy)
                for (int xx = x0; xx <= x1; ++xx)
                    top = std::max(top, src[static_cast<std::ptrdiff_t>(yy) * w + xx]);
            D& d = out(x + ox, y + oy);
            if (v < top)
                d = D(0);
            else
                maxRect[static_cast<std::size_t>(d) - 1] |=
                    CRect<int>(x + ox, y + oy, x + ox + 1, y + oy + 1);
        }
    }

    // 3. Markers: one per group of maxima, the group's first highest pixel.
    // Marker values are written only after every component is grouped, so
    // that no earlier marker is taken for a maximum of a later component.
    struct SSeed {
        int x, y;
    };
    std::vector<SSeed> seeds(1, SSeed{0, 0}); // seeds[v]: marker v
    std::vector<int> groups(static_cast<std::size_t>(n), 0);
    CFloodQueue<S> queue(maxHeight, static_cast<long long>(W) * H);
    // The groups as runs in raster order, each group's runs together: the
    // order in which a scan of its rectangle meets its pixels.
    std::vector<detail::SLabelRun> runs, sorted;
    std::vector<std::size_t> first;
    long long T = 0;
    for (int L = 0; L < n; ++L) {
        const CRect<int>& R = maxRect[static_cast<std::size_t>(L)];
        if (R.IsEmpty()) continue;
        const int U = detail::LabelRunsEqual(dst, w2, h2, R, static_cast<float>(L + 1), distance, &runs);
        if (T + U > kMaxMarkers) return fail(tooMany);
        groups[static_cast<std::size_t>(L)] = U;
        T += U;
        seeds.resize(static_cast<std::size_t>(T) + 1);
        first.assign(static_cast<std::size_t>(U) + 1, 0);
        for (const detail::SLabelRun& r : runs) ++first[static_cast<std::size_t>(r.label) + 1];
        for (int i = 0; i < U; ++i)
            first[static_cast<std::size_t>(i) + 1] += first[static_cast<std::size_t>(i)];
        sorted.resize(runs.size());
        {
            std::vector<std::size_t> next(first.begin(), first.end() - 1);
            for (const detail::SLabelRun& r : runs) sorted[next[static_cast<std::size_t>(r.label)]++] = r;
        }
        for (int i = 0; i < U; ++i) {
            int bx = -1, by = -1;
            S best = 0;
            for (std::size_t k = first[static_cast<std::size_t>(i)];
                 k < first[static_cast<std::size_t>(i) + 1]; ++k) {
                const detail::SLabelRun& r = sorted[k];
                for (int x = r.x0; x < r.x1; ++x) {
                    const S v = height(x, r.y);
                    if (bx < 0 || v > best) {
                        if (bx >= 0) out(bx, by) = D(0);
                        best = v;
                        bx = x;
                        by = r.y;
                    } else {
                        out(x, r.y) = D(0);
                    }
                }
            }
            const long long v = T - i;
            seeds[static_cast<std::size_t>(v)] = SSeed{bx, by};
            queue.Push(best, bx - R2.left, by - R2.top); // flood positions are local
        }
    }
    for (long long v = 1; v <= T; ++v) out(seeds[v].x, seeds[v].y) = static_cast<D>(v);
    std::vector<SFloodSeed> seedAt(seeds.size());
    for (std::size_t v = 0; v < seeds.size(); ++v)
        seedAt[v] = SFloodSeed{seeds[v].x - R2.left, seeds[v].y - R2.top};
    const SFloodInput<S, D> in{src, w, dst, w2, R2, ox, oy, minArea};
    if (queue.Buckets()) return Flood<std::int32_t>(in, queue, seedAt, groups, n, T);
    return Flood<S>(in, queue, seedAt, groups, n, T);
}

// ---------------------------------------------------------------- instances

template int ImgWatershed<long, float>(const long*, int, int, const CRect<int>&, float*, int, int,
                                       const CRect<int>&, int, int);

} // namespace VOQ
