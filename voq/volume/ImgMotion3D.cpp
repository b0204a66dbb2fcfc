/*
 * Estimates a 3D motion field between two volumes on a J x K x L grid of points laid over cube2's
 * region. A few seed points are matched with ImgMatch3D over wide ranges. Then points are visited
 * best score first: each is refined around the motion it inherited and passes its result to its
 * six grid neighbours, like region growing. A second pass regrows the points owned by seeds whose
 * regions stayed below average size, starting from the well-supported seeds. Motions are
 * displacements from volume 2 into volume 1.
 */
#include "voq/volume/ImgMotion3D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <queue>

#include "voq/volume/ImgMatch3D.h"

namespace VOQ {

namespace {

// Grid positions along one axis, relative to the region's near face.
std::vector<int> GridPositions(int extent, int count)
{
    // Leaves a margin m and spaces the points by s. For extent 100 and count 4: m = 96 / 8 = 12
    // and s = 72 / 3 + 1 = 25, giving 12, 37, 62, 87; with count 1 the single point sits at
    // (extent - 1) / 2.
    const int m = (extent - count) / (2 * count);
    const float s = static_cast<float>((extent - count - 2 * m) / (count > 1 ? count - 1 : 1) + 1);
    std::vector<int> g(count);
    for (int i = 0; i < count; ++i) g[i] = m + static_cast<int>(i * s + 0.5f);
    return g;
}

// Seed indices per axis: count 10 gives u0 = 1 and step q = 4, so seeds 1, 5, 9; count 4 gives 0
// and 2. For count >= 1 the list is never empty, which the support pass relies on when it divides
// by the seed count.
std::vector<int> SeedIndices(int count)
{
    const int u0 = static_cast<int>((count - 3) / 6.0 + 0.5);
    const int q = std::max(1, count / 2 - u0);
    std::vector<int> s;
    for (int u = u0; u < count; u += q) s.push_back(u);
    return s;
}

// Highest score first; equal scores leave in the order they entered.
struct SEntry {
    float score;
    // Push counter, used only to break ties between equal scores.
    int64_t seq;
    int idx;
    // std::priority_queue pops the greatest element, so a higher score comes first and, among
    // equal scores, the smaller seq comes first.
    bool operator<(SEntry const& o) const { return score != o.score ? score < o.score : seq > o.seq; }
};

} // namespace

template <class T>
bool ImgMotion3D(T const* pSrc1, int nW1, int nH1, int nD1, CCube<int> const& cube1, T const* pSrc2, int nW2,
                 int nH2, int nD2, CCube<int> const& cube2, int nSeedBlkX, int nSeedBlkY, int nSeedBlkZ,
                 int nSeedRngX, int nSeedRngY, int nSeedRngZ, int nSeedStepX, int nSeedStepY, int nSeedStepZ,
                 int nBlkX, int nBlkY, int nBlkZ, int nRngX, int nRngY, int nRngZ, int nStepX, int nStepY,
                 int nStepZ, int nWinX, int nWinY, int nWinZ, std::vector<CPt3D<int>>* pCentres,
                 std::vector<CPt3D<int>>* pMotions, std::vector<float>* pScores)
{
    // Both regions are clipped to their volumes; grid positions and blocks are laid out in C2, and
    // searches run in C1.
    const CCube<int> C1 = CCube<int>(0, 0, 0, nW1, nH1, nD1) & cube1;
    const CCube<int> C2 = CCube<int>(0, 0, 0, nW2, nH2, nD2) & cube2;
    const int nCw = C2.Width(), nCh = C2.Height(), nCd = C2.Depth();
    // Window counts are the grid size per axis and may not exceed C2's extent.
    if (nWinX < 1 || nWinX > nCw || nWinY < 1 || nWinY > nCh || nWinZ < 1 || nWinZ > nCd) {
        std::fputs(
            "[ImgMotion3D] Error: nWinX<1 || nWinX>nCw || nWinY<1 || nWinY>nCh || nWinZ<1 || nWinZ>nCd\n",
            stderr);
        return false;
    }
    // Block sizes are clamped to [1, extent of C2], ranges to >= 0 and steps to >= 1, so matching
    // never receives a zero step or a zero block size.
    auto clampBlk = [](int v, int hi) { return std::min(std::max(v, 1), hi); };
    nSeedBlkX = clampBlk(nSeedBlkX, nCw);
    nSeedBlkY = clampBlk(nSeedBlkY, nCh);
    nSeedBlkZ = clampBlk(nSeedBlkZ, nCd);
    nBlkX = clampBlk(nBlkX, nCw);
    nBlkY = clampBlk(nBlkY, nCh);
    nBlkZ = clampBlk(nBlkZ, nCd);
    nSeedRngX = std::max(nSeedRngX, 0);
    nSeedRngY = std::max(nSeedRngY, 0);
    nSeedRngZ = std::max(nSeedRngZ, 0);
    nRngX = std::max(nRngX, 0);
    nRngY = std::max(nRngY, 0);
    nRngZ = std::max(nRngZ, 0);
    nSeedStepX = std::max(nSeedStepX, 1);
    nSeedStepY = std::max(nSeedStepY, 1);
    nSeedStepZ = std::max(nSeedStepZ, 1);
    nStepX = std::max(nStepX, 1);
    nStepY = std::max(nStepY, 1);
    nStepZ = std::max(nStepZ, 1);

    const int J = nWinX, K = nWinY, L = nWinZ;
    const size_t N = static_cast<size_t>(J) * K * L;
    std::vector<int> gx, gy, gz;
    // label holds seed number + 1 (0 means unreached); state is 0 unvisited, 1 queued, 2 done;
    // mark flags the points regrown in the support pass.
    std::vector<unsigned char> label, state, mark;
    try {
        pCentres->assign(N, CPt3D<int>(0, 0, 0));
        pMotions->assign(N, CPt3D<int>(0, 0, 0));
        pScores->assign(N, 0.f);
        label.assign(N, 0);
        state.assign(N, 0);
        mark.assign(N, 0);
        gx = GridPositions(nCw, J);
        gy = GridPositions(nCh, K);
        gz = GridPositions(nCd, L);
    } catch (std::bad_alloc const&) {
        std::fputs("[ImgMotion3D] Insufficient memory.\n", stderr);
        return false;
    }
    std::vector<CPt3D<int>>& motion = *pMotions;
    std::vector<float>& score = *pScores;
    // Offset that maps a position in C2 to the same relative position in C1; seeds start their
    // search there.
    const CPt3D<int> shift(C1.left - C2.left, C1.top - C2.top, C1.front - C2.front);

    // Block of size bx x by x bz whose corner is the grid point minus half the size; idx unpacks
    // as i + J * (j + K * k).
    auto blockAt = [&](int idx, int bx, int by, int bz) {
        const int i = idx % J, j = (idx / J) % K, k = idx / (J * K);
        const int l = C2.left + gx[i] - bx / 2, t = C2.top + gy[j] - by / 2, f = C2.front + gz[k] - bz / 2;
        return CCube<int>(l, t, f, l + bx, t + by, f + bz);
    };
    auto fits = [](CCube<int> const& search, CCube<int> const& block) {
        return search.Width() >= block.Width() && search.Height() >= block.Height() &&
               search.Depth() >= block.Depth();
    };
    // Matches the block of volume 2 inside search in volume 1 and stores the motion as the best
    // corner minus the block's corner.
    auto match = [&](CCube<int> const& search, CCube<int> const& block, int stx, int sty, int stz, int idx) {
        CPt3D<int> best(0, 0, 0);
        float s = 0;
        ImgMatch3D<T>(pSrc1, nW1, nH1, nD1, search, pSrc2, nW2, nH2, nD2, block, stx, sty, stz, &best, &s);
        motion[idx] = CPt3D<int>(best.x - block.left, best.y - block.top, best.z - block.front);
        score[idx] = s;
    };
    // Refining match of one point around its inherited motion.
    auto refine = [&](int idx) {
        CCube<int> moved = blockAt(idx, nBlkX, nBlkY, nBlkZ);
        moved.Offset(motion[idx]);
        // The refinement block is displaced by the current motion and clipped to C1. Moving it
        // back and clipping to C2 keeps only the part whose displaced image lies in both regions.
        moved &= C1;
        CCube<int> search = moved;
        search.Inflate(nRngX, nRngY, nRngZ);
        search &= C1;
        CCube<int> block = moved;
        block.Offset(-motion[idx].x, -motion[idx].y, -motion[idx].z);
        block &= C2;
        // When the block is empty or larger than its search box, the inherited motion and score
        // stay unchanged.
        if (!block.IsEmpty() && fits(search, block)) match(search, block, nStepX, nStepY, nStepZ, idx);
    };

    std::priority_queue<SEntry> queue;
    int64_t seq = 0;
    const std::vector<int> sxs = SeedIndices(J), sys = SeedIndices(K), szs = SeedIndices(L);
    std::vector<int> seeds;
    for (int k : szs)
        for (int j : sys)
            for (int i : sxs) {
                const int idx = i + J * (j + K * k);
                // Every seed gets a number, even one skipped below, so label - 1 indexes seeds
                // directly.
                const int number = static_cast<int>(seeds.size());
                seeds.push_back(idx);
                CCube<int> block = blockAt(idx, nSeedBlkX, nSeedBlkY, nSeedBlkZ);
                CCube<int> search = block;
                search.Offset(shift);
                search.Inflate(nSeedRngX, nSeedRngY, nSeedRngZ);
                search &= C1;
                block &= C2;
                // A skipped seed stays unvisited and later inherits from a neighbour.
                if (block.IsEmpty() || !fits(search, block)) continue;
                match(search, block, nSeedStepX, nSeedStepY, nSeedStepZ, idx);
                label[idx] = static_cast<unsigned char>(number + 1);
                state[idx] = 1;
                queue.push({score[idx], seq++, idx});
            }

    auto neighbours = [&](int idx, int* out) {
        const int i = idx % J, j = (idx / J) % K, k = idx / (J * K);
        int n = 0;
        if (i > 0) out[n++] = idx - 1;
        if (i + 1 < J) out[n++] = idx + 1;
        if (j > 0) out[n++] = idx - J;
        if (j + 1 < K) out[n++] = idx + J;
        if (k > 0) out[n++] = idx - J * K;
        if (k + 1 < L) out[n++] = idx + J * K;
        return n;
    };
    int nb[6];
    // Each point is pushed once, when first reached, so each reached point is refined once and
    // gets its centre here. If no seed matched, the queue is empty and all outputs stay zero.
    while (!queue.empty()) {
        const int idx = queue.top().idx;
        queue.pop();
        (*pCentres)[idx] = blockAt(idx, nBlkX, nBlkY, nBlkZ).Center();
        refine(idx);
        state[idx] = 2;
        for (int m = 0, n = neighbours(idx, nb); m < n; ++m) {
            const int q = nb[m];
            // A neighbour takes this point's motion, score and label if it is unvisited or still
            // queued with a lower score; done points are never overwritten, and a queued entry
            // keeps the score it was pushed with.
            if ((state[q] == 1 && score[q] < score[idx]) || state[q] == 0) {
                motion[q] = motion[idx];
                score[q] = score[idx];
                label[q] = label[idx];
            }
            if (state[q] == 0) {
                state[q] = 1;
                queue.push({score[q], seq++, q});
            }
        }
    }

    // Support: points of poorly supported seeds are grown again.
    const int S = static_cast<int>(seeds.size());
    // Average number of points per seed, in integers; N = 64 with 8 seeds gives A = 8.
    const int64_t A = static_cast<int64_t>(N) / S;
    std::vector<int64_t> count(S, 0);
    for (size_t p = 0; p < N; ++p)
        if (label[p] > 0) ++count[label[p] - 1];
    for (size_t p = 0; p < N; ++p) {
        // Marked points belong to seeds that own fewer than A points; unreached points (label 0)
        // are never marked.
        mark[p] = label[p] > 0 && count[label[p] - 1] < A;
        state[p] = 0;
    }
    // Only seeds owning at least A points restart the growth, each with its current score.
    for (int s = 0; s < S; ++s)
        if (count[s] >= A) {
            state[seeds[s]] = 1;
            queue.push({score[seeds[s]], seq++, seeds[s]});
        }
    while (!queue.empty()) {
        const int idx = queue.top().idx;
        queue.pop();
        // Unmarked points keep their results and only pass them on; marked points are refined
        // again around the motion they just inherited.
        if (mark[idx]) refine(idx);
        state[idx] = 2;
        for (int m = 0, n = neighbours(idx, nb); m < n; ++m) {
            const int q = nb[m];
            if (state[q] == 2) continue;
            // Only marked points may be overwritten, and done points are skipped entirely.
            if (mark[q] && ((state[q] == 1 && score[q] < score[idx]) || state[q] == 0)) {
                motion[q] = motion[idx];
                score[q] = score[idx];
                label[q] = label[idx];
            }
            if (state[q] == 0) {
                state[q] = 1;
                queue.push({score[q], seq++, q});
            }
        }
    }
    return true;
}

template bool ImgMotion3D<unsigned char>(unsigned char const*, int, int, int, CCube<int> const&,
                                         unsigned char const*, int, int, int, CCube<int> const&, int, int,
                                         int, int, int, int, int, int, int, int, int, int, int, int, int, int,
                                         int, int, int, int, int, std::vector<CPt3D<int>>*,
                                         std::vector<CPt3D<int>>*, std::vector<float>*);

} // namespace VOQ
