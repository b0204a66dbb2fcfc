/*
 * Maps pixels to a palette by nearest colour, and can build that palette first. When it builds, it
 * seeds the palette with the centres of the fullest cells of a 5-bit-per-channel histogram. It
 * then alternates assigning pixels and averaging each entry's pixels until the palette stops
 * changing. Without build, it assigns to the caller's palette in one pass. It finally sorts the
 * palette by use and remaps the indices through the inverse permutation.
 */
#include "voq/image/ColorApprox.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace VOQ {

namespace {

// 32 x 32 x 32 histogram cells, one for each combination of the top five bits of the three bytes.
constexpr int kCells = 32768;
constexpr int kMaxPasses = 100;

} // namespace

void ColorApprox(const unsigned char* pixels, int* indices, int count, bool build, unsigned char* palette,
                 int size)
{
    if (size < 0) throw std::length_error("ColorApprox: negative palette size");
    if (build && size > kCells) throw std::length_error("ColorApprox: palette larger than the colour cells");
    if (size == 0) return;
    if (count < 0) count = 0;
    const size_t bytes = static_cast<size_t>(size) * 3;
    // Zeros make the first memcmp differ from any built palette, because built entries are never 0
    // (each channel is 8k+4).
    std::vector<unsigned char> previous(bytes, 0);
    std::vector<long long> counts(static_cast<size_t>(size));
    std::vector<double> sums(bytes);

    if (build) {
        std::vector<int> cellCount(kCells, 0);
        for (int p = 0; p < count; ++p) {
            const unsigned char* c = pixels + 3 * static_cast<size_t>(p);
            // Byte 2 selects the block of 1024, byte 1 the row of 32, byte 0 the cell. For
            // example, (200,100,50) goes to 6*1024+12*32+25 = 6553.
            ++cellCount[(c[2] >> 3) * 1024 + (c[1] >> 3) * 32 + (c[0] >> 3)];
        }
        std::vector<int> order(kCells);
        std::iota(order.begin(), order.end(), 0);
        // Only the first size places are sorted: fullest cells first, and the lower cell on a tie.
        std::partial_sort(order.begin(), order.begin() + size, order.end(), [&](int a, int b) {
            return cellCount[a] != cellCount[b] ? cellCount[a] > cellCount[b] : a < b;
        });
        for (int i = 0; i < size; ++i) {
            const int g = order[static_cast<size_t>(i)];
            // The cell centre: cell 6553 gives (25*8+4, 12*8+4, 6*8+4) = (204,100,52).
            palette[3 * i] = static_cast<unsigned char>(8 * (g % 32) + 4);
            palette[3 * i + 1] = static_cast<unsigned char>(8 * ((g / 32) % 32) + 4);
            palette[3 * i + 2] = static_cast<unsigned char>(8 * (g / 1024) + 4);
        }
    } else if (std::all_of(palette, palette + bytes, [](unsigned char b) { return b == 0; })) {
        // An all-zero palette would match previous and skip the loop, so 255 forces the single
        // assignment pass.
        std::fill(previous.begin(), previous.end(), 255);
    }

    for (int pass = 0; pass < kMaxPasses && std::memcmp(palette, previous.data(), bytes) != 0; ++pass) {
        std::fill(counts.begin(), counts.end(), 0);
        std::fill(sums.begin(), sums.end(), 0.0);
        for (int p = 0; p < count; ++p) {
            const unsigned char* c = pixels + 3 * static_cast<size_t>(p);
            // 200000 exceeds the largest distance 3*255*255 = 195075, so the first entry is always
            // taken.
            int best = 200000, bestIndex = 0;
            for (int e = 0; e < size; ++e) {
                const unsigned char* q = palette + 3 * static_cast<size_t>(e);
                const int d0 = c[0] - q[0], d1 = c[1] - q[1], d2 = c[2] - q[2];
                const int d = d0 * d0 + d1 * d1 + d2 * d2;
                if (d <= best) {
                    best = d;
                    bestIndex = e;
                }
            }
            indices[p] = bestIndex;
            ++counts[static_cast<size_t>(bestIndex)];
            for (int k = 0; k < 3; ++k) sums[3 * static_cast<size_t>(bestIndex) + k] += c[k];
        }
        // Saved before averaging, so the next loop test sees whether averaging changed anything.
        std::memcpy(previous.data(), palette, bytes);
        if (!build) break;
        for (int e = 0; e < size; ++e) {
            const long long n = counts[static_cast<size_t>(e)];
            if (n == 0) continue; // no pixel chose it: it keeps its colour
            for (int k = 0; k < 3; ++k)
                palette[3 * e + k] = static_cast<unsigned char>(
                    static_cast<int>(sums[3 * static_cast<size_t>(e) + k] / n + 0.5));
        }
    }

    // Order by use. The exchanges are followed in a permutation, so the
    // indices are renumbered once at the end.
    std::vector<int> entryAt(static_cast<size_t>(size));
    std::iota(entryAt.begin(), entryAt.end(), 0);
    // After each d, position d holds the largest remaining count. entryAt[d] records which
    // original entry moved there.
    for (int d = 0; d + 1 < size; ++d) {
        for (int i = d + 1; i < size; ++i) {
            if (counts[static_cast<size_t>(i)] <= counts[static_cast<size_t>(d)]) continue;
            std::swap(counts[static_cast<size_t>(i)], counts[static_cast<size_t>(d)]);
            std::swap(entryAt[static_cast<size_t>(i)], entryAt[static_cast<size_t>(d)]);
            for (int k = 0; k < 3; ++k) std::swap(palette[3 * i + k], palette[3 * d + k]);
        }
    }
    std::vector<int> positionOf(static_cast<size_t>(size));
    // Inverts entryAt: {2,0,1} gives positionOf {1,2,0}.
    for (int i = 0; i < size; ++i) positionOf[static_cast<size_t>(entryAt[static_cast<size_t>(i)])] = i;
    for (int p = 0; p < count; ++p)
        if (indices[p] >= 0 && indices[p] < size) indices[p] = positionOf[static_cast<size_t>(indices[p])];
}

} // namespace VOQ
