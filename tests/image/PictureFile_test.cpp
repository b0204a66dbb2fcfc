// Pictures through the GUI library's readers, installed as the application
// installs them: each file goes to the reader of its kind, after a check of
// its header; a malformed one is refused with a reason, never read through.
#include <algorithm>
#include <cstdarg>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <wx/image.h>
#include <wx/imagtga.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/quantize.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

#include "ImageTestUtil.h"
#include "PictureTest.h"
#include "support/AllocWatch.h"
#include "support/HandTiff.h"
#include "voq/figure/ObjReader.h"
#include "voq/foundation/Color.h"
#include "voq/image/FltImg.h"
#include "voq/image/PictureFile.h"

using namespace imgtest;
using hand_tiff::HandTiff;
using VOQ::CFltImg;

namespace {

using PictureFileTest = PictureTest;

// A w × 2 picture of distinct colours, as the GUI library writes it.
std::string Written(const char* ext, wxBitmapType type, int w = 3)
{
    wxImage img(w, 2);
    for (int i = 0; i < 6 * w; ++i) img.GetData()[i] = static_cast<unsigned char>(i * 13);
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("voq_pic_src_" + std::to_string(getpid()) + "." + ext);
    EXPECT_TRUE(img.SaveFile(wxString(p.string()), type)) << ext;
    const std::string bytes = ReadBytes(p);
    std::filesystem::remove(p);
    return bytes;
}

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }
std::string Le32(unsigned v) { return Le16(v & 0xffff) + Le16(v >> 16); }
std::string Be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xff)}; }
std::string Be32(unsigned v) { return Be16(v >> 16) + Be16(v & 0xffff); }

// An 18-byte TGA header (a colour map of 24 bits an entry, from entry first).
std::string Tga(int mapType, int type, unsigned mapLength, unsigned w, unsigned h, int bpp,
                unsigned first = 0)
{
    return std::string{0, static_cast<char>(mapType), static_cast<char>(type)} + Le16(first) +
           Le16(mapLength) + std::string(1, 24) + Le16(0) + Le16(0) + Le16(w) + Le16(h) +
           std::string{static_cast<char>(bpp), 0};
}

// A TGA picture of 2 × 2 pixels with a colour map of two entries, from
// entry first.
std::string MappedTga(int type, int bpp, unsigned first = 0)
{
    return Tga(1, type, 2, 2, 2, bpp, first) + std::string(6, '\x40') + std::string(12, '\x01');
}

// A BMP picture of 3 × 2 pixels, run-length coded at 8 or 4 bits a pixel,
// with two palette entries.
std::string RleBmp(int bits, const std::string& runs)
{
    return "BM" + Le32(62 + runs.size()) + Le32(0) + Le32(62) + Le32(40) + Le32(3) + Le32(2) + Le16(1) +
           Le16(bits) + Le32(bits == 8 ? 1 : 2) + Le32(runs.size()) + Le32(0) + Le32(0) + Le32(2) + Le32(0) +
           Le32(0x00302010) + Le32(0x00605040) + runs;
}

std::string IffChunk(const char* id, const std::string& data) { return id + Be32(data.size()) + data; }

// An ILBM picture of one bit plane.
std::string Iff(unsigned w, unsigned h, int planes, unsigned transparent)
{
    const std::string bmhd = Be16(w) + Be16(h) + Be16(0) + Be16(0) +
                             std::string{static_cast<char>(planes), 0, 0, 0} + Be16(transparent) +
                             std::string{1, 1} + Be16(w) + Be16(h);
    const std::string form = "ILBM" + IffChunk("BMHD", bmhd) +
                             IffChunk("CMAP", std::string("\0\0\0\xff\xff\xff", 6)) +
                             IffChunk("BODY", std::string(2 * h, '\x80'));
    return "FORM" + Be32(form.size()) + form;
}

// An animated cursor of one icon, after a header for each frame count given.
std::string Ani(const std::string& icon, std::vector<unsigned> frameCounts, unsigned steps = 1)
{
    std::string body = "ACON";
    for (unsigned frames : frameCounts)
        body += "anih" + Le32(36) + Le32(36) + Le32(frames) + Le32(steps) + std::string(16, '\0') + Le32(1) +
                Le32(1);
    const std::string chunk = "icon" + Le32(icon.size()) + icon + std::string(icon.size() % 2, '\0');
    body += "LIST" + Le32(4 + chunk.size()) + "fram" + chunk;
    return "RIFF" + Le32(body.size()) + body;
}

// A bilevel page of w × h pixels, black where black(x, y), as libtiff's
// writer codes it in one strip; Group 3 rows one-dimensional, each
// end-of-line code ending on a byte.
std::string BilevelPage(uint32_t w, uint32_t h, uint16_t compression,
                        const std::function<bool(uint32_t, uint32_t)>& black)
{
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("voq_pic_bilevel_" + std::to_string(getpid()) + ".tif");
    TIFF* t = TIFFOpen(p.string().c_str(), "w");
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(1));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_MINISWHITE));
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<unsigned char> row((w + 7) / 8);
    for (uint32_t y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t x = 0; x < w; ++x)
            if (black(x, y)) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        EXPECT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
    }
    TIFFClose(t);
    const std::string bytes = ReadBytes(p);
    std::filesystem::remove(p);
    return bytes;
}

// A bilevel page of w × h pixels, CCITT Group 4 coded as scanners and fax
// software write it: white but for a black bar across its middle.
std::string G4Page(uint32_t w, uint32_t h)
{
    return BilevelPage(w, h, COMPRESSION_CCITTFAX4, [h](uint32_t, uint32_t y) { return y == h / 2; });
}

// The value of pixel (x, y) of the grey pictures below: 8 x 8 blocks of one
// value each, which JPEG at quality 100 decodes to those values exactly.
unsigned GreyBlock(uint32_t x, uint32_t y) { return (x / 8 * 40 + y / 8 * 70 + 10) % 256; }

// A TIFF of one strip of w x h pixels holding the given coded bytes as
// they are (libtiff's writer, told their coding, writes them unread),
// padded with zero bytes to at least pad bytes. Bilevel pages of one bit
// (white 0), else 8-bit RGB, or grey of GreyBlock for one sample (JPEG at
// quality 100).
std::string RawTiff(uint32_t w, uint32_t h, uint16_t compression, const std::string& coded, size_t pad = 0,
                    uint16_t samples = 3)
{
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("voq_pic_raw_" + std::to_string(getpid()) + ".tif");
    TIFF* t = TIFFOpen(p.string().c_str(), "w");
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return {};
    const bool bilevel = compression != COMPRESSION_LZW && compression != COMPRESSION_JPEG;
    if (bilevel) samples = 1;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bilevel ? 1 : 8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 static_cast<uint16_t>(bilevel        ? PHOTOMETRIC_MINISWHITE
                                       : samples == 1 ? PHOTOMETRIC_MINISBLACK
                                                      : PHOTOMETRIC_RGB));
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // Each JPEG strip a whole JPEG stream, its tables with it.
    if (compression == COMPRESSION_JPEG) TIFFSetField(t, TIFFTAG_JPEGTABLESMODE, 0);
    if (compression == COMPRESSION_JPEG && samples == 1) TIFFSetField(t, TIFFTAG_JPEGQUALITY, 100);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    if (coded.empty()) { // code a picture of smooth shades, or of grey blocks
        std::vector<unsigned char> row(samples * static_cast<size_t>(w));
        for (uint32_t y = 0; y < h; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<unsigned char>(samples == 1 ? GreyBlock(static_cast<uint32_t>(i), y)
                                                                 : i / 3 * 4 + y * (i % 3));
            EXPECT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
        }
    } else {
        EXPECT_EQ(
            TIFFWriteRawStrip(t, 0, const_cast<char*>(coded.data()), static_cast<tmsize_t>(coded.size())),
            static_cast<tmsize_t>(coded.size()));
    }
    TIFFClose(t);
    std::string bytes = ReadBytes(p);
    std::filesystem::remove(p);
    if (bytes.size() < pad) bytes.resize(pad, '\0');
    return bytes;
}

// The coded bytes of the one strip of a TIFF file.
std::string RawStripOf(const std::string& file)
{
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("voq_pic_coded_" + std::to_string(getpid()) + ".tif");
    WriteBytes(p, file);
    TIFF* t = TIFFOpen(p.string().c_str(), "r");
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return {};
    std::string coded(static_cast<size_t>(TIFFRawStripSize(t, 0)), '\0');
    EXPECT_EQ(TIFFReadRawStrip(t, 0, coded.data(), static_cast<tmsize_t>(coded.size())),
              static_cast<tmsize_t>(coded.size()));
    TIFFClose(t);
    std::filesystem::remove(p);
    return coded;
}

// The coded bytes of the one strip of a w x h RGB picture of smooth shades,
// as libtiff's writer codes them.
std::string CodedStrip(uint32_t w, uint32_t h, uint16_t compression)
{
    return RawStripOf(RawTiff(w, h, compression, std::string()));
}

// Whether pixel (x, y) of the fax pages below is black: slanting bars.
bool FaxBlack(uint32_t x, uint32_t y) { return (x / 4 + y) % 5 == 0; }

// The coded strip of a fax page of w x h pixels of FaxBlack.
std::string FaxStrip(uint32_t w, uint32_t h, uint16_t compression)
{
    return RawStripOf(BilevelPage(w, h, compression, FaxBlack));
}

// A grey JPEG-in-TIFF picture of w x h pixels, its one strip a whole JPEG
// stream: the given one, or libtiff's of GreyBlock.
std::string GreyJpegTiff(uint32_t w, uint32_t h, const std::string& coded)
{
    return RawTiff(w, h, COMPRESSION_JPEG, coded, 0, 1);
}

// A file of hex digits (spaces between them for reading).
std::string FromHex(const std::string& hex)
{
    std::string bytes, digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

// The LZW codes of three pixels of colours 0, 1, 0 (clear, 0, 1, 0, end),
// in one sub-block, and the trailer.
const std::string kThreePixels("\2\x44\x50\0;", 5);

const std::string
    kGif("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\4\1\0\0\0\0,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 43);

// Writes bytes as name and opens it with CFltImg::Open: with no reason it
// opens at w pixels wide (and h high, where h is not negative); otherwise
// it fails with the line "[CFltImg::Open] <reason>: <path>", the picture
// left as it was.
void ExpectOpenedOrRefused(const TempDir& dir, const char* name, const std::string& bytes, const char* reason,
                           int w, int h = -1)
{
    SCOPED_TRACE(name);
    WriteBytes(dir.Path(name), bytes);
    CFltImg img(1, 1, 42.f);
    CerrCapture cap;
    const bool ok = img.Open(wxString(dir.WPath(name)));
    if (reason == nullptr) {
        EXPECT_TRUE(ok) << cap.Text();
        EXPECT_EQ(img.Width(), w);
        if (h >= 0) EXPECT_EQ(img.Height(), h);
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(cap.Text(), "[CFltImg::Open] " + std::string(reason) + ": " + dir.Path(name).string() + "\n");
    EXPECT_EQ(img.Width(), 1);
    EXPECT_EQ(img.Data()[0], 42.f);
}

} // namespace

TEST_F(PictureFileTest, MalformedPicturesAreRefusedValidOnesRead)
{
    const std::string png = Written("png", wxBITMAP_TYPE_PNG);
    const std::string jpg = Written("jpg", wxBITMAP_TYPE_JPEG);
    const std::string bmp = Written("bmp", wxBITMAP_TYPE_BMP);
    const std::string pcx = Written("pcx", wxBITMAP_TYPE_PCX);
    const std::string pnm = Written("pnm", wxBITMAP_TYPE_PNM);
    const std::string tga = Written("tga", wxBITMAP_TYPE_TGA);
    const std::string ico = Written("ico", wxBITMAP_TYPE_ICO);
    // Colour-mapped (type 1) without a colour map (type 0), yet with a map
    // length: the GUI library's TGA reader looks pixels up through a null
    // pointer. 23 bytes.
    const std::string mappedNoMap = Tga(0, 1, 4, 2, 2, 8) + std::string(5, '\0');
    ASSERT_EQ(mappedNoMap.size(), 23u);
    const std::string lzw = CodedStrip(40, 30, COMPRESSION_LZW);
    const std::string jpegStrip = CodedStrip(40, 30, COMPRESSION_JPEG);
    // A bilevel page of 16 x 16 pixels in one tile of 65536 x 65536 (512 MB
    // decoded), its 64 bytes of data after the directory.
    std::string hugeTile = std::string("II*\0", 4) + Le32(8) + Le16(10);
    const unsigned tileTags[][3] = {{256, 4, 16},    {257, 4, 16},    {258, 3, 1},
                                    {259, 3, 1},     {262, 3, 0},     {277, 3, 1},
                                    {322, 4, 65536}, {323, 4, 65536}, {324, 4, 8 + 2 + 10 * 12 + 4},
                                    {325, 4, 64}};
    for (const auto& t : tileTags) hugeTile += Le16(t[0]) + Le16(t[1]) + Le32(1) + Le32(t[2]);
    hugeTile += Le32(0) + std::string(64, '\0');

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason; // nullptr: the picture opens
        int width = 3;
    };
    const Case cases[] = {
        {"ok.png", png, nullptr},
        {"ok.JPG", jpg, nullptr},
        {"ok.bmp", bmp, nullptr},
        {"ok.pcx", pcx, nullptr},
        {"ok.pnm", pnm, nullptr},
        {"ok.tif", Written("tif", wxBITMAP_TYPE_TIFF), nullptr},
        {"ok.tga", tga, nullptr},
        {"ok.xpm", Written("xpm", wxBITMAP_TYPE_XPM), nullptr},
        {"ok.ico", ico, nullptr},
        {"ok.cur", Written("cur", wxBITMAP_TYPE_CUR), nullptr},
        {"ok.gif", kGif, nullptr, 1},
        {"ok.iff", Iff(2, 1, 1, 0), nullptr, 2},
        {"ok.ani", Ani(ico, {1}), nullptr},
        {"png named as nothing.dat", png, nullptr}, // another name: the kind its bytes show

        {"mapped-no-map.tga", mappedNoMap, "Colour-mapped TGA without a colour map"},
        {"mapped-no-map.png", mappedNoMap, "Not a PNG file"},
        {"mapped-no-map.tif", mappedNoMap, "Not a TIFF file"},
        {"mapped-no-map.bmp", mappedNoMap, "Not a BMP file"},
        {"mapped-no-map.dat", mappedNoMap, "Truncated picture header"}, // bytes of an icon file
        {"text.dat", "just some text\n", "Unknown picture format"},
        {"rle-mapped-no-map.tga", Tga(0, 9, 4, 2, 2, 8) + std::string(5, '\0'),
         "Colour-mapped TGA without a colour map"},
        {"bad-type.tga", Tga(0, 7, 0, 2, 2, 24) + std::string(12, '\0'), "Not a TGA file"},
        {"mapped.tga", MappedTga(1, 8), nullptr, 2},
        {"mapped-16-bit-indices.tga", MappedTga(1, 16), "Picture header error"},
        {"map-from-entry-1.tga", MappedTga(1, 8, 1), "Picture header error"},
        {"true-colour-map-from-entry-100.tga", MappedTga(2, 24, 100), "Picture header error"},
        {"true-colour-16-bit-beside-map.tga", MappedTga(2, 16), "Picture header error"},
        {"huge.tga", Tga(0, 2, 0, 60000, 60000, 24) + std::string(12, '\0'),
         "Picture size implausible for the file"},
        {"short-data.tga", tga.substr(0, tga.size() - 3), "Truncated picture data"},
        {"png-bytes.tga", png, "Not a TGA file"},
        {"jpeg-bytes.png", jpg, "Not a PNG file"},
        {"cut-in-scan.jpg", jpg.substr(0, jpg.size() - 40), "Truncated picture data"},
        {"huge.jpg",
         jpg.substr(0, jpg.find("\xff\xc0") + 5) + "\xff\xff\xff\xff" + jpg.substr(jpg.find("\xff\xc0") + 9),
         "Picture size implausible for the file"},
        {"huge.png", png.substr(0, 16) + Be32(60000) + Be32(60000) + png.substr(24),
         "Picture size implausible for the file"},
        {"huge-bilevel.png",
         png.substr(0, 16) + Be32(60000) + Be32(60000) + std::string{1, 0} + png.substr(26),
         "Picture size implausible for the file"},
        // Plain 1-bit rows of 65536 × 65536 pixels fit a file of 520 KB
        // deflated, but the reader would build 13 GB of them.
        {"huge-plain.png",
         png.substr(0, 16) + Be32(65536) + Be32(65536) + std::string{1, 0} + png.substr(26) +
             std::string(540000, '\0'),
         "Picture size implausible for the file"},
        {"odd-depth.png", png.substr(0, 24) + std::string{3, 0} + png.substr(26), "Picture header error"},
        {"signature-only.png", png.substr(0, 12), "Truncated picture header"},
        {"after-header.png", png.substr(0, 40), "Failed to read the picture"},
        {"empty.png", "", "Not a PNG file"},
        {"huge.bmp", bmp.substr(0, 18) + Le32(30000) + Le32(30000) + bmp.substr(26),
         "Picture size implausible for the file"},
        {"bad-depth.bmp", bmp.substr(0, 28) + Le16(7) + bmp.substr(30), "Picture header error"},
        {"short-rows.bmp", bmp.substr(0, bmp.size() - 8), "Truncated picture data"},
        // Runs of pixels given one by one past the row's end, at 8 and 4
        // bits, and a jump past the last row; then runs that stay inside:
        // one by one, a jump to the last row and a run there.
        {"rle-past-row.bmp", RleBmp(8, std::string("\0\4\1\1\1\1\0\1", 8)), "Picture data error"},
        {"rle4-past-row.bmp", RleBmp(4, std::string("\0\4\x11\x11\0\1", 6)), "Picture data error"},
        {"rle-jump-out.bmp", RleBmp(8, std::string("\0\2\0\5\3\1\0\1", 8)), "Picture data error"},
        {"rle-inside.bmp", RleBmp(8, std::string("\0\3\1\1\1\0\0\2\0\1\3\0\0\1", 14)), nullptr},
        {"junk.tif", std::string("II*\0garbage", 11), "Picture header error"},
        // A nearly blank A4 page at 300 dpi codes in a few hundred bytes; a
        // bilevel picture still may not pass 8192 × 8192 pixels.
        {"a4-page.tif", G4Page(2480, 3508), nullptr, 2480},
        {"huge-page.tif", G4Page(8200, 8200), "Picture size implausible for the file"},
        {"huge-tile.tif", hugeTile, "Picture size implausible for the file"},
        // Pages whose coded data ends early (8 bytes of it, the file
        // padded to the 1,000 bytes a whole blank page of its rows takes):
        // the reader made up the rest of a page of 8192 x 7900 pixels.
        {"fax-data-ends-early.tif", RawTiff(8192, 7900, COMPRESSION_CCITTFAX4, std::string(8, '\xff'), 1000),
         "Picture data error"},
        {"fax-row-ends-early.tif", RawTiff(8192, 7900, COMPRESSION_CCITTFAX4, std::string(8, '\0'), 1000),
         "Picture data error"},
        {"packbits-data-ends-early.tif",
         RawTiff(8192, 2000, COMPRESSION_PACKBITS, std::string("\x81\0\x81\0\x81\0\x81\0", 8), 1000),
         "Picture data error"},
        // And pictures of a plausible size whose data ends early, which
        // the reader's decoder reports as it runs; the same data whole
        // opens.
        {"lzw-whole.tif", RawTiff(40, 30, COMPRESSION_LZW, lzw), nullptr, 40},
        {"lzw-ends-early.tif", RawTiff(40, 30, COMPRESSION_LZW, lzw.substr(0, lzw.size() / 2)),
         "Picture data error"},
        {"jpeg-whole.tif", RawTiff(40, 30, COMPRESSION_JPEG, jpegStrip), nullptr, 40},
        {"jpeg-ends-early.tif", RawTiff(40, 30, COMPRESSION_JPEG, jpegStrip.substr(0, jpegStrip.size() / 2)),
         "Picture data error"},
        // 143 bytes of 16658 x 35 pixels of 1600 samples: the reader
        // reserved 3 GB of strips. Coded as none knows, or plain.
        {"1600-samples.tif", HandTiff(16658, 35, 0, 1600, 8, "", 143), "Picture compression not supported"},
        {"1600-samples-plain.tif", HandTiff(16658, 35, COMPRESSION_NONE, 1600, 8, "", 143),
         "Picture size implausible for the file"},
        {"8-samples.tif", HandTiff(2, 2, COMPRESSION_NONE, 8, 8, std::string(32, 'x'), 0), nullptr, 2},
        {"float-samples.tif",
         HandTiff(2, 2, COMPRESSION_NONE, 1, 32, std::string(16, 'x'), 0, SAMPLEFORMAT_IEEEFP),
         "Picture samples not supported"},
        {"half.pcx", pcx.substr(0, pcx.size() / 2), "Truncated picture data"},
        {"no-data.pcx", pcx.substr(0, 128) + pcx.substr(pcx.size() - 769), "Truncated picture data"},
        {"short.pnm", "P6\n3 2\n255\n" + std::string(5, 'x'), "Truncated picture data"},
        {"huge.pnm", "P6\n100000 100000\n255\n" + std::string(64, 'x'),
         "Picture size implausible for the file"},
        {"bitmap.pnm", "P4 8 1\n\xff", "Picture header error"},
        {"short-16-bit.pgm", "P5\n2 1\n65535\n\x12\x34\xff", "Truncated picture data"},
        {"zero-maximum.pnm", "P2\n2 2\n0\n1 2 3 4\n", "Picture header error"},
        {"maximum-beyond-16-bits.pnm", "P5\n2 1\n65536\nab", "Picture header error"},
        {"comment-after-number.pnm", "P2\n2 2# c\n20\n1 2 3 4\n", "Picture header error"},
        {"size-on-the-magic-line.pnm", "P52\r\t6\t555\x1c" + std::string(24, '\x1c'), "Picture header error"},
        {"comment-after-blank-line.pnm", "P6\n3\n 2\n \n#\n\n255\n" + std::string(18, 'x'),
         "Picture header error"},
        {"zero-byte-in-comment.pnm", std::string("P3\n3 2\n#f\0ff\n3\n", 15) + std::string(18, '1'),
         "Picture header error"},
        {"lone-return-before-comment.pnm", "P5\n3 2\r#\n255\n" + std::string(6, 'x'), "Picture header error"},
        // Fields on the magic number's line, which the reader skips (it
        // would open the first as 2 × 1), read as the format has them.
        {"one-line.pnm", "P3 3 2 255\n2 1 255 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n", nullptr},
        {"one-line-binary.pnm", "P5\t2 1 255\n" + std::string(2, '7'), nullptr, 2},
        {"one-line-comment.pnm", "P2 2 # width\n 1 20\n1 2\n", nullptr, 2},
        {"one-line-short.pnm", "P6 3 2 255\n" + std::string(17, 'x'), "Truncated picture data"},
        {"comment-on-magic-line.pnm", "P2 # grey\n2 1\n20\n1 2\n", nullptr, 2},
        {"comment-lines.pnm", "P2\n# made by hand\n2 2\n# maximum next\n20\n1 2 3 4\n", nullptr, 2},
        {"frames-beyond-icons.ani", Ani(ico, {0xffff1000u}), "Picture header error"},
        {"steps-beyond-file.ani", Ani(ico, {1}, 0x22000000u), "Picture header error"},
        {"fewer-icons-than-steps.ani", Ani(ico, {1}, 2), "Picture header error"},
        {"compressed.ico", ico.substr(0, 22 + 16) + Le32(2) + ico.substr(22 + 20), "Picture header error"},
        {"no-icons.ico", std::string("\0\0\1\0\0\0", 6), "Picture header error"},
        {"wide.xpm", Written("xpm", wxBITMAP_TYPE_XPM, 300), nullptr, 300},
        {"no-declaration.xpm", "/* XPM */\n\"1 1 1 1\",\n\"a c #000000\",\n\"a\"};\n", nullptr, 1},
        {"short-row.xpm", "/* XPM */\n\"2 1 1 1\",\n\"a c #000000\",\n\"a\"};\n", "Truncated picture data"},
        {"rows-missing.xpm", "/* XPM */\n\"1 2 1 1\",\n\"a c #000000\",\n\"a\"};\n",
         "Truncated picture data"},
        {"open-string.xpm", "/* XPM */\n\"1 1 1 1\",\n\"a c #000000\",\n\"a};\n", "Truncated picture data"},
        {"huge.xpm", "/* XPM */\nstatic char* x[] = {\n\"60000 60000 1 1\",\n\"a c #000000\",\n\"a\"};\n",
         "Picture size implausible for the file"},
        // The picture ends at its closing brace: what follows is no part of
        // it, be it padding or appended data.
        {"nul-padded.xpm",
         "/* XPM */\nstatic char* x[] = {\n\"1 1 1 1\",\n\"a c #000000\",\n\"a\"};\nSIMPLE  = T \"\x89\x03" +
             std::string(300, '\0'),
         nullptr, 1},
        {"appended.xpm",
         "/* XPM */\nstatic char* x[] = {\n\"1 1 1 1\",\n\"a c #000000\",\n\"a\"};\n/* \"more\n\x89PNG\x01",
         nullptr, 1},
        {"zero-width.iff", Iff(0, 1, 1, 0), "Picture header error"},
        {"zero-planes.iff", Iff(2, 1, 0, 0), "Picture header error"},
        {"transparent-beyond-map.iff", Iff(2, 1, 1, 0x5c00), "Picture header error"},
        {"no-frame.gif", kGif.substr(0, 19) + ";", "Truncated picture data"},
        {"long-codes.gif", kGif.substr(0, 37) + "\x20" + kGif.substr(38), "Picture header error"},
        {"frame-of-no-rows.gif", kGif.substr(0, 34) + Le16(0) + kGif.substr(36), "Picture header error"},
        {"huge-frame-no-trailer.gif", kGif.substr(0, 32) + "\xff\xff\xff\xff" + kGif.substr(36, 6),
         "Picture size implausible for the file"},
        // A frame of 16129 x 1 pixels on a screen of 1 x 1, codes for one
        // pixel: the reader left the others as its memory had them.
        {"codes-for-one-pixel.gif", kGif.substr(0, 32) + Le16(16129) + kGif.substr(34),
         "Truncated picture data"},
        // Codes for three pixels cover such a frame of 3 x 1.
        {"frame-wider-than-screen.gif", kGif.substr(0, 32) + Le16(3) + kGif.substr(34, 4) + kThreePixels,
         nullptr, 3},
        // After a clear code, code 7 of a table that ends at 5.
        {"code-past-table.gif", kGif.substr(0, 38) + std::string("\2\x7c\1\0;", 5), "Picture data error"},
    };
    for (const Case& c : cases) ExpectOpenedOrRefused(dir, c.name, c.bytes, c.reason, c.width);
}

TEST_F(PictureFileTest, GuardedHandlersProtectEveryPictureLoad)
{
    // Readers that open pictures with wxImage directly (textures of models)
    // meet the same checks, by kind and by content alike.
    const std::string mappedNoMap = Tga(0, 1, 4, 2, 2, 8) + std::string(5, '\0');
    for (const char* name : {"t.tga", "t.png", "t.obj-texture"}) {
        SCOPED_TRACE(name);
        WriteBytes(dir.Path(name), mappedNoMap);
        wxLogNull quiet;
        wxImage img;
        EXPECT_FALSE(img.LoadFile(P(name), wxBITMAP_TYPE_ANY));
        EXPECT_FALSE(img.LoadFile(P(name), wxBITMAP_TYPE_TGA));
        EXPECT_FALSE(img.IsOk());
    }
    WriteBytes(dir.Path("zero.iff"), Iff(0, 1, 1, 0));
    {
        wxLogNull quiet;
        wxImage img;
        EXPECT_FALSE(img.LoadFile(P("zero.iff"), wxBITMAP_TYPE_ANY));
    }
    WriteBytes(dir.Path("ok.tga"), Written("tga", wxBITMAP_TYPE_TGA));
    wxImage img;
    ASSERT_TRUE(img.LoadFile(P("ok.tga"), wxBITMAP_TYPE_ANY));
    EXPECT_EQ(img.GetWidth(), 3);
    EXPECT_EQ(img.GetData()[5], 5 * 13);

    // Installing again keeps one handler of each kind, still guarded.
    VOQ::InitImageHandlers();
    EXPECT_EQ(wxImage::GetHandlers().GetCount(), 13u);
    wxLogNull quiet;
    wxImage again;
    EXPECT_FALSE(again.LoadFile(P("t.tga"), wxBITMAP_TYPE_ANY));

    // The check leaves a stream where it found it.
    wxMemoryInputStream mem(mappedNoMap.data(), mappedNoMap.size());
    EXPECT_EQ(VOQ::PictureFault(wxBITMAP_TYPE_TGA, mem), "Colour-mapped TGA without a colour map");
    EXPECT_EQ(mem.TellI(), 0);
}

// A file stream that counts its reads of the file.
class CCountingStream : public wxFFileInputStream {
public:
    explicit CCountingStream(const wxString& path) : wxFFileInputStream(path, "rb") {}
    int reads = 0;

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        ++reads;
        return wxFFileInputStream::OnSysRead(buffer, size);
    }
};

TEST_F(PictureFileTest, ChecksLeaveABufferedStreamReadingInPieces)
{
    // The checks of JPEG and PCX read up to the file's last bytes. Through
    // the GUI library's buffered stream that left its buffer as short as the
    // last read got, and the reader after the check got a byte or two a read.
    wxImage photo(300, 200);
    unsigned r = 7;
    for (int i = 0; i < 300 * 200 * 3; ++i) {
        r = r * 1664525u + 1013904223u;
        photo.GetData()[i] = static_cast<unsigned char>(i / 3 % 300 + (r >> 29));
    }
    for (const auto& [name, type] : {std::pair<const char*, wxBitmapType>{"b.jpg", wxBITMAP_TYPE_JPEG},
                                     {"b.pcx", wxBITMAP_TYPE_PCX},
                                     {"b.tif", wxBITMAP_TYPE_TIFF}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(photo.SaveFile(P(name), type));
        const std::string bytes = ReadBytes(dir.Path(name));
        CCountingStream file(P(name));
        wxBufferedInputStream buffered(file);
        EXPECT_EQ(VOQ::PictureFault(type, buffered), "");
        EXPECT_EQ(buffered.TellI(), 0);
        file.reads = 0;
        std::string again(bytes.size(), '\0');
        EXPECT_EQ(buffered.Read(again.data(), again.size()).LastRead(), bytes.size());
        EXPECT_EQ(again, bytes);
        EXPECT_LE(file.reads, static_cast<int>(bytes.size() / 512) + 4) << bytes.size() << " bytes";
        // And the reader after it reads the picture.
        buffered.SeekI(0);
        wxImage img;
        EXPECT_TRUE(img.LoadFile(buffered, type));
        EXPECT_EQ(img.GetWidth(), 300);
    }
}

TEST_F(PictureFileTest, ValidVariantsOfEveryKindAreRead)
{
    // Each variant as a writer makes it; the check must pass all and the
    // reader read them.
    struct Variant {
        const char* name;
        std::string bytes;
    };
    auto saved = [](const char* ext, wxBitmapType type, int w, int h, const char* option, int value,
                    bool alpha = false, bool blank = false) {
        wxImage img(w, h);
        unsigned char* d = img.GetData();
        for (int i = 0; i < 3 * w * h; ++i) d[i] = blank ? 0 : static_cast<unsigned char>(i * 13 % 200);
        if (alpha) {
            img.InitAlpha();
            for (int i = 0; i < w * h; ++i) img.GetAlpha()[i] = static_cast<unsigned char>(i * 7);
        }
        if (option) img.SetOption(option, value);
        if (type == wxBITMAP_TYPE_GIF) {
            wxImage mapped;
            wxQuantize::Quantize(img, mapped, 236, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE);
            img = mapped;
        }
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("voq_pic_var_" + std::to_string(getpid()) + "." + ext);
        EXPECT_TRUE(img.SaveFile(wxString(p.string()), type)) << ext;
        std::string bytes = ReadBytes(p);
        std::filesystem::remove(p);
        return bytes;
    };
    std::string topDown = saved("bmp", wxBITMAP_TYPE_BMP, 3, 2, nullptr, 0);
    topDown.replace(22, 4, Le32(static_cast<unsigned>(-2)));
    // 3 × 2 pixels of 24 bits, one run of six.
    const std::string rleTga = std::string{0, 0, 10} + std::string(9, '\0') + Le16(3) + Le16(2) +
                               std::string{24, 0x20} + std::string{static_cast<char>(0x85), 1, 2, 3};
    const std::string png = saved("png", wxBITMAP_TYPE_PNG, 2, 2, nullptr, 0);
    const std::string pngIcon = std::string("\0\0\1\0\1\0", 6) + std::string{2, 2, 0, 0} + Le16(1) +
                                Le16(32) + Le32(png.size()) + Le32(22) + png;
    const std::vector<Variant> variants = {
        {"rgb.png", saved("png", wxBITMAP_TYPE_PNG, 5, 3, nullptr, 0)},
        {"alpha.png", saved("png", wxBITMAP_TYPE_PNG, 5, 3, nullptr, 0, true)},
        {"grey.png", saved("png", wxBITMAP_TYPE_PNG, 5, 3, "PngFormat", wxPNG_TYPE_GREY)},
        {"palette.png", saved("png", wxBITMAP_TYPE_PNG, 5, 3, "PngFormat", wxPNG_TYPE_PALETTE)},
        {"deep.png", saved("png", wxBITMAP_TYPE_PNG, 5, 3, "PngBitDepth", 16)},
        {"blank_grey.png",
         saved("png", wxBITMAP_TYPE_PNG, 3000, 3000, "PngFormat", wxPNG_TYPE_GREY, false, true)},
        {"blank.png", saved("png", wxBITMAP_TYPE_PNG, 3000, 3000, nullptr, 0, false, true)},
        {"blank.jpg", saved("jpg", wxBITMAP_TYPE_JPEG, 3000, 3000, nullptr, 0, false, true)},
        {"blank.tif", saved("tif", wxBITMAP_TYPE_TIFF, 2000, 2000, "Compression", 5, false, true)},
        {"q.jpg", saved("jpg", wxBITMAP_TYPE_JPEG, 17, 9, "quality", 30)},
        {"1.bmp", saved("bmp", wxBITMAP_TYPE_BMP, 5, 3, "wxBMP_FORMAT", wxBMP_1BPP)},
        {"4.bmp", saved("bmp", wxBITMAP_TYPE_BMP, 5, 3, "wxBMP_FORMAT", wxBMP_4BPP)},
        {"8.bmp", saved("bmp", wxBITMAP_TYPE_BMP, 5, 3, "wxBMP_FORMAT", wxBMP_8BPP_GREY)},
        {"24.bmp", saved("bmp", wxBITMAP_TYPE_BMP, 5, 3, nullptr, 0)},
        {"down.bmp", topDown},
        {"blank.gif", saved("gif", wxBITMAP_TYPE_GIF, 2000, 2000, nullptr, 0, false, true)},
        {"a.gif", saved("gif", wxBITMAP_TYPE_GIF, 5, 3, nullptr, 0)},
        {"lzw.tif", saved("tif", wxBITMAP_TYPE_TIFF, 5, 30, "Compression", 5)},
        {"strips.tif", saved("tif", wxBITMAP_TYPE_TIFF, 5, 30, "RowsPerStrip", 1)},
        {"a.tga", saved("tga", wxBITMAP_TYPE_TGA, 5, 3, nullptr, 0)},
        {"alpha.tga", saved("tga", wxBITMAP_TYPE_TGA, 5, 3, nullptr, 0, true)},
        {"rle.tga", rleTga},
        {"a.ico", saved("ico", wxBITMAP_TYPE_ICO, 16, 16, nullptr, 0)},
        {"png.ico", pngIcon},
        {"a.pcx", saved("pcx", wxBITMAP_TYPE_PCX, 5, 3, nullptr, 0)},
        {"a.ppm", saved("ppm", wxBITMAP_TYPE_PNM, 5, 3, nullptr, 0)},
        {"p2.pgm", "P2\n# made by hand\n2 2\n# max\n255\n0 1\n2 3\n"},
        {"p3.ppm", "P3\n# made by hand\n1 2\n255\n1 2 3\n4 5 6\n"},
        {"p5.pgm", "P5\n# one\n# two\n2 1\n255\n\x10\x20"},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        WriteBytes(dir.Path(v.name), v.bytes);
        EXPECT_EQ(VOQ::PictureFileFault(P(v.name), VOQ::PictureTypeOfName(P(v.name))), "");
        CFltImg img;
        EXPECT_TRUE(img.Open(P(v.name)));
    }
}

TEST_F(PictureFileTest, RunLengthCodedBmpsReadAsOtherReadersDo)
{
    // Rows of 3 pixels coded with their padding to 4, as encoders that code
    // each padded row write them: a run of one pixel past each row's end.
    // Colour 0 is (0x30, 0x20, 0x10), colour 1 (0x60, 0x50, 0x40); the
    // first row in the file is the bottom one.
    struct Case {
        const char* name;
        std::string bytes;
        const char* top;    // colours of the top row
        const char* bottom; // and of the bottom row
    };
    const Case cases[] = {
        {"padded.bmp",
         RleBmp(8, std::string("\2\1\1\0\1\1\0\0"
                               "\1\0\2\1\1\0\0\0"
                               "\0\1",
                               18)),
         "011", "110"},
        {"padded4.bmp",
         RleBmp(4, std::string("\3\x10\1\0\0\0"
                               "\1\0\2\x11\1\0\0\0"
                               "\0\1",
                               16)),
         "011", "101"},
        // Pixels given one by one, a row left out by its end, a jump.
        {"mixed.bmp",
         RleBmp(8, std::string("\0\3\1\0\1\0\0\0"
                               "\0\2\1\0"
                               "\1\1\0\1",
                               16)),
         "010", "101"},
        // Data that ends early leaves the rest of colour 0.
        {"short.bmp", RleBmp(8, std::string("\3\1\0\0\1\1", 6)), "100", "111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path(c.name), c.bytes);
        std::string want;
        for (const char* row : {c.top, c.bottom})
            for (const char* p = row; *p; ++p) want += *p == '1' ? "\x60\x50\x40" : "\x30\x20\x10";
        CFltImg img;
        CerrCapture cap;
        ASSERT_TRUE(img.Open(P(c.name))) << cap.Text();
        const wxImage* shown = img.GetwxImage();
        ASSERT_EQ(shown->GetWidth(), 3);
        ASSERT_EQ(shown->GetHeight(), 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown->GetData()), 18), want);
        // Every load of the process through the installed handlers alike.
        wxImage direct;
        ASSERT_TRUE(direct.LoadFile(P(c.name), wxBITMAP_TYPE_ANY));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(direct.GetData()), 18), want);
    }
}

TEST_F(PictureFileTest, PnmHeadersOnTheMagicNumbersLineReadAsWritten)
{
    std::string samples, text;
    for (int i = 1; i <= 18; ++i) {
        samples += static_cast<char>(i * 13);
        text += std::to_string(i * 13) + (i % 9 ? " " : "\n");
    }
    const std::pair<const char*, std::string> files[] = {
        {"p3.ppm", "P3 3 2 255\n" + text},
        {"p6.ppm", "P6 3 2 255\n" + samples},
        {"p6-comment.ppm", "P6 3 # width, then height\n2\t255\n" + samples},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        WriteBytes(dir.Path(f.first), f.second);
        CFltImg img;
        ASSERT_TRUE(img.Open(P(f.first)));
        ASSERT_EQ(img.GetwxImage()->GetWidth(), 3);
        ASSERT_EQ(img.GetwxImage()->GetHeight(), 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(img.GetwxImage()->GetData()), 18), samples);
        wxImage direct;
        ASSERT_TRUE(direct.LoadFile(P(f.first), wxBITMAP_TYPE_ANY));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(direct.GetData()), 18), samples);
    }
}

TEST_F(PictureFileTest, RefusedPicturesReserveNoMoreThanTheirFilesMakePlausible)
{
    // Each of these made the reader build a picture of 25 to 930 MB before
    // (or instead of) refusing it: refused now before it runs.
    if (!alloc_watch::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    const std::pair<const char*, std::string> files[] = {
        {"fax.tif", RawTiff(8192, 7900, COMPRESSION_CCITTFAX4, std::string(8, '\xff'), 1000)},
        {"packbits.tif",
         RawTiff(8192, 2000, COMPRESSION_PACKBITS, std::string("\x81\0\x81\0\x81\0\x81\0", 8), 1000)},
        {"samples.tif", HandTiff(16658, 35, 0, 1600, 8, "", 143)},
        {"frame.gif", kGif.substr(0, 32) + Le16(16129) + kGif.substr(34)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteBytes(dir.Path(name), bytes);
        bool loaded = true, direct = true;
        const alloc_watch::SResult used = alloc_watch::Watch([&] {
            CerrCapture cap;
            wxLogNull quiet;
            wxImage img;
            loaded = VOQ::LoadPicture(P(name), wxBITMAP_TYPE_INVALID, &img, "[test]");
            direct = img.LoadFile(P(name), wxBITMAP_TYPE_ANY);
        });
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(direct);
        EXPECT_LE(static_cast<uint64_t>(used.peak), VOQ::PlausiblePictureBytes(bytes.size()));
    }
}

TEST_F(PictureFileTest, DecodedValuesAreThoseWritten)
{
    // PNM samples of two bytes, high byte first, scaled to 8 bits as the
    // GUI library's reader scales those of one byte. That reader took them
    // a byte each and read 0x1234 and 0xffff of 65535 as 0 and 0.
    auto wide = [](const std::string& head, const std::vector<unsigned>& samples) {
        std::string b = head;
        for (unsigned v : samples) b += Be16(v);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string rgb; // as read
    };
    const std::vector<unsigned> colour = {500, 1000, 0, 1, 999, 250};
    std::string colourRgb;
    for (unsigned v : colour) colourRgb += static_cast<char>(v * 255 / 1000);
    // A frame of 3 x 1 pixels on a screen of 1 x 1, its codes covering it:
    // black, white, black.
    const std::string gif = "GIF89a" + Le16(1) + Le16(1) + std::string("\x80\0\0\0\0\0\xff\xff\xff,", 10) +
                            Le16(0) + Le16(0) + Le16(3) + Le16(1) + std::string("\0\2", 2) + kThreePixels;
    const Case cases[] = {
        {"wide.pgm", wide("P5\n2 1\n65535\n", {0x1234, 0xffff}), std::string("\x12\x12\x12\xff\xff\xff")},
        {"wide-one-line.pgm", wide("P5 2 1 65535\n", {0x1234, 0xffff}),
         std::string("\x12\x12\x12\xff\xff\xff")},
        {"wide.ppm", wide("P6\n2 1\n1000\n", colour), colourRgb},
        {"frame.gif", gif, std::string("\0\0\0\xff\xff\xff\0\0\0", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path(c.name), c.bytes);
        // Every read alike, through every path.
        for (int read = 0; read < 2; ++read) {
            wxImage loaded;
            ASSERT_TRUE(VOQ::LoadPicture(P(c.name), wxBITMAP_TYPE_INVALID, &loaded, "[test]"));
            ASSERT_EQ(3 * loaded.GetWidth() * loaded.GetHeight(), static_cast<int>(c.rgb.size()));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.GetData()), c.rgb.size()), c.rgb);
            wxImage direct;
            ASSERT_TRUE(direct.LoadFile(P(c.name), wxBITMAP_TYPE_ANY));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(direct.GetData()), c.rgb.size()), c.rgb);
        }
    }
    CFltImg grey;
    ASSERT_TRUE(grey.Open(P("wide.pgm")));
    EXPECT_EQ(grey.Data()[0], 18.f);
    EXPECT_EQ(grey.Data()[1], 255.f);
}

namespace {

// A GIF file judged on every path that reads pictures: LoadPicture,
// CFltImg::Open, a wxImage load through the installed handlers, and a
// model's texture.
struct SGifCase {
    const char* name;
    std::string bytes;
    const char* reason;   // nullptr: the picture opens
    std::string rgb = {}; // then its first frame's pixels
};

void ExpectOnEveryPath(const TempDir& dir, const SGifCase& c)
{
    SCOPED_TRACE(c.name);
    const wxString path(dir.WPath(c.name));
    WriteBytes(dir.Path(c.name), c.bytes);
    CerrCapture cap;
    wxImage loaded;
    const bool ok = VOQ::LoadPicture(path, wxBITMAP_TYPE_INVALID, &loaded, "[test]");
    CFltImg img(1, 1, 42.f);
    const bool opened = img.Open(path);
    wxImage direct;
    bool read = false;
    {
        wxLogNull quiet;
        read = direct.LoadFile(path, wxBITMAP_TYPE_ANY);
    }
    WriteBytes(dir.Path("m.mtl"), std::string("newmtl t\nKd 0 0 1\nmap_Kd ") + c.name + "\n");
    std::vector<VOQ::SMtl> mtls;
    ASSERT_TRUE(VOQ::CObj::OpenMTL(dir.Path("m.mtl").wstring().c_str(), &mtls));
    ASSERT_EQ(mtls.size(), 1u);
    if (c.reason == nullptr) {
        // (A model's texture takes no byte between blocks that starts
        // none.)
        EXPECT_TRUE(ok && opened && read) << cap.Text();
        for (const wxImage* shown : {&loaded, &direct}) {
            SCOPED_TRACE(shown == &loaded ? "LoadPicture" : "wxImage::LoadFile");
            ASSERT_TRUE(shown->IsOk());
            ASSERT_EQ(3 * shown->GetWidth() * shown->GetHeight(), static_cast<int>(c.rgb.size()));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown->GetData()), c.rgb.size()), c.rgb);
        }
        // The grey picture keeps the grey pixels' values as they are.
        ASSERT_EQ(3 * img.Width() * img.Height(), static_cast<int>(c.rgb.size()));
        for (int i = 0; i < img.Width() * img.Height(); ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(c.rgb.data()) + 3 * i;
            if (p[0] == p[1] && p[1] == p[2]) EXPECT_EQ(img.Data()[i], p[0]) << "pixel " << i;
        }
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(read);
    EXPECT_FALSE(mtls[0].image.IsOk());
    const std::string text = cap.Text();
    EXPECT_NE(text.find("[test] " + std::string(c.reason) + ": "), std::string::npos) << text;
    EXPECT_NE(text.find("[CFltImg::Open] " + std::string(c.reason) + ": "), std::string::npos) << text;
    EXPECT_NE(text.find("Texture image left out"), std::string::npos) << text;
    EXPECT_EQ(img.Width(), 1);
}

// The flags byte that announces a colour table of these bytes (2^k
// colours of 3 bytes, k at least 1), or none.
char GifTableFlags(const std::string& table)
{
    unsigned k = 0;
    while ((6u << k) < table.size()) ++k;
    return table.empty() ? '\0' : static_cast<char>(0x80 | k);
}

// A frame of w x h pixels at the screen's corner, of starting code size 2,
// and its data; with a colour table of its own when one is given.
std::string GifFrame(unsigned w, unsigned h, const std::string& data, const std::string& table = {})
{
    return std::string(",\0\0\0\0", 5) + Le16(w) + Le16(h) + GifTableFlags(table) + table + '\2' + data;
}

// The LZW codes of these colours at starting code size 2, a clear code
// before every two so that each code takes 3 bits, then the end code: in
// one sub-block, and the empty one that ends them.
std::string ColourCodes(const std::vector<unsigned>& colours)
{
    std::vector<unsigned> codes;
    for (size_t i = 0; i < colours.size(); ++i) {
        if (i % 2 == 0) codes.push_back(4);
        codes.push_back(colours[i]);
    }
    codes.push_back(5);
    std::string bytes;
    unsigned acc = 0, have = 0;
    for (unsigned code : codes) {
        acc |= code << have;
        for (have += 3; have >= 8; have -= 8, acc >>= 8) bytes += static_cast<char>(acc & 0xff);
    }
    if (have > 0) bytes += static_cast<char>(acc);
    return static_cast<char>(bytes.size()) + bytes + '\0';
}

} // namespace

TEST_F(PictureFileTest, GifFramesTheReaderMeetsAreAllChecked)
{
    // The GUI library's reader skips a byte that starts no block and
    // decodes the frames after it; it reads a graphic control extension as
    // 6 bytes whatever its sizes say; and it reads on right after the
    // sub-block in which a frame's codes end. Each frame it meets so is
    // checked: a 1 x 1 frame, a stray 0x02, then a frame cut after its code
    // size ended the program.
    const std::string head = kGif.substr(0, 19);
    const std::string frame = GifFrame(1, 1, std::string("\2D\1\0", 4));     // clear, 0, end: black
    const std::string noPixels = GifFrame(3, 1, std::string("\1\x2c\0", 3)); // clear, end: no pixel
    const SGifCase cases[] = {
        {"stray-byte-then-cut-frame.gif",
         FromHex("47494638396101000100800000000000ffffff2c000000000100010000020244010002 "
                 "2c000000000100010000 02"),
         "Truncated picture data"},
        {"stray-bytes-then-frame-without-pixels.gif", head + frame + "\x7f\x02" + noPixels + ";",
         "Truncated picture data"},
        // The frame's codes end in its first sub-block; the next holds a
        // frame to the reader.
        {"frame-in-sub-block-after-end-code.gif",
         head + frame.substr(0, 14) + "\x0e" + noPixels + std::string("\0;", 2), "Truncated picture data"},
        // A graphic control extension of 32 bytes, a frame at its seventh.
        {"frame-in-long-control-extension.gif",
         head + "!\xf9\x20" + std::string(5, '\0') + noPixels + std::string(14, '\0') + frame + ";",
         "Truncated picture data"},
        // Stray bytes between whole frames, and after the last: the first
        // frame's black, white, black.
        {"stray-bytes-between-frames.gif",
         head + GifFrame(3, 1, kThreePixels.substr(0, 4)) + std::string("\0\x05", 2) + frame +
             std::string("\0\0", 2) + ";",
         nullptr, std::string("\0\0\0\xff\xff\xff\0\0\0", 9)},
    };
    for (const SGifCase& c : cases) ExpectOnEveryPath(dir, c);
}

TEST_F(PictureFileTest, GifColoursComeFromTheFramesColourTable)
{
    // The GUI library's reader looks a frame's colours up in the frame's
    // own table, else in the screen's; a colour past the table's end, or
    // any when there is neither, it took from memory it never wrote, so
    // the picture changed from one read to the next. Such a colour is
    // black now, as other readers show it. The reader shows the frame's
    // transparent colour as its mask colour (magenta here), table or not:
    // the last graphic control extension read says which that is.
    const std::string black(3, '\0'), white(3, '\xff'), mask("\xff\0\xff", 3);
    const std::string two = black + white;
    const std::string four = two + "\x10\x10\x10\x40\x40\x40";
    auto screen = [](const std::string& table) {
        return "GIF89a" + Le16(3) + Le16(1) + GifTableFlags(table) + std::string(2, '\0') + table;
    };
    // A graphic control extension, with a transparent colour when the
    // flag is set.
    auto control = [](bool transparent, unsigned index) {
        return std::string("!\xf9\4", 3) + static_cast<char>(transparent) + std::string(2, '\0') +
               static_cast<char>(index) + '\0';
    };
    // A frame of 1 x 3 pixels, its rows interlaced (taken in the order 0,
    // 2, 1), with a table of its own.
    auto interlaced = [](const std::vector<unsigned>& colours, const std::string& table) {
        return std::string(",\0\0\0\0", 5) + Le16(1) + Le16(3) +
               static_cast<char>(GifTableFlags(table) | 0x40) + table + '\2' + ColourCodes(colours);
    };
    const SGifCase cases[] = {
        {"past-screen-table.gif", screen(two) + GifFrame(3, 1, ColourCodes({0, 1, 3})) + ";", nullptr,
         black + white + black},
        {"past-frame-table.gif", screen(four) + GifFrame(3, 1, ColourCodes({0, 1, 3}), two) + ";", nullptr,
         black + white + black},
        // Frames of tables of their own, each read on from where it was.
        {"past-frame-tables-of-two-frames.gif",
         "GIF89a" + Le16(1) + Le16(3) + GifTableFlags(two) + std::string(2, '\0') + two + control(false, 0) +
             interlaced({0, 1, 3}, two) + "\x05" + GifFrame(1, 3, ColourCodes({2, 1, 0}), two) + ";",
         nullptr, black + black + white},
        {"in-frame-table.gif", screen(two) + GifFrame(3, 1, ColourCodes({0, 1, 3}), four) + ";", nullptr,
         black + white + "\x40\x40\x40"},
        {"no-table.gif", screen("") + GifFrame(3, 1, ColourCodes({0, 1, 0})) + ";", nullptr,
         black + black + black},
        {"no-table-all-transparent.gif",
         screen("") + control(true, 0) + GifFrame(3, 1, ColourCodes({0, 0, 0})) + ";", nullptr,
         mask + mask + mask},
        {"transparent-past-table.gif",
         screen(two) + control(true, 3) + GifFrame(3, 1, ColourCodes({0, 1, 3})) + ";", nullptr,
         black + white + mask},
        // A later frame still has that transparent colour, until another
        // control extension says none.
        {"transparent-for-later-frames.gif",
         screen(two) + control(true, 3) + GifFrame(3, 1, ColourCodes({0, 1, 3})) +
             GifFrame(3, 1, ColourCodes({3, 0, 1})) + ";",
         nullptr, black + white + mask},
        {"transparent-until-next-control.gif",
         screen(two) + control(true, 3) + GifFrame(3, 1, ColourCodes({0, 1, 3})) + control(false, 3) +
             GifFrame(3, 1, ColourCodes({3, 0, 1})) + ";",
         nullptr, black + white + mask},
        // Only pixels the reader fills count: it stops at the frame's last.
        {"past-table-after-last-pixel.gif", screen(two) + GifFrame(1, 1, ColourCodes({0, 3})) + ";", nullptr,
         black},
        {"table-cut-short.gif", screen(four + four).substr(0, 20), "Truncated picture data"},
    };
    for (const SGifCase& c : cases) ExpectOnEveryPath(dir, c);
}

// ---------------------------------------------------------------- cursors and TGA origins

// Animated cursors whose icons hold pictures of several sizes, and TGA
// pictures whose headers give an image origin or rows from right to left,
// on every path that reads pictures.

namespace {

struct SRgba {
    unsigned char r, g, b, a;
};

// A picture as the tests compare them: "w x h", its pixels' colours as hex
// digits, then " alpha " and its alpha values when it has them.
std::string Shown(const wxImage& img)
{
    if (!img.IsOk()) return "none";
    static const char* const kHex = "0123456789abcdef";
    const int n = img.GetWidth() * img.GetHeight();
    std::string s = std::to_string(img.GetWidth()) + "x" + std::to_string(img.GetHeight()) + " ";
    auto hex = [&](const unsigned char* p, int count) {
        for (int i = 0; i < count; ++i) s += {kHex[p[i] >> 4], kHex[p[i] & 15]};
    };
    hex(img.GetData(), 3 * n);
    if (img.HasAlpha()) {
        s += " alpha ";
        hex(img.GetAlpha(), n);
    }
    return s;
}

// The same, of w x h pixels given top row first.
std::string Shown(int w, int h, const std::vector<SRgba>& px, bool alpha)
{
    wxImage img(w, h);
    if (alpha) img.InitAlpha();
    for (int i = 0; i < w * h; ++i) {
        img.SetRGB(i % w, i / w, px[i].r, px[i].g, px[i].b);
        if (alpha) img.SetAlpha(i % w, i / w, px[i].a);
    }
    return Shown(img);
}

// The 32-bit picture of an icon directory: w x h pixels given top row
// first, stored bottom row first, then a mask that hides none.
std::string IconDib(int w, int h, const std::vector<SRgba>& px)
{
    std::string d = Le32(40) + Le32(w) + Le32(2 * h) + Le16(1) + Le16(32) + std::string(24, '\0');
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const SRgba& p = px[y * w + x];
            d += {static_cast<char>(p.b), static_cast<char>(p.g), static_cast<char>(p.r),
                  static_cast<char>(p.a)};
        }
    return d + std::string((w + 31) / 32 * 4 * h, '\0');
}

// A cursor directory of square pictures (side, 32-bit picture) in this
// order, each with its hot spot at (1, 0).
std::string CursorDir(const std::vector<std::pair<int, std::string>>& pictures)
{
    const unsigned n = static_cast<unsigned>(pictures.size());
    std::string head = Le16(0) + Le16(2) + Le16(n), data;
    for (const auto& [side, dib] : pictures) {
        head += std::string{static_cast<char>(side), static_cast<char>(side), 0, 0} + Le16(1) + Le16(0) +
                Le32(static_cast<unsigned>(dib.size())) +
                Le32(6 + 16 * n + static_cast<unsigned>(data.size()));
        data += dib;
    }
    return head + data;
}

std::string RiffChunk(const std::string& id, const std::string& data)
{
    return id + Le32(static_cast<unsigned>(data.size())) + data + std::string(data.size() % 2, '\0');
}

// An animated cursor of these icons and steps (flags: icon data), with a
// sequence chunk when seq names icons, then the chunks of more, then the
// icons in a LIST chunk.
std::string Cursor(const std::vector<std::string>& icons, unsigned steps,
                   const std::vector<unsigned>& seq = {}, const std::string& more = {})
{
    std::string body =
        "ACON" + RiffChunk("anih", Le32(36) + Le32(static_cast<unsigned>(icons.size())) + Le32(steps) +
                                       std::string(16, '\0') + Le32(1) + Le32(1));
    if (!seq.empty()) {
        std::string entries;
        for (unsigned s : seq) entries += Le32(s);
        body += RiffChunk("seq ", entries);
    }
    body += more;
    std::string frames = "fram";
    for (const std::string& icon : icons) frames += RiffChunk("icon", icon);
    body += RiffChunk("LIST", frames);
    return "RIFF" + Le32(static_cast<unsigned>(body.size())) + body;
}

// What fn gives, run in a child process: a reader that ends the program
// (the GUI library's reader of such cursors reads before its table) fails
// the test instead of ending it. " crashed" follows what the child wrote
// when it ends otherwise than by returning.
std::string InChild(const std::function<std::string()>& fn)
{
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "no child";
    if (pid == 0) {
        close(fds[0]);
        const std::string out = fn();
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : out + " crashed";
}

// The values CFltImg::Open makes of a picture file: "w x h" and each value.
std::string Values(const wxString& path)
{
    CFltImg img(1, 1, 42.f);
    if (!img.Open(path)) return "refused";
    std::string s = std::to_string(img.Width()) + "x" + std::to_string(img.Height());
    for (int i = 0; i < img.Width() * img.Height(); ++i) s += " " + std::to_string(img.Data()[i]);
    return s;
}

// A cursor's first picture and its hot spot on each path that reads it,
// its step 1 through wxImage, and its count of pictures.
std::string CursorOnEveryPath(const wxString& path)
{
    wxLogNull quiet;
    CerrCapture cap;
    std::string s;
    auto shown = [&s](const char* how, bool ok, const wxImage& img) {
        s += std::string(how) + ": " + (ok ? Shown(img) : "refused");
        if (ok && img.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_X))
            s += " hot spot " + std::to_string(img.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X)) + "," +
                 std::to_string(img.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y));
        s += "\n";
    };
    wxImage loaded, any, ani, step1;
    shown("LoadPicture", VOQ::LoadPicture(path, wxBITMAP_TYPE_INVALID, &loaded, "[test]"), loaded);
    shown("any kind", any.LoadFile(path, wxBITMAP_TYPE_ANY), any);
    shown("ANI", ani.LoadFile(path, wxBITMAP_TYPE_ANI), ani);
    shown("step 1", step1.LoadFile(path, wxBITMAP_TYPE_ANI, 1), step1);
    s += "CFltImg::Open: " + Values(path) + "\n";
    s += "count: " + std::to_string(wxImage::GetImageCount(path, wxBITMAP_TYPE_ANI)) + ", of any kind " +
         std::to_string(wxImage::GetImageCount(path, wxBITMAP_TYPE_ANY)) + "\n";
    return s;
}

// The pictures on each path, as CursorOnEveryPath gives them; values as
// Values gives them.
std::string CursorExpected(const std::string& first, const std::string& second, const std::string& values,
                           unsigned steps)
{
    const std::string hot = " hot spot 1,0\n", count = std::to_string(steps);
    return "LoadPicture: " + first + hot + "any kind: " + first + hot + "ANI: " + first + hot +
           "step 1: " + second + hot + "CFltImg::Open: " + values + "\n" + "count: " + count +
           ", of any kind " + count + "\n";
}

} // namespace

TEST_F(PictureFileTest, AnimatedCursorsOfIconsOfSeveralSizesOpenTheirFirstFrame)
{
    // Two 2 x 2 pictures and a 1 x 1 one, each of distinct colours.
    const SRgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const std::vector<SRgba> big = {red, green, blue, white}, other = {white, blue, green, red};
    const std::string bigDib = IconDib(2, 2, big), otherDib = IconDib(2, 2, other);
    const std::string smallDib = IconDib(1, 1, {{10, 20, 30, 255}});
    const std::string bigThenSmall = CursorDir({{2, bigDib}, {1, smallDib}});
    const std::string otherIcon = CursorDir({{2, otherDib}});
    // The cursor of the report: the GUI library's reader read the small
    // picture's bytes as chunks, kept one icon for two steps and ended the
    // program on SIGSEGV.
    const std::string twoSizes = Cursor({bigThenSmall, otherIcon}, 2);
    ASSERT_EQ(twoSizes.size(), 320u);
    struct Case {
        const char* name;
        std::string bytes;
        const std::vector<SRgba>& first; // the picture of step 0, at its icon's largest size
        const std::vector<SRgba>& second;
        unsigned steps;
    };
    // Where the GUI library's reader of the whole file parts from the
    // chunks: it reads a sequence entry and a rate for each step whatever
    // their chunks hold, then takes what follows for chunks, here one that
    // reaches past the file's end. It then holds no icon and reads before
    // its table while it counts the steps.
    const std::string pastTheEnd = Le32(0x7ffffff0u) + Le32(0);
    const Case cases[] = {
        {"two-sizes.ani", twoSizes, big, other, 2},
        // Steps naming icons 1, 0, 1.
        {"two-sizes-sequence.ani", Cursor({bigThenSmall, otherIcon}, 3, {1, 0, 1}), other, big, 3},
        // The larger picture last, and icons of one size, opened before.
        {"small-then-big.ani", Cursor({CursorDir({{1, smallDib}, {2, bigDib}}), otherIcon}, 2), big, other,
         2},
        {"one-size.ani", Cursor({CursorDir({{2, bigDib}}), otherIcon}, 2), big, other, 2},
        {"sequence-longer-than-steps.ani",
         Cursor({CursorDir({{2, bigDib}}), otherIcon}, 2, {0, 1, 0x6b6e756au, 0x7ffffff0u}), big, other, 2},
        {"rate-shorter-than-steps.ani",
         Cursor({CursorDir({{2, bigDib}}), otherIcon}, 2, {},
                RiffChunk("rate", Le32(6)) + RiffChunk("junk", pastTheEnd)),
         big, other, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path(c.name), c.bytes);
        const wxString path = P(c.name);
        // The values of the first picture alone, in a cursor file.
        WriteBytes(dir.Path("first.cur"), CursorDir({{2, IconDib(2, 2, c.first)}}));
        EXPECT_EQ(InChild([&path] { return CursorOnEveryPath(path); }),
                  CursorExpected(Shown(2, 2, c.first, true), Shown(2, 2, c.second, true),
                                 Values(P("first.cur")), c.steps));
    }
}

namespace {

// 3 x 2 pixels, top row first, of distinct colours and alpha values; grey
// pictures take their red.
const std::vector<SRgba> kTgaPixels = {{200, 10, 20, 255},  {10, 200, 30, 128}, {40, 50, 220, 0},
                                       {90, 100, 110, 255}, {250, 240, 5, 64},  {5, 15, 25, 255}};

// A TGA kind: image type 2 (true colour), 3 (grey, a second byte of alpha
// at 16 bits) or 1 (8-bit indices into a map of mapBits a colour).
struct STgaKind {
    const char* name;
    int type, bits, mapBits;
};

// The bytes of a colour at 15, 16, 24 or 32 bits, blue first; at 16 bits
// the attribute bit set when it is at least half opaque.
std::string TgaColour(const SRgba& p, int bits)
{
    if (bits == 24) return {static_cast<char>(p.b), static_cast<char>(p.g), static_cast<char>(p.r)};
    if (bits == 32)
        return {static_cast<char>(p.b), static_cast<char>(p.g), static_cast<char>(p.r),
                static_cast<char>(p.a)};
    const unsigned v = (p.r >> 3) << 10 | (p.g >> 3) << 5 | p.b >> 3;
    return Le16(bits == 16 && p.a >= 128 ? v | 0x8000 : v);
}

// kTgaPixels as a TGA file of the kind, stored as descriptor bits 4
// (columns from the right) and 5 (rows from the top) of desc say, run-length
// coded in packets of two raw pixels when rle, its header giving the image
// origin (x, y).
std::string TgaFile(const STgaKind& k, bool rle, int desc, unsigned x, unsigned y)
{
    std::string map;
    std::vector<std::string> units; // each pixel's bytes as stored, in file order
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            const int i = 3 * (desc & 0x20 ? row : 1 - row) + (desc & 0x10 ? 2 - col : col);
            const SRgba& p = kTgaPixels[i];
            if (k.type == 1) {
                units.push_back(std::string(1, static_cast<char>(i)));
            } else if (k.type == 3) {
                units.push_back(k.bits == 8 ? std::string(1, static_cast<char>(p.r))
                                            : std::string{static_cast<char>(p.r), static_cast<char>(p.a)});
            } else {
                units.push_back(TgaColour(p, k.bits));
            }
        }
    if (k.type == 1)
        for (const SRgba& p : kTgaPixels) map += TgaColour(p, k.mapBits);
    std::string data;
    for (size_t i = 0; i < units.size(); ++i) {
        if (rle && i % 2 == 0) data += '\1';
        data += units[i];
    }
    const int alphaBits = k.type == 2 && k.bits == 32 ? 8 : k.type == 2 && k.bits == 16 ? 1 : 0;
    return std::string{0, static_cast<char>(k.type == 1), static_cast<char>(k.type + (rle ? 8 : 0))} +
           Le16(0) + Le16(k.type == 1 ? 6 : 0) + std::string(1, static_cast<char>(k.mapBits)) + Le16(x) +
           Le16(y) + Le16(3) + Le16(2) +
           std::string{static_cast<char>(k.bits), static_cast<char>(desc | alphaBits)} + map + data;
}

} // namespace

TEST_F(PictureFileTest, TgaPicturesReadAsTheirDescriptorPlacesThem)
{
    // The GUI library's reader took the origin off the size (refusing the
    // picture when that left none) and read every row from left to right.
    // Each picture must read as the plain bottom-up one does, whatever its
    // row order and origin, as other readers show them.
    const STgaKind kinds[] = {{"16", 2, 16, 0},    {"24", 2, 24, 0},     {"32", 2, 32, 0},
                              {"grey8", 3, 8, 0},  {"grey16", 3, 16, 0}, {"map15", 1, 8, 15},
                              {"map16", 1, 8, 16}, {"map24", 1, 8, 24},  {"map32", 1, 8, 32}};
    struct SLayout {
        int desc;
        unsigned x, y;
    };
    const SLayout layouts[] = {{0x00, 0, 0},   {0x10, 0, 0}, {0x20, 0, 0},   {0x30, 0, 0}, {0x00, 48, 48},
                               {0x10, 48, 48}, {0x20, 0, 2}, {0x20, 48, 48}, {0x30, 0, 2}, {0x30, 48, 48}};
    for (const STgaKind& k : kinds)
        for (bool rle : {false, true}) {
            // The plain picture, by the GUI library's own reader.
            const std::string plain = TgaFile(k, rle, 0, 0, 0);
            wxMemoryInputStream mem(plain.data(), plain.size());
            wxImage reference;
            {
                wxLogNull quiet;
                ASSERT_TRUE(wxTGAHandler().LoadFile(&reference, mem)) << k.name;
            }
            if (k.type == 2 && k.bits >= 24) {
                ASSERT_EQ(Shown(reference), Shown(3, 2, kTgaPixels, k.bits == 32)) << k.name;
            }
            // That reader takes a 16-bit attribute bit for alpha turned
            // over; the pixels' bit is alpha as stored (one alpha bit
            // declared), a map's is none.
            if (k.type == 2 && k.bits == 16) {
                ASSERT_TRUE(reference.HasAlpha());
                for (int i = 0; i < 6; ++i) reference.GetAlpha()[i] = kTgaPixels[i].a >= 128 ? 255 : 0;
            }
            if (k.mapBits == 16) reference.ClearAlpha();
            WriteBytes(dir.Path("plain.tga"), plain);
            CFltImg plainValues;
            ASSERT_TRUE(plainValues.Open(P("plain.tga")));
            for (const SLayout& l : layouts) {
                const std::string name = std::string(k.name) + (rle ? "-rle" : "") + "-descriptor-" +
                                         std::to_string(l.desc) + "-origin-" + std::to_string(l.x) + "-" +
                                         std::to_string(l.y) + ".tga";
                SCOPED_TRACE(name);
                // With the footer of the format's second version, which no
                // reader needs.
                WriteBytes(dir.Path(name), TgaFile(k, rle, l.desc, l.x, l.y) + std::string(8, '\0') +
                                               std::string("TRUEVISION-XFILE.\0", 18));
                EXPECT_EQ(VOQ::PictureFileFault(P(name), wxBITMAP_TYPE_TGA), "");
                CerrCapture cap;
                wxImage loaded, any;
                EXPECT_TRUE(VOQ::LoadPicture(P(name), wxBITMAP_TYPE_TGA, &loaded, "[test]")) << cap.Text();
                EXPECT_EQ(Shown(loaded), Shown(reference));
                {
                    wxLogNull quiet;
                    EXPECT_TRUE(any.LoadFile(P(name), wxBITMAP_TYPE_ANY));
                }
                EXPECT_EQ(Shown(any), Shown(reference));
                WriteBytes(dir.Path("m.mtl"), "newmtl t\nmap_Kd " + name + "\n");
                std::vector<VOQ::SMtl> mtls;
                ASSERT_TRUE(VOQ::CObj::OpenMTL(dir.Path("m.mtl").wstring().c_str(), &mtls));
                ASSERT_EQ(mtls.size(), 1u);
                EXPECT_EQ(Shown(mtls[0].image), Shown(reference));
                CFltImg values;
                ASSERT_TRUE(values.Open(P(name))) << cap.Text();
                ASSERT_EQ(values.Width(), 3);
                ASSERT_EQ(values.Height(), 2);
                for (int i = 0; i < 6; ++i) {
                    EXPECT_EQ(values.Data()[i], plainValues.Data()[i]) << "value " << i;
                }
            }
        }
}

TEST_F(PictureFileTest, TgaHeadersThatAreBrokenAreStillRefused)
{
    const STgaKind kind{"24", 2, 24, 0};
    std::string noColumns = TgaFile(kind, false, 0x20, 0, 2);
    noColumns.replace(12, 2, Le16(0));
    const std::string whole = TgaFile(kind, false, 0x20, 0, 2);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"no-columns.tga", noColumns, "Picture header error"},
        // Top down with the origin at its height: the data must cover all
        // rows, not none.
        {"short-data.tga", whole.substr(0, whole.size() - 1), "Truncated picture data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path(c.name), c.bytes);
        CerrCapture cap;
        CFltImg img(1, 1, 42.f);
        EXPECT_FALSE(img.Open(P(c.name)));
        EXPECT_EQ(cap.Text(),
                  "[CFltImg::Open] " + std::string(c.reason) + ": " + dir.Path(c.name).string() + "\n");
        EXPECT_EQ(img.Width(), 1);
    }
}

TEST_F(PictureFileTest, OwnReadersServeEveryLoadWhateverHandlersAreInstalled)
{
    // A program that installs the GUI library's own handlers still opens
    // run-length coded BMPs and one-line PNM headers as written.
    wxImage::CleanUpHandlers();
    wxImage::AddHandler(new wxBMPHandler);
    wxInitAllImageHandlers();
    std::string samples;
    for (int i = 1; i <= 18; ++i) samples += static_cast<char>(i * 13);
    // Rows of 3 pixels coded with their padding to 4: bottom 1 1 0, top 0 1 1.
    const std::string lo("\x30\x20\x10", 3), hi("\x60\x50\x40", 3);
    const std::pair<const char*, std::pair<std::string, std::string>> files[] = {
        {"p6.ppm", {"P6 3 2 255\n" + samples, samples}},
        {"padded.bmp",
         {RleBmp(8, std::string("\2\1\1\0\1\1\0\0\1\0\2\1\1\0\0\0\0\1", 18)), lo + hi + hi + hi + hi + lo}},
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        WriteBytes(dir.Path(name), file.first);
        CFltImg img;
        CerrCapture cap;
        ASSERT_TRUE(img.Open(P(name))) << cap.Text();
        ASSERT_EQ(img.GetwxImage()->GetWidth(), 3);
        ASSERT_EQ(img.GetwxImage()->GetHeight(), 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(img.GetwxImage()->GetData()), 18), file.second);
        wxImage loaded;
        ASSERT_TRUE(VOQ::LoadPicture(P(name), wxBITMAP_TYPE_INVALID, &loaded, "[test]"));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.GetData()), 18), file.second);
    }
    VOQ::InitImageHandlers();
}

TEST_F(PictureFileTest, TiffDecoderErrorsRefuseWhateverHandlersAreInstalled)
{
    // The GUI library's own TIFF reader, installed in place of ours, makes
    // up the rows of a strip whose data ends early and calls that a
    // picture: the picture files refuse it all the same.
    wxImage::CleanUpHandlers();
    wxInitAllImageHandlers();
    const std::string lzw = CodedStrip(40, 30, COMPRESSION_LZW);
    WriteBytes(dir.Path("whole.tif"), RawTiff(40, 30, COMPRESSION_LZW, lzw));
    WriteBytes(dir.Path("short.tif"), RawTiff(40, 30, COMPRESSION_LZW, lzw.substr(0, lzw.size() / 2)));
    wxLogNull quiet;
    wxImage loaded;
    EXPECT_TRUE(VOQ::LoadPicture(P("whole.tif"), wxBITMAP_TYPE_INVALID, &loaded, "[test]"));
    EXPECT_EQ(loaded.GetWidth(), 40);
    {
        CerrCapture cap;
        EXPECT_FALSE(VOQ::LoadPicture(P("short.tif"), wxBITMAP_TYPE_INVALID, &loaded, "[test]"));
        EXPECT_EQ(cap.Text(), "[test] Picture data error: " + dir.Path("short.tif").string() + "\n");
    }
    CFltImg img;
    CerrCapture cap;
    EXPECT_TRUE(img.Open(P("whole.tif")));
    EXPECT_FALSE(img.Open(P("short.tif")));
    EXPECT_NE(cap.Text().find("[CFltImg::Open] Picture data error: "), std::string::npos) << cap.Text();
    VOQ::InitImageHandlers();
}

TEST_F(PictureFileTest, TiffWarningsOfRecoverableDataKeepThePicture)
{
    // Pictures other readers show right, with a warning of libtiff's or
    // libjpeg's: fax rows that do not decode, or longer or shorter than
    // the page, and JPEG streams with bytes before a marker, a later JFIF
    // version or a misnumbered restart marker. Data that ends early (also
    // behind such a warning), a restart marker taken for the next one, a
    // Group 4 page (its rows coded each against the one above) with a bad
    // code word and a page of mostly bad rows stay refused.
    const uint32_t w = 64, h = 40;
    const std::string g3 = FaxStrip(w, h, COMPRESSION_CCITTFAX3);
    // Where each row's coded bits begin: past its end-of-line code.
    std::vector<size_t> rowAt;
    for (size_t i = 1; i < g3.size(); ++i)
        if (g3[i - 1] == '\0' && g3[i] == '\1') rowAt.push_back(i + 1);
    ASSERT_EQ(rowAt.size(), h);
    // Rows damaged three ways: a code of 8 zero bits and a one, which none
    // is, a byte of their codes turned to 0, or some of its bits flipped.
    auto damaged = [&](const std::vector<uint32_t>& rows) {
        std::string coded = g3;
        for (uint32_t y : rows) {
            if (y % 3 == 0) coded.replace(rowAt[y], 2, std::string("\0\xff", 2));
            if (y % 3 == 1) coded[rowAt[y] + 1] = static_cast<char>(coded[rowAt[y] + 1] ^ 0x5a);
            if (y % 3 == 2) coded[rowAt[y] + 1] = '\0';
        }
        return coded;
    };
    std::vector<uint32_t> most;
    for (uint32_t y = 0; y < h; y += 3) most.push_back(y);
    for (uint32_t y = 1; y < h; y += 3) most.push_back(y);
    // Every other row without a code: half the page.
    std::string half = g3;
    for (uint32_t y = 0; y < h; y += 2) half.replace(rowAt[y], 2, std::string("\0\xff", 2));
    std::string g4 = FaxStrip(w, h, COMPRESSION_CCITTFAX4);
    g4[g4.size() / 2] = '\0';
    const std::string jpeg = RawStripOf(GreyJpegTiff(32, 16, std::string()));
    const size_t sos = jpeg.find("\xff\xda"), eoi = jpeg.rfind("\xff\xd9");
    ASSERT_NE(sos, std::string::npos);
    ASSERT_NE(eoi, std::string::npos);
    const std::string jfif201("\xff\xe0\0\x10JFIF\0\2\1\0\0\1\0\1\0\0", 18);
    // The same picture coded by cjpeg with a restart marker after each
    // block; its second marker misnumbered RST5 for RST1.
    std::string restarts = FromHex(
        "ffd8ffe000104a46494600010100000100010000ffdb0043000101010101010101010101010101010101010101010101"
        "0101010101010101010101010101010101010101010101010101010101010101010101010101010101ffc0000b080010"
        "002001011100ffc40017000003010000000000000000000000000005090a07ffc4001410010000000000000000000000"
        "0000000000ffdd00040001ffda0008010100003f0084f7ffd098f7ffd159efffd220ffd34fefffd4cfdfffd5600fffd6"
        "a407ffd9");
    ASSERT_EQ(restarts.size(), 196u);
    // RST2 for RST1 instead: libjpeg takes it for the next marker, decodes
    // a block without data and shifts the rest.
    std::string restartAhead = restarts;
    restartAhead[restartAhead.find("\xff\xd1") + 1] = '\xd2';
    restarts[restarts.find("\xff\xd1") + 1] = '\xd5';
    // libjpeg passes on only the first warning of a stream: a later JFIF
    // version must not hide that the data ends early (its last 4 bytes and
    // the end marker cut).
    std::string jfif201Cut = jpeg.substr(0, 2) + jfif201 + jpeg.substr(2);
    jfif201Cut.resize(jfif201Cut.size() - 6);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason; // nullptr: the picture opens, with the values other readers show
        uint32_t width = 32, height = 16;
    };
    const Case cases[] = {
        {"g3-three-bad-rows.tif", RawTiff(w, h, COMPRESSION_CCITTFAX3, damaged({9, 20, 31})), nullptr, w, h},
        {"g3-rows-longer-than-page.tif", RawTiff(w - 8, h, COMPRESSION_CCITTFAX3, g3), nullptr, w - 8, h},
        {"g3-rows-shorter-than-page.tif", RawTiff(w + 8, h, COMPRESSION_CCITTFAX3, g3), nullptr, w + 8, h},
        {"jpeg-2-bytes-before-sos.tif",
         GreyJpegTiff(32, 16, jpeg.substr(0, sos) + std::string("\0\0", 2) + jpeg.substr(sos)), nullptr},
        {"jpeg-20-bytes-before-eoi.tif",
         GreyJpegTiff(32, 16, jpeg.substr(0, eoi) + std::string(20, '\x11') + jpeg.substr(eoi)), nullptr},
        {"jpeg-jfif-2.01.tif", GreyJpegTiff(32, 16, jpeg.substr(0, 2) + jfif201 + jpeg.substr(2)), nullptr},
        {"jpeg-misnumbered-restart.tif", GreyJpegTiff(32, 16, restarts), nullptr},

        {"g3-mostly-bad-rows.tif", RawTiff(w, h, COMPRESSION_CCITTFAX3, damaged(most)), "Picture data error"},
        {"g3-half-bad-rows.tif", RawTiff(w, h, COMPRESSION_CCITTFAX3, half), "Picture data error"},
        {"g3-cut-short.tif", RawTiff(w, h, COMPRESSION_CCITTFAX3, g3.substr(0, g3.size() / 2)),
         "Picture data error"},
        {"g4-bad-code-word.tif", RawTiff(w, h, COMPRESSION_CCITTFAX4, g4), "Picture data error"},
        {"jpeg-cut.tif", GreyJpegTiff(32, 16, jpeg.substr(0, jpeg.size() - 12)), "Picture data error"},
        {"jpeg-jfif-2.01-then-cut.tif", GreyJpegTiff(32, 16, jfif201Cut), "Picture data error"},
        {"jpeg-restart-taken-for-the-next.tif", GreyJpegTiff(32, 16, restartAhead), "Picture data error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path(c.name), c.bytes);
        const bool fax = std::string(c.name).rfind("g", 0) == 0;
        const uint32_t pw = c.width, ph = c.height;
        CerrCapture cap;
        wxImage loaded;
        const bool ok = VOQ::LoadPicture(P(c.name), wxBITMAP_TYPE_INVALID, &loaded, "[test]");
        CFltImg img(1, 1, 42.f);
        const bool opened = img.Open(P(c.name));
        if (c.reason != nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(opened);
            EXPECT_EQ(cap.Text(), "[test] " + std::string(c.reason) + ": " + dir.Path(c.name).string() +
                                      "\n[CFltImg::Open] " + c.reason + ": " + dir.Path(c.name).string() +
                                      "\n");
            continue;
        }
        EXPECT_TRUE(ok && opened) << cap.Text();
        if (!ok || !opened) continue;
        // The values written, and in the rows that do not decode those
        // libtiff's own rows give.
        std::vector<std::vector<unsigned char>> rows(ph);
        {
            TIFF* t = TIFFOpen(dir.Path(c.name).string().c_str(), "r");
            ASSERT_NE(t, nullptr);
            for (uint32_t y = 0; y < ph; ++y) {
                rows[y].resize(static_cast<size_t>(TIFFScanlineSize(t)));
                EXPECT_GE(TIFFReadScanline(t, rows[y].data(), y, 0), 0);
            }
            TIFFClose(t);
        }
        // The picture's colours, and the values of the image opened.
        ASSERT_EQ(loaded.GetWidth(), static_cast<int>(pw));
        ASSERT_EQ(loaded.GetHeight(), static_cast<int>(ph));
        ASSERT_EQ(img.Width(), static_cast<int>(pw));
        ASSERT_EQ(img.Height(), static_cast<int>(ph));
        for (uint32_t y = 0; y < ph; ++y) {
            const bool bad = std::string(c.name) == "g3-three-bad-rows.tif" && (y == 9 || y == 20 || y == 31);
            for (uint32_t x = 0; x < pw; ++x) {
                unsigned want = fax ? (x < w && FaxBlack(x, y) ? 0 : 255) : GreyBlock(x, y);
                if (bad) want = rows[y][x / 8] & (0x80 >> (x % 8)) ? 0 : 255;
                const size_t i = static_cast<size_t>(y) * pw + x;
                const unsigned char* px = loaded.GetData() + 3 * i;
                ASSERT_EQ(px[0], want) << x << ", " << y;
                ASSERT_EQ(px[1], want);
                ASSERT_EQ(px[2], want);
                ASSERT_NEAR(img.Data()[i], static_cast<float>(want), 1e-3) << x << ", " << y;
            }
        }
    }
}

TIFFErrorHandlerExt g_replacedTiffError = nullptr;
int g_tiffErrorDepth = 0, g_tiffErrorMaxDepth = 0;

// A program's own libtiff error handler that passes what it gets on to
// the handler it replaced, as handlers that chain do (held to 50 deep).
void ChainingTiffError(thandle_t h, const char* module, const char* fmt, va_list ap)
{
    g_tiffErrorMaxDepth = std::max(g_tiffErrorMaxDepth, ++g_tiffErrorDepth);
    if (g_replacedTiffError != nullptr && g_tiffErrorDepth < 50) g_replacedTiffError(h, module, fmt, ap);
    --g_tiffErrorDepth;
}

TEST_F(PictureFileTest, TiffErrorHandlersThatChainAreCalledOnce)
{
    // A program installs its handler after ours, passing errors on to ours:
    // ours passed them back to it, and round again until the stack ran out.
    const std::string lzw = CodedStrip(40, 30, COMPRESSION_LZW);
    WriteBytes(dir.Path("whole.tif"), RawTiff(40, 30, COMPRESSION_LZW, lzw));
    WriteBytes(dir.Path("short.tif"), RawTiff(40, 30, COMPRESSION_LZW, lzw.substr(0, lzw.size() / 2)));
    wxLogNull quiet;
    CerrCapture cap;
    wxImage img;
    EXPECT_TRUE(VOQ::LoadPicture(P("whole.tif"), wxBITMAP_TYPE_INVALID, &img, "[test]"));
    g_replacedTiffError = TIFFSetErrorHandlerExt(ChainingTiffError);
    EXPECT_FALSE(VOQ::LoadPicture(P("short.tif"), wxBITMAP_TYPE_INVALID, &img, "[test]"));
    EXPECT_EQ(g_tiffErrorMaxDepth, 1);
    EXPECT_NE(cap.Text().find("Picture data error"), std::string::npos) << cap.Text();
    // Ours alone again.
    TIFFSetErrorHandlerExt(nullptr);
    EXPECT_TRUE(VOQ::LoadPicture(P("whole.tif"), wxBITMAP_TYPE_INVALID, &img, "[test]"));
}

namespace {

// A TIFF made by hand, in either byte order, classic or BigTIFF: its one
// directory gives each tag the values listed, as LONGs, and the data
// follows it and the values that do not fit their entries. A value of
// kAtData + k is the offset of byte k of the data.
constexpr uint64_t kAtData = uint64_t{1} << 40;
struct STag {
    uint16_t tag;
    std::vector<uint64_t> values;
};

std::string TiffByHand(bool bigEndian, bool big, std::vector<STag> tags, const std::string& data)
{
    auto put = [bigEndian](uint64_t v, size_t n) {
        std::string s(n, '\0');
        for (size_t k = 0; k < n; ++k) s[bigEndian ? n - 1 - k : k] = static_cast<char>(v >> (8 * k));
        return s;
    };
    std::sort(tags.begin(), tags.end(), [](const STag& a, const STag& b) { return a.tag < b.tag; });
    const size_t field = big ? 8 : 4; // an entry's count and its value or offset
    const uint64_t dirAt = big ? 16 : 8;
    const uint64_t arraysAt = dirAt + (big ? 8 : 2) + tags.size() * (4 + 2 * field) + field;
    uint64_t dataAt = arraysAt;
    for (const STag& t : tags)
        if (t.values.size() * 4 > field) dataAt += t.values.size() * 4;
    std::string out = bigEndian ? "MM" : "II";
    out += big ? put(43, 2) + put(8, 2) + put(0, 2) + put(dirAt, 8) : put(42, 2) + put(dirAt, 4);
    out += put(tags.size(), big ? 8 : 2);
    std::string arrays;
    for (const STag& t : tags) {
        std::string values;
        for (uint64_t v : t.values) values += put(v >= kAtData ? dataAt + (v - kAtData) : v, 4);
        out += put(t.tag, 2) + put(4, 2) + put(t.values.size(), field);
        if (values.size() <= field) {
            out += values + std::string(field - values.size(), '\0');
        } else {
            out += put(arraysAt + arrays.size(), field);
            arrays += values;
        }
    }
    return out + put(0, field) + arrays + data;
}

// The tags of a picture of w × h pixels of 8-bit samples (1: grey, 3: RGB,
// 4: RGB and alpha), in strips of the given rows, or with tiles of
// tileSize × tileSize when it is not 0, at the offsets and of the byte
// counts given.
std::vector<STag> PictureTags(uint32_t w, uint32_t h, uint32_t samples, uint32_t rows, uint32_t compression,
                              std::vector<uint64_t> offsets, std::vector<uint64_t> counts,
                              uint32_t planar = 1, uint32_t tileSize = 0)
{
    std::vector<STag> tags = {{256, {w}},
                              {257, {h}},
                              {258, std::vector<uint64_t>(samples, 8)},
                              {259, {compression}},
                              {262, {samples == 1 ? 1u : 2u}},
                              {277, {samples}}};
    if (planar != 1) tags.push_back({284, {planar}});
    if (samples == 4) tags.push_back({338, {2}});
    if (tileSize == 0) {
        tags.push_back({278, {rows}});
        tags.push_back({273, std::move(offsets)});
        tags.push_back({279, std::move(counts)});
    } else {
        tags.push_back({322, {tileSize}});
        tags.push_back({323, {tileSize}});
        tags.push_back({324, std::move(offsets)});
        tags.push_back({325, std::move(counts)});
    }
    return tags;
}

// n entries of one value.
std::vector<uint64_t> Entries(size_t n, uint64_t v) { return std::vector<uint64_t>(n, v); }

// A classic little-endian TIFF of TiffByHand's with the count of each entry
// of the tag set to count, its value or offset left as it was.
std::string WithCount(std::string tiff, uint16_t tag, uint32_t count)
{
    const auto u16 = [&tiff](size_t at) {
        return static_cast<unsigned char>(tiff[at]) | static_cast<unsigned char>(tiff[at + 1]) << 8;
    };
    for (size_t k = 0, n = u16(8); k < n; ++k) {
        const size_t at = 10 + 12 * k;
        if (u16(at) != tag) continue;
        for (size_t i = 0; i < 4; ++i) tiff[at + 4 + i] = static_cast<char>(count >> (8 * i));
    }
    return tiff;
}

} // namespace

TEST_F(PictureFileTest, TiffStripsTheFileDoesNotGiveAreRefused)
{
    // A picture whose StripOffsets or StripByteCounts (or their tile forms)
    // give fewer entries than its strips, whatever its coding: the GUI
    // library's reader made up every strip left out, from the file's
    // header, at a seek each. A file of 162 bytes for 2 × 262294 pixels
    // opened so after seconds.
    const std::string plain(8, '\x10'), packbits("\xf9\0", 2); // 8 bytes each
    const uint32_t tall = 262294, planes = 100000, tiles = 4000;
    const std::string issue =
        TiffByHand(false, false, PictureTags(2, tall, 4, 1, 1, {kAtData}, {8}), plain + std::string(4, '\0'));
    ASSERT_EQ(issue.size(), 162u);
    // The same with TileOffsets and TileByteCounts entries of one strip
    // beside: libtiff takes them in place of the strip forms, which then
    // claim every strip, their values past the file's end.
    std::vector<STag> both = PictureTags(2, tall, 4, 1, 1, {kAtData}, {8});
    both.push_back({324, {kAtData}});
    both.push_back({325, {8}});
    const std::string bothForms = TiffByHand(false, false, both, plain);
    // 8 strips of 8 rows of 64 grey pixels, each where the next starts.
    std::vector<uint64_t> eight;
    for (uint64_t k = 0; k < 8; ++k) eight.push_back(kAtData + 512 * k);
    const std::string rows(4096, '\x55');
    std::vector<uint64_t> oneAtZero = eight, shortLast = Entries(8, 512), oneZero = Entries(8, 512);
    oneAtZero[3] = 0;
    shortLast[7] = 500;
    oneZero[3] = 0;

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason; // nullptr: the picture opens, of w × h pixels
        int w = 0, h = 0;
    };
    const Case cases[] = {
        {"one-of-262294-strips.tif", issue, "Truncated picture data"},
        {"grey-one-of-262294-strips.tif",
         TiffByHand(false, false, PictureTags(2, tall, 1, 1, 1, {kAtData}, {2}), plain),
         "Truncated picture data"},
        {"big-endian-one-of-262294-strips.tif",
         TiffByHand(true, false, PictureTags(2, tall, 1, 1, 1, {kAtData}, {2}), plain),
         "Truncated picture data"},
        {"bigtiff-one-of-262294-strips.tif",
         TiffByHand(false, true, PictureTags(2, tall, 4, 1, 1, {kAtData}, {8}), plain),
         "Truncated picture data"},
        {"packbits-one-of-262294-strips.tif",
         TiffByHand(false, false, PictureTags(2, tall, 4, 1, 32773, {kAtData}, {2}), packbits),
         "Truncated picture data"},
        {"planes-one-of-400000-strips.tif",
         TiffByHand(false, false, PictureTags(2, planes, 4, 1, 1, {kAtData}, {2}, 2), plain),
         "Truncated picture data"},
        {"one-of-4000-tiles.tif",
         TiffByHand(false, false, PictureTags(16, 16 * tiles, 1, 0, 1, {kAtData}, {256}, 1, 16),
                    std::string(256, '\x10')),
         "Truncated picture data"},
        // Every byte count given, but one offset.
        {"one-offset-of-20000.tif",
         TiffByHand(false, false, PictureTags(2, 20000, 4, 1, 1, {kAtData}, Entries(20000, 8)), plain),
         "Truncated picture data"},
        // Every strip given, the last one's data cut short by the file's end.
        {"last-strip-cut.tif",
         TiffByHand(false, false, PictureTags(64, 64, 1, 8, 1, eight, Entries(8, 512)), rows.substr(0, 4095)),
         "Truncated picture data"},
        {"offsets-claimed-beside-tile-forms.tif", WithCount(bothForms, 273, tall), "Truncated picture data"},
        {"offsets-and-counts-claimed-beside-tile-forms.tif",
         WithCount(WithCount(bothForms, 273, tall), 279, tall), "Truncated picture data"},

        // Pictures that give every strip open as they did: strips sharing
        // one strip's data, in either byte order and form, ...
        {"strips-sharing-one.tif",
         TiffByHand(false, false, PictureTags(2, 1000, 4, 1, 1, Entries(1000, kAtData), Entries(1000, 8)),
                    plain),
         nullptr, 2, 1000},
        {"bigtiff-strips-sharing-one.tif",
         TiffByHand(true, true, PictureTags(2, 1000, 1, 1, 32773, Entries(1000, kAtData), Entries(1000, 2)),
                    packbits),
         nullptr, 2, 1000},
        // ... and plain strips that libtiff reads whole from their offsets:
        // one given at offset 0 (the header's bytes), one of a byte count
        // short of its rows or of none, and one strip of the whole picture
        // that libtiff cuts into many.
        {"one-offset-zero.tif",
         TiffByHand(false, false, PictureTags(64, 64, 1, 8, 1, oneAtZero, Entries(8, 512)), rows), nullptr,
         64, 64},
        {"count-short.tif", TiffByHand(false, false, PictureTags(64, 64, 1, 8, 1, eight, shortLast), rows),
         nullptr, 64, 64},
        {"count-zero.tif", TiffByHand(false, false, PictureTags(64, 64, 1, 8, 1, eight, oneZero), rows),
         nullptr, 64, 64},
        {"one-strip-cut-by-libtiff.tif",
         TiffByHand(false, false, PictureTags(64, 1000, 1, 1000, 1, {kAtData}, {64000}),
                    std::string(64000, '\x20')),
         nullptr, 64, 1000},
    };
    for (const Case& c : cases) ExpectOpenedOrRefused(dir, c.name, c.bytes, c.reason, c.w, c.h);
}

TEST_F(PictureFileTest, TiffPlainStripsNeedOnlyTheirOffsets)
{
    // Plain strips are read from their offsets a decoded size at a time,
    // whatever their byte counts say: a picture that gives every offset, its
    // data in the file, but fewer byte counts opens with each strip's own
    // rows, as it did. Tiles and coded strips are read by their byte counts,
    // and those the directory leaves out are missing.
    std::vector<uint64_t> strips, tiles;
    std::string rows, tileData, packbits;
    for (uint64_t k = 0; k < 8; ++k) {
        strips.push_back(kAtData + 512 * k);
        rows += std::string(512, static_cast<char>(16 * (k + 1)));
        for (int run = 0; run < 4; ++run) packbits += std::string("\x81") + static_cast<char>(16 * (k + 1));
    }
    for (uint64_t k = 0; k < 4; ++k) {
        tiles.push_back(kAtData + 1024 * k);
        tileData += std::string(1024, '\x30');
    }
    std::vector<uint64_t> packed;
    for (uint64_t k = 0; k < 8; ++k) packed.push_back(kAtData + 8 * k);

    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"plain-one-count.tif", TiffByHand(false, false, PictureTags(64, 64, 1, 8, 1, strips, {512}), rows),
         true},
        {"plain-three-counts.tif",
         TiffByHand(false, false, PictureTags(64, 64, 1, 8, 1, strips, Entries(3, 512)), rows), true},
        {"bigtiff-big-endian-plain-one-count.tif",
         TiffByHand(true, true, PictureTags(64, 64, 1, 8, 1, strips, {512}), rows), true},
        // The last strip's rows cut short by the file's end.
        {"plain-one-count-cut.tif",
         TiffByHand(false, false, PictureTags(64, 64, 1, 8, 1, strips, {512}),
                    rows.substr(0, rows.size() - 1)),
         false},
        {"plain-tiles-one-count.tif",
         TiffByHand(false, false, PictureTags(64, 64, 1, 0, 1, tiles, {1024}, 1, 32), tileData), false},
        {"packbits-one-count.tif",
         TiffByHand(false, false, PictureTags(64, 64, 1, 8, 32773, packed, {8}), packbits), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path(c.name), c.bytes);
        CFltImg img(1, 1, 42.f);
        CerrCapture cap;
        const bool ok = img.Open(P(c.name));
        if (!c.opens) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(cap.Text(),
                      "[CFltImg::Open] Truncated picture data: " + dir.Path(c.name).string() + "\n");
            EXPECT_EQ(img.Data()[0], 42.f);
            continue;
        }
        ASSERT_TRUE(ok) << cap.Text();
        ASSERT_EQ(img.Width(), 64);
        ASSERT_EQ(img.Height(), 64);
        for (int y = 0; y < 64; y += 7)
            for (int x = 0; x < 64; x += 9)
                EXPECT_EQ(img.Data()[y * 64 + x], static_cast<float>(16 * (y / 8 + 1))) << x << ", " << y;
    }
}
