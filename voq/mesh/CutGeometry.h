// Small polyline helpers of the mesh cuts: the band between two outlines,
// loop densification, a loop-in-outline test in 3D and the point of a
// polyline at a distance along a direction.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Triangulates the band between polyline a (na points) and polyline b (nb
// points; not empty when a is not): every point of a is matched with its
// nearest point of b (on an open band the ends with the ends), and each
// segment of a gets one triangle with two points of a, each step along b
// one with two points of b. tris is cleared and receives three indices per
// triangle, 0 .. na - 1 naming points of a and na .. na + nb - 1 points of b.
// Returns the triangle count. Instance: float.
template <class T>
int TriangulateBand(const CPt3D<T>* a, int na, const CPt3D<T>* b, int nb, bool closed,
                    std::vector<int>* tris);

// The closed loop of n (>= 1) points with every segment cut into equal
// pieces of about step (one piece below 1.5 steps), into out (cleared
// first). A step that is not above 0 or not finite leaves out empty.
void DensifyLoop3D(const CPt3D<float>* pts, int n, std::vector<CPt3D<float>>* out, double step);

// PolyInPolygon<float> of the loop against the outline, both projected onto
// the main coordinate plane of the outline's Newell normal ((x, y) for a
// zero normal): 1 when the loop lies inside the outline.
int PolyInPolygon3D(const CPt3D<float>* loop, int n, bool closed, const CPt3D<float>* outline, int m);

// The point of the polyline (n points) whose distance from the first point,
// measured along dir (normalised when not zero), is dist: forward for dist
// >= 0, from the far end backward (over the closing step) for dist < 0.
// Writes it to out and returns the index r of the segment (r, r + 1 mod n)
// that holds it; -1 when no point reaches the distance.
int PtAtDist(const CPt3D<float>* pts, int n, const CPt3D<float>& dir, CPt3D<float>* out, double dist);

} // namespace VOQ
