// Point-set algorithms of the 2D geometry on random clouds.
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Hull.h"

namespace {

// Builds n points spread evenly over the square from 0 to 1000 on each axis, with the fixed seed
// 7, so every run and every benchmark gets the same cloud for a given n.
std::vector<VOQ::CPt2D<float>> Cloud(int n)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(0.0f, 1000.0f);
    std::vector<VOQ::CPt2D<float>> v;
    v.reserve(n);
    for (int i = 0; i < n; ++i) v.emplace_back(d(gen), d(gen));
    return v;
}

void BM_ConvexHull(benchmark::State& state)
{
    // The cloud is built before the timed loop, so only the hull itself is measured.
    const auto pts = Cloud(static_cast<int>(state.range(0)));
    std::vector<int> idx;
    for (auto _ : state)
        benchmark::DoNotOptimize(VOQ::ConvexHull(pts.data(), static_cast<int>(pts.size()), &idx));
    state.SetComplexityN(state.range(0));
}
// The library's default multiplier of 8 gives n = 256, 2048, 16384 and 65536, and Complexity fits
// the times against the n that SetComplexityN reported.
BENCHMARK(BM_ConvexHull)->Range(1 << 8, 1 << 16)->Complexity();

void BM_ClosestPointPair(benchmark::State& state)
{
    const auto pts = Cloud(static_cast<int>(state.range(0)));
    int i = 0, j = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(VOQ::ClosestPointPair(pts.data(), static_cast<int>(pts.size()), &i, &j));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ClosestPointPair)->Range(1 << 8, 1 << 14)->Complexity();

// Builds the hull once, outside the timed loop, and then tests all 4096 cloud points against it in
// each iteration.
void BM_PointInPolygon(benchmark::State& state)
{
    const auto pts = Cloud(static_cast<int>(state.range(0)));
    std::vector<VOQ::CPt2D<float>> hull;
    VOQ::ConvexHull(pts.data(), static_cast<int>(pts.size()), &hull);
    for (auto _ : state)
        for (const auto& p : pts)
            benchmark::DoNotOptimize(
                VOQ::PointInPolygon<float, float>(p, hull.data(), static_cast<int>(hull.size())));
}
BENCHMARK(BM_PointInPolygon)->Arg(1 << 12);

} // namespace
