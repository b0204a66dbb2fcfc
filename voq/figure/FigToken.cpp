// The figure token file: the document's view, axis and figure settings as
// text, with the data of Bar2D, Curve and Bar3D figures inline and all other
// data in the binary data file beside it. The key readers are shared with
// the settings command text.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cwctype>
#include <fstream>
#include <iostream>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "voq/figure/FigFile.h"
#include "voq/figure/detail/FigKeys.h"
#include "voq/figure/detail/ImageCache.h"
#include "voq/foundation/FileStream.h"
#include "voq/foundation/NumberText.h"
#include "voq/foundation/Token.h"
#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

namespace {

// Open accepts a first line that merely contains the mark, which the full header does.
const char* const kHeader = "VOQ++ FIG token file";
const char* const kHeaderMark = "VOQ++ FIG token";

const char* const kTags[] = {"BAR2D",  "CURVE",       "HEIGHTMAP", "POLARMAP", "BASICSHAPE",
                             "VOLUME", "VECTORMAP2D", "BAR3D",     "PLATE",    "TEXT3D"};

// Tag and TagType map type t to kTags[t - 1], so a tag's place in the list is its type number;
// types outside 1 to 10 have no tag.
const char* Tag(int type) { return type >= 1 && type <= 10 ? kTags[type - 1] : nullptr; }

int TagType(const std::string& tag)
{
    for (int t = 1; t <= 10; ++t)
        if (tag == kTags[t - 1]) return t;
    return 0;
}

// Save writes the data of these types inside the token file and those of all other types to the
// .fgd data file.
bool IsInline(int type) { return type == FIG_BAR2D || type == FIG_CURVE || type == FIG_BAR3D; }

// ---------------------------------------------------------------- paths

struct SPathParts {
    std::wstring folder; // with its trailing separator, or empty
    std::wstring name;   // without extension
    std::wstring ext;    // without the dot
};

// Only '/' separates folders: "dir/a.b.fig" gives folder "dir/", name "a.b" and extension "fig",
// and a leading dot, as in ".fig", stays in the name.
SPathParts SplitPath(const std::wstring& p)
{
    SPathParts r;
    const size_t slash = p.find_last_of(L'/');
    if (slash != std::wstring::npos) r.folder = p.substr(0, slash + 1);
    const std::wstring file = p.substr(r.folder.size());
    const size_t dot = file.find_last_of(L'.');
    if (dot == std::wstring::npos || dot == 0) {
        r.name = file;
    } else {
        r.name = file.substr(0, dot);
        r.ext = file.substr(dot + 1);
    }
    return r;
}

bool IsDataFileExt(const std::wstring& ext)
{
    // The extension "fgd" in any letter case.
    if (ext.size() != 3) return false;
    return std::towlower(ext[0]) == L'f' && std::towlower(ext[1]) == L'g' && std::towlower(ext[2]) == L'd';
}

std::string Utf8(const std::wstring& w)
{
    std::string s;
    WcharToUtf8(w, &s);
    return s;
}

// A file name taken from a token file: a bare name, never one that reaches
// into another folder (Save writes bare names only).
bool IsBareName(const std::string& name)
{
    // Empty, ".", ".." and any name with either slash are refused, so a companion file is always
    // in the token file's folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// The companion file name in the token file's folder; empty when the UTF-8
// name does not convert.
std::wstring Companion(const std::wstring& folder, const std::string& name)
{
    const wxString w = wxString::FromUTF8(name.c_str());
    if (w.empty()) return std::wstring();
    return folder + w.ToStdWstring();
}

bool IsRegularFile(const std::wstring& path) { return detail::PlainFileKey(path); }

// ---------------------------------------------------------------- writing values

// A text value on its line: line ends inside would start lines of their own.
std::string LineText(std::string s)
{
    // Each CR and LF becomes a space, so a multi-line name reads back as one line.
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

void PutText(std::ostream& os, const char* key, const std::string& text)
{
    os << key;
    // An empty text writes the key alone.
    if (!text.empty()) os << ' ' << LineText(text);
    os << '\n';
}

// Channels of 0 to 1 become bytes by rounding: 0.5 gives 127.5 + 0.5, so 128.
int ColorByte(float c) { return CoordCast<int>(static_cast<double>(c * 255.0f + 0.5f)); }

void PutColor(std::ostream& os, const float* rgb)
{
    os << ' ' << ColorByte(rgb[0]) << ' ' << ColorByte(rgb[1]) << ' ' << ColorByte(rgb[2]);
}

// Angles are held in radians and written in degrees, so pi/2 writes 90; ReadAngle converts back.
void PutAngle(std::ostream& os, float a) { os << ' ' << static_cast<double>(a * 180.0f) / M_PI; }

void PutFont(std::ostream& os, const SFontInfo& f)
{
    std::ostringstream s;
    s << f;
    os << ' ' << LineText(s.str());
}

int Flag(bool b) { return b ? 1 : 0; }

// ---------------------------------------------------------------- reading values

bool ReadFlag(const CToken& tk, int row, int col) { return tk.ToInt(row, col) > 0; }

float ReadColor(const CToken& tk, int row, int col)
{
    // Bytes return to the 0 to 1 range; a value outside 0 to 255 is not clamped.
    return static_cast<float>(tk.ToInt(row, col)) / 255.0f;
}

void ReadColor3(const CToken& tk, int row, int col, float* rgb)
{
    for (int k = 0; k < 3; ++k) rgb[k] = ReadColor(tk, row, col + k);
}

float ReadAngle(const CToken& tk, int row, int col)
{
    return static_cast<float>(static_cast<double>(tk.ToFloat(row, col)) * M_PI / 180.0);
}

// Four integers, a flag, then the face name to the end of the line.
SFontInfo ReadFont(const CToken& tk, int row, int col)
{
    // The face name is every token after the flag at col + 4, which is also read as underline.
    SFontInfo f(tk.ToInt(row, col), tk.ToInt(row, col + 1), tk.ToInt(row, col + 2), tk.ToInt(row, col + 3),
                tk.GetTokensAfter(row, col + 4).c_str());
    f.underline = ReadFlag(tk, row, col + 4) ? 1 : 0;
    return f;
}

int AxisOfKey(const std::string& key, const char* suffix)
{
    // The key must be one axis letter followed by exactly suffix: "YLim" gives 1, while "WLim" and
    // "Lim" give -1.
    if (key.size() < 2 || key.compare(1, std::string::npos, suffix) != 0) return -1;
    return key[0] == 'X' ? 0 : key[0] == 'Y' ? 1 : key[0] == 'Z' ? 2 : -1;
}

int ReadColorTable(const CToken& tk, int row, bool hasColors, bool point)
{
    // Above 13 becomes 13; below -1 becomes -1 for points or a figure without colours and -2
    // otherwise; -1 to 13 pass as they are.
    const int t = tk.ToInt(row, 1);
    if (t > 13) return 13;
    if (t < -1) return point || !hasColors ? -1 : -2;
    return t;
}

} // namespace

// ---------------------------------------------------------------- figure keys

namespace detail {

// Sets one figure setting from a row led by key; false for a key it does not know, so the caller
// can try others. hasColors matters only to the colour table keys.
bool ApplyFigKey(SFigInfo* f, const CToken& tk, int row, const std::string& key, bool hasColors)
{
    if (key == "Name") {
        // The name is the rest of the row after the key.
        f->name = tk.GetTokensAfter(row, 0);
    } else if (key == "Sample") {
        // Sample and LineWidth are raised to at least 1.
        f->sample = std::max(1, tk.ToInt(row, 1));
    } else if (key == "PointStyle") {
        f->pointStyle = tk.ToInt(row, 1);
    } else if (key == "PointSize") {
        f->pointSize = tk.ToFloat(row, 1);
    } else if (key == "LineStyle") {
        f->lineStyle = tk.ToInt(row, 1);
    } else if (key == "LineWidth") {
        f->lineWidth = std::max(1, tk.ToInt(row, 1));
    } else if (key == "BarWidth") {
        f->barWidth = tk.ToFloat(row, 1);
    } else if (key == "3DTxtSize") {
        f->textSize3D = tk.ToFloat(row, 1);
    } else if (key == "ShowPoint") {
        f->showPoint = ReadFlag(tk, row, 1);
    } else if (key == "ShowEdge") {
        f->showEdge = ReadFlag(tk, row, 1);
    } else if (key == "ShowSurf") {
        f->showSurf = ReadFlag(tk, row, 1);
    } else if (key == "ShowTex") {
        f->showTex = ReadFlag(tk, row, 1);
    } else if (key == "PointColorTable") {
        f->pointColorTable = ReadColorTable(tk, row, hasColors, true);
    } else if (key == "EdgeColorTable") {
        f->edgeColorTable = ReadColorTable(tk, row, hasColors, false);
    } else if (key == "SurfColorTable") {
        f->surfColorTable = ReadColorTable(tk, row, hasColors, false);
    } else if (key == "PointRGB") {
        ReadColor3(tk, row, 1, f->pointRGB);
    } else if (key == "EdgeRGB") {
        ReadColor3(tk, row, 1, f->edgeRGB);
    } else if (key == "SurfRGB") {
        ReadColor3(tk, row, 1, f->surfRGB);
    } else if (key == "Alpha") {
        f->alpha = tk.ToFloat(row, 1);
    } else if (key == "ClipBox") {
        f->clipBox.left = tk.ToFloat(row, 1);
        f->clipBox.right = tk.ToFloat(row, 2);
        f->clipBox.top = tk.ToFloat(row, 3);
        f->clipBox.bottom = tk.ToFloat(row, 4);
        f->clipBox.front = tk.ToFloat(row, 5);
        f->clipBox.back = tk.ToFloat(row, 6);
    } else if (key == "VRMode") {
        // Any value but VR_VOLUME reads as VR_PLANES.
        f->vrMode = tk.ToInt(row, 1) == VR_VOLUME ? VR_VOLUME : VR_PLANES;
    } else {
        return false;
    }
    return true;
}

} // namespace detail

// ---------------------------------------------------------------- view and axis keys

bool CFigFile::ApplyViewKey(const CToken& tk, int row, const std::string& key, bool commandText)
{
    // Sets one view or axis setting; false for an unknown key. With commandText, Colorbar, Legend
    // and Lighting only switch on or off, and fonts are not taken.
    CSharedInfo& s = sharedInfo;
    const bool hasValue = tk.TokenCount(row) > 1;
    int k;
    if (key == "Maximized") {
        s.maximized = ReadFlag(tk, row, 1);
    } else if (key == "WinSize") {
        s.winSize = CSize2D<int>(tk.ToInt(row, 1), tk.ToInt(row, 2));
    } else if (key == "Viewport") {
        s.viewport =
            CRect<float>(tk.ToFloat(row, 1), tk.ToFloat(row, 2), tk.ToFloat(row, 3), tk.ToFloat(row, 4));
    } else if (key == "OrthoProj") {
        s.orthoProj = ReadFlag(tk, row, 1);
    } else if (key == "FixedAspect") {
        s.fixedAspect = ReadFlag(tk, row, 1);
    } else if (key == "ViewingAngle") {
        for (int a = 0; a < 3; ++a) s.viewAngle[a] = ReadAngle(tk, row, 1 + a);
    } else if (key == "BKRGB") {
        ReadColor3(tk, row, 1, s.bkColor);
    } else if (key == "Axis") {
        s.showAxis = ReadFlag(tk, row, 1);
        ReadColor3(tk, row, 2, s.axisColor);
    } else if (key == "Colorbar") {
        s.showColorbar = ReadFlag(tk, row, 1);
        if (commandText) return true;
        s.colorbarPos = CPt2D<float>(tk.ToFloat(row, 2), tk.ToFloat(row, 3));
        const int cx = tk.ToInt(row, 4), cy = tk.ToInt(row, 5);
        // A width or height below 1 falls back to 10 or 200.
        s.colorbarSize = CSize2D<int>(cx < 1 ? 10 : cx, cy < 1 ? 200 : cy);
    } else if (key == "Legend") {
        s.showLegend = ReadFlag(tk, row, 1);
        if (commandText) return true;
        s.legendPos = CPt2D<float>(tk.ToFloat(row, 2), tk.ToFloat(row, 3));
        s.legendFont = ReadFont(tk, row, 4);
    } else if (key == "Lighting") {
        s.lighting = ReadFlag(tk, row, 1);
        if (commandText) return true;
        s.lightAngle[0] = ReadAngle(tk, row, 2);
        s.lightAngle[1] = ReadAngle(tk, row, 3);
        for (int a = 0; a < 4; ++a) s.ambientLight[a] = tk.ToFloat(row, 4 + a);
    } else if ((k = AxisOfKey(key, "Title")) >= 0) {
        // Axis titles and ticks take the rest of the row.
        SetTitle(k, tk.GetTokensAfter(row, 0));
    } else if ((k = AxisOfKey(key, "Ticks")) >= 0) {
        SetTicks(k, tk.GetTokensAfter(row, 0));
    } else if ((k = AxisOfKey(key, "TitleFont")) >= 0) {
        // Title fonts come only from a token file and only with a value; a command reports the key
        // as unknown, so ReadCmd then offers it to the figure keys.
        if (!commandText && hasValue) SetTitleFontInfo(k, ReadFont(tk, row, 1));
        return !commandText;
    } else if (key == "TickFont") {
        if (commandText) return false;
        if (hasValue) {
            const SFontInfo f = ReadFont(tk, row, 1);
            // One font goes to the ticks of all three axes, since Save writes only the X axis's.
            for (int a = 0; a < 3; ++a) SetTickFontInfo(a, f);
        }
    } else if (key == "Grid") {
        for (int a = 0; a < 3; ++a) EnableGrid(a, ReadFlag(tk, row, 1 + a));
    } else if (key == "AutoTick") {
        for (int a = 0; a < 3; ++a) EnableAutoTick(a, ReadFlag(tk, row, 1 + a));
    } else if (key == "AutoLim") {
        for (int a = 0; a < 3; ++a) EnableAutoLimit(a, ReadFlag(tk, row, 1 + a));
    } else if ((k = AxisOfKey(key, "Lim")) >= 0) {
        const float lo = tk.ToFloat(row, 1), hi = tk.ToFloat(row, 2);
        // A pair that does not increase keeps upper and puts lower 1 below it: "5 5" gives 4 to 5,
        // and "5 2" gives 1 to 2.
        axisInfo[k].lower = hi > lo ? lo : hi - 1.0f;
        axisInfo[k].upper = hi;
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- writers

namespace {

// The GUI library's picture writers do not report a write that fails, so the
// picture is made in memory and its bytes written by us.
bool WriteTexture(const wxImage& image, const wchar_t* path, COutFile* file)
{
    // The format comes from the path's extension; an extension with no handler fails before any
    // file is opened.
    const wxString ext = wxString(SplitPath(path).ext).Lower();
    const wxImageHandler* handler = wxImage::FindHandler(ext, wxBITMAP_TYPE_ANY);
    if (handler == nullptr) return false;
    wxMemoryOutputStream mem;
    {
        // Log messages the library would show while encoding are suppressed.
        wxLogNull quiet;
        if (!image.SaveFile(mem, handler->GetType()) || !mem.IsOk()) return false;
    }
    if (!OpenFileStream(*file, path, std::ios::binary)) return false;
    // The encoded bytes are written whole from the memory stream's buffer.
    file->write(static_cast<const char*>(mem.GetOutputStreamBuffer()->GetBufferStart()),
                static_cast<std::streamsize>(mem.GetLength()));
    int err = 0;
    if (CloseFileWrite(*file, &err)) return true;
    file->Save().Commit(false, err);
    return false;
}

} // namespace

void CSharedInfo::Write(std::ofstream& os) const
{
    // One key per line, in the form ApplyViewKey reads back.
    os << "Maximized " << Flag(maximized) << '\n';
    os << "WinSize " << winSize.cx << ' ' << winSize.cy << '\n';
    os << "Viewport " << viewport.left << ' ' << viewport.top << ' ' << viewport.right << ' '
       << viewport.bottom << '\n';
    os << "OrthoProj " << Flag(orthoProj) << '\n';
    os << "FixedAspect " << Flag(fixedAspect) << '\n';
    os << "ViewingAngle";
    for (float a : viewAngle) PutAngle(os, a);
    os << "\nBKRGB";
    PutColor(os, bkColor);
    os << "\nAxis " << Flag(showAxis);
    PutColor(os, axisColor);
    os << "\nColorbar " << Flag(showColorbar) << ' ' << colorbarPos.x << ' ' << colorbarPos.y << ' '
       << colorbarSize.cx << ' ' << colorbarSize.cy << '\n';
    os << "Legend " << Flag(showLegend) << ' ' << legendPos.x << ' ' << legendPos.y;
    PutFont(os, legendFont);
    os << "\nLighting " << Flag(lighting);
    PutAngle(os, lightAngle[0]);
    PutAngle(os, lightAngle[1]);
    // The ambient light values follow the two light angles on the Lighting line.
    for (float v : ambientLight) os << ' ' << v;
    os << '\n';
}

namespace {

// The figure lines; store() puts the texture image under texPath and says
// whether it is there, before the line naming it is written.
template <class Store>
bool WriteFigLines(const SFigInfo& f, std::ostream& os, const wchar_t* texPath, Store store)
{
    PutText(os, "Name", f.name);
    os << "Sample " << f.sample << '\n';
    os << "PointStyle " << f.pointStyle << '\n';
    os << "PointSize " << f.pointSize << '\n';
    os << "LineStyle " << f.lineStyle << '\n';
    os << "LineWidth " << f.lineWidth << '\n';
    os << "BarWidth " << f.barWidth << '\n';
    os << "3DTxtSize " << f.textSize3D << '\n';
    os << "ShowPoint " << Flag(f.showPoint) << '\n';
    os << "ShowEdge " << Flag(f.showEdge) << '\n';
    os << "ShowSurf " << Flag(f.showSurf) << '\n';
    os << "ShowTex " << Flag(f.showTex) << '\n';
    os << "PointColorTable " << f.pointColorTable << '\n';
    os << "EdgeColorTable " << f.edgeColorTable << '\n';
    os << "SurfColorTable " << f.surfColorTable << '\n';
    os << "PointRGB";
    PutColor(os, f.pointRGB);
    os << "\nEdgeRGB";
    PutColor(os, f.edgeRGB);
    os << "\nSurfRGB";
    PutColor(os, f.surfRGB);
    os << '\n';
    // store runs only with a path and a valid image, and the TexFile line is written only when it
    // succeeds; the line holds the file name without its folder, which IsBareName accepts on
    // reading.
    const bool stored = texPath != nullptr && f.texImage.IsOk() && store();
    if (stored) PutText(os, "TexFile", Utf8(SplitPath(texPath).name + L"." + SplitPath(texPath).ext));
    os << "Alpha " << f.alpha << '\n';
    os << "ClipBox " << f.clipBox.left << ' ' << f.clipBox.right << ' ' << f.clipBox.top << ' '
       << f.clipBox.bottom << ' ' << f.clipBox.front << ' ' << f.clipBox.back << '\n';
    os << "VRMode " << f.vrMode << '\n';
    os << "RGBPos";
    // RGBPos, RGBColor and AlphaPos vary in length; ReadTokenBody takes their counts from the
    // number of tokens on the line.
    for (int32_t v : f.rgbPos) os << ' ' << v;
    os << "\nRGBColor";
    for (const CPt3D<float>& c : f.rgbColor) os << ' ' << c.x << ' ' << c.y << ' ' << c.z;
    os << "\nAlphaPos";
    for (const CPt2D<int>& a : f.alphaPos) os << ' ' << a.x << ' ' << a.y;
    os << '\n';
    // Reports whether a texture file was written, so the caller can keep it for a joint commit.
    return stored;
}

} // namespace

bool SFigInfo::Write(std::ofstream& os, const wchar_t* texPath, COutFile* texFile) const
{
    // The texture goes into texFile, and putting it in place is left to the caller.
    return WriteFigLines(*this, os, texPath,
                         [&] { return texFile != nullptr && WriteTexture(texImage, texPath, texFile); });
}

void SFigInfo::Write(std::ofstream& os, const wchar_t* texPath) const
{
    // Numbers in the classic locale, whatever the caller's stream holds.
    const CClassicLocale classic(os);
    // The texture is put in place on its own before its line is written:
    // the line names a file that is there.
    WriteFigLines(*this, os, texPath, [&] {
        COutFile texFile;
        return WriteTexture(texImage, texPath, &texFile) && texFile.Save().Commit();
    });
}

// ---------------------------------------------------------------- Save

bool CFigFile::Save(const wchar_t* path)
{
    // An empty document is not saved; a path ending in .fgd saves the data file alone.
    if (FigCount() == 0) return false;
    const std::wstring p = path ? path : L"";
    const SPathParts parts = SplitPath(p);
    if (IsDataFileExt(parts.ext)) return SaveFGD(p.c_str());

    // A data file is needed once any figure's data are not inline.
    bool needData = false;
    for (const SFigHeader& h : figHeaders)
        if (!IsInline(h.figType)) needData = true;

    auto fail = [&p]() {
        OutWchar(std::cerr << "[CFigFile::Save] Failed to save: ", p) << '\n';
        return false;
    };
    COutFile os;
    if (!OpenFileStream(os, p, std::ios::binary | std::ios::trunc)) return fail();
    // The classic locale writes numbers with a '.' whatever the global locale holds.
    os.imbue(std::locale::classic());
    os << kHeader << '\n';

    std::wstring dataPath;
    if (needData) {
        // The data file takes the token file's folder and name with extension fgd; its line holds
        // the bare name on the second line, where Open looks for it.
        dataPath = parts.folder + parts.name + L".fgd";
        PutText(os, "DATAFILE", Utf8(parts.name + L".fgd"));
    }
    // A blank line closes the header block.
    os << '\n';
    sharedInfo.Write(os);
    static const char* const axes = "XYZ";
    for (int k = 0; k < 3; ++k) PutText(os, (std::string(1, axes[k]) + "Title").c_str(), axisInfo[k].title);
    for (int k = 0; k < 3; ++k) PutText(os, (std::string(1, axes[k]) + "Ticks").c_str(), GetTicks(k));
    for (int k = 0; k < 3; ++k) {
        os << axes[k] << "TitleFont";
        PutFont(os, axisInfo[k].titleFont);
        os << '\n';
    }
    os << "TickFont";
    // Only the X axis's tick font is written; reading it sets all three.
    PutFont(os, axisInfo[0].tickFont);
    os << "\nGrid " << Flag(axisInfo[0].grid) << ' ' << Flag(axisInfo[1].grid) << ' '
       << Flag(axisInfo[2].grid);
    os << "\nAutoTick " << Flag(axisInfo[0].autoTick) << ' ' << Flag(axisInfo[1].autoTick) << ' '
       << Flag(axisInfo[2].autoTick);
    os << "\nAutoLim " << Flag(axisInfo[0].autoLimit) << ' ' << Flag(axisInfo[1].autoLimit) << ' '
       << Flag(axisInfo[2].autoLimit) << '\n';
    // Exact writes the limits so they read back unchanged.
    for (int k = 0; k < 3; ++k)
        os << axes[k] << "Lim " << Exact(axisInfo[k].lower) << ' ' << Exact(axisInfo[k].upper) << '\n';

    std::vector<float> values;
    // Written beside the token file under new names and put in place with
    // it, so that a failed save leaves every file of the old save as it was.
    std::vector<std::unique_ptr<COutFile>> textures;
    for (int i = 0; i < FigCount(); ++i) {
        const char* tag = Tag(figHeaders[i].figType);
        // A type without a tag gets no section; ReadTokenBody's pairing passes over such figures.
        if (tag == nullptr) continue;
        os << "\nBEGIN_" << tag << '\n';
        if (IsInline(figHeaders[i].figType)) {
            // Through the converting reader: a channel of another element
            // type is printed by value, never read past its end.
            for (int c = 0; c < 3; ++c) {
                // An unconvertible or empty channel gets no line; reading keeps an X or Z list
                // only when its length equals that of Y.
                if (!OutputData<float>(i, c, &values) || values.empty()) continue;
                os << "XYZ"[c];
                // The data themselves: every value reads back as written.
                for (float v : values) os << ' ' << Exact(v);
                os << '\n';
            }
        }
        // Textures are named after the token file with "_tex" and the figure number counted from
        // 1, e.g. plot_tex3.png for the third figure of plot.fig.
        const std::wstring tex = parts.folder + parts.name + L"_tex" + std::to_wstring(i + 1) + L".png";
        auto texFile = std::make_unique<COutFile>();
        // Only a texture that was written is kept for the joint commit.
        if (figInfos[i].Write(os, tex.c_str(), texFile.get())) textures.push_back(std::move(texFile));
        os << "END_" << tag << '\n';
    }
    os << '\n';
    int err = 0;
    if (!CloseFileWrite(os, &err)) {
        os.Save().Commit(false, err);
        return fail();
    }
    // Every file is written before the first is put in place, and they go
    // in place together, the token file last: a failure at any step leaves
    // the whole earlier save as it was.
    COutFile data;
    // The data file is written before any file is put in place.
    if (needData && !WriteFGD(&data, dataPath.c_str())) return fail();
    std::vector<CFileSave*> saves;
    if (needData) saves.push_back(&data.Save());
    for (const std::unique_ptr<COutFile>& t : textures) saves.push_back(&t->Save());
    // The token file goes last in the list.
    saves.push_back(&os.Save());
    if (!CFileSave::CommitAll(saves)) return fail();
    return true;
}

// ---------------------------------------------------------------- Open

bool CFigFile::Open(const wchar_t* path)
{
    const std::wstring p = path ? path : L"";
    const SPathParts parts = SplitPath(p);
    // A .fgd path opens the data file alone.
    if (IsDataFileExt(parts.ext)) return OpenFGD(p.c_str());

    std::ifstream is;
    if (!OpenFileStream(is, p, std::ios::binary)) {
        OutWchar(std::cerr << "[CFigFile::Open] Failed to open: ", p) << '\n';
        return false;
    }
    std::string first;
    std::getline(is, first, '\n');
    if (first.find(kHeaderMark) == std::string::npos) {
        OutWchar(std::cerr << "[CFigFile::Open] Not a figure file: ", p) << '\n';
        return false;
    }
    // The stream state left by getline is cleared before the token reader goes on from the second
    // line.
    is.clear();
    // Read aside: a file refused part way leaves the document as it was.
    CFigFile read;
    CToken tk(" \t\r\n", true);
    // The second line may name the data file, as Save writes it.
    const bool second = tk.NextLine(is);
    if (second && tk.GetToken(0, 0) == "DATAFILE" && tk.TokenCount(0) > 1 &&
        IsBareName(tk.GetTokensAfter(0, 0))) {
        const std::wstring data = Companion(parts.folder, tk.GetTokensAfter(0, 0));
        // Only a plain file: a pipe of that name would never start.
        if (data.empty() || !IsRegularFile(data)) return false;
        // OpenFGD leaves a document it fails on as it was, or empty once it
        // has read the file's first header; this one passes that on. The
        // figure held here tells the two apart.
        SFigHeader mark;
        mark.xCount = 1;
        read.AddFig(mark);
        if (!read.OpenFGD(data.c_str())) {
            if (read.FigCount() == 0) Clear(true);
            return false;
        }
    } else {
        // read starts empty; only inline sections can then add figures, as other sections need a
        // figure of their type at p.
        read.Clear(true);
    }
    // A refused body, such as one over the texture limit, leaves this document unchanged.
    if (!read.ReadTokenBody(is, parts.folder)) return false;
    read.WriteFigCounts();
    // The read document takes this one's place in one swap.
    Swap(read);
    return true;
}

bool CFigFile::ReadTokenBody(std::istream& is, const std::wstring& folder)
{
    CToken tk(" \t\r\n", true);
    // p is the figure the next section pairs with, in document order.
    int p = 0;
    int open = 0; // type of the open section, 0 outside
    // work gathers one section's settings and is reset with the section's type at each BEGIN_.
    SFigInfo work;
    // The cache counts decoded pixels against the texture budget.
    detail::CImageCache images;
    // The X, Y and Z value lines of the open section.
    std::vector<float> lists[3];

    // Figures without a section (images, and any type without a tag) were
    // given none by Save: pairing passes over them.
    auto skipUntagged = [&]() {
        while (p < FigCount() && Tag(figHeaders[p].figType) == nullptr) ++p;
    };
    auto closeInline = [&]() {
        std::vector<float>& x = lists[0];
        std::vector<float>& y = lists[1];
        std::vector<float>& z = lists[2];
        // An inline section without a Y line makes no figure.
        if (y.empty()) return;
        skipUntagged();
        const size_t n = y.size();
        // X and Z stay only when they are as long as Y: 5 Y values with 4 X values keep no X.
        if (x.size() != n) x.clear();
        if (z.size() != n) z.clear();
        SFigHeader h;
        h.figType = open;
        h.xCount = static_cast<int32_t>(x.size());
        h.yCount = static_cast<int32_t>(n);
        h.zCount = static_cast<int32_t>(z.size());
        h.xType = h.yType = h.zType = DT_FLOAT32;
        h.colorCount = 0;
        // A section that cannot be inserted is dropped; a figure at p keeps
        // what the data file gave it, and the next section pairs with the
        // figure after it.
        const int at = PlaceFig(std::min(p, FigCount()), h);
        if (at < 0) {
            if (p < FigCount()) ++p;
            return;
        }
        // p continues from where the figure landed.
        p = at;
        float* d = static_cast<float*>(XPtr(at));
        std::copy(x.begin(), x.end(), d);
        std::copy(y.begin(), y.end(), d + x.size());
        std::copy(z.begin(), z.end(), d + x.size() + n);
        figInfos[at] = work;
        ++p;
    };

    while (tk.NextLine(is)) {
        if (tk.TokenCount(0) == 0) continue;
        const std::string key = tk.GetToken(0, 0);
        // CANVASRGB ends the body; later lines are not read.
        if (key == "CANVASRGB") return true;
        // View keys count anywhere, inside a section or not.
        if (ApplyViewKey(tk, 0, key, false)) continue;
        if (open == 0) {
            // Outside a section only BEGIN_ lines matter.
            if (key.compare(0, 6, "BEGIN_") != 0) continue;
            const int type = TagType(key.substr(6));
            if (type == 0) continue;
            skipUntagged();
            if (IsInline(type)) {
                for (std::vector<float>& l : lists) l.clear();
            } else if (p >= FigCount() || figHeaders[p].figType != type) {
                continue;
            }
            work.Reset(type);
            open = type;
            continue;
        }
        // Another section's END_ line falls through and is ignored.
        if (key == std::string("END_") + Tag(open)) {
            if (IsInline(open)) {
                closeInline();
            } else {
                // The settings go to figure p, which the BEGIN_ check found with this type.
                figInfos[p] = work;
                ++p;
            }
            open = 0;
            continue;
        }
        if (key == "X" || key == "Y" || key == "Z") {
            // A repeated X, Y or Z line replaces the earlier one.
            std::vector<float>& l = lists[key[0] - 'X'];
            l.clear();
            const int n = tk.TokenCount(0);
            for (int c = 1; c < n; ++c) l.push_back(tk.ToFloat(0, c));
            continue;
        }
        // Colour tables are judged by whether figure p has colours; for an inline section p is the
        // figure it will replace, if any.
        const bool hasColors = p < FigCount() && figHeaders[p].colorCount != 0;
        if (detail::ApplyFigKey(&work, tk, 0, key, hasColors)) continue;
        if (key == "TexFile") {
            const std::string name = tk.GetTokensAfter(0, 0);
            // The texture is dropped first, so a refused or unconvertible name leaves the figure
            // without one.
            work.texImage = wxImage();
            if (!IsBareName(name)) continue;
            const std::wstring file = Companion(folder, name);
            if (file.empty()) continue;
            wxLogNull quiet;
            // Figures and lines naming one file share one decode.
            work.texImage = images.Load(file, detail::kMaxTexturePixels - images.Pixels());
            if (images.TooLarge() || images.Pixels() > detail::kMaxTexturePixels) {
                std::cerr << "[CFigFile::Open] The texture images of the file's figures hold more than "
                          << detail::kMaxTexturePixels << " pixels.\n";
                return false;
            }
        } else if (key == "RGBPos") {
            const int n = tk.TokenCount(0) - 1;
            // Every token after the key is a position.
            work.rgbPos.resize(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c) work.rgbPos[c] = tk.ToInt(0, 1 + c);
        } else if (key == "RGBColor") {
            // Whole triples only: 7 values give 2 colours and the last value is dropped.
            const int n = (tk.TokenCount(0) - 1) / 3;
            work.rgbColor.resize(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c)
                work.rgbColor[c] = CPt3D<float>(tk.ToFloat(0, 1 + 3 * c), tk.ToFloat(0, 2 + 3 * c),
                                                tk.ToFloat(0, 3 + 3 * c));
        } else if (key == "AlphaPos") {
            // Whole pairs only, as for RGBColor.
            const int n = (tk.TokenCount(0) - 1) / 2;
            work.alphaPos.resize(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c)
                work.alphaPos[c] = CPt2D<int>(tk.ToInt(0, 1 + 2 * c), tk.ToInt(0, 2 + 2 * c));
        }
    }
    // Input that ends without CANVASRGB is accepted too.
    return true;
}

} // namespace VOQ
