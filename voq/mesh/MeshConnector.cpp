/*
 * Builds connector bodies on the cut faces of a mesh. GenConnector rotates the cut loops so that
 * the normal n becomes the height axis, and GenerateRing groups the flattened loops into regions.
 * Each region then goes to the native or the polygonal generator, both appending to the same loop,
 * soup and key outputs. IntsecSegSoup tests a segment against a flat float array of triangles,
 * nine floats each, skipping triangles that the segment's bounding box excludes.
 */
#include <cmath>
#include <cstddef>
#include <vector>

#include "voq/foundation/Numerics.h"
#include "voq/geometry3d/Intersect3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/region2d/GenerateRing.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

bool IntsecSegSoup(const CPt3D<float> seg[2], const float* soup, int count)
{
    // Fewer than nine floats hold no whole triangle, and any floats past the last multiple of nine
    // are dropped by the division below.
    if (soup == nullptr || count < 9) return false;
    const float lo[3] = {std::fmin(seg[0].x, seg[1].x), std::fmin(seg[0].y, seg[1].y),
                         std::fmin(seg[0].z, seg[1].z)};
    const float hi[3] = {std::fmax(seg[0].x, seg[1].x), std::fmax(seg[0].y, seg[1].y),
                         std::fmax(seg[0].z, seg[1].z)};
    const int nTri = count / 9;
    for (int t = 0; t < nTri; ++t) {
        const float* v = soup + 9 * static_cast<std::size_t>(t);
        bool apart = false;
        // A triangle is skipped when, on some axis, all three of its corners lie below the
        // segment's box or all lie above it, since it then cannot meet the segment.
        for (int k = 0; k < 3 && !apart; ++k)
            apart = (v[k] < lo[k] && v[k + 3] < lo[k] && v[k + 6] < lo[k]) ||
                    (v[k] > hi[k] && v[k + 3] > hi[k] && v[k + 6] > hi[k]);
        if (apart) continue;
        const CPt3D<float> tri[3] = {CPt3D<float>(v[0], v[1], v[2]), CPt3D<float>(v[3], v[4], v[5]),
                                     CPt3D<float>(v[6], v[7], v[8])};
        CPt3D<float> x;
        if (IntsecSegPy<float>(seg, tri, 3, &x) > 0) return true;
    }
    return false;
}

void CMesh<float>::GenConnector(const CPt3D<float>& n, const std::vector<std::vector<CPt3D<float>>>& loops,
                                std::vector<std::vector<CPt3D<float>>>* loopsA,
                                std::vector<std::vector<CPt3D<float>>>* loopsB, std::vector<float>* soupA,
                                std::vector<float>* soupB, std::vector<std::vector<float>>* keys) const
{
    loopsA->clear();
    loopsB->clear();
    // Any of these returns with both loop outputs empty, while the soups and keys are left as
    // passed in.
    if (m_conn.type == ConnNone || m_conn.depthRatio == 0 || !(m_conn.size > 0) || loops.empty()) return;

    // N x (0, 0, 1) = (Ny, -Nx, 0).
    const double ax = n.y, ay = -static_cast<double>(n.x);
    const double axLen = std::sqrt(ax * ax + ay * ay);
    CPt3D<float> axis(static_cast<float>(ax), static_cast<float>(ay), 0.0f);
    if (axLen > 0) axis = CPt3D<float>(static_cast<float>(ax / axLen), static_cast<float>(ay / axLen), 0.0f);
    // A zero n would give atan2(0, 0), so its angle is set to 0 directly.
    const double angle = (axLen == 0 && n.z == 0) ? 0.0 : std::atan2(axLen, static_cast<double>(n.z));
    float m[9];
    AxisRotationMat<float>(axis, angle, m);

    std::vector<std::vector<CPt2D<float>>> flat;
    std::vector<std::vector<float>> heights;
    std::vector<char> curved;
    for (const std::vector<CPt3D<float>>& loop : loops) {
        if (loop.empty()) continue;
        const std::size_t np = loop.size();
        flat.emplace_back(np);
        heights.emplace_back(np);
        double sz = 0, sz2 = 0;
        for (std::size_t i = 0; i < np; ++i) {
            const CPt3D<float>& p = loop[i];
            auto row = [&](int r) {
                return static_cast<float>(static_cast<double>(m[3 * r]) * p.x +
                                          static_cast<double>(m[3 * r + 1]) * p.y +
                                          static_cast<double>(m[3 * r + 2]) * p.z);
            };
            flat.back()[i] = CPt2D<float>(row(0), row(1));
            const float z = row(2);
            heights.back()[i] = z;
            sz += z;
            sz2 += static_cast<double>(z * z);
        }
        const double cnt = static_cast<double>(np);
        // Population variance of the heights, E[z^2] minus E[z]^2. For example, heights 0 and 2
        // give (4 - 4/2) / 2 = 1.
        const double var = (sz2 - sz * sz / cnt) / cnt;
        double a2 = 0;
        if (np >= 3) {
            const CPt3D<float> nh = NormalVector(loop.data(), static_cast<int>(np));
            double cx = 0, cy = 0, cz = 0;
            for (std::size_t i = 0; i < np; ++i) {
                const CPt3D<float>& a = loop[(i + np - 1) % np];
                const CPt3D<float>& b = loop[i];
                cx += static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y;
                cy += static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z;
                cz += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
            }
            // Summing a x b round the loop gives twice its area vector, so a2 is twice the area
            // seen along nh.
            a2 = std::fabs(nh.x * cx + nh.y * cy + nh.z * cz);
        }
        // A loop counts as curved when its height variance times a million exceeds that doubled
        // area. A loop of fewer than three points keeps a2 = 0, so any spread in its heights marks
        // it curved.
        curved.push_back(var * 1e6 > a2 ? 1 : 0);
    }
    if (flat.empty()) return;

    const double nLen = std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y +
                                  static_cast<double>(n.z) * n.z);
    CPt3D<float> un = n;
    if (nLen > 0)
        un = CPt3D<float>(static_cast<float>(n.x / nLen), static_cast<float>(n.y / nLen),
                          static_cast<float>(n.z / nLen));
    float minv[9];
    // Without the inverse there is no way back from the flat frame to model space, so no connector
    // is made.
    if (!MatInverse<float>(m, minv, 3)) return;

    std::vector<CRing2D<float>> regions;
    std::vector<std::vector<int>> index;
    GenerateRing<float>(&flat, &regions, &index);
    for (std::size_t k = 0; k < regions.size(); ++k) {
        std::vector<std::vector<float>> h;
        // The heights are gathered in the region's own loop order, matching its rings.
        for (int li : index[k]) h.push_back(heights[static_cast<std::size_t>(li)]);
        // The first index of a region names its outer loop. That loop's flag decides whether
        // heights reach the generator at all, and its first height is the level z0.
        const std::size_t outer = static_cast<std::size_t>(index[k][0]);
        std::vector<std::vector<float>>* hp = curved[outer] ? &h : nullptr;
        const float z0 = heights[outer][0];
        // The native outline is tried first; when it fails, the polygonal generator builds this
        // region instead.
        if (m_conn.shape == ShapeNative &&
            GenNativeConn(un, minv, z0, regions[k], hp, loopsA, loopsB, soupA, soupB, keys))
            continue;
        GenNonNatConn(un, minv, z0, &regions[k], hp, loopsA, loopsB, soupA, soupB, keys);
    }
}

} // namespace VOQ
