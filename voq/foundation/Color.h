// SColor, the one RGB colour record of the library, and SColorTable, the 14
// built-in colour tables of 256 colours each.
//
// Tables: 0 grey, 1 red, 2 green, 3 blue, 4 yellow, 5 cyan, 6 magenta ramps;
// 7 black-red-yellow-green-cyan-blue-white; 8 red-yellow-green-cyan-blue-white;
// 9 black-red-magenta-blue-cyan-white; 10 black-dark red-purple-blue-cyan-white;
// 11 blue-cyan-green-yellow-red (top value 252); 12 the DXF colour index
// palette (entry i is DXF colour number i); 13 well-separated pseudo-random
// colours.
#pragma once

namespace VOQ {

// Red, green, blue as unsigned bytes; no alpha. An array of SColor is a packed
// run of byte triples, the form colours take in files.
struct SColor {
    unsigned char r;
    unsigned char g;
    unsigned char b;

    // Black.
    SColor() : r(0), g(0), b(0) {}
    SColor(unsigned char red, unsigned char green, unsigned char blue) : r(red), g(green), b(blue) {}

    bool operator==(const SColor& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const SColor& c) const { return !(*this == c); }

    void Set(unsigned char red, unsigned char green, unsigned char blue)
    {
        r = red;
        g = green;
        b = blue;
    }
    // Each channel v becomes 255 - v.
    void Invert()
    {
        r = static_cast<unsigned char>(255 - r);
        g = static_cast<unsigned char>(255 - g);
        b = static_cast<unsigned char>(255 - b);
    }
};

static_assert(sizeof(SColor) == 3, "SColor is a packed byte triple");

// Channel-wise mean of a and b, rounded down.
SColor AveColor(const SColor& a, const SColor& b);

// The built-in colour tables: process-wide, built once at start-up and read
// only until they are freed at exit. Not thread-safe.
struct SColorTable {
    static constexpr int kTableCount = 14;
    static constexpr int kTableSize = 256;

    // One pointer per table number 0..13 to its 256 colours; null before
    // Initialize and after Clear.
    static SColor* ppCT[kTableCount];

    // Allocates every missing table and fills all 14 (existing ones again, in
    // place). Seeds the C library's random generator with 1 (srand) and leaves
    // it advanced by the draws of table 13.
    static void Initialize();
    // Frees every table and sets its pointer to null.
    static void Clear();
    // Index 0..255 of the entry of table n nearest to c by the largest channel
    // difference; the first exact match ends the search and ties keep the
    // lower index. -1 when n lies outside 0..13 or the tables are not built.
    static int ClosestColor(int n, const SColor& c);
};

} // namespace VOQ
