// CHeightMap, the plot object of a HeightMap figure (type 3): one height per
// node of a rectilinear grid. X holds the nx column coordinates, Z the nz row
// coordinates and Y the nx x nz heights, row after row (x fastest); node
// (i, j) is (X[i], Y[j nx + i], Z[j]) with y up. Drawn as points, grid lines
// along x and z and a lit, coloured, optionally textured surface; exported
// (every node, model frame x, z, height) as points, triangles, OBJ, STL and
// DXF grid lines.
//
// The sample step (steps below 1 count as 1) thins the drawing, the feedback
// drawing and DXF, never the other exports. GUI thread only.
#pragma once

#include "voq/scene/MeshObject.h"

namespace VOQ {

class CHeightMap : public CMeshObject {
public:
    CHeightMap() = default;
    CHeightMap(const CHeightMap&) = default;
    CHeightMap& operator=(const CHeightMap&) = default;
    ~CHeightMap() override = default;
    CGLObject* Clone() const override { return new CHeightMap(*this); }

    // False for a bad index, a figure not of type 3, a failing base Read, an
    // empty Y or a Y count other than nx x nz. Colours of another count are
    // dropped (a -2 setting becomes -1). Limits, colour indices, normals.
    bool Read(int i, const CFigFile& doc) override;
    // Normals again when the sample step changed; then the base Update.
    bool Update(int i, const CFigFile& doc) override;
    void CalcNormalVector();

    void Draw(const CSize2D<int>& size) override;
    void DrawPoint() const;
    void Draw_X_Edge() const;
    void Draw_Z_Edge() const;
    void DrawSurface() const;
    void DrawFB(const CSize2D<int>& size) override;
    void DrawPointFB() const;
    void Draw_X_EdgeFB() const;
    void Draw_Z_EdgeFB() const;
    void DrawSurfaceFB() const;

    int GetPtc(std::vector<CPt3D<float>>* pts) const override;
    int GetTri(std::vector<float>* tri, std::vector<SColor>* colors) const override;
    void WriteDXF(std::ofstream& out) const override;
    void WriteOBJ(std::ofstream& out) const override;
    void WriteSTL(std::ofstream& out) const override;
    void WritePtc(std::ofstream& out) const override;
    // 2 (nx - 1) (nz - 1).
    int GetNumTri() const override;

    std::vector<CPt3D<float>> normals;
};

} // namespace VOQ
