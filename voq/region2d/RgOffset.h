// Offset of one polygon by a distance through the clipping adapter, with
// square joins. The region members built on it (CRing2D<T>::GenORim, Inflate,
// Deflate, GenIRim) are declared in Ring2D.h.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

// Offsets the closed polygon pts[0..n-1] outward (delta > 0) or inward
// (delta < 0) and writes the pieces to *out (cleared first), largest first.
// Each piece keeps only its points strictly outside (delta > 0) or strictly
// inside (delta < 0) the input; pieces left with fewer than 3 points, and
// pieces below a thousandth of the input's area together with every smaller
// one, are dropped. Int results are truncated toward zero, float ones
// rounded. Returns the number of pieces; 0 when nothing is left.
// Instances: int, float, double.
template <class T>
int InflatePolygon(const CPt2D<T>* pts, int n, T delta, std::vector<std::vector<CPt2D<T>>>* out);

} // namespace VOQ
