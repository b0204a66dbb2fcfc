#include "voq/foundation/Token.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>

#include "voq/foundation/FileStream.h"

namespace VOQ {

namespace {

const char kDefaultDelimit[] = " ,;\r\t\n";

bool AtEnd(int c) { return c == std::char_traits<char>::eof(); }

// The number at the start of s read by a strtof-like parser; 0 with *ok false
// when s does not start with one or it is out of range.
template <class R> R ParseReal(const std::string& s, R (*parse)(const char*, char**), bool* ok)
{
    if (ok) *ok = true;
    const char* p = s.c_str();
    char* end = nullptr;
    errno = 0;
    R v = parse(p, &end);
    if (end == p || errno == ERANGE) {
        if (ok) *ok = false;
        return R(0);
    }
    return v;
}

} // namespace

CToken::CToken() : m_merge(true), m_delimit(kDefaultDelimit) {}

CToken::CToken(const std::string& delimit, bool merge) : m_merge(merge), m_delimit(delimit) {}

void CToken::Clear()
{
    m_lines.clear();
    m_starts.clear();
}

void CToken::SetDelimit(const std::string& delimit)
{
    if (!delimit.empty()) m_delimit = delimit;
}

bool CToken::IsDelimit(char c) const { return m_delimit.find(c) != std::string::npos; }

bool CToken::ValidRow(int row) const { return row >= 0 && row < LineCount(); }

bool CToken::ReadLine(std::istream& is, std::string* line, int* ended)
{
    line->clear();
    *ended = std::char_traits<char>::eof();
    if (AtEnd(is.peek())) return false;
    std::streambuf* sb = is.rdbuf();
    for (;;) {
        const int c = sb->sbumpc();
        if (AtEnd(c)) {
            is.setstate(std::ios_base::eofbit);
            return true;
        }
        if (c == '\n' || c == '\r') {
            *ended = c;
            break;
        }
        line->push_back(static_cast<char>(c));
    }
    if (*ended == '\r' && sb->sgetc() == '\n') sb->sbumpc();
    return true;
}

void CToken::SkipCrAfterLf(std::istream& is, int ended)
{
    if (ended == '\n' && is.rdbuf()->sgetc() == '\r') is.rdbuf()->sbumpc();
}

bool CToken::GetLine(std::istream& is, std::string* line)
{
    int ended = 0;
    if (!ReadLine(is, line, &ended)) return false;
    SkipCrAfterLf(is, ended);
    return true;
}

bool CToken::Open(const wchar_t* path)
{
    std::ifstream fs;
    if (!OpenFileStream(fs, path, std::ios_base::binary)) {
        OutWchar(std::cerr << "[CToken::Open] Failed to open: ", path) << '\n';
        return false;
    }
    Clear();
    std::string line;
    while (GetLine(fs, &line)) AddLine(line);
    return true;
}

void CToken::ParseFile(std::istream& is, const std::string& endMarker)
{
    Clear();
    std::string line;
    if (endMarker.empty()) {
        while (GetLine(is, &line)) AddLine(line);
        return;
    }
    // The marker line's LF is its whole line end: what follows may be binary
    // data that happens to begin with a CR.
    int ended = 0;
    while (ReadLine(is, &line, &ended)) {
        AddLine(line);
        if (line.find(endMarker) != std::string::npos) return;
        SkipCrAfterLf(is, ended);
    }
}

bool CToken::NextLine(std::istream& is)
{
    Clear();
    std::string line;
    if (!GetLine(is, &line)) return false;
    AddLine(line);
    return true;
}

bool CToken::Save(const wchar_t* path) const
{
    std::ofstream fs;
    if (OpenFileStream(fs, path, std::ios_base::binary | std::ios_base::trunc)) {
        for (const std::string& line : m_lines) {
            fs.write(line.data(), static_cast<std::streamsize>(line.size()));
            fs.put('\n');
        }
        fs.flush();
        bool ok = fs.good();
        fs.close();
        if (ok && !fs.fail()) return true;
        // Only a file we wrote is removed, never a device that refused the data.
        std::string narrow;
        std::error_code ec;
        if (WcharToUtf8(path, &narrow) && std::filesystem::is_regular_file(narrow, ec))
            std::filesystem::remove(narrow, ec);
    }
    OutWchar(std::cerr << "[CToken::Save] Failed to save: ", path) << '\n';
    return false;
}

void CToken::SetString(const std::string& text)
{
    Clear();
    AddString(text);
}

void CToken::AddString(const std::string& text)
{
    std::istringstream is(text);
    std::string line;
    while (GetLine(is, &line)) AddLine(line);
}

void CToken::AddLine(const std::string& line)
{
    std::vector<int> starts;
    ParseOneLine(line, &starts);
    m_lines.push_back(line);
    m_starts.push_back(std::move(starts));
}

bool CToken::InsertLine(int row, const std::string& line)
{
    if (row < 0 || row > LineCount()) return false;
    std::vector<int> starts;
    ParseOneLine(line, &starts);
    m_lines.insert(m_lines.begin() + row, line);
    m_starts.insert(m_starts.begin() + row, std::move(starts));
    return true;
}

bool CToken::ReplaceLine(int row, const std::string& line)
{
    if (!ValidRow(row)) return false;
    m_lines[row] = line;
    ParseOneLine(line, &m_starts[row]);
    return true;
}

bool CToken::RemoveLine(int row)
{
    if (!ValidRow(row)) return false;
    m_lines.erase(m_lines.begin() + row);
    m_starts.erase(m_starts.begin() + row);
    return true;
}

void CToken::ParseOneLine(const std::string& line, std::vector<int>* starts) const
{
    starts->clear();
    // Offsets are 32-bit: bytes past INT_MAX start no token.
    const size_t n = std::min<size_t>(line.size(), static_cast<size_t>(INT_MAX));
    if (m_merge) {
        size_t e = 0;
        for (;;) {
            while (e < n && IsDelimit(line[e])) ++e;
            if (e >= n) return;
            starts->push_back(static_cast<int>(e));
            while (e < n && !IsDelimit(line[e])) ++e;
            if (e >= n) return;
        }
    }
    if (n == 0) return;
    starts->push_back(0);
    for (size_t k = 1; k < n; ++k)
        if (IsDelimit(line[k - 1])) starts->push_back(static_cast<int>(k));
}

int CToken::TokenCount(int row) const { return ValidRow(row) ? static_cast<int>(m_starts[row].size()) : 0; }

std::string CToken::GetTokensFromTo(int row, int a, int b) const
{
    if (!ValidRow(row)) return std::string();
    const std::vector<int>& st = m_starts[row];
    const int n = static_cast<int>(st.size());
    if (b >= n) b = n - 1;
    if (a < 0) a = 0;
    if (a > b) return std::string();
    const std::string& line = m_lines[row];
    size_t end = st[b];
    while (end < line.size() && !IsDelimit(line[end])) ++end;
    return line.substr(st[a], end - st[a]);
}

std::string CToken::GetToken(int row, int col) const
{
    if (col < 0 || col >= TokenCount(row)) return std::string();
    return GetTokensFromTo(row, col, col);
}

std::string CToken::GetTokens(int row) const { return GetTokensFromTo(row, 0, TokenCount(row) - 1); }

std::string CToken::GetTokensAfter(int row, int col) const
{
    if (col >= INT_MAX) return std::string();
    return GetTokensFromTo(row, col + 1, TokenCount(row) - 1);
}

std::string CToken::GetTokensBefore(int row, int col) const
{
    if (col <= INT_MIN) return std::string();
    return GetTokensFromTo(row, 0, col - 1);
}

int CToken::ToInt(int row, int col, bool* ok) const
{
    if (ok) *ok = true;
    const std::string s = GetToken(row, col);
    const char* p = s.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
        if (ok) *ok = false;
        return 0;
    }
    return static_cast<int>(v);
}

float CToken::ToFloat(int row, int col, bool* ok) const
{
    return ParseReal<float>(
        GetToken(row, col), [](const char* p, char** e) { return std::strtof(p, e); }, ok);
}

double CToken::ToDouble(int row, int col, bool* ok) const
{
    return ParseReal<double>(
        GetToken(row, col), [](const char* p, char** e) { return std::strtod(p, e); }, ok);
}

bool CToken::AddToken(int row, const std::string& text)
{
    if (!ValidRow(row)) return false;
    std::vector<int> t;
    ParseOneLine(text, &t);
    if (t.empty()) return true;
    std::vector<int>& st = m_starts[row];
    std::string& line = m_lines[row];
    if (st.empty()) {
        line = text;
        st = std::move(t);
        return true;
    }
    // With no delimiter set there is no joiner; a blank keeps the tokens apart
    // for a reader with the default set.
    const char joiner = m_delimit.empty() ? ' ' : m_delimit[0];
    const long long base = static_cast<long long>(line.size()) + 1;
    line.push_back(joiner);
    line += text;
    for (int s : t) {
        if (base + s > INT_MAX) break;
        st.push_back(static_cast<int>(base + s));
    }
    return true;
}

bool CToken::AddToken(const std::string& text)
{
    if (m_lines.empty()) AddLine(std::string());
    return AddToken(LineCount() - 1, text);
}

namespace {

std::string FormatInt(int value) { return std::to_string(value); }

std::string FormatDouble(double value)
{
    // "%.10g" independent of the C locale's decimal separator.
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(10);
    os << value;
    return os.str();
}

} // namespace

bool CToken::AddToken(int row, int value) { return AddToken(row, FormatInt(value)); }

bool CToken::AddToken(int value) { return AddToken(FormatInt(value)); }

bool CToken::AddToken(int row, double value) { return AddToken(row, FormatDouble(value)); }

bool CToken::AddToken(double value) { return AddToken(FormatDouble(value)); }

int CToken::FindInLine(int row, const std::string& text, int firstCol) const
{
    if (!ValidRow(row) || text.empty()) return -1;
    const int n = TokenCount(row);
    for (int c = firstCol < 0 ? 0 : firstCol; c < n; ++c)
        if (GetToken(row, c) == text) return c;
    return -1;
}

int CToken::FindInColumn(int col, const std::string& text, int firstRow) const
{
    if (col < 0 || text.empty() || firstRow >= LineCount()) return -1;
    for (int r = firstRow < 0 ? 0 : firstRow; r < LineCount(); ++r)
        if (col < TokenCount(r) && GetToken(r, col) == text) return r;
    return -1;
}

} // namespace VOQ
