// Shape-file body: the list writer with its property lines, and the record
// of every shape class.
#include <charconv>
#include <cmath>
#include <locale>
#include <ostream>
#include <wx/filename.h>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/NumberText.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/Colorbar.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/FanDisp.h"
#include "voq/shape/GridRuler.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/ImgDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/NCSplDisp.h"
#include "voq/shape/Part.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/Protractor.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RectRotDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/Ruler.h"
#include "voq/shape/TextDisp.h"

namespace VOQ {

namespace {

// The reader uses the same value of pi, so Deg and Rad undo each other up to rounding.
constexpr double kPi = 3.141592653589793;

// An angle, kept in radians, written in degrees. No text of degrees gives
// every double of radians back (a degree's units in the last place are some
// 57 times coarser), so the degrees go to 14 significant digits: a file read
// and written again then keeps its text, while coordinates, written exactly,
// come back bit for bit.
struct SDegrees {
    double v;
};

// Multiplies by 180 before dividing by pi, the same product the reader's Rad checks. For example,
// pi / 2 gives 90.
SDegrees Deg(double rad) { return SDegrees{rad * 180 / kPi}; }

std::ostream& operator<<(std::ostream& out, SDegrees d)
{
    char b[kNumberTextMax];
    // A non-finite angle is written exactly, so the reader sees a non-finite number and skips the
    // record.
    if (!std::isfinite(d.v)) return out << Exact(d.v);
    // 14 significant digits in general format: 0.5 radians is written as 28.647889756541.
    const auto r = std::to_chars(b, b + sizeof b, d.v, std::chars_format::general, 14);
    return out.write(b, r.ptr - b);
}

void WriteRGB(std::ostream& out, const char* key, const SColor& c)
{
    // Components go out as integers, which the reader turns back into bytes.
    out << key << " " << static_cast<int>(c.r) << " " << static_cast<int>(c.g) << " " << static_cast<int>(c.b)
        << "\n";
}

// The nested list writer starts again with all eight property lines for the first member. It then
// leaves the reader's state at the last member's values, which the parent writer's variables do
// not know. Returning true makes the parent write all eight lines before its next shape.
bool WriteGroupRecord(std::ostream& out, CGroupDisp* g, const char* begin, const char* end)
{
    out << begin << "\n";
    CShape::WriteSHP(out, g->m_vShape);
    out << end << "\n";
    // The group's own INFO line comes after the END line, where the reader finds the group as the
    // last entry of the parent list.
    g->CShape::WriteSHP(out);
    return true;
}

void WriteVertex(std::ostream& out, const CPt2D<double>& p)
{
    // Coordinates are written with Exact so they read back bit for bit.
    out << Exact(p.x) << " " << Exact(p.y) << "\n";
}

void WriteVertex(std::ostream& out, const CPt2D<double>& p, double bulge)
{
    out << Exact(p.x) << " " << Exact(p.y) << " " << Exact(bulge) << "\n";
}

} // namespace

void CShape::WriteSHP(std::ostream& out, const std::vector<CShape*>& list)
{
    // An empty list writes nothing and leaves the stream's locale alone.
    if (list.empty()) return;
    // Numbers in a shape file never depend on the user's locale.
    const CClassicLocale classic(out);
    // These values only seed the comparisons. Because all starts true, the first shape writes all
    // eight lines anyway.
    const CShape* first = list.front();
    SColor fg = first->m_color, bk = first->m_bkColor;
    bool solid = first->m_bSolidBK, drag = first->m_bDrag, resize = first->m_bResize;
    int width = first->m_nLineWidth, style = first->m_nLineStyle, layer = first->m_nLayer;
    bool all = true;
    for (CShape* s : list) {
        // Null entries are skipped, and the state is left unchanged for the next shape.
        if (!s) continue;
        // Each assignment writes the new value and also records it as the reader's state, so a
        // line is repeated only when the value changes.
        if (all || s->m_color != fg) WriteRGB(out, "RGB", fg = s->m_color);
        if (all || s->m_bkColor != bk) WriteRGB(out, "BK_RGB", bk = s->m_bkColor);
        if (all || s->m_bSolidBK != solid) out << "BK_SOLID " << ((solid = s->m_bSolidBK) ? 1 : 0) << "\n";
        if (all || s->m_nLineWidth != width) out << "LINE_WIDTH " << (width = s->m_nLineWidth) << "\n";
        if (all || s->m_nLineStyle != style) out << "LINE_STYLE " << (style = s->m_nLineStyle) << "\n";
        if (all || s->m_bDrag != drag) out << "DRAG " << ((drag = s->m_bDrag) ? 1 : 0) << "\n";
        if (all || s->m_bResize != resize) out << "RESIZE " << ((resize = s->m_bResize) ? 1 : 0) << "\n";
        if (all || s->m_nLayer != layer) out << "LAYER " << (layer = s->m_nLayer) << "\n";
        // A shape whose record nests others returns true, forcing a full set of property lines
        // before the next shape.
        all = s->WriteSHP(out);
    }
}

bool CPtDisp::WriteSHP(std::ostream& out)
{
    // Columns match the reader's PT record: x, y, style, size.
    out << "PT " << Exact(m_pt.x) << " " << Exact(m_pt.y) << " " << m_nStyle << " " << Exact(m_fSize) << "\n";
    return CShape::WriteSHP(out);
}

bool CLineDisp::WriteSHP(std::ostream& out)
{
    // Always written in the LN form with both arrow flags, never as ARW.
    out << "LN " << Exact(m_line.start.x) << " " << Exact(m_line.start.y) << " " << Exact(m_line.end.x) << " "
        << Exact(m_line.end.y) << " " << (m_bStartArrow ? 1 : 0) << " " << (m_bEndArrow ? 1 : 0) << " "
        << Exact(m_dArrowSize) << "\n";
    return CShape::WriteSHP(out);
}

bool CRuler::WriteSHP(std::ostream& out)
{
    out << "RULER " << Exact(m_line.start.x) << " " << Exact(m_line.start.y) << " " << Exact(m_line.end.x)
        << " " << Exact(m_line.end.y) << " " << (m_bLabel ? 1 : 0) << " " << Exact(m_dUnit) << "\n";
    return CShape::WriteSHP(out);
}

bool CRectDisp::WriteSHP(std::ostream& out)
{
    out << "RC " << Exact(m_rect.left) << " " << Exact(m_rect.top) << " " << Exact(m_rect.right) << " "
        << Exact(m_rect.bottom) << " " << Exact(m_dRadius) << "\n";
    return CShape::WriteSHP(out);
}

bool CImgDisp::WriteSHP(std::ostream& out)
{
    // Each image record bumps s_nIdx, so each picture gets its own file. With s_strShp naming
    // plan.shp and s_nIdx now 3, the picture is plan_3.png beside it.
    ++s_nIdx;
    wxFileName path(s_strShp);
    path.SetFullName(path.GetName() + wxString::Format("_%d.png", s_nIdx));
    // Only the file name goes into the record; the reader resolves it relative to the shape file.
    const std::string name = path.GetFullName().utf8_string();
    out << "IMG " << Exact(m_rect.left) << " " << Exact(m_rect.top) << " " << Exact(m_rect.right) << " "
        << Exact(m_rect.bottom) << " " << Exact(m_dRadius) << " " << (m_bFrame ? 1 : 0) << " " << name
        << "\n";
    // A picture that cannot be saved leaves the record all the same.
    if (!m_image.IsEmpty()) m_image.Save(path.GetFullPath());
    return CShape::WriteSHP(out);
}

bool CRectRotDisp::WriteSHP(std::ostream& out)
{
    // Columns: centre x and y, width, height, angle in degrees, corner radius.
    out << "RCR " << Exact(m_rect.center.x) << " " << Exact(m_rect.center.y) << " " << Exact(m_rect.width)
        << " " << Exact(m_rect.height) << " " << Deg(m_rect.angle) << " " << Exact(m_dRadius) << "\n";
    return CShape::WriteSHP(out);
}

bool CGridRuler::WriteSHP(std::ostream& out)
{
    // No radius is written; the reader sets it to 0.
    out << "GRIDRULER " << Exact(m_rect.center.x) << " " << Exact(m_rect.center.y) << " "
        << Exact(m_rect.width) << " " << Exact(m_rect.height) << " " << Deg(m_rect.angle) << " "
        << (m_bLabels ? 1 : 0) << " " << Exact(m_dUnit) << "\n";
    return CShape::WriteSHP(out);
}

namespace {

// Shared by ARC, FAN and PROTRACTOR. The columns are centre, radius, start angle and end angle,
// matching the reader's single parse for all three keys.
template <class A> void WriteArcRecord(std::ostream& out, const char* key, const A& a)
{
    out << key << " " << Exact(a.Center().x) << " " << Exact(a.Center().y) << " " << Exact(a.Radius()) << " "
        << Deg(a.StartAngle()) << " " << Deg(a.EndAngle()) << "\n";
}

} // namespace

bool CArcDisp::WriteSHP(std::ostream& out)
{
    WriteArcRecord(out, "ARC", m_arc);
    return CShape::WriteSHP(out);
}

bool CFanDisp::WriteSHP(std::ostream& out)
{
    WriteArcRecord(out, "FAN", m_fan);
    return CShape::WriteSHP(out);
}

bool CProtractor::WriteSHP(std::ostream& out)
{
    WriteArcRecord(out, "PROTRACTOR", m_fan);
    return CShape::WriteSHP(out);
}

bool CCircleDisp::WriteSHP(std::ostream& out)
{
    out << "CIR " << Exact(m_circle.Center().x) << " " << Exact(m_circle.Center().y) << " "
        << Exact(m_circle.Radius()) << "\n";
    return CShape::WriteSHP(out);
}

bool CEllipseDisp::WriteSHP(std::ostream& out)
{
    out << "ELP " << Exact(m_ellipse.Center().x) << " " << Exact(m_ellipse.Center().y) << " "
        << Exact(m_ellipse.Width()) << " " << Exact(m_ellipse.Height()) << " " << Deg(m_ellipse.Angle())
        << "\n";
    return CShape::WriteSHP(out);
}

bool CPolyDisp::WriteSHP(std::ostream& out)
{
    if (!m_vBulge.empty()) {
        // The count goes on the PLG line and each vertex on its own line with three tokens. The
        // reader recognises the bulge form from the first vertex line.
        out << "PLG " << m_vBulgeVtx.size() << " " << (m_bClosed ? 1 : 0) << "\n";
        for (size_t i = 0; i < m_vBulgeVtx.size(); ++i)
            WriteVertex(out, m_vBulgeVtx[i], i < m_vBulge.size() ? m_vBulge[i] : 0.0);
    } else {
        const std::vector<CPt2D<double>>& v = m_poly.VtxVec();
        out << "PLG " << v.size() << " " << (m_bClosed ? 1 : 0) << "\n";
        for (const CPt2D<double>& p : v) WriteVertex(out, p);
    }
    return CShape::WriteSHP(out);
}

bool CRingDisp::WriteSHP(std::ostream& out)
{
    const int rims = RimCount();
    // A rim is written in bulge form only when it has both bulges and a bulge vertex list.
    auto bulged = [&](int r) {
        return static_cast<size_t>(r) < m_vvBulge.size() && !m_vvBulge[r].empty() &&
               static_cast<size_t>(r) < m_vvBulgeVtx.size();
    };
    out << "RING";
    // All rim counts go on the RING line, followed by every rim's vertices in order. The reader
    // splits them again by those counts.
    for (int r = 0; r < rims; ++r) out << " " << (bulged(r) ? m_vvBulgeVtx[r].size() : Rim(r).size());
    out << "\n";
    for (int r = 0; r < rims; ++r) {
        // Rims may mix forms. The reader gives bulge 0 to the vertices before the first
        // three-token line.
        if (bulged(r)) {
            const std::vector<CPt2D<double>>& v = m_vvBulgeVtx[r];
            for (size_t i = 0; i < v.size(); ++i)
                WriteVertex(out, v[i], i < m_vvBulge[r].size() ? m_vvBulge[r][i] : 0.0);
        } else {
            for (const CPt2D<double>& p : Rim(r)) WriteVertex(out, p);
        }
    }
    return CShape::WriteSHP(out);
}

bool CNCSplDisp::WriteSHP(std::ostream& out)
{
    // The knot count, then the arrow flags and arrow size, in the columns the reader takes from
    // the NCSPL line.
    out << "NCSPL " << m_spl.Count() << " " << (m_bStartArrow ? 1 : 0) << " " << (m_bEndArrow ? 1 : 0) << " "
        << Exact(m_dArrowSize) << "\n";
    for (int i = 0; i < m_spl.Count(); ++i) WriteVertex(out, m_spl.Knot(i));
    return CShape::WriteSHP(out);
}

bool CTextDisp::WriteSHP(std::ostream& out)
{
    // The text goes between "{" and "}" tokens as UTF-8, the encoding the reader tries first. A
    // line break in the text carries the record onto further lines.
    out << "TXT { " << m_strText.utf8_string() << " }\n";
    // The position line, then the font line below. This is the order the reader's Text reads them.
    out << Exact(m_ptRef.x) << " " << Exact(m_ptRef.y) << " " << Deg(m_rcText.angle) << " "
        << static_cast<int>(m_nHorAlign) << " " << static_cast<int>(m_nVerAlign) << "\n";
    out << m_font << "\n";
    return CShape::WriteSHP(out);
}

bool CGroupDisp::WriteSHP(std::ostream& out)
{
    return WriteGroupRecord(out, this, "BEGIN_GROUP", "END_GROUP");
}

bool CColorbar::WriteSHP(std::ostream& out)
{
    return WriteGroupRecord(out, this, "BEGIN_COLORBAR", "END_COLORBAR");
}

bool CLegend::WriteSHP(std::ostream& out)
{
    return WriteGroupRecord(out, this, "BEGIN_LEGEND", "END_LEGEND");
}

bool CPart::WriteSHP(std::ostream& out) { return WriteGroupRecord(out, this, "BEGIN_PART", "END_PART"); }

} // namespace VOQ
