#include "voq/figure/detail/ImageCache.h"

#include <filesystem>

#include "voq/foundation/FileStream.h"

namespace VOQ {
namespace detail {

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
            if (img.LoadFile(wxString(path), wxBITMAP_TYPE_ANY) && img.IsOk()) {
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
