// CStereo: the two calibrated cameras of a stereo pair; turns maps of matched
// image points into 3D points, correcting each point for its camera's radial
// distortion before triangulating.
// CRotAxis: the axis of a turntable-like rotation by a known angle from 3D
// points measured before and after it, for an axis crossing the planes y = 0
// and y = 100: a closed-form start from the bisecting planes of the point
// pairs, then a Levenberg-Marquardt fit.
//
// Not reentrant: the axis fit's callback reads statics set for the fit and
// reset after it.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"
#include "voq/metrology/Camera.h"

namespace VOQ {

class CStereo {
public:
    int nWidth = 0;
    int nHeight = 0;
    SCameraInfo camInfo[2];

    // Ignored unless both are positive.
    void SetImageSize(int width, int height);
    // Index 0 or 1; any other is ignored.
    void SetCameraInfo(int index, const SCameraInfo& cam);
    // result[i] = the triangulation of first[i] and second[i] (corrected), for
    // the width x height points of the map (counted in 64 bits). A failed
    // triangulation leaves its result point as it was. False only for an
    // unset image size.
    bool CalcPt3DMap(const CPt2D<double>* first, const CPt2D<double>* second, CPt3D<double>* result,
                     int width, int height);
};

class CRotAxis {
public:
    double dRotAngle = 0.0; // radians
    std::vector<CPt3D<double>> vptA;
    std::vector<CPt3D<double>> vptB;

    static const CPt3D<double>* s_ppt;
    static const CPt3D<double>* s_pptR;
    static double s_y0;
    static double s_y1;
    static double s_dAngle;

    // Ignored when the vectors differ in length.
    void SetPoints(const std::vector<CPt3D<double>>& before, const std::vector<CPt3D<double>>& after,
                   double angle);
    // *point on the plane y = 0 and the unit *direction toward y = 100. The
    // start is the mean of the lines where the bisecting planes of two point
    // pairs cross (planes parallel to rounding are skipped). False, both
    // untouched, for empty or mismatched lists, when no two pairs give
    // crossing bisecting planes, or for a singular system in the fit.
    bool Calculate(CPt3D<double>* direction, CPt3D<double>* point);

    // Squared distance of point x, turned about the axis (a0, s_y0, a1) ->
    // (a2, s_y1, a3), from its measured position; derivatives as undivided
    // differences for steps of 0.01.
    static void CalcRotAxis_LMfun(double x, const NR::NRVec<double>& a, double& y, NR::NRVec<double>& dyda);
};

} // namespace VOQ
