#include "voq/foundation/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace VOQ {

namespace {

// Whether the text [b, e) reads back as v; known: it is the shortest text's
// own digits, which do.
bool ReadsBack(const char* b, const char* e, float v, bool known)
{
    float f = 0;
    if (!known) {
        const auto r = std::from_chars(b, e, f);
        if (r.ec != std::errc() || r.ptr != e || f != v) return false;
    }
    // A reader that converts to double first rounds twice.
    double d = 0;
    const auto s = std::from_chars(b, e, d);
    return s.ec == std::errc() && static_cast<float>(d) == v;
}

bool ReadsBack(const char* b, const char* e, double v, bool known)
{
    if (known) return true;
    double d = 0;
    const auto r = std::from_chars(b, e, d);
    return r.ec == std::errc() && r.ptr == e && d == v;
}

// The shortest text that reads back as v (a finite v) in the form of "%.Ng"
// with N its significant digits, at out (kNumberTextMax bytes); returns its
// end, *digits = N. Fewer digits never read back, so the search starts at N.
template <class T> char* Shortest(char* out, T v, int* digits)
{
    // "[-]d[.ddd]e(+|-)dd[d]", no trailing zeros: what "%.Ng" writes when it
    // chooses the exponent form.
    char* const last = out + kNumberTextMax;
    const auto r = std::to_chars(out, last, v, std::chars_format::scientific);
    char* const e = std::find(out, r.ptr, 'e');
    const char* const d = out + (*out == '-' ? 1 : 0);
    const int n = static_cast<int>(e - d) - (e - d > 1 ? 1 : 0);
    *digits = n;
    int x = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, x);
    if (x < -4 || x >= n) return r.ptr;
    // The plain form: the digits around a point placed by x.
    char m[kNumberTextMax];
    int k = 0;
    for (const char* p = d; p < e; ++p)
        if (*p != '.') m[k++] = *p;
    char* o = out + (d - out);
    if (x < 0) {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -x - 1; ++i) *o++ = '0';
        return std::copy(m, m + n, o);
    }
    o = std::copy(m, m + x + 1, o);
    if (n > x + 1) {
        *o++ = '.';
        o = std::copy(m + x + 1, m + n, o);
    }
    return o;
}

// A subnormal float with every digit of its exact value: the C library's
// strtof flags a subnormal that it has to round as a range error, and
// readers built on it (CToken::ToFloat among them) then read 0; an exact
// decimal needs no rounding. At most 112 significant digits.
char* ExactSubnormal(char* first, float v)
{
    const auto r = std::to_chars(first, first + kNumberTextMax, v, std::chars_format::scientific, 120);
    char* const e = std::find(first, r.ptr, 'e');
    char* k = e;
    while (k[-1] == '0') --k;
    if (k[-1] == '.') --k;
    return std::copy(static_cast<const char*>(e), static_cast<const char*>(r.ptr), k);
}

template <class T> char* Format(char* first, T v, int minDigits, int maxDigits)
{
    char* const last = first + kNumberTextMax;
    if (!std::isfinite(v)) {
        const char* t = std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf";
        while (*t) *first++ = *t++;
        return first;
    }
    if constexpr (sizeof(T) == sizeof(float)) {
        if (std::fpclassify(v) == FP_SUBNORMAL) return ExactSubnormal(first, v);
    }
    // With as many digits as the shortest text, "%.Ng" gives that text's
    // digits (both are the decimal of N digits nearest v).
    int shortest = 0;
    char* const end = Shortest(first, v, &shortest);
    int p = std::max(minDigits < 1 ? 1 : minDigits > maxDigits ? maxDigits : minDigits, shortest);
    if (p == shortest) {
        if (p >= maxDigits || ReadsBack(first, end, v, true)) return end;
        ++p;
    }
    for (;; ++p) {
        const auto r = std::to_chars(first, last, v, std::chars_format::general, p);
        if (p >= maxDigits || ReadsBack(first, r.ptr, v, false)) return r.ptr;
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
