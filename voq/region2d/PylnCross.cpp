/*
 * Finds where two polylines cross and classifies a polyline against a polygon. IntsecPyPy pairs
 * every edge of one with every edge of the other and passes each pair to Intersect. It keeps a
 * meeting only when the returned code marks a crossing, settling touching cases with ChangesSides
 * or CrossAtVertex. PolyInPolygon folds LineInPolygon's answer for each edge into one answer.
 */
#include "voq/region2d/PylnCross.h"

#include <type_traits>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"

namespace VOQ {

namespace {

template <class T> double Dif(T a, T b)
{
    // For int the subtraction runs in long long, so large coordinates of opposite sign (INT_MAX
    // minus -1) cannot overflow before the conversion.
    if constexpr (std::is_same_v<T, int>)
        return static_cast<double>(static_cast<long long>(a) - static_cast<long long>(b));
    else
        return static_cast<double>(a - b);
}

// Side value of x against the line through p towards q.
template <class T> double Side(const CPt2D<T>& p, const CPt2D<T>& q, const CPt2D<T>& x)
{
    return Dif(x.x, p.x) * Dif(q.y, p.y) - Dif(x.y, p.y) * Dif(q.x, p.x);
}

// Whether the polyline changes sides of the line p-q at its vertex i: the
// next vertex and the nearest earlier vertex off the line lie strictly on
// opposite sides. Collinear runs before i are passed over; the first vertex
// of an open polyline has no earlier vertex and never changes sides.
template <class T>
bool ChangesSides(const CPt2D<T>* pts, int n, bool closed, int i, const CPt2D<T>& p, const CPt2D<T>& q)
{
    const int ni = (i + 1 < n) ? i + 1 : 0;
    double sp = 0.0;
    if (closed) {
        // Walks backwards from i - 1, stopping at the next vertex or after n steps, so a ring
        // lying wholly on the line leaves sp at 0 and gives no change.
        int j = (i - 1 + n) % n;
        for (int steps = 0; j != ni && steps < n; ++steps, j = (j - 1 + n) % n) {
            sp = Side(p, q, pts[j]);
            if (sp != 0) break;
        }
    } else {
        for (int j = i - 1; j >= 0; --j) {
            sp = Side(p, q, pts[j]);
            if (sp != 0) break;
        }
    }
    const double sn = Side(p, q, pts[ni]);
    // A zero on either side counts as no change, so merely touching the line is not a crossing.
    return (sn > 0 && sp < 0) || (sn < 0 && sp > 0);
}

} // namespace

template <class T, class U>
int IntsecPyPy(const CPt2D<T>* a, int na, bool closed_a, const CPt2D<U>* b, int nb, bool closed_b,
               typename detail::NonDeduced<std::vector<CPt2D<T>>>::type* pts_out, std::vector<int>* idx_a_out,
               std::vector<int>* idx_b_out)
{
    static_assert(std::is_same_v<T, U>, "both polylines share one coordinate type");
    if (pts_out) pts_out->clear();
    if (idx_a_out) idx_a_out->clear();
    if (idx_b_out) idx_b_out->clear();
    if (na < 1) return 0;
    // An open polyline of n points has n - 1 edges, a closed one n with the edge back to point 0;
    // a single point has none (na = 1 returns 0).
    const int ea = na - 1 + ((closed_a && na != 1) ? 1 : 0);
    const int eb = nb < 1 ? 0 : nb - 1 + ((closed_b && nb > 1) ? 1 : 0);
    int count = 0;
    for (int i = 0; i < ea; ++i) {
        const CPt2D<T>& a0 = a[i];
        const CPt2D<T>& a1 = a[i + 1 < na ? i + 1 : 0];
        const CLine2D<T> ae(a0, a1);
        for (int j = 0; j < eb; ++j) {
            const CPt2D<T>& b0 = b[j];
            const CPt2D<T>& b1 = b[j + 1 < nb ? j + 1 : 0];
            CPt2D<T> p;
            const int code = Intersect(ae, CLine2D<T>(b0, b1), &p);
            bool hit = false;
            // Code 1 counts at once. Codes 3 and 9 count only when a, respectively b, passes to
            // the other side of the other's edge at its own edge's start vertex. Code 11 goes to
            // CrossAtVertex, and other codes are no crossing.
            switch (code) {
            case 1: hit = true; break;
            case 3: hit = ChangesSides(a, na, closed_a, i, b0, b1); break;
            case 9: hit = ChangesSides(b, nb, closed_b, j, a0, a1); break;
            case 11: hit = CrossAtVertex(a, na, closed_a, a + i, b, nb, closed_b, b + j); break;
            default: break;
            }
            if (!hit) continue;
            // The point and both edge indices are pushed together, so the three outputs stay
            // aligned entry by entry.
            if (pts_out) pts_out->push_back(p);
            if (idx_a_out) idx_a_out->push_back(i);
            if (idx_b_out) idx_b_out->push_back(j);
            ++count;
        }
    }
    return count;
}

template <class T> int PolyInPolygon(const CPt2D<T>* pts, int n, bool closed, const CPt2D<T>* poly, int m)
{
    bool any0 = false, any1 = false, anyUndecided = false;
    auto take = [&](const CPt2D<T>& p, const CPt2D<T>& q) {
        const int c = LineInPolygon(CLine2D<T>(p, q), poly, m);
        if (c == 0)
            any0 = true;
        else if (c == 1)
            any1 = true;
        else if (c == -1)
            anyUndecided = true;
        return c;
    };
    for (int i = 0; i + 1 < n; ++i)
        if (take(pts[i], pts[i + 1]) == 2) return 2;
    // Without a vertex there is no closing edge either.
    if (closed && n >= 1 && take(pts[n - 1], pts[0]) == 2) return 2;
    // No decided edge (all -1, or none, as for an open polyline under 2 points) gives -1. Example:
    // answers 1, 1, -1 give 2; 1, 1 give 1; 0, 0 give 0.
    if (!any0 && !any1) return -1;
    if (anyUndecided || (any0 && any1)) return 2;
    return any1 ? 1 : 0;
}

// IntsecPyPy is instantiated for float and double only, PolyInPolygon for int as well.
template int IntsecPyPy<float, float>(const CPt2D<float>*, int, bool, const CPt2D<float>*, int, bool,
                                      std::vector<CPt2D<float>>*, std::vector<int>*, std::vector<int>*);
template int IntsecPyPy<double, double>(const CPt2D<double>*, int, bool, const CPt2D<double>*, int, bool,
                                        std::vector<CPt2D<double>>*, std::vector<int>*, std::vector<int>*);

template int PolyInPolygon<int>(const CPt2D<int>*, int, bool, const CPt2D<int>*, int);
template int PolyInPolygon<float>(const CPt2D<float>*, int, bool, const CPt2D<float>*, int);
template int PolyInPolygon<double>(const CPt2D<double>*, int, bool, const CPt2D<double>*, int);

} // namespace VOQ
