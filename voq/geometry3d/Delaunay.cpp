/*
 * Triangulates 2D points by lifting each to (x, y, x^2 + y^2) in double, taking the 3D convex hull
 * and keeping its lower faces. ConvexHull winds each face so its normal points out of the hull,
 * and that normal's z part equals the 2D cross product of the projected triangle, so a lower face,
 * whose outward normal points toward negative z, has a negative cross product; faces with zero or
 * more are erased.
 */
#include "voq/geometry3d/Delaunay.h"

#include <iostream>
#include <new>
#include <type_traits>

#include "voq/geometry3d/ConvexHull3D.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/geometry3d/Vector3D.h"

namespace VOQ {

template <class T> int DelaunayTriangulation(const CPt2D<T>* pts, int n, std::vector<int>* tri)
{
    tri->clear();
    if (n < 3) return 0;
    if (n == 3) {
        *tri = {0, 1, 2};
        return 1;
    }
    std::vector<CPt3D<double>> lifted;
    try {
        lifted.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        std::cerr << "[DelaunayTriangulation] Insufficient memory.\n";
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(pts[i].x), y = static_cast<double>(pts[i].y);
        lifted[i] = CPt3D<double>(x, y, x * x + y * y);
    }
    // Four co-circular points have no 3D hull; lifting one of them splits
    // the square into two triangles.
    if (n == 4 && Volume(lifted[0], lifted[1], lifted[2], lifted[3]) == 0) lifted[3].z += 1;
    if (ConvexHull(lifted.data(), n, tri) == 0) {
        tri->clear();
        return 0;
    }
    // Walks from the last face so each erase shifts only faces already visited.
    for (int f = static_cast<int>(tri->size()) / 3 - 1; f >= 0; --f) {
        const CPt2D<T>& a = pts[(*tri)[3 * f]];
        const CPt2D<T>& b = pts[(*tri)[3 * f + 1]];
        const CPt2D<T>& c = pts[(*tri)[3 * f + 2]];
        bool upper;
        // Integer coordinates are widened to long long before subtracting and multiplying.
        if constexpr (std::is_integral_v<T>) {
            const long long cr = (static_cast<long long>(b.x) - a.x) * (static_cast<long long>(c.y) - a.y) -
                                 (static_cast<long long>(b.y) - a.y) * (static_cast<long long>(c.x) - a.x);
            upper = cr >= 0;
        } else {
            const T cr = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            upper = cr >= 0;
        }
        if (upper) tri->erase(tri->begin() + 3 * f, tri->begin() + 3 * f + 3);
    }
    return static_cast<int>(tri->size()) / 3;
}

template int DelaunayTriangulation<int>(const CPt2D<int>*, int, std::vector<int>*);
template int DelaunayTriangulation<float>(const CPt2D<float>*, int, std::vector<int>*);

} // namespace VOQ
