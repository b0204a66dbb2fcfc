// The solid primitives of the scene share one interface and one frame
// convention: a solid stores its geometry in the model frame (y and z of the
// scene exchanged) and is drawn and fed back with y and z exchanged, while
// its exports (DXF, OBJ, STL, GetTri) and BoundingCube use the stored
// coordinates. glPara writes the parameters back in the figure frame. OBJ
// faces use relative indices so that solids can be appended to one stream.
//
// CglCube, the box: one CCube<float>, regularised when built or set.
#pragma once

#include <fstream>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/geometry3d/Cube.h"

namespace VOQ {

class CglCube : public CCube<float> {
public:
    CglCube() = default;
    CglCube(float x0, float y0, float z0, float x1, float y1, float z1);
    CglCube& operator=(const CglCube& other) = default;
    CglCube(const CglCube& other) = default;
    CglCube& operator=(const CCube<float>& box)
    {
        CCube<float>::operator=(box);
        return *this;
    }

    void SetCube(float x0, float y0, float z0, float x1, float y1, float z1);
    // x0, z0, y0, x1, z1, y1.
    void glPara(float* out) const;
    // One GL_QUADS bracket of six faces with their normals.
    void Draw() const;
    // Twelve line records.
    void DrawEdgeFB() const;
    // Six polygon records of four vertices.
    void DrawSurfaceFB() const;
    // Six closed 3D polylines.
    void WriteDXF(std::ofstream& out, int colour) const;
    // Eight vertices, six quadrilateral faces.
    void WriteOBJ(std::ofstream& out, const SColor* colour) const;
    // Twelve binary STL facets.
    void WriteSTL(std::ofstream& out) const;
    // The twelve triangles (108 floats); returns 108.
    int GetTri(std::vector<float>* out) const;
    CCube<float> BoundingCube() const { return *this; }
    void Rescale(float sx, float sy, float sz) { CCube<float>::Rescale(sx, sy, sz, CPt3D<float>(0, 0, 0)); }
    using CCube<float>::GetTri;
    using CCube<float>::Offset;
    using CCube<float>::Rescale;
    using CCube<float>::Rotate;
};

} // namespace VOQ
