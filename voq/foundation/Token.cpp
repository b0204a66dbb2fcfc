/*
 * Holds every line of a text in one shared byte string, with each line's token start offsets in
 * one shared vector of 16-bit units; each row is a Line record of offsets into both. Store and
 * StoreWithStarts append records, Drop trims or writes off a record that an edit replaces, and
 * PackIfSparse rebuilds both stores in row order once dead data outweighs live data. Open splits a
 * file block by block. ParseFile, NextLine and AddString go line by line through ReadLine and
 * GetLine. The getters read a start through Start and run on to the next delimiter to find where a
 * token ends.
 */
#include "voq/foundation/Token.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/NumberText.h"

namespace VOQ {

namespace {

// The first byte, a blank, is the joiner that AddToken puts between tokens.
const char kDefaultDelimit[] = " ,;\r\t\n";

// The eof value lies outside the range of unsigned char, so no byte that sbumpc returns can match
// it.
bool AtEnd(int c) { return c == std::char_traits<char>::eof(); }

// The number at the start of s read by a strtof-like parser; 0 with *ok false
// when s does not start with one or it is out of range.
template <class R> R ParseReal(const std::string& s, R (*parse)(const char*, char**), bool* ok)
{
    if (ok) *ok = true;
    const char* p = s.c_str();
    char* end = nullptr;
    // strtof and strtod set errno only on a range error, so it is cleared first. An end equal to p
    // means nothing converted.
    errno = 0;
    R v = parse(p, &end);
    if (end == p || errno == ERANGE) {
        if (ok) *ok = false;
        return R(0);
    }
    return v;
}

} // namespace

// SetTable runs in the body, after m_delimit holds its value.
CToken::CToken() : m_merge(true), m_delimit(kDefaultDelimit) { SetTable(); }

CToken::CToken(const std::string& delimit, bool merge) : m_merge(merge), m_delimit(delimit) { SetTable(); }

void CToken::SetTable()
{
    // Cleared first, so bytes of a replaced delimiter set lose their flag.
    std::fill(std::begin(m_isDelimit), std::end(m_isDelimit), false);
    // The cast maps bytes above 127 to the indices 128 to 255 instead of negative ones.
    for (char c : m_delimit) m_isDelimit[static_cast<unsigned char>(c)] = true;
}

void CToken::Clear()
{
    m_lines.clear();
    m_text.clear();
    m_starts.clear();
    // The dead counters measure the stores just emptied, so they must go back to zero with them.
    m_deadText = 0;
    m_deadStarts = 0;
}

void CToken::SetDelimit(const std::string& delimit)
{
    // Only the constructor can install an empty delimiter set.
    if (delimit.empty()) return;
    m_delimit = delimit;
    SetTable();
}

bool CToken::ValidRow(int row) const { return row >= 0 && row < LineCount(); }

std::size_t CToken::LineSize(const Line& l) const
{
    // Only lines of 0xFFFFFFFF bytes or more keep their length in m_starts.
    if (l.size != kLongLine) return l.size;
    std::uint64_t n = 0;
    // The length sits in four units, low unit first: 0x100000005 is stored as 5, 0, 1, 0, and the
    // loop reads units 3 down to 0 to rebuild it.
    for (int k = 3; k >= 0; --k) n = (n << 16) | m_starts[l.starts + k];
    return static_cast<std::size_t>(n);
}

int CToken::Start(const Line& l, std::size_t i) const
{
    // Below 64 KiB one unit holds a start. Above, two units hold it, low half first, so 70000
    // (0x11170) is stored as 0x1170, 0x0001, after the four length units of a long line.
    if (l.size < 0x10000u) return m_starts[l.starts + i];
    const std::size_t at = l.starts + (l.size == kLongLine ? 4 : 0) + 2 * i;
    return static_cast<int>(static_cast<std::uint32_t>(m_starts[at]) |
                            (static_cast<std::uint32_t>(m_starts[at + 1]) << 16));
}

std::size_t CToken::StartUnits(const Line& l) const
{
    if (l.size < 0x10000u) return l.count;
    return (l.size == kLongLine ? 4 : 0) + 2 * static_cast<std::size_t>(l.count);
}

void CToken::StartsOf(const char* p, std::size_t size, std::vector<int>* starts) const
{
    starts->clear();
    // Offsets are 32-bit: bytes past INT_MAX start no token.
    const std::size_t n = std::min<std::size_t>(size, static_cast<std::size_t>(INT_MAX));
    // With merging on, the loop skips a run of delimiters, records a start, then skips the token.
    // " a,,b" with blank and comma gives starts 1 and 4.
    if (m_merge) {
        std::size_t e = 0;
        for (;;) {
            while (e < n && IsDelimit(p[e])) ++e;
            if (e >= n) return;
            starts->push_back(static_cast<int>(e));
            while (e < n && !IsDelimit(p[e])) ++e;
            if (e >= n) return;
        }
    }
    // An empty line has no token, even with merging off.
    if (n == 0) return;
    starts->push_back(0);
    // k stops before n, so a delimiter in the last byte starts no token: "a,,b" gives 0, 2, 3,
    // while "a," gives only 0.
    for (std::size_t k = 1; k < n; ++k)
        if (IsDelimit(p[k - 1])) starts->push_back(static_cast<int>(k));
}

CToken::Line CToken::StoreWithStarts(const char* p, std::size_t n, const std::vector<int>& starts)
{
    Line l;
    l.text = m_text.size();
    l.starts = m_starts.size();
    // From 64 KiB up, each start takes two units. Only at 0xFFFFFFFF bytes does size become the
    // marker, and the real length goes into the starts.
    l.size = n >= kLongLine ? kLongLine : static_cast<std::uint32_t>(n);
    l.count = static_cast<std::uint32_t>(starts.size());
    m_text.append(p, n);
    if (l.size == kLongLine)
        for (int k = 0; k < 4; ++k)
            m_starts.push_back(static_cast<std::uint16_t>(static_cast<std::uint64_t>(n) >> (16 * k)));
    // Starts must be sorted and below n. On a short line they then fit one unit, which is why only
    // the low half is written there.
    for (int s : starts) {
        const auto u = static_cast<std::uint32_t>(s);
        m_starts.push_back(static_cast<std::uint16_t>(u & 0xFFFFu));
        if (l.size >= 0x10000u) m_starts.push_back(static_cast<std::uint16_t>(u >> 16));
    }
    return l;
}

CToken::Line CToken::Store(const char* p, std::size_t n)
{
    // Short lines, the common case, are split straight into the store.
    if (n < 0x10000u) {
        // Same splitting rules as StartsOf, but the 16-bit starts are pushed straight into
        // m_starts, without a temporary vector. Every offset is below n < 0x10000, so it fits.
        Line l;
        l.text = m_text.size();
        l.starts = m_starts.size();
        l.size = static_cast<std::uint32_t>(n);
        m_text.append(p, n);
        // Taken after the append, because the append may reallocate m_text.
        const char* q = m_text.data() + l.text;
        if (m_merge) {
            std::size_t e = 0;
            for (;;) {
                while (e < n && IsDelimit(q[e])) ++e;
                if (e >= n) break;
                m_starts.push_back(static_cast<std::uint16_t>(e));
                while (e < n && !IsDelimit(q[e])) ++e;
                if (e >= n) break;
            }
        } else if (n > 0) {
            m_starts.push_back(0);
            for (std::size_t k = 1; k < n; ++k)
                if (IsDelimit(q[k - 1])) m_starts.push_back(static_cast<std::uint16_t>(k));
        }
        // In the one-unit form, the units pushed equal the tokens found.
        l.count = static_cast<std::uint32_t>(m_starts.size() - l.starts);
        return l;
    }
    // Lines of 64 KiB or more need 32-bit starts, so they go through StartsOf and StoreWithStarts.
    std::vector<int> starts;
    StartsOf(p, n, &starts);
    return StoreWithStarts(p, n, starts);
}

void CToken::Drop(const Line& l)
{
    // Drop must run before the caller overwrites or erases the record, since it reads the record's
    // offsets and sizes.
    const std::size_t n = LineSize(l), u = StartUnits(l);
    // A record at the end of the store is simply cut off.
    if (l.text + n == m_text.size())
        m_text.resize(l.text);
    else
        m_deadText += n;
    // Each store is checked on its own. Only a record at the tail of that store gives its space
    // back at once.
    if (l.starts + u == m_starts.size())
        m_starts.resize(l.starts);
    else
        m_deadStarts += u;
}

void CToken::PackIfSparse()
{
    const std::uint64_t slack = 1 << 16;
    // Packing starts when either store's dead part exceeds half its size plus 64 Ki. For example,
    // 600,000 dead bytes in a 1,000,000-byte m_text exceeds 565,536. The slack keeps small stores
    // from being repacked on every edit.
    if (m_deadText <= m_text.size() / 2 + slack && m_deadStarts <= m_starts.size() / 2 + slack) return;
    std::string text;
    std::vector<std::uint16_t> starts;
    text.reserve(m_text.size() - m_deadText);
    starts.reserve(m_starts.size() - m_deadStarts);
    // Copying in m_lines order leaves out every record no row refers to, and lays the records out
    // in row order with rewritten offsets.
    for (Line& l : m_lines) {
        const std::size_t n = LineSize(l), u = StartUnits(l);
        const std::uint64_t t = text.size(), s = starts.size();
        text.append(m_text, l.text, n);
        starts.insert(starts.end(), m_starts.begin() + static_cast<std::ptrdiff_t>(l.starts),
                      m_starts.begin() + static_cast<std::ptrdiff_t>(l.starts + u));
        l.text = t;
        l.starts = s;
    }
    m_text.swap(text);
    m_starts.swap(starts);
    m_deadText = 0;
    m_deadStarts = 0;
}

bool CToken::ReadLine(std::istream& is, std::string* line, int* ended)
{
    line->clear();
    *ended = std::char_traits<char>::eof();
    // A stream already at its end gives false with an empty line. A last line without a line end
    // still gives true.
    if (AtEnd(is.peek())) return false;
    std::streambuf* sb = is.rdbuf();
    for (;;) {
        // Bytes are taken from the stream buffer directly, one at a time.
        const int c = sb->sbumpc();
        if (AtEnd(c)) {
            // sbumpc bypasses the stream's state, so eofbit is set here to let callers see the
            // end.
            is.setstate(std::ios_base::eofbit);
            return true;
        }
        if (c == '\n' || c == '\r') {
            *ended = c;
            break;
        }
        line->push_back(static_cast<char>(c));
    }
    // Only CRLF is paired here. LFCR is left to SkipCrAfterLf, so that ParseFile can leave the CR
    // after a marker line unread.
    if (*ended == '\r' && sb->sgetc() == '\n') sb->sbumpc();
    return true;
}

void CToken::SkipCrAfterLf(std::istream& is, int ended)
{
    // sgetc looks at the next byte without taking it, so a byte other than CR stays in the stream.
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
    // Cleared only after the open succeeds, so a failed open keeps the lines held before.
    Clear();
    // The file is read in large blocks and split in place; each line's bytes
    // go once into the store. A line end's second byte (LF after CR, CR after
    // LF) may arrive in the next block, so the byte to skip is carried over.
    // A file smaller than a block is read in one block of its own size, so
    // that reading many small files does not take and clear 1 MiB each.
    const std::size_t kBlock = static_cast<std::size_t>(1) << 20;
    fs.seekg(0, std::ios_base::end);
    const std::streamoff length = fs.tellg();
    // If tellg failed it returns -1 and sets failbit. clear lets the seek work, and the negative
    // length selects a full 1 MiB block.
    fs.clear();
    fs.seekg(0);
    // A 300-byte file gets a 300-byte block and a 5 MiB file a 1 MiB one. An empty file still gets
    // one byte, so the buffer is never of size zero.
    const std::size_t blockSize = length >= 0 && static_cast<std::uint64_t>(length) < kBlock
                                      ? std::max<std::size_t>(length, 1)
                                      : kBlock;
    std::vector<char> block(blockSize);
    // A first pass counts the line-end bytes, so the line records are taken
    // once, at their final size; copying them while they grow costs more
    // than reading the file twice. Reserved but unused capacity costs no
    // memory until it is written.
    std::uint64_t ends = 0, bytes = 0;
    for (;;) {
        fs.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(fs.gcount());
        if (got == 0) break;
        bytes += got;
        // CRLF counts twice, and 1 is added later for a last line without a line end, so ends + 1
        // can only overestimate the line count.
        ends += static_cast<std::uint64_t>(std::count(block.data(), block.data() + got, '\n'));
        ends += static_cast<std::uint64_t>(std::count(block.data(), block.data() + got, '\r'));
    }
    fs.clear();
    fs.seekg(0);
    try {
        // bytes / 2 is only an estimate of the start units.
        m_lines.reserve(static_cast<std::size_t>(ends + 1));
        m_text.reserve(static_cast<std::size_t>(bytes));
        m_starts.reserve(static_cast<std::size_t>(bytes / 2));
    } catch (const std::exception&) {
        // Only a hint: the store grows as it needs.
    }
    std::string pending; // bytes of a line begun in an earlier block
    bool inLine = false; // a line has begun (pending may still be empty)
    int skip = 0;        // the byte that, coming next, belongs to the last line end
    for (;;) {
        fs.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::size_t got = static_cast<std::size_t>(fs.gcount());
        if (got == 0) break;
        const char* p = block.data();
        const char* end = p + got;
        // Completes a pair whose first byte ended the previous block.
        if (skip != 0) {
            if (*p == skip) ++p;
            skip = 0;
        }
        while (p < end) {
            const char* q = p;
            while (q < end && *q != '\n' && *q != '\r') ++q;
            // No line end in the rest of the block, so the bytes wait in pending for the next
            // block.
            if (q == end) {
                pending.append(p, static_cast<std::size_t>(q - p));
                inLine = true;
                break;
            }
            // A line split across blocks is joined in pending first. A line wholly inside the
            // block is stored straight from the block.
            if (inLine) {
                pending.append(p, static_cast<std::size_t>(q - p));
                m_lines.push_back(Store(pending.data(), pending.size()));
                pending.clear();
                inLine = false;
            } else {
                m_lines.push_back(Store(p, static_cast<std::size_t>(q - p)));
            }
            // Either end byte pairs with the other. "a\r\n\r\nb" gives "a", "", "b", as GetLine
            // does.
            const int other = *q == '\n' ? '\r' : '\n';
            p = q + 1;
            // The line end is the block's last byte, so its partner, if any, can only be the first
            // byte of the next block.
            if (p == end)
                skip = other;
            else if (*p == other)
                ++p;
        }
    }
    // Reached only when the file ends without a line end. A file that ends with one gets no empty
    // last line.
    if (inLine) m_lines.push_back(Store(pending.data(), pending.size()));
    return true;
}

void CToken::ParseFile(std::istream& is, const std::string& endMarker)
{
    Clear();
    std::string line;
    // Without a marker, GetLine pairs both CRLF and LFCR.
    if (endMarker.empty()) {
        while (GetLine(is, &line)) AddLine(line);
        return;
    }
    // The marker line's LF is its whole line end: what follows may be binary
    // data that happens to begin with a CR.
    int ended = 0;
    while (ReadLine(is, &line, &ended)) {
        AddLine(line);
        // find matches the marker anywhere in the line, not just the whole line. Returning before
        // SkipCrAfterLf leaves a following CR unread.
        if (line.find(endMarker) != std::string::npos) return;
        SkipCrAfterLf(is, ended);
    }
}

bool CToken::NextLine(std::istream& is)
{
    // Cleared before reading, so at the end of the stream the reader is left empty.
    Clear();
    std::string line;
    if (!GetLine(is, &line)) return false;
    AddLine(line);
    return true;
}

bool CToken::Save(const wchar_t* path) const
{
    COutFile fs;
    if (!OpenFileStream(fs, path, std::ios_base::binary | std::ios_base::trunc)) {
        OutWchar(std::cerr << "[CToken::Save] Failed to save: ", path) << '\n';
        return false;
    }
    for (const Line& l : m_lines) {
        fs.write(LineText(l), static_cast<std::streamsize>(LineSize(l)));
        // Every line, the last included, gets an LF. A line that holds CR or LF bytes of its own,
        // which AddLine allows, is written as it is.
        fs.put('\n');
    }
    return FinishFileWrite(fs, path, "[CToken::Save]");
}

void CToken::SetString(const std::string& text)
{
    Clear();
    AddString(text);
}

void CToken::AddString(const std::string& text)
{
    // istringstream comes from the standard sstream library.
    std::istringstream is(text);
    std::string line;
    while (GetLine(is, &line)) AddLine(line);
}

void CToken::AddLine(const std::string& line) { m_lines.push_back(Store(line.data(), line.size())); }

bool CToken::InsertLine(int row, const std::string& line)
{
    if (row < 0 || row > LineCount()) return false;
    // The record is appended at the store's end, whatever the row. Only m_lines keeps row order
    // until a pack.
    const Line l = Store(line.data(), line.size());
    m_lines.insert(m_lines.begin() + row, l);
    return true;
}

bool CToken::ReplaceLine(int row, const std::string& line)
{
    if (!ValidRow(row)) return false;
    // Drop comes before Store, so if this line's record is the tail of both stores, the new
    // version reuses that space.
    Drop(m_lines[row]);
    m_lines[row] = Store(line.data(), line.size());
    PackIfSparse();
    return true;
}

bool CToken::RemoveLine(int row)
{
    if (!ValidRow(row)) return false;
    // Drop comes before erase, while the record can still be read.
    Drop(m_lines[row]);
    m_lines.erase(m_lines.begin() + row);
    PackIfSparse();
    return true;
}

void CToken::ParseOneLine(const std::string& line, std::vector<int>* starts) const
{
    // Uses the same rules as stored lines, but leaves the store untouched.
    StartsOf(line.data(), line.size(), starts);
}

int CToken::TokenCount(int row) const { return ValidRow(row) ? static_cast<int>(m_lines[row].count) : 0; }

std::string CToken::GetTokensFromTo(int row, int a, int b) const
{
    if (!ValidRow(row)) return std::string();
    const Line& l = m_lines[row];
    const int n = static_cast<int>(l.count);
    // With no tokens b becomes -1, so a > b gives an empty result.
    if (b >= n) b = n - 1;
    if (a < 0) a = 0;
    if (a > b) return std::string();
    const char* line = LineText(l);
    const std::size_t size = LineSize(l);
    const std::size_t from = static_cast<std::size_t>(Start(l, static_cast<std::size_t>(a)));
    // A token ends at the next delimiter after its start. For "x, y;z" with the default set
    // (starts 0, 3, 5), a = 1 and b = 2 give "y;z". With merging off, an empty token ends where it
    // starts.
    std::size_t end = static_cast<std::size_t>(Start(l, static_cast<std::size_t>(b)));
    while (end < size && !IsDelimit(line[end])) ++end;
    return std::string(line + from, end - from);
}

std::string CToken::GetToken(int row, int col) const
{
    // A negative col is turned away here rather than clamped to 0 by GetTokensFromTo.
    if (col < 0 || col >= TokenCount(row)) return std::string();
    return GetTokensFromTo(row, col, col);
}

std::string CToken::GetTokens(int row) const { return GetTokensFromTo(row, 0, TokenCount(row) - 1); }

std::string CToken::GetTokensAfter(int row, int col) const
{
    // Guards col + 1 against overflow. GetTokensBefore guards col - 1 against underflow in the
    // same way.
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
    // Base 10, so "0x10" converts only its "0": the result is 0 with *ok true.
    long v = std::strtol(p, &end, 10);
    // The int bounds matter where long is wider than int.
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
        if (ok) *ok = false;
        return 0;
    }
    return static_cast<int>(v);
}

float CToken::ToFloat(int row, int col, bool* ok) const
{
    // A lambda without captures converts to the function pointer that ParseReal takes.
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
    // The text is split under the current delimiters and merge flag. With no tokens found, neither
    // text nor starts change.
    ParseOneLine(text, &t);
    if (t.empty()) return true;
    Line& l = m_lines[row];
    // A row without tokens drops all its old bytes, delimiters included, and takes the text as its
    // whole content.
    if (l.count == 0) {
        Drop(l);
        l = StoreWithStarts(text.data(), text.size(), t);
        PackIfSparse();
        return true;
    }
    // With no delimiter set there is no joiner; a blank keeps the tokens apart
    // for a reader with the default set.
    const char joiner = m_delimit.empty() ? ' ' : m_delimit[0];
    const std::size_t size = LineSize(l);
    // The text's starts shift by the old size plus one joiner byte. "a b" (starts 0, 2) plus "c d"
    // gives "a b c d" with starts 0, 2, 4, 6.
    const long long base = static_cast<long long>(size) + 1;
    const std::size_t newSize = size + 1 + text.size();
    std::vector<int> starts;
    // Both sizes must use the same unit form: both one-unit (below 64 KiB), or both two-unit
    // without the length header. Otherwise the old starts would have to be rewritten.
    const bool sameForm = newSize < 0x10000u || (size >= 0x10000u && newSize < kLongLine);
    // The record must be the tail of both stores to grow in place.
    const bool atEnd = l.text + size == m_text.size() && l.starts + StartUnits(l) == m_starts.size();
    if (!(sameForm && atEnd)) starts.reserve(l.count + t.size());
    if (!(sameForm && atEnd))
        for (std::size_t i = 0; i < l.count; ++i) starts.push_back(Start(l, i));
    std::size_t added = 0;
    for (int s : t) {
        // Starts past INT_MAX are left out, as StartsOf leaves them out. added counts only the
        // starts actually written.
        if (base + s > INT_MAX) break;
        const int v = static_cast<int>(base + s);
        if (sameForm && atEnd) {
            const auto u = static_cast<std::uint32_t>(v);
            m_starts.push_back(static_cast<std::uint16_t>(u & 0xFFFFu));
            if (l.size >= 0x10000u) m_starts.push_back(static_cast<std::uint16_t>(u >> 16));
            ++added;
        } else {
            starts.push_back(v);
        }
    }
    if (sameForm && atEnd) {
        // The last record grows in place, so a line built token by token costs
        // no copies of itself.
        m_text.push_back(joiner);
        m_text += text;
        l.size = static_cast<std::uint32_t>(newSize);
        l.count += static_cast<std::uint32_t>(added);
        return true;
    }
    // A copy of the old bytes is taken before Drop, which may cut them off the store.
    std::string line(LineText(l), size);
    line.push_back(joiner);
    line += text;
    Drop(l);
    l = StoreWithStarts(line.data(), line.size(), starts);
    PackIfSparse();
    return true;
}

bool CToken::AddToken(const std::string& text)
{
    // With no rows at all, an empty line is added first, so the tokens go into it as its whole
    // content.
    if (m_lines.empty()) AddLine(std::string());
    return AddToken(LineCount() - 1, text);
}

namespace {

// to_string gives the same digits as "%d".
std::string FormatInt(int value) { return std::to_string(value); }

// "%.10g", with more digits where ten would not read back as the same
// double; "." whatever the locale.
std::string FormatDouble(double value) { return NumberText(value, 10); }

} // namespace

bool CToken::AddToken(int row, int value) { return AddToken(row, FormatInt(value)); }

bool CToken::AddToken(int value) { return AddToken(FormatInt(value)); }

bool CToken::AddToken(int row, double value) { return AddToken(row, FormatDouble(value)); }

bool CToken::AddToken(double value) { return AddToken(FormatDouble(value)); }

int CToken::FindInLine(int row, const std::string& text, int firstCol) const
{
    if (!ValidRow(row) || text.empty()) return -1;
    const int n = TokenCount(row);
    // Each comparison builds the token as a new string, so a search costs one copy per column
    // tried.
    for (int c = firstCol < 0 ? 0 : firstCol; c < n; ++c)
        if (GetToken(row, c) == text) return c;
    return -1;
}

int CToken::FindInColumn(int col, const std::string& text, int firstRow) const
{
    // A firstRow past the end returns at once. A negative one starts at row 0.
    if (col < 0 || text.empty() || firstRow >= LineCount()) return -1;
    for (int r = firstRow < 0 ? 0 : firstRow; r < LineCount(); ++r)
        if (col < TokenCount(r) && GetToken(r, col) == text) return r;
    return -1;
}

} // namespace VOQ
