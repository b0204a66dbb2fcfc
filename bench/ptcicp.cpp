// Iterative closest points of a 200,000-point cloud against a rotated,
// shifted copy of itself, point to point and point to surface, as the
// signature scan aligns a signed mesh to its master.
#include "voq/geometry3d/PtcRegister.h"
#include "voq/geometry3d/Vector3D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 200000;

// Points on a bumpy closed surface (a sphere with a ripple), so that the
// cloud has the spacing and shape of a scanned mesh's vertices.
std::vector<VOQ::CPt3D<float>> MakeCloud(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0), phi(0.0, 6.283185307179586);
    std::vector<VOQ::CPt3D<float>> v(static_cast<std::size_t>(n));
    for (auto& p : v) {
        const double z = u(rng), a = phi(rng), s = std::sqrt(1 - z * z);
        const double r = 50.0 * (1.0 + 0.1 * std::sin(5 * a) * s + 0.05 * z * z);
        p = VOQ::CPt3D<float>(static_cast<float>(r * s * std::cos(a)), static_cast<float>(r * s * std::sin(a)),
                              static_cast<float>(r * z));
    }
    return v;
}

std::vector<VOQ::CPt3D<float>> Moved(const std::vector<VOQ::CPt3D<float>>& v)
{
    float R[9];
    VOQ::RotationMat<float>(0.02, -0.015, 0.03, R);
    const float T[3] = {0.3f, -0.2f, 0.25f};
    std::vector<VOQ::CPt3D<float>> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const auto& p = v[i];
        out[i] = VOQ::CPt3D<float>(R[0] * p.x + R[1] * p.y + R[2] * p.z + T[0],
                                   R[3] * p.x + R[4] * p.y + R[5] * p.z + T[1],
                                   R[6] * p.x + R[7] * p.y + R[8] * p.z + T[2]);
    }
    return out;
}

void BM_PtcICP(benchmark::State& state)
{
    const bool bSurface = state.range(0) != 0;
    const auto src = MakeCloud(kPoints, 1u);
    const auto dst = Moved(src);
    double e = 0;
    for (auto _ : state) {
        float R[9], T[3];
        e = VOQ::PtcICP(src.data(), kPoints, dst.data(), kPoints, bSurface, 1.0, R, T);
        benchmark::DoNotOptimize(R);
        benchmark::DoNotOptimize(T);
    }
    state.counters["error"] = e;
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PtcICP)->Arg(0)->Arg(1)->ArgName("surface")->Unit(benchmark::kMillisecond);

} // namespace
