// CPlate, the plot object of a Plate figure (type 9): flat slabs, each a
// planar polygon with holes (rim 0 outer, the others holes) pushed out along
// its outer rim's normal by a signed thickness, with an optional text label.
// X holds the rims' vertices (figure frame, three floats each) plate after
// plate; Y per plate the thickness, the rim count R and R rim vertex counts
// (integers stored as the bits of float slots); Z the labels' characters as
// a Text3D figure holds them. Drawn as wireframe or shaded solids with the
// labels through an own CText3D; exported as triangles (model frame), OBJ,
// STL and DXF (one closed polyline a rim on one layer a label); Offset,
// Rescale and Rotate write the new coordinates back into the document.
//
// Colour settings outside -2 .. 13 draw nothing and write no DXF.
#pragma once

#include <vector>

#include "voq/scene/MeshObject.h"
#include "voq/scene/Text3D.h"

namespace VOQ {

struct SLayer;

class CPlate : public CMeshObject {
public:
    CPlate() = default;
    CPlate(const CPlate&) = default;
    CPlate& operator=(const CPlate&) = default;
    ~CPlate() override = default;
    CGLObject* Clone() const override { return new CPlate(*this); }

    // False for a bad index, a figure not of type 9, a failing base Read, an
    // empty X or Y, or an invalid plate layout. Colours of another count
    // than the vertices are dropped (-2 settings become -1).
    bool Read(int i, const CFigFile& doc) override;
    // Validates the channels and derives every member; false, nothing
    // changed, for an invalid layout.
    bool CalcLimitsAndColor();
    // The text object's fixed aspect, text size and opacity, then the base.
    bool Update(int i, const CFigFile& doc) override;
    void Draw(const CSize2D<int>& size) override;
    void DrawEdge() const;
    void DrawSurface() const;
    // Base and extruded faces and side walls, model frame; colours stay empty.
    int GetTri(std::vector<float>* tri, std::vector<SColor>* colors) const override;
    int GetNumTri() const override;
    // Model-frame edits; nothing unless figure i is a float32 plate figure
    // of this object's size.
    void Offset(const CPt3D<float>& shift, CFigFile* doc, int i) override;
    void Rescale(float sx, float sy, float sz, CFigFile* doc, int i) override;
    void Rotate(double ax, double ay, double az, const CPt3D<float>& centre, CFigFile* doc, int i) override;
    using CMeshObject::Rotate;
    // Binary STL; false without a file when there is no triangle; the stream
    // is checked after writing ("[CPlate::SaveSTL] Failed to save: ").
    bool SaveSTL(const wchar_t* path) const override;
    void WriteDXF(std::ofstream& out) const override;
    void WriteOBJ(std::ofstream& out) const override;
    void WriteSTL(std::ofstream& out) const override;
    // One layer a label: colour (i mod 255) + 1, the label as name.
    void GetDXFLayer(std::vector<SLayer>* layers) const;
    // Ignores a negative n.
    void SetStartLayer(int n)
    {
        if (n >= 0) startLayer = n;
    }

    CText3D text;
    std::vector<CPt3D<float>> extrusion;   // thickness x unit normal, a plate
    std::vector<CPt3D<float>> sideNormals; // a vertex
    int startLayer = -1;

    // One plate of the layout: thickness, first vertex and rim sizes.
    struct SPlateRims {
        float t = 0;
        int ySlot = 0; // the thickness's slot in Y
        int first = 0; // first vertex
        std::vector<int> rims;
        int Vertices() const;
    };
    std::vector<SPlateRims> plates;

private:
    bool Editable(const CFigFile* doc, int i) const;
    void WriteBack(CFigFile* doc, int i, bool withY);
    // The rims of plate p in the model frame.
    void ModelRims(size_t p, std::vector<std::vector<CPt3D<float>>>* rims) const;
};

} // namespace VOQ
