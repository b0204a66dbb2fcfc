// Inflation of a torus of 100,000 triangles by 1 unit at 200 voxels along
// its longest side: voxelising, the 3D distance map, smoothing, the
// iso-surface and the simplification of the result. The reference named for
// it (OpenVDB's meshToLevelSet and volumeToMesh) is not compared here.
#include <benchmark/benchmark.h>
#include <vector>

#include "BenchUtil.h"
#include "voq/mesh/InflateMesh.h"

namespace {

void BM_InflateMesh(benchmark::State& state)
{
    const std::vector<float> torus = bench::Torus(500, 100);
    std::vector<float> soup, out;
    for (auto _ : state) {
        state.PauseTiming();
        soup = torus; // the call moves the soup into voxel coordinates
        state.ResumeTiming();
        const int n = VOQ::InflateMesh<float>(soup.data(), static_cast<int>(soup.size()), 1.0f, 200, &out);
        benchmark::DoNotOptimize(n);
    }
    state.counters["triangles"] = static_cast<double>(out.size() / 9);
}
BENCHMARK(BM_InflateMesh)->Unit(benchmark::kMillisecond);

} // namespace
