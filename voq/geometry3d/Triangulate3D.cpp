// Triangulation of 3D polygon faces.
//
// The cut follows the ear clipping of the face projected onto its main
// coordinate plane (region2d/Triangulate.h), with three additions:
//   - shortcuts for the common faces, which give the clipper's own triangles
//     without its working state: a triangle, a quad whose projection is
//     convex or has one reflex corner, and a convex projection of up to
//     kSmall corners (the clipper's smallest-ear-first order replayed),
//     each only where every corner turns clearly beyond the rounding of the
//     clipper's float signs (nearly straight corners go to the clipper);
//   - a check of the clipper's triangles in 3D: their vector areas must add
//     up to the face's (Newell's) vector area, and a corner they leave out
//     must lie on the line of its neighbours, which fails where the
//     projection dropped or misread part of the face (corners that meet
//     only in the projection, corners closer than the float differences of
//     the clipper resolve, a projection that crosses itself, a face folded
//     back on itself);
//   - fallbacks where the check fails: corners that nearly coincide are
//     merged and put back afterwards as slivers, so the face keeps all its
//     corners and sides; a quad takes the diagonal whose triangles face the
//     same way; other faces are cut on the plane of their Newell normal, and
//     as a last resort as a fan from the best of up to 16 corners.
#include "voq/geometry3d/Triangulate3D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>

#include "voq/geometry2d/detail/Arith.h"
#include "voq/geometry3d/detail/Newell.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/Triangulate.h"

namespace VOQ {

namespace {

// Faces of up to this many corners are handled in fixed buffers.
constexpr int kSmall = 64;

// Corners closer than this share of the face's extent are merged in the
// fallback: float differences of the clipper cannot tell them apart from
// their neighbours reliably.
constexpr double kNearRel = 1e-6;

// Share of the summed vector areas by which the triangles' total may differ
// from the face's: double rounding of float input, far below any triangle
// that matters.
constexpr double kCoverRel = 1e-9;

// Share of the projection's squared span that every turn of a face must
// exceed for the shortcuts: a cross product of float differences is off by
// at most about 2.4e-7 of it, so beyond this margin every sign the clipper
// takes (turns, ear corners, crossings: all signs of triangles of corners,
// the smallest of which, in a convex face or a quad, has consecutive
// corners) comes out as the exact one, and the shortcuts pick its ears.
// Faces with flatter corners are left to the clipper itself.
constexpr double kTurnMargin = 1e-5;

using V3 = CPt3D<double>;

template <class T> inline V3 Diff(const CPt3D<T>& a, const CPt3D<T>& b)
{
    return V3(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y, static_cast<double>(a.z) - b.z);
}
inline V3 Cross(const V3& u, const V3& w)
{
    return V3(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x);
}
inline double Dot(const V3& u, const V3& w) { return u.x * w.x + u.y * w.y + u.z * w.z; }
inline double Norm(const V3& u) { return std::sqrt(Dot(u, u)); }

// Twice the vector area of triangle (a, b, c).
template <class T> inline V3 TriVec(const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c)
{
    return Cross(Diff(b, a), Diff(c, a));
}

// Twice the vector area of the closed polygon, and the sum of the lengths
// of its terms (the scale of its rounding).
template <class T> V3 FaceVec(const CPt3D<T>* p, int n, double* mag)
{
    V3 s(0, 0, 0);
    double m = 0;
    for (int i = 1; i + 1 < n; ++i) {
        const V3 t = TriVec(p[0], p[i], p[i + 1]);
        s += t;
        m += Norm(t);
    }
    *mag = m;
    return s;
}

// The clipper's own arithmetic, so that the shortcuts choose its ears
// exactly.
using detail::Dif;
using detail::Sq2;

// The clipper's turn at v between p and q: (q - p) x (v - p).
template <class T> inline double Turn(const CPt2D<T>& p, const CPt2D<T>& v, const CPt2D<T>& q)
{
    return Area2(p, v, q);
}
// The clipper's ear key of v between p and q.
template <class T> inline double Key(const CPt2D<T>& p, const CPt2D<T>& v, const CPt2D<T>& q)
{
    return Sq2(p, v) + Sq2(p, q) + Sq2(v, q);
}
inline int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Which coordinate the main plane drops: 2 z, 1 y, 0 x.
template <class T> int MainDrop(const CPt3D<T>* polygon, int n)
{
    const CPt3D<double> sums = detail::NewellSums(polygon, n);
    double nx = sums.x, ny = sums.y, nz = sums.z;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0) {
        nx /= len;
        ny /= len;
        nz /= len;
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    if (az >= ax && az >= ay) return 2;
    if (ay >= ax && ay >= az) return 1;
    return 0;
}

// Writes the projected corners into out, which may be raw storage for n
// points.
template <class T> void Project(const CPt3D<T>* polygon, int n, int drop, CPt2D<T>* out)
{
    for (int i = 0; i < n; ++i) {
        const CPt3D<T>& p = polygon[i];
        if (drop == 2)
            new (out + i) CPt2D<T>(p.x, p.y);
        else if (drop == 1)
            new (out + i) CPt2D<T>(p.x, p.z);
        else
            new (out + i) CPt2D<T>(p.y, p.z);
    }
}

// Room for n projected corners: on the stack for small faces (left
// unconstructed, Project fills it), on the heap for others.
template <class T> class CFlat {
public:
    explicit CFlat(int n)
    {
        if (n > kSmall) {
            m_heap.resize(static_cast<size_t>(n));
            m_p = m_heap.data();
        } else {
            m_p = reinterpret_cast<CPt2D<T>*>(m_raw);
        }
    }
    CFlat(const CFlat&) = delete;
    CFlat& operator=(const CFlat&) = delete;
    CPt2D<T>* data() { return m_p; }

private:
    static_assert(std::is_trivially_destructible<CPt2D<T>>::value, "raw storage holds the points");
    alignas(CPt2D<T>) unsigned char m_raw[kSmall * sizeof(CPt2D<T>)];
    std::vector<CPt2D<T>> m_heap;
    CPt2D<T>* m_p = nullptr;
};

inline void Put(std::vector<int>* out, int a, int b, int c)
{
    out->push_back(a);
    out->push_back(b);
    out->push_back(c);
}

// Whether the projection is strictly convex and winds once: every turn has
// the polygon's orientation s, and the sides change direction along x and
// along y at most twice each.
template <class T> bool StrictlyConvex(const CPt2D<T>* f, int n, int s)
{
    for (int i = 0; i < n; ++i) {
        const int p = i == 0 ? n - 1 : i - 1, q = i + 1 == n ? 0 : i + 1;
        if (s * Sign(Turn(f[p], f[i], f[q])) <= 0) return false;
    }
    int cx = 0, cy = 0, lx = 0, ly = 0;
    for (int i = 0; i < n; ++i) {
        const int q = i + 1 == n ? 0 : i + 1;
        const int sx = Sign(Dif(f[q].x, f[i].x)), sy = Sign(Dif(f[q].y, f[i].y));
        if (sx != 0) {
            if (lx != 0 && sx != lx) ++cx;
            lx = sx;
        }
        if (sy != 0) {
            if (ly != 0 && sy != ly) ++cy;
            ly = sy;
        }
    }
    // The count above skips the change from the last side back to the first.
    return cx <= 2 && cy <= 2;
}

// Whether every turn of the projection is beyond the rounding of the
// clipper's signs (kTurnMargin).
template <class T> bool ClearTurns(const CPt2D<T>* f, int n)
{
    double x0 = f[0].x, x1 = x0, y0 = f[0].y, y1 = y0;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, static_cast<double>(f[i].x));
        x1 = std::max(x1, static_cast<double>(f[i].x));
        y0 = std::min(y0, static_cast<double>(f[i].y));
        y1 = std::max(y1, static_cast<double>(f[i].y));
    }
    const double span = std::max(x1 - x0, y1 - y0), least = kTurnMargin * span * span;
    for (int i = 0; i < n; ++i) {
        const int p = i == 0 ? n - 1 : i - 1, q = i + 1 == n ? 0 : i + 1;
        if (!(std::fabs(Turn(f[p], f[i], f[q])) > least)) return false;
    }
    return true;
}

// The clipper's cut of a strictly convex projection: every corner is an ear
// throughout, so the smallest key goes first (the earliest queued among
// equal keys), the two neighbours of a cut ear are queued again, and the
// last triangle is that of the corner whose entry is left when three
// corners remain.
template <class T> void CutConvex(const CPt2D<T>* f, int n, std::vector<int>* out)
{
    int prev[kSmall], next[kSmall];
    double key[kSmall];
    uint32_t seq[kSmall];
    bool live[kSmall];
    for (int i = 0; i < n; ++i) {
        prev[i] = i == 0 ? n - 1 : i - 1;
        next[i] = i + 1 == n ? 0 : i + 1;
        key[i] = Key(f[prev[i]], f[i], f[next[i]]);
        seq[i] = static_cast<uint32_t>(i);
        live[i] = true;
    }
    uint32_t counter = static_cast<uint32_t>(n);
    for (int m = n; m > 3; --m) {
        int v = -1;
        for (int i = 0; i < n; ++i)
            if (live[i] && (v < 0 || key[i] < key[v] || (key[i] == key[v] && seq[i] < seq[v]))) v = i;
        const int p = prev[v], q = next[v];
        Put(out, p, v, q);
        live[v] = false;
        next[p] = q;
        prev[q] = p;
        if (m - 1 > 3) {
            key[p] = Key(f[prev[p]], f[p], f[q]);
            seq[p] = counter++;
            key[q] = Key(f[p], f[q], f[next[q]]);
            seq[q] = counter++;
        } else {
            const int o = next[q];
            Put(out, q, o, p);
        }
    }
}

// The clipper's cut of a quad whose projection is convex or has exactly one
// reflex corner: its ears (all four, or the two beside the reflex corner)
// are cut smallest key first, and the ear on the other side closes the
// quad. False for other projections.
template <class T> bool CutQuadProjection(const CPt2D<T>* f, int s, std::vector<int>* out)
{
    int turn[4], reflex = -1, convex = 0;
    for (int i = 0; i < 4; ++i) {
        turn[i] = s * Sign(Turn(f[(i + 3) & 3], f[i], f[(i + 1) & 3]));
        if (turn[i] > 0)
            ++convex;
        else if (turn[i] < 0)
            reflex = i;
    }
    int first = -1;
    auto consider = [&](int v) {
        const double k = Key(f[(v + 3) & 3], f[v], f[(v + 1) & 3]);
        if (first < 0 || k < Key(f[(first + 3) & 3], f[first], f[(first + 1) & 3])) first = v;
    };
    if (convex == 4) {
        for (int v = 0; v < 4; ++v) consider(v);
    } else if (convex == 3 && reflex >= 0) {
        const int a = (reflex + 1) & 3, b = (reflex + 3) & 3;
        consider(std::min(a, b));
        consider(std::max(a, b));
    } else {
        return false;
    }
    Put(out, (first + 3) & 3, first, (first + 1) & 3);
    Put(out, (first + 1) & 3, (first + 2) & 3, (first + 3) & 3);
    return true;
}

// Whether the quad's triangles idx[0..5] face the same way in 3D (a
// triangle without area faces no way and agrees with any other).
template <class T> bool SameFacing(const CPt3D<T>* p, const std::vector<int>& idx, size_t at)
{
    const V3 a = TriVec(p[idx[at]], p[idx[at + 1]], p[idx[at + 2]]);
    const V3 b = TriVec(p[idx[at + 3]], p[idx[at + 4]], p[idx[at + 5]]);
    return Dot(a, b) >= 0;
}

// The quad's diagonal whose two triangles face most nearly the same way
// (the larger cosine between their normals; a triangle without area counts
// as a right angle), 0-2 on ties. Where *out already holds two triangles on
// that diagonal, they stay as they are. Nothing when both diagonals leave no
// area.
template <class T> void CutQuad3D(const CPt3D<T>* p, std::vector<int>* out)
{
    int had = -1;
    if (out->size() == 6) {
        // The diagonal is the side the two triangles share: the corner pair
        // that both name.
        const int* t = out->data();
        int in[4] = {0, 0, 0, 0};
        for (int k = 0; k < 6; ++k)
            if (t[k] >= 0 && t[k] < 4) ++in[t[k]];
        if (in[0] == 2 && in[2] == 2)
            had = 0;
        else if (in[1] == 2 && in[3] == 2)
            had = 1;
    }
    double best = -3;
    int pick = -1;
    for (int d = 0; d < 2; ++d) {
        const V3 a = TriVec(p[d], p[d + 1], p[d + 2]);
        const V3 b = TriVec(p[d + 2], p[(d + 3) & 3], p[d]);
        const double la = Norm(a), lb = Norm(b);
        if (!(la > 0) && !(lb > 0)) continue;
        const double c = la > 0 && lb > 0 ? Dot(a, b) / (la * lb) : 0;
        if (c > best) {
            best = c;
            pick = d;
        }
    }
    if (pick == had) return;
    out->clear();
    if (pick < 0) return;
    Put(out, pick, pick + 1, pick + 2);
    Put(out, pick + 2, (pick + 3) & 3, pick);
}

// Whether the triangles in out cover the face: their vector areas add up to
// the face's, and every corner they leave out lies within gap of the line
// through its two neighbours (a repeated corner, a straight one, the tip of
// a side that doubles back): parts of a face folded back on itself add up
// to no vector area, so their sum alone lets them go. With nearGap, a
// corner left out that lies within gap of a neighbour without repeating it
// fails too: its sliver of area is below the check's rounding, but the
// face's side through it would be lost.
template <class T>
bool Covers(const CPt3D<T>* p, int n, const std::vector<int>& idx, double gap, bool nearGap)
{
    double magF = 0, magT = 0;
    const V3 face = FaceVec(p, n, &magF);
    V3 sum(0, 0, 0);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const V3 v = TriVec(p[idx[t]], p[idx[t + 1]], p[idx[t + 2]]);
        sum += v;
        magT += Norm(v);
    }
    const double err = Norm(sum - face);
    if (!(err <= kCoverRel * (magF + magT))) return false;
    if (idx.empty() && magF > 0) return false;
    if (static_cast<int>(idx.size()) == 3 * (n - 2)) return true;
    std::vector<char> used(static_cast<size_t>(n), 0);
    for (int i : idx) used[static_cast<size_t>(i)] = 1;
    auto near = [&](int a, int b) {
        const V3 d = Diff(p[a], p[b]);
        const double m = std::max(std::fabs(d.x), std::max(std::fabs(d.y), std::fabs(d.z)));
        return m > 0 && m <= gap;
    };
    auto offLine = [&](int i, int a, int b) {
        const V3 ab = Diff(p[b], p[a]);
        const double len = Norm(ab);
        return len > 0 && !(Norm(Cross(ab, Diff(p[i], p[a]))) <= gap * len);
    };
    for (int i = 0; i < n; ++i) {
        if (used[static_cast<size_t>(i)]) continue;
        const int a = i == 0 ? n - 1 : i - 1, b = i + 1 == n ? 0 : i + 1;
        if (nearGap && (near(i, a) || near(i, b))) return false;
        if (offLine(i, a, b)) return false;
    }
    return true;
}

// The largest coordinate span of the face.
template <class T> double Extent(const CPt3D<T>* p, int n)
{
    double lo[3] = {p[0].x, p[0].y, p[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
    for (int i = 1; i < n; ++i) {
        const double c[3] = {static_cast<double>(p[i].x), static_cast<double>(p[i].y),
                             static_cast<double>(p[i].z)};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    return std::max(hi[0] - lo[0], std::max(hi[1] - lo[1], hi[2] - lo[2]));
}

// Whether all corners lie on one line (or in one point).
template <class T> bool OnOneLine(const CPt3D<T>* p, int n)
{
    int far = 0;
    double d = 0;
    for (int i = 1; i < n; ++i) {
        const double e = Dot(Diff(p[i], p[0]), Diff(p[i], p[0]));
        if (e > d) {
            d = e;
            far = i;
        }
    }
    if (far == 0) return true;
    const V3 axis = Diff(p[far], p[0]);
    for (int i = 1; i < n; ++i) {
        const V3 c = Cross(axis, Diff(p[i], p[0]));
        if (c.x != 0 || c.y != 0 || c.z != 0) return false;
    }
    return true;
}

// The face cut on the plane of its Newell normal, in double. False when the
// face has no normal or the cut does not cover it.
template <class T> bool CutOnNormalPlane(const CPt3D<T>* p, int n, std::vector<int>* out, double gap)
{
    double mag = 0;
    const V3 nv = FaceVec(p, n, &mag);
    const double len = Norm(nv);
    if (!(len > 0)) return false;
    const V3 nz(nv.x / len, nv.y / len, nv.z / len);
    // Any axis not along the normal, made perpendicular to it.
    const V3 ref = std::fabs(nz.x) < 0.6 ? V3(1, 0, 0) : V3(0, 1, 0);
    V3 u = Cross(ref, nz);
    const double lu = Norm(u);
    u = V3(u.x / lu, u.y / lu, u.z / lu);
    const V3 w = Cross(nz, u);
    std::vector<CPt2D<double>> flat(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const V3 d = Diff(p[i], p[0]);
        flat[static_cast<size_t>(i)] = CPt2D<double>(Dot(d, u), Dot(d, w));
    }
    TriangulatePolygon(flat.data(), n, out);
    return Covers(p, n, *out, gap, false);
}

// A fan from the corner (of up to 16 spread over the face) whose triangles,
// seen along the face's normal, overlap least: their summed area is
// smallest, the face's own area where the corner sees the whole face.
template <class T> void CutFan(const CPt3D<T>* p, int n, std::vector<int>* out)
{
    double mag = 0;
    const V3 nv = FaceVec(p, n, &mag);
    const double len = Norm(nv);
    const int tries = std::min(n, 16);
    int apex = 0;
    double best = 0;
    for (int k = 0; k < tries; ++k) {
        const int a = static_cast<int>(static_cast<int64_t>(k) * n / tries);
        double score = 0;
        for (int i = 1; i + 1 < n; ++i) {
            const V3 t = TriVec(p[a], p[(a + i) % n], p[(a + i + 1) % n]);
            score += len > 0 ? std::fabs(Dot(t, nv)) / len : Norm(t);
        }
        if (k == 0 || score < best) {
            best = score;
            apex = a;
        }
    }
    for (int i = 1; i + 1 < n; ++i) Put(out, apex, (apex + i) % n, (apex + i + 1) % n);
}

template <class T> void Cut(const CPt3D<T>* p, int n, std::vector<int>* out, bool mayMerge);

// Merges runs of corners that lie within gap of the run's first corner,
// cuts the remaining face, and puts every merged corner back as a sliver
// (first of the run, merged corner, next corner), so all n - 2 triangles
// and every side of the face are there. False when nothing merges.
template <class T> bool CutMerged(const CPt3D<T>* p, int n, double gap, std::vector<int>* out)
{
    auto near = [&](int a, int b) {
        const V3 d = Diff(p[a], p[b]);
        return std::max(std::fabs(d.x), std::max(std::fabs(d.y), std::fabs(d.z))) <= gap;
    };
    // Start at a corner that is not close to the one before it.
    int start = -1;
    for (int i = 0; i < n && start < 0; ++i)
        if (!near(i, i == 0 ? n - 1 : i - 1)) start = i;
    if (start < 0) return false;
    std::vector<int> keep, runOf(static_cast<size_t>(n), -1);
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (!keep.empty() && near(i, keep.back())) {
            runOf[static_cast<size_t>(i)] = keep.back();
            continue;
        }
        keep.push_back(i);
    }
    const int m = static_cast<int>(keep.size());
    // Nothing to merge, or a face so thin that merging leaves no area: the
    // other fallbacks cut it.
    if (m == n || m < 3) return false;
    {
        std::vector<CPt3D<T>> r(static_cast<size_t>(m));
        for (int k = 0; k < m; ++k) r[static_cast<size_t>(k)] = p[keep[static_cast<size_t>(k)]];
        std::vector<int> sub;
        Cut(r.data(), m, &sub, false);
        // The corners kept lie on one line: the area is all in the merged
        // ones, which the other fallbacks cut.
        if (sub.empty()) return false;
        out->clear();
        for (int i : sub) out->push_back(keep[static_cast<size_t>(i)]);
    }
    // Slivers: a merged corner with the first corner of its run and the
    // corner after it. Corners that repeat their run's first add nothing.
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n, a = runOf[static_cast<size_t>(i)];
        if (a < 0 || (p[i].x == p[a].x && p[i].y == p[a].y && p[i].z == p[a].z)) continue;
        const int j = (i + 1) % n;
        Put(out, a, i, j);
    }
    return true;
}

template <class T> void Cut(const CPt3D<T>* p, int n, std::vector<int>* out, bool mayMerge)
{
    out->clear();
    if (n == 3) {
        const V3 t = TriVec(p[0], p[1], p[2]);
        const double a = Dot(t, t);
        if (a > 0 && std::isfinite(a)) Put(out, 0, 1, 2);
        return;
    }
    CFlat<T> flat(n);
    Project(p, n, MainDrop(p, n), flat.data());
    const int s = Sign(Area2(flat.data(), n));
    if (s != 0 && n <= kSmall && ClearTurns(flat.data(), n)) {
        if (n == 4 && CutQuadProjection(flat.data(), s, out)) {
            if (SameFacing(p, *out, 0)) return;
            // Folded across the diagonal the projection picked.
            CutQuad3D(p, out);
            return;
        }
        if (n > 4 && StrictlyConvex(flat.data(), n, s)) {
            CutConvex(flat.data(), n, out);
            return;
        }
    }
    const double gap = kNearRel * Extent(p, n);
    TriangulatePolygon(flat.data(), n, out);
    if (Covers(p, n, *out, gap, true)) {
        if (n != 4 || out->size() != 6 || SameFacing(p, *out, 0)) return;
        // Two triangles that fold against each other: the better diagonal.
        CutQuad3D(p, out);
        return;
    }
    if (mayMerge && CutMerged(p, n, gap, out)) return;
    out->clear();
    if (OnOneLine(p, n)) return;
    if (n == 4) {
        CutQuad3D(p, out);
        return;
    }
    if (CutOnNormalPlane(p, n, out, gap)) return;
    out->clear();
    CutFan(p, n, out);
}

} // namespace

template <class T> void ProjectToMainPlane(const CPt3D<T>* polygon, int n, std::vector<CPt2D<T>>* out)
{
    if (n < 0) n = 0;
    const int drop = MainDrop(polygon, n);
    out->resize(static_cast<std::size_t>(n));
    Project(polygon, n, drop, out->data());
}

template <class T> int TriangulatePolygon(const CPt3D<T>* polygon, int n, std::vector<int>* out)
{
    if (n < 3) return 0;
    // A corner that is not a finite number leaves the face without an area
    // to cover; the fallbacks would otherwise fan it into triangles through
    // that corner.
    for (int i = 0; i < n; ++i) {
        const CPt3D<T>& c = polygon[i];
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
            out->clear();
            return 0;
        }
    }
    Cut(polygon, n, out, true);
    return static_cast<int>(out->size() / 3);
}

template <class T> int TriangulatePolygon(const CPt3D<T>* polygon, int n, std::vector<CPt3D<T>>* out)
{
    out->clear();
    std::vector<int> idx;
    const int count = TriangulatePolygon(polygon, n, &idx);
    if (count <= 0) return 0;
    out->reserve(idx.size());
    for (int i : idx) out->push_back(polygon[i]);
    return count;
}

template void ProjectToMainPlane<float>(const CPt3D<float>*, int, std::vector<CPt2D<float>>*);
template int TriangulatePolygon<float>(const CPt3D<float>*, int, std::vector<int>*);
template int TriangulatePolygon<float>(const CPt3D<float>*, int, std::vector<CPt3D<float>>*);

} // namespace VOQ
