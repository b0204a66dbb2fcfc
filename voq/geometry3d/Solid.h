// Simple solids held by their axis and radii, for the scene's solid objects:
// the sided solids CPrism, CPipe (a hollow prism), CPyramid and CFrustum,
// whose cross-section is a regular polygon of NumSide corners at the
// (circum)radius from the centre line, and the curved solids CCylinder,
// CSphere and CTorus. Each is instantiated for float only.
//
// Plain values: they store, move, scale and rotate their parameters and have
// no surface of their own. Setters store any value (negative radii, fewer
// than three sides, a degenerate centre line). The pyramid's base lies at
// the start of its centre line; the frustum has its start radius at the
// start and its end radius at the end.
//
// Shared transforms:
// - Offset moves both ends of the centre line, or the centre.
// - Rescale (sx, sy, sz, c) scales the centre line as CLine3D<float>::Rescale
//   (the centre likewise) and multiplies every radius by the mean absolute
//   factor (|sx| + |sy| + |sz|) / 3 (double, rounded to float): a
//   non-uniform scale keeps the solids circular and a mirror never makes a
//   radius negative. The torus normal has each component multiplied by the
//   sign of its factor (-1, 0 or +1) and is not normalised again.
// - Rotate (m, c) turns the centre line (or the centre) about c by the
//   row-major matrix m; the torus normal is turned by m without a centre and
//   normalised again in double when its length is not 0.
//
// The torus normal (the direction of its axis) is stored unit length by the
// constructor from all fields and SetTorus (unchanged when zero); SetNormal
// stores it as given.
#pragma once

#include "voq/geometry3d/Line3D.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T> class CPrism {
public:
    CPrism() : m_nSide(0), m_r(0) {}
    CPrism(int n, const CLine3D<T>& line, T r) : m_nSide(n), m_line(line), m_r(r) {}

    int NumSide() const { return m_nSide; }
    void SetNumSide(int n) { m_nSide = n; }
    CLine3D<T> CenterLine() const { return m_line; }
    void SetCenterLine(const CLine3D<T>& line) { m_line = line; }
    T Radius() const { return m_r; }
    void SetRadius(T r) { m_r = r; }
    void SetPrism(int n, const CLine3D<T>& line, T r);

    void Offset(T dx, T dy, T dz) { m_line.Offset(dx, dy, dz); }
    void Offset(const CPt3D<T>& p) { m_line.Offset(p); }
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);
    void Rotate(const double m[9], const CPt3D<T>& c) { m_line.Rotate(m, c); }

private:
    int m_nSide;
    CLine3D<T> m_line;
    T m_r;
};

template <class T> class CPipe {
public:
    CPipe() : m_nSide(0), m_rOuter(0), m_rInner(0) {}
    CPipe(int n, const CLine3D<T>& line, T outer, T inner)
        : m_nSide(n), m_line(line), m_rOuter(outer), m_rInner(inner)
    {}

    int NumSide() const { return m_nSide; }
    void SetNumSide(int n) { m_nSide = n; }
    CLine3D<T> CenterLine() const { return m_line; }
    void SetCenterLine(const CLine3D<T>& line) { m_line = line; }
    T OuterR() const { return m_rOuter; }
    void SetOuterR(T r) { m_rOuter = r; }
    T InnerR() const { return m_rInner; }
    void SetInnerR(T r) { m_rInner = r; }
    void SetPipe(int n, const CLine3D<T>& line, T outer, T inner);

    void Offset(T dx, T dy, T dz) { m_line.Offset(dx, dy, dz); }
    void Offset(const CPt3D<T>& p) { m_line.Offset(p); }
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);
    void Rotate(const double m[9], const CPt3D<T>& c) { m_line.Rotate(m, c); }

private:
    int m_nSide;
    CLine3D<T> m_line;
    T m_rOuter;
    T m_rInner;
};

template <class T> class CPyramid {
public:
    CPyramid() : m_nSide(0), m_r(0) {}
    CPyramid(int n, const CLine3D<T>& line, T r) : m_nSide(n), m_line(line), m_r(r) {}

    int NumSide() const { return m_nSide; }
    void SetNumSide(int n) { m_nSide = n; }
    CLine3D<T> CenterLine() const { return m_line; }
    void SetCenterLine(const CLine3D<T>& line) { m_line = line; }
    T Radius() const { return m_r; }
    void SetRadius(T r) { m_r = r; }
    void SetPyramid(int n, const CLine3D<T>& line, T r);

    void Offset(T dx, T dy, T dz) { m_line.Offset(dx, dy, dz); }
    void Offset(const CPt3D<T>& p) { m_line.Offset(p); }
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);
    void Rotate(const double m[9], const CPt3D<T>& c) { m_line.Rotate(m, c); }

private:
    int m_nSide;
    CLine3D<T> m_line;
    T m_r;
};

template <class T> class CFrustum {
public:
    CFrustum() : m_nSide(0), m_rStart(0), m_rEnd(0) {}
    CFrustum(int n, const CLine3D<T>& line, T rStart, T rEnd)
        : m_nSide(n), m_line(line), m_rStart(rStart), m_rEnd(rEnd)
    {}

    int NumSide() const { return m_nSide; }
    void SetNumSide(int n) { m_nSide = n; }
    CLine3D<T> CenterLine() const { return m_line; }
    void SetCenterLine(const CLine3D<T>& line) { m_line = line; }
    T StartR() const { return m_rStart; }
    void SetStartR(T r) { m_rStart = r; }
    T EndR() const { return m_rEnd; }
    void SetEndR(T r) { m_rEnd = r; }
    void SetFrustum(int n, const CLine3D<T>& line, T rStart, T rEnd);

    void Offset(T dx, T dy, T dz) { m_line.Offset(dx, dy, dz); }
    void Offset(const CPt3D<T>& p) { m_line.Offset(p); }
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);
    void Rotate(const double m[9], const CPt3D<T>& c) { m_line.Rotate(m, c); }

private:
    int m_nSide;
    CLine3D<T> m_line;
    T m_rStart;
    T m_rEnd;
};

template <class T> class CCylinder {
public:
    CCylinder() : m_r(0) {}
    CCylinder(const CLine3D<T>& line, T r) : m_line(line), m_r(r) {}

    CLine3D<T> CenterLine() const { return m_line; }
    void SetCenterLine(const CLine3D<T>& line) { m_line = line; }
    T Radius() const { return m_r; }
    void SetRadius(T r) { m_r = r; }
    void SetCylinder(const CLine3D<T>& line, T r);

    void Offset(T dx, T dy, T dz) { m_line.Offset(dx, dy, dz); }
    void Offset(const CPt3D<T>& p) { m_line.Offset(p); }
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);
    void Rotate(const double m[9], const CPt3D<T>& c) { m_line.Rotate(m, c); }

private:
    CLine3D<T> m_line;
    T m_r;
};

template <class T> class CSphere {
public:
    CSphere() : m_r(0) {}
    CSphere(const CPt3D<T>& centre, T r) : m_centre(centre), m_r(r) {}

    CPt3D<T> Center() const { return m_centre; }
    void SetCenter(const CPt3D<T>& p) { m_centre = p; }
    T Radius() const { return m_r; }
    void SetRadius(T r) { m_r = r; }
    void SetSphere(const CPt3D<T>& centre, T r);

    void Offset(T dx, T dy, T dz) { m_centre += CPt3D<T>(dx, dy, dz); }
    void Offset(const CPt3D<T>& p) { m_centre += p; }
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);
    void Rotate(const double m[9], const CPt3D<T>& c) { m_centre.Rotate(m, c); }

    // True when (r + o.r)^2 (in float) is at least the squared distance of
    // the centres (differences in float, squares and sum in double):
    // touching spheres overlap.
    bool IsOverlapped(const CSphere& o) const;

private:
    CPt3D<T> m_centre;
    T m_r;
};

template <class T> class CTorus {
public:
    CTorus() : m_rMajor(0), m_rMinor(0) {}
    // The normal is stored unit length (unchanged when zero).
    CTorus(const CPt3D<T>& centre, const CPt3D<T>& normal, T major, T minor);

    CPt3D<T> Center() const { return m_centre; }
    void SetCenter(const CPt3D<T>& p) { m_centre = p; }
    CPt3D<T> Normal() const { return m_normal; }
    // Stored exactly as given.
    void SetNormal(const CPt3D<T>& n) { m_normal = n; }
    // Centre of the torus to the centre circle of its tube.
    T MajorR() const { return m_rMajor; }
    void SetMajorR(T r) { m_rMajor = r; }
    // Radius of the tube.
    T MinorR() const { return m_rMinor; }
    void SetMinorR(T r) { m_rMinor = r; }
    // As the constructor: the normal is stored unit length.
    void SetTorus(const CPt3D<T>& centre, const CPt3D<T>& normal, T major, T minor);

    void Offset(T dx, T dy, T dz) { m_centre += CPt3D<T>(dx, dy, dz); }
    void Offset(const CPt3D<T>& p) { m_centre += p; }
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);
    void Rotate(const double m[9], const CPt3D<T>& c);

private:
    CPt3D<T> m_centre;
    CPt3D<T> m_normal;
    T m_rMajor;
    T m_rMinor;
};

} // namespace VOQ
