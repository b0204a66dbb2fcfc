/*
 * Reads bar-chart figures into CBar2D and CBar3D and draws them through OpenGL or the feedback
 * buffer. Read fills in missing positions and takes the value ranges. It builds colour indices
 * from the heights, derives the half width from half the smallest gap between positions, and
 * widens the x (and for 3D, z) limits by it. Update strips that widening before applying a new bar
 * width, so halfWidth and halfGap must stay as the last Read or Update left them. 2D bars are
 * quads from Corners; 3D bars are CglCube boxes from yMin to each height.
 */
#include "voq/scene/Bar.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

#include "voq/figure/FigFile.h"
#include "voq/geometry2d/Distance.h"
#include "voq/scene/GlCube.h"
#include "voq/scene/VertexFB.h"
#include "voq/scene/detail/PlotColour.h"
#include "voq/shape/GLEnv.h"

namespace VOQ {

using detail::CRoleColour;

namespace {

// X empty: 0, 1, ..., n - 1. False when X holds another count than n.
bool Positions(std::vector<float>* x, size_t n, float fill, bool counting)
{
    // An empty X gets n values: counting gives 0, 1, 2 for n = 3; otherwise every entry is fill
    // (3D bars pass 1.0 for Z, putting every bar in one row at z = 1).
    if (x->empty()) {
        x->resize(n);
        for (size_t k = 0; k < n; ++k) (*x)[k] = counting ? static_cast<float>(k) : fill;
        return true;
    }
    return x->size() == n;
}

void HeightIndex(CMeshObject* o)
{
    // Scaled over the current yMin..yMax; Read calls this before forcing yMin to 0, so colours
    // follow the data's own range.
    o->colorIndex.resize(o->yData.size());
    for (size_t k = 0; k < o->yData.size(); ++k)
        o->colorIndex[k] = detail::ScaledIndex(o->yData[k], o->yMin, o->yMax);
}

// Half the distance of the closest two positions (max of the coordinate
// differences); 0 for one bar.
float HalfGap(const std::vector<float>& x, const std::vector<float>* z)
{
    const int n = static_cast<int>(x.size());
    if (n < 2) return 0;
    std::vector<CPt2D<float>> pts(n);
    for (int k = 0; k < n; ++k) pts[k] = CPt2D<float>(x[k], z ? (*z)[k] : 0.0f);
    // Two bars at one finite position make the gap 0. Found by sorting, as
    // the tree search visits every point when many coincide: its time grows
    // with the square of the count (minutes for 200,000 equal positions).
    std::vector<CPt2D<float>> finite;
    finite.reserve(pts.size());
    for (const CPt2D<float>& p : pts)
        if (std::isfinite(p.x) && std::isfinite(p.y)) finite.emplace_back(p.x + 0.0f, p.y + 0.0f);
    std::sort(finite.begin(), finite.end(), [](const CPt2D<float>& a, const CPt2D<float>& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    // The lexicographic sort put equal points side by side, so one adjacent_find pass finds any
    // duplicate.
    if (std::adjacent_find(finite.begin(), finite.end()) != finite.end()) return 0;
    int a = 0, b = 0;
    ClosestPointPair<float>(pts.data(), n, &a, &b);
    const float dx = std::fabs(x[a] - x[b]);
    // Example: x = {0, 3, 4} with no z gives the pair 3, 4 and 0.5; x = {0, 1} with z = {0, 4}
    // gives max(1, 4) / 2 = 2.
    return (z ? std::max(dx, std::fabs((*z)[a] - (*z)[b])) : dx) / 2;
}

// Example: half gap 0.5 and width 0.8 give 0.4, so bars at 3 and 4 span 2.6..3.4 and 3.6..4.4,
// leaving 0.2 between them.
float HalfWidth(size_t n, float gap, float width) { return (n == 1 ? 1.0f : gap) * width; }

// The model-frame box that CglCube turns into the bar from yMin to h.
void SetBarCube(CglCube* cube, float x, float z, float h, float w, float yMin)
{
    cube->SetCube(x - w, z - w, h, x + w, z + w, yMin);
}

} // namespace

// ---------------------------------------------------------------- 2D bars

bool CBar2D::Read(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount() || doc.GetFigType(i) != FIG_BAR2D) return false;
    if (!CMeshObject::Read(i, doc)) return false;
    const size_t n = yData.size();
    if (n == 0 || !Positions(&xData, n, 0, true)) return false;
    detail::ValueRange(xData, &xMin, &xMax);
    detail::ValueRange(yData, &yMin, &yMax);
    HeightIndex(this);
    if (HasErrors())
        for (size_t k = 0; k < n; ++k) yMax = std::max(yMax, yData[k] + zData[k] / 2);
    // Set after HeightIndex, so the colours keep the data range while the limits start at the
    // baseline.
    yMin = 0;
    halfGap = HalfGap(xData, nullptr);
    halfWidth = HalfWidth(n, halfGap, barWidth);
    // The outer bars must fit: positions 0..2 with half width 0.4 give limits -0.4..2.4.
    xMin -= halfWidth;
    xMax += halfWidth;
    ValidateLimits();
    return true;
}

bool CBar2D::Update(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount()) return false;
    // The old half width comes off first, restoring the data range: -0.4..2.4 returns to 0..2, and
    // a new half width of 0.25 then gives -0.25..2.25.
    xMin += halfWidth;
    xMax -= halfWidth;
    halfWidth = HalfWidth(yData.size(), halfGap, doc.GetFigInfo(i)->barWidth);
    xMin -= halfWidth;
    xMax += halfWidth;
    return CMeshObject::Update(i, doc);
}

void CBar2D::Corners(size_t i, float* r, float* b) const
{
    const float x = xData[i], w = halfWidth, h = yData[i];
    // Pairs of x, y in the order bottom-left, bottom-right, top-right, top-left, which the quads
    // and the edge loops both follow.
    const float rect[8] = {x - w, yMin, x + w, yMin, x + w, h, x - w, h};
    std::copy(rect, rect + 8, r);
    if (b && HasErrors()) {
        // Half height error / 2 and half width 0.3 * w: w = 0.4, error 2 and h = 3 give x ± 0.12
        // and y 2..4.
        const float e = zData[i] / 2, v = 0.3f * w;
        const float box[8] = {x - v, h - e, x + v, h - e, x + v, h + e, x - v, h + e};
        std::copy(box, box + 8, b);
    }
}

void CBar2D::Draw(const CSize2D<int>&)
{
    const int s = detail::SampleStep(sample);
    auto pass = [&](const CRoleColour& c) {
        c.BeginGL();
        glBegin(GL_QUADS);
        for (size_t i = 0; i < yData.size(); i += s) {
            if (c.IsTable()) c.VertexGL(i);
            float r[8], b[8];
            Corners(i, r, b);
            for (int q = 0; q < 4; ++q) glVertex2f(r[2 * q], r[2 * q + 1]);
            // The error box is four more vertices in the same GL_QUADS batch, after the bar's
            // colour was set.
            if (HasErrors())
                for (int q = 0; q < 4; ++q) glVertex2f(b[2 * q], b[2 * q + 1]);
        }
        glEnd();
    };
    if (showEdge) {
        // Edge depths sit 0.005 nearer than the fill at every depth, so outlines are not hidden by
        // their own faces.
        glDepthRange(0, 0.99f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        pass(CRoleColour(*this, edgeColorTable, edgeRGB));
    }
    if (showSurf) {
        glDepthRange(0.005f, 0.995f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        pass(CRoleColour(*this, surfColorTable, surfRGB));
    }
}

void CBar2D::DrawFB(const CSize2D<int>&)
{
    if (showEdge) DrawEdgeFB();
    if (showSurf) DrawSurfaceFB();
}

void CBar2D::DrawEdgeFB() const
{
    const CRoleColour c(*this, edgeColorTable, edgeRGB);
    const int s = detail::SampleStep(sample);
    c.BeginFB();
    auto loop = [](const float* p) {
        for (int q = 0; q < 4; ++q) {
            // e wraps from 3 to 0, closing each loop with four separate line tokens.
            const int e = (q + 1) % 4;
            CVertexFB::AddLineTok();
            CVertexFB::AddVtx(p[2 * q], p[2 * q + 1], 0);
            CVertexFB::AddVtx(p[2 * e], p[2 * e + 1], 0);
        }
    };
    for (size_t i = 0; i < yData.size(); i += s) {
        if (c.IsTable()) c.VertexFB(i);
        float r[8], b[8];
        Corners(i, r, b);
        loop(r);
        if (HasErrors()) loop(b);
    }
}

void CBar2D::DrawSurfaceFB() const
{
    const CRoleColour c(*this, surfColorTable, surfRGB);
    const int s = detail::SampleStep(sample);
    c.BeginFB();
    auto poly = [](const float* p) {
        CVertexFB::AddPolyTok(4);
        for (int q = 0; q < 4; ++q) CVertexFB::AddVtx(p[2 * q], p[2 * q + 1], 0);
    };
    for (size_t i = 0; i < yData.size(); i += s) {
        if (c.IsTable()) c.VertexFB(i);
        float r[8], b[8];
        Corners(i, r, b);
        poly(r);
        if (HasErrors()) poly(b);
    }
}

// ---------------------------------------------------------------- 3D bars

bool CBar3D::Read(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount() || doc.GetFigType(i) != FIG_BAR3D) return false;
    if (!CMeshObject::Read(i, doc)) return false;
    const size_t n = yData.size();
    // X counts 0, 1, ...; Z holds positions here, so 3D bars have no error boxes.
    if (n == 0 || !Positions(&xData, n, 0, true) || !Positions(&zData, n, 1.0f, false)) return false;
    detail::ValueRange(xData, &xMin, &xMax);
    detail::ValueRange(yData, &yMin, &yMax);
    detail::ValueRange(zData, &zMin, &zMax);
    HeightIndex(this);
    yMin = 0;
    // Both coordinates count toward the gap, and the limits widen on x and z because the footprint
    // is square.
    halfGap = HalfGap(xData, &zData);
    halfWidth = HalfWidth(n, halfGap, barWidth);
    xMin -= halfWidth;
    zMin -= halfWidth;
    xMax += halfWidth;
    zMax += halfWidth;
    ValidateLimits();
    return true;
}

bool CBar3D::Update(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount()) return false;
    xMin += halfWidth;
    xMax -= halfWidth;
    zMin += halfWidth;
    zMax -= halfWidth;
    halfWidth = HalfWidth(yData.size(), halfGap, doc.GetFigInfo(i)->barWidth);
    xMin -= halfWidth;
    xMax += halfWidth;
    zMin -= halfWidth;
    zMax += halfWidth;
    return CMeshObject::Update(i, doc);
}

void CBar3D::Draw(const CSize2D<int>&)
{
    DrawInOrder([this] { DrawEdge(); }, [this] { DrawSurface(); });
}

namespace {

template <class Fn> void EachBar(const CBar3D& b, const CRoleColour& c, bool fb, Fn&& draw)
{
    const int s = detail::SampleStep(b.sample);
    CglCube cube;
    for (size_t i = 0; i < b.yData.size(); i += s) {
        // One CglCube is reused for every sampled bar; fb picks the feedback or the GL way of
        // sending its table colour.
        if (c.IsTable()) fb ? c.VertexFB(i) : c.VertexGL(i);
        SetBarCube(&cube, b.xData[i], b.zData[i], b.yData[i], b.halfWidth, b.yMin);
        draw(cube);
    }
}

} // namespace

void CBar3D::DrawEdge() const
{
    glDepthRange(0, 0.99f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const CRoleColour c(*this, edgeColorTable, edgeRGB);
    c.BeginGL();
    // Edge and surface passes issue the same cube draw; only the polygon mode and depth range set
    // before tell them apart.
    EachBar(*this, c, false, [](const CglCube& q) { q.Draw(); });
}

void CBar3D::DrawSurface() const
{
    glDepthRange(0.005f, 0.995f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const CRoleColour c(*this, surfColorTable, surfRGB);
    c.BeginGL();
    EachBar(*this, c, false, [](const CglCube& q) { q.Draw(); });
}

void CBar3D::DrawFB(const CSize2D<int>&)
{
    if (showEdge) DrawEdgeFB();
    // A static CVertexFB flag, set around the surface pass and cleared at the end so it does not
    // carry over to objects drawn later.
    if (lighting) CVertexFB::s_bLighting = true;
    if (showSurf) DrawSurfaceFB();
    CVertexFB::s_bLighting = false;
}

void CBar3D::DrawEdgeFB() const
{
    const CRoleColour c(*this, edgeColorTable, edgeRGB);
    c.BeginFB();
    EachBar(*this, c, true, [](const CglCube& q) { q.DrawEdgeFB(); });
}

void CBar3D::DrawSurfaceFB() const
{
    const CRoleColour c(*this, surfColorTable, surfRGB);
    c.BeginFB();
    EachBar(*this, c, true, [](const CglCube& q) { q.DrawSurfaceFB(); });
}

} // namespace VOQ
