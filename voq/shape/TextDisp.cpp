/*
 * Keeps a text label's turned box in step with its text, font, alignment, angle and scale, and
 * renders the text as pixels. CalcTextROI measures the text with a font built by
 * detail::MakeTextFont at the scale stored in m_dScale, then places the box from the anchor. The
 * setters change one field and re-measure only when asked to, so a caller that passes false must
 * call CalcTextROI before using the box. RasterText may replace m_dScale, and that scale stays for
 * later measuring and drawing. Move, rotate and drag shift the anchor and the box together without
 * measuring again.
 */
#include "voq/shape/TextDisp.h"

#include <cmath>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/Img2D.h"
#include "voq/shape/detail/TextFont.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;
// A scaled point size above this counts as no text, which guards the int conversion and the font
// request.
constexpr double kMaxScaledPointSize = 10000;
// Largest bitmap a label renders into (16 M pixels, 48 MB as RGB).
constexpr double kMaxRasterPixels = 16777216.0;

SFontInfo DefaultLabelFont() { return SFontInfo(12, 70, 90, 400, "Times New Roman"); }

} // namespace

namespace detail {

// Codes outside the accepted sets fall back to the defaults, but the record itself is left
// unchanged. The face is copied and its last byte zeroed, so a faceName with no terminator is
// still read as a bounded string. Bytes that are not valid UTF-8 are read as Latin-1.
wxFont MakeTextFont(const SFontInfo& font, int pointSize)
{
    const int family = font.family >= 70 && font.family <= 76 ? font.family : 70;
    const int style = font.style == 90 || font.style == 93 || font.style == 94 ? font.style : 90;
    const int weight = font.weight >= 100 && font.weight <= 900 ? font.weight : 400;
    char face[SFontInfo::kFaceSize];
    std::copy(font.faceName, font.faceName + SFontInfo::kFaceSize, face);
    face[SFontInfo::kFaceSize - 1] = '\0';
    wxString faceName = wxString::FromUTF8(face);
    if (faceName.empty() && face[0] != '\0') faceName = wxString(face, wxConvISO8859_1);
    return wxFont(wxFontInfo(pointSize)
                      .Family(static_cast<wxFontFamily>(family))
                      .Style(static_cast<wxFontStyle>(style))
                      .Weight(weight)
                      .Underlined(font.underline != 0)
                      .FaceName(faceName));
}

// The negated test also rejects NaN. For example, 12 pt at scale 0.5 gives 6, while 12 pt at scale
// 0.05 gives 0.6 and so returns 0 (no text).
int ScaledPointSize(const SFontInfo& font, double scale)
{
    const double p = font.pointSize * scale;
    if (!(p >= 1) || p > kMaxScaledPointSize) return 0;
    return static_cast<int>(p + 0.5);
}

} // namespace detail

CTextDisp::CTextDisp()
    : CShape(), m_ptRef(0, 0), m_nHorAlign(HA_LEFT), m_nVerAlign(VA_TOP), m_font(DefaultLabelFont()),
      m_rcText(0, 0, 0, 0, 0), m_dScale(1.0), m_dHalfDescent(0)
{}

CTextDisp::CTextDisp(const wxString& text, const CPt2D<double>& ref, double angle, EHorAlign h, EVerAlign v,
                     const SFontInfo& font, const SColor& c, bool editable)
    : CShape(c, editable), m_strText(text), m_ptRef(ref), m_nHorAlign(h), m_nVerAlign(v), m_font(font),
      m_rcText(0, 0, 0, 0, angle), m_dScale(1.0), m_dHalfDescent(0)
{
    // The box is valid as soon as the object is built; the default constructor leaves it
    // unmeasured.
    CalcTextROI();
}

void CTextDisp::SetText(const wxString& text, int size, bool recalc)
{
    m_strText = text;
    if (size > 0) m_font.pointSize = size;
    if (recalc) CalcTextROI();
}

void CTextDisp::SetAngle(double angle, bool recalc)
{
    m_rcText.angle = angle;
    if (recalc) CalcTextROI();
}

void CTextDisp::SetAlignment(EHorAlign h, EVerAlign v, bool recalc)
{
    m_nHorAlign = h;
    m_nVerAlign = v;
    if (recalc) CalcTextROI();
}

void CTextDisp::SetHorAlign(EHorAlign h, bool recalc)
{
    m_nHorAlign = h;
    if (recalc) CalcTextROI();
}

void CTextDisp::SetVerAlign(EVerAlign v, bool recalc)
{
    m_nVerAlign = v;
    if (recalc) CalcTextROI();
}

void CTextDisp::SetFontSize(int size, bool recalc)
{
    if (size <= 0) return;
    m_font.pointSize = size;
    if (recalc) CalcTextROI();
}

void CTextDisp::SetFontInfo(const SFontInfo& font, bool recalc)
{
    m_font = font;
    if (recalc) CalcTextROI();
}

void CTextDisp::SetScale(double scale)
{
    // Exact comparison: the same scale skips the costly measuring.
    if (scale == m_dScale) return;
    m_dScale = scale;
    CalcTextROI();
}

void CTextDisp::SetRefPos(const CPt2D<double>& pt)
{
    // The box moves by the anchor's shift, so its size and angle are kept; an anchor moved from
    // (10, 10) to (15, 12) moves the centre by (5, 2).
    m_rcText.Offset(pt - m_ptRef);
    m_ptRef = pt;
}

bool CTextDisp::Drawable() const
{
    return !m_strText.empty() && m_dScale > 0 && detail::ScaledPointSize(m_font, m_dScale) > 0;
}

void CTextDisp::CalcTextROI()
{
    // The collapsed box keeps its angle, so a later non-empty text turns as before.
    if (!Drawable()) {
        m_rcText.center = m_ptRef;
        m_rcText.width = 0;
        m_rcText.height = 0;
        return;
    }
    const wxFont font = detail::MakeTextFont(m_font, detail::ScaledPointSize(m_font, m_dScale));
    wxBitmap bmp(1, 1);
    wxMemoryDC dc(bmp);
    // If the device context cannot be used, the box and the half descent stay as they were.
    if (!dc.IsOk()) return;
    dc.SetFont(font);
    wxCoord W = 0, H = 0, w1 = 0, h1 = 0, descent = 0;
    dc.GetMultiLineTextExtent(m_strText, &W, &H);
    dc.GetTextExtent(m_strText, &w1, &h1, &descent);
    // Dividing by the scale stores the descent in canvas units, so it is independent of zoom.
    m_dHalfDescent = descent * 0.5 / m_dScale;

    double w = W / m_dScale;
    // The half-descent widening applies only to labels turned by at least 0.1 degree in either
    // direction.
    if (std::fabs(m_rcText.angle * 180 / kPi) >= 0.1) w += m_dHalfDescent;
    const double h = H / m_dScale;

    CPt2D<double> c;
    // The anchor sits on the named edge, so the centre lies half a size away from it; with the
    // anchor at x 100 and w 40, HA_LEFT gives 120, HA_RIGHT gives 80, and any other alignment
    // gives 100.
    c.x = m_nHorAlign == HA_LEFT    ? m_ptRef.x + w / 2
          : m_nHorAlign == HA_RIGHT ? m_ptRef.x - w / 2
                                    : m_ptRef.x;
    c.y = m_nVerAlign == VA_TOP      ? m_ptRef.y + h / 2
          : m_nVerAlign == VA_BOTTOM ? m_ptRef.y - h / 2
                                     : m_ptRef.y;
    // Turning about the anchor keeps the anchor fixed while the box swings around it.
    c.Rotate(m_rcText.angle, m_ptRef);
    m_rcText.center = c;
    m_rcText.width = w;
    m_rcText.height = h;
}

bool CTextDisp::RasterText(double sx, double sy, wxImage* image)
{
    if (!image) return false;
    // The box is taken before re-measuring, so the bitmap is sized from the box at the previous
    // scale.
    const CRect<double> B = m_rcText.BoundingRect();
    const double s = std::min(sx, sy);
    // This change of scale persists, so later drawing and measuring use it.
    if (s != m_dScale) {
        m_dScale = s;
        CalcTextROI();
    }
    if (!Drawable()) return false;

    const double bwd = (B.right - B.left) * m_dScale + 0.5;
    const double bhd = (B.bottom - B.top) * m_dScale + 0.5;
    // The negated tests also reject NaN, and the product caps the bitmap's pixel count before any
    // allocation is made.
    if (!(bwd >= 1) || !(bhd >= 1) || bwd * bhd > kMaxRasterPixels) return false;
    const int bw = static_cast<int>(bwd), bh = static_cast<int>(bhd);

    // A 24-bit bitmap cleared to black: a new bitmap's pixels are undefined
    // on GTK, and stray ink would be pressed into signed meshes.
    wxBitmap bmp(bw, bh, 24);
    if (!bmp.IsOk()) return false;
    wxMemoryDC dc(bmp);
    if (!dc.IsOk()) return false;
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(detail::MakeTextFont(m_font, detail::ScaledPointSize(m_font, m_dScale)));
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxTRANSPARENT);

    const double deg = m_rcText.angle * 180 / kPi;
    // This is the text's top-left corner relative to the box centre, in device pixels. It is
    // turned, then shifted to the bitmap centre; a 40 by 10 box at scale 1 and angle 0 gives (-20,
    // -5) + (20, 5) = (0, 0).
    CPt2D<double> o(-0.5 * m_rcText.width * sx, -0.5 * m_rcText.height * sy);
    // The descent shift is applied only when the angle is not within 0.1 degree of a multiple of
    // 90 degrees.
    if (std::fabs(std::fmod(deg, 90.0)) >= 0.1) o.y -= sy * m_dHalfDescent;
    o.Rotate(m_rcText.angle, CPt2D<double>(0, 0));
    o += CPt2D<double>(bw * 0.5, bh * 0.5);
    dc.DrawRotatedText(m_strText, detail::RoundHalfAway(o.x), detail::RoundHalfAway(o.y), deg);
    // The bitmap is released from the device context before it is converted to an image.
    dc.SelectObject(wxNullBitmap);

    wxImage img = bmp.ConvertToImage();
    if (!img.IsOk()) return false;
    *image = img;
    return true;
}

bool CTextDisp::GetTextImage(CImg2D<char>* image)
{
    if (!image) return false;
    wxImage raster;
    if (!RasterText(1.0, 1.0, &raster)) return false;
    const int w = raster.GetWidth(), h = raster.GetHeight();
    image->Alloc(w, h);
    const unsigned char* rgb = raster.GetData();
    char* dst = image->Ptr();
    if (!dst) return false;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Only the red byte of each RGB triple is tested; since the text is white on black, any
    // nonzero value marks ink.
    for (size_t i = 0; i < n; ++i) dst[i] = rgb[3 * i] != 0 ? 127 : 0;
    return true;
}

CShape* CTextDisp::Clone() const { return new CTextDisp(*this); }

void CTextDisp::Offset(const CPt2D<double>& d)
{
    m_ptRef += d;
    m_rcText.Offset(d);
}

void CTextDisp::Rescale(double sx, double sy, const CPt2D<double>& origin)
{
    // The anchor scales about origin; the box is rebuilt by CalcTextROI at the end.
    m_ptRef = CPt2D<double>(origin.x + (m_ptRef.x - origin.x) * sx, origin.y + (m_ptRef.y - origin.y) * sy);
    if (sx < 0) {
        if (m_nHorAlign == HA_LEFT)
            m_nHorAlign = HA_RIGHT;
        else if (m_nHorAlign == HA_RIGHT)
            m_nHorAlign = HA_LEFT;
        // Mirroring across a vertical line maps the angle a to pi - a.
        m_rcText.angle = kPi - m_rcText.angle;
    }
    if (sy < 0) {
        if (m_nVerAlign == VA_TOP)
            m_nVerAlign = VA_BOTTOM;
        else if (m_nVerAlign == VA_BOTTOM)
            m_nVerAlign = VA_TOP;
        m_rcText.angle = -m_rcText.angle;
    }
    // Sizes from a file or a large scale must not overflow the int.
    const double size = 0.5 * (std::fabs(sx) + std::fabs(sy)) * m_font.pointSize + 0.5;
    // A NaN or negative size becomes 0, which later counts as no text.
    m_font.pointSize = size >= 2147483647.0 ? 2147483647 : size > 0 ? static_cast<int>(size) : 0;
    CalcTextROI();
}

void CTextDisp::Rotate(double angle, const CPt2D<double>& centre)
{
    m_rcText.Rotate(angle, centre);
    m_ptRef.Rotate(angle, centre);
}

int CTextDisp::HitTest(const CPt2D<double>& pt, double /*tol*/)
{
    // PtIn tests against the turned box, so the corners of a rotated label outside the text miss.
    return m_rcText.PtIn(pt) != 0 ? MS_MOVE : MS_IDLE;
}

double CTextDisp::SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap)
{
    if (snap) *snap = m_rcText.center;
    return Distance(pt, m_rcText.center);
}

void CTextDisp::OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                            CRect<double>* dirty)
{
    if (!mode || (*mode != MS_MOVE && *mode != MS_ROTATE)) return;
    // Both the old and new bounds are added to the dirty area, so the area the label leaves is
    // repainted too.
    if (dirty) *dirty |= BoundingRect();
    if (*mode == MS_ROTATE) {
        const CPt2D<double> c = m_rcText.center;
        // The signed angle between the last and current pointer positions is measured about the
        // box centre, with y differences taken as c.y minus the point.
        const double a = std::atan2(c.y - now.y, now.x - c.x) - std::atan2(c.y - last.y, last.x - c.x);
        m_rcText.Rotate(a, c);
        m_ptRef.Rotate(a, c);
    } else {
        const CPt2D<double> d = now - last;
        m_ptRef += d;
        m_rcText.Offset(d);
    }
    if (dirty) *dirty |= BoundingRect();
}

} // namespace VOQ
