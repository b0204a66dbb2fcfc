/*
 * Turns circular arcs, elliptic arcs and DXF bulges into polylines, and cuts closed polygons into
 * open pieces with gaps and lead strokes. ArcSegmentCount sets the vertex count of every arc.
 * AppendBulge recovers a bulge arc's centre and radius for both GenBulgeVertex forms. OpenPolygon
 * walks the edges placing gaps, and both it and GenLeadIO choose the side of a lead with
 * PointInPolygon.
 */
#include "voq/geometry2d/ArcPath.h"

#include <cmath>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

namespace {

using detail::kHalfPi;
using detail::kPi;
using detail::kThreeHalfPi;
using detail::kTwoPi;
// Joints turning by less than this count as straight for the run length.
constexpr double kStraightJoint = 0.17453292519943295;
// More gaps than this on one edge would be a runaway output, not a path.
constexpr double kMaxGapsPerEdge = 1000000;

double Cross(double ux, double uy, double wx, double wy) { return ux * wy - uy * wx; }

double Sgn(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

template <class T> CPt2D<T> Rotated(const CPt2D<T>& p, double a, const CPt2D<T>& c)
{
    CPt2D<T> q(p);
    q.Rotate(a, c);
    return q;
}

// Appends the inner vertices of the bulge arc from p1 to p2; returns their
// number.
template <class T>
int AppendBulge(const CPt2D<T>& p1, const CPt2D<T>& p2, double bulge, std::vector<CPt2D<T>>* out)
{
    // The included angle is four times the arctangent of |bulge|: a bulge of 1 gives theta = pi, a
    // half circle.
    const double theta = 4 * std::atan(std::fabs(bulge));
    if (bulge == 0 || theta == 0 || p1 == p2) return 0;

    const CPt2D<T> mid((p1.x + p2.x) / 2, (p1.y + p2.y) / 2);
    const double h = Distance(p1, p2) / 2;
    CPt2D<T> dir(p2);
    // The chord's perpendicular comes from turning p2 a quarter about the midpoint, one way when
    // (pi - theta) * bulge is positive and the other when it is negative; at theta = pi neither
    // turn happens and dist is about 0.
    const double side = (kPi - theta) * bulge;
    if (side > 0)
        dir.Rotate(kHalfPi, mid);
    else if (side < 0)
        dir.Rotate(kThreeHalfPi, mid);
    // The centre lies h / tan(theta / 2) from the midpoint, and the sign flips past a half turn;
    // e.g. theta = pi/2 and h = 1 put it 1 away, giving r = sqrt(2).
    double dist = theta <= kPi ? h / std::tan(theta / 2) : -h / std::tan(theta / 2);
    if (dist < 0) dist = 0;
    const double dx = dir.x - mid.x, dy = dir.y - mid.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    CPt2D<T> c(mid);
    if (len > 0) c = CPt2D<T>(mid.x + dx / len * dist, mid.y + dy / len * dist);
    const double r = Distance(c, p1);

    const int n = ArcSegmentCount(theta, r);
    if (n <= 1) return 0;
    // The vertices come from turning p1 about the centre in n equal steps signed by the bulge; p1
    // and p2 themselves are not written.
    const double step = Sgn(bulge) * theta / n;
    for (int k = 1; k < n; ++k) out->push_back(Rotated(p1, k * step, c));
    return n - 1;
}

template <class T>
bool LeadsFit(const CPt2D<T>* pts, int n, bool outside, double leadIn, double leadOut, const CPt2D<T>& a,
              const CPt2D<T>& b)
{
    const int want = outside ? 0 : 1;
    if (leadIn > 0 && PointInPolygon(a, pts, n) != want) return false;
    if (leadOut > 0 && PointInPolygon(b, pts, n) != want) return false;
    return true;
}

} // namespace

int ArcSegmentCount(double a, double b)
{
    // Example: a quarter turn (a = pi/2) with radius 10,000 gives 90 by degree and about 157.08 by
    // length, so 158 segments.
    const double deg = std::fabs(a) * 360 / kTwoPi;
    const double len = std::fabs(a) * b / 100;
    double v = deg > len ? deg : len;
    const double most = std::fabs(a) * kArcSegmentsPerTurn / kTwoPi;
    if (v > most) v = most;
    if (!(v > 0)) return 0; // also a NaN
    // Comparing before the int cast keeps huge or infinite values from overflowing it.
    if (v >= kMaxArcSegments) return kMaxArcSegments;
    int k = static_cast<int>(v);
    if (v > k) ++k;
    return k;
}

template <class T>
void EllipseArc(const CPt2D<T>& c, const CPt2D<T>& v, double q, double start, double end,
                std::vector<CPt2D<T>>* out)
{
    // The sweep is reduced, so start 3 and end 1 give 2*pi - 2, while end = start gives no points.
    const double d = detail::ReduceAngle(end - start);
    const int n = ArcSegmentCount(d, std::sqrt(v.x * v.x + v.y * v.y));
    if (n == 0) return;
    out->resize(static_cast<size_t>(n) + 1);
    const double step = d / n;
    double t = start;
    for (int k = 0; k <= n; ++k, t += step) {
        const double cs = std::cos(t), sn = std::sin(t);
        (*out)[k] = CPt2D<T>(c.x + v.x * cs + q * v.y * sn, c.y + v.y * cs - q * v.x * sn);
    }
}

template <class T>
int GenArcVertex(const CPt2D<T>& c, const CPt2D<T>& p0, const CPt2D<T>& pm, const CPt2D<T>& p1,
                 std::vector<CPt2D<T>>* out)
{
    out->clear();
    const double ax = p0.x - c.x, ay = p0.y - c.y;
    const double ex = p1.x - c.x, ey = p1.y - c.y;
    // theta is the signed angle from p0 to p1 about the centre, and phi the signed angle at pm
    // between p0 and p1.
    const double theta = std::atan2(Cross(ax, ay, ex, ey), ax * ex + ay * ey);
    const double sx = p0.x - pm.x, sy = p0.y - pm.y;
    const double tx = p1.x - pm.x, ty = p1.y - pm.y;
    // Both sweeps end at p1, because sgn(theta) * (2*pi - |theta|) and -theta differ by a whole
    // turn; pm only picks the short or long way, e.g. theta = pi/2 with phi of the same sign gives
    // a sweep of 3*pi/2.
    const double phi = std::atan2(Cross(sx, sy, tx, ty), sx * tx + sy * ty);
    // pm on the centre's side of the chord: the long way round.
    const double sweep = phi * theta > 0 ? Sgn(theta) * (kTwoPi - std::fabs(theta)) : -theta;

    const int h = ArcSegmentCount(sweep, std::sqrt(ax * ax + ay * ay));
    if (h > 1) {
        const double step = sweep / h;
        out->reserve(static_cast<size_t>(h));
        CPt2D<T> p(p0);
        for (int k = 1; k < h; ++k) {
            p.Rotate(step, c);
            out->push_back(p);
        }
    }
    out->push_back(p1);
    return static_cast<int>(out->size());
}

template <class T>
int GenBulgeVertex(const CPt2D<T>& p1, const CPt2D<T>& p2, double bulge, std::vector<CPt2D<T>>* out)
{
    out->clear();
    return AppendBulge(p1, p2, bulge, out);
}

template <class T>
int GenBulgeVertex(const std::vector<CPt2D<T>>& pts, const std::vector<double>& bulges,
                   std::vector<CPt2D<T>>* out)
{
    out->clear();
    if (pts.empty() || pts.size() != bulges.size()) return 0;
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        out->push_back(pts[i]);
        // The index (i + 1) % n closes the outline, so the last vertex's bulge arcs back to vertex
        // 0.
        if (bulges[i] != 0) AppendBulge(pts[i], pts[(i + 1) % n], bulges[i], out);
    }
    return static_cast<int>(out->size());
}

template <class T>
int OpenPolygon(const CPt2D<T>* pts, int n, double gap, double maxRun, bool outside, double leadIn,
                double leadOut, std::vector<std::vector<CPt2D<T>>>* out)
{
    out->clear();
    if (!(gap > 0) || !(maxRun > 0)) return 0;
    if (n < 1) return 0;
    const double total = gap + maxRun;
    if (leadIn < 0) leadIn = 0;
    if (leadOut < 0) leadOut = 0;
    const double eps = 0.001 * maxRun > 0 ? 0.001 * maxRun : 0;

    std::vector<CPt2D<T>> piece;
    double run = 0;
    for (int i = 0; i <= n; ++i) {
        const CPt2D<T> q = pts[i < n ? i : 0];
        const double t = piece.empty() ? 0 : Distance(piece.back(), q);
        if (piece.size() >= 2) {
            const double turn = Angle(piece[piece.size() - 2], piece.back(), q);
            // run grows only while pi minus |Angle(...)| stays under kStraightJoint at each joint;
            // any sharper joint restarts it.
            run = kPi - std::fabs(turn) < kStraightJoint ? run + t : 0;
        } else {
            run = 0;
        }

        double gaps = 0, len = 0;
        // Non-finite or runaway edges are kept whole, so one huge edge cannot make the loop below
        // place millions of points.
        if (!std::isfinite(t) || t > kMaxGapsPerEdge * total) {
            piece.push_back(q);
            continue;
        }
        if (t > total) {
            // Fewest gaps b with (t - b gap) / (b + 1) <= maxRun: start at the
            // closed-form estimate and let the exact test settle rounding.
            double b = std::ceil((t - maxRun) / total);
            if (b < 1) b = 1;
            while (b > 1 && (t - (b - 1) * gap) / b <= maxRun) --b;
            while ((t - b * gap) / (b + 1) > maxRun) ++b;
            gaps = b;
            len = (t - b * gap) / (b + 1);
        } else if (t > gap && run > total) {
            gaps = 1;
            len = (t - gap) / 2;
        } else {
            piece.push_back(q);
            continue;
        }

        const CPt2D<T> p = piece.back();
        const double ux = (q.x - p.x) / t, uy = (q.y - p.y) / t;
        for (int k = 1; k <= static_cast<int>(gaps); ++k) {
            // Gap k begins after k runs and k - 1 gaps, at s, and ends at s2 = k (len + gap), one
            // gap further.
            const double s = (k - 1) * gap + k * len;
            const CPt2D<T> x(p.x + ux * s, p.y + uy * s);
            piece.push_back(x);
            double lx = 1, ly = 0;
            if (leadIn > 0 || leadOut > 0) {
                const CPt2D<T>& f = piece[piece.size() - 2];
                const double fx = f.x - x.x, fy = f.y - x.y;
                // (u, w) turned by a quarter: (w, -u).
                const double nl = std::sqrt(fx * fx + fy * fy);
                if (nl > 0) {
                    // The lead direction is the edge turned a quarter. A probe eps past the cut
                    // point tests whether it points to the wanted side, and it is reversed if not;
                    // the lead-in then uses the same direction.
                    lx = fy / nl;
                    ly = -fx / nl;
                }
                const CPt2D<T> probe(x.x + lx * eps, x.y + ly * eps);
                const int code = PointInPolygon(probe, pts, n);
                if ((outside && code != 0) || (!outside && code != 1)) {
                    lx = -lx;
                    ly = -ly;
                }
            }
            if (leadOut > 0) piece.push_back(CPt2D<T>(x.x + lx * leadOut, x.y + ly * leadOut));
            out->push_back(std::move(piece));
            piece.clear();
            const double s2 = k * (len + gap);
            const CPt2D<T> x2(p.x + ux * s2, p.y + uy * s2);
            if (leadIn > 0) piece.push_back(CPt2D<T>(x2.x + lx * leadIn, x2.y + ly * leadIn));
            piece.push_back(x2);
        }
        piece.push_back(q);
        run = 0;
    }

    // The leftover piece ends with pts[0] again, which piece 0 already begins with. That point is
    // dropped and the rest is put in front of piece 0, which then runs across vertex 0; with no
    // gap placed, the leftover is discarded.
    if (!piece.empty()) piece.pop_back();
    if (!out->empty() && !piece.empty()) (*out)[0].insert((*out)[0].begin(), piece.begin(), piece.end());
    return static_cast<int>(out->size());
}

template <class T>
bool GenLeadIO(const CPt2D<T>* pts, int n, bool outside, double leadIn, double leadOut, CPt2D<T>* in,
               CPt2D<T>* outPt)
{
    if ((!(leadIn > 0) && !(leadOut > 0)) || n < 1) return false;
    const CPt2D<T> s = pts[0];
    int prev = -1, next = -1;
    // prev is the last vertex that differs from S and next the first, skipping repeats of S.
    for (int i = n - 1; i >= 1; --i)
        if (pts[i] != s) {
            prev = i;
            break;
        }
    for (int i = 1; i < n; ++i)
        if (pts[i] != s) {
            next = i;
            break;
        }
    if (prev < 0 || next < 0 || pts[prev] == pts[next]) return false;

    const double px = pts[prev].x - s.x, py = pts[prev].y - s.y;
    const double nx = pts[next].x - s.x, ny = pts[next].y - s.y;
    const double angle = std::atan2(Cross(px, py, nx, ny), px * nx + py * ny);
    const double li = leadIn > 0 ? leadIn : 0, lo = leadOut > 0 ? leadOut : 0;
    const double pl = std::sqrt(px * px + py * py), nl = std::sqrt(nx * nx + ny * ny);
    const CPt2D<T> a0(s.x + px / pl * li, s.y + py / pl * li);
    const CPt2D<T> b0(s.x + nx / nl * lo, s.y + ny / nl * lo);

    // Each lead is turned a third of the corner toward the other edge. For a right-angled corner
    // (angle = pi/2), the first try turns by pi/6 and the second by (2*pi - pi/2) / 3 = pi/2 the
    // other way.
    CPt2D<T> a = Rotated(a0, -angle / 3, s), b = Rotated(b0, angle / 3, s);
    if (!LeadsFit(pts, n, outside, leadIn, leadOut, a, b)) {
        const double e = Sgn(angle) * (kTwoPi - std::fabs(angle));
        a = Rotated(a0, e / 3, s);
        b = Rotated(b0, -e / 3, s);
        if (!LeadsFit(pts, n, outside, leadIn, leadOut, a, b)) return false;
    }
    *in = a;
    *outPt = b;
    return true;
}

template void EllipseArc<double>(const CPt2D<double>&, const CPt2D<double>&, double, double, double,
                                 std::vector<CPt2D<double>>*);
template int GenArcVertex<double>(const CPt2D<double>&, const CPt2D<double>&, const CPt2D<double>&,
                                  const CPt2D<double>&, std::vector<CPt2D<double>>*);
template int GenBulgeVertex<double>(const CPt2D<double>&, const CPt2D<double>&, double,
                                    std::vector<CPt2D<double>>*);
template int GenBulgeVertex<double>(const std::vector<CPt2D<double>>&, const std::vector<double>&,
                                    std::vector<CPt2D<double>>*);
template int OpenPolygon<double>(const CPt2D<double>*, int, double, double, bool, double, double,
                                 std::vector<std::vector<CPt2D<double>>>*);
template bool GenLeadIO<double>(const CPt2D<double>*, int, bool, double, double, CPt2D<double>*,
                                CPt2D<double>*);

} // namespace VOQ
