// Set-up shared by the benchmark programs. Every program is built on its
// own, so everything here is header-only.
#pragma once

#include <cmath>
#include <cstddef>
#include <sys/resource.h>
#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace bench {

// A circle of radius r about (cx, cy) whose radius swings by a fiftieth
// over 50 periods, n points, counter-clockwise (clockwise when cw): the
// plain outline the region benchmarks set beside their many holes.
inline std::vector<VOQ::CPt2D<float>> WavyLoop(double cx, double cy, double r, int n, bool cw)
{
    std::vector<VOQ::CPt2D<float>> v;
    for (int i = 0; i < n; ++i) {
        const double t = 6.283185307179586 * (cw ? n - i : i) / n, rr = r * (1 + 0.02 * std::sin(50 * t));
        v.emplace_back(static_cast<float>(cx + rr * std::cos(t)), static_cast<float>(cy + rr * std::sin(t)));
    }
    return v;
}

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

// n triangles around the apex (0, 0, -1) over the unit circle at z = 0, as
// a soup: the apex is the lowest vertex and has valence n.
inline std::vector<float> Fan(int n)
{
    const double pi = 3.14159265358979323846;
    std::vector<float> soup(static_cast<std::size_t>(n) * 9);
    float* p = soup.data();
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * pi * i / n, a1 = 2 * pi * ((i + 1) % n) / n;
        const float t[9] = {0.0f,
                            0.0f,
                            -1.0f,
                            static_cast<float>(std::cos(a0)),
                            static_cast<float>(std::sin(a0)),
                            0.0f,
                            static_cast<float>(std::cos(a1)),
                            static_cast<float>(std::sin(a1)),
                            0.0f};
        for (float f : t) *p++ = f;
    }
    return soup;
}

// The process's peak resident memory so far, in KiB.
inline long PeakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace bench
