/*
 * Exports the face list in passes. The first marks used vertices and kept faces and counts
 * triangles and polygons to reserve space. The second builds the shapes. Then finite vertices no
 * face uses become points, and colours follow in point, triangle, polygon order. FaceFinite's
 * corner test serves both the export and the count.
 */
#include "voq/figure/detail/FaceList.h"

#include <cmath>

namespace VOQ {
namespace detail {

namespace {

inline bool Finite(const CPt3D<float>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool FaceFinite(const std::vector<CPt3D<float>>& vtx, const SFaceList& faces, size_t f)
{
    // A face with no indices has no corner to fail and counts as finite.
    for (size_t k = faces.start[f]; k < faces.start[f + 1]; ++k)
        if (!Finite(vtx[static_cast<size_t>(faces.idx[k])])) return false;
    return true;
}

} // namespace

size_t CountNonFinite(const std::vector<CPt3D<float>>& vtx, const SFaceList& faces)
{
    size_t n = 0;
    for (size_t f = 0; f < faces.Count(); ++f) n += FaceFinite(vtx, faces, f) ? 0 : 1;
    return n;
}

void ExportFaces(const std::vector<CPt3D<float>>& vtx, const std::vector<SColor>& vtxColor,
                 const std::vector<SColor>& faceColor, const SFaceList& faces,
                 std::vector<CPt3D<float>>* points, std::vector<CTri3D<float>>* tris,
                 std::vector<CPoly3D<float>>* polys, std::vector<SColor>* colors)
{
    if (points) points->clear();
    if (tris) tris->clear();
    if (polys) polys->clear();
    if (colors) colors->clear();
    // A null output still leaves the others emptied, but nothing is written.
    if (!points || !tris || !polys || !colors) return;

    const SColor white(255, 255, 255);
    const size_t nFace = faces.Count();
    std::vector<bool> used(vtx.size(), false);
    std::vector<bool> keep(nFace);
    size_t nTri = 0, nPoly = 0;
    for (size_t f = 0; f < nFace; ++f) {
        // Vertices of dropped non-finite faces are marked too, so their finite corners never turn
        // up as loose points.
        for (size_t k = faces.start[f]; k < faces.start[f + 1]; ++k)
            used[static_cast<size_t>(faces.idx[k])] = true;
        keep[f] = FaceFinite(vtx, faces, f);
        // Every kept face of a size other than 3 counts as a polygon.
        if (keep[f]) (faces.Size(f) == 3 ? nTri : nPoly) += 1;
    }
    tris->reserve(nTri);
    polys->reserve(nPoly);
    for (size_t f = 0; f < nFace; ++f) {
        if (!keep[f]) continue;
        const int* id = faces.idx.data() + faces.start[f];
        const size_t n = faces.Size(f);
        if (n == 3) {
            tris->emplace_back();
            for (int c = 0; c < 3; ++c) tris->back()[c] = vtx[static_cast<size_t>(id[c])];
        } else {
            polys->emplace_back();
            std::vector<CPt3D<float>>& v = polys->back().VtxVec();
            v.reserve(n);
            for (size_t k = 0; k < n; ++k) v.push_back(vtx[static_cast<size_t>(id[k])]);
        }
    }

    const bool byFace = !faceColor.empty();
    const bool byVtx = !vtxColor.empty();
    for (size_t i = 0; i < vtx.size(); ++i) {
        // A colour is pushed per point only when colours exist at all, so colours stay aligned
        // with points.
        if (used[i] || !Finite(vtx[i])) continue;
        points->push_back(vtx[i]);
        if (byVtx)
            colors->push_back(vtxColor[i]);
        else if (byFace)
            colors->push_back(white);
    }
    if (!byFace && !byVtx) return;
    colors->reserve(colors->size() + 3 * nTri);
    // Pass 0 takes triangles and pass 1 polygons, matching tris then polys even where the file
    // interleaves them. Faces quad, triangle give the triangle's 3 colours, then the quad's 4.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t f = 0; f < nFace; ++f) {
            if (!keep[f] || (faces.Size(f) == 3) != (pass == 0)) continue;
            for (size_t k = faces.start[f]; k < faces.start[f + 1]; ++k)
                colors->push_back(byFace ? faceColor[f] : vtxColor[static_cast<size_t>(faces.idx[k])]);
        }
    }
}

} // namespace detail
} // namespace VOQ
