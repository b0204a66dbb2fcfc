/*
 * Draws and exports a ruler: the inherited line plus a scale that Layout builds by walking the
 * line in unit steps. Layout hands each tick segment and each label to two callbacks. Every output
 * method (GL, device context, DXF, EPS, SVG) passes its own segment and text writers, so all
 * formats share one layout, and each also writes the inherited line.
 */
#include "voq/shape/Ruler.h"

#include <GL/gl.h>
#include <cstdio>
#include <wx/dc.h>

#include "voq/geometry2d/RectRot.h"
#include "voq/shape/TextDisp.h"
#include "voq/shape/detail/ScaleOut.h"
#include "voq/shape/detail/ShapeOut.h"

namespace VOQ {

CRuler::CRuler() : CLineDisp(), m_bLabel(true), m_dUnit(10) { m_nLineWidth = 0; }

void CRuler::SetUnit(double unit)
{
    // Zero, negative and NaN units are ignored, since each fails the > 0 test.
    if (unit > 0) m_dUnit = unit;
}

CShape* CRuler::Clone() const { return new CRuler(*this); }

CRect<double> CRuler::BoundingRect() const
{
    const double U = m_dUnit;
    const double L = m_line.Length();
    const double a = m_line.Angle();
    const CPt2D<double> c = m_line.Center();
    // The box centre lies 0.5U along and 2.5U across from the line centre, rotated with the line.
    // For L = 100 and U = 10, the box is 130 by 50 before rotation.
    CPt2D<double> rc(c.x + 0.5 * U, c.y + 2.5 * U);
    rc.Rotate(a, c);
    return CRectRot<double>(rc, L + 3 * U, 5 * U, a).BoundingRect();
}

void CRuler::Layout(const std::function<void(const CLine2D<double>&)>& tick,
                    const std::function<void(CTextDisp&)>& label) const
{
    const double U = m_dUnit;
    const double L = m_line.Length();
    const double a = m_line.Angle();
    const double w = m_nLineWidth;
    CTextDisp text;
    text.CopyProperty(*this);
    text.SetAlignment(HA_CENTER, VA_CENTER, false);
    // Ticks sit at 0, U, 2U and so on while they do not pass the length, up to the tick cap.
    for (int i = 0; i < detail::kMaxScaleTicks && i * U <= L; ++i) {
        CPt2D<double> P = m_line.start;
        m_line.GetPointAt(i * U, &P);
        // With U = 10, ticks 0, 10 and 20 are 30 long, ticks 5 and 15 are 20 long, and the others
        // are 10 long.
        const double t = i % 10 == 0 ? 3 * U : i % 5 == 0 ? 2 * U : U;
        // Built along +y from P, then turned by the line's angle about P.
        CLine2D<double> T(P, CPt2D<double>(P.x, P.y + t));
        T.Rotate(a, P);
        tick(T);
        if (!m_bLabel || i % 10 != 0) continue;
        // With width 0 and U = 10, the label centre lies 40 from the tick foot.
        CPt2D<double> Q(P.x, P.y + (0.05 * w + 4) * U);
        Q.Rotate(a, P);
        char buf[16];
        // The distance is rounded by adding 0.5 and truncating; the text height follows the same
        // rounding, which gives 10 for width 0 and U = 10.
        std::snprintf(buf, sizeof buf, "%d", detail::ClampTrunc(i * U + 0.5));
        text.SetText(wxString(buf), detail::ClampTrunc((0.1 * w + 1) * U + 0.5), false);
        text.CalcTextROI();
        text.SetRefPos(Q);
        label(text);
    }
}

void CRuler::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    // The base style is set after the line and again after each label, so the ticks are drawn with
    // this shape's own colour, width and stipple.
    CLineDisp::glDraw(origin, sx, sy);
    CShape::glDraw(origin, sx, sy);
    Layout([&](const CLine2D<double>& l) { detail::GLSegment(l, origin, sx, sy); },
           [&](CTextDisp& t) {
               t.glDraw(origin, sx, sy);
               CShape::glDraw(origin, sx, sy);
           });
}

bool CRuler::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    // The scale is drawn first and the line over it; the result is always false.
    Layout([&](const CLine2D<double>& l) { detail::DCSegment(dc, l, origin, sx, sy); },
           [&](CTextDisp& t) { t.Draw(dc, origin, sx, sy); });
    CLineDisp::Draw(dc, origin, sx, sy);
    return false;
}

void CRuler::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    const std::string N = GetLayerName(layers, m_nLayer);
    Layout(
        [&](const CLine2D<double>& l) {
            // y is flipped against the canvas height.
            detail::WriteDXFLine(out, N, l.start.x, H - l.start.y, l.end.x, H - l.end.y, colour);
        },
        [&](CTextDisp& t) { t.WriteDXF(out, H, colour, layers); });
    CLineDisp::WriteDXF(out, H, colour, layers);
}

bool CRuler::WriteEPS(std::ostream& out)
{
    Layout([&](const CLine2D<double>& l) { detail::EPSSegment(out, l); },
           [&](CTextDisp& t) { t.WriteEPS(out); });
    CLineDisp::WriteEPS(out);
    return false;
}

void CRuler::WriteSVG(std::ostream& out)
{
    Layout(
        [&](const CLine2D<double>& l) {
            out << "<line x1=\"" << l.start.x << "\" y1=\"" << l.start.y << "\" x2=\"" << l.end.x
                << "\" y2=\"" << l.end.y << "\" ";
            WriteSVG_Property(out, false);
        },
        [&](CTextDisp& t) { t.WriteSVG(out); });
    CLineDisp::WriteSVG(out);
}

} // namespace VOQ
