// Numbers as text that reads back bit for bit, and keeps "%g" where "%g"
// already does.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <vector>

#include "voq/foundation/NumberText.h"
#include "voq/foundation/Token.h"

using VOQ::Exact;
using VOQ::NumberText;

namespace {

// Reference text: "%g" keeps six significant digits, and a float widened to double is exact.
template <class T> std::string PrintfG(T v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}

uint32_t Bits(float v)
{
    // Compares bit patterns, so -0 and 0 count as different values.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
}

uint64_t Bits(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return u;
}

// Finite values of every sign and exponent, as raw bit patterns and as
// coordinates of a few magnitudes.
template <class T, class Check> void Sweep(unsigned seed, Check&& check)
{
    std::mt19937_64 rng(seed);
    for (int k = 0; k < 20000; ++k) {
        T v;
        // Even k gives random bit patterns, subnormals included. Odd k gives uniform values at the
        // scales 1e-3, 1, 250 and 1e5 in turn.
        if (k % 2 == 0) {
            const uint64_t r = rng();
            if constexpr (sizeof(T) == 4) {
                const uint32_t u = static_cast<uint32_t>(r);
                std::memcpy(&v, &u, 4);
            } else {
                std::memcpy(&v, &r, 8);
            }
            // Infinities and NaNs are skipped, so fewer than 20000 values reach check.
            if (!std::isfinite(v)) continue;
        } else {
            static const double kScale[] = {1e-3, 1, 250, 1e5};
            std::uniform_real_distribution<double> u(-1, 1);
            v = static_cast<T>(u(rng) * kScale[(k / 2) % 4]);
        }
        check(v);
    }
}

} // namespace

TEST(NumberText, FloatsReadBackBitForBit)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        Sweep<float>(seed, [](float v) {
            const std::string t = NumberText(v);
            const float back = std::strtof(t.c_str(), nullptr);
            // Reading through double and then rounding to float must also give back the same
            // float.
            const float viaDouble = static_cast<float>(std::strtod(t.c_str(), nullptr));
            ASSERT_EQ(Bits(back), Bits(v)) << t;
            ASSERT_EQ(Bits(viaDouble), Bits(v)) << t;
            if (std::fpclassify(v) == FP_SUBNORMAL) return; // all its digits: see below
            ASSERT_LE(t.size(), 15u) << t;                  // nine digits at most
            // Whenever "%g" already reads back exactly, the output must match it character for
            // character.
            if (std::strtof(PrintfG(v).c_str(), nullptr) == v) { ASSERT_EQ(t, PrintfG(v)); }
        });
    }
}

// A subnormal float written in its short form ("1e-40") reads back as 0
// through the token reader, since strtof calls its rounding a range error;
// its exact digits need no rounding.
TEST(NumberText, SubnormalFloatsReadBackThroughTheTokenReader)
{
    const float tiny = std::numeric_limits<float>::denorm_min();
    std::vector<float> values = {tiny, -tiny, 1e-40f, -1e-42f,
                                 std::nextafter(std::numeric_limits<float>::min(), 0.0f)};
    for (unsigned seed : {7u, 8u, 9u}) {
        std::mt19937 rng(seed);
        for (int k = 0; k < 300; ++k) {
            // The mask keeps the sign and fraction and clears the exponent field. Setting the low
            // bit makes the value nonzero, so it is always subnormal.
            const uint32_t u = (rng() & 0x807FFFFFu) | 1u; // exponent field 0
            float v;
            std::memcpy(&v, &u, 4);
            values.push_back(v);
        }
    }
    VOQ::CToken tok;
    // Each value's text is added as one token and later read back by its index.
    for (float v : values) ASSERT_TRUE(tok.AddToken(NumberText(v)));
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string t = tok.GetToken(0, static_cast<int>(i));
        bool ok = false;
        const float back = tok.ToFloat(0, static_cast<int>(i), &ok);
        EXPECT_TRUE(ok) << t;
        EXPECT_EQ(Bits(back), Bits(values[i])) << t;
        EXPECT_LE(t.size(), static_cast<size_t>(VOQ::kNumberTextMax));
        std::ostringstream os;
        // Streaming through Exact must give the same text as NumberText.
        os << Exact(values[i]);
        EXPECT_EQ(os.str(), t);
    }
}

TEST(NumberText, DoublesReadBackBitForBit)
{
    for (unsigned seed : {4u, 5u, 6u}) {
        Sweep<double>(seed, [](double v) {
            const std::string t = NumberText(v);
            ASSERT_EQ(Bits(std::strtod(t.c_str(), nullptr)), Bits(v)) << t;
            if (std::strtod(PrintfG(v).c_str(), nullptr) == v) { ASSERT_EQ(t, PrintfG(v)); }
        });
    }
}

TEST(NumberText, FormsAndLeastDigits)
{
    struct Case {
        double v;
        bool asFloat;
        int minDigits;
        const char* text;
    } cases[] = {
        {0.0, true, 6, "0"},
        {-0.0, true, 6, "-0"},
        {0.5, true, 6, "0.5"},
        {1e-20, false, 6, "1e-20"},
        {250.0001, true, 6, "250.0001"}, // "%g" gives 250
        {0.1, false, 6, "0.1"},
        {1.0 / 3.0, false, 6, "0.3333333333333333"},
        {1.0 / 3.0, false, 10, "0.3333333333333333"},
        {2.5, false, 10, "2.5"},
        {123456789.0, false, 6, "123456789"},
        {INFINITY, false, 6, "inf"},
        {-INFINITY, true, 6, "-inf"},
        {NAN, true, 6, "nan"},
    };
    for (const Case& c : cases) {
        const std::string t =
            c.asFloat ? NumberText(static_cast<float>(c.v), c.minDigits) : NumberText(c.v, c.minDigits);
        EXPECT_EQ(t, c.text) << c.v;
    }
    // A float is written as a float: not with the digits of its double.
    EXPECT_EQ(NumberText(0.1f), "0.1");
    // The widened value needs 17 significant digits to read back as the same double.
    EXPECT_EQ(NumberText(static_cast<double>(0.1f)), "0.10000000149011612");
}

namespace {

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

} // namespace

TEST(NumberText, StreamsIgnoreLocaleAndFormat)
{
    std::ostringstream os;
    // The locale takes ownership of the facet created with new.
    os.imbue(std::locale(std::locale::classic(), new CommaDecimal));
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(2);
    // Exact ignores fixed mode, precision 2 and the comma; only the plain 1.25 follows them and
    // prints as 1,25.
    os << Exact(1.25f) << ' ' << Exact(0.123456789) << ' ' << 1.25;
    EXPECT_EQ(os.str(), "1.25 0.123456789 1,25");
}
