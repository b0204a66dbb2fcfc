#include "voq/image/SWFile.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>
#include <wx/filename.h>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/Token.h"
#include "voq/geometry3d/Cube.h"
#include "voq/image/FltImg.h"
#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/ImgMap.h"
#include "voq/imgwarp/ImgResize.h"
#include "voq/volume/ImgRaw3D.h"

namespace VOQ {

namespace {

constexpr int kTaps = 31;

// Filter taps times 65536: A in phase (symmetric), B quadrature (antisymmetric).
constexpr int kTapA[kTaps] = {258,   874,   1408, 1168,  52,    -1017, -905, 236,   532,   -1907, -6443,
                              -9356, -6631, 1995, 11728, 15988, 11728, 1995, -6631, -9356, -6443, -1907,
                              532,   236,   -905, -1017, 52,    1168,  1408, 874,   258};
constexpr int kTapB[kTaps] = {-225,  -259,   334,    1370,   1942,  1330,  101,   -110,  1553, 3503,  2513,
                              -3067, -10644, -14515, -10493, 0,     10493, 14515, 10644, 3067, -2513, -3503,
                              -1553, 110,    -101,   -1330,  -1942, -1370, -334,  259,   225};

struct SWHeader {
    int width = 0, height = 0, frames = 0, samples = 0, vectors = 0;
    bool rf = false;
    std::wstring dataPath;
};

bool ReadHeader(const wchar_t* path, SWHeader* hd)
{
    CToken tok;
    if (!tok.Open(path)) return false;
    const char* numbers[5] = {"RES_BUF_WIDTH", "RES_BUF_HEIGHT", "RES_BUF_FRAMES", "RES_RF_SAMPLES",
                              "RES_RF_VECTORS"};
    int* fields[5] = {&hd->width, &hd->height, &hd->frames, &hd->samples, &hd->vectors};
    for (int i = 0; i < 5; ++i) {
        const int row = tok.FindInColumn(0, numbers[i]);
        if (row < 0) return false;
        *fields[i] = tok.ToInt(row, 1);
    }
    const int nameRow = tok.FindInColumn(0, "RES_BIN_IM_FILENAME");
    if (nameRow < 0) return false;
    const std::string name = tok.GetTokensAfter(nameRow, 0);
    const int rfRow = tok.FindInColumn(0, "RES_BUF_RF");
    if (rfRow < 0) return false;
    hd->rf = wxString::FromUTF8(tok.GetToken(rfRow, 1)).CmpNoCase("true") == 0;

    // The name only names a file in the header's folder.
    const wxString wname = wxString::FromUTF8(name);
    if (wname.empty() || wname == "." || wname == ".." || name.find_first_of("/\\") != std::string::npos)
        return false;
    wxFileName fn{wxString(path)};
    fn.SetFullName(wname);
    hd->dataPath = fn.GetFullPath().ToStdWstring();

    return hd->width >= 1 && hd->height >= 1 && hd->frames >= 1 && hd->samples >= 1 && hd->vectors >= 1;
}

// The data file's length, or -1 (with raw's "Failed to open: " message).
// Only a regular file has a length to trust: a folder of that name reports
// the largest offset there is, which would let the header's sizes through.
int64_t DataLength(const std::wstring& path, const char* raw)
{
    std::string narrow;
    std::error_code ec;
    std::ifstream is;
    if (!WcharToUtf8(path, &narrow) || !std::filesystem::is_regular_file(narrow, ec) ||
        !OpenFileStream(is, path, std::ios::binary)) {
        OutWchar(std::cerr << raw << " Failed to open: ", path) << '\n';
        return -1;
    }
    is.seekg(0, std::ios::end);
    return static_cast<int64_t>(is.tellg());
}

// Checks the sizes that the reader will use: the image (and the intermediate
// image of RF data) within INT_MAX elements, enough samples for the filter
// window, and first + count frames within the data file. An RF image is
// resampled rather than read, so its size is tied to the data instead: a
// frame's image and its intermediate image may hold no more pixels than the
// frame has bytes, and a short data file cannot ask for a huge image.
// Reports and returns false otherwise: sizes the reader cannot hold under
// who, a data file missing or too short under raw, the raw reader that the
// frames would have gone through, as that reader reports them.
bool CheckSizes(const SWHeader& hd, int64_t firstFrame, int64_t frameCount, const char* who, const char* raw,
                int64_t* frameBytes)
{
    const int64_t area = static_cast<int64_t>(hd.width) * hd.height;
    // The area alone may reach 2^62; the frames multiply it only once it is known to be small.
    bool ok = area <= INT_MAX && area * frameCount <= INT_MAX;
    if (hd.rf) {
        if (hd.samples < kTaps) {
            OutWchar(std::cerr << who << " Fewer than 31 RF samples a vector: ", hd.dataPath) << '\n';
            return false;
        }
        *frameBytes = 2 * static_cast<int64_t>(hd.samples) * hd.vectors;
        ok = ok && static_cast<int64_t>(hd.samples) * hd.vectors <= INT_MAX &&
             static_cast<int64_t>(hd.vectors) * hd.height <= INT_MAX;
    } else {
        *frameBytes = area;
    }
    if (!ok) {
        OutWchar(std::cerr << who << " Image data error: ", hd.dataPath) << '\n';
        return false;
    }
    const int64_t length = DataLength(hd.dataPath, raw);
    if (length < 0) return false;
    // Frame counts and sizes are below 2^31 each, so the products stay in 64 bits.
    const bool fits =
        (firstFrame + frameCount) * *frameBytes <= length &&
        (!hd.rf || (area <= *frameBytes && static_cast<int64_t>(hd.vectors) * hd.height <= *frameBytes));
    if (!fits) {
        OutWchar(std::cerr << raw << " File length error: ", hd.dataPath) << '\n';
        return false;
    }
    return true;
}

// Demodulates one RF frame (vectors x samples) into out (vectors columns,
// height rows).
void Demodulate(const short* frame, int samples, int vectors, int height, float* out)
{
    float a[kTaps], b[kTaps];
    for (int k = 0; k < kTaps; ++k) {
        a[k] = static_cast<float>(kTapA[k]) / 65536.0f;
        b[k] = static_cast<float>(kTapB[k]) / 65536.0f;
    }
    const float step =
        height > 1 ? static_cast<float>(samples - kTaps) / static_cast<float>(height - 1) : 0.0f;
    for (int i = 0; i < height; ++i) {
        int s = static_cast<int>(static_cast<float>(i) * step + 0.5f);
        if (s > samples - kTaps) s = samples - kTaps; // rounding must not carry the window past the vector
        for (int j = 0; j < vectors; ++j) {
            const short* x = frame + static_cast<int64_t>(j) * samples + s;
            float I = 0.0f, Q = 0.0f;
            for (int k = 0; k < kTaps; ++k) {
                const float v = static_cast<float>(x[k]);
                I += a[k] * v;
                Q += b[k] * v;
            }
            Q = -Q;
            const float P = I * I + Q * Q;
            float value = 0.0f;
            if (P > 1.0f) {
                const float l = std::log(P);
                value = l * l;
            }
            out[static_cast<int64_t>(i) * vectors + j] = value;
        }
    }
}

// Reads bytes at a 64-bit offset.
bool ReadAt(std::ifstream& is, int64_t offset, void* dst, int64_t bytes)
{
    is.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    is.read(static_cast<char*>(dst), static_cast<std::streamsize>(bytes));
    return is.gcount() == static_cast<std::streamsize>(bytes);
}

} // namespace

bool CFltImg::OpenSW(const wchar_t* path)
{
    const char* who = "[CFltImg::OpenSW]";
    // The frame is read as the raw image reader would read it, and a
    // missing or short data file is reported in its words.
    const char* raw = "[ImgReadRaw]";
    SWHeader hd;
    if (!ReadHeader(path, &hd)) return false;
    const int64_t middle = hd.frames / 2;
    int64_t frameBytes = 0;
    if (!CheckSizes(hd, middle, 1, who, raw, &frameBytes)) return false;
    std::ifstream is;
    if (!OpenFileStream(is, hd.dataPath, std::ios::binary)) {
        OutWchar(std::cerr << raw << " Failed to open: ", hd.dataPath) << '\n';
        return false;
    }
    const int w = hd.width, h = hd.height;
    try {
        CImg2D<float> out(w, h);
        if (!hd.rf) {
            CImg2D<unsigned char> frame(w, h);
            if (!ReadAt(is, middle * frameBytes, frame.Ptr(), frameBytes)) {
                OutWchar(std::cerr << raw << " File length error: ", hd.dataPath) << '\n';
                return false;
            }
            ImgCopy<unsigned char, float>(frame.Ptr(), w, h, CRect<int>(0, 0, w, h), out.Ptr(), w, h,
                                          CRect<int>(0, 0, w, h));
        } else {
            CImg2D<short> frame(hd.samples, hd.vectors);
            if (!ReadAt(is, middle * frameBytes, frame.Ptr(), frameBytes)) {
                OutWchar(std::cerr << raw << " File length error: ", hd.dataPath) << '\n';
                return false;
            }
            CImg2D<float> inter(hd.vectors, h);
            Demodulate(frame.Ptr(), hd.samples, hd.vectors, h, inter.Ptr());
            ImgResize<float, float>(inter.Ptr(), hd.vectors, h, CRect<int>(0, 0, hd.vectors, h), out.Ptr(), w,
                                    h, CRect<int>(0, 0, w, h), 1);
        }
        Swap(out);
    } catch (const std::bad_alloc&) {
        std::cerr << who << " Insufficient memory.\n";
        return false;
    }
    return true;
}

bool ImgReadSW(const wchar_t* path, CImg3D<unsigned char>* vol)
{
    const char* who = "[ImgReadSW]";
    SWHeader hd;
    if (!ReadHeader(path, &hd)) return false;
    // Missing or short data files are reported by the raw reader of the
    // kind: the volume reader for 8-bit frames, the image reader for RF ones.
    const char* raw = hd.rf ? "[ImgReadRaw]" : "[ImgReadRaw3D]";
    int64_t frameBytes = 0;
    if (!CheckSizes(hd, 0, hd.frames, who, raw, &frameBytes)) {
        vol->Free();
        return false;
    }
    const int w = hd.width, h = hd.height, d = hd.frames;
    // Frames go into voxels of our own, handed over after the last one, so
    // running out of memory leaves vol as it was (spacings included).
    std::vector<unsigned char> out;
    try {
        out.resize(static_cast<size_t>(w) * h * d);
        if (!hd.rf) {
            if (!ImgReadRaw3D<unsigned char>(out.data(), w, h, d, CCube<int>(0, 0, 0, w, h, d),
                                             hd.dataPath.c_str(), 0)) {
                vol->Free();
                return false;
            }
            vol->Swap(out, w, h, d);
            return true;
        }
        std::ifstream is;
        if (!OpenFileStream(is, hd.dataPath, std::ios::binary)) {
            OutWchar(std::cerr << raw << " Failed to open: ", hd.dataPath) << '\n';
            vol->Free();
            return false;
        }
        CImg2D<short> frame(hd.samples, hd.vectors);
        CImg2D<float> inter(hd.vectors, h);
        CImg2D<unsigned char> bytes(hd.vectors, h);
        const CRect<int> interRect(0, 0, hd.vectors, h);
        for (int i = 0; i < d; ++i) {
            if (!ReadAt(is, i * frameBytes, frame.Ptr(), frameBytes)) {
                OutWchar(std::cerr << raw << " File length error: ", hd.dataPath) << '\n';
                vol->Free();
                return false;
            }
            Demodulate(frame.Ptr(), hd.samples, hd.vectors, h, inter.Ptr());
            ImgLinear<float, unsigned char>(inter.Ptr(), hd.vectors, h, interRect, bytes.Ptr(), hd.vectors, h,
                                            interRect, 0.0f, 400.0f, 0, 255);
            ImgResize<unsigned char, unsigned char>(bytes.Ptr(), hd.vectors, h, interRect,
                                                    out.data() + static_cast<int64_t>(i) * w * h, w, h,
                                                    CRect<int>(0, 0, w, h), 1);
        }
    } catch (const std::bad_alloc&) {
        std::cerr << who << " Insufficient memory.\n";
        return false;
    }
    vol->Swap(out, w, h, d);
    return true;
}

} // namespace VOQ
