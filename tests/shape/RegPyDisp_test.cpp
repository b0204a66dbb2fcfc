// The regular polygon shape: its outline with sharp and rounded corners, the
// geometry operations and the copy that starts from a plain base.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

#include "support/GLFixture.h"
#include "voq/shape/RegPyDisp.h"

using namespace VOQ;

namespace {

constexpr double kPi = 3.141592653589793;

CRegPyDisp Poly(int n, double cx, double cy, double R, double a, double corner)
{
    CRegPyDisp p(nullptr, 0, SColor(255, 0, 0));
    p.m_poly = CRegPoly<double>(n, CPt2D<double>(cx, cy), R, a);
    p.m_dRadius = corner;
    return p;
}

void ExpectNear(const CPt2D<double>& p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

} // namespace

TEST(RegPyDisp, WindowConstructorAndTooFewVertices)
{
    CRegPyDisp p(nullptr, 7, SColor(1, 2, 3));
    EXPECT_EQ(p.m_nMSMode, CShape::MS_CREATE);
    EXPECT_EQ(p.m_nLineStyle, LS_SHORTDASH);
    EXPECT_EQ(p.m_nID, 7);
    EXPECT_EQ(p.m_dRadius, 0);
    EXPECT_EQ(p.m_poly.NumVtx(), 0);
    std::vector<CPt2D<double>> out{CPt2D<double>(1, 1)};
    p.ToPolygon(&out);
    EXPECT_TRUE(out.empty());
    Poly(2, 0, 0, 10, 0, 0).ToPolygon(&out);
    EXPECT_TRUE(out.empty());
}

TEST(RegPyDisp, SharpAndRoundedOutlines)
{
    std::vector<CPt2D<double>> out;
    Poly(4, 0, 0, 10, 0, 0).ToPolygon(&out);
    ASSERT_EQ(out.size(), 4u);
    ExpectNear(out[0], 10, 0);
    ExpectNear(out[1], 0, 10);
    ExpectNear(out[2], -10, 0);
    ExpectNear(out[3], 0, -10);

    // Corner radius 2: 90 segments a corner; every point on its corner arc.
    Poly(4, 0, 0, 10, 0, 2).ToPolygon(&out);
    ASSERT_EQ(out.size(), 364u);
    const double Rc = 10 - 2 / std::cos(kPi / 4);
    for (int k = 0; k < 4; ++k) {
        const CPt2D<double> c(Rc * std::cos(k * kPi / 2), Rc * std::sin(k * kPi / 2));
        for (int j = 0; j <= 90; ++j) EXPECT_NEAR(Distance(out[91 * k + j], c), 2, 1e-9);
    }
    // Each corner's arc ends where the straight edge to the next one starts:
    // the edge is tangent to both arcs, at the inscribed distance from the centre.
    const CPt2D<double> e0 = out[90], e1 = out[91];
    EXPECT_NEAR((e0.x + e1.x) / 2 * std::cos(kPi / 4) + (e0.y + e1.y) / 2 * std::sin(kPi / 4),
                10 * std::cos(kPi / 4), 1e-9);

    // A huge corner radius is held to the inscribed circle: all arcs share the centre.
    Poly(4, 0, 0, 10, 0, 100).ToPolygon(&out);
    ASSERT_EQ(out.size(), 364u);
    for (const CPt2D<double>& p : out) EXPECT_NEAR(std::hypot(p.x, p.y), 10 * std::cos(kPi / 4), 1e-9);
}

TEST(RegPyDisp, GeometryOperations)
{
    CRegPyDisp p = Poly(4, 5, 5, 10, 0, 0);
    EXPECT_EQ(p.Center(), CPt2D<double>(5, 5));
    const CRect<double> b = p.BoundingRect();
    EXPECT_NEAR(b.left, -5, 1e-9);
    EXPECT_NEAR(b.right, 15, 1e-9);
    p.Offset(CPt2D<double>(1, -1));
    EXPECT_EQ(p.Center(), CPt2D<double>(6, 4));

    // The signed mean of the factors: a mirror in both axes keeps the centre
    // and turns every vertex by pi; opposite factors collapse the polygon.
    p.Rescale(-1, -1, p.Center());
    EXPECT_EQ(p.Center(), CPt2D<double>(6, 4));
    EXPECT_EQ(p.m_poly.Radius(), -10);
    std::vector<CPt2D<double>> out;
    p.ToPolygon(&out);
    ExpectNear(out[0], -4, 4);
    p.Rescale(-1, 1, CPt2D<double>(0, 0));
    EXPECT_EQ(p.Center(), CPt2D<double>(0, 0));
    EXPECT_EQ(p.m_poly.Radius(), 0);

    // A quarter turn moves the centre counter-clockwise on screen and adds to
    // the angle, which turns the vertices clockwise about the centre.
    CRegPyDisp q = Poly(4, 10, 0, 5, 0, 0);
    q.Rotate(kPi / 2, CPt2D<double>(0, 0));
    ExpectNear(q.Center(), 0, -10);
    EXPECT_NEAR(q.m_poly.Angle(), kPi / 2, 1e-15);
    q.ToPolygon(&out);
    ExpectNear(out[0], 0, -5);
}

class RegPyDispGL : public voqtest::GLTest {};

TEST_F(RegPyDispGL, CopiesArePlainAndNothingIsDrawnHitOrWritten)
{
    CRegPyDisp p = Poly(6, 1, 2, 3, 0.5, 1);
    p.m_bSolidBK = true;
    p.m_bDrag = p.m_bMove = p.m_bResize = p.m_bRotate = true;
    p.SetInfo("info", 5);
    const std::unique_ptr<CShape> c(p.Clone());
    const CRegPyDisp& q = dynamic_cast<const CRegPyDisp&>(*c);
    EXPECT_EQ(q.m_color, SColor(0, 0, 0));
    EXPECT_EQ(q.m_bkColor, SColor(0, 0, 0));
    EXPECT_FALSE(q.m_bSolidBK);
    EXPECT_FALSE(q.m_bDrag || q.m_bMove || q.m_bResize || q.m_bRotate);
    EXPECT_EQ(q.m_nMSMode, CShape::MS_IDLE);
    EXPECT_EQ(q.m_pInfo, nullptr);
    EXPECT_EQ(q.m_dRadius, 1);
    EXPECT_EQ(q.m_poly.NumVtx(), 6);
    EXPECT_EQ(q.Center(), CPt2D<double>(1, 2));

    // Assignment copies the geometry only.
    CRegPyDisp r(nullptr, 0, SColor(0, 0, 255));
    r = p;
    EXPECT_EQ(r.m_color, SColor(0, 0, 255));
    EXPECT_EQ(r.m_poly.Radius(), 3);

    EXPECT_EQ(p.HitTest(CPt2D<double>(1, 2), 100), 0);
    EXPECT_FALSE(p.Draw(nullptr, CPt2D<int>(0, 0), 1, 1));
    std::ostringstream o;
    EXPECT_FALSE(p.WriteSHP(o));
    EXPECT_FALSE(p.WriteEPS(o));
    p.WriteSVG(o);
    p.WriteDXF(o, 100, 1, {});
    EXPECT_TRUE(o.str().empty());
    // The property lines before it are written all the same.
    std::ostringstream list;
    std::vector<CShape*> v{&p};
    CShape::WriteSHP(list, v);
    EXPECT_EQ(list.str().find("INFO"), std::string::npos);
    EXPECT_NE(list.str().find("LAYER 0\n"), std::string::npos);
}
