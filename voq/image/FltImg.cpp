/*
 * Implements CFltImg's value handling, allocation, colour planes, display settings and
 * volume-slice copy. Every change to the values ends in MarkDataChanged, which marks the cached
 * limits, histogram, display image and bitmap stale so that later readers rebuild them. The
 * colour-table choice -1 is tied to true colour: SetTrueColor and CopyTrueColor set it, and
 * RemoveTrueColor drops it back to 0. Allocators size m_data before touching anything else, so an
 * allocation exception leaves the image as it was.
 */
#include "voq/image/FltImg.h"

#include <iostream>
#include <new>
#include <stdexcept>
#include <utility>

#include "voq/imgproc/ImgStat.h"
#include "voq/volume/ImgCopy3D.h"

namespace VOQ {

CFltImg::CFltImg() = default;

CFltImg::CFltImg(int w, int h) { Alloc(w, h); }

CFltImg::CFltImg(int w, int h, float v) { Alloc(w, h, v); }

// Copies share the display image and the bitmap through wx's reference
// counting; everything else is copied.
CFltImg::CFltImg(const CFltImg& img) = default;
CFltImg& CFltImg::operator=(const CFltImg& img) = default;
CFltImg::~CFltImg() = default;

CFltImg& CFltImg::operator=(const CImg2D<float>& img)
{
    // Free releases m_data, so assigning the image's own data would copy an already emptied image.
    if (&img == &m_data) return *this;
    Free();
    m_data = img;
    return *this;
}

// Exchanges the stale flags along with the data, so each image's caches keep describing its own
// values.
void CFltImg::Swap(CFltImg& o)
{
    m_data.Swap(o.m_data);
    m_red.Swap(o.m_red);
    m_green.Swap(o.m_green);
    m_blue.Swap(o.m_blue);
    std::swap(m_display, o.m_display);
    std::swap(m_bitmap, o.m_bitmap);
    std::swap(m_mode, o.m_mode);
    std::swap(m_colorTable, o.m_colorTable);
    std::swap(m_dispMin, o.m_dispMin);
    std::swap(m_dispMax, o.m_dispMax);
    std::swap(m_hasTrueColor, o.m_hasTrueColor);
    std::swap(m_limitsStale, o.m_limitsStale);
    std::swap(m_histStale, o.m_histStale);
    std::swap(m_displayStale, o.m_displayStale);
    std::swap(m_bitmapStale, o.m_bitmapStale);
    std::swap(m_maskOn, o.m_maskOn);
    std::swap(m_maskColor, o.m_maskColor);
    m_ownTable.swap(o.m_ownTable);
    m_equTable.swap(o.m_equTable);
}

void CFltImg::Swap(CImg2D<float>& img)
{
    // The planes no longer match the new values, so they are removed.
    MaskOffBlack();
    m_data.Swap(img);
    RemoveTrueColor();
    MarkDataChanged();
}

void CFltImg::Swap(std::vector<float>& v, int w, int h)
{
    // The product is taken in 64 bits so that it cannot overflow an int; for example, w = 3 and h
    // = 4 need v.size() == 12.
    if (w < 0 || h < 0 || static_cast<int64_t>(w) * h != static_cast<int64_t>(v.size())) return;
    if (static_cast<int64_t>(w) * h > INT_MAX) return;
    MaskOffBlack();
    m_data.Swap(v, w, h);
    RemoveTrueColor();
    MarkDataChanged();
}

// ---------------------------------------------------------------- allocation

void CFltImg::MaskOffBlack()
{
    m_maskOn = false;
    m_maskColor = SColor();
}

void CFltImg::MarkDataChanged()
{
    // User limits do not come from the values, so they stay current.
    if (m_mode != DisplayUser) m_limitsStale = true;
    m_histStale = true;
    m_displayStale = true;
    m_bitmapStale = true;
}

void CFltImg::FloatDataChanged() { MarkDataChanged(); }

void CFltImg::Alloc(int w, int h)
{
    // An exception from m_data.Alloc passes on before the mask, planes or caches change.
    if (w < 1 || h < 1) return;
    m_data.Alloc(w, h); // first, so that a refusal leaves everything as it was
    MaskOffBlack();
    RemoveTrueColor();
    MarkDataChanged();
}

void CFltImg::Alloc(int w, int h, float v)
{
    if (w < 1 || h < 1) return;
    m_data.Alloc(w, h, v);
    MaskOffBlack();
    RemoveTrueColor();
    MarkDataChanged();
}

void CFltImg::Alloc(int w, int h, const SColor& c)
{
    if (w < 1 || h < 1) return;
    // For example, pure red (255, 0, 0) gives a grey of about 76.245.
    const float grey = (c.r * 0.299f + c.g * 0.587f) + c.b * 0.114f;
    m_data.Alloc(w, h, grey);
    MaskOffBlack();
    // AllocRGB sets has-true-colour, which choice -1 needs.
    AllocRGB(c.r, c.g, c.b);
    if (m_colorTable != -1) {
        m_colorTable = -1;
        m_displayStale = true;
    }
    MarkDataChanged();
}

void CFltImg::Free()
{
    MaskOffBlack();
    m_data.Free();
    // The display image describes the released values, so it goes too.
    m_display.Destroy();
    RemoveTrueColor();
    MarkDataChanged();
}

// ---------------------------------------------------------------- colour planes

void CFltImg::RemoveTrueColor()
{
    m_hasTrueColor = false;
    m_red.Free();
    m_green.Free();
    m_blue.Free();
    // Choice -1 needs the planes, so it falls back to the grey ramp; an own table (-2) is kept.
    if (m_colorTable == -1) m_colorTable = 0;
    m_displayStale = true;
}

void CFltImg::AllocPlanes(const unsigned char* fill)
{
    // Without values there is no size for the planes, and has-true-colour is left as it was.
    if (m_data.IsEmpty()) return;
    CImg2D<unsigned char>* planes[3] = {&m_red, &m_green, &m_blue};
    try {
        for (int i = 0; i < 3; ++i) {
            if (fill)
                planes[i]->Alloc(m_data.Size(), fill[i]);
            else
                planes[i]->Alloc(m_data.Size());
        }
    } catch (...) {
        // The planes are all of the values' size or all empty.
        for (CImg2D<unsigned char>* p : planes) p->Free();
        // The exception passes on after the planes have been emptied.
        throw;
    }
    m_hasTrueColor = true;
}

void CFltImg::AllocRGB() { AllocPlanes(nullptr); }

void CFltImg::AllocRGB(unsigned char r, unsigned char g, unsigned char b)
{
    const unsigned char fill[3] = {r, g, b};
    AllocPlanes(fill);
}

bool CFltImg::SetTrueColor(const unsigned char* rgb, int n)
{
    const int64_t area = static_cast<int64_t>(m_data.Width()) * m_data.Height();
    // For example, a 2 x 3 image needs n = 18.
    if (static_cast<int64_t>(n) != area * 3 || (n > 0 && rgb == nullptr)) return false;
    try {
        AllocRGB();
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::SetTrueColor] Insufficient memory.\n";
        return false;
    }
    unsigned char* r = m_red.Ptr();
    unsigned char* g = m_green.Ptr();
    unsigned char* b = m_blue.Ptr();
    for (int64_t i = 0; i < area; ++i) {
        // Pixel i's red, green and blue are bytes 3i, 3i+1 and 3i+2 of the interleaved input.
        r[i] = rgb[3 * i];
        g[i] = rgb[3 * i + 1];
        b[i] = rgb[3 * i + 2];
    }
    m_hasTrueColor = true;
    m_displayStale = true;
    m_colorTable = -1;
    return true;
}

bool CFltImg::CopyTrueColor(CFltImg& src)
{
    if (src.m_data.Size() != m_data.Size()) return false;
    // Makes sure src's planes hold its colour; this may extract them from src's display image,
    // which is why src is not const.
    if (!src.PII_to_RGB()) return false;
    if (&src != this) {
        try {
            // The copies are made first and swapped in afterwards, so a failed copy leaves this
            // image's planes untouched.
            CImg2D<unsigned char> r(src.m_red), g(src.m_green), b(src.m_blue);
            m_red.Swap(r);
            m_green.Swap(g);
            m_blue.Swap(b);
        } catch (const std::exception&) {
            std::cerr << "[CFltImg::CopyTrueColor] Insufficient memory.\n";
            return false;
        }
    }
    m_hasTrueColor = true;
    m_displayStale = true;
    m_colorTable = -1;
    return true;
}

bool CFltImg::PII_to_RGB()
{
    if (!m_hasTrueColor) return false;
    // Has-true-colour may be set while the colour lives only in the display image; planes of the
    // right size already hold it.
    if (m_red.Size() == m_data.Size()) return true;
    const int64_t area = static_cast<int64_t>(m_data.Width()) * m_data.Height();
    // The colour can only come from a display image that covers every pixel.
    if (!m_display.IsOk() || static_cast<int64_t>(m_display.GetWidth()) * m_display.GetHeight() < area)
        return false;
    try {
        AllocRGB();
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::PII_to_RGB] Insufficient memory.\n";
        return false;
    }
    // The display image is read as 3 bytes per pixel in storage order; the size check above makes
    // sure it covers area pixels.
    const unsigned char* p = m_display.GetData();
    unsigned char* r = m_red.Ptr();
    unsigned char* g = m_green.Ptr();
    unsigned char* b = m_blue.Ptr();
    for (int64_t i = 0; i < area; ++i) {
        r[i] = p[3 * i];
        g[i] = p[3 * i + 1];
        b[i] = p[3 * i + 2];
    }
    return true;
}

// ---------------------------------------------------------------- display settings

void CFltImg::SetDisplayMode(EDisplayMode m)
{
    if (m == m_mode) return;
    // Leaving user mode makes the limits come from the values again; entering it keeps the current
    // limits as starting values.
    if (m_mode == DisplayUser) m_limitsStale = true;
    m_mode = m;
    m_displayStale = true;
    if (m == DisplayEqualized) {
        // A table that was empty has never been computed, so the histogram is marked stale to
        // build it.
        if (m_equTable.empty()) m_histStale = true;
        m_equTable.resize(256);
    }
}

void CFltImg::ComputeLimits()
{
    float mn = 0.0f, mx = 0.0f;
    ImgMinMax<float>(m_data.Ptr(), m_data.Width(), m_data.Height(),
                     CRect<int>(0, 0, m_data.Width(), m_data.Height()), &mn, &mx);
    // For example, an image whose values are all 5 gets limits 5 and 6, so the range is never
    // zero.
    if (mn >= mx) mx = mn + 1.0f;
    m_dispMin = mn;
    m_dispMax = mx;
    m_limitsStale = false;
}

bool CFltImg::GetDisplayLimit(float* min, float* max)
{
    if (m_limitsStale) {
        // In user mode there is nothing to compute the limits from, so stale limits give false.
        if (m_mode == DisplayUser) return false;
        ComputeLimits();
    }
    *min = m_dispMin;
    *max = m_dispMax;
    return true;
}

void CFltImg::SetDisplayLimit(float min, float max)
{
    // A NaN limit also fails min < max and is refused.
    if (!(min < max) || m_mode != DisplayUser) return;
    if (min == m_dispMin && max == m_dispMax) return;
    m_dispMin = min;
    m_dispMax = max;
    m_limitsStale = false;
    m_displayStale = true;
}

void CFltImg::SetColorTable(int n)
{
    if (n < -1 || n == m_colorTable) return;
    // Choice -1 is accepted only while the image has true colour.
    if ((n == -1 && m_hasTrueColor) || (n >= 0 && n < SColorTable::kTableCount)) {
        m_colorTable = n;
        m_displayStale = true;
    }
}

void CFltImg::SetColorTable(const SColor* table)
{
    if (table == nullptr) return;
    // Reads kTableSize colours from table.
    m_ownTable.assign(table, table + SColorTable::kTableSize);
    m_colorTable = -2;
    m_displayStale = true;
}

void CFltImg::SetMaskColor(const SColor& c)
{
    m_maskColor = c;
    m_maskOn = true;
    m_bitmapStale = true;
}

// ---------------------------------------------------------------- volume slices

void CFltImg::CopyXYSliceIn3D(const CImg3D<unsigned char>& vol, int z)
{
    // A slice outside the volume leaves the image as it was.
    if (vol.IsEmpty() || z < 0 || z >= vol.Depth()) return;
    MaskOffBlack();
    const int w = vol.Width(), h = vol.Height();
    // At the same size the storage is reused and only the caches are marked; otherwise Alloc also
    // removes the planes.
    if (w == m_data.Width() && h == m_data.Height()) {
        MarkDataChanged();
    } else {
        try {
            Alloc(w, h);
        } catch (const std::exception&) {
            std::cerr << "[CFltImg::CopyXYSliceIn3D] Insufficient memory.\n";
            return;
        }
    }
    // Converts slice z's bytes to floats over the whole w x h region.
    ImgCopyXY_2D<unsigned char, float>(vol.Ptr(), w, h, vol.Depth(), CRect<int>(0, 0, w, h), z, m_data.Ptr(),
                                       w, h, CRect<int>(0, 0, w, h));
}

} // namespace VOQ
