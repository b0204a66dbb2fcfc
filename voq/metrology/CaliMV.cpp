/*
 * Calibrates a camera from one planar grid of world points seen in several images. SetWorldPoints
 * and AddImagePoints store each grid with its centroid and scale, and AddImagePoints also feeds
 * the radial distortion estimator. Calibrate estimates the distortion, then fits one homography
 * per image, first linearly from normalised points and then by Levenberg–Marquardt on pixel
 * errors. It then solves the intrinsic matrix from the homographies. GetCameraMat afterwards
 * splits one homography into rotation and translation. The refinement callback reads its points
 * through two static pointers, which serve one image at a time.
 */
#include "voq/metrology/CaliMV.h"

#include <cfloat>
#include <cmath>
#include <iomanip>
#include <iostream>

#include "voq/foundation/NR.h"
#include "voq/foundation/Numerics.h"
#include "voq/metrology/Projective.h"
#include "voq/metrology/detail/CaliGrid.h"

namespace VOQ {

// These point at the pixel and world points of the image being refined and are read by
// CalcHomo_LMfun; they stay null until MVStatics sets them.
const CPt2D<double>* CCaliMV::s_pptI = nullptr;
const CPt2D<double>* CCaliMV::s_pptW = nullptr;

namespace {

using detail::GridSizeOk;
using MVStatics = detail::CStaticPoints<CCaliMV, CPt2D<double>>;

// A grid that fits the calibration (see GridSizeOk) with its points
// normalised into norm, c and s; false when either fails.
bool NormalizedGrid(int nCols, int nRows, const CPt2D<double>* pts, int cols, int rows,
                    std::vector<CPt2D<double>>* norm, CPt2D<double>* c, double* s)
{
    // GridSizeOk judges the grid against the current nCols x nRows.
    if (!GridSizeOk(nCols, nRows, cols, rows)) return false;
    const int n = cols * rows;
    norm->resize(n);
    return NormalizePoints(pts, norm->data(), n, c, s);
}

// v(a, b) of the plane-based calibration for two homography columns.
void VRow(const double* a, const double* b, double* r)
{
    // The entries follow the order B11, B12, B22, B13, B23, B33 of the symmetric B, so a^T B b is
    // this row's dot product with b.
    r[0] = a[0] * b[0];
    r[1] = a[0] * b[1] + a[1] * b[0];
    r[2] = a[1] * b[1];
    r[3] = a[2] * b[0] + a[0] * b[2];
    r[4] = a[2] * b[1] + a[1] * b[2];
    r[5] = a[2] * b[2];
}

} // namespace

bool CCaliMV::SetWorldPoints(const CPt2D<double>* pts, int cols, int rows)
{
    std::vector<CPt2D<double>> norm;
    CPt2D<double> c;
    double s = 0.0;
    // Every check runs before any member changes, so a refused grid leaves the earlier world
    // points in place.
    if (!NormalizedGrid(nCols, nRows, pts, cols, rows, &norm, &c, &s)) return false;
    const int n = cols * rows;
    nCols = cols;
    nRows = rows;
    vptW.assign(pts, pts + n);
    vptWNorm.swap(norm);
    ptCentroidW = c;
    dScaleW = s;
    return true;
}

bool CCaliMV::AddImagePoints(const CPt2D<double>* pts, int cols, int rows)
{
    std::vector<CPt2D<double>> norm;
    CPt2D<double> c;
    double s = 0.0;
    if (!NormalizedGrid(nCols, nRows, pts, cols, rows, &norm, &c, &s)) return false;
    const int n = cols * rows;
    // The distortion estimator takes the points first; if it refuses them, nothing is stored here
    // either.
    if (!radDis.AddImagePoints(pts, cols, rows)) return false;
    nCols = cols;
    nRows = rows;
    vvptI.emplace_back(pts, pts + n);
    vvptINorm.push_back(std::move(norm));
    vptCentroidI.push_back(c);
    vdScaleI.push_back(s);
    return true;
}

void CCaliMV::Clear()
{
    nCols = nRows = 0;
    for (double& k : dK) k = 0.0;
    dScaleW = 0.0;
    ptCentroidW = CPt2D<double>();
    radDis.Clear();
    vdH.clear();
    vptW.clear();
    vptWNorm.clear();
    vdScaleI.clear();
    vptCentroidI.clear();
    vvptI.clear();
    vvptINorm.clear();
}

bool CCaliMV::Calibrate(int w, int h)
{
    // One image is enough here; CalcInternalMat needs three homographies.
    if (w <= 0 || h <= 0 || vptW.empty() || vvptI.empty()) return false;
    radDis.Estimate(w, h);
    if (!CalcHomographies()) return false;
    std::ostream& os = std::cout;
    for (size_t i = 0; i < vdErrMean.size(); ++i)
        os << "H " << i + 1 << " error: " << vdErrMean[i] << " (mean), " << vdErrStd[i]
           << " (std dev) pixels\n"
           << std::flush;
    if (!CalcInternalMat()) return false;
    const std::ios_base::fmtflags flags = os.flags();
    os << "Intrinsic camera matrix: \n";
    for (int i = 0; i < 9; ++i) {
        os << std::left << std::setw(15) << dK[i] << "\t";
        if (i % 3 == 2) os << "\n" << std::flush;
    }
    os.flags(flags);
    return true;
}

bool CCaliMV::CalcHomographies()
{
    // Each image gets a linear estimate, then all nine entries are refined on squared pixel
    // distances. H is stored row-major in vdH with the mean and sample deviation of its
    // reprojection distances. A failure returns at once, and vdH keeps the images before it.
    vdH.clear();
    vdErrMean.clear();
    vdErrStd.clear();
    const int m = static_cast<int>(vptW.size());
    for (size_t k = 0; k < vvptI.size(); ++k) {
        // Images added before a smaller world grid was set cannot be paired.
        if (vvptI[k].size() != vptW.size()) return false;
        double H[9];
        if (!CalcHomographyNorm(vvptINorm[k].data(), vptWNorm.data(), m, vptCentroidI[k], vdScaleI[k],
                                ptCentroidW, dScaleW, H))
            return false;
        {
            // The static pointers serve this image only within this scope.
            MVStatics statics(vvptI[k].data(), vptW.data());
            NR::NRVec<double> a(9);
            for (int j = 0; j < 9; ++j) a[j] = H[j];
            // CalcHomo_LMfun rounds each sample's x to the index of a point.
            if (!FitLM(m, a, &CCaliMV::CalcHomo_LMfun)) return false;
            for (int j = 0; j < 9; ++j) H[j] = a[j];
        }
        vdH.insert(vdH.end(), H, H + 9);
        double sum = 0.0, sum2 = 0.0;
        for (int i = 0; i < m; ++i) {
            const double X = vptW[i].x, Y = vptW[i].y;
            const double den = H[6] * X + H[7] * Y + H[8];
            if (den == 0.0) continue;
            const double d = std::hypot(vvptI[k][i].x - (H[0] * X + H[1] * Y + H[2]) / den,
                                        vvptI[k][i].y - (H[3] * X + H[4] * Y + H[5]) / den);
            sum += d;
            sum2 += d * d;
        }
        vdErrMean.push_back(sum / m);
        // The sample deviation comes from the two sums: distances 1 and 3 give (10 - 16 / 2) / 1 =
        // 2, so sqrt 2.
        vdErrStd.push_back(m < 2 ? 0.0 : std::sqrt((sum2 - sum * sum / m) / (m - 1)));
    }
    return true;
}

// y is the squared pixel distance of point i under a. Entries 0..2 give 2 (up - u) w / den, and
// the denominator entries give -up w / den for up and likewise for vp, combined in fd.
void CCaliMV::CalcHomo_LMfun(double x, const NR::NRVec<double>& a, double& y, NR::NRVec<double>& dyda)
{
    if (!s_pptI || !s_pptW) return;
    const int i = static_cast<int>(x + 0.5);
    const double X = s_pptW[i].x, Y = s_pptW[i].y, u = s_pptI[i].x, v = s_pptI[i].y;
    const double den = a[6] * X + a[7] * Y + a[8];
    // A point sent to infinity reports the largest double as its error and as every derivative.
    if (den == 0.0) {
        y = DBL_MAX;
        for (int k = 0; k < 9; ++k) dyda[k] = DBL_MAX;
        return;
    }
    const double up = (a[0] * X + a[1] * Y + a[2]) / den, vp = (a[3] * X + a[4] * Y + a[5]) / den;
    y = (up - u) * (up - u) + (vp - v) * (vp - v);
    const double w[3] = {X, Y, 1.0};
    const double fu = 2 * (up - u), fv = 2 * (vp - v), fd = 2 * ((u - up) * up + (v - vp) * vp);
    for (int k = 0; k < 3; ++k) {
        dyda[k] = fu * w[k] / den;
        dyda[3 + k] = fv * w[k] / den;
        dyda[6 + k] = fd * w[k] / den;
    }
}

bool CCaliMV::CalcInternalMat()
{
    const int nh = static_cast<int>(vdH.size() / 9);
    if (nh < 3) return false;
    // Each homography adds the rows v12 and v11 - v22 of A b = 0, and b is taken as A's least
    // singular vector.
    NR::NRMat<double> A(2 * nh, 6);
    for (int k = 0; k < nh; ++k) {
        const double* H = &vdH[9 * k];
        const double h1[3] = {H[0], H[3], H[6]}, h2[3] = {H[1], H[4], H[7]};
        double v12[6], v11[6], v22[6];
        VRow(h1, h2, v12);
        VRow(h1, h1, v11);
        VRow(h2, h2, v22);
        for (int j = 0; j < 6; ++j) {
            A[2 * k][j] = v12[j];
            A[2 * k + 1][j] = v11[j] - v22[j];
        }
    }
    double b[6];
    if (!LeastSingularVector(A, b)) return false;
    const double B11 = b[0], B12 = b[1], B22 = b[2], B13 = b[3], B23 = b[4], B33 = b[5];
    // b has no fixed sign or scale. The ratios below are unchanged when b is negated, and the
    // checks refuse a b whose roots would be imaginary.
    if (B11 == 0.0) return false;
    const double w = B11 * B22 - B12 * B12;
    if (!(w > 0.0)) return false;
    const double v0 = (B12 * B13 - B11 * B23) / w;
    const double lambda = B33 - (B13 * B13 + v0 * (B12 * B13 - B11 * B23)) / B11;
    if (!(B11 * lambda > 0.0)) return false;
    const double alpha = std::sqrt(lambda / B11);
    const double beta = std::sqrt(lambda * B11 / w);
    const double gamma = -B12 * alpha * alpha * beta / lambda;
    const double u0 = gamma * v0 / beta - B13 * alpha * alpha / lambda;
    dK[0] = alpha;
    dK[1] = gamma;
    dK[2] = u0;
    dK[4] = beta;
    dK[5] = v0;
    dK[8] = 1.0;
    return true;
}

bool CCaliMV::GetCameraMat(int index, double* P)
{
    if (index < 0 || static_cast<size_t>(index) >= vdH.size() / 9) return false;
    NR::NRMat<double> K(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) K[i][j] = dK[3 * i + j];
    NR::NRVec<int> indx(3);
    double d;
    try {
        NR::ludcmp(K, indx, d);
    } catch (int) {
        return false;
    }
    double* H = &vdH[9 * static_cast<size_t>(index)];
    // H and -H map points alike; the sign chosen here is written back into vdH and fixes the signs
    // of r1, r2 and t.
    if (Determinant<double>(H) < 0)
        for (int k = 0; k < 9; ++k) H[k] = -H[k];
    NR::NRVec<double> r1(3), r2(3), t(3);
    for (int i = 0; i < 3; ++i) {
        r1[i] = H[3 * i];
        r2[i] = H[3 * i + 1];
        t[i] = H[3 * i + 2];
    }
    // r1, r2 and t become K^-1 times the columns of H, through the LU factors.
    NR::lubksb(K, indx, r1);
    NR::lubksb(K, indx, r2);
    NR::lubksb(K, indx, t);
    const double n1 = std::sqrt(r1[0] * r1[0] + r1[1] * r1[1] + r1[2] * r1[2]);
    const double n2 = std::sqrt(r2[0] * r2[0] + r2[1] * r2[1] + r2[2] * r2[2]);
    // The two column norms agree for exact data; their mean sets the scale of R and t.
    const double lambda = (n1 + n2) / 2;
    double c1[3], c2[3], tt[3];
    for (int i = 0; i < 3; ++i) {
        c1[i] = r1[i] / lambda;
        c2[i] = r2[i] / lambda;
        tt[i] = t[i] / lambda;
    }
    const double c3[3] = {c1[1] * c2[2] - c1[2] * c2[1], c1[2] * c2[0] - c1[0] * c2[2],
                          c1[0] * c2[1] - c1[1] * c2[0]};
    NR::NRMat<double> R(3, 3);
    for (int i = 0; i < 3; ++i) {
        R[i][0] = c1[i];
        R[i][1] = c2[i];
        R[i][2] = c3[i];
    }
    NR::NRMat<double> U(R), V(3, 3);
    NR::NRVec<double> W(3);
    try {
        // R becomes U V^T, the orthogonal matrix nearest the one built.
        NR::svdcmp(U, W, V);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) R[i][j] = U[i][0] * V[j][0] + U[i][1] * V[j][1] + U[i][2] * V[j][2];
    } catch (int) {
        // R stays as built.
    }
    double Rt[12];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) Rt[4 * i + j] = R[i][j];
        Rt[4 * i + 3] = tt[i];
    }
    // P is the 3 x 4 product K [R | t], row-major.
    MatProduct<double>(dK, 3, 3, Rt, 4, P);
    return true;
}

bool CCaliMV::GetCameraInfo(int index, SCameraInfo* info)
{
    if (!GetCameraMat(index, info->dCamMat)) return false;
    info->dRadDist = radDis.dRadDist;
    info->ptRadCenter = radDis.ptRadCenter;
    return true;
}

double CCaliMV::GetError(double k, double r2) { return radDis.GetError(k, r2); }

// Corrects each stored image point in place with the current distortion estimate and normalises
// each set again; the world points stay as they are.
void CCaliMV::CorrRadialDist(int w, int h)
{
    const double r2 = RadialNormR2(w, h);
    for (size_t k = 0; k < vvptI.size(); ++k) {
        std::vector<CPt2D<double>>& pts = vvptI[k];
        for (auto& p : pts) p = CorrRadialDistPt(p, radDis.dRadDist, radDis.ptRadCenter, r2);
        CPt2D<double> c;
        double s = 0.0;
        // A set that loses its spread keeps its former normalisation.
        if (NormalizePoints(pts.data(), vvptINorm[k].data(), static_cast<int>(pts.size()), &c, &s)) {
            vptCentroidI[k] = c;
            vdScaleI[k] = s;
        }
    }
}

} // namespace VOQ
