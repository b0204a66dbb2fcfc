/*
 * Computes planar bounding shapes of a mesh and a per-vertex angle measure. For the bounding
 * methods, the vertex positions are fetched with GetVtx and flattened onto an axis plane by
 * dropping one coordinate. They are then handed to MinBoundingBox or MinBoundingCircle. The three
 * circle methods share Circle and differ only in the dropped axis and the name printed on failure.
 * An empty mesh gives false, and an allocation failure is reported on stderr and also turned into
 * false. CalcVertexQuality averages, for each vertex, the angle between its normal and the
 * direction to each adjacent face's centroid.
 */
#include <cmath>
#include <iostream>
#include <new>

#include "voq/geometry2d/Hull.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/region2d/RgPartition.h"

namespace VOQ {

namespace {

// The coordinate to remove: Z keeps (x, y), Y keeps (x, z) and X keeps (y, z).
enum class EDrop { X, Y, Z };

// The vertex positions with one coordinate dropped, in vertex order.
std::vector<CPt2D<float>> Project(const std::vector<CPt3D<float>>& v, EDrop drop)
{
    std::vector<CPt2D<float>> out;
    out.reserve(v.size());
    for (const CPt3D<float>& p : v) {
        if (drop == EDrop::Z)
            out.emplace_back(p.x, p.y);
        else if (drop == EDrop::Y)
            out.emplace_back(p.x, p.z);
        else
            out.emplace_back(p.y, p.z);
    }
    return out;
}

// Shared body of the circle methods; name is used only in the out-of-memory message.
bool Circle(const CMesh<float>& mesh, EDrop drop, const char* name, CPt2D<double>* centre, double* radius)
{
    if (mesh.IsEmpty()) return false;
    try {
        std::vector<CPt3D<float>> v;
        mesh.GetVtx(&v);
        const std::vector<CPt2D<float>> p = Project(v, drop);
        return MinBoundingCircle<float>(p.data(), static_cast<int>(p.size()), centre, radius);
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::" << name << "] Insufficient memory.\n";
        return false;
    }
}

} // namespace

// Fits the minimum-area box to the XY projection, so z plays no part in the result.
bool CMesh<float>::MinBoundingBoxXY(CPt2D<double>* centre, CSize2D<double>* size, double* angle) const
{
    if (IsEmpty()) return false;
    try {
        std::vector<CPt3D<float>> v;
        GetVtx(&v);
        const std::vector<CPt2D<float>> p = Project(v, EDrop::Z);
        return MinBoundingBox<float>(p.data(), static_cast<int>(p.size()), centre, size, angle);
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::MinBoundingBoxXY] Insufficient memory.\n";
        return false;
    }
}

bool CMesh<float>::MinBoundingCircleXY(CPt2D<double>* centre, double* radius) const
{
    return Circle(*this, EDrop::Z, "MinBoundingCircleXY", centre, radius);
}

bool CMesh<float>::MinBoundingCircleXZ(CPt2D<double>* centre, double* radius) const
{
    return Circle(*this, EDrop::Y, "MinBoundingCircleXZ", centre, radius);
}

bool CMesh<float>::MinBoundingCircleYZ(CPt2D<double>* centre, double* radius) const
{
    return Circle(*this, EDrop::X, "MinBoundingCircleYZ", centre, radius);
}

// The angle for a vertex corner is atan2(|d x n|, d . n), which lies in [0, pi]. Here d runs from
// the vertex to the face centroid and n is the vertex normal. The angles are summed over every
// face corner at that vertex and divided by their count; a vertex whose normal is perpendicular to
// all its face directions gets pi/2.
bool CMesh<float>::CalcVertexQuality(std::vector<double>* quality) const
{
    // Cleared first so that every false return leaves quality empty.
    quality->clear();
    try {
        std::vector<CPt3D<float>> normals;
        // normals is indexed like m_vVtx, which the pointer-difference index below relies on.
        if (!CalcVertexNormal(&normals)) return false;
        quality->assign(m_vVtx.size(), 0.0);
        std::vector<int> count(m_vVtx.size(), 0);
        const SVertex* base = m_vVtx.data();
        // Faces in face order: each vertex meets its faces in the order they
        // were added to it, so its sum runs in that order.
        for (const SFace& f : m_vFace) {
            const CPt3D<float> c0 = f.pVtx[0]->pt, c1 = f.pVtx[1]->pt, c2 = f.pVtx[2]->pt;
            // Centroid of the triangle; the constant is the float nearest to one third.
            const CPt3D<float> C = (c0 + c1 + c2) * 0.33333334f;
            for (int k = 0; k < 3; ++k) {
                // The index comes from pointer distance, so each pVtx must point into m_vVtx.
                const size_t i = static_cast<size_t>(f.pVtx[k] - base);
                const CPt3D<float>& n = normals[i];
                const CPt3D<float> d = C - f.pVtx[k]->pt;
                const CPt3D<float> x = CrossProduct(d, n);
                // The length of the cross product is taken in double to limit rounding before
                // atan2.
                const double cross =
                    std::sqrt(static_cast<double>(x.x) * x.x + static_cast<double>(x.y) * x.y +
                              static_cast<double>(x.z) * x.z);
                // A degenerate corner with both parts zero adds 0 but still counts toward the
                // average.
                const double dot = DotProduct(d, n);
                (*quality)[i] += (cross == 0 && dot == 0) ? 0.0 : std::atan2(cross, dot);
                ++count[i];
            }
        }
        // A vertex on no face keeps 0 instead of dividing by a zero count.
        for (size_t i = 0; i < count.size(); ++i)
            if (count[i] > 0) (*quality)[i] /= count[i];
    } catch (const std::bad_alloc&) {
        // Swapping with an empty vector frees the storage, not just the elements.
        std::vector<double>().swap(*quality);
        std::cerr << "[CMesh::CalcVertexQuality] Insufficient memory.\n";
        return false;
    }
    return true;
}

} // namespace VOQ
