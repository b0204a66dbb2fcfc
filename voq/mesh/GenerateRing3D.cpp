#include "voq/mesh/GenerateRing3D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

#include "voq/geometry3d/Vector3D.h"
#include "voq/region2d/GenerateRing.h"

namespace VOQ {

namespace {

using Flat = std::vector<std::vector<CPt2D<float>>>;

inline bool Finite(const CPt2D<float>& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Sorted cell bounds and the count of those <= v (std::upper_bound), read
// through even buckets over their span: a bound's bucket never exceeds a
// larger value's, so the bounds in buckets below v's are <= v and those
// above are > v, and only v's own bucket is searched.
class CBounds {
public:
    explicit CBounds(std::vector<double> b) : m_b(std::move(b))
    {
        if (m_b.size() < 2 || !(m_b.back() > m_b.front())) return;
        m_lo = m_b.front();
        m_hi = m_b.back();
        const size_t buckets = 2 * m_b.size();
        m_scale = static_cast<double>(buckets) / (m_hi - m_lo);
        m_first.assign(buckets + 1, 0);
        for (double v : m_b) ++m_first[Bucket(v) + 1];
        for (size_t j = 1; j < m_first.size(); ++j) m_first[j] += m_first[j - 1];
    }
    size_t size() const { return m_b.size(); }
    double operator[](size_t i) const { return m_b[i]; }
    int Index(double v) const
    {
        if (m_first.empty() || !(v >= m_lo && v < m_hi))
            return static_cast<int>(std::upper_bound(m_b.begin(), m_b.end(), v) - m_b.begin());
        const size_t j = Bucket(v);
        size_t i = m_first[j];
        const size_t end = m_first[j + 1];
        // A bucket holds about half a bound: a few are stepped over.
        if (end - i > 8)
            return static_cast<int>(std::upper_bound(m_b.begin() + static_cast<std::ptrdiff_t>(i),
                                                     m_b.begin() + static_cast<std::ptrdiff_t>(end), v) -
                                    m_b.begin());
        while (i < end && m_b[i] <= v) ++i;
        return static_cast<int>(i);
    }

private:
    size_t Bucket(double v) const
    {
        return std::min(static_cast<size_t>((v - m_lo) * m_scale), m_first.size() - 2);
    }
    std::vector<double> m_b;
    std::vector<size_t> m_first;
    double m_lo = 0, m_hi = 0, m_scale = 0;
};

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
// loops. False when there is no such point. Sides are filed in the cells
// along their length, so a point meets only the sides near it.
bool SplitNearSides(const Flat& flat, Flat* split, std::vector<std::vector<std::pair<int, int>>>* from)
{
    double m = 0;
    std::vector<double> xs, ys;
    size_t count = 0;
    for (const auto& l : flat) count += l.size();
    xs.reserve(count);
    ys.reserve(count);
    for (const auto& l : flat)
        for (const CPt2D<float>& p : l) {
            if (!Finite(p)) continue;
            xs.push_back(p.x);
            ys.push_back(p.y);
            m = std::max({m, std::fabs(static_cast<double>(p.x)), std::fabs(static_cast<double>(p.y))});
        }
    if (xs.empty() || !(m > 0) || !std::isfinite(m)) return false;
    // Each float coordinate is off by half a unit in its last place; sides
    // and points off by a few of them still touch.
    const double tol = 8 * std::numeric_limits<float>::epsilon() * m;
    // Cells bounded at quantiles of the points' coordinates, so that each
    // holds few points however they crowd (many small loops in a corner of
    // a large one): a point then reads only the sides near it.
    const size_t total = xs.size();
    // The bounds only spread the points over the cells (which sides a point
    // meets does not depend on them), so where there are many more points
    // than cells, quantiles of a sample of them serve.
    const auto bounds = [&](const std::vector<double>& all, size_t cells) {
        std::vector<double> v;
        if (all.size() / 8 <= cells) {
            v = all;
        } else {
            v.resize(8 * cells);
            uint64_t r = 0x9E3779B97F4A7C15u;
            for (double& e : v) {
                r = r * 6364136223846793005u + 1442695040888963407u;
                e = all[static_cast<size_t>(r >> 33) % all.size()];
            }
        }
        std::sort(v.begin(), v.end());
        std::vector<double> b;
        for (size_t c = 1; c < cells; ++c) b.push_back(v[c * v.size() / cells]);
        b.erase(std::unique(b.begin(), b.end()), b.end());
        return b;
    };
    // Rows lost to shared coordinates (loops in a row) go to the columns.
    constexpr size_t kMost = static_cast<size_t>(1) << 20;
    std::vector<double> rows =
        bounds(ys, static_cast<size_t>(std::clamp(std::sqrt(static_cast<double>(total)), 1.0, 2048.0)));
    // Each row's columns bounded at quantiles of its own points: a long
    // loop (a rim of more points than there are rows) crosses a row in a
    // few short pieces, which columns shared by all rows would leave in a
    // few cells of many points each. Loops of a few points each (grilles,
    // slots) spread over the shared columns as well, for less.
    std::vector<CBounds> rowCols;
    std::vector<size_t> rowFirst{0};
    size_t longest = 0;
    for (const auto& l : flat) longest = std::max(longest, l.size());
    if (longest > rows.size() + 1) {
        const CBounds byRows(rows);
        std::vector<std::vector<double>> inRow(rows.size() + 1);
        for (size_t i = 0; i < total; ++i) inRow[static_cast<size_t>(byRows.Index(ys[i]))].push_back(xs[i]);
        for (const std::vector<double>& v : inRow) {
            rowCols.emplace_back(bounds(v, std::clamp<size_t>(v.size(), 1, kMost)));
            rowFirst.push_back(rowFirst.back() + rowCols.back().size() + 1);
        }
    }
    // Where the points of a row share their x (slots whose ends line up),
    // rows and columns shared by all rows serve better.
    if (rowCols.empty() || rowFirst.back() < total / 2) {
        rowCols.clear();
        const CBounds bx(bounds(xs, std::clamp<size_t>(total / (rows.size() + 1), 1, kMost)));
        // And columns lost so (slots whose ends share x) go to the rows.
        if ((bx.size() + 1) * (rows.size() + 1) < total / 2)
            rows = bounds(ys, std::clamp<size_t>(total / (bx.size() + 1), 1, kMost));
        rowCols.push_back(bx);
        rowFirst.assign(1, 0);
        for (size_t r = 0; r <= rows.size(); ++r) rowFirst.push_back(rowFirst.back() + bx.size() + 1);
    }
    const CBounds by(std::move(rows));
    const int ny = static_cast<int>(by.size()) + 1;
    const bool shared = rowCols.size() == 1 && ny > 1;
    const auto col = [&](int r, double x) { return rowCols[shared ? 0 : static_cast<size_t>(r)].Index(x); };
    const auto row = [&](double y) { return by.Index(y); };
    // Interpolated x is off by a few units of the coordinates.
    const double slack = tol + 1e-12 * m;
    // Each side's cells, f(cell, loop, side).
    const auto sides = [&](auto f) {
        for (int l = 0; l < static_cast<int>(flat.size()); ++l) {
            const int n = static_cast<int>(flat[l].size());
            for (int k = 0; k < n; ++k) {
                const CPt2D<float>&a = flat[l][k], &b = flat[l][k + 1 == n ? 0 : k + 1];
                if (!Finite(a) || !Finite(b) || a == b) continue;
                double ax = a.x, ay = a.y, bx2 = b.x, by2 = b.y;
                if (ay > by2) {
                    std::swap(ax, bx2);
                    std::swap(ay, by2);
                }
                const int r0 = row(ay - tol), r1 = row(by2 + tol);
                // The side's x over each row, widened by tol: all of it
                // unless it slants across rows.
                const bool slants = by2 > ay && r0 != r1 && ax != bx2;
                // Columns shared by the rows are found once for a side
                // that does not slant.
                const bool once = shared && !slants;
                const int c0All = once ? col(r0, std::min(ax, bx2) - slack) : 0;
                const int c1All = once ? col(r0, std::max(ax, bx2) + slack) : -1;
                for (int r = r0; r <= r1; ++r) {
                    double x0 = std::min(ax, bx2), x1 = std::max(ax, bx2);
                    if (once) {
                        for (int c = c0All; c <= c1All; ++c)
                            f(rowFirst[static_cast<size_t>(r)] + static_cast<size_t>(c), l, k);
                        continue;
                    }
                    if (slants) {
                        const double ya = r > 0 ? std::max(ay, by[static_cast<size_t>(r - 1)] - tol) : ay;
                        const double yb = r + 1 < ny ? std::min(by2, by[static_cast<size_t>(r)] + tol) : by2;
                        const double xa = ax + (bx2 - ax) * ((ya - ay) / (by2 - ay));
                        const double xb = ax + (bx2 - ax) * ((std::max(ya, yb) - ay) / (by2 - ay));
                        x0 = std::max(x0, std::min(xa, xb));
                        x1 = std::min(x1, std::max(xa, xb));
                    }
                    const int c0 = col(r, x0 - slack), c1 = col(r, x1 + slack);
                    for (int c = c0; c <= c1; ++c)
                        f(rowFirst[static_cast<size_t>(r)] + static_cast<size_t>(c), l, k);
                }
            }
        }
    };
    // Cell c's sides at[first[c]] .. at[first[c + 1] - 1] in one array, the
    // sides' cells found once and counted first.
    std::vector<std::pair<size_t, std::pair<int, int>>> filed;
    filed.reserve(2 * total);
    sides([&](size_t c, int l, int k) { filed.push_back({c, {l, k}}); });
    std::vector<size_t> first(rowFirst.back() + 1, 0);
    for (const auto& e : filed) ++first[e.first + 1];
    for (size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
    std::vector<std::pair<int, int>> at(filed.size());
    {
        std::vector<size_t> fill(first.begin(), first.end() - 1);
        for (const auto& e : filed) at[fill[e.first]++] = e.second;
    }
    std::vector<std::pair<size_t, std::pair<int, int>>>().swap(filed);
    // The points to insert, by side (its place among all loops' sides) and
    // place along it.
    struct SIns {
        size_t side;
        double t;
        int l, k;
        bool operator<(const SIns& o) const
        {
            return std::tie(side, t, l, k) < std::tie(o.side, o.t, o.l, o.k);
        }
    };
    std::vector<size_t> start(flat.size() + 1, 0);
    for (size_t l = 0; l < flat.size(); ++l) start[l + 1] = start[l] + flat[l].size();
    std::vector<SIns> ins;
    // A point exactly on a side needs no place in it (the joining of
    // touching rims sees it) unless the side takes a point off its line,
    // which moves the side off it. Those are found first and the points
    // exactly on their sides then, so that loops touching only exactly
    // (flat drawings) keep nothing, however many points lie on a side.
    std::vector<char> offLine(start.back(), 0);
    const auto scan = [&](bool exact) {
        for (int l = 0; l < static_cast<int>(flat.size()); ++l)
            for (int k = 0; k < static_cast<int>(flat[l].size()); ++k) {
                const CPt2D<float>& x = flat[l][k];
                if (!Finite(x)) continue;
                const int r = row(x.y);
                const size_t c = rowFirst[static_cast<size_t>(r)] + static_cast<size_t>(col(r, x.x));
                for (size_t i = first[c]; i < first[c + 1]; ++i) {
                    const auto& [sl, sk] = at[i];
                    const size_t side = start[static_cast<size_t>(sl)] + static_cast<size_t>(sk);
                    if (exact && !offLine[side]) continue;
                    const int n = static_cast<int>(flat[sl].size());
                    const CPt2D<float>&a = flat[sl][sk], &b = flat[sl][sk + 1 == n ? 0 : sk + 1];
                    if (x == a || x == b) continue;
                    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
                    const double ux = static_cast<double>(x.x) - a.x, uy = static_cast<double>(x.y) - a.y;
                    const double len2 = dx * dx + dy * dy, along = ux * dx + uy * dy,
                                 cross = ux * dy - uy * dx;
                    if ((cross == 0) != exact || !(along > 0 && along < len2) ||
                        cross * cross > tol * tol * len2)
                        continue;
                    ins.push_back({side, along / len2, l, k});
                    if (!exact) offLine[side] = 1;
                }
            }
    };
    scan(false);
    if (ins.empty()) return false;
    scan(true);
    std::sort(ins.begin(), ins.end());
    split->assign(flat.size(), {});
    from->assign(flat.size(), {});
    size_t e = 0;
    for (size_t l = 0; l < flat.size(); ++l)
        for (size_t k = 0; k < flat[l].size(); ++k) {
            (*split)[l].push_back(flat[l][k]);
            (*from)[l].emplace_back(static_cast<int>(l), static_cast<int>(k));
            for (const size_t side = start[l] + k; e < ins.size() && ins[e].side == side; ++e) {
                const CPt2D<float>& p = flat[ins[e].l][ins[e].k];
                if (p == (*split)[l].back()) continue;
                (*split)[l].push_back(p);
                (*from)[l].emplace_back(ins[e].l, ins[e].k);
            }
        }
    return true;
}

} // namespace

namespace {

// The region of the rims by a list (outer rim, then holes).
CRing2D<float> RegionOf(const Flat& rims, const std::vector<int>& list)
{
    CRing2D<float> rg;
    rg.ORim() = rims[static_cast<size_t>(list[0])];
    for (size_t k = 1; k < list.size(); ++k) rg.AddIRim(rims[static_cast<size_t>(list[k])]);
    return rg;
}

// Regions of the rims by the lists.
void RegionsOf(const Flat& rims, const std::vector<std::vector<int>>& lists,
               std::vector<CRing2D<float>>* regions)
{
    regions->clear();
    regions->reserve(lists.size());
    for (const std::vector<int>& list : lists) regions->push_back(RegionOf(rims, list));
}

// The nesting of both: with the points that touch a side put into it, so
// that a loop touching another from within is taken as inside it. The rims
// are the loops as they are, or (touches given, and the nesting changed by
// those points) the loops with them.
void Nest(const std::vector<std::vector<CPt3D<float>>>& loops, std::vector<CRing2D<float>>* regions,
          std::vector<std::vector<int>>* lists, SLoopTouches* touches)
{
    regions->clear();
    if (lists) lists->clear();
    if (touches) *touches = SLoopTouches();
    Flat flat, split;
    if (!Project(loops, &flat)) return;
    // The loops to triangulate bound their area by parity: where they
    // coincide, they cancel.
    const auto nest = [touches](Flat* f, std::vector<CRing2D<float>>* rgs,
                                std::vector<std::vector<int>>* idx) {
        if (touches)
            GenerateRingByParity<float>(f, rgs, idx);
        else
            GenerateRing<float>(f, rgs, idx);
    };
    std::vector<std::vector<std::pair<int, int>>> from;
    // One loop nests alone whatever points go into its sides; only the
    // touches ask for them.
    if ((flat.size() == 1 && !touches) || !SplitNearSides(flat, &split, &from)) {
        nest(&flat, regions, lists);
        return;
    }
    std::vector<std::vector<int>> order;
    {
        Flat copy = split;
        nest(&copy, regions, &order);
    }
    if (touches) {
        std::vector<std::vector<int>> plain;
        Flat copy = flat;
        std::vector<CRing2D<float>> unused;
        nest(&copy, &unused, &plain);
        touches->inRims = order != plain;
        touches->points.resize(loops.size());
        for (size_t l = 0; l < loops.size(); ++l) {
            if (split[l].size() == flat[l].size()) continue;
            for (const auto& [pl, pk] : from[l])
                touches->points[l].push_back(loops[static_cast<size_t>(pl)][static_cast<size_t>(pk)]);
        }
    }
    if (touches && touches->inRims) {
        RegionsOf(split, order, regions);
    } else {
        RegionsOf(flat, order, regions);
        if (touches) {
            touches->regions.resize(order.size());
            for (size_t r = 0; r < order.size(); ++r)
                if (std::any_of(order[r].begin(), order[r].end(),
                                [&](int l) { return !touches->points[static_cast<size_t>(l)].empty(); }))
                    touches->regions[r] = RegionOf(split, order[r]);
        }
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
                             SLoopTouches* touches)
{
    Nest(loops, regions, lists, touches);
}

} // namespace VOQ
