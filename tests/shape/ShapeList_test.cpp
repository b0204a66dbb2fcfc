/*
 * Tests of the list-level writers and drawers of CShape, run over vectors of probe shapes, groups
 * and parts. The EPS writer is expected to emit colour, width and dash lines only when they
 * change, restate them after a group, and end each list with a reset line. The DXF writer is
 * expected to give each shape a colour number, with black as 0. CForegroundShown is expected to
 * recolour marked white shapes only while it exists, and the wxDC drawer to skip shapes on hidden
 * layers and leave the last shape's pen and brush selected.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <sstream>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "ProbeShape.h"
#include "support/GLFixture.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/Part.h"

using VOQ::CGroupDisp;
using VOQ::CPt2D;
using VOQ::CShape;
using VOQ::SColor;
using voqtest::CProbeShape;

namespace {

// The two-argument constructor takes c as the fill colour as well, and passing false leaves the
// drag, move, resize and rotate flags off; the name is what the probe writes in every output and
// log, so the expected strings are built from it.
CProbeShape* Probe(const char* name, SColor c, int width = 1, int style = 0, int layer = 0)
{
    auto* p = new CProbeShape(c, false);
    p->m_name = name;
    p->m_nLineWidth = width;
    p->m_nLineStyle = style;
    p->m_nLayer = layer;
    return p;
}

// Deletes every top-level shape at scope end; shapes added to a group or part are not listed here,
// so nothing is deleted twice.
struct List {
    std::vector<CShape*> v;
    ~List()
    {
        for (CShape* s : v) delete s;
    }
};

} // namespace

TEST(ShapeList, EpsStateLinesOnlyOnChange)
{
    const SColor red(255, 0, 0);
    List l;
    l.v = {Probe("a", red, 2), Probe("b", red, 2), Probe("c", SColor(100, 100, 100), 2, 3),
           Probe("d", SColor(100, 100, 100), 1, 9)};
    std::ostringstream os;
    // Traced: a states red as "1 0 0 sc", width 2 and a solid dash; b matches, so only "b"
    // follows; c's grey of equal channels is written with "sg" as 100/255 = 0.392157, style 3
    // gives "[4 4]", and the unchanged width writes no "lw"; d changes the width back to 1 and
    // style 9 gives "[]". The list then ends with "1 lw [] 0 setdash".
    CShape::WriteEPS(os, l.v);
    EXPECT_EQ(os.str(), "1 0 0 sc\n2 lw\n[] 0 setdash\na\nb\n0.392157 sg\n[4 4] 0 setdash\nc\n1 lw\n"
                        "[] 0 setdash\nd\n1 lw [] 0 setdash\n");

    // An empty list writes nothing at all, not even the closing reset line.
    std::ostringstream none;
    CShape::WriteEPS(none, std::vector<CShape*>());
    EXPECT_EQ(none.str(), "");
}

TEST(ShapeList, EpsGroupForcesTheStateAgain)
{
    const SColor c(0, 128, 0);
    List l;
    auto* g = new CGroupDisp();
    g->m_color = c; // no colour line of its own
    // The group's child has the same colour, width and style as its neighbours, so any state line
    // after a is written only because of the group.
    g->Add(Probe("m", c));
    l.v = {Probe("a", c), g, Probe("b", c)};
    std::ostringstream os;
    CShape::WriteEPS(os, l.v);
    // Traced: a states everything; the group's child list restates everything and closes with its
    // own reset line; b, though identical to a, then restates everything again before the outer
    // reset line.
    EXPECT_EQ(os.str(), "0 0.501961 0 sc\n1 lw\n[] 0 setdash\na\n"
                        "0 0.501961 0 sc\n1 lw\n[] 0 setdash\nm\n1 lw [] 0 setdash\n"
                        "0 0.501961 0 sc\n1 lw\n[] 0 setdash\nb\n1 lw [] 0 setdash\n");

    // A group first: no state lines before it.
    List l2;
    // No colour is set on this group. Its child list still opens with the full state, and the
    // output ends with two reset lines, the child list's and the outer list's.
    auto* g2 = new CGroupDisp();
    g2->Add(Probe("m", c));
    l2.v = {g2};
    std::ostringstream os2;
    CShape::WriteEPS(os2, l2.v);
    EXPECT_EQ(os2.str(), "0 0.501961 0 sc\n1 lw\n[] 0 setdash\nm\n1 lw [] 0 setdash\n1 lw [] 0 setdash\n");
}

TEST(ShapeList, DxfColourNumbers)
{
    VOQ::SColorTable::Initialize();
    const SColor red(255, 0, 0), blue(0, 0, 255);
    // Expected colour numbers come from the same lookup the writer is checked against, so the test
    // does not depend on the table's contents.
    const int nRed = VOQ::SColorTable::ClosestColor(12, red);
    const int nBlue = VOQ::SColorTable::ClosestColor(12, blue);
    List l;
    auto* g = new CGroupDisp();
    g->m_color = blue;
    g->Add(Probe("m", blue));
    // a and b map to red's number, the black k and z to 0, and the group's child m to blue's
    // number; each probe writes "name:colour".
    l.v = {Probe("a", red), Probe("k", SColor(0, 0, 0)), Probe("b", red), g, Probe("z", SColor(0, 0, 0))};
    std::ostringstream os;
    CShape::WriteDXF(os, l.v, std::vector<VOQ::SLayer>(), 100);
    EXPECT_EQ(os.str(), "a:" + std::to_string(nRed) + "\nk:0\nb:" + std::to_string(nRed) +
                            "\nm:" + std::to_string(nBlue) + "\nz:0\n");
    // Empties the table again so that later tests do not start with one.
    VOQ::SColorTable::Clear();
}

// Foreground shapes hold the colour given in place of their white, line and
// fill apart, in groups and parts at any depth and between shapes of one
// class; unmarked and coloured ones stay; everything comes back.
TEST(ShapeList, ForegroundShownAndGivenBack)
{
    // The foreground is black here, so it equals black and differs from white.
    const SColor white(255, 255, 255), black(0, 0, 0), red(255, 0, 0), fg(0, 0, 0);
    const auto marked = [&](const char* name, SColor line, SColor fill) {
        CProbeShape* p = Probe(name, line);
        p->m_bkColor = fill;
        p->m_bForeground = true;
        return p;
    };
    List l;
    auto* part = new VOQ::CPart();
    part->Add(marked("p", white, white));
    auto* inner = new CGroupDisp();
    inner->Add(marked("i", red, white));
    part->Add(inner);
    auto* g = new CGroupDisp();
    g->Add(marked("g", white, red));
    g->Add(Probe("u", white)); // not marked
    l.v = {marked("a", white, white), Probe("b", white), g, marked("c", red, red), part,
           marked("d", white, black)};
    // Flattens every probe at any depth into the order of shown below: top-level a, b, the group's
    // two children, c, the part's child, the nested group's child, and d.
    const std::vector<CShape*> all = {
        l.v[0], l.v[1], g->m_vShape[0], g->m_vShape[1], l.v[3], part->m_vShape[0], inner->m_vShape[0],
        l.v[5]};
    std::vector<std::pair<SColor, SColor>> before;
    for (const CShape* s : all) before.emplace_back(s->m_color, s->m_bkColor);
    const std::vector<std::pair<SColor, SColor>> shown = {
        {fg, fg}, {white, white}, {fg, red}, {white, white}, {red, red}, {fg, fg}, {red, fg}, {fg, black}};
    {
        // Only marked shapes change, and only the channels that were white: g keeps its red fill,
        // i its red line, d its black fill; the unmarked b and u and the red c stay.
        const VOQ::CForegroundShown on(l.v, fg);
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->m_color, shown[i].first) << i;
            EXPECT_EQ(all[i]->m_bkColor, shown[i].second) << i;
        }
        // On a dark canvas the foreground is white: nothing changes.
        const VOQ::CForegroundShown none(l.v, white);
        // A second guard with a white foreground, built while the first one is active, finds no
        // white left on a to replace.
        EXPECT_EQ(all[0]->m_color, fg);
    }
    // Both guards have been destroyed, innermost first, and every line and fill colour is back to
    // its value before them.
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->m_color, before[i].first) << i;
        EXPECT_EQ(all[i]->m_bkColor, before[i].second) << i;
    }
}

class ShapeListGL : public voqtest::GLTest {};

TEST_F(ShapeListGL, DeviceContextDrawerSkipsInvisibleLayersAndSetsPens)
{
    std::vector<std::string> log;
    List l;
    CProbeShape* a = Probe("a", SColor(255, 0, 0), 2, 1, 0);
    CProbeShape* b = Probe("b", SColor(0, 0, 0), 1, 0, 1);
    CProbeShape* far = Probe("far", SColor(0, 0, 0), 1, 0, 7);
    CProbeShape* neg = Probe("neg", SColor(0, 0, 0), 1, 0, -1);
    auto* g = new CGroupDisp();
    g->m_nLayer = 1;
    CProbeShape* c = Probe("c", SColor(0, 0, 0), 1, 0, 0);
    CProbeShape* d = Probe("d", SColor(0, 0, 0), 1, 0, 1);
    g->Add(c);
    g->Add(d);
    CProbeShape* e = Probe("e", SColor(1, 2, 3), 3, 0, 0);
    e->m_bSolidBK = true;
    e->m_bkColor = SColor(0, 0, 255);
    for (CProbeShape* p : {a, b, far, neg, c, d, e}) p->m_pLog = &log;
    l.v = {a, b, far, neg, g, e};
    // The table is indexed by layer number: layer 0 is visible and layer 1 is hidden. Layers 7 and
    // -1 fall outside the table and are drawn anyway.
    const std::vector<VOQ::SLayer> layers{VOQ::SLayer(true, 1, "0"), VOQ::SLayer(false, 2, "hidden")};

    wxBitmap bmp(20, 20, 24);
    wxMemoryDC dc(bmp);
    ASSERT_TRUE(dc.IsOk());
    // The log shows that the group's own layer 1 does not hide it: each child is filtered by its
    // own layer, so c draws and d does not.
    CShape::Draw(&l.v, &layers, &dc, CPt2D<int>(0, 0), 1.5, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:draw", "far:draw", "neg:draw", "c:draw", "e:draw"}));
    // The layer table handed to the group for drawing is cleared again afterwards.
    EXPECT_EQ(g->m_pLayers, nullptr);
    EXPECT_EQ(dc.GetPen().GetWidth(), 5); // 3 x 1.5 + 0.5
    // The DC keeps e's state because e is drawn last: the line colour goes to the pen and text
    // foreground, and the solid fill goes to the brush and text background.
    EXPECT_EQ(dc.GetPen().GetColour(), wxColour(1, 2, 3));
    EXPECT_EQ(dc.GetBrush().GetColour(), wxColour(0, 0, 255));
    EXPECT_EQ(dc.GetTextBackground(), wxColour(0, 0, 255));
    EXPECT_EQ(dc.GetTextForeground(), wxColour(1, 2, 3));

    // Without a table every shape draws; a dashed pen is user-dashed.
    log.clear();
    List one;
    CProbeShape* dashed = Probe("x", SColor(9, 9, 9), 2, 3, 1);
    dashed->m_pLog = &log;
    one.v = {dashed};
    // With no layer table, layer 1 is not looked up at all. Width 2 at scale 1 stays 2 after the
    // half-pixel rounding.
    CShape::Draw(&one.v, nullptr, &dc, CPt2D<int>(0, 0), 1, 1);
    EXPECT_EQ(log, std::vector<std::string>{"x:draw"});
    EXPECT_EQ(dc.GetPen().GetStyle(), wxPENSTYLE_USER_DASH);
    EXPECT_EQ(dc.GetPen().GetWidth(), 2);
    // Deselects the bitmap before the DC and bitmap are destroyed.
    dc.SelectObject(wxNullBitmap);
}
