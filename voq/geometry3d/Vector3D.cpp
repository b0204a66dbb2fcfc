/*
 * Implements free 3D vector helpers: dot, cross and scalar products, midpoints, centroids,
 * distances, angles, areas and volumes, normals, rotation matrices, plane and segment
 * intersections, bounding boxes and spheres, nearest-point search and k-d tree building. Most
 * lengths, dot products and distances are accumulated or compared in double through the file-local
 * Len and Dot, even when T is float or int. The functions share no state. IntsecSegPl and
 * IntsecLinePy both reduce to IntsecLinePl, and IntsecLinePy also uses the polygon NormalVector
 * and the 2D PointInPolygon. The templates are defined here, so only the type choices instantiated
 * at the end can be linked from elsewhere.
 */
#include "voq/geometry3d/Vector3D.h"

#include <cfloat>
#include <cmath>

#include "voq/foundation/KDTree.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/detail/Newell.h"

namespace VOQ {

namespace {

// Coordinates are widened to double before squaring, so the squares are never formed in T.
template <class T> double Len(const CPt3D<T>& v)
{
    const double x = v.x, y = v.y, z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Exact comparison with zero and no tolerance, so a tiny float cross product counts as non-zero.
template <class T> bool IsZero(const CPt3D<T>& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// a . b with every coordinate taken to double before multiplying.
template <class T> double Dot(const CPt3D<T>& a, const CPt3D<T>& b)
{
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

// Right-handed cross product formed wholly in T, unlike Dot.
template <class T> CPt3D<T> Cross(const CPt3D<T>& a, const CPt3D<T>& b)
{
    return CPt3D<T>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// c = a b for row-major 3 x 3 matrices, each element summed in T from zero.
template <class T> void Mul3(const T* a, const T* b, T* c)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            T s = 0;
            for (int k = 0; k < 3; ++k) s += a[3 * i + k] * b[3 * k + j];
            c[3 * i + j] = s;
        }
}

// Indices 0, 4 and 8, where i % 4 == 0, are the diagonal of a row-major 3 x 3 matrix.
template <class T> void Identity(T* m)
{
    for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? T(1) : T(0);
}

} // namespace

// ---------------------------------------------------------------- algebra

template <class T> double DotProduct(const CPt3D<T>& a, const CPt3D<T>& b) { return Dot(a, b); }

template <class T> CPt3D<T> CrossProduct(const CPt3D<T>& a, const CPt3D<T>& b) { return Cross(a, b); }

CPt3D<float> operator*(const CPt3D<float>& a, float s) { return CPt3D<float>(a.x * s, a.y * s, a.z * s); }
CPt3D<float> operator*(float s, const CPt3D<float>& a) { return a * s; }
CPt3D<double> operator*(const CPt3D<double>& a, double s) { return CPt3D<double>(a.x * s, a.y * s, a.z * s); }
CPt3D<double> operator*(double s, const CPt3D<double>& a) { return a * s; }

// Scales all six bounds; the argument order is left, top, front, right, bottom, back.
CCube<float> operator*(const CCube<float>& b, float s)
{
    return CCube<float>(b.left * s, b.top * s, b.front * s, b.right * s, b.bottom * s, b.back * s);
}
CCube<float> operator*(float s, const CCube<float>& b) { return b * s; }

// The coordinate sums are formed in T and then halved.
template <class T> CPt3D<T> MidPoint(const CPt3D<T>& a, const CPt3D<T>& b)
{
    const T h = static_cast<T>(0.5);
    return CPt3D<T>((a.x + b.x) * h, (a.y + b.y) * h, (a.z + b.z) * h);
}

// Sums run in double so many float points lose less to rounding; the mean is cast back to T.
template <class T> CPt3D<T> Centroid(const CPt3D<T>* points, int n)
{
    double sx = 0, sy = 0, sz = 0;
    for (int i = 0; i < n; ++i) {
        sx += points[i].x;
        sy += points[i].y;
        sz += points[i].z;
    }
    return CPt3D<T>(static_cast<T>(sx / n), static_cast<T>(sy / n), static_cast<T>(sz / n));
}

template <class T> double Distance(const CPt3D<T>& a, const CPt3D<T>& b) { return Len(a - b); }

// atan2 of the cross product's length against the dot product gives the angle in [0, pi]. For
// example, (1,0,0) and (0,1,0) give cross length 1 and dot 0, so the result is pi/2. A zero vector
// makes both terms 0 and returns 0.
template <class T> double Angle(const CPt3D<T>& u, const CPt3D<T>& v)
{
    const double dot = Dot(u, v);
    const double cross = Len(Cross(u, v));
    if (dot == 0 && cross == 0) return 0.0;
    return std::atan2(cross, dot);
}

// Twice the area of triangle abc: the length of the cross product of the two edges from a.
template <class T> double Area2(const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c)
{
    return Len(Cross(b - a, c - a));
}

// Signed tetrahedron volume, one sixth of the triple product. With a at the origin, b = (1,0,0), c
// = (0,1,0) and d = (0,0,1) it is +1/6; swapping two of b, c and d flips the sign.
template <class T> double Volume(const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c, const CPt3D<T>& d)
{
    return Dot(b - a, Cross(c - a, d - a)) / 6.0;
}

// True only when the cross product is exactly zero in T, which suits the int instance.
template <class T> bool Collinear(const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c)
{
    return IsZero(Cross(b - a, c - a));
}

// ---------------------------------------------------------------- normals

template <class T> CPt3D<T> NormalVector(const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c)
{
    // Right-hand rule over a, b, c. Collinear or repeated points give a zero cross product, which
    // is returned as is.
    const CPt3D<T> n = Cross(b - a, c - a);
    const double len = Len(n);
    if (len > 0)
        return CPt3D<T>(static_cast<T>(n.x / len), static_cast<T>(n.y / len), static_cast<T>(n.z / len));
    return n;
}

// Unit Newell normal of the whole polygon. An n below 1, or sums of zero length, give the zero
// vector.
template <class T> CPt3D<T> NormalVector(const CPt3D<T>* points, int n)
{
    if (n < 1) return CPt3D<T>();
    const CPt3D<double> s = detail::NewellSums(points, n);
    const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    if (len == 0) return CPt3D<T>();
    return CPt3D<T>(static_cast<T>(s.x / len), static_cast<T>(s.y / len), static_cast<T>(s.z / len));
}

// ---------------------------------------------------------------- rotations

template <class T> void RotationMat(double ax, double ay, double az, T* m)
{
    // Each factor starts as the identity, so it stays so for a zero angle. rx, ry and rz are the
    // right-handed rotations about x, y and z, stored row-major.
    T rx[9], ry[9], rz[9];
    Identity(rx);
    Identity(ry);
    Identity(rz);
    if (ax != 0) {
        const T c = static_cast<T>(std::cos(ax)), s = static_cast<T>(std::sin(ax));
        rx[4] = c;
        rx[5] = -s;
        rx[7] = s;
        rx[8] = c;
    }
    if (ay != 0) {
        const T c = static_cast<T>(std::cos(ay)), s = static_cast<T>(std::sin(ay));
        ry[0] = c;
        ry[2] = s;
        ry[6] = -s;
        ry[8] = c;
    }
    if (az != 0) {
        const T c = static_cast<T>(std::cos(az)), s = static_cast<T>(std::sin(az));
        rz[0] = c;
        rz[1] = -s;
        rz[3] = s;
        rz[4] = c;
    }
    // Only the factors of non-zero angles are multiplied, so a zero angle
    // adds no rounding.
    const T* f[3];
    int nf = 0;
    if (ax != 0) f[nf++] = rx;
    if (ay != 0) f[nf++] = ry;
    if (az != 0) f[nf++] = rz;
    // m = Rx Ry Rz restricted to the non-zero angles. Applied to a column vector, it turns about z
    // first, then y, then x.
    if (nf == 0) {
        Identity(m);
    } else if (nf == 1) {
        for (int i = 0; i < 9; ++i) m[i] = f[0][i];
    } else if (nf == 2) {
        Mul3(f[0], f[1], m);
    } else {
        T t[9];
        Mul3(f[0], f[1], t);
        Mul3<T>(t, f[2], m);
    }
}

// Row-major rotation by angle about axis in Rodrigues form, with t = 1 - cos. A zero axis forces c
// = 1, so t = 0 and every axis term drops out, leaving the identity whatever the angle.
template <class T> void AxisRotationMat(const CPt3D<T>& axis, double angle, T* m)
{
    const T x = axis.x, y = axis.y, z = axis.z;
    const double c = IsZero(axis) ? 1.0 : std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1 - c;
    const T xx = x * x, yy = y * y, zz = z * z, xy = x * y, xz = x * z, yz = y * z;
    m[0] = static_cast<T>(c + xx * t);
    m[1] = static_cast<T>(xy * t - z * s);
    m[2] = static_cast<T>(xz * t + y * s);
    m[3] = static_cast<T>(xy * t + z * s);
    m[4] = static_cast<T>(c + yy * t);
    m[5] = static_cast<T>(yz * t - x * s);
    m[6] = static_cast<T>(xz * t - y * s);
    m[7] = static_cast<T>(yz * t + x * s);
    m[8] = static_cast<T>(c + zz * t);
}

// ---------------------------------------------------------------- planes

template <class T>
bool BisectingPlane(const CPt3D<T>& a, const CPt3D<T>& b, double* A, double* B, double* C, double* D)
{
    // Writes the plane A x + B y + C z = D of points equidistant from a and b: (A, B, C) = a - b
    // and D = (|a|^2 - |b|^2) / 2. For example, a = (2,0,0) and b at the origin give 2x = 2, the
    // plane x = 1. Equal points return false and leave the outputs untouched.
    if (a == b) return false;
    const CPt3D<T> d = a - b, s = a + b;
    *A = d.x;
    *B = d.y;
    *C = d.z;
    *D = Dot(s, d) / 2;
    return true;
}

// Signed distance of p from the plane through q with normal n, positive on the side n points to. n
// need not be unit length; a zero normal returns 0.
template <class T> double DistPtPl(const CPt3D<T>& p, const CPt3D<T>& n, const CPt3D<T>& q)
{
    if (IsZero(n)) return 0.0;
    return Dot(p - q, n) / Len(n);
}

template <class T> double DistPtSeg(const CPt3D<T>& p, const CLine3D<T>& seg, CPt3D<T>* nearest)
{
    // F is first the foot of p on the segment's line, with f the fraction along D. For start
    // (0,0,0), end (2,0,0) and p (3,1,0): f = 1.5 and F = (3,0,0). On x, ds = 3 and de = 1 share a
    // sign, so F becomes the end (2,0,0) and the result is sqrt 2. A zero-length segment measures
    // to start.
    CPt3D<T> F = seg.start;
    if (seg.start != seg.end) {
        const CPt3D<T> D = seg.end - seg.start;
        const double f = Dot(p - seg.start, D) / Dot(D, D);
        F = CPt3D<T>(seg.start.x + static_cast<T>(D.x * f), seg.start.y + static_cast<T>(D.y * f),
                     seg.start.z + static_cast<T>(D.z * f));

        // Clamp on the segment's dominant axis only.
        const T ax = std::abs(D.x), ay = std::abs(D.y), az = std::abs(D.z);
        // k is the axis of largest |D| component; ties go to the first of x, y, z.
        int k = 2;
        if (ax >= ay && ax >= az)
            k = 0;
        else if (ay >= az)
            k = 1;
        const T s[3] = {seg.start.x, seg.start.y, seg.start.z};
        const T e[3] = {seg.end.x, seg.end.y, seg.end.z};
        const T fk = k == 0 ? F.x : (k == 1 ? F.y : F.z);
        const double ds = static_cast<double>(fk) - s[k], de = static_cast<double>(fk) - e[k];
        // Differences of the same sign mean F lies beyond one end on that axis; F is then replaced
        // by the end nearer along it.
        if (ds * de > 0) F = std::abs(ds) < std::abs(de) ? seg.start : seg.end;
    }
    if (nearest) *nearest = F;
    return Len(p - F);
}

template <class T>
int IntsecLinePl(const CPt3D<T>& d, const CPt3D<T>& p0, const CPt3D<T>& n, const CPt3D<T>& q, CPt3D<T>* out)
{
    // Solves n . (p0 + t d - q) = 0, giving t = n.(q - p0) / n.d. Returns -2 for a zero d or n, -1
    // when the line lies in the plane, 0 when it is parallel to the plane, and 1 with the point in
    // *out. Only the result 1 writes *out.
    if (IsZero(d) || IsZero(n)) return -2;
    const double m = Dot(d, n);
    const double r = Dot(n, q - p0);
    if (m == 0) return r == 0 ? -1 : 0;
    const double t = r / m;
    *out = CPt3D<T>(static_cast<T>(p0.x + d.x * t), static_cast<T>(p0.y + d.y * t),
                    static_cast<T>(p0.z + d.z * t));
    return 1;
}

template <class T> int IntsecSegPl(const CLine3D<T>& seg, const CPt3D<T>& n, const CPt3D<T>& q, CPt3D<T>* out)
{
    // Returns -2 for a degenerate segment or normal, -1 when both ends lie in the plane, and 0
    // when both lie strictly on one side. It returns 3 or 5, with *out set to start or end, when
    // only that end touches the plane. Otherwise it returns IntsecLinePl's result for the
    // crossing. The side values ss and se are formed in T; only their product is taken in double.
    if (seg.start == seg.end) return -2;
    if (IsZero(n)) return -2;
    const CPt3D<T> a = q - seg.start, b = q - seg.end;
    const T ss = n.x * a.x + n.y * a.y + n.z * a.z;
    const T se = n.x * b.x + n.y * b.y + n.z * b.z;
    if (ss == 0 && se == 0) return -1;
    if (static_cast<double>(ss) * se > 0) return 0;
    if (ss != 0 && se != 0) return IntsecLinePl(seg.end - seg.start, seg.start, n, q, out);
    if (se == 0) {
        *out = seg.end;
        return 5;
    }
    *out = seg.start;
    return 3;
}

template <class T>
int IntsecLinePy(const CPt3D<T>& d, const CPt3D<T>& p0, const CPt3D<T>* polygon, int n, CPt3D<T>* out)
{
    // The line must first meet the polygon's plane; a non-positive result from IntsecLinePl is
    // returned as is. On a hit, *out is set before the inside test, whatever PointInPolygon then
    // reports.
    if (n < 1) return -2;
    const CPt3D<T> N = NormalVector(polygon, n);
    CPt3D<T> x;
    const int r = IntsecLinePl(d, p0, N, polygon[0], &x);
    if (r <= 0) return r;
    *out = x;

    // Project onto the coordinate plane the normal is most nearly
    // perpendicular to.
    const T ax = std::abs(N.x), ay = std::abs(N.y), az = std::abs(N.z);
    // Drops z when |N.z| is not below the others, else x when |N.x| is strictly above |N.y|, else
    // y. The polygon and the hit are projected alike.
    const auto project = [&](const CPt3D<T>& p) {
        if (az >= ax && az >= ay) return CPt2D<T>(p.x, p.y);
        if (ax > ay) return CPt2D<T>(p.y, p.z);
        return CPt2D<T>(p.x, p.z);
    };
    std::vector<CPt2D<T>> poly2(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) poly2[i] = project(polygon[i]);
    return PointInPolygon<T, T>(project(x), poly2.data(), n);
}

// ---------------------------------------------------------------- bounding volumes

template <class T> CCube<T> BoundingCube(const T* xyz, int count)
{
    // count counts T values, not points. Only complete triples are scanned, and the first triple
    // is read even for a count below 3. x sets left and right, y top and bottom, z front and back.
    CCube<T> c(xyz[0], xyz[1], xyz[2], xyz[0], xyz[1], xyz[2]);
    for (int i = 3; i + 2 < count; i += 3) {
        const T x = xyz[i], y = xyz[i + 1], z = xyz[i + 2];
        if (x < c.left) c.left = x;
        if (x > c.right) c.right = x;
        if (y < c.top) c.top = y;
        if (y > c.bottom) c.bottom = y;
        if (z < c.front) c.front = z;
        if (z > c.back) c.back = z;
    }
    return c;
}

template <class T> CCube<T> BoundingCube(const CPt3D<T>* points, int n)
{
    // An empty list gives a default cube; otherwise the first point seeds all six bounds.
    if (n < 1) return CCube<T>();
    CCube<T> c(points[0], points[0]);
    for (int i = 1; i < n; ++i) {
        const CPt3D<T>& p = points[i];
        if (p.x < c.left) c.left = p.x;
        if (p.x > c.right) c.right = p.x;
        if (p.y < c.top) c.top = p.y;
        if (p.y > c.bottom) c.bottom = p.y;
        if (p.z < c.front) c.front = p.z;
        if (p.z > c.back) c.back = p.z;
    }
    return c;
}

namespace {

// Index of the point of the flat array farthest from (x, y, z); the first of
// equally far points. Squared distances are formed in T and compared in
// double.
template <class T> int Farthest(const T* xyz, int np, const T* from)
{
    int best = 0;
    double bestD = -1.0;
    for (int k = 0; k < np; ++k) {
        const T* p = xyz + 3 * k;
        const T dx = p[0] - from[0], dy = p[1] - from[1], dz = p[2] - from[2];
        const double d = static_cast<T>(dx * dx + dy * dy + dz * dz);
        if (d > bestD) {
            bestD = d;
            best = k;
        }
    }
    return best;
}

} // namespace

template <class T> void BoundingSphere(const T* xyz, int count, CPt3D<double>* centre, double* radius)
{
    // np is the number of complete triples; for example, count = 7 gives np = 2 and the seventh
    // value is ignored.
    int np = 0;
    while (3 * np + 2 < count) ++np;
    if (np < 1) np = 1; // the first point is read whatever the count

    // Two farthest-point searches, from the first point and then from a, give a long chord ab
    // whose midpoint and half length seed the sphere.
    const T* a = xyz + 3 * Farthest(xyz, np, xyz);
    const T* b = xyz + 3 * Farthest(xyz, np, a);
    double cx = static_cast<T>(a[0] + b[0]) / 2.0;
    double cy = static_cast<T>(a[1] + b[1]) / 2.0;
    double cz = static_cast<T>(a[2] + b[2]) / 2.0;
    double r = std::sqrt((cx - a[0]) * (cx - a[0]) + (cy - a[1]) * (cy - a[1]) + (cz - a[2]) * (cz - a[2]));

    // One pass grows the sphere for each point outside it. The new sphere spans from p to o, the
    // old sphere's far side, so it still contains the old one. For example, with centre at the
    // origin, r = 1 and p = (3,0,0): E = 3, o = (-1,0,0), the new centre is (1,0,0) and r = 2.
    for (int k = 0; k < np; ++k) {
        const T* p = xyz + 3 * k;
        const double dx = p[0] - cx, dy = p[1] - cy, dz = p[2] - cz;
        const double E = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (E > r) {
            // o: the point of the old sphere opposite p.
            const double ox = cx - r * dx / E, oy = cy - r * dy / E, oz = cz - r * dz / E;
            cx = (p[0] + ox) / 2;
            cy = (p[1] + oy) / 2;
            cz = (p[2] + oz) / 2;
            r = (r + E) / 2;
        }
    }
    *centre = CPt3D<double>(cx, cy, cz);
    *radius = r;
}

template <class T, class U> int ClosestPoint(const CPt3D<T>* points, int n, const CPt3D<U>& q, double* dist2)
{
    // Linear scan against q cast to T, with squared distances formed in T. The <= test makes ties
    // go to the last such index. With n below 1, the result is 0 and *dist2 is DBL_MAX.
    int best = 0;
    double bestD = DBL_MAX;
    for (int i = 0; i < n; ++i) {
        const T dx = points[i].x - static_cast<T>(q.x);
        const T dy = points[i].y - static_cast<T>(q.y);
        const T dz = points[i].z - static_cast<T>(q.z);
        const double d = static_cast<T>(dx * dx + dy * dy + dz * dz);
        if (d <= bestD) {
            bestD = d;
            best = i;
        }
    }
    if (dist2) *dist2 = bestD;
    return best;
}

template <class T> CKDNode<T, 3>* ConstructKDTree(const CPt3D<T>* points, int n)
{
    if (n < 1) return nullptr;
    // Each point keeps its input index as id, so tree results map back to the array.
    std::vector<SIdPt<T, 3>> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[i].id = i;
        v[i].pt[0] = points[i].x;
        v[i].pt[1] = points[i].y;
        v[i].pt[2] = points[i].z;
    }
    return CKDNode<T, 3>::ConstructKDTree(nullptr, v, 0, n - 1, 0);
}

// ---------------------------------------------------------------- instances

template double DotProduct<float>(const CPt3D<float>&, const CPt3D<float>&);
// Explicit instantiations: only these type choices of the templates above are emitted for other
// files.
template CPt3D<float> CrossProduct<float>(const CPt3D<float>&, const CPt3D<float>&);
template CPt3D<float> MidPoint<float>(const CPt3D<float>&, const CPt3D<float>&);
template CPt3D<float> Centroid<float>(const CPt3D<float>*, int);
template CPt3D<double> Centroid<double>(const CPt3D<double>*, int);
template double Distance<float>(const CPt3D<float>&, const CPt3D<float>&);
template double Distance<double>(const CPt3D<double>&, const CPt3D<double>&);
template double Angle<float>(const CPt3D<float>&, const CPt3D<float>&);
template double Angle<double>(const CPt3D<double>&, const CPt3D<double>&);
template double Area2<float>(const CPt3D<float>&, const CPt3D<float>&, const CPt3D<float>&);
template double Volume<int>(const CPt3D<int>&, const CPt3D<int>&, const CPt3D<int>&, const CPt3D<int>&);
template double Volume<float>(const CPt3D<float>&, const CPt3D<float>&, const CPt3D<float>&,
                              const CPt3D<float>&);
template double Volume<double>(const CPt3D<double>&, const CPt3D<double>&, const CPt3D<double>&,
                               const CPt3D<double>&);
template bool Collinear<int>(const CPt3D<int>&, const CPt3D<int>&, const CPt3D<int>&);
template CPt3D<float> NormalVector<float>(const CPt3D<float>&, const CPt3D<float>&, const CPt3D<float>&);
template CPt3D<int> NormalVector<int>(const CPt3D<int>&, const CPt3D<int>&, const CPt3D<int>&);
template CPt3D<float> NormalVector<float>(const CPt3D<float>*, int);
template CPt3D<double> NormalVector<double>(const CPt3D<double>*, int);
template void RotationMat<float>(double, double, double, float*);
template void RotationMat<double>(double, double, double, double*);
template void AxisRotationMat<float>(const CPt3D<float>&, double, float*);
template void AxisRotationMat<double>(const CPt3D<double>&, double, double*);
template bool BisectingPlane<double>(const CPt3D<double>&, const CPt3D<double>&, double*, double*, double*,
                                     double*);
template double DistPtPl<float>(const CPt3D<float>&, const CPt3D<float>&, const CPt3D<float>&);
template double DistPtSeg<float>(const CPt3D<float>&, const CLine3D<float>&, CPt3D<float>*);
template int IntsecLinePl<float>(const CPt3D<float>&, const CPt3D<float>&, const CPt3D<float>&,
                                 const CPt3D<float>&, CPt3D<float>*);
template int IntsecSegPl<float>(const CLine3D<float>&, const CPt3D<float>&, const CPt3D<float>&,
                                CPt3D<float>*);
template int IntsecLinePy<float>(const CPt3D<float>&, const CPt3D<float>&, const CPt3D<float>*, int,
                                 CPt3D<float>*);
template CCube<float> BoundingCube<float>(const float*, int);
template CCube<float> BoundingCube<float>(const CPt3D<float>*, int);
template void BoundingSphere<float>(const float*, int, CPt3D<double>*, double*);
template CKDNode<float, 3>* ConstructKDTree<float>(const CPt3D<float>*, int);
template CKDNode<double, 3>* ConstructKDTree<double>(const CPt3D<double>*, int);
template int ClosestPoint<float, float>(const CPt3D<float>*, int, const CPt3D<float>&, double*);

} // namespace VOQ
