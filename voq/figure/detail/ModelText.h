// Line and number scanning shared by the text model readers (OBJ, MTL, PLY,
// VRML). Lines are read in blocks; tokens are spans into the line, so a
// reader parses a line without building a string per token.
//
// Tokens follow the default delimiters of CToken (blank, comma, semicolon,
// CR, tab, LF; runs merged) and numbers its conversions (ToInt, ToFloat):
// the longest leading number, 0 when there is none or it is out of range.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace VOQ {
namespace detail {

struct STextSpan {
    const char* b;
    const char* e;
    bool Is(const char* word) const;
    bool Empty() const { return b == e; }
    std::string Str() const { return std::string(b, e); }
};

// Reads lines from a stream in blocks. A line ends at LF or CR; with
// pairLineEnds an LF followed by CR and a CR followed by LF count as one
// line end, as CToken splits lines.
class CLineReader {
public:
    CLineReader(std::istream& is, bool pairLineEnds);
    // The next line without its line end; false at the end of the stream.
    // The span stays valid until the next call.
    bool Next(STextSpan* line);

private:
    bool Fill();

    std::istream& m_is;
    bool m_pair;
    std::vector<char> m_buf;
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_eof = false;
};

// Splits the line into tokens at the default delimiters; *out cleared first.
void SplitTokens(const STextSpan& line, std::vector<STextSpan>* out);
// The text from the start of token j + 1 to the end of the last token.
std::string TokensAfter(const std::vector<STextSpan>& tokens, size_t j);

// Text from a file for a message: at most max bytes, anything unprintable as
// "?".
std::string ShownText(const STextSpan& t, size_t max = 32);

int ParseInt(const STextSpan& t);
float ParseFloat(const STextSpan& t);

} // namespace detail
} // namespace VOQ
