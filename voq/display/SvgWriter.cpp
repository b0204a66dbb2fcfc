// The display manager's SVG writer: one canvas unit is one millimetre.
#include <fstream>
#include <iostream>
#include <locale>

#include "voq/display/DispMgr.h"
#include "voq/foundation/FileStream.h"

namespace VOQ {

bool CDispMgr::SaveSVG(const wchar_t* path)
{
    if (!path || m_vShape.empty()) return false;
    COutFile out;
    if (!OpenFileStream(out, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CDispMgr::SaveSVG] Failed to save: ", path) << '\n';
        return false;
    }
    out.imbue(std::locale::classic());
    const double w = m_dCanvWidth, h = m_dCanvHeight;
    out << "<?xml version=\"1.0\"?>\n";
    out << "<svg version=\"1.0\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "mm\" height=\"" << h
        << "mm\" viewBox=\"0 0 " << w << ' ' << h << "\">\n\n";
    // The drawing has no canvas: white paper lies beneath.
    const CForegroundShown shown(m_vShape, CShape::ContrastColor(SColor(255, 255, 255)));
    for (CShape* s : m_vShape)
        if (s) s->WriteSVG(out);
    out << "</svg>";
    return FinishFileWrite(out, path, "[CDispMgr::SaveSVG]");
}

} // namespace VOQ
