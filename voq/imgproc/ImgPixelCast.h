// Conversion of a value computed in double precision into a pixel.
//
// Integer pixels take the value truncated toward zero to a 32-bit integer;
// a narrower type keeps the low bits of that integer (an unsigned char gets
// its low byte). Values beyond the 32-bit range are held at its ends and NaN
// becomes 0, so no input ever reaches an undefined conversion. Float pixels
// take the nearest float, double pixels the value itself.
#pragma once

#include <cmath>
#include <type_traits>

namespace VOQ {

template <class D>
inline D ImgTruncToPixel(double v)
{
    if constexpr (std::is_floating_point_v<D>) {
        return static_cast<D>(v);
    } else {
        int i;
        if (std::isnan(v))
            i = 0;
        else if (v >= 2147483647.0)
            i = 2147483647;
        else if (v <= -2147483648.0)
            i = -2147483647 - 1;
        else
            i = static_cast<int>(v);
        return static_cast<D>(i);
    }
}

} // namespace VOQ
