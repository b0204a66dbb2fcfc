/*
 * Keeps an ordered list of heap-allocated shapes, which the manager owns and deletes. Alongside it
 * are a selected index, canvas size and colour, grid and snap settings, a layer table and an
 * optional shape dialog that is shown the selected shape. Factory methods build a shape with
 * shared defaults, append it through Add and return its index. The typed getters copy geometry out
 * only when the shape at an index has the requested type. The clear, remove, replace and ungroup
 * paths update the dialog before deleting anything. Copying clones shapes, while Transfer and Swap
 * move pointers.
 */
#include "voq/display/DispMgr.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "voq/display/DlgShape.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/Colorbar.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/FanDisp.h"
#include "voq/shape/GridRuler.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/NCSplDisp.h"
#include "voq/shape/Part.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/Protractor.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RectRotDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/Ruler.h"
#include "voq/shape/TextDisp.h"

namespace VOQ {

namespace {

constexpr double kArrowAngle = 0.6981317007977318; // 40 degrees

// The settings every factory-made shape shares.
void SetCommon(CShape* s, const SColor& c, bool editable)
{
    s->m_color = c;
    s->m_bkColor = c;
    s->m_bSolidBK = false;
    s->m_nLineWidth = 1;
    s->m_nLineStyle = LS_SOLID;
    s->m_bDrag = s->m_bMove = s->m_bResize = s->m_bRotate = editable;
    s->m_nLayer = 0;
    s->m_nMSMode = CShape::MS_IDLE;
}

template <class T> CLine2D<double> Widen(const CLine2D<T>& l)
{
    // Copies the coordinates member by member into a double line; the vector overload does the
    // same per point.
    return CLine2D<double>(l.start.x, l.start.y, l.end.x, l.end.y);
}

template <class T> std::vector<CPt2D<double>> Widen(const std::vector<CPt2D<T>>& v)
{
    std::vector<CPt2D<double>> out;
    out.reserve(v.size());
    for (const CPt2D<T>& p : v) out.emplace_back(p.x, p.y);
    return out;
}

SFontInfo DefaultFont(double canvHeight)
{
    // Height is a thirtieth of the canvas height with a floor of 5: a 600-high canvas gives 20 and
    // a 90-high canvas gives 5.
    return SFontInfo(static_cast<int>(std::max(canvHeight / 30, 5.0)), 70, 90, 400, "Times New Roman");
}

} // namespace

CDispMgr::CDispMgr() = default;

CDispMgr::CDispMgr(const CDispMgr& m) { CopyFrom(m); }

CDispMgr& CDispMgr::operator=(const CDispMgr& m)
{
    // The self-check matters because Clear(-1) would delete the very shapes about to be copied.
    if (this == &m) return *this;
    Clear(-1);
    CopyFrom(m);
    RefreshDlg();
    return *this;
}

CDispMgr::~CDispMgr() { Clear(-1); }

// Appends to m_vShape without emptying it, so callers must start with an empty list, as both do.
// Image-dependent shapes are left out. m_pDlg is not copied, so the target keeps its own dialog.
void CDispMgr::CopyFrom(const CDispMgr& m)
{
    m_dCanvWidth = m.m_dCanvWidth;
    m_dCanvHeight = m.m_dCanvHeight;
    m_canvColor = m.m_canvColor;
    m_dGridSize = m.m_dGridSize;
    m_bSnap = m.m_bSnap;
    m_ptSnap = m.m_ptSnap;
    m_bSnapValid = m.m_bSnapValid;
    m_nSel = m.m_nSel;
    m_vLayer = m.m_vLayer;
    for (const CShape* s : m.m_vShape)
        if (!CShape::DependOnImage(s)) m_vShape.push_back(s->Clone());
}

void CDispMgr::Clear(int code)
{
    // Codes: 0 or above removes that one shape; -1 removes all shapes and the layer table; -2
    // removes all shapes but keeps the layers; -3 keeps only image-dependent shapes. Any other
    // value does nothing.
    if (code < -3 || code >= Count()) return;
    m_bSnapValid = false;
    if (code >= 0) {
        CShape* gone = m_vShape[static_cast<size_t>(code)];
        m_vShape.erase(m_vShape.begin() + code);
        // A selection above the removed slot shifts down with its shape. A removed selection stays
        // at the same index, now the next shape, or clamps to the last one: three shapes with 2
        // selected leaves 1 selected, and an emptied list leaves -1.
        if (m_nSel > code) {
            --m_nSel;
        } else if (m_nSel == code) {
            if (m_nSel >= Count()) m_nSel = Count() - 1;
            RefreshDlg();
        }
        ForgetInDlg(gone);
        delete gone;
        return;
    }
    // Every shape goes to kept or gone. The list and dialog are updated first and the gone shapes
    // deleted last, so the dialog never holds a freed pointer.
    std::vector<CShape*> kept, gone;
    for (CShape* s : m_vShape) (code == -3 && CShape::DependOnImage(s) ? kept : gone).push_back(s);
    m_vShape.swap(kept);
    if (code == -1) m_vLayer.clear();
    m_nSel = -1;
    RefreshDlg();
    for (CShape* s : gone) delete s;
}

// Unlike CopyFrom, this clones image-dependent shapes too. The self-check stops the loop from
// pushing into the vector it is iterating.
void CDispMgr::Append(const CDispMgr& m)
{
    if (&m == this) return;
    for (const CShape* s : m.m_vShape) m_vShape.push_back(s->Clone());
}

void CDispMgr::Transfer(CDispMgr* other)
{
    if (!other || other == this) return;
    // The pointers themselves move, with no cloning, so each shape stays owned by exactly one
    // manager.
    m_vShape.insert(m_vShape.end(), other->m_vShape.begin(), other->m_vShape.end());
    other->m_vShape.clear();
    // The shapes now belong to this manager, which may delete them; other's
    // dialog must not keep one.
    if (other->m_pDlg && other->m_pDlg->GetShape()) other->RefreshDlg();
}

void CDispMgr::Swap(CDispMgr& other)
{
    // Grid, snap and dialog settings stay with each manager. Both dialogs are refreshed because
    // each selection index now refers to the other list.
    std::swap(m_nSel, other.m_nSel);
    std::swap(m_dCanvWidth, other.m_dCanvWidth);
    std::swap(m_dCanvHeight, other.m_dCanvHeight);
    std::swap(m_canvColor, other.m_canvColor);
    m_vShape.swap(other.m_vShape);
    m_vLayer.swap(other.m_vLayer);
    RefreshDlg();
    other.RefreshDlg();
}

void CDispMgr::AttachDlg(Dlg_Shape* dlg)
{
    // Passing null detaches the dialog; a new dialog is shown the current selection at once.
    m_pDlg = dlg;
    RefreshDlg();
}

void CDispMgr::RefreshDlg()
{
    if (m_pDlg) m_pDlg->SetShape(GetSelPtr());
}

void CDispMgr::ForgetInDlg(const CShape* s)
{
    // Only acts when the dialog currently shows s. Callers run it after the slot has changed and
    // before delete, while s still exists.
    if (m_pDlg && s && m_pDlg->GetShape() == s) RefreshDlg();
}

int CDispMgr::Add(CShape* s)
{
    // Takes ownership of s and returns its index, which is the last one.
    m_vShape.push_back(s);
    return Count() - 1;
}

bool CDispMgr::Insert(int index, CShape* s)
{
    // index == Count() appends. On false, s was not stored and still belongs to the caller;
    // Replace behaves the same.
    if (index < 0 || index > Count()) return false;
    m_vShape.insert(m_vShape.begin() + index, s);
    return true;
}

bool CDispMgr::Replace(int index, CShape* s)
{
    if (!InRange(index)) return false;
    CShape* old = m_vShape[static_cast<size_t>(index)];
    m_vShape[static_cast<size_t>(index)] = s;
    ForgetInDlg(old);
    delete old;
    return true;
}

void CDispMgr::Remove(int index)
{
    if (!InRange(index)) return;
    CShape* old = m_vShape[static_cast<size_t>(index)];
    m_vShape.erase(m_vShape.begin() + index);
    ForgetInDlg(old);
    delete old;
}

CShape* CDispMgr::GetPtr(int index)
{
    return InRange(index) ? m_vShape[static_cast<size_t>(index)] : nullptr;
}

const CShape* CDispMgr::GetPtr(int index) const
{
    return InRange(index) ? m_vShape[static_cast<size_t>(index)] : nullptr;
}

void CDispMgr::SetSel(int index)
{
    // Any out-of-range index clears the selection to -1.
    m_nSel = InRange(index) ? index : -1;
    RefreshDlg();
}

// ---- factories

int CDispMgr::AddPoint(const CPt2D<double>& pt, unsigned char style, float size, const SColor& c,
                       bool editable)
{
    auto* s = new CPtDisp();
    SetCommon(s, c, editable);
    s->m_bSolidBK = false;
    s->m_pt = pt;
    s->m_nStyle = style;
    s->m_fSize = size;
    return Add(s);
}

int CDispMgr::AddPoint(const CPt2D<int>& pt, unsigned char style, float size, const SColor& c, bool editable)
{
    return AddPoint(CPt2D<double>(pt.x, pt.y), style, size, c, editable);
}

int CDispMgr::AddLine(const CLine2D<double>& l, const SColor& c, bool editable)
{
    auto* s = new CLineDisp();
    SetCommon(s, c, editable);
    s->m_bSolidBK = true;
    s->m_line = l;
    s->m_bStartArrow = false;
    s->m_bEndArrow = false;
    s->m_dArrowSize = 30;
    s->m_dArrowAngle = kArrowAngle;
    return Add(s);
}

int CDispMgr::AddArrow(const CLine2D<double>& l, const SColor& c, bool editable)
{
    const int i = AddLine(l, c, editable);
    // AddLine has just appended, so back() is the new line.
    static_cast<CLineDisp*>(m_vShape.back())->m_bEndArrow = true;
    return i;
}

int CDispMgr::AddLine(const CLine2D<int>& l, const SColor& c, bool editable)
{
    return AddLine(Widen(l), c, editable);
}

int CDispMgr::AddArrow(const CLine2D<int>& l, const SColor& c, bool editable)
{
    return AddArrow(Widen(l), c, editable);
}

int CDispMgr::AddRuler(const CLine2D<double>& l, const SColor& c, bool editable)
{
    auto* s = new CRuler();
    SetCommon(s, c, editable);
    // Rulers get line width 0, labels on and unit 10; the arrow settings match AddLine.
    s->m_nLineWidth = 0;
    s->m_bSolidBK = false;
    s->m_line = l;
    s->m_bStartArrow = false;
    s->m_bEndArrow = false;
    s->m_dArrowSize = 30;
    s->m_dArrowAngle = kArrowAngle;
    s->m_bLabel = true;
    s->m_dUnit = 10;
    return Add(s);
}

int CDispMgr::AddRect(const CRect<double>& r, const SColor& c, bool editable)
{
    return Add(new CRectDisp(r, c, editable, 0));
}

int CDispMgr::AddRect(const CRect<int>& r, const SColor& c, bool editable)
{
    return AddRect(CRect<double>(r.left, r.top, r.right, r.bottom), c, editable);
}

int CDispMgr::AddRectRot(const CRectRot<double>& r, const SColor& c, bool editable)
{
    return Add(new CRectRotDisp(r, c, editable, 0));
}

int CDispMgr::AddRectRot(const CRectRot<int>& r, const SColor& c, bool editable)
{
    return Add(new CRectRotDisp(r, c, editable, 0));
}

int CDispMgr::AddGridRuler(const CRectRot<double>& r, const SColor& c, bool editable)
{
    auto* s = new CGridRuler();
    // Assigns only the rotated-rectangle part of the new grid ruler from a temporary, then sets
    // the fields specific to the grid ruler.
    static_cast<CRectRotDisp&>(*s) = CRectRotDisp(r, c, editable, 0);
    s->m_nLineWidth = 0;
    s->m_bLabels = true;
    s->m_dUnit = 10;
    return Add(s);
}

int CDispMgr::AddFan(const CFan<double>& f, const SColor& c, bool editable)
{
    return Add(new CFanDisp(f, c, editable));
}

int CDispMgr::AddProtractor(const CFan<double>& f, const SColor& c, bool editable)
{
    auto* s = new CProtractor(f, c, editable);
    s->m_nLineWidth = 0;
    return Add(s);
}

int CDispMgr::AddCircle(const CCircle<double>& cr, const SColor& c, bool editable)
{
    return Add(new CCircleDisp(cr, c, editable));
}

int CDispMgr::AddEllipse(const CEllipse<double>& e, const SColor& c, bool editable)
{
    return Add(new CEllipseDisp(e, c, editable));
}

int CDispMgr::AddPolygon(const CPoly2D<double>& p, bool closed, const SColor& c, bool editable)
{
    return Add(new CPolyDisp(p.VtxVec(), closed, c, editable));
}

int CDispMgr::AddPolygon(const CPoly2D<float>& p, bool closed, const SColor& c, bool editable)
{
    return Add(new CPolyDisp(Widen(p.VtxVec()), closed, c, editable));
}

int CDispMgr::AddPolygon(const CPoly2D<int>& p, bool closed, const SColor& c, bool editable)
{
    return Add(new CPolyDisp(Widen(p.VtxVec()), closed, c, editable));
}

namespace {

// The rims of a region one after the other, with their sizes.
template <class T>
void RingPoints(const CRing2D<T>& r, std::vector<CPt2D<double>>* pts, std::vector<int>* counts)
{
    *pts = Widen(r.ORim());
    // The outer rim comes first, then each inner rim in turn, with counts holding each rim's size.
    // An outer rim of 4 points and one hole of 3 gives 7 points and counts {4, 3}. counts always
    // has at least one entry.
    counts->assign(1, static_cast<int>(r.ORim().size()));
    for (const auto& rim : r.AllIRim()) {
        const std::vector<CPt2D<double>> w = Widen(rim);
        pts->insert(pts->end(), w.begin(), w.end());
        counts->push_back(static_cast<int>(rim.size()));
    }
}

} // namespace

int CDispMgr::AddRing(const CRing2D<double>& r, const SColor& c, bool editable)
{
    std::vector<CPt2D<double>> pts;
    std::vector<int> counts;
    RingPoints(r, &pts, &counts);
    return Add(new CRingDisp(pts, counts.data(), static_cast<int>(counts.size()), c, editable));
}

int CDispMgr::AddRing(const CRing2D<float>& r, const SColor& c, bool editable)
{
    std::vector<CPt2D<double>> pts;
    std::vector<int> counts;
    RingPoints(r, &pts, &counts);
    return Add(new CRingDisp(pts, counts.data(), static_cast<int>(counts.size()), c, editable));
}

int CDispMgr::AddNCSpl(const CNCSpl<double>& spl, const SColor& c, bool editable)
{
    return Add(new CNCSplDisp(spl, c, editable, false, false, 30));
}

int CDispMgr::AddText(const wxString& text)
{
    // The default text sits at (5, 5), aligned top-left, green and editable, with the font sized
    // from the canvas height.
    return AddText(text, CPt2D<double>(5, 5), 0, HA_LEFT, VA_TOP, DefaultFont(m_dCanvHeight),
                   SColor(50, 250, 50), true);
}

int CDispMgr::AddText(const wxString& text, const CPt2D<double>& pos, double angle, EHorAlign h, EVerAlign v,
                      const SColor& c, bool editable)
{
    return AddText(text, pos, angle, h, v, DefaultFont(m_dCanvHeight), c, editable);
}

int CDispMgr::AddText(const wxString& text, const CPt2D<double>& pos, double angle, EHorAlign h, EVerAlign v,
                      const SFontInfo& font, const SColor& c, bool editable)
{
    return Add(new CTextDisp(text, pos, angle, h, v, font, c, editable));
}

int CDispMgr::SetColorbar(int x, int size, int table, float min, float max)
{
    // The bar is 90% of size long (9 when size is under 10), and the font is size / 30 from 180
    // upwards, else 5. For size 300 that gives length 270, font 10 and bar width 270 / 30 = 9.
    const int len = size >= 10 ? static_cast<int>(size * 0.9) : 9;
    const int fontSize = size >= 180 ? size / 30 : 5;
    // Table numbers outside 0..13 fall back to 0.
    if (table < 0 || table > 13) table = 0;
    int index = -1;
    // Only the first colour bar in the list is found and reused.
    for (int i = 0; i < Count(); ++i)
        if (dynamic_cast<CColorbar*>(m_vShape[static_cast<size_t>(i)])) {
            index = i;
            break;
        }
    // A reused bar keeps its slot; only a new one is appended.
    CColorbar* bar =
        index >= 0 ? static_cast<CColorbar*>(m_vShape[static_cast<size_t>(index)]) : new CColorbar();
    // The bar's parts are deleted and rebuilt on every call.
    for (CShape* s : bar->m_vShape) delete s;
    bar->m_vShape.clear();
    bar->m_color = SColor(0, 0, 0);
    bar->m_bkColor = SColor(255, 255, 255);
    bar->m_bRotate = false;
    bar->SetFontSize(fontSize);
    bar->SetColorTable(table);
    bar->SetLimit(min, max);
    bar->SetSize(CSize2D<int>(len / 30, len));
    bar->PrepareComponents();
    const CRect<double> rc = bar->BoundingRect();
    const int w = static_cast<int>(rc.right - rc.left);
    const CPt2D<double> centre = bar->Center();
    // Moves the bar so its centre lands at x - w / 2 across, where w is the truncated width of its
    // bounding rectangle, and at half of size down.
    bar->Offset(CPt2D<double>(x - w / 2 - centre.x, size * 0.5 - centre.y));
    if (index >= 0) return index;
    return Add(bar);
}

// These overloads take an owner window and id instead of geometry and are appended like the other
// factories.
int CDispMgr::CreatePoint(wxWindow* owner, int id, const SColor& c) { return Add(new CPtDisp(owner, id, c)); }

int CDispMgr::CreateLine(wxWindow* owner, int id, const SColor& c)
{
    return Add(new CLineDisp(owner, id, c));
}

int CDispMgr::CreateRect(wxWindow* owner, int id, const SColor& c)
{
    return Add(new CRectDisp(owner, id, c));
}

int CDispMgr::CreateFan(wxWindow* owner, int id, const SColor& c) { return Add(new CFanDisp(owner, id, c)); }

int CDispMgr::CreateCircle(wxWindow* owner, int id, const SColor& c)
{
    return Add(new CCircleDisp(owner, id, c));
}

int CDispMgr::CreatePolygon(wxWindow* owner, int id, const SColor& c, bool closed, int mode)
{
    return Add(new CPolyDisp(owner, id, c, closed, static_cast<CPolyDisp::ECreateMode>(mode)));
}

int CDispMgr::CreateNCSpl(wxWindow* owner, int id, const SColor& c)
{
    return Add(new CNCSplDisp(owner, id, c));
}

// ---- typed getters

namespace {
// dynamic_cast gives null for a null pointer or another type, so each getter returns false and
// leaves its output unchanged for a bad index or a wrong shape.
template <class S> const S* As(const CShape* s) { return dynamic_cast<const S*>(s); }
} // namespace

bool CDispMgr::GetPoint(int index, CPt2D<int>* pt) const
{
    const auto* s = As<CPtDisp>(GetPtr(index));
    if (!s) return false;
    *pt = CPt2D<int>(CoordCast<int>(std::round(s->m_pt.x)), CoordCast<int>(std::round(s->m_pt.y)));
    return true;
}

bool CDispMgr::GetPoint(int index, CPt2D<double>* pt) const
{
    const auto* s = As<CPtDisp>(GetPtr(index));
    if (!s) return false;
    *pt = s->m_pt;
    return true;
}

bool CDispMgr::GetLine(int index, CLine2D<double>* l) const
{
    const auto* s = As<CLineDisp>(GetPtr(index));
    if (!s) return false;
    *l = s->m_line;
    return true;
}

bool CDispMgr::GetRect(int index, CRect<int>* r) const
{
    const auto* s = As<CRectDisp>(GetPtr(index));
    if (!s) return false;
    const CRect<double>& d = s->m_rect;
    *r = CRect<int>(CoordCast<int>(std::round(d.left)), CoordCast<int>(std::round(d.top)),
                    CoordCast<int>(std::round(d.right)), CoordCast<int>(std::round(d.bottom)));
    return true;
}

bool CDispMgr::GetRect(int index, CRect<double>* r) const
{
    const auto* s = As<CRectDisp>(GetPtr(index));
    if (!s) return false;
    *r = s->m_rect;
    return true;
}

bool CDispMgr::GetFan(int index, CFan<double>* f) const
{
    const auto* s = As<CFanDisp>(GetPtr(index));
    if (!s) return false;
    *f = s->m_fan;
    return true;
}

bool CDispMgr::GetCircle(int index, CCircle<double>* c) const
{
    const auto* s = As<CCircleDisp>(GetPtr(index));
    if (!s) return false;
    *c = s->m_circle;
    return true;
}

bool CDispMgr::GetPolygon(int index, CPoly2D<double>* p) const
{
    const auto* s = As<CPolyDisp>(GetPtr(index));
    if (!s) return false;
    *p = s->m_poly;
    return true;
}

bool CDispMgr::GetRing(int index, CRing2D<double>* r) const
{
    const auto* s = As<CRingDisp>(GetPtr(index));
    if (!s) return false;
    *r = s->m_ring;
    return true;
}

bool CDispMgr::GetNCSpl(int index, CNCSpl<double>* spl) const
{
    const auto* s = As<CNCSplDisp>(GetPtr(index));
    if (!s) return false;
    *spl = s->m_spl;
    return true;
}

bool CDispMgr::GetText(int index, wxString* text) const
{
    // The output is cleared first. For a group, the texts of its direct text members are joined in
    // order with no separator. The result is false when nothing non-empty was found.
    text->clear();
    const CShape* s = GetPtr(index);
    if (const auto* g = As<CGroupDisp>(s)) {
        for (const CShape* m : g->m_vShape)
            if (const auto* t = As<CTextDisp>(m)) *text += t->m_strText;
    } else if (const auto* t = As<CTextDisp>(s)) {
        *text = t->m_strText;
    }
    return !text->empty();
}

wxString CDispMgr::GetInfo(int index) const
{
    const CShape* s = GetPtr(index);
    return s ? s->GetInfo() : wxString();
}

void CDispMgr::SetInfo(int index, const wxString& text)
{
    // Passes the canvas height / 40 with a floor of 5, so a 400-high canvas gives 10.
    if (CShape* s = GetPtr(index)) s->SetInfo(text, static_cast<int>(std::max(m_dCanvHeight / 40, 5.0)));
}

int CDispMgr::GetClosedPy(std::vector<CPolyDisp*>* polys, std::vector<bool>* outer,
                          std::vector<CShape**>* slots)
{
    polys->clear();
    outer->clear();
    if (slots) slots->clear();
    // Only closed polygons are taken. Top-level ones count as outer, and in each group only the
    // first closed one does. Nested groups are not searched. The slots point into m_vShape or a
    // group's vector, so any change to those vectors invalidates them.
    auto take = [&](CShape** slot, bool isOuter) {
        auto* p = dynamic_cast<CPolyDisp*>(*slot);
        if (!p || !p->m_bClosed) return false;
        polys->push_back(p);
        outer->push_back(isOuter);
        if (slots) slots->push_back(slot);
        return true;
    };
    for (CShape*& s : m_vShape) {
        if (auto* g = dynamic_cast<CGroupDisp*>(s)) {
            bool first = true;
            for (CShape*& m : g->m_vShape)
                if (take(&m, first)) first = false;
        } else {
            take(&s, true);
        }
    }
    return static_cast<int>(polys->size());
}

// ---- z-order and structure

void CDispMgr::MoveToFront(int index)
{
    if (index < 1 || index >= Count()) return;
    // Moves the shape to index 0 and shifts the ones before it up: [A, B, C] with index 2 becomes
    // [C, A, B].
    std::rotate(m_vShape.begin(), m_vShape.begin() + index, m_vShape.begin() + index + 1);
    if (m_nSel == index) m_nSel = 0;
}

void CDispMgr::MoveToBack(int index)
{
    if (index < 0 || index >= Count() - 1) return;
    // Moves the shape to the end and shifts the later ones down: [A, B, C] with index 0 becomes
    // [B, C, A].
    std::rotate(m_vShape.begin() + index, m_vShape.begin() + index + 1, m_vShape.end());
    if (m_nSel == index) m_nSel = Count() - 1;
}

void CDispMgr::Group(const std::vector<int>& indices)
{
    // A repeated index takes its shape once, so no shape gets two owners.
    std::vector<int> valid;
    for (int i : indices)
        if (InRange(i) && std::find(valid.begin(), valid.end(), i) == valid.end()) valid.push_back(i);
    if (valid.size() < 2) return;
    auto* g = new CGroupDisp();
    g->m_color = SColor(0, 0, 0);
    g->m_bkColor = SColor(0, 0, 0);
    // Members keep the order of the given indices: {2, 0, 2, 9} on four shapes groups shape 2,
    // then shape 0. Slots are nulled first and erased together, so the indices still in the loop
    // stay valid.
    for (int i : valid) {
        g->m_vShape.push_back(m_vShape[static_cast<size_t>(i)]);
        m_vShape[static_cast<size_t>(i)] = nullptr;
    }
    m_vShape.erase(std::remove(m_vShape.begin(), m_vShape.end(), nullptr), m_vShape.end());
    // The new group goes to the end and becomes the selection.
    m_nSel = Add(g);
    RefreshDlg();
}

void CDispMgr::Ungroup(int index)
{
    auto* g = dynamic_cast<CGroupDisp*>(GetPtr(index));
    if (!g) return;
    m_vShape.erase(m_vShape.begin() + index);
    const bool part = dynamic_cast<CPart*>(g) != nullptr;
    std::vector<CShape*> rings;
    // Members go to the end of the list in group order, except that rings inside a CPart are set
    // aside for deletion.
    for (CShape* m : g->m_vShape) (part && dynamic_cast<CRingDisp*>(m) ? rings : m_vShape).push_back(m);
    // The group is emptied before it is deleted, so it holds none of the shapes now back in the
    // list.
    g->m_vShape.clear();
    m_nSel = Count() - 1;
    RefreshDlg();
    for (CShape* r : rings) delete r;
    delete g;
}

void CDispMgr::DupSel()
{
    const CShape* s = GetSelPtr();
    if (!s) return;
    // The offset is 5% of the canvas, rounded down to a grid multiple, with a floor of the grid
    // size or 1. On an 800 x 600 canvas with grid 7 that gives (35, 28). A 10-wide canvas gives
    // 0.5, which truncates to 0 and so becomes 7.
    double dx = 0.05 * m_dCanvWidth;
    double dy = 0.05 * m_dCanvHeight;
    const double g = m_dGridSize;
    if (g > 0) {
        dx = std::trunc(dx / g) * g;
        dy = std::trunc(dy / g) * g;
    }
    if (dx < 1) dx = std::max(g, 1.0);
    if (dy < 1) dy = std::max(g, 1.0);
    CShape* c = s->Clone();
    c->Offset(CPt2D<double>(dx, dy));
    m_nSel = Add(c);
    RefreshDlg();
}

// ---- canvas and whole list

void CDispMgr::SetCanvSize(double w, double h)
{
    // Zero, negative and NaN sizes all become 0.
    m_dCanvWidth = w > 0 ? w : 0;
    m_dCanvHeight = h > 0 ? h : 0;
}

void CDispMgr::SetCanvColor(unsigned char r, unsigned char g, unsigned char b)
{
    m_canvColor = SColor(r, g, b);
}

void CDispMgr::SetLayerTable(const SLayer* layers, int n)
{
    m_vLayer.clear();
    // Copies n entries; a null table or n <= 0 leaves the table empty.
    if (layers && n > 0) m_vLayer.assign(layers, layers + n);
}

void CDispMgr::EnableDrag(bool b)
{
    for (CShape* s : m_vShape) s->EnableDrag(b);
}

CRect<double> CDispMgr::BoundingRect() const
{
    CRect<double> r;
    // Joins every shape's rectangle into r using the rectangle type's |= operator, starting from
    // r's default value.
    for (const CShape* s : m_vShape) r |= s->BoundingRect();
    return r;
}

void CDispMgr::Offset(const CPt2D<double>& d)
{
    for (CShape* s : m_vShape) s->Offset(d);
}

void CDispMgr::Rescale(double sx, double sy)
{
    // Every shape is scaled about the origin (0, 0).
    for (CShape* s : m_vShape) s->Rescale(sx, sy, CPt2D<double>(0, 0));
}

} // namespace VOQ
