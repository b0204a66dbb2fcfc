// CRingDisp, the region shape: a 2D region with holes, filled with its holes
// left empty and outlined rim by rim, whose rims may hold circular arcs given
// by bulges. Rims are always closed. No creation with the mouse.
//
// Rim 0 is the outer rim, rim i + 1 the inner rim i. A rim with arcs keeps its
// own vertices and bulges in the per-rim lists and draws GenBulgeVertex of
// them; entries of plain rims are empty, and the lists may be shorter than
// the rim count. Offset, Rescale and Rotate keep both in step; a vertex drag
// moves the drawn rim only.
//
// Vertices are numbered through the outer rim, then each inner rim: mode
// 11 + k drags vertex k; 2 moves, 3 rotates.
#pragma once

#include "voq/region2d/Ring2D.h"
#include "voq/shape/Shape.h"

namespace VOQ {

class CPolyDisp;

class CRingDisp : public CShape {
public:
    CRing2D<double> m_ring;                               // the drawn rims
    std::vector<std::vector<double>> m_vvBulge;           // bulges per rim
    std::vector<std::vector<CPt2D<double>>> m_vvBulgeVtx; // bulge vertices per rim

    // Rim i takes the next counts[i] points; rim 0 is the outer rim. A rim
    // count of 0 or less, a negative count, or counts adding up to more than
    // the points given build an empty region.
    CRingDisp(const std::vector<CPt2D<double>>& pts, const int* counts, int nRims, const SColor& c,
              bool editable);
    // As above with one bulge per point: a rim with any bulge that is not 0
    // gets arcs (plain points again when they cannot be generated). Fewer
    // bulges than points used also build an empty region.
    CRingDisp(const std::vector<CPt2D<double>>& pts, const std::vector<double>& bulges, const int* counts,
              int nRims, const SColor& c, bool editable);
    // The rims of a region (float, double), no bulges.
    template <class T> CRingDisp(const CRing2D<T>& ring, const SColor& c, bool editable);
    CRingDisp(const CRingDisp&) = default;
    CRingDisp& operator=(const CRingDisp&) = default;

    // Drawn rim i (0 the outer rim); no range check.
    const std::vector<CPt2D<double>>& Rim(int i) const { return i == 0 ? m_ring.ORim() : m_ring.IRim(i - 1); }
    int RimCount() const { return 1 + m_ring.CountIRim(); }
    // The rim's bulges when it has arcs, else null.
    const std::vector<double>* RimBulges(int i) const;

    // Cutting paths for every rim, holes first in order, then the outer rim.
    // Each rim's drawn vertices are broken by bridges of width bridge so that
    // no cut runs longer than maxCut (OpenPolygon), each piece becoming an
    // open polyline with its lead-in and lead-out on the scrap side; a rim
    // that takes no bridge becomes one closed polyline (with its arcs) handed
    // to CPolyDisp::GenLeadIO. Empty rims give nothing. Every polyline gets
    // the region's properties (CopyProperty). out is emptied first without
    // deleting what it held; the new polylines belong to the caller. Returns
    // their number.
    int BreakEdge_LeadIO(double bridge, double maxCut, double leadIn, double leadOut,
                         std::vector<CPolyDisp*>* out) const;

    CShape* Clone() const override;
    // Mean of the outer rim's vertices.
    CPt2D<double> Center() const override { return m_ring.Center(); }
    CRect<double> BoundingRect() const override { return m_ring.BoundingRect(); }
    void Offset(const CPt2D<double>& d) override;
    // A mirror (sx sy < 0) negates every bulge.
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    void Rotate(double angle, const CPt2D<double>& centre) override;
    // A region has no single outline: the vector is left unchanged.
    void ToPolygon(std::vector<CPt2D<double>>* /*out*/) const override {}
    // Filled through the tessellator (holes empty) and outlined when solid,
    // also with equal colours.
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    // Nothing for an outer rim under 3 vertices; inner rims under 3 vertices
    // are left out of the fill. True when the handles needed a pen.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    // One closed POLYLINE per rim, inner rims first.
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    // One path, inner rims first, even-odd fill.
    void WriteSVG(std::ostream& out) override;
    // Vertices strictly within tol give 11 + k; then solid: 2 inside or on;
    // hollow: 2 within tol of any rim's edge; else 0.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // The nearest vertex (no edge midpoints); the largest double, *snap
    // untouched, without vertices.
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;

private:
    // Cuts pts into rims by counts; with bulges, rims with arcs are sampled.
    // Leaves the region empty for counts that do not fit.
    void Build(const std::vector<CPt2D<double>>& pts, const std::vector<double>* bulges, const int* counts,
               int nRims);
};

} // namespace VOQ
