// Fuzz target: AddEPSInk, the reader of the EPS bodies that the writers make
// (their shapes come from outside files), on any bytes.
//
// Checks: the reading ends; it is the same whatever ink it joins into (the
// box it finds alone, joined with the box held before), given in pieces
// (CEPSInkReader), and in runs of whole tokens (as CEPSOut hands them); a
// box found has its lower left at or below and left of its upper right.
#include "voq/image/EPSInk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/support/FuzzUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    VOQ::SEPSInk alone;
    const bool understood = VOQ::AddEPSInk(body, &alone);
    if (alone.any && !std::isnan(alone.x0 + alone.x1 + alone.y0 + alone.y1))
        FUZZ_CHECK(alone.x0 <= alone.x1 && alone.y0 <= alone.y1);

    VOQ::SEPSInk joined;
    joined.any = true;
    joined.x0 = joined.x1 = 3;
    joined.y0 = joined.y1 = -2;
    FUZZ_CHECK(VOQ::AddEPSInk(body, &joined) == understood);
    FUZZ_CHECK(joined.any);
    if (alone.any && !std::isnan(alone.x0 + alone.x1 + alone.y0 + alone.y1)) {
        FUZZ_CHECK(joined.x0 == std::min(3.0, alone.x0) && joined.x1 == std::max(3.0, alone.x1));
        FUZZ_CHECK(joined.y0 == std::min(-2.0, alone.y0) && joined.y1 == std::max(-2.0, alone.y1));
    } else if (!alone.any) {
        FUZZ_CHECK(joined.x0 == 3 && joined.x1 == 3 && joined.y0 == -2 && joined.y1 == -2);
    }

    // In pieces of 1 to 16 bytes, cut where the bytes say, it reads alike.
    VOQ::CEPSInkReader reader;
    for (size_t at = 0; at < size;) {
        const size_t piece = std::min<size_t>(size - at, 1 + (data[at] * 7u + at) % 16);
        reader.Add(body.substr(at, piece));
        at += piece;
    }
    VOQ::SEPSInk pieces;
    FUZZ_CHECK(reader.Finish(&pieces) == understood);
    const auto sameInk = [&](const VOQ::SEPSInk& ink) {
        FUZZ_CHECK(ink.any == alone.any);
        if (!alone.any) return;
        const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        FUZZ_CHECK(same(ink.x0, alone.x0) && same(ink.y0, alone.y0) && same(ink.x1, alone.x1) &&
                   same(ink.y1, alone.y1));
    };
    sameInk(pieces);

    // Handed over as the shape writers hand it (CEPSOut): runs of whole
    // tokens up to and with the white space after them, some of them as
    // plain pieces. Without strings, hex strings or comments, white space
    // always ends a token.
    if (body.find_first_of("(<%") != std::string_view::npos) return 0;
    VOQ::CEPSInkReader tokens;
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
    };
    for (size_t at = 0; at < size;) {
        size_t end = at;
        while (end < size && !space(body[end])) ++end;
        while (end < size && space(body[end])) ++end;
        if (data[at] % 5 == 0)
            tokens.Add(body.substr(at, end - at));
        else
            tokens.AddTokens(body.substr(at, end - at));
        at = end;
    }
    VOQ::SEPSInk handed;
    FUZZ_CHECK(tokens.Finish(&handed) == understood);
    sameInk(handed);
    return 0;
}
