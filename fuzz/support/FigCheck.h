// Shared by the model-reader fuzz targets: the BasicShape figure a
// successful import makes must hold the layout the figure document
// documents, and the lines of a text model counted by their first token.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "voq/figure/FigFile.h"

namespace fuzz {

// One figure of type 5, float channels, group starts ascending multiples of
// 3 inside the vertex channel, codes 0, 4 or 9, finite coordinates, colours
// none or one a vertex; a failed import left the empty document alone.
inline void CheckShapeFigure(const VOQ::CFigFile& doc, bool ok, bool colorsAllowed)
{
    if (!ok) {
        FUZZ_CHECK(doc.FigCount() == 0);
        return;
    }
    FUZZ_CHECK(doc.FigCount() == 1 && doc.GetSel() == 0);
    const VOQ::SFigHeader* h = doc.GetHeader(0);
    FUZZ_CHECK(h->figType == 5 && h->figCount == 1 && h->xType == 7 && h->yType == 7 && h->zType == 7);
    FUZZ_CHECK(h->xCount > 0 && h->xCount % 3 == 0 && h->yCount > 0 && h->yCount == h->zCount);
    FUZZ_CHECK(h->colorCount == 0 || (colorsAllowed && h->colorCount * 3 == h->xCount));
    std::vector<float> x, codes;
    FUZZ_CHECK(doc.OutputData<float>(0, 0, &x) && doc.OutputData<float>(0, 2, &codes));
    for (float f : x) FUZZ_CHECK(std::isfinite(f));
    const float* starts = static_cast<const float*>(doc.YPtr(0));
    int last = -1;
    for (int g = 0; g < h->yCount; ++g) {
        const int s = VOQ::FloatToIndex(starts[g]);
        FUZZ_CHECK(s % 3 == 0 && s >= last && s < h->xCount);
        FUZZ_CHECK(codes[g] == 0.0f || codes[g] == 4.0f || codes[g] == 9.0f);
        last = s;
    }
    FUZZ_CHECK(VOQ::FloatToIndex(starts[0]) == 0);
}

// Lines of the text whose first token (blank, comma, semicolon, tab
// delimited; lines end at CR or LF) is the word.
inline size_t CountLines(const std::uint8_t* d, size_t n, const std::string& word)
{
    size_t count = 0;
    size_t i = 0;
    auto delim = [](std::uint8_t c) { return c == ' ' || c == ',' || c == ';' || c == '\t'; };
    while (i < n) {
        size_t e = i;
        while (e < n && d[e] != '\n' && d[e] != '\r') ++e;
        size_t b = i;
        while (b < e && delim(d[b])) ++b;
        size_t t = b;
        while (t < e && !delim(d[t])) ++t;
        if (std::string(reinterpret_cast<const char*>(d + b), t - b) == word) ++count;
        i = e + 1;
    }
    return count;
}

} // namespace fuzz
