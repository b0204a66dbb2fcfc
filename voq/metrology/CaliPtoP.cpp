/*
 * Collects world and image points of one grid and estimates the 3 x 4 camera matrix from them.
 * CalcCamMat normalises both sets, maps the linear estimate of CalcCamMatNorm back to pixel and
 * world units, and refines all twelve values with FitLM, whose callback reads the raw pairs
 * through the statics. Calibrate runs radDis's estimate, then CalcCamMat, then PrintInfo, which
 * decomposes the fitted matrix.
 */
#include "voq/metrology/CaliPtoP.h"

#include <cfloat>
#include <cmath>
#include <iomanip>
#include <iostream>

#include "voq/foundation/NR.h"
#include "voq/foundation/Numerics.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/metrology/Projective.h"
#include "voq/metrology/detail/CaliGrid.h"

namespace VOQ {

const CPt2D<double>* CCaliPtoP::s_pptI = nullptr;
const CPt3D<double>* CCaliPtoP::s_pptW = nullptr;

namespace {

using detail::GridSizeOk;
using PtoPStatics = detail::CStaticPoints<CCaliPtoP, CPt3D<double>>;

} // namespace

bool CCaliPtoP::AddImagePoints(const CPt2D<double>* pts, int cols, int rows)
{
    // The grid size is checked before radDis is asked, so a refused set leaves both radDis and
    // vptI untouched; radDis then does its own count and spread checks.
    if (!GridSizeOk(nCols, nRows, cols, rows)) return false;
    if (!radDis.AddImagePoints(pts, cols, rows)) return false;
    nCols = cols;
    nRows = rows;
    vptI.insert(vptI.end(), pts, pts + cols * rows);
    return true;
}

bool CCaliPtoP::AddWorldPoints(const CPt3D<double>* pts, int cols, int rows)
{
    if (!GridSizeOk(nCols, nRows, cols, rows)) return false;
    const int n = cols * rows;
    std::vector<CPt3D<double>> norm(n);
    CPt3D<double> c;
    double s;
    if (!NormalizePoints3D(pts, norm.data(), n, &c, &s)) return false;
    nCols = cols;
    nRows = rows;
    vptW.insert(vptW.end(), pts, pts + n);
    return true;
}

void CCaliPtoP::Clear() { *this = CCaliPtoP(); }

bool CCaliPtoP::Calibrate(int w, int h)
{
    if (vptI.size() != vptW.size()) return false;
    // The distortion result is neither checked nor applied to vptI here; CorrRadialDist does that
    // on request.
    radDis.Estimate(w, h);
    if (!CalcCamMat()) return false;
    PrintInfo();
    return true;
}

bool CCaliPtoP::CalcCamMat()
{
    if (vptI.size() != vptW.size()) return false;
    const int n = static_cast<int>(vptI.size());
    std::vector<CPt2D<double>> nI(n);
    std::vector<CPt3D<double>> nW(n);
    CPt2D<double> cI;
    CPt3D<double> cW;
    double sI = 0.0, sW = 0.0;
    double Pn[12];
    // Each pair gives two equations, so six pairs are the fewest that cover the eleven degrees of
    // freedom of P.
    if (n < 6 || !NormalizePoints(vptI.data(), nI.data(), n, &cI, &sI) ||
        !NormalizePoints3D(vptW.data(), nW.data(), n, &cW, &sW) ||
        !CalcCamMatNorm(nI.data(), nW.data(), n, Pn)) {
        dScaleI = dScaleW = 0.0;
        return false;
    }
    ptCentroidI = cI;
    ptCentroidW = cW;
    dScaleI = sI;
    dScaleW = sW;

    // Maps the normalised estimate Pn back: the image centroid and scale enter the three rows, the
    // world centroid and scale the fourth column. P is homogeneous, so the common factor this
    // leaves does not move any projected point.
    double* P = dCamMat;
    P[8] = Pn[8] / sI;
    P[9] = Pn[9] / sI;
    P[10] = Pn[10] / sI;
    P[0] = Pn[0] + cI.x * P[8];
    P[1] = Pn[1] + cI.x * P[9];
    P[2] = Pn[2] + cI.x * P[10];
    P[4] = Pn[4] + cI.y * P[8];
    P[5] = Pn[5] + cI.y * P[9];
    P[6] = Pn[6] + cI.y * P[10];
    P[3] = (Pn[3] + cI.x * Pn[11] / sI) * sW - P[0] * cW.x - P[1] * cW.y - P[2] * cW.z;
    P[7] = (Pn[7] + cI.y * Pn[11] / sI) * sW - P[4] * cW.x - P[5] * cW.y - P[6] * cW.z;
    P[11] = (Pn[11] / sI) * sW - P[8] * cW.x - P[9] * cW.y - P[10] * cW.z;

    {
        // The guard points the callback at the raw pairs, so the fit runs in pixel and world
        // units, and resets the statics on leaving this block, the early return included.
        PtoPStatics statics(vptI.data(), vptW.data());
        NR::NRVec<double> a(12);
        for (int k = 0; k < 12; ++k) a[k] = P[k];
        // Observation i is pair i; on a throw the error statistics are not updated.
        if (!FitLM(n, a, &CCaliPtoP::CalcCamMat_LMfun)) return false;
        for (int k = 0; k < 12; ++k) P[k] = a[k];
    }

    double sum = 0.0, sum2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const CPt3D<double>& W = vptW[i];
        const double den = P[8] * W.x + P[9] * W.y + P[10] * W.z + P[11];
        if (den == 0.0) continue;
        const double u = (P[0] * W.x + P[1] * W.y + P[2] * W.z + P[3]) / den;
        const double v = (P[4] * W.x + P[5] * W.y + P[6] * W.z + P[7]) / den;
        const double d = std::hypot(u - vptI[i].x, v - vptI[i].y);
        sum += d;
        sum2 += d * d;
    }
    dErrMean = sum / n;
    // Sample deviation from the running sums: distances 1 and 3 give sum 4, sum2 10, (10 - 16 / 2)
    // / 1 = 2 and a deviation of about 1.414.
    dErrStd = n < 2 ? 0.0 : std::sqrt((sum2 - sum * sum / n) / (n - 1));
    return true;
}

void CCaliPtoP::CalcCamMat_LMfun(double x, const NR::NRVec<double>& a, double& y, NR::NRVec<double>& dyda)
{
    if (!s_pptI || !s_pptW) return;
    const int i = static_cast<int>(x + 0.5);
    const double X = s_pptW[i].x, Y = s_pptW[i].y, Z = s_pptW[i].z;
    const double u = s_pptI[i].x, v = s_pptI[i].y;
    const double den = a[8] * X + a[9] * Y + a[10] * Z + a[11];
    // A point on the principal plane of the trial P gets the largest residual and slopes instead
    // of a division by zero.
    if (den == 0.0) {
        y = DBL_MAX;
        for (int k = 0; k < 12; ++k) dyda[k] = DBL_MAX;
        return;
    }
    const double up = (a[0] * X + a[1] * Y + a[2] * Z + a[3]) / den;
    const double vp = (a[4] * X + a[5] * Y + a[6] * Z + a[7]) / den;
    y = (up - u) * (up - u) + (vp - v) * (vp - v);
    const double w[4] = {X, Y, Z, 1.0};
    // Derivatives of y: a numerator value k moves up or vp by w[k] / den, a denominator value
    // moves them by -up w[k] / den and -vp w[k] / den, which gives the three factors.
    const double fu = 2 * (up - u), fv = 2 * (vp - v), fd = 2 * ((u - up) * up + (v - vp) * vp);
    for (int k = 0; k < 4; ++k) {
        dyda[k] = fu * w[k] / den;
        dyda[4 + k] = fv * w[k] / den;
        dyda[8 + k] = fd * w[k] / den;
    }
}

void CCaliPtoP::PrintInfo()
{
    if (!(dScaleI > 0.0) || !(dScaleW > 0.0)) return;
    std::ostream& os = std::cout;
    const double* P = dCamMat;
    SCameraInfo::PrintCamMat(dCamMat);
    const std::ios_base::fmtflags flags = os.flags();

    const char axes[3] = {'X', 'Y', 'Z'};
    for (int j = 0; j < 3; ++j) {
        os << "World " << axes[j] << " axis vanishing point in the image coordinate: ";
        // Column j of P is the image of the point at infinity along world axis j; a zero third
        // entry puts it at infinity in the image as well.
        if (P[8 + j] == 0.0)
            os << "infinite.\n" << std::flush;
        else
            os << P[j] / P[8 + j] << ", " << P[4 + j] / P[8 + j] << "\n" << std::flush;
    }

    os << "Camera center in the world coordinate: ";
    double C[4];
    if (!CameraCenter(P, C) || C[3] == 0.0)
        os << "infinite.\n" << std::flush;
    else
        os << C[0] / C[3] << ", " << C[1] / C[3] << ", " << C[2] / C[3] << "\n" << std::flush;

    os << "Principal point in the image coordinate: ";
    const double m2 = P[8] * P[8] + P[9] * P[9] + P[10] * P[10];
    if (m2 == 0.0)
        os << "infinite.\n" << std::flush;
    else
        os << (P[0] * P[8] + P[1] * P[9] + P[2] * P[10]) / m2 << ", "
           << (P[4] * P[8] + P[5] * P[9] + P[6] * P[10]) / m2 << "\n"
           << std::flush;

    const double M[9] = {P[0], P[1], P[2], P[4], P[5], P[6], P[8], P[9], P[10]};
    CPt3D<double> ray(P[8], P[9], P[10]);
    // Scaling by det(M) points the ray forward whatever the sign of P's overall scale.
    ray = Determinant<double>(M) * ray;
    ray.Normalize();
    os << "Principal ray vector in the world coordinate: " << ray.x << ", " << ray.y << ", " << ray.z << "\n"
       << std::flush;

    // RQ split of M by a QR of its row-reversed transpose: with J the exchange matrix, K = J R^T J
    // is upper triangular, which the index pattern below builds; the orthogonal factor is not
    // used.
    NR::NRMat<double> A(3, 3);
    const double cols[3][3] = {{P[8], P[4], P[0]}, {P[9], P[5], P[1]}, {P[10], P[6], P[2]}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) A[i][j] = cols[i][j];
    NR::NRVec<double> c(3), d(3);
    bool sing = false;
    NR::qrdcmp(A, c, d, sing);
    double K[9] = {d[2], A[1][2], A[0][2], 0.0, d[1], A[0][1], 0.0, 0.0, d[0]};
    // With d0 = 0 the matrix cannot be normalised; it is shown undivided.
    if (d[0] != 0.0)
        for (double& k : K) k /= d[0];
    os << "Camera internal matrix:\n";
    for (int i = 0; i < 9; ++i) {
        os << std::left << std::setw(15) << K[i] << "\t";
        if (i % 3 == 2) os << "\n" << std::flush;
    }
    os.flags(flags);
    os << "Estimation error: " << dErrMean << " (mean), " << dErrStd << " (standard deviation) pixels\n"
       << std::flush;
}

// Uses radDis's current coefficient and centre, so it changes nothing until radDis has a non-zero
// coefficient.
void CCaliPtoP::CorrRadialDist(int w, int h)
{
    const double r2 = RadialNormR2(w, h);
    for (auto& p : vptI) p = CorrRadialDistPt(p, radDis.dRadDist, radDis.ptRadCenter, r2);
}

void CCaliPtoP::GetCameraMat(double* P) const
{
    for (int k = 0; k < 12; ++k) P[k] = dCamMat[k];
}

void CCaliPtoP::GetCameraInfo(SCameraInfo* info) const
{
    GetCameraMat(info->dCamMat);
    info->dRadDist = radDis.dRadDist;
    info->ptRadCenter = radDis.ptRadCenter;
}

} // namespace VOQ
