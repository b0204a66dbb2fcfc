// CColorbar, a colour table shown as a vertical bar of strips with value
// labels at its right, and CLegend, a stack of rows each holding a text with
// optional samples of a box, a line and a point marker. Both are groups that
// build their own members.
#pragma once

#include <string>

#include "voq/foundation/Records.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/shape/GroupDisp.h"

namespace VOQ {

class CColorbar : public CGroupDisp {
public:
    CSize2D<int> m_size; // bar width and height, canvas units
    int m_nColorTable;   // SColorTable::ppCT index 0..13; -1 none
    float m_fMin;        // value at the bottom
    float m_fMax;        // value at the top
    SFontInfo m_font;    // label font

    // No members; size 0 x 0, no table, limits 0 and 1, 12 pt Times New Roman.
    CColorbar();
    CColorbar(const CColorbar&) = default;
    CColorbar& operator=(const CColorbar&) = default;

    // A width (height) above 0 replaces the width (height).
    void SetSize(const CSize2D<int>& size);
    // Above 13 ignored, below -1 stored as -1.
    void SetColorTable(int table);
    void SetLimit(float lower, float upper);
    void SetFont(const SFontInfo& font) { m_font = font; }
    void SetFontSize(int size) { m_font.pointSize = size; }
    // Rebuilds the members from the fields: frame, strips bottom to top,
    // labels bottom to top. Nothing for a width or height of 0 or below.
    void PrepareComponents();

    CShape* Clone() const override;
    bool WriteSHP(std::ostream& out) override;
};

class CLegend : public CGroupDisp {
public:
    CLegend() = default;
    CLegend(const CLegend&) = default;
    CLegend& operator=(const CLegend&) = default;

    // Adds a row (its text, then the box, line and marker samples whose flags
    // are set) and lays every row out again, placing the new layout at the
    // top-left corner of the old one.
    void AddItem(const std::string& text, const SColor& textColor, const SFontInfo& font, bool marker,
                 const SColor& markerColor, int markerStyle, float markerSize, bool line,
                 const SColor& lineColor, int lineStyle, int lineWidth, bool box, const SColor& boxColor,
                 bool boxSolid, const SColor& boxFill);

    CShape* Clone() const override;
    bool WriteSHP(std::ostream& out) override;
};

} // namespace VOQ
