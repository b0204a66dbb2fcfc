// What the real-file test compares between two readings of one model: the
// triangle count, the bounding box and the total area of a triangle soup
// (nine floats a triangle). Shared by the test and the oracle program, so
// both sides measure alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace realmodels {

struct SMeasure {
    int64_t tris = 0;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    double area = 0;
    // Sum of the triangles' perimeters: how much the area can move when the
    // corners move a little.
    double perimeter = 0;
};

// Box and sums in double; the box of no triangle is all zero.
inline SMeasure Measure(const float* soup, size_t count)
{
    SMeasure m;
    m.tris = static_cast<int64_t>(count / 9);
    if (m.tris == 0) return m;
    for (int k = 0; k < 3; ++k) {
        m.lo[k] = HUGE_VAL;
        m.hi[k] = -HUGE_VAL;
    }
    for (size_t t = 0; t + 8 < count; t += 9) {
        const float* p = soup + t;
        double e[3][3];
        for (int v = 0; v < 3; ++v) {
            for (int k = 0; k < 3; ++k) {
                m.lo[k] = std::min(m.lo[k], static_cast<double>(p[3 * v + k]));
                m.hi[k] = std::max(m.hi[k], static_cast<double>(p[3 * v + k]));
                e[v][k] = static_cast<double>(p[3 * ((v + 1) % 3) + k]) - p[3 * v + k];
            }
            m.perimeter += std::sqrt(e[v][0] * e[v][0] + e[v][1] * e[v][1] + e[v][2] * e[v][2]);
        }
        const double cx = e[0][1] * e[2][2] - e[0][2] * e[2][1];
        const double cy = e[0][2] * e[2][0] - e[0][0] * e[2][2];
        const double cz = e[0][0] * e[2][1] - e[0][1] * e[2][0];
        m.area += 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
    }
    return m;
}

inline SMeasure Measure(const std::vector<float>& soup) { return Measure(soup.data(), soup.size()); }

} // namespace realmodels
