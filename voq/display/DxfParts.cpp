// Joining loose segments into polylines and gathering closed outlines into
// parts: the post-processing of drawings read from DXF.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <emmintrin.h>
#include <memory>
#include <unordered_map>

#include "voq/display/Dxf.h"
#include "voq/display/detail/DxfCopies.h"
#include "voq/geometry2d/ArcPath.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Polyline.h"
#include "voq/geometry2d/RectGrid.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/region2d/GenerateRing.h"
#include "voq/region2d/detail/PolygonIndex.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/FanDisp.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/Part.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RectRotDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/TextDisp.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;

bool IsSegment(const CShape* s)
{
    if (!s) return false;
    if (dynamic_cast<const CLineDisp*>(s) || dynamic_cast<const CArcDisp*>(s)) return true;
    const auto* p = dynamic_cast<const CPolyDisp*>(s);
    return p && !p->m_bClosed;
}

bool IsClosedPoly(const CShape* s)
{
    const auto* p = dynamic_cast<const CPolyDisp*>(s);
    return p && p->m_bClosed;
}

// Closed outlines whose ToPolygon gives the rim; withRect adds the plain
// rectangle (the part builder takes it, the single-outline converter not).
bool IsOutline(const CShape* s, bool withRect)
{
    if (!s) return false;
    if (withRect && dynamic_cast<const CRectDisp*>(s)) return true;
    return dynamic_cast<const CRectRotDisp*>(s) || dynamic_cast<const CFanDisp*>(s) ||
           dynamic_cast<const CCircleDisp*>(s) || dynamic_cast<const CEllipseDisp*>(s) || IsClosedPoly(s);
}

std::vector<CPt2D<double>> Piece(const CShape* s)
{
    std::vector<CPt2D<double>> pts;
    if (const auto* l = dynamic_cast<const CLineDisp*>(s)) {
        pts.push_back(l->m_line.Start());
        pts.push_back(l->m_line.End());
    } else if (const auto* p = dynamic_cast<const CPolyDisp*>(s)) {
        pts = p->m_poly.VtxVec();
    } else {
        s->ToPolygon(&pts);
    }
    return pts;
}

// Unused piece ends in square cells at least as wide as the tolerance, so
// that the next piece to join (the first unused one in list order with an
// end within t of a chain end) is found without scanning the run. Cells are
// counted from the lowest end and widened where the ends span too many, so
// that no index overflows; non-finite ends are never within t of anything.
class CEndIndex {
public:
    CEndIndex(double t, const std::vector<std::vector<CPt2D<double>>>& pieces) : m_t(t)
    {
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        for (const auto& p : pieces)
            if (!p.empty())
                for (const CPt2D<double>& q : {p.front(), p.back()})
                    if (std::isfinite(q.x) && std::isfinite(q.y)) {
                        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
                        x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
                    }
        if (x0 <= x1) m_x0 = x0, m_y0 = y0;
        const double span = x0 <= x1 ? std::max(x1 - x0, y1 - y0) : 0;
        // A hair wider than t, so that rounding in the cell arithmetic (about
        // 1e-4 of a cell at kMaxCells cells) cannot put two ends within t more
        // than one cell apart. A flat drawing has t = 0: its cells are then
        // so small that only ends at one place share them.
        m_cell = std::max(t > 0 ? t * (1 + 1e-3) : 0.0, span / kMaxCells);
        // An infinite cell (a box whose area overflows makes t infinite)
        // stays: every finite end then shares the one cell.
        if (!(m_cell > 0)) m_cell = 1;

        // Cell of every end, then the pieces of each cell in ascending order
        // (a piece with both ends in one cell once).
        std::vector<std::int64_t> keys;
        std::vector<int> owner;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const auto& p = pieces[i];
            if (p.empty()) continue;
            std::int64_t k0, k1;
            const bool b0 = Key(p.front(), 0, 0, &k0), b1 = Key(p.back(), 0, 0, &k1);
            if (b0) keys.push_back(k0), owner.push_back(static_cast<int>(i));
            if (b1 && !(b0 && k0 == k1)) keys.push_back(k1), owner.push_back(static_cast<int>(i));
        }
        size_t cap = 16;
        while (cap < 2 * keys.size()) cap *= 2;
        m_slotKey.assign(cap, 0);
        m_slotCell.assign(cap, -1);
        std::vector<int> cellOf(keys.size());
        std::vector<int> count;
        for (size_t e = 0; e < keys.size(); ++e) {
            size_t s = Slot(keys[e]);
            while (m_slotCell[s] >= 0 && m_slotKey[s] != keys[e]) s = (s + 1) & (cap - 1);
            if (m_slotCell[s] < 0) {
                m_slotKey[s] = keys[e];
                m_slotCell[s] = static_cast<int>(count.size());
                count.push_back(0);
            }
            cellOf[e] = m_slotCell[s];
            ++count[static_cast<size_t>(cellOf[e])];
        }
        m_start.assign(count.size() + 1, 0);
        for (size_t c = 0; c < count.size(); ++c) m_start[c + 1] = m_start[c] + count[c];
        m_head.assign(m_start.begin(), m_start.end() - 1);
        m_member.resize(keys.size());
        std::vector<int> fill(m_head);
        for (size_t e = 0; e < keys.size(); ++e)
            m_member[static_cast<size_t>(fill[static_cast<size_t>(cellOf[e])]++)] = owner[e];
    }

    // Lowest unused piece index with an end within t of p, or INT_MAX.
    int Find(const CPt2D<double>& p, const std::vector<std::vector<CPt2D<double>>>& pieces,
             const std::vector<char>& used, int best)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                std::int64_t key;
                if (!Key(p, dx, dy, &key)) continue;
                const int c = Cell(key);
                if (c < 0) continue;
                // Cells hold ascending indices; used ones are dropped from
                // the front, and the scan stops at the first index that
                // cannot beat the best found.
                int& head = m_head[static_cast<size_t>(c)];
                const int end = m_start[static_cast<size_t>(c) + 1];
                while (head < end && used[static_cast<size_t>(m_member[static_cast<size_t>(head)])]) ++head;
                for (int j = head; j < end; ++j) {
                    const int i = m_member[static_cast<size_t>(j)];
                    if (i >= best) break;
                    if (used[static_cast<size_t>(i)]) continue;
                    const auto& q = pieces[static_cast<size_t>(i)];
                    if (Distance(p, q.front()) <= m_t || Distance(p, q.back()) <= m_t) {
                        best = i;
                        break;
                    }
                }
            }
        return best;
    }

private:
    static constexpr double kMaxCells = 1e12;

    bool Key(const CPt2D<double>& p, int dx, int dy, std::int64_t* key) const
    {
        if (std::isinf(m_cell)) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
            *key = dx * 1000000007LL + dy;
            return true;
        }
        const double fx = std::floor((p.x - m_x0) / m_cell), fy = std::floor((p.y - m_y0) / m_cell);
        // Finite ends lie within kMaxCells cells of the origin; others (and a
        // point asked for far outside) have no cell.
        if (!(std::fabs(fx) <= 2 * kMaxCells) || !(std::fabs(fy) <= 2 * kMaxCells)) return false;
        const std::int64_t ix = static_cast<std::int64_t>(fx) + dx, iy = static_cast<std::int64_t>(fy) + dy;
        // Cells whose keys collide merely share a list; the distance test
        // decides.
        *key = static_cast<std::int64_t>(static_cast<std::uint64_t>(ix) * 1000000007ULL +
                                         static_cast<std::uint64_t>(iy));
        return true;
    }

    size_t Slot(std::int64_t key) const
    {
        const std::uint64_t h = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL;
        return static_cast<size_t>(h >> 20) & (m_slotKey.size() - 1);
    }

    int Cell(std::int64_t key) const
    {
        for (size_t s = Slot(key);; s = (s + 1) & (m_slotKey.size() - 1)) {
            if (m_slotCell[s] < 0) return -1;
            if (m_slotKey[s] == key) return m_slotCell[s];
        }
    }

    double m_t, m_cell = 1, m_x0 = 0, m_y0 = 0;
    std::vector<std::int64_t> m_slotKey;
    std::vector<int> m_slotCell;
    std::vector<int> m_start, m_head, m_member;
};

// Removes the null entries, the others keeping their order.
void Compact(std::vector<CShape*>* shapes)
{
    shapes->erase(std::remove(shapes->begin(), shapes->end(), nullptr), shapes->end());
}

// A new part as the builders make it: black, solid off, width 1, style 0,
// every permission on, layer 0.
CPart* NewPart()
{
    auto* part = new CPart();
    part->m_color = SColor();
    part->m_bkColor = SColor();
    part->m_bSolidBK = false;
    part->m_nLineWidth = 1;
    part->m_nLineStyle = 0;
    part->m_bDrag = part->m_bMove = part->m_bResize = part->m_bRotate = true;
    part->m_nLayer = 0;
    return part;
}

// A region shape of src's colour, width 1, style 0, layer 0, no fill,
// permissions as src's drag permission.
void RegionLook(CRingDisp* r, const CShape& src)
{
    r->m_color = r->m_bkColor = src.m_color;
    r->m_bForeground = src.m_bForeground;
    r->m_bSolidBK = false;
    r->m_nLineWidth = 1;
    r->m_nLineStyle = 0;
    r->m_bDrag = r->m_bMove = r->m_bResize = r->m_bRotate = src.m_bDrag;
    r->m_nLayer = 0;
}

// Layers the part builders take: every layer unless one has both a thickness
// and a GR code, then only those.
std::vector<char> SelectLayers(const std::vector<SLayer>& layers, bool* restricted)
{
    *restricted = false;
    for (const SLayer& l : layers)
        if (l.thickness > 0 && !l.grCode.empty()) *restricted = true;
    std::vector<char> sel(layers.size(), 1);
    if (*restricted)
        for (size_t i = 0; i < layers.size(); ++i)
            sel[i] = layers[i].thickness != 0 && !layers[i].grCode.empty();
    return sel;
}

bool Selected(const std::vector<char>& sel, bool restricted, int layer)
{
    if (!restricted) return true;
    return layer >= 0 && static_cast<size_t>(layer) < sel.size() && sel[static_cast<size_t>(layer)];
}

// The box of the rims, widened a little past the rounding of the crossing
// test, so that a finite point outside it is surely outside every rim; a box
// of NaN sides where a side spans more than the largest double (the
// crossing test then overflows and may call a point beyond the rims inside)
// or a point is not finite, so that its own test decides for every point.
CRect<double> SureBox(const std::vector<CPt2D<double>>* const* rims, size_t count)
{
    double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, b = -HUGE_VAL;
    bool finite = true;
    for (size_t k = 0; k < count; ++k)
        for (const CPt2D<double>& q : *rims[k]) {
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) finite = false;
            l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), b = std::max(b, q.y);
        }
    if (!finite || !(l <= r) || !std::isfinite(r - l) || !std::isfinite(b - t))
        return CRect<double>(NAN, NAN, NAN, NAN);
    const double mx = 1e-9 * std::max(std::fabs(l), std::fabs(r)) + 1e-300;
    const double my = 1e-9 * std::max(std::fabs(t), std::fabs(b)) + 1e-300;
    return CRect<double>(l - mx, t - my, r + mx, b + my);
}

// Whether a finite point lies outside a box SureBox gave (never for a box of
// NaN sides).
bool SurelyOutside(const CPt2D<double>& c, const CRect<double>& bx)
{
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(bx.left) &&
           (c.x < bx.left || c.x > bx.right || c.y < bx.top || c.y > bx.bottom);
}

// A region's holes filed by their boxes, so that a point's test reads the
// outer rim and the few holes whose boxes hold it instead of every hole: a
// plate with hundreds of holes and a label beside each.
class CHoleGrid {
public:
    explicit CHoleGrid(const CRing2D<double>& region)
        : m_region(region), m_boxes(HoleBoxes(region)), m_grid(m_boxes)
    {}

    // Whether CRing2D::PtIn of c is not 0, and the vertex visits it took
    // into *visits: the holes whose boxes leave c out are 0 for it, and so
    // neither end the test on their boundary nor turn c inside out.
    bool In(const CPt2D<double>& c, double* visits) const
    {
        const std::vector<CPt2D<double>>& o = m_region.ORim();
        bool inside = false;
        *visits += 1 + static_cast<double>(o.size());
        if (!o.empty()) {
            const int r = PointInPolygon<double, double>(c, o.data(), static_cast<int>(o.size()));
            if (r == 2 || r == 3) return true;
            inside = r == 1;
        }
        m_grid.Find(c, &m_candidates);
        *visits += m_grid.FindSteps() + static_cast<double>(m_candidates.size());
        for (const int k : m_candidates) {
            const std::vector<CPt2D<double>>& h = m_region.IRim(k);
            if (h.empty() || SurelyOutside(c, m_boxes[static_cast<size_t>(k)])) continue;
            *visits += static_cast<double>(h.size());
            const int r = PointInPolygon<double, double>(c, h.data(), static_cast<int>(h.size()));
            if (r == 2 || r == 3) return true;
            if (r == 1) inside = !inside;
        }
        return inside;
    }

private:
    static std::vector<CRect<double>> HoleBoxes(const CRing2D<double>& region)
    {
        std::vector<CRect<double>> boxes;
        for (const auto& h : region.AllIRim()) {
            const std::vector<CPt2D<double>>* one = &h;
            boxes.push_back(SureBox(&one, 1));
        }
        return boxes;
    }

    const CRing2D<double>& m_region;
    std::vector<CRect<double>> m_boxes;
    CRectGrid m_grid;
    mutable std::vector<int> m_candidates;
};

} // namespace

void CDxf::ConnectSegment(std::vector<CShape*>* shapes)
{
    if (!shapes) return;
    std::vector<CShape*>& list = *shapes;
    const int n = static_cast<int>(list.size());
    std::vector<char> doomed(list.size(), 0);
    std::vector<CShape*> made;
    int s = 0;
    while (s < n) {
        int e = s;
        while (e < n && IsSegment(list[static_cast<size_t>(e)])) ++e;
        if (e == s) {
            ++s;
            continue;
        }
        CRect<double> box;
        for (int i = s; i < e; ++i) box |= list[static_cast<size_t>(i)]->BoundingRect();
        const double t = 0.001 * std::sqrt((box.right - box.left) * (box.bottom - box.top));

        // Pieces of the run, indexed from 0; empty pieces are never joined.
        const int m = e - s;
        std::vector<std::vector<CPt2D<double>>> pieces(static_cast<size_t>(m));
        std::vector<char> used(static_cast<size_t>(m), 0);
        for (int i = 0; i < m; ++i) {
            pieces[static_cast<size_t>(i)] = Piece(list[static_cast<size_t>(s + i)]);
            if (pieces[static_cast<size_t>(i)].empty()) used[static_cast<size_t>(i)] = 1;
        }
        CEndIndex index(t, pieces);
        int seed = 0, nextFree = 0;
        while (seed < m) {
            // The chain starts with the first unused piece from the seed on.
            while (nextFree < m && used[static_cast<size_t>(nextFree)]) ++nextFree;
            const int first = std::max(seed, nextFree);
            int k = first;
            while (k < m && used[static_cast<size_t>(k)]) ++k;
            if (k >= m) break;
            std::deque<CPt2D<double>> chain(pieces[static_cast<size_t>(k)].begin(),
                                            pieces[static_cast<size_t>(k)].end());
            used[static_cast<size_t>(k)] = 1;
            std::vector<int> members{k};
            for (;;) {
                int best = index.Find(chain.front(), pieces, used, INT32_MAX);
                best = index.Find(chain.back(), pieces, used, best);
                if (best == INT32_MAX) break;
                const std::vector<CPt2D<double>>& piece = pieces[static_cast<size_t>(best)];
                const double d[4] = {
                    Distance(chain.front(), piece.front()), Distance(chain.front(), piece.back()),
                    Distance(chain.back(), piece.front()), Distance(chain.back(), piece.back())};
                int w = 0;
                for (int j = 1; j < 4; ++j)
                    if (d[j] < d[w]) w = j;
                // The piece joins by its nearer end, the shared point once:
                // reversed where its near end would otherwise face away.
                if (w == 0)
                    chain.insert(chain.begin(), piece.rbegin(), piece.rend() - 1);
                else if (w == 1)
                    chain.insert(chain.begin(), piece.begin(), piece.end() - 1);
                else if (w == 2)
                    chain.insert(chain.end(), piece.begin() + 1, piece.end());
                else
                    chain.insert(chain.end(), piece.rbegin() + 1, piece.rend());
                used[static_cast<size_t>(best)] = 1;
                members.push_back(best);
            }
            if (members.size() >= 2) {
                bool closed = false;
                if (Distance(chain.front(), chain.back()) <= t) {
                    chain.pop_back();
                    closed = true;
                }
                if (chain.size() >= 2) {
                    const CShape* lead = list[static_cast<size_t>(s + members[0])];
                    auto* poly = new CPolyDisp(std::vector<CPt2D<double>>(chain.begin(), chain.end()), closed,
                                               lead->m_color, lead->m_bDrag);
                    poly->m_bForeground = lead->m_bForeground;
                    poly->m_bSolidBK = false;
                    poly->m_nLineWidth = 1;
                    poly->m_nLineStyle = 0;
                    poly->m_nCreateMode = 0;
                    poly->SetLayer(lead->m_nLayer);
                    made.push_back(poly);
                    for (int i : members) doomed[static_cast<size_t>(s + i)] = 1;
                }
            }
            seed = members[0] + 1;
        }
        s = e + 1;
    }
    for (size_t i = 0; i < list.size(); ++i)
        if (doomed[i]) {
            delete list[i];
            list[i] = nullptr;
        }
    Compact(shapes);
    shapes->insert(shapes->end(), made.begin(), made.end());
}

void CDxf::ClosePolyline(std::vector<CShape*>* shapes)
{
    if (!shapes) return;
    for (CShape* s : *shapes) {
        auto* p = dynamic_cast<CPolyDisp*>(s);
        if (!p || p->m_bClosed || p->m_poly.VtxVec().empty()) continue;
        const auto& v = p->m_poly.VtxVec();
        const double d = Distance(v.front(), v.back());
        const CRect<double> r = p->BoundingRect();
        const double t = 0.01 * std::sqrt((r.right - r.left) * (r.bottom - r.top));
        if (d < t) {
            RemoveIntsec<double>(&p->m_poly.VtxVec(), true);
            p->m_bClosed = true;
        }
    }
}

namespace detail {

// Every outline is read from its canonical start: of all its rotations, both
// ways round, the lexicographically least one (points ordered by x, then y;
// -0.0 as +0.0). Copies then read alike wherever they start and however
// often they pass their first point. A hash of the reading brings them
// together, and only outlines of one size and hash are compared, point by
// point: each with the few distinct readings met before it. The hash is
// made from the file, though, and a file may give every outline one hash:
// a run of one hash that holds more than a few distinct readings is sorted
// by its readings instead, so that the work stays near the points times the
// log of the outlines. (A sort alone would compare each of many copies of
// one outline, as nested inserts make them, some log n times, the scan once.)
std::vector<size_t> FirstCopies(const std::vector<std::vector<CPt2D<double>>>& loops, SCopyWork* work)
{
    struct SReading {
        size_t start = 0;
        bool back = false;
    };
    // Distinct readings a run is scanned for before it is sorted.
    constexpr size_t kScanned = 8;
    const size_t m = loops.size();
    long long visits = 0;
    // Point i of outline k's reading from start, backward when back (its
    // first point, then its last, ...).
    // (start and i lie below the size, so no division is needed.)
    auto at = [&](size_t k, const SReading& r, size_t i) -> const CPt2D<double>& {
        const std::vector<CPt2D<double>>& v = loops[k];
        const size_t n = v.size();
        size_t j = r.start + i;
        if (j >= n) j -= n;
        return v[r.back && j > 0 ? n - j : j];
    };
    auto below = [](const CPt2D<double>& p, const CPt2D<double>& q) {
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    };
    // Start of the least rotation: two candidate starts are compared until
    // they differ, and the larger one is ruled out with every start it
    // passed, so every point is visited a few times at most.
    auto least = [&](size_t k, bool back) {
        const size_t n = loops[k].size();
        size_t i = 0, j = 1, d = 0;
        while (i < n && j < n && d < n) {
            const CPt2D<double>&a = at(k, {i, back}, d), &b = at(k, {j, back}, d);
            if (a == b) {
                ++d;
                continue;
            }
            if (below(b, a))
                i += d + 1;
            else
                j += d + 1;
            if (i == j) ++j;
            d = 0;
        }
        // Each step read two points and moved i, j or d on by one at least.
        visits += 2 * static_cast<long long>(i + j + d);
        return std::min(i, j);
    };
    // -1, 0 or 1 as reading a of outline ka is below, equal to or above
    // reading b of outline kb of the same size.
    auto compare = [&](size_t ka, const SReading& a, size_t kb, const SReading& b) {
        const size_t n = loops[ka].size();
        for (size_t i = 0; i < n; ++i) {
            const CPt2D<double>&p = at(ka, a, i), &q = at(kb, b, i);
            if (!(p == q)) {
                visits += 2 * static_cast<long long>(i + 1);
                return below(p, q) ? -1 : 1;
            }
        }
        visits += 2 * static_cast<long long>(n);
        return 0;
    };

    std::vector<SReading> reading(m);
    std::vector<std::uint64_t> hash(m);
    std::vector<char> alone(m, 0);
    for (size_t k = 0; k < m; ++k) {
        const std::vector<CPt2D<double>>& v = loops[k];
        for (const CPt2D<double>& p : v)
            if (std::isnan(p.x) || std::isnan(p.y)) alone[k] = 1;
        if (alone[k] || v.empty()) continue;
        const SReading f{least(k, false), false}, b{least(k, true), true};
        reading[k] = compare(k, b, k, f) < 0 ? b : f;
        std::uint64_t h = v.size();
        for (size_t i = 0; i < v.size(); ++i) {
            const CPt2D<double>& p = at(k, reading[k], i);
            // +0.0 for -0.0, so that equal points hash alike.
            const double xy[2] = {p.x + 0.0, p.y + 0.0};
            for (double c : xy) {
                std::uint64_t bits;
                std::memcpy(&bits, &c, sizeof bits);
                h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
                h ^= h >> 29;
            }
        }
        visits += static_cast<long long>(v.size());
        hash[k] = h;
    }
    // Runs of outlines of one size and hash, each in order (those alone
    // apart); each outline is compared with the distinct readings met before
    // it in its run.
    std::vector<size_t> idx;
    idx.reserve(m);
    for (size_t k = 0; k < m; ++k)
        if (!alone[k]) idx.push_back(k);
    std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
        if (loops[a].size() != loops[b].size()) return loops[a].size() < loops[b].size();
        return hash[a] != hash[b] ? hash[a] < hash[b] : a < b;
    });
    auto sameRun = [&](size_t a, size_t b) {
        return loops[a].size() == loops[b].size() && hash[a] == hash[b];
    };
    std::vector<size_t> first(m), distinct;
    for (size_t k = 0; k < m; ++k) first[k] = k;
    size_t run = 0; // where the run of idx[j] starts
    for (size_t j = 0; j < idx.size(); ++j) {
        const size_t k = idx[j];
        if (j == 0 || !sameRun(idx[j - 1], k)) {
            distinct.clear();
            run = j;
        }
        for (size_t o : distinct)
            if (compare(o, reading[o], k, reading[k]) == 0) {
                first[k] = o;
                break;
            }
        if (first[k] != k) continue;
        if (distinct.size() < kScanned) {
            distinct.push_back(k);
            continue;
        }
        // Too many for the scan: the whole run is sorted by its readings,
        // equal ones side by side, the first in order leading.
        size_t end = j + 1;
        while (end < idx.size() && sameRun(idx[end], k)) ++end;
        const auto from = idx.begin() + static_cast<std::ptrdiff_t>(run);
        const auto to = idx.begin() + static_cast<std::ptrdiff_t>(end);
        std::sort(from, to, [&](size_t a, size_t b) {
            const int c = compare(a, reading[a], b, reading[b]);
            return c != 0 ? c < 0 : a < b;
        });
        for (auto it = from + 1; it != to; ++it)
            first[*it] = compare(it[-1], reading[it[-1]], *it, reading[*it]) == 0 ? first[it[-1]] : *it;
        j = end - 1;
        if (work) ++work->sortedRuns;
    }
    if (work) work->pointVisits += visits;
    return first;
}

} // namespace detail

namespace {

using Loop = std::vector<CPt2D<double>>;

// Where a loop lies against another when its points within a tolerance of
// the other's boundary count as on it: a loop drawn on another's side
// after turning (its points off the side by the rounding of their
// coordinates) then lies inside it as it does before turning.
// kPlaceOpen: the placing stopped, its work spent.
enum EPlace { kPlaceOut, kPlaceIn, kPlaceOn, kPlaceOpen };

// Whether segment u-w, whose box meets [x0, x1] x [y0, y1], meets the box.
bool SegmentSidesMeetBox(const CPt2D<double>& u, const CPt2D<double>& w, double x0, double y0, double x1,
                         double y1)
{
    const double dx = w.x - u.x, dy = w.y - u.y;
    const auto side = [&](double x, double y) { return dx * (y - u.y) - dy * (x - u.x); };
    const double s[4] = {side(x0, y0), side(x1, y0), side(x1, y1), side(x0, y1)};
    const bool above = s[0] > 0 && s[1] > 0 && s[2] > 0 && s[3] > 0;
    const bool below = s[0] < 0 && s[1] < 0 && s[2] < 0 && s[3] < 0;
    return !above && !below;
}

// Whether segment u-w meets the box [x0, x1] x [y0, y1]. (Most segments
// asked lie clear of the box: that is told inline.)
inline bool SegmentMeetsBox(const CPt2D<double>& u, const CPt2D<double>& w, double x0, double y0, double x1,
                            double y1)
{
    if ((u.x < x0 && w.x < x0) || (u.x > x1 && w.x > x1) || (u.y < y0 && w.y < y0) || (u.y > y1 && w.y > y1))
        return false;
    return SegmentSidesMeetBox(u, w, x0, y0, x1, y1);
}

double Cross(const CPt2D<double>& a, const CPt2D<double>& b, const CPt2D<double>& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Edges near a loop that its walk reads for each of its edges instead of
// asking the index.
constexpr size_t kFewEdges = 32;
// Edges of a loop walked together against another's index, and the most of
// the other's edges near them that each of them reads.
constexpr size_t kRun = 8;
constexpr size_t kRunEdges = 64;

// As the exact nesting indexes its loops: from this many points, once the
// tests against one have read this many times its size, within this much
// memory for all.
constexpr size_t kIndexLeast = 32;
constexpr double kIndexCost = 24;
constexpr size_t kIndexBytes = size_t{64} << 20;

// Places loops against loops up to a tolerance eps, counting the vertex
// visits it takes. A loop a lies inside b when no point of a lies outside b
// farther than eps from b's boundary and some point lies inside farther than
// that; on b when every point of a lies within eps of b's boundary.
// a's boundary is walked as its vertices and the pieces of its edges between
// the places where b's boundary crosses them or b's vertices come within
// eps; each is on b's boundary when it (a piece: its midpoint) lies within
// eps of it. Between two such places a's boundary cannot pass from one side
// of b to the other, so each run of points off the boundary is placed by one
// of them (PointInPolygon, sure of its answer that far from the boundary).
// Only b's edges that come near a's box can come within eps of a: a loop far
// from b's boundary takes one point's test.
class CLoopPlacer {
public:
    // indexOf(wanted) gives b's index or null, built when wanted and it may
    // be; with it, b's edges near a place and the points' codes come from it.
    // spent(more) is true when the visits and more would run past what the
    // caller allows: asked before each read of the whole of b or of many of
    // its edges, and after each piece of a's walk, so that one long
    // placement stops within a few reads of its bound (kPlaceOpen).
    template <class IndexOf, class Spent>
    EPlace Place(const Loop& a, const CRect<double>& boxA, const Loop& b, double eps, const IndexOf& indexOf,
                 const Spent& spent)
    {
        const detail::CPolygonIndex<double>* index = indexOf(false);
        const size_t n = a.size(), m = b.size();
        // b's edges that meet the box, into *edges.
        const auto near = [&](double x0, double y0, double x1, double y1, const std::vector<size_t>* from,
                              std::vector<size_t>* edges) {
            edges->clear();
            const auto add = [&](size_t j) {
                if (SegmentMeetsBox(b[j], b[j + 1 < m ? j + 1 : 0], x0, y0, x1, y1)) edges->push_back(j);
            };
            // A few edges near a (a small loop on b's side) are read
            // again rather than asked of the index.
            if (index && !(from && from->size() <= kFewEdges)) {
                index->EdgesNear(x0, y0, x1, y1, &m_found);
                m_visits += index->TakeVisits() + static_cast<double>(m_found.size());
                for (int j : m_found) add(static_cast<size_t>(j));
            } else if (from) {
                m_visits += static_cast<double>(from->size());
                for (size_t j : *from) add(j);
            } else {
                m_visits += static_cast<double>(m);
                for (size_t j = 0; j < m; ++j) add(j);
            }
        };
        const auto pointIn = [&](const CPt2D<double>& q) {
            if (index) {
                const int c = index->PointIn(q);
                m_visits += index->TakeVisits();
                return c;
            }
            m_visits += static_cast<double>(m);
            return PointInPolygon<double, double>(q, b.data(), static_cast<int>(m));
        };
        if (!index && spent(2 * static_cast<double>(m))) return kPlaceOpen;
        near(boxA.left - eps, boxA.top - eps, boxA.right + eps, boxA.bottom + eps, nullptr, &m_near);
        if (m_near.empty()) return pointIn(a[0]) == 1 ? kPlaceIn : kPlaceOut;
        if (spent(0)) return kPlaceOpen;
        // A long walk along many of b's edges reads them from b's index.
        if (!index &&
            static_cast<double>(n) * static_cast<double>(m_near.size()) > kIndexCost * static_cast<double>(m))
            index = indexOf(true);
        const auto edge = [&](size_t j) { return CLine2D<double>(b[j], b[j + 1 < m ? j + 1 : 0]); };
        // Points of one edge of a at a time, against the edges of b near it.
        const auto on = [&](const CPt2D<double>& q) {
            m_visits += static_cast<double>(m_local.size());
            for (size_t j : m_local)
                if (DistPtSeg<double>(q, edge(j), nullptr) <= eps) return true;
            return false;
        };
        bool seenIn = false;
        bool placed = false; // whether the run of points off the boundary the walk is in has been placed
        // False when q lies outside.
        const auto visit = [&](const CPt2D<double>& q) {
            if (on(q)) {
                placed = false;
                return true;
            }
            if (placed) return true;
            const int c = pointIn(q);
            placed = c == 0 || c == 1;
            seenIn = seenIn || c == 1;
            return c != 0;
        };
        // Where b's index is asked, it is asked once for a run of a's
        // edges, and each edge of the run reads what it gave: a's edges are
        // short beside what one question costs.
        const bool byRun = index && m_near.size() > kFewEdges;
        bool runRead = false;
        for (size_t i = 0; i < n; ++i) {
            const CPt2D<double>&p = a[i], &q = a[i + 1 < n ? i + 1 : 0];
            if (!index && spent(static_cast<double>(m_near.size()))) return kPlaceOpen;
            const double x0 = std::min(p.x, q.x) - eps, y0 = std::min(p.y, q.y) - eps,
                         x1 = std::max(p.x, q.x) + eps, y1 = std::max(p.y, q.y) + eps;
            if (byRun && i % kRun == 0) {
                const size_t last = std::min(i + kRun, n);
                double rx0 = HUGE_VAL, ry0 = HUGE_VAL, rx1 = -HUGE_VAL, ry1 = -HUGE_VAL;
                for (size_t k = i; k <= last; ++k) {
                    const CPt2D<double>& r = a[k < n ? k : 0];
                    rx0 = std::min(rx0, r.x), ry0 = std::min(ry0, r.y);
                    rx1 = std::max(rx1, r.x), ry1 = std::max(ry1, r.y);
                }
                m_visits += static_cast<double>(last - i);
                near(rx0 - eps, ry0 - eps, rx1 + eps, ry1 + eps, &m_near, &m_run);
                // Long edges make a wide run: its edges ask the index.
                runRead = m_run.size() <= kRunEdges;
            }
            if (byRun && runRead) {
                m_local.clear();
                m_visits += static_cast<double>(m_run.size());
                for (size_t j : m_run)
                    if (SegmentMeetsBox(b[j], b[j + 1 < m ? j + 1 : 0], x0, y0, x1, y1)) m_local.push_back(j);
            } else {
                near(x0, y0, x1, y1, &m_near, &m_local);
            }
            if (spent(0)) return kPlaceOpen;
            if (!visit(p)) return kPlaceOut;
            const double dx = q.x - p.x, dy = q.y - p.y, len2 = dx * dx + dy * dy;
            if (!(len2 > 0)) continue;
            const CLine2D<double> pq(p, q);
            m_cuts.clear();
            m_visits += static_cast<double>(m_local.size());
            for (size_t j : m_local) {
                const CPt2D<double>&u = b[j], &w = b[j + 1 < m ? j + 1 : 0];
                // The ends of b's edges near the edge are starts of edges near it.
                if (DistPtSeg<double>(u, pq, nullptr) <= eps) {
                    const double t = ((u.x - p.x) * dx + (u.y - p.y) * dy) / len2;
                    if (t > 0 && t < 1) m_cuts.push_back(t);
                }
                const double su = Cross(p, q, u), sw = Cross(p, q, w);
                if ((su < 0 && sw > 0) || (su > 0 && sw < 0)) {
                    const double sp = Cross(u, w, p), sq = Cross(u, w, q);
                    if ((sp < 0 && sq > 0) || (sp > 0 && sq < 0)) m_cuts.push_back(sp / (sp - sq));
                }
            }
            std::sort(m_cuts.begin(), m_cuts.end());
            double t0 = 0;
            for (size_t k = 0; k <= m_cuts.size(); ++k) {
                // Each piece reads the edges near the edge again: an edge
                // along many of b's (b overlapping itself) is cut often.
                if (spent(0)) return kPlaceOpen;
                const double t1 = k < m_cuts.size() ? m_cuts[k] : 1;
                if (t1 > t0) {
                    const double t = (t0 + t1) / 2;
                    if (!visit(CPt2D<double>(p.x + dx * t, p.y + dy * t))) return kPlaceOut;
                }
                // A cut lies on the boundary.
                if (k < m_cuts.size()) placed = false;
                t0 = t1;
            }
        }
        return seenIn ? kPlaceIn : kPlaceOn;
    }

    double Visits() const { return m_visits; }

private:
    std::vector<size_t> m_near, m_local, m_run;
    std::vector<int> m_found;
    std::vector<double> m_cuts;
    double m_visits = 0;
};

// The box of a loop's points, both coordinates of a point at once; false
// when a coordinate is not finite. (It reads every point of every loop, so
// it is kept to a few instructions a point.)
bool FiniteBox(const Loop& l, CRect<double>* box)
{
    static_assert(sizeof(CPt2D<double>) == 2 * sizeof(double), "a point is its x and y");
    __m128d lo = _mm_set1_pd(HUGE_VAL), hi = _mm_set1_pd(-HUGE_VAL), odd = _mm_setzero_pd();
    for (const CPt2D<double>& p : l) {
        const __m128d v = _mm_loadu_pd(&p.x);
        lo = _mm_min_pd(lo, v);
        hi = _mm_max_pd(hi, v);
        // Unordered with itself: NaN.
        odd = _mm_or_pd(odd, _mm_cmpunord_pd(v, v));
    }
    double l2[2], h2[2];
    _mm_storeu_pd(l2, lo);
    _mm_storeu_pd(h2, hi);
    if (_mm_movemask_pd(odd) != 0 || !(std::fabs(l2[0]) <= DBL_MAX && std::fabs(l2[1]) <= DBL_MAX &&
                                       std::fabs(h2[0]) <= DBL_MAX && std::fabs(h2[1]) <= DBL_MAX))
        return false;
    *box = CRect<double>(l2[0], l2[1], h2[0], h2[1]);
    return true;
}

// Edges of one loop filed in square cells over its box, so that the edges
// meeting a small box are found without reading the whole loop: for a loop
// that many others lie near (an outline holding hundreds of loops).
class CEdgeCells {
public:
    CEdgeCells(const Loop& l, const CRect<double>& box) : m_loop(l), m_x0(box.left), m_y0(box.top)
    {
        const size_t m = l.size();
        const double side = std::max(box.right - box.left, box.bottom - box.top) /
                            std::ceil(std::sqrt(static_cast<double>(m)));
        if (!(side > 0) || !std::isfinite(side)) return;
        m_side = side;
        m_nx = Col(box.right) + 1;
        m_ny = Row(box.bottom) + 1;
        // Cells an edge's box meets, and the whole kept within a few entries
        // an edge (long edges across the loop would fill every cell).
        std::vector<size_t> count(m_nx * m_ny + 1, 0);
        size_t entries = 0;
        for (size_t j = 0; j < m; ++j) {
            const CPt2D<double>&u = l[j], &w = l[j + 1 < m ? j + 1 : 0];
            entries += (Col(std::max(u.x, w.x)) - Col(std::min(u.x, w.x)) + 1) *
                       (Row(std::max(u.y, w.y)) - Row(std::min(u.y, w.y)) + 1);
            if (entries > 8 * m) return;
            ForCells(u, w, [&](size_t c) { ++count[c + 1]; });
        }
        for (size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
        m_first = count;
        m_edge.resize(entries);
        for (size_t j = 0; j < m; ++j)
            ForCells(l[j], l[j + 1 < m ? j + 1 : 0],
                     [&](size_t c) { m_edge[count[c]++] = static_cast<int>(j); });
        m_seen.assign(m, 0);
        m_usable = true;
    }

    bool Usable() const { return m_usable; }

    // Edges whose boxes meet [x0, x1] x [y0, y1], into *out (each once); the
    // entries read are added to *visits.
    void Near(double x0, double y0, double x1, double y1, std::vector<int>* out, double* visits)
    {
        out->clear();
        if (++m_stamp == 0) {
            std::fill(m_seen.begin(), m_seen.end(), 0);
            m_stamp = 1;
        }
        const size_t m = m_loop.size();
        const size_t c0 = Col(x0), c1 = Col(x1), r0 = Row(y0), r1 = Row(y1);
        for (size_t r = r0; r <= r1; ++r)
            for (size_t c = c0; c <= c1; ++c) {
                const size_t cell = r * m_nx + c;
                *visits += static_cast<double>(m_first[cell + 1] - m_first[cell]) + 1;
                for (size_t k = m_first[cell]; k < m_first[cell + 1]; ++k) {
                    const int j = m_edge[k];
                    if (m_seen[static_cast<size_t>(j)] == m_stamp) continue;
                    m_seen[static_cast<size_t>(j)] = m_stamp;
                    const CPt2D<double>&u = m_loop[static_cast<size_t>(j)],
                          &w = m_loop[static_cast<size_t>(j) + 1 < m ? static_cast<size_t>(j) + 1 : 0];
                    if (SegmentMeetsBox(u, w, x0, y0, x1, y1)) out->push_back(j);
                }
            }
    }

private:
    // Clamped into the grid, so that a box beyond the loop's reads its rim.
    size_t Col(double x) const { return Cell(x - m_x0, m_nx); }
    size_t Row(double y) const { return Cell(y - m_y0, m_ny); }
    size_t Cell(double d, size_t n) const
    {
        const double c = std::floor(d / m_side);
        if (!(c > 0)) return 0;
        if (n > 0 && c >= static_cast<double>(n - 1)) return n - 1;
        return c < 1e15 ? static_cast<size_t>(c) : n - 1;
    }
    template <class F> void ForCells(const CPt2D<double>& u, const CPt2D<double>& w, const F& f) const
    {
        for (size_t r = Row(std::min(u.y, w.y)); r <= Row(std::max(u.y, w.y)); ++r)
            for (size_t c = Col(std::min(u.x, w.x)); c <= Col(std::max(u.x, w.x)); ++c) f(r * m_nx + c);
    }

    const Loop& m_loop;
    double m_x0, m_y0, m_side = 1;
    size_t m_nx = 0, m_ny = 0;
    bool m_usable = false;
    std::vector<size_t> m_first;
    std::vector<int> m_edge;
    std::vector<uint32_t> m_seen;
    uint32_t m_stamp = 0;
};

// Whether segments p-q and u-w come within e of each other (crossing
// included).
bool SegmentsWithin(const CPt2D<double>& p, const CPt2D<double>& q, const CPt2D<double>& u,
                    const CPt2D<double>& w, double e)
{
    const double s1 = Cross(p, q, u), s2 = Cross(p, q, w), s3 = Cross(u, w, p), s4 = Cross(u, w, q);
    if (((s1 < 0 && s2 > 0) || (s1 > 0 && s2 < 0)) && ((s3 < 0 && s4 > 0) || (s3 > 0 && s4 < 0))) return true;
    const CLine2D<double> pq(p, q), uw(u, w);
    return DistPtSeg<double>(p, uw, nullptr) <= e || DistPtSeg<double>(q, uw, nullptr) <= e ||
           DistPtSeg<double>(u, pq, nullptr) <= e || DistPtSeg<double>(w, pq, nullptr) <= e;
}

// Whether of two loops (those with use set), one with its box in the
// other's up to the tolerance, the two may come within their tolerance of
// each other: their sides within twice the larger eps of the two, or
// crossing. False only when no two do; then every loop lies wholly inside
// or outside every other whose box holds its own, far from its boundary,
// and the placing up to rounding nests them as GenerateRing does. The
// edges read are those that meet both widened boxes; true as soon as the
// look reads more than limit entries or edges.
// Edges of one loop that meet a pair's common box, past which the other
// loop is not read when it is longer.
constexpr size_t kPairEdges = 4096;

enum ENear { kNearNone, kNearSome, kNearUnknown };

ENear NearPairs(const std::vector<Loop*>& loops, const std::vector<CRect<double>>& box,
                const std::vector<double>& eps, const std::vector<char>& use, double limit,
                std::vector<std::pair<int, int>>* pairs)
{
    pairs->clear();
    bool found = false;
    const size_t n = loops.size();
    double work = 0;
    // Boxes widened by twice their tolerance.
    std::vector<CRect<double>> wide(n);
    std::vector<int> used;
    std::vector<double> sides;
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (size_t k = 0; k < n; ++k) {
        if (!use[k]) continue;
        const double e = 2 * eps[k] + 1e-300;
        wide[k] = CRect<double>(box[k].left - e, box[k].top - e, box[k].right + e, box[k].bottom + e);
        used.push_back(static_cast<int>(k));
        sides.push_back(std::max(wide[k].right - wide[k].left, wide[k].bottom - wide[k].top));
        x0 = std::min(x0, wide[k].left), x1 = std::max(x1, wide[k].right);
        y0 = std::min(y0, wide[k].top), y1 = std::max(y1, wide[k].bottom);
    }
    if (used.size() < 2) return kNearNone;
    std::vector<std::unique_ptr<CEdgeCells>> cells(n);
    std::vector<double> scanned(n, 0);
    std::vector<int> near[2], m_active[2];
    std::vector<std::pair<double, int>> byX[2];
    // Edges of loop k meeting the box, into *out; false past the limit.
    const auto edgesIn = [&](size_t k, double bx0, double by0, double bx1, double by1, size_t most,
                             std::vector<int>* out) {
        const Loop& l = *loops[k];
        const size_t m = l.size();
        if (!cells[k] && m >= kIndexLeast && scanned[k] >= 8 * static_cast<double>(m)) {
            cells[k] = std::make_unique<CEdgeCells>(l, box[k]);
            work += 2 * static_cast<double>(m);
            scanned[k] = -HUGE_VAL;
        }
        if (cells[k] && cells[k]->Usable()) {
            cells[k]->Near(bx0, by0, bx1, by1, out, &work);
            return work <= limit && out->size() <= most;
        }
        out->clear();
        work += static_cast<double>(m);
        scanned[k] += static_cast<double>(m);
        if (!(work <= limit)) return false;
        // A loop whose box lies in the box has every edge there.
        if (box[k].left >= bx0 && box[k].right <= bx1 && box[k].top >= by0 && box[k].bottom <= by1) {
            if (m > most) return false;
            out->resize(m);
            for (size_t j = 0; j < m; ++j) (*out)[j] = static_cast<int>(j);
            return true;
        }
        for (size_t j = 0; j < m; ++j) {
            const CPt2D<double>&u = l[j], &w = l[j + 1 < m ? j + 1 : 0];
            if (!SegmentMeetsBox(u, w, bx0, by0, bx1, by1)) continue;
            out->push_back(static_cast<int>(j));
            if (out->size() > most) return false;
        }
        return true;
    };
    // Whether loops a and b may come near (or the limit is passed).
    const auto pairNear = [&](size_t a, size_t b) {
        const double e = 2 * std::max(eps[a], eps[b]) + 1e-300;
        const double bx0 = std::max(box[a].left, box[b].left) - e,
                     bx1 = std::min(box[a].right, box[b].right) + e;
        const double by0 = std::max(box[a].top, box[b].top) - e,
                     by1 = std::min(box[a].bottom, box[b].bottom) + e;
        if (!(bx0 <= bx1) || !(by0 <= by1)) return false;
        // The smaller loop first: often none of its edges come there.
        const size_t s = loops[a]->size() <= loops[b]->size() ? a : b, t = s == a ? b : a;
        // Two long loops along each other (one drawn twice) are left to the
        // placing: told apart here, they would read both whole.
        const size_t most = loops[t]->size() > kPairEdges ? kPairEdges : SIZE_MAX;
        if (!edgesIn(s, bx0, by0, bx1, by1, most, &near[0])) return true;
        if (near[0].empty()) return false;
        if (!edgesIn(t, bx0, by0, bx1, by1, SIZE_MAX, &near[1])) return true;
        if (near[1].empty()) return false;
        const Loop &ls = *loops[s], &lt = *loops[t];
        const Loop* loop[2] = {&ls, &lt};
        const auto end = [](const Loop& l, int i) -> const CPt2D<double>& {
            return l[static_cast<size_t>(i) + 1 < l.size() ? static_cast<size_t>(i) + 1 : 0];
        };
        // Whether edge i of ls and edge j of lt come within e: sides that
        // pass apart are told so by where the one lies against the other's
        // widened box.
        const auto within = [&](int i, int j) {
            const CPt2D<double>&p = ls[static_cast<size_t>(i)], &q = end(ls, i);
            const CPt2D<double>&u = lt[static_cast<size_t>(j)], &w = end(lt, j);
            return SegmentMeetsBox(p, q, std::min(u.x, w.x) - e, std::min(u.y, w.y) - e,
                                   std::max(u.x, w.x) + e, std::max(u.y, w.y) + e) &&
                   SegmentsWithin(p, q, u, w, e);
        };
        // Few edges on either side (loops that meet at a corner or a short
        // stretch) are tried pair by pair.
        const double n0 = static_cast<double>(near[0].size()), n1 = static_cast<double>(near[1].size());
        if (n0 * n1 <= 64) {
            work += n0 * n1;
            if (!(work <= limit)) return true;
            for (int i : near[0])
                for (int j : near[1])
                    if (within(i, j)) return true;
            return false;
        }
        // Otherwise the two lists of edges are swept along x, each edge tried
        // against the other list's edges whose x ranges (widened by e) it
        // meets.
        for (int side = 0; side < 2; ++side) {
            const Loop& l = *loop[side];
            byX[side].clear();
            for (int i : near[side])
                byX[side].emplace_back(std::min(l[static_cast<size_t>(i)].x, end(l, i).x), i);
            std::sort(byX[side].begin(), byX[side].end());
        }
        work += 2 * static_cast<double>(near[0].size() + near[1].size());
        std::vector<int>* active = m_active;
        active[0].clear(), active[1].clear();
        size_t next[2] = {0, 0};
        const auto xhi = [&](const Loop& l, int i) {
            return std::max(l[static_cast<size_t>(i)].x, end(l, i).x);
        };
        while (next[0] < byX[0].size() || next[1] < byX[1].size()) {
            const int side = next[1] >= byX[1].size() || (next[0] < byX[0].size() &&
                                                          byX[0][next[0]].first <= byX[1][next[1]].first)
                                 ? 0
                                 : 1;
            const double from = byX[side][next[side]].first - e;
            const int i = byX[side][next[side]++].second;
            const Loop& lo = *loop[1 - side];
            std::vector<int>& other = active[1 - side];
            size_t kept = 0;
            work += static_cast<double>(other.size());
            if (!(work <= limit)) return true;
            for (int j : other) {
                if (xhi(lo, j) < from) continue;
                other[kept++] = j;
                if (side == 0 ? within(i, j) : within(j, i)) return true;
            }
            other.resize(kept);
            active[side].push_back(i);
        }
        return false;
    };
    // Pairs of boxes that meet, from square cells about the median box's
    // size: each box is filed in the cells it spans, and a pair is tried in
    // the cell of the corner where their common part starts. Boxes spanning
    // many cells (an outline round the rest) are tried against every box.
    const auto mid = sides.begin() + static_cast<std::ptrdiff_t>(sides.size() / 2);
    std::nth_element(sides.begin(), mid, sides.end());
    constexpr double kMostCells = 1 << 20;
    const double side = std::max({*mid, (x1 - x0) / kMostCells, (y1 - y0) / kMostCells});
    if (!(side > 0) || !std::isfinite(side)) return kNearUnknown;
    const auto cellOf = [&](double v, double from) {
        return static_cast<std::uint64_t>(std::min(std::floor((v - from) / side), kMostCells));
    };
    const std::uint64_t columns = cellOf(x1, x0) + 1;
    std::vector<std::pair<std::uint64_t, int>> filed;
    std::vector<int> big;
    for (int k : used) {
        const CRect<double>& r = wide[static_cast<size_t>(k)];
        const std::uint64_t cx0 = cellOf(r.left, x0), cx1 = cellOf(r.right, x0);
        const std::uint64_t cy0 = cellOf(r.top, y0), cy1 = cellOf(r.bottom, y0);
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 16) {
            big.push_back(k);
            continue;
        }
        for (std::uint64_t y = cy0; y <= cy1; ++y)
            for (std::uint64_t x = cx0; x <= cx1; ++x) filed.emplace_back(y * columns + x, k);
    }
    work += static_cast<double>(filed.size()) +
            static_cast<double>(big.size()) * static_cast<double>(used.size());
    if (!(work <= limit)) return kNearUnknown;
    // Only a loop whose box lies in another's (up to the tolerance) is
    // placed against it: loops whose boxes merely meet hold nothing of
    // each other in either nesting.
    const auto within = [&](size_t a, size_t b) {
        const double e = 2 * std::max(eps[a], eps[b]) + 1e-300;
        return box[a].left >= box[b].left - e && box[a].top >= box[b].top - e &&
               box[a].right <= box[b].right + e && box[a].bottom <= box[b].bottom + e;
    };
    // Files a pair whose boxes lie one in the other, and tries it until one
    // is found near; false past the limit.
    const auto pair = [&](size_t a, size_t b) {
        const bool ab = within(a, b), ba = within(b, a);
        if (!ab && !ba) return true;
        if (ab) pairs->emplace_back(static_cast<int>(a), static_cast<int>(b));
        if (ba) pairs->emplace_back(static_cast<int>(b), static_cast<int>(a));
        work += 1;
        if (!found) found = pairNear(a, b);
        return work <= limit;
    };
    // By cell, and in each cell by loop: counted into place where the
    // cells are not many more than the entries, sorted otherwise.
    const std::uint64_t cellCount = columns * (cellOf(y1, y0) + 1);
    if (cellCount <= 4 * static_cast<std::uint64_t>(filed.size()) + 1024) {
        std::vector<size_t> start(static_cast<size_t>(cellCount) + 1, 0);
        for (const auto& f : filed) ++start[static_cast<size_t>(f.first) + 1];
        for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        std::vector<std::pair<std::uint64_t, int>> byCell(filed.size());
        for (const auto& f : filed) byCell[start[static_cast<size_t>(f.first)]++] = f;
        filed.swap(byCell);
    } else {
        std::sort(filed.begin(), filed.end());
    }
    for (size_t i = 0; i < filed.size();) {
        size_t end = i + 1;
        while (end < filed.size() && filed[end].first == filed[i].first) ++end;
        const double run = static_cast<double>(end - i);
        work += run * (run - 1) / 2;
        if (!(work <= limit)) return kNearUnknown;
        for (size_t j = i; j < end; ++j)
            for (size_t k = j + 1; k < end; ++k) {
                const size_t a = static_cast<size_t>(filed[j].second),
                             b = static_cast<size_t>(filed[k].second);
                if (!within(a, b) && !within(b, a)) continue;
                const std::uint64_t at = cellOf(std::max(wide[a].top, wide[b].top), y0) * columns +
                                         cellOf(std::max(wide[a].left, wide[b].left), x0);
                if (at == filed[i].first && !pair(a, b)) return kNearUnknown;
            }
        i = end;
    }
    // Two big boxes are tried once: the later in big's order tries the earlier.
    std::vector<size_t> bigAt(n, SIZE_MAX);
    for (size_t i = 0; i < big.size(); ++i) bigAt[static_cast<size_t>(big[i])] = i;
    for (size_t i = 0; i < big.size(); ++i) {
        const size_t a = static_cast<size_t>(big[i]);
        for (int k : used) {
            const size_t b = static_cast<size_t>(k);
            if (b == a || (bigAt[b] != SIZE_MAX && bigAt[b] > i)) continue;
            if (!pair(a, b)) return kNearUnknown;
        }
    }
    return found ? kNearSome : kNearNone;
}

// The tolerance of a loop's place: far above the rounding of its
// coordinates, far below any feature a drawing means.
constexpr double kRounding = 1e-9;

// The nesting of GenerateRing with loops placed up to rounding
// (CLoopPlacer, eps kRounding times the largest coordinate of the two):
// *rims receives per region its outer rim's loop and its holes' in
// ascending order, regions in ascending order of their outer rims; a hole
// joins the first container one level up. A loop that lies on an earlier
// one that lies on it in turn (one outline drawn twice, the copy's points
// off by rounding) is its copy: it bounds nothing and is listed in
// (*copies)[first]. Empty loops are in no region. False, and GenerateRing's
// nesting stands, when the placing would visit more than budget vertices, a
// coordinate is not finite, or no loop's box lies in another's (then no loop
// is inside another in either nesting). *given holds per loop the index the
// exact nesting made of it, or null; the indices are taken over and read
// from there, costing nothing more.
bool NestUpToRounding(const std::vector<Loop*>& loops, double budget, std::vector<std::vector<int>>* rims,
                      std::vector<std::vector<int>>* copies,
                      std::vector<std::unique_ptr<detail::CPolygonIndex<double>>>* given)
{
    const size_t n = loops.size();
    rims->clear();
    copies->assign(n, {});
    std::vector<CRect<double>> box(n), grown(n);
    std::vector<double> eps(n, 0);
    std::vector<char> use(n, 0);
    double points = 0;
    for (size_t k = 0; k < n; ++k) {
        const Loop& l = *loops[k];
        if (l.empty()) continue;
        if (!FiniteBox(l, &box[k])) return false;
        points += static_cast<double>(l.size());
        eps[k] = kRounding * std::max({std::fabs(box[k].left), std::fabs(box[k].right), std::fabs(box[k].top),
                                       std::fabs(box[k].bottom)});
        // Wide enough for the tolerance of any loop inside it.
        const double e = 2 * eps[k] + 1e-300;
        grown[k] = CRect<double>(box[k].left - e, box[k].top - e, box[k].right + e, box[k].bottom + e);
        use[k] = 1;
    }
    // Where no two loops come near, the exact nesting stands as it is: most
    // drawings are told so for a small part of what placing every loop
    // would read. (Past the limit the loops are placed.)
    std::vector<std::pair<int, int>> pairs;
    const ENear near =
        NearPairs(loops, box, eps, use, 2 * points + 16 * static_cast<double>(n) + 1024, &pairs);
    if (near == kNearNone) return false;
    // The pairs the look found, in the order the grid would give them.
    std::unique_ptr<CRectGrid> grid;
    if (near == kNearUnknown)
        grid = std::make_unique<CRectGrid>(grown, &use);
    else
        std::sort(pairs.begin(), pairs.end());
    size_t nextPair = 0;
    std::vector<std::vector<int>> containers(n);
    std::vector<std::pair<int, int>> onTop; // (a, b): a lies on b
    std::vector<int> candidates;
    CLoopPlacer placer;
    size_t placements = 0;
    // What the tests against each loop have read, its index once built, and
    // what building them took.
    std::vector<double> spent(n, 0);
    std::vector<std::unique_ptr<detail::CPolygonIndex<double>>> index(n);
    size_t indexBytes = 0;
    for (size_t k = 0; k < n && k < given->size(); ++k) {
        if (!(*given)[k] || !use[k]) continue;
        index[k] = std::move((*given)[k]);
        index[k]->Rebind(*loops[k]);
        indexBytes += index[k]->Bytes();
    }
    double extra = 0;
    for (size_t a = 0; a < n; ++a) {
        if (!use[a]) continue;
        if (grid) {
            grid->Find(CPt2D<double>(box[a].left, box[a].top), &candidates);
        } else {
            candidates.clear();
            for (; nextPair < pairs.size() && pairs[nextPair].first == static_cast<int>(a); ++nextPair)
                candidates.push_back(pairs[nextPair].second);
        }
        for (int bi : candidates) {
            const size_t b = static_cast<size_t>(bi);
            if (b == a || !use[b]) continue;
            const double e = std::max(eps[a], eps[b]);
            if (box[a].left < box[b].left - e || box[a].top < box[b].top - e ||
                box[a].right > box[b].right + e || box[a].bottom > box[b].bottom + e)
                continue;
            // b's index, built (when it may be) where tests against b have
            // read it whole often, or where asked for.
            const auto indexOf = [&](bool wanted) -> const detail::CPolygonIndex<double>* {
                const size_t mb = loops[b]->size();
                if (!index[b] && mb >= kIndexLeast &&
                    (wanted || spent[b] >= kIndexCost * static_cast<double>(mb)) &&
                    indexBytes + detail::CPolygonIndex<double>::MostBytes(mb) <= kIndexBytes) {
                    auto built = std::make_unique<detail::CPolygonIndex<double>>(*loops[b]);
                    spent[b] = -HUGE_VAL; // not tried again
                    extra += static_cast<double>(mb) + built->TakeVisits();
                    if (built->Usable()) {
                        indexBytes += built->Bytes();
                        index[b] = std::move(built);
                    }
                }
                return index[b].get();
            };
            ++placements;
            const double was = placer.Visits();
            const auto over = [&](double more) { return !(placer.Visits() + extra + more <= budget); };
            const EPlace place = placer.Place(*loops[a], box[a], *loops[b], e, indexOf, over);
            spent[b] += placer.Visits() - was;
            if (place == kPlaceOpen || over(0)) return false;
            if (place == kPlaceIn) containers[a].push_back(bi);
            if (place == kPlaceOn) onTop.emplace_back(static_cast<int>(a), bi);
        }
    }
    if (placements == 0) return false;
    std::sort(onTop.begin(), onTop.end());
    std::vector<int> copyOf(n, -1);
    for (const auto& [a, b] : onTop)
        if (b < a && copyOf[static_cast<size_t>(a)] < 0 &&
            std::binary_search(onTop.begin(), onTop.end(), std::make_pair(b, a))) {
            const int first = copyOf[static_cast<size_t>(b)] >= 0 ? copyOf[static_cast<size_t>(b)] : b;
            copyOf[static_cast<size_t>(a)] = first;
            (*copies)[static_cast<size_t>(first)].push_back(a);
        }
    // Copies hold nothing and are held by nothing of their own.
    std::vector<size_t> depth(n, 0);
    for (size_t a = 0; a < n; ++a)
        for (int b : containers[a])
            if (copyOf[static_cast<size_t>(b)] < 0) ++depth[a];
    std::vector<int> region(n, -1);
    for (size_t k = 0; k < n; ++k) {
        if (!use[k] || copyOf[k] >= 0 || depth[k] % 2 != 0) continue;
        region[k] = static_cast<int>(rims->size());
        rims->push_back({static_cast<int>(k)});
    }
    for (size_t k = 0; k < n; ++k) {
        if (!use[k] || copyOf[k] >= 0 || depth[k] % 2 == 0) continue;
        for (int b : containers[k])
            if (copyOf[static_cast<size_t>(b)] < 0 && depth[static_cast<size_t>(b)] + 1 == depth[k]) {
                (*rims)[static_cast<size_t>(region[static_cast<size_t>(b)])].push_back(static_cast<int>(k));
                break;
            }
    }
    return true;
}

// GenerateRing decides from the exact coordinates, so a loop drawn on the
// side of a turned outline falls inside or outside it as its points round.
// The nesting is made again up to rounding (NestUpToRounding), within a few
// times the work the first took and linear work in the points; where it
// differs, its regions replace the first ones, their rims the same loops,
// and sources list each copy up to rounding after its first. Regions that
// both nestings agree on are kept as they are.
void RenestUpToRounding(std::vector<Loop>* outlines, std::vector<CRing2D<double>>* regions,
                        std::vector<std::vector<int>>* sources, double firstWork,
                        std::vector<std::unique_ptr<detail::CPolygonIndex<double>>>* built)
{
    const size_t n = outlines->size();
    // The loops where GenerateRing left them: in their regions, or in place.
    std::vector<Loop*> at(n);
    double points = 0;
    for (size_t o = 0; o < n; ++o) {
        at[o] = &(*outlines)[o];
        points += static_cast<double>((*outlines)[o].size());
    }
    for (size_t r = 0; r < regions->size(); ++r) {
        const std::vector<int>& src = (*sources)[r];
        for (size_t k = 0; k < src.size(); ++k) {
            Loop* l = k == 0 ? &(*regions)[r].ORim() : &(*regions)[r].IRim(static_cast<int>(k) - 1);
            at[static_cast<size_t>(src[k])] = l;
            points += static_cast<double>(l->size());
        }
    }
    std::vector<std::vector<int>> rims, copies;
    if (!NestUpToRounding(at, 4 * firstWork + 0.4 * points + 1024, &rims, &copies, built)) return;
    const bool anyCopy =
        std::any_of(copies.begin(), copies.end(), [](const std::vector<int>& c) { return !c.empty(); });
    if (!anyCopy && rims == *sources) return;
    std::vector<Loop> all(n);
    for (size_t o = 0; o < n; ++o) all[o].swap(*at[o]);
    regions->assign(rims.size(), CRing2D<double>());
    sources->assign(rims.size(), {});
    for (size_t r = 0; r < rims.size(); ++r) {
        for (size_t k = 0; k < rims[r].size(); ++k) {
            const int o = rims[r][k];
            if (k == 0)
                (*regions)[r].SetORim(&all[static_cast<size_t>(o)]);
            else
                (*regions)[r].AddIRim(&all[static_cast<size_t>(o)]);
            (*sources)[r].push_back(o);
            for (int c : copies[static_cast<size_t>(o)]) (*sources)[r].push_back(c);
        }
    }
    // Loops in no region stay where the first nesting leaves them.
    for (size_t o = 0; o < n; ++o)
        if (!all[o].empty()) (*outlines)[o].swap(all[o]);
}

// The parts of one layer's outlines, the shapes at the given list indices (in
// list order): each region becomes a part whose members are marked taken.
// The nesting takes its comparisons from *work (null: no bound); false, and
// no part made, when they run out.
bool LayerParts(const std::vector<CShape*>& list, const std::vector<size_t>& where, int markLayer,
                std::vector<char>* taken, std::vector<CShape*>* parts, double* work)
{
    if (where.empty()) return true;
    // An outline drawn twice on a layer (or a copy over the first) bounds
    // the region once: the copies join the part of the first as members,
    // but give it no rim.
    std::vector<std::vector<CPt2D<double>>> all(where.size());
    for (size_t k = 0; k < where.size(); ++k) list[where[k]]->ToPolygon(&all[k]);
    const std::vector<size_t> first = detail::FirstCopies(all);
    std::vector<std::vector<CPt2D<double>>> outlines;
    std::vector<int> kept; // where-index of each outline given to the nesting
    std::vector<std::vector<int>> copies(where.size());
    for (size_t k = 0; k < where.size(); ++k) {
        if (first[k] != k) {
            copies[first[k]].push_back(static_cast<int>(k));
            continue;
        }
        kept.push_back(static_cast<int>(k));
        outlines.push_back(std::move(all[k]));
    }
    all.clear();
    std::vector<CRing2D<double>> regions;
    std::vector<std::vector<int>> sources;
    // Without a bound, the work is still counted, for the second nesting's.
    double unbounded = 1e18;
    double* left = work ? work : &unbounded;
    const double before = *left;
    // The indices the nesting builds serve the second one too.
    std::vector<std::unique_ptr<detail::CPolygonIndex<double>>> built;
    if (!GenerateRingBounded<double>(&outlines, &regions, &sources, left, &built)) return false;
    RenestUpToRounding(&outlines, &regions, &sources, before - *left, &built);
    for (std::vector<int>& src : sources) {
        std::vector<int> withCopies;
        for (int o : src) {
            const int k = kept[static_cast<size_t>(o)];
            withCopies.push_back(k);
            withCopies.insert(withCopies.end(), copies[static_cast<size_t>(k)].begin(),
                              copies[static_cast<size_t>(k)].end());
        }
        src.swap(withCopies);
    }
    for (size_t r = 0; r < regions.size(); ++r) {
        if (sources[r].empty()) continue;
        CShape* src = list[where[static_cast<size_t>(sources[r][0])]];
        CPart* part = NewPart();
        // The region is not needed again: its rims move into the shape.
        auto* ring = new CRingDisp(CRing2D<double>(), src->m_color, src->m_bDrag);
        ring->m_ring.Swap(regions[r]);
        RegionLook(ring, *src);
        part->m_vShape.push_back(ring);
        part->CopyProperty(*src);
        for (int o : sources[r]) {
            const size_t at = where[static_cast<size_t>(o)];
            if ((*taken)[at]) continue;
            CShape* member = list[at];
            part->m_vShape.push_back(member);
            (*taken)[at] = 1;
            if (member->m_nLayer == markLayer) part->SetMark(part->Count() - 1);
        }
        parts->push_back(part);
    }
    return true;
}

// Drops the taken shapes, the others keeping their order, and appends parts.
void ReplaceTaken(std::vector<CShape*>* shapes, const std::vector<char>& taken,
                  const std::vector<CShape*>& parts)
{
    for (size_t i = 0; i < taken.size(); ++i)
        if (taken[i]) (*shapes)[i] = nullptr;
    Compact(shapes);
    shapes->insert(shapes->end(), parts.begin(), parts.end());
}

} // namespace

void CDxf::GenPartOneLayer(std::vector<CShape*>* shapes, int layer, int markLayer)
{
    if (!shapes) return;
    std::vector<size_t> where;
    for (size_t i = 0; i < shapes->size(); ++i) {
        const CShape* s = (*shapes)[i];
        if (s && s->m_nLayer == layer && IsOutline(s, true)) where.push_back(i);
    }
    if (where.empty()) return;
    std::vector<char> taken(shapes->size(), 0);
    std::vector<CShape*> parts;
    LayerParts(*shapes, where, markLayer, &taken, &parts, nullptr);
    ReplaceTaken(shapes, taken, parts);
}

void CDxf::GenPartAllLayer(std::vector<CShape*>* shapes, const std::vector<SLayer>& layers)
{
    GenPartAllLayer(shapes, layers, nullptr);
}

bool CDxf::GenPartAllLayer(std::vector<CShape*>* shapes, const std::vector<SLayer>& layers, double* work)
{
    if (!shapes) return true;
    bool restricted;
    const std::vector<char> sel = SelectLayers(layers, &restricted);
    int mark = -1;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == "MARK") {
            mark = static_cast<int>(i);
            break;
        }
    // One pass over the list instead of one per layer: layers in order of
    // first appearance, each layer's outlines in list order. The parts are
    // no outlines, so a layer's parts never feed a later layer, and the
    // result is that of GenPartOneLayer called layer after layer.
    std::vector<int> order;
    std::unordered_map<int, std::vector<size_t>> outlines;
    for (size_t i = 0; i < shapes->size(); ++i) {
        const CShape* s = (*shapes)[i];
        if (!s) continue;
        auto it = outlines.find(s->m_nLayer);
        if (it == outlines.end()) {
            order.push_back(s->m_nLayer);
            it = outlines.emplace(s->m_nLayer, std::vector<size_t>()).first;
        }
        if (IsOutline(s, true)) it->second.push_back(i);
    }
    std::vector<char> taken(shapes->size(), 0);
    std::vector<CShape*> parts;
    bool any = false, done = true;
    for (int layer : order) {
        if (!Selected(sel, restricted, layer)) continue;
        const std::vector<size_t>& where = outlines[layer];
        any = any || !where.empty();
        // Out of work, the parts made so far still take their members.
        done = LayerParts(*shapes, where, mark, &taken, &parts, work);
        if (!done) break;
    }
    // GenPartOneLayer compacts only where a layer has outlines.
    if (any) ReplaceTaken(shapes, taken, parts);
    return done;
}

void CDxf::ConvertToPart(std::vector<CShape*>* shapes, const std::vector<SLayer>& layers)
{
    if (!shapes) return;
    bool restricted;
    const std::vector<char> sel = SelectLayers(layers, &restricted);
    std::vector<CShape*>& list = *shapes;
    for (size_t i = 0; i < list.size(); ++i) {
        CShape* s = list[i];
        if (!s || !Selected(sel, restricted, s->m_nLayer)) continue;
        auto* group = dynamic_cast<CGroupDisp*>(s);
        if (group && !dynamic_cast<CPart*>(s)) {
            std::vector<CShape*> members;
            members.swap(group->m_vShape);
            list.insert(list.end(), members.begin(), members.end());
            continue;
        }
        CPart* part = nullptr;
        if (auto* region = dynamic_cast<CRingDisp*>(s)) {
            part = NewPart();
            part->m_vShape.push_back(region);
        } else if (IsOutline(s, false)) {
            std::vector<CPt2D<double>> rim;
            s->ToPolygon(&rim);
            const int count = static_cast<int>(rim.size());
            part = NewPart();
            auto* ring = new CRingDisp(rim, &count, 1, s->m_color, s->m_bDrag);
            ring->m_bForeground = s->m_bForeground;
            part->m_vShape.push_back(ring);
            part->m_vShape.push_back(s);
        }
        if (!part) continue;
        part->CopyProperty(*s);
        list[i] = part;
    }
    for (CShape*& s : list) {
        auto* group = dynamic_cast<CGroupDisp*>(s);
        if (group && group->m_vShape.empty()) {
            delete group;
            s = nullptr;
        }
    }
    Compact(shapes);
}

void CDxf::GroupPartText(std::vector<CShape*>* shapes) { GroupPartText(shapes, nullptr); }

bool CDxf::GroupPartText(std::vector<CShape*>* shapes, double* work)
{
    if (!shapes) return true;
    std::vector<CShape*>& list = *shapes;
    // A text goes to the first part, in list order, whose region holds its
    // centre (edges included); the parts' texts keep their list order.
    std::vector<size_t> texts;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && dynamic_cast<CTextDisp*>(list[i])) texts.push_back(i);
    std::vector<CPart*> parts;
    std::vector<const CRing2D<double>*> regions;
    std::vector<double> cost; // vertex visits of a test against each region
    if (!texts.empty())
        for (CShape* p : list) {
            auto* part = dynamic_cast<CPart*>(p);
            if (!part || part->m_vShape.empty()) continue;
            const auto* region = dynamic_cast<const CRingDisp*>(part->m_vShape.front());
            if (!region) continue;
            parts.push_back(part);
            regions.push_back(&region->m_ring);
            cost.push_back(1 + static_cast<double>(region->m_ring.CountVtx()));
        }
    if (!parts.empty()) {
        // Each region's box, so that a finite centre outside it is surely
        // outside the region.
        std::vector<CRect<double>> boxes(parts.size());
        std::vector<const std::vector<CPt2D<double>>*> rims;
        for (size_t k = 0; k < parts.size(); ++k) {
            rims.assign(1, &regions[k]->ORim());
            for (const auto& rim : regions[k]->AllIRim()) rims.push_back(&rim);
            boxes[k] = SureBox(rims.data(), rims.size());
        }
        const CRectGrid grid(boxes);
        // A region of many holes files them at its first test (which reads
        // them all once, as a plain test does).
        constexpr int kFiledHoles = 16;
        std::vector<std::unique_ptr<CHoleGrid>> holes(parts.size());
        std::vector<int> candidates;
        std::vector<int> owner(texts.size(), -1);
        // A text in many regions' boxes but inside none of them is tested
        // against each: the work is counted before it is done, and nothing
        // moves when it runs out.
        auto take = [work](double n) {
            if (!work) return true;
            if (!(n <= *work)) {
                *work = 0;
                return false;
            }
            *work -= n;
            return true;
        };
        for (size_t j = 0; j < texts.size(); ++j) {
            const CPt2D<double> c = list[texts[j]]->Center();
            grid.Find(c, &candidates);
            if (!take(grid.FindSteps() + static_cast<double>(candidates.size()))) return false;
            for (int k : candidates) {
                const size_t r = static_cast<size_t>(k);
                if (SurelyOutside(c, boxes[r])) continue;
                bool in;
                if (regions[r]->CountIRim() >= kFiledHoles) {
                    if (!holes[r]) {
                        if (!take(cost[r])) return false;
                        holes[r] = std::make_unique<CHoleGrid>(*regions[r]);
                    }
                    // Paid for after it is read: the holes it reads hold c's
                    // place in their boxes, a few for a label beside its hole.
                    double visits = 0;
                    in = holes[r]->In(c, &visits);
                    if (!take(visits)) return false;
                } else {
                    if (!take(cost[r])) return false;
                    in = regions[r]->PtIn(c) != 0;
                }
                if (!in) continue;
                owner[j] = k;
                break;
            }
        }
        for (size_t j = 0; j < texts.size(); ++j) {
            if (owner[j] < 0) continue;
            parts[static_cast<size_t>(owner[j])]->m_vShape.push_back(list[texts[j]]);
            list[texts[j]] = nullptr;
        }
    }
    Compact(shapes);
    return true;
}

double CDxf::MadePoints(const CShape& s) const { return ShapePoints(s, m_bArcsDrawn, m_bCirclesDrawn); }

double CDxf::ShapePoints(const CShape& s, bool arcsDrawn, bool circlesDrawn)
{
    if (const auto* g = dynamic_cast<const CGroupDisp*>(&s)) {
        double n = 0;
        for (const CShape* m : g->m_vShape)
            if (m) n += ShapePoints(*m, arcsDrawn, circlesDrawn);
        return n;
    }
    if (dynamic_cast<const CLineDisp*>(&s)) return 2;
    // A circle or an arc kept whole holds its centre and radius: a line's
    // worth. An ellipse is written to DXF as its points (R12 has no
    // ellipse), so they count wherever it goes.
    if (const auto* c = dynamic_cast<const CCircleDisp*>(&s))
        return circlesDrawn ? ArcSegmentCount(2 * kPi, c->m_circle.Radius()) : 2;
    if (const auto* a = dynamic_cast<const CArcDisp*>(&s))
        return arcsDrawn ? std::max(ArcSegmentCount(a->m_arc.ArcAngle(), a->m_arc.Radius()), 1) + 1 : 2;
    if (const auto* e = dynamic_cast<const CEllipseDisp*>(&s))
        return ArcSegmentCount(2 * kPi, std::max(e->m_ellipse.Width(), e->m_ellipse.Height()));
    if (const auto* p = dynamic_cast<const CPolyDisp*>(&s))
        return p->m_poly.Count() + static_cast<double>(p->m_vBulgeVtx.size());
    if (const auto* t = dynamic_cast<const CTextDisp*>(&s))
        return static_cast<double>(t->m_strText.length()) * kGlyphPoints;
    if (const auto* r = dynamic_cast<const CRingDisp*>(&s)) return r->m_ring.CountVtx();
    std::vector<CPt2D<double>> pts;
    s.ToPolygon(&pts);
    return std::max<double>(1, static_cast<double>(pts.size()));
}

double CDxf::PartPoints(const std::vector<CShape*>& shapes, bool joined)
{
    double n = 0;
    for (const CShape* s : shapes) {
        if (!s || dynamic_cast<const CPart*>(s) || dynamic_cast<const CRingDisp*>(s)) continue;
        // The single-outline parts take the members of groups.
        if (const auto* g = dynamic_cast<const CGroupDisp*>(s))
            n += PartPoints(g->m_vShape, joined);
        else if (IsOutline(s, true) || (joined && IsSegment(s)))
            n += ShapePoints(*s, true, true);
    }
    return n;
}

double CDxf::SegmentPoints(const std::vector<CShape*>& shapes)
{
    double n = 0;
    for (const CShape* s : shapes)
        if (IsSegment(s)) n += ShapePoints(*s, true, true);
    return n;
}

void CDxf::SetLineWidth(std::vector<CShape*>* shapes)
{
    if (!shapes) return;
    for (CShape* s : *shapes) {
        if (!s) continue;
        s->SetLineWidth(0);
        s->EnableResize(false);
    }
}

} // namespace VOQ
