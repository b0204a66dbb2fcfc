/*
 * Cuts the mesh with horizontal planes one pitch apart and turns each layer's closed sections into
 * bands: an outer rim plus one inward offset. Each band is then lifted into a turn whose height
 * rises by the pitch along its length. Gen drives the whole process. It stores the parameters and
 * the two output pointers in members, starts a spring with RingToSpr for each new band, and
 * extends a spring with ExtSpring when exactly one band of the next layer nests with its last
 * band. ExtSpring reaches the outputs only through pSprings and pTurns, so it is valid only while
 * Gen runs.
 */
#include "voq/fabrication/MeshSpring.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "voq/fabrication/detail/SliceLoops.h"
#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Polyline.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/GenerateRing.h"
#include "voq/region2d/PylnCross.h"

namespace VOQ {

CMeshSpring<float>& CMeshSpring<float>::operator=(const CMesh<float>& m)
{
    // Self-assignment is skipped; only the mesh part is copied through SetMesh.
    if (static_cast<const CMesh<float>*>(this) != &m) SetMesh(m);
    return *this;
}

namespace {

double RimArea2(const std::vector<CPt2D<float>>& r)
{
    // Signed area from Area2; callers use only its sign and comparisons between values.
    return Area2<float>(r.data(), static_cast<int>(r.size()));
}

// Lifts one rim: z rises from z0 to z0 + t along the open length.
std::vector<CPt3D<float>> Lift(const std::vector<CPt2D<float>>& rim, double z0, double t, double scale)
{
    std::vector<CPt3D<float>> out;
    out.reserve(rim.size());
    // Open length: the closing segment back to the first point is not counted, so the last point
    // reaches exactly z0 + t.
    const double len = Length<float>(rim.data(), static_cast<int>(rim.size()), false);
    double s = 0;
    for (size_t i = 0; i < rim.size(); ++i) {
        if (i > 0)
            s += std::hypot(static_cast<double>(rim[i].x) - rim[i - 1].x,
                            static_cast<double>(rim[i].y) - rim[i - 1].y);
        // z grows with arc length. For 4 points 1 apart (len 3) and t = 6, z is z0, z0+2, z0+4 and
        // z0+6 before scaling.
        const double z = len > 0 ? z0 + s * t / len : z0;
        out.emplace_back(rim[i].x, rim[i].y, static_cast<float>(z * scale));
    }
    return out;
}

// Blends the second half of a (na points) towards b, then the first half of
// c (a copy of b) towards the blended a.
void Blend(std::vector<CPt2D<float>>* a, const std::vector<CPt2D<float>>& b, std::vector<CPt2D<float>>* c)
{
    const long np = static_cast<long>(a->size());
    const long nc = static_cast<long>(b.size());
    // np > 1 keeps the divisions by np - 1 defined. Indices map proportionally from a onto b.
    if (np > 1 && nc > 0)
        for (long i = (np + 1) / 2; i <= np - 1; ++i) {
            const long j = static_cast<long>(static_cast<double>(i) * (nc - 1) / (np - 1) + 0.5);
            const CPt2D<float>& q = b[static_cast<size_t>(std::min(j, nc - 1))];
            // Weight on a's own point falls from 0.75 to 0.5. For np = 5, i = 3 gets w = 0.75 and
            // i = 4 gets 0.5, so a's last point ends halfway to b's last point.
            const double w = static_cast<double>(np - 1 - i) / (np - 1) + 0.5;
            CPt2D<float>& p = (*a)[static_cast<size_t>(i)];
            p = CPt2D<float>(static_cast<float>(q.x * (1 - w) + p.x * w),
                             static_cast<float>(q.y * (1 - w) + p.y * w));
        }
    if (nc > 1 && np > 0)
        for (long i = 0; i < nc / 2; ++i) {
            // nc > 1 guards the division by nc - 1. c's points are drawn towards the already
            // blended a.
            const long j = static_cast<long>(static_cast<double>(i) * (np - 1) / (nc - 1) + 0.5);
            const CPt2D<float>& q = (*a)[static_cast<size_t>(std::min(j, np - 1))];
            // Weight rises from 0.5 at c's first point. For nc = 4, i = 0 gives 0.5 and i = 1
            // gives about 0.83.
            const double w = static_cast<double>(i) / (nc - 1) + 0.5;
            CPt2D<float>& p = (*c)[static_cast<size_t>(i)];
            p = CPt2D<float>(static_cast<float>(q.x * (1 - w) + p.x * w),
                             static_cast<float>(q.y * (1 - w) + p.y * w));
        }
}

} // namespace

void CMeshSpring<float>::GenIRim(const std::vector<std::vector<CPt3D<float>>>& loops, float w,
                                 std::vector<CRing2D<float>>* bands) const
{
    bands->clear();
    const double tol = detail::LoopTolerance(m_cube);
    std::vector<std::vector<CPt2D<float>>> polys;
    for (const auto& loop : loops) {
        bool closed = false;
        // Open loops and loops of 3 or fewer points are dropped before any band is built.
        if (!detail::KeepLoop(loop, tol, &closed) || !closed || loop.size() <= 3) continue;
        std::vector<CPt2D<float>> poly;
        // The final loop point is not copied, and x and y are converted to output units by scale.
        for (size_t i = 0; i + 1 < loop.size(); ++i)
            poly.emplace_back(static_cast<float>(loop[i].x * scale), static_cast<float>(loop[i].y * scale));
        std::vector<CPt2D<float>> smooth;
        SmoothVertex<float>(poly.data(), static_cast<int>(poly.size()), true, 3, &smooth);
        polys.push_back(std::move(smooth));
    }
    // GenerateRing groups the smoothed polygons into bands of outer and inner rims.
    GenerateRing<float>(&polys, bands, nullptr);
    for (auto& rg : *bands) {
        rg.RemoveIRim(-1);
        // Outer rims are turned to positive orientation so that the offset of width w lies inward.
        if (RimArea2(rg.ORim()) < 0) std::reverse(rg.ORim().begin(), rg.ORim().end());
        rg.GenIRim(w, true, nullptr);
        if (rg.CountIRim() > 1) {
            int choice = 0;
            double best = 0;
            // The inner rim with the largest signed area wins; with >= a later tie wins, and if no
            // area is positive, index 0 is kept.
            for (int i = 0; i < rg.CountIRim(); ++i) {
                const double a = RimArea2(rg.IRim(i));
                if (a >= best) {
                    best = a;
                    choice = i;
                }
            }
            std::vector<std::vector<CPt2D<float>>> keep(1);
            // Swapping moves the chosen rim out without copying; SetIRim then replaces every inner
            // rim with it.
            keep[0].swap(rg.IRim(choice));
            rg.SetIRim(&keep);
        }
    }
}

void CMeshSpring<float>::RingToSpr(const CRing2D<float>& band, float z0, float t, CRing3D<float>* out) const
{
    // Every rim starts at z0 and rises by t over its own length, so the outer and inner rims each
    // end one pitch higher.
    std::vector<CPt3D<float>> o = Lift(band.ORim(), z0, t, scale);
    out->SetRing(&o);
    for (int i = 0; i < band.CountIRim(); ++i) {
        std::vector<CPt3D<float>> r = Lift(band.IRim(i), z0, t, scale);
        out->AddIRim(&r);
    }
}

void CMeshSpring<float>::ExtSpring(int k, CRing2D<float>* prev, CRing2D<float>* cur, float z, float t)
{
    // k indexes the springs Gen is filling; tl holds that spring's per-turn point counts.
    CRing3D<float>& spr = (*pSprings)[static_cast<size_t>(k)];
    std::vector<CPt2D<int>>& tl = (*pTurns)[static_cast<size_t>(k)];
    auto& co = cur->ORim();
    const auto& po = prev->ORim();
    // The current outer rim is rotated to start just after the edge closest to where the previous
    // turn ended. When that edge is the last one, the rim already starts there.
    if (!po.empty() && !co.empty()) {
        CPt2D<float> foot;
        double d = 0;
        const int i =
            ClosestEdgePoint<float>(co.data(), static_cast<int>(co.size()), true, po.back(), &foot, &d);
        if (i >= 0 && i + 1 < static_cast<int>(co.size()))
            std::rotate(co.begin(), co.begin() + i + 1, co.end());
    }
    // The inner rim is rotated to start at its point nearest the outer rim's new start, so both
    // edges of the strip begin side by side.
    if (cur->CountIRim() > 0 && !co.empty() && !cur->IRim(0).empty()) {
        auto& ci = cur->IRim(0);
        const int j = ClosestPoint<float, float>(ci.data(), static_cast<int>(ci.size()), co.front(), nullptr);
        std::rotate(ci.begin(), ci.begin() + j, ci.end());
    }
    // c is the copy whose first half is blended towards prev; cur's own rims act only as the
    // target.
    CRing2D<float> c = *cur;
    Blend(&prev->ORim(), cur->ORim(), &c.ORim());
    // Inner rims are blended only when both bands have one.
    const bool inner = prev->CountIRim() > 0 && cur->CountIRim() > 0;
    if (inner) Blend(&prev->IRim(0), cur->IRim(0), &c.IRim(0));

    // The first half of prev goes back to the stored last turn, which
    // already carries the blend of the previous extension.
    const CPt2D<int> last = tl.empty() ? CPt2D<int>(0, 0) : tl.back();
    auto restore = [](std::vector<CPt2D<float>>* rim, const std::vector<CPt3D<float>>& stored, int count) {
        const long n = static_cast<long>(rim->size());
        const long base = static_cast<long>(stored.size()) - count;
        // Copies at most half of the rim and at most count points; a negative base stops it when
        // the stored rim is shorter than count.
        for (long i = 0; i < (n + 1) / 2 && i < count && base >= 0; ++i) {
            const CPt3D<float>& s = stored[static_cast<size_t>(base + i)];
            (*rim)[static_cast<size_t>(i)] = CPt2D<float>(s.x, s.y);
        }
    };
    restore(&prev->ORim(), spr.ORim(), last.x);
    if (inner && spr.CountIRim() > 0) restore(&prev->IRim(0), spr.IRim(0), last.y);

    CRing3D<float> r;
    // prev is lifted again one pitch below z, the height its own turn was built at.
    RingToSpr(*prev, z - t, t, &r);
    auto overwrite = [](std::vector<CPt3D<float>>* stored, const std::vector<CPt3D<float>>& fresh,
                        int count) {
        const long base = static_cast<long>(stored->size()) - count;
        for (long i = 0; i < count && i < static_cast<long>(fresh.size()) && base >= 0; ++i)
            (*stored)[static_cast<size_t>(base + i)] = fresh[static_cast<size_t>(i)];
    };
    // The last turn's stored points are replaced in place. Only its blended second half really
    // changes, because the first half was just restored from those points.
    overwrite(&spr.ORim(), r.ORim(), last.x);
    if (spr.CountIRim() > 0 && r.CountIRim() > 0) overwrite(&spr.IRim(0), r.IRim(0), last.y);

    RingToSpr(c, z, t, &r);
    // The blended copy of cur becomes the new turn, appended after the previous one.
    spr.ORim().insert(spr.ORim().end(), r.ORim().begin(), r.ORim().end());
    int innerCount = 0;
    if (r.CountIRim() > 0) {
        // A spring started without an inner rim gets an empty one here before the points are
        // appended.
        if (spr.CountIRim() == 0) spr.AddIRim(std::vector<CPt3D<float>>());
        spr.IRim(0).insert(spr.IRim(0).end(), r.IRim(0).begin(), r.IRim(0).end());
        innerCount = static_cast<int>(r.IRim(0).size());
    }
    // Records this turn's counts, which the next extension of the spring uses as last.
    tl.emplace_back(static_cast<int>(r.ORim().size()), innerCount);
}

bool CMeshSpring<float>::Gen(double sc, double w, double sh, double gp, std::vector<CRing3D<float>>* springs,
                             std::vector<std::vector<CPt2D<int>>>* turns)
{
    springs->clear();
    turns->clear();
    // Validation runs before any member is set, so a rejected call leaves scale and the other
    // fields untouched.
    if (gp < 0 || !(sh > 0) || !(w > 0) || !(sc > 0) || m_vVtx.empty()) return false;
    scale = sc;
    width = w;
    stripHeight = sh;
    gap = gp;
    // Output pointers are held in members for ExtSpring and reset to null on every later return.
    pSprings = springs;
    pTurns = turns;
    // Pitch in model units. A value that is 0 as a float is replaced by 1, so the planes still
    // advance.
    double t = (sh + gp) / sc;
    if (static_cast<float>(t) == 0) t = 1;
    const double first = m_cube.front + t;
    const double limit = m_cube.back - t / 2;
    // With front 0, back 10 and t 2: first is 2, limit 9 and nd = floor(7/2)+1 = 4, giving planes
    // at 2, 4, 6 and 8.
    const double nd = std::floor((limit - first) / t) + 1;
    if (nd > INT_MAX) {
        pSprings = nullptr;
        pTurns = nullptr;
        return false;
    }
    // A negative nd, when the mesh is thinner than the pitch, gives no layers.
    const int nLayers = nd >= 1 ? static_cast<int>(nd) : 0;

    std::vector<std::vector<CRing2D<float>>> layers;
    std::vector<double> zs;
    std::vector<std::vector<CPt3D<float>>> loops;
    for (int i = 0; i < nLayers; ++i) {
        const double z = first + i * t;
        // Guards against rounding in first + i * t overshooting limit.
        if (z > limit) break;
        IntsecPlane(CPt3D<float>(0, 0, 1), CPt3D<float>(0, 0, static_cast<float>(z)), &loops, nullptr,
                    nullptr);
        layers.emplace_back();
        GenIRim(loops, static_cast<float>(w), &layers.back());
        zs.push_back(z);
    }

    // Each entry is a spring that can still grow: its index and the band that made its last turn.
    std::vector<CPt2D<int>> open; // (spring, band in the previous layer)
    const float tf = static_cast<float>(t);
    for (size_t L = 0; L < layers.size(); ++L) {
        const float z = static_cast<float>(zs[L]);
        std::vector<CRing2D<float>>& bands = layers[L];
        std::vector<CPt2D<int>> pairs;
        if (L > 0)
            for (size_t k = 0; k < open.size(); ++k) {
                const auto& P = layers[L - 1][static_cast<size_t>(open[k].y)].ORim();
                for (size_t r = 0; r < bands.size(); ++r) {
                    // Only bands of this layer that have an inner rim can continue a spring.
                    if (bands[r].CountIRim() == 0) continue;
                    const auto& R = bands[r].ORim();
                    // The rim with the smaller signed area is tested against the larger; a result
                    // of 1 links the open spring k to band r.
                    const int code = RimArea2(R) <= RimArea2(P)
                                         ? PolyInPolygon<float>(R.data(), static_cast<int>(R.size()), true,
                                                                P.data(), static_cast<int>(P.size()))
                                         : PolyInPolygon<float>(P.data(), static_cast<int>(P.size()), true,
                                                                R.data(), static_cast<int>(R.size()));
                    if (code == 1) pairs.emplace_back(static_cast<int>(k), static_cast<int>(r));
                }
            }
        std::vector<char> used(bands.size(), 0);
        // Walking backwards lets erase remove entry k without shifting the entries still to be
        // visited.
        for (int k = static_cast<int>(open.size()) - 1; k >= 0; --k) {
            int nk = 0, r = -1;
            for (const auto& p : pairs)
                if (p.x == k) {
                    ++nk;
                    r = p.y;
                }
            int nr = 0;
            if (nk == 1)
                for (const auto& p : pairs)
                    if (p.y == r) ++nr;
            // A spring is extended only when the link is one-to-one. A band linked to several
            // springs, or a spring linked to several bands, ends the spring.
            if (nk == 1 && nr == 1) {
                ExtSpring(open[static_cast<size_t>(k)].x,
                          &layers[L - 1][static_cast<size_t>(open[static_cast<size_t>(k)].y)],
                          &bands[static_cast<size_t>(r)], z, tf);
                open[static_cast<size_t>(k)].y = r;
                used[static_cast<size_t>(r)] = 1;
            } else {
                open.erase(open.begin() + k);
            }
        }
        // Every band not used to extend a spring starts a new spring with one turn.
        for (size_t r = 0; r < bands.size(); ++r) {
            if (used[r]) continue;
            springs->emplace_back();
            RingToSpr(bands[r], z, tf, &springs->back());
            const CRing3D<float>& s = springs->back();
            turns->emplace_back(1, CPt2D<int>(static_cast<int>(s.ORim().size()),
                                              s.CountIRim() > 0 ? static_cast<int>(s.IRim(0).size()) : 0));
            // Only a band with exactly one inner rim can later be extended.
            if (bands[r].CountIRim() == 1)
                open.emplace_back(static_cast<int>(springs->size()) - 1, static_cast<int>(r));
        }
    }
    pSprings = nullptr;
    pTurns = nullptr;
    return !springs->empty();
}

} // namespace VOQ
