/*
 * Draws and exports a point marker: one position shown as a small figure picked by the style code
 * and sized by a half-extent. Figure() maps the style to the code actually drawn, and Vertices()
 * gives the unit vertex tables that each output scales by its own extent. glDraw, Draw, WriteDXF,
 * WriteEPS and WriteSVG each branch on that code between the two crosses (strokes only), the
 * circle and the table figures. Hit testing and snapping use only the position, and every move
 * goes through MoveTo, which widens the dirty rectangle before the position changes.
 */
#include "voq/shape/PtDisp.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <wx/dc.h>

#include "voq/foundation/NumberText.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/detail/ShapeOut.h"

namespace VOQ {

namespace {

// Used only for the twelve angles of the OpenGL circle.
constexpr double kPi = 3.141592653589793;

// Vertices of the closed figures in units of the extent, y pointing down.
constexpr double kTallDiamond[4][2] = {{0, -1}, {0.7, 0}, {0, 1}, {-0.7, 0}};
constexpr double kWideDiamond[4][2] = {{-1, 0}, {0, -0.7}, {1, 0}, {0, 0.7}};
// Tips on the unit circle: 0.866 is sin 60 degrees, so the three corners are 120 degrees apart.
constexpr double kTriangleUp[3][2] = {{0, -1}, {0.866, 0.5}, {-0.866, 0.5}};
constexpr double kTriangleDown[3][2] = {{0, 1}, {0.866, -0.5}, {-0.866, -0.5}};
// Outer tips lie at radius 1 and alternate with inner corners at radius about 0.38, ten vertices
// in one non-self-crossing outline.
constexpr double kStar[10][2] = {{0, -1},          {0.225, -0.309}, {0.951, -0.309}, {0.363, 0.118},
                                 {0.588, 0.809},   {0, 0.382},      {-0.588, 0.809}, {-0.363, 0.118},
                                 {-0.951, -0.309}, {-0.225, -0.309}};
// Half-size corners: the square's side equals the extent, so it is half as wide as the other
// figures and as BoundingRect.
constexpr double kSquare[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};

// The style code as drawn: every code outside 1..8 is the square (0).
int Figure(int style) { return style >= PS_DIAGCROSS && style <= PS_STAR ? style : PS_SQUARE; }

// The vertex table of a closed polygonal figure (codes 0 and 4..8).
const double (*Vertices(int code, int* n))[2]
{
    // The default also serves the square and any code not listed; the callers reach this only for
    // codes that are not a cross or the circle.
    switch (code) {
    case PS_TALLDIAMOND: *n = 4; return kTallDiamond;
    case PS_WIDEDIAMOND: *n = 4; return kWideDiamond;
    case PS_TRIANGLEUP: *n = 3; return kTriangleUp;
    case PS_TRIANGLEDOWN: *n = 3; return kTriangleDown;
    case PS_STAR: *n = 10; return kStar;
    default: *n = 4; return kSquare;
    }
}

// The crosses are open strokes, so a solid background never fills them.
bool IsStroke(int code) { return code == PS_DIAGCROSS || code == PS_CROSS; }

} // namespace

// The solid background is set after the base constructor, so closed figures start out filled.
CPtDisp::CPtDisp() : CShape(), m_nStyle(PS_DIAGCROSS), m_fSize(4.0f), m_pt(0, 0) { m_bSolidBK = true; }

CPtDisp::CPtDisp(wxWindow* owner, int id, const SColor& c)
    : CShape(owner, id, c), m_nStyle(PS_DIAGCROSS), m_fSize(4.0f), m_pt(0, 0)
{
    m_bSolidBK = true;
}

void CPtDisp::SetSize(float size)
{
    if (size > 0) m_fSize = size; // NaN fails the comparison too
}

void CPtDisp::GetPoint(CPt2D<int>* p) const
{
    if (p) *p = CPt2D<int>(detail::RoundHalfAway(m_pt.x), detail::RoundHalfAway(m_pt.y));
}

CShape* CPtDisp::Clone() const { return new CPtDisp(*this); }

CRect<double> CPtDisp::BoundingRect() const
{
    const double s = m_fSize;
    // Uses the full size on every side, so it covers every figure, including the diagonal cross's
    // arms at 0.707 of the size.
    return CRect<double>(m_pt.x - s, m_pt.y - s, m_pt.x + s, m_pt.y + s);
}

void CPtDisp::Offset(const CPt2D<double>& d) { m_pt += d; }

void CPtDisp::Rescale(double sx, double sy, const CPt2D<double>& origin)
{
    m_pt = CPt2D<double>(origin.x + (m_pt.x - origin.x) * sx, origin.y + (m_pt.y - origin.y) * sy);
    // The size takes the mean of the absolute factors, so mirroring never makes it negative: size
    // 4 with sx = 2, sy = -1 becomes 4 x 1.5 = 6.
    m_fSize = m_fSize * static_cast<float>((std::fabs(sx) + std::fabs(sy)) / 2);
}

// Only the position turns; the figure keeps its upright orientation.
void CPtDisp::Rotate(double angle, const CPt2D<double>& centre) { m_pt.Rotate(angle, centre); }

void CPtDisp::ToPolygon(std::vector<CPt2D<double>>* out) const
{
    if (out) out->assign(1, m_pt);
}

void CPtDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    CShape::glDraw(origin, sx, sy);
    const int code = Figure(m_nStyle);
    // Extent in pixels, never below 1: size 4 at scales 0.1 and 0.2 gives 0.4, raised to 1.
    const float c = std::max(1.0f, m_fSize * static_cast<float>(std::min(sx, sy)));
    const double X = m_pt.x * sx + origin.x, Y = m_pt.y * sy + origin.y;
    // Pass 0 fills in the background colour and pass 1 outlines in the line colour. A filled
    // figure with equal colours runs pass 0 only, an unfilled one pass 1 only, and a filled one
    // with two colours runs both.
    const bool fill = m_bSolidBK && !IsStroke(code);
    const bool outline = !fill || m_color != m_bkColor;
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        detail::SetGLPass(pass, pass == 0 ? m_bkColor : m_color);
        if (code == PS_DIAGCROSS) {
            // 0.707 is about 1/sqrt 2, so each diagonal arm ends about c from the centre.
            const double e = 0.707 * c;
            glBegin(GL_LINES);
            glVertex2d(X - e, Y - e);
            glVertex2d(X + e, Y + e);
            glVertex2d(X - e, Y + e);
            glVertex2d(X + e, Y - e);
            glEnd();
        } else if (code == PS_CROSS) {
            glBegin(GL_LINES);
            glVertex2d(X, Y - c);
            glVertex2d(X, Y + c);
            glVertex2d(X - c, Y);
            glVertex2d(X + c, Y);
            glEnd();
        } else if (code == PS_CIRCLE) {
            // The circle scales its radius in x and y separately, with no one-pixel floor, and
            // both passes use the same twelve vertices.
            glBegin(GL_POLYGON);
            for (int k = 0; k < 12; ++k) {
                const double a = 2 * kPi * k / 12;
                glVertex2d((m_pt.x + m_fSize * std::cos(a)) * sx + origin.x,
                           (m_pt.y + m_fSize * std::sin(a)) * sy + origin.y);
            }
            glEnd();
        } else {
            int n = 0;
            const double(*v)[2] = Vertices(code, &n);
            // The star is concave, so its fill is a fan from the centre. k runs to n, and k % n
            // turns the last index back into vertex 0, which closes the fan.
            if (code == PS_STAR && pass == 0) {
                glBegin(GL_TRIANGLE_FAN);
                glVertex2d(X, Y);
                for (int k = 0; k <= n; ++k) glVertex2d(X + v[k % n][0] * c, Y + v[k % n][1] * c);
            } else if (code == PS_STAR) {
                glBegin(GL_LINE_LOOP);
                for (int k = 0; k <= n; ++k) glVertex2d(X + v[k % n][0] * c, Y + v[k % n][1] * c);
            } else {
                // The remaining figures are convex, so a single polygon fills or outlines them.
                glBegin(GL_POLYGON);
                for (int k = 0; k < n; ++k) glVertex2d(X + v[k][0] * c, Y + v[k][1] * c);
            }
            glEnd();
        }
    }
}

bool CPtDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    // A pen that is not valid counts as width 1.
    const int w = dc->GetPen().IsOk() ? dc->GetPen().GetWidth() : 1;
    const int t = static_cast<int>(std::min(sx, sy) * m_fSize);
    // The radius shrinks by half the pen width so the stroke stays inside the figure: size 4 at
    // scale 1.5 gives t = 6, and a pen of width 3 takes off 1, so r = 5.
    const int r = std::max(1, t - w / 2);
    const double X = m_pt.x * sx + origin.x, Y = m_pt.y * sy + origin.y;
    // wxDC lines leave out their final point, so with pens thinner than 2 pixels each line's end
    // is pushed one pixel further. The second diagonal rises, so its y end moves by -k.
    const int k = w < 2 ? 1 : 0;
    const int code = Figure(m_nStyle);
    auto R = [](double v) { return detail::RoundHalfAway(v); };
    if (code == PS_DIAGCROSS) {
        const double e = 0.707 * r;
        dc->DrawLine(R(X - e), R(Y - e), R(X + e) + k, R(Y + e) + k);
        dc->DrawLine(R(X - e), R(Y + e), R(X + e) + k, R(Y - e) - k);
    } else if (code == PS_CROSS) {
        const int x = R(X), y = R(Y);
        dc->DrawLine(x, y - r, x, y + r + k);
        dc->DrawLine(x - r, y, x + r + k, y);
    } else if (code == PS_CIRCLE) {
        dc->DrawEllipse(R(X) - r, R(Y) - r, 2 * r, 2 * r);
    } else if (code == PS_SQUARE) {
        // Side r centred on the position, matching the half-size square table.
        dc->DrawRectangle(R(X - 0.5 * r), R(Y - 0.5 * r), r, r);
    } else {
        // The device-context triangles sit lower than the file figures, so
        // their tips and bases look balanced at small pixel sizes.
        static const double kUp[3][2] = {{0, -0.875}, {0.866, 0.625}, {-0.866, 0.625}};
        static const double kDown[3][2] = {{0, 0.875}, {0.866, -0.625}, {-0.866, -0.625}};
        int n = 0;
        const double(*v)[2] = Vertices(code, &n);
        if (code == PS_TRIANGLEUP) v = kUp;
        if (code == PS_TRIANGLEDOWN) v = kDown;
        // Ten slots, enough for the star, the largest table.
        wxPoint p[10];
        for (int i = 0; i < n; ++i) p[i] = wxPoint(R(X + v[i][0] * r), R(Y + v[i][1] * r));
        dc->DrawPolygon(n, p, 0, 0, wxODDEVEN_RULE);
    }
    return false;
}

// Writes lines, a circle entity or a closed polyline in DXF group codes, with y flipped by the
// canvas height H because DXF y points up.
void CPtDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    const std::string N = GetLayerName(layers, m_nLayer);
    const double x = m_pt.x, y = H - m_pt.y, s = m_fSize;
    const int code = Figure(m_nStyle);
    if (code == PS_DIAGCROSS) {
        // In DXF the diagonal arms run to the corners of the size square, without the 0.707 factor
        // used on screen.
        detail::WriteDXFLine(out, N, x - s, y + s, x + s, y - s, colour);
        detail::WriteDXFLine(out, N, x - s, y - s, x + s, y + s, colour);
    } else if (code == PS_CROSS) {
        detail::WriteDXFLine(out, N, x, y + s, x, y - s, colour);
        detail::WriteDXFLine(out, N, x - s, y, x + s, y, colour);
    } else if (code == PS_CIRCLE) {
        // CIRCLE entity: group 8 is the layer, 10 and 20 the centre and 40 the radius, all in full
        // precision via Exact.
        out << "0\nCIRCLE\n8\n"
            << N << "\n10\n"
            << Exact(x) << "\n20\n"
            << Exact(y) << "\n40\n"
            << Exact(s) << "\n";
        // A colour code of 0 writes no group 62.
        if (colour != 0) out << "62\n" << colour << "\n";
    } else {
        int n = 0;
        const double(*v)[2] = Vertices(code, &n);
        Write_POLYLINE_header(out, N, true, false, colour);
        // Table y points down, so it is subtracted from the flipped y. The newline that ends each
        // coordinate is written ahead of the next record, so the first vertex has none and SEQEND
        // starts with one.
        for (int i = 0; i < n; ++i)
            out << (i == 0 ? "0\nVERTEX\n8\n" : "\n0\nVERTEX\n8\n") << N << "\n10\n"
                << Exact(x + v[i][0] * s) << "\n20\n"
                << Exact(y - v[i][1] * s);
        out << "\n0\nSEQEND\n";
    }
}

bool CPtDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    const double x = m_pt.x, y = m_pt.y, s = m_fSize;
    const int code = Figure(m_nStyle);
    // Crosses are stroked only and return at once, with no fill pass and no colour of their own;
    // coordinates stay in canvas units without a flip.
    if (code == PS_DIAGCROSS) {
        ps << x - s << " " << y - s << " mt " << x + s << " " << y + s << " lt st " << x - s << " " << y + s
           << " mt " << x + s << " " << y - s << " lt st\n";
        return false;
    }
    if (code == PS_CROSS) {
        ps << x << " " << y - s << " mt " << x << " " << y + s << " lt st " << x - s << " " << y << " mt "
           << x + s << " " << y << " lt st\n";
        return false;
    }
    const bool fill = m_bSolidBK;
    const bool outline = !fill || m_color != m_bkColor;
    // A colour is written per pass only when the figure is filled and the two colours differ;
    // otherwise the colour already in effect is used.
    const bool ownColors = m_bSolidBK && m_color != m_bkColor;
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        if (ownColors) WriteEPSColor(out, pass == 0 ? m_bkColor : m_color);
        if (code == PS_SQUARE) {
            // rf and rs take corner, width and height and finish the path themselves, so continue
            // skips the trailing fi or st.
            ps << x - 0.5 * s << " " << y - 0.5 * s << " " << s << " " << s
               << (pass == 0 ? " rf\n" : " rs\n");
            continue;
        }
        if (code == PS_CIRCLE) {
            // The arc begins its own path (see CArcDisp::WriteEPS).
            ps << "newpath " << x << " " << y << " " << s << " 0 360 arc";
        } else {
            int n = 0;
            const double(*v)[2] = Vertices(code, &n);
            for (int i = 0; i < n; ++i) {
                // The first vertex starts the path with mt, later ones add lt, and the last one
                // also closes it with cp.
                ps << x + v[i][0] * s << " " << y + v[i][1] * s;
                if (i == 0)
                    ps << " mt ";
                else if (i == n - 1)
                    ps << " lt cp";
                else if (code == PS_STAR && i == 4)
                    ps << " lt\n"; // keeps the star's path lines short
                else
                    ps << " lt ";
            }
        }
        ps << (pass == 0 ? " fi\n" : " st\n");
    }
    return false;
}

void CPtDisp::WriteSVG(std::ostream& out)
{
    const double x = m_pt.x, y = m_pt.y, s = m_fSize;
    const int code = Figure(m_nStyle);
    // Open lines pass false to WriteSVG_Property, closed figures pass true.
    auto line = [&](double x1, double y1, double x2, double y2) {
        out << "<line x1=\"" << x1 << "\" y1=\"" << y1 << "\" x2=\"" << x2 << "\" y2=\"" << y2 << "\" ";
        WriteSVG_Property(out, false);
    };
    if (code == PS_DIAGCROSS) {
        line(x - s, y - s, x + s, y + s);
        line(x - s, y + s, x + s, y - s);
    } else if (code == PS_CROSS) {
        line(x, y - s, x, y + s);
        line(x - s, y, x + s, y);
    } else if (code == PS_CIRCLE) {
        out << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"" << s << "\" ";
        WriteSVG_Property(out, true);
    } else if (code == PS_SQUARE) {
        out << "<rect x=\"" << x - 0.5 * s << "\" y=\"" << y - 0.5 * s << "\" width=\"" << s << "\" height=\""
            << s << "\" ";
        WriteSVG_Property(out, true);
    } else {
        // The same four points as the wide diamond table, listed in the other direction.
        static const double kWideSVG[4][2] = {{-1, 0}, {0, 0.7}, {1, 0}, {0, -0.7}};
        int n = 0;
        const double(*v)[2] = Vertices(code, &n);
        if (code == PS_WIDEDIAMOND) v = kWideSVG;
        out << "<polygon points=\"";
        // SVG points are "x,y" pairs separated by single spaces.
        for (int i = 0; i < n; ++i) out << (i ? " " : "") << x + v[i][0] * s << "," << y + v[i][1] * s;
        out << "\" ";
        WriteSVG_Property(out, true);
    }
}

int CPtDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    // Only the position counts, inclusive of tol, and the result is either move or idle.
    return Distance(m_pt, pt) <= tol ? MS_MOVE : MS_IDLE;
}

double CPtDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    // Always snaps to the position; the distance is returned even when snap is null.
    if (snap) *snap = m_pt;
    return Distance(m_pt, pt);
}

void CPtDisp::MoveTo(const CPt2D<double>& p, CRect<double>* dirty)
{
    if (dirty) {
        // The old and new positions span the rectangle, which is ordered and widened by the size
        // so both figures are covered. It is merged into *dirty rather than replacing it.
        CRect<double> r(m_pt, p);
        r.Regularize();
        const double s = m_fSize;
        r.Inflate(s, s);
        *dirty |= r;
    }
    m_pt = p;
}

void CPtDisp::OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty) { MoveTo(pt, dirty); }

void CPtDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& /*last*/, EMSMode* mode,
                          CRect<double>* dirty)
{
    // Other modes ignore the drag. last is unused because the marker jumps to the pointer instead
    // of moving by the difference.
    if (mode && *mode == MS_MOVE) MoveTo(now, dirty);
}

} // namespace VOQ
