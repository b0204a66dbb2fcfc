/*
 * Loads one drawing of closed squares from DXF text and then runs five writers (DXF, SVG, EPS, STL
 * and SHP) over it through one shared helper. Each case pairs a file name in the fixture's folder
 * with a lambda that saves the same loaded manager m.
 */
#include <gtest/gtest.h>
#include <string>

#include "display/DrawingFixture.h"
#include "display/DxfGroups.h"
#include "support/SaveFailure.h"
#include "voq/display/DispMgr.h"
#include "voq/display/SaveEPS.h"
#include "voq/display/ShapeFile.h"
#include "voq/image/FltImg.h"

using dxftest::Entities;
using dxftest::G;

class DrawingSaves : public dxftest::DrawingTest {};

// Every drawing writer, failing half-way over an existing file, over no file,
// and saving plainly over one.
TEST_F(DrawingSaves, FailuresKeepTheOldFile)
{
    std::string body;
    // Sixty squares ten units wide, twenty apart on x: for i = 2, x0 = 40 and x1 = 50.
    for (int i = 0; i < 60; ++i) {
        const std::string x0 = std::to_string(20 * i), x1 = std::to_string(20 * i + 10);
        // In DXF, group 90 holds the vertex count (4) and 70 set to 1 closes the polyline.
        body += G("0 LWPOLYLINE|8 0|90 4|70 1|10 " + x0 + "|20 0|10 " + x1 + "|20 0|10 " + x1 + "|20 10|10 " +
                  x0 + "|20 10");
    }
    VOQ::CDispMgr m;
    ASSERT_TRUE(m.OpenDXF(Write(Entities(body), "in.dxf").c_str(), false, false, true, false));
    ASSERT_GT(m.Count(), 0);
    VOQ::CFltImg none;
    struct Case {
        const char* name;
        std::function<bool(const std::wstring&)> save;
    } cases[] = {
        {"d.dxf", [&](const std::wstring& p) { return m.SaveDXF(p.c_str()); }},
        {"d.svg", [&](const std::wstring& p) { return m.SaveSVG(p.c_str()); }},
        {"d.eps", [&](const std::wstring& p) { return VOQ::SaveEPS(p.c_str(), &none, &m); }},
        {"d.stl", [&](const std::wstring& p) { return m.SaveSTL(p.c_str(), 3); }},
        {"d.shp", [&](const std::wstring& p) { return VOQ::SaveSHP(p.c_str(), &m); }},
    };
    // Whatever the writers print to stderr during the failing saves is captured and dropped.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) voqtest::ExpectSaveKeepsWhatWasThere(dir / c.name, c.name, c.save, 2048);
    testing::internal::GetCapturedStderr();
}
