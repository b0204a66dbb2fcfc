#include <gtest/gtest.h>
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
