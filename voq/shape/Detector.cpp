/*
 * Runs the two detectors. Each detection deletes the old result shapes, probes the float image for
 * step edges and fits a figure through the edge points. It stores the probes, markers and fit as
 * plain shapes in the detector's group, and extends the caller's dirty rectangle by both the old
 * and the new results. The line detector lays probes along its rotated rectangle's axis and votes
 * a Hough line. The circle detector lays radial probes and either votes a Hough circle, with bin
 * counts capped and a least-squares refinement, or fits an ellipse. Drawing and every writer emit
 * the detector's own outline first, then its results.
 */
#include "voq/shape/Detector.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "voq/geometry2d/Fit2D.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/metrology/EdgePts.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/PtDisp.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;

const SColor kBlue(0, 0, 255), kRed(255, 0, 0), kGreen(0, 255, 0);

// (int)(v) with the value held inside the int range (NaN gives 0).
int TruncInt(double v)
{
    // v == v is false only for NaN. The bounds keep the cast away from out-of-range doubles.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// A count computed in double, held between lo and hi.
int CappedCount(double v, int lo, int hi)
{
    // Written as !(v > lo) so NaN also yields lo. For example, height 100 with spacing 20 gives
    // 100 / 20 + 1.5 = 6.5, cut to 6 probes.
    if (!(v > lo)) return lo;
    if (v > hi) return hi;
    return static_cast<int>(v);
}

bool HasImage(const CFltImg* img) { return img && !img->IsEmpty(); }

// Result shapes are plain, not editable, solid line of width 1.
CLineDisp* NewLine(const CLine2D<double>& l, const SColor& c)
{
    CLineDisp* s = new CLineDisp();
    s->m_color = s->m_bkColor = c;
    s->m_line = l;
    return s;
}

CCircleDisp* NewCircle(const CCircle<double>& c, const SColor& colour)
{
    return new CCircleDisp(c, colour, false);
}

void AddEdgeMarkers(CGroupDisp* g, const std::vector<CPt2D<double>>& pts, int imageHeight)
{
    // A 1200-pixel-high image gives markers of size 8; any image under 600 pixels gets the floor
    // of 4.
    const float size = std::max(static_cast<float>(imageHeight) / 150.0f, 4.0f);
    for (const CPt2D<double>& p : pts) {
        CPtDisp* m = new CPtDisp();
        m->m_color = m->m_bkColor = kRed;
        m->m_nStyle = PS_DIAGCROSS;
        m->m_fSize = size;
        m->m_pt = p;
        g->Add(m);
    }
}

void AddResultBounds(const CGroupDisp& g, CRect<double>* dirty)
{
    if (!dirty) return;
    // This only grows *dirty, so calling it before and after a rebuild covers both the erased and
    // the new shapes.
    for (const CShape* s : g.m_vShape) *dirty |= s->BoundingRect();
}

// Dirty rectangle extended by the old results, which are deleted.
void ClearResults(CGroupDisp* g, CRect<double>* dirty)
{
    AddResultBounds(*g, dirty);
    g->Clear();
}

void StoreDetectionPara(int width, int spacing, float threshold, int* w, int* s, float* t)
{
    // OR-ing 1 makes the width odd so the window has a centre pixel: 8 becomes 9, and 7 stays 7.
    if (width > 2) *w = width | 1;
    if (spacing > 0) *s = spacing;
    if (threshold > 0) *t = threshold;
}

bool WriteResultsSHP(std::ostream& out, CGroupDisp* g)
{
    out << "BEGIN_GROUP\n";
    // The members go between the markers. The qualified call then writes the group's own base
    // record rather than CGroupDisp's override.
    CShape::WriteSHP(out, g->m_vShape);
    out << "END_GROUP\n";
    g->CShape::WriteSHP(out);
    return true;
}

} // namespace

int CircleDetCentreBins(double radius, int bins, long long points)
{
    // A radius up to kHoughFullGridRadius, a NaN radius, or no points leaves the count unchanged.
    if (!(radius > kHoughFullGridRadius) || points <= 0) return bins;
    // Example: R = 3400 gives 255 bins. With 1000 points, 255^2 x 1000 is over the cap, so the
    // guess sqrt(12000) = 109 is taken, and 109^2 x 1000 = 11,881,000 fits. Each pass lowers bins
    // by at least one, so the loop ends.
    while (bins > 1 && static_cast<long long>(bins) * bins * points > kMaxHoughCircleVotes) {
        // The square root lands at or next to the answer; the loop settles it.
        const int guess = static_cast<int>(std::sqrt(static_cast<double>(kMaxHoughCircleVotes) / points));
        bins = std::max(1, std::min(bins - 1, guess));
    }
    return bins;
}

namespace {

// Least-squares circle through the edge points within `band` of the voted
// circle (c, r), kept only when its centre stays within `cell` of c on each
// axis and its radius within [r0, r1]: the centre cell of a coarsened grid
// no longer pins the centre to a pixel or two, the points do.
void RefineCircle(const std::vector<CPt2D<int>>& pts, double band, double cell, double r0, double r1,
                  CPt2D<double>* c, double* r)
{
    std::vector<CPt2D<int>> near;
    for (const CPt2D<int>& p : pts)
        if (std::fabs(std::hypot(p.x - c->x, p.y - c->y) - *r) <= band) near.push_back(p);
    CPt2D<double> fc;
    double fr = 0;
    if (!FitCircle<int>(near.data(), static_cast<int>(near.size()), &fc, &fr)) return;
    // A fit that fails, or drifts out of the voted cell or the radius range, leaves the voted
    // circle unchanged.
    if (!(std::fabs(fc.x - c->x) <= cell && std::fabs(fc.y - c->y) <= cell && r0 <= fr && fr <= r1)) return;
    *c = fc;
    *r = fr;
}

} // namespace

// ---------------------------------------------------------------- line detector

namespace {

CRectRot<double> FromIntRect(const CRect<int>& r)
{
    // 64-bit sums: the sides of a far-off rectangle must not overflow.
    const long long l = r.left, t = r.top, rt = r.right, b = r.bottom;
    return CRectRot<double>(static_cast<double>((l + rt) / 2), static_cast<double>((t + b) / 2),
                            static_cast<double>(rt - l), static_cast<double>(b - t), 0);
}

} // namespace

CLineDet::CLineDet(const CFltImg* img, const CRect<int>& r, const SColor& c)
    : CRectRotDisp(FromIntRect(r), c, true, 0), m_pImg(img), m_bShowEdgePts(true), m_bShowProbes(true),
      m_nEdgeWidth(7), m_nProbeSpacing(20), m_fEdgeThreshold(50)
{
    SetLineStyle(LS_DOT);
    DetectLine(nullptr);
}

CShape* CLineDet::Clone() const { return new CLineDet(*this); }

void CLineDet::DetectLine(CRect<double>* dirty)
{
    // The old results are cleared before the image check, so a missing image leaves no stale
    // probes or fit.
    ClearResults(&m_group, dirty);
    if (!HasImage(m_pImg)) return;
    const int w = m_pImg->Width(), h = m_pImg->Height();

    CPt2D<double> c[4];
    GetCorners(m_rect, c);
    // The axis joins the midpoints of corners 0-1 and 2-3, each rounded to a whole pixel by
    // truncating v + 0.5.
    const auto pixel = [](double v) { return static_cast<double>(TruncInt(v + 0.5)); };
    const CLine2D<double> axis(pixel((c[0].x + c[1].x) / 2), pixel((c[0].y + c[1].y) / 2),
                               pixel((c[2].x + c[3].x) / 2), pixel((c[2].y + c[3].y) / 2));
    const int count = CappedCount(m_rect.height / m_nProbeSpacing + 1.5, 0, kMaxDetectProbes);
    std::vector<CPt2D<double>> pts;
    std::vector<CLine2D<double>> probes;
    // Half the edge window and the rounded rectangle width set each probe's span; count probes are
    // laid along the axis.
    ImgEdgePtsAcrossLine<float>(m_pImg->Data().Ptr(), w, h, CRect<int>(0, 0, w, h), axis, m_fEdgeThreshold, 0,
                                m_nEdgeWidth / 2, TruncInt(m_rect.width + 0.5), count, &pts, &probes);

    if (m_bShowProbes)
        for (const CLine2D<double>& p : probes) m_group.Add(NewLine(p, kBlue));
    if (m_bShowEdgePts) AddEdgeMarkers(&m_group, pts, h);
    if (!pts.empty()) {
        // Distance bins follow the image diagonal: 640 x 480 gives d = 800 and 480 bins over rho
        // in [0, 2d].
        const double d = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h);
        const int bins = CappedCount(2 * d * 0.3, 1, kMaxHoughLineBins);
        double theta = 0, rho = 0;
        if (HoughLine<double>(pts.data(), static_cast<int>(pts.size()), -kPi / 2, kPi, 135, 0, 2 * d, bins,
                              &theta, &rho) != 0) {
            CLine2D<double> seg;
            // The line with normal (cos theta, sin theta) at distance rho is cut to the
            // rectangle's bounding box. If the line misses the box, no fitted line is added.
            if (IntsecLnRc<double>(std::cos(theta), std::sin(theta), rho, m_rect.BoundingRect(), &seg))
                m_group.Add(NewLine(seg, kGreen));
        }
    }
    AddResultBounds(m_group, dirty);
}

void CLineDet::GetDisplayPara(bool* showEdgePts, bool* showProbes) const
{
    if (showEdgePts) *showEdgePts = m_bShowEdgePts;
    if (showProbes) *showProbes = m_bShowProbes;
}

void CLineDet::SetDisplayPara(bool showEdgePts, bool showProbes)
{
    m_bShowEdgePts = showEdgePts;
    m_bShowProbes = showProbes;
}

void CLineDet::GetDetectionPara(int* width, int* spacing, float* threshold) const
{
    if (width) *width = m_nEdgeWidth;
    if (spacing) *spacing = m_nProbeSpacing;
    if (threshold) *threshold = m_fEdgeThreshold;
}

void CLineDet::SetDetectionPara(int width, int spacing, float threshold)
{
    StoreDetectionPara(width, spacing, threshold, &m_nEdgeWidth, &m_nProbeSpacing, &m_fEdgeThreshold);
    DetectLine(nullptr);
}

bool CLineDet::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    // The outline is drawn first so the results lie over it. Only a null context returns false.
    CRectRotDisp::Draw(dc, origin, sx, sy);
    CShape::Draw(&m_group.m_vShape, nullptr, dc, origin, sx, sy);
    return true;
}

void CLineDet::WriteDXF(std::ostream& out, double canvasHeight, int colour, const std::vector<SLayer>& layers)
{
    CRectRotDisp::WriteDXF(out, canvasHeight, colour, layers);
    CShape::WriteDXF(out, m_group.m_vShape, layers, canvasHeight);
}

bool CLineDet::WriteEPS(std::ostream& out)
{
    CRectRotDisp::WriteEPS(out);
    CShape::WriteEPS(out, m_group.m_vShape);
    return true;
}

bool CLineDet::WriteSHP(std::ostream& out)
{
    CRectRotDisp::WriteSHP(out);
    // The outline record comes first, then the group block, so the result group follows its shape
    // when read back.
    return WriteResultsSHP(out, &m_group);
}

void CLineDet::WriteSVG(std::ostream& out)
{
    CRectRotDisp::WriteSVG(out);
    for (CShape* s : m_group.m_vShape) s->WriteSVG(out);
}

void CLineDet::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                           CRect<double>* dirty)
{
    CRectRotDisp::OnMouseDrag(now, last, mode, dirty);
    // Detection runs after the base drag, so it sees the moved rectangle; dirty gains the old and
    // the new results.
    DetectLine(dirty);
}

// ---------------------------------------------------------------- circle detector

CCircleDet::CCircleDet(const CFltImg* img, const CCircle<double>& circle, const SColor& c)
    : CCircleDisp(circle, c, true), m_pImg(img), m_bFitEllipse(false), m_bShowEdgePts(true),
      m_bShowProbes(true), m_nEdgeWidth(7), m_nProbeSpacing(20), m_fEdgeThreshold(50)
{
    SetLineStyle(LS_DOT);
    Detect(nullptr);
}

CShape* CCircleDet::Clone() const { return new CCircleDet(*this); }

void CCircleDet::Detect(CRect<double>* dirty)
{
    ClearResults(&m_group, dirty);
    const CPt2D<double> ctr = m_circle.Center();
    const double R = m_circle.Radius();
    // The dotted inner circle marks where the probes start. It is added even without an image.
    CCircleDisp* inner = NewCircle(CCircle<double>(ctr, 0.4 * R), m_color);
    m_group.Add(inner);
    inner->SetLineStyle(LS_DOT);
    if (!HasImage(m_pImg)) {
        AddResultBounds(m_group, dirty);
        return;
    }
    const int w = m_pImg->Width(), h = m_pImg->Height();
    const float* data = m_pImg->Data().Ptr();
    const int half = m_nEdgeWidth / 2;

    // The probe starts along +x, from 0.4 R - half to R + half. The loop rotates it before each
    // use, so probe i sits at (i + 1) x step and the last one returns to +x.
    CLine2D<double> probe(ctr.x + 0.4 * R - half, ctr.y, ctr.x + R + half, ctr.y);
    // The quotient in single precision, as the probes have always been laid;
    // the count itself is held in double so a huge radius cannot overflow it.
    const float q = static_cast<float>(1.4 * kPi * R) / static_cast<float>(m_nProbeSpacing);
    // R = 100 and spacing 20 give q = 1.4 pi 100 / 20 = 21.99, so 21 probes at a step of 2 pi /
    // 21. A count under 3 is raised to 3.
    const int n = CappedCount(static_cast<double>(q), 3, kMaxDetectProbes);
    const double step = 2 * kPi / n;
    std::vector<CPt2D<int>> all, found;
    for (int i = 0; i < n; ++i) {
        probe.Rotate(step, ctr);
        if (m_bShowProbes) m_group.Add(NewLine(probe, kBlue));
        // The ends are rounded half away from zero for the integer edge search.
        const CLine2D<int> seg(detail::RoundHalfAway(probe.start.x), detail::RoundHalfAway(probe.start.y),
                               detail::RoundHalfAway(probe.end.x), detail::RoundHalfAway(probe.end.y));
        ImgLineEdgePts<float>(data, w, h, CRect<int>(0, 0, w, h), seg, m_fEdgeThreshold, 0, half, &found);
        // Each probe's edges are appended to all, which feeds both the markers and the fit.
        all.insert(all.end(), found.begin(), found.end());
    }
    if (m_bShowEdgePts && !all.empty()) {
        std::vector<CPt2D<double>> pts;
        pts.reserve(all.size());
        for (const CPt2D<int>& p : all) pts.push_back(CPt2D<double>(p.x, p.y));
        AddEdgeMarkers(&m_group, pts, h);
    }
    if (!all.empty()) {
        const int np = static_cast<int>(all.size());
        if (m_bFitEllipse) {
            double coef[5];
            CEllipse<double> e;
            if (FitEllipse<int>(all.data(), np, coef) && e.SetEqu(coef))
                m_group.Add(new CEllipseDisp(e, kGreen, false));
        } else {
            // The centre is searched within ±0.3 R of the drawn centre and the radius within [0.4
            // R, R]. R = 100 gives 60-wide ranges and 30 bins on each axis.
            const double x0 = ctr.x - 0.3 * R, x1 = ctr.x + 0.3 * R;
            const double y0 = ctr.y - 0.3 * R, y1 = ctr.y + 0.3 * R;
            const double r0 = 0.4 * R, r1 = R;
            // (int)(length) / 2, formed in double and capped: a huge radius
            // would otherwise vote over more cells than any drag can wait for.
            const auto bins = [](double len) {
                return CappedCount(std::floor(std::trunc(len) / 2), 0, kMaxHoughBins);
            };
            const int xb = bins(x1 - x0), yb = bins(y1 - y0), rb = bins(r1 - r0);
            // Only the centre axes are coarsened for large radii; the radial bins stay as the
            // radius gives them.
            const int xc = CircleDetCentreBins(R, xb, np), yc = CircleDetCentreBins(R, yb, np);
            CPt2D<double> c;
            double r = 0;
            if (HoughCircle<int>(all.data(), np, x0, x1, xc, y0, y1, yc, r0, r1, rb, &c, &r) != 0) {
                // Refinement runs only when a centre axis was coarsened; a full grid keeps the
                // voted centre.
                if (xc < xb || yc < yb) {
                    const double cell = std::max((x1 - x0) / std::max(xc, 1), (y1 - y0) / std::max(yc, 1));
                    // The band is one centre cell plus one radial bin, so points the coarse vote
                    // could have counted for this circle are kept.
                    RefineCircle(all, cell + (r1 - r0) / std::max(rb, 1), cell, r0, r1, &c, &r);
                }
                m_group.Add(NewCircle(CCircle<double>(c, r), kGreen));
            }
        }
    }
    AddResultBounds(m_group, dirty);
}

void CCircleDet::GetDisplayPara(bool* showEdgePts, bool* showProbes) const
{
    if (showEdgePts) *showEdgePts = m_bShowEdgePts;
    if (showProbes) *showProbes = m_bShowProbes;
}

void CCircleDet::SetDisplayPara(bool showEdgePts, bool showProbes)
{
    m_bShowEdgePts = showEdgePts;
    m_bShowProbes = showProbes;
}

void CCircleDet::GetDetectionPara(int* width, int* spacing, float* threshold) const
{
    if (width) *width = m_nEdgeWidth;
    if (spacing) *spacing = m_nProbeSpacing;
    if (threshold) *threshold = m_fEdgeThreshold;
}

void CCircleDet::SetDetectionPara(int width, int spacing, float threshold)
{
    StoreDetectionPara(width, spacing, threshold, &m_nEdgeWidth, &m_nProbeSpacing, &m_fEdgeThreshold);
    Detect(nullptr);
}

bool CCircleDet::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    CCircleDisp::Draw(dc, origin, sx, sy);
    CShape::Draw(&m_group.m_vShape, nullptr, dc, origin, sx, sy);
    return true;
}

void CCircleDet::WriteDXF(std::ostream& out, double canvasHeight, int colour,
                          const std::vector<SLayer>& layers)
{
    CCircleDisp::WriteDXF(out, canvasHeight, colour, layers);
    CShape::WriteDXF(out, m_group.m_vShape, layers, canvasHeight);
}

bool CCircleDet::WriteEPS(std::ostream& out)
{
    CCircleDisp::WriteEPS(out);
    CShape::WriteEPS(out, m_group.m_vShape);
    return true;
}

bool CCircleDet::WriteSHP(std::ostream& out)
{
    CCircleDisp::WriteSHP(out);
    return WriteResultsSHP(out, &m_group);
}

void CCircleDet::WriteSVG(std::ostream& out)
{
    CCircleDisp::WriteSVG(out);
    for (CShape* s : m_group.m_vShape) s->WriteSVG(out);
}

void CCircleDet::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                             CRect<double>* dirty)
{
    CCircleDisp::OnMouseDrag(now, last, mode, dirty);
    Detect(dirty);
}

} // namespace VOQ
