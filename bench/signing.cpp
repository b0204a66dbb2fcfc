// Signing and scanning speed on 1,000,000-triangle meshes: embedding a
// 400 x 130 signature bitmap, the sign command's library work end to end
// (read the STL, weld, densify, weld again when it split, watermark, write)
// with the time of each stage, and the distance of a signed mesh from its
// master at the scan's sampling step.
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchUtil.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/MeshFile.h"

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

// The sign command's work on one model file, stage by stage as the
// application runs it; each stage's mean processor time goes to a counter
// (ms; on a loaded machine the wall clock says more about the neighbours).
void SignPipeline(benchmark::State& state, const std::vector<float>& model)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path();
    const fs::path in = dir / ("voq_bench_sign_in_" + std::to_string(getpid()) + ".stl");
    const fs::path out = dir / ("voq_bench_sign_out_" + std::to_string(getpid()) + ".stl");
    VOQ::SaveSTL(in.wstring().c_str(), model.data(), static_cast<int>(model.size()));
    const std::vector<char> bmp = Signature();
    auto cpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return 1e3 * static_cast<double>(ts.tv_sec) + 1e-6 * static_cast<double>(ts.tv_nsec);
    };
    double ms[6] = {0, 0, 0, 0, 0, 0};
    int faces = 0;
    for (auto _ : state) {
        double t = cpuMs();
        auto lap = [&](int k) {
            const double now = cpuMs();
            ms[k] += now - t;
            t = now;
        };
        std::vector<float> soup;
        if (!VOQ::ReadSTL(in.wstring().c_str(), &soup)) state.SkipWithError("read failed");
        lap(0);
        VOQ::CMesh<float> mesh;
        mesh.SetMesh(soup.data(), static_cast<int>(soup.size()), nullptr);
        lap(1);
        const VOQ::CCube<float> c = mesh.BoundingCube();
        const float v = (c.right - c.left) * (c.bottom - c.top) * (c.back - c.front);
        std::vector<VOQ::SColor> colors;
        const int floats = mesh.Densify(0.01 * std::pow(static_cast<double>(v), 0.333), &soup, &colors);
        lap(2);
        if (floats > 0 && floats / 9 > mesh.FaceCount())
            mesh.SetMesh(soup.data(), floats, colors.empty() ? nullptr : colors.data());
        lap(3);
        if (!mesh.Watermark(bmp.data(), 400, 130)) state.SkipWithError("watermark failed");
        lap(4);
        if (!mesh.SaveSTL(out.wstring().c_str())) state.SkipWithError("save failed");
        lap(5);
        faces = mesh.FaceCount();
    }
    const char* names[6] = {"read", "weld", "densify", "reweld", "watermark", "write"};
    const double n = static_cast<double>(state.iterations());
    for (int k = 0; k < 6; ++k) state.counters[names[k]] = ms[k] / n;
    state.counters["faces"] = faces;
    fs::remove(in);
    fs::remove(out);
}

// A million triangles whose edges are all below the densifying length: the
// soup comes out as it went in and the mesh is kept.
void BM_SignPipeline(benchmark::State& state) { SignPipeline(state, bench::Torus(1000, 500, 15.0)); }
BENCHMARK(BM_SignPipeline)->Unit(benchmark::kMillisecond)->Iterations(3);

// 62,500 coarse triangles densified to about a million and welded again.
void BM_SignPipelineDensified(benchmark::State& state) { SignPipeline(state, bench::Torus(250, 125, 15.0)); }
BENCHMARK(BM_SignPipelineDensified)->Unit(benchmark::kMillisecond)->Iterations(3);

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
