// The figure token file: layout, read rules, sections paired by position,
// the data file beside it, texture images, and failures.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/fs.h>
#include <random>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/image.h>

#include "FigTestUtil.h"
#include "support/SaveFailure.h"
#include "voq/figure/FigFile.h"
#include "voq/foundation/FileStream.h"

using figtest::Header;
using VOQ::CFigFile;
namespace fs = std::filesystem;

namespace {

// A scratch folder removed with its content.
class TempDir {
public:
    TempDir()
    {
        static int n = 0;
        m_path = fs::temp_directory_path() /
                 ("voq_figtok_" + std::to_string(getpid()) + "_" + std::to_string(n++));
        fs::create_directories(m_path);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    fs::path operator/(const std::string& name) const { return m_path / name; }
    std::wstring W(const std::string& name) const { return (m_path / name).wstring(); }
    std::string Read(const std::string& name) const
    {
        std::ifstream is(m_path / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream os(m_path / name, std::ios::binary);
        os << text;
    }

private:
    fs::path m_path;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t e = text.find('\n', i);
        out.push_back(text.substr(i, e == std::string::npos ? std::string::npos : e - i));
        if (e == std::string::npos) break;
        i = e + 1;
    }
    return out;
}

bool HasLine(const std::string& text, const std::string& line)
{
    for (const std::string& l : Lines(text))
        if (l == line) return true;
    return false;
}

// Opens a token file holding the lines after the header line.
bool OpenText(CFigFile* doc, const TempDir& dir, const std::string& body)
{
    dir.Write("t.txt", "VOQ++ FIG token file\n" + body);
    return doc->Open(dir.W("t.txt").c_str());
}

void AddCurve(CFigFile* doc, const std::vector<float>& x, const std::vector<float>& y)
{
    doc->ReadCurve(x.empty() ? nullptr : x.data(), y.data(), nullptr, static_cast<int>(y.size()),
                   doc->FigCount() > 0);
}

} // namespace

TEST(FigToken, CurveDocumentRoundTripsWithoutDataFile)
{
    TempDir dir;
    CFigFile doc;
    AddCurve(&doc, {1, 2, 3.25f}, {0.1f, 1234567.0f, -5});
    doc.SetFigName(0, "speed curve");
    doc.SetSel(0);
    doc.SetPointColorTable(4);
    float rgb[3] = {1.0f, 0.5f, 0.0f};
    doc.SetEdgeColor(rgb);
    doc.SetXAngle(0.3f);
    doc.SetTitle(0, "time [s]");
    doc.SetTicks(1, "low;high");
    ASSERT_TRUE(doc.Save(dir.W("scene.txt").c_str()));
    const std::string text = dir.Read("scene.txt");
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], "VOQ++ FIG token file");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Maximized 0");
    EXPECT_EQ(text.find("DATAFILE"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "scene.fgd"));
    EXPECT_TRUE(HasLine(text, "BEGIN_CURVE"));
    EXPECT_TRUE(HasLine(text, "X 1 2 3.25"));
    EXPECT_TRUE(HasLine(text, "Y 0.1 1234567 -5"));
    EXPECT_TRUE(HasLine(text, "EdgeRGB 255 128 0"));
    EXPECT_TRUE(HasLine(text, "RGBPos 0 127 191 255"));
    EXPECT_TRUE(HasLine(text, "XTitle time [s]"));
    EXPECT_TRUE(HasLine(text, "YTicks ;low;high;"));

    CFigFile back;
    ASSERT_TRUE(back.Open(dir.W("scene.txt").c_str()));
    ASSERT_EQ(back.FigCount(), 1);
    EXPECT_EQ(back.GetFigType(0), VOQ::FIG_CURVE);
    EXPECT_EQ(figtest::XFloats(back, 0), (std::vector<float>{1, 2, 3.25f}));
    std::vector<float> y;
    back.OutputData<float>(0, 1, &y);
    EXPECT_EQ(y, (std::vector<float>{0.1f, 1234567.0f, -5}));
    EXPECT_EQ(back.GetFigName(0), "speed curve");
    back.SetSel(0);
    EXPECT_EQ(back.GetPointColorTable(), 4);
    float e[3];
    back.GetEdgeColor(e);
    EXPECT_FLOAT_EQ(e[1], 128.0f / 255.0f);
    // Degrees with six digits: 17.1887.
    EXPECT_NEAR(back.GetSharedInfo().viewAngle[0], 0.3f, 1e-6);
    EXPECT_EQ(back.GetTitle(0), "time [s]");
    EXPECT_EQ(back.GetTicks(1), ";low;high;");
    EXPECT_EQ(back.GetHeader(0)->figCount, 1);
}

TEST(FigToken, DataFileCarriesOtherFiguresAndSectionsRestoreSettings)
{
    TempDir dir;
    CFigFile doc;
    doc.ReadHMap(std::vector<float>{1, 2, 3, 4, 5, 6}.data(), 3, 2);
    AddCurve(&doc, {}, {7, 8});
    doc.SetSel(0);
    doc.SetSample(4);
    doc.SetFigName(1, "second");
    ASSERT_TRUE(doc.Save(dir.W("scene.txt").c_str()));
    const std::string text = dir.Read("scene.txt");
    EXPECT_EQ(Lines(text)[1], "DATAFILE scene.fgd");
    ASSERT_TRUE(fs::exists(dir / "scene.fgd"));

    CFigFile back;
    ASSERT_TRUE(back.Open(dir.W("scene.txt").c_str()));
    ASSERT_EQ(back.FigCount(), 2);
    EXPECT_EQ(back.GetFigType(0), VOQ::FIG_HEIGHTMAP);
    std::vector<float> h;
    back.OutputData<float>(0, 1, &h);
    EXPECT_EQ(h, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    back.SetSel(0);
    EXPECT_EQ(back.GetSample(), 4);
    EXPECT_EQ(back.GetFigName(1), "second");
    EXPECT_EQ(back.GetHeader(0)->figCount, 2);

    // A path with the extension FGD in capitals is the data file alone.
    ASSERT_TRUE(doc.Save(dir.W("only.FGD").c_str()));
    EXPECT_EQ(dir.Read("only.FGD").substr(0, 4), std::string("\x30\0\0\0", 4));
    CFigFile data;
    ASSERT_TRUE(data.Open(dir.W("only.FGD").c_str()));
    EXPECT_EQ(data.FigCount(), 2);
    EXPECT_EQ(data.GetFigName(1), "Curve");
}

TEST(FigToken, HeaderLineAndEmptyFiles)
{
    TempDir dir;
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    dir.Write("a.txt", "some words VOQ++ FIG token file\n");
    EXPECT_TRUE(doc.Open(dir.W("a.txt").c_str()));
    EXPECT_EQ(doc.FigCount(), 0);

    doc.AddFig(Header(5, 3, 1, 1));
    dir.Write("b.txt", "VOQ++ FIG tok\nXTitle a\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.Open(dir.W("b.txt").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[CFigFile::Open] Not a figure file: "),
              std::string::npos);
    EXPECT_EQ(doc.FigCount(), 1);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.Open(dir.W("missing.txt").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[CFigFile::Open] Failed to open: "),
              std::string::npos);
    EXPECT_EQ(doc.FigCount(), 1);

    CFigFile empty;
    EXPECT_FALSE(empty.Save(dir.W("e.txt").c_str()));
    EXPECT_FALSE(fs::exists(dir / "e.txt"));
}

TEST(FigToken, ReadRules)
{
    TempDir dir;
    CFigFile doc;
    ASSERT_TRUE(
        OpenText(&doc, dir,
                 "\nXLim 5 5\nYLim 3 1\nColorbar 1 0.2 0.3 0 -4\nViewingAngle 90 0 0\n"
                 "TickFont 12 70 90 400 0 Times New Roman\n"
                 "Legend 1 0.1 0.9 10 70 93 700 1 A face name that runs well past thirty-one\n"
                 "BEGIN_CURVE\nY 1 2 3\nSample 0\nLineWidth -3\nPointColorTable 20\nSurfColorTable -7\n"
                 "EdgeColorTable 99\nVRMode 0\nRGBColor 1 0 0 0 1\nAlphaPos 7\nRGBPos 3 4\n"
                 "ClipBox 0.1 0.9 0.2 0.8 0.3 0.7\nEND_CURVE\n"));
    float lo, hi;
    doc.GetLimits(0, &lo, &hi);
    EXPECT_EQ(lo, 4.0f);
    EXPECT_EQ(hi, 5.0f);
    doc.GetLimits(1, &lo, &hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1.0f);
    const VOQ::CSharedInfo& s = doc.GetSharedInfo();
    EXPECT_TRUE(s.showColorbar);
    EXPECT_FLOAT_EQ(s.colorbarPos.x, 0.2f);
    EXPECT_EQ(s.colorbarSize.cx, 10);
    EXPECT_EQ(s.colorbarSize.cy, 200);
    EXPECT_EQ(s.viewAngle[0], static_cast<float>(M_PI / 2));
    for (int k = 0; k < 3; ++k) {
        EXPECT_STREQ(doc.GetTickFontInfo(k).faceName, "Times New Roman");
        EXPECT_EQ(doc.GetTickFontInfo(k).pointSize, 12);
    }
    EXPECT_EQ(std::string(s.legendFont.faceName),
              std::string("A face name that runs well past thirty-one").substr(0, 31));
    EXPECT_EQ(s.legendFont.weight, 700);
    EXPECT_EQ(s.legendFont.underline, 1);

    ASSERT_EQ(doc.FigCount(), 1);
    const VOQ::SFigInfo& f = *doc.GetFigInfo(0);
    EXPECT_EQ(f.sample, 1);
    EXPECT_EQ(f.lineWidth, 1);
    EXPECT_EQ(f.pointColorTable, 13);
    EXPECT_EQ(f.surfColorTable, -1);
    EXPECT_EQ(f.edgeColorTable, 13);
    EXPECT_EQ(f.vrMode, 2);
    ASSERT_EQ(f.rgbColor.size(), 1u);
    EXPECT_EQ(f.rgbColor[0].x, 1.0f);
    EXPECT_TRUE(f.alphaPos.empty());
    EXPECT_EQ(f.rgbPos, (std::vector<int32_t>{3, 4}));
    EXPECT_FLOAT_EQ(f.clipBox.right, 0.9f);
    EXPECT_FLOAT_EQ(f.clipBox.top, 0.2f);
    EXPECT_FLOAT_EQ(f.clipBox.back, 0.7f);

    // A stored pi/2 is written back as 90 degrees.
    ASSERT_TRUE(doc.Save(dir.W("back.txt").c_str()));
    EXPECT_TRUE(HasLine(dir.Read("back.txt"), "ViewingAngle 90 0 0"));
}

TEST(FigToken, SurfColorTableBelowMinusOneFollowsTheFiguresColours)
{
    TempDir dir;
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1, 1));
    doc.AddFig(Header(5, 3, 1, 1, 0));
    ASSERT_TRUE(doc.Save(dir.W("s.txt").c_str()));
    std::string text = dir.Read("s.txt");
    size_t at;
    while ((at = text.find("SurfColorTable -1")) != std::string::npos)
        text.replace(at, 17, "SurfColorTable -7");
    dir.Write("s.txt", text);
    CFigFile back;
    ASSERT_TRUE(back.Open(dir.W("s.txt").c_str()));
    ASSERT_EQ(back.FigCount(), 2);
    EXPECT_EQ(back.GetFigInfo(0)->surfColorTable, -2);
    EXPECT_EQ(back.GetFigInfo(1)->surfColorTable, -1);
}

TEST(FigToken, SectionsPairByPosition)
{
    TempDir dir;
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    doc.AddFig(Header(3, 2, 4, 2));
    ASSERT_TRUE(doc.SaveFGD(dir.W("d.fgd").c_str()));

    // A HeightMap section while figure 0 is a BasicShape is ignored, so the
    // BasicShape section after it still pairs with figure 0.
    CFigFile back;
    ASSERT_TRUE(OpenText(&back, dir,
                         "DATAFILE d.fgd\n\nBEGIN_HEIGHTMAP\nName wrong\nEND_HEIGHTMAP\n"
                         "BEGIN_BASICSHAPE\nName first\nEND_BASICSHAPE\n"
                         "BEGIN_HEIGHTMAP\nName second\nEND_HEIGHTMAP\nName outside\n"));
    EXPECT_EQ(back.GetFigName(0), "first");
    EXPECT_EQ(back.GetFigName(1), "second");

    // An inline section with 4 X and 5 Y values keeps Y alone; one without
    // Y is dropped.
    CFigFile in;
    ASSERT_TRUE(OpenText(
        &in, dir, "\nBEGIN_BAR2D\nX 1 2 3 4\nEND_BAR2D\nBEGIN_BAR2D\nX 1 2 3 4\nY 5 6 7 8 9\nEND_BAR2D\n"));
    ASSERT_EQ(in.FigCount(), 1);
    EXPECT_EQ(in.GetHeader(0)->xCount, 0);
    EXPECT_EQ(in.GetHeader(0)->yCount, 5);

    // "CANVASRGB" ends the reading.
    CFigFile stop;
    ASSERT_TRUE(OpenText(&stop, dir, "\nXTitle kept\nCANVASRGB 1 2 3\nXTitle lost\n"));
    EXPECT_EQ(stop.GetTitle(0), "kept");
}

TEST(FigToken, ImageFiguresGetNoSectionAndComeBackAsSaved)
{
    TempDir dir;
    CFigFile doc;
    const unsigned char rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    doc.ReadImage(rgb, 2, 2, true);
    AddCurve(&doc, {}, {4, 5});
    doc.AddFig(Header(5, 3, 1, 1));
    doc.SetFigName(2, "shape");
    ASSERT_TRUE(doc.Save(dir.W("img.txt").c_str()));
    EXPECT_EQ(dir.Read("img.txt").find("BEGIN_IMAGE"), std::string::npos);
    CFigFile back;
    ASSERT_TRUE(back.Open(dir.W("img.txt").c_str()));
    ASSERT_EQ(back.FigCount(), 3);
    EXPECT_EQ(back.GetFigType(0), VOQ::FIG_IMAGE);
    EXPECT_EQ(std::memcmp(back.ZPtr(0), rgb, 12), 0);
    EXPECT_EQ(back.GetFigType(1), VOQ::FIG_CURVE);
    EXPECT_EQ(back.GetFigType(2), VOQ::FIG_BASICSHAPE);
    EXPECT_EQ(back.GetFigName(2), "shape");

    // Figures of a type without a section tag (a data file or a caller can
    // make them) are passed over the same way.
    CFigFile odd;
    odd.AddFig(Header(0, 2, 0, 0));
    AddCurve(&odd, {}, {4, 5});
    odd.AddFig(Header(99, 2, 0, 0));
    odd.AddFig(Header(5, 3, 1, 1));
    odd.SetFigName(3, "shape");
    ASSERT_TRUE(odd.Save(dir.W("odd.txt").c_str()));
    CFigFile oddBack;
    ASSERT_TRUE(oddBack.Open(dir.W("odd.txt").c_str()));
    ASSERT_EQ(oddBack.FigCount(), 4);
    const int types[4] = {0, VOQ::FIG_CURVE, 99, VOQ::FIG_BASICSHAPE};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(oddBack.GetFigType(i), types[i]) << i;
    EXPECT_EQ(oddBack.GetFigName(3), "shape");
}

TEST(FigToken, InlineDataOfOtherElementTypesArePrintedByValue)
{
    TempDir dir;
    CFigFile doc;
    const int x[3] = {10, 20, 30};
    const float y[3] = {1.5f, 2.5f, 3.5f};
    const int z[3] = {-1, -2, -3};
    ASSERT_TRUE((doc.ReadBuffer<int, float, int>(VOQ::FIG_BAR3D, x, 3, y, 3, z, 3, nullptr, 0)));
    ASSERT_TRUE(doc.Save(dir.W("b.txt").c_str()));
    const std::string text = dir.Read("b.txt");
    EXPECT_TRUE(HasLine(text, "X 10 20 30"));
    EXPECT_TRUE(HasLine(text, "Z -1 -2 -3"));
    CFigFile back;
    ASSERT_TRUE(back.Open(dir.W("b.txt").c_str()));
    std::vector<float> v;
    back.OutputData<float>(0, 2, &v);
    EXPECT_EQ(v, (std::vector<float>{-1, -2, -3}));
}

TEST(FigToken, TextureFilesAndNamesWithFolders)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    TempDir dir;
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    doc.AddFig(Header(5, 3, 1, 1));
    doc.AddFig(Header(5, 3, 1, 1));
    wxImage tex(2, 1);
    tex.SetRGB(0, 0, 200, 10, 20);
    ASSERT_TRUE(tex.SaveFile(wxString(dir.W("src.png")), wxBITMAP_TYPE_PNG));
    doc.SetSel(2);
    ASSERT_TRUE(doc.OpenTexImage(dir.W("src.png").c_str()));
    ASSERT_TRUE(doc.Save(dir.W("scene.txt").c_str()));
    EXPECT_TRUE(fs::exists(dir / "scene_tex3.png"));
    EXPECT_TRUE(HasLine(dir.Read("scene.txt"), "TexFile scene_tex3.png"));
    CFigFile back;
    ASSERT_TRUE(back.Open(dir.W("scene.txt").c_str()));
    back.SetSel(2);
    ASSERT_TRUE(back.HasTexture());
    EXPECT_EQ(back.GetFigInfo(2)->texImage.GetRed(0, 0), 200);
    back.SetSel(0);
    EXPECT_FALSE(back.HasTexture());

    // Names holding a folder part are ignored: no data file is read from
    // elsewhere, and no texture either.
    fs::create_directories(dir / "sub");
    fs::copy_file(dir / "scene.fgd", dir / "sub" / "d.fgd");
    fs::copy_file(dir / "scene_tex3.png", dir / "sub" / "t.png");
    CFigFile far;
    far.AddFig(Header(5, 3, 1, 1));
    ASSERT_TRUE(OpenText(&far, dir, "DATAFILE sub/d.fgd\n\nXTitle t\n"));
    EXPECT_EQ(far.FigCount(), 0);
    ASSERT_TRUE(OpenText(&far, dir,
                         "DATAFILE scene.fgd\n\nBEGIN_BASICSHAPE\nTexFile sub/t.png\nEND_BASICSHAPE\n"
                         "BEGIN_BASICSHAPE\nTexFile ../" +
                             (dir / "scene_tex3.png").filename().string() + "\nEND_BASICSHAPE\n"));
    ASSERT_EQ(far.FigCount(), 3);
    EXPECT_FALSE(far.GetFigInfo(0)->texImage.IsOk());
    EXPECT_FALSE(far.GetFigInfo(1)->texImage.IsOk());
}

TEST(FigToken, TextureNamedAgainIsDecodedOnceAndShared)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    TempDir dir;
    wxImage tex(2, 1);
    tex.SetRGB(1, 0, 200, 10, 20);
    ASSERT_TRUE(tex.SaveFile(wxString(dir.W("t.png")), wxBITMAP_TYPE_PNG));
    fs::create_symlink("t.png", dir / "link.png");
    // One figure naming the image on many lines, many figures naming it, one
    // through a link to it.
    std::string body = "\nBEGIN_CURVE\nY 1 2\n";
    for (int k = 0; k < 141; ++k) body += "TexFile t.png\n";
    body += "END_CURVE\n";
    for (int k = 0; k < 50; ++k) body += "BEGIN_BAR2D\nY 1\nTexFile t.png\nEND_BAR2D\n";
    body += "BEGIN_CURVE\nY 3\nTexFile link.png\nEND_CURVE\n";
    CFigFile doc;
    ASSERT_TRUE(OpenText(&doc, dir, body));
    ASSERT_EQ(doc.FigCount(), 52);
    const unsigned char* pixels = doc.GetFigInfo(0)->texImage.GetData();
    ASSERT_NE(pixels, nullptr);
    for (int i = 0; i < doc.FigCount(); ++i) EXPECT_EQ(doc.GetFigInfo(i)->texImage.GetData(), pixels) << i;
    EXPECT_EQ(doc.GetFigInfo(51)->texImage.GetRed(1, 0), 200);
}

TEST(FigToken, TexturesPastThePixelBudgetAreRefused)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    TempDir dir;
    // One pixel row more than four images of 4096 x 4096, over two files
    // (one of them named by many figures: shared, it counts once). The
    // second is refused by the size its header declares, before decoding.
    ASSERT_TRUE(wxImage(4096, 4096).SaveFile(wxString(dir.W("a.png")), wxBITMAP_TYPE_PNG));
    std::string tga(18, '\0');
    tga[2] = 2; // uncompressed true colour, 24 bits
    tga[13] = 4096 >> 8;
    tga[14] = static_cast<char>((3 * 4096 + 1) & 0xFF);
    tga[15] = (3 * 4096 + 1) >> 8;
    tga[16] = 24;
    dir.Write("b.tga", tga + "abc");
    std::string shared = "\n";
    for (int k = 0; k < 20; ++k) shared += "BEGIN_CURVE\nY 1 2\nTexFile a.png\nEND_CURVE\n";
    CFigFile doc;
    AddCurve(&doc, {}, {7, 8});
    doc.SetFigName(0, "kept");
    doc.SetTitle(0, "kept axis");
    ASSERT_TRUE(OpenText(&doc, dir, shared + "XTitle read\n"));
    EXPECT_EQ(doc.FigCount(), 20);

    AddCurve(&doc, {}, {7, 8});
    doc.SetFigName(20, "kept");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OpenText(&doc, dir, shared + "XTitle lost\nBEGIN_CURVE\nY 1\nTexFile b.tga\nEND_CURVE\n"));
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find(
            "[CFigFile::Open] The texture images of the file's figures hold more than 67108864 pixels."),
        std::string::npos);
    // The document as it was.
    ASSERT_EQ(doc.FigCount(), 21);
    EXPECT_EQ(doc.GetFigName(20), "kept");
    EXPECT_EQ(doc.GetTitle(0), "read");
    std::vector<float> y;
    doc.OutputData<float>(20, 1, &y);
    EXPECT_EQ(y, (std::vector<float>{7, 8}));
}

TEST(FigToken, TexturesTheDecoderCannotTakeSafely)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    TempDir dir;
    // A colour-mapped TGA image whose header gives a map length but no map
    // (the GUI library's decoder reads the map through a null pointer): the
    // figure has no texture.
    std::string tga(18, '\0');
    tga[2] = 1;
    tga[5] = 2;
    tga[7] = 24;
    tga[12] = tga[14] = 2;
    tga[16] = 8;
    dir.Write("m.tga", tga + std::string(5, '\x01'));
    CFigFile doc;
    ASSERT_TRUE(OpenText(&doc, dir, "\nBEGIN_CURVE\nY 1 2\nTexFile m.tga\nEND_CURVE\n"));
    ASSERT_EQ(doc.FigCount(), 1);
    EXPECT_FALSE(doc.GetFigInfo(0)->texImage.IsOk());
}

TEST(FigToken, FailedDataFileFailsSaveAndRemovesTheTokenFile)
{
    TempDir dir;
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    // A folder where the data file should go.
    fs::create_directories(dir / "scene.fgd");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.Save(dir.W("scene.txt").c_str()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[CFigFile::Save] Failed to save: "), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "scene.txt"));

    // A token file whose writes fail (no data file needed for a curve).
    CFigFile curve;
    AddCurve(&curve, {}, {1, 2});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(curve.Save(L"/dev/full"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[CFigFile::Save] Failed to save: /dev/full"),
              std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.Save(L"/nonexistent/folder/scene.txt"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[CFigFile::Save] Failed to save: /nonexistent"),
              std::string::npos);
}

TEST(FigToken, FailedTokenFileRemovesTheDataAndTextureFilesItWrote)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    TempDir dir;
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    ASSERT_TRUE(wxImage(2, 2).SaveFile(wxString(dir.W("src.png")), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(doc.OpenTexImage(dir.W("src.png").c_str()));
    // A texture file of an earlier save stays: it is not one this save made.
    dir.Write("old_tex1.png", "kept");
    // The token file's name leads to a device whose writes all fail; the data
    // and texture files beside it are written before that shows.
    fs::create_symlink("/dev/full", dir / "scene.txt");
    fs::create_symlink("/dev/full", dir / "old.txt");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.Save(dir.W("scene.txt").c_str()));
    EXPECT_FALSE(doc.Save(dir.W("old.txt").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[CFigFile::Save] Failed to save: "),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "scene.fgd"));
    EXPECT_FALSE(fs::exists(dir / "scene_tex1.png"));
    EXPECT_FALSE(fs::exists(dir / "old.fgd"));
    EXPECT_EQ(dir.Read("old_tex1.png"), "kept");
}

namespace {

// A document of a height map (its data in the data file), a curve (inline)
// and a texture on the height map, of the sizes given.
void SceneDoc(CFigFile* doc, int mapSide, int curvePoints, const std::wstring& texture)
{
    std::vector<float> z(static_cast<size_t>(mapSide) * mapSide);
    for (size_t i = 0; i < z.size(); ++i) z[i] = 0.25f * static_cast<float>(i % 97);
    ASSERT_TRUE(doc->ReadHMap(z.data(), mapSide, mapSide));
    std::vector<float> y(static_cast<size_t>(curvePoints));
    for (size_t i = 0; i < y.size(); ++i) y[i] = 1.0f / static_cast<float>(i + 3);
    AddCurve(doc, {}, y);
    doc->SetSel(0);
    ASSERT_TRUE(doc->OpenTexImage(texture.c_str()));
}

// A picture of w x h pixels of noise saved as a PNG at path.
void NoisePng(const fs::path& path, int w, int h)
{
    std::mt19937 gen(3);
    wxImage img(w, h);
    for (int i = 0; i < w * h * 3; ++i) img.GetData()[i] = static_cast<unsigned char>(gen());
    ASSERT_TRUE(img.SaveFile(wxString(path.wstring()), wxBITMAP_TYPE_PNG));
}

} // namespace

// A save stopped half-way, by the data file or the token file growing past
// the file-size limit: the token file, the data file and the texture of the
// earlier save keep their bytes, and a save over no files leaves none.
TEST(FigToken, SaveStoppedHalfWayKeepsEveryFileOfTheEarlierSave)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    TempDir dir;
    NoisePng(dir / "small.png", 8, 8);
    const struct {
        const char* what;
        int mapSide, curvePoints;
        const char* dataLine; // the data file's own line, if it fails
    } cases[] = {{"data file too large", 64, 2, "[CFigFile::SaveFGD] Failed to save: "},
                 {"token file too large", 2, 2000, nullptr}};
    for (const auto& c : cases) {
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (existed ? " over files" : " over none"));
            const fs::path folder = dir / (std::string(c.what) + (existed ? " over" : " new"));
            fs::create_directories(folder);
            const std::vector<std::string> names = {"s.txt", "s.fgd", "s_tex1.png"};
            if (existed)
                for (const std::string& n : names) {
                    std::ofstream os(folder / n, std::ios::binary);
                    os << "old " << n;
                }
            const std::set<std::string> before = voqtest::FolderNames(folder);
            CFigFile doc;
            SceneDoc(&doc, c.mapSide, c.curvePoints, dir.W("small.png"));
            const std::wstring path = (folder / "s.txt").wstring();
            testing::internal::CaptureStderr();
            const bool saved = voqtest::WithFileSizeLimit(4096, [&] { return doc.Save(path.c_str()); });
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(saved);
            EXPECT_NE(err.find("[CFigFile::Save] Failed to save: " + (folder / "s.txt").string() + "\n"),
                      std::string::npos)
                << err;
            if (c.dataLine) {
                EXPECT_NE(err.find(c.dataLine + (folder / "s.fgd").string() + "\n"), std::string::npos)
                    << err;
            }
            EXPECT_EQ(voqtest::FolderNames(folder), before);
            if (existed)
                for (const std::string& n : names) {
                    std::ifstream is(folder / n, std::ios::binary);
                    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(is), {}), "old " + n);
                }
        }
    }

    // A texture that cannot be stored is left out, as ever, and the texture
    // file of the earlier save keeps its bytes.
    NoisePng(dir / "large.png", 100, 100);
    fs::create_directories(dir / "tex");
    const fs::path tex = dir / "tex" / "s_tex1.png";
    {
        std::ofstream(tex, std::ios::binary) << "old texture";
    }
    CFigFile doc;
    SceneDoc(&doc, 2, 2, dir.W("large.png"));
    const std::wstring path = (dir / "tex" / "s.txt").wstring();
    EXPECT_TRUE(voqtest::WithFileSizeLimit(4096, [&] { return doc.Save(path.c_str()); }));
    std::ifstream is(tex, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(is), {}), "old texture");
    EXPECT_EQ(dir.Read("tex/s.txt").find("TexFile"), std::string::npos);
    EXPECT_EQ(voqtest::FolderNames(dir / "tex"), (std::set<std::string>{"s.fgd", "s.txt", "s_tex1.png"}));
}

// A save that succeeds writes what it wrote before (the data file as SaveFGD
// writes it, the texture as the GUI library writes it) and keeps the
// permission bits of each file it replaces; a token file that is a FIFO is
// written directly.
TEST(FigToken, SaveKeepsTheBytesAndTheModesOfTheFilesItReplaces)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    TempDir dir;
    NoisePng(dir / "src.png", 16, 8);
    CFigFile doc;
    SceneDoc(&doc, 8, 5, dir.W("src.png"));
    fs::create_directories(dir / "out" / "ref");
    const struct {
        const char* name;
        unsigned mode;
    } files[] = {{"s.txt", 0640}, {"s.fgd", 0600}, {"s_tex1.png", 0604}};
    for (const auto& f : files) {
        dir.Write("out/" + std::string(f.name), "old");
        ASSERT_EQ(::chmod((dir / "out" / f.name).c_str(), f.mode), 0);
    }
    ASSERT_TRUE(doc.Save(dir.W("out/s.txt").c_str()));
    ASSERT_TRUE(doc.Save(dir.W("out/ref/s.txt").c_str()));
    ASSERT_TRUE(doc.SaveFGD(dir.W("out/ref/legacy.fgd").c_str()));
    ASSERT_TRUE(
        doc.GetFigInfo(0)->texImage.SaveFile(wxString(dir.W("out/ref/legacy.png")), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(voqtest::FolderNames(dir / "out"),
              (std::set<std::string>{"ref", "s.fgd", "s.txt", "s_tex1.png"}));
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(voqtest::FileMode(dir / "out" / f.name), f.mode);
        EXPECT_EQ(dir.Read("out/" + std::string(f.name)), dir.Read("out/ref/" + std::string(f.name)));
    }
    EXPECT_TRUE(HasLine(dir.Read("out/s.txt"), "TexFile s_tex1.png"));
    EXPECT_EQ(dir.Read("out/s.fgd"), dir.Read("out/ref/legacy.fgd"));
    EXPECT_EQ(dir.Read("out/s_tex1.png"), dir.Read("out/ref/legacy.png"));

    // A curve alone needs no data file; its token file into a FIFO.
    CFigFile curve;
    AddCurve(&curve, {}, {1, 2, 3});
    ASSERT_TRUE(curve.Save(dir.W("c.txt").c_str()));
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = dir.Read("fifo.txt"); });
    const bool saved = curve.Save(dir.W("fifo.txt").c_str());
    // Lets the reader end should the save never have opened the FIFO.
    const int fd = ::open((dir / "fifo.txt").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    reader.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(got, dir.Read("c.txt"));
}

TEST(FigToken, LineEndsInsideTextsStayInsideTheirLine)
{
    TempDir dir;
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    doc.SetFigName(0, "a\nCANVASRGB\rb");
    doc.SetTitle(1, "t\nXTitle injected");
    ASSERT_TRUE(doc.Save(dir.W("n.txt").c_str()));
    CFigFile back;
    ASSERT_TRUE(back.Open(dir.W("n.txt").c_str()));
    EXPECT_EQ(back.GetFigName(0), "a CANVASRGB b");
    EXPECT_EQ(back.GetTitle(0), "X");
    EXPECT_EQ(back.GetTitle(1), "t XTitle injected");
}

TEST(FigToken, DataFileOfShapeFiguresPastTheBudgetLeavesTheDocument)
{
    // The data file carries the shape figures: its budget holds for the
    // token file that names it.
    TempDir dir;
    CFigFile doc;
    AddCurve(&doc, {}, {1, 2});
    doc.SetTitle(0, "kept");
    dir.Write("s.fgd", figtest::DataFileBytes(figtest::Copies(figtest::SolidsFig({1414}), 16)));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OpenText(&doc, dir, "DATAFILE s.fgd\nBEGIN_BASICSHAPE\nName x\nEND_BASICSHAPE\n"));
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("[CFigFile::OpenFGD] The solids of the file's shape "
                                                    "figures make more than 4000000 surface points."),
        std::string::npos);
    ASSERT_EQ(doc.FigCount(), 1);
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_CURVE);
    EXPECT_EQ(doc.GetTitle(0), "kept");

    // Four figures of a million points each read, settings and all.
    dir.Write("s.fgd", figtest::DataFileBytes(figtest::Copies(figtest::SolidsFig({1000, 1000}), 4)));
    EXPECT_TRUE(OpenText(&doc, dir, "DATAFILE s.fgd\nBEGIN_BASICSHAPE\nName x\nEND_BASICSHAPE\n"));
    ASSERT_EQ(doc.FigCount(), 4);
    EXPECT_EQ(doc.GetFigName(0), "x");

    // A data file cut short after its first header: the document as the
    // data file reader leaves it, empty.
    CFigFile two;
    two.AddFig(Header(5, 3, 1, 1));
    two.AddFig(Header(5, 3, 1, 1));
    ASSERT_TRUE(two.SaveFGD(dir.W("cut.fgd").c_str()));
    fs::resize_file(dir / "cut.fgd", fs::file_size(dir / "cut.fgd") - 4);
    EXPECT_FALSE(OpenText(&doc, dir, "DATAFILE cut.fgd\n"));
    EXPECT_EQ(doc.FigCount(), 0);
}

namespace {

// Marks a file append-only (or not) for the life of the guard: it may then
// be written at its end but not replaced, truncated or removed.
class CAppendOnly {
public:
    explicit CAppendOnly(const fs::path& p) : m_path(p) { m_set = Set(true); }
    ~CAppendOnly()
    {
        if (m_set) Set(false);
    }
    CAppendOnly(const CAppendOnly&) = delete;
    CAppendOnly& operator=(const CAppendOnly&) = delete;
    bool IsSet() const { return m_set; }

private:
    bool Set(bool on)
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    fs::path m_path;
    bool m_set = false;
};

} // namespace

// A save over an earlier one whose token, data or texture file may not be
// replaced (append-only): the save fails, and every file of the earlier save
// is the very file it was, byte for byte.
TEST(FigToken, SaveThatCannotReplaceOneFileReplacesNone)
{
    if (geteuid() != 0) GTEST_SKIP() << "marking a file append-only needs root";
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    TempDir dir;
    NoisePng(dir / "small.png", 8, 8);
    NoisePng(dir / "other.png", 8, 6);
    const std::vector<std::string> names = {"s.txt", "s.fgd", "s_tex1.png"};
    for (const std::string& locked : names) {
        SCOPED_TRACE(locked + " append-only");
        const fs::path folder = dir / ("locked " + locked);
        fs::create_directories(folder);
        const std::wstring path = (folder / "s.txt").wstring();
        CFigFile first;
        SceneDoc(&first, 4, 3, dir.W("small.png"));
        ASSERT_TRUE(first.Save(path.c_str()));
        std::vector<std::string> bytes;
        std::vector<ino_t> inodes;
        for (const std::string& n : names) {
            bytes.push_back(voqtest::FileBytes(folder / n));
            struct stat st;
            ASSERT_EQ(::stat((folder / n).c_str(), &st), 0);
            inodes.push_back(st.st_ino);
        }
        const std::set<std::string> before = voqtest::FolderNames(folder);
        CFigFile second;
        SceneDoc(&second, 6, 5, dir.W("other.png"));
        bool saved = true;
        std::string err;
        {
            CAppendOnly guard(folder / locked);
            if (!guard.IsSet()) GTEST_SKIP() << "this file system cannot mark a file append-only";
            testing::internal::CaptureStderr();
            saved = second.Save(path.c_str());
            err = testing::internal::GetCapturedStderr();
        }
        EXPECT_FALSE(saved);
        EXPECT_NE(err.find("[CFigFile::Save] Failed to save: " + (folder / "s.txt").string() + "\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(VOQ::WriteFailureReason(path.c_str()), std::strerror(EPERM));
        EXPECT_EQ(voqtest::FolderNames(folder), before);
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(voqtest::FileBytes(folder / names[i]), bytes[i]);
            struct stat st;
            ASSERT_EQ(::stat((folder / names[i]).c_str(), &st), 0);
            EXPECT_EQ(st.st_ino, inodes[i]);
        }
        // Allowed again, the same save replaces them all.
        ASSERT_TRUE(second.Save(path.c_str()));
        EXPECT_NE(voqtest::FileBytes(folder / "s.fgd"), bytes[1]);
        EXPECT_EQ(voqtest::FolderNames(folder), before);
    }
}
