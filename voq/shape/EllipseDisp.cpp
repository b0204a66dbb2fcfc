/*
 * Displays, edits and exports an ellipse turned by an angle about its centre. ToPolygon samples
 * the outline on each call, and glDraw, Draw, WriteDXF and WriteEPS all draw or write that sampled
 * polygon. WriteSVG instead writes a true ellipse with a rotate transform. LocalHandles gives the
 * axis ends of the unturned ellipse. HitTest and OnMouseDrag turn the pointer back by the angle
 * into that frame, while SnapPoint turns the handles forward into the canvas frame.
 */
#include "voq/shape/EllipseDisp.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <wx/dc.h>

#include "voq/geometry2d/ArcPath.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/detail/ShapeOut.h"
#include "voq/shape/detail/Snap.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

CEllipseDisp::CEllipseDisp(const CEllipse<double>& e, const SColor& c, bool editable)
    : CShape(c, editable), m_ellipse(e)
{}

CShape* CEllipseDisp::Clone() const { return new CEllipseDisp(*this); }

void CEllipseDisp::Rescale(double sx, double sy, const CPt2D<double>& o)
{
    const CPt2D<double> c = m_ellipse.Center();
    m_ellipse.SetCenter(o.x + (c.x - o.x) * sx, o.y + (c.y - o.y) * sy);
    // Both axes take the mean absolute factor, so the width-to-height ratio is kept: sx = 2, sy =
    // -1 gives f = 1.5 for both axes, and the signs only affect the angle below.
    const double f = (std::fabs(sx) + std::fabs(sy)) / 2;
    m_ellipse.SetWidth(m_ellipse.Width() * f);
    m_ellipse.SetHeight(m_ellipse.Height() * f);
    const double a = m_ellipse.Angle();
    // Mirroring both axes is a half turn; mirroring x alone reflects the angle about the vertical
    // (0.3 becomes pi - 0.3), and mirroring y alone reflects it about the horizontal (0.3 becomes
    // -0.3).
    if (sx < 0 && sy < 0)
        m_ellipse.SetAngle(a + kPi);
    else if (sx < 0)
        m_ellipse.SetAngle(kPi - a);
    else if (sy < 0)
        m_ellipse.SetAngle(-a);
}

void CEllipseDisp::ToPolygon(std::vector<CPt2D<double>>* out) const
{
    if (!out) return;
    const CPt2D<double> c = m_ellipse.Center();
    const double a = m_ellipse.Width() / 2, b = m_ellipse.Height() / 2;
    const double ct = std::cos(m_ellipse.Angle()), st = std::sin(m_ellipse.Angle());
    const int n = ArcSegmentCount(2 * kPi, std::max(m_ellipse.Width(), m_ellipse.Height()));
    out->resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Evenly spaced parameter: i = 0 gives t = 0, the +w/2 end. The local point (a cos t, b
        // sin t) is turned the same way as the SVG rotate(-angle) written by WriteSVG.
        const double t = 2 * kPi * i / n;
        const double cs = std::cos(t), sn = std::sin(t);
        (*out)[static_cast<size_t>(i)] =
            CPt2D<double>(c.x + (a * cs * ct + b * sn * st), c.y + (b * sn * ct - a * cs * st));
    }
}

void CEllipseDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    CShape::glDraw(origin, sx, sy);
    std::vector<CPt2D<double>> pts;
    ToPolygon(&pts);
    detail::DrawPolygonPasses(pts, origin, sx, sy, m_bSolidBK, m_bkColor, m_color, GL_LINE_LOOP);
}

bool CEllipseDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    std::vector<CPt2D<double>> pts;
    ToPolygon(&pts);
    if (pts.empty()) return false;
    std::vector<wxPoint> dev(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        dev[i] = wxPoint(CoordCast<int>(pts[i].x * sx + origin.x), CoordCast<int>(pts[i].y * sy + origin.y));
    // Odd-even fill with no extra offset, since the points are already in device coordinates.
    dc->DrawPolygon(static_cast<int>(dev.size()), dev.data(), 0, 0, wxODDEVEN_RULE);
    return false;
}

void CEllipseDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    const std::string L = GetLayerName(layers, m_nLayer);
    std::vector<CPt2D<double>> pts;
    ToPolygon(&pts);
    Write_POLYLINE_header(out, L, true, false, colour);
    // DXF y grows upward, so each canvas y is flipped against the height H.
    for (const CPt2D<double>& p : pts) detail::WriteDXFVertex(out, L, p.x, H - p.y);
    out << "0\nSEQEND\n";
}

bool CEllipseDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    std::vector<CPt2D<double>> pts;
    ToPolygon(&pts);
    const bool fill = m_bSolidBK;
    // Pass 0 fills with the background colour and pass 1 strokes. A solid shape with equal colours
    // runs pass 0 only. A solid shape with different colours runs both passes, each setting its
    // own colour. A hollow shape runs pass 1 only, in whatever colour is current.
    const bool outline = !fill || m_color != m_bkColor;
    const bool ownColors = m_bSolidBK && m_color != m_bkColor;
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        if (ownColors) WriteEPSColor(out, pass == 0 ? m_bkColor : m_color);
        for (size_t i = 0; i < pts.size(); ++i)
            ps << (i ? "\n" : "") << pts[i].x << " " << pts[i].y << (i ? " lt" : " mt");
        ps << (pass == 0 ? " cp fi\n" : " cp st\n");
    }
    return false;
}

void CEllipseDisp::WriteSVG(std::ostream& out)
{
    const CPt2D<double> c = m_ellipse.Center();
    out << "<ellipse cx=\"" << c.x << "\" cy=\"" << c.y << "\" rx=\"" << m_ellipse.Width() / 2 << "\" ry=\""
        << m_ellipse.Height() / 2 << "\" ";
    // The negated angle matches the turn that ToPolygon applies; an angle of pi/2 rotates by -90
    // degrees about the centre.
    if (m_ellipse.Angle() != 0)
        out << "transform=\"rotate(" << detail::WrittenDegrees(-m_ellipse.Angle() * 180 / kPi) << " " << c.x
            << "," << c.y << ")\" ";
    WriteSVG_Property(out, true);
    out << "\n";
}

void CEllipseDisp::LocalHandles(CPt2D<double>* h) const
{
    const CPt2D<double> c = m_ellipse.Center();
    const double a = m_ellipse.Width() / 2, b = m_ellipse.Height() / 2;
    h[0] = CPt2D<double>(c.x + a, c.y);
    h[1] = CPt2D<double>(c.x - a, c.y);
    h[2] = CPt2D<double>(c.x, c.y + b);
    h[3] = CPt2D<double>(c.x, c.y - b);
}

int CEllipseDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    CPt2D<double> h[4];
    LocalHandles(h);
    CPt2D<double> q = pt;
    // The pointer is turned back about the centre instead of turning the four handles forward.
    q.Rotate(-m_ellipse.Angle(), m_ellipse.Center());
    int best = 0;
    double bestDist = Distance(q, h[0]);
    for (int i = 1; i < 4; ++i) {
        const double d = Distance(q, h[i]);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    // Handle index 0..3 becomes mode 6..9.
    if (bestDist < tol) return 6 + best;
    if (m_bSolidBK) return m_ellipse.PtIn(pt) != 0 ? MS_MOVE : MS_IDLE;
    const double L = std::max(m_ellipse.Width(), m_ellipse.Height());
    // A point on the outline has a foci distance sum equal to the longer axis. With w = 10 and h =
    // 6 that sum is 10, so a sum of 10.3 is a hit for tol = 0.5.
    return std::fabs(m_ellipse.DistToFoci(pt) - L) < tol ? MS_MOVE : MS_IDLE;
}

double CEllipseDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    CPt2D<double> cand[5];
    cand[0] = m_ellipse.Center();
    LocalHandles(cand + 1);
    // Only the axis ends are turned forward; cand[0], the centre, is the pivot.
    for (int i = 1; i < 5; ++i) cand[i].Rotate(m_ellipse.Angle(), cand[0]);
    return detail::SnapToNearest(pt, cand, 5, snap);
}

void CEllipseDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                               CRect<double>* dirty)
{
    if (!mode) return;
    const int m = *mode;
    if (m != MS_MOVE && m != MS_ROTATE && (m < 6 || m > 9)) return;
    // The dirty rect collects the bounds both before and after the change, so the old area and the
    // new area are both redrawn.
    if (dirty) *dirty |= BoundingRect();
    const CPt2D<double> c = m_ellipse.Center();
    if (m == MS_MOVE) {
        m_ellipse.Offset(now - last);
    } else if (m == MS_ROTATE) {
        // The y differences are taken as c.y - y, so each atan2 measures the pointer angle with y
        // up. Their difference is the turn since the last event.
        m_ellipse.Rotate(std::atan2(c.y - now.y, now.x - c.x) - std::atan2(c.y - last.y, last.x - c.x), c);
    } else {
        CPt2D<double> q = now;
        q.Rotate(-m_ellipse.Angle(), c);
        CPt2D<double> h[4];
        LocalHandles(h);
        // The opposite end of handle 6 + i is handle 6 + (i ^ 1).
        const CPt2D<double> E = h[(m - 6) ^ 1];
        if (m <= 7) {
            // For w = 10 centred at 0, dragging handle 6 to local x = 7 measures against E.x = -5,
            // so the width becomes 12.
            m_ellipse.SetWidth(std::fabs(q.x - E.x));
            // Crossing the opposite end swaps the handle mode, so the next drag measures against
            // the other end and the width never needs a sign.
            if (m == 6 && q.x < E.x) *mode = 7;
            if (m == 7 && q.x > E.x) *mode = 6;
        } else {
            m_ellipse.SetHeight(std::fabs(q.y - E.y));
            if (m == 8 && q.y < E.y) *mode = 9;
            if (m == 9 && q.y > E.y) *mode = 8;
        }
    }
    if (dirty) *dirty |= BoundingRect();
}

} // namespace VOQ
