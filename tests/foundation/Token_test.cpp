/*
 * Exercises CToken, a store of text lines each split into tokens at a chosen set of delimiter
 * characters, where merging makes a run of delimiters one separator and drops empty tokens at the
 * ends. The tests cover line splitting on LF, CR, CRLF and LFCR ends, token access by row and
 * column, line edits, numeric conversion with an ok flag and number formatting for AddToken. They
 * then move to files: Save and Open with wide paths, ParseFile stopping at a marker line, error
 * reports on stderr, and Open's block reader compared with SetString on the same text. A
 * randomized run checks edits against a line-by-line model.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/AllocWatch.h"
#include "voq/foundation/Token.h"

using VOQ::CToken;

namespace {

// Lines as stored: with no delimiters, a line is its own single token.
std::vector<std::string> LinesOf(const std::string& text)
{
    CToken tok("", true);
    tok.SetString(text);
    std::vector<std::string> lines;
    for (int r = 0; r < tok.LineCount(); ++r) lines.push_back(tok.GetToken(r, 0));
    return lines;
}

std::vector<std::string> TokensOf(const std::string& line, bool merge)
{
    CToken tok(" ,;\r\t\n", merge);
    tok.AddLine(line);
    std::vector<std::string> out;
    for (int c = 0; c < tok.TokenCount(0); ++c) out.push_back(tok.GetToken(0, c));
    return out;
}

class TempDir {
public:
    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name plus process id keeps different tests and parallel runs from sharing a
        // directory, and any leftover from an earlier run is removed first.
        path_ = std::filesystem::temp_directory_path() /
                ("voq_token_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // Builds the wide path handed to Save and Open.
    std::wstring File(const std::wstring& name) const { return path_.wstring() + L"/" + name; }
    std::filesystem::path Path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream is(p, std::ios::binary);
    // Reads in binary so the bytes Save wrote are compared unchanged.
    return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

} // namespace

TEST(TokenLines, LineEndsAreLfCrCrlfAndLfcr)
{
    using V = std::vector<std::string>;
    // CR then LF, or LF then CR, counts as one line end, and a third byte starts a new one, so
    // "a\n\n\rb" gives a, an empty line and b. A final line end adds no empty line, and a NUL byte
    // stays in the text.
    const struct {
        std::string text;
        V lines;
    } cases[] = {
        {"a\r\nb\n\rc", {"a", "b", "c"}},
        {"a\n", {"a"}},
        {"a", {"a"}},
        {"", {}},
        {"\r\r", {"", ""}},
        {"\n\n", {"", ""}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\n\rb", {"a", "", "b"}},
        {"a\n\n\rb\r", {"a", "", "b"}},
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinesOf(c.text), c.lines) << "text of " << c.text.size() << " bytes";
}

TEST(TokenLines, GetLineReadsStreamLineByLine)
{
    std::istringstream is("one\r\ntwo\n\rthree");
    std::string line;
    std::vector<std::string> got;
    while (CToken::GetLine(is, &line)) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three"}));
    // At end of input GetLine returns false and leaves the line empty.
    EXPECT_FALSE(CToken::GetLine(is, &line));
    EXPECT_TRUE(line.empty());

    CToken tok;
    std::istringstream two("a b\nc\n");
    // NextLine replaces the held lines with the next line read, so LineCount stays 1; once input
    // runs out, no lines are left.
    ASSERT_TRUE(tok.NextLine(two));
    EXPECT_EQ(tok.LineCount(), 1);
    EXPECT_EQ(tok.GetToken(0, 1), "b");
    ASSERT_TRUE(tok.NextLine(two));
    EXPECT_EQ(tok.GetTokens(0), "c");
    EXPECT_FALSE(tok.NextLine(two));
    EXPECT_EQ(tok.LineCount(), 0);
}

TEST(TokenSplit, MergingOnAndOff)
{
    using V = std::vector<std::string>;
    // Unmerged, each delimiter ends a token, so leading delimiters give empty tokens, yet one
    // trailing delimiter adds nothing: "a," is one token while "a,," is two. Slash is not in this
    // set, so "1//3" stays whole.
    const struct {
        std::string line;
        V merged;
        V unmerged;
    } cases[] = {
        {"a b", {"a", "b"}, {"a", "b"}},
        {"  a  b  ", {"a", "b"}, {"", "", "a", "", "b", ""}},
        {"a,,b", {"a", "b"}, {"a", "", "b"}},
        {"a,", {"a"}, {"a"}},
        {"a,,", {"a"}, {"a", ""}},
        {",a", {"a"}, {"", "a"}},
        {",", {}, {""}},
        {"", {}, {}},
        {"1//3", {"1//3"}, {"1//3"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TokensOf(c.line, true), c.merged) << "[" << c.line << "]";
        EXPECT_EQ(TokensOf(c.line, false), c.unmerged) << "[" << c.line << "]";
    }

    // With slash as the only delimiter and no merging, the doubled slash gives an empty middle
    // token.
    CToken obj("/", false);
    obj.AddLine("1//3");
    ASSERT_EQ(obj.TokenCount(0), 3);
    EXPECT_EQ(obj.GetToken(0, 0), "1");
    EXPECT_EQ(obj.GetToken(0, 1), "");
    EXPECT_EQ(obj.GetToken(0, 2), "3");
}

TEST(TokenSplit, DelimiterSetChanges)
{
    CToken tok;
    tok.AddLine("a/b c");
    tok.SetDelimit(""); // keeps the old set
    tok.AddLine("d/e f");
    EXPECT_EQ(tok.TokenCount(1), 2);
    tok.SetDelimit("/");
    EXPECT_EQ(tok.TokenCount(0), 2); // held lines keep their starts
    // Token 1 still starts at c and ends at the next delimiter of the new set or at the line end.
    EXPECT_EQ(tok.GetToken(0, 1), "c");
    // Replacing the line splits it again with the new set, so token 1 now runs from b to the end.
    ASSERT_TRUE(tok.ReplaceLine(0, "a/b c"));
    EXPECT_EQ(tok.GetToken(0, 1), "b c");

    std::vector<int> starts{99};
    // The start list is overwritten, not appended to; with merging, the two leading slashes give
    // no empty token, leaving starts 2 and 4.
    tok.ParseOneLine("//x/y", &starts);
    EXPECT_EQ(starts, (std::vector<int>{2, 4}));
}

TEST(TokenAccess, RunsOfTokensAndRanges)
{
    CToken tok;
    tok.AddLine("  alpha,  beta gamma;delta  ");
    EXPECT_EQ(tok.TokenCount(0), 4);
    // GetTokens spans from the first token's start to the last token's end, keeping the delimiters
    // between and dropping those at the line ends.
    EXPECT_EQ(tok.GetTokens(0), "alpha,  beta gamma;delta");
    EXPECT_EQ(tok.GetTokensFromTo(0, 1, 2), "beta gamma");
    // The range is clamped at both ends, -5 to 0 here, and comes back empty when the start lies
    // past the end.
    EXPECT_EQ(tok.GetTokensFromTo(0, -5, 0), "alpha");
    EXPECT_EQ(tok.GetTokensFromTo(0, 2, 99), "gamma;delta"); // b clamps
    EXPECT_EQ(tok.GetTokensFromTo(0, 3, 2), "");
    EXPECT_EQ(tok.GetToken(0, 4), ""); // no clamping for a single token
    EXPECT_EQ(tok.GetToken(0, -1), "");
    // GetTokensAfter(r, c) begins with token c + 1 and GetTokensBefore(r, c) ends with token c -
    // 1.
    EXPECT_EQ(tok.GetTokensAfter(0, 1), "gamma;delta");
    EXPECT_EQ(tok.GetTokensAfter(0, 3), "");
    EXPECT_EQ(tok.GetTokensBefore(0, 2), "alpha,  beta");
    EXPECT_EQ(tok.GetTokensBefore(0, 0), "");
    EXPECT_EQ(tok.GetTokens(1), "");
    EXPECT_EQ(tok.GetTokens(-1), "");
    EXPECT_EQ(tok.TokenCount(1), 0);

    // The face name of a font runs to the end of its line.
    tok.AddLine("Font 12 70 90 400 0 Times New Roman");
    EXPECT_EQ(tok.GetTokensAfter(1, 5), "Times New Roman");
}

TEST(TokenAccess, EditLines)
{
    CToken tok;
    tok.SetString("b\nd");
    // InsertLine accepts any index from 0 to LineCount, the last one appending; after a, b, c, d
    // make four lines, "e" goes in at 4.
    EXPECT_TRUE(tok.InsertLine(0, "a"));
    EXPECT_TRUE(tok.InsertLine(2, "c"));
    EXPECT_TRUE(tok.InsertLine(4, "e"));
    EXPECT_FALSE(tok.InsertLine(6, "x"));
    EXPECT_FALSE(tok.InsertLine(-1, "x"));
    ASSERT_EQ(tok.LineCount(), 5);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(tok.GetToken(r, 0), std::string(1, static_cast<char>('a' + r)));
    EXPECT_TRUE(tok.RemoveLine(1));
    // After the removal four lines remain, so index 4 is past the end for both RemoveLine and
    // ReplaceLine.
    EXPECT_FALSE(tok.RemoveLine(4));
    EXPECT_FALSE(tok.ReplaceLine(4, "x"));
    EXPECT_EQ(tok.GetToken(1, 0), "c");
    tok.AddLine("x\ny"); // line ends inside a stored line stay in it
    EXPECT_EQ(tok.LineCount(), 5);
    EXPECT_EQ(tok.TokenCount(4), 2);

    // The copy holds its own lines, which Clear on the source leaves intact.
    CToken copy = tok;
    tok.Clear();
    EXPECT_EQ(tok.LineCount(), 0);
    EXPECT_EQ(copy.LineCount(), 5);
    EXPECT_EQ(copy.GetToken(4, 1), "y");
}

TEST(TokenConvert, NumbersAndOkFlag)
{
    CToken tok;
    tok.AddLine("12abc abc -7 99999999999 1e40 0x1p3 2.5e-3 nan");
    // Conversion reads a leading numeric part: "12abc" gives 12, "1e40" gives 1 as int but
    // overflows float, and "0x1p3" gives 0 as int and 8 as a hexadecimal float. A value out of the
    // type's range fails, as 99999999999 does for int.
    const struct {
        int col;
        int i;
        bool iOk;
        float f;
        bool fOk;
        double d;
        bool dOk;
    } cases[] = {
        {0, 12, true, 12.0f, true, 12.0, true},    {1, 0, false, 0.0f, false, 0.0, false},
        {2, -7, true, -7.0f, true, -7.0, true},    {3, 0, false, 99999999999.0f, true, 99999999999.0, true},
        {4, 1, true, 0.0f, false, 1e40, true},     {5, 0, true, 8.0f, true, 8.0, true},
        {6, 2, true, 2.5e-3f, true, 2.5e-3, true}, {9, 0, false, 0.0f, false, 0.0, false}, // no such token
    };
    for (const auto& c : cases) {
        // The flag starts opposite to the expected result, so each check proves the call wrote it.
        bool ok = !c.iOk;
        EXPECT_EQ(tok.ToInt(0, c.col, &ok), c.i) << c.col;
        EXPECT_EQ(ok, c.iOk) << c.col;
        ok = !c.fOk;
        EXPECT_EQ(tok.ToFloat(0, c.col, &ok), c.f) << c.col;
        EXPECT_EQ(ok, c.fOk) << c.col;
        ok = !c.dOk;
        EXPECT_EQ(tok.ToDouble(0, c.col, &ok), c.d) << c.col;
        EXPECT_EQ(ok, c.dOk) << c.col;
    }
    bool ok = false;
    // "nan" converts to a NaN with the flag set.
    EXPECT_TRUE(std::isnan(tok.ToDouble(0, 7, &ok)));
    EXPECT_TRUE(ok);
    EXPECT_EQ(tok.ToInt(5, 0), 0); // no flag pointer: just 0
}

TEST(TokenWrite, AddTokenFormatsAndJoins)
{
    CToken tok;
    EXPECT_TRUE(tok.AddToken(3.0)); // creates the first line
    EXPECT_EQ(tok.LineCount(), 1);
    EXPECT_TRUE(tok.AddToken(0.1));
    EXPECT_TRUE(tok.AddToken(1.0 / 3.0));
    EXPECT_TRUE(tok.AddToken(-42));
    EXPECT_TRUE(tok.AddToken(1e-20));
    EXPECT_TRUE(tok.AddToken(""));
    EXPECT_TRUE(tok.AddToken(" ,")); // only delimiters: no change
    // Doubles print in a form that reads back the same value, with no trailing zeros, joined by
    // single spaces; the empty and delimiter-only texts added nothing.
    EXPECT_EQ(tok.GetTokens(0), "3 0.1 0.3333333333333333 -42 1e-20");
    EXPECT_EQ(tok.TokenCount(0), 5);

    // A text is split as it is added, so "two words" adds two tokens and takes the count from 5 to
    // 7.
    EXPECT_TRUE(tok.AddToken(0, "two words"));
    EXPECT_EQ(tok.TokenCount(0), 7);
    EXPECT_EQ(tok.GetToken(0, 6), "words");
    EXPECT_FALSE(tok.AddToken(1, "x"));
    EXPECT_FALSE(tok.AddToken(-1, 5));
    EXPECT_FALSE(tok.AddToken(3, 2.5));

    // A line without tokens takes the text as its whole content.
    tok.AddLine(" ,, ");
    EXPECT_TRUE(tok.AddToken(1, 7));
    EXPECT_TRUE(tok.AddToken(1, 0.5));
    EXPECT_EQ(tok.GetTokens(1), "7 0.5");
    // The delimiter-only text is gone, so token 0 sits at the start of the line.
    EXPECT_EQ(tok.GetTokensFromTo(1, 0, 0), "7");

    // Unmerged: the joiner is the first delimiter and tokens stay aligned.
    CToken csv(",", false);
    csv.AddToken("a");
    // Joined with the comma, the line becomes "a,,b", so the empty token between the two commas is
    // kept.
    csv.AddToken(",b");
    EXPECT_EQ(csv.TokenCount(0), 3);
    EXPECT_EQ(csv.GetToken(0, 1), "");
    EXPECT_EQ(csv.GetToken(0, 2), "b");
}

namespace {

// Comma decimal point and dot grouping show that number output does not follow the global locale.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(TokenWrite, NumbersIgnoreTheGlobalLocale)
{
    // The global locale is changed only around the AddToken calls and restored before the check,
    // so no other test sees it.
    const std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    CToken tok;
    tok.AddToken(1234567);
    tok.AddToken(2.5);
    tok.AddToken(12345.5);
    std::locale::global(old);
    EXPECT_EQ(tok.GetTokens(0), "1234567 2.5 12345.5");
}

TEST(TokenFile, DoublesReadBackBitForBit)
{
    TempDir dir;
    const std::wstring path = dir.File(L"numbers.txt");
    for (unsigned seed : {7u, 8u, 9u}) {
        std::mt19937_64 rng(seed);
        std::vector<double> values;
        CToken out;
        for (double scale : {1e-6, 1.0, 250.0, 1e9}) {
            std::uniform_real_distribution<double> u(-scale, scale);
            for (int k = 0; k < 200; ++k) {
                // Odd indices keep a full double and even ones a value rounded to float, so both
                // short and long digit strings are written.
                values.push_back(k % 2 ? u(rng) : static_cast<float>(u(rng)));
                out.AddToken(values.back());
            }
            // Starts an empty line that the next scale's tokens are appended to; the last one
            // stays empty and reads back with no tokens.
            out.AddLine("");
        }
        ASSERT_TRUE(out.Save(path));
        CToken in;
        ASSERT_TRUE(in.Open(path));
        size_t i = 0;
        for (int r = 0; r < in.LineCount(); ++r)
            for (int c = 0; c < in.TokenCount(r); ++c, ++i) {
                ASSERT_LT(i, values.size());
                // Exact equality: the printed text must give back the very same double.
                ASSERT_EQ(in.ToDouble(r, c), values[i]) << in.GetToken(r, c);
            }
        EXPECT_EQ(i, values.size());
    }
}

TEST(TokenFind, WholeTokensOnly)
{
    CToken tok;
    tok.SetString("ab a b\nx\nq a\n\nz a a");
    // Rows are "ab a b", "x", "q a", "" and "z a a"; matching is on whole tokens, so "ab" never
    // matches "a".
    EXPECT_EQ(tok.FindInLine(0, "a", 0), 1);
    EXPECT_EQ(tok.FindInLine(0, "a", 2), -1);
    // A negative start column is taken as 0, and an empty text or a missing row finds nothing.
    EXPECT_EQ(tok.FindInLine(0, "b", -3), 2);
    EXPECT_EQ(tok.FindInLine(0, "", 0), -1);
    EXPECT_EQ(tok.FindInLine(7, "a", 0), -1);

    // FindInColumn(c, text, r) scans rows from r downward, skips rows with no token c, and returns
    // the row index.
    EXPECT_EQ(tok.FindInColumn(1, "a", 0), 0);
    EXPECT_EQ(tok.FindInColumn(1, "a", 1), 2); // row 1 is too short, skipped
    EXPECT_EQ(tok.FindInColumn(1, "a", 3), 4);
    EXPECT_EQ(tok.FindInColumn(1, "a", -2), 0);
    EXPECT_EQ(tok.FindInColumn(1, "a", 5), -1);
    EXPECT_EQ(tok.FindInColumn(-1, "a", 0), -1);
    EXPECT_EQ(tok.FindInColumn(0, "", 0), -1);
}

TEST(TokenFile, ParseFileStopsRightAfterTheMarkerLine)
{
    // Binary data right after the header may begin with CR or LF bytes.
    const std::string body("\r\n\x01\x02", 4);
    // Each case must leave the stream right after the marker line's end. Cases one and three end
    // that line with an LF directly before the body's CR, which must stay unread, while case two's
    // CRLF is consumed whole and case four uses lone CRs.
    const struct {
        std::string header;
        int lines;
    } cases[] = {
        {"ply\nformat binary_little_endian 1.0\nend_header\n", 3},
        {"ply\r\nformat binary_little_endian 1.0\r\nend_header\r\n", 3},
        {"ply\n\rcomment x\n\rend_header\n", 3},
        {"ply\rend_header\r", 2},
    };
    for (const auto& c : cases) {
        std::istringstream is(c.header + body);
        CToken tok;
        tok.ParseFile(is, "end_header");
        EXPECT_EQ(tok.LineCount(), c.lines);
        EXPECT_EQ(tok.GetToken(c.lines - 1, 0), "end_header");
        // What is left in the stream must be the body, byte for byte.
        std::string rest(std::istreambuf_iterator<char>(is), {});
        EXPECT_EQ(rest, body);
    }

    std::istringstream all("a\nb end_header c\nd");
    CToken tok;
    // With an empty marker the whole stream is read.
    tok.ParseFile(all, "");
    EXPECT_EQ(tok.LineCount(), 3);
    std::istringstream noMarker("a\nb");
    tok.ParseFile(noMarker, "end_header");
    // Without the marker every line is read, and the 3 lines from the previous call are not kept.
    EXPECT_EQ(tok.LineCount(), 2);
}

TEST(TokenFile, SaveAndOpenRoundTrip)
{
    TempDir dir;
    // Non-ASCII letters check that the wide name reaches the same file as its UTF-8 form read
    // below.
    const std::wstring path = dir.File(L"lines \u00e9t\u00e9.txt");
    CToken out;
    out.AddToken("VOQ++");
    out.AddToken(1.5);
    out.AddLine("");
    out.AddLine("last line");
    ASSERT_TRUE(out.Save(path));
    // Lines are joined by single spaces, and each line, the last included, ends with LF.
    EXPECT_EQ(ReadBytes(dir.Path() / u8"lines \u00e9t\u00e9.txt"), "VOQ++ 1.5\n\nlast line\n");

    CToken in;
    in.AddLine("old");
    // Open replaces the held "old" line rather than appending to it.
    ASSERT_TRUE(in.Open(path));
    ASSERT_EQ(in.LineCount(), 3);
    EXPECT_EQ(in.ToDouble(0, 1), 1.5);
    EXPECT_EQ(in.TokenCount(1), 0);
    EXPECT_EQ(in.GetTokens(2), "last line");

    CToken empty;
    // An empty store saves as an empty file, truncating what was there.
    ASSERT_TRUE(empty.Save(path));
    EXPECT_EQ(ReadBytes(dir.Path() / u8"lines \u00e9t\u00e9.txt"), "");
}

TEST(TokenFile, FailuresReportAndKeepState)
{
    TempDir dir;
    CToken tok;
    tok.AddLine("kept");

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(tok.Open(dir.File(L"missing.txt")));
    std::string err = ::testing::internal::GetCapturedStderr();
    // A failure writes a tagged message with the path to stderr and keeps the held lines.
    EXPECT_EQ(err.rfind("[CToken::Open] Failed to open: ", 0), 0u) << err;
    EXPECT_NE(err.find("missing.txt\n"), std::string::npos) << err;
    EXPECT_EQ(tok.LineCount(), 1);
    EXPECT_EQ(tok.GetToken(0, 0), "kept");

    ::testing::internal::CaptureStderr();
    // A missing directory makes the file fail to open for writing.
    EXPECT_FALSE(tok.Save(dir.File(L"no/such/dir.txt")));
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[CToken::Save] Failed to save: ", 0), 0u) << err;

    // The device opens but refuses the data: the write must not pass as saved,
    // and the device itself is left alone.
    if (std::filesystem::exists("/dev/full")) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(tok.Save(L"/dev/full"));
        err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "[CToken::Save] Failed to save: /dev/full\n");
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }
}

TEST(TokenFile, MalformedInputIsReadSafely)
{
    TempDir dir;
    const std::wstring path = dir.File(L"odd.bin");
    {
        std::ofstream os(dir.Path() / "odd.bin", std::ios::binary);
        std::string junk;
        // Fixed filler bytes ahead of the long line; only Open's success and a count above one
        // line are checked for them.
        for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 7919) & 0xFF));
        junk += '\n' + std::string(200000, 'x'); // one long line, no line end
        os << junk;
    }
    CToken tok;
    ASSERT_TRUE(tok.Open(path));
    EXPECT_GT(tok.LineCount(), 1);
    const std::string last = tok.GetTokens(tok.LineCount() - 1);
    EXPECT_GE(last.size(), 200000u);
    bool ok = true;
    tok.ToDouble(tok.LineCount() - 1, 0, &ok);
    // A line of x's has no numeric part, so the conversion fails.
    EXPECT_FALSE(ok);
}

namespace {

// Every line and token of two readers agree.
void ExpectSameText(const CToken& a, const CToken& b)
{
    // Counts are compared first so the loops never read past the shorter reader.
    ASSERT_EQ(a.LineCount(), b.LineCount());
    for (int r = 0; r < a.LineCount(); ++r) {
        ASSERT_EQ(a.TokenCount(r), b.TokenCount(r)) << "row " << r;
        EXPECT_EQ(a.GetTokens(r), b.GetTokens(r)) << "row " << r;
        for (int c = 0; c < a.TokenCount(r); ++c)
            ASSERT_EQ(a.GetToken(r, c), b.GetToken(r, c)) << r << "," << c;
    }
}

} // namespace

TEST(TokenFile, OpenSplitsLikeTheStreamReaderAcrossBlocks)
{
    // Files of a few blocks (the reader takes 1 MiB at a time) whose line
    // ends, including two-byte ones, fall on and around the block edges, and
    // lines longer than 64 KiB.
    TempDir dir;
    std::mt19937 gen(11);
    const std::size_t block = std::size_t(1) << 20;
    // Round 0 allows lines of up to 200000 bytes, so some exceed 64 KiB; later rounds use short
    // lines and many line ends.
    for (int round = 0; round < 6; ++round) {
        std::string text;
        const char alphabet[] = "ab1.5 ,\t;";
        while (text.size() < block + 5000) {
            std::uniform_int_distribution<int> len(0, round == 0 ? 200000 : 40);
            const int n = len(gen);
            // gen() % 9 picks among the nine visible characters, never the array's terminator.
            for (int i = 0; i < n; ++i) text.push_back(alphabet[gen() % 9]);
            const char* ends[] = {"\n", "\r", "\r\n", "\n\r"};
            text += ends[gen() % 4];
        }
        // A two-byte line end split by the block edge, and a lone one on it.
        const char* edge[] = {"\r\n", "\n\r", "\n\n", "\r\r", "\n", "\r"};
        const std::string e = edge[round];
        // Overwrites from block - 1, so a two-byte end spans the last byte of the first block and
        // the first of the next, and a one-byte end is the block's last byte.
        text.replace(block - 1, e.size(), e);
        // Odd rounds end without a line end, so the last line must still come out of the final
        // block.
        if (round % 2) text += "tail without end";
        {
            std::ofstream os(dir.Path() / "blocks.txt", std::ios::binary);
            os << text;
        }
        for (bool merge : {true, false}) {
            // The same text split by SetString is the reference for Open, once merged and once
            // unmerged.
            CToken opened(" ,;\r\t\n", merge), parsed(" ,;\r\t\n", merge);
            ASSERT_TRUE(opened.Open(dir.File(L"blocks.txt")));
            parsed.SetString(text);
            ExpectSameText(opened, parsed);
        }
    }
}

// Files smaller than a block: read in one piece, line ends at the very end
// included, and no larger piece of memory than the file needs.
TEST(TokenFile, SmallFilesTakeWhatTheyHold)
{
    TempDir dir;
    const char* const texts[] = {"",     "x",       "\n",         "\r",           "\r\n",
                                 "\n\r", "a b\r\n", "a\n\rb\n\r", "1 2 3\r\r4 5", "tail\n\n\r\r\n"};
    for (const std::string text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        {
            std::ofstream os(dir.Path() / "small.txt", std::ios::binary);
            os << text;
        }
        CToken opened, parsed;
        ASSERT_TRUE(opened.Open(dir.File(L"small.txt")));
        parsed.SetString(text);
        ExpectSameText(opened, parsed);
    }
    // The allocation check needs hooks some builds lack; the text checks above have already run.
    if (!alloc_watch::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    CToken tok;
    bool ok = false;
    // Reopens the last file written, "tail\n\n\r\r\n", recording the largest single allocation.
    const alloc_watch::SResult used = alloc_watch::Watch([&] { ok = tok.Open(dir.File(L"small.txt")); });
    EXPECT_TRUE(ok);
    // Under 64 KiB although a read block is 1 MiB, so a small file must not get a block-sized
    // buffer.
    EXPECT_LT(used.largest, 64 * 1024);
}

TEST(TokenAccess, EditsAgreeWithALineByLineModel)
{
    // A plain model: one string and one start list a line, edited as the
    // reader documents; long lines, delimiter changes and many edits of the
    // same lines included, so the store is packed several times on the way.
    TempDir dir;
    std::mt19937 gen(5);
    // Words mix x, y, slash, space, comma and z, so tokens and delimiters interleave under either
    // delimiter set.
    auto word = [&](std::size_t n) {
        std::string s;
        const char alphabet[] = "xy/ ,z";
        for (std::size_t i = 0; i < n; ++i) s.push_back(alphabet[gen() % 6]);
        return s;
    };
    for (bool merge : {true, false}) {
        CToken tok(" ,", merge);
        // The second reader gives the start list the model stores for each line, so it must follow
        // every SetDelimit too.
        CToken parser(" ,", merge); // splits lines for the model
        std::string delimit = " ,";
        std::vector<std::string> lines;
        std::vector<std::vector<int>> starts;
        for (int step = 0; step < 3000; ++step) {
            const int rows = static_cast<int>(lines.size());
            const int row = rows ? static_cast<int>(gen() % rows) : 0;
            // About one line in 60 is 65530 to 65541 characters long, around 65536; the others are
            // under 12.
            const std::size_t len = gen() % 60 == 0 ? 65530 + gen() % 12 : gen() % 12;
            const std::string text = word(len);
            std::vector<int> st;
            parser.ParseOneLine(text, &st);
            const int op = static_cast<int>(gen() % 7);
            if (op == 0 || rows == 0) {
                tok.AddLine(text);
                lines.push_back(text);
                starts.push_back(st);
            } else if (op == 1) {
                ASSERT_TRUE(tok.InsertLine(row, text));
                lines.insert(lines.begin() + row, text);
                starts.insert(starts.begin() + row, st);
            } else if (op == 2) {
                ASSERT_TRUE(tok.ReplaceLine(row, text));
                lines[row] = text;
                starts[row] = st;
            } else if (op == 3) {
                ASSERT_TRUE(tok.RemoveLine(row));
                lines.erase(lines.begin() + row);
                starts.erase(starts.begin() + row);
            } else if (op == 4 || op == 5) {
                const int r = op == 4 ? rows - 1 : row; // the last line grows in place
                ASSERT_TRUE(tok.AddToken(r, text));
                // A text with no tokens leaves the line as it was.
                if (st.empty()) continue;
                // A line with no tokens takes the added text as its whole content.
                if (starts[r].empty()) {
                    lines[r] = text;
                    starts[r] = st;
                    continue;
                }
                // Otherwise the first delimiter joins old and new text, so new starts shift by the
                // old length plus one: line "x" with new starts {0} gains start 2.
                const int base = static_cast<int>(lines[r].size()) + 1;
                lines[r] += delimit[0] + text;
                for (int s : st) starts[r].push_back(base + s);
            } else {
                delimit = gen() % 2 ? " ," : ",/";
                tok.SetDelimit(delimit);
                parser.SetDelimit(delimit);
            }
        }
        ASSERT_EQ(tok.LineCount(), static_cast<int>(lines.size()));
        for (int r = 0; r < tok.LineCount(); ++r) {
            ASSERT_EQ(tok.TokenCount(r), static_cast<int>(starts[r].size())) << r;
            const std::string& line = lines[r];
            for (int c = 0; c < tok.TokenCount(r); ++c) {
                // Each token ends at the first delimiter of the current set, since held lines keep
                // their old starts after SetDelimit.
                const std::size_t a = static_cast<std::size_t>(starts[r][c]);
                std::size_t e = a;
                while (e < line.size() && delimit.find(line[e]) == std::string::npos) ++e;
                ASSERT_EQ(tok.GetToken(r, c), line.substr(a, e - a)) << r << "," << c;
            }
        }
        std::string all;
        for (const std::string& line : lines) all += line + '\n';
        ASSERT_TRUE(tok.Save(dir.File(L"edited.txt")));
        // Save must write each model line followed by LF.
        EXPECT_EQ(ReadBytes(dir.Path() / "edited.txt"), all);
    }
}
