/*
 * Computes global shapes of 2D point sets. ConvexHull sorts the points by angle about a pivot and
 * runs a stack scan; the point-list hull and MinBoundingCircle build on its index form, and the
 * circle search only looks at hull vertices. BoundingBox turns the points into a rotated frame,
 * takes the extremes there and turns the box's midpoint back. TriangulateBand matches points of P
 * to Q through a temporary k-d tree, then fans each P segment over its run of Q. KDTreePartition
 * recurses over a k-d tree, cutting the rectangle at each node.
 */
#include "voq/geometry2d/Hull.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

namespace {

using detail::Dif;
using detail::kHalfPi;
using detail::kTwoPi;
using detail::Sq2;

// cross(u - o, v - o)
template <class T> double Cross(const CPt2D<T>& o, const CPt2D<T>& u, const CPt2D<T>& v)
{
    return Dif(u.x, o.x) * Dif(v.y, o.y) - Dif(u.y, o.y) * Dif(v.x, o.x);
}

struct Vec {
    double x, y;
};

// Unsigned angle between two vectors.
inline double AngleOf(Vec u, Vec v)
{
    // atan2 of cross and dot gives the angle in [-pi, pi], so the absolute value lies in [0, pi];
    // two zero vectors give 0.
    return std::fabs(std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y));
}

template <class T> Vec V(const CPt2D<T>& to, const CPt2D<T>& from)
{
    return Vec{Dif(to.x, from.x), Dif(to.y, from.y)};
}

// Circle through m, c and d, solved as an offset from m. Example: m = (0,0), c = (2,0), d = (0,2)
// give dd = 4 and centre (1,1). Collinear points make dd 0 and the centre non-finite.
template <class T>
void Circumcircle(const CPt2D<T>& m, const CPt2D<T>& c, const CPt2D<T>& d, CPt2D<double>* centre,
                  double* radius)
{
    Vec a = V(c, m), b = V(d, m);
    double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y;
    double dd = a.x * b.y - a.y * b.x;
    double ux = (b.y * a2 - a.y * b2) / (2 * dd);
    double uy = (a.x * b2 - b.x * a2) / (2 * dd);
    *centre = CPt2D<double>(static_cast<double>(m.x) + ux, static_cast<double>(m.y) + uy);
    // Measured from the stored centre, so the circle passes through m as
    // exactly as the centre allows.
    const double rx = centre->x - static_cast<double>(m.x), ry = centre->y - static_cast<double>(m.y);
    *radius = std::sqrt(rx * rx + ry * ry);
}

template <class T>
void DiameterCircle(const CPt2D<T>& c, const CPt2D<T>& d, CPt2D<double>* centre, double* radius)
{
    *centre = CPt2D<double>((static_cast<double>(c.x) + static_cast<double>(d.x)) / 2,
                            (static_cast<double>(c.y) + static_cast<double>(d.y)) / 2);
    *radius = std::sqrt(Sq2(c, d)) / 2;
}

} // namespace

template <class T> int ConvexHull(const CPt2D<T>* pts, int n, std::vector<int>* idx)
{
    idx->clear();
    if (n <= 0) return 0;
    struct Rec {
        int i;
        CPt2D<T> p;
    };
    std::vector<Rec> r(static_cast<size_t>(n));
    int piv = 0;
    for (int i = 0; i < n; ++i) {
        r[i] = Rec{i, pts[i]};
        // The pivot is the lowest point, and the leftmost among equal y, so every other point lies
        // at an angle in [0, pi) about it.
        if (pts[i].y < pts[piv].y || (pts[i].y == pts[piv].y && pts[i].x < pts[piv].x)) piv = i;
    }
    std::swap(r[0], r[piv]);
    const CPt2D<T> o = r[0].p;
    // A stable merge sort stays within bounds even when rounding makes the
    // angular order inconsistent.
    std::stable_sort(r.begin() + 1, r.end(), [&o](const Rec& u, const Rec& v) {
        double c = Cross(o, u.p, v.p);
        // Counter-clockwise first; among points on one ray from the pivot, the nearer one comes
        // first.
        return c > 0 || (c == 0 && Sq2(u.p, o) < Sq2(v.p, o));
    });
    // The stack is seeded with the largest-angle point below the pivot, so the scan wraps around
    // and the turn test also covers the closing edge. Square (0,0),(1,0),(1,1),(0,1) gives the
    // stack 3,0,1,2,3.
    std::vector<int> st = {n - 1, 0};
    for (int p = 1; p < n;) {
        const int t = st.back(), s = st[st.size() - 2];
        // A non-left turn pops the top; with only the seed pair left, the point is skipped.
        // Duplicates of the pivot and collinear input end up here.
        if (Cross(r[s].p, r[t].p, r[p].p) > 0) {
            st.push_back(p);
            ++p;
        } else if (st.size() > 2) {
            st.pop_back();
        } else {
            ++p;
        }
    }
    // Drops the repeat of the seed that the last push of r[n-1] leaves on top.
    if (st.size() > 2) st.pop_back();
    // Keep the pivot of identical points.
    if (st.size() == 2 && r[st[0]].p == r[st[1]].p) st.erase(st.begin());
    idx->reserve(st.size());
    for (int s : st) idx->push_back(r[s].i);
    return static_cast<int>(idx->size());
}

template <class T> int ConvexHull(const CPt2D<T>* pts, int n, std::vector<CPt2D<T>>* hull)
{
    std::vector<int> idx;
    ConvexHull(pts, n, &idx);
    hull->clear();
    hull->reserve(idx.size());
    for (int i : idx) hull->push_back(pts[i]);
    return static_cast<int>(hull->size());
}

template <class T> bool MinBoundingCircle(const CPt2D<T>* pts, int n, CPt2D<double>* centre, double* radius)
{
    std::vector<CPt2D<T>> h;
    const int k = ConvexHull(pts, n, &h);
    if (k == 0) return false;
    if (k == 1) {
        *centre = CPt2D<double>(static_cast<double>(h[0].x), static_cast<double>(h[0].y));
        *radius = 1;
        return true;
    }
    if (k == 2) {
        DiameterCircle(h[0], h[1], centre, radius);
        return true;
    }
    // c and d start at one hull edge; each step swaps one end for the vertex m that sees c-d at
    // the smallest angle.
    int c = 0, d = 1, m = -1;
    // In exact arithmetic the circle grows with every step; the bound only
    // ends a cycle that rounding ties could start.
    const long long limit = 8LL * k + 64;
    for (long long iter = 0; iter < limit; ++iter) {
        double best = kTwoPi;
        m = -1;
        for (int j = 0; j < k; ++j) {
            if (j == c || j == d) continue;
            double a = AngleOf(V(h[c], h[j]), V(h[d], h[j]));
            if (a < best) {
                best = a;
                m = j;
            }
        }
        // If even the smallest angle is at least a right angle, every hull vertex lies inside the
        // circle on c-d as diameter.
        if (m < 0 || best >= kHalfPi) {
            DiameterCircle(h[c], h[d], centre, radius);
            return true;
        }
        double ac = AngleOf(V(h[m], h[c]), V(h[d], h[c]));
        double ad = AngleOf(V(h[c], h[d]), V(h[m], h[d]));
        // Triangle c, d, m without an obtuse angle at c or d: its circumcircle is the answer.
        // Otherwise the end with the larger angle is replaced by m.
        if (ac <= kHalfPi && ad <= kHalfPi) {
            Circumcircle(h[m], h[c], h[d], centre, radius);
            return true;
        }
        if (ac > ad)
            c = m;
        else
            d = m;
    }
    // Bound reached: the last circumcircle, widened to hold every hull point.
    CPt2D<double> ctr;
    double rad;
    // m is the vertex found in the last pass, which cannot be -1 here, because every pass that
    // ends with m < 0 returns.
    Circumcircle(h[m], h[c], h[d], &ctr, &rad);
    if (!std::isfinite(ctr.x) || !std::isfinite(ctr.y)) DiameterCircle(h[c], h[d], &ctr, &rad);
    for (const CPt2D<T>& p : h) {
        double dx = static_cast<double>(p.x) - ctr.x, dy = static_cast<double>(p.y) - ctr.y;
        rad = std::max(rad, std::sqrt(dx * dx + dy * dy));
    }
    *centre = ctr;
    *radius = rad;
    return true;
}

template <class T>
bool BoundingBox(const CPt2D<T>* pts, int n, double angle, CPt2D<double>* centre, CSize2D<double>* size)
{
    if (n <= 0) return false;
    const double s = std::sin(angle), c = std::cos(angle);
    double umin = 0, umax = 0, vmin = 0, vmax = 0;
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(pts[i].x), y = static_cast<double>(pts[i].y);
        // Turns the points by +angle; the box is axis-aligned in (u, v).
        const double u = c * x - s * y, v = s * x + c * y;
        if (i == 0 || u < umin) umin = u;
        if (i == 0 || u > umax) umax = u;
        if (i == 0 || v < vmin) vmin = v;
        if (i == 0 || v > vmax) vmax = v;
    }
    *size = CSize2D<double>(umax - umin, vmax - vmin);
    const double mu = (umin + umax) / 2, mv = (vmin + vmax) / 2;
    *centre = CPt2D<double>(c * mu + s * mv, c * mv - s * mu);
    return true;
}

template <class T>
int TriangulateBand(const CPt2D<T>* p, int m, const CPt2D<T>* q, int n, bool closed, std::vector<int>* tri)
{
    tri->clear();
    if (m <= 0 || n <= 0) return 0;
    // The tree is owned here and deleted once matching is done. Its node ids are used as indices
    // into Q.
    CKDNode<T, 2>* root = ConstructKDTree(q, n);
    std::vector<int> match(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        if (!closed && i == 0) {
            match[i] = 0;
        } else if (!closed && i == m - 1) {
            match[i] = n - 1;
        } else {
            const T qq[2] = {p[i].x, p[i].y};
            match[i] = root->ClosestNode(qq)->m_nId;
        }
    }
    delete root;
    const int segs = closed ? m : m - 1;
    auto emit = [tri](int a, int b, int c) {
        tri->push_back(a);
        tri->push_back(b);
        tri->push_back(c);
    };
    for (int i = 0; i < segs; ++i) {
        const int i1 = (i + 1) % m;
        const CPt2D<T>&a = p[i], &b = p[i1];
        const int k0 = match[i];
        // A run that passes Q's end is unwrapped by adding n and read modulo n. Example: n = 5,
        // matches 3 then 1 give k1 = 6, so the run is Q3, Q4, Q0, Q1.
        const int k1 = match[i1] + (match[i1] < match[i] ? n : 0);
        int k = k0;
        // Fan from A while the next point of Q is nearer to A than to B.
        while (k < k1) {
            const CPt2D<T>& r = q[(k + 1) % n];
            if (!(Sq2(r, a) < Sq2(r, b))) break;
            emit(m + k % n, i, m + (k + 1) % n);
            ++k;
        }
        // The one triangle on the P segment itself. With equal matches it is the segment's only
        // triangle; otherwise the segment gets k1 - k0 + 1 triangles.
        emit(m + k % n, i, i1);
        for (; k < k1; ++k) emit(m + k % n, i1, m + (k + 1) % n);
    }
    return static_cast<int>(tri->size()) / 3;
}

template <class T>
void KDTreePartition(const CKDNode<T, 2>* node, const CRect<T>& rc, std::vector<CLine2D<T>>* lines)
{
    if (!node) return;
    // Axis 0 splits on x: a vertical cut, with the left subtree to the left of x0. Every other
    // axis value splits on y.
    if (node->m_nAxis == 0) {
        const T x0 = node->m_pt[0];
        lines->push_back(CLine2D<T>(x0, rc.top, x0, rc.bottom));
        KDTreePartition<T>(node->m_pLeft, CRect<T>(rc.left, rc.top, x0, rc.bottom), lines);
        KDTreePartition<T>(node->m_pRight, CRect<T>(x0, rc.top, rc.right, rc.bottom), lines);
    } else {
        const T y0 = node->m_pt[1];
        lines->push_back(CLine2D<T>(rc.left, y0, rc.right, y0));
        KDTreePartition<T>(node->m_pLeft, CRect<T>(rc.left, rc.top, rc.right, y0), lines);
        KDTreePartition<T>(node->m_pRight, CRect<T>(rc.left, y0, rc.right, rc.bottom), lines);
    }
}

#define VOQ_HULL(T)                                                                                          \
    template int ConvexHull<T>(const CPt2D<T>*, int, std::vector<int>*);                                     \
    template int ConvexHull<T>(const CPt2D<T>*, int, std::vector<CPt2D<T>>*);                                \
    template bool MinBoundingCircle<T>(const CPt2D<T>*, int, CPt2D<double>*, double*);
// Explicit instantiations for the coordinate types the header lists.
VOQ_HULL(int)
VOQ_HULL(float)
VOQ_HULL(double)
#undef VOQ_HULL

template bool BoundingBox<int>(const CPt2D<int>*, int, double, CPt2D<double>*, CSize2D<double>*);
template int TriangulateBand<float>(const CPt2D<float>*, int, const CPt2D<float>*, int, bool,
                                    std::vector<int>*);
template int TriangulateBand<double>(const CPt2D<double>*, int, const CPt2D<double>*, int, bool,
                                     std::vector<int>*);
template void KDTreePartition<int>(const CKDNode<int, 2>*, const CRect<int>&, std::vector<CLine2D<int>>*);

} // namespace VOQ
