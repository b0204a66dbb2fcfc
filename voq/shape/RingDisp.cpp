/*
 * Builds and edits a region shape whose rims are cut from one flat point list by per-rim counts,
 * optionally with one bulge per point that turns a rim into sampled arcs. The drawn rims live in
 * m_ring; a rim with arcs also keeps its source vertices and bulges in m_vvBulgeVtx and m_vvBulge,
 * which Offset, Rescale and Rotate transform alongside. Drawing, EPS and SVG export, hit testing
 * and snapping read only the drawn rims, while DXF writes an arc rim's source vertices with their
 * bulges. Vertex indices for hit tests and drags run through the outer rim, then each inner rim in
 * order.
 */
#include "voq/shape/RingDisp.h"

#include <GL/gl.h>
#include <cfloat>
#include <cmath>
#include <wx/dc.h>

#include "voq/foundation/NumberText.h"
#include "voq/geometry2d/ArcPath.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/GLEnv.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/detail/ShapeOut.h"

namespace VOQ {

CRingDisp::CRingDisp(const std::vector<CPt2D<double>>& pts, const int* counts, int nRims, const SColor& c,
                     bool editable)
    : CShape(c, editable)
{
    // No bulge list, so every rim is built from its plain points.
    Build(pts, nullptr, counts, nRims);
}

CRingDisp::CRingDisp(const std::vector<CPt2D<double>>& pts, const std::vector<double>& bulges,
                     const int* counts, int nRims, const SColor& c, bool editable)
    : CShape(c, editable)
{
    Build(pts, &bulges, counts, nRims);
}

template <class T>
CRingDisp::CRingDisp(const CRing2D<T>& ring, const SColor& c, bool editable) : CShape(c, editable)
{
    // Converts one rim's vertices to double; applied to the outer rim and then to each inner rim
    // in order.
    auto widen = [](const std::vector<CPt2D<T>>& rim) {
        std::vector<CPt2D<double>> v;
        v.reserve(rim.size());
        for (const CPt2D<T>& p : rim) v.emplace_back(static_cast<double>(p.x), static_cast<double>(p.y));
        return v;
    };
    m_ring.SetORim(widen(ring.ORim()));
    for (int i = 0; i < ring.CountIRim(); ++i) m_ring.AddIRim(widen(ring.IRim(i)));
}

void CRingDisp::Build(const std::vector<CPt2D<double>>& pts, const std::vector<double>* bulges,
                      const int* counts, int nRims)
{
    // A rim count of zero or less, or no counts, leaves the region empty.
    if (nRims <= 0 || !counts) return;
    // Counts come from files: check them all before reading a point.
    long long total = 0;
    // The running sum is a long long so that large counts cannot overflow int. For example, counts
    // {3, 4} with 6 points reach 7 > 6 on the second rim and return before any rim is built.
    for (int i = 0; i < nRims; ++i) {
        if (counts[i] < 0) return;
        total += counts[i];
        if (total > static_cast<long long>(pts.size())) return;
    }
    // One bulge is needed for every point used, not for every point given.
    if (bulges && total > static_cast<long long>(bulges->size())) return;
    if (bulges) {
        // Sized to the rim count only when bulges are given; entries of plain rims stay empty, and
        // without bulges both lists stay empty.
        m_vvBulge.resize(static_cast<size_t>(nRims));
        m_vvBulgeVtx.resize(static_cast<size_t>(nRims));
    }
    size_t at = 0;
    for (int i = 0; i < nRims; ++i) {
        const size_t n = static_cast<size_t>(counts[i]);
        // at + n stays within pts because the totals were checked above.
        std::vector<CPt2D<double>> rim(pts.begin() + at, pts.begin() + at + n);
        if (bulges) {
            std::vector<double> b(bulges->begin() + at, bulges->begin() + at + n);
            bool arcs = false;
            // A rim counts as having arcs as soon as any of its bulges is nonzero.
            for (double v : b) arcs = arcs || v != 0;
            std::vector<CPt2D<double>> drawn;
            // Only a nonzero result keeps the arcs: the source points and bulges are stored, and
            // the sampled points become the drawn rim. Otherwise the rim stays plain and its
            // entries stay empty.
            if (arcs && GenBulgeVertex<double>(rim, b, &drawn) != 0) {
                m_vvBulge[i] = b;
                m_vvBulgeVtx[i] = rim;
                rim.swap(drawn);
            }
        }
        // Rim 0 becomes the outer rim; each later rim is added as the next inner rim.
        if (i == 0)
            m_ring.SetORim(&rim);
        else
            m_ring.AddIRim(&rim);
        at += n;
    }
}

const std::vector<double>* CRingDisp::RimBulges(int i) const
{
    // Null for an index outside the list, which can be shorter than the rim count, and for a plain
    // rim whose entry is empty.
    if (i < 0 || static_cast<size_t>(i) >= m_vvBulge.size() || m_vvBulge[i].empty()) return nullptr;
    return &m_vvBulge[i];
}

// The defaulted copy constructor also copies both bulge lists.
CShape* CRingDisp::Clone() const { return new CRingDisp(*this); }

void CRingDisp::Offset(const CPt2D<double>& d)
{
    m_ring.Offset(d);
    // Source vertices move too, so the DXF output of arc rims stays aligned with the drawn rims.
    for (std::vector<CPt2D<double>>& rim : m_vvBulgeVtx)
        for (CPt2D<double>& p : rim) p += d;
}

void CRingDisp::Rescale(double sx, double sy, const CPt2D<double>& origin)
{
    m_ring.Rescale(sx, sy, origin);
    for (std::vector<CPt2D<double>>& rim : m_vvBulgeVtx) {
        // The same arithmetic as the drawn rims.
        CRing2D<double> own;
        own.SetORim(&rim);
        own.Rescale(sx, sy, origin);
        own.SetORim(&rim);
    }
    // A mirror reverses the direction each rim runs, so every arc bulge changes sign. For example,
    // sx = -1, sy = 1 flips them, while sx = sy = -1 leaves them alone.
    if (sx * sy < 0)
        for (std::vector<double>& b : m_vvBulge)
            for (double& v : b) v = -v;
}

void CRingDisp::Rotate(double angle, const CPt2D<double>& centre)
{
    m_ring.Rotate(angle, centre);
    // Rotation keeps a rim's direction, so the bulges are left as they are.
    for (std::vector<CPt2D<double>>& rim : m_vvBulgeVtx)
        for (CPt2D<double>& p : rim) p.Rotate(angle, centre);
}

void CRingDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    // The base call sets colour, line width and stipple before the passes.
    CShape::glDraw(origin, sx, sy);
    const int nRims = RimCount();
    // A solid region runs pass 0 (fill in the background colour), then pass 1 (outline); a hollow
    // region runs pass 1 only.
    for (int pass = m_bSolidBK ? 0 : 1; pass <= 1; ++pass) {
        detail::SetGLPass(pass, pass == 0 ? m_bkColor : m_color);
        if (pass == 0) {
            const int total = m_ring.CountVtx();
            // One buffer for all rims: the tessellator keeps pointers into it
            // until the polygon ends.
            std::vector<double> xyz(3 * static_cast<size_t>(total));
            // Given the total coordinate count, three per vertex.
            CgluTess::BeginPolygon(3 * total);
            size_t at = 0;
            for (int r = 0; r < nRims; ++r) {
                const std::vector<CPt2D<double>>& rim = Rim(r);
                // Empty rims are skipped without advancing at.
                if (rim.empty()) continue;
                // Each rim writes its own slice of the buffer, and at advances by three per
                // vertex, so no contour's coordinates overwrite another's; z is always 0.
                double* p = xyz.data() + at;
                for (size_t i = 0; i < rim.size(); ++i) {
                    p[3 * i] = rim[i].x * sx + origin.x;
                    p[3 * i + 1] = rim[i].y * sy + origin.y;
                    p[3 * i + 2] = 0;
                }
                CgluTess::DrawContour(p, static_cast<int>(rim.size()));
                at += 3 * rim.size();
            }
            CgluTess::EndPolygon();
        } else {
            for (int r = 0; r < nRims; ++r) {
                // Each rim is its own closed loop, so no line joins one rim to the next.
                glBegin(GL_LINE_LOOP);
                for (const CPt2D<double>& q : Rim(r)) glVertex2d(q.x * sx + origin.x, q.y * sy + origin.y);
                glEnd();
            }
        }
    }
    if (m_bResize) {
        // One handle object is reused for every vertex by moving its point.
        CPtDisp h = CPolyDisp::VertexHandle(m_color);
        for (int r = 0; r < nRims; ++r)
            for (const CPt2D<double>& q : Rim(r)) {
                h.m_pt = q;
                h.glDraw(origin, sx, sy);
            }
    }
}

bool CRingDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    // An outer rim under 3 vertices draws nothing and returns false.
    if (!dc || m_ring.ORim().size() < 3) return false;
    std::vector<wxPoint> dev;
    std::vector<int> counts;
    const int nRims = RimCount();
    for (int r = 0; r < nRims; ++r) {
        const std::vector<CPt2D<double>>& rim = Rim(r);
        // Rims under 3 vertices are left out; counts lists only the rims kept, in the same order
        // as their points in dev.
        if (rim.size() < 3) continue;
        for (const CPt2D<double>& q : rim)
            dev.emplace_back(detail::RoundHalfAway(q.x * sx + origin.x),
                             detail::RoundHalfAway(q.y * sy + origin.y));
        counts.push_back(static_cast<int>(rim.size()));
    }
    // counts holds at least the outer rim here. Two or more rims use the even-odd rule, so holes
    // stay empty.
    if (counts.size() > 1)
        dc->DrawPolyPolygon(static_cast<int>(counts.size()), counts.data(), dev.data(), 0, 0, wxODDEVEN_RULE);
    else
        dc->DrawPolygon(counts[0], dev.data(), 0, 0, wxODDEVEN_RULE);
    // Without handles, the result is false; with them, it is whether a handle pen was selected.
    if (!m_bResize) return false;
    const bool pen = CPolyDisp::SelectHandlePen(dc, m_nLineStyle);
    CPtDisp h = CPolyDisp::VertexHandle(m_color);
    for (int r = 0; r < nRims; ++r)
        for (const CPt2D<double>& q : Rim(r)) {
            h.m_pt = q;
            h.Draw(dc, origin, sx, sy);
        }
    return pen;
}

void CRingDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    const std::string L = GetLayerName(layers, m_nLayer);
    const int nRims = RimCount();
    auto writeRim = [&](int r) {
        const std::vector<CPt2D<double>>& rim = Rim(r);
        if (rim.empty()) return;
        Write_POLYLINE_header(out, L, true, false, colour);
        // An arc rim writes its source vertices, each followed by group code 42 only when its
        // bulge is nonzero. The loop stops at the shorter of the two lists.
        if (const std::vector<double>* b = RimBulges(r)) {
            const std::vector<CPt2D<double>>& v = m_vvBulgeVtx[static_cast<size_t>(r)];
            for (size_t i = 0; i < v.size() && i < b->size(); ++i) {
                detail::WriteDXFVertex(out, L, v[i].x, H - v[i].y);
                if ((*b)[i] != 0) out << "42\n" << Exact((*b)[i]) << "\n";
            }
        } else {
            // y is flipped against the canvas height: with H = 100, y = 30 is written as 70.
            for (const CPt2D<double>& q : rim) detail::WriteDXFVertex(out, L, q.x, H - q.y);
        }
        out << "0\nSEQEND\n";
    };
    // Inner rims come first and the outer rim last.
    for (int r = 1; r < nRims; ++r) writeRim(r);
    writeRim(0);
}

bool CRingDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    // A solid region fills; it also outlines when hollow or when the colours differ. Colours are
    // written only when solid with differing colours: pass 0 uses the background colour and pass 1
    // the line colour. Solid with equal colours gives only the fill; hollow gives only the stroke
    // in the current colour.
    const bool fill = m_bSolidBK;
    const bool outline = !fill || m_color != m_bkColor;
    const bool ownColors = m_bSolidBK && m_color != m_bkColor;
    const int nRims = RimCount();
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        if (ownColors) WriteEPSColor(out, pass == 0 ? m_bkColor : m_color);
        for (int r = 0; r < nRims; ++r) {
            const std::vector<CPt2D<double>>& rim = Rim(r);
            if (rim.empty()) continue;
            // Each rim is one closed subpath; every rim after the first starts on a new line.
            ps << (r == 0 ? "" : "\n") << rim[0].x << " " << rim[0].y << " mt";
            for (size_t i = 1; i < rim.size(); ++i) ps << "\n" << rim[i].x << " " << rim[i].y << " lt";
            ps << " cp";
        }
        // Even-odd fill leaves the holes empty.
        ps << (pass == 0 ? " eofill\n" : " st\n");
    }
    // Always false.
    return false;
}

void CRingDisp::WriteSVG(std::ostream& out)
{
    const int nRims = RimCount();
    out << "<path d=\"";
    for (int k = 1; k <= nRims; ++k) {
        // For example, three rims give r = 1, 2, 0; a single rim gives 0.
        const int r = k % nRims; // inner rims first, the outer rim last
        const std::vector<CPt2D<double>>& rim = Rim(r);
        if (rim.empty()) continue;
        out << "M " << rim[0].x << " " << rim[0].y;
        // The loop starts again at rim[0], so the first point also appears as the first L; Z
        // closes the rim.
        for (const CPt2D<double>& q : rim) out << " L " << q.x << " " << q.y;
        out << "Z ";
    }
    // The even-odd rule leaves the holes empty. The property writer adds fill and stroke and
    // closes the element.
    out << "\" fill-rule=\"evenodd\" ";
    WriteSVG_Property(out, true);
    out << "\n";
}

int CRingDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    const int nRims = RimCount();
    // k is the vertex index across all rims. With a 4-vertex outer rim, vertex 0 of the first
    // inner rim is k = 4.
    int k = 0;
    for (int r = 0; r < nRims; ++r)
        for (const CPt2D<double>& q : Rim(r)) {
            if (Distance(q, pt) < tol) return MS_VERTEX + k;
            ++k;
        }
    // A solid region uses the ring's own containment test and never checks edges.
    if (m_bSolidBK) return m_ring.PtIn(pt) != 0 ? MS_MOVE : MS_IDLE;
    for (int r = 0; r < nRims; ++r) {
        const std::vector<CPt2D<double>>& rim = Rim(r);
        // The vertices were already tested above, so a hit here comes from an edge within tol.
        if (HitTestPolygon(rim.data(), static_cast<int>(rim.size()), true, false, pt, tol) != MS_IDLE)
            return MS_MOVE;
    }
    return MS_IDLE;
}

double CRingDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    // With no vertices, the largest double is returned and snap is left untouched.
    double bestDist = DBL_MAX;
    const CPt2D<double>* best = nullptr;
    const int nRims = RimCount();
    for (int r = 0; r < nRims; ++r)
        for (const CPt2D<double>& q : Rim(r)) {
            const double d = Distance(pt, q);
            // Strict < keeps the earliest vertex on ties.
            if (!best || d < bestDist) {
                bestDist = d;
                best = &q;
            }
        }
    if (best && snap) *snap = *best;
    return bestDist;
}

void CRingDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                            CRect<double>* dirty)
{
    if (!mode) return;
    const int m = *mode;
    const int total = m_ring.CountVtx();
    // Only move, rotate, or a vertex index below the total passes. For example, 7 vertices allow
    // MS_VERTEX to MS_VERTEX + 6.
    if (m != MS_MOVE && m != MS_ROTATE && (m < MS_VERTEX || m >= MS_VERTEX + total)) return;
    // The box before the change is joined here and the box after it below, so both areas get
    // repainted.
    if (dirty) *dirty |= BoundingRect();
    if (m == MS_ROTATE) {
        const CPt2D<double> c = m_ring.Center();
        // The y differences are taken as c.y minus the point, and the rotation is the angle of now
        // minus the angle of last around the outer rim's mean.
        Rotate(std::atan2(c.y - now.y, now.x - c.x) - std::atan2(c.y - last.y, last.x - c.x), c);
    } else if (m == MS_MOVE) {
        Offset(now - last);
    } else {
        // Walks the rims, subtracting each size until k falls inside one. With an outer rim of 4
        // and an inner rim of 3, k = 5 becomes vertex 1 of the inner rim. Source vertices and
        // bulges are not changed.
        int k = m - MS_VERTEX;
        for (int r = 0; r < RimCount(); ++r) {
            std::vector<CPt2D<double>>& rim = r == 0 ? m_ring.ORim() : m_ring.IRim(r - 1);
            if (k < static_cast<int>(rim.size())) {
                rim[static_cast<size_t>(k)] = now;
                break;
            }
            k -= static_cast<int>(rim.size());
        }
    }
    if (dirty) {
        *dirty |= BoundingRect();
        // Widened by 2 for the vertex handles.
        if (m_bResize) dirty->Inflate(2, 2);
    }
}

// Explicit instantiations let other files use the template constructor for float and double rings.
template CRingDisp::CRingDisp(const CRing2D<float>&, const SColor&, bool);
template CRingDisp::CRingDisp(const CRing2D<double>&, const SColor&, bool);

} // namespace VOQ
