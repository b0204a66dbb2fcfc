// Mesh file and build speed: reading and writing a 1,000,000-triangle binary
// STL, reading an ASCII STL of about 18 MB (70,000 triangles, written as
// CAD exporters write it: "%e" numbers, indented keywords), welding the same soup and a fan of as many triangles around one
// vertex, welding 10,000,000 triangles (time and peak memory), and
// densifying a 100,000-triangle mesh to about 1,000,000 triangles.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// A 70,000-triangle torus as an ASCII STL of about 18 MB, written once per
// process.
const std::filesystem::path& AsciiFile()
{
    static const std::filesystem::path path = [] {
        const auto p = TempFile("ascii.stl");
        const std::vector<float> soup = bench::Torus(250, 140);
        std::FILE* f = std::fopen(p.c_str(), "w");
        if (f == nullptr) return p;
        std::fputs("solid torus\n", f);
        for (size_t t = 0; t + 9 <= soup.size(); t += 9) {
            const float* v = &soup[t];
            const double a[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
            const double b[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
            double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (double& c : n) c = len > 0 ? c / len : 0.0;
            std::fprintf(f, "  facet normal %e %e %e\n    outer loop\n", n[0], n[1], n[2]);
            for (int k = 0; k < 3; ++k)
                std::fprintf(f, "      vertex %e %e %e\n", v[3 * k], v[3 * k + 1], v[3 * k + 2]);
            std::fputs("    endloop\n  endfacet\n", f);
        }
        std::fputs("endsolid torus\n", f);
        std::fclose(f);
        std::atexit([] { std::filesystem::remove(TempFile("ascii.stl")); });
        return p;
    }();
    return path;
}

// Each reading into a new soup, as the application reads a model (assimp's
// scene is new each time too); freeing it is left out, as is assimp's.
void BM_ReadAsciiSTL(benchmark::State& state)
{
    const auto& path = AsciiFile();
    double triangles = 0;
    for (auto _ : state) {
        std::vector<float> out;
        if (!VOQ::ReadSTL(path.wstring().c_str(), &out)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        triangles = static_cast<double>(out.size() / 9);
        out = std::vector<float>();
        state.ResumeTiming();
    }
    state.counters["triangles"] = triangles;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_ReadAsciiSTL)->Unit(benchmark::kMillisecond);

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
        if (!mesh.SetMesh(soup.data(), static_cast<int>(soup.size()), nullptr))
            state.SkipWithError("build failed");
    }
    state.counters["vertices"] = mesh.VertexCount();
}
BENCHMARK(BM_SetMesh)->Unit(benchmark::kMillisecond);

// A fan of 1,000,000 triangles around one apex (a cone with a fine base):
// the apex's million edges form one group to order. Must stay within twice
// the torus of the same size.
void BM_SetMeshFan(benchmark::State& state)
{
    static const std::vector<float> soup = bench::Fan(1000000);
    VOQ::CMesh<float> mesh;
    for (auto _ : state) {
        if (!mesh.SetMesh(soup.data(), static_cast<int>(soup.size()), nullptr))
            state.SkipWithError("build failed");
    }
    state.counters["vertices"] = mesh.VertexCount();
}
BENCHMARK(BM_SetMeshFan)->Unit(benchmark::kMillisecond);

// Welding 10,000,000 triangles (a torus of 5,000,000 vertices), once; the
// counter is the process's peak resident memory above what it held before
// the build (the soup itself included in neither). Run it on its own
// (--benchmark_filter=SetMesh10M), since the peak is the process's.
void BM_SetMesh10M(benchmark::State& state)
{
    const std::vector<float> soup = bench::Torus(5000, 1000);
    const long before = bench::PeakRssKiB();
    for (auto _ : state) {
        VOQ::CMesh<float> mesh;
        if (!mesh.SetMesh(soup.data(), static_cast<int>(soup.size()), nullptr))
            state.SkipWithError("build failed");
        state.counters["vertices"] = mesh.VertexCount();
    }
    state.counters["peak_MiB"] = static_cast<double>(bench::PeakRssKiB() - before) / 1024.0;
}
BENCHMARK(BM_SetMesh10M)->Unit(benchmark::kMillisecond)->Iterations(1);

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

#if VOQ_HAVE_ASSIMP
// The same file through assimp's importer, once as read and once with its
// vertices joined, for comparison.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace {

void BM_AssimpReadSTL(benchmark::State& state)
{
    const unsigned flags = state.range(0) ? aiProcess_JoinIdenticalVertices : 0u;
    const auto path = TempFile("assimp.stl");
    const std::vector<float>& soup = MillionSoup();
    VOQ::SaveSTL(path.wstring().c_str(), soup.data(), static_cast<int>(soup.size()));
    Assimp::Importer importer;
    double triangles = 0, vertices = 0;
    for (auto _ : state) {
        const aiScene* scene = importer.ReadFile(path.string(), flags);
        if (!scene) {
            state.SkipWithError("assimp read failed");
            break;
        }
        state.PauseTiming();
        triangles = vertices = 0;
        for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
            triangles += scene->mMeshes[i]->mNumFaces;
            vertices += scene->mMeshes[i]->mNumVertices;
        }
        importer.FreeScene();
        state.ResumeTiming();
    }
    state.counters["triangles"] = triangles;
    state.counters["vertices"] = vertices;
    std::filesystem::remove(path);
}
BENCHMARK(BM_AssimpReadSTL)->Arg(0)->Arg(1)->ArgName("join")->Unit(benchmark::kMillisecond);

void BM_AssimpReadAsciiSTL(benchmark::State& state)
{
    const auto& path = AsciiFile();
    Assimp::Importer importer;
    double triangles = 0;
    for (auto _ : state) {
        const aiScene* scene = importer.ReadFile(path.string(), 0);
        if (!scene) {
            state.SkipWithError("assimp read failed");
            break;
        }
        state.PauseTiming();
        triangles = 0;
        for (unsigned i = 0; i < scene->mNumMeshes; ++i) triangles += scene->mMeshes[i]->mNumFaces;
        importer.FreeScene();
        state.ResumeTiming();
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_AssimpReadAsciiSTL)->Unit(benchmark::kMillisecond);

} // namespace
#endif

#if VOQ_HAVE_MESHOPTIMIZER
// Welding the same soup with meshoptimizer: the remap table of equal
// vertices, then the unique vertex buffer and the index buffer through it.
#include <meshoptimizer.h>

namespace {

void BM_MeshoptRemap(benchmark::State& state)
{
    const std::vector<float>& soup = MillionSoup();
    const std::size_t corners = soup.size() / 3;
    std::vector<unsigned> remap(corners), indices(corners);
    std::vector<float> vertices(soup.size());
    std::size_t unique = 0;
    for (auto _ : state) {
        unique = meshopt_generateVertexRemap(remap.data(), nullptr, corners, soup.data(), corners,
                                             3 * sizeof(float));
        meshopt_remapVertexBuffer(vertices.data(), soup.data(), corners, 3 * sizeof(float), remap.data());
        meshopt_remapIndexBuffer(indices.data(), nullptr, corners, remap.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["vertices"] = static_cast<double>(unique);
}
BENCHMARK(BM_MeshoptRemap)->Unit(benchmark::kMillisecond);

} // namespace
#endif
