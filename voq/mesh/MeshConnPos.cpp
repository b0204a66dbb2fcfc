#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <new>
#include <vector>

#include "voq/geometry2d/Rect.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/detail/SignedDistMap.h"

namespace VOQ {

namespace {

// Inside (1) with its four edge neighbours inside and its corner neighbours
// inside or on a rim, at least two pixels from the raster's border.
bool Interior(const char* mask, int w, int h, int x, int y)
{
    if (x < 2 || y < 2 || x > w - 3 || y > h - 3) return false;
    auto at = [&](int i, int j) {
        return static_cast<signed char>(
            mask[static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i)]);
    };
    if (at(x, y) != 1 || at(x - 1, y) != 1 || at(x + 1, y) != 1 || at(x, y - 1) != 1 || at(x, y + 1) != 1)
        return false;
    return at(x - 1, y - 1) > 0 && at(x + 1, y - 1) > 0 && at(x - 1, y + 1) > 0 && at(x + 1, y + 1) > 0;
}

struct SCandidate {
    int x, y;
    int depth;
};

// Largest r with r * r <= n (n >= 0).
std::int64_t FloorSqrt(std::int64_t n)
{
    std::int64_t r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (r > 0 && r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

// A tournament over the candidates' least squared distances to the chosen
// pixels: the root names the greatest, the earliest candidate at a tie (the
// winner of a strict order, so the shape of the tree does not matter). A
// taken candidate holds -1 and never wins while others remain.
class CFarthest {
public:
    explicit CFarthest(std::size_t n) : m_n(n), m_value(n, INT64_MAX), m_tree(2 * n) {}
    std::size_t Size() const { return m_n; }
    std::int64_t Value(std::size_t i) const { return m_value[i]; }
    std::size_t Best() const { return m_n == 1 ? 0 : m_tree[1]; }
    // All values at once, then the whole tree.
    template <class F> void Fill(F value)
    {
        for (std::size_t i = 0; i < m_n; ++i) {
            m_value[i] = value(i);
            m_tree[m_n + i] = i;
        }
        for (std::size_t k = m_n; k-- > 1;) m_tree[k] = Winner(m_tree[2 * k], m_tree[2 * k + 1]);
    }
    void Set(std::size_t i, std::int64_t v)
    {
        m_value[i] = v;
        for (std::size_t k = (m_n + i) / 2; k >= 1; k /= 2)
            m_tree[k] = Winner(m_tree[2 * k], m_tree[2 * k + 1]);
    }

private:
    std::size_t Winner(std::size_t a, std::size_t b) const
    {
        if (m_value[a] != m_value[b]) return m_value[a] > m_value[b] ? a : b;
        return a < b ? a : b;
    }
    std::size_t m_n;
    std::vector<std::int64_t> m_value;
    std::vector<std::size_t> m_tree;
};

} // namespace

void CMesh<float>::GenConnPos(const char* mask, int w, int h, float s, const CRect<float>& rect,
                              const std::vector<CPt3D<float>>& placed, std::vector<CPt2D<int>>* out) const
{
    out->clear();
    if (mask == nullptr || w < 1 || h < 1) return;
    std::vector<std::int64_t> dist;
    try {
        dist.resize(static_cast<std::size_t>(static_cast<std::int64_t>(w) * h));
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh<T>::GenConnPos] Insufficient memory.\n";
        return;
    }
    const CRect<int> all(0, 0, w, h);
    detail::ImgSignedDistMap(mask, w, h, all, dist.data(), w, h, all);

    const int g = m_conn.spacing;
    const std::int64_t mPlaced = g == 1 ? static_cast<std::int64_t>(placed.size()) + 3 : g;
    const float m2 = static_cast<float>(mPlaced * mPlaced);
    auto at = [w](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
    };
    try {
        std::vector<SCandidate> cand;
        for (int y = 2; y <= h - 3; ++y) {
            for (int x = 2; x <= w - 3; ++x) {
                if (!Interior(mask, w, h, x, y)) continue;
                const float px = (static_cast<float>(x) + rect.left) * s;
                const float py = (static_cast<float>(y) + rect.top) * s;
                bool clear = true;
                for (const CPt3D<float>& c : placed) {
                    const double dx = static_cast<double>(px) - c.x, dy = static_cast<double>(py) - c.y;
                    if (c.z * m2 * c.z > dx * dx + dy * dy) {
                        clear = false;
                        break;
                    }
                }
                if (!clear) continue;
                cand.push_back({x, y, static_cast<int>(dist[at(x, y)])});
            }
        }
        if (cand.empty()) return;

        std::size_t best = 0;
        for (std::size_t i = 1; i < cand.size(); ++i)
            if (cand[i].depth > cand[best].depth) best = i;
        // The distance map is not needed again: it becomes the candidate index
        // of every pixel (-1 for none), for the search round each choice below.
        std::fill(dist.begin(), dist.end(), -1);
        for (std::size_t i = 0; i < cand.size(); ++i)
            dist[at(cand[i].x, cand[i].y)] = static_cast<std::int64_t>(i);

        // Each choice is the remaining candidate farthest from those chosen.
        // Its least squared distance v is the greatest of all, and these least
        // distances only shrink as pixels are chosen, so the new pixel c can
        // lower only a candidate p with |p - c|^2 < (p's value) <= v: only the
        // disc of squared radius v round c is searched. Choices of a value
        // between R^2 and 4 R^2 lie at least R apart, so their discs, clipped to
        // the raster, cover it a bounded number of times per such band of
        // values: the search stays near (pixels x log of the raster's diagonal)
        // instead of (candidates x choices). Order and ties are those of a full
        // scan: the tournament picks the earliest of equal values.
        CFarthest far(cand.size());
        std::size_t left = cand.size();
        bool first = true;
        for (;;) {
            const SCandidate chosen = cand[best];
            const std::int64_t v = far.Value(best);
            out->emplace_back(chosen.x, chosen.y);
            far.Set(best, -1);
            dist[at(chosen.x, chosen.y)] = -1;
            if (--left == 0) return;
            const std::int64_t gap =
                g == 1 ? static_cast<std::int64_t>(out->size()) + static_cast<std::int64_t>(placed.size()) + 2
                       : g;
            if (first) {
                // The first choice was by depth: every candidate learns its
                // distance to it.
                first = false;
                far.Fill([&](std::size_t i) {
                    if (i == best) return std::int64_t{-1};
                    const std::int64_t dx = cand[i].x - chosen.x, dy = cand[i].y - chosen.y;
                    return dx * dx + dy * dy;
                });
            } else {
                const std::int64_t r = FloorSqrt(v - 1);
                const std::int64_t y0 = std::max<std::int64_t>(2, chosen.y - r);
                const std::int64_t y1 = std::min<std::int64_t>(h - 3, chosen.y + r);
                for (std::int64_t y = y0; y <= y1; ++y) {
                    const std::int64_t dy = y - chosen.y;
                    const std::int64_t rx = FloorSqrt(v - 1 - dy * dy);
                    const std::int64_t x0 = std::max<std::int64_t>(2, chosen.x - rx);
                    const std::int64_t x1 = std::min<std::int64_t>(w - 3, chosen.x + rx);
                    for (std::int64_t x = x0; x <= x1; ++x) {
                        const std::int64_t i = dist[at(static_cast<int>(x), static_cast<int>(y))];
                        if (i < 0) continue;
                        const std::int64_t dx = x - chosen.x, d2 = dx * dx + dy * dy;
                        if (d2 < far.Value(static_cast<std::size_t>(i)))
                            far.Set(static_cast<std::size_t>(i), d2);
                    }
                }
            }
            best = far.Best();
            if (far.Value(best) <= gap * gap) return;
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh<T>::GenConnPos] Insufficient memory.\n";
        out->clear();
    }
}

void CMesh<float>::GenSurfPos(char* mask, int w, int h, float, const CRect<float>&,
                              std::vector<CPt2D<int>>* out) const
{
    out->clear();
    if (mask == nullptr) return;
    for (int y = 2; y <= h - 3; ++y) {
        for (int x = 2; x <= w - 3; ++x) {
            if (!Interior(mask, w, h, x, y)) continue;
            out->emplace_back(x, y);
            mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = 0;
        }
    }
}

} // namespace VOQ
