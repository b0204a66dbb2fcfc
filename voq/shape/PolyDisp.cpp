/*
 * Implements the polyline shape, whose drawn vertices live in m_poly while the bulge lists keep
 * the arc form that only the transforms and WriteDXF read. Constructors fill m_poly directly, from
 * a polygon of any numeric type, or from GenBulgeVertex's sampling of the arcs. Offset, Rotate and
 * Rescale move both lists in step. The OpenGL and device-context drawing add square vertex handles
 * while m_bResize is set. The creation and drag handlers change m_poly and grow the caller's dirty
 * rectangle to cover both the old and the new extent.
 */
#include "voq/shape/PolyDisp.h"

#include <GL/gl.h>
#include <cfloat>
#include <cmath>
#include <wx/dc.h>

#include "voq/foundation/NumberText.h"
#include "voq/geometry2d/ArcPath.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/GLEnv.h"
#include "voq/shape/detail/ShapeOut.h"

namespace VOQ {

CPolyDisp::CPolyDisp(const std::vector<CPt2D<double>>& vertices, bool closed, const SColor& c, bool editable)
    : CShape(c, editable), m_bClosed(closed), m_poly(vertices), m_nCreateMode(CM_CLICK)
{}

CPolyDisp::CPolyDisp(const std::vector<CPt2D<double>>& vertices, const std::vector<double>& bulges,
                     bool closed, const SColor& c, bool editable)
    : CShape(c, editable), m_bClosed(closed), m_nCreateMode(CM_CLICK), m_vBulge(bulges), m_vBulgeVtx(vertices)
{
    std::vector<CPt2D<double>> drawn;
    // A zero result drops the arcs: the given vertices are drawn as they are and both bulge lists
    // are emptied, so WriteDXF takes its plain branch.
    if (GenBulgeVertex<double>(vertices, bulges, &drawn) == 0) {
        m_poly.SetPolygon(vertices);
        m_vBulge.clear();
        m_vBulgeVtx.clear();
    } else {
        m_poly.SetPolygon(&drawn);
    }
}

CPolyDisp::CPolyDisp(wxWindow* owner, int id, const SColor& c, bool closed, ECreateMode mode)
    : CShape(owner, id, c), m_bClosed(closed), m_nCreateMode(mode)
{}

template <class T>
CPolyDisp::CPolyDisp(const CPoly2D<T>& poly, bool closed, const SColor& c, bool editable)
    : CShape(c, editable), m_bClosed(closed), m_nCreateMode(CM_CLICK)
{
    // Each vertex is widened to double, so int and float polygons give the same drawn list as a
    // double one.
    std::vector<CPt2D<double>> v;
    v.reserve(static_cast<size_t>(poly.Count()));
    for (const CPt2D<T>& p : poly.VtxVec())
        v.emplace_back(static_cast<double>(p.x), static_cast<double>(p.y));
    m_poly.SetPolygon(&v);
}

void CPolyDisp::SetBulge(const std::vector<double>& bulges, const std::vector<CPt2D<double>>& vertices)
{
    // WriteDXF pairs vertex i with bulge i, so lists of different lengths are ignored rather than
    // stored.
    if (bulges.size() != vertices.size()) return;
    // The address checks let the caller pass the shape's own lists without copying a vector onto
    // itself.
    if (&bulges != &m_vBulge) m_vBulge = bulges;
    if (&vertices != &m_vBulgeVtx) m_vBulgeVtx = vertices;
}

CPtDisp CPolyDisp::VertexHandle(const SColor& c)
{
    CPtDisp h;
    // Outline and fill share one colour, so the handle is a solid square.
    h.m_color = h.m_bkColor = c;
    h.m_nStyle = PS_SQUARE;
    h.m_fSize = 4.0f;
    h.m_nLineWidth = 1;
    h.m_nLineStyle = LS_SOLID;
    h.m_bSolidBK = true;
    return h;
}

bool CPolyDisp::SelectHandlePen(wxDC* dc, int lineStyle)
{
    // A solid line style needs no pen change; the false result tells Draw's caller that the pen
    // was left alone.
    if (lineStyle == LS_SOLID) return false;
    wxPen pen = dc->GetPen();
    pen.SetStyle(wxPENSTYLE_SOLID);
    dc->SetPen(pen);
    return true;
}

void CPolyDisp::AddSpan(const CPt2D<double>& a, const CPt2D<double>& b, CRect<double>* dirty)
{
    if (!dirty) return;
    CRect<double> r(a, b);
    r.Regularize();
    // A horizontal or vertical span has zero height or width, and without the 0.5 widening it
    // would add an empty box.
    if (r.Width() == 0 || r.Height() == 0) r.Inflate(0.5, 0.5);
    *dirty |= r;
}

CShape* CPolyDisp::Clone() const { return new CPolyDisp(*this); }

void CPolyDisp::Offset(const CPt2D<double>& d)
{
    m_poly.Offset(d);
    // The bulge vertices are kept in step so the DXF output follows the move.
    for (CPt2D<double>& p : m_vBulgeVtx) p += d;
}

void CPolyDisp::Rescale(double sx, double sy, const CPt2D<double>& origin)
{
    m_poly.Rescale(sx, sy, origin);
    // The bulge vertices go through the same arithmetic as the drawn ones.
    CPoly2D<double> own;
    own.SetPolygon(&m_vBulgeVtx);
    own.Rescale(sx, sy, origin);
    own.SetPolygon(&m_vBulgeVtx);
    // A mirror on exactly one axis reverses the turning direction of every arc. For example, sx =
    // -1 and sy = 1 give a negative product, so bulge 0.5 becomes -0.5.
    if (sx * sy < 0)
        for (double& b : m_vBulge) b = -b;
}

void CPolyDisp::Rotate(double angle, const CPt2D<double>& centre)
{
    m_poly.Rotate(angle, centre);
    // Rotating both lists keeps the DXF arcs on top of the drawn outline.
    for (CPt2D<double>& p : m_vBulgeVtx) p.Rotate(angle, centre);
}

void CPolyDisp::ToPolygon(std::vector<CPt2D<double>>* out) const
{
    if (out) *out = m_poly.VtxVec();
}

void CPolyDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    const std::vector<CPt2D<double>>& v = m_poly.VtxVec();
    const int n = m_poly.Count();
    // With fewer than 2 vertices there is no segment to draw.
    if (n < 2) return;
    CShape::glDraw(origin, sx, sy);
    const bool fill = m_bClosed && m_bSolidBK;
    // Pass 0 fills with the background colour and pass 1 outlines with the line colour. Shapes
    // that are not filled start at pass 1.
    for (int pass = fill ? 0 : 1; pass <= 1; ++pass) {
        detail::SetGLPass(pass, pass == 0 ? m_bkColor : m_color);
        if (pass == 0) {
            // The tessellator takes x, y, z triples already in device coordinates, with z set to
            // 0.
            std::vector<double> xyz(3 * static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                xyz[3 * i] = v[i].x * sx + origin.x;
                xyz[3 * i + 1] = v[i].y * sy + origin.y;
                xyz[3 * i + 2] = 0;
            }
            CgluTess::BeginPolygon(3 * n);
            CgluTess::DrawContour(xyz.data(), n);
            CgluTess::EndPolygon();
        } else {
            glBegin(m_bClosed ? GL_LINE_LOOP : GL_LINE_STRIP);
            for (const CPt2D<double>& p : v) glVertex2d(p.x * sx + origin.x, p.y * sy + origin.y);
            glEnd();
        }
    }
    // A handle is drawn at every drawn vertex, including vertices sampled from arcs.
    if (m_bResize) {
        CPtDisp h = VertexHandle(m_color);
        for (const CPt2D<double>& p : v) {
            h.m_pt = p;
            h.glDraw(origin, sx, sy);
        }
    }
}

bool CPolyDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    const int n = m_poly.Count();
    if (!dc || n < 2) return false;
    std::vector<wxPoint> dev(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CPt2D<double>& p = m_poly.Vertex(i);
        // Rounding half away from zero maps a device x of -2.5 to -3 and 2.5 to 3.
        dev[i] =
            wxPoint(detail::RoundHalfAway(p.x * sx + origin.x), detail::RoundHalfAway(p.y * sy + origin.y));
    }
    // The even-odd rule fills the polygon even where its outline crosses itself.
    if (m_bClosed)
        dc->DrawPolygon(n, dev.data(), 0, 0, wxODDEVEN_RULE);
    else
        dc->DrawLines(n, dev.data(), 0, 0);
    // Without handles no pen was touched, so the result is false.
    if (!m_bResize) return false;
    const bool pen = SelectHandlePen(dc, m_nLineStyle);
    CPtDisp h = VertexHandle(m_color);
    for (const CPt2D<double>& p : m_poly.VtxVec()) {
        h.m_pt = p;
        h.Draw(dc, origin, sx, sy);
    }
    return pen;
}

void CPolyDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    if (m_poly.Count() < 2) return;
    const std::string L = GetLayerName(layers, m_nLayer);
    Write_POLYLINE_header(out, L, m_bClosed, false, colour);
    // The plain branch writes the drawn vertices with y flipped against the canvas height. For
    // example, H = 100 and y = 30 give 70.
    if (m_vBulge.empty()) {
        for (const CPt2D<double>& p : m_poly.VtxVec()) detail::WriteDXFVertex(out, L, p.x, H - p.y);
    } else {
        // The arc branch writes the own vertices instead of the sampled ones. Group 42 is written
        // only for a nonzero bulge.
        for (size_t i = 0; i < m_vBulgeVtx.size() && i < m_vBulge.size(); ++i) {
            detail::WriteDXFVertex(out, L, m_vBulgeVtx[i].x, H - m_vBulgeVtx[i].y);
            if (m_vBulge[i] != 0) out << "42\n" << Exact(m_vBulge[i]) << "\n";
        }
    }
    // SEQEND closes the vertex sequence opened by the POLYLINE header.
    out << "0\nSEQEND\n";
}

bool CPolyDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    const std::vector<CPt2D<double>>& v = m_poly.VtxVec();
    if (v.size() < 2) return false;
    const bool fill = m_bClosed && m_bSolidBK;
    // A closed solid polyline with equal colours skips pass 1, because its stroke would not differ
    // from the fill. An open polyline runs pass 1 only.
    const bool outline = !fill || m_color != m_bkColor;
    const bool ownColors = m_bSolidBK && m_color != m_bkColor;
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        // Colours are written only when the fill and the line differ; otherwise the output goes on
        // with whatever colour is current in it.
        if (ownColors) WriteEPSColor(out, pass == 0 ? m_bkColor : m_color);
        ps << v[0].x << " " << v[0].y << " mt";
        for (size_t i = 1; i < v.size(); ++i) ps << "\n" << v[i].x << " " << v[i].y << " lt";
        ps << (pass == 0 ? " cp fi\n" : m_bClosed ? " cp st\n" : " st\n");
    }
    return false;
}

void CPolyDisp::WriteSVG(std::ostream& out)
{
    if (!m_bClosed) SetSolidBK(false); // an open line has no inside to fill
    out << (m_bClosed ? "<polygon" : "<polyline") << " points=\"";
    const std::vector<CPt2D<double>>& v = m_poly.VtxVec();
    // Points are written as "x,y" pairs separated by single spaces.
    for (size_t i = 0; i < v.size(); ++i) out << (i ? " " : "") << v[i].x << "," << v[i].y;
    out << "\" fill-rule=\"evenodd\" ";
    WriteSVG_Property(out, true);
    out << "\n";
}

int CPolyDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    return HitTestPolygon(m_poly.VtxVec().data(), m_poly.Count(), m_bClosed, m_bSolidBK, pt, tol);
}

double CPolyDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    const std::vector<CPt2D<double>>& v = m_poly.VtxVec();
    const size_t n = v.size();
    // Without vertices the result is DBL_MAX and *snap is left unchanged.
    if (n == 0) return DBL_MAX;
    CPt2D<double> best = v[0];
    double bestDist = Distance(pt, v[0]);
    auto consider = [&](const CPt2D<double>& q) {
        const double d = Distance(pt, q);
        // The strict comparison keeps the earlier candidate on ties, so vertices win over
        // midpoints at equal distance.
        if (d < bestDist) {
            bestDist = d;
            best = q;
        }
    };
    for (size_t i = 1; i < n; ++i) consider(v[i]);
    // The modulo wraps the last edge back to vertex 0, so the closing midpoint is tried for open
    // polylines too. For example, 3 vertices give the midpoints of edges 0–1, 1–2 and 2–0.
    for (size_t i = 0; i < n; ++i) consider(MidPoint(v[i], v[(i + 1) % n]));
    if (snap) *snap = best;
    return bestDist;
}

void CPolyDisp::OnLBDClick(const CPt2D<double>& pt)
{
    // Only click creation reacts; freehand creation ends on button release.
    if (m_nMSMode != MS_CREATE || m_nCreateMode != CM_CLICK) return;
    // At least 2 vertices are kept, so the created shape still has a segment.
    if (m_poly.Count() >= 3) m_poly.RemoveVertex(m_poly.Count() - 1);
    CShape::OnLBUpCreate(pt);
}

void CPolyDisp::OnLBDownCreate(const CPt2D<double>& pt)
{
    // Only the first press seeds a vertex; OnMouseCreate appends the rest while the button is
    // held.
    if (m_nCreateMode == CM_FREEHAND && m_poly.Count() == 0) m_poly.AddVertex(pt);
}

void CPolyDisp::OnLBUpCreate(const CPt2D<double>& pt)
{
    if (m_nCreateMode == CM_FREEHAND) {
        if (m_poly.Count() >= 2) m_poly.RemoveVertexNearby(5.0);
        CShape::OnLBUpCreate(pt);
        return;
    }
    m_poly.AddVertex(pt);
    // The first click stores its point twice: one copy stays fixed and the other is the trailing
    // vertex that OnMouseCreate moves with the pointer. For example, a click at (10,10) gives
    // [(10,10),(10,10)].
    if (m_poly.Count() == 1) m_poly.AddVertex(pt);
}

void CPolyDisp::AddBounds(CRect<double>* dirty) const
{
    const int n = m_poly.Count();
    // Covers the last segment and the closing segment. Both callers ensure at least 2 vertices
    // before calling.
    AddSpan(m_poly.Vertex(n - 2), m_poly.Vertex(n - 1), dirty);
    AddSpan(m_poly.Vertex(0), m_poly.Vertex(n - 1), dirty);
}

void CPolyDisp::OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty)
{
    if (m_nCreateMode == CM_FREEHAND) {
        if (m_poly.Count() == 0) return;
        m_poly.AddVertex(pt);
        AddBounds(dirty);
    } else {
        if (m_poly.Count() < 2) return;
        // The spans are added before and after the trailing vertex moves, so the dirty box covers
        // both the area to erase and the area to redraw.
        AddBounds(dirty);
        m_poly.SetVertex(m_poly.Count() - 1, pt);
        AddBounds(dirty);
    }
    // The extra 2 leaves room for the vertex handles around the changed segments.
    if (dirty && m_bResize) dirty->Inflate(2, 2);
}

void CPolyDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                            CRect<double>* dirty)
{
    if (!mode) return;
    const int m = *mode;
    const int n = m_poly.Count();
    // Other modes, and vertex modes past the last vertex, are ignored. For example, 4 vertices
    // accept MS_VERTEX up to MS_VERTEX + 3.
    if (m != MS_MOVE && m != MS_ROTATE && (m < MS_VERTEX || m >= MS_VERTEX + n)) return;
    const CRect<double> before = BoundingRect();
    AddSpan(before.LeftTop(), before.RightBottom(), dirty);
    if (m == MS_ROTATE) {
        const CPt2D<double> c = Center();
        // Rotates by the angle of now minus the angle of last around the centre, each measured
        // with y flipped. For example, c = (0,0), last = (1,0) and now = (0,-1) give pi/2 - 0 =
        // pi/2.
        Rotate(std::atan2(c.y - now.y, now.x - c.x) - std::atan2(c.y - last.y, last.x - c.x), c);
    } else if (m == MS_MOVE) {
        Offset(now - last);
    } else {
        // Only the drawn list moves, so the bulge lists no longer match the drawing afterwards.
        m_poly.SetVertex(m - MS_VERTEX, now);
    }
    const CRect<double> after = BoundingRect();
    AddSpan(after.LeftTop(), after.RightBottom(), dirty);
    if (dirty && m_bResize) dirty->Inflate(2, 2);
}

// The template constructor is defined in this file, so each element type it serves needs an
// explicit instantiation here.
template CPolyDisp::CPolyDisp(const CPoly2D<int>&, bool, const SColor&, bool);
template CPolyDisp::CPolyDisp(const CPoly2D<float>&, bool, const SColor&, bool);
template CPolyDisp::CPolyDisp(const CPoly2D<double>&, bool, const SColor&, bool);

} // namespace VOQ
