#include "voq/shape/Layer.h"

#include <climits>
#include <cstdint>

namespace VOQ {

namespace {

// ASCII classes: the process runs with a UTF-8 LC_CTYPE, under which the C
// library's isalpha may accept bytes of multi-byte characters.
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

SLayer::SLayer(bool visible_, int color_, const std::string& name_)
    : visible(visible_), color(color_), name(name_), thickness(0)
{
    ExtractGrThk(name, &grCode, &thickness);
}

SLayer::SLayer(int color_, const std::string& name_) : SLayer(true, color_, name_) {}

void SLayer::Set(int color_, const std::string& name_)
{
    visible = true;
    color = color_;
    name = name_;
    ExtractGrThk(name, &grCode, &thickness);
}

void SLayer::SetName(const std::string& name_)
{
    name = name_;
    ExtractGrThk(name, &grCode, &thickness);
}

void SLayer::ExtractGrThk(const std::string& name, std::string* gr, int* thickness)
{
    std::string code;
    int thick = 0;

    const size_t p = name.find("GR");
    if (p != std::string::npos) {
        size_t q = p + 2;
        if (q < name.size() && !IsAsciiAlnum(name[q])) q = p + 3;
        size_t e = q;
        while (e < name.size() && IsAsciiAlnum(name[e])) ++e;
        if (q < e) code = name.substr(q, e - q);
    }

    static const char* const kUnits[] = {"MM", "mm", "CM", "cm"};
    static const int kFactors[] = {1, 1, 10, 10};
    for (int u = 0; u < 4; ++u) {
        const size_t at = name.find(kUnits[u]);
        if (at == std::string::npos) continue;
        if (at > 0) {
            size_t b = at;
            while (b > 0 && IsAsciiDigit(name[b - 1])) --b;
            // The digit run comes from outside (a DXF or shape file): a value
            // beyond int range, before or after the centimetre factor, is no
            // thickness.
            int64_t v = 0;
            bool ok = b < at;
            for (size_t i = b; i < at && ok; ++i) {
                v = v * 10 + (name[i] - '0');
                if (v > INT_MAX) ok = false;
            }
            if (ok) {
                v *= kFactors[u];
                if (v <= INT_MAX) thick = static_cast<int>(v);
            }
        }
        break;
    }

    if (gr) *gr = code;
    if (thickness) *thickness = thick;
}

} // namespace VOQ
