// Camera calibration from known 3D world points and their 2D image points: a
// normalised direct linear transform, refined by Levenberg-Marquardt against
// the reprojection error, with a report of the camera's geometry on
// std::cout. The embedded CRadDis estimates the radial distortion from the
// same image points, taken as a grid of rows and columns.
//
// Not reentrant: the fit's callback reads the statics s_pptI and s_pptW, set
// for the fit and reset to null after it.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"
#include "voq/metrology/Camera.h"

namespace VOQ {

class CCaliPtoP {
public:
    int nCols = 0;
    int nRows = 0;
    double dCamMat[12] = {};
    double dErrMean = 0.0; // mean reprojection distance, pixels
    double dErrStd = 0.0;  // sample standard deviation of the distances
    double dScaleI = 0.0;  // 0 marks the calibrator as not calibrated
    double dScaleW = 0.0;
    CPt2D<double> ptCentroidI;
    CPt3D<double> ptCentroidW;
    CRadDis radDis;
    std::vector<CPt2D<double>> vptI;
    std::vector<CPt3D<double>> vptW;

    static const CPt2D<double>* s_pptI;
    static const CPt3D<double>* s_pptW;

    // Rows of cols points, row after row. The first set fixes the grid size;
    // false, nothing changed, for other or non-positive sizes, fewer than 4
    // points, or a set without spread (image points must also be accepted by
    // radDis).
    bool AddImagePoints(const CPt2D<double>* pts, int cols, int rows);
    bool AddWorldPoints(const CPt3D<double>* pts, int cols, int rows);
    void Clear();
    // Distortion estimate (its result does not stop the calibration), camera
    // matrix, report. False when the lists differ in length or CalcCamMat fails.
    bool Calibrate(int w, int h);
    // Linear estimate, fit and error statistics. False for lists of different
    // lengths (nothing changed), fewer than 6 pairs or a failed decomposition
    // (then dScaleI = dScaleW = 0), or a throw in the fit (the linear
    // estimate kept in dCamMat).
    bool CalcCamMat();
    // The report; nothing unless calibrated.
    void PrintInfo();
    // Corrects vptI for radDis's distortion; radDis keeps its own copies.
    void CorrRadialDist(int w, int h);
    void GetCameraMat(double* P) const;
    void GetCameraInfo(SCameraInfo* info) const;

    // Squared reprojection distance of pair x and its derivatives in P.
    static void CalcCamMat_LMfun(double x, const NR::NRVec<double>& a, double& y, NR::NRVec<double>& dyda);
};

} // namespace VOQ
