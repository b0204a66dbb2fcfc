/*
 * Computes twice the signed area of a polygon using the form x[i] * (y[i-1] - y[i+1]), twice the
 * area of a triangle as a cross product, and the length of a polyline as a sum of Euclidean
 * distances. Every coordinate difference goes through Dif, which widens the result to double.
 */
#include "voq/region2d/Area2.h"

#include <cmath>

namespace VOQ {

namespace {

// The difference a - b in T widened to double. int differences that leave
// the 32-bit range are formed in 64 bits instead of wrapping.
template <class T> double Dif(T a, T b) { return static_cast<double>(a - b); }
// For example, INT_MAX - (-1) gives 2147483648 here instead of wrapping to a negative value.
template <> double Dif<int>(int a, int b)
{
    return static_cast<double>(static_cast<long long>(a) - static_cast<long long>(b));
}

template <class T> double Dist(const CPt2D<T>& p, const CPt2D<T>& q)
{
    const double dx = Dif(p.x, q.x), dy = Dif(p.y, q.y);
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

template <class T> double Area2(const CPt2D<T>* pts, int n)
{
    if (n < 3) return 0.0;
    // The first and last terms are written out separately so the cyclic neighbours need no modulo.
    // For (0,0), (1,0), (0,1) the three terms are 0, -1 and 0, so the result is -1.
    double s = static_cast<double>(pts[0].x) * Dif(pts[n - 1].y, pts[1].y);
    for (int i = 1; i < n - 1; ++i) s += static_cast<double>(pts[i].x) * Dif(pts[i - 1].y, pts[i + 1].y);
    s += static_cast<double>(pts[n - 1].x) * Dif(pts[n - 2].y, pts[0].y);
    return s;
}

template <class T> double Area2(const CPt2D<T>& a, const CPt2D<T>& b, const CPt2D<T>& c)
{
    return Dif(c.x, a.x) * Dif(b.y, a.y) - Dif(c.y, a.y) * Dif(b.x, a.x);
}

template <class T> double Length(const CPt2D<T>* pts, int n, bool closed)
{
    if (n < 2) return 0.0;
    double s = 0.0;
    // Each edge is measured through Dist, so int coordinates are also differenced in 64 bits.
    for (int i = 0; i + 1 < n; ++i) s += Dist(pts[i], pts[i + 1]);
    if (closed) s += Dist(pts[n - 1], pts[0]);
    return s;
}

#define VOQ_AREA2_INST(T)                                                                                    \
    template double Area2<T>(const CPt2D<T>*, int);                                                          \
    template double Area2<T>(const CPt2D<T>&, const CPt2D<T>&, const CPt2D<T>&);                             \
    template double Length<T>(const CPt2D<T>*, int, bool);

VOQ_AREA2_INST(int)
VOQ_AREA2_INST(float)
VOQ_AREA2_INST(double)
#undef VOQ_AREA2_INST

} // namespace VOQ
