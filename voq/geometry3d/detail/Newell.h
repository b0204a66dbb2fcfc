// Private polygon arithmetic shared by the geometry3d sources; not part of the
// public interface.
#pragma once

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {
namespace detail {

// Newell's sums of a closed polygon of n vertices, the unnormalised normal:
// each edge runs from the previous vertex to the current one, the closing
// edge (last vertex to the first) first. Every product is formed and rounded
// in T, the sums are kept in double. The sum of an edge's two coordinates is
// taken relative to the first vertex, which leaves the sums unchanged (the
// differences around a closed polygon add up to 0) but keeps the rounding to
// the polygon's own size: far from the origin plane the rounded products
// would otherwise outweigh the normal of a small polygon (a loop 1e-10
// across in the plane z = 1.5 came out lying in x).
template <class T> CPt3D<double> NewellSums(const CPt3D<T>* points, int n)
{
    double nx = 0, ny = 0, nz = 0;
    if (n < 1) return CPt3D<double>(nx, ny, nz);
    const CPt3D<T>& o = points[0];
    for (int k = 0; k < n; ++k) {
        const CPt3D<T>& p = points[k == 0 ? n - 1 : k - 1];
        const CPt3D<T>& q = points[k];
        nx += static_cast<T>((p.y - q.y) * ((p.z - o.z) + (q.z - o.z)));
        ny += static_cast<T>((p.z - q.z) * ((p.x - o.x) + (q.x - o.x)));
        nz += static_cast<T>((p.x - q.x) * ((p.y - o.y) + (q.y - o.y)));
    }
    return CPt3D<double>(nx, ny, nz);
}

} // namespace detail
} // namespace VOQ
