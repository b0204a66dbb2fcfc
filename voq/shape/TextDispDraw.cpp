// Drawing of the text label in OpenGL and on device contexts, and its DXF,
// EPS and SVG output.
#include <GL/gl.h>
#include <cmath>
#include <cstring>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/pen.h>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/NumberText.h"
#include "voq/foundation/Token.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"
#include "voq/shape/RectRotDisp.h"
#include "voq/shape/TextDisp.h"
#include "voq/shape/detail/DxfText.h"
#include "voq/shape/detail/ShapeOut.h"
#include "voq/shape/detail/TextFont.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;

bool SameFont(const SFontInfo& a, const SFontInfo& b)
{
    return a.pointSize == b.pointSize && a.family == b.family && a.style == b.style && a.weight == b.weight &&
           a.underline == b.underline && std::strncmp(a.faceName, b.faceName, SFontInfo::kFaceSize) == 0;
}

// The face name as a PostScript name: blanks and every character that a
// name cannot hold (delimiters, controls, bytes outside printable ASCII)
// become '-', so a face from a file cannot end the name or inject code.
std::string PostScriptName(const char* face)
{
    std::string out;
    for (size_t i = 0; i < static_cast<size_t>(SFontInfo::kFaceSize) && face[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(face[i]);
        const bool legal = c > 32 && c < 127 && !std::strchr("()<>[]{}/%", c);
        out += legal ? static_cast<char>(c) : '-';
    }
    return out;
}

// Text inside a PostScript string: '(', ')' and '\' escaped, bytes outside
// printable ASCII (UTF-8 sequences, controls) as octal escapes.
std::string PostScriptString(const std::string& s)
{
    static const char kOct[] = "01234567";
    std::string out;
    for (const char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 32 || c >= 127) {
            out += '\\';
            out += kOct[(c >> 6) & 7];
            out += kOct[(c >> 3) & 7];
            out += kOct[c & 7];
        } else {
            out += ch;
        }
    }
    return out;
}

// A UTF-8 line in the bytes of ISO Latin-1, the encoding the EPS fonts are
// given; characters outside it, C1 controls included, become '?'.
std::string Latin1(const std::string& utf8)
{
    const wxString w = wxString::FromUTF8(utf8.data(), utf8.size());
    std::string out;
    out.reserve(utf8.size());
    for (const wxUniChar ch : w) {
        const wxUniChar::value_type c = ch.GetValue();
        out += c < 0x80 || (c >= 0xA0 && c <= 0xFF) ? static_cast<char>(c) : '?';
    }
    return out;
}

// Text inside an XML attribute or element. Control characters other than
// the tab cannot appear in XML at all and are left out.
std::string XmlEscape(const std::string& s)
{
    std::string out;
    for (const char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (static_cast<unsigned char>(c) >= 32 || c == '\t') out += c;
        }
    }
    return out;
}

// -0 written as 0: the same number, without the stray sign.
double NoNegZero(double v) { return v == 0 ? 0.0 : v; }

// The face name as UTF-8: a name from a file that is no valid UTF-8 is read
// as ISO-8859-1, so the SVG file stays well-formed.
std::string FaceName(const SFontInfo& f)
{
    const std::string raw(f.faceName, strnlen(f.faceName, SFontInfo::kFaceSize));
    if (raw.empty() || !wxString::FromUTF8(raw.c_str()).empty()) return raw;
    // The buffer may point into the string: keep the string alive.
    const wxString latin1(raw.c_str(), wxConvISO8859_1);
    const wxScopedCharBuffer utf8 = latin1.utf8_str();
    return utf8.data() ? std::string(utf8.data(), utf8.length()) : std::string();
}

} // namespace

void CTextDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    const SColor fg = m_color;
    const CRect<double> B = m_rcText.BoundingRect();
    const double s = std::min(sx, sy);

    // A repaint of an unchanged label reuses its pixels: rendering text
    // through the GUI library costs a font, a bitmap and a device context.
    const int bw = static_cast<int>((B.right - B.left) * s + 0.5),
              bh = static_cast<int>((B.bottom - B.top) * s + 0.5);
    const bool cached = s == m_dScale && !m_cache.rgba.empty() && m_cache.scale == m_dScale &&
                        m_cache.width == bw && m_cache.height == bh && m_cache.angle == m_rcText.angle &&
                        m_cache.color == fg && SameFont(m_cache.font, m_font) && m_cache.text == m_strText &&
                        Drawable();
    if (!cached) {
        wxImage raster;
        if (!RasterText(sx, sy, &raster)) return;
        const int w = raster.GetWidth(), h = raster.GetHeight();
        m_cache.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        const unsigned char* rgb = raster.GetData();
        unsigned char* dst = m_cache.rgba.data();
        for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i, dst += 4) {
            if (rgb[3 * i] == 0) continue;
            dst[0] = fg.r;
            dst[1] = fg.g;
            dst[2] = fg.b;
            dst[3] = 255;
        }
        m_cache.text = m_strText;
        m_cache.font = m_font;
        m_cache.scale = m_dScale;
        m_cache.angle = m_rcText.angle;
        m_cache.color = fg;
        m_cache.width = w;
        m_cache.height = h;
    }

    if (m_bSolidBK) {
        CRectRotDisp bk(m_rcText, m_bkColor, false, 0);
        bk.m_bSolidBK = true;
        bk.glDraw(origin, sx, sy);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelZoom(1, -1);
    glRasterPos2i(detail::RoundHalfAway(origin.x + B.left * sx),
                  detail::RoundHalfAway(origin.y + B.top * sy));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawPixels(m_cache.width, m_cache.height, GL_RGBA, GL_UNSIGNED_BYTE, m_cache.rgba.data());
    glDisable(GL_BLEND);
}

bool CTextDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc || m_strText.empty()) return false;
    const double s = std::min(sx, sy);
    if (s != m_dScale) {
        m_dScale = s;
        CalcTextROI();
    }
    if (!Drawable()) return false;

    if (m_bSolidBK) {
        const wxPen pen = dc->GetPen();
        dc->SetPen(*wxTRANSPARENT_PEN);
        CRectRotDisp bk(m_rcText, m_bkColor, false, 0);
        bk.Draw(dc, origin, sx, sy);
        dc->SetPen(pen);
    }
    dc->SetFont(detail::MakeTextFont(m_font, detail::ScaledPointSize(m_font, m_dScale)));

    const double deg = m_rcText.angle * 180 / kPi;
    const CPt2D<double> c = m_rcText.center;
    CPt2D<double> p(c.x - m_rcText.width / 2, c.y - m_rcText.height / 2);
    if (std::fabs(std::fmod(deg, 90.0)) >= 0.1) p.y -= m_dHalfDescent;
    p.Rotate(m_rcText.angle, c);
    dc->DrawRotatedText(m_strText, detail::RoundHalfAway(origin.x + p.x * m_dScale),
                        detail::RoundHalfAway(origin.y + p.y * m_dScale), deg);
    return false;
}

bool CTextDisp::WriterLines(std::vector<std::string>* lines, std::vector<CPt2D<double>>* anchors)
{
    lines->clear();
    anchors->clear();
    if (m_strText.empty()) return false;
    // UTF-8 whatever the process's locale: a label is never dropped for
    // holding characters the narrow encoding lacks.
    const wxScopedCharBuffer utf8 = m_strText.utf8_str();
    const std::string text = utf8.data() ? std::string(utf8.data(), utf8.length()) : std::string();
    CToken tok;
    tok.AddString(text);
    const int n = tok.LineCount();
    if (n == 0) return false;
    if (m_dScale != 1.0) {
        m_dScale = 1.0;
        CalcTextROI();
    }
    if (!Drawable()) return false;

    const double lh = m_rcText.height / n;
    const CPt2D<double> c = m_rcText.center;
    CPt2D<double> p0(c.x - m_rcText.width / 2, c.y - m_rcText.height / 2);
    p0.Rotate(m_rcText.angle, c);
    CToken whole(std::string(), true); // no delimiters: every line one token
    for (int i = 0; i < n; ++i) {
        lines->push_back(tok.GetTokens(i));
        if (lines->back().empty()) {
            // Only blanks, tabs, commas or semicolons: trimmed, the line
            // would be written as nothing, and a comma or an underline it
            // shows would be lost to every reader of the file.
            if (whole.LineCount() == 0) whole.AddString(text);
            lines->back() = whole.GetTokens(i);
        }
        CPt2D<double> a(p0.x, p0.y + (i + 0.77) * lh);
        a.Rotate(m_rcText.angle, p0);
        anchors->push_back(a);
    }
    return true;
}

void CTextDisp::WriteDXF(std::ostream& out, double H, int colour, const std::vector<SLayer>& layers)
{
    std::vector<std::string> lines;
    std::vector<CPt2D<double>> anchors;
    if (!WriterLines(&lines, &anchors)) return;
    const std::string L = GetLayerName(layers, m_nLayer);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string content = detail::DxfTextValue(lines[i], m_font.underline != 0);
        out << "0\nTEXT\n8\n"
            << L << "\n10\n"
            << Exact(anchors[i].x) << "\n20\n"
            << Exact(H - anchors[i].y) << "\n40\n"
            << m_font.pointSize << "\n1\n"
            << content << "\n";
        if (m_rcText.angle != 0) out << "50\n" << Exact(m_rcText.angle * 180 / kPi) << "\n";
        if (colour != 0) out << "62\n" << colour << "\n";
    }
}

bool CTextDisp::WriteEPS(std::ostream& out)
{
    CEPSOut ps(out);
    std::vector<std::string> lines;
    std::vector<CPt2D<double>> anchors;
    if (!WriterLines(&lines, &anchors)) return false;

    if (m_bSolidBK) {
        WriteEPSColor(out, m_bkColor);
        CPt2D<double> P[4];
        CRectRotDisp::GetCorners(m_rcText, P);
        ps << P[0].x << " " << P[0].y << " mt " << P[1].x << " " << P[1].y << " lt " << P[2].x << " "
           << P[2].y << " lt " << P[3].x << " " << P[3].y << " lt cp fi\n";
        WriteEPSColor(out, m_color);
    }

    const std::string face = FaceName(m_font);
    const bool symbol = face == "Symbol";
    // A name and a string are handed over whole (see CEPSOut).
    std::string name = "/" + PostScriptName(m_font.faceName);
    if (!symbol) {
        if (m_font.style == 93) name += "-Oblique";
        if (m_font.weight == 700) name += "-Bold";
        // Its standard encoding has no accented letters.
        name += " lf";
    }
    ps << name;
    const double f = m_font.pointSize * 1.3;
    const double k = symbol && m_font.style == 93 ? 0.3420201433256687 * f : 0;
    const double s = std::sin(m_rcText.angle), c0 = std::cos(m_rcText.angle);
    ps << " [" << NoNegZero(f * c0) << " " << NoNegZero(-f * s) << " " << NoNegZero(k * c0 - f * s) << " "
       << NoNegZero(-k * s - f * c0) << " 0 0] selectfont\n";
    for (size_t i = 0; i < lines.size(); ++i)
        ps << anchors[i].x << " " << anchors[i].y
           << (" mt (" + PostScriptString(Latin1(lines[i])) + ") show\n");
    return false;
}

void CTextDisp::WriteSVG(std::ostream& out)
{
    std::vector<std::string> lines;
    std::vector<CPt2D<double>> anchors;
    if (!WriterLines(&lines, &anchors)) return;

    if (m_bSolidBK) {
        CRectRotDisp bk(m_rcText, m_bkColor, false, 0);
        bk.m_bSolidBK = true;
        bk.WriteSVG(out);
    }
    const std::string face = XmlEscape(FaceName(m_font));
    for (size_t i = 0; i < lines.size(); ++i) {
        const double x = anchors[i].x, y = anchors[i].y;
        out << "<text x=\"" << x << "\" y=\"" << y << "\" fill=\"rgb(" << int(m_color.r) << ","
            << int(m_color.g) << "," << int(m_color.b) << ")\" style=\"font:";
        if (m_font.style == 93) out << "italic ";
        if (m_font.weight == 700) out << "bold ";
        out << m_font.pointSize << "pt " << face << "\"";
        if (m_rcText.angle != 0)
            out << " transform=\"rotate(" << detail::WrittenDegrees(-m_rcText.angle * 180 / kPi) << " " << x
                << "," << y << ")\"";
        out << ">" << XmlEscape(lines[i]) << "</text>\n";
    }
    out << "\n";
}

} // namespace VOQ
