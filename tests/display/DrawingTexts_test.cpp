// Texts and layer names of drawings through the DXF reader and the DXF, EPS
// and SVG writers, as independent programs show them: ezdxf for DXF,
// Ghostscript's text extraction for EPS, xmllint for SVG.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/GLFixture.h"
#include "support/Shell.h"
#include "voq/display/DispMgr.h"
#include "voq/display/SaveEPS.h"
#include "voq/image/FltImg.h"
#include "voq/shape/TextDisp.h"

using namespace VOQ;
namespace fs = std::filesystem;

namespace {

bool Have(const char* cmd) { return std::system((std::string(cmd) + " >/dev/null 2>&1").c_str()) == 0; }

const std::string kScript = std::string(VOQ_TEST_DATA_DIR) + "/ezdxf_check.py";

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

class DrawingTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        SColorTable::Initialize();
        voqtest::GLEnvironment::Get(); // labels measure themselves with the GUI library
        char tmpl[] = "/tmp/voq_texts_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string S(const char* name) const { return (dir / name).string(); }
    std::wstring W(const char* name) const
    {
        const std::string p = S(name);
        return std::wstring(p.begin(), p.end());
    }
    fs::path dir;
};

} // namespace

// Labels written to DXF read in ezdxf as they were written, on layers that
// stay apart although their R12 names fall together, and read back by our
// reader as they were.
TEST_F(DrawingTexts, DxfWriterTextsAndLayersInOtherPrograms)
{
    const char* texts[] = {
        "Gr\303\266\303\237e",               // letters of the code page
        "45\302\260 \303\23020 \302\2610.1", // degree, diameter, plus-minus
        "50% off",                           // a lone percent sign
        "100%%",                             // two
        "a%d",                               // a percent sign before a code letter
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC", // outside the page; euro inside
        "don't \\U+0041",                                                // a backslash that is no escape
        "\342\214\2005",                                                 // diameter sign
        "plain",
        "\xC5\xA0", // capital S with caron, in the code page
        "\xC5\xA1", // its small letter
    };
    const char* layers[] = {"a&b",
                            "ab",
                            "x y",
                            "x_y",
                            "Wall",
                            "WALL",
                            "Ma\303\237e",
                            "a long layer name that is cut at 31 1",
                            "a long layer name that is cut at 31 2",
                            "\xC5\xA0",
                            "\xC5\xA1"};
    constexpr size_t kN = sizeof texts / sizeof texts[0];
    static_assert(kN == sizeof layers / sizeof layers[0], "a layer per text");
    CDispMgr m;
    m.SetCanvSize(200.0, 200.0);
    for (size_t i = 0; i < kN; ++i) {
        m.m_vLayer.emplace_back(true, static_cast<int>(i + 1), layers[i]);
        m.AddText(wxString::FromUTF8(texts[i]), CPt2D<double>(10, 10 + 20.0 * i), 0, HA_LEFT, VA_TOP,
                  SColor(0, 0, 0), true);
        m.GetPtr(static_cast<int>(i))->SetLayer(static_cast<int>(i));
    }
    static_cast<CTextDisp*>(m.GetPtr(8))->m_font.underline = 1;
    ASSERT_TRUE(m.SaveDXF(W("a.dxf").c_str()));

    // Distinct names, compared without case as DXF readers do.
    std::set<std::string> names;
    for (const SLayer& l : m.m_vLayer) names.insert(Lower(l.name));
    EXPECT_EQ(names.size(), kN);
    EXPECT_EQ(m.m_vLayer[0].name, "ab");
    EXPECT_EQ(m.m_vLayer[1].name, "ab_2");

    if (Have("/usr/bin/python3 -c 'import ezdxf'")) {
        const std::string audit = ShellOutput("/usr/bin/python3 " + kScript + " check " + S("a.dxf"));
        EXPECT_NE(audit.find("audit 0 0\n"), std::string::npos) << audit;
        std::vector<std::string> got, want;
        std::multiset<std::string> tableNames;
        std::istringstream report(ShellOutput("/usr/bin/python3 " + kScript + " texts " + S("a.dxf")));
        for (std::string l; std::getline(report, l);) {
            if (l.rfind("text ", 0) == 0) got.push_back(l);
            if (l.rfind("layer ", 0) == 0) tableNames.insert(Lower(l.substr(6)));
        }
        for (size_t i = 0; i < kN; ++i) want.push_back("text " + m.m_vLayer[i].name + "|" + texts[i]);
        EXPECT_EQ(got, want);
        for (const SLayer& l : m.m_vLayer) EXPECT_EQ(tableNames.count(Lower(l.name)), 1u) << l.name;
    }

    CDispMgr r;
    ASSERT_TRUE(r.OpenDXF(W("a.dxf").c_str(), false, false, false, false));
    ASSERT_EQ(r.Count(), static_cast<int>(kN));
    ASSERT_EQ(r.m_vLayer.size(), kN);
    for (size_t i = 0; i < kN; ++i) {
        const auto* t = dynamic_cast<const CTextDisp*>(r.GetPtr(static_cast<int>(i)));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->m_strText.utf8_string(), texts[i]);
        EXPECT_EQ(r.m_vLayer[static_cast<size_t>(t->m_nLayer)].name, m.m_vLayer[i].name);
    }
    EXPECT_EQ(static_cast<const CTextDisp*>(r.GetPtr(8))->m_font.underline, 1);
}

// A drawing of an older release in its code page, with the text codes for
// degree, diameter and plus-minus: the EPS and SVG written from it show the
// letters, the EPS in a Latin-1 font (with "?" for letters beyond it).
TEST_F(DrawingTexts, EpsAndSvgShowTheLettersOfTheDrawing)
{
    const std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1252\n"
                            "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                            "0\nTEXT\n10\n0\n20\n0\n40\n10\n1\nGr\366\337e\n"
                            "0\nTEXT\n10\n0\n20\n-20\n40\n10\n1\n45%%d %%c20 %%p0.1\n"
                            "0\nTEXT\n10\n0\n20\n-40\n40\n10\n1\ndon't `x` M-8\n"
                            "0\nTEXT\n10\n0\n20\n-60\n40\n10\n1\n\\U+041F\\U+0440\\U+0438 \\U+00E9\n"
                            "0\nENDSEC\n0\nEOF\n";
    std::ofstream(S("in.dxf"), std::ios::binary) << dxf;
    CDispMgr m;
    ASSERT_TRUE(m.OpenDXF(W("in.dxf").c_str(), false, false, false, false));
    ASSERT_EQ(m.Count(), 4);
    const char* shown[] = {"Gr\303\266\303\237e", "45\302\260 \303\23020 \302\2610.1", "don't `x` M-8",
                           "\xD0\x9F\xD1\x80\xD0\xB8 \xC3\xA9"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<const CTextDisp*>(m.GetPtr(i))->m_strText.utf8_string(), shown[i]);

    CFltImg none;
    ASSERT_TRUE(SaveEPS(W("a.eps").c_str(), &none, &m));
    if (Have("gs --version")) {
        const std::string text =
            ShellOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -o - '" + S("a.eps") + "' 2>&1");
        for (const char* want :
             {"Gr\303\266\303\237e", "45\302\260 \303\23020 \302\2610.1", "don't `x` M-8", "??? \303\251"})
            EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
        EXPECT_EQ(text.find("Error"), std::string::npos) << text;
    }

    ASSERT_TRUE(m.SaveSVG(W("a.svg").c_str()));
    if (Have("xmllint --version")) {
        const std::string text =
            ShellOutput("xmllint --xpath \"//*[local-name()='text']/text()\" '" + S("a.svg") + "' 2>&1");
        for (const char* want : shown) EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    }
}

// A layer whose name holds a letter beyond 16 bits keeps it through a save
// and a read, so it stays apart from the layer without it; texts keep such
// letters too. ezdxf's plain read leaves the "\U+XXXX" escapes as they are
// (and its audit calls a name with a backslash invalid); its recover read
// decodes them as CAD programs do.
TEST_F(DrawingTexts, LettersBeyond16BitsKeepLayersApart)
{
    const std::string smile = "\xF0\x9F\x98\x80", a = "A" + smile;
    const std::string label = "x" + smile + "y";
    CDispMgr m;
    m.SetCanvSize(100.0, 100.0);
    m.m_vLayer.emplace_back(true, 1, a);
    m.m_vLayer.emplace_back(true, 3, "A");
    m.AddLine(CLine2D<double>(0, 0, 10, 10), SColor(0, 0, 0), true);
    m.AddLine(CLine2D<double>(0, 0, 10, 20), SColor(0, 0, 0), true);
    m.AddText(wxString::FromUTF8(label), CPt2D<double>(10, 10), 0, HA_LEFT, VA_TOP, SColor(0, 0, 0), true);
    m.GetPtr(1)->SetLayer(1);
    m.GetPtr(2)->SetLayer(1);
    ASSERT_TRUE(m.SaveDXF(W("a.dxf").c_str()));
    ASSERT_EQ(m.m_vLayer.size(), 2u);
    EXPECT_EQ(m.m_vLayer[0].name, a);
    EXPECT_EQ(m.m_vLayer[1].name, "A");

    // Read back and saved again, twice: the names, colours and texts stay.
    const std::pair<const char*, const char*> saves[] = {{"a.dxf", "b.dxf"}, {"b.dxf", "c.dxf"}};
    for (const auto& [from, name] : saves) {
        CDispMgr r;
        ASSERT_TRUE(r.OpenDXF(W(from).c_str(), false, false, false, false));
        ASSERT_EQ(r.m_vLayer.size(), 2u) << name;
        EXPECT_EQ(r.m_vLayer[0].name, a) << name;
        EXPECT_EQ(r.m_vLayer[0].color, 1) << name;
        EXPECT_EQ(r.m_vLayer[1].name, "A") << name;
        EXPECT_EQ(r.m_vLayer[1].color, 3) << name;
        ASSERT_EQ(r.Count(), 3) << name;
        EXPECT_EQ(r.GetPtr(0)->m_nLayer, 0) << name;
        EXPECT_EQ(r.GetPtr(1)->m_nLayer, 1) << name;
        const auto* t = dynamic_cast<const CTextDisp*>(r.GetPtr(2));
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->m_strText.utf8_string(), label) << name;
        EXPECT_EQ(t->m_nLayer, 1) << name;
        ASSERT_TRUE(r.SaveDXF(W(name).c_str()));
        EXPECT_EQ(r.m_vLayer[0].name, a) << name;
        EXPECT_EQ(r.m_vLayer[1].name, "A") << name;
    }

    if (Have("/usr/bin/python3 -c 'import ezdxf'")) {
        const std::string plain = ShellOutput("/usr/bin/python3 " + kScript + " check " + S("c.dxf"));
        EXPECT_NE(plain.find("layer A\\U+D83D\\U+DE00 1\nlayer A 3\n"), std::string::npos) << plain;
        const std::string shown = ShellOutput("/usr/bin/python3 " + kScript + " recover " + S("c.dxf"));
        EXPECT_NE(shown.find("audit 0 0\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("layer " + a + " 1\nlayer A 3\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("text A|" + label + "\n"), std::string::npos) << shown;
    }
}

// Texts of nothing but blanks, tabs, commas or semicolons are written as
// they are, where the writers' trimming would leave nothing: a comma stays
// shown, underlined blanks stay underlined, and a read of the written file
// gives every text back.
TEST_F(DrawingTexts, TextsOfBlanksAndCommasSurviveASave)
{
    const char* raw[] = {"   ", "\t", "\\U+0020\\U+0020", ",", " ; ", "%%U  ", "a"};
    const char* shown[] = {"   ", "\t", "  ", ",", " ; ", "  ", "a"};
    constexpr int kN = sizeof raw / sizeof raw[0];
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < kN; ++i)
        dxf += "0\nTEXT\n10\n0\n20\n" + std::to_string(-20 * i) + "\n40\n10\n1\n" + raw[i] + "\n";
    std::ofstream(S("in.dxf"), std::ios::binary) << dxf << "0\nENDSEC\n0\nEOF\n";
    CDispMgr m;
    ASSERT_TRUE(m.OpenDXF(W("in.dxf").c_str(), false, false, false, false));
    ASSERT_EQ(m.Count(), kN);
    ASSERT_TRUE(m.SaveDXF(W("a.dxf").c_str()));

    CDispMgr r;
    ASSERT_TRUE(r.OpenDXF(W("a.dxf").c_str(), false, false, false, false));
    ASSERT_EQ(r.Count(), kN);
    for (int i = 0; i < kN; ++i) {
        const auto* t = dynamic_cast<const CTextDisp*>(r.GetPtr(i));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->m_strText.utf8_string(), shown[i]) << i;
        EXPECT_EQ(t->m_font.underline, i == 5 ? 1 : 0) << i;
    }

    if (Have("/usr/bin/python3 -c 'import ezdxf'")) {
        std::string want;
        for (const char* s : shown) want += std::string("text 0|") + s + "\n";
        const std::string got = ShellOutput("/usr/bin/python3 " + kScript + " texts " + S("a.dxf"));
        EXPECT_EQ(got.substr(0, want.size()), want) << got;
    }
}
