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
    std::int64_t nearest2; // least squared pixel distance to the chosen pixels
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
            const std::size_t k =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            cand.push_back({x, y, static_cast<int>(dist[k]), INT64_MAX});
        }
    }
    if (cand.empty()) return;

    std::size_t best = 0;
    for (std::size_t i = 1; i < cand.size(); ++i)
        if (cand[i].depth > cand[best].depth) best = i;
    for (;;) {
        const SCandidate chosen = cand[best];
        out->emplace_back(chosen.x, chosen.y);
        cand.erase(cand.begin() + static_cast<std::ptrdiff_t>(best));
        if (cand.empty()) return;
        const std::int64_t gap =
            g == 1 ? static_cast<std::int64_t>(out->size()) + static_cast<std::int64_t>(placed.size()) + 2
                   : g;
        // The least distances only shrink, so each choice updates them
        // against the newest pixel instead of all chosen ones.
        best = 0;
        for (std::size_t i = 0; i < cand.size(); ++i) {
            const std::int64_t dx = cand[i].x - chosen.x, dy = cand[i].y - chosen.y;
            const std::int64_t d2 = dx * dx + dy * dy;
            if (d2 < cand[i].nearest2) cand[i].nearest2 = d2;
            if (cand[i].nearest2 > cand[best].nearest2) best = i;
        }
        if (cand[best].nearest2 <= gap * gap) return;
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
