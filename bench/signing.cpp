// Signing and scanning speed on 1,000,000-triangle meshes: embedding a
// 400 x 130 signature bitmap, and the distance of a signed mesh from its
// master at the scan's sampling step.
#include <benchmark/benchmark.h>
#include <vector>

#include "bench/BenchUtil.h"
#include "voq/mesh/Mesh.h"

namespace {

const VOQ::CMesh<float>& Master()
{
    static const std::vector<float> soup = bench::Torus(1000, 500, 15.0);
    static const VOQ::CMesh<float> mesh(soup.data(), static_cast<int>(soup.size()));
    return mesh;
}

// A 400 x 130 bitmap of text-like strokes: set pixels 127, others 0.
std::vector<char> Signature()
{
    const int w = 400, h = 130;
    std::vector<char> b(static_cast<size_t>(w) * h, 0);
    for (int y = 20; y < 110; ++y)
        for (int x = 10; x < 390; ++x)
            if ((x / 6) % 4 != 3 && ((x % 24) < 4 || y < 30 || y >= 100 || (y / 10) % 3 == 0))
                b[y * w + x] = 127;
    return b;
}

void BM_Watermark(benchmark::State& state)
{
    const std::vector<char> bmp = Signature();
    for (auto _ : state) {
        state.PauseTiming();
        VOQ::CMesh<float> mesh(Master());
        state.ResumeTiming();
        benchmark::DoNotOptimize(mesh.Watermark(bmp.data(), 400, 130));
    }
}
BENCHMARK(BM_Watermark)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DistToMesh(benchmark::State& state)
{
    // The "signed" mesh: the same torus with a slightly thicker tube.
    const std::vector<float> soup = bench::Torus(1000, 500, 15.05);
    const VOQ::CMesh<float> other(soup.data(), static_cast<int>(soup.size()));
    const VOQ::CMesh<float>& master = Master();
    const int step = (master.VertexCount() + other.VertexCount()) / 20000 + 1;
    std::vector<double> d, d2;
    for (auto _ : state) benchmark::DoNotOptimize(other.DistToMesh(master, step, &d, &d2));
}
BENCHMARK(BM_DistToMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
