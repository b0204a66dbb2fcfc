// Simple solids held by their axis and radii, for the scene's solid objects:
// the sided solids CPrism, CPipe (a hollow prism), CPyramid and CFrustum,
// whose cross-section is a regular polygon of NumSide corners at the
// (circum)radius from the centre line, and the curved solids CCylinder,
// CSphere and CTorus. Each is instantiated for float only. The centre line
// and its moves are kept once in CAxisSolid (with the corner count in
// CSidedSolid), the centre and its offsets in CCentredSolid.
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

// What the solids held by their centre line share: the line and the moves
// that carry only the line.
template <class T> class CAxisSolid {
public:
    CLine3D<T> CenterLine() const { return m_line; }
    void SetCenterLine(const CLine3D<T>& line) { m_line = line; }

    void Offset(T dx, T dy, T dz) { m_line.Offset(dx, dy, dz); }
    void Offset(const CPt3D<T>& p) { m_line.Offset(p); }
    void Rotate(const double m[9], const CPt3D<T>& c) { m_line.Rotate(m, c); }

protected:
    CAxisSolid() = default;
    explicit CAxisSolid(const CLine3D<T>& line) : m_line(line) {}

    CLine3D<T> m_line;
};

// An axis solid whose cross-section is a regular polygon of NumSide corners.
template <class T> class CSidedSolid : public CAxisSolid<T> {
public:
    int NumSide() const { return m_nSide; }
    void SetNumSide(int n) { m_nSide = n; }

protected:
    CSidedSolid() : m_nSide(0) {}
    CSidedSolid(int n, const CLine3D<T>& line) : CAxisSolid<T>(line), m_nSide(n) {}

    int m_nSide;
};

// What the solids held by their centre point share: the point and the
// offsets.
template <class T> class CCentredSolid {
public:
    CPt3D<T> Center() const { return m_centre; }
    void SetCenter(const CPt3D<T>& p) { m_centre = p; }

    void Offset(T dx, T dy, T dz) { m_centre += CPt3D<T>(dx, dy, dz); }
    void Offset(const CPt3D<T>& p) { m_centre += p; }

protected:
    CCentredSolid() = default;
    explicit CCentredSolid(const CPt3D<T>& centre) : m_centre(centre) {}

    CPt3D<T> m_centre;
};

template <class T> class CPrism : public CSidedSolid<T> {
public:
    CPrism() : m_r(0) {}
    CPrism(int n, const CLine3D<T>& line, T r) : CSidedSolid<T>(n, line), m_r(r) {}

    T Radius() const { return m_r; }
    void SetRadius(T r) { m_r = r; }
    void SetPrism(int n, const CLine3D<T>& line, T r);
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);

private:
    T m_r;
};

template <class T> class CPipe : public CSidedSolid<T> {
public:
    CPipe() : m_rOuter(0), m_rInner(0) {}
    CPipe(int n, const CLine3D<T>& line, T outer, T inner)
        : CSidedSolid<T>(n, line), m_rOuter(outer), m_rInner(inner)
    {}

    T OuterR() const { return m_rOuter; }
    void SetOuterR(T r) { m_rOuter = r; }
    T InnerR() const { return m_rInner; }
    void SetInnerR(T r) { m_rInner = r; }
    void SetPipe(int n, const CLine3D<T>& line, T outer, T inner);
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);

private:
    T m_rOuter;
    T m_rInner;
};

template <class T> class CPyramid : public CSidedSolid<T> {
public:
    CPyramid() : m_r(0) {}
    CPyramid(int n, const CLine3D<T>& line, T r) : CSidedSolid<T>(n, line), m_r(r) {}

    T Radius() const { return m_r; }
    void SetRadius(T r) { m_r = r; }
    void SetPyramid(int n, const CLine3D<T>& line, T r);
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);

private:
    T m_r;
};

template <class T> class CFrustum : public CSidedSolid<T> {
public:
    CFrustum() : m_rStart(0), m_rEnd(0) {}
    CFrustum(int n, const CLine3D<T>& line, T rStart, T rEnd)
        : CSidedSolid<T>(n, line), m_rStart(rStart), m_rEnd(rEnd)
    {}

    T StartR() const { return m_rStart; }
    void SetStartR(T r) { m_rStart = r; }
    T EndR() const { return m_rEnd; }
    void SetEndR(T r) { m_rEnd = r; }
    void SetFrustum(int n, const CLine3D<T>& line, T rStart, T rEnd);
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);

private:
    T m_rStart;
    T m_rEnd;
};

template <class T> class CCylinder : public CAxisSolid<T> {
public:
    CCylinder() : m_r(0) {}
    CCylinder(const CLine3D<T>& line, T r) : CAxisSolid<T>(line), m_r(r) {}

    T Radius() const { return m_r; }
    void SetRadius(T r) { m_r = r; }
    void SetCylinder(const CLine3D<T>& line, T r);
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);

private:
    T m_r;
};

template <class T> class CSphere : public CCentredSolid<T> {
public:
    CSphere() : m_r(0) {}
    CSphere(const CPt3D<T>& centre, T r) : CCentredSolid<T>(centre), m_r(r) {}

    T Radius() const { return m_r; }
    void SetRadius(T r) { m_r = r; }
    void SetSphere(const CPt3D<T>& centre, T r);

    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);
    void Rotate(const double m[9], const CPt3D<T>& c) { this->m_centre.Rotate(m, c); }

    // True when (r + o.r)^2 (in float) is at least the squared distance of
    // the centres (differences in float, squares and sum in double):
    // touching spheres overlap.
    bool IsOverlapped(const CSphere& o) const;

private:
    T m_r;
};

template <class T> class CTorus : public CCentredSolid<T> {
public:
    CTorus() : m_rMajor(0), m_rMinor(0) {}
    // The normal is stored unit length (unchanged when zero).
    CTorus(const CPt3D<T>& centre, const CPt3D<T>& normal, T major, T minor);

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

    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);
    void Rotate(const double m[9], const CPt3D<T>& c);

private:
    CPt3D<T> m_normal;
    T m_rMajor;
    T m_rMinor;
};

} // namespace VOQ
