/*
 * Implements the fan shape, which is created by mouse releases tracked with m_bCenterPlaced and
 * m_bSweepBegun. The first release places the centre, the second fixes the first radius and starts
 * a zero sweep, and later releases go to the base. Between releases, OnMouseCreate moves the start
 * point and then the end point. Until Complete holds, glDraw and Draw show only the
 * centre-to-start segment. Arc work is shared through CArcDisp's static helpers, and a temporary
 * CArcDisp tests hollow hits on the curve.
 */
#include "voq/shape/FanDisp.h"

#include <GL/gl.h>
#include <cmath>
#include <wx/dc.h>

#include "voq/foundation/NumberText.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/detail/ShapeOut.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

CFanDisp::CFanDisp(wxWindow* owner, int id, const SColor& c)
    : CShape(owner, id, c), m_fan(0, 0, 0, 0, 0), m_bCenterPlaced(false), m_bSweepBegun(false)
{}

CFanDisp::CFanDisp(const CFan<double>& fan, const SColor& c, bool editable)
    : CShape(c, editable), m_fan(fan), m_bCenterPlaced(true), m_bSweepBegun(true)
{}

CShape* CFanDisp::Clone() const { return new CFanDisp(*this); }

CRect<double> CFanDisp::BoundingRect() const
{
    // Before the centre exists there is no point to bound.
    if (!m_bCenterPlaced) return CRect<double>(0, 0, 0, 0);
    if (!m_bSweepBegun) return CLine2D<double>(m_fan.Center(), m_fan.StartPoint()).BoundingRect();
    return m_fan.BoundingRect();
}

void CFanDisp::Rescale(double sx, double sy, const CPt2D<double>& origin)
{
    CArcDisp::RescaleArc(&m_fan, sx, sy, origin);
}

void CFanDisp::ToPolygon(std::vector<CPt2D<double>>* out) const
{
    if (!out) return;
    CArcDisp::ArcPolyline(m_fan, out);
    // Appending the centre after the arc points closes the polygon along both radii.
    out->push_back(m_fan.Center());
}

void CFanDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    CShape::glDraw(origin, sx, sy);
    // During creation, before the sweep begins, only the first radius exists, drawn as one line
    // segment.
    if (!Complete()) {
        const CPt2D<double> c = m_fan.Center(), S = m_fan.StartPoint();
        glBegin(GL_LINES);
        glVertex2d(c.x * sx + origin.x, c.y * sy + origin.y);
        glVertex2d(S.x * sx + origin.x, S.y * sy + origin.y);
        glEnd();
        return;
    }
    std::vector<CPt2D<double>> pts;
    ToPolygon(&pts);
    // No primitive is passed, so DrawPolygonPasses uses its default primitive for the outline.
    detail::DrawPolygonPasses(pts, origin, sx, sy, m_bSolidBK, m_bkColor, m_color);
}

bool CFanDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    if (!Complete()) {
        // Rounds halves away from zero, unlike the truncation used for the complete polygon below.
        auto R = [](double v) { return detail::RoundHalfAway(v); };
        const CPt2D<double> c = m_fan.Center(), S = m_fan.StartPoint();
        dc->DrawLine(R(c.x * sx + origin.x), R(c.y * sy + origin.y), R(S.x * sx + origin.x),
                     R(S.y * sy + origin.y));
        return false;
    }
    std::vector<CPt2D<double>> pts;
    ToPolygon(&pts);
    std::vector<wxPoint> dev(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        dev[i] = wxPoint(CoordCast<int>(pts[i].x * sx + origin.x), CoordCast<int>(pts[i].y * sy + origin.y));
    dc->DrawPolygon(static_cast<int>(dev.size()), dev.data(), 0, 0, wxODDEVEN_RULE);
    return false;
}

void CFanDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    const std::string L = GetLayerName(layers, m_nLayer);
    const CPt2D<double> c = m_fan.Center(), S = m_fan.StartPoint(), E = m_fan.EndPoint();
    Write_POLYLINE_header(out, L, true, false, colour);
    // Canvas y is flipped as H - y. Only the start vertex carries bulge group 42, which makes the
    // start-to-end edge an arc: a quarter sweep gives tan(pi/8), about 0.414, and a half circle
    // gives 1. The closed flag adds the straight edge from the end back to the centre.
    out << "0\nVERTEX\n8\n" << L << "\n10\n" << Exact(c.x) << "\n20\n" << Exact(H - c.y);
    out << "\n0\nVERTEX\n8\n"
        << L << "\n10\n"
        << Exact(S.x) << "\n20\n"
        << Exact(H - S.y) << "\n42\n"
        << Exact(std::tan(m_fan.ArcAngle() / 4));
    out << "\n0\nVERTEX\n8\n" << L << "\n10\n" << Exact(E.x) << "\n20\n" << Exact(H - E.y);
    out << "\n0\nSEQEND\n";
}

bool CFanDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    const CPt2D<double> c = m_fan.Center();
    const bool fill = m_bSolidBK;
    const bool outline = !fill || m_color != m_bkColor;
    const bool ownColors = m_bSolidBK && m_color != m_bkColor;
    double a1, a2;
    CArcDisp::EPSAngles(out, m_fan, &a1, &a2);
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        if (ownColors) WriteEPSColor(out, pass == 0 ? m_bkColor : m_color);
        // PostScript arcn draws clockwise. Because of the moveto at the centre, arcn first draws
        // the line to the arc start, and cp closes back to the centre along the second radius.
        ps << c.x << " " << c.y << " mt " << c.x << " " << c.y << " " << m_fan.Radius() << " " << a1 << " "
           << a2 << " arcn" << (pass == 0 ? " cp fi\n" : " cp st\n");
    }
    return false;
}

void CFanDisp::WriteSVG(std::ostream& out)
{
    const CPt2D<double> c = m_fan.Center(), S = m_fan.StartPoint(), E = m_fan.EndPoint();
    const double r = m_fan.Radius();
    // The large-arc flag is 1 only for a sweep over pi (3pi/2 gives 1, pi/2 gives 0). The final L
    // to the centre and Z close the sector.
    out << "<path d=\"M " << S.x << " " << S.y << " A " << r << " " << r << " 0 "
        << (m_fan.ArcAngle() > kPi ? 1 : 0) << " 0 " << E.x << " " << E.y << "L " << c.x << " " << c.y
        << " Z\" ";
    WriteSVG_Property(out, true);
}

int CFanDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    const CPt2D<double> c = m_fan.Center();
    // The end point is tested first, so on a tiny sweep where both ends are within tol, the end
    // handle wins.
    if (Distance(pt, m_fan.EndPoint()) <= tol) return MS_RESIZE + 1;
    if (Distance(pt, m_fan.StartPoint()) <= tol) return MS_RESIZE;
    if (m_bSolidBK) return m_fan.PtIn(pt) != 0 ? MS_MOVE : MS_IDLE;
    const CLine2D<double> r1(c, m_fan.StartPoint()), r2(c, m_fan.EndPoint());
    // For a hollow fan, being within tol of either radius segment counts as a body hit.
    if (DistPtSeg(pt, r1, static_cast<CPt2D<double>*>(nullptr)) <= tol ||
        DistPtSeg(pt, r2, static_cast<CPt2D<double>*>(nullptr)) <= tol)
        return MS_MOVE;
    // A throwaway arc with the same geometry tests the curve. Only its body result counts; any
    // handle result it returns is treated as a miss.
    CArcDisp arc(m_fan, m_color, false);
    return arc.HitTest(pt, tol) == MS_MOVE ? MS_MOVE : MS_IDLE;
}

double CFanDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    const CPt2D<double> S = m_fan.StartPoint(), E = m_fan.EndPoint(), c = m_fan.Center();
    CPt2D<double> best = S;
    double bestDist = Distance(pt, S);
    const double de = Distance(pt, E), dc = Distance(pt, c);
    if (de < bestDist) {
        best = E;
        bestDist = de;
    }
    if (dc < bestDist) {
        best = c;
        bestDist = dc;
    }
    if (snap) *snap = best;
    return bestDist;
}

void CFanDisp::OnLBUpCreate(const CPt2D<double>& pt)
{
    if (!m_bCenterPlaced) {
        m_fan.SetCenter(pt);
        m_bCenterPlaced = true;
    } else if (!m_bSweepBegun) {
        // Start and end coincide, so the sweep begins at zero and grows as OnMouseCreate moves the
        // end.
        m_fan.SetStartPoint(pt);
        m_fan.SetEndPoint(pt);
        m_bSweepBegun = true;
    } else {
        // Releases after the sweep has begun go to the base creation handling.
        CShape::OnLBUpCreate(pt);
    }
}

void CFanDisp::OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty)
{
    // Nothing follows the pointer until the centre is placed.
    if (!m_bCenterPlaced) return;
    if (dirty) *dirty |= BoundingRect();
    if (!m_bSweepBegun)
        m_fan.SetStartPoint(pt);
    else
        m_fan.SetEndPoint(pt);
    if (dirty) *dirty |= BoundingRect();
}

void CFanDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                           CRect<double>* dirty)
{
    // Only modes MS_MOVE through MS_RESIZE + 1 are handled; DragArc applies them with the same
    // rules the arc shape uses.
    if (!mode || *mode < MS_MOVE || *mode > MS_RESIZE + 1) return;
    // Old and new bounds both join the dirty rect so both areas are redrawn.
    if (dirty) *dirty |= BoundingRect();
    CArcDisp::DragArc(&m_fan, now, last, *mode);
    if (dirty) *dirty |= BoundingRect();
}

} // namespace VOQ
