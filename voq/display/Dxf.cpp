#include "voq/display/Dxf.h"

#include <unordered_map>
#include <unordered_set>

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
    if (out.size() >= 32) {
        // Names are UTF-8: the cut does not split a character.
        size_t cut = 31, lead = 30;
        while (lead > 27 && (static_cast<unsigned char>(out[lead]) & 0xC0) == 0x80) --lead;
        const unsigned char c = static_cast<unsigned char>(out[lead]);
        const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (c >= 0xC2 && c <= 0xF4 && lead + len > cut) cut = lead;
        out.resize(cut);
    }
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

namespace {

// A layer name as DXF readers compare them: without case (ASCII, and the
// Latin-1 letters of UTF-8).
std::string FoldedName(const std::string& name)
{
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const unsigned char d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}

} // namespace

void CDxf::DistinctLayerNames(std::vector<SLayer>* layers)
{
    if (!layers) return;
    std::unordered_set<std::string> taken;
    std::vector<size_t> clashes;
    for (size_t i = 0; i < layers->size(); ++i)
        if (!taken.insert(FoldedName((*layers)[i].name)).second) clashes.push_back(i);
    // The number to try next for a name, so that many layers of one name
    // find theirs without trying every number before.
    std::unordered_map<std::string, size_t> next;
    for (const size_t i : clashes) {
        std::string& name = (*layers)[i].name;
        size_t& n = next.emplace(FoldedName(name), 2).first->second;
        for (;; ++n) {
            const std::string suffix = "_" + std::to_string(n);
            std::string candidate = name;
            if (candidate.size() + suffix.size() > 31) {
                size_t cut = 31 - suffix.size();
                while (cut > 0 && (static_cast<unsigned char>(candidate[cut]) & 0xC0) == 0x80) --cut;
                candidate.resize(cut);
            }
            candidate += suffix;
            if (taken.insert(FoldedName(candidate)).second) {
                name = candidate;
                break;
            }
        }
        ++n;
    }
}

} // namespace VOQ
