/*
 * Samples the spline into a device-space polyline, lays arrowheads on its ends and trims the
 * polyline where it enters them, then hands that result to OpenGL, wxDC, DXF, EPS and SVG output.
 * GetDrawingData is the single path every renderer and writer takes, and each call resets and
 * rebuilds m_rcDrawn, so the bounding rectangle follows the most recent drawing; knot handles
 * widen it further when resize handles are shown. Mouse creation appends knots, keeping a trailing
 * pointer knot that OnMouseCreate moves and a double click drops, while dragging moves, rotates or
 * re-places knots according to the mode.
 */
#include "voq/shape/NCSplDisp.h"

#include <GL/gl.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <wx/dc.h>

#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"
#include "voq/region2d/PylnCross.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/detail/ShapeOut.h"

namespace VOQ {

namespace {

// Default full opening of a head; each wing sits half of it, 20 degrees, off the curve.
constexpr double kArrowAngle = 0.6981317007977318; // 40 degrees
// Half side of a knot's handle square in canvas units, used by AddKnotSquares.
constexpr double kHandleSize = 4;
// The smallest parameter step of the sampling loops: far-apart knots or a
// tiny tolerance must not stall them.
constexpr double kMinStep = 1e-5;

// Parameter step for the sampling loops, floored at kMinStep so a segment takes at most 100,000
// steps; an infinite ratio from coincident knots passes through unchanged, giving one step
// straight to t = 1.
double StepOf(double d)
{
    return d >= kMinStep ? d : kMinStep; // NaN takes the smallest step too
}

} // namespace

CNCSplDisp::CNCSplDisp()
    : CShape(), m_bStartArrow(false), m_bEndArrow(false), m_dArrowSize(30), m_dArrowAngle(kArrowAngle),
      m_rcDrawn(0, 0, 0, 0)
{
    // The solid background makes the drawers add a fill pass for the heads (see the pass range in
    // glDraw).
    m_bSolidBK = true;
}

CNCSplDisp::CNCSplDisp(wxWindow* owner, int id, const SColor& c)
    : CShape(owner, id, c), m_bStartArrow(false), m_bEndArrow(false), m_dArrowSize(30),
      m_dArrowAngle(kArrowAngle), m_rcDrawn(0, 0, 0, 0)
{}

CNCSplDisp::CNCSplDisp(const std::vector<CPt2D<double>>& knots, const SColor& c, bool editable,
                       bool startArrow, bool endArrow, double arrowSize)
    : CShape(c, editable), m_bStartArrow(startArrow), m_bEndArrow(endArrow), m_dArrowSize(arrowSize),
      m_dArrowAngle(kArrowAngle), m_rcDrawn(0, 0, 0, 0)
{
    // Knots are copied in the given order; fewer than two knots leaves a spline that
    // GetDrawingData refuses, so nothing is drawn or written.
    for (const CPt2D<double>& k : knots) m_spl.AddKnot(k);
}

CNCSplDisp::CNCSplDisp(const CNCSpl<double>& spl, const SColor& c, bool editable, bool startArrow,
                       bool endArrow, double arrowSize)
    : CShape(c, editable), m_bStartArrow(startArrow), m_bEndArrow(endArrow), m_dArrowSize(arrowSize),
      m_dArrowAngle(kArrowAngle), m_rcDrawn(0, 0, 0, 0)
{
    for (int i = 0; i < spl.Count(); ++i) m_spl.AddKnot(spl.Knot(i));
    m_bSolidBK = true;
}

void CNCSplDisp::SetArrowSize(double size)
{
    if (size >= 0) m_dArrowSize = size;
}

CShape* CNCSplDisp::Clone() const { return new CNCSplDisp(*this); }

bool CNCSplDisp::GetDrawingData(const CPt2D<int>& origin, double sx, double sy, CPt2D<double>* startArrow,
                                CPt2D<double>* endArrow, std::vector<CPt2D<double>>* curve, bool* arrows)
{
    // Outputs are reset first so a false return leaves an empty curve and no heads.
    curve->clear();
    if (arrows) arrows[0] = arrows[1] = false;
    const int n = m_spl.Count();
    if (n < 2) return false;
    // Step is 5 device pixels in canvas units, using the larger scale so neither axis is sampled
    // coarser; e.g. sx = 2, sy = 0.5 gives s = 2 and step 2.5. A zero or negative scale falls back
    // to a step of 1.
    const double s = std::max(sx, sy);
    const double step = s > 0 ? 5 / s : 1;
    auto dev = [&](const CPt2D<double>& p) {
        return CPt2D<double>(p.x * sx + origin.x, p.y * sy + origin.y);
    };
    auto canvas = [&](const CPt2D<double>& p) {
        return CPt2D<double>((p.x - origin.x) / sx, (p.y - origin.y) / sy);
    };
    // The cached box is rebuilt from scratch on every call and holds canvas coordinates, even
    // though the curve is produced in device coordinates.
    m_rcDrawn = CRect<double>(0, 0, 0, 0);
    CPt2D<double> P = m_spl.Knot(0);
    curve->push_back(dev(P));
    for (int i = 0; i + 1 < n; ++i) {
        // P is the last sample, so this ratio gives chords of about step length; e.g. step 2.5 and
        // distance 50 give dt 0.05, about 20 samples. The loop stops once t passes 0.99, and the
        // min clamps the final step to t = 1.
        const double dt = StepOf(step / Distance(P, m_spl.Knot(i + 1)));
        double t = 0;
        while (t < 0.99) {
            t = std::min(1.0, t + dt);
            CPt2D<double> Q;
            // A failed evaluation has already advanced t, so the loop cannot stall; that sample is
            // just skipped.
            if (!m_spl.GetPointAt(i, t, &Q)) continue;
            curve->push_back(dev(Q));
            // Each chord's box is normalized before the union, since P to Q may run in any
            // direction.
            CRect<double> r(P, Q);
            r.Regularize();
            m_rcDrawn |= r;
            P = Q;
        }
    }
    for (int e = 0; e < 2; ++e) {
        const bool atStart = e == 0;
        if (!(atStart ? m_bStartArrow : m_bEndArrow) || !(m_dArrowSize > 0)) continue;
        std::vector<CPt2D<double>>& c = *curve;
        CPt2D<double>* head = atStart ? startArrow : endArrow;
        // The start is handled before the end, so the end head searches the curve already trimmed
        // at the start.
        const CPt2D<double> A = atStart ? c.front() : c.back();
        const CPt2D<double>* B = nullptr;
        if (atStart) {
            // Searches inward from the tip for the first distinct point; repeated samples at the
            // tip give no direction.
            for (size_t i = 1; i < c.size() && !B; ++i)
                if (c[i] != A) B = &c[i];
        } else {
            for (size_t i = c.size() - 1; i-- > 0 && !B;)
                if (c[i] != A) B = &c[i];
        }
        CPt2D<double> L;
        // Every curve point at the tip gives no direction: no head at all.
        if (!B || !CLine2D<double>(A, *B).GetPointAt(m_dArrowSize * s, &L)) continue;
        // L lies on the line from the tip toward B at the arrow size scaled by s into device
        // units; the wings are L turned by plus and minus half the opening angle about the tip.
        head[0] = A;
        head[1] = L;
        head[1].Rotate(m_dArrowAngle / 2, A);
        head[2] = L;
        head[2].Rotate(-m_dArrowAngle / 2, A);
        if (arrows) arrows[e] = true;
        // The head's box is mapped back to canvas units with the inverse transform before it joins
        // m_rcDrawn, matching the chord boxes above.
        CRect<double> hr(canvas(head[0]), canvas(head[0]));
        for (int k = 1; k < 3; ++k) {
            const CPt2D<double> q = canvas(head[k]);
            hr.left = std::min(hr.left, q.x);
            hr.top = std::min(hr.top, q.y);
            hr.right = std::max(hr.right, q.x);
            hr.bottom = std::max(hr.bottom, q.y);
        }
        m_rcDrawn |= hr;
        std::vector<CPt2D<double>> cross;
        std::vector<int> edge;
        // Crossings of the open curve polyline with the closed triangle; edge holds the curve edge
        // index of each crossing.
        const int nc = IntsecPyPy<double, double>(c.data(), static_cast<int>(c.size()), false, head, 3, true,
                                                  &cross, &edge, nullptr);
        if (nc <= 0) continue;
        // At the start, the points before the first crossing's edge are dropped and the crossing
        // takes the first kept point's place: E = 2 removes c[0] and c[1] and replaces c[2]. At
        // the end, the curve keeps c[0] to c[E] and the crossing replaces c[E]. A curve that never
        // meets its head is left whole.
        if (atStart) {
            const int E = edge.front();
            c.erase(c.begin(), c.begin() + E);
            c.front() = cross.front();
        } else {
            const int E = edge.back();
            c.resize(static_cast<size_t>(E) + 1);
            c.back() = cross.back();
        }
    }
    return true;
}

void CNCSplDisp::AddKnotSquares()
{
    // Called after the handles are drawn, so the cached box also covers the handle squares; e.g. a
    // knot at (10, 20) adds the square from (6, 16) to (14, 24).
    for (int i = 0; i < m_spl.Count(); ++i) {
        const CPt2D<double> k = m_spl.Knot(i);
        m_rcDrawn |=
            CRect<double>(k.x - kHandleSize, k.y - kHandleSize, k.x + kHandleSize, k.y + kHandleSize);
    }
}

void CNCSplDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    CShape::glDraw(origin, sx, sy);
    CPt2D<double> heads[2][3];
    bool has[2];
    std::vector<CPt2D<double>> curve;
    if (!GetDrawingData(origin, sx, sy, heads[0], heads[1], &curve, has)) return;
    // Pass 0 fills the heads in the background colour and pass 1 draws them in the line colour.
    // With arrows and a solid background both passes run, unless the colours match, in which case
    // the fill runs alone; in every other case only pass 1 runs.
    const int first = ArrowsOn() && m_bSolidBK ? 0 : 1;
    const int last = ArrowsOn() && m_bSolidBK && m_color == m_bkColor ? 0 : 1;
    for (int pass = first; pass <= last; ++pass) {
        detail::SetGLPass(pass, pass == 0 ? m_bkColor : m_color);
        for (int e = 0; e < 2; ++e) {
            if (!has[e]) continue;
            glBegin(GL_TRIANGLES);
            for (const CPt2D<double>& p : heads[e]) glVertex2d(p.x, p.y);
            glEnd();
        }
    }
    // The curve already stops at the heads' bases, so it does not run through the triangles.
    if (!curve.empty()) {
        glBegin(GL_LINE_STRIP);
        for (const CPt2D<double>& p : curve) glVertex2d(p.x, p.y);
        glEnd();
    }
    // Knot handles are drawn at each knot's canvas position through the point shape's own
    // transform.
    if (m_bResize) {
        CPtDisp h = CPolyDisp::VertexHandle(m_color);
        for (int i = 0; i < m_spl.Count(); ++i) {
            h.m_pt = m_spl.Knot(i);
            h.glDraw(origin, sx, sy);
        }
        AddKnotSquares();
    }
}

bool CNCSplDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    // The caller's pen is kept so the dashed case can draw solid heads and then put it back.
    const wxPen saved = dc->GetPen();
    CPt2D<double> heads[2][3];
    bool has[2];
    std::vector<CPt2D<double>> curve;
    if (!GetDrawingData(origin, sx, sy, heads[0], heads[1], &curve, has)) return false;
    auto R = [](const CPt2D<double>& p) {
        return wxPoint(detail::RoundHalfAway(p.x), detail::RoundHalfAway(p.y));
    };
    // A dashed head gets a solid pen of the same colour and width; the curve itself keeps the
    // caller's pen.
    const bool solidHeads = ArrowsOn() && m_nLineStyle != LS_SOLID;
    if (solidHeads) dc->SetPen(wxPen(saved.GetColour(), saved.GetWidth(), wxPENSTYLE_SOLID));
    for (int e = 0; e < 2; ++e) {
        if (!has[e]) continue;
        wxPoint p[3] = {R(heads[e][0]), R(heads[e][1]), R(heads[e][2])};
        // Head points are rounded half away from zero; any fill comes from the dc's current brush.
        dc->DrawPolygon(3, p, 0, 0, wxODDEVEN_RULE);
    }
    if (solidHeads) dc->SetPen(saved);
    if (!curve.empty()) {
        std::vector<wxPoint> dev(curve.size());
        for (size_t i = 0; i < curve.size(); ++i) dev[i] = R(curve[i]);
        dc->DrawLines(static_cast<int>(dev.size()), dev.data(), 0, 0);
    }
    // Without resize handles nothing more is drawn and the result is false; with them, the result
    // is whatever SelectHandlePen reports.
    if (!m_bResize) return false;
    const bool pen = CPolyDisp::SelectHandlePen(dc, m_nLineStyle);
    CPtDisp h = CPolyDisp::VertexHandle(m_color);
    for (int i = 0; i < m_spl.Count(); ++i) {
        h.m_pt = m_spl.Knot(i);
        h.Draw(dc, origin, sx, sy);
    }
    AddKnotSquares();
    return pen;
}

void CNCSplDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    CPt2D<double> heads[2][3];
    bool has[2];
    std::vector<CPt2D<double>> curve;
    // Writers use canvas coordinates: a zero origin and unit scale make the device mapping the
    // identity, so the trimmed curve and the heads come back in canvas units.
    if (!GetDrawingData(CPt2D<int>(0, 0), 1, 1, heads[0], heads[1], &curve, has)) return;
    const std::string L = GetLayerName(layers, m_nLayer);
    for (int e = 0; e < 2; ++e) {
        if (!has[e]) continue;
        Write_POLYLINE_header(out, L, true, false, colour);
        // DXF's y axis points up, so each y is flipped against the canvas height; e.g. H = 600
        // puts canvas y 100 at 500.
        for (const CPt2D<double>& p : heads[e]) detail::WriteDXFVertex(out, L, p.x, H - p.y);
        // Each polyline, whether a head or the curve, ends with its own SEQEND record.
        out << "0\nSEQEND\n";
    }
    if (!curve.empty()) {
        Write_POLYLINE_header(out, L, false, false, colour);
        for (const CPt2D<double>& p : curve) detail::WriteDXFVertex(out, L, p.x, H - p.y);
        out << "0\nSEQEND\n";
    }
}

bool CNCSplDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    CPt2D<double> heads[2][3];
    bool has[2];
    std::vector<CPt2D<double>> curve;
    if (!GetDrawingData(CPt2D<int>(0, 0), 1, 1, heads[0], heads[1], &curve, has)) return false;
    const int first = ArrowsOn() && m_bSolidBK ? 0 : 1;
    const int last = ArrowsOn() && m_bSolidBK && m_color == m_bkColor ? 0 : 1;
    // Colours are written only when the two passes need different ones; otherwise the current EPS
    // colour is used throughout.
    const bool ownColors = ArrowsOn() && m_bSolidBK && m_color != m_bkColor;
    for (int pass = first; pass <= last; ++pass) {
        if (ownColors) WriteEPSColor(out, pass == 0 ? m_bkColor : m_color);
        for (int e = 0; e < 2; ++e) {
            if (!has[e]) continue;
            const CPt2D<double>* h = heads[e];
            // Pass 0 closes and fills the triangle, while pass 1 closes and strokes it.
            ps << h[0].x << " " << h[0].y << " mt " << h[1].x << " " << h[1].y << " lt " << h[2].x << " "
               << h[2].y << (pass == 0 ? " lt cp fi\n" : " lt cp st\n");
        }
    }
    if (!curve.empty()) {
        // The curve is one open path, stroked but never closed or filled.
        ps << curve[0].x << " " << curve[0].y << " mt";
        for (size_t i = 1; i < curve.size(); ++i) ps << "\n" << curve[i].x << " " << curve[i].y << " lt";
        ps << " st\n";
    }
    // The result is false even after writing.
    return false;
}

void CNCSplDisp::WriteSVG(std::ostream& out)
{
    CPt2D<double> heads[2][3];
    bool has[2];
    std::vector<CPt2D<double>> curve;
    if (!GetDrawingData(CPt2D<int>(0, 0), 1, 1, heads[0], heads[1], &curve, has)) return;
    for (int e = 0; e < 2; ++e) {
        if (!has[e]) continue;
        const CPt2D<double>* h = heads[e];
        out << "<polygon points=\"" << h[0].x << "," << h[0].y << " " << h[1].x << "," << h[1].y << " "
            << h[2].x << "," << h[2].y << "\" ";
        // Head polygons take the shape's properties, including the solid background fill.
        WriteSVG_Property(out, true);
    }
    if (!curve.empty()) {
        out << "<polyline points=\"";
        for (size_t i = 0; i < curve.size(); ++i) out << (i ? " " : "") << curve[i].x << "," << curve[i].y;
        out << "\" ";
        // The curve is never filled; the heads keep the solid background.
        const bool solid = m_bSolidBK;
        SetSolidBK(false);
        WriteSVG_Property(out, true);
        // The flag is restored at once, so the shape's state is unchanged when the writer returns.
        SetSolidBK(solid);
    }
    out << "\n";
}

int CNCSplDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    const int n = m_spl.Count();
    if (n == 0 || !(tol > 0)) return MS_IDLE;
    // Knots are tested before segments, so a point near a knot reports that vertex rather than a
    // move.
    for (int k = 0; k < n; ++k)
        if (Distance(m_spl.Knot(k), pt) < tol) return MS_VERTEX + k;
    for (int i = 0; i + 1 < n; ++i) {
        const CPt2D<double> a = m_spl.Knot(i), b = m_spl.Knot(i + 1);
        // With knots (0, 0) and (10, 10) and pt (12, 5), x is outside the range but y is inside,
        // so the segment is still sampled.
        const bool inX = (a.x < pt.x && pt.x < b.x) || (b.x < pt.x && pt.x < a.x);
        const bool inY = (a.y < pt.y && pt.y < b.y) || (b.y < pt.y && pt.y < a.y);
        if (!inX && !inY) continue;
        // A parameter step of tol over the chord length spaces the samples roughly tol apart along
        // the chord.
        const double dt = StepOf(tol / Distance(a, b));
        double t = 0;
        while (t < 0.999999) {
            t = std::min(1.0, t + dt);
            CPt2D<double> q;
            if (m_spl.GetPointAt(i, t, &q) && Distance(q, pt) < tol) return MS_MOVE;
        }
    }
    return MS_IDLE;
}

double CNCSplDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    const int n = m_spl.Count();
    if (n == 0) return DBL_MAX;
    int best = 0;
    double bestDist = Distance(pt, m_spl.Knot(0));
    for (int k = 1; k < n; ++k) {
        const double d = Distance(pt, m_spl.Knot(k));
        // Strict less-than keeps the earlier knot on ties.
        if (d < bestDist) {
            bestDist = d;
            best = k;
        }
    }
    if (snap) *snap = m_spl.Knot(best);
    return bestDist;
}

void CNCSplDisp::OnLBDClick(const CPt2D<double>& pt)
{
    if (m_nMSMode != MS_CREATE) return;
    // The double click's first release already appended a knot at this spot; it is removed only
    // when more than the initial pair remains, so creation never leaves fewer than two knots.
    if (m_spl.Count() > 2) m_spl.RemoveKnot(m_spl.Count() - 1);
    // The base handler is called rather than this class's, so no further knot is appended.
    CShape::OnLBUpCreate(pt);
}

void CNCSplDisp::OnLBUpCreate(const CPt2D<double>& pt)
{
    m_spl.AddKnot(pt);
    // The first click adds its knot twice: the second copy is the trailing knot that OnMouseCreate
    // moves with the pointer, so there is a drawable segment from the start.
    if (m_spl.Count() == 1) m_spl.AddKnot(pt);
}

void CNCSplDisp::OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty)
{
    const int n = m_spl.Count();
    if (n < 2) return;
    // The old extent is added before the knot moves, so the area the previous drawing covered is
    // repainted.
    if (dirty) *dirty |= BoundingRect();
    m_spl.SetKnot(n - 1, pt);
    if (!dirty) return;
    // Adds the new last segment's knot box; e.g. a knot at (0, 0) and the pointer at (-5, 8) give
    // the box from (-5, 0) to (0, 8) after Regularize.
    CRect<double> r(m_spl.Knot(n - 2), pt);
    r.Regularize();
    *dirty |= r;
    // When handles are shown, the dirty area grows by 2 on every side.
    if (m_bResize) dirty->Inflate(2, 2);
}

void CNCSplDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                             CRect<double>* dirty)
{
    if (!mode) return;
    const int m = *mode;
    const int n = m_spl.Count();
    // Other modes, and knot modes past the last knot, are ignored.
    if (m != MS_MOVE && m != MS_ROTATE && (m < MS_VERTEX || m >= MS_VERTEX + n)) return;
    if (dirty) *dirty |= BoundingRect();
    if (m == MS_ROTATE) {
        const CPt2D<double> c = Center();
        // The y differences are negated so the angles are measured as on a y-down canvas; the
        // knots turn about their mean by the change in pointer angle, e.g. last (10, 0) and now
        // (0, -10) around (0, 0) rotate by pi/2.
        m_spl.Rotate(std::atan2(c.y - now.y, now.x - c.x) - std::atan2(c.y - last.y, last.x - c.x), c);
    } else if (m == MS_MOVE) {
        m_spl.Offset(now - last);
    } else {
        // The mode encodes the knot index above MS_VERTEX, and the range check above keeps it
        // within the spline.
        m_spl.SetKnot(m - MS_VERTEX, now);
    }
    if (dirty) {
        *dirty |= BoundingRect();
        if (m_bResize) dirty->Inflate(2, 2);
    }
}

} // namespace VOQ
