// The band split: cut at two planes half a band width either side, drop the
// slab and bevel each piece down to the shrunk section outline.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "voq/foundation/Numerics.h"
#include "voq/geometry2d/Rect.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/CutGeometry.h"
#include "voq/mesh/Mesh.h"
#include "voq/region2d/GenerateRing.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

namespace {

using Loop = std::vector<CPt3D<float>>;
using Loops = std::vector<Loop>;

// Applies the first two rows of the 3x3 matrix M in double, giving p's coordinates in the plane M
// turns onto.
CPt2D<float> Project(const float* M, const CPt3D<float>& p)
{
    return CPt2D<float>(static_cast<float>(static_cast<double>(M[0]) * p.x + static_cast<double>(M[1]) * p.y +
                                           static_cast<double>(M[2]) * p.z),
                        static_cast<float>(static_cast<double>(M[3]) * p.x + static_cast<double>(M[4]) * p.y +
                                           static_cast<double>(M[5]) * p.z));
}

// One bounding rectangle per loop, taken on its projection through M.
std::vector<CRect<float>> Rects(const float* M, const Loops& loops)
{
    std::vector<CRect<float>> out;
    std::vector<CPt2D<float>> flat;
    for (const Loop& l : loops) {
        flat.clear();
        for (const CPt3D<float>& p : l) flat.push_back(Project(M, p));
        out.push_back(BoundingRect<float>(flat.data(), static_cast<int>(flat.size())));
    }
    return out;
}

// Reorders the loops of an offset section (with their face lists and
// rectangles) so that loop i is the one whose rectangle overlaps output
// loop i's the most.
void MatchLoops(const std::vector<CRect<float>>& out, Loops* loops, std::vector<std::vector<int>>* faces,
                std::vector<CRect<float>>* rects)
{
    // Greedy: output loop i takes, among loops j from i up, the best score, overlap area over the
    // sum of both areas, which runs from 0 to 0.5 for identical rectangles. Ties and no overlap
    // keep the earliest candidate, and only the first min(out, loops) positions are placed.
    const std::size_t count = std::min(out.size(), loops->size());
    for (std::size_t i = 0; i < count; ++i) {
        const CRect<float>& ro = out[i];
        double best = -1;
        std::size_t bj = i;
        for (std::size_t j = i; j < loops->size(); ++j) {
            const CRect<float>& rs = (*rects)[j];
            const float l = std::max(rs.left, ro.left), t = std::max(rs.top, ro.top);
            const float r = std::min(rs.right, ro.right), b = std::min(rs.bottom, ro.bottom);
            double score = 0;
            if (l < r && t < b) {
                const double sum = static_cast<double>(rs.Area()) + static_cast<double>(ro.Area());
                score = sum > 0 ? static_cast<double>((r - l) * (b - t)) / sum : 0;
            }
            if (score > best) {
                best = score;
                bj = j;
            }
        }
        std::swap((*loops)[i], (*loops)[bj]);
        std::swap((*faces)[i], (*faces)[bj]);
        std::swap((*rects)[i], (*rects)[bj]);
    }
}

// Reverses each loop whose normal points against n, so all loops wind the same way about n.
void Orient(const CPt3D<float>& n, Loops* loops)
{
    for (Loop& l : *loops)
        if (DotProduct(NormalVector(l.data(), static_cast<int>(l.size())), n) < 0)
            std::reverse(l.begin(), l.end());
}

} // namespace

bool CMesh<float>::Split(const CPt3D<float>& normal, const CPt3D<float>& point, double bandWidth,
                         bool selection, const CPt3D<float>* outline, int outlineCount,
                         std::vector<float>* upper, std::vector<float>* lower, Loops* loops) const
{
    upper->clear();
    lower->clear();
    // NaN, infinite, zero or negative widths fail at once.
    if (!(bandWidth > 0) || !std::isfinite(bandWidth)) return false;

    CPt3D<float> n = normal;
    n.Normalize();
    // The outer planes sit at point ± n·h with h half the width: a band of 2 puts them one unit
    // either side.
    const float h = static_cast<float>(0.5 * bandWidth);
    const CPt3D<float> upPt(point.x + n.x * h, point.y + n.y * h, point.z + n.z * h);
    const CPt3D<float> lowPt(point.x - n.x * h, point.y - n.y * h, point.z - n.z * h);

    std::vector<char> upSigns, lowSigns, midSigns;
    Loops upLoops, lowLoops;
    std::vector<std::vector<int>> scratchEdges, upFaces, lowFaces, midFaces;
    // The mesh is sectioned at the upper, lower and middle planes; all three must succeed and give
    // the same number of loops, and the middle section needs at least one.
    if (!SplitVtx_PL(normal, upPt, selection, outline, outlineCount, &upSigns, &upLoops, &scratchEdges,
                     &upFaces) ||
        !SplitVtx_PL(normal, lowPt, selection, outline, outlineCount, &lowSigns, &lowLoops, &scratchEdges,
                     &lowFaces) ||
        !SplitVtx_PL(normal, point, selection, outline, outlineCount, &midSigns, loops, &scratchEdges,
                     &midFaces))
        return false;
    if (loops->empty() || upLoops.size() != loops->size() || lowLoops.size() != loops->size()) return false;

    // M turns n onto +z.
    CPt3D<float> k(n.y, -n.x, 0);
    const double kl = k.Norm();
    k.Normalize();
    // k = n × z is the rotation axis and atan2(|k|, n.z) the angle from n to +z: n = (1, 0, 0)
    // gives axis (0, -1, 0) and angle π/2.
    const double angle = (kl == 0 && n.z == 0) ? 0.0 : std::atan2(kl, static_cast<double>(n.z));
    float M[9];
    AxisRotationMat<float>(k, angle, M);

    std::vector<std::vector<CPt2D<float>>> flat;
    double zSum = 0;
    std::size_t zCount = 0;
    for (const Loop& l : *loops) {
        flat.emplace_back();
        for (const CPt3D<float>& p : l) {
            flat.back().push_back(Project(M, p));
            // The third row is each point's depth along n; their mean is the depth at which the
            // shrunk outlines return to 3D.
            zSum += static_cast<float>(static_cast<double>(M[6]) * p.x + static_cast<double>(M[7]) * p.y +
                                       static_cast<double>(M[8]) * p.z);
            ++zCount;
        }
    }
    const float zMean = zCount > 0 ? static_cast<float>(zSum / static_cast<double>(zCount)) : 0.0f;
    std::vector<CRing2D<float>> regions;
    // The flattened middle loops are built into rings, each an outer rim with its holes.
    GenerateRing<float>(&flat, &regions, nullptr);
    if (regions.empty()) return false;

    bool shrunk = false;
    std::vector<CRing2D<float>> scratch;
    for (CRing2D<float>& r : regions) {
        // Each ring shrinks by the full band width, and the result is kept only if it is still one
        // ring with the same number of holes; otherwise the ring keeps its size. At least one ring
        // must shrink.
        if (r.Deflate(static_cast<float>(bandWidth), &scratch) == 1 &&
            scratch[0].CountIRim() == r.CountIRim()) {
            std::swap(r, scratch[0]);
            shrunk = true;
        }
    }
    if (!shrunk) return false;

    std::vector<float> slab;
    std::vector<int> degenerate;
    // The upper cut fills upper and the lower cut fills lower; the other side of each cut goes to
    // slab, which nothing reads afterwards. Degenerate faces are handled only when both sides of
    // that cut received triangles.
    SplitFace(upSigns, upLoops, upFaces, upper, &slab, &degenerate);
    if (!degenerate.empty() && !upper->empty() && !slab.empty())
        DegenerateFace(upSigns, degenerate, upper, &slab);
    SplitFace(lowSigns, lowLoops, lowFaces, &slab, lower, &degenerate);
    if (!degenerate.empty() && !lower->empty() && !slab.empty())
        DegenerateFace(lowSigns, degenerate, &slab, lower);

    float Minv[9];
    if (!MatInverse<float>(M, Minv, 3)) return false;
    // From here loops holds the shrunk rims in 3D, each outer rim followed by its holes, and outer
    // flags them index for index.
    loops->clear();
    std::vector<char> outer;
    auto addRim = [&](const std::vector<CPt2D<float>>& rim, bool isOuter) {
        Loop l;
        l.reserve(rim.size());
        for (const CPt2D<float>& q : rim) {
            const double v[3] = {q.x, q.y, zMean};
            l.emplace_back(static_cast<float>(Minv[0] * v[0] + Minv[1] * v[1] + Minv[2] * v[2]),
                           static_cast<float>(Minv[3] * v[0] + Minv[4] * v[1] + Minv[5] * v[2]),
                           static_cast<float>(Minv[6] * v[0] + Minv[7] * v[1] + Minv[8] * v[2]));
        }
        loops->push_back(std::move(l));
        outer.push_back(isOuter ? 1 : 0);
    };
    for (const CRing2D<float>& r : regions) {
        addRim(r.ORim(), true);
        for (int i = 0; i < r.CountIRim(); ++i) addRim(r.IRim(i), false);
    }

    const std::vector<CRect<float>> outRects = Rects(M, *loops);
    std::vector<CRect<float>> upRects = Rects(M, upLoops), lowRects = Rects(M, lowLoops);
    // Section loops are reordered so each lines up by index with the shrunk rim it overlaps most,
    // then every loop is wound about n.
    MatchLoops(outRects, &upLoops, &upFaces, &upRects);
    MatchLoops(outRects, &lowLoops, &lowFaces, &lowRects);
    Orient(n, loops);
    Orient(n, &upLoops);
    Orient(n, &lowLoops);

    Loop dense;
    for (Loop& l : *loops) {
        // Each rim is densified with bandWidth passed as the spacing parameter before bridging.
        DensifyLoop3D(l.data(), static_cast<int>(l.size()), &dense, bandWidth);
        l.swap(dense);
    }

    std::vector<int> tris;
    for (int side = 0; side < 2; ++side) {
        const Loops& sideLoops = side == 0 ? upLoops : lowLoops;
        std::vector<float>* soup = side == 0 ? upper : lower;
        // Section loop i is bridged to rim i by a strip of triangles; pairs beyond the shorter
        // list, empty loops and strips that give no triangles add nothing.
        for (std::size_t i = 0; i < sideLoops.size() && i < loops->size(); ++i) {
            const Loop& a = sideLoops[i];
            const Loop& b = (*loops)[i];
            if (a.empty() || b.empty()) continue;
            if (TriangulateBand<float>(a.data(), static_cast<int>(a.size()), b.data(),
                                       static_cast<int>(b.size()), true, &tris) == 0)
                continue;
            // Reversing the flat index list flips every triangle's corner order, (0, 1, 2), (3, 4,
            // 5) becoming (5, 4, 3), (2, 1, 0); upper strips on outer rims and lower strips on
            // holes are flipped.
            if ((side == 0 && outer[i]) || (side == 1 && !outer[i])) std::reverse(tris.begin(), tris.end());
            // Indices below a.size() name section corners, the rest rim corners offset by
            // a.size().
            for (const int t : tris) {
                const CPt3D<float>& p = static_cast<std::size_t>(t) < a.size()
                                            ? a[static_cast<std::size_t>(t)]
                                            : b[static_cast<std::size_t>(t) - a.size()];
                soup->insert(soup->end(), {p.x, p.y, p.z});
            }
        }
    }
    // Succeeds only when both pieces received triangles.
    return !upper->empty() && !lower->empty();
}

} // namespace VOQ
