#include "voq/segment/TextPos.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <limits>
#include <new>
#include <vector>

#include "voq/imgproc/ImgFill.h"
#include "voq/imgproc/ImgFilter.h"
#include "voq/segment/ImgMask.h"
#include "voq/segment/ImgSignedDistMap.h"

namespace VOQ {

namespace {

// Index of the first pixel of greatest value.
std::size_t FirstMax(const std::vector<long>& img)
{
    return static_cast<std::size_t>(std::max_element(img.begin(), img.end()) - img.begin());
}

} // namespace

template <class T> CPt2D<double> GetBestTextPos(const CRing2D<T>& region, int n, int* size, bool* vertical)
{
    const CRect<T> B = region.BoundingRect();
    const CPt2D<double> centre(static_cast<T>((B.left + B.right) / 2),
                               static_cast<T>((B.top + B.bottom) / 2));
    const int wanted = size ? *size : 1;
    auto giveCentre = [&]() {
        if (size) *size = 1;
        return centre;
    };
    if (!std::isfinite(B.left) || !std::isfinite(B.top) || !std::isfinite(B.right) ||
        !std::isfinite(B.bottom))
        return giveCentre();
    // A factor below 1 would leave the box images unwritten.
    if (n < 1) n = 1;

    const T bw = B.right - B.left, bh = B.bottom - B.top;
    double Wd = std::trunc(static_cast<double>(bw) + 0.5);
    double Hd = std::trunc(static_cast<double>(bh) + 0.5);
    const double larger = std::max(Wd, Hd);
    if (larger > 1000) {
        Wd = std::trunc(Wd * (1000 / larger));
        Hd = std::trunc(Hd * (1000 / larger));
    }
    if (!(Wd >= 5) || !(Hd >= 5)) return giveCentre();
    const int W = static_cast<int>(Wd), H = static_cast<int>(Hd);

    const double sx = (W - 1.1) / static_cast<double>(bw);
    const double sy = (H - 1.1) / static_cast<double>(bh);
    const double hd = std::trunc(wanted * (sx + sy) / 3 + 0.5);
    if (!(hd >= INT_MIN && hd <= INT_MAX)) return giveCentre();
    int h = static_cast<int>(hd);

    const std::size_t count = static_cast<std::size_t>(W) * H;
    std::vector<char> mask;
    std::vector<long> dist, hor, ver, half;
    try {
        mask.resize(count);
        dist.resize(count);
        hor.resize(count);
        ver.resize(count);
        half.resize(count);
    } catch (const std::bad_alloc&) {
        std::cerr << "[GetBestTextPos] Insufficient memory.\n";
        return centre;
    }

    // The copy mapped onto the grid: x' = (x - B.left) sx + 0.05, likewise y.
    CRing2D<T> grid(region);
    // The fixed point of the map; a factor a hair from 1 can put it beyond
    // the coordinate range, where the form with an offset maps the same.
    const double fx = (B.left * sx - 0.05) / (sx - 1), fy = (B.top * sy - 0.05) / (sy - 1);
    const double range = std::numeric_limits<T>::max();
    if (sx != 1 && sy != 1 && std::abs(fx) <= range && std::abs(fy) <= range) {
        grid.Rescale(sx, sy, CPt2D<T>(static_cast<T>(fx), static_cast<T>(fy)));
    } else {
        grid.Rescale(sx, sy, CPt2D<T>(0, 0));
        grid.Offset(static_cast<T>(0.05 - B.left * sx), static_cast<T>(0.05 - B.top * sy));
    }
    const CRect<int> all(0, 0, W, H);
    ImgMaskRing(mask.data(), W, H, all, grid);
    ImgSignedDistMap(mask.data(), W, H, all, dist.data(), W, H, all);

    std::size_t best = FirstMax(dist);
    int c = static_cast<int>(best % W), r0 = static_cast<int>(best / W);
    auto D = [&](int x, int y) { return dist[static_cast<std::size_t>(y) * W + x]; };

    bool vert = false;
    for (; h >= 2; h = static_cast<int>(0.9 * h)) {
        if (c - h >= 0 && c + h < W && r0 - h >= 0 && r0 + h < H && D(c - h, r0 - h) >= 0 &&
            D(c + h, r0 - h) >= 0 && D(c - h, r0 + h) >= 0 && D(c + h, r0 + h) >= 0)
            break;
    }
    const std::int64_t len = static_cast<std::int64_t>(n) * h;
    if (h >= 2 && !(len >= W && len >= H)) {
        // Boxes L long and k high (or wide); L < max(W, H) here.
        const int hq = 3 * h / 4, L = n * hq, k = 2 * hq + 1;
        // The minimum over a box is the minimum over its rows of the minima
        // along them, so each box takes two passes of one row or column
        // each instead of one pass over its whole area.
        ImgFltMin<long>(dist.data(), W, H, all, half.data(), W, H, all, L, 1);
        ImgFltMin<long>(half.data(), W, H, all, hor.data(), W, H, all, 1, k);
        ImgAssignBorder<long>(hor.data(), W, H, all, -100L * hq, L / 2, hq, L / 2, hq);
        ImgFltMin<long>(dist.data(), W, H, all, half.data(), W, H, all, k, 1);
        ImgFltMin<long>(half.data(), W, H, all, ver.data(), W, H, all, 1, L);
        ImgAssignBorder<long>(ver.data(), W, H, all, -100L * hq, hq, L / 2, hq, L / 2);
        const std::size_t a = FirstMax(hor), b = FirstMax(ver);
        const long va = hor[a], vb = ver[b];
        vert = va < vb;
        best = va >= vb ? a : b;
        c = static_cast<int>(best % W);
        r0 = static_cast<int>(best / W);
        h = (va > 0 || vb > 0) ? hq : hq + static_cast<int>(std::max(va, vb) / 100) - 1;
    }
    if (vertical) *vertical = vert;
    if (size) {
        // A huge region maps to a tiny scale, so the size is held to int.
        const double back = std::trunc(4.0 * h / (sx + sy) + 0.5);
        *size = back >= INT_MAX ? INT_MAX : back > 1 ? static_cast<int>(back) : 1;
    }
    return CPt2D<double>(B.left + (c + 0.45) / sx, B.top + (r0 + 0.45) / sy);
}

// ---------------------------------------------------------------- instances

template CPt2D<double> GetBestTextPos<float>(const CRing2D<float>&, int, int*, bool*);

} // namespace VOQ
