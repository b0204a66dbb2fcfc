// Extruded solids of a drawing's parts and closed outlines, as one binary STL.
#include <iostream>

#include "voq/display/DispMgr.h"
#include "voq/display/Dxf.h"
#include "voq/geometry3d/RingSTL.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/FanDisp.h"
#include "voq/shape/Part.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RectRotDisp.h"
#include "voq/shape/RingDisp.h"

namespace VOQ {

namespace {

// Rectangles (plain and rotated), fans, circles, ellipses and closed polylines count; an open
// polyline or any other shape does not.
bool IsClosedOutline(const CShape* s)
{
    if (dynamic_cast<const CRectDisp*>(s) || dynamic_cast<const CRectRotDisp*>(s) ||
        dynamic_cast<const CFanDisp*>(s) || dynamic_cast<const CCircleDisp*>(s) ||
        dynamic_cast<const CEllipseDisp*>(s))
        return true;
    const auto* p = dynamic_cast<const CPolyDisp*>(s);
    return p && p->m_bClosed;
}

} // namespace

bool CDispMgr::GetNestItem(int index, CRing2D<double>* region) const
{
    if (!region) return false;
    // Cleared first, so any false return after this leaves region empty.
    region->Clear();
    if (!InRange(index)) return false;
    const CShape* s = m_vShape[static_cast<size_t>(index)];
    if (!s) return false;
    if (IsClosedOutline(s)) {
        std::vector<CPt2D<double>> rim;
        s->ToPolygon(&rim);
        region->SetRing(&rim);
    } else if (const auto* r = dynamic_cast<const CRingDisp*>(s)) {
        *region = r->m_ring;
    } else if (const auto* part = dynamic_cast<const CPart*>(s)) {
        // A part yields a region only when its first member is a ring; otherwise region stays
        // empty and the call returns false.
        const CRingDisp* first =
            part->m_vShape.empty() ? nullptr : dynamic_cast<const CRingDisp*>(part->m_vShape[0]);
        if (first) *region = first->m_ring;
    } else if (const auto* group = dynamic_cast<const CGroupDisp*>(s)) {
        // In a group, the first ring member replaces anything gathered so far and ends the search.
        // Otherwise the first closed outline becomes the outer rim and each later one an inner
        // rim.
        bool outer = true;
        for (const CShape* m : group->m_vShape) {
            if (!m) continue;
            if (const auto* r = dynamic_cast<const CRingDisp*>(m)) {
                *region = r->m_ring;
                break;
            }
            if (!IsClosedOutline(m)) continue;
            std::vector<CPt2D<double>> rim;
            m->ToPolygon(&rim);
            if (outer)
                region->SetRing(&rim);
            else
                region->AddIRim(&rim);
            outer = false;
        }
    }
    // Success means an outer rim was found.
    return !region->ORim().empty();
}

bool CDispMgr::SaveSTL(const wchar_t* path, double thickness)
{
    // Generating the parts happens on a copy, so the drawing itself is left unchanged.
    CDispMgr copy(*this);
    CDxf::GenPartAllLayer(&copy.m_vShape, copy.m_vLayer);
    std::vector<CRing2D<double>> regions;
    // Each rim point gives two wall facets and about one in each cap.
    size_t points = 0;
    for (int i = 0; i < copy.Count(); ++i) {
        CRing2D<double> r;
        if (!copy.GetNestItem(i, &r)) continue;
        points += r.ORim().size();
        // Each inner rim counts two extra points.
        for (const auto& rim : r.AllIRim()) points += rim.size() + 2;
        // The limit is checked after each region, so an oversized drawing is refused before the
        // remaining regions are gathered; a quarter of the facet limit allows about four facets
        // per point.
        if (points > kMaxSTLFacets / 4) {
            std::cerr << "[CDispMgr::SaveSTL] Too many facets: the solids would take more than "
                      << kMaxSTLFacets << ".\n";
            return false;
        }
        regions.push_back(std::move(r));
    }
    // A drawing with no usable region gives false without creating a file.
    if (regions.empty()) {
        std::cerr << "[CDispMgr::SaveSTL] Nothing to write: the drawing holds no closed outline, region or "
                     "part.\n";
        return false;
    }
    // Regions that cannot be made into solids are named by SaveRingSTL
    // (by their place in this list and their box), and so is a failure.
    return SaveRingSTL<double>(path, regions.data(), static_cast<int>(regions.size()), thickness, true);
}

} // namespace VOQ
