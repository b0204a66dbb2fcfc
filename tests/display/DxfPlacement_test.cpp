// Where the DXF reader places what blocks, inserts and planes hold: blocks
// inserted by blocks defined after them (or by themselves), the columns and
// rows of an insert, and entities in a plane of their own (extrusion
// direction), mirrored or tilted. Judged by ezdxf, shape by shape, where it
// is installed, and by the values other readers give.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "display/DrawingFixture.h"
#include "display/DxfGroups.h"
#include "support/Shell.h"
#include "voq/display/DispMgr.h"
#include "voq/display/Dxf.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/TextDisp.h"

using namespace VOQ;
using dxftest::Entities;
using dxftest::G;
using dxftest::Shapes;

namespace {

constexpr double kPi = 3.141592653589793;

// A BLOCKS section of the groups body.
std::string Blocks(const std::string& body) { return G("0 SECTION|2 BLOCKS|" + body + "|0 ENDSEC"); }

// A box in the drawing's own coordinates (y up), as ezdxf gives them.
struct Box {
    std::string type;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::string Show(const Box& b)
{
    std::ostringstream s;
    s << b.type << " " << b.x0 << " " << b.y0 << " " << b.x1 << " " << b.y1;
    return s.str();
}

// The box of a shape read, y turned up again; curves by the points they are
// drawn with (an ellipse's own box is loose where it is turned).
Box BoxOf(const CShape& s)
{
    std::vector<CPt2D<double>> pts;
    if (const auto* l = dynamic_cast<const CLineDisp*>(&s)) {
        pts = {l->m_line.start, l->m_line.end};
    } else if (dynamic_cast<const CCircleDisp*>(&s) || dynamic_cast<const CArcDisp*>(&s)) {
        const CRect<double> r = s.BoundingRect();
        pts = {CPt2D<double>(r.left, r.top), CPt2D<double>(r.right, r.bottom)};
    } else {
        s.ToPolygon(&pts);
    }
    Box b;
    b.type = typeid(s).name();
    if (pts.empty()) return b;
    b.x0 = b.x1 = pts[0].x;
    b.y0 = b.y1 = -pts[0].y;
    for (const CPt2D<double>& p : pts) {
        b.x0 = std::min(b.x0, p.x);
        b.x1 = std::max(b.x1, p.x);
        b.y0 = std::min(b.y0, -p.y);
        b.y1 = std::max(b.y1, -p.y);
    }
    return b;
}

// One line a shape, with its numbers as stored: two reads that place alike
// describe alike.
std::string Describe(const std::vector<CShape*>& v)
{
    std::ostringstream s;
    s.precision(17);
    for (const CShape* x : v) {
        if (const auto* l = dynamic_cast<const CLineDisp*>(x)) {
            s << "line " << l->m_line.start.x << " " << l->m_line.start.y << " " << l->m_line.end.x << " "
              << l->m_line.end.y;
        } else if (const auto* c = dynamic_cast<const CCircleDisp*>(x)) {
            s << "circle " << c->m_circle.Center().x << " " << c->m_circle.Center().y << " "
              << c->m_circle.Radius();
        } else if (const auto* a = dynamic_cast<const CArcDisp*>(x)) {
            s << "arc " << a->m_arc.Center().x << " " << a->m_arc.Center().y << " " << a->m_arc.Radius()
              << " " << a->m_arc.StartAngle() << " " << a->m_arc.EndAngle();
        } else if (const auto* e = dynamic_cast<const CEllipseDisp*>(x)) {
            s << "ellipse " << e->m_ellipse.Center().x << " " << e->m_ellipse.Center().y << " "
              << e->m_ellipse.Width() << " " << e->m_ellipse.Height() << " " << e->m_ellipse.Angle();
        } else if (const auto* p = dynamic_cast<const CPolyDisp*>(x)) {
            s << "poly " << p->m_bClosed;
            for (const CPt2D<double>& q : p->m_poly.VtxVec()) s << " " << q.x << " " << q.y;
            for (const double b : p->m_vBulge) s << " b" << b;
        } else if (const auto* t = dynamic_cast<const CTextDisp*>(x)) {
            s << "text " << t->m_strText.ToUTF8().data() << " " << t->m_ptRef.x << " " << t->m_ptRef.y << " "
              << t->m_rcText.angle << " " << t->m_nHorAlign << " " << t->m_nVerAlign << " "
              << t->m_font.pointSize;
        } else {
            s << "other";
        }
        s << " layer " << x->m_nLayer << "\n";
    }
    return s.str();
}

bool HaveEzdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

class DxfPlacement : public dxftest::DrawingTest {
protected:
    // Reads text; what the reader said goes to *err.
    bool Read(const std::string& text, Shapes* out, std::string* err, bool connect = false,
              bool close = false)
    {
        testing::internal::CaptureStderr();
        const bool ok = reader.Read(Write(text, "a.dxf").c_str(), connect, close, false, false, &out->v);
        *err = testing::internal::GetCapturedStderr();
        return ok;
    }
    // What ezdxf draws of the file, entity by entity; the extents last.
    std::vector<Box> Ezdxf(const std::string& name)
    {
        std::istringstream in(ShellOutput("/usr/bin/python3 " + std::string(VOQ_TEST_DATA_DIR) +
                                          "/ezdxf_drawn.py drawn '" + S(name) + "'"));
        std::vector<Box> boxes;
        Box b;
        while (in >> b.type >> b.x0 >> b.y0 >> b.x1 >> b.y1) boxes.push_back(b);
        return boxes;
    }
    // Every shape ezdxf draws (texts aside: its letters are not ours) has
    // one of ours in its place, and no shape of ours is left over.
    void ExpectAsEzdxf(const std::string& text, const Shapes& s, const std::string& what)
    {
        if (!HaveEzdxf()) return;
        Write(text, "ezdxf.dxf");
        std::vector<Box> theirs = Ezdxf("ezdxf.dxf");
        ASSERT_FALSE(theirs.empty()) << what;
        theirs.pop_back(); // extents
        std::vector<Box> ours;
        for (const CShape* x : s.v)
            if (!dynamic_cast<const CTextDisp*>(x)) ours.push_back(BoxOf(*x));
        theirs.erase(std::remove_if(theirs.begin(), theirs.end(),
                                    [](const Box& b) { return b.type == "TEXT" || b.type == "ATTRIB"; }),
                     theirs.end());
        EXPECT_EQ(ours.size(), theirs.size()) << what;
        for (const Box& t : theirs) {
            const double tol = 1e-3 * (1 + std::max(t.x1 - t.x0, t.y1 - t.y0));
            const auto hit = std::find_if(ours.begin(), ours.end(), [&](const Box& o) {
                return std::fabs(o.x0 - t.x0) < tol && std::fabs(o.y0 - t.y0) < tol &&
                       std::fabs(o.x1 - t.x1) < tol && std::fabs(o.y1 - t.y1) < tol;
            });
            EXPECT_TRUE(hit != ours.end()) << what << ": nothing of ours where ezdxf draws " << Show(t);
            if (hit != ours.end()) ours.erase(hit);
        }
        for (const Box& o : ours) ADD_FAILURE() << what << ": ezdxf draws nothing where we draw " << Show(o);
    }
    CDxf reader;
};

} // namespace

// A block may insert one defined after it, and the drawing may insert blocks
// of a BLOCKS section that follows it: each is placed as in the file's usual
// order, base points, joining and closing included.
TEST_F(DxfPlacement, BlocksPlaceWhateverTheirOrder)
{
    // OUTER (base point 5, 5) holds two sides of a square and INNER, the
    // other two; the drawing inserts OUTER twice.
    const std::string inner =
        "0 BLOCK|2 INNER|10 0|20 0|0 LINE|10 10|20 10|11 0|21 10|0 LINE|10 0|20 10|11 0|21 "
        "0|0 ENDBLK";
    const std::string outer =
        "0 BLOCK|2 OUTER|10 5|20 5|0 LINE|10 0|20 0|11 10|21 0|0 LINE|10 10|20 0|11 10|21 "
        "10|0 INSERT|2 INNER|10 0|20 0|0 ENDBLK";
    const std::string entities =
        Entities(G("0 INSERT|2 OUTER|10 100|20 0|0 INSERT|2 OUTER|10 0|20 50|50 90"));
    const std::string usual = Blocks(inner + "|" + outer) + entities;
    const struct {
        const char* what;
        std::string text;
    } orders[] = {
        {"a block inserting one defined after it", Blocks(outer + "|" + inner) + entities},
        {"the entities before the blocks",
         G("0 SECTION|2 ENTITIES|0 INSERT|2 OUTER|10 100|20 0|0 INSERT|2 OUTER|10 0|20 50|50 90|0 ENDSEC") +
             Blocks(outer + "|" + inner) + G("0 EOF")},
    };
    for (const int options : {0, 3}) {
        const bool joined = options != 0;
        Shapes want;
        std::string err;
        ASSERT_TRUE(Read(usual, &want, &err, joined, joined));
        EXPECT_EQ(err, "");
        // Joined and closed in the block: one square a copy; else 4 lines.
        ASSERT_EQ(want.v.size(), joined ? 2u : 8u);
        if (joined) {
            const auto* p = want.At<CPolyDisp>(0);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->m_bClosed);
            const Box b = BoxOf(*p);
            // Moved by the base point (-5, -5), then to the insert's point.
            EXPECT_EQ(b.x0, 95);
            EXPECT_EQ(b.y0, -5);
            EXPECT_EQ(b.x1, 105);
            EXPECT_EQ(b.y1, 5);
        } else {
            ExpectAsEzdxf(usual, want, "usual order");
        }
        for (const auto& o : orders) {
            Shapes s;
            EXPECT_TRUE(Read(o.text, &s, &err, joined, joined)) << o.what;
            EXPECT_EQ(err, "") << o.what;
            EXPECT_EQ(Describe(s.v), Describe(want.v)) << o.what << " options " << options;
            if (!joined) ExpectAsEzdxf(o.text, s, o.what);
        }
    }
}

// Inserts of blocks that are nowhere defined, or that would hold
// themselves, are passed over and said by name; a block that holds nothing
// the reader takes is inserted as nothing, without a word of its own.
TEST_F(DxfPlacement, MissingAndCyclicBlocksArePassedOverByName)
{
    const std::string line = "0 LINE|10 0|20 0|11 1|21 0";
    const struct {
        const char* what;
        std::string text;
        size_t lines;
        const char* err;
    } cases[] = {
        {"missing",
         Blocks("0 BLOCK|2 E|0 POINT|10 1|20 1|0 ENDBLK") +
             Entities(G("0 INSERT|2 NOPE|0 INSERT|2 GONE|0 INSERT|2 NOPE|0 INSERT|2 E|" + line)),
         1,
         "[CDxf::Read] Passed over: 1 POINT, 1 INSERT of missing block \"GONE\", 2 INSERT of missing block "
         "\"NOPE\".\n"},
        // Inside a block, said once however often the block is inserted.
        {"missing inside",
         Blocks("0 BLOCK|2 B|" + line + "|0 INSERT|2 NOPE|0 ENDBLK") +
             Entities(G("0 INSERT|2 B|0 INSERT|2 B")),
         2, "[CDxf::Read] Passed over: 1 INSERT of missing block \"NOPE\".\n"},
        {"itself", Blocks("0 BLOCK|2 S|0 INSERT|2 S|" + line + "|0 ENDBLK") + Entities(G("0 INSERT|2 S")), 1,
         "[CDxf::Read] Passed over: 1 INSERT of a block into itself.\n"},
        {"each other",
         Blocks("0 BLOCK|2 A|" + line + "|0 INSERT|2 B|0 ENDBLK|0 BLOCK|2 B|" + line +
                "|0 INSERT|2 A|0 ENDBLK") +
             Entities(G("0 INSERT|2 A|0 INSERT|2 B")),
         3, "[CDxf::Read] Passed over: 1 INSERT of a block into itself.\n"},
        // A block that only inserts a missing one holds nothing either.
        {"only missing", Blocks("0 BLOCK|2 O|0 INSERT|2 NOPE|0 ENDBLK") + Entities(G("0 INSERT|2 O|" + line)),
         1, "[CDxf::Read] Passed over: 1 INSERT of missing block \"NOPE\".\n"},
    };
    for (const auto& c : cases) {
        Shapes s;
        std::string err;
        EXPECT_TRUE(Read(c.text, &s, &err)) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
        EXPECT_EQ(s.v.size(), c.lines) << c.what;
        for (const CShape* x : s.v) EXPECT_NE(dynamic_cast<const CLineDisp*>(x), nullptr) << c.what;
    }
    // Names beyond a dozen are summed up, long ones cut.
    std::string many = "0 INSERT|2 " + std::string(40, 'Z') + "|";
    for (int k = 0; k < 14; ++k) many += "0 INSERT|2 M" + std::to_string(k + 10) + "|";
    Shapes s;
    std::string err;
    EXPECT_TRUE(Read(Entities(G(many + line)), &s, &err));
    EXPECT_EQ(err.rfind("[CDxf::Read] Passed over: 1 INSERT of missing block \"M10\", ", 0), 0u) << err;
    EXPECT_NE(err.find(", 1 INSERT of missing block \"M20\", 1 INSERT of missing block \"" +
                       std::string(32, 'Z') + "...\", 3 INSERT of other missing blocks.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("M21"), std::string::npos) << err;
    // The reader's layer and block tables hold only blocks with shapes.
    s.Clear();
    ASSERT_TRUE(Read(cases[4].text, &s, &err));
    EXPECT_TRUE(reader.m_vBlock.empty());
}

// A chain of blocks, each inserting the next one defined after it, as deep
// as the file likes, is placed without a stack as deep; a chain that
// doubles at every level is refused by the insert budget, and one closed
// into a cycle ends.
TEST_F(DxfPlacement, DeepChainsOfBlocksEnd)
{
    const int depth = 100000;
    std::string chain = "0 SECTION|2 BLOCKS|";
    for (int k = 0; k < depth; ++k)
        chain += "0 BLOCK|2 B" + std::to_string(k) + "|0 INSERT|2 B" + std::to_string(k + 1) + "|0 ENDBLK|";
    const std::string end = "0 BLOCK|2 B" + std::to_string(depth) + "|0 LINE|10 0|20 0|11 1|21 0|";
    const std::string insert = Entities(G("0 INSERT|2 B0|10 5|20 0"));
    const struct {
        const char* what;
        std::string text;
        bool ok;
        const char* err;
    } cases[] = {
        {"chain", G(chain + end + "0 ENDBLK|0 ENDSEC") + insert, true, ""},
        {"cycle", G(chain + end + "0 INSERT|2 B0|0 ENDBLK|0 ENDSEC") + insert, true,
         "[CDxf::Read] Passed over: 1 INSERT of a block into itself.\n"},
        {"doubling",
         [] {
             std::string b = "0 SECTION|2 BLOCKS|";
             for (int k = 0; k < 40; ++k)
                 b += "0 BLOCK|2 D" + std::to_string(k) + "|0 INSERT|2 D" + std::to_string(k + 1) +
                      "|0 INSERT|2 D" + std::to_string(k + 1) + "|0 ENDBLK|";
             return G(b + "0 BLOCK|2 D40|0 LINE|10 0|20 0|11 1|21 0|0 ENDBLK|0 ENDSEC") +
                    Entities(G("0 INSERT|2 D0"));
         }(),
         false, "[CDxf::Read] Too many entities: the inserts would copy more shapes than the limit.\n"},
    };
    for (const auto& c : cases) {
        Shapes s;
        std::string err;
        EXPECT_EQ(Read(c.text, &s, &err), c.ok) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
        if (!c.ok) continue;
        ASSERT_EQ(s.v.size(), 1u) << c.what;
        EXPECT_EQ(s.At<CLineDisp>(0)->m_line.start, CPt2D<double>(5, 0)) << c.what;
    }
}

// An insert's columns and rows (groups 70, 71 and spacings 44, 45) make one
// copy a cell, spaced along the insert's own turned axes and not scaled
// with it; a direction of no spacing, or of a count below 2, holds one copy
// as other readers take it. The copies are counted before any is made.
TEST_F(DxfPlacement, InsertColumnsAndRows)
{
    const std::string circle = Blocks("0 BLOCK|2 C|0 CIRCLE|10 0|20 0|40 1|0 ENDBLK");
    const struct {
        const char* what;
        std::string groups;
        size_t copies;
        double radius;
        double rotation; // degrees
    } cases[] = {
        {"3 x 2", "70 3|71 2|44 20|45 20", 6, 1, 0},
        {"turned", "70 3|71 2|44 20|45 20|50 30", 6, 1, 30},
        {"scaled", "70 3|71 2|44 20|45 -20|41 2|42 2", 6, 2, 0},
        {"no column spacing", "70 3|71 2|44 0|45 20", 2, 1, 0},
        {"no columns", "70 0|71 2|44 20|45 20", 2, 1, 0},
        {"negative columns", "70 -2|71 2|44 20|45 20", 2, 1, 0},
    };
    for (const auto& c : cases) {
        const std::string text = circle + Entities(G("0 INSERT|2 C|10 100|20 0|" + c.groups));
        Shapes s;
        std::string err;
        ASSERT_TRUE(Read(text, &s, &err)) << c.what;
        ASSERT_EQ(s.v.size(), c.copies) << c.what;
        // Row by row, column by column.
        const size_t columns = c.copies == 6 ? 3 : 1;
        const double dy = c.groups.find("45 -20") != std::string::npos ? -20 : 20;
        const double a = c.rotation * kPi / 180;
        for (size_t k = 0; k < s.v.size(); ++k) {
            const CCircleDisp* x = s.At<CCircleDisp>(k);
            ASSERT_NE(x, nullptr) << c.what;
            const double ox = static_cast<double>(k % columns) * 20,
                         oy = static_cast<double>(k / columns) * dy;
            EXPECT_NEAR(x->m_circle.Center().x, 100 + ox * std::cos(a) - oy * std::sin(a), 1e-9)
                << c.what << k;
            EXPECT_NEAR(x->m_circle.Center().y, -(ox * std::sin(a) + oy * std::cos(a)), 1e-9) << c.what << k;
            EXPECT_EQ(x->m_circle.Radius(), c.radius) << c.what;
        }
        // ezdxf takes a count below 1 for no array at all.
        if (c.copies == 6) ExpectAsEzdxf(text, s, c.what);
    }
    // Arrays in blocks, of blocks defined after them, inserted twice.
    const std::string nested =
        Blocks("0 BLOCK|2 O|0 INSERT|2 I|70 3|71 2|44 20|45 20|10 1|20 0|0 ENDBLK|0 BLOCK|2 "
               "I|0 LINE|10 0|20 0|11 1|21 1|0 CIRCLE|10 0|20 0|40 1|0 ENDBLK") +
        Entities(G("0 INSERT|2 O|10 0|20 0|0 INSERT|2 O|10 0|20 100|50 45|70 2|71 1|44 200"));
    Shapes s;
    std::string err;
    ASSERT_TRUE(Read(nested, &s, &err));
    EXPECT_EQ(s.v.size(), 36u);
    ExpectAsEzdxf(nested, s, "nested");

    // Arrays beyond the budgets are refused at once: 32767 x 32767 copies
    // by their number, 700 x 700 copies of 1,000 points by their points.
    std::string poly = "0 LWPOLYLINE";
    for (int k = 0; k < 1000; ++k) poly += "|10 " + std::to_string(k) + "|20 " + std::to_string(k % 2);
    const std::string huge[] = {
        circle + Entities(G("0 INSERT|2 C|70 32767|71 32767|44 1|45 1")),
        Blocks("0 BLOCK|2 P|" + poly + "|0 ENDBLK") + Entities(G("0 INSERT|2 P|70 700|71 700|44 1|45 1")),
    };
    const char* steps[] = {"the inserts would copy more shapes than the limit.",
                           "the shapes read would make more points than the limit."};
    for (size_t k = 0; k < 2; ++k) {
        Shapes r;
        r.v.push_back(new CLineDisp());
        EXPECT_FALSE(Read(huge[k], &r, &err));
        EXPECT_EQ(err, "[CDxf::Read] Too many entities: " + std::string(steps[k]) + "\n");
        EXPECT_EQ(r.v.size(), 1u);
    }
}

namespace {

// Entities of every kind that takes a plane, in the plane of extrusion
// direction n (groups 210, 220, 230 when ext is empty, else the groups ext),
// at heights of their own. The major axes of the ellipses, world vectors,
// lie in the plane, and a 2D polyline's vertices at its height (ezdxf takes
// their height, CAD programs the polyline's). A header: ezdxf reads a
// drawing without one as R12, which has no LWPOLYLINE.
std::string InPlane(double nx, double ny, double nz, std::string ext = "")
{
    std::ostringstream o;
    o.precision(17);
    const auto axis = [&](double x, double y, double z, double length) {
        const double a = ny * z - nz * y, b = nz * x - nx * z, c = nx * y - ny * x;
        const double k = length / std::sqrt(a * a + b * b + c * c);
        o.str("");
        o << "11 " << a * k << "|21 " << b * k << "|31 " << c * k;
        return o.str();
    };
    const std::string major1 = axis(1, 2, 3, 4), major2 = axis(3, -1, 2, 3);
    if (ext.empty()) {
        o.str("");
        o << "210 " << nx << "|220 " << ny << "|230 " << nz;
        ext = o.str();
    }
    const std::string e = "|" + ext;
    return G("0 SECTION|2 HEADER|9 $ACADVER|1 AC1015|0 ENDSEC") +
           Blocks(
               "0 BLOCK|2 B|10 0|20 0|0 CIRCLE|10 3|20 0|40 1|0 ARC|10 0|20 0|40 1|50 0|51 90|0 LINE|10 0|20 "
               "0|11 2|21 1|0 LWPOLYLINE|100 AcDbEntity|100 AcDbPolyline|90 2|10 0|20 -2|42 0.4|10 3|20 -2|0 "
               "ENDBLK") +
           Entities(
               G("0 CIRCLE|10 10|20 0|30 4|40 1" + e + "|0 ARC|10 10|20 5|40 1|50 0|51 90" + e +
                 "|0 ARC|10 -3|20 2|30 -2|40 2|50 200|51 30" + e +
                 "|0 LWPOLYLINE|100 AcDbEntity|100 AcDbPolyline|90 4|38 3|70 1|10 0|20 0|42 1|10 10|20 0|10 "
                 "10|20 8|42 -0.3|10 0|20 8" +
                 e + "|0 POLYLINE|66 1|10 0|20 0|30 2|70 0" + e +
                 "|0 VERTEX|10 1|20 1|30 2|42 0.5|0 VERTEX|10 6|20 2|30 2|0 VERTEX|10 4|20 7|30 2|0 SEQEND" +
                 "|0 ELLIPSE|10 20|20 3|30 1|" + major1 + "|40 0.5|41 0.3|42 2.5" + e +
                 "|0 ELLIPSE|10 -20|20 3|" + major2 + "|40 0.4|41 0|42 6.283185307179586" + e +
                 "|0 INSERT|2 B|10 30|20 -10|30 1|50 30" + e + "|0 INSERT|2 B|10 -30|20 -10|41 2|42 0.5" + e +
                 "|0 INSERT|2 B|10 0|20 -30|70 2|71 2|44 8|45 6|50 15" + e));
}

} // namespace

// Entities whose extrusion direction is not +z lie in a plane of their own
// and are drawn where it puts them: mirrored (0, 0, -1), which CAD programs
// write for a mirrored shape, keeps circles and arcs; a tilted plane shows a
// circle as an ellipse and an arc as its points. Shape by shape as ezdxf
// draws them; the circle of centre (10, 0) and the arc of centre (10, 5)
// from 0 to 90 degrees, mirrored, lie about x = -10.
TEST_F(DxfPlacement, EntitiesLieInTheirPlane)
{
    Shapes s;
    std::string err;
    const std::string mirrored =
        Entities(G("0 CIRCLE|10 10|20 0|40 1|210 0|220 0|230 -1|0 ARC|10 10|20 5|40 1|50 0|51 90|210 0|220 "
                   "0|230 -1"));
    ASSERT_TRUE(Read(mirrored, &s, &err));
    ASSERT_EQ(s.v.size(), 2u);
    ASSERT_NE(s.At<CCircleDisp>(0), nullptr);
    EXPECT_EQ(s.At<CCircleDisp>(0)->m_circle.Center(), CPt2D<double>(-10, 0));
    ASSERT_NE(s.At<CArcDisp>(1), nullptr);
    const Box arc = BoxOf(*s.v[1]);
    EXPECT_NEAR(arc.x0, -11, 1e-12);
    EXPECT_NEAR(arc.x1, -10, 1e-12);
    EXPECT_NEAR(arc.y0, 5, 1e-12);
    EXPECT_NEAR(arc.y1, 6, 1e-12);

    const double t = std::sqrt(1 - 0.34);
    const struct {
        const char* what;
        double n[3];
        bool conformal; // circles stay circles
    } planes[] = {
        {"mirrored", {0, 0, -1}, true},           {"mirrored, not of unit length", {0, 0, -0.25}, true},
        {"tilted", {0.5, 0.3, t}, false},         {"tilted and mirrored", {-0.3, 0.2, -0.9}, false},
        {"near the z axis", {0.01, 0, 1}, false}, {"on its side", {0, -1, 0}, false},
    };
    for (const auto& p : planes) {
        s.Clear();
        const std::string text = InPlane(p.n[0], p.n[1], p.n[2]);
        ASSERT_TRUE(Read(text, &s, &err)) << p.what;
        EXPECT_EQ(err, "") << p.what;
        size_t circles = 0, ellipses = 0;
        for (const CShape* x : s.v) {
            circles += dynamic_cast<const CCircleDisp*>(x) != nullptr;
            ellipses += dynamic_cast<const CEllipseDisp*>(x) != nullptr;
        }
        // A circle, one in the first insert and 4 in the array; the
        // ellipse, and the circle of the insert of unequal scales.
        EXPECT_EQ(circles, p.conformal ? 6u : 0u) << p.what;
        EXPECT_EQ(ellipses, p.conformal ? 2u : 8u) << p.what;
        ExpectAsEzdxf(text, s, p.what);
    }
}

// +z, given or not, of any length, and a direction of no length leave every
// shape exactly as read without one; so do the heights a plane would take.
TEST_F(DxfPlacement, PlaneOfTheDrawingChangesNothing)
{
    Shapes plain;
    std::string err;
    ASSERT_TRUE(Read(InPlane(0, 0, 1, "999 none"), &plain, &err));
    const std::string want = Describe(plain.v);
    for (const char* ext : {"210 0|220 0|230 1", "210 0|220 0|230 7", "210 0|220 0|230 0",
                            "210 nan|220 0|230 1", "210 -0|220 -0|230 1e-300"}) {
        Shapes s;
        ASSERT_TRUE(Read(InPlane(0, 0, 1, ext), &s, &err)) << ext;
        EXPECT_EQ(Describe(s.v), want) << ext;
    }
    // A 3D polyline's vertices are world points.
    Shapes p3;
    ASSERT_TRUE(Read(Entities(G("0 POLYLINE|66 1|70 8|210 0|220 0|230 -1|0 VERTEX|70 32|10 1|20 1|30 5|0 "
                                "VERTEX|70 32|10 6|20 2|30 5|0 SEQEND")),
                     &p3, &err));
    ASSERT_NE(p3.At<CPolyDisp>(0), nullptr);
    EXPECT_EQ(p3.At<CPolyDisp>(0)->m_poly.VtxVec()[0], CPt2D<double>(1, -1));
}

// A direction off +z or -z by rounding alone (CAD programs write 6e-17 for
// the cosine of a right angle) is that plane: circles, arcs and the arcs of
// polylines keep their kind, and every shape lies where it lies in the plane
// it rounds to.
TEST_F(DxfPlacement, PlanesOffTheAxisByRoundingKeepTheirCurves)
{
    const struct {
        const char* ext;
        double nz; // the plane it rounds to
    } cases[] = {
        {"210 6.123233995736766e-17|220 0|230 1", 1},
        {"210 1e-10|220 -3e-11|230 1", 1},
        {"210 -1.2246467991473532e-16|220 0|230 -1", -1},
        {"210 1e-12|220 3e-13|230 -2", -1},
    };
    for (const auto& c : cases) {
        Shapes exact, s;
        std::string err;
        ASSERT_TRUE(Read(InPlane(0, 0, c.nz), &exact, &err)) << c.ext;
        ASSERT_TRUE(Read(InPlane(0, 0, c.nz, c.ext), &s, &err)) << c.ext;
        ASSERT_EQ(s.v.size(), exact.v.size()) << c.ext;
        for (size_t k = 0; k < s.v.size(); ++k) {
            EXPECT_EQ(typeid(*s.v[k]).name(), typeid(*exact.v[k]).name()) << c.ext << " shape " << k;
            const Box a = BoxOf(*s.v[k]), b = BoxOf(*exact.v[k]);
            EXPECT_NEAR(a.x0, b.x0, 1e-9) << c.ext << " shape " << k;
            EXPECT_NEAR(a.y0, b.y0, 1e-9) << c.ext << " shape " << k;
            EXPECT_NEAR(a.x1, b.x1, 1e-9) << c.ext << " shape " << k;
            EXPECT_NEAR(a.y1, b.y1, 1e-9) << c.ext << " shape " << k;
            const auto* p = exact.At<CPolyDisp>(k);
            if (p && s.At<CPolyDisp>(k)) {
                EXPECT_EQ(s.At<CPolyDisp>(k)->m_vBulge.size(), p->m_vBulge.size()) << c.ext << " shape " << k;
            }
        }
    }
}

// A mirrored label keeps its letters readable: it is drawn over the place
// the mirrored label takes, read from its end or on the other side of its
// baseline, whether the mirror is its plane's or an insert's negative scale
// (which turned it half a turn onto the other side of its point).
TEST_F(DxfPlacement, MirroredLabelsReadOverTheirPlace)
{
    const struct {
        const char* what;
        int rotation;      // degrees, of the label
        std::string text;  // the label in its mirror
        int angle;         // degrees, as drawn
        bool flipX, flipY; // the mirror image of the label
    } cases[] = {
        {"plane", 0, Entities(G("0 TEXT|10 10|20 0|40 10|1 Mirror|210 0|220 0|230 -1")), 0, true, false},
        {"turned in its plane", 30, Entities(G("0 TEXT|10 10|20 0|40 10|1 Mirror|50 30|210 0|220 0|230 -1")),
         -30, true, false},
        {"insert", 0,
         Blocks("0 BLOCK|2 T|0 TEXT|10 10|20 0|40 10|1 Mirror|0 ENDBLK") + Entities(G("0 INSERT|2 T|41 -1")),
         0, true, false},
        {"insert's plane", 0,
         Blocks("0 BLOCK|2 T|0 TEXT|10 10|20 0|40 10|1 Mirror|0 ENDBLK") +
             Entities(G("0 INSERT|2 T|210 0|220 0|230 -1")),
         0, true, false},
        {"upside down", 0,
         Blocks("0 BLOCK|2 T|0 TEXT|10 10|20 0|40 10|1 Mirror|0 ENDBLK") +
             Entities(G("0 INSERT|2 T|41 1|42 -1")),
         0, false, true},
        {"turned half", 0,
         Blocks("0 BLOCK|2 T|0 TEXT|10 10|20 0|40 10|1 Mirror|0 ENDBLK") +
             Entities(G("0 INSERT|2 T|41 -1|42 -1")),
         180, true, true},
    };
    for (const auto& c : cases) {
        Shapes plain, s;
        std::string err;
        ASSERT_TRUE(Read(Entities(G("0 TEXT|10 10|20 0|40 10|1 Mirror|50 " + std::to_string(c.rotation))),
                         &plain, &err));
        const auto* p = plain.At<CTextDisp>(0);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(Read(c.text, &s, &err)) << c.what;
        const auto* x = s.At<CTextDisp>(0);
        ASSERT_NE(x, nullptr) << c.what;
        EXPECT_NEAR(std::remainder(x->m_rcText.angle - c.angle * kPi / 180, 2 * kPi), 0, 1e-12) << c.what;
        EXPECT_EQ(x->m_font.pointSize, p->m_font.pointSize) << c.what;
        // The box's centre over the mirror image of the label's (a label
        // turned from 0 is half a descent wider).
        const CPt2D<double> want(c.flipX ? -p->m_rcText.center.x : p->m_rcText.center.x,
                                 c.flipY ? -p->m_rcText.center.y : p->m_rcText.center.y);
        EXPECT_LT(Distance(x->m_rcText.center, want), x->m_dHalfDescent + 1e-9)
            << c.what << ": " << x->m_rcText.center.x << " " << x->m_rcText.center.y << " / " << want.x << " "
            << want.y;
    }
}

// What SaveDXF writes of shapes read from other planes has, read by ezdxf,
// the extents ezdxf finds in the drawing read.
TEST_F(DxfPlacement, WrittenBackAsEzdxfDrawsThem)
{
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    for (const double ext : {-1.0, 0.8, -0.9}) {
        Write(InPlane(ext == -1 ? 0 : 0.5, ext == -1 ? 0 : 0.3, ext), "plane.dxf");
        const std::vector<Box> orig = Ezdxf("plane.dxf");
        CDispMgr m;
        ASSERT_TRUE(m.OpenDXF(W("plane.dxf").c_str(), false, false, false, false)) << ext;
        ASSERT_TRUE(m.SaveDXF(W("back.dxf").c_str())) << ext;
        const std::vector<Box> back = Ezdxf("back.dxf");
        ASSERT_FALSE(orig.empty() || back.empty()) << ext;
        const Box& a = orig.back();
        const Box& b = back.back();
        // Curves written as their points lie within 1 - cos(0.5 degree).
        EXPECT_NEAR(b.x1 - b.x0, a.x1 - a.x0, 1e-2) << ext << ": " << Show(a) << " / " << Show(b);
        EXPECT_NEAR(b.y1 - b.y0, a.y1 - a.y0, 1e-2) << ext << ": " << Show(a) << " / " << Show(b);
    }
}
