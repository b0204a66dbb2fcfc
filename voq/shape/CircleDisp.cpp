/*
 * Holds a circle shape, made either complete from a given circle or with the mouse. The first
 * button release fixes the centre and sets m_bStarted, and mouse moves then set the radius to the
 * pointer's distance until the base handles the next release. The same centre and radius feed
 * every output: a sampled polygon for OpenGL, an ellipse on a wxDC, and DXF, EPS and SVG records.
 * Hit testing tells the rim apart from the body, and dragging either resizes or moves accordingly.
 */
#include "voq/shape/CircleDisp.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <wx/dc.h>

#include "voq/foundation/NumberText.h"
#include "voq/geometry2d/ArcPath.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/detail/ShapeOut.h"
#include "voq/shape/detail/Snap.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

CCircleDisp::CCircleDisp(wxWindow* owner, int id, const SColor& c)
    : CShape(owner, id, c), m_circle(0, 0, 0), m_bStarted(false)
{}

CCircleDisp::CCircleDisp(const CCircle<double>& circle, const SColor& c, bool editable)
    : CShape(c, editable), m_circle(circle), m_bStarted(true)
{}

CShape* CCircleDisp::Clone() const { return new CCircleDisp(*this); }

void CCircleDisp::Rescale(double sx, double sy, const CPt2D<double>& o)
{
    const CPt2D<double> c = m_circle.Center();
    m_circle.SetCenter(o.x + (c.x - o.x) * sx, o.y + (c.y - o.y) * sy);
    // The radius scales by the mean of the absolute factors, so the shape stays a circle; sx = 2,
    // sy = -1 gives 1.5 times the radius, with the centre mirrored in y.
    m_circle.SetRadius(m_circle.Radius() * ((std::fabs(sx) + std::fabs(sy)) / 2));
}

void CCircleDisp::ToPolygon(std::vector<CPt2D<double>>* out) const
{
    if (!out) return;
    const CPt2D<double> c = m_circle.Center();
    const double r = m_circle.Radius();
    // Gives n points with no repeated closing point; if n is 0 the vector ends up empty.
    const int n = ArcSegmentCount(2 * kPi, r);
    out->resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        (*out)[static_cast<size_t>(i)] = CPt2D<double>(c.x + r * std::cos(a), c.y + r * std::sin(a));
    }
}

void CCircleDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    CShape::glDraw(origin, sx, sy);
    std::vector<CPt2D<double>> pts;
    ToPolygon(&pts);
    detail::DrawPolygonPasses(pts, origin, sx, sy, m_bSolidBK, m_bkColor, m_color);
}

bool CCircleDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    const CPt2D<double> c = m_circle.Center();
    // A radius from a file may be any finite size: device values are kept
    // far inside the int range so the corner and the diameter cannot overflow.
    const auto device = [](double v) { return std::isfinite(v) ? std::max(-1e8, std::min(1e8, v)) : 0.0; };
    const int X = detail::RoundHalfAway(device(c.x * sx + origin.x));
    const int Y = detail::RoundHalfAway(device(c.y * sy + origin.y));
    // The diameter follows sx alone, and adding 0.5 before truncating rounds a positive radius to
    // the nearest pixel, e.g. 3.6 to 4. The clamp to 1e8 keeps 2 * d and X - d inside int.
    const int d = static_cast<int>(device(m_circle.Radius() * sx) + 0.5);
    dc->DrawEllipse(X - d, Y - d, 2 * d, 2 * d);
    return false;
}

void CCircleDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    const CPt2D<double> c = m_circle.Center();
    out << "0\nCIRCLE\n8\n"
        << GetLayerName(layers, m_nLayer) << "\n10\n"
        << Exact(c.x) << "\n20\n"
        << Exact(H - c.y) << "\n40\n"
        << Exact(m_circle.Radius()) << "\n";
    // Group 62 is written only for a nonzero colour.
    if (colour != 0) out << "62\n" << colour << "\n";
}

bool CCircleDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    const CPt2D<double> c = m_circle.Center();
    const double r = m_circle.Radius();
    const bool fill = m_bSolidBK;
    const bool outline = !fill || m_color != m_bkColor;
    const bool ownColors = m_bSolidBK && m_color != m_bkColor;
    // Pass 0 fills and pass 1 strokes. A solid circle with equal colours only fills; a hollow one
    // only strokes; a solid one with two colours does both, setting each pass's colour first.
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        if (ownColors) WriteEPSColor(out, pass == 0 ? m_bkColor : m_color);
        // The arc begins its own path (see CArcDisp::WriteEPS).
        ps << "newpath " << c.x << " " << c.y << " " << r << " 0 360 arc" << (pass == 0 ? " fi\n" : " st\n");
    }
    return false;
}

void CCircleDisp::WriteSVG(std::ostream& out)
{
    const CPt2D<double> c = m_circle.Center();
    out << "<circle cx=\"" << c.x << "\" cy=\"" << c.y << "\" r=\"" << m_circle.Radius() << "\" ";
    WriteSVG_Property(out, true);
    out << "\n";
}

int CCircleDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    const double d = Distance(pt, m_circle.Center());
    // The rim is tested first and strictly, so a point within tol of the rim is a resize even when
    // it is also inside.
    if (tol > std::fabs(d - m_circle.Radius())) return MS_RIM;
    if (m_bSolidBK) return m_circle.PtIn(pt) != 0 ? MS_MOVE : MS_IDLE;
    // A hollow circle moves only when grabbed within tol of its centre.
    return d < tol ? MS_MOVE : MS_IDLE;
}

double CCircleDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    const CPt2D<double> c = m_circle.Center();
    const double r = m_circle.Radius();
    // The centre and the four points where the axes cross the circle.
    const CPt2D<double> cand[5] = {c, {c.x + r, c.y}, {c.x - r, c.y}, {c.x, c.y + r}, {c.x, c.y - r}};
    return detail::SnapToNearest(pt, cand, 5, snap);
}

void CCircleDisp::OnLBUpCreate(const CPt2D<double>& pt)
{
    if (!m_bStarted) {
        m_circle.SetCenter(pt);
        m_bStarted = true;
        return;
    }
    CShape::OnLBUpCreate(pt);
}

void CCircleDisp::OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty)
{
    if (!m_bStarted) return;
    if (dirty) *dirty |= BoundingRect();
    m_circle.SetRadius(Distance(m_circle.Center(), pt));
    if (dirty) *dirty |= BoundingRect();
}

void CCircleDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                              CRect<double>* dirty)
{
    if (!mode || (*mode != MS_MOVE && *mode != MS_RIM)) return;
    // Unioning the bounds before and after the change makes dirty cover both the old and the new
    // extent.
    if (dirty) *dirty |= BoundingRect();
    if (*mode == MS_RIM)
        m_circle.SetRadius(Distance(m_circle.Center(), now));
    else
        m_circle.Offset(now - last);
    if (dirty) *dirty |= BoundingRect();
}

} // namespace VOQ
