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
    bool hulls = false;       // the index made its nodes' hulls
    bool holes = false;       // and their holes
};

// RemoveIntsec; *work (may be null) receives what the search did. The index
// makes its hulls when the searches by boxes alone run long on the whole
// (more than about 4 nodes a level each, beyond 8 n), its holes when the
// searches by hulls still do (beyond 2 n more), or both with hullsAtOnce
// before the first search (so that tests reach the search by hulls and
// holes on any outline). Instances: int, float, double.
template <class T>
bool RemoveSelfCrossings(std::vector<CPt2D<T>>* pts, bool closed, SSelfCrossingWork* work,
                         bool hullsAtOnce = false);

} // namespace detail
} // namespace VOQ
