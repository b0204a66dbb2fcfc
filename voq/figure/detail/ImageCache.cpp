#include "voq/figure/detail/ImageCache.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>
#include <wx/mstream.h>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/detail/PictureRules.h"

namespace VOQ {
namespace detail {

namespace {

// The types texture images come in (PNG, JPEG, BMP, GIF, TIFF and TGA),
// decoded by established libraries or by the GUI library's simpler decoders
// that hold malformed files. Other types the GUI library knows are not
// decoded: some of its decoders fall over on a malformed file (a PNM file
// whose maximum value is 0 divides by zero and ends the program).

// n bytes of the stream from pos on; false when it holds fewer.
bool ReadAt(wxInputStream& in, int64_t pos, unsigned char* buf, size_t n)
{
    if (pos < 0 || in.SeekI(pos) == wxInvalidOffset) return false;
    in.Read(buf, n);
    return in.LastRead() == n;
}

uint32_t Be16(const unsigned char* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t Le16(const unsigned char* p) { return (uint32_t{p[1]} << 8) | p[0]; }
uint32_t Be32(const unsigned char* p) { return (Be16(p) << 16) | Be16(p + 2); }
uint32_t Le32(const unsigned char* p) { return (Le16(p + 2) << 16) | Le16(p); }

// w x h, held to INT64_MAX (two 32-bit sizes may pass it).
int64_t Area(uint64_t w, uint64_t h)
{
    const uint64_t a = w * h;
    return a > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(a);
}

// The pixels a JPEG file declares in its first frame header; -1 when there
// is none before the image data. Segments are walked by their lengths.
int64_t JpegPixels(wxInputStream& in, int64_t size)
{
    unsigned char b[9];
    for (int64_t pos = 2; pos + 4 <= size;) {
        if (!ReadAt(in, pos, b, 4) || b[0] != 0xFF) return -1;
        const unsigned char m = b[1];
        if (m == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            if (!ReadAt(in, pos + 4, b, 5)) return -1;
            return Area(Be16(b + 1), Be16(b + 3));
        }
        if (m == 0xDA || m == 0xD9) return -1;
        pos += 2 + Be16(b + 2);
    }
    return -1;
}

// The pixels a GIF file's decoder allocates: its screen, or its frames
// together when they hold more (the decoder allocates each frame at its own
// size, which may pass the screen's, and the image decoded takes the first
// frame's); -1 when a frame's header is cut short, gives a width or a
// height of 0 (not both) or a starting code size other than 2 to 8, or a
// byte between blocks starts none. Blocks are
// walked by their lengths.
int64_t GifPixels(wxInputStream& in, const unsigned char* head, int64_t size)
{
    const int64_t screen = int64_t{Le16(head + 6)} * Le16(head + 8);
    int64_t frames = 0;
    unsigned char b[10];
    int64_t pos = 13 + static_cast<int64_t>(GifColourTableBytes(head[10]));
    // Skips the data sub-blocks from pos on, up to their ending empty one.
    auto skipBlocks = [&in, size](int64_t* p) {
        unsigned char n = 0;
        for (;;) {
            if (*p >= size || !ReadAt(in, *p, &n, 1)) return false;
            *p += 1 + n;
            if (n == 0) return true;
        }
    };
    while (pos < size && frames < int64_t{1} << 60) {
        if (!ReadAt(in, pos, b, 1)) return -1;
        if (b[0] == 0x21) { // extension: label, then sub-blocks
            pos += 2;
            if (!skipBlocks(&pos)) break;
        } else if (b[0] == 0x2C) { // image descriptor
            if (!ReadAt(in, pos, b, 10)) return -1;
            // A frame of no rows or no columns, but not both, has the decoder
            // write into a buffer of no bytes.
            if ((Le16(b + 5) == 0) != (Le16(b + 7) == 0)) return -1;
            frames += int64_t{Le16(b + 5)} * Le16(b + 7);
            pos += 10 + static_cast<int64_t>(GifColourTableBytes(b[9]));
            if (!ReadAt(in, pos, b, 1) || !GifCodeSizeSound(b[0])) return -1;
            ++pos;
            if (!skipBlocks(&pos)) break;
        } else if (b[0] == 0x3B) {
            break; // trailer
        } else {
            return -1;
        }
    }
    return frames > screen ? frames : screen;
}

// The pixels the first directory of a TIFF file declares; -1 when it does
// not say.
int64_t TiffPixels(wxInputStream& in, const unsigned char* head)
{
    const bool le = head[0] == 'I';
    auto u16 = [le](const unsigned char* p) { return le ? Le16(p) : Be16(p); };
    auto u32 = [le](const unsigned char* p) { return le ? Le32(p) : Be32(p); };
    unsigned char b[12];
    const int64_t dir = u32(head + 4);
    if (!ReadAt(in, dir, b, 2)) return -1;
    const uint32_t n = u16(b);
    int64_t w = -1, h = -1;
    for (uint32_t k = 0; k < n && (w < 0 || h < 0); ++k) {
        if (!ReadAt(in, dir + 2 + 12 * int64_t{k}, b, 12)) return -1;
        const uint32_t tag = u16(b), type = u16(b + 2);
        if ((tag != 256 && tag != 257) || (type != 3 && type != 4)) continue;
        (tag == 256 ? w : h) = type == 3 ? u16(b + 8) : u32(b + 8);
    }
    return w < 0 || h < 0 ? -1 : Area(w, h);
}

// The pixels an image file of the type declares in its header, which the
// GUI library's decoder allocates before it reads any pixel; -1 when the
// header is cut short, does not say, or is one the decoder cannot read
// safely.
int64_t DeclaredPixels(wxInputStream& in, wxBitmapType type)
{
    const wxFileOffset size = in.GetLength();
    // The header bytes each type's sizes need.
    const wxFileOffset need = type == wxBITMAP_TYPE_PNG   ? 24
                              : type == wxBITMAP_TYPE_BMP ? 26
                              : type == wxBITMAP_TYPE_TGA ? 18
                              : type == wxBITMAP_TYPE_GIF ? 13
                                                          : 8;
    unsigned char b[32] = {};
    if (size < need || !ReadAt(in, 0, b, static_cast<size_t>(need))) return -1;
    switch (type) {
    case wxBITMAP_TYPE_PNG: return Area(Be32(b + 16), Be32(b + 20));
    case wxBITMAP_TYPE_GIF: return GifPixels(in, b, size);
    case wxBITMAP_TYPE_TGA:
        return TgaColourMap(b) == ETgaColourMap::Sound ? int64_t{Le16(b + 12)} * Le16(b + 14) : -1;
    case wxBITMAP_TYPE_BMP: {
        // The core header of 12 bytes holds 16-bit sizes; a height below 0
        // stands for rows top down.
        if (Le32(b + 14) == 12) return int64_t{Le16(b + 18)} * Le16(b + 20);
        int64_t w = static_cast<int32_t>(Le32(b + 18)), h = static_cast<int32_t>(Le32(b + 22));
        w = w < 0 ? -w : w;
        h = h < 0 ? -h : h;
        // Bits a pixel and the coding: runs of 8 or 4 bits a pixel (codings
        // 1 and 2) are walked before the decoder writes them.
        unsigned char c[6];
        if (!ReadAt(in, 28, c, 6)) return -1;
        const uint32_t bits = Le16(c), coding = Le32(c + 2);
        if (coding == 1 || coding == 2) {
            const PictureReadAt read = [&in](uint64_t at, unsigned char* dst, size_t n) {
                return ReadAt(in, static_cast<int64_t>(at), dst, n);
            };
            if (bits != (coding == 1 ? 8u : 4u) ||
                !BmpRunsInside(read, static_cast<uint64_t>(size), Le32(b + 10), static_cast<uint64_t>(w),
                               static_cast<uint64_t>(h), coding == 2))
                return -1;
        }
        return Area(w, h);
    }
    case wxBITMAP_TYPE_JPEG: return JpegPixels(in, size);
    case wxBITMAP_TYPE_TIFF: return TiffPixels(in, b);
    default: return -1;
    }
}

const char* const kImplausible = "Picture size implausible for the file";

// Decodes a BMP file whose rows are run-length coded into *img with our own
// decoder, which the GUI library's gets wrong (see BmpRunsDecode): 1 when
// decoded, 0 when its picture is more than the file can plausibly make (as
// the check before the GUI library's reader refuses it), -1, with the
// stream where it was, when the file is no such BMP.
int DecodeBmpRuns(wxInputStream& in, wxImage* img)
{
    const PictureReadAt read = [&in](uint64_t at, unsigned char* dst, size_t n) {
        return ReadAt(in, static_cast<int64_t>(at), dst, n);
    };
    const wxFileOffset size = in.GetLength(), from = in.TellI();
    SBmpRuns runs;
    if (size <= 0 || !BmpRunsHeader(read, static_cast<uint64_t>(size), &runs)) {
        in.SeekI(from); // for the GUI library's decoder
        return -1;
    }
    // A few bytes may declare a huge picture of colour 0.
    if (runs.w > (1u << 30) || runs.h > (1u << 30) ||
        runs.w * runs.h * 4 > PictureBytesOfFile(static_cast<uint64_t>(size)))
        return 0;
    *img = wxImage(static_cast<int>(runs.w), static_cast<int>(runs.h), false);
    if (img->IsOk()) BmpRunsDecode(read, static_cast<uint64_t>(size), runs, img->GetData());
    return 1;
}

const char* const kNoTexture = "it is no PNG, JPEG, BMP, GIF, TIFF or TGA image";

// The texture type of a file by its leading bytes; a TGA file, which has no
// signature, by a colour-map type and an image type that TGA knows.
// wxBITMAP_TYPE_INVALID for none.
wxBitmapType TextureType(const std::vector<unsigned char>& bytes)
{
    auto is = [&bytes](const char* magic, size_t n) {
        return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
    };
    if (is("\x89PNG", 4)) return wxBITMAP_TYPE_PNG;
    if (is("\xff\xd8", 2)) return wxBITMAP_TYPE_JPEG;
    if (is("BM", 2)) return wxBITMAP_TYPE_BMP;
    if (is("GIF8", 4)) return wxBITMAP_TYPE_GIF;
    if (is("II*\0", 4) || is("MM\0*", 4)) return wxBITMAP_TYPE_TIFF;
    if (bytes.size() >= 18 && bytes[1] <= 1) {
        const unsigned type = bytes[2];
        if (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11)
            return wxBITMAP_TYPE_TGA;
    }
    return wxBITMAP_TYPE_INVALID;
}

// The whole file, in one read: the decoders and the header walks read a few
// bytes at a time, a system call each from an unbuffered file.
bool ReadFileBytes(const std::wstring& path, std::vector<unsigned char>* bytes)
{
    std::ifstream fs;
    if (!OpenFileStream(fs, path.c_str(), std::ios::binary)) return false;
    fs.seekg(0, std::ios::end);
    const std::streamoff size = fs.tellg();
    if (size < 0) return false;
    fs.seekg(0);
    try {
        bytes->resize(static_cast<size_t>(size));
    } catch (const std::exception&) {
        return false;
    }
    fs.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size));
    return fs.gcount() == size;
}

// Decodes the file at path as the type its bytes show, when its header
// declares at most maxPixels pixels (*tooLarge set otherwise, and when the
// image decoded holds more all the same); false when decoding fails, or,
// with *refusal saying why, when the file cannot be opened, is of none of
// the types, or its header is refused. The reader is the handler's own,
// without wxImage::LoadFile's CanRead before it: the check the picture
// files install before each reader is stricter than that, runs once, and
// leaves its reason in the image.
bool DecodeTexture(const std::wstring& path, int64_t maxPixels, wxImage* img, bool* tooLarge,
                   std::string* refusal)
{
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, &bytes)) {
        *refusal = "it cannot be opened";
        return false;
    }
    wxMemoryInputStream in(bytes.data(), bytes.size());
    const wxBitmapType t = TextureType(bytes);
    wxImageHandler* h = t == wxBITMAP_TYPE_INVALID ? nullptr : wxImage::FindHandler(t);
    if (h == nullptr) {
        *refusal = kNoTexture;
        return false;
    }
    const int64_t pixels = DeclaredPixels(in, t);
    if (pixels > maxPixels) *tooLarge = true;
    if (pixels < 0) *refusal = "its header is cut short or malformed";
    if (pixels < 0 || pixels > maxPixels || in.SeekI(0) == wxInvalidOffset) return false;
    wxImage loaded;
    loaded.SetOption(kPictureFaultOption, wxString()); // a refusal's reason is ours to say
    const int runs = t == wxBITMAP_TYPE_BMP ? DecodeBmpRuns(in, &loaded) : -1;
    if (runs == 0) {
        *refusal = kImplausible;
        return false;
    }
    if ((runs < 0 && !h->LoadFile(&loaded, in, true, -1)) || !loaded.IsOk()) {
        const wxString why = loaded.GetOption(kPictureFaultOption);
        if (!why.empty())
            *refusal = why.StartsWith("Not a") ? std::string(kNoTexture) : std::string(why.utf8_str());
        return false;
    }
    *img = loaded;
    if (int64_t{img->GetWidth()} * img->GetHeight() <= maxPixels) return true;
    *tooLarge = true;
    return false;
}

} // namespace

bool PlainFileKey(const std::wstring& path, std::string* key)
{
    std::string narrow;
    std::error_code ec;
    if (path.empty() || !WcharToUtf8(path, &narrow) || !std::filesystem::is_regular_file(narrow, ec))
        return false;
    if (key != nullptr) {
        const std::filesystem::path c = std::filesystem::canonical(narrow, ec);
        *key = ec ? narrow : c.string();
    }
    return true;
}

wxImage CImageCache::Load(const std::wstring& path, int64_t maxPixels)
{
    m_tooLarge = false;
    m_refused = false;
    const auto spelled = m_byPath.find(path);
    if (spelled != m_byPath.end()) return spelled->second;
    wxImage img;
    std::string key;
    if (PlainFileKey(path, &key)) {
        const auto known = m_byFile.find(key);
        if (known != m_byFile.end()) {
            img = known->second;
        } else {
            ++m_decodes;
            std::string refusal;
            if (DecodeTexture(path, maxPixels, &img, &m_tooLarge, &refusal)) {
                m_pixels += int64_t{img.GetWidth()} * img.GetHeight();
            } else {
                img = wxImage();
                m_refused = !refusal.empty();
                m_refusal = refusal;
            }
            m_byFile.emplace(key, img);
        }
    }
    m_byPath.emplace(path, img);
    return img;
}

} // namespace detail
} // namespace VOQ
