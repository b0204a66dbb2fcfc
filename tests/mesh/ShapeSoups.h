// Small closed and open surfaces as triangle soups, for the mesh operation
// tests.
#pragma once

#include <cmath>
#include <vector>

namespace meshtest {

// The box [x0, x1] x [y0, y1] x [z0, z1] as 12 triangles wound outward.
inline std::vector<float> BoxSoup(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    const int q[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    std::vector<float> s;
    for (const auto& f : q) {
        const int tri[2][3] = {{f[0], f[1], f[2]}, {f[0], f[2], f[3]}};
        for (const auto& t : tri)
            for (int k : t) s.insert(s.end(), c[k], c[k] + 3);
    }
    return s;
}

// An n x n grid of unit squares in the plane z = 0 from (0, 0), two
// triangles a square, facing +z.
inline std::vector<float> GridSoup(int n, float z = 0)
{
    std::vector<float> s;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float a[3] = {float(i), float(j), z}, b[3] = {float(i + 1), float(j), z},
                        c[3] = {float(i + 1), float(j + 1), z}, d[3] = {float(i), float(j + 1), z};
            for (const float* p : {a, b, c, a, c, d}) s.insert(s.end(), p, p + 3);
        }
    return s;
}

// A UV sphere of radius r about the origin: nu segments around, nv rings,
// wound outward.
inline std::vector<float> SphereSoup(int nu, int nv, double r)
{
    const double pi = 3.14159265358979323846;
    auto pt = [&](int i, int j, std::vector<float>& s) {
        const double u = 2 * pi * (i % nu) / nu, v = pi * j / nv;
        float p[3] = {float(r * std::sin(v) * std::cos(u)), float(r * std::sin(v) * std::sin(u)),
                      float(r * std::cos(v))};
        if (j == 0 || j == nv) p[0] = p[1] = 0;
        s.insert(s.end(), p, p + 3);
    };
    std::vector<float> s;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            if (j > 0) {
                pt(i, j, s);
                pt(i + 1, j + 1, s);
                pt(i + 1, j, s);
            }
            if (j < nv - 1) {
                pt(i, j, s);
                pt(i, j + 1, s);
                pt(i + 1, j + 1, s);
            }
        }
    return s;
}

} // namespace meshtest
