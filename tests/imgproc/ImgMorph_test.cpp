#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "FilterTestUtil.h"
#include "voq/imgproc/ImgMorph.h"

using VOQ::CPt2D;
using VOQ::CRect;
using voqtest::ChangedOutside;
using voqtest::GuardImg;
using voqtest::RandomImg;

// Element-list erosion and dilation against a direct evaluation, for elements
// with negative offsets, without (0, 0) and with offsets reaching out of the
// region; destination pixels none of whose targets lies inside stay as they
// were, and nothing outside the destination region changes.
TEST(ImgMorph, ElementListMatchesDirectEvaluation)
{
    const std::vector<std::vector<CPt2D<int>>> elements = {
        {{0, 0}}, {{-1, 0}, {0, 0}, {1, 0}}, {{0, -1}, {-1, 0}, {1, 0}, {0, 1}},
        {{5, 0}}, {{-2, -3}, {4, 1}},        {{100, 100}, {-2147483647, 2147483647}},
    };
    auto src = RandomImg<int>(16, 12, -1000, 1000, 60);
    const CRect<int> roi(2, 1, 14, 10), roi2(1, 3, 13, 12);
    for (const auto& el : elements)
        for (bool erode : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "element size " << el.size() << (erode ? " erosion" : " dilation"));
            GuardImg<float> fsrc(16, 12, 0.0f);
            for (std::size_t i = 0; i < src.px.size(); ++i) fsrc.px[i] = static_cast<float>(src.px[i]);
            GuardImg<float> dst(15, 13, -5000.0f);
            if (erode)
                VOQ::ImgErosion(fsrc.data(), 16, 12, roi, dst.data(), 15, 13, roi2, el.data(),
                                int(el.size()));
            else
                VOQ::ImgDilation(fsrc.data(), 16, 12, roi, dst.data(), 15, 13, roi2, el.data(),
                                 int(el.size()));
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 12; ++x) {
                    bool any = false;
                    float want = -5000.0f;
                    for (const auto& o : el) {
                        long long tx = roi.left + x + (long long)o.x, ty = roi.top + y + (long long)o.y;
                        if (tx < roi.left || tx >= roi.right || ty < roi.top || ty >= roi.bottom) continue;
                        float s = fsrc.at(int(tx), int(ty));
                        if (!any || (erode ? s < want : s > want)) want = s;
                        any = true;
                    }
                    ASSERT_EQ(dst.at(roi2.left + x, roi2.top + y), want) << x << ", " << y;
                }
            EXPECT_EQ(ChangedOutside(dst, roi2, -5000.0f), 0);
        }

    // The int erosion: a single (0, 0) copies the region.
    GuardImg<int> idst(16, 12, 0);
    const CPt2D<int> centre[1] = {{0, 0}};
    VOQ::ImgErosion(src.data(), 16, 12, roi, idst.data(), 16, 12, roi, centre, 1);
    for (int y = roi.top; y < roi.bottom; ++y)
        for (int x = roi.left; x < roi.right; ++x) EXPECT_EQ(idst.at(x, y), src.at(x, y));
}

TEST(ImgMorph, ValueDilationByDisc)
{
    // One pixel of value 1 in a field of 0: the disc's reach by radius.
    struct Case {
        double radius;
        int count; // pixels set to 1
        bool corners;
    } cases[] = {{1.5, 9, true},   {1.0, 5, false},  {0.9, 1, false},          {0.0, 1, false},
                 {-0.5, 1, false}, {-3.0, 1, false}, {std::nan(""), 1, false}, {1e300, 7 * 7, true}};
    for (const Case& c : cases) {
        GuardImg<char> src(9, 9, 0), dst(9, 9, 9);
        src.at(4, 4) = 1;
        const CRect<int> roi(1, 1, 8, 8);
        VOQ::ImgDilation(src.data(), 9, 9, roi, dst.data(), 9, 9, roi, char(1), c.radius);
        int ones = 0;
        for (int y = 1; y < 8; ++y)
            for (int x = 1; x < 8; ++x) {
                EXPECT_TRUE(dst.at(x, y) == 0 || dst.at(x, y) == 1);
                ones += dst.at(x, y);
            }
        EXPECT_EQ(ones, c.count) << "radius " << c.radius;
        EXPECT_EQ(dst.at(3, 3), c.corners ? 1 : 0) << "radius " << c.radius;
        EXPECT_EQ(ChangedOutside(dst, roi, char(9)), 0);
    }

    // Exact comparison: 0.999999 does not grow when the value is 1; pixels of
    // other values away from the grown area keep their copied values; the
    // disc stops at the destination region's edge.
    GuardImg<float> src(8, 6, 2.0f), dst(10, 8, -1.0f);
    src.at(1, 1) = 0.999999f;
    src.at(6, 4) = 1.0f;
    VOQ::ImgDilation(src.data(), 8, 6, CRect<int>(0, 0, 8, 6), dst.data(), 10, 8, CRect<int>(2, 2, 10, 8),
                     1.0f, 2.0);
    EXPECT_EQ(dst.at(3, 3), 0.999999f);
    EXPECT_EQ(dst.at(2, 2), 2.0f);
    EXPECT_EQ(dst.at(8, 6), 1.0f);
    EXPECT_EQ(dst.at(8, 4), 1.0f);
    EXPECT_EQ(dst.at(9, 7), 1.0f);
    EXPECT_EQ(dst.at(7, 5), 1.0f);
    EXPECT_EQ(dst.at(6, 4), 2.0f);
    EXPECT_EQ(ChangedOutside(dst, CRect<int>(2, 2, 10, 8), -1.0f), 0);
}

// Regions that miss, are inverted or differ in size, and empty elements, never
// write outside the destination region (or at all).
TEST(ImgMorph, RegionGuards)
{
    auto src = RandomImg<float>(10, 8, 0, 9, 70);
    const CPt2D<int> el[3] = {{-1, 0}, {0, 0}, {1, 0}};
    struct Case {
        CRect<int> roi, roi2, written;
        int count;
    } cases[] = {
        {CRect<int>(0, 0, 10, 8), CRect<int>(3, 3, 6, 5), CRect<int>(3, 3, 6, 5), 3},
        {CRect<int>(7, 6, 10, 8), CRect<int>(0, 0, 10, 8), CRect<int>(0, 0, 3, 2), 3},
        {CRect<int>(8, 2, 3, 6), CRect<int>(0, 0, 10, 8), CRect<int>(), 3},
        {CRect<int>(0, 0, 10, 8), CRect<int>(12, 0, 20, 8), CRect<int>(), 3},
        {CRect<int>(0, 0, 10, 8), CRect<int>(0, 0, 10, 8), CRect<int>(), 0},
        {CRect<int>(0, 0, 10, 8), CRect<int>(0, 0, 10, 8), CRect<int>(), -4},
    };
    for (const Case& c : cases) {
        GuardImg<float> dst(10, 8, -1.0f);
        VOQ::ImgErosion(src.data(), 10, 8, c.roi, dst.data(), 10, 8, c.roi2, el, c.count);
        VOQ::ImgDilation(src.data(), 10, 8, c.roi, dst.data(), 10, 8, c.roi2, el, c.count);
        EXPECT_EQ(ChangedOutside(dst, c.written, -1.0f), 0);
        if (c.count > 0) {
            VOQ::ImgDilation(src.data(), 10, 8, c.roi, dst.data(), 10, 8, c.roi2, 3.0f, 2.5);
            EXPECT_EQ(ChangedOutside(dst, c.written, -1.0f), 0);
        }
    }
}
