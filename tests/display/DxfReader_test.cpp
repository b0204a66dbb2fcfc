// The DXF reader and the joining of segments into polylines and parts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "display/DxfGroups.h"
#include "support/GLFixture.h"
#include "voq/display/DispMgr.h"
#include "voq/display/Dxf.h"
#include "voq/region2d/Area2.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/Part.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/TextDisp.h"

using namespace VOQ;
namespace fs = std::filesystem;

using dxftest::Entities;
using dxftest::G;
using dxftest::Shapes;

namespace {

const char* kLayers = "0 SECTION|2 TABLES|0 TABLE|2 LAYER|70 2|0 LAYER|2 A|70 0|62 3|6 CONTINUOUS|0 LAYER|2 "
                      "W|62 -1|0 ENDTAB|0 ENDSEC|";

class DxfRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        SColorTable::Initialize();
        voqtest::GLEnvironment::Get();
        char tmpl[] = "/tmp/voq_dxf_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::wstring Write(const std::string& text, const char* name = "a.dxf")
    {
        std::ofstream((dir / name).string(), std::ios::binary) << text;
        const std::string p = (dir / name).string();
        return std::wstring(p.begin(), p.end());
    }
    bool Read(const std::string& text, Shapes* out, bool connect = false, bool close = false)
    {
        return reader.Read(Write(text).c_str(), connect, close, false, false, &out->v);
    }
    fs::path dir;
    CDxf reader;
};

} // namespace

TEST_F(DxfRead, LinesLayersAndColours)
{
    Shapes s;
    const std::string body =
        "0 LINE|8 A|10 1|20 2|30 0|11 3|21 4|0 LINE|10 0|20 0|11 1|21 1|0 LINE |8 A|10 5|20 "
        "5|11 6|21 6|0 LINE|8 nowhere|62 256|10 0|20 0|11 2|21 0|0 LINE|8 W|10 0|20 0|11 2|21 0";
    ASSERT_TRUE(Read(G(kLayers) + Entities(G(body)), &s));
    ASSERT_EQ(s.v.size(), 4u); // "LINE " is no entity name
    const CLineDisp* l = s.At<CLineDisp>(0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->m_line.start, CPt2D<double>(1, -2));
    EXPECT_EQ(l->m_line.end, CPt2D<double>(3, -4));
    EXPECT_EQ(l->m_color, SColorTable::ppCT[12][3]);
    EXPECT_TRUE(l->m_bSolidBK);
    EXPECT_EQ(l->m_nLineWidth, 0);
    EXPECT_FALSE(l->m_bResize);
    EXPECT_TRUE(l->m_bMove);
    EXPECT_EQ(s.v[0]->m_nLayer, 0);
    EXPECT_EQ(s.v[1]->m_nLayer, 0); // without group 8 the last layer name holds
    EXPECT_EQ(s.v[2]->m_nLayer, 0); // unknown name: the first layer, and its colour
    EXPECT_EQ(s.v[2]->m_color, SColorTable::ppCT[12][3]);
    EXPECT_EQ(s.v[3]->m_nLayer, 1);
    EXPECT_EQ(s.v[3]->m_color, SColor(255, 255, 255)); // layer colour -1
    ASSERT_EQ(reader.m_vLayer.size(), 2u);
    EXPECT_EQ(reader.m_vLayer[1].color, -1);
    EXPECT_TRUE(reader.m_vLayer[1].visible);

    // No layer table: "0" of colour 255 appears with the first entity.
    s.Clear();
    ASSERT_TRUE(Read(Entities(G("0 LINE|62 0|10 0|20 0|11 1|21 1|0 CIRCLE|10 5|20 5|40 2")), &s));
    ASSERT_EQ(reader.m_vLayer.size(), 1u);
    EXPECT_EQ(reader.m_vLayer[0].name, "0");
    EXPECT_EQ(s.v[0]->m_color, SColorTable::ppCT[12][255]);
    EXPECT_EQ(s.v[1]->m_color, SColorTable::ppCT[12][255]);

    // CRLF line ends and blanks before the codes read the same.
    std::string text = Entities(G("0 LINE|10 1|20 2|11 3|21 4"));
    text.replace(text.find("0\nLINE"), 1, "  0");
    text.replace(text.find("11\n"), 2, " 11");
    std::string crlf;
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    s.Clear();
    ASSERT_TRUE(Read(crlf, &s));
    ASSERT_EQ(s.v.size(), 1u);
    EXPECT_EQ(s.At<CLineDisp>(0)->m_line.end, CPt2D<double>(3, -4));
}

TEST_F(DxfRead, EntitiesWithoutDataAndMalformedFiles)
{
    Shapes s;
    testing::internal::CaptureStderr();
    struct Case {
        std::string text;
        const char* err;
    };
    const Case cases[] = {
        {Entities(G("0 ARC|10 1|20 1|40 0|0 ELLIPSE|10 0|20 0|11 5|21 0|40 0|0 LWPOLYLINE|10 1|20 1|0 TEXT|1 "
                    "|10 1|20 1")),
         ""},
        {G("0 SECTION|2 ENTITIES|0 LINE|10 0|20 0|11 1|21 1|0 ENDSEC"), "[CDxf::Read] File length error.\n"},
        {G("0 SECTION|2 ENTITIES|0 LINE|10 0|20 0|11 1|21 1|0 ENDSEC|0"),
         "[CDxf::Read] File length error.\n"},
        {Entities(G("0 LINE|10 nan|20 inf|11 1e999|21 1|0 CIRCLE|10 1|20 1|40 nan")), ""},
        {"\x01\x02\xff\n\n\n\x00zz\n", "[CDxf::Read] File length error.\n"},
    };
    for (const Case& c : cases) {
        s.Clear();
        s.v.push_back(new CLineDisp());
        const bool ok = Read(c.text, &s);
        EXPECT_EQ(s.v.size(), c.err[0] ? 1u : (ok ? s.v.size() : 1u));
        if (c.err[0]) { EXPECT_FALSE(ok) << c.text; }
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[CDxf::Read] File length error.\n"), std::string::npos);
    // A non-number value keeps the field: the LINE of case 4 runs from (0,0) to (0,-1).
    s.Clear();
    ASSERT_TRUE(Read(cases[3].text, &s));
    ASSERT_EQ(s.v.size(), 1u);
    EXPECT_EQ(s.At<CLineDisp>(0)->m_line.start, CPt2D<double>(0, 0));
    EXPECT_EQ(s.At<CLineDisp>(0)->m_line.end, CPt2D<double>(0, -1));
    s.Clear();
    EXPECT_FALSE(Read(cases[0].text, &s));
    EXPECT_TRUE(s.v.empty());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.Read(L"/no/such/file.dxf", false, false, false, false, &s.v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[CDxf::Read] Failed to open: /no/such/file.dxf\n");
}

TEST_F(DxfRead, EllipsesAndPolylines)
{
    Shapes s;
    const std::string body =
        "0 ELLIPSE|10 0|20 0|11 10|21 0|40 0.5|41 0|42 6.2831853|"              // 0 full
        "0 ELLIPSE|10 0|20 0|11 10|21 0|40 0.5|41 0|42 6.28|"                   // 1 arc
        "0 LWPOLYLINE|70 129|10 0|20 0|10 5|20 0|10 5|20 5|"                    // 2 closed by bit 1
        "0 ELLIPSE|10 0|20 0|11 10|21 0|40 0.5|41 0.001|42 6.283185307179586|"  // 3 arc
        "0 ELLIPSE|10 0|20 0|11 10|21 0|40 0.5|41 6.59e-17|42 6.28318530718|"   // 3b full
        "0 LWPOLYLINE|42 9|10 0|20 0|10 5|20 0|10 5|20 5|10 0|20 0|"            // 4 first = last
        "0 LWPOLYLINE|10 0|20 0|42 0.5|10 5|20 0|42 -0.25|10 5|20 5|10 0|20 9|" // 5 bulges
        "0 POLYLINE|10 99|20 99|66 1|0 VERTEX|10 0|20 0|70 0|0 VERTEX|10 7|20 0|70 1|0 VERTEX|10 7|20 "
        "7|70 0|0 "
        "SEQEND|" // 6
        "0 POLYLINE|70 1|0 VERTEX|10 0|20 0|70 0|0 VERTEX|10 7|20 0|70 0|0 VERTEX|10 7|20 7|70 0|0 "
        "SEQEND"; // 7
    ASSERT_TRUE(Read(Entities(G(body)), &s));
    ASSERT_EQ(s.v.size(), 9u);
    // A start a rounding away from 0 begins a whole ellipse.
    EXPECT_NE(s.At<CEllipseDisp>(4), nullptr);
    delete s.v[4];
    s.v.erase(s.v.begin() + 4);
    EXPECT_NE(s.At<CEllipseDisp>(0), nullptr);
    ASSERT_NE(s.At<CPolyDisp>(1), nullptr);
    EXPECT_FALSE(s.At<CPolyDisp>(1)->m_bClosed);
    EXPECT_TRUE(s.At<CPolyDisp>(2)->m_bClosed);
    ASSERT_NE(s.At<CPolyDisp>(3), nullptr);
    EXPECT_FALSE(s.At<CPolyDisp>(3)->m_bClosed);
    const CPolyDisp* p4 = s.At<CPolyDisp>(4);
    EXPECT_TRUE(p4->m_bClosed);
    EXPECT_EQ(p4->m_poly.Count(), 3);
    EXPECT_TRUE(p4->m_vBulge.empty()); // the bulge before any vertex is ignored
    const CPolyDisp* p5 = s.At<CPolyDisp>(5);
    EXPECT_EQ(p5->m_vBulge, (std::vector<double>{0.5, -0.25, 0, 0}));
    EXPECT_FALSE(p5->m_bClosed);
    const CPolyDisp* p6 = s.At<CPolyDisp>(6);
    ASSERT_EQ(p6->m_poly.Count(), 3); // the POLYLINE's own point is no vertex
    EXPECT_EQ(p6->m_poly.VtxVec()[0], CPt2D<double>(0, 0));
    EXPECT_FALSE(p6->m_bClosed);                // vertex flags never close
    EXPECT_TRUE(s.At<CPolyDisp>(7)->m_bClosed); // vertex flags 0 keep the head's closed flag
}

TEST_F(DxfRead, Texts)
{
    Shapes s;
    const std::string body = "0 TEXT|1 a%%%b|10 0|20 0|40 2.5|"
                             "0 TEXT|1 x|40 10|41 0.8|"
                             "0 TEXT|1 x|41 0.5|40 4|"
                             "0 TEXT|1 %%uword%%u|40 0.5|"
                             "0 ATTRIB|1 %%cA|50 90|10 10|20 0|40 4|"
                             "0 TEXT|1 big|40 99999999999";
    ASSERT_TRUE(Read(Entities(G(body)), &s));
    ASSERT_EQ(s.v.size(), 6u);
    const CTextDisp* t0 = s.At<CTextDisp>(0);
    EXPECT_EQ(t0->m_strText, "a%b");
    EXPECT_EQ(t0->m_font.pointSize, 2);
    EXPECT_EQ(t0->m_font.underline, 0);
    EXPECT_EQ(t0->m_nHorAlign, HA_LEFT);
    EXPECT_EQ(t0->m_nVerAlign, VA_CENTER);
    EXPECT_EQ(t0->m_ptRef, CPt2D<double>(0, -1));
    EXPECT_EQ(s.At<CTextDisp>(1)->m_font.pointSize, 8);
    EXPECT_EQ(s.At<CTextDisp>(2)->m_font.pointSize, 4);
    const CTextDisp* t3 = s.At<CTextDisp>(3);
    EXPECT_EQ(t3->m_strText, "word");
    EXPECT_EQ(t3->m_font.underline, 1);
    EXPECT_EQ(t3->m_font.pointSize, 1); // below one point
    const CTextDisp* t4 = s.At<CTextDisp>(4);
    EXPECT_EQ(t4->m_strText, wxString::FromUTF8("\303\230A"));
    EXPECT_NEAR(t4->m_ptRef.x, 8, 1e-9); // (0, -2) turned a quarter (CPt2D::Rotate)
    EXPECT_NEAR(t4->m_ptRef.y, 0, 1e-9);
    EXPECT_EQ(s.At<CTextDisp>(5)->m_font.pointSize, 12); // out of range: no number
}

// Texts and layer names stored in the drawing's code page (as its header
// names it), in UTF-8 from release 2007 on, or spelt as "\U+XXXX" escapes,
// come out as the letters they are; no byte drops a text.
TEST_F(DxfRead, TextsInTheirCodePage)
{
    struct Case {
        const char* acadver; // "" for no $ACADVER
        const char* page;    // "" for no $DWGCODEPAGE
        std::string raw;
        const char* text; // UTF-8
    };
    const Case cases[] = {
        {"AC1009", "", "Gr\366\337e", "Gr\303\266\303\237e"}, // no page named: ANSI_1252
        {"", "", "caf\xE9", "caf\xC3\xA9"},                   // no header at all
        {"AC1015", "ANSI_1252", "45\xB0 \x80", "45\xC2\xB0 \xE2\x82\xAC"},
        {"AC1015", "ansi_1251", "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
        {"AC1015", "ANSI_1250", "\232a", "\305\241a"},
        {"AC1018", "ANSI_1253", "\xE1", "\xCE\xB1"},
        {"AC1015", "ANSI_874", "\xA1", "\xE0\xB8\x81"},
        {"AC1015", "ANSI_1257", "\xE0", "\xC4\x85"},
        {"AC1015", "ANSI_932", "\xE9", "\xC3\xA9"},                          // a page not known: ANSI_1252
        {"AC1015", "ANSI_1252", "a\201b", "a\357\277\275b"},                 // undefined in the page
        {"AC1021", "ANSI_1252", "Gr\xC3\xB6\xC3\x9F", "Gr\xC3\xB6\xC3\x9F"}, // UTF-8 from 2007 on
        {"AC1024", "", "caf\xE9!", "caf\xC3\xA9!"},                          // not UTF-8 after all
        {"AC1009", "", "\xC3\xA9", "\xC3\xA9"},                              // UTF-8 where no page is named
        {"AC1009", "ANSI_1252", "\xC3\xA9", "\xC3\x83\xC2\xA9"},             // the named page holds
        {"AC1015", "ANSI_1252", "\\U+00E9\\U+2300\\U+00b0", "\xC3\xA9\xE2\x8C\x80\xC2\xB0"},
        {"AC1015", "ANSI_1252", "\\U+D83D\\U+DE00.", "\xF0\x9F\x98\x80."},
        {"AC1015", "ANSI_1252", "\\U+D83Dx\\U+12 \\u+00E9", "\xEF\xBF\xBDx\\U+12 \\u+00E9"},
        {"AC1015", "ANSI_1252", "a\\U+0000b", "ab"},
    };
    for (const Case& c : cases) {
        std::string head = "0 SECTION|2 HEADER|";
        if (*c.acadver) head += std::string("9 $ACADVER|1 ") + c.acadver + "|";
        if (*c.page) head += std::string("9 $DWGCODEPAGE|3 ") + c.page + "|";
        head += "0 ENDSEC|";
        Shapes s;
        ASSERT_TRUE(Read(G(head) + Entities(G("0 TEXT|40 2") + "1\n" + c.raw + "\n"), &s)) << c.text;
        ASSERT_EQ(s.v.size(), 1u) << c.text;
        EXPECT_EQ(s.At<CTextDisp>(0)->m_strText, wxString::FromUTF8(c.text)) << c.text;
    }

    // Layer names in the page as well; the entity finds its layer.
    Shapes s;
    ASSERT_TRUE(Read(G("0 SECTION|2 HEADER|9 $DWGCODEPAGE|3 ANSI_1252|0 ENDSEC|0 SECTION|2 TABLES|0 TABLE|2 "
                       "LAYER|0 LAYER|2 Ma\xDF|62 3|0 LAYER|2 \\U+00C4|62 4|0 ENDTAB|0 ENDSEC|") +
                         Entities(G("0 LINE|8 \xC4|10 0|20 0|11 1|21 1")),
                     &s));
    ASSERT_EQ(reader.m_vLayer.size(), 2u);
    EXPECT_EQ(reader.m_vLayer[0].name, "Ma\xC3\x9F");
    EXPECT_EQ(reader.m_vLayer[1].name, "\xC3\x84");
    EXPECT_EQ(s.v[0]->m_nLayer, 1);
}

// The "%%" codes of TEXT, read from left to right as CAD programs show them.
TEST_F(DxfRead, TextCodes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"45%%d", "45\xC2\xB0"},
        {"%%c20 %%C", "\303\23020 \303\230"},
        {"%%p0.1 %%P%%D", "\302\2610.1 \302\261\302\260"},
        {"100%", "100%"},
        {"5%%%d", "5%d"},       // "%%%" is a percent sign; the "d" after it a letter
        {"a%%%%%%b", "a%%b"},   // two percent signs
        {"x%%o%%k", "x%%o%%k"}, // other codes stay
        {"50%%", "50%%"},
        {"%%%%U", "%%U"}, // no underline: "%%%", then "%U"
    };
    for (const auto& c : cases) {
        Shapes s;
        ASSERT_TRUE(Read(Entities(G(std::string("0 TEXT|40 2|1 ") + c.first)), &s)) << c.first;
        ASSERT_EQ(s.v.size(), 1u) << c.first;
        EXPECT_EQ(s.At<CTextDisp>(0)->m_strText, wxString::FromUTF8(c.second)) << c.first;
        EXPECT_EQ(s.At<CTextDisp>(0)->m_font.underline, 0) << c.first;
    }
}

// A text whose escapes and codes leave nothing to show is no text: writers
// leave such a text out, so a read of what they wrote would lose it.
TEST_F(DxfRead, TextsThatShowNothingAreNotRead)
{
    const char* nothing[] = {"\\U+0000", "%%U", "%%u%%u", "\\U+0000%%U\\U+0000"};
    std::string body = G("0 LINE|10 0|20 0|11 5|21 5|0 TEXT|40 2|1 x%%U");
    for (const char* t : nothing) body += G(std::string("0 TEXT|40 2|1 ") + t);
    Shapes s;
    ASSERT_TRUE(Read(Entities(body), &s));
    ASSERT_EQ(s.v.size(), 2u);
    EXPECT_EQ(s.At<CTextDisp>(1)->m_strText, "x");

    // What is read is written and read again as it was.
    std::ostringstream written;
    CShape::WriteDXF(written, s.v, reader.m_vLayer, 100.0);
    Shapes again;
    ASSERT_TRUE(Read(Entities(written.str()), &again));
    EXPECT_EQ(again.v.size(), 2u);

    // A drawing of only such texts holds nothing.
    body.clear();
    for (const char* t : nothing) body += G(std::string("0 TEXT|40 2|1 ") + t);
    Shapes none;
    EXPECT_FALSE(Read(Entities(body), &none));
    EXPECT_TRUE(none.v.empty());
}

// Inserts find blocks through an index while the file is read: the first of
// equal names, a block inserting itself while it is still open, a dropped
// empty block between, a block left open when the next begins.
TEST_F(DxfRead, InsertsFindTheFirstBlockOfTheirName)
{
    Shapes s;
    const std::string blocks = "0 SECTION|2 BLOCKS|0 BLOCK|2 A|0 LINE|10 0|20 0|11 1|21 0|0 ENDBLK|"
                               "0 BLOCK|2 A|0 CIRCLE|10 0|20 0|40 5|0 ENDBLK|"
                               "0 BLOCK|2 EMPTY|0 ENDBLK|"
                               "0 BLOCK|2 OPEN|0 LINE|10 0|20 0|11 3|21 0|"
                               "0 BLOCK|2 S|0 LINE|10 0|20 0|11 2|21 0|0 INSERT|2 S|0 INSERT|2 A|0 INSERT|2 "
                               "OPEN|0 ENDBLK|0 ENDSEC|";
    // S inserting itself is passed over.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Read(G(blocks) + Entities(G("0 INSERT|2 A|0 INSERT|2 S|0 INSERT|2 EMPTY")), &s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[CDxf::Read] Passed over: 1 INSERT of a block into itself.\n");
    std::vector<double> lengths;
    for (size_t i = 0; i < s.v.size(); ++i) {
        const CLineDisp* l = s.At<CLineDisp>(i);
        ASSERT_NE(l, nullptr) << i;
        lengths.push_back(l->m_line.end.x - l->m_line.start.x);
    }
    EXPECT_EQ(lengths, (std::vector<double>{1, 2, 1, 3}));
    ASSERT_EQ(reader.m_vBlock.size(), 4u);
    EXPECT_EQ(reader.Find_BLOCK("A"), 0);
    EXPECT_EQ(reader.Find_BLOCK("S"), 3);
    EXPECT_EQ(reader.Find_BLOCK("EMPTY"), 4);
    // Renamed after the read, the table answers by its names as they are.
    reader.m_vBlock[0].name = "Z";
    EXPECT_EQ(reader.Find_BLOCK("A"), 1);
}

TEST_F(DxfRead, BlocksAndInserts)
{
    Shapes s;
    const std::string blocks =
        "0 SECTION|2 BLOCKS|0 BLOCK|2 B|10 5|20 5|0 LINE|10 5|20 5|11 6|21 5|0 ENDBLK|"
        "0 LINE|10 0|20 0|11 1|21 1|"
        "0 BLOCK|2 EMPTY|0 ENDBLK|0 BLOCK|2 C|0 CIRCLE|10 1|20 0|40 1|0 ENDBLK|0 ENDSEC|";
    const std::string body = "0 INSERT|2 B|0 INSERT|2 nope|0 INSERT|2 C|41 2|42 2|50 90|10 10|20 20";
    ASSERT_TRUE(Read(G(blocks) + Entities(G(body)), &s));
    ASSERT_EQ(s.v.size(), 2u);
    const CLineDisp* l = s.At<CLineDisp>(0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->m_line.start, CPt2D<double>(0, 0)); // moved by (-5, 5) at ENDBLK
    EXPECT_EQ(l->m_line.end, CPt2D<double>(1, 0));
    const CCircleDisp* c = s.At<CCircleDisp>(1);
    ASSERT_NE(c, nullptr);
    // Scaled about the origin to (2, 0) r 2, turned a quarter, moved by (10, -20).
    EXPECT_NEAR(c->m_circle.Radius(), 2, 1e-9);
    EXPECT_NEAR(std::fabs(c->m_circle.Center().y - -20), 2, 1e-9);
    EXPECT_NEAR(c->m_circle.Center().x, 10, 1e-9);
    ASSERT_EQ(reader.m_vBlock.size(), 2u);
    EXPECT_EQ(reader.Find_BLOCK("C"), 1);
    EXPECT_EQ(reader.Find_BLOCK("missing"), 2);
    CDxf fresh;
    EXPECT_EQ(fresh.Find_BLOCK("x"), 0);

    // Copies of blocks own their groups.
    std::vector<CDxf::SBlock> copies = reader.m_vBlock;
    for (int i = 0; i < 20; ++i) copies.push_back(reader.m_vBlock[0]);
    copies[0] = copies[1];
    EXPECT_NE(copies[0].group, copies[1].group);

    // Nested inserts that would multiply beyond the bound fail whole.
    std::string nested = "0 SECTION|2 BLOCKS|0 BLOCK|2 L0|0 LINE|10 0|20 0|11 1|21 1|0 ENDBLK|";
    for (int level = 1; level <= 4; ++level) {
        nested += "0 BLOCK|2 L" + std::to_string(level) + "|";
        for (int k = 0; k < 100; ++k) nested += "0 INSERT|2 L" + std::to_string(level - 1) + "|";
        nested += "0 ENDBLK|";
    }
    nested += "0 ENDSEC|";
    s.Clear();
    s.v.push_back(new CLineDisp());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Read(G(nested) + Entities(G("0 LINE|10 0|20 0|11 1|21 1|0 INSERT|2 L4")), &s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[CDxf::Read] Too many entities: the inserts would copy more shapes than the limit.\n");
    EXPECT_EQ(s.v.size(), 1u);

    // Arcs a billion units wide are sampled into 5,000 points a half turn:
    // thousands of bulges, or a block of one such arc inserted thousands of
    // times, are refused before they take gigabytes.
    std::string wide = "0 LWPOLYLINE";
    for (int k = 0; k < 4000; ++k) wide += std::string("|10 ") + (k % 2 ? "1e9" : "-1e9") + "|20 0|42 1";
    const std::string points =
        "[CDxf::Read] Too many entities: the shapes read would make more points than the limit.\n";
    s.Clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Read(Entities(G(wide)), &s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), points);
    EXPECT_TRUE(s.v.empty());
    const std::string arc =
        "0 SECTION|2 BLOCKS|0 BLOCK|2 A|0 LWPOLYLINE|10 -1e9|20 0|42 1|10 1e9|20 0|0 ENDBLK|0 ENDSEC|";
    std::string inserts;
    for (int k = 0; k < 4000; ++k) inserts += "0 INSERT|2 A|";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Read(G(arc) + Entities(G(inserts + "0 LINE|10 0|20 0|11 1|21 1")), &s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), points);
    EXPECT_TRUE(s.v.empty());
    // One such arc is read.
    EXPECT_TRUE(Read(G(arc) + Entities(G("0 INSERT|2 A|0 LINE|10 0|20 0|11 1|21 1")), &s));
}

// Block A0 holds leaf; each next block inserts the one before twice (the
// second copy scaled by 1 + 2^-level when scaled is set, so that no two
// copies are alike), and the entities insert the last one `top` times, with
// the groups topGroups.
std::string NestedBlocks(int depth, const std::string& leaf, int top = 13, bool scaled = false,
                         const std::string& topGroups = "")
{
    std::string b = "0 SECTION|2 BLOCKS|0 BLOCK|2 A0|" + leaf + "|0 ENDBLK|";
    for (int k = 1; k <= depth; ++k) {
        const std::string insert = "0 INSERT|2 A" + std::to_string(k - 1) + "|";
        const std::string s = std::to_string(1 + std::ldexp(1.0, -k));
        b += "0 BLOCK|2 A" + std::to_string(k) + "|" + insert + insert +
             (scaled ? "41 " + s + "|42 " + s + "|" : "") + "0 ENDBLK|";
    }
    b += "0 ENDSEC";
    std::string e;
    for (int k = 0; k < top; ++k)
        e += "0 INSERT|2 A" + std::to_string(depth) + topGroups + (k + 1 < top ? "|" : "");
    return G(b) + Entities(G(e));
}

// What a read makes is counted, not only what the file lists: polylines by
// their vertices, texts by their characters and the measuring of every copy
// an insert scales, copies of blocks, and where the options turn curves into points (arcs joined,
// outlines gathered into parts) the points they are drawn with, part regions
// and the comparisons of the part and text grouping too. Inputs of a few
// hundred bytes that made seconds of work and gigabytes are refused with the
// list left as it was, on a line that names the step that ran out; inputs
// inside the budget still read, and a read that keeps its circles whole is
// not refused for the points they would be drawn with.
TEST_F(DxfRead, BudgetCountsWhatTheReadMakes)
{
    const std::string circle = "0 CIRCLE|10 0|20 0|40 1";
    const std::string bigCircle = "0 CIRCLE|10 0|20 0|40 1e9"; // 10,000 points when drawn
    auto copies = [](const std::string& entity, int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += (k ? "|" : "") + entity;
        return s;
    };
    auto block = [](const std::string& body, const std::string& inserts) {
        return G("0 SECTION|2 BLOCKS|0 BLOCK|2 B|" + body + "|0 ENDBLK|0 ENDSEC|") + Entities(G(inserts));
    };
    const std::string text = "0 TEXT|10 0|20 0|40 2|1 " + std::string(20000, 'W');
    const std::string wideEllipse = "0 ELLIPSE|10 0|20 0|11 1e9|21 0|40 0.5|42 6.283185307179586";
    const std::string wideArc = "0 ARC|10 0|20 0|40 1e9|50 0|51 359";
    // 23,000 drill holes: 8.3 million points if they were drawn.
    std::string holes;
    for (int k = 0; k < 23000; ++k)
        holes += (k ? "|" : "") + std::string("0 CIRCLE|10 ") + std::to_string(k % 150 * 10) + "|20 " +
                 std::to_string(k / 150 * 10) + "|40 2.5";
    // A polyline of 100,000 vertices.
    std::string poly = "0 LWPOLYLINE|90 100000|70 0";
    for (int k = 0; k < 100000; ++k) poly += "|10 " + std::to_string(k) + "|20 " + std::to_string(k % 7);
    // A plate (when plate) holding a row of 400 unit squares and squares of
    // `sizes` sizes, each 4 times the last, with 12,000 labels beside them:
    // the boxes of as many sizes are filed in as many levels of cells, and
    // finding the boxes about a label searches every level.
    auto sizes = [](int sizes, bool plate) {
        auto square = [](double x, double y, double side) {
            char b[400];
            std::snprintf(b, sizeof b,
                          "0 LWPOLYLINE|90 4|70 1|10 %.17g|20 %.17g|10 %.17g|20 %.17g|10 %.17g|20 "
                          "%.17g|10 %.17g|20 %.17g|",
                          x, y, x + side, y, x + side, y + side, x, y + side);
            return std::string(b);
        };
        std::string e = plate ? square(-4e300, -4e300, 8e300) : "";
        for (int k = 0; k < 400; ++k) e += square(-10.0 - 3 * k, 10, 1);
        for (int k = 0; k < sizes; ++k)
            e += square(std::ldexp(2.0, 2 * k), std::ldexp(2.0, 2 * k), std::ldexp(1.0, 2 * k));
        for (int t = 0; t < 12000; ++t)
            e += "0 TEXT|10 " + std::to_string(-1.5 - 3 * (t % 100)) + "|20 " +
                 std::to_string(-1.5 - 3 * (t / 100)) + "|40 1|1 x|";
        e.pop_back();
        return Entities(G(e));
    };
    enum { NONE = 0, JOIN = 1, ALL = 15, TEXTS = 8 };
    struct Case {
        const char* what;
        std::string text;
        int options;           // 1 connect, 2 close, 4 parts, 8 texts
        int made;              // shapes appended, -1 refused
        const char* step = ""; // the end of the line that refuses it
    };
    const char* read = "the shapes read would make more points than the limit.";
    const char* regions = "with the regions of their parts the shapes would make more points than the limit.";
    const char* inserts = "the inserts would copy more shapes than the limit.";
    const char* joining = "joining the loose segments would copy more points than the limit.";
    const char* nesting = "nesting the outlines into parts needs more work than the limit.";
    const char* placing = "placing the texts in parts needs more work than the limit.";
    const Case cases[] = {
        // 13 x 2^d circles of 360 points each, parts doubling them.
        {"nested depth 9", NestedBlocks(9, circle), ALL, 13 << 9},
        {"nested depth 10 with parts", NestedBlocks(10, circle), ALL, -1, regions},
        // Kept whole, the circles are held by the number of inserted copies.
        {"nested depth 11", NestedBlocks(11, circle), NONE, 13 << 11},
        {"nested depth 20", NestedBlocks(20, circle), NONE, -1, inserts},
        {"23,000 circles", Entities(G(holes)), NONE, 23000},
        {"9 wide circles", Entities(G(copies(bigCircle, 9))), NONE, 9},
        {"9 wide circles with parts", Entities(G(copies(bigCircle, 9))), ALL, 9},
        {"900 wide circles with parts", Entities(G(copies(bigCircle, 900))), ALL, -1, read},
        // An ellipse is written as its points: they count in every read.
        {"900 wide ellipses", Entities(G(copies(wideEllipse, 900))), NONE, 900},
        {"900 wide ellipses with parts", Entities(G(copies(wideEllipse, 900))), ALL, -1, read},
        {"1700 wide ellipses", Entities(G(copies(wideEllipse, 1700))), NONE, -1, read},
        {"1700 wide arcs", Entities(G(copies(wideArc, 1700))), NONE, 1700},
        {"1700 wide arcs joined", Entities(G(copies(wideArc, 1700))), JOIN, -1, read},
        {"circle scaled by inserts", block(circle, copies("0 INSERT|2 B|41 1e9|42 1e9", 900)), NONE, 900},
        {"circle scaled by inserts with parts", block(circle, copies("0 INSERT|2 B|41 1e9|42 1e9", 900)), ALL,
         -1, read},
        {"8.1 million polyline vertices", block(poly, copies("0 INSERT|2 B", 81)), NONE, 81},
        {"8.1 million polyline vertices joined", block(poly, copies("0 INSERT|2 B", 81)), JOIN, -1, joining},
        {"texts inserted", block(text, copies("0 INSERT|2 B", 30)), ALL, -1, read},
        {"texts inserted, not grouped", block(text, copies("0 INSERT|2 B", 60)), NONE, -1, read},
        {"text inserted", block(text, "0 INSERT|2 B"), NONE, 1},
        // A copy an insert scales measures every label again, however short:
        // 32,768 or 65,536 one-letter labels at once.
        {"one-letter labels scaled", NestedBlocks(15, "0 TEXT|10 0|20 0|40 2|1 x", 1, false, "|41 2|42 2"),
         ALL, -1, read},
        {"one-letter labels scaled, not grouped",
         NestedBlocks(16, "0 TEXT|10 0|20 0|40 2|1 x", 1, false, "|41 2|42 2"), NONE, -1, read},
        {"one-letter labels copied", NestedBlocks(15, "0 TEXT|10 0|20 0|40 2|1 x", 1), ALL, 1 << 15},
        // Rows and columns of an insert make a copy a cell: 900 million are
        // refused before any is made.
        {"insert array", block(circle, "0 INSERT|2 B|70 30000|71 30000|44 1|45 1"), NONE, -1, inserts},
        {"spline of many knots", Entities(G("0 SPLINE|72 2000000|73 2000000|" + copies("40 1", 5000))), NONE,
         0},
        // 2^12 circles, no two alike, each holding the smaller ones: every
        // pair is compared when they are nested into parts.
        {"nested scaled circles", NestedBlocks(12, "0 CIRCLE|10 0|20 0|40 1000", 1, true), ALL, -1, nesting},
        {"nested scaled circles, one part each", NestedBlocks(12, "0 CIRCLE|10 0|20 0|40 1000", 1, true),
         TEXTS, 1 << 12},
        // Copies of a circle, no two alike, with a text in its box but
        // outside it: every text is tested against every copy. (Copies
        // alike are one outline.)
        {"texts beside nested circles",
         NestedBlocks(7, "0 CIRCLE|10 0|20 0|40 10|0 TEXT|10 -9.9|20 -9.9|40 1|1 x", 13, true), ALL, -1,
         nesting},
        {"texts beside nested circles, one part each",
         NestedBlocks(7, "0 CIRCLE|10 0|20 0|40 10|0 TEXT|10 -9.9|20 -9.9|40 1|1 x", 13, true), TEXTS, -1,
         placing},
        {"labels beside holes of 400 sizes", sizes(400, true), ALL, -1, placing},
        {"labels beside outlines of 400 sizes, one part each", sizes(400, false), TEXTS, -1, placing},
        {"labels beside holes of 4 sizes", sizes(4, true), ALL, 1},
        {"labels beside outlines of 4 sizes, one part each", sizes(4, false), TEXTS, 12404},
    };
    for (const Case& c : cases) {
        Shapes s;
        s.v.push_back(new CLineDisp());
        const CShape* first = s.v[0];
        testing::internal::CaptureStderr();
        const bool ok = reader.Read(Write(c.text).c_str(), c.options & 1, c.options & 2, c.options & 4,
                                    c.options & 8, &s.v);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.made < 0) {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(err, "[CDxf::Read] Too many entities: " + std::string(c.step) + "\n") << c.what;
            EXPECT_EQ(s.v.size(), 1u) << c.what;
            EXPECT_EQ(s.v.front(), first) << c.what;
        } else {
            EXPECT_TRUE(ok) << c.what;
            // What the reader passes over is counted, nothing else said.
            EXPECT_EQ(err, c.text.find("SPLINE") != std::string::npos
                               ? "[CDxf::Read] Passed over: 1 SPLINE.\n"
                               : "")
                << c.what;
            // Grouping makes parts of the shapes read.
            if (!(c.options & 4)) { EXPECT_EQ(s.v.size(), static_cast<size_t>(c.made) + 1) << c.what; }
        }
    }
}

TEST_F(DxfRead, OpenDxfFitsTheCanvas)
{
    CDispMgr m;
    const std::wstring path = Write(Entities(G("0 LINE|10 10|20 20|11 110|21 70")));
    ASSERT_TRUE(m.OpenDXF(path.c_str(), false, false, false, false));
    ASSERT_EQ(m.Count(), 1);
    const CLineDisp* l = dynamic_cast<CLineDisp*>(m.GetPtr(0));
    EXPECT_EQ(l->m_line.start, CPt2D<double>(0, 50));
    EXPECT_EQ(l->m_line.end, CPt2D<double>(100, 0));
    EXPECT_EQ(m.m_dCanvWidth, 101);
    EXPECT_EQ(m.m_dCanvHeight, 51);
    EXPECT_EQ(m.m_canvColor, SColor(0, 0, 0));
    ASSERT_EQ(m.m_vLayer.size(), 1u);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.OpenDXF(L"/no/such.dxf", false, false, false, false));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(m.Count(), 0);
}

TEST_F(DxfRead, EzdxfFixtures)
{
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string script = std::string(VOQ_TEST_DATA_DIR) + "/ezdxf_check.py";
    std::string listing;
    if (FILE* p = popen(("/usr/bin/python3 " + script + " make " + dir.string()).c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) listing.append(buf, n);
        pclose(p);
    }
    // ezdxf's view of r12.dxf, entity by entity.
    std::istringstream in(listing);
    std::string kind, layer;
    std::vector<std::vector<double>> lines, circles, arcs;
    while (in >> kind >> layer) {
        std::string rest;
        std::getline(in, rest);
        std::istringstream r(rest);
        std::vector<double> v;
        double d;
        while (r >> d) v.push_back(d);
        if (kind == "LINE") lines.push_back(v);
        if (kind == "CIRCLE") circles.push_back(v);
        if (kind == "ARC") arcs.push_back(v);
    }
    ASSERT_EQ(lines.size(), 2u) << listing;
    for (const char* name : {"r12.dxf", "r2000.dxf"}) {
        Shapes s;
        const std::string p = (dir / name).string();
        ASSERT_TRUE(reader.Read(std::wstring(p.begin(), p.end()).c_str(), false, false, false, false, &s.v))
            << name;
        std::vector<const CShape*> got[6];
        for (const CShape* x : s.v) {
            if (dynamic_cast<const CLineDisp*>(x)) got[0].push_back(x);
            if (dynamic_cast<const CCircleDisp*>(x)) got[1].push_back(x);
            if (dynamic_cast<const CArcDisp*>(x)) got[2].push_back(x);
            if (dynamic_cast<const CPolyDisp*>(x)) got[3].push_back(x);
            if (dynamic_cast<const CTextDisp*>(x)) got[4].push_back(x);
            if (dynamic_cast<const CEllipseDisp*>(x)) got[5].push_back(x);
        }
        ASSERT_EQ(got[0].size(), 3u) << name; // two lines and the inserted block's line
        for (size_t i = 0; i < 2; ++i) {
            const auto* l = static_cast<const CLineDisp*>(got[0][i]);
            EXPECT_EQ(l->m_line.start, CPt2D<double>(lines[i][0], -lines[i][1])) << name;
            EXPECT_EQ(l->m_line.end, CPt2D<double>(lines[i][2], -lines[i][3])) << name;
        }
        const auto* inserted = static_cast<const CLineDisp*>(got[0][2]);
        EXPECT_EQ(inserted->m_line.start, CPt2D<double>(100, -100)) << name;
        EXPECT_EQ(inserted->m_line.end, CPt2D<double>(102, -100)) << name;
        ASSERT_EQ(got[1].size(), 1u);
        const auto* c = static_cast<const CCircleDisp*>(got[1][0]);
        EXPECT_EQ(c->m_circle.Center(), CPt2D<double>(circles[0][0], -circles[0][1]));
        EXPECT_EQ(c->m_circle.Radius(), circles[0][2]);
        ASSERT_EQ(got[2].size(), 1u);
        const auto* a = static_cast<const CArcDisp*>(got[2][0]);
        EXPECT_EQ(a->m_arc.Radius(), arcs[0][2]);
        EXPECT_NEAR(a->m_arc.EndAngle(), arcs[0][4] * M_PI / 180, 1e-12);
        ASSERT_EQ(got[3].size(), 1u) << name;
        EXPECT_TRUE(static_cast<const CPolyDisp*>(got[3][0])->m_bClosed) << name;
        EXPECT_EQ(static_cast<const CPolyDisp*>(got[3][0])->m_poly.Count(), 3) << name;
        ASSERT_EQ(got[4].size(), 1u);
        EXPECT_EQ(static_cast<const CTextDisp*>(got[4][0])->m_strText, "Hi there");
        EXPECT_EQ(static_cast<const CTextDisp*>(got[4][0])->m_font.pointSize, 10);
        EXPECT_EQ(got[5].size(), std::string(name) == "r2000.dxf" ? 1u : 0u);
        bool a3 = false;
        for (const SLayer& l : reader.m_vLayer) a3 = a3 || (l.name == "A" && l.color == 3);
        EXPECT_TRUE(a3) << name;
    }
}

// ---- joining and parts

namespace {

CLineDisp* Ln(double x0, double y0, double x1, double y1)
{
    auto* l = new CLineDisp();
    l->m_line = CLine2D<double>(x0, y0, x1, y1);
    return l;
}

CPolyDisp* Py(std::vector<CPt2D<double>> v, bool closed, int layer = 0)
{
    auto* p = new CPolyDisp(v, closed, SColor(9, 9, 9), true);
    p->SetLayer(layer);
    return p;
}

std::vector<CPt2D<double>> Square(double x, double y, double a)
{
    return {{x, y}, {x + a, y}, {x + a, y + a}, {x, y + a}};
}

} // namespace

TEST(DxfParts, ConnectSegment)
{
    Shapes s;
    s.v = {Ln(0, 0, 10, 0), Ln(10, 0, 10, 10)};
    CDxf::ConnectSegment(&s.v);
    ASSERT_EQ(s.v.size(), 1u);
    EXPECT_EQ(s.At<CPolyDisp>(0)->m_poly.VtxVec(), (std::vector<CPt2D<double>>{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_FALSE(s.At<CPolyDisp>(0)->m_bClosed);

    s.Clear();
    s.v = {Ln(0, 0, 10, 0), Ln(10, 0, 0, 10), Ln(0, 10, 0, 0)};
    CDxf::ConnectSegment(&s.v);
    ASSERT_EQ(s.v.size(), 1u);
    EXPECT_EQ(s.At<CPolyDisp>(0)->m_poly.VtxVec(), (std::vector<CPt2D<double>>{{0, 10}, {0, 0}, {10, 0}}));
    EXPECT_TRUE(s.At<CPolyDisp>(0)->m_bClosed);

    // A circle between them ends the run; ends too far apart stay.
    s.Clear();
    s.v = {Ln(0, 0, 10, 0), new CCircleDisp(CCircle<double>(50, 50, 5), SColor(), true), Ln(10, 0, 10, 10),
           Ln(30, 30, 40, 40)};
    CDxf::ConnectSegment(&s.v);
    ASSERT_EQ(s.v.size(), 4u);
    EXPECT_NE(s.At<CLineDisp>(0), nullptr);
    EXPECT_NE(s.At<CLineDisp>(3), nullptr);

    // A polyline joined at its far end is reversed; the new one is appended
    // after a segment that stays, with the first member's layer.
    s.Clear();
    s.v = {Ln(0, 0, 10, 0), Py({{20, 5}, {15, 0}, {10, 0}}, false, 2), Ln(500, 500, 600, 500)};
    s.v[0]->SetLayer(1);
    CDxf::ConnectSegment(&s.v);
    ASSERT_EQ(s.v.size(), 2u);
    EXPECT_NE(s.At<CLineDisp>(0), nullptr);
    const CPolyDisp* p = s.At<CPolyDisp>(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_poly.VtxVec(), (std::vector<CPt2D<double>>{{0, 0}, {10, 0}, {15, 0}, {20, 5}}));
    EXPECT_EQ(p->m_nLayer, 1);
}

TEST(DxfParts, ConnectSegmentMatchesTheScanOrder)
{
    // Where several pieces touch a chain end, the first in list order wins,
    // and each seed starts from the next unused piece.
    Shapes s;
    s.v = {Ln(0, 0, 1, 0), Ln(5, 5, 6, 6), Ln(1, 0, 2, 0), Ln(1, 0, 1, 1), Ln(6, 6, 7, 7), Ln(2, 0, 2, 1)};
    CDxf::ConnectSegment(&s.v);
    ASSERT_EQ(s.v.size(), 3u);
    EXPECT_NE(s.At<CLineDisp>(0), nullptr); // (1,0)-(1,1): its end was taken first
    EXPECT_EQ(s.At<CLineDisp>(0)->m_line.end, CPt2D<double>(1, 1));
    EXPECT_EQ(s.At<CPolyDisp>(1)->m_poly.VtxVec(),
              (std::vector<CPt2D<double>>{{0, 0}, {1, 0}, {2, 0}, {2, 1}}));
    EXPECT_EQ(s.At<CPolyDisp>(2)->m_poly.VtxVec(), (std::vector<CPt2D<double>>{{5, 5}, {6, 6}, {7, 7}}));
}

TEST(DxfParts, ClosePolyline)
{
    Shapes s;
    s.v = {Py({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0.5, 0.5}}, false),
           Py({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {2, 0}}, false),
           Py({{0, 0}, {10, 0}, {0.001, 0}}, false)};
    CDxf::ClosePolyline(&s.v);
    EXPECT_TRUE(s.At<CPolyDisp>(0)->m_bClosed);
    EXPECT_EQ(s.At<CPolyDisp>(0)->m_poly.Count(), 5);
    EXPECT_FALSE(s.At<CPolyDisp>(1)->m_bClosed);
    EXPECT_FALSE(s.At<CPolyDisp>(2)->m_bClosed); // a flat box never closes
}

TEST(DxfParts, PartsPerLayer)
{
    voqtest::GLEnvironment::Get(); // the texts below measure themselves
    Shapes s;
    auto* circle = new CCircleDisp(CCircle<double>(50, 50, 10), SColor(1, 1, 1), true);
    s.v = {Py(Square(0, 0, 100), true), circle, Py(Square(200, 0, 10), true, 1)};
    CDxf::GenPartOneLayer(&s.v, 0, -1);
    ASSERT_EQ(s.v.size(), 2u);
    EXPECT_NE(s.At<CPolyDisp>(0), nullptr); // the other layer's square
    const CPart* part = s.At<CPart>(1);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->Count(), 3);
    const auto* region = dynamic_cast<const CRingDisp*>(part->m_vShape[0]);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->m_ring.ORim(), Square(0, 0, 100));
    EXPECT_EQ(region->m_ring.CountIRim(), 1);
    EXPECT_EQ(part->m_vShape[2], circle);
    EXPECT_EQ(part->m_color, SColor(9, 9, 9));

    // Layer selection: only A has thickness and GR code.
    std::vector<SLayer> layers = {SLayer(true, 1, "A GR5 3MM"), SLayer(true, 1, "B")};
    s.Clear();
    s.v = {Py(Square(0, 0, 10), true, 1), Py(Square(20, 0, 10), true, 0)};
    CDxf::GenPartAllLayer(&s.v, layers);
    EXPECT_NE(s.At<CPolyDisp>(0), nullptr);
    EXPECT_NE(s.At<CPart>(1), nullptr);
    layers[0] = SLayer(true, 1, "A");
    s.Clear();
    s.v = {Py(Square(0, 0, 10), true, 1), Py(Square(20, 0, 10), true, 0)};
    CDxf::GenPartAllLayer(&s.v, layers);
    ASSERT_EQ(s.v.size(), 2u);
    EXPECT_NE(s.At<CPart>(0), nullptr);
    EXPECT_NE(s.At<CPart>(1), nullptr);

    // A text on the rim goes into the part, one outside stays.
    auto* on = new CTextDisp(wxString("in"), CPt2D<double>(20, 5), 0, HA_CENTER, VA_CENTER, SFontInfo(),
                             SColor(), true);
    auto* off = new CTextDisp(wxString("out"), CPt2D<double>(500, 500), 0, HA_CENTER, VA_CENTER, SFontInfo(),
                              SColor(), true);
    s.v.push_back(on);
    s.v.push_back(off);
    EXPECT_EQ(on->Center(), CPt2D<double>(20, 5)); // on the rim of the second part
    CDxf::GroupPartText(&s.v);
    ASSERT_EQ(s.v.size(), 3u);
    EXPECT_EQ(s.v[2], off);
    EXPECT_EQ(s.At<CPart>(1)->m_vShape.back(), on);
}

TEST(DxfParts, ConvertToPart)
{
    Shapes s;
    auto* g = new CGroupDisp();
    g->Add(new CRectDisp(CRect<double>(0, 0, 5, 5), SColor(), true, 0));
    g->Add(new CCircleDisp(CCircle<double>(50, 50, 5), SColor(), true));
    s.v = {g};
    CDxf::ConvertToPart(&s.v, {});
    ASSERT_EQ(s.v.size(), 2u);
    EXPECT_EQ(typeid(*s.v[0]), typeid(CRectDisp));
    ASSERT_NE(s.At<CPart>(1), nullptr);
    EXPECT_EQ(s.At<CPart>(1)->Count(), 2);

    // A group whose own layer is not selected stays whole.
    std::vector<SLayer> layers = {SLayer(true, 1, "GR1 2MM"), SLayer(true, 1, "B")};
    s.Clear();
    auto* g2 = new CGroupDisp();
    auto* inner = new CCircleDisp(CCircle<double>(50, 50, 5), SColor(), true);
    g2->Add(inner);
    g2->m_nLayer = 1;
    s.v = {g2};
    CDxf::ConvertToPart(&s.v, layers);
    ASSERT_EQ(s.v.size(), 1u);
    EXPECT_EQ(s.v[0], g2);
    EXPECT_EQ(g2->Count(), 1);
}

// Random drawings: overlapping parts (the first in list order wins), regions
// with holes, texts on edges and vertices, in holes, far away (also beyond
// rims wider than the largest double) or at non-finite places, parts without
// a region; the texts go where a plain scan of every part for every text
// sends them.
TEST(DxfParts, GroupPartTextMatchesTheScanOfEveryPart)
{
    voqtest::GLEnvironment::Get();
    std::mt19937 rng(12);
    auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    // A shape's identity survives the move into a part: texts and parts are
    // told apart by their layer.
    auto build = [&](unsigned seed) {
        rng.seed(seed);
        std::vector<CShape*> v;
        const int n = uni(0, 50);
        for (int i = 0; i < n; ++i) {
            const int kind = uni(0, 9);
            if (kind <= 3) {
                const double x = uni(0, 10) * 2, y = uni(0, 10) * 2, a = uni(1, 6) * 2;
                CRing2D<double> ring(kind == 0 ? std::vector<CPt2D<double>>{{x + a / 2, y},
                                                                            {x + a, y + a / 2},
                                                                            {x + a / 2, y + a},
                                                                            {x, y + a / 2}}
                                               : Square(x, y, a));
                if (kind == 1 && a >= 4) ring.AddIRim(Square(x + 1, y + 1, a - 2));
                if (kind == 2 && uni(0, 4) == 0) ring.ORim()[1] = CPt2D<double>(x + 1e7, y);
                // Wider than the largest double: the crossing test overflows
                // and may call a point beyond the rim inside.
                if (kind == 3 && uni(0, 3) == 0)
                    ring = CRing2D<double>(
                        std::vector<CPt2D<double>>{{-1e308, y}, {1e308, y + a}, {-1e308, y + a}});
                auto* part = new CPart();
                part->m_vShape.push_back(new CRingDisp(ring, SColor(), true));
                part->m_nLayer = 1000 + i;
                v.push_back(part);
            } else if (kind == 4) {
                auto* part = new CPart();
                if (uni(0, 1)) part->m_vShape.push_back(Ln(0, 0, 30, 30));
                part->m_nLayer = 1000 + i;
                v.push_back(part);
            } else if (kind == 5) {
                v.push_back(uni(0, 3) ? Ln(0, 0, 1, 1) : nullptr);
            } else {
                CPt2D<double> at(uni(-2, 60) * 0.5, uni(-2, 60) * 0.5);
                if (uni(0, 15) == 0) at.x = uni(0, 1) ? nan : inf;
                if (uni(0, 7) == 0) at.x = uni(0, 1) ? 1.5e308 : -1.5e308;
                auto* t =
                    new CTextDisp(wxString("t"), at, 0, HA_CENTER, VA_CENTER, SFontInfo(), SColor(), true);
                t->m_nLayer = i;
                v.push_back(t);
            }
        }
        return v;
    };
    auto describe = [](const std::vector<CShape*>& v) {
        std::vector<std::vector<int>> d;
        for (const CShape* s : v) {
            d.push_back({s->m_nLayer});
            if (const auto* part = dynamic_cast<const CPart*>(s))
                for (const CShape* m : part->m_vShape) d.back().push_back(m->m_nLayer);
        }
        return d;
    };
    for (unsigned drawing = 0; drawing < 300; ++drawing) {
        Shapes fast, plain;
        fast.v = build(drawing);
        plain.v = build(drawing);
        CDxf::GroupPartText(&fast.v);
        for (CShape* p : plain.v) {
            auto* part = dynamic_cast<CPart*>(p);
            if (!part || part->m_vShape.empty()) continue;
            const auto* region = dynamic_cast<const CRingDisp*>(part->m_vShape.front());
            if (!region) continue;
            for (CShape*& t : plain.v)
                if (t && dynamic_cast<CTextDisp*>(t) && region->m_ring.PtIn(t->Center()) != 0) {
                    part->m_vShape.push_back(t);
                    t = nullptr;
                }
        }
        plain.v.erase(std::remove(plain.v.begin(), plain.v.end(), nullptr), plain.v.end());
        ASSERT_EQ(describe(fast.v), describe(plain.v)) << "drawing " << drawing;
    }
}

// Many layers in one pass give what one pass per layer gives: the same parts
// in the same order, the same members and marks, the rest in list order.
TEST(DxfParts, PartsOfAllLayersAsLayerAfterLayer)
{
    voqtest::GLEnvironment::Get(); // marks are labels that measure themselves
    std::mt19937 rng(5);
    auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    auto build = [&](unsigned seed) {
        rng.seed(seed);
        std::vector<CShape*> v;
        const int n = uni(0, 40);
        for (int i = 0; i < n; ++i) {
            const double x = uni(0, 8) * 4, y = uni(0, 8) * 4, a = uni(1, 4) * 4;
            const int layer = uni(0, 4);
            switch (uni(0, 5)) {
            case 0: v.push_back(new CCircleDisp(CCircle<double>(x, y, a / 2), SColor(), true)); break;
            case 1: v.push_back(Py(Square(x, y, a), false, layer)); break;
            case 2: v.push_back(uni(0, 3) ? Ln(x, y, x + a, y) : nullptr); break;
            default: v.push_back(Py(Square(x, y, a), true, layer));
            }
            if (v.back()) v.back()->m_nLayer = layer;
        }
        return v;
    };
    const std::vector<SLayer> layerSets[] = {
        {},
        {SLayer(true, 1, "A"), SLayer(true, 1, "B"), SLayer(true, 1, "MARK")},
        {SLayer(true, 1, "A GR5 3MM"), SLayer(true, 1, "B"), SLayer(true, 1, "C GR1 2MM")},
    };
    for (unsigned drawing = 0; drawing < 200; ++drawing)
        for (const std::vector<SLayer>& layers : layerSets) {
            Shapes one, each;
            one.v = build(drawing);
            each.v = build(drawing);
            std::map<const CShape*, int> id;
            for (size_t i = 0; i < one.v.size(); ++i) id[one.v[i]] = static_cast<int>(i);
            for (size_t i = 0; i < each.v.size(); ++i) id[each.v[i]] = static_cast<int>(i);
            CDxf::GenPartAllLayer(&one.v, layers);
            // The layers in order of appearance, those the selection takes.
            bool restricted = false;
            for (const SLayer& l : layers) restricted = restricted || (l.thickness > 0 && !l.grCode.empty());
            int mark = -1;
            for (size_t i = 0; i < layers.size(); ++i)
                if (layers[i].name == "MARK" && mark < 0) mark = static_cast<int>(i);
            std::vector<int> order;
            for (const CShape* s : each.v)
                if (s && std::find(order.begin(), order.end(), s->m_nLayer) == order.end())
                    order.push_back(s->m_nLayer);
            for (int layer : order)
                if (!restricted || (layer >= 0 && static_cast<size_t>(layer) < layers.size() &&
                                    layers[layer].thickness != 0 && !layers[layer].grCode.empty()))
                    CDxf::GenPartOneLayer(&each.v, layer, mark);
            auto describe = [&](const std::vector<CShape*>& v) {
                std::vector<std::vector<int>> d;
                for (const CShape* s : v) {
                    if (!s) {
                        d.push_back({-1});
                        continue;
                    }
                    const auto* part = dynamic_cast<const CPart*>(s);
                    d.push_back({part ? -2 : id.at(s), s->m_nLayer});
                    if (!part) continue;
                    const auto* ring = dynamic_cast<const CRingDisp*>(part->m_vShape.at(0));
                    d.back().push_back(ring ? ring->m_ring.CountVtx() : -3);
                    for (size_t m = 1; m < part->m_vShape.size(); ++m) {
                        d.back().push_back(id.at(part->m_vShape[m]));
                        d.back().push_back(CPart::IsMarked(part->m_vShape[m]));
                    }
                }
                return d;
            };
            ASSERT_EQ(describe(one.v), describe(each.v)) << "drawing " << drawing;
        }
}

// The first layer of a name, 0 for none, whatever happened to the table
// between lookups.
TEST(DxfLayers, FindLayerGivesTheFirstOfItsName)
{
    CDxf dxf;
    EXPECT_EQ(dxf.Find_LAYER("A"), 0);
    ASSERT_EQ(dxf.m_vLayer.size(), 1u); // "0" made on demand
    EXPECT_EQ(dxf.m_vLayer[0].name, "0");
    dxf.m_vLayer.emplace_back(true, 1, "A");
    dxf.m_vLayer.emplace_back(true, 2, "B");
    dxf.m_vLayer.emplace_back(true, 3, "A");
    EXPECT_EQ(dxf.Find_LAYER("A"), 1);
    EXPECT_EQ(dxf.Find_LAYER("B"), 2);
    EXPECT_EQ(dxf.Find_LAYER("a"), 0);
    dxf.m_vLayer.emplace_back(true, 4, "C");
    EXPECT_EQ(dxf.Find_LAYER("C"), 4);
    dxf.m_vLayer[1].name = "D"; // renamed in place
    EXPECT_EQ(dxf.Find_LAYER("A"), 3);
    EXPECT_EQ(dxf.Find_LAYER("D"), 1);
    dxf.m_vLayer[4].name = "E";
    EXPECT_EQ(dxf.Find_LAYER("E"), 4);
    dxf.m_vLayer.clear();
    EXPECT_EQ(dxf.Find_LAYER("C"), 0);
    dxf.m_vLayer = {SLayer(true, 1, "A"), SLayer(true, 2, "B")};
    EXPECT_EQ(dxf.Find_LAYER("B"), 1);
    dxf.m_vLayer[0].name = "B"; // an earlier layer takes a later one's name
    EXPECT_EQ(dxf.Find_LAYER("B"), 0);
}

// An outline wider than the largest double, with a text inside: parts and
// texts are built as for any other drawing.
TEST_F(DxfRead, PartsWiderThanTheLargestDouble)
{
    Shapes s;
    const std::string body = "0 LWPOLYLINE|8 A|90 4|70 1|10 -1e308|20 0|10 1e308|20 0|10 1e308|20 10|10 "
                             "-1e308|20 10|0 TEXT|8 A|10 0|20 5|40 2|1 in";
    ASSERT_TRUE(reader.Read(Write(Entities(G(body))).c_str(), true, true, true, true, &s.v));
    ASSERT_EQ(s.v.size(), 1u);
    const CPart* part = s.At<CPart>(0);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->m_vShape.size(), 3u);
    EXPECT_NE(dynamic_cast<const CRingDisp*>(part->m_vShape[0]), nullptr);
    EXPECT_NE(dynamic_cast<const CTextDisp*>(part->m_vShape[2]), nullptr);
}

// While reading, entities find their layers by the names in the file; the
// names rewritten at the end may make two layers one name, and the first
// of them is then found.
TEST_F(DxfRead, LayersFoundDuringAndAfterTheRead)
{
    Shapes s;
    const std::string layers =
        "0 SECTION|2 TABLES|0 TABLE|2 LAYER|0 LAYER|2 x y|62 3|0 LAYER|2 x_y|62 4|0 LAYER|2 "
        "B|62 5|0 ENDTAB|0 ENDSEC|";
    const std::string body = "0 LINE|8 x_y|10 0|20 0|11 1|21 1|0 LINE|8 x y|10 0|20 0|11 1|21 1|0 LINE|8 "
                             "B|10 0|20 0|11 1|21 1|0 LINE|8 C|10 0|20 0|11 1|21 1";
    ASSERT_TRUE(Read(G(layers) + Entities(G(body)), &s));
    ASSERT_EQ(s.v.size(), 4u);
    EXPECT_EQ(s.v[0]->m_nLayer, 1);
    EXPECT_EQ(s.v[1]->m_nLayer, 0);
    EXPECT_EQ(s.v[2]->m_nLayer, 2);
    EXPECT_EQ(s.v[3]->m_nLayer, 0);
    ASSERT_EQ(reader.m_vLayer.size(), 3u);
    EXPECT_EQ(reader.m_vLayer[0].name, "x_y");
    EXPECT_EQ(reader.m_vLayer[1].name, "x_y");
    EXPECT_EQ(reader.Find_LAYER("x_y"), 0);
    EXPECT_EQ(reader.Find_LAYER("x y"), 0);
    EXPECT_EQ(reader.Find_LAYER("B"), 2);
    reader.m_vLayer[2].name = "C";
    EXPECT_EQ(reader.Find_LAYER("C"), 2);
}

// Random loose lines and open polylines whose ends meet within the tolerance,
// just miss it, or meet several at once: the chains, their vertex order and
// the pieces left over are those of the plain scan (lowest unused piece with
// an end near a chain end, joined by the nearest pair of ends).
TEST(DxfParts, ConnectSegmentMatchesThePlainScan)
{
    using Pts = std::vector<CPt2D<double>>;
    std::mt19937 rng(3);
    auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    auto point = [&] {
        // Lattice points, some moved a little within the tolerance (0.01 for
        // a 10 x 10 box), some just past it.
        const double jitter[] = {0, 0, 0, 0.004, -0.006, 0.02};
        return CPt2D<double>(uni(0, 10) + jitter[uni(0, 5)], uni(0, 10) + jitter[uni(0, 5)]);
    };
    for (int drawing = 0; drawing < 300; ++drawing) {
        // Every third drawing far from the origin, where the ends are a
        // billion tolerances out; every sixth so large that the box's area,
        // and so the tolerance, is infinite and every end meets every other.
        const CPt2D<double> shift = drawing % 3 == 0 ? CPt2D<double>(1.1e7 - 5, -50) : CPt2D<double>(0, 0);
        const double scale = drawing % 6 == 1 ? 1e154 : 1;
        // Every fifth drawing flat: the box has no area, the tolerance is 0
        // and only ends at one place join.
        const double ys = drawing % 5 == 2 ? 0 : scale;
        auto place = [&](const CPt2D<double>& q) { return CPt2D<double>(q.x * scale, q.y * ys) + shift; };
        std::vector<Pts> pieces;
        Shapes s;
        const int n = uni(2, 30);
        for (int i = 0; i < n; ++i) {
            Pts p(static_cast<size_t>(uni(0, 2) ? 2 : uni(2, 4)));
            for (auto& q : p) q = place(point());
            pieces.push_back(p);
            s.v.push_back(p.size() == 2 && uni(0, 1)
                              ? static_cast<CShape*>(Ln(p[0].x, p[0].y, p[1].x, p[1].y))
                              : Py(p, false));
        }
        // The frame fixes the box, so the tolerance, at 0.01.
        Pts frame = {{-0.5, -0.5}, {10.5, -0.5}, {10.5, 10.5}, {-0.5, 10.5}};
        for (auto& q : frame) q = place(q);
        pieces.push_back(frame);
        s.v.push_back(Py(frame, false));
        double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
        for (const Pts& p : pieces)
            for (const auto& q : p)
                l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), b = std::max(b, q.y);
        const double tol = 0.001 * std::sqrt((r - l) * (b - t));

        std::vector<char> used(pieces.size(), 0);
        std::vector<std::pair<Pts, bool>> made;
        std::vector<size_t> left;
        std::vector<char> doomed(pieces.size(), 0);
        for (size_t seed = 0;;) {
            size_t k = seed;
            while (k < pieces.size() && used[k]) ++k;
            if (k >= pieces.size()) break;
            Pts chain = pieces[k];
            used[k] = 1;
            std::vector<size_t> members{k};
            for (;;) {
                size_t best = pieces.size();
                for (size_t i = 0; i < pieces.size() && best == pieces.size(); ++i)
                    if (!used[i])
                        for (const auto& e : {chain.front(), chain.back()})
                            if (Distance(e, pieces[i].front()) <= tol || Distance(e, pieces[i].back()) <= tol)
                                best = i;
                if (best == pieces.size()) break;
                Pts p = pieces[best];
                const double d[4] = {Distance(chain.front(), p.front()), Distance(chain.front(), p.back()),
                                     Distance(chain.back(), p.front()), Distance(chain.back(), p.back())};
                const int w = static_cast<int>(std::min_element(d, d + 4) - d);
                if (w == 0 || w == 3) std::reverse(p.begin(), p.end());
                if (w <= 1)
                    chain.insert(chain.begin(), p.begin(), p.end() - 1);
                else
                    chain.insert(chain.end(), p.begin() + 1, p.end());
                used[best] = 1;
                members.push_back(best);
            }
            if (members.size() >= 2) {
                const bool closed = Distance(chain.front(), chain.back()) <= tol;
                if (closed) chain.pop_back();
                if (chain.size() >= 2) {
                    made.emplace_back(chain, closed);
                    for (size_t m : members) doomed[m] = 1;
                }
            }
            seed = k + 1;
        }
        for (size_t i = 0; i < pieces.size(); ++i)
            if (!doomed[i]) left.push_back(i);

        const std::vector<CShape*> before = s.v;
        CDxf::ConnectSegment(&s.v);
        ASSERT_EQ(s.v.size(), left.size() + made.size()) << "drawing " << drawing;
        for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(s.v[i], before[left[i]]) << "drawing " << drawing;
        for (size_t i = 0; i < made.size(); ++i) {
            const auto* poly = s.At<CPolyDisp>(left.size() + i);
            ASSERT_NE(poly, nullptr);
            EXPECT_EQ(poly->m_poly.VtxVec(), made[i].first) << "drawing " << drawing;
            EXPECT_EQ(poly->m_bClosed, made[i].second) << "drawing " << drawing;
        }
    }
}

// A block's name and base point are its own groups, read before its first
// entity: a POINT (a connection mark of a symbol) or any entity passed
// over does not move the block or rename it.
TEST_F(DxfRead, BlocksKeepTheirOwnBasePoint)
{
    Shapes s;
    const std::string blocks = "0 SECTION|2 BLOCKS|"
                               "0 BLOCK|8 0|2 SYM|70 0|10 0|20 0|30 0|3 SYM|"
                               "0 LINE|8 0|10 0|20 0|11 1|21 0|0 POINT|8 0|10 5|20 5|30 0|0 ENDBLK|"
                               "0 BLOCK|2 B|10 2|20 1|0 POINT|10 9|20 9|0 LINE|10 2|20 1|11 4|21 1|"
                               "0 ATTDEF|2 TAG|3 prompt|10 7|20 7|0 ENDBLK|0 ENDSEC|";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Read(G(blocks) + Entities(G("0 INSERT|2 SYM|10 0|20 0|0 INSERT|2 B|10 10|20 0")), &s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[CDxf::Read] Passed over: 1 ATTDEF, 2 POINT.\n");
    ASSERT_EQ(s.v.size(), 2u);
    EXPECT_EQ(s.At<CLineDisp>(0)->m_line.start, CPt2D<double>(0, 0));
    EXPECT_EQ(s.At<CLineDisp>(0)->m_line.end, CPt2D<double>(1, 0));
    // Base point (2, 1): the line from the base point lands on the insert's.
    EXPECT_EQ(s.At<CLineDisp>(1)->m_line.start, CPt2D<double>(10, 0));
    EXPECT_EQ(s.At<CLineDisp>(1)->m_line.end, CPt2D<double>(12, 0));
    ASSERT_EQ(reader.m_vBlock.size(), 2u);
    EXPECT_EQ(reader.m_vBlock[1].name, "B");
}

// Group 70 of a polyline is a bit set: only bit 1 closes it. Meshes
// (polygon mesh 16, polyface mesh 64) are no outlines and are passed over.
TEST_F(DxfRead, PolylineFlags)
{
    const std::string square = "|10 0|20 0|10 10|20 0|10 10|20 10";
    auto vertices = [](int flag) {
        std::string v;
        for (const char* xy : {"10 0|20 0", "10 10|20 0", "10 10|20 10"})
            v += std::string("|0 VERTEX|") + xy + "|30 0|70 " + std::to_string(flag);
        return v + "|0 SEQEND";
    };
    struct Case {
        const char* what;
        std::string body;
        int closed; // -1: no shape
    };
    const Case cases[] = {
        {"LWPOLYLINE linetype generation", "0 LWPOLYLINE|70 128" + square, 0},
        {"LWPOLYLINE closed, linetype generation", "0 LWPOLYLINE|70 129" + square, 1},
        {"3D polyline", "0 POLYLINE|66 1|70 8" + vertices(32), 0},
        {"3D polyline closed", "0 POLYLINE|66 1|70 9" + vertices(32), 1},
        {"vertices made by fitting", "0 POLYLINE|66 1|70 0" + vertices(1), 0},
        {"polygon mesh", "0 POLYLINE|66 1|70 16|71 3|72 1" + vertices(64), -1},
        {"polyface mesh",
         "0 POLYLINE|66 1|70 64|71 3|72 1" + vertices(192).substr(0, vertices(192).size() - 9) +
             "|0 VERTEX|10 0|20 0|70 128|71 1|72 2|73 3|0 SEQEND",
         -1},
    };
    for (const Case& c : cases) {
        Shapes s;
        testing::internal::CaptureStderr();
        const bool ok = Read(Entities(G(c.body + "|0 LINE|10 0|20 0|11 1|21 1")), &s);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << c.what;
        if (c.closed < 0) {
            EXPECT_EQ(s.v.size(), 1u) << c.what; // the line only
            EXPECT_EQ(err, "[CDxf::Read] Passed over: 1 POLYLINE mesh.\n") << c.what;
            continue;
        }
        EXPECT_EQ(err, "") << c.what;
        const CPolyDisp* p = s.At<CPolyDisp>(0);
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(p->m_poly.Count(), 3) << c.what;
        EXPECT_EQ(p->m_bClosed, c.closed == 1) << c.what;
    }
}

// Refusals and omissions say why, and the result stays: true when shapes
// were read.
TEST_F(DxfRead, RefusalsAndOmissionsSayWhy)
{
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        const char* err;
    };
    const Case cases[] = {
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "\x00\x02\x00SECTION", false,
         "[CDxf::Read] Binary DXF is not read, only ASCII DXF: "},
        {"empty", Entities(G("999 nothing")), false,
         "[CDxf::Read] The drawing holds nothing the reader takes.\n"},
        {"3DFACE only", Entities(G("0 3DFACE|10 0|20 0|11 1|21 0|12 1|22 1|13 0|23 1")), false,
         "[CDxf::Read] Passed over: 1 3DFACE.\n[CDxf::Read] The drawing holds nothing the reader takes.\n"},
        {"in part",
         Entities(
             G("0 MTEXT|10 0|20 0|1 a|0 MTEXT|1 b|0 SPLINE|10 0|20 0|0 MTEXT|1 c|0 SPLINE|0 LINE|10 0|20 "
               "0|11 5|21 5|0 HATCH|0 SEQEND")),
         true, "[CDxf::Read] Passed over: 1 HATCH, 3 MTEXT, 2 SPLINE.\n"},
    };
    for (const Case& c : cases) {
        Shapes s;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Read(c.text, &s), c.ok) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.substr(0, std::strlen(c.err)), c.err) << c.what;
        EXPECT_EQ(s.v.size(), c.ok ? 1u : 0u) << c.what;
    }
    // Kinds beyond a dozen are summed up, and long names cut.
    std::string many;
    for (int k = 0; k < 14; ++k) many += "0 KIND" + std::to_string(k + 10) + "|";
    Shapes s;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Read(Entities(G(many + "0 " + std::string(100, 'Z') + "|0 LINE|10 0|20 0|11 1|21 1")), &s));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[CDxf::Read] Passed over: 1 KIND10, 1 KIND11,", 0), 0u) << err;
    EXPECT_NE(err.find(", 1 KIND21, 3 of other kinds.\n"), std::string::npos) << err;
}

// An outline drawn twice on a layer (or as a copy over itself, from
// another vertex and the other way round) bounds its part once: a 60 x 60
// square with two equal circles of radius 20 is 3,600 less one circle.
TEST(DxfParts, OutlinesDrawnTwiceCountOnce)
{
    Shapes s;
    const SColor c(1, 1, 1);
    auto* a = new CCircleDisp(CCircle<double>(30, 30, 20), c, true);
    auto* b = new CCircleDisp(CCircle<double>(30, 30, 20), c, true);
    s.v = {Py(Square(0, 0, 60), true), a, b, Py({{40, 40}, {40, 50}, {50, 50}, {50, 40}}, true),
           Py({{50, 50}, {50, 40}, {40, 40}, {40, 50}}, true)};
    CDxf::GenPartOneLayer(&s.v, 0, -1);
    ASSERT_EQ(s.v.size(), 1u);
    const CPart* part = s.At<CPart>(0);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->Count(), 6); // the region and every outline, copies too
    const CRing2D<double>& rg = dynamic_cast<const CRingDisp*>(part->m_vShape[0])->m_ring;
    ASSERT_EQ(rg.CountIRim(), 2);
    double area = std::fabs(Area2(rg.ORim().data(), static_cast<int>(rg.ORim().size()))) / 2;
    for (int h = 0; h < 2; ++h)
        area -= std::fabs(Area2(rg.IRim(h).data(), static_cast<int>(rg.IRim(h).size()))) / 2;
    // The circle is drawn as a polygon a little inside it.
    const double want = 3600 - 3.141592653589793 * 400 - 100;
    EXPECT_GT(area, want);
    EXPECT_LT(area, want + 0.002 * 3.141592653589793 * 400);
}

// A copy is found wherever it starts, however often the outline passes its
// first point and whatever other outlines run through the same points: the
// parts come out as they do without it, the copy a member of its
// original's part.
TEST(DxfParts, CopiesFoundWhereverTheyStart)
{
    using Loop = std::vector<CPt2D<double>>;
    const double pi = 3.141592653589793;
    // A star of 12 petals, each through the origin, where it starts: its
    // first point recurs 12 times.
    Loop star;
    for (int k = 0; k < 12; ++k) {
        const double a = pi / 6 * k, b = a + pi / 12;
        star.insert(star.end(),
                    {{0, 0}, {100 * std::cos(a), 100 * std::sin(a)}, {100 * std::cos(b), 100 * std::sin(b)}});
    }
    auto from = [](const Loop& v, size_t start, bool back) {
        Loop out;
        for (size_t i = 0; i < v.size(); ++i)
            out.push_back(v[back ? (start + v.size() - i) % v.size() : (start + i) % v.size()]);
        return out;
    };
    // Nine different outlines through the corners of one pentagon, the
    // convex one last: the same points in other orders.
    Loop corner;
    for (int k = 0; k < 5; ++k)
        corner.push_back({50 * std::cos(2 * pi / 5 * k), 50 * std::sin(2 * pi / 5 * k)});
    std::vector<Loop> orders;
    for (const char* o : {"01243", "01324", "01342", "01423", "01432", "02134", "02143", "02314", "01234"}) {
        Loop l;
        for (const char* c = o; *c; ++c) l.push_back(corner[static_cast<size_t>(*c - '0')]);
        orders.push_back(l);
    }
    struct Case {
        const char* what;
        std::vector<Loop> others; // before the original
        Loop original, copy;
    } cases[] = {
        {"star, copy from the 3rd visit", {}, star, from(star, 6, false)},
        {"star, copy from the 10th visit the other way", {}, star, from(star, 27, true)},
        {"star from the 2nd visit, copy from the 4th", {}, from(star, 3, false), from(star, 9, false)},
        {"star, copy from the 10th visit", {}, star, from(star, 27, false)},
        {"square, copy at -0.0 for 0",
         {},
         Square(0, 0, 10),
         {{10, -0.0}, {-0.0, -0.0}, {-0.0, 10}, {10, 10}}},
        {"eight outlines through the same points before", std::vector<Loop>(orders.begin(), orders.end() - 1),
         orders.back(), from(orders.back(), 3, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shapes with, without;
        for (const Loop& l : c.others) {
            with.v.push_back(Py(l, true));
            without.v.push_back(Py(l, true));
        }
        CPolyDisp* original = Py(c.original, true);
        CPolyDisp* copy = Py(c.copy, true);
        with.v.push_back(original);
        with.v.push_back(copy);
        without.v.push_back(Py(c.original, true));
        CDxf::GenPartOneLayer(&with.v, 0, -1);
        CDxf::GenPartOneLayer(&without.v, 0, -1);
        if (with.v.size() != without.v.size()) {
            ADD_FAILURE() << with.v.size() << " parts, " << without.v.size() << " without the copy";
            continue;
        }
        for (size_t i = 0; i < with.v.size(); ++i) {
            const CPart* p = with.At<CPart>(i);
            const CPart* q = without.At<CPart>(i);
            ASSERT_TRUE(p && q);
            const CRing2D<double>& a = dynamic_cast<const CRingDisp*>(p->m_vShape[0])->m_ring;
            const CRing2D<double>& b = dynamic_cast<const CRingDisp*>(q->m_vShape[0])->m_ring;
            EXPECT_EQ(a.ORim(), b.ORim());
            EXPECT_EQ(a.AllIRim(), b.AllIRim());
            const bool hasOriginal = std::count(p->m_vShape.begin(), p->m_vShape.end(), original) == 1;
            const bool hasCopy = std::count(p->m_vShape.begin(), p->m_vShape.end(), copy) == 1;
            EXPECT_EQ(hasOriginal, hasCopy);
            EXPECT_EQ(p->Count(), q->Count() + (hasCopy ? 1 : 0));
        }
    }
}

// Curves of any radius are drawn with at most 10,000 segments a turn (a
// chord then lies within 5e-8 of the radius of its arc), whichever entity
// holds them: a part of a few bytes of DXF holds no more, and its area is
// the curve's.
TEST_F(DxfRead, HugeCurvesMakePartsOfBoundedSize)
{
    const double pi = 3.141592653589793, r = 1e9;
    struct Case {
        const char* what;
        std::string groups;
        bool connect;
        double area;
    } cases[] = {
        {"circle", "0 CIRCLE|10 0|20 0|40 1e9", false, pi * r * r},
        {"two half arcs, joined", "0 ARC|10 0|20 0|40 1e9|50 0|51 180|0 ARC|10 0|20 0|40 1e9|50 180|51 360",
         true, pi * r * r},
        {"polyline of two half-circle bulges", "0 LWPOLYLINE|70 1|10 -1e9|20 0|42 1|10 1e9|20 0|42 1", false,
         pi * r * r},
        {"ellipse", "0 ELLIPSE|10 0|20 0|11 1e9|21 0|40 0.5|41 0|42 6.283185307179586", false,
         pi * r * r / 2},
        {"elliptical arc closed by a line",
         "0 ELLIPSE|10 0|20 0|11 1e9|21 0|40 0.5|41 0|42 3.141592653589793|0 LINE|10 -1e9|20 0|11 1e9|21 0",
         true, pi * r * r / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shapes s;
        ASSERT_TRUE(reader.Read(Write(Entities(G(c.groups))).c_str(), c.connect, false, true, false, &s.v));
        ASSERT_EQ(s.v.size(), 1u);
        const CPart* part = s.At<CPart>(0);
        ASSERT_NE(part, nullptr);
        const CRing2D<double>& rg = dynamic_cast<const CRingDisp*>(part->m_vShape[0])->m_ring;
        EXPECT_EQ(rg.CountIRim(), 0);
        EXPECT_GE(rg.ORim().size(), 5000u);
        EXPECT_LE(rg.ORim().size(), 10001u);
        const double area = std::fabs(Area2(rg.ORim().data(), static_cast<int>(rg.ORim().size()))) / 2;
        EXPECT_NEAR(area / c.area, 1, 1e-6);
    }
}

// Thousands of triangles touching an outline that has a point at every
// touch, from a couple of kilobytes of nested inserts (block L0 a piece of
// the outline's lower side, T0 the triangle standing on its end, each next
// block inserting the one before twice): on a straight side, or on the tips
// of its teeth. Read with parts, they are the holes of one part, within the
// read's budget for the grouping (the tests of each triangle against the
// whole outline took more).
TEST_F(DxfRead, OutlinesTouchedAtManyPointsMakeOnePart)
{
    struct Case {
        const char* what;
        int depth;
        std::string piece, triangle;
    } cases[] = {
        {"straight side", 12, "0 LINE|10 0|20 0|11 1|21 0",
         "0 LWPOLYLINE|70 1|10 1|20 0|10 1.3|20 1|10 0.7|20 1"},
        {"teeth", 13, "0 LINE|10 0|20 0|11 0.5|21 1|0 LINE|10 0.5|20 1|11 1|21 0",
         "0 LWPOLYLINE|70 1|10 0.5|20 1|10 0.8|20 2|10 0.2|20 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = 1 << c.depth;
        std::string groups = "0 SECTION|2 BLOCKS|0 BLOCK|2 L0|" + c.piece + "|0 ENDBLK|0 BLOCK|2 T0|" +
                             c.triangle + "|0 ENDBLK|";
        for (const char* b : {"L", "T"})
            for (int k = 1; k <= c.depth; ++k)
                groups += "0 BLOCK|2 " + std::string(b) + std::to_string(k) + "|0 INSERT|2 " + b +
                          std::to_string(k - 1) + "|0 INSERT|2 " + b + std::to_string(k - 1) + "|10 " +
                          std::to_string(1 << (k - 1)) + "|20 0|0 ENDBLK|";
        const std::string N = std::to_string(n), N1 = std::to_string(n + 1);
        groups += "0 ENDSEC|0 SECTION|2 ENTITIES|0 INSERT|2 L" + std::to_string(c.depth) + "|0 LINE|10 " + N +
                  "|20 0|11 " + N1 + "|21 0|0 LINE|10 " + N1 + "|20 0|11 " + N1 + "|21 5|0 LINE|10 " + N1 +
                  "|20 5|11 -1|21 5|0 LINE|10 -1|20 5|11 -1|21 0|0 LINE|10 -1|20 0|11 0|21 0|0 INSERT|2 T" +
                  std::to_string(c.depth) + "|0 ENDSEC|0 EOF";
        const std::string file = G(groups);
        EXPECT_LT(file.size(), 2500u);
        Shapes s;
        ASSERT_TRUE(reader.Read(Write(file).c_str(), true, false, true, false, &s.v));
        ASSERT_EQ(s.v.size(), 1u);
        const CPart* part = s.At<CPart>(0);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(dynamic_cast<const CRingDisp*>(part->m_vShape[0])->m_ring.CountIRim(), n);
    }
}
