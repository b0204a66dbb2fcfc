// Ear-clipping triangulation of simple polygons and of regions with holes.
//
// TriangulatePolygon cuts the smallest ear first: every vertex that is
// currently an ear waits in a queue under its key, the sum of the squared
// side lengths of its ear triangle; the first entry (smallest key, the
// earliest queued among equal keys) is cut, and only its two neighbours are
// tested again. Triangles are written as (previous, ear, next) in the
// polygon's own vertex order, so they keep the polygon's orientation; the
// last three vertices, when left, are written in increasing index order.
// The ear test is TestEar's (below); a vertex that it marks as a spike tip
// in the first pass is removed at once.
//
// Working state of one call (n vertices): the present vertices as a linked
// list, a live mask (0 removed, 1 live, 2 live but marked as a spike tip),
// the ear queue (entries of vertices that are no ear any more are skipped
// when they come up), and cells (about n) in which every edge between
// consecutive present vertices is filed along its length; an ear test reads
// the edges filed where the diagonal runs, so it decides as a scan of all
// edges would, in about constant time for outlines whose edges are short
// against the whole. The cells are even steps of the polygon's box, or,
// where those would gather many points in a cell (corners crowded into a
// small part of the box), bounded at quantiles of the coordinates. The
// edges with an end at a point that many vertices repeat (the corner that
// the bridges of a row of holes all end at) are kept apart under that
// point, ordered by the angle of their line, and a diagonal reads only
// those whose line runs between its ends as seen from there (none where
// it ends at that point). About O(n log n) on large outlines.
//
// Where the clipping runs dry with part of the polygon left (the present
// vertices enclose more than the last three would close), which happens on
// joined regions whose holes touch (a spike left standing hides a corner
// from the ear test, a bridge of zero length), the polygon is clipped once
// more from the start with spikes and repeated points removed as soon as
// the ear test meets them and their neighbours tested again; where that
// too runs dry, every present vertex is tested again and the clipping goes
// on. Where the first clipping leaves nothing, its triangles are the ones
// returned, so outlines that were cut completely keep their triangles.
//
// Arithmetic: cross products, areas and squared lengths are computed in
// double from coordinate differences formed in T (single precision for
// float; 64-bit for int, so far-apart int coordinates cannot wrap).
// u x w = u.x * w.y - u.y * w.x. The orientation sign s (+1 or -1) is the
// sign of Area2 over the polygon (positive counter-clockwise on the y-down
// plane).
//
// Nothing is reported: fewer than three vertices or a zero signed area give
// no triangle; an outline that runs out of ears (self-crossing input) gives
// the triangles cut so far. Instances: int, float, double.
//
// Region members (declared in Ring2D.h):
//   int CRing2D<T>::Triangulate(std::vector<CPt2D<T>>* out) const
//     joins the rims into one polygon (CombineRim) and triangulates it into
//     corner points; returns the triangle count, 0 when the joined polygon
//     is empty (empty or zero-area outer rim, or the joining threw), the
//     rims lie below the resolution of its coordinates (RimsResolved; a
//     float region that only double resolves is cut in double alone), or
//     rims cross (below). The region is the points inside the outer rim and
//     in no hole: a copy of a hole (the same points in the same cyclic
//     order, from any start and either way round) and a hole that lies
//     inside another, each of its points inside that one and clear of its
//     sides (in float and double by more than 32 units in the last place of
//     the holes' largest coordinate) with no side crossing it, leave out
//     nothing more, and where the first triangles do not cover the region
//     (such holes always keep them from it) the region without them is
//     cut, the first of equal copies kept; the holes left out get no
//     entries (rims found to cross, below, come first and give none). A
//     hole inside another that touches it (a point on its side) is kept:
//     no joining covers such a region, which gets no triangles (below).
//     Triangles cover the region once when none turns against the outer
//     rim and their sides, added up as pieces of lines, are the rims'
//     sides, the outer rim as it runs and every hole against it (sides
//     that holes share with the outer rim or with each other cancel
//     there); for an outer rim alone, also when they turn alike, their
//     areas add up to its area, and either the clipping used up the
//     outline (n - 2 triangles for n points) or the sums agree exactly.
//     Where the first triangles do not, and rims are found to cross (two
//     holes overlapping, or a hole reaching out of the outer rim: a
//     crossing clear of the rounding of its sides, with a point beside it
//     inside more holes than outlines), no triangles of the rims' own
//     points cover the region, and there are none. Otherwise the rims are
//     joined by JoinRimsAtTouches, then by it on the region mirrored and
//     turned, and the first triangles that cover the region are taken;
//     where none does (a hole touching the outline in two points cuts the
//     region into pieces, a loop touches itself), the polygon joined by
//     rays is cut piece by piece at the points it passes twice; where that
//     does not either (holes sharing sides with the outline or each other),
//     the region's true boundary (the rims' sides added up) is traced into
//     loops, parts that meet only in points apart, and each part is
//     triangulated on its own. Where rims touch only up to the rounding of
//     their coordinates (a point of one within 8 units in the last place
//     of the largest coordinate of a side of another, as a region turned by
//     any angle has them) and the first joining does not cover the region,
//     the region with those sides split at those points, touching exactly,
//     is cut first, the same way. The first triangles that cover the region
//     are taken, else (float) those of the same region cut in double where
//     they cover it (sides that turn by less than float differences resolve
//     can mislead the ear test), else the first that cover it up to the
//     rounding of its points: their areas add up, none turns against the
//     outer rim, and the sides left over cancel once cut at the ends of
//     others lying off them by no more than 8 units in the last place of
//     the largest coordinate (whole numbers: never; areas that add up
//     alone do not tell, as a triangle across a hole can leave as much of
//     the region bare). Where none do, a region with holes gets no
//     triangles (0), as holes that cross each other or the outline give,
//     and an outline alone the first ones (which cover it only in part or
//     more than once where it crosses itself).
//   int CRing2D<T>::TriangulateIdx(std::vector<CPt2D<int>>* out) const
//     the same triangles as origin entries of the joined polygon (x the rim:
//     0 outer, h + 1 inner rim h; y the vertex in that rim; for triangles
//     of the true boundary's parts, the first rim vertex at that place);
//     returns the number of entries written, three per triangle.
// Both clear *out first.
#pragma once

#include <map>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

// Triangulates the polygon pts[0..n-1] (either orientation). *out is cleared
// and receives three vertex indices per triangle, in cutting order. Returns
// the number of triangles.
template <class T> int TriangulatePolygon(const CPt2D<T>* pts, int n, std::vector<int>* out);

// The same, writing the three corner points of every triangle into *out
// (cleared first). Returns the number of triangles.
template <class T> int TriangulatePolygon(const CPt2D<T>* pts, int n, std::vector<CPt2D<T>>* out);

// Joins the rims of a region into one polygon for TriangulatePolygon, in
// the form of CRing2D::CombineRim (points and their (rim, vertex) origin
// entries, both cleared first; holes turning against the outer rim, two
// repeated points per bridge). Holes are taken in order of their rightmost
// point (largest x first); a ray from it to the right meets the polygon
// built so far, and the bridge goes to the end of the edge it meets or to
// the reflex vertex in view closest in angle to the ray. Where a rim
// touches a side of another in a point that is a vertex of only one of
// them, the side gets that vertex too, so that every touch is a repeated
// point; a bridge to such a point has no length. A hole whose ray meets
// nothing, or with a point that is not a number, is left out; running out
// of memory leaves both outputs empty. About O(n log n) for n points.
void JoinRimsAtTouches(const CRing2D<float>& rg, std::vector<CPt2D<float>>* pts,
                       std::vector<CPt2D<int>>* origin);

// Triangulates the region with its rims joined by JoinRimsAtTouches, and
// where those triangles do not cover the region once, with its rims joined
// as CRing2D::TriangulateIdx joins them, then as it goes on (pieces, the
// true boundary). *out (cleared first) receives the origin entries of the
// triangles' corners, three per triangle, as TriangulateIdx writes them;
// returns their number. *usedUp (when given) is set where a region without
// holes came out of one clipping of its outline as it runs that used up
// every point with none of the triangles turning against it: such triangles
// cover it once (TrianglesCoverRegion holds), as their sides run once each
// way or along the outline; false tells nothing.
int TriangulateByRays(const CRing2D<float>& rg, std::vector<CPt2D<int>>* out, bool* usedUp = nullptr);

// CRing2D<float>::TriangulateIdx of a region flattened from 3D, its points
// rounded to float off the lines they lay on: where its first triangles
// turn against the outer rim somewhere (the ear test misled by sides that
// turn by less than float differences resolve), the same region cut in
// double comes next, before the other joinings, instead of last; and
// where nothing covers it, the region with every side split at the rim
// points within 8 float units in the last place of its largest coordinate
// (rims that touched inside a side, the touch rounded off) is cut the same
// way, its entries naming the region's own points.
int TriangulateFlattenedIdx(const CRing2D<float>& rg, std::vector<CPt2D<int>>* out);

// Whether the triangulation takes the region's rims at the resolution of
// its coordinates: false where more than 64 sides of its rims are shorter
// than the rounding of a difference (in double) at its largest coordinate,
// though far longer than the rounding of their own (a hole, or a pocket of
// the outline, far smaller than the outline and nearer the origin, as a
// circle of radius 1e9 inside one of 1e30). The ear test, forming
// differences with the outline's points, takes such points for one and
// reads them all at every diagonal that reaches them: Triangulate,
// TriangulateIdx, TriangulateByRays and TriangulateFlattenedIdx give no
// triangles for such a region instead. A float region whose rims only
// double resolves is cut in double alone. Always true for int. Instances:
// int, float, double.
template <class T> bool RimsResolved(const CRing2D<T>& rg);

// Whether triangles given as origin entries of rg's rims (three per
// triangle, as TriangulateByRays and TriangulateIdx write them) cover the
// region once, by the test the triangulation makes of its own triangles:
// none turns against the outer rim, and their sides, added up as pieces of
// lines, are the rims' sides, the outer rim as it runs and every hole
// against it.
bool TrianglesCoverRegion(const CRing2D<float>& rg, const std::vector<CPt2D<int>>& tri);

// Previous present vertex of v: the first of v - 1, v - 2, ... (cyclic) whose
// mask is not 0. True when one other than v is found.
bool FindPreNeighbour(const char* mask, int n, int v, int* prev);

// Next present vertex of v: the first of v + 1, v + 2, ... (cyclic) whose
// mask is not 0. True when one other than v is found.
bool FindNextNeighbour(const char* mask, int n, int v, int* next);

// Both present neighbours of v: prev steps back from v - 1 until it is
// present or meets next (= v + 1), then next steps forward from v + 1 until
// it is present or meets prev. v's own mask is not read. True when
// prev != next; fewer than three present vertices give false.
bool FindNeighbour(const char* mask, int n, int v, int* prev, int* next);

// Turn at v with its present neighbours p, q: the sign of
// (P[q] - P[p]) x (P[v] - P[p]); s times the turn is positive at a convex
// corner. A straight vertex lying strictly between p and q counts as +1, a
// collinear one outside them (or without two neighbours) as 0.
template <class T> int VertexTurn(const CPt2D<T>* pts, const char* mask, int n, int v);

// The sides of the corner at a off the line through P[a] and P[c]: *before
// is the first present vertex of a - 1, a - 2, ... off that line (giving up
// on reaching a + 1), *after the first present vertex of a + 1, a + 2, ...
// off it (giving up on reaching *before). True when both were found.
template <class T>
bool FindNeighbourOffLine(const CPt2D<T>* pts, const char* mask, int n, int a, int c, int* before,
                          int* after);

// Whether the diagonal from a towards c enters the polygon at a: inside the
// cone spanned by a's sides (FindNeighbourOffLine) for a convex corner, and
// not wholly outside it for a reflex one. False when a has no turn.
template <class T> bool DiagonalInCorner(const CPt2D<T>* pts, const char* mask, int n, int a, int c, int s);

// Ear test of vertex v with present neighbours p and q. v is an ear when the
// diagonal p-q enters the polygon at both ends and no edge between
// consecutive present vertices (edges touching p or q passed over) crosses
// it or ends inside it (IntsecSegSeg codes 1, 9, 17). When P[p], P[v], P[q]
// are collinear v is no ear and its mask changes: 0 when P[v] repeats P[p]
// or P[q], 2 when P[v] lies beyond an end of p-q (a spike tip), unchanged
// when it lies between them. *key receives the ear key only when the result
// is true. mask[v] is the only entry written.
template <class T> bool TestEar(const CPt2D<T>* pts, char* mask, int n, int v, int s, double* key);

// Erases the first entry, in key order, whose vertex is v; nothing when
// there is none.
void RemovePos(std::multimap<double, int>* queue, int v);

} // namespace VOQ
