/*
 * Measuring shapes that write statistics of the image data under them into their info label. The
 * point reads the value of its rounded pixel in every slice of either a byte volume it only points
 * to or a float volume taken over by swapping. StatOf reduces those values to range, mean and
 * standard deviation, and SetInfo shows them. The line samples its rounded pixel line through
 * ImgLineData in the same way. Construction, drags and key presses all measure again, and each
 * measurement merges the label's old rectangle into the caller's dirty rectangle.
 */
#include "voq/shape/PtLnStat.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <wx/dc.h>

#include "voq/geometry2d/detail/Arith.h"
#include "voq/metrology/LineData.h"
#include "voq/shape/detail/StatInfo.h"

namespace VOQ {

namespace {

// Device values far inside the int range: a position or scale from outside
// may be any finite size.
double Device(double v) { return std::isfinite(v) ? std::max(-1e8, std::min(1e8, v)) : 0.0; }

} // namespace

CPtLnStat::CPtLnStat(const CImg3D<unsigned char>* vol, const CPt2D<int>& pt, const SColor& c)
    : CPtDisp(), m_pVol(vol)
{
    detail::EditableIn(this, c);
    m_pt = CPt2D<double>(pt.x, pt.y);
    // A null or empty byte volume still runs Start with height 0: the size stays 4, but the solid
    // background is turned off.
    Start(vol && !vol->IsEmpty() ? vol->Height() : 0);
}

CPtLnStat::CPtLnStat(CImg3D<float>* vol, const CPt2D<int>& pt, const SColor& c) : CPtDisp(), m_pVol(nullptr)
{
    detail::EditableIn(this, c);
    m_pt = CPt2D<double>(pt.x, pt.y);
    if (!vol || vol->IsEmpty()) return;
    // Swap leaves the caller holding this shape's empty volume.
    m_vol2.Swap(*vol);
    Start(m_vol2.Height());
}

CPtLnStat::CPtLnStat(CImg3D<float>* first, CImg3D<float>* second, const CPt2D<int>& pt, const SColor& c)
    : CPtDisp(), m_pVol(nullptr)
{
    detail::EditableIn(this, c);
    m_pt = CPt2D<double>(pt.x, pt.y);
    // Equal sizes make the second volume non-empty as well, so the height taken from the first
    // volume also fits the measured second one.
    if (!first || !second || first->IsEmpty() || !(first->Size() == second->Size())) return;
    m_vol1.Swap(*first);
    m_vol2.Swap(*second);
    Start(m_vol1.Height());
}

CPtLnStat::CPtLnStat(const CPtLnStat& s) : CPtDisp(s), m_pVol(s.m_pVol), m_vol2(s.m_vol2) {}

CPtLnStat& CPtLnStat::operator=(const CPtLnStat& s)
{
    // Self-assignment would otherwise copy m_vol2 onto itself.
    if (this == &s) return *this;
    CPtDisp::operator=(s);
    m_pVol = s.m_pVol;
    m_vol2 = s.m_vol2;
    return *this;
}

CShape* CPtLnStat::Clone() const { return new CPtLnStat(*this); }

void CPtLnStat::Start(int height)
{
    const float size = static_cast<float>(height) / 100.0f;
    // Height 512 gives size 5.12; height 300 gives 3, which is not above 4, so the size stays 4.
    if (size > 4) m_fSize = size;
    SetSolidBK(false);
    GetPtLnStatistics(nullptr);
}

void CPtLnStat::GetPtLnStatistics(CRect<double>* dirty)
{
    // A non-empty byte volume takes precedence; otherwise m_vol2 is measured. m_vol1 is never read
    // here.
    const bool bytes = m_pVol && !m_pVol->IsEmpty();
    if (!bytes && m_vol2.IsEmpty()) return;
    const int w = bytes ? m_pVol->Width() : m_vol2.Width();
    const int h = bytes ? m_pVol->Height() : m_vol2.Height();
    const int d = bytes ? m_pVol->Depth() : m_vol2.Depth();
    // Rounding would take a NaN to 0: a position that is not a number lies
    // on no pixel.
    if (std::isnan(m_pt.x) || std::isnan(m_pt.y)) return;
    CPt2D<int> p;
    GetPoint(&p);
    // Pixel bounds are checked after rounding, so x = w - 0.4 rounds to w and is refused. A volume
    // with no slices gives nothing to measure.
    if (p.x < 0 || p.x >= w || p.y < 0 || p.y >= h || d < 1) return;

    std::vector<float> profile(static_cast<size_t>(d));
    // Slices are stored one after another, each row by row: index = z*w*h + y*w + x. For w = 4, h
    // = 3 and pixel (1, 2), at = 9 and slice 1 reads index 21. size_t keeps the product from
    // overflowing int.
    const size_t slice = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t at = static_cast<size_t>(p.y) * static_cast<size_t>(w) + static_cast<size_t>(p.x);
    for (int z = 0; z < d; ++z) {
        const size_t i = at + static_cast<size_t>(z) * slice;
        profile[static_cast<size_t>(z)] = bytes ? static_cast<float>(m_pVol->Ptr()[i]) : m_vol2.Ptr()[i];
    }
    // The profile is passed as a d-by-1 image with a rectangle covering all of it.
    const detail::SStat s = detail::StatOf(profile.data(), d, 1, CRect<int>(0, 0, d, 1));
    const wxString text = wxString::Format("(%d, %d)\nRange = [%.3g, %.3g]\nMean = %.3g\nStd Dev = %.3g", p.x,
                                           p.y, static_cast<double>(s.min), static_cast<double>(s.max),
                                           static_cast<double>(s.mean), s.sd);
    // SetInfo returns the rectangle the old label covered, so the caller can repaint where it was.
    const CRect<double> old = SetInfo(text, detail::StatInfoFontSize(h));
    if (dirty) *dirty |= old;
}

bool CPtLnStat::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    CPt2D<int> p;
    GetPoint(&p);
    // Unlike the marker, the circle scales with the larger factor. Device keeps the product within
    // int range before it is rounded.
    const int r = static_cast<int>(Device(std::max(sx, sy) * m_fSize) + 0.5);
    // The circle is centred on the rounded pixel, while CPtDisp::Draw then puts the marker at the
    // exact position.
    const int cx = detail::RoundHalfAway(Device(p.x * sx + origin.x));
    const int cy = detail::RoundHalfAway(Device(p.y * sy + origin.y));
    dc->DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
    CPtDisp::Draw(dc, origin, sx, sy);
    return false;
}

void CPtLnStat::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& /*last*/, EMSMode* mode,
                            CRect<double>* dirty)
{
    // The box before moving, the span of the move, and the box after re-measuring are all merged,
    // so both old and new figures and labels get repainted.
    if (dirty) *dirty |= BoundingRect();
    if (mode && *mode == MS_MOVE) {
        if (dirty) {
            const double s = m_fSize;
            *dirty |= CRect<double>(std::min(m_pt.x, now.x) - s, std::min(m_pt.y, now.y) - s,
                                    std::max(m_pt.x, now.x) + s, std::max(m_pt.y, now.y) + s);
        }
        // The new position is kept unrounded; rounding happens only when measuring and drawing.
        m_pt = now;
    }
    GetPtLnStatistics(dirty);
    if (dirty) *dirty |= BoundingRect();
}

CLineStat::CLineStat(const CFltImg* img, const CLine2D<double>& seg, const SColor& c)
    : CLineDisp(), m_pImg(img)
{
    detail::EditableIn(this, c);
    m_line = seg;
    GetLineStatistics(nullptr);
}

CShape* CLineStat::Clone() const { return new CLineStat(*this); }

void CLineStat::GetLineStatistics(CRect<double>* dirty)
{
    if (!m_pImg || m_pImg->IsEmpty()) return;
    // Rounding would turn a NaN end point into 0, so such a line is not measured.
    if (std::isnan(m_line.start.x) || std::isnan(m_line.start.y) || std::isnan(m_line.end.x) ||
        std::isnan(m_line.end.y))
        return;
    const int w = m_pImg->Width(), h = m_pImg->Height();
    const CPt2D<int> a(detail::RoundHalfAway(m_line.start.x), detail::RoundHalfAway(m_line.start.y));
    const CPt2D<int> b(detail::RoundHalfAway(m_line.end.x), detail::RoundHalfAway(m_line.end.y));
    std::vector<float> v;
    // The whole image is the sampling rectangle; the returned count is how many samples v holds.
    const int n = ImgLineData<float>(m_pImg->Data().Ptr(), w, h, CRect<int>(0, 0, w, h), a, b, &v, nullptr);
    if (n <= 0) return;
    const detail::SStat s = detail::StatOf(v.data(), n, 1, CRect<int>(0, 0, n, 1));
    const wxString text = wxString::Format(
        "Start = %d, %d\nEnd = %d, %d\nRange = [%.3g, %.3g]\nMean = %.3g\nStd Dev = %.3g", a.x, a.y, b.x, b.y,
        static_cast<double>(s.min), static_cast<double>(s.max), static_cast<double>(s.mean), s.sd);
    const CRect<double> old = SetInfo(text, detail::StatInfoFontSize(h));
    if (dirty) *dirty |= old;
}

void CLineStat::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                            CRect<double>* dirty)
{
    // The base drag comes first, so the measurement uses the updated segment.
    CLineDisp::OnMouseDrag(now, last, mode, dirty);
    GetLineStatistics(dirty);
}

} // namespace VOQ
