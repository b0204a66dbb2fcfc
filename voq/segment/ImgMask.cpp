/*
 * Both mask builders zero the clipped region, give up if any vertex is not finite, derive a
 * drawing rectangle from the shape's bounding rectangle, then hand the rims to Rasterise.
 * Rasterise draws each edge as outline and floods the inside from outline neighbours that pass an
 * inside test. The polygon and the ring differ only in their rims and in that test. RoundXY is
 * separate: it rounds a point into a rectangle.
 */
#include "voq/segment/ImgMask.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Raster.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/segment/ImgFilling.h"

namespace VOQ {

namespace {

// Resolved at compile time: integer vertices pass without a check.
template <class P> bool Finite(const CPt2D<P>& p)
{
    if constexpr (std::is_integral_v<P>)
        return true;
    else
        return std::isfinite(p.x) && std::isfinite(p.y);
}

// The bounding rectangle's coordinate as the drawing rectangle takes it: the
// 2 of the right and bottom sides added in the vertex type, then truncated
// toward zero; in double, so that no value is converted to int before it is
// held to the clipped region.
template <class P> double DrawCoord(P v, bool far)
{
    // Example: an int right side of 10 gives 12.0; a float right side of 9.7 gives trunc(11.7) =
    // 11.0.
    if constexpr (std::is_integral_v<P>)
        return static_cast<double>(static_cast<std::int64_t>(v) + (far ? 2 : 0));
    else
        return std::trunc(static_cast<double>(far ? static_cast<P>(v + P(2)) : v));
}

// The drawing rectangle: the bounding rectangle (l, t, r + 2, b + 2) cut to
// the clipped region.
template <class P> CRect<int> DrawingRect(const CRect<P>& box, const CRect<int>& clip)
{
    // Held in double before the cast, so a coordinate of 3e9 with clip.right = 640 becomes 640
    // instead of overflowing int. Vertices were checked finite, so v is never NaN here.
    auto hold = [](double v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : static_cast<int>(v); };
    return CRect<int>(hold(DrawCoord(box.left, false), clip.left, clip.right),
                      hold(DrawCoord(box.top, false), clip.top, clip.bottom),
                      hold(DrawCoord(box.right, true), clip.left, clip.right),
                      hold(DrawCoord(box.bottom, true), clip.top, clip.bottom));
}

// Zeroes the clipped region, draws the rims' edges as outline and floods the
// inside from the outline's neighbours that pass inside(x, y).
template <class M, class P, class Inside>
void Rasterise(M* mask, int w, const CRect<int>& clip, const CRect<int>& D,
               const std::vector<std::pair<const CPt2D<P>*, int>>& rims, Inside inside)
{
    auto at = [&](int x, int y) -> M& { return mask[static_cast<std::ptrdiff_t>(y) * w + x]; };
    // The caller has already zeroed the region, so an empty drawing rectangle leaves it all 0.
    if (D.IsEmpty()) return;

    std::vector<CPt2D<int>> outline, line;
    for (const auto& rim : rims) {
        const CPt2D<P>* v = rim.first;
        const int n = rim.second;
        for (int i = 0; i < n; ++i) {
            // The edge after the last vertex closes back to vertex 0; a one-vertex rim draws a
            // line from the vertex to itself.
            LinePoints(v[i], v[i + 1 < n ? i + 1 : 0], D, &line);
            for (const CPt2D<int>& p : line) at(p.x, p.y) = M(MaskOutline);
            // Outline pixels are collected because each of them is later a flood start candidate.
            outline.insert(outline.end(), line.begin(), line.end());
        }
    }

    for (const CPt2D<int>& p : outline) {
        // The horizontal and vertical neighbour pairs across an outline pixel.
        const CPt2D<int> pairs[2][2] = {{CPt2D<int>(p.x - 1, p.y), CPt2D<int>(p.x + 1, p.y)},
                                        {CPt2D<int>(p.x, p.y - 1), CPt2D<int>(p.x, p.y + 1)}};
        for (const auto& pair : pairs) {
            // A pair is tried only when neither of its members inside D is already set. If one
            // side is outline or already flooded, the pair does not straddle an unfilled edge.
            if ((D.PtIn(pair[0]) && at(pair[0].x, pair[0].y) != M(0)) ||
                (D.PtIn(pair[1]) && at(pair[1].x, pair[1].y) != M(0)))
                continue;
            for (const CPt2D<int>& q : pair) {
                // A pixel the first member's flood has reached needs neither
                // the inside test nor a flood of its own.
                if (!D.PtIn(q) || at(q.x, q.y) != M(0) || !inside(q)) continue;
                // greater_equal stops at any pixel of 1 or more, so only 0 pixels fill and the
                // outline bounds the flood. The flood region is the clipped region, not D, and gap
                // 0 makes it 4-connected.
                ImgFilling(mask, w, clip.bottom, clip, M(MaskInside), std::greater_equal<M>(), q, 0);
            }
        }
    }
}

template <class M> void Zero(M* mask, int w, const CRect<int>& clip)
{
    for (int y = clip.top; y < clip.bottom; ++y) {
        M* row = mask + static_cast<std::ptrdiff_t>(y) * w;
        for (int x = clip.left; x < clip.right; ++x) row[x] = M(0);
    }
}

} // namespace

template <class M, class P>
void ImgMaskPolygon(M* mask, int w, int h, const CRect<int>& roi, const CPt2D<P>* vertices, int n)
{
    const CRect<int> clip = CRect<int>(0, 0, w, h) & roi;
    if (!mask || clip.IsEmpty()) return;
    Zero(mask, w, clip);
    // Zeroing comes first, so null or invalid vertices leave the region all 0, not stale.
    if (!vertices || n <= 0) return;
    for (int i = 0; i < n; ++i)
        if (!Finite(vertices[i])) return;
    const CRect<int> D = DrawingRect(BoundingRect(vertices, n), clip);
    // Any nonzero PointInPolygon result, on an edge or vertex included, counts as inside.
    Rasterise<M, P>(mask, w, clip, D, {{vertices, n}},
                    [&](const CPt2D<int>& q) { return PointInPolygon<P, int>(q, vertices, n) != 0; });
}

template <class M, class P>
void ImgMaskRing(M* mask, int w, int h, const CRect<int>& roi, const CRing2D<P>& ring)
{
    const CRect<int> clip = CRect<int>(0, 0, w, h) & roi;
    if (!mask || clip.IsEmpty()) return;
    Zero(mask, w, clip);
    std::vector<std::pair<const CPt2D<P>*, int>> rims;
    auto add = [&](const std::vector<CPt2D<P>>& r) {
        // Skipping empty rims keeps every rim count at 1 or more for the edge loop in Rasterise.
        if (!r.empty()) rims.emplace_back(r.data(), static_cast<int>(r.size()));
    };
    add(ring.ORim());
    for (const auto& r : ring.AllIRim()) add(r);
    if (rims.empty()) return;
    for (const auto& r : rims)
        for (int i = 0; i < r.second; ++i)
            if (!Finite(r.first[i])) return;
    const CRect<int> D = DrawingRect(ring.BoundingRect(), clip);
    Rasterise<M, P>(mask, w, clip, D, rims, [&](const CPt2D<int>& q) {
        // Pixel coordinates are converted to the ring's vertex type; only a result of 1, strictly
        // inside, starts a flood.
        return ring.PtIn(CPt2D<P>(static_cast<P>(q.x), static_cast<P>(q.y))) == 1;
    });
}

template <class T> void RoundXY(T x, T y, const CRect<int>& rc, int* px, int* py)
{
    auto round = [](T v, int lo, int hi) {
        const double t = std::trunc(static_cast<double>(v) + 0.5);
        // Written as !(t >= lo) so that a NaN, failing every comparison, also gives lo.
        if (!(t >= lo)) return lo;
        // Computed in 64 bits so hi - 1 cannot overflow. Example: rc.right = 640, v = 639.6 gives
        // t = 640, so 639.
        if (t >= hi) return static_cast<int>(static_cast<std::int64_t>(hi) - 1);
        return static_cast<int>(t);
    };
    if (px) *px = round(x, rc.left, rc.right);
    if (py) *py = round(y, rc.top, rc.bottom);
}

// ---------------------------------------------------------------- instances

template void ImgMaskPolygon<char, int>(char*, int, int, const CRect<int>&, const CPt2D<int>*, int);
template void ImgMaskPolygon<char, float>(char*, int, int, const CRect<int>&, const CPt2D<float>*, int);
template void ImgMaskPolygon<char, double>(char*, int, int, const CRect<int>&, const CPt2D<double>*, int);
template void ImgMaskPolygon<float, int>(float*, int, int, const CRect<int>&, const CPt2D<int>*, int);
template void ImgMaskRing<char, float>(char*, int, int, const CRect<int>&, const CRing2D<float>&);
template void ImgMaskRing<char, double>(char*, int, int, const CRect<int>&, const CRing2D<double>&);
template void ImgMaskRing<float, float>(float*, int, int, const CRect<int>&, const CRing2D<float>&);
template void RoundXY<float>(float, float, const CRect<int>&, int*, int*);

} // namespace VOQ
