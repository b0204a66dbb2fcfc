#include "voq/geometry3d/RingSTL.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "voq/foundation/FileStream.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/region2d/GenerateRing.h"
#include "voq/region2d/Triangulate.h"
#include "voq/region2d/detail/CoveredHoles.h"
#include "voq/region2d/detail/SideSum.h"

namespace VOQ {

namespace {

void PutU32(std::ostream& os, std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    os.write(b, 4);
}

// One 50-byte record, written at once.
void PutFacet(std::ostream& os, const CPt3D<float>& n, const CPt3D<float>* c)
{
    char rec[50] = {};
    const float v[12] = {n.x,    n.y,    n.z,    c[0].x, c[0].y, c[0].z,
                         c[1].x, c[1].y, c[1].z, c[2].x, c[2].y, c[2].z};
    for (int i = 0; i < 12; ++i) {
        std::uint32_t u;
        std::memcpy(&u, &v[i], 4);
        for (int b = 0; b < 4; ++b) rec[4 * i + b] = static_cast<char>((u >> (8 * b)) & 0xFF);
    }
    os.write(rec, 50);
}

// One region ready for writing: its cap triangles, three corners each,
// turning counter-clockwise seen from +z, and the sides of their boundary
// (the region on their left), from which the walls rise.
template <class T> struct Slab {
    std::vector<CPt2D<T>> tri;
    std::vector<std::pair<CPt2D<T>, CPt2D<T>>> wall;
};

void FailedToSave(const wchar_t* path)
{
    OutWchar(std::cerr << "[SaveRingSTL] Failed to save: ", path) << std::endl;
}

using detail::AddSide;
using detail::MergeSides;
using detail::PtLess;
template <class T> using SSide = detail::SWSide<T>;

template <class T> inline bool Finite(const CPt2D<T>& p)
{
    return std::isfinite(static_cast<double>(p.x)) && std::isfinite(static_cast<double>(p.y));
}

// (b - a) x (c - a), positive where a, b, c turn counter-clockwise seen from
// +z (y up).
template <class T> inline double Turn(const CPt2D<T>& a, const CPt2D<T>& b, const CPt2D<T>& c)
{
    const double ux = static_cast<double>(b.x) - a.x, uy = static_cast<double>(b.y) - a.y;
    const double wx = static_cast<double>(c.x) - a.x, wy = static_cast<double>(c.y) - a.y;
    return ux * wy - uy * wx;
}

// Whether a triangle's turn t (Turn) is within the rounding of its points:
// three points of a line turned by any angle are rounded off it, and turn
// either way by a few units in the last place of their largest coordinate
// times their extent. Whole numbers are exact.
template <class T> bool FlatUpToRounding(const CPt2D<T> c[3], double t)
{
    if (!std::is_floating_point<T>::value) return false;
    double m = 0, lx = 0, hx = 0, ly = 0, hy = 0;
    for (int j = 0; j < 3; ++j) {
        const double x = static_cast<double>(c[j].x), y = static_cast<double>(c[j].y);
        m = std::max(m, std::max(std::fabs(x), std::fabs(y)));
        lx = j == 0 ? x : std::min(lx, x);
        hx = j == 0 ? x : std::max(hx, x);
        ly = j == 0 ? y : std::min(ly, y);
        hy = j == 0 ? y : std::max(hy, y);
    }
    return std::fabs(t) <= 16 * std::numeric_limits<double>::epsilon() * m * std::max(hx - lx, hy - ly);
}

template <class T> double TwiceArea(const std::vector<CPt2D<T>>& rim)
{
    double s = 0;
    for (size_t k = 0, n = rim.size(); k < n; ++k) s += Turn(rim[0], rim[k], rim[(k + 1) % n]);
    return s;
}

// Points lying inside a side, from a to b, by side.
template <class T>
using SplitMap =
    std::map<std::pair<CPt2D<T>, CPt2D<T>>, std::vector<CPt2D<T>>,
             bool (*)(const std::pair<CPt2D<T>, CPt2D<T>>&, const std::pair<CPt2D<T>, CPt2D<T>>&)>;

template <class T>
bool PairLess(const std::pair<CPt2D<T>, CPt2D<T>>& u, const std::pair<CPt2D<T>, CPt2D<T>>& v)
{
    return PtLess(u.first, v.first) || (u.first == v.first && PtLess(u.second, v.second));
}

// Points sorted by x and by y, to find those lying inside a side.
template <class T> class CPointIndex {
public:
    // pts is taken over; repeated points count once.
    explicit CPointIndex(std::vector<CPt2D<T>>* pts)
    {
        m_byX.swap(*pts);
        std::sort(m_byX.begin(), m_byX.end(), PtLess<T>);
        m_byX.erase(std::unique(m_byX.begin(), m_byX.end()), m_byX.end());
        m_byY = m_byX;
        std::sort(m_byY.begin(), m_byY.end(), YLess);
    }

    // The points other than a and b that lie inside the side from a to b,
    // within a rounding of the coordinates (corners of a hole turned with
    // the outline, as a door or a grille drawn at a slant or written with
    // few digits, lie on its sides only so), each with how far along it
    // lies, in no order. Looks among the points whose x (or y, where fewer)
    // lies within the side's; false when that would look at more than
    // *work points.
    bool Inside(const CPt2D<T>& a, const CPt2D<T>& b, double* work,
                std::vector<std::pair<double, CPt2D<T>>>* on) const
    {
        on->clear();
        const double ux = static_cast<double>(b.x) - a.x, uy = static_cast<double>(b.y) - a.y;
        const double len2 = ux * ux + uy * uy;
        const double scale = std::max(
            {std::fabs(static_cast<double>(a.x)), std::fabs(static_cast<double>(a.y)),
             std::fabs(static_cast<double>(b.x)), std::fabs(static_cast<double>(b.y)), std::sqrt(len2)});
        const double e = std::max(1e-9, 16.0 * std::numeric_limits<T>::epsilon()) * scale;
        const T lx = static_cast<T>(std::min<double>(a.x, b.x) - e),
                hx = static_cast<T>(std::max<double>(a.x, b.x) + e);
        const T ly = static_cast<T>(std::min<double>(a.y, b.y) - e),
                hy = static_cast<T>(std::max<double>(a.y, b.y) + e);
        const auto x0 = std::lower_bound(m_byX.begin(), m_byX.end(),
                                         CPt2D<T>(lx, std::numeric_limits<T>::lowest()), PtLess<T>);
        const auto x1 = std::upper_bound(m_byX.begin(), m_byX.end(),
                                         CPt2D<T>(hx, std::numeric_limits<T>::max()), PtLess<T>);
        const auto y0 = std::lower_bound(m_byY.begin(), m_byY.end(),
                                         CPt2D<T>(std::numeric_limits<T>::lowest(), ly), YLess);
        const auto y1 =
            std::upper_bound(m_byY.begin(), m_byY.end(), CPt2D<T>(std::numeric_limits<T>::max(), hy), YLess);
        const bool alongX = x1 - x0 <= y1 - y0;
        auto it = alongX ? x0 : y0;
        const auto end = alongX ? x1 : y1;
        *work -= static_cast<double>(end - it);
        if (*work < 0) return false;
        for (; it != end; ++it) {
            const CPt2D<T>& p = *it;
            if (p == a || p == b) continue;
            const double dx = static_cast<double>(p.x) - a.x, dy = static_cast<double>(p.y) - a.y;
            const double along = dx * ux + dy * uy;
            if (!(along > 0 && along < len2)) continue;
            // Distance from the line times the side's length.
            if (std::fabs(dx * uy - dy * ux) > e * std::sqrt(len2)) continue;
            on->emplace_back(along, p);
        }
        return true;
    }

private:
    static bool YLess(const CPt2D<T>& u, const CPt2D<T>& v) { return u.y < v.y || (u.y == v.y && u.x < v.x); }

    std::vector<CPt2D<T>> m_byX, m_byY;
};

// The sides added up as pieces of lines: equal sides first, then what is
// left cut at every end point of the sides left that lies inside another
// (one chain has a corner where the other runs straight on), and added up
// again. *cuts (may be null) receives the points each cut side was cut at.
// False when the search would look at more than *work points.
template <class T> bool CancelSides(std::vector<SSide<T>>* sides, SplitMap<T>* cuts, double* work)
{
    MergeSides(sides);
    if (sides->empty()) return true;
    std::vector<CPt2D<T>> ends;
    ends.reserve(2 * sides->size());
    for (const SSide<T>& s : *sides) {
        ends.push_back(s.a);
        ends.push_back(s.b);
    }
    const CPointIndex<T> index(&ends);
    std::vector<SSide<T>> cut;
    std::vector<std::pair<double, CPt2D<T>>> on;
    for (const SSide<T>& s : *sides) {
        if (!index.Inside(s.a, s.b, work, &on)) return false;
        if (on.empty()) {
            cut.push_back(s);
            continue;
        }
        std::sort(on.begin(), on.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
        CPt2D<T> from = s.a;
        std::vector<CPt2D<T>> at;
        for (const auto& [d, p] : on) {
            AddSide(&cut, from, p, s.w);
            from = p;
            at.push_back(p);
        }
        AddSide(&cut, from, s.b, s.w);
        if (cuts) (*cuts)[{s.a, s.b}] = std::move(at);
    }
    sides->swap(cut);
    MergeSides(sides);
    return true;
}

// A cap triangle cut where points of the boundary lie inside its sides, so
// that every side of a cap triangle meets one other triangle or one wall
// exactly: fans from the corner across a side that holds points.
template <class T> void CutTriangle(const CPt2D<T>* c, const SplitMap<T>& cuts, std::vector<CPt2D<T>>* out)
{
    struct SWork {
        CPt2D<T> p[3];
        std::vector<CPt2D<T>> in[3]; // points inside side k (p[k] to p[k + 1]), in that order
    };
    SWork first;
    for (int k = 0; k < 3; ++k) {
        first.p[k] = c[k];
        const CPt2D<T>&a = c[k], &b = c[(k + 1) % 3];
        const bool fwd = PtLess(a, b);
        const auto it = cuts.find(fwd ? std::make_pair(a, b) : std::make_pair(b, a));
        if (it == cuts.end()) continue;
        first.in[k] = it->second;
        if (!fwd) std::reverse(first.in[k].begin(), first.in[k].end());
    }
    std::vector<SWork> pending;
    pending.push_back(std::move(first));
    while (!pending.empty()) {
        SWork w = std::move(pending.back());
        pending.pop_back();
        int k = 0;
        while (k < 3 && w.in[k].empty()) ++k;
        if (k == 3) {
            out->insert(out->end(), w.p, w.p + 3);
            continue;
        }
        // Side k from a to b with points x1..xm inside, c across: the fan
        // (a, x1, c), (x1, x2, c), ..., (xm, b, c) keeps the turn; the first
        // triangle keeps the side c to a, the last the side b to c.
        const CPt2D<T> a = w.p[k], b = w.p[(k + 1) % 3], cc = w.p[(k + 2) % 3];
        std::vector<CPt2D<T>> x;
        x.push_back(a);
        x.insert(x.end(), w.in[k].begin(), w.in[k].end());
        x.push_back(b);
        const size_t m = x.size() - 1;
        for (size_t i = 0; i < m; ++i) {
            SWork t;
            t.p[0] = x[i], t.p[1] = x[i + 1], t.p[2] = cc;
            if (i + 1 == m) t.in[1] = std::move(w.in[(k + 1) % 3]);
            if (i == 0) t.in[2] = std::move(w.in[(k + 2) % 3]);
            pending.push_back(std::move(t));
        }
    }
}

// The loops of a rim that passes some points more than once, cut apart at
// those points; a rim that passes no point twice is its only loop.
template <class T> void RimLoops(const std::vector<CPt2D<T>>& rim, std::vector<std::vector<CPt2D<T>>>* loops)
{
    std::map<CPt2D<T>, size_t, bool (*)(const CPt2D<T>&, const CPt2D<T>&)> at(PtLess<T>);
    std::vector<CPt2D<T>> stack;
    for (const CPt2D<T>& p : rim) {
        const auto it = at.find(p);
        if (it != at.end() && it->second < stack.size() && stack[it->second] == p) {
            std::vector<CPt2D<T>> loop(stack.begin() + static_cast<std::ptrdiff_t>(it->second), stack.end());
            for (size_t k = it->second + 1; k < stack.size(); ++k) at.erase(stack[k]);
            stack.resize(it->second + 1);
            if (loop.size() >= 3) loops->push_back(std::move(loop));
            continue;
        }
        at[p] = stack.size();
        stack.push_back(p);
    }
    if (stack.size() >= 3) loops->push_back(std::move(stack));
}

template <class T> bool PassesPointTwice(const std::vector<CPt2D<T>>& rim)
{
    std::vector<CPt2D<T>> v = rim;
    std::sort(v.begin(), v.end(), PtLess<T>);
    return std::adjacent_find(v.begin(), v.end()) != v.end();
}

// The region with every corner of its rims that lies inside a side (of
// another rim or its own) put into that side, so that rims sharing sides
// at a slant, which meet there only to a rounding, share them point for
// point. False when no corner was put in, or the search ran out of *work.
template <class T> bool Weld(const CRing2D<T>& rg, CRing2D<T>* out, double* work)
{
    std::vector<CPt2D<T>> all(rg.ORim());
    for (const std::vector<CPt2D<T>>& rim : rg.AllIRim()) all.insert(all.end(), rim.begin(), rim.end());
    const CPointIndex<T> index(&all);
    bool any = false;
    std::vector<std::pair<double, CPt2D<T>>> on;
    const auto weld = [&](const std::vector<CPt2D<T>>& rim, std::vector<CPt2D<T>>* w) {
        w->clear();
        for (size_t k = 0, n = rim.size(); k < n; ++k) {
            w->push_back(rim[k]);
            if (!index.Inside(rim[k], rim[(k + 1) % n], work, &on)) return false;
            std::sort(on.begin(), on.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
            for (const auto& [d, p] : on) w->push_back(p);
            any = any || !on.empty();
        }
        return true;
    };
    std::vector<CPt2D<T>> w;
    if (!weld(rg.ORim(), &w)) return false;
    out->Clear();
    out->SetORim(w);
    for (const std::vector<CPt2D<T>>& rim : rg.AllIRim()) {
        if (!weld(rim, &w)) return false;
        out->AddIRim(w);
    }
    return any;
}

// A side between two points by their ids, the lower id first, its weight
// negated where that turned it round (as SSide).
struct SKeySide {
    std::uint64_t key;
    int w;
};

inline void AddKey(std::vector<SKeySide>* v, std::uint32_t a, std::uint32_t b, int w)
{
    if (a == b) return;
    if (b < a)
        v->push_back({static_cast<std::uint64_t>(b) << 32 | a, -w});
    else
        v->push_back({static_cast<std::uint64_t>(a) << 32 | b, w});
}

inline void MergeKeys(std::vector<SKeySide>* v)
{
    std::sort(v->begin(), v->end(), [](const SKeySide& u, const SKeySide& w) { return u.key < w.key; });
    size_t out = 0;
    for (size_t i = 0; i < v->size();) {
        SKeySide s = (*v)[i];
        size_t j = i + 1;
        for (; j < v->size() && (*v)[j].key == s.key; ++j) s.w += (*v)[j].w;
        if (s.w != 0) (*v)[out++] = s;
        i = j;
    }
    v->resize(out);
}

// Buffers one call reuses from region to region.
template <class T> struct SScratch {
    std::vector<SSide<T>> sides;
    std::vector<CPt2D<int>> corners;
    std::vector<std::pair<CPt2D<T>, std::uint32_t>> order;
    std::vector<std::uint32_t> id;
    std::vector<CPt2D<T>> at;
    std::vector<SKeySide> keys, rimKeys;
};

constexpr const char* kNotCovered =
    "its rims could not be cut into triangles that cover it once (an outline crossing itself, or holes "
    "overlapping)";

// The cap triangles and walls of the pieces of a region, or false with the
// reason.
template <class T>
bool BuildSlab(const std::vector<const CRing2D<T>*>& pieces, Slab<T>* slab, std::string* why, double* work,
               SScratch<T>* scratch)
{
    slab->tri.clear();
    slab->wall.clear();
    // Every rim point gets the id of its place among the distinct points
    // (x, then y), so that sides are summed as pairs of numbers, and a
    // side's ends in id order are its ends in that order too.
    auto& order = scratch->order;
    auto& id = scratch->id;
    auto& at = scratch->at;
    order.clear();
    std::vector<std::vector<std::uint32_t>> first(pieces.size());
    for (size_t pi = 0; pi < pieces.size(); ++pi) {
        const CRing2D<T>& piece = *pieces[pi];
        for (int r = -1; r < piece.CountIRim(); ++r) {
            first[pi].push_back(static_cast<std::uint32_t>(order.size()));
            for (const CPt2D<T>& p : r < 0 ? piece.ORim() : piece.IRim(r))
                order.emplace_back(p, static_cast<std::uint32_t>(order.size()));
        }
        first[pi].push_back(static_cast<std::uint32_t>(order.size()));
    }
    std::sort(order.begin(), order.end(),
              [](const auto& u, const auto& v) { return PtLess(u.first, v.first); });
    id.resize(order.size());
    at.clear();
    for (size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || !(order[k].first == order[k - 1].first)) at.push_back(order[k].first);
        id[order[k].second] = static_cast<std::uint32_t>(at.size() - 1);
    }
    // The region's boundary, each side taken negated (so that the
    // triangles' sides cancel it): the outer rim counter-clockwise, every
    // hole clockwise (seen from +z).
    auto& keys = scratch->keys;
    auto& rimKeys = scratch->rimKeys;
    keys.clear();
    rimKeys.clear();
    std::vector<CPt2D<int>>& corners = scratch->corners;
    for (size_t pi = 0; pi < pieces.size(); ++pi) {
        const CRing2D<T>& piece = *pieces[pi];
        const double outer = TwiceArea(piece.ORim());
        if (outer == 0) continue;
        const int s = outer > 0 ? 1 : -1;
        const size_t ownKeys = rimKeys.size();
        double left = std::fabs(outer);
        for (int r = -1; r < piece.CountIRim(); ++r) {
            const std::vector<CPt2D<T>>& rim = r < 0 ? piece.ORim() : piece.IRim(r);
            const double a = TwiceArea(rim);
            if (r >= 0) left -= std::fabs(a);
            const int w = r < 0 ? -s : (a > 0 ? 1 : -1);
            const std::uint32_t f = first[pi][static_cast<size_t>(r + 1)];
            for (size_t k = 0, n = rim.size(); k < n; ++k)
                AddKey(&rimKeys, id[f + k], id[f + (k + 1) % n], w);
        }
        // No triangles for an outline of some area with holes: its rims
        // overlap (holes crossing each other or the outline), which no
        // triangles of the rims' own points cover. Holes that fill the
        // outline (the same loop twice) leave nothing to cover: such a
        // piece adds nothing, as before, and alone encloses no area.
        if (piece.TriangulateIdx(&corners) == 0 && piece.CountIRim() > 0 &&
            std::fabs(left) > 1e-9 * std::fabs(outer)) {
            std::vector<SKeySide> own(rimKeys.begin() + static_cast<std::ptrdiff_t>(ownKeys), rimKeys.end());
            MergeKeys(&own);
            if (!own.empty()) {
                *why = kNotCovered;
                return false;
            }
        }
        for (size_t k = 0; k + 2 < corners.size(); k += 3) {
            std::uint32_t q[3];
            for (int j = 0; j < 3; ++j) {
                const CPt2D<int>& o = corners[k + j];
                const std::uint32_t f = o.x >= 0 && o.x <= piece.CountIRim() ? first[pi][o.x] : 0;
                if (o.x < 0 || o.x > piece.CountIRim() || o.y < 0 ||
                    static_cast<std::uint32_t>(o.y) >= first[pi][o.x + 1] - f) {
                    *why = kNotCovered;
                    return false;
                }
                q[j] = id[f + static_cast<std::uint32_t>(o.y)];
            }
            CPt2D<T> c[3] = {at[q[0]], at[q[1]], at[q[2]]};
            const double t = Turn(c[0], c[1], c[2]);
            if (t == 0) continue; // flat: its sides cancel as pieces of lines
            if (t * s < 0) {
                // A sliver turning back by rounding alone is kept as it
                // runs: its sides cancel those of its neighbours.
                if (!FlatUpToRounding(c, t)) {
                    *why = kNotCovered;
                    return false;
                }
            } else if (t < 0) {
                std::swap(c[1], c[2]), std::swap(q[1], q[2]);
            }
            slab->tri.insert(slab->tri.end(), c, c + 3);
            for (int j = 0; j < 3; ++j) AddKey(&keys, q[j], q[(j + 1) % 3], 1);
        }
    }
    if (slab->tri.empty()) {
        *why = "its outline encloses no area as it runs (it may cross itself)";
        return false;
    }
    // The triangles cover the region once where their sides, added up as
    // pieces of lines, are its boundary. Most sides cancel as they are;
    // only those left are cut where an end of another lies inside them
    // (rims sharing sides, or a corner inside a side), so the search stays
    // with the few.
    keys.insert(keys.end(), rimKeys.begin(), rimKeys.end());
    MergeKeys(&keys);
    std::vector<SSide<T>>& sides = scratch->sides;
    sides.clear();
    for (const SKeySide& k : keys) sides.push_back({at[k.key >> 32], at[k.key & 0xFFFFFFFFu], k.w});
    SplitMap<T> cuts(PairLess<T>);
    if (!sides.empty()) {
        if (!CancelSides(&sides, &cuts, work)) {
            *why = "too many of its sides lie in line to be checked";
            return false;
        }
        if (!sides.empty()) {
            *why = kNotCovered;
            return false;
        }
    }
    // The walls stand on the triangles' sides that are left. Where every
    // side cancelled as it is, those are the rims' sides (less those two
    // rims share); otherwise the triangles' own, cut where the boundary
    // was (pieces on both sides of a corner inside a side cancel).
    const bool fromRims = cuts.empty();
    sides.clear();
    if (fromRims) {
        MergeKeys(&rimKeys);
        for (const SKeySide& k : rimKeys) sides.push_back({at[k.key >> 32], at[k.key & 0xFFFFFFFFu], k.w});
    } else {
        for (size_t k = 0; k + 2 < slab->tri.size(); k += 3)
            for (int j = 0; j < 3; ++j) {
                const CPt2D<T>&a = slab->tri[k + j], &b = slab->tri[k + (j + 1) % 3];
                const bool fwd = PtLess(a, b);
                const auto it = cuts.find(fwd ? std::make_pair(a, b) : std::make_pair(b, a));
                CPt2D<T> from = a;
                if (it != cuts.end()) {
                    if (fwd) {
                        for (const CPt2D<T>& p : it->second) {
                            AddSide(&sides, from, p, 1);
                            from = p;
                        }
                    } else {
                        for (auto q = it->second.rbegin(); q != it->second.rend(); ++q) {
                            AddSide(&sides, from, *q, 1);
                            from = *q;
                        }
                    }
                }
                AddSide(&sides, from, b, 1);
            }
        MergeSides(&sides);
    }
    for (const SSide<T>& w : sides) {
        if (w.w != 1 && w.w != -1) {
            *why = "its triangles overlap";
            return false;
        }
        // Rim sides were taken negated.
        const bool along = fromRims ? w.w < 0 : w.w > 0;
        slab->wall.push_back(along ? std::make_pair(w.a, w.b) : std::make_pair(w.b, w.a));
    }
    if (!fromRims) {
        std::vector<CPt2D<T>> whole;
        whole.swap(slab->tri);
        for (size_t k = 0; k + 2 < whole.size(); k += 3) CutTriangle(&whole[k], cuts, &slab->tri);
    }
    return true;
}

// Why the region cannot be written as it is with its points rounded to
// float, as the file holds them, or empty where it can: a point beyond
// float's range, or a rim of three or more points that spans no more than
// a few units of float precision at its place (a hole far smaller than
// its distance from the origin would be written as a point or a scrap),
// or whose points all lie at one place (a curve that the rounding of its
// coordinates has already shrunk to a point, as a drawing moved far from
// the origin). Float regions are written as they are.
template <class T> std::string LostInFloat(const CRing2D<T>& rg)
{
    if (!std::is_same<T, double>::value) return {};
    constexpr double kUnits = 4;
    const double e = std::numeric_limits<float>::epsilon(), top = std::numeric_limits<float>::max();
    for (int r = -1; r < rg.CountIRim(); ++r) {
        const std::vector<CPt2D<T>>& rim = r < 0 ? rg.ORim() : rg.IRim(r);
        double l = HUGE_VAL, t = HUGE_VAL, rt = -HUGE_VAL, b = -HUGE_VAL;
        for (const CPt2D<T>& p : rim) {
            const double x = static_cast<double>(p.x), y = static_cast<double>(p.y);
            if (std::fabs(x) > top || std::fabs(y) > top)
                return "a point of it lies beyond the range of float";
            l = std::min(l, x), rt = std::max(rt, x), t = std::min(t, y), b = std::max(b, y);
        }
        if (rim.size() < 3) continue;
        const double place = std::max({std::fabs(l), std::fabs(rt), std::fabs(t), std::fabs(b)});
        const double extent = std::max(rt - l, b - t);
        // Below float's normal numbers, its units are no finer.
        if (extent > kUnits * std::max(e * place, static_cast<double>(std::numeric_limits<float>::min())))
            continue;
        return (r < 0 ? std::string("its outline")
                      : "its hole " + std::to_string(r + 1) + " of " + std::to_string(rg.CountIRim())) +
               (extent > 0 ? " spans no more than a few units of float precision at its place, and would be "
                             "lost when written"
                           : " has all its points at one place (shrunk by the rounding of its coordinates)");
    }
    return {};
}

// Comparisons the nesting of a region's loops and the search for points on
// sides may make, a few seconds at most.
constexpr double kWorkPerRegion = 4e8;

// The cap triangles and walls of one region of non-zero area, or the
// reason why it cannot be made (none for an outline of fewer than 3
// points, which is a line drawn closed).
template <class T> bool MakeSlab(const CRing2D<T>& rg, Slab<T>* slab, std::string* why, SScratch<T>* scratch)
{
    if (rg.ORim().size() < 3) return false;
    for (int r = -1; r < rg.CountIRim(); ++r)
        for (const CPt2D<T>& p : r < 0 ? rg.ORim() : rg.IRim(r))
            if (!Finite(p)) {
                *why = "a point of it is not a number";
                return false;
            }
    *why = LostInFloat(rg);
    if (!why->empty()) return false;
    if (!RimsResolved(rg)) {
        *why = "a hole or a pocket of it lies below the resolution of its coordinates (far smaller than the "
               "outline, and far nearer the origin than the outline reaches)";
        return false;
    }
    double work = kWorkPerRegion;
    if (BuildSlab<T>({&rg}, slab, why, &work, scratch)) return true;
    // Copies of a hole and holes inside another hole add nothing to the
    // region, but their sides keep any triangles from matching its rims.
    CRing2D<T> fewer;
    std::vector<int> keep;
    if (detail::WithoutCoveredHoles(rg, &fewer, &keep)) {
        std::string again;
        if (BuildSlab<T>({&fewer}, slab, &again, &work, scratch)) {
            why->clear();
            return true;
        }
    }
    // Rims sharing sides at a slant: tried again with the corners put into
    // the sides they lie in.
    CRing2D<T> welded;
    const CRing2D<T>* use = &rg;
    if (Weld(rg, &welded, &work)) {
        std::string again;
        if (BuildSlab<T>({&welded}, slab, &again, &work, scratch)) {
            why->clear();
            return true;
        }
        use = &welded;
    }
    // A rim that touches itself at a point, with loops that may turn
    // either way (a figure eight drawn through its waist): the loops are
    // nested anew, each inside an even number of others an outline.
    bool loops = false;
    for (int r = -1; r < use->CountIRim() && !loops; ++r)
        loops = PassesPointTwice(r < 0 ? use->ORim() : use->IRim(r));
    if (!loops) return false;
    std::vector<std::vector<CPt2D<T>>> all;
    for (int r = -1; r < use->CountIRim(); ++r) RimLoops(r < 0 ? use->ORim() : use->IRim(r), &all);
    std::vector<CRing2D<T>> pieces;
    if (!GenerateRingBounded<T>(&all, &pieces, nullptr, &work)) {
        *why = "its outlines are too many to nest";
        return false;
    }
    std::vector<const CRing2D<T>*> ptr;
    for (const CRing2D<T>& p : pieces) ptr.push_back(&p);
    why->clear();
    return BuildSlab(ptr, slab, why, &work, scratch);
}

template <class T> std::string Box(const CRing2D<T>& rg)
{
    double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, b = -HUGE_VAL;
    for (const CPt2D<T>& p : rg.ORim()) {
        l = std::min<double>(l, p.x), r = std::max<double>(r, p.x);
        t = std::min<double>(t, p.y), b = std::max<double>(b, p.y);
    }
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << "(" << l << ", " << t << ") to (" << r << ", " << b << ")";
    return os.str();
}

} // namespace

template <class T>
bool SaveRingSTL(const wchar_t* path, const CRing2D<T>* rgs, int count, T thickness, bool stand_up)
{
    const T h = thickness < 0 ? static_cast<T>(-thickness) : thickness;
    std::vector<Slab<T>> slabs;
    std::uint64_t n = 0;
    if (count <= 0 || rgs == nullptr) {
        std::cerr << "[SaveRingSTL] Nothing to write: no region given.\n";
        return false;
    }
    SScratch<T> scratch;
    for (int i = 0; i < count; ++i) {
        Slab<T> s;
        std::string why;
        try {
            if (!MakeSlab(rgs[i], &s, &why, &scratch)) {
                if (!why.empty())
                    std::cerr << "[SaveRingSTL] Region " << i + 1 << " of " << count << ", within "
                              << Box(rgs[i]) << ", left out: " << why << ".\n";
                continue;
            }
        } catch (const std::bad_alloc&) {
            std::cerr << "[SaveRingSTL] Insufficient memory.\n";
            return false;
        }
        const std::uint64_t t = s.tri.size() / 3;
        n += h > 0 ? 2 * (t + s.wall.size()) : t;
        slabs.push_back(std::move(s));
    }
    if (n == 0) {
        std::cerr << "[SaveRingSTL] Nothing to write: no region could be made into a solid.\n";
        return false;
    }
    if (n > 0xFFFFFFFFull) {
        FailedToSave(path);
        return false;
    }

    // Standing up is a quarter turn, written exactly: a rotation matrix in
    // float has 6e-17 for its cosine, which carries 1e14 of a coordinate of
    // 1e30 into the thickness.
    const CPt3D<float> top = stand_up ? CPt3D<float>(0, 1, 0) : CPt3D<float>(0, 0, 1);
    const CPt3D<float> bottom = stand_up ? CPt3D<float>(0, -1, 0) : CPt3D<float>(0, 0, -1);
    auto corner = [&](const CPt2D<T>& p, T z) {
        const float x = static_cast<float>(p.x), y = static_cast<float>(p.y), h = static_cast<float>(z);
        return stand_up ? CPt3D<float>(x, h, -y) : CPt3D<float>(x, y, h);
    };

    COutFile fs;
    if (!OpenFileStream(fs, path, std::ios::binary)) {
        FailedToSave(path);
        return false;
    }
    const char header[80] = {};
    fs.write(header, 80);
    PutU32(fs, static_cast<std::uint32_t>(n));
    const T zero = 0;
    for (Slab<T>& s : slabs) {
        CPt3D<float> c[3];
        for (size_t k = 0; k + 2 < s.tri.size(); k += 3) {
            for (int j = 0; j < 3; ++j) c[j] = corner(s.tri[k + j], h);
            PutFacet(fs, top, c);
        }
        // The same test as the count above: a thickness that is not a
        // number gets no walls there, so none here either.
        if (!(h > 0)) continue;
        // Reversing the corner list turns every triangle over.
        std::reverse(s.tri.begin(), s.tri.end());
        for (size_t k = 0; k + 2 < s.tri.size(); k += 3) {
            for (int j = 0; j < 3; ++j) c[j] = corner(s.tri[k + j], zero);
            PutFacet(fs, bottom, c);
        }
        // A boundary side from p to q has the material on its left: the
        // wall, seen from outside, runs from q to p.
        for (const auto& [p, q] : s.wall) {
            const CPt3D<float> q0 = corner(q, zero), qh = corner(q, h), ph = corner(p, h),
                               p0 = corner(p, zero);
            const CPt3D<float> wn = NormalVector<float>(q0, qh, ph);
            c[0] = q0, c[1] = qh, c[2] = ph;
            PutFacet(fs, wn, c);
            c[0] = q0, c[1] = ph, c[2] = p0;
            PutFacet(fs, wn, c);
        }
    }
    return FinishFileWrite(fs, path, "[SaveRingSTL]");
}

template bool SaveRingSTL<float>(const wchar_t*, const CRing2D<float>*, int, float, bool);
template bool SaveRingSTL<double>(const wchar_t*, const CRing2D<double>*, int, double, bool);

} // namespace VOQ
