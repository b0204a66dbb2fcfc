/*
 * Implements the planar 3D region and the free helpers it relies on. Rims are stored as vectors of
 * points; editing copies, or swaps through the pointer forms. Bounding box and perimeter walk the
 * outer rim and then every inner rim. The flattened operations rotate the outer rim's normal onto
 * +z and keep the rotated x and y. Triangulate maps the 2D triangulation's (rim, vertex) pairs
 * back to the region's own vertices. Partition carries cut pieces back through the inverse
 * rotation at the outer rim's mean rotated depth and snaps them onto the source coordinates.
 */
#include "voq/geometry3d/Ring3D.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "voq/foundation/KDTree.h"
#include "voq/foundation/Numerics.h"
#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/region2d/Triangulate.h"

namespace VOQ {

namespace {

template <class T> void RequireCount(int n, const char* where)
{
    // A negative count would reach the vector as a reversed range, which is
    // undefined rather than a clean length error.
    if (n < 0) throw std::length_error(where);
}

// The rotation that turns the unit Newell normal of the closed polygon onto
// +z; the identity for a zero normal or a normal of exactly -z.
template <class T> void RotationToXY(const CPt3D<T>* pts, int n, T* R)
{
    const CPt3D<T> nrm = NormalVector(pts, n);
    // n x z = (n.y, -n.x, 0), perpendicular to both the normal and +z.
    CPt3D<T> axis(nrm.y, -nrm.x, 0);
    const double alen =
        std::sqrt(static_cast<double>(axis.x) * axis.x + static_cast<double>(axis.y) * axis.y);
    if (alen > 0) axis = CPt3D<T>(static_cast<T>(axis.x / alen), static_cast<T>(axis.y / alen), 0);
    // atan2 of |n x z| and n.z is the angle from n to +z. Example: n = (1,0,0) gives the axis
    // (0,-1,0) and the angle pi/2.
    const double angle = (alen == 0 && nrm.z == 0) ? 0.0 : std::atan2(alen, static_cast<double>(nrm.z));
    AxisRotationMat(axis, angle, R);
}

template <class T> CPt2D<T> Flatten(const T* R, const CPt3D<T>& p)
{
    // Only the first two rows are needed; the rotated z is dropped here and averaged separately by
    // MeanZ.
    return CPt2D<T>(R[0] * p.x + R[1] * p.y + R[2] * p.z, R[3] * p.x + R[4] * p.y + R[5] * p.z);
}

// Mean rotated z of the points (each value in T, summed in double).
template <class T> T MeanZ(const T* R, const CPt3D<T>* pts, int n)
{
    if (n < 1) return 0;
    double sum = 0;
    // The third row of R gives each point's depth after rotation.
    for (int i = 0; i < n; ++i) sum += static_cast<T>(R[6] * pts[i].x + R[7] * pts[i].y + R[8] * pts[i].z);
    return static_cast<T>(sum / n);
}

template <class T> void FlattenRim(const T* R, const std::vector<CPt3D<T>>& rim, std::vector<CPt2D<T>>* out)
{
    out->resize(rim.size());
    for (size_t i = 0; i < rim.size(); ++i) (*out)[i] = Flatten(R, rim[i]);
}

// rim must be non-empty; BoundingCube's lambda skips empty rims before calling.
template <class T> void BoxOf(const std::vector<CPt3D<T>>& rim, CCube<T>* box)
{
    *box = CCube<T>(rim[0], rim[0]);
    for (const CPt3D<T>& p : rim) {
        box->left = std::min(box->left, p.x);
        box->top = std::min(box->top, p.y);
        box->front = std::min(box->front, p.z);
        box->right = std::max(box->right, p.x);
        box->bottom = std::max(box->bottom, p.y);
        box->back = std::max(box->back, p.z);
    }
}

// The value of the ascending list nearest to v (the lower one on a tie).
template <class T> T Nearest(const std::vector<T>& sorted, T v)
{
    // sorted must be non-empty. Example: sorted {0, 2} and v = 1 tie at distance 1, so 0 is
    // returned.
    auto it = std::lower_bound(sorted.begin(), sorted.end(), v);
    if (it == sorted.end()) return sorted.back();
    if (it == sorted.begin()) return *it;
    const T hi = *it, lo = *(it - 1);
    return std::abs(v - lo) <= std::abs(hi - v) ? lo : hi;
}

template <class T> void SnapCoord(const std::vector<T>& sorted, double tol, T* v)
{
    const T best = Nearest(sorted, *v);
    // The comparison is strict, so a tolerance of 0 never snaps.
    if (std::abs(*v - best) < tol) *v = best;
}

template <class T> std::vector<T> SortedUnique(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

} // namespace

template <class T> CRing3D<T>::CRing3D(const CPt3D<T>* pts, int n)
{
    RequireCount<T>(n, "CRing3D: negative point count");
    m_orim.assign(pts, pts + n);
}

template <class T> void CRing3D<T>::GetVertices(Rim* out) const
{
    out->assign(m_orim.begin(), m_orim.end());
    for (const Rim& r : m_irim) out->insert(out->end(), r.begin(), r.end());
}

template <class T> void CRing3D<T>::SetRing(const Rim& v)
{
    m_orim = v;
    m_irim.clear();
}

template <class T> void CRing3D<T>::SetRing(Rim* v)
{
    m_orim.swap(*v);
    m_irim.clear();
}

template <class T> void CRing3D<T>::SetORim(const Rim& v) { m_orim = v; }

template <class T> void CRing3D<T>::SetORim(Rim* v) { m_orim.swap(*v); }

template <class T> void CRing3D<T>::AddIRim(const Rim& v) { m_irim.push_back(v); }

template <class T> void CRing3D<T>::AddIRim(Rim* v)
{
    m_irim.emplace_back();
    m_irim.back().swap(*v);
}

template <class T> void CRing3D<T>::AddIRim(const CPt3D<T>* pts, int n)
{
    RequireCount<T>(n, "CRing3D::AddIRim: negative point count");
    m_irim.emplace_back(pts, pts + n);
}

template <class T> void CRing3D<T>::Clear()
{
    m_orim.clear();
    m_irim.clear();
}

template <class T> void CRing3D<T>::Swap(CRing3D& other)
{
    m_orim.swap(other.m_orim);
    m_irim.swap(other.m_irim);
}

template <class T> CCube<T> CRing3D<T>::BoundingCube() const
{
    CCube<T> result;
    const CCube<T> unset;
    auto take = [&](const Rim& rim) {
        if (rim.empty()) return;
        CCube<T> b;
        BoxOf(rim, &b);
        if (result == unset) {
            result = b;
            return;
        }
        result.left = std::min(result.left, b.left);
        result.top = std::min(result.top, b.top);
        result.front = std::min(result.front, b.front);
        result.right = std::max(result.right, b.right);
        result.bottom = std::max(result.bottom, b.bottom);
        result.back = std::max(result.back, b.back);
    };
    take(m_orim);
    for (const Rim& r : m_irim) take(r);
    return result;
}

template <class T> double CRing3D<T>::Perimeter() const
{
    // A rim of two vertices counts its segment twice, there and back. Two vertices 3 apart add 6.
    double sum = Length(m_orim.data(), static_cast<int>(m_orim.size()), true);
    for (const Rim& r : m_irim) sum += Length(r.data(), static_cast<int>(r.size()), true);
    return sum;
}

template <class T> void CRing3D<T>::Rescale(double sx, double sy, double sz, const CPt3D<T>& c)
{
    auto scale = [&](Rim& rim) {
        for (CPt3D<T>& v : rim) {
            v.x = static_cast<T>((v.x - c.x) * sx) + c.x;
            v.y = static_cast<T>((v.y - c.y) * sy) + c.y;
            v.z = static_cast<T>((v.z - c.z) * sz) + c.z;
        }
    };
    scale(m_orim);
    for (Rim& r : m_irim) scale(r);
}

template <class T> void CRing3D<T>::Partition(const CSize2D<T>& size, std::vector<CRing3D>* out) const
{
    out->clear();
    CRing2D<T> flat;
    T R[9];
    T zMean = 0;
    // Flattening comes before the empty check; with an empty outer rim RotateToXY leaves flat
    // empty and R unwritten, and the return follows.
    RotateToXY(*this, &flat, R, &zMean);
    if (m_orim.empty()) return;

    std::vector<CRing2D<T>> pieces;
    flat.Partition(size, &pieces);
    // Fewer than two pieces means the region fits whole or the cut failed; either way *out stays
    // empty.
    if (pieces.size() < 2) return;

    T Rinv[9];
    if (!MatInverse(R, Rinv, 3)) return;

    // Every vertex of every rim is a snapping target. Each coordinate list is sorted and made
    // unique so Nearest can search it by binary search.
    Rim src;
    GetVertices(&src);
    std::vector<T> xs(src.size()), ys(src.size()), zs(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
        xs[i] = src[i].x;
        ys[i] = src[i].y;
        zs[i] = src[i].z;
    }
    xs = SortedUnique(std::move(xs));
    ys = SortedUnique(std::move(ys));
    zs = SortedUnique(std::move(zs));

    struct TreeDeleter {
        void operator()(CKDNode<T, 3>* p) const { delete p; }
    };
    std::unique_ptr<CKDNode<T, 3>, TreeDeleter> tree(
        ConstructKDTree(src.data(), static_cast<int>(src.size())));

    // Each 2D vertex goes back through Rinv at depth zMean. If the nearest source vertex lies
    // within tol in all three coordinates, it is taken whole; otherwise each coordinate snaps on
    // its own.
    auto back = [&](const std::vector<CPt2D<T>>& rim2, double tol) {
        Rim rim(rim2.size());
        for (size_t i = 0; i < rim2.size(); ++i) {
            const T x = rim2[i].x, y = rim2[i].y;
            CPt3D<T> P(Rinv[0] * x + Rinv[1] * y + Rinv[2] * zMean,
                       Rinv[3] * x + Rinv[4] * y + Rinv[5] * zMean,
                       Rinv[6] * x + Rinv[7] * y + Rinv[8] * zMean);
            const T q[3] = {P.x, P.y, P.z};
            const CPt3D<T>& V = src[static_cast<size_t>(tree->ClosestNode(q)->m_nId)];
            if (std::abs(P.x - V.x) < tol && std::abs(P.y - V.y) < tol && std::abs(P.z - V.z) < tol) {
                P = V;
            } else {
                SnapCoord(xs, tol, &P.x);
                SnapCoord(ys, tol, &P.y);
                SnapCoord(zs, tol, &P.z);
            }
            rim[i] = P;
        }
        return rim;
    };

    out->reserve(pieces.size());
    for (const CRing2D<T>& piece : pieces) {
        const CRect<T> br = piece.BoundingRect();
        // The tolerance scales with the piece. Example: a piece 200 wide and 50 high gets 1e-6 x
        // 200 = 2e-4.
        const double tol = 1e-6 * static_cast<double>(std::max(br.Width(), br.Height()));
        out->emplace_back(back(piece.ORim(), tol));
        // The piece's holes go back with the same tolerance as its outer rim.
        for (int k = 0; k < piece.CountIRim(); ++k) out->back().m_irim.push_back(back(piece.IRim(k), tol));
    }
}

namespace {

// The flattened region's triangles as origin entries. Float points turned
// out of the x-y plane are rounded off the lines they lay on, and are
// triangulated knowing that; a region in that plane keeps the plain
// triangulation of its own coordinates.
int TriangulateFlat(const CRing2D<float>& flat, const float* R, std::vector<CPt2D<int>>* idx)
{
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // An exact identity means the region already lay in the x-y plane, so its own coordinates are
    // triangulated unchanged.
    if (std::equal(R, R + 9, kIdentity)) return flat.TriangulateIdx(idx);
    return TriangulateFlattenedIdx(flat, idx);
}

int TriangulateFlat(const CRing2D<double>& flat, const double*, std::vector<CPt2D<int>>* idx)
{
    return flat.TriangulateIdx(idx);
}

} // namespace

template <class T> int CRing3D<T>::Triangulate(Rim* out) const
{
    out->clear();
    CRing2D<T> flat;
    // Preset to identity because RotateToXY leaves R unwritten for an empty outer rim.
    T R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    RotateToXY<T>(*this, &flat, R, nullptr);
    std::vector<CPt2D<int>> idx;
    // A count of zero or less returns with *out already cleared.
    if (TriangulateFlat(flat, R, &idx) <= 0) return 0;
    out->resize(idx.size());
    for (size_t i = 0; i < idx.size(); ++i) {
        // x selects the rim (0 outer, k inner rim k - 1) and y the vertex within it.
        const Rim& rim = idx[i].x == 0 ? m_orim : m_irim[static_cast<size_t>(idx[i].x - 1)];
        (*out)[i] = rim[static_cast<size_t>(idx[i].y)];
    }
    return static_cast<int>(out->size());
}

template <class T>
void RotateToXY(const CRing3D<T>& ring, CRing2D<T>* flat, std::common_type_t<T>* rot,
                std::common_type_t<T>* zMean)
{
    flat->Clear();
    const std::vector<CPt3D<T>>& outer = ring.ORim();
    if (outer.empty()) return;
    T R[9];
    const int n = static_cast<int>(outer.size());
    RotationToXY(outer.data(), n, R);
    if (rot) std::copy(R, R + 9, rot);

    std::vector<CPt2D<T>> rim;
    FlattenRim(R, outer, &rim);
    // rim is reused for every inner rim. FlattenRim resizes it to each rim's length, whatever the
    // swap left in it.
    flat->SetRing(&rim);
    // The depth comes from the outer rim alone, like the rotation.
    if (zMean) *zMean = MeanZ(R, outer.data(), n);
    for (int k = 0; k < ring.CountIRim(); ++k) {
        FlattenRim(R, ring.IRim(k), &rim);
        flat->AddIRim(&rim);
    }
}

template <class T>
void RotateToXY(const CPt3D<T>* pts, int n, std::vector<CPt2D<T>>* flat, std::common_type_t<T>* rot,
                std::common_type_t<T>* zMean)
{
    if (n < 0) n = 0;
    T R[9];
    RotationToXY(pts, n, R);
    if (rot) std::copy(R, R + 9, rot);
    flat->resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) (*flat)[i] = Flatten(R, pts[i]);
    if (zMean) *zMean = MeanZ(R, pts, n);
}

template <class T> double Length(const CPt3D<T>* pts, int n, bool closed)
{
    if (n < 2) return 0.0;
    auto seg = [](const CPt3D<T>& a, const CPt3D<T>& b) {
        const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    double sum = 0;
    for (int i = 1; i < n; ++i) sum += seg(pts[i - 1], pts[i]);
    // The closing segment from the last point back to the first is added only for closed
    // polylines.
    if (closed) sum += seg(pts[n - 1], pts[0]);
    return sum;
}

template class CRing3D<float>;
template class CRing3D<double>;
template void RotateToXY<float>(const CRing3D<float>&, CRing2D<float>*, float*, float*);
template void RotateToXY<double>(const CRing3D<double>&, CRing2D<double>*, double*, double*);
template void RotateToXY<float>(const CPt3D<float>*, int, std::vector<CPt2D<float>>*, float*, float*);
template void RotateToXY<double>(const CPt3D<double>*, int, std::vector<CPt2D<double>>*, double*, double*);
template double Length<float>(const CPt3D<float>*, int, bool);
template double Length<double>(const CPt3D<double>*, int, bool);

} // namespace VOQ
