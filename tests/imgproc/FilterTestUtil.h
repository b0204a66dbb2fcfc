// Small helpers for the image filter tests: images with a known frame around
// the region under test, and a brute-force window walker.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "voq/geometry2d/Rect.h"

namespace voqtest {

// An image of w x h pixels filled with one value, so that writes outside the
// region under test show up as changed pixels.
template <class T> struct GuardImg {
    int w, h;
    std::vector<T> px;
    GuardImg(int w_, int h_, T fill) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_, fill) {}
    T& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
    T at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    T* data() { return px.data(); }
    const T* data() const { return px.data(); }
};

// Number of pixels outside rectangle r (image coordinates) that differ from v.
template <class T> int ChangedOutside(const GuardImg<T>& img, const VOQ::CRect<int>& r, T v)
{
    int n = 0;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (!r.PtIn(x, y) && !(img.at(x, y) == v)) ++n;
    return n;
}

template <class T> GuardImg<T> RandomImg(int w, int h, int lo, int hi, unsigned seed)
{
    GuardImg<T> img(w, h, T(0));
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    for (auto& p : img.px) p = static_cast<T>(d(gen));
    return img;
}

// Calls f(x0, x1, y0, y1) with the inclusive window of offset (x, y) in a
// region of W x H pixels, cut to the region, anchored as the filters anchor.
template <class F> void ForWindow(int x, int y, int W, int H, int bw, int bh, F f)
{
    f(std::max(0, x - (bw - 1) / 2), std::min(W - 1, x + bw / 2), std::max(0, y - (bh - 1) / 2),
      std::min(H - 1, y + bh / 2));
}

} // namespace voqtest
