// Private tables of the shapes' line styles (ELineStyle) for each output;
// not part of the public interface.
#pragma once

#include <wx/defs.h>

namespace VOQ {
namespace detail {

// True for the dashed codes 1..4; every other code draws solid.
inline bool IsDashed(int style) { return style >= 1 && style <= 4; }

// GL stipple pattern (factor 1) of a dashed style.
inline unsigned short GLStipple(int style)
{
    static const unsigned short kPattern[5] = {0xFFFF, 0x0303, 0x03FF, 0x0F0F, 0x0FC3};
    return IsDashed(style) ? kPattern[style] : kPattern[0];
}

// Four device-context dash lengths of a dashed style. The arrays live for
// the whole process: a pen keeps a pointer to its dashes.
inline const wxDash* DCDashes(int style)
{
    static const wxDash kDashes[5][4] = {
        {1, 0, 1, 0}, {1, 7, 1, 7}, {6, 5, 6, 5}, {2, 4, 2, 4}, {5, 5, 1, 5}};
    return kDashes[IsDashed(style) ? style : 0];
}

// The EPS dash line of a style, "[] 0 setdash\n" for solid and unknown codes.
inline const char* EPSDash(int style)
{
    static const char* const kDash[5] = {"[] 0 setdash\n", "[2 6] 0 setdash\n", "[8 4] 0 setdash\n",
                                         "[4 4] 0 setdash\n", "[8 4 2 4] 0 setdash\n"};
    return kDash[IsDashed(style) ? style : 0];
}

// SVG stroke-dasharray value of a dashed style.
inline const char* SVGDash(int style)
{
    static const char* const kDash[5] = {"", "1,7", "8,6", "4,4", "5,5,1,5"};
    return kDash[IsDashed(style) ? style : 0];
}

} // namespace detail
} // namespace VOQ
