#include "voq/segment/ImgSignedDistMap.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>

namespace VOQ {

namespace {

// A pixel's offset to its nearest rim pixel found so far, packed into one
// word: the horizontal step count in bits 0..15, the vertical one from bit
// 16 up. Both only ever grow by one a step, whatever the step's direction.
using Packed = long;

// Largest side of a region: the offsets are packed into 16-bit fields.
constexpr int kMaxSide = 16383;

constexpr Packed kFar = (Packed(16383) << 16) | 16383;
constexpr Packed kStepX = 1, kStepY = 0x10000, kStepXY = 0x10001;

inline long LenSq(Packed p)
{
    const long dx = p & 0xffff;
    const long dy = p >> 16;
    return dx * dx + dy * dy;
}

// Replaces *best by cand when cand is strictly shorter.
inline void Take(Packed* best, long* bestSq, Packed cand)
{
    const long sq = LenSq(cand);
    if (sq < *bestSq) {
        *best = cand;
        *bestSq = sq;
    }
}

void Refuse(const char* why) { std::cerr << "[ImgSignedDistMap] " << why << "\n"; }

} // namespace

void ImgSignedDistMap(const char* mask, int w, int h, const CRect<int>& roi, long* out, int w2, int h2,
                      const CRect<int>& roi2)
{
    const CRect<int> clip = CRect<int>(0, 0, w, h) & roi;
    const CRect<int> clip2 = CRect<int>(0, 0, w2, h2) & roi2;
    if (!mask || !out || clip.IsEmpty()) return;
    const int W = clip.Width(), H = clip.Height();
    if (clip2.IsEmpty() || clip2.Width() < W || clip2.Height() < H) {
        Refuse("Destination region smaller than the source region.");
        return;
    }
    if (W > kMaxSide || H > kMaxSide) {
        Refuse("Region wider or higher than 16383 pixels.");
        return;
    }

    auto M = [&](int j) { return mask + static_cast<std::ptrdiff_t>(clip.top + j) * w + clip.left; };
    auto O = [&](int j) { return out + static_cast<std::ptrdiff_t>(clip2.top + j) * w2 + clip2.left; };

    // Start values: 0 on the rim, far everywhere else.
    for (int j = 0; j < H; ++j) {
        const char* m = M(j);
        const char* up = j > 0 ? M(j - 1) : nullptr;
        const char* down = j + 1 < H ? M(j + 1) : nullptr;
        Packed* o = O(j);
        for (int i = 0; i < W; ++i) {
            bool rim = false;
            if (m[i] == 1)
                rim = i == 0 || i + 1 == W || !up || !down || m[i - 1] != 1 || m[i + 1] != 1 || up[i] != 1 ||
                      down[i] != 1;
            o[i] = rim ? 0 : kFar;
        }
    }

    // Forward sweep: rows downward, each row from the left with the
    // neighbours above, then back from the right.
    for (int j = 1; j < H; ++j) {
        Packed* row = O(j);
        const Packed* up = O(j - 1);
        for (int i = 1; i <= W - 2; ++i) {
            Packed best = row[i];
            long bestSq = LenSq(best);
            Take(&best, &bestSq, row[i - 1] + kStepX);
            Take(&best, &bestSq, up[i] + kStepY);
            Take(&best, &bestSq, up[i - 1] + kStepXY);
            Take(&best, &bestSq, up[i + 1] + kStepXY);
            row[i] = best;
        }
        for (int i = W - 2; i >= 0; --i) {
            long sq = LenSq(row[i]);
            Take(&row[i], &sq, row[i + 1] + kStepX);
        }
        if (W >= 2) {
            long sq = LenSq(row[W - 1]);
            Take(&row[W - 1], &sq, row[W - 2] + kStepX);
        }
    }

    // Backward sweep: rows upward, mirrored.
    for (int j = H - 2; j >= 0; --j) {
        Packed* row = O(j);
        const Packed* down = O(j + 1);
        for (int i = W - 2; i >= 1; --i) {
            Packed best = row[i];
            long bestSq = LenSq(best);
            Take(&best, &bestSq, row[i + 1] + kStepX);
            Take(&best, &bestSq, down[i] + kStepY);
            Take(&best, &bestSq, down[i - 1] + kStepXY);
            Take(&best, &bestSq, down[i + 1] + kStepXY);
            row[i] = best;
        }
        for (int i = 1; i <= W - 1; ++i) {
            long sq = LenSq(row[i]);
            Take(&row[i], &sq, row[i - 1] + kStepX);
        }
        if (W >= 2) {
            long sq = LenSq(row[0]);
            Take(&row[0], &sq, row[1] + kStepX);
        }
    }

    for (int j = 0; j < H; ++j) {
        const char* m = M(j);
        Packed* row = O(j);
        for (int i = 0; i < W; ++i) {
            const long d = static_cast<long>(100.0 * std::sqrt(static_cast<double>(LenSq(row[i]))));
            row[i] = m[i] == 1 ? d : -d;
        }
    }
}

} // namespace VOQ
