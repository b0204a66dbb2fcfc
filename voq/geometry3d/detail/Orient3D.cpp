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

// The determinant as an expansion of the exact differences: each is one or
// two components, a product of two 8 at most, a minor 16, a minor times a
// difference 64, and the sum of three 192.
double Orient3DExact(const double* a, const double* b, const double* c, const double* d)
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
        difference(a[k], d[k], ad[k], &an[k]);
        difference(b[k], d[k], bd[k], &bn[k]);
        difference(c[k], d[k], cd[k], &cn[k]);
    }
    // (a - d) . ((b - d) x (c - d)), one coordinate of a - d at a time.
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
    double s = 0;
    for (int i = 0; i < dn; ++i) s += det[i];
    return s;
}

} // namespace

double Orient3D(const double* a, const double* b, const double* c, const double* d)
{
    const double adx = a[0] - d[0], ady = a[1] - d[1], adz = a[2] - d[2];
    const double bdx = b[0] - d[0], bdy = b[1] - d[1], bdz = b[2] - d[2];
    const double cdx = c[0] - d[0], cdy = c[1] - d[1], cdz = c[2] - d[2];
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double det = adz * (bdxcdy - cdxbdy) + bdz * (cdxady - adxcdy) + cdz * (adxbdy - bdxady);
    const double permanent = (std::abs(bdxcdy) + std::abs(cdxbdy)) * std::abs(adz) +
                             (std::abs(cdxady) + std::abs(adxcdy)) * std::abs(bdz) +
                             (std::abs(adxbdy) + std::abs(bdxady)) * std::abs(cdz);
    // Each product of three differences passes through at most eight
    // roundings of relative size 2^-53 (three differences, two products, the
    // minor's difference, two sums): 8 * 2^-53 of the permanent, with a
    // margin for the second-order terms and the bound's own rounding, bounds
    // the error; the absolute term covers products that fall below the
    // normal range.
    const double bound = 0x1.0000000001p-50 * permanent + 0x1p-1060;
    if (det > bound || -det > bound) return det;
    return Orient3DExact(a, b, c, d);
}

} // namespace detail
} // namespace VOQ
