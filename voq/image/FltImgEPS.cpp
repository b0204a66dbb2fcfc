// The image body that a CFltImg writes into an EPS document.
#include <cstdint>
#include <ostream>
#include <string>

#include "voq/image/FltImg.h"

namespace VOQ {

namespace {

// Two upper-case hexadecimal digits for every byte value.
struct HexTable {
    char digits[256][2];
    HexTable()
    {
        const char* hex = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            digits[i][0] = hex[i >> 4];
            digits[i][1] = hex[i & 15];
        }
    }
};

const HexTable& Hex()
{
    static const HexTable table;
    return table;
}

} // namespace

bool CFltImg::WriteEPS(std::ostream& out, const CRect<double>* rect)
{
    if (m_data.IsEmpty() || !RefreshFullSize()) return false;
    const int w = m_data.Width(), h = m_data.Height();
    const bool grey = m_colorTable == 0;

    out << "\ngsave\n";
    if (rect)
        out << rect->left << " " << rect->top << " tr\n"
            << (rect->right - rect->left) << " " << (rect->bottom - rect->top) << " sl\n";
    else
        out << w << " " << h << " sl\n";
    out << (grey ? "/DeviceGray setcolorspace\n" : "/DeviceRGB setcolorspace\n") << "<<\n"
        << "/ImageType 1\n"
        << "/Width " << w << "\n"
        << "/Height " << h << "\n"
        << "/BitsPerComponent 8\n"
        << (grey ? "/Decode[0 1]\n" : "/Decode[0 1 0 1 0 1]\n") << "/ImageMatrix[" << w << " 0 0 " << -h
        << " 0 " << h << "]\n"
        << "/DataSource currentfile /ASCIIHexDecode filter\n"
        << ">>\n"
        << "image\n";

    // The samples switch the stream to upper-case hexadecimal with a fill of
    // '0'; afterwards it is decimal and left adjusted again, the upper-case
    // flag staying set.
    out << std::hex << std::uppercase << std::right;
    out.fill('0');
    const HexTable& hex = Hex();
    const int perLine = grey ? 90 : 30; // 180 digits a line either way
    const int channels = grey ? 1 : 3;
    const unsigned char* p = m_display.GetData();
    const int64_t n = static_cast<int64_t>(w) * h;
    std::string line;
    line.reserve(182);
    int onLine = 0;
    for (int64_t i = 0; i < n; ++i, p += 3) {
        for (int c = 0; c < channels; ++c) line.append(hex.digits[p[c]], 2);
        if (++onLine == perLine) {
            line.push_back('\n');
            out.write(line.data(), static_cast<std::streamsize>(line.size()));
            line.clear();
            onLine = 0;
        }
    }
    line += ">\ngrestore\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out << std::dec << std::left;
    return true;
}

} // namespace VOQ
