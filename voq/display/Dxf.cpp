#include "voq/display/Dxf.h"

namespace VOQ {

void CDxf::EnforceR12LayerName(std::string* name)
{
    if (!name) return;
    std::string out;
    out.reserve(name->size());
    for (const char ch : *name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '.')
            out += '-';
        else if (c == ' ')
            out += '_';
        else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '$' ||
                 c == '-' || c == '_' || c >= 128)
            out += ch;
    }
    if (out.size() >= 32) out.resize(31);
    name->swap(out);
}

void CDxf::ProcessLayer(std::vector<SLayer>* layers)
{
    if (!layers) return;
    for (SLayer& layer : *layers) {
        layer.visible = true;
        EnforceR12LayerName(&layer.name);
    }
}

} // namespace VOQ
