// Polylines from arcs, and cutting paths with gaps and leads.
//
// Angles are radians. Every rotation is CPt2D::Rotate: a positive angle turns
// counter-clockwise on the y-down display; quarter turns are exact. Outputs
// are cleared first unless said otherwise.
//
// Segment counts are capped at kArcSegmentsPerTurn a turn and at
// kMaxArcSegments in all, and a sweep or radius that is not a number gives no
// inner vertices, so degenerate input always ends with a bounded output.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

// Largest segment count ArcSegmentCount returns.
constexpr int kMaxArcSegments = 1000000;

// Most segments ArcSegmentCount gives a whole turn, whatever the radius: a
// chord of a 10,000th of a turn lies within r (1 - cos(pi / 10000)), less
// than 5e-8 of the radius, of its arc. More points would change nothing one
// can see or measure, only the cost of every outline made from the arc
// (from a radius of about 160,000 on, where 100 units of length would ask
// for more).
constexpr int kArcSegmentsPerTurn = 10000;

// Segments for an arc of sweep a and radius b: the ceiling of
// max(|a| * 360 / (2 pi), |a| * b / 100), one segment per degree or per 100
// units of length, whichever gives more, but no more than kArcSegmentsPerTurn
// a turn of the sweep. 0 for a sweep of 0 or a value that is not a number; at
// most kMaxArcSegments.
int ArcSegmentCount(double a, double b);

// Vertices of an elliptic arc about c with the major-axis vector v (from the
// centre to the end of the major axis), minor/major ratio q, from parameter
// start to parameter end (the sweep end - start reduced into [0, 2 pi)).
// Point k lies at c + v cos t + q (v.y, -v.x) sin t; ArcSegmentCount(sweep,
// |v|) + 1 points. A sweep of 0 leaves *out as it was.
template <class T>
void EllipseArc(const CPt2D<T>& c, const CPt2D<T>& v, double q, double start, double end,
                std::vector<CPt2D<T>>* out);

// The circular arc about c from p0 through pm to p1: the inner vertices
// followed by p1 (p0 is not written). pm picks the way round: the arc keeps pm
// on its side of the chord. Returns the number of points written.
// Instance: double.
template <class T>
int GenArcVertex(const CPt2D<T>& c, const CPt2D<T>& p0, const CPt2D<T>& pm, const CPt2D<T>& p1,
                 std::vector<CPt2D<T>>* out);

// Inner vertices of the arc from p1 to p2 given by a DXF bulge (the tangent
// of a quarter of the included angle; positive turns counter-clockwise on the
// display). Returns their number; 0 for a bulge of 0, equal points or an arc
// too short for more than one segment. Instance: double.
template <class T>
int GenBulgeVertex(const CPt2D<T>& p1, const CPt2D<T>& p2, double bulge, std::vector<CPt2D<T>>* out);

// A closed outline with one bulge per vertex (the arc from vertex i to vertex
// i + 1, the last one closing to vertex 0) turned into a polyline: every
// vertex followed by its arc's inner vertices. Returns the point count; 0 with
// *out cleared when the two vectors differ in size or are empty.
template <class T>
int GenBulgeVertex(const std::vector<CPt2D<T>>& pts, const std::vector<double>& bulges,
                   std::vector<CPt2D<T>>* out);

// Breaks the closed polygon pts[0..n-1] into open cut pieces separated by
// gaps of length gap, so that no run is longer than maxRun (an edge longer
// than gap + maxRun gets the fewest gaps that do that; a shorter edge that
// continues a nearly straight run longer than gap + maxRun gets one gap in
// its middle). At every gap a lead-out stroke ends the piece before it and a
// lead-in stroke starts the piece after it, both on the side chosen by
// outside (outside the polygon when set, inside when clear); a length <= 0
// means no stroke. An edge that would need more than a million gaps, or whose
// length is not a finite number, is left whole. The first piece runs across
// vertex 0. Returns the number
// of pieces, 0 (no output) when gap or maxRun <= 0, when n < 1 or when no gap
// was placed. Instance: double.
template <class T>
int OpenPolygon(const CPt2D<T>* pts, int n, double gap, double maxRun, bool outside, double leadIn,
                double leadOut, std::vector<std::vector<CPt2D<T>>>* out);

// Lead-in and lead-out points at the first vertex S of the closed polygon:
// the lead-in point on the incoming edge, the lead-out point on the outgoing
// edge, each at its length from S and turned a third of the corner's angle
// into the corner; when that does not put every lead of positive length
// outside (outside set) or inside (outside clear) the polygon, the reflex
// side of the corner is tried. True with both points written; false, nothing
// written, when both lengths are <= 0, n < 1, S has no distinct neighbours
// or neither placement fits. Instance: double.
template <class T>
bool GenLeadIO(const CPt2D<T>* pts, int n, bool outside, double leadIn, double leadOut, CPt2D<T>* in,
               CPt2D<T>* outPt);

} // namespace VOQ
