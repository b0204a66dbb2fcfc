// Fuzz target: CFltImg::Open of the GUI library's picture files, with the
// image handlers installed as the application installs them.
//
// Byte 0 picks the extension (its low four bits: bmp, png, jpg, gif, pcx,
// pnm, tif, tga, ico, cur, ani, iff, xpm, jpeg, tiff, and one that names no
// picture kind; bit 4 writes it in capitals, which must not matter); the
// rest is the file. Whatever the bytes, wxImage::GetImageCount of any kind
// returns, and so does Open: a refused file leaves
// the image as it was, and a picture that opens is one of the kind its
// extension names (the leading bytes agree), of at least one pixel and no
// more pixels than the file's bytes can plausibly make (PlausiblePictureBytes,
// with the allowances for plain PNG and GIF pictures and bilevel TIFF).
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/string.h>

#include "fuzz/support/FuzzUtil.h"
#include "voq/image/FltImg.h"
#include "voq/image/PictureFile.h"

namespace {

const char* const kExt[] = {"bmp", "png", "jpg", "gif", "pcx", "pnm",  "tif",  "tga",
                            "ico", "cur", "ani", "iff", "xpm", "jpeg", "tiff", "img"};

const std::filesystem::path& Folder()
{
    static const fuzz::STempFolder folder("picture");
    return folder.dir;
}

bool Starts(const std::uint8_t* d, size_t n, const char* magic, size_t m)
{
    return n >= m && std::memcmp(d, magic, m) == 0;
}

// Whether the leading bytes are those of the kind the extension names
// (TGA has no signature: any bytes may be one).
bool Agrees(const std::string& ext, const std::uint8_t* d, size_t n)
{
    if (ext == "bmp") return Starts(d, n, "BM", 2);
    if (ext == "png") return Starts(d, n, "\x89PNG\r\n\x1a\n", 8);
    if (ext == "jpg" || ext == "jpeg") return Starts(d, n, "\xff\xd8", 2);
    if (ext == "gif") return Starts(d, n, "GIF8", 4);
    if (ext == "pcx") return n > 0 && d[0] == 0x0a;
    if (ext == "pnm") return n > 1 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6';
    if (ext == "tif" || ext == "tiff") return Starts(d, n, "II", 2) || Starts(d, n, "MM", 2);
    if (ext == "ico") return Starts(d, n, "\0\0\1\0", 4);
    if (ext == "cur") return Starts(d, n, "\0\0\2\0", 4);
    if (ext == "ani") return Starts(d, n, "RIFF", 4);
    if (ext == "iff") return Starts(d, n, "FORM", 4);
    if (ext == "xpm") return Starts(d, n, "/* XPM */", 9);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const bool ready = [] {
        VOQ::InitImageHandlers();
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    std::string ext = kExt[data[0] & 0x0f];
    std::string name = ext;
    if (data[0] & 0x10)
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::uint8_t* file = data + 1;
    const size_t n = size - 1;
    const std::filesystem::path path = Folder() / ("in." + name);
    {
        std::ofstream os(path, std::ios::binary | std::ios::trunc);
        os.write(reinterpret_cast<const char*>(file), static_cast<std::streamsize>(n));
        FUZZ_CHECK(os.good());
    }

    const wxString wxPath = wxString::FromUTF8(path.string().c_str());
    int count = 0;
    {
        const wxLogNull quiet;
        count = wxImage::GetImageCount(wxPath, wxBITMAP_TYPE_ANY);
    }
    VOQ::CFltImg img(1, 1, 42.0f);
    const bool ok = img.Open(wxPath);
    if (!ok) {
        FUZZ_CHECK(img.Width() == 1 && img.Height() == 1 && img.Data()[0] == 42.0f);
        return 0;
    }
    FUZZ_CHECK(Agrees(ext, file, n));
    // An animated cursor's steps, counted by the walk its check made.
    FUZZ_CHECK(ext != "ani" || count >= 1);
    FUZZ_CHECK(img.Width() > 0 && img.Height() > 0);
    const uint64_t pixels = static_cast<uint64_t>(img.Width()) * static_cast<uint64_t>(img.Height());
    // Plain PNG rows pack up to 8 pixels a byte and inflate to at most 2048
    // bytes for each byte of the file; a GIF's 12-bit codes give up to 4096
    // pixels each; a bilevel TIFF's fax coding a row for each bit.
    const uint64_t bytes = static_cast<uint64_t>(n);
    FUZZ_CHECK(pixels * 4 <= VOQ::PlausiblePictureBytes(bytes) ||
               (ext == "png" && pixels <= bytes * 2048 * 8) ||
               (ext == "gif" && pixels <= bytes * 8 / 12 * 4096) ||
               ((ext == "tif" || ext == "tiff") && pixels <= uint64_t{8192} * 8192 &&
                (static_cast<uint64_t>(img.Height()) <= bytes * 8 || pixels <= bytes * 2048 * 8)));
    return 0;
}
