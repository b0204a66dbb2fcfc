// Vertices of a circular arc given by four points in 3D: the counterpart of
// the 2D GenArcVertex (voq/geometry2d/ArcPath.h).
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// The arc about c from p0 through the side of pm to p1, the four points
// lying in one plane: they are turned into a plane parallel to x-y by the
// rotation of RotateToXY (Ring3D.h, the points taken as one closed polygon),
// the 2D GenArcVertex makes the vertices (the inner ones, then p1), and they
// are turned back at the mean rotated height. Points that span no plane get
// the identity rotation: the arc of their x and y at their mean z. *out is
// cleared first. Returns the number of vertices written. Instance: double.
template <class T>
int GenArcVertex(const CPt3D<T>& c, const CPt3D<T>& p0, const CPt3D<T>& pm, const CPt3D<T>& p1,
                 std::vector<CPt3D<T>>* out);

} // namespace VOQ
