#include "voq/geometry2d/Intersect.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

namespace {

// Integer coordinate differences and products are formed in 64 bits, so the
// int instances give the 32-bit results wherever those exist and stay exact
// where 32 bits would overflow.
template <class T> struct Wide {
    using type = T;
};
template <> struct Wide<int> {
    using type = long long;
};

using detail::Dif;
using detail::Sq2;

// Side value of x against the line through a towards b.
template <class T> double Side(const CPt2D<T>& a, const CPt2D<T>& b, const CPt2D<T>& x)
{
    return Dif(x.x, a.x) * Dif(b.y, a.y) - Dif(x.y, a.y) * Dif(b.x, a.x);
}

// Sign tests instead of products: a product of two tiny side values may
// underflow to 0 and a product of two huge ones may overflow.
inline bool SameSide(double u, double v) { return (u > 0 && v > 0) || (u < 0 && v < 0); }
inline bool Opposite(double u, double v) { return (u > 0 && v < 0) || (u < 0 && v > 0); }

using detail::RoundHalfAway;

template <class T> T StoreRounded(double v) { return static_cast<T>(v); }
template <> int StoreRounded<int>(double v) { return RoundHalfAway(v); }

// x is the dominant axis of p0-p1 when its extent is strictly larger.
template <class T> bool XDominant(const CPt2D<T>& p0, const CPt2D<T>& p1)
{
    return std::fabs(Dif(p0.x, p1.x)) > std::fabs(Dif(p0.y, p1.y));
}

template <class T> void RectEdges(const CRect<T>& rc, CLine2D<T> e[4])
{
    e[0] = CLine2D<T>(CPt2D<T>(rc.left, rc.top), CPt2D<T>(rc.right, rc.top));
    e[1] = CLine2D<T>(CPt2D<T>(rc.left, rc.bottom), CPt2D<T>(rc.right, rc.bottom));
    e[2] = CLine2D<T>(CPt2D<T>(rc.left, rc.top), CPt2D<T>(rc.left, rc.bottom));
    e[3] = CLine2D<T>(CPt2D<T>(rc.right, rc.top), CPt2D<T>(rc.right, rc.bottom));
}

// A rectangle meets a line in at most two distinct places; corners show up
// once per edge, so more than two points collapse to the extreme ones.
template <class T> void KeepExtremes(std::vector<CPt2D<T>>& v)
{
    if (v.size() < 3) return;
    std::sort(v.begin(), v.end(),
              [](const CPt2D<T>& p, const CPt2D<T>& q) { return p.y < q.y || (p.y == q.y && p.x < q.x); });
    CPt2D<T> first = v.front(), last = v.back();
    v.clear();
    v.push_back(first);
    v.push_back(last);
}

// Whether the polyline changes sides at vertex i, judged by the side values
// of the next vertex and of the nearest earlier vertex off the line.
template <class T, class SideFn>
bool VertexCrosses(const CPt2D<T>* pts, int n, bool closed, int i, SideFn side)
{
    int ni = (i + 1 < n) ? i + 1 : 0;
    double sp = 0;
    if (closed) {
        int j = (i - 1 + n) % n;
        for (int steps = 0; j != ni && steps < n; ++steps, j = (j - 1 + n) % n) {
            double s = side(pts[j]);
            if (s != 0) {
                sp = s;
                break;
            }
        }
    } else {
        for (int j = i - 1; j >= 0; --j) {
            double s = side(pts[j]);
            if (s != 0) {
                sp = s;
                break;
            }
        }
    }
    return Opposite(side(pts[ni]), sp);
}

// Edge order of the polyline scans: forward 0 .. n-2 then the closing edge,
// backward the closing edge first.
inline int EdgeCount(int n, bool closed) { return n - 1 + ((closed && n > 1) ? 1 : 0); }
inline int EdgeAt(int k, int n, bool closed, bool backward)
{
    if (!backward) return k;
    if (closed && n > 1) return n - 1 - k;
    return n - 2 - k;
}

// Whether seg crosses edge i of the polyline: 1 where it crosses the edge
// properly (the point into *pt), 9 where it passes through the edge's start
// vertex and the polyline changes sides there, else 0.
template <class T, class SideFn>
int CrossingAt(const CLine2D<T>& seg, const CPt2D<T>* pts, int n, bool closed, int i, const SideFn& side,
               CPt2D<T>* pt)
{
    const int j = (i + 1 < n) ? i + 1 : 0;
    const int code = Intersect(seg, CLine2D<T>(pts[i], pts[j]), pt);
    if (code == 1) return 1;
    return code == 9 && VertexCrosses(pts, n, closed, i, side) ? 9 : 0;
}

// Visits the crossings of seg with the polyline in scan order until visit
// returns false.
template <class T, class Visit>
void ScanSegment(const CLine2D<T>& seg, const CPt2D<T>* pts, int n, bool closed, bool backward, Visit visit)
{
    if (n < 1) return;
    auto side = [&seg](const CPt2D<T>& x) { return Side(seg.start, seg.end, x); };
    int m = EdgeCount(n, closed);
    for (int k = 0; k < m; ++k) {
        int i = EdgeAt(k, n, closed, backward);
        CPt2D<T> pt;
        const int code = CrossingAt(seg, pts, n, closed, i, side, &pt);
        if (code != 0 && !visit(code == 1 ? pt : pts[i], i)) return;
    }
}

template <class T, class Visit>
void ScanLine(double a, double b, double c, const CPt2D<T>* pts, int n, bool closed, bool backward,
              Visit visit)
{
    if (n < 1) return;
    auto side = [a, b, c](const CPt2D<T>& x) {
        return a * static_cast<double>(x.x) + b * static_cast<double>(x.y) - c;
    };
    int m = EdgeCount(n, closed);
    for (int k = 0; k < m; ++k) {
        int i = EdgeAt(k, n, closed, backward);
        int j = (i + 1 < n) ? i + 1 : 0;
        CPt2D<T> pt;
        int code = IntsecSegLnEqu(CLine2D<T>(pts[i], pts[j]), a, b, c, &pt);
        bool hit = code == 1 || (code == 3 && VertexCrosses(pts, n, closed, i, side));
        if (hit && !visit(pt, i)) return;
    }
}

// The which-th crossing a scan reports, counted from the far end when which
// is negative; scan(backward, visit) runs ScanSegment or ScanLine.
template <class T, class Scan> bool NthCrossing(int which, Scan scan, CPt2D<T>* out, int* idx)
{
    // 64 bits: the magnitude of INT_MIN does not fit an int.
    long long left = which > 0 ? which : -static_cast<long long>(which);
    bool found = false;
    scan(which < 0, [&](const CPt2D<T>& pt, int i) {
        if (--left > 0) return true;
        *out = pt;
        if (idx) *idx = i;
        found = true;
        return false;
    });
    return found;
}

// Every crossing a scan reports, in scan order.
template <class T, class Scan>
int AllCrossings(Scan scan, std::vector<CPt2D<T>>* pts_out, std::vector<int>* idx_out)
{
    pts_out->clear();
    if (idx_out) idx_out->clear();
    scan(false, [&](const CPt2D<T>& pt, int i) {
        pts_out->push_back(pt);
        if (idx_out) idx_out->push_back(i);
        return true;
    });
    return static_cast<int>(pts_out->size());
}

} // namespace

template <class T> int IntsecSegSeg(const CLine2D<T>& p, const CLine2D<T>& q)
{
    const CPt2D<T>&p0 = p.start, &p1 = p.end, &q0 = q.start, &q1 = q.end;
    if (p0 == p1 || q0 == q1) return -2;
    double l = Side(q0, q1, p0);
    double m = Side(q0, q1, p1);
    if (l == 0 && m == 0) {
        bool x = XDominant(p0, p1);
        T u1 = x ? p0.x : p0.y, u2 = x ? p1.x : p1.y;
        T u3 = x ? q0.x : q0.y, u4 = x ? q1.x : q1.y;
        if (!SameSide(Dif(u1, u3), Dif(u2, u3)) || !SameSide(Dif(u1, u4), Dif(u2, u4))) return -1;
        return 0;
    }
    if (SameSide(l, m)) return 0;
    double o0 = Side(p0, p1, q0);
    double o1 = Side(p0, p1, q1);
    if (SameSide(o0, o1)) return 0;
    int code = (l == 0) ? 3 : (m == 0) ? 5 : 1;
    if (o0 == 0)
        code += 8;
    else if (o1 == 0)
        code += 16;
    return code;
}

template <class T> int IntsecSegLnEqu(const CLine2D<T>& s, double a, double b, double c, CPt2D<T>* out)
{
    using W = typename Wide<T>::type;
    const CPt2D<T>&p0 = s.start, &p1 = s.end;
    if (p0 == p1 || (a == 0 && b == 0)) return -2;
    double h = a * static_cast<double>(p0.x) + b * static_cast<double>(p0.y) - c;
    double k = a * static_cast<double>(p1.x) + b * static_cast<double>(p1.y) - c;
    if (h == 0 && k == 0) return -1;
    if (SameSide(h, k)) return 0;
    if (h == 0) {
        *out = p0;
        return 3;
    }
    if (k == 0) {
        *out = p1;
        return 5;
    }
    // The segment's own line; through the origin its normal comes from an
    // end point instead, as the segment's line equation gives it.
    double a2, b2, c2;
    W k2 = static_cast<W>(p0.x) * static_cast<W>(p1.y) - static_cast<W>(p1.x) * static_cast<W>(p0.y);
    if (k2 == 0) {
        if (p1.x != 0 || p1.y != 0) {
            a2 = -static_cast<double>(p1.y);
            b2 = static_cast<double>(p1.x);
        } else {
            a2 = -static_cast<double>(p0.y);
            b2 = static_cast<double>(p0.x);
        }
        c2 = 0;
    } else {
        a2 = Dif(p1.y, p0.y);
        b2 = Dif(p0.x, p1.x);
        c2 = static_cast<double>(k2);
    }
    double det = a2 * b - b2 * a;
    double nx = b * c2 - b2 * c;
    if (det == 0) return nx == 0 ? -1 : 0;
    CPt2D<T> f(StoreRounded<T>(nx / det), StoreRounded<T>((a2 * c - c2 * a) / det));
    bool x = XDominant(p0, p1);
    double e1 = x ? Dif(p0.x, f.x) : Dif(p0.y, f.y);
    double e2 = x ? Dif(p1.x, f.x) : Dif(p1.y, f.y);
    if (SameSide(e1, e2)) f = Sq2(f, p1) > Sq2(f, p0) ? p0 : p1;
    *out = f;
    return 1;
}

template <class T, class U> int Intersect(const CLine2D<T>& p, const CLine2D<U>& q, CPt2D<T>* out)
{
    static_assert(std::is_same_v<T, U>, "both segments have one coordinate type");
    int code = IntsecSegSeg(p, q);
    if (code > 1) {
        if (code & 2)
            *out = p.start;
        else if (code & 4)
            *out = p.end;
        else if (code & 8)
            *out = q.start;
        else
            *out = q.end;
        return code;
    }
    if (code != 1) return code;
    double x0 = static_cast<double>(p.start.x), y0 = static_cast<double>(p.start.y);
    double x1 = static_cast<double>(p.end.x), y1 = static_cast<double>(p.end.y);
    double x2 = static_cast<double>(q.start.x), y2 = static_cast<double>(q.start.y);
    double x3 = static_cast<double>(q.end.x), y3 = static_cast<double>(q.end.y);
    double den = (y1 - y0) * (x3 - x2) - (y3 - y2) * (x1 - x0);
    if (den == 0) return 0;
    double u = -(x2 * (y1 - y0) + (y0 - y2) * x1 + (y2 - y1) * x0) / den;
    double t = (x3 * (y2 - y0) + (y3 - y2) * x0 + x2 * (y0 - y3)) / den;
    if (!(u >= 0 && u <= 1 && t >= 0 && t <= 1)) return 0;
    out->x = CoordCast<T>(x0 + t * (x1 - x0));
    out->y = CoordCast<T>(y0 + t * (y1 - y0));
    return 1;
}

template <class T>
int Intersect(double a1, double b1, double c1, double a2, double b2, double c2, CPt2D<T>* out)
{
    if ((a1 == 0 && b1 == 0) || (a2 == 0 && b2 == 0)) return -2;
    double det = a1 * b2 - b1 * a2;
    double nx = b2 * c1 - b1 * c2;
    double ny = a1 * c2 - c1 * a2;
    // Parallel lines are the same line only when both numerators vanish;
    // testing nx alone would call any two vertical lines coincident.
    if (det == 0) return (nx == 0 && ny == 0) ? -1 : 0;
    out->x = StoreRounded<T>(nx / det);
    out->y = StoreRounded<T>(ny / det);
    return 1;
}

// The places where the edges of rc meet a line or segment, at most two:
// hit(edge, &pt) is the edge's intersection code, positive for a meeting.
template <class T, class Hit> std::vector<CPt2D<T>> RectCrossings(const CRect<T>& rc, Hit hit)
{
    CLine2D<T> e[4];
    RectEdges(rc, e);
    std::vector<CPt2D<T>> v;
    v.reserve(4);
    for (int k = 0; k < 4; ++k) {
        CPt2D<T> pt;
        if (hit(e[k], &pt) > 0) v.push_back(pt);
    }
    KeepExtremes(v);
    return v;
}

template <class T, class U>
int IntsecLnRc(const CLine2D<T>& seg, const CRect<U>& rc, CPt2D<T>* p1, CPt2D<T>* p2)
{
    static_assert(std::is_same_v<T, U>, "segment and rectangle have one coordinate type");
    std::vector<CPt2D<T>> v =
        RectCrossings(rc, [&seg](const CLine2D<T>& e, CPt2D<T>* pt) { return Intersect(e, seg, pt); });
    if (v.size() == 1) {
        *p1 = v[0];
        return 1;
    }
    if (v.size() == 2) {
        bool swap = Sq2(v[1], seg.start) < Sq2(v[0], seg.start);
        *p1 = v[swap ? 1 : 0];
        *p2 = v[swap ? 0 : 1];
        return 2;
    }
    return 0;
}

template <class T> bool IntsecLnRc(double a, double b, double c, const CRect<T>& rc, CLine2D<T>* out)
{
    std::vector<CPt2D<T>> v =
        RectCrossings(rc, [=](const CLine2D<T>& e, CPt2D<T>* pt) { return IntsecSegLnEqu(e, a, b, c, pt); });
    if (v.size() < 2 || v[0] == v[1]) return false;
    out->start = v[0];
    out->end = v[1];
    return true;
}

template <class T> bool IntsecLnRc(const CRect<int>& rc, CLine2D<T>* seg)
{
    T l = CoordCast<T>(static_cast<double>(rc.left)), t = CoordCast<T>(static_cast<double>(rc.top));
    T r = CoordCast<T>(static_cast<double>(rc.right) - 1.0),
      b = CoordCast<T>(static_cast<double>(rc.bottom) - 1.0);
    auto inside = [&](const CPt2D<T>& p) { return l <= p.x && p.x <= r && t <= p.y && p.y <= b; };
    bool in0 = inside(seg->start), in1 = inside(seg->end);
    if (in0 && in1) return true;
    CPt2D<T> q1, q2;
    int k = IntsecLnRc(*seg, CRect<T>(l, t, r, b), &q1, &q2);
    // The double clip answers a mere touch from outside with false: a corner
    // met by two edges comes back twice and is one touching point. A
    // rectangle one pixel wide or high has its opposite edges on one line, so
    // there the doubled point is a real crossing and stays. The int and float
    // clips feed the rasteriser, for which the touched corner is a pixel of
    // the line.
    if constexpr (std::is_same_v<T, double>)
        if (k == 2 && q1 == q2 && l < r && t < b) k = 1;
    if (k == 0 || (k == 1 && !in0 && !in1)) return false;
    if (!in0) seg->start = q1;
    if (!in1) seg->end = (k == 1) ? q1 : q2;
    return true;
}

template <class T, class U>
bool IntsecLnPy(const CLine2D<T>& seg, const CPt2D<U>* pts, int n, bool closed, int which, CPt2D<U>* out,
                int* idx)
{
    static_assert(std::is_same_v<T, U>, "segment and polyline have one coordinate type");
    if (which == 0 || n < 1) return false;
    auto scan = [&](bool backward, auto visit) { ScanSegment(seg, pts, n, closed, backward, visit); };
    return NthCrossing(which, scan, out, idx);
}

template <class T>
bool IntsecLnPyNear(const CLine2D<T>& seg, const CPt2D<T>* pts, int n, bool closed, const int* edges,
                    int count)
{
    if (n < 1) return false;
    const int m = EdgeCount(n, closed);
    if (!edges) count = m;
    const T x0 = std::min(seg.start.x, seg.end.x), x1 = std::max(seg.start.x, seg.end.x);
    const T y0 = std::min(seg.start.y, seg.end.y), y1 = std::max(seg.start.y, seg.end.y);
    auto side = [&seg](const CPt2D<T>& x) { return Side(seg.start, seg.end, x); };
    for (int k = 0; k < count; ++k) {
        const int i = edges ? edges[k] : k;
        if (i < 0 || i >= m) continue;
        const CPt2D<T>&u = pts[i], &w = pts[i + 1 < n ? i + 1 : 0];
        if ((u.x < x0 && w.x < x0) || (u.x > x1 && w.x > x1) || (u.y < y0 && w.y < y0) ||
            (u.y > y1 && w.y > y1))
            continue;
        CPt2D<T> pt;
        if (CrossingAt(seg, pts, n, closed, i, side, &pt) != 0) return true;
    }
    return false;
}

template <class T, class U>
int IntsecLnPy(const CLine2D<T>& seg, const CPt2D<U>* pts, int n, bool closed, std::vector<CPt2D<U>>* pts_out,
               std::vector<int>* idx_out)
{
    static_assert(std::is_same_v<T, U>, "segment and polyline have one coordinate type");
    auto scan = [&](bool backward, auto visit) { ScanSegment(seg, pts, n, closed, backward, visit); };
    return AllCrossings(scan, pts_out, idx_out);
}

template <class T, class U>
bool IntsecLnPy(double a, double b, double c, const CPt2D<T>* pts, int n, bool closed, int which,
                CPt2D<U>* out, int* idx)
{
    static_assert(std::is_same_v<T, U>, "polyline and output have one coordinate type");
    if (which == 0 || n < 1) return false;
    auto scan = [&](bool backward, auto visit) { ScanLine(a, b, c, pts, n, closed, backward, visit); };
    return NthCrossing(which, scan, out, idx);
}

template <class T, class U>
int IntsecLnPy(double a, double b, double c, const CPt2D<T>* pts, int n, bool closed,
               std::vector<CPt2D<U>>* pts_out, std::vector<int>* idx_out)
{
    static_assert(std::is_same_v<T, U>, "polyline and output have one coordinate type");
    auto scan = [&](bool backward, auto visit) { ScanLine(a, b, c, pts, n, closed, backward, visit); };
    return AllCrossings(scan, pts_out, idx_out);
}

template <class T>
bool CrossAtVertex(const CPt2D<T>* a, int na, bool closed_a, const CPt2D<T>* va, const CPt2D<T>* b, int nb,
                   bool closed_b, const CPt2D<T>* vb)
{
    if (na < 1 || nb < 1) return false;
    int ia = static_cast<int>(va - a), ib = static_cast<int>(vb - b);
    int ja = (ia + 1 < na) ? ia + 1 : 0;
    int jb = (ib + 1 < nb) ? ib + 1 : 0;
    const CPt2D<T>&nxa = a[ja], &nxb = b[jb];
    auto side_b = [&](const CPt2D<T>& x) { return Side(*vb, nxb, x); };
    auto side_a = [&](const CPt2D<T>& x) { return Side(*va, nxa, x); };
    // The nearest earlier vertex off the other polyline's outgoing edge.
    auto prev_side = [](const CPt2D<T>* p, int n, bool closed, int i, int stop, auto side) {
        if (closed) {
            int j = (i - 1 + n) % n;
            for (int steps = 0; j != stop && steps < n; ++steps, j = (j - 1 + n) % n) {
                double s = side(p[j]);
                if (s != 0) return s;
            }
        } else {
            for (int j = i - 1; j >= 0; --j) {
                double s = side(p[j]);
                if (s != 0) return s;
            }
        }
        return 0.0;
    };
    double spa = prev_side(a, na, closed_a, ia, ja, side_b);
    double spb = prev_side(b, nb, closed_b, ib, jb, side_a);
    return Opposite(side_b(nxa), spa) && Opposite(side_a(nxb), spb);
}

#define VOQ_INTERSECT_ALL(T)                                                                                 \
    template int IntsecSegSeg<T>(const CLine2D<T>&, const CLine2D<T>&);                                      \
    template int IntsecSegLnEqu<T>(const CLine2D<T>&, double, double, double, CPt2D<T>*);                    \
    template int Intersect<T, T>(const CLine2D<T>&, const CLine2D<T>&, CPt2D<T>*);                           \
    template int IntsecLnRc<T, T>(const CLine2D<T>&, const CRect<T>&, CPt2D<T>*, CPt2D<T>*);                 \
    template bool IntsecLnPy<T, T>(const CLine2D<T>&, const CPt2D<T>*, int, bool, int, CPt2D<T>*, int*);     \
    template bool IntsecLnPyNear<T>(const CLine2D<T>&, const CPt2D<T>*, int, bool, const int*, int);         \
    template int IntsecLnPy<T, T>(const CLine2D<T>&, const CPt2D<T>*, int, bool, std::vector<CPt2D<T>>*,     \
                                  std::vector<int>*);

VOQ_INTERSECT_ALL(int)
VOQ_INTERSECT_ALL(float)
VOQ_INTERSECT_ALL(double)
#undef VOQ_INTERSECT_ALL

template int Intersect<double>(double, double, double, double, double, double, CPt2D<double>*);
template int Intersect<int>(double, double, double, double, double, double, CPt2D<int>*);

template bool IntsecLnRc<int>(double, double, double, const CRect<int>&, CLine2D<int>*);
template bool IntsecLnRc<double>(double, double, double, const CRect<double>&, CLine2D<double>*);
template bool IntsecLnRc<double>(const CRect<int>&, CLine2D<double>*);
template bool IntsecLnRc<int>(const CRect<int>&, CLine2D<int>*);
template bool IntsecLnRc<float>(const CRect<int>&, CLine2D<float>*);

template bool IntsecLnPy<float, float>(double, double, double, const CPt2D<float>*, int, bool, int,
                                       CPt2D<float>*, int*);
template bool IntsecLnPy<double, double>(double, double, double, const CPt2D<double>*, int, bool, int,
                                         CPt2D<double>*, int*);
template int IntsecLnPy<float, float>(double, double, double, const CPt2D<float>*, int, bool,
                                      std::vector<CPt2D<float>>*, std::vector<int>*);
template int IntsecLnPy<double, double>(double, double, double, const CPt2D<double>*, int, bool,
                                        std::vector<CPt2D<double>>*, std::vector<int>*);

template bool CrossAtVertex<float>(const CPt2D<float>*, int, bool, const CPt2D<float>*, const CPt2D<float>*,
                                   int, bool, const CPt2D<float>*);
template bool CrossAtVertex<double>(const CPt2D<double>*, int, bool, const CPt2D<double>*,
                                    const CPt2D<double>*, int, bool, const CPt2D<double>*);
template bool CrossAtVertex<int>(const CPt2D<int>*, int, bool, const CPt2D<int>*, const CPt2D<int>*, int,
                                 bool, const CPt2D<int>*);

} // namespace VOQ
