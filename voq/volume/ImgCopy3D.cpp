#include "voq/volume/ImgCopy3D.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "voq/imgproc/ImgCopy.h"

namespace VOQ {

template <class S, class D>
void ImgCopy3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int w2, int h2, int d2,
               CCube<int> const& dstCube)
{
    const CCube<int> s = CCube<int>(0, 0, 0, w, h, d) & srcCube;
    const CCube<int> t = CCube<int>(0, 0, 0, w2, h2, d2) & dstCube;
    const int cols = std::min(s.right - s.left, t.right - t.left);
    const int rows = std::min(s.bottom - s.top, t.bottom - t.top);
    const int slices = std::min(s.back - s.front, t.back - t.front);
    if (cols <= 0 || rows <= 0 || slices <= 0) return;

    const int64_t sSlice = static_cast<int64_t>(w) * h;
    const int64_t tSlice = static_cast<int64_t>(w2) * h2;
    for (int z = 0; z < slices; ++z) {
        const S* sp = src + (s.front + z) * sSlice + static_cast<int64_t>(s.top) * w + s.left;
        D* tp = dst + (t.front + z) * tSlice + static_cast<int64_t>(t.top) * w2 + t.left;
        for (int y = 0; y < rows; ++y, sp += w, tp += w2) {
            if constexpr (sizeof(S) == sizeof(D) && std::is_integral_v<S> == std::is_integral_v<D>)
                std::memmove(tp, sp, static_cast<size_t>(cols) * sizeof(S));
            else
                for (int x = 0; x < cols; ++x) tp[x] = static_cast<D>(sp[x]);
        }
    }
}

template <class S, class D>
void ImgCopyXY_2D(S const* src, int w, int h, int d, CRect<int> const& rect, int nZ, D* dst, int w2, int h2,
                  CRect<int> const& dstRect)
{
    if (nZ < 0 || nZ >= d || w <= 0 || h <= 0) return;
    const S* plane = src + static_cast<int64_t>(w) * h * nZ;
    ImgCopy<S, D>(plane, w, h, rect, dst, w2, h2, dstRect);
}

#define VOQ_COPY3D(S, D)                                                                                     \
    template void ImgCopy3D<S, D>(S const*, int, int, int, CCube<int> const&, D*, int, int, int,             \
                                  CCube<int> const&);
VOQ_COPY3D(char, unsigned char)
VOQ_COPY3D(unsigned char, unsigned char)
VOQ_COPY3D(short, short)
VOQ_COPY3D(unsigned short, unsigned short)
VOQ_COPY3D(float, float)
VOQ_COPY3D(char, char)
#undef VOQ_COPY3D

#define VOQ_COPYXY(S, D)                                                                                     \
    template void ImgCopyXY_2D<S, D>(S const*, int, int, int, CRect<int> const&, int, D*, int, int,          \
                                     CRect<int> const&);
VOQ_COPYXY(unsigned char, unsigned char)
VOQ_COPYXY(unsigned char, float)
#undef VOQ_COPYXY

} // namespace VOQ
