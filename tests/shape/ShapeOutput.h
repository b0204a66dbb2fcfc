// Small helpers of the shape output tests: the text a writer produces, the
// DXF polyline head, counting substrings.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "voq/shape/DxfPolyline.h"
#include "voq/shape/Shape.h"

namespace voqtest {

inline std::string DXF(VOQ::CShape& s, double H, int colour, const std::vector<VOQ::SLayer>& layers = {})
{
    std::ostringstream o;
    s.WriteDXF(o, H, colour, layers);
    return o.str();
}

inline std::string EPS(VOQ::CShape& s)
{
    std::ostringstream o;
    s.WriteEPS(o);
    return o.str();
}

inline std::string SVG(VOQ::CShape& s)
{
    std::ostringstream o;
    s.WriteSVG(o);
    return o.str();
}

inline std::string PolylineHead(const std::string& layer, bool closed, int colour)
{
    std::ostringstream o;
    VOQ::Write_POLYLINE_header(o, layer, closed, false, colour);
    return o.str();
}

inline int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

} // namespace voqtest
