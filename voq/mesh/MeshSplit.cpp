// The public cuts by one plane: into two meshes, into connected parts, and
// the score of a cutting plane.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "voq/foundation/KDTree.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

namespace {

// A triangle that welding cannot collapse: three distinct finite corners.
bool HasSolidTriangle(const std::vector<float>& soup)
{
    // Steps in whole triangles of nine floats; a trailing partial triangle is not checked.
    for (std::size_t t = 0; t + 9 <= soup.size(); t += 9) {
        const CPt3D<float> a(soup[t], soup[t + 1], soup[t + 2]), b(soup[t + 3], soup[t + 4], soup[t + 5]),
            c(soup[t + 6], soup[t + 7], soup[t + 8]);
        bool finite = true;
        for (std::size_t i = t; i < t + 9; ++i) finite = finite && std::isfinite(soup[i]);
        if (finite && a != b && b != c && a != c) return true;
    }
    return false;
}

float SoupBoxVolume(const std::vector<float>& soup)
{
    // Fewer than three floats give 0; otherwise the volume of the axis box of the whole triples,
    // which is 0 for a flat soup.
    if (soup.size() < 3) return 0;
    const CCube<float> c = BoundingCube<float>(soup.data(), static_cast<int>(soup.size() / 3 * 3));
    return (c.right - c.left) * (c.bottom - c.top) * (c.back - c.front);
}

} // namespace

bool CMesh<float>::Split(const CPt3D<float>& normal, const CPt3D<float>& point, bool path, bool selection,
                         bool close, bool connector, double bandWidth, const CPt3D<float>* pts, int count,
                         CMesh* first, CMesh* second, std::vector<std::vector<float>>* keys) const
{
    first->Clear();
    second->Clear();
    try {
        std::vector<float> up, low;
        std::vector<std::vector<CPt3D<float>>> loops;
        // The band overload runs first and returns false when bandWidth is not positive and
        // finite; the single-plane cut with path then runs instead.
        if (!Split(normal, point, bandWidth, selection, pts, count, &up, &low, &loops) &&
            !Split(normal, point, path, selection, pts, count, &up, &low, &loops))
            return false;
        // When asked, the cut is capped in up and low before they become meshes, with keys passed
        // through.
        if (close) CloseCutPlane(connector, normal, loops, &up, &low, keys);
        loops.clear();

        CMesh* out[2] = {first, second};
        const std::vector<float>* soup[2] = {&up, &low};
        for (int i = 0; i < 2; ++i) {
            if (!out[i]->SetMesh(soup[i]->data(), static_cast<int>(soup[i]->size()), nullptr) &&
                HasSolidTriangle(*soup[i])) {
                // Such a soup always gives faces: the build ran out of memory.
                first->Clear();
                second->Clear();
                return false;
            }
        }
        // Assigning empty vectors frees both soups before the color pass allocates its tree.
        up = std::vector<float>();
        low = std::vector<float>();
        for (CMesh* m : out) {
            // Both halves keep the source's outward flag and connector settings, with at least one
            // connector.
            m->m_bOutward = m_bOutward;
            m->m_conn = m_conn;
            m->m_conn.maxCount = std::max(m_conn.maxCount, 1);
        }
        // New cut vertices have no color of their own, so every vertex of both halves takes the
        // color of the nearest source vertex.
        if (m_bColor && !m_vVtx.empty()) {
            std::vector<CPt3D<float>> pv;
            GetVtx(&pv);
            const std::unique_ptr<CKDNode<float, 3>> tree(
                ConstructKDTree<float>(pv.data(), static_cast<int>(pv.size())));
            for (CMesh* m : out) {
                for (SVertex& v : m->m_vVtx) {
                    const float q[3] = {v.pt.x, v.pt.y, v.pt.z};
                    v.color = m_vVtx[static_cast<std::size_t>(tree->ClosestNode(q)->m_nId)].color;
                }
                m->m_bColor = true;
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::Split] Insufficient memory.\n";
        first->Clear();
        second->Clear();
        return false;
    }
}

int CMesh<float>::Split(const CPt3D<float>& normal, const CPt3D<float>& point, bool path, bool selection,
                        bool close, bool connector, double bandWidth, const CPt3D<float>* pts, int count,
                        std::vector<CMesh>* parts, std::vector<std::vector<float>>* keys) const
{
    // Returns the number of parts, or 1 when the cut gives nothing or memory runs out, with parts
    // empty then. Each half is split into its connected parts with cavity walls folded into their
    // shells; a half of one part moves in whole and an empty half is dropped.
    parts->clear();
    try {
        CMesh half[2];
        Split(normal, point, path, selection, close, connector, bandWidth, pts, count, &half[0], &half[1],
              keys);
        std::vector<CMesh> pieces;
        for (CMesh& m : half) {
            if (m.Separate(&pieces, false) > 1) {
                for (CMesh& p : pieces) {
                    parts->emplace_back();
                    parts->back().Swap(p);
                }
            } else if (!m.IsEmpty()) {
                parts->emplace_back();
                parts->back().Swap(m);
            }
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::Split] Insufficient memory.\n";
        parts->clear();
        return 1;
    }
    return parts->empty() ? 1 : static_cast<int>(parts->size());
}

double CMesh<float>::SplitTest(const CPt3D<float>& normal, const CPt3D<float>& point) const
{
    try {
        std::vector<float> up, low;
        std::vector<std::vector<CPt3D<float>>> loops;
        // Scores the plane by a single cut with selection on; a failed cut or a memory failure
        // scores 0.
        if (!Split(normal, point, false, true, nullptr, 0, &up, &low, &loops)) return 0;
        double A = 0, P = 0;
        for (const std::vector<CPt3D<float>>& l : loops) {
            const int n = static_cast<int>(l.size());
            if (n < 1) continue;
            const CPt3D<float> u = NormalVector(l.data(), n);
            if (n >= 3) {
                // s sums the cross products of consecutive corners; for a planar loop its length
                // is twice the enclosed area, so a unit square in the xy plane gives s = (0, 0,
                // 2), and A adds its component along u.
                double s[3] = {0, 0, 0};
                for (int i = 0; i < n; ++i) {
                    const CPt3D<float>& a = l[static_cast<std::size_t>(i)];
                    const CPt3D<float>& b = l[static_cast<std::size_t>((i + 1) % n)];
                    s[0] += static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y;
                    s[1] += static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z;
                    s[2] += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
                }
                A += std::fabs(u.x * s[0] + u.y * s[1] + u.z * s[2]);
            }
            // P adds each loop's perimeter, closing edge included; a one-point loop adds nothing.
            for (int i = 0; i < n; ++i)
                P += Distance(l[static_cast<std::size_t>(i)], l[static_cast<std::size_t>((i + 1) % n)]);
        }
        const double V = std::min(SoupBoxVolume(up), SoupBoxVolume(low));
        // The score grows with the smaller half's box volume and falls with the number, length and
        // area of the section loops; with no area it is the volume alone.
        return A != 0 ? V / (static_cast<double>(loops.size()) * P * A) : V;
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::SplitTest] Insufficient memory.\n";
        return 0;
    }
}

} // namespace VOQ
