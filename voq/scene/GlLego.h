// CglLego, the brick with studs: a box body with a grid of nx by ny studs,
// 36-sided cylinders standing on the body's upper model face (z1). The body
// is drawn and exported as a CglCube, every stud as a CglFrustum; it follows
// the solid conventions of GlCube.h.
#pragma once

#include <fstream>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/geometry3d/Cube.h"
#include "voq/scene/GlCube.h"
#include "voq/scene/GlSided.h"

namespace VOQ {

class CglLego {
public:
    CglLego() = default;
    // A negative count is taken as 0; the body is regularised.
    CglLego(float x0, float y0, float z0, float x1, float y1, float z1, int nx, int ny);
    // A negative count keeps that count.
    void SetLego(float x0, float y0, float z0, float x1, float y1, float z1, int nx, int ny);
    // Rebuilds the studs from the counts and the body; a grid with more
    // surface points than a solid may have gets no studs.
    void PrepareCap();

    // x0, z0, y0, x1, z1, y1 (the record's floats 6 to 8 keep the counts).
    void glPara(float* out) const;
    void Draw() const;
    void DrawEdgeFB() const;
    void DrawSurfaceFB() const;
    void WriteDXF(std::ofstream& out, int colour) const;
    void WriteOBJ(std::ofstream& out, const SColor* colour) const;
    void WriteSTL(std::ofstream& out) const;
    int GetTri(std::vector<float>* out) const;
    // 12 + 140 nx ny (12 for a grid without studs).
    int GetNumTri() const;
    CCube<float> BoundingCube() const;
    void Offset(const CPt3D<float>& shift);
    void Rescale(float sx, float sy, float sz);
    void Rotate(const double* m, const CPt3D<float>& centre);

    int NX() const { return nx; }
    int NY() const { return ny; }
    const CglCube& Body() const { return body; }
    const std::vector<CglFrustum>& Studs() const { return studs; }

private:
    int nx = 0;
    int ny = 0;
    CglCube body;
    std::vector<CglFrustum> studs;
};

} // namespace VOQ
