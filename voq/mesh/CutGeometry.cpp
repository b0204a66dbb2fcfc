/*
 * Helpers for cut outlines given as arrays of 3D float points: a band triangulation that pairs
 * each point of one polyline with its nearest point of another through a KD tree, densification of
 * a closed loop, a loop-in-outline test done in 2D, and a search along a polyline for a distance
 * measured along a direction. The functions share no state; each reads its input arrays and writes
 * only its output argument.
 */
#include "voq/mesh/CutGeometry.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "voq/foundation/KDTree.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/region2d/PylnCross.h"

namespace VOQ {

namespace {

// Squared distance with the differences and squares formed in float and only their sum in double;
// callers only compare these values.
double Dist2(const CPt3D<float>& p, const CPt3D<float>& q)
{
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return static_cast<double>(dx * dx) + static_cast<double>(dy * dy) + static_cast<double>(dz * dz);
}

} // namespace

template <class T>
int TriangulateBand(const CPt3D<T>* a, int na, const CPt3D<T>* b, int nb, bool closed, std::vector<int>* tris)
{
    tris->clear();
    if (na <= 0 || nb <= 0) return 0;
    std::vector<int> match(static_cast<std::size_t>(na));
    {
        const std::unique_ptr<CKDNode<T, 3>> tree(ConstructKDTree<T>(b, nb));
        for (int i = 0; i < na; ++i) {
            const T q[3] = {a[i].x, a[i].y, a[i].z};
            // The nearest node's m_nId is used directly as an index into b.
            match[static_cast<std::size_t>(i)] = tree->ClosestNode(q)->m_nId;
        }
    }
    // Open bands pin the first point of a to b's first point and the last to b's last, so the band
    // starts and ends at the ends.
    if (!closed) {
        match[0] = 0;
        match[static_cast<std::size_t>(na - 1)] = nb - 1;
    }
    const int segs = closed ? na : na - 1;
    auto bIdx = [&](int o) { return na + o % nb; };
    for (int i = 0; i < segs; ++i) {
        const int next = (i + 1) % na;
        const int h = match[static_cast<std::size_t>(i)];
        int f = match[static_cast<std::size_t>(next)];
        // f is unwrapped past h so the walk always moves forward along b: nb = 4, h = 2, f = 0
        // gives f = 4, stepping over b indices 2, 3, 0 through bIdx's modulo.
        if (f < h) f += nb;
        int o = h;
        // While b's next point lies nearer a[i] than a[next], the fan stays on a[i]; the one cross
        // triangle then hands over to a[next], which takes the remaining steps.
        while (o < f && Dist2(b[(o + 1) % nb], a[i]) < Dist2(b[(o + 1) % nb], a[next])) {
            tris->insert(tris->end(), {bIdx(o), i, bIdx(o + 1)});
            ++o;
        }
        tris->insert(tris->end(), {bIdx(o), i, next});
        while (o < f) {
            tris->insert(tris->end(), {bIdx(o), next, bIdx(o + 1)});
            ++o;
        }
    }
    return static_cast<int>(tris->size() / 3);
}

void DensifyLoop3D(const CPt3D<float>* pts, int n, std::vector<CPt3D<float>>* out, double step)
{
    out->clear();
    // Written as !(step > 0) so that a NaN step is rejected too.
    if (n < 1 || !(step > 0) || !std::isfinite(step)) return;
    // prev starts at the last point, so the closing segment from pts[n-1] to pts[0] is cut first
    // and out ends with pts[n-1].
    CPt3D<float> prev = pts[n - 1];
    for (int i = 0; i < n; ++i) {
        const CPt3D<float>& p = pts[i];
        const double d = std::sqrt(Dist2(prev, p));
        // u = trunc(d / step - 0.5) inner points make u + 1 pieces: d = 2.6, step = 1 gives q =
        // 2.1, u = 2, three pieces of about 0.87; d = 1.4 gives u = 0, one piece.
        const double q = d / step - 0.5;
        // A segment that is huge against the step is still cut, but into no
        // more pieces than memory can hold; the count is formed in 64 bits.
        const std::int64_t u = q >= 1.0 && std::isfinite(q) ? static_cast<std::int64_t>(std::min(q, 1e8)) : 0;
        for (std::int64_t e = 1; e <= u; ++e) {
            const double w = static_cast<double>(e) / static_cast<double>(u + 1);
            out->emplace_back(static_cast<float>(w * p.x + (1 - w) * prev.x),
                              static_cast<float>(w * p.y + (1 - w) * prev.y),
                              static_cast<float>(w * p.z + (1 - w) * prev.z));
        }
        out->push_back(p);
        prev = p;
    }
}

int PolyInPolygon3D(const CPt3D<float>* loop, int n, bool closed, const CPt3D<float>* outline, int m)
{
    const CPt3D<float> nv = NormalVector(outline, m);
    const float ax = std::fabs(nv.x), ay = std::fabs(nv.y), az = std::fabs(nv.z);
    // 0: drop z, 1: drop y, 2: drop x.
    const int drop = (az >= ax && az >= ay) ? 0 : (ay >= ax ? 1 : 2);
    auto flat = [drop](const CPt3D<float>& p) {
        return drop == 0   ? CPt2D<float>(p.x, p.y)
               : drop == 1 ? CPt2D<float>(p.x, p.z)
                           : CPt2D<float>(p.y, p.z);
    };
    std::vector<CPt2D<float>> a, b;
    a.reserve(static_cast<std::size_t>(std::max(n, 0)));
    b.reserve(static_cast<std::size_t>(std::max(m, 0)));
    for (int i = 0; i < n; ++i) a.push_back(flat(loop[i]));
    for (int i = 0; i < m; ++i) b.push_back(flat(outline[i]));
    return PolyInPolygon<float>(a.data(), n, closed, b.data(), m);
}

int PtAtDist(const CPt3D<float>* pts, int n, const CPt3D<float>& dir, CPt3D<float>* out, double dist)
{
    if (n < 1) return -1;
    CPt3D<float> u = dir;
    u.Normalize();
    // A point's offset from pts[0], projected onto the unit direction.
    auto D = [&](int k) { return DotProduct(u, pts[k] - pts[0]); };
    const double ad = std::fabs(dist);
    auto interp = [&](const CPt3D<float>& A, const CPt3D<float>& B) {
        if (A == B) {
            *out = MidPoint(A, B);
            return;
        }
        // t divides the projected distance still needed past A by the segment's full length.
        const double t = (ad - DotProduct(u, A - pts[0])) / Distance(B, A);
        *out = CPt3D<float>(static_cast<float>(A.x * (1 - t) + B.x * t),
                            static_cast<float>(A.y * (1 - t) + B.y * t),
                            static_cast<float>(A.z * (1 - t) + B.z * t));
    };
    if (dist >= 0) {
        if (dist == 0) {
            *out = pts[0];
            return 0;
        }
        // The first point whose projection reaches dist ends the search: an exact hit returns its
        // index, otherwise the point between it and its predecessor is written and the
        // predecessor's index returned.
        for (int k = 1; k < n; ++k) {
            const double dk = D(k);
            if (dk < dist) continue;
            if (dk == dist) {
                *out = pts[k];
                return k;
            }
            interp(pts[k - 1], pts[k]);
            return k - 1;
        }
        return -1;
    }
    // Backward, points are scanned from the last down to index 1 against |dist|; interpolation
    // runs from the point's successor (pts[0] for the last point) to the point itself.
    for (int k = n - 1; k >= 1; --k) {
        const double dk = D(k);
        if (dk < ad) continue;
        if (dk == ad) {
            *out = pts[k];
            return k;
        }
        interp(k == n - 1 ? pts[0] : pts[k + 1], pts[k]);
        return k;
    }
    return -1;
}

template int TriangulateBand<float>(const CPt3D<float>*, int, const CPt3D<float>*, int, bool,
                                    std::vector<int>*);

} // namespace VOQ
