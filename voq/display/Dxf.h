// CDxf, the DXF drawing reader's class; here its two layer-name rules, which
// the DXF writers use as well.
#pragma once

#include <string>
#include <vector>

#include "voq/display/Layer.h"

namespace VOQ {

class CDxf {
public:
    // Rewrites a name in place into a DXF R12 layer name: '.' becomes '-',
    // ' ' becomes '_', ASCII letters and digits, '$', '-', '_' and every byte
    // from 128 up stay, every other byte is removed; a result of 32 bytes or
    // more is cut to its first 31. Null does nothing.
    static void EnforceR12LayerName(std::string* name);

    // Makes every layer visible and rewrites its name by EnforceR12LayerName;
    // GR code and thickness are not derived again. Null does nothing.
    static void ProcessLayer(std::vector<SLayer>* layers);
};

} // namespace VOQ
