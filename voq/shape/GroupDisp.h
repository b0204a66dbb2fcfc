// CGroupDisp, a shape that owns an ordered list of member shapes and is
// moved, drawn, written and hit as one. Groups nest. The colour bar, the
// legend and the part derive from it.
#pragma once

#include <vector>

#include "voq/shape/Shape.h"

namespace VOQ {

class CGroupDisp : public CShape {
public:
    std::vector<CShape*> m_vShape;        // owned members, drawn first to last; never null
    const std::vector<SLayer>* m_pLayers; // set by the list drawer for one draw only, else null

    // Black, every editing flag on, no members.
    CGroupDisp();
    // The base copy and a clone of every member.
    CGroupDisp(const CGroupDisp& g);
    CGroupDisp& operator=(const CGroupDisp& g);
    ~CGroupDisp() override;

    // Appends s (the group takes it); returns its index.
    int Add(CShape* s);
    // Inserts s before member i for 0 <= i < count (the group takes it);
    // otherwise nothing, and the caller keeps s.
    void Insert(int i, CShape* s);
    // Member i, null outside 0..count-1.
    CShape* GetPtr(int i);
    const CShape* GetPtr(int i) const;
    // Deletes member i; nothing outside 0..count-1.
    void Remove(int i);
    // Empties the list without deleting the members.
    void Detach();
    // Deletes every member and clears the layer table pointer.
    void Clear();
    int Count() const { return static_cast<int>(m_vShape.size()); }

    // The setters pass the value to every member (and nested groups to
    // theirs), then take it themselves.
    void SetColor(const SColor& c) override;
    void SetBKColor(const SColor& c) override;
    void SetSolidBK(bool b) override;
    void SetLineWidth(int w) override;
    void SetLineStyle(int s) override;
    void EnableDrag(bool b) override;
    void EnableMove(bool b) override;
    void EnableResize(bool b) override;
    void EnableRotate(bool b) override;
    CShape* Clone() const override;
    // Centre of BoundingRect.
    CPt2D<double> Center() const override;
    // Union of the members' rectangles, starting from (0, 0, 0, 0).
    CRect<double> BoundingRect() const override;
    void Offset(const CPt2D<double>& d) override;
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    void Rotate(double angle, const CPt2D<double>& centre) override;
    void ToPolygon(std::vector<CPt2D<double>>* /*out*/) const override {}
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    // The list drawer over the members; true.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    // The list writer over the members; the colour number given is not used.
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    // The list writer over the members; true.
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    // 2 as soon as a member is hit, else 0.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // The members' nearest snap point (the first wins a tie); the largest
    // double, *snap untouched, without members.
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    // Moves (mode 2) or turns about Center (mode 3) by the pointer step.
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;
};

} // namespace VOQ
