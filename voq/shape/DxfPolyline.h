// The head of a DXF POLYLINE entity, shared by every writer of 2D shapes and
// 3D scene objects.
#pragma once

#include <ostream>
#include <string>

namespace VOQ {

// Writes "0 POLYLINE", "8 <layer>", "10 0", "20 0", "66 1" (one group per two
// lines, each line ended by LF), then group 70 with 9 (closed and 3D), 1
// (closed) or 8 (3D) and none when neither, then group 62 with the colour
// number when it is not 0, after which the stream is flushed. The caller
// writes the VERTEX entities and the SEQEND. Returns out.
std::ostream& Write_POLYLINE_header(std::ostream& out, const std::string& layer, bool closed, bool is3D,
                                    int colour);

} // namespace VOQ
