// Surface reconstruction of 200,000 points sampled evenly from a sphere,
// from the points alone (normals estimated and oriented, k = 10).
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "voq/volume/PtcSurface.h"

namespace {

// Built once and never timed. A golden-angle spiral spaces the 200,000 points evenly over a sphere
// of radius 50.
const std::vector<VOQ::CPt3D<float>>& SpherePoints()
{
    static const std::vector<VOQ::CPt3D<float>> pts = [] {
        std::vector<VOQ::CPt3D<float>> p;
        const int n = 200000;
        const double golden = 3.14159265358979323846 * (3 - std::sqrt(5.0));
        for (int i = 0; i < n; ++i) {
            // z steps evenly with a half-step offset, so i = 0 gives z = 1 - 1 / 200000 and no
            // point sits exactly on a pole.
            const double z = 1 - 2 * (i + 0.5) / n, s = std::sqrt(1 - z * z), a = golden * i;
            p.emplace_back(static_cast<float>(50 * s * std::cos(a)), static_cast<float>(50 * s * std::sin(a)),
                           static_cast<float>(50 * z));
        }
        return p;
    }();
    return pts;
}

void BM_PtcToSurf(benchmark::State& state)
{
    const auto& pts = SpherePoints();
    std::vector<float> soup;
    for (auto _ : state) {
        // 10 is the neighbour count k. soup is reused, so the counter reports the last run's
        // triangles.
        const int n = VOQ::PtcToSurf<float>(pts.data(), static_cast<int>(pts.size()), 10, 1.5f, &soup);
        benchmark::DoNotOptimize(n);
    }
    state.counters["triangles"] = static_cast<double>(soup.size() / 9);
}
BENCHMARK(BM_PtcToSurf)->Unit(benchmark::kMillisecond);

} // namespace
