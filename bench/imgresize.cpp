// ImgResize of a 4096 x 4096 float image to 1000 x 1000 and to 8192 x 8192
// in every mode, and ImgMatch of a 64 x 64 template in a 2048 x 2048 float
// image at several first-pass steps. Few iterations each: run by hand.
#include "voq/imgwarp/ImgMatch.h"
#include "voq/imgwarp/ImgResize.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> Texture(int n)
{
    std::vector<float> v(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            v[static_cast<size_t>(y) * n + x] =
                static_cast<float>(100 + 50 * std::sin(0.031 * x + 0.017 * y) +
                                   30 * std::cos(0.053 * y - 0.011 * x) + ((x * 7 + y * 13) % 17));
    return v;
}

} // namespace

static void BM_ImgResize(benchmark::State& state)
{
    const int n = 4096;
    const int m = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    static const std::vector<float> src = Texture(n);
    std::vector<float> dst(static_cast<size_t>(m) * m, 0.0f);
    for (auto _ : state) {
        VOQ::ImgResize<float, float>(src.data(), n, n, VOQ::CRect<int>(0, 0, n, n), dst.data(), m, m,
                                     VOQ::CRect<int>(0, 0, m, m), mode);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m) * m);
}
BENCHMARK(BM_ImgResize)
    ->ArgsProduct({{1000, 8192}, {0, 1, 2, 3, 4}})
    ->ArgNames({"size", "mode"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

static void BM_ImgMatch(benchmark::State& state)
{
    const int n = 2048, t = 64;
    const int step = static_cast<int>(state.range(0));
    static const std::vector<float> img = Texture(n);
    const VOQ::CRect<int> tr(1200, 700, 1200 + t, 700 + t);
    VOQ::CPt2D<int> pos;
    float score = 0;
    for (auto _ : state) {
        VOQ::ImgMatch<float>(img.data(), n, n, VOQ::CRect<int>(0, 0, n, n), img.data(), n, n, tr, step,
                             step, &pos, &score);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["x"] = pos.x;
    state.counters["y"] = pos.y;
}
BENCHMARK(BM_ImgMatch)->Arg(16)->Arg(4)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImgMatch)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
