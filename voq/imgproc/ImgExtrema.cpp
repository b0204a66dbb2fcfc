/*
 * Finds the first minimum or maximum of a clipped region and marks local extrema in a second
 * image. ImgMinPos and ImgMaxPos both scan through FindFirstBest, and the window search calls them
 * on every window it tests. WindowExtrema keeps each mark at 2 (undecided), 1 (extremum) or 0
 * (rejected) while it sweeps the region on grids whose steps halve from the window size down to
 * every pixel, then settles the corner offset (0, 0) on its own. The radius form runs that search
 * with a square window, then checks each mark against the rest of the disc and lowers the count
 * for each mark it removes.
 */
#include "voq/imgproc/ImgExtrema.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::Index;

// The first pixel of the clipped region that is better than all before it:
// better(a, b) tells whether a beats b.
template <class T, class Better>
T FindFirstBest(T const* img, int w, int h, CRect<int> const& roi, CPt2D<int>* pos, Better better)
{
    // Clipping first means an out-of-image roi only narrows the scan, and after the emptiness test
    // the start pixel below is known to lie inside the image.
    const CRect<int> R = ImgClipRoi(w, h, roi);
    if (ImgRoiWidth(R) == 0 || ImgRoiHeight(R) == 0) {
        *pos = CPt2D<int>(-1, -1);
        return T(0);
    }
    // Replacing only when better (strictly better for both callers) is what makes equal values
    // keep the earliest position.
    T best = img[Index(R.left, R.top, w)];
    int bx = R.left, by = R.top;
    for (int y = R.top; y < R.bottom; ++y) {
        // Rows are addressed from column 0, so x stays an image column and can be stored in bx
        // unchanged.
        const T* row = img + Index(0, y, w);
        for (int x = R.left; x < R.right; ++x)
            if (better(row[x], best)) {
                best = row[x];
                bx = x;
                by = y;
            }
    }
    *pos = CPt2D<int>(bx, by);
    return best;
}

// Window sizes as the window form uses them: at least 3, and odd.
inline int OddWindow(int b)
{
    // For example 1 and 2 become 3, 4 becomes 5 and 7 stays 7; INT_MAX is odd, so the + 1 never
    // applies to it.
    b = std::max(b, 3);
    return (b % 2 == 0) ? b + 1 : b;
}

// The window form on the cut regions R (source) and Q (marks).
template <class S, class D>
int WindowExtrema(S const* src, int w, int h, CRect<int> const& R, D* marks, int w2, CRect<int> const& Q,
                  int bw, int bh, bool minima)
{
    // W and H are the cut size; every offset x, y below runs from 0 and maps to the source through
    // R and to the marks through Q.
    const int W = R.right - R.left, H = R.bottom - R.top;
    const D two = static_cast<D>(2), one = static_cast<D>(1), zero = static_cast<D>(0);
    auto mark = [&](int x, int y) -> D& { return marks[Index(Q.left + x, Q.top + y, w2)]; };
    // Sets the marks of the offsets x0..x1, y0..y1 (inclusive, inside the region).
    auto fill = [&](int x0, int x1, int y0, int y1, D v) {
        for (int y = y0; y <= y1; ++y) std::fill(&mark(x0, y), &mark(x0, y) + (x1 - x0 + 1), v);
    };
    const int hx = bw / 2, hy = bh / 2;
    // Half windows beyond the region are cut anyway; holding them to the
    // region's size keeps the offsets below in range for any window size.
    const int cx = std::min(hx, W), cy = std::min(hy, H);

    // Every mark starts at 2, undecided; only pixels still at 2 are taken as window centres in the
    // passes.
    fill(0, W - 1, 0, H - 1, two);
    int count = 0;

    // The sampling steps start at the window size and halve after each pass. For example bw = 7,
    // bh = 3 gives passes with steps (7, 3), (3, 1) and (1, 1). The clamp to 1 keeps a step that
    // reaches 0 moving, and the (1, 1) pass visits every offset but (0, 0).
    long long v = bw, u = bh;
    for (;;) {
        v = std::max(v, 1LL);
        u = std::max(u, 1LL);
        for (long long yy = 0; yy < H; yy += u) {
            const int y = static_cast<int>(yy);
            for (long long xx = (y == 0 ? 1 : 0); xx < W; xx += v) {
                const int x = static_cast<int>(xx);
                if (mark(x, y) != two) continue;
                // The window is centred on (x, y) and cut to the region; win below is the same
                // span in source coordinates, half-open.
                const int x0 = std::max(0, x - cx), x1 = std::min(W - 1, x + cx);
                const int y0 = std::max(0, y - cy), y1 = std::min(H - 1, y + cy);
                CPt2D<int> p;
                const CRect<int> win(R.left + x0, R.top + y0, R.left + x1 + 1, R.top + y1 + 1);
                if (minima)
                    ImgMinPos<S>(src, w, h, win, &p);
                else
                    ImgMaxPos<S>(src, w, h, win, &p);
                // p comes back in image coordinates; subtracting R's corner turns it into an
                // offset valid for both source and marks.
                const int px = p.x - R.left, py = p.y - R.top;
                // The centre is the first best pixel of its window, so no other pixel of the
                // window beats it: the whole window becomes 0 and only the centre becomes 1.
                if (px == x && py == y) {
                    fill(x0, x1, y0, y1, zero);
                    mark(x, y) = one;
                    ++count;
                } else {
                    // Otherwise p beats the centre. The pixels that lie both in the centre's
                    // window and within p's half window are not better than p, so they become 0,
                    // centre included. p itself is spared while still undecided, because its own
                    // full window has not been examined yet.
                    const D kept = mark(px, py);
                    fill(std::max(x0, px - cx), std::min(x1, px + cx), std::max(y0, py - cy),
                         std::min(y1, py + cy), zero);
                    if (kept == two) mark(px, py) = two;
                }
            }
        }
        if (v <= 1 && u <= 1) break;
        v /= 2;
        u /= 2;
    }

    // The corner offset (0, 0) is never visited by the passes; a corner still
    // undecided is tested against the block of bw x bh pixels from it.
    if (mark(0, 0) == two) {
        // The corner starts at 1 and drops to 0 at the first block pixel that equals or beats it,
        // so here ties go against the corner; the outer loop condition ends the scan once it has
        // dropped.
        mark(0, 0) = one;
        const S c = src[Index(R.left, R.top, w)];
        // The block runs from the corner over bw x bh pixels, not a centred window, and is cut to
        // the region size.
        const int bx = std::min(bw, W), by = std::min(bh, H);
        for (int y = 0; y < by && mark(0, 0) == one; ++y)
            for (int x = 0; x < bx; ++x) {
                if (x == 0 && y == 0) continue;
                const S s = src[Index(R.left + x, R.top + y, w)];
                if (minima ? (s <= c) : (s >= c)) {
                    mark(0, 0) = zero;
                    break;
                }
            }
        if (mark(0, 0) == one) ++count;
    }
    return count;
}

} // namespace

template <class T> T ImgMinPos(T const* img, int w, int h, CRect<int> const& roi, CPt2D<int>* pos)
{
    return FindFirstBest(img, w, h, roi, pos, [](T a, T b) { return a < b; });
}

template <class T> T ImgMaxPos(T const* img, int w, int h, CRect<int> const& roi, CPt2D<int>* pos)
{
    return FindFirstBest(img, w, h, roi, pos, [](T a, T b) { return a > b; });
}

template <class S, class D>
int ImgLocalExtrema(S const* src, int w, int h, CRect<int> const& roi, D* marks, int w2, int h2,
                    CRect<int> const& roi2, int bw, int bh, bool minima)
{
    // Each region is clipped to its own image, then both are cut to the smaller width and height;
    // false means nothing is left, so no mark is touched.
    CRect<int> R = ImgClipRoi(w, h, roi), Q = ImgClipRoi(w2, h2, roi2);
    if (!ImgCutToCommonSize(R, Q)) return 0;
    return WindowExtrema(src, w, h, R, marks, w2, Q, OddWindow(bw), OddWindow(bh), minima);
}

template <class S, class D>
int ImgLocalExtrema(S const* src, int w, int h, CRect<int> const& roi, D* marks, int w2, int h2,
                    CRect<int> const& roi2, int radius, bool minima)
{
    CRect<int> R = ImgClipRoi(w, h, roi), Q = ImgClipRoi(w2, h2, roi2);
    if (!ImgCutToCommonSize(R, Q)) return 0;
    const int W = R.right - R.left, H = R.bottom - R.top;
    // r is held in 64 bits so that r * r below cannot overflow for any int radius.
    const long long r = std::max(radius, 2);
    // m is the half side of the largest pixel square inside the disc: r = 5 gives 5 / 1.414 =
    // 3.53, so m = 3 and b = 7, and the square's corner offset (3, 3) has 18 <= 25.
    const long long m = static_cast<long long>(static_cast<double>(r) / 1.4142135623730951);
    // 2m + 1 stays odd when held at INT_MAX (itself odd).
    const int b = static_cast<int>(std::min(2 * m + 1, static_cast<long long>(INT_MAX)));
    int count = WindowExtrema(src, w, h, R, marks, w2, Q, b, b, minima);

    const D one = static_cast<D>(1), zero = static_cast<D>(0);
    auto mark = [&](int x, int y) -> D& { return marks[Index(Q.left + x, Q.top + y, w2)]; };
    const long long r2 = r * r;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Only pixels the window pass marked 1 are checked; this pass only removes marks and
            // never adds one.
            if (mark(x, y) != one) continue;
            const S c = src[Index(R.left + x, R.top + y, w)];
            // Offsets outside the region are skipped, so the ring is walked
            // only where it meets the region.
            const long long dy0 = std::max(-r, static_cast<long long>(-y));
            const long long dy1 = std::min(r, static_cast<long long>(H - 1 - y));
            const long long dx0 = std::max(-r, static_cast<long long>(-x));
            const long long dx1 = std::min(r, static_cast<long long>(W - 1 - x));
            for (long long dy = dy0; dy <= dy1 && mark(x, y) == one; ++dy)
                for (long long dx = dx0; dx <= dx1; ++dx) {
                    // Offsets inside the m-square were already settled by the window pass, and
                    // those beyond the radius lie outside the disc; both are skipped.
                    if ((dx >= -m && dx <= m && dy >= -m && dy <= m) || dx * dx + dy * dy > r2) continue;
                    const int nx = x + static_cast<int>(dx), ny = y + static_cast<int>(dy);
                    const S s = src[Index(R.left + nx, R.top + ny, w)];
                    // A better pixel in the ring removes the centre's mark and ends both loops,
                    // the outer one through its condition.
                    if (minima ? (s < c) : (s > c)) {
                        mark(x, y) = zero;
                        --count;
                        break;
                    }
                    // An equal pixel that is itself marked loses its mark instead, so of two equal
                    // marked extrema within the disc, the one first in row-major order keeps its
                    // mark.
                    if (s == c && mark(nx, ny) == one) {
                        mark(nx, ny) = zero;
                        --count;
                    }
                }
        }
    return count;
}

// Explicit instances: the templates are defined in this file, so only the types listed here link.
template float ImgMinPos<float>(float const*, int, int, CRect<int> const&, CPt2D<int>*);
template double ImgMinPos<double>(double const*, int, int, CRect<int> const&, CPt2D<int>*);
template float ImgMaxPos<float>(float const*, int, int, CRect<int> const&, CPt2D<int>*);
template double ImgMaxPos<double>(double const*, int, int, CRect<int> const&, CPt2D<int>*);

template int ImgLocalExtrema<float, char>(float const*, int, int, CRect<int> const&, char*, int, int,
                                          CRect<int> const&, int, int, bool);
template int ImgLocalExtrema<double, unsigned char>(double const*, int, int, CRect<int> const&,
                                                    unsigned char*, int, int, CRect<int> const&, int, int,
                                                    bool);
template int ImgLocalExtrema<double, double>(double const*, int, int, CRect<int> const&, double*, int, int,
                                             CRect<int> const&, int, int, bool);
template int ImgLocalExtrema<float, char>(float const*, int, int, CRect<int> const&, char*, int, int,
                                          CRect<int> const&, int, bool);
template int ImgLocalExtrema<double, unsigned char>(double const*, int, int, CRect<int> const&,
                                                    unsigned char*, int, int, CRect<int> const&, int, bool);
template int ImgLocalExtrema<double, double>(double const*, int, int, CRect<int> const&, double*, int, int,
                                             CRect<int> const&, int, bool);

} // namespace VOQ
