/*
 * Writes one value into parts of a clipped image region: all of it, strips along its edges, the
 * area outside rounded corners, or the inside or outside of a circle or ellipse. Each public
 * function clips roi to the image first and returns at once when the result is empty. Rectangular
 * parts go through FillRect; the circle and ellipse go through FillShape, which tests pixels one
 * by one with FillWhere, either over the shape's bounding box cut to the region or, for the
 * outside, over the whole region. The rounded corners test their four corner squares directly.
 */
#include "voq/imgproc/ImgFill.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgConvert.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::Index;
using detail::IsEmptyRect;

// Fills a rectangle that lies inside the image (already clipped).
template <class T> void FillRect(T* img, int w, CRect<int> const& r, T value)
{
    if (IsEmptyRect(r)) return;
    const int n = r.right - r.left;
    for (int y = r.top; y < r.bottom; ++y) {
        T* p = img + Index(r.left, y, w);
        // For one-byte types memset writes the value's byte into each element, the same result as
        // fill.
        if constexpr (sizeof(T) == 1)
            std::memset(p, static_cast<unsigned char>(value), static_cast<std::size_t>(n));
        else
            std::fill(p, p + n, value);
    }
}

// Sets the pixels of a clipped area where test(x, y) holds.
template <class T, class Test> void FillWhere(T* img, int w, CRect<int> const& area, T value, Test test)
{
    for (int y = area.top; y < area.bottom; ++y) {
        // row points at column 0, so test receives image coordinates, the ones the shape tests
        // use.
        T* row = img + Index(0, y, w);
        for (int x = area.left; x < area.right; ++x)
            if (test(x, y)) row[x] = value;
    }
}

// Paints a shape bounded by box (already cut to the region r): inside, the
// pixels of box that pass in; outside, the pixels of r that pass out, or all
// of r when the shape misses it.
template <class T, class In, class Out>
void FillShape(T* img, int w, CRect<int> const& r, CRect<int> const& box, T value, bool inside, In in,
               Out out)
{
    // For the inside, no pixel outside box can belong to the shape, so box alone is scanned. For
    // the outside, an empty box means the shape misses r and all of r is filled without tests;
    // otherwise every pixel of r is tested, since outside pixels also lie within box.
    if (inside)
        FillWhere(img, w, box, value, in);
    else if (IsEmptyRect(box))
        FillRect(img, w, r, value);
    else
        FillWhere(img, w, r, value, out);
}

} // namespace

template <class T> void ImgAssign(T* img, int w, int h, CRect<int> const& roi, T value)
{
    // Clipping first gives FillRect the rectangle inside the image that it requires.
    FillRect(img, w, ImgClipRoi(w, h, roi), value);
}

template <class T>
void ImgAssignBorder(T* img, int w, int h, CRect<int> const& roi, T value, int left, int top, int right,
                     int bottom)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return;
    // Widths beyond the region stop at its far edge; limiting them first also
    // keeps the strip sides free of integer overflow.
    const int rw = r.right - r.left;
    const int rh = r.bottom - r.top;
    // For example, a region 10 wide with left = -2 and right = 15 gives left = 0 and right = 10,
    // so the right strip covers the whole width.
    left = std::clamp(left, 0, rw);
    right = std::clamp(right, 0, rw);
    top = std::clamp(top, 0, rh);
    bottom = std::clamp(bottom, 0, rh);
    // When top + bottom exceed the height, or left + right the width, opposite strips overlap and
    // the shared pixels are written twice with the same value.
    const CRect<int> strips[4] = {
        CRect<int>(r.left, r.top, r.right, r.top + top),
        CRect<int>(r.left, r.bottom - bottom, r.right, r.bottom),
        CRect<int>(r.left, r.top + top, r.left + left, r.bottom - bottom),
        CRect<int>(r.right - right, r.top + top, r.right, r.bottom - bottom),
    };
    for (CRect<int> s : strips) {
        // Cutting each strip to r keeps every write inside the clipped region.
        s &= r;
        FillRect(img, w, s, value);
    }
}

template <class T>
void ImgAssignRoundCorner(T* img, int w, int h, CRect<int> const& roi, T value, double radius)
{
    // The negated test also returns on NaN, for which radius > 0 is false.
    if (!(radius > 0)) return;
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return;
    // The limit uses the image's w and h, not the region's, with integer division: w = 9, h = 20
    // gives at most 4.
    const double d = std::min(radius, static_cast<double>(std::min(w, h) / 2));
    const double d2 = d * d;
    // c is the side of each corner square in pixels, for example d = 2 gives c = 3.
    const int c = static_cast<int>(1 + d);
    // Corner squares: origin and circle-centre offsets (inside the square)
    // for top-left, top-right, bottom-left, bottom-right.
    struct Corner {
        int x0, y0;
        double ox, oy;
    };
    const Corner corners[4] = {
        {r.left, r.top, d, d},
        {r.right - c, r.top, 0.0, d},
        {r.left, r.bottom - c, d, 0.0},
        {r.right - c, r.bottom - c, 0.0, 0.0},
    };
    for (Corner const& k : corners) {
        for (int i = 0; i < c; ++i) {
            const int y = k.y0 + i;
            // Squares larger than the region, or overlapping each other in a small region, are cut
            // here row by row and column by column; a pixel in two squares is painted if either
            // test passes.
            if (y < r.top || y >= r.bottom) continue;
            const double di = i - k.oy;
            T* row = img + Index(0, y, w);
            for (int j = 0; j < c; ++j) {
                const int x = k.x0 + j;
                if (x < r.left || x >= r.right) continue;
                const double dj = j - k.ox;
                // With d = 2 the top-left square has its centre at offset (2, 2): (0, 0) at 8 and
                // (1, 0) at 5 exceed 4 and are painted, while (1, 1) at 2 and (2, 0) at exactly 4
                // keep their value.
                if (dj * dj + di * di > d2) row[x] = value;
            }
        }
    }
}

template <class T>
void ImgAssignCircle(T* img, int w, int h, CRect<int> const& roi, T value, double cx, double cy,
                     double radius, bool inside)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return;
    const double r2 = radius * radius;
    // e keeps the box from turning inside out for a radius <= 0: with e = 0 it spans from
    // TruncToInt(cx) to TruncToInt(cx + 1); r2 still uses the radius squared.
    const double e = radius <= 0 ? 0.0 : radius;
    // The + 1 on the far sides lets the half-open box include the last column and row the circle
    // reaches: cx = 10.5 and e = 3 give columns 7 to 13, covering the pixels 8 to 13 within 3 of
    // the centre.
    CRect<int> box(TruncToInt(cx - e), TruncToInt(cy - e), TruncToInt(cx + e + 1), TruncToInt(cy + e + 1));
    box &= r;
    // Boundary pixels count as inside and as outside alike.
    auto dist2 = [cx, cy](int x, int y) {
        const double dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy;
    };
    FillShape(
        img, w, r, box, value, inside, [&](int x, int y) { return dist2(x, y) <= r2; },
        [&](int x, int y) { return dist2(x, y) >= r2; });
}

template <class T>
void ImgAssignEllipse(T* img, int w, int h, CRect<int> const& roi, T value, CEllipse<double> const& ellipse,
                      bool inside)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return;
    const CRect<double> b = ellipse.BoundingRect();
    // As for the circle, the + 1 turns the bounding rectangle's far edges into exclusive bounds.
    CRect<int> box(TruncToInt(b.left), TruncToInt(b.top), TruncToInt(b.right + 1), TruncToInt(b.bottom + 1));
    box &= r;
    // PtIn gives 0 outside, 1 inside and 2 on the boundary, which both sides paint.
    FillShape(
        img, w, r, box, value, inside, [&](int x, int y) { return ellipse.PtIn(x, y) != 0; },
        [&](int x, int y) { return ellipse.PtIn(x, y) != 1; });
}

// Explicit instances: the templates are defined in this file, so only the types listed here link.
template void ImgAssign<char>(char*, int, int, CRect<int> const&, char);
template void ImgAssign<unsigned char>(unsigned char*, int, int, CRect<int> const&, unsigned char);
template void ImgAssign<float>(float*, int, int, CRect<int> const&, float);

#define VOQ_BORDER(T)                                                                                        \
    template void ImgAssignBorder<T>(T*, int, int, CRect<int> const&, T, int, int, int, int);
VOQ_BORDER(unsigned char)
VOQ_BORDER(char)
VOQ_BORDER(long)
VOQ_BORDER(float)
#undef VOQ_BORDER

template void ImgAssignRoundCorner<unsigned char>(unsigned char*, int, int, CRect<int> const&, unsigned char,
                                                  double);
template void ImgAssignRoundCorner<float>(float*, int, int, CRect<int> const&, float, double);

#define VOQ_CIRCLE(T)                                                                                        \
    template void ImgAssignCircle<T>(T*, int, int, CRect<int> const&, T, double, double, double, bool);
VOQ_CIRCLE(unsigned char)
VOQ_CIRCLE(char)
VOQ_CIRCLE(float)
#undef VOQ_CIRCLE

template void ImgAssignEllipse<unsigned char>(unsigned char*, int, int, CRect<int> const&, unsigned char,
                                              CEllipse<double> const&, bool);
template void ImgAssignEllipse<float>(float*, int, int, CRect<int> const&, float, CEllipse<double> const&,
                                      bool);

} // namespace VOQ
