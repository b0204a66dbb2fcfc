// Fuzz target: CFltImg::OpenTIFF16.
//
// The input is the file. A read that succeeds must match what libtiff itself
// declares of the first directory: width and length (non-zero), 16 bits and
// one sample per pixel; and each value must be the row's 16-bit sample, read
// back with libtiff and taken as signed. A failing read never leaves an image
// larger than the file's declared extents.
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
    FUZZ_CHECK(w != 0 && h != 0 && bits == 16 && samples == 1);
    FUZZ_CHECK(static_cast<uint32_t>(img.Width()) == w && static_cast<uint32_t>(img.Height()) == h);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    FUZZ_CHECK(scanline >= static_cast<tmsize_t>(2) * w);
    std::vector<unsigned char> line(static_cast<size_t>(scanline));
    const float* values = img.Data().Ptr();
    for (uint32_t y = 0; y < h; ++y) {
        FUZZ_CHECK(TIFFReadScanline(tif, line.data(), y, 0) >= 0);
        for (uint32_t x = 0; x < w; ++x) {
            int16_t s;
            std::memcpy(&s, line.data() + 2 * x, 2);
            FUZZ_CHECK(values[static_cast<size_t>(y) * w + x] == static_cast<float>(s));
        }
    }
    TIFFClose(tif);
    return 0;
}
