#include "voq/shape/ArcDisp.h"

#include <GL/gl.h>
#include <cmath>
#include <locale>
#include <sstream>
#include <wx/dc.h>

#include "voq/foundation/NumberText.h"
#include "voq/geometry2d/ArcPath.h"
#include "voq/image/EPSInk.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;

// An angle in degrees for a file; -0 is written as 0.
double Degrees(double a)
{
    const double d = a * 180 / kPi;
    return d == 0 ? 0.0 : d;
}

// An angle moved into [0, 2 pi).
double Reduced(double a)
{
    const double r = std::fmod(a, 2 * kPi);
    return r < 0 ? r + 2 * kPi : r;
}

// A number as the stream writes it (its flags and precision, six digits by
// default), read back.
double AsWritten(const std::ostream& out, double v)
{
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.flags(out.flags());
    os.precision(out.precision());
    os << v;
    std::istringstream is(os.str());
    is.imbue(std::locale::classic());
    double w = v;
    is >> w;
    return w;
}

// Whether one SVG arc command from the start to the end point (the
// large-arc flag as given, sweep flag 0), with the numbers as the stream
// writes them, draws the arc: a renderer rebuilds the centre from the end
// points (SVG's arc implementation notes, F.6.5). A near-full arc whose
// written end points meet is left out, and one whose end points lie not far
// beyond their rounding gets its circle on the wrong side of them. Held when
// the centre and radius rebuilt lie within 1 % of the radius of the arc's
// own.
bool SvgArcHolds(const std::ostream& out, const CArc<double>& arc, bool large)
{
    const CPt2D<double> S = arc.StartPoint(), E = arc.EndPoint(), c = arc.Center();
    const double x1 = AsWritten(out, S.x), y1 = AsWritten(out, S.y);
    const double x2 = AsWritten(out, E.x), y2 = AsWritten(out, E.y);
    double r = AsWritten(out, arc.Radius());
    if (x1 == x2 && y1 == y2) return false;
    const double hx = (x1 - x2) / 2, hy = (y1 - y2) / 2, h2 = hx * hx + hy * hy;
    double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    if (h2 < r * r) {
        // The sign of F.6.5.2 with sweep flag 0: + for the large arc.
        const double k = (large ? 1 : -1) * std::sqrt((r * r - h2) / h2);
        cx += k * hy;
        cy -= k * hx;
    } else {
        r = std::sqrt(h2); // radius scaled up to the half chord
    }
    const double tol = 0.01 * arc.Radius();
    return std::hypot(cx - c.x, cy - c.y) <= tol && std::fabs(r - arc.Radius()) <= tol;
}

} // namespace

CArcDisp::CArcDisp(const CArc<double>& arc, const SColor& c, bool editable) : CShape(c, editable), m_arc(arc)
{}

CShape* CArcDisp::Clone() const { return new CArcDisp(*this); }

void CArcDisp::RescaleArc(CArc<double>* a, double sx, double sy, const CPt2D<double>& o)
{
    const CPt2D<double> c = a->Center();
    a->SetCenter(o.x + (c.x - o.x) * sx, o.y + (c.y - o.y) * sy);
    a->SetRadius(a->Radius() * ((std::fabs(sx) + std::fabs(sy)) / 2));
    const double s = a->StartAngle(), e = a->EndAngle();
    if (sx < 0 && sy < 0) {
        a->SetStartAngle(s + kPi);
        a->SetEndAngle(e + kPi);
    } else if (sx < 0) {
        a->SetStartAngle(kPi - e);
        a->SetEndAngle(kPi - s);
    } else if (sy < 0) {
        a->SetStartAngle(-e);
        a->SetEndAngle(-s);
    }
}

void CArcDisp::ArcPolyline(const CArc<double>& a, std::vector<CPt2D<double>>* out)
{
    const double sweep = a.ArcAngle();
    const int n = ArcSegmentCount(sweep, a.Radius());
    const CPt2D<double> c = a.Center();
    out->assign(1, a.EndPoint());
    if (n > 1) {
        out->reserve(static_cast<size_t>(n) + 1);
        CPt2D<double> P = a.EndPoint();
        for (int i = 1; i < n; ++i) {
            P.Rotate(-sweep / n, c);
            out->push_back(P);
        }
    }
    out->push_back(a.StartPoint());
}

bool CArcDisp::DragArc(CArc<double>* a, const CPt2D<double>& now, const CPt2D<double>& last, int mode)
{
    const CPt2D<double> c = a->Center();
    switch (mode) {
    case MS_MOVE: a->Offset(now - last); return true;
    case MS_ROTATE:
        a->Rotate(std::atan2(c.y - now.y, now.x - c.x) - std::atan2(c.y - last.y, last.x - c.x), c);
        return true;
    case MS_RESIZE: a->SetStartPoint(now); return true;
    case MS_RESIZE + 1: a->SetEndPoint(now); return true;
    default: return false;
    }
}

void CArcDisp::Rescale(double sx, double sy, const CPt2D<double>& origin)
{
    RescaleArc(&m_arc, sx, sy, origin);
}

void CArcDisp::ToPolygon(std::vector<CPt2D<double>>* out) const
{
    if (out) ArcPolyline(m_arc, out);
}

void CArcDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    CShape::glDraw(origin, sx, sy);
    std::vector<CPt2D<double>> pts;
    ArcPolyline(m_arc, &pts);
    glColor3f(m_color.r / 255.0f, m_color.g / 255.0f, m_color.b / 255.0f);
    glBegin(GL_LINE_STRIP);
    for (const CPt2D<double>& q : pts) glVertex2d(q.x * sx + origin.x, q.y * sy + origin.y);
    glEnd();
}

bool CArcDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    std::vector<CPt2D<double>> pts;
    ArcPolyline(m_arc, &pts);
    std::vector<wxPoint> dev(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        dev[i] = wxPoint(CoordCast<int>(pts[i].x * sx + origin.x), CoordCast<int>(pts[i].y * sy + origin.y));
    dc->DrawLines(static_cast<int>(dev.size()), dev.data(), 0, 0);
    return false;
}

void CArcDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    const CPt2D<double> c = m_arc.Center();
    out << "0\nARC\n8\n"
        << GetLayerName(layers, m_nLayer) << "\n10\n"
        << Exact(c.x) << "\n20\n"
        << Exact(H - c.y) << "\n40\n"
        << Exact(m_arc.Radius()) << "\n50\n"
        << Exact(Degrees(m_arc.StartAngle())) << "\n51\n"
        << Exact(Degrees(m_arc.EndAngle())) << "\n";
    if (colour != 0) out << "62\n" << colour << "\n";
}

void CArcDisp::EPSAngles(const std::ostream& out, const CArc<double>& a, double* from, double* to)
{
    *from = Degrees(-a.StartAngle());
    *to = Degrees(-a.EndAngle());
    // arcn turns from the first angle down to the second, whole turns added
    // while that is below it: between angles written alike, or a whole turn
    // apart, it draws nothing (a near-full arc from 270 to 269.99999
    // degrees, or 720.00001 to 360). And the stream's digits keep an angle
    // beyond a turn or two only roughly (1234567.1 degrees is written
    // 1234570). Such an arc starts at its start reduced to one turn and ends
    // at that less its sweep.
    const double sweep = a.ArcAngle();
    double drawn = AsWritten(out, *from) - AsWritten(out, *to);
    if (drawn < 0) drawn += 360 * std::ceil(-drawn / 360);
    const bool near = std::fabs(*from) <= 360 && std::fabs(*to) <= 720;
    if (!near || (sweep > 0 && std::fabs(drawn - Degrees(sweep)) > 180)) {
        *from = Degrees(-Reduced(a.StartAngle()));
        *to = *from - sweep * 180 / kPi;
    }
}

bool CArcDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    const CPt2D<double> c = m_arc.Center();
    double a1, a2;
    EPSAngles(out, m_arc, &a1, &a2);
    // The arc begins its own path: a point moved to first, its start only
    // up to the digits written, would join it by a line of no real length
    // whose direction the interpreter's rounding picks, and a miter join
    // there points anywhere, up to ten half widths out.
    ps << "newpath " << c.x << " " << c.y << " " << m_arc.Radius() << " " << a1 << " " << a2 << " arcn st\n";
    return false;
}

void CArcDisp::WriteSVG(std::ostream& out)
{
    const CPt2D<double> S = m_arc.StartPoint(), E = m_arc.EndPoint();
    const double r = m_arc.Radius(), sweep = m_arc.ArcAngle();
    const bool large = sweep > kPi;
    const int pieces = static_cast<int>(std::ceil(sweep / (kPi / 2)));
    if (pieces < 2 || SvgArcHolds(out, m_arc, large)) {
        out << "<path d=\"M " << S.x << " " << S.y << " A " << r << " " << r << " 0 " << (large ? 1 : 0)
            << " 0 " << E.x << " " << E.y << "\" ";
    } else {
        // Otherwise in pieces of at most a quarter turn each, whose end
        // points fix their centre.
        const CPt2D<double> c = m_arc.Center();
        out << "<path d=\"M " << S.x << " " << S.y;
        for (int k = 1; k <= pieces; ++k) {
            const double t = m_arc.StartAngle() + sweep * k / pieces;
            const CPt2D<double> P =
                k == pieces ? E : CPt2D<double>(c.x + r * std::cos(t), c.y - r * std::sin(t));
            out << " A " << r << " " << r << " 0 0 0 " << P.x << " " << P.y;
        }
        out << "\" ";
    }
    WriteSVG_Property(out, true);
}

int CArcDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    if (Distance(pt, m_arc.EndPoint()) <= tol) return MS_RESIZE + 1;
    if (Distance(pt, m_arc.StartPoint()) <= tol) return MS_RESIZE;
    const CPt2D<double> c = m_arc.Center();
    if (std::fabs(Distance(pt, c) - m_arc.Radius()) > tol) return MS_IDLE;
    double theta = Angle<double>(pt, c, CPt2D<double>(c.x + 1, c.y));
    if (theta < 0) theta += 2 * kPi;
    const double s = Reduced(m_arc.StartAngle()), e = Reduced(m_arc.EndAngle());
    return (theta - s) * (theta - e) * (e - s) < 0 ? MS_MOVE : MS_IDLE;
}

double CArcDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    const CPt2D<double> S = m_arc.StartPoint(), E = m_arc.EndPoint();
    const double ds = Distance(pt, S), de = Distance(pt, E);
    if (snap) *snap = de < ds ? E : S;
    return de < ds ? de : ds;
}

void CArcDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                           CRect<double>* dirty)
{
    if (!mode || *mode < MS_MOVE || *mode > MS_RESIZE + 1) return;
    if (dirty) *dirty |= BoundingRect();
    DragArc(&m_arc, now, last, *mode);
    if (dirty) *dirty |= BoundingRect();
}

} // namespace VOQ
