/*
 * Fills holes in an image region with an inverse-square-distance mean of the valid pixels that
 * touch each hole. LabelHoles labels the non-positive weights of the clipped region into a
 * region-sized buffer, giving each hole an id and a bounding rectangle. For each hole, ImgComplete
 * gathers the bordering valid pixels and their values once, then fills every pixel of that hole
 * from that list. Coordinates inside the loops are relative to the clipped region.
 */
#include "voq/segment/ImgComplete.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/segment/ImgLabeling.h"

namespace VOQ {

namespace {

// Hole labels of the weights over clip into a cw x ch buffer: the float
// weights as they are, char weights as signed bytes.
int LabelHoles(const float* weight, int w, int h, const CRect<int>& clip, int* lab, int cw, int ch,
               std::vector<CRect<int>>* rects)
{
    return ImgLabeling(weight, w, h, clip, lab, cw, ch, CRect<int>(0, 0, cw, ch), SObjNonPositive(), 0, 0, 0,
                       rects, nullptr);
}

int LabelHoles(const char* weight, int w, int h, const CRect<int>& clip, int* lab, int cw, int ch,
               std::vector<CRect<int>>* rects)
{
    // Char weights are read as signed bytes, as in Valid, so bytes 128 and up count as missing.
    return ImgLabeling(reinterpret_cast<const signed char*>(weight), w, h, clip, lab, cw, ch,
                       CRect<int>(0, 0, cw, ch), SObjNonPositive(), 0, 0, 0, rects, nullptr);
}

template <class W> bool Valid(W v)
{
    if constexpr (std::is_same_v<W, char>)
        return static_cast<signed char>(v) > 0;
    else
        return v > 0;
}

} // namespace

template <class T, class W> void ImgComplete(T* img, const W* weight, int w, int h, const CRect<int>& roi)
{
    const CRect<int> clip = CRect<int>(0, 0, w, h) & roi;
    if (!img || !weight || clip.IsEmpty()) return;
    const int cw = clip.Width(), ch = clip.Height();

    std::vector<int> lab(static_cast<std::size_t>(cw) * ch, 0);
    std::vector<CRect<int>> rects;
    const int n = LabelHoles(weight, w, h, clip, lab.data(), cw, ch, &rects);
    // A label count of zero or less leaves the image untouched.
    if (n <= 0) return;

    auto L = [&](int x, int y) { return lab[static_cast<std::size_t>(y) * cw + x]; };
    auto px = [&](int x, int y) -> T& {
        return img[static_cast<std::ptrdiff_t>(y + clip.top) * w + (x + clip.left)];
    };
    auto valid = [&](int x, int y) {
        return Valid(weight[static_cast<std::ptrdiff_t>(y + clip.top) * w + (x + clip.left)]);
    };

    std::vector<CPt2D<int>> border;
    std::vector<double> value;
    // Label id k + 1 is taken to own rects[k], given in region coordinates with exclusive right
    // and bottom edges.
    for (int k = 0; k < n && k < static_cast<int>(rects.size()); ++k) {
        const int id = k + 1;
        const CRect<int> hole = rects[k];
        // The one-pixel margin holds every possible border pixel. Clipping it to the region is why
        // a hole on the region's edge draws only from inside.
        const CRect<int> grown = CRect<int>(hole.left - 1, hole.top - 1, hole.right + 1, hole.bottom + 1) &
                                 CRect<int>(0, 0, cw, ch);
        border.clear();
        value.clear();
        for (int y = grown.top; y < grown.bottom; ++y) {
            for (int x = grown.left; x < grown.right; ++x) {
                if (!valid(x, y)) continue;
                bool touches = false;
                for (int dy = -1; dy <= 1 && !touches; ++dy)
                    for (int dx = -1; dx <= 1 && !touches; ++dx)
                        touches = (dx || dy) && grown.PtIn(x + dx, y + dy) && L(x + dx, y + dy) == id;
                if (touches) {
                    border.push_back(CPt2D<int>(x, y));
                    value.push_back(static_cast<double>(px(x, y)));
                }
            }
        }
        if (border.empty()) continue;
        for (int y = hole.top; y < hole.bottom; ++y) {
            for (int x = hole.left; x < hole.right; ++x) {
                // The bounding rectangle can also cover valid pixels or pixels of other holes, and
                // only this hole's pixels are filled.
                if (L(x, y) != id) continue;
                double sum = 0.0, wsum = 0.0;
                for (std::size_t i = 0; i < border.size(); ++i) {
                    const std::int64_t dx = static_cast<std::int64_t>(x) - border[i].x;
                    const std::int64_t dy = static_cast<std::int64_t>(y) - border[i].y;
                    // A border pixel is valid and a hole pixel is not, so they never coincide and
                    // d2 is at least 1. The 64-bit differences keep the squares from overflowing
                    // int.
                    const double d2 = static_cast<double>(dx * dx + dy * dy);
                    sum += value[i] / d2;
                    wsum += 1.0 / d2;
                }
                // Example: border values 10 at distance 1 and 40 at distance 2 give (10 + 10) / (1
                // + 0.25) = 16.
                px(x, y) = static_cast<T>(sum / wsum);
            }
        }
    }
}

// ---------------------------------------------------------------- instances

template void ImgComplete<unsigned char, float>(unsigned char*, const float*, int, int, const CRect<int>&);
template void ImgComplete<float, char>(float*, const char*, int, int, const CRect<int>&);
template void ImgComplete<float, float>(float*, const float*, int, int, const CRect<int>&);

} // namespace VOQ
