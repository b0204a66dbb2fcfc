/*
 * Draws a 2D field of arrows, one per grid node, as screen-space line shapes with end arrows. Read
 * checks that X and Y hold the u and v components of a W x H grid whose size is stored in Z. It
 * then turns each vector into an offset of fixed length 0.07 x H in its direction and colours it
 * by magnitude. Draw projects the two ends of each sampled arrow to window coordinates, updates
 * that node's shape and draws the shapes in a 2D world. WriteEPS exports the shapes as Draw last
 * set them.
 */
#include "voq/scene/VectorMap2D.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <limits>

#include "voq/figure/FigFile.h"
#include "voq/scene/detail/PlotColour.h"
#include "voq/shape/GLEnv.h"
#include "voq/shape/GroupDisp.h"

namespace VOQ {

bool CVectorMap2D::Read(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount() || doc.GetFigType(i) != FIG_VECTORMAP2D) return false;
    if (!CMeshObject::Read(i, doc)) return false;
    const size_t n = xData.size();
    if (n == 0 || yData.size() != n || zData.size() != 2) return false;
    const float W = zData[0], H = zData[1];
    // W x H must equal the node count exactly, and both must be at least 1; NaN fails every test.
    // Example: Z = 4, 3 needs 12 vectors.
    if (!(W * H == static_cast<float>(n)) || !(W >= 1) || !(H >= 1)) return false;
    colorIndex.resize(n);
    arrows.assign(2 * n, 0.0f);
    shapes.assign(n, CLineDisp());
    // L is both the arrow length and the margin around the grid. Example: H = 10 gives L = 0.7 and
    // x limits of -0.7 to W + 0.7.
    const float L = 0.07f * H;
    xMin = -L;
    xMax = W + L;
    yMin = -L;
    yMax = H + L;
    magMin = std::numeric_limits<float>::max();
    magMax = 0;
    ValidateLimits();
    std::vector<float> mag(n);
    for (size_t k = 0; k < n; ++k) {
        const float u = xData[k], v = yData[k];
        const float m = std::sqrt(u * u + v * v);
        mag[k] = m;
        magMin = std::min(magMin, m);
        magMax = std::max(magMax, m);
        // Zero vectors keep a 0, 0 offset and are skipped by Draw. Other vectors become their unit
        // direction times L. Example: u = 3, v = 4 and L = 0.7 give 0.42 and 0.56.
        if (m != 0) {
            arrows[2 * k] = u * L / m;
            arrows[2 * k + 1] = v * L / m;
        }
        shapes[k].SetLineWidth(2);
        shapes[k].m_bEndArrow = true;
    }
    // A flat magnitude range is widened to one unit so the colour scale has a span.
    if (!(magMin < magMax)) magMax = magMin + 1;
    for (size_t k = 0; k < n; ++k) colorIndex[k] = detail::ScaledIndex(mag[k], magMin, magMax);
    return true;
}

template <class F> void CVectorMap2D::EachSample(F&& f) const
{
    if (zData.size() != 2) return;
    // Row r = 0 maps to the last stored row H - 1. Sampling starts at s / 2. Example: W = 4, H = 3
    // and s = 2 visit r = 1 with c = 1 and c = 3, which are nodes 5 and 7.
    const int64_t W = static_cast<int64_t>(zData[0]), H = static_cast<int64_t>(zData[1]);
    if (W * H != static_cast<int64_t>(shapes.size())) return;
    const int64_t s = detail::SampleStep(sample);
    for (int64_t r = s / 2; r < H; r += s)
        for (int64_t c = s / 2; c < W; c += s) f(static_cast<size_t>((H - 1 - r) * W + c), c, r);
}

void CVectorMap2D::Draw(const CSize2D<int>& size)
{
    if (!showEdge) return;
    const detail::CRoleColour rc(*this, edgeColorTable, edgeRGB);
    const SColor solid = rc.IsSolid() ? detail::RgbColour(edgeRGB) : SColor();
    float mv[16], pj[16], vp[4];
    GLint v[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pj);
    glGetIntegerv(GL_VIEWPORT, v);
    for (int q = 0; q < 4; ++q) vp[q] = static_cast<float>(v[q]);
    // The arrow-head size grows with the window as sqrt(cx x cy) / 40, with a minimum of 3.
    // Example: an 800 x 450 window gives 15.
    const double A = std::max(3.0, std::sqrt(double(size.cx) * double(size.cy)) / 40);
    EachSample([&](size_t k, int64_t c, int64_t r) {
        const float dx = arrows[2 * k], dy = arrows[2 * k + 1];
        if (dx == 0 && dy == 0) return;
        const float fc = static_cast<float>(c), fr = static_cast<float>(r);
        const CPt3D<float> a = GetWinCoord(fc, fr, 0, mv, pj, vp);
        // Column and row are the arrow's figure position; the tip adds the stored offset.
        const CPt3D<float> b = GetWinCoord(fc + dx, fr + dy, 0, mv, pj, vp);
        SColor col = solid;
        // A colour table overrides the solid colour for each node.
        if (rc.IsTable()) rc.ColourOf(k, &col);
        CLineDisp& sh = shapes[k];
        sh.SetColor(col);
        sh.SetBKColor(col);
        sh.SetArrowSize(A);
        // Window y grows upward, so it is flipped as size.cy - y before it is stored in the shape.
        sh.m_line = CLine2D<double>(a.x, size.cy - a.y, b.x, size.cy - b.y);
    });
    // All shapes are updated first. They are then drawn in a second pass inside one PrepareGLWorld
    // and RestoreGLWorld pair.
    CShape::PrepareGLWorld(size);
    EachSample([&](size_t k, int64_t, int64_t) { shapes[k].glDraw(CPt2D<int>(0, 0), 1, 1); });
    CShape::RestoreGLWorld();
}

void CVectorMap2D::GetMinMax(float* min, float* max) const
{
    *min = magMin;
    *max = magMax;
}

void CVectorMap2D::WriteEPS(std::ofstream& out, const CSize2D<int>& size)
{
    CGroupDisp group;
    group.SetColor(SColor());
    EachSample([&](size_t k, int64_t, int64_t) { group.Add(shapes[k].Clone()); });
    // When no node is sampled, nothing is written, not even the gsave block.
    if (group.Count() == 0) return;
    out << "\ngsave\n0 " << size.cy << " tr\n1 -1 sl\n";
    group.WriteEPS(out);
    out << "grestore\n";
}

} // namespace VOQ
