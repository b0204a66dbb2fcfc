/*
 * Tests SColor value operations and the global palettes in SColorTable::ppCT. The fixture builds
 * every palette before each test and clears them after; At reads entry i of one palette. Fixed
 * palettes are spot-checked, palette 13 is checked for contrast and repeatability, and
 * ClosestColor for nearest matches, ties and bad table numbers. The last test calls Initialize and
 * Clear itself.
 */
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "voq/foundation/Color.h"

using VOQ::SColor;
using VOQ::SColorTable;

namespace {

class ColorTableTest : public ::testing::Test {
protected:
    void SetUp() override { SColorTable::Initialize(); }
    void TearDown() override { SColorTable::Clear(); }

    static SColor At(int table, int i) { return SColorTable::ppCT[table][i]; }
};

// Rec. 601 luma weights, rounded to nearest by adding 0.5 before the int conversion truncates.
int Luma(const SColor& c) { return static_cast<int>((0.587f * c.g + 0.299f * c.r) + 0.114f * c.b + 0.5f); }

// Summed absolute channel differences; black to white gives 255 * 3 = 765.
int Dist(const SColor& a, const SColor& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

} // namespace

TEST(Color, ValueOperations)
{
    SColor c(0, 128, 255);
    // Invert maps each channel v to 255 - v, so 128 becomes 127.
    c.Invert();
    EXPECT_EQ(c, SColor(255, 127, 0));
    EXPECT_NE(c, SColor(255, 127, 1));
    c.Set(9, 8, 7);
    EXPECT_EQ(c, SColor(9, 8, 7));
    EXPECT_EQ(SColor(), SColor(0, 0, 0));

    EXPECT_EQ(VOQ::AveColor(SColor(255, 255, 255), SColor(255, 255, 255)), SColor(255, 255, 255));
    // AveColor truncates each channel's mean: 1 + 0 gives 0, 255 + 254 gives 254, and white with
    // white stays 255, so the sum does not wrap.
    EXPECT_EQ(VOQ::AveColor(SColor(1, 3, 5), SColor()), SColor(0, 1, 2));
    EXPECT_EQ(VOQ::AveColor(SColor(200, 10, 255), SColor(100, 11, 254)), SColor(150, 10, 254));

    // Colour arrays are packed byte triples, as files store them.
    const SColor arr[2] = {SColor(1, 2, 3), SColor(4, 5, 6)};
    const unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    // Matching six bytes shows SColor is three byte channels in r, g, b order with no padding.
    EXPECT_EQ(std::memcmp(arr, bytes, 6), 0);
}

TEST_F(ColorTableTest, FixedTables)
{
    const struct {
        int table, index;
        SColor c;
    } cases[] = {
        {0, 77, SColor(77, 77, 77)},     {1, 200, SColor(200, 0, 0)},    {4, 3, SColor(3, 3, 0)},
        {5, 255, SColor(0, 255, 255)},   {6, 9, SColor(9, 0, 9)},        {3, 1, SColor(0, 0, 1)},
        {7, 0, SColor(0, 0, 0)},         {7, 1, SColor(7, 0, 0)},        {7, 32, SColor(255, 0, 0)},
        {7, 33, SColor(255, 8, 0)},      {7, 61, SColor(255, 232, 6)},   {7, 62, SColor(255, 240, 0)},
        {7, 95, SColor(7, 255, 0)},      {7, 127, SColor(0, 255, 248)},  {7, 191, SColor(0, 3, 255)},
        {7, 255, SColor(252, 252, 255)}, {8, 0, SColor(255, 0, 0)},      {8, 1, SColor(255, 3, 0)},
        {8, 61, SColor(255, 243, 6)},    {8, 63, SColor(255, 251, 0)},   {8, 64, SColor(255, 255, 0)},
        {9, 63, SColor(252, 0, 0)},      {9, 95, SColor(255, 0, 124)},   {9, 96, SColor(247, 0, 128)},
        {9, 126, SColor(7, 0, 248)},     {9, 127, SColor(0, 0, 252)},    {9, 255, SColor(252, 255, 255)},
        {10, 17, SColor(98, 0, 3)},      {10, 143, SColor(0, 112, 255)}, {10, 255, SColor(255, 255, 255)},
        {11, 0, SColor(0, 0, 252)},      {11, 100, SColor(0, 252, 108)}, {11, 255, SColor(252, 0, 0)},
        {12, 7, SColor(255, 255, 255)},  {12, 8, SColor(128, 128, 128)}, {12, 54, SColor(152, 152, 0)},
        {12, 249, SColor(76, 38, 47)},   {12, 250, SColor(51, 51, 51)},  {12, 255, SColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        const SColor got = At(c.table, c.index);
        EXPECT_EQ(got, c.c) << "table " << c.table << " entry " << c.index << ": " << int(got.r) << ","
                            << int(got.g) << "," << int(got.b);
    }
    // Palette 11 repeats an entry at 63/64, 127/128 and 191/192, and palette 8 equals palette 7
    // from entry 64 on.
    for (int i : {63, 127, 191}) EXPECT_EQ(At(11, i), At(11, i + 1)) << i;
    for (int i = 64; i < 256; ++i) ASSERT_EQ(At(8, i), At(7, i)) << i;
}

TEST_F(ColorTableTest, RandomTableIsWellSeparatedAndRepeatable)
{
    SColor first[256];
    std::memcpy(first, SColorTable::ppCT[13], sizeof first);
    const int nextDraw = std::rand();

    // Entry 0 is black; each later entry has luma 96 to 223 and differs from the one before by
    // more than 127 in summed distance.
    EXPECT_EQ(first[0], SColor(0, 0, 0));
    for (int i = 1; i < 256; ++i) {
        EXPECT_GE(Luma(first[i]), 96) << i;
        EXPECT_LE(Luma(first[i]), 223) << i;
        EXPECT_GT(Dist(first[i], first[i - 1]), 127) << i;
    }

    // A second build refills the same storage with the same colours and leaves
    // the C generator at the same point.
    SColor* storage = SColorTable::ppCT[13];
    // Seeding with another value first shows the table does not depend on the generator's earlier
    // state; the rebuild reuses the same array and leaves rand() at the same next draw.
    std::srand(12345);
    SColorTable::Initialize();
    EXPECT_EQ(SColorTable::ppCT[13], storage);
    EXPECT_EQ(std::memcmp(first, storage, sizeof first), 0);
    EXPECT_EQ(std::rand(), nextDraw);
}

TEST_F(ColorTableTest, ClosestColor)
{
    // The expected indices fit distance as the largest single-channel difference: (0, 255, 0)
    // against grey k differs by max(k, 255 - k), smallest at 128 for k = 127 and 128, and the
    // lower index wins.
    const struct {
        int table;
        SColor c;
        int index;
    } cases[] = {
        {12, SColor(255, 255, 255), 7}, // first exact match ends the search
        {12, SColor(0, 0, 0), 0},       {12, SColor(128, 128, 128), 8}, {12, SColor(250, 2, 3), 1},
        {11, SColor(0, 252, 252), 63},  {0, SColor(10, 10, 11), 10}, // 10 and 11 both differ by 1: the lower wins
        {0, SColor(0, 255, 0), 127},                                 // greys 127 and 128 both differ by 128
        {1, SColor(40, 30, 0), 10},                                  // entries 10..70 all differ by 30
        {14, SColor(0, 0, 0), -1},      {-1, SColor(0, 0, 0), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SColorTable::ClosestColor(c.table, c.c), c.index) << "table " << c.table;
}

TEST(ColorTableLife, ClearAndRebuild)
{
    SColorTable::Initialize();
    SColorTable::Clear();
    // Clear nulls every ppCT slot, after which ClosestColor gives -1 for table 12.
    for (SColor* t : SColorTable::ppCT) EXPECT_EQ(t, nullptr);
    EXPECT_EQ(SColorTable::ClosestColor(12, SColor()), -1);
    SColorTable::Clear(); // twice is harmless
    SColorTable::Initialize();
    for (SColor* t : SColorTable::ppCT) EXPECT_NE(t, nullptr);
    EXPECT_EQ(SColorTable::ppCT[12][1], SColor(255, 0, 0));
    SColorTable::Clear();
}
