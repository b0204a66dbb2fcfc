// The three drawings of the overlay: OpenGL, a device context and EPS.
#include <cmath>
#include <ostream>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include "voq/display/DispMgr.h"
#include "voq/foundation/FileStream.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/RectDisp.h"

namespace VOQ {

namespace {

// Colours of the OpenGL selection frame and snap marker; Draw gives its pens the same values
// directly rather than using these constants.
const SColor kSelColor(255, 0, 0);
const SColor kSnapColor(100, 100, 250);

} // namespace

bool CDispMgr::LayerVisible(int layer) const
{
    // A layer index outside the table counts as visible, so a shape whose layer has no entry (a
    // negative index, or any index when the table is empty) is still drawn.
    if (layer < 0 || layer >= static_cast<int>(m_vLayer.size())) return true;
    return m_vLayer[static_cast<size_t>(layer)].visible;
}

bool CDispMgr::SelFrame(CRect<double>* r) const
{
    const CShape* s = GetSelPtr();
    // A shape that is being created or dragged gets no frame; the frame appears only once it is
    // back to idle.
    if (!s || s->m_nMSMode != CShape::MS_IDLE) return false;
    *r = s->BoundingRect();
    return true;
}

bool CDispMgr::SnapMark(CRect<double>* r) const
{
    // The marker is a square of 4 canvas units centred on the last snap point, shown only while
    // snapping is on and the current mouse point came from that snap.
    if (!m_bSnap || !m_bSnapValid) return false;
    *r = CRect<double>(m_ptSnap.x - 2, m_ptSnap.y - 2, m_ptSnap.x + 2, m_ptSnap.y + 2);
    return true;
}

bool CDispMgr::Mapping(const CRect<int>& client, double* ex, double* ey, CPt2D<int>* origin) const
{
    // The negated comparisons also reject a NaN canvas size. Example: client 0..800 wide on a
    // canvas 400 wide gives ex = 2 and origin.x = 0 + trunc(1) = 1, the half-unit shift every
    // drawing applies.
    if (client.left >= client.right || client.top >= client.bottom || !(m_dCanvWidth > 0) ||
        !(m_dCanvHeight > 0))
        return false;
    *ex = (static_cast<double>(client.right) - client.left) / m_dCanvWidth;
    *ey = (static_cast<double>(client.bottom) - client.top) / m_dCanvHeight;
    // A canvas tiny against the client gives a huge scale: hold the origin
    // to the int range.
    *origin = CPt2D<int>(CoordCast<int>(client.left + std::trunc(*ex * 0.5)),
                         CoordCast<int>(client.top + std::trunc(*ey * 0.5)));
    return true;
}

void CDispMgr::glDraw(const CRect<int>& client)
{
    double ex, ey;
    CPt2D<int> origin;
    // Unlike Draw, an empty list draws nothing here, not even a canvas.
    if (m_vShape.empty() || !Mapping(client, &ex, &ey, &origin)) return;
    // The guard lives until the function returns, so the foreground colouring covers every shape,
    // frame and marker drawn below.
    const CForegroundShown shown(m_vShape, CShape::ContrastColor(m_canvColor));
    for (CShape* s : m_vShape)
        if (LayerVisible(s->m_nLayer)) s->glDraw(origin, ex, ey);
    CRect<double> r;
    if (SelFrame(&r)) {
        // The frame and the marker are drawn after all shapes so they lie on top.
        CRectDisp frame(r, kSelColor, false, 0);
        frame.m_nLineStyle = LS_DOT;
        frame.glDraw(origin, ex, ey);
    }
    if (SnapMark(&r)) {
        CRectDisp mark(r, kSnapColor, false, 0);
        mark.m_nLineWidth = 2;
        mark.glDraw(origin, ex, ey);
    }
}

void CDispMgr::Draw(wxDC* dc, const CRect<int>& client, bool fill)
{
    double ex, ey;
    CPt2D<int> origin;
    if (!dc || !Mapping(client, &ex, &ey, &origin)) return;
    // With fill, the whole client is painted in the canvas colour before any shape is drawn.
    if (fill) {
        const wxColour canvas(m_canvColor.r, m_canvColor.g, m_canvColor.b);
        dc->SetPen(wxPen(canvas, 1, wxPENSTYLE_SOLID));
        dc->SetBrush(wxBrush(canvas, wxBRUSHSTYLE_SOLID));
        dc->DrawRectangle(client.left, client.top, client.right - client.left, client.bottom - client.top);
    }
    const CForegroundShown shown(m_vShape, CShape::ContrastColor(m_canvColor));
    CShape::Draw(&m_vShape, &m_vLayer, dc, origin, ex, ey);
    // Info labels of every shape are drawn after all shapes, with no layer test, on a solid text
    // background.
    dc->SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    for (CShape* s : m_vShape) s->DrawInfo(dc, origin, ex, ey);
    // A transparent brush makes the frame and the marker outlines only. Example: r.left = 10, ex =
    // 2, origin.x = 1 puts the left edge at round(21) = 21.
    dc->SetBrush(*wxTRANSPARENT_BRUSH);
    auto outline = [&](const CRect<double>& r) {
        dc->DrawRectangle(CoordCast<int>(std::round(ex * r.left + origin.x)),
                          CoordCast<int>(std::round(ey * r.top + origin.y)),
                          CoordCast<int>(std::round((r.right - r.left) * ex)),
                          CoordCast<int>(std::round((r.bottom - r.top) * ey)));
    };
    CRect<double> r;
    if (SelFrame(&r)) {
        dc->SetPen(wxPen(wxColour(255, 0, 0), 1, wxPENSTYLE_DOT));
        outline(r);
    }
    if (SnapMark(&r)) {
        dc->SetPen(wxPen(wxColour(100, 100, 250), 2, wxPENSTYLE_SOLID));
        outline(r);
    }
}

void CDispMgr::WriteEPS(std::ostream& out)
{
    if (m_vShape.empty()) return;
    const CClassicLocale classic(out);
    CEPSOut ps(out);
    // The picture is shifted by the same half unit the screen mapping uses and mirrored in y
    // against the canvas height, so canvas rows, which grow downward, keep their order on the
    // page.
    ps << "\ngsave\n0.5 " << (m_dCanvHeight - 0.5) << " tr\n1 -1 sl\n";
    // The picture has no canvas: white paper lies beneath.
    const CForegroundShown shown(m_vShape, CShape::ContrastColor(SColor(255, 255, 255)));
    CShape::WriteEPS(out, m_vShape);
    // Pairs with the gsave above, so the shift and the mirror do not leak into what the stream
    // holds next.
    ps << "grestore\n";
}

} // namespace VOQ
