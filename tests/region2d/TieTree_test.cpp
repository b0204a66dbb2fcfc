// The tie settling of the hole joining foresees which of equally near points
// the k-d tree's nearest search meets first, without building the tree: it is
// held here against real trees built from the entries in shuffled order, on
// lattices where coordinates and whole points repeat, while weights change.
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

#include "voq/foundation/KDTree.h"
#include "voq/region2d/detail/TieTree.h"

using VOQ::CKDNode;
using VOQ::CPt2D;
using VOQ::SIdPt;

namespace {

template <class T> class TieTreeTyped : public ::testing::Test {};
using CoordTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(TieTreeTyped, CoordTypes);

template <class T> void CheckAgainstTrees(unsigned seed, int side, int nSites, double scale)
{
    std::mt19937 rng(seed);
    auto U = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    // Distinct sites in (x, y) order on a small lattice.
    std::vector<CPt2D<T>> site;
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            if (U(0, side * side - 1) < nSites) site.push_back(CPt2D<T>(T(x * scale), T(y * scale)));
    const int ns = static_cast<int>(site.size());
    if (ns == 0) return;
    std::vector<int> w(static_cast<size_t>(ns));
    for (int& v : w) v = U(0, 3);
    VOQ::detail::CTieTree<T> tt(site);
    tt.Load(w);
    for (int round = 0; round < 12; ++round) {
        // The entries with ids that rise within each site, in shuffled order.
        std::vector<SIdPt<T, 2>> v;
        std::vector<std::pair<int, int>> of; // (site, offset) by id
        std::vector<int> ids;
        for (int s = 0; s < ns; ++s)
            for (int o = 0; o < w[static_cast<size_t>(s)]; ++o) ids.push_back(static_cast<int>(ids.size()));
        std::shuffle(ids.begin(), ids.end(), rng);
        // Ids rise with the offset inside a site, whatever else they are.
        std::vector<int> sortedIds;
        for (int s = 0, k = 0; s < ns; ++s) {
            std::vector<int> mine(ids.begin() + k, ids.begin() + k + w[static_cast<size_t>(s)]);
            std::sort(mine.begin(), mine.end());
            for (int o = 0; o < static_cast<int>(mine.size()); ++o) {
                SIdPt<T, 2> e;
                e.id = mine[static_cast<size_t>(o)];
                e.pt[0] = site[static_cast<size_t>(s)].x;
                e.pt[1] = site[static_cast<size_t>(s)].y;
                v.push_back(e);
                if (of.size() <= static_cast<size_t>(e.id)) of.resize(static_cast<size_t>(e.id) + 1);
                of[static_cast<size_t>(e.id)] = {s, o};
            }
            k += w[static_cast<size_t>(s)];
        }
        ASSERT_EQ(tt.Total(), static_cast<long long>(v.size()));
        if (!v.empty()) {
            std::shuffle(v.begin(), v.end(), rng);
            std::unique_ptr<CKDNode<T, 2>> root(
                CKDNode<T, 2>::ConstructKDTree(nullptr, v, 0, static_cast<int>(v.size()) - 1, 0));
            for (int k = 0; k < 40; ++k) {
                // Queries on the lattice, between its lines and off it.
                const double half = U(0, 2) * 0.5;
                const CPt2D<T> q(T((U(-1, side) + half) * scale), T((U(-1, side) + half * U(0, 1)) * scale));
                const T qq[2] = {q.x, q.y};
                const CKDNode<T, 2>* best = static_cast<const CKDNode<T, 2>*>(root.get())->ClosestNode(qq);
                const double d = CKDNode<T, 2>::DistSq(qq, best->m_pt);
                std::vector<typename VOQ::detail::CTieTree<T>::SCand> bySite, byEntry;
                std::vector<int> entryId;
                for (int s = 0; s < ns; ++s) {
                    if (w[static_cast<size_t>(s)] == 0) continue;
                    const T sp[2] = {site[static_cast<size_t>(s)].x, site[static_cast<size_t>(s)].y};
                    if (CKDNode<T, 2>::DistSq(qq, sp) != d) continue;
                    bySite.push_back({s, 0, INT_MAX});
                    for (int o = 0; o < w[static_cast<size_t>(s)]; ++o) byEntry.push_back({s, o, o});
                }
                const auto [ws, wo] = of[static_cast<size_t>(best->m_nId)];
                const int a = tt.Winner(q, bySite), b = tt.Winner(q, byEntry);
                ASSERT_GE(a, 0);
                ASSERT_GE(b, 0);
                EXPECT_EQ(bySite[static_cast<size_t>(a)].site, ws) << "seed " << seed << " round " << round;
                EXPECT_EQ(byEntry[static_cast<size_t>(b)].site, ws) << "seed " << seed << " round " << round;
                EXPECT_EQ(byEntry[static_cast<size_t>(b)].lo, wo) << "seed " << seed << " round " << round;
            }
        }
        // Weights change one by one, as joins change them, or all at once.
        if (round % 4 == 3) {
            for (int& x : w) x = U(0, 3);
            tt.Load(w);
        } else {
            for (int k = 0; k < 1 + ns / 4; ++k) {
                const int s = U(0, ns - 1), dw = w[static_cast<size_t>(s)] > 0 && U(0, 1) ? -1 : 1;
                w[static_cast<size_t>(s)] += dw;
                tt.Add(s, dw);
            }
        }
    }
}

} // namespace

// Lattices dense and sparse, small and large enough for several levels of
// selection, near zero and at a scale where float spacing is coarse.
TYPED_TEST(TieTreeTyped, MeetsTheTiedPointTheTreesSearchMeetsFirst)
{
    using T = TypeParam;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        CheckAgainstTrees<T>(seed, 4, 12, 1);
        CheckAgainstTrees<T>(seed, 9, 40, std::is_integral_v<T> ? 3 : 0.25);
        CheckAgainstTrees<T>(seed, 23, 300, std::is_same_v<T, float> ? 65536 : 7);
    }
}
