// The copy finding behind the DXF reader's parts (an outline drawn twice on
// a layer bounds its region once), with a count of its work, so tests can
// hold the work to its bound. Defined in DxfParts.cpp; not part of the
// public interface.
#pragma once

#include <cstddef>
#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {
namespace detail {

// The work of one search.
struct SCopyWork {
    long long pointVisits = 0; // points read: to find a reading, to hash it and to compare two
    int sortedRuns = 0;        // runs of one hash too many for the scan, sorted instead
};

// Where each outline first appears: for every outline, the index of the
// first one (in order) that runs through the same points in the same cyclic
// order, from any start and either way round; its own index when none before
// it does. -0.0 equals +0.0; a point that is not a number equals nothing,
// so an outline with one is a copy of none. *work (may be null) receives
// what the search did; it grows about as the points times the log of the
// outlines, whatever the outlines' hashes.
std::vector<size_t> FirstCopies(const std::vector<std::vector<CPt2D<double>>>& loops,
                                SCopyWork* work = nullptr);

} // namespace detail
} // namespace VOQ
