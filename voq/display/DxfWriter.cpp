// The display manager's DXF R12 writer.
#include <fstream>
#include <iostream>
#include <locale>

#include "voq/display/DispMgr.h"
#include "voq/display/Dxf.h"
#include "voq/foundation/FileStream.h"
#include "voq/foundation/NumberText.h"
#include "voq/shape/detail/DxfText.h"

namespace VOQ {

namespace {

// Writes one DXF group as two lines, the code and then the value. An int literal such as the 0 of
// $EXTMIN comes here rather than to the double overload, so it is written as a plain integer.
template <class T> void Put(std::ostream& out, int code, const T& value)
{
    out << code << '\n' << value << '\n';
}

// Drawing coordinates read back as the doubles they are.
void Put(std::ostream& out, int code, double value) { out << code << '\n' << Exact(value) << '\n'; }

} // namespace

bool CDispMgr::SaveDXF(const wchar_t* path)
{
    // A missing path or an empty drawing returns false before any file is created.
    if (!path || m_vShape.empty()) return false;
    COutFile out;
    // Binary mode keeps each '\n' a single line feed on every platform.
    if (!OpenFileStream(out, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CDispMgr::SaveDXF] Failed to save: ", path) << '\n';
        return false;
    }
    // The classic locale prints numbers with a '.' decimal point and no digit grouping.
    out.imbue(std::locale::classic());
    // The default layer is added to m_vLayer itself, so it is still there after the save.
    if (m_vLayer.empty()) m_vLayer.emplace_back(true, 255, "0");
    CDxf::ProcessLayer(&m_vLayer);
    CDxf::DistinctLayerNames(&m_vLayer);
    // The names as the file stores them, in the code page its header names.
    std::vector<SLayer> stored = m_vLayer;
    // Only the copy is encoded: the manager's layers keep their names, and WriteDXF gets the
    // encoded ones so entity layer references match the table.
    for (SLayer& l : stored) l.name = detail::DxfEncode(l.name);
    const double w = m_dCanvWidth, h = m_dCanvHeight;

    Put(out, 999, "Creator: VOQ++");
    Put(out, 0, "SECTION");
    Put(out, 2, "HEADER");
    Put(out, 9, "$ACADVER");
    // AC1009 is the version string of R12.
    Put(out, 1, "AC1009");
    Put(out, 9, "$DWGCODEPAGE");
    Put(out, 3, "ANSI_1252");
    // Extents and limits both span the canvas from the origin to (w, h).
    Put(out, 9, "$EXTMIN");
    Put(out, 10, 0);
    Put(out, 20, 0);
    Put(out, 9, "$EXTMAX");
    Put(out, 10, w);
    Put(out, 20, h);
    Put(out, 9, "$LIMMIN");
    Put(out, 10, 0);
    Put(out, 20, 0);
    Put(out, 9, "$LIMMAX");
    Put(out, 10, w);
    Put(out, 20, h);
    Put(out, 0, "ENDSEC");
    Put(out, 0, "SECTION");
    Put(out, 2, "TABLES");

    // One viewport, *Active, is centred on the canvas (groups 12/22) with a view height of h
    // (group 40), so the whole canvas height is in view.
    Put(out, 0, "TABLE");
    Put(out, 2, "VPORT");
    Put(out, 70, 1);
    Put(out, 0, "VPORT");
    Put(out, 2, "*Active");
    Put(out, 70, 0);
    Put(out, 10, 0);
    Put(out, 20, 0);
    Put(out, 11, 1);
    Put(out, 21, 1);
    Put(out, 12, w * 0.5);
    Put(out, 22, h * 0.5);
    Put(out, 13, 0);
    Put(out, 23, 0);
    Put(out, 14, 0.5);
    Put(out, 24, 0.5);
    Put(out, 15, 0.5);
    Put(out, 25, 0.5);
    Put(out, 16, 0);
    Put(out, 26, 0);
    Put(out, 36, 1);
    Put(out, 17, 0);
    Put(out, 27, 0);
    Put(out, 37, 0);
    Put(out, 40, h);
    Put(out, 41, 1);
    Put(out, 42, 50);
    Put(out, 43, 0);
    Put(out, 44, 0);
    Put(out, 50, 0);
    Put(out, 51, 0);
    Put(out, 71, 0);
    Put(out, 72, 1);
    Put(out, 73, 1);
    Put(out, 74, 3);
    Put(out, 75, 0);
    Put(out, 76, 0);
    Put(out, 77, 0);
    Put(out, 78, 0);
    Put(out, 0, "ENDTAB");

    // CONTINUOUS is the only line type, and every layer below refers to it through group 6.
    Put(out, 0, "TABLE");
    Put(out, 2, "LTYPE");
    Put(out, 70, 1);
    Put(out, 0, "LTYPE");
    Put(out, 2, "CONTINUOUS");
    Put(out, 70, 0);
    Put(out, 3, "Solid line");
    Put(out, 72, 65);
    Put(out, 73, 0);
    Put(out, 40, 0);
    Put(out, 0, "ENDTAB");

    Put(out, 0, "TABLE");
    Put(out, 2, "LAYER");
    // Group 70 carries the number of layer entries that follow.
    Put(out, 70, stored.size());
    for (const SLayer& l : stored) {
        Put(out, 0, "LAYER");
        Put(out, 2, l.name);
        Put(out, 70, 0);
        Put(out, 62, l.color);
        Put(out, 6, "CONTINUOUS");
    }
    Put(out, 0, "ENDTAB");
    Put(out, 0, "ENDSEC");

    Put(out, 0, "SECTION");
    Put(out, 2, "ENTITIES");
    CShape::WriteDXF(out, m_vShape, stored, h);
    Put(out, 0, "ENDSEC");
    Put(out, 0, "EOF");
    // The result of FinishFileWrite is what the caller gets back.
    return FinishFileWrite(out, path, "[CDispMgr::SaveDXF]");
}

} // namespace VOQ
