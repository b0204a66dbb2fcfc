// Cutting paths for a machine: lead-in and lead-out strokes on polylines, and
// regions broken into bridged pieces.
#include <algorithm>
#include <cmath>

#include "voq/geometry2d/ArcPath.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/RingDisp.h"

namespace VOQ {

void CPolyDisp::GenLeadIO(bool outer, double leadIn, double leadOut)
{
    // This works only on a closed, non-empty path. When there are as many bulges as bulge
    // vertices, the arc lists are the source and the drawn vertices are resampled from them.
    std::vector<CPt2D<double>>& drawn = m_poly.VtxVec();
    if (!m_bClosed || drawn.empty()) return;
    const bool arcs = !m_vBulge.empty() && m_vBulge.size() == m_vBulgeVtx.size();
    std::vector<CPt2D<double>>& cand = arcs ? m_vBulgeVtx : drawn;

    const CRect<double> box = m_poly.BoundingRect();
    const CPt2D<double> corner[4] = {CPt2D<double>(box.left, box.top), CPt2D<double>(box.left, box.bottom),
                                     CPt2D<double>(box.right, box.top), CPt2D<double>(box.right, box.bottom)};
    // Start candidates must be nearer a bounding-box corner than the box's longer side. Example: a
    // 100 by 50 box with a vertex at (3,4) gives distance 5, so that vertex becomes the start.
    // With no candidate, the start stays 0.
    double best = std::max(box.right - box.left, box.bottom - box.top);
    size_t start = 0;
    for (size_t i = 0; i < cand.size(); ++i) {
        double d = Distance(cand[i], corner[0]);
        for (int k = 1; k < 4; ++k) d = std::min(d, Distance(cand[i], corner[k]));
        if (d < best) {
            best = d;
            start = i;
        }
    }
    if (start > 0) {
        // Both arc lists are rotated by the same count, so each bulge stays paired with its
        // vertex.
        std::rotate(cand.begin(), cand.begin() + static_cast<std::ptrdiff_t>(start), cand.end());
        if (arcs)
            std::rotate(m_vBulge.begin(), m_vBulge.begin() + static_cast<std::ptrdiff_t>(start),
                        m_vBulge.end());
    }
    // The drawn path always follows the bulge lists, so the drawing and the
    // DXF output (which reads the bulge lists) show one path.
    std::vector<CPt2D<double>> sampled;
    if (arcs && GenBulgeVertex<double>(m_vBulgeVtx, m_vBulge, &sampled) > 0) drawn.swap(sampled);

    CPt2D<double> in, out;
    // If no lead strokes can be built, the path stays closed but keeps its new start point.
    if (!VOQ::GenLeadIO<double>(drawn.data(), static_cast<int>(drawn.size()), outer, leadIn, leadOut, &in,
                                &out))
        return;
    if (arcs) {
        // Repeating the first vertex with bulge 0 makes the closing edge explicit. Once the path
        // is open, the last edge still ends where it began.
        m_vBulgeVtx.push_back(m_vBulgeVtx.front());
        m_vBulge.push_back(0);
        if (leadIn > 0) {
            // Lead strokes enter with bulge 0, so they are straight segments.
            m_vBulgeVtx.insert(m_vBulgeVtx.begin(), in);
            m_vBulge.insert(m_vBulge.begin(), 0);
        }
        if (leadOut > 0) {
            m_vBulgeVtx.push_back(out);
            m_vBulge.push_back(0);
        }
        if (GenBulgeVertex<double>(m_vBulgeVtx, m_vBulge, &sampled) > 0) drawn.swap(sampled);
    } else {
        drawn.push_back(drawn.front());
        if (leadIn > 0) drawn.insert(drawn.begin(), in);
        if (leadOut > 0) drawn.push_back(out);
    }
    // The path now runs from the lead-in through the loop to the lead-out, so it is open.
    m_bClosed = false;
}

int CRingDisp::BreakEdge_LeadIO(double bridge, double maxCut, double leadIn, double leadOut,
                                std::vector<CPolyDisp*>* out) const
{
    if (!out) return 0;
    // out is cleared first, so it holds only this call's polylines. The returned count is its
    // size.
    out->clear();
    const auto addRim = [&](int r, bool outer) {
        const std::vector<CPt2D<double>>& rim = Rim(r);
        // OpenPolygon reads the first point; an empty rim has no path at all.
        if (rim.empty()) return;
        std::vector<std::vector<CPt2D<double>>> pieces;
        // When bridging splits a rim, each piece becomes an open polyline without arcs. Otherwise
        // the whole rim becomes one closed polyline that gets lead strokes.
        if (OpenPolygon<double>(rim.data(), static_cast<int>(rim.size()), bridge, maxCut, outer, leadIn,
                                leadOut, &pieces) > 0) {
            for (const std::vector<CPt2D<double>>& p : pieces)
                out->push_back(new CPolyDisp(p, false, m_color, false));
            return;
        }
        const std::vector<double>* bulges = RimBulges(r);
        CPolyDisp* poly = nullptr;
        // Arcs are kept only when the rim has a bulge list and a matching bulge-vertex list.
        if (bulges && static_cast<size_t>(r) < m_vvBulgeVtx.size())
            poly = new CPolyDisp(m_vvBulgeVtx[static_cast<size_t>(r)], *bulges, true, m_color, false);
        else
            poly = new CPolyDisp(rim, true, m_color, false);
        out->push_back(poly);
        poly->GenLeadIO(outer, leadIn, leadOut);
    };
    // Inner rims (index 1 and up) come first and the outer rim 0 comes last in out.
    for (int r = 1; r < RimCount(); ++r) addRim(r, false);
    addRim(0, true);
    // Properties are copied after all polylines exist, so every piece and every lead path carries
    // the ring's style.
    for (CPolyDisp* p : *out) p->CopyProperty(*this);
    return static_cast<int>(out->size());
}

} // namespace VOQ
