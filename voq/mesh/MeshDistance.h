// DistPtPy: the distance from a point to a planar 3D polygon, on which the
// mesh distance CMesh<float>::DistToMesh (declared in Mesh.h, defined in
// MeshDistance.cpp) rests.
#pragma once

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Distance from p to the polygon of n corners: to the foot of the
// perpendicular when it falls inside the polygon or on its rim, else to the
// nearest edge (the last edge closes the polygon; a zero-length edge counts
// as its start point). A degenerate polygon (zero Newell normal, e.g.
// collinear corners) is measured by its edges. -1.0 when n < 1 or polygon is
// null. Instance: float.
template <class T> double DistPtPy(const CPt3D<T>& p, const CPt3D<T>* polygon, int n);

} // namespace VOQ
