#include "voq/mesh/GenerateRing3D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "voq/geometry3d/Vector3D.h"
#include "voq/region2d/GenerateRing.h"

namespace VOQ {

namespace {

using Flat = std::vector<std::vector<CPt2D<float>>>;

inline bool Finite(const CPt2D<float>& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The loops projected onto their main plane; false when there is none.
bool Project(const std::vector<std::vector<CPt3D<float>>>& loops, Flat* flat)
{
    flat->clear();
    if (loops.empty()) return false;
    size_t largest = 0;
    for (size_t i = 1; i < loops.size(); ++i)
        if (loops[i].size() > loops[largest].size()) largest = i;
    const std::vector<CPt3D<float>>& big = loops[largest];
    if (big.size() < 3) return false;
    const CPt3D<float> n = NormalVector(big.data(), static_cast<int>(big.size()));
    if (n.x == 0 && n.y == 0 && n.z == 0) return false;

    const float ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    const int drop = (az >= ax && az >= ay) ? 2 : (ay >= ax ? 1 : 0);
    flat->resize(loops.size());
    for (size_t i = 0; i < loops.size(); ++i) {
        (*flat)[i].reserve(loops[i].size());
        for (const CPt3D<float>& p : loops[i]) {
            if (drop == 2)
                (*flat)[i].emplace_back(p.x, p.y);
            else if (drop == 1)
                (*flat)[i].emplace_back(p.x, p.z);
            else
                (*flat)[i].emplace_back(p.y, p.z);
        }
    }
    return true;
}

// Where a point of a loop lies on a side of a loop (another, or its own
// away from the point) up to the rounding of float coordinates, but not
// exactly (a point of a 3D loop inside another's side, both turned and
// rounded), the side is split there: *split receives the loops with those
// points inserted, and *from per point of *split its (loop, point) in the
// loops. False when there is no such point. Sides are filed in even cells
// along their length, so a point meets only the sides near it.
bool SplitNearSides(const Flat& flat, Flat* split, std::vector<std::vector<std::pair<int, int>>>* from)
{
    double m = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    size_t total = 0;
    bool any = false;
    for (const auto& l : flat)
        for (const CPt2D<float>& p : l) {
            if (!Finite(p)) continue;
            ++total;
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
            }
            x0 = std::min<double>(x0, p.x);
            x1 = std::max<double>(x1, p.x);
            y0 = std::min<double>(y0, p.y);
            y1 = std::max<double>(y1, p.y);
            m = std::max({m, std::fabs(static_cast<double>(p.x)), std::fabs(static_cast<double>(p.y))});
        }
    if (!any || !(m > 0) || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) return false;
    // Each float coordinate is off by half a unit in its last place; sides
    // and points off by a few of them still touch.
    const double tol = 8 * std::numeric_limits<float>::epsilon() * m;
    const double w = std::max(x1 - x0, tol), h = std::max(y1 - y0, tol);
    const double cells = std::clamp(static_cast<double>(total), 1.0, 4.0e6);
    const int nx = static_cast<int>(std::clamp(std::sqrt(cells * w / h), 1.0, cells));
    const int ny = static_cast<int>(std::clamp(cells / nx, 1.0, cells));
    const double sx = nx / w, sy = ny / h;
    const auto col = [&](double x) {
        return std::clamp(static_cast<int>(std::floor((x - x0) * sx)), 0, nx - 1);
    };
    const auto row = [&](double y) {
        return std::clamp(static_cast<int>(std::floor((y - y0) * sy)), 0, ny - 1);
    };
    std::vector<std::vector<std::pair<int, int>>> cell(static_cast<size_t>(nx) * static_cast<size_t>(ny));
    for (int l = 0; l < static_cast<int>(flat.size()); ++l) {
        const int n = static_cast<int>(flat[l].size());
        for (int k = 0; k < n; ++k) {
            const CPt2D<float>&a = flat[l][k], &b = flat[l][k + 1 == n ? 0 : k + 1];
            if (!Finite(a) || !Finite(b) || a == b) continue;
            double ax = a.x, ay = a.y, bx = b.x, by = b.y;
            if (ay > by) {
                std::swap(ax, bx);
                std::swap(ay, by);
            }
            const int r0 = row(ay - tol), r1 = row(by + tol);
            for (int r = r0; r <= r1; ++r) {
                // The side's x over the row, widened by tol and a cell.
                double lo = std::min(ax, bx), hi = std::max(ax, bx);
                if (by > ay) {
                    const double ya = std::max(ay, y0 + r / sy - tol),
                                 yb = std::min(by, y0 + (r + 1) / sy + tol);
                    const double xa = ax + (bx - ax) * ((ya - ay) / (by - ay));
                    const double xb = ax + (bx - ax) * ((yb - ay) / (by - ay));
                    lo = std::max(lo, std::min(xa, xb));
                    hi = std::min(hi, std::max(xa, xb));
                }
                const int c0 = col(lo - tol - 0.01 / sx), c1 = col(hi + tol + 0.01 / sx);
                for (int c = c0; c <= c1; ++c) cell[static_cast<size_t>(r) * nx + c].emplace_back(l, k);
            }
        }
    }
    // Per side, the points to insert: (place along the side, loop, point).
    std::vector<std::vector<std::vector<std::tuple<double, int, int>>>> ins(flat.size());
    for (size_t l = 0; l < flat.size(); ++l) ins[l].resize(flat[l].size());
    bool found = false;
    for (int l = 0; l < static_cast<int>(flat.size()); ++l)
        for (int k = 0; k < static_cast<int>(flat[l].size()); ++k) {
            const CPt2D<float>& x = flat[l][k];
            if (!Finite(x)) continue;
            for (const auto& [sl, sk] : cell[static_cast<size_t>(row(x.y)) * nx + col(x.x)]) {
                const int n = static_cast<int>(flat[sl].size());
                const CPt2D<float>&a = flat[sl][sk], &b = flat[sl][sk + 1 == n ? 0 : sk + 1];
                if (x == a || x == b) continue;
                const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
                const double ux = static_cast<double>(x.x) - a.x, uy = static_cast<double>(x.y) - a.y;
                const double len2 = dx * dx + dy * dy, along = ux * dx + uy * dy, cross = ux * dy - uy * dx;
                // Exactly on the side: the joining of touching rims sees it.
                if (cross == 0 || !(along > 0 && along < len2)) continue;
                if (cross * cross > tol * tol * len2) continue;
                ins[sl][sk].emplace_back(along / len2, l, k);
                found = true;
            }
        }
    if (!found) return false;
    split->assign(flat.size(), {});
    from->assign(flat.size(), {});
    for (size_t l = 0; l < flat.size(); ++l)
        for (size_t k = 0; k < flat[l].size(); ++k) {
            (*split)[l].push_back(flat[l][k]);
            (*from)[l].emplace_back(static_cast<int>(l), static_cast<int>(k));
            auto& on = ins[l][k];
            std::sort(on.begin(), on.end());
            for (size_t i = 0; i < on.size(); ++i) {
                const auto& [t, pl, pk] = on[i];
                const CPt2D<float>& p = flat[pl][pk];
                if (p == (*split)[l].back()) continue;
                (*split)[l].push_back(p);
                (*from)[l].emplace_back(pl, pk);
            }
        }
    return true;
}

} // namespace

namespace {

// Regions of the rims by the lists (outer rim, then holes).
void RegionsOf(const Flat& rims, const std::vector<std::vector<int>>& lists,
               std::vector<CRing2D<float>>* regions)
{
    regions->clear();
    for (const std::vector<int>& list : lists) {
        regions->emplace_back();
        CRing2D<float>& rg = regions->back();
        rg.ORim() = rims[static_cast<size_t>(list[0])];
        for (size_t k = 1; k < list.size(); ++k) rg.AddIRim(rims[static_cast<size_t>(list[k])]);
    }
}

// The nesting of both: with the points that touch a side put into it, so
// that a loop touching another from within is taken as inside it. The rims
// are the loops as they are, or (points given, and the nesting changed by
// those points) the loops with them, *points then receiving their 3D
// points.
void Nest(const std::vector<std::vector<CPt3D<float>>>& loops, std::vector<CRing2D<float>>* regions,
          std::vector<std::vector<int>>* lists, std::vector<std::vector<CPt3D<float>>>* points)
{
    regions->clear();
    if (lists) lists->clear();
    if (points) points->clear();
    Flat flat, split;
    if (!Project(loops, &flat)) return;
    if (points) *points = loops;
    std::vector<std::vector<std::pair<int, int>>> from;
    if (!SplitNearSides(flat, &split, &from)) {
        GenerateRing<float>(&flat, regions, lists);
        return;
    }
    std::vector<std::vector<int>> order, plain;
    {
        Flat copy = split;
        GenerateRing<float>(&copy, regions, &order);
    }
    if (points) {
        Flat copy = flat;
        std::vector<CRing2D<float>> unused;
        GenerateRing<float>(&copy, &unused, &plain);
    }
    if (points && order != plain) {
        points->assign(loops.size(), {});
        for (size_t l = 0; l < loops.size(); ++l)
            for (const auto& [pl, pk] : from[l])
                (*points)[l].push_back(loops[static_cast<size_t>(pl)][static_cast<size_t>(pk)]);
        RegionsOf(split, order, regions);
    } else {
        RegionsOf(flat, order, regions);
    }
    if (lists) lists->swap(order);
}

} // namespace

void GenerateRing3D(const std::vector<std::vector<CPt3D<float>>>& loops, std::vector<CRing2D<float>>* regions,
                    std::vector<std::vector<int>>* lists)
{
    Nest(loops, regions, lists, nullptr);
}

void GenerateRing3DAtTouches(const std::vector<std::vector<CPt3D<float>>>& loops,
                             std::vector<CRing2D<float>>* regions, std::vector<std::vector<int>>* lists,
                             std::vector<std::vector<CPt3D<float>>>* points)
{
    Nest(loops, regions, lists, points);
}

} // namespace VOQ
