// Test helpers for the plot objects: figures of float32 channels added to a
// document, with the figure selected so that the document's setters reach it.
#pragma once

#include <cstring>
#include <vector>

#include "voq/figure/FigFile.h"

namespace plottest {

inline int AddFloatFig(VOQ::CFigFile* doc, int type, const std::vector<float>& x, const std::vector<float>& y,
                       const std::vector<float>& z, const std::vector<VOQ::SColor>& colours = {})
{
    VOQ::SFigHeader h;
    h.figType = type;
    h.xCount = static_cast<int>(x.size());
    h.yCount = static_cast<int>(y.size());
    h.zCount = static_cast<int>(z.size());
    h.colorCount = static_cast<int>(colours.size());
    h.dataSize = 4 * (h.xCount + h.yCount + h.zCount) + 3 * h.colorCount;
    const int i = doc->AddFig(h);
    if (i < 0) return i;
    if (!x.empty()) std::memcpy(doc->XPtr(i), x.data(), 4 * x.size());
    if (!y.empty()) std::memcpy(doc->YPtr(i), y.data(), 4 * y.size());
    if (!z.empty()) std::memcpy(doc->ZPtr(i), z.data(), 4 * z.size());
    if (!colours.empty()) std::memcpy(doc->CPtr(i), colours.data(), 3 * colours.size());
    doc->SetSel(i);
    return i;
}

// Characters of texts as a Text3D or plate figure holds them: each text's
// codes followed by 0.
inline std::vector<float> Chars(std::initializer_list<const char*> texts)
{
    std::vector<float> out;
    for (const char* t : texts) {
        for (const char* c = t; *c; ++c) out.push_back(static_cast<float>(*c));
        out.push_back(0);
    }
    return out;
}

// The Y channel of a plate: thickness, rim count, rim vertex counts (integer
// bits in float slots).
inline void PlateEntry(std::vector<float>* y, float t, const std::vector<int>& rims)
{
    y->push_back(t);
    y->push_back(VOQ::IndexToFloat(static_cast<int>(rims.size())));
    for (int r : rims) y->push_back(VOQ::IndexToFloat(r));
}

} // namespace plottest
