/*
 * Defines a line segment shape with an optional arrow head at either end. GetArrow builds each
 * head as a triangle from the tip, the arrow size and the arrow angle. VisibleLine shortens the
 * segment to the heads' bases. Every drawer and writer (OpenGL, wxDC, DXF, EPS, SVG) emits the
 * heads first and then the shortened segment. Heads are filled only when the solid-background flag
 * is set. Interactive creation takes a first click for both ends, then follows the pointer with
 * the end until the next click.
 */
#include "voq/shape/LineDisp.h"

#include <GL/gl.h>
#include <cmath>
#include <wx/dc.h>

#include "voq/foundation/NumberText.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/detail/ShapeOut.h"
#include "voq/shape/detail/Snap.h"

namespace VOQ {

namespace {

constexpr double kArrowAngle = 0.6981317007977318; // 40 degrees

} // namespace

// A line built in code counts as already started, and its solid flag makes any heads filled.
CLineDisp::CLineDisp()
    : CShape(), m_line(), m_bStarted(true), m_bStartArrow(false), m_bEndArrow(false), m_dArrowSize(30),
      m_dArrowAngle(kArrowAngle)
{
    m_bSolidBK = true;
}

// An interactively created line waits for its first click before it has any geometry.
CLineDisp::CLineDisp(wxWindow* owner, int id, const SColor& c)
    : CShape(owner, id, c), m_line(), m_bStarted(false), m_bStartArrow(false), m_bEndArrow(false),
      m_dArrowSize(30), m_dArrowAngle(kArrowAngle)
{}

void CLineDisp::SetArrowSize(double size)
{
    // The size accepts 0 (no heads) and rejects negative values and NaN.
    if (size >= 0) m_dArrowSize = size;
}

bool CLineDisp::GetArrow(bool atStart, CPt2D<double>* head) const
{
    // Example: line (0,0)-(100,0), end head, size 30, angle 40 degrees. P is (70,0), and the wings
    // are P turned by plus and minus 20 degrees about the tip (100,0), which gives about (71.8,
    // 10.3) and (71.8, -10.3).
    if (!(atStart ? m_bStartArrow : m_bEndArrow) || !(m_dArrowSize > 0)) return false;
    CPt2D<double> P;
    // When GetPointAt fails, for example on a zero-length line, there is no head.
    const double s = atStart ? m_dArrowSize : m_line.Length() - m_dArrowSize;
    if (!m_line.GetPointAt(s, &P)) return false;
    const CPt2D<double> T = atStart ? m_line.start : m_line.end;
    CPt2D<double> W1 = P;
    W1.Rotate(m_dArrowAngle / 2, T);
    CPt2D<double> W2 = W1;
    W2.Rotate(-m_dArrowAngle, T);
    if (head) {
        head[0] = T;
        head[1] = W1;
        head[2] = W2;
    }
    return true;
}

CLine2D<double> CLineDisp::VisibleLine() const
{
    CLine2D<double> v = m_line;
    // The base lies size times cos(half angle) from the tip: 30 * cos 20 degrees is about 28.2, so
    // the end in the example moves to 71.8 and the line stops at the head's base.
    const double base = m_dArrowSize * std::cos(m_dArrowAngle / 2);
    if (GetArrow(true, nullptr)) m_line.GetPointAt(base, &v.start);
    if (GetArrow(false, nullptr)) m_line.GetPointAt(m_line.Length() - base, &v.end);
    return v;
}

bool CLineDisp::FillsHeads() const
{
    return (m_bStartArrow || m_bEndArrow) && m_dArrowSize > 0 && m_bSolidBK;
}

CShape* CLineDisp::Clone() const { return new CLineDisp(*this); }

CRect<double> CLineDisp::BoundingRect() const
{
    CRect<double> r = m_line.BoundingRect();
    // A horizontal or vertical line is widened by 0.5 on each side so the rectangle is never flat.
    if (r.Width() == 0 || r.Height() == 0) r.Inflate(0.5, 0.5);
    for (int e = 0; e < 2; ++e) {
        CPt2D<double> h[3];
        if (!GetArrow(e == 0, h)) continue;
        // Each head adds the rectangles from its tip to each wing, which covers the whole
        // triangle.
        for (int w = 1; w <= 2; ++w) {
            CRect<double> q(h[0], h[w]);
            q.Regularize();
            r |= q;
        }
    }
    return r;
}

void CLineDisp::Offset(const CPt2D<double>& d) { m_line.Offset(d); }

void CLineDisp::Rescale(double sx, double sy, const CPt2D<double>& o)
{
    m_line.start = CPt2D<double>(o.x + (m_line.start.x - o.x) * sx, o.y + (m_line.start.y - o.y) * sy);
    m_line.end = CPt2D<double>(o.x + (m_line.end.x - o.x) * sx, o.y + (m_line.end.y - o.y) * sy);
    // The head size scales by the mean of the absolute factors: sx 2 and sy -1 give 1.5.
    m_dArrowSize *= (std::fabs(sx) + std::fabs(sy)) / 2;
}

void CLineDisp::Rotate(double angle, const CPt2D<double>& centre) { m_line.Rotate(angle, centre); }

void CLineDisp::ToPolygon(std::vector<CPt2D<double>>* out) const
{
    if (!out) return;
    out->clear();
    out->push_back(m_line.start);
    out->push_back(m_line.end);
}

void CLineDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    CShape::glDraw(origin, sx, sy);
    const bool fill = FillsHeads();
    const bool outline = !fill || m_color != m_bkColor;
    CPt2D<double> heads[2][3];
    const bool has[2] = {GetArrow(true, heads[0]), GetArrow(false, heads[1])};
    // Pass 0 fills the heads in the background colour, and pass 1 outlines them in the line
    // colour. The outline is skipped when a filled head already has the line's colour.
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        detail::SetGLPass(pass, pass == 0 ? m_bkColor : m_color);
        for (int e = 0; e < 2; ++e) {
            if (!has[e]) continue;
            glBegin(GL_TRIANGLES);
            for (const CPt2D<double>& p : heads[e]) glVertex2d(p.x * sx + origin.x, p.y * sy + origin.y);
            glEnd();
        }
    }
    const CLine2D<double> v = VisibleLine();
    glBegin(GL_LINES);
    glVertex2d(v.start.x * sx + origin.x, v.start.y * sy + origin.y);
    glVertex2d(v.end.x * sx + origin.x, v.end.y * sy + origin.y);
    glEnd();
}

bool CLineDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    auto dev = [&](const CPt2D<double>& p) {
        return wxPoint(detail::RoundHalfAway(p.x * sx + origin.x),
                       detail::RoundHalfAway(p.y * sy + origin.y));
    };
    // The pen is switched only when heads can exist and the style is not solid, and the saved pen
    // is restored before the line is drawn.
    const bool solidHeads = (m_bStartArrow || m_bEndArrow) && m_dArrowSize > 0 && m_nLineStyle != LS_SOLID;
    const wxPen saved = dc->GetPen();
    if (solidHeads) {
        // A dashed outline would leave gaps in a head this small.
        wxPen pen(saved.GetColour(), saved.GetWidth(), wxPENSTYLE_SOLID);
        dc->SetPen(pen);
    }
    for (int e = 0; e < 2; ++e) {
        CPt2D<double> h[3];
        if (!GetArrow(e == 0, h)) continue;
        wxPoint p[3] = {dev(h[0]), dev(h[1]), dev(h[2])};
        dc->DrawPolygon(3, p, 0, 0, wxODDEVEN_RULE);
    }
    if (solidHeads) dc->SetPen(saved);
    const CLine2D<double> v = VisibleLine();
    const wxPoint a = dev(v.start), b = dev(v.end);
    dc->DrawLine(a.x, a.y, b.x, b.y);
    return false;
}

void CLineDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    const std::string N = GetLayerName(layers, m_nLayer);
    for (int e = 0; e < 2; ++e) {
        CPt2D<double> h[3];
        if (!GetArrow(e == 0, h)) continue;
        Write_POLYLINE_header(out, N, true, false, colour);
        // Each head becomes a three-vertex polyline on the shape's layer. y is written as H - y,
        // so DXF y runs opposite to canvas y.
        for (int i = 0; i < 3; ++i)
            out << (i == 0 ? "0\nVERTEX\n8\n" : "\n0\nVERTEX\n8\n") << N << "\n10\n"
                << Exact(h[i].x) << "\n20\n"
                << Exact(H - h[i].y);
        out << "\n0\nSEQEND\n";
    }
    const CLine2D<double> v = VisibleLine();
    detail::WriteDXFLine(out, N, v.start.x, H - v.start.y, v.end.x, H - v.end.y, colour);
}

bool CLineDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    const bool fill = FillsHeads();
    const bool outline = !fill || m_color != m_bkColor;
    // Colours are written only when fill and outline differ. Otherwise both passes use the current
    // EPS colour.
    const bool ownColors = fill && m_color != m_bkColor;
    CPt2D<double> heads[2][3];
    const bool has[2] = {GetArrow(true, heads[0]), GetArrow(false, heads[1])};
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        if (ownColors) WriteEPSColor(out, pass == 0 ? m_bkColor : m_color);
        for (int e = 0; e < 2; ++e) {
            if (!has[e]) continue;
            const CPt2D<double>* h = heads[e];
            // Each head is traced from wing to tip to wing and closed, then filled in pass 0 or
            // stroked in pass 1.
            ps << h[1].x << " " << h[1].y << " mt " << h[0].x << " " << h[0].y << " lt " << h[2].x << " "
               << h[2].y << (pass == 0 ? " lt cp fi\n" : " lt cp st\n");
        }
    }
    const CLine2D<double> v = VisibleLine();
    ps << v.start.x << " " << v.start.y << " mt " << v.end.x << " " << v.end.y << " lt st\n";
    return false;
}

void CLineDisp::WriteSVG(std::ostream& out)
{
    for (int e = 0; e < 2; ++e) {
        CPt2D<double> h[3];
        if (!GetArrow(e == 0, h)) continue;
        out << "<polygon points=\"" << h[0].x << "," << h[0].y << " " << h[1].x << "," << h[1].y << " "
            << h[2].x << "," << h[2].y << "\" ";
        // The heads pass true to the property writer, and the line itself passes false.
        WriteSVG_Property(out, true);
    }
    const CLine2D<double> v = VisibleLine();
    out << "<line x1=\"" << v.start.x << "\" y1=\"" << v.start.y << "\" x2=\"" << v.end.x << "\" y2=\""
        << v.end.y << "\" ";
    WriteSVG_Property(out, false);
}

int CLineDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    // The start is tested first, so on a line shorter than tol the start handle wins. The results
    // match OnMouseDrag: MS_RESIZE moves the start, and MS_RESIZE + 1 moves the end.
    if (Distance(pt, m_line.start) <= tol) return MS_RESIZE;
    if (Distance(pt, m_line.end) <= tol) return MS_RESIZE + 1;
    if (DistPtSeg(pt, m_line, static_cast<CPt2D<double>*>(nullptr)) <= tol) return MS_MOVE;
    return MS_IDLE;
}

double CLineDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    // The snap candidates are the two ends and the midpoint.
    const CPt2D<double> cand[3] = {m_line.start, m_line.end, MidPoint(m_line.start, m_line.end)};
    return detail::SnapToNearest(pt, cand, 3, snap);
}

void CLineDisp::OnLBUpCreate(const CPt2D<double>& pt)
{
    // The first click fixes both ends at the pointer, and only later clicks reach the base
    // handler.
    if (!m_bStarted) {
        m_line.start = m_line.end = pt;
        m_bStarted = true;
        return;
    }
    CShape::OnLBUpCreate(pt);
}

void CLineDisp::OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty)
{
    if (!m_bStarted) return;
    // The dirty rectangle covers the line both before and after the end moves.
    if (dirty) *dirty |= BoundingRect();
    m_line.end = pt;
    if (dirty) *dirty |= BoundingRect();
}

void CLineDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                            CRect<double>* dirty)
{
    // Modes outside MS_MOVE to MS_RESIZE + 1 do nothing, and a null mode pointer is ignored.
    if (!mode || *mode < MS_MOVE || *mode > MS_RESIZE + 1) return;
    if (dirty) *dirty |= BoundingRect();
    switch (*mode) {
    case MS_MOVE: m_line.Offset(now - last); break;
    case MS_ROTATE: {
        const CPt2D<double> c = m_line.Center();
        // y is negated as in the group drag, and the line turns about its own centre by the
        // pointer's angle step.
        m_line.Rotate(std::atan2(c.y - now.y, now.x - c.x) - std::atan2(c.y - last.y, last.x - c.x), c);
        break;
    }
    case MS_RESIZE: m_line.start = now; break;
    default: m_line.end = now; break;
    }
    if (dirty) *dirty |= BoundingRect();
}

} // namespace VOQ
