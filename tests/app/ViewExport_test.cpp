// The view's export: the EPS picture (header, background, volume raster tiles,
// overlay, trailer) and the DXF drawing (header, layer table, entities), read
// back as text and by independent tools: Ghostscript renders the EPS, ezdxf
// reads and audits the DXF.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/splitter.h>

#include "AppFixture.h"
#include "Fig/FIGView.h"
#include "scene/PlotDoc.h"
#include "support/SaveFailure.h"
#include "support/Shell.h"
#include "voq/display/DispMgr.h"
#include "voq/figure/FigFile.h"
#include "voq/imgwarp/ImgRotate.h"
#include "voq/scene/Axis.h"

using namespace apptest;
using plottest::AddFloatFig;
using plottest::Chars;
using plottest::PlateEntry;

namespace {

std::string ReadAll(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

bool HaveGhostscript() { return std::system("gs --version >/dev/null 2>&1") == 0; }
bool HaveEzdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }
// The display tests' ezdxf script, beside this program's data folder.
std::string EzdxfScript()
{
    const std::string data = VOQ_TEST_DATA_DIR;
    return data.substr(0, data.rfind("/app/data")) + "/display/data/ezdxf_check.py";
}

// One written tile: its placement lines and its hex data lines.
struct STile {
    int x, y, w, h;
    std::vector<std::string> data;
};

std::vector<STile> Tiles(const std::string& eps)
{
    std::vector<STile> out;
    for (size_t at = eps.find("\ngsave\n"); at != std::string::npos; at = eps.find("\ngsave\n", at + 1)) {
        STile t{0, 0, 0, 0, {}};
        int used = 0;
        if (std::sscanf(eps.c_str() + at, "\ngsave\n%d %d tr\n%d %d sl\n%n", &t.x, &t.y, &t.w, &t.h, &used) !=
                4 ||
            eps.compare(at + used, 25, "/DeviceRGB setcolorspace\n") != 0)
            continue;
        const size_t from = eps.find(">>\nimage\n", at) + 9;
        const size_t to = eps.find(">\ngrestore\n", from);
        std::istringstream in(eps.substr(from, to - from));
        for (std::string l; std::getline(in, l);) t.data.push_back(l);
        out.push_back(t);
    }
    return out;
}

// Ghostscript's bounding box of the drawn marks lies inside 0 0 w h.
void ExpectMarksInside(const wxString& path, int w, int h)
{
    const std::string out = ShellOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" +
                                        path.utf8_string() + "' 2>&1; echo \"exit $?\"");
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
    const size_t at = out.find("%%HiResBoundingBox:");
    ASSERT_NE(at, std::string::npos) << out;
    double box[4];
    ASSERT_EQ(std::sscanf(out.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", box, box + 1, box + 2,
                          box + 3),
              4)
        << out;
    // The device measures on its raster, a hundredth of a point off.
    EXPECT_GE(box[0], -0.05) << out;
    EXPECT_GE(box[1], -0.05) << out;
    EXPECT_LE(box[2], w + 0.05) << out;
    EXPECT_LE(box[3], h + 0.05) << out;
    EXPECT_LT(box[0], box[2]) << out;
    EXPECT_LT(box[1], box[3]) << out;
}

// The back buffer as the export reads it: w x h RGB bytes, row 0 at the
// bottom. Leaves the pack alignment as it found it.
std::vector<unsigned char> BackBuffer(int w, int h)
{
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
    GLint old = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &old);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_PACK_ALIGNMENT, old);
    return px;
}

// A scene node whose file output fails as a large scene does when memory
// runs out.
class CThrowingNode : public VOQ::CGLObject {
public:
    CGLObject* Clone() const override { return new CThrowingNode(*this); }
    bool IsOpaque() const override { return true; }
    void WriteDXF(std::ofstream& out) const override
    {
        out << "0\nPOINT\n";
        throw std::bad_alloc();
    }
    void WriteEPS(std::ofstream& out, const VOQ::CSize2D<int>&) override
    {
        out << "0 0 mt\n";
        throw std::bad_alloc();
    }
};

class ViewExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartApp(&error)) << error;
        f = Frame();
        v = f->View();
        f->ClearBatch();
        ClearLog();
        original = v->GetSize();
    }
    void TearDown() override
    {
        f->ClearBatch();
        const float white[3] = {1, 1, 1};
        f->Doc().SetBKColor(white);
        // The splitter lays its one window out again over its whole area.
        v->SetSize(original);
        static_cast<wxSplitterWindow*>(v->GetParent())->SizeWindows();
        SettleView();
    }
    // Gives the view a client area of w x h and paints it there.
    void SizeView(int w, int h)
    {
        v->SetClientSize(w, h);
        ASSERT_TRUE(SettleView());
        ASSERT_EQ(v->GetClientSize(), wxSize(w, h));
    }
    void Background(float r, float g, float b)
    {
        const float c[3] = {r, g, b};
        f->Doc().SetBKColor(c);
    }
    // A cube of constant voxels, drawn opaque red or fully transparent.
    void AddVolume(bool opaque)
    {
        std::vector<unsigned char> vox(16 * 16 * 16, 200);
        ASSERT_TRUE(f->Doc().ReadVolume(vox.data(), 16, 16, 16, 1, 1, 1));
        f->Doc().SetSel(f->Doc().FigCount() - 1);
        f->Doc().SetClipDir(-1);
        const int a = opaque ? 255 : 0;
        f->Doc().SetVolColorMap({0, 255}, {VOQ::CPt3D<float>(1, 0, 0), VOQ::CPt3D<float>(1, 0, 0)},
                                {VOQ::CPt2D<int>(0, a), VOQ::CPt2D<int>(255, a)});
        f->Scene().SynFigFile(&f->Doc());
        f->UpdateDisp(0);
    }
    // Two triangular plates labelled "A" and "B c" plus a square "Sq".
    void AddPlates()
    {
        std::vector<float> y;
        PlateEntry(&y, 1, {3});
        PlateEntry(&y, 1, {3});
        AddFloatFig(&f->Doc(), VOQ::FIG_PLATE, {0, 0, 0, 1, 0, 0, 1, 0, 1, 5, 0, 0, 6, 0, 0, 6, 0, 1}, y,
                    Chars({"A", "B c"}));
        std::vector<float> y2;
        PlateEntry(&y2, 1, {4});
        AddFloatFig(&f->Doc(), VOQ::FIG_PLATE, {2, 0, 2, 3, 0, 2, 3, 0, 3, 2, 0, 3}, y2, Chars({"Sq"}));
        f->Scene().SynFigFile(&f->Doc());
        f->UpdateDisp(0);
    }

    CFIGFrame* f = nullptr;
    CFIGView* v = nullptr;
    wxSize original;
    CTempDir dir;
};

} // namespace

TEST_F(ViewExportTest, EpsWithoutVolumesHasNoImageAndKeepsTheFrameOrder)
{
    SizeView(200, 120);
    AddPlates();
    Background(0.5f, 0.25f, 1);
    f->Overlay().AddRect(VOQ::CRect<int>(10, 10, 60, 40), VOQ::SColor(255, 0, 0), true);
    ASSERT_TRUE(SettleView());
    const wxString path = dir / "view.eps";
    ASSERT_TRUE(v->SaveEPS(path));
    const std::string eps = ReadAll(path);

    EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 200 120\n%%LanguageLevel: 3\n%%EndComments\n"), std::string::npos);
    EXPECT_EQ(Count(eps, "/BeginEPSF {"), 1);
    EXPECT_EQ(eps.find('\r'), std::string::npos);
    // Background, then the scene's body right after it.
    const size_t bg = eps.find("/tr {translate} bind def\n\n0.5 0.25 1 sc 0 0 200 120 rectfill\n0 lw\n");
    EXPECT_NE(bg, std::string::npos);
    // No raster at all without a volume object.
    EXPECT_EQ(eps.find("image\n"), std::string::npos);
    EXPECT_EQ(eps.find("ImageType"), std::string::npos);
    EXPECT_EQ(eps.find("ASCIIHexDecode"), std::string::npos);
    // The overlay's body, then the trailer closes the file.
    std::ostringstream overlay;
    overlay.imbue(std::locale::classic());
    f->Overlay().WriteEPS(overlay);
    ASSERT_FALSE(overlay.str().empty());
    const std::string trailer = "\n/EndEPSF {\ncount op_count sub {pop} repeat\n"
                                "countdictstack dict_count sub {end} repeat\nb4_inc_state restore\n"
                                "} bind def\n%%EOF\n";
    ASSERT_GE(eps.size(), overlay.str().size() + trailer.size());
    EXPECT_EQ(eps.substr(eps.size() - trailer.size() - overlay.str().size()), overlay.str() + trailer);

    if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
    ExpectMarksInside(path, 200, 120);
}

// Tiles that show only the background are left out, also for a background
// whose bytes the frame buffer would round up (0.5 is stored as 128 where the
// mask truncates to 127).
TEST_F(ViewExportTest, BackgroundTilesAreSkipped)
{
    SizeView(120, 90);
    struct SCase {
        bool opaque;
        float bk;
    } cases[] = {{false, 1}, {false, 0.5f}, {true, 0.5f}, {true, 0}};
    for (const SCase& c : cases) {
        f->ClearBatch();
        AddVolume(c.opaque); // the volume reader resets the document's settings
        Background(c.bk, c.bk, c.bk);
        // The drawing region shrunk to the window's middle: the corners show
        // only background.
        f->Doc().SetViewport(VOQ::CRect<float>(0.3f, 0.3f, 0.7f, 0.7f));
        f->UpdateDisp(0);
        ASSERT_TRUE(SettleView());
        const wxString path = dir / "tiles.eps";
        ASSERT_TRUE(v->SaveEPS(path));
        const std::string eps = ReadAll(path);
        const std::vector<STile> tiles = Tiles(eps);
        const std::string what = std::string(c.opaque ? "opaque" : "clear") + " on " + std::to_string(c.bk);
        EXPECT_EQ(Count(eps, "/ImageType 4\n"), static_cast<int>(tiles.size())) << what;
        if (!c.opaque) {
            EXPECT_TRUE(tiles.empty()) << what;
            continue;
        }
        // The region spans pixels 36 to 84 across: the middle columns only.
        EXPECT_GT(tiles.size(), 0u) << what;
        for (const STile& t : tiles)
            EXPECT_TRUE(t.x == 30 || t.x == 60) << what << ": tile at " << t.x << " " << t.y;
        const std::string b = c.bk == 0 ? "0" : "127";
        EXPECT_EQ(Count(eps, "/MaskColor [" + b + " " + b + " " + b + "]\n"), static_cast<int>(tiles.size()))
            << what;
        // Volume pixels are red; the background ones carry the mask colour.
        for (const STile& t : tiles)
            for (const std::string& l : t.data)
                for (size_t k = 0; k + 6 <= l.size(); k += 6) {
                    const std::string px = l.substr(k, 6);
                    ASSERT_TRUE(px == "FF0000" || px == (c.bk == 0 ? "000000" : "7F7F7F"))
                        << what << ": " << px;
                }
    }
}

// A volume larger than the window fills every tile: 65 x 31 pixels are cut
// into columns of 30, 30 and 5 and rows of 30 and 1, a line break after every
// 30 pixels of a tile.
TEST_F(ViewExportTest, TileGridOfAnOddWindow)
{
    SizeView(65, 31);
    AddVolume(true);
    Background(1, 1, 1);
    f->Doc().SetViewport(VOQ::CRect<float>(-4, -4, 5, 5));
    f->UpdateDisp(0);
    ASSERT_TRUE(SettleView());
    const wxString path = dir / "odd.eps";
    ASSERT_TRUE(v->SaveEPS(path));
    const std::string eps = ReadAll(path);
    const std::vector<STile> tiles = Tiles(eps);
    struct SWant {
        int x, y, w, h;
    } want[] = {{0, 1, 30, 30}, {30, 1, 30, 30}, {60, 1, 5, 30},
                {0, 0, 30, 1},  {30, 0, 30, 1},  {60, 0, 5, 1}};
    ASSERT_EQ(tiles.size(), 6u) << eps.substr(0, 4000);
    for (size_t i = 0; i < 6; ++i) {
        const STile& t = tiles[i];
        EXPECT_EQ(t.x, want[i].x) << i;
        EXPECT_EQ(t.y, want[i].y) << i;
        EXPECT_EQ(t.w, want[i].w) << i;
        EXPECT_EQ(t.h, want[i].h) << i;
        const int pixels = t.w * t.h;
        // Full lines of 30 pixels, the rest on a last line without a break.
        const size_t lines = static_cast<size_t>((pixels + 29) / 30);
        ASSERT_EQ(t.data.size(), lines) << i;
        for (size_t k = 0; k < lines; ++k) {
            const int n = k + 1 < lines ? 30 : pixels - 30 * static_cast<int>(k);
            EXPECT_EQ(t.data[k].size(), static_cast<size_t>(6 * n)) << i << " line " << k;
            EXPECT_EQ(t.data[k].find_first_not_of("0123456789ABCDEF"), std::string::npos) << i;
        }
    }
    EXPECT_NE(eps.find("/Width 5\n/Height 1\n/BitsPerComponent 8\n/Decode[0 1 0 1 0 1]\n"
                       "/ImageMatrix[5 0 0 -1 0 1]\n"),
              std::string::npos);
    EXPECT_NE(eps.find("/MaskColor [255 255 255]\n"), std::string::npos);
    // A 5 x 1 tile has fewer than 30 pixels: its data runs up to the end mark.
    EXPECT_NE(eps.find(">>\nimage\n" + tiles[5].data[0] + ">\ngrestore\n"), std::string::npos);
}

// The first tile of the top row of 400 x 300 pixels; Ghostscript renders the
// picture inside its bounding box and shows the tile's colour where the
// volume is.
TEST_F(ViewExportTest, VolumeRasterRenderedByGhostscript)
{
    SizeView(400, 300);
    AddVolume(true);
    Background(1, 1, 1);
    f->Doc().SetViewport(VOQ::CRect<float>(-4, -4, 5, 5));
    f->Overlay().AddRect(VOQ::CRect<int>(5, 5, 40, 30), VOQ::SColor(0, 0, 255), true);
    f->UpdateDisp(0);
    ASSERT_TRUE(SettleView());
    const wxString path = dir / "volume.eps";
    ASSERT_TRUE(v->SaveEPS(path));
    const std::string eps = ReadAll(path);
    const std::vector<STile> tiles = Tiles(eps);
    ASSERT_EQ(tiles.size(), 14u * 10u);
    EXPECT_EQ(tiles[0].x, 0);
    EXPECT_EQ(tiles[0].y, 270);
    EXPECT_EQ(tiles[0].w, 30);
    EXPECT_EQ(tiles[0].h, 30);
    EXPECT_NE(eps.find("\ngsave\n0 270 tr\n30 30 sl\n"), std::string::npos);
    // The tile at (180, 150) from the top holds the window's centre as its
    // first pixel; its colour is not the background.
    const STile* centre = nullptr;
    for (const STile& t : tiles)
        if (t.x == 180 && t.y == 300 - 150 - 30) centre = &t;
    ASSERT_NE(centre, nullptr);
    const std::string hex = centre->data[0].substr(0, 6);
    const int r = std::stoi(hex.substr(0, 2), nullptr, 16), g = std::stoi(hex.substr(2, 2), nullptr, 16),
              b = std::stoi(hex.substr(4, 2), nullptr, 16);
    EXPECT_NE(hex, "FFFFFF");
    // The overlay is written after the raster, so it lies on top.
    EXPECT_LT(eps.rfind("grestore\n"), eps.find("%%EOF"));
    std::ostringstream overlay;
    overlay.imbue(std::locale::classic());
    f->Overlay().WriteEPS(overlay);
    EXPECT_GT(eps.find(overlay.str()), eps.rfind(">\ngrestore\n"));

    if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
    const std::string p = path.utf8_string();
    ExpectMarksInside(path, 400, 300);

    const std::string png = p + ".png";
    const std::string render =
        ShellOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=png16m -sOutputFile='" + png +
                    "' '" + p + "' 2>&1; echo \"exit $?\"");
    EXPECT_NE(render.find("exit 0"), std::string::npos) << render;
    wxImage img;
    ASSERT_TRUE(img.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    ASSERT_EQ(img.GetWidth(), 400);
    ASSERT_EQ(img.GetHeight(), 300);
    EXPECT_NEAR(img.GetRed(180, 150), r, 2);
    EXPECT_NEAR(img.GetGreen(180, 150), g, 2);
    EXPECT_NEAR(img.GetBlue(180, 150), b, 2);
    std::remove(png.c_str());
}

TEST_F(ViewExportTest, DxfOfThePlates)
{
    SizeView(200, 120);
    AddPlates();
    ASSERT_TRUE(SettleView());
    const wxString path = dir / "view.dxf";
    ASSERT_TRUE(v->SaveDXF(path));
    const std::string dxf = ReadAll(path);
    EXPECT_EQ(dxf.rfind("999\nCreator: VOQ++\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n", 0), 0u);
    EXPECT_NE(dxf.find("9\n$EXTMAX\n10\n200\n20\n120\n30\n0\n9\n$LIMMIN\n10\n0\n20\n0\n9\n$LIMMAX\n10\n200\n"
                       "20\n120\n0\nENDSEC\n"),
              std::string::npos);
    EXPECT_NE(dxf.find("73\n0\n40\n0.0\n0\nENDTAB\n"), std::string::npos);
    EXPECT_EQ(dxf.find("VPORT"), std::string::npos);
    EXPECT_EQ(dxf.find('\r'), std::string::npos);
    // Layer "0" first and counted, then the labels made valid for R12.
    EXPECT_NE(dxf.find("2\nLAYER\n70\n4\n0\nLAYER\n2\n0\n70\n0\n62\n255\n6\nCONTINUOUS\n"
                       "0\nLAYER\n2\nA\n70\n0\n62\n1\n6\nCONTINUOUS\n"
                       "0\nLAYER\n2\nB_c\n70\n0\n62\n2\n6\nCONTINUOUS\n"
                       "0\nLAYER\n2\nSq\n70\n0\n62\n1\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
                       "0\nSECTION\n2\nENTITIES\n"),
              std::string::npos)
        << dxf.substr(0, 800);
    EXPECT_EQ(Count(dxf, "0\nPOLYLINE\n"), 3);
    EXPECT_EQ(Count(dxf, "0\nVERTEX\n"), 10);
    EXPECT_EQ(dxf.substr(dxf.size() - 22), "SEQEND\n0\nENDSEC\n0\nEOF\n");

    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string report =
        ShellOutput("/usr/bin/python3 " + EzdxfScript() + " check " + path.utf8_string());
    EXPECT_NE(report.find("audit 0 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("extmax 200 120\n"), std::string::npos) << report;
    EXPECT_NE(report.find("layer 0 255\nlayer A 1\nlayer B_c 2\nlayer Sq 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("count POLYLINE 3\n"), std::string::npos) << report;
}

// An empty scene still has the layer "0", counted.
TEST_F(ViewExportTest, DxfOfAnEmptyScene)
{
    const wxSize cs = v->GetClientSize();
    const wxString path = dir / "empty.dxf";
    ASSERT_TRUE(v->SaveDXF(path));
    const std::string dxf = ReadAll(path);
    EXPECT_NE(dxf.find("2\nLAYER\n70\n1\n0\nLAYER\n2\n0\n70\n0\n62\n255\n6\nCONTINUOUS\n0\nENDTAB\n"),
              std::string::npos);
    EXPECT_NE(dxf.find("ENTITIES\n0\nENDSEC\n0\nEOF\n"), std::string::npos);

    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string report =
        ShellOutput("/usr/bin/python3 " + EzdxfScript() + " check " + path.utf8_string());
    EXPECT_NE(report.find("audit 0 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("extmax " + std::to_string(cs.x) + " " + std::to_string(cs.y) + "\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("layer 0 255\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("count "), std::string::npos) << report;
}

// A file that cannot be opened or written: false, the translated line with
// the path in the log, and no file left behind.
TEST_F(ViewExportTest, WriteFailuresAreReportedAndLeaveNoFile)
{
    AddPlates();
    ASSERT_TRUE(SettleView());
    const wxString missing = dir / "no-such-folder/x";
    const bool haveFull = wxFileName::Exists("/dev/full");
    for (const wxString& path : {missing + ".eps", missing + ".dxf", wxString("/dev/full")}) {
        if (path == "/dev/full" && !haveFull) continue;
        for (bool eps : {true, false}) {
            ClearLog();
            testing::internal::CaptureStderr();
            const bool ok = eps ? v->SaveEPS(path) : v->SaveDXF(path);
            const std::string err = testing::internal::GetCapturedStderr();
            const std::string what = path.utf8_string() + (eps ? " eps" : " dxf");
            EXPECT_FALSE(ok) << what;
            EXPECT_NE(LogText().Find("Failed to save: " + path), wxNOT_FOUND) << what << ": " << LogText();
            EXPECT_NE(err.find(eps ? "[CFIGView::SaveEPS] Failed to save: "
                                   : "[CFIGView::SaveDXF] Failed to save: "),
                      std::string::npos)
                << what;
            if (path == "/dev/full")
                EXPECT_TRUE(wxFileName::Exists("/dev/full")); // a device is never removed
            else
                EXPECT_FALSE(wxFileName::Exists(path)) << what;
        }
    }
    EXPECT_TRUE(App().GetLogWindow()->GetFrame()->IsShown());
}

// An export stopped half-way by the file-size limit leaves the file it was
// to replace as it was, and nothing where there was none, with the reason in
// the log; one that succeeds writes what a save to a new file writes and
// keeps the replaced file's permission bits.
TEST_F(ViewExportTest, ExportStoppedHalfWayKeepsTheFileItReplaces)
{
    AddPlates();
    ASSERT_TRUE(SettleView());
    for (const bool eps : {true, false}) {
        const std::string name = eps ? "v.eps" : "v.dxf";
        SCOPED_TRACE(name);
        auto save = [&](const wxString& p) { return eps ? v->SaveEPS(p) : v->SaveDXF(p); };
        const wxString folder = dir / (eps ? "eps" : "dxf");
        ASSERT_TRUE(wxFileName::Mkdir(folder + "/ref", 0777, wxPATH_MKDIR_FULL));
        const wxString path = folder + "/" + name;
        {
            std::ofstream(path.utf8_string(), std::ios::binary) << "old";
        }
        ASSERT_EQ(::chmod(path.utf8_str(), 0640), 0);
        ASSERT_TRUE(save(path));
        ASSERT_TRUE(save(folder + "/ref/" + name));
        EXPECT_EQ(voqtest::FileMode(path.utf8_string()), 0640u);
        const std::string bytes = ReadAll(path);
        EXPECT_EQ(bytes, ReadAll(folder + "/ref/" + name));
        ASSERT_GT(bytes.size(), 400u);

        for (const bool existed : {true, false}) {
            SCOPED_TRACE(existed ? "over a file" : "over none");
            const wxString sub = folder + (existed ? "/over" : "/new");
            ASSERT_TRUE(wxFileName::Mkdir(sub, 0777));
            const wxString target = sub + "/" + name;
            if (existed) std::ofstream(target.utf8_string(), std::ios::binary) << "the old export";
            const std::set<std::string> before = voqtest::FolderNames(sub.utf8_string());
            ClearLog();
            testing::internal::CaptureStderr();
            const bool ok = voqtest::WithFileSizeLimit(bytes.size() / 2, [&] { return save(target); });
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(ok);
            EXPECT_NE(err.find((eps ? "[CFIGView::SaveEPS] Failed to save: "
                                    : "[CFIGView::SaveDXF] Failed to save: ") +
                               target.utf8_string() + "\n"),
                      std::string::npos)
                << err;
            EXPECT_NE(LogText().Find("Failed to save: " + target + " (File too large)"), wxNOT_FOUND)
                << LogText();
            EXPECT_EQ(voqtest::FolderNames(sub.utf8_string()), before);
            if (existed) { EXPECT_EQ(ReadAll(target), "the old export"); }
        }
    }
}

// A window without area has no picture: the EPS fails as an unwritten file
// does; the DXF, whose entities do not depend on the window, is written with
// extents of 0.
TEST_F(ViewExportTest, WindowWithoutArea)
{
    AddPlates();
    ASSERT_TRUE(SettleView());
    v->SetClientSize(0, 0);
    Yield();
    if (v->GetClientSize() != wxSize(0, 0))
        GTEST_SKIP() << "the toolkit keeps a client area of at least one pixel";
    const wxString eps = dir / "none.eps";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(v->SaveEPS(eps));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(wxFileName::Exists(eps));
    EXPECT_NE(LogText().Find("Failed to save: " + eps), wxNOT_FOUND) << LogText();
    const wxString dxf = dir / "none.dxf";
    ASSERT_TRUE(v->SaveDXF(dxf));
    EXPECT_NE(ReadAll(dxf).find("$EXTMAX\n10\n0\n20\n0\n30\n0\n"), std::string::npos);
}

// Every tile holds exactly the frame buffer's pixels, top row first, and
// every pixel left out is the mask colour; the volume sits in one quarter of
// the window, so a raster turned upside down would not match. The pack alignment
// and the next paint are as they were before the export.
TEST_F(ViewExportTest, TilesHoldTheFrameBufferTopRowFirst)
{
    const int w = 120, h = 90;
    SizeView(w, h);
    AddVolume(true);
    // 0.5 truncates to 127 where the frame buffer would round it up.
    Background(0.5f, 0.2f, 1);
    f->Doc().SetViewport(VOQ::CRect<float>(0, 0, 0.5f, 0.5f));
    f->UpdateDisp(0);
    ASSERT_TRUE(SettleView());
    v->FlushFrameBuffer();
    const std::vector<unsigned char> painted = BackBuffer(w, h);

    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    const wxString path = dir / "corner.eps";
    ASSERT_TRUE(v->SaveEPS(path));
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The export left its volume-only drawing in the back buffer; it is no
    // mirror image of itself.
    const std::vector<unsigned char> raster = BackBuffer(w, h);
    std::vector<unsigned char> mirrored = raster;
    VOQ::ImgFlip(mirrored.data(), w * 3, h, VOQ::CRect<int>(0, 0, w * 3, h), false);
    ASSERT_FALSE(mirrored == raster);

    const std::string eps = ReadAll(path);
    const std::vector<STile> tiles = Tiles(eps);
    ASSERT_FALSE(tiles.empty());
    ASSERT_LT(tiles.size(), 12u); // 4 x 3 tiles; the volume covers few
    const unsigned char mask[3] = {127, 51, 255};
    EXPECT_EQ(Count(eps, "/MaskColor [127 51 255]\n"), static_cast<int>(tiles.size()));
    // Pixel (x, y) of the window, y from the top, as the picture must hold it.
    auto at = [&](int x, int y) { return &raster[(static_cast<size_t>(h - 1 - y) * w + x) * 3]; };
    std::vector<bool> covered(static_cast<size_t>(w) * h, false);
    for (const STile& t : tiles) {
        const int top = h - t.y - t.h; // the tile's top row, from the window's top
        ASSERT_GE(top, 0);
        std::string data;
        for (const std::string& l : t.data) data += l;
        ASSERT_EQ(data.size(), static_cast<size_t>(t.w * t.h * 6));
        static const char kHex[] = "0123456789ABCDEF";
        size_t k = 0;
        for (int y = top; y < top + t.h; ++y)
            for (int x = t.x; x < t.x + t.w; ++x) {
                covered[static_cast<size_t>(y) * w + x] = true;
                const unsigned char* p = at(x, y);
                for (int c = 0; c < 3; ++c, k += 2)
                    ASSERT_TRUE(data[k] == kHex[p[c] >> 4] && data[k + 1] == kHex[p[c] & 15])
                        << "tile " << t.x << " " << t.y << " pixel " << x << " " << y;
            }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!covered[static_cast<size_t>(y) * w + x]) {
                const unsigned char* p = at(x, y);
                ASSERT_TRUE(p[0] == mask[0] && p[1] == mask[1] && p[2] == mask[2]) << x << " " << y;
            }

    v->FlushFrameBuffer();
    EXPECT_TRUE(BackBuffer(w, h) == painted);
}

// Without the shared context there is no picture: false, the failure in the
// log, no file.
TEST_F(ViewExportTest, EpsWithoutContextFails)
{
    ASSERT_TRUE(SettleView());
    wxGLContext* const context = CFIGView::s_pGLContext;
    ASSERT_NE(context, nullptr);
    CFIGView::s_pGLContext = nullptr;
    const wxString path = dir / "nocontext.eps";
    testing::internal::CaptureStderr();
    const bool ok = v->SaveEPS(path);
    testing::internal::GetCapturedStderr();
    CFIGView::s_pGLContext = context;
    EXPECT_FALSE(ok);
    EXPECT_FALSE(wxFileName::Exists(path));
    EXPECT_NE(LogText().Find("Failed to save: " + path), wxNOT_FOUND) << LogText();
}

// A scene whose output throws part way (memory for a large scene): no
// exception reaches the caller, the save is abandoned (a file it was to
// replace kept as it was, none left where there was none) and the failure
// is reported as any other.
TEST_F(ViewExportTest, SceneOutputThatThrowsLeavesNoFile)
{
    AddPlates();
    ASSERT_TRUE(SettleView());
    f->Scene().AddChild(new CThrowingNode);
    for (bool eps : {true, false}) {
        for (bool existed : {false, true}) {
            ClearLog();
            const wxString path = dir / ((existed ? "old_throw" : "throw") + wxString(eps ? ".eps" : ".dxf"));
            if (existed) std::ofstream(path.utf8_string(), std::ios::binary) << "kept";
            bool ok = true;
            testing::internal::CaptureStderr();
            try {
                ok = eps ? v->SaveEPS(path) : v->SaveDXF(path);
            } catch (const std::exception&) {
                ADD_FAILURE() << "the exception reached the caller";
            }
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(ok) << path;
            if (existed) {
                EXPECT_EQ(ReadAll(path), "kept") << path;
            } else {
                EXPECT_FALSE(wxFileName::Exists(path)) << path;
            }
            EXPECT_NE(LogText().Find("Failed to save: " + path), wxNOT_FOUND) << LogText();
            EXPECT_NE(err.find("Failed to save: "), std::string::npos) << err;
        }
    }
    // Nor any new name of an abandoned save.
    for (const std::string& n : voqtest::FolderNames(dir.Path().utf8_string()))
        EXPECT_EQ(n.find(".part"), std::string::npos) << n;
    f->Scene().RemoveChild(f->Scene().ChildCount() - 1);
}
