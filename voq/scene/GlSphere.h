// The sphere CglSphere (an L-ring barrel closed by two flat caps; the rings
// stop half a band short of the poles) and the torus CglTorus, tessellated on
// latitude and longitude lines. They follow the solid conventions of
// GlCube.h and share the surface handling of CglSurfaceSolid. A radius not greater than 0, or counts that would give more
// surface points than a solid may have, leave the points empty: the solid
// then draws and exports nothing.
#pragma once

#include <fstream>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Solid.h"
#include "voq/scene/GlSurfaceSolid.h"

namespace VOQ {

class CglSphere : public CglSurfaceSolid<CSphere<float>, CglSphere> {
public:
    CglSphere() = default;
    // L = 9 rings of M = 18 points.
    CglSphere(const CPt3D<float>& c, float r);
    // L = count / 2 and M = count; L = 3 when count <= 5, and M = 3 too when
    // count <= 2.
    CglSphere(const CPt3D<float>& c, float r, int count);
    // Keeps the counts.
    void SetSphere(const CPt3D<float>& c, float r);
    // For count > 3 only: L = count / 2, M = count.
    void SetLongitudeLine(int count);

    // C.x, C.z, C.y, r, M (the sixth float of a record is left alone).
    void glPara(float* out) const;
    void Draw() const;
    void DrawEdgeFB() const;
    void DrawSurfaceFB() const;
    void WriteDXF(std::ofstream& out, int colour) const;
    void WriteOBJ(std::ofstream& out, const SColor* colour) const;
    int GetTri(std::vector<float>* out) const;
    // C - r to C + r on every axis.
    CCube<float> BoundingCube() const;

    int RingCount() const { return L; }
    int LongitudeCount() const { return M; }
    // P(i, j) at i * M + j, ring i from the bottom.
    const std::vector<CPt3D<float>>& SurfacePoints() const { return pts; }

private:
    friend class CglSurfaceSolid<CSphere<float>, CglSphere>;
    void CalcSurfacePoints();
    const CPt3D<float>& At(int i, int j) const { return pts[size_t(i) * M + (j % M)]; }
    int L = 9;
    int M = 18;
};

class CglTorus : public CglSurfaceSolid<CTorus<float>, CglTorus> {
public:
    CglTorus() = default;
    // M = 24 rings of K = 12 points.
    CglTorus(const CPt3D<float>& c, const CPt3D<float>& n, float R, float rho);
    // M = count (3 when count <= 2); K = M * rho / R rounded, at least 3.
    CglTorus(const CPt3D<float>& c, const CPt3D<float>& n, float R, float rho, int count);
    // Keeps the counts.
    void SetTorus(const CPt3D<float>& c, const CPt3D<float>& n, float R, float rho);

    // Floats 0 to 6 and 8 of a record: C.x, C.z, C.y, N.x, N.z, N.y, R, -, rho.
    void glPara(float* out) const;
    void Draw() const;
    void DrawEdgeFB() const;
    void DrawSurfaceFB() const;
    void WriteDXF(std::ofstream& out, int colour) const;
    void WriteOBJ(std::ofstream& out, const SColor* colour) const;
    int GetTri(std::vector<float>* out) const;
    CCube<float> BoundingCube() const;
    // Carries the ring centres along too.
    void Offset(const CPt3D<float>& shift);

    int RingCount() const { return M; }
    int RingSize() const { return K; }
    // Q(m, i) at m * K + i.
    const std::vector<CPt3D<float>>& SurfacePoints() const { return pts; }
    const std::vector<CPt3D<float>>& RingCentres() const { return centres; }

private:
    friend class CglSurfaceSolid<CTorus<float>, CglTorus>;
    void CalcSurfacePoints();
    const CPt3D<float>& At(int m, int i) const { return pts[size_t(m % M) * K + (i % K)]; }
    int M = 24;
    int K = 12;
    std::vector<CPt3D<float>> centres;
};

} // namespace VOQ
