// The detecting shapes on a synthetic 1024 x 1024 float image, the work done
// on every drag step: CCircleDet::Detect with radius 200 over a bright disc
// of radius 150, and CLineDet::DetectLine over a 400 x 100 rectangle across
// a slanted step edge. With OpenCV found, cv::HoughCircles on the same
// region (the square around the detector's circle) and cv::Canny plus
// cv::HoughLinesP on the rectangle run beside them, on the image as bytes.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "voq/shape/Detector.h"

#if VOQ_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const int kSize = 1024;
const double kDiscX = 500.3, kDiscY = 520.6, kDiscR = 150;

// 20 outside, 220 inside, the boundary pixels 4 x 4 supersampled.
template <class F> VOQ::CFltImg Render(F inside)
{
    VOQ::CFltImg img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int in = 0;
            for (int s = 0; s < 16; ++s)
                in += inside(x + (s % 4 + 0.5) / 4 - 0.5, y + (s / 4 + 0.5) / 4 - 0.5);
            img.Data()[y * kSize + x] = static_cast<float>(20 + 200 * in / 16.0);
        }
    img.FloatDataChanged();
    return img;
}

const VOQ::CFltImg& DiscImage()
{
    static const VOQ::CFltImg img =
        Render([](double x, double y) { return std::hypot(x - kDiscX, y - kDiscY) < kDiscR; });
    return img;
}

// Dark left of a slanted line through (512, 512), bright right of it.
const VOQ::CFltImg& StepImage()
{
    static const VOQ::CFltImg img = Render([](double x, double y) { return x > 512.4 + 0.15 * (y - 512); });
    return img;
}

const VOQ::CRect<int> kLineRect(312, 462, 712, 562); // 400 x 100 about the edge
const VOQ::CCircle<double> kCircle(505, 515, 200);

void BM_CircleDet_Detect(benchmark::State& state)
{
    VOQ::CCircleDet det(&DiscImage(), kCircle, VOQ::SColor(255, 255, 255));
    for (auto _ : state) {
        det.Detect(nullptr);
        benchmark::DoNotOptimize(det.m_group.Count());
    }
}
BENCHMARK(BM_CircleDet_Detect)->Unit(benchmark::kMicrosecond);

void BM_LineDet_DetectLine(benchmark::State& state)
{
    VOQ::CLineDet det(&StepImage(), kLineRect, VOQ::SColor(255, 255, 255));
    for (auto _ : state) {
        det.DetectLine(nullptr);
        benchmark::DoNotOptimize(det.m_group.Count());
    }
}
BENCHMARK(BM_LineDet_DetectLine)->Unit(benchmark::kMicrosecond);

#if VOQ_HAVE_OPENCV
cv::Mat Bytes(const VOQ::CFltImg& img)
{
    cv::Mat f(kSize, kSize, CV_32F, const_cast<float*>(img.Data().Ptr())), b;
    f.convertTo(b, CV_8U);
    return b;
}

void BM_OpenCV_HoughCircles(benchmark::State& state)
{
    const cv::Mat bytes = Bytes(DiscImage());
    const int r = static_cast<int>(kCircle.Radius()) + 4;
    const cv::Rect roi(static_cast<int>(kCircle.Center().x) - r, static_cast<int>(kCircle.Center().y) - r,
                       2 * r, 2 * r);
    const cv::Mat region = bytes(roi);
    std::vector<cv::Vec3f> circles;
    for (auto _ : state) {
        cv::HoughCircles(region, circles, cv::HOUGH_GRADIENT, 2, kCircle.Radius(), 100, 30,
                         static_cast<int>(0.4 * kCircle.Radius()), static_cast<int>(kCircle.Radius()));
        benchmark::DoNotOptimize(circles.size());
    }
}
BENCHMARK(BM_OpenCV_HoughCircles)->Unit(benchmark::kMicrosecond);

void BM_OpenCV_CannyHoughLinesP(benchmark::State& state)
{
    const cv::Mat bytes = Bytes(StepImage());
    const cv::Mat region = bytes(cv::Rect(kLineRect.left, kLineRect.top, kLineRect.right - kLineRect.left,
                                          kLineRect.bottom - kLineRect.top));
    cv::Mat edges;
    std::vector<cv::Vec4i> lines;
    for (auto _ : state) {
        cv::Canny(region, edges, 50, 150);
        cv::HoughLinesP(edges, lines, 1, CV_PI / 180, 30, 40, 5);
        benchmark::DoNotOptimize(lines.size());
    }
}
BENCHMARK(BM_OpenCV_CannyHoughLinesP)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
