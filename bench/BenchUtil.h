// Set-up shared by the benchmark programs. Every program is built on its
// own, so everything here is header-only.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace bench {

// A closed torus of nu x nv quads, two triangles each, wound outward, as a
// triangle soup (nine floats a triangle): centre-line radius 50, tube
// radius r.
inline std::vector<float> Torus(int nu, int nv, double r = 15.0)
{
    const double R = 50.0, pi = 3.14159265358979323846;
    auto pt = [&](int i, int j, float* out) {
        const double u = 2 * pi * (i % nu) / nu, v = 2 * pi * (j % nv) / nv;
        out[0] = static_cast<float>((R + r * std::cos(v)) * std::cos(u));
        out[1] = static_cast<float>((R + r * std::cos(v)) * std::sin(u));
        out[2] = static_cast<float>(r * std::sin(v));
    };
    std::vector<float> soup(static_cast<std::size_t>(nu) * nv * 18);
    float* p = soup.data();
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            pt(i, j, p);
            pt(i + 1, j, p + 3);
            pt(i + 1, j + 1, p + 6);
            pt(i, j, p + 9);
            pt(i + 1, j + 1, p + 12);
            pt(i, j + 1, p + 15);
            p += 18;
        }
    }
    return soup;
}

} // namespace bench
