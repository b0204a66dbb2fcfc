// The strings of DXF drawings: what the writer makes of a text, the reader
// reads back, and any bytes read decode to valid UTF-8.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <wx/string.h>

#include "voq/shape/detail/DxfText.h"

using namespace VOQ::detail;

namespace {

void PutUtf8(std::string* s, uint32_t c)
{
    const wxString w(static_cast<wxUniChar>(c));
    const wxScopedCharBuffer b = w.utf8_str();
    s->append(b.data(), b.length());
}

// Lines of characters from the whole range (no controls, no surrogates,
// within 16 bits: what the writer keeps), or of the characters that make
// codes and escapes.
std::string RandomText(std::mt19937& rng, bool tricky)
{
    static const char* const kParts[] = {"%",
                                         "%%",
                                         "\\",
                                         "U",
                                         "+",
                                         "0",
                                         "0041",
                                         "d",
                                         "c",
                                         "p",
                                         "u",
                                         "\xC3\xA9",
                                         "\xE2\x82\xAC",
                                         "\xD0\x9F",
                                         "\xE2\x8C\x80",
                                         " "};
    std::string s;
    const int n = static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) {
        if (tricky) {
            s += kParts[rng() % (sizeof kParts / sizeof kParts[0])];
        } else {
            uint32_t c = 32 + rng() % (0xFFFE - 32);
            if (c >= 0xD800 && c <= 0xDFFF) c = 'x';
            PutUtf8(&s, c);
        }
    }
    return s;
}

} // namespace

TEST(DxfText, WrittenTextsReadBackAsTheyWere)
{
    for (const bool tricky : {false, true}) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            std::mt19937 rng(seed);
            for (int k = 0; k < 2000; ++k) {
                const std::string s = RandomText(rng, tricky);
                const bool underline = rng() % 2 == 0;
                const std::string written = DxfTextValue(s, underline);
                for (const char c : written) ASSERT_NE(c, '\n');
                bool marked = false;
                EXPECT_EQ(DxfTextCodes(DxfDecode(written, DXF_CP1252), &marked), s) << written;
                EXPECT_EQ(marked, underline) << written;
            }
        }
    }
    // Beyond 16 bits: a question mark.
    EXPECT_EQ(DxfEncode("a\xF0\x9F\x98\x80"), "a?");
}

TEST(DxfText, AnyBytesDecodeToValidUtf8)
{
    for (int coding = DXF_UTF8; coding <= DXF_CP1258; ++coding) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            std::mt19937 rng(seed * 31 + static_cast<unsigned>(coding));
            for (int k = 0; k < 500; ++k) {
                std::string raw;
                const int n = static_cast<int>(rng() % 40);
                for (int i = 0; i < n; ++i)
                    raw += rng() % 4 == 0 ? std::string("\\U+D8") : std::string(1, static_cast<char>(rng()));
                const std::string text = DxfDecode(raw, static_cast<EDxfCoding>(coding));
                EXPECT_EQ(text.find('\0'), std::string::npos);
                EXPECT_TRUE(text.empty() || !wxString::FromUTF8(text.data(), text.size()).empty()) << coding;
            }
        }
    }
}
