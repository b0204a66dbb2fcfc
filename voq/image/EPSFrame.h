// The document frame that every EPS writer of the system shares: header
// comments, the BeginEPSF procedure, twelve abbreviations that the drawing
// bodies use, then (after the bodies) the EndEPSF procedure and "%%EOF".
//
// A writer opens its stream in text mode, calls WriteEPSHeader, writes its
// bodies (each beginning with its own line feed) and ends with
// WriteEPSTrailer. BeginEPSF and EndEPSF are only defined, never called.
// Abbreviations: cp closepath, fi fill, lt lineto, lw setlinewidth,
// mt moveto, rf rectfill, rs rectstroke, sc setrgbcolor, sg setgray,
// sl scale, st stroke, tr translate; "/Name lf" re-encodes the font of that
// name to ISO Latin-1 (le, with the ASCII quote, hyphen and grave accent) and
// leaves the name for selectfont.
#pragma once

#include <ostream>

namespace VOQ {

// Header comments with the creation time (the C library's ctime form of the
// local time now), the bounding box "0 0 w h" and the language level, an
// empty line, BeginEPSF, an empty line and the abbreviations.
void WriteEPSHeader(std::ostream& os, int w, int h, int languageLevel);
// The same with the bounding box "x0 y0 x1 y1" (lower left, upper right).
void WriteEPSHeader(std::ostream& os, int x0, int y0, int x1, int y1, int languageLevel);

// An empty line, EndEPSF and "%%EOF".
void WriteEPSTrailer(std::ostream& os);

} // namespace VOQ
