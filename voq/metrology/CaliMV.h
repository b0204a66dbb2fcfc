// Camera calibration from several images of one planar grid target (the
// plane-based method): one homography per image from the plane (z = 0) to
// the image, refined by Levenberg-Marquardt, the intrinsic matrix in closed
// form from the homographies, and each image's camera matrix K [R | t] on
// demand. The embedded CRadDis estimates the radial distortion from the same
// grid images. Reports go to std::cout.
//
// Not reentrant: the fit's callback reads the statics s_pptI and s_pptW, set
// for each image's fit and reset to null after it.
#pragma once

#include <vector>

#include "voq/metrology/Camera.h"

namespace VOQ {

class CCaliMV {
public:
    int nCols = 0;
    int nRows = 0;
    double dK[9] = {}; // [[alpha, gamma, u0], [0, beta, v0], [0, 0, 1]]
    CRadDis radDis;
    std::vector<double> vdH; // 9 values per image: world plane -> image
    std::vector<double> vdErrMean;
    std::vector<double> vdErrStd;
    double dScaleW = 0.0;
    CPt2D<double> ptCentroidW;
    std::vector<CPt2D<double>> vptW;
    std::vector<CPt2D<double>> vptWNorm;
    std::vector<double> vdScaleI;
    std::vector<CPt2D<double>> vptCentroidI;
    std::vector<std::vector<CPt2D<double>>> vvptI;
    std::vector<std::vector<CPt2D<double>>> vvptINorm;

    static const CPt2D<double>* s_pptI;
    static const CPt2D<double>* s_pptW;

    // Grid rules as CCaliPtoP: the first set fixes cols and rows; false,
    // nothing changed, for other or non-positive sizes, fewer than 4 points or
    // a set without spread.
    bool SetWorldPoints(const CPt2D<double>* pts, int cols, int rows);
    bool AddImagePoints(const CPt2D<double>* pts, int cols, int rows);
    void Clear();
    // Distortion estimate, homographies (their errors printed), intrinsic
    // matrix (printed). False for a non-positive size, no world points or no
    // images, or a failed step.
    bool Calibrate(int w, int h);
    bool CalcHomographies();
    // False for fewer than 3 homographies or a conic without a real
    // intrinsic matrix; dK then unchanged.
    bool CalcInternalMat();
    // P = K [R | t] of image index; may negate the stored homography so that
    // its determinant is positive. False for a bad index or a singular K.
    bool GetCameraMat(int index, double* P);
    bool GetCameraInfo(int index, SCameraInfo* info);
    double GetError(double k, double r2);
    // Corrects every image's points for radDis's distortion and normalises
    // them again.
    void CorrRadialDist(int w, int h);

    static void CalcHomo_LMfun(double x, const NR::NRVec<double>& a, double& y, NR::NRVec<double>& dyda);
};

} // namespace VOQ
