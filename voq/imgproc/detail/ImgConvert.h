#pragma once
// Conversions of computed values into pixel elements, shared by the image
// functions.
//
// A double becomes an integer pixel by truncation toward zero. Values the
// destination type cannot hold are clamped to its range and NaN becomes 0, so
// that no conversion is left to undefined behaviour. Floating-point
// destinations take the value rounded to their precision.

#include <cmath>
#include <limits>
#include <type_traits>

namespace VOQ {

template <class D> inline D PixelFromDoubleClamped(double v)
{
    if constexpr (std::is_floating_point<D>::value) {
        return static_cast<D>(v);
    } else {
        if (std::isnan(v)) return D(0);
        // Both bounds are exact doubles for every integer pixel type up to
        // 64 bits: lowest() is 0 or a negative power of two, and max() + 1 a
        // power of two.
        const double lo = static_cast<double>(std::numeric_limits<D>::lowest());
        const double hiExcl = static_cast<double>(std::numeric_limits<D>::max() / 2 + 1) * 2.0;
        if (v <= lo) return std::numeric_limits<D>::lowest();
        if (v >= hiExcl) return std::numeric_limits<D>::max();
        return static_cast<D>(v);
    }
}

// Truncates toward zero into an int, clamping values beyond the int range;
// NaN gives nanValue. Used for positions and bin indices computed in double.
inline int TruncToInt(double v, int nanValue = 0)
{
    if (std::isnan(v)) return nanValue;
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

} // namespace VOQ
