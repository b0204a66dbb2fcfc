#include "voq/foundation/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace VOQ {

namespace {

bool ReadsBack(const char* b, const char* e, float v)
{
    float f = 0;
    const auto r = std::from_chars(b, e, f);
    if (r.ec != std::errc() || r.ptr != e || f != v) return false;
    // A reader that converts to double first rounds twice.
    double d = 0;
    const auto s = std::from_chars(b, e, d);
    return s.ec == std::errc() && static_cast<float>(d) == v;
}

bool ReadsBack(const char* b, const char* e, double v)
{
    double d = 0;
    const auto r = std::from_chars(b, e, d);
    return r.ec == std::errc() && r.ptr == e && d == v;
}

template <class T> char* Format(char* first, T v, int minDigits, int maxDigits)
{
    char* const last = first + kNumberTextMax;
    if (!std::isfinite(v)) {
        const char* t = std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf";
        while (*t) *first++ = *t++;
        return first;
    }
    int p = minDigits < 1 ? 1 : minDigits > maxDigits ? maxDigits : minDigits;
    for (;; ++p) {
        const auto r = std::to_chars(first, last, v, std::chars_format::general, p);
        if (p >= maxDigits || ReadsBack(first, r.ptr, v)) return r.ptr;
    }
}

} // namespace

char* NumberText(char* first, float v, int minDigits) { return Format(first, v, minDigits, 9); }

char* NumberText(char* first, double v, int minDigits) { return Format(first, v, minDigits, 17); }

std::string NumberText(float v, int minDigits)
{
    char b[kNumberTextMax];
    return std::string(b, NumberText(b, v, minDigits));
}

std::string NumberText(double v, int minDigits)
{
    char b[kNumberTextMax];
    return std::string(b, NumberText(b, v, minDigits));
}

std::ostream& operator<<(std::ostream& os, SExactFloat x)
{
    char b[kNumberTextMax];
    return os.write(b, NumberText(b, x.v) - b);
}

std::ostream& operator<<(std::ostream& os, SExactDouble x)
{
    char b[kNumberTextMax];
    return os.write(b, NumberText(b, x.v) - b);
}

} // namespace VOQ
