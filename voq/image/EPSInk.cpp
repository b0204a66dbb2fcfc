// The ink of an EPS body: a small reader of the PostScript that the
// system's writers make, which follows the graphics state and the path as
// the PostScript Language Reference lays them out and bounds what each
// painting operator marks.
//
// A stroke of width w marks, around each straight piece, the rectangle of
// its length and width w; around an arc, the sector between the arcs w/2
// beyond and w/2 short of its radius (across the centre when w/2 passes it);
// at a join where the turn is sharp enough for the miter limit (miter length
// 2 / |t1 + t2| widths for the unit directions t1, t2 that meet), the miter
// point w / |t1 + t2| from the vertex along t1 - t2. A subpath whose pieces
// all have no length marks at most the square of side w about its point.
#include "voq/image/EPSInk.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "voq/image/detail/EPSFontMetrics.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kMiterLimit = 10; // PostScript's initial miter limit

struct Pt {
    double x, y;
};

struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Pt Apply(const Pt& p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

// A piece of a path in user space: a line from p0 to p1, or an arc about c
// of radius r from angle a through sweep (degrees, counter-clockwise when
// positive). t0, t1: the unit directions at its ends, zero for a piece of
// no length.
struct Piece {
    Pt p0, p1, t0, t1;
    bool arc;
    Pt c;
    double r, a, sweep;
    bool implicit = false; // a line the interpreter adds: to an arc's start, or closing after an arc
};

struct Subpath {
    size_t first; // its first piece
    bool closed;
};

struct Font {
    const detail::SEPSGlyph* glyphs = nullptr;
    double m[6] = {1, 0, 0, 1, 0, 0}; // glyph space (1/1000 units) to user space
};

// The graphics state gsave keeps, the path with it.
struct GState {
    Matrix ctm;
    double width = 1;
    Font font;
    std::vector<Piece> pieces;
    std::vector<Subpath> subpaths;
    Pt cur{0, 0};
    bool haveCur = false;
    bool closedLast = false; // the last subpath was closed: a piece now starts a new one at cur
};

enum class Kind : unsigned char { Number, Name, String, Array, Mark, Other };

struct Operand {
    explicit Operand(Kind k = Kind::Other) : kind(k) {}
    Kind kind;
    bool latin1 = false; // a font name that "lf" re-encoded
    double num = 0;
    size_t off = 0, len = 0; // a string's or a name's bytes in the text buffer; an array's numbers
    bool numbers = true;     // an array of numbers only
};

// Character classes of PostScript's syntax: 1 white space, 2 a delimiter.
struct SCharClass {
    unsigned char of[256] = {};
    SCharClass()
    {
        for (const char c : std::string_view(" \n\r\t\f\0", 6)) of[static_cast<unsigned char>(c)] = 1;
        for (const char c : std::string_view("()<>[]{}/%")) of[static_cast<unsigned char>(c)] = 2;
    }
};
const SCharClass kClass;

bool IsSpace(char c) { return kClass.of[static_cast<unsigned char>(c)] == 1; }
// Neither white space nor a delimiter: part of a name or a number.
bool IsRegular(char c) { return kClass.of[static_cast<unsigned char>(c)] == 0; }

// Powers of ten that a double holds exactly.
const double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

Pt LineDir(const Pt& p0, const Pt& p1)
{
    const double dx = p1.x - p0.x, dy = p1.y - p0.y, len = std::hypot(dx, dy);
    if (!(len > 0)) return {0, 0};
    return {dx / len, dy / len};
}

// A point of the circle at a whole number of quarter turns, exactly.
Pt Quarter(long long k)
{
    switch (((k % 4) + 4) % 4) {
    case 0: return {1, 0};
    case 1: return {0, 1};
    case 2: return {-1, 0};
    default: return {0, -1};
    }
}

const detail::SEPSGlyph* FontTable(std::string_view name, bool latin1)
{
    static const struct {
        const char* name;
        int table;
    } kNamed[] = {
        {"Arial", detail::kEPSArial},
        {"Arial-Oblique", detail::kEPSArialOblique},
        {"Arial-Bold", detail::kEPSArialBold},
        {"Arial-Oblique-Bold", detail::kEPSArialObliqueBold},
        {"Times-New-Roman", detail::kEPSTimes},
        {"Times-New-Roman-Oblique", detail::kEPSTimesOblique},
        {"Times-New-Roman-Bold", detail::kEPSTimesBold},
        {"Times-New-Roman-Oblique-Bold", detail::kEPSTimesObliqueBold},
    };
    // The named tables were measured in the writers' encoding.
    if (latin1)
        for (const auto& f : kNamed)
            if (name == f.name) return detail::kEPSFontMetrics[f.table];
    return detail::kEPSFontMetrics[detail::kEPSAnyFont];
}

class CInkReader {
public:
    // Reads buf, the body's next bytes (final: its last ones); gives back
    // where it stopped: the end of buf, or, unless final, the start of a
    // token that buf ends inside, which the next call must read again.
    size_t Scan(std::string_view buf, bool final);
    // Reads text of whole tokens: as Scan does, with less work for a lone
    // number or name and for white space.
    void ScanWhole(std::string_view text);
    // Joins the ink read into *ink; false when something in the body was
    // not understood.
    bool Result(SEPSInk* ink) const;

private:
    // ---- operands
    void Push(const Operand& o) { m_stack.push_back(o); }
    void PushNumber(double v)
    {
        Operand o{Kind::Number};
        o.num = v;
        m_stack.push_back(o);
    }
    // Marks the body as not understood and drops the operands.
    void Fail()
    {
        m_ok = false;
        m_stack.clear();
    }
    // The top n operands as numbers, deepest first, popped; false (Fail)
    // when they are not there.
    bool PopNumbers(int n, double* out);
    void Pop(size_t n)
    {
        if (m_stack.size() < n) {
            Fail();
            return;
        }
        m_stack.resize(m_stack.size() - n);
    }
    // The position above the top mark; 0 (Fail) without a mark.
    size_t AboveMark();
    // "]": the operands above the mark as an array; ">>": as a dictionary.
    void CloseArray();
    void CloseDict();

    // ---- tokens
    void ReadString();
    void ReadToken();
    void Execute(std::string_view op);
    void SkipOn();
    std::string_view Text(const Operand& o) const { return std::string_view(m_text).substr(o.off, o.len); }

    // ---- path
    void MoveTo(const Pt& p);
    void AddPiece(const Piece& piece);
    void LineTo(const Pt& p, bool implicit = false);
    void Arc(double x, double y, double r, double a1, double a2, bool clockwise);
    void ClosePath();
    void NewPath();
    void Transformed()
    {
        // Paths are kept in user space: one built under another matrix is
        // not what these bodies make.
        if (!m_g.pieces.empty()) m_ok = false;
    }

    // ---- painting
    void Mark(const Pt& user) { MarkDevice(m_g.ctm.Apply(user)); }
    void MarkDevice(const Pt& p);
    void MarkBox(double x0, double y0, double x1, double y1);
    void MarkArc(const Piece& p, double radius);
    void Fill();
    void Stroke();
    void StrokeSubpath(const Piece* pieces, size_t n, bool closed);
    // The piece is so short that the interpreter's rounding may turn it
    // any way.
    bool Unsure(const Piece& p) const;
    void Show(std::string_view text);

    std::string_view m_s; // the bytes at hand
    size_t m_i = 0;
    bool m_final = true; // m_s ends the body
    bool m_stop = false; // m_s ends inside the token at hand
    // What is passed over up to its end, across calls: a comment up to the
    // line's end, a hexadecimal string or an image's data up to '>', a
    // procedure up to its closing brace (m_depth deep).
    enum class Skip : unsigned char { None, Comment, Hex, Image, Proc } m_skip = Skip::None;
    int m_depth = 0;
    bool m_ok = true;
    GState m_g;
    std::vector<GState> m_saved;
    std::vector<Operand> m_stack;
    std::string m_text;           // strings' bytes
    std::vector<double> m_arrays; // arrays' numbers
    bool m_any = false;
    double m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
};

bool CInkReader::PopNumbers(int n, double* out)
{
    const size_t k = static_cast<size_t>(n);
    if (m_stack.size() < k) {
        Fail();
        return false;
    }
    const size_t base = m_stack.size() - k;
    for (size_t i = 0; i < k; ++i) {
        if (m_stack[base + i].kind != Kind::Number) {
            Fail();
            return false;
        }
        out[i] = m_stack[base + i].num;
    }
    m_stack.resize(base);
    return true;
}

size_t CInkReader::AboveMark()
{
    size_t mark = m_stack.size();
    while (mark > 0 && m_stack[mark - 1].kind != Kind::Mark) --mark;
    if (mark == 0) Fail();
    return mark;
}

void CInkReader::CloseArray()
{
    const size_t mark = AboveMark();
    if (mark == 0) return;
    Operand a{Kind::Array};
    a.off = m_arrays.size();
    for (size_t i = mark; i < m_stack.size(); ++i) {
        if (m_stack[i].kind == Kind::Number)
            m_arrays.push_back(m_stack[i].num);
        else
            a.numbers = false;
    }
    a.len = m_arrays.size() - a.off;
    m_stack.resize(mark - 1);
    m_stack.push_back(a);
}

void CInkReader::CloseDict()
{
    const size_t mark = AboveMark();
    if (mark == 0) return;
    m_stack.resize(mark - 1);
    m_stack.push_back(Operand{Kind::Other});
}

void CInkReader::ReadString()
{
    // m_s[m_i] is the opening parenthesis.
    Operand o{Kind::String};
    o.off = m_text.size();
    int depth = 1;
    size_t i = m_i + 1;
    const size_t n = m_s.size();
    while (i < n) {
        const char c = m_s[i++];
        if (c == '\\') {
            if (i >= n) break;
            const char e = m_s[i++];
            switch (e) {
            case 'n': m_text += '\n'; break;
            case 'r': m_text += '\r'; break;
            case 't': m_text += '\t'; break;
            case 'b': m_text += '\b'; break;
            case 'f': m_text += '\f'; break;
            case '\r':
                if (i < n && m_s[i] == '\n') ++i;
                break;
            case '\n': break;
            default:
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && i < n && m_s[i] >= '0' && m_s[i] <= '7'; ++k)
                        v = v * 8 + (m_s[i++] - '0');
                    m_text += static_cast<char>(v & 0xFF);
                } else {
                    m_text += e;
                }
            }
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) {
            o.len = m_text.size() - o.off;
            m_i = i;
            Push(o);
            return;
        }
        m_text += c;
    }
    if (!m_final) {
        // Read again with the bytes that follow.
        m_text.resize(o.off);
        m_stop = true;
        return;
    }
    // The body ends inside the string.
    m_i = n;
    Fail();
}

void CInkReader::ReadToken()
{
    // A number of at most 18 digits, a sign and a decimal point, without
    // exponent, is read as the token is scanned: its digits over a power of
    // ten of at most 18 are both exact, so their quotient is the number
    // correctly rounded, as from_chars gives it.
    const size_t n = m_s.size(), start = m_i;
    size_t j = m_i;
    const bool negative = m_s[j] == '-';
    if (negative) ++j;
    unsigned long long m = 0;
    int digits = 0, fraction = -1;
    bool plain = true;
    for (; j < n && IsRegular(m_s[j]); ++j) {
        const char c = m_s[j];
        if (c >= '0' && c <= '9' && digits < 18) {
            ++digits;
            m = m * 10 + static_cast<unsigned>(c - '0');
            if (fraction >= 0) ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            plain = false;
        }
    }
    if (j == n && !m_final) {
        m_stop = true;
        return;
    }
    m_i = j;
    if (plain && digits > 0) {
        const double q = static_cast<double>(m) / kTen[fraction > 0 ? fraction : 0];
        PushNumber(negative ? -q : q);
        return;
    }
    const std::string_view t = m_s.substr(start, j - start);
    const char c0 = t[0];
    if ((c0 >= '0' && c0 <= '9') || c0 == '-' || c0 == '+' || c0 == '.') {
        const char* first = t.data() + (c0 == '+' ? 1 : 0);
        const char* last = t.data() + t.size();
        double v = 0;
        const auto [end, ec] = std::from_chars(first, last, v);
        if (ec == std::errc() && end == last && std::isfinite(v)) {
            PushNumber(v);
            return;
        }
    }
    Execute(t);
}

void CInkReader::SkipOn()
{
    const size_t n = m_s.size();
    size_t end = std::string_view::npos;
    switch (m_skip) {
    case Skip::Comment:
        end = m_s.find_first_of("\n\r", m_i);
        m_i = end == std::string_view::npos ? n : end;
        break;
    case Skip::Hex:
    case Skip::Image:
        end = m_s.find('>', m_i);
        m_i = end == std::string_view::npos ? n : end + 1;
        break;
    case Skip::Proc:
        while (m_i < n && end == std::string_view::npos) {
            const char d = m_s[m_i++];
            if (d == '{') ++m_depth;
            if (d == '}' && --m_depth == 0) end = m_i;
        }
        break;
    case Skip::None: return;
    }
    if (end != std::string_view::npos) m_skip = Skip::None;
}

size_t CInkReader::Scan(std::string_view buf, bool final)
{
    m_s = buf;
    m_i = 0;
    m_final = final;
    m_stop = false;
    const size_t n = m_s.size();
    while (m_i < n) {
        if (m_skip != Skip::None) {
            SkipOn();
            continue;
        }
        const char c = m_s[m_i];
        if (IsSpace(c)) {
            ++m_i;
            continue;
        }
        const size_t start = m_i;
        // A token whose last byte is the last at hand may go on in the
        // bytes that follow ("<" may be "<<").
        const bool open = !m_final && m_i + 1 == n;
        switch (c) {
        case '%':
            ++m_i;
            m_skip = Skip::Comment;
            break;
        case '(': ReadString(); break;
        case '<':
            if (open) {
                m_stop = true;
            } else if (m_i + 1 < n && m_s[m_i + 1] == '<') {
                m_i += 2;
                Push(Operand{Kind::Mark});
            } else {
                // A hexadecimal string: no ink of its own.
                ++m_i;
                m_skip = Skip::Hex;
                Push(Operand{Kind::String});
            }
            break;
        case '>':
            if (open) {
                m_stop = true;
            } else if (m_i + 1 < n && m_s[m_i + 1] == '>') {
                m_i += 2;
                CloseDict();
            } else {
                ++m_i;
                Fail();
            }
            break;
        case '[':
            ++m_i;
            Push(Operand{Kind::Mark});
            break;
        case ']':
            ++m_i;
            CloseArray();
            break;
        case '/': {
            size_t j = m_i + 1;
            while (j < n && IsRegular(m_s[j])) ++j;
            if (j == n && !m_final) {
                m_stop = true;
                break;
            }
            // Kept with the strings: the bytes at hand do not outlive the call.
            Operand o{Kind::Name};
            o.off = m_text.size();
            m_text.append(m_s.substr(m_i + 1, j - m_i - 1));
            o.len = m_text.size() - o.off;
            Push(o);
            m_i = j;
            break;
        }
        case '{':
            // A procedure draws nothing until run, and these bodies run none.
            ++m_i;
            m_depth = 1;
            m_skip = Skip::Proc;
            Push(Operand{Kind::Other});
            break;
        case ')':
        case '}':
            ++m_i;
            Fail();
            break;
        default: ReadToken();
        }
        if (m_stop) {
            m_i = start;
            break;
        }
        if (m_stack.empty()) {
            m_text.clear();
            m_arrays.clear();
        }
    }
    return m_i;
}

void CInkReader::ScanWhole(std::string_view text)
{
    if (m_skip == Skip::None && !text.empty()) {
        bool blank = true, regular = true;
        for (const char c : text) {
            blank = blank && IsSpace(c);
            regular = regular && IsRegular(c);
        }
        if (blank) return;
        if (regular) {
            m_s = text;
            m_i = 0;
            m_final = true;
            m_stop = false;
            ReadToken();
            if (m_stack.empty()) {
                m_text.clear();
                m_arrays.clear();
            }
            return;
        }
    }
    Scan(text, true);
}

bool CInkReader::Result(SEPSInk* ink) const
{
    if (m_any) {
        if (!ink->any) {
            ink->x0 = m_x0, ink->y0 = m_y0, ink->x1 = m_x1, ink->y1 = m_y1;
            ink->any = true;
        } else {
            ink->x0 = std::min(ink->x0, m_x0);
            ink->y0 = std::min(ink->y0, m_y0);
            ink->x1 = std::max(ink->x1, m_x1);
            ink->y1 = std::max(ink->y1, m_y1);
        }
    }
    return m_ok;
}

void CInkReader::Execute(std::string_view op)
{
    double v[6];
    if (op == "lt") {
        if (PopNumbers(2, v)) LineTo({v[0], v[1]});
    } else if (op == "mt") {
        if (PopNumbers(2, v)) MoveTo({v[0], v[1]});
    } else if (op == "st") {
        Stroke();
    } else if (op == "cp") {
        ClosePath();
    } else if (op == "fi" || op == "eofill") {
        Fill();
    } else if (op == "arc" || op == "arcn") {
        if (PopNumbers(5, v)) Arc(v[0], v[1], v[2], v[3], v[4], op == "arcn");
    } else if (op == "lw") {
        if (PopNumbers(1, v)) m_g.width = std::fabs(v[0]);
    } else if (op == "sg") {
        PopNumbers(1, v);
    } else if (op == "sc") {
        PopNumbers(3, v);
    } else if (op == "rs") {
        if (PopNumbers(4, v)) {
            const Pt p[4] = {
                {v[0], v[1]}, {v[0] + v[2], v[1]}, {v[0] + v[2], v[1] + v[3]}, {v[0], v[1] + v[3]}};
            Piece sides[4];
            for (int k = 0; k < 4; ++k) {
                const Pt& a = p[k];
                const Pt& b = p[(k + 1) % 4];
                const Pt t = LineDir(a, b);
                sides[k] = Piece{a, b, t, t, false, {0, 0}, 0, 0, 0};
            }
            StrokeSubpath(sides, 4, true);
        }
    } else if (op == "rf") {
        if (PopNumbers(4, v)) MarkBox(v[0], v[1], v[0] + v[2], v[1] + v[3]);
    } else if (op == "setdash") {
        if (m_stack.size() < 2 || m_stack.back().kind != Kind::Number ||
            m_stack[m_stack.size() - 2].kind != Kind::Array)
            Fail();
        else
            Pop(2);
    } else if (op == "tr") {
        if (PopNumbers(2, v)) {
            Transformed();
            Matrix& m = m_g.ctm;
            m.e += m.a * v[0] + m.c * v[1];
            m.f += m.b * v[0] + m.d * v[1];
        }
    } else if (op == "sl") {
        if (PopNumbers(2, v)) {
            Transformed();
            Matrix& m = m_g.ctm;
            m.a *= v[0], m.b *= v[0], m.c *= v[1], m.d *= v[1];
        }
    } else if (op == "gsave") {
        // The writers paint their paths before they save the state: a path
        // kept across a gsave is not theirs, and copying it again and again
        // would cost the square of the body.
        if (m_g.pieces.empty()) {
            m_saved.push_back(m_g);
        } else {
            m_ok = false;
            GState g;
            g.ctm = m_g.ctm;
            g.width = m_g.width;
            g.font = m_g.font;
            m_saved.push_back(g);
        }
    } else if (op == "grestore") {
        // An unmatched grestore leaves the state, as PostScript does.
        if (!m_saved.empty()) {
            m_g = std::move(m_saved.back());
            m_saved.pop_back();
        }
    } else if (op == "newpath") {
        NewPath();
    } else if (op == "lf") {
        if (m_stack.empty() || m_stack.back().kind != Kind::Name)
            Fail();
        else
            m_stack.back().latin1 = true;
    } else if (op == "selectfont") {
        if (m_stack.size() < 2 || m_stack[m_stack.size() - 2].kind != Kind::Name) {
            Fail();
            return;
        }
        const Operand& size = m_stack.back();
        const Operand& name = m_stack[m_stack.size() - 2];
        Font f;
        if (size.kind == Kind::Number) {
            f.m[0] = f.m[3] = size.num;
        } else if (size.kind == Kind::Array && size.numbers && size.len == 6) {
            for (int k = 0; k < 6; ++k) f.m[k] = m_arrays[size.off + static_cast<size_t>(k)];
        } else {
            Fail();
            return;
        }
        f.glyphs = FontTable(Text(name), name.latin1);
        m_g.font = f;
        Pop(2);
    } else if (op == "show") {
        if (m_stack.empty() || m_stack.back().kind != Kind::String || !m_g.haveCur || !m_g.font.glyphs) {
            Fail();
            return;
        }
        const Operand s = m_stack.back();
        m_stack.pop_back();
        Show(Text(s));
    } else if (op == "setcolorspace") {
        Pop(1);
    } else if (op == "currentfile") {
        Push(Operand{Kind::Other});
    } else if (op == "filter") {
        Pop(2);
        Push(Operand{Kind::Other});
    } else if (op == "image") {
        // The dictionary form: the image fills the unit square, its data
        // following up to the end mark of the hexadecimal filter.
        if (m_stack.empty() || m_stack.back().kind != Kind::Other) {
            Fail();
            return;
        }
        m_stack.pop_back();
        MarkBox(0, 0, 1, 1);
        m_skip = Skip::Image;
    } else {
        Fail();
    }
}

void CInkReader::MoveTo(const Pt& p)
{
    // A subpath without pieces is replaced.
    if (m_g.subpaths.empty() || m_g.subpaths.back().first < m_g.pieces.size() || m_g.closedLast)
        m_g.subpaths.push_back(Subpath{m_g.pieces.size(), false});
    m_g.closedLast = false;
    m_g.cur = p;
    m_g.haveCur = true;
}

void CInkReader::AddPiece(const Piece& piece)
{
    if (m_g.closedLast) {
        m_g.subpaths.push_back(Subpath{m_g.pieces.size(), false});
        m_g.closedLast = false;
    }
    m_g.pieces.push_back(piece);
    m_g.cur = piece.p1;
}

void CInkReader::LineTo(const Pt& p, bool implicit)
{
    if (!m_g.haveCur) {
        Fail();
        return;
    }
    const Pt t = LineDir(m_g.cur, p);
    AddPiece(Piece{m_g.cur, p, t, t, false, {0, 0}, 0, 0, 0, implicit});
}

void CInkReader::Arc(double x, double y, double r, double a1, double a2, bool clockwise)
{
    if (r < 0) {
        Fail();
        return;
    }
    // arc turns up from a1 to a2, whole turns added to a2 while it lies
    // below a1; arcn turns down, whole turns taken off while above.
    double sweep = clockwise ? a1 - a2 : a2 - a1;
    if (sweep < 0) sweep += 360 * std::ceil(-sweep / 360);
    if (clockwise) sweep = -sweep;
    const double s = a1 * kPi / 180, e = (a1 + sweep) * kPi / 180;
    const Pt c{x, y};
    const Pt p0{x + r * std::cos(s), y + r * std::sin(s)};
    const Pt p1{x + r * std::cos(e), y + r * std::sin(e)};
    if (m_g.haveCur && !m_g.subpaths.empty())
        LineTo(p0, true);
    else
        MoveTo(p0);
    Piece arc{p0, p1, {0, 0}, {0, 0}, true, c, r, a1, sweep};
    if (r > 0 && sweep != 0) {
        const double k = sweep > 0 ? 1 : -1;
        arc.t0 = {-k * std::sin(s), k * std::cos(s)};
        arc.t1 = {-k * std::sin(e), k * std::cos(e)};
    }
    AddPiece(arc);
}

void CInkReader::ClosePath()
{
    if (!m_g.haveCur || m_g.subpaths.empty() || m_g.closedLast) return;
    Subpath& sp = m_g.subpaths.back();
    if (sp.first == m_g.pieces.size()) return; // only a start point
    const Pt start = m_g.pieces[sp.first].p0;
    // After an arc the interpreter's end point and the start may differ by
    // its rounding where they are equal here.
    if (m_g.cur.x != start.x || m_g.cur.y != start.y || m_g.pieces.back().arc) LineTo(start, true);
    m_g.subpaths.back().closed = true;
    m_g.closedLast = true;
    m_g.cur = start;
}

void CInkReader::NewPath()
{
    m_g.pieces.clear();
    m_g.subpaths.clear();
    m_g.haveCur = false;
    m_g.closedLast = false;
}

void CInkReader::MarkDevice(const Pt& p)
{
    if (!m_any) {
        m_x0 = m_x1 = p.x;
        m_y0 = m_y1 = p.y;
        m_any = true;
        return;
    }
    m_x0 = std::min(m_x0, p.x);
    m_y0 = std::min(m_y0, p.y);
    m_x1 = std::max(m_x1, p.x);
    m_y1 = std::max(m_y1, p.y);
}

void CInkReader::MarkBox(double x0, double y0, double x1, double y1)
{
    Mark({x0, y0});
    Mark({x1, y0});
    Mark({x0, y1});
    Mark({x1, y1});
}

void CInkReader::MarkArc(const Piece& p, double radius)
{
    // The points at radius (negative: across the centre) over the arc's
    // angles: its ends and the quarter points it passes.
    const double lo = std::min(p.a, p.a + p.sweep), hi = std::max(p.a, p.a + p.sweep);
    if (hi - lo >= 360) {
        const double q = std::fabs(radius);
        MarkBox(p.c.x - q, p.c.y - q, p.c.x + q, p.c.y + q);
        return;
    }
    const double s = p.a * kPi / 180, e = (p.a + p.sweep) * kPi / 180;
    Mark({p.c.x + radius * std::cos(s), p.c.y + radius * std::sin(s)});
    Mark({p.c.x + radius * std::cos(e), p.c.y + radius * std::sin(e)});
    // At most four (the count also ends the loop where angles are too large
    // for a step of one).
    int count = 0;
    for (double q = std::ceil(lo / 90); q * 90 <= hi && count < 4; ++q, ++count) {
        const Pt u = Quarter(static_cast<long long>(std::fmod(q, 4)));
        Mark({p.c.x + radius * u.x, p.c.y + radius * u.y});
    }
}

void CInkReader::Fill()
{
    for (const Piece& p : m_g.pieces) {
        if (p.arc) {
            MarkArc(p, p.r);
        } else {
            Mark(p.p0);
            Mark(p.p1);
        }
    }
    NewPath();
}

void CInkReader::Stroke()
{
    const std::vector<Subpath>& sps = m_g.subpaths;
    for (size_t k = 0; k < sps.size(); ++k) {
        const size_t first = sps[k].first, end = k + 1 < sps.size() ? sps[k + 1].first : m_g.pieces.size();
        if (end > first) StrokeSubpath(m_g.pieces.data() + first, end - first, sps[k].closed);
    }
    NewPath();
}

void CInkReader::StrokeSubpath(const Piece* pieces, size_t n, bool closed)
{
    const double w = m_g.width, h = w / 2;
    const Piece* prev = nullptr;
    const Piece* first = nullptr;
    // The miter point where piece a meets piece b, when the limit keeps it.
    const auto join = [&](const Piece& a, const Piece& b) {
        const Pt s{a.t1.x + b.t0.x, a.t1.y + b.t0.y}, d{a.t1.x - b.t0.x, a.t1.y - b.t0.y};
        const double ls = std::hypot(s.x, s.y), ld = std::hypot(d.x, d.y);
        // At the limit itself the miter is counted, whichever way the
        // interpreter rounds.
        if (!(ld > 0) || !(ls * kMiterLimit * (1 + 1e-9) >= 2)) return;
        const double k = w / ls / ld;
        Mark({b.p0.x + d.x * k, b.p0.y + d.y * k});
    };
    for (size_t i = 0; i < n; ++i) {
        const Piece& p = pieces[i];
        if (Unsure(p)) {
            // Whatever its direction, its stroke lies within its length
            // and half the width of its start, and the miter points of the
            // joins at its ends (and through it, where the interpreter
            // drops it), and inside an arc, within the miter limit's half
            // widths.
            const double len =
                p.arc ? std::fabs(p.r * p.sweep) * kPi / 180 : std::hypot(p.p1.x - p.p0.x, p.p1.y - p.p0.y);
            const double reach = (n > 1 || closed || p.arc ? std::max(kMiterLimit, 1.0) : 1.0) * h + len;
            MarkBox(p.p0.x - reach, p.p0.y - reach, p.p0.x + reach, p.p0.y + reach);
            continue;
        }
        if (p.t0.x == 0 && p.t0.y == 0) continue; // no length: no direction
        if (p.arc) {
            // Every point of the stroke lies between its two edges.
            MarkArc(p, p.r + h);
            MarkArc(p, p.r - h);
        } else {
            const Pt nrm{-p.t0.y * h, p.t0.x * h};
            Mark({p.p0.x + nrm.x, p.p0.y + nrm.y});
            Mark({p.p0.x - nrm.x, p.p0.y - nrm.y});
            Mark({p.p1.x + nrm.x, p.p1.y + nrm.y});
            Mark({p.p1.x - nrm.x, p.p1.y - nrm.y});
        }
        if (w > 0 && prev) join(*prev, p);
        if (!first) first = &p;
        prev = &p;
    }
    if (!first) {
        // Pieces of no length: a dot at most (a closed one is drawn so).
        const Pt q = pieces[0].p0;
        MarkBox(q.x - h, q.y - h, q.x + h, q.y + h);
        return;
    }
    if (closed && w > 0 && prev != first) join(*prev, *first);
}

bool CInkReader::Unsure(const Piece& p) const
{
    // The interpreter computes in single precision and rounds the path to
    // its device's grid (1/256 pixel: 1/256 point at 72 dpi): a piece not
    // much longer than that error takes the direction its rounding gives
    // it. So may a line the interpreter adds, of no length here.
    const Pt d0 = m_g.ctm.Apply(p.p0), d1 = m_g.ctm.Apply(p.p1);
    const double noise = 0.01 + 1e-5 * (std::fabs(d0.x) + std::fabs(d0.y));
    if (p.arc) {
        const double scale = std::sqrt(std::fabs(m_g.ctm.a * m_g.ctm.d - m_g.ctm.b * m_g.ctm.c));
        return std::fabs(p.r * p.sweep) * kPi / 180 * scale <= noise;
    }
    const double len = std::hypot(d1.x - d0.x, d1.y - d0.y);
    return (len > 0 || p.implicit) && len <= noise;
}

void CInkReader::Show(std::string_view text)
{
    const double* m = m_g.font.m;
    const Pt o = m_g.cur;
    // Glyph space point (gx, gy), 1/1000 units, to user space.
    const auto user = [&](double gx, double gy) {
        return Pt{o.x + (gx * m[0] + gy * m[2]) / 1000 + m[4], o.y + (gx * m[1] + gy * m[3]) / 1000 + m[5]};
    };
    double x = 0;
    for (const char ch : text) {
        const detail::SEPSGlyph& g = m_g.font.glyphs[static_cast<unsigned char>(ch)];
        if (g.urx >= g.llx) {
            Mark(user(x + g.llx, g.lly));
            Mark(user(x + g.urx, g.lly));
            Mark(user(x + g.llx, g.ury));
            Mark(user(x + g.urx, g.ury));
        }
        x += g.advance;
    }
    m_g.cur = {o.x + x * m[0] / 1000, o.y + x * m[1] / 1000};
}

} // namespace

bool AddEPSInk(std::string_view body, SEPSInk* ink)
{
    CInkReader reader;
    reader.Scan(body, true);
    return reader.Result(ink);
}

struct CEPSInkReader::SImpl {
    CInkReader reader;
    std::string carry; // the bytes from a token that a piece ended inside on
    size_t need = 0;   // the carry's size at which it is read again
};

CEPSInkReader::CEPSInkReader() : m(new SImpl) {}

CEPSInkReader::~CEPSInkReader() = default;

void CEPSInkReader::Add(std::string_view piece)
{
    if (m->carry.empty()) {
        const size_t stop = m->reader.Scan(piece, false);
        if (stop == piece.size()) return;
        m->carry.assign(piece.substr(stop));
    } else {
        m->carry.append(piece);
        // A long token is read again only once the bytes after it have
        // grown as long as what was read: the reading stays linear.
        if (m->carry.size() < m->need) return;
        m->carry.erase(0, m->reader.Scan(m->carry, false));
    }
    m->need = 2 * m->carry.size();
}

void CEPSInkReader::AddTokens(std::string_view text)
{
    if (!m->carry.empty()) {
        Add(text);
        return;
    }
    // Whole tokens: none goes on past the text's end.
    m->reader.ScanWhole(text);
}

bool CEPSInkReader::Finish(SEPSInk* ink)
{
    if (!m->carry.empty()) m->reader.Scan(m->carry, true);
    m->carry.clear();
    m->need = 0;
    return m->reader.Result(ink);
}

namespace {

// The stream slot that holds the attached reader; its number says the
// stream has the classic locale, and a second one that the stream tells of
// a new locale.
int InkSlot()
{
    static const int slot = std::ios_base::xalloc();
    return slot;
}

int WatchSlot()
{
    static const int slot = std::ios_base::xalloc();
    return slot;
}

void NoteLocale(std::ios_base& s)
{
    s.iword(InkSlot()) = s.pword(InkSlot()) && s.getloc() == std::locale::classic() ? 1 : 0;
}

void OnLocale(std::ios_base::event e, std::ios_base& s, int /*index*/)
{
    if (e == std::ios_base::imbue_event) NoteLocale(s);
}

// Passes what a stream writes on to another stream and to the ink reader,
// a block at a time.
class CInkTee : public std::streambuf {
public:
    CInkTee(std::ostream& out, CEPSInkReader& ink) : m_out(out), m_ink(ink)
    {
        setp(m_block, m_block + sizeof m_block);
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!Pass()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Pass() ? 0 : -1; }

private:
    bool Pass()
    {
        const std::string_view block(pbase(), static_cast<size_t>(pptr() - pbase()));
        m_ink.Add(block);
        m_out.write(block.data(), static_cast<std::streamsize>(block.size()));
        setp(m_block, m_block + sizeof m_block);
        return m_out.good();
    }
    std::ostream& m_out;
    CEPSInkReader& m_ink;
    char m_block[4096];
};

// A number as out writes it, for the reader: out's width is used up as
// its own writing uses it.
template <class T> std::string AsStreamWrites(std::ostream& out, T v)
{
    std::ostringstream t;
    t.copyfmt(out);
    t << v;
    out.width(0);
    return t.str();
}

} // namespace

void AttachEPSInk(std::ostream& out, CEPSInkReader* reader)
{
    out.pword(InkSlot()) = reader;
    NoteLocale(out);
    // A locale imbued later is noted too: the fast numbers hold in the
    // classic one only.
    if (reader && !out.iword(WatchSlot())) {
        out.register_callback(OnLocale, 0);
        out.iword(WatchSlot()) = 1;
    }
}

void WriteEPSPassingInk(std::ostream& out, const std::function<void(std::ostream&)>& write)
{
    CEPSInkReader* ink = static_cast<CEPSInkReader*>(out.pword(InkSlot()));
    if (!ink) {
        write(out);
        return;
    }
    CInkTee tee(out, *ink);
    std::ostream s(&tee);
    s.copyfmt(out);
    s.pword(InkSlot()) = nullptr; // what s writes reaches the reader through the tee only
    write(s);
    s.flush();
    out.flags(s.flags());
    out.fill(s.fill());
    out.precision(s.precision());
    out.width(s.width());
    if (!s) out.setstate(std::ios_base::badbit);
}

CEPSOut::CEPSOut(std::ostream& out)
    : m_out(out), m_ink(static_cast<CEPSInkReader*>(out.pword(InkSlot()))), m_plain(false), m_upper(false)
{
    // The stream's default format in the classic locale (its adjustment
    // does nothing without a width): numbers as printf's "%.6g" writes
    // them, which to_chars writes for less; upper case ("%.6G", as the
    // picture writer leaves the stream) only turns the letters.
    const std::ios_base::fmtflags flags = out.flags();
    const std::ios_base::fmtflags formats = std::ios_base::basefield | std::ios_base::floatfield |
                                            std::ios_base::showpoint | std::ios_base::showpos;
    m_plain = m_ink && out.iword(InkSlot()) == 1 && (flags & formats) == std::ios_base::dec &&
              out.precision() == 6 && out.width() == 0;
    m_upper = (flags & std::ios_base::uppercase) != 0;
}

CEPSOut& CEPSOut::operator<<(double v)
{
    if (!m_plain) {
        if (!m_ink) {
            m_out << v;
            return *this;
        }
        return Text(AsStreamWrites(m_out, v));
    }
    char buf[32];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    if (m_upper)
        for (char* c = buf; c != r.ptr; ++c)
            if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    return Text(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

CEPSOut& CEPSOut::operator<<(int v)
{
    if (!m_plain) {
        if (!m_ink) {
            m_out << v;
            return *this;
        }
        return Text(AsStreamWrites(m_out, v));
    }
    char buf[16];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return Text(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

CEPSOut& CEPSOut::Text(std::string_view text)
{
    // A width pads the text, as "out << text" does.
    if (m_out.width() != 0)
        m_out << text;
    else
        m_out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (m_ink) m_ink->AddTokens(text);
    return *this;
}

} // namespace VOQ
