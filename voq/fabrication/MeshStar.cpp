/*
 * Cuts the mesh with count vertical planes through one axis and turns each section into flat
 * regions. Gen walks the slices in order: each plane's loops are filtered, mapped into that
 * slice's (u, v) frame and nested into regions. The first slice's regions fix the hub once through
 * GetMinMaxZ. GenSlot then uses hubMin and hubMax, with the count, scale, thickness, fit and
 * centre that Gen stored, to notch every slice, the first included. Gen therefore has to set the
 * fields before GenSlot runs, and GetMinMaxZ has to run before slice 0 is notched.
 */
#include "voq/fabrication/MeshStar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "voq/fabrication/detail/SliceLoops.h"
#include "voq/geometry2d/Intsec.h"
#include "voq/region2d/GenerateRing.h"
#include "voq/region2d/RgBoolean.h"
#include "voq/region2d/RgPosition.h"

namespace VOQ {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

CMeshStar<float>& CMeshStar<float>::operator=(const CMesh<float>& m)
{
    // Self-assignment is skipped; only the mesh data is replaced, so the stored slicing settings
    // and hub bounds keep their values.
    if (static_cast<const CMesh<float>*>(this) != &m) SetMesh(m);
    return *this;
}

bool CMeshStar<float>::Gen(int n, double startAngle, double sc, double th, double ft, const CPt2D<double>& c,
                           std::vector<CRing2D<float>>* regions, std::vector<CPt2D<int>>* ids)
{
    regions->clear();
    ids->clear();
    // The negated tests also reject NaN scale and thickness. Settings are stored only after this
    // check, so a rejected call leaves the previous ones in place.
    if (!(th > 0) || !(sc > 0) || n < 2 || m_vVtx.empty()) return false;
    count = n;
    scale = sc;
    thickness = th;
    fit = ft;
    centre = c;
    const double tol = detail::LoopTolerance(m_cube);

    std::vector<std::vector<CPt3D<float>>> loops;
    std::vector<CRing2D<float>> slice;
    for (int i = 0; i < n; ++i) {
        // Angles step by pi / n over half a turn; n = 4 gives startAngle plus 0, 45, 90 and 135
        // degrees. The plane's normal is the slice direction turned a quarter turn, and it passes
        // through the axis taken back to model units.
        const double a = i * kPi / n + startAngle;
        const CPt3D<float> normal(static_cast<float>(std::cos(a + kPi / 2)),
                                  static_cast<float>(std::sin(a + kPi / 2)), 0.0f);
        const CPt3D<float> pt(static_cast<float>(c.x / sc), static_cast<float>(c.y / sc), 0.0f);
        IntsecPlane(normal, pt, &loops, nullptr, nullptr);
        const double ca = std::cos(a), sa = std::sin(a);
        std::vector<std::vector<CPt2D<float>>> polys;
        for (const auto& loop : loops) {
            bool closed = false;
            // KeepLoop drops loops that the tolerance rejects and reports whether the loop is
            // closed; for closed loops the last point is dropped before the polygon goes to
            // GenerateRing.
            if (!detail::KeepLoop(loop, tol, &closed)) continue;
            std::vector<CPt2D<float>> poly;
            poly.reserve(loop.size());
            for (const auto& p : loop) {
                // Rotating by -a about the axis gives the horizontal distance along the slice;
                // adding cx back puts the axis at u = cx.
                const double u = (p.x * sc - c.x) * ca + (p.y * sc - c.y) * sa + c.x;
                poly.emplace_back(static_cast<float>(u), static_cast<float>(p.z * sc));
            }
            if (closed) poly.pop_back();
            polys.push_back(std::move(poly));
        }
        GenerateRing<float>(&polys, &slice, nullptr);
        // Only the first slice sets the hub; later slices reuse it.
        if (i == 0) GetMinMaxZ(slice);
        GenSlot(i, &slice);
        for (size_t r = 0; r < slice.size(); ++r) {
            // The region index is taken after GenSlot, which may have dropped regions.
            ids->emplace_back(i, static_cast<int>(r));
            regions->push_back(std::move(slice[r]));
        }
    }
    return !regions->empty();
}

void CMeshStar<float>::GetMinMaxZ(const std::vector<CRing2D<float>>& regions)
{
    // Without a region that the line crosses at least twice, the hub stays at the cube's
    // front-to-back extent in output units.
    hubMin = static_cast<float>(m_cube.front * scale);
    hubMax = static_cast<float>(m_cube.back * scale);
    double best = 0;
    std::vector<CPt2D<float>> xs;
    for (const auto& rg : regions) {
        IntsecLnRg<float, float>(1, 0, centre.x, rg, &xs, nullptr);
        if (xs.size() < 2) continue;
        float lo = xs[0].y, hi = xs[0].y;
        for (const auto& p : xs) {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
        const double span = static_cast<double>(hi) - lo;
        // Using >= lets a later region with an equal span win.
        if (span >= best) {
            best = span;
            hubMin = lo;
            hubMax = hi;
        }
    }
}

void CMeshStar<float>::GenSlot(int i, std::vector<CRing2D<float>>* regions) const
{
    // The notch widens as slices get denser: count 4 and thickness 3 give 3 / tan(pi/8) = 7.24,
    // less twice the fit.
    const double w = thickness / std::tan(kPi / (2.0 * count)) - 2 * fit;
    const double h = static_cast<double>(hubMax) - hubMin;
    const float ul = static_cast<float>(centre.x - w / 2), ur = static_cast<float>(centre.x + w / 2);
    std::vector<CRing2D<float>> notches;
    auto notch = [&](double a, double b) {
        const CPt2D<float> p[4] = {
            CPt2D<float>(ul, static_cast<float>(a)), CPt2D<float>(ur, static_cast<float>(a)),
            CPt2D<float>(ur, static_cast<float>(b)), CPt2D<float>(ul, static_cast<float>(b))};
        notches.emplace_back(p, 4);
    };
    // Slice i loses the axis band below the i-th division and above the (i+1)-th. With hubMin 0,
    // height 30 and count 3, slice 1 keeps only 10 - fit to 20 + fit, slice 0 has only the upper
    // notch and slice 2 only the lower one. The far ends reach one unit past the model.
    if (i > 0) notch(hubMin + h * i / count - fit, m_cube.front * scale - 1);
    if (i + 1 < count) notch(hubMin + h * (i + 1) / count + fit, m_cube.back * scale + 1);

    // Walks backwards so that erasing skips no region; every region that no notch outline crosses
    // is dropped from the slice.
    for (int r = static_cast<int>(regions->size()) - 1; r >= 0; --r) {
        bool crossed = false;
        for (const auto& nt : notches)
            if (IntsecPyRg<float>(nt.ORim().data(), 4, true, (*regions)[static_cast<size_t>(r)]))
                crossed = true;
        if (!crossed) regions->erase(regions->begin() + r);
    }
    if (regions->empty()) return;
    std::vector<CRing2D<float>> out;
    // On a negative result from the subtraction the crossed regions are kept uncut.
    if (InR1_NotInR2<float>(*regions, notches, &out) >= 0) regions->swap(out);
}

} // namespace VOQ
