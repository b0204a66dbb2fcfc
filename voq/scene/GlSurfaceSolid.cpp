/*
 * Holds the member definitions shared by the five tessellated solids and instantiates them
 * explicitly. Only the five Solid and Derived pairs listed at the end can use these members.
 */
#include "voq/scene/GlSurfaceSolid.h"

#include "voq/scene/GlSided.h"
#include "voq/scene/GlSphere.h"
#include "voq/scene/detail/SolidOut.h"

namespace VOQ {

template <class Solid, class Derived> void CglSurfaceSolid<Solid, Derived>::WriteSTL(std::ofstream& out) const
{
    std::vector<float> soup;
    // Derived fills a flat float list of triangles, which StlSoup writes as facets.
    static_cast<const Derived*>(this)->GetTri(&soup);
    detail::StlSoup(out, soup);
}

template <class Solid, class Derived> void CglSurfaceSolid<Solid, Derived>::Offset(const CPt3D<float>& shift)
{
    // A translation only moves the cached points instead of recomputing them.
    for (CPt3D<float>& x : pts) x += shift;
    Solid::Offset(shift);
}

template <class Solid, class Derived>
void CglSurfaceSolid<Solid, Derived>::Rescale(float sx, float sy, float sz)
{
    Solid::Rescale(sx, sy, sz, CPt3D<float>(0, 0, 0));
    // Rescaling and rotation change the parameters, so the points are computed again from them.
    static_cast<Derived*>(this)->CalcSurfacePoints();
}

template <class Solid, class Derived>
void CglSurfaceSolid<Solid, Derived>::Rotate(const double* m, const CPt3D<float>& centre)
{
    Solid::Rotate(m, centre);
    static_cast<Derived*>(this)->CalcSurfacePoints();
}

template class CglSurfaceSolid<CPipe<float>, CglPipe>;
template class CglSurfaceSolid<CPyramid<float>, CglPyramid>;
template class CglSurfaceSolid<CFrustum<float>, CglFrustum>;
template class CglSurfaceSolid<CSphere<float>, CglSphere>;
template class CglSurfaceSolid<CTorus<float>, CglTorus>;

} // namespace VOQ
