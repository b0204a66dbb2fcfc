/*
 * Places polygonal connectors where the region's own outline is not used. The region is
 * rasterised, GenConnPos picks positions, and each position becomes a tapered recess with its peg,
 * or a key, appended to the soups. Every placed connector is cut out of the region as a new hole,
 * so later passes, which shrink the size by 10% each time, work around it. With heights, small
 * triangular patches are then scattered over the rest of the region so both sides get matching
 * surface loops. The region and heights are changed in place.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <new>
#include <vector>

#include "voq/geometry2d/Rect.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/detail/ConnectorFrame.h"
#include "voq/mesh/detail/SignedDistMap.h"
#include "voq/region2d/Ring2D.h"
#include "voq/segment/ImgMask.h"

namespace VOQ {

namespace {

using detail::Along;
using detail::PushPt;

using Loops = std::vector<std::vector<CPt3D<float>>>;

constexpr double kTwoPi = 6.283185307179586;

void PushTri(std::vector<float>* soup, const CPt3D<float>& a, const CPt3D<float>& b, const CPt3D<float>& c)
{
    // Corners are pushed in the order a, b, c, so the argument order sets the winding.
    for (const CPt3D<float>* p : {&a, &b, &c}) PushPt(soup, *p);
}

// Corner count of a polygonal outline and the number of equal angular steps
// its corners sit on (the flat circle leaves a third of a 36-gon out).
void ShapeCorners(EConnectorShape shape, int* c, int* m)
{
    // Shapes outside 0..6 fall back to four corners; for the flat circle, m = 36 * 3 / 2 = 54
    // steps for 36 corners, which covers two thirds of a turn.
    static const int kCorners[7] = {3, 4, 5, 6, 8, 36, 24};
    *c = shape >= 0 && shape <= 6 ? kCorners[shape] : 4;
    *m = shape == ShapeFlatCircle ? *c * 3 / 2 : *c;
}

// Gives the circumradius factor applied to size. It is fixed for 4 or fewer corners and for 12 or
// more, and linear in between: c = 6 gives 0.8105 - 0.1554 = 0.6551.
float RadiusFactor(int c)
{
    if (c <= 4) return 0.707f;
    if (c >= 12) return 0.5f;
    return static_cast<float>(0.8105 - 0.0259 * c);
}

// The region scaled so that one pixel is one cell and moved to the origin,
// rasterised into *mask (0 outside, 1 inside, 2 rim). False when the raster
// has no pixel, a side the distance map cannot take, or (with limitSize)
// more than 200 pixels both ways. Throws std::bad_alloc.
bool Rasterise(const CRing2D<float>& region, float cell, bool limitSize, std::vector<char>* mask, int* w,
               int* h, CRect<float>* rect)
{
    CRing2D<float> r = region;
    const float inv = 1.0f / cell;
    // Scaling by 1 / cell makes one unit one pixel; rect stays in scaled units, so callers
    // multiply pixel positions plus rect's corner by the cell size.
    r.Rescale(inv, inv, CPt2D<float>(0, 0));
    *rect = r.BoundingRect();
    r.Offset(-rect->left, -rect->top);
    // The +2 adds margin pixels: a scaled extent of 10.4 gives wf = 12.4 and w = 12.
    const float wf = rect->right - rect->left + 2, hf = rect->bottom - rect->top + 2;
    // A side beyond the distance map's limit (or not finite) cannot be
    // placed on, whatever the other side.
    if (!(wf >= 1 && hf >= 1) ||
        !(wf <= detail::kSignedDistMapMaxSide && hf <= detail::kSignedDistMapMaxSide))
        return false;
    *w = static_cast<int>(wf);
    *h = static_cast<int>(hf);
    // The size limit applies only when both sides exceed 200, so a long, thin raster still passes.
    if (limitSize && *w > 200 && *h > 200) return false;
    // The 64-bit product keeps w * h from overflowing int before the size_t conversion.
    mask->assign(static_cast<std::size_t>(static_cast<std::int64_t>(*w) * *h), 0);
    ImgMaskRing<char, float>(mask->data(), *w, *h, CRect<int>(0, 0, *w, *h), r);
    return true;
}

} // namespace

// Extrudes a 3D polygon along n by h into a prism whose far ring is shifted radially from centre
// by t. Types in the enum range ConnPeg..ConnCrownKey use the configured taper; others get a cone
// taper. A peg uses 90% of both height and taper. It returns false for fewer than three corners,
// or for a recess that crosses the soup, leaving soup unchanged; polygon may be reversed in place.
bool CMesh<float>::GenConnFace(bool peg, float h, const CPt3D<float>& n, const CPt3D<float>& centre,
                               std::vector<CPt3D<float>>& polygon, std::vector<float>* soup) const
{
    const std::size_t np = polygon.size();
    if (np < 3) return false;
    const float hs = peg ? static_cast<float>(0.9 * h) : h;

    {
        // The face normal comes from the first three corners; a degenerate triple leaves it zero,
        // so dot is 0 and nothing is reversed.
        const CPt3D<float>&p0 = polygon[0], &p1 = polygon[1], &p2 = polygon[2];
        const double ux = static_cast<double>(p1.x) - p0.x, uy = static_cast<double>(p1.y) - p0.y,
                     uz = static_cast<double>(p1.z) - p0.z;
        const double vx = static_cast<double>(p2.x) - p0.x, vy = static_cast<double>(p2.y) - p0.y,
                     vz = static_cast<double>(p2.z) - p0.z;
        double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
        if (len > 0) {
            cx /= len;
            cy /= len;
            cz /= len;
        }
        const double dot = cx * n.x + cy * n.y + cz * n.z;
        // The sign of h takes part, so a negative depth flips the winding.
        if (dot * (peg ? 1.0 : -1.0) * (m_bOutward ? 1.0 : -1.0) * h > 0)
            std::reverse(polygon.begin(), polygon.end());
    }

    float t;
    if (m_conn.type >= ConnPeg && m_conn.type <= ConnCrownKey) {
        t = m_conn.taper;
    } else {
        const double dx = static_cast<double>(polygon[0].x) - centre.x,
                     dy = static_cast<double>(polygon[0].y) - centre.y,
                     dz = static_cast<double>(polygon[0].z) - centre.z;
        // Cone taper: t is minus 0.8 of the distance from the first corner to centre, so a radius
        // of 5 gives t = -4 and pulls the far corners inward.
        t = static_cast<float>(-0.8 * std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    if (peg) t = static_cast<float>(0.9 * t);

    std::vector<CPt3D<float>> far(np);
    for (std::size_t i = 0; i < np; ++i) {
        const CPt3D<float>& p = polygon[i];
        double ox = static_cast<double>(p.x) - centre.x, oy = static_cast<double>(p.y) - centre.y,
               oz = static_cast<double>(p.z) - centre.z;
        const double len = std::sqrt(ox * ox + oy * oy + oz * oz);
        if (len > 0) {
            ox /= len;
            oy /= len;
            oz /= len;
        }
        // Each far corner is the corner lifted by hs along n, then moved by t along its unit
        // direction from centre.
        const CPt3D<float> up = Along(p, hs, n);
        far[i] = CPt3D<float>(up.x + static_cast<float>(ox * t), up.y + static_cast<float>(oy * t),
                              up.z + static_cast<float>(oz * t));
    }

    if (!peg) {
        for (std::size_t i = 0; i < np; ++i) {
            const CPt3D<float> side[2] = {polygon[i], far[i]};
            const CPt3D<float> top[2] = {far[i], far[(i + 1) % np]};
            if (IntsecSegSoup(side, soup->data(), static_cast<int>(soup->size())) ||
                IntsecSegSoup(top, soup->data(), static_cast<int>(soup->size())))
                return false;
        }
    }

    std::vector<float> add;
    // A crown peg gets five triangles per corner, fanning among the corner, its two edge midpoints
    // and the centre (all raised by 0.1 hs) and its far corner.
    if (peg && (m_conn.type == ConnCrownPeg || m_conn.type == ConnCrownKey)) {
        const float lift = static_cast<float>(0.1 * hs);
        auto mid = [&](const CPt3D<float>& a, const CPt3D<float>& b) {
            return Along(CPt3D<float>((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2), lift, n);
        };
        const CPt3D<float> c = Along(centre, lift, n);
        for (std::size_t i = 0; i < np; ++i) {
            const CPt3D<float>& p = polygon[i];
            const CPt3D<float>& prev = polygon[(i + np - 1) % np];
            const CPt3D<float>& next = polygon[(i + 1) % np];
            const CPt3D<float> mp = mid(p, prev), mn = mid(p, next);
            PushTri(&add, p, mp, far[i]);
            PushTri(&add, mp, c, far[i]);
            PushTri(&add, p, far[i], mn);
            PushTri(&add, mn, far[i], c);
            PushTri(&add, p, mn, next);
        }
    } else {
        // Plain walls use two triangles per edge, then a fan from far[0] closes the far ring.
        for (std::size_t i = 0; i < np; ++i) {
            const std::size_t j = (i + 1) % np;
            PushTri(&add, polygon[i], far[j], polygon[j]);
            PushTri(&add, polygon[i], far[i], far[j]);
        }
        // The fan runs far[0], far[k + 1], far[k], opposite to the polygon order.
        for (std::size_t k = 1; k + 1 < np; ++k) PushTri(&add, far[0], far[k + 1], far[k]);
    }
    soup->insert(soup->end(), add.begin(), add.end());
    return true;
}

// Rasterises the region at the current size and places connectors at the returned positions until
// the count limit or size limits stop it. Each placed ring is added to region as a hole, with a
// flat heights row, before the next pass.
void CMesh<float>::GenNonNatConn(const CPt3D<float>& n, const float* minv, float z0, CRing2D<float>* region,
                                 std::vector<std::vector<float>>* heights, Loops* loopsA, Loops* loopsB,
                                 std::vector<float>* soupA, std::vector<float>* soupB,
                                 std::vector<std::vector<float>>* keys) const
{
    const double area = region->Area();
    // A region with zero area produces nothing.
    if (area == 0) return;
    const EConnectorType type = m_conn.type;
    const bool pegKind = type == ConnPeg || type == ConnCrownPeg || type == ConnConePeg;
    const bool keyKind = type == ConnKey || type == ConnCrownKey || type == ConnConeKey;
    float s = m_conn.size, sMin = m_conn.size;
    if (pegKind) {
        // Pegs are capped at a third of sqrt(area) and stop below a fiftieth of it: area 900 gives
        // s <= 10 and sMin = 0.6.
        s = std::min(m_conn.size, static_cast<float>(std::sqrt(area) / 3));
        // If the configured size exceeds 1000 times that cap, nothing is placed.
        if (m_conn.size > 1000 * s) return;
        sMin = static_cast<float>(std::sqrt(area) / 50);
    }
    int c = 4, m = 4;
    ShapeCorners(m_conn.shape, &c, &m);
    const float fit = m_conn.fitOffset;
    const double q = m_conn.depthRatio;
    const int maxCount = m_conn.maxCount;

    std::vector<CPt3D<float>> placed;
    int count = 0;
    float s1 = 0, z = z0;
    std::vector<char> mask;
    std::vector<CPt2D<int>> pos;
    auto ring = [&](float cx, float cy, float radius) {
        std::vector<CPt2D<float>> out(static_cast<std::size_t>(c));
        for (int i = 0; i < c; ++i) {
            // Corners step by 2 pi / m; with m = c they form a full regular polygon.
            const double a = i * kTwoPi / m;
            out[static_cast<std::size_t>(i)] = CPt2D<float>(static_cast<float>(cx + radius * std::cos(a)),
                                                            static_cast<float>(cy + radius * std::sin(a)));
        }
        return out;
    };
    auto lift = [&](const std::vector<CPt2D<float>>& flat) {
        std::vector<CPt3D<float>> out(flat.size());
        for (std::size_t i = 0; i < flat.size(); ++i)
            out[i] = detail::MatApply(minv, flat[i].x, flat[i].y, z);
        return out;
    };

    while (s >= sMin && s >= 0) {
        if (maxCount > 0 && count >= maxCount) break;
        int w = 0, h = 0;
        CRect<float> rect;
        try {
            // A failed raster ends everything, including the surface patches below.
            if (!Rasterise(*region, s, true, &mask, &w, &h, &rect)) return;
        } catch (const std::bad_alloc&) {
            std::cerr << "[CMesh::GenNonNatConn] Insufficient memory.\n";
            return;
        }
        // placed carries earlier centres with their size stored in the z field.
        GenConnPos(mask.data(), w, h, s, rect, placed, &pos);
        // r is the circumradius; p1 shrinks it by fit for the recess, and p2 grows it for the peg
        // or key.
        const float r = RadiusFactor(c) * s;
        for (const CPt2D<int>& px : pos) {
            if (maxCount > 0 && count >= maxCount) break;
            // Maps the pixel back to plane coordinates by adding the raster origin and then
            // undoing the 1 / s scale.
            const float x = (static_cast<float>(px.x) + rect.left) * s;
            const float y = (static_cast<float>(px.y) + rect.top) * s;
            if (heights != nullptr) z = GetSurfZ(CPt2D<float>(x, y), *region, *heights);
            const CPt3D<float> centre = detail::MatApply(minv, x, y, z);
            std::vector<CPt3D<float>> p1 = lift(ring(x, y, r - fit));
            std::vector<CPt3D<float>> p2 = lift(ring(x, y, r + fit));

            if (pegKind) {
                std::vector<float>* recess = q > 0 ? soupA : soupB;
                std::vector<float>* pegSoup = q > 0 ? soupB : soupA;
                double f = 1;
                // Uses the same half-depth retry as the native path; if both depths fail, this
                // position is skipped.
                if (!GenConnFace(false, static_cast<float>(q * s), n, centre, p1, recess)) {
                    if (!GenConnFace(false, static_cast<float>(q * s * 0.5), n, centre, p1, recess)) continue;
                    f = 2;
                }
                GenConnFace(true, static_cast<float>(q * s / f), n, centre, p2, pegSoup);
                loopsA->push_back(q > 0 ? p1 : p2);
                loopsB->push_back(q > 0 ? p2 : p1);
            } else if (keyKind) {
                const double depth = std::fabs(q) * s;
                const std::size_t lenA = soupA->size();
                if (!GenConnFace(false, static_cast<float>(depth), n, centre, p1, soupA)) continue;
                if (!GenConnFace(false, static_cast<float>(-depth), n, centre, p1, soupB)) {
                    soupA->resize(lenA);
                    continue;
                }
                if (keys != nullptr) {
                    std::vector<float> key;
                    GenConnFace(true, static_cast<float>(depth), n, centre, p2, &key);
                    GenConnFace(true, static_cast<float>(-depth), n, centre, p2, &key);
                    keys->push_back(std::move(key));
                }
                loopsA->push_back(p1);
                loopsB->push_back(p1);
            }

            // The hole uses |fit|, so it covers both outlines whatever fit's sign; the next raster
            // treats it as outside.
            region->AddIRim(ring(x, y, r + std::fabs(fit)));
            // This row keeps GetSurfZ's pairing of rims with heights aligned, with every value
            // equal to z.
            if (heights != nullptr) heights->push_back(std::vector<float>(static_cast<std::size_t>(c), z));
            placed.emplace_back(x, y, s);
            ++count;
            // s1 records the size of the first pass that placed anything.
            if (s1 == 0) s1 = s;
        }
        // Example: with s1 = 10, passes run at 10, 9, 8.1, 7.29, 6.561, 5.9049 and 5.31441; the
        // next size, 4.783, is below 5 and stops the loop. While s1 is 0, only sMin applies.
        s = s * 0.9f;
        // An infinite size does not shrink: one pass is all it gets.
        if (s < sMin || s < 0.5f * s1 || !std::isfinite(s)) break;
    }

    if (heights == nullptr) return;
    // The patch cell is a hundredth of the mesh's largest extent.
    const float cell =
        std::max({m_cube.right - m_cube.left, m_cube.bottom - m_cube.top, m_cube.back - m_cube.front}) / 100;
    // A mesh without extent gives no cell to scatter patches on.
    if (!(cell > 0)) return;
    int w = 0, h = 0;
    CRect<float> rect;
    try {
        if (!Rasterise(*region, cell, false, &mask, &w, &h, &rect)) return;
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::GenNonNatConn] Insufficient memory.\n";
        return;
    }
    GenSurfPos(mask.data(), w, h, cell, rect, &pos);
    const double orient = m_bOutward ? 1.0 : -1.0;
    const float rad = 0.707f * cell;
    for (const CPt2D<int>& px : pos) {
        const float x = (static_cast<float>(px.x) + rect.left) * cell;
        const float y = (static_cast<float>(px.y) + rect.top) * cell;
        CPt3D<float> t[3];
        double a = 0;
        // Three corners around the pixel centre, each with its height taken from GetSurfZ over the
        // region including the new holes.
        for (int i = 0; i < 3; ++i, a += 2.0943951023931953) {
            const CPt2D<float> corner(static_cast<float>(x + rad * std::cos(a)),
                                      static_cast<float>(y + rad * std::sin(a)));
            t[i] = detail::MatApply(minv, corner.x, corner.y, GetSurfZ(corner, *region, *heights));
        }
        // The loops keep the corner order from before any swap below.
        loopsA->push_back({t[0], t[1], t[2]});
        loopsB->push_back({t[0], t[1], t[2]});
        const double ux = static_cast<double>(t[1].x) - t[0].x, uy = static_cast<double>(t[1].y) - t[0].y,
                     uz = static_cast<double>(t[1].z) - t[0].z;
        const double vx = static_cast<double>(t[2].x) - t[0].x, vy = static_cast<double>(t[2].y) - t[0].y,
                     vz = static_cast<double>(t[2].z) - t[0].z;
        const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
        const double dot = len > 0 ? (cx * n.x + cy * n.y + cz * n.z) / len : 0.0;
        // soupA always gets the winding whose normal opposes n times orient, and soupB gets the
        // reverse, so the two patches face opposite ways.
        if (dot * orient > 0) std::swap(t[0], t[2]);
        PushTri(soupA, t[0], t[1], t[2]);
        std::swap(t[0], t[2]);
        PushTri(soupB, t[0], t[1], t[2]);
    }
}

} // namespace VOQ
