// K-d tree over a million random 3D float points: building, then a million
// nearest-point queries, as the registration of a scanned mesh runs them.
#include "voq/foundation/KDTree.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kPoints = 1000000;
constexpr int kQueries = 1000000;

std::vector<VOQ::SIdPt<float, 3>> MakePoints(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-100.0f, 100.0f);
  std::vector<VOQ::SIdPt<float, 3>> v(n);
  for (int i = 0; i < n; ++i) {
    v[i].id = i;
    v[i].pt[0] = u(rng);
    v[i].pt[1] = u(rng);
    v[i].pt[2] = u(rng);
  }
  return v;
}

void BM_KDTreeBuild(benchmark::State& state) {
  const auto pts = MakePoints(kPoints, 1u);
  for (auto _ : state) {
    state.PauseTiming();
    auto v = pts;
    state.ResumeTiming();
    auto* root = VOQ::CKDNode<float, 3>::ConstructKDTree(nullptr, v, 0, kPoints - 1, 0);
    benchmark::DoNotOptimize(root);
    state.PauseTiming();
    delete root;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_KDTreeBuild)->Unit(benchmark::kMillisecond);

void BM_KDTreeClosestNode(benchmark::State& state) {
  auto pts = MakePoints(kPoints, 1u);
  auto* root = VOQ::CKDNode<float, 3>::ConstructKDTree(nullptr, pts, 0, kPoints - 1, 0);
  const auto queries = MakePoints(kQueries, 2u);
  for (auto _ : state) {
    long sum = 0;
    for (const auto& q : queries) sum += root->ClosestNode(q.pt)->m_nId;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
  delete root;
}
BENCHMARK(BM_KDTreeClosestNode)->Unit(benchmark::kMillisecond);

}  // namespace
