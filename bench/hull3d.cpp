// 3D convex hulls of large clouds.
//
// ConvexHull<double> on n random points in a ball (few corners) and on n
// points spread over a sphere (every point a corner), on n points in two
// thin parallel layers (many points equally far from a face, or nearly, so
// that the farthest is settled by exact comparisons), and on 100 nearly
// planar discs of 300 points with straight runs, turned and lifted off their
// plane by up to 10^-12 of their radius, where many orientation tests need
// more than the rounded determinant. With the references, CGAL's
// convex_hull_3 (exact predicates, inexact constructions) on the same
// points.
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

#include "voq/geometry3d/ConvexHull3D.h"

#if defined(VOQ_HAVE_CGAL)
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_3.h>
#endif

namespace {

using VOQ::CPt3D;

std::vector<CPt3D<double>> Ball(int n)
{
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<CPt3D<double>> v;
    while (static_cast<int>(v.size()) < n) {
        const double x = d(gen), y = d(gen), z = d(gen);
        if (x * x + y * y + z * z <= 1) v.emplace_back(x, y, z);
    }
    return v;
}

std::vector<CPt3D<double>> Sphere(int n)
{
    std::vector<CPt3D<double>> v;
    for (int i = 0; i < n; ++i) {
        const double z = 1 - (2 * i + 1.0) / n, r = std::sqrt(1 - z * z), a = 2.399963229728653 * i;
        v.emplace_back(r * std::cos(a), r * std::sin(a), z);
    }
    return v;
}

// 100 discs of 300 points, a third of them in straight runs.
std::vector<std::vector<CPt3D<double>>> Discs()
{
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::vector<CPt3D<double>>> sets;
    for (int s = 0; s < 100; ++s) {
        const double ax = u(gen) - 0.5, ay = u(gen) - 0.5, az = u(gen) - 0.5;
        const double len = std::sqrt(ax * ax + ay * ay + az * az), t = 6.283185307179586 * u(gen);
        const double x = ax / len, y = ay / len, z = az / len, c = std::cos(t), sn = std::sin(t), w = 1 - c;
        const double m[9] = {c + x * x * w,      x * y * w - z * sn, x * z * w + y * sn,
                             y * x * w + z * sn, c + y * y * w,      y * z * w - x * sn,
                             z * x * w - y * sn, z * y * w + x * sn, c + z * z * w};
        std::vector<CPt3D<double>> pts;
        const auto add = [&](double px, double py) {
            const double pz = 1e-10 * (2 * u(gen) - 1);
            pts.emplace_back(m[0] * px + m[1] * py + m[2] * pz, m[3] * px + m[4] * py + m[5] * pz,
                             m[6] * px + m[7] * py + m[8] * pz);
        };
        for (int r = 0; r < 5; ++r) {
            const double a = 6.283185307179586 * u(gen), b = a + 1 + 4 * u(gen);
            for (int k = 0; k < 20; ++k)
                add(100 * std::cos(a) + k / 19.0 * 100 * (std::cos(b) - std::cos(a)),
                    100 * std::sin(a) + k / 19.0 * 100 * (std::sin(b) - std::sin(a)));
        }
        while (pts.size() < 300) {
            const double a = 6.283185307179586 * u(gen), r = 100 * std::sqrt(u(gen));
            add(r * std::cos(a), r * std::sin(a));
        }
        sets.push_back(pts);
    }
    return sets;
}

// n points in two parallel layers: a unit in the last place apart at z = 1
// (all points of a layer equally far from a face of the other, so the
// farthest point is chosen among exact ties), or turned about an axis and
// 10^-9 apart (ties up to rounding).
std::vector<CPt3D<double>> Layers(int n, bool turned)
{
    std::mt19937_64 gen(13);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double c = std::cos(0.5), sn = std::sin(0.5);
    std::vector<CPt3D<double>> v;
    for (int i = 0; i < n; ++i) {
        const double x = u(gen), y = u(gen);
        if (turned) {
            const double z = i % 2 ? 1e-9 : 0;
            v.emplace_back(c * x - sn * z, y, sn * x + c * z);
        } else {
            v.emplace_back(x, y, i % 2 ? 1 + 0x1p-52 : 1);
        }
    }
    return v;
}

void Hull(benchmark::State& state, const std::vector<CPt3D<double>>& pts)
{
    std::vector<int> idx;
    for (auto _ : state)
        benchmark::DoNotOptimize(VOQ::ConvexHull(pts.data(), static_cast<int>(pts.size()), &idx));
    state.counters["faces"] = static_cast<double>(idx.size() / 3);
    state.SetComplexityN(state.range(0));
}

void BM_HullBall(benchmark::State& state) { Hull(state, Ball(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_HullBall)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 1 << 19)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_HullSphere(benchmark::State& state) { Hull(state, Sphere(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_HullSphere)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_HullThinLayers(benchmark::State& state)
{
    Hull(state, Layers(static_cast<int>(state.range(0)), state.range(1) != 0));
}
BENCHMARK(BM_HullThinLayers)
    ->ArgsProduct({{1 << 12, 1 << 16}, {0, 1}})
    ->ArgNames({"n", "turned"})
    ->Unit(benchmark::kMillisecond);

void BM_HullNearlyPlanarDiscs(benchmark::State& state)
{
    const auto sets = Discs();
    std::vector<int> idx;
    for (auto _ : state)
        for (const auto& pts : sets)
            benchmark::DoNotOptimize(VOQ::ConvexHull(pts.data(), static_cast<int>(pts.size()), &idx));
    state.counters["hulls"] = static_cast<double>(sets.size());
}
BENCHMARK(BM_HullNearlyPlanarDiscs)->Unit(benchmark::kMillisecond);

#if defined(VOQ_HAVE_CGAL)
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;

std::vector<Point> ToCgal(const std::vector<CPt3D<double>>& pts)
{
    std::vector<Point> out;
    for (const auto& p : pts) out.emplace_back(p.x, p.y, p.z);
    return out;
}

void CgalHull(benchmark::State& state, const std::vector<Point>& pts)
{
    for (auto _ : state) {
        SurfaceMesh hull;
        CGAL::convex_hull_3(pts.begin(), pts.end(), hull);
        benchmark::DoNotOptimize(hull.number_of_faces());
    }
    state.SetComplexityN(state.range(0));
}

void BM_CGALHullBall(benchmark::State& state)
{
    CgalHull(state, ToCgal(Ball(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_CGALHullBall)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 1 << 19)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_CGALHullSphere(benchmark::State& state)
{
    CgalHull(state, ToCgal(Sphere(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_CGALHullSphere)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_CGALHullThinLayers(benchmark::State& state)
{
    CgalHull(state, ToCgal(Layers(static_cast<int>(state.range(0)), state.range(1) != 0)));
}
BENCHMARK(BM_CGALHullThinLayers)
    ->ArgsProduct({{1 << 12, 1 << 16}, {0, 1}})
    ->ArgNames({"n", "turned"})
    ->Unit(benchmark::kMillisecond);

void BM_CGALHullNearlyPlanarDiscs(benchmark::State& state)
{
    std::vector<std::vector<Point>> sets;
    for (const auto& pts : Discs()) sets.push_back(ToCgal(pts));
    for (auto _ : state)
        for (const auto& pts : sets) {
            SurfaceMesh hull;
            CGAL::convex_hull_3(pts.begin(), pts.end(), hull);
            benchmark::DoNotOptimize(hull.number_of_faces());
        }
    state.counters["hulls"] = static_cast<double>(sets.size());
}
BENCHMARK(BM_CGALHullNearlyPlanarDiscs)->Unit(benchmark::kMillisecond);
#endif

} // namespace
