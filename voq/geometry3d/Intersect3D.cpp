/*
 * Cuts simple 3D figures against planes, boxes and polygons, and classifies a point against a
 * triangle soup. Each operation is built on a segment-plane test, either IntsecSegPl or its double
 * copy SegPlDouble, and only results of 1 or more count as crossings. IntsecLnCube gathers face
 * crossings, while IntsecTriPl and IntsecCubePl gather edge crossings. IntsecSegPy projects a
 * plane crossing to 2D for PointInPolygon. PointInMesh casts RayEnd probes through IntsecSegPy and
 * decides by parity.
 */
#include "voq/geometry3d/Intersect3D.h"

#include <algorithm>
#include <cmath>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Hull.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Vector3D.h"

namespace VOQ {

namespace {

// Squared distance, used only to compare distances, so no square root is taken. The differences
// are taken in double, so int coordinates cannot overflow here.
template <class T> double Dist2(const CPt3D<T>& a, const CPt3D<T>& b)
{
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
                 dz = static_cast<double>(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The segment-plane test of IntsecSegPl carried out in double.
int SegPlDouble(const CPt3D<double>& s, const CPt3D<double>& e, const CPt3D<double>& n,
                const CPt3D<double>& p, CPt3D<double>* out)
{
    // -2 means nothing can be decided: the segment has no length or the plane has no normal.
    if (s == e || (n.x == 0 && n.y == 0 && n.z == 0)) return -2;
    auto dot = [](const CPt3D<double>& a, const CPt3D<double>& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    };
    // d0 and d1 are the signed distances, scaled by |n|, from the start and the end to the plane.
    const double d0 = dot(n, p - s), d1 = dot(n, p - e);
    if (d0 == 0 && d1 == 0) return -1;
    // Both ends strictly on one side gives 0.
    if (d0 * d1 > 0) return 0;
    // An end lying on the plane is returned exactly, not by interpolation: 3 for the start, 5 for
    // the end.
    if (d0 == 0) {
        *out = s;
        return 3;
    }
    if (d1 == 0) {
        *out = e;
        return 5;
    }
    const CPt3D<double> d = e - s;
    const double den = dot(n, d);
    // After the checks above, d0 and d1 have opposite signs, so den = d0 - d1 is zero only through
    // rounding; this guard stops a division by zero.
    if (den == 0) return 0;
    // For example, s=(0,0,0), e=(0,0,4), n=(0,0,1), p=(0,0,1) gives d0=1, d1=-3, den=4 and t=0.25,
    // so the crossing is (0,0,1).
    const double t = d0 / den;
    *out = CPt3D<double>(s.x + d.x * t, s.y + d.y * t, s.z + d.z * t);
    return 1;
}

// The end of probe ray d (0..23) from q: one unit beyond a face of the box,
// tilted by one unit along another axis.
template <class T> CPt3D<T> RayEnd(int d, const CCube<T>& box, const CPt3D<T>& q)
{
    const T x = q.x, y = q.y, z = q.z;
    const T one = 1;
    // The tilt is added on the two axes other than the face's axis, so no probe runs parallel to
    // an axis. For example, d=5 uses tilt {0,1} on face 1 and gives (x, y+1, back+1).
    const T tilt[4][2] = {{one, 0}, {0, one}, {-one, 0}, {0, -one}};
    const T* t = tilt[d % 4];
    switch (d / 4) {
    case 0: return CPt3D<T>(x + t[0], y + t[1], box.front - one);
    case 1: return CPt3D<T>(x + t[0], y + t[1], box.back + one);
    case 2: return CPt3D<T>(x + t[0], box.top - one, z + t[1]);
    case 3: return CPt3D<T>(x + t[0], box.bottom + one, z + t[1]);
    case 4: return CPt3D<T>(box.left - one, y + t[0], z + t[1]);
    default: return CPt3D<T>(box.right + one, y + t[0], z + t[1]);
    }
}

} // namespace

// Builds the same probe segment that PointInMesh casts for ray d.
template <class T> void GenRayLine(CLine3D<T>* seg, int d, const CCube<T>& box, const CPt3D<T>& p)
{
    seg->start = p;
    // Only the table's directions have a probe; any other leaves the segment
    // without length rather than reading past the table.
    seg->end = d >= 0 && d < 24 ? RayEnd(d, box, p) : p;
}

template <class T> bool IntsecLnCube(const CCube<int>& box, CLine3D<T>* line)
{
    const T lo[3] = {static_cast<T>(box.left), static_cast<T>(box.top), static_cast<T>(box.front)};
    // The upper bounds are the exclusive limits minus one. For example, left 0 and right 10 give x
    // in [0, 9].
    const T hi[3] = {static_cast<T>(box.right - 1), static_cast<T>(box.bottom - 1),
                     static_cast<T>(box.back - 1)};
    auto coord = [](const CPt3D<T>& p, int k) { return k == 0 ? p.x : (k == 1 ? p.y : p.z); };
    auto within = [&](const CPt3D<T>& p, int k) { return lo[k] <= coord(p, k) && coord(p, k) <= hi[k]; };
    auto inside = [&](const CPt3D<T>& p) { return within(p, 0) && within(p, 1) && within(p, 2); };

    const bool sIn = inside(line->start), eIn = inside(line->end);
    // A segment wholly inside is already clipped.
    if (sIn && eIn) return true;

    std::vector<CPt3D<T>> xs;
    const CPt3D<T> minC(lo[0], lo[1], lo[2]), maxC(hi[0], hi[1], hi[2]);
    // For each axis, the planes through the min and max corners with that axis as normal are the
    // box's faces. A crossing counts only if its other two coordinates lie within the face.
    for (int axis = 0; axis < 3; ++axis) {
        const CPt3D<T> n(axis == 0 ? 1 : 0, axis == 1 ? 1 : 0, axis == 2 ? 1 : 0);
        for (const CPt3D<T>* q : {&minC, &maxC}) {
            CPt3D<T> x;
            if (IntsecSegPl(*line, n, *q, &x) < 1) continue;
            if (within(x, (axis + 1) % 3) && within(x, (axis + 2) % 3)) xs.push_back(x);
        }
    }
    // A segment passing through an edge or a corner is reported by several faces. Only the least
    // and greatest points in CPt3D's ordering are kept.
    if (xs.size() > 2) {
        std::sort(xs.begin(), xs.end());
        xs = {xs.front(), xs.back()};
    }
    // A corner or edge reported by several faces is one crossing.
    if (xs.size() == 2 && xs[0] == xs[1]) xs.pop_back();
    // Orders the two crossings so that xs[0] is the one nearer the start.
    if (xs.size() == 2 && Dist2(xs[1], line->start) < Dist2(xs[0], line->start)) std::swap(xs[0], xs[1]);
    // *line is written only after this point, so every false result leaves it unchanged.
    if (xs.empty()) return false;
    // A single crossing with both ends outside only touches the box. With one end inside, that
    // single crossing replaces the outside end.
    if (xs.size() == 1 && !sIn && !eIn) return false;
    if (!sIn) line->start = xs.front();
    if (!eIn) line->end = xs.back();
    return true;
}

// Each edge k runs from corner k to corner k+1, wrapping around, and is tested in double by
// SegPlDouble.
template <class T, class U>
bool IntsecTriPl(const CPt3D<T> tri[3], const CPt3D<T>& n, const CPt3D<T>& p, CLine3D<U>* out)
{
    int found = 0;
    for (int k = 0; k < 3; ++k) {
        CPt3D<T> x;
        if (SegPlDouble(tri[k], tri[(k + 1) % 3], n, p, &x) < 1) continue;
        const CPt3D<U> xf(static_cast<U>(x.x), static_cast<U>(x.y), static_cast<U>(x.z));
        // For a corner b on the plane, edge a-b yields b (code 5) and edge b-c yields b (code 3),
        // so start and end are both b.
        if (found == 0)
            out->start = xf;
        else if (found == 1)
            out->end = xf;
        else if (Dist2(xf, out->start) > Dist2(out->end, out->start))
            out->end = xf;
        ++found;
    }
    return found >= 2;
}

template <class T, class U>
bool IntsecCubePl(const CCube<T>& box, const CPt3D<U>& n, const CPt3D<U>& p, std::vector<CPt3D<U>>* out)
{
    out->clear();
    // The box limits are converted to U and used directly as corner coordinates, with no minus one
    // as in IntsecLnCube.
    const U L = box.left, Tp = box.top, F = box.front, R = box.right, B = box.bottom, K = box.back;
    // The first four edges lie on the front face, the next four on the back face, and the last
    // four join the two faces.
    const CPt3D<U> edges[12][2] = {
        {{L, Tp, F}, {R, Tp, F}}, {{L, B, F}, {R, B, F}},   {{L, Tp, F}, {L, B, F}}, {{R, Tp, F}, {R, B, F}},
        {{L, Tp, K}, {R, Tp, K}}, {{L, B, K}, {R, B, K}},   {{L, Tp, K}, {L, B, K}}, {{R, Tp, K}, {R, B, K}},
        {{L, Tp, F}, {L, Tp, K}}, {{R, Tp, F}, {R, Tp, K}}, {{L, B, F}, {L, B, K}},  {{R, B, F}, {R, B, K}},
    };
    std::vector<CPt3D<U>> xs;
    for (const auto& e : edges) {
        CPt3D<U> x;
        // Results below 1 are skipped: no crossing, an edge lying in the plane, or a degenerate
        // case.
        if (IntsecSegPl(CLine3D<U>(e[0], e[1]), n, p, &x) < 1) continue;
        // A corner on the plane is met on several edges; keep it once.
        if (std::find(xs.begin(), xs.end(), x) == xs.end()) xs.push_back(x);
    }
    if (xs.empty()) return false;

    // Drops the normal's largest coordinate so that the section does not flatten to a line. Ties
    // prefer dropping z, then y.
    const U ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    std::vector<CPt2D<U>> flat(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        if (az >= ax && az >= ay)
            flat[i] = CPt2D<U>(xs[i].x, xs[i].y);
        else if (ay >= ax && ay >= az)
            flat[i] = CPt2D<U>(xs[i].x, xs[i].z);
        else
            flat[i] = CPt2D<U>(xs[i].y, xs[i].z);
    }
    std::vector<int> idx;
    // ConvexHull returns indices into flat, and the 3D points are output in that hull order.
    ConvexHull(flat.data(), static_cast<int>(flat.size()), &idx);
    for (int i : idx) out->push_back(xs[static_cast<size_t>(i)]);
    return !out->empty();
}

template <class T, class U> int PointInMesh(const T* soup, int count, const CCube<T>& box, const CPt3D<U>& p)
{
    const CPt3D<T> q(static_cast<T>(p.x), static_cast<T>(p.y), static_cast<T>(p.z));
    // A point outside the box answers 0 without casting any probe.
    if (!box.PtIn(q)) return 0;
    // Only whole triangles count: count 20 gives 2.
    const int nTri = count / 9;
    if (soup == nullptr || nTri < 1) return 0;

    for (int d = 0; d < 24; ++d) {
        const CPt3D<T> ray[2] = {q, RayEnd(d, box, q)};
        // This is the probe's extent, used to skip triangles quickly.
        const T lo[3] = {std::min(ray[0].x, ray[1].x), std::min(ray[0].y, ray[1].y),
                         std::min(ray[0].z, ray[1].z)};
        const T hi[3] = {std::max(ray[0].x, ray[1].x), std::max(ray[0].y, ray[1].y),
                         std::max(ray[0].z, ray[1].z)};
        int crossings = 0;
        bool grazed = false;
        for (int t = 0; t < nTri && !grazed; ++t) {
            const T* v = soup + 9 * static_cast<size_t>(t);
            bool apart = false;
            // v[k], v[k+3] and v[k+6] are the k-th coordinates of the three corners. A triangle
            // lying wholly beyond the extent on any axis cannot meet the probe.
            for (int k = 0; k < 3 && !apart; ++k) {
                const T a = v[k], b = v[k + 3], c = v[k + 6];
                apart = (a < lo[k] && b < lo[k] && c < lo[k]) || (a > hi[k] && b > hi[k] && c > hi[k]);
            }
            if (apart) continue;
            const CPt3D<T> tri[3] = {CPt3D<T>(v[0], v[1], v[2]), CPt3D<T>(v[3], v[4], v[5]),
                                     CPt3D<T>(v[6], v[7], v[8])};
            CPt3D<T> x;
            // A code is 3k+j+1. Code 1 is a clean crossing of the interior. Codes 2, 5 and 8 put
            // the point itself in the interior, on an edge or on a vertex of the triangle. The
            // other codes touch an edge or vertex, or hit the probe's far end, which makes this
            // ray useless.
            switch (IntsecSegPy(ray, tri, 3, &x)) {
            case 1: ++crossings; break;
            case 2: return 2;
            case 5: return 3;
            case 8: return 4;
            case 3:
            case 4:
            case 6:
            case 7:
            case 9: grazed = true; break;
            default: break;
            }
        }
        // The first ray without a graze decides. For example, 3 crossings is odd, giving 1
        // (inside).
        if (!grazed) return crossings % 2 == 1 ? 1 : 0;
    }
    // Every one of the 24 probes grazed.
    return -1;
}

template <class T> int IntsecSegPy(const CPt3D<T> seg[2], const CPt3D<T>* poly, int n, CPt3D<T>* out)
{
    const CPt3D<T> nrm = NormalVector(poly, n);
    // The plane passes through poly[0]. Results 0, -1 and -2 are passed on unchanged.
    const int r = IntsecSegPl(CLine3D<T>(seg[0], seg[1]), nrm, poly[0], out);
    if (r <= 0) return r;

    // Projects by dropping the normal's largest coordinate, as IntsecCubePl does.
    const T ax = std::abs(nrm.x), ay = std::abs(nrm.y), az = std::abs(nrm.z);
    auto project = [&](const CPt3D<T>& q) {
        if (ax <= az && ay <= az) return CPt2D<T>(q.x, q.y);
        if (ax <= ay && ay >= az) return CPt2D<T>(q.x, q.z);
        return CPt2D<T>(q.y, q.z);
    };
    std::vector<CPt2D<T>> flat(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) flat[static_cast<size_t>(i)] = project(poly[i]);
    // l is 0 when outside, 1 inside, 2 on an edge, 3 on a vertex.
    const int l = PointInPolygon<T, T>(project(*out), flat.data(), n);
    if (l == 0) return 0;
    // For example, an edge hit (l=2) at the segment's end (r=5, j=2) gives 3*1+2+1=6.
    const int j = r == 1 ? 0 : (r == 3 ? 1 : 2);
    return 3 * (l - 1) + j + 1;
}

// Only these instantiations are compiled for use by other files.
template bool IntsecLnCube<float>(const CCube<int>&, CLine3D<float>*);
template bool IntsecTriPl<double, float>(const CPt3D<double>[3], const CPt3D<double>&, const CPt3D<double>&,
                                         CLine3D<float>*);
template bool IntsecCubePl<float, float>(const CCube<float>&, const CPt3D<float>&, const CPt3D<float>&,
                                         std::vector<CPt3D<float>>*);
template int PointInMesh<float, int>(const float*, int, const CCube<float>&, const CPt3D<int>&);
template int PointInMesh<float, float>(const float*, int, const CCube<float>&, const CPt3D<float>&);
template void GenRayLine<float>(CLine3D<float>*, int, const CCube<float>&, const CPt3D<float>&);
template int IntsecSegPy<float>(const CPt3D<float>[2], const CPt3D<float>*, int, CPt3D<float>*);

} // namespace VOQ
