// A bounding-box tree over the triangles of a soup, for casting many
// segments against the same soup. Internal to the geometry sources.
//
// A query yields exactly the triangles whose extent does not miss the
// segment's: on no axis do all three corners lie strictly below the
// segment's smaller or strictly above its larger coordinate. That is the
// test a plain scan applies before any plane arithmetic, so a caller that
// sorts its crossings gets the scan's result in a fraction of the time.
#pragma once

#include <utility>
#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {
namespace detail {

class CTriBoxTree {
public:
    // Indexes the whole triangles of the count floats (nine a triangle). The
    // soup must outlive the tree and stay unchanged. Throws std::bad_alloc.
    CTriBoxTree(const float* soup, int count);

    // The distinct points where the segment meets the triangles
    // (IntsecSegPy codes above 0), sorted by CPt3D::operator< and reduced
    // where exactly equal, into *hits (cleared first). Returns their number.
    int IntsecSeg(const CPt3D<float> seg[2], std::vector<CPt3D<float>>* hits) const;

private:
    struct SNode {
        float lo[3], hi[3];
        int first, count; // leaf: range of m_order; inner: count 0
        int left, right;
    };
    const float* m_soup;
    std::vector<int> m_order;   // triangle indices, leaves' ranges
    std::vector<float> m_box;   // lo[3], hi[3] a triangle, in m_order's order
    std::vector<SNode> m_nodes; // m_nodes[0] is the root
    std::vector<int> m_loose;   // triangles with a NaN corner: always tested
};

// True when, on some axis, all three corners of the triangle (nine floats)
// lie strictly below lo or strictly above hi (a NaN corner is neither).
bool TriMissesExtent(const float* tri, const float lo[3], const float hi[3]);
// Cuts the segment with triangle t of the soup and appends (t, crossing) to
// *found for a positive IntsecSegPy code (a crossing with a NaN coordinate
// is dropped).
void CutSegTri(const CPt3D<float> seg[2], const float* soup, int t,
               std::vector<std::pair<int, CPt3D<float>>>* found);
// Sorts the crossings by point, then by triangle, and writes the distinct
// points to *hits (cleared first). Returns their number.
int FinishSegHits(std::vector<std::pair<int, CPt3D<float>>>* found, std::vector<CPt3D<float>>* hits);

} // namespace detail
} // namespace VOQ
