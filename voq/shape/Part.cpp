/*
 * Groups a region ring with its labels, marks and lines into a part, and provides list-wide
 * operations that strip parts and texts from shape trees. The part's region is its first member
 * when that member is a ring, and area, point tests and hit tests go through it alone. A member is
 * a mark when its info reads MARK, and the texts supply the name. Drawing and the writers take
 * different member subsets: drawing skips closed polylines, while the writers skip rings.
 */
#include "voq/shape/Part.h"

#include "voq/region2d/RgPartition.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/TextDisp.h"

namespace VOQ {

// Null shapes and shapes without info are never marked.
bool CPart::IsMarked(const CShape* s) { return s && s->m_pInfo && s->GetInfo() == "MARK"; }

const CRingDisp* CPart::Region() const
{
    // Only member 0 can be the region; a ring at a later position is not found here.
    return m_vShape.empty() ? nullptr : dynamic_cast<const CRingDisp*>(m_vShape[0]);
}

CShape* CPart::Clone() const { return new CPart(*this); }

bool CPart::GetRing(CRing2D<double>* ring) const
{
    const CRingDisp* r = Region();
    if (!r || !ring) return false;
    *ring = r->m_ring;
    return true;
}

double CPart::GetArea() const
{
    const CRingDisp* r = Region();
    // A part without a region has zero area.
    return r ? r->m_ring.Area() : 0.0;
}

bool CPart::PtIn(const CPt2D<double>& pt) const
{
    const CRingDisp* r = Region();
    // Any nonzero PtIn result counts as inside.
    return r && r->m_ring.PtIn(pt) != 0;
}

wxString CPart::GetName() const
{
    wxString name;
    // Texts are concatenated in member order with no separator; a part without texts has an empty
    // name.
    for (const CShape* s : m_vShape)
        if (const CTextDisp* t = dynamic_cast<const CTextDisp*>(s)) name += t->m_strText;
    return name;
}

void CPart::SetName(const wxString& name)
{
    if (m_vShape.empty()) return;
    const CRingDisp* region = nullptr;
    CTextDisp* first = nullptr;
    CPt2D<double> sum(0, 0);
    int count = 0;
    for (CShape* s : m_vShape) {
        // Here the region is the first ring at any position, unlike Region().
        if (!region) region = dynamic_cast<const CRingDisp*>(s);
        if (CTextDisp* t = dynamic_cast<CTextDisp*>(s)) {
            if (!first) first = t;
            sum.x += t->m_ptRef.x;
            sum.y += t->m_ptRef.y;
            ++count;
        }
    }
    if (first) {
        // The kept text moves to the mean of all the texts' reference points, e.g. texts at (0, 0)
        // and (10, 4) put it at (5, 2); count is at least one because first is set.
        first->SetRefPos(CPt2D<double>(sum.x / count, sum.y / count));
        first->SetText(name, 0, true);
        // Removing from the back keeps the indices still to be visited valid.
        for (int i = Count() - 1; i >= 0; --i)
            if (m_vShape[i] != first && dynamic_cast<CTextDisp*>(m_vShape[i])) Remove(i);
        return;
    }
    if (!region) return;
    const std::vector<CPt2D<double>>& rim = region->m_ring.ORim();
    CPt2D<double> centre;
    CSize2D<double> size;
    double angle = 0;
    // Without a text, a new label is fitted into the minimum bounding box of the ring's outer rim;
    // if no box is found, the part stays unnamed.
    if (!MinBoundingBox(rim.data(), static_cast<int>(rim.size()), &centre, &size, &angle)) return;
    // Point size is 70 percent of the box height, then shrunk so the characters fit the width at
    // one point each: height 100 gives 70, and 10 characters in a width of 500 then give 50.
    int pt = static_cast<int>(0.7 * size.cy);
    const int chars = static_cast<int>(name.length());
    if (chars > 0 && size.cx < static_cast<double>(pt) * chars) pt = static_cast<int>(size.cx / chars);
    const SFontInfo font(pt, 70, 90, 400, "Arial");
    const SColor& bk = region->m_bkColor;
    // The luma of the region's background picks white text below 128 and black text otherwise.
    const float lum = 0.299f * bk.r + 0.587f * bk.g + 0.114f * bk.b;
    const SColor colour = lum < 128 ? SColor(255, 255, 255) : SColor(0, 0, 0);
    // The label is centred on the box and turned by the box's angle.
    Add(new CTextDisp(name, centre, angle, HA_CENTER, VA_CENTER, font, colour, false));
}

void CPart::SetMark(int n)
{
    // Out-of-range indices are ignored.
    if (n >= 0 && n < Count()) m_vShape[n]->SetInfo("MARK", 12);
}

void CPart::SetLayer(int n)
{
    for (CShape* s : m_vShape)
        if (!IsMarked(s) && !dynamic_cast<CTextDisp*>(s)) s->SetLayer(n);
    m_nLayer = n;
}

void CPart::SetMarkLayer(int n)
{
    for (CShape* s : m_vShape)
        if (IsMarked(s)) s->SetLayer(n);
}

void CPart::SetTextLayer(int n)
{
    for (CShape* s : m_vShape)
        if (dynamic_cast<CTextDisp*>(s)) s->SetLayer(n);
}

std::vector<CShape*> CPart::Shown() const
{
    std::vector<CShape*> shown;
    for (CShape* s : m_vShape) {
        const CPolyDisp* p = dynamic_cast<const CPolyDisp*>(s);
        // Closed polylines are left out of drawing unless marked; rings, texts, marks and open
        // polylines are drawn.
        if (IsMarked(s) || dynamic_cast<CRingDisp*>(s) || dynamic_cast<CTextDisp*>(s) || (p && !p->m_bClosed))
            shown.push_back(s);
    }
    return shown;
}

void CPart::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    for (CShape* s : Shown()) s->glDraw(origin, sx, sy);
}

bool CPart::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    const std::vector<CShape*> shown = Shown();
    // The shown subset goes through the base list drawer with the part's layer table, and the
    // result is true regardless.
    CShape::Draw(&shown, m_pLayers, dc, origin, sx, sy);
    return true;
}

void CPart::WriteDXF(std::ostream& out, double H, int /*colour*/, const std::vector<SLayer>& layers)
{
    // Each member in its own colour, as the other writers draw it: the number
    // given is the list writer's last, which is not the members'.
    std::vector<CShape*> lines;
    // Rings are left out and the remaining members are passed in reverse order.
    for (int i = Count() - 1; i >= 0; --i)
        if (!dynamic_cast<CRingDisp*>(m_vShape[i])) lines.push_back(m_vShape[i]);
    CShape::WriteDXF(out, lines, layers, H);
}

bool CPart::WriteEPS(std::ostream& out)
{
    // EPS keeps member order, unlike the reverse order used for DXF and SVG.
    for (CShape* s : m_vShape)
        if (!dynamic_cast<CRingDisp*>(s)) s->WriteEPS(out);
    return false;
}

void CPart::WriteSVG(std::ostream& out)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (!dynamic_cast<CRingDisp*>(m_vShape[i])) m_vShape[i]->WriteSVG(out);
}

int CPart::HitTest(const CPt2D<double>& pt, double tol)
{
    if (m_vShape.empty() || !dynamic_cast<CRingDisp*>(m_vShape[0])) return 0;
    // Only the region is hit-tested, and any hit on it becomes a move of the whole part.
    return m_vShape[0]->HitTest(pt, tol) != 0 ? MS_MOVE : 0;
}

// ---- list operations on parts and texts

namespace {

// A negative layer selects every non-null shape.
bool Selected(const CShape* s, int layer) { return s && (layer < 0 || s->m_nLayer == layer); }

// A group left empty is deleted and removed (false: position i now holds the
// next shape); a group of one is replaced by that member. True when position
// i stays occupied.
bool Collapse(std::vector<CShape*>* list, size_t i, CGroupDisp* g)
{
    if (g->m_vShape.empty()) {
        delete g;
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
        return false;
    }
    if (g->m_vShape.size() == 1) {
        (*list)[i] = g->m_vShape[0];
        g->Detach();
        delete g;
    }
    return true;
}

} // namespace

void CShape::DeletePart(int layer, std::vector<CShape*>* list)
{
    if (!list) return;
    for (size_t i = 0; i < list->size();) {
        CShape* s = (*list)[i];
        // Shapes outside the layer and non-groups are skipped; selected groups are stripped and
        // then recursed into.
        if (!Selected(s, layer)) {
            ++i;
            continue;
        }
        CGroupDisp* g = dynamic_cast<CGroupDisp*>(s);
        if (!g) {
            ++i;
            continue;
        }
        if (dynamic_cast<CPart*>(g)) {
            // Inside a part the region and closed polylines are removed, from the back so the
            // indices stay valid; labels, marks and open lines stay.
            for (int k = g->Count() - 1; k >= 0; --k) {
                CShape* m = g->m_vShape[k];
                const CPolyDisp* p = dynamic_cast<const CPolyDisp*>(m);
                if (dynamic_cast<CRingDisp*>(m) || (p && p->m_bClosed)) g->Remove(k);
            }
        }
        // The recursion reaches parts nested in groups, but an unselected group is never entered.
        DeletePart(layer, &g->m_vShape);
        // Info is dropped only from groups that keep more than one member, since a group of one is
        // replaced by its member anyway.
        if (g->m_vShape.size() > 1) g->DeleteInfo();
        // Position i advances only when Collapse leaves it occupied; otherwise the next shape has
        // moved into it.
        if (Collapse(list, i, g)) ++i;
    }
}

int CShape::ExtractRingOfPart(const std::vector<CShape*>& list, int layer, std::vector<CRing2D<double>>* out)
{
    if (!out) return 0;
    for (CShape* s : list) {
        if (!Selected(s, layer)) continue;
        if (CPart* p = dynamic_cast<CPart*>(s)) {
            CRing2D<double> ring;
            // GetRing's result is ignored, so a part without a region still adds the untouched
            // local ring, giving one entry per selected part.
            p->GetRing(&ring);
            out->push_back(ring);
        } else if (CGroupDisp* g = dynamic_cast<CGroupDisp*>(s)) {
            // Groups that are not parts are searched recursively with the same layer filter.
            ExtractRingOfPart(g->m_vShape, layer, out);
        }
    }
    // The count includes whatever out held before the call.
    return static_cast<int>(out->size());
}

void CShape::DeleteText(std::vector<CShape*>* list)
{
    if (!list) return;
    for (size_t i = 0; i < list->size();) {
        CShape* s = (*list)[i];
        // Groups are searched at every depth regardless of layer; a deleted text is erased in
        // place, so i then points at the next shape.
        if (CGroupDisp* g = dynamic_cast<CGroupDisp*>(s)) {
            DeleteText(&g->m_vShape);
            if (Collapse(list, i, g)) ++i;
        } else if (dynamic_cast<CTextDisp*>(s)) {
            delete s;
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

} // namespace VOQ
