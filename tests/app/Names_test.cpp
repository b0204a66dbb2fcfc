/*
 * Checks the text helpers behind batch output names without opening a window: number padding,
 * turning user text into single path parts, signed names, labelling answers, identifier lists,
 * random signatures, folder paths below a root and UTF-8 conversion. Most tests run a table of
 * inputs against expected outputs and report the failing input.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <gtest/gtest.h>

#include "Fig/BatchNames.h"
#include "voq/foundation/Token.h"

TEST(BatchNames, IndexNumberPadsToThePowerOfTenAboveTheCount)
{
    struct Case {
        int n, count;
        const char* out;
    };
    // Width is the digit count of count: 9 gives 1 digit, 10 and 12 give 2, 100 gives 3, and
    // 2000000000 gives 10, so 3 of 12 prints "03".
    const Case cases[] = {{1, 9, "1"},       {9, 9, "9"},   {1, 10, "01"},
                          {10, 10, "10"},    {3, 12, "03"}, {1, 100, "001"},
                          {100, 100, "100"}, {1, 1, "1"},   {7, 2000000000, "0000000007"}};
    for (const Case& c : cases) EXPECT_EQ(IndexNumber(c.n, c.count), c.out) << c.n << " of " << c.count;
}

TEST(BatchNames, NamesFromUserTextStayOnePathPart)
{
    EXPECT_EQ(SafeName("John_Smith"), "John_Smith");
    // Slashes, backslashes, newlines and tabs each become an underscore; letters outside ASCII and
    // spaces are kept.
    EXPECT_EQ(SafeName("a/b\\c"), "a_b_c");
    EXPECT_EQ(SafeName("x\ny\tz"), "x_y_z");
    EXPECT_EQ(SafeName(wxString::FromUTF8("Ærø ok")), wxString::FromUTF8("Ærø ok"));
    // Empty, "." and ".." are refused because they would not name a file in its folder.
    EXPECT_FALSE(IsPassName("."));
    EXPECT_FALSE(IsPassName(".."));
    EXPECT_FALSE(IsPassName(""));
    EXPECT_TRUE(IsPassName("../x")); // becomes ".._x"
    EXPECT_TRUE(IsPassName("Bob Jones"));

    // An option of 1 or less gives the bare base; 2 appends the index text; 3 and above append the
    // cleaned label, so an empty label still leaves the underscore.
    EXPECT_EQ(SignedName("a", 1, "1", "L"), "a");
    EXPECT_EQ(SignedName("a", 0, "1", "L"), "a");
    EXPECT_EQ(SignedName("a", -3, "1", "L"), "a");
    EXPECT_EQ(SignedName("a", 2, "07", "L"), "a_07");
    EXPECT_EQ(SignedName("a", 3, "1", "John_Smith"), "a_John_Smith");
    EXPECT_EQ(SignedName("a", 4, "1", ""), "a_");
    EXPECT_EQ(SignedName("a", 7, "1", "x/../y"), "a_x_.._y");
}

TEST(BatchNames, LabellingAnswer)
{
    struct Case {
        const char* answer;
        int option;
        const char* postfix;
    };
    // The leading integer is the option and the text after the first space is the postfix; "2abc
    // tail" gives 2 and "tail", text without a number gives 0, and inner double spaces are kept.
    const Case cases[] = {
        {"4 Quandrel", 4, "Quandrel"}, {"4", 4, ""}, {"x", 0, ""}, {"4 hello,  world", 4, "hello,  world"},
        {"2abc tail", 2, "tail"},      {"", 0, ""}};
    for (const Case& c : cases) {
        int option = -9;
        std::string postfix = "?";
        // Both outputs start with sentinel values, so every case also checks that they are always
        // overwritten, even for an empty answer.
        ParseLabelAnswer(c.answer, &option, &postfix);
        EXPECT_EQ(option, c.option) << c.answer;
        EXPECT_EQ(postfix, c.postfix) << c.answer;
    }
}

TEST(BatchNames, IdentifiersAreBracketedFirstTokens)
{
    VOQ::CToken list;
    // Only a line's first token counts, and it must begin and end with matching braces or
    // parentheses: "[sq]", "{open" and a lone "(" or ")" are dropped, while "{}" and repeated ids
    // are kept.
    list.AddString("{abc}\n(x1) second\n[sq]\n\n{open\n(\n)\n{}\n(dup)\n(dup)");
    const std::vector<std::string> ids = ParseIdentifiers(list);
    const std::vector<std::string> want = {"{abc}", "(x1)", "{}", "(dup)", "(dup)"};
    EXPECT_EQ(ids, want);

    VOQ::CToken blank;
    blank.AddString("(a b)");
    // The first token is "(a", which has no closing bracket, so nothing is found.
    EXPECT_TRUE(ParseIdentifiers(blank).empty());
}

TEST(BatchNames, RandomSignaturesDifferAndBeginWithALetter)
{
    // A fixed seed makes the draws repeatable; each draw gets the earlier ones so it can avoid
    // repeating them.
    std::srand(7);
    std::vector<wxString> drawn;
    for (int i = 0; i < 35; ++i) drawn.push_back(DrawSignature(2, drawn));
    for (size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_EQ(drawn[i].length(), 2u);
        EXPECT_TRUE(std::isupper(static_cast<int>(drawn[i][0].GetValue()))) << drawn[i];
        for (size_t j = 0; j < i; ++j) EXPECT_NE(drawn[i], drawn[j]);
    }
    std::vector<wxString> sorted = drawn;
    SortSignatures(&sorted);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

TEST(BatchNames, FolderPartsBelowTheRoot)
{
    // "/m" is one part, so PartsBelowRoot drops that part and keeps "a" and "b"; a path equal to
    // the root leaves none.
    const int r = FolderPartCount("/m");
    EXPECT_EQ(r, 1);
    const wxArrayString parts = PartsBelowRoot("/m/a/b", r);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "a");
    EXPECT_EQ(parts[1], "b");
    EXPECT_EQ(AppendFolders("/out", parts), "/out/a/b");
    EXPECT_TRUE(PartsBelowRoot("/m", r).empty());
}

TEST(BatchNames, TextConversions)
{
    std::string utf8;
    ASSERT_TRUE(AnswerToUtf8(wxString::FromUTF8("4 Zoë"), &utf8));
    // ë is the two bytes C3 AB in UTF-8.
    EXPECT_EQ(utf8, "4 Zo\xc3\xab");
    wxString text;
    EXPECT_TRUE(Utf8ToText("Bob \xc3\xa9", &text));
    EXPECT_EQ(text, wxString::FromUTF8("Bob \xc3\xa9"));
    // Bytes that are not valid UTF-8 are rejected rather than converted.
    EXPECT_FALSE(Utf8ToText("bad \xff\xfe", &text));
    // A lone surrogate is no text: reported, never read as option 0.
    wxString lone;
    lone += wxUniChar(0xD800);
    EXPECT_FALSE(AnswerToUtf8("4 " + lone, &utf8));
}
