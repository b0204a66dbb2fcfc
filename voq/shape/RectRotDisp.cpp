/*
 * Turns a centred, angled rectangle into drawing output and handles pointer editing. GetCorners
 * and ToPolygon are the shared geometry: the GL and device-context drawing, hit testing and
 * snapping all start from them, while DXF, EPS and SVG write the corners, arcs or the unturned
 * rectangle directly. Geometry is laid out in the unturned frame around the centre and then turned
 * by m_rect.angle. Fill and outline passes follow one rule in GL and EPS: fill only when the
 * background is solid, outline unless a solid background has the line colour. A corner drag
 * re-reads its handle from HitTest after each step.
 */
#include "voq/shape/RectRotDisp.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <wx/dc.h>

#include "voq/foundation/NumberText.h"
#include "voq/geometry2d/ArcPath.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/detail/ShapeOut.h"
#include "voq/shape/detail/Snap.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

CRectRotDisp::CRectRotDisp(const CRectRot<double>& r, const SColor& c, bool editable, double radius)
    : CShape(c, editable), m_rect(r), m_dRadius(radius)
{}

CRectRotDisp::CRectRotDisp(const CRectRot<int>& r, const SColor& c, bool editable, double radius)
    : CShape(c, editable), m_rect(r.center.x, r.center.y, r.width, r.height, r.angle), m_dRadius(radius)
{}

void CRectRotDisp::GetCorners(const CRectRot<double>& r, CPt2D<double>* c)
{
    // Corners are placed unturned at half the sides from the centre and then each is turned about
    // the centre; for example centre (0, 0), width 4, height 2, angle 0 gives (-2, -1), (2, -1),
    // (2, 1), (-2, 1).
    const double hw = r.width / 2, hh = r.height / 2;
    const CPt2D<double>& m = r.center;
    c[0] = CPt2D<double>(m.x - hw, m.y - hh);
    c[1] = CPt2D<double>(m.x + hw, m.y - hh);
    c[2] = CPt2D<double>(m.x + hw, m.y + hh);
    c[3] = CPt2D<double>(m.x - hw, m.y + hh);
    for (int i = 0; i < 4; ++i) c[i].Rotate(r.angle, m);
}

CShape* CRectRotDisp::Clone() const { return new CRectRotDisp(*this); }

CRect<double> CRectRotDisp::BoundingRect() const { return m_rect.BoundingRect(); }

void CRectRotDisp::Offset(const CPt2D<double>& d) { m_rect.Offset(d); }

void CRectRotDisp::Rescale(double sx, double sy, const CPt2D<double>& origin)
{
    m_rect.SetCenter(origin.x + (m_rect.center.x - origin.x) * sx,
                     origin.y + (m_rect.center.y - origin.y) * sy);
    // A turned rectangle cannot take different x and y factors and stay a rectangle, so both sides
    // take the mean of their sizes; sx = 2, sy = 1 gives 1.5.
    const double f = (std::fabs(sx) + std::fabs(sy)) / 2;
    m_rect.width *= f;
    m_rect.height *= f;
    // Mirroring the x axis maps a direction at angle a to pi - a, mirroring the y axis maps it to
    // -a, and both together are a half turn, so pi is added.
    if (sx < 0 && sy < 0)
        m_rect.angle += kPi;
    else if (sx < 0)
        m_rect.angle = kPi - m_rect.angle;
    else if (sy < 0)
        m_rect.angle = -m_rect.angle;
}

void CRectRotDisp::Rotate(double angle, const CPt2D<double>& centre) { m_rect.Rotate(angle, centre); }

void CRectRotDisp::ToPolygon(std::vector<CPt2D<double>>* out) const
{
    if (!out) return;
    if (m_dRadius <= 0) {
        out->resize(4);
        GetCorners(m_rect, out->data());
        return;
    }
    const double w = m_rect.width, h = m_rect.height;
    const double cx = m_rect.center.x, cy = m_rect.center.y;
    // Keeping r just under half of each side leaves a short straight piece between neighbouring
    // arcs, so their end points never coincide.
    const double r = std::min(m_dRadius, std::min(0.495 * w, 0.495 * h));
    const int n = ArcSegmentCount(kPi / 2, r);
    // Each of the four arcs has n + 1 points, so the outline walks right edge, corner 2, bottom,
    // corner 3, left, corner 0, top and corner 1 without gaps.
    out->resize(4 * static_cast<size_t>(n + 1));
    CPt2D<double>* p = out->data();
    // One sweep of t from 0 to pi / 2 fills all four arcs: corner 2 forward at indices 0..n,
    // corner 3 backward at n + 1..2n + 1, corner 0 forward at 2n + 2..3n + 2, corner 1 backward at
    // 3n + 3..4n + 3, so consecutive indices stay in order around the outline.
    for (int j = 0; j <= n; ++j) {
        const double t = j * kPi / (2 * n);
        const double qx = r * std::cos(t), qy = r * std::sin(t);
        p[j] = CPt2D<double>(qx + (cx + w / 2 - r), qy + (cy + h / 2 - r));
        p[2 * n + 1 - j] = CPt2D<double>(-qx + (cx - w / 2 + r), qy + (cy + h / 2 - r));
        p[2 * n + 2 + j] = CPt2D<double>(-qx + (cx - w / 2 + r), -qy + (cy - h / 2 + r));
        p[4 * n + 3 - j] = CPt2D<double>(qx + (cx + w / 2 - r), -qy + (cy - h / 2 + r));
    }
    // All points were built unturned about the centre; this single turn puts them in place.
    for (CPt2D<double>& q : *out) q.Rotate(m_rect.angle, m_rect.center);
}

void CRectRotDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    CShape::glDraw(origin, sx, sy);
    std::vector<CPt2D<double>> pts;
    ToPolygon(&pts);
    const bool fill = m_bSolidBK;
    const bool outline = !m_bSolidBK || m_color != m_bkColor;
    // Pass 0 fills with the background colour and pass 1 outlines with the line colour; a solid
    // shape with equal colours runs only pass 0, a non-solid one only pass 1.
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        const SColor& c = pass == 0 ? m_bkColor : m_color;
        glPolygonMode(GL_FRONT_AND_BACK, pass == 0 ? GL_FILL : GL_LINE);
        glColor3f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
        glBegin(GL_POLYGON);
        for (const CPt2D<double>& q : pts) glVertex2d(q.x * sx + origin.x, q.y * sy + origin.y);
        glEnd();
    }
}

bool CRectRotDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    std::vector<CPt2D<double>> pts;
    ToPolygon(&pts);
    // Points are scaled per axis, shifted by origin and rounded halves away from zero; the
    // odd-even rule fills the closed outline. The method returns false whether or not it drew.
    std::vector<wxPoint> dev(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        dev[i] = wxPoint(detail::RoundHalfAway(pts[i].x * sx + origin.x),
                         detail::RoundHalfAway(pts[i].y * sy + origin.y));
    dc->DrawPolygon(static_cast<int>(dev.size()), dev.data(), 0, 0, wxODDEVEN_RULE);
    return false;
}

void CRectRotDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    const std::string L = GetLayerName(layers, m_nLayer);
    // The canvas y axis is written as H - y, so the file's y grows upward.
    Write_POLYLINE_header(out, L, true, false, colour);
    CPt2D<double> c[4];
    GetCorners(m_rect, c);
    if (m_dRadius <= 0) {
        for (int i = 0; i < 4; ++i) {
            out << (i == 0 ? "0\nVERTEX\n8\n" : "\n0\nVERTEX\n8\n") << L << "\n10\n"
                << Exact(c[i].x) << "\n20\n"
                << Exact(H - c[i].y);
        }
        out << "\n0\nSEQEND\n";
        return;
    }
    // Unlike the polygon, DXF allows r up to exactly half a side.
    const double r = std::min(m_dRadius, std::min(0.5 * m_rect.width, 0.5 * m_rect.height));
    for (int i = 0; i < 4; ++i) {
        CLine2D<double> edge(c[i], c[(i + 1) % 4]);
        // Each edge is shortened by 2r so its two written vertices are the tangent points of the
        // corner arcs at both ends.
        edge.SetLength(edge.Length() - 2 * r, 1);
        out << "0\nVERTEX\n8\n"
            << L << "\n10\n"
            << Exact(edge.start.x) << "\n20\n"
            << Exact(H - edge.start.y);
        // The bulge 0.414 (tan of 22.5 degrees) on the edge's end vertex turns the segment to the
        // next edge's start into a quarter arc.
        out << "\n0\nVERTEX\n8\n"
            << L << "\n10\n"
            << Exact(edge.end.x) << "\n20\n"
            << Exact(H - edge.end.y) << "\n42\n0.414\n";
    }
    out << "0\nSEQEND\n";
}

bool CRectRotDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    const bool fill = m_bSolidBK;
    const bool outline = !m_bSolidBK || m_color != m_bkColor;
    // A colour command is written before a pass only when both colours are needed; otherwise no
    // colour is written for either pass.
    const bool ownColors = m_bSolidBK && m_color != m_bkColor;
    // The corners' arcs meet the sides only at angles the file keeps.
    double A = detail::WrittenDegrees(-m_rect.angle * 180 / kPi);
    if (A == 0) A = 0; // no "-0" in the file
    // The same pass rule as glDraw: pass 0 ends in fill, pass 1 in stroke.
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        if (ownColors) WriteEPSColor(out, pass == 0 ? m_bkColor : m_color);
        if (m_dRadius <= 0) {
            CPt2D<double> c[4];
            GetCorners(m_rect, c);
            ps << c[0].x << " " << c[0].y << " mt " << c[1].x << " " << c[1].y << " lt " << c[2].x << " "
               << c[2].y << " lt " << c[3].x << " " << c[3].y << " lt";
        } else {
            const double r = std::min(m_dRadius, std::min(0.5 * m_rect.width, 0.5 * m_rect.height));
            // The corners of the rectangle shrunk by 2r on each side are the centres of the four
            // corner arcs.
            CRectRot<double> inner(m_rect.center, m_rect.width - 2 * r, m_rect.height - 2 * r, m_rect.angle);
            CPt2D<double> k[4];
            GetCorners(inner, k);
            // The path starts at the middle of the turned right edge, so the first arc command
            // joins it with a straight line from there.
            CPt2D<double> P(m_rect.center.x + m_rect.width / 2, m_rect.center.y);
            P.Rotate(m_rect.angle, m_rect.center);
            ps << P.x << " " << P.y << " mt\n";
            // Arcs run in quarter steps from A around corners 2, 3, 0 and 1, each continuing where
            // the previous ended, and the close draws the last half side.
            ps << k[2].x << " " << k[2].y << " " << r << " " << A << " " << A + 90 << " arc\n";
            ps << k[3].x << " " << k[3].y << " " << r << " " << A + 90 << " " << A + 180 << " arc\n";
            ps << k[0].x << " " << k[0].y << " " << r << " " << A + 180 << " " << A + 270 << " arc\n";
            ps << k[1].x << " " << k[1].y << " " << r << " " << A + 270 << " " << A + 360 << " arc";
        }
        ps << (pass == 0 ? " cp fi\n" : " cp st\n");
    }
    return false;
}

void CRectRotDisp::WriteSVG(std::ostream& out)
{
    const double cx = m_rect.center.x, cy = m_rect.center.y;
    // The rectangle is written unturned at its centre and turned by the transform; the radius is
    // written as stored, and SVG itself limits rx and ry to half the sides.
    out << "<rect x=\"" << cx - m_rect.width / 2 << "\" y=\"" << cy - m_rect.height / 2 << "\" width=\""
        << m_rect.width << "\" height=\"" << m_rect.height << "\" ";
    if (m_dRadius > 0) out << "rx=\"" << m_dRadius << "\" ry=\"" << m_dRadius << "\" ";
    if (m_rect.angle != 0)
        out << "transform=\"rotate(" << detail::WrittenDegrees(-m_rect.angle * 180 / kPi) << " " << cx << ","
            << cy << ")\" ";
    WriteSVG_Property(out, true);
}

int CRectRotDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    CPt2D<double> c[4];
    GetCorners(m_rect, c);
    // Corner handles win over the outline, and a corner must be strictly closer than tol.
    for (int i = 0; i < 4; ++i)
        if (Distance(c[i], pt) < tol) return 6 + i;
    std::vector<CPt2D<double>> outline;
    ToPolygon(&outline);
    const int hit =
        HitTestPolygon(outline.data(), static_cast<int>(outline.size()), true, m_bSolidBK, pt, tol);
    // Every non-idle polygon result is reported as a move.
    return hit != MS_IDLE ? MS_MOVE : MS_IDLE;
}

double CRectRotDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    CPt2D<double> cand[9];
    GetCorners(m_rect, cand);
    cand[4] = m_rect.center;
    // Candidates 5..8 are the midpoints of edges 0-1, 1-2, 2-3 and 3-0.
    for (int i = 0; i < 4; ++i) cand[5 + i] = MidPoint(cand[i], cand[(i + 1) % 4]);
    return detail::SnapToNearest(pt, cand, 9, snap);
}

void CRectRotDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                               CRect<double>* dirty)
{
    if (!mode) return;
    const int m = *mode;
    if (m != MS_MOVE && m != MS_ROTATE && (m < 6 || m > 9)) return;
    // The bounds are added before and after the change, so both the old and the new area are
    // repainted.
    if (dirty) *dirty |= BoundingRect();
    const double cx = m_rect.center.x, cy = m_rect.center.y;
    if (m == MS_MOVE) {
        m_rect.Offset(now - last);
    } else if (m == MS_ROTATE) {
        // Screen y grows downward, so y differences are negated to get pointer angles about the
        // centre; the turn is the change of that angle between last and now.
        m_rect.Rotate(std::atan2(cy - now.y, now.x - cx) - std::atan2(cy - last.y, last.x - cx),
                      m_rect.center);
    } else {
        CPt2D<double> c[4];
        GetCorners(m_rect, c);
        // The corner opposite the dragged one stays fixed: handle 6 (corner 0) keeps corner 2.
        const CPt2D<double> F = c[(m - 6 + 2) % 4];
        m_rect.SetCenter(MidPoint(now, F));
        const double D = Distance(now, F);
        const double phi = std::atan2(F.y - now.y, now.x - F.x);
        // The sides are the projections of the diagonal from F to the pointer on the rectangle's
        // axes; with angle 0, F = (0, 0) and the pointer at (4, -3), D = 5 and the sides become 4
        // and 3.
        m_rect.width = std::fabs(D * std::cos(phi - m_rect.angle));
        m_rect.height = std::fabs(D * std::sin(phi - m_rect.angle));
        *mode = HitTest(now, 1.0);
    }
    if (dirty) *dirty |= BoundingRect();
}

} // namespace VOQ
