/*
 * Slices the mesh with families of planes and turns the cut loops into flat regions. HConto cuts a
 * horizontal family tilted by m_dAngle and stores each plane's level in m_vHPlane. VContoOrtho and
 * VContoRadial cut vertical or radial families. For each vertical region they record in m_vSlotPt
 * where its outer rim meets the m_vHPlane levels, so HConto must run first. Section is the shared
 * step: it cuts, filters and projects the loops, then builds the rings, while ContourOrtho and
 * ContourRadial only gather raw loops.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "voq/fabrication/MeshHash.h"
#include "voq/fabrication/detail/SliceLoops.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/region2d/GenerateRing.h"

namespace VOQ {

namespace {

// Used to spread the radial planes evenly over half a turn.
constexpr double kPi = 3.14159265358979323846;

CPt3D<float> ToFloat(const CPt3D<double>& p)
{
    return CPt3D<float>(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// Holds the cube's minima, sizes and centre, widened to double before the differences and sums are
// taken.
struct SExtent {
    double xmin, ymin, zmin, dx, dy, dz, xc, yc, zc;
    explicit SExtent(const CCube<float>& c)
        : xmin(c.left), ymin(c.top), zmin(c.front), dx(static_cast<double>(c.right) - c.left),
          dy(static_cast<double>(c.bottom) - c.top), dz(static_cast<double>(c.back) - c.front),
          xc((static_cast<double>(c.left) + c.right) / 2), yc((static_cast<double>(c.top) + c.bottom) / 2),
          zc((static_cast<double>(c.front) + c.back) / 2)
    {}
};

// Plane i of the horizontal family: its z on the line x = 0.
double HPlaneZ(const SExtent& e, int n, double a, int i)
{
    const double ta = std::tan(a);
    // The tilted family must span dz plus |tan a|·dx, split into n + 1 gaps so the n planes fall
    // inside; e.g. dz = 10, dx = 0, a = 0, n = 4 gives step 2 and z = zmin + 2, 4, 6, 8.
    const double step = (e.dz + std::fabs(ta) * e.dx) / (n + 1);
    // For positive a the planes rise with x, so the first one starts tan a·dx lower; for a ≤ 0 no
    // shift is applied.
    const double z0 = a > 0 ? e.zmin + step - ta * e.dx : e.zmin + step;
    return z0 + i * step;
}

// Plane j of the orthogonal vertical family: its x on the line z = 0.
double VPlaneX(const SExtent& e, int n, double a, int j)
{
    const double ta = std::tan(a);
    const double step = (e.dx + std::fabs(ta) * e.dz) / (n + 1);
    // Mirrors HPlaneZ: here a negative a (negative ta) moves the start toward smaller x.
    const double x0 = a < 0 ? e.xmin + step + ta * e.dz : e.xmin + step;
    return x0 + j * step;
}

// HNormal is the z axis tilted by a about y; VNormal is the x axis rotated the same way, and their
// dot product is zero.
CPt3D<double> HNormal(double a) { return CPt3D<double>(-std::sin(a), 0, std::cos(a)); }
CPt3D<double> VNormal(double a) { return CPt3D<double>(std::cos(a), 0, std::sin(a)); }
// Turns VNormal toward y by t: t = 0 gives VNormal and t = π/2 gives (0, 1, 0).
CPt3D<double> RNormal(double a, double t)
{
    return CPt3D<double>(std::cos(a) * std::cos(t), std::sin(t), std::sin(a) * std::cos(t));
}

// Appends the polylines of the section by the plane through point with the
// normal.
void AppendSection(const CMeshHash<float>& m, const CPt3D<double>& normal, const CPt3D<double>& point,
                   CMeshHash<float>::Loops* out)
{
    // Loops go into a local list and are then moved onto out, so loops from earlier sections stay
    // in out.
    CMeshHash<float>::Loops loops;
    m.IntsecPlane(ToFloat(normal), ToFloat(point), &loops, nullptr, nullptr);
    for (auto& l : loops) out->push_back(std::move(l));
}

} // namespace

// Cuts the mesh, orders the loops by centroid and drops those KeepLoop rejects. It projects the
// rest to 2D with project and, when lo and hi are both given, tracks the range of projected x.
// GenerateRing then turns the polylines into regions, and closed receives one flag per region.
template <class F>
void CMeshHash<float>::Section(const CPt3D<double>& normal, const CPt3D<double>& point, F project,
                               std::vector<CRing2D<float>>* regions, std::vector<char>* closed, float* lo,
                               float* hi) const
{
    Loops loops;
    IntsecPlane(ToFloat(normal), ToFloat(point), &loops, nullptr, nullptr);
    detail::SortLoopsByCentroid(&loops);
    const double tol = detail::LoopTolerance(m_cube);
    std::vector<std::vector<CPt2D<float>>> polys;
    std::vector<char> flags;
    // Seeded from the first point of the first loop, before any filtering; with no loops the
    // caller's values stay.
    if (lo && hi && !loops.empty()) {
        const CPt2D<float> p = project(loops[0][0]);
        *lo = *hi = p.x;
    }
    for (const auto& loop : loops) {
        bool isClosed = false;
        if (!detail::KeepLoop(loop, tol, &isClosed)) continue;
        std::vector<CPt2D<float>> poly;
        poly.reserve(loop.size());
        for (const auto& q : loop) {
            const CPt2D<float> p = project(q);
            if (lo && hi) {
                *lo = std::min(*lo, p.x);
                *hi = std::max(*hi, p.x);
            }
            poly.push_back(p);
        }
        // A closed loop loses its final vertex before it is handed to GenerateRing.
        if (isClosed) poly.pop_back();
        polys.push_back(std::move(poly));
        flags.push_back(isClosed ? 1 : 0);
    }
    std::vector<std::vector<int>> index;
    GenerateRing<float>(&polys, regions, &index);
    closed->clear();
    // A region takes the closed flag of the first polyline in its index list; an empty list counts
    // as closed.
    for (const auto& idx : index) closed->push_back(idx.empty() ? 1 : flags[static_cast<size_t>(idx[0])]);
}

void CMeshHash<float>::HConto()
{
    const SExtent e(m_cube);
    const double a = m_dAngle, s = m_dScale, ca = std::cos(a), sa = std::sin(a);
    const int n = m_nHSlice;
    m_vHPlane.assign(static_cast<size_t>(std::max(n, 0)), 0.0f);
    // Rotates x and z by a into the plane's own coordinate, keeps y, and scales both by s; c is
    // the cube centre mapped the same way.
    auto project = [=](const CPt3D<float>& p) {
        return CPt2D<float>(static_cast<float>(s * (p.x * ca + p.z * sa)), static_cast<float>(s * p.y));
    };
    const CPt2D<float> c(static_cast<float>(s * (e.xc * ca + e.zc * sa)), static_cast<float>(s * e.yc));
    std::vector<CRing2D<float>> regions;
    std::vector<char> closed;
    for (int i = 0; i < n; ++i) {
        const double z = HPlaneZ(e, n, a, i);
        // The plane through (0, 0, z) with normal HNormal lies cos a·z from the origin, which
        // scaled by s gives the stored level.
        const float level = static_cast<float>(s * ca * z);
        Section(HNormal(a), CPt3D<double>(0, 0, z), project, &regions, &closed, nullptr, nullptr);
        for (size_t k = 0; k < regions.size(); ++k) {
            // Only open regions get an inner rim, m_dWall inside, built with respect to the
            // projected centre c.
            if (!closed[k]) regions[k].GenIRim(static_cast<float>(m_dWall), false, &c);
            m_pHRing->push_back(std::move(regions[k]));
            // The label is (plane index, region index within the plane, -1).
            m_pHLabel->emplace_back(i, static_cast<int>(k), -1);
            m_pHLevel->push_back(level);
        }
        m_vHPlane[static_cast<size_t>(i)] = level;
    }
}

namespace {

// Slot points of one vertical region: its outer rim's crossings with every
// horizontal level inside its bounding rectangle.
template <class F>
void AddSlotPoints(const CRing2D<float>& rg, bool closed, const std::vector<float>& levels, F toFrame,
                   std::vector<CPt3D<float>>* out)
{
    const auto& rim = rg.ORim();
    const CRect<float> rect = BoundingRect<float>(rim.data(), static_cast<int>(rim.size()));
    std::vector<CPt2D<float>> xs;
    for (float h : levels) {
        if (!(rect.top <= h && h <= rect.bottom)) continue;
        IntsecLnPy<float, float>(0, 1, h, rim.data(), static_cast<int>(rim.size()), closed, &xs, nullptr);
        for (const auto& p : xs) out->push_back(toFrame(p, h));
    }
}

} // namespace

void CMeshHash<float>::VContoOrtho()
{
    const SExtent e(m_cube);
    const double a = m_dAngle, s = m_dScale, ca = std::cos(a), sa = std::sin(a);
    const int n = m_nVSlice;
    m_vVPlane.assign(static_cast<size_t>(std::max(n, 0)), 0.0f);
    // Slot points are rebuilt on every call; m_vHPlane must already hold the HConto levels.
    m_vSlotPt.clear();
    auto project = [=](const CPt3D<float>& p) {
        return CPt2D<float>(static_cast<float>(s * p.y), static_cast<float>(s * (-p.x * sa + p.z * ca)));
    };
    const CPt2D<float> c(static_cast<float>(s * e.yc), static_cast<float>(s * (e.zc * ca - e.xc * sa)));
    std::vector<CRing2D<float>> regions;
    std::vector<char> closed;
    for (int j = 0; j < n; ++j) {
        const double x = VPlaneX(e, n, a, j);
        // VNormal·(x, 0, 0) = cos a·x, scaled by s.
        const float level = static_cast<float>(s * ca * x);
        float lo = 0, hi = 0;
        Section(VNormal(a), CPt3D<double>(x, 0, 0), project, &regions, &closed, &lo, &hi);
        for (size_t k = 0; k < regions.size(); ++k) {
            CRing2D<float>& rg = regions[k];
            AddSlotPoints(
                rg, closed[k] != 0, m_vHPlane,
                [&](const CPt2D<float>& p, float h) { return CPt3D<float>(level, p.x, h); }, &m_vSlotPt);
            if (m_bHollow && rg.CountIRim() == 0) rg.GenIRim(static_cast<float>(m_dWall), closed[k] != 0, &c);
            // A region with inner rims uses the middle of its projected x range as the reference,
            // otherwise the low end; m_vVRef keeps this per region.
            const float ref = rg.CountIRim() > 0 ? (lo + hi) / 2 : lo;
            m_pVRing->push_back(std::move(rg));
            m_pVLabel->emplace_back(j, static_cast<int>(k), -1);
            m_pVLevel->push_back(level);
            m_vVRef.push_back(ref);
        }
        m_vVPlane[static_cast<size_t>(j)] = level;
    }
}

void CMeshHash<float>::VContoRadial()
{
    const SExtent e(m_cube);
    const double a = m_dAngle, s = m_dScale, ca = std::cos(a), sa = std::sin(a);
    const int n = m_nVSlice;
    m_vVPlane.assign(static_cast<size_t>(std::max(n, 0)), 0.0f);
    m_vPlaneAngle.assign(static_cast<size_t>(std::max(n, 0)), 0.0);
    m_vSlotPt.clear();
    // m_ptCenter is divided by s to get back to mesh units; z is the cube's centre, and rc is the
    // centre's coordinate along the tilted x direction.
    const CPt3D<double> c(m_ptCenter.x / s, m_ptCenter.y / s, e.zc);
    const double rc = c.x * ca + c.z * sa;
    std::vector<CRing2D<float>> regions;
    std::vector<char> closed;
    for (int j = 0; j < n; ++j) {
        // t spans [0, π) in n equal steps, e.g. n = 4 gives 0, π/4, π/2, 3π/4; t and t + π give
        // the same plane.
        const double t = j * kPi / n, ct = std::cos(t), st = std::sin(t);
        auto project = [=](const CPt3D<float>& p) {
            return CPt2D<float>(static_cast<float>(s * (-(p.x * ca + p.z * sa) * st + p.y * ct)),
                                static_cast<float>(s * (-p.x * sa + p.z * ca)));
        };
        // D = s·(RNormal·c), the plane's scaled offset from the origin, which also serves as its
        // level.
        const double D = s * (rc * ct + c.y * st);
        // The centre projected by the same map as project, used for GenIRim.
        const CPt2D<float> hc(static_cast<float>(s * (-rc * st + c.y * ct)),
                              static_cast<float>(s * (-c.x * sa + c.z * ca)));
        float lo = 0, hi = 0;
        Section(RNormal(a, t), c, project, &regions, &closed, &lo, &hi);
        for (size_t k = 0; k < regions.size(); ++k) {
            CRing2D<float>& rg = regions[k];
            AddSlotPoints(
                rg, closed[k] != 0, m_vHPlane,
                [&](const CPt2D<float>& p, float h) {
                    // Rotates (D, p.x) by t to place the slot point in the horizontal plane's x,
                    // y, with h as height.
                    return CPt3D<float>(static_cast<float>(D * ct - p.x * st),
                                        static_cast<float>(D * st + p.x * ct), h);
                },
                &m_vSlotPt);
            if (m_bHollow && rg.CountIRim() == 0)
                rg.GenIRim(static_cast<float>(m_dWall), closed[k] != 0, &hc);
            const float ref = rg.CountIRim() > 0 ? (lo + hi) / 2 : lo;
            m_pVRing->push_back(std::move(rg));
            m_pVLabel->emplace_back(j, static_cast<int>(k), -1);
            m_pVLevel->push_back(static_cast<float>(D));
            // The angle is rounded through float before being widened back to double.
            m_pVAngle->push_back(static_cast<double>(static_cast<float>(t)));
            m_vVRef.push_back(ref);
        }
        m_vVPlane[static_cast<size_t>(j)] = static_cast<float>(D);
        m_vPlaneAngle[static_cast<size_t>(j)] = t;
    }
}

int CMeshHash<float>::ContourOrtho(int nX, int nY, int nZ, double angle, Loops* out) const
{
    out->clear();
    // Negative counts are clamped to zero, so the matching family adds no planes.
    nX = std::max(nX, 0);
    nY = std::max(nY, 0);
    nZ = std::max(nZ, 0);
    if (m_vVtx.empty()) return 0;
    const SExtent e(m_cube);
    auto add = [&](const CPt3D<double>& normal, const CPt3D<double>& point) {
        AppendSection(*this, normal, point, out);
    };
    for (int j = 0; j < nX; ++j) add(VNormal(angle), CPt3D<double>(VPlaneX(e, nX, angle, j), 0, 0));
    // nY planes split dy into nY + 1 gaps; e.g. dy = 8, nY = 3 gives y = ymin + 2, 4, 6.
    const double ystep = e.dy / (nY + 1);
    for (int j = 0; j < nY; ++j) add(CPt3D<double>(0, 1, 0), CPt3D<double>(0, e.ymin + ystep + j * ystep, 0));
    for (int i = 0; i < nZ; ++i) add(HNormal(angle), CPt3D<double>(0, 0, HPlaneZ(e, nZ, angle, i)));
    // Returns the number of loops gathered over all families.
    return static_cast<int>(out->size());
}

int CMeshHash<float>::ContourRadial(int nH, int nR, double angle, const CPt2D<double>& centre,
                                    Loops* out) const
{
    out->clear();
    nH = std::max(nH, 0);
    nR = std::max(nR, 0);
    if (m_vVtx.empty()) return 0;
    const SExtent e(m_cube);
    auto add = [&](const CPt3D<double>& normal, const CPt3D<double>& point) {
        AppendSection(*this, normal, point, out);
    };
    for (int i = 0; i < nH; ++i) add(HNormal(angle), CPt3D<double>(0, 0, HPlaneZ(e, nH, angle, i)));
    const CPt3D<double> c(centre.x, centre.y, e.zc);
    // Every radial plane passes through centre at the cube's middle z; with nR = 0 the loop body
    // never runs, so nothing is divided by zero.
    for (int j = 0; j < nR; ++j) add(RNormal(angle, j * kPi / nR), c);
    return static_cast<int>(out->size());
}

} // namespace VOQ
