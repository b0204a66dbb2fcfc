/*
 * Measures the float values under a rectangle shape and writes them into the shape's info label.
 * The constructor and every drag or key event run GetRectStatistics, which rounds and clips the
 * rectangle, computes the statistics and replaces the label, adding the label's old area to the
 * repaint rectangle. The three mode computations share Clip and read either the float data or the
 * display image, which must match the float image in size. The image is only referenced through
 * m_pImg.
 */
#include "voq/shape/RectStat.h"

#include <cmath>
#include <vector>

#include "voq/foundation/Records.h"
#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/ImgHistogram.h"
#include "voq/shape/detail/StatInfo.h"

namespace VOQ {

namespace {

// The region clipped to the image; false when nothing is left or the image
// has no values.
bool Clip(const CFltImg* img, const CRect<int>& region, CRect<int>* r)
{
    if (!img || img->IsEmpty()) return false;
    *r = region & CRect<int>(0, 0, img->Width(), img->Height());
    return !r->IsEmpty();
}

} // namespace

CRectStat::CRectStat(CFltImg* img, const CRect<int>& r, const SColor& c, ERectStatMode mode)
    : CRectDisp(CRect<double>(r.left, r.top, r.right, r.bottom), c, true, 0), m_pImg(img), m_mode(mode)
{
    // With no dirty rectangle the first label is set without reporting a repaint area.
    GetRectStatistics(nullptr);
}

CShape* CRectStat::Clone() const { return new CRectStat(*this); }

void CRectStat::GetRectStatistics(CRect<double>* dirty)
{
    if (!m_pImg || m_pImg->IsEmpty()) return;
    // Rounding would take a NaN side to 0 and measure a region the
    // rectangle does not cover.
    if (std::isnan(m_rect.left) || std::isnan(m_rect.top) || std::isnan(m_rect.right) ||
        std::isnan(m_rect.bottom))
        return;
    const int w = m_pImg->Width(), h = m_pImg->Height();
    CRect<int> r;
    // Sides are rounded before clipping, so a side at 10.5 measures from pixel 11.
    GetRect(&r);
    r &= CRect<int>(0, 0, w, h);
    if (r.IsEmpty()) return;
    const detail::SStat s = detail::StatOf(m_pImg->Data().Ptr(), w, h, r);
    const wxString text = wxString::Format(
        "Left, Top = %d, %d\nW * H = %d * %d\nRange = [%.3g, %.3g]\nMean = %.3g\nStd Dev = %.3g", r.left,
        r.top, r.right - r.left, r.bottom - r.top, static_cast<double>(s.min), static_cast<double>(s.max),
        static_cast<double>(s.mean), s.sd);
    // SetInfo returns the label's previous rectangle, which must be repainted once the new text
    // replaces it.
    const CRect<double> old = SetInfo(text, detail::StatInfoFontSize(h));
    if (dirty) *dirty |= old;
    // The mode's data would reach nobody: gathering them on every drag step
    // only cost time. What stays of them is the rebuilt display image.
    switch (m_mode) {
    // Only a true-colour height map reads the display image, matching the check in GetHeiMap; the
    // plain histogram reads only float values and needs nothing here.
    case RS_HEIMAP:
        if (m_pImg->HasTrueColor()) m_pImg->GetwxImage();
        break;
    case RS_RGBHISTO: m_pImg->GetwxImage(); break;
    default: break;
    }
}

bool CRectStat::GetHisto(const CRect<int>& region, float min, float max)
{
    CRect<int> r;
    if (!Clip(m_pImg, region, &r)) return false;
    // Equal bounds would give the bins no width; min = max = 3 becomes the range [2.5, 3.5].
    if (min == max) {
        min -= 0.5f;
        max += 0.5f;
    }
    std::vector<int> counts(256);
    ImgHistogram<float>(m_pImg->Data().Ptr(), m_pImg->Width(), m_pImg->Height(), r, min, max, counts.data(),
                        256);
    return true;
}

bool CRectStat::GetRGBHisto(const CRect<int>& region)
{
    CRect<int> r;
    if (!Clip(m_pImg, region, &r)) return false;
    const wxImage* disp = m_pImg->GetwxImage();
    // The display image must have the float image's size so the same x and y address the same
    // pixel.
    if (!disp || !disp->IsOk() || disp->GetWidth() != m_pImg->Width() ||
        disp->GetHeight() != m_pImg->Height())
        return false;
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    const size_t n = static_cast<size_t>(rw) * static_cast<size_t>(rh);
    std::vector<unsigned char> plane[3];
    for (std::vector<unsigned char>& p : plane) p.resize(n);
    const unsigned char* rgb = disp->GetData();
    const size_t stride = static_cast<size_t>(disp->GetWidth());
    // The three planes are packed row by row at index k, so each is an rw by rh image of its own.
    size_t k = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x, ++k) {
            // The display data hold three bytes per pixel, red, green, blue, with a row of width
            // pixels.
            const unsigned char* px = rgb + 3 * (static_cast<size_t>(y) * stride + static_cast<size_t>(x));
            for (int c = 0; c < 3; ++c) plane[c][k] = px[c];
        }
    std::vector<int> counts(3 * 256);
    SFigHeader head[3];
    for (int c = 0; c < 3; ++c) {
        ImgHistogram<unsigned char>(plane[c].data(), rw, rh, CRect<int>(0, 0, rw, rh), 0, 255,
                                    counts.data() + 256 * c, 256);
        head[c].headerSize = 48;
        // 1024 is 256 bins of four bytes each.
        head[c].dataSize = 1024;
        head[c].figType = 2;
        head[c].yCount = 256;
    }
    return true;
}

bool CRectStat::GetHeiMap(const CRect<int>& region)
{
    CRect<int> r;
    if (!Clip(m_pImg, region, &r)) return false;
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    std::vector<int> xs(static_cast<size_t>(rw)), ys(static_cast<size_t>(rh));
    for (int i = 0; i < rw; ++i) xs[static_cast<size_t>(i)] = r.left + i;
    for (int j = 0; j < rh; ++j) ys[static_cast<size_t>(j)] = r.top + j;
    std::vector<float> z(static_cast<size_t>(rw) * static_cast<size_t>(rh));
    // The region is copied into a buffer starting at (0, 0) with row length rw, in the same row
    // order as xs and ys.
    ImgCopy<float, float>(m_pImg->Data().Ptr(), m_pImg->Width(), m_pImg->Height(), r, z.data(), rw, rh,
                          CRect<int>(0, 0, rw, rh));
    // Without true colour the float copy is the whole result and the display image is never
    // touched.
    if (!m_pImg->HasTrueColor()) return true;
    const wxImage* disp = m_pImg->GetwxImage();
    if (!disp || !disp->IsOk() || disp->GetWidth() != m_pImg->Width() ||
        disp->GetHeight() != m_pImg->Height())
        return false;
    std::vector<SColor> colours;
    colours.reserve(z.size());
    const unsigned char* rgb = disp->GetData();
    const size_t stride = static_cast<size_t>(disp->GetWidth());
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const unsigned char* px = rgb + 3 * (static_cast<size_t>(y) * stride + static_cast<size_t>(x));
            // Colours are taken in the same row-major order as z, one per region pixel.
            colours.push_back(SColor(px[0], px[1], px[2]));
        }
    return true;
}

void CRectStat::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                            CRect<double>* dirty)
{
    // The base drag extends dirty by the rectangle's old and new bounds first; the measurement
    // then adds the label's old area.
    CRectDisp::OnMouseDrag(now, last, mode, dirty);
    GetRectStatistics(dirty);
}

} // namespace VOQ
