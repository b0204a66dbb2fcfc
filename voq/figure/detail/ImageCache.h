// The images that one read of a model or document file names (the texture
// images of MTL materials and of token file figures): each file decoded once
// and shared by every material or figure that names it, a wxImage copy
// sharing the pixels. A file that names one image on many lines, or many
// materials or figures naming one texture atlas, then costs one decode and
// one copy of the pixels instead of one a line.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <wx/image.h>

namespace VOQ {
namespace detail {

// Most pixels the texture images that one read names may decode to, all
// together: those of a figure token file, or of an OBJ model's material
// libraries (four textures of 4096 x 4096, some 200 MB of RGB bytes). The
// images of a document are held to it as its shape figures' solids are held
// to kMaxDocSolidPoints: a file of a few kilobytes may name images that
// decode to gigabytes, and an image file of a few bytes may declare them.
constexpr int64_t kMaxTexturePixels = int64_t{8192} * 8192;

// True when path names a plain file: a device or a pipe that a name from a
// file may lead to would never end, or never start. With key, *key receives
// a name of the file that is the same whatever way path spells it (its
// canonical path), so that "a.png" and "./a.png" are one file.
bool PlainFileKey(const std::wstring& path, std::string* key = nullptr);

class CImageCache {
public:
    // The image in the plain file at path, decoded the first time the file
    // is asked for, through whatever spelling of its path; later requests
    // give the same image, sharing its pixels. The types decoded are PNG,
    // JPEG, BMP, GIF, TIFF and TGA, told by the file's bytes (the handlers
    // of the GUI library must be installed, behind the picture files'
    // checks: the file goes to the reader of its type without CanRead). An empty image when the path is
    // no plain file, the file is of none of these types, its header declares
    // more than maxPixels pixels or decodes to more all the same (then
    // TooLarge() is true until the next Load), or it does not decode; none
    // of these is tried again. Messages of failed decodes are the GUI
    // library's own (a caller wanting none holds a wxLogNull); those of the
    // other refusals are the caller's.
    wxImage Load(const std::wstring& path, int64_t maxPixels);
    bool TooLarge() const { return m_tooLarge; }
    // Why the plain file the last Load decoded was not tried (it cannot be
    // opened, is of none of the types, its header is cut short, or the check
    // that stands before the GUI library's reader refused it: then that
    // check's reason); null when it was, or came from an earlier Load.
    const char* Refusal() const { return m_refused ? m_refusal.c_str() : nullptr; }
    // Files decoded (or tried) so far.
    int64_t Decodes() const { return m_decodes; }
    // Pixels of the images decoded so far.
    int64_t Pixels() const { return m_pixels; }

private:
    std::unordered_map<std::wstring, wxImage> m_byPath; // as spelled
    std::unordered_map<std::string, wxImage> m_byFile;  // by PlainFileKey
    int64_t m_decodes = 0;
    int64_t m_pixels = 0;
    bool m_tooLarge = false;
    bool m_refused = false;
    std::string m_refusal;
};

} // namespace detail
} // namespace VOQ
