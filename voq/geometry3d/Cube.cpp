/*
 * Implements the out-of-line members of CCube for int and float boxes: ordering, intersection and
 * union, size and centre queries, moving, scaling and rotating, splitting into slabs and
 * triangulating the faces. The binary & and | copy the left operand and apply the compound form,
 * so each rule lives in one place. Apart from Regularize itself, only Rescale reorders the bounds
 * afterwards; the other changes leave them as they fall.
 */
#include "voq/geometry3d/Cube.h"

#include <utility>

#include "voq/geometry2d/Rect.h"
#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

namespace {

using detail::Half;

// The offset v - c is formed in T, scaled and added back in double, and converted once; for int
// this truncates toward zero: v = 5, c = 0, s = 0.5 gives 2, and v = -5 gives -2.
template <class T> T ScaleAbout(T v, T c, double s)
{
    const T d = v - c;
    return static_cast<T>(c + d * s);
}

template <class T> void Order(T& lo, T& hi)
{
    if (lo > hi) std::swap(lo, hi);
}

// Advances the caller's pointer by three, so successive calls fill one array in turn.
template <class T> void PutCorner(T*& out, const CPt3D<T>& p)
{
    *out++ = p.x;
    *out++ = p.y;
    *out++ = p.z;
}

} // namespace

template <class T>
CCube<T>::CCube(const CRect<T>& r, T front_, T back_)
    : left(r.left), top(r.top), front(front_), right(r.right), bottom(r.bottom), back(back_)
{}

template <class T> void CCube<T>::Regularize()
{
    Order(left, right);
    Order(top, bottom);
    Order(front, back);
}

// Each bound moves inward on its own: x ranges [0, 2) and [3, 5) give left 3 and right 2, which
// IsEmpty then reports.
template <class T> CCube<T>& CCube<T>::operator&=(const CCube& o)
{
    if (o.left > left) left = o.left;
    if (o.top > top) top = o.top;
    if (o.front > front) front = o.front;
    if (o.right < right) right = o.right;
    if (o.bottom < bottom) bottom = o.bottom;
    if (o.back < back) back = o.back;
    return *this;
}

template <class T> CCube<T> CCube<T>::operator&(const CCube& o) const
{
    CCube r(*this);
    r &= o;
    return r;
}

template <class T> CCube<T>& CCube<T>::operator|=(const CCube& o)
{
    // An empty box still has bounds, so without these checks the all-zero default box united with
    // (5, 5, 5, 6, 6, 6) would stretch to (0, 0, 0, 6, 6, 6).
    if (o.IsEmpty()) return *this;
    if (IsEmpty()) {
        *this = o;
        return *this;
    }
    if (o.left < left) left = o.left;
    if (o.top < top) top = o.top;
    if (o.front < front) front = o.front;
    if (o.right > right) right = o.right;
    if (o.bottom > bottom) bottom = o.bottom;
    if (o.back > back) back = o.back;
    return *this;
}

template <class T> CCube<T> CCube<T>::operator|(const CCube& o) const
{
    CCube r(*this);
    r |= o;
    return r;
}

template <class T> T CCube<T>::MinDim() const { return Size().MinDim(); }

template <class T> T CCube<T>::MaxDim() const { return Size().MaxDim(); }

template <class T> CPt3D<T> CCube<T>::Center() const
{
    // Each sum is formed in T before halving; for int the midpoint of 3 and 4 is 3.
    return CPt3D<T>(Half<T>(left + right), Half<T>(top + bottom), Half<T>(front + back));
}

template <class T> void CCube<T>::GetCoord(T out[6]) const
{
    out[0] = left;
    out[1] = top;
    out[2] = front;
    out[3] = right;
    out[4] = bottom;
    out[5] = back;
}

template <class T> void CCube<T>::Inflate(T l, T t, T f, T r, T b, T k)
{
    left -= l;
    top -= t;
    front -= f;
    right += r;
    bottom += b;
    back += k;
}

template <class T> void CCube<T>::Deflate(T l, T t, T f, T r, T b, T k)
{
    left += l;
    top += t;
    front += f;
    right -= r;
    bottom -= b;
    back -= k;
}

template <class T> void CCube<T>::Inflate(T dx, T dy, T dz) { Inflate(dx, dy, dz, dx, dy, dz); }

template <class T> void CCube<T>::Deflate(T dx, T dy, T dz) { Deflate(dx, dy, dz, dx, dy, dz); }

template <class T> void CCube<T>::Offset(T dx, T dy, T dz)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    front += dz;
    back += dz;
}

template <class T> void CCube<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    left = ScaleAbout(left, c.x, sx);
    right = ScaleAbout(right, c.x, sx);
    top = ScaleAbout(top, c.y, sy);
    bottom = ScaleAbout(bottom, c.y, sy);
    front = ScaleAbout(front, c.z, sz);
    back = ScaleAbout(back, c.z, sz);
    Regularize();
}

template <class T> void CCube<T>::Rotate(const double m[9], const CPt3D<T>& c)
{
    // Only the centre is rotated; shifting by its displacement r - q keeps the size and the axis
    // alignment.
    const CPt3D<T> q = Center();
    CPt3D<T> r = q;
    r.Rotate(m, c);
    Offset(r - q);
}

template <class T> int CCube<T>::Partition(const CCube& o, std::vector<CCube>* out) const
{
    out->clear();
    const auto maxOf = [](T a, T b) { return a > b ? a : b; };
    const auto minOf = [](T a, T b) { return a < b ? a : b; };
    // Overlap needs a positive extent on every axis, so boxes that only share a face give -1.
    if (maxOf(left, o.left) >= minOf(right, o.right) || maxOf(top, o.top) >= minOf(bottom, o.bottom) ||
        maxOf(front, o.front) >= minOf(back, o.back))
        return -1;
    if (o.left <= left && right <= o.right && o.top <= top && bottom <= o.bottom && o.front <= front &&
        back <= o.back)
        return 0;

    // Strict on both sides, so a face of o on or beyond this box's face makes no slab. For this
    // box with x in [0, 10) and o with x in [3, 5), o covering this box on y and z, the slabs are
    // [0, 3) and [5, 10) and 2 is returned.
    const auto inside = [](T lo, T v, T hi) { return lo < v && v < hi; };
    if (inside(left, o.left, right)) out->push_back(CCube(left, top, front, o.left, bottom, back));
    if (inside(left, o.right, right)) out->push_back(CCube(o.right, top, front, right, bottom, back));
    if (inside(top, o.top, bottom)) out->push_back(CCube(left, top, front, right, o.top, back));
    if (inside(top, o.bottom, bottom)) out->push_back(CCube(left, o.bottom, front, right, bottom, back));
    if (inside(front, o.front, back)) out->push_back(CCube(left, top, front, right, bottom, o.front));
    if (inside(front, o.back, back)) out->push_back(CCube(left, top, o.back, right, bottom, back));
    return static_cast<int>(out->size());
}

template <class T> void CCube<T>::GetTri(T out[108]) const
{
    const CPt3D<T> ltf = LTF(), ltb = LTB(), lbf = LBF(), lbb = LBB();
    const CPt3D<T> rtf = RTF(), rtb = RTB(), rbf = RBF(), rbb = RBB();
    const CPt3D<T> tri[12][3] = {
        {ltf, ltb, lbf}, {ltb, lbb, lbf}, // left
        {rtf, rbf, rtb}, {rbf, rbb, rtb}, // right
        {ltf, rtf, ltb}, {rtf, rtb, ltb}, // top
        {lbf, lbb, rbf}, {lbb, rbb, rbf}, // bottom
        {ltf, lbf, rtf}, {lbf, rbf, rtf}, // front
        {ltb, rtb, lbb}, {rtb, rbb, lbb}, // back
    };
    T* p = out;
    for (const auto& t : tri)
        for (const auto& v : t) PutCorner(p, v);
}

template class CCube<int>;
template class CCube<float>;

} // namespace VOQ
