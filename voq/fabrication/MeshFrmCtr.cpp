/*
 * Builds the sheet stack of CMeshFrmCtr<float>. Gen projects every mesh vertex into the output
 * frame and wraps the projected points in one outline (Outline, then AddTab). It copies that
 * outline into every sheet, cuts the model with evenly spaced planes along the chosen axis, and
 * adds each kept section loop to its sheet as an inner rim. It also records each plane's scaled
 * position in heights. Outline and AddTab work in output units, while the plane positions are in
 * model units.
 */
#include "voq/fabrication/MeshFrmCtr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "voq/fabrication/detail/SliceLoops.h"
#include "voq/geometry2d/Hull.h"
#include "voq/geometry2d/RectRot.h"

namespace VOQ {

CMeshFrmCtr<float>& CMeshFrmCtr<float>::operator=(const CMesh<float>& m)
{
    if (static_cast<const CMesh<float>*>(this) != &m) SetMesh(m);
    return *this;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<CPt2D<float>> Outline(const std::vector<CPt2D<float>>& pts, int shape, double margin)
{
    const CRect<float> rc = BoundingRect<float>(pts.data(), static_cast<int>(pts.size()));
    std::vector<CPt2D<float>> out;
    // Shape 1 is the bounding box grown by margin on all sides.
    if (shape == 1) {
        const float l = static_cast<float>(rc.left - margin), t = static_cast<float>(rc.top - margin);
        const float r = static_cast<float>(rc.right + margin), b = static_cast<float>(rc.bottom + margin);
        out = {CPt2D<float>(l, t), CPt2D<float>(r, t), CPt2D<float>(r, b), CPt2D<float>(l, b)};
        return out;
    }
    // Side counts by shape. Entry 1 is never read, because shape 1 returned above.
    static const int kSides[7] = {3, 4, 4, 5, 6, 8, 360};
    const int k = kSides[shape];
    // Odd counts put a vertex at pi/2. The square and octagon start half a step round (pi/4,
    // pi/8), so their sides lie along the axes. The hexagon and the 360-gon start at 0.
    const double a0 = (k % 2 == 1) ? kPi / 2 : (k == 4 || k == 8) ? kPi / k : 0.0;
    const double cx = (static_cast<double>(rc.left) + rc.right) / 2;
    const double cy = (static_cast<double>(rc.top) + rc.bottom) / 2;
    double r2 = 0;
    for (const auto& p : pts) r2 = std::max(r2, (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy));
    // Dividing by cos(pi/k) makes the side distance from the centre r + margin, so the farthest
    // point plus the margin fits inside. Example: square, r = 10, margin 0 gives rp ≈ 14.14, with
    // each side 10 from the centre.
    const double rp = (std::sqrt(r2) + margin) / std::cos(kPi / k);
    out.reserve(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) {
        const double a = a0 + i * 2 * kPi / k;
        out.emplace_back(static_cast<float>(cx + rp * std::cos(a)),
                         static_cast<float>(cy + rp * std::sin(a)));
    }
    return out;
}

// Adds the tab on the outline's top side, or leaves the outline as it is
// when its base points do not end up next to each other on the hull.
void AddTab(std::vector<CPt2D<float>>* outline, double width, double height)
{
    const CRect<float> rc = BoundingRect<float>(outline->data(), static_cast<int>(outline->size()));
    const double mid = (static_cast<double>(rc.left) + rc.right) / 2;
    // The base points lie a tenth of the tab height beyond the top (smaller y), outside the
    // outline. Example: width 20, height 10, top 0, centre 50 gives (40, -1) and (60, -1).
    const CPt2D<float> p1(static_cast<float>(mid - width / 2), static_cast<float>(rc.top - height / 10));
    const CPt2D<float> p2(static_cast<float>(mid + width / 2), static_cast<float>(rc.top - height / 10));
    std::vector<CPt2D<float>> all = *outline;
    all.push_back(p1);
    all.push_back(p2);
    std::vector<CPt2D<float>> hull;
    ConvexHull<float>(all.data(), static_cast<int>(all.size()), &hull);
    const long n = static_cast<long>(hull.size());
    const long i1 = std::find(hull.begin(), hull.end(), p1) - hull.begin();
    const long i2 = std::find(hull.begin(), hull.end(), p2) - hull.begin();
    // The tab is added only when both base points are hull vertices at neighbouring indices.
    if (i1 >= n || i2 >= n || std::abs(i1 - i2) != 1) return;
    const CPt2D<float> q1(p1.x, static_cast<float>(p1.y - height));
    const CPt2D<float> q2(p2.x, static_cast<float>(p2.y - height));
    // Inserting at the larger index gives the walk p1, q1, q2, p2 (or its reverse), which keeps
    // the ring from crossing itself.
    const long at = std::max(i1, i2);
    if (i1 < i2)
        hull.insert(hull.begin() + at, {q1, q2});
    else
        hull.insert(hull.begin() + at, {q2, q1});
    outline->swap(hull);
}

} // namespace

bool CMeshFrmCtr<float>::Gen(int axis, double scale, double thickness, int shape, double margin,
                             double tabWidth, double tabHeight, std::vector<CRing2D<float>>* sheets,
                             std::vector<float>* heights) const
{
    sheets->clear();
    heights->clear();
    // The outputs are emptied first, so every false return leaves them empty. The !(x > 0) tests
    // also reject NaN.
    if (margin < 0 || !(thickness > 0) || !(scale > 0) || m_vVtx.empty()) return false;
    axis = std::min(2, std::max(0, axis));
    shape = std::min(6, std::max(0, shape));

    std::vector<CPt2D<float>> mapped;
    mapped.reserve(m_vVtx.size());
    for (const auto& v : m_vVtx) mapped.push_back(detail::DropAxis(v.pt, axis, scale));
    std::vector<CPt2D<float>> outline = Outline(mapped, shape, margin);
    if (tabWidth > 0 && tabHeight > 0) AddTab(&outline, tabWidth, tabHeight);

    // Thickness is in output units, so dividing by scale gives the plane spacing in model units.
    const double t = thickness / scale;
    const double lo = axis == 0 ? m_cube.left : axis == 1 ? m_cube.top : m_cube.front;
    const double hi = axis == 0 ? m_cube.right : axis == 1 ? m_cube.bottom : m_cube.back;
    const double e = hi - lo;
    const double nd = std::floor(e / t);
    if (!(nd >= 0) || nd >= INT_MAX) return false;
    const int n = static_cast<int>(nd);
    // The leftover e - n t is split evenly between both ends. Example: extent 10, spacing 3 gives
    // n = 3, leftover 1, and planes at lo + 0.5, 3.5, 6.5 and 9.5.
    const double s0 = lo + (e - n * t) / 2;
    const double tol = detail::LoopTolerance(m_cube);

    CPt3D<float> normal(0, 0, 0);
    (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) = 1;
    std::vector<std::vector<CPt3D<float>>> loops;
    for (int i = 0; i <= n; ++i) {
        const double p = s0 + i * t;
        CPt3D<float> pt(0, 0, 0);
        (axis == 0 ? pt.x : axis == 1 ? pt.y : pt.z) = static_cast<float>(p);
        IntsecPlane(normal, pt, &loops, nullptr, nullptr);
        // A sheet is pushed for every plane, even one with no loops, so sheets and heights stay
        // index-aligned.
        sheets->emplace_back(outline);
        heights->push_back(static_cast<float>(p * scale));
        CRing2D<float>& sh = sheets->back();
        for (const auto& loop : loops) {
            bool closed = false;
            if (!detail::KeepLoop(loop, tol, &closed)) continue;
            std::vector<CPt2D<float>> rim;
            rim.reserve(loop.size());
            for (const auto& q : loop) rim.push_back(detail::DropAxis(q, axis, scale));
            // A closed loop repeats its first point at the end, so the copy is dropped.
            if (closed) rim.pop_back();
            sh.AddIRim(&rim);
        }
    }
    // The plane loop always runs for i = 0, so this is true whenever the checks above passed.
    return !sheets->empty();
}

} // namespace VOQ
