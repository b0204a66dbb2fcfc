// Volume labelling, dilation and template matching on large volumes:
// ImgLabeling3D of a 512^3 long volume with ~20,000 blobs (gap 0 and 1),
// ImgDilation3D of a 512^3 mask with 1 % foreground (radius 3 and 8) and
// ImgMatch3D of a 32^3 template in a 256^3 volume with steps 4,
// ImgRotate3D by 90 degrees about each axis and ImgFlip3D at 512^3, and
// ImgWatershed3D of a 256^3 distance field of 2,000 touching balls.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "voq/volume/ImgDilation3D.h"
#include "voq/volume/ImgLabeling3D.h"
#include "voq/volume/ImgMatch3D.h"
#include "voq/volume/ImgRotate3D.h"
#include "voq/volume/ImgWatershed3D.h"

namespace {

// This side is shared by labelling, dilation, rotation and flipping, giving 134,217,728 voxels
// each.
const int kSide = 512;

// The empty check builds the volume only on the first call. The fixed seed 1 gives the same volume
// every run. Background is -1 and ball voxels are 1; balls are clipped at the volume edges, and
// overlapping balls merge, so the blob count is approximate. A ball of radius 1 covers 7 voxels:
// its centre and the six face neighbours.
std::vector<long> const& Blobs()
{
    static std::vector<long> v;
    if (!v.empty()) return v;
    v.assign(static_cast<std::size_t>(kSide) * kSide * kSide, -1);
    std::mt19937 gen(1);
    std::uniform_int_distribution<int> pos(0, kSide - 1), rad(1, 4);
    for (int k = 0; k < 20000; ++k) {
        const int cx = pos(gen), cy = pos(gen), cz = pos(gen), r = rad(gen);
        for (int z = std::max(0, cz - r); z <= std::min(kSide - 1, cz + r); ++z)
            for (int y = std::max(0, cy - r); y <= std::min(kSide - 1, cy + r); ++y)
                for (int x = std::max(0, cx - r); x <= std::min(kSide - 1, cx + r); ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz) <= r * r)
                        v[(static_cast<std::size_t>(z) * kSide + y) * kSide + x] = 1;
    }
    return v;
}

// range(0) is passed as the gap. n keeps the count from the last iteration.
void BM_Labeling3D(benchmark::State& state)
{
    const std::vector<long>& src = Blobs();
    std::vector<unsigned short> dst(src.size());
    const VOQ::CCube<int> box(0, 0, 0, kSide, kSide, kSide);
    int n = 0;
    for (auto _ : state)
        n = VOQ::ImgLabeling3D(src.data(), kSide, kSide, kSide, box, dst.data(), kSide, kSide, kSide, box,
                               static_cast<int>(state.range(0)), 0, 0, nullptr, nullptr);
    state.counters["labels"] = n;
}
BENCHMARK(BM_Labeling3D)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Dilation3D(benchmark::State& state)
{
    std::vector<char> src(static_cast<std::size_t>(kSide) * kSide * kSide, 0);
    std::mt19937 gen(2);
    // Roughly one value of gen() in 100 is divisible by 100, which gives about 1 % foreground. The
    // seed 2 fixes the pattern.
    for (char& c : src) c = gen() % 100 == 0 ? 1 : 0;
    std::vector<char> dst(src.size());
    const VOQ::CCube<int> box(0, 0, 0, kSide, kSide, kSide);
    for (auto _ : state)
        VOQ::ImgDilation3D<char>(src.data(), kSide, kSide, kSide, box, dst.data(), kSide, kSide, kSide, box,
                                 1, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_Dilation3D)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);

// The template is cut from the same volume as the search, a 32-voxel cube at (100, 90, 80), so an
// exact copy of it exists in the volume.
void BM_Match3D(benchmark::State& state)
{
    const int side = 256;
    std::vector<unsigned char> vol(static_cast<std::size_t>(side) * side * side);
    std::mt19937 gen(3);
    // Smooth enough for the coarse levels: noise averaged over 4^3 cells.
    for (std::size_t i = 0; i < vol.size(); ++i) {
        // The index is split back into x-fastest coordinates. For example, i = 65793 = 256^2 + 256
        // + 1 gives x = y = z = 1.
        const int x = static_cast<int>(i % side), y = static_cast<int>((i / side) % side),
                  z = static_cast<int>(i / (static_cast<std::size_t>(side) * side));
        // The base value is constant over each 4^3 cell and lies in 0 to 250; adding noise of 0 to
        // 4 gives at most 254. Voxel (5, 0, 0) gets 73 plus noise.
        vol[i] = static_cast<unsigned char>((x / 4 * 73 + y / 4 * 151 + z / 4 * 199) % 251 + gen() % 5);
    }
    const VOQ::CCube<int> box(0, 0, 0, side, side, side);
    VOQ::CPt3D<int> best;
    float score = 0;
    for (auto _ : state)
        VOQ::ImgMatch3D<unsigned char>(vol.data(), side, side, side, box, vol.data(), side, side, side,
                                       VOQ::CCube<int>(100, 90, 80, 132, 122, 112), 4, 4, 4, &best, &score);
    state.counters["score"] = score;
}
BENCHMARK(BM_Match3D)->Unit(benchmark::kMillisecond);

// The random bytes use seed 4. range(0) takes 0, 1 and 2 and is passed with the angle 90.
void BM_Rotate3D(benchmark::State& state)
{
    std::vector<unsigned char> src(static_cast<std::size_t>(kSide) * kSide * kSide), dst(src.size());
    std::mt19937 gen(4);
    for (unsigned char& c : src) c = static_cast<unsigned char>(gen());
    const VOQ::CCube<int> box(0, 0, 0, kSide, kSide, kSide);
    for (auto _ : state)
        VOQ::ImgRotate3D<unsigned char, unsigned char>(src.data(), kSide, kSide, kSide, box, dst.data(),
                                                       kSide, kSide, kSide, box,
                                                       static_cast<int>(state.range(0)), 90);
}
BENCHMARK(BM_Rotate3D)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The buffer is flipped in place, each iteration flipping the last one's result. With every byte
// set to 7, the contents never change.
void BM_Flip3D(benchmark::State& state)
{
    std::vector<unsigned char> buf(static_cast<std::size_t>(kSide) * kSide * kSide, 7);
    const VOQ::CCube<int> box(0, 0, 0, kSide, kSide, kSide);
    for (auto _ : state)
        VOQ::ImgFlip3D<unsigned char>(buf.data(), kSide, kSide, kSide, box, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_Flip3D)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Watershed3D(benchmark::State& state)
{
    const int side = 256;
    // 100 x the distance to the nearest of 2,000 ball centres, inside a ball
    // of radius 12 around it; background elsewhere.
    std::vector<long> src(static_cast<std::size_t>(side) * side * side, -1);
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> pos(0, side - 1);
    const int r = 12;
    // The fixed seed 5 places the 2,000 centres the same way every run.
    for (int k = 0; k < 2000; ++k) {
        const int cx = pos(gen), cy = pos(gen), cz = pos(gen);
        for (int z = std::max(0, cz - r); z <= std::min(side - 1, cz + r); ++z)
            for (int y = std::max(0, cy - r); y <= std::min(side - 1, cy + r); ++y)
                for (int x = std::max(0, cx - r); x <= std::min(side - 1, cx + r); ++x) {
                    const double d =
                        std::sqrt(double((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz)));
                    // Voxels farther than r from this centre are left untouched.
                    if (d > r) continue;
                    long& v = src[(static_cast<std::size_t>(z) * side + y) * side + x];
                    // Taking the maximum over overlapping balls leaves 100*(r - d) for the nearest
                    // centre. It is 1200 at a centre and 900 at distance 3, and it falls to 0 at
                    // distance 12, still above the background of -1.
                    v = std::max(v, static_cast<long>(100 * (r - d)));
                }
    }
    std::vector<unsigned short> lbl(src.size());
    const VOQ::CCube<int> box(0, 0, 0, side, side, side);
    int n = 0;
    for (auto _ : state)
        n = VOQ::ImgWatershed3D<long, unsigned short>(src.data(), side, side, side, box, lbl.data(), side,
                                                      side, side, box, 0, 100);
    state.counters["labels"] = n;
}
// This benchmark alone is fixed at one iteration; the others let the library choose their counts.
BENCHMARK(BM_Watershed3D)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// Defines main(), which runs every benchmark registered in this program.
BENCHMARK_MAIN();
