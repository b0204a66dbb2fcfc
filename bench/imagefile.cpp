// Image files and the display mapping on large images: 16-bit TIFF and Zr3
// open/save of 8000 x 8000 values, the display image at full size, drawing
// into 1000 x 1000, and the EPS document of a 4000 x 3000 RGB image.
//
// References: a plain read and write of the same bytes (the Zr3 goal is
// within 1.2 times of it) and, with -DVOQ_BENCH_REFERENCES=ON, OpenCV's
// imread(IMREAD_UNCHANGED) and imwrite of the same TIFF (goal: within 1.5
// times).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "bench/BenchGui.h"
#include "voq/display/DispMgr.h"
#include "voq/display/SaveEPS.h"
#include "voq/foundation/Color.h"
#include "voq/image/FltImg.h"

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

} // namespace
