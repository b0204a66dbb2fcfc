// CToken: the line-and-token reader and writer behind every text format.
//
// A text (file, open stream or string) is split into lines at LF, CR, CRLF or
// LFCR (each pair is one line end; line ends are not part of the line), and
// every line into tokens at a set of delimiter bytes:
//  - merging on: a token is a maximal run of non-delimiters; no token is empty;
//  - merging off: every single delimiter starts a new token (so "a,,b" gives
//    a, empty, b), except a delimiter that is the last byte of its line.
// Token starts are computed once when a line is stored. Lines are byte
// strings compared byte-wise; there is no quoting, escaping or comment syntax.
//
// Rows and columns are 0-based. Out-of-range rows and columns never fail
// loudly: texts are empty, counts 0, finds -1, edits false, conversions 0
// with the ok flag false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace VOQ {

class CToken {
public:
    // Merging on; delimiters blank, comma, semicolon, CR, tab, LF (the joiner
    // that AddToken puts between tokens is the first one, a blank).
    CToken();
    // The delimiter set is stored unchanged, even when empty.
    CToken(const std::string& delimit, bool merge);

    // Removes all lines; keeps the delimiter set and the merge flag.
    void Clear();
    // Replaces the delimiter set unless delimit is empty. Lines already held
    // keep their token starts.
    void SetDelimit(const std::string& delimit);

    // Reads one line from is into *line, without its line end (LF, CR, CRLF,
    // LFCR). False when the stream is at its end before any byte.
    static bool GetLine(std::istream& is, std::string* line);

    // Reads the whole file at path. On failure prints
    // "[CToken::Open] Failed to open: <path>" and returns false, keeping the
    // lines held before.
    bool Open(const wchar_t* path);
    bool Open(const std::wstring& path) { return Open(path.c_str()); }
    // Removes all lines and reads lines from the stream's current position.
    // With a non-empty endMarker it stops after storing the first line that
    // contains it; the stream is then left right after that line's own line
    // end (LF, CR or CRLF; a CR after its LF is not consumed, since binary
    // data may start there). Otherwise it reads to the end of the stream.
    void ParseFile(std::istream& is, const std::string& endMarker = std::string());
    // Removes all lines, then reads and stores one line. False at the end of
    // the stream (the reader is then empty).
    bool NextLine(std::istream& is);
    // Writes every line followed by LF to the file at path (created or
    // truncated; no lines give an empty file). On failure prints
    // "[CToken::Save] Failed to save: <path>", removes a partial file and
    // returns false.
    bool Save(const wchar_t* path) const;
    bool Save(const std::wstring& path) const { return Save(path.c_str()); }

    // Removes all lines, then AddString(text).
    void SetString(const std::string& text);
    // Splits text into lines as GetLine splits a stream and appends each.
    void AddString(const std::string& text);
    // Appends the line unchanged (line-end bytes inside it stay in it).
    void AddLine(const std::string& line);
    // Inserts before row (0..LineCount(), LineCount() appends). False when the
    // row lies outside that range.
    bool InsertLine(int row, const std::string& line);
    // Replaces the line of the row and parses it again. False out of range.
    bool ReplaceLine(int row, const std::string& line);
    // Removes the row. False out of range.
    bool RemoveLine(int row);
    // Fills *starts (cleared first) with the token starts of line under the
    // current delimiter set and merge flag.
    void ParseOneLine(const std::string& line, std::vector<int>* starts) const;

    int LineCount() const { return static_cast<int>(m_lines.size()); }
    // Number of tokens of the row; 0 when the row is out of range.
    int TokenCount(int row) const;

    // Text of the row from the start of token a to the end of token b, the
    // delimiters between them included. b is clamped to the last token and a
    // negative a to 0; empty when the row is out of range or a > b.
    std::string GetTokensFromTo(int row, int a, int b) const;
    // The token at (row, col); empty when out of range.
    std::string GetToken(int row, int col) const;
    // All tokens of the row (without leading and trailing delimiters when
    // merging is on).
    std::string GetTokens(int row) const;
    // Tokens col + 1 to the last.
    std::string GetTokensAfter(int row, int col) const;
    // Tokens 0 to col - 1.
    std::string GetTokensBefore(int row, int col) const;

    // The token converted as by the C library (leading blanks skipped, sign,
    // longest valid prefix: "12abc" gives 12). When nothing converts or the
    // value is out of the type's range, the result is 0 and *ok false;
    // otherwise *ok is true. ok may be null. Decimal separator ".".
    int ToInt(int row, int col, bool* ok = nullptr) const;
    float ToFloat(int row, int col, bool* ok = nullptr) const;
    double ToDouble(int row, int col, bool* ok = nullptr) const;

    // Appends the tokens of text to the row, joined by the joiner; a row
    // without tokens takes the text as its whole content. Text without tokens
    // changes nothing (true). False when the row is out of range.
    bool AddToken(int row, const std::string& text);
    // The same on the last row; appends an empty line first when there is none.
    bool AddToken(const std::string& text);
    // Numbers are written as "%d" and "%.10g" with "." as decimal separator;
    // a double that ten digits would not give back takes as many more as it
    // needs (at most 17), so ToDouble reads the same value.
    bool AddToken(int row, int value);
    bool AddToken(int value);
    bool AddToken(int row, double value);
    bool AddToken(double value);

    // First column from firstCol on (negative counts as 0) whose token equals
    // text exactly; -1 when none, the row is out of range or text is empty.
    int FindInLine(int row, const std::string& text, int firstCol = 0) const;
    // First row from firstRow on (negative counts as 0) that has the column
    // and whose token there equals text; rows too short are skipped. -1 when
    // none, col < 0, firstRow >= LineCount() or text is empty.
    int FindInColumn(int col, const std::string& text, int firstRow = 0) const;

private:
    // Every line is one record: its bytes lie in m_text, its token starts in
    // m_starts (one 16-bit entry a start on a line shorter than 64 KiB, two
    // on a longer one, so the store stays near the text's own size). Edits
    // append the new version and leave the old bytes behind until they
    // outweigh the live ones; the store is then packed again.
    struct Line {
        std::uint64_t text;
        std::uint64_t starts;
        std::uint32_t size;  // kLongLine: the length leads the starts
        std::uint32_t count; // tokens
    };
    static constexpr std::uint32_t kLongLine = 0xFFFFFFFFu;

    bool IsDelimit(char c) const { return m_isDelimit[static_cast<unsigned char>(c)]; }
    bool ValidRow(int row) const;
    void SetTable();
    std::size_t LineSize(const Line& l) const;
    const char* LineText(const Line& l) const { return m_text.data() + l.text; }
    int Start(const Line& l, std::size_t i) const;
    std::size_t StartUnits(const Line& l) const;
    // Appends a record of the bytes and their starts (from the current
    // delimiter set, or the given ones) to the store.
    Line Store(const char* p, std::size_t n);
    Line StoreWithStarts(const char* p, std::size_t n, const std::vector<int>& starts);
    void StartsOf(const char* p, std::size_t n, std::vector<int>* starts) const;
    void Drop(const Line& l);
    void PackIfSparse();
    // Reads a line pairing CRLF only; *ended receives the byte that ended it
    // (LF, CR) or EOF.
    static bool ReadLine(std::istream& is, std::string* line, int* ended);
    static void SkipCrAfterLf(std::istream& is, int ended);

    bool m_merge;
    std::string m_delimit;
    bool m_isDelimit[256];
    std::string m_text;
    std::vector<std::uint16_t> m_starts;
    std::vector<Line> m_lines;
    // Bytes of m_text and entries of m_starts no line refers to any more.
    std::uint64_t m_deadText = 0;
    std::uint64_t m_deadStarts = 0;
};

} // namespace VOQ
