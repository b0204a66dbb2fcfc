// Private helpers of the text label's sources; not part of the public
// interface.
#pragma once

#include <wx/font.h>

#include "voq/foundation/Records.h"

namespace VOQ {
namespace detail {

// A font of the record at the given point size. Codes the GUI library does
// not know (the zeros of a default SFontInfo, values from shape files) are
// replaced: family outside 70..76 by 70, style other than 90, 93, 94 by 90,
// weight outside 100..900 by 400. The face name is decoded as UTF-8, or as
// ISO-8859-1 when it is no valid UTF-8.
wxFont MakeTextFont(const SFontInfo& font, int pointSize);

// The font's point size at a scale, as drawn: (size x scale + 0.5) truncated;
// 0 when the product lies outside 1..10000.
int ScaledPointSize(const SFontInfo& font, double scale);

} // namespace detail
} // namespace VOQ
