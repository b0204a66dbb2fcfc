// The calibrated camera record SCameraInfo, the radial distortion model, the
// straight-line distortion estimator CRadDis, and the one Levenberg-Marquardt
// loop that every fit of the calibrators runs.
//
// Radial distortion: an image point p of a w x h image is corrected to
// p + k (|p - c|^2 / R2) (p - c), R2 = ((w - 1)^2 + (h - 1)^2) / 4 (the sum in
// 64-bit integers). k = 0 leaves every point unchanged.
//
// Reports go to std::cout, flushed; the stream's number format is used as it
// is (six significant digits by default) and its flags are restored after.
//
// Not reentrant: the residual callbacks read process-wide statics, set for
// the duration of one fit and reset to null after it, and NR::mrqmin keeps its
// own state. Only one fit may run at a time in the process.
#pragma once

#include <functional>
#include <vector>

#include "voq/foundation/Mrqmin.h"
#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

// A calibrated camera: 3 x 4 camera matrix, radial distortion coefficient and
// centre of distortion (pixels). All 0 by default.
struct SCameraInfo {
    double dCamMat[12];
    double dRadDist;
    CPt2D<double> ptRadCenter;

    SCameraInfo();
    SCameraInfo(const SCameraInfo& o);
    SCameraInfo& operator=(const SCameraInfo& o);

    // Prints "Extrinsic camera matrix:\n" and the 12 values, four to a line,
    // each left-aligned in a field of 15, separated by tabs.
    static void PrintCamMat(double* P);
};

// R2 of the distortion model for a w x h image.
double RadialNormR2(int w, int h);

// The distortion model applied to p; p itself when k is 0 or R2 is 0.
CPt2D<double> CorrRadialDistPt(const CPt2D<double>& p, double k, const CPt2D<double>& centre, double r2);

// Runs one Levenberg-Marquardt fit of the parameters a (all free) to n
// observations (x = the index, y = 0, sigma = 1) with the model callback: the
// initialising call is the first of at most 50, ended early when the
// chi-square stalls twice running, then the closing lambda-0 call. A
// chi-square at rounding level (1e-40 or less, at the start or after a call)
// ends the fit at once with true: its derivatives vanish and the curvature
// could not be solved. False when
// an iteration throws (singular system), with a unchanged; a throw of the
// closing call, which only forms the covariance, keeps the fitted values.
bool FitLM(int n, NR::NRVec<double>& a, const NR::MrqModel& model);

// Straight-line estimation of radial distortion from images of a regular grid.
class CRadDis {
public:
    int nCols = 0;
    int nRows = 0;
    double dRadDist = 0.0;
    CPt2D<double> ptRadCenter;
    double dGridScale = 0.0;
    CPt2D<double> ptGridCentroid;
    std::vector<CPt2D<double>> vptGrid;
    std::vector<CPt2D<double>> vptGridNorm;
    std::vector<double> vdScale;
    std::vector<CPt2D<double>> vptCentroid;
    std::vector<std::vector<CPt2D<double>>> vvptImage;
    std::vector<std::vector<CPt2D<double>>> vvptImageNorm;
    // Per image its rows (column order), then its columns (row order).
    std::vector<std::vector<CPt2D<double>>> vvptLine;

    static double s_dNormR2;
    static CPt2D<double> s_ptRad;
    static const std::vector<std::vector<CPt2D<double>>>* s_pvvpt;

    // Adds one image of the grid: rows of cols points, row after row. The
    // first image fixes cols and rows; false, nothing changed, for other
    // sizes, non-positive sizes, fewer than 4 points, or points without
    // spread (all equal or non-finite).
    bool AddImagePoints(const CPt2D<double>* pts, int cols, int rows);
    void Clear();
    // Centre, then coefficient, for w x h images; prints
    // "Radial distortion: cx, cy, k". False without printing for a
    // non-positive size, no image, or a failed step.
    bool Estimate(int w, int h);
    // The centre as the common epipole of the image-to-grid fundamental
    // matrices; ((w - 1) / 2, (h - 1) / 2) when it lies at infinity or beyond
    // 1e7. False when a fundamental matrix fails (fewer than 8 points).
    bool CalcRadialCenter(int w, int h);
    // The coefficient making the grid lines straightest. False, dRadDist
    // unchanged, when R2 is 0 or the fit throws.
    bool CalcRadialDist(int w, int h);
    // Sum of the straightness measures of all lines for coefficient k and R2
    // r2 about the current centre; 0 without lines.
    double GetError(double k, double r2);

    // Residual of line x: sum of distances of its corrected points from their
    // orthogonal fit line. With y = -1 on entry only the value; otherwise also
    // the undivided forward difference in dyda[0].
    static void CorrRadDist_LMfun(double x, const NR::NRVec<double>& a, double& y, NR::NRVec<double>& dyda);
};

} // namespace VOQ
