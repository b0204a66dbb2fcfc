// Summed-area table, calibration-target finders and phase unwrapping on
// rendered data: ImgIntegral<float, float> on 4096 x 4096, ImgBlackCircleGrid
// on a 2048 x 1536 rendering of a 9 x 7 circle grid, ImgBlackSquareGrid
// (refined) on a 2048 x 1536 rendering of 8 x 6 squares, and ImgPhaseGradVar
// followed by ImgPhaseUnwrapping_QG on a 2048 x 2048 wrapped phase. With
// OpenCV found, cv::integral runs on the same image, and with calib3d
// cv::findCirclesGrid (symmetric) on the circle rendering and
// cv::findChessboardCorners plus cv::cornerSubPix on a chessboard of as many
// inner corners; mean errors against the rendered truth are printed.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <vector>

#include "voq/metrology/BlackSquare.h"
#include "voq/metrology/PhaseUnwrap.h"
#include "voq/metrology/TargetGrid.h"

#if VOQ_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if VOQ_HAVE_OPENCV_CALIB3D
#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#endif

namespace {

using R = VOQ::CRect<int>;
// Size of both rendered targets.
const int kW = 2048, kH = 1536;

// Anti-aliased dark discs (4 x 4 supersampling) at the grid positions.
std::vector<float> CircleImage(std::vector<VOQ::CPt2D<double>>* truth)
{
    // Row-major with a stride of kW and a grey background of 220.
    std::vector<float> img(static_cast<std::size_t>(kW) * kH, 220.0f);
    // The fractional origins keep the centres off pixel centres. The last disc is centred at
    // (1740.3, 1310.6), so its box stays inside the image.
    const double pitch = 180, rad = 50, x0 = 300.3, y0 = 230.6;
    truth->clear();
    // Truth goes row by row, 63 centres, and MeanError pairs it with the finder's output by index.
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 9; ++i) {
            const double cx = x0 + i * pitch, cy = y0 + j * pitch;
            truth->push_back(VOQ::CPt2D<double>(cx, cy));
            // Only a box of rad + 2 around the centre is redrawn, and all other pixels keep the
            // background.
            for (int y = static_cast<int>(cy - rad - 2); y <= cy + rad + 2; ++y)
                for (int x = static_cast<int>(cx - rad - 2); x <= cx + rad + 2; ++x) {
                    int in = 0;
                    for (int s = 0; s < 16; ++s) {
                        // Sixteen sub-samples at offsets of -0.375 to 0.375 cover the pixel [x -
                        // 0.5, x + 0.5].
                        const double px = x + (s % 4 + 0.5) / 4 - 0.5, py = y + (s / 4 + 0.5) / 4 - 0.5;
                        in += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= rad * rad;
                    }
                    // Grey = 220 - 200 * coverage: 20 fully inside, 120 at half coverage.
                    img[static_cast<std::size_t>(y) * kW + x] = static_cast<float>(220 - 200 * in / 16.0);
                }
        }
    return img;
}

// 8 x 6 separate dark squares; truth: their corners on pixel edges.
std::vector<float> SquareImage(std::vector<VOQ::CPt2D<double>>* truth)
{
    std::vector<float> img(static_cast<std::size_t>(kW) * kH, 220.0f);
    // 110-pixel squares with gaps of 90. The last one ends at (1770, 1330), inside the image.
    const int side = 110, pitch = 200, x0 = 260, y0 = 220;
    truth->clear();
    for (int q = 0; q < 6; ++q)
        for (int p = 0; p < 8; ++p)
            for (int y = y0 + q * pitch; y < y0 + q * pitch + side; ++y)
                for (int x = x0 + p * pitch; x < x0 + p * pitch + side; ++x)
                    img[static_cast<std::size_t>(y) * kW + x] = 20.0f;
    // Corner rows and columns in the finder's order.
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 16; ++i)
            truth->push_back(VOQ::CPt2D<double>(x0 + (i / 2) * pitch + (i % 2) * side - 0.5,
                                                y0 + (j / 2) * pitch + (j % 2) * side - 0.5));
    return img;
}

// Pairs points by index, so order matters; the -1 marks sizes that differ or an empty result.
double MeanError(const std::vector<VOQ::CPt2D<double>>& a, const std::vector<VOQ::CPt2D<double>>& b)
{
    if (a.size() != b.size() || a.empty()) return -1;
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += std::hypot(a[i].x - b[i].x, a[i].y - b[i].y);
    return s / a.size();
}

void BM_Integral(benchmark::State& st)
{
    const int n = 4096;
    std::vector<float> src(static_cast<std::size_t>(n) * n), sum(src.size());
    // Values are 0 to 255.
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<float>((i * 7919) % 256);
    for (auto _ : st) {
        VOQ::ImgIntegral<float, float>(src.data(), n, n, R(0, 0, n, n), sum.data(), n, n, R(0, 0, n, n));
        benchmark::DoNotOptimize(sum.data());
    }
}
BENCHMARK(BM_Integral)->Unit(benchmark::kMillisecond);

#if VOQ_HAVE_OPENCV
// cv::integral writes an (n + 1) x (n + 1) table with a leading row and column of zeros.
void BM_Integral_OpenCV(benchmark::State& st)
{
    const int n = 4096;
    cv::Mat src(n, n, CV_32F);
    for (int i = 0; i < n * n; ++i)
        src.ptr<float>()[i] = static_cast<float>((static_cast<std::size_t>(i) * 7919) % 256);
    cv::Mat sum;
    for (auto _ : st) {
        cv::integral(src, sum, CV_32F);
        benchmark::DoNotOptimize(sum.data);
    }
}
BENCHMARK(BM_Integral_OpenCV)->Unit(benchmark::kMillisecond);
#endif

void BM_BlackCircleGrid(benchmark::State& st)
{
    std::vector<VOQ::CPt2D<double>> truth, found;
    const auto img = CircleImage(&truth);
    std::vector<float> tab;
    int cols = 0, rows = 0;
    for (auto _ : st) {
        VOQ::ImgBlackCircleGrid<float, float>(img.data(), kW, kH, R(0, 0, kW, kH), 50.0f, &tab, &found, &cols,
                                              &rows);
        benchmark::DoNotOptimize(found.data());
    }
    st.counters["mean_error_px"] = MeanError(found, truth);
}
BENCHMARK(BM_BlackCircleGrid)->Unit(benchmark::kMillisecond);

void BM_BlackSquareGrid(benchmark::State& st)
{
    std::vector<VOQ::CPt2D<double>> truth, found;
    const auto img = SquareImage(&truth);
    std::vector<float> tab;
    int cols = 0, rows = 0;
    for (auto _ : st) {
        VOQ::ImgBlackSquareGrid<float, float>(img.data(), kW, kH, R(0, 0, kW, kH), 50.0f, &tab, &found, &cols,
                                              &rows, nullptr, nullptr, nullptr, false);
        benchmark::DoNotOptimize(found.data());
    }
    st.counters["mean_error_px"] = MeanError(found, truth);
}
BENCHMARK(BM_BlackSquareGrid)->Unit(benchmark::kMillisecond);

#if VOQ_HAVE_OPENCV_CALIB3D
void BM_FindCirclesGrid_OpenCV(benchmark::State& st)
{
    std::vector<VOQ::CPt2D<double>> truth;
    const auto img = CircleImage(&truth);
    // The float rendering is wrapped without copying and rounded to 8 bits once, outside the timed
    // loop.
    cv::Mat m(kH, kW, CV_32F, const_cast<float*>(img.data())), g;
    m.convertTo(g, CV_8U);
    std::vector<cv::Point2f> c;
    for (auto _ : st)
        benchmark::DoNotOptimize(cv::findCirclesGrid(g, cv::Size(9, 7), c, cv::CALIB_CB_SYMMETRIC_GRID));
    std::vector<VOQ::CPt2D<double>> f;
    for (const auto& p : c) f.push_back(VOQ::CPt2D<double>(p.x, p.y));
    st.counters["mean_error_px"] = MeanError(f, truth);
}
BENCHMARK(BM_FindCirclesGrid_OpenCV)->Unit(benchmark::kMillisecond);

// 18 x 14 alternating squares give 17 x 13 inner corners. The board ends at (1924, 1468), inside
// the image.
void BM_Chessboard_OpenCV(benchmark::State& st)
{
    // 17 x 13 inner corners (as many as the 16 x 12 grid-line crossings plus
    // one row and column of squares around), 100-pixel squares.
    const int sq = 100, nx = 18, ny = 14, x0 = 124, y0 = 68;
    cv::Mat g(kH, kW, CV_8U, cv::Scalar(220));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            if ((i + j) % 2 == 0)
                cv::rectangle(g, cv::Rect(x0 + i * sq, y0 + j * sq, sq, sq), cv::Scalar(20), -1);
    std::vector<cv::Point2f> c;
    for (auto _ : st) {
        // cornerSubPix runs only when the board is found. Its 5 x 5 half-window makes an 11 x 11
        // search with no dead zone, and it stops after 30 iterations or a move under 0.01.
        if (cv::findChessboardCorners(g, cv::Size(nx - 1, ny - 1), c))
            cv::cornerSubPix(g, c, cv::Size(5, 5), cv::Size(-1, -1),
                             cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 30, 0.01));
        benchmark::DoNotOptimize(c.data());
    }
    double e = 0;
    for (const auto& p : c) {
        // Each corner is compared with the nearest square boundary, shifted by -0.5 to the
        // pixel-edge convention. A corner at x = 223.6 rounds to boundary 224 and truth 223.5, an
        // error of 0.1.
        const double tx = x0 + sq * std::round((p.x - x0) / sq) - 0.5,
                     ty = y0 + sq * std::round((p.y - y0) / sq) - 0.5;
        e += std::hypot(p.x - tx, p.y - ty);
    }
    // -1 when no corners were found.
    st.counters["mean_error_px"] = c.empty() ? -1 : e / c.size();
}
BENCHMARK(BM_Chessboard_OpenCV)->Unit(benchmark::kMillisecond);
#endif

void BM_PhaseGradVarAndQG(benchmark::State& st)
{
    const int n = 2048;
    std::vector<float> wr(static_cast<std::size_t>(n) * n), q(wr.size()), out(wr.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            wr[static_cast<std::size_t>(y) * n + x] = static_cast<float>(std::remainder(
                0.02 * x + 0.015 * y + 3 * std::sin(x * 0.003) * std::cos(y * 0.004), 6.283185307179586));
    for (auto _ : st) {
        // ImgPhaseGradVar fills q, which the unwrapping reads, so it has to run first; both are
        // timed together.
        VOQ::ImgPhaseGradVar<float>(wr.data(), n, n, R(0, 0, n, n), q.data(), n, n, R(0, 0, n, n));
        VOQ::ImgPhaseUnwrapping_QG<float>(wr.data(), n, n, R(0, 0, n, n), q.data(), n, n, R(0, 0, n, n),
                                          out.data(), n, n, R(0, 0, n, n));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PhaseGradVarAndQG)->Unit(benchmark::kMillisecond);

} // namespace
