// Connector positions on the raster of a long thin section: a 1000 x 3
// section at connector size 0.1 is a strip of 10000 x 30 pixels, on which
// spacings 2 and 3 place tens of thousands of connectors, each the farthest
// remaining pixel from those placed before.
#include <benchmark/benchmark.h>
#include <cstddef>
#include <vector>

#include "voq/geometry2d/Rect.h"
#include "voq/mesh/Mesh.h"

namespace {

const int kW = 10002, kH = 32;

// 1 inside the strip, 2 on the rim round it.
const std::vector<char>& StripMask()
{
    static const std::vector<char> mask = [] {
        std::vector<char> m(static_cast<std::size_t>(kW) * kH, 2);
        for (int y = 1; y < kH - 1; ++y)
            for (int x = 1; x < kW - 1; ++x) m[static_cast<std::size_t>(y) * kW + x] = 1;
        return m;
    }();
    return mask;
}

void BM_GenConnPos(benchmark::State& state)
{
    VOQ::CMesh<float> mesh;
    mesh.SetConnector(VOQ::ConnKey, VOQ::ShapeSquare, 0, 0.1f, 1, 0, 0, static_cast<int>(state.range(0)));
    std::vector<VOQ::CPt2D<int>> out;
    for (auto _ : state) {
        mesh.GenConnPos(StripMask().data(), kW, kH, 0.1f, VOQ::CRect<float>(0, 0, kW, kH), {}, &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["positions"] = static_cast<double>(out.size());
}
BENCHMARK(BM_GenConnPos)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace
