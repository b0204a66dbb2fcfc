/*
 * Splits each face-connected region of non-negative voxels into watershed basins written to a
 * label volume. ImgWatershed3D first labels the regions and keeps only local maxima in the label
 * volume. It groups each region's maxima into seeds, floods once from all seeds to measure them,
 * then drops the small seeds of each region. A second flooding from the survivors writes the final
 * labels, and a voxel where two basins meet is settled by the source gradient. CQueue orders both
 * floodings, and the label volume serves as scratch between stages, cleared in between.
 */
#include "voq/volume/ImgWatershed3D.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "voq/geometry3d/Vector3D.h"
#include "voq/volume/ImgCopy3D.h"
#include "voq/volume/ImgLabeling3D.h"

namespace VOQ {

namespace {

// Highest value first; equal values leave in the order they entered. One
// first-in first-out bucket per value: flooding a distance map meets few
// distinct values, so a push or pop costs a short map search instead of a
// cache-missing walk down a heap of millions of entries, and an entry takes
// 12 bytes.
class CQueue {
public:
    void Push(long value, CPt3D<int> const& p)
    {
        // m_last caches the bucket of the previous push, so a run of pushes at one value skips the
        // map search; try_emplace leaves an existing bucket untouched.
        if (m_last == m_buckets.end() || m_last->first != value) m_last = m_buckets.try_emplace(value).first;
        m_last->second.items.push_back(p);
    }
    bool Empty() const { return m_buckets.empty(); }
    CPt3D<int> Pop()
    {
        // The map is ordered by std::greater, so begin() holds the highest value. Advancing head
        // instead of erasing from the front keeps each pop cheap. The queue must not be empty
        // here.
        auto it = m_buckets.begin();
        SBucket& b = it->second;
        const CPt3D<int> p = b.items[b.head++];
        if (b.head == b.items.size()) {
            // Erasing invalidates the iterator, so the cached m_last is dropped when it names the
            // drained bucket.
            if (m_last == it) m_last = m_buckets.end();
            m_buckets.erase(it);
        }
        return p;
    }

private:
    struct SBucket {
        std::vector<CPt3D<int>> items;
        // Index of the next item to pop; the items before it are spent but stay until the whole
        // bucket is erased.
        std::size_t head = 0;
    };
    std::map<long, SBucket, std::greater<long>> m_buckets;
    std::map<long, SBucket, std::greater<long>>::iterator m_last = m_buckets.end();
};

struct SSeed {
    CPt3D<int> p; // label-volume coordinates
    long value;
    int count;
};

} // namespace

template <class S, class L>
int ImgWatershed3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, L* lbl, int dw, int dh,
                   int dd, CCube<int> const& dstCube, int seedGap, int minVolume)
{
    CCube<int> s = CCube<int>(0, 0, 0, w, h, d) & srcCube;
    CCube<int> t = CCube<int>(0, 0, 0, dw, dh, dd) & dstCube;
    const int ex = std::min(s.Width(), t.Width()), ey = std::min(s.Height(), t.Height()),
              ez = std::min(s.Depth(), t.Depth());
    if (ex <= 0 || ey <= 0 || ez <= 0) return 0;
    // Both cubes are cut to their common extent from their own front-top-left corners, so label
    // voxel (x, y, z) pairs with source voxel (x + ox, y + oy, z + oz).
    s = CCube<int>(s.left, s.top, s.front, s.left + ex, s.top + ey, s.front + ez);
    t = CCube<int>(t.left, t.top, t.front, t.left + ex, t.top + ey, t.front + ez);
    const int ox = s.left - t.left, oy = s.top - t.top, oz = s.front - t.front;
    auto sv = [&](int x, int y, int z) { // source value at a label position
        return src[(static_cast<std::ptrdiff_t>(z + oz) * h + (y + oy)) * w + (x + ox)];
    };
    auto lv = [&](int x, int y, int z) -> L& {
        return lbl[(static_cast<std::ptrdiff_t>(z) * dh + y) * dw + x];
    };
    // Zeroes only the label cube t; labels outside it are left alone.
    auto clear = [&]() {
        for (int z = t.front; z < t.back; ++z)
            for (int y = t.top; y < t.bottom; ++y) std::fill_n(&lv(t.left, y, z), ex, L(0));
    };

    // Regions, face-connected.
    const int n = ImgLabeling3D(src, w, h, d, s, lbl, dw, dh, dd, t, 0, 0, 0, nullptr, nullptr);
    if (n < 0) return -1;
    if (n == 0) return 0;

    // Maxima keep their region number; the rest is cleared.
    std::vector<CCube<int>> groups(n);
    // A voxel that is not below the largest value of its 3 x 3 x 3 block is a maximum. It keeps
    // its region number and widens that region's bounding box in groups, which is kept in source
    // coordinates.
    for (int z = s.front; z < s.back; ++z)
        for (int y = s.top; y < s.bottom; ++y)
            for (int x = s.left; x < s.right; ++x) {
                const S v = src[(static_cast<std::ptrdiff_t>(z) * h + y) * w + x];
                if (v < 0) continue;
                L& l = lv(x - ox, y - oy, z - oz);
                if (v < ImgMax3D<S>(src, w, h, d, CCube<int>(x - 1, y - 1, z - 1, x + 2, y + 2, z + 2)))
                    l = 0;
                else
                    groups[l - 1] |= CCube<int>(x, y, z, x + 1, y + 1, z + 1);
            }

    // Seeds of every region are found before any is written, so a later
    // region's split never sees an earlier region's seed numbers.
    std::vector<SSeed> seeds; // by seed number - 1
    // regionEnd[r - 1] is one past region r's last seed index, counted over all regions so far.
    // Example: regions with 3, 0 and 2 seeds give {3, 3, 5}, so region 1 owns indices 0 to 2,
    // region 2 none and region 3 indices 3 and 4.
    std::vector<int> regionEnd(n, 0);
    std::vector<unsigned short> scratch;
    std::vector<CCube<int>> comps;
    std::vector<CPt3D<int>> found;
    int64_t total = 0;
    for (int r = 1; r <= n; ++r) {
        CCube<int> g = groups[r - 1];
        if (!g.IsEmpty()) {
            // The box moves into label coordinates, where the maxima carry their region number.
            g.Offset(-ox, -oy, -oz);
            const int gw = g.Width(), gh = g.Height(), gd = g.Depth();
            scratch.assign(static_cast<std::size_t>(gw) * gh * gd, 0);
            // The maxima inside the box are grouped into V components, numbered 1 to V in scratch,
            // with their boxes in comps; a negative V means the labelling failed.
            const int V =
                ImgLabeling3D(lbl, dw, dh, dd, g, scratch.data(), gw, gh, gd, CCube<int>(0, 0, 0, gw, gh, gd),
                              r - 1, seedGap, 0, 0, &comps, nullptr);
            if (V < 0) {
                clear();
                return -1;
            }
            found.assign(V, CPt3D<int>());
            for (int k = 0; k < V; ++k) {
                CCube<int> const& c = comps[k];
                bool have = false;
                S best = 0;
                for (int z = c.front; z < c.back; ++z)
                    for (int y = c.top; y < c.bottom; ++y)
                        for (int x = c.left; x < c.right; ++x) {
                            if (scratch[(static_cast<std::size_t>(z) * gh + y) * gw + x] != k + 1) continue;
                            const CPt3D<int> p(g.left + x, g.top + y, g.front + z);
                            const S v = sv(p.x, p.y, p.z);
                            // The strict > keeps the first voxel of the largest value in z, y, x
                            // scan order.
                            if (!have || v > best) {
                                have = true;
                                best = v;
                                found[k] = p;
                            }
                        }
            }
            // The last component found takes the lowest number.
            for (int k = V - 1; k >= 0; --k)
                seeds.push_back({found[k], sv(found[k].x, found[k].y, found[k].z), 1});
            total += V;
        }
        // The count is clamped to the 16-bit label range; once it reaches 65535 the loop stops and
        // the error below follows.
        regionEnd[r - 1] = static_cast<int>(std::min<int64_t>(total, 65535));
        if (total >= 65535) break;
    }
    if (total >= 65535) {
        std::fputs("[ImgWatershed3D] The number of seeds has exceeded the capacity of T2\n", stderr);
        clear();
        return -1;
    }

    // First flooding: how many voxels each seed claims.
    clear();
    CQueue queue;
    for (int r = 0, begin = 0; r < n; begin = regionEnd[r++]) {
        const int end = regionEnd[r];
        // Seeds were stored in reverse, so walking k downward pushes a region's component 1 first,
        // and equal values then leave the queue in component order.
        for (int k = end - 1; k >= begin; --k) { // queued in the order the components were found
            lv(seeds[k].p.x, seeds[k].p.y, seeds[k].p.z) = static_cast<L>(k + 1);
            queue.Push(seeds[k].value, seeds[k].p);
        }
    }
    const int nx[6] = {-1, 1, 0, 0, 0, 0}, ny[6] = {0, 0, -1, 1, 0, 0}, nz[6] = {0, 0, 0, 0, -1, 1};
    auto inside = [&](int x, int y, int z) {
        return x >= t.left && x < t.right && y >= t.top && y < t.bottom && z >= t.front && z < t.back &&
               sv(x, y, z) >= 0;
    };
    // Taking the highest value first, each seed's label spreads across faces to unlabelled
    // non-negative voxels of the cube, so basins grow downhill; count started at 1 for the seed
    // voxel itself.
    while (!queue.Empty()) {
        const CPt3D<int> p = queue.Pop();
        const L l = lv(p.x, p.y, p.z);
        for (int m = 0; m < 6; ++m) {
            const int x = p.x + nx[m], y = p.y + ny[m], z = p.z + nz[m];
            if (!inside(x, y, z) || lv(x, y, z) != 0) continue;
            lv(x, y, z) = l;
            ++seeds[l - 1].count;
            queue.Push(sv(x, y, z), CPt3D<int>(x, y, z));
        }
    }
    // The first flooding only measured the seeds; its labels are discarded.
    clear();

    // Seed selection, region by region in increasing seed number.
    std::vector<CPt3D<int>> kept;
    for (int r = 0, begin = 0; r < n; begin = regionEnd[r++]) {
        const int end = regionEnd[r];
        if (end == begin) continue;
        int M = 0;
        for (int k = begin; k < end; ++k) M = std::max(M, seeds[k].count);
        // A region's largest seed always survives, since its count equals M. Example: counts 50, 8
        // and 3 with minVolume 10 keep only 50; minVolume 5 keeps 50 and 8; minVolume 0 keeps all
        // three.
        const int th = std::min(M, minVolume);
        for (int k = begin; k < end; ++k)
            if (seeds[k].count >= th) {
                kept.push_back(seeds[k].p);
                // Kept seeds are renumbered 1 to K in region order, then seed order.
                lv(seeds[k].p.x, seeds[k].p.y, seeds[k].p.z) = static_cast<L>(kept.size());
                queue.Push(seeds[k].value, seeds[k].p);
            }
    }

    // Second flooding; queued voxels carry the mark K + 1 until decided.
    const int K = static_cast<int>(kept.size());
    // K is at most 65534, so K + 1 still fits a 16-bit label and differs from 0 and from every
    // basin label.
    const L mark = static_cast<L>(K + 1);
    auto grad = [&](int c, int lo, int hi, double vm, double v0, double vp) {
        // Uses the central difference inside the cube. At either end it takes the one-sided
        // difference doubled to the same two-voxel scale; at lo with v0 10 and vp 14 it gives 8. A
        // cube one voxel thick gives 0.
        if (hi - lo <= 1) return 0.0;
        if (c == lo) return 2.0 * (vp - v0);
        if (c == hi - 1) return 2.0 * (v0 - vm);
        return vp - vm;
    };
    while (!queue.Empty()) {
        const CPt3D<int> p = queue.Pop();
        int l1 = 0, l2 = 0;
        for (int m = 0; m < 6; ++m) {
            const int x = p.x + nx[m], y = p.y + ny[m], z = p.z + nz[m];
            if (!inside(x, y, z)) continue;
            L& q = lv(x, y, z);
            // Queued, undecided voxels are neither a basin to join nor new work.
            if (q == mark) continue;
            if (q != 0) {
                // l1 is the first label met and l2 the last label that differs from it, so with
                // three basins around only two are compared.
                if (l1 == 0)
                    l1 = q;
                else if (q != l1)
                    l2 = q;
            } else {
                q = mark;
                queue.Push(sv(x, y, z), CPt3D<int>(x, y, z));
            }
        }
        // A seed finds no labelled neighbour and keeps its own label.
        if (l1 == 0) continue;
        // With only one basin around, the voxel joins it without a gradient test.
        if (l2 == 0) {
            lv(p.x, p.y, p.z) = static_cast<L>(l1);
            continue;
        }
        auto at = [&](int x, int y, int z) {
            // A neighbour outside the cube is only read where the cube is
            // thick enough, so x, y, z stay inside it here.
            return static_cast<double>(sv(x, y, z));
        };
        const double v0 = at(p.x, p.y, p.z);
        const double gx = grad(p.x, t.left, t.right, p.x > t.left ? at(p.x - 1, p.y, p.z) : v0, v0,
                               p.x + 1 < t.right ? at(p.x + 1, p.y, p.z) : v0);
        const double gy = grad(p.y, t.top, t.bottom, p.y > t.top ? at(p.x, p.y - 1, p.z) : v0, v0,
                               p.y + 1 < t.bottom ? at(p.x, p.y + 1, p.z) : v0);
        const double gz = grad(p.z, t.front, t.back, p.z > t.front ? at(p.x, p.y, p.z - 1) : v0, v0,
                               p.z + 1 < t.back ? at(p.x, p.y, p.z + 1) : v0);
        const CPt3D<double> G(gx, gy, gz);
        // These are the directions from p to each candidate seed; the voxel goes to the seed at
        // the smaller angle to the gradient, and a tie goes to l2.
        const CPt3D<int> s1 = kept[l1 - 1] - p, s2 = kept[l2 - 1] - p;
        const double a1 = Angle<double>(G, CPt3D<double>(s1.x, s1.y, s1.z));
        const double a2 = Angle<double>(G, CPt3D<double>(s2.x, s2.y, s2.z));
        lv(p.x, p.y, p.z) = static_cast<L>(a2 > a1 ? l1 : l2);
    }
    // The number of kept seeds, which equals the highest label written.
    return K;
}

template int ImgWatershed3D<long, unsigned short>(long const*, int, int, int, CCube<int> const&,
                                                  unsigned short*, int, int, int, CCube<int> const&, int,
                                                  int);

} // namespace VOQ
