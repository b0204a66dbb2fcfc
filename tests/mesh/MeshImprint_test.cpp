#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "MeshTestUtil.h"
#include "ShapeSoups.h"
#include "voq/mesh/Mesh.h"

using namespace meshtest;

namespace {

std::vector<float> Coords(const Mesh& m)
{
    std::vector<float> s;
    m.GetCoord(&s, nullptr);
    return s;
}

} // namespace

TEST(MeshImprint, FourByFourPitsInACubeFace)
{
    // The chosen face is the first of the six equal ones in face order: the
    // bottom (normal exactly -z, flattened without a turn), the top when its
    // triangles come first, and a face of a turned cube.
    const std::vector<float> cube = BoxSoup(0, 0, 0, 10, 10, 10);
    std::vector<float> topFirst(cube.begin() + 18, cube.begin() + 36);
    topFirst.insert(topFirst.end(), cube.begin(), cube.begin() + 18);
    topFirst.insert(topFirst.end(), cube.begin() + 36, cube.end());
    struct Case {
        const char* name;
        const std::vector<float>* soup;
        bool turn;
    };
    for (const Case& c :
         {Case{"bottom", &cube, false}, Case{"top", &topFirst, false}, Case{"turned", &cube, true}}) {
        SCOPED_TRACE(c.name);
        Mesh m(c.soup->data(), static_cast<int>(c.soup->size()));
        if (c.turn) m.Rotate(0.3, 0.5, 0.7);
        const std::vector<float> before = Coords(m);
        const double volume = m.Volume();
        const std::vector<char> bitmap(16, 1);
        ASSERT_NE(m.Imprint(bitmap.data(), 4, 4), 0);
        ExpectLinksValid(m);
        const auto& F = Access::Faces(m);
        ASSERT_GT(F.size(), 10u + 64u); // the cap around the pits follows

        // Closed, and every edge runs against its twin: one winding.
        EXPECT_EQ(Access::PairedEdges(m), static_cast<int>(Access::Edges(m).size()));
        for (const auto& f : F)
            for (int k = 0; k < 3; ++k) {
                const Mesh::SEdge* e = f.pEdge[k];
                ASSERT_NE(e->pAcross, nullptr);
                int against = 0;
                for (const Mesh::SEdge* o : e->pAcross->pEdge)
                    against += o->pStart == e->pEnd && o->pEnd == e->pStart;
                EXPECT_EQ(against, 1);
            }

        // The ten triangles of the five other faces come first, unchanged.
        const std::vector<float> after = Coords(m);
        int same = 0;
        for (std::size_t t = 0; t < 10; ++t)
            for (std::size_t u = 0; u + 9 <= before.size(); u += 9)
                if (std::equal(before.begin() + u, before.begin() + u + 9, after.begin() + 9 * t)) {
                    ++same;
                    break;
                }
        EXPECT_EQ(same, 10);

        // Then sixteen pits of four triangles, each apex one pit side deep
        // below its square, into the solid.
        double side = 0;
        for (std::size_t t = 10; t < 74; t += 4) {
            const Pt &a = F[t].pVtx[0]->pt, &b = F[t].pVtx[1]->pt, &apex = F[t].pVtx[2]->pt;
            for (std::size_t q = t; q < t + 4; ++q) EXPECT_EQ(&F[q].pVtx[2]->pt, &apex);
            const double s = std::sqrt((double(a.x) - b.x) * (double(a.x) - b.x) +
                                       (double(a.y) - b.y) * (double(a.y) - b.y) +
                                       (double(a.z) - b.z) * (double(a.z) - b.z));
            if (t == 10) side = s;
            EXPECT_NEAR(s, side, 1e-4);
            const Pt& c2 = F[t + 2].pVtx[0]->pt; // the corner across from a
            const double cx = (double(a.x) + c2.x) / 2, cy = (double(a.y) + c2.y) / 2,
                         cz = (double(a.z) + c2.z) / 2;
            const double d = std::sqrt((apex.x - cx) * (apex.x - cx) + (apex.y - cy) * (apex.y - cy) +
                                       (apex.z - cz) * (apex.z - cz));
            EXPECT_NEAR(d, side, 1e-4);
        }
        EXPECT_GT(side, 0.3);
        EXPECT_NEAR(m.Volume(), volume - 16 * side * side * side / 3, 1e-3 * volume);
    }
}

TEST(MeshImprint, ColourSurvivesTheRebuild)
{
    const std::vector<float> cube = BoxSoup(0, 0, 0, 10, 10, 10);
    Mesh m(cube.data(), static_cast<int>(cube.size()));
    std::vector<VOQ::SColor> colors(static_cast<std::size_t>(m.VertexCount()));
    for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = VOQ::SColor(200, 100, 50);
    m.SetVtxColor(colors.data(), m.VertexCount());
    const char bitmap[4] = {1, 0, 0, 1};
    ASSERT_NE(m.Imprint(bitmap, 2, 2), 0);
    ASSERT_TRUE(m.HasColor());
    for (const auto& v : Access::Vtx(m)) EXPECT_EQ(v.color.r, 200);
}

TEST(MeshImprint, NothingDoneLeavesTheMesh)
{
    const std::vector<float> cube = BoxSoup(0, 0, 0, 10, 10, 10);
    const std::vector<float> bar = BoxSoup(0, 0, 0, 21, 1, 1); // faces 21 times longer than wide
    const std::vector<char> none(16, 0), set(16, 1), negative(16, -5);
    struct Case {
        const char* name;
        const std::vector<float>* soup;
        const char* bitmap;
        int w, h;
    };
    const std::vector<Case> cases = {
        {"no set pixel", &cube, none.data(), 4, 4},
        {"negative bytes are not set", &cube, negative.data(), 4, 4},
        {"null bitmap", &cube, nullptr, 4, 4},
        {"zero width", &cube, set.data(), 0, 4},
        {"negative height", &cube, set.data(), 4, -1},
        {"slender face", &bar, set.data(), 4, 4},
        // Laid across the face it would need a grid of 20000 rows; no size
        // from 3 to 49 cells a pixel fits it.
        {"no grid fits", &cube, set.data(), 16, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m(c.soup->data(), static_cast<int>(c.soup->size()));
        const std::vector<float> before = Coords(m);
        testing::internal::CaptureStderr();
        EXPECT_EQ(m.Imprint(c.bitmap, c.w, c.h), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Coords(m), before);
    }
    Mesh empty;
    EXPECT_EQ(empty.Imprint(set.data(), 4, 4), 0);
}
