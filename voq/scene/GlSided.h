// The sided solids: the hollow pipe CglPipe, the pyramid CglPyramid and the
// frustum CglFrustum, each built on regular n-gon rings around its axis from
// S to E. They follow the solid conventions of GlCube.h and share the
// surface handling of CglSurfaceSolid. The rings are computed when the
// parameters change; unusable parameters (a zero axis, fewer than three
// sides, a radius not greater than 0, or more surface points than a solid may
// have) leave them empty, and an empty solid draws and exports nothing.
#pragma once

#include <fstream>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Line3D.h"
#include "voq/geometry3d/Solid.h"
#include "voq/scene/GlSurfaceSolid.h"

namespace VOQ {

class CglPipe : public CglSurfaceSolid<CPipe<float>, CglPipe> {
public:
    CglPipe() = default;
    CglPipe(int n, const CLine3D<float>& axis, float r1, float r2);
    void SetPipe(int n, const CLine3D<float>& axis, float r1, float r2);

    // S.x, S.z, S.y, E.x, E.z, E.y, r1, r2, n.
    void glPara(float* out) const;
    void Draw() const;
    void DrawEdgeFB() const;
    void DrawSurfaceFB() const;
    void WriteDXF(std::ofstream& out, int colour) const;
    void WriteOBJ(std::ofstream& out, const SColor* colour) const;
    int GetTri(std::vector<float>* out) const;
    CCube<float> BoundingCube() const;

    // Outer ring, then inner ring, both around S.
    const std::vector<CPt3D<float>>& SurfacePoints() const { return pts; }

private:
    friend class CglSurfaceSolid<CPipe<float>, CglPipe>;
    void CalcSurfacePoints();
};

class CglPyramid : public CglSurfaceSolid<CPyramid<float>, CglPyramid> {
public:
    CglPyramid() = default;
    CglPyramid(int n, const CLine3D<float>& axis, float r);
    void SetPyramid(int n, const CLine3D<float>& axis, float r);

    // S.x, S.z, S.y, E.x, E.z, E.y, r, n.
    void glPara(float* out) const;
    void Draw() const;
    void DrawEdgeFB() const;
    void DrawSurfaceFB() const;
    void WriteDXF(std::ofstream& out, int colour) const;
    void WriteOBJ(std::ofstream& out, const SColor* colour) const;
    int GetTri(std::vector<float>* out) const;
    CCube<float> BoundingCube() const;

    // The base ring around S; the apex is E.
    const std::vector<CPt3D<float>>& SurfacePoints() const { return pts; }

private:
    friend class CglSurfaceSolid<CPyramid<float>, CglPyramid>;
    void CalcSurfacePoints();
};

class CglFrustum : public CglSurfaceSolid<CFrustum<float>, CglFrustum> {
public:
    CglFrustum() = default;
    CglFrustum(int n, const CLine3D<float>& axis, float r1, float r2);
    void SetFrustum(int n, const CLine3D<float>& axis, float r1, float r2);

    // S.x, S.z, S.y, E.x, E.z, E.y, r1, r2, n.
    void glPara(float* out) const;
    void Draw() const;
    void DrawEdgeFB() const;
    void DrawSurfaceFB() const;
    void WriteDXF(std::ofstream& out, int colour) const;
    void WriteOBJ(std::ofstream& out, const SColor* colour) const;
    int GetTri(std::vector<float>* out) const;
    CCube<float> BoundingCube() const;

    // Start ring around S, then end ring around E.
    const std::vector<CPt3D<float>>& SurfacePoints() const { return pts; }

private:
    friend class CglSurfaceSolid<CFrustum<float>, CglFrustum>;
    void CalcSurfacePoints();
};

namespace detail {
// Appends a ring of n points of radius rho around the axis point c (S or E),
// starting at the point at distance dist from S along the axis turned by a
// quarter turn about H through c. D and H are unit vectors.
void AppendRing(const CLine3D<float>& axis, double dist, const CPt3D<float>& c, const CPt3D<float>& D,
                const CPt3D<float>& H, int n, std::vector<CPt3D<float>>* out);
// Unit D = E - S and the unit H perpendicular to it (D x (1, 1, 1), or
// D x (1, 0, 0) for an axis parallel to (1, 1, 1)); false for a zero axis.
bool AxisFrame(const CLine3D<float>& axis, CPt3D<float>* D, CPt3D<float>* H);
} // namespace detail

} // namespace VOQ
