#include "voq/mesh/ReduceVertex3D.h"

#include <cmath>

#include "voq/geometry3d/Vector3D.h"

namespace VOQ {

template <class T> void ReduceVertex3D(std::vector<CPt3D<T>>* pts, bool closed, double tolerance)
{
    std::vector<CPt3D<T>>& p = *pts;
    if (p.size() < 3) return;
    const double pi = 3.14159265358979323846;
    size_t i = 0;
    while (i < p.size() && p.size() > 2) {
        const size_t n = p.size();
        double angle = pi / 2;
        if (closed || (i > 0 && i + 1 < n)) {
            const CPt3D<T>& a = p[i == 0 ? n - 1 : i - 1];
            const CPt3D<T>& b = p[i + 1 == n ? 0 : i + 1];
            const CPt3D<T> u = a - p[i], v = b - p[i];
            const CPt3D<T> c = CrossProduct(u, v);
            const double cross = std::sqrt(static_cast<double>(c.x) * c.x + static_cast<double>(c.y) * c.y +
                                           static_cast<double>(c.z) * c.z);
            const double dot = DotProduct(u, v);
            angle = (cross == 0 && dot == 0) ? 0.0 : std::atan2(cross, dot);
        }
        if (tolerance > pi - angle || tolerance > std::fabs(angle)) {
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
            if (i > 0) --i;
        } else {
            ++i;
        }
    }
}

template void ReduceVertex3D<float>(std::vector<CPt3D<float>>*, bool, double);

} // namespace VOQ
