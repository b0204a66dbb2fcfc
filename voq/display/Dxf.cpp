#include "voq/display/Dxf.h"

#include <cstdint>
#include <map>
#include <set>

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

// The small letter of a capital of the scripts that the drawings' code pages
// hold (Latin, Greek, Cyrillic), any other character as it is.
uint32_t SmallLetter(uint32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x178) return 0xFF;
    // Pairs of capital and small letter, the capital at the even place.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177) ||
        c == 0x1A0 || (c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) ||
        (c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF))
        return c | 1;
    // The same at the odd place.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || c == 0x1AF) return c % 2 ? c + 1 : c;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

// A layer name as DXF readers compare them in the written file: without case
// (in the letters of the scripts above); a byte that is no UTF-8 stays as it
// is.
std::string FoldedName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            // Most names are ASCII.
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            ++i;
            continue;
        }
        const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        uint32_t cp = c & (0x7F >> len);
        bool valid = len > 1 && i + len <= name.size();
        for (size_t k = 1; valid && k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(name[i + k]);
            valid = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!valid) {
            out += name[i++];
            continue;
        }
        i += len;
        cp = SmallLetter(cp);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (len == 3) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out.append(name, i - len, len);
        }
    }
    return out;
}

} // namespace

void CDxf::DistinctLayerNames(std::vector<SLayer>* layers, size_t* tried)
{
    if (tried) *tried = 0;
    if (!layers) return;
    // Ordered, as the reader's indexes are: names that share a hash value
    // must not make each insertion walk them all.
    std::set<std::string> taken;
    std::vector<size_t> clashes;
    for (size_t i = 0; i < layers->size(); ++i)
        if (!taken.insert(FoldedName((*layers)[i].name)).second) clashes.push_back(i);
    // The number to try next after a stem (the name cut for a suffix of so
    // many digits, folded), every number before it being taken: a name taken
    // once stays taken, so each taken name turns a try down at most once,
    // however many names share a stem.
    std::map<std::string, uint64_t> next;
    for (const size_t i : clashes) {
        std::string& name = (*layers)[i].name;
        uint64_t first = 2, end = 10;
        for (int digits = 1;; ++digits, first = end, end *= 10) {
            std::string stem = name;
            if (stem.size() + 1 + digits > 31) {
                size_t cut = 31 - 1 - digits;
                while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
                stem.resize(cut);
            }
            // The digit count first: the key names the stem and the length
            // of the numbers that follow it.
            const std::string folded = FoldedName(stem);
            uint64_t& n = next.emplace(static_cast<char>('0' + digits) + folded, first).first->second;
            bool found = false;
            for (; n < end && !found; ++n) {
                if (tried) ++*tried;
                const std::string suffix = "_" + std::to_string(n);
                if (taken.insert(folded + suffix).second) {
                    name = stem + suffix;
                    found = true;
                }
            }
            if (found) break;
        }
    }
}

} // namespace VOQ
