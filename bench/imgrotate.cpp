// ImgRotate by a general angle (30 degrees, bilinear) on a 4096 x 4096 byte
// image.
#include "voq/imgwarp/ImgRotate.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_ImgRotate30(benchmark::State& state)
{
    const int n = 4096;
    std::vector<unsigned char> src(static_cast<size_t>(n) * n);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<unsigned char>((i * 7 + i / n) & 0xff);
    std::vector<unsigned char> dst(src.size(), 0);
    const VOQ::CRect<int> roi(0, 0, n, n);
    const bool bilinear = state.range(0) != 0;
    for (auto _ : state) {
        VOQ::ImgRotate<unsigned char, unsigned char>(src.data(), n, n, roi, dst.data(), n, n, roi,
                                                     3000, bilinear);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n) * n);
}
BENCHMARK(BM_ImgRotate30)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
