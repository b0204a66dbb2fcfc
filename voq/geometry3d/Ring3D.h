// CRing3D<T> (float, double): a planar region with holes anywhere in 3D
// space, one outer rim and any number of inner rims, each a closed loop of
// 3D points (the last vertex joins the first).
//
// - Nothing is enforced: no orientation, no check that the rims share a
//   plane or that holes lie inside the outer rim. The flattening operations
//   take the region's plane from the outer rim alone.
// - Inner rims are counted from 0. In the index pairs of the 2D
//   triangulation rim 0 is the outer rim and rim k >= 1 inner rim k - 1.
// - Forms taking a pointer to the caller's vector exchange contents with it
//   instead of copying.
// - The float instance forms coordinate differences and products in float
//   and sums, lengths and roots in double; the double instance computes in
//   double throughout.
//
// Also here: RotateToXY (flattening onto the x-y plane, region and point
// array forms) and Length of a 3D polyline.
#pragma once

#include <type_traits>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

template <class T> class CRing3D {
public:
    using Rim = std::vector<CPt3D<T>>;

    CRing3D() = default;
    CRing3D(const CRing3D&) = default;
    CRing3D(CRing3D&&) noexcept = default;
    CRing3D& operator=(const CRing3D&) = default;
    CRing3D& operator=(CRing3D&&) noexcept = default;
    // Outer rim = copy of v, no inner rims.
    explicit CRing3D(const Rim& v) : m_orim(v) {}
    // Outer rim = the n points, no inner rims. Throws std::length_error when
    // n is negative.
    CRing3D(const CPt3D<T>* pts, int n);

    // ---- access
    int CountIRim() const { return static_cast<int>(m_irim.size()); }
    const Rim& ORim() const { return m_orim; }
    Rim& ORim() { return m_orim; }
    // No range check: 0 <= i < CountIRim() is the caller's duty.
    const Rim& IRim(int i) const { return m_irim[static_cast<size_t>(i)]; }
    Rim& IRim(int i) { return m_irim[static_cast<size_t>(i)]; }
    // *out receives the outer rim's vertices followed by those of every inner
    // rim in order.
    void GetVertices(Rim* out) const;

    // ---- editing
    // SetRing replaces the outer rim and removes every inner rim; SetORim
    // replaces the outer rim only. The pointer forms exchange: *v receives
    // the previous outer rim.
    void SetRing(const Rim& v);
    void SetRing(Rim* v);
    void SetORim(const Rim& v);
    void SetORim(Rim* v);
    // Appends a copy of v as the last inner rim.
    void AddIRim(const Rim& v);
    // Appends v's vertices as the last inner rim without copying; *v is left
    // empty.
    void AddIRim(Rim* v);
    // Appends the n points as the last inner rim. Throws std::length_error
    // when n is negative.
    void AddIRim(const CPt3D<T>* pts, int n);
    // Empties the outer rim and removes every inner rim.
    void Clear();
    void Swap(CRing3D& other);

    // ---- measures
    // Box of every non-empty rim, the outer rim first: the running box counts
    // as unset while its six values are all 0, so a region whose outer rim is
    // empty gets the box of its holes. An empty region gives the all-zero
    // box.
    CCube<T> BoundingCube() const;
    // Total closed length of all rims; a rim of one vertex adds 0.
    double Perimeter() const;

    // ---- transforms
    // Every vertex v of every rim becomes c + (v - c) s per axis (for float
    // the offset in float, scaled in double, rounded, c added in float).
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);

    // ---- flattened operations
    // Cuts the region into pieces that fit the sheet (upright or turned): the
    // region is flattened with RotateToXY, cut by CRing2D<T>::Partition and
    // each piece brought back to 3D; a vertex within 1e-6 of the piece's
    // extent of a source vertex (per coordinate: of a source coordinate)
    // takes the source's exact value. *out is cleared first and left empty
    // when the region fits as a whole or the 2D partition gives nothing.
    void Partition(const CSize2D<T>& size, std::vector<CRing3D>* out) const;
    // Triangulates the flattened region; *out is resized to three corners a
    // triangle, each one of the region's own vertices. Returns the number of
    // corners; 0 with *out empty when the region cannot be triangulated.
    int Triangulate(Rim* out) const;

private:
    Rim m_orim;
    std::vector<Rim> m_irim;
};

// Flattens ring into *flat (cleared first): the rotation R that turns the
// unit Newell normal n of the outer rim onto +z (about the axis n x z, by the
// angle atan2(|n x z|, n.z)) is applied to every vertex and x, y of every rim
// kept, rims and vertex order as in ring. rot (nine values, row-major) and
// zMean (the mean rotated z of the outer rim) are written unless null. An
// outer rim whose normal is zero or exactly -z gives the identity, so the
// flattened outer rim has a positive signed area except in that case. With
// an empty outer rim *flat stays empty and rot and zMean are not written.
// Instances: float, double.
template <class T>
void RotateToXY(const CRing3D<T>& ring, CRing2D<T>* flat, std::common_type_t<T>* rot,
                std::common_type_t<T>* zMean);
// The same rotation for the n points taken as one closed polygon; *flat is
// resized to n. rot and zMean are written (when not null) also for n = 0,
// the identity and 0 then. Instances: float, double.
template <class T>
void RotateToXY(const CPt3D<T>* pts, int n, std::vector<CPt2D<T>>* flat, std::common_type_t<T>* rot,
                std::common_type_t<T>* zMean);

// Length of the polyline of n points (coordinate differences in T, squares,
// roots and sum in double), with the closing segment from the last point to
// the first when closed; 0 for fewer than 2 points. float.
template <class T> double Length(const CPt3D<T>* pts, int n, bool closed);

} // namespace VOQ
