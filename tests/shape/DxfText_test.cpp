// The strings of DXF drawings: what the writer makes of a text, the reader
// reads back, and any bytes read decode to valid UTF-8.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <wx/string.h>

#include "voq/shape/detail/DxfText.h"

using namespace VOQ::detail;

namespace {

// Appends code point c as UTF-8, using wxString for the encoding.
void PutUtf8(std::string* s, uint32_t c)
{
    const wxString w(static_cast<wxUniChar>(c));
    const wxScopedCharBuffer b = w.utf8_str();
    s->append(b.data(), b.length());
}

// Lines of characters from the whole range (no controls, no surrogates; one
// in eight beyond 16 bits), or of the characters that make codes and
// escapes.
std::string RandomText(std::mt19937& rng, bool tricky)
{
    // The pieces combine into % codes, backslash-U-plus escapes with hex digits, a four-byte UTF-8
    // sequence, some two- and three-byte sequences, and letters that may follow a %% code.
    static const char* const kParts[] = {"%",        "%%",
                                         "\\",       "U",
                                         "+",        "0",
                                         "0041",     "D83D",
                                         "DE00",     "\xF0\x9F\x98\x80",
                                         "d",        "c",
                                         "p",        "u",
                                         "\xC3\xA9", "\xE2\x82\xAC",
                                         "\xD0\x9F", "\xE2\x8C\x80",
                                         " "};
    std::string s;
    // Each text has 0 to 23 pieces or characters.
    const int n = static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) {
        if (tricky) {
            s += kParts[rng() % (sizeof kParts / sizeof kParts[0])];
        } else {
            // Either 0x10000 to 0x10FFFF, or 32 to 0xFFFD.
            uint32_t c = rng() % 8 == 0 ? 0x10000 + rng() % 0x100000 : 32 + rng() % (0xFFFE - 32);
            // Surrogates cannot stand alone in UTF-8, so they are replaced with a plain letter.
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
                // A DXF value is a single line, so the written text may hold no newline.
                for (const char c : written) ASSERT_NE(c, '\n');
                bool marked = false;
                // Decoding the escapes as CP1252 and then reading the codes must give back the
                // exact text and the underline flag.
                EXPECT_EQ(DxfTextCodes(DxfDecode(written, DXF_CP1252), &marked), s) << written;
                EXPECT_EQ(marked, underline) << written;
            }
        }
    }
    // Beyond 16 bits: the escapes of the UTF-16 surrogate pair, which
    // other programs decode as well.
    const std::pair<const char*, const char*> far[] = {{"a\xF0\x9F\x98\x80", "a\\U+D83D\\U+DE00"},
                                                       {"\xF0\x90\x80\x80", "\\U+D800\\U+DC00"},
                                                       {"\xF4\x8F\xBF\xBF!", "\\U+DBFF\\U+DFFF!"}};
    for (const auto& c : far) {
        // The encoder and decoder must agree on the surrogate pair escapes in both directions.
        EXPECT_EQ(DxfEncode(c.first), c.second);
        EXPECT_EQ(DxfDecode(c.second, DXF_CP1252), c.first);
    }
}

TEST(DxfText, AnyBytesDecodeToValidUtf8)
{
    // Every coding from DXF_UTF8 through DXF_CP1258 is tried in turn.
    for (int coding = DXF_UTF8; coding <= DXF_CP1258; ++coding) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            // Each coding and seed gets its own random sequence.
            std::mt19937 rng(seed * 31 + static_cast<unsigned>(coding));
            for (int k = 0; k < 500; ++k) {
                std::string raw;
                const int n = static_cast<int>(rng() % 40);
                for (int i = 0; i < n; ++i)
                    raw += rng() % 4 == 0 ? std::string("\\U+D8") : std::string(1, static_cast<char>(rng()));
                const std::string text = DxfDecode(raw, static_cast<EDxfCoding>(coding));
                EXPECT_EQ(text.find('\0'), std::string::npos);
                // wxString::FromUTF8 gives an empty string for invalid UTF-8, so a non-empty
                // result shows the decoded bytes are valid.
                EXPECT_TRUE(text.empty() || !wxString::FromUTF8(text.data(), text.size()).empty()) << coding;
            }
        }
    }
}
