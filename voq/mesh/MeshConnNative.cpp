/*
 * Generates connectors from a region's own outline. The region is shrunk by an estimated inset,
 * lifted to 3D through minv with flat or interpolated heights, and each resulting ring is extruded
 * into a recess, peg or key that is appended to a triangle soup. EstDeflate picks the inset,
 * GetSurfZ interpolates heights from per-rim samples, and GenConnFace builds one extrusion after
 * testing it against the soup. GenNativeConn ties these together and records the rims of each
 * accepted connector in loopsA and loopsB for the caps.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Ring3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/detail/ConnectorFrame.h"
#include "voq/region2d/CombineRim.h"
#include "voq/region2d/RgPosition.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

namespace {

using detail::Along;
using detail::PushPt;

using Loops = std::vector<std::vector<CPt3D<float>>>;

// Appends the outer rim first, then every inner rim in index order.
void PushRims(Loops* loops, const CRing3D<float>& r)
{
    loops->push_back(r.ORim());
    for (int i = 0; i < r.CountIRim(); ++i) loops->push_back(r.IRim(i));
}

// Chords of the region along the four probe lines of one direction: the
// crossings sorted along the line, paired first with second, third with
// fourth and so on.
void AddChords(const CRing2D<float>& region, bool vertical, const CRect<float>& r,
               std::vector<double>* chords)
{
    std::vector<CPt2D<float>> xs;
    for (int e = 0; e < 4; ++e) {
        // The four probe lines sit at 1/8, 3/8, 5/8 and 7/8 of the bounding box; for example, e =
        // 0 gives t = 0.125.
        const double t = (e + 0.5) * 0.25;
        if (vertical)
            IntsecLnRg<float, float>(1, 0, r.left + (static_cast<double>(r.right) - r.left) * t, region, &xs,
                                     nullptr);
        else
            IntsecLnRg<float, float>(0, 1, r.top + (static_cast<double>(r.bottom) - r.top) * t, region, &xs,
                                     nullptr);
        std::sort(xs.begin(), xs.end(), [vertical](const CPt2D<float>& a, const CPt2D<float>& b) {
            return vertical ? a.y < b.y : a.x < b.x;
        });
        // With an odd number of crossings, the last crossing stays unpaired.
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
            chords->push_back(vertical ? xs[i + 1].y - xs[i].y : xs[i + 1].x - xs[i].x);
    }
}

} // namespace

// Estimates the inset for shrinking a region into a connector outline. With holes, it is a third
// of the nearest distance between any hole point and any outer-rim point; without holes, it is a
// quarter of the upper-median chord length from the probe lines.
float CMesh<float>::EstDeflate(const CRing2D<float>& region) const
{
    // Only the first inner rim is checked for emptiness, but the points of all inner rims are
    // pooled.
    if (region.CountIRim() > 0 && !region.IRim(0).empty()) {
        std::vector<CPt2D<float>> inner;
        for (const auto& rim : region.AllIRim()) inner.insert(inner.end(), rim.begin(), rim.end());
        const auto& outer = region.ORim();
        int ia = 0, ib = 0;
        const double d2 = ClosestPointPair<float>(inner.data(), static_cast<int>(inner.size()), outer.data(),
                                                  static_cast<int>(outer.size()), &ia, &ib);
        // The pair result is treated as a squared distance: d2 = 81 gives 9 / 3 = 3.
        return static_cast<float>(std::sqrt(d2) / 3);
    }
    const CRect<float> r = region.BoundingRect();
    std::vector<double> chords;
    AddChords(region, true, r, &chords);
    AddChords(region, false, r, &chords);
    // Nothing crossed twice: no width to shrink by, so the region falls back
    // to polygonal connectors.
    if (chords.empty()) return 0.0f;
    std::sort(chords.begin(), chords.end());
    // Upper median: sorted chords 2, 4, 6, 8 give index 4 / 2 = 2, chord 6, and an inset of 1.5.
    return static_cast<float>(0.25 * chords[chords.size() / 2]);
}

// Returns the inverse-square-distance weighted mean of the sampled heights, where heights[0] pairs
// point by point with the outer rim and heights[r] with inner rim r - 1.
float CMesh<float>::GetSurfZ(const CPt2D<float>& pt, const CRing2D<float>& region,
                             const std::vector<std::vector<float>>& heights) const
{
    double sw = 0, swh = 0;
    // A rim with no heights entry is ignored.
    for (int r = 0; r <= region.CountIRim() && static_cast<std::size_t>(r) < heights.size(); ++r) {
        const auto& rim = r == 0 ? region.ORim() : region.IRim(r - 1);
        const std::vector<float>& h = heights[static_cast<std::size_t>(r)];
        // A rim with fewer heights than points is skipped rather than read past its end.
        if (h.size() < rim.size()) continue;
        for (std::size_t i = 0; i < rim.size(); ++i) {
            const double d = Distance<float>(pt, rim[i]);
            // A point lying exactly on a sample returns that sample's height, which avoids
            // dividing by zero.
            if (d == 0) return h[i];
            const double w = 1.0 / (d * d);
            sw += w;
            // Example: samples at distance 1 with height 10 and at distance 2 with height 20 get
            // weights 1 and 0.25, giving (10 + 5) / 1.25 = 12.
            swh += h[i] * w;
        }
    }
    // With no usable samples the result is 0.
    return sw > 0 ? static_cast<float>(swh / sw) : 0.0f;
}

// Extrudes a 3D ring region along n by h, or by 90% of h for a peg, and appends a top face plus
// two wall triangles per rim edge to soup. A recess is refused, with false and soup unchanged,
// when any rising or top edge crosses the existing soup; pegs always succeed. Rims of region may
// be reversed in place.
bool CMesh<float>::GenConnFace(bool peg, float h, const CPt3D<float>& n, CRing3D<float>& region,
                               std::vector<float>* soup) const
{
    const float hs = peg ? static_cast<float>(0.9 * h) : h;
    const int nRim = 1 + region.CountIRim();
    auto rimAt = [&region](int r) -> std::vector<CPt3D<float>>& {
        return r == 0 ? region.ORim() : region.IRim(r - 1);
    };
    // Only recesses are tested against the soup.
    if (!peg) {
        for (int r = 0; r < nRim; ++r) {
            const auto& rim = rimAt(r);
            for (std::size_t i = 0; i < rim.size(); ++i) {
                const CPt3D<float>& p = rim[i];
                const CPt3D<float>& q = rim[(i + 1) % rim.size()];
                const CPt3D<float> up[2] = {p, Along(p, hs, n)};
                const CPt3D<float> top[2] = {up[1], Along(q, hs, n)};
                if (IntsecSegSoup(up, soup->data(), static_cast<int>(soup->size())) ||
                    IntsecSegSoup(top, soup->data(), static_cast<int>(soup->size())))
                    return false;
            }
        }
    }

    std::vector<float> add;
    // The sign of sBase combines mesh orientation, peg versus recess, and the sign of h, so a
    // negative h, as in a key's second half, flips every winding.
    const double sBase = (m_bOutward ? 1.0 : -1.0) * (peg ? 1.0 : -1.0) * h;
    for (int r = 0; r < nRim; ++r) {
        auto& rim = rimAt(r);
        const CPt3D<float> nh = NormalVector(rim.data(), static_cast<int>(rim.size()));
        const double dot = static_cast<double>(nh.x) * n.x + static_cast<double>(nh.y) * n.y +
                           static_cast<double>(nh.z) * n.z;
        // The outer rim is reversed when its normal agrees with sBase and inner rims when theirs
        // disagrees, so holes wind opposite to the outer rim.
        if (dot * (r == 0 ? sBase : -sBase) > 0) std::reverse(rim.begin(), rim.end());
        if (r == 0) {
            std::vector<CPt3D<float>> face;
            // Triangulation sees the rims after any reversal; walking the face backwards reverses
            // each triangle's corner order.
            region.Triangulate(&face);
            for (auto it = face.rbegin(); it != face.rend(); ++it) PushPt(&add, Along(*it, hs, n));
        }
        // Each rim edge p to q becomes the wall triangles (p, qu, q) and (p, pu, qu) between the
        // base and its lifted copy.
        for (std::size_t i = 0; i < rim.size(); ++i) {
            const CPt3D<float>& p = rim[i];
            const CPt3D<float>& q = rim[(i + 1) % rim.size()];
            const CPt3D<float> pu = Along(p, hs, n), qu = Along(q, hs, n);
            PushPt(&add, p);
            PushPt(&add, qu);
            PushPt(&add, q);
            PushPt(&add, p);
            PushPt(&add, pu);
            PushPt(&add, qu);
        }
    }
    soup->insert(soup->end(), add.begin(), add.end());
    return true;
}

// Shrinks region by the inset plus and minus fitOffset, giving ring sets s1 for recesses and s2
// for pegs or keys that must match piece for piece. Returns false if deflation yields nothing or
// the two deflations disagree in piece or hole counts. Otherwise it returns true only when at
// least one piece added loops.
bool CMesh<float>::GenNativeConn(const CPt3D<float>& n, const float* minv, float z0,
                                 const CRing2D<float>& region, const std::vector<std::vector<float>>* heights,
                                 Loops* loopsA, Loops* loopsB, std::vector<float>* soupA,
                                 std::vector<float>* soupB, std::vector<std::vector<float>>* keys) const
{
    const float fit = m_conn.fitOffset;
    const float d = EstDeflate(region);
    std::vector<CRing2D<float>> r1, r2;
    // A Deflate result of 0 is taken to mean no pieces.
    if (region.Deflate(d + fit, &r1) == 0) return false;
    if (fit != 0) {
        // r1 and r2 must pair up piece for piece and hole for hole, because s1[k] and s2[k] are
        // used together below.
        if (region.Deflate(d - fit, &r2) == 0 || r1.size() != r2.size()) return false;
        for (std::size_t k = 0; k < r1.size(); ++k)
            if (r1[k].CountIRim() != r2[k].CountIRim()) return false;
    }

    auto to3D = [&](const CRing2D<float>& flat) {
        CRing3D<float> out;
        for (int r = 0; r <= flat.CountIRim(); ++r) {
            const auto& rim = r == 0 ? flat.ORim() : flat.IRim(r - 1);
            std::vector<CPt3D<float>> p3(rim.size());
            for (std::size_t i = 0; i < rim.size(); ++i) {
                // With heights, each point takes a height interpolated from the unshrunk region's
                // rims; otherwise it takes the flat z0. minv then maps the plane point to 3D.
                const float z = heights != nullptr ? GetSurfZ(rim[i], region, *heights) : z0;
                p3[i] = detail::MatApply(minv, rim[i].x, rim[i].y, z);
            }
            if (r == 0)
                out.SetORim(&p3);
            else
                out.AddIRim(&p3);
        }
        return out;
    };
    std::vector<CRing3D<float>> s1, s2;
    for (const CRing2D<float>& r : r1) s1.push_back(to3D(r));
    // With no fit offset the two outlines coincide, so s1 is simply copied.
    if (fit != 0)
        for (const CRing2D<float>& r : r2) s2.push_back(to3D(r));
    else
        s2 = s1;

    const std::size_t onEntry = loopsA->size();
    const double q = m_conn.depthRatio;
    const double dd = d;
    for (std::size_t k = 0; k < s1.size(); ++k) {
        switch (m_conn.type) {
        case ConnPeg:
        case ConnCrownPeg:
        case ConnConePeg: {
            // The sign of depthRatio chooses which soup gets the recess and which gets the peg;
            // the loop lists follow the same swap.
            std::vector<float>* recess = q > 0 ? soupA : soupB;
            std::vector<float>* pegSoup = q > 0 ? soupB : soupA;
            double f = 1;
            // If the full-depth recess hits the soup, half depth is tried and f shortens the peg
            // to match; if both fail, this piece is skipped.
            if (!GenConnFace(false, static_cast<float>(q * dd), n, s1[k], recess)) {
                if (!GenConnFace(false, static_cast<float>(q * dd * 0.5), n, s1[k], recess)) break;
                f = 2;
            }
            GenConnFace(true, static_cast<float>(q * dd / f), n, s2[k], pegSoup);
            PushRims(loopsA, q > 0 ? s1[k] : s2[k]);
            PushRims(loopsB, q > 0 ? s2[k] : s1[k]);
            break;
        }
        case ConnKey:
        case ConnCrownKey:
        case ConnConeKey: {
            const double depth = std::fabs(q) * dd;
            // lenA lets the first half be removed if the opposite recess fails, so a key never
            // leaves a recess on only one side.
            const std::size_t lenA = soupA->size();
            if (!GenConnFace(false, static_cast<float>(depth), n, s1[k], soupA)) break;
            if (!GenConnFace(false, static_cast<float>(-depth), n, s1[k], soupB)) {
                soupA->resize(lenA);
                break;
            }
            if (keys != nullptr) {
                std::vector<float> key;
                // Both key halves go into one soup, extruded from s2 in opposite directions.
                GenConnFace(true, static_cast<float>(depth), n, s2[k], &key);
                GenConnFace(true, static_cast<float>(-depth), n, s2[k], &key);
                keys->push_back(std::move(key));
            }
            PushRims(loopsA, s1[k]);
            PushRims(loopsB, s1[k]);
            break;
        }
        default: break;
        }
    }
    // Compares against the count on entry, so loops added by earlier calls do not count.
    return loopsA->size() > onEntry;
}

} // namespace VOQ
