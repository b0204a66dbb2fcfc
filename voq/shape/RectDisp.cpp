/*
 * An axis-aligned rectangle with an optional corner radius, drawn on screen and in OpenGL and
 * written to DXF, EPS and SVG. The interactive constructor starts without an anchor; the first
 * button release places it, mouse moves then span the rectangle from it, and later releases pass
 * to the base class. Drags move the whole rectangle in mode 2 or one corner in modes 6 to 9,
 * handing the mode to another corner when the rectangle turns over. The radius is limited per
 * output: DrawnRadius caps it at half of each side, ToPolygon at 0.495 of each side, and SVG
 * writes it unchanged.
 */
#include "voq/shape/RectDisp.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <wx/dc.h>

#include "voq/foundation/NumberText.h"
#include "voq/geometry2d/ArcPath.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/detail/ShapeOut.h"
#include "voq/shape/detail/Snap.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

CRectDisp::CRectDisp(wxWindow* owner, int id, const SColor& c)
    : CShape(owner, id, c), m_dRadius(0), m_rect(0, 0, 0, 0), m_ptAnchor(0, 0), m_bAnchorPlaced(false)
{}

CRectDisp::CRectDisp(const CRect<double>& r, const SColor& c, bool editable, double radius)
    : CShape(c, editable), m_dRadius(radius), m_rect(r), m_ptAnchor(0, 0), m_bAnchorPlaced(true)
{
    // Orders the edges so left <= right and top <= bottom, which Width, Height and the corner
    // handles assume.
    m_rect.Regularize();
}

void CRectDisp::GetRect(CRect<int>* r) const
{
    if (r)
        *r = CRect<int>(detail::RoundHalfAway(m_rect.left), detail::RoundHalfAway(m_rect.top),
                        detail::RoundHalfAway(m_rect.right), detail::RoundHalfAway(m_rect.bottom));
}

double CRectDisp::DrawnRadius() const
{
    // A 10-by-6 rectangle with radius 5 draws radius 3. A negative radius stays negative, and
    // callers treat that as square corners.
    return std::min(m_dRadius, std::min(m_rect.Width() / 2, m_rect.Height() / 2));
}

CShape* CRectDisp::Clone() const { return new CRectDisp(*this); }

CPt2D<double> CRectDisp::Center() const
{
    return CPt2D<double>((m_rect.left + m_rect.right) / 2, (m_rect.top + m_rect.bottom) / 2);
}

void CRectDisp::Offset(const CPt2D<double>& d) { m_rect.Offset(d); }

void CRectDisp::Rescale(double sx, double sy, const CPt2D<double>& origin) { m_rect.Rescale(sx, sy, origin); }

void CRectDisp::Rotate(double angle, const CPt2D<double>& centre)
{
    // The rectangle is moved so its centre turns about centre; it stays axis-aligned with its size
    // unchanged.
    const CPt2D<double> c = Center();
    CPt2D<double> m = c;
    m.Rotate(angle, centre);
    m_rect.Offset(m - c);
}

void CRectDisp::ToPolygon(std::vector<CPt2D<double>>* out) const
{
    if (!out) return;
    const double L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
    // The negated test also sends a NaN radius to square corners.
    if (!(m_dRadius > 0)) {
        // A negative radius draws square corners everywhere else too.
        *out = {CPt2D<double>(L, T), CPt2D<double>(R, T), CPt2D<double>(R, B), CPt2D<double>(L, B)};
        return;
    }
    // Capping just below half of each side keeps the straight pieces between the arcs at positive
    // length.
    const double r = std::min(m_dRadius, std::min(0.495 * m_rect.Width(), 0.495 * m_rect.Height()));
    // n segments per quarter arc, so each corner holds n + 1 points.
    const int n = ArcSegmentCount(kPi / 2, r);
    out->resize(4 * static_cast<size_t>(n + 1));
    CPt2D<double>* p = out->data();
    const double xl = L + r, xr = R - r, yt = T + r, yb = B - r;
    // Corners come bottom-right, bottom-left, top-left, top-right, each running from one side's
    // end to the next. For n = 1 the outline is (R,yb), (xr,B), (xl,B), (L,yb), (L,yt), (xl,T),
    // (xr,T), (R,yt).
    for (int k = 0; k <= n; ++k) {
        const double t = k * kPi / (2 * n);
        const double qx = r * std::cos(t), qy = r * std::sin(t);
        p[k] = CPt2D<double>(xr + qx, yb + qy);
        p[(n + 1) + k] = CPt2D<double>(xl - qy, yb + qx);
        p[2 * (n + 1) + k] = CPt2D<double>(xl - qx, yt - qy);
        p[3 * (n + 1) + k] = CPt2D<double>(xr + qy, yt - qx);
    }
}

void CRectDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    CShape::glDraw(origin, sx, sy);
    std::vector<CPt2D<double>> pts;
    ToPolygon(&pts);
    detail::DrawPolygonPasses(pts, origin, sx, sy, m_bSolidBK, m_bkColor, m_color);
}

bool CRectDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    auto R = [](double v) { return detail::RoundHalfAway(v); };
    const double r = DrawnRadius();
    const int x = R(m_rect.left * sx + origin.x), y = R(m_rect.top * sy + origin.y);
    // One extra pixel in width and height includes the far edge at its scaled coordinate. The
    // corner radius scales with sx only.
    const int w = R(m_rect.Width() * sx + 1);
    if (!(r > 0))
        dc->DrawRectangle(x, y, w, R(std::min(m_rect.Height() * sy, 1e9)) + 1); // +1 cannot overflow
    else
        dc->DrawRoundedRectangle(x, y, w, R(m_rect.Height() * sy + 1), R(r * sx));
    return false;
}

void CRectDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    const std::string N = GetLayerName(layers, m_nLayer);
    const double L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
    Write_POLYLINE_header(out, N, true, false, colour);
    const double r = DrawnRadius();
    if (!(r > 0)) {
        const CPt2D<double> c[4] = {{L, T}, {R, T}, {R, B}, {L, B}};
        for (int i = 0; i < 4; ++i)
            out << (i == 0 ? "0\nVERTEX\n8\n" : "\n0\nVERTEX\n8\n") << N << "\n10\n"
                << Exact(c[i].x) << "\n20\n"
                << Exact(H - c[i].y);
        out << "\n0\nSEQEND\n";
        return;
    }
    // Two vertices per side, in side order. A bulge after every second vertex turns the segment to
    // the next vertex into an arc. 0.414 is tan(90/4 degrees), the DXF bulge of a quarter circle,
    // and its positive sign turns counterclockwise in DXF's upward y.
    const CPt2D<double> v[8] = {{R - r, T}, {L + r, T}, {L, T + r}, {L, B - r},
                                {L + r, B}, {R - r, B}, {R, B - r}, {R, T + r}};
    for (int i = 0; i < 8; ++i) {
        detail::WriteDXFVertex(out, N, v[i].x, H - v[i].y);
        if (i % 2 == 1) out << "42\n0.414\n";
    }
    out << "0\nSEQEND\n";
}

bool CRectDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    const double L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
    const bool fill = m_bSolidBK;
    const bool outline = !fill || m_color != m_bkColor;
    const bool ownColors = m_bSolidBK && m_color != m_bkColor;
    const double r = DrawnRadius();
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        if (ownColors) WriteEPSColor(out, pass == 0 ? m_bkColor : m_color);
        if (r > 0) {
            // Each arc adds a line from the current point to its own start, so the straight sides
            // come from the arcs. The last arc ends at the starting point (R, T+r), and cp closes
            // the path.
            ps << R << " " << T + r << " mt\n";
            ps << R - r << " " << B - r << " " << r << " 0 90 arc\n";
            ps << L + r << " " << B - r << " " << r << " 90 180 arc\n";
            ps << L + r << " " << T + r << " " << r << " 180 270 arc\n";
            ps << R - r << " " << T + r << " " << r << " 270 360 arc";
            ps << (pass == 0 ? " cp fi\n" : " cp st\n");
        } else {
            // Without a radius, rf and rs complete the rectangle from its corner, width and
            // height.
            ps << L << " " << T << " " << m_rect.Width() << " " << m_rect.Height()
               << (pass == 0 ? " rf\n" : " rs\n");
        }
    }
    return false;
}

void CRectDisp::WriteSVG(std::ostream& out)
{
    out << "<rect x=\"" << m_rect.left << "\" y=\"" << m_rect.top << "\" width=\"" << m_rect.Width()
        << "\" height=\"" << m_rect.Height() << "\" ";
    // SVG limits rx and ry to half the width and height itself.
    if (m_dRadius > 0) out << "rx=\"" << m_dRadius << "\" ry=\"" << m_dRadius << "\" ";
    WriteSVG_Property(out, true);
}

int CRectDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    const CPt2D<double> c[4] = {m_rect.LeftTop(), m_rect.RightTop(), m_rect.LeftBottom(),
                                m_rect.RightBottom()};
    // Corner handles come first, with a strict tolerance, returning 6 to 9 in the order left-top,
    // right-top, left-bottom, right-bottom.
    for (int i = 0; i < 4; ++i)
        if (Distance(pt, c[i]) < tol) return 6 + i;
    std::vector<CPt2D<double>> outline;
    ToPolygon(&outline);
    // The outline is tested as a closed polygon, filled only with a solid background, and any hit
    // on it becomes move.
    const int hit =
        HitTestPolygon(outline.data(), static_cast<int>(outline.size()), true, m_bSolidBK, pt, tol);
    return hit != MS_IDLE ? MS_MOVE : MS_IDLE;
}

double CRectDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    const CPt2D<double> tl = m_rect.LeftTop(), tr = m_rect.RightTop(), bl = m_rect.LeftBottom(),
                        br = m_rect.RightBottom();
    const CPt2D<double> cand[9] = {
        tl, tr, bl, br, Center(), MidPoint(tl, tr), MidPoint(tl, bl), MidPoint(tr, br), MidPoint(bl, br)};
    // Nine candidates: the four corners, the centre and the four edge midpoints.
    return detail::SnapToNearest(pt, cand, 9, snap);
}

void CRectDisp::OnLBUpCreate(const CPt2D<double>& pt)
{
    // The first release sets the anchor and a zero-size rectangle there; only later releases reach
    // the base class.
    if (!m_bAnchorPlaced) {
        m_ptAnchor = pt;
        m_rect = CRect<double>(pt, pt);
        m_bAnchorPlaced = true;
        return;
    }
    CShape::OnLBUpCreate(pt);
}

void CRectDisp::OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty)
{
    // Moves before the anchor is placed change nothing. Both the old and new rectangles go into
    // *dirty.
    if (!m_bAnchorPlaced) return;
    if (dirty) *dirty |= m_rect;
    m_rect = CRect<double>(m_ptAnchor, pt);
    m_rect.Regularize();
    if (dirty) *dirty |= m_rect;
}

void CRectDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                            CRect<double>* dirty)
{
    if (!mode) return;
    const int m = *mode;
    // Unknown modes return before *dirty is touched.
    if (m != MS_MOVE && (m < 6 || m > 9)) return;
    if (dirty) *dirty |= m_rect;
    switch (m) {
    case MS_MOVE: m_rect.Offset(now - last); break;
    case 6:
        m_rect.left = now.x;
        m_rect.top = now.y;
        break;
    case 7:
        m_rect.right = now.x;
        m_rect.top = now.y;
        break;
    case 8:
        m_rect.left = now.x;
        m_rect.bottom = now.y;
        break;
    default:
        m_rect.right = now.x;
        m_rect.bottom = now.y;
        break;
    }
    // When a corner drag crosses the opposite edge, the edges are swapped back into order and the
    // mode moves to the corner now at the pointer. Dragging 9 (right-bottom) left past the left
    // edge makes now.x the new left, so the mode becomes 8. Exact equality holds because the
    // coordinates are copied from now.
    if ((m_rect.left >= m_rect.right || m_rect.top >= m_rect.bottom)) {
        m_rect.Regularize();
        if (m_rect.LeftTop() == now)
            *mode = 6;
        else if (m_rect.RightTop() == now)
            *mode = 7;
        else if (m_rect.LeftBottom() == now)
            *mode = 8;
        else if (m_rect.RightBottom() == now)
            *mode = 9;
    }
    if (dirty) *dirty |= m_rect;
}

} // namespace VOQ
