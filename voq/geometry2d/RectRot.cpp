/*
 * Out-of-line CRectRot members and the free BoundingRect. Corner builds the four corners. PtIn and
 * the member BoundingRect compute the corners afresh on each call and pass them to PointInPolygon
 * or to the free BoundingRect. Rotate turns only the centre and accumulates the angle.
 */
#include "voq/geometry2d/RectRot.h"

#include <type_traits>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

namespace {

using detail::Half;

} // namespace

template <class T> void CRectRot<T>::Corner(CPt2D<T>* c) const
{
    const T hw = Half(width), hh = Half(height);
    const T cx = center.x, cy = center.y;
    // The double instance starts from the corners at +hh, the lower ones on the y-down plane, so
    // its index order differs from int and float.
    if constexpr (std::is_same_v<T, double>) {
        c[0] = CPt2D<T>(cx - hw, cy + hh);
        c[1] = CPt2D<T>(cx + hw, cy + hh);
    } else {
        c[0] = CPt2D<T>(cx - hw, cy - hh);
        c[1] = CPt2D<T>(cx + hw, cy - hh);
    }
    const CPt2D<T> pivot(cx, cy);
    // Only two corners are rotated; the other two follow from them by reflection without further
    // trigonometry.
    c[0].Rotate(angle, pivot);
    c[1].Rotate(angle, pivot);
    // Reflections through the centre keep the int corners exactly symmetric.
    c[2] = CPt2D<T>((cx + cx) - c[0].x, (cy + cy) - c[0].y);
    c[3] = CPt2D<T>((cx + cx) - c[1].x, (cy + cy) - c[1].y);
}

template <class T> int CRectRot<T>::PtIn(const CPt2D<T>& p) const
{
    CPt2D<T> c[4];
    Corner(c);
    return PointInPolygon<T, T>(p, c, 4);
}

template <class T> CRect<T> CRectRot<T>::BoundingRect() const
{
    CPt2D<T> c[4];
    Corner(c);
    return VOQ::BoundingRect<T>(c, 4);
}

template <class T> void CRectRot<T>::Rotate(double a, const CPt2D<T>& pivot)
{
    center.Rotate(a, pivot);
    angle += a;
}

template <class T> CRect<T> BoundingRect(const CPt2D<T>* pts, int n)
{
    if (pts == nullptr || n <= 0) return CRect<T>();
    // Starting from the first point makes a single point give a zero-size rectangle at that point.
    CRect<T> r(pts[0].x, pts[0].y, pts[0].x, pts[0].y);
    for (int i = 1; i < n; ++i) {
        const CPt2D<T>& p = pts[i];
        if (p.x < r.left) r.left = p.x;
        if (p.y < r.top) r.top = p.y;
        if (p.x > r.right) r.right = p.x;
        if (p.y > r.bottom) r.bottom = p.y;
    }
    return r;
}

template class CRectRot<int>;
template class CRectRot<float>;
template class CRectRot<double>;

template CRect<int> BoundingRect<int>(const CPt2D<int>*, int);
template CRect<float> BoundingRect<float>(const CPt2D<float>*, int);
template CRect<double> BoundingRect<double>(const CPt2D<double>*, int);

} // namespace VOQ
