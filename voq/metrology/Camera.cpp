/*
 * Holds the camera record, the distortion model, the shared Levenberg-Marquardt driver and the
 * straight-line distortion estimator. CRadDis keeps each grid image both as normalised points and
 * as row and column polylines. Estimate first places the distortion centre from fundamental
 * matrices between image and ideal grid, then fits the coefficient with FitLM so that the
 * corrected polylines are as straight as possible. The callback reads the centre, R2 and lines
 * from statics that RadDisStatics sets for one fit, so CalcRadialCenter must run before
 * CalcRadialDist.
 */
#include "voq/metrology/Camera.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iostream>

#include "voq/geometry2d/Fit2D.h"
#include "voq/metrology/Projective.h"

namespace VOQ {

double CRadDis::s_dNormR2 = 0.0;
CPt2D<double> CRadDis::s_ptRad;
const std::vector<std::vector<CPt2D<double>>>* CRadDis::s_pvvpt = nullptr;

SCameraInfo::SCameraInfo() : dRadDist(0.0)
{
    for (double& v : dCamMat) v = 0.0;
}

SCameraInfo::SCameraInfo(const SCameraInfo& o) : dRadDist(o.dRadDist), ptRadCenter(o.ptRadCenter)
{
    for (int i = 0; i < 12; ++i) dCamMat[i] = o.dCamMat[i];
}

SCameraInfo& SCameraInfo::operator=(const SCameraInfo& o)
{
    for (int i = 0; i < 12; ++i) dCamMat[i] = o.dCamMat[i];
    dRadDist = o.dRadDist;
    ptRadCenter = o.ptRadCenter;
    return *this;
}

void SCameraInfo::PrintCamMat(double* P)
{
    std::ostream& os = std::cout;
    const std::ios_base::fmtflags flags = os.flags();
    os << "Extrinsic camera matrix:\n";
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            // setw applies to one insertion only, so it is set again for each value; std::left is
            // the flag restored below.
            os << std::left << std::setw(15) << P[4 * i + j];
            if (j < 3) os << "\t";
        }
        os << "\n" << std::flush;
    }
    os.flags(flags);
}

double RadialNormR2(int w, int h)
{
    // 64-bit arithmetic keeps the squares from overflowing int for large sizes; a 640 x 480 image
    // gives (639^2 + 479^2) / 4 = 159440.5.
    const std::int64_t a = static_cast<std::int64_t>(w) - 1, b = static_cast<std::int64_t>(h) - 1;
    return static_cast<double>(a * a + b * b) * 0.25;
}

CPt2D<double> CorrRadialDistPt(const CPt2D<double>& p, double k, const CPt2D<double>& centre, double r2)
{
    if (k == 0.0 || r2 == 0.0) return p;
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    // The shift grows with the squared normalised radius: k = 0.1, R2 = 100, centre (0, 0) and p =
    // (10, 0) give f = 0.1 and the point (11, 0).
    const double f = k * ((dx * dx + dy * dy) / r2);
    return CPt2D<double>(p.x + f * dx, p.y + f * dy);
}

namespace {

// A chi-square at rounding level: every residual below about 1e-10 (squared
// distances, the calibrators' residuals, 1e-20 and below).
const double kExactChi2 = 1e-40;

} // namespace

bool FitLM(int n, NR::NRVec<double>& a, const NR::MrqModel& model)
{
    const int m = a.size();
    // Targets are all zero and sigmas one, so the chi-square is the sum of the squared callback
    // values; x carries only the observation index.
    NR::NRVec<double> x(n), y(0.0, n), sig(1.0, n);
    for (int i = 0; i < n; ++i) x[i] = i;
    NR::NRVec<bool> ia(true, m);
    NR::NRMat<double> covar(m, m), alpha(m, m);
    // The fit works on a copy so that a throw leaves a as it was.
    NR::NRVec<double> work(a);
    double chisq = 0.0, alamda = -1.0;
    try {
        // At an exact fit the derivatives vanish, wholly or for some
        // parameters, and the solver would report the curvature as singular:
        // a start or a step at rounding level ends the fit instead.
        NR::NRVec<double> grad(m);
        NR::mrqcof(x, y, sig, work, ia, alpha, grad, chisq, model);
        if (chisq <= kExactChi2) return true;
        // A negative lambda makes this the initialising call.
        NR::mrqmin(x, y, sig, work, ia, covar, alpha, chisq, model, alamda);
        if (chisq <= kExactChi2) {
            a = work;
            return true;
        }
        int stall = 0;
        for (int it = 1; it < 50; ++it) {
            const double prev = chisq;
            NR::mrqmin(x, y, sig, work, ia, covar, alpha, chisq, model, alamda);
            if (chisq <= kExactChi2) {
                a = work;
                return true;
            }
            // An unchanged chi-square or a drop of at least 1% resets the count; two small drops
            // in a row end the loop, as 100 to 99.5 then 99.3.
            if (chisq == prev || chisq <= 0.99 * prev)
                stall = 0;
            else if (stall > 0)
                break;
            else
                stall = 1;
        }
    } catch (int) {
        return false;
    }
    a = work;
    // The closing call only forms the covariance; with fewer observations than
    // parameters (six point pairs for twelve camera values) the undamped
    // curvature is singular, which does not spoil the fitted parameters.
    alamda = 0.0;
    try {
        NR::mrqmin(x, y, sig, work, ia, covar, alpha, chisq, model, alamda);
    } catch (int) {}
    return true;
}

bool CRadDis::AddImagePoints(const CPt2D<double>* pts, int cols, int rows)
{
    // Once a size is fixed it must match; before that it only has to be positive.
    if (nCols >= 1 ? cols != nCols : cols <= 0) return false;
    if (nRows >= 1 ? rows != nRows : rows <= 0) return false;
    // The product is taken in 64 bits to catch overflow: 50000 x 50000 exceeds INT_MAX and is
    // refused.
    const std::int64_t count = static_cast<std::int64_t>(cols) * rows;
    if (count < 4 || count > INT_MAX) return false;
    const int n = static_cast<int>(count);

    std::vector<CPt2D<double>> norm(n);
    CPt2D<double> centroid;
    double scale = 0.0;
    if (!NormalizePoints(pts, norm.data(), n, &centroid, &scale)) return false;

    std::vector<CPt2D<double>> grid, gridNorm;
    CPt2D<double> gridCentroid;
    double gridScale = 0.0;
    // The ideal grid, (column, row) for each point, is built once from the first image; later
    // images share it.
    if (vptGrid.empty()) {
        grid.reserve(n);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) grid.emplace_back(j, i);
        gridNorm.resize(n);
        // A grid of one row or column has no spread along the other axis but
        // still a non-zero scale, so this cannot fail for count >= 4.
        if (!NormalizePoints(grid.data(), gridNorm.data(), n, &gridCentroid, &gridScale)) return false;
    }

    // Every check comes before this point, so a refusal leaves all members as they were.
    nCols = cols;
    nRows = rows;
    if (!grid.empty()) {
        vptGrid.swap(grid);
        vptGridNorm.swap(gridNorm);
        ptGridCentroid = gridCentroid;
        dGridScale = gridScale;
    }
    vvptImage.emplace_back(pts, pts + n);
    vvptImageNorm.push_back(std::move(norm));
    vdScale.push_back(scale);
    vptCentroid.push_back(centroid);
    // Each image adds rows + cols lines: an 8 x 6 grid adds 6 rows of 8 points and 8 columns of 6.
    for (int i = 0; i < rows; ++i) vvptLine.emplace_back(pts + i * cols, pts + (i + 1) * cols);
    for (int j = 0; j < cols; ++j) {
        std::vector<CPt2D<double>> line;
        line.reserve(rows);
        for (int i = 0; i < rows; ++i) line.push_back(pts[i * cols + j]);
        vvptLine.push_back(std::move(line));
    }
    return true;
}

void CRadDis::Clear() { *this = CRadDis(); }

bool CRadDis::CalcRadialCenter(int w, int h)
{
    const int images = static_cast<int>(vvptImageNorm.size());
    if (images == 0) return false;
    const int n = static_cast<int>(vptGridNorm.size());
    NR::NRMat<double> a(3 * images, 3);
    for (int k = 0; k < images; ++k) {
        double F[9];
        if (!CalcFundamentalMatNorm(vvptImageNorm[k].data(), vptGridNorm.data(), n, vptCentroid[k],
                                    vdScale[k], ptGridCentroid, dGridScale, F))
            return false;
        // The rows of block k are the columns of F_k, so the least singular vector e minimises the
        // stacked F_k^T e over all images at once.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) a[3 * k + c][r] = F[3 * r + c];
    }
    double e[3];
    if (!LeastSingularVector(a, e)) return false;
    CPt2D<double> c((w - 1) / 2.0, (h - 1) / 2.0);
    if (e[2] != 0.0) {
        const double cx = e[0] / e[2], cy = e[1] / e[2];
        if (std::fabs(cx) <= 10000000.0 && std::fabs(cy) <= 10000000.0) c = CPt2D<double>(cx, cy);
    }
    ptRadCenter = c;
    return true;
}

namespace {

// Sets the statics of the distortion callback for one use and resets them on
// every way out.
struct RadDisStatics {
    RadDisStatics(double r2, const CPt2D<double>& c, const std::vector<std::vector<CPt2D<double>>>* lines)
    {
        CRadDis::s_dNormR2 = r2;
        CRadDis::s_ptRad = c;
        CRadDis::s_pvvpt = lines;
    }
    ~RadDisStatics()
    {
        CRadDis::s_dNormR2 = 0.0;
        CRadDis::s_ptRad = CPt2D<double>();
        CRadDis::s_pvvpt = nullptr;
    }
};

double LineStraightness(const std::vector<CPt2D<double>>& line, double k)
{
    std::vector<CPt2D<double>> pts(line.size());
    for (size_t i = 0; i < line.size(); ++i)
        pts[i] = CorrRadialDistPt(line[i], k, CRadDis::s_ptRad, CRadDis::s_dNormR2);
    double a, b, c;
    // A set that FitLine refuses counts as 0; otherwise the sum of |a x + b y - c| over the
    // corrected points.
    if (!FitLine<double>(pts.data(), static_cast<int>(pts.size()), &a, &b, &c)) return 0.0;
    double sum = 0.0;
    for (const auto& p : pts) sum += std::fabs(a * p.x + b * p.y - c);
    return sum;
}

} // namespace

bool CRadDis::CalcRadialDist(int w, int h)
{
    const double r2 = RadialNormR2(w, h);
    if (r2 == 0.0) return false;
    RadDisStatics statics(r2, ptRadCenter, &vvptLine);
    // One parameter, starting from k = 0, with one observation per line, so the chi-square is the
    // sum of squared straightness values.
    NR::NRVec<double> a(0.0, 1);
    if (!FitLM(static_cast<int>(vvptLine.size()), a, &CRadDis::CorrRadDist_LMfun)) return false;
    dRadDist = a[0];
    return true;
}

void CRadDis::CorrRadDist_LMfun(double x, const NR::NRVec<double>& a, double& y, NR::NRVec<double>& dyda)
{
    if (s_dNormR2 == 0.0 || !s_pvvpt) return;
    const int i = static_cast<int>(x + 0.5);
    if (i < 0 || i >= static_cast<int>(s_pvvpt->size())) return;
    const std::vector<CPt2D<double>>& line = (*s_pvvpt)[i];
    const double k = a[0];
    // -1 marks the value-only call made by GetError.
    if (y == -1.0) {
        y = LineStraightness(line, k);
        return;
    }
    const double v = LineStraightness(line, k);
    // The step is relative to k with a floor: k = 0.05 gives 5e-6, k = 0 gives 1e-6.
    const double step = std::max(std::fabs(0.0001 * k), 0.000001);
    y = v;
    dyda[0] = LineStraightness(line, k + step) - v;
}

bool CRadDis::Estimate(int w, int h)
{
    if (w <= 0 || h <= 0 || vvptImage.empty()) return false;
    // Centre before coefficient: CalcRadialDist reads ptRadCenter for its corrections.
    if (!CalcRadialCenter(w, h) || !CalcRadialDist(w, h)) return false;
    std::cout << "Radial distortion: " << ptRadCenter.x << ", " << ptRadCenter.y << ", " << dRadDist << "\n"
              << std::flush;
    return true;
}

double CRadDis::GetError(double k, double r2)
{
    if (vvptLine.empty()) return 0.0;
    // Uses the given r2, not one derived from an image size, with the current centre.
    RadDisStatics statics(r2, ptRadCenter, &vvptLine);
    NR::NRVec<double> a(k, 1), dyda(0.0, 1);
    double sum = 0.0;
    for (size_t i = 0; i < vvptLine.size(); ++i) {
        double y = -1.0;
        CorrRadDist_LMfun(static_cast<double>(i), a, y, dyda);
        // With R2 = 0 the callback writes nothing; the line then adds nothing.
        if (y != -1.0) sum += y;
    }
    return sum;
}

} // namespace VOQ
