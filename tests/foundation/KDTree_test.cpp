/*
 * Tests `CKDNode` trees built by `ConstructKDTree` against brute-force distance scans, for int,
 * float and double coordinates in two and three dimensions. `ClosestNode`, `ClosestPoints` and
 * `NearbyPoints` must match the sorted brute-force distances. A plain recursive search fixes the
 * exact order in which `NearbyPoints` must report points. Small hand-built trees pin down the
 * median split, ties going right, the order of equidistant points, duplicates, the squared radius,
 * int overflow, float rounding, and children owned by their parent.
 */
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

#include "voq/foundation/KDTree.h"

using namespace VOQ;

namespace {

// Deleting the root releases the whole tree, since a node owns its children (see
// `HandBuiltNodesOwnTheirChildren`).
template <class T, int N> struct TreeDeleter {
    void operator()(CKDNode<T, N>* p) const { delete p; }
};
template <class T, int N> using TreePtr = std::unique_ptr<CKDNode<T, N>, TreeDeleter<T, N>>;

template <class T, int N> TreePtr<T, N> Build(const std::vector<SIdPt<T, N>>& pts)
{
    // `ConstructKDTree` takes the vector by non-const reference, so it works on a copy and the
    // caller's points keep their order; brute-force checks index them by id.
    std::vector<SIdPt<T, N>> v = pts;
    // The range is inclusive, index 0 to size-1, starting at axis 0 with no parent; an empty
    // vector gives last = -1 and so a null tree.
    return TreePtr<T, N>(CKDNode<T, N>::ConstructKDTree(nullptr, v, 0, static_cast<int>(v.size()) - 1, 0));
}

// Small integer-valued coordinates give many exact ties and equal coordinates,
// which is where the descent and tie rules matter.
template <class T, int N> std::vector<SIdPt<T, N>> RandomPoints(int n, int range, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> u(-range, range);
    std::vector<SIdPt<T, N>> v(n);
    for (int i = 0; i < n; ++i) {
        // The id equals the index, which lets `all[c->m_nId]` and `all[ids[i]]` look up
        // brute-force distances.
        v[i].id = i;
        for (int k = 0; k < N; ++k)
            v[i].pt[k] = static_cast<T>(u(rng)) / (std::is_integral<T>::value ? 1 : 2);
    }
    return v;
}

// The search as a plain recursion over the tree, to check that the library's
// iterative walk visits nodes in exactly the same order.
template <class T, int N>
void ReferenceWalk(const CKDNode<T, N>* s, const T* q, std::vector<const CKDNode<T, N>*>& order, double r2)
{
    const CKDNode<T, N>* x = s;
    for (;;) {
        const int a = x->m_nAxis;
        // A query on the left of the split goes left; one equal to or past it goes right. The
        // descent stops at the first node with no child on that side.
        const CKDNode<T, N>* c = q[a] < x->m_pt[a] ? x->m_pLeft : x->m_pRight;
        if (!c) break;
        x = c;
    }
    // A null `from` marks the node where the descent ended; when climbing, it is the child the
    // walk just came up from.
    const CKDNode<T, N>* from = nullptr;
    for (;;) {
        // Each node on the way up is recorded once, before its far side is searched.
        order.push_back(x);
        const int a = x->m_nAxis;
        const CKDNode<T, N>* other;
        // At the node where the descent ended, the far side is the one the query did not pick;
        // higher up, it is the sibling of the child just left.
        if (from == nullptr)
            other = q[a] < x->m_pt[a] ? x->m_pRight : x->m_pLeft;
        else
            other = x->m_pLeft == from ? x->m_pRight : x->m_pLeft;
        T qa[N];
        std::copy(q, q + N, qa);
        std::copy(x->m_pt, x->m_pt + N, qa);
        // `qa` equals the node's point except on the split axis, where it holds the query's value,
        // so `DistSq` gives the squared distance to the splitting plane. Example: node (3,1), axis
        // 0, query (1,5) gives qa = (1,1), distance 4.
        qa[a] = q[a];
        // The far side is searched only when the plane lies within the radius, a plane exactly at
        // the radius included.
        if (other && r2 >= CKDNode<T, N>::DistSq(x->m_pt, qa)) ReferenceWalk(other, q, order, r2);
        // Stopping at the start node keeps a search on a subtree from climbing to its parent.
        if (x == s) break;
        from = x;
        x = x->m_pParent;
    }
}

} // namespace

template <class P> class KDTreeTyped : public ::testing::Test {};

template <class T, int N> struct Inst {
    using Type = T;
    static constexpr int Dim = N;
};

using Instances = ::testing::Types<Inst<int, 2>, Inst<float, 2>, Inst<double, 2>, Inst<int, 3>,
                                   Inst<float, 3>, Inst<double, 3>>;
TYPED_TEST_SUITE(KDTreeTyped, Instances);

TYPED_TEST(KDTreeTyped, QueriesAgreeWithBruteForce)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::Dim;
    // The sizes run from one point to enough for several levels. Queries span ±8 against the
    // points' ±6, so some fall outside the cloud.
    for (int n : {1, 2, 3, 7, 64, 500}) {
        const auto pts = RandomPoints<T, N>(n, 6, 100u + n);
        auto tree = Build<T, N>(pts);
        ASSERT_NE(tree, nullptr);
        const auto queries = RandomPoints<T, N>(60, 8, 7u * n);
        for (const auto& qr : queries) {
            const T* q = qr.pt;
            std::vector<double> all(n);
            for (int i = 0; i < n; ++i) all[i] = CKDNode<T, N>::DistSq(pts[i].pt, q);
            std::vector<double> sorted = all;
            std::sort(sorted.begin(), sorted.end());

            const CKDNode<T, N>* c = tree->ClosestNode(q);
            // Distances are compared, not ids, since several points can tie for nearest.
            EXPECT_EQ((CKDNode<T, N>::DistSq(c->m_pt, q)), sorted[0]);
            EXPECT_EQ(all[c->m_nId], sorted[0]);

            for (int k : {1, 3, 10}) {
                std::vector<int> ids;
                std::vector<double> d;
                const int got = tree->ClosestPoints(q, k, &ids, &d);
                // With k larger than n (such as 10 with 7 points), only n points come back, in
                // ascending distance.
                ASSERT_EQ(got, std::min(k, n));
                ASSERT_EQ(ids.size(), d.size());
                for (int i = 0; i < got; ++i) {
                    EXPECT_EQ(d[i], sorted[i]);
                    EXPECT_EQ(all[ids[i]], d[i]);
                }
            }

            for (double r2 : {0.0, 2.0, 9.0}) {
                // A preset sentinel shows that `NearbyPoints` appends rather than clearing.
                std::vector<int> ids{-7};
                const int got = tree->NearbyPoints(q, r2, &ids);
                // The return value is the vector's full size with the sentinel counted, so finding
                // nothing gives 1, not 0.
                ASSERT_EQ(got, static_cast<int>(ids.size()));
                EXPECT_EQ(ids[0], -7);
                std::vector<int> expect;
                for (int i = 0; i < n; ++i)
                    if (all[i] <= r2) expect.push_back(i);
                std::vector<int> found(ids.begin() + 1, ids.end());
                std::sort(found.begin(), found.end());
                EXPECT_EQ(found, expect);
            }
        }
    }
}

TYPED_TEST(KDTreeTyped, WalkOrderMatchesRecursiveSearch)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::Dim;
    const auto pts = RandomPoints<T, N>(300, 5, 3u);
    auto tree = Build<T, N>(pts);
    const auto queries = RandomPoints<T, N>(40, 7, 9u);
    for (const auto& qr : queries) {
        // Searched from the root and from an inner subtree: a query on a subtree
        // must stay inside it.
        for (const CKDNode<T, N>* s : {static_cast<const CKDNode<T, N>*>(tree.get()),
                                       static_cast<const CKDNode<T, N>*>(tree->m_pRight->m_pLeft)}) {
            // At 1e300 every point of the start subtree lies within the radius, so the order of
            // the whole walk is checked.
            for (double r2 : {1.0, 4.0, 1e300}) {
                std::vector<const CKDNode<T, N>*> order;
                ReferenceWalk(s, qr.pt, order, r2);
                std::vector<int> expect;
                for (const auto* x : order)
                    if (r2 >= CKDNode<T, N>::DistSq(x->m_pt, qr.pt)) expect.push_back(x->m_nId);
                std::vector<int> ids;
                s->NearbyPoints(qr.pt, r2, &ids);
                EXPECT_EQ(ids, expect);
            }
        }
    }
}

TEST(KDTree, SinglePoint)
{
    const float p[3] = {1, 2, 3};
    std::vector<SIdPt<float, 3>> v{{5, {1, 2, 3}}};
    auto tree = Build<float, 3>(v);
    const float far[3] = {100, -50, 7};
    EXPECT_EQ(tree->ClosestNode(far), tree.get());
    std::vector<int> ids;
    std::vector<double> d;
    // Asking for 3 points from a one-point tree returns only 1.
    EXPECT_EQ(tree->ClosestPoints(far, 3, &ids, &d), 1);
    EXPECT_EQ(ids, std::vector<int>{5});
    ids.clear();
    EXPECT_EQ(tree->NearbyPoints(far, 0.0, &ids), 0);
    // The query equals the point, so radius 0 still finds it; `ids` is empty at this call, since
    // the far query added nothing.
    EXPECT_EQ(tree->NearbyPoints(p, 0.0, &ids), 1);
    EXPECT_EQ(tree->m_pParent, nullptr);
    EXPECT_EQ(tree->m_pLeft, nullptr);
    EXPECT_EQ(tree->m_pRight, nullptr);
}

TEST(KDTree, EmptyRangeGivesNull)
{
    std::vector<SIdPt<double, 2>> v;
    EXPECT_EQ((CKDNode<double, 2>::ConstructKDTree(nullptr, v, 0, -1, 0)), nullptr);
}

TEST(KDTree, ConstructionSplitsAtLowerMedianAndGoesRightOnEqual)
{
    // x values 0, 1, 2, 3: the lower middle entry (x = 1) is the root.
    std::vector<SIdPt<double, 2>> v{{0, {3, 0}}, {1, {0, 0}}, {2, {2, 0}}, {3, {1, 0}}};
    auto tree = Build<double, 2>(v);
    // The ids 0 to 3 have x = 3, 0, 2, 1. Sorted by x, index (0+3)/2 = 1 is x = 1, so the root is
    // id 3.
    EXPECT_EQ(tree->m_nId, 3);
    EXPECT_EQ(tree->m_nAxis, 0);
    ASSERT_NE(tree->m_pLeft, nullptr);
    EXPECT_EQ(tree->m_pLeft->m_nId, 1);
    // The axis advances by one per level: the root's children split on y.
    EXPECT_EQ(tree->m_pLeft->m_nAxis, 1);
    EXPECT_EQ(tree->m_pLeft->m_pParent, tree.get());
    ASSERT_NE(tree->m_pRight, nullptr);
    EXPECT_EQ(tree->m_pRight->m_nAxis, 1);
    // A query equal to the root's x descends right.
    const double q[2] = {1, 0};
    const CKDNode<double, 2>* parent = tree->FindParentNode(q);
    // Equal x sends the query right, so the deepest node it reaches is in the right subtree, not
    // the root.
    EXPECT_NE(parent, tree.get());
    // The search still checks back across the plane and finds the root at distance 0.
    EXPECT_EQ(tree->ClosestNode(q), tree.get());
}

TEST(KDTree, EquidistantPointsKeepTheOrderFound)
{
    // Root (0,0) with (2,0) on its right. The query (1,0) descends right, so
    // (2,0) is met first and keeps its place against the equally near root.
    std::vector<SIdPt<double, 2>> v{{10, {0, 0}}, {20, {2, 0}}};
    auto tree = Build<double, 2>(v);
    ASSERT_EQ(tree->m_nId, 10);
    const double q[2] = {1, 0};
    EXPECT_EQ(tree->ClosestNode(q)->m_nId, 20);
    std::vector<int> ids;
    std::vector<double> d;
    EXPECT_EQ(tree->ClosestPoints(q, 2, &ids, &d), 2);
    EXPECT_EQ(ids, (std::vector<int>{20, 10}));
    // Both points are at squared distance 1; the one found first comes first.
    EXPECT_EQ(d, (std::vector<double>{1.0, 1.0}));
}

TEST(KDTree, DuplicatesAreSeparateNodes)
{
    std::vector<SIdPt<float, 3>> v;
    for (int i = 0; i < 5; ++i) v.push_back({i, {1, 1, 1}});
    v.push_back({5, {4, 4, 4}});
    auto tree = Build<float, 3>(v);
    const float q[3] = {1, 1, 1};
    std::vector<int> ids;
    // The five equal points are separate nodes, and each one is reported.
    EXPECT_EQ(tree->NearbyPoints(q, 0.0, &ids), 5);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4}));
    std::vector<int> kids;
    std::vector<double> d;
    EXPECT_EQ(tree->ClosestPoints(q, 3, &kids, &d), 3);
    EXPECT_EQ(d, (std::vector<double>{0, 0, 0}));
    // Any three of the five duplicates may come back, but never the far point, id 5.
    for (int id : kids) EXPECT_LT(id, 5);
}

TEST(KDTree, RadiusIsSquared)
{
    std::vector<SIdPt<double, 2>> v{{0, {0, 0}}, {1, {1.5, 0}}, {2, {3, 0}}};
    auto tree = Build<double, 2>(v);
    const double q[2] = {0, 0};
    std::vector<int> ids;
    // The squared distances are 0, 2.25 and 9, so r2 = 4 takes two points and r2 = 2 only one; r2
    // = 9 reaches the last point exactly.
    EXPECT_EQ(tree->NearbyPoints(q, 2.0 * 2.0, &ids), 2);
    ids.clear();
    EXPECT_EQ(tree->NearbyPoints(q, 2.0, &ids), 1);
    ids.clear();
    EXPECT_EQ(tree->NearbyPoints(q, 9.0, &ids), 3);
    ids.clear();
    EXPECT_EQ(tree->NearbyPoints(q, 3.0, &ids), 2);
}

TEST(KDTree, IntDistancesDoNotOverflow)
{
    const int a[2] = {-2000000000, 5};
    const int b[2] = {2000000000, -5};
    // `DistSq` returns a double without int overflow: the x difference 4e9 squares to 16e18 and
    // the y difference 10 adds 100.
    EXPECT_EQ((CKDNode<int, 2>::DistSq(a, b)), 16e18 + 100.0);
    const int c[2] = {INT32_MIN, 0};
    const int d[2] = {INT32_MAX, 0};
    // `INT32_MAX` minus `INT32_MIN` is 4294967295, which overflows int but is exact in double.
    const double span = 4294967295.0;
    EXPECT_EQ((CKDNode<int, 2>::DistSq(c, d)), span * span);

    // Wide coordinates: the nearest point must still be the true one.
    std::vector<SIdPt<int, 2>> v{
        {0, {-2000000000, 0}}, {1, {0, 100000}}, {2, {2000000000, 1}}, {3, {70000, -70000}}};
    auto tree = Build<int, 2>(v);
    const int q[2] = {1900000000, 0};
    EXPECT_EQ(tree->ClosestNode(q)->m_nId, 2);
    const int q2[2] = {60000, -50000};
    // Id 3 is at squared distance 1e8 + 4e8 = 5e8, far closer than id 1 at 3.6e9 + 1e10.
    EXPECT_EQ(tree->ClosestNode(q2)->m_nId, 3);
}

TEST(KDTree, FloatDistanceIsFormedInFloat)
{
    // The square of 1e-23 underflows in float though not in double.
    const float a[2] = {1e-23f, 0.0f};
    const float b[2] = {0.0f, 0.0f};
    EXPECT_EQ((CKDNode<float, 2>::DistSq(a, b)), 0.0);
    const float c[3] = {0.1f, 0.2f, 0.3f};
    const float z[3] = {0, 0, 0};
    const double expect = static_cast<double>(0.1f * 0.1f) + static_cast<double>(0.2f * 0.2f) +
                          static_cast<double>(0.3f * 0.3f);
    EXPECT_EQ((CKDNode<float, 3>::DistSq(c, z)), expect);
}

TEST(KDTree, HandBuiltNodesOwnTheirChildren)
{
    // A node made alone owns its children, including a subtree built below it.
    const double p[2] = {0, 0};
    auto* root = new CKDNode<double, 2>(0, 0, p, nullptr);
    const double pl[2] = {-1, 0};
    root->m_pLeft = new CKDNode<double, 2>(1, 1, pl, root);
    std::vector<SIdPt<double, 2>> v{{2, {1, 0}}, {3, {2, 1}}, {4, {3, -1}}};
    // A subtree built under an existing node takes that node as its parent and starts at axis 1,
    // as passed here.
    root->m_pRight = CKDNode<double, 2>::ConstructKDTree(root, v, 0, 2, 1);
    ASSERT_NE(root->m_pRight, nullptr);
    EXPECT_EQ(root->m_pRight->m_pParent, root);
    EXPECT_EQ(root->m_pRight->m_nAxis, 1);
    const double q[2] = {2.9, -0.9};
    EXPECT_EQ(root->ClosestNode(q)->m_nId, 4);
    delete root; // the sanitizer build reports any leak or bad free
}

TEST(KDTree, LargeTreeAgreesWithBruteForce)
{
    // Large enough for the tree's storage to take the huge-page path.
    const int n = 150000;
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    std::vector<SIdPt<float, 3>> pts(n);
    for (int i = 0; i < n; ++i) pts[i] = {i, {u(rng), u(rng), u(rng)}};
    auto tree = Build<float, 3>(pts);
    for (int t = 0; t < 50; ++t) {
        // The 1.2 factor puts some queries outside the cube of points.
        const float q[3] = {u(rng) * 1.2f, u(rng) * 1.2f, u(rng) * 1.2f};
        double best = DBL_MAX;
        for (const auto& p : pts) best = std::min(best, CKDNode<float, 3>::DistSq(p.pt, q));
        EXPECT_EQ((CKDNode<float, 3>::DistSq(tree->ClosestNode(q)->m_pt, q)), best);
        std::vector<int> ids;
        // A squared radius of 0.25 is a distance of 0.5.
        tree->NearbyPoints(q, 0.25, &ids);
        int expect = 0;
        for (const auto& p : pts) expect += CKDNode<float, 3>::DistSq(p.pt, q) <= 0.25;
        EXPECT_EQ(static_cast<int>(ids.size()), expect);
    }
}
