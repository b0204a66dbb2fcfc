// Panel preparation: cutting panels to sheet size, welding the cut points,
// splitting partly overlapping collinear sides.
#include <algorithm>
#include <cmath>
#include <memory>

#include "voq/fabrication/PolyMesh.h"
#include "voq/foundation/KDTree.h"
#include "voq/geometry3d/Vector3D.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Used both as an angle tolerance in radians and as the allowed 1 - |cos| between side directions.
constexpr double kEps = kPi / 9000;

} // namespace

// Panels that Partition leaves uncut pass through unchanged. If any panel was cut, points of all
// panels closer than r are snapped to one point, so neighbouring pieces share exact corners.
void CPolyMesh<float>::PartitionFace(const CSize2D<float>& size, std::vector<CRing3D<float>>* panels) const
{
    std::vector<CRing3D<float>> out;
    bool cut = false;
    std::vector<CRing3D<float>> pieces;
    for (CRing3D<float>& p : *panels) {
        p.Partition(size, &pieces);
        if (pieces.empty()) {
            out.push_back(std::move(p));
        } else {
            for (CRing3D<float>& q : pieces) out.push_back(std::move(q));
            cut = true;
        }
    }
    panels->swap(out);
    if (!cut) return;

    std::vector<CPt3D<float>> pts;
    for (const CRing3D<float>& p : *panels) {
        pts.insert(pts.end(), p.ORim().begin(), p.ORim().end());
        for (int k = 0; k < p.CountIRim(); ++k) pts.insert(pts.end(), p.IRim(k).begin(), p.IRim(k).end());
    }
    if (pts.empty()) return;
    // Non-finite points cannot be ordered; such panels are not welded.
    for (const CPt3D<float>& p : pts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    // Sorted and unique, so tree ids are indices into the sorted list.
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    // The box of all points: the union of the panels' boxes, flat panels
    // included (their boxes have no depth and would count as empty).
    const CCube<float> B = VOQ::BoundingCube(pts.data(), static_cast<int>(pts.size()));
    // r is one millionth of the largest extent; a 2000-unit box gives 0.002.
    const double r =
        1e-6 * std::max({static_cast<double>(B.right) - B.left, static_cast<double>(B.bottom) - B.top,
                         static_cast<double>(B.back) - B.front});
    struct TreeDeleter {
        void operator()(CKDNode<float, 3>* p) const { delete p; }
    };
    std::unique_ptr<CKDNode<float, 3>, TreeDeleter> tree(
        ConstructKDTree(pts.data(), static_cast<int>(pts.size())));
    std::vector<int> ids;
    auto weld = [&](std::vector<CPt3D<float>>& rim) {
        for (CPt3D<float>& p : rim) {
            ids.clear();
            const float q[3] = {p.x, p.y, p.z};
            // r*r is passed as the search bound.
            tree->NearbyPoints(q, r * r, &ids);
            // Ids are positions in the sorted list: the smallest id is the
            // smallest point.
            if (ids.size() >= 2) p = pts[static_cast<size_t>(*std::min_element(ids.begin(), ids.end()))];
        }
    };
    for (CRing3D<float>& p : *panels) {
        weld(p.ORim());
        for (int k = 0; k < p.CountIRim(); ++k) weld(p.IRim(k));
    }
}

// For each side AB of P and CD of Q that are parallel and overlap along one line, the ends lying
// inside the other side are inserted into it. Overlapping sides are thus split at common points.
template <class T> void ShortenPartlyOLEdge(std::vector<CPt3D<T>>* P, std::vector<CPt3D<T>>* Q)
{
    if (P->size() < 2 || Q->size() < 2) return;
    const double lo = 0.01, hi = 0.99;
    auto unit = [](const CPt3D<T>& a, const CPt3D<T>& b) {
        CPt3D<T> u = b - a;
        u.Normalize();
        return u;
    };
    // Angle at X between Y - X and Z - X when |X - ref| lies in the window
    // of len, else 0.
    auto inside = [&](const CPt3D<T>& X, const CPt3D<T>& Y, const CPt3D<T>& Z, const CPt3D<T>& ref,
                      double len) {
        const double d = Distance(X, ref);
        // Ends within 1% of len from either end of the other side do not count as inside.
        if (d < lo * len || d > hi * len) return 0.0;
        // An angle of π means X lies between Y and Z.
        return Angle(Y - X, Z - X);
    };
    for (size_t i = 0; i < P->size(); ++i) {
        const CPt3D<T> A = (*P)[i];
        const CPt3D<T> B = (*P)[(i + 1) % P->size()];
        if (A == B) continue;
        const CPt3D<T> u = unit(A, B);
        const double lab = Distance(A, B);
        size_t intoP = 0;
        for (size_t j = 0; j < Q->size(); ++j) {
            const CPt3D<T> C = (*Q)[j];
            const CPt3D<T> D = (*Q)[(j + 1) % Q->size()];
            if ((C == A && D == B) || (C == B && D == A) || C == D) continue;
            if (std::abs(DotProduct(u, unit(C, D))) < 1 - kEps) continue;
            const double lcd = Distance(C, D);
            const double aA = inside(A, C, D, D, lcd), aB = inside(B, C, D, D, lcd);
            const double aC = inside(C, A, B, B, lab), aD = inside(D, A, B, B, lab);
            bool skew = false;
            // Any angle clearly between 0 and π means the sides are not on one line, so the pair
            // is skipped.
            for (double a : {aA, aB, aC, aD}) skew = skew || (a > kEps && a < kPi - kEps);
            if (skew) continue;
            const bool inA = aA >= kPi - kEps, inB = aB >= kPi - kEps;
            const bool inC = aC >= kPi - kEps, inD = aD >= kPi - kEps;
            std::vector<CPt3D<T>> addQ, addP;
            if (inA && inB) {
                // Points are ordered from C, because they are inserted right after C.
                if (Distance(A, C) <= Distance(B, C))
                    addQ = {A, B};
                else
                    addQ = {B, A};
            } else if (inA) {
                addQ = {A};
            } else if (inB) {
                addQ = {B};
            }
            if (inC && inD) {
                // Likewise ordered from A, after any points already inserted after A.
                if (Distance(C, A) <= Distance(D, A))
                    addP = {C, D};
                else
                    addP = {D, C};
            } else if (inC) {
                addP = {C};
            } else if (inD) {
                addP = {D};
            }
            Q->insert(Q->begin() + static_cast<long>(j + 1), addQ.begin(), addQ.end());
            // The new points of Q are stepped over and not tested again against AB.
            j += addQ.size();
            P->insert(P->begin() + static_cast<long>(i + 1 + intoP), addP.begin(), addP.end());
            intoP += addP.size();
        }
        // The new points of P are stepped over, so sides split here are not tested again.
        i += intoP;
    }
}

void CPolyMesh<float>::ShortenPartlyOLEdge(std::vector<CRing3D<float>>* panels) const
{
    const size_t n = panels->size();
    if (n < 2) return;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            VOQ::ShortenPartlyOLEdge<float>(&(*panels)[i].ORim(), &(*panels)[j].ORim());
}

// Explicit instantiation for float.
template void ShortenPartlyOLEdge<float>(std::vector<CPt3D<float>>*, std::vector<CPt3D<float>>*);

} // namespace VOQ
