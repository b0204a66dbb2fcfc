/*
 * Holds a regular polygon and builds its outline, sharp or with rounded corners; every other
 * output is empty. Copying keeps only the corner radius and the polygon.
 */
#include "voq/shape/RegPyDisp.h"

#include <algorithm>
#include <cmath>

#include "voq/geometry2d/ArcPath.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

CRegPyDisp::CRegPyDisp(wxWindow* owner, int id, const SColor& c)
    : CShape(owner, id, c), m_dRadius(0), m_poly(0, CPt2D<double>(0, 0), 0, 0)
{}

// The base part deliberately starts afresh: a copy is plain black geometry.
CRegPyDisp::CRegPyDisp(const CRegPyDisp& s) : CShape(), m_dRadius(s.m_dRadius), m_poly(s.m_poly) {}

CRegPyDisp& CRegPyDisp::operator=(const CRegPyDisp& s)
{
    if (this != &s) {
        m_dRadius = s.m_dRadius;
        m_poly = s.m_poly;
    }
    return *this;
}

CShape* CRegPyDisp::Clone() const { return new CRegPyDisp(*this); }

void CRegPyDisp::Rescale(double sx, double sy, const CPt2D<double>& origin)
{
    m_poly.Rescale((sx + sy) / 2, origin);
}

void CRegPyDisp::ToPolygon(std::vector<CPt2D<double>>* out) const
{
    if (!out) return;
    out->clear();
    const int n = m_poly.NumVtx();
    if (n < 3) return;
    const CPt2D<double> c = m_poly.Center();
    const double R = m_poly.Radius();
    const double step = 2 * kPi / n;
    if (m_dRadius == 0) {
        out->reserve(static_cast<size_t>(n));
        double t = m_poly.Angle();
        for (int k = 0; k < n; ++k, t += step)
            out->push_back(CPt2D<double>(c.x + R * std::cos(t), c.y + R * std::sin(t)));
        return;
    }
    const double h = kPi / n;
    // The arc centre must stay inside the polygon, so r is capped at the apothem R cos(pi / n).
    const double r = std::min(m_dRadius, std::cos(h) * R);
    const int m = ArcSegmentCount(step, r);
    if (m < 1) return;
    // The expression equals R - r / cos(h): the arc centre sits on the vertex direction where a
    // circle of radius r touches both sides meeting at the vertex; n = 4, R = 1, r = 0.5 puts it
    // at about 0.293 from the centre.
    const double Rc = R - (std::cos(h) + std::tan(h) * std::sin(h)) * r;
    const double g0 = step / m;
    out->reserve(static_cast<size_t>(n) * static_cast<size_t>(m + 1));
    double e = m_poly.Angle();
    for (int k = 0; k < n; ++k, e += step) {
        const CPt2D<double> ck(c.x + Rc * std::cos(e), c.y + Rc * std::sin(e));
        for (int j = 0; j <= m; ++j) {
            // Each arc spans the exterior angle 2h from e - h to e + h in m steps, ending where
            // the next side begins.
            const double g = e - h + j * g0;
            out->push_back(CPt2D<double>(ck.x + r * std::cos(g), ck.y + r * std::sin(g)));
        }
    }
}

} // namespace VOQ
