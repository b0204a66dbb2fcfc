// Private helper shared by the shapes' SnapPoint; not part of the public
// interface.
#pragma once

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {
namespace detail {

// The distance from pt to the nearest of the n >= 1 candidates (the first of
// equals), which goes to snap when snap is not null.
inline double SnapToNearest(const CPt2D<double>& pt, const CPt2D<double>* cand, int n, CPt2D<double>* snap)
{
    int best = 0;
    double bestDist = Distance(pt, cand[0]);
    for (int i = 1; i < n; ++i) {
        const double d = Distance(pt, cand[i]);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    if (snap) *snap = cand[best];
    return bestDist;
}

} // namespace detail
} // namespace VOQ
