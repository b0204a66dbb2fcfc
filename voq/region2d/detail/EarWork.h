// The work of the region triangulation (the joining of its rims, its ear
// clipping), for tests and benchmarks that compare it between inputs;
// nothing in the library reads it.
#pragma once

#include <cstdint>

namespace VOQ::detail {

// The ear tests that TriangulatePolygon (and so the region triangulation,
// every clipping it tries) has made on this thread since it began: a
// number that does not depend on the machine.
std::uint64_t EarTests();

// The pairs of points that CombineRim_Algo1 (and so CombineRim and the
// region triangulation) has weighed on this thread since it began, where
// it joins many holes: pairs near the least distance between the polygon
// and the rims left, pass after pass.
std::uint64_t JoinPairs();

// The joinings by CombineRim_Algo2 on this thread since it began that found
// the rims crowded in a few even cells and cut cells at the points' ranks.
std::uint64_t RankedRayJoins();

} // namespace VOQ::detail
