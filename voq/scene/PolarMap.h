// CPolarMap, the plot object of a PolarMap figure (type 4): a radius for
// every pair of an angle (X, nx values in radians) and a height (Y, ny
// values); Z holds the nx x ny radii, row after row. Read turns the grid into
// Cartesian nodes (X = r cos, Z = r sin, both nx x ny), after which it draws
// and exports like the height map, rows being the rings of constant height.
// No face joins the last angle back to the first. The colour tables span the
// radius range (GetMinMax).
#pragma once

#include "voq/scene/MeshObject.h"

namespace VOQ {

class CPolarMap : public CMeshObject {
public:
    CPolarMap() = default;
    CPolarMap(const CPolarMap&) = default;
    CPolarMap& operator=(const CPolarMap&) = default;
    ~CPolarMap() override = default;
    CGLObject* Clone() const override { return new CPolarMap(*this); }

    // False for a bad index, a figure not of type 4, a failing base Read, an
    // empty Z or a Z count other than nx x ny.
    bool Read(int i, const CFigFile& doc) override;
    bool Update(int i, const CFigFile& doc) override;
    // Nothing until the grid is converted (X and Z of equal counts).
    void CalcNormalVector();
    // The radius range.
    void GetMinMax(float* min, float* max) const override;

    void Draw(const CSize2D<int>& size) override;
    void DrawPoint() const;
    void Draw_X_Edge() const;
    void Draw_Y_Edge() const;
    void DrawSurface() const;
    void DrawFB(const CSize2D<int>& size) override;
    void DrawPointFB() const;
    void Draw_X_EdgeFB() const;
    void Draw_Y_EdgeFB() const;
    void DrawSurfaceFB() const;

    int GetPtc(std::vector<CPt3D<float>>* pts) const override;
    int GetTri(std::vector<float>* tri, std::vector<SColor>* colors) const override;
    void WriteDXF(std::ofstream& out) const override;
    void WriteOBJ(std::ofstream& out) const override;
    void WriteSTL(std::ofstream& out) const override;
    void WritePtc(std::ofstream& out) const override;
    int GetNumTri() const override;

    float rMin = 0, rMax = 1;
    std::vector<CPt3D<float>> normals;
};

} // namespace VOQ
