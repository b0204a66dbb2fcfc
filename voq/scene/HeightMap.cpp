/*
 * Passes every drawing, feedback drawing and export of a height map on to the shared grid helpers.
 * Each call wraps the object in a grid view made from the current X and Z sizes. Read loads the
 * figure through the base class and checks that Y holds one height per node. It then repairs the
 * limits, derives a colour index per node from its height, and computes the normals last, because
 * the lit drawing passes need them. Update recomputes the normals only when the sample step
 * changes.
 */
#include "voq/scene/HeightMap.h"

#include "voq/figure/FigFile.h"
#include "voq/scene/detail/GridMap.h"
#include "voq/scene/detail/PlotColour.h"

namespace VOQ {

using detail::SGrid;

namespace {

// The view is rebuilt on every call from the sizes of X and Z at that moment, so it follows any
// Read that changed the grid.
SGrid Grid(const CHeightMap& m)
{
    const int nx = static_cast<int>(m.xData.size()), nz = static_cast<int>(m.zData.size());
    return SGrid{&m, nx, nz, false};
}

} // namespace

bool CHeightMap::Read(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount() || doc.GetFigType(i) != FIG_HEIGHTMAP) return false;
    if (!CMeshObject::Read(i, doc)) return false;
    const size_t nodes = xData.size() * zData.size();
    // The empty test matters when X or Z is empty: nodes is then 0 and an empty Y would pass the
    // size test. For nx = 4 and nz = 3, Y must hold exactly 12 heights.
    if (yData.empty() || yData.size() != nodes) return false;
    // Colours are per node. A set of any other count is dropped, and any role set to per-vertex
    // colour falls back to its solid colour.
    if (colors.size() != nodes) DropColours();
    detail::ValueRange(xData, &xMin, &xMax);
    detail::ValueRange(yData, &yMin, &yMax);
    detail::ValueRange(zData, &zMin, &zMax);
    // The limits are repaired before the colour indices, so the indices are scaled against a
    // non-empty height range.
    ValidateLimits();
    colorIndex.resize(nodes);
    for (size_t k = 0; k < nodes; ++k) colorIndex[k] = detail::ScaledIndex(yData[k], yMin, yMax);
    // The normals come last because they depend on the final X, Y and Z.
    CalcNormalVector();
    return true;
}

bool CHeightMap::Update(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount()) return false;
    // The normals follow the sample step, so they are recomputed only when the step helper reports
    // a change. The base Update then takes the other display settings.
    if (detail::TakeSampleStep(this, doc.GetFigInfo(i))) CalcNormalVector();
    return CMeshObject::Update(i, doc);
}

void CHeightMap::CalcNormalVector() { detail::GridNormals(Grid(*this), &normals); }

void CHeightMap::Draw(const CSize2D<int>&) { detail::GridDraw(Grid(*this), normals); }
void CHeightMap::DrawPoint() const { detail::GridDrawPoint(Grid(*this)); }
void CHeightMap::Draw_X_Edge() const { detail::GridDrawRowEdge(Grid(*this)); }
void CHeightMap::Draw_Z_Edge() const { detail::GridDrawColumnEdge(Grid(*this)); }
void CHeightMap::DrawSurface() const { detail::GridDrawSurface(Grid(*this), normals); }
void CHeightMap::DrawFB(const CSize2D<int>&) { detail::GridDrawFB(Grid(*this), normals); }
void CHeightMap::DrawPointFB() const { detail::GridDrawPointFB(Grid(*this)); }
void CHeightMap::Draw_X_EdgeFB() const { detail::GridDrawRowEdgeFB(Grid(*this)); }
void CHeightMap::Draw_Z_EdgeFB() const { detail::GridDrawColumnEdgeFB(Grid(*this)); }
void CHeightMap::DrawSurfaceFB() const { detail::GridDrawSurfaceFB(Grid(*this), normals); }

int CHeightMap::GetPtc(std::vector<CPt3D<float>>* pts) const
{
    return detail::GridGetPtc(Grid(*this), pts, "[CHeightMap::GetPtc]");
}

int CHeightMap::GetTri(std::vector<float>* tri, std::vector<SColor>* c) const
{
    return detail::GridGetTri(Grid(*this), tri, c, "[CHeightMap::GetTri]");
}

void CHeightMap::WriteDXF(std::ofstream& out) const { detail::GridWriteDXF(Grid(*this), out); }
void CHeightMap::WriteOBJ(std::ofstream& out) const { detail::GridWriteOBJ(Grid(*this), out); }
void CHeightMap::WritePtc(std::ofstream& out) const { detail::GridWritePtc(Grid(*this), out); }
int CHeightMap::GetNumTri() const { return detail::GridNumTri(Grid(*this)); }

void CHeightMap::WriteSTL(std::ofstream& out) const
{
    // Messages from the STL writer carry the GetTri tag.
    detail::GridWriteSTL(Grid(*this), out, "[CHeightMap::GetTri]");
}

} // namespace VOQ
