#include "voq/geometry3d/ConvexHull3D.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>

#include "voq/geometry3d/detail/Orient3D.h"

namespace VOQ {

namespace {

// Quickhull over the distinct points with full conflict lists: every face
// keeps all points that see it, and the point farthest from a face goes in
// next (of equally far points the greatest in x, then y, then z). Such a
// point is a corner of the final hull, so points on its faces or edges never
// become vertices, whatever the input order, provided the distances are
// compared exactly: rounded volumes of points equally far (points of a
// plane parallel to the face) differ by rounding and may put a point inside
// a face or an edge first. Near ties are therefore settled exactly
// (detail::Det3), and so are the maxima that pick the start's corners. The
// faces a new point sees are found by walking from the face it was taken
// from, replaced by a cone over their horizon, and each cone face takes the
// points of the two faces that met at its horizon edge that see it (no
// other point can). The start is a tetrahedron of four hull corners in
// index order, built as a double-sided triangle of the first three and a
// cone to the fourth, so a hull of four points lists its faces as the
// construction point by point in input order did.
//
// Whether a point sees a face is decided by an orientation test with an
// exact sign (detail/Orient3D.h), so the hull stays convex and its horizons
// single loops whatever the rounding; a rounded test lets a point see a face
// of a sliver wrongly, after which faces of no area turn across the hull
// and points are left far outside it. The exact hull may still hold a
// triangle whose corners are in line up to rounding (points of a straight
// run that rounding bends), which has no usable normal. Its middle corner
// lies within rounding of the side between the other two, so it is left
// out: at once when it is the point going in, else by building the hull
// again without it. Every point left out lies within rounding of the hull;
// which of such points in line go can depend on the order they come in.
template <class T> class CHullBuilder {
public:
    CHullBuilder(const CPt3D<T>* pts, int n) : m_pts(pts), m_n(n), m_w(pts) {}

    // Builds the hull; false when the points lie in one plane, or on one
    // line up to rounding, or the topology breaks.
    bool Build();
    void Write(std::vector<int>* out) const;
    int FaceCount() const { return m_alive; }

private:
    // The greatest of values offered one by one with its point (of equal
    // values the point Before), and the next greatest value.
    struct SBest {
        int p = -1;
        double v = -HUGE_VAL, next = -HUGE_VAL;
    };
    struct SFace {
        int v[3];
        int nb[3] = {-1, -1, -1}; // nb[e]: the face across edge v[e] -> v[e + 1]
        bool alive = true;
        SBest far; // of the points filed, by rounded distance (-VolumeSign)
        std::vector<int> outside;
    };

    // One quickhull pass over the candidates.
    bool Run(const std::vector<int>& cand);
    bool FindSimplex(const std::vector<int>& cand, int* corner) const;
    // A point's working coordinates, in double: its own, or for double
    // points far from 1 in size, scaled by a power of two.
    struct SXYZ {
        double c[3];
    };
    SXYZ Q(int i) const
    {
        const CPt3D<T>& p = m_w[i];
        return {{static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)}};
    }
    // The orientation of the face's corners and p, exact in sign: negative
    // when p sees the face.
    double VolumeSign(const SFace& f, int p) const;
    // The largest component of (b - a) x (c - a) in double.
    double Spread(int a, int b, int c) const;
    // Whether the triangle has no area in double: the cross product from one
    // of its corners is 0.
    bool Flat(int a, int b, int c) const;
    // Of three points in line, the one between the other two: the corner
    // opposite the longest side.
    int Middle(int a, int b, int c) const;
    int AddFace(int a, int b, int c);
    // Files point p under face f when it sees f.
    void File(int f, int p);
    // Whether p ranks before q as the farthest point of a face, at equal
    // distance: the greater in x, then y, then z (working coordinates).
    bool Before(int p, int q) const;
    // The sign of VolumeSign(f, p) less VolumeSign(f, q), exact: negative
    // when p lies farther out.
    int CompareVolumes(const SFace& f, int p, int q) const;
    void Offer(SBest* best, int p, double v) const;
    template <class V, class C>
    int Settle(const SBest& best, const std::vector<int>& cand, V value, double err, C compare) const;
    // The point farthest outside face f, exactly, of equally far points the
    // one Before. Filing keeps the farthest by rounded distances, which is
    // cheap; only when others lie within rounding of it are they compared
    // exactly, and only for the face whose point goes in.
    int Farthest(const SFace& f) const;
    bool AddPoint(int f);
    bool Balanced() const;

    const CPt3D<T>* m_pts;
    int m_n;
    std::vector<CPt3D<T>> m_scaled;
    const CPt3D<T>* m_w; // the points, or their scaled copy
    double m_sure = 0;   // a bound on the orientation's rounding for all points
    std::vector<SFace> m_faces;
    int m_alive = 0;
    std::vector<int> m_mark, m_startOf, m_stack, m_filed;
    std::vector<char> m_inserted;
    int m_round = 0;
    // Hull corners found in line with two others, to leave out next pass.
    std::vector<int> m_drop;
    std::vector<char> m_dropped;
    // m_keep[i] == m_pass: point i vouches for one left out this pass (the
    // passes are few).
    std::vector<signed char> m_keep;
    int m_pass = 0;
};

template <class T> bool Finite3(const CPt3D<T>& p)
{
    return std::isfinite(static_cast<double>(p.x)) && std::isfinite(static_cast<double>(p.y)) &&
           std::isfinite(static_cast<double>(p.z));
}

template <class T> void CHullBuilder<T>::Offer(SBest* best, int p, double v) const
{
    if (best->p < 0 || v > best->v || (v == best->v && Before(p, best->p))) {
        best->next = best->v;
        best->p = p;
        best->v = v;
    } else {
        best->next = std::max(best->next, v);
    }
}

// Of the candidates, the one with the greatest exact value, of equal
// values the one ranked first by Before. best holds the greatest of their
// values rounded by value(p), each within err of the exact one; when the
// next lies more than 2 err below it (3 err with room for rounding), its
// point is the one. Else only those within that of it can be greatest, and
// compare(p, q), the sign of the exact value of p less that of q, decides.
template <class T>
template <class V, class C>
int CHullBuilder<T>::Settle(const SBest& best, const std::vector<int>& cand, V value, double err,
                            C compare) const
{
    const double floor = best.v - 3 * err;
    if (!(best.next >= floor)) return best.p;
    int top = -1;
    for (const int p : cand) {
        if (!(value(p) >= floor)) continue;
        const int s = top < 0 ? 1 : compare(p, top);
        if (s > 0 || (s == 0 && Before(p, top))) top = p;
    }
    return top;
}

// Four corners of the hull that span a volume: the least point in x, then
// y, then z; the point farthest from it along the axis where the points
// reach farthest from it; the point farthest from the line through both in
// the component of the cross product that reaches farthest; the point
// farthest from the plane through the three. The three maxima are of
// linear measures taken exactly (rounded values pick the measure and
// narrow the candidates), of equal values the greatest point in x, y, z:
// such a point is a corner of the hull, where a maximum by rounded values
// may lie inside a face or an edge of it. False when the points lie on one
// line up to rounding or exactly in one plane. The four are returned in
// index order.
template <class T> bool CHullBuilder<T>::FindSimplex(const std::vector<int>& cand, int* corner) const
{
    if (cand.size() < 4) return false;
    int i = cand[0];
    for (int c : cand)
        if (Before(i, c)) i = c;
    const SXYZ QA = Q(i);
    const double* A = QA.c;

    // The greatest and least point along each axis, exactly; of those, the
    // one farthest from the least point.
    SBest ends[3][2];
    for (int c : cand) {
        const SXYZ QP = Q(c);
        for (int k = 0; k < 3; ++k) {
            Offer(&ends[k][0], c, QP.c[k]);
            Offer(&ends[k][1], c, -QP.c[k]);
        }
    }
    double reach = 0;
    int j = -1;
    for (int k = 0; k < 3; ++k)
        for (int w = 0; w < 2; ++w) {
            const double d = w == 0 ? ends[k][0].v - A[k] : ends[k][1].v + A[k];
            if (d > reach) {
                reach = d;
                j = ends[k][w].p;
            }
        }
    if (j < 0) return false;

    // Farthest from the line: the component of (B - A) x (P - A) greatest
    // in size over all points, taken that way.
    const SXYZ QB = Q(j);
    const double* B = QB.c;
    const double u[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const auto cross = [&](int c, int k) {
        const SXYZ QP = Q(c);
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        return u[k1] * (QP.c[k2] - A[k2]) - u[k2] * (QP.c[k1] - A[k1]);
    };
    SBest along[3][2];
    for (int c : cand)
        for (int k = 0; k < 3; ++k) {
            const double d = cross(c, k);
            Offer(&along[k][0], c, d);
            Offer(&along[k][1], c, -d);
        }
    int comp = 0, way = 0;
    for (int k = 0; k < 3; ++k)
        for (int w = 0; w < 2; ++w)
            if (along[k][w].v > along[comp][way].v) {
                comp = k;
                way = w;
            }
    // The cross product's rounding error is below 8 * 2^-53 of the product
    // of the sides' largest components: a third point within that of the
    // line, the farthest one, leaves all points in line up to rounding.
    const SBest& line = along[comp][way];
    if (!(line.v > 0)) return false;
    const SXYZ QK = Q(line.p);
    const double side = std::max({std::abs(u[0]), std::abs(u[1]), std::abs(u[2])}),
                 other =
                     std::max({std::abs(QK.c[0] - A[0]), std::abs(QK.c[1] - A[1]), std::abs(QK.c[2] - A[2])});
    if (!(line.v > 0x1.0001p-50 * side * other)) return false;
    // The sides are at most reach in every component; the component of
    // (B - A) x (P - Q) is the determinant of the rows B - A, P - Q and the
    // axis.
    const double sign = way == 0 ? 1 : -1;
    CPt3D<T> origin(0, 0, 0), unit(0, 0, 0);
    (comp == 0 ? unit.x : comp == 1 ? unit.y : unit.z) = 1;
    const int k = Settle(
        line, cand, [&](int p) { return sign * cross(p, comp); }, 0x1p-48 * reach * reach,
        [&](int p, int q) {
            const double d = sign * detail::Det3(m_w[j], m_w[i], m_w[p], m_w[q], unit, origin);
            return (d > 0) - (d < 0);
        });

    // Farthest from the plane, on the side where the points reach farthest.
    SFace f;
    f.v[0] = i;
    f.v[1] = j;
    f.v[2] = k;
    SBest sides[2];
    for (int c : cand) {
        const double d = VolumeSign(f, c);
        Offer(&sides[0], c, d);
        Offer(&sides[1], c, -d);
    }
    way = sides[1].v > sides[0].v ? 1 : 0;
    if (!(sides[way].v > 0)) return false;
    const int vs = way == 0 ? 1 : -1;
    const int m = Settle(
        sides[way], cand, [&](int p) { return vs * VolumeSign(f, p); }, m_sure,
        [&](int p, int q) { return vs * CompareVolumes(f, p, q); });
    int q[4] = {i, j, k, m};
    std::sort(q, q + 4);
    std::copy(q, q + 4, corner);
    return true;
}

template <class T> int CHullBuilder<T>::CompareVolumes(const SFace& f, int p, int q) const
{
    const CPt3D<T>&a = m_w[f.v[0]], &b = m_w[f.v[1]], &c = m_w[f.v[2]];
    const double d = detail::Det3(b, a, c, a, m_w[q], m_w[p]);
    return (d > 0) - (d < 0);
}

template <class T> int CHullBuilder<T>::Farthest(const SFace& f) const
{
    // Points gone in or left out count for nothing.
    return Settle(
        f.far, f.outside, [&](int p) { return m_inserted[p] ? -HUGE_VAL : -VolumeSign(f, p); }, m_sure,
        [&](int p, int q) { return -CompareVolumes(f, p, q); });
}

template <class T> double CHullBuilder<T>::VolumeSign(const SFace& f, int p) const
{
    return detail::Orient3D(m_w[f.v[0]], m_w[f.v[1]], m_w[f.v[2]], m_w[p], m_sure);
}

template <class T> double CHullBuilder<T>::Spread(int a, int b, int c) const
{
    const SXYZ QA = Q(a), QB = Q(b), QC = Q(c);
    const double *A = QA.c, *B = QB.c, *C = QC.c;
    const double ux = B[0] - A[0], uy = B[1] - A[1], uz = B[2] - A[2];
    const double wx = C[0] - A[0], wy = C[1] - A[1], wz = C[2] - A[2];
    return std::max({std::abs(uy * wz - uz * wy), std::abs(uz * wx - ux * wz), std::abs(ux * wy - uy * wx)});
}

template <class T> bool CHullBuilder<T>::Flat(int a, int b, int c) const
{
    // The products from the three corners differ by rounding only, far
    // below 2^-30 of the sides' sizes: one well clear of that needs no other.
    const SXYZ QA = Q(a), QB = Q(b), QC = Q(c);
    const double *A = QA.c, *B = QB.c, *C = QC.c;
    const double size = std::max({std::abs(B[0] - A[0]), std::abs(B[1] - A[1]), std::abs(B[2] - A[2]),
                                  std::abs(C[0] - A[0]), std::abs(C[1] - A[1]), std::abs(C[2] - A[2])});
    const double s = Spread(a, b, c);
    if (s > 0x1p-30 * size * size) return false;
    return !(s > 0 && Spread(b, c, a) > 0 && Spread(c, a, b) > 0);
}

template <class T> int CHullBuilder<T>::Middle(int a, int b, int c) const
{
    const auto len2 = [this](int p, int q) {
        const SXYZ P = Q(p), R = Q(q);
        const double dx = P.c[0] - R.c[0], dy = P.c[1] - R.c[1], dz = P.c[2] - R.c[2];
        return dx * dx + dy * dy + dz * dz;
    };
    const double ab = len2(a, b), bc = len2(b, c), ca = len2(c, a);
    if (ab >= bc && ab >= ca) return c;
    return bc >= ca ? a : b;
}

template <class T> int CHullBuilder<T>::AddFace(int a, int b, int c)
{
    SFace f;
    f.v[0] = a;
    f.v[1] = b;
    f.v[2] = c;
    m_faces.push_back(std::move(f));
    ++m_alive;
    m_mark.push_back(0);
    return static_cast<int>(m_faces.size()) - 1;
}

template <class T> bool CHullBuilder<T>::Before(int p, int q) const
{
    const CPt3D<T>&a = m_w[p], &b = m_w[q];
    if (a.x != b.x) return a.x > b.x;
    if (a.y != b.y) return a.y > b.y;
    return a.z > b.z;
}

template <class T> void CHullBuilder<T>::File(int fi, int p)
{
    SFace& f = m_faces[fi];
    const double vol = VolumeSign(f, p);
    if (!(vol < 0)) return;
    if (f.outside.empty()) f.far = SBest();
    Offer(&f.far, p, -vol);
    f.outside.push_back(p);
}

// Inserts the point farthest from face f0. False when the horizon is not a
// single loop (rounding has made the visible faces inconsistent).
template <class T> bool CHullBuilder<T>::AddPoint(int f0)
{
    const int p = m_faces[f0].far.p;
    m_inserted[p] = 1;
    ++m_round;
    // m_mark: round * 2 for a visible face, round * 2 + 1 for one that is not.
    const int seen = 2 * m_round, hidden = 2 * m_round + 1;
    std::vector<int> visible{f0};
    m_mark[f0] = seen;
    for (size_t i = 0; i < visible.size(); ++i) {
        const int f = visible[i];
        for (int e = 0; e < 3; ++e) {
            const int g = m_faces[f].nb[e];
            if (m_mark[g] != seen && m_mark[g] != hidden) {
                const bool sees = VolumeSign(m_faces[g], p) < 0;
                m_mark[g] = sees ? seen : hidden;
                if (sees) visible.push_back(g);
            }
        }
    }
    std::vector<int> horizon; // face * 3 + edge, seen from the visible side
    for (const int f : visible)
        for (int e = 0; e < 3; ++e)
            if (m_mark[m_faces[f].nb[e]] != seen) horizon.push_back(3 * f + e);

    // The visible faces of a convex hull meet the rest in one loop (each
    // vertex starts one edge, and following the edges from any of them comes
    // round through all); exact tests keep it so.
    {
        bool loop = true;
        size_t c = 0;
        for (; c < horizon.size(); ++c) {
            const int a = m_faces[horizon[c] / 3].v[horizon[c] % 3];
            if (m_startOf[a] >= 0) {
                loop = false;
                break;
            }
            m_startOf[a] = static_cast<int>(c);
        }
        if (loop) {
            size_t steps = 0;
            int at = horizon.empty() ? -1 : 0;
            while (at >= 0 && steps <= horizon.size()) {
                ++steps;
                const int h = horizon[static_cast<size_t>(at)];
                const int b = m_faces[h / 3].v[(h % 3 + 1) % 3];
                at = m_startOf[b];
                if (at == 0) break;
            }
            loop = at == 0 && steps == horizon.size();
        }
        for (size_t d = 0; d < c; ++d) m_startOf[m_faces[horizon[d] / 3].v[horizon[d] % 3]] = -1;
        if (!loop) return false;
    }

    // A horizon edge in line with p up to rounding would give a cone face
    // without a usable normal. When p lies between the edge's ends, it is
    // left out, and the face goes back on the stack for its other points;
    // else the end between the other end and p is left out next pass. The
    // two corners that vouch for a point left out stay in that pass: two
    // points nearly at one place (closer than the rounding of their
    // differences to others) are each the middle of some such triangle, and
    // leaving out both would lose a corner of the hull. A triangle with a
    // corner already going is gone next pass and needs nothing.
    std::vector<int> flat; // the horizon edges in line with p, each as its two ends
    for (int h : horizon) {
        const int a = m_faces[h / 3].v[h % 3], b = m_faces[h / 3].v[(h % 3 + 1) % 3];
        if (!Flat(a, b, p)) continue;
        if (Middle(a, b, p) == p) {
            m_stack.push_back(f0);
            return true;
        }
        flat.push_back(a);
        flat.push_back(b);
    }
    for (size_t e = 0; e < flat.size(); e += 2) {
        const int a = flat[e], b = flat[e + 1], mid = Middle(a, b, p);
        if (!m_dropped[a] && !m_dropped[b] && m_keep[mid] != m_pass) {
            m_dropped[mid] = 1;
            m_drop.push_back(mid);
            for (const int q : {a, b, p})
                if (q != mid) m_keep[q] = static_cast<signed char>(m_pass);
        }
    }

    std::vector<int> cone;
    cone.reserve(horizon.size());
    bool ok = true;
    for (int h : horizon) {
        const int f = h / 3, e = h % 3;
        const int a = m_faces[f].v[e], b = m_faces[f].v[(e + 1) % 3], g = m_faces[f].nb[e];
        const int nf = AddFace(a, b, p);
        cone.push_back(nf);
        m_faces[nf].nb[0] = g;
        SFace& G = m_faces[g];
        for (int k = 0; k < 3; ++k)
            if (G.v[k] == b && G.v[(k + 1) % 3] == a) G.nb[k] = nf;
        if (m_startOf[a] >= 0) ok = false;
        m_startOf[a] = nf;
    }
    for (int nf : cone) {
        const int g = m_startOf[m_faces[nf].v[1]];
        if (g < 0) {
            ok = false;
            continue;
        }
        m_faces[nf].nb[1] = g;
        m_faces[g].nb[2] = nf;
    }
    for (int nf : cone) m_startOf[m_faces[nf].v[0]] = -1;
    if (!ok) return false;

    // A point that sees cone face (a, b, p) saw one of the two faces that
    // met at edge a-b.
    for (size_t c = 0; c < cone.size(); ++c) {
        const int nf = cone[c], f = horizon[c] / 3, g = m_faces[nf].nb[0];
        for (int side : {f, g}) {
            for (int q : m_faces[side].outside) {
                if (m_inserted[q] || m_filed[q] == nf) continue;
                m_filed[q] = nf;
                File(nf, q);
            }
        }
    }
    for (int f : visible) {
        SFace& F = m_faces[f];
        F.alive = false;
        --m_alive;
        std::vector<int>().swap(F.outside);
    }
    for (int nf : cone)
        if (!m_faces[nf].outside.empty()) m_stack.push_back(nf);
    return true;
}

template <class T> bool CHullBuilder<T>::Balanced() const
{
    std::vector<char> used(static_cast<size_t>(m_n), 0);
    size_t V = 0, F = 0;
    for (size_t f = 0; f < m_faces.size(); ++f) {
        const SFace& face = m_faces[f];
        if (!face.alive) continue;
        ++F;
        for (int e = 0; e < 3; ++e) {
            const int g = face.nb[e];
            if (g < 0 || !m_faces[g].alive) return false;
            if (m_faces[g].nb[0] != static_cast<int>(f) && m_faces[g].nb[1] != static_cast<int>(f) &&
                m_faces[g].nb[2] != static_cast<int>(f))
                return false;
            if (!used[face.v[e]]) {
                used[face.v[e]] = 1;
                ++V;
            }
        }
    }
    // V - E + F = 2 with E = 3F / 2.
    return F + 4 == 2 * V;
}

template <class T> bool CHullBuilder<T>::Build()
{
    std::vector<int> order;
    order.reserve(static_cast<size_t>(m_n));
    for (int i = 0; i < m_n; ++i)
        if (Finite3(m_pts[i])) order.push_back(i);

    // The orientation tests are exact while the nonzero coordinates lie
    // between 2^-300 and 2^300 in size. Float points always do. Double
    // points of a size far from 1 are scaled by a power of two, which is
    // exact, so that the largest coordinate lies in [1, 2) (the factor goes
    // in two halves, each a normal double); the largest then lies between
    // 2^-100 and 2^100, and a coordinate below 2^-300 is set to 0. That
    // moves a point by less than 2^-200 of the largest coordinate, far below
    // rounding (the points' span is at least 2^-54 of it, or they lie in one
    // plane), where a coordinate that small would make the products of
    // rounding errors in the exact tests fall below the range of double.
    if (sizeof(T) > sizeof(float)) {
        double big = 0, small = HUGE_VAL; // the largest and smallest nonzero size
        for (int c : order)
            for (const T v : {m_pts[c].x, m_pts[c].y, m_pts[c].z}) {
                const double a = std::abs(static_cast<double>(v));
                big = std::max(big, a);
                if (a > 0) small = std::min(small, a);
            }
        const bool scale = big < 0x1p-100 || big > 0x1p100;
        double s1 = 1, s2 = 1;
        if (scale) {
            int e = 0;
            std::frexp(big, &e);
            s1 = std::ldexp(1.0, (1 - e) / 2);
            s2 = std::ldexp(1.0, 1 - e - (1 - e) / 2);
        }
        const bool flush = small * s1 * s2 < 0x1p-300;
        if (scale || flush) {
            const auto work = [&](T v) {
                const double w = static_cast<double>(v) * s1 * s2;
                return static_cast<T>(std::abs(w) < 0x1p-300 ? 0 : w);
            };
            m_scaled.assign(m_pts, m_pts + m_n);
            for (int c : order) {
                CPt3D<T>& q = m_scaled[static_cast<size_t>(c)];
                q.x = work(q.x);
                q.y = work(q.y);
                q.z = work(q.z);
            }
            m_w = m_scaled.data();
        }
    }

    // Distinct points, in input order; a repeat (in the working coordinates)
    // stands for its first copy.
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const CPt3D<T>&p = m_w[a], &q = m_w[b];
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        if (p.z != q.z) return p.z < q.z;
        return a < b;
    });
    std::vector<char> keep(static_cast<size_t>(m_n), 0);
    for (size_t r = 0; r < order.size(); ++r)
        if (r == 0 || !(m_w[order[r]] == m_w[order[r - 1]])) keep[order[r]] = 1;
    std::vector<int> cand;
    for (int i = 0; i < m_n; ++i)
        if (keep[i]) cand.push_back(i);
    std::vector<int>().swap(order);

    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int c : cand) {
        const SXYZ q = Q(c);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], q.c[k]);
            hi[k] = std::max(hi[k], q.c[k]);
        }
    }
    if (!cand.empty()) m_sure = detail::StaticBound(std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}));

    // Each pass leaves out at least one more point; one to three nearly
    // always suffice, but many points nearly at one place can need more.
    // After nine the hull stands as the last pass built it, exact and
    // closed, unless a face whose corners are in line up to rounding is
    // left: then there is no sound hull to give.
    m_dropped.assign(static_cast<size_t>(m_n), 0);
    m_keep.assign(static_cast<size_t>(m_n), -1);
    for (m_pass = 0;; ++m_pass) {
        m_drop.clear();
        if (!Run(cand)) return false;
        if (m_drop.empty()) return true;
        if (m_pass == 8) {
            for (const SFace& f : m_faces)
                if (f.alive && Flat(f.v[0], f.v[1], f.v[2])) {
                    std::cerr << "[ConvexHull] Points in line up to rounding left a face without area.\n";
                    return false;
                }
            return true;
        }
        cand.erase(std::remove_if(cand.begin(), cand.end(), [this](int c) { return m_dropped[c] != 0; }),
                   cand.end());
    }
}

template <class T> bool CHullBuilder<T>::Run(const std::vector<int>& cand)
{
    m_faces.clear();
    m_alive = 0;
    m_mark.clear();
    m_stack.clear();
    m_round = 0;
    int corner[4];
    if (!FindSimplex(cand, corner)) return false;
    const int i = corner[0], j = corner[1], k = corner[2], m = corner[3];
    // A start without area up to rounding: the farthest points from a line
    // and a plane lie within rounding of them, and so do all the others.
    if (Flat(i, j, k) || Flat(i, j, m) || Flat(j, k, m) || Flat(k, i, m)) return false;
    m_faces.reserve(2 * cand.size() + 8);

    // The double-sided triangle i, j, k, the side that m sees replaced by a
    // cone over its edges i-j, j-k, k-i, each face wound like that side.
    int base, cone[3];
    SFace first;
    first.v[0] = i;
    first.v[1] = j;
    first.v[2] = k;
    if (VolumeSign(first, m) < 0) {
        base = AddFace(k, j, i);
        cone[0] = AddFace(i, j, m);
        cone[1] = AddFace(j, k, m);
        cone[2] = AddFace(k, i, m);
        // base edges: k-j, j-i, i-k
        m_faces[base].nb[0] = cone[1];
        m_faces[base].nb[1] = cone[0];
        m_faces[base].nb[2] = cone[2];
    } else {
        base = AddFace(i, j, k);
        cone[0] = AddFace(j, i, m);
        cone[1] = AddFace(k, j, m);
        cone[2] = AddFace(i, k, m);
        m_faces[base].nb[0] = cone[0];
        m_faces[base].nb[1] = cone[1];
        m_faces[base].nb[2] = cone[2];
    }
    for (int c = 0; c < 3; ++c) {
        SFace& F = m_faces[cone[c]];
        F.nb[0] = base;
        // Edge v1 -> m meets the cone face starting at v1; m -> v0 the one
        // ending at v0.
        for (int d = 0; d < 3; ++d) {
            if (m_faces[cone[d]].v[0] == F.v[1]) F.nb[1] = cone[d];
            if (m_faces[cone[d]].v[1] == F.v[0]) F.nb[2] = cone[d];
        }
    }

    m_inserted.assign(static_cast<size_t>(m_n), 0);
    m_inserted[i] = m_inserted[j] = m_inserted[k] = m_inserted[m] = 1;
    for (int c : cand) {
        if (m_inserted[c]) continue;
        for (int f = 0; f < 4; ++f) File(f, c);
    }
    m_startOf.assign(static_cast<size_t>(m_n), -1);
    m_filed.assign(static_cast<size_t>(m_n), -1);
    for (int f = 3; f >= 0; --f)
        if (!m_faces[f].outside.empty()) m_stack.push_back(f);
    while (!m_stack.empty()) {
        const int f = m_stack.back();
        m_stack.pop_back();
        SFace& F = m_faces[f];
        if (!F.alive || F.outside.empty()) continue;
        if (m_inserted[F.far.p]) {
            // A point gone in, or left out in line with an edge, may stay
            // filed here: refile the rest.
            std::vector<int> rest;
            rest.swap(F.outside);
            for (int q : rest)
                if (!m_inserted[q]) File(f, q);
            if (!m_faces[f].outside.empty()) m_stack.push_back(f);
            continue;
        }
        F.far.p = Farthest(F);
        if (!AddPoint(f)) return false;
    }
    return Balanced();
}

template <class T> void CHullBuilder<T>::Write(std::vector<int>* out) const
{
    out->resize(3 * static_cast<size_t>(m_alive));
    size_t o = 0;
    for (const SFace& f : m_faces)
        if (f.alive)
            for (int v : f.v) (*out)[o++] = v;
}

} // namespace

template <class T> int ConvexHull(const CPt3D<T>* points, int n, std::vector<int>* indices)
{
    indices->clear();
    if (n < 4) return 0;
    try {
        CHullBuilder<T> hull(points, n);
        if (!hull.Build()) return 0;
        hull.Write(indices);
        return hull.FaceCount();
    } catch (const std::bad_alloc&) {
        indices->clear();
        std::cerr << "[ConvexHull] Insufficient memory.\n";
        return 0;
    }
}

template int ConvexHull<float>(const CPt3D<float>*, int, std::vector<int>*);
template int ConvexHull<double>(const CPt3D<double>*, int, std::vector<int>*);

} // namespace VOQ
