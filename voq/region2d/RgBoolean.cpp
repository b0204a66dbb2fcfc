/*
 * Converts polygons, regions and polylines into clipper paths of doubles, runs one clipper
 * operation, and converts the solution back into T polygons, nesting them into regions where the
 * result is an area. ToPath, PolygonPaths and RegionGroups share two accumulators passed by
 * pointer. m is the largest absolute coordinate seen, and it must be complete before ClipPrecision
 * sizes the clipper. r is the signed area of the first rim of non-zero area, and every later rim
 * is turned to match it. Each public call catches std::exception, reports through Failed and
 * returns -1, and swaps its result into the output only after the clipper succeeds.
 */
#include "voq/region2d/RgBoolean.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include "voq/region2d/Area2.h"
#include "voq/region2d/Clipper.h"
#include "voq/region2d/GenerateRing.h"

namespace VOQ {

namespace {

template <class T> using Polys = std::vector<std::vector<CPt2D<T>>>;

// The rim as a clipper path; *m grows to its largest absolute coordinate.
template <class T> PathD ToPath(const std::vector<CPt2D<T>>& rim, double* m)
{
    PathD p;
    p.reserve(rim.size());
    // Every vertex passes through double, so m works the same for int, float and double; the
    // vertices (3,-7) and (-2,5) raise m to at least 7.
    for (const CPt2D<T>& q : rim) {
        const double x = static_cast<double>(q.x), y = static_cast<double>(q.y);
        *m = std::max(*m, std::max(std::fabs(x), std::fabs(y)));
        p.emplace_back(x, y);
    }
    return p;
}

template <class T> double RimArea2(const std::vector<CPt2D<T>>& rim)
{
    // Callers in this file use only the sign of this value, and whether it is zero.
    return Area2<T>(rim.data(), static_cast<int>(rim.size()));
}

// Appends the non-empty polygons as paths, each turned to run as the first
// polygon of non-zero area (the reference *r, 0 while unset).
template <class T> void PolygonPaths(const Polys<T>& polys, double* r, double* m, PathsD* out)
{
    for (const std::vector<CPt2D<T>>& p : polys) {
        // Empty polygons never set r and never reach the clipper.
        if (p.empty()) continue;
        out->push_back(ToPath(p, m));
        const double a = RimArea2(p);
        // A zero-area polygon leaves r at 0, so the next polygon becomes the reference. A polygon
        // of opposite sign is reversed in the copy only; with r = 12 and a = -5 the product is -60
        // < 0, so the path is reversed.
        if (*r == 0.0)
            *r = a;
        else if (a * *r < 0.0)
            std::reverse(out->back().begin(), out->back().end());
    }
}

// One path group per region with a non-empty outer rim: the outer rim turned
// to run as the reference *r (set by the first outer rim of non-zero area),
// then its non-empty holes turned against it.
template <class T>
void RegionGroups(const std::vector<CRing2D<T>>& rgs, double* r, double* m, std::vector<PathsD>* groups)
{
    for (const CRing2D<T>& rg : rgs) {
        // An empty outer rim drops the whole region, holes included.
        if (rg.ORim().empty()) continue;
        PathsD g;
        g.push_back(ToPath(rg.ORim(), m));
        const double a = RimArea2(rg.ORim());
        if (*r == 0.0)
            *r = a;
        else if (a * *r < 0.0)
            std::reverse(g.back().begin(), g.back().end());
        for (const std::vector<CPt2D<T>>& h : rg.AllIRim()) {
            if (h.empty()) continue;
            g.push_back(ToPath(h, m));
            // A hole with the same sign as r is reversed, so holes run against the outer rims and
            // their winding cancels under NonZero; while r is still 0 no hole is turned.
            if (RimArea2(h) * *r > 0.0) std::reverse(g.back().begin(), g.back().end());
        }
        groups->push_back(std::move(g));
    }
}

void Failed(const char* who) { std::cerr << '[' << who << "] Clipping failed.\n"; }

void Failed(const char* who, const std::exception& e) { std::cerr << '[' << who << "] " << e.what() << '\n'; }

} // namespace

template <class T> int UnionPolygon(std::vector<std::vector<CPt2D<T>>>* polys)
{
    try {
        PathsD paths;
        double r = 0.0, m = 0.0;
        PolygonPaths(*polys, &r, &m, &paths);
        // ClipPrecision is called only after every path has been scanned, so the precision covers
        // the largest coordinate of all inputs.
        ClipperD c(ClipPrecision(m));
        c.AddSubject(paths);
        PathsD sol;
        if (!c.Execute(ClipType::Union, FillRule::NonZero, sol)) {
            Failed("UnionPolygon");
            return -1;
        }
        Polys<T> result;
        ClipResultToPolygons<T>(3, sol, &result);
        // The swap happens only on success, so a failed or throwing run leaves *polys as it was.
        polys->swap(result);
    } catch (const std::exception& e) {
        Failed("UnionPolygon", e);
        return -1;
    }
    return static_cast<int>(polys->size());
}

template <class T>
int InP1_NotInP2(const std::vector<std::vector<CPt2D<T>>>& p1, const std::vector<std::vector<CPt2D<T>>>& p2,
                 std::vector<CRing2D<T>>* out)
{
    try {
        PathsD subj, clip;
        double r = 0.0, m = 0.0;
        PolygonPaths(p1, &r, &m, &subj);
        // Both operands share r, so p2's polygons are turned to p1's reference; when p1 has no
        // polygon of non-zero area, the first such polygon of p2 sets r.
        PolygonPaths(p2, &r, &m, &clip);
        ClipperD c(ClipPrecision(m));
        c.AddSubject(subj);
        c.AddClip(clip);
        PathsD sol;
        if (!c.Execute(ClipType::Difference, FillRule::NonZero, sol)) {
            Failed("InP1_NotInP2");
            return -1;
        }
        Polys<T> polys;
        ClipResultToPolygons<T>(3, sol, &polys);
        std::vector<CRing2D<T>> rgs;
        // GenerateRing nests the resulting outlines into regions with holes.
        GenerateRing<T>(&polys, &rgs);
        out->swap(rgs);
    } catch (const std::exception& e) {
        Failed("InP1_NotInP2", e);
        return -1;
    }
    return static_cast<int>(out->size());
}

template <class T> int UnionRing(std::vector<CRing2D<T>>* rings)
{
    try {
        std::vector<PathsD> groups;
        double r = 0.0, m = 0.0;
        RegionGroups(*rings, &r, &m, &groups);
        ClipperD c(ClipPrecision(m));
        // Each region group is added as a clip path, and no subject is added.
        for (const PathsD& g : groups) c.AddClip(g);
        PathsD sol;
        if (!c.Execute(ClipType::Union, FillRule::NonZero, sol)) {
            Failed("UnionRing");
            return -1;
        }
        Polys<T> polys;
        ClipResultToPolygons<T>(3, sol, &polys);
        std::vector<CRing2D<T>> result;
        GenerateRing<T>(&polys, &result);
        rings->swap(result);
    } catch (const std::exception& e) {
        Failed("UnionRing", e);
        return -1;
    }
    return static_cast<int>(rings->size());
}

namespace {

// Runs the difference of the subject groups minus the clip groups and nests
// the result into *out; -1 with *out untouched on failure.
template <class T>
int RunDifference(const std::vector<PathsD>& subj, const std::vector<PathsD>& clip, double m, bool clip_first,
                  std::vector<CRing2D<T>>* out)
{
    ClipperD c(ClipPrecision(m));
    // The two branches differ only in the order in which the groups are added to the clipper.
    if (clip_first) {
        for (const PathsD& g : clip) c.AddClip(g);
        for (const PathsD& g : subj) c.AddSubject(g);
    } else {
        for (const PathsD& g : subj) c.AddSubject(g);
        for (const PathsD& g : clip) c.AddClip(g);
    }
    PathsD sol;
    if (!c.Execute(ClipType::Difference, FillRule::NonZero, sol)) {
        Failed("InR1_NotInR2");
        return -1;
    }
    Polys<T> polys;
    ClipResultToPolygons<T>(3, sol, &polys);
    std::vector<CRing2D<T>> result;
    GenerateRing<T>(&polys, &result);
    out->swap(result);
    return static_cast<int>(out->size());
}

} // namespace

template <class T>
int InR1_NotInR2(const CRing2D<T>& r1, const std::vector<CRing2D<T>>& r2s, std::vector<CRing2D<T>>* out)
{
    try {
        std::vector<PathsD> subj, clip;
        double m = 0.0, rs = 0.0, rc = 0.0;
        // r1 is wrapped in a one-element vector so RegionGroups can be reused. rs and rc are
        // separate references, so r2s is turned against its own first outer rim, not against r1.
        RegionGroups(std::vector<CRing2D<T>>(1, r1), &rs, &m, &subj);
        RegionGroups(r2s, &rc, &m, &clip);
        return RunDifference(subj, clip, m, true, out);
    } catch (const std::exception& e) {
        Failed("InR1_NotInR2", e);
        return -1;
    }
}

template <class T>
int InR1_NotInR2(const std::vector<CRing2D<T>>& r1s, const std::vector<CRing2D<T>>& r2s,
                 std::vector<CRing2D<T>>* out)
{
    try {
        std::vector<PathsD> subj, clip;
        double m = 0.0, r = 0.0;
        // One shared r turns r1s and r2s to the same reference.
        RegionGroups(r1s, &r, &m, &subj);
        RegionGroups(r2s, &r, &m, &clip);
        return RunDifference(subj, clip, m, false, out);
    } catch (const std::exception& e) {
        Failed("InR1_NotInR2", e);
        return -1;
    }
}

namespace {

// The clip paths of one region: nothing for an empty outer rim, else the
// outer rim and its non-empty holes as they run.
template <class T> PathsD RegionClip(const CRing2D<T>& rg, double* m)
{
    PathsD g;
    // Holes are not turned here, because ClipPolylines fills by EvenOdd, which ignores direction.
    if (rg.ORim().empty()) return g;
    g.push_back(ToPath(rg.ORim(), m));
    for (const std::vector<CPt2D<T>>& h : rg.AllIRim())
        if (!h.empty()) g.push_back(ToPath(h, m));
    return g;
}

template <class T> int ClipPolylines(bool inside, Polys<T>* pylns, const std::vector<PathsD>& clips, double m)
{
    PathsD subj;
    for (const std::vector<CPt2D<T>>& p : *pylns)
        if (!p.empty()) subj.push_back(ToPath(p, &m));
    ClipperD c(ClipPrecision(m));
    for (const PathsD& g : clips) c.AddClip(g);
    // Each polyline is added as its own open subject.
    for (const PathD& p : subj) c.AddOpenSubject(PathsD(1, p));
    PathsD closed, open;
    // Intersection keeps the inside pieces and Difference the outside ones. Only the open output
    // holds the cut polylines; closed is not read.
    if (!c.Execute(inside ? ClipType::Intersection : ClipType::Difference, FillRule::EvenOdd, closed, open)) {
        Failed("ClipPylnByRg");
        return -1;
    }
    Polys<T> result;
    ClipResultToPolygons<T>(2, open, &result);
    pylns->swap(result);
    return static_cast<int>(pylns->size());
}

} // namespace

template <class T>
int ClipPylnByRg(bool inside, std::vector<std::vector<CPt2D<T>>>* pylns, const CRing2D<T>& rg)
{
    try {
        double m = 0.0;
        // A region with an empty outer rim gives one empty clip group.
        std::vector<PathsD> clips(1, RegionClip(rg, &m));
        return ClipPolylines(inside, pylns, clips, m);
    } catch (const std::exception& e) {
        Failed("ClipPylnByRg", e);
        return -1;
    }
}

template <class T>
int ClipPylnByRg(bool inside, std::vector<std::vector<CPt2D<T>>>* pylns, const std::vector<CRing2D<T>>& rgs)
{
    try {
        double m = 0.0;
        std::vector<PathsD> clips;
        for (const CRing2D<T>& rg : rgs) {
            PathsD g = RegionClip(rg, &m);
            // Regions with an empty outer rim add no group at all.
            if (!g.empty()) clips.push_back(std::move(g));
        }
        return ClipPolylines(inside, pylns, clips, m);
    } catch (const std::exception& e) {
        Failed("ClipPylnByRg", e);
        return -1;
    }
}

// Explicit instantiations; the one-region ClipPylnByRg exists only for float.
#define VOQ_POLY_BOOLEAN(T)                                                                                  \
    template int UnionPolygon<T>(std::vector<std::vector<CPt2D<T>>>*);                                       \
    template int InP1_NotInP2<T>(const std::vector<std::vector<CPt2D<T>>>&,                                  \
                                 const std::vector<std::vector<CPt2D<T>>>&, std::vector<CRing2D<T>>*);
#define VOQ_RING_BOOLEAN(T)                                                                                  \
    template int UnionRing<T>(std::vector<CRing2D<T>>*);                                                     \
    template int InR1_NotInR2<T>(const CRing2D<T>&, const std::vector<CRing2D<T>>&,                          \
                                 std::vector<CRing2D<T>>*);                                                  \
    template int InR1_NotInR2<T>(const std::vector<CRing2D<T>>&, const std::vector<CRing2D<T>>&,             \
                                 std::vector<CRing2D<T>>*);                                                  \
    template int ClipPylnByRg<T>(bool, std::vector<std::vector<CPt2D<T>>>*, const std::vector<CRing2D<T>>&);

VOQ_POLY_BOOLEAN(int)
VOQ_POLY_BOOLEAN(float)
VOQ_POLY_BOOLEAN(double)
VOQ_RING_BOOLEAN(float)
VOQ_RING_BOOLEAN(double)
template int ClipPylnByRg<float>(bool, std::vector<std::vector<CPt2D<float>>>*, const CRing2D<float>&);

#undef VOQ_POLY_BOOLEAN
#undef VOQ_RING_BOOLEAN

} // namespace VOQ
