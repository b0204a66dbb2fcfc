// Shared by the fuzz targets that read figure data files (alone, or named
// by a token file): the file decoded by its layout, independently of the
// reader. 48-byte headers, each of header size 48 with element codes 1 to
// 8, as many as the figure-count word of the header read last asks for
// (and the bytes left can hold), then one block per header of its counts
// times its element sizes; a file whose shape figures together make more
// solid points than the document's budget is refused like one whose first
// header fails, leaving the document as it was.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "fuzz/support/ShapeBudget.h"

namespace fuzz {

struct SFgdDecoded {
    bool firstOk = false; // the first header passed
    bool ok = false;
    bool refused = false; // well formed, but past the budget
    std::vector<std::vector<int32_t>> headers;
    std::vector<std::string> blocks;
};

inline SFgdDecoded DecodeFgd(const std::uint8_t* d, size_t n)
{
    SFgdDecoded r;
    auto header = [&](size_t at, std::vector<int32_t>* w) {
        for (int k = 0; k < 12; ++k) w->push_back(I32(d + at + 4 * k));
        for (int k = 8; k <= 10; ++k)
            if ((*w)[k] < 1 || (*w)[k] > 8) return false;
        return (*w)[0] == 48;
    };
    if (n < 48) return r;
    std::vector<int32_t> h;
    if (!header(0, &h)) return r;
    r.firstOk = true;
    if (h[2] < 1) return r;
    r.headers.push_back(h);
    size_t pos = 48;
    while (static_cast<int64_t>(r.headers.size()) < r.headers.back()[2]) {
        // The count of the header read last must fit the bytes left.
        const int64_t missing = r.headers.back()[2] - static_cast<int64_t>(r.headers.size());
        if (missing * 48 > static_cast<int64_t>(n - pos)) return r;
        std::vector<int32_t> next;
        if (!header(pos, &next)) return r;
        r.headers.push_back(next);
        pos += 48;
    }
    int64_t points = 0;
    for (const auto& w : r.headers) {
        if (w[5] < 0 || w[6] < 0 || w[7] < 0 || w[11] < 0) return r;
        if (w[5] == 0 && w[6] == 0 && w[7] == 0) return r;
        const int64_t b = int64_t(w[5]) * ChannelElemSize(w[8]) + int64_t(w[6]) * ChannelElemSize(w[9]) +
                          int64_t(w[7]) * ChannelElemSize(w[10]) + int64_t(w[11]) * 3;
        if (b > INT_MAX || pos + static_cast<size_t>(b) > n) return r;
        r.blocks.emplace_back(reinterpret_cast<const char*>(d + pos), static_cast<size_t>(b));
        pos += static_cast<size_t>(b);
        VOQ::SFigHeader fh;
        fh.figType = w[4];
        fh.xCount = w[5];
        fh.yCount = w[6];
        fh.zCount = w[7];
        fh.xType = w[8];
        fh.yType = w[9];
        fh.zType = w[10];
        points += ShapePoints(fh, r.blocks.back());
    }
    r.refused = points > kDocSolidBudget;
    r.ok = !r.refused;
    return r;
}

} // namespace fuzz
