// The figure keys that the token file and the settings command text share.
#pragma once

#include <string>

#include "voq/figure/FigInfo.h"

namespace VOQ {

class CToken;

namespace detail {

// Applies the figure key of the row ("Name" to "SurfRGB", "Alpha",
// "ClipBox", "VRMode") to *info with the token file's read rules; hasColors
// says whether the figure carries per-vertex colours (a colour table below
// -1 then reads as -2). False when the key is none of these.
bool ApplyFigKey(SFigInfo* info, const CToken& tk, int row, const std::string& key, bool hasColors);

} // namespace detail
} // namespace VOQ
