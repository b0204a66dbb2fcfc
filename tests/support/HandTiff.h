// A TIFF file made by hand, for what libtiff's writer will not make: data
// coded as no codec knows, or that ends early. Header-only: the tests,
// benchmarks and fuzz targets share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace hand_tiff {

// A little-endian TIFF of one strip of w x h pixels of samples samples of
// bits bits a pixel (min-is-black, of the given sample format: 1 unsigned,
// 3 floating point), its coded bytes as compression says, after the one
// directory; padded with zero bytes to size bytes.
inline std::string HandTiff(uint32_t w, uint32_t h, uint32_t compression, uint32_t samples, uint32_t bits,
                            const std::string& coded, size_t size, uint32_t format = 1)
{
    auto le = [](uint32_t v, int n) {
        std::string b;
        for (int k = 0; k < n; ++k) b += static_cast<char>(v >> (8 * k));
        return b;
    };
    constexpr uint32_t kDataAt = 8 + 2 + 10 * 12 + 4;
    const uint32_t tags[][2] = {{256, w},           {257, h}, {258, bits},
                                {259, compression}, {262, 1}, {273, kDataAt},
                                {277, samples},     {278, h}, {279, static_cast<uint32_t>(coded.size())},
                                {339, format}};
    std::string t = std::string("II*\0", 4) + le(8, 4) + le(10, 2);
    for (const auto& tag : tags) t += le(tag[0], 2) + le(4, 2) + le(1, 4) + le(tag[1], 4);
    t += le(0, 4) + coded;
    t.resize(std::max(size, t.size()), '\0');
    return t;
}

} // namespace hand_tiff
