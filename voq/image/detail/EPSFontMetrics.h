// Glyph metrics of the fonts that the EPS texts are drawn with, for the box
// of their ink; not part of the public interface. The table is made by
// scripts/gen-eps-font-metrics.py from what Ghostscript draws.
#pragma once

namespace VOQ {
namespace detail {

// One glyph: its advance and the box of its outline, in 1/1000 of the font
// size, y up; a box whose urx lies left of its llx is a glyph without ink.
struct SEPSGlyph {
    float advance;
    short llx, lly, urx, ury;
};

// The tables by the font name the EPS writes: the face "Arial" and "Times
// New Roman" in each style (the name, "-Oblique", "-Bold", "-Oblique-Bold"),
// then every other name.
enum EEPSFont : int {
    kEPSArial,
    kEPSArialOblique,
    kEPSArialBold,
    kEPSArialObliqueBold,
    kEPSTimes,
    kEPSTimesOblique,
    kEPSTimesBold,
    kEPSTimesObliqueBold,
    kEPSAnyFont,
    kEPSFontCount
};

extern const SEPSGlyph kEPSFontMetrics[kEPSFontCount][256];

} // namespace detail
} // namespace VOQ
