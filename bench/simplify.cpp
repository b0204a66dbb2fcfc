// Simplification of a torus of a million triangles to 10,000 faces. With
// the references, meshoptimizer's meshopt_simplify on the same indexed mesh
// and the same target (its error bound left open so that only the target
// stops it).
#include <benchmark/benchmark.h>
#include <vector>

#include "BenchUtil.h"
#include "voq/mesh/Mesh.h"

#ifdef VOQ_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

constexpr int kTarget = 10000;

const VOQ::CMesh<float>& TorusMesh()
{
    static const VOQ::CMesh<float> mesh = [] {
        const std::vector<float> soup = bench::Torus(1000, 500);
        return VOQ::CMesh<float>(soup.data(), static_cast<int>(soup.size()));
    }();
    return mesh;
}

void BM_Simplify(benchmark::State& state)
{
    const auto& mesh = TorusMesh();
    std::vector<float> soup;
    for (auto _ : state) {
        const int n = mesh.Simplify(kTarget, &soup, nullptr);
        benchmark::DoNotOptimize(n);
    }
    state.counters["faces"] = static_cast<double>(soup.size() / 9);
}
BENCHMARK(BM_Simplify)->Unit(benchmark::kMillisecond);

#ifdef VOQ_HAVE_MESHOPTIMIZER
void BM_MeshoptSimplify(benchmark::State& state)
{
    const auto& mesh = TorusMesh();
    std::vector<VOQ::CPt3D<float>> vtx;
    std::vector<int> tri;
    mesh.GetVtx(&vtx);
    mesh.GetTriIdx(&tri);
    const std::vector<unsigned int> idx(tri.begin(), tri.end());
    std::vector<unsigned int> out(idx.size());
    size_t n = 0;
    for (auto _ : state) {
        n = meshopt_simplify(out.data(), idx.data(), idx.size(), &vtx[0].x, vtx.size(),
                             sizeof(VOQ::CPt3D<float>), 3 * static_cast<size_t>(kTarget), 1e30f, 0, nullptr);
        benchmark::DoNotOptimize(n);
    }
    state.counters["faces"] = static_cast<double>(n / 3);
}
BENCHMARK(BM_MeshoptSimplify)->Unit(benchmark::kMillisecond);
#endif

} // namespace
