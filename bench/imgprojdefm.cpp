// ImgProjDefm (a mild perspective, bilinear and nearest) on a 2048 x 2048
// float image, and ColorApprox building a 16-entry palette of a 512 x 512
// colour picture; with OpenCV found, cv::warpPerspective on the same data.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "voq/image/ColorApprox.h"
#include "voq/imgwarp/ImgProjAlign.h"

#if VOQ_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// 2048 x 2048 is 4,194,304 pixels for each image.
constexpr int kSide = 2048;
// A row-major 3 x 3 matrix close to the identity, with a small shift and small perspective terms.
// OpenCV is told through WARP_INVERSE_MAP to use it as the map from destination pixels to source
// pixels.
const double kHom[9] = {1.01, 0.02, -5.0, -0.015, 0.99, 7.0, 1e-6, -2e-6, 1.0};

std::vector<float> Source()
{
    std::vector<float> src(static_cast<size_t>(kSide) * kSide);
    // Each value is (i * 13 + row) % 251 with row = i / kSide, so it lies in 0..250. For example,
    // i = 2049 gives (26637 + 1) % 251 = 32.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<float>((i * 13 + i / kSide) % 251);
    return src;
}

} // namespace

static void BM_ImgProjDefm(benchmark::State& state)
{
    const std::vector<float> src = Source();
    std::vector<float> dst(src.size());
    const VOQ::CRect<int> roi(0, 0, kSide, kSide);
    // Arg 1 selects bilinear sampling and Arg 0 selects nearest.
    const bool bilinear = state.range(0) != 0;
    for (auto _ : state) {
        VOQ::ImgProjDefm<float>(src.data(), kSide, kSide, roi, dst.data(), kSide, kSide, roi, kHom, bilinear);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide) * kSide);
}
BENCHMARK(BM_ImgProjDefm)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

#if VOQ_HAVE_OPENCV
// OpenCV is held to one thread because ImgProjDefm runs on one.
static void BM_CvWarpPerspective(benchmark::State& state)
{
    cv::setNumThreads(1);
    std::vector<float> src = Source();
    // s wraps src without copying it, while d allocates and owns its own storage.
    cv::Mat s(kSide, kSide, CV_32F, src.data()), d(kSide, kSide, CV_32F);
    // The Mat constructor needs a non-const pointer, and the matrix is only read.
    cv::Mat h(3, 3, CV_64F, const_cast<double*>(kHom));
    const int interp = state.range(0) != 0 ? cv::INTER_LINEAR : cv::INTER_NEAREST;
    for (auto _ : state) {
        // Source positions that fall outside the image give 0.
        cv::warpPerspective(s, d, h, d.size(), interp | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0);
        benchmark::DoNotOptimize(d.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide) * kSide);
}
BENCHMARK(BM_CvWarpPerspective)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
#endif

static void BM_ColorApprox16(benchmark::State& state)
{
    const int n = 512 * 512;
    std::vector<unsigned char> px(static_cast<size_t>(n) * 3);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<unsigned char>((i * 37 + i / 1536 * 11) & 0xff);
    std::vector<int> idx(static_cast<size_t>(n));
    std::vector<unsigned char> pal(16 * 3);
    for (auto _ : state) {
        // pal holds 16 entries of 3 bytes, which matches the 16 passed, and idx receives one int
        // for each of the n pixels.
        VOQ::ColorApprox(px.data(), idx.data(), n, true, pal.data(), 16);
        benchmark::DoNotOptimize(idx.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_ColorApprox16)->Unit(benchmark::kMillisecond);
