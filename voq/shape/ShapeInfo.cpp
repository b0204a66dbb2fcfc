// The info label of every shape: a text label shown beside the pointer while
// it hovers over the shape or while the shape is dragged.
#include <wx/dc.h>

#include "voq/shape/Shape.h"
#include "voq/shape/TextDisp.h"

namespace VOQ {

CRect<double> CShape::SetInfo(const wxString& text, int size)
{
    if (m_pInfo) {
        const CRect<double> old = m_pInfo->BoundingRect();
        m_pInfo->m_strText = text;
        if (size > 0) m_pInfo->m_font.pointSize = size;
        m_pInfo->CalcTextROI();
        return old;
    }
    const SFontInfo font(size, 70, 90, 400, "Times New Roman");
    m_pInfo = new CTextDisp(text, CPt2D<double>(0, 0), 0, HA_RIGHT, VA_BOTTOM, font, m_color, false);
    m_pInfo->m_bSolidBK = false;
    return CRect<double>(0, 0, 0, 0);
}

wxString CShape::GetInfo() const { return m_pInfo ? m_pInfo->m_strText : wxString(); }

void CShape::DeleteInfo()
{
    delete m_pInfo;
    m_pInfo = nullptr;
}

void CShape::DrawInfo(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!m_pInfo || !m_bInfoShown || !dc) return;
    const SColor bk = ContrastColor(m_color);
    dc->SetTextBackground(wxColour(bk.r, bk.g, bk.b));
    dc->SetTextForeground(wxColour(m_color.r, m_color.g, m_color.b));
    m_pInfo->Draw(dc, origin, sx, sy);
}

void CShape::OnMouseShowInfo(const CPt2D<double>& pt, CRect<double>* dirty)
{
    if (!m_pInfo) return;
    // An interior counts as a hit, whatever the shape's fill.
    const bool solid = m_bSolidBK;
    m_bSolidBK = true;
    const int hit = HitTest(pt, 1.0);
    m_bSolidBK = solid;

    if (m_nMSMode != MS_IDLE) {
        m_bInfoShown = true;
        if (dirty) *dirty |= m_pInfo->BoundingRect();
        m_pInfo->SetRefPos(pt);
        if (dirty) *dirty |= m_pInfo->BoundingRect();
    } else if (hit == MS_IDLE) {
        if (m_bInfoShown) {
            m_bInfoShown = false;
            if (dirty) *dirty |= m_pInfo->BoundingRect();
        }
    } else if (!m_bInfoShown) {
        m_pInfo->SetRefPos(pt);
        m_bInfoShown = true;
        if (dirty) *dirty |= m_pInfo->BoundingRect();
    }
}

} // namespace VOQ
