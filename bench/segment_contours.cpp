// Contours and edges on 4096 x 4096 images: the boundary tracing of about
// 2000 ring-shaped blobs (each with a hole, no smoothing, no reduction) and
// the Canny detector (n = 5, hysteresis) on the same blobs with noise. With
// OpenCV found, cv::findContours (list, no approximation) and
// cv::GaussianBlur (5 x 5) + cv::Canny (L2 gradient) on the image's 8-bit
// copy run on the same data, on one thread.
#include <benchmark/benchmark.h>
#include <cstddef>
#include <random>
#include <vector>

#include "voq/segment/ImgEdgeDetect.h"
#include "voq/segment/ImgTraceBoundary.h"

#if VOQ_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const int kSide = 4096;
const int kCell = 90;
const VOQ::CRect<int> kAll(0, 0, kSide, kSide);

// One ring per 90 x 90 cell (45 x 45 = 2025 rings): outer radius 12 .. 40,
// hole radius a third to two thirds of it, centre jittered inside the cell.
const std::vector<char>& Rings()
{
    static std::vector<char> m;
    if (!m.empty()) return m;
    m.assign(static_cast<std::size_t>(kSide) * kSide, 0);
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> rad(12, 40), jit(-3, 3);
    std::uniform_real_distribution<double> frac(0.33, 0.66);
    for (int cy = kCell / 2; cy + kCell / 2 <= kSide; cy += kCell)
        for (int cx = kCell / 2; cx + kCell / 2 <= kSide; cx += kCell) {
            const int r = rad(gen);
            const int ri = static_cast<int>(r * frac(gen));
            const int x0 = cx + jit(gen), y0 = cy + jit(gen);
            for (int y = y0 - r; y <= y0 + r; ++y)
                for (int x = x0 - r; x <= x0 + r; ++x) {
                    const int d2 = (x - x0) * (x - x0) + (y - y0) * (y - y0);
                    if (d2 <= r * r && d2 > ri * ri) m[static_cast<std::size_t>(y) * kSide + x] = 1;
                }
        }
    return m;
}

// The rings at grey 40 .. 240 over a background of 20, plus noise of +-10.
const std::vector<float>& Grey()
{
    static std::vector<float> g;
    if (!g.empty()) return g;
    const std::vector<char>& m = Rings();
    g.resize(m.size());
    std::mt19937 gen(12);
    std::uniform_real_distribution<float> noise(-10.0f, 10.0f);
    for (std::size_t i = 0; i < m.size(); ++i) g[i] = (m[i] ? 200.0f : 20.0f) + noise(gen);
    return g;
}

const float kLow = 20.0f;
const float kHigh = 60.0f;

void BM_ImgTraceBoundary(benchmark::State& state)
{
    const std::vector<char>& img = Rings();
    std::vector<std::vector<VOQ::CPt2D<float>>> paths;
    for (auto _ : state) {
        VOQ::ImgTraceBoundary<char, float>(img.data(), kSide, kSide, kAll, 0, 1, 0, false, &paths);
        benchmark::DoNotOptimize(paths.data());
    }
    state.counters["paths"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_ImgTraceBoundary)->Unit(benchmark::kMillisecond);

void BM_ImgCannyEdge(benchmark::State& state)
{
    std::vector<float> img;
    for (auto _ : state) {
        state.PauseTiming();
        img = Grey();
        state.ResumeTiming();
        VOQ::ImgCannyEdge<float>(img.data(), kSide, kSide, kAll, kLow, kHigh, 5);
        benchmark::DoNotOptimize(img.data());
    }
    std::size_t n = 0;
    for (float v : img) n += v == 1.0f;
    state.counters["edge px"] = static_cast<double>(n);
}
BENCHMARK(BM_ImgCannyEdge)->Unit(benchmark::kMillisecond);

#if VOQ_HAVE_OPENCV
void BM_CvFindContours(benchmark::State& state)
{
    cv::setNumThreads(1);
    const std::vector<char>& m = Rings();
    const cv::Mat src(kSide, kSide, CV_8UC1, const_cast<char*>(m.data()));
    std::vector<std::vector<cv::Point>> contours;
    for (auto _ : state) {
        cv::findContours(src, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        benchmark::DoNotOptimize(contours.data());
    }
    state.counters["paths"] = static_cast<double>(contours.size());
}
BENCHMARK(BM_CvFindContours)->Unit(benchmark::kMillisecond);

void BM_CvGaussianCanny(benchmark::State& state)
{
    cv::setNumThreads(1);
    const std::vector<float>& g = Grey();
    cv::Mat grey8(kSide, kSide, CV_8UC1);
    for (std::size_t i = 0; i < g.size(); ++i)
        grey8.data[i] = static_cast<unsigned char>(g[i] < 0 ? 0 : g[i] > 255 ? 255 : g[i]);
    cv::Mat blurred, edges;
    for (auto _ : state) {
        cv::GaussianBlur(grey8, blurred, cv::Size(5, 5), 0);
        cv::Canny(blurred, edges, kLow, kHigh, 3, true);
        benchmark::DoNotOptimize(edges.data);
    }
    state.counters["edge px"] = static_cast<double>(cv::countNonZero(edges));
}
BENCHMARK(BM_CvGaussianCanny)->Unit(benchmark::kMillisecond);
#endif

} // namespace
