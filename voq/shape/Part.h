// CPart: a named closed part of a drawing, a group whose member 0 is its
// region (a CRingDisp of outer outline and holes), followed by the outlines
// it was made from, its name as text labels and other shapes. A member is
// "marked" when its info text is exactly "MARK" (engraving lines, reference
// marks); marks and texts may live on layers of their own.
#pragma once

#include <wx/string.h>

#include "voq/region2d/Ring2D.h"
#include "voq/shape/GroupDisp.h"

namespace VOQ {

class CPart : public CGroupDisp {
public:
    CPart() = default;
    CPart(const CPart&) = default;
    CPart& operator=(const CPart&) = default;

    // Member 0's region copied to *ring; false, *ring untouched, when member
    // 0 is no region shape.
    bool GetRing(CRing2D<double>* ring) const;
    // Area of member 0's region, 0 without one.
    double GetArea() const;
    // Member 0's region contains pt.
    bool PtIn(const CPt2D<double>& pt) const;
    // The texts of the text-label members in member order, unseparated.
    wxString GetName() const;
    // Keeps exactly one name label carrying name: the first existing label,
    // moved to the mean of all labels' anchors; without labels a new one
    // fitted into the region's minimum box, white on dark regions.
    void SetName(const wxString& name);
    // Member n's info text becomes "MARK" (12 pt); nothing out of range.
    void SetMark(int n);
    // Members neither marked nor text labels take the layer, then the part.
    void SetLayer(int n) override;
    void SetMarkLayer(int n);
    void SetTextLayer(int n);

    CShape* Clone() const override;
    // Draw the marked members, regions, texts and open polylines only.
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    // The writers leave the region shapes out: a part is drawn by its lines,
    // each in its own colour (WriteDXF does not use the number given).
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    // 2 when member 0 is a region shape and is hit, else 0.
    int HitTest(const CPt2D<double>& pt, double tol) override;

    static bool IsMarked(const CShape* s);

private:
    // Member 0 as a region shape, or null.
    const class CRingDisp* Region() const;
    // Members that the drawing operations show, in member order.
    std::vector<CShape*> Shown() const;
};

} // namespace VOQ
