#include <GL/glew.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "support/GLFixture.h"
#include "voq/display/DispMgr.h"
#include "voq/image/EPSFrame.h"
#include "voq/shape/RectDisp.h"

using namespace VOQ;

namespace {

int AddSolid(CDispMgr* m, const CRect<double>& r, const SColor& c, int layer)
{
    const int i = m->AddRect(r, c, true);
    m->GetPtr(i)->m_bSolidBK = true;
    m->GetPtr(i)->m_nLayer = layer;
    return i;
}

} // namespace

class DispMgrGL : public voqtest::GLTest {
protected:
    // Draws the manager over a black client the size of the canvas and reads
    // it back; at(x, y) is the pixel at canvas (x, y), y down.
    void Render(CDispMgr& m)
    {
        w = Env().Width();
        h = Env().Height();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        CShape::PrepareGLWorld(CSize2D<int>(w, h));
        m.glDraw(CRect<int>(0, 0, w, h));
        CShape::RestoreGLWorld();
        px = Env().ReadPixels(0, 0, w, h);
    }
    SColor At(int x, int y) const
    {
        const size_t i = 3 * (static_cast<size_t>(h - 1 - y) * w + x);
        return SColor(px[i], px[i + 1], px[i + 2]);
    }
    // Pixels of colour c inside the rectangle.
    int Count(const SColor& c, int l, int t, int r, int b) const
    {
        int n = 0;
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x) n += At(x, y) == c;
        return n;
    }
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

TEST_F(DispMgrGL, ListOrderLayersAndMarks)
{
    CDispMgr m;
    m.SetCanvSize(Env().Width(), Env().Height());
    const SLayer layers[3] = {SLayer(true, 1, "A"), SLayer(false, 2, "B"), SLayer(true, 3, "C")};
    m.SetLayerTable(layers, 3);
    const SColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), white(255, 255, 255);
    AddSolid(&m, CRect<double>(10, 10, 50, 50), red, 0);
    AddSolid(&m, CRect<double>(30, 30, 70, 70), green, 0);  // covers the red one
    AddSolid(&m, CRect<double>(90, 10, 120, 40), blue, 1);  // hidden layer
    AddSolid(&m, CRect<double>(90, 60, 120, 90), white, 5); // outside the table: drawn
    const int sel = AddSolid(&m, CRect<double>(130, 60, 150, 80), blue, 0);

    Render(m);
    EXPECT_EQ(At(20, 20), red);
    EXPECT_EQ(At(40, 40), green);
    EXPECT_EQ(At(100, 20), SColor(0, 0, 0));
    EXPECT_EQ(At(100, 70), white);
    EXPECT_EQ(Count(red, 125, 55, 155, 85), 0); // no selection, no frame

    m.SetSel(sel);
    m.GetPtr(sel)->m_nMSMode = CShape::MS_CREATE;
    Render(m);
    EXPECT_EQ(Count(red, 125, 55, 155, 85), 0); // not idle

    m.GetPtr(sel)->m_nMSMode = CShape::MS_IDLE;
    Render(m);
    const int frame = Count(red, 125, 55, 155, 85);
    EXPECT_GT(frame, 0);
    EXPECT_LT(frame, 4 * 21); // dotted, not a full outline

    m.m_nSel = 99; // out of range: no frame
    Render(m);
    EXPECT_EQ(Count(red, 125, 55, 155, 85), 0);

    const SColor snap(100, 100, 250);
    m.m_ptSnap = CPt2D<double>(20, 100);
    m.m_bSnapValid = true;
    Render(m);
    EXPECT_GT(Count(snap, 16, 96, 24, 104), 0);
    m.m_bSnap = false;
    Render(m);
    EXPECT_EQ(Count(snap, 16, 96, 24, 104), 0);
}

TEST_F(DispMgrGL, DrawOnMemoryDC)
{
    const int w = 100, h = 80;
    wxBitmap bmp(w, h, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    CDispMgr m;
    m.SetCanvSize(50.0, 40.0); // two pixels a unit, origin (1, 1)
    m.SetCanvColor(10, 20, 30);
    m.Draw(&dc, CRect<int>(0, 0, w, h), true); // an empty list still paints the canvas
    AddSolid(&m, CRect<double>(5, 5, 15, 15), SColor(0, 0, 255), 0);
    m.SetSel(0);
    m.m_ptSnap = CPt2D<double>(40, 30);
    m.m_bSnapValid = true;
    m.Draw(&dc, CRect<int>(0, 0, w, h), false);
    m.Draw(&dc, CRect<int>(5, 5, 5, 20), true); // empty client: nothing
    dc.SelectObject(wxNullBitmap);
    const wxImage img = bmp.ConvertToImage();
    auto at = [&](int x, int y) { return SColor(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)); };
    EXPECT_EQ(at(90, 5), SColor(10, 20, 30));
    EXPECT_EQ(at(21, 21), SColor(0, 0, 255));
    int red = 0, snap = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const SColor c = at(x, y);
            red += c.r > 150 && c.g < 100; // the dotted pen may be blended at its ends
            snap += at(x, y) == SColor(100, 100, 250);
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(snap, 0);

    // A canvas tiny against the client gives a scale beyond the int range;
    // the origin is held to it.
    CDispMgr tiny;
    tiny.SetCanvSize(1e-300, 1e-300);
    AddSolid(&tiny, CRect<double>(0, 0, 1e-300, 1e-300), SColor(0, 255, 0), 0);
    tiny.SetSel(0);
    wxMemoryDC dc2(bmp);
    tiny.Draw(&dc2, CRect<int>(0, 0, w, h), false);
}

TEST(DispMgrEPS, BodyBytes)
{
    CDispMgr m;
    m.SetCanvSize(800.0, 600.0);
    std::ostringstream empty;
    m.WriteEPS(empty);
    EXPECT_EQ(empty.str(), "");

    m.AddRect(CRect<double>(10, 20, 110, 70), SColor(255, 0, 0), true);
    const SLayer hidden(false, 1, "H");
    m.SetLayerTable(&hidden, 1);
    m.SetSel(0);
    std::ostringstream out;
    m.WriteEPS(out);
    std::ostringstream shapes;
    CShape::WriteEPS(shapes, m.m_vShape);
    ASSERT_FALSE(shapes.str().empty()); // the hidden layer is written too
    EXPECT_EQ(out.str(), "\ngsave\n0.5 599.5 tr\n1 -1 sl\n" + shapes.str() + "grestore\n");
}

TEST(DispMgrEPS, GhostscriptRendersTheBody)
{
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript not installed";
    CDispMgr m;
    m.SetCanvSize(200.0, 100.0);
    m.AddRect(CRect<double>(10, 20, 110, 70), SColor(255, 0, 0), true);
    m.AddLine(CLine2D<double>(CPt2D<double>(0, 0), CPt2D<double>(150, 90)), SColor(0, 80, 0), true);
    m.AddText("Label");
    const std::string path = wxFileName::CreateTempFileName("dispmgr").ToStdString();
    {
        std::ofstream f(path);
        WriteEPSHeader(f, 200, 100, 2);
        m.WriteEPS(f);
        WriteEPSTrailer(f);
    }
    const std::string cmd =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + path + "' > '" + path + ".log' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream log(path + ".log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rc, 0) << text;
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;
    EXPECT_NE(text.find("%%BoundingBox"), std::string::npos) << text;
    std::remove(path.c_str());
    std::remove((path + ".log").c_str());
}

// The overlay is written into the view's picture after the scene, into a file
// stream that may already hold output it cannot write: closing it afterwards
// must report the failure, not end the program.
TEST(DispMgrEPS, FailingFileStreamClosesQuietly)
{
    CDispMgr m;
    m.SetCanvSize(200.0, 100.0);
    for (int i = 0; i < 500; ++i) m.AddRect(CRect<double>(i, 20, i + 10, 70), SColor(255, 0, 0), true);
    {
        std::ofstream f("/dev/full", std::ios::binary);
        ASSERT_TRUE(f.is_open());
        f << "scene output still in the buffer\n";
        m.WriteEPS(f);
        f.flush();
        EXPECT_TRUE(f.bad());
    }
    std::ofstream f("/dev/full", std::ios::binary);
    ASSERT_TRUE(f.is_open());
    f << "scene output still in the buffer\n";
    m.WriteEPS(f);
    f.close();
    EXPECT_TRUE(f.fail());
}
