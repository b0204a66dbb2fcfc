// CFltImg files by extension: Zr3 kinds, text, 16-bit TIFF read back with
// libtiff, and pictures through the GUI library's handlers (no display
// needed).
#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <tiffio.h>
#include <unistd.h>
#include <vector>
#include <wx/image.h>
#include <wx/log.h>

#include "ImageTestUtil.h"
#include "support/SaveFailure.h"
#include "voq/foundation/Color.h"
#include "voq/image/FltImg.h"

using namespace imgtest;
using VOQ::CFltImg;
using VOQ::CImg2D;

namespace {

class FltImgFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VOQ::SColorTable::Initialize();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    }
    TempDir dir;
    wxString P(const std::string& name) const { return wxString(dir.WPath(name)); }
    std::string N(const std::string& name) const { return dir.Path(name).string(); }
};

CFltImg Ramp(int w, int h, float scale = 1.f, float offset = 0.f)
{
    CFltImg img(w, h);
    for (int i = 0; i < w * h; ++i) img.Data()[i] = i * scale + offset;
    img.FloatDataChanged();
    return img;
}

// Writes a one-strip 16-bit TIFF of the given samples per pixel.
void WriteTiff(const std::string& path, int w, int h, int spp, int sampleFormat,
               const std::vector<uint16_t>& v, int bits = 16)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(spp));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(sampleFormat));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 static_cast<uint16_t>(spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
    const size_t rowBytes = static_cast<size_t>(w) * spp * bits / 8;
    std::vector<unsigned char> row(rowBytes);
    for (int y = 0; y < h; ++y) {
        std::memcpy(row.data(), reinterpret_cast<const unsigned char*>(v.data()) + y * rowBytes, rowBytes);
        TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
}

// Writes a 16-bit grey TIFF of w × h samples (row after row) as other tools
// do: without a SampleFormat tag when sampleFormat is 0, in tiles of
// tile × tile samples when tile is not 0, deflated when asked (or coded as
// compression says).
void WriteGrey16(const std::string& path, int w, int h, int sampleFormat, int tile,
                 const std::vector<uint16_t>& v, bool deflate = false,
                 uint16_t compression = COMPRESSION_NONE)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(16));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_MINISBLACK));
    if (sampleFormat != 0) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(sampleFormat));
    if (deflate) compression = COMPRESSION_ADOBE_DEFLATE;
    if (compression != COMPRESSION_NONE) TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (tile == 0) {
        std::vector<uint16_t> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            std::copy(v.begin() + y * w, v.begin() + (y + 1) * w, row.begin());
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0), 1);
        }
    } else {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(tile));
        TIFFSetField(t, TIFFTAG_TILELENGTH, static_cast<uint32_t>(tile));
        std::vector<uint16_t> buf(static_cast<size_t>(tile) * tile);
        for (int y0 = 0; y0 < h; y0 += tile)
            for (int x0 = 0; x0 < w; x0 += tile) {
                std::fill(buf.begin(), buf.end(), uint16_t{0xdead});
                for (int y = y0; y < std::min(h, y0 + tile); ++y)
                    for (int x = x0; x < std::min(w, x0 + tile); ++x)
                        buf[static_cast<size_t>((y - y0) * tile + x - x0)] =
                            v[static_cast<size_t>(y * w + x)];
                ASSERT_GE(
                    TIFFWriteTile(t, buf.data(), static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), 0, 0),
                    0);
            }
    }
    TIFFClose(t);
}

} // namespace

TEST_F(FltImgFileTest, Zr3KindsConvertLikeImgCopy)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CFltImg img(4, 1);
    const float v[4] = {1.9f, -1.9f, 300.f, nan};
    for (int i = 0; i < 4; ++i) img.Data()[i] = v[i];
    ASSERT_TRUE(img.Save(P("a.s16")));
    CImg2D<short> s;
    ASSERT_TRUE(s.Open(dir.WPath("a.s16").c_str()));
    EXPECT_EQ(std::vector<short>(s.Ptr(), s.Ptr() + 4), (std::vector<short>{1, -1, 300, 0}));
    ASSERT_TRUE(img.Save(P("a.U8"))); // letter case does not matter
    CImg2D<unsigned char> u;
    ASSERT_TRUE(u.Open(dir.WPath("a.U8").c_str()));
    EXPECT_EQ(std::vector<int>(u.Ptr(), u.Ptr() + 4), (std::vector<int>{1, 0, 255, 0}));
    EXPECT_EQ(u.Header().elemSize, 1);

    // Every kind round-trips small integers.
    const CFltImg ramp = Ramp(3, 2, 1.f, 1.f);
    for (const char* ext : {"u8", "s8", "u16", "s16", "u32", "s32", "dbl", "flt"}) {
        SCOPED_TRACE(ext);
        CFltImg a(ramp);
        ASSERT_TRUE(a.Save(P(std::string("r.") + ext)));
        CFltImg b;
        ASSERT_TRUE(b.Open(P(std::string("r.") + ext)));
        ASSERT_EQ(b.Width(), 3);
        ASSERT_EQ(b.Height(), 2);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(b.Data()[i], i + 1.f);
    }

    // A Zr3 load keeps user limits; the colour table becomes 0.
    CFltImg user(2, 2);
    user.SetDisplayMode(CFltImg::DisplayUser);
    user.SetDisplayLimit(-4.f, 4.f);
    user.SetColorTable(3);
    ASSERT_TRUE(user.Open(P("r.u16")));
    float mn, mx;
    ASSERT_TRUE(user.GetDisplayLimit(&mn, &mx));
    EXPECT_EQ(mn, -4.f);
    EXPECT_EQ(mx, 4.f);
    EXPECT_EQ(user.GetColorTable(), 0);

    CerrCapture cap;
    EXPECT_FALSE(img.Save(P("missing/dir/x.u8")));
    EXPECT_NE(cap.Text().find("[CImg2D::Save] Failed to save: "), std::string::npos);
    CFltImg keep = Ramp(2, 1);
    EXPECT_FALSE(keep.Open(P("nothing.s32")));
    EXPECT_EQ(keep.Width(), 2);
}

TEST_F(FltImgFileTest, TextAndUnsupportedExtensions)
{
    CFltImg img = Ramp(2, 2, 0.5f);
    ASSERT_TRUE(img.Save(P("m.asc")));
    EXPECT_EQ(ReadBytes(dir.Path("m.asc")), "0 0.5 \n1 1.5 \n");
    CFltImg back;
    {
        wxLogNull quiet;
        EXPECT_FALSE(back.Open(P("m.asc"))); // goes to the GUI library, which knows no text matrix
    }
    for (const char* name : {"x.gif", "x.sw", "x"}) {
        CerrCapture cap;
        EXPECT_FALSE(img.Save(P(name)));
        EXPECT_EQ(cap.Text(), "[CFltImg::Save] File extension not supported.\n");
    }
    CFltImg empty;
    EXPECT_FALSE(empty.Save(P("e.flt")));
}

TEST_F(FltImgFileTest, Tiff16WritesSignedGreySamples)
{
    CFltImg img(3, 2);
    const float v[6] = {-40000.f, -1.5f, 0.f, 1.9f, 32767.f, 70000.f};
    for (int i = 0; i < 6; ++i) img.Data()[i] = v[i];
    ASSERT_TRUE(img.Save(P("s.tiff")));

    TIFF* t = TIFFOpen(N("s.tiff").c_str(), "r");
    ASSERT_NE(t, nullptr);
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, planar = 0, format = 0, spp = 0, compression = 0, photometric = 9;
    EXPECT_TRUE(TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w));
    EXPECT_TRUE(TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h));
    EXPECT_TRUE(TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits));
    EXPECT_TRUE(TIFFGetField(t, TIFFTAG_PLANARCONFIG, &planar));
    EXPECT_TRUE(TIFFGetField(t, TIFFTAG_SAMPLEFORMAT, &format));
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    EXPECT_TRUE(TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric));
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
    EXPECT_EQ(format, SAMPLEFORMAT_INT);
    EXPECT_EQ(spp, 1);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    std::vector<int16_t> row(3);
    ASSERT_EQ(TIFFReadScanline(t, row.data(), 1, 0), 1);
    EXPECT_EQ(row, (std::vector<int16_t>{1, 32767, 32767}));
    ASSERT_EQ(TIFFReadScanline(t, row.data(), 0, 0), 1);
    EXPECT_EQ(row, (std::vector<int16_t>{-32768, -1, 0}));
    TIFFClose(t);

    CFltImg back;
    ASSERT_TRUE(back.Open(P("s.tiff")));
    EXPECT_EQ(back.Data()[0], -32768.f);
    EXPECT_EQ(back.Data()[5], 32767.f);
    EXPECT_EQ(back.GetColorTable(), 0);

    CerrCapture cap;
    EXPECT_FALSE(img.SaveTIFF16("/dev/full"));
    EXPECT_NE(cap.Text().find("[CFltImg::SaveTIFF16] Failed to save: /dev/full\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    EXPECT_FALSE(img.SaveTIFF16(N("no/dir/x.tiff").c_str()));
}

TEST_F(FltImgFileTest, Tiff16SampleFormatsTilesAndUtf8Paths)
{
    // Samples across the whole 16-bit range, in a picture whose tiles of
    // 16 × 16 leave partial ones at the right and the bottom.
    const int w = 37, h = 21;
    std::vector<uint16_t> v(static_cast<size_t>(w * h));
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint16_t>(i * 977 + (i % 3 == 0 ? 40000 : 5));
    struct Case {
        const char* name;
        int sampleFormat; // 0: no tag
        int tile;
        bool deflate;
    };
    const Case cases[] = {
        {"no-format.tif", 0, 0, false},
        {"unsigned.tiff", SAMPLEFORMAT_UINT, 0, false},
        {"signed.tif", SAMPLEFORMAT_INT, 0, false},
        {"tiled-unsigned.tif", 0, 16, false},
        {"tiled-signed.tiff", SAMPLEFORMAT_INT, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteGrey16(N(c.name), w, h, c.sampleFormat, c.tile, v, c.deflate);
        const bool isSigned = c.sampleFormat == SAMPLEFORMAT_INT;
        CFltImg img;
        CerrCapture cap;
        ASSERT_TRUE(img.Open(P(c.name))) << cap.Text();
        EXPECT_EQ(cap.Text(), "");
        ASSERT_EQ(img.Width(), w);
        ASSERT_EQ(img.Height(), h);
        int wrong = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            const float want =
                isSigned ? static_cast<float>(static_cast<int16_t>(v[i])) : static_cast<float>(v[i]);
            wrong += img.Data()[static_cast<int>(i)] != want;
        }
        EXPECT_EQ(wrong, 0);
        CFltImg direct;
        ASSERT_TRUE(direct.OpenTIFF16(N(c.name).c_str()));
        EXPECT_EQ(direct.Data()[w * h - 1], img.Data()[w * h - 1]);
    }

    // Tiles whose deflated data is damaged are refused with the reason,
    // never read as the GUI library's 8-bit values.
    WriteGrey16(N("damaged.tif"), w, h, 0, 16, v, true);
    std::string bytes = ReadBytes(dir.Path("damaged.tif"));
    for (size_t i = 8; i < 40; ++i) bytes[i] = '\xff'; // the first tile follows the 8-byte header
    WriteBytes(dir.Path("damaged.tif"), bytes);
    CFltImg img = Ramp(2, 2, 1.f, 7.f);
    {
        CerrCapture cap;
        EXPECT_FALSE(img.Open(P("damaged.tif")));
        EXPECT_EQ(cap.Text(), "[CFltImg::Open] Picture data error: " + N("damaged.tif") + "\n");
    }
    EXPECT_EQ(img.Width(), 2);
    EXPECT_EQ(img.Data()[0], 7.f);

    const std::string name = "bild-\xC3\xA4\xE2\x82\xAC.tiff"; // a-umlaut, euro sign
    const CFltImg ramp = Ramp(4, 3);
    CFltImg copy(ramp);
    ASSERT_TRUE(copy.Save(wxString::FromUTF8(dir.Path(name).string().c_str())));
    EXPECT_TRUE(std::filesystem::exists(dir.Path(name)));
    CFltImg back;
    ASSERT_TRUE(back.Open(wxString::FromUTF8(dir.Path(name).string().c_str())));
    EXPECT_EQ(back.Data()[11], 11.f);
}

TEST_F(FltImgFileTest, HostileTiffsFailWithTheImageUnchanged)
{
    // 16-bit RGB: not taken as grey; the GUI library's loader gets it.
    WriteTiff(N("rgb.tiff"), 2, 1, 3, SAMPLEFORMAT_UINT, {1, 2, 3, 4, 5, 6});
    CFltImg img = Ramp(2, 2, 1.f, 7.f);
    {
        wxLogNull quiet;
        EXPECT_FALSE(img.OpenTIFF16(N("rgb.tiff").c_str()));
    }
    EXPECT_EQ(img.Width(), 2);
    EXPECT_EQ(img.Data()[0], 7.f);

    // A header claiming a huge image in a tiny file, and a truncated file.
    WriteTiff(N("ok.tiff"), 64, 64, 1, SAMPLEFORMAT_INT, std::vector<uint16_t>(64 * 64, 3));
    std::string bytes = ReadBytes(dir.Path("ok.tiff"));
    WriteBytes(dir.Path("cut.tiff"), bytes.substr(0, bytes.size() / 3));
    std::string big = bytes;
    // Patch ImageWidth and ImageLength in the directory (little-endian "II" file).
    ASSERT_EQ(big.substr(0, 2), "II");
    const uint32_t ifd = GetU32(big, 4);
    const int entries = static_cast<unsigned char>(big[ifd]) | static_cast<unsigned char>(big[ifd + 1]) << 8;
    for (int e = 0; e < entries; ++e) {
        const size_t at = ifd + 2 + 12 * e;
        const int tag = static_cast<unsigned char>(big[at]) | static_cast<unsigned char>(big[at + 1]) << 8;
        if (tag == 256 || tag == 257) {
            const int type = static_cast<unsigned char>(big[at + 2]);
            if (type == 3) { // SHORT
                big[at + 8] = '\xFF';
                big[at + 9] = '\x7F';
            } else { // LONG
                big[at + 8] = big[at + 9] = big[at + 10] = '\xFF';
                big[at + 11] = '\x7F';
            }
        }
    }
    WriteBytes(dir.Path("big.tiff"), big);
    WriteBytes(dir.Path("junk.tiff"), "II*\0garbage");
    WriteBytes(dir.Path("empty.tiff"), "");
    for (const char* name : {"cut.tiff", "big.tiff", "junk.tiff", "empty.tiff"}) {
        SCOPED_TRACE(name);
        CerrCapture cap;
        wxLogNull quiet;
        EXPECT_FALSE(img.OpenTIFF16(N(name).c_str()));
        EXPECT_FALSE(img.Open(P(name)));
        EXPECT_EQ(img.Width(), 2);
        EXPECT_EQ(img.Data()[3], 10.f);
    }

    // A blank picture of 2048 × 2048 zstd coded samples in 512 × 512 tiles
    // makes a file of a few hundred bytes: its 16 MB of values are more
    // than such a file plausibly makes (tiles that share their data make
    // many times more of a file of that size).
    if (TIFFIsCODECConfigured(COMPRESSION_ZSTD)) {
        WriteGrey16(N("blank.tif"), 2048, 2048, 0, 512, std::vector<uint16_t>(2048 * 2048), false,
                    COMPRESSION_ZSTD);
        ASSERT_LT(std::filesystem::file_size(dir.Path("blank.tif")), 4096u);
        CerrCapture cap;
        wxLogNull quiet;
        EXPECT_FALSE(img.OpenTIFF16(N("blank.tif").c_str()));
        EXPECT_EQ(cap.Text(),
                  "[CFltImg::OpenTIFF16] Picture size implausible for the file: " + N("blank.tif") + "\n");
        EXPECT_EQ(img.Width(), 2);
    }
}

TEST_F(FltImgFileTest, PicturesThroughTheGuiLibrary)
{
    CFltImg img = Ramp(4, 2, 30.f);
    ASSERT_TRUE(img.Save(P("IMAGE.PNG")));
    CFltImg back;
    ASSERT_TRUE(back.Open(P("IMAGE.PNG")));
    EXPECT_EQ(back.GetDisplayMode(), CFltImg::DisplayUser);
    EXPECT_EQ(back.Width(), 4);
    EXPECT_EQ(back.Data()[0], 0.f);
    EXPECT_EQ(back.Data()[7], 255.f);

    // x.tif is the 8-bit display image; the 16-bit attempt fails silently.
    ASSERT_TRUE(img.Save(P("x.tif")));
    TIFF* t = TIFFOpen(N("x.tif").c_str(), "r");
    ASSERT_NE(t, nullptr);
    uint16_t bits = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    EXPECT_EQ(bits, 8);
    TIFFClose(t);
    CFltImg fromTif;
    ASSERT_TRUE(fromTif.Open(P("x.tif")));
    EXPECT_EQ(fromTif.GetDisplayMode(), CFltImg::DisplayUser);
    float mn, mx;
    ASSERT_TRUE(fromTif.GetDisplayLimit(&mn, &mx));
    EXPECT_EQ(mn, 0.f);
    EXPECT_EQ(mx, 255.f);
    EXPECT_EQ(fromTif.Data()[7], 255.f);

    // A picture with alpha is made opaque.
    wxImage alpha(2, 1);
    alpha.InitAlpha();
    alpha.SetAlpha(0, 0, 0);
    ASSERT_TRUE(alpha.SaveFile(P("a.png"), wxBITMAP_TYPE_PNG));
    CFltImg opaque;
    ASSERT_TRUE(opaque.Open(P("a.png")));
    ASSERT_TRUE(opaque.GetwxImage()->HasAlpha());
    EXPECT_EQ(opaque.GetwxImage()->GetAlpha(0, 0), 255);

    img.SetJPEGQuality(20);
    ASSERT_TRUE(img.Save(P("q.jpg")));
    EXPECT_EQ(img.GetwxImage()->GetOptionInt(wxIMAGE_OPTION_QUALITY), 20);
}

namespace {

// A picture that compresses to about its own size: no kind stays under a
// small file-size limit.
CFltImg Noise(int w, int h)
{
    std::mt19937 gen(7);
    CFltImg img(w, h);
    for (int i = 0; i < w * h; ++i) img.Data()[i] = static_cast<float>(gen() % 256);
    img.FloatDataChanged();
    return img;
}

// What a reader of the FIFO at path gets while save runs.
std::string ReadFifoDuring(const std::filesystem::path& path, const std::function<bool()>& save, bool* saved)
{
    std::string got;
    std::thread reader([&] { got = ReadBytes(path); });
    *saved = save();
    // A save that never opened the FIFO leaves the reader waiting for a
    // writer: one that opens and closes lets it end.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    reader.join();
    return got;
}

} // namespace

// Every writer family of CFltImg stopped half-way by the file-size limit: the
// GUI library's pictures (which report no failed write of their own), the
// 16-bit TIFF through libtiff, and a Zr3 kind. Each case has a folder of its
// own, so that anything a save leaves behind shows in the listing.
TEST_F(FltImgFileTest, SavesStoppedHalfWayKeepTheFileTheyReplace)
{
    const CFltImg noise = Noise(600, 400);
    const struct {
        const char* name;
        const char* who;
    } cases[] = {{"n.png", "[CFltImg::Save]"},
                 {"n.tif", "[CFltImg::Save]"},
                 {"n.tiff", "[CFltImg::SaveTIFF16]"},
                 {"n.u16", "[CImg2D::Save]"}};
    for (const auto& c : cases) {
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (existed ? " over a file" : " over none"));
            const std::filesystem::path folder = dir.Path(std::string(c.name) + (existed ? ".over" : ".new"));
            std::filesystem::create_directories(folder);
            const std::filesystem::path file = folder / c.name;
            if (existed) WriteBytes(file, "the old bytes");
            const std::set<std::string> before = voqtest::FolderNames(folder);
            CFltImg img(noise);
            CerrCapture cap;
            const bool saved =
                voqtest::WithFileSizeLimit(4096, [&] { return img.Save(wxString(file.wstring())); });
            EXPECT_FALSE(saved);
            EXPECT_NE(cap.Text().find(std::string(c.who) + " Failed to save: " + file.string() + "\n"),
                      std::string::npos)
                << cap.Text();
            EXPECT_EQ(voqtest::FolderNames(folder), before);
            if (existed) { EXPECT_EQ(ReadBytes(file), "the old bytes"); }
        }
    }
}

// A save that succeeds writes the bytes the GUI library writes to a file of
// that name itself, and a file it replaces keeps its permission bits; a
// FIFO and a device are written directly.
TEST_F(FltImgFileTest, SavesWriteTheBytesOfBeforeAndKeepTheMode)
{
    CFltImg img = Noise(60, 40);
    for (const char* name : {"p.png", "p.tif", "p.jpg", "p.tiff", "p.u16"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path folder = dir.Path(std::string(name) + ".d");
        std::filesystem::create_directories(folder / "ref");
        const std::filesystem::path file = folder / name;
        WriteBytes(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        ASSERT_TRUE(img.Save(wxString(file.wstring())));
        EXPECT_EQ(voqtest::FileMode(file), 0640u);
        EXPECT_EQ(voqtest::FolderNames(folder), (std::set<std::string>{name, "ref"}));
        const std::filesystem::path ref = folder / "ref" / name;
        const std::string ext = std::filesystem::path(name).extension().string();
        if (ext == ".tiff" || ext == ".u16")
            ASSERT_TRUE(img.Save(wxString(ref.wstring())));
        else
            ASSERT_TRUE(img.GetwxImage()->SaveFile(wxString(ref.wstring())));
        const std::string want = ReadBytes(ref);
        EXPECT_GT(want.size(), 100u);
        EXPECT_EQ(ReadBytes(file), want);

        // Through a link to a device: the link stays, the device is written.
        const std::filesystem::path null = folder / (std::string("null") + ext);
        std::filesystem::create_symlink("/dev/null", null);
        EXPECT_TRUE(img.Save(wxString(null.wstring())));
        EXPECT_TRUE(std::filesystem::is_symlink(null));

        // libtiff seeks in what it writes, which a FIFO cannot do.
        if (ext == ".tiff") continue;
        const std::filesystem::path fifo = folder / (std::string("fifo") + ext);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        bool saved = false;
        EXPECT_EQ(ReadFifoDuring(
                      fifo, [&] { return img.Save(wxString(fifo.wstring())); }, &saved),
                  want);
        EXPECT_TRUE(saved);
    }
}
