// Ear clipping of star-shaped outlines and of a region with a grid of holes.
#include "voq/region2d/Triangulate.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "voq/region2d/Ring2D.h"

namespace {

std::vector<VOQ::CPt2D<float>> Star(int n)
{
    std::vector<VOQ::CPt2D<float>> v;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        const double r = (i % 2) ? 60.0 : 100.0;
        v.push_back(
            VOQ::CPt2D<float>(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))));
    }
    return v;
}

void BM_TriangulateStar(benchmark::State& state)
{
    const auto poly = Star(static_cast<int>(state.range(0)));
    std::vector<int> idx;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VOQ::TriangulatePolygon(poly.data(), static_cast<int>(poly.size()), &idx));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TriangulateStar)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

void BM_TriangulateRegionWithHoles(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    const float size = 10.0f * k + 10.0f;
    VOQ::CRing2D<float> rg(std::vector<VOQ::CPt2D<float>>{{0, 0}, {size, 0}, {size, size}, {0, size}});
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            const float x = 10.0f * i + 5.0f, y = 10.0f * j + 5.0f;
            rg.AddIRim(std::vector<VOQ::CPt2D<float>>{{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}});
        }
    }
    std::vector<VOQ::CPt2D<int>> idx;
    for (auto _ : state) { benchmark::DoNotOptimize(rg.TriangulateIdx(&idx)); }
}
BENCHMARK(BM_TriangulateRegionWithHoles)->Arg(2)->Arg(5)->Arg(10);

} // namespace
