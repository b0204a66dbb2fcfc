// CFigFile: the figure document, the data of one plot scene.
//
// An ordered list of figures, each a 48-byte SFigHeader, its display
// settings (SFigInfo) and one byte buffer owned by the document, plus the
// view settings all figures share (CSharedInfo), the settings of the axes of
// the X, Y and Z channels (SAxisInfo) and the index of the selected figure
// (-1 for none).
//
// Buffer of a figure, without gaps: the X channel (X count elements of the X
// element type), the Y channel, the Z channel, then colour count RGB byte
// triples. A channel's byte size is its count times its element size
// (EDataType; 1 for an invalid code), a negative result counting 0. Sizes
// are formed in 64 bits; a figure whose buffer would exceed INT_MAX bytes is
// refused.
//
// The document keeps word 2 (the figure-count word) of every header equal to
// its number of figures. A figure index out of range is answered with 0,
// null, -1, false or an empty string; modifying calls then do nothing.
// Messages go to std::cerr; nothing is thrown. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "voq/figure/FigInfo.h"
#include "voq/figure/FigTypes.h"
#include "voq/foundation/Color.h"
#include "voq/foundation/Records.h"
#include "voq/geometry3d/Poly3D.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/geometry3d/Tri3D.h"

namespace VOQ {

template <class T> class CMesh;
namespace detail {
struct SFaceList;
}

class CFigFile {
public:
    // An empty document: no figures, selection -1, default view settings and
    // axes titled "X", "Z", "Y".
    CFigFile();
    // Deep copies: the copy owns its own buffers. The selection is lowered to
    // the last copied figure when some figure could not be copied.
    CFigFile(const CFigFile& other);
    CFigFile& operator=(const CFigFile& other);
    ~CFigFile();

    // ------------------------------------------------------------ figures

    int FigCount() const { return static_cast<int>(figHeaders.size()); }
    // Type of figure i (or of the selected figure); 0 when there is none.
    EFigType GetFigType(int i) const;
    EFigType GetFigType() const { return GetFigType(selection); }
    // True when some figure has a 3D type.
    bool Has3DFig() const;
    int GetSel() const { return selection; }
    // Header, settings of figure i; null when i is out of range.
    const SFigHeader* GetHeader(int i) const;
    const SFigInfo* GetFigInfo(int i) const;

    // Byte sizes of the channels and the colour triples of figure i.
    int XByteSize(int i) const;
    int YByteSize(int i) const;
    int ZByteSize(int i) const;
    int CByteSize(int i) const;
    int DataByteSize(int i) const;
    // Start of a channel or of the colour triples inside figure i's buffer;
    // null when i is out of range.
    void* XPtr(int i);
    void* YPtr(int i);
    void* ZPtr(int i);
    void* CPtr(int i);
    const void* XPtr(int i) const;
    const void* YPtr(int i) const;
    const void* ZPtr(int i) const;
    const void* CPtr(int i) const;

    // InsertFig at FigCount().
    int AddFig(const SFigHeader& header);
    // Inserts a figure at i (0..FigCount()) with settings reset for its type
    // and a zero-filled buffer of DataByteSize bytes. The first figure of an
    // empty document becomes selected; an existing selection is not
    // shifted. -1, quietly, when i is out of range or the X, Y and Z counts
    // are all 0. A negative count or colour count, a buffer above INT_MAX
    // bytes or a failed allocation give "[CFigFile::InsertFig] Insufficient
    // memory. Fig type No. <i> skipped." and -1, the figure not inserted (a
    // document that held nothing is cleared with its settings).
    int InsertFig(int i, const SFigHeader& header);
    // Replaces figure i by a new zero-filled figure; its settings survive
    // when the type stays. i or -1.
    int ReplaceFig(int i, const SFigHeader& header);
    // Removes figure i. Removing the only figure clears the document with
    // its settings. A selection at or beyond the new count moves down by 1.
    void RemoveFig(int i);
    // Removes all figures, selection -1; with resetSettings the view and
    // axis settings are reset too.
    void Clear(bool resetSettings);
    // Appends copies of the other document's figures (header, settings,
    // data). Appending the document to itself copies each figure present at
    // the start once.
    void Append(const CFigFile& other);
    // Exchanges the whole contents of two documents without copying data.
    void Swap(CFigFile& other);
    // Selects figure i when it exists; in any case turns the clip plane of
    // every other figure off.
    void SetSel(int i);

    // Channel 0, 1 or 2 (X, Y, Z) of figure i converted element by element
    // to T (int truncates toward zero; a NaN gives 0 and values beyond the
    // int range are clamped). *out is emptied first. False when i or the
    // channel is out of range, the element type is invalid (*out then holds
    // count zeros), the count is negative, or memory runs out
    // ("[CFigFile::OutputData] Insufficient memory.").
    template <class T> bool OutputData(int i, int channel, std::vector<T>* out) const;
    // The colour triples of figure i. False when i is out of range, the
    // count is negative or memory runs out.
    bool OutputTrueColor(int i, std::vector<SColor>* out) const;

    // ------------------------------------------------------------ whole settings

    const CSharedInfo& GetSharedInfo() const { return sharedInfo; }
    // Axis k (0 x, 1 y, 2 z); null for any other k.
    const SAxisInfo* GetAxisInfo(int k) const;
    // Shared settings reset for figure 0's type (plain defaults when empty);
    // axis 0 titled "X"; with no figures or some 3D figure the axes 1 and 2
    // titled "Z" and "Y", otherwise "Y" and a hidden third axis.
    void ResetSharedInfoAxis();
    // Takes over the other document's shared and axis settings, and the
    // settings of each figure of the same type at the same index (keeping
    // its own opacity; a -2 colouring falls back to -1 without colours).
    void CopySetting(const CFigFile& other);
    // Tick labels of an axis from a text split at ";"; GetTicks gives
    // ";a;b;" back.
    void SetTicks(int axis, const std::string& text);
    std::string GetTicks(int axis) const;

    // ------------------------------------------------------------ shared view

    void SetMaximized(bool on) { sharedInfo.maximized = on; }
    void SetWinSize(int cx, int cy) { sharedInfo.winSize = CSize2D<int>(cx, cy); }
    void EnableFixedAspect(bool on) { sharedInfo.fixedAspect = on; }
    void EnableLighting(bool on) { sharedInfo.lighting = on; }
    // The drawing region in fractions of the window (y up); the view zooms
    // and shifts it.
    void SetViewport(const CRect<float>& r) { sharedInfo.viewport = r; }
    // Overlay anchors, fractions of the client size (y down).
    void SetColorbarPos(const CPt2D<float>& p) { sharedInfo.colorbarPos = p; }
    void SetLegendPos(const CPt2D<float>& p) { sharedInfo.legendPos = p; }
    // Clamped to [-pi/2, pi/2].
    void SetXAngle(float a);
    // Kept when -pi < a <= pi, else wrapped through atan2(sin a, cos a).
    void SetYAngle(float a);
    void SetZAngle(float a);
    void SetLightXAngle(float a);
    void SetLightYAngle(float a);
    void GetBKColor(float* rgb) const;
    void SetBKColor(const float* rgb);
    void GetAxisColor(float* rgb) const;
    void SetAxisColor(const float* rgb);
    void GetAmbientLight(float* rgba) const;
    void SetAmbientLight(const float* rgba);
    SFontInfo GetLegendFontInfo() const { return sharedInfo.legendFont; }
    void SetLegendFontInfo(const SFontInfo& f) { sharedInfo.legendFont = f; }

    // ------------------------------------------------------------ axes (k = 0, 1, 2)

    // True only when all three axes draw their grid.
    bool IsGridEnabled() const;
    bool IsGridEnabled(int k) const { return axisInfo[k].grid; }
    bool IsAutoTickEnabled(int k) const { return axisInfo[k].autoTick; }
    bool IsAutoLimitEnabled(int k) const { return axisInfo[k].autoLimit; }
    void EnableGrid(int k, bool on) { axisInfo[k].grid = on; }
    void EnableAutoTick(int k, bool on) { axisInfo[k].autoTick = on; }
    void EnableAutoLimit(int k, bool on) { axisInfo[k].autoLimit = on; }
    void ResetAxis(int k, const std::string& title) { axisInfo[k].Reset(title); }
    void HideAxis(int k) { axisInfo[k].Hide(); }
    std::string GetTitle(int k) const { return axisInfo[k].title; }
    void SetTitle(int k, const std::string& t) { axisInfo[k].title = t; }
    SFontInfo GetTitleFontInfo(int k) const { return axisInfo[k].titleFont; }
    void SetTitleFontInfo(int k, const SFontInfo& f) { axisInfo[k].titleFont = f; }
    SFontInfo GetTickFontInfo(int k) const { return axisInfo[k].tickFont; }
    void SetTickFontInfo(int k, const SFontInfo& f) { axisInfo[k].tickFont = f; }
    void GetLimits(int k, float* lower, float* upper) const;
    // The smaller value becomes the lower limit.
    void SetLimits(int k, float a, float b);

    // ------------------------------------------------------------ figure settings
    // By index for the name; everything else acts on the selected figure.
    // Without a selection getters give the value noted, setters do nothing.

    std::string GetFigName(int i) const;
    void SetFigName(int i, const std::string& name);
    std::string GetFigName() const { return GetFigName(selection); }
    void SetFigName(const std::string& name) { SetFigName(selection, name); }
    bool HasTrueColor() const; // colour count not 0; false
    int GetSample() const;     // 1
    void SetSample(int n);
    int GetPointStyle() const; // 0
    void SetPointStyle(int s);
    float GetPointSize() const; // 1
    void SetPointSize(float s);
    int GetLineStyle() const; // 0
    void SetLineStyle(int s);
    int GetLineWidth() const; // 1
    void SetLineWidth(int w);
    float GetBarWidth() const; // 1; set clamped to [0.1, 1]
    void SetBarWidth(float w);
    float Get3DTextSize() const; // 0.05; set clamped to [0, 1]
    void Set3DTextSize(float s);
    bool IsPointEnabled() const; // false
    void EnablePoint(bool on);
    bool IsEdgeEnabled() const;
    void EnableEdge(bool on);
    bool IsSurfEnabled() const;
    void EnableSurf(bool on);
    bool IsTexEnabled() const;
    void EnableTex(bool on);
    int GetPointColorTable() const; // -1
    void SetPointColorTable(int t);
    int GetEdgeColorTable() const;
    void SetEdgeColorTable(int t);
    int GetSurfColorTable() const;
    void SetSurfColorTable(int t);
    // Three floats; without a selection the output stays untouched.
    void GetPointColor(float* rgb) const;
    void SetPointColor(const float* rgb);
    void GetEdgeColor(float* rgb) const;
    void SetEdgeColor(const float* rgb);
    void GetSurfColor(float* rgb) const;
    void SetSurfColor(const float* rgb);
    bool HasTexture() const;
    // Loads the texture image of the selected figure through the GUI
    // library (type detected from the file); null counts as an empty path.
    bool OpenTexImage(const wchar_t* path);
    void RemoveTex();
    float GetAlpha() const; // 1; set clamped to [0, 1]
    void SetAlpha(float a);
    void GetVolColorMap(std::vector<int32_t>* rgbPos, std::vector<CPt3D<float>>* rgbColor,
                        std::vector<CPt2D<int>>* alphaPos) const;
    void SetVolColorMap(const std::vector<int32_t>& rgbPos, const std::vector<CPt3D<float>>& rgbColor,
                        const std::vector<CPt2D<int>>& alphaPos);
    // Clip box faces (fractions 0 to 1; lower faces 0, upper 1 without a
    // selection). A lower face set alone stays at least 0.01 below its upper
    // face and not below 0; an upper face at least 0.01 above its lower face
    // and not above 1. A shift moves both faces, then holds the lower face in
    // [0, 0.99] and the upper in [0.01, 1].
    float GetClipXmin() const;
    float GetClipYmin() const;
    float GetClipZmin() const;
    float GetClipXmax() const;
    float GetClipYmax() const;
    float GetClipZmax() const;
    void SetClipXmin(float v);
    void SetClipYmin(float v);
    void SetClipZmin(float v);
    void SetClipXmax(float v);
    void SetClipYmax(float v);
    void SetClipZmax(float v);
    void ShiftClipX(float d);
    void ShiftClipY(float d);
    void ShiftClipZ(float d);
    int GetClipDir() const; // 0
    void SetClipDir(int d);
    int GetVolumeRenderingMode() const; // 1
    // Only 1 and 2 are stored.
    void SetVolumeRenderingMode(int mode);

    // ------------------------------------------------------------ BasicShape builders
    // Model data (x, y, z) are stored in the figure frame as (x, z, y), faces
    // with their corner order changed as each builder says. All return true
    // when the figure was made.

    // One figure from count floats of a triangle soup (nine a triangle) and,
    // when colors is not null, count / 3 colours. Corners are stored C, B, A;
    // the colours of the first and third corner of every whole triangle are
    // exchanged in the caller's array. The document is cleared with its
    // settings first. False, the document unchanged, for a count not above 0
    // or a null soup.
    bool ReadTri(const float* soup, int count, SColor* colors);
    // One figure from loose points (one group of code 0), triangles (one
    // group of code 4, corners 2, 1, 0) and polygons (one group of code 9
    // each, vertices last to first). colors, when given, holds one colour a
    // vertex in the order points, triangle corners, polygon corners and is
    // reordered in place to follow the corners; a list of another length is
    // left out. False, the document unchanged, when there is no vertex.
    bool ReadPtTriPly(const std::vector<CPt3D<float>>& points, const std::vector<CTri3D<float>>& tris,
                      const std::vector<CPoly3D<float>>& polys, std::vector<SColor>* colors);
    // One figure from a welded mesh, corners B, A, C, model axes scaled by
    // sx, sy, sz. Without append the document is cleared first (its
    // settings with reset); with append the figure goes after the others.
    bool ReadMesh(const CMesh<float>& mesh, float sx, float sy, float sz, bool append, bool reset);
    // File wrappers: the reader, then ReadTri or ReadPtTriPly. Colours are
    // handed on only when there is exactly one a vertex. A failing reader
    // leaves the document unchanged.
    bool ReadSTL(const wchar_t* path);
    bool ReadOBJ(const wchar_t* path);
    bool ReadPLY(const wchar_t* path);
    bool ReadVRML(const wchar_t* path);
    // A locked mesh file: its triangles become one BasicShape figure (with
    // the corner colours when the file has them) through ReadTri. The
    // identifier strings go to *ids, whatever ReadTri answers. A file without
    // triangles reads as false, the document unchanged.
    bool ReadQDK(const wchar_t* path, std::vector<std::string>* ids);

private:
    bool ReadFaces(const std::vector<CPt3D<float>>& vtx, const std::vector<SColor>& vtxColor,
                   const std::vector<SColor>& faceColor, const detail::SFaceList& faces);
    SFigInfo* SelInfo();
    const SFigInfo* SelInfo() const;
    // Whether p points into a buffer of this document.
    bool OwnsBuffer(const void* p) const;
    // Byte offset of channel 0, 1, 2 or of the colours (3) in figure i.
    int64_t ChannelOffset(int i, int part) const;
    void WriteFigCounts();

    std::vector<SFigHeader> figHeaders;
    std::vector<SFigInfo> figInfos;
    CSharedInfo sharedInfo;
    SAxisInfo axisInfo[3];
    int32_t selection;
    std::vector<unsigned char*> buffers;
};

} // namespace VOQ
