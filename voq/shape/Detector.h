// The line and circle detectors: shapes that find step edges in a float image
// under them and fit a figure through the edge points. Each keeps its probes,
// edge points and fitted figure as ordinary shapes in a result group, drawn
// and written after its own outline (OpenGL draws only the outline).
// Detection runs at construction, after every drag and key event and after a
// change of the detection parameters. The image is referenced, not owned; a
// null or empty image gives no results.
//
// Result shapes: width 1, solid line, layer 0, not editable, no info label.
// Probes are blue lines, edge points red diagonal crosses of size
// max(image height / 150, 4), the fitted line, circle or ellipse green.
// Group order: line detector: probes, edge points, fitted line; circle
// detector: inner circle (0.4 radius, dotted, the detector's colour), probes,
// edge points, fitted circle or ellipse.
//
// Shape file: the outline's record (RCR or CIR with its INFO line), then
// BEGIN_GROUP, the results, END_GROUP and the group's INFO line; read back as
// a rotated rectangle or a circle followed by a group.
#pragma once

#include "voq/image/FltImg.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/RectRotDisp.h"

namespace VOQ {

// Bounds that keep one detection step short whatever the shape's size.
constexpr int kMaxDetectProbes = 10000;
// The circle detector's bins an axis: (int)(0.6 R) / 2 up to a radius of 850
// pixels, so its Hough space stays near 255^3 cells (1024^3 let one drag
// step at a radius of 3,400 pixels vote for seconds).
constexpr int kMaxHoughBins = 255;
// Beyond that radius the edge points keep growing with the radius, so the
// centre grid turns coarser to hold centre cells x edge points, the votes of
// one step, near what a radius of 850 pixels costs (255^2 x 186 points).
constexpr long long kMaxHoughCircleVotes = 12000000;
constexpr double kHoughFullGridRadius = 850;

// The circle detector's centre bins an axis for a radius and a number of edge
// points, from `bins`, the count the radius gives: unchanged up to a radius of
// kHoughFullGridRadius; beyond, the most (down to 1) that keep bins^2 x points
// within kMaxHoughCircleVotes.
int CircleDetCentreBins(double radius, int bins, long long points);
// The line detector's distance bins follow the image, not the shape; they
// cost one fill per angle bin, so only images of absurd size reach this.
constexpr int kMaxHoughLineBins = 65536;

class CLineDet : public CRectRotDisp {
public:
    const CFltImg* m_pImg;  // image searched, not owned
    CGroupDisp m_group;     // result shapes, owned
    bool m_bShowEdgePts;    // make edge-point markers (true)
    bool m_bShowProbes;     // make probe lines (true)
    int m_nEdgeWidth;       // edge window width, odd and above 2 (7)
    int m_nProbeSpacing;    // pixels between probes, above 0 (20)
    float m_fEdgeThreshold; // mean step over the half window, above 0 (50)

    // The rectangle (left, top, right, bottom) as a rotated rectangle:
    // centre ((left + right) / 2, (top + bottom) / 2) in integer division,
    // width right - left, height bottom - top, angle 0; both colours c,
    // editable, dotted outline; then the first detection.
    CLineDet(const CFltImg* img, const CRect<int>& r, const SColor& c);
    // Every field; the result shapes are cloned.
    CLineDet(const CLineDet&) = default;
    CLineDet& operator=(const CLineDet&) = default;

    // Replaces the results: (int)(height / spacing + 1.5) probes (at most
    // kMaxDetectProbes) of length 2 (width / 2) + width across the axis
    // through the centre along the height, the strongest edge on each, and a
    // Hough line (135 angle bins over [-pi/2, pi), max(1, (int)(0.6 image
    // diagonal)) distance bins, at most kMaxHoughLineBins) through the edge
    // points, cut to the bounding box. Extends *dirty (may be null) by the
    // old and the new results.
    void DetectLine(CRect<double>* dirty);

    void GetDisplayPara(bool* showEdgePts, bool* showProbes) const;
    // Takes effect at the next detection.
    void SetDisplayPara(bool showEdgePts, bool showProbes);
    void GetDetectionPara(int* width, int* spacing, float* threshold) const;
    // A width above 2 is stored with its lowest bit set, a spacing above 0
    // and a threshold above 0 are stored, other values leave the parameter;
    // then a new detection.
    void SetDetectionPara(int width, int spacing, float threshold);

    CShape* Clone() const override;
    // The rectangle, then the results each with its own pen; returns true.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    void OnKeyDown(CRect<double>* dirty) override { DetectLine(dirty); }
    // The rectangle's own drag, then a new detection.
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;
};

class CCircleDet : public CCircleDisp {
public:
    const CFltImg* m_pImg;  // image searched, not owned
    CGroupDisp m_group;     // result shapes, owned
    bool m_bFitEllipse;     // fit an ellipse instead of a Hough circle (false)
    bool m_bShowEdgePts;    // make edge-point markers (true)
    bool m_bShowProbes;     // make probe lines (true)
    int m_nEdgeWidth;       // edge window width (7)
    int m_nProbeSpacing;    // pixels between probes at 0.7 radius (20)
    float m_fEdgeThreshold; // mean step over the half window (50)

    // Both colours c, editable, dotted outline; then the first detection.
    CCircleDet(const CFltImg* img, const CCircle<double>& circle, const SColor& c);
    // Every field; the result shapes are cloned.
    CCircleDet(const CCircleDet&) = default;
    CCircleDet& operator=(const CCircleDet&) = default;

    // Replaces the results: the inner circle, then (int)max(3, 1.4 pi R /
    // spacing) radial probes (at most kMaxDetectProbes) from 0.4 R - width / 2
    // to R + width / 2, every edge along each, and a Hough circle (centre
    // within 0.3 R, radius in [0.4 R, R], (int)(0.6 R) / 2 bins an axis, at
    // most kMaxHoughBins, centre bins as CircleDetCentreBins; a coarsened
    // centre grid is refined by a least-squares circle through the edge
    // points near the voted one) or, with m_bFitEllipse, a least-squares
    // ellipse.
    // Extends *dirty (may be null) by the old and the new results.
    void Detect(CRect<double>* dirty);

    void GetDisplayPara(bool* showEdgePts, bool* showProbes) const;
    void SetDisplayPara(bool showEdgePts, bool showProbes);
    void GetDetectionPara(int* width, int* spacing, float* threshold) const;
    // As CLineDet::SetDetectionPara, ending with Detect.
    void SetDetectionPara(int width, int spacing, float threshold);

    CShape* Clone() const override;
    // The circle, then the results each with its own pen; returns true.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    void OnKeyDown(CRect<double>* dirty) override { Detect(dirty); }
    // The circle's own drag, then a new detection.
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;
};

} // namespace VOQ
