// Loops on whole-number lattices for the nesting and triangulation sweeps,
// with an exact answer to compare against.
//
// A region is a random set of faces of a lattice (unit squares, or unit
// squares cut into two triangles along a random diagonal); its boundary
// loops are traced from the faces' sides, taking the tightest turn where
// loops meet in a point, so outlines, holes and islands touch each other
// in points, in chains, at corners and on straight runs. Loops that pass a
// point twice may be split there, so that every loop is simple. Scaled up,
// the sides get a point at every lattice point and some of the straight
// points are dropped again, so touches fall on a loop's point or inside
// its side. Which loops hold which comes from exact arithmetic: whether one
// simple polygon lies within another, cut at the other's points.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace lattice {

using I64 = long long;
using I128 = __int128;

struct SPt {
    I64 x, y;
    bool operator==(const SPt& o) const { return x == o.x && y == o.y; }
    bool operator!=(const SPt& o) const { return !(*this == o); }
    bool operator<(const SPt& o) const { return x < o.x || (x == o.x && y < o.y); }
};
using Loop = std::vector<SPt>;

struct SRng {
    std::mt19937_64 g;
    explicit SRng(uint64_t seed) : g(seed) {}
    int Below(int n) { return static_cast<int>(g() % static_cast<uint64_t>(n)); }
    double Unit() { return static_cast<double>(g() >> 11) * 0x1p-53; } // [0, 1)
};

// ---------------------------------------------------------------- exact tests

inline I128 Orient(SPt a, SPt b, SPt c)
{
    return static_cast<I128>(b.x - a.x) * (c.y - a.y) - static_cast<I128>(b.y - a.y) * (c.x - a.x);
}
inline int Sign(I128 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
// (b - a) . (c - a)
inline I128 Dot(SPt a, SPt b, SPt c)
{
    return static_cast<I128>(b.x - a.x) * (c.x - a.x) + static_cast<I128>(b.y - a.y) * (c.y - a.y);
}
inline bool InsideSide(SPt p, SPt a, SPt b)
{
    return a != b && Orient(a, b, p) == 0 && Dot(a, b, p) > 0 && Dot(b, a, p) > 0;
}
// 0 outside, 1 inside, 2 on the boundary.
inline int PointIn(SPt p, const Loop& poly)
{
    bool in = false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const SPt a = poly[i], b = poly[(i + 1) % poly.size()];
        if (p == a || InsideSide(p, a, b)) return 2;
        if ((a.y > p.y) != (b.y > p.y) && (b.y > a.y ? Orient(a, b, p) > 0 : Orient(a, b, p) < 0)) in = !in;
    }
    return in ? 1 : 0;
}
inline I128 Area2(const Loop& l)
{
    I128 s = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        const SPt a = l[i], b = l[(i + 1) % l.size()];
        s += static_cast<I128>(a.x) * b.y - static_cast<I128>(b.x) * a.y;
    }
    return s;
}

// Whether simple polygon b lies within simple polygon a and is not a: no
// side of b crosses a side of a, and every piece of b's sides between a's
// points on them lies inside a or on its boundary, one piece inside.
inline bool Within(const Loop& b, const Loop& a)
{
    const size_t nb = b.size(), na = a.size();
    for (size_t i = 0; i < nb; ++i)
        for (size_t j = 0; j < na; ++j) {
            const SPt p = b[i], q = b[(i + 1) % nb], u = a[j], v = a[(j + 1) % na];
            if (Sign(Orient(p, q, u)) * Sign(Orient(p, q, v)) < 0 &&
                Sign(Orient(u, v, p)) * Sign(Orient(u, v, q)) < 0)
                return false;
        }
    Loop twice; // a at twice the scale, where the pieces' midpoints are whole
    for (const SPt& v : a) twice.push_back({2 * v.x, 2 * v.y});
    bool inside = false;
    for (size_t i = 0; i < nb; ++i) {
        const SPt p = b[i], q = b[(i + 1) % nb];
        if (p == q) continue;
        std::vector<SPt> cut = {p, q};
        for (const SPt& v : a)
            if (InsideSide(v, p, q)) cut.push_back(v);
        std::sort(cut.begin(), cut.end(), [&](SPt u, SPt w) { return Dot(p, q, u) < Dot(p, q, w); });
        for (size_t k = 0; k + 1 < cut.size(); ++k) {
            if (cut[k] == cut[k + 1]) continue;
            const int c = PointIn({cut[k].x + cut[k + 1].x, cut[k].y + cut[k + 1].y}, twice);
            if (c == 0) return false;
            if (c == 1) inside = true;
        }
    }
    return inside;
}

// The nesting that containment gives (a loop within an even number of
// others is an outline, within an odd number d a hole of the first outline
// within d - 1 that holds it), as the index lists GenerateRing returns.
inline std::vector<std::vector<int>> ExactNesting(const std::vector<Loop>& loops)
{
    const int n = static_cast<int>(loops.size());
    std::vector<std::vector<char>> within(n, std::vector<char>(n, 0)); // [i][j]: i within j
    std::vector<int> depth(n, 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j && !loops[i].empty() && !loops[j].empty() && Within(loops[i], loops[j])) {
                within[i][j] = 1;
                ++depth[i];
            }
    std::vector<std::vector<int>> out;
    std::vector<int> region(n, -1);
    for (int k = 0; k < n; ++k)
        if (!loops[k].empty() && depth[k] % 2 == 0) {
            region[k] = static_cast<int>(out.size());
            out.push_back({k});
        }
    for (int f = 0; f < n; ++f) {
        if (loops[f].empty() || depth[f] % 2 == 0) continue;
        for (int k = 0; k < n; ++k)
            if (region[k] >= 0 && depth[k] == depth[f] - 1 && within[f][k]) {
                out[region[k]].push_back(f);
                break;
            }
    }
    return out;
}

// ---------------------------------------------------------------- regions

struct SFaces {
    int w = 0, h = 0;
    bool triangles = false;
    std::vector<char> diagonal; // per cell: 0 from (0, 0) to (1, 1), 1 from (0, 1) to (1, 0)
    std::vector<char> chosen;   // per face: w * h cells, or two triangles a cell
    std::vector<Loop> faces;    // the chosen faces, counter-clockwise with y up

    // Whether the point (off the lattice's lines) lies in a chosen face.
    bool Holds(double x, double y) const
    {
        const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
        if (cx < 0 || cy < 0 || cx >= w || cy >= h) return false;
        const int cell = cy * w + cx;
        if (!triangles) return chosen[cell];
        const double fx = x - cx, fy = y - cy;
        const bool upper = diagonal[cell] == 0 ? fy > fx : fx + fy > 1;
        return chosen[2 * cell + (upper ? 1 : 0)];
    }
};

inline SFaces RandomFaces(SRng& r, int w, int h, bool triangles, double fill)
{
    SFaces f;
    f.w = w;
    f.h = h;
    f.triangles = triangles;
    f.diagonal.resize(static_cast<size_t>(w) * h);
    for (char& d : f.diagonal) d = static_cast<char>(r.Below(2));
    f.chosen.resize(static_cast<size_t>(w) * h * (triangles ? 2 : 1));
    for (char& c : f.chosen) c = r.Unit() < fill;
    for (int cy = 0; cy < h; ++cy)
        for (int cx = 0; cx < w; ++cx) {
            const int cell = cy * w + cx;
            const SPt a{cx, cy}, b{cx + 1, cy}, c{cx + 1, cy + 1}, d{cx, cy + 1};
            if (!triangles) {
                if (f.chosen[cell]) f.faces.push_back({a, b, c, d});
            } else if (f.diagonal[cell] == 0) {
                if (f.chosen[2 * cell]) f.faces.push_back({a, b, c});
                if (f.chosen[2 * cell + 1]) f.faces.push_back({a, c, d});
            } else {
                if (f.chosen[2 * cell]) f.faces.push_back({a, b, d});
                if (f.chosen[2 * cell + 1]) f.faces.push_back({b, c, d});
            }
        }
    return f;
}

// The boundary loops of the chosen faces: sides shared by two faces drop
// out; at a point the loop goes on along the next side clockwise from the
// way it came (the tightest turn; with widest, the next counter-clockwise,
// the other way of passing a point where faces meet only there), so
// outlines run counter-clockwise and holes clockwise with y up. With
// split, a loop that passes a point twice is split there into two.
inline std::vector<Loop> BoundaryLoops(const SFaces& f, bool split, bool widest = false)
{
    std::map<std::pair<SPt, SPt>, int> sides;
    for (const Loop& face : f.faces)
        for (size_t i = 0; i < face.size(); ++i) {
            const SPt a = face[i], b = face[(i + 1) % face.size()];
            const auto back = sides.find({b, a});
            if (back != sides.end())
                sides.erase(back);
            else
                ++sides[{a, b}];
        }
    std::vector<std::pair<SPt, SPt>> edge;
    for (const auto& s : sides) edge.push_back(s.first);
    std::map<SPt, std::vector<int>> leaving;
    for (size_t i = 0; i < edge.size(); ++i) leaving[edge[i].first].push_back(static_cast<int>(i));
    const auto angle = [](SPt from, SPt to) {
        return std::atan2(static_cast<double>(to.y - from.y), static_cast<double>(to.x - from.x));
    };
    const auto next = [&](int e) {
        const SPt at = edge[e].second;
        const double back = angle(at, edge[e].first);
        int best = -1;
        double turn = 10;
        for (int k : leaving[at]) {
            double a = back - angle(at, edge[k].second);
            while (a <= 1e-9) a += 2 * M_PI;
            if (widest) a = 2 * M_PI - a;
            if (a < turn) {
                turn = a;
                best = k;
            }
        }
        return best;
    };
    std::vector<char> used(edge.size(), 0);
    std::vector<Loop> loops;
    for (size_t s = 0; s < edge.size(); ++s) {
        if (used[s]) continue;
        Loop loop;
        int e = static_cast<int>(s);
        do {
            used[e] = 1;
            loop.push_back(edge[e].first);
            e = next(e);
        } while (e != static_cast<int>(s));
        loops.push_back(loop);
    }
    if (!split) return loops;
    std::vector<Loop> simple;
    while (!loops.empty()) {
        Loop l = std::move(loops.back());
        loops.pop_back();
        std::map<SPt, size_t> seen;
        bool cut = false;
        for (size_t i = 0; i < l.size() && !cut; ++i) {
            const auto it = seen.find(l[i]);
            if (it == seen.end()) {
                seen[l[i]] = i;
                continue;
            }
            Loop inner(l.begin() + static_cast<long>(it->second), l.begin() + static_cast<long>(i));
            Loop rest(l.begin(), l.begin() + static_cast<long>(it->second));
            rest.insert(rest.end(), l.begin() + static_cast<long>(i), l.end());
            loops.push_back(std::move(inner));
            loops.push_back(std::move(rest));
            cut = true;
        }
        if (!cut) simple.push_back(std::move(l));
    }
    return simple;
}

// The loop scaled by s with a point at every lattice point of its sides
// (sides run along the axes or the diagonals), then each straight point
// dropped with probability drop.
inline Loop Refine(SRng& r, const Loop& l, int s, double drop)
{
    Loop fine;
    for (size_t i = 0; i < l.size(); ++i) {
        const SPt a{l[i].x * s, l[i].y * s}, b{l[(i + 1) % l.size()].x * s, l[(i + 1) % l.size()].y * s};
        const I64 steps = std::max(std::llabs(b.x - a.x), std::llabs(b.y - a.y));
        for (I64 t = 0; t < steps; ++t)
            fine.push_back({a.x + (b.x - a.x) / steps * t, a.y + (b.y - a.y) / steps * t});
    }
    Loop out;
    const size_t n = fine.size();
    for (size_t i = 0; i < n; ++i) {
        const SPt p = fine[(i + n - 1) % n], c = fine[i], q = fine[(i + 1) % n];
        const bool straight = Orient(p, c, q) == 0 && Dot(c, p, q) < 0;
        if (!straight || r.Unit() >= drop) out.push_back(c);
    }
    return out.size() >= 3 ? out : fine;
}

// Either orientation, starting at any point.
inline void Reorder(SRng& r, Loop* l)
{
    if (l->empty()) return;
    if (r.Below(2)) std::reverse(l->begin(), l->end());
    std::rotate(l->begin(), l->begin() + r.Below(static_cast<int>(l->size())), l->end());
}

struct SRegion {
    SFaces faces;
    int scale = 1;
    std::vector<Loop> loops; // in any order and orientation
    std::vector<int> depth;  // 0 for an outline or island, 1 for a hole
};

// The boundary loops of random faces on a lattice of at most 9 x 9 cells,
// scaled by 1 to 3, in random order; simple loops when split, else passing
// points where faces meet only there the tightest or (widest) the other
// way.
inline SRegion LatticeRegion(SRng& r, bool triangles, bool split, bool widest = false)
{
    SRegion g;
    g.faces = RandomFaces(r, 2 + r.Below(8), 2 + r.Below(8), triangles, 0.35 + 0.5 * r.Unit());
    g.scale = 1 + r.Below(3);
    const double drop = 0.5 * r.Below(3);
    for (const Loop& l : BoundaryLoops(g.faces, split, widest)) {
        g.loops.push_back(Refine(r, l, g.scale, drop));
        g.depth.push_back(Area2(g.loops.back()) > 0 ? 0 : 1);
        Reorder(r, &g.loops.back());
    }
    for (size_t k = g.loops.size(); k > 1; --k) {
        const size_t j = static_cast<size_t>(r.Below(static_cast<int>(k)));
        std::swap(g.loops[k - 1], g.loops[j]);
        std::swap(g.depth[k - 1], g.depth[j]);
    }
    return g;
}

// Loops of several small regions laid over one another: they nest, cross,
// touch in points, share sides or parts of sides, and some are copies of
// others with other points on the same outline; now and then all turned by
// the rotation (3/5, 4/5) scaled by 5, which keeps them on the lattice.
inline std::vector<Loop> OverlaidLoops(SRng& r)
{
    std::vector<Loop> base;
    const int count = 2 + r.Below(5);
    for (int i = 0; i < count; ++i) {
        const SFaces f =
            RandomFaces(r, 1 + r.Below(4), 1 + r.Below(4), r.Below(2) == 1, 0.5 + 0.5 * r.Unit());
        const std::vector<Loop> loops = BoundaryLoops(f, true);
        if (loops.empty()) continue;
        Loop l = loops[static_cast<size_t>(r.Below(static_cast<int>(loops.size())))];
        const int dx = r.Below(4), dy = r.Below(4);
        for (SPt& p : l) p = {p.x + dx, p.y + dy};
        base.push_back(l);
        if (r.Below(4) == 0)
            base.push_back(base[static_cast<size_t>(r.Below(static_cast<int>(base.size())))]);
    }
    const bool turn = r.Below(3) == 0;
    std::vector<Loop> loops;
    for (const Loop& b : base) {
        Loop l = Refine(r, b, 2, 0.5 * r.Below(3));
        if (turn)
            for (SPt& p : l) p = {3 * p.x - 4 * p.y, 4 * p.x + 3 * p.y};
        Reorder(r, &l);
        loops.push_back(l);
    }
    return loops;
}

} // namespace lattice
