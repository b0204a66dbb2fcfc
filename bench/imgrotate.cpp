// ImgRotate by a general angle (30 degrees, bilinear and nearest) on a
// 4096 x 4096 byte image; with OpenCV found, cv::warpAffine on the same data.
#include "voq/imgwarp/ImgRotate.h"

#include <benchmark/benchmark.h>
#include <vector>

#if VOQ_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

std::vector<unsigned char> RotateSource(int n)
{
    std::vector<unsigned char> src(static_cast<size_t>(n) * n);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>((i * 7 + i / n) & 0xff);
    return src;
}

} // namespace

static void BM_ImgRotate30(benchmark::State& state)
{
    const int n = 4096;
    const std::vector<unsigned char> src = RotateSource(n);
    std::vector<unsigned char> dst(src.size(), 0);
    const VOQ::CRect<int> roi(0, 0, n, n);
    const bool bilinear = state.range(0) != 0;
    for (auto _ : state) {
        VOQ::ImgRotate<unsigned char, unsigned char>(src.data(), n, n, roi, dst.data(), n, n, roi, 3000,
                                                     bilinear);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n) * n);
}
BENCHMARK(BM_ImgRotate30)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

#if VOQ_HAVE_OPENCV
// The same turn about the same centre with cv::warpAffine. OpenCV is held to
// one thread because ImgRotate runs on one.
static void BM_CvWarpAffine30(benchmark::State& state)
{
    cv::setNumThreads(1);
    const int n = 4096;
    std::vector<unsigned char> src = RotateSource(n);
    std::vector<unsigned char> dst(src.size(), 0);
    const cv::Mat s(n, n, CV_8UC1, src.data());
    cv::Mat d(n, n, CV_8UC1, dst.data());
    const double c = (n - 1) / 2.0;
    const cv::Mat m =
        cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(c), static_cast<float>(c)), 30.0, 1.0);
    const int interp = state.range(0) != 0 ? cv::INTER_LINEAR : cv::INTER_NEAREST;
    for (auto _ : state) {
        cv::warpAffine(s, d, m, d.size(), interp, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n) * n);
}
BENCHMARK(BM_CvWarpAffine30)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
#endif
