// Numbers written as text that reads back to the value written.
//
// The stream default ("%g", six significant digits) moves most coordinates
// when a file is read again: two float vertices 0.1 um apart on a 250 mm
// part print alike. The form here is the shortest "%.Ng", N counted up from
// a least number of digits (6 unless given), that converts back to the same
// value (of two N-digit decimals equally near it, the one that does): at
// most 9 digits for a float, 17 for a double, which always do. So a
// value that "%g" already wrote exactly is written as before. A float's text
// also reads back when a reader converts it to double first and then to
// float. A subnormal float is written with every digit of its exact value
// instead (up to 112 significant digits): the C library's strtof reports a
// subnormal that it has to round as out of range, and CToken::ToFloat then
// reads 0 (a subnormal double keeps its short form: its exact digits run
// to hundreds). The decimal separator is always ".", whatever the locale;
// infinities and NaNs are written as "inf", "-inf" and "nan".
//
// Out of a stream: out << Exact(x) for a float or a double x.
#pragma once

#include <ostream>
#include <string>

namespace VOQ {

// Room for any text below, without a terminating zero (a subnormal float's
// exact digits take the most).
constexpr int kNumberTextMax = 128;

// Writes the text of v at first (kNumberTextMax bytes of room) and returns
// its end. minDigits is held to 1 ... 9 (float) or 1 ... 17 (double).
char* NumberText(char* first, float v, int minDigits = 6);
char* NumberText(char* first, double v, int minDigits = 6);
std::string NumberText(float v, int minDigits = 6);
std::string NumberText(double v, int minDigits = 6);

struct SExactFloat {
    float v;
};
struct SExactDouble {
    double v;
};

// A value to write with NumberText: the type of its argument decides
// between float and double, so an int or a long double does not compile.
inline SExactFloat Exact(float v) { return SExactFloat{v}; }
inline SExactDouble Exact(double v) { return SExactDouble{v}; }
template <class T> void Exact(T) = delete;

// Writes the text; the stream's width, precision and notation do not apply.
std::ostream& operator<<(std::ostream& os, SExactFloat x);
std::ostream& operator<<(std::ostream& os, SExactDouble x);

} // namespace VOQ
