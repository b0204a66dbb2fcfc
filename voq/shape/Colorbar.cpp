/*
 * Builds the members of two groups that assemble themselves. PrepareComponents rebuilds the colour
 * bar from its fields: up to 64 solid strips sampled from a colour table, or one solid bar, then
 * value labels at its right, and last a solid frame inserted at index 0. AddItem drops the
 * legend's old frame and appends the new row. It then lays every row out again from the origin,
 * frames the result and offsets all of it to the old top-left corner.
 */
#include "voq/shape/Colorbar.h"

#include <algorithm>
#include <cstdio>

#include "voq/foundation/Color.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RectRotDisp.h"
#include "voq/shape/TextDisp.h"

namespace VOQ {

CColorbar::CColorbar()
    : CGroupDisp(), m_size(0, 0), m_nColorTable(-1), m_fMin(0.0f), m_fMax(1.0f),
      m_font(12, 70, 90, 400, "Times New Roman")
{}

void CColorbar::SetSize(const CSize2D<int>& size)
{
    if (size.cx > 0) m_size.cx = size.cx;
    if (size.cy > 0) m_size.cy = size.cy;
}

void CColorbar::SetColorTable(int table)
{
    if (table > 13) return;
    m_nColorTable = table < -1 ? -1 : table;
}

void CColorbar::SetLimit(float lower, float upper)
{
    m_fMin = lower;
    m_fMax = upper;
}

CShape* CColorbar::Clone() const { return new CColorbar(*this); }

void CColorbar::PrepareComponents()
{
    // Old members are discarded first, so repeated calls never stack strips or labels.
    Clear();
    const int w = m_size.cx;
    const int h = m_size.cy;
    if (w <= 0 || h <= 0) return;

    if (m_nColorTable >= 0) {
        const SColor* table = SColorTable::ppCT[m_nColorTable];
        // One strip per canvas unit, up to 64. Strip i reads table entry k = (int)((i - 1) * 255 /
        // n + 0.5), so for n = 64 the strips read entries 0, 4, 8 ... 251, and entry 255 is never
        // shown.
        const int n = std::min(h, 64);
        for (int i = 1; i <= n; ++i) {
            const int k = static_cast<int>(static_cast<float>(i - 1) * 255.0f / static_cast<float>(n) + 0.5f);
            const SColor c = table ? table[k] : SColor();
            // Strip i spans (1 - i/n) h to (1 - (i - 1)/n) h, so i = 1 is the bottom strip: the
            // low table entries sit where m_fMin is labelled.
            CRect<double> r(0, (1 - static_cast<double>(i) / n) * h, w,
                            (1 - static_cast<double>(i - 1) / n) * h);
            CRectDisp* strip = new CRectDisp(r, c, false, 0);
            strip->SetSolidBK(true);
            Add(strip);
        }
    } else {
        CRectDisp* bar = new CRectDisp(CRect<double>(0, 0, w, h), m_color, false, 0);
        bar->SetSolidBK(true);
        bar->SetBKColor(m_bkColor);
        Add(bar);
    }

    const int f = m_font.pointSize;
    if (f > 0) {
        // One label per three font heights. With h = 200 and 12 pt, m = 200 / 36 = 5, so j runs
        // 0..6 and seven labels step by (max - min) / 6 from y = h up to y = 0. A pointSize of 0
        // or below gives no labels.
        const int m = h / (3 * f);
        for (int j = 0; j <= m + 1; ++j) {
            const float v = m_fMin + (m_fMax - m_fMin) * static_cast<float>(j) / static_cast<float>(m + 1);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.3g", static_cast<double>(v));
            const CPt2D<double> at(w + 5, (1 - static_cast<double>(j) / (m + 1)) * h);
            Add(new CTextDisp(wxString(buf), at, 0, HA_LEFT, VA_CENTER, m_font, m_color, false));
        }
    }

    // The frame covers the bounding box of the strips and labels. Inserted at index 0, it comes
    // first among the members.
    CRectDisp* frame = new CRectDisp(BoundingRect(), m_bkColor, false, 0);
    frame->SetSolidBK(true);
    if (m_vShape.empty())
        delete frame;
    else
        Insert(0, frame);
}

CShape* CLegend::Clone() const { return new CLegend(*this); }

void CLegend::AddItem(const std::string& text, const SColor& textColor, const SFontInfo& font, bool marker,
                      const SColor& markerColor, int markerStyle, float markerSize, bool line,
                      const SColor& lineColor, int lineStyle, int lineWidth, bool box, const SColor& boxColor,
                      bool boxSolid, const SColor& boxFill)
{
    const CRect<double> B = BoundingRect();
    // B is taken before index 0 (the previous frame) is removed, so the rebuilt legend returns to
    // the same corner.
    if (!m_vShape.empty()) Remove(0);

    Add(new CTextDisp(wxString::FromUTF8(text.c_str()), CPt2D<double>(B.left, B.top), 0, HA_CENTER, VA_CENTER,
                      font, textColor, false));
    if (box) {
        CRectRotDisp* b = new CRectRotDisp(CRectRot<double>(), boxColor, false, 0);
        b->SetLineWidth(0);
        b->SetSolidBK(boxSolid);
        b->SetBKColor(boxFill);
        Add(b);
    }
    if (line) {
        CLineDisp* l = new CLineDisp();
        l->SetColor(lineColor);
        l->SetBKColor(lineColor);
        l->m_line = CLine2D<double>(0, 0, 0, 0);
        l->SetLineWidth(lineWidth);
        l->SetLineStyle(lineStyle);
        Add(l);
    }
    if (marker) {
        CPtDisp* p = new CPtDisp();
        p->SetColor(markerColor);
        p->SetBKColor(markerColor);
        p->m_nStyle = markerStyle;
        p->m_fSize = markerSize;
        p->m_pt = CPt2D<double>(B.left, B.top);
        p->SetSolidBK(true);
        p->SetLineWidth(lineWidth);
        Add(p);
    }

    double m = 0;
    for (CShape* s : m_vShape)
        if (CPtDisp* p = dynamic_cast<CPtDisp*>(s))
            if (p->m_fSize > m) m = 2.0 * p->m_fSize;

    double y = 0;
    const size_t n = m_vShape.size();
    // Each text starts a row. The box, line and marker appended after it are consumed in that
    // fixed order, and i jumps past them.
    for (size_t i = 0; i < n; ++i) {
        CTextDisp* t = dynamic_cast<CTextDisp*>(m_vShape[i]);
        if (!t) continue;
        const CRect<double> R = t->BoundingRect();
        const double r = std::max(m, R.Height());
        // Text starts at x = 49, right of the 44-unit sample column, or at 5 + m when markers are
        // wider than that.
        const double x0 = m > 44 ? 5 + m : 49;
        t->SetRefPos(CPt2D<double>(x0 + R.Width() / 2, y + r / 2));
        const double mid = y + r / 2;
        size_t j = i + 1;
        if (j < n)
            if (CRectRotDisp* b = dynamic_cast<CRectRotDisp*>(m_vShape[j])) {
                // Samples share the row's middle: a box 26.4 wide and 0.6 r high centred at x =
                // 22, a line from x = 0 to 44, and a marker at x = 22 (m / 2 for wide markers).
                b->m_rect = CRectRot<double>(CPt2D<double>(22, mid), 26.4, 0.6 * r, 0);
                ++j;
            }
        if (j < n)
            if (CLineDisp* l = dynamic_cast<CLineDisp*>(m_vShape[j])) {
                l->m_line = CLine2D<double>(0, mid, 44, mid);
                ++j;
            }
        if (j < n)
            if (CPtDisp* p = dynamic_cast<CPtDisp*>(m_vShape[j])) {
                p->m_pt = CPt2D<double>(m > 44 ? m / 2 : 22, mid);
                ++j;
            }
        y += r + 5;
        i = j - 1;
    }

    // The frame pads the rows by 5 on each side and has corners of radius 10. It goes in at index
    // 0, where the next AddItem removes it.
    CRect<double> F = BoundingRect();
    F.left -= 5;
    F.top -= 5;
    F.right += 5;
    F.bottom += 5;
    CRectRotDisp* frame =
        new CRectRotDisp(CRectRot<double>(CPt2D<double>((F.left + F.right) / 2, (F.top + F.bottom) / 2),
                                          F.Width(), F.Height(), 0),
                         textColor, false, 0);
    frame->SetSolidBK(true);
    frame->SetBKColor(m_bkColor);
    frame->SetLineWidth(0);
    frame->m_dRadius = 10;
    Insert(0, frame);

    // The layout was built from the origin; this moves the frame and every row to B's top-left
    // corner.
    Offset(CPt2D<double>(B.left, B.top));
}

} // namespace VOQ
