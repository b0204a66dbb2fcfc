// Fuzz target: CFltImg::OpenTIFF16.
//
// The input is the file. A read that succeeds must match what libtiff itself
// declares of the first directory: width and length (non-zero), 16 bits,
// one sample per pixel and integer samples; and each value must be the 16-bit
// sample there, read back with libtiff by rows or by tiles and taken as
// signed where the file says so, else unsigned.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <tiffio.h>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "voq/image/FltImg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
        return true;
    }();
    (void)quiet;
    const std::string path = std::filesystem::path(fuzz::InputFile("tiff16", data, size)).string();
    VOQ::CFltImg img;
    const bool ok = img.OpenTIFF16(path.c_str());
    if (!ok) return 0;

    TIFF* tif = TIFFOpen(path.c_str(), "r");
    FUZZ_CHECK(tif != nullptr);
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    FUZZ_CHECK(w != 0 && h != 0 && bits == 16 && samples == 1);
    FUZZ_CHECK(format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT);
    FUZZ_CHECK(static_cast<uint32_t>(img.Width()) == w && static_cast<uint32_t>(img.Height()) == h);
    const float* values = img.Data().Ptr();
    auto sample = [format](const unsigned char* p) {
        uint16_t u;
        std::memcpy(&u, p, 2);
        return format == SAMPLEFORMAT_INT ? static_cast<float>(static_cast<int16_t>(u))
                                          : static_cast<float>(u);
    };
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        FUZZ_CHECK(tw != 0 && th != 0);
        std::vector<unsigned char> tile(static_cast<size_t>(TIFFTileSize(tif)));
        for (uint32_t y0 = 0; y0 < h; y0 += th)
            for (uint32_t x0 = 0; x0 < w; x0 += tw) {
                FUZZ_CHECK(TIFFReadTile(tif, tile.data(), x0, y0, 0, 0) >= 0);
                for (uint32_t y = y0; y < h && y < y0 + th; ++y)
                    for (uint32_t x = x0; x < w && x < x0 + tw; ++x)
                        FUZZ_CHECK(values[static_cast<size_t>(y) * w + x] ==
                                   sample(tile.data() + 2 * (static_cast<size_t>(y - y0) * tw + (x - x0))));
            }
        TIFFClose(tif);
        return 0;
    }
    const tmsize_t scanline = TIFFScanlineSize(tif);
    FUZZ_CHECK(scanline >= static_cast<tmsize_t>(2) * w);
    std::vector<unsigned char> line(static_cast<size_t>(scanline));
    for (uint32_t y = 0; y < h; ++y) {
        FUZZ_CHECK(TIFFReadScanline(tif, line.data(), y, 0) >= 0);
        for (uint32_t x = 0; x < w; ++x)
            FUZZ_CHECK(values[static_cast<size_t>(y) * w + x] == sample(line.data() + 2 * x));
    }
    TIFFClose(tif);
    return 0;
}
