// The floating-point polygon clipper of the region code: booleans of closed
// paths, clipping of open paths, offsets and simplification.
//
// Coordinates are doubles. A clipper keeps p decimal places (its precision,
// held to -8..8): every coordinate is scaled by 10^p and rounded to a 64-bit
// integer before it is clipped, and results are scaled back by dividing by
// 10^p. A coordinate that is not finite or whose scaled value leaves the
// engine's range (about 4.6e18) makes the clipper fail: Execute returns false
// with empty results until Clear. ClipPrecision gives the precision rule that
// every caller of the region code applies.
//
// Results are geometry, not copies: a result path may start anywhere and run
// either way. Closed results follow the engine's convention that holes run
// against their outer boundaries.
#pragma once

#include <cstdint>
#include <memory>

#include "voq/region2d/ClipPath.h"

namespace VOQ {

enum class ClipType { Intersection, Union, Difference, Xor };
enum class FillRule { EvenOdd, NonZero, Positive, Negative };
enum class JoinType { Square, Round, Miter };
enum class EndType { Polygon, Joined, Butt, Square, Round };

// Decimal places for coordinates whose largest magnitude is m:
// log10(1e12 / m) truncated toward zero and held to -8..8; 2 when m is not
// greater than 0 (or not a number). So coordinates up to 1e4 keep 8 places
// and each further factor of ten costs one.
int ClipPrecision(double m);

class ClipperD {
public:
    // precision: decimal places, held to -8..8.
    explicit ClipperD(int precision = 2);
    ~ClipperD();
    ClipperD(const ClipperD&) = delete;
    ClipperD& operator=(const ClipperD&) = delete;

    int Precision() const { return m_prec; }

    // Closed subject paths, open subject paths (polylines) and closed clip
    // paths. Paths that cannot bound anything (a closed path of fewer than
    // three distinct points, an open path of fewer than two) are ignored.
    void AddSubject(const PathsD& paths);
    void AddOpenSubject(const PathsD& paths);
    void AddClip(const PathsD& paths);

    // Runs the boolean of the subjects against the clips under the fill rule
    // (the same rule for both). The outputs are cleared first; the closed
    // result receives the closed paths, the open result the pieces of the open
    // subjects. The paths stay added, so one clipper serves several
    // executions. Returns false, with empty outputs, when a coordinate was out
    // of range or the engine failed.
    bool Execute(ClipType ct, FillRule fr, PathsD& closed);
    bool Execute(ClipType ct, FillRule fr, PathsD& closed, PathsD& open);

    // Removes every path and the failure state.
    void Clear();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_prec;
    double m_scale;
};

// Offsets the paths by delta (outward for delta > 0 on closed polygons) at
// the given precision. Square joins cut convex corners off at distance
// |delta| from the vertex; miter joins are held to miter_limit times |delta|;
// round joins deviate at most arc_tolerance from the arc (0 picks a default).
// With square or miter joins a closed polygon of one distinct point grows
// into the square of half side delta around it, one of two distinct points
// into the band of half width delta around the segment, its ends squared off
// at distance delta; inward they leave nothing.
// The result is empty on failure (a coordinate out of range).
PathsD InflatePaths(const PathsD& paths, double delta, JoinType jt, EndType et, double miter_limit = 2.0,
                    int precision = 2, double arc_tolerance = 0.0);

// Removes vertices that lie closer than epsilon to the line through their
// neighbours, the nearest first, until none is left closer. Open paths keep
// their two ends; a closed path keeps at least three vertices, an open one at
// least two. Paths are otherwise kept as given (count and order).
PathsD SimplifyPaths(const PathsD& paths, double epsilon, bool is_closed_path = true);

} // namespace VOQ
