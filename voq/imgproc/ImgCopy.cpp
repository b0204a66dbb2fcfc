#include "voq/imgproc/ImgCopy.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "voq/imgproc/detail/ImgConvert.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

template <class S, class D> inline D ConvertElement(S v)
{
    if constexpr (std::is_same<S, D>::value)
        return v;
    else if constexpr (std::is_floating_point<S>::value && !std::is_floating_point<D>::value)
        return PixelFromDoubleClamped<D>(static_cast<double>(v));
    else
        // Integer to floating point rounds to nearest; double to float gives
        // +-infinity beyond the float range; unsigned short to unsigned char
        // keeps the low 8 bits.
        return static_cast<D>(v);
}

template <class S, class D> void CopyRow(S const* s, D* d, int n)
{
    if constexpr (std::is_same<S, D>::value) {
        // A block move gives the element-order result unless the destination
        // starts inside the source span; only then copy one by one, so later
        // source elements see the values already written.
        const auto sa = reinterpret_cast<std::uintptr_t>(s);
        const auto da = reinterpret_cast<std::uintptr_t>(d);
        const auto bytes = static_cast<std::uintptr_t>(n) * sizeof(S);
        if (da > sa && da < sa + bytes) {
            for (int i = 0; i < n; ++i) d[i] = s[i];
        } else {
            std::memmove(d, s, bytes);
        }
    } else {
        for (int i = 0; i < n; ++i) d[i] = ConvertElement<S, D>(s[i]);
    }
}

} // namespace

template <class S, class D>
void ImgCopy(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
             CRect<int> const& roi2)
{
    detail::WalkRowPairs(src, w, h, roi, dst, w2, h2, roi2,
                         [](S const* s, D* t, int cols) { CopyRow<S, D>(s, t, cols); });
}

#define VOQ_IMGCOPY(S, D)                                                                                    \
    template void ImgCopy<S, D>(S const*, int, int, CRect<int> const&, D*, int, int, CRect<int> const&);
VOQ_IMGCOPY(char, char)
VOQ_IMGCOPY(unsigned char, unsigned char)
VOQ_IMGCOPY(short, short)
VOQ_IMGCOPY(unsigned short, unsigned short)
VOQ_IMGCOPY(int, int)
VOQ_IMGCOPY(float, float)
VOQ_IMGCOPY(char, float)
VOQ_IMGCOPY(unsigned char, float)
VOQ_IMGCOPY(short, float)
VOQ_IMGCOPY(unsigned short, float)
VOQ_IMGCOPY(int, float)
VOQ_IMGCOPY(int, double)
VOQ_IMGCOPY(unsigned int, float)
VOQ_IMGCOPY(long, float)
VOQ_IMGCOPY(unsigned long, float)
VOQ_IMGCOPY(double, float)
VOQ_IMGCOPY(float, double)
VOQ_IMGCOPY(unsigned short, unsigned char)
VOQ_IMGCOPY(float, unsigned char)
VOQ_IMGCOPY(float, char)
VOQ_IMGCOPY(float, unsigned short)
VOQ_IMGCOPY(float, short)
VOQ_IMGCOPY(float, unsigned int)
VOQ_IMGCOPY(float, int)
#undef VOQ_IMGCOPY

} // namespace VOQ
