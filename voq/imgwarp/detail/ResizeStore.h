// The store of every resize pass, 2D and 3D alike; not part of the public
// interface.
#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "voq/imgproc/detail/ImgConvert.h"

namespace VOQ {
namespace detail {

// Results of every pass: integer pixels truncated toward zero and held to the
// type's range (only the cubic kernels and the spline can leave it), float
// pixels the nearest float. A result whose exact value is a whole number
// (the mean of equal samples, an output landing on a sample) can come out a
// few ulps short of it, and truncation would then lose a whole step, so an
// integer result that close to a whole number takes that number.
template <class T> inline T ResizeStore(double v)
{
    if constexpr (std::is_integral_v<T>) {
        const double r = std::round(v);
        if (std::fabs(v - r) <= 1e-13 * std::max(1.0, std::fabs(v))) v = r;
    }
    return PixelFromDoubleClamped<T>(v);
}

} // namespace detail
} // namespace VOQ
