/*
 * Turns a graph of points and struts into straight pipe segments, plus one triangle soup per point
 * for a connector hub that holds the pipe ends. InitVtx and AddEdge build the graph; edges point
 * into the vertex list, so that list must not be resized once edges exist. Gen stores the settings
 * and output pointers, then runs fixed stages. CalcVtx sets each strut end's connector and pipe
 * setback from the tightest angle at the point, RemoveShortPipe zeroes both ends of struts too
 * short to hold them, VtxToConn builds the hubs, EdgeToPipe cuts the pipes, and PrepareIndex links
 * pipes to points and hubs. A strut with zero setbacks gets neither a pipe nor sockets.
 */
#include "voq/fabrication/PipeMesh.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>
#include <random>

#include "voq/geometry3d/ConvexHull3D.h"
#include "voq/geometry3d/Vector3D.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.14159265358979323846;
// 18 latitudes by 36 longitudes, the point count of GenSphere; hull indices at or above this value
// belong to the strut sections.
constexpr int kSpherePts = 648;

// Multiplies in double and rounds each coordinate once; Times below rounds the factor to float
// first.
CPt3D<float> Scaled(const CPt3D<float>& p, double s)
{
    return CPt3D<float>(static_cast<float>(p.x * s), static_cast<float>(p.y * s),
                        static_cast<float>(p.z * s));
}

CPt3D<float> Times(const CPt3D<float>& p, double s)
{
    const float f = static_cast<float>(s);
    return CPt3D<float>(p.x * f, p.y * f, p.z * f);
}

} // namespace

CPipeMesh<float>::CPipeMesh() = default;

// A copy starts empty, because edges hold pointers into their own object's vertex list and copied
// edges would point into the source.
CPipeMesh<float>::CPipeMesh(const CPipeMesh&) : CPipeMesh() {}

// Also forgets the output pointers stored by Gen.
void CPipeMesh<float>::Clear()
{
    vertices.clear();
    edges.clear();
    pipeOfEdge.clear();
    pLines = nullptr;
    pLineEnds = nullptr;
    pHubs = nullptr;
    pHubLines = nullptr;
}

void CPipeMesh<float>::InitVtx(const std::vector<CPt3D<float>>& points)
{
    // Edges are cleared first because they point into the vertex list that resize may move.
    edges.clear();
    vertices.clear();
    vertices.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) vertices[i].pos = points[i];
}

void CPipeMesh<float>::AddEdge(int a, int b)
{
    const int n = static_cast<int>(vertices.size());
    // Out-of-range indices are ignored without notice; repeated pairs are not checked.
    if (a < 0 || b < 0 || a >= n || b >= n) return;
    // The edge id is its index in edges, which is what the vertices' edge lists store.
    const int id = static_cast<int>(edges.size());
    SEdge e;
    e.a = &vertices[static_cast<size_t>(a)];
    e.b = &vertices[static_cast<size_t>(b)];
    // Grow first so that a failing append leaves the lists consistent.
    if (edges.size() == edges.capacity()) edges.reserve(std::max<size_t>(16, 2 * edges.capacity()));
    vertices[static_cast<size_t>(a)].edges.push_back(id);
    vertices[static_cast<size_t>(b)].edges.push_back(id);
    edges.push_back(e);
}

bool CPipeMesh<float>::IsEmpty() const { return vertices.empty() || edges.empty(); }

bool CPipeMesh<float>::Gen(int sides_, double scale_, double radius_, double innerRadius_, bool plug_,
                           bool solid_, double depth_, double wall_, double chamfer_, double fit_,
                           std::vector<CLine3D<float>>* lines, std::vector<CPt2D<int>>* lineEnds,
                           std::vector<std::vector<float>>* hubs, std::vector<std::vector<int>>* hubLines)
{
    lines->clear();
    lineEnds->clear();
    hubs->clear();
    hubs->shrink_to_fit();
    hubLines->clear();
    hubLines->shrink_to_fit();
    // Sections are built by turning a point through 2 pi / sides.
    if (IsEmpty() || sides_ < 1 || !(scale_ > 0) || !(radius_ > 0) || !(innerRadius_ >= 0) || !(depth_ > 0) ||
        !(wall_ > 0) || !(chamfer_ >= 0))
        return false;

    sides = sides_;
    scale = scale_;
    radius = radius_;
    innerRadius = innerRadius_;
    // A plug needs a bore, so it is off when innerRadius is 0. A plug whose wall reaches
    // innerRadius + fit leaves no bore and is made solid, e.g. innerRadius 2, fit 0.2 and wall
    // 2.5.
    plug = plug_ && innerRadius_ != 0;
    solid = solid_ || (plug && wall_ >= innerRadius_ + fit_);
    depth = depth_;
    wall = wall_;
    chamfer = chamfer_;
    fit = fit_;
    // The stages below reach the output vectors through these pointers.
    pLines = lines;
    pLineEnds = lineEnds;
    pHubs = hubs;
    pHubLines = hubLines;

    try {
        // pipeOfEdge stays -1 for a strut that gets no pipe. The setbacks are reset because a
        // strut end is written only when its vertex lists the strut.
        pipeOfEdge.assign(edges.size(), -1);
        for (SEdge& e : edges) {
            e.connSetback[0] = e.connSetback[1] = 0;
            e.pipeSetback[0] = e.pipeSetback[1] = 0;
        }
        // The order matters: setbacks must be final, including RemoveShortPipe's zeroing, before
        // VtxToConn skips zeroed ends, and EdgeToPipe must fill pipeOfEdge before PrepareIndex
        // reads it.
        for (const SVertex& v : vertices) CalcVtx(v);
        RemoveShortPipe();
        for (const SVertex& v : vertices) VtxToConn(v);
        for (const SEdge& e : edges) EdgeToPipe(e);
        PrepareIndex();
    } catch (const std::bad_alloc&) {
        lines->clear();
        lineEnds->clear();
        hubs->clear();
        hubs->shrink_to_fit();
        hubLines->clear();
        hubLines->shrink_to_fit();
        std::cerr << "Insufficient memory.\n";
        return false;
    }
    return !lines->empty();
}

void CPipeMesh<float>::CalcVtx(const SVertex& v)
{
    const size_t m = v.edges.size();
    // A point without struts gets no setbacks.
    if (m == 0) return;
    std::vector<CPt3D<float>> dir(m);
    for (size_t i = 0; i < m; ++i) {
        const SEdge& e = edges[static_cast<size_t>(v.edges[i])];
        const SVertex* other = e.a == &v ? e.b : e.a;
        dir[i] = other->pos - v.pos;
    }
    // theta is the smallest angle between any two struts at the point. With a single strut it
    // stays 2 pi, tan(pi) is about zero and f clamps to 0.001, so both setbacks become 1000 times
    // their radius.
    double theta = 2 * kPi;
    for (size_t i = 0; i < m; ++i)
        for (size_t j = i + 1; j < m; ++j) theta = std::min(theta, Angle(dir[i], dir[j]));
    // r / tan(theta / 2) is where two cylinders of radius r meeting at theta stop touching. At 90
    // degrees f = 1 and the setback equals the radius; at 60 degrees f = 0.577 and it is 1.73
    // times the radius; wider angles clamp f to 1.
    const double f = std::max(0.001, std::min(1.0, std::tan(theta / 2)));
    // Without a plug the socket wraps the pipe, so the connector setback includes the wall.
    const double conn = (radius + (plug ? 0.0 : wall)) / f;
    const double pipe = radius / f;
    for (int id : v.edges) {
        SEdge& e = edges[static_cast<size_t>(id)];
        // Both setback pairs are indexed by which end of the strut lies at this point.
        const int end = EndAt(e, v);
        e.connSetback[end] = conn;
        e.pipeSetback[end] = pipe;
    }
}

void CPipeMesh<float>::RemoveShortPipe()
{
    for (SEdge& e : edges) {
        const double len = Distance(e.a->pos, e.b->pos) * scale;
        // Lengths are in output units. A strut is kept only if both connectors plus a socket depth
        // at each end fit inside it: depth 10 with setbacks 6 and 6 needs more than 32. Zeroing
        // both ends removes the strut's pipe and sockets.
        if (2 * depth + e.connSetback[0] + e.connSetback[1] >= len) {
            e.connSetback[0] = e.connSetback[1] = 0;
            e.pipeSetback[0] = e.pipeSetback[1] = 0;
        }
    }
}

void CPipeMesh<float>::EdgeToPipe(const SEdge& e)
{
    // Skips the struts that RemoveShortPipe zeroed.
    if (e.pipeSetback[0] == 0 || e.pipeSetback[1] == 0) return;
    const CPt3D<float> A = Scaled(e.a->pos, scale), B = Scaled(e.b->pos, scale);
    // S lies pipeSetback[0] from A toward B and E lies pipeSetback[1] short of B, so the pipe runs
    // between the two connectors.
    const CPt3D<float> S = A + Times(B - A, e.pipeSetback[0] / Distance(A, B));
    const double lbs = Distance(B, S);
    const CPt3D<float> E = S + Times(B - S, (lbs - e.pipeSetback[1]) / lbs);
    // The pipe's index is recorded so PrepareIndex can list it under each hub.
    pipeOfEdge[static_cast<size_t>(&e - edges.data())] = static_cast<int>(pLines->size());
    pLines->emplace_back(S, E);
}

void CPipeMesh<float>::PrepareIndex()
{
    pLineEnds->resize(pLines->size());
    pHubLines->assign(pHubs->size(), std::vector<int>());
    if (vertices.empty() || edges.empty() || pLines->empty() || pHubs->empty()) return;
    size_t next = 0;
    // Edges are walked in the same order and with the same skip test as EdgeToPipe, so the n-th
    // kept edge matches pipe n; its vertex indices come from pointer differences into vertices.
    for (const SEdge& e : edges) {
        if (e.pipeSetback[0] == 0 || e.pipeSetback[1] == 0) continue;
        if (next >= pLineEnds->size()) break;
        (*pLineEnds)[next++] =
            CPt2D<int>(static_cast<int>(e.a - vertices.data()), static_cast<int>(e.b - vertices.data()));
    }
    // VtxToConn pushes one soup per vertex; a hub left empty lists no pipes.
    const size_t nv = std::min(vertices.size(), pHubs->size());
    for (size_t i = 0; i < nv; ++i) {
        if ((*pHubs)[i].empty()) continue;
        for (int id : vertices[i].edges) {
            const SEdge& e = edges[static_cast<size_t>(id)];
            if (e.pipeSetback[0] > 0 && e.pipeSetback[1] > 0)
                (*pHubLines)[i].push_back(pipeOfEdge[static_cast<size_t>(id)]);
        }
    }
}

void CPipeMesh<float>::GenEndSec(const SVertex& v, double r, bool full, std::vector<CPt3D<float>>* sec) const
{
    sec->clear();
    const CPt3D<float> V = Scaled(v.pos, scale);
    for (int id : v.edges) {
        const SEdge& e = edges[static_cast<size_t>(id)];
        const int end = EndAt(e, v);
        // Ends removed by RemoveShortPipe are skipped, so the section blocks cover only the kept
        // struts, in v.edges order.
        if (e.connSetback[end] == 0) continue;
        const SVertex* other = end == 0 ? e.b : e.a;
        const CPt3D<float> W = Scaled(other->pos, scale);
        const CPt3D<float> D = W - V;
        const double L = D.Norm();
        const CPt3D<float> C1 = V + Times(D, r / L);
        // c is the distance from the vertex to the section plane. A non-full section is pulled
        // back toward the vertex by wall - fit with a plug, or by wall + fit without one.
        double c = e.connSetback[end] * 1.001;
        if (!full) c -= plug ? wall - fit : fit + wall;
        const CPt3D<float> C = V + Times(D, c / L);
        CPt3D<float> u(D.y - D.z, D.z - D.x, D.x - D.y);
        // A strut along (1, 1, 1) has no cross product with it; (1, 0, 0)
        // then gives a perpendicular direction.
        if (u.x == 0 && u.y == 0 && u.z == 0) u = CPt3D<float>(0, D.z, -D.y);
        u.Normalize();
        CPt3D<float> axis = D;
        axis.Normalize();
        // Each strut adds a block of sides + 1 points: a centre just past the plane, then the
        // ring. C1 lies r along the strut, so turning V a quarter turn about u through C1 gives a
        // point r off the strut, which is then shifted onto the plane at C.
        sec->push_back(C + Times(C - V, 0.001));
        CPt3D<float> first = V;
        first.Rotate(-kPi / 2, u, C1);
        first += C - C1;
        // The first ring point is turned by a tiny angle, and the other ring points are spaced 2
        // pi / sides from it around the strut.
        first.Rotate(0.001, axis, C);
        sec->push_back(first);
        for (int j = 1; j < sides; ++j) {
            CPt3D<float> p = first;
            p.Rotate(j * 2 * kPi / sides, axis, C);
            sec->push_back(p);
        }
    }
}

void CPipeMesh<float>::GenSphere(const SVertex& v, double r, std::vector<CPt3D<float>>* pts) const
{
    pts->resize(kSpherePts);
    const CPt3D<float> V = Scaled(v.pos, scale);
    const double deg = kPi / 180;
    // Latitudes run from -85 to 85 degrees in steps of 10 and longitudes in 36 steps of 10,
    // filling all 648 points; the poles are left out.
    for (int i = 0; i < 18; ++i) {
        const double phi = (i - 8.5) * 10 * deg;
        for (int j = 0; j < 36; ++j) {
            const double lambda = j * 10 * deg;
            const CPt3D<float> off(static_cast<float>(r * std::cos(lambda) * std::cos(phi)),
                                   static_cast<float>(r * std::sin(lambda) * std::cos(phi)),
                                   static_cast<float>(r * std::sin(phi)));
            (*pts)[static_cast<size_t>(i * 36 + j)] = V + off;
        }
    }
}

void CPipeMesh<float>::GenTri(const CPt3D<float>& p0, const CPt3D<float>& p1, const CPt3D<float>& p2,
                              std::vector<float>* soup) const
{
    const float t[9] = {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z};
    soup->insert(soup->end(), t, t + 9);
}

void CPipeMesh<float>::GenQuad(const CPt3D<float>& p0, const CPt3D<float>& p1, const CPt3D<float>& p2,
                               const CPt3D<float>& p3, std::vector<float>* soup) const
{
    // Both triangles keep the winding p0, p1, p2, p3.
    GenTri(p0, p1, p2, soup);
    GenTri(p0, p2, p3, soup);
}

void CPipeMesh<float>::GenRing(const CPt3D<float>* A, const CPt3D<float>* B, int n, const CPt3D<float>& tA,
                               const CPt3D<float>& tB, std::vector<float>* soup) const
{
    for (int i = 0; i < n; ++i) {
        // The last quad joins ring point n - 1 back to point 0, closing the band.
        const int k = i + 1 < n ? i + 1 : 0;
        GenQuad(A[i] + tA, A[k] + tA, B[k] + tB, B[i] + tB, soup);
    }
}

void CPipeMesh<float>::GenWall(const CPt3D<float>* A, int n, bool flag, const CPt3D<float>& t,
                               std::vector<float>* soup) const
{
    for (int i = 0; i < n; ++i) {
        const int k = i + 1 < n ? i + 1 : 0;
        // flag reverses the quad winding.
        if (flag)
            GenQuad(A[i], A[i] + t, A[k] + t, A[k], soup);
        else
            GenQuad(A[i], A[k], A[k] + t, A[i] + t, soup);
    }
}

void CPipeMesh<float>::GenDisk(const CPt3D<float>* A, int n, const CPt3D<float>& t,
                               std::vector<float>* soup) const
{
    // A fan from the first point, giving n - 2 triangles.
    for (int k = 2; k < n; ++k) GenTri(A[0] + t, A[k - 1] + t, A[k] + t, soup);
}

void CPipeMesh<float>::VtxToConn(const SVertex& v)
{
    // One soup is appended per vertex before any early return, so hub i belongs to vertex i; a
    // return below leaves that soup empty or partial.
    pHubs->emplace_back();
    std::vector<float>& soup = pHubs->back();
    const int vi = static_cast<int>(&v - vertices.data());

    // The chamfer is capped at half the wall, or for a solid plug at half of innerRadius + fit and
    // at half the depth.
    const double s =
        plug && solid ? std::min({chamfer, (innerRadius + fit) / 2, depth / 2}) : std::min(chamfer, wall / 2);
    double r[4];
    // Pass p uses section radius r[p]; without a plug r[3] is unused. Example without a plug:
    // radius 5, wall 2, fit 0.2 and chamfer 1 give 7, 4.8 and 5.8.
    if (plug) {
        r[0] = radius;
        r[1] = innerRadius - wall + fit;
        r[2] = innerRadius + fit;
        r[3] = r[2] - s;
    } else {
        r[0] = radius + wall;
        r[1] = radius - fit;
        r[2] = r[1] + s;
        r[3] = 0;
    }
    const int passes = plug ? 4 : 3;
    // Each strut's section in sec takes sides + 1 points, its centre first.
    const int per = sides + 1;
    std::vector<CPt3D<float>> R[4];
    std::vector<CPt3D<float>> sec, pts;
    std::vector<int> tri;
    // Seeded from the vertex so that the same model always gives the same
    // hubs; each failed hull attempt draws a new permutation.
    std::mt19937 rng(static_cast<std::mt19937::result_type>(vi));

    for (int p = 0; p < passes; ++p) {
        // Only the outer pass, and the inner pass of a hollow hub, become hulls; the other passes
        // only supply ring points. The inner pass is pulled back unless the hub is solid.
        const bool hull = p == 0 || (p == 1 && !solid);
        const bool full = p != 1 || solid;
        GenEndSec(v, r[p], full, &sec);
        if (sec.empty()) return;
        const int nsec = static_cast<int>(sec.size()) / per;
        for (int k = 0; k < nsec; ++k)
            R[p].insert(R[p].end(), sec.begin() + k * per + 1, sec.begin() + (k + 1) * per);
        if (!hull) continue;

        GenSphere(v, 0.99 * r[p], &pts);
        pts.insert(pts.end(), sec.begin(), sec.end());
        // The hull of a sphere of 0.99 r around the vertex and all the sections forms the rounded
        // hub body.
        int ntri = ConvexHull(pts.data(), static_cast<int>(pts.size()), &tri);
        if (ntri == 0) {
            // On failure each section ring is shuffled with a Fisher-Yates pass and the hull
            // retried, up to sides / 3 times; 8 sides allow 2 retries. If every retry fails, the
            // hub is abandoned.
            const int attempts = sides >= 3 ? sides / 3 : 0;
            for (int a = 0; a < attempts && ntri == 0; ++a) {
                for (int k = 0; k < nsec; ++k) {
                    // Points after the sphere's 648 are the sections; the + 1 skips each block's
                    // centre.
                    CPt3D<float>* ring = pts.data() + kSpherePts + k * per + 1;
                    for (int q = 0; q < sides - 1; ++q) {
                        std::uniform_int_distribution<int> pick(q, sides - 1);
                        const int w = pick(rng);
                        if (w != q) std::swap(ring[q], ring[w]);
                    }
                }
                ntri = ConvexHull(pts.data(), static_cast<int>(pts.size()), &tri);
            }
            if (ntri == 0) return;
        }
        // Reversing the whole index list flips every triangle's winding, so the inner hull faces
        // the other way.
        if (p == 1) std::reverse(tri.begin(), tri.end());
        for (size_t t = 0; t + 2 < tri.size(); t += 3) {
            const int i0 = tri[t], i1 = tri[t + 1], i2 = tri[t + 2];
            // A triangle whose three points all come from one strut's section lies on that section
            // and is dropped. This leaves the opening that the per-strut rings below close.
            if (i0 >= kSpherePts && i1 >= kSpherePts && i2 >= kSpherePts) {
                const int s0 = (i0 - kSpherePts) / per;
                if ((i1 - kSpherePts) / per == s0 && (i2 - kSpherePts) / per == s0) continue;
            }
            GenTri(pts[static_cast<size_t>(i0)], pts[static_cast<size_t>(i1)], pts[static_cast<size_t>(i2)],
                   &soup);
        }
    }

    const CPt3D<float> zero;
    // k counts only the kept struts, matching the block order in R.
    int k = 0;
    for (int id : v.edges) {
        const SEdge& e = edges[static_cast<size_t>(id)];
        const int end = EndAt(e, v);
        if (e.connSetback[end] == 0) continue;
        const SVertex* other = end == 0 ? e.b : e.a;
        CPt3D<float> d = other->pos - v.pos;
        d.Normalize();
        const double cs = e.connSetback[end], ps = e.pipeSetback[end];
        const CPt3D<float>* R0 = R[0].data() + k * sides;
        const CPt3D<float>* R1 = R[1].data() + k * sides;
        const CPt3D<float>* R2 = R[2].data() + k * sides;
        ++k;
        if (!plug) {
            // o is how far the connector start lies beyond the pipe start, wall / f.
            const double o = cs - ps;
            CPt3D<float> T, Tb;
            // A socket no deeper than o never reaches the pipe, so only a hollow hub gets its bore
            // wall. Otherwise T carries the outer ring from about cs to ps + depth from the
            // vertex. Tb moves the bore ring with it, further for a hollow hub and back by the
            // chamfer when that fits.
            if (depth <= o) {
                if (!solid) {
                    Tb = Times(d, wall + fit);
                    GenWall(R1, sides, true, Tb, &soup);
                }
            } else {
                T = Times(d, ps + depth - cs);
                Tb = T;
                if (!solid) Tb += Times(d, wall + fit);
                if (s < depth - o) Tb -= Times(d, s);
                GenWall(R0, sides, false, T, &soup);
                GenWall(R1, sides, true, Tb, &soup);
                if (s < depth - o) GenRing(R2, R1, sides, T, Tb, &soup);
            }
            // When the chamfer does not fit past the connector, the mouth is a flat ring down to
            // the bore; otherwise it runs to the chamfer ring.
            if (depth - o <= s)
                GenRing(R0, R1, sides, T, Tb, &soup);
            else
                GenRing(R0, R2, sides, T, T, &soup);
            // A solid hub closes the bore at h = ps - fit from the vertex, fit short of the pipe
            // start. When the section lies beyond h it adds a wall back to h, then closes the bore
            // with a disk.
            if (solid) {
                const double h = ps - fit;
                CPt3D<float> Tc;
                if (cs > h) {
                    Tc = Times(d, h - cs);
                    GenWall(R1, sides, false, Tc, &soup);
                }
                GenDisk(R1, sides, Tc, &soup);
            }
        } else {
            const CPt3D<float>* R3 = R[3].data() + (k - 1) * sides;
            // The plug runs depth past the section: a side wall to depth - s, a chamfer ring
            // shrinking by s, then a disk for a solid plug, or a bore wall and closing ring for a
            // hollow one.
            const CPt3D<float> T = Times(d, depth - s), Tb = Times(d, depth);
            GenRing(R0, R2, sides, zero, zero, &soup);
            GenWall(R2, sides, false, T, &soup);
            if (s > 0) GenRing(R2, R3, sides, T, Tb, &soup);
            if (!solid) {
                const CPt3D<float> Tb2 = Times(d, depth + wall - fit);
                GenWall(R1, sides, true, Tb2, &soup);
                GenRing(R3, R1, sides, Tb, Tb2, &soup);
            } else {
                GenDisk(R3, sides, Tb, &soup);
            }
        }
    }
}

} // namespace VOQ
