// The line and circle detectors: detection on synthetic images (a straight
// step edge, a bright disc, an elliptic disc), their probe counts and
// parameters, results after drags and parameter changes, copies, output
// with results, shape-file read-back, and drawing on a device context and in
// OpenGL.
#include <GL/glew.h>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "shape/ShapeOutput.h"
#include "support/GLFixture.h"
#include "voq/geometry2d/Fit2D.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/shape/Detector.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/PtLnStat.h"
#include "voq/shape/RegPyDisp.h"

using namespace VOQ;

namespace {

constexpr double kPi = 3.141592653589793;
// The tests tell a detector's results apart by colour alone: blue probe lines, red edge points,
// green fitted shape, and white for the detector's own outline and the inner circle it draws.
const SColor kWhite(255, 255, 255), kBlue(0, 0, 255), kRed(255, 0, 0), kGreen(0, 255, 0);

// Only the OpenGL test uses the fixture's Env(), for the framebuffer size and pixel read-back.
class Detector : public voqtest::GLTest {};

// An image of w x h whose pixel value is 20 + 200 x (the share of the pixel,
// 4 x 4 supersampled, where inside(x, y) holds).
template <class F> CFltImg Render(int w, int h, F inside)
{
    CFltImg img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int in = 0;
            // The 16 samples sit at offsets -0.375, -0.125, 0.125 and 0.375 from the pixel centre
            // on each axis, so pixel x covers [x - 0.5, x + 0.5]; a pixel cut in half by the edge
            // gets 20 + 200 x 8 / 16 = 120.
            for (int s = 0; s < 16; ++s)
                in += inside(x + (s % 4 + 0.5) / 4 - 0.5, y + (s / 4 + 0.5) / 4 - 0.5);
            img.Data()[y * w + x] = static_cast<float>(20 + 200 * in / 16.0);
        }
    // Called after the raw writes through Data(), as every image builder here does before
    // returning the image.
    img.FloatDataChanged();
    return img;
}

// Results of a kind in a detector's group.
template <class T> std::vector<const T*> Of(const CGroupDisp& g, const SColor& c)
{
    std::vector<const T*> out;
    for (const CShape* s : g.m_vShape)
        if (const T* t = dynamic_cast<const T*>(s))
            if (t->m_color == c && typeid(*t) == typeid(T)) out.push_back(t);
    return out;
}

} // namespace

TEST_F(Detector, LineFitsAStraightStepEdge)
{
    // Dark left of x = 150.3 + 0.2 (y - 110), bright right of it.
    const auto edgeX = [](double y) { return 150.3 + 0.2 * (y - 110); };
    const CFltImg img = Render(300, 300, [&](double x, double y) { return x > edgeX(y); });
    CLineDet det(&img, CRect<int>(100, 60, 200, 160), kWhite);
    EXPECT_EQ(det.m_nLineStyle, LS_DOT);
    const auto probes = Of<CLineDisp>(det.m_group, kBlue);
    const auto marks = Of<CPtDisp>(det.m_group, kRed);
    const auto fit = Of<CLineDisp>(det.m_group, kGreen);
    // The box is 100 high and the default probe spacing is 20.
    ASSERT_EQ(probes.size(), 6u); // (int)(100 / 20 + 1.5)
    ASSERT_EQ(marks.size(), 6u);
    ASSERT_EQ(fit.size(), 1u);
    // Each edge point must land within 0.3 pixel of the true edge along x, which is sub-pixel
    // accuracy on the supersampled step.
    for (const CPtDisp* m : marks) EXPECT_NEAR(m->m_pt.x, edgeX(m->m_pt.y), 0.3);
    // The Hough line, cut to the box, lies within a few pixels of the truth.
    const CLine2D<double> l = fit[0]->m_line;
    for (const CPt2D<double>& p : {l.start, l.end}) {
        EXPECT_NEAR(p.x, edgeX(p.y), 3.5);
        // The 1e-9 slack allows for rounding when the line is clipped to the box's top and bottom.
        EXPECT_TRUE(p.y >= 60 - 1e-9 && p.y <= 160 + 1e-9);
    }
    // A nearly vertical edge crosses both the top and the bottom of the box, so the clipped line
    // spans almost the full height of 100.
    EXPECT_GT(std::fabs(l.end.y - l.start.y), 95);
    // Group order: probes, edge points, fitted line; result shapes are plain.
    EXPECT_EQ(det.m_group.m_vShape.back(), fit[0]);
    EXPECT_EQ(det.m_group.m_vShape.front(), probes[0]);
    // The fitted line takes no drag, move, resize or rotate, so the user cannot pick it up.
    EXPECT_FALSE(fit[0]->m_bDrag || fit[0]->m_bMove || fit[0]->m_bResize || fit[0]->m_bRotate);
    EXPECT_EQ(marks[0]->m_fSize, 4.0f); // 300 / 150 is below 4
    EXPECT_EQ(marks[0]->m_nStyle, PS_DIAGCROSS);
}

// On a camera-sized image the Hough line keeps its full distance resolution
// (0.6 of the image diagonal in bins): the fitted line is the one those bins
// give for the detected edge points.
TEST_F(Detector, LineHoughUsesTheImageDiagonalOnLargeImages)
{
    const int w = 1800, h = 700;
    CFltImg img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.Data()[y * w + x] = x > 900.4 + 0.1 * (y - 350) ? 220.0f : 20.0f;
    img.FloatDataChanged();
    CLineDet det(&img, CRect<int>(800, 150, 1000, 550), kWhite);
    const auto marks = Of<CPtDisp>(det.m_group, kRed);
    const auto fit = Of<CLineDisp>(det.m_group, kGreen);
    ASSERT_GE(marks.size(), 2u);
    ASSERT_EQ(fit.size(), 1u);
    std::vector<CPt2D<double>> pts;
    for (const CPtDisp* m : marks) pts.push_back(m->m_pt);
    // d = sqrt(1800^2 + 700^2), about 1931.3, so bins = (int)(2 x 1931.3 x 0.3) = 1158, which is
    // above 1024.
    const double d = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h);
    const int bins = static_cast<int>(2 * d * 0.3);
    ASSERT_GT(bins, 1024);
    double theta = 0, rho = 0;
    // The test repeats the vote with the arguments it expects the detector to use. The fitted line
    // must match it to 1e-9, so any change to the detector's Hough arguments breaks this test.
    ASSERT_NE(HoughLine<double>(pts.data(), static_cast<int>(pts.size()), -kPi / 2, kPi, 135, 0, 2 * d, bins,
                                &theta, &rho),
              0);
    CLine2D<double> seg;
    // The voted line is clipped to the detector's bounding rectangle, as the detector does with
    // its own result.
    ASSERT_TRUE(IntsecLnRc<double>(std::cos(theta), std::sin(theta), rho, det.m_rect.BoundingRect(), &seg));
    EXPECT_NEAR(fit[0]->m_line.start.x, seg.start.x, 1e-9);
    EXPECT_NEAR(fit[0]->m_line.start.y, seg.start.y, 1e-9);
    EXPECT_NEAR(fit[0]->m_line.end.x, seg.end.x, 1e-9);
    EXPECT_NEAR(fit[0]->m_line.end.y, seg.end.y, 1e-9);
}

TEST_F(Detector, CircleFitsABrightDisc)
{
    // The fractional centre checks that the fit is not tied to whole pixels.
    const double cx = 200.4, cy = 190.7, r = 80;
    const CFltImg img = Render(
        400, 400, [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; });
    // The detector circle, radius 110 about (195, 195), contains the disc's rim of radius 80, so
    // every probe crosses it.
    CCircleDet det(&img, CCircle<double>(195, 195, 110), kWhite);
    EXPECT_EQ(det.m_nLineStyle, LS_DOT);
    ASSERT_GE(det.m_group.Count(), 1);
    const CCircleDisp* inner = dynamic_cast<const CCircleDisp*>(det.m_group.GetPtr(0));
    ASSERT_NE(inner, nullptr);
    // The inner circle's radius is 0.4 of the detector's radius: 0.4 x 110 = 44.
    EXPECT_EQ(inner->m_circle.Radius(), 44);
    EXPECT_EQ(inner->m_nLineStyle, LS_DOT);
    EXPECT_EQ(inner->m_color, kWhite);
    EXPECT_EQ(Of<CLineDisp>(det.m_group, kBlue).size(), 24u); // (int)(1.4 pi 110 / 20)
    const auto marks = Of<CPtDisp>(det.m_group, kRed);
    // There are at least as many edge points as probes, since each probe crosses the rim.
    EXPECT_GE(marks.size(), 24u);
    for (const CPtDisp* m : marks) EXPECT_NEAR(std::hypot(m->m_pt.x - cx, m->m_pt.y - cy), r, 1.5);
    const auto fit = Of<CCircleDisp>(det.m_group, kGreen);
    ASSERT_EQ(fit.size(), 1u);
    EXPECT_EQ(det.m_group.m_vShape.back(), fit[0]);
    EXPECT_NEAR(fit[0]->m_circle.Center().x, cx, 2);
    EXPECT_NEAR(fit[0]->m_circle.Center().y, cy, 2);
    EXPECT_NEAR(fit[0]->m_circle.Radius(), r, 2);
    // The fitted circle is drawn as an outline with no solid fill.
    EXPECT_FALSE(fit[0]->m_bSolidBK);
}

// A w x h image of 20 with 220 inside the rings' discs, alternating (plain,
// no supersampling: large images must stay quick under the sanitizers).
CFltImg Discs(int w, int h, double cx, double cy, const std::vector<double>& radii)
{
    CFltImg img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            bool in = false;
            for (const double r : radii)
                if (d2 < r * r) in = !in;
            // The index is computed in size_t; the largest images here are 5820 x 5820 pixels.
            img.Data()[static_cast<size_t>(y) * w + x] = in ? 220.0f : 20.0f;
        }
    img.FloatDataChanged();
    return img;
}

// The edge points a circle detector marked, as the integer points it voted with.
std::vector<CPt2D<int>> EdgePoints(const CCircleDet& det)
{
    std::vector<CPt2D<int>> pts;
    for (const CPtDisp* m : Of<CPtDisp>(det.m_group, kRed))
        pts.push_back(CPt2D<int>(static_cast<int>(m->m_pt.x), static_cast<int>(m->m_pt.y)));
    return pts;
}

// Up to a radius of 850 pixels the circle is the one (int)(0.6 R) / 2 bins an
// axis give, however many edge points the image yields (a ring gives two a
// probe); beyond, the centre grid coarsens only once bins^2 x points passes
// the vote bound.
TEST_F(Detector, CircleHoughBinsKeepTheFullGridUpTo850)
{
    struct Case {
        double R;
        std::vector<double> radii;
    };
    const Case cases[] = {{100, {80}}, {333, {250}}, {600, {510, 380}}, {850, {800}}, {850, {780, 600}}};
    for (const Case& k : cases) {
        // A margin of 20 pixels on each side; for R = 333 the image is 706 square.
        const int size = static_cast<int>(2 * k.R) + 40;
        const double cx = size / 2.0 + 0.3, cy = size / 2.0 - 0.4;
        const CFltImg img = Discs(size, size, cx, cy, k.radii);
        const double c0 = size / 2.0;
        CCircleDet det(&img, CCircle<double>(c0, c0, k.R), kWhite);
        const std::vector<CPt2D<int>> pts = EdgePoints(det);
        const auto fit = Of<CCircleDisp>(det.m_group, kGreen);
        ASSERT_EQ(fit.size(), 1u) << k.R;
        // For example R = 100 gives 60 / 2 = 30 bins, R = 333 gives 199 / 2 = 99, and R = 850
        // gives 510 / 2 = 255.
        const int bins = std::min(static_cast<int>(0.6 * k.R) / 2, kMaxHoughBins);
        // Up to R = 850, the centre grid must stay at the full bin count whatever the number of
        // points.
        EXPECT_EQ(CircleDetCentreBins(k.R, bins, static_cast<long long>(pts.size())), bins) << k.R;
        CPt2D<double> c;
        double radius = 0;
        // The vote is repeated with the window and bins the detector is expected to use, so the
        // fitted centre and radius must equal these exactly.
        ASSERT_NE(HoughCircle<int>(pts.data(), static_cast<int>(pts.size()), c0 - 0.3 * k.R, c0 + 0.3 * k.R,
                                   bins, c0 - 0.3 * k.R, c0 + 0.3 * k.R, bins, 0.4 * k.R, k.R, bins, &c,
                                   &radius),
                  0)
            << k.R;
        EXPECT_EQ(fit[0]->m_circle.Center(), c) << k.R;
        EXPECT_EQ(fit[0]->m_circle.Radius(), radius) << k.R;
    }
    // 255^2 x 186 points (a radius of 850) passes the bound only just: a
    // ring's 372 points at 850 keep 255 bins, 186 points at 851 drop to 254.
    EXPECT_EQ(CircleDetCentreBins(850, 255, 372), 255);
    // Since 254^2 x 186 = 11,999,976 must be within the bound and 255^2 x 186 = 12,094,650 above
    // it, 186 points at radius 851 give 254 bins.
    EXPECT_EQ(CircleDetCentreBins(851, 255, 186), 254);
    // For each point count, b must be the largest grid whose b^2 x n stays within the vote bound;
    // a result of 1 is the floor and is exempt from the check.
    for (const long long n : {187LL, 372LL, 747LL, 10000LL, 1000000LL, 20000000LL}) {
        const int b = CircleDetCentreBins(3400, 255, n);
        EXPECT_GE(b, 1) << n;
        if (b > 1) {
            EXPECT_LE(b * b * n, kMaxHoughCircleVotes) << n;
            EXPECT_GT((b + 1LL) * (b + 1) * n, kMaxHoughCircleVotes) << n;
        }
    }
    // Twenty million points pass the bound even at one bin, yet the grid never drops below 1.
    EXPECT_EQ(CircleDetCentreBins(3400, 255, 20000000), 1);
    // A requested bin count of 0 stays 0, even for an enormous radius.
    EXPECT_EQ(CircleDetCentreBins(1e12, 0, 747), 0);
}

// A large detector votes over a coarser centre grid, bins^2 x edge points
// within the bound, and the points near the voted circle still place it to
// a pixel or so.
TEST_F(Detector, LargeCircleVotesWithinTheBound)
{
    struct Case {
        double R, dx, dy, r; // detector radius, disc centre off the image centre, disc radius
    };
    // At R = 3400 the detector circle reaches past the image edges, since half the image is 2910.
    for (const Case& k : {Case{1000, 0.3, -0.4, 880}, Case{3400, 1.4, -0.3, 2890}}) {
        const int size = static_cast<int>(2 * k.r) + 40;
        const double c0 = size / 2.0, cx = c0 + k.dx, cy = c0 + k.dy;
        const CFltImg img = Discs(size, size, cx, cy, {k.r});
        CCircleDet det(&img, CCircle<double>(c0, c0, k.R), kWhite);
        const std::vector<CPt2D<int>> pts = EdgePoints(det);
        const auto fit = Of<CCircleDisp>(det.m_group, kGreen);
        // At least 200 edge points, so that too few points cannot explain a coarse grid.
        ASSERT_GE(pts.size(), 200u) << k.R;
        ASSERT_EQ(fit.size(), 1u) << k.R;
        const long long n = static_cast<long long>(pts.size());
        const int bins = CircleDetCentreBins(k.R, kMaxHoughBins, n);
        // Fewer bins than the cap shows the grid coarsened to keep bins^2 x points within the
        // bound.
        EXPECT_LT(bins, kMaxHoughBins) << k.R;
        EXPECT_LE(bins * bins * n, kMaxHoughCircleVotes) << k.R;
        // Even on the coarser grid, the points near the voted circle place it within 1.5 pixels.
        EXPECT_NEAR(fit[0]->m_circle.Center().x, cx, 1.5) << k.R;
        EXPECT_NEAR(fit[0]->m_circle.Center().y, cy, 1.5) << k.R;
        EXPECT_NEAR(fit[0]->m_circle.Radius(), k.r, 1.5) << k.R;
    }
}

TEST_F(Detector, CircleDetectorFitsAnEllipseOnRequest)
{
    const CEllipse<double> truth(200, 200, 160, 100, 0.3);
    const CFltImg img =
        Render(400, 400, [&](double x, double y) { return truth.PtIn(CPt2D<double>(x, y)) != 0; });
    CCircleDet det(&img, CCircle<double>(200, 200, 110), kWhite);
    // Flag and display changes take effect only on the next detection, hence the explicit Detect
    // call.
    det.m_bFitEllipse = true;
    det.SetDisplayPara(false, false);
    det.Detect(nullptr);
    // With edge points and probes hidden, only two results remain.
    ASSERT_EQ(det.m_group.Count(), 2); // the inner circle and the ellipse
    // Index 1 holds the fitted shape, placed after the inner circle.
    const CEllipseDisp* e = dynamic_cast<const CEllipseDisp*>(det.m_group.GetPtr(1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_color, kGreen);
    EXPECT_NEAR(e->m_ellipse.Center().x, 200, 1.5);
    EXPECT_NEAR(e->m_ellipse.Center().y, 200, 1.5);
    const double w = e->m_ellipse.Width(), h = e->m_ellipse.Height();
    EXPECT_NEAR(std::max(w, h), 160, 3);
    EXPECT_NEAR(std::min(w, h), 100, 3);
}

TEST_F(Detector, ProbeCountsAndParameters)
{
    // A uniform value of 5 has no edges, so only probes appear.
    const CFltImg flat(100, 100, 5.0f);
    CLineDet det(&flat, CRect<int>(10, 20, 51, 60), kWhite);
    EXPECT_EQ(det.m_rect.center, CPt2D<double>(30, 40));
    EXPECT_EQ(det.m_rect.width, 41);
    EXPECT_EQ(det.m_rect.height, 40);
    EXPECT_EQ(det.m_rect.angle, 0);
    auto probes = Of<CLineDisp>(det.m_group, kBlue);
    // Here (int)(40 / 20 + 1.5) = 3 for a box 40 high.
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_NEAR(probes[0]->m_line.Length(), 47, 1e-9); // 2 x 3 + 41
    EXPECT_EQ(det.m_group.Count(), 3);                 // no edges, no line

    int w = 0, s = 0;
    float t = 0;
    // Out-of-range values read back replaced: width 4 as 5, spacing 0 as 20 and threshold -1 as
    // 50.
    det.SetDetectionPara(4, 0, -1);
    det.GetDetectionPara(&w, &s, &t);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(s, 20);
    EXPECT_EQ(t, 50.0f);
    // Width 2 again reads back as 5, while the valid spacing 5 and threshold 10 are kept.
    det.SetDetectionPara(2, 5, 10);
    det.GetDetectionPara(&w, &s, &t);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(t, 10.0f);
    EXPECT_EQ(Of<CLineDisp>(det.m_group, kBlue).size(), 9u); // detected again: (int)(40 / 5 + 1.5)

    const struct {
        double r;
        size_t probes;
    } circles[] = {{50, 10}, {5, 3}};
    for (const auto& c : circles) {
        CCircleDet cd(&flat, CCircle<double>(50, 50, c.r), kWhite);
        EXPECT_EQ(Of<CLineDisp>(cd.m_group, kBlue).size(), c.probes) << c.r;
    }
    CCircleDet cd(&flat, CCircle<double>(50, 50, 50), kWhite);
    // Width 8 reads back as 9, and spacing 40 gives (int)(1.4 pi 50 / 40) = 5 probes.
    cd.SetDetectionPara(8, 40, 5);
    cd.GetDetectionPara(&w, &s, &t);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(Of<CLineDisp>(cd.m_group, kBlue).size(), 5u);
    bool e = false, p = false;
    // Both display flags start true.
    cd.GetDisplayPara(&e, &p);
    EXPECT_TRUE(e && p);
}

TEST_F(Detector, MarkerSizeFollowsTheImageHeight)
{
    // The marker size is the image height over 150 when that exceeds 4: 900 / 150 = 6, while 300 /
    // 150 = 2 gives 4.
    for (const auto& c : {std::make_pair(900, 6.0f), std::make_pair(300, 4.0f)}) {
        const int h = c.first;
        const CFltImg img = Render(200, h, [](double x, double) { return x > 100.2; });
        CLineDet det(&img, CRect<int>(50, 100, 150, 160), kWhite);
        const auto marks = Of<CPtDisp>(det.m_group, kRed);
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(marks[0]->m_fSize, c.second) << h;
    }
}

TEST_F(Detector, DisplayFlagsWaitForTheNextDetection)
{
    const double cx = 100, cy = 100;
    const CFltImg img = Render(200, 200, [&](double x, double y) { return std::hypot(x - cx, y - cy) < 40; });
    CCircleDet det(&img, CCircle<double>(100, 100, 60), kWhite);
    const int before = det.m_group.Count();
    ASSERT_GT(before, 3);
    det.SetDisplayPara(false, false);
    // Changing display flags leaves the current results until detection reruns.
    EXPECT_EQ(det.m_group.Count(), before);
    CRect<double> dirty;
    // A key press reruns detection and reports the area to repaint.
    det.OnKeyDown(&dirty);
    ASSERT_EQ(det.m_group.Count(), 2); // inner circle and fitted circle
    EXPECT_EQ(Of<CCircleDisp>(det.m_group, kGreen).size(), 1u);
    // The dirty rectangle covered the old probes, which reached past the circle.
    EXPECT_LE(dirty.left, 100 - 60);
    EXPECT_GE(dirty.right, 100 + 60);

    // Dragging by the rim replaces every result.
    const CShape* old = det.m_group.GetPtr(0);
    CShape::EMSMode mode = CCircleDisp::MS_RIM;
    // The first point is the new pointer position: its distance from (100, 100) makes the radius
    // 50.
    det.OnMouseDrag(CPt2D<double>(150, 100), CPt2D<double>(160, 100), &mode, nullptr);
    EXPECT_EQ(det.m_circle.Radius(), 50);
    ASSERT_EQ(det.m_group.Count(), 2);
    EXPECT_NE(det.m_group.GetPtr(0), old);
    // The new inner circle has radius 0.4 x 50 = 20.
    EXPECT_EQ(dynamic_cast<const CCircleDisp*>(det.m_group.GetPtr(0))->m_circle.Radius(), 20);

    CLineDet ld(&img, CRect<int>(40, 80, 80, 120), kWhite);
    const int n = ld.m_group.Count();
    mode = CShape::MS_MOVE;
    // A move shifts the box by the pointer's step, new minus old: +10 in x takes the centre from
    // (60, 100) to (70, 100).
    ld.OnMouseDrag(CPt2D<double>(70, 100), CPt2D<double>(60, 100), &mode, nullptr);
    EXPECT_EQ(ld.m_rect.center, CPt2D<double>(70, 100));
    // The move redetects and gives the same number of results.
    EXPECT_EQ(ld.m_group.Count(), n);
}

TEST_F(Detector, NoImageOrEmptyImageGivesNoResults)
{
    const CFltImg empty;
    CLineDet a(nullptr, CRect<int>(0, 0, 50, 50), kWhite);
    CLineDet b(&empty, CRect<int>(0, 0, 50, 50), kWhite);
    EXPECT_EQ(a.m_group.Count(), 0);
    EXPECT_EQ(b.m_group.Count(), 0);
    // Setting parameters reruns detection, which still finds nothing without an image.
    a.SetDetectionPara(9, 5, 1);
    EXPECT_EQ(a.m_group.Count(), 0);
    CCircleDet c(nullptr, CCircle<double>(10, 10, 20), kWhite);
    CCircleDet d(&empty, CCircle<double>(10, 10, 20), kWhite);
    // The circle detector still makes its inner circle without an image.
    ASSERT_EQ(c.m_group.Count(), 1); // only the inner circle
    EXPECT_EQ(d.m_group.Count(), 1);
    // The inner radius is 0.4 x 20 = 8.
    EXPECT_EQ(dynamic_cast<const CCircleDisp*>(c.m_group.GetPtr(0))->m_circle.Radius(), 8);
}

TEST_F(Detector, HugeShapesStayBounded)
{
    const CFltImg img = Render(64, 64, [](double x, double) { return x > 32; });
    // Huge, NaN and negative radii must all give a bounded probe count and still at least the
    // inner circle.
    for (const double r : {1e12, 1e300, std::nan(""), -5.0}) {
        CCircleDet c(&img, CCircle<double>(32, 32, r), kWhite);
        EXPECT_LE(Of<CLineDisp>(c.m_group, kBlue).size(), static_cast<size_t>(kMaxDetectProbes)) << r;
        EXPECT_GE(c.m_group.Count(), 1) << r;
    }
    CCircleDet big(&img, CCircle<double>(32, 32, 1e12), kWhite);
    // A radius of 1e12 reaches the probe cap exactly.
    EXPECT_EQ(Of<CLineDisp>(big.m_group, kBlue).size(), static_cast<size_t>(kMaxDetectProbes));
    CLineDet tall(&img, CRect<int>(-2000000000, -2000000000, 2000000000, 2000000000), kWhite);
    EXPECT_EQ(Of<CLineDisp>(tall.m_group, kBlue).size(), static_cast<size_t>(kMaxDetectProbes));
    // A width of 4e9 exceeds the int range, so the rectangle's width is kept as a double and does
    // not wrap.
    EXPECT_EQ(tall.m_rect.width, 4e9);
}

TEST_F(Detector, CopiesOwnTheirResults)
{
    const CFltImg img = Render(100, 100, [](double x, double) { return x > 50.5; });
    std::unique_ptr<CLineDet> det(new CLineDet(&img, CRect<int>(20, 20, 80, 80), kWhite));
    // Width 9, spacing 10 and threshold 20 are all in range, so they are kept.
    det->SetDetectionPara(9, 10, 20);
    det->SetDisplayPara(false, true);
    // Clone must copy the results, not share them, as the checks after reset show.
    std::unique_ptr<CShape> copy(det->Clone());
    const CLineDet& c = dynamic_cast<const CLineDet&>(*copy);
    ASSERT_EQ(c.m_group.Count(), det->m_group.Count());
    // The copy's results are separate objects, yet it points at the same image.
    EXPECT_NE(c.m_group.GetPtr(0), det->m_group.GetPtr(0));
    EXPECT_EQ(c.m_pImg, &img);
    EXPECT_EQ(c.m_nEdgeWidth, 9);
    EXPECT_FALSE(c.m_bShowEdgePts);
    const CPt2D<double> start = dynamic_cast<const CLineDisp*>(c.m_group.GetPtr(0))->m_line.start;
    // The original is destroyed; the copy's result must still be readable with the same value.
    det.reset();
    EXPECT_EQ(dynamic_cast<const CLineDisp*>(c.m_group.GetPtr(0))->m_line.start, start);

    CCircleDet cd(&img, CCircle<double>(50, 50, 30), kWhite);
    CCircleDet other(nullptr, CCircle<double>(0, 0, 1), kRed);
    // Assignment copies the results into new objects as well.
    other = cd;
    EXPECT_EQ(other.m_group.Count(), cd.m_group.Count());
    EXPECT_NE(other.m_group.GetPtr(0), cd.m_group.GetPtr(0));
    // Self-assignment must leave the results intact.
    other = other;
    EXPECT_EQ(other.m_group.Count(), cd.m_group.Count());
}

TEST_F(Detector, OutputsCarryTheResults)
{
    const CFltImg img =
        Render(200, 200, [](double x, double y) { return std::hypot(x - 100, y - 100) < 40; });
    CCircleDet det(&img, CCircle<double>(100, 100, 60), kWhite);
    const int probes = static_cast<int>(Of<CLineDisp>(det.m_group, kBlue).size());
    const std::string svg = voqtest::SVG(det);
    EXPECT_EQ(voqtest::Count(svg, "<circle"), 3); // own, inner, fitted
    EXPECT_GE(voqtest::Count(svg, "<line"), probes);
    // Each detector output contains its results as well as its own outline.
    const std::string dxf = voqtest::DXF(det, 200, 7);
    EXPECT_EQ(voqtest::Count(dxf, "\nCIRCLE\n"), 3);
    EXPECT_GE(voqtest::Count(dxf, "\nLINE\n"), probes);
    std::ostringstream eps;
    EXPECT_TRUE(det.WriteEPS(eps));
    // Some shape is stroked solid at width 1 ([] 0 setdash is an empty dash array), even though
    // the detector's own outline defaults to dotted.
    EXPECT_NE(eps.str().find("1 lw [] 0 setdash\n"), std::string::npos);
}

TEST_F(Detector, ShapeFileReadBack)
{
    const CFltImg img =
        Render(200, 200, [](double x, double y) { return std::hypot(x - 100, y - 100) < 40; });
    std::vector<CShape*> list;
    list.push_back(new CCircleDet(&img, CCircle<double>(100, 100, 60), kWhite));
    list.push_back(new CLineStat(&img, CLine2D<double>(10, 10, 90, 90), kRed));
    CRegPyDisp* poly = new CRegPyDisp(nullptr, 0, kRed);
    poly->m_poly = CRegPoly<double>(5, CPt2D<double>(50, 50), 20, 0);
    list.push_back(poly);
    list.push_back(new CLineDet(&img, CRect<int>(40, 80, 80, 120), kWhite));
    const CCircleDet& cd = dynamic_cast<const CCircleDet&>(*list[0]);
    const CLineDet& ld = dynamic_cast<const CLineDet&>(*list[3]);
    std::ostringstream o;
    // Each detector is written as its outline followed by a group of its results.
    CShape::WriteSHP(o, list);
    const std::string text = o.str();
    // This is the circle detector's own outline record.
    EXPECT_NE(text.find("CIR 100 100 60\n"), std::string::npos);
    EXPECT_NE(text.find("RCR 60 100 40 40 0 0\n"), std::string::npos);
    // There is one group for each detector.
    EXPECT_EQ(voqtest::Count(text, "BEGIN_GROUP\n"), 2);

    std::vector<CShape*> back;
    std::istringstream in(text);
    // On reading back, each detector becomes a plain outline shape followed by a group with the
    // same number of results, and the line statistic becomes a plain line.
    const int n = CShape::ReadSHP(in, &back, 5);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(typeid(*back[0]), typeid(CCircleDisp));
    const CGroupDisp* g0 = dynamic_cast<const CGroupDisp*>(back[1]);
    ASSERT_NE(g0, nullptr);
    EXPECT_EQ(g0->Count(), cd.m_group.Count());
    EXPECT_EQ(typeid(*back[2]), typeid(CLineDisp));
    EXPECT_NE(back[2]->GetInfo().Find("Start = 10, 10"), wxNOT_FOUND);
    EXPECT_EQ(typeid(*back[3]), typeid(CRectRotDisp));
    const CGroupDisp* g1 = dynamic_cast<const CGroupDisp*>(back[4]);
    ASSERT_NE(g1, nullptr);
    EXPECT_EQ(g1->Count(), ld.m_group.Count());
    // The test owns the shapes in both lists.
    for (CShape* s : back) delete s;
    for (CShape* s : list) delete s;
}

TEST_F(Detector, DrawsOutlineAndResultsOnADeviceContext)
{
    const CFltImg img = Render(120, 120, [](double x, double y) { return std::hypot(x - 60, y - 60) < 30; });
    CCircleDet det(&img, CCircle<double>(60, 60, 45), kWhite);
    // A solid outline gives continuous white pixels to count.
    det.m_nLineStyle = LS_SOLID;
    wxBitmap bmp(120, 120, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    std::vector<CShape*> list{&det};
    CShape::Draw(&list, nullptr, &dc, CPt2D<int>(0, 0), 1, 1);
    // The bitmap must be deselected from the memory DC before converting it to an image.
    dc.SelectObject(wxNullBitmap);
    const wxImage out = bmp.ConvertToImage();
    int white = 0, blue = 0, green = 0, red = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const int r = out.GetRed(x, y), g = out.GetGreen(x, y), b = out.GetBlue(x, y);
            // Lines may be anti-aliased: count the pixels each colour dominates.
            white += r > 150 && g > 150 && b > 150;
            blue += b > 150 && r < 100 && g < 100;
            green += g > 150 && r < 100 && b < 100;
            red += r > 150 && g < 100 && b < 100;
        }
    EXPECT_GT(white, 100); // own circle and the inner circle
    EXPECT_GT(blue, 50);
    EXPECT_GT(green, 20);
    EXPECT_GT(red, 20);
    // Without a device context, drawing reports false.
    EXPECT_TRUE(det.Draw(nullptr, CPt2D<int>(0, 0), 1, 1) == false);
}

TEST_F(Detector, OpenGLDrawsOnlyTheOwnOutline)
{
    const CFltImg img = Render(120, 120, [](double x, double y) { return std::hypot(x - 60, y - 60) < 30; });
    CCircleDet cd(&img, CCircle<double>(60, 60, 45), kWhite);
    CLineDet ld(&img, CRect<int>(20, 40, 100, 80), kWhite);
    ASSERT_GT(cd.m_group.Count(), 3);
    ASSERT_GT(ld.m_group.Count(), 3);
    const int w = Env().Width(), h = Env().Height();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The GL projection is set up over the whole framebuffer before drawing and restored after.
    CShape::PrepareGLWorld(CSize2D<int>(w, h));
    cd.glDraw(CPt2D<int>(0, 0), 1, 1);
    ld.glDraw(CPt2D<int>(0, 0), 1, 1);
    CShape::RestoreGLWorld();
    const std::vector<unsigned char> px = Env().ReadPixels(0, 0, w, h);
    int white = 0, other = 0;
    // The pixels are read as RGB triplets.
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        if (px[i] == 255 && px[i + 1] == 255 && px[i + 2] == 255)
            ++white;
        else if (px[i] || px[i + 1] || px[i + 2])
            ++other;
    }
    EXPECT_GT(white, 50);
    // Only the white outlines are drawn in OpenGL: no probe, edge point or fitted shape colours
    // appear.
    EXPECT_EQ(other, 0);
}
