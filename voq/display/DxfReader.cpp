// The DXF reader: ASCII DXF groups into annotation shapes and a layer table.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <utility>

#include "voq/display/DispMgr.h"
#include "voq/display/Dxf.h"
#include "voq/foundation/FileStream.h"
#include "voq/foundation/Token.h"
#include "voq/geometry2d/ArcPath.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/TextDisp.h"
#include "voq/shape/detail/DxfText.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kArrowAngle = 0.6981317007977318; // 40 degrees, the line shape's default

enum EState : int {
    ST_NONE = 0,
    ST_SECTION = 1,
    ST_LAYER = 2,
    ST_ARC = 3,
    ST_CIRCLE = 4,
    ST_ELLIPSE = 5,
    ST_INSERT = 6,
    ST_LINE = 7,
    ST_LWPOLYLINE = 8,
    ST_POLYLINE = 10,
    ST_TEXT = 11,
    ST_UNSUPPORTED = 12
};

// Group 0 names that frame sections and blocks: they are no entities.
bool IsFraming(const std::string& name)
{
    return name == "ENDBLK" || name == "ENDSEC" || name == "SECTION" || name == "EOF" || name == "BLOCK";
}

// Kinds listed by name on the passed-over line; more are summed up.
constexpr size_t kPassedKinds = 12;
// A name longer than this is counted as it begins.
constexpr size_t kPassedNameLength = 32;

const char* SkipBlanks(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    return p;
}

// Decimal string-to-double in the classic form: leading blanks skipped, the
// longest number prefix taken. A value that is not finite is no number.
bool ToDouble(const std::string& s, double* v)
{
    const char* p = SkipBlanks(s.data(), s.data() + s.size());
    const char* end = s.data() + s.size();
    if (p < end && *p == '+') ++p;
    double d = 0;
    const auto r = std::from_chars(p, end, d, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(d)) return false;
    *v = d;
    return true;
}

// Decimal string-to-int: leading blanks skipped, trailing characters ignored;
// out of range is no number.
bool ToInt(const std::string& s, int* v)
{
    const char* p = SkipBlanks(s.data(), s.data() + s.size());
    const char* end = s.data() + s.size();
    if (p < end && *p == '+') ++p;
    int i = 0;
    const auto r = std::from_chars(p, end, i, 10);
    if (r.ec != std::errc()) return false;
    *v = i;
    return true;
}

// About as many vertices as the polyline will hold once its bulges are
// sampled into arcs (the sampling's own count, from the arc's sweep and
// radius), so that the budget is asked before the memory is taken.
double BulgePolylinePoints(const std::vector<CPt2D<double>>& v, const std::vector<double>& bulge)
{
    double n = static_cast<double>(v.size());
    const size_t m = std::min(v.size(), bulge.size());
    for (size_t i = 0; i < m; ++i) {
        const CPt2D<double>& a = v[i];
        const CPt2D<double>& b = v[(i + 1) % v.size()];
        const double theta = 4 * std::atan(std::fabs(bulge[i]));
        const double s = std::sin(theta / 2);
        if (!(theta > 0) || !(s > 0)) continue;
        const double r = std::hypot(b.x - a.x, b.y - a.y) / 2 / s;
        n += ArcSegmentCount(theta, r);
    }
    return n;
}

// The ellipse centre + u cos t + v sin t scaled by (sx, sy) about the
// origin, as an ellipse shape: its axes are the singular values of the
// scaled matrix (u v), the width along the first. Null when it has no
// extent left.
CEllipseDisp* ScaledEllipse(const CPt2D<double>& c, const CPt2D<double>& u, const CPt2D<double>& v, double sx,
                            double sy, const CShape& from)
{
    const double m00 = sx * u.x, m01 = sx * v.x, m10 = sy * u.y, m11 = sy * v.y;
    const double E = (m00 + m11) / 2, F = (m00 - m11) / 2, G = (m10 + m01) / 2, H = (m10 - m01) / 2;
    const double Q = std::hypot(E, H), R = std::hypot(F, G);
    const double major = Q + R, minor = std::fabs(Q - R);
    if (!(major > 0) || !std::isfinite(major)) return nullptr;
    const double beta = (std::atan2(H, E) + std::atan2(G, F)) / 2;
    const CPt2D<double> axis(major * std::cos(beta), major * std::sin(beta));
    auto* e = new CEllipseDisp(CEllipse<double>(CPt2D<double>(sx * c.x, sy * c.y), axis, minor / major),
                               from.m_color, true);
    static_cast<CShape&>(*e) = from;
    return e;
}

// The arc scaled by (sx, sy) about the origin, of unequal sizes: the
// elliptical arc it becomes, as its points from the start to the end (the
// circle's point r (cos a, -sin a) goes to r (sx cos a, -sy sin a), the
// ellipse's parameter following the angle).
void ScaledArcPoints(const CArc<double>& a, double sx, double sy, std::vector<CPt2D<double>>* out)
{
    const double r = a.Radius(), s = a.StartAngle(), e = a.EndAngle(), h = kPi / 2;
    const CPt2D<double> c(sx * a.Center().x, sy * a.Center().y);
    const bool same = (sx > 0) == (sy > 0);
    out->clear();
    if (std::fabs(sx) >= std::fabs(sy))
        EllipseArc<double>(c, CPt2D<double>(r * sx, 0), std::fabs(sy / sx), same ? s : -e, same ? e : -s,
                           out);
    else
        EllipseArc<double>(c, CPt2D<double>(0, -r * sy), std::fabs(sx / sy), same ? s - h : h - e,
                           same ? e - h : h - s, out);
}

// Scales the shapes of an inserted block's copy by (sx, sy) about the origin.
// Of unequal sizes a circle or an ellipse becomes the ellipse it is, an arc
// the elliptical arc (an open polyline), and a polyline keeps its drawn
// points without its bulges (circular arcs no more); the rest, and every
// shape under scales of equal size, rescale themselves. take (shape, n) asks
// the read's budget for the n points of a polyline about to replace the
// shape; false when they do not fit.
template <class Take> bool ScaleInsertCopy(CGroupDisp* g, double sx, double sy, Take take)
{
    const bool unequal = std::fabs(sx) != std::fabs(sy);
    for (CShape*& s : g->m_vShape) {
        if (!s) continue;
        if (auto* m = dynamic_cast<CGroupDisp*>(s)) {
            if (!ScaleInsertCopy(m, sx, sy, take)) return false;
            continue;
        }
        CShape* made = nullptr;
        if (unequal) {
            if (const auto* a = dynamic_cast<const CArcDisp*>(s)) {
                const double major = a->m_arc.Radius() * std::max(std::fabs(sx), std::fabs(sy));
                const int n = ArcSegmentCount(a->m_arc.ArcAngle(), major);
                if (n > 0) {
                    if (!take(*s, n + 1.0)) return false;
                    std::vector<CPt2D<double>> pts;
                    ScaledArcPoints(a->m_arc, sx, sy, &pts);
                    if (pts.size() >= 2) {
                        auto* p = new CPolyDisp(pts, false, s->m_color, true);
                        static_cast<CShape&>(*p) = *s;
                        made = p;
                    }
                }
            } else if (const auto* c = dynamic_cast<const CCircleDisp*>(s)) {
                const double r = c->m_circle.Radius();
                made =
                    ScaledEllipse(c->m_circle.Center(), CPt2D<double>(r, 0), CPt2D<double>(0, r), sx, sy, *s);
            } else if (const auto* e = dynamic_cast<const CEllipseDisp*>(s)) {
                const double w = e->m_ellipse.Width() / 2, h = e->m_ellipse.Height() / 2;
                const double ct = std::cos(e->m_ellipse.Angle()), st = std::sin(e->m_ellipse.Angle());
                made = ScaledEllipse(e->m_ellipse.Center(), CPt2D<double>(w * ct, -w * st),
                                     CPt2D<double>(h * st, h * ct), sx, sy, *s);
            }
        }
        if (made) {
            delete s;
            s = made;
            continue;
        }
        s->Rescale(sx, sy, CPt2D<double>(0, 0));
        if (auto* p = dynamic_cast<CPolyDisp*>(s); p && unequal) {
            p->m_vBulge.clear();
            p->m_vBulgeVtx.clear();
        }
    }
    return true;
}

// Whether every point is a finite number.
bool AllFinite(const std::vector<CPt2D<double>>& v)
{
    for (const CPt2D<double>& p : v)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// Whether the vertices a polyline or a region keeps are finite numbers: the
// box of their vertices passes over one that is no number at all.
bool VerticesFinite(const CShape& s)
{
    if (const auto* p = dynamic_cast<const CPolyDisp*>(&s))
        return AllFinite(p->m_poly.VtxVec()) && AllFinite(p->m_vBulgeVtx);
    if (const auto* g = dynamic_cast<const CRingDisp*>(&s)) {
        for (int i = 0; i < g->RimCount(); ++i)
            if (!AllFinite(g->Rim(i))) return false;
    }
    return true;
}

// Joins a shape's box into the drawing's box: a group's members one by one,
// a box of no width or no height too (a line along an axis), only a box of
// no extent at all passed over. A coordinate that is not a finite number
// clears *finite.
void AddToDrawingBox(const CShape& s, CRect<double>* box, bool* first, bool* finite)
{
    if (const auto* g = dynamic_cast<const CGroupDisp*>(&s)) {
        for (const CShape* m : g->m_vShape)
            if (m) AddToDrawingBox(*m, box, first, finite);
        return;
    }
    const CRect<double> r = s.BoundingRect();
    if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
        !std::isfinite(r.bottom) || !VerticesFinite(s)) {
        *finite = false;
        return;
    }
    if (!(r.right > r.left) && !(r.bottom > r.top)) return;
    if (*first) {
        *box = r;
        *first = false;
        return;
    }
    box->left = std::min(box->left, r.left);
    box->top = std::min(box->top, r.top);
    box->right = std::max(box->right, r.right);
    box->bottom = std::max(box->bottom, r.bottom);
}

// Text labels of a group, members of its groups included.
double Labels(const CGroupDisp& g)
{
    double n = 0;
    for (const CShape* s : g.m_vShape) {
        if (dynamic_cast<const CTextDisp*>(s)) ++n;
        if (const auto* m = dynamic_cast<const CGroupDisp*>(s)) n += Labels(*m);
    }
    return n;
}

} // namespace

bool CDxf::TakePoints(double n)
{
    if (!(n >= 0) || n > static_cast<double>(m_nPointLimit - m_nPoints)) {
        m_bTooMany = true;
        if (m_nTooMany == kStepNone) m_nTooMany = m_nStage;
        return false;
    }
    m_nPoints += static_cast<size_t>(n);
    return true;
}

CDxf::SBlock::SBlock(const SBlock& b)
    : name(b.name), base(b.base), group(b.group ? static_cast<CGroupDisp*>(b.group->Clone()) : nullptr)
{}

CDxf::SBlock::SBlock(SBlock&& b) noexcept : name(std::move(b.name)), base(b.base), group(b.group)
{
    b.group = nullptr;
}

CDxf::SBlock& CDxf::SBlock::operator=(const SBlock& b)
{
    if (this == &b) return *this;
    CGroupDisp* copy = b.group ? static_cast<CGroupDisp*>(b.group->Clone()) : nullptr;
    delete group;
    group = copy;
    name = b.name;
    base = b.base;
    return *this;
}

CDxf::SBlock& CDxf::SBlock::operator=(SBlock&& b) noexcept
{
    if (this == &b) return *this;
    delete group;
    group = b.group;
    b.group = nullptr;
    name = std::move(b.name);
    base = b.base;
    return *this;
}

CDxf::SBlock::~SBlock() { delete group; }

CDxf::CDxf() : m_font(12, 70, 90, 400, "Arial") {}

int CDxf::Find_LAYER(const std::string& name)
{
    if (m_vLayer.empty()) m_vLayer.emplace_back(true, 255, "0");
    if (m_bLayersGrowOnly) {
        // Every entity asks while a file is read, and then the table only
        // grows: the index takes the new layers (a name keeps its first
        // index) and answers alone.
        if (m_nLayerIndexed > m_vLayer.size()) m_layerIndex.clear(), m_nLayerIndexed = 0;
        for (; m_nLayerIndexed < m_vLayer.size(); ++m_nLayerIndexed)
            m_layerIndex.emplace(m_vLayer[m_nLayerIndexed].name, static_cast<int>(m_nLayerIndexed));
        const auto it = m_layerIndex.find(name);
        return it == m_layerIndex.end() ? 0 : it->second;
    }
    // Otherwise the table may have been renamed or reordered in place
    // (the read itself rewrites the names at its end).
    for (size_t i = 0; i < m_vLayer.size(); ++i)
        if (m_vLayer[i].name == name) return static_cast<int>(i);
    return 0;
}

int CDxf::Find_BLOCK(const std::string& name) const
{
    size_t from = 0;
    if (m_bLayersGrowOnly && !m_vBlock.empty()) {
        // Every insert asks while a file is read: the blocks before the last
        // one are settled and answered by the index.
        const size_t settled = m_vBlock.size() - 1;
        if (m_nBlockIndexed > m_vBlock.size()) m_blockIndex.clear(), m_nBlockIndexed = 0;
        for (; m_nBlockIndexed < settled; ++m_nBlockIndexed)
            m_blockIndex.emplace(m_vBlock[m_nBlockIndexed].name, static_cast<int>(m_nBlockIndexed));
        const auto it = m_blockIndex.find(name);
        if (it != m_blockIndex.end()) return it->second;
        from = m_nBlockIndexed;
    }
    for (size_t i = from; i < m_vBlock.size(); ++i)
        if (m_vBlock[i].name == name) return static_cast<int>(i);
    return static_cast<int>(m_vBlock.size());
}

SColor CDxf::LookupColor() const
{
    const SColor* table = SColorTable::ppCT[12];
    const SColor white(255, 255, 255);
    if (m_nColor >= 1 && m_nColor <= 255) return table ? table[m_nColor] : white;
    if (m_nLayer >= 0 && static_cast<size_t>(m_nLayer) < m_vLayer.size()) {
        const int c = m_vLayer[static_cast<size_t>(m_nLayer)].color;
        if (c >= 0 && c <= 255 && table) return table[c];
    }
    return white;
}

bool CDxf::ForegroundColor() const
{
    if (m_nColor >= 1 && m_nColor <= 255) return m_nColor == 7;
    if (m_nLayer >= 0 && static_cast<size_t>(m_nLayer) < m_vLayer.size()) {
        const SLayer& l = m_vLayer[static_cast<size_t>(m_nLayer)];
        if (l.color >= 0 && l.color <= 255) return l.color == 7 || (l.color == 255 && l.name == "0");
    }
    return true;
}

void CDxf::Append(std::vector<CShape*>* output, CShape* s)
{
    output->push_back(s);
    s->SetLayer(m_nLayer);
    s->m_bForeground = ForegroundColor();
}

void CDxf::AppendCounted(std::vector<CShape*>* output, CShape* s)
{
    if (TakePoints(MadePoints(*s)))
        Append(output, s);
    else
        delete s;
}

void CDxf::Read_ARC(std::vector<CShape*>* output)
{
    double v = 0;
    switch (m_nCode) {
    case 10:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        break;
    case 40:
        if (ToDouble(m_strValue, &v)) m_dRadius = v;
        break;
    case 50:
        if (ToDouble(m_strValue, &v)) m_dStart = v * kPi / 180;
        break;
    case 51:
        if (ToDouble(m_strValue, &v)) m_dEnd = v * kPi / 180;
        break;
    case 0:
        m_nEntity = ST_NONE;
        if (output && m_dRadius > 0)
            AppendCounted(output,
                          new CArcDisp(CArc<double>(m_pt, m_dRadius, m_dStart, m_dEnd), LookupColor(), true));
        break;
    default: break;
    }
}

void CDxf::Read_CIRCLE(std::vector<CShape*>* output)
{
    double v = 0;
    switch (m_nCode) {
    case 10:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        break;
    case 40:
        if (ToDouble(m_strValue, &v)) m_dRadius = v;
        break;
    case 0:
        m_nEntity = ST_NONE;
        if (output && m_dRadius > 0)
            AppendCounted(output, new CCircleDisp(CCircle<double>(m_pt, m_dRadius), LookupColor(), true));
        break;
    default: break;
    }
}

void CDxf::Read_ELLIPSE(std::vector<CShape*>* output)
{
    double v = 0;
    switch (m_nCode) {
    case 10:
    case 11:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        m_seg.start = m_pt;
        break;
    case 21:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        m_seg.end = m_pt;
        break;
    case 40:
        if (ToDouble(m_strValue, &v)) m_dRatio = v;
        break;
    case 41:
        if (ToDouble(m_strValue, &v)) m_dStart = v;
        break;
    case 42:
        if (ToDouble(m_strValue, &v)) m_dEnd = v;
        break;
    case 0:
        m_nEntity = ST_NONE;
        if (!output || !(m_dRatio > 0)) break;
        // A start a rounding away from 0 (6.6e-17 as CAD programs write it)
        // still begins a whole ellipse.
        if (std::fabs(m_dStart) < 1e-12 && std::fabs(m_dEnd - 6.283185307179586) < 1e-6) {
            AppendCounted(output, new CEllipseDisp(CEllipse<double>(m_seg.start, m_seg.end, m_dRatio),
                                                   LookupColor(), true));
        } else {
            std::vector<CPt2D<double>> pts;
            EllipseArc<double>(m_seg.start, m_seg.end, m_dRatio, m_dStart, m_dEnd, &pts);
            if (TakePoints(static_cast<double>(pts.size())))
                Append(output, new CPolyDisp(pts, false, LookupColor(), true));
        }
        break;
    default: break;
    }
}

void CDxf::Read_LINE(std::vector<CShape*>* output)
{
    double v = 0;
    switch (m_nCode) {
    case 10:
    case 11:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        m_seg.start = m_pt;
        break;
    case 21:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        m_seg.end = m_pt;
        break;
    case 0:
        m_nEntity = ST_NONE;
        if (output) {
            auto* s = new CLineDisp();
            const SColor c = LookupColor();
            s->m_color = s->m_bkColor = c;
            s->m_nLineWidth = 1;
            s->m_nLineStyle = 0;
            s->m_bDrag = s->m_bMove = s->m_bResize = s->m_bRotate = true;
            s->m_bSolidBK = true;
            s->m_line = m_seg;
            s->m_bStartArrow = s->m_bEndArrow = false;
            s->m_dArrowSize = 30;
            s->m_dArrowAngle = kArrowAngle;
            AppendCounted(output, s);
        }
        break;
    default: break;
    }
}

void CDxf::Read_LWPOLYLINE(std::vector<CShape*>* output)
{
    double v = 0;
    int n = 0;
    if (m_nCode == 0) {
        if (m_strValue == "VERTEX") {
            m_bAcceptVertex = true;
            m_pt = CPt2D<double>(0, 0);
            return;
        }
        m_nEntity = ST_NONE;
        m_bAcceptVertex = false;
        // A mesh's vertices are points in space and its faces records of
        // indices: no outline.
        if (m_bMesh) {
            PassOver("POLYLINE mesh");
            return;
        }
        if (!output || m_vVertex.size() < 2) return;
        if (m_vVertex.front() == m_vVertex.back()) {
            m_vVertex.pop_back();
            m_bClosed = true;
        }
        if (m_vBulge.empty()) {
            if (TakePoints(static_cast<double>(m_vVertex.size())))
                Append(output, new CPolyDisp(m_vVertex, m_bClosed, LookupColor(), true));
        } else {
            m_vBulge.resize(m_vVertex.size(), 0.0);
            if (!m_bClosed) m_vBulge.back() = 0;
            if (TakePoints(BulgePolylinePoints(m_vVertex, m_vBulge)))
                Append(output, new CPolyDisp(m_vVertex, m_vBulge, m_bClosed, LookupColor(), true));
        }
        return;
    }
    if (m_nCode == 70) {
        if (ToInt(m_strValue, &n)) {
            if (m_nEntity == ST_POLYLINE && m_bAcceptVertex) {
                // Vertex flags say how a vertex was made (fitting, 3D,
                // mesh), never that the polyline closes; 64 and 128 mark
                // the vertices and face records of a mesh.
                if (n & (64 | 128)) m_bMesh = true;
            } else {
                // Bit 1 closes; the others are linetype generation (128),
                // 3D (8), fitting (2, 4), and meshes (16, 64).
                m_bClosed = (n & 1) != 0;
                if (m_nEntity == ST_POLYLINE && (n & (16 | 64))) m_bMesh = true;
            }
        }
        return;
    }
    if (!m_bAcceptVertex) return;
    switch (m_nCode) {
    case 10:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        m_vVertex.push_back(m_pt);
        break;
    case 42:
        // A bulge before any vertex has no vertex to belong to.
        if (m_vVertex.size() > m_vBulge.size()) {
            m_vBulge.resize(m_vVertex.size(), 0.0);
            m_vBulge.back() = ToDouble(m_strValue, &v) ? v : 0.0;
        }
        break;
    default: break;
    }
}

void CDxf::Read_TEXT(std::vector<CShape*>* output)
{
    double v = 0;
    int n = 0;
    switch (m_nCode) {
    case 1: m_strText = m_strValue; break;
    case 10:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        break;
    case 40:
        if (ToInt(m_strValue, &n)) m_font.pointSize = n;
        break;
    case 41:
        if (ToDouble(m_strValue, &v)) {
            const double size = std::trunc(v * m_font.pointSize);
            if (std::fabs(size) < static_cast<double>(std::numeric_limits<int32_t>::max()))
                m_font.pointSize = static_cast<int32_t>(size);
        }
        break;
    case 50:
        if (ToDouble(m_strValue, &v)) m_dRotation = v * kPi / 180;
        break;
    case 0: {
        m_nEntity = ST_NONE;
        if (!output || m_strText.empty()) break;
        bool underline = false;
        Decode(m_strText, &m_strText, false);
        m_strText = detail::DxfTextCodes(m_strText, &underline);
        // Escapes of nothing and underline marks alone show nothing, and no
        // writer would write such a text back.
        if (m_strText.empty()) break;
        if (underline) m_font.underline = 1;
        // A height below one point cannot be drawn or measured.
        if (m_font.pointSize < 1) m_font.pointSize = 1;
        // Measured as soon as it is made: counted first.
        if (!TakePoints(static_cast<double>(m_strText.size()) * kGlyphPoints)) break;
        CPt2D<double> offset(0, -0.5 * m_font.pointSize);
        offset.Rotate(m_dRotation, CPt2D<double>(0, 0));
        const CPt2D<double> ref(m_pt.x + offset.x, m_pt.y + offset.y);
        Append(output, new CTextDisp(wxString::FromUTF8(m_strText.data(), m_strText.size()), ref, m_dRotation,
                                     HA_LEFT, VA_CENTER, m_font, LookupColor(), true));
        break;
    }
    default: break;
    }
}

void CDxf::Read_INSERT(std::vector<CShape*>* output)
{
    double v = 0;
    switch (m_nCode) {
    case 2: m_strBlock = m_strValue; break;
    case 10:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        break;
    case 41:
        if (ToDouble(m_strValue, &v)) m_dScaleX = v;
        break;
    case 42:
        if (ToDouble(m_strValue, &v)) m_dScaleY = v;
        break;
    case 50:
        if (ToDouble(m_strValue, &v)) m_dRotation = v * kPi / 180;
        break;
    case 0: {
        m_nEntity = ST_NONE;
        if (!output || m_strBlock.empty() || m_bTooMany) break;
        const int b = Find_BLOCK(m_strBlock);
        if (b >= static_cast<int>(m_vBlock.size())) break;
        const CGroupDisp* group = m_vBlock[static_cast<size_t>(b)].group;
        if (!group || group->m_vShape.empty()) break;
        // Nested inserts multiply: stop before the shapes could exhaust memory.
        if (group->m_vShape.size() > kMaxInsertShapes - m_nInserted) {
            m_bTooMany = true;
            break;
        }
        const double points = MadePoints(*group);
        const bool scaled = m_dScaleX != 1 || m_dScaleY != 1;
        // Scaling measures every label of the copy again.
        if (!TakePoints(points + (scaled ? kTextPoints * Labels(*group) : 0.0))) break;
        m_nInserted += group->m_vShape.size();
        auto* clone = static_cast<CGroupDisp*>(group->Clone());
        if (scaled) {
            // Arcs that become elliptical ones are counted as they are made.
            double taken = 0;
            const auto take = [this, &taken](const CShape& was, double n) {
                const double more = n - MadePoints(was);
                if (more <= 0) return true;
                taken += more;
                return TakePoints(more);
            };
            if (!ScaleInsertCopy(clone, m_dScaleX, m_dScaleY, take)) {
                delete clone;
                break;
            }
            // A circle scaled up is drawn with more points (where the read
            // draws it).
            const double drawn = MadePoints(*clone);
            if (drawn > points + taken && !TakePoints(drawn - points - taken)) {
                delete clone;
                break;
            }
        }
        if (m_dRotation != 0) clone->Rotate(m_dRotation, CPt2D<double>(0, 0));
        if (m_pt.x != 0 || m_pt.y != 0) clone->Offset(m_pt);
        output->insert(output->end(), clone->m_vShape.begin(), clone->m_vShape.end());
        clone->Detach();
        delete clone;
        break;
    }
    default: break;
    }
}

void CDxf::Read_Unsupport()
{
    if (m_nCode == 0) m_nEntity = ST_NONE;
}

void CDxf::Read_LAYER()
{
    int n = 0;
    switch (m_nCode) {
    case 62:
        if (ToInt(m_strValue, &n)) m_nColor = n;
        break;
    case 2:
        Decode(m_strValue, &m_strLayer, false);
        if (m_strLayer != m_strValue) m_decodedLayerNames.emplace(m_strValue, m_strLayer);
        break;
    case 0:
        if (!m_strLayer.empty()) m_vLayer.emplace_back(true, m_nColor, m_strLayer);
        m_nEntity = ST_NONE;
        break;
    default: break;
    }
}

void CDxf::Decode(const std::string& raw, std::string* out, bool layerName) const
{
    // Every entity names its layer: a plain ASCII name is taken as it is.
    const bool plain = std::none_of(raw.begin(), raw.end(), [](char c) {
        return c == '\\' || c == 0 || static_cast<unsigned char>(c) >= 0x80;
    });
    if (plain) {
        *out = raw;
        return;
    }
    // The names of the layer table, decoded once when the table was read.
    if (layerName) {
        const auto it = m_decodedLayerNames.find(raw);
        if (it != m_decodedLayerNames.end()) {
            *out = it->second;
            return;
        }
    }
    *out = detail::DxfDecode(raw, static_cast<detail::EDxfCoding>(m_nCoding));
}

void CDxf::Read_HEADER()
{
    if (m_nCode == 9) {
        m_strHeaderVar = m_strValue;
        return;
    }
    if (m_nCode == 1 && m_strHeaderVar == "$ACADVER")
        m_strVersion = m_strValue;
    else if (m_nCode == 3 && m_strHeaderVar == "$DWGCODEPAGE")
        m_strCodePage = m_strValue;
    else
        return;
    m_nCoding = detail::DxfCoding(m_strVersion, m_strCodePage);
}

void CDxf::OpenBlock()
{
    SBlock block;
    block.group = new CGroupDisp();
    block.group->m_color = block.group->m_bkColor = SColor();
    block.group->m_bSolidBK = false;
    block.group->m_nLineWidth = 1;
    block.group->m_nLineStyle = 0;
    block.group->m_nLayer = 0;
    m_vBlock.push_back(std::move(block));
    m_pOutput = &m_vBlock.back().group->m_vShape;
    m_bInBlock = true;
    m_bBlockHead = true;
}

void CDxf::Read_BLOCK(bool connect, bool close)
{
    if (m_nEntity != ST_NONE || m_vBlock.empty()) return;
    SBlock& block = m_vBlock.back();
    double v = 0;
    // Name and base point are the BLOCK's own groups, before its first
    // entity: a point of an entity inside must not move the block.
    if (m_nCode != 0 && !m_bBlockHead) return;
    switch (m_nCode) {
    case 2:
    case 3: block.name = m_strValue; break;
    case 10:
        if (ToDouble(m_strValue, &v)) block.base.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) block.base.y = -v;
        break;
    case 0:
        m_bBlockHead = false;
        if (m_strValue != "ENDBLK") break;
        if (!block.name.empty() && block.group && !block.group->m_vShape.empty()) {
            if (connect) ConnectSegment(&block.group->m_vShape);
            if (close) ClosePolyline(&block.group->m_vShape);
            if (block.base.x != 0 || block.base.y != 0)
                block.group->Offset(CPt2D<double>(-block.base.x, -block.base.y));
        } else {
            m_vBlock.pop_back();
        }
        m_bInBlock = false;
        m_pOutput = nullptr;
        break;
    default: break;
    }
}

void CDxf::StartEntity(const std::string& name)
{
    int state = ST_NONE;
    if (name == "ARC") {
        state = ST_ARC;
        m_dRadius = m_dStart = m_dEnd = 0;
        m_pt = CPt2D<double>(0, 0);
    } else if (name == "CIRCLE") {
        state = ST_CIRCLE;
        m_dRadius = 0;
        m_pt = CPt2D<double>(0, 0);
    } else if (name == "ELLIPSE") {
        state = ST_ELLIPSE;
        m_dRatio = m_dStart = m_dEnd = 0;
        m_pt = CPt2D<double>(0, 0);
        m_seg = CLine2D<double>();
    } else if (name == "INSERT") {
        state = ST_INSERT;
        m_dRotation = 0;
        m_dScaleX = m_dScaleY = 1.0;
        m_strBlock.clear();
        m_pt = CPt2D<double>(0, 0);
    } else if (name == "LINE") {
        state = ST_LINE;
        m_pt = CPt2D<double>(0, 0);
        m_seg = CLine2D<double>();
    } else if (name == "LWPOLYLINE" || name == "POLYLINE") {
        state = name == "LWPOLYLINE" ? ST_LWPOLYLINE : ST_POLYLINE;
        m_bClosed = false;
        m_vVertex.clear();
        m_vBulge.clear();
        m_bAcceptVertex = state == ST_LWPOLYLINE;
        m_bMesh = false;
    } else if (name == "TEXT" || name == "ATTRIB") {
        state = ST_TEXT;
        m_dRotation = 0;
        m_strText.clear();
        m_pt = CPt2D<double>(0, 0);
        m_font.pointSize = 12;
        m_font.underline = 0;
    } else if (!IsFraming(name)) {
        // Whatever the reader does not take is passed over whole, so that
        // none of its groups is taken for the block's or anything else's.
        state = ST_UNSUPPORTED;
        // A polyline's vertices and its end belong to it, not counted apart.
        if (name != "VERTEX" && name != "SEQEND") PassOver(name);
    }
    m_nEntity = state;
}

void CDxf::Dispatch(std::vector<CShape*>* output)
{
    switch (m_nEntity) {
    case ST_ARC: Read_ARC(output); break;
    case ST_CIRCLE: Read_CIRCLE(output); break;
    case ST_ELLIPSE: Read_ELLIPSE(output); break;
    case ST_INSERT: Read_INSERT(output); break;
    case ST_LINE: Read_LINE(output); break;
    case ST_LWPOLYLINE:
    case ST_POLYLINE: Read_LWPOLYLINE(output); break;
    case ST_TEXT: Read_TEXT(output); break;
    case ST_UNSUPPORTED: Read_Unsupport(); break;
    default: break;
    }
}

bool CDxf::Read(const wchar_t* path, bool connect, bool close, bool partsByLayer, bool groupTexts,
                std::vector<CShape*>* shapes)
{
    if (!path || !shapes) return false;
    std::ifstream in;
    if (!OpenFileStream(in, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CDxf::Read] Failed to open: ", path) << '\n';
        return false;
    }
    // Binary DXF begins with its sentinel; its groups are not text lines.
    static const char kBinary[] = "AutoCAD Binary DXF";
    char head[sizeof kBinary - 1] = {};
    in.read(head, sizeof head);
    if (in.gcount() == static_cast<std::streamsize>(sizeof head) &&
        std::string(head, sizeof head) == kBinary) {
        OutWchar(std::cerr << "[CDxf::Read] Binary DXF is not read, only ASCII DXF: ", path) << '\n';
        return false;
    }
    in.clear();
    in.seekg(0);
    m_vLayer.clear();
    m_vBlock.clear();
    m_passed.clear();
    m_nPassedOther = 0;
    m_bBlockHead = false;
    m_bMesh = false;
    m_layerIndex.clear();
    m_nLayerIndexed = 0;
    m_blockIndex.clear();
    m_nBlockIndexed = 0;
    m_bLayersGrowOnly = true;
    m_nSection = 0;
    m_nEntity = ST_NONE;
    m_bInBlock = false;
    m_pOutput = nullptr;
    m_nInserted = 0;
    m_bTooMany = false;
    m_nStage = kStepReadPoints;
    m_nTooMany = kStepNone;
    m_nPoints = 0;
    m_strHeaderVar.clear();
    m_strVersion.clear();
    m_strCodePage.clear();
    m_nCoding = detail::DxfCoding(m_strVersion, m_strCodePage);
    m_decodedLayerNames.clear();
    const bool grouped = partsByLayer || groupTexts;
    // Joining turns loose arcs into polylines, grouping every outline into
    // a region: only then do their arcs and circles count as drawn.
    m_bCirclesDrawn = grouped;
    m_bArcsDrawn = grouped || connect;
    m_nPointLimit = grouped ? kMaxGroupedPoints : kMaxReadPoints;
    // Shapes are gathered apart, so that a failed read appends nothing.
    std::vector<CShape*> read;
    m_pCaller = &read;
    bool ended = false;
    std::string codeLine;
    while (!ended && !m_bTooMany && CToken::GetLine(in, &codeLine)) {
        if (!CToken::GetLine(in, &m_strValue)) break;
        if (codeLine.empty() || m_strValue.empty()) continue;
        if (!ToInt(codeLine, &m_nCode)) continue;
        const bool entitySection = m_nSection == 4 || m_nSection == 5;
        bool framing = !entitySection;
        if (entitySection) {
            if (m_nEntity != ST_NONE && m_nEntity != ST_SECTION) {
                int n = 0;
                if (m_nCode == 62 && ToInt(m_strValue, &n)) m_nColor = n;
                if (m_nCode == 8) Decode(m_strValue, &m_strLayer, true);
                if (m_nCode == 0) m_nLayer = Find_LAYER(m_strLayer);
                Dispatch(m_pOutput);
            }
            if (m_nSection == 4 && m_bInBlock) Read_BLOCK(connect, close);
            if (m_nCode == 0 && m_nEntity == ST_NONE) {
                m_nColor = 0;
                m_nLayer = 0;
                if (m_strValue == "BLOCK")
                    OpenBlock();
                else
                    StartEntity(m_strValue);
                framing = m_nEntity == ST_NONE;
            }
            // A section name follows "SECTION" wherever it stands.
            if (m_nEntity == ST_SECTION) framing = true;
        } else if (m_nSection == 1) {
            Read_HEADER();
        } else if (m_nSection == 3) {
            if (m_nEntity == ST_LAYER) Read_LAYER();
            if (m_nCode == 0 && m_strValue == "LAYER") {
                m_strLayer.clear();
                m_nColor = 0;
                m_nEntity = ST_LAYER;
            }
        }
        if (framing) {
            if (m_nCode == 0 && m_strValue == "SECTION") {
                m_nEntity = ST_SECTION;
            } else if (m_nCode == 0 && m_strValue == "ENDSEC") {
                m_nSection = 0;
                m_nEntity = ST_NONE;
            } else if (m_nCode == 2 && m_nEntity == ST_SECTION) {
                const std::string& v = m_strValue;
                m_nSection = v == "HEADER"     ? 1
                             : v == "CLASSES"  ? 2
                             : v == "TABLES"   ? 3
                             : v == "BLOCKS"   ? 4
                             : v == "ENTITIES" ? 5
                             : v == "OBJECTS"  ? 6
                                               : 0;
                m_bInBlock = false;
                m_nEntity = ST_NONE;
                m_pOutput = m_nSection == 5 ? m_pCaller : nullptr;
            }
        }
        if (m_nCode == 0 && m_strValue == "EOF") ended = true;
    }
    m_pCaller = nullptr;
    m_pOutput = nullptr;
    m_bLayersGrowOnly = false;
    m_layerIndex.clear();
    m_nLayerIndexed = 0;
    m_blockIndex.clear();
    m_nBlockIndexed = 0;
    m_decodedLayerNames.clear();
    if (!m_bTooMany && ended && grouped) {
        // The grouping may run out of points or work halfway: it works on
        // copies of the shapes the list held, so that the list can then be
        // left as it was.
        std::vector<CShape*> work;
        work.reserve(shapes->size() + read.size());
        for (const CShape* s : *shapes) work.push_back(s ? s->Clone() : nullptr);
        work.insert(work.end(), read.begin(), read.end());
        read.clear();
        if (PostProcess(&work, connect, close, partsByLayer, groupTexts)) {
            for (CShape* s : *shapes) delete s;
            shapes->swap(work);
        } else {
            read.swap(work);
            m_bTooMany = true;
        }
    }
    // Joining copies every loose segment of the list, the caller's too, into
    // a piece of points first: counted before anything changes.
    m_nStage = kStepJoinPoints;
    if (!m_bTooMany && ended && !grouped && connect) TakePoints(SegmentPoints(*shapes) + SegmentPoints(read));
    if (m_bTooMany || !ended) {
        // Only the insert that would copy too many shapes ends the read
        // without naming its step.
        std::cerr << (m_bTooMany ? TooManyLine(m_nTooMany == kStepNone ? kStepInserts : m_nTooMany)
                                 : "[CDxf::Read] File length error.\n");
        for (CShape* s : read) delete s;
        return false;
    }
    ReportPassedOver();
    if (!grouped) {
        shapes->insert(shapes->end(), read.begin(), read.end());
        if (connect) ConnectSegment(shapes);
        if (close) ClosePolyline(shapes);
    }
    SetLineWidth(shapes);
    ProcessLayer(&m_vLayer);
    if (shapes->empty()) std::cerr << "[CDxf::Read] The drawing holds nothing the reader takes.\n";
    return !shapes->empty();
}

void CDxf::PassOver(const std::string& kind)
{
    const std::string name = kind.substr(0, kPassedNameLength);
    auto it = m_passed.find(name);
    if (it != m_passed.end())
        ++it->second;
    else if (m_passed.size() < kPassedKinds)
        m_passed.emplace(name, 1);
    else
        ++m_nPassedOther;
}

void CDxf::ReportPassedOver() const
{
    if (m_passed.empty()) return;
    std::string line = "[CDxf::Read] Passed over: ";
    bool first = true;
    for (const auto& [name, n] : m_passed) {
        line += (first ? "" : ", ") + std::to_string(n) + " " + name;
        first = false;
    }
    if (m_nPassedOther > 0) line += ", " + std::to_string(m_nPassedOther) + " of other kinds";
    std::cerr << line << ".\n";
}

bool CDxf::PostProcess(std::vector<CShape*>* shapes, bool connect, bool close, bool partsByLayer,
                       bool groupTexts)
{
    // Regions copy the outlines they are made of: counted before anything
    // changes.
    m_nStage = kStepPartPoints;
    if (!TakePoints(PartPoints(*shapes, connect || close))) return false;
    if (connect) ConnectSegment(shapes);
    if (close) ClosePolyline(shapes);
    double work = kMaxGroupingWork;
    if (partsByLayer && !GenPartAllLayer(shapes, m_vLayer, &work)) {
        m_nTooMany = kStepParts;
        return false;
    }
    if (!partsByLayer) ConvertToPart(shapes, m_vLayer);
    if ((groupTexts || !partsByLayer) && !GroupPartText(shapes, &work)) {
        m_nTooMany = kStepTexts;
        return false;
    }
    return true;
}

const char* CDxf::TooManyLine(int step)
{
    switch (step) {
    case kStepInserts:
        return "[CDxf::Read] Too many entities: the inserts would copy more shapes than the limit.\n";
    case kStepPartPoints:
        return "[CDxf::Read] Too many entities: with the regions of their parts the shapes would make more "
               "points than the limit.\n";
    case kStepJoinPoints:
        return "[CDxf::Read] Too many entities: joining the loose segments would copy more points than the "
               "limit.\n";
    case kStepParts:
        return "[CDxf::Read] Too many entities: nesting the outlines into parts needs more work than the "
               "limit.\n";
    case kStepTexts:
        return "[CDxf::Read] Too many entities: placing the texts in parts needs more work than the limit.\n";
    default:
        return "[CDxf::Read] Too many entities: the shapes read would make more points than the limit.\n";
    }
}

bool CDispMgr::OpenDXF(const wchar_t* path, bool connect, bool close, bool partsByLayer, bool groupTexts)
{
    CDxf reader;
    Clear(-1);
    if (!reader.Read(path, connect, close, partsByLayer, groupTexts, &m_vShape)) return false;
    m_vLayer = reader.m_vLayer;
    // A line along an axis has a box of no width or no height: it counts all
    // the same; only a shape of no extent at all is passed over.
    CRect<double> box(0, 0, 0, 0);
    bool first = true, finite = true;
    for (const CShape* s : m_vShape)
        if (s) AddToDrawingBox(*s, &box, &first, &finite);
    // The drawing is shown half a unit in (the overlay and its EPS): the
    // canvas holds its extent and that half unit.
    const double w = std::max(0.0, std::trunc(box.right - box.left + 0.5) + 1);
    const double h = std::max(0.0, std::trunc(box.bottom - box.top + 0.5) + 1);
    if (!finite || !std::isfinite(w) || !std::isfinite(h)) {
        OutWchar(std::cerr << "[CDispMgr::OpenDXF] The drawing's extent is not a finite number: ", path)
            << '\n';
        Clear(-1);
        return false;
    }
    const CPt2D<double> d(-box.left, -box.top);
    for (CShape* s : m_vShape) s->Offset(d);
    m_dCanvWidth = w;
    m_dCanvHeight = h;
    m_canvColor = SColor(0, 0, 0);
    return true;
}

} // namespace VOQ
