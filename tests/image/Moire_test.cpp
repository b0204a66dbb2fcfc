// Moire interlacing: strips, mask, aspect cuts and failures.
#include <gtest/gtest.h>
#include <vector>

#include "voq/image/Moire.h"

using VOQ::CFltImg;

namespace {

class MoireTest : public ::testing::Test {
protected:
    void SetUp() override { VOQ::SColorTable::Initialize(); }
};

TEST_F(MoireTest, StripsAndMask)
{
    CFltImg frames[3] = {CFltImg(100, 100, 10.0f), CFltImg(100, 100, 20.0f), CFltImg(100, 100, 30.0f)};
    CFltImg out, mask;
    ASSERT_TRUE(VOQ::Moire(frames, 3, 2, &out, &mask));
    ASSERT_EQ(out.Width(), 100);
    ASSERT_EQ(mask.Height(), 100);
    const float expect[8] = {10, 10, 20, 20, 30, 30, 10, 10};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(out.Data()[50 * 100 + x], expect[x]) << x;
        EXPECT_EQ(mask.Data()[x], expect[x] == 10 ? 255.0f : 0.0f) << x;
    }
    EXPECT_EQ(mask.Data()[12], 255.0f);
    // Width 100 in strips of 3: the last strip is one column.
    ASSERT_TRUE(VOQ::Moire(frames, 3, 3, &out, &mask));
    EXPECT_EQ(out.Data()[99], 10.0f); // strip 33 is frame 0 again
}

TEST_F(MoireTest, StripWidthBelowOne)
{
    CFltImg frames[2] = {CFltImg(4, 4, 1.0f), CFltImg(4, 4, 2.0f)};
    for (int s : {0, -3}) {
        CFltImg out, mask;
        ASSERT_TRUE(VOQ::Moire(frames, 2, s, &out, &mask));
        EXPECT_EQ(out.Data()[0], 1.0f);
        EXPECT_EQ(out.Data()[1], 2.0f);
    }
}

TEST_F(MoireTest, AspectCut)
{
    CFltImg frames[2] = {CFltImg(200, 100, 1.0f), CFltImg(100, 100, 2.0f)};
    // Mark rows 16 and 17 of the square frame: row 17 is the first kept.
    for (int x = 0; x < 100; ++x) {
        frames[1].Data()[16 * 100 + x] = 50.0f;
        frames[1].Data()[17 * 100 + x] = 70.0f;
    }
    frames[0].Data()[24] = 50.0f;
    frames[0].Data()[25] = 70.0f;
    CFltImg out, mask;
    ASSERT_TRUE(VOQ::Moire(frames, 2, 5, &out, &mask));
    EXPECT_EQ(out.Width(), 150);
    EXPECT_EQ(out.Height(), 100);
    EXPECT_EQ(frames[0].Width(), 150);
    EXPECT_EQ(frames[0].Data()[0], 70.0f);
    EXPECT_EQ(frames[1].Width(), 150);
    EXPECT_EQ(frames[1].Height(), 100);
    // Rows 17..83 were kept and stretched: the top row comes from row 17.
    EXPECT_GT(frames[1].Data()[0], 2.0f);
    EXPECT_LE(frames[1].Data()[0], 70.0f);
}

TEST_F(MoireTest, EmptyCountAndEmptyFrame)
{
    CFltImg out(3, 3), mask(3, 3);
    ASSERT_TRUE(VOQ::Moire(nullptr, 0, 2, &out, &mask));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(mask.IsEmpty());
    CFltImg frames[2] = {CFltImg(10, 5, 1.0f), CFltImg()};
    EXPECT_FALSE(VOQ::Moire(frames, 2, 2, &out, &mask));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(frames[0].Width(), 10);
}

} // namespace
