// CglSurfaceSolid, what the tessellated solids of the scene (CglPipe,
// CglPyramid, CglFrustum, CglSphere, CglTorus) share: the surface points
// derived from the parameters of Solid, which an offset carries along and a
// rescale or a rotation computes again, and the STL export of the solid's
// triangles. Derived supplies CalcSurfacePoints and GetTri (see the solid
// conventions of GlCube.h).
#pragma once

#include <fstream>
#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class Solid, class Derived> class CglSurfaceSolid : public Solid {
public:
    using Solid::Solid;

    // Binary STL facets of GetTri, without a header.
    void WriteSTL(std::ofstream& out) const;
    void Offset(const CPt3D<float>& shift);
    // About the origin.
    void Rescale(float sx, float sy, float sz);
    void Rotate(const double* m, const CPt3D<float>& centre);

protected:
    std::vector<CPt3D<float>> pts;
};

} // namespace VOQ
