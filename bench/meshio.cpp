// Mesh file and build speed: reading and writing a 1,000,000-triangle binary
// STL, welding the same soup, and densifying a 100,000-triangle mesh to about
// 1,000,000 triangles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchUtil.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/MeshFile.h"

namespace {

const std::vector<float>& MillionSoup()
{
    static const std::vector<float> soup = bench::Torus(1000, 500);
    return soup;
}

std::filesystem::path TempFile(const char* name)
{
    return std::filesystem::temp_directory_path() / ("voq_bench_" + std::to_string(getpid()) + "_" + name);
}

void BM_ReadSTL(benchmark::State& state)
{
    const auto path = TempFile("read.stl");
    const std::vector<float>& soup = MillionSoup();
    VOQ::SaveSTL(path.wstring().c_str(), soup.data(), static_cast<int>(soup.size()));
    std::vector<float> out;
    for (auto _ : state) {
        if (!VOQ::ReadSTL(path.wstring().c_str(), &out)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["triangles"] = static_cast<double>(out.size() / 9);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadSTL)->Unit(benchmark::kMillisecond);

void BM_SaveSTL(benchmark::State& state)
{
    const auto path = TempFile("save.stl");
    const std::vector<float>& soup = MillionSoup();
    const VOQ::CMesh<float> mesh(soup.data(), static_cast<int>(soup.size()));
    for (auto _ : state) {
        if (!mesh.SaveSTL(path.wstring().c_str())) state.SkipWithError("save failed");
    }
    state.counters["triangles"] = mesh.FaceCount();
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveSTL)->Unit(benchmark::kMillisecond);

void BM_SetMesh(benchmark::State& state)
{
    const std::vector<float>& soup = MillionSoup();
    VOQ::CMesh<float> mesh;
    for (auto _ : state) {
        if (!mesh.SetMesh(soup.data(), static_cast<int>(soup.size()), nullptr)) state.SkipWithError("build failed");
    }
    state.counters["vertices"] = mesh.VertexCount();
}
BENCHMARK(BM_SetMesh)->Unit(benchmark::kMillisecond);

void BM_Densify(benchmark::State& state)
{
    const std::vector<float> soup = bench::Torus(250, 200);
    const VOQ::CMesh<float> mesh(soup.data(), static_cast<int>(soup.size()));
    // Edges here are up to about 1.6 long around the torus and 0.47 across
    // it; this length makes about ten triangles of each face.
    const double length = 0.5;
    std::vector<float> out;
    for (auto _ : state) {
        if (mesh.Densify(length, &out, nullptr) <= 0) state.SkipWithError("densify failed");
    }
    state.counters["in"] = mesh.FaceCount();
    state.counters["out"] = static_cast<double>(out.size() / 9);
}
BENCHMARK(BM_Densify)->Unit(benchmark::kMillisecond);

} // namespace
