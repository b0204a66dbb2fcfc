#include "voq/region2d/GenerateRing.h"

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Rect.h"
#include "voq/geometry2d/RectGrid.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/region2d/PylnCross.h"

namespace VOQ {

namespace {

// Whether polygon `outer` contains polygon `inner`, whose rectangle lies within
// outer's.
template <class T>
bool Contains(const std::vector<CPt2D<T>>& outer, const std::vector<CPt2D<T>>& inner,
              const CRect<T>& innerRect)
{
    const int m = static_cast<int>(outer.size());
    const int r = RectInPolygon(innerRect, outer.data(), m);
    if (r == 1) return true;
    if (r != 2) return false;
    return PolyInPolygon(inner.data(), static_cast<int>(inner.size()), true, outer.data(), m) == 1;
}

} // namespace

template <class T>
void GenerateRing(std::vector<std::vector<CPt2D<T>>>* polys, std::vector<CRing2D<T>>* regions,
                  std::vector<std::vector<int>>* index)
{
    regions->clear();
    if (index) index->clear();
    std::vector<std::vector<CPt2D<T>>>& P = *polys;
    const int n = static_cast<int>(P.size());
    std::vector<CRect<T>> rect(static_cast<size_t>(n));
    std::vector<std::vector<int>> containers(static_cast<size_t>(n));
    std::vector<int> region(static_cast<size_t>(n), -1);
    for (int k = 0; k < n; ++k)
        if (!P[k].empty()) rect[k] = BoundingRect(P[k].data(), static_cast<int>(P[k].size()));

    // A container's rectangle holds the contained one's, so its left-top
    // corner; the grid gives every rectangle that may hold that corner, and
    // the exact tests below decide as a test of every pair would.
    std::vector<CRect<double>> box(static_cast<size_t>(n));
    std::vector<char> used(static_cast<size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
        if (P[k].empty()) continue;
        used[k] = 1;
        box[k] = CRect<double>(static_cast<double>(rect[k].left), static_cast<double>(rect[k].top),
                               static_cast<double>(rect[k].right), static_cast<double>(rect[k].bottom));
    }
    const CRectGrid grid(box, &used);
    std::vector<int> candidates;
    for (int i = 0; i < n; ++i) {
        if (P[i].empty()) continue;
        grid.Find(CPt2D<double>(box[i].left, box[i].top), &candidates);
        for (int j : candidates) {
            if (j == i) continue;
            if (rect[i] == (rect[i] & rect[j]) && Contains(P[j], P[i], rect[i])) containers[i].push_back(j);
        }
    }

    for (int k = 0; k < n; ++k) {
        if (P[k].empty() || containers[k].size() % 2 != 0) continue;
        region[k] = static_cast<int>(regions->size());
        regions->emplace_back();
        regions->back().SetORim(&P[k]);
        if (index) index->push_back(std::vector<int>(1, k));
    }

    // A hole joins the first region, by input index, among its containers
    // one level up.
    for (int f = 0; f < n; ++f) {
        const size_t d = containers[f].size();
        if (d % 2 == 0) continue;
        for (int k : containers[f]) {
            if (region[k] < 0 || containers[k].size() != d - 1) continue;
            (*regions)[region[k]].AddIRim(&P[f]);
            if (index) (*index)[region[k]].push_back(f);
            break;
        }
    }
}

template <class T>
void ClipResultToPolygons(int min_points, const PathsD& paths, std::vector<std::vector<CPt2D<T>>>* polys)
{
    polys->clear();
    for (const PathD& path : paths) {
        if (static_cast<int>(path.size()) < min_points) continue;
        polys->emplace_back();
        std::vector<CPt2D<T>>& out = polys->back();
        out.reserve(path.size());
        for (const CPt2D<double>& p : path) out.emplace_back(CoordCast<T>(p.x), CoordCast<T>(p.y));
    }
}

#define VOQ_GENRING_INST(T)                                                                                  \
    template void GenerateRing<T>(std::vector<std::vector<CPt2D<T>>>*, std::vector<CRing2D<T>>*,             \
                                  std::vector<std::vector<int>>*);                                           \
    template void ClipResultToPolygons<T>(int, const PathsD&, std::vector<std::vector<CPt2D<T>>>*);

VOQ_GENRING_INST(int)
VOQ_GENRING_INST(float)
VOQ_GENRING_INST(double)
#undef VOQ_GENRING_INST

} // namespace VOQ
