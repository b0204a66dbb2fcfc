#include "voq/geometry3d/Triangulate3D.h"

#include <cmath>

#include "voq/geometry3d/detail/Newell.h"
#include "voq/region2d/Triangulate.h"

namespace VOQ {

template <class T> void ProjectToMainPlane(const CPt3D<T>* polygon, int n, std::vector<CPt2D<T>>* out)
{
    if (n < 0) n = 0;
    const CPt3D<double> sums = detail::NewellSums(polygon, n);
    double nx = sums.x, ny = sums.y, nz = sums.z;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0) {
        nx /= len;
        ny /= len;
        nz /= len;
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    int drop = 0; // 2 drops z, 1 drops y, 0 drops x
    if (az >= ax && az >= ay)
        drop = 2;
    else if (ay >= ax && ay >= az)
        drop = 1;

    out->resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CPt3D<T>& p = polygon[i];
        CPt2D<T>& q = (*out)[i];
        if (drop == 2) {
            q.x = p.x;
            q.y = p.y;
        } else if (drop == 1) {
            q.x = p.x;
            q.y = p.z;
        } else {
            q.x = p.y;
            q.y = p.z;
        }
    }
}

template <class T> int TriangulatePolygon(const CPt3D<T>* polygon, int n, std::vector<int>* out)
{
    if (n < 3) return 0;
    std::vector<CPt2D<T>> flat;
    ProjectToMainPlane(polygon, n, &flat);
    return TriangulatePolygon(flat.data(), n, out);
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
