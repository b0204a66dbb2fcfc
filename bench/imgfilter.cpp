// Moving-window mean and Gaussian smoothing on a 4096 x 4096 float image;
// with OpenCV found, cv::boxFilter and cv::GaussianBlur on the same data.
#include "voq/imgproc/ImgFilter.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "voq/imgproc/ImgConvolve.h"

#if VOQ_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Side of the square test image: 4096 x 4096 is 16,777,216 float pixels, or 64 MiB for each
// buffer.
const int kSide = 4096;

std::vector<float> NoiseImage()
{
    std::vector<float> img(static_cast<std::size_t>(kSide) * kSide);
    // The fixed seed gives every benchmark and every run the same pixels, uniform in [0, 255).
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(0.0f, 255.0f);
    for (float& p : img) p = d(gen);
    return img;
}

// Reads src and writes a separate dst through a 31 x 31 window, with the whole image as the region
// on both sides. Because src is never changed, no copy is needed between iterations.
void BM_ImgFltMean31(benchmark::State& state)
{
    const std::vector<float> src = NoiseImage();
    std::vector<float> dst(src.size());
    const VOQ::CRect<int> all(0, 0, kSide, kSide);
    for (auto _ : state) {
        VOQ::ImgFltMean(src.data(), kSide, kSide, all, dst.data(), kSide, kSide, all, 31, 31);
        benchmark::DoNotOptimize(dst.data());
    }
    // Items are pixels, so each iteration counts 16,777,216.
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(src.size()));
}
BENCHMARK(BM_ImgFltMean31)->Unit(benchmark::kMillisecond);

// ImgFltGauss gets only one buffer and writes its result into img. Each iteration therefore
// restores img from src with the timer paused; without this, later iterations would smooth data
// that was already smoothed.
void BM_ImgFltGauss(benchmark::State& state)
{
    const std::vector<float> src = NoiseImage();
    std::vector<float> img(src.size());
    const VOQ::CRect<int> all(0, 0, kSide, kSide);
    // The registration below passes 5 and 15, and the same n is used for both window sides.
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        img = src;
        state.ResumeTiming();
        VOQ::ImgFltGauss(img.data(), kSide, kSide, all, n, n);
        benchmark::DoNotOptimize(img.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(src.size()));
}
BENCHMARK(BM_ImgFltGauss)->Arg(5)->Arg(15)->Unit(benchmark::kMillisecond);

#if VOQ_HAVE_OPENCV
// OpenCV is held to one thread in these because our filters run on one.

void BM_CvBoxFilter31(benchmark::State& state)
{
    cv::setNumThreads(1);
    std::vector<float> src = NoiseImage();
    std::vector<float> dst(src.size());
    // These Mats wrap the vectors' memory without copying it, so d writes straight into dst, the
    // buffer that DoNotOptimize watches.
    const cv::Mat s(kSide, kSide, CV_32FC1, src.data());
    cv::Mat d(kSide, kSide, CV_32FC1, dst.data());
    for (auto _ : state) {
        // A depth of -1 keeps float output, the anchor (-1, -1) centres the window, and true
        // divides by the window area, which gives a 31 x 31 mean.
        cv::boxFilter(s, d, -1, cv::Size(31, 31), cv::Point(-1, -1), true);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(src.size()));
}
BENCHMARK(BM_CvBoxFilter31)->Unit(benchmark::kMillisecond);

// The same taps as ImgFltGauss: n of them, variance n * n / 18.4.
void BM_CvGaussianBlur(benchmark::State& state)
{
    cv::setNumThreads(1);
    std::vector<float> src = NoiseImage();
    std::vector<float> dst(src.size());
    const cv::Mat s(kSide, kSide, CV_32FC1, src.data());
    cv::Mat d(kSide, kSide, CV_32FC1, dst.data());
    const int n = static_cast<int>(state.range(0));
    // For n = 5, sigma = 5 / 4.29 ≈ 1.17, and for n = 15 it is ≈ 3.50. Here src is never changed,
    // so unlike BM_ImgFltGauss no copy is made per iteration.
    const double sigma = n / std::sqrt(18.4);
    for (auto _ : state) {
        cv::GaussianBlur(s, d, cv::Size(n, n), sigma, sigma);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(src.size()));
}
BENCHMARK(BM_CvGaussianBlur)->Arg(5)->Arg(15)->Unit(benchmark::kMillisecond);
#endif

} // namespace
