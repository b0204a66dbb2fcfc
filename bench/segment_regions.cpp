// Segmentation on 4096 x 4096 images: the signed distance map of random
// discs, a seeded fill through a maze of random walls, the mask of a
// 2000-vertex region with 20 holes and the watershed of touching discs. With
// OpenCV found, cv::distanceTransform (on the mask and its complement),
// cv::floodFill, cv::fillPoly + cv::polylines and cv::watershed (seeded with
// our kept seeds) run on the same data, on one thread.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstddef>
#include <functional>
#include <random>
#include <vector>

#include "voq/segment/ImgFilling.h"
#include "voq/segment/ImgMask.h"
#include "voq/segment/ImgSignedDistMap.h"
#include "voq/segment/ImgWatershed.h"

#if VOQ_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const int kSide = 4096;
const VOQ::CRect<int> kAll(0, 0, kSide, kSide);

// 1 inside random discs, 0 elsewhere; dense enough that discs touch.
std::vector<char> Discs(int count, int rmin, int rmax, unsigned seed)
{
    std::vector<char> m(static_cast<std::size_t>(kSide) * kSide, 0);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> pos(0, kSide - 1), rad(rmin, rmax);
    for (int k = 0; k < count; ++k) {
        const int cx = pos(gen), cy = pos(gen), r = rad(gen);
        for (int y = std::max(0, cy - r); y <= std::min(kSide - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(kSide - 1, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    m[static_cast<std::size_t>(y) * kSide + x] = 1;
    }
    return m;
}

// A maze of 16 x 16 cells: walls (2) along every 16th row and column, each
// wall between two crossings opened by a 4-pixel door with probability 0.6,
// and 5 % loose wall pixels inside the cells; open pixels 0.
std::vector<char> Maze()
{
    std::vector<char> m(static_cast<std::size_t>(kSide) * kSide, 0);
    auto at = [&](int x, int y) -> char& { return m[static_cast<std::size_t>(y) * kSide + x]; };
    std::mt19937 gen(5);
    std::bernoulli_distribution door(0.6), loose(0.05);
    std::uniform_int_distribution<int> where(2, 10);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (x % 16 == 0 || y % 16 == 0 || loose(gen)) at(x, y) = 2;
    for (int c = 0; c < kSide; c += 16)
        for (int d = 0; d < kSide; d += 16) {
            if (door(gen))
                for (int k = where(gen), e = k + 4; k < e; ++k) at(d + k, c) = 0; // in a row wall
            if (door(gen))
                for (int k = where(gen), e = k + 4; k < e; ++k) at(c, d + k) = 0; // in a column wall
        }
    return m;
}

// A seed on the centre row from which the fill reaches at least a third of
// the maze.
VOQ::CPt2D<int> MazeSeed(const std::vector<char>& maze)
{
    std::vector<char> img;
    for (int x = 0; x < kSide; x += 7) {
        img = maze;
        const VOQ::CPt2D<int> seed(x, kSide / 2);
        VOQ::ImgFilling(img.data(), kSide, kSide, kAll, char(1), std::greater_equal<char>(), seed, 0);
        if (std::count(img.begin(), img.end(), char(1)) > static_cast<long>(kSide) * kSide / 3) return seed;
    }
    return VOQ::CPt2D<int>(0, 0);
}

// A wavy outer rim of 2000 vertices and 20 round holes of 50 vertices.
VOQ::CRing2D<float> Region()
{
    const double pi = 3.14159265358979323846, c = kSide / 2.0;
    std::vector<VOQ::CPt2D<float>> outer;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * pi * i / 2000, r = 1800 + 120 * std::sin(37 * a);
        outer.emplace_back(static_cast<float>(c + r * std::cos(a)), static_cast<float>(c + r * std::sin(a)));
    }
    VOQ::CRing2D<float> ring(outer);
    for (int k = 0; k < 20; ++k) {
        const double a = 2 * pi * k / 20, hx = c + 1100 * std::cos(a), hy = c + 1100 * std::sin(a);
        std::vector<VOQ::CPt2D<float>> hole;
        for (int i = 0; i < 50; ++i) {
            const double b = -2 * pi * i / 50;
            hole.emplace_back(static_cast<float>(hx + 150 * std::cos(b)),
                              static_cast<float>(hy + 150 * std::sin(b)));
        }
        ring.AddIRim(hole);
    }
    return ring;
}

void BM_ImgSignedDistMap(benchmark::State& state)
{
    const std::vector<char> mask = Discs(3000, 20, 80, 7);
    std::vector<long> out(mask.size());
    for (auto _ : state) {
        VOQ::ImgSignedDistMap(mask.data(), kSide, kSide, kAll, out.data(), kSide, kSide, kAll);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ImgSignedDistMap)->Unit(benchmark::kMillisecond);

void BM_ImgFilling(benchmark::State& state)
{
    const std::vector<char> maze = Maze();
    const VOQ::CPt2D<int> seed = MazeSeed(maze);
    std::vector<char> img(maze.size());
    for (auto _ : state) {
        state.PauseTiming();
        img = maze;
        state.ResumeTiming();
        VOQ::ImgFilling(img.data(), kSide, kSide, kAll, char(1), std::greater_equal<char>(), seed, 0);
        benchmark::DoNotOptimize(img.data());
    }
    state.counters["filled"] = static_cast<double>(std::count(img.begin(), img.end(), char(1)));
}
BENCHMARK(BM_ImgFilling)->Unit(benchmark::kMillisecond);

void BM_ImgMaskRing(benchmark::State& state)
{
    const VOQ::CRing2D<float> ring = Region();
    std::vector<char> mask(static_cast<std::size_t>(kSide) * kSide);
    for (auto _ : state) {
        VOQ::ImgMaskRing(mask.data(), kSide, kSide, kAll, ring);
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(BM_ImgMaskRing)->Unit(benchmark::kMillisecond);

// Heights: the signed distance map of touching discs (negative outside).
std::vector<long> DiscHeights()
{
    const std::vector<char> mask = Discs(2500, 30, 90, 9);
    std::vector<long> dist(mask.size());
    VOQ::ImgSignedDistMap(mask.data(), kSide, kSide, kAll, dist.data(), kSide, kSide, kAll);
    return dist;
}

void BM_ImgWatershed(benchmark::State& state)
{
    const std::vector<long> heights = DiscHeights();
    std::vector<float> labels(heights.size());
    int K = 0;
    for (auto _ : state) {
        K = VOQ::ImgWatershed(heights.data(), kSide, kSide, kAll, labels.data(), kSide, kSide, kAll, 1, 200);
        benchmark::DoNotOptimize(labels.data());
    }
    state.counters["regions"] = K;
}
BENCHMARK(BM_ImgWatershed)->Unit(benchmark::kMillisecond);

#if VOQ_HAVE_OPENCV

void BM_CvDistanceTransform(benchmark::State& state)
{
    cv::setNumThreads(1);
    std::vector<char> mask = Discs(3000, 20, 80, 7);
    cv::Mat in(kSide, kSide, CV_8UC1, mask.data()), out(kSide, kSide, CV_32FC1), out2(kSide, kSide, CV_32FC1);
    cv::Mat complement = 1 - in;
    for (auto _ : state) {
        cv::distanceTransform(in, out, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        cv::distanceTransform(complement, out2, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        benchmark::DoNotOptimize(out.data);
        benchmark::DoNotOptimize(out2.data);
    }
}
BENCHMARK(BM_CvDistanceTransform)->Unit(benchmark::kMillisecond);

void BM_CvFloodFill(benchmark::State& state)
{
    cv::setNumThreads(1);
    const std::vector<char> maze = Maze();
    const VOQ::CPt2D<int> seed = MazeSeed(maze);
    std::vector<char> img(maze.size());
    cv::Mat m(kSide, kSide, CV_8UC1, img.data());
    for (auto _ : state) {
        state.PauseTiming();
        img = maze;
        state.ResumeTiming();
        cv::floodFill(m, cv::Point(seed.x, seed.y), cv::Scalar(1), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
        benchmark::DoNotOptimize(img.data());
    }
}
BENCHMARK(BM_CvFloodFill)->Unit(benchmark::kMillisecond);

void BM_CvFillPolyPolylines(benchmark::State& state)
{
    cv::setNumThreads(1);
    const VOQ::CRing2D<float> ring = Region();
    std::vector<std::vector<cv::Point>> rims;
    auto add = [&](const std::vector<VOQ::CPt2D<float>>& r) {
        std::vector<cv::Point> p;
        for (const auto& v : r)
            p.emplace_back(static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y)));
        rims.push_back(p);
    };
    add(ring.ORim());
    for (const auto& h : ring.AllIRim()) add(h);
    cv::Mat mask(kSide, kSide, CV_8UC1);
    for (auto _ : state) {
        mask.setTo(0);
        cv::fillPoly(mask, rims, cv::Scalar(1), cv::LINE_8);
        cv::polylines(mask, rims, true, cv::Scalar(2), 1, cv::LINE_8);
        benchmark::DoNotOptimize(mask.data);
    }
}
BENCHMARK(BM_CvFillPolyPolylines)->Unit(benchmark::kMillisecond);

// cv::watershed floods the 8-bit colour image upward from the markers, so it
// gets the heights inverted and scaled to 0 .. 255, and one marker per
// region of ours at the region's first highest pixel (our kept seed).
void BM_CvWatershed(benchmark::State& state)
{
    cv::setNumThreads(1);
    const std::vector<long> heights = DiscHeights();
    std::vector<float> labels(heights.size());
    const int K =
        VOQ::ImgWatershed(heights.data(), kSide, kSide, kAll, labels.data(), kSide, kSide, kAll, 1, 200);
    long top = 1;
    for (long v : heights) top = std::max(top, v);
    cv::Mat grey(kSide, kSide, CV_8UC1);
    std::vector<long> best(static_cast<std::size_t>(K) + 1, -1);
    std::vector<std::size_t> at(static_cast<std::size_t>(K) + 1, 0);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        grey.data[i] = heights[i] < 0 ? 255 : static_cast<unsigned char>(255 - heights[i] * 254 / top);
        const auto k = static_cast<std::size_t>(labels[i]);
        if (k > 0 && heights[i] > best[k]) {
            best[k] = heights[i];
            at[k] = i;
        }
    }
    cv::Mat colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    cv::Mat seeds(kSide, kSide, CV_32SC1, cv::Scalar(0));
    for (int k = 1; k <= K; ++k)
        seeds.at<int>(static_cast<int>(at[k] / kSide), static_cast<int>(at[k] % kSide)) = k;
    cv::Mat markers;
    for (auto _ : state) {
        state.PauseTiming();
        seeds.copyTo(markers);
        state.ResumeTiming();
        cv::watershed(colour, markers);
        benchmark::DoNotOptimize(markers.data);
    }
}
BENCHMARK(BM_CvWatershed)->Unit(benchmark::kMillisecond);

#endif

} // namespace
