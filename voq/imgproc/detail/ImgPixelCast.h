// Conversion of a filter result computed in double precision into a pixel.
//
// Integer pixels take the value truncated toward zero to a 32-bit integer
// (TruncToInt: held at the ends of the int range, NaN gives 0); a narrower
// type keeps the low bits of that integer, so an unsigned char gets its low
// byte rather than a clamped value. Float pixels take the nearest float,
// double pixels the value itself.
#pragma once

#include <type_traits>

#include "voq/imgproc/detail/ImgConvert.h"

namespace VOQ {

template <class D> inline D ImgTruncToPixelLowBits(double v)
{
    if constexpr (std::is_floating_point_v<D>)
        return static_cast<D>(v);
    else
        return static_cast<D>(TruncToInt(v));
}

} // namespace VOQ
