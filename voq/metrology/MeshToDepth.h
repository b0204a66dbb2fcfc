// Renders a triangle soup (nine floats a triangle; a short tail is not drawn)
// into a float depth image by parallel projection along a coordinate axis.
// The soup's bounding box is stretched over the clipped region (u to the
// right, v upward: region row i from the bottom lands at image row
// top + H - 1 - i); each pixel centre covered by a triangle takes the distance
// of the hit from one face of the box, the greatest of several; finally the
// smallest positive depth m is subtracted (values at or below m become 0)
// when some pixel lies above it.
//
// type: 0 along x, u = y, v = z, depth h.x - minx; 1 the same, maxx - h.x;
// 2 along y, u = x, v = z, h.y - miny; 3 the same, maxy - h.y; 4 along z,
// u = x, v = y, h.z - minz; 5 and above the same, maxz - h.z. A negative type,
// fewer than 9 floats, or a box without extent along u or v leave the region
// all 0. Pixels outside the clipped region are never touched.
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T>
void ImgMeshToDepth(T* depth, int width, int height, const CRect<int>& roi, const float* soup, int count,
                    int type);

} // namespace VOQ
