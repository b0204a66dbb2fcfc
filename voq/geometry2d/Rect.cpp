/*
 * Out-of-line CRect members for int, float and double: Rescale moves every side about a centre and
 * then reorders, and Partition cuts this rectangle into strips lying outside another.
 */
#include "voq/geometry2d/Rect.h"

namespace VOQ {

namespace {

template <class T> T ScaleAbout(T side, T c, double s)
{
    // Example: side 10 about c 4 with s 2 gives 4 + 2 * 6 = 16.
    const T d = side - c;
    return CoordCast<T>(static_cast<double>(c) + s * static_cast<double>(d));
}

} // namespace

template <class T> void CRect<T>::Rescale(double sx, double sy, const CPt2D<T>& c)
{
    const T cx = c.x, cy = c.y;
    left = ScaleAbout(left, cx, sx);
    right = ScaleAbout(right, cx, sx);
    top = ScaleAbout(top, cy, sy);
    bottom = ScaleAbout(bottom, cy, sy);
    // A negative factor reverses the order: left 0 and right 10 about 5 with s -1 become 10 and 0,
    // swapped back here.
    Regularize();
}

template <class T> int CRect<T>::Partition(const CRect& other, std::vector<CRect>* pieces) const
{
    pieces->clear();

    const T l = left > other.left ? left : other.left;
    const T r = right < other.right ? right : other.right;
    const T t = top > other.top ? top : other.top;
    const T b = bottom < other.bottom ? bottom : other.bottom;
    // Rectangles that only touch share no pixel under the half-open rule, so l == r also answers
    // -1.
    if (l >= r || t >= b) return -1;

    if (left >= other.left && top >= other.top && right <= other.right && bottom <= other.bottom) return 0;

    if (left < other.left && other.left < right) pieces->push_back(CRect(left, top, other.left, bottom));
    if (left < other.right && other.right < right) pieces->push_back(CRect(other.right, top, right, bottom));
    if (top < other.top && other.top < bottom) pieces->push_back(CRect(left, top, right, other.top));
    if (top < other.bottom && other.bottom < bottom)
        pieces->push_back(CRect(left, other.bottom, right, bottom));
    return static_cast<int>(pieces->size());
}

template class CRect<int>;
template class CRect<float>;
template class CRect<double>;

} // namespace VOQ
