// Fuzz target: the Zr3 readers CImg2D<unsigned short>::Open and
// CImg3D<unsigned char>::Open.
//
// The input is the file. A read succeeds exactly when the 48-byte header
// describes the file: header size at least 48, header plus data size equal to
// the file's length, the element size of the type, no negative extent, and a
// data size equal to the element count (width x height, times depth for a
// volume; a volume of depth 0 holds none, however wide its slice) in bytes.
// Then the image has the header's extents and the pixels are the bytes after
// the header; otherwise the image stays empty.
#include <cstdint>
#include <cstring>

#include "fuzz/support/FuzzUtil.h"
#include "voq/image/Img2D.h"
#include "voq/image/Img3D.h"

namespace {

using fuzz::I32;

bool Declared(const std::uint8_t* data, size_t size, bool volume, int elem)
{
    if (size < 48) return false;
    const uint64_t headerSize = static_cast<uint32_t>(I32(data)),
                   dataSize = static_cast<uint32_t>(I32(data + 4));
    const int32_t e = I32(data + 8), w = I32(data + 12), h = I32(data + 16), d = I32(data + 20);
    if (headerSize < 48 || headerSize + dataSize != size || e != elem || w < 0 || h < 0 || d < 0)
        return false;
    // Each extent is below 2^31, so the product is exact in 128 bits; a
    // product that overflows 64 bits wrapped round to a small, plausible
    // size before.
    const unsigned __int128 count = static_cast<unsigned __int128>(w) * static_cast<uint64_t>(h) *
                                    (volume ? static_cast<uint64_t>(d) : 1);
    return count * static_cast<unsigned>(elem) == dataSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::wstring path = fuzz::InputFile("zr3", data, size);
    {
        VOQ::CImg2D<unsigned short> img;
        const bool ok = img.Open(path.c_str());
        FUZZ_CHECK(ok == Declared(data, size, false, 2));
        if (ok) {
            const uint32_t headerSize = static_cast<uint32_t>(I32(data));
            FUZZ_CHECK(img.Width() == I32(data + 12) && img.Height() == I32(data + 16));
            const size_t n = static_cast<size_t>(img.Width()) * img.Height();
            FUZZ_CHECK(n == 0 || std::memcmp(img.Ptr(), data + headerSize, n * 2) == 0);
        } else {
            FUZZ_CHECK(img.IsEmpty());
        }
    }
    {
        VOQ::CImg3D<unsigned char> vol;
        const bool ok = vol.Open(path.c_str());
        FUZZ_CHECK(ok == Declared(data, size, true, 1));
        if (ok) {
            const uint32_t headerSize = static_cast<uint32_t>(I32(data));
            FUZZ_CHECK(vol.Width() == I32(data + 12) && vol.Height() == I32(data + 16) &&
                       vol.Depth() == I32(data + 20));
            const size_t n = static_cast<size_t>(vol.Width()) * vol.Height() * vol.Depth();
            FUZZ_CHECK(n == 0 || std::memcmp(vol.Ptr(), data + headerSize, n) == 0);
        } else {
            FUZZ_CHECK(vol.IsEmpty());
        }
    }
    return 0;
}
