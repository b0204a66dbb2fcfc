// Whole outputs of the watershed, the boundary tracing and the ring masks on
// scenes of a few hundred pixels a side, pinned by a hash: the fast paths of
// these functions must give the very same bits as before.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "voq/segment/ImgMask.h"
#include "voq/segment/ImgSignedDistMap.h"
#include "voq/segment/ImgTraceBoundary.h"
#include "voq/segment/ImgWatershed.h"
#include "voq/segment/detail/Contour.h"

using namespace VOQ;

namespace {

// FNV-1a over raw bytes, chained.
struct SHash {
    std::uint64_t h = 1469598103934665603ull;
    void Add(const void* p, std::size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T> void Add(const std::vector<T>& v)
    {
        const std::uint64_t n = v.size();
        Add(&n, sizeof n);
        if (!v.empty()) Add(v.data(), v.size() * sizeof(T));
    }
};

template <class T> std::uint64_t HashPaths(const std::vector<std::vector<T>>& paths)
{
    SHash s;
    const std::uint64_t n = paths.size();
    s.Add(&n, sizeof n);
    for (const auto& p : paths) s.Add(p);
    return s.h;
}

// 1 inside random discs, 0 elsewhere.
std::vector<char> Discs(int side, int count, int rmin, int rmax, unsigned seed)
{
    std::vector<char> m(static_cast<std::size_t>(side) * side, 0);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> pos(0, side - 1), rad(rmin, rmax);
    for (int k = 0; k < count; ++k) {
        const int cx = pos(gen), cy = pos(gen), r = rad(gen);
        for (int y = std::max(0, cy - r); y <= std::min(side - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(side - 1, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    m[static_cast<std::size_t>(y) * side + x] = 1;
    }
    return m;
}

// One ring a cell of 90 x 90, as in the contour benchmark.
std::vector<char> Rings(int side, unsigned seed)
{
    const int cell = 90;
    std::vector<char> m(static_cast<std::size_t>(side) * side, 0);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> rad(12, 40), jit(-3, 3);
    std::uniform_real_distribution<double> frac(0.33, 0.66);
    for (int cy = cell / 2; cy + cell / 2 <= side; cy += cell)
        for (int cx = cell / 2; cx + cell / 2 <= side; cx += cell) {
            const int r = rad(gen);
            const int ri = static_cast<int>(r * frac(gen));
            const int x0 = cx + jit(gen), y0 = cy + jit(gen);
            for (int y = y0 - r; y <= y0 + r; ++y)
                for (int x = x0 - r; x <= x0 + r; ++x) {
                    const int d2 = (x - x0) * (x - x0) + (y - y0) * (y - y0);
                    if (d2 <= r * r && d2 > ri * ri) m[static_cast<std::size_t>(y) * side + x] = 1;
                }
        }
    return m;
}

// Smoothed noise: blobs of all shapes, with holes and thin parts.
std::vector<float> Blobs(int side, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> a(static_cast<std::size_t>(side) * side), b(a.size());
    for (float& v : a) v = u(gen);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                float s = 0;
                int n = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx < 0 || yy < 0 || xx >= side || yy >= side) continue;
                        s += a[static_cast<std::size_t>(yy) * side + xx];
                        ++n;
                    }
                b[static_cast<std::size_t>(y) * side + x] = s / static_cast<float>(n);
            }
        a.swap(b);
    }
    return a;
}

std::vector<long> DiscHeights(int side, unsigned seed)
{
    const std::vector<char> mask = Discs(side, side * side / 1200, 8, 28, seed);
    std::vector<long> d(mask.size());
    const CRect<int> all(0, 0, side, side);
    ImgSignedDistMap(mask.data(), side, side, all, d.data(), side, side, all);
    return d;
}

// A wavy rim of 700 vertices with a dozen round holes, centred in side.
CRing2D<float> Region(int side)
{
    const double pi = 3.14159265358979323846, c = side / 2.0, s = side / 4096.0;
    std::vector<CPt2D<float>> outer;
    for (int i = 0; i < 700; ++i) {
        const double a = 2 * pi * i / 700, r = (1800 + 120 * std::sin(37 * a)) * s;
        outer.emplace_back(static_cast<float>(c + r * std::cos(a)), static_cast<float>(c + r * std::sin(a)));
    }
    CRing2D<float> ring(outer);
    for (int k = 0; k < 12; ++k) {
        const double a = 2 * pi * k / 12, hx = c + 1100 * s * std::cos(a), hy = c + 1100 * s * std::sin(a);
        std::vector<CPt2D<float>> hole;
        for (int i = 0; i < 37; ++i) {
            const double b = -2 * pi * i / 37;
            hole.emplace_back(static_cast<float>(hx + (150 + 11 * k) * s * std::cos(b)),
                              static_cast<float>(hy + (150 + 11 * k) * s * std::sin(b)));
        }
        ring.AddIRim(hole);
    }
    return ring;
}

} // namespace

TEST(Pinned, WatershedOfTouchingDiscsAndNoise)
{
    const int side = 384;
    const CRect<int> all(0, 0, side, side);
    std::vector<std::uint64_t> got;

    const std::vector<long> heights = DiscHeights(side, 3);
    std::vector<float> labels(heights.size());
    int K = ImgWatershed(heights.data(), side, side, all, labels.data(), side, side, all, 1, 40);
    SHash a;
    a.Add(&K, sizeof K);
    a.Add(labels);
    got.push_back(a.h);

    // Tall heights take the heap; a region moved into a larger destination.
    std::vector<long> tall(heights);
    for (long& v : tall)
        if (v >= 0) v = v * 1000003 + (v % 7);
    const int w2 = side + 20, h2 = side + 9;
    std::vector<float> moved(static_cast<std::size_t>(w2) * h2, 7.5f);
    K = ImgWatershed(tall.data(), side, side, CRect<int>(13, 5, side - 30, side - 2), moved.data(), w2, h2,
                     CRect<int>(4, 6, w2, h2), 2, 25);
    SHash b;
    b.Add(&K, sizeof K);
    b.Add(moved);
    got.push_back(b.h);

    // Small integer noise: plateaus, ties and many tiny components.
    std::mt19937 gen(17);
    std::vector<long> noise(static_cast<std::size_t>(200) * 150);
    for (long& v : noise) v = gen() % 10 == 0 ? -1 : static_cast<long>(gen() % 6);
    std::vector<float> nl(noise.size());
    K = ImgWatershed(noise.data(), 200, 150, CRect<int>(0, 0, 200, 150), nl.data(), 200, 150,
                     CRect<int>(0, 0, 200, 150), 0, 3);
    SHash c;
    c.Add(&K, sizeof K);
    c.Add(nl);
    got.push_back(c.h);

    const std::vector<std::uint64_t> want = {0xa50bec0ae1e6c631ull, 0x4a70c2c37ab5b090ull,
                                             0x68e38f5faa2f74c9ull};
    EXPECT_EQ(got, want);
}

TEST(Pinned, BoundaryTracingOfRingsAndBlobs)
{
    std::vector<std::uint64_t> got;
    const int side = 720;
    const std::vector<char> rings = Rings(side, 11);
    std::vector<std::vector<CPt2D<float>>> pf;
    std::vector<std::vector<CPt2D<double>>> pd;
    int n = ImgTraceBoundary<char, float>(rings.data(), side, side, CRect<int>(0, 0, side, side), 0, 1, 0,
                                          false, &pf);
    EXPECT_EQ(n, 128);
    got.push_back(HashPaths(pf));
    n = ImgTraceBoundary<char, float>(rings.data(), side, side, CRect<int>(37, 12, 700, 650), 0, 1, 2, true,
                                      &pf);
    got.push_back(HashPaths(pf));

    const int bs = 300;
    const std::vector<float> blobs = Blobs(bs, 5);
    n = ImgTraceBoundary<float, double>(blobs.data(), bs, bs, CRect<int>(0, 0, bs, bs), 0.0f, 0.52f, 1, true,
                                        &pd);
    got.push_back(HashPaths(pd));
    n = ImgTraceBoundary<float, float>(blobs.data(), bs, bs, CRect<int>(0, 0, bs, bs), 1.0f, 0.47f, 0, false,
                                       &pf);
    got.push_back(HashPaths(pf));

    // The raw contours, every one of them.
    std::vector<detail::Contour> contours;
    detail::ImgBoundary<char, detail::SBndEqual>(rings.data(), side, side, CRect<int>(0, 0, side, side),
                                                 char(1), &contours);
    got.push_back(HashPaths(contours));

    // The cut rings and the blobs hold hole borders that touch their outer
    // borders; they gained their own contours when those stopped being lost.
    const std::vector<std::uint64_t> want = {0xc6d81ac355f69c0aull, 0x30d79e00bdbc044cull,
                                             0x1e83104aeb10a4d2ull, 0x9d87bda1e57125b5ull,
                                             0x731b875cfa84cfd2ull};
    EXPECT_EQ(got, want);
}

TEST(Pinned, RingAndPolygonMasks)
{
    std::vector<std::uint64_t> got;
    const int side = 700;
    const CRing2D<float> ring = Region(side);
    std::vector<char> m(static_cast<std::size_t>(side) * side, 9);
    ImgMaskRing<char, float>(m.data(), side, side, CRect<int>(0, 0, side, side), ring);
    SHash a;
    a.Add(m);
    got.push_back(a.h);

    // Cut by the region: the inside reaches the region's border.
    std::vector<float> f(static_cast<std::size_t>(side) * side, 9.0f);
    ImgMaskRing<float, float>(f.data(), side, side, CRect<int>(90, -5, 500, 640), ring);
    SHash b;
    b.Add(f);
    got.push_back(b.h);

    // A self-crossing star with int vertices.
    std::vector<CPt2D<int>> star;
    for (int i = 0; i < 11; ++i) {
        const double a = 2 * 3.14159265358979323846 * i * 4 / 11;
        star.emplace_back(static_cast<int>(350 + 300 * std::cos(a)),
                          static_cast<int>(350 + 300 * std::sin(a)));
    }
    std::vector<char> s(static_cast<std::size_t>(side) * side, 9);
    ImgMaskPolygon<char, int>(s.data(), side, side, CRect<int>(0, 0, side, side), star.data(),
                              static_cast<int>(star.size()));
    SHash c;
    c.Add(s);
    got.push_back(c.h);

    const std::vector<std::uint64_t> want = {0x41cc4ad1b55b1b6bull, 0x1c4de90b00efbcfeull,
                                             0x515c4d7ca4917ec2ull};
    EXPECT_EQ(got, want);
}
