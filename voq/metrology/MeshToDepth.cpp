/*
 * Renders a triangle soup of nine floats per triangle into a depth image by orthographic
 * projection along one axis of its bounding cube. Each triangle is projected onto the other two
 * axes. Pixel centres inside its bounding rectangle and inside the projection are cast onto its
 * plane, and each pixel keeps the largest depth found. A final pass subtracts the smallest
 * positive depth.
 */
#include "voq/metrology/MeshToDepth.h"

#include <cmath>
#include <cstddef>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Vector3D.h"

namespace VOQ {

namespace {

// Coordinate of p along axis 0 (x), 1 (y) or 2 (z).
float Coord(const CPt3D<float>& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

} // namespace

template <class T>
void ImgMeshToDepth(T* depth, int width, int height, const CRect<int>& roi, const float* soup, int count,
                    int type)
{
    const CRect<int> R = CRect<int>(0, 0, width, height) & roi;
    if (R.IsEmpty()) return;
    const int W = R.Width(), H = R.Height();
    auto pixel = [&](int col, int row) -> T& {
        return depth[static_cast<std::ptrdiff_t>(row) * width + col];
    };
    // The region is zeroed before any later early return, so a rejected soup or a flat cube still
    // leaves it at 0.
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x) pixel(x, y) = 0;
    if (count < 9 || type < 0) return;

    const CCube<float> box = BoundingCube<float>(soup, count);
    // type 0–1 views along x, 2–3 along y, and 4 and up along z. u and v are the two remaining
    // axes, with the lower-numbered one as u. Even types up to 4 measure from the cube's low face,
    // and the others from its high face.
    const int view = type <= 1 ? 0 : type <= 3 ? 1 : 2;
    const int ua = view == 0 ? 1 : 0;
    const int va = view == 2 ? 1 : 2;
    const float lo[3] = {box.left, box.top, box.front};
    const float hi[3] = {box.right, box.bottom, box.back};
    const bool fromMax = type == 1 || type == 3 || type >= 5;
    const float umin = lo[ua], umax = hi[ua], vmin = lo[va], vmax = hi[va];
    // su and sv are the cube's extent per pixel. A cube that is flat in u or v, or has a
    // non-finite extent, renders nothing.
    const float su = (umax - umin) / W, sv = (vmax - vmin) / H;
    if (!(su > 0) || !(sv > 0) || !std::isfinite(su) || !std::isfinite(sv)) return;
    CPt3D<float> dir(0, 0, 0);
    (view == 0 ? dir.x : view == 1 ? dir.y : dir.z) = 1;

    const int tris = count / 9;
    for (int t = 0; t < tris; ++t) {
        const float* f = soup + static_cast<std::ptrdiff_t>(t) * 9;
        const CPt3D<float> a(f[0], f[1], f[2]), b(f[3], f[4], f[5]), c(f[6], f[7], f[8]);
        const CPt3D<float> n = NormalVector<float>(a, b, c);
        const CPt2D<float> q[3] = {CPt2D<float>(Coord(a, ua), Coord(a, va)),
                                   CPt2D<float>(Coord(b, ua), Coord(b, va)),
                                   CPt2D<float>(Coord(c, ua), Coord(c, va))};
        bool finite = true;
        for (const auto& p : q) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        if (!finite) continue;
        const CRect<float> rc = BoundingRect<float>(q, 3);
        // Example with umin 0, umax 10 and W = 5: su = 2, so a triangle spanning u 3 to 7 covers
        // columns 1 to 3, tested at centres 3, 5 and 7.
        const int j0 = static_cast<int>(static_cast<double>(rc.left - umin) / static_cast<double>(su));
        int j1 = static_cast<int>(static_cast<double>(rc.right - umin) / static_cast<double>(su));
        const int i0 = static_cast<int>(static_cast<double>(rc.top - vmin) / static_cast<double>(sv));
        int i1 = static_cast<int>(static_cast<double>(rc.bottom - vmin) / static_cast<double>(sv));
        if (j1 >= W) j1 = W - 1;
        if (i1 >= H) i1 = H - 1;
        if (i1 < i0) continue;
        const float u0 = umin + static_cast<float>((j0 + 0.5) * static_cast<double>(su));
        float v = vmin + static_cast<float>((i0 + 0.5) * static_cast<double>(sv));
        for (int i = i0; i <= i1; ++i, v += sv) {
            float u = u0;
            for (int j = j0; j <= j1; ++j, u += su) {
                if (PointInPolygon<float, float>(CPt2D<float>(u, v), q, 3) == 0) continue;
                float lift[3] = {0, 0, 0};
                lift[ua] = u;
                lift[va] = v;
                CPt3D<float> hit;
                // The line through the pixel centre along the view axis is met with the triangle's
                // plane (normal n through a). Only a result of 1 gives a depth.
                if (IntsecLinePl<float>(dir, CPt3D<float>(lift[0], lift[1], lift[2]), n, a, &hit) != 1)
                    continue;
                const float hc = Coord(hit, view);
                const float d = fromMax ? hi[view] - hc : hc - lo[view];
                // Rows are flipped so that larger v is drawn higher. Depths of 0 or less never
                // overwrite the initial 0.
                T& px = pixel(R.left + j, R.top + (H - 1 - i));
                if (d > px) px = d;
            }
        }
    }

    // m starts at the sum of the cube's extents, above any depth measured inside the cube. It ends
    // as the smallest positive depth.
    float m = (box.right - box.left) + (box.bottom - box.top) + (box.back - box.front);
    float M = 0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x) {
            const T p = pixel(x, y);
            if (p > 0) {
                if (p < m) m = p;
                if (p > M) M = p;
            }
        }
    // Fewer than two distinct positive depths leave the image as rendered. Otherwise m is
    // subtracted, so {0, 3, 5, 8} becomes {0, 0, 2, 5} and the shallowest surface merges with the
    // background.
    if (!(M > m)) return;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x) {
            T& p = pixel(x, y);
            p = p > m ? p - m : 0;
        }
}

template void ImgMeshToDepth<float>(float*, int, int, const CRect<int>&, const float*, int, int);

} // namespace VOQ
