// Where Ghostscript's bounding-box device finds the ink of an EPS, beside
// the box the EPS declares. The device sees no ink left of or below the
// page's origin, so the document is run shifted by a margin, which the
// result takes off again; white counts as ink.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Shell.h"

namespace voqtest {

struct SBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool ok = false; // read
};

inline bool HaveGhostscript() { return std::system("gs --version > /dev/null 2>&1") == 0; }

// The four numbers after key ("%%BoundingBox:") in text.
inline SBox BoxAfterKey(const std::string& text, const std::string& key)
{
    SBox b;
    const size_t a = text.find(key);
    if (a == std::string::npos) return b;
    std::istringstream in(text.substr(a + key.size()));
    b.ok = static_cast<bool>(in >> b.x0 >> b.y0 >> b.x1 >> b.y1);
    return b;
}

// The ink of the EPS file at path (not ok when Ghostscript fails or finds
// none), run shifted by margin points; path + ".shifted.ps" is written.
inline SBox GsInk(const std::string& path, double margin = 1000)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream doc;
    doc << in.rdbuf();
    const std::string shifted = path + ".shifted.ps";
    // A page of PostScript, not an EPS any more: it shows itself.
    std::ofstream(shifted, std::ios::binary) << margin << " " << margin << " translate\n"
                                             << doc.str() << "\nshowpage\n";
    const std::string out =
        ShellOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox -dWhiteIsOpaque '" + shifted + "' 2>&1");
    SBox b = BoxAfterKey(out, "%%HiResBoundingBox:");
    if (out.find("Error") != std::string::npos || !(b.x1 > b.x0 || b.y1 > b.y0)) b.ok = false;
    b.x0 -= margin, b.y0 -= margin, b.x1 -= margin, b.y1 -= margin;
    return b;
}

} // namespace voqtest
