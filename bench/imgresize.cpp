// ImgResize of a 4096 x 4096 float image to 1000 x 1000 and to 8192 x 8192
// in every mode, and ImgMatch of a 64 x 64 template in a 2048 x 2048 float
// image at several first-pass steps. Few iterations each: run by hand.
// With OpenCV found, cv::resize and cv::matchTemplate run on the same data.
#include "voq/imgwarp/ImgResize.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "voq/imgwarp/ImgMatch.h"

#if VOQ_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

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
        VOQ::ImgMatch<float>(img.data(), n, n, VOQ::CRect<int>(0, 0, n, n), img.data(), n, n, tr, step, step,
                             &pos, &score);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["x"] = pos.x;
    state.counters["y"] = pos.y;
}
BENCHMARK(BM_ImgMatch)->Arg(16)->Arg(4)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImgMatch)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

#if VOQ_HAVE_OPENCV
// OpenCV is held to one thread in these because ImgResize and ImgMatch run
// on one.

// interp: cv::INTER_NEAREST (0), INTER_LINEAR (1), INTER_CUBIC (2),
// INTER_AREA (3).
static void BM_CvResize(benchmark::State& state)
{
    cv::setNumThreads(1);
    const int n = 4096;
    const int m = static_cast<int>(state.range(0));
    const int interp = static_cast<int>(state.range(1));
    static std::vector<float> src = Texture(n);
    std::vector<float> dst(static_cast<size_t>(m) * m, 0.0f);
    const cv::Mat s(n, n, CV_32FC1, src.data());
    cv::Mat d(m, m, CV_32FC1, dst.data());
    for (auto _ : state) {
        cv::resize(s, d, d.size(), 0, 0, interp);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m) * m);
}
BENCHMARK(BM_CvResize)
    ->ArgsProduct({{1000}, {cv::INTER_NEAREST, cv::INTER_LINEAR, cv::INTER_CUBIC, cv::INTER_AREA}})
    ->ArgsProduct({{8192}, {cv::INTER_NEAREST, cv::INTER_LINEAR, cv::INTER_CUBIC}})
    ->ArgNames({"size", "interp"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Exhaustive normalised correlation (the counterpart of ImgMatch at step 1)
// and the search for its best score.
static void BM_CvMatchTemplate(benchmark::State& state)
{
    cv::setNumThreads(1);
    const int n = 2048, t = 64;
    static std::vector<float> img = Texture(n);
    const cv::Mat s(n, n, CV_32FC1, img.data());
    const cv::Mat templ = s(cv::Rect(1200, 700, t, t));
    cv::Mat result;
    cv::Point best;
    for (auto _ : state) {
        cv::matchTemplate(s, templ, result, cv::TM_CCOEFF_NORMED);
        double maxVal = 0;
        cv::minMaxLoc(result, nullptr, &maxVal, nullptr, &best);
        benchmark::DoNotOptimize(maxVal);
    }
    state.counters["x"] = best.x;
    state.counters["y"] = best.y;
}
BENCHMARK(BM_CvMatchTemplate)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
