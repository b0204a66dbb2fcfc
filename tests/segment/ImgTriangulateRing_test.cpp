/*
 * Checks ImgTriangulateRing, which covers a ring with triangles whose vertices take heights from
 * an image and also writes the ring lifted to 3D. SHeight's pixel value x + 100 y lets each z be
 * traced back to the pixel it came from, and Area sums the triangles' projected areas for
 * comparison with the ring's area. The tests cover area and heights, the order of the triangle
 * table, regions with few or no inside pixels, and empty, stale or non-finite input.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/region2d/Area2.h"
#include "voq/segment/ImgTriangulateRing.h"

using namespace VOQ;

namespace {

using Rim2 = std::vector<CPt2D<float>>;
using Tris = std::vector<CPt3D<float>>;

struct SHeight {
    int w, h;
    std::vector<float> px;
    SHeight(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_))
    {
        // The largest value here, 39 + 2900, is an integer float holds exactly, so heights can be
        // compared with ==.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[static_cast<size_t>(y * w + x)] = static_cast<float>(x + 100 * y);
    }
    float At(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

// Corners run clockwise with y down, starting at the top-left.
Rim2 Box(float l, float t, float r, float b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

// Total unsigned area of the triangles' x-y projections.
double Area(const Tris& t)
{
    double a = 0.0;
    // Area2 gives twice the signed area, hence the halving.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const CPt2D<float> p[3] = {{t[i].x, t[i].y}, {t[i + 1].x, t[i + 1].y}, {t[i + 2].x, t[i + 2].y}};
        a += std::fabs(Area2(p, 3)) / 2.0;
    }
    return a;
}

} // namespace

TEST(ImgTriangulateRing, BandsAndGridTileTheRegionWithHeightsBelowThem)
{
    const SHeight img(40, 30);
    struct Case {
        const char* name;
        CRing2D<float> ring;
        CRect<int> roi;
        double area;
    };
    CRing2D<float> holed(Box(3.3f, 2.6f, 30.4f, 24.2f));
    holed.AddIRim(std::vector<Rim2>{Box(8.0f, 7.0f, 12.5f, 11.5f), Box(18.2f, 8.5f, 22.0f, 16.0f)});
    const Case cases[] = {
        {"square", CRing2D<float>(Box(2.5f, 2.5f, 9.5f, 8.5f)), CRect<int>(0, 0, 40, 30), 42.0},
        {"offset region", CRing2D<float>(Box(12.2f, 6.7f, 21.6f, 15.1f)), CRect<int>(10, 5, 25, 18),
         9.4 * 8.4},
        {"two holes", holed, CRect<int>(0, 0, 40, 30), 27.1 * 21.6 - 4.5 * 4.5 - 3.8 * 7.5},
    };
    for (const Case& c : cases) {
        CRing3D<float> lifted;
        // The two stale entries must go: the check below expects exactly three vertices per
        // returned triangle.
        Tris tris(2);
        const int n =
            ImgTriangulateRing<float, float>(img.px.data(), img.w, img.h, c.roi, c.ring, &lifted, &tris);
        ASSERT_GT(n, 0) << c.name;
        EXPECT_EQ(static_cast<size_t>(n) * 3, tris.size()) << c.name;
        EXPECT_NEAR(Area(tris), c.area, 1e-3) << c.name;
        for (const CPt3D<float>& p : tris) {
            // Each vertex must carry the height of its nearest pixel, found by adding 0.5,
            // truncating and clamping into the region.
            const int x = std::min(std::max(static_cast<int>(p.x + 0.5), c.roi.left), c.roi.right - 1);
            const int y = std::min(std::max(static_cast<int>(p.y + 0.5), c.roi.top), c.roi.bottom - 1);
            ASSERT_EQ(p.z, img.At(x, y)) << c.name << " " << p.x << "," << p.y;
        }
        // The lifted ring keeps the input's shape: the same rim counts and sizes and the same
        // first outer vertex.
        ASSERT_EQ(lifted.CountIRim(), c.ring.CountIRim()) << c.name;
        ASSERT_EQ(lifted.ORim().size(), c.ring.ORim().size());
        EXPECT_EQ(lifted.ORim()[0].x, c.ring.ORim()[0].x);
        EXPECT_EQ(lifted.ORim()[0].y, c.ring.ORim()[0].y);
        for (int k = 0; k < c.ring.CountIRim(); ++k) EXPECT_EQ(lifted.IRim(k).size(), c.ring.IRim(k).size());
    }
}

TEST(ImgTriangulateRing, GridTrianglesComeLastInTheTableOrder)
{
    // A 2 x 2 block of inside pixels: its square is split along TL-BR, the
    // two triangles clockwise with y down, after every band triangle.
    const SHeight img(10, 10);
    CRing3D<float> lifted;
    Tris tris;
    const int n =
        ImgTriangulateRing<float, float>(img.px.data(), 10, 10, CRect<int>(0, 0, 10, 10),
                                         CRing2D<float>(Box(2.2f, 2.2f, 4.8f, 4.8f)), &lifted, &tris);
    ASSERT_GE(n, 2);
    // The grid triangles are the last six entries: pixels (3, 3), (4, 3), (4, 4) and (3, 4) are
    // the only ones inside the box, with z values 303, 304, 404 and 403 from x + 100 y.
    const size_t g = tris.size() - 6;
    const CPt3D<float> want[6] = {{3, 3, 303}, {4, 3, 304}, {4, 4, 404},
                                  {4, 4, 404}, {3, 4, 403}, {3, 3, 303}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tris[g + i].x, want[i].x) << i;
        EXPECT_EQ(tris[g + i].y, want[i].y) << i;
        EXPECT_EQ(tris[g + i].z, want[i].z) << i;
    }
    EXPECT_NEAR(Area(tris), 2.6 * 2.6, 1e-4);
}

TEST(ImgTriangulateRing, TinyThinAndOutsideRegions)
{
    const SHeight img(10, 6);
    CRing3D<float> lifted;
    Tris tris;
    // No inside pixel: the ear clipping of the region alone.
    const Rim2 tri = {{1.1f, 1.1f}, {1.6f, 1.1f}, {1.1f, 1.6f}};
    EXPECT_EQ((ImgTriangulateRing<float, float>(img.px.data(), 10, 6, CRect<int>(0, 0, 10, 6),
                                                CRing2D<float>(tri), &lifted, &tris)),
              1);
    // Vertex (1.1, 1.1) rounds to pixel (1, 1), whose height is 1 + 100 = 101.
    EXPECT_EQ(tris[0].z, 101.0f);

    // A one-row region of interest: band triangles only; a vertex at
    // x = -3.2 takes the height of the left column.
    const int n =
        ImgTriangulateRing<float, float>(img.px.data(), 10, 6, CRect<int>(0, 2, 10, 3),
                                         CRing2D<float>(Box(-3.2f, 1.6f, 6.4f, 2.4f)), &lifted, &tris);
    EXPECT_EQ(static_cast<size_t>(n) * 3, tris.size());
    // Only row 2 is in the region, so vertex (-3.2, 1.6) clamps to (0, 2), and (6.4, 1.6) rounds
    // to column 6 and clamps to row 2.
    EXPECT_EQ(lifted.ORim()[0].z, img.At(0, 2));
    EXPECT_EQ(lifted.ORim()[1].z, img.At(6, 2));
}

TEST(ImgTriangulateRing, EmptyRegionStaleInnerRimsAndNonFiniteCoordinates)
{
    const SHeight img(10, 10);
    CRing3D<float> lifted(std::vector<CPt3D<float>>{{1, 2, 3}});
    Tris tris(3);
    // Region (20, 0, 30, 10) lies beyond the 10-pixel-wide image, so nothing is triangulated: the
    // table is cleared while the lifted ring keeps its old vertex.
    EXPECT_EQ((ImgTriangulateRing<float, float>(img.px.data(), 10, 10, CRect<int>(20, 0, 30, 10),
                                                CRing2D<float>(Box(1, 1, 5, 5)), &lifted, &tris)),
              0);
    EXPECT_TRUE(tris.empty());
    ASSERT_EQ(lifted.ORim().size(), 1u);
    EXPECT_EQ(lifted.ORim()[0].z, 3.0f);

    // Inner rims already there are replaced: inner rim k is input rim k.
    lifted.AddIRim(std::vector<CPt3D<float>>{{0, 0, 0}, {1, 0, 0}});
    CRing2D<float> ring(Box(1, 1, 8, 8));
    ring.AddIRim(Box(3, 3, 5, 5));
    ImgTriangulateRing<float, float>(img.px.data(), 10, 10, CRect<int>(0, 0, 10, 10), ring, &lifted, &tris);
    // The two-point inner rim is gone; the new one has the input's four corners, its third, (5,
    // 5), lifted to 505.
    ASSERT_EQ(lifted.CountIRim(), 1);
    ASSERT_EQ(lifted.IRim(0).size(), 4u);
    EXPECT_EQ(lifted.IRim(0)[2].z, img.At(5, 5));

    // Non-finite vertices never reach an int conversion unclamped.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Rim2 odd = {{nan, 2}, {inf, 2}, {5, -inf}, {2, 1e30f}};
    const int n = ImgTriangulateRing<float, float>(img.px.data(), 10, 10, CRect<int>(1, 1, 9, 9),
                                                   CRing2D<float>(odd), &lifted, &tris);
    EXPECT_EQ(static_cast<size_t>(n) * 3, tris.size());
    // Clamping into region (1, 1, 9, 9) sends NaN and -inf to column or row 1 and inf and 1e30 to
    // 8, so each vertex reads a pixel on the region's edge.
    EXPECT_EQ(lifted.ORim()[0].z, img.At(1, 2));
    EXPECT_EQ(lifted.ORim()[1].z, img.At(8, 2));
    EXPECT_EQ(lifted.ORim()[2].z, img.At(5, 1));
    EXPECT_EQ(lifted.ORim()[3].z, img.At(2, 8));
}
