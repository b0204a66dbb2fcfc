#include "voq/figure/ObjReader.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <unordered_map>
#include <wx/string.h>

#include "voq/figure/detail/ImageCache.h"
#include "voq/figure/detail/ModelText.h"
#include "voq/foundation/FileStream.h"
#include "voq/foundation/detail/BigBuffer.h"

namespace VOQ {

namespace {

using detail::ParseFloat;
using detail::ParseInt;
using detail::STextSpan;

const SColor kWhite(255, 255, 255);

// A colour value 0..1 as a byte: times 255, held to 0..255 (NaN 0), then
// truncated.
unsigned char ColorByte(float v)
{
    const float x = v * 255.0f;
    if (!(x > 0.0f)) return 0;
    if (x >= 255.0f) return 255;
    return static_cast<unsigned char>(x);
}

// The folder of a path with its trailing separator ("" for a bare name).
std::wstring FolderOf(const wchar_t* path)
{
    const std::wstring p(path ? path : L"");
    const size_t k = p.find_last_of(L'/');
    return k == std::wstring::npos ? std::wstring() : p.substr(0, k + 1);
}

// A file name from a model file, taken relative to the folder. UTF-8 names
// convert as such; anything else through the C library's conversion. A name
// holding a NUL byte gives "" (no file): cut there, it would open another
// file than the one it names.
std::wstring SiblingPath(const std::wstring& folder, const std::string& name)
{
    if (name.find('\0') != std::string::npos) return std::wstring();
    wxString w = wxString::FromUTF8(name.c_str(), name.size());
    if (w.empty() && !name.empty()) w = wxString(name.c_str(), wxConvLibc);
    return folder + w.ToStdWstring();
}

// Reads an MTL file into *mtls (replaced), its images through the read's
// cache. False, with the message, when it cannot be opened.
bool ReadMtl(const wchar_t* path, std::vector<SMtl>* mtls, detail::CImageCache* images)
{
    mtls->clear();
    std::ifstream fs;
    // Only a plain file: a name from a model file may lead to a device.
    if (!detail::PlainFileKey(path ? path : L"") || !OpenFileStream(fs, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CObj::OpenMTL] Failed to open: ", path) << '\n';
        return false;
    }
    const std::wstring folder = FolderOf(path);
    SMtl work;
    detail::CLineReader lines(fs, false);
    STextSpan line;
    std::vector<STextSpan> tok;
    while (lines.Next(&line)) {
        detail::SplitTokens(line, &tok);
        if (tok.empty() || *tok[0].b == '#') continue;
        if (tok[0].Is("newmtl")) {
            if (!work.name.empty()) mtls->push_back(work);
            work.Clear();
            if (tok.size() > 1) work.name = tok[1].Str();
        } else if (tok[0].Is("Kd")) {
            const STextSpan none{line.e, line.e};
            const unsigned char r = ColorByte(ParseFloat(tok.size() > 1 ? tok[1] : none));
            if (tok.size() > 3) {
                work.color = SColor(r, ColorByte(ParseFloat(tok[2])), ColorByte(ParseFloat(tok[3])));
            } else {
                work.color = SColor(r, r, r);
            }
        } else if (tok[0].Is("map_Ka") || tok[0].Is("map_Kd")) {
            // Materials naming one texture atlas share its pixels.
            const std::wstring file = SiblingPath(folder, detail::TokensAfter(tok, 0));
            // The textures of one model share one budget: a few kilobytes of
            // files may each declare a page of the most pixels.
            const int64_t earlier = images->Pixels();
            work.image = images->Load(file, detail::kMaxTexturePixels - earlier);
            if (images->TooLarge())
                OutWchar(std::cerr << "[CObj::OpenMTL] Texture image" << (earlier > 0 ? "s" : "")
                                   << " of more than " << detail::kMaxTexturePixels << " pixels"
                                   << (earlier > 0 ? " in all" : "") << " left out: ",
                         file)
                    << '\n';
            else if (images->Refusal() != nullptr)
                OutWchar(std::cerr << "[CObj::OpenMTL] Texture image left out, " << images->Refusal() << ": ",
                         file)
                    << '\n';
        }
    }
    if (!work.name.empty()) mtls->push_back(work);
    return true;
}

// A material library as "usemtl" looks names up in it.
struct SLibrary {
    std::vector<SMtl> mtls;
    std::unordered_map<std::string, size_t> byName; // the first material of a name
};

} // namespace

void SMtl::Clear()
{
    name.clear();
    color = SColor();
    image = wxImage();
}

void CObj::Clear()
{
    m_vtx.clear();
    m_vtxColor.clear();
    m_faceColor.clear();
    m_faces.Clear();
}

bool CObj::OpenMTL(const wchar_t* path, std::vector<SMtl>* mtls)
{
    if (mtls == nullptr) return false;
    detail::CImageCache images;
    return ReadMtl(path, mtls, &images);
}

bool CObj::Open(const wchar_t* path, SObjReadCounts* counts)
{
    std::ifstream fs;
    if (!OpenFileStream(fs, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CObj::Open] Failed to open: ", path) << '\n';
        return false;
    }
    Clear();
    const std::wstring folder = FolderOf(path);

    std::vector<float> texCoord; // u, v pairs
    // Every library named is read once and every image once, however often
    // and under whatever spelling lines name them: a file alternating two
    // names, or naming itself, would otherwise read them at every line.
    detail::CImageCache images;
    std::unordered_map<std::string, SLibrary> libraries;      // by file
    std::unordered_map<std::wstring, const SLibrary*> byPath; // as spelled
    SLibrary noLibrary;                                       // for names of no file
    int64_t libraryReads = 0;
    const SLibrary* lib = nullptr; // the material library in force
    const SMtl* current = nullptr;
    SColor curColor = kWhite;

    // Room guessed from the file size, so that a large model does not move
    // its lists again and again while they fill: a vertex line takes some 30
    // bytes, a face corner at least 2.
    fs.seekg(0, std::ios::end);
    const std::streamoff size = fs.tellg();
    fs.seekg(0, std::ios::beg);
    fs.clear(); // a stream that cannot seek is read as it comes
    if (size > 0) {
        const size_t s = static_cast<size_t>(size);
        detail::ReserveGuess(m_vtx, s / 32);
        detail::ReserveGuess(m_faces.idx, s / 8);
        detail::ReserveGuess(m_faces.start, s / 24);
    }

    detail::CLineReader lines(fs, false);
    STextSpan line;
    std::vector<STextSpan> tok;
    try {
        while (lines.Next(&line)) {
            detail::SplitTokens(line, &tok);
            if (tok.empty() || *tok[0].b == '#') continue;
            const STextSpan& key = tok[0];
            const size_t n = tok.size();
            if (key.Is("v")) {
                const float x = n > 1 ? ParseFloat(tok[1]) : 0.0f;
                const float y = n > 2 ? ParseFloat(tok[2]) : 0.0f;
                const float z = n > 3 ? ParseFloat(tok[3]) : 0.0f;
                detail::RoomForOne(m_vtx);
                m_vtx.emplace_back(x, y, z);
                if (n >= 7) {
                    if (m_vtxColor.capacity() < m_vtx.size()) {
                        m_vtxColor.reserve(m_vtx.capacity());
                        detail::AdviseHugePages(m_vtxColor);
                    }
                    m_vtxColor.resize(m_vtx.size() - 1, kWhite);
                    m_vtxColor.emplace_back(ColorByte(ParseFloat(tok[n - 3])),
                                            ColorByte(ParseFloat(tok[n - 2])),
                                            ColorByte(ParseFloat(tok[n - 1])));
                }
            } else if (key.Is("vt")) {
                detail::RoomForOne(texCoord);
                texCoord.push_back(n > 1 ? ParseFloat(tok[1]) : 0.0f);
                texCoord.push_back(n > 2 ? ParseFloat(tok[2]) : 0.0f);
            } else if (key.Is("mtllib")) {
                const std::wstring name = SiblingPath(folder, detail::TokensAfter(tok, 0));
                const auto spelled = byPath.find(name);
                if (spelled != byPath.end()) {
                    lib = spelled->second;
                } else {
                    std::string file;
                    if (!detail::PlainFileKey(name, &file)) {
                        // Reported once a spelling; it has no materials.
                        ++libraryReads;
                        ReadMtl(name.c_str(), &noLibrary.mtls, &images);
                        lib = &noLibrary;
                    } else {
                        const auto [it, fresh] = libraries.try_emplace(file);
                        SLibrary& read = it->second;
                        if (fresh) {
                            ++libraryReads;
                            ReadMtl(name.c_str(), &read.mtls, &images);
                            for (size_t k = read.mtls.size(); k-- > 0;) read.byName[read.mtls[k].name] = k;
                        }
                        lib = &read;
                    }
                    byPath.emplace(name, lib);
                }
                current = nullptr;
            } else if (key.Is("usemtl")) {
                curColor = kWhite;
                current = nullptr;
                if (lib != nullptr) {
                    const auto it = lib->byName.find(n > 1 ? tok[1].Str() : std::string());
                    if (it != lib->byName.end()) {
                        current = &lib->mtls[it->second];
                        curColor = current->color;
                    }
                }
            } else if (key.Is("f")) {
                int W = 0, H = 0;
                const unsigned char* pix = nullptr;
                if (current != nullptr && current->image.IsOk()) {
                    W = current->image.GetWidth();
                    H = current->image.GetHeight();
                    pix = current->image.GetData();
                }
                const int nVtx = static_cast<int>(m_vtx.size());
                const int nTex = static_cast<int>(texCoord.size() / 2);
                float sum[3] = {0, 0, 0};
                int counted = 0;
                for (size_t j = 1; j < n; ++j) {
                    // The parts of a corner at "/", empty parts kept.
                    const char* s1 = tok[j].b;
                    while (s1 < tok[j].e && *s1 != '/') ++s1;
                    const int k = ParseInt(STextSpan{tok[j].b, s1});
                    const int idx = k > 0 ? k - 1 : k + nVtx;
                    if (idx >= 0 && idx < nVtx) {
                        detail::RoomForOne(m_faces.idx);
                        m_faces.idx.push_back(idx);
                    }
                    if (W == 0 || H == 0 || s1 == tok[j].e) continue;
                    const char* s2 = s1 + 1;
                    while (s2 < tok[j].e && *s2 != '/') ++s2;
                    const STextSpan part{s1 + 1, s2};
                    if (part.Empty()) continue;
                    const int t = ParseInt(part);
                    // An unparsable part is no texture index (strtol gives 0).
                    const int ti = t > 0 ? t - 1 : t + nTex;
                    if (ti < 0 || ti >= nTex) continue;
                    ++counted;
                    const float u = texCoord[2 * static_cast<size_t>(ti)];
                    const float v = texCoord[2 * static_cast<size_t>(ti) + 1];
                    const double X = std::trunc(static_cast<double>(u * static_cast<float>(W - 1)) + 0.5);
                    const double Y =
                        (H - 1) - std::trunc(static_cast<double>(v * static_cast<float>(H - 1)) + 0.5);
                    // Not finite, or beyond the image (and so beyond int):
                    // counted, adds nothing.
                    if (!(X >= 0 && X <= W - 1 && Y >= 0 && Y <= H - 1)) continue;
                    const unsigned char* p = pix + 3 * (static_cast<size_t>(Y) * W + static_cast<size_t>(X));
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
                if (m_faces.Open() < 3) {
                    m_faces.Discard();
                    continue;
                }
                detail::RoomForOne(m_faces.start);
                m_faces.Close();
                if (lib != nullptr && !lib->mtls.empty()) {
                    if (counted > 0) {
                        curColor.r = static_cast<unsigned char>(sum[0] / counted + 0.5);
                        curColor.g = static_cast<unsigned char>(sum[1] / counted + 0.5);
                        curColor.b = static_cast<unsigned char>(sum[2] / counted + 0.5);
                    }
                    // Faces read before any material list had no colour.
                    m_faceColor.resize(m_faces.Count() - 1, kWhite);
                    m_faceColor.push_back(curColor);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "[CObj::Open] Insufficient memory.\n";
        Clear();
        return false;
    }
    if (counts != nullptr) {
        counts->libraryReads = libraryReads;
        counts->imageDecodes = images.Decodes();
    }
    if (!m_vtxColor.empty()) m_vtxColor.resize(m_vtx.size(), kWhite);
    if (!m_faceColor.empty()) m_faceColor.resize(static_cast<size_t>(FaceCount()), kWhite);

    const size_t dropped = detail::CountNonFinite(m_vtx, m_faces);
    if (dropped > 0)
        std::cerr << "[CObj::Open] Dropped " << dropped << " faces with non-finite coordinates.\n";
    return true;
}

void CObj::Export(std::vector<CPt3D<float>>* points, std::vector<CTri3D<float>>* tris,
                  std::vector<CPoly3D<float>>* polys, std::vector<SColor>* colors) const
{
    detail::ExportFaces(m_vtx, m_vtxColor, m_faceColor, m_faces, points, tris, polys, colors);
}

} // namespace VOQ
