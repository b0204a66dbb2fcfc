/*
 * Implements the point, segment and polygon measurements declared in the header and compiles them
 * for the listed coordinate types. Segment and polyline searches build on DistPtSeg, the
 * closest-pair search builds a k-d tree with ConstructKDTree and queries it once per point, and
 * the segment and rectangle containment tests hand PointInPolygon codes and a lazy IntsecLnPyNear
 * crossing check to the header's LineInPolygonFrom and RectInPolygonFrom. The functions keep no
 * state between calls, and the tree built by ClosestPointPair is deleted before it returns.
 */
#include "voq/geometry2d/Distance.h"

#include <cmath>
#include <limits>
#include <vector>

#include "voq/geometry2d/Intersect.h"

namespace VOQ {

namespace {

// Starting value of the minimum searches, so any real distance replaces it; it is also what
// ClosestPoint reports for an empty set.
constexpr double kMaxDouble = std::numeric_limits<double>::max();

} // namespace

template <class T> double DistPtLn(const CPt2D<T>& q, double a, double b, double c)
{
    // Guards the division below: with a = b = 0 there is no line.
    if (a == 0 && b == 0) return 0;
    // Divides the residual by the length of the normal (a, b); for the line x = 3 (a = 1, b = 0, c
    // = 3) and q = (5, 0) this gives |5 - 3| / 1 = 2.
    return std::fabs(a * static_cast<double>(q.x) + b * static_cast<double>(q.y) - c) /
           std::sqrt(a * a + b * b);
}

template <class T> CPt2D<double> PerpendicularFoot(const CPt2D<T>& q, double a, double b, double c)
{
    if (a == 0 && b == 0) return CPt2D<double>(0, 0);
    double x = static_cast<double>(q.x), y = static_cast<double>(q.y);
    // t moves q along the normal (a, b) onto the line; for x = 3 and q = (5, 0), t = (3 - 5) / 1 =
    // -2 and the foot is (3, 0).
    double t = (c - a * x - b * y) / (a * a + b * b);
    return CPt2D<double>(x + t * a, y + t * b);
}

template <class T> CPt2D<T> MidPoint(const CPt2D<T>& p, const CPt2D<T>& q)
{
    if constexpr (std::is_integral_v<T>) {
        // The sum in 64 bits gives the 32-bit result wherever that exists.
        long long x = (static_cast<long long>(p.x) + q.x) / 2, y = (static_cast<long long>(p.y) + q.y) / 2;
        return CPt2D<T>(static_cast<T>(x), static_cast<T>(y));
    } else {
        const T h = static_cast<T>(0.5);
        return CPt2D<T>((p.x + q.x) * h, (p.y + q.y) * h);
    }
}

template <class T> double DistPtSeg(const CPt2D<T>& q, const CLine2D<T>& s, CPt2D<T>* foot)
{
    const CPt2D<T>&a = s.start, &b = s.end;
    CPt2D<T> f = a;
    const T dx = b.x - a.x, dy = b.y - a.y;
    const T den = dx * dx + dy * dy;
    // A segment so short that its squared length underflows counts as its
    // start, like a zero-length one.
    if (a != b && den > 0) {
        // t is the projection parameter of q on the line through a and b: 0 at a, 1 at b.
        T t = ((q.x - a.x) * dx + (q.y - a.y) * dy) / den;
        f = CPt2D<T>(a.x + t * dx, a.y + t * dy);
        // Positions are compared along the larger coordinate extent, so a vertical or nearly
        // vertical segment is judged by y rather than by an almost constant x.
        bool xdom = std::fabs(a.x - b.x) > std::fabs(a.y - b.y);
        T fa = xdom ? f.x - a.x : f.y - a.y;
        T fb = xdom ? f.x - b.x : f.y - b.y;
        // fa and fb of one sign put the projection beyond an end, and the foot then snaps to the
        // end nearer f. For a = (0, 0), b = (10, 0) and q = (15, 3): t = 1.5, f = (15, 0), fa =
        // 15, fb = 5, so f becomes b and the distance is 3.
        if ((fa > 0 && fb > 0) || (fa < 0 && fb < 0)) f = std::fabs(fb) > std::fabs(fa) ? a : b;
    }
    if (foot) *foot = f;
    // When the guard above fails, f is still a, so q is measured to the start.
    return Distance(q, f);
}

template <class T>
int ClosestEdgePoint(const CPt2D<T>* pts, int n, bool closed, const CPt2D<T>& q, CPt2D<T>* foot, double* dist)
{
    if (n <= 0) return -1;
    // Seeding with the distance to pts[0] makes n = 1, where the loop measures no edge, answer
    // that vertex.
    double best_d = Distance(q, pts[0]);
    CPt2D<T> best_f = pts[0];
    int best = 0;
    for (int i = 0; i < n; ++i) {
        int j = i + 1;
        if (j >= n) {
            // Ends the walk after the last open edge; a closed ring wraps once to the edge (n-1,
            // 0), but a single vertex never does.
            if (!closed || n == 1) break;
            j = 0;
        }
        CPt2D<T> f;
        double d = DistPtSeg(q, CLine2D<T>(pts[i], pts[j]), &f);
        // The strict comparison keeps the first of equally near edges.
        if (d < best_d) {
            best_d = d;
            best_f = f;
            best = i;
        }
    }
    *foot = best_f;
    *dist = best_d;
    // best is the start index i of the edge, never the wrapped j.
    return best;
}

template <class T> int GetEdgePoint(const CPt2D<T>* pts, int n, double s, CPt2D<T>* out)
{
    // A NaN s would pass no length comparison, so it is rejected first; s = 0 answers pts[0] in
    // either direction.
    if (n <= 0 || std::isnan(s)) return -1;
    if (s == 0) {
        *out = pts[0];
        return 0;
    }
    const bool back = s < 0;
    // Backward walks cover the same edge lengths, so both directions compare against |s|.
    const double target = std::fabs(s);
    double acc = 0;
    for (int k = 0; k < n; ++k) {
        // Forward edge k runs from pts[k]; backward edge k from pts[n-k] (pts[0]
        // first) to pts[n-1-k].
        int ip = back ? (n - k) % n : k;
        int iq = back ? n - 1 - k : (k + 1) % n;
        const CPt2D<T>&p = pts[ip], &q = pts[iq];
        double len = Distance(q, p);
        acc += len;
        // acc is the arc length to the end of edge k; the walk continues until it reaches the
        // target.
        if (acc < target) continue;
        // An exact hit answers the edge's end vertex, which on a forward walk over the closing
        // edge wraps to index 0.
        if (acc == target) {
            *out = q;
            return iq;
        }
        // r is how far into edge k the target lies. For a unit square (n = 4) and s = 1.5, edge 0
        // leaves acc = 1 and edge 1 brings it to 2, so r = 0.5, the point is halfway from pts[1]
        // to pts[2], and 1 is returned.
        double r = target - (acc - len);
        if (len == 0) {
            *out = CPt2D<T>(CoordCast<T>((static_cast<double>(p.x) + static_cast<double>(q.x)) * 0.5),
                            CoordCast<T>((static_cast<double>(p.y) + static_cast<double>(q.y)) * 0.5));
        } else {
            // f is the fraction of edge k that has been covered.
            double f = r / len;
            *out = CPt2D<T>(CoordCast<T>(static_cast<double>(p.x) + f * static_cast<double>(q.x - p.x)),
                            CoordCast<T>(static_cast<double>(p.y) + f * static_cast<double>(q.y - p.y)));
        }
        // A backward edge runs from pts[n-k] to pts[n-1-k], so its start vertex in forward order
        // is iq.
        return back ? iq : ip;
    }
    // Reached when |s| is longer than the closed polyline.
    return -1;
}

template <class T, class U> int ClosestPoint(const CPt2D<T>* pts, int n, const CPt2D<U>& q, double* d2)
{
    // With n <= 0 the loop is skipped and index 0 comes back with kMaxDouble.
    int best = 0;
    double best_d = kMaxDouble;
    for (int i = 0; i < n; ++i) {
        double d;
        if constexpr (std::is_integral_v<T>) {
            // Integer differences are widened to 64 bits before squaring so the squares cannot
            // overflow int.
            long long dx = static_cast<long long>(pts[i].x) - q.x,
                      dy = static_cast<long long>(pts[i].y) - q.y;
            d = static_cast<double>(dx * dx + dy * dy);
        } else {
            T dx = pts[i].x - q.x, dy = pts[i].y - q.y;
            d = static_cast<double>(dx * dx + dy * dy);
        }
        // <= lets a later, equally near point replace an earlier one, so the last one wins.
        if (d <= best_d) {
            best_d = d;
            best = i;
        }
    }
    if (d2) *d2 = best_d;
    return best;
}

template <class T> CKDNode<T, 2>* ConstructKDTree(const CPt2D<T>* pts, int n)
{
    if (n <= 0) return nullptr;
    // Each entry carries its position in pts as id, which is what the tree's searches report back.
    std::vector<SIdPt<T, 2>> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[i].id = i;
        v[i].pt[0] = pts[i].x;
        v[i].pt[1] = pts[i].y;
    }
    // Builds over the whole vector, entries 0 through n-1.
    return CKDNode<T, 2>::ConstructKDTree(nullptr, v, 0, n - 1, 0);
}

template <class T> double ClosestPointPair(const CPt2D<T>* pts, int n, int* i, int* j)
{
    *i = 0;
    *j = 0;
    // Below two points no tree is built and both indices stay 0.
    if (n < 2) return 0;
    CKDNode<T, 2>* root = ConstructKDTree(pts, n);
    double best = kMaxDouble;
    std::vector<int> ids;
    std::vector<double> d2;
    for (int k = 0; k < n; ++k) {
        ids.clear();
        d2.clear();
        T q[2] = {pts[k].x, pts[k].y};
        // Asks the tree for the 2 entries nearest pts[k], with their ids and squared distances;
        // got is the number of entries returned.
        int got = root->ClosestPoints(q, 2, &ids, &d2);
        // With coincident points the query point itself need not come first,
        // so the pair partner is the nearest entry with another id.
        for (int e = 0; e < got; ++e) {
            if (ids[e] == k) continue;
            // Each pair can be met from both ends; the strict comparison keeps the query that
            // found it first.
            if (d2[e] < best) {
                best = d2[e];
                *i = k;
                *j = ids[e];
            }
            // Only the first entry with another id is weighed for each query.
            break;
        }
    }
    // ConstructKDTree leaves the root to the caller, so it is deleted here.
    delete root;
    return best;
}

template <class T, class U> int PointInPolygon(const CPt2D<U>& q, const CPt2D<T>* poly, int n)
{
    if (n <= 0) return 0;
    // The copies in the polygon's type serve the exact vertex match; the double copies serve the
    // crossing test, so an int point against a float polygon keeps its exact value there.
    const T qx = static_cast<T>(q.x), qy = static_cast<T>(q.y);
    const double dqx = static_cast<double>(q.x), dqy = static_cast<double>(q.y);
    int r = 0, l = 0;
    for (int i = 0; i < n; ++i) {
        const CPt2D<T>& a = poly[i];
        const CPt2D<T>& b = poly[i + 1 < n ? i + 1 : 0];
        // Every vertex starts one edge, so this check meets each vertex once.
        if (a.x == qx && a.y == qy) return 3;
        // Repeated vertices form zero-length edges, which are skipped.
        if (a == b) continue;
        // right holds when exactly one end lies strictly above the horizontal through q, left when
        // exactly one lies strictly below; either one makes a.y differ from b.y, so the division
        // below never divides by zero.
        bool right = (a.y > qy) != (b.y > qy);
        bool left = (a.y < qy) != (b.y < qy);
        if (!right && !left) continue;
        double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
        // x is where the edge meets the horizontal line through q.
        double x = ax + (static_cast<double>(b.x) - ax) * (dqy - ay) / (static_cast<double>(b.y) - ay);
        // r counts crossings of the ray to the right of q, l crossings of the ray to the left.
        if (right && x > dqx) ++r;
        if (left && x < dqx) ++l;
    }
    // A point strictly inside or outside sees the same parity on both rays; the parities differ
    // when q lies on an edge, since a crossing at x equal to q's own x is counted by neither ray.
    if ((r & 1) != (l & 1)) return 2;
    return (r & 1) ? 1 : 0;
}

template <class T> int LineInPolygon(const CLine2D<T>& seg, const CPt2D<T>* poly, int n)
{
    // Both end codes are computed first; the crossing search runs only if LineInPolygonFrom calls
    // the lambda.
    return LineInPolygonFrom(PointInPolygon<T, T>(seg.start, poly, n), PointInPolygon<T, T>(seg.end, poly, n),
                             [&] { return IntsecLnPyNear(seg, poly, n, true, nullptr, 0); });
}

template <class T> int RectInPolygon(const CRect<T>& rc, const CPt2D<T>* poly, int n)
{
    // Each side of the rectangle is tested as a segment against the same polygon.
    return RectInPolygonFrom(rc, [poly, n](const CLine2D<T>& side) { return LineInPolygon(side, poly, n); });
}

// Explicit instantiations: only these type combinations can be linked from other files.
template double DistPtLn<int>(const CPt2D<int>&, double, double, double);
template double DistPtLn<float>(const CPt2D<float>&, double, double, double);
template double DistPtLn<double>(const CPt2D<double>&, double, double, double);
template CPt2D<double> PerpendicularFoot<double>(const CPt2D<double>&, double, double, double);
template CPt2D<int> MidPoint<int>(const CPt2D<int>&, const CPt2D<int>&);
template CPt2D<float> MidPoint<float>(const CPt2D<float>&, const CPt2D<float>&);
template CPt2D<double> MidPoint<double>(const CPt2D<double>&, const CPt2D<double>&);
template double DistPtSeg<float>(const CPt2D<float>&, const CLine2D<float>&, CPt2D<float>*);
template double DistPtSeg<double>(const CPt2D<double>&, const CLine2D<double>&, CPt2D<double>*);
template int ClosestEdgePoint<float>(const CPt2D<float>*, int, bool, const CPt2D<float>&, CPt2D<float>*,
                                     double*);
template int ClosestEdgePoint<double>(const CPt2D<double>*, int, bool, const CPt2D<double>&, CPt2D<double>*,
                                      double*);
template int GetEdgePoint<float>(const CPt2D<float>*, int, double, CPt2D<float>*);
template int GetEdgePoint<double>(const CPt2D<double>*, int, double, CPt2D<double>*);
template int ClosestPoint<int, int>(const CPt2D<int>*, int, const CPt2D<int>&, double*);
template int ClosestPoint<float, float>(const CPt2D<float>*, int, const CPt2D<float>&, double*);
template int ClosestPoint<double, double>(const CPt2D<double>*, int, const CPt2D<double>&, double*);
template CKDNode<int, 2>* ConstructKDTree<int>(const CPt2D<int>*, int);
template CKDNode<float, 2>* ConstructKDTree<float>(const CPt2D<float>*, int);
template CKDNode<double, 2>* ConstructKDTree<double>(const CPt2D<double>*, int);
template double ClosestPointPair<float>(const CPt2D<float>*, int, int*, int*);
template int PointInPolygon<int, int>(const CPt2D<int>&, const CPt2D<int>*, int);
template int PointInPolygon<float, float>(const CPt2D<float>&, const CPt2D<float>*, int);
template int PointInPolygon<double, double>(const CPt2D<double>&, const CPt2D<double>*, int);
template int PointInPolygon<float, int>(const CPt2D<int>&, const CPt2D<float>*, int);
template int PointInPolygon<double, int>(const CPt2D<int>&, const CPt2D<double>*, int);
template int LineInPolygon<int>(const CLine2D<int>&, const CPt2D<int>*, int);
template int LineInPolygon<float>(const CLine2D<float>&, const CPt2D<float>*, int);
template int LineInPolygon<double>(const CLine2D<double>&, const CPt2D<double>*, int);
template int RectInPolygon<int>(const CRect<int>&, const CPt2D<int>*, int);
template int RectInPolygon<float>(const CRect<float>&, const CPt2D<float>*, int);
template int RectInPolygon<double>(const CRect<double>&, const CPt2D<double>*, int);

} // namespace VOQ
