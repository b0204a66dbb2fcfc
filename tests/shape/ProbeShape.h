// A minimal concrete shape for tests of the base class and the list
// operations: a point with a hit radius that records what is asked of it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "voq/geometry2d/Distance.h"
#include "voq/shape/Shape.h"

namespace voqtest {

class CProbeShape : public VOQ::CShape {
public:
    VOQ::CPt2D<double> m_pt;
    int m_nHit = 2; // what HitTest answers within 1 of the point
    // Draw returns this after logging.
    bool m_bDrawResult = false;
    std::vector<std::string>* m_pLog = nullptr; // shared call log, may be null
    // Begins every log entry and is the only content written by the DXF, EPS and SVG output.
    std::string m_name;
    // The counters record how many drags and creation calls the shape received.
    int m_nDrags = 0;
    int m_nCreateMoves = 0;
    int m_nDownCreates = 0;

    CProbeShape() = default;
    CProbeShape(const VOQ::SColor& c, bool editable) : CShape(c, editable) {}
    CProbeShape(wxWindow* owner, int id, const VOQ::SColor& c) : CShape(owner, id, c) {}

    // The copy keeps every field, including the log pointer, so clones write to the same log.
    CShape* Clone() const override { return new CProbeShape(*this); }
    VOQ::CPt2D<double> Center() const override { return m_pt; }
    VOQ::CRect<double> BoundingRect() const override
    {
        // A fixed 2 by 2 box around the point, whatever the scale.
        return VOQ::CRect<double>(m_pt.x - 1, m_pt.y - 1, m_pt.x + 1, m_pt.y + 1);
    }
    void Offset(const VOQ::CPt2D<double>& d) override { m_pt += d; }
    void Rescale(double sx, double sy, const VOQ::CPt2D<double>& o) override
    {
        // Scales the point's offset from o on each axis separately.
        m_pt = VOQ::CPt2D<double>(o.x + (m_pt.x - o.x) * sx, o.y + (m_pt.y - o.y) * sy);
    }
    void Rotate(double a, const VOQ::CPt2D<double>& c) override { m_pt.Rotate(a, c); }
    void ToPolygon(std::vector<VOQ::CPt2D<double>>* out) const override { out->assign(1, m_pt); }
    bool Draw(wxDC*, const VOQ::CPt2D<int>&, double, double) override
    {
        Log("draw");
        return m_bDrawResult;
    }
    void WriteDXF(std::ostream& out, double, int colour, const std::vector<VOQ::SLayer>&) override
    {
        out << m_name << ":" << colour << "\n";
    }
    bool WriteEPS(std::ostream& out) override
    {
        out << m_name << "\n";
        return false;
    }
    void WriteSVG(std::ostream& out) override { out << "<" << m_name << "/>\n"; }
    int HitTest(const VOQ::CPt2D<double>& pt, double tol) override
    {
        // The distance test includes the tolerance itself; outside it the answer is 0.
        return VOQ::Distance(pt, m_pt) <= tol ? m_nHit : 0;
    }
    double SnapPoint(const VOQ::CPt2D<double>& pt, VOQ::CPt2D<double>* snap) override
    {
        *snap = m_pt;
        return VOQ::Distance(pt, m_pt);
    }
    void OnLBDownCreate(const VOQ::CPt2D<double>&) override { ++m_nDownCreates; }
    void OnMouseCreate(const VOQ::CPt2D<double>&, VOQ::CRect<double>*) override { ++m_nCreateMoves; }
    void OnMouseDrag(const VOQ::CPt2D<double>& now, const VOQ::CPt2D<double>& last, EMSMode* mode,
                     VOQ::CRect<double>* dirty) override
    {
        // The dirty rectangle grows by the box before and after the change, and only MS_MOVE moves
        // the point; other modes are just counted and logged.
        ++m_nDrags;
        Log("drag" + std::to_string(*mode));
        *dirty |= BoundingRect();
        if (*mode == MS_MOVE) m_pt += now - last;
        *dirty |= BoundingRect();
    }

private:
    void Log(const std::string& what)
    {
        // With no log attached, nothing is recorded.
        if (m_pLog) m_pLog->push_back(m_name + ":" + what);
    }
};

} // namespace voqtest
