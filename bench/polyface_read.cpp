// Polygon-heavy OBJ import as the application does it: ReadOBJ into the
// figure document, the scene's shape built from it (CglShape::Read) and its
// polygon faces cut into triangles (GetTri), timed whole and in its two
// halves. The model is a generated torus of 52,210 quads (file 0); a real
// model can be given as file 1 through the environment variable
// VOQ_BENCH_OBJ (for example a quad-heavy model of the sweethome3d-furniture
// package). With assimp installed (and the benchmarks configured with
// VOQ_BENCH_REFERENCES), Importer::ReadFile of the same files runs beside
// them, as read and with its triangulation step.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "voq/figure/FigFile.h"
#include "voq/foundation/Color.h"
#include "voq/scene/GlShape.h"

#ifdef VOQ_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

// A torus grid of nu x nv quads (not quite planar: the grid bends in both
// directions), one face line each.
std::string QuadTorus(int nu, int nv)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("voq_bench_" + std::to_string(getpid()) + "_quads.obj"))
            .string();
    std::ofstream os(path, std::ios::binary);
    // Nine digits, so that every float reads back as written.
    os.precision(9);
    const double R = 50, r = 15, pi = 3.14159265358979323846;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double u = 2 * pi * i / nu, v = 2 * pi * j / nv;
            os << "v " << static_cast<float>((R + r * std::cos(v)) * std::cos(u)) << ' '
               << static_cast<float>((R + r * std::cos(v)) * std::sin(u)) << ' '
               << static_cast<float>(r * std::sin(v)) << '\n';
        }
    auto id = [&](int i, int j) { return (i % nu) * nv + (j % nv) + 1; };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            os << "f " << id(i, j) << ' ' << id(i + 1, j) << ' ' << id(i + 1, j + 1) << ' ' << id(i, j + 1)
               << '\n';
    return path;
}

// File 0, the generated quads; file 1, VOQ_BENCH_OBJ (empty when not set).
const std::string& File(int which)
{
    static const std::string quads = [] {
        const std::string p = QuadTorus(227, 230);
        std::atexit([] {
            std::remove((std::filesystem::temp_directory_path() /
                         ("voq_bench_" + std::to_string(getpid()) + "_quads.obj"))
                            .c_str());
        });
        return p;
    }();
    static const std::string given = std::getenv("VOQ_BENCH_OBJ") ? std::getenv("VOQ_BENCH_OBJ") : "";
    return which == 0 ? quads : given;
}

bool Open(const std::string& path, VOQ::CglShape* shape)
{
    if (!VOQ::SColorTable::ppCT[0]) VOQ::SColorTable::Initialize();
    VOQ::CFigFile doc;
    if (!doc.ReadOBJ(std::filesystem::path(path).wstring().c_str())) return false;
    return shape->Read(0, doc);
}

// Open and cut, as one import.
void BM_ObjOpenCut(benchmark::State& state)
{
    const std::string& path = File(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("VOQ_BENCH_OBJ not set");
        return;
    }
    std::vector<float> soup;
    for (auto _ : state) {
        VOQ::CglShape shape;
        if (!Open(path, &shape)) {
            state.SkipWithError("read failed");
            break;
        }
        shape.GetTri(&soup, nullptr);
        benchmark::DoNotOptimize(soup.data());
    }
    state.counters["triangles"] = static_cast<double>(soup.size() / 9);
}
BENCHMARK(BM_ObjOpenCut)->ArgName("file")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The open alone: ReadOBJ and the shape.
void BM_ObjOpen(benchmark::State& state)
{
    const std::string& path = File(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("VOQ_BENCH_OBJ not set");
        return;
    }
    for (auto _ : state) {
        VOQ::CglShape shape;
        if (!Open(path, &shape)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(shape.xData.data());
    }
}
BENCHMARK(BM_ObjOpen)->ArgName("file")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The cut alone: the shape's triangle soup, and its count (which cuts every
// polygon too).
void BM_ObjCut(benchmark::State& state)
{
    const std::string& path = File(static_cast<int>(state.range(0)));
    VOQ::CglShape shape;
    if (path.empty() || !Open(path, &shape)) {
        state.SkipWithError(path.empty() ? "VOQ_BENCH_OBJ not set" : "read failed");
        return;
    }
    std::vector<float> soup;
    int count = 0;
    for (auto _ : state) {
        shape.GetTri(&soup, nullptr);
        count = shape.GetNumTri();
        benchmark::DoNotOptimize(soup.data());
    }
    state.counters["triangles"] = count;
}
BENCHMARK(BM_ObjCut)->ArgName("file")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

#ifdef VOQ_HAVE_ASSIMP
// assimp's import of the same file: flags 0 (as read) or its triangulation.
void BM_AssimpImport(benchmark::State& state)
{
    const std::string& path = File(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("VOQ_BENCH_OBJ not set");
        return;
    }
    const unsigned flags = state.range(1) ? aiProcess_Triangulate : 0;
    size_t faces = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, flags);
        if (scene == nullptr) {
            state.SkipWithError("read failed");
            break;
        }
        faces = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
        benchmark::DoNotOptimize(scene);
    }
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_AssimpImport)
    ->ArgNames({"file", "triangulate"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace
