// CFltImg files by extension: Zr3 kinds, text matrices, sw recordings,
// 16-bit TIFF and the GUI library's picture formats.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <stdexcept>
#include <system_error>
#include <tiffio.h>
#include <unistd.h>
#include <vector>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/Records.h"
#include "voq/image/FltImg.h"
#include "voq/image/PictureFile.h"
#include "voq/image/RawFile.h"
#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/ImgFill.h"

namespace VOQ {

namespace {

// The kinds of file Open and Save tell apart by extension.
enum class EKind { U8, S8, U16, S16, U32, S32, Dbl, Flt, Asc, SW, Tif, Tiff, Picture, Other };

EKind KindOf(const wxString& path)
{
    const wxString ext = wxFileName(path).GetExt();
    static const struct {
        const char* ext;
        EKind kind;
    } table[] = {
        {"u8", EKind::U8},       {"s8", EKind::S8},       {"u16", EKind::U16},      {"s16", EKind::S16},
        {"u32", EKind::U32},     {"s32", EKind::S32},     {"dbl", EKind::Dbl},      {"flt", EKind::Flt},
        {"asc", EKind::Asc},     {"sw", EKind::SW},       {"tif", EKind::Tif},      {"tiff", EKind::Tiff},
        {"bmp", EKind::Picture}, {"ico", EKind::Picture}, {"jpeg", EKind::Picture}, {"jpg", EKind::Picture},
        {"pcx", EKind::Picture}, {"png", EKind::Picture}, {"pnm", EKind::Picture},  {"xpm", EKind::Picture}};
    for (const auto& e : table)
        if (ext.CmpNoCase(e.ext) == 0) return e.kind;
    return EKind::Other;
}

// The path for libtiff: UTF-8, whatever the C library's locale.
std::string Utf8Path(const wxString& path)
{
    const wxScopedCharBuffer b = path.utf8_str();
    return b.data() ? std::string(b.data(), b.length()) : std::string();
}

uint64_t FileBytes(const char* path)
{
    std::error_code ec;
    const uintmax_t n = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<uint64_t>(n);
}

} // namespace

// ---------------------------------------------------------------- Open

namespace {

// Reads a Zr3 file of element type T and converts it into *img.
template <class T> bool OpenZr3As(CFltImg* img, const wxString& path)
{
    CImg2D<T> file;
    if (!file.Open(path.wc_str())) return false;
    if (file.IsEmpty()) {
        OutWchar(std::cerr << "[CFltImg::Open] Image data error: ", path.wc_str()) << '\n';
        return false;
    }
    const int w = file.Width(), h = file.Height();
    try {
        img->Alloc(w, h);
    } catch (const std::exception&) {
        std::cerr << "[CFltImg::Open] Insufficient memory.\n";
        return false;
    }
    ImgCopy<T, float>(file.Ptr(), w, h, CRect<int>(0, 0, w, h), img->Data().Ptr(), w, h,
                      CRect<int>(0, 0, w, h));
    return true;
}

// What a read of a file as a single-channel 16-bit TIFF came to.
enum class ETiff16 {
    Other,  // another layout (or no TIFF): another reader may try
    Failed, // this layout, but its data cannot be read: *why says why
    Read,
};

// Converts n 16-bit samples, signed or unsigned, into floats.
void Samples16(const unsigned char* p, size_t n, bool isSigned, float* out)
{
    for (size_t i = 0; i < n; ++i, p += 2) {
        uint16_t u;
        std::memcpy(&u, p, 2);
        out[i] = isSigned ? static_cast<float>(static_cast<int16_t>(u)) : static_cast<float>(u);
    }
}

ETiff16 ReadTiff16(const char* path, std::vector<float>* values, int* pw, int* ph, const char** why)
{
    TIFF* tif = TIFFOpen(path, "r");
    if (tif == nullptr) {
        std::cerr << "[CFltImg::OpenTIFF16] Failed to open: " << path << '\n';
        return ETiff16::Other;
    }
    uint32_t width = 0, length = 0;
    uint16_t bits = 0, samples = 1, format = SAMPLEFORMAT_UINT;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    const bool tiled = TIFFIsTiled(tif) != 0;
    const tmsize_t scanline = TIFFScanlineSize(tif);

    // A header alone must never size a huge buffer: a line, or a band of
    // tiles, no larger than the file's bytes can plausibly make.
    const uint64_t lineLimit = PlausiblePictureBytes(FileBytes(path));
    // Integer samples only: signed where the file says so (as SaveTIFF16
    // writes them), else unsigned, the format's default.
    const bool accepted = width != 0 && length != 0 && bits == 16 && samples == 1 &&
                          (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT) && width <= INT_MAX &&
                          length <= INT_MAX && static_cast<uint64_t>(width) * length <= INT_MAX &&
                          scanline >= static_cast<tmsize_t>(2) * width &&
                          static_cast<uint64_t>(scanline) <= lineLimit;
    if (!accepted) {
        TIFFClose(tif);
        return ETiff16::Other;
    }
    // Nor the whole picture: compressed rows or tiles, or ones that share
    // their data, may make far more than the file's bytes.
    if (static_cast<uint64_t>(width) * length * sizeof(float) > lineLimit) {
        TIFFClose(tif);
        *why = "Picture size implausible for the file";
        return ETiff16::Failed;
    }
    const bool isSigned = format == SAMPLEFORMAT_INT;
    const int w = static_cast<int>(width), h = static_cast<int>(length);
    uint32_t tileW = 0, tileH = 0;
    tmsize_t tileBytes = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileW);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileH);
        tileBytes = TIFFTileSize(tif);
        if (tileW == 0 || tileH == 0 || tileBytes <= 0 || static_cast<uint64_t>(tileBytes) > lineLimit ||
            static_cast<uint64_t>(tileBytes) / (uint64_t{2} * tileW) < tileH ||
            static_cast<uint64_t>(width) * 2 * tileH > lineLimit) {
            TIFFClose(tif);
            *why = "Picture size implausible for the file";
            return ETiff16::Failed;
        }
    }
    try {
        // Room for what the file's bytes can hold uncompressed, so that a
        // plain file never reallocates; compressed data grows the values as
        // rows arrive.
        const uint64_t area = static_cast<uint64_t>(width) * length;
        values->reserve(static_cast<size_t>(std::min<uint64_t>(area, FileBytes(path) / 2 + w)));
        if (!tiled) {
            std::vector<unsigned char> line(static_cast<size_t>(scanline));
            std::vector<float> row(static_cast<size_t>(w));
            for (int y = 0; y < h; ++y) {
                if (TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) {
                    TIFFClose(tif);
                    *why = "Picture data error";
                    return ETiff16::Failed;
                }
                Samples16(line.data(), row.size(), isSigned, row.data());
                values->insert(values->end(), row.begin(), row.end());
            }
        } else {
            // A band of tiles at a time, each tile's rows clipped to the
            // picture.
            std::vector<unsigned char> tile(static_cast<size_t>(tileBytes));
            for (uint32_t y0 = 0; y0 < length; y0 += tileH) {
                const uint32_t rows = std::min(tileH, length - y0);
                const size_t bandAt = values->size();
                values->resize(bandAt + static_cast<size_t>(rows) * width);
                for (uint32_t x0 = 0; x0 < width; x0 += tileW) {
                    if (TIFFReadTile(tif, tile.data(), x0, y0, 0, 0) < 0) {
                        TIFFClose(tif);
                        *why = "Picture data error";
                        return ETiff16::Failed;
                    }
                    const uint32_t cols = std::min(tileW, width - x0);
                    for (uint32_t r = 0; r < rows; ++r)
                        Samples16(tile.data() + static_cast<size_t>(r) * tileW * 2, cols, isSigned,
                                  values->data() + bandAt + static_cast<size_t>(r) * width + x0);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        TIFFClose(tif);
        std::cerr << "[CFltImg::OpenTIFF16] Insufficient memory.\n";
        *why = nullptr;
        return ETiff16::Failed;
    }
    TIFFClose(tif);
    *pw = w;
    *ph = h;
    return ETiff16::Read;
}

} // namespace

bool CFltImg::Open(const wxString& path)
{
    wxImage picture;
    bool ok = false;
    bool direct = true; // values read straight, not through a picture
    switch (KindOf(path)) {
    case EKind::U8: ok = OpenZr3As<unsigned char>(this, path); break;
    case EKind::S8: ok = OpenZr3As<char>(this, path); break;
    case EKind::U16: ok = OpenZr3As<unsigned short>(this, path); break;
    case EKind::S16: ok = OpenZr3As<short>(this, path); break;
    case EKind::U32: ok = OpenZr3As<unsigned int>(this, path); break;
    case EKind::S32: ok = OpenZr3As<int>(this, path); break;
    case EKind::Dbl: ok = OpenZr3As<double>(this, path); break;
    case EKind::Flt: ok = m_data.Open(path.wc_str()); break;
    case EKind::SW: ok = OpenSW(path.wc_str()); break;
    case EKind::Tif:
    case EKind::Tiff: {
        // A file that no TIFF reader can take is refused once, with the
        // reason; libtiff's and the GUI library's own reports of a file
        // that is no 16-bit TIFF stay silent. The file is checked once for
        // both readers.
        CPictureFile file(path, wxBITMAP_TYPE_TIFF);
        if (!file.Fault().empty()) {
            OutWchar(std::cerr << "[CFltImg::Open] " << file.Fault() << ": ", path.wc_str()) << '\n';
            return false;
        }
        wxLogNull quiet;
        // A 16-bit grey file whose data cannot be read is refused: the GUI
        // library would make 8-bit values of it, or of what it could read.
        std::vector<float> values;
        int w = 0, h = 0;
        const char* why = nullptr;
        const ETiff16 tiff16 = ReadTiff16(Utf8Path(path).c_str(), &values, &w, &h, &why);
        if (tiff16 == ETiff16::Failed) {
            if (why != nullptr)
                OutWchar(std::cerr << "[CFltImg::Open] " << why << ": ", path.wc_str()) << '\n';
            return false;
        }
        ok = tiff16 == ETiff16::Read;
        if (ok) {
            Swap(values, w, h);
        } else {
            ok = file.Read(&picture);
            if (!ok) OutWchar(std::cerr << "[CFltImg::Open] " << file.Fault() << ": ", path.wc_str()) << '\n';
            direct = false;
        }
        break;
    }
    default:
        // The reader of the kind the name says, or for another name the one
        // its leading bytes show; never a reader that claims it by content.
        ok = LoadPicture(path, PictureTypeOfName(path), &picture, "[CFltImg::Open]");
        direct = false;
        break;
    }
    if (!ok) return false;

    MaskOffBlack();
    if (!direct) {
        m_display = picture;
        if (m_display.HasAlpha()) {
            const int w = m_display.GetWidth(), h = m_display.GetHeight();
            ImgAssign<unsigned char>(m_display.GetAlpha(), w, h, CRect<int>(0, 0, w, h), 255);
        }
        return PII_to_Flt();
    }
    m_colorTable = 0;
    m_ownTable.clear();
    RemoveTrueColor();
    MarkDataChanged();
    return true;
}

bool CFltImg::OpenTIFF16(const char* path)
{
    std::vector<float> values;
    int w = 0, h = 0;
    const char* why = nullptr;
    const ETiff16 r = ReadTiff16(path, &values, &w, &h, &why);
    if (r == ETiff16::Failed && why != nullptr)
        std::cerr << "[CFltImg::OpenTIFF16] " << why << ": " << path << '\n';
    if (r != ETiff16::Read) return false;
    Swap(values, w, h);
    return true;
}

// ---------------------------------------------------------------- Save

namespace {

// Writes the values converted to T as the Zr3 file of a CImg2D<T> of their
// size (default spacings, depth 1). The conversion runs through a small
// buffer, so no second image of the whole size is needed.
template <class T> bool SaveZr3As(const CImg2D<float>& data, const wxString& path)
{
    const int w = data.Width(), h = data.Height();
    const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    if (count * sizeof(T) > UINT32_MAX) {
        OutWchar(std::cerr << "[CFltImg::Save] Failed to save: ", path.wc_str()) << '\n';
        return false;
    }
    SImgHeader hd;
    hd.elemSize = static_cast<int32_t>(sizeof(T));
    hd.width = w;
    hd.height = h;
    hd.depth = 1;
    hd.dataSize = static_cast<uint32_t>(count * sizeof(T));
    constexpr int kChunk = 1 << 16;
    std::vector<T> buf;
    try {
        buf.resize(kChunk);
    } catch (const std::bad_alloc&) {
        OutWchar(std::cerr << "[CFltImg::Save] Failed to save: ", path.wc_str()) << '\n';
        return false;
    }
    COutFile os;
    if (!OpenFileStream(os, path.wc_str(), std::ios::binary)) {
        OutWchar(std::cerr << "[CImg2D::Save] Failed to save: ", path.wc_str()) << '\n';
        return false;
    }
    hd.Write(os);
    const float* src = data.Ptr();
    for (uint64_t at = 0; at < count && os; at += kChunk) {
        const int n = static_cast<int>(std::min<uint64_t>(kChunk, count - at));
        ImgCopy<float, T>(src + at, n, 1, CRect<int>(0, 0, n, 1), buf.data(), n, 1, CRect<int>(0, 0, n, 1));
        os.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(n) * sizeof(T));
    }
    return FinishFileWrite(os, path.wc_str(), "[CImg2D::Save]");
}

// The GUI library's picture writers neither report a write that fails nor
// keep the file they replace, so the picture is made in memory and the bytes
// saved as our own writers save theirs. The file name is handed on as a
// file save would, for the kinds that record it.
bool SavePicture(wxImage& img, const wxString& path)
{
    const char* const who = "[CFltImg::Save]";
    const wxString ext = wxFileName(path).GetExt().Lower();
    const wxImageHandler* handler = wxImage::FindHandler(ext, wxBITMAP_TYPE_ANY);
    if (handler == nullptr) {
        OutWchar(std::cerr << who << " Failed to save: ", path.wc_str()) << '\n';
        return false;
    }
    img.SetOption(wxIMAGE_OPTION_FILENAME, path);
    wxMemoryOutputStream mem;
    if (!img.SaveFile(mem, handler->GetType()) || !mem.IsOk()) {
        OutWchar(std::cerr << who << " Failed to save: ", path.wc_str()) << '\n';
        return false;
    }
    const wxStreamBuffer* bytes = mem.GetOutputStreamBuffer();
    COutFile os;
    if (!OpenFileStream(os, path.wc_str(), std::ios::binary)) {
        OutWchar(std::cerr << who << " Failed to save: ", path.wc_str()) << '\n';
        return false;
    }
    os.write(static_cast<const char*>(bytes->GetBufferStart()),
             static_cast<std::streamsize>(mem.GetLength()));
    return FinishFileWrite(os, path.wc_str(), who);
}

} // namespace

bool CFltImg::Save(const wxString& path)
{
    if (m_data.IsEmpty()) return false;
    const int w = m_data.Width(), h = m_data.Height();
    switch (KindOf(path)) {
    case EKind::U8: return SaveZr3As<unsigned char>(m_data, path);
    case EKind::S8: return SaveZr3As<char>(m_data, path);
    case EKind::U16: return SaveZr3As<unsigned short>(m_data, path);
    case EKind::S16: return SaveZr3As<short>(m_data, path);
    case EKind::U32: return SaveZr3As<unsigned int>(m_data, path);
    case EKind::S32: return SaveZr3As<int>(m_data, path);
    case EKind::Dbl: return SaveZr3As<double>(m_data, path);
    case EKind::Flt: return m_data.Save(path.wc_str());
    case EKind::Asc: return ImgSaveASCII<float>(m_data.Ptr(), w, h, CRect<int>(0, 0, w, h), path.wc_str());
    case EKind::Tiff: return SaveTIFF16(Utf8Path(path).c_str());
    case EKind::Tif:
    case EKind::Picture:
        if (!RefreshFullSize()) return false;
        return SavePicture(m_display, path);
    default: std::cerr << "[CFltImg::Save] File extension not supported.\n"; return false;
    }
}

bool CFltImg::SaveTIFF16(const char* path) const
{
    if (m_data.IsEmpty()) return false;
    auto fail = [path]() {
        std::cerr << "[CFltImg::SaveTIFF16] Failed to save: " << path << '\n';
        return false;
    };
    CFileSave save;
    if (!save.BeginUtf8(path)) return fail();
    // libtiff closes what it is given without saying whether the close
    // succeeded; it gets a second descriptor, and the last close is ours.
    const int fd = ::open(save.WritePath().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        save.Abandon(errno);
        return fail();
    }
    const int libFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // Named by the path the caller gave, so that libtiff's own messages do.
    TIFF* tif = libFd < 0 ? nullptr : TIFFFdOpen(libFd, path, "w");
    if (tif == nullptr) {
        const int err = errno;
        if (libFd >= 0) ::close(libFd);
        ::close(fd);
        save.Commit(false, err);
        return fail();
    }
    const int w = m_data.Width(), h = m_data.Height();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(16));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(SAMPLEFORMAT_INT));
    // Required of every baseline TIFF; readers other than libtiff refuse a
    // file without it.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_MINISBLACK));
    // Strips of about 256 KiB: left to itself libtiff writes one row a strip,
    // and many times slower.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(std::max(1, (256 * 1024) / (2 * w))));
    bool ok = true;
    int err = 0;
    try {
        std::vector<short> row(static_cast<size_t>(w));
        for (int y = 0; y < h && ok; ++y) {
            ImgCopy<float, short>(m_data.Ptr(), w, h, CRect<int>(0, y, w, y + 1), row.data(), w, 1,
                                  CRect<int>(0, 0, w, 1));
            errno = 0;
            ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) >= 0;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok) {
        errno = 0;
        ok = TIFFFlush(tif) == 1;
    }
    if (!ok) err = errno;
    TIFFClose(tif);
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!save.Commit(ok, err)) return fail();
    return true;
}

} // namespace VOQ
