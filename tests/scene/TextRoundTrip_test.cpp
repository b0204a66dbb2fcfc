// Every text writer of model and drawing coordinates, with random values over
// several seeds and magnitudes: the file read back gives each value bit for
// bit (through our reader, or a plain C-library parse where a peer reads it).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PlotDoc.h"
#include "ShapeDoc.h"
#include "voq/display/DispMgr.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/ObjReader.h"
#include "voq/foundation/Color.h"
#include "voq/foundation/Token.h"
#include "voq/scene/GlShape.h"
#include "voq/scene/HeightMap.h"
#include "voq/scene/Plate.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/PtDisp.h"

using namespace VOQ;
using shapetest::TempPath;
using P3 = CPt3D<float>;

namespace {

using Check = ::testing::AssertionResult;

// Compares the four bytes of each float rather than using ==, so +0 and -0 count as different and
// a NaN matches only an identical bit pattern; the failure names the list and index and prints
// both values.
Check Same(float a, float b, const char* what, size_t i)
{
    if (std::memcmp(&a, &b, 4) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " " << i << ": wrote " << a << ", read " << b;
}

// The same bit-for-bit comparison for doubles, over all eight bytes.
Check Same(double a, double b, const char* what, size_t i)
{
    if (std::memcmp(&a, &b, 8) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " " << i << ": wrote " << a << ", read " << b;
}

// A size mismatch is reported before any element is looked at; otherwise the first element whose
// bits differ ends the check, so a failure message names only one index.
template <class T> Check SameList(const std::vector<T>& a, const std::vector<T>& b, const char* what)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << what << ": " << a.size() << " values, read " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const Check c = Same(a[i], b[i], what, i);
        if (!c) return c;
    }
    return ::testing::AssertionSuccess();
}

// Lays the points out as x0, y0, z0, x1, ... so that point lists can be compared with flat value
// lists.
std::vector<float> Flat(const std::vector<P3>& pts)
{
    std::vector<float> v;
    for (const P3& p : pts) v.insert(v.end(), {p.x, p.y, p.z});
    return v;
}

// Runs the writer on a binary stream with the classic locale, so numbers use '.' whatever the
// global locale is and line ends are not translated; the inner scope closes the stream so all
// output is flushed before the bytes are read back.
template <class W> std::string Written(W&& write)
{
    TempPath path(".txt");
    {
        std::ofstream os(path.Path(), std::ios::binary);
        os.imbue(std::locale::classic());
        write(os);
    }
    return path.Bytes();
}

// The values of the given DXF group codes, in file order, as a peer parses
// them (C library conversion); only those of the named entities when given.
std::vector<double> DxfValues(const std::string& dxf, std::initializer_list<int> codes,
                              std::initializer_list<const char*> entities = {})
{
    std::istringstream in(dxf);
    std::string code, value, entity;
    std::vector<double> out;
    while (std::getline(in, code) && std::getline(in, value)) {
        const int c = std::atoi(code.c_str());
        if (c == 0) entity = value;
        bool take = entities.size() == 0;
        for (const char* e : entities) take = take || entity == e;
        // Values are pushed in file order, not in the order the codes are listed, so each point's
        // coordinates come out as the file gives them.
        for (int k : codes)
            if (take && c == k) out.push_back(std::strtod(value.c_str(), nullptr));
    }
    return out;
}

// Whether every point read is one of the given points, bit for bit.
Check AllAmong(const std::vector<float>& read, const std::vector<P3>& pts)
{
    // Each expected point is stored as its three raw 32-bit patterns, so membership means exact
    // bit equality; the 12-byte copy takes P3 to be exactly its three floats.
    std::set<std::array<uint32_t, 3>> known;
    for (const P3& p : pts) {
        std::array<uint32_t, 3> b;
        std::memcpy(b.data(), &p, 12);
        known.insert(b);
    }
    // An empty read, or one that is not whole triples, fails at once; order and repeats are not
    // checked, only that every triple read is some written point.
    if (read.empty() || read.size() % 3 != 0)
        return ::testing::AssertionFailure() << read.size() << " values";
    for (size_t k = 0; k < read.size(); k += 3) {
        std::array<uint32_t, 3> b;
        std::memcpy(b.data(), &read[k], 12);
        if (!known.count(b))
            return ::testing::AssertionFailure() << "point " << k / 3 << " (" << read[k] << ", "
                                                 << read[k + 1] << ", " << read[k + 2] << ") is none written";
    }
    return ::testing::AssertionSuccess();
}

// Narrows the doubles parsed from text to float so they can be compared bit for bit with the float
// values that were written.
std::vector<float> Floats(const std::vector<double>& v) { return std::vector<float>(v.begin(), v.end()); }

// Every token of a text as a float, through the token reader.
std::vector<float> TokenFloats(const std::string& text)
{
    CToken tk;
    tk.SetString(text);
    std::vector<float> v;
    // Walks lines, then tokens within a line, so the values come out in reading order.
    for (int r = 0; r < tk.LineCount(); ++r)
        for (int c = 0; c < tk.TokenCount(r); ++c) v.push_back(tk.ToFloat(r, c));
    return v;
}

// OBJ vertices through our reader.
std::vector<float> ObjVertices(const std::string& text)
{
    TempPath path(".obj");
    {
        std::ofstream os(path.Path(), std::ios::binary);
        os << text;
    }
    CObj obj;
    // If our reader cannot open the file the result is empty, which SameList in the callers
    // reports as a size mismatch.
    if (!obj.Open(path.Path().wstring().c_str())) return {};
    return Flat(obj.Vertices());
}

// The same seed and scale always give the same sequence, so a failing case can be rerun; D builds
// a fresh distribution over [-scale, scale) on each call, with all state in rng, and F narrows
// such a draw to float.
struct SRandom {
    std::mt19937 rng;
    double scale;
    float F() { return static_cast<float>(D()); }
    double D() { return std::uniform_real_distribution<double>(-scale, scale)(rng); }
    std::vector<float> Floats(size_t n)
    {
        std::vector<float> v(n);
        for (float& x : v) x = F();
        return v;
    }
};

// The stored (figure frame) vertices in model order x, z, y.
std::vector<float> ModelOrder(const std::vector<float>& v)
{
    std::vector<float> m;
    // Swaps the second and third values of each triple, so (1, 2, 3) becomes (1, 3, 2); a trailing
    // incomplete triple is dropped because k + 2 must stay in range.
    for (size_t k = 0; k + 2 < v.size(); k += 3) m.insert(m.end(), {v[k], v[k + 2], v[k + 1]});
    return m;
}

// A named round trip: run builds data from the random source, writes it, reads it back and returns
// the first mismatch or success.
struct SWriter {
    const char* name;
    std::function<Check(SRandom&)> run;
};

std::vector<SWriter> Writers()
{
    return {
        {"shape object OBJ",
         [](SRandom& r) {
             // Twenty triangles of nine floats; the OBJ read back must list every stored corner in
             // order, with y and z swapped into model order.
             const std::vector<float> tri = r.Floats(9 * 20);
             const CglShape s = shapetest::MakeShape({{PRIM_TRIANGLES, tri}});
             return SameList(ModelOrder(tri), ObjVertices(Written([&](std::ofstream& o) { s.WriteOBJ(o); })),
                             "vertex");
         }},
        {"shape object DXF points",
         [](SRandom& r) {
             const std::vector<float> pts = r.Floats(3 * 20);
             const CglShape s = shapetest::MakeShape({{PRIM_POINTS, pts}});
             const std::string dxf = Written([&](std::ofstream& o) { s.WriteDXF(o); });
             // No entity filter here, so every 10, 20 and 30 group in the file is counted and the
             // writer must give exactly one triple per point, in point order.
             return SameList(ModelOrder(pts), Floats(DxfValues(dxf, {10, 20, 30})), "coordinate");
         }},
        {"shape object DXF polylines",
         [](SRandom& r) {
             const std::vector<float> poly = r.Floats(3 * 6);
             const CglShape s = shapetest::MakeShape({{PRIM_POLYGON, poly}});
             // One polygon of six vertices; reading only VERTEX entities leaves out any 10/20/30
             // groups of the polyline entity itself.
             const std::vector<double> v =
                 DxfValues(Written([&](std::ofstream& o) { s.WriteDXF(o); }), {10, 20, 30}, {"VERTEX"});
             return SameList(ModelOrder(poly), Floats(v), "coordinate");
         }},
        {"shape object point list",
         [](SRandom& r) {
             const CglShape s = shapetest::MakeShape({{PRIM_LINE_STRIP, r.Floats(3 * 20)}});
             std::vector<P3> pts;
             // The expected values come from GetPtc rather than from the input floats, so this
             // checks that WritePtc writes what GetPtc returns, in the same order.
             s.GetPtc(&pts);
             return SameList(Flat(pts), TokenFloats(Written([&](std::ofstream& o) { s.WritePtc(o); })),
                             "coordinate");
         }},
        {"height map OBJ, DXF and point list",
         [](SRandom& r) {
             CFigFile doc;
             // Node positions along x and z, a height a node.
             std::vector<float> x = r.Floats(5), z = r.Floats(4);
             // Five x positions by four z positions give twenty nodes with one height each;
             // sorting makes the positions ascend along each axis.
             const std::vector<float> y = r.Floats(20);
             std::sort(x.begin(), x.end());
             std::sort(z.begin(), z.end());
             CHeightMap m;
             if (!m.Read(plottest::AddFloatFig(&doc, FIG_HEIGHTMAP, x, y, z), doc))
                 return ::testing::AssertionFailure() << "no map";
             std::vector<P3> pts;
             m.GetPtc(&pts);
             // The OBJ must hold exactly the points GetPtc gives, in the same order.
             const Check obj = SameList(
                 Flat(pts), ObjVertices(Written([&](std::ofstream& o) { m.WriteOBJ(o); })), "vertex");
             if (!obj) return obj;
             // Edges as polylines (one colour) and as lines (a colour table).
             for (int table : {-1, 0}) {
                 m.edgeColorTable = table;
                 const std::string dxf = Written([&](std::ofstream& o) { m.WriteDXF(o); });
                 // Edges share nodes and may come in any order, so the DXF is only checked for
                 // every VERTEX point and LINE end point (codes 10/20/30 and 11/21/31) being one
                 // of the map's points.
                 const Check c =
                     AllAmong(Floats(DxfValues(dxf, {10, 20, 30, 11, 21, 31}, {"VERTEX", "LINE"})), pts);
                 if (!c)
                     return ::testing::AssertionFailure() << c.message() << " (edge colour " << table << ")";
             }
             return SameList(Flat(pts), TokenFloats(Written([&](std::ofstream& o) { m.WritePtc(o); })),
                             "coordinate");
         }},
        {"plate OBJ and DXF",
         [](SRandom& r) {
             CFigFile doc;
             std::vector<float> y;
             // The small added constant keeps the value passed to PlateEntry above zero; the
             // twelve rim floats make four points.
             plottest::PlateEntry(&y, std::fabs(r.F()) + 1e-3f, {4});
             const std::vector<float> rim = r.Floats(12);
             CPlate p;
             if (!p.Read(plottest::AddFloatFig(&doc, FIG_PLATE, rim, y, {}), doc))
                 return ::testing::AssertionFailure() << "no plate";
             std::vector<float> soup;
             p.GetTri(&soup, nullptr);
             // The OBJ vertices are compared with the triangle soup from GetTri, while the DXF
             // VERTEX coordinates must equal the rim points in model order, one vertex per rim
             // point.
             const Check obj =
                 SameList(soup, ObjVertices(Written([&](std::ofstream& o) { p.WriteOBJ(o); })), "vertex");
             if (!obj) return obj;
             const std::vector<double> v =
                 DxfValues(Written([&](std::ofstream& o) { p.WriteDXF(o); }), {10, 20, 30}, {"VERTEX"});
             return SameList(ModelOrder(rim), Floats(v), "coordinate");
         }},
        {"figure token file",
         [](SRandom& r) {
             CFigFile doc;
             // A curve of thirty points is saved with fixed limits on axis 0, one at or below zero
             // and one at or above, then opened into a second document; data and limits must both
             // come back bit for bit.
             const std::vector<float> x = r.Floats(30), y = r.Floats(30);
             plottest::AddFloatFig(&doc, FIG_CURVE, x, y, {});
             doc.EnableAutoLimit(0, false);
             doc.SetLimits(0, -std::fabs(r.F()), std::fabs(r.F()));
             TempPath path(".txt");
             if (!doc.Save(path.Path().wstring().c_str()))
                 return ::testing::AssertionFailure() << "not saved";
             CFigFile back;
             if (!back.Open(path.Path().wstring().c_str()) || back.FigCount() != 1)
                 return ::testing::AssertionFailure() << "not read";
             std::vector<float> bx, by;
             back.OutputData<float>(0, 0, &bx);
             back.OutputData<float>(0, 1, &by);
             // Each comparison runs only if the previous one passed, so the result names the first
             // mismatch.
             Check c = SameList(x, bx, "x");
             if (c) c = SameList(y, by, "y");
             float lo = 0, hi = 0, blo = 0, bhi = 0;
             doc.GetLimits(0, &lo, &hi);
             back.GetLimits(0, &blo, &bhi);
             if (c) c = Same(lo, blo, "lower limit", 0);
             if (c) c = Same(hi, bhi, "upper limit", 0);
             return c;
         }},
        {"shape file",
         [](SRandom& r) {
             std::vector<CPt2D<double>> v(12);
             for (CPt2D<double>& q : v) q = CPt2D<double>(r.D(), r.D());
             // The test owns these three shapes; this list and the one read back are both deleted
             // at the end, whatever the result.
             std::vector<CShape*> list = {
                 new CPolyDisp(v, true, SColor(0, 0, 0), true),
                 new CCircleDisp(CCircle<double>(r.D(), r.D(), std::fabs(r.D())), SColor(0, 0, 0), true)};
             CPtDisp* pt = new CPtDisp();
             pt->m_pt = CPt2D<double>(r.D(), r.D());
             pt->m_fSize = std::fabs(r.F());
             list.push_back(pt);
             std::ostringstream out;
             CShape::WriteSHP(out, list);
             std::istringstream in(out.str());
             std::vector<CShape*> back;
             // Shapes are expected back in the order written (polygon, circle, point); the casts
             // below rely on that and run only when exactly three came back.
             CShape::ReadSHP(in, &back, 10);
             Check c = ::testing::AssertionSuccess();
             if (back.size() != 3) c = ::testing::AssertionFailure() << back.size() << " shapes read";
             if (c) {
                 const std::vector<CPt2D<double>>& bv = static_cast<CPolyDisp*>(back[0])->m_poly.VtxVec();
                 for (size_t i = 0; c && i < v.size(); ++i) {
                     // A vertex missing from the read polygon is compared against 0.0, so the loop
                     // reports it rather than indexing past the end.
                     c = Same(v[i].x, i < bv.size() ? bv[i].x : 0.0, "x", i);
                     if (c) c = Same(v[i].y, i < bv.size() ? bv[i].y : 0.0, "y", i);
                 }
             }
             if (c) {
                 const CCircle<double>& a = static_cast<CCircleDisp*>(list[1])->m_circle;
                 const CCircle<double>& b = static_cast<CCircleDisp*>(back[1])->m_circle;
                 c = Same(a.Center().x, b.Center().x, "centre x", 0);
                 if (c) c = Same(a.Center().y, b.Center().y, "centre y", 0);
                 if (c) c = Same(a.Radius(), b.Radius(), "radius", 0);
             }
             if (c) {
                 const CPtDisp* b = static_cast<CPtDisp*>(back[2]);
                 c = Same(pt->m_pt.x, b->m_pt.x, "point x", 0);
                 if (c) c = Same(pt->m_pt.y, b->m_pt.y, "point y", 0);
                 if (c) c = Same(pt->m_fSize, b->m_fSize, "marker size", 0);
             }
             for (CShape* s : list) delete s;
             for (CShape* s : back) delete s;
             return c;
         }},
        {"drawing DXF",
         [](SRandom& r) {
             CDispMgr m;
             // Both canvas sides are at least 1.
             const double w = std::fabs(r.D()) + 1, h = std::fabs(r.D()) + 1;
             m.SetCanvSize(w, h);
             std::vector<CPt2D<double>> v(10);
             for (CPt2D<double>& q : v) q = CPt2D<double>(r.D(), r.D());
             m.AddPolygon(CPoly2D<double>(v), false, SColor(0, 0, 0), true);
             TempPath path(".dxf");
             if (!m.SaveDXF(path.Path().wstring().c_str()))
                 return ::testing::AssertionFailure() << "not saved";
             const std::string dxf = path.Bytes();
             // Header: extents and limits (0 0, w h, 0 0, w h), the view's
             // centre and height.
             const std::vector<double> head = DxfValues(dxf, {10, 20, 12, 22, 40}, {"SECTION", "VPORT"});
             // Thirteen expected header values; for example w = 3 and h = 2 give 0 0 3 2 0 0 3 2 0
             // 0 1.5 1 2.
             const std::vector<double> want = {0, 0, w, h, 0, 0, w, h, 0, 0, w * 0.5, h * 0.5, h};
             Check c =
                 SameList(want, std::vector<double>(head.begin(), head.begin() + want.size()), "header");
             // Vertices are expected with y measured up from the canvas height, e.g. h = 5 and y =
             // 1.5 give 3.5.
             std::vector<double> vertices;
             for (const CPt2D<double>& q : v) vertices.insert(vertices.end(), {q.x, h - q.y}); // y up
             if (c) c = SameList(vertices, DxfValues(dxf, {10, 20}, {"VERTEX"}), "vertex");
             return c;
         }},
    };
}

} // namespace

// Runs each of the nine writers for three seeds and four scales, 108 round trips, with magnitudes
// from 1e-3 to 1e5; every run gets a freshly seeded SRandom, so a writer's data does not depend on
// which writers ran before, and the message names writer, seed and scale.
TEST(TextRoundTrip, EveryCoordinateReadsBackBitForBit)
{
    SColorTable::Initialize();
    for (const SWriter& w : Writers())
        for (unsigned seed : {11u, 12u, 13u})
            for (double scale : {1e-3, 1.0, 250.0, 1e5}) {
                SRandom r{std::mt19937(seed), scale};
                EXPECT_TRUE(w.run(r)) << w.name << ", seed " << seed << ", scale " << scale;
            }
}
