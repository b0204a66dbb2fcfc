// The drawing files: shape file, DXF and SVG writers, extruded solids as STL.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include <wx/image.h>

#include "support/GLFixture.h"
#include "support/Shell.h"
#include "voq/display/DispMgr.h"
#include "voq/display/Dxf.h"
#include "voq/display/ShapeFile.h"
#include "voq/geometry3d/RingSTL.h"
#include "voq/image/FltImg.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/Part.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/TextDisp.h"

using namespace VOQ;
namespace fs = std::filesystem;

namespace {

// A private folder under /tmp for one test, made by mkdtemp when the fixture is built and removed
// with everything in it when the fixture is destroyed. W gives a path in the wide form that the
// library's open and save calls take, and S gives the narrow form used to read files back.
struct TempDir {
    fs::path dir;
    TempDir()
    {
        // mkdtemp overwrites the six X's in place, so the template must be a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/voq_drawing_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~TempDir()
    {
        // The error_code overload reports a failed removal through ec instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::wstring W(const std::string& name) const
    {
        // Each byte is widened to one wchar_t, which keeps a path of ASCII characters as it is.
        const std::string p = (dir / name).string();
        return std::wstring(p.begin(), p.end());
    }
    std::string S(const std::string& name) const { return (dir / name).string(); }
};

// Reads the whole file in binary mode, so any CR bytes stay in the text and the tests can check
// line ends.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode writes the text byte for byte, so a test can write CRLF line ends on purpose.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// getline removes the '\n' but keeps a '\r'. A last line with no newline is still returned, and a
// final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

// The check passes when python3 exits with 0 after importing ezdxf.
bool HaveEzdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

// VOQ_TEST_DATA_DIR is set by the build; the script reports what ezdxf reads from a DXF, one fact
// per line.
const std::string kScript = std::string(VOQ_TEST_DATA_DIR) + "/ezdxf_check.py";

// The drawing most tests share: a red rectangle (shape 0), a blue circle (shape 1) and an open
// green polygon (shape 2) on a 200 by 100 canvas. The DXF header checks below expect these
// extents, and other tests expect three shapes.
void Drawing(CDispMgr* m)
{
    m->SetCanvSize(200.0, 100.0);
    m->AddRect(CRect<double>(10, 10, 50, 40), SColor(255, 0, 0), true);
    m->AddCircle(CCircle<double>(100, 50, 20), SColor(0, 0, 255), true);
    m->AddPolygon(CPoly2D<double>(std::vector<CPt2D<double>>{{0, 0}, {30, 5}, {60, 80}}), false,
                  SColor(0, 128, 0), true);
}

} // namespace

class DrawingFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loads the colour palette that SaveDXF uses to turn an RGB colour into a DXF colour
        // number.
        SColorTable::Initialize();
        voqtest::GLEnvironment::Get(); // text labels measure themselves with the GUI library
        // The PNG handler must be registered before ShapeFileWithImage can save and load its
        // picture.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    }
    // Each test gets its own folder, so file names such as "a.shp" never clash between tests.
    TempDir tmp;
};

TEST_F(DrawingFiles, ShapeFileRoundTrip)
{
    CDispMgr m;
    Drawing(&m);
    // The shape file writes the canvas size as whole numbers: 99.5 becomes 100 and 0.4 becomes 0,
    // as the header line and the values read back show.
    m.SetCanvSize(99.5, 0.4);
    m.SetCanvColor(10, 20, 30);
    // A layer is built from its visibility, colour and name. The second name is parsed when read
    // back: "GR5 3MM" gives grCode "5" and thickness 3.
    m.m_vLayer.emplace_back(true, 3, "my  inner layer");
    m.m_vLayer.emplace_back(false, -7, "GR5 3MM");
    // Moves the circle to layer 1, so the test can check that a shape's layer index survives the
    // round trip.
    m.GetPtr(1)->SetLayer(1);
    ASSERT_TRUE(SaveSHP(tmp.W("a.shp").c_str(), &m));
    const std::vector<std::string> lines = Lines(ReadAll(tmp.S("a.shp")));
    ASSERT_GE(lines.size(), 7u);
    // The header is fixed: the signature, the canvas size, an empty line, the canvas colour, then
    // one LAYER line per layer with its visibility flag, colour and name. Double spaces in the
    // name are kept.
    EXPECT_EQ(lines[0], "VOQ++ KX shape file");
    EXPECT_EQ(lines[1], "CANVASSIZE 100 0");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "CANVASRGB 10 20 30");
    EXPECT_EQ(lines[4], "LAYER 1 3 my  inner layer");
    EXPECT_EQ(lines[5], "LAYER 0 -7 GR5 3MM");

    CDispMgr r;
    ASSERT_TRUE(OpenSHP(tmp.W("a.shp").c_str(), &r));
    EXPECT_EQ(r.Count(), 3);
    EXPECT_EQ(r.m_dCanvWidth, 100);
    EXPECT_EQ(r.m_dCanvHeight, 0);
    EXPECT_EQ(r.m_canvColor, SColor(10, 20, 30));
    ASSERT_EQ(r.m_vLayer.size(), 2u);
    EXPECT_EQ(r.m_vLayer[0].name, "my  inner layer");
    EXPECT_FALSE(r.m_vLayer[1].visible);
    EXPECT_EQ(r.m_vLayer[1].grCode, "5");
    EXPECT_EQ(r.m_vLayer[1].thickness, 3);
    EXPECT_EQ(r.GetPtr(1)->m_nLayer, 1);

    // Saving the read drawing again gives the same bytes.
    ASSERT_TRUE(SaveSHP(tmp.W("b.shp").c_str(), &r));
    // Writing what was read gives the same bytes, so reading loses nothing that the writer puts
    // out.
    EXPECT_EQ(ReadAll(tmp.S("a.shp")), ReadAll(tmp.S("b.shp")));
}

TEST_F(DrawingFiles, ShapeFileHeadersLayersAndFontSizes)
{
    CDispMgr m;
    m.AddRect(CRect<double>(1, 1, 5, 5), SColor(1, 2, 3), true);
    m.GetPtr(0)->SetInfo("note", 3);
    ASSERT_TRUE(SaveSHP(tmp.W("a.shp").c_str(), &m));
    std::string body = ReadAll(tmp.S("a.shp"));
    // Keeps only the part from CANVASRGB on, so each case below can put its own signature and size
    // lines in front of the same body.
    body = body.substr(body.find("CANVASRGB"));
    struct Case {
        std::string head, size, layers;
        bool ok;
        int font;
    };
    // The signature may have text before and after it on its line, but not an extra space inside
    // it, and the keyword must be CANVASSIZE. The expected font sizes fit the canvas height
    // divided by 40 and truncated: 239 gives 5, 240 gives 6, 1000 gives 25.
    const Case cases[] = {
        {" x VOQ++ KX shape file # comment", "CANVASSIZE 10 239", "", true, 5},
        {"VOQ++  KX shape file", "CANVASSIZE 10 239", "", false, 0},
        {"VOQ++ KX shape file", "CANVASSIZE 10 240", "LAYER 2 1 A\nLAYER 0 1 B\nLAYER -1 1 C\n", true, 6},
        {"VOQ++ KX shape file", "CANVASSIZE 10 1000", "", true, 25},
        {"VOQ++ KX shape file", "CANVAS 10 1000", "", false, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.head + "\n" + c.size + "\n\n" + body;
        // The layer lines go right after the CANVASRGB line. Their flags show that 2 reads as
        // visible, while 0 and -1 read as hidden.
        if (!c.layers.empty()) text.insert(text.find("\n", text.find("CANVASRGB")) + 1, c.layers);
        WriteText(tmp.S("c.shp"), text);
        CDispMgr r;
        EXPECT_EQ(OpenSHP(tmp.W("c.shp").c_str(), &r), c.ok) << c.head << " / " << c.size;
        // A refused file has nothing to check beyond the result.
        if (!c.ok) continue;
        ASSERT_EQ(r.Count(), 1);
        ASSERT_NE(r.GetPtr(0)->m_pInfo, nullptr);
        EXPECT_EQ(r.GetPtr(0)->m_pInfo->m_font.pointSize, c.font) << c.size;
        if (!c.layers.empty()) {
            ASSERT_EQ(r.m_vLayer.size(), 3u);
            EXPECT_TRUE(r.m_vLayer[0].visible);
            EXPECT_FALSE(r.m_vLayer[1].visible);
            EXPECT_FALSE(r.m_vLayer[2].visible);
        }
    }
    // CRLF line ends: the colour line is still found.
    std::string crlf;
    // Rewrites every line with CRLF ends, to check that the colour line is still found when each
    // line carries a trailing '\r'.
    for (const std::string& l : Lines("VOQ++ KX shape file\nCANVASSIZE 10 20\n\n" + body)) crlf += l + "\r\n";
    WriteText(tmp.S("d.shp"), crlf);
    CDispMgr r;
    EXPECT_TRUE(OpenSHP(tmp.W("d.shp").c_str(), &r));
    EXPECT_EQ(r.m_canvColor, m.m_canvColor);
}

TEST_F(DrawingFiles, ShapeFileWithImage)
{
    CFltImg img;
    // A 6 by 4 image with every pixel 7, so the width read back can be checked against 6.
    img.Alloc(6, 4, 7.0f);
    CDispMgr m;
    Drawing(&m);
    ASSERT_TRUE(SaveSHP(tmp.W("a.shp").c_str(), L"pic.png", &img, &m));
    EXPECT_EQ(Lines(ReadAll(tmp.S("a.shp")))[1], "IMAGEFILE pic.png");
    EXPECT_TRUE(fs::exists(tmp.dir / "pic.png"));

    CFltImg back;
    CDispMgr r;
    r.m_vLayer.emplace_back(true, 1, "kept until the body");
    wxString name = "old";
    // Opening loads the picture from the folder of the shape file and replaces the name passed in
    // with the image file's name.
    EXPECT_TRUE(OpenSHP(tmp.W("a.shp").c_str(), &back, &r, true, &name));
    EXPECT_EQ(name, "pic.png");
    EXPECT_EQ(back.Width(), 6);
    EXPECT_EQ(r.Count(), 3);
    // With a picture, the canvas width read back is the image width, 6, not the 200 of the
    // drawing.
    EXPECT_EQ(r.m_dCanvWidth, 6);
    // The overload without an image refuses such a file.
    EXPECT_FALSE(OpenSHP(tmp.W("a.shp").c_str(), &r));

    // Names that would leave the shape file's folder are refused both ways.
    fs::create_directories(tmp.dir / "sub");
    // The copy makes "sub/pic.png" a real file, so its refusal comes from the name and not from a
    // missing file.
    fs::copy_file(tmp.dir / "pic.png", tmp.dir / "sub" / "pic.png");
    // Each name points out of the shape file's folder or is not a plain file name: a subfolder,
    // the parent, the dot names and an absolute path.
    for (const char* bad : {"sub/pic.png", "../pic.png", ".", "..", "/tmp/pic.png"}) {
        WriteText(tmp.S("bad.shp"),
                  std::string("VOQ++ KX shape file\nIMAGEFILE ") + bad + "\n\nCANVASRGB 0 0 0\n");
        EXPECT_FALSE(OpenSHP(tmp.W("bad.shp").c_str(), &back, &r, false, &name)) << bad;
        // A refused open leaves the image empty.
        EXPECT_TRUE(back.IsEmpty());
        std::wstring w(bad, bad + strlen(bad));
        // The save refuses the same names before writing anything, as the check after the loop
        // confirms.
        EXPECT_FALSE(SaveSHP(tmp.W("s.shp").c_str(), w.c_str(), &img, &m)) << bad;
    }
    EXPECT_FALSE(fs::exists(tmp.dir / "s.shp"));

    // An empty image: CANVASSIZE and no picture.
    CFltImg none;
    // An empty image falls back to a CANVASSIZE line and writes no picture file.
    ASSERT_TRUE(SaveSHP(tmp.W("n.shp").c_str(), L"none.png", &none, &m));
    EXPECT_EQ(Lines(ReadAll(tmp.S("n.shp")))[1].rfind("CANVASSIZE ", 0), 0u);
    EXPECT_FALSE(fs::exists(tmp.dir / "none.png"));
    // No shapes: only the picture is saved, or nothing.
    CDispMgr empty;
    // With no shapes, the save still succeeds, but only the picture is written and no shape file.
    EXPECT_TRUE(SaveSHP(tmp.W("o.shp").c_str(), L"only.png", &img, &empty));
    EXPECT_FALSE(fs::exists(tmp.dir / "o.shp"));
    EXPECT_TRUE(fs::exists(tmp.dir / "only.png"));
    // With no shapes and no picture, there is nothing to write: false, and no file.
    EXPECT_FALSE(SaveSHP(tmp.W("p.shp").c_str(), &empty));
    EXPECT_FALSE(fs::exists(tmp.dir / "p.shp"));
    // A picture that cannot be written: false, no shape file left naming it.
    EXPECT_FALSE(SaveSHP(tmp.W("q.shp").c_str(), L"q.unknownext", &img, &m));
    EXPECT_FALSE(fs::exists(tmp.dir / "q.shp"));
}

TEST_F(DrawingFiles, WritersReportFailedWrites)
{
    CDispMgr m;
    Drawing(&m);
    // /dev/full opens without trouble, but every write to it fails, so each writer must find the
    // failure while writing or closing and not just when opening.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveSHP(L"/dev/full", &m));
    EXPECT_FALSE(m.SaveDXF(L"/dev/full"));
    EXPECT_FALSE(m.SaveSVG(L"/dev/full"));
    // Each writer reports on stderr with its own prefix and the path.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[SaveSHP] Failed to save: /dev/full"), std::string::npos) << err;
    EXPECT_NE(err.find("[CDispMgr::SaveDXF] Failed to save: /dev/full"), std::string::npos) << err;
    EXPECT_NE(err.find("[CDispMgr::SaveSVG] Failed to save: /dev/full"), std::string::npos) << err;
    // On failure the writers do not delete the target, so the device node is still there.
    EXPECT_TRUE(fs::exists("/dev/full")); // never unlinked
    testing::internal::CaptureStderr();
    // Here the open itself fails, because the folder does not exist; SaveDXF reports this with the
    // same prefix.
    EXPECT_FALSE(m.SaveDXF(tmp.W("no/such/dir.dxf").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[CDispMgr::SaveDXF] Failed to save: "),
              std::string::npos);
}

TEST_F(DrawingFiles, DxfHeaderAndLayers)
{
    CDispMgr m;
    // An empty manager writes no DXF and adds no layer.
    ASSERT_FALSE(m.SaveDXF(tmp.W("none.dxf").c_str()));
    EXPECT_FALSE(fs::exists(tmp.dir / "none.dxf"));
    EXPECT_TRUE(m.m_vLayer.empty());

    Drawing(&m);
    ASSERT_TRUE(m.SaveDXF(tmp.W("a.dxf").c_str()));
    // When the manager has no layers, saving adds layer "0" with colour 255, and the manager keeps
    // it afterwards.
    ASSERT_EQ(m.m_vLayer.size(), 1u); // the layer "0" stays
    EXPECT_EQ(m.m_vLayer[0].name, "0");
    EXPECT_EQ(m.m_vLayer[0].color, 255);
    const std::vector<std::string> l = Lines(ReadAll(tmp.S("a.dxf")));
    // The extents and limits run from 0,0 to the canvas size of 200 by 100.
    const std::vector<std::string> head = {"999", "Creator: VOQ++",
                                           "0",   "SECTION",
                                           "2",   "HEADER",
                                           "9",   "$ACADVER",
                                           "1",   "AC1009",
                                           "9",   "$DWGCODEPAGE",
                                           "3",   "ANSI_1252",
                                           "9",   "$EXTMIN",
                                           "10",  "0",
                                           "20",  "0",
                                           "9",   "$EXTMAX",
                                           "10",  "200",
                                           "20",  "100",
                                           "9",   "$LIMMIN",
                                           "10",  "0",
                                           "20",  "0",
                                           "9",   "$LIMMAX",
                                           "10",  "200",
                                           "20",  "100",
                                           "0",   "ENDSEC"};
    ASSERT_GT(l.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + static_cast<long>(head.size())), head);
    const std::string all = ReadAll(tmp.S("a.dxf"));
    // The values 100 and 50 are half of the 200 by 100 canvas, written under these group codes.
    EXPECT_NE(all.find("12\n100\n22\n50\n"), std::string::npos);
    EXPECT_NE(all.find("40\n100\n41\n1\n42\n50\n"), std::string::npos);
    EXPECT_NE(all.find("0\nLAYER\n2\n0\n70\n0\n62\n255\n6\nCONTINUOUS\n0\nENDTAB\n"), std::string::npos);
    // "0\nENDSEC\n0\nEOF\n" is 15 bytes, so this check proves the file ends right after EOF.
    EXPECT_EQ(all.rfind("0\nENDSEC\n0\nEOF\n"), all.size() - 15);
    // The DXF uses LF line ends only.
    EXPECT_EQ(all.find('\r'), std::string::npos);

    struct Case {
        double w, h;
        const char* text;
    };
    // How the numbers are formatted: 2.5e6 is written with an exponent as 2.5e+06, 1234567.8 is
    // written in full, and 1e-5 is written as 1e-05.
    for (const Case& c :
         {Case{2.5e6, 1, "10\n2.5e+06\n20\n1\n"}, Case{1.2345678e6, 1, "10\n1234567.8\n20\n1\n"},
          Case{1, 1e-5, "10\n1\n20\n1e-05\n"}}) {
        m.SetCanvSize(c.w, c.h);
        ASSERT_TRUE(m.SaveDXF(tmp.W("n.dxf").c_str()));
        EXPECT_NE(ReadAll(tmp.S("n.dxf")).find(std::string("$EXTMAX\n") + c.text), std::string::npos)
            << c.text;
    }

    // A single hidden layer with colour -7 and a name that holds a space and a dot.
    m.m_vLayer.clear();
    m.m_vLayer.emplace_back(false, -7, "my layer.x");
    ASSERT_TRUE(m.SaveDXF(tmp.W("b.dxf").c_str()));
    // Saving changes the manager's own layer: the space becomes '_', the dot becomes '-', and the
    // layer is made visible. The negative colour is kept in the table.
    EXPECT_EQ(m.m_vLayer[0].name, "my_layer-x");
    EXPECT_TRUE(m.m_vLayer[0].visible);
    EXPECT_NE(ReadAll(tmp.S("b.dxf")).find("0\nLAYER\n2\nmy_layer-x\n70\n0\n62\n-7\n"), std::string::npos);
}

TEST_F(DrawingFiles, DxfReadByEzdxf)
{
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    CDispMgr m;
    Drawing(&m);
    m.m_vLayer.emplace_back(true, 1, "RED");
    m.m_vLayer.emplace_back(true, 5, "BLUE");
    // The circle goes on layer 1, "BLUE". The two layers are listed in order, and no layer "0" is
    // added, because the manager already has layers.
    m.GetPtr(1)->SetLayer(1);
    m.AddText("label", CPt2D<double>(20, 20), 0, HA_LEFT, VA_TOP, SColor(0, 0, 0), true);
    ASSERT_TRUE(m.SaveDXF(tmp.W("a.dxf").c_str()));
    const std::string report = ShellOutput("/usr/bin/python3 " + kScript + " check " + tmp.S("a.dxf"));
    EXPECT_NE(report.find("audit 0 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("extmax 200 100\n"), std::string::npos) << report;
    EXPECT_NE(report.find("layer RED 1\nlayer BLUE 5\n"), std::string::npos) << report;
    EXPECT_NE(report.find("count CIRCLE 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("count TEXT 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("count POLYLINE 2\n"), std::string::npos) << report; // rectangle and polyline
}

TEST_F(DrawingFiles, SvgFrame)
{
    CDispMgr m;
    // An empty manager writes no SVG and leaves no file.
    EXPECT_FALSE(m.SaveSVG(tmp.W("none.svg").c_str()));
    EXPECT_FALSE(fs::exists(tmp.dir / "none.svg"));
    Drawing(&m);
    // Layer 0 is hidden and the rectangle is put on it. The check at the end of the loop shows
    // that the SVG writes it anyway.
    m.m_vLayer.emplace_back(false, 1, "hidden");
    m.GetPtr(0)->SetLayer(0);
    struct Case {
        double w, h;
        const char* attrs;
    };
    // The width and height are given in millimetres and the viewBox in drawing units. 100.25 is
    // written as it is, without the rounding the shape file applies.
    for (const Case& c :
         {Case{210, 297, "width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">"},
          Case{100.25, 50, "width=\"100.25mm\" height=\"50mm\" viewBox=\"0 0 100.25 50\">"}}) {
        m.SetCanvSize(c.w, c.h);
        ASSERT_TRUE(m.SaveSVG(tmp.W("a.svg").c_str()));
        const std::string text = ReadAll(tmp.S("a.svg"));
        EXPECT_EQ(
            text.rfind("<?xml version=\"1.0\"?>\n<svg version=\"1.0\" xmlns=\"http://www.w3.org/2000/svg\" ",
                       0),
            0u);
        // The opening svg tag is followed by an empty line.
        EXPECT_NE(text.find(std::string(c.attrs) + "\n\n"), std::string::npos) << text.substr(0, 200);
        ASSERT_GE(text.size(), 6u);
        // The file ends exactly with the closing tag and has no newline after it.
        EXPECT_EQ(text.substr(text.size() - 6), "</svg>");
        EXPECT_NE(text.find("<rect"), std::string::npos); // the shape on the invisible layer
    }
    // xmllint only checks that the file is well-formed XML; without xmllint the test ends here as
    // skipped.
    if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(std::system(("xmllint --noout " + tmp.S("a.svg")).c_str()), 0);
}

TEST_F(DrawingFiles, NestItems)
{
    CDispMgr m;
    const SColor c(0, 0, 0);
    // The trailing numbers are the shapes' indices in the manager, which the GetNestItem calls
    // below use.
    m.AddCircle(CCircle<double>(50, 50, 40), c, true);                                                 // 0
    m.AddPolygon(CPoly2D<double>(std::vector<CPt2D<double>>{{0, 0}, {5, 0}, {5, 5}}), false, c, true); // 1
    m.AddLine(CLine2D<double>(0, 0, 5, 5), c, true);                                                   // 2
    auto* g = new CGroupDisp();
    g->Add(new CCircleDisp(CCircle<double>(50, 50, 40), c, true));
    g->Add(new CRectDisp(CRect<double>(40, 40, 60, 60), c, true, 0));
    m.Add(g); // 3
    auto* g2 = new CGroupDisp();
    g2->Add(new CRectDisp(CRect<double>(40, 40, 60, 60), c, true, 0));
    g2->Add(new CCircleDisp(CCircle<double>(50, 50, 40), c, true));
    m.Add(g2); // 4
    auto* g3 = new CGroupDisp();
    g3->Add(new CRectDisp(CRect<double>(40, 40, 60, 60), c, true, 0));
    g3->Add(new CCircleDisp(CCircle<double>(50, 50, 40), c, true));
    CRing2D<double> ring;
    const std::vector<CPt2D<double>> tri = {{0, 0}, {9, 0}, {0, 9}};
    ring.SetRing(tri);
    g3->Add(new CRingDisp(ring, c, true));
    m.Add(g3); // 5
    auto* part = new CPart();
    part->Add(new CTextDisp());
    m.Add(part); // 6

    CRing2D<double> r;
    // An index out of range on either side gives false and leaves the ring empty.
    EXPECT_FALSE(m.GetNestItem(-1, &r));
    EXPECT_FALSE(m.GetNestItem(m.Count(), &r));
    EXPECT_TRUE(r.ORim().empty());
    EXPECT_TRUE(m.GetNestItem(0, &r));
    // The open polygon, the line and the part that holds only a text give no nest item.
    for (int i : {1, 2, 6}) EXPECT_FALSE(m.GetNestItem(i, &r)) << i;
    // The circle and the rectangle are turned into polygons here, so the rims can be compared
    // point for point.
    std::vector<CPt2D<double>> circle, rect;
    m.GetPtr(0)->ToPolygon(&circle);
    g->m_vShape[1]->ToPolygon(&rect);
    // In a group, the first member gives the outer rim and the other members give the holes.
    ASSERT_TRUE(m.GetNestItem(3, &r));
    EXPECT_EQ(r.ORim(), circle);
    ASSERT_EQ(r.CountIRim(), 1);
    EXPECT_EQ(r.IRim(0), rect);
    // The same two shapes in the other order swap roles: the rectangle becomes the outer rim and
    // the circle the hole.
    ASSERT_TRUE(m.GetNestItem(4, &r));
    EXPECT_EQ(r.ORim(), rect);
    EXPECT_EQ(r.IRim(0), circle);
    // In a group that holds a ring, the ring's outer rim is the item, with no holes, even though
    // the rectangle and the circle come first.
    ASSERT_TRUE(m.GetNestItem(5, &r));
    EXPECT_EQ(r.ORim(), tri);
    EXPECT_EQ(r.CountIRim(), 0);
}

TEST_F(DrawingFiles, ExtrudedSolids)
{
    CDispMgr m;
    m.m_vLayer.emplace_back(true, 1, "A");
    m.m_vLayer.emplace_back(true, 2, "B");
    const SColor c(0, 0, 0);
    // A closed 20 by 20 square on layer 0 and a closed triangle moved to layer 1. The open line
    // added after them becomes no solid.
    m.AddPolygon(CPoly2D<double>(std::vector<CPt2D<double>>{{0, 0}, {20, 0}, {20, 20}, {0, 20}}), true, c,
                 true);
    m.AddPolygon(CPoly2D<double>(std::vector<CPt2D<double>>{{40, 0}, {60, 0}, {60, 20}}), true, c, true);
    m.GetPtr(1)->SetLayer(1);
    m.AddLine(CLine2D<double>(0, 0, 5, 5), c, true);
    // Each closed outline is extruded by thickness 3 into a binary STL.
    ASSERT_TRUE(m.SaveSTL(tmp.W("a.stl").c_str(), 3));
    // The manager is not changed.
    ASSERT_EQ(m.Count(), 3);
    EXPECT_NE(dynamic_cast<CPolyDisp*>(m.GetPtr(0)), nullptr);
    EXPECT_EQ(m.m_vLayer.size(), 2u);
    // Two slabs of 12 and 8 facets (binary: 84-byte head, 50 bytes a facet).
    EXPECT_EQ(fs::file_size(tmp.dir / "a.stl"), 84u + 50u * (12u + 8u));
    if (std::system("command -v admesh >/dev/null 2>&1") == 0) {
        const std::string report = ShellOutput("admesh '" + tmp.S("a.stl") + "'");
        // admesh must find two separate parts and no facet without a neighbour, so each slab is
        // closed.
        EXPECT_NE(report.find("Number of parts       :     2"), std::string::npos) << report;
        EXPECT_NE(report.find("Total disconnected facets        :     0"), std::string::npos) << report;
    }
    CDispMgr open;
    open.AddLine(CLine2D<double>(0, 0, 5, 5), c, true);
    // A drawing with only an open line has nothing to extrude: false, and no file.
    EXPECT_FALSE(open.SaveSTL(tmp.W("b.stl").c_str(), 3));
    EXPECT_FALSE(fs::exists(tmp.dir / "b.stl"));
}

// Every part of non-zero area becomes a closed solid of its area times the
// thickness, as admesh measures it: an outline through its own waist with
// loops turning either way (10.5), a square (100) and a door, a 4 x 59.8
// rectangle whose 4 x 38 hole spans its width (87.2). An outline crossing
// itself between its points is named, and a false result always says why.
TEST_F(DrawingFiles, PartsBecomeClosedSolids)
{
    // Builds a closed LWPOLYLINE (flag 70 set to 1) on layer 0 from the given points.
    auto lw = [](const std::vector<std::pair<double, double>>& pts) {
        std::ostringstream s;
        s << "0\nLWPOLYLINE\n8\n0\n90\n" << pts.size() << "\n70\n1\n";
        for (const auto& [x, y] : pts) s << "10\n" << x << "\n20\n" << y << "\n";
        return s.str();
    };
    // The first outline passes through (3,0) twice. Its two loops are triangles of 0.5 * 3 * 3.5 =
    // 5.25 each, 10.5 together. The rectangle with the hole gives 4 * 59.8 - 4 * 38 = 87.2.
    const std::string parts = lw({{0, 0}, {3, 0}, {6, 3.5}, {6, 0}, {3, 0}, {0, 3.5}}) +
                              lw({{20, 0}, {30, 0}, {30, 10}, {20, 10}}) +
                              lw({{40, 0}, {44, 0}, {44, 59.8}, {40, 59.8}}) +
                              lw({{40, 10}, {44, 10}, {44, 48}, {40, 48}});
    // The edge from (0... (60,0) to (66,6) and the closing edge from (60,8) to (60,0) are crossed
    // by the edge from (66,0) to (60,8), away from any point.
    const std::string crossing = lw({{60, 0}, {66, 6}, {66, 0}, {60, 8}});
    WriteText(tmp.S("a.dxf"), "0\nSECTION\n2\nENTITIES\n" + parts + crossing + "0\nENDSEC\n0\nEOF\n");
    CDispMgr m;
    // The fourth argument reads the outlines into parts by layer, so the fourth outline becomes
    // the hole of the third.
    ASSERT_TRUE(m.OpenDXF(tmp.W("a.dxf").c_str(), false, false, true, false));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(m.SaveSTL(tmp.W("a.stl").c_str(), 3));
    const std::string err = testing::internal::GetCapturedStderr();
    // Exactly one line on stderr, and it is about the crossing region, which is left out while the
    // others are still saved.
    EXPECT_EQ(err.rfind("[SaveRingSTL] Region ", 0), 0u) << err;
    EXPECT_NE(err.find("left out: "), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    if (std::system("command -v admesh >/dev/null 2>&1") != 0) GTEST_SKIP() << "admesh is not installed";
    const std::string report = ShellOutput("admesh '" + tmp.S("a.stl") + "'");
    EXPECT_NE(report.find("Total disconnected facets        :     0"), std::string::npos) << report;
    EXPECT_NE(report.find("Edges fixed           :     0"), std::string::npos) << report;
    EXPECT_NE(report.find("Backwards edges       :     0"), std::string::npos) << report;
    const size_t v = report.find("Volume   :");
    ASSERT_NE(v, std::string::npos) << report;
    // "Volume   :" is 10 characters, so the offset 11 also skips the space after it. The expected
    // volume is (10.5 + 100 + 87.2) * 3 = 593.1.
    EXPECT_NEAR(std::atof(report.c_str() + v + 11), (10.5 + 100 + 4 * 59.8 - 4 * 38) * 3, 1e-3) << report;

    // Nothing to extrude: said.
    CDispMgr open;
    open.AddLine(CLine2D<double>(0, 0, 5, 5), SColor(), true);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open.SaveSTL(tmp.W("b.stl").c_str(), 3));
    // The exact message, when no outline can be extruded.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[CDispMgr::SaveSTL] Nothing to write: the drawing holds no closed outline, region or part.\n");
}

namespace {

// admesh's report on an STL file and the volume it gives (NaN when it has
// none).
double AdmeshVolume(const std::string& path, std::string* report)
{
    *report = ShellOutput("admesh '" + path + "'");
    const size_t v = report->find("Volume   :");
    // NaN makes the EXPECT_NEAR that follows fail whenever admesh prints no volume.
    return v == std::string::npos ? NAN : std::atof(report->c_str() + v + 11);
}

} // namespace

// Few bytes make small solids of the right volume: 62 bytes of one circle of
// radius 1e9 give at most 10,000 segments (4 facets each), and a 12-petal
// star through one point, drawn twice with the copy started at the 3rd
// visit of that point, one solid of the star's volume.
TEST_F(DrawingFiles, SolidsOfFewBytes)
{
    const double pi = 3.141592653589793;
    WriteText(tmp.S("circle.dxf"),
              "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n10\n0\n20\n0\n40\n1e9\n0\nENDSEC\n0\nEOF\n");
    // 62 bytes: the circle with radius 1e9 is the whole entity section.
    ASSERT_EQ(fs::file_size(tmp.dir / "circle.dxf"), 62u);
    std::ostringstream star;
    star.precision(17);
    star << "0\nSECTION\n2\nENTITIES\n";
    // Each copy lists 36 points. Where at % 3 is 0, the point is the centre. Where it is 1, the
    // point lies at radius 100 and angle k * 30 degrees. Where it is 2, it lies at radius 100 and
    // angle k * 30 + 15 degrees. Each three points form one thin petal.
    for (int copy = 0; copy < 2; ++copy) {
        star << "0\nLWPOLYLINE\n70\n1\n";
        for (int j = 0; j < 36; ++j) {
            // The second copy starts at at = 6, a centre point and the third visit of the centre,
            // after those at 0 and 3.
            const int at = (j + (copy ? 6 : 0)) % 36, k = at / 3;
            const double a = pi / 6 * k + (at % 3 == 2 ? pi / 12 : 0), d = at % 3 == 0 ? 0 : 100;
            star << "10\n" << d * std::cos(a) << "\n20\n" << d * std::sin(a) << "\n";
        }
    }
    star << "0\nENDSEC\n0\nEOF\n";
    WriteText(tmp.S("star.dxf"), star.str());
    struct Case {
        const char* name;
        double volume;
        size_t mostFacets;
        bool onePart; // admesh splits the star's petals, which touch at a point only
    } cases[] = {
        {"circle", pi * 1e18 * 3, 4 * 10000, true},
        {"star", 12 * 0.5 * 100 * 100 * std::sin(pi / 12) * 3, 4 * 36, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDispMgr m;
        ASSERT_TRUE(m.OpenDXF(tmp.W(std::string(c.name) + ".dxf").c_str(), false, false, true, false));
        ASSERT_EQ(m.Count(), 1);
        const std::string stl = tmp.S(std::string(c.name) + ".stl");
        ASSERT_TRUE(m.SaveSTL(tmp.W(std::string(c.name) + ".stl").c_str(), 3));
        // The facet count comes from the file size: the 84-byte header, then 50 bytes for each
        // facet.
        EXPECT_LE((fs::file_size(stl) - 84) / 50, c.mostFacets);
        if (std::system("command -v admesh >/dev/null 2>&1") != 0) continue;
        std::string report;
        // The test compares the ratio to 1, so the tolerance is relative: about 1e-4 of a volume
        // near 9.4e18 for the circle.
        EXPECT_NEAR(AdmeshVolume(stl, &report) / c.volume, 1, 1e-4) << report;
        if (c.onePart) {
            EXPECT_NE(report.find("Number of parts       :     1"), std::string::npos) << report;
        }
        EXPECT_NE(report.find("Total disconnected facets        :     0"), std::string::npos) << report;
        EXPECT_NE(report.find("Backwards edges       :     0"), std::string::npos) << report;
    }
}

// Two concentric circles in 97 bytes of DXF, read with parts. At radii 1e30
// and 1e9 the hole lies below the resolution of the outline's coordinates:
// the part's region as read is left out with that reason at once (it took
// 48 s of clipping, and was left out as not covered), and in the drawing
// opened, moved to its corner by 1e30, every point of the hole lies at one
// place: left out so (it was written as a flat solid of the wrong volume
// and the save reported success). At radii 1e9 and 1e6 both are written,
// of the ring's volume as admesh measures it.
TEST_F(DrawingFiles, SolidsOfHolesBelowTheResolution)
{
    const double pi = 3.141592653589793;
    const struct {
        const char *outer, *inner;
        const char* asRead; // the reason, or null when written
        const char* opened;
    } cases[] = {
        {"1e30", "1e9", "a hole or a pocket of it lies below the resolution of its coordinates",
         "its hole 1 of 1 has all its points at one place"},
        {"1e9", "1e6", nullptr, nullptr},
    };
    const bool admesh = std::system("command -v admesh >/dev/null 2>&1") == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outer);
        // Two concentric circles on layer 0, the inner one smaller, so reading with parts makes
        // one part with one hole.
        const std::string dxf = std::string("0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n") +
                                c.outer + "\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n" + c.inner +
                                "\n0\nENDSEC\n0\nEOF\n";
        WriteText(tmp.S("c.dxf"), dxf);
        // Only the first case keeps to 97 bytes; the second has shorter radii.
        if (c.asRead) { ASSERT_EQ(dxf.size(), 97u); }
        // The ring's area times the thickness 2 used by both saves below.
        const double volume = pi * (std::pow(std::atof(c.outer), 2) - std::pow(std::atof(c.inner), 2)) * 2;
        std::vector<CShape*> shapes;
        CDxf reader;
        // Reads with the CDxf reader directly. The shapes it returns belong to the caller and are
        // deleted in the loop.
        ASSERT_TRUE(reader.Read(tmp.W("c.dxf").c_str(), false, false, true, false, &shapes));
        std::vector<CRing2D<double>> regions;
        for (CShape* s : shapes) {
            // A part's first member is taken as its region when it is a CRingDisp.
            if (const auto* part = dynamic_cast<const CPart*>(s))
                if (const auto* r = dynamic_cast<const CRingDisp*>(part->m_vShape.at(0)))
                    regions.push_back(r->m_ring);
            delete s;
        }
        ASSERT_EQ(regions.size(), 1u);
        ASSERT_EQ(regions[0].CountIRim(), 1);
        // Each case is saved twice: first the region just as read, with SaveRingSTL, then the
        // drawing opened through the manager, with SaveSTL.
        for (const bool opened : {false, true}) {
            const char* reason = opened ? c.opened : c.asRead;
            const std::string stl = tmp.S(opened ? "opened.stl" : "read.stl");
            testing::internal::CaptureStderr();
            bool saved = false;
            if (opened) {
                CDispMgr m;
                ASSERT_TRUE(m.OpenDXF(tmp.W("c.dxf").c_str(), false, false, true, false));
                saved = m.SaveSTL(tmp.W("opened.stl").c_str(), 2);
            } else {
                // One region, extruded by 2.0.
                saved = SaveRingSTL<double>(tmp.W("read.stl").c_str(), regions.data(), 1, 2.0, true);
            }
            const std::string err = testing::internal::GetCapturedStderr();
            if (reason) {
                EXPECT_FALSE(saved) << opened;
                // A left-out region is reported on one line that starts with its number among the
                // regions, and the save writes no file.
                EXPECT_EQ(err.rfind("[SaveRingSTL] Region 1 of 1, within ", 0), 0u) << err;
                EXPECT_NE(err.find(std::string("left out: ") + reason), std::string::npos) << err;
                EXPECT_FALSE(fs::exists(stl)) << opened;
                continue;
            }
            ASSERT_TRUE(saved) << opened << err;
            // A region that is written produces no message on stderr.
            EXPECT_EQ(err, "");
            if (!admesh) continue;
            std::string report;
            EXPECT_NEAR(AdmeshVolume(stl, &report) / volume, 1, 1e-4) << report;
            EXPECT_NE(report.find("Number of parts       :     1"), std::string::npos) << report;
            EXPECT_NE(report.find("Backwards edges       :     0"), std::string::npos) << report;
        }
    }
}

// Blocks that insert a block twice, five deep, over a block of four circles
// of radius 1e9: some 750 bytes of DXF read with parts into 128 parts of
// 10,000 points, whose solids would take 5 million facets (250 MB of STL and
// seconds of work). The save refuses them with a reason and writes no file;
// the drawing itself reads.
TEST_F(DrawingFiles, SolidsOfNestedInsertsAreBounded)
{
    std::ostringstream dxf;
    // Block B0 holds four circles of radius 1e9 at x = 0, 3e9, 6e9 and 9e9, so none of them touch.
    dxf << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB0\n10\n0\n20\n0\n";
    for (int k = 0; k < 4; ++k) dxf << "0\nCIRCLE\n10\n" << 3e9 * k << "\n20\n0\n40\n1e9\n";
    dxf << "0\nENDBLK\n";
    // Each block Bd inserts B(d-1) twice, the second time shifted up by 3e9 * 2^(d-1), so the
    // copies never overlap. Through B5 this gives 2^5 * 4 = 128 circles.
    for (int d = 1; d <= 5; ++d)
        dxf << "0\nBLOCK\n2\nB" << d << "\n10\n0\n20\n0\n0\nINSERT\n2\nB" << d - 1
            << "\n10\n0\n20\n0\n0\nINSERT\n2\nB" << d - 1 << "\n10\n0\n20\n"
            << 3e9 * (1 << (d - 1)) << "\n0\nENDBLK\n";
    dxf << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB5\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    WriteText(tmp.S("nested.dxf"), dxf.str());
    ASSERT_LT(fs::file_size(tmp.dir / "nested.dxf"), 1000u);
    CDispMgr m;
    ASSERT_TRUE(m.OpenDXF(tmp.W("nested.dxf").c_str(), false, false, true, false));
    // Each circle becomes its own part.
    ASSERT_EQ(m.Count(), 128);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.SaveSTL(tmp.W("nested.stl").c_str(), 3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[CDispMgr::SaveSTL] Too many facets: the solids would take more than 2000000.\n");
    EXPECT_FALSE(fs::exists(tmp.dir / "nested.stl"));
    EXPECT_EQ(m.Count(), 128);
}

// A circle with small circles inside, read with every option into one part
// whose holes they are, saved as solids: overlapping, the part is left out
// as not covered (it took seconds of joinings tried in vain); apart, it is
// written without a word.
TEST_F(DrawingFiles, SolidsOfOverlappingHolesAreLeftOut)
{
    for (const bool overlap : {true, false}) {
        SCOPED_TRACE(overlap);
        std::ostringstream dxf;
        // An outer circle of radius 20.
        dxf << "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n10\n0\n20\n0\n40\n20\n";
        // Three circles of radius 1, centred at x = -1, 0 and 1. Their centres are 1 apart, less
        // than twice the radius, so neighbours overlap. Apart, they sit at -8, 0 and 8.
        for (const double x : {-1.0, 0.0, 1.0})
            dxf << "0\nCIRCLE\n10\n" << (overlap ? x : 8 * x) << "\n20\n0\n40\n1\n";
        dxf << "0\nENDSEC\n0\nEOF\n";
        WriteText(tmp.S("holes.dxf"), dxf.str());
        CDispMgr m;
        // Every reading option is on, so the small circles become holes of the one part.
        ASSERT_TRUE(m.OpenDXF(tmp.W("holes.dxf").c_str(), true, true, true, true));
        testing::internal::CaptureStderr();
        const bool saved = m.SaveSTL(tmp.W("holes.stl").c_str(), 3);
        const std::string err = testing::internal::GetCapturedStderr();
        if (!overlap) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_FALSE(saved);
        // The region that cannot be covered once by triangles is reported and left out, and the
        // save returns false.
        EXPECT_EQ(err.rfind("[SaveRingSTL] Region 1 of 1, within ", 0), 0u) << err;
        EXPECT_NE(err.find("left out: its rims could not be cut into triangles that cover it once"),
                  std::string::npos)
            << err;
    }
}
