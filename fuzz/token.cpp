// Fuzz target: the token reader CToken, through Open (a file, default
// delimiters, merging on) and through ParseFile on a stream (delimiters
// ",;" with merging off, and with an end marker).
//
// The bytes are split a second time here by the documented rules (line
// ends LF, CR, CRLF, LFCR; merged tokens are runs of non-delimiters; unmerged
// tokens start at the line's start and after every delimiter but a last
// byte) and every line and token the reader holds must agree with that.
// Reading the file takes no block much larger than the file needs (checked
// where the sanitizer allocator counts).
#include "voq/foundation/Token.h"

#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "tests/support/AllocWatch.h"

namespace {

struct SLine {
    std::string text;
    size_t end; // offset just after the line's own line end
    char ended; // '\n', '\r' or 0 at the end of the bytes
};

// Lines at LF, CR, CRLF, LFCR; no line after a final line end.
std::vector<SLine> Lines(const std::string& s)
{
    std::vector<SLine> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i;
        while (j < s.size() && s[j] != '\n' && s[j] != '\r') ++j;
        SLine l{s.substr(i, j - i), j, 0};
        if (j < s.size()) {
            l.ended = s[j];
            l.end = j + 1;
            const char pair = s[j] == '\n' ? '\r' : '\n';
            if (l.end < s.size() && s[l.end] == pair) ++l.end;
        }
        out.push_back(l);
        i = l.end;
    }
    return out;
}

std::vector<std::string> Tokens(const std::string& line, const std::string& delimit, bool merge)
{
    auto delim = [&](char c) { return delimit.find(c) != std::string::npos; };
    std::vector<std::string> out;
    if (merge) {
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && delim(line[i])) ++i;
            if (i >= line.size()) break;
            size_t j = i;
            while (j < line.size() && !delim(line[j])) ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
        return out;
    }
    if (line.empty()) return out;
    for (size_t start = 0; start < line.size();) {
        size_t j = start;
        while (j < line.size() && !delim(line[j])) ++j;
        out.push_back(line.substr(start, j - start));
        if (j + 1 >= line.size()) break; // a delimiter as last byte starts nothing
        start = j + 1;
    }
    return out;
}

void Compare(const VOQ::CToken& t, const std::vector<SLine>& lines, size_t count, const std::string& delimit,
             bool merge)
{
    FUZZ_CHECK(t.LineCount() == static_cast<int>(count));
    for (size_t r = 0; r < count; ++r) {
        const int row = static_cast<int>(r);
        const std::vector<std::string> want = Tokens(lines[r].text, delimit, merge);
        FUZZ_CHECK(t.TokenCount(row) == static_cast<int>(want.size()));
        for (size_t c = 0; c < want.size(); ++c) FUZZ_CHECK(t.GetToken(row, static_cast<int>(c)) == want[c]);
        if (merge) {
            // All tokens: from the first token's start to the last one's end.
            std::string all;
            if (!want.empty()) {
                const std::string& l = lines[r].text;
                const size_t a = l.find(want.front());
                size_t b = l.size();
                while (b > 0 && delimit.find(l[b - 1]) != std::string::npos) --b;
                all = l.substr(a, b - a);
            }
            FUZZ_CHECK(t.GetTokens(row) == all);
        }
    }
    FUZZ_CHECK(t.TokenCount(static_cast<int>(count)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<SLine> lines = Lines(bytes);

    // A file, the default reader.
    {
        VOQ::CToken t;
        t.AddLine("held before");
        const std::wstring path = fuzz::InputFile("token", data, size);
        bool opened = false;
        const alloc_watch::SResult used = alloc_watch::Watch([&] { opened = t.Open(path); });
        FUZZ_CHECK(opened);
        // No block larger than the file's own records need (a line record,
        // 24 bytes, for each byte at most) and the stream's small buffers.
        if (alloc_watch::Available()) FUZZ_CHECK(used.largest <= 64 * 1024 + 24 * static_cast<int64_t>(size));
        Compare(t, lines, lines.size(), std::string(" ,;\r\t\n"), true);
    }
    // A stream, unmerged delimiters.
    {
        VOQ::CToken t(",;", false);
        std::istringstream is(bytes);
        t.ParseFile(is);
        Compare(t, lines, lines.size(), ",;", false);
    }
    // A stream up to the first line holding the marker, which leaves the
    // stream right after that line's own line end (a CR after its LF stays).
    {
        const std::string marker = "END";
        size_t stop = lines.size(), after = bytes.size();
        for (size_t r = 0; r < lines.size(); ++r) {
            if (lines[r].text.find(marker) != std::string::npos) {
                stop = r + 1;
                after = lines[r].end;
                if (lines[r].ended == '\n' && bytes[after - 1] == '\r') --after;
                break;
            }
        }
        VOQ::CToken t;
        std::istringstream is(bytes);
        t.ParseFile(is, marker);
        Compare(t, lines, stop, std::string(" ,;\r\t\n"), true);
        is.clear();
        const std::string rest((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
        FUZZ_CHECK(rest == bytes.substr(after));
    }
    return 0;
}
