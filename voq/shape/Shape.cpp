/*
 * Base shape: holds colours, line style, edit flags, layer, mouse mode, and an optional info text
 * that each shape owns and deep-copies. It supplies the GL style setup, the SHP info line, SVG and
 * EPS colour output, and the contrast colour. It also runs the mouse state machine. Button-down
 * checks the mode against the edit flags and records the point; mouse-move forwards drags to
 * OnMouseDrag and pads the dirty box; button-up ends a drag or finishes creation by queuing a menu
 * event to the owner. HitTestPolygon is the shared vertex, inside and edge test.
 */
#include "voq/shape/Shape.h"

#include <GL/gl.h>
#include <algorithm>
#include <wx/event.h>
#include <wx/window.h>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/TextDisp.h"
#include "voq/shape/detail/LineStyle.h"

namespace VOQ {

// Black, not editable, idle, with no owner or info text.
CShape::CShape()
    : m_color(0, 0, 0), m_bkColor(0, 0, 0), m_bSolidBK(false), m_nLineWidth(1), m_nLineStyle(LS_SOLID),
      m_bDrag(false), m_bMove(false), m_bResize(false), m_bRotate(false), m_nLayer(0), m_nMSMode(MS_IDLE),
      m_pOwner(nullptr), m_nID(0), m_bInfoShown(false), m_pInfo(nullptr), m_ptLast(0, 0), m_bForeground(false)
{}

// Starts in create mode, so mouse events go to the creation handlers until button-up sets idle.
CShape::CShape(wxWindow* owner, int id, const SColor& c)
    : m_color(c), m_bkColor(c), m_bSolidBK(false), m_nLineWidth(1), m_nLineStyle(LS_SHORTDASH),
      m_bDrag(false), m_bMove(false), m_bResize(false), m_bRotate(false), m_nLayer(0), m_nMSMode(MS_CREATE),
      m_pOwner(owner), m_nID(id), m_bInfoShown(false), m_pInfo(nullptr), m_ptLast(0, 0), m_bForeground(false)
{}

// editable sets all four edit flags at once.
CShape::CShape(const SColor& c, bool editable)
    : m_color(c), m_bkColor(c), m_bSolidBK(false), m_nLineWidth(1), m_nLineStyle(LS_SOLID), m_bDrag(editable),
      m_bMove(editable), m_bResize(editable), m_bRotate(editable), m_nLayer(0), m_nMSMode(MS_IDLE),
      m_pOwner(nullptr), m_nID(0), m_bInfoShown(false), m_pInfo(nullptr), m_ptLast(0, 0), m_bForeground(false)
{}

// The info text is copied, never shared, because each destructor deletes its own.
CShape::CShape(const CShape& s)
    : m_color(s.m_color), m_bkColor(s.m_bkColor), m_bSolidBK(s.m_bSolidBK), m_nLineWidth(s.m_nLineWidth),
      m_nLineStyle(s.m_nLineStyle), m_bDrag(s.m_bDrag), m_bMove(s.m_bMove), m_bResize(s.m_bResize),
      m_bRotate(s.m_bRotate), m_nLayer(s.m_nLayer), m_nMSMode(s.m_nMSMode), m_pOwner(s.m_pOwner),
      m_nID(s.m_nID), m_bInfoShown(s.m_bInfoShown), m_pInfo(s.m_pInfo ? new CTextDisp(*s.m_pInfo) : nullptr),
      m_ptLast(s.m_ptLast), m_bForeground(s.m_bForeground)
{}

CShape& CShape::operator=(const CShape& s)
{
    if (this == &s) return *this;
    // The copy is made before the old text is deleted, so a throwing new leaves this shape
    // unchanged.
    CTextDisp* info = s.m_pInfo ? new CTextDisp(*s.m_pInfo) : nullptr;
    delete m_pInfo;
    m_pInfo = info;
    m_color = s.m_color;
    m_bkColor = s.m_bkColor;
    m_bForeground = s.m_bForeground;
    m_bSolidBK = s.m_bSolidBK;
    m_nLineWidth = s.m_nLineWidth;
    m_nLineStyle = s.m_nLineStyle;
    m_bDrag = s.m_bDrag;
    m_bMove = s.m_bMove;
    m_bResize = s.m_bResize;
    m_bRotate = s.m_bRotate;
    m_nLayer = s.m_nLayer;
    m_nMSMode = s.m_nMSMode;
    m_pOwner = s.m_pOwner;
    m_nID = s.m_nID;
    m_bInfoShown = s.m_bInfoShown;
    m_ptLast = s.m_ptLast;
    return *this;
}

CShape::~CShape() { delete m_pInfo; }

void CShape::glDraw(const CPt2D<int>& /*origin*/, double sx, double sy)
{
    glColor3f(m_color.r / 255.0f, m_color.g / 255.0f, m_color.b / 255.0f);
    // Width is scaled by the smaller scale and kept at least 1. Width 2 at scales 0.3 and 0.5
    // gives 0.6, which is drawn as 1.
    const double w = m_nLineWidth * std::min(sx, sy);
    glLineWidth(static_cast<GLfloat>(w < 1.0 ? 1.0 : w));
    if (detail::IsDashed(m_nLineStyle)) {
        glLineStipple(1, detail::GLStipple(m_nLineStyle));
        glEnable(GL_LINE_STIPPLE);
    } else {
        glDisable(GL_LINE_STIPPLE);
    }
}

bool CShape::WriteSHP(std::ostream& out)
{
    if (m_pInfo && !m_pInfo->m_strText.empty()) {
        // Every byte, a NUL included: the reader keeps it, so must the writer.
        out << "INFO { " << m_pInfo->m_strText.utf8_string() << " }\n";
    }
    // Always false.
    return false;
}

// Base default: a fixed distance of 100, with snap untouched.
double CShape::SnapPoint(const CPt2D<double>& /*pt*/, CPt2D<double>* /*snap*/) { return 100.0; }

void CShape::OnLBUpCreate(const CPt2D<double>& /*pt*/)
{
    m_nMSMode = MS_IDLE;
    // The event is sent only with an owner and a positive ID.
    if (m_pOwner && m_nID > 0) {
        // Queued, not processed at once: the owner may delete or replace this
        // shape in its handler, which must not run inside our caller.
        wxCommandEvent evt(wxEVT_MENU, m_nID);
        evt.SetEventObject(m_pOwner);
        m_pOwner->GetEventHandler()->AddPendingEvent(evt);
    }
}

void CShape::SetColor(const SColor& c)
{
    m_color = c;
    // White clears the foreground flag; any other colour leaves it as it was.
    if (c == SColor(255, 255, 255)) m_bForeground = false;
}

void CShape::SetBKColor(const SColor& c)
{
    m_bkColor = c;
    if (c == SColor(255, 255, 255)) m_bForeground = false;
}

// Leaves the drag, move and rotate flags, the foreground flag, the mode, the owner and the info
// text unchanged.
void CShape::SetProperty(const SColor& color, const SColor& bkColor, bool solid, int width, int style,
                         bool resize, int layer)
{
    m_color = color;
    m_bkColor = bkColor;
    m_bSolidBK = solid;
    m_nLineWidth = width;
    m_nLineStyle = style;
    m_bResize = resize;
    m_nLayer = layer;
}

// Copies style, edit flags and layer, but not the mode, owner, ID or info text.
void CShape::CopyProperty(const CShape& s)
{
    m_color = s.m_color;
    m_bkColor = s.m_bkColor;
    m_bForeground = s.m_bForeground;
    m_bSolidBK = s.m_bSolidBK;
    m_nLineWidth = s.m_nLineWidth;
    m_nLineStyle = s.m_nLineStyle;
    m_bDrag = s.m_bDrag;
    m_bMove = s.m_bMove;
    m_bResize = s.m_bResize;
    m_bRotate = s.m_bRotate;
    m_nLayer = s.m_nLayer;
}

std::string CShape::GetLayerName(const std::vector<SLayer>& layers, int n)
{
    // An index outside the list gives layer "0".
    if (n < 0 || static_cast<size_t>(n) >= layers.size()) return "0";
    return layers[static_cast<size_t>(n)].name;
}

void CShape::WriteSVG_Property(std::ostream& out, bool fill) const
{
    if (fill) {
        if (m_bSolidBK)
            out << "fill=\"rgb(" << int(m_bkColor.r) << "," << int(m_bkColor.g) << "," << int(m_bkColor.b)
                << ")\" ";
        else
            out << "fill=\"none\" ";
    }
    // Width 1 or less is not written.
    if (m_nLineWidth > 1) out << "stroke-width=\"" << m_nLineWidth << "\" ";
    if (detail::IsDashed(m_nLineStyle))
        out << "stroke-dasharray=\"" << detail::SVGDash(m_nLineStyle) << "\" ";
    // The stroke comes last and closes the element, so callers write the opening tag.
    out << "stroke=\"rgb(" << int(m_color.r) << "," << int(m_color.g) << "," << int(m_color.b) << ")\" />\n";
}

void CShape::WriteEPSColor(std::ostream& out, const SColor& c)
{
    CEPSOut ps(out);
    // Equal components are written as one grey value; others as three components.
    if (c.r == c.g && c.g == c.b)
        ps << c.r / 255.0f << " sg\n";
    else
        ps << c.r / 255.0f << " " << c.g / 255.0f << " " << c.b / 255.0f << " sc\n";
}

SColor CShape::ContrastColor(const SColor& c)
{
    // Weighted brightness: (255, 255, 0) gives about 225.9, so black; (0, 0, 255) gives about
    // 29.1, so white.
    const float grey = (c.r * 0.299f + c.g * 0.587f) + c.b * 0.114f;
    return grey > 127 ? SColor(0, 0, 0) : SColor(255, 255, 255);
}

namespace {

// Whether the shape's flags allow what the mode does.
bool ModeAllowed(const CShape& s, int mode)
{
    if (mode == CShape::MS_MOVE) return s.m_bMove;
    if (mode == CShape::MS_ROTATE) return s.m_bRotate;
    // Every mode numbered MS_RESIZE or above needs the resize flag; idle, create and any other
    // mode are refused.
    if (mode >= CShape::MS_RESIZE) return s.m_bResize;
    return false;
}

} // namespace

void CShape::OnLBDown(const CPt2D<double>& pt, double /*tol*/)
{
    if (m_nMSMode == MS_CREATE) {
        OnLBDownCreate(pt);
        return;
    }
    // Idle or non-draggable shapes ignore the press; a mode the flags forbid drops to idle.
    if (m_nMSMode == MS_IDLE || !m_bDrag) return;
    if (!ModeAllowed(*this, m_nMSMode))
        m_nMSMode = MS_IDLE;
    else
        m_ptLast = pt;
}

void CShape::OnLBDownDrag(const CPt2D<double>& pt, double /*tol*/)
{
    // Unlike OnLBDown, this does not check m_bDrag or handle create mode.
    if (m_nMSMode == MS_IDLE) return;
    if (!ModeAllowed(*this, m_nMSMode))
        m_nMSMode = MS_IDLE;
    else
        m_ptLast = pt;
}

void CShape::OnLBUp(const CPt2D<double>& pt)
{
    // A non-draggable shape keeps its mode on release.
    if (m_nMSMode == MS_CREATE)
        OnLBUpCreate(pt);
    else if (m_bDrag)
        m_nMSMode = MS_IDLE;
}

void CShape::OnLBUpDrag() { m_nMSMode = MS_IDLE; }

void CShape::OnMouseMove(const CPt2D<double>& pt, bool rotateKey, CRect<double>* dirty)
{
    if (m_nMSMode == MS_CREATE) {
        OnMouseCreate(pt, dirty);
    } else if (m_nMSMode != MS_IDLE && m_bDrag && pt != m_ptLast) {
        // Rotation is a temporary mode that holds only while the key is down, and is set back to
        // move after each step.
        if (m_nMSMode == MS_MOVE && m_bRotate && rotateKey) m_nMSMode = MS_ROTATE;
        OnMouseDrag(pt, m_ptLast, &m_nMSMode, dirty);
        if (m_nMSMode == MS_ROTATE) m_nMSMode = MS_MOVE;
        m_ptLast = pt;
    }
    // Padded by half the line width: width 3 widens each side by 1.5.
    if (dirty && !dirty->IsEmpty()) {
        const double h = m_nLineWidth * 0.5;
        dirty->left -= h;
        dirty->top -= h;
        dirty->right += h;
        dirty->bottom += h;
    }
}

int CShape::HitTestPolygon(const CPt2D<double>* pts, int n, bool closed, bool solid, const CPt2D<double>& pt,
                           double tol)
{
    // A null list or a count of zero or less gives idle.
    if (!pts || n <= 0) return 0;
    // Vertices strictly within tol come first and return their index.
    for (int k = 0; k < n; ++k)
        if (Distance(pts[k], pt) < tol) return MS_VERTEX + k;
    // A closed solid polygon is hit only inside; edges are not tested.
    if (closed && solid) return PointInPolygon<double, double>(pt, pts, n) != 0 ? MS_MOVE : MS_IDLE;
    // An open polyline has no closing edge; a closed one wraps from the last point to the first
    // through % n.
    const int edges = closed ? n : n - 1;
    for (int k = 0; k < edges; ++k) {
        const CLine2D<double> seg(pts[k], pts[(k + 1) % n]);
        if (DistPtSeg(pt, seg, static_cast<CPt2D<double>*>(nullptr)) < tol) return MS_MOVE;
    }
    return MS_IDLE;
}

} // namespace VOQ
