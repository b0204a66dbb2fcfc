// Least-support orientation of a torus of 1,000,000 triangles (limit pi / 4):
// about 1,100 sampled triangles, each cast along up to three axes against
// the whole soup. With the references, the same segment casts through a
// CGAL AABB tree built over the same triangles (the build counted, as ours).
#include "voq/geometry3d/MinSupport.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "BenchUtil.h"

#ifdef VOQ_HAVE_CGAL
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <iterator>
#endif

namespace {

// kLimit is pi / 4 in radians; Casts keeps an axis only when asin(|n[a]| / |n|) exceeds it, that
// is when that normal component is more than about 0.707 of the normal's length.
constexpr double kLimit = 0.7853981633974483;

// Built on first call and shared by both benchmarks, so making the torus stays outside every timed
// loop.
const std::vector<float>& TorusSoup()
{
    static const std::vector<float> soup = bench::Torus(1000, 500);
    return soup;
}

void BM_CalcRotMeshMinSupt(benchmark::State& state)
{
    const std::vector<float>& soup = TorusSoup();
    double rx = 0, ry = 0;
    for (auto _ : state) {
        // The length passed is the float count (nine per triangle), not the triangle count; rx and
        // ry are passed to DoNotOptimize so the call cannot be dropped.
        VOQ::CalcRotMeshMinSupt<float>(soup.data(), static_cast<int>(soup.size()), kLimit, &rx, &ry);
        benchmark::DoNotOptimize(rx);
        benchmark::DoNotOptimize(ry);
    }
}
BENCHMARK(BM_CalcRotMeshMinSupt)->Unit(benchmark::kMillisecond);

#ifdef VOQ_HAVE_CGAL
using K = CGAL::Simple_cartesian<double>;
using Triangles = std::vector<K::Triangle_3>;
using Primitive = CGAL::AABB_triangle_primitive<K, Triangles::const_iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

// The segments CalcRotMeshMinSupt casts: along each axis through the
// centroid of every sampled triangle steep enough to that axis.
std::vector<K::Segment_3> Casts(const std::vector<float>& soup)
{
    // The soup holds x, y, z interleaved, so i % 3 picks the axis. Seeding with the first vertex
    // needs a non-empty soup.
    float lo[3] = {soup[0], soup[1], soup[2]}, hi[3] = {soup[0], soup[1], soup[2]};
    for (std::size_t i = 0; i < soup.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], soup[i]);
        hi[i % 3] = std::max(hi[i % 3], soup[i]);
    }
    std::vector<K::Segment_3> segs;
    // With 1,000,000 triangles the soup has 9,000,000 floats, so step is 900 and t runs 0, 900, …
    // up to 999,900: 1,112 sampled triangles.
    const std::size_t step = soup.size() > 10000 ? soup.size() / 10000 : 1;
    // 9 * t + 9 <= size admits only whole triangles, so trailing floats that do not make a full
    // triangle are ignored.
    for (std::size_t t = 0; 9 * t + 9 <= soup.size(); t += step) {
        const float* p = &soup[9 * t];
        double c[3], n[3];
        for (int a = 0; a < 3; ++a) c[a] = (double(p[a]) + p[3 + a] + p[6 + a]) / 3;
        const double u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]},
                     v[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
        n[0] = u[1] * v[2] - u[2] * v[1];
        n[1] = u[2] * v[0] - u[0] * v[2];
        n[2] = u[0] * v[1] - u[1] * v[0];
        const double j = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Skips zero-area triangles; written as !(j > 0) so a NaN length is skipped too, before it
        // could reach the division below.
        if (!(j > 0)) continue;
        for (int a = 0; a < 3; ++a) {
            if (!(std::asin(std::fabs(n[a] / j)) > kLimit)) continue;
            double s[3] = {c[0], c[1], c[2]}, e[3] = {c[0], c[1], c[2]};
            // The segment keeps the centroid's other two coordinates and reaches one unit past the
            // soup's bounds along axis a, so it spans the whole mesh on that line.
            s[a] = lo[a] - 1.0;
            e[a] = hi[a] + 1.0;
            segs.emplace_back(K::Point_3(s[0], s[1], s[2]), K::Point_3(e[0], e[1], e[2]));
        }
    }
    return segs;
}

void BM_CgalAabbCasts(benchmark::State& state)
{
    const std::vector<float>& soup = TorusSoup();
    // Converted to double triangles once, outside the timing. The tree's primitives hold iterators
    // into tris, so tris must outlive every tree.
    Triangles tris;
    tris.reserve(soup.size() / 9);
    for (std::size_t t = 0; 9 * t + 9 <= soup.size(); ++t) {
        const float* p = &soup[9 * t];
        tris.emplace_back(K::Point_3(p[0], p[1], p[2]), K::Point_3(p[3], p[4], p[5]),
                          K::Point_3(p[6], p[7], p[8]));
    }
    const std::vector<K::Segment_3> segs = Casts(soup);
    std::size_t hits = 0;
    for (auto _ : state) {
        // Tree construction and build sit inside the loop, so each pass pays for them along with
        // the casts.
        Tree tree(tris.begin(), tris.end());
        tree.build();
        // Reset each pass so the counter reports the hits of one pass of casts, from the last
        // pass.
        hits = 0;
        for (const auto& s : segs) hits += tree.number_of_intersected_primitives(s);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["casts"] = static_cast<double>(segs.size());
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_CgalAabbCasts)->Unit(benchmark::kMillisecond);
#endif

} // namespace
