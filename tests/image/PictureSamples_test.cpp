// Sample values as pictures store them, on every path that reads pictures:
// PNM samples above their maximum, and TIFF colour beside unassociated
// alpha.
#include <algorithm>
#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <tiffio.h>
#include <unistd.h>
#include <vector>
#include <wx/image.h>
#include <wx/log.h>

#include "ImageTestUtil.h"
#include "PictureTest.h"
#include "voq/figure/ObjReader.h"
#include "voq/foundation/Color.h"
#include "voq/image/FltImg.h"
#include "voq/image/PictureFile.h"

using namespace imgtest;
using VOQ::CFltImg;

namespace {

using PictureSamplesTest = PictureTest;

std::string Rgb(const wxImage& img)
{
    return img.IsOk() ? std::string(reinterpret_cast<const char*>(img.GetData()),
                                    3 * static_cast<size_t>(img.GetWidth()) * img.GetHeight())
                      : std::string();
}

std::string Alpha(const wxImage& img)
{
    return img.IsOk() && img.HasAlpha() ? std::string(reinterpret_cast<const char*>(img.GetAlpha()),
                                                      static_cast<size_t>(img.GetWidth()) * img.GetHeight())
                                        : std::string();
}

// A picture file as LoadPicture (of the type, or the one its bytes show), a
// wxImage load through the installed handlers and CFltImg::Open read it:
// each gives these colours (CFltImg shows them opaque); with alpha !=
// nullptr, the first two give that alpha (none when pixels is 0).
void ExpectRead(const TempDir& dir, const std::string& name, const std::string& bytes, const std::string& rgb,
                const char* alpha = nullptr, size_t pixels = 0, wxBitmapType type = wxBITMAP_TYPE_INVALID)
{
    SCOPED_TRACE(name);
    const wxString path(dir.WPath(name));
    WriteBytes(dir.Path(name), bytes);
    CerrCapture cap;
    wxImage loaded, direct;
    ASSERT_TRUE(VOQ::LoadPicture(path, type, &loaded, "[test]")) << cap.Text();
    {
        wxLogNull quiet;
        ASSERT_TRUE(direct.LoadFile(path, wxBITMAP_TYPE_ANY));
    }
    CFltImg img;
    ASSERT_TRUE(img.Open(path)) << cap.Text();
    EXPECT_EQ(Rgb(loaded), rgb);
    EXPECT_EQ(Rgb(direct), rgb);
    EXPECT_EQ(Rgb(*img.GetwxImage()), rgb);
    if (alpha != nullptr) {
        EXPECT_EQ(Alpha(loaded), std::string(alpha, pixels));
        EXPECT_EQ(Alpha(direct), std::string(alpha, pixels));
    }
}

// The grey values of a picture of grey pixels, three bytes each.
std::string Grey(const std::vector<int>& values)
{
    std::string rgb;
    for (int v : values) rgb += std::string(3, static_cast<char>(v));
    return rgb;
}

// The picture file named as a model's texture gives these colours and
// alpha (none when empty).
void ExpectTexture(const TempDir& dir, const std::string& name, const std::string& rgb,
                   const std::string& alpha)
{
    SCOPED_TRACE(name);
    WriteBytes(dir.Path("m.mtl"), "newmtl t\nKd 0 0 1\nmap_Kd " + name + "\n");
    std::vector<VOQ::SMtl> mtls;
    ASSERT_TRUE(VOQ::CObj::OpenMTL(dir.Path("m.mtl").wstring().c_str(), &mtls));
    ASSERT_EQ(mtls.size(), 1u);
    EXPECT_EQ(Rgb(mtls[0].image), rgb);
    EXPECT_EQ(Alpha(mtls[0].image), alpha);
}

} // namespace

TEST_F(PictureSamplesTest, PnmSamplesAboveTheMaximumAreTheMaximum)
{
    // The GUI library's reader scaled them past 255 and kept the low byte:
    // 5 32 120 of maximum 10 opened as 127 48 244, 300 of 255 as 44.
    // Samples in range keep their values, 255 × v / maximum rounded down as
    // that reader has always given them (Pillow rounds to nearest: 128 for 5
    // of 10, 3 for 2 of 200).
    struct Case {
        const char* name;
        std::string bytes;
        std::string rgb;
    };
    const Case cases[] = {
        {"p5.pgm", std::string("P5\n3 1\n10\n\x05\x20\x78"), Grey({127, 255, 255})},
        {"p6.ppm", std::string("P6\n2 1\n10\n\x05\x20\x78\x0a\x0b\x00", 16),
         std::string("\x7f\xff\xff\xff\xff\0", 6)},
        {"p2.pgm", "P2\n3 1\n10\n5 32 120\n", Grey({127, 255, 255})},
        {"p3.ppm", "P3\n2 1\n10\n5 32 120\n10 11 0\n", std::string("\x7f\xff\xff\xff\xff\0", 6)},
        {"one-line-p5.pgm", std::string("P5 3 1 10\n\x05\x20\x78"), Grey({127, 255, 255})},
        {"one-line-p2.pgm", "P2 3 1 10 5 32 120\n", Grey({127, 255, 255})},
        // Text samples past 32 bits (the reader kept 1 of 4294967297), with
        // a sign, or a word after the number, as strtoul reads them.
        {"p2-255.pgm", "P2\n6 1\n255\n7 300 4294967297 +9 -3 12x\n", Grey({7, 255, 255, 9, 255, 12})},
        {"p2-sign.pgm", "P2\n4 1\n255\n+9 -3 7 \v300\n", Grey({9, 255, 7, 255})},
        {"p2-1000.pgm", "P2\n3 1\n1000\n500 1001 99999999\n", Grey({127, 255, 255})},
        {"in-range.pgm", std::string("P5\n8 1\n200\n\0\1\2\3\x63\x64\x65\xc8", 19),
         Grey({0, 1, 2, 3, 126, 127, 128, 255})},
        {"in-range-p2.pgm", "P2\n8 1\n200\n0 1 2 3 99 100 101 200\n", Grey({0, 1, 2, 3, 126, 127, 128, 255})},
        {"p5-255.pgm", std::string("P5\n2 1\n255\n\x05\xff"), Grey({5, 255})},
        {"p2-words.pgm", "P2\n3 1\n255\n+9 12x \v255\n", Grey({9, 12, 255})},
    };
    for (const Case& c : cases) {
        ExpectRead(dir, c.name, c.bytes, c.rgb);
        // The grey picture holds the values shown.
        CFltImg grey;
        ASSERT_TRUE(grey.Open(P(c.name)));
        for (int i = 0; i < grey.Width() * grey.Height(); ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(c.rgb.data()) + 3 * i;
            if (p[0] == p[1] && p[1] == p[2]) { EXPECT_EQ(grey.Data()[i], p[0]) << c.name << " pixel " << i; }
        }
    }
}

TEST_F(PictureSamplesTest, PnmTextSamplesAfterWideWhiteSpaceAreHeldToTheMaximum)
{
    // Under the application's UTF-8 character type, the reader's strtoul
    // skips white space of more than a byte before a number too (an em
    // space, an ideographic space), which the reader keeps in the word:
    // 300 of 255 after one opened as 44. A no-break space is none; and
    // after a byte that is no UTF-8 the reader's text stream takes every
    // byte for a character of its own, none of them white space.
    const std::string was = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr && std::setlocale(LC_CTYPE, "en_US.UTF-8") == nullptr)
        GTEST_SKIP() << "no UTF-8 locale";
    const std::string emSpace = "\xe2\x80\x83";
    ExpectRead(dir, "wide-space.pgm",
               "P2\n5 1\n255\n5 " + emSpace + "300 \xe3\x80\x80\v+7 " + emSpace + "-2 \xc2\xa0" + "300\n",
               Grey({5, 255, 7, 255, 0}));
    ExpectRead(dir, "no-utf8.pgm", "P2\n4 1\n255\n" + emSpace + "300 \xff " + emSpace + "300 9\n",
               Grey({255, 0, 0, 9}));
    std::setlocale(LC_CTYPE, was.c_str());
}

TEST_F(PictureSamplesTest, PnmSweepGivesEverySampleScaledAndHeldToTheMaximum)
{
    // Files of every kind from several seeds: maxima below, at and above
    // 255, samples in range and past it, text samples apart by any white
    // space the format allows, headers on lines of their own or on the
    // magic number's line. Each sample v of maximum m opens as
    // 255 × min(v, m) / m, rounded down.
    const unsigned maxima[] = {1, 7, 10, 100, 254, 255, 256, 1000, 65535};
    const char* const spaces[] = {" ", "\t", "\n", "\r\n", "  \n "};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        unsigned r = seed * 2654435761u;
        auto next = [&r](unsigned n) {
            r = r * 1664525u + 1013904223u;
            return (r >> 8) % n;
        };
        const int kind = static_cast<int>(std::string("2356")[next(4)] - '0');
        const unsigned m = maxima[next(9)], w = 1 + next(7), h = 1 + next(3);
        const bool text = kind == 2 || kind == 3, oneLine = next(4) == 0;
        const unsigned channels = kind == 3 || kind == 6 ? 3 : 1;
        std::string bytes = "P" + std::to_string(kind) + (oneLine ? " " : "\n") + std::to_string(w) + " " +
                            std::to_string(h) + (oneLine ? " " : "\n") + std::to_string(m) + "\n";
        std::string rgb;
        for (unsigned i = 0; i < w * h * channels; ++i) {
            // Half the files hold samples past their maximum, up to twice it
            // (a byte, or two bytes, in binary files).
            const unsigned top = seed % 2 ? m : text ? 2 * m + 3 : m > 255 ? 65535 : 255;
            const unsigned v = next(top + 1);
            if (text) {
                bytes += std::to_string(v) + spaces[next(5)];
            } else if (m > 255) {
                bytes += static_cast<char>(v >> 8);
                bytes += static_cast<char>(v & 0xff);
            } else {
                bytes += static_cast<char>(v);
            }
            const char shown = static_cast<char>(std::min(v, m) * 255 / m);
            rgb += channels == 3 ? std::string(1, shown) : std::string(3, shown);
        }
        ExpectRead(dir, "sweep" + std::to_string(seed) + ".pnm", bytes, rgb);
    }
}

namespace {

// A TIFF of a row of pixels as libtiff's writer codes it: by default two,
// RGB (255, 0, 0) at alpha 128 and (0, 0, 255) opaque, or with one sample
// of colour grey 200 at alpha 128 and 60 opaque; 8 or 16 bits a sample (v ×
// 257), the alpha's kind in ExtraSamples (none: no alpha), planes
// contiguous or separate, in strips of a row or in one tile. Pixels given
// (each its colours and alpha) are samples as stored, of the bits given.
std::string AlphaTiff(uint16_t colours, uint16_t bits, int alphaKind, uint16_t planar, bool tiled,
                      const std::vector<unsigned>& given = {})
{
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("voq_samples_alpha_" + std::to_string(getpid()) + ".tif");
    TIFF* t = TIFFOpen(p.string().c_str(), "w");
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return {};
    const bool alpha = alphaKind >= 0;
    const uint16_t samples = colours + (alpha ? 1 : 0);
    const unsigned scale = !given.empty() || bits == 8 ? 1 : 257;
    const std::vector<unsigned> pixels = !given.empty() ? given
                                         : colours == 3
                                             ? std::vector<unsigned>{255, 0, 0, 128, 0, 0, 255, 255}
                                             : std::vector<unsigned>{200, 128, 60, 255};
    const size_t w = pixels.size() / (colours + 1u);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 static_cast<uint16_t>(colours == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    if (alpha) {
        const uint16_t kind = static_cast<uint16_t>(alphaKind);
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16u);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
    }
    // One plane of all samples, or one a sample.
    const unsigned planes = planar == PLANARCONFIG_CONTIG ? 1 : samples;
    const size_t each = planes == 1 ? samples : 1, bytes = bits / 8;
    for (unsigned plane = 0; plane < planes; ++plane) {
        std::vector<unsigned char> data((tiled ? 256 : w) * each * bytes);
        for (size_t x = 0; x < w; ++x)
            for (size_t s = 0; s < each; ++s) {
                const unsigned v = pixels[x * (colours + 1) + plane + s];
                const size_t at = (x * each + s) * bytes;
                if (bits == 8) {
                    data[at] = static_cast<unsigned char>(v);
                } else {
                    const uint16_t wide = static_cast<uint16_t>(v * scale);
                    std::memcpy(&data[at], &wide, 2);
                }
            }
        const tsize_t written = tiled ? TIFFWriteTile(t, data.data(), 0, 0, 0, static_cast<uint16_t>(plane))
                                      : TIFFWriteScanline(t, data.data(), 0, static_cast<uint16_t>(plane));
        EXPECT_GE(written, 0);
    }
    TIFFClose(t);
    const std::string file = ReadBytes(p);
    std::filesystem::remove(p);
    return file;
}

// The same two RGBA pixels, 8 bits a sample, in an uncompressed TIFF built
// byte by byte, with ExtraSamples holding the kinds given as they stand
// (one or two; a second extra sample of 7 beside each pixel): libtiff's
// writer would put 2 in place of 999, a kind some writers store for
// unassociated alpha and libtiff's reader takes as that.
std::string RawAlphaTiff(std::vector<uint16_t> kinds)
{
    auto le = [](uint32_t v, int n) {
        std::string b;
        for (int k = 0; k < n; ++k) b += static_cast<char>(v >> (8 * k));
        return b;
    };
    const uint32_t samples = 3 + static_cast<uint32_t>(kinds.size()), dataAt = 134 + 2 * samples;
    const uint32_t kindValue = kinds[0] | (kinds.size() > 1 ? uint32_t{kinds[1]} << 16 : 0);
    const uint32_t tags[][4] = {
        {256, 4, 1, 2},           {257, 4, 1, 1},
        {258, 3, samples, 134},   {259, 3, 1, 1},
        {262, 3, 1, 2},           {273, 4, 1, dataAt},
        {277, 3, 1, samples},     {278, 4, 1, 1},
        {279, 4, 1, 2 * samples}, {338, 3, static_cast<uint32_t>(kinds.size()), kindValue}};
    std::string t = std::string("II*\0", 4) + le(8, 4) + le(10, 2);
    for (const auto& tag : tags) t += le(tag[0], 2) + le(tag[1], 2) + le(tag[2], 4) + le(tag[3], 4);
    t += le(0, 4);
    for (uint32_t s = 0; s < samples; ++s) t += le(8, 2); // the bits a sample, at 134
    const std::string extra = kinds.size() > 1 ? "\x07" : "";
    return t + "\xff" + std::string(2, '\0') + "\x80" + extra + std::string(2, '\0') + "\xff\xff" + extra;
}

} // namespace

TEST_F(PictureSamplesTest, TiffColourBesideUnassociatedAlphaIsTheStoredColour)
{
    // libtiff's RGBA interface multiplied the colour by its alpha on the
    // way, and the reader took the result for colour beside its alpha:
    // (255, 0, 0) at alpha 128 opened as (128, 0, 0).
    const std::string red = std::string("\xff\0\0\0\0\xff", 6), grey = Grey({200, 60});
    struct Case {
        const char* name;
        std::string bytes;
        std::string rgb;
        const char* alpha; // nullptr: none
    };
    const Case cases[] = {
        {"rgba8.tif", AlphaTiff(3, 8, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_CONTIG, false), red, "\x80\xff"},
        {"rgba16.tif", AlphaTiff(3, 16, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_CONTIG, false), red, "\x80\xff"},
        {"planes8.tif", AlphaTiff(3, 8, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_SEPARATE, false), red,
         "\x80\xff"},
        {"planes16.tif", AlphaTiff(3, 16, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_SEPARATE, false), red,
         "\x80\xff"},
        {"tile8.tif", AlphaTiff(3, 8, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_CONTIG, true), red, "\x80\xff"},
        {"tile16.tif", AlphaTiff(3, 16, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_CONTIG, true), red, "\x80\xff"},
        // As before: colour stored multiplied, alpha of no stated kind,
        // grey beside alpha, and no alpha.
        {"associated.tif", AlphaTiff(3, 8, EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_CONTIG, false), red,
         "\x80\xff"},
        {"unspecified.tif", AlphaTiff(3, 8, EXTRASAMPLE_UNSPECIFIED, PLANARCONFIG_CONTIG, false), red,
         "\x80\xff"},
        {"grey-alpha.tif", AlphaTiff(1, 8, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_CONTIG, false), grey,
         "\x80\xff"},
        {"rgb.tif", AlphaTiff(3, 8, -1, PLANARCONFIG_CONTIG, false), std::string("\xff\0\0\0\0\xff", 6),
         nullptr},
        // Unassociated alpha as some writers store it (Pillow and
        // ImageMagick give the stored colour too).
        {"kind999.tif", RawAlphaTiff({999}), red, "\x80\xff"},
        // Alpha first of two extra samples, or second after one of no
        // stated kind (which libtiff's RGBA interface takes for associated
        // alpha, as before).
        {"two-extra.tif", RawAlphaTiff({EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_UNSPECIFIED}), red, "\x80\xff"},
        {"unspecified-first.tif", RawAlphaTiff({EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNASSALPHA}), red,
         "\x80\xff"},
    };
    for (const Case& c : cases) {
        ExpectRead(dir, c.name, c.bytes, c.rgb, c.alpha, 2);
        // A model's texture alike.
        WriteBytes(dir.Path("m.mtl"), std::string("newmtl t\nKd 0 0 1\nmap_Kd ") + c.name + "\n");
        std::vector<VOQ::SMtl> mtls;
        ASSERT_TRUE(VOQ::CObj::OpenMTL(dir.Path("m.mtl").wstring().c_str(), &mtls));
        ASSERT_EQ(mtls.size(), 1u);
        EXPECT_EQ(Rgb(mtls[0].image), c.rgb) << c.name;
        if (c.alpha != nullptr) { EXPECT_EQ(Alpha(mtls[0].image), std::string(c.alpha, 2)) << c.name; }
    }
    // The picture files whatever handlers are installed.
    wxImage::CleanUpHandlers();
    wxInitAllImageHandlers();
    wxImage loaded;
    CFltImg img;
    EXPECT_TRUE(VOQ::LoadPicture(P("rgba8.tif"), wxBITMAP_TYPE_INVALID, &loaded, "[test]"));
    EXPECT_TRUE(img.Open(P("rgba8.tif")));
    VOQ::InitImageHandlers();
    EXPECT_EQ(Rgb(loaded), red);
    EXPECT_EQ(Alpha(loaded), "\x80\xff");
    EXPECT_EQ(Rgb(*img.GetwxImage()), red);
}

TEST_F(PictureSamplesTest, TiffWithAlphaFromPillowOpensAsPillowReadsIt)
{
    // Pillow writes colour beside unassociated alpha; pictures of random
    // colours at every alpha (low alpha too, where colour multiplied by it
    // keeps a few values), coded as it codes them, from several seeds.
    if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) GTEST_SKIP() << "no Pillow";
    const std::string folder = dir.Path("").string();
    const std::string script =
        "import random, sys\n"
        "from PIL import Image\n"
        "d = sys.argv[1]\n"
        "for seed in range(1, 7):\n"
        "    rnd = random.Random(seed)\n"
        "    mode = 'LA' if seed == 6 else 'RGBA'\n"
        "    w, h = rnd.randint(1, 40), rnd.randint(1, 30)\n"
        "    im = Image.new(mode, (w, h))\n"
        "    im.putdata([tuple(rnd.choice([0, 1, 2, 128, 254, 255, rnd.randint(0, 255)])\n"
        "                      for _ in mode) for _ in range(w * h)])\n"
        "    coding = [None, 'tiff_lzw', 'tiff_adobe_deflate', 'packbits', 'tiff_lzw', None][seed - 1]\n"
        "    name = '%s/pil%d.tif' % (d, seed)\n"
        "    im.save(name, compression=coding) if coding else im.save(name)\n"
        "    back = Image.open(name).convert('RGBA')\n"
        "    open(name + '.rgba', 'wb').write(back.tobytes())\n";
    WriteBytes(dir.Path("write.py"), script);
    ASSERT_EQ(
        std::system(("/usr/bin/python3 '" + dir.Path("write.py").string() + "' '" + folder + "'").c_str()),
        0);
    for (int seed = 1; seed <= 6; ++seed) {
        const std::string name = "pil" + std::to_string(seed) + ".tif";
        SCOPED_TRACE(name);
        const std::string rgba = ReadBytes(dir.Path(name + ".rgba"));
        std::string rgb, alpha;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            rgb += rgba.substr(i, 3);
            alpha += rgba[i + 3];
        }
        wxImage loaded;
        ASSERT_TRUE(VOQ::LoadPicture(P(name), wxBITMAP_TYPE_INVALID, &loaded, "[test]"));
        EXPECT_EQ(Rgb(loaded), rgb);
        EXPECT_EQ(Alpha(loaded), alpha);
    }
}

TEST_F(PictureSamplesTest, TiffColourBesideAssociatedAlphaIsDividedBack)
{
    // Colour stored multiplied by its alpha opened as stored, darkened:
    // (128, 0, 0) at alpha 128 stayed (128, 0, 0) where Pillow and
    // ImageMagick give (255, 0, 0). Divided back: colour × 255 / alpha,
    // rounded (both of them round down: 127 for 50 at alpha 100), at most
    // 255, 0 at alpha 0 (ImageMagick gives white); at 16 bits a sample
    // before the colour is narrowed to 8: 100 at alpha 200 of 65535 is
    // 128, where the narrowed 0 at alpha 1 gave 0.
    const std::vector<unsigned> pixels = {128, 0, 0, 128, 0, 0, 255, 255, 10, 20, 30, 0, 50, 100, 7, 100};
    const std::string rgb("\xff\0\0\0\0\xff\0\0\0\x80\xff\x12", 12), alpha("\x80\xff\0\x64", 4);
    std::vector<unsigned> wide;
    for (unsigned v : pixels) wide.push_back(v * 257);
    wide.insert(wide.end(), {100, 0, 0, 200});
    // Planes apart in tiles libtiff's RGBA interface does not read at all.
    const std::pair<uint16_t, bool> layouts[] = {
        {PLANARCONFIG_CONTIG, false}, {PLANARCONFIG_CONTIG, true}, {PLANARCONFIG_SEPARATE, false}};
    for (uint16_t bits : {8, 16})
        for (const auto& [planar, tiled] : layouts) {
            const std::string name = "associated" + std::to_string(bits) +
                                     (planar == PLANARCONFIG_CONTIG ? "-contig" : "-separate") +
                                     (tiled ? "-tile" : "-strips") + ".tif";
            const std::string tiff =
                AlphaTiff(3, bits, EXTRASAMPLE_ASSOCALPHA, planar, tiled, bits == 8 ? pixels : wide);
            const std::string wantRgb = bits == 8 ? rgb : rgb + std::string("\x80\0\0", 3);
            const std::string wantAlpha = bits == 8 ? alpha : alpha + "\x01";
            ExpectRead(dir, name, tiff, wantRgb, wantAlpha.c_str(), wantAlpha.size());
            ExpectTexture(dir, name, wantRgb, wantAlpha);
        }
    // Grey beside associated alpha alike: 100 at alpha 128 is 199 (the
    // reader drops the alpha of 16-bit grey, and so any to divide by).
    ExpectRead(dir, "grey-associated.tif",
               AlphaTiff(1, 8, EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_CONTIG, false, {100, 128, 60, 255}),
               Grey({199, 60}), "\x80\xff", 2);
    // Whatever handlers are installed, once only.
    wxImage::CleanUpHandlers();
    wxInitAllImageHandlers();
    wxImage loaded;
    CFltImg img;
    EXPECT_TRUE(
        VOQ::LoadPicture(P("associated16-separate-strips.tif"), wxBITMAP_TYPE_INVALID, &loaded, "[test]"));
    EXPECT_TRUE(img.Open(P("associated8-contig-strips.tif")));
    VOQ::InitImageHandlers();
    EXPECT_EQ(Rgb(loaded), rgb + std::string("\x80\0\0", 3));
    EXPECT_EQ(Alpha(loaded), alpha + "\x01");
    EXPECT_EQ(Rgb(*img.GetwxImage()), rgb);
}

namespace {

// A TGA of one row of pixels of 16 bits (image type 2, 10 run-length
// coded), or of 8-bit indices into a colour map of 16 bits an entry (1, 9),
// with the descriptor given, its data as stored.
std::string Tga16(int type, int descriptor, unsigned w, const std::string& map, const std::string& data)
{
    const bool mapped = (type & 7) == 1;
    const std::string le[] = {{static_cast<char>(w), 0}, {static_cast<char>(map.size() / 2), 0}};
    return std::string{0, static_cast<char>(mapped), static_cast<char>(type), 0, 0} + le[1] +
           std::string{static_cast<char>(mapped ? 16 : 0), 0, 0, 0, 0} + le[0] + std::string{1, 0} +
           std::string{static_cast<char>(mapped ? 8 : 16), static_cast<char>(descriptor)} + map + data;
}

} // namespace

TEST_F(PictureSamplesTest, TgaAttributeBitOfSixteenBitPixelsIsAlphaOnlyWhenDeclared)
{
    // The GUI library's reader took the top bit of a 16-bit pixel for alpha
    // inverted, a set bit transparent, whatever the descriptor said: red
    // 0xfc00 opened at alpha 0, green 0x03e0 at 255. With no alpha bits
    // declared the bit is none (Pillow and ImageMagick show both opaque);
    // with one (or more) a set bit is opaque, a clear one transparent (as
    // ImageMagick reads it; Pillow shows both opaque).
    const std::string red("\x00\xfc", 2), green("\xe0\x03", 2);
    const std::string redGreen("\xff\0\0\0\xff\0", 6), greenRed("\0\xff\0\xff\0\0", 6);
    const std::string map = red + green, indices("\0\1", 2);
    struct Case {
        const char* name;
        std::string bytes;
        std::string rgb;
        std::string alpha; // empty: none
    };
    const Case cases[] = {
        {"none.tga", Tga16(2, 0x00, 2, "", red + green), redGreen, ""},
        {"one.tga", Tga16(2, 0x01, 2, "", red + green), redGreen, std::string("\xff\0", 2)},
        {"eight.tga", Tga16(2, 0x08, 2, "", red + green), redGreen, std::string("\xff\0", 2)},
        // Run-length coded: a run of two red, a raw green.
        {"rle-none.tga", Tga16(10, 0x00, 3, "", "\x81" + red + '\0' + green),
         std::string("\xff\0\0", 3) + redGreen, ""},
        {"rle-one.tga", Tga16(10, 0x01, 3, "", "\x81" + red + '\0' + green),
         std::string("\xff\0\0", 3) + redGreen, std::string("\xff\xff\0", 3)},
        // Right to left, top down, with an image origin.
        {"mirrored-one.tga", Tga16(2, 0x31, 2, "", red + green), greenRed, std::string("\0\xff", 2)},
        // A colour map of 16 bits an entry, whose bit the reader took
        // alike: opaque whatever the descriptor says, as both show it.
        {"map-none.tga", Tga16(1, 0x00, 2, map, indices), redGreen, ""},
        {"map-one.tga", Tga16(1, 0x01, 2, map, indices), redGreen, ""},
        {"rle-map-one.tga", Tga16(9, 0x01, 2, map, "\x01" + indices), redGreen, ""},
    };
    for (const Case& c : cases) {
        ExpectRead(dir, c.name, c.bytes, c.rgb, c.alpha.c_str(), c.alpha.size(), wxBITMAP_TYPE_TGA);
        ExpectTexture(dir, c.name, c.rgb, c.alpha);
    }
}

namespace {

// A TIFF of 16 bits a sample, RGBA of 3 × 2 pixels a page, a page for each
// entry: its orientation tag, its alpha's kind, and the alpha of all its
// pixels (each pixel's colour its own, multiplied by that alpha where the
// kind says associated).
struct SAlphaPage {
    uint16_t orientation;
    uint16_t kind;
    uint16_t alpha;
};
std::string AlphaPages16(const std::vector<SAlphaPage>& pages)
{
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("voq_samples_pages_" + std::to_string(getpid()) + ".tif");
    TIFF* t = TIFFOpen(p.string().c_str(), "w");
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return {};
    unsigned first = 0; // the page's first pixel, counting all pages
    for (const SAlphaPage& page : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 3u);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2u);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ORIENTATION, page.orientation);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
        const uint16_t kinds[] = {page.kind};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, kinds);
        for (uint32_t y = 0; y < 2; ++y) {
            uint16_t row[12];
            for (uint32_t x = 0; x < 3; ++x) {
                const unsigned i = first + y * 3 + x;
                const unsigned c[3] = {i * 20 * 257, (250 - i * 20) * 257, (i % 2) * 65535};
                for (int s = 0; s < 3; ++s)
                    row[x * 4 + s] = static_cast<uint16_t>(
                        page.kind == EXTRASAMPLE_ASSOCALPHA ? (c[s] * page.alpha + 32767) / 65535 : c[s]);
                row[x * 4 + 3] = page.alpha;
            }
            EXPECT_GE(TIFFWriteScanline(t, row, y, 0), 0);
        }
        TIFFWriteDirectory(t);
        first += 6;
    }
    TIFFClose(t);
    const std::string file = ReadBytes(p);
    std::filesystem::remove(p);
    return file;
}

} // namespace

TEST_F(PictureSamplesTest, TiffSixteenBitAssociatedAlphaKeepsOrientationAndPage)
{
    // The 16-bit division reads the page again with libtiff's own RGBA
    // reader, and takes its colour where its alpha matches the picture's:
    // an alpha alike everywhere matches however the pixels are placed, so
    // each orientation has to place them as the first read did, and the
    // page read again has to be the one asked for. Colour beside
    // associated alpha opens as the same colour beside unassociated alpha.
    const auto read = [this](const std::string& bytes, int index) {
        WriteBytes(dir.Path("pages.tif"), bytes);
        wxImage image;
        wxLogNull quiet;
        if (index < 0) {
            EXPECT_TRUE(VOQ::LoadPicture(dir.WPath("pages.tif"), wxBITMAP_TYPE_INVALID, &image, "[test]"));
        } else {
            EXPECT_TRUE(image.LoadFile(dir.WPath("pages.tif"), wxBITMAP_TYPE_TIFF, index));
        }
        return Rgb(image);
    };
    for (uint16_t orientation = ORIENTATION_TOPLEFT; orientation <= ORIENTATION_LEFTBOT; ++orientation)
        for (uint16_t alpha : {65535, 32768}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << ", alpha " << alpha);
            const std::string straight =
                read(AlphaPages16({{orientation, EXTRASAMPLE_UNASSALPHA, alpha}}), -1);
            EXPECT_EQ(read(AlphaPages16({{orientation, EXTRASAMPLE_ASSOCALPHA, alpha}}), -1), straight);
        }
    // Pages of either kind after one another, each divided as its own
    // kind says.
    const uint16_t kTop = ORIENTATION_TOPLEFT, kAssoc = EXTRASAMPLE_ASSOCALPHA,
                   kUnass = EXTRASAMPLE_UNASSALPHA;
    const std::string straight = AlphaPages16({{kTop, kUnass, 32768}, {kTop, kUnass, 32768}});
    const std::string mixed[] = {AlphaPages16({{kTop, kUnass, 32768}, {kTop, kAssoc, 32768}}),
                                 AlphaPages16({{kTop, kAssoc, 32768}, {kTop, kUnass, 32768}})};
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        for (const std::string& bytes : mixed) EXPECT_EQ(read(bytes, index), read(straight, index));
    }
}
