// K-d tree over a million random 3D float points: building, then a million
// nearest-point queries, as the registration of a scanned mesh runs them.
#include "voq/foundation/KDTree.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 1000000;
constexpr int kQueries = 1000000;

// Points are uniform in the cube [-100, 100)³, and each id equals the point's position in the
// vector. Seed 1 is used for the tree's points and seed 2 for the queries, so the queries are
// different points.
std::vector<VOQ::SIdPt<float, 3>> MakePoints(int n, unsigned seed)
{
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

void BM_KDTreeBuild(benchmark::State& state)
{
    const auto pts = MakePoints(kPoints, 1u);
    for (auto _ : state) {
        state.PauseTiming();
        // Each build gets its own copy of the points, and making that copy is kept out of the
        // timing.
        auto v = pts;
        state.ResumeTiming();
        // The range 0 to kPoints - 1 is inclusive, so it covers every point.
        auto* root = VOQ::CKDNode<float, 3>::ConstructKDTree(nullptr, v, 0, kPoints - 1, 0);
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        // Freeing the tree is not part of the measured build time.
        delete root;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_KDTreeBuild)->Unit(benchmark::kMillisecond);

void BM_KDTreeClosestNode(benchmark::State& state)
{
    auto pts = MakePoints(kPoints, 1u);
    // The tree is built once before the loop, so only the queries are timed.
    auto* root = VOQ::CKDNode<float, 3>::ConstructKDTree(nullptr, pts, 0, kPoints - 1, 0);
    const auto queries = MakePoints(kQueries, 2u);
    for (auto _ : state) {
        long sum = 0;
        // Summing the ids keeps every query's result in use. The sum can be compared with
        // BM_NanoflannClosest, which uses the same points and queries.
        for (const auto& q : queries) sum += root->ClosestNode(q.pt)->m_nId;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
    delete root;
}
BENCHMARK(BM_KDTreeClosestNode)->Unit(benchmark::kMillisecond);

} // namespace

#if VOQ_HAVE_NANOFLANN
// The same points and queries through nanoflann's static single index (leaf
// size 10, built and searched on one thread), for comparison.
#include <cstdint>
#include <nanoflann.hpp>

namespace {

// nanoflann calls this adaptor for the point count and for coordinate d of point i. Returning
// false from kdtree_get_bbox makes nanoflann compute the bounds itself.
struct NanoCloud {
    // This holds a pointer, not a copy, so the vector must outlive any tree built on it.
    const std::vector<VOQ::SIdPt<float, 3>>* v;
    std::size_t kdtree_get_point_count() const { return v->size(); }
    float kdtree_get_pt(std::size_t i, std::size_t d) const { return (*v)[i].pt[d]; }
    template <class BBox> bool kdtree_get_bbox(BBox&) const { return false; }
};

using NanoIndex = std::uint32_t;
using NanoTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, NanoCloud>,
                                                     NanoCloud, 3, NanoIndex>;

nanoflann::KDTreeSingleIndexAdaptorParams NanoParams()
{
    // Leaf size 10. The field n_thread_build exists only from version 0x150, hence the guard;
    // setting it to 1 keeps the build on one thread like CKDNode's.
    nanoflann::KDTreeSingleIndexAdaptorParams p(10);
#if NANOFLANN_VERSION >= 0x150
    p.n_thread_build = 1;
#endif
    return p;
}

void BM_NanoflannBuild(benchmark::State& state)
{
    const auto pts = MakePoints(kPoints, 1u);
    const NanoCloud cloud{&pts};
    for (auto _ : state) {
        // Only deleting the tree is paused, so allocation and the build are timed together.
        auto* tree = new NanoTree(3, cloud, NanoParams()); // the constructor builds the index
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        delete tree;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_NanoflannBuild)->Unit(benchmark::kMillisecond);

void BM_NanoflannClosest(benchmark::State& state)
{
    const auto pts = MakePoints(kPoints, 1u);
    const NanoCloud cloud{&pts};
    // The index is built once before the loop, so only the queries are timed.
    NanoTree tree(3, cloud, NanoParams());
    const auto queries = MakePoints(kQueries, 2u);
    for (auto _ : state) {
        long sum = 0;
        for (const auto& q : queries) {
            NanoIndex idx = 0;
            float d = 0;
            // A result set of capacity 1 writes the nearest point's index into idx and its squared
            // distance into d.
            nanoflann::KNNResultSet<float, NanoIndex> result(1);
            result.init(&idx, &d);
#if NANOFLANN_VERSION >= 0x150
            // Newer versions name the search options SearchParameters; older ones name them
            // SearchParams.
            tree.findNeighbors(result, q.pt, nanoflann::SearchParameters());
#else
            tree.findNeighbors(result, q.pt, nanoflann::SearchParams());
#endif
            // Because each id equals its index, this adds the same values as BM_KDTreeClosestNode
            // when both find the same nearest points.
            sum += pts[idx].id;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_NanoflannClosest)->Unit(benchmark::kMillisecond);

} // namespace
#endif
