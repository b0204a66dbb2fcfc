/*
 * Writes the fixed opening groups of a DXF POLYLINE entity, then its optional flag and colour
 * groups.
 */
#include "voq/shape/DxfPolyline.h"

namespace VOQ {

std::ostream& Write_POLYLINE_header(std::ostream& out, const std::string& layer, bool closed, bool is3D,
                                    int colour)
{
    out << "0\nPOLYLINE\n8\n" << layer << "\n10\n0\n20\n0\n66\n1\n";
    // Flag 9 is the closed bit 1 plus the 3D bit 8.
    if (closed && is3D)
        out << "70\n9\n";
    else if (closed)
        out << "70\n1\n";
    else if (is3D)
        out << "70\n8\n";
    if (colour != 0) {
        out << "62\n" << colour << "\n";
        out.flush();
    }
    return out;
}

} // namespace VOQ
