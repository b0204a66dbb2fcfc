/*
 * Reads a Curve figure into a CCurve2D and draws it as a colour-graded GL line strip, or in
 * line-shape mode as a polyline shape, with point markers and error bars. Read fills X with 0..n-1
 * when empty, sets the limits, one colour index and one marker slot a point, and sizes errorBars
 * (three a point) only when Z holds one value a point; HasErrors reads that size. Draw projects
 * each sampled point to window pixels and rebuilds markers, error bars and the polyline there as
 * an overlay. WriteEPS reuses those shapes as the last Draw left them.
 */
#include "voq/scene/Curve2D.h"

#include <GL/gl.h>
#include <algorithm>

#include "voq/figure/FigFile.h"
#include "voq/geometry2d/Rect.h"
#include "voq/imgproc/ImgStat.h"
#include "voq/scene/VertexFB.h"
#include "voq/scene/detail/PlotColour.h"
#include "voq/shape/GLEnv.h"
#include "voq/shape/GroupDisp.h"

namespace VOQ {

using detail::CRoleColour;

// Starts with an empty polyline; Draw replaces it in line-shape mode.
CCurve2D::CCurve2D() : polyline(std::vector<CPt2D<double>>(), false, SColor(), false) {}

bool CCurve2D::Read(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount() || doc.GetFigType(i) != FIG_CURVE) return false;
    if (!CMeshObject::Read(i, doc)) return false;
    const size_t n = yData.size();
    if (n == 0) return false;
    if (xData.empty()) {
        xData.resize(n);
        for (size_t k = 0; k < n; ++k) xData[k] = static_cast<float>(k);
    } else if (xData.size() != n) {
        return false;
    }
    const int w = static_cast<int>(n);
    ImgMinMax<float>(xData.data(), w, 1, CRect<int>(0, 0, w, 1), &xMin, &xMax);
    ImgMinMax<float>(yData.data(), w, 1, CRect<int>(0, 0, w, 1), &yMin, &yMax);
    colorIndex.resize(n);
    markers.resize(n);
    // Indices use the plain data range, taken before error bars widen the limits.
    for (size_t k = 0; k < n; ++k) colorIndex[k] = detail::ScaledIndex(yData[k], yMin, yMax);
    // Cleared each Read, so a figure that loses its Z also loses its error bars.
    errorBars.clear();
    if (zData.size() == n) {
        errorBars.resize(3 * n);
        for (size_t k = 0; k < n; ++k) {
            // Example: y = 5 with error 2 stretches the limits to at least 4..6.
            yMin = std::min(yMin, yData[k] - zData[k] / 2);
            yMax = std::max(yMax, yData[k] + zData[k] / 2);
        }
    }
    ValidateLimits();
    return true;
}

bool CCurve2D::UsingLineDisp() const
{
    return showEdge && edgeColorTable == -1 && (lineWidth > 0 || lineStyle != 0);
}

void CCurve2D::DrawGradColorEdge() const
{
    // In line-shape mode the polyline built in Draw takes the strip's place.
    if (!showEdge || UsingLineDisp()) return;
    const CRoleColour c(*this, edgeColorTable, edgeRGB);
    const uint8_t a = detail::AlphaByte(alpha);
    const int s = detail::SampleStep(sample);
    glDepthRange(0, 0.99f);
    if (c.IsSolid()) glColor4f(surfRGB[0], surfRGB[1], surfRGB[2], alpha);
    glBegin(GL_LINE_STRIP);
    for (size_t k = 0; k < yData.size(); k += s) {
        if (c.IsTable())
            c.VertexGL(k);
        else if (!c.IsSolid())
            glColor4ub(0, 0, 0, a);
        glVertex2f(xData[k], yData[k]);
    }
    glEnd();
}

void CCurve2D::Draw(const CSize2D<int>& size)
{
    if (!showPoint && !showEdge) return;
    const CRoleColour pc(*this, pointColorTable, pointRGB);
    const SColor pointColour = pc.IsSolid() ? detail::RgbColour(pointRGB) : SColor();
    const SColor edgeColour = detail::RgbColour(edgeRGB);
    DrawGradColorEdge();
    const bool lineMode = UsingLineDisp();
    // Past here only markers, the polyline and error bars remain, all needing projected points.
    if (!showPoint && !lineMode && !HasErrors()) return;
    float mv[16], pj[16], vp[4];
    GLint v[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pj);
    glGetIntegerv(GL_VIEWPORT, v);
    for (int q = 0; q < 4; ++q) vp[q] = static_cast<float>(v[q]);
    const int s = detail::SampleStep(sample);
    const size_t n = yData.size();
    std::vector<CPt2D<double>> line;
    for (size_t k = 0; k < n; k += s) {
        const CPt3D<float> w = GetWinCoord(xData[k], yData[k], 0, mv, pj, vp);
        // Window y counts up from the bottom; pixel y counts down: height 600 and w.y = 100 give
        // 500.
        const double wx = w.x, wy = size.cy - w.y;
        if (showPoint) {
            CPtDisp& m = markers[k];
            SColor c = pointColour;
            pc.ColourOf(k, &c);
            if (!pc.IsTable() && !pc.IsSolid()) c = SColor();
            m.m_pt = CPt2D<double>(wx, wy);
            m.SetColor(c);
            m.SetBKColor(c);
            m.SetStyle(pointStyle);
            m.SetSize(pointSize);
            m.SetLineWidth(lineWidth);
        }
        if (lineMode) line.emplace_back(wx, wy);
        if (HasErrors()) {
            const CPt3D<float> b = GetWinCoord(xData[k], yData[k] - zData[k] / 2, 0, mv, pj, vp);
            // Only the bottom end is projected; the top mirrors it about the point, so wy = 300
            // and by = 320 give ty = 280, with caps 10 pixels wide at both ends.
            const double bx = b.x, by = size.cy - b.y, ty = 2 * wy - by;
            errorBars[3 * k].m_line = CLine2D<double>(wx, ty, bx, by);
            errorBars[3 * k + 1].m_line = CLine2D<double>(wx - 5, ty, wx + 5, ty);
            errorBars[3 * k + 2].m_line = CLine2D<double>(bx - 5, by, bx + 5, by);
            for (int e = 0; e < 3; ++e) {
                errorBars[3 * k + e].SetColor(edgeColour);
                errorBars[3 * k + e].SetLineWidth(lineWidth);
            }
        }
    }
    // The shapes already hold window pixels, so they are drawn with origin 0, 0 and scale 1 inside
    // this prepare/restore pair.
    CShape::PrepareGLWorld(size);
    const CPt2D<int> origin(0, 0);
    if (lineMode) {
        polyline = CPolyDisp(line, false, edgeColour, false);
        polyline.SetLineWidth(lineWidth);
        polyline.SetLineStyle(lineStyle);
        polyline.glDraw(origin, 1, 1);
    }
    if (HasErrors())
        for (size_t k = 0; k < n; k += s)
            for (int e = 0; e < 3; ++e) errorBars[3 * k + e].glDraw(origin, 1, 1);
    if (showPoint)
        for (size_t k = 0; k < n; k += s) markers[k].glDraw(origin, 1, 1);
    CShape::RestoreGLWorld();
}

void CCurve2D::DrawFB(const CSize2D<int>&)
{
    if (!showEdge || UsingLineDisp()) return;
    const CRoleColour c(*this, edgeColorTable, edgeRGB);
    const size_t s = static_cast<size_t>(detail::SampleStep(sample));
    if (c.IsSolid()) CVertexFB::SetColor(edgeRGB);
    // Segments join consecutive sampled points: n = 5, s = 2 give 0–2 and 2–4; a single point
    // gives none.
    for (size_t k = 0; k + s < yData.size(); k += s) {
        if (c.IsTable()) c.VertexFB(k);
        CVertexFB::AddLineTok();
        CVertexFB::AddVtx(xData[k], yData[k], 0);
        CVertexFB::AddVtx(xData[k + s], yData[k + s], 0);
    }
}

void CCurve2D::WriteEPS(std::ofstream& out, const CSize2D<int>& size)
{
    const int s = detail::SampleStep(sample);
    const size_t n = yData.size();
    CGroupDisp group;
    group.SetColor(SColor());
    if (UsingLineDisp()) group.Add(polyline.Clone());
    if (HasErrors())
        for (size_t k = 0; k < n; k += s)
            for (int e = 0; e < 3; ++e) group.Add(errorBars[3 * k + e].Clone());
    if (showPoint)
        for (size_t k = 0; k < n; k += s) group.Add(markers[k].Clone());
    // With no shapes nothing is written, not even the gsave block.
    if (group.Count() == 0) return;
    out << "\ngsave\n0 " << size.cy << " tr\n1 -1 sl\n";
    group.WriteEPS(out);
    out << "grestore\n";
}

} // namespace VOQ
