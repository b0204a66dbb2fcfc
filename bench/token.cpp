// CToken::Open of a 200 MB ASCII STL: time and the peak memory the reader
// holds, per byte of the file. No reference library: the figure to watch is
// the memory ratio, which should stay within about 4.
#include "voq/foundation/Token.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/BenchUtil.h"

namespace {

std::filesystem::path TempFile(const char* name)
{
    return std::filesystem::temp_directory_path() / ("voq_bench_" + std::to_string(getpid()) + "_" + name);
}

// Facets of the torus written as an ASCII STL until the file holds at least
// bytes bytes.
std::uintmax_t WriteAsciiStl(const std::filesystem::path& path, std::uintmax_t bytes)
{
    const std::vector<float> soup = bench::Torus(1000, 500);
    std::ofstream os(path, std::ios::binary);
    os << "solid torus\n";
    std::uintmax_t size = 12;
    char buf[512];
    for (std::size_t t = 0; size < bytes; t = (t + 1) % (soup.size() / 9)) {
        const float* p = &soup[t * 9];
        const int n = std::snprintf(buf, sizeof buf,
                                    "  facet normal 0 0 1\n    outer loop\n"
                                    "      vertex %e %e %e\n      vertex %e %e %e\n      vertex %e %e %e\n"
                                    "    endloop\n  endfacet\n",
                                    p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
        os.write(buf, n);
        size += static_cast<std::uintmax_t>(n);
    }
    os << "endsolid torus\n";
    return size;
}

// Resident set and its high-water mark in bytes (Linux).
long long StatusBytes(const char* key)
{
    std::ifstream is("/proc/self/status");
    std::string k;
    long long v = 0;
    std::string unit;
    while (is >> k) {
        if (k == key) {
            is >> v >> unit;
            return v * 1024;
        }
        std::getline(is, unit);
    }
    return -1;
}

void ResetPeak()
{
    std::ofstream os("/proc/self/clear_refs");
    os << "5";
}

void BM_TokenOpenAsciiStl(benchmark::State& state)
{
    const auto path = TempFile("token.stl");
    const std::uintmax_t size = WriteAsciiStl(path, 200ull << 20);
    long long peak = 0;
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long long base = StatusBytes("VmRSS:");
        ResetPeak();
        state.ResumeTiming();
        {
            VOQ::CToken tok;
            if (!tok.Open(path.wstring())) state.SkipWithError("open failed");
            lines = tok.LineCount();
            benchmark::DoNotOptimize(lines);
            state.PauseTiming();
        }
        const long long hwm = StatusBytes("VmHWM:");
        if (base >= 0 && hwm >= 0 && hwm - base > peak) peak = hwm - base;
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(size) / (1 << 20);
    state.counters["lines"] = lines;
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["peak_per_byte"] = static_cast<double>(peak) / static_cast<double>(size);
    std::filesystem::remove(path);
}
BENCHMARK(BM_TokenOpenAsciiStl)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
