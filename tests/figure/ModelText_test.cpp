// The model readers' own line and number scanning follows the token
// reader's rules.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

#include "voq/figure/detail/ModelText.h"
#include "voq/foundation/Token.h"

using VOQ::detail::STextSpan;

// Each token runs through both the scanner and CToken, and the results must match exactly. NaN is
// matched with isnan because NaN never compares equal, and sign bits are compared because
// EXPECT_EQ holds -0 equal to 0.
TEST(ModelText, NumbersAsTheTokenReaderConvertsThem)
{
    // The tokens include one past INT_MAX, hex floats, an underflow to 0 and one to a subnormal, a
    // value past the float maximum, trailing letters, lone signs and bare exponents.
    const char* tokens[] = {"0",   "-0",     "12",    "+7",     "-2147483648", "2147483647", "2147483648",
                            "1.5", "-1.5e3", "1e-50", "1e50",   "1e-40",       "0x1p3",      "0x",
                            "nan", "-inf",   "12abc", "abc",    ".5",          "5.",         "1e",
                            "-",   "+",      "1.0f",  "3.4e38", "3.5e38",      "007",        "0.000"};
    for (const char* t : tokens) {
        VOQ::CToken tk;
        tk.SetString(t);
        const STextSpan s{t, t + std::strlen(t)};
        EXPECT_EQ(VOQ::detail::ParseInt(s), tk.ToInt(0, 0)) << t;
        const float a = VOQ::detail::ParseFloat(s), b = tk.ToFloat(0, 0);
        if (std::isnan(b)) {
            EXPECT_TRUE(std::isnan(a)) << t;
        } else {
            EXPECT_EQ(a, b) << t;
            EXPECT_EQ(std::signbit(a), std::signbit(b)) << t;
        }
    }
}

TEST(ModelText, LinesAndTokens)
{
    // Line ends LF, CR, CRLF and LFCR; with pairing off every CR or LF ends
    // a line.
    const std::string text = "a b\r\nc;d\n\re,,f\n\ng\rh";
    for (bool pair : {true, false}) {
        std::istringstream is(text);
        VOQ::detail::CLineReader lines(is, pair);
        std::vector<std::string> got;
        STextSpan line;
        while (lines.Next(&line)) got.push_back(line.Str());
        const std::vector<std::string> paired = {"a b", "c;d", "e,,f", "", "g", "h"};
        const std::vector<std::string> single = {"a b", "", "c;d", "", "e,,f", "", "g", "h"};
        EXPECT_EQ(got, pair ? paired : single);
    }
    // A line longer than the reader's block.
    const std::string big(200000, 'x');
    // CR and LF given as two strings still make one pair.
    std::istringstream is(big + "\r" + "\n" + "y");
    VOQ::detail::CLineReader lines(is, true);
    STextSpan line;
    ASSERT_TRUE(lines.Next(&line));
    // The span is half-open, with e one past the last character.
    EXPECT_EQ(line.e - line.b, 200000);
    ASSERT_TRUE(lines.Next(&line));
    EXPECT_EQ(line.Str(), "y");
    EXPECT_FALSE(lines.Next(&line));

    // Spaces, commas, tabs and semicolons all separate tokens, and a run of them gives no empty
    // token.
    const std::string l = " ,v\t1;;2 3 ";
    std::vector<STextSpan> tok;
    VOQ::detail::SplitTokens(STextSpan{l.data(), l.data() + l.size()}, &tok);
    ASSERT_EQ(tok.size(), 4u);
    EXPECT_EQ(tok[0].Str(), "v");
    // TokensAfter returns the text from token 1 to the end of the last token, keeping the
    // separators between them and dropping the trailing space.
    EXPECT_EQ(VOQ::detail::TokensAfter(tok, 0), "1;;2 3");
}
