/*
 * Builds summed-area tables and finds dark squares with them. Integral fills a table row by row,
 * each entry being its row's running sum plus the entry above. ImgBlackSquare tables the clipped
 * region once. Then, for each side from the capped maximum down by 0.85, it slides a square over a
 * grid and keeps it when its interior is uniform and each side is darker than the band outside.
 * Detections that share a centre are merged.
 */
#include "voq/metrology/BlackSquare.h"

#include <algorithm>
#include <cstddef>

namespace VOQ {

namespace {

template <class S, class D>
void Integral(const S* src, int width, const CRect<int>& s, D* sum, int sWidth, const CRect<int>& t, D* sq,
              int qWidth, const CRect<int>& q, int cols, int rows)
{
    for (int y = 0; y < rows; ++y) {
        const S* in = src + (static_cast<std::ptrdiff_t>(s.top) + y) * width + s.left;
        D* out = sum + (static_cast<std::ptrdiff_t>(t.top) + y) * sWidth + t.left;
        // Rows go top to bottom because each row reads the one just written above it; the squared
        // table follows in the same pass.
        const D* up = y > 0 ? out - sWidth : nullptr;
        D r = 0;
        for (int x = 0; x < cols; ++x) {
            r += static_cast<D>(in[x]);
            out[x] = up ? r + up[x] : r;
        }
        if (sq) {
            D* o2 = sq + (static_cast<std::ptrdiff_t>(q.top) + y) * qWidth + q.left;
            const D* u2 = y > 0 ? o2 - qWidth : nullptr;
            D r2 = 0;
            for (int x = 0; x < cols; ++x) {
                const D v = static_cast<D>(in[x]);
                r2 += v * v;
                o2[x] = u2 ? r2 + u2[x] : r2;
            }
        }
    }
}

// Edge limit s x B x t in the pixel type's arithmetic.
inline double EdgeLimit(int s, int B, float t)
{
    // For float pixels, B x t and then s are multiplied in float; s = 30, B = 10 and contrast 20
    // give 6000.
    return static_cast<double>(static_cast<float>(s) * (B * t));
}
// For byte pixels the product is in int. The same numbers give 6000, a mean difference of 20 over
// each band of s x B = 300 pixels.
inline double EdgeLimit(int s, int B, unsigned char t)
{
    return static_cast<double>(s * B * static_cast<int>(t));
}

} // namespace

template <class S, class D>
void ImgIntegral(const S* src, int width, int height, const CRect<int>& roi, D* sum, int sWidth, int sHeight,
                 const CRect<int>& sRoi)
{
    // Each region is cut to its image; cols and rows are the overlap of the clipped sizes, counted
    // from each region's top-left corner.
    const CRect<int> s = CRect<int>(0, 0, width, height) & roi, t = CRect<int>(0, 0, sWidth, sHeight) & sRoi;
    const int cols = std::min(s.Width(), t.Width()), rows = std::min(s.Height(), t.Height());
    if (cols <= 0 || rows <= 0) return;
    Integral<S, D>(src, width, s, sum, sWidth, t, nullptr, 0, t, cols, rows);
}

template <class S, class D>
void ImgIntegral(const S* src, int width, int height, const CRect<int>& roi, D* sum, int sWidth, int sHeight,
                 const CRect<int>& sRoi, D* sumSq, int qWidth, int qHeight, const CRect<int>& qRoi)
{
    const CRect<int> s = CRect<int>(0, 0, width, height) & roi, t = CRect<int>(0, 0, sWidth, sHeight) & sRoi,
                     q = CRect<int>(0, 0, qWidth, qHeight) & qRoi;
    const int cols = std::min({s.Width(), t.Width(), q.Width()});
    const int rows = std::min({s.Height(), t.Height(), q.Height()});
    if (cols <= 0 || rows <= 0) return;
    Integral<S, D>(src, width, s, sum, sWidth, t, sumSq, qWidth, q, cols, rows);
}

template <class T, class D>
int ImgBlackSquare(const T* img, int width, int height, const CRect<int>& roi, T contrast, int minSize,
                   int maxSize, std::vector<D>* integral, std::vector<CRect<int>>* squares)
{
    squares->clear();
    const CRect<int> r = CRect<int>(0, 0, width, height) & roi;
    const int W = r.Width(), H = r.Height();
    if (W <= 0 || H <= 0) return 0;
    const int sMin = std::max(minSize, 6);
    int s = maxSize;
    // The largest side is capped so that 1.4 s fits W and H: W = 100 turns maxSize 80 into int(99
    // / 1.4) = 70.
    if (1.4 * s > W) s = static_cast<int>((W - 1) / 1.4);
    if (1.4 * s > H) s = static_cast<int>((H - 1) / 1.4);
    integral->assign(static_cast<std::size_t>(W) * H, D(0));
    ImgIntegral<T, D>(img, width, height, r, integral->data(), W, H, CRect<int>(0, 0, W, H));
    const D* I = integral->data();
    auto at = [&](int x, int y) { return I[static_cast<std::ptrdiff_t>(y) * W + x]; };
    // at(x, y) is inclusive, so S(a, c, b, d) sums columns a + 1..b and rows c + 1..d. The
    // rectangles are shifted by one at the end for this.
    auto S = [&](int a, int c, int b, int d) { return at(b, d) - at(a, d) - at(b, c) + at(a, c); };
    std::vector<double> scores;
    // s = 70 goes on to 60, 51 and 43; round(0.85 s) is below s for every s of 6 or more, so the
    // loop ends.
    for (; s >= sMin; s = static_cast<int>(0.85 * s + 0.5)) {
        // B is about a third of the side, so blk gives the square's ninths; s = 30 gives B = 10
        // and a step of 3.
        const int B = static_cast<int>(0.333 * s + 0.5), step = std::max(1, static_cast<int>(0.1 * s + 0.5));
        if (!(s + 2 * B < H)) continue;
        // The centre ninth may be brighter than a corner ninth by at most a tenth of contrast per
        // pixel, summed over B x B.
        const double Dl = 0.1 * static_cast<double>(contrast) * B * B;
        const double E = EdgeLimit(s, B, contrast);
        for (int y0 = B; y0 + s + B < H; y0 += step)
            for (int x0 = B; x0 + s + B < W; x0 += step) {
                const int x1 = x0 + s, y1 = y0 + s;
                auto blk = [&](int i, int j) {
                    return S(x0 + i * B, y0 + j * B, x0 + (i + 1) * B, y0 + (j + 1) * B);
                };
                const D c = blk(1, 1);
                if (c - blk(0, 0) > Dl || c - blk(2, 0) > Dl || c - blk(0, 2) > Dl || c - blk(2, 2) > Dl)
                    continue;
                // Each side compares the band of B pixels outside it with the band just inside,
                // and the outside must be brighter by at least E. The negated tests also drop NaN
                // sums.
                const D e0 = S(x0, y0 - B, x1, y0) - S(x0, y0, x1, y0 + B);
                if (!(e0 >= E)) continue;
                const D e1 = S(x0, y1, x1, y1 + B) - S(x0, y1 - B, x1, y1);
                if (!(e1 >= E)) continue;
                const D e2 = S(x0 - B, y0, x0, y1) - S(x0, y0, x0 + B, y1);
                if (!(e2 >= E)) continue;
                const D e3 = S(x1, y0, x1 + B, y1) - S(x1 - B, y0, x1, y1);
                if (!(e3 >= E)) continue;
                // The score is the sum of the four mean band differences per pixel, so 20 on each
                // side scores 80.
                const double score = (static_cast<double>(e0) + e1 + e2 + e3) / (static_cast<double>(s) * B);
                const CPt2D<int> mid(x0 + s / 2, y0 + s / 2);
                // A square whose centre lies in an earlier kept one replaces it only with a higher
                // score; otherwise it becomes a new detection.
                std::size_t k = 0;
                while (k < squares->size() && !(*squares)[k].PtIn(mid)) ++k;
                if (k < squares->size()) {
                    if (score > scores[k]) {
                        (*squares)[k] = CRect<int>(x0, y0, x1, y1);
                        scores[k] = score;
                    }
                } else {
                    squares->push_back(CRect<int>(x0, y0, x1, y1));
                    scores.push_back(score);
                }
            }
    }
    // Back to image coordinates: the region's corner plus one, for the table's inclusive indexing.
    for (CRect<int>& q : *squares)
        q = CRect<int>(q.left + r.left + 1, q.top + r.top + 1, q.right + r.left + 1, q.bottom + r.top + 1);
    return static_cast<int>(squares->size());
}

template void ImgIntegral<float, float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                        const CRect<int>&);
template void ImgIntegral<unsigned char, float>(const unsigned char*, int, int, const CRect<int>&, float*,
                                                int, int, const CRect<int>&);
template void ImgIntegral<float, float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                        const CRect<int>&, float*, int, int, const CRect<int>&);
template int ImgBlackSquare<float, float>(const float*, int, int, const CRect<int>&, float, int, int,
                                          std::vector<float>*, std::vector<CRect<int>>*);
template int ImgBlackSquare<unsigned char, float>(const unsigned char*, int, int, const CRect<int>&,
                                                  unsigned char, int, int, std::vector<float>*,
                                                  std::vector<CRect<int>>*);

} // namespace VOQ
