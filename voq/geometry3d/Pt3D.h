// CPt3D<T>: a 3D point or vector (x, y, z); CSize3D<T>: an extent along the
// three axes (cx, cy, cz).
//
// Plain values without failure reports. Sums, differences and comparisons are
// done in T; anything involving a square root, a double factor or a rotation
// is computed in double and converted back to T (int truncates toward zero,
// float rounds to nearest). Equality is exact: no tolerance, NaN equals
// nothing, 0 equals -0. Lengths and norms are returned as double.
//
// CPt3D is instantiated for int, float and double; CSize3D for int, float and
// double.
#pragma once

namespace VOQ {

template <class T> class CPt3D {
public:
    T x, y, z;

    CPt3D() : x(0), y(0), z(0) {}
    CPt3D(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    CPt3D(const CPt3D&) = default;
    CPt3D& operator=(const CPt3D&) = default;

    CPt3D& operator+=(const CPt3D& p)
    {
        x += p.x;
        y += p.y;
        z += p.z;
        return *this;
    }
    CPt3D& operator-=(const CPt3D& p)
    {
        x -= p.x;
        y -= p.y;
        z -= p.z;
        return *this;
    }
    CPt3D operator+(const CPt3D& p) const { return CPt3D(x + p.x, y + p.y, z + p.z); }
    CPt3D operator-(const CPt3D& p) const { return CPt3D(x - p.x, y - p.y, z - p.z); }

    bool operator==(const CPt3D& p) const { return x == p.x && y == p.y && z == p.z; }
    bool operator!=(const CPt3D& p) const { return !(*this == p); }

    // Orders by z first, then y, then x; sorted point lists follow that order.
    bool operator<(const CPt3D& p) const
    {
        if (z != p.z) return z < p.z;
        if (y != p.y) return y < p.y;
        return x < p.x;
    }

    void GetCoord(T out[3]) const
    {
        out[0] = x;
        out[1] = y;
        out[2] = z;
    }
    void SetPoint(T x_, T y_, T z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }

    // Turns the point about c by the row-major 3 x 3 matrix m: p = c + m (p - c).
    // Any matrix is accepted; nothing requires it to be orthogonal.
    void Rotate(const double m[9], const CPt3D& c);

    // Turns the point by angle (radians) about the line through pivot with the
    // unit direction axis, counter-clockwise seen from the axis tip (right-hand
    // rule). The direction is not normalised here.
    void Rotate(double angle, const CPt3D& axis, const CPt3D& pivot);

    // Scales the vector to length 1; a zero (or NaN-length) vector stays as it
    // is. For int points only a component of an axis-parallel vector survives
    // the truncation.
    CPt3D& Normalize();

    double Norm() const;
    double NormSq() const;
};

template <class T> class CSize3D {
public:
    T cx, cy, cz;

    CSize3D() : cx(0), cy(0), cz(0) {}
    CSize3D(T cx_, T cy_, T cz_) : cx(cx_), cy(cy_), cz(cz_) {}
    CSize3D(const CSize3D&) = default;
    CSize3D& operator=(const CSize3D&) = default;

    CSize3D& operator+=(const CSize3D& s)
    {
        cx += s.cx;
        cy += s.cy;
        cz += s.cz;
        return *this;
    }
    CSize3D& operator-=(const CSize3D& s)
    {
        cx -= s.cx;
        cy -= s.cy;
        cz -= s.cz;
        return *this;
    }
    CSize3D operator+(const CSize3D& s) const { return CSize3D(cx + s.cx, cy + s.cy, cz + s.cz); }
    CSize3D operator-(const CSize3D& s) const { return CSize3D(cx - s.cx, cy - s.cy, cz - s.cz); }

    bool operator==(const CSize3D& s) const { return cx == s.cx && cy == s.cy && cz == s.cz; }
    bool operator!=(const CSize3D& s) const { return !(*this == s); }

    T MinDim() const;
    T MaxDim() const;
    // cx * cy * cz in T (a 32-bit product for int).
    T Volume() const;
    void SetSize(T cx_, T cy_, T cz_)
    {
        cx = cx_;
        cy = cy_;
        cz = cz_;
    }
};

} // namespace VOQ
