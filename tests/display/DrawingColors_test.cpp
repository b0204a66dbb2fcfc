// Drawings read from DXF show on white paper and on their canvas: DXF colour
// 7, the foreground (and the white of the drawing's default layer), is
// written black in SVG and EPS, which paint no canvas, and drawn in the
// contrast of the canvas on screen; the shapes keep their white and the DXF
// written keeps colour 7, and writes every other white 255, so that it reads
// back white. Every other colour is drawn as it is. Judged by librsvg and
// Ghostscript rendering on white, and by ezdxf reading the DXF.
#include <GL/glew.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "display/DrawingFixture.h"
#include "display/DxfGroups.h"
#include "support/GLFixture.h"
#include "support/Shell.h"
#include "voq/display/DispMgr.h"
#include "voq/display/SaveEPS.h"
#include "voq/image/FltImg.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/Part.h"

using namespace VOQ;
using dxftest::Entities;
using dxftest::G;
namespace fs = std::filesystem;

namespace {

const SColor kWhite(255, 255, 255), kBlack(0, 0, 0), kRed(255, 0, 0);

bool Have(const char* check) { return std::system(check) == 0; }
bool HavePil() { return Have("/usr/bin/python3 -c 'import PIL' 2>/dev/null"); }
bool HaveGs() { return Have("gs --version >/dev/null 2>&1") && HavePil(); }
bool HaveRsvg() { return Have("rsvg-convert --version >/dev/null 2>&1") && HavePil(); }
bool HaveEzdxf() { return Have("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1"); }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A LAYER table of one layer.
std::string Table(const std::string& name, int colour)
{
    return G("0 SECTION|2 TABLES|0 TABLE|2 LAYER|70 1|0 LAYER|2 " + name + "|70 0|62 " +
             std::to_string(colour) + "|6 CONTINUOUS|0 ENDTAB|0 ENDSEC");
}

// Pixels of a picture that show on white paper: some channel below 128.
// -1 when the picture cannot be read.
int Ink(const std::string& png)
{
    const std::string out =
        ShellOutput("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + png +
                    "').convert('RGB'); print(sum(1 for p in im.getdata() if min(p) < 128))\" 2>/dev/null");
    return out.empty() ? -1 : std::atoi(out.c_str());
}

// The SVG drawn by librsvg on white, 4 pixels a unit.
int SvgInk(const std::string& svg)
{
    const std::string png = svg + ".png";
    if (std::system(("rsvg-convert -b white -z 4 -o '" + png + "' '" + svg + "' 2>/dev/null").c_str()) != 0)
        return -1;
    return Ink(png);
}

// The EPS drawn by Ghostscript on white, 4 pixels a unit.
int EpsInk(const std::string& eps)
{
    const std::string png = eps + ".png";
    if (std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r288 -dEPSCrop -sOutputFile='" + png +
                     "' '" + eps + "' >/dev/null 2>&1")
                        .c_str()) != 0)
        return -1;
    return Ink(png);
}

// Every shape of the list with its group members, depth first.
void Flatten(const std::vector<CShape*>& list, std::vector<const CShape*>* out)
{
    for (const CShape* s : list) {
        out->push_back(s);
        if (const auto* g = dynamic_cast<const CGroupDisp*>(s)) Flatten(g->m_vShape, out);
    }
}

class DrawingColors : public dxftest::DrawingTest {};

} // namespace

// One line a drawing, its colour given every way a file gives it: colour 7
// (the layer's or the entity's own) and the default layer's white are the
// foreground; an entity's own 255, a white layer of another name and red are
// drawn as they are. Each reads back from the DXF written as it was.
TEST_F(DrawingColors, ColourSevenShowsOnWhitePaper)
{
    const bool gs = HaveGs(), rsvg = HaveRsvg(), ezdxf = HaveEzdxf();
    const std::string line = "10 0|20 0|11 40|21 20";
    struct Case {
        const char* what;
        std::string dxf;
        bool foreground;
        SColor kept;     // the shape's colour
        const char* svg; // its stroke in the SVG
        const char* eps; // its colour in the EPS
        int written;     // the colour number SaveDXF writes, 0 none
    } cases[] = {
        {"layer colour 7", Table("0", 7) + Entities(G("0 LINE|8 0|62 256|" + line)), true, kWhite,
         "rgb(0,0,0)", "0 sg\n", 7},
        {"own colour 7 on a red layer", Table("R", 1) + Entities(G("0 LINE|8 R|62 7|" + line)), true, kWhite,
         "rgb(0,0,0)", "0 sg\n", 7},
        {"no layer table", Entities(G("0 LINE|" + line)), true, kWhite, "rgb(0,0,0)", "0 sg\n", 7},
        {"layer switched off (colour -7)", Table("0", -7) + Entities(G("0 LINE|8 0|" + line)), true, kWhite,
         "rgb(0,0,0)", "0 sg\n", 7},
        {"own colour 255", Table("0", 7) + Entities(G("0 LINE|8 0|62 255|" + line)), false, kWhite,
         "rgb(255,255,255)", "1 sg\n", 255},
        {"white layer of another name", Table("W", 255) + Entities(G("0 LINE|8 W|" + line)), false, kWhite,
         "rgb(255,255,255)", "1 sg\n", 255},
        {"red", Table("0", 7) + Entities(G("0 LINE|8 0|62 1|" + line)), false, kRed, "rgb(255,0,0)",
         "1 0 0 sc\n", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "c" + std::to_string(n++);
        CDispMgr m;
        ASSERT_TRUE(m.OpenDXF(Write(c.dxf, name + ".dxf").c_str(), false, false, false, false)) << c.what;
        ASSERT_EQ(m.Count(), 1) << c.what;
        const CShape* s = m.GetPtr(0);
        EXPECT_EQ(s->m_bForeground, c.foreground) << c.what;
        CFltImg none;
        ASSERT_TRUE(SaveEPS(W(name + ".eps").c_str(), &none, &m)) << c.what;
        ASSERT_TRUE(m.SaveSVG(W(name + ".svg").c_str())) << c.what;
        ASSERT_TRUE(m.SaveDXF(W(name + "-out.dxf").c_str())) << c.what;
        // The shape keeps its colour through the writers.
        EXPECT_EQ(s->m_color, c.kept) << c.what;
        EXPECT_EQ(s->m_bkColor, c.kept) << c.what;
        const std::string svg = ReadAll(S(name + ".svg")), eps = ReadAll(S(name + ".eps"));
        EXPECT_NE(svg.find(std::string("stroke=\"") + c.svg + "\""), std::string::npos) << c.what << "\n"
                                                                                        << svg;
        EXPECT_NE(eps.find(std::string("1 -1 sl\n") + c.eps), std::string::npos) << c.what << "\n" << eps;
        // White stays invisible on white, as it is; everything else shows.
        const bool shows = c.kept != kWhite || c.foreground;
        if (rsvg) {
            const int ink = SvgInk(S(name + ".svg"));
            ASSERT_GE(ink, 0) << c.what;
            EXPECT_EQ(ink > 0, shows) << c.what << ": " << ink << " pixels of ink (SVG)";
        }
        if (gs) {
            const int ink = EpsInk(S(name + ".eps"));
            ASSERT_GE(ink, 0) << c.what;
            EXPECT_EQ(ink > 0, shows) << c.what << ": " << ink << " pixels of ink (EPS)";
        }
        // The DXF written keeps colour 7 and white, for our reader and for
        // ezdxf.
        const std::string dxf = ReadAll(S(name + "-out.dxf"));
        if (c.written != 0) {
            EXPECT_NE(dxf.find("0\nLINE\n"), std::string::npos) << c.what;
            EXPECT_NE(dxf.find("\n62\n" + std::to_string(c.written) + "\n0\nENDSEC"), std::string::npos)
                << c.what << "\n"
                << dxf.substr(dxf.find("ENTITIES"));
        }
        CDispMgr back;
        ASSERT_TRUE(back.OpenDXF(W(name + "-out.dxf").c_str(), false, false, false, false)) << c.what;
        ASSERT_EQ(back.Count(), 1) << c.what;
        EXPECT_EQ(back.GetPtr(0)->m_color, c.kept) << c.what;
        EXPECT_EQ(back.GetPtr(0)->m_bForeground, c.foreground) << c.what;
        if (ezdxf && c.written != 0) {
            const std::string colour = ShellOutput(
                "/usr/bin/python3 -c \"import ezdxf; d = ezdxf.readfile('" + S(name + "-out.dxf") +
                "'); print(' '.join(str(e.dxf.color) for e in d.modelspace().query('LINE')))\" 2>&1");
            EXPECT_EQ(colour, std::to_string(c.written) + "\n") << c.what;
        }
    }
}

namespace {

// Every value of the attribute in the SVG text, in order.
std::vector<std::string> SvgValues(const std::string& svg, const std::string& attribute)
{
    std::vector<std::string> out;
    const std::string key = attribute + "=\"";
    for (size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at)) {
        at += key.size();
        out.push_back(svg.substr(at, svg.find('"', at) - at));
    }
    return out;
}

// The colour states of the EPS body ("... sg", "... sc" lines), in order.
std::vector<std::string> EpsColours(const std::string& eps)
{
    std::vector<std::string> out;
    std::istringstream in(eps.substr(eps.find("1 -1 sl\n")));
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 3 &&
            (line.compare(line.size() - 3, 3, " sg") == 0 || line.compare(line.size() - 3, 3, " sc") == 0))
            out.push_back(line);
    return out;
}

// The colour group of every LINE of the DXF text, in order: 256 (by layer)
// where it has none, as ezdxf gives it.
std::string LineColours(const std::string& dxf)
{
    std::istringstream in(dxf);
    std::string code, value, out;
    bool inLine = false;
    int colour = 256;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (code == "0") {
            if (inLine) out += std::to_string(colour) + " ";
            inLine = value == "LINE";
            colour = 256;
        } else if (inLine && code == "62") {
            colour = std::atoi(value.c_str());
        }
    }
    return out;
}

// What the drawing gives after SaveDXF and OpenDXF: the shapes read back,
// their SVG strokes and EPS colours, and the colour groups of the LINEs of
// the file written (ours and ezdxf's reading, the latter empty without it).
struct SRoundTrip {
    CDispMgr back;
    std::vector<std::string> strokes, eps;
    std::string written, ezdxf;
};

} // namespace

class DrawingWhite : public dxftest::DrawingTest {
protected:
    void RoundTrip(CDispMgr& m, const std::string& name, SRoundTrip* r)
    {
        ASSERT_TRUE(m.SaveDXF(W(name + ".dxf").c_str()));
        r->written = LineColours(ReadAll(S(name + ".dxf")));
        if (HaveEzdxf())
            r->ezdxf =
                ShellOutput("/usr/bin/python3 -c \"import ezdxf; d = ezdxf.readfile('" + S(name + ".dxf") +
                            "'); print(' '.join(str(e.dxf.color) for e in d.modelspace().query('LINE')), "
                            "end=' ')\" 2>&1");
        ASSERT_TRUE(r->back.OpenDXF(W(name + ".dxf").c_str(), false, false, false, false));
        CFltImg none;
        ASSERT_TRUE(SaveEPS(W(name + ".eps").c_str(), &none, &r->back));
        ASSERT_TRUE(r->back.SaveSVG(W(name + ".svg").c_str()));
        r->strokes = SvgValues(ReadAll(S(name + ".svg")), "stroke");
        r->eps = EpsColours(ReadAll(S(name + ".eps")));
    }
};

// Three lines of a file: colour 7, an entity's own 255 and the white of a
// layer of another name. Through SaveDXF and OpenDXF the first stays the
// foreground, drawn black on white paper; the two whites stay white, written
// as 255, and a second round trip writes the same.
TEST_F(DrawingWhite, FileWhitesReadBackAsTheyWere)
{
    const std::string dxf =
        G("0 SECTION|2 TABLES|0 TABLE|2 LAYER|70 2|0 LAYER|2 0|70 0|62 7|6 CONTINUOUS|0 LAYER|2 W|70 0|62 "
          "255|6 CONTINUOUS|0 ENDTAB|0 ENDSEC") +
        Entities(G("0 LINE|8 0|62 7|10 0|20 0|11 40|21 0|0 LINE|8 0|62 255|10 0|20 10|11 40|21 10|0 LINE|8 "
                   "W|10 0|20 20|11 40|21 20"));
    CDispMgr m;
    ASSERT_TRUE(m.OpenDXF(Write(dxf, "three.dxf").c_str(), false, false, false, false));
    ASSERT_EQ(m.Count(), 3);
    SRoundTrip r;
    RoundTrip(m, "once", &r);
    EXPECT_EQ(r.written, "7 255 255 ");
    if (HaveEzdxf()) { EXPECT_EQ(r.ezdxf, "7 255 255 "); }
    ASSERT_EQ(r.back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.back.GetPtr(i)->m_color, kWhite) << i;
        EXPECT_EQ(r.back.GetPtr(i)->m_bForeground, i == 0) << i;
    }
    EXPECT_EQ(r.strokes, (std::vector<std::string>{"rgb(0,0,0)", "rgb(255,255,255)", "rgb(255,255,255)"}));
    EXPECT_EQ(r.eps, (std::vector<std::string>{"0 sg", "1 sg"}));
    SRoundTrip again;
    RoundTrip(r.back, "twice", &again);
    EXPECT_EQ(again.written, "7 255 255 ");
    EXPECT_EQ(again.strokes, r.strokes);
}

// Lines drawn on a canvas, one of them in a group with a white marked as
// foreground: white and a near white come back white, not the foreground;
// the foreground, red and black (written with no colour, the default layer's
// foreground) as they were.
TEST_F(DrawingWhite, CanvasWhitesReadBackAsTheyWere)
{
    CDispMgr m;
    m.SetCanvSize(100.0, 100.0);
    auto line = [](double y) { return CLine2D<double>(CPt2D<double>(10, y), CPt2D<double>(90, y)); };
    m.AddLine(line(10), kWhite, true);
    m.AddLine(line(20), SColor(250, 250, 250), true);
    auto* group = new CGroupDisp;
    group->Add(new CLineDisp(nullptr, 0, kWhite));
    auto* foreground = new CLineDisp(nullptr, 0, kWhite);
    foreground->m_bForeground = true;
    group->Add(foreground);
    static_cast<CLineDisp*>(group->GetPtr(0))->m_line = line(30);
    foreground->m_line = line(40);
    m.Add(group);
    m.AddLine(line(50), kRed, true);
    m.AddLine(line(60), kBlack, true);
    SRoundTrip r;
    RoundTrip(m, "canvas", &r);
    EXPECT_EQ(r.written, "255 255 255 7 1 256 ");
    if (HaveEzdxf()) { EXPECT_EQ(r.ezdxf, "255 255 255 7 1 256 "); }
    struct Back {
        SColor color;
        bool foreground;
        const char* stroke;
    } const expected[] = {{kWhite, false, "rgb(255,255,255)"}, {kWhite, false, "rgb(255,255,255)"},
                          {kWhite, false, "rgb(255,255,255)"}, {kWhite, true, "rgb(0,0,0)"},
                          {kRed, false, "rgb(255,0,0)"},       {kWhite, true, "rgb(0,0,0)"}};
    ASSERT_EQ(r.back.Count(), 6);
    ASSERT_EQ(r.strokes.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.back.GetPtr(i)->m_color, expected[i].color) << i;
        EXPECT_EQ(r.back.GetPtr(i)->m_bForeground, expected[i].foreground) << i;
        EXPECT_EQ(r.strokes[static_cast<size_t>(i)], expected[i].stroke) << i;
    }
    EXPECT_EQ(r.eps, (std::vector<std::string>{"1 sg", "0 sg", "1 0 0 sc", "0 sg"}));
}

// Parts made of a colour-7 outline and of a red one, written after a white
// line and a green one: each outline is written in its own colour, not in
// that of the shape written before it, and reads back as it was.
TEST_F(DrawingWhite, PartOutlinesKeepTheirOwnColours)
{
    const std::string dxf =
        Table("0", 7) +
        Entities(G("0 LINE|8 0|62 255|10 0|20 -10|11 40|21 -10|0 LWPOLYLINE|8 0|62 7|90 4|70 1|10 0|20 0|10 "
                   "10|20 0|10 10|20 10|10 0|20 10|0 LWPOLYLINE|8 0|62 1|90 4|70 1|10 20|20 0|10 30|20 0|10 "
                   "30|20 10|10 20|20 10|0 LINE|8 0|62 3|10 0|20 20|11 40|21 20"));
    CDispMgr m;
    ASSERT_TRUE(m.OpenDXF(Write(dxf, "parts.dxf").c_str(), true, true, true, false));
    int parts = 0;
    for (int i = 0; i < m.Count(); ++i) parts += dynamic_cast<const CPart*>(m.GetPtr(i)) != nullptr;
    ASSERT_EQ(parts, 2);
    ASSERT_TRUE(m.SaveDXF(W("out.dxf").c_str()));
    if (HaveEzdxf()) {
        EXPECT_EQ(ShellOutput("/usr/bin/python3 -c \"import ezdxf; d = ezdxf.readfile('" + S("out.dxf") +
                              "'); print(' '.join(str(e.dxf.color) for e in d.modelspace()), end='')\" 2>&1"),
                  "255 3 7 1");
    }
    CDispMgr back;
    ASSERT_TRUE(back.OpenDXF(W("out.dxf").c_str(), false, false, false, false));
    struct Back {
        SColor color;
        bool foreground;
    } const expected[] = {{kWhite, false}, {SColor(0, 255, 0), false}, {kWhite, true}, {kRed, false}};
    ASSERT_EQ(back.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.GetPtr(i)->m_color, expected[i].color) << i;
        EXPECT_EQ(back.GetPtr(i)->m_bForeground, expected[i].foreground) << i;
    }
}

// Without the palette no colour number is known: the line is written with
// none (the layer's colour), never -1 (a layer switched off), and once the
// palette is there the same colour gets its number.
TEST_F(DrawingWhite, NoPaletteNoColourNumber)
{
    struct Palette {
        ~Palette() { SColorTable::Initialize(); }
    } restore;
    auto drawing = [](const SColor& c) {
        auto m = std::make_unique<CDispMgr>();
        m->SetCanvSize(100.0, 100.0);
        m->AddLine(CLine2D<double>(CPt2D<double>(10, 10), CPt2D<double>(90, 10)), c, true);
        return m;
    };
    const SColor odd(12, 34, 56);
    const int number = SColorTable::ClosestColor(12, odd);
    ASSERT_GT(number, 0);
    ASSERT_TRUE(drawing(kRed)->SaveDXF(W("red.dxf").c_str()));
    SColorTable::Clear();
    ASSERT_TRUE(drawing(odd)->SaveDXF(W("none.dxf").c_str()));
    EXPECT_EQ(LineColours(ReadAll(S("none.dxf"))), "256 ");
    SColorTable::Initialize();
    ASSERT_TRUE(drawing(odd)->SaveDXF(W("palette.dxf").c_str()));
    EXPECT_EQ(LineColours(ReadAll(S("palette.dxf"))), std::to_string(number) + " ");
}

// The foreground travels with every shape the reader makes of a colour-7
// entity: blocks inserted (scaled unequally, an arc becomes a polyline),
// segments joined into polylines, outlines closed, parts with their regions,
// texts grouped into parts. Nothing of the drawing is written white.
TEST_F(DrawingColors, EveryShapeMadeOfColourSevenShows)
{
    const bool gs = HaveGs(), rsvg = HaveRsvg();
    const std::string dxf =
        Table("0", 7) +
        G("0 SECTION|2 BLOCKS|0 BLOCK|8 0|2 MARK|70 0|10 0|20 0|0 ARC|8 0|10 0|20 0|40 2|50 0|51 90|0 "
          "CIRCLE|8 0|10 5|20 0|40 1|0 ENDBLK|0 ENDSEC") +
        Entities(G("0 LINE|8 0|10 0|20 0|11 40|21 0|0 LINE|8 0|10 40|20 0|11 40|21 30|0 LINE|8 0|10 40|20 "
                   "30|11 0|21 30|0 LINE|8 0|10 0|20 30|11 0|21 0|0 TEXT|8 0|10 10|20 10|40 5|1 Abc|0 "
                   "INSERT|8 0|2 MARK|10 20|20 15|41 2|42 1|0 LWPOLYLINE|8 0|90 2|70 0|10 50|20 0|10 60|20 "
                   "10"));
    struct Options {
        bool connect, close, partsByLayer, groupTexts;
    } options[] = {{false, false, false, false}, {true, false, false, false}, {true, true, false, false},
                   {true, true, true, false},    {true, true, true, true},    {false, false, false, true}};
    int n = 0;
    for (const Options& o : options) {
        const std::string name = "o" + std::to_string(n++);
        CDispMgr m;
        ASSERT_TRUE(
            m.OpenDXF(Write(dxf, name + ".dxf").c_str(), o.connect, o.close, o.partsByLayer, o.groupTexts))
            << name;
        std::vector<const CShape*> all;
        Flatten(m.m_vShape, &all);
        ASSERT_GE(all.size(), 4u) << name;
        std::vector<SColor> colours;
        for (const CShape* s : all) {
            if (s->m_color == kWhite || s->m_bkColor == kWhite) {
                EXPECT_TRUE(s->m_bForeground) << name << ": a white " << typeid(*s).name();
            }
            colours.push_back(s->m_color);
            colours.push_back(s->m_bkColor);
        }
        CFltImg none;
        ASSERT_TRUE(SaveEPS(W(name + ".eps").c_str(), &none, &m)) << name;
        ASSERT_TRUE(m.SaveSVG(W(name + ".svg").c_str())) << name;
        const std::string svg = ReadAll(S(name + ".svg")), eps = ReadAll(S(name + ".eps"));
        EXPECT_EQ(svg.find("255,255,255"), std::string::npos) << name << "\n" << svg;
        EXPECT_EQ(eps.find("1 sg"), std::string::npos) << name << "\n" << eps;
        if (rsvg) { EXPECT_GT(SvgInk(S(name + ".svg")), 0) << name; }
        if (gs) { EXPECT_GT(EpsInk(S(name + ".eps")), 0) << name; }
        // The writers give every colour back.
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->m_color, colours[2 * i]) << name << " shape " << i;
            EXPECT_EQ(all[i]->m_bkColor, colours[2 * i + 1]) << name << " shape " << i;
        }
    }
}

namespace {

class DrawingColorsGL : public voqtest::GLTest {
protected:
    // Draws the manager over a client of its canvas colour the size of the
    // canvas, and reads it back; At(x, y) is the pixel at canvas (x, y).
    void Render(CDispMgr& m)
    {
        w = Env().Width();
        h = Env().Height();
        glClearColor(m.m_canvColor.r / 255.0f, m.m_canvColor.g / 255.0f, m.m_canvColor.b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        CShape::PrepareGLWorld(CSize2D<int>(w, h));
        m.glDraw(CRect<int>(0, 0, w, h));
        CShape::RestoreGLWorld();
        px = Env().ReadPixels(0, 0, w, h);
    }
    template <class Test> int Count(Test test) const
    {
        int n = 0;
        for (size_t i = 0; i + 2 < px.size(); i += 3) n += test(SColor(px[i], px[i + 1], px[i + 2]));
        return n;
    }
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

} // namespace

// Pixels near white, near black, near red.
bool Whitish(const SColor& c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool Blackish(const SColor& c) { return c.r < 60 && c.g < 60 && c.b < 60; }
bool Reddish(const SColor& c) { return c.r > 200 && c.g < 60 && c.b < 60; }

// On screen colour 7 is the contrast of the canvas: white on the black
// canvas a drawing opens on, black on a white one; red stays red on both.
TEST_F(DrawingColorsGL, ColourSevenIsTheContrastOfTheCanvas)
{
    char tmpl[] = "/tmp/voq_dxfcanvas_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const std::string path = (dir / "two.dxf").string();
    const std::string right = std::to_string(Env().Width() - 1);
    std::ofstream(path, std::ios::binary)
        << Table("0", 7) + Entities(G("0 LINE|8 0|10 0|20 0|11 " + right +
                                      "|21 0|0 LINE|8 0|62 1|10 0|20 -20|11 " + right + "|21 -20"));
    CDispMgr m;
    ASSERT_TRUE(m.OpenDXF(std::wstring(path.begin(), path.end()).c_str(), false, false, false, false));
    fs::remove_all(dir);
    ASSERT_EQ(m.Count(), 2);
    ASSERT_EQ(m.m_canvColor, kBlack);
    // The lines away from the edge of the client.
    m.Offset(CPt2D<double>(0, 10));
    m.SetCanvSize(static_cast<double>(Env().Width()), static_cast<double>(Env().Height()));
    Render(m);
    EXPECT_GT(Count(Whitish), 0);
    EXPECT_GT(Count(Reddish), 0);
    m.SetCanvColor(255, 255, 255);
    Render(m);
    EXPECT_GT(Count(Blackish), 0);
    EXPECT_GT(Count(Reddish), 0);
    EXPECT_EQ(m.GetPtr(0)->m_color, kWhite);

    // The device-context drawing paints the canvas and draws on it alike.
    for (const SColor canvas : {kBlack, kWhite}) {
        m.SetCanvColor(canvas.r, canvas.g, canvas.b);
        const int bw = 200, bh = 100;
        wxBitmap bmp(bw, bh, 24);
        {
            wxMemoryDC dc(bmp);
            m.Draw(&dc, CRect<int>(0, 0, bw, bh), true);
        }
        const wxImage img = bmp.ConvertToImage();
        int line = 0, red = 0;
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) {
                const SColor c(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
                line += canvas == kBlack ? Whitish(c) : Blackish(c);
                red += Reddish(c);
            }
        EXPECT_GT(line, 0) << "canvas " << int(canvas.r);
        EXPECT_GT(red, 0) << "canvas " << int(canvas.r);
        EXPECT_EQ(m.GetPtr(0)->m_color, kWhite);
    }
}
