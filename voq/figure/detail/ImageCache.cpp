#include "voq/figure/detail/ImageCache.h"

#include <filesystem>
#include <wx/wfstream.h>

#include "voq/foundation/FileStream.h"

namespace VOQ {
namespace detail {

namespace {

// The types texture images come in, decoded by established libraries or
// by the GUI library's simpler decoders that hold malformed files. Other
// types the GUI library knows are not decoded: some of its decoders fall
// over on a malformed file (a PNM file whose maximum value is 0 divides by
// zero and ends the program).
const wxBitmapType kTextureTypes[] = {wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_BMP,
                                      wxBITMAP_TYPE_GIF, wxBITMAP_TYPE_TIFF, wxBITMAP_TYPE_TGA};

// Decodes the file at path as the first of those types that takes its
// bytes; false when none does or decoding fails.
bool DecodeTexture(const std::wstring& path, wxImage* img)
{
    wxFileInputStream in{wxString(path)};
    if (!in.IsOk()) return false;
    for (const wxBitmapType t : kTextureTypes) {
        wxImageHandler* h = wxImage::FindHandler(t);
        if (h != nullptr && h->CanRead(in)) return img->LoadFile(in, t) && img->IsOk();
    }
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

wxImage CImageCache::Load(const std::wstring& path)
{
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
            if (DecodeTexture(path, &img)) {
                m_pixels += int64_t{img.GetWidth()} * img.GetHeight();
            } else {
                img = wxImage();
            }
            m_byFile.emplace(key, img);
        }
    }
    m_byPath.emplace(path, img);
    return img;
}

} // namespace detail
} // namespace VOQ
