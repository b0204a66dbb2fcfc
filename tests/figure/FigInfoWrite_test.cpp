// SFigInfo::Write with a texture path alone: the figure lines into a caller's
// stream, the texture stored through its own save, and its line written only
// for a texture that was stored.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <locale>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <wx/image.h>

#include "support/SaveFailure.h"
#include "support/TempPath.h"
#include "voq/figure/FigInfo.h"
#include "voq/foundation/FileStream.h"

namespace fs = std::filesystem;
using voqtest::FileBytes;
using voqtest::FolderNames;
using voqtest::PutBytes;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream is(text);
    for (std::string l; std::getline(is, l);) out.push_back(l);
    return out;
}

std::string Key(const std::string& line) { return line.substr(0, line.find(' ')); }

const std::vector<std::string> kKeys = {
    "Name",      "Sample",   "PointStyle",      "PointSize",      "LineStyle",
    "LineWidth", "BarWidth", "3DTxtSize",       "ShowPoint",      "ShowEdge",
    "ShowSurf",  "ShowTex",  "PointColorTable", "EdgeColorTable", "SurfColorTable",
    "PointRGB",  "EdgeRGB",  "SurfRGB",         "Alpha",          "ClipBox",
    "VRMode",    "RGBPos",   "RGBColor",        "AlphaPos"};

// Digits grouped by thousands, as some users' locales write them.
struct CGrouped : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

class FigInfoWrite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // All of them, as the other suites of this program expect.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG) || !wxImage::FindHandler(wxBITMAP_TYPE_PNM))
            wxInitAllImageHandlers();
    }
    void SetUp() override
    {
        dir_ = ProcessTempPath("figinfo_" +
                               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The figure lines that Write puts into a token file of its own folder.
    static std::string Written(const VOQ::SFigInfo& f, const fs::path& folder, const wchar_t* texPath)
    {
        std::ofstream os;
        EXPECT_TRUE(VOQ::OpenFileStream(os, (folder / "t.txt").wstring(), std::ios::binary));
        f.Write(os, texPath);
        os.close();
        EXPECT_FALSE(os.fail());
        return FileBytes(folder / "t.txt");
    }

    fs::path dir_;
};

} // namespace

TEST_F(FigInfoWrite, TextureStoredAndNamedOnlyWhenItIsThere)
{
    VOQ::SFigInfo f;
    f.Reset(5);
    f.name = "shape one";
    f.sample = 12345;
    f.rgbPos = {0, 255};
    f.texImage = wxImage(3, 2);
    f.texImage.SetRGB(2, 1, 200, 10, 20);
    VOQ::SFigInfo plain = f;
    plain.texImage = wxImage();

    const struct {
        const char* name;
        const VOQ::SFigInfo& fig;
        const char* tex;     // in the case's folder; null: no path
        const char* earlier; // bytes at the texture path before, null: none
        bool stored;
        const char* magic; // how the stored file starts
    } cases[] = {
        {"png", f, "a_tex1.png", nullptr, true, "\x89PNG"},
        {"pnm by its extension", f, "a_tex1.pnm", nullptr, true, "P6"},
        {"over an earlier texture", f, "a_tex1.png", "earlier", true, "\x89PNG"},
        {"no path", f, nullptr, nullptr, false, nullptr},
        {"no texture", plain, "a_tex1.png", "earlier", false, nullptr},
        {"unknown extension", f, "a_tex1.qqq", nullptr, false, nullptr},
        {"missing folder", f, "no/a_tex1.png", nullptr, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path d = dir_ / c.name;
        fs::create_directories(d);
        const fs::path tex = c.tex ? d / c.tex : fs::path();
        if (c.earlier) PutBytes(tex, c.earlier);
        const std::set<std::string> before = FolderNames(d);
        const std::string text = Written(c.fig, d, c.tex ? tex.wstring().c_str() : nullptr);

        std::vector<std::string> keys;
        for (const std::string& l : Lines(text)) keys.push_back(Key(l));
        std::vector<std::string> expected = kKeys;
        if (c.stored) expected.insert(expected.begin() + 18, "TexFile");
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(Lines(text)[0], "Name shape one");
        EXPECT_EQ(Lines(text)[1], "Sample 12345");
        EXPECT_EQ(text.back(), '\n');

        std::set<std::string> after = before;
        after.insert("t.txt");
        if (c.stored) {
            EXPECT_EQ(Lines(text)[18], "TexFile " + tex.filename().string());
            const std::string bytes = FileBytes(tex);
            EXPECT_EQ(bytes.compare(0, std::strlen(c.magic), c.magic), 0);
            wxImage back;
            ASSERT_TRUE(back.LoadFile(wxString(tex.wstring())));
            EXPECT_EQ(back.GetWidth(), 3);
            EXPECT_EQ(back.GetRed(2, 1), 200);
            EXPECT_EQ(back.GetBlue(2, 1), 20);
            after.insert(tex.filename().string());
        } else if (c.earlier) {
            EXPECT_EQ(FileBytes(tex), c.earlier);
        }
        EXPECT_EQ(FolderNames(d), after);
    }
}

// A texture whose save fails half-way (a file-size limit, past the figure
// lines but within the picture) is left out: no line, the earlier texture
// byte for byte, no other name.
TEST_F(FigInfoWrite, TextureThatCannotBeStoredIsLeftOut)
{
    VOQ::SFigInfo f;
    f.Reset(3);
    f.texImage = wxImage(300, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            f.texImage.SetRGB(x, y, (x * 7 + y) % 256, (x * y) % 256, (x ^ y) % 256);
    const fs::path tex = dir_ / "a_tex1.png";
    PutBytes(tex, "earlier");
    std::string text;
    {
        voqtest::CFileSizeLimit limit(8000);
        ASSERT_TRUE(limit.Set());
        text = Written(f, dir_, tex.wstring().c_str());
    }
    EXPECT_EQ(text.find("TexFile"), std::string::npos);
    EXPECT_EQ(Lines(text).size(), kKeys.size());
    EXPECT_EQ(FileBytes(tex), "earlier");
    EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"a_tex1.png", "t.txt"}));
}

// Numbers never take the caller's locale, and the stream gets its own back.
TEST_F(FigInfoWrite, NumbersInTheClassicLocale)
{
    VOQ::SFigInfo f;
    f.Reset(5);
    f.sample = 1234567;
    f.rgbPos = {0, 25500};
    std::ofstream os;
    ASSERT_TRUE(VOQ::OpenFileStream(os, (dir_ / "t.txt").wstring(), std::ios::binary));
    const std::locale grouped(std::locale::classic(), new CGrouped);
    os.imbue(grouped);
    os << 1000 << '\n';
    f.Write(os, nullptr);
    os << 1000 << '\n';
    EXPECT_TRUE(os.getloc() == grouped);
    os.close();
    const std::vector<std::string> lines = Lines(FileBytes(dir_ / "t.txt"));
    ASSERT_EQ(lines.size(), kKeys.size() + 2);
    EXPECT_EQ(lines.front(), "1,000");
    EXPECT_EQ(lines[2], "Sample 1234567");
    EXPECT_EQ(lines[22], "RGBPos 0 25500");
    EXPECT_EQ(lines.back(), "1,000");
}
