// Fuzz target: ImgReadRaw<unsigned short> reading past a header.
//
// The first five bytes choose the region (left, top, an extent code, with
// negative and outside corners) and the header length to skip (negative
// ones included); the reader then takes the whole input as the file. It
// succeeds exactly when the file holds the header plus the clipped region's
// pixels, copies those pixels in file order, and never touches a pixel
// outside the region (nor any pixel when it fails).
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "voq/image/RawFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    const int n = 8;
    const int left = data[0] % 12 - 2, top = data[1] % 12 - 2;
    const int ext = data[2] % 16 - 4; // negative extents too
    // Now and then within 256 bytes of INT_MAX, where offset plus length
    // overflows an int; formed and compared in 64 bits (the largest,
    // 0x7fffff00 + 247, still fits the reader's int).
    const int64_t wide = static_cast<int64_t>(data[3]) - 8 + (data[4] & 0x80 ? 0x7fffff00 : 0);
    const int offset = static_cast<int>(wide);
    const VOQ::CRect<int> region(left, top, left + ext, top + (ext * 3) % 11 - 2);
    const VOQ::CRect<int> c = VOQ::CRect<int>(0, 0, n, n) & region;
    const int cols = c.right - c.left, rows = c.bottom - c.top;
    const long long count = (cols > 0 && rows > 0) ? static_cast<long long>(cols) * rows : 0;

    const std::wstring path = fuzz::InputFile("rawheader", data, size);
    std::vector<unsigned short> img(n * n, 0xA5A5);
    const bool ok = VOQ::ImgReadRaw<unsigned short>(img.data(), n, n, region, path.c_str(), offset);

    FUZZ_CHECK(ok == (wide >= 0 && wide + 2 * count <= static_cast<int64_t>(size)));
    size_t at = ok ? static_cast<size_t>(offset) : 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const unsigned short v = img[y * n + x];
            if (ok && count > 0 && x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
                const unsigned short want = static_cast<unsigned short>(data[at] | data[at + 1] << 8);
                at += 2;
                FUZZ_CHECK(v == want);
            } else {
                FUZZ_CHECK(v == 0xA5A5);
            }
        }
    return 0;
}
