// The groups and solid records of a BasicShape figure, and the surface
// points its solids make: shared by the primitive list reader, which holds a
// list to the point budget before it makes a figure, the readers of figure
// files and messages, which hold a whole document to its budget, and the
// shape object, which builds the solids and holds any shape figure to the
// one-shape budget.
#pragma once

#include <cstdint>
#include <vector>

#include "voq/figure/FigTypes.h"

namespace VOQ {

class CFigFile;
struct SFigHeader;

namespace detail {

// Most surface points a solid may derive from its parameters, and all the
// solids of one shape together: counts from figure data beyond it leave a
// solid empty, and records past it in a shape are left out, instead of
// allocating and drawing without bound.
constexpr int64_t kMaxSolidPoints = 1000000;

// Most surface points the solids of all the shape figures of a document
// may make together where outside bytes become figures (a figure data file,
// a token file through its data file, a socket data message): four solids'
// worth. Each shape is held to kMaxSolidPoints on its own, but a figure of
// 80 bytes reaches that, so a data file of a kilobyte, or a message of up to
// 10,000 figures, would otherwise have the scene build tens of millions of
// points or more. Building the scene costs about 37 ms and 12 MB a million
// points (Release, one CPU), before any drawing or export, which grows with
// them: four solids at their cap build in 0.2 s and 45 MB. A real document
// needs far less (a primitive list is held to one solid's worth, and a
// sphere of a hundred steps makes 5,000 points), and four lists at their cap
// still read.
constexpr int64_t kMaxDocSolidPoints = 4 * kMaxSolidPoints;

// A valid group: floats start .. end - 1 of the vertex channel.
struct SShapeGroup {
    int g = 0;     // group number
    int start = 0; // first float
    int end = 0;   // one past the last float
    int code = -1; // EPrimType; -1 for a slot that holds no code 0 .. 16

    int Floats() const { return end - start; }
    // Whole vertices.
    int Vertices() const { return (end - start) / 3; }
    // Complete elements of the given float size.
    int Count(int size) const { return (end - start) / size; }
};

// The group code of a type slot: its value truncated toward zero when it lies
// in 0 .. 16, else -1 (NaN included).
inline int ShapeGroupCode(float z) { return (z >= 0.0f && z < 17.0f) ? static_cast<int>(z) : -1; }

inline bool IsSolidCode(int code) { return code >= PRIM_CUBE && code <= PRIM_LEGO; }
// Floats of one record: 6 for boxes and spheres, 9 for the other solids, 0
// for codes that are no solid.
inline int SolidRecordSize(int code)
{
    if (!IsSolidCode(code)) return 0;
    return (code == PRIM_CUBE || code == PRIM_SPHERE) ? 6 : 9;
}

// Calls f(const SShapeGroup&) for every valid group, in order, of a shape
// of nx vertex floats and ny group starts and nz group codes, read through
// y(g) and z(g) (floats).
template <class Y, class Z, class F>
void ForEachShapeGroupOf(int64_t nx, size_t ny, size_t nz, Y&& y, Z&& z, F&& f)
{
    const size_t ng = ny < nz ? ny : nz;
    for (size_t g = 0; g < ng; ++g) {
        const int64_t start = FloatToIndex(y(g));
        const int64_t end = g + 1 < ny ? FloatToIndex(y(g + 1)) : nx;
        if (start < 0 || start >= end || end > nx) continue;
        SShapeGroup grp;
        grp.g = static_cast<int>(g);
        grp.start = static_cast<int>(start);
        grp.end = static_cast<int>(end);
        grp.code = ShapeGroupCode(z(g));
        f(static_cast<const SShapeGroup&>(grp));
    }
}

// The same for the channels as float vectors.
template <class F>
void ForEachShapeGroup(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                       F&& f)
{
    ForEachShapeGroupOf(
        static_cast<int64_t>(x.size()), y.size(), z.size(), [&y](size_t g) { return y[g]; },
        [&z](size_t g) { return z[g]; }, f);
}

// A count parameter of a solid record: rounded (plus one half, then
// truncated) or truncated toward zero, computed in double.
inline double RoundedCount(float f) { return static_cast<double>(f) + 0.5; }

// True when the record at p (SolidRecordSize(code) floats) can be turned into
// a solid: every float the solid reads is finite and every count fits an int.
bool SolidRecordUsable(int code, const float* p);

// The surface points the solid of a usable record will have (0 when its
// counts leave it empty): the points its own limit holds, so that one solid
// at that limit fits a shape's budget. Its triangles are at most four a
// point; a torus has besides one ring centre for every three points at most.
int64_t SolidRecordCost(int code, const float* p);

// One running counter a kind of solid (codes 10 .. 16), starting at 0 for
// the whole shape.
struct SSolidCounters {
    int next[7] = {0, 0, 0, 0, 0, 0, 0};
    int64_t points = 0;     // surface points of the solids admitted so far
    int64_t overBudget = 0; // usable records left out for the point budget
};

// Calls f(pos, entry, j) for every complete record of the solid group grp
// of the vertex floats x whose record is usable and fits the point budget
// that all solids of the shape share (kMaxSolidPoints, one solid's worth: a short figure could
// otherwise ask for millions of points): pos its first float, entry its
// index in the kind's solid list, j its record number within the group
// (usable or not, for the sample step). Records past the budget are skipped
// like unusable ones and counted; reading the shape says how many. The
// kind's counter advances by one for each record admitted.
// ForEachSolidRecordOf does the same reading the records through
// record(pos, size), which gives the size floats from pos on (valid until
// its next call), for channels not held as floats.
template <class R, class F>
void ForEachSolidRecordOf(R&& record, const SShapeGroup& grp, SSolidCounters* counters, F&& f)
{
    const int size = SolidRecordSize(grp.code);
    if (size == 0) return;
    int& next = counters->next[grp.code - PRIM_CUBE];
    const int count = grp.Count(size);
    for (int j = 0; j < count; ++j) {
        const int pos = grp.start + j * size;
        const float* rec = record(pos, size);
        if (!SolidRecordUsable(grp.code, rec)) continue;
        const int64_t cost = SolidRecordCost(grp.code, rec);
        if (cost > kMaxSolidPoints - counters->points) {
            ++counters->overBudget;
            continue;
        }
        counters->points += cost;
        f(pos, next, j);
        ++next;
    }
}

template <class F>
void ForEachSolidRecord(const float* x, const SShapeGroup& grp, SSolidCounters* counters, F&& f)
{
    ForEachSolidRecordOf([x](int pos, int) { return x + pos; }, grp, counters, f);
}

// The usable solid records of the channels (vertex floats, group starts,
// group codes) that a shape leaves out for the point budget.
int64_t SolidRecordsOverBudget(const std::vector<float>& x, const std::vector<float>& y,
                               const std::vector<float>& z);

// The surface points the solids of a figure make in the scene: those its
// shape object admits under kMaxSolidPoints, with its channels converted to
// float as the document hands them out. block holds the figure's data (the
// header's channels and colours); 0 for a figure that is no BasicShape,
// whose header is invalid or whose group starts and codes differ in number
// (the shape object reads none of it). Reads the block element by element: nothing is
// allocated.
int64_t FigureSolidPoints(const SFigHeader& header, const unsigned char* block);
// The sum over the figures of the document.
int64_t DocSolidPoints(const CFigFile& doc);

} // namespace detail
} // namespace VOQ
