// Side flags of the vertices at a cut: by the plane with the choice of the
// sections to cut (SplitVtx_PL and its rules), and by cut paths
// (SplitVtx_QG).
#include <algorithm>
#include <cstddef>
#include <iostream>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/CutGeometry.h"
#include "voq/mesh/GenerateRing3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/detail/CutTolerance.h"
#include "voq/mesh/detail/PosHash.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

namespace {

using Loops = std::vector<std::vector<CPt3D<float>>>;
using Pairs = std::vector<std::pair<int, int>>;

bool Has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// One pass of the growth over the regions: a region with exactly one of its
// parts kept brings in the other and is not cut. Regions that the barrier
// names are skipped.
template <class Barrier>
void GrowthPass(const Pairs& pairs, Barrier barrier, std::vector<int>* keep, std::vector<int>* removal)
{
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const int p1 = pairs[k].first, p2 = pairs[k].second;
        if (barrier(p1, p2)) continue;
        const bool in1 = Has(*keep, p1), in2 = Has(*keep, p2);
        if (in1 && !in2) keep->push_back(p2);
        if (in2 && !in1) keep->push_back(p1);
        if (in1 != in2) removal->push_back(static_cast<int>(k));
    }
}

template <class Barrier>
void GrowthLoop(const Pairs& pairs, Barrier barrier, std::vector<int>* keep, std::vector<int>* removal)
{
    for (;;) {
        const std::size_t before = keep->size();
        GrowthPass(pairs, barrier, keep, removal);
        if (keep->size() == before) return;
    }
}

double BoxVolume(const CMesh<float>& m)
{
    const CCube<float> c = m.BoundingCube();
    return static_cast<double>((c.right - c.left) * (c.bottom - c.top) * (c.back - c.front));
}

} // namespace

bool CMesh<float>::SplitVtx_PL(const CPt3D<float>& normal, const CPt3D<float>& point, bool selection,
                               const CPt3D<float>* outline, int outlineCount, std::vector<char>* signs,
                               Loops* loops, std::vector<std::vector<int>>* edges,
                               std::vector<std::vector<int>>* faces) const
{
    std::vector<std::vector<int>> edgeStore;
    if (edges == nullptr) edges = &edgeStore;
    loops->clear();
    edges->clear();
    faces->clear();
    if (m_vVtx.empty()) return false;
    try {
        signs->assign(m_vVtx.size(), 0);
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::SplitVtx_PL] Insufficient memory.\n";
        return false;
    }
    // A vertex within rounding of the plane lies on it, decided once for all
    // its faces and edges: left to each edge's own float test, a plane that
    // grazes a vertex gives crossings a few ulps from it that the faces round
    // it disagree on, and the pieces keep zero-area slits there.
    const double tol = detail::CutTolerance(m_cube) * normal.Norm();
    for (std::size_t i = 0; i < m_vVtx.size(); ++i) {
        const CPt3D<float>& v = m_vVtx[i].pt;
        const double d = ((static_cast<double>(v.x) - point.x) * normal.x +
                          (static_cast<double>(v.y) - point.y) * normal.y) +
                         (static_cast<double>(v.z) - point.z) * normal.z;
        (*signs)[i] = d > tol ? 1 : (d < -tol ? -1 : 0);
    }
    IntsecPlaneSides(normal, point, signs, loops, edges, faces);
    for (std::size_t i = loops->size(); i-- > 0;) {
        if ((*faces)[i].size() < 3) {
            loops->erase(loops->begin() + static_cast<std::ptrdiff_t>(i));
            edges->erase(edges->begin() + static_cast<std::ptrdiff_t>(i));
            faces->erase(faces->begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    const bool hasOutline = outline != nullptr && outlineCount > 0;
    if (loops->empty() || (!hasOutline && selection)) return true;

    std::vector<CRing2D<float>> regions;
    std::vector<std::vector<int>> regionLoops;
    GenerateRing3D(*loops, &regions, &regionLoops);
    if (regions.size() < 2) return true;

    // The pieces cut exactly at the plane, every section cut; this nested
    // split reaches this function with the selection flag set, so it returns
    // above and the recursion stays one level deep.
    std::vector<CMesh> parts;
    Split(normal, point, false, true, true, false, 0.0, nullptr, 0, &parts, nullptr);
    if (parts.size() < 3) return true;

    // Regions by the points of their outer loops, for the pair search.
    std::unordered_map<CPt3D<float>, std::vector<int>, detail::SPosHash, detail::SPosEq> outerPts;
    for (std::size_t k = 0; k < regionLoops.size(); ++k) {
        if (regionLoops[k].empty()) continue;
        for (const CPt3D<float>& q : (*loops)[static_cast<std::size_t>(regionLoops[k][0])]) {
            std::vector<int>& ks = outerPts[q];
            if (ks.empty() || ks.back() != static_cast<int>(k)) ks.push_back(static_cast<int>(k));
        }
    }
    Pairs pairs(regions.size(), std::make_pair(-1, -1));
    int positive = 0;
    std::vector<char> touched(regions.size());
    std::vector<CPt3D<float>> pv;
    for (std::size_t j = 0; j < parts.size(); ++j) {
        if (parts[j].GetVtx(&pv) == 0) continue;
        const CPt3D<float> c = Centroid(pv.data(), static_cast<int>(pv.size()));
        if (DotProduct(c - point, normal) > 0) ++positive;
        std::fill(touched.begin(), touched.end(), 0);
        for (const CPt3D<float>& q : pv) {
            const auto it = outerPts.find(q);
            if (it == outerPts.end()) continue;
            for (const int k : it->second) touched[static_cast<std::size_t>(k)] = 1;
        }
        for (std::size_t k = 0; k < regions.size(); ++k) {
            if (!touched[k] || pairs[k].second != -1) continue;
            if (pairs[k].first == -1)
                pairs[k].first = static_cast<int>(j);
            else
                pairs[k].second = static_cast<int>(j);
        }
    }

    std::vector<int> removal;
    if (hasOutline) {
        if (!RemoveOuter(outline, outlineCount, positive, parts, *loops, regionLoops, pairs, &removal, signs))
            return false;
    } else {
        RemoveResidual(positive, parts, regions, pairs, &removal, signs);
    }
    for (std::size_t k = 0; k < regions.size(); ++k) {
        if (Has(removal, static_cast<int>(k))) continue;
        for (const int r : std::vector<int>(removal))
            if (pairs[static_cast<std::size_t>(r)] == pairs[k]) {
                removal.push_back(static_cast<int>(k));
                break;
            }
    }
    // A region listed twice would erase loops of others the second time.
    std::vector<char> done(regions.size(), 0);
    for (const int r : removal) {
        if (r < 0 || static_cast<std::size_t>(r) >= regions.size() || done[static_cast<std::size_t>(r)])
            continue;
        done[static_cast<std::size_t>(r)] = 1;
        for (const int c : std::vector<int>(regionLoops[static_cast<std::size_t>(r)])) {
            if (c < 0 || static_cast<std::size_t>(c) >= loops->size()) continue;
            loops->erase(loops->begin() + c);
            edges->erase(edges->begin() + c);
            faces->erase(faces->begin() + c);
            for (auto& list : regionLoops)
                for (int& x : list)
                    if (x > c) --x;
        }
    }
    return true;
}

bool CMesh<float>::RemoveOuter(const CPt3D<float>* outline, int outlineCount, int positiveCount,
                               const std::vector<CMesh>& parts, const Loops& loops,
                               const std::vector<std::vector<int>>& regionLoops, const Pairs& pairs,
                               std::vector<int>* removal, std::vector<char>* signs) const
{
    removal->clear();
    if (pairs.empty()) return false;
    const int P = positiveCount;
    std::vector<int> A, B;
    for (std::size_t k = 0; k < pairs.size() && k < regionLoops.size(); ++k) {
        if (regionLoops[k].empty()) continue;
        const std::vector<CPt3D<float>>& outer = loops[static_cast<std::size_t>(regionLoops[k][0])];
        if (PolyInPolygon3D(outer.data(), static_cast<int>(outer.size()), true, outline, outlineCount) != 1)
            continue;
        const int p1 = pairs[k].first, p2 = pairs[k].second;
        A.push_back(p1 < P ? p1 : p2);
        B.push_back(p1 < P ? p2 : p1);
    }
    if (A.empty()) return false;
    std::vector<int> keep = A;
    GrowthLoop(
        pairs, [&](int p1, int p2) { return Has(B, p1) || Has(B, p2); }, &keep, removal);
    const std::size_t S = keep.size();
    keep.insert(keep.end(), B.begin(), B.end());
    GrowthLoop(
        pairs, [](int, int) { return false; }, &keep, removal);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const int p1 = pairs[k].first, p2 = pairs[k].second;
        if (Has(keep, p1) || Has(keep, p2)) continue;
        keep.push_back(p1 < P ? p1 : p2);
        removal->push_back(static_cast<int>(k));
    }
    std::vector<CPt3D<float>> pos;
    GetVtx(&pos);
    for (std::size_t i = 0; i < keep.size(); ++i) {
        const int e = keep[i];
        const bool drop = i >= S ? e >= P : e < P;
        if (drop || e < 0 || static_cast<std::size_t>(e) >= parts.size()) continue;
        ReverseVertexSign(pos, parts[static_cast<std::size_t>(e)], signs);
    }
    return true;
}

void CMesh<float>::RemoveResidual(int positiveCount, const std::vector<CMesh>& parts,
                                  const std::vector<CRing2D<float>>& regions, const Pairs& pairs,
                                  std::vector<int>* removal, std::vector<char>* signs) const
{
    (void)regions;
    removal->clear();
    const int P = positiveCount;
    std::vector<double> vol(parts.size());
    for (std::size_t j = 0; j < parts.size(); ++j) vol[j] = BoxVolume(parts[j]);
    auto volOf = [&](int j) {
        return j >= 0 && static_cast<std::size_t>(j) < vol.size() ? vol[static_cast<std::size_t>(j)] : 0.0;
    };

    int best = -1;
    double d = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (pairs[k].second < 0) continue;
        const double m = std::min(volOf(pairs[k].first), volOf(pairs[k].second));
        if (best < 0 || m > d) {
            best = static_cast<int>(k);
            d = m;
        }
    }
    if (best < 0) return;
    const int p1 = pairs[static_cast<std::size_t>(best)].first,
              p2 = pairs[static_cast<std::size_t>(best)].second;
    const int g = volOf(p1) < volOf(p2) ? p1 : p2;
    const int h = g == p1 ? p2 : p1;
    const bool hPositive = h < P;

    std::vector<int> keep{g};
    GrowthLoop(
        pairs, [h](int a, int b) { return a == h || b == h; }, &keep, removal);
    const std::size_t S = keep.size();
    keep.push_back(h);
    GrowthLoop(
        pairs, [](int, int) { return false; }, &keep, removal);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const int a = pairs[k].first, b = pairs[k].second;
        if (Has(keep, a) || Has(keep, b)) continue;
        keep.push_back((a < P) != hPositive ? a : b);
        removal->push_back(static_cast<int>(k));
    }
    const bool gPositive = g < P;
    std::vector<CPt3D<float>> pos;
    GetVtx(&pos);
    for (std::size_t i = 0; i < keep.size(); ++i) {
        const int e = keep[i];
        const bool drop = i >= S ? (e < P) == hPositive : (e < P) == gPositive;
        if (drop || e < 0 || static_cast<std::size_t>(e) >= parts.size()) continue;
        if (vol[static_cast<std::size_t>(e)] < 0.7 * d) {
            ReverseVertexSign(pos, parts[static_cast<std::size_t>(e)], signs);
        } else {
            for (std::size_t k = 0; k < pairs.size(); ++k) {
                if (pairs[k].first != e && pairs[k].second != e) continue;
                const auto it = std::find(removal->begin(), removal->end(), static_cast<int>(k));
                if (it != removal->end()) removal->erase(it);
            }
        }
    }
}

void CMesh<float>::ReverseVertexSign(const std::vector<CPt3D<float>>& positions, const CMesh& part,
                                     std::vector<char>* signs) const
{
    auto flip = [signs](std::size_t i) {
        if (i < signs->size()) (*signs)[i] = static_cast<char>(-(*signs)[i]);
    };
    if (std::is_sorted(positions.begin(), positions.end())) {
        for (const SVertex& v : part.m_vVtx) {
            const auto it = std::lower_bound(positions.begin(), positions.end(), v.pt);
            if (it != positions.end() && *it == v.pt) flip(static_cast<std::size_t>(it - positions.begin()));
        }
        return;
    }
    // Moved, rescaled or index-built meshes are not in (z, y, x) order: look
    // the positions up through a sorted copy that remembers their places.
    std::vector<std::pair<CPt3D<float>, std::size_t>> sorted(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) sorted[i] = {positions[i], i};
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
    });
    for (const SVertex& v : part.m_vVtx) {
        const auto it = std::lower_bound(sorted.begin(), sorted.end(), v.pt,
                                         [](const auto& a, const CPt3D<float>& q) { return a.first < q; });
        if (it != sorted.end() && it->first == v.pt) flip(it->second);
    }
}

bool CMesh<float>::SplitVtx_QG(const CPt3D<float>& normal, const CPt3D<float>& point, const Loops& paths,
                               const std::vector<std::vector<int>>& faces, std::vector<char>* signs) const
{
    (void)point;
    if (m_vVtx.empty()) return false;
    std::vector<double> acc;
    try {
        signs->assign(m_vVtx.size(), 2);
        acc.assign(m_vVtx.size(), 0.0);
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::SplitVtx_QG] Insufficient memory.\n";
        return false;
    }
    const SVertex* base = m_vVtx.data();
    std::vector<int> front;
    for (std::size_t i = 0; i < paths.size() && i < faces.size(); ++i) {
        const std::vector<CPt3D<float>>& p = paths[i];
        for (std::size_t k = 0; k < faces[i].size() && k + 1 < p.size(); ++k) {
            const CPt3D<float> a = p[k + 1] - p[k];
            CPt3D<float> N = CrossProduct(a, CrossProduct(normal, a));
            N.Normalize();
            if (N.x == 0 && N.y == 0 && N.z == 0) break;
            const int f = faces[i][k];
            if (f < 0 || static_cast<std::size_t>(f) >= m_vFace.size()) continue;
            const double len = N.Norm();
            for (const SVertex* v : m_vFace[static_cast<std::size_t>(f)].pVtx) {
                const std::size_t vi = static_cast<std::size_t>(v - base);
                acc[vi] += DotProduct(v->pt - p[k], N) / len;
                (*signs)[vi] = acc[vi] > 0 ? 1 : (acc[vi] < 0 ? -1 : 0);
                front.push_back(static_cast<int>(vi));
            }
        }
    }
    std::sort(front.begin(), front.end());
    front.erase(std::unique(front.begin(), front.end()), front.end());
    std::vector<int> next;
    while (!front.empty()) {
        next.clear();
        for (const int u : front) {
            const SVertex& vu = m_vVtx[static_cast<std::size_t>(u)];
            for (const SFace* f : vu.faces)
                for (const SVertex* w : f->pVtx) {
                    const std::size_t wi = static_cast<std::size_t>(w - base);
                    if ((*signs)[wi] != 2) continue;
                    (*signs)[wi] = (*signs)[static_cast<std::size_t>(u)];
                    next.push_back(static_cast<int>(wi));
                }
        }
        front.swap(next);
    }
    return true;
}

} // namespace VOQ
