// Detail drawings of machined parts read with parts: sheets of a few hundred
// and a few thousand entities (DetailDrawing.h) read with every option, as
// the part and text grouping gives them without a budget.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "display/DetailDrawing.h"
#include "support/GLFixture.h"
#include "support/TempPath.h"
#include "voq/display/Dxf.h"
#include "voq/foundation/Color.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/Part.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/TextDisp.h"

using namespace VOQ;

namespace {

enum { kConnect = 1, kClose = 2, kParts = 4, kTexts = 8 };

struct SShapes {
    std::vector<CShape*> v;
    SShapes() = default;
    SShapes(const SShapes& o)
    {
        for (const CShape* s : o.v) v.push_back(s->Clone());
    }
    SShapes& operator=(const SShapes&) = delete;
    ~SShapes()
    {
        for (CShape* s : v) delete s;
    }
};

// What a list holds: per part the classes of its members in order, the
// parts sorted; the other shapes by class.
struct SContent {
    std::vector<std::vector<std::string>> parts;
    std::map<std::string, int> loose;
    bool operator==(const SContent& o) const { return parts == o.parts && loose == o.loose; }
};

SContent Content(const std::vector<CShape*>& v)
{
    SContent c;
    for (const CShape* s : v) {
        if (const auto* part = dynamic_cast<const CPart*>(s)) {
            std::vector<std::string> members;
            for (const CShape* m : part->m_vShape) members.push_back(typeid(*m).name());
            c.parts.push_back(members);
        } else {
            ++c.loose[typeid(*s).name()];
        }
    }
    std::sort(c.parts.begin(), c.parts.end());
    return c;
}

// Closed outlines of a list as the part builder takes them.
int Outlines(const std::vector<CShape*>& v)
{
    int n = 0;
    for (const CShape* s : v) {
        const auto* p = dynamic_cast<const CPolyDisp*>(s);
        if ((p && p->m_bClosed) || typeid(*s).name() == std::string(typeid(CCircleDisp).name())) ++n;
    }
    return n;
}

} // namespace

// A sheet of a few hundred entities whose cams are splines of 4,000
// vertices inside their chamfers, and sheets of a few thousand: each pair of
// long outlines, one just inside the other, was compared edge by edge with
// every side (16 million vertex visits a pair), so that with parts the
// sheet of five views was refused as too many entities and the large ones
// too. They read with every option, the parts and texts grouped as the
// steps give them without a budget, every closed outline a member of a part.
TEST(DxfDetailDrawing, ReadsWithEveryOption)
{
    SColorTable::Initialize();
    voqtest::GLEnvironment::Get();
    const std::string file = ProcessTempPath("detail.dxf");
    const std::wstring path(file.begin(), file.end());
    struct Case {
        const char* what;
        unsigned seed;
        int views, style, camPoints;
        std::vector<int> options;
        int least, most; // entities the sheet holds
    };
    std::vector<int> every;
    for (int o = 0; o < 16; ++o) every.push_back(o);
    const int allStyles = dxftest::kDetailPolylineHoles | dxftest::kDetailGapless | dxftest::kDetailShuffled;
    const Case cases[] = {
        {"five views with cams", 1, 5, dxftest::kDetailProfiles, 4000, every, 300, 450},
        {"five views with cams, holes as polylines, shuffled",
         2,
         5,
         allStyles | dxftest::kDetailProfiles,
         4000,
         {kParts, kConnect | kClose | kParts | kTexts},
         300,
         450},
        {"forty views with cams",
         3,
         40,
         allStyles | dxftest::kDetailProfiles,
         2000,
         {kParts, kConnect | kClose | kParts | kTexts},
         2500,
         4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dxftest::SDetailDrawing d = dxftest::DetailDrawing(c.seed, c.views, c.style, 1, c.camPoints);
        EXPECT_GE(d.Entities(), c.least);
        EXPECT_LE(d.Entities(), c.most);
        std::ofstream(file, std::ios::binary) << d.dxf;
        CDxf plain;
        SShapes read;
        ASSERT_TRUE(plain.Read(path.c_str(), false, false, false, false, &read.v));
        ASSERT_EQ(read.v.size(), static_cast<size_t>(d.Entities()));
        for (const int o : c.options) {
            SCOPED_TRACE("options " + std::to_string(o));
            CDxf reader;
            SShapes got;
            testing::internal::CaptureStderr();
            const bool ok =
                reader.Read(path.c_str(), o & kConnect, o & kClose, o & kParts, o & kTexts, &got.v);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            ASSERT_TRUE(ok);
            SShapes want(read);
            if (o & kConnect) CDxf::ConnectSegment(&want.v);
            if (o & kClose) CDxf::ClosePolyline(&want.v);
            const int outlines = Outlines(want.v);
            if (o & kParts)
                CDxf::GenPartAllLayer(&want.v, reader.m_vLayer);
            else if (o & kTexts)
                CDxf::ConvertToPart(&want.v, reader.m_vLayer);
            if (o & kTexts) CDxf::GroupPartText(&want.v);
            EXPECT_TRUE(Content(got.v) == Content(want.v));
            if (!(o & kParts)) continue;
            // Every outline is a member of a part, after the region the
            // part begins with.
            int members = 0, parts = 0;
            for (const CShape* s : got.v)
                if (const auto* part = dynamic_cast<const CPart*>(s)) {
                    ++parts;
                    ASSERT_NE(dynamic_cast<const CRingDisp*>(part->m_vShape.front()), nullptr);
                    members += Outlines(part->m_vShape);
                }
            EXPECT_EQ(members, outlines);
            EXPECT_GE(parts, 4 * c.views);
        }
    }
    std::remove(file.c_str());
}

// The smallest such drawing: a circle a billion units wide, its chamfer (a
// polyline of two half-circle bulges) a thousandth inside it, both drawn
// with 10,000 points, in a square. The chamfer's test against the circle
// was paid for as 100 million vertex visits and refused; now the square
// with the circle as its hole and the chamfer's own part are read.
TEST(DxfDetailDrawing, ChamferOfAHugeCircle)
{
    SColorTable::Initialize();
    const std::string file = ProcessTempPath("chamfer.dxf");
    std::ofstream(file, std::ios::binary) << "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n10\n0\n20\n0\n40\n1e9\n0\nL"
                                             "WPOLYLINE\n70\n1\n10\n-0.999e9\n20\n0\n"
                                             "42\n1\n10\n0.999e9\n20\n0\n42\n1\n0\nLWPOLYLINE\n70\n1\n10\n-"
                                             "1e9\n20\n-1e9\n10\n1e9\n20\n-1e9\n10\n1e9\n"
                                             "20\n1e9\n10\n-1e9\n20\n1e9\n0\nENDSEC\n0\nEOF\n";
    const std::wstring path(file.begin(), file.end());
    CDxf reader;
    SShapes got;
    ASSERT_TRUE(reader.Read(path.c_str(), false, false, true, false, &got.v));
    std::remove(file.c_str());
    ASSERT_EQ(got.v.size(), 2u);
    std::vector<int> holes;
    for (const CShape* s : got.v) {
        const auto* part = dynamic_cast<const CPart*>(s);
        ASSERT_NE(part, nullptr);
        const CRing2D<double>& ring = dynamic_cast<const CRingDisp*>(part->m_vShape.front())->m_ring;
        EXPECT_GE(ring.CountVtx(), 5000);
        holes.push_back(ring.CountIRim());
    }
    std::sort(holes.begin(), holes.end());
    EXPECT_EQ(holes, (std::vector<int>{0, 1}));
}

// A perforated plate, 24 x 24 holes with a label beside each: every label
// was tested against the plate's region with all its holes (576 times
// 207,000 vertex visits), so that placing the texts was refused. The holes
// are filed by their boxes: each label reads the rim and the holes about
// it, and every label goes to the plate's part.
TEST(DxfDetailDrawing, LabelsOfAPerforatedPlate)
{
    SColorTable::Initialize();
    voqtest::GLEnvironment::Get();
    std::string groups =
        "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n70\n1\n10\n0\n20\n0\n10\n800\n20\n0\n10\n800\n20\n"
        "800\n10\n0\n20\n800\n";
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 24; ++j) {
            const std::string x = std::to_string(20 + 32 * i), y = std::to_string(20 + 32 * j);
            const std::string lx = std::to_string(27 + 32 * i), ly = std::to_string(27 + 32 * j);
            groups += "0\nCIRCLE\n10\n" + x + "\n20\n" + y + "\n40\n5\n0\nTEXT\n10\n" + lx + "\n20\n" + ly +
                      "\n40\n3\n1\nH" + std::to_string(24 * i + j) + "\n";
        }
    const std::string file = ProcessTempPath("plate.dxf");
    std::ofstream(file, std::ios::binary) << groups << "0\nENDSEC\n0\nEOF\n";
    const std::wstring path(file.begin(), file.end());
    CDxf reader;
    SShapes got;
    ASSERT_TRUE(reader.Read(path.c_str(), false, false, true, true, &got.v));
    std::remove(file.c_str());
    ASSERT_EQ(got.v.size(), 1u);
    const auto* part = dynamic_cast<const CPart*>(got.v[0]);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(dynamic_cast<const CRingDisp*>(part->m_vShape.front())->m_ring.CountIRim(), 576);
    int texts = 0;
    for (const CShape* s : part->m_vShape) texts += dynamic_cast<const CTextDisp*>(s) != nullptr;
    EXPECT_EQ(texts, 576);
}

// Labels on the edges of filed holes: at their corners, on their sides, at
// their centres, a hair outside them and on the lines between the grid's
// cells (holes of power-of-two sides at power-of-two places, two of them
// sharing a side, one a thin sliver), in a plate of ordinary size and in
// one near the largest double. Each label goes to the first part whose
// region holds it as CRing2D::PtIn says (the holes' filing skips none that
// counts), or stays loose.
TEST(DxfDetailDrawing, LabelsAtTheEdgesOfFiledHoles)
{
    SColorTable::Initialize();
    voqtest::GLEnvironment::Get();
    const auto num = [](double v) {
        char b[40];
        std::snprintf(b, sizeof b, "%.17g", v);
        return std::string(b);
    };
    const auto poly = [&](const std::vector<CPt2D<double>>& pts) {
        std::string s = "0\nLWPOLYLINE\n70\n1\n";
        for (const CPt2D<double>& p : pts) s += "10\n" + num(p.x) + "\n20\n" + num(p.y) + "\n";
        return s;
    };
    const auto square = [&](double x, double y, double w, double h) {
        return poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
    };
    for (const double side : {1024.0, 4e307}) {
        SCOPED_TRACE(side);
        std::string e =
            square(-side, -side, 2 * side, 2 * side) + square(-side / 2, -side / 2, side, side / 4);
        std::vector<CPt2D<double>> at;
        const auto labelsAbout = [&](double x, double y, double w, double h) {
            for (const double fx : {0.0, 0.5, 1.0})
                for (const double fy : {0.0, 0.5, 1.0}) at.emplace_back(x + fx * w, y + fy * h);
            at.emplace_back(std::nextafter(x, -HUGE_VAL), y + h / 2);
            at.emplace_back(x + w / 2, std::nextafter(y + h, HUGE_VAL));
            at.emplace_back(x - 1e-9 * std::fabs(x), y - 1e-9 * std::fabs(y));
        };
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                const double x = 32.0 * i, y = 32.0 * j, w = (i + j) % 3 == 0 ? 16 : 32;
                // Every third hole is as wide as its place: it shares its
                // right side with the next.
                e += square(x, y, w, 16);
                labelsAbout(x, y, w, 16);
            }
        e += poly({{300, 300}, {400, 300}, {300, 300.5}});
        labelsAbout(300, 300, 100, 0.5);
        e += poly({{500, 500}, {600, 520}, {520, 600}});
        labelsAbout(500, 500, 100, 100);
        labelsAbout(-side / 2, -side / 2, side, side / 4);
        for (const CPt2D<double>& p : at)
            e += "0\nTEXT\n10\n" + num(p.x) + "\n20\n" + num(p.y) + "\n40\n1\n1\nL\n";
        const std::string file = ProcessTempPath("edges.dxf");
        std::ofstream(file, std::ios::binary) << "0\nSECTION\n2\nENTITIES\n" << e << "0\nENDSEC\n0\nEOF\n";
        const std::wstring path(file.begin(), file.end());
        CDxf reader;
        SShapes got;
        ASSERT_TRUE(reader.Read(path.c_str(), false, false, true, true, &got.v));
        std::remove(file.c_str());
        std::vector<const CRing2D<double>*> regions;
        for (const CShape* s : got.v)
            if (const auto* part = dynamic_cast<const CPart*>(s))
                regions.push_back(&dynamic_cast<const CRingDisp*>(part->m_vShape.front())->m_ring);
        int texts = 0, filed = 0, placed = 0;
        for (const CRing2D<double>* r : regions) filed += r->CountIRim() >= 16;
        EXPECT_GE(filed, 1);
        const auto owner = [&](const CPt2D<double>& c) {
            for (size_t k = 0; k < regions.size(); ++k)
                if (regions[k]->PtIn(c) != 0) return static_cast<int>(k);
            return -1;
        };
        int k = -1;
        for (const CShape* s : got.v) {
            const auto* part = dynamic_cast<const CPart*>(s);
            if (part) ++k;
            for (const CShape* m : part ? part->m_vShape : std::vector<CShape*>{const_cast<CShape*>(s)})
                if (const auto* t = dynamic_cast<const CTextDisp*>(m)) {
                    ++texts;
                    placed += part != nullptr;
                    EXPECT_EQ(owner(t->Center()), part ? k : -1) << t->Center().x << " " << t->Center().y;
                }
        }
        EXPECT_EQ(texts, static_cast<int>(at.size()));
        EXPECT_GT(placed, 0);
    }
}
