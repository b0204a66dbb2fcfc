/*
 * Tests how ExportPolyFace groups connected, nearly coplanar faces into regions with an outer rim,
 * holes and face lists, and how TriangulateLoops fills loops back in. HoledPlate and Hinge build
 * small soups with known answers, and Newell gives the turning of a rim. ReferenceExport redoes
 * the region growth and loop tracing with plain vector edits. ExpectSameAsReference then requires
 * ExportPolyFace to give the same rims, rim order and face lists on larger meshes.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "MeshTestUtil.h"
#include "ShapeSoups.h"
#include "voq/geometry3d/Ring3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/TriangulateLoops.h"

using meshtest::Mesh;
using meshtest::Pt;
using Ring = VOQ::CRing3D<float>;

namespace {

// The square plate [0, 3]^2 of unit squares, two triangles each, without its
// middle square: a plate with a square hole. Faces in reverse grid order
// when reversed is set, so the hole's side is met before the outline.
std::vector<float> HoledPlate(bool reversed)
{
    std::vector<std::vector<float>> quads;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Skipping the middle cell leaves eight unit squares, 16 faces, around a 1 by 1 hole
            // at [1, 2]^2.
            if (i == 1 && j == 1) continue;
            const auto g = meshtest::GridSoup(1);
            std::vector<float> q(g);
            for (size_t k = 0; k < q.size(); k += 3) {
                q[k] += float(i);
                q[k + 1] += float(j);
            }
            quads.push_back(q);
        }
    if (reversed) std::reverse(quads.begin(), quads.end());
    std::vector<float> s;
    for (const auto& q : quads) s.insert(s.end(), q.begin(), q.end());
    return s;
}

// The tests treat this as a unit normal: they compare its dot products and z part against 0.99.
Pt Newell(const std::vector<Pt>& p) { return VOQ::NormalVector<float>(p.data(), static_cast<int>(p.size())); }

// Two triangles on the edge (0,0,0)-(0,1,0): one in z = 0 facing +z, the
// other tilted up by deg degrees, wound consistently.
std::vector<float> Hinge(double deg)
{
    const double a = deg * 3.14159265358979323846 / 180;
    // The second triangle runs the shared edge from (0,1,0) to (0,0,0), against the first, so both
    // are wound the same way; its normal is turned from +z by exactly deg.
    return {0, 0, 0, 0, 1, 0, -1, 0.5f, 0, 0, 1, 0, 0, 0, 0, float(std::cos(a)), 0.5f, float(std::sin(a))};
}

} // namespace

TEST(ExportPolyFace, CubeGivesSixSquares)
{
    const auto box = meshtest::BoxSoup(0, 0, 0, 2, 2, 2);
    const Mesh cube(box.data(), static_cast<int>(box.size()));
    std::vector<Ring> regions;
    std::vector<std::vector<int>> faces;
    // Each side of the cube is two coplanar triangles joined across an edge, so six regions
    // result.
    ASSERT_EQ(cube.ExportPolyFace(false, 0, &regions, &faces), 6);
    ASSERT_EQ(faces.size(), 6u);
    std::vector<int> all;
    for (size_t r = 0; r < 6; ++r) {
        EXPECT_EQ(regions[r].ORim().size(), 4u);
        EXPECT_EQ(regions[r].CountIRim(), 0);
        ASSERT_EQ(faces[r].size(), 2u);
        all.insert(all.end(), faces[r].begin(), faces[r].end());
        // The rim runs the way its faces are wound: outward.
        const Pt n = Newell(regions[r].ORim());
        const VOQ::CMesh<float>::SFace& f = meshtest::Access::Faces(cube)[faces[r][0]];
        const Pt fn = VOQ::NormalVector(f.pVtx[0]->pt, f.pVtx[1]->pt, f.pVtx[2]->pt);
        EXPECT_GT(VOQ::DotProduct(n, fn), 0.99);
        for (const Pt& p : regions[r].ORim()) EXPECT_TRUE((p.x == 0 || p.x == 2) && (p.y == 0 || p.y == 2));
    }
    std::sort(all.begin(), all.end());
    // Across the six face lists, each face index 0 to 11 appears exactly once.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(all[i], i);

    // A maxCount of zero or below sets no limit, and a null face list is accepted.
    for (int maxCount : {0, -1}) EXPECT_EQ(cube.ExportPolyFace(true, maxCount, &regions, nullptr), 6);
    EXPECT_EQ(cube.ExportPolyFace(false, 1, &regions, &faces), 1);
    EXPECT_EQ(regions.size(), 1u);
    EXPECT_EQ(faces.size(), 1u);
    // The limit stops after the first region, which is grown from face 0 in face order; both
    // outputs are cut down to that one region.
    EXPECT_EQ(faces[0][0], 0);

    // An empty mesh gives zero regions and clears both output vectors.
    EXPECT_EQ(Mesh().ExportPolyFace(false, 0, &regions, &faces), 0);
    EXPECT_TRUE(regions.empty());
    EXPECT_TRUE(faces.empty());
}

TEST(ExportPolyFace, OneDegreeApartStaysSeparateHalfADegreeMerges)
{
    std::vector<Ring> regions;
    const auto one = Hinge(1.0), half = Hinge(0.5);
    // The reference keeps a neighbour when the normals' dot is at least 0.9999: cos 1° ≈ 0.99985
    // falls short, while cos 0.5° ≈ 0.99996 passes.
    EXPECT_EQ(Mesh(one.data(), 18).ExportPolyFace(false, 0, &regions, nullptr), 2);
    ASSERT_EQ(Mesh(half.data(), 18).ExportPolyFace(false, 0, &regions, nullptr), 1);
    // Merged, the two triangles form one quadrilateral with four corners.
    EXPECT_EQ(regions[0].ORim().size(), 4u);
}

TEST(ExportPolyFace, PlateWithHoleHasOuterRimAndOneHole)
{
    for (bool reversed : {false, true}) {
        const auto plate = HoledPlate(reversed);
        const Mesh mesh(plate.data(), static_cast<int>(plate.size()));
        std::vector<Ring> regions;
        std::vector<std::vector<int>> faces;
        // In either face order the plate is one region; when the hole is met first, the outline
        // must still come out as the outer rim.
        ASSERT_EQ(mesh.ExportPolyFace(false, 0, &regions, &faces), 1) << reversed;
        const Ring& r = regions[0];
        // Every grid point on the outline stays without reduce: 12 of them.
        EXPECT_EQ(r.ORim().size(), 12u);
        ASSERT_EQ(r.CountIRim(), 1);
        EXPECT_EQ(r.IRim(0).size(), 4u);
        EXPECT_EQ(faces[0].size(), 16u);
        // The first face listed is the seed, the lowest-numbered face of the region.
        EXPECT_EQ(faces[0][0], 0);
        // The outline turns with the faces (+z), the hole the other way.
        EXPECT_GT(Newell(r.ORim()).z, 0.99f);
        EXPECT_LT(Newell(r.IRim(0)).z, -0.99f);
        for (const Pt& p : r.IRim(0)) EXPECT_TRUE((p.x == 1 || p.x == 2) && (p.y == 1 || p.y == 2));

        // Reduced, the collinear points of the outline go: 4 corners left.
        ASSERT_EQ(mesh.ExportPolyFace(true, 0, &regions, nullptr), 1);
        EXPECT_EQ(regions[0].ORim().size(), 4u);
        ASSERT_EQ(regions[0].CountIRim(), 1);
        EXPECT_EQ(regions[0].IRim(0).size(), 4u);
    }
}

TEST(TriangulateLoops, SquareAndSquareWithHole)
{
    const std::vector<Pt> outer = {{0, 0, 5}, {4, 0, 5}, {4, 4, 5}, {0, 4, 5}};
    const std::vector<Pt> hole = {{1, 1, 5}, {1, 3, 5}, {3, 3, 5}, {3, 1, 5}};
    // The stale entry shows that the output is replaced, not appended to.
    std::vector<Pt> corners{{9, 9, 9}};
    ASSERT_EQ(VOQ::TriangulateLoops<float>({outer}, &corners), 2);
    // Two triangles of three corners each, all taken from the square's own points.
    ASSERT_EQ(corners.size(), 6u);
    for (const Pt& c : corners) EXPECT_NE(std::find(outer.begin(), outer.end(), c), outer.end());

    // The hole comes first in the list and is wound clockwise; the output must still turn like the
    // outer loop and cover 16 − 4 = 12.
    ASSERT_EQ(VOQ::TriangulateLoops<float>({hole, outer}, &corners), 8);
    double area = 0;
    for (size_t t = 0; t < corners.size(); t += 3) {
        const Pt n = VOQ::CrossProduct(corners[t + 1] - corners[t], corners[t + 2] - corners[t]);
        area += n.z / 2.0;
        EXPECT_GT(n.z, 0); // turning like the outer loop
    }
    EXPECT_NEAR(area, 16 - 4, 1e-9);

    // No loops gives zero triangles and an emptied corner list.
    EXPECT_EQ(VOQ::TriangulateLoops<float>({}, &corners), 0);
    EXPECT_TRUE(corners.empty());
}

namespace {

// The region growth and loop tracing written plainly over positions (linear
// searches, vector edits), for meshes small enough that the cost does not
// matter: ExportPolyFace must give the same rims in the same order and the
// same face lists.
void ReferenceExport(const Mesh& mesh, std::vector<std::vector<std::vector<Pt>>>* rims,
                     std::vector<std::vector<int>>* faceLists)
{
    using E = Mesh::SEdge;
    // Each edge is read through the mesh's face array, so an across face's index is its pointer
    // offset from F.data().
    const auto& F = meshtest::Access::Faces(mesh);
    rims->clear();
    faceLists->clear();
    std::vector<Pt> nrm;
    for (const auto& f : F) {
        const Pt n = VOQ::CrossProduct(f.pVtx[1]->pt - f.pVtx[0]->pt, f.pVtx[2]->pt - f.pVtx[0]->pt);
        const double l = n.Norm();
        // A degenerate face keeps its zero normal, which fails the 0.9999 test against any
        // neighbour.
        nrm.push_back(l > 0 ? Pt(float(n.x / l), float(n.y / l), float(n.z / l)) : n);
    }
    std::vector<char> vis(F.size(), 0);
    for (size_t i = 0; i < F.size(); ++i) {
        if (vis[i]) continue;
        // L is the region's boundary as an ordered edge list, seeded with the three edges of face
        // i.
        std::vector<const E*> L = {F[i].pEdge[0], F[i].pEdge[1], F[i].pEdge[2]};
        vis[i] = 1;
        std::vector<int> fl = {int(i)};
        const Pt s = nrm[i];
        auto find = [&](const E* x) {
            for (size_t k = 0; k < L.size(); ++k)
                if (*L[k] == *x) return int(k);
            return -1;
        };
        // Each step tries to take the unvisited neighbour G across L[e]. It swaps L[e] for G's two
        // other edges X and Y, in winding order. An edge already in L is shared with the region,
        // so it and its match are erased. e is then left in place so the new edges are tried in
        // turn.
        for (int e = 0; e < int(L.size());) {
            const auto* G = L[e]->pAcross;
            const size_t g = G ? size_t(G - F.data()) : 0;
            if (!G || vis[g] || !(nrm[g].x * s.x + nrm[g].y * s.y + nrm[g].z * s.z >= 0.9999f)) {
                ++e;
                continue;
            }
            // k is the slot of G's edge that equals L[e], the edge across which the region is
            // entered.
            int k = *G->pEdge[0] == *L[e] ? 0 : *G->pEdge[1] == *L[e] ? 1 : 2;
            const E* X = G->pEdge[(k + 1) % 3];
            const E* Y = G->pEdge[(k + 2) % 3];
            bool keep = false;
            int d = find(X);
            if (d < 0) {
                L[e] = X;
            } else {
                L.erase(L.begin() + d);
                // keep is true when L[e] itself is still in the list; it is false once X has taken
                // its slot.
                keep = e < d;
                // An erase before e shifts e down by one.
                if (e >= d) --e;
            }
            int p = e;
            int q = find(Y);
            if (q < 0) {
                if (keep)
                    L[e] = Y;
                else
                    L.insert(L.begin() + e + 1, Y);
            } else {
                L.erase(L.begin() + q);
                p = e >= q ? e - 1 : e;
                // When both X and Y cancel, G fills a notch, and the old L[e] goes as well.
                if (keep && e < q) L.erase(L.begin() + p);
            }
            vis[g] = 1;
            fl.push_back(int(g));
            e = p;
        }
        std::vector<std::vector<Pt>> loops;
        std::vector<std::pair<int, const E*>> rec;
        // In list order, consecutive edges that chain, each starting where the last ended, go into
        // the same loop. At a break, rec keeps the last edge of the current loop. The next edge
        // then resumes a loop whose recorded end it starts from, or opens a new loop.
        int cur = 0;
        for (size_t k = 0; k < L.size(); ++k) {
            if (k == 0) {
                loops.push_back({L[0]->pStart->pt});
            } else if (L[k]->pStart == L[k - 1]->pEnd) {
                loops[cur].push_back(L[k]->pStart->pt);
            } else {
                bool had = false;
                for (auto& r : rec)
                    if (r.first == cur) {
                        r.second = L[k - 1];
                        had = true;
                    }
                if (!had) rec.push_back({cur, L[k - 1]});
                int join = -1;
                for (auto& r : rec)
                    if (r.second->pEnd == L[k]->pStart) {
                        join = r.first;
                        break;
                    }
                if (join >= 0) {
                    cur = join;
                    loops[cur].push_back(L[k]->pStart->pt);
                } else {
                    loops.push_back({L[k]->pStart->pt});
                    cur = int(loops.size()) - 1;
                }
            }
        }
        if (loops.size() >= 2) {
            size_t best = 0;
            double bm = -1;
            for (size_t l = 0; l < loops.size(); ++l) {
                double m = 0;
                if (loops[l].size() >= 3) {
                    Pt sum(0, 0, 0);
                    for (size_t k = 1; k < loops[l].size(); ++k)
                        sum += VOQ::CrossProduct(loops[l][k - 1], loops[l][k]);
                    sum += VOQ::CrossProduct(loops[l].back(), loops[l].front());
                    m = std::fabs(VOQ::DotProduct(s, sum));
                }
                if (m > bm) {
                    bm = m;
                    best = l;
                }
            }
            std::swap(loops[0], loops[best]);
        }
        // A region whose outer loop has under three points exports nothing, though its faces stay
        // visited. Loops of one or two points are dropped as holes.
        if (loops[0].size() < 3) continue;
        std::vector<std::vector<Pt>> kept = {loops[0]};
        for (size_t l = 1; l < loops.size(); ++l)
            if (loops[l].size() >= 3) kept.push_back(loops[l]);
        rims->push_back(kept);
        faceLists->push_back(fl);
    }
}

void ExpectSameAsReference(const std::vector<float>& soup)
{
    const Mesh mesh(soup.data(), static_cast<int>(soup.size()));
    std::vector<std::vector<std::vector<Pt>>> want;
    std::vector<std::vector<int>> wantFaces;
    ReferenceExport(mesh, &want, &wantFaces);
    std::vector<Ring> regions;
    std::vector<std::vector<int>> faces;
    // Regions are compared in order, so seed order and rim start points must match exactly.
    ASSERT_EQ(mesh.ExportPolyFace(false, 0, &regions, &faces), static_cast<int>(want.size()));
    EXPECT_EQ(faces, wantFaces);
    for (size_t r = 0; r < want.size(); ++r) {
        EXPECT_EQ(regions[r].ORim(), want[r][0]) << r;
        ASSERT_EQ(regions[r].CountIRim() + 1, static_cast<int>(want[r].size()));
        for (int h = 0; h < regions[r].CountIRim(); ++h) EXPECT_EQ(regions[r].IRim(h), want[r][h + 1]);
    }
}

} // namespace

TEST(ExportPolyFace, LargeRegionsMatchThePlainListAlgorithm)
{
    // A wide fan (many inserts at one place of the list), a large grid, a
    // plate with holes in both face orders and a sphere of small regions.
    std::vector<float> fan;
    // Every triangle of the fan shares the centre, so the boundary list grows by inserts at one
    // place.
    const int n = 300;
    for (int k = 0; k < n; ++k) {
        const double a0 = 2 * 3.14159265358979323846 * k / n, a1 = 2 * 3.14159265358979323846 * (k + 1) / n;
        fan.insert(fan.end(), {0, 0, 0, float(std::cos(a0)), float(std::sin(a0)), 0, float(std::cos(a1)),
                               float(std::sin(a1)), 0});
    }
    ExpectSameAsReference(fan);
    ExpectSameAsReference(meshtest::GridSoup(40));
    ExpectSameAsReference(HoledPlate(false));
    ExpectSameAsReference(HoledPlate(true));
    ExpectSameAsReference(meshtest::SphereSoup(24, 12, 3.0));
    auto grid = meshtest::GridSoup(30);
    // Reversed face order grows the region from the far corner.
    std::vector<float> rev;
    // t counts triangles down from the last, so the copied soup has the faces of the grid in
    // reverse order.
    for (size_t t = grid.size() / 9; t-- > 0;)
        rev.insert(rev.end(), grid.begin() + 9 * t, grid.begin() + 9 * t + 9);
    ExpectSameAsReference(rev);
}

TEST(ExportPolyFace, DuplicatedFaceLeavesNoRimAndDoesNotCrash)
{
    // The second copy cancels every boundary edge of the first: the region
    // has no rim, so nothing is exported.
    const std::vector<float> soup = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    const Mesh m(soup.data(), static_cast<int>(soup.size()));
    std::vector<Ring> regions;
    std::vector<std::vector<int>> faces;
    for (bool reduce : {false, true}) {
        EXPECT_EQ(m.ExportPolyFace(reduce, 0, &regions, &faces), 0);
        EXPECT_TRUE(regions.empty());
        EXPECT_TRUE(faces.empty());
    }
}
