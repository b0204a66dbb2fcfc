/*
 * Draws a rotated rectangle as a ruler grid. Layout finds the grid lines and every tenth line's
 * number label and passes each one to a callback. Every output (OpenGL, wxDC, DXF, EPS, SVG) is a
 * single Layout call whose callbacks render or write one segment or one label, so all outputs
 * share one geometry. The unit and the line width set the spacing, the label size and the label
 * clearance, and BoundingRect widens the rectangle from the same two values.
 */
#include "voq/shape/GridRuler.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <wx/dc.h>

#include "voq/shape/LineDisp.h"
#include "voq/shape/TextDisp.h"
#include "voq/shape/detail/ScaleOut.h"

namespace VOQ {

CGridRuler::CGridRuler()
    : CRectRotDisp(CRectRot<double>(), SColor(0, 0, 0), false, 0), m_bLabels(true), m_dUnit(10)
{
    // The line width also feeds the label size and clearance in Layout, so it starts at 0 here.
    m_nLineWidth = 0;
}

void CGridRuler::SetUnit(double unit)
{
    // Layout depends on a positive unit: with 0, t would never advance and the same line would be
    // emitted up to the tick cap.
    if (unit > 0) m_dUnit = unit;
}

CShape* CGridRuler::Clone() const { return new CGridRuler(*this); }

CRect<double> CGridRuler::BoundingRect() const
{
    // Example with unit 10 and width 0: width and height each grow by 40 and the centre moves 5 to
    // the left, which leaves room for the labels.
    const double w = m_nLineWidth;
    CRectRot<double> r = m_rect;
    r.width += (4 + 0.1 * w) * m_dUnit;
    r.height += (4 + 0.1 * w) * m_dUnit;
    r.center.x -= (0.1 * w + 0.5) * m_dUnit;
    return r.BoundingRect();
}

void CGridRuler::Layout(const std::function<void(const CLine2D<double>&)>& line,
                        const std::function<void(CTextDisp&)>& label) const
{
    CPt2D<double> c[4];
    m_rect.Corner(c);
    // d is the leftmost corner, the first one on a tie. A and B are its two edges, and A2 and B2
    // are the edges opposite them, running the same way, so equal distances along an edge and its
    // opposite end a line parallel to the other edge.
    int d = 0;
    for (int i = 1; i < 4; ++i)
        if (c[i].x < c[d].x) d = i;
    const CLine2D<double> A(c[d], c[(d + 3) % 4]);
    const CLine2D<double> B(c[d], c[(d + 1) % 4]);
    const CLine2D<double> A2(c[(d + 1) % 4], c[(d + 2) % 4]);
    const CLine2D<double> B2(c[(d + 3) % 4], c[(d + 2) % 4]);

    const double unit = m_dUnit;
    const double w = m_nLineWidth;
    const double m = unit * (1 + 0.05 * w);
    // With unit 10 and width 0, the clearance m is 10 and the text size s is 10.
    const int s = detail::ClampTrunc(unit * (1 + 0.1 * w) + 0.5);
    const bool steep = std::fabs(A.end.y - A.start.y) > std::fabs(A.end.x - A.start.x);
    // Each label sits at a negative distance along its grid line, outside the starting edge. The
    // family whose lines lie nearer horizontal gets one more unit of clearance: -20 against -10
    // for unit 10.
    const double offset[2] = {steep ? -(m + unit) : -m, steep ? -m : -(m + unit)};

    CTextDisp text;
    text.CopyProperty(*this);
    text.SetAlignment(HA_CENTER, VA_CENTER, false);

    const CLine2D<double>* edge[2][2] = {{&A, &A2}, {&B, &B2}};
    for (int f = 0; f < 2; ++f) {
        const CLine2D<double>& E = *edge[f][0];
        const CLine2D<double>& E2 = *edge[f][1];
        const double len = E.Length();
        double t = 0;
        // For example, a 95-long edge with unit 10 gives ten lines at 0 to 90, and only the line
        // at 0 is labelled.
        for (int k = 0; k < detail::kMaxScaleTicks && t <= len; ++k, t += unit) {
            CLine2D<double> G(E.start, E2.start);
            E.GetPointAt(t, &G.start);
            E2.GetPointAt(t, &G.end);
            line(G);
            if (!m_bLabels || k % 10 != 0) continue;
            CPt2D<double> anchor;
            if (!G.GetPointAt(offset[f], &anchor)) continue; // a zero-length line has no side
            char buf[16];
            // Rounding t to a whole number hides the drift that builds up in t through repeated
            // addition.
            std::snprintf(buf, sizeof buf, "%d", detail::ClampTrunc(t + 0.5));
            text.SetText(wxString(buf), s > 0 ? s : 0, false);
            text.CalcTextROI();
            text.SetRefPos(anchor);
            label(text);
        }
    }
}

void CGridRuler::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    CShape::glDraw(origin, sx, sy);
    Layout([&](const CLine2D<double>& l) { detail::GLSegment(l, origin, sx, sy); },
           [&](CTextDisp& t) {
               t.glDraw(origin, sx, sy);
               // After each label, the base setup runs again before the next grid line.
               CShape::glDraw(origin, sx, sy);
           });
}

bool CGridRuler::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    Layout([&](const CLine2D<double>& l) { detail::DCSegment(dc, l, origin, sx, sy); },
           [&](CTextDisp& t) { t.Draw(dc, origin, sx, sy); });
    return false;
}

void CGridRuler::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    CLineDisp seg;
    seg.CopyProperty(*this);
    Layout(
        [&](const CLine2D<double>& l) {
            seg.m_line = l;
            seg.WriteDXF(out, H, colour, layers);
        },
        [&](CTextDisp& t) { t.WriteDXF(out, H, colour, layers); });
}

bool CGridRuler::WriteEPS(std::ostream& out)
{
    Layout([&](const CLine2D<double>& l) { detail::EPSSegment(out, l); },
           [&](CTextDisp& t) { t.WriteEPS(out); });
    return false;
}

void CGridRuler::WriteSVG(std::ostream& out)
{
    CLineDisp seg;
    seg.CopyProperty(*this);
    Layout(
        [&](const CLine2D<double>& l) {
            seg.m_line = l;
            seg.WriteSVG(out);
        },
        [&](CTextDisp& t) { t.WriteSVG(out); });
}

} // namespace VOQ
