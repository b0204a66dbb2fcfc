// Palette approximation: building, assigning, ties and ordering by use.
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "voq/image/ColorApprox.h"

namespace {

// Ten red pixels then five blue, three bytes each.
std::vector<unsigned char> RedBlue()
{
    std::vector<unsigned char> px;
    for (int i = 0; i < 10; ++i) px.insert(px.end(), {255, 0, 0});
    for (int i = 0; i < 5; ++i) px.insert(px.end(), {0, 0, 255});
    return px;
}

TEST(ColorApprox, BuildsAndAssignsPalettes)
{
    const std::vector<unsigned char> px = RedBlue();
    std::vector<int> idx(15, -1);
    // With build set, the palette comes from the pixels; without it, the given blue-then-red
    // palette is kept but reordered so red, the more used entry, comes first, and the indices
    // follow the reordering.
    struct Case {
        bool build;
        std::vector<unsigned char> start, palette;
    } cases[] = {
        {true, {0, 0, 0, 0, 0, 0}, {255, 0, 0, 0, 0, 255}},
        {false, {0, 0, 255, 255, 0, 0}, {255, 0, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> pal = c.start;
        VOQ::ColorApprox(px.data(), idx.data(), 15, c.build, pal.data(), 2);
        EXPECT_EQ(pal, c.palette);
        for (int i = 0; i < 15; ++i) EXPECT_EQ(idx[i], i < 10 ? 0 : 1) << i;
    }
}

TEST(ColorApprox, BlackCallerPaletteAndTies)
{
    const std::vector<unsigned char> px = RedBlue();
    std::vector<int> idx(15, -1);
    std::vector<unsigned char> pal(6, 0);
    VOQ::ColorApprox(px.data(), idx.data(), 15, false, pal.data(), 2);
    // Both black entries tie for every pixel, and after reordering the one used entry is index 0.
    for (int v : idx) EXPECT_EQ(v, 0);

    // Equal distance from entries 2 and 5: the higher wins; then the
    // reordering moves the only used entry to the front.
    const unsigned char pixel[3] = {100, 100, 100};
    // Entries 2 (90,100,100) and 5 (110,100,100) are both 10 from the pixel.
    std::vector<unsigned char> six = {0, 0, 0, 0, 0, 0, 90, 100, 100, 0, 0, 0, 0, 0, 0, 110, 100, 100};
    int one = -1;
    VOQ::ColorApprox(pixel, &one, 1, false, six.data(), 6);
    EXPECT_EQ(one, 0);
    EXPECT_EQ(six[0], 110);
}

TEST(ColorApprox, LimitsAndUnusedEntries)
{
    const std::vector<unsigned char> px = RedBlue();
    std::vector<int> idx(15, -7);
    std::vector<unsigned char> pal(6, 9);
    VOQ::ColorApprox(px.data(), idx.data(), 15, true, pal.data(), 0);
    // A palette size of 0 writes neither indices nor palette.
    EXPECT_EQ(idx[0], -7);
    EXPECT_EQ(pal[0], 9);
    // Sizes below 0 or above 32768 throw std::length_error before the palette is touched.
    EXPECT_THROW(VOQ::ColorApprox(px.data(), idx.data(), 15, true, pal.data(), -1), std::length_error);
    EXPECT_THROW(VOQ::ColorApprox(px.data(), idx.data(), 15, true, pal.data(), 32769), std::length_error);
    EXPECT_EQ(pal[0], 9);
    // Four entries for two colours: the unused ones keep their cell centres
    // and come last.
    std::vector<unsigned char> four(12);
    VOQ::ColorApprox(px.data(), idx.data(), 15, true, four.data(), 4);
    // Red's first byte and blue's last byte lead the palette.
    EXPECT_EQ(four[0], 255);
    EXPECT_EQ(four[5], 255);
    EXPECT_EQ(four[6], 4);
    EXPECT_EQ(four[9], 12);
}

} // namespace
