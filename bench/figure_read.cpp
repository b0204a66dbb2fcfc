// Model import into the figure document: ReadPLY (binary little-endian with
// uchar colours, and ASCII) and ReadOBJ of a 1,000,000-triangle model and of
// a 1,000,000-quad model. With assimp installed (and the benchmarks
// configured with VOQ_BENCH_REFERENCES), Importer::ReadFile of the same files
// without post-processing runs beside them.
//
// peak_MB is the growth of the process's peak resident size during one read
// (freed heap memory is returned and the peak reset before it, so both
// readers start from the same state); model_MB the floats of the figure's
// vertex channel, for comparison.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "voq/figure/FigFile.h"

#ifdef VOQ_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

// A torus grid of nu x nv vertices; faces are quads or two triangles each.
struct SModel {
    std::vector<float> xyz;
    std::vector<int> faces; // 3 or 4 indices a face
    int corners;
};

SModel Torus(int nu, int nv, bool quads)
{
    SModel m;
    m.corners = quads ? 4 : 3;
    const double R = 50, r = 15, pi = 3.14159265358979323846;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double u = 2 * pi * i / nu, v = 2 * pi * j / nv;
            m.xyz.push_back(static_cast<float>((R + r * std::cos(v)) * std::cos(u)));
            m.xyz.push_back(static_cast<float>((R + r * std::cos(v)) * std::sin(u)));
            m.xyz.push_back(static_cast<float>(r * std::sin(v)));
        }
    auto id = [&](int i, int j) { return (i % nu) * nv + (j % nv); };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            if (quads) {
                m.faces.insert(m.faces.end(), {a, b, c, d});
            } else {
                m.faces.insert(m.faces.end(), {a, b, c, a, c, d});
            }
        }
    return m;
}

std::string TempName(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("voq_bench_" + std::to_string(getpid()) + "_" + name))
        .string();
}

void WritePly(const SModel& m, const std::string& path, bool binary)
{
    const size_t nv = m.xyz.size() / 3, nf = m.faces.size() / static_cast<size_t>(m.corners);
    std::ofstream os(path, std::ios::binary);
    os << "ply\nformat " << (binary ? "binary_little_endian" : "ascii") << " 1.0\nelement vertex " << nv
       << "\nproperty float x\nproperty float y\nproperty float z\n";
    if (binary) os << "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    os << "element face " << nf << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (size_t v = 0; v < nv; ++v) {
        if (binary) {
            os.write(reinterpret_cast<const char*>(&m.xyz[3 * v]), 12);
            const unsigned char rgb[3] = {static_cast<unsigned char>(v), 128, 255};
            os.write(reinterpret_cast<const char*>(rgb), 3);
        } else {
            os << m.xyz[3 * v] << ' ' << m.xyz[3 * v + 1] << ' ' << m.xyz[3 * v + 2] << '\n';
        }
    }
    for (size_t f = 0; f < nf; ++f) {
        const int* id = &m.faces[f * static_cast<size_t>(m.corners)];
        if (binary) {
            const unsigned char n = static_cast<unsigned char>(m.corners);
            os.write(reinterpret_cast<const char*>(&n), 1);
            os.write(reinterpret_cast<const char*>(id), 4 * m.corners);
        } else {
            os << m.corners;
            for (int k = 0; k < m.corners; ++k) os << ' ' << id[k];
            os << '\n';
        }
    }
}

void WriteObj(const SModel& m, const std::string& path)
{
    std::ofstream os(path, std::ios::binary);
    for (size_t v = 0; v < m.xyz.size(); v += 3)
        os << "v " << m.xyz[v] << ' ' << m.xyz[v + 1] << ' ' << m.xyz[v + 2] << '\n';
    for (size_t f = 0; f < m.faces.size(); f += static_cast<size_t>(m.corners)) {
        os << 'f';
        for (int k = 0; k < m.corners; ++k) os << ' ' << m.faces[f + static_cast<size_t>(k)] + 1;
        os << '\n';
    }
}

enum EFile { PLY_BIN_TRI, PLY_ASCII_TRI, OBJ_TRI, PLY_BIN_QUAD, PLY_ASCII_QUAD, OBJ_QUAD, FILE_COUNT };

const std::string& File(int which)
{
    static std::string paths[FILE_COUNT];
    static bool made = false;
    if (!made) {
        made = true;
        const SModel tri = Torus(1000, 500, false);  // 500,000 vertices, 1,000,000 triangles
        const SModel quad = Torus(1000, 1000, true); // 1,000,000 quads
        const char* names[FILE_COUNT] = {"tb.ply", "ta.ply", "t.obj", "qb.ply", "qa.ply", "q.obj"};
        for (int k = 0; k < FILE_COUNT; ++k) paths[k] = TempName(names[k]);
        WritePly(tri, paths[PLY_BIN_TRI], true);
        WritePly(tri, paths[PLY_ASCII_TRI], false);
        WriteObj(tri, paths[OBJ_TRI]);
        WritePly(quad, paths[PLY_BIN_QUAD], true);
        WritePly(quad, paths[PLY_ASCII_QUAD], false);
        WriteObj(quad, paths[OBJ_QUAD]);
        std::atexit([] {
            for (const std::string& p : paths) std::remove(p.c_str());
        });
    }
    return paths[which];
}

// Resident sizes in kB from /proc/self/status.
long StatusKB(const char* key)
{
    std::ifstream is("/proc/self/status");
    std::string line;
    while (std::getline(is, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// Returns freed heap memory to the system and restarts the peak count, so
// that every read pays for the memory it uses, as a first open does.
void ResetPeak(benchmark::State& state)
{
    state.PauseTiming();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    state.ResumeTiming();
}

void BM_FigRead(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const std::wstring path = std::filesystem::path(File(which)).wstring();
    const bool obj = which == OBJ_TRI || which == OBJ_QUAD;
    double peak = 0;
    VOQ::CFigFile doc;
    for (auto _ : state) {
        doc.Clear(true);
        ResetPeak(state);
        const long base = StatusKB("VmRSS:");
        const bool ok = obj ? doc.ReadOBJ(path.c_str()) : doc.ReadPLY(path.c_str());
        if (!ok) state.SkipWithError("read failed");
        peak = (StatusKB("VmHWM:") - base) / 1024.0;
    }
    state.counters["peak_MB"] = peak;
    state.counters["model_MB"] = doc.XByteSize(0) / 1048576.0;
    state.counters["groups"] = doc.GetHeader(0) ? doc.GetHeader(0)->yCount : 0;
}
BENCHMARK(BM_FigRead)
    ->ArgName("file")
    ->DenseRange(0, FILE_COUNT - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

#ifdef VOQ_HAVE_ASSIMP
void BM_AssimpRead(benchmark::State& state)
{
    const std::string& path = File(static_cast<int>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        ResetPeak(state);
        const long base = StatusKB("VmRSS:");
        const aiScene* scene = importer.ReadFile(path, 0);
        if (scene == nullptr) state.SkipWithError("read failed");
        peak = (StatusKB("VmHWM:") - base) / 1024.0;
        benchmark::DoNotOptimize(scene);
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_AssimpRead)
    ->ArgName("file")
    ->DenseRange(0, FILE_COUNT - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
#endif

} // namespace
