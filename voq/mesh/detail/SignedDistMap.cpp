#include "voq/mesh/detail/SignedDistMap.h"

#include <cmath>
#include <iostream>

#include "voq/imgproc/detail/ImgClip.h"

namespace VOQ {
namespace detail {

namespace {

// A pixel's offset to its nearest rim pixel, packed into one word: the
// horizontal magnitude in bits 0..15, the vertical one from bit 16 up. Both
// only ever grow by one a step, whatever the direction of the step.
using Packed = std::int64_t;

constexpr Packed kFar = (Packed(16383) << 16) | 16383;

inline Packed Step(Packed p, int dh, int dv) { return p + dh + (Packed(dv) << 16); }

inline std::int64_t LenSq(Packed p)
{
    const std::int64_t h = p & 0xffff;
    const std::int64_t v = p >> 16;
    return h * h + v * v;
}

// Replaces *best by cand when cand is strictly shorter.
inline void Take(Packed* best, std::int64_t* bestSq, Packed cand)
{
    const std::int64_t sq = LenSq(cand);
    if (sq < *bestSq) {
        *best = cand;
        *bestSq = sq;
    }
}

} // namespace

void ImgSignedDistMap(const char* mask, int w, int h, const CRect<int>& roi, std::int64_t* out, int w2,
                      int h2, const CRect<int>& roi2)
{
    CRect<int> rm = ImgClipRoi(w, h, roi);
    CRect<int> ro = ImgClipRoi(w2, h2, roi2);
    if (!mask || !out || !ImgCutToCommonSize(rm, ro)) return;
    const int W = ImgRoiWidth(rm);
    const int H = ImgRoiHeight(rm);
    if (W > kSignedDistMapMaxSide || H > kSignedDistMapMaxSide) {
        std::cerr << "[ImgSignedDistMap] Region larger than " << kSignedDistMapMaxSide << " pixels.\n";
        return;
    }

    auto M = [&](int i, int j) -> const char* {
        return mask + (static_cast<std::int64_t>(rm.top) + j) * w + rm.left + i;
    };
    auto O = [&](int i, int j) -> Packed* {
        return out + (static_cast<std::int64_t>(ro.top) + j) * w2 + ro.left + i;
    };
    auto inside = [&](int i, int j) { return i >= 0 && j >= 0 && i < W && j < H && *M(i, j) == 1; };

    for (int j = 0; j < H; ++j) {
        for (int i = 0; i < W; ++i) {
            const bool rim = inside(i, j) &&
                             !(inside(i - 1, j) && inside(i + 1, j) && inside(i, j - 1) && inside(i, j + 1));
            *O(i, j) = rim ? 0 : kFar;
        }
    }

    // Forward sweep: rows downward, each row first from the left with the
    // neighbours above, then back from the right.
    for (int j = 1; j < H; ++j) {
        Packed* row = O(0, j);
        const Packed* up = O(0, j - 1);
        for (int i = 1; i <= W - 2; ++i) {
            Packed best = row[i];
            std::int64_t bestSq = LenSq(best);
            Take(&best, &bestSq, Step(row[i - 1], 1, 0));
            Take(&best, &bestSq, Step(up[i], 0, 1));
            Take(&best, &bestSq, Step(up[i - 1], 1, 1));
            Take(&best, &bestSq, Step(up[i + 1], 1, 1));
            row[i] = best;
        }
        for (int i = W - 2; i >= 0; --i) {
            std::int64_t sq = LenSq(row[i]);
            Take(&row[i], &sq, Step(row[i + 1], 1, 0));
        }
        if (W >= 2) {
            std::int64_t sq = LenSq(row[W - 1]);
            Take(&row[W - 1], &sq, Step(row[W - 2], 1, 0));
        }
    }

    // Backward sweep: rows upward, mirrored.
    for (int j = H - 2; j >= 0; --j) {
        Packed* row = O(0, j);
        const Packed* down = O(0, j + 1);
        for (int i = W - 2; i >= 1; --i) {
            Packed best = row[i];
            std::int64_t bestSq = LenSq(best);
            Take(&best, &bestSq, Step(row[i + 1], 1, 0));
            Take(&best, &bestSq, Step(down[i], 0, 1));
            Take(&best, &bestSq, Step(down[i - 1], 1, 1));
            Take(&best, &bestSq, Step(down[i + 1], 1, 1));
            row[i] = best;
        }
        for (int i = 1; i <= W - 1; ++i) {
            std::int64_t sq = LenSq(row[i]);
            Take(&row[i], &sq, Step(row[i - 1], 1, 0));
        }
        if (W >= 2) {
            std::int64_t sq = LenSq(row[0]);
            Take(&row[0], &sq, Step(row[1], 1, 0));
        }
    }

    for (int j = 0; j < H; ++j) {
        const char* m = M(0, j);
        Packed* row = O(0, j);
        for (int i = 0; i < W; ++i) {
            const auto d = static_cast<std::int64_t>(100.0 * std::sqrt(static_cast<double>(LenSq(row[i]))));
            row[i] = m[i] == 1 ? d : -d;
        }
    }
}

} // namespace detail
} // namespace VOQ
