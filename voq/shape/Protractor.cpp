/*
 * Draws a fan as a protractor scale. Layout computes every tick, inner line, degree label and
 * centre line once and hands each one to callbacks. The OpenGL, device-context, DXF, EPS and SVG
 * outputs differ only in those callbacks. Every length is a multiple of the unit u = radius / 50.
 */
#include "voq/shape/Protractor.h"

#include <GL/gl.h>
#include <cstdio>
#include <wx/dc.h>

#include "voq/geometry2d/Distance.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/TextDisp.h"
#include "voq/shape/detail/ScaleOut.h"

namespace VOQ {

namespace {

// kDeg is one degree in radians and kHalfPi is 90 degrees in radians.
constexpr double kDeg = 0.017453292519943295;
constexpr double kHalfPi = 1.5707963267948966;

} // namespace

CProtractor::CProtractor(const CFan<double>& fan, const SColor& c, bool editable) : CFanDisp(fan, c, editable)
{
    m_nLineWidth = 0;
}

CShape* CProtractor::Clone() const { return new CProtractor(*this); }

CRect<double> CProtractor::BoundingRect() const
{
    // For example, a radius of 100 gives u = 2, so the box grows by 2 on each side.
    const double u = m_fan.Radius() / 50;
    CRect<double> r = CFanDisp::BoundingRect();
    r.left -= u;
    r.top -= u;
    r.right += u;
    r.bottom += u;
    return r;
}

void CProtractor::Layout(const std::function<void(const CLine2D<double>&, bool)>& segment,
                         const std::function<void(CTextDisp&)>& label) const
{
    const CPt2D<double> c = m_fan.Center();
    const double R = m_fan.Radius();
    const double u = R / 50;
    const double start = m_fan.StartAngle();
    const double sweep = m_fan.ArcAngle();
    // s is the label text size. When it comes out 0 or less, the labels are skipped while the
    // ticks and inner lines are still drawn.
    const int s = detail::ClampTrunc(2 * u);

    CLine2D<double> T(c, CPt2D<double>(c.x + R, c.y));
    // The tick starts one degree before the start angle because the loop rotates it by one degree
    // before each use, which puts tick k at start + k degrees.
    T.SetAngle(start - kDeg, c);
    CLine2D<double> I(CPt2D<double>(c.x + 10 * u, c.y), CPt2D<double>(c.x + 40 * u, c.y));
    // The inner line spans radii 10u to 40u and starts ten degrees early, so each rotation at a
    // tenth degree lands it on that degree.
    I.SetAngle(start - 10 * kDeg, c);

    CTextDisp text;
    text.CopyProperty(*this);
    text.SetAlignment(HA_CENTER, VA_CENTER, false);
    // Alignment is set once, because the same text object is reused for every label.
    text.CalcTextROI();

    // The sweep lies below 2 pi, so this runs at most 360 times.
    for (int k = 0; sweep > 0 && k * kDeg < sweep; ++k) {
        // For example, k = 20 gives a tick of 3u, k = 15 gives 2u, and k = 7 gives u.
        T.SetLength(k % 10 == 0 ? 3 * u : k % 5 == 0 ? 2 * u : u, 2);
        T.Rotate(kDeg, c);
        segment(T, false);
        if (k % 10 != 0) continue;
        I.Rotate(10 * kDeg, c);
        segment(I, false);
        if (s <= 0) continue;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", k);
        // The label sits midway between the tick's start and the inner line's outer end.
        text.SetRefPos(MidPoint(T.start, I.end));
        text.SetText(wxString(buf), s, false);
        // The label is turned a quarter turn back from its tick's direction.
        text.SetAngle(k * kDeg + start - kHalfPi, false);
        text.CalcTextROI();
        label(text);
    }

    CLine2D<double> toStart(c, m_fan.StartPoint());
    // The two centre lines have length 10u and point toward the ends of the sweep.
    toStart.SetLength(10 * u, 0);
    CLine2D<double> toEnd(c, m_fan.EndPoint());
    toEnd.SetLength(10 * u, 0);
    segment(toStart, true);
    segment(toEnd, true);
}

void CProtractor::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    CShape::glDraw(origin, sx, sy);
    // The centre lines are collected and drawn together in one GL_LINES batch after the scale.
    std::vector<CLine2D<double>> centre;
    Layout(
        [&](const CLine2D<double>& l, bool atCentre) {
            if (atCentre)
                centre.push_back(l);
            else
                detail::GLSegment(l, origin, sx, sy);
        },
        [&](CTextDisp& t) {
            t.glDraw(origin, sx, sy);
            CShape::glDraw(origin, sx, sy);
        });
    glBegin(GL_LINES);
    for (const CLine2D<double>& l : centre) {
        glVertex2d(l.start.x * sx + origin.x, l.start.y * sy + origin.y);
        glVertex2d(l.end.x * sx + origin.x, l.end.y * sy + origin.y);
    }
    glEnd();
}

bool CProtractor::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    Layout([&](const CLine2D<double>& l, bool) { detail::DCSegment(dc, l, origin, sx, sy); },
           [&](CTextDisp& t) { t.Draw(dc, origin, sx, sy); });
    return false;
}

void CProtractor::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    CLineDisp seg;
    // One line shape with this shape's properties writes every segment, so they all share its
    // layer and style.
    seg.CopyProperty(*this);
    Layout(
        [&](const CLine2D<double>& l, bool) {
            seg.m_line = l;
            seg.WriteDXF(out, H, colour, layers);
        },
        [&](CTextDisp& t) { t.WriteDXF(out, H, colour, layers); });
}

bool CProtractor::WriteEPS(std::ostream& out)
{
    Layout([&](const CLine2D<double>& l, bool) { detail::EPSSegment(out, l); },
           [&](CTextDisp& t) { t.WriteEPS(out); });
    return false;
}

void CProtractor::WriteSVG(std::ostream& out)
{
    CLineDisp seg;
    seg.CopyProperty(*this);
    Layout(
        [&](const CLine2D<double>& l, bool) {
            seg.m_line = l;
            seg.WriteSVG(out);
        },
        [&](CTextDisp& t) { t.WriteSVG(out); });
}

} // namespace VOQ
