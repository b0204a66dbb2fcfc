// Rigid registration of point clouds: the closed-form least-squares fit of
// paired points and the iterative-closest-point alignment of two clouds.
//
// A rigid transform is a rotation R of nine values (3 x 3, row-major) and a
// translation T of three values; it maps a point p to R p + T:
//   x' = R[0] x + R[1] y + R[2] z + T[0]
//   y' = R[3] x + R[4] y + R[5] z + T[1]
//   z' = R[6] x + R[7] y + R[8] z + T[2]
// Points, R and T are float; sums, distances and error measures are double.
// Neither function throws: failures of the numerical routines are caught and
// returned as failure.
#pragma once

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Least-squares rigid transform with b[i] ~ R a[i] + T over the n pairs
// (a[i], b[i]), always a proper rotation (determinant +1, also for flat or
// collinear sets). Returns false, R and T untouched, when n < 3 or the
// singular value decomposition fails. Instance: <float, float>.
template <class T, class U> bool PtcCalcRT(const CPt3D<T>* a, const CPt3D<T>* b, int n, U* R, U* Tr);

// Aligns the source cloud (n points) onto the target cloud (m points) by
// iterative closest points. A k-d tree is built once over the larger cloud
// (over the target when n == m); the other cloud is copied and moved.
//   bSurface false: each moving point is matched to its nearest tree point;
//            true:  to its orthogonal foot on the plane through its three
//                   nearest tree points (the nearest point when these three
//                   span no plane).
//   fraction: with 0 < fraction < 1 only the pairs whose squared distance is
//            at most the fraction's percentile (from a 1000-bin histogram)
//            take part in each fit; otherwise every pair does.
// Iterates at most 100 times, while the mean squared pair distance drops by
// more than 0.0001 of its value; a step that does not lower it is rejected
// and ends the run.
// Returns the final mean squared distance (>= 0) with R, T mapping the source
// onto the target (target ~ R source + T). Returns -1.0 when the smaller cloud
// has fewer than 3 points (R identity, T zero), or when an iteration keeps no
// pair or its fit fails (R, T then hold the last accepted transform from the
// moving cloud to the tree cloud), and when its buffers cannot be allocated
// ("[PtcICP] Insufficient memory."). Instance: <float, float>.
template <class T, class U>
double PtcICP(const CPt3D<T>* pSrc, int n, const CPt3D<T>* pDst, int m, bool bSurface, double fraction, U* R,
              U* Tr);

} // namespace VOQ
