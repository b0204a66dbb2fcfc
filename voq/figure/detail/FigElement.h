// One element of a figure channel converted to int or float, the way the
// document hands its channels out: shared by OutputData and by the count of
// what a shape figure's solids make, which reads a block element by element
// instead of converting whole channels.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "voq/figure/FigTypes.h"
#include "voq/geometry2d/Pt2D.h"

namespace VOQ {
namespace detail {

// The element at p of the type converted to T (int or float): integers by
// value, float and double to int through CoordCast, double to float by
// rounding. Codes outside 1 to 7 read as double.
template <class T> T ConvertElem(const unsigned char* p, int type)
{
    auto get = [p](auto v) {
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    switch (type) {
    case DT_INT8: return static_cast<T>(get(int8_t()));
    case DT_UINT8: return static_cast<T>(get(uint8_t()));
    case DT_INT16: return static_cast<T>(get(int16_t()));
    case DT_UINT16: return static_cast<T>(get(uint16_t()));
    case DT_INT32: return static_cast<T>(get(int32_t()));
    case DT_UINT32:
        if constexpr (std::is_same_v<T, int>)
            return static_cast<int>(get(uint32_t()));
        else
            return static_cast<T>(get(uint32_t()));
    case DT_FLOAT32:
        if constexpr (std::is_same_v<T, int>)
            return CoordCast<int>(get(float()));
        else
            return get(float());
    default:
        if constexpr (std::is_same_v<T, int>)
            return CoordCast<int>(get(double()));
        else
            return static_cast<float>(get(double()));
    }
}

} // namespace detail
} // namespace VOQ
