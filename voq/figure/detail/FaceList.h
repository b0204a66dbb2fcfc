// Indexed faces as the model readers keep them, and their export into the
// loose points, triangles, polygons and colours the figure builder takes.
#pragma once

#include <cstddef>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/geometry3d/Poly3D.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/geometry3d/Tri3D.h"

namespace VOQ {
namespace detail {

// Face f uses idx[start[f] .. start[f + 1]); every index is a valid vertex.
struct SFaceList {
    std::vector<int> idx;
    std::vector<size_t> start = std::vector<size_t>(1, 0);

    size_t Count() const { return start.size() - 1; }
    size_t Size(size_t f) const { return start[f + 1] - start[f]; }
    void Clear()
    {
        idx.clear();
        start.assign(1, 0);
    }
    // Closes the face made of the indices appended since the last one.
    void Close() { start.push_back(idx.size()); }
    // Drops the indices appended since the last closed face.
    void Discard() { idx.resize(start.back()); }
    size_t Open() const { return idx.size() - start.back(); }
};

// Number of faces with a corner whose coordinates are not all finite.
size_t CountNonFinite(const std::vector<CPt3D<float>>& vtx, const SFaceList& faces);

// Faces of 3 vertices as triangles and longer ones as polygons, in order,
// faces with a non-finite corner left out; vertices no face uses (finite
// ones) as points. Colours follow points, triangle corners, polygon
// corners: with faceColor (one a face) every corner takes its face's colour
// and points their vertex colour or white; otherwise with vtxColor (one a
// vertex) each vertex its own; otherwise none. Outputs emptied first.
void ExportFaces(const std::vector<CPt3D<float>>& vtx, const std::vector<SColor>& vtxColor,
                 const std::vector<SColor>& faceColor, const SFaceList& faces,
                 std::vector<CPt3D<float>>* points, std::vector<CTri3D<float>>* tris,
                 std::vector<CPoly3D<float>>* polys, std::vector<SColor>* colors);

} // namespace detail
} // namespace VOQ
