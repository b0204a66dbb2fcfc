// Mouse and key input: picking, snapping, interactive creation, dragging and
// nudging. Input maps from the client's corner, without the half-unit shift
// the drawing applies.
#include <algorithm>
#include <cmath>

#include "voq/display/DispMgr.h"
#include "voq/display/DlgShape.h"

namespace VOQ {

// The drawing origin's half-unit shift is added here, and the box grows by half the smaller scale
// plus 1 pixel on the left and top and plus 2 on the right and bottom. Example: ex = ey = 4 at
// corner (0,0) gives m = 2, ox = 2; left 10 maps to 2+40-2-1 = 39 and right 20 to 2+80+2+2 = 86.
CRect<int> CDispMgr::CalcROI(const CRect<double>& r, const CPt2D<int>& corner, double ex, double ey)
{
    const int m = CoordCast<int>(std::min(ex, ey) * 0.5);
    const double ox = static_cast<double>(corner.x) + CoordCast<int>(ex * 0.5);
    const double oy = static_cast<double>(corner.y) + CoordCast<int>(ey * 0.5);
    return CRect<int>(CoordCast<int>(ox + CoordCast<int>(r.left * ex) - m - 1.0),
                      CoordCast<int>(oy + CoordCast<int>(r.top * ey) - m - 1.0),
                      CoordCast<int>(ox + CoordCast<int>(r.right * ex) + m + 2.0),
                      CoordCast<int>(oy + CoordCast<int>(r.bottom * ey) + m + 2.0));
}

void CDispMgr::ForceToGrid(CPt2D<double>* pt) const
{
    const double g = m_dGridSize;
    if (!(g > 0)) return;
    // Rounds half away from zero. Example with g = 5: 7.5 gives k = 1.5, trunc(2.0) = 2, so 10;
    // -7.5 gives -10; 2.4 gives 0.
    auto snap = [g](double v) {
        const double k = v / g;
        return (k > 0 ? std::trunc(k + 0.5) : std::trunc(k - 0.5)) * g;
    };
    pt->x = snap(pt->x);
    pt->y = snap(pt->y);
}

bool CDispMgr::MapInput(const CPt2D<int>& pos, const CRect<int>& client, SInput* in) const
{
    // Input is ignored while the list is empty or the client or canvas has no size, the same
    // conditions under which nothing is drawn.
    if (m_vShape.empty() || client.left >= client.right || client.top >= client.bottom ||
        !(m_dCanvWidth > 0) || !(m_dCanvHeight > 0))
        return false;
    in->ex = (static_cast<double>(client.right) - client.left) / m_dCanvWidth;
    in->ey = (static_cast<double>(client.bottom) - client.top) / m_dCanvHeight;
    in->p = CPt2D<double>((static_cast<double>(pos.x) - client.left) / in->ex,
                          (static_cast<double>(pos.y) - client.top) / in->ey);
    // The pick tolerance is 2 canvas units when one unit spans more than 5 pixels, otherwise 5
    // pixels' worth: ex = 2 gives 2.5 units.
    in->tol = in->ex > 5 ? 2 : 5 / in->ex;
    // The placed point is the snap point while a snap is active, otherwise the raw point rounded
    // to the grid.
    if (m_bSnap && m_bSnapValid) {
        in->q = m_ptSnap;
    } else {
        in->q = in->p;
        ForceToGrid(&in->q);
    }
    return true;
}

bool CDispMgr::OnMouseMove(const CPt2D<int>& pos, bool shift, const CRect<int>& client, CRect<int>* refresh)
{
    SInput in;
    if (!MapInput(pos, client, &in)) return false;
    CRect<double> area;
    CPt2D<double> p = in.p;
    if (m_bSnap) {
        // The old marker's square joins the repaint area so that it is erased even when no new
        // snap is found.
        if (m_bSnapValid)
            area |= CRect<double>(m_ptSnap.x - 2, m_ptSnap.y - 2, m_ptSnap.x + 2, m_ptSnap.y + 2);
        m_bSnapValid = false;
        // Only idle shapes are searched, and only points within the tolerance count; with <= a
        // later shape wins a tie.
        double best = in.tol;
        for (CShape* s : m_vShape) {
            if (s->m_nMSMode != CShape::MS_IDLE) continue;
            CPt2D<double> cand;
            const double d = s->SnapPoint(p, &cand);
            if (d <= best) {
                best = d;
                m_ptSnap = cand;
                m_bSnapValid = true;
            }
        }
        if (m_bSnapValid) {
            p = m_ptSnap;
            area |= CRect<double>(m_ptSnap.x - 2, m_ptSnap.y - 2, m_ptSnap.x + 2, m_ptSnap.y + 2);
        }
    }
    // Info hovering uses the snapped but unrounded point, while the shapes receive the
    // grid-rounded point unless it came from a snap.
    const CPt2D<double> hover = p;
    if (!m_bSnapValid) ForceToGrid(&p);
    for (CShape* s : m_vShape) {
        s->OnMouseMove(p, shift, &area);
        s->OnMouseShowInfo(hover, &area);
    }
    // A refresh rectangle is written only when some shape or marker reported a change.
    if (!area.IsEmpty()) *refresh = CalcROI(area, CPt2D<int>(client.left, client.top), in.ex, in.ey);
    const CShape* sel = GetSelPtr();
    // The event counts as taken only while the selected shape is being created or dragged, and
    // only then is the dialog updated.
    if (!sel || sel->m_nMSMode == CShape::MS_IDLE) return false;
    if (m_pDlg) m_pDlg->UpdateData();
    return true;
}

bool CDispMgr::OnLBDown(const CPt2D<int>& pos, const CRect<int>& client, CRect<int>* refresh)
{
    SInput in;
    if (!MapInput(pos, client, &in)) return false;
    const int old = m_nSel;
    int created = -1;
    // A shape in creation mode takes the click ahead of any picking; the search runs from the
    // back, where the topmost drawn shapes are.
    for (int i = Count() - 1; i >= 0; --i)
        if (m_vShape[static_cast<size_t>(i)]->m_nMSMode == CShape::MS_CREATE) {
            created = i;
            break;
        }
    if (created >= 0) {
        m_vShape[static_cast<size_t>(created)]->OnLBDownCreate(in.q);
        m_nSel = created;
    } else {
        // Picking runs from the topmost shape down. A draggable shape's hit code becomes its mode;
        // if that move, rotate or resize is not allowed the shape goes idle but stays selected,
        // and m_ptLast keeps the press point for the drag.
        m_nSel = -1;
        for (int i = Count() - 1; i >= 0; --i) {
            CShape* s = m_vShape[static_cast<size_t>(i)];
            const int h = s->HitTest(in.p, in.tol);
            if (h == 0) continue;
            if (s->m_bDrag) s->m_nMSMode = h;
            if (s->m_nMSMode == CShape::MS_CREATE) {
                s->OnLBDownCreate(in.q);
            } else if (s->m_bDrag && s->m_nMSMode != CShape::MS_IDLE) {
                const int mode = s->m_nMSMode;
                const bool allowed = mode == CShape::MS_MOVE     ? s->m_bMove
                                     : mode == CShape::MS_ROTATE ? s->m_bRotate
                                                                 : s->m_bResize;
                if (allowed)
                    s->m_ptLast = in.q;
                else
                    s->m_nMSMode = CShape::MS_IDLE;
            }
            m_nSel = i;
            break;
        }
    }
    if (old != m_nSel) RefreshDlg();
    // Only the old selection's box is repainted, which removes its frame when the selection
    // changes.
    if (InRange(old) && old != m_nSel)
        *refresh = CalcROI(m_vShape[static_cast<size_t>(old)]->BoundingRect(),
                           CPt2D<int>(client.left, client.top), in.ex, in.ey);
    return m_nSel >= 0;
}

bool CDispMgr::OnLBUp(const CPt2D<int>& pos, const CRect<int>& client, CRect<int>* refresh)
{
    SInput in;
    CShape* s = GetSelPtr();
    if (!s || !MapInput(pos, client, &in)) return false;
    // The box is taken before the release, since ending creation or a drag can change it.
    const CRect<double> area = s->BoundingRect();
    // A shape being created finishes with the release, and a draggable one returns to idle; other
    // shapes are left as they are.
    if (s->m_nMSMode == CShape::MS_CREATE)
        s->OnLBUpCreate(in.q);
    else if (s->m_bDrag)
        s->m_nMSMode = CShape::MS_IDLE;
    *refresh = CalcROI(area, CPt2D<int>(client.left, client.top), in.ex, in.ey);
    return true;
}

bool CDispMgr::OnLBDClick(const CPt2D<int>& pos, const CRect<int>& client)
{
    SInput in;
    CShape* s = GetSelPtr();
    if (!s || !MapInput(pos, client, &in)) return false;
    s->OnLBDClick(in.q);
    return true;
}

bool CDispMgr::OnRBDown(const CPt2D<int>& pos, const CRect<int>& client, CRect<int>* refresh)
{
    SInput in;
    if (!MapInput(pos, client, &in)) return false;
    const int old = m_nSel;
    CRect<double> area;
    // A right click only selects: no mode is set. The repaint covers the old selection and the
    // newly hit shape.
    if (const CShape* s = GetSelPtr()) area = s->BoundingRect();
    m_nSel = -1;
    for (int i = Count() - 1; i >= 0; --i)
        if (m_vShape[static_cast<size_t>(i)]->HitTest(in.p, in.tol) != 0) {
            m_nSel = i;
            area |= m_vShape[static_cast<size_t>(i)]->BoundingRect();
            break;
        }
    if (old != m_nSel) RefreshDlg();
    if (!area.IsEmpty()) *refresh = CalcROI(area, CPt2D<int>(client.left, client.top), in.ex, in.ey);
    return m_nSel >= 0;
}

bool CDispMgr::OnKeyDown(int key, const CRect<int>& client, CRect<int>* refresh)
{
    SInput in;
    CShape* s = GetSelPtr();
    // The client corner is passed only to obtain the scales and the validity checks; the mapped
    // point itself is not used.
    if (!s || !MapInput(CPt2D<int>(client.left, client.top), client, &in)) return false;
    // The nudge is at least one unit: a grid of 0 or 0.5 steps by 1, a grid of 5 by 5.
    const double step = std::max(m_dGridSize, 1.0);
    CPt2D<double> d;
    switch (key) {
    case 314: d = CPt2D<double>(-step, 0); break;
    case 315: d = CPt2D<double>(0, -step); break;
    case 316: d = CPt2D<double>(step, 0); break;
    case 317: d = CPt2D<double>(0, step); break;
    default: return false;
    }
    // The boxes before and after the offset are joined so that both the old and the new positions
    // are repainted.
    CRect<double> area = s->BoundingRect();
    s->Offset(d);
    s->OnKeyDown(&area);
    area |= s->BoundingRect();
    *refresh = CalcROI(area, CPt2D<int>(client.left, client.top), in.ex, in.ey);
    if (m_pDlg) m_pDlg->UpdateData();
    return true;
}

} // namespace VOQ
