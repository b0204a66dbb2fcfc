#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "voq/display/Dxf.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/Layer.h"

using VOQ::CDxf;
using VOQ::SLayer;

TEST(Layer, GrCodeAndThicknessFromName)
{
    struct Case {
        const char* name;
        const char* gr;
        int thickness;
    };
    const Case cases[] = {
        {"PLATE_GR5_3MM", "5", 3},
        {"GR_A36 12MM", "A36", 12},
        {"GR__A", "", 0},
        {"GRADE", "ADE", 0},
        {"2CM", "", 20},
        {"2cm", "", 20},
        {"2Cm", "", 0},
        {"2cm 5MM", "", 5},
        {"MM5", "", 0},
        {"X12 MM", "", 0},
        {"3mmGR", "", 3},
        {"XGRYGRZ", "YGRZ", 0},
        {"", "", 0},
        {"GR", "", 0},
        {"007mm", "", 7},
        {"GR\xC3\xA9X", "", 0},
        // Beyond int range, before or after the centimetre factor: no thickness.
        {"99999999999MM", "", 0},
        {"2147483647MM", "", 2147483647},
        {"214748365CM", "", 0},
        {"214748364CM", "", 2147483640},
    };
    for (const Case& c : cases) {
        std::string gr = "stale";
        int thick = -1;
        SLayer::ExtractGrThk(c.name, &gr, &thick);
        EXPECT_EQ(gr, c.gr) << c.name;
        EXPECT_EQ(thick, c.thickness) << c.name;
    }
}

TEST(Layer, ConstructorsAndSettersDeriveAgain)
{
    SLayer a(false, 3, "GR7 4MM");
    EXPECT_FALSE(a.visible);
    EXPECT_EQ(a.color, 3);
    EXPECT_EQ(a.grCode, "7");
    EXPECT_EQ(a.thickness, 4);

    SLayer b(5, "x");
    EXPECT_TRUE(b.visible);
    EXPECT_EQ(b.thickness, 0);

    a.SetName("1cm");
    EXPECT_FALSE(a.visible);
    EXPECT_EQ(a.color, 3);
    EXPECT_EQ(a.grCode, "");
    EXPECT_EQ(a.thickness, 10);

    a.Set(9, "GRZ");
    EXPECT_TRUE(a.visible);
    EXPECT_EQ(a.color, 9);
    EXPECT_EQ(a.grCode, "Z");
    EXPECT_EQ(a.thickness, 0);

    SLayer c = a;
    c = c;
    EXPECT_EQ(c.name, "GRZ");
    EXPECT_EQ(c.grCode, "Z");
}

TEST(Dxf, R12LayerNames)
{
    const std::pair<std::string, std::string> cases[] = {
        {std::string(40, 'a'), std::string(31, 'a')},
        {"Layer 1.5", "Layer_1-5"},
        {"a/b*c", "abc"},
        {"", ""},
        {"$x-y_z\xC3\xA9", "$x-y_z\xC3\xA9"},
        {std::string(31, 'b'), std::string(31, 'b')},
        // The cut keeps whole UTF-8 characters.
        {std::string(30, 'c') + "\xC3\xA9x", std::string(30, 'c')},
        {std::string(29, 'c') + "\xC3\xA9x", std::string(29, 'c') + "\xC3\xA9"},
        {std::string(29, 'c') + "\xE2\x82\xAC", std::string(29, 'c')},
        {std::string(30, 'c') + "\xA9\xA9", std::string(30, 'c') + "\xA9"}, // no UTF-8: cut at 31
    };
    for (const auto& c : cases) {
        std::string name = c.first;
        CDxf::EnforceR12LayerName(&name);
        EXPECT_EQ(name, c.second) << c.first;
    }
    CDxf::EnforceR12LayerName(nullptr);

    std::vector<SLayer> layers{SLayer(false, 1, "a b 2MM"), SLayer(true, 2, "c.d")};
    CDxf::ProcessLayer(&layers);
    EXPECT_EQ(layers[0].name, "a_b_2MM");
    EXPECT_TRUE(layers[0].visible);
    EXPECT_EQ(layers[0].thickness, 2); // derived values are not touched
    EXPECT_EQ(layers[1].name, "c-d");
    EXPECT_TRUE(layers[1].visible);
}

// Layers whose R12 names fall together, or differ only in case (which DXF
// readers do not tell apart), get names of their own; the first keeps its.
TEST(Dxf, DistinctLayerNames)
{
    const std::string a31(31, 'a');
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"a&b", "ab", "x y", "x_y", "Wall", "WALL"}, {"ab", "ab_2", "x_y", "x_y_2", "Wall", "WALL_2"}},
        {{a31 + "1", a31 + "2"}, {a31, std::string(29, 'a') + "_2"}},
        // A name taken by a later layer is not given away.
        {{"ab", "ab", "ab_2", "AB"}, {"ab", "ab_3", "ab_2", "AB_4"}},
        {{"\xC3\x84", "\xC3\xA4", std::string(29, 'a') + "\xC3\xA4", std::string(29, 'a') + "\xC3\x84"},
         {"\xC3\x84", "\xC3\xA4_2", std::string(29, 'a') + "\xC3\xA4", std::string(29, 'a') + "_2"}},
        {{"", "", "0", "0"}, {"", "_2", "0", "0_2"}},
        // Capitals and small letters beyond Latin-1: S, Y and Z with caron or
        // diaeresis of the code page, Polish, Greek and Cyrillic letters.
        {{"\xC5\xA0", "\xC5\xA1", "\xC3\xBF", "\xC5\xB8", "\xC5\xBD", "\xC5\xBE", "\xC5\x81", "\xC5\x82"},
         {"\xC5\xA0", "\xC5\xA1_2", "\xC3\xBF", "\xC5\xB8_2", "\xC5\xBD", "\xC5\xBE_2", "\xC5\x81",
          "\xC5\x82_2"}},
        {{"\xCE\xA3", "\xCF\x83", "\xCE\x88", "\xCE\xAD", "\xD0\x96", "\xD0\xB6", "\xD0\x81", "\xD1\x91"},
         {"\xCE\xA3", "\xCF\x83_2", "\xCE\x88", "\xCE\xAD_2", "\xD0\x96", "\xD0\xB6_2", "\xD0\x81",
          "\xD1\x91_2"}},
        // Characters beyond 16 bits are names of their own ("?" is no R12
        // letter).
        {{"L\xF0\x9F\x98\x80", "L\xF0\x9F\x98\x81", "L?", "L"},
         {"L\xF0\x9F\x98\x80", "L\xF0\x9F\x98\x81", "L", "L_2"}},
        // Letters that only look alike stay apart.
        {{"\xC3\x97", "\xC3\xB7", "\xD0\x90", "A"}, {"\xC3\x97", "\xC3\xB7", "\xD0\x90", "A"}},
    };
    for (const auto& c : cases) {
        std::vector<SLayer> layers;
        for (const std::string& n : c.first) {
            std::string name = n;
            CDxf::EnforceR12LayerName(&name);
            layers.emplace_back(false, 7, name);
        }
        CDxf::DistinctLayerNames(&layers);
        std::vector<std::string> names;
        for (const SLayer& l : layers) names.push_back(l.name);
        EXPECT_EQ(names, c.second) << c.first[0];
        EXPECT_FALSE(layers[0].visible); // only names change
    }

    // Many layers of one name: each gets the next number.
    std::vector<SLayer> many(20000, SLayer(1, "L"));
    CDxf::DistinctLayerNames(&many);
    EXPECT_EQ(many[1].name, "L_2");
    EXPECT_EQ(many.back().name, "L_20000");
    CDxf::DistinctLayerNames(nullptr);
}

namespace {

// Small ASCII letters; the other characters of the sweep below have no case.
std::string Fold(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// What DistinctLayerNames promises, tried number by number.
std::vector<std::string> FirstFreeNames(std::vector<std::string> names)
{
    std::set<std::string> taken;
    std::vector<size_t> clashes;
    for (size_t i = 0; i < names.size(); ++i)
        if (!taken.insert(Fold(names[i])).second) clashes.push_back(i);
    for (const size_t i : clashes)
        for (int n = 2;; ++n) {
            const std::string suffix = "_" + std::to_string(n);
            std::string c = names[i];
            if (c.size() + suffix.size() > 31) {
                size_t cut = 31 - suffix.size();
                while (cut > 0 && (static_cast<unsigned char>(c[cut]) & 0xC0) == 0x80) --cut;
                c.resize(cut);
            }
            if (taken.insert(Fold(c + suffix)).second) {
                names[i] = c + suffix;
                break;
            }
        }
    return names;
}

bool WholeUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::vector<std::string> Names(const std::vector<SLayer>& layers)
{
    std::vector<std::string> out;
    for (const SLayer& l : layers) out.push_back(l.name);
    return out;
}

} // namespace

// Names that share long stems, already carry numbers, differ in case and end
// in letters of several bytes: each clash gets the first free number, the
// names stay distinct, within 31 bytes and whole UTF-8.
TEST(Dxf, DistinctLayerNamesTakeTheFirstFreeNumber)
{
    static const char* const kParts[] = {
        "a",       "A", "b", "_", "1", "2", "_1", "_2", "_9", "_10", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xC3\x97"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        // A pool of names, each given a few times in either case.
        std::vector<std::string> pool;
        for (int k = 0; k < 40; ++k) {
            std::string name(rng() % 31, 'p');
            const int parts = static_cast<int>(rng() % 5);
            for (int j = 0; j < parts; ++j) name += kParts[rng() % (sizeof kParts / sizeof kParts[0])];
            if (seed % 2 == 0) CDxf::EnforceR12LayerName(&name);
            pool.push_back(name);
        }
        std::vector<std::string> given;
        for (int k = 0; k < 400; ++k) {
            std::string name = pool[rng() % pool.size()];
            if (rng() % 3 == 0)
                for (char& c : name)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            given.push_back(name);
        }
        std::vector<SLayer> layers;
        for (const std::string& n : given) layers.emplace_back(7, n);
        CDxf::DistinctLayerNames(&layers);
        const std::vector<std::string> got = Names(layers);
        EXPECT_EQ(got, FirstFreeNames(given)) << seed;
        std::set<std::string> folded;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(folded.insert(Fold(got[i])).second) << got[i];
            EXPECT_TRUE(WholeUtf8(got[i])) << got[i];
            EXPECT_TRUE(got[i] == given[i] || got[i].size() <= 31) << got[i];
        }
    }
}

namespace {

// Three letters of no case from a number.
std::string Code(size_t k)
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz$-";
    std::string s;
    for (int j = 0; j < 3; ++j, k /= 38) s += kDigits[k % 38];
    return s;
}

const std::string kStem(28, 'p');

// 31-byte names that share their first 28 bytes, each given twice.
std::vector<std::string> SharedStem(size_t groups)
{
    std::vector<std::string> v;
    for (size_t k = 0; k < groups; ++k) v.insert(v.end(), 2, kStem + Code(k));
    return v;
}

// The same, the second of each in capitals.
std::vector<std::string> Capitals(size_t groups)
{
    std::vector<std::string> v;
    for (size_t k = 0; k < groups; ++k) {
        v.push_back(kStem + Code(k));
        v.push_back(v.back());
        for (char& c : v.back())
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return v;
}

// The same after names that already hold the numbers the cut stems get.
std::vector<std::string> Numbered(size_t groups)
{
    std::vector<std::string> v;
    for (size_t k = 10; k < 10 + groups; ++k) {
        const std::string n = "_" + std::to_string(k);
        v.push_back(kStem.substr(0, 31 - n.size()) + n);
    }
    const std::vector<std::string> pairs = SharedStem(groups);
    v.insert(v.end(), pairs.begin(), pairs.end());
    return v;
}

// One name many times.
std::vector<std::string> OneName(size_t groups) { return std::vector<std::string>(2 * groups, "L"); }

} // namespace

// The names a file gives are chosen by whoever wrote it: renaming costs
// about twice the tries for twice the layers, whatever the names share.
TEST(Dxf, DistinctLayerNamesWorkGrowsWithTheLayers)
{
    const std::pair<const char*, std::vector<std::string> (*)(size_t)> families[] = {
        {"shared stem", SharedStem}, {"capitals", Capitals}, {"numbered", Numbered}, {"one name", OneName}};
    for (const auto& f : families) {
        size_t tried[2] = {0, 0};
        for (int twice = 0; twice < 2; ++twice) {
            std::vector<SLayer> layers;
            for (const std::string& n : f.second(1000u << twice)) layers.emplace_back(7, n);
            CDxf::DistinctLayerNames(&layers, &tried[twice]);
            EXPECT_LE(tried[twice], 3 * layers.size()) << f.first;
            std::set<std::string> folded;
            for (const SLayer& l : layers) {
                EXPECT_TRUE(folded.insert(Fold(l.name)).second) << f.first << " " << l.name;
                EXPECT_LE(l.name.size(), 31u) << f.first;
            }
        }
        EXPECT_LE(tried[1], 2.5 * tried[0]) << f.first << ": " << tried[0] << " then " << tried[1];
    }
}

TEST(DxfPolyline, HeaderBytes)
{
    struct Case {
        bool closed, is3D;
        int colour;
        const char* tail;
    };
    const Case cases[] = {
        {true, false, 0, "70\n1\n"}, {true, true, 0, "70\n9\n"},   {false, true, 0, "70\n8\n"},
        {false, false, 0, ""},       {false, false, 7, "62\n7\n"}, {true, false, -3, "70\n1\n62\n-3\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        std::ostream& r = VOQ::Write_POLYLINE_header(os, "0", c.closed, c.is3D, c.colour);
        EXPECT_EQ(&r, &os);
        EXPECT_EQ(os.str(), std::string("0\nPOLYLINE\n8\n0\n10\n0\n20\n0\n66\n1\n") + c.tail);
    }
}
