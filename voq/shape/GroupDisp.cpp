/*
 * Holds a group shape that owns its members through raw pointers. It clones them on copy and
 * deletes them in Clear, Remove and the destructor, while Detach only forgets them. Style setters
 * and editing flags go down to every member before the group keeps them itself. Geometry changes,
 * drawing and writing are passed to the members in list order. Dragging treats the group as a
 * whole: any member hit counts as a move, and rotation turns every member about the centre of the
 * union rectangle.
 */
#include "voq/shape/GroupDisp.h"

#include <cmath>
#include <limits>

namespace VOQ {

CGroupDisp::CGroupDisp() : CShape(SColor(0, 0, 0), true), m_pLayers(nullptr) {}

// The layer table pointer is never copied, because it is valid for only one draw of the source.
CGroupDisp::CGroupDisp(const CGroupDisp& g) : CShape(g), m_pLayers(nullptr)
{
    m_vShape.reserve(g.m_vShape.size());
    for (const CShape* s : g.m_vShape) m_vShape.push_back(s->Clone());
}

CGroupDisp& CGroupDisp::operator=(const CGroupDisp& g)
{
    // The self-check matters: Clear would otherwise delete g's members before they were cloned.
    if (this == &g) return *this;
    CShape::operator=(g);
    Clear();
    m_vShape.reserve(g.m_vShape.size());
    for (const CShape* s : g.m_vShape) m_vShape.push_back(s->Clone());
    m_pLayers = nullptr;
    return *this;
}

CGroupDisp::~CGroupDisp() { Clear(); }

int CGroupDisp::Add(CShape* s)
{
    m_vShape.push_back(s);
    return static_cast<int>(m_vShape.size()) - 1;
}

void CGroupDisp::Insert(int i, CShape* s)
{
    // An index equal to Count is refused here, so appending goes through Add.
    if (i < 0 || i >= Count()) return;
    m_vShape.insert(m_vShape.begin() + i, s);
}

CShape* CGroupDisp::GetPtr(int i)
{
    return i >= 0 && i < Count() ? m_vShape[static_cast<size_t>(i)] : nullptr;
}

const CShape* CGroupDisp::GetPtr(int i) const
{
    return i >= 0 && i < Count() ? m_vShape[static_cast<size_t>(i)] : nullptr;
}

void CGroupDisp::Remove(int i)
{
    if (i < 0 || i >= Count()) return;
    delete m_vShape[static_cast<size_t>(i)];
    m_vShape.erase(m_vShape.begin() + i);
}

// After Detach, whoever holds the member pointers must delete them, or they leak.
void CGroupDisp::Detach() { m_vShape.clear(); }

void CGroupDisp::Clear()
{
    for (CShape* s : m_vShape) delete s;
    m_vShape.clear();
    m_pLayers = nullptr;
}

void CGroupDisp::SetColor(const SColor& c)
{
    for (CShape* s : m_vShape) s->SetColor(c);
    // Members are set before the group, so a nested group passes the value on before taking it.
    CShape::SetColor(c);
}

void CGroupDisp::SetBKColor(const SColor& c)
{
    for (CShape* s : m_vShape) s->SetBKColor(c);
    CShape::SetBKColor(c);
}

void CGroupDisp::SetSolidBK(bool b)
{
    for (CShape* s : m_vShape) s->SetSolidBK(b);
    CShape::SetSolidBK(b);
}

void CGroupDisp::SetLineWidth(int w)
{
    for (CShape* s : m_vShape) s->SetLineWidth(w);
    CShape::SetLineWidth(w);
}

void CGroupDisp::SetLineStyle(int st)
{
    for (CShape* s : m_vShape) s->SetLineStyle(st);
    CShape::SetLineStyle(st);
}

void CGroupDisp::EnableDrag(bool b)
{
    for (CShape* s : m_vShape) s->EnableDrag(b);
    CShape::EnableDrag(b);
}

void CGroupDisp::EnableMove(bool b)
{
    for (CShape* s : m_vShape) s->EnableMove(b);
    CShape::EnableMove(b);
}

void CGroupDisp::EnableResize(bool b)
{
    for (CShape* s : m_vShape) s->EnableResize(b);
    CShape::EnableResize(b);
}

void CGroupDisp::EnableRotate(bool b)
{
    for (CShape* s : m_vShape) s->EnableRotate(b);
    CShape::EnableRotate(b);
}

CShape* CGroupDisp::Clone() const { return new CGroupDisp(*this); }

CPt2D<double> CGroupDisp::Center() const
{
    const CRect<double> r = BoundingRect();
    return CPt2D<double>((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

CRect<double> CGroupDisp::BoundingRect() const
{
    CRect<double> r(0, 0, 0, 0);
    for (const CShape* s : m_vShape) r |= s->BoundingRect();
    return r;
}

// The group has no geometry of its own, so moving, rescaling and rotating only touch the members.
void CGroupDisp::Offset(const CPt2D<double>& d)
{
    for (CShape* s : m_vShape) s->Offset(d);
}

void CGroupDisp::Rescale(double sx, double sy, const CPt2D<double>& origin)
{
    for (CShape* s : m_vShape) s->Rescale(sx, sy, origin);
}

void CGroupDisp::Rotate(double angle, const CPt2D<double>& centre)
{
    for (CShape* s : m_vShape) s->Rotate(angle, centre);
}

void CGroupDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    for (CShape* s : m_vShape) s->glDraw(origin, sx, sy);
}

bool CGroupDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    // The list drawer receives m_pLayers, which the caller has set for this draw.
    CShape::Draw(&m_vShape, m_pLayers, dc, origin, sx, sy);
    return true;
}

void CGroupDisp::WriteDXF(std::ostream& out, double canvasHeight, int /*colour*/,
                          const std::vector<SLayer>& layers)
{
    CShape::WriteDXF(out, m_vShape, layers, canvasHeight);
}

bool CGroupDisp::WriteEPS(std::ostream& out)
{
    CShape::WriteEPS(out, m_vShape);
    return true;
}

void CGroupDisp::WriteSVG(std::ostream& out)
{
    for (CShape* s : m_vShape) s->WriteSVG(out);
}

int CGroupDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    // A member's resize or rotate answer still becomes a move, so the group is only ever dragged
    // whole.
    for (CShape* s : m_vShape)
        if (s->HitTest(pt, tol) != MS_IDLE) return MS_MOVE;
    return MS_IDLE;
}

double CGroupDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    // The comparison is strict, so the first member wins a tie. The scratch point is reused, and
    // snap is written only when a nearer point turns up.
    double best = std::numeric_limits<double>::max();
    CPt2D<double> scratch(0, 0);
    for (CShape* s : m_vShape) {
        const double d = s->SnapPoint(pt, &scratch);
        if (d < best) {
            best = d;
            if (snap) *snap = scratch;
        }
    }
    return best;
}

void CGroupDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                             CRect<double>* dirty)
{
    if (!mode || (*mode != MS_MOVE && *mode != MS_ROTATE)) return;
    // The dirty rectangle takes the area both before and after the change, so the old and new
    // places are both repainted.
    if (dirty) *dirty |= BoundingRect();
    if (*mode == MS_ROTATE) {
        const CPt2D<double> c = Center();
        // y is negated so the angles are measured with y pointing up. Example: centre (0,0), last
        // (10,0), now (0,-10) gives pi/2 minus 0, a quarter turn.
        Rotate(std::atan2(c.y - now.y, now.x - c.x) - std::atan2(c.y - last.y, last.x - c.x), c);
    } else {
        Offset(now - last);
    }
    if (dirty) *dirty |= BoundingRect();
}

} // namespace VOQ
