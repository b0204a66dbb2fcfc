/*
 * Turns triangle soups and segments into voxel masks. ImgMaskTri3D cuts a triangle at each slice's
 * upper boundary and draws the strip between successive cuts as a 2D polygon through DrawSlice.
 * DrawSlice rasterises the polygon into a small mask with ImgMaskPolygon and copies it into the
 * slice with ImgAssignByMask. ImgMaskMesh clears the region and marks every triangle with 2; with
 * the fill it floods the outside from the region's corners with ImgFilling3D and then swaps 0 and
 * 1. ImgMaskLine3D clips the segment to the region and steps along its longest axis.
 */
#include "voq/volume/ImgMaskMesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/geometry3d/Intersect3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/region2d/Area2.h"
#include "voq/segment/ImgMask.h"
#include "voq/volume/ImgFilling3D.h"
#include "voq/volume/detail/VolWalk.h"

namespace VOQ {

using detail::ClipCube;
using detail::VoxelIndex;

namespace {

// Half away from zero, held to int's range (NaN gives 0).
template <class V> int RoundHalfAway(V v)
{
    // Example: 2.5 gives 3, -2.5 gives -3, and both 0.4 and -0.4 give 0. The NaN test relies on
    // NaN comparing unequal to itself.
    const double r =
        v > 0 ? std::trunc(static_cast<double>(v) + 0.5) : std::trunc(static_cast<double>(v) - 0.5);
    if (!(r == r)) return 0;
    if (r <= -2147483648.0) return -2147483647 - 1;
    if (r >= 2147483647.0) return 2147483647;
    return static_cast<int>(r);
}

// (int) of a float coordinate, truncated toward zero and held to int's range.
inline int TruncHeld(double v)
{
    // Clamping before the cast keeps out-of-range values away from an undefined conversion.
    if (!(v == v)) return 0;
    return static_cast<int>(std::max(-2147483648.0, std::min(2147483647.0, std::trunc(v))));
}

// Draws a polygon of 3 to 5 points into slice z with code; false when its
// grown rectangle misses the region.
template <class T>
bool DrawSlice(T* vol, int w, int h, CCube<int> const& r, int z, CPt2D<float> const* pts, int n, T code,
               std::vector<char>& mask)
{
    const CRect<float> b = BoundingRect<float>(pts, n);
    // The rectangle reaches one voxel more above and left and two more below and right of the
    // truncated bounds, then is cut to the region's x and y range; the mask covers only this
    // rectangle.
    CRect<int> rc(TruncHeld(static_cast<double>(b.left) - 1), TruncHeld(static_cast<double>(b.top) - 1),
                  TruncHeld(static_cast<double>(b.right) + 2), TruncHeld(static_cast<double>(b.bottom) + 2));
    rc &= CRect<int>(r.left, r.top, r.right, r.bottom);
    const int mw = rc.right - rc.left, mh = rc.bottom - rc.top;
    if (mw <= 0 || mh <= 0) return false;
    // The mask is the caller's buffer, reused across slices and only resized.
    mask.resize(static_cast<std::size_t>(mw) * mh);
    CPt2D<float> q[5];
    // Points move into mask coordinates, whose origin is rc's corner.
    for (int i = 0; i < n; ++i) q[i] = CPt2D<float>(pts[i].x - rc.left, pts[i].y - rc.top);
    ImgMaskPolygon<char, float>(mask.data(), mw, mh, CRect<int>(0, 0, mw, mh), q, n);
    // The slice is addressed as bytes, which fits the char and unsigned char instances.
    char* slice = reinterpret_cast<char*>(vol + VoxelIndex(0, 0, z, w, h));
    ImgAssignByMask(mask.data(), mw, mh, CRect<int>(0, 0, mw, mh), slice, w, h, rc, static_cast<char>(code));
    return true;
}

template <class F> bool Finite3(CPt3D<F> const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

void ImgAssignByMask(char const* mask, int mw, int mh, CRect<int> const& maskRect, char* img, int w, int h,
                     CRect<int> const& imgRect, char value)
{
    // The two rectangles are clipped separately and matched at their top-left corners, not by
    // coordinate: maskRect (2, 2, 10, 10) with imgRect (5, 5, 8, 20) walks 3 columns and 8 rows.
    const CRect<int> a = CRect<int>(0, 0, mw, mh) & maskRect;
    const CRect<int> b = CRect<int>(0, 0, w, h) & imgRect;
    const int cols = std::min(a.right - a.left, b.right - b.left);
    const int rows = std::min(a.bottom - a.top, b.bottom - b.top);
    if (cols <= 0 || rows <= 0) return;
    for (int k = 0; k < rows; ++k) {
        signed char const* m =
            reinterpret_cast<signed char const*>(mask) + static_cast<std::ptrdiff_t>(a.top + k) * mw + a.left;
        char* p = img + static_cast<std::ptrdiff_t>(b.top + k) * w + b.left;
        for (int x = 0; x < cols; ++x)
            if (m[x] > 0) p[x] = value;
    }
}

template <class T, class F>
void ImgMaskTri3D(T* vol, int w, int h, int d, CCube<int> const& region, CPt3D<F> const* tri, T code)
{
    const CCube<int> r = ClipCube(w, h, d, region);
    if (r.IsEmpty()) return;
    const CCube<F> fb = BoundingCube<F>(tri, 3);
    // The rounded bounds give the first and last slice the triangle touches; if that range misses
    // the region, nothing is drawn.
    const int left = RoundHalfAway(fb.left), top = RoundHalfAway(fb.top), front = RoundHalfAway(fb.front);
    const int right = RoundHalfAway(fb.right), bottom = RoundHalfAway(fb.bottom),
              back = RoundHalfAway(fb.back);
    if (front >= r.back || back < r.front) return;
    std::vector<char> mask;

    // A triangle within one voxel sets only that voxel, and one within one slice is drawn there as
    // a plain triangle.
    if (left == right && top == bottom && front == back) {
        if (r.PtIn(left, top, front)) vol[VoxelIndex(left, top, front, w, h)] = code;
        return;
    }
    if (front == back) {
        const CPt2D<float> poly[3] = {{tri[0].x, tri[0].y}, {tri[1].x, tri[1].y}, {tri[2].x, tri[2].y}};
        DrawSlice(vol, w, h, r, front, poly, 3, code, mask);
        return;
    }

    const CPt3D<double> td[3] = {
        {tri[0].x, tri[0].y, tri[0].z}, {tri[1].x, tri[1].y, tri[1].z}, {tri[2].x, tri[2].y, tri[2].z}};
    const F z0 = tri[0].z, z1 = tri[1].z, z2 = tri[2].z;
    // Mc is the corner whose z lies between the other two; its rounded slice mid is where the
    // cross-section may need a fifth point.
    const CPt3D<F>& Mc = (z0 - z2) * (z0 - z1) <= 0 ? tri[0] : ((z1 - z2) * (z1 - z0) <= 0 ? tri[1] : tri[2]);
    const CPt2D<float> M(Mc.x, Mc.y);
    const int mid = RoundHalfAway(Mc.z);

    // Lower edge of the first slice: the corners below its upper boundary.
    int first = -1, last = -1;
    // Corners with z below front + 0.5 lie in the first slice; the first and last of them form the
    // lower edge P0-P1, which is a single point when only one corner is there.
    for (int k = 0; k < 3; ++k)
        if (tri[k].z < front + 0.5) {
            if (first < 0) first = k;
            last = k;
        }
    if (first < 0) return;
    CPt2D<float> P0(tri[first].x, tri[first].y), P1(tri[last].x, tri[last].y), P2, P3;

    // Each slice is drawn as the polygon between its lower edge and its upper edge. The upper edge
    // is the triangle's cut with the plane z + 0.5, or at the last slice the corners from back -
    // 0.5 up.
    for (int z = std::max(front, r.front); z <= back && z < r.back; ++z) {
        if (z == back) {
            first = last = -1;
            for (int k = 0; k < 3; ++k)
                if (tri[k].z >= back - 0.5) {
                    if (first < 0) first = k;
                    last = k;
                }
            if (first < 0) return;
            P2 = CPt2D<float>(tri[first].x, tri[first].y);
            P3 = CPt2D<float>(tri[last].x, tri[last].y);
        } else {
            CLine3D<float> cut;
            if (!IntsecTriPl<double, float>(td, CPt3D<double>(0, 0, 1), CPt3D<double>(0, 0, z + 0.5), &cut))
                return;
            P2 = CPt2D<float>(cut.start.x, cut.start.y);
            P3 = CPt2D<float>(cut.end.x, cut.end.y);
        }
        // When the triangles P0 P1 P2 and P0 P2 P3 turn opposite ways, P2 and P3 are swapped so
        // that P0, P1, P2, P3 goes round without crossing.
        if (Area2(P0, P1, P2) * Area2(P0, P2, P3) < 0) std::swap(P2, P3);
        CPt2D<float> poly[5];
        int n = 4;
        // Only an inner slice holding the middle corner gets M as a fifth point; when P3, M, P0
        // turns against P0, P1, P2, both edges are reversed before M is appended.
        if (z == mid && front < z && z < back && Area2(P0, P1, M) * Area2(P2, P3, M) >= 0) {
            if (Area2(P0, P1, P2) * Area2(P3, M, P0) < 0) {
                std::swap(P0, P1);
                std::swap(P2, P3);
            }
            poly[4] = M;
            n = 5;
        }
        poly[0] = P0;
        poly[1] = P1;
        poly[2] = P2;
        poly[3] = P3;
        // After a drawn slice, its upper edge, reversed, becomes the next lower edge, so the walk
        // keeps its direction.
        if (DrawSlice(vol, w, h, r, z, poly, n, code, mask)) {
            P0 = P3;
            P1 = P2;
        }
    }
}

template <class T, class F>
void ImgMaskMesh(T* vol, int w, int h, int d, CCube<int> const& region, F const* soup, int count, bool fill)
{
    const CCube<int> r = ClipCube(w, h, d, region);
    if (r.IsEmpty()) return;
    const CPt3D<int> corners[8] = {
        {r.left, r.top, r.front},           {r.right - 1, r.top, r.front},
        {r.left, r.bottom - 1, r.front},    {r.right - 1, r.bottom - 1, r.front},
        {r.left, r.top, r.back - 1},        {r.right - 1, r.top, r.back - 1},
        {r.left, r.bottom - 1, r.back - 1}, {r.right - 1, r.bottom - 1, r.back - 1},
    };
    const int cols = r.right - r.left;
    auto eachRow = [&](auto f) {
        for (int z = r.front; z < r.back; ++z)
            for (int y = r.top; y < r.bottom; ++y) f(vol + VoxelIndex(r.left, y, z, w, h));
    };
    // Clearing first makes 0 mean untouched before the triangles and the fill run.
    eachRow([&](T* row) { std::fill(row, row + cols, T(0)); });
    // Without one whole triangle there is no surface and no inside; with the
    // fill every corner would be outside, so the region stays all 0 either way.
    if (soup == nullptr || count < 9) return;
    const CCube<F> box = BoundingCube<F>(soup, count);

    // Floats past the last multiple of 9 are ignored.
    const int tris = count / 9;
    for (int i = 0; i < tris; ++i) {
        F const* t = soup + static_cast<std::ptrdiff_t>(i) * 9;
        const CPt3D<F> tri[3] = {{t[0], t[1], t[2]}, {t[3], t[4], t[5]}, {t[6], t[7], t[8]}};
        if (!Finite3(tri[0]) || !Finite3(tri[1]) || !Finite3(tri[2])) continue;
        ImgMaskTri3D(vol, w, h, d, r, tri, T(2));
    }
    if (!fill) return;

    // Only a corner still 0 for which PointInMesh returns 0 seeds a flood. Corners reached by an
    // earlier flood, surface voxels and repeated corners of a region one voxel thick read non-zero
    // and are skipped.
    for (CPt3D<int> const& c : corners) {
        if (vol[VoxelIndex(c.x, c.y, c.z, w, h)] != 0) continue;
        if (PointInMesh<F, int>(soup, count, box, c) != 0) continue;
        ImgFilling3D(vol, w, h, d, r, T(1), std::greater_equal<T>(), c, 0);
    }
    // The flood has marked the reachable outside with 1, so swapping 0 and 1 leaves the outside 0,
    // the unreached inside 1 and the surface 2.
    eachRow([&](T* row) {
        for (int x = 0; x < cols; ++x) {
            if (row[x] == 0)
                row[x] = 1;
            else if (row[x] == 1)
                row[x] = 0;
        }
    });
}

template <class T, class F>
void ImgMaskLine3D(T* vol, int w, int h, int d, CCube<int> const& region, CLine3D<F>* line, T value)
{
    const CCube<int> r = ClipCube(w, h, d, region);
    // IntsecLnCube clips *line in place and reports whether any of it is left.
    if (r.IsEmpty() || line == nullptr || !IntsecLnCube<F>(r, line)) return;
    const CPt3D<F> s = line->start, e = line->end;
    const int is[3] = {RoundHalfAway(s.x), RoundHalfAway(s.y), RoundHalfAway(s.z)};
    const int ie[3] = {RoundHalfAway(e.x), RoundHalfAway(e.y), RoundHalfAway(e.z)};
    auto put = [&](int x, int y, int z) {
        if (r.PtIn(x, y, z)) vol[VoxelIndex(x, y, z, w, h)] = value;
    };
    put(is[0], is[1], is[2]);
    // The major axis is the one with the largest rounded extent (the first one on ties). It
    // advances one voxel per step over n steps, while the other axes follow the exact positions,
    // rounded. Example: (0, 0, 0) to (4, 2, 0) gives n = 4, y steps of 0.5, and the voxels (1, 1,
    // 0), (2, 1, 0), (3, 2, 0) and (4, 2, 0) after the start.
    int axis = 0, n = std::abs(is[0] - ie[0]);
    for (int a = 1; a < 3; ++a)
        if (std::abs(is[a] - ie[a]) > n) {
            n = std::abs(is[a] - ie[a]);
            axis = a;
        }
    if (n == 0) return;
    const F sv[3] = {s.x, s.y, s.z}, ev[3] = {e.x, e.y, e.z};
    F step[3];
    double pos[3];
    for (int a = 0; a < 3; ++a) {
        step[a] = (ev[a] - sv[a]) / static_cast<F>(n);
        pos[a] = sv[a];
    }
    const int dir = ie[axis] > is[axis] ? 1 : -1;
    int major = is[axis];
    for (int k = 0; k < n; ++k) {
        major += dir;
        int v[3];
        for (int a = 0; a < 3; ++a) {
            pos[a] += step[a];
            v[a] = a == axis ? major : RoundHalfAway(pos[a]);
        }
        put(v[0], v[1], v[2]);
    }
}

#define VOQ_MASKMESH(T)                                                                                      \
    template void ImgMaskMesh<T, float>(T*, int, int, int, CCube<int> const&, float const*, int, bool);      \
    template void ImgMaskTri3D<T, float>(T*, int, int, int, CCube<int> const&, CPt3D<float> const*, T);
VOQ_MASKMESH(char)
VOQ_MASKMESH(unsigned char)
#undef VOQ_MASKMESH

template void ImgMaskLine3D<unsigned short, float>(unsigned short*, int, int, int, CCube<int> const&,
                                                   CLine3D<float>*, unsigned short);

} // namespace VOQ
