// The area of one polygon face as the file lists it, before any cut into
// triangles: half its vector area (Newell's normal), which is the same for
// every cut that covers the face and is the face's area when it is planar.
// Shared by the test and the oracle program, so both sides sum faces alike.
#pragma once

#include <cmath>

namespace realmodels {

struct SVec {
    double x = 0, y = 0, z = 0;
};

inline SVec Sub(const SVec& a, const SVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline SVec Add(const SVec& a, const SVec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline SVec Scale(const SVec& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(const SVec& a, const SVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline SVec Cross(const SVec& a, const SVec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const SVec& a) { return std::sqrt(Dot(a, a)); }

// Half the cross product of the triangle's sides: its normal, as long as its
// area.
inline SVec TriangleVector(const SVec& a, const SVec& b, const SVec& c)
{
    return Scale(Cross(Sub(b, a), Sub(c, a)), 0.5);
}

// The vector area of a closed polygon of n corners, p(k) giving corner k:
// the sum of its fan's triangle vectors, taken from the first corner so that
// the rounding stays at the face's own size.
template <class P> SVec FaceVector(int n, P&& p)
{
    SVec sum;
    if (n < 3) return sum;
    const SVec o = p(0);
    SVec prev = Sub(p(1), o);
    for (int k = 2; k < n; ++k) {
        const SVec cur = Sub(p(k), o);
        sum = Add(sum, Scale(Cross(prev, cur), 0.5));
        prev = cur;
    }
    return sum;
}

} // namespace realmodels
