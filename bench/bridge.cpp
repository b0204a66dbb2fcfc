// Bridges over a grid of framed squares with islands, and, as a reference,
// the polygon clipper cutting the same scan lines against the same regions
// (the crossings the bridge scan needs).
#include "voq/region2d/Bridge.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>
#include <vector>

namespace {

using Rim = std::vector<VOQ::CPt2D<double>>;

// 30 x 30 squares of 10 x 10, 4 apart, each with a 4 x 4 hole holding a
// 2 x 2 island: 1,800 regions.
std::vector<VOQ::CRing2D<double>> Grid()
{
    std::vector<VOQ::CRing2D<double>> v;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) {
            const double x = 14.0 * i, y = 14.0 * j;
            VOQ::CRing2D<double> sq(Rim{{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}});
            sq.AddIRim(Rim{{x + 3, y + 3}, {x + 3, y + 7}, {x + 7, y + 7}, {x + 7, y + 3}});
            v.push_back(sq);
            v.push_back(
                VOQ::CRing2D<double>(Rim{{x + 4, y + 4}, {x + 6, y + 4}, {x + 6, y + 6}, {x + 4, y + 6}}));
        }
    return v;
}

void BM_BridgeGen(benchmark::State& state)
{
    const std::vector<VOQ::CRing2D<double>> grid = Grid();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<VOQ::CRing2D<double>> regions = grid;
        state.ResumeTiming();
        VOQ::CBridge<double> br;
        br.Gen(&regions, 0.5, 100);
        benchmark::DoNotOptimize(regions.data());
    }
}
BENCHMARK(BM_BridgeGen)->Unit(benchmark::kMillisecond);

// The search alone (Gen with a longest bridge no candidate meets, so nothing
// is applied).
void BM_BridgeScan(benchmark::State& state)
{
    std::vector<VOQ::CRing2D<double>> regions = Grid();
    for (auto _ : state) {
        VOQ::CBridge<double> br;
        br.Gen(&regions, 0.5, 1e-9);
        benchmark::DoNotOptimize(regions.data());
    }
}
BENCHMARK(BM_BridgeScan)->Unit(benchmark::kMillisecond);

// Clipper 1 cuts every scan line of both passes, as open paths, by the regions.
void BM_ClipperScanLines(benchmark::State& state)
{
    const std::vector<VOQ::CRing2D<double>> grid = Grid();
    const double scale = 1000, w = 0.5, lo = 0, hi = 14.0 * 29 + 10;
    ClipperLib::Paths rims;
    for (const auto& rg : grid) {
        auto add = [&](const Rim& r) {
            ClipperLib::Path p;
            for (const auto& q : r)
                p.emplace_back(ClipperLib::cInt(q.x * scale), ClipperLib::cInt(q.y * scale));
            rims.push_back(p);
        };
        add(rg.ORim());
        for (const Rim& h : rg.AllIRim()) add(h);
    }
    ClipperLib::Paths lines;
    for (double p = lo + 2.5 * w; p + w / 2 <= hi - 2 * w; p += w) {
        const ClipperLib::cInt a = ClipperLib::cInt(lo * scale), b = ClipperLib::cInt(hi * scale),
                               c = ClipperLib::cInt(p * scale);
        lines.push_back({{a, c}, {b, c}});
        lines.push_back({{c, a}, {c, b}});
    }
    for (auto _ : state) {
        ClipperLib::Clipper clip;
        clip.AddPaths(lines, ClipperLib::ptSubject, false);
        clip.AddPaths(rims, ClipperLib::ptClip, true);
        ClipperLib::PolyTree tree;
        clip.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        ClipperLib::Paths open;
        ClipperLib::OpenPathsFromPolyTree(tree, open);
        benchmark::DoNotOptimize(open.data());
    }
}
BENCHMARK(BM_ClipperScanLines)->Unit(benchmark::kMillisecond);

} // namespace
