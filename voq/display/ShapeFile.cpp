#include "voq/display/ShapeFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <wx/filename.h>

#include "voq/display/DispMgr.h"
#include "voq/foundation/FileStream.h"
#include "voq/foundation/Token.h"
#include "voq/image/FltImg.h"
#include "voq/shape/ImgDisp.h"

namespace VOQ {

namespace {

const char kHeader[] = "VOQ++ KX shape file";

CToken Tokens(const std::string& line)
{
    CToken tk(" \r\t\n", true);
    tk.AddLine(line);
    return tk;
}

// The path with its file name and extension replaced by name.
wxString Beside(const wchar_t* path, const wxString& name)
{
    wxFileName fn{wxString(path)};
    fn.SetFullName(name);
    return fn.GetFullPath();
}

// Steps shared by both readers: open and test the header line; the stream
// then stands after line 1.
bool OpenAndCheck(const wchar_t* path, std::ifstream& in)
{
    if (!OpenFileStream(in, path, std::ios::binary)) {
        OutWchar(std::cerr << "[OpenSHP] Failed to open: ", path) << '\n';
        return false;
    }
    std::string line;
    CToken::GetLine(in, &line);
    const CToken tk = Tokens(line);
    if (tk.GetTokensFromTo(0, 0, tk.TokenCount(0)).find(kHeader) == std::string::npos) {
        OutWchar(std::cerr << "[OpenSHP] Not an SHP file: ", path) << '\n';
        return false;
    }
    return true;
}

bool ReadCanvasSize(const wchar_t* path, std::ifstream& in, const CToken& line2, CDispMgr* manager)
{
    CImgDisp::ResetShpFileName(wxString(path));
    return manager->ReadSHP(in, line2.ToInt(0, 1), line2.ToInt(0, 2));
}

// Half up, kept within what the reader's integer conversion takes.
int RoundSize(double v)
{
    const double r = v + 0.5;
    if (!(r >= 0)) return 0;
    return r >= 2147483647.0 ? 2147483647 : static_cast<int>(r);
}

bool WriteFile(const wchar_t* path, const std::string* imageLine, CDispMgr* manager)
{
    COutFile out;
    if (!OpenFileStream(out, path, std::ios::binary)) {
        OutWchar(std::cerr << "[SaveSHP] Failed to save: ", path) << '\n';
        return false;
    }
    // The text is composed in memory: the record writers switch the stream's
    // locale, which a file stream that already failed a write does not survive.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << kHeader << '\n';
    if (imageLine)
        text << "IMAGEFILE " << *imageLine << '\n';
    else
        text << "CANVASSIZE " << RoundSize(manager->m_dCanvWidth) << ' ' << RoundSize(manager->m_dCanvHeight)
             << '\n';
    text << '\n';
    CImgDisp::ResetShpFileName(wxString(path));
    manager->WriteSHP(text);
    const std::string bytes = text.str();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return FinishFileWrite(out, path, "[SaveSHP]");
}

} // namespace

bool OpenSHP(const wchar_t* path, CFltImg* image, CDispMgr* manager, bool keepLayers, wxString* imageName)
{
    if (!path || !image || !manager) return false;
    image->Free();
    manager->Clear(keepLayers ? -2 : -1);
    if (imageName) imageName->clear();
    std::ifstream in;
    if (!OpenAndCheck(path, in)) return false;
    std::string line;
    CToken::GetLine(in, &line);
    const CToken tk = Tokens(line);
    const std::string key = tk.GetToken(0, 0);
    if (key == "IMAGEFILE") {
        const wxString name = wxString::FromUTF8(tk.GetTokensAfter(0, 0).c_str());
        // A shape file may only name a picture in its own folder.
        if (!CImgDisp::PlainFileName(name)) return false;
        if (!image->Open(Beside(path, name))) return false;
        if (imageName) *imageName = name;
        CImgDisp::ResetShpFileName(wxString(path));
        manager->ReadSHP(in, image->Width(), image->Height());
        return true;
    }
    if (key == "CANVASSIZE") return ReadCanvasSize(path, in, tk, manager);
    return false;
}

bool OpenSHP(const wchar_t* path, CDispMgr* manager)
{
    if (!path || !manager) return false;
    manager->Clear(-1);
    std::ifstream in;
    if (!OpenAndCheck(path, in)) return false;
    std::string line;
    CToken::GetLine(in, &line);
    const CToken tk = Tokens(line);
    if (tk.GetToken(0, 0) != "CANVASSIZE") return false;
    return ReadCanvasSize(path, in, tk, manager);
}

bool SaveSHP(const wchar_t* path, const wchar_t* imageName, CFltImg* image, CDispMgr* manager)
{
    if (!path || !manager) return false;
    std::string narrow;
    if (imageName) {
        if (!WcharToUtf8(imageName, &narrow) || !CImgDisp::PlainFileName(wxString::FromUTF8(narrow.c_str())))
            return false;
        // A name the reader would cut at a line end or blanks cannot round trip.
        if (narrow.find_first_of("\r\n") != std::string::npos || Tokens(narrow).GetTokens(0) != narrow)
            return false;
    }
    const bool withImage = imageName && image && !image->IsEmpty();
    if (manager->m_vShape.empty())
        return withImage && image->Save(Beside(path, wxString::FromUTF8(narrow.c_str())));
    // The picture first: a shape file must not name a picture that failed
    // to save, and a failed save leaves each file as it was.
    if (withImage && !image->Save(Beside(path, wxString::FromUTF8(narrow.c_str())))) return false;
    return WriteFile(path, withImage ? &narrow : nullptr, manager);
}

bool SaveSHP(const wchar_t* path, CDispMgr* manager)
{
    if (!path || !manager || manager->m_vShape.empty()) return false;
    return WriteFile(path, nullptr, manager);
}

bool CDispMgr::ReadSHP(std::istream& in, int width, int height)
{
    Clear(-1);
    m_dCanvWidth = std::max(width, 0);
    m_dCanvHeight = std::max(height, 0);
    m_vLayer.clear();
    std::string line;
    // The empty line, then the colour line; a line of blanks counts as empty.
    while (std::getline(in, line)) {
        const CToken tk = Tokens(line);
        if (tk.TokenCount(0) == 0) continue;
        if (tk.GetToken(0, 0) == "CANVASRGB")
            m_canvColor = SColor(static_cast<unsigned char>(tk.ToInt(0, 1) & 0xFF),
                                 static_cast<unsigned char>(tk.ToInt(0, 2) & 0xFF),
                                 static_cast<unsigned char>(tk.ToInt(0, 3) & 0xFF));
        break;
    }
    in.clear(in.rdstate() & ~std::ios::failbit);
    for (;;) {
        // The five bytes are only looked at: a shape record starts there otherwise.
        const std::istream::pos_type at = in.tellg();
        char five[5] = {};
        in.read(five, 5);
        const bool layer = in.gcount() == 5 && std::memcmp(five, "LAYER", 5) == 0;
        in.clear();
        in.seekg(at);
        if (!layer) break;
        if (!CToken::GetLine(in, &line)) return false;
        const CToken tk = Tokens(line);
        m_vLayer.emplace_back(tk.ToInt(0, 1) > 0, tk.ToInt(0, 2), tk.GetTokensAfter(0, 2));
    }
    const int fontSize = m_dCanvHeight < 240 ? 5 : static_cast<int>(m_dCanvHeight) / 40;
    return CShape::ReadSHP(in, &m_vShape, fontSize) > 0;
}

void CDispMgr::WriteSHP(std::ostream& out)
{
    out << "CANVASRGB " << static_cast<int>(m_canvColor.r) << ' ' << static_cast<int>(m_canvColor.g) << ' '
        << static_cast<int>(m_canvColor.b) << '\n';
    for (const SLayer& l : m_vLayer)
        out << "LAYER " << (l.visible ? 1 : 0) << ' ' << l.color << ' ' << l.name << '\n';
    CShape::WriteSHP(out, m_vShape);
}

} // namespace VOQ
