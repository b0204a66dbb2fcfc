// The loop removal behind RemoveIntsec, with the counts of its search, so
// tests can hold the work to its bound. Internal to the geometry sources.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {
namespace detail {

// The work of one removal.
struct SSelfCrossingWork {
    long long pairTests = 0;  // edge pairs handed to the crossing test
    long long nodeVisits = 0; // nodes of the edge index entered
    bool indexed = false;     // the edge index decided (else the plain scan)
};

// RemoveIntsec; *work (may be null) receives what the search did.
// Instances: int, float, double.
template <class T> bool RemoveSelfCrossings(std::vector<CPt2D<T>>* pts, bool closed, SSelfCrossingWork* work);

} // namespace detail
} // namespace VOQ
