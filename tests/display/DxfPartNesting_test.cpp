// Closed outlines of a drawing nested into parts: a loop that lies inside
// another up to the rounding of its coordinates is its hole, however the
// drawing is turned, mirrored or moved, and the solids saved from the parts
// hold the right volume.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "display/DrawingFixture.h"
#include "voq/display/DispMgr.h"
#include "voq/shape/Part.h"
#include "voq/shape/RingDisp.h"

using namespace VOQ;

namespace {

constexpr double kPi = 3.141592653589793;

using Loop = std::vector<CPt2D<double>>;

// Loops drawn on one layer and what they make: the parts, their holes and
// their area in all. Every family but the first is drawn about a square of
// side 100 at the origin.
struct SFamily {
    const char* name;
    std::vector<Loop> loops;
    int parts, holes;
    double area;
};

Loop Box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

std::vector<SFamily> Families()
{
    const Loop outline = Box(0, 0, 100, 100);
    // Every other square of an 11 x 11 board, those at its corners among
    // them: squares that touch at corners and the outline's sides.
    std::vector<Loop> board{outline};
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j)
            if ((i + j) % 2 == 0)
                board.push_back(
                    Box(i * 100 / 11.0, j * 100 / 11.0, (i + 1) * 100 / 11.0, (j + 1) * 100 / 11.0));
    return {
        // As reported: the outline turned, a notch of 20 x 10 on its side.
        {"notch",
         {{{0, 0},
           {85.95029002003717, 51.11308683176451},
           {34.83720318827266, 137.06337685180168},
           {-51.11308683176451, 85.95029002003717}},
          {{17.190058004007437, 10.222617366352901},
           {34.38011600801487, 20.445234732705803},
           {29.268807324838424, 29.04026373470952},
           {12.078749320830987, 18.81764636835662}}},
         1,
         1,
         10000 - 200},
        {"three notches",
         {outline, Box(10, 0, 20, 10), Box(40, 0, 55, 10), Box(70, 0, 80, 10)},
         1,
         3,
         10000 - 350},
        // Two squares touching at a corner, each touching two sides: holes
        // of the outline, not of each other.
        {"2x2 checkerboard", {outline, Box(0, 0, 50, 50), Box(50, 50, 100, 100)}, 1, 2, 5000},
        // A part inside a notch, on the side the notch and the outline share.
        {"island in a notch", {outline, Box(20, 0, 60, 30), Box(30, 0, 40, 10)}, 2, 1, 10000 - 1200 + 100},
        // Touching from outside, along a side: apart.
        {"side by side", {outline, Box(100, 20, 150, 60)}, 2, 0, 10000 + 2000},
        // The outline again from another corner with a point inside a side:
        // no copy as drawn, one up to rounding; it bounds the part once.
        {"drawn twice", {outline, {{100, 100}, {0, 100}, {0, 0}, {60, 0}, {100, 0}}}, 1, 0, 10000},
        {"11x11 checkerboard", board, 1, 61, 10000.0 * 60 / 121},
    };
}

// The loops as LWPOLYLINEs of a DXF, turned by deg degrees about the origin
// after mirroring (x to -x) when mirror is set, then moved by (dx, dy).
std::string Dxf(const std::vector<Loop>& loops, double deg, bool mirror, double dx, double dy)
{
    const double c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
    std::ostringstream out;
    out.precision(17);
    out << "0\nSECTION\n2\nENTITIES\n";
    for (const Loop& l : loops) {
        out << "0\nLWPOLYLINE\n8\n0\n90\n" << l.size() << "\n70\n1\n";
        for (const CPt2D<double>& p : l) {
            const double x = mirror ? -p.x : p.x;
            out << "10\n" << c * x - s * p.y + dx << "\n20\n" << s * x + c * p.y + dy << "\n";
        }
    }
    out << "0\nENDSEC\n0\nEOF\n";
    return out.str();
}

// The volume of a binary STL, taken about its first vertex; NaN when it
// cannot be read.
double StlVolume(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 84) return NAN;
    uint32_t n;
    std::memcpy(&n, b.data() + 80, 4);
    if (b.size() != 84 + 50 * static_cast<size_t>(n)) return NAN;
    double v = 0, o[3] = {0, 0, 0};
    for (uint32_t t = 0; t < n; ++t) {
        double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) {
                float f;
                std::memcpy(&f, b.data() + 84 + 50 * static_cast<size_t>(t) + 12 + 12 * k + 4 * j, 4);
                p[k][j] = f;
            }
        if (t == 0)
            for (int j = 0; j < 3; ++j) o[j] = p[0][j];
        for (auto& q : p)
            for (int j = 0; j < 3; ++j) q[j] -= o[j];
        v += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
             p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
             p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
    }
    return v / 6;
}

class DxfPartNesting : public dxftest::DrawingTest {};

} // namespace

// Each family turned through 60 angles, plain, mirrored and moved far from
// the origin by turns: the parts, holes and area it makes; saved 3 thick,
// the solids hold the area times 3. As read before, a loop on a side fell
// inside or outside as its points rounded: at most angles the notches and
// squares became parts of their own, and a copy a part of its own.
TEST_F(DxfPartNesting, LoopsOnTheSidesOfTurnedOutlinesAreHoles)
{
    struct SPlace {
        const char* name;
        bool mirror;
        double dx, dy;
    } places[] = {{"plain", false, 0, 0}, {"mirrored", true, 0, 0}, {"far", false, 1e5, -7e4}};
    for (const SFamily& f : Families()) {
        for (int k = 0; k < 60; ++k) {
            const SPlace& at = places[k % 3];
            const double deg = 6 * k + 0.25 * (k % 4);
            SCOPED_TRACE(std::string(f.name) + " " + at.name + " at " + std::to_string(deg));
            const std::wstring path = Write(Dxf(f.loops, deg, at.mirror, at.dx, at.dy), "parts.dxf");
            CDispMgr m;
            ASSERT_TRUE(m.OpenDXF(path.c_str(), true, true, true, false));
            int holes = 0;
            double area = 0;
            for (int i = 0; i < m.Count(); ++i)
                if (const auto* part = dynamic_cast<const CPart*>(m.GetPtr(i)))
                    if (const auto* r = dynamic_cast<const CRingDisp*>(part->m_vShape.at(0))) {
                        holes += r->m_ring.CountIRim();
                        area += r->m_ring.Area();
                    }
            EXPECT_EQ(m.Count(), f.parts);
            EXPECT_EQ(holes, f.holes);
            EXPECT_NEAR(area, f.area, 1e-6 * f.area);
            // The solids of a few turns in each place (the board's take long).
            if (k % (f.holes > 10 ? 10 : 4) != 0) continue;
            ASSERT_TRUE(m.SaveSTL(W("parts.stl").c_str(), 3));
            EXPECT_NEAR(StlVolume(S("parts.stl")), 3 * f.area, 1e-4 * 3 * f.area);
        }
    }
}

// A block of one closed LWPOLYLINE whose n points alternate between (0, 0)
// and (1e6, 0), each with bulge 99 (arcs of 357.7 degrees, about 10,000
// points each once drawn: the loop runs round two circles again and again),
// inserted at x = 0 and at x = 0.001, copies up to rounding that overlap
// themselves everywhere. Placing one against the other up to rounding would
// read every near side for every side; the work bound ends it and the exact
// nesting stands: two parts of one rim each, neither a hole or a copy of the
// other. (Before, the bound was asked only after a whole placement, and a
// read took minutes.)
TEST_F(DxfPartNesting, OverlappingCopiesEndAtTheWorkBound)
{
    for (const int n : {12, 42}) {
        SCOPED_TRACE(n);
        std::ostringstream out;
        out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n0\nLWPOLYLINE\n90\n" << n << "\n70\n1\n";
        for (int k = 0; k < n; ++k) out << "10\n" << (k % 2 ? "1e6" : "0") << "\n20\n0\n42\n99\n";
        out << "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n10\n0\n20\n0\n0\nINSERT\n2\nA"
               "\n10\n"
               "0.001\n20\n0\n0\nENDSEC\n0\nEOF\n";
        const std::wstring path = Write(out.str(), "copies.dxf");
        CDispMgr m;
        ASSERT_TRUE(m.OpenDXF(path.c_str(), true, true, true, false));
        ASSERT_EQ(m.Count(), 2);
        size_t points = 0;
        for (int i = 0; i < m.Count(); ++i) {
            const auto* part = dynamic_cast<const CPart*>(m.GetPtr(i));
            ASSERT_NE(part, nullptr);
            // The region and the one polyline it was made of.
            ASSERT_EQ(part->m_vShape.size(), 2u);
            const auto* r = dynamic_cast<const CRingDisp*>(part->m_vShape[0]);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->m_ring.CountIRim(), 0);
            points += r->m_ring.ORim().size();
        }
        // The drawn arcs: each copy far more points than the work bound
        // lets a placement read whole.
        EXPECT_GT(points, 100000u * static_cast<size_t>(n) / 12);
    }
}
