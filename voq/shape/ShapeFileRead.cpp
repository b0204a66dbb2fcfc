// Shape-file body reader. Outside input: every count is read line by line and
// never reserved from, non-finite numbers skip their record, and the stream
// ending inside a record's lines ends the read with the shapes before it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <istream>
#include <string>

#include "voq/foundation/Token.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/Colorbar.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/FanDisp.h"
#include "voq/shape/GridRuler.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/ImgDisp.h"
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

constexpr double kPi = 3.141592653589793;
constexpr double kArrowAngle = 0.6981317007977318; // 40 degrees
constexpr size_t kMaxDepth = 256;                  // nested groups kept

// Text between "{" and the first "}" token: UTF-8 when the bytes are valid
// UTF-8 (a byte-order mark dropped), ISO-8859-1 otherwise.
wxString DecodeText(std::string bytes)
{
    // A UTF-8 byte-order mark is dropped before decoding, so it never shows up as a character at
    // the start of the text.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    if (bytes.empty()) return wxString();
    // wxString::FromUTF8 gives an empty string for bytes that are not valid UTF-8. The bytes are
    // not empty here, so an empty result can only mean invalid UTF-8.
    const wxString utf8 = wxString::FromUTF8(bytes.c_str(), bytes.size());
    if (!utf8.empty()) return utf8;
    // ISO-8859-1 maps each byte to one character, so this fallback decodes any byte sequence.
    return wxString(bytes.c_str(), wxConvISO8859_1, bytes.size());
}

// Holds the reading state. The property values set by the property lines are applied to every
// shape built after them. A stack of target lists starts with the caller's list, and each open
// group adds its member list on top.
class CReader {
public:
    // ReadSHP has already rejected a null list, so the bottom of the stack is never null.
    CReader(std::istream& in, std::vector<CShape*>* list, int infoFontSize)
        : m_in(in), m_tok(" \r\t\n", true), m_infoSize(infoFontSize)
    {
        m_stack.push_back(list);
    }

    // Stops at the end of the stream, or as soon as a record's lines were cut short.
    void Run()
    {
        while (m_tok.NextLine(m_in))
            if (!Line()) return;
    }

private:
    // One record; false when the stream ended inside it.
    bool Line()
    {
        // Blank lines are skipped.
        if (m_tok.TokenCount(0) == 0) return true;
        const std::string key = m_tok.GetToken(0, 0);
        // Property lines come first. Multi-line records read their own following lines, so their
        // keys must be tested before the one-line shapes.
        if (Property(key)) return true;
        if (key == "PLG") return Poly();
        if (key == "RING") return Ring();
        if (key == "NCSPL") return Spline();
        if (key == "TXT") return Text();
        if (key == "INFO") return Info();
        if (Nesting(key)) return true;
        // D and Rad only set m_bad and never clear it, so it is reset before each record.
        m_bad = false;
        CShape* s = Simple(key);
        // IMG returns null itself on a bad number. Every other one-line shape is built first and
        // discarded here.
        if (s && m_bad) {
            delete s; // a non-finite number: nothing sensible to show
            s = nullptr;
        }
        // Unknown keys build nothing, and the line is ignored.
        if (s) Append(s);
        return true;
    }

    int I(int col) { return m_tok.ToInt(0, col); }
    // Any positive value counts as set; 0 and negative values do not.
    bool Flag(int col) { return m_tok.ToInt(0, col) > 0; }
    // The value is still returned when it is non-finite, so a record is always read to its end
    // before it is judged.
    double D(int col)
    {
        const double v = m_tok.ToDouble(0, col);
        if (!std::isfinite(v)) m_bad = true;
        return v;
    }
    // An angle in degrees as radians; one so large that it would not come
    // back as a finite number of degrees is as bad as a non-finite one.
    double Rad(int col)
    {
        // The writer's Deg multiplies radians by 180 first. Checking r * 180 here rejects any
        // angle whose degrees that product could not give back.
        const double r = D(col) * kPi / 180;
        if (!std::isfinite(r * 180)) m_bad = true;
        return r;
    }
    SColor RGB()
    {
        // Each component wraps modulo 256 on the cast: 300 becomes 44, and -1 becomes 255.
        return SColor(static_cast<unsigned char>(I(1)), static_cast<unsigned char>(I(2)),
                      static_cast<unsigned char>(I(3)));
    }

    bool Property(const std::string& key)
    {
        // These values are not scoped to groups. A value set inside a group still holds after its
        // END line.
        if (key == "RGB")
            m_fg = RGB();
        else if (key == "BK_RGB")
            m_bk = RGB();
        else if (key == "BK_SOLID")
            m_solid = Flag(1);
        else if (key == "LINE_WIDTH")
            m_width = I(1);
        else if (key == "LINE_STYLE")
            m_style = I(1);
        else if (key == "DRAG")
            m_drag = Flag(1);
        else if (key == "RESIZE")
            m_resize = Flag(1);
        else if (key == "LAYER")
            m_layer = I(1);
        else
            return false;
        return true;
    }

    // The state's properties; the editing flags all from the drag flag, then
    // the resize flag replaced.
    void Adopt(CShape* s)
    {
        // Drag, move and rotate all follow the DRAG line, while resize comes from its own RESIZE
        // line in SetState.
        s->EnableDrag(m_drag);
        s->EnableMove(m_drag);
        s->EnableRotate(m_drag);
        SetState(s);
    }
    // Groups take only this part plus the drag flag. Their move and rotate flags are left as their
    // constructor set them.
    void SetState(CShape* s)
    {
        s->SetColor(m_fg);
        s->SetBKColor(m_bk);
        s->SetSolidBK(m_solid);
        s->SetLineWidth(m_width);
        s->SetLineStyle(m_style);
        s->EnableResize(m_resize);
        s->SetLayer(m_layer);
    }
    void Append(CShape* s)
    {
        Adopt(s);
        // Shapes go to the innermost open group, or to the caller's list when no group is open.
        m_stack.back()->push_back(s);
    }

    CRect<double> OrderedRect()
    {
        // Columns 1 to 4 are read as left, top, right and bottom, then swapped into order. For
        // example, 10 5 2 8 gives left 2, top 5, right 10, bottom 8.
        double l = D(1), t = D(2), r = D(3), b = D(4);
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        return CRect<double>(l, t, r, b);
    }

    CShape* Simple(const std::string& key)
    {
        if (key == "PT") {
            CPtDisp* p = new CPtDisp();
            p->m_pt = CPt2D<double>(D(1), D(2));
            // Only the low 8 bits of the style are kept: 258 gives 2.
            p->m_nStyle = I(3) & 0xFF;
            p->m_fSize = static_cast<float>(D(4));
            return p;
        }
        // LN carries two arrow flags in columns 5 and 6 and the size in column 7. ARW has an end
        // arrow only, with the size in column 5.
        if (key == "LN" || key == "ARW") {
            const bool arw = key == "ARW";
            CLineDisp* l = new CLineDisp();
            l->m_line = CLine2D<double>(D(1), D(2), D(3), D(4));
            l->m_bStartArrow = arw ? false : Flag(5);
            l->m_bEndArrow = arw ? true : Flag(6);
            l->SetArrowSize(D(arw ? 5 : 7));
            l->m_bStarted = true;
            // Neither record holds an angle, so every line read gets 40 degrees.
            l->m_dArrowAngle = kArrowAngle;
            return l;
        }
        if (key == "RULER") {
            CRuler* r = new CRuler();
            r->m_line = CLine2D<double>(D(1), D(2), D(3), D(4));
            r->m_bLabel = Flag(5);
            // The unit is read without D, so a bad unit never discards the ruler. A unit that is
            // zero, negative or non-finite becomes 1.
            const double unit = m_tok.ToDouble(0, 6);
            r->m_dUnit = unit > 0 && std::isfinite(unit) ? unit : 1.0;
            return r;
        }
        // Column 5 is the corner radius, which the writer takes from m_dRadius.
        if (key == "RC") return new CRectDisp(OrderedRect(), m_fg, m_drag, D(5));
        if (key == "IMG") {
            const CRectDisp rect(OrderedRect(), m_fg, m_drag, D(5));
            if (m_bad) return nullptr;
            // Column 6 is the frame flag. The rest of the line is the picture's name, which may
            // contain blanks.
            return new CImgDisp(rect, Flag(6), m_tok.GetTokensAfter(0, 6));
        }
        if (key == "RCR")
            return new CRectRotDisp(CRectRot<double>(D(1), D(2), D(3), D(4), Rad(5)), m_fg, m_drag, D(6));
        if (key == "GRIDRULER") {
            CGridRuler* g = new CGridRuler();
            // The record holds no radius, so the grid ruler's radius is set to 0.
            g->m_rect = CRectRot<double>(D(1), D(2), D(3), D(4), Rad(5));
            g->m_dRadius = 0;
            g->m_bLabels = Flag(6);
            const double unit = m_tok.ToDouble(0, 7);
            g->m_dUnit = unit > 0 && std::isfinite(unit) ? unit : 1.0;
            return g;
        }
        // Columns: centre x and y, radius, then start and end angle in degrees.
        if (key == "ARC") return new CArcDisp(CArc<double>(D(1), D(2), D(3), Rad(4), Rad(5)), m_fg, m_drag);
        if (key == "FAN") return new CFanDisp(CFan<double>(D(1), D(2), D(3), Rad(4), Rad(5)), m_fg, m_drag);
        if (key == "PROTRACTOR")
            return new CProtractor(CFan<double>(D(1), D(2), D(3), Rad(4), Rad(5)), m_fg, m_drag);
        if (key == "CIR") return new CCircleDisp(CCircle<double>(D(1), D(2), D(3)), m_fg, m_drag);
        // Columns: centre x and y, width, height, angle.
        if (key == "ELP")
            return new CEllipseDisp(CEllipse<double>(D(1), D(2), D(3), D(4), Rad(5)), m_fg, m_drag);
        return nullptr;
    }

    // Vertex lines of PLG and RING: x, y and, when asked, the bulge.
    bool Vertex(CPt2D<double>* p, double* bulge)
    {
        // A missing bulge column is read like any other column; whether a bulge is read at all is
        // decided by the caller.
        p->x = D(0);
        p->y = D(1);
        if (bulge) *bulge = D(2);
        return true;
    }

    bool Poly()
    {
        // For PLG, column 1 is the vertex count and column 2 the closed flag. Exactly that many
        // following lines are consumed.
        const int n = I(1);
        const bool closed = Flag(2);
        std::vector<CPt2D<double>> pts;
        std::vector<double> bulges;
        bool hasBulges = false;
        m_bad = false;
        // A count of 0 or less reads no lines and appends an empty polygon.
        for (int i = 0; i < n; ++i) {
            if (!m_tok.NextLine(m_in)) return false;
            // Only the first vertex line decides whether the polygon has bulges, by having three
            // tokens. Later lines follow that choice whatever their length.
            if (i == 0) hasBulges = m_tok.TokenCount(0) == 3;
            CPt2D<double> p;
            double b = 0;
            Vertex(&p, hasBulges ? &b : nullptr);
            pts.push_back(p);
            if (hasBulges) bulges.push_back(b);
        }
        // The record's lines are already consumed, so a bad number drops only this polygon.
        if (m_bad) return true;
        if (hasBulges)
            Append(new CPolyDisp(pts, bulges, closed, m_fg, m_drag));
        else
            Append(new CPolyDisp(pts, closed, m_fg, m_drag));
        return true;
    }

    bool Ring()
    {
        // Each token after RING is the vertex count of one rim.
        const int rims = m_tok.TokenCount(0) - 1;
        std::vector<int> counts;
        int64_t total = 0;
        for (int i = 1; i <= rims; ++i) {
            const int c = I(i);
            // A negative count or an impossible total skips the record; its
            // vertex lines then fall through as unrecognised lines.
            if (c < 0) return true;
            // The total is summed in 64 bits, so the comparison with INT_MAX below cannot itself
            // overflow.
            total += c;
            if (total > INT_MAX) return true;
            counts.push_back(c);
        }
        std::vector<CPt2D<double>> pts;
        std::vector<double> bulges;
        bool hasBulges = false;
        m_bad = false;
        for (int64_t i = 0; i < total; ++i) {
            if (!m_tok.NextLine(m_in)) return false;
            // Bulges start with the first three-token line, and the vertices before it get bulge
            // 0. Two-token, two-token, three-token lines give bulges {0, 0, b}, keeping the bulge
            // and vertex lists the same length.
            if (!hasBulges && m_tok.TokenCount(0) == 3) {
                hasBulges = true;
                bulges.assign(pts.size(), 0.0);
            }
            CPt2D<double> p;
            double b = 0;
            Vertex(&p, hasBulges ? &b : nullptr);
            pts.push_back(p);
            if (hasBulges) bulges.push_back(b);
        }
        if (m_bad) return true;
        // A bare RING line has no counts, so null and 0 are passed.
        const int* c = counts.empty() ? nullptr : counts.data();
        if (hasBulges)
            Append(new CRingDisp(pts, bulges, c, static_cast<int>(counts.size()), m_fg, m_drag));
        else
            Append(new CRingDisp(pts, c, static_cast<int>(counts.size()), m_fg, m_drag));
        return true;
    }

    bool Spline()
    {
        // Columns: knot count, start arrow, end arrow, arrow size.
        const int n = I(1);
        m_bad = false;
        const bool start = Flag(2), end = Flag(3);
        const double size = D(4);
        std::vector<CPt2D<double>> knots;
        for (int i = 0; i < n; ++i) {
            if (!m_tok.NextLine(m_in)) return false;
            // Lines with fewer than two tokens count toward n but add no knot.
            if (m_tok.TokenCount(0) >= 2) knots.emplace_back(D(0), D(1));
        }
        if (m_bad) return true;
        Append(new CNCSplDisp(knots, m_fg, m_drag, start, end, size));
        return true;
    }

    // The braced text starting at token 2 of the current line; false when the
    // stream ended before the closing "}" (the text read so far is kept).
    bool BracedText(wxString* text)
    {
        std::string bytes;
        // The search starts at token 2, just after "{". A "}" on the same line ends the text
        // there.
        int close = m_tok.FindInLine(0, "}", 2);
        bool complete = true;
        if (close >= 0) {
            bytes = m_tok.GetTokensFromTo(0, 2, close - 1);
        } else {
            // Without a "}", the text runs over the following lines, each joined with a line end,
            // up to the first line holding a "}".
            bytes = m_tok.GetTokensAfter(0, 1) + "\n";
            for (;;) {
                if (!m_tok.NextLine(m_in)) {
                    complete = false;
                    break;
                }
                close = m_tok.FindInLine(0, "}");
                if (close >= 0) {
                    bytes += m_tok.GetTokensFromTo(0, 0, close - 1);
                    break;
                }
                bytes += m_tok.GetTokens(0) + "\n";
            }
        }
        *text = DecodeText(bytes);
        return complete;
    }

    bool Text()
    {
        // A TXT line without "{" is ignored. Its following lines are then read as records of their
        // own.
        if (m_tok.GetToken(0, 1) != "{") return true;
        wxString text;
        if (!BracedText(&text)) return false;
        // An empty text returns before its position and font lines are read. Those lines start
        // with numbers, so they fall through as unrecognised lines.
        if (text.empty()) return true;
        if (!m_tok.NextLine(m_in)) return false;
        m_bad = false;
        // Position line: reference x and y, angle in degrees, horizontal and vertical alignment.
        // Alignment values that are not listed draw centred.
        const CPt2D<double> ref(D(0), D(1));
        const double angle = Rad(2);
        const EHorAlign h = static_cast<EHorAlign>(I(3));
        const EVerAlign v = static_cast<EVerAlign>(I(4));
        if (!m_tok.NextLine(m_in)) return false;
        // The face is cut to the record's 31 characters; a blank the cut
        // leaves at the end would not survive the next write and read.
        std::string face = m_tok.GetTokensAfter(0, 4);
        // The face name is cut at the first NUL byte, since the record holds a C string.
        face.resize(std::min(face.find('\0'), face.size())); // the record holds a C string
        if (face.size() > SFontInfo::kFaceSize - 1) face.resize(SFontInfo::kFaceSize - 1);
        while (!face.empty() && (face.back() == ' ' || face.back() == '\t')) face.pop_back();
        // Font line: four integers, the underline flag in column 4, then the face name.
        SFontInfo font(I(0), I(1), I(2), I(3), face.c_str());
        font.underline = Flag(4) ? 1 : 0;
        if (m_bad) return true;
        Append(new CTextDisp(text, ref, angle, h, v, font, m_fg, m_drag));
        return true;
    }

    bool Info()
    {
        // The writer puts a shape's INFO line after its record, and a group's INFO line after its
        // END line. After the END pops the group, the last entry of the current list is that
        // group.
        if (m_tok.GetToken(0, 1) != "{") return true;
        wxString text;
        const bool complete = BracedText(&text);
        std::vector<CShape*>* cur = m_stack.back();
        // An INFO with no shape before it in the current list, such as one right after a BEGIN
        // line, is dropped.
        if (!text.empty() && !cur->empty()) cur->back()->SetInfo(text, m_infoSize);
        // Text cut off by the end of the stream is still attached, but the read stops.
        return complete;
    }

    bool Nesting(const std::string& key)
    {
        CGroupDisp* g = nullptr;
        if (key == "BEGIN_GROUP")
            g = new CGroupDisp();
        else if (key == "BEGIN_LEGEND")
            g = new CLegend();
        else if (key == "BEGIN_PART")
            g = new CPart();
        else if (key == "BEGIN_COLORBAR")
            g = new CColorbar();
        // The stack holds the caller's list plus one list per open group. At most kMaxDepth groups
        // are therefore open at once.
        if (g && m_stack.size() > kMaxDepth) {
            // Drawing, writing and deleting a group recurse into its
            // members: a file of nothing but openings would overflow the
            // stack. Deeper openings are ignored, with their END lines.
            delete g;
            // END lines are matched to ignored openings by count, not by kind.
            ++m_ignoredOpen;
            return true;
        }
        if (g) {
            g->EnableDrag(m_drag);
            SetState(g);
            // The group enters its parent list before its members are read, so an INFO line after
            // its END line finds it.
            m_stack.back()->push_back(g);
            // Every following shape goes into the group's member list until a matching END.
            m_stack.push_back(&g->m_vShape);
            return true;
        }
        if (key == "END_GROUP" || key == "END_COLORBAR" || key == "END_LEGEND" || key == "END_PART") {
            // An END of any kind closes the innermost group. An END with no group open is ignored,
            // so the caller's list always stays at the bottom.
            if (m_ignoredOpen > 0)
                --m_ignoredOpen;
            else if (m_stack.size() > 1)
                m_stack.pop_back();
            return true;
        }
        return false;
    }

    std::istream& m_in;
    CToken m_tok;
    int m_infoSize;
    std::vector<std::vector<CShape*>*> m_stack;
    // The number of openings beyond the depth limit whose END lines are still to come.
    size_t m_ignoredOpen = 0;
    // Set by D and Rad when a number is unusable. Each record that reads numbers clears it first.
    bool m_bad = false;

    SColor m_fg, m_bk;
    bool m_solid = false;
    int m_width = 0;
    int m_style = 0;
    // The starting state before any property line: drag on, resize and the fill flag off, width,
    // style and layer 0.
    bool m_drag = true;
    bool m_resize = false;
    int m_layer = 0;
};

} // namespace

int CShape::ReadSHP(std::istream& in, std::vector<CShape*>* list, int infoFontSize)
{
    // A null list reads nothing and gives 0.
    if (!list) return 0;
    const size_t before = list->size();
    CReader reader(in, list, infoFontSize);
    reader.Run();
    // Only entries added to the top list are counted. Shapes inside groups count as part of their
    // group.
    return static_cast<int>(list->size() - before);
}

} // namespace VOQ
