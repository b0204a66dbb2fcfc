// Iterative closest points of a 200,000-point cloud against a rotated,
// shifted copy of itself, point to point and point to surface, as the
// signature scan aligns a signed mesh to its master.
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "voq/foundation/KDTree.h"
#include "voq/geometry3d/PtcRegister.h"
#include "voq/geometry3d/Vector3D.h"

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
        p = VOQ::CPt3D<float>(static_cast<float>(r * s * std::cos(a)),
                              static_cast<float>(r * s * std::sin(a)), static_cast<float>(r * z));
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

// PtcICP does not say how many iterations it ran. This repeats its
// point-to-point run on the library's own pieces (same tree, matches, fit,
// step and stopping rule) only to count them; *pError receives the final mean
// squared distance, which must equal PtcICP's result for the count to hold.
int IcpIterations(const std::vector<VOQ::CPt3D<float>>& src, const std::vector<VOQ::CPt3D<float>>& dst,
                  double* pError)
{
    std::vector<VOQ::SIdPt<float, 3>> recs(dst.size());
    for (std::size_t i = 0; i < dst.size(); ++i) {
        recs[i].id = static_cast<int>(i);
        recs[i].pt[0] = dst[i].x;
        recs[i].pt[1] = dst[i].y;
        recs[i].pt[2] = dst[i].z;
    }
    std::unique_ptr<VOQ::CKDNode<float, 3>> root(
        VOQ::CKDNode<float, 3>::ConstructKDTree(nullptr, recs, 0, static_cast<int>(recs.size()) - 1, 0));
    const int n = static_cast<int>(src.size());
    std::vector<VOQ::CPt3D<float>> mov(src), match(src.size());
    auto distSq = [](const VOQ::CPt3D<float>& p, const VOQ::CPt3D<float>& q) {
        const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        return dx * dx + dy * dy + dz * dz;
    };
    double L = 1.0, J = 0.0;
    int iterations = 0;
    for (; iterations < 100 && L - J > 0.0001 * J; ++iterations) {
        double before = 0;
        for (int i = 0; i < n; ++i) {
            const float q[3] = {mov[i].x, mov[i].y, mov[i].z};
            const auto* node = root->ClosestNode(q);
            match[i] = VOQ::CPt3D<float>(node->m_pt[0], node->m_pt[1], node->m_pt[2]);
            before += distSq(mov[i], match[i]);
        }
        before /= n;
        float R[9], T[3];
        if (!VOQ::PtcCalcRT(mov.data(), match.data(), n, R, T)) break;
        double after = 0;
        for (int i = 0; i < n; ++i) {
            const auto& p = mov[i];
            mov[i] = VOQ::CPt3D<float>(R[0] * p.x + R[1] * p.y + R[2] * p.z + T[0],
                                       R[3] * p.x + R[4] * p.y + R[5] * p.z + T[1],
                                       R[6] * p.x + R[7] * p.y + R[8] * p.z + T[2]);
            after += distSq(mov[i], match[i]);
        }
        after /= n;
        if (before > after) {
            J = after;
            L = before;
        } else {
            J = L = before;
        }
    }
    *pError = J;
    return iterations;
}

// Time per ICP iteration (tree build included, spread over the iterations).
void PerIteration(benchmark::State& state, int iterations)
{
    state.counters["iterations"] = iterations;
    state.counters["s_per_iter"] = benchmark::Counter(
        iterations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
    if (!bSurface) {
        double eCount = 0;
        const int iterations = IcpIterations(src, dst, &eCount);
        if (eCount != e) state.SkipWithError("iteration count does not repeat PtcICP's run");
        PerIteration(state, iterations);
    }
}
BENCHMARK(BM_PtcICP)->Arg(0)->Arg(1)->ArgName("surface")->Unit(benchmark::kMillisecond);

} // namespace

#if VOQ_HAVE_OPEN3D
// The same clouds through Open3D's point-to-point ICP, capped at the number
// of iterations PtcICP runs on them and with no early stop, so that both run
// the same count. Open3D's own parallel loops follow OMP_NUM_THREADS; run
// with OMP_NUM_THREADS=1 to compare single-threaded figures.
#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>

namespace {

int PointToPointIterations()
{
    static const int count = [] {
        const auto src = MakeCloud(kPoints, 1u);
        double e = 0;
        return IcpIterations(src, Moved(src), &e);
    }();
    return count;
}

void BM_Open3DICP(benchmark::State& state)
{
    namespace reg = open3d::pipelines::registration;
    const auto src = MakeCloud(kPoints, 1u);
    const auto dst = Moved(src);
    open3d::geometry::PointCloud source, target;
    for (const auto& p : src) source.points_.emplace_back(p.x, p.y, p.z);
    for (const auto& p : dst) target.points_.emplace_back(p.x, p.y, p.z);
    const int iterations = PointToPointIterations();
    // Wider than any point moves here, so that every point finds its pair.
    const double maxDistance = 5.0;
    reg::RegistrationResult result;
    for (auto _ : state) {
        result = reg::RegistrationICP(source, target, maxDistance, Eigen::Matrix4d::Identity(),
                                      reg::TransformationEstimationPointToPoint(false),
                                      reg::ICPConvergenceCriteria(0.0, 0.0, iterations));
        benchmark::DoNotOptimize(result.transformation_.data());
    }
    state.counters["error"] = result.inlier_rmse_ * result.inlier_rmse_;
    state.counters["fitness"] = result.fitness_;
    state.SetItemsProcessed(state.iterations() * kPoints);
    PerIteration(state, iterations);
}
BENCHMARK(BM_Open3DICP)->Unit(benchmark::kMillisecond);

} // namespace
#endif
