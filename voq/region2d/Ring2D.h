// Region with holes CRing2D<T> (int, float, double): one outer rim and any
// number of inner rims (holes), each a closed polygon given by its vertices.
//
// - Every rim is closed implicitly: an edge runs from its last vertex back to
//   its first. A repeated first vertex stays in the list and makes a closing
//   edge of length 0.
// - Nothing is enforced or cached: no orientation, no check that holes lie in
//   the outer rim or keep apart, no minimum vertex count. A rim may be empty,
//   and a region may have holes but an empty outer rim.
// - Indices and counts are int; inner rims are counted from 0.
// - Forms taking a pointer to the caller's vector exchange contents with it
//   instead of copying, in constant time.
//
// Region file (Save, Open), little-endian, no header:
//   int32 R = 1 + number of inner rims; int32 vertex count of the outer rim;
//   one int32 vertex count per inner rim; then the outer rim's vertices and
//   every inner rim's vertices in order, each as x then y in the instance's
//   coordinate encoding (int32, float32 or float64).
#pragma once

#include <string>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T> struct SIntsec;

template <class T> class CRing2D {
public:
    using Rim = std::vector<CPt2D<T>>;

    // Empty region: empty outer rim, no inner rims.
    CRing2D() = default;
    CRing2D(const CRing2D&) = default;
    CRing2D(CRing2D&&) noexcept = default;
    // Outer rim = copy of v, no inner rims.
    explicit CRing2D(const Rim& v) : m_orim(v) {}
    // Outer rim = copy of the first n points (n >= 0), no inner rims.
    CRing2D(const CPt2D<T>* pts, int n) : m_orim(pts, pts + (n > 0 ? n : 0)) {}
    CRing2D& operator=(const CRing2D&) = default;
    CRing2D& operator=(CRing2D&&) noexcept = default;

    // ---- access
    int CountIRim() const { return static_cast<int>(m_irim.size()); }
    // Vertices of the outer rim plus those of every inner rim.
    int CountVtx() const;

    const Rim& ORim() const { return m_orim; }
    Rim& ORim() { return m_orim; }
    // No range check: 0 <= i < CountIRim() is the caller's duty.
    const Rim& IRim(int i) const { return m_irim[static_cast<size_t>(i)]; }
    Rim& IRim(int i) { return m_irim[static_cast<size_t>(i)]; }
    const std::vector<Rim>& AllIRim() const { return m_irim; }
    std::vector<Rim>& AllIRim() { return m_irim; }

    // ---- editing
    // SetRing replaces the outer rim and removes every inner rim; SetORim
    // replaces the outer rim only. The pointer-to-vector forms exchange: v
    // receives the previous outer rim.
    void SetRing(const Rim& v);
    void SetRing(Rim* v);
    void SetRing(const CPt2D<T>* pts, int n);
    void SetORim(const Rim& v);
    void SetORim(Rim* v);
    void SetORim(const CPt2D<T>* pts, int n);
    // Replaces the inner rims; the pointer form exchanges, so w receives the
    // previous inner rims.
    void SetIRim(const std::vector<Rim>& w);
    void SetIRim(std::vector<Rim>* w);
    // Appends copies of every rim of w, in order.
    void AddIRim(const std::vector<Rim>& w);
    // Appends every rim of w by exchange; w keeps its length, every element
    // of it left empty.
    void AddIRim(std::vector<Rim>* w);
    // Appends a copy of v as the last inner rim.
    void AddIRim(const Rim& v);
    // Appends v's vertices as the last inner rim without copying; v is left
    // empty.
    void AddIRim(Rim* v);
    // Appends a copy of the first n points (n >= 0) as the last inner rim.
    void AddIRim(const CPt2D<T>* pts, int n);
    // i < 0: removes every inner rim; 0 <= i < CountIRim(): removes rim i,
    // later rims move down one index; i >= CountIRim(): nothing.
    void RemoveIRim(int i);
    // Empties the outer rim and removes every inner rim.
    void Clear();
    void Swap(CRing2D& other);

    // ---- measures
    // 0.5 * (|Area2(outer rim)| - sum of |Area2(inner rim)|); the holes are
    // subtracted wherever they lie, so the result may be negative.
    double Area() const;
    // Mean of the outer rim's vertices (accumulated in double, stored with
    // CoordCast); (0, 0) for an empty outer rim. Inner rims are ignored.
    CPt2D<T> Center() const;
    // Smallest and largest x and y over the vertices of all rims, the maxima
    // stored as they are (a single vertex (3, 4) gives (3, 4, 3, 4)). The
    // running rectangle counts as unset while its members are all zero, so a
    // region whose outer rim is the single vertex (0, 0) and whose hole spans
    // (5, 5)-(9, 9) gives (5, 5, 9, 9). An empty region gives (0, 0, 0, 0).
    CRect<T> BoundingRect() const;
    // Summed closed length of all rims.
    double Perimeter() const;

    // ---- transforms (every vertex of every rim, in place)
    // Adds (dx, dy) in T.
    void Offset(T dx, T dy);
    void Offset(const CPt2D<T>& d);
    // Scales about c, x by sx and y by sy. The offset from c is taken in T and
    // scaled in double; int truncates the scaled offset toward zero before
    // adding c, float rounds it to float and adds c in single precision.
    void Rescale(double sx, double sy, const CPt2D<T>& c);
    // Turns about c by a (radians, counter-clockwise on the y-down plane) with
    // the rule of CPt2D<T>::Rotate: a reduced angle of 0 changes nothing, and
    // quarter turns use exact sines and cosines.
    void Rotate(double a, const CPt2D<T>& c);

    // ---- point test
    // Position of p: 0 outside, 1 inside, 2 on an edge, 3 on a vertex. A point
    // is inside when it lies inside an odd number of rims; a point on a rim's
    // boundary answers 2 or 3 for the first rim (outer, then inner rims in
    // order) that reports it. Empty rims are skipped.
    int PtIn(const CPt2D<T>& p) const;
    int PtIn(T x, T y) const { return PtIn(CPt2D<T>(x, y)); }

    // ---- region file
    // Writes the region file. Returns false, with a "[CRing2D<T>::Save] Failed
    // to save: " line and no file left behind, when the file cannot be opened
    // or written.
    bool Save(const wchar_t* path) const;
    bool Save(const std::wstring& path) const { return Save(path.c_str()); }
    // Reads the region file into this region, replacing what it held.
    // Returns false, with a "[CRing2D<T>::Open] ..." line and the region
    // unchanged, when the file cannot be opened, holds a rim count below 1 or
    // a negative vertex count, or is shorter than its counts need.
    bool Open(const wchar_t* path);
    bool Open(const std::wstring& path) { return Open(path.c_str()); }

    // ---- offsets, cuts and pieces (RgOffset.cpp, RgInnerRim.cpp, RgSplit.cpp,
    // RgPartition.cpp). Offsets use square joins; results of the clipper keep
    // the vertex order and start points it gives, except where said.

    // Replaces the outer rim by one at distance d around the inner rims: the
    // union of the holes grown by d (their convex hull when the union falls
    // apart), running as the first hole does. The outer rim is emptied first;
    // false when d < 0, there is no hole, or a hole's offset or the union
    // yields nothing. The inner rims are not changed.
    bool GenORim(T d);
    // Grows the region by d in place: the outer rim moves outward, every hole
    // shrinks (a hole may vanish or split; pieces not wholly inside the new
    // outer rim are dropped; the holes come back in reverse order). False,
    // region unchanged, when d <= 0 or the outer rim cannot be grown.
    bool Inflate(T d);
    // The regions left after shrinking the region by d (it may fall apart),
    // holes running against their outer rims. *out is cleared first. Returns
    // their number; 0 when d <= 0 or nothing remains.
    int Deflate(T d, std::vector<CRing2D>* out) const;
    // New rims at distance d inside the outer rim. offset true: the inner rims
    // become the pieces of the inward polygon offset (largest first) and the
    // count of pieces is returned. offset false: every outline vertex is moved
    // by d along its normal (towards side, when given, which only settles the
    // orientation), the band between outline and moved copy is cut where they
    // come closer than 0.8 d, pieces crossing the outline are dropped, and the
    // rim with the largest bounding box becomes the outer rim, the others its
    // holes; returns the number of holes. 0, region unchanged, when d <= 0
    // (int: d < 1) or the outer rim has fewer than 3 vertices; -1, region
    // unchanged, when the shift way leaves no rim.
    int GenIRim(T d, bool offset, const CPt2D<T>* side = nullptr);
    // Cuts the region along the line a x + b y = c. *out is cleared, then
    // receives the pieces on the side of smaller x (smaller y when
    // |a| <= |b|), then those on the other side, outer rims running as this
    // outer rim and holes against it. Returns their number; 0 with *out empty
    // when a = b = 0, the outer rim is empty, or the line does not divide the
    // region; -1 with *out empty when the clipper fails.
    int Split(double a, double b, double c, std::vector<CRing2D>* out) const;
    // Cuts the region into pieces whose minimum bounding boxes fit the sheet,
    // upright or turned, by halving too large pieces across their long side.
    // *pieces is cleared first and receives the pieces in the order they are
    // finished; a piece that cannot be split further is output as it is.
    // Returns the number of pieces; -1 with *pieces empty (and a message) when
    // a sheet side is not positive.
    int Partition(const CSize2D<T>& sheet, std::vector<CRing2D>* pieces) const;

    // ---- rims joined into one polygon, triangulation, cut
    // Declared here, defined in CombineRim.cpp, Triangulate.cpp and
    // RingCut.cpp; their headers describe them.
    void CombineRim(Rim* pts, std::vector<CPt2D<int>>* origin) const;
    bool CombineRim_Algo1(Rim* pts, std::vector<CPt2D<int>>* origin) const;
    void CombineRim_Algo2(Rim* pts, std::vector<CPt2D<int>>* origin) const;
    int Triangulate(std::vector<CPt2D<T>>* out) const;
    int TriangulateIdx(std::vector<CPt2D<int>>* out) const;
    bool Cut(std::vector<SIntsec<T>>& xs, std::vector<int>& outer_idx, int b, int c,
             std::vector<CRing2D>* out);

private:
    Rim m_orim;
    std::vector<Rim> m_irim;
};

} // namespace VOQ
