// Output pieces shared by the solid primitives: stored (model-frame) points
// go to OpenGL and the feedback buffer with y and z exchanged, to DXF and OBJ
// as they are.
#pragma once

#include <cstdint>
#include <fstream>
#include <vector>

#include "voq/figure/detail/ShapeSolids.h"
#include "voq/foundation/Color.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {
namespace detail {

void GlVtx(const CPt3D<float>& p);
void GlNormal(const CPt3D<float>& n);
void FbVtx(const CPt3D<float>& p);
void FbNormal(const CPt3D<float>& n);
// One line record a → b.
void FbLine(const CPt3D<float>& a, const CPt3D<float>& b);

// "0 LINE" on layer "0" from a to b, group 62 when the colour is not 0.
void DxfLine(std::ofstream& out, const CPt3D<float>& a, const CPt3D<float>& b, int colour);
// A closed 3D POLYLINE on layer "0" through the points, then SEQEND.
void DxfPolyline(std::ofstream& out, const CPt3D<float>* pts, int n, int colour);
// " r g b " after an OBJ vertex: each channel (0 ... 1) as a float that
// reads back as written, so that a channel c / 255 comes back as the byte c
// from a reader that multiplies by 255 and truncates, ours among them (three
// decimals gave 125 of the 256 bytes back one lower).
void ObjColor(std::ostream& out, const float* rgb);
// "v x y z", with ObjColor of the colour's bytes / 255 when a colour is given.
void ObjVertex(std::ofstream& out, const CPt3D<float>& p, const SColor* colour);

// The triangle soup through WriteSTL.
void StlSoup(std::ofstream& out, const std::vector<float>& soup);
void PushTri(std::vector<float>* out, const CPt3D<float>& a, const CPt3D<float>& b, const CPt3D<float>& c);

} // namespace detail
} // namespace VOQ
