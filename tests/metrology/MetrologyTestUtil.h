// Shared helpers of the metrology tests: capturing std::cout, synthetic
// cameras and the inverse of the radial distortion model.
#pragma once

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "voq/foundation/Numerics.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Pt3D.h"

namespace metrotest {

// Redirects std::cout into a string for the lifetime of the object.
class CoutCapture {
public:
    CoutCapture() : m_old(std::cout.rdbuf(m_buf.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(m_old); }
    std::string Text() const { return m_buf.str(); }

private:
    std::ostringstream m_buf;
    std::streambuf* m_old;
};

// P = K [R | t], R = Rx(ax) Ry(ay), K = [[f, 0, u0], [0, f, v0], [0, 0, 1]].
inline void MakeCamera(double f, double u0, double v0, double ax, double ay, double tx, double ty, double tz,
                       double* P)
{
    const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const double Rx[9] = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
    const double Ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    double R[9];
    VOQ::MatProduct<double>(Rx, 3, 3, Ry, 3, R);
    const double Rt[12] = {R[0], R[1], R[2], tx, R[3], R[4], R[5], ty, R[6], R[7], R[8], tz};
    const double K[9] = {f, 0, u0, 0, f, v0, 0, 0, 1};
    VOQ::MatProduct<double>(K, 3, 3, Rt, 4, P);
}

inline VOQ::CPt2D<double> Project(const double* P, const VOQ::CPt3D<double>& X)
{
    const double d = P[8] * X.x + P[9] * X.y + P[10] * X.z + P[11];
    return VOQ::CPt2D<double>((P[0] * X.x + P[1] * X.y + P[2] * X.z + P[3]) / d,
                              (P[4] * X.x + P[5] * X.y + P[6] * X.z + P[7]) / d);
}

// The observed point whose correction by (k, c, r2) gives the ideal point p.
inline VOQ::CPt2D<double> Distort(const VOQ::CPt2D<double>& p, double k, const VOQ::CPt2D<double>& c,
                                  double r2)
{
    VOQ::CPt2D<double> d = p;
    for (int it = 0; it < 200; ++it) {
        const double dx = d.x - c.x, dy = d.y - c.y;
        const double f = 1 + k * (dx * dx + dy * dy) / r2;
        d = VOQ::CPt2D<double>(c.x + (p.x - c.x) / f, c.y + (p.y - c.y) / f);
    }
    return d;
}

} // namespace metrotest
