/*
 * Turns matched image points of two cameras into 3D points, and fits the axis of a rotation from
 * points taken before and after it. CStereo needs SetImageSize before CalcPt3DMap, which passes
 * each point pair through CorrRadialDistPt and triangulates it. CRotAxis keeps the sets given to
 * SetPoints. Calculate seeds an axis from plane intersections and refines it with FitLM, whose
 * static callback reads the sets through class statics.
 */
#include "voq/metrology/Stereo.h"

#include <cmath>
#include <cstdint>

#include "voq/geometry3d/Vector3D.h"
#include "voq/metrology/Projective.h"

namespace VOQ {

// Shared with the static LM callback; non-null only while an AxisStatics object inside Calculate
// is alive.
const CPt3D<double>* CRotAxis::s_ppt = nullptr;
const CPt3D<double>* CRotAxis::s_pptR = nullptr;
double CRotAxis::s_y0 = 0.0;
double CRotAxis::s_y1 = 0.0;
double CRotAxis::s_dAngle = 0.0;

void CStereo::SetImageSize(int width, int height)
{
    if (width <= 0 || height <= 0) return;
    nWidth = width;
    nHeight = height;
}

void CStereo::SetCameraInfo(int index, const SCameraInfo& cam)
{
    if (index == 0 || index == 1) camInfo[index] = cam;
}

bool CStereo::CalcPt3DMap(const CPt2D<double>* first, const CPt2D<double>* second, CPt3D<double>* result,
                          int width, int height)
{
    // The stored size feeds RadialNormR2; width and height only size the point maps.
    if (nWidth <= 0 || nHeight <= 0) return false;
    // The count is formed in 64 bits, so large maps do not overflow int; an empty map returns true
    // with nothing written.
    const std::int64_t n = static_cast<std::int64_t>(width) * height;
    if (n <= 0) return true;
    const double r2 = RadialNormR2(nWidth, nHeight);
    const SCameraInfo& c0 = camInfo[0];
    const SCameraInfo& c1 = camInfo[1];
    for (std::int64_t i = 0; i < n; ++i) {
        const CPt2D<double> p1 = CorrRadialDistPt(first[i], c0.dRadDist, c0.ptRadCenter, r2);
        const CPt2D<double> p2 = CorrRadialDistPt(second[i], c1.dRadDist, c1.ptRadCenter, r2);
        // The result of Calc3DFrom2D is not checked, so a failed pixel keeps whatever result[i]
        // held.
        Calc3DFrom2D<double>(c0.dCamMat, c1.dCamMat, p1, p2, &result[i], nullptr);
    }
    return true;
}

void CRotAxis::SetPoints(const std::vector<CPt3D<double>>& before, const std::vector<CPt3D<double>>& after,
                         double angle)
{
    if (before.size() != after.size()) return;
    dRotAngle = angle;
    // The address checks let a caller pass this object's own vectors back in.
    if (&before != &vptA) vptA = before;
    if (&after != &vptB) vptB = after;
}

namespace {

// Sets the statics on construction and clears them on destruction, so every exit from the fit
// block, including the failing one, leaves them null.
struct AxisStatics {
    AxisStatics(const CPt3D<double>* a, const CPt3D<double>* b, double y0, double y1, double angle)
    {
        CRotAxis::s_ppt = a;
        CRotAxis::s_pptR = b;
        CRotAxis::s_y0 = y0;
        CRotAxis::s_y1 = y1;
        CRotAxis::s_dAngle = angle;
    }
    ~AxisStatics()
    {
        CRotAxis::s_ppt = nullptr;
        CRotAxis::s_pptR = nullptr;
        CRotAxis::s_y0 = CRotAxis::s_y1 = CRotAxis::s_dAngle = 0.0;
    }
};

double AxisMeasure(const CPt3D<double>& q0, const CPt3D<double>& q1, int i)
{
    CPt3D<double> dir(q1.x - q0.x, q1.y - q0.y, q1.z - q0.z);
    dir.Normalize();
    CPt3D<double> p = CRotAxis::s_ppt[i];
    p.Rotate(CRotAxis::s_dAngle, dir, q0);
    const CPt3D<double>& r = CRotAxis::s_pptR[i];
    const double dx = p.x - r.x, dy = p.y - r.y, dz = p.z - r.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

bool CRotAxis::Calculate(CPt3D<double>* direction, CPt3D<double>* point)
{
    if (vptA.empty() || vptB.size() != vptA.size()) return false;
    const int n = static_cast<int>(vptA.size());
    std::vector<CPt3D<double>> at0, at100;
    // For each pair (h, i) whose planes BisectingPlane can form, the two planes a x + b y + c z =
    // d meet in a line, which is sampled at y = 0 and y = 100.
    for (int i = 1; i < n; ++i) {
        double a1, b1, c1, d1;
        if (!BisectingPlane<double>(vptA[i], vptB[i], &a1, &b1, &c1, &d1)) continue;
        for (int h = 0; h < i; ++h) {
            double a2, b2, c2, d2;
            if (!BisectingPlane<double>(vptA[h], vptB[h], &a2, &b2, &c2, &d2)) continue;
            // Planes parallel to rounding (the sine of their angle about y
            // below 1e-9) would record a point far off the axis.
            const double w = a1 * c2 - a2 * c1;
            if (!(std::fabs(w) > 1e-9 * std::hypot(a1, c1) * std::hypot(a2, c2))) continue;
            // Cramer's rule on a1 x + c1 z = d1 - b1 y and a2 x + c2 z = d2 - b2 y.
            at0.emplace_back((c2 * d1 - c1 * d2) / w, 0.0, (a1 * d2 - a2 * d1) / w);
            at100.emplace_back((c2 * (d1 - 100 * b1) - c1 * (d2 - 100 * b2)) / w, 100.0,
                               (a1 * (d2 - 100 * b2) - a2 * (d1 - 100 * b1)) / w);
        }
    }
    if (at0.empty()) return false;
    // The centroids seed the fit; only their x and z become parameters, while y stays fixed.
    const CPt3D<double> q0 = Centroid<double>(at0.data(), static_cast<int>(at0.size()));
    const CPt3D<double> q1 = Centroid<double>(at100.data(), static_cast<int>(at100.size()));

    NR::NRVec<double> a(4);
    a[0] = q0.x;
    a[1] = q0.z;
    a[2] = q1.x;
    a[3] = q1.z;
    {
        AxisStatics statics(vptA.data(), vptB.data(), q0.y, q1.y, dRotAngle);
        if (!FitLM(n, a, &CRotAxis::CalcRotAxis_LMfun)) return false;
    }
    const CPt3D<double> p(a[0], q0.y, a[1]);
    CPt3D<double> d(a[2] - p.x, q1.y - p.y, a[3] - p.z);
    d.Normalize();
    *point = p;
    *direction = d;
    return true;
}

void CRotAxis::CalcRotAxis_LMfun(double x, const NR::NRVec<double>& a, double& y, NR::NRVec<double>& dyda)
{
    if (!s_ppt || !s_pptR) return;
    const int i = static_cast<int>(x + 0.5);
    // Pass 0 sets y; passes 1 to 4 each shift one parameter by 0.01 and store the change from y,
    // not divided by the step.
    for (int j = 0; j < 5; ++j) {
        CPt3D<double> q0(a[0], s_y0, a[1]), q1(a[2], s_y1, a[3]);
        if (j == 1) q0.x += 0.01;
        if (j == 2) q0.z += 0.01;
        if (j == 3) q1.x += 0.01;
        if (j == 4) q1.z += 0.01;
        const double m = AxisMeasure(q0, q1, i);
        if (j == 0)
            y = m;
        else
            dyda[j - 1] = m - y;
    }
}

} // namespace VOQ
