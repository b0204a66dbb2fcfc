// Shared by the fuzz targets of the readers that turn outside bytes into
// figures (data file, token file, socket messages): the surface points the
// solids of a figure make in the scene, from its header and block decoded
// here (each channel converted to float by its element code), with the
// records its shape admits; the readers hold a document's figures together
// to kMaxDocSolidPoints.
#pragma once

#include <cstdint>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ShapePoints.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/detail/ShapeSolids.h"

namespace fuzz {

constexpr int64_t kDocSolidBudget = VOQ::detail::kMaxDocSolidPoints;

// Element k of a channel of the element code at p, as a float.
inline float ChannelFloat(const char* p, int32_t code, size_t k)
{
    auto get = [p, k](auto v) {
        std::memcpy(&v, p + k * sizeof v, sizeof v);
        return v;
    };
    switch (code) {
    case 1: return static_cast<float>(get(std::int8_t()));
    case 2: return static_cast<float>(get(std::uint8_t()));
    case 3: return static_cast<float>(get(std::int16_t()));
    case 4: return static_cast<float>(get(std::uint16_t()));
    case 5: return static_cast<float>(get(std::int32_t()));
    case 6: return static_cast<float>(get(std::uint32_t()));
    case 7: return get(float());
    default: return static_cast<float>(get(double()));
    }
}

inline int ChannelElemSize(int32_t code)
{
    return code == 3 || code == 4 ? 2 : code >= 5 && code <= 7 ? 4 : code == 8 ? 8 : 1;
}

// 0 for a figure other than a BasicShape, one whose block is missing or
// shorter than its counts, and one whose group starts and group codes differ
// in number, which the shape object does not read.
inline int64_t ShapePoints(const VOQ::SFigHeader& h, const std::string& block)
{
    if (h.figType != VOQ::FIG_BASICSHAPE || h.yCount != h.zCount) return 0;
    const int32_t counts[3] = {h.xCount, h.yCount, h.zCount}, codes[3] = {h.xType, h.yType, h.zType};
    std::vector<float> ch[3];
    size_t at = 0;
    for (int c = 0; c < 3; ++c) {
        if (counts[c] < 0 || codes[c] < 1 || codes[c] > 8) return 0;
        const size_t bytes = static_cast<size_t>(counts[c]) * ChannelElemSize(codes[c]);
        if (bytes > block.size() - at) return 0;
        for (int32_t k = 0; k < counts[c]; ++k) ch[c].push_back(ChannelFloat(block.data() + at, codes[c], k));
        at += bytes;
    }
    VOQ::detail::SSolidCounters counters;
    VOQ::detail::ForEachShapeGroup(ch[0], ch[1], ch[2], [&](const VOQ::detail::SShapeGroup& grp) {
        VOQ::detail::ForEachSolidRecord(ch[0].data(), grp, &counters, [](int, int, int) {});
    });
    return counters.points;
}

// The surface points the solids of the document's shape figures hold once
// the plot's shape objects have read them: a bound on what a reader let in,
// measured on the solids built rather than estimated from their records as
// the count above and the readers do.
inline int64_t SceneSolidPoints(const VOQ::CFigFile& doc)
{
    // Reading names the records a shape leaves out: not wanted here.
    std::ostringstream quiet;
    std::streambuf* was = std::cerr.rdbuf(quiet.rdbuf());
    int64_t points = 0;
    for (int i = 0; i < doc.FigCount(); ++i) {
        VOQ::CglShape s;
        if (doc.GetFigType(i) == VOQ::FIG_BASICSHAPE && s.Read(i, doc)) points += shape_points::Built(s);
    }
    std::cerr.rdbuf(was);
    return points;
}

} // namespace fuzz
