#include "voq/figure/detail/ModelText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace VOQ {
namespace detail {

namespace {

constexpr size_t kBlock = 1 << 16;

inline bool IsDelimit(char c)
{
    return c == ' ' || c == ',' || c == ';' || c == '\r' || c == '\t' || c == '\n';
}

} // namespace

bool STextSpan::Is(const char* word) const
{
    const size_t n = std::strlen(word);
    return static_cast<size_t>(e - b) == n && std::memcmp(b, word, n) == 0;
}

CLineReader::CLineReader(std::istream& is, bool pairLineEnds) : m_is(is), m_pair(pairLineEnds), m_buf(kBlock)
{}

// Moves the unread bytes to the front and reads more behind them; false
// when nothing more came.
bool CLineReader::Fill()
{
    if (m_eof) return false;
    if (m_pos > 0) {
        std::memmove(m_buf.data(), m_buf.data() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_end + kBlock / 2 > m_buf.size()) m_buf.resize(m_buf.size() * 2);
    m_is.read(m_buf.data() + m_end, static_cast<std::streamsize>(m_buf.size() - m_end));
    const std::streamsize got = m_is.gcount();
    if (got <= 0) {
        m_eof = true;
        return false;
    }
    m_end += static_cast<size_t>(got);
    return true;
}

bool CLineReader::Next(STextSpan* line)
{
    size_t at = m_pos; // where the search for the line end goes on
    for (;;) {
        const char* base = m_buf.data();
        // The nearer of the next LF and CR.
        const void* lf = std::memchr(base + at, '\n', m_end - at);
        const size_t lfAt = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : m_end;
        const void* cr = std::memchr(base + at, '\r', lfAt - at);
        at = cr ? static_cast<size_t>(static_cast<const char*>(cr) - base) : lfAt;
        const bool found = at < m_end;
        // Without a line end yet, or with one whose partner may still be
        // unread, more bytes are needed.
        if (!found || (m_pair && at + 1 == m_end && !m_eof)) {
            const size_t old = m_pos;
            const bool more = Fill();
            at -= old - m_pos; // Fill moves the unread bytes to the front
            if (more) { continue; }
            if (!found) {
                if (m_pos == m_end) return false;
                line->b = m_buf.data() + m_pos;
                line->e = m_buf.data() + m_end;
                m_pos = m_end;
                return true;
            }
        }
        base = m_buf.data();
        line->b = base + m_pos;
        line->e = base + at;
        size_t next = at + 1;
        if (m_pair && next < m_end) {
            const char c = base[at], d = base[next];
            if ((c == '\n' && d == '\r') || (c == '\r' && d == '\n')) ++next;
        }
        m_pos = next;
        return true;
    }
}

void SplitTokens(const STextSpan& line, std::vector<STextSpan>* out)
{
    out->clear();
    const char* p = line.b;
    while (p < line.e) {
        while (p < line.e && IsDelimit(*p)) ++p;
        if (p == line.e) break;
        const char* s = p;
        while (p < line.e && !IsDelimit(*p)) ++p;
        out->push_back(STextSpan{s, p});
    }
}

std::string TokensAfter(const std::vector<STextSpan>& tokens, size_t j)
{
    if (j + 1 >= tokens.size()) return std::string();
    return std::string(tokens[j + 1].b, tokens.back().e);
}

std::string ShownText(const STextSpan& t, size_t max)
{
    std::string s(t.b, std::min(static_cast<size_t>(t.e - t.b), max));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    return s;
}

int ParseInt(const STextSpan& t)
{
    const char* p = t.b;
    bool neg = false;
    if (p < t.e && (*p == '+' || *p == '-')) neg = *p++ == '-';
    int64_t v = 0;
    const char* digits = p;
    for (; p < t.e && *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Out of the int range: the conversion fails.
        if (v > static_cast<int64_t>(INT32_MAX) + 1) return 0;
    }
    if (p == digits) return 0;
    if (neg) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return 0;
    return static_cast<int>(v);
}

float ParseFloat(const STextSpan& t)
{
    if (t.b == t.e) return 0.0f;
    float f = 0.0f;
    const auto r = std::from_chars(t.b, t.e, f);
    // The plain decimal forms convert here; signs, hexadecimal forms, ranges
    // and tiny values take the C library's path, the rule the tokenizer
    // follows.
    if (r.ec == std::errc() && (r.ptr == t.e || (*r.ptr != 'x' && *r.ptr != 'X')) && std::isnormal(f))
        return f;
    if (r.ec == std::errc() && f == 0.0f && (r.ptr == t.e || (*r.ptr != 'x' && *r.ptr != 'X'))) {
        // A zero is exact unless a non-zero digit was read.
        bool nonZero = false;
        for (const char* q = t.b; q < r.ptr && !nonZero; ++q) {
            if (*q == 'e' || *q == 'E') break;
            nonZero = *q >= '1' && *q <= '9';
        }
        if (!nonZero) return f; // keeps the sign of -0
    }
    const std::string s(t.b, t.e);
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(s.c_str(), &end);
    if (end == s.c_str() || errno == ERANGE) return 0.0f;
    return v;
}

} // namespace detail
} // namespace VOQ
