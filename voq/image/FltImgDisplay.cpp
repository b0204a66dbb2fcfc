// The display mapping of CFltImg: values to the 8-bit display image and back,
// drawing, the clipboard and the pixel readout.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dc.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "voq/image/FltImg.h"
#include "voq/imgproc/ImgHistogram.h"

namespace VOQ {

namespace {

// Luminance weights applied as (red + green) + blue. GreyRun's vector path adds in the same order,
// so both paths give the same float for a pixel; pure white gives about 255.
inline float Grey(unsigned char r, unsigned char g, unsigned char b)
{
    return (r * 0.299f + g * 0.587f) + b * 0.114f;
}

// The grey of count pixels of RGB bytes at p into out, each the same sum
// of the same products as Grey. Returns whether any pixel has colour.
bool GreyRun(const unsigned char* p, int64_t count, float* out)
{
    // i is shared by the vector loop and the scalar tail, so the tail starts where the vector loop
    // stopped.
    int64_t i = 0;
    unsigned colour = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: their channels apart, widened to 32 bits and
    // converted exactly, then the same products and sums four at a time.
    const __m128 kr = _mm_set1_ps(0.299f), kg = _mm_set1_ps(0.587f), kb = _mm_set1_ps(0.114f);
    const __m128i zero = _mm_setzero_si128();
    // Collects the XOR differences between channels. Any nonzero byte means some pixel has red
    // differing from green or green differing from blue.
    __m128i apart = zero;
    // Sixteen RGB pixels are 48 bytes, loaded as three unaligned 16-byte blocks.
    for (; i + 16 <= count; i += 16, p += 48, out += 16) {
        // Each round of byte interleaving moves the channels one step
        // further apart; after four the registers hold the reds, the greens
        // and the blues.
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        for (int round = 0; round < 4; ++round) {
            const __m128i a2 = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(b, b));
            const __m128i b2 = _mm_unpacklo_epi8(_mm_unpackhi_epi64(a, a), c);
            const __m128i c2 = _mm_unpacklo_epi8(b, _mm_unpackhi_epi64(c, c));
            a = a2;
            b = b2;
            c = c2;
        }
        // a^b is nonzero where red differs from green, and b^c where green differs from blue.
        // OR-ing them across all blocks keeps any difference seen.
        apart = _mm_or_si128(apart, _mm_or_si128(_mm_xor_si128(a, b), _mm_xor_si128(b, c)));
        // Interleaving with zero widens each byte to 16 bits. The 16-bit values are widened again
        // to 32 bits so they convert exactly to float.
        const __m128i r16[2] = {_mm_unpacklo_epi8(a, zero), _mm_unpackhi_epi8(a, zero)};
        const __m128i g16[2] = {_mm_unpacklo_epi8(b, zero), _mm_unpackhi_epi8(b, zero)};
        const __m128i b16[2] = {_mm_unpacklo_epi8(c, zero), _mm_unpackhi_epi8(c, zero)};
        for (int h = 0; h < 2; ++h) {
            const __m128i r32[2] = {_mm_unpacklo_epi16(r16[h], zero), _mm_unpackhi_epi16(r16[h], zero)};
            const __m128i g32[2] = {_mm_unpacklo_epi16(g16[h], zero), _mm_unpackhi_epi16(g16[h], zero)};
            const __m128i b32[2] = {_mm_unpacklo_epi16(b16[h], zero), _mm_unpackhi_epi16(b16[h], zero)};
            for (int q = 0; q < 2; ++q) {
                const __m128 rg = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(r32[q]), kr),
                                             _mm_mul_ps(_mm_cvtepi32_ps(g32[q]), kg));
                // h picks the low or high eight pixels and q picks four of those. For example, h=1
                // and q=0 store pixels 8 to 11 of the block.
                _mm_storeu_ps(out + 8 * h + 4 * q, _mm_add_ps(rg, _mm_mul_ps(_mm_cvtepi32_ps(b32[q]), kb)));
            }
        }
    }
    // The compare marks zero bytes with 0xFF and movemask packs them into 16 bits. XOR with 0xFFFF
    // leaves a bit set for each nonzero byte. When no block ran, apart is zero and so is colour.
    colour = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(apart, zero))) ^ 0xFFFFu;
#endif
    // out and p were already advanced past the vector blocks, so k restarts at 0. The tail covers
    // count % 16 pixels, or every pixel without SSE2.
    for (int64_t k = 0; i < count; ++i, ++k, p += 3) {
        out[k] = Grey(p[0], p[1], p[2]);
        colour |= static_cast<unsigned>(p[0] ^ p[1]) | static_cast<unsigned>(p[1] ^ p[2]);
    }
    return colour != 0;
}

// Level 0..255 from t = (v - min) * scale + 0.5: NaN and negatives give 0.
inline int ClampLevel(float t)
{
    // NaN fails every comparison, so the negated test sends both NaN and negatives to 0.
    if (!(t >= 0.0f)) return 0;
    if (t >= 255.0f) return 255;
    // Truncates. Callers add 0.5 first to round: t = 127.7 gives 127, and 127.2 + 0.5 gives 127.
    return static_cast<int>(t);
}

// Source indices of the target columns (or rows): trunc(j * (n / tn)).
std::vector<int> SampleTable(int n, int tn)
{
    // Example: n=10 and tn=4 give s=2.5 and the indices 0, 2, 5, 7. The min keeps a rounded
    // product below n.
    std::vector<int> t(static_cast<size_t>(tn));
    const double s = static_cast<double>(n) / tn;
    for (int j = 0; j < tn; ++j) t[static_cast<size_t>(j)] = std::min(static_cast<int>(j * s), n - 1);
    return t;
}

} // namespace

// True only when the display image is fresh and exactly the data's size, not a reduced copy made
// for drawing.
bool CFltImg::IsCurrentFullSize() const
{
    return !m_displayStale && m_display.IsOk() && m_display.GetWidth() == m_data.Width() &&
           m_display.GetHeight() == m_data.Height();
}

// Short-circuits, so the display is rebuilt at full size only when the current one is not usable.
bool CFltImg::RefreshFullSize() { return IsCurrentFullSize() || Flt_to_PII(nullptr); }

void CFltImg::ComputeEqualization()
{
    const int w = m_data.Width(), h = m_data.Height();
    int counts[256] = {};
    // Counts the whole image into 256 bins spanning the display limits.
    ImgHistogram<float>(m_data.Ptr(), w, h, CRect<int>(0, 0, w, h), m_dispMin, m_dispMax, counts, 256);
    const double n = static_cast<double>(w) * h;
    // Entry 0 stays 0, while bin 0's share is carried in the running sum. Example: 4 pixels with 2
    // in bin 0 and 2 in bin 1 give c=1 at k=1, so entry 1 is 255.
    m_equTable.assign(256, 0);
    double c = n > 0 ? counts[0] / n : 0.0;
    for (int k = 1; k < 256; ++k) {
        // With no pixels, c stays 0 and every entry is 0, with no division by zero.
        if (n > 0) c += counts[k] / n;
        m_equTable[static_cast<size_t>(k)] =
            static_cast<unsigned char>(ClampLevel(static_cast<float>(c * 255 + 0.5)));
    }
    m_histStale = false;
}

int CFltImg::GreyLevel(float v) const
{
    // Equalization applies only when the full 256-entry table exists; otherwise the linear level
    // is used.
    const bool equalized = m_mode == DisplayEqualized && m_equTable.size() == 256;
    int idx;
    if (!(v > m_dispMin)) // at or below the minimum, or NaN
        return equalized ? m_equTable[0] : 0;
    if (v >= m_dispMax)
        idx = 255;
    else
        idx = ClampLevel((v - m_dispMin) * (255.0f / (m_dispMax - m_dispMin)) + 0.5f);
    return equalized ? m_equTable[static_cast<size_t>(idx)] : idx;
}

// Builds the 8-bit RGB display from the float data, at full size for nullptr, else at the rect's
// size capped by the data size. Enlarging is left to Draw's scaling.
bool CFltImg::Flt_to_PII(const CRect<int>* rect)
{
    if (m_data.IsEmpty()) return true;
    const int w = m_data.Width(), h = m_data.Height();
    int tw = w, th = h;
    if (rect) {
        const int64_t rw = static_cast<int64_t>(rect->right) - rect->left;
        const int64_t rh = static_cast<int64_t>(rect->bottom) - rect->top;
        // An empty or inverted rectangle fails without touching the display.
        if (rw <= 0 || rh <= 0) return false;
        tw = static_cast<int>(std::min<int64_t>(w, rw));
        th = static_cast<int>(std::min<int64_t>(h, rh));
    }
    const std::vector<int> cols = SampleTable(w, tw);
    const std::vector<int> rows = SampleTable(h, th);

    // In user mode the limits stay as set; other modes recompute them lazily.
    if (m_mode != DisplayUser && m_limitsStale) ComputeLimits();
    const float mn = m_dispMin, mx = m_dispMax;
    if (m_hasTrueColor) PII_to_RGB(); // colour held only in the display image reaches the planes first

    // A same-sized buffer is reused. UnShare first detaches it from other wxImage copies sharing
    // the data, so writing does not change them. A new buffer is created unfilled because every
    // byte is written below.
    if (m_display.IsOk() && m_display.GetWidth() == tw && m_display.GetHeight() == th)
        m_display.UnShare();
    else if (!m_display.Create(tw, th, false))
        return false;
    unsigned char* out = m_display.GetData();
    const size_t bytes = static_cast<size_t>(tw) * th * 3;

    // Non-finite limits give an all-black display that still counts as fresh.
    if (!std::isfinite(mn) || !std::isfinite(mx)) {
        std::memset(out, 0, bytes);
        m_displayStale = false;
        return true;
    }
    if (m_mode == DisplayEqualized && (m_histStale || m_equTable.size() != 256)) ComputeEqualization();

    // Colouring: a table of 256 colours, or the planes, or grey.
    const SColor* table = nullptr;
    // Non-negative values index the built-in tables and -2 selects the object's own table if it
    // has the table size. -1 selects the colour planes, and any other value falls through to grey.
    if (m_colorTable >= 0 && m_colorTable < SColorTable::kTableCount)
        table = SColorTable::ppCT[m_colorTable];
    else if (m_colorTable == -2 && m_ownTable.size() == static_cast<size_t>(SColorTable::kTableSize))
        table = m_ownTable.data();
    // The planes are used only when all three match the data's size.
    const bool planes = m_colorTable == -1 && !m_red.IsEmpty() && m_red.Size() == m_data.Size() &&
                        m_green.Size() == m_data.Size() && m_blue.Size() == m_data.Size();

    const float* data = m_data.Ptr();
    for (int i = 0; i < th; ++i) {
        // 64-bit so row times width cannot overflow int.
        const int64_t rowStart = static_cast<int64_t>(rows[static_cast<size_t>(i)]) * w;
        const float* src = data + rowStart;
        unsigned char* o = out + static_cast<size_t>(i) * tw * 3;
        for (int j = 0; j < tw; ++j, o += 3) {
            const int sx = cols[static_cast<size_t>(j)];
            const int g = GreyLevel(src[sx]);
            if (table) {
                const SColor& c = table[g];
                o[0] = c.r;
                o[1] = c.g;
                o[2] = c.b;
            } else if (planes) {
                const int64_t at = rowStart + sx;
                const unsigned char rgb[3] = {m_red[static_cast<int>(at)], m_green[static_cast<int>(at)],
                                              m_blue[static_cast<int>(at)]};
                const float L = Grey(rgb[0], rgb[1], rgb[2]);
                // Black has no hue to scale, so the pixel shows the plain grey level.
                if (L == 0.0f) {
                    o[0] = o[1] = o[2] = static_cast<unsigned char>(g);
                } else {
                    // The colour keeps its hue and takes the displayed brightness.
                    const float k = static_cast<float>(g) / L;
                    for (int c = 0; c < 3; ++c) {
                        const float t = rgb[c] * k;
                        // Scaled channels above 255 saturate at 255.
                        o[c] = t > 255.0f ? 255 : static_cast<unsigned char>(ClampLevel(t + 0.5f));
                    }
                }
            } else {
                o[0] = o[1] = o[2] = static_cast<unsigned char>(g);
            }
        }
    }
    m_displayStale = false;
    return true;
}

// Turns the display image back into float data: each pixel's grey plus a flag for whether any
// pixel is coloured.
bool CFltImg::PII_to_Flt()
{
    if (!m_display.IsOk() || m_display.GetWidth() < 1 || m_display.GetHeight() < 1) return false;
    const int w = m_display.GetWidth(), h = m_display.GetHeight();
    RemoveTrueColor();
    // With no data yet, the mode becomes user with limits 0..255, so the loaded bytes map to
    // themselves.
    if (m_data.IsEmpty()) {
        // A fresh load is shown as it is.
        if (m_mode != DisplayUser) {
            m_mode = DisplayUser;
            m_displayStale = true;
        }
        if (m_dispMin != 0.0f || m_dispMax != 255.0f) {
            m_dispMin = 0.0f;
            m_dispMax = 255.0f;
            m_limitsStale = false;
            m_displayStale = true;
        }
    }
    const unsigned char* const rgb = m_display.GetData();
    const int64_t n = static_cast<int64_t>(w) * h;
    // One pass gives each pixel's grey and whether any pixel has colour.
    // The values go into the storage the image already holds when it has
    // the right size. Fresh storage is filled a short run at a time from a
    // buffer that stays in the cache, and so is written once: zeroing it
    // first would cost as much again as the values themselves.
    bool colour = false;
    // The same pixel count lets the existing float storage be overwritten in place.
    if (!m_data.IsEmpty() && static_cast<int64_t>(m_data.Width()) * m_data.Height() == n) {
        m_data.Alloc(w, h); // the same number of pixels: only the sizes change
        colour = GreyRun(rgb, n, m_data.Ptr());
    } else {
        try {
            // Counts beyond INT_MAX are handled like a failed allocation, caught below.
            if (n > INT_MAX) throw std::bad_alloc();
            std::vector<float> fresh;
            fresh.reserve(static_cast<size_t>(n));
            constexpr int64_t kRun = 2048;
            // 2048 floats, 8 KB on the stack, refilled for each run.
            float run[kRun];
            for (int64_t i = 0; i < n; i += kRun) {
                // The last run is shorter when n is not a multiple of 2048.
                const int64_t k = std::min(kRun, n - i);
                colour |= GreyRun(rgb + i * 3, k, run);
                fresh.insert(fresh.end(), run, run + k);
            }
            m_data.Swap(fresh, w, h);
        } catch (const std::exception&) {
            std::cerr << "[CFltImg::PII_to_Flt] Insufficient memory.\n";
            return false;
        }
    }
    const float* v = m_data.Ptr();
    // The limits only where the display mode uses them, in four runs that
    // do not wait for one another (a least and a greatest are the same in
    // any order).
    float lo = 255.0f, hi = 0.0f;
    if (m_mode != DisplayUser) {
        float l[4] = {lo, lo, lo, lo}, u[4] = {hi, hi, hi, hi};
        int64_t i = 0;
        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k) {
                l[k] = v[i + k] < l[k] ? v[i + k] : l[k];
                u[k] = v[i + k] > u[k] ? v[i + k] : u[k];
            }
        for (; i < n; ++i) {
            l[0] = v[i] < l[0] ? v[i] : l[0];
            u[0] = v[i] > u[0] ? v[i] : u[0];
        }
        for (int k = 0; k < 4; ++k) {
            lo = l[k] < lo ? l[k] : lo;
            hi = u[k] > hi ? u[k] : hi;
        }
    }
    m_hasTrueColor = colour;
    if (m_mode != DisplayUser) {
        m_dispMin = lo;
        // Equal extremes widen to one unit, for example 100..101, so GreyLevel never divides by a
        // zero range.
        m_dispMax = hi > lo ? hi : lo + 1.0f;
    }
    // Colour switches to plane mode (-1). A grey image left in a negative mode falls back to table
    // 0.
    if (m_hasTrueColor)
        m_colorTable = -1;
    else if (m_colorTable < 0)
        m_colorTable = 0;
    // The display needs rebuilding only when it would differ from the loaded bytes. That happens
    // with a table other than 0 on a grey image, limits other than 0..255, or equalization.
    m_displayStale = (!m_hasTrueColor && m_colorTable > 0) || m_dispMin != 0.0f || m_dispMax != 255.0f ||
                     m_mode == DisplayEqualized;
    m_limitsStale = false;
    // New data invalidates the histogram and the drawn bitmap.
    m_histStale = true;
    m_bitmapStale = true;
    return true;
}

// Returns the member image itself, valid while the object lives. It is null when there is no data
// or the full-size rebuild fails.
wxImage* CFltImg::GetwxImage()
{
    if (m_data.IsEmpty() || !RefreshFullSize()) return nullptr;
    return &m_display;
}

// copy=true duplicates the bytes into the object's own buffer. copy=false assigns the wxImage,
// which shares its reference-counted data until UnShare.
bool CFltImg::SetwxImage(const wxImage& image, bool copy)
{
    if (!image.IsOk() || image.GetWidth() < 1 || image.GetHeight() < 1) return false;
    const int w = image.GetWidth(), h = image.GetHeight();
    if (copy) {
        if (m_display.IsOk() && m_display.GetWidth() == w && m_display.GetHeight() == h)
            m_display.UnShare();
        else if (!m_display.Create(w, h, true))
            return false;
        // Copies three bytes per pixel: the RGB data without alpha.
        std::memcpy(m_display.GetData(), image.GetData(), static_cast<size_t>(w) * h * 3);
    } else {
        m_display = image;
    }
    return PII_to_Flt();
}

void CFltImg::SetBitmapToFloat()
{
    if (m_data.IsEmpty() || !RefreshFullSize()) return;
    // Overwrites the float values with the grey of the displayed levels, so limits, tables and
    // equalization are baked into the data. The colour flag returned is ignored.
    GreyRun(m_display.GetData(), static_cast<int64_t>(m_data.Width()) * m_data.Height(), m_data.Ptr());
    MarkDataChanged();
}

void CFltImg::Draw(wxDC* dc, const CRect<int>& rect)
{
    if (dc == nullptr || m_data.IsEmpty() || rect.left >= rect.right || rect.top >= rect.bottom) return;
    const int64_t rw64 = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t rh64 = static_cast<int64_t>(rect.bottom) - rect.top;
    // Extents that do not fit in int are not drawn.
    if (rw64 > INT_MAX || rh64 > INT_MAX) return;
    const int rw = static_cast<int>(rw64), rh = static_cast<int>(rh64);
    const int w = m_data.Width(), h = m_data.Height();
    // The display is rebuilt when it is smaller than the target while the data has pixels enough
    // to fill it. A capped reduced copy is otherwise reused.
    if (!m_display.IsOk() || (rw > m_display.GetWidth() && w >= rw) ||
        (rh > m_display.GetHeight() && h >= rh))
        m_displayStale = true;
    if (m_displayStale || !m_bitmap.IsOk() || m_bitmap.GetWidth() != rw || m_bitmap.GetHeight() != rh)
        m_bitmapStale = true;
    // Builds the display at the rect's size capped by the data size; Scale below makes up any
    // remainder.
    if (m_displayStale && !Flt_to_PII(&rect)) return;
    if (m_bitmapStale) {
        // The mask colour is set on the display before scaling so the scaled copy carries it.
        if (m_maskOn) {
            m_display.UnShare();
            m_display.SetMaskColour(m_maskColor.r, m_maskColor.g, m_maskColor.b);
        }
        // Resampled to exactly the rect's extent, which matches the bitmap size test above.
        const wxImage scaled = m_display.Scale(rw, rh, wxIMAGE_QUALITY_NORMAL);
        if (!scaled.IsOk()) return;
        m_bitmap = wxBitmap(scaled, -1, 1.0);
        m_bitmapStale = false;
    }
    // m_maskOn also tells DrawBitmap to use the mask for transparency.
    dc->DrawBitmap(m_bitmap, rect.left, rect.top, m_maskOn);
}

bool CFltImg::GetBitmapFromClipboard()
{
    // Each exit after a successful Open closes the clipboard again.
    if (!wxTheClipboard->Open()) return false;
    if (!wxTheClipboard->IsSupported(wxDF_BITMAP)) {
        wxTheClipboard->Close();
        return false;
    }
    wxBitmapDataObject data;
    if (!wxTheClipboard->GetData(data)) {
        wxTheClipboard->Close();
        return false;
    }
    wxTheClipboard->Close();
    m_bitmap = data.GetBitmap();
    m_display = m_bitmap.ConvertToImage();
    // Only RGB bytes are read back, so any alpha channel is dropped.
    if (m_display.IsOk() && m_display.HasAlpha()) m_display.ClearAlpha();
    return PII_to_Flt();
}

bool CFltImg::SetBitmapToClipboard()
{
    if (m_data.IsEmpty() || !wxTheClipboard->Open()) return false;
    if (!RefreshFullSize()) {
        wxTheClipboard->Close();
        return false;
    }
    const wxBitmap bmp(m_display, -1, 1.0);
    // The clipboard takes ownership of the new data object. Flush keeps the data available after
    // the application exits.
    const bool ok = wxTheClipboard->SetData(new wxBitmapDataObject(bmp));
    if (ok) wxTheClipboard->Flush();
    wxTheClipboard->Close();
    return ok;
}

void CFltImg::SetJPEGQuality(int quality)
{
    if (m_data.IsEmpty()) return;
    // The option is stored on the display image, which is built only if missing.
    if (!m_display.IsOk() && !Flt_to_PII(nullptr)) return;
    m_display.SetOption(wxIMAGE_OPTION_QUALITY, quality);
}

bool CFltImg::GetPixelInfo(int x, int y, float* value, unsigned char* r, unsigned char* g,
                           unsigned char* b) const
{
    // The method is const, so with stale limits or histogram it fails rather than recompute.
    if (m_mode != DisplayUser && m_limitsStale) return false;
    if (m_mode == DisplayEqualized && m_histStale) return false;
    const int w = m_data.Width(), h = m_data.Height();
    if (x < 0 || y < 0 || x >= w || y >= h || !m_display.IsOk()) return false;
    const float v = m_data[y * w + x];
    unsigned char c[3] = {0, 0, 0};
    // Plane mode reads the display colour at the proportional position. Example: w=100, dw=50 and
    // x=99 give 50.0 rounded, clamped to 49.
    if (m_colorTable == -1) {
        const int dw = m_display.GetWidth(), dh = m_display.GetHeight();
        const int px =
            static_cast<int>(std::min(static_cast<float>(dw) * x / w + 0.5f, static_cast<float>(dw - 1)));
        const int py =
            static_cast<int>(std::min(static_cast<float>(dh) * y / h + 0.5f, static_cast<float>(dh - 1)));
        c[0] = m_display.GetRed(px, py);
        c[1] = m_display.GetGreen(px, py);
        c[2] = m_display.GetBlue(px, py);
    } else if (std::isfinite(m_dispMin) && std::isfinite(m_dispMax)) {
        const bool equalized = m_mode == DisplayEqualized && m_equTable.size() == 256;
        int idx;
        // Recomputes the level mapping of GreyLevel, sending NaN and values at or below the
        // minimum to index 0.
        if (!(v > m_dispMin))
            idx = 0;
        else if (v >= m_dispMax)
            idx = 255;
        else
            idx = ClampLevel((v - m_dispMin) * 255.0f / (m_dispMax - m_dispMin) + 0.5f);
        const int level = equalized ? m_equTable[static_cast<size_t>(idx)] : idx;
        const SColor* table = nullptr;
        if (m_colorTable >= 0 && m_colorTable < SColorTable::kTableCount)
            table = SColorTable::ppCT[m_colorTable];
        else if (m_colorTable == -2 && m_ownTable.size() == static_cast<size_t>(SColorTable::kTableSize))
            table = m_ownTable.data();
        if (table) {
            c[0] = table[level].r;
            c[1] = table[level].g;
            c[2] = table[level].b;
        } else {
            c[0] = c[1] = c[2] = static_cast<unsigned char>(level);
        }
    }
    // Each output pointer is optional and written only when non-null.
    if (value) *value = v;
    if (r) *r = c[0];
    if (g) *g = c[1];
    if (b) *b = c[2];
    return true;
}

} // namespace VOQ
