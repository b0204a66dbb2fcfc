/*
 * Casts segments through a triangle soup and uses those casts to score six orientations.
 * IntsecSegMesh prefilters triangles by extent and passes the survivors to detail helpers, which
 * gather and finish the hits. CalcRotMeshMinSupt builds one detail::CTriBoxTree. For each sampled,
 * non-degenerate triangle steep enough to an axis, it casts along that axis through the centroid
 * and adds weighted column heights to the two opposite directions' sums. The smallest sum chooses
 * the rotation, and running out of memory leaves no rotation.
 */
#include "voq/geometry3d/MinSupport.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>
#include <utility>

#include "voq/geometry3d/detail/TriBoxTree.h"

namespace VOQ {

namespace {

// Picks coordinate 0 for x, 1 for y, and z otherwise. This overload returns a reference, so one
// axis of a point can be written.
template <class T> T& Coord(CPt3D<T>& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }
template <class T> T Coord(const CPt3D<T>& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }

} // namespace

template <class T>
int IntsecSegMesh(const CPt3D<T> seg[2], const T* soup, int count, std::vector<CPt3D<T>>* hits)
{
    hits->clear();
    // A null soup or fewer than 9 floats leaves no triangles, so the result is whatever
    // FinishSegHits gives for no crossings.
    const int n = soup == nullptr || count < 9 ? 0 : count / 9;
    const T slo[3] = {std::min(seg[0].x, seg[1].x), std::min(seg[0].y, seg[1].y),
                      std::min(seg[0].z, seg[1].z)};
    const T shi[3] = {std::max(seg[0].x, seg[1].x), std::max(seg[0].y, seg[1].y),
                      std::max(seg[0].z, seg[1].z)};
    std::vector<std::pair<int, CPt3D<T>>> found;
    for (int t = 0; t < n; ++t) {
        // Only triangles whose extent is not disjoint from the segment's box are cut.
        if (!detail::TriMissesExtent(soup + 9 * static_cast<std::ptrdiff_t>(t), slo, shi))
            detail::CutSegTri(seg, soup, t, &found);
    }
    return detail::FinishSegHits(&found, hits);
}

template <class T> void CalcRotMeshMinSupt(const T* soup, int count, double limit, double* rotX, double* rotY)
{
    *rotX = 0;
    *rotY = 0;
    if (soup == nullptr || count < 9) return; // no triangle to visit: every sum 0
    const double pi = 3.14159265358979323846;
    // Only the size of limit matters; its sign is ignored.
    const double lim = std::fabs(limit);

    // The extent is taken over every whole vertex, and its bounds serve as the platform below and
    // above the soup.
    T lo[3] = {soup[0], soup[1], soup[2]}, hi[3] = {soup[0], soup[1], soup[2]};
    for (int v = 1; v < count / 3; ++v)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], soup[3 * static_cast<std::ptrdiff_t>(v) + a]);
            hi[a] = std::max(hi[a], soup[3 * static_cast<std::ptrdiff_t>(v) + a]);
        }

    double sum[6] = {0, 0, 0, 0, 0, 0};
    try {
        const detail::CTriBoxTree tree(soup, count);
        std::vector<CPt3D<T>> hits;
        // step counts triangles. For example, count 90000 gives step 9, so every 9th triangle is
        // used.
        const int step = count > 10000 ? count / 10000 : 1;
        for (long t = 0; 9 * t + 9 <= count; t += step) {
            const T* p = soup + 9 * t;
            const CPt3D<T> a(p[0], p[1], p[2]), b(p[3], p[4], p[5]), c(p[6], p[7], p[8]);
            const CPt3D<T> cen(static_cast<T>((static_cast<double>(a.x) + b.x + c.x) / 3),
                               static_cast<T>((static_cast<double>(a.y) + b.y + c.y) / 3),
                               static_cast<T>((static_cast<double>(a.z) + b.z + c.z) / 3));
            const T ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
            const T vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
            // The cross product of two edges, taken in T. Its length j is twice the triangle's
            // area.
            T nrm[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
            const double j =
                std::sqrt(static_cast<double>(nrm[0]) * nrm[0] + static_cast<double>(nrm[1]) * nrm[1] +
                          static_cast<double>(nrm[2]) * nrm[2]);
            // The negated test also skips a NaN length.
            if (!(j > 0)) continue; // a degenerate triangle never takes part
            for (T& v : nrm) v = static_cast<T>(v / j);

            const T cc[3] = {cen.x, cen.y, cen.z};
            for (int ax = 2; ax >= 0; --ax) {
                const T na = std::fabs(nrm[ax]);
                // asin(|n_a|) is pi/2 for a face square to the axis. For example, lim = pi/4
                // requires |n_a| above about 0.707.
                if (!(static_cast<double>(std::asin(na)) > lim)) continue;
                CPt3D<T> seg[2] = {cen, cen};
                // The cast runs one unit past the soup's extent at both ends along the axis.
                Coord(seg[0], ax) = lo[ax] - 1;
                Coord(seg[1], ax) = hi[ax] + 1;
                const int nh = tree.IntsecSeg(seg, &hits);
                if (nh == 0) continue;
                int k = 0;
                double best = 0;
                for (int i = 0; i < nh; ++i) {
                    const double dx = static_cast<double>(hits[i].x) - cen.x,
                                 dy = static_cast<double>(hits[i].y) - cen.y,
                                 dz = static_cast<double>(hits[i].z) - cen.z;
                    const double d2 = dx * dx + dy * dy + dz * dz;
                    // The hit nearest the centroid is taken as the triangle's own. With <=, a tie
                    // picks the later index.
                    if (i == 0 || d2 <= best) {
                        best = d2;
                        k = i;
                    }
                }
                // Rows of the table: 2 * (2 - ax) is the position with -axis down.
                const int down = 2 * (2 - ax);
                // |n_a| times j is twice the area projected across the axis.
                const double w = static_cast<double>(na) * j;
                // An even k adds the gap from the previous hit, or from the low extent when k is
                // 0, up to the centroid. For example, a box's bottom face at lo adds 0.
                if (k % 2 == 0) {
                    const double below = k == 0 ? lo[ax] : Coord(hits[k - 1], ax);
                    sum[down] += w * (cc[ax] - below);
                }
                // The count of hits from k onward decides the upward gap, which runs to the next
                // hit or to the high extent.
                if ((nh - k) % 2 == 1) {
                    const double above = k + 1 == nh ? hi[ax] : Coord(hits[k + 1], ax);
                    sum[down + 1] += w * (above - cc[ax]);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "[CalcRotMeshMinSupt] Insufficient memory.\n";
        return;
    }

    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (sum[i] < sum[best]) best = i;
    // Ties keep the lower index. A direction must beat the current lie by more than 1%: with
    // sum[0]=100 it needs under 99, and with sum[0]=0 no direction can win.
    if (!(sum[best] < 0.99 * sum[0])) return;
    switch (best) {
    case 1: *rotX = pi; break;
    case 2: *rotX = pi / 2; break;
    case 3: *rotX = -pi / 2; break;
    case 4: *rotY = -pi / 2; break;
    case 5: *rotY = pi / 2; break;
    default: break;
    }
}

template int IntsecSegMesh<float>(const CPt3D<float>[2], const float*, int, std::vector<CPt3D<float>>*);
template void CalcRotMeshMinSupt<float>(const float*, int, double, double*, double*);

} // namespace VOQ
