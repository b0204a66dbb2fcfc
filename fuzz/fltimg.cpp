// Fuzz target: CFltImg::Open by extension, for every Zr3 kind and TIFF, and
// CFltImg::Save in the same format followed by a second Open.
//
// Byte 0 picks the extension (its low four bits: u8, s8, u16, s16, u32,
// s32, dbl, flt, tif, tiff; bit 4 writes it in capitals, which must not matter); the rest is
// the file. A Zr3 file opens exactly when its 48-byte header describes it
// (header size at least 48, header plus data size the file's length, the
// kind's element size, no negative extent (depth included), data size the pixel count in
// bytes) and, except for flt, holds at least one pixel; the values are the
// pixels converted to float (flt bit for bit), and a failed open leaves the
// image as it was. Whatever opened, saved in its own format and opened
// again, gives the same size and values (TIFF: 16-bit signed samples, so
// the values truncated toward zero and clamped to the short range, NaN 0).
#include "voq/image/FltImg.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <wx/string.h>

#include "fuzz/support/FuzzGui.h"
#include "fuzz/support/FuzzUtil.h"

namespace {

struct SKind {
    const char* ext;
    int elem; // Zr3 element size; 0 for TIFF
};
const SKind kKinds[] = {{"u8", 1},  {"s8", 1},  {"u16", 2}, {"s16", 2}, {"u32", 4},
                        {"s32", 4}, {"dbl", 8}, {"flt", 4}, {"tif", 0}, {"tiff", 0}};

using fuzz::I32;

// The pixel count a Zr3 file of this element size declares, or -1.
int64_t Declared(const std::uint8_t* d, size_t size, int elem)
{
    if (size < 48) return -1;
    const uint64_t headerSize = static_cast<uint32_t>(I32(d)), dataSize = static_cast<uint32_t>(I32(d + 4));
    const int32_t e = I32(d + 8), w = I32(d + 12), h = I32(d + 16), depth = I32(d + 20);
    if (headerSize < 48 || headerSize + dataSize != size || e != elem || w < 0 || h < 0 || depth < 0)
        return -1;
    const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h); // below 2^62
    return count * static_cast<uint64_t>(elem) == dataSize ? static_cast<int64_t>(count) : -1;
}

// Pixel i of the file's data, converted to float as the kind reads it.
float Pixel(int kind, const std::uint8_t* p)
{
    switch (kind) {
    case 0: return static_cast<float>(p[0]);
    case 1: return static_cast<float>(static_cast<signed char>(p[0]));
    case 2: return static_cast<float>(static_cast<uint16_t>(p[0] | p[1] << 8));
    case 3: return static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8));
    case 4: return static_cast<float>(static_cast<uint32_t>(I32(p)));
    case 5: return static_cast<float>(I32(p));
    case 6: {
        uint64_t u = 0;
        for (int k = 7; k >= 0; --k) u = u << 8 | p[k];
        double v;
        std::memcpy(&v, &u, 8);
        return static_cast<float>(v);
    }
    default: {
        float v;
        const uint32_t u = static_cast<uint32_t>(I32(p));
        std::memcpy(&v, &u, 4);
        return v;
    }
    }
}

bool Same(float a, float b) { return std::memcmp(&a, &b, 4) == 0 || (std::isnan(a) && std::isnan(b)); }

// A value as a 16-bit signed TIFF sample keeps it.
float AsShort(float v)
{
    if (std::isnan(v)) return 0.0f;
    if (v >= 32767.0f) return 32767.0f;
    if (v <= -32768.0f) return -32768.0f;
    return std::trunc(v) + 0.0f; // -0.0 stores as 0
}

const std::filesystem::path& Folder()
{
    static const fuzz::STempFolder folder("fltimg");
    return folder.dir;
}

wxString Path(const std::string& name) { return wxString::FromUTF8((Folder() / name).string().c_str()); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::RequireGui("fuzz_fltimg");
    if (size < 1) return 0;
    const int kind = (data[0] & 0x0f) % 10;
    std::string ext = kKinds[kind].ext;
    if (data[0] & 0x10)
        for (char& c : ext)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::uint8_t* file = data + 1;
    const size_t n = size - 1;
    {
        std::ofstream os(Folder() / ("in." + ext), std::ios::binary | std::ios::trunc);
        os.write(reinterpret_cast<const char*>(file), static_cast<std::streamsize>(n));
        FUZZ_CHECK(os.good());
    }

    VOQ::CFltImg img(1, 1, 42.0f);
    const bool ok = img.Open(Path("in." + ext));
    const int elem = kKinds[kind].elem;
    if (elem > 0) {
        const int64_t count = Declared(file, n, elem);
        const bool flt = kind == 7;
        FUZZ_CHECK(ok == (count > 0 || (flt && count == 0)));
        if (!ok) {
            if (!flt) FUZZ_CHECK(img.Width() == 1 && img.Height() == 1 && img.Data()[0] == 42.0f);
            return 0;
        }
        FUZZ_CHECK(img.Width() == I32(file + 12) && img.Height() == I32(file + 16));
        const std::uint8_t* px = file + static_cast<uint32_t>(I32(file));
        const float* v = img.Data().Ptr();
        for (int64_t i = 0; i < count; ++i) {
            const float want = Pixel(kind, px + i * elem);
            FUZZ_CHECK(flt ? std::memcmp(&v[i], &want, 4) == 0 : Same(v[i], want));
        }
    }
    if (!ok || img.IsEmpty()) return 0;

    // Saved in its own format and opened again.
    const int w = img.Width(), h = img.Height();
    const std::string out = "out." + std::string(kKinds[kind].ext == std::string("tif") ? "tiff" : ext);
    FUZZ_CHECK(img.Save(Path(out)));
    VOQ::CFltImg again;
    FUZZ_CHECK(again.Open(Path(out)));
    FUZZ_CHECK(again.Width() == w && again.Height() == h);
    const float* a = img.Data().Ptr();
    const float* b = again.Data().Ptr();
    for (int64_t i = 0; i < static_cast<int64_t>(w) * h; ++i) {
        if (elem > 0)
            FUZZ_CHECK(kind == 7 ? std::memcmp(&a[i], &b[i], 4) == 0 : Same(a[i], b[i]));
        else
            FUZZ_CHECK(b[i] == AsShort(a[i]));
    }
    return 0;
}
