// Image files and the display mapping on large images: 16-bit TIFF and Zr3
// open/save of 8000 x 8000 values, the display image at full size, drawing
// into 1000 x 1000, and the EPS document of a 4000 x 3000 RGB image.
//
// References: a plain read and write of the same bytes (the Zr3 goal is
// within 1.2 times of it) and, with -DVOQ_BENCH_REFERENCES=ON, OpenCV's
// imread(IMREAD_UNCHANGED) and imwrite of the same TIFF (goal: within 1.5
// times).
//
// Pictures of every kind the GUI library reads, made here by its writers
// from one photograph-like picture: BM_PictureOpen (CFltImg::Open, its
// check and the reader behind it), BM_TextureLoad (the figure layer's
// texture decoder of MTL materials) and, as their reference, BM_ToolkitRead
// (wxImage::LoadFile of the same file with the GUI library's own handlers).
// Goal: within 1.2 times of the reference.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/anidecod.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/quantize.h>
#include <wx/wfstream.h>

#include "bench/BenchGui.h"
#include "tests/support/HandTiff.h"
#include "voq/display/DispMgr.h"
#include "voq/display/SaveEPS.h"
#include "voq/figure/detail/ImageCache.h"
#include "voq/foundation/Color.h"
#include "voq/image/FltImg.h"
#include "voq/image/PictureFile.h"

#if VOQ_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#endif

namespace {

constexpr int kSide = 8000;

std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("voq_bench_" + std::to_string(getpid()) + "_" + name))
        .string();
}

// Values that fit 16 bits signed and unsigned, with some structure.
VOQ::CFltImg& Big()
{
    static VOQ::CFltImg img = [] {
        VOQ::CFltImg i(kSide, kSide);
        float* v = i.Data().Ptr();
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                v[static_cast<size_t>(y) * kSide + x] = static_cast<float>((x * 7 + y * 3) % 30000);
        i.FloatDataChanged();
        return i;
    }();
    return img;
}

struct Removed {
    std::string path;
    ~Removed() { std::remove(path.c_str()); }
};

void BM_Save(benchmark::State& state, const char* ext)
{
    VOQ::CFltImg& img = Big();
    Removed file{TempPath(std::string("save.") + ext)};
    for (auto _ : state)
        if (!img.Save(wxString::FromUTF8(file.path.c_str()))) state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(file.path));
}

void BM_Open(benchmark::State& state, const char* ext)
{
    Removed file{TempPath(std::string("open.") + ext)};
    Big().Save(wxString::FromUTF8(file.path.c_str()));
    VOQ::CFltImg img;
    for (auto _ : state)
        if (!img.Open(wxString::FromUTF8(file.path.c_str()))) state.SkipWithError("open failed");
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(file.path));
}

BENCHMARK_CAPTURE(BM_Save, tiff, "tiff")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, tiff, "tiff")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, u16, "u16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, u16, "u16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, flt, "flt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, flt, "flt")->Unit(benchmark::kMillisecond);

// One plain write and read of the bytes of an 8000 x 8000 image of the
// element size, the reference of the Zr3 goal.
void BM_PlainWrite(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(kSide) * kSide * static_cast<size_t>(state.range(0));
    std::vector<char> buf(bytes, 1);
    Removed file{TempPath("plain.bin")};
    for (auto _ : state) {
        std::ofstream os(file.path, std::ios::binary);
        os.write(buf.data(), static_cast<std::streamsize>(bytes));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PlainWrite)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(kSide) * kSide * static_cast<size_t>(state.range(0));
    Removed file{TempPath("plainr.bin")};
    {
        std::vector<char> buf(bytes, 1);
        std::ofstream os(file.path, std::ios::binary);
        os.write(buf.data(), static_cast<std::streamsize>(bytes));
    }
    for (auto _ : state) {
        std::vector<char> buf(bytes);
        std::ifstream is(file.path, std::ios::binary);
        is.read(buf.data(), static_cast<std::streamsize>(bytes));
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PlainRead)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

#if VOQ_HAVE_OPENCV
cv::Mat BigMat()
{
    VOQ::CFltImg& img = Big();
    cv::Mat m(kSide, kSide, CV_16SC1);
    const float* v = img.Data().Ptr();
    for (int i = 0; i < kSide * kSide; ++i) m.ptr<short>()[i] = static_cast<short>(v[i]);
    return m;
}

void BM_CvImwriteTiff(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat m = BigMat();
    Removed file{TempPath("cv.tiff")};
    // Uncompressed, as SaveTIFF16 writes.
    const std::vector<int> params{cv::IMWRITE_TIFF_COMPRESSION, 1};
    for (auto _ : state)
        if (!cv::imwrite(file.path, m, params)) state.SkipWithError("imwrite failed");
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(file.path));
}
BENCHMARK(BM_CvImwriteTiff)->Unit(benchmark::kMillisecond);

void BM_CvImreadTiff(benchmark::State& state)
{
    cv::setNumThreads(1);
    Removed file{TempPath("cvr.tiff")};
    Big().Save(wxString::FromUTF8(file.path.c_str())); // the same file our reader opens
    for (auto _ : state) {
        cv::Mat m = cv::imread(file.path, cv::IMREAD_UNCHANGED);
        if (m.empty()) state.SkipWithError("imread failed");
        benchmark::DoNotOptimize(m.data);
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(file.path));
}
BENCHMARK(BM_CvImreadTiff)->Unit(benchmark::kMillisecond);
#endif

void BM_FltToPII(benchmark::State& state)
{
    VOQ::SColorTable::Initialize();
    VOQ::CFltImg& img = Big();
    for (auto _ : state) {
        img.FloatDataChanged();
        if (!img.Flt_to_PII(nullptr)) state.SkipWithError("Flt_to_PII failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide) * kSide);
}
BENCHMARK(BM_FltToPII)->Unit(benchmark::kMillisecond);

void BM_Draw(benchmark::State& state)
{
    if (!bench::GuiReady()) {
        state.SkipWithError("no display");
        return;
    }
    VOQ::SColorTable::Initialize();
    VOQ::CFltImg& img = Big();
    wxBitmap target(1000, 1000, 24);
    wxMemoryDC dc(target);
    for (auto _ : state) {
        img.FloatDataChanged(); // a full rebuild of display and bitmap each time
        img.Draw(&dc, VOQ::CRect<int>(0, 0, 1000, 1000));
    }
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);

// SaveEPS of a 4000 x 3000 RGB image with an empty display manager.
void BM_EPS(benchmark::State& state)
{
    VOQ::SColorTable::Initialize();
    VOQ::CFltImg img(4000, 3000);
    float* v = img.Data().Ptr();
    for (int i = 0; i < 4000 * 3000; ++i) v[i] = static_cast<float>(i % 4001);
    img.SetColorTable(7);
    img.FloatDataChanged();
    VOQ::CDispMgr mgr;
    Removed file{TempPath("img.eps")};
    const std::wstring path = std::filesystem::path(file.path).wstring();
    for (auto _ : state)
        if (!VOQ::SaveEPS(path.c_str(), &img, &mgr)) state.SkipWithError("SaveEPS failed");
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(file.path));
}
BENCHMARK(BM_EPS)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- pictures

// A photograph-like picture: smooth shading, edges and fine noise, so that
// JPEG and the deflate of PNG and TIFF work as on real pictures. With
// levels > 0 each channel keeps that many values (a palette picture for
// GIF, PCX and XPM).
wxImage Photo(int w, int h, int levels = 0, unsigned seed = 1)
{
    wxImage img(w, h, false);
    unsigned char* p = img.GetData();
    unsigned r = seed * 2654435761u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            r = r * 1664525u + 1013904223u;
            const int noise = static_cast<int>(r >> 28) - 8;
            const int ring = ((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2)) / 4000 % 2 ? 40 : 0;
            int v[3] = {x * 255 / w + noise + ring, y * 255 / h + noise,
                        (x + y) * 255 / (w + h) - ring + noise};
            for (int c = 0; c < 3; ++c) {
                int q = v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c];
                if (levels > 0) q = q * levels / 256 * 255 / (levels - 1);
                p[c] = static_cast<unsigned char>(q);
            }
        }
    return img;
}

// The picture with a palette of its colours, as the GIF writer needs it.
wxImage Paletted(const wxImage& img)
{
    wxImage out;
    wxPalette* palette = nullptr;
    if (!wxQuantize::Quantize(img, out, &palette, 256, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE) ||
        palette == nullptr)
        return img;
    out.SetPalette(*palette); // the palette stays: one per picture written
    return out;
}

// The values of a decoded 1296 x 864 picture, as every picture opened
// turns into them: colour (0) and grey (1), where every pixel is looked at
// to tell that it has no colour.
void BM_PictureValues(benchmark::State& state)
{
    wxImage picture = Photo(1296, 864);
    if (state.range(0) == 1) picture = picture.ConvertToGreyscale();
    VOQ::SColorTable::Initialize();
    for (auto _ : state) {
        VOQ::CFltImg img;
        if (!img.SetwxImage(picture, false)) state.SkipWithError("SetwxImage failed");
        benchmark::DoNotOptimize(img.Data().Ptr());
    }
    state.SetItemsProcessed(state.iterations() * 1296 * 864);
}
BENCHMARK(BM_PictureValues)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct SPicture {
    const char* name; // family name, and the file's extension after the last '_'
    wxBitmapType type;
};

const SPicture kPictures[] = {
    {"jpg", wxBITMAP_TYPE_JPEG},     {"jpg_large", wxBITMAP_TYPE_JPEG}, {"png", wxBITMAP_TYPE_PNG},
    {"gif", wxBITMAP_TYPE_GIF},      {"gif_anim", wxBITMAP_TYPE_GIF},   {"bmp", wxBITMAP_TYPE_BMP},
    {"bmp_8bit", wxBITMAP_TYPE_BMP}, {"tif_lzw", wxBITMAP_TYPE_TIFF},   {"tif", wxBITMAP_TYPE_TIFF},
    {"pcx", wxBITMAP_TYPE_PCX},      {"pnm", wxBITMAP_TYPE_PNM},        {"tga", wxBITMAP_TYPE_TGA},
    {"xpm", wxBITMAP_TYPE_XPM},      {"ico", wxBITMAP_TYPE_ICO}};

std::string Ext(const std::string& name)
{
    const std::string e = name.substr(0, name.find('_'));
    return e;
}

// The GUI library's own handlers, or ours behind the checks.
void UseHandlers(bool checked)
{
    static int current = -1;
    if (current == static_cast<int>(checked)) return;
    wxImage::CleanUpHandlers();
    if (checked)
        VOQ::InitImageHandlers();
    else {
        wxImage::AddHandler(new wxBMPHandler); // the one the GUI library installs itself
        wxInitAllImageHandlers();
    }
    current = checked;
}

// The file of a picture family, written once by the GUI library's writer.
const std::string& PictureFile(const std::string& name)
{
    static std::vector<std::pair<std::string, std::string>> made;
    static std::vector<std::unique_ptr<Removed>> files;
    for (const auto& m : made)
        if (m.first == name) return m.second;
    UseHandlers(false);
    const std::string path = TempPath("picture_" + name + "." + Ext(name));
    wxImage img = name == "jpg_large"                                    ? Photo(2126, 1463)
                  : name == "xpm"                                        ? Photo(800, 600, 4)
                  : name == "ico"                                        ? Photo(256, 256)
                  : name == "gif_anim"                                   ? Photo(640, 480, 6)
                  : name == "gif" || name == "pcx" || name == "bmp_8bit" ? Photo(1296, 864, 6)
                                                                         : Photo(1296, 864);
    bool ok = false;
    if (name == "gif_anim") {
        wxImageArray frames;
        for (unsigned i = 0; i < 24; ++i) frames.Add(Paletted(Photo(640, 480, 6, i + 1)));
        wxFileOutputStream os(wxString::FromUTF8(path.c_str()));
        wxGIFHandler gif;
        ok = gif.SaveAnimation(frames, &os, false, 100);
    } else {
        if (name == "tif_lzw") img.SetOption(wxIMAGE_OPTION_COMPRESSION, 5);
        if (name == "tif") img.SetOption(wxIMAGE_OPTION_COMPRESSION, 1);
        if (name == "bmp_8bit") img.SetOption(wxIMAGE_OPTION_BMP_FORMAT, wxBMP_8BPP);
        if (name == "gif") img = Paletted(img);
        wxBitmapType type = wxBITMAP_TYPE_INVALID;
        for (const SPicture& p : kPictures)
            if (name == p.name) type = p.type;
        ok = img.SaveFile(wxString::FromUTF8(path.c_str()), type);
    }
    if (!ok) std::fprintf(stderr, "picture %s not written\n", name.c_str());
    files.push_back(std::unique_ptr<Removed>(new Removed{path}));
    made.emplace_back(name, path);
    return made.back().second;
}

void BM_ToolkitRead(benchmark::State& state, const SPicture& pic)
{
    const wxString path = wxString::FromUTF8(PictureFile(pic.name).c_str());
    UseHandlers(false);
    for (auto _ : state) {
        wxImage img;
        if (!img.LoadFile(path, pic.type)) state.SkipWithError("LoadFile failed");
        benchmark::DoNotOptimize(img.GetData());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path.ToStdString())));
}

void BM_PictureOpen(benchmark::State& state, const SPicture& pic)
{
    const wxString path = wxString::FromUTF8(PictureFile(pic.name).c_str());
    UseHandlers(true);
    VOQ::SColorTable::Initialize();
    for (auto _ : state) {
        VOQ::CFltImg img;
        if (!img.Open(path)) state.SkipWithError("Open failed");
        benchmark::DoNotOptimize(img.Data().Ptr());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path.ToStdString())));
}

// The check and the reader alone, without the conversion into values.
void BM_PictureLoad(benchmark::State& state, const SPicture& pic)
{
    const wxString path = wxString::FromUTF8(PictureFile(pic.name).c_str());
    UseHandlers(true);
    for (auto _ : state) {
        wxImage img;
        if (!VOQ::LoadPicture(path, pic.type, &img, "[bench]")) state.SkipWithError("LoadPicture failed");
        benchmark::DoNotOptimize(img.GetData());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path.ToStdString())));
}

// The texture decoder of MTL materials; it takes PNG, JPEG, BMP, GIF, TIFF
// and TGA.
void BM_TextureLoad(benchmark::State& state, const SPicture& pic)
{
    const std::string& file = PictureFile(pic.name);
    const std::wstring path = std::filesystem::path(file).wstring();
    UseHandlers(true);
    for (auto _ : state) {
        VOQ::detail::CImageCache cache;
        const wxImage img = cache.Load(path, VOQ::detail::kMaxTexturePixels);
        if (!img.IsOk()) state.SkipWithError("texture not decoded");
        benchmark::DoNotOptimize(img.GetData());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(file)));
}

// Hostile pictures of a few bytes, each refused: a fax page of 8192 x 7900
// pixels and a PackBits page of 8192 x 2000 whose 8 bytes of data end
// early (the files padded to the 1,000 bytes a whole blank page of their
// rows takes), 143 bytes of TIFF of 1600 samples a pixel, and a GIF frame
// of 16129 x 1 pixels with codes for one. Goal: each costs what its file
// holds, far below the picture it declares.
using hand_tiff::HandTiff;

struct SHostile {
    const char* name;
    std::string (*bytes)();
};

const SHostile kHostile[] = {
    {"fax_ends_early.tif", [] { return HandTiff(8192, 7900, 4, 1, 1, std::string(8, '\xff'), 1000); }},
    {"packbits_ends_early.tif",
     [] { return HandTiff(8192, 2000, 32773, 1, 1, std::string("\x81\0\x81\0\x81\0\x81\0", 8), 1000); }},
    {"samples_1600.tif", [] { return HandTiff(16658, 35, 0, 1600, 8, std::string(), 143); }},
    {"wide_frame.gif",
     [] {
         return std::string("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x01\x3f\1\0\0\2\2\x44\1\0;",
                            35);
     }},
};

void BM_HostilePicture(benchmark::State& state, const SHostile& h)
{
    const Removed file{TempPath(std::string("hostile_") + h.name)};
    {
        std::ofstream os(file.path, std::ios::binary);
        os << h.bytes();
    }
    const wxString path = wxString::FromUTF8(file.path.c_str());
    UseHandlers(true);
    wxLogNull quiet;
    for (auto _ : state) {
        wxImage img;
        std::ostringstream refusal;
        std::streambuf* was = std::cerr.rdbuf(refusal.rdbuf());
        const bool read = VOQ::LoadPicture(path, wxBITMAP_TYPE_INVALID, &img, "[bench]");
        std::cerr.rdbuf(was);
        if (read) state.SkipWithError("hostile picture read");
    }
}

const bool kHostileFamilies = [] {
    for (const SHostile& h : kHostile)
        benchmark::RegisterBenchmark((std::string("BM_HostilePicture/") + h.name).c_str(), BM_HostilePicture,
                                     h)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

// LoadPicture of the file, as often as the state asks, behind the checks;
// each load counts its pixels.
void LoadPictures(benchmark::State& state, const std::string& file, wxBitmapType type, int64_t pixels)
{
    const wxString path = wxString::FromUTF8(file.c_str());
    UseHandlers(true);
    for (auto _ : state) {
        wxImage img;
        if (!VOQ::LoadPicture(path, type, &img, "[bench]")) state.SkipWithError("LoadPicture failed");
        benchmark::DoNotOptimize(img.GetData());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

// A binary PGM of 1296 x 864 samples of two bytes, as scanners and cameras
// write them.
void BM_WidePnm(benchmark::State& state)
{
    const Removed file{TempPath("wide.pgm")};
    {
        std::ofstream os(file.path, std::ios::binary);
        os << "P5\n1296 864\n65535\n";
        for (int i = 0; i < 1296 * 864; ++i) {
            const unsigned v = static_cast<unsigned>(i * 37) & 0xffff;
            os.put(static_cast<char>(v >> 8)).put(static_cast<char>(v & 0xff));
        }
    }
    LoadPictures(state, file.path, wxBITMAP_TYPE_PNM, 1296 * 864);
}
BENCHMARK(BM_WidePnm)->Unit(benchmark::kMillisecond);

// PGMs of 1296 x 864 samples as other tools write them beside the GUI
// library's binary ones of maximum 255: text of maximum 255 (0), binary of
// maximum 100 (1); and, as damaged files hold them, text of maximum 100
// with a sample in 64 above it (2).
void BM_PnmSamples(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const Removed file{TempPath("samples.pgm")};
    {
        std::ofstream os(file.path, std::ios::binary);
        const unsigned maxval = kind == 0 ? 255 : 100;
        os << (kind == 1 ? "P5" : "P2") << "\n1296 864\n" << maxval << "\n";
        for (int i = 0; i < 1296 * 864; ++i) {
            unsigned v = static_cast<unsigned>(i * 37) % (maxval + 1);
            if (kind == 2 && i % 64 == 0) v = maxval + 1 + v;
            if (kind == 1)
                os.put(static_cast<char>(v));
            else
                os << v << (i % 1296 == 1295 ? '\n' : ' ');
        }
    }
    LoadPictures(state, file.path, wxBITMAP_TYPE_PNM, 1296 * 864);
}
BENCHMARK(BM_PnmSamples)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// An uncompressed TIFF of 1296 x 864 RGB pixels beside alpha of the kind
// (2 unassociated, 1 associated: colour stored multiplied by it), 8 or 16
// bits a sample, in strips of 64 rows.
std::string AlphaTiffFile(uint32_t kind, uint32_t bits)
{
    const uint32_t w = 1296, h = 864, rows = 64, strips = (h + rows - 1) / rows, pixel = bits / 2;
    auto le = [](uint32_t v, int n) {
        std::string b;
        for (int k = 0; k < n; ++k) b += static_cast<char>(v >> (8 * k));
        return b;
    };
    // The directory, then the bits a sample, the strips' offsets and
    // sizes, then the strips.
    const uint32_t entries = 11, dirAt = 8, bitsAt = dirAt + 2 + entries * 12 + 4;
    const uint32_t offsetsAt = bitsAt + 8, sizesAt = offsetsAt + 4 * strips, dataAt = sizesAt + 4 * strips;
    const uint32_t tags[][4] = {{256, 4, 1, w}, {257, 4, 1, h},    {258, 3, 4, bitsAt},
                                {259, 3, 1, 1}, {262, 3, 1, 2},    {273, 4, strips, offsetsAt},
                                {277, 3, 1, 4}, {278, 4, 1, rows}, {279, 4, strips, sizesAt},
                                {284, 3, 1, 1}, {338, 3, 1, kind}};
    std::string t = std::string("II*\0", 4) + le(dirAt, 4) + le(entries, 2);
    for (const auto& tag : tags) t += le(tag[0], 2) + le(tag[1], 2) + le(tag[2], 4) + le(tag[3], 4);
    t += le(0, 4) + le(bits, 2) + le(bits, 2) + le(bits, 2) + le(bits, 2);
    for (uint32_t s = 0; s < strips; ++s) t += le(dataAt + s * rows * w * pixel, 4);
    for (uint32_t s = 0; s < strips; ++s) t += le(std::min(rows, h - s * rows) * w * pixel, 4);
    const wxImage photo = Photo(static_cast<int>(w), static_cast<int>(h));
    for (uint32_t i = 0; i < w * h; ++i) {
        const uint32_t a = i % 256;
        for (int k = 0; k < 3; ++k) {
            const uint32_t c = photo.GetData()[3 * i + k];
            t += le(bits == 8 ? (kind == 1 ? c * a / 255 : c) : (kind == 1 ? c * a * 257 / 255 : c * 257),
                    pixel / 4);
        }
        t += le(bits == 8 ? a : a * 257, pixel / 4);
    }
    return t;
}

void BM_AlphaTiff(benchmark::State& state)
{
    const Removed file{TempPath("alpha.tif")};
    {
        std::ofstream os(file.path, std::ios::binary);
        os << AlphaTiffFile(2, 8);
    }
    LoadPictures(state, file.path, wxBITMAP_TYPE_TIFF, 1296 * 864);
}
BENCHMARK(BM_AlphaTiff)->Unit(benchmark::kMillisecond);

// The same beside associated alpha, 8 or 16 bits a sample, as image
// editors write pictures of colour stored multiplied by alpha.
void BM_AssociatedAlphaTiff(benchmark::State& state)
{
    const Removed file{TempPath("associated.tif")};
    {
        std::ofstream os(file.path, std::ios::binary);
        os << AlphaTiffFile(1, static_cast<uint32_t>(state.range(0)));
    }
    LoadPictures(state, file.path, wxBITMAP_TYPE_TIFF, 1296 * 864);
}
BENCHMARK(BM_AssociatedAlphaTiff)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// A TGA of 1296 x 864 pixels of 16 bits, the descriptor declaring no
// alpha bits (0) or one (1).
void BM_Tga16(benchmark::State& state)
{
    const uint32_t w = 1296, h = 864;
    const Removed file{TempPath("sixteen.tga")};
    {
        std::ofstream os(file.path, std::ios::binary);
        os << std::string{0, 0, 2} << std::string(9, '\0');
        os.put(static_cast<char>(w & 0xff)).put(static_cast<char>(w >> 8));
        os.put(static_cast<char>(h & 0xff)).put(static_cast<char>(h >> 8));
        os.put(16).put(static_cast<char>(state.range(0)));
        for (uint32_t i = 0; i < w * h; ++i) {
            const uint32_t v = (i * 2654435761u) >> 16;
            os.put(static_cast<char>(v & 0xff)).put(static_cast<char>(v >> 8));
        }
    }
    LoadPictures(state, file.path, wxBITMAP_TYPE_TGA, int64_t{w} * h);
}
BENCHMARK(BM_Tga16)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Families side by side per kind: the reference first.
const bool kPictureFamilies = [] {
    for (const SPicture& p : kPictures) {
        const std::string n = p.name;
        benchmark::RegisterBenchmark(("BM_ToolkitRead/" + n).c_str(), BM_ToolkitRead, p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_PictureOpen/" + n).c_str(), BM_PictureOpen, p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_PictureLoad/" + n).c_str(), BM_PictureLoad, p)
            ->Unit(benchmark::kMillisecond);
        const std::string e = Ext(n);
        if (e == "png" || e == "jpg" || e == "bmp" || e == "gif" || e == "tif" || e == "tga")
            benchmark::RegisterBenchmark(("BM_TextureLoad/" + n).c_str(), BM_TextureLoad, p)
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
