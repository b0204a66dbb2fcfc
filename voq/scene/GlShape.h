// CglShape, the plot object of a BasicShape figure (figure type 5): every
// opened model (STL, OBJ, PLY, VRML, locked mesh file) is shown by one.
//
// The object keeps its own copy of the figure's vertex, group-start and
// group-type channels and per-vertex colours (CMeshObject's xData, yData,
// zData, colors) and derives from them the limits, one colour index a
// vertex, the normals of its surface groups and one solid object a usable
// solid record. Stored vertices are in the figure frame (model y and z
// exchanged); every export and GetTri give the model frame.
//
// Groups: group g runs from FloatToIndex(yData[g]) to the next group's start
// (the last one to the end of xData); its code (EPrimType) is zData[g]. A
// group whose start is negative, not below its end, or whose end lies beyond
// xData is skipped everywhere. Only complete elements are used (vertex 3,
// segment 6, triangle 9, quad 12, quad-strip pair 6 floats; solid records
// 6 floats for codes 10 and 14, 9 for the others). A solid record with a
// non-finite parameter or a count outside the int range is skipped in every
// loop and gets no solid, and so is a record whose solid would take the
// shape's solids past kMaxSolidPoints (1,000,000) surface points in all (Read
// reports these).
// Record r of a kind (counted over the usable records of the whole shape) is
// entry r of that kind's solid list, whatever the sample step.
//
// The sample step (at least 1; smaller values count as 1) thins what Draw,
// DrawFB and WriteDXF emit, never GetTri, GetNumTri, OBJ, STL or the locked
// file. GUI thread only; Draw needs a current OpenGL context.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "voq/scene/GlCube.h"
#include "voq/scene/GlLego.h"
#include "voq/scene/GlSided.h"
#include "voq/scene/GlSphere.h"
#include "voq/scene/MeshObject.h"

namespace VOQ {

class CglShape : public CMeshObject {
public:
    CglShape() = default;
    // Copies the base and every list of this class, solids included.
    CglShape(const CglShape& other);
    CglShape& operator=(const CglShape& other);
    ~CglShape() override;
    // A new copy made by the copy constructor.
    CGLObject* Clone() const override;

    // ------------------------------------------------------------ data and drawing

    // False for an index out of range, a figure not of type 5, a failing base
    // Read, fewer than 3 floats, no groups, or group-start and group-type
    // channels of different lengths. Colours whose count is not the vertex
    // count are dropped (and a -2 colour-table setting becomes -1). Then
    // CalcLimitsAndColor; when that leaves solid records out for the point
    // budget of the shape's solids, one line on the standard error stream
    // names the figure and the count.
    bool Read(int i, const CFigFile& doc) override;
    // Rebuilds colorIndex, the solid lists, the limits and the normals.
    // Returns the number of usable solid records left out because the
    // shape's solids together would pass their point budget.
    int64_t CalcLimitsAndColor();
    // Rebuilds the normal start list and the normal list.
    void CalcNormalVector();
    // Clip box outline, clip planes, edge pass (unlit), lighting, surface
    // pass, then lighting and clip planes off. size is not used.
    void Draw(const CSize2D<int>& size) override;
    // The edge pass alone: depth range 0 .. 0.99, polygon mode GL_LINE.
    void DrawEdge() const;
    // The surface pass alone: depth range 0.005 .. 0.995, polygon mode GL_FILL.
    void DrawSurface() const;
    // All groups in one colour mode: colour table n (0 .. 13), the solid RGB
    // colour with Alpha, or the own per-vertex colours.
    void Draw_ColorTable(int n, bool edge) const;
    void Draw_SolidColor(const float* rgb, bool edge) const;
    void Draw_TrueColor(bool edge) const;
    // Fills the polygon of the floats first .. end - 1 of xData through the
    // shared tessellator, with one colour (table entry of *index, or
    // *colour; none keeps the current one) and one normal.
    void Draw_Polygon(int first, int end, const SColor* table, const uint8_t* index,
                      const CPt3D<float>* normal, const SColor* colour) const;

    // ------------------------------------------------------------ feedback drawing

    // Edge tokens (unshaded), CVertexFB::s_bLighting from lighting, surface
    // tokens, then s_bLighting false. No clip box. size is not used.
    void DrawFB(const CSize2D<int>& size) override;
    void DrawEdgeFB() const;
    void DrawSurfaceFB() const;
    void DrawEdgeFB_ColorTable() const;
    void DrawEdgeFB_SolidColor() const;
    void DrawEdgeFB_TrueColor() const;
    void DrawSurfaceFB_ColorTable() const;
    void DrawSurfaceFB_SolidColor() const;
    void DrawSurfaceFB_TrueColor() const;

    // ------------------------------------------------------------ edits and extraction

    // Appends every whole vertex of the non-solid groups (model frame), then
    // sorts the whole vector and removes repeats; returns its size.
    int GetPtc(std::vector<CPt3D<float>>* pts) const override;
    // The triangle soup in the model frame with every face turned as in the
    // model file (a triangle A, B, C comes back as B, C, A), and, when colours is given and the shape has
    // colours, one colour a corner. Returns the float count.
    int GetTri(std::vector<float>* tri, std::vector<SColor>* colors) const override;
    // The edits take model-frame arguments, change xData, the solids and the
    // limits, and copy xData over figure i's X channel. They do nothing when
    // figure i is not a float32 BasicShape figure whose X channel has exactly
    // xData's byte size.
    void Offset(const CPt3D<float>& shift, CFigFile* doc, int i) override;
    void Rescale(float sx, float sy, float sz, CFigFile* doc, int i) override;
    void Rotate(double ax, double ay, double az, const CPt3D<float>& centre, CFigFile* doc, int i) override;
    // matrix: 3 x 3, row after row, applied to column vectors.
    void Rotate(const float* matrix, const CPt3D<float>& centre, CFigFile* doc, int i) override;
    // Reverses the corner order of triangles, quads, quad-strip pairs and
    // polygons in xData, the colours moving with their vertices; rebuilds
    // nothing and leaves the document alone.
    void ReverseVtxSeq();

    // ------------------------------------------------------------ file output

    // Locked mesh file (LockedMesh.h) of every triangle GetTri gives, those
    // of triangle groups in the model file's own corner order (so that
    // unlocking gives them back bit for bit), with corner colours when the
    // shape has colours. The identifier strings are shuffled in place and
    // spread among the triangles. False, with no file, when there are no
    // identifiers (quietly), more identifiers than triangles, or fewer
    // triangles gathered than GetNumTri counts (memory ran out); a file that
    // cannot be written gives "[CglShape::SaveQDK] Failed to save: " + path
    // and is removed.
    bool SaveQDK(const wchar_t* path, std::vector<std::string>* ids) const override;
    // "# VOQ++" and WriteOBJ. The writers below that create a file check the
    // stream after the last write and after closing; on failure they print
    // their "Failed to save: " line, remove the partial file and answer false.
    bool SaveOBJ(const wchar_t* path) const override;
    // Binary STL; false without a file when GetNumTri() < 1.
    bool SaveSTL(const wchar_t* path) const override;
    // DXF entities on layer "0", coloured by EdgeColorTable.
    void WriteDXF(std::ofstream& out) const override;
    // OBJ vertex and face lines (relative indices), coloured by SurfColorTable.
    void WriteOBJ(std::ofstream& out) const override;
    // One 50-byte record a triangle of GetTri, no header.
    void WriteSTL(std::ofstream& out) const override;
    // "x y z" a line for every point of GetPtc.
    void WritePtc(std::ofstream& out) const override;
    // The number of triangles GetTri gives.
    int GetNumTri() const override;

    // ------------------------------------------------------------ derived data

    // Index in normals of each group's first normal, one entry a group.
    std::vector<int32_t> normalStart;
    std::vector<CPt3D<float>> normals;
    // One solid a usable record, in group order.
    std::vector<CglCube> cubes;       // code 10
    std::vector<CglPipe> pipes;       // code 11
    std::vector<CglPyramid> pyramids; // code 12
    std::vector<CglFrustum> frusta;   // code 13
    std::vector<CglSphere> spheres;   // code 14
    std::vector<CglTorus> tori;       // code 15
    std::vector<CglLego> legos;       // code 16

private:
    void WriteDXF_ColorTable(std::ofstream& out) const;
    void WriteDXF_SolidColor(std::ofstream& out) const;
    void WriteDXF_TrueColor(std::ofstream& out) const;
    void WriteOBJ_ColorTable(std::ofstream& out) const;
    void WriteOBJ_SolidColor(std::ofstream& out) const;
    void WriteOBJ_TrueColor(std::ofstream& out) const;
};

} // namespace VOQ
