/*
 * Reads a polar grid of radii, turns it into Cartesian nodes, then passes every drawing, export
 * and triangle count to the shared grid helpers through an SGrid view that is built fresh on each
 * call. Read must run first. It checks the counts, takes colour indices from the radii, overwrites
 * X and Z with r cos and r sin, and derives the limits and normals. Update recomputes normals only
 * when TakeSampleStep returns true. The view is empty unless X and Z hold equal counts.
 */
#include "voq/scene/PolarMap.h"

#include <cmath>

#include "voq/figure/FigFile.h"
#include "voq/scene/detail/GridMap.h"
#include "voq/scene/detail/PlotColour.h"

namespace VOQ {

using detail::SGrid;

namespace {

// Columns and rows of the converted grid: ny heights, nx = nodes / ny.
SGrid Grid(const CPolarMap& m)
{
    const int ny = static_cast<int>(m.yData.size());
    const bool ok = ny > 0 && m.xData.size() == m.zData.size();
    // Example: 12 nodes over 3 heights give nx = 4. If X and Z differ in size, both sizes are 0,
    // so the helpers see an empty grid.
    const int nx = ok ? static_cast<int>(m.zData.size() / ny) : 0;
    return SGrid{&m, nx, ok ? ny : 0, true};
}

} // namespace

bool CPolarMap::Read(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount() || doc.GetFigType(i) != FIG_POLARMAP) return false;
    if (!CMeshObject::Read(i, doc)) return false;
    // Here nx and ny are still the raw angle and height counts. Example: 4 angles and 3 heights
    // need exactly 12 radii.
    const size_t nx = xData.size(), ny = yData.size(), nodes = nx * ny;
    if (zData.empty() || zData.size() != nodes) return false;
    if (colors.size() != nodes) DropColours();
    detail::ValueRange(zData, &rMin, &rMax);
    // A flat radius range is widened to one unit so that ScaledIndex has a nonzero span.
    if (!(rMin < rMax)) rMax = rMin + 1;
    colorIndex.resize(nodes);
    for (size_t k = 0; k < nodes; ++k) colorIndex[k] = detail::ScaledIndex(zData[k], rMin, rMax);
    // Cosine and sine are computed once per angle and reused for every ring.
    std::vector<float> c(nx), s(nx);
    for (size_t a = 0; a < nx; ++a) {
        c[a] = std::cos(xData[a]);
        s[a] = std::sin(xData[a]);
    }
    // X grows from nx angles to nx x ny nodes. The angles already live in c and s, so X can be
    // overwritten in place.
    xData.resize(nodes);
    for (size_t j = 0; j < ny; ++j)
        for (size_t a = 0; a < nx; ++a) {
            const size_t k = j * nx + a;
            // X must take r cos before Z is overwritten with r sin, because both read zData[k].
            // Example: r = 2 at angle pi/2 gives X about 0 and Z = 2.
            xData[k] = zData[k] * c[a];
            zData[k] = s[a] * zData[k];
        }
    detail::ValueRange(xData, &xMin, &xMax);
    // Y keeps its ny heights unchanged, one a ring.
    detail::ValueRange(yData, &yMin, &yMax);
    detail::ValueRange(zData, &zMin, &zMax);
    ValidateLimits();
    CalcNormalVector();
    return true;
}

bool CPolarMap::Update(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount()) return false;
    if (detail::TakeSampleStep(this, doc.GetFigInfo(i))) CalcNormalVector();
    return CMeshObject::Update(i, doc);
}

void CPolarMap::CalcNormalVector()
{
    if (xData.size() != zData.size() || yData.empty()) return;
    detail::GridNormals(Grid(*this), &normals);
}

void CPolarMap::GetMinMax(float* min, float* max) const
{
    *min = rMin;
    *max = rMax;
}

// Each method builds a new grid view, so it always reflects the current channels.
void CPolarMap::Draw(const CSize2D<int>&) { detail::GridDraw(Grid(*this), normals); }
void CPolarMap::DrawPoint() const { detail::GridDrawPoint(Grid(*this)); }
void CPolarMap::Draw_X_Edge() const { detail::GridDrawRowEdge(Grid(*this)); }
void CPolarMap::Draw_Y_Edge() const { detail::GridDrawColumnEdge(Grid(*this)); }
void CPolarMap::DrawSurface() const { detail::GridDrawSurface(Grid(*this), normals); }
void CPolarMap::DrawFB(const CSize2D<int>&) { detail::GridDrawFB(Grid(*this), normals); }
void CPolarMap::DrawPointFB() const { detail::GridDrawPointFB(Grid(*this)); }
void CPolarMap::Draw_X_EdgeFB() const { detail::GridDrawRowEdgeFB(Grid(*this)); }
void CPolarMap::Draw_Y_EdgeFB() const { detail::GridDrawColumnEdgeFB(Grid(*this)); }
void CPolarMap::DrawSurfaceFB() const { detail::GridDrawSurfaceFB(Grid(*this), normals); }

int CPolarMap::GetPtc(std::vector<CPt3D<float>>* pts) const
{
    return detail::GridGetPtc(Grid(*this), pts, "[CPolarMap::GetPtc]");
}

int CPolarMap::GetTri(std::vector<float>* tri, std::vector<SColor>* c) const
{
    return detail::GridGetTri(Grid(*this), tri, c, "[CPolarMap::GetTri]");
}

void CPolarMap::WriteDXF(std::ofstream& out) const { detail::GridWriteDXF(Grid(*this), out); }
void CPolarMap::WriteOBJ(std::ofstream& out) const { detail::GridWriteOBJ(Grid(*this), out); }
void CPolarMap::WritePtc(std::ofstream& out) const { detail::GridWritePtc(Grid(*this), out); }
int CPolarMap::GetNumTri() const { return detail::GridNumTri(Grid(*this)); }

void CPolarMap::WriteSTL(std::ofstream& out) const
{
    detail::GridWriteSTL(Grid(*this), out, "[CPolarMap::GetTri]");
}

} // namespace VOQ
