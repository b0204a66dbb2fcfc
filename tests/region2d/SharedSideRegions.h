// Regions whose holes share whole sides with the outline and with each
// other, for the triangulation sweeps, with the exact answer beside them.
//
// The faces of a lattice (unit squares, or unit squares cut into two
// triangles) under a skyline (column c holds its lowest cells) are either
// kept or taken out. The outline is the skyline's boundary; the faces taken
// out are grown into a few pieces from random seeds, and every piece is
// traced into one hole loop (pieces with a hole of their own are refused).
// Holes then share sides with the outline and with each other, and may
// cut the kept faces into several parts. Loops are traced with either way
// of passing a point where faces meet only there, so that a loop may touch
// itself, or are split there into simple loops. Scaled up, the sides get a
// point at every lattice point, some straight points dropped again, so a
// shared side may have points that only one of its loops has.
#pragma once

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

#include "LatticeLoops.h"

namespace lattice {

struct SSharedRegion {
    SFaces faces;            // every face of the lattice, all chosen
    std::vector<char> state; // per face: 0 above the skyline, 1 kept, 2 taken out
    int scale = 1;
    Loop outline;            // counter-clockwise with y up
    std::vector<Loop> holes; // clockwise or counter-clockwise, any start
    I64 keptArea2 = 0;       // twice the area of the kept faces, scaled

    // Whether the point (scaled, off the lattice's lines) lies in a kept face.
    bool Kept(double x, double y) const
    {
        const double ux = x / scale, uy = y / scale;
        const int cx = static_cast<int>(std::floor(ux)), cy = static_cast<int>(std::floor(uy));
        if (cx < 0 || cy < 0 || cx >= faces.w || cy >= faces.h) return false;
        const int cell = cy * faces.w + cx;
        if (!faces.triangles) return state[static_cast<size_t>(cell)] == 1;
        const double fx = ux - cx, fy = uy - cy;
        const bool upper = faces.diagonal[static_cast<size_t>(cell)] == 0 ? fy > fx : fx + fy > 1;
        return state[static_cast<size_t>(2 * cell + (upper ? 1 : 0))] == 1;
    }
};

// What the generator does: lattice of up to w x h cells (at least 2 x 2),
// triangles or squares, at most `pieces` holes, loops touching themselves
// (split false) or split into simple ones, the way points are passed
// (widest), straight points dropped with probability drop (0 keeps every
// lattice point, so shared sides have the same points in both loops).
struct SSharedOptions {
    int w = 8, h = 8;
    bool triangles = false;
    int pieces = 3;
    bool split = false;
    bool widest = false;
    double drop = 0.5;
    int maxScale = 3;
};

// The sweeps' generators: bit 0 triangles, bit 1 split, bit 2 widest; up
// to 7 x 7 cells scaled by 1 or 2, up to five holes.
inline SSharedOptions SweepOptions(int generator)
{
    SSharedOptions o;
    o.w = o.h = 7;
    o.maxScale = 2;
    o.triangles = generator & 1;
    o.split = generator & 2;
    o.widest = generator & 4;
    o.pieces = 5;
    return o;
}

// One region; false (try again) when a piece of the faces taken out has a
// hole of its own or nothing was taken out or kept.
inline bool SharedSideRegion(SRng& r, const SSharedOptions& o, SSharedRegion* g)
{
    const int w = 2 + r.Below(o.w - 1), h = 2 + r.Below(o.h - 1);
    g->faces = RandomFaces(r, w, h, o.triangles, 1.0);
    // Skyline: column c keeps its lowest top[c] cells.
    std::vector<int> top(w);
    for (int& t : top) t = 1 + r.Below(h);
    // Faces in RandomFaces order: one a cell, or its two triangles.
    std::vector<Loop> all;
    std::vector<size_t> slot;
    for (size_t i = 0; i < g->faces.faces.size(); ++i) {
        const Loop& f = g->faces.faces[i];
        const int cx = static_cast<int>(std::min({f[0].x, f[1].x, f[2].x}));
        const int cy = static_cast<int>(std::min({f[0].y, f[1].y, f[2].y}));
        if (cy < top[static_cast<size_t>(cx)]) {
            all.push_back(f);
            slot.push_back(i);
        }
    }
    g->state.assign(g->faces.faces.size(), 0);
    const size_t n = all.size();
    // Neighbours across a side.
    std::map<std::pair<SPt, SPt>, int> sideOf;
    std::vector<std::vector<int>> adj(n);
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < all[i].size(); ++k) {
            const SPt a = all[i][k], b = all[i][(k + 1) % all[i].size()];
            const auto it = sideOf.find({b, a});
            if (it != sideOf.end()) {
                adj[i].push_back(it->second);
                adj[static_cast<size_t>(it->second)].push_back(static_cast<int>(i));
            } else {
                sideOf[{a, b}] = static_cast<int>(i);
            }
        }
    // Faces taken out, then grown into pieces from random seeds.
    const double fill = 0.25 + 0.5 * r.Unit();
    std::vector<int> piece(n, -2); // -2 kept, -1 taken out and not yet in a piece
    int out = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool taken = r.Unit() < fill;
        g->state[slot[i]] = taken ? 2 : 1;
        if (taken) {
            piece[i] = -1;
            ++out;
        }
    }
    if (out == 0 || out == static_cast<int>(n)) return false;
    const int want = 1 + r.Below(o.pieces);
    std::vector<int> front;
    int pieces = 0;
    for (int k = 0; k < want; ++k) {
        const int i = r.Below(static_cast<int>(n));
        if (piece[i] != -1) continue;
        piece[i] = pieces++;
        front.push_back(i);
    }
    for (;;) {
        while (!front.empty()) {
            const size_t at = static_cast<size_t>(r.Below(static_cast<int>(front.size())));
            const int i = front[at];
            front.erase(front.begin() + static_cast<long>(at));
            for (int j : adj[i])
                if (piece[j] == -1) {
                    piece[j] = piece[i];
                    front.push_back(j);
                }
        }
        // Faces out of reach of every seed start pieces of their own.
        const auto left = std::find(piece.begin(), piece.end(), -1);
        if (left == piece.end()) break;
        *left = pieces++;
        front.push_back(static_cast<int>(left - piece.begin()));
    }

    g->scale = 1 + r.Below(o.maxScale);
    g->keptArea2 = 0;
    for (size_t i = 0; i < n; ++i)
        if (piece[i] == -2) g->keptArea2 += static_cast<I64>(Area2(all[i])) * g->scale * g->scale;
    SFaces whole = g->faces;
    whole.faces = all;
    const std::vector<Loop> outer = BoundaryLoops(whole, false);
    if (outer.size() != 1) return false;
    g->outline = Refine(r, outer[0], g->scale, o.drop);
    g->holes.clear();
    for (int p = 0; p < pieces; ++p) {
        SFaces part;
        for (size_t i = 0; i < n; ++i)
            if (piece[i] == p) part.faces.push_back(all[i]);
        for (const Loop& l : BoundaryLoops(part, o.split, o.widest)) {
            if (Area2(l) <= 0) return false;
            g->holes.push_back(Refine(r, l, g->scale, o.drop));
            Reorder(r, &g->holes.back());
        }
    }
    return true;
}

using Tri = std::array<SPt, 3>;

// Twice the region's area against the triangles' (exact in integers), and
// whether sample points are covered as often as `inside` says (1 or 0):
// random points, never on a triangle's side, two in each square of side
// `cell` of the box [0, w] x [0, h].
template <class F>
::testing::AssertionResult CoversOnce(const std::vector<Tri>& tris, I64 area2, int w, int h, F inside,
                                      lattice::SRng& r, int cell = 1)
{
    I64 sum = 0;
    for (const Tri& t : tris) {
        const I64 a = static_cast<I64>(lattice::Orient(t[0], t[1], t[2]));
        sum += a < 0 ? -a : a;
    }
    if (sum != area2)
        return ::testing::AssertionFailure() << "triangles of area " << sum / 2.0 << " for " << area2 / 2.0;
    for (int cy = 0; cy < h; cy += cell)
        for (int cx = 0; cx < w; cx += cell)
            for (int k = 0; k < 2; ++k) {
                const double x = cx + cell * (0.02 + 0.96 * r.Unit()),
                             y = cy + cell * (0.02 + 0.96 * r.Unit());
                int cover = 0;
                for (const Tri& t : tris) {
                    double d[3];
                    for (int e = 0; e < 3; ++e) {
                        const SPt a = t[e], b = t[(e + 1) % 3];
                        d[e] = double(b.x - a.x) * (y - a.y) - double(b.y - a.y) * (x - a.x);
                    }
                    if ((d[0] > 0 && d[1] > 0 && d[2] > 0) || (d[0] < 0 && d[1] < 0 && d[2] < 0)) ++cover;
                }
                const int want = inside(x, y) ? 1 : 0;
                if (cover != want)
                    return ::testing::AssertionFailure()
                           << "(" << x << ", " << y << ") covered " << cover << " times, expected " << want;
            }
    return ::testing::AssertionSuccess();
}

} // namespace lattice
