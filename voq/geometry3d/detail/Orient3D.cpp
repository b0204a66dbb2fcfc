#include "voq/geometry3d/detail/Orient3D.h"

#include <cmath>

namespace VOQ {
namespace detail {

namespace {

// Error-free transformations: each returns a rounded result x and writes the
// rounding error y, so that x + y equals the exact value. They rely on
// round-to-nearest double arithmetic without fused multiply-add (the build
// compiles with -ffp-contract=off).

inline double TwoSum(double a, double b, double* y)
{
    const double x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    *y = (a - av) + (b - bv);
    return x;
}

inline double TwoDiff(double a, double b, double* y)
{
    const double x = a - b;
    const double bv = a - x;
    const double av = x + bv;
    *y = (a - av) + (bv - b);
    return x;
}

// Dekker's split of a into two halves of 26 significant bits each.
inline void Split(double a, double* hi, double* lo)
{
    const double c = 134217729.0 * a; // 2^27 + 1
    const double big = c - a;
    *hi = c - big;
    *lo = a - *hi;
}

inline double TwoProduct(double a, double b, double* y)
{
    const double x = a * b;
    double ahi, alo, bhi, blo;
    Split(a, &ahi, &alo);
    Split(b, &bhi, &blo);
    const double err1 = x - ahi * bhi;
    const double err2 = err1 - alo * bhi;
    const double err3 = err2 - ahi * blo;
    *y = alo * blo - err3;
    return x;
}

// An expansion: a sum of non-overlapping doubles in order of increasing
// magnitude, without zeros, here an array and its length. Its largest
// component carries the sign of the sum.

// e += b in place (Shewchuk's Grow-Expansion with zeros dropped); e has room
// for one more component.
void Grow(double* e, int* n, double b)
{
    double q = b;
    int m = 0;
    for (int i = 0; i < *n; ++i) {
        double y;
        q = TwoSum(q, e[i], &y);
        if (y != 0) e[m++] = y;
    }
    if (q != 0) e[m++] = q;
    *n = m;
}

// e += f, one component of f at a time; e has room for fn more.
void Add(double* e, int* n, const double* f, int fn)
{
    for (int i = 0; i < fn; ++i) Grow(e, n, f[i]);
}

// h = e * b (Scale-Expansion with zeros dropped); h has room for 2 en.
int Scale(const double* e, int en, double b, double* h)
{
    if (en == 0 || b == 0) return 0;
    int n = 0;
    double y;
    double q = TwoProduct(e[0], b, &y);
    if (y != 0) h[n++] = y;
    for (int i = 1; i < en; ++i) {
        double lo;
        const double hi = TwoProduct(e[i], b, &lo);
        const double s = TwoSum(q, lo, &y);
        if (y != 0) h[n++] = y;
        q = TwoSum(hi, s, &y);
        if (y != 0) h[n++] = y;
    }
    if (q != 0) h[n++] = q;
    return n;
}

// h = e * f for e of at most two components; h has room for 4 fn.
int Multiply(const double* e, int en, const double* f, int fn, double* h)
{
    double part[4];
    int n = 0;
    for (int i = 0; i < fn; ++i) Add(h, &n, part, Scale(e, en, f[i], part));
    return n;
}

// The expansion's sum rounded. Added from the smallest component up, it
// keeps the sign of the largest, but may cancel to 0 where the rest rounds
// to the largest's size: then the largest stands for it.
double Estimate(const double* e, int n)
{
    double s = 0;
    for (int i = 0; i < n; ++i) s += e[i];
    return s != 0 || n == 0 ? s : e[n - 1];
}

// x . (y x z) in double.
double Det(const double* x, const double* y, const double* z)
{
    return x[0] * (y[1] * z[2] - y[2] * z[1]) + x[1] * (y[2] * z[0] - y[0] * z[2]) +
           x[2] * (y[0] * z[1] - y[1] * z[0]);
}

// |x| . (|y| x |z|) with the products' magnitudes: the permanent that bounds
// Det's rounding.
double Permanent(const double* x, const double* y, const double* z)
{
    double p = 0;
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        p += std::abs(x[k]) * (std::abs(y[k1] * z[k2]) + std::abs(y[k2] * z[k1]));
    }
    return p;
}

// The determinant of the rows a - a0, b - b0, c - c0 as an expansion of the
// exact differences: each is one or two components, a product of two 8 at
// most, a minor 16, a minor times a difference 64, and the sum of three 192.
double Exact(const double* a, const double* a0, const double* b, const double* b0, const double* c,
             const double* c0)
{
    double ad[3][2], bd[3][2], cd[3][2];
    int an[3], bn[3], cn[3];
    const auto difference = [](double x, double y, double* e, int* n) {
        double t;
        const double s = TwoDiff(x, y, &t);
        *n = 0;
        if (t != 0) e[(*n)++] = t;
        if (s != 0) e[(*n)++] = s;
    };
    for (int k = 0; k < 3; ++k) {
        difference(a[k], a0[k], ad[k], &an[k]);
        difference(b[k], b0[k], bd[k], &bn[k]);
        difference(c[k], c0[k], cd[k], &cn[k]);
    }
    // (a - a0) . ((b - b0) x (c - c0)), one coordinate of a - a0 at a time.
    double det[192], term[64], minor[16], q[8];
    int dn = 0;
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        int mn = Multiply(bd[k1], bn[k1], cd[k2], cn[k2], minor);
        const int qn = Multiply(bd[k2], bn[k2], cd[k1], cn[k1], q);
        for (int i = 0; i < qn; ++i) q[i] = -q[i];
        Add(minor, &mn, q, qn);
        Add(det, &dn, term, Multiply(ad[k], an[k], minor, mn, term));
    }
    return Estimate(det, dn);
}

// In stages, each ending when its error bound settles the sign: the plain
// determinant; the determinant of the rounded differences, exact (and the
// answer when the differences were); plus the first-order terms of their
// rounding errors; and last the exact determinant of the exact differences.
double Adaptive(const double* a, const double* a0, const double* b, const double* b0, const double* c,
                const double* c0)
{
    double u[3], v[3], w[3], ut[3], vt[3], wt[3];
    bool tails = false;
    for (int k = 0; k < 3; ++k) {
        u[k] = TwoDiff(a[k], a0[k], &ut[k]);
        v[k] = TwoDiff(b[k], b0[k], &vt[k]);
        w[k] = TwoDiff(c[k], c0[k], &wt[k]);
        tails = tails || ut[k] != 0 || vt[k] != 0 || wt[k] != 0;
    }
    // Each product of three differences passes through at most eight
    // roundings of relative size 2^-53 (three differences, two products, the
    // minor's difference, two sums): 8 * 2^-53 of the permanent, with a
    // margin for the second-order terms and the bound's own rounding, bounds
    // the error. The absolute terms here and below cover products that fall
    // below the normal range.
    const double permanent = Permanent(u, v, w);
    const double plain = Det(u, v, w);
    if (std::abs(plain) > 0x1.0000000001p-50 * permanent + 0x1p-1060) return plain;
    double det[24], term[8];
    int dn = 0;
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        double minor[4], y1, y2;
        const double x1 = TwoProduct(v[k1], w[k2], &y1), x2 = TwoProduct(v[k2], w[k1], &y2);
        int mn = 0;
        if (y1 != 0) minor[mn++] = y1;
        if (x1 != 0) minor[mn++] = x1;
        Grow(minor, &mn, -y2);
        Grow(minor, &mn, -x2);
        Add(det, &dn, term, Scale(minor, mn, u[k], term));
    }
    double est = Estimate(det, dn);
    if (!tails) return est;
    // The rounding errors of the differences are below 2^-53 of them, so the
    // terms they add are below 3 * 2^-53 of the permanent to first order.
    if (std::abs(est) > 0x1.8000000001p-52 * permanent + 0x1p-1000) return est;
    // With the first-order terms in double, what remains is of second order
    // (below 2^-98 of the permanent) besides the sum's rounding.
    est += Det(ut, v, w) + Det(u, vt, w) + Det(u, v, wt);
    if (std::abs(est) > 0x1p-51 * std::abs(est) + 0x1p-98 * permanent + 0x1p-1000) return est;
    return Exact(a, a0, b, b0, c, c0);
}

} // namespace

template <class T>
double Det3Adaptive(const CPt3D<T>& a, const CPt3D<T>& a0, const CPt3D<T>& b, const CPt3D<T>& b0,
                    const CPt3D<T>& c, const CPt3D<T>& c0)
{
    const double pa[3] = {a.x, a.y, a.z}, pa0[3] = {a0.x, a0.y, a0.z}, pb[3] = {b.x, b.y, b.z},
                 pb0[3] = {b0.x, b0.y, b0.z}, pc[3] = {c.x, c.y, c.z}, pc0[3] = {c0.x, c0.y, c0.z};
    return Adaptive(pa, pa0, pb, pb0, pc, pc0);
}

template double Det3Adaptive<float>(const CPt3D<float>&, const CPt3D<float>&, const CPt3D<float>&,
                                    const CPt3D<float>&, const CPt3D<float>&, const CPt3D<float>&);
template double Det3Adaptive<double>(const CPt3D<double>&, const CPt3D<double>&, const CPt3D<double>&,
                                     const CPt3D<double>&, const CPt3D<double>&, const CPt3D<double>&);

} // namespace detail
} // namespace VOQ
