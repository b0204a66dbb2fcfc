// Curves shifted along their vertex normals and the cutting of the band
// between an outline and its shifted copy into rims; CRing2D<T>::GenIRim
// (Ring2D.h) builds inner rims with them. Instances: int, float, double
// (computed points truncated toward zero for int, rounded for float).
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

// Moves every vertex of the polyline pts[0..n-1] by a distance along its
// normal: the chord between its neighbours turned by a quarter turn, +pi/2
// ((v.y, -v.x) for the chord v) or -pi/2 when turn_negative. An open curve
// takes the normal of its first and last edge at its ends. With m > 1
// distances the distance is interpolated linearly along the vertex index.
// A vertex whose neighbours coincide writes nothing; a moved point whose
// nearest input vertex is not its own or an index neighbour is left out;
// self-crossing loops of the result are removed. *out is cleared first.
// Returns the number of points written (0 for n < 2 or m < 1).
template <class T>
int ShiftCurve(const CPt2D<T>* pts, int n, bool closed, const T* dist, int m, bool turn_negative,
               std::vector<CPt2D<T>>* out);

// Cuts the closed band *band (consumed) into rims, written to *rims (cleared
// first) in ascending bounding-box area. near lists the ascending indices k
// of band segments k -> k + 1 that pass close to the outline; their starts
// and ends are paired nearest first into intervals, crossing intervals are
// dropped, and every interval but the last whose ends lie at most width
// apart is cut out as a rim (when it spans at least 3 points). The rest of
// the band is the last rim. Self-crossing loops are removed and rims of fewer
// than 3 points dropped. Returns the number of rims.
template <class T>
int CutBandRims(std::vector<CPt2D<T>>* band, const std::vector<int>& near,
                std::vector<std::vector<CPt2D<T>>>* rims, T width);

} // namespace VOQ
