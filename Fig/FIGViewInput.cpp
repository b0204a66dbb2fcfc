// Keys, mouse modes, wheel and clip planes of the OpenGL view. Mouse motion,
// left release, left double click, right press and the arrow keys go to the
// 2D overlay first; only what it does not take drives the 3D view.
#include <cmath>
#include <wx/event.h>

#include "Fig/FIGFrame.h"
#include "Fig/FIGView.h"
#include "voq/display/DispMgr.h"
#include "voq/figure/FigFile.h"
#include "voq/geometry2d/Poly2D.h"
#include "voq/scene/Axis.h"
#include "voq/shape/Colorbar.h"
#include "voq/shape/GLEnv.h"

using VOQ::CPt2D;
using VOQ::CPt3D;
using VOQ::CRect;

// The overlay canvas in whole pixels, rounded half up; Resize keeps that canvas equal to the
// client size.
CRect<int> CFIGView::OverlayRect() const
{
    return CRect<int>(0, 0, static_cast<int>(m_pOverlay->m_dCanvWidth + 0.5),
                      static_cast<int>(m_pOverlay->m_dCanvHeight + 0.5));
}

void CFIGView::UpdateAnchors()
{
    // Stores the colourbar and legend positions in the document as fractions of the client size,
    // only for those the document shows, once overlay shapes have moved.
    const VOQ::CSharedInfo& si = m_pDoc->GetSharedInfo();
    if (si.showColorbar) m_pDoc->SetColorbarPos(GetColorbarPos());
    if (si.showLegend) m_pDoc->SetLegendPos(GetLegendPos());
}

void CFIGView::RepaintAll()
{
    // Update paints at once instead of waiting for the queued paint, so drags and key moves show
    // each step.
    Refresh(true);
    Update();
}

void CFIGView::SendCommand(int id)
{
    // Goes through the frame's handler as if the menu item had been chosen, so keys and the wheel
    // act exactly as the menu does.
    wxCommandEvent ev(wxEVT_MENU, id);
    ev.SetEventObject(this);
    m_pFrame->GetEventHandler()->ProcessEvent(ev);
}

namespace {

// Takes the first overlay shape of type T and gives its centre as a fraction of the client size: a
// centre (300, 150) in a 600 x 300 client gives (0.5, 0.5). Returns (0, 0) when there is no such
// shape.
template <class T> CPt2D<float> FirstCentre(const VOQ::CDispMgr& overlay, const wxSize& cs)
{
    for (int i = 0; i < overlay.Count(); ++i)
        if (const T* s = dynamic_cast<const T*>(overlay.GetPtr(i))) {
            const CPt2D<double> c = s->Center();
            return CPt2D<float>(static_cast<float>(c.x / cs.x), static_cast<float>(c.y / cs.y));
        }
    return CPt2D<float>(0, 0);
}

} // namespace

CPt2D<float> CFIGView::GetColorbarPos() const
{
    return FirstCentre<VOQ::CColorbar>(*m_pOverlay, GetClientSize());
}

CPt2D<float> CFIGView::GetLegendPos() const
{
    return FirstCentre<VOQ::CLegend>(*m_pOverlay, GetClientSize());
}

// ---------------------------------------------------------------- keys

void CFIGView::OnKeyDown(wxKeyEvent& e)
{
    const int code = e.GetKeyCode();
    switch (code) {
    // Navigation keys step through the batch via the frame's commands.
    case WXK_END: SendCommand(ID_BATCH_LAST); return;
    case WXK_HOME: SendCommand(ID_BATCH_FIRST); return;
    case WXK_PAGEUP: SendCommand(ID_BATCH_BACK5); return;
    case WXK_PAGEDOWN: SendCommand(ID_BATCH_FORWARD5); return;
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN: {
        const int sel = m_pOverlay->GetSel();
        // While an overlay shape is selected the arrows belong to it and never step the batch,
        // even when the overlay reports no move.
        if (sel >= 0 && sel < m_pOverlay->Count()) {
            CRect<int> refresh;
            // Anchors are stored and the view repainted only when the overlay took the key and has
            // an area to redraw.
            if (m_pOverlay->OnKeyDown(code, OverlayRect(), &refresh) && !refresh.IsEmpty()) {
                UpdateAnchors();
                RepaintAll();
            }
            return;
        }
        // Left and Up step back, Right and Down forward.
        SendCommand(code == WXK_LEFT || code == WXK_UP ? ID_BATCH_PREV : ID_BATCH_NEXT);
        return;
    }
    default: {
        // Menu accelerators of plain keys (View > Zoom's "I" and "O") do not
        // reach the menu while the view has the keyboard: the view sends
        // what the menu item sends.
        const int id = m_pFrame->MenuCommandForKey(code, e.GetModifiers());
        // wxID_NONE means no menu item has this key; Skip lets it go on to other handlers.
        if (id != wxID_NONE) {
            SendCommand(id);
            return;
        }
        e.Skip();
    }
    }
}

// ---------------------------------------------------------------- mouse

void CFIGView::OnMouseLBDown(wxMouseEvent& e)
{
    // A press while the right button is held is ignored, so a chord keeps the drag origin of the
    // first button. Clicking also gives the view the keyboard.
    if (e.RightIsDown()) return;
    m_nLastX = e.GetX();
    m_nLastY = e.GetY();
    SetFocus();
}

void CFIGView::OnMouseLBUp(wxMouseEvent& e)
{
    if (e.RightIsDown()) return;
    m_nLastX = e.GetX();
    m_nLastY = e.GetY();
    CRect<int> refresh;
    m_pOverlay->OnLBUp(CPt2D<int>(e.GetX(), e.GetY()), OverlayRect(), &refresh);
    // Release does not store the anchors; only moves and keys do.
    if (!refresh.IsEmpty()) RepaintAll();
}

void CFIGView::OnMouseLBDClick(wxMouseEvent& e)
{
    m_nLastX = e.GetX();
    m_nLastY = e.GetY();
    m_pOverlay->OnLBDClick(CPt2D<int>(e.GetX(), e.GetY()), OverlayRect());
}

void CFIGView::OnMouseRBDown(wxMouseEvent& e)
{
    // Mirror of the left press: ignored while the left button is held.
    if (e.LeftIsDown()) return;
    m_nLastX = e.GetX();
    m_nLastY = e.GetY();
    CRect<int> refresh;
    m_pOverlay->OnRBDown(CPt2D<int>(e.GetX(), e.GetY()), OverlayRect(), &refresh);
    if (!refresh.IsEmpty()) RepaintAll();
}

void CFIGView::OnMouseRBUp(wxMouseEvent&) {}

void CFIGView::OnMouseMove(wxMouseEvent& e)
{
    CRect<int> refresh;
    const bool taken =
        m_pOverlay->OnMouseMove(CPt2D<int>(e.GetX(), e.GetY()), e.ShiftDown(), OverlayRect(), &refresh);
    // Rotate, float and shift act directly; in the other modes, Shift with a 3D figure rotates
    // instead of the mode's own action.
    if (!taken) {
        switch (m_nMouseCode) {
        case MS_ROTATE: OnMouse_Rotate(e); break;
        case MS_FLOAT: OnMouse_Float(e); break;
        case MS_SHIFT: OnMouse_Shift(e); break;
        default:
            if (e.ShiftDown() && m_pDoc->Has3DFig())
                OnMouse_Rotate(e);
            else if (m_nMouseCode == MS_MOVE_LIGHT)
                OnMouse_MoveLight(e);
            else if (m_nMouseCode == MS_CLIP)
                OnMouse_Clip(e);
            break;
        }
    }
    // The overlay's refresh area is used whether or not it took the move.
    if (!refresh.IsEmpty()) {
        UpdateAnchors();
        RepaintAll();
    }
    // Updated on every motion, with or without a button, so each handler's delta runs from the
    // previous event, not from the press.
    m_nLastX = e.GetX();
    m_nLastY = e.GetY();
}

void CFIGView::OnMouseWheel(wxMouseEvent& e)
{
    // Negative rotation zooms out; positive and zero zoom in.
    SendCommand(e.GetWheelRotation() < 0 ? wxID_ZOOM_OUT : wxID_ZOOM_IN);
}

void CFIGView::OnMouse_Rotate(wxMouseEvent& e)
{
    const float dx = static_cast<float>(e.GetX() - m_nLastX), dy = static_cast<float>(e.GetY() - m_nLastY);
    const VOQ::CSharedInfo& si = m_pDoc->GetSharedInfo();
    // A left drag turns about X with vertical motion and about Y with horizontal motion, and a
    // right drag turns about Z with horizontal motion. Each pixel adds 1/180, so 90 pixels add
    // 0.5. With neither button nothing is redrawn.
    if (e.LeftIsDown()) {
        m_pDoc->SetXAngle(si.viewAngle[0] + dy / 180);
        m_pDoc->SetYAngle(si.viewAngle[1] + dx / 180);
    } else if (e.RightIsDown()) {
        m_pDoc->SetZAngle(si.viewAngle[2] + dx / 180);
    } else {
        return;
    }
    m_pFrame->UpdateDisp(0);
}

void CFIGView::OnMouse_Float(wxMouseEvent& e)
{
    // Like a left-drag rotate, but the right button does nothing.
    if (!e.LeftIsDown()) return;
    const float dx = static_cast<float>(e.GetX() - m_nLastX), dy = static_cast<float>(e.GetY() - m_nLastY);
    const VOQ::CSharedInfo& si = m_pDoc->GetSharedInfo();
    m_pDoc->SetXAngle(si.viewAngle[0] + dy / 180);
    m_pDoc->SetYAngle(si.viewAngle[1] + dx / 180);
    m_pFrame->UpdateDisp(0);
}

void CFIGView::OnMouse_Shift(wxMouseEvent& e)
{
    if (!e.LeftIsDown()) return;
    const wxSize cs = GetClientSize();
    // An empty client area would divide by zero below.
    if (cs.x <= 0 || cs.y <= 0) return;
    CRect<float> r = m_pDoc->GetSharedInfo().viewport;
    const float mx = static_cast<float>(e.GetX() - m_nLastX) / cs.x;
    // y is taken as last minus current, so upward motion is positive. Dragging 100 pixels right in
    // a 500-wide window adds 0.2 to left and right.
    const float my = static_cast<float>(m_nLastY - e.GetY()) / cs.y;
    r.left += mx;
    r.right += mx;
    r.top += my;
    r.bottom += my;
    m_pDoc->SetViewport(r);
    m_pFrame->UpdateDisp(0);
}

void CFIGView::OnMouse_MoveLight(wxMouseEvent& e)
{
    if (!e.LeftIsDown()) return;
    const int dx = e.GetX() - m_nLastX, dy = e.GetY() - m_nLastY;
    const VOQ::CSharedInfo& si = m_pDoc->GetSharedInfo();
    // 0.4 degrees per pixel, in radians; only the larger of the two motions counts, and a tie
    // turns about Y.
    const float k = 0.4f * static_cast<float>(M_PI) / 180;
    if (std::abs(dy) > std::abs(dx))
        m_pDoc->SetLightXAngle(si.lightAngle[0] + dy * k);
    else
        m_pDoc->SetLightYAngle(si.lightAngle[1] + dx * k);
    m_pFrame->UpdateDisp(0);
}

// ---------------------------------------------------------------- clip planes

void CFIGView::OnMouse_Clip(wxMouseEvent& e)
{
    // Without figures there is nothing to clip, and a left drag also needs an axis from 0 to 2,
    // which hovering sets.
    if (m_pDoc->FigCount() == 0) return;
    const int d = m_pDoc->GetClipDir();
    if (e.LeftIsDown() && (d < 0 || d > 2)) return;
    float mv[16], proj[16], vp[4];
    m_pScene->GetEnv(mv, proj, vp);
    const VOQ::CGLObject* obj = m_pScene->GetChild(m_pDoc->GetSel());
    if (!obj) return;
    // Clip settings are fractions of the selected object's bounding cube, mapped to coordinates as
    // low + fraction x (high - low).
    const VOQ::CCube<float> c = obj->BoundingCube();
    const float x0 = c.left, x1 = c.right, y0 = c.top, y1 = c.bottom, z0 = c.front, z1 = c.back;
    const float xmin = x0 + m_pDoc->GetClipXmin() * (x1 - x0), xmax = x0 + m_pDoc->GetClipXmax() * (x1 - x0);
    const float ymin = y0 + m_pDoc->GetClipYmin() * (y1 - y0), ymax = y0 + m_pDoc->GetClipYmax() * (y1 - y0);
    const float zmin = z0 + m_pDoc->GetClipZmin() * (z1 - z0), zmax = z0 + m_pDoc->GetClipZmax() * (z1 - z0);
    CPt3D<float> v(0, 0, 1);
    VOQ::GetViewingVector(mv, &v);
    // The sign of the viewing vector makes f the clip box's face on one side of each axis and o
    // the opposite face. q[0] lies on all three f faces, q[1] to q[3] change one coordinate (x, y,
    // z), and q[4] to q[6] change two.
    const float fx = v.x >= 0 ? xmax : xmin, ox = v.x >= 0 ? xmin : xmax;
    const float fy = v.y >= 0 ? ymax : ymin, oy = v.y >= 0 ? ymin : ymax;
    const float fz = v.z >= 0 ? zmax : zmin, oz = v.z >= 0 ? zmin : zmax;
    const CPt3D<float> q[7] = {CPt3D<float>(fx, fy, fz), CPt3D<float>(ox, fy, fz), CPt3D<float>(fx, oy, fz),
                               CPt3D<float>(fx, fy, oz), CPt3D<float>(ox, oy, fz), CPt3D<float>(fx, oy, oz),
                               CPt3D<float>(ox, fy, oz)};
    CPt2D<int> w[7];
    // Corners are projected to window pixels; the hover test compares them with a cursor y flipped
    // to count from the bottom.
    for (int i = 0; i < 7; ++i) w[i] = VOQ::GetWinPos(q[i], mv, proj, vp);
    const int ch = GetClientSize().y;
    if (!e.LeftIsDown()) {
        const CPt2D<int> p(e.GetX(), ch - e.GetY());
        // Each row is the f face of one axis (x, y, z), so dir becomes the axis whose face holds
        // the cursor, or -1 when none does. The scene is rebuilt only when that changes.
        const int faces[3][4] = {{0, 2, 5, 3}, {0, 1, 6, 3}, {0, 1, 4, 2}};
        int dir = -1;
        for (int f = 0; f < 3 && dir < 0; ++f) {
            const CPt2D<int> quad[4] = {w[faces[f][0]], w[faces[f][1]], w[faces[f][2]], w[faces[f][3]]};
            if (VOQ::CPoly2D<int>(quad, 4).PtIn(p) != 0) dir = f;
        }
        m_pDoc->SetClipDir(dir);
        if (dir != d) {
            m_pScene->Update(0, *m_pDoc);
            m_pFrame->UpdateDisp(0);
        }
        return;
    }
    // A to B is the projected edge along the clip axis, since q[d + 1] differs from q[0] only in
    // that coordinate. The motion along the edge's steeper screen direction is used, signed so
    // that motion toward A is positive, and 50 pixels give k = 0.1.
    const CPt2D<int> A = w[0], B = w[d + 1];
    float m, s;
    if (std::abs(A.x - B.x) < std::abs(A.y - B.y)) {
        m = static_cast<float>(m_nLastY - e.GetY());
        s = A.y > B.y ? 1.0f : -1.0f;
    } else {
        m = static_cast<float>(e.GetX() - m_nLastX);
        s = A.x > B.x ? 1.0f : -1.0f;
    }
    const float k = s * m / 500;
    // Ctrl shifts both planes of the axis; otherwise only the plane on the f side moves.
    if (e.ControlDown())
        MoveTwoPlane(k, v);
    else
        MoveOnePlane(k, v);
    m_pScene->Update(0, *m_pDoc);
    m_pFrame->UpdateDisp(0);
}

void CFIGView::MoveOnePlane(float k, const CPt3D<float>& v)
{
    switch (m_pDoc->GetClipDir()) {
    case 0:
        // A positive k moves the f face outward: with v.x < 0 that face is xmin, lowered by k;
        // otherwise it is xmax, raised by k.
        if (v.x < 0)
            m_pDoc->SetClipXmin(m_pDoc->GetClipXmin() - k);
        else
            m_pDoc->SetClipXmax(m_pDoc->GetClipXmax() + k);
        break;
    case 1:
        if (v.y < 0)
            m_pDoc->SetClipYmin(m_pDoc->GetClipYmin() - k);
        else
            m_pDoc->SetClipYmax(m_pDoc->GetClipYmax() + k);
        break;
    case 2:
        if (v.z < 0)
            m_pDoc->SetClipZmin(m_pDoc->GetClipZmin() - k);
        else
            m_pDoc->SetClipZmax(m_pDoc->GetClipZmax() + k);
        break;
    default: break;
    }
}

void CFIGView::MoveTwoPlane(float k, const CPt3D<float>& v)
{
    switch (m_pDoc->GetClipDir()) {
    // Signed as in MoveOnePlane, so a positive k shifts both planes toward the f side.
    case 0: m_pDoc->ShiftClipX(v.x < 0 ? -k : k); break;
    case 1: m_pDoc->ShiftClipY(v.y < 0 ? -k : k); break;
    case 2: m_pDoc->ShiftClipZ(v.z < 0 ? -k : k); break;
    default: break;
    }
}
