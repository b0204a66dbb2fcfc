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

#include <istream>
#include <string>
#include <vector>

#include "voq/figure/FigInfo.h"
#include "voq/figure/FigTypes.h"
#include "voq/foundation/Color.h"
#include "voq/foundation/Records.h"
#include "voq/geometry3d/Poly3D.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/geometry3d/Tri3D.h"

class wxSocketBase;

namespace VOQ {

template <class T> class CMesh;
class CToken;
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
    // Appends the other document's figures by taking over their data, which
    // a large model then does not have to be copied for; the other document
    // is left without figures.
    void Append(CFigFile&& other);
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
    // ";a;b;" back (";" for an axis index outside 0 to 2, whose SetTicks
    // does nothing).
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

    // True only when all three axes draw their grid. An axis index outside
    // 0 to 2 reads false, an empty title, a default font or untouched
    // limits, and changes nothing.
    bool IsGridEnabled() const;
    bool IsGridEnabled(int k) const { return ValidAxis(k) && axisInfo[k].grid; }
    bool IsAutoTickEnabled(int k) const { return ValidAxis(k) && axisInfo[k].autoTick; }
    bool IsAutoLimitEnabled(int k) const { return ValidAxis(k) && axisInfo[k].autoLimit; }
    void EnableGrid(int k, bool on)
    {
        if (ValidAxis(k)) axisInfo[k].grid = on;
    }
    void EnableAutoTick(int k, bool on)
    {
        if (ValidAxis(k)) axisInfo[k].autoTick = on;
    }
    void EnableAutoLimit(int k, bool on)
    {
        if (ValidAxis(k)) axisInfo[k].autoLimit = on;
    }
    void ResetAxis(int k, const std::string& title)
    {
        if (ValidAxis(k)) axisInfo[k].Reset(title);
    }
    void HideAxis(int k)
    {
        if (ValidAxis(k)) axisInfo[k].Hide();
    }
    std::string GetTitle(int k) const { return ValidAxis(k) ? axisInfo[k].title : std::string(); }
    void SetTitle(int k, const std::string& t)
    {
        if (ValidAxis(k)) axisInfo[k].title = t;
    }
    SFontInfo GetTitleFontInfo(int k) const { return ValidAxis(k) ? axisInfo[k].titleFont : SFontInfo(); }
    void SetTitleFontInfo(int k, const SFontInfo& f)
    {
        if (ValidAxis(k)) axisInfo[k].titleFont = f;
    }
    SFontInfo GetTickFontInfo(int k) const { return ValidAxis(k) ? axisInfo[k].tickFont : SFontInfo(); }
    void SetTickFontInfo(int k, const SFontInfo& f)
    {
        if (ValidAxis(k)) axisInfo[k].tickFont = f;
    }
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
    // leaves the document unchanged; so does a file that holds nothing to
    // show, with "[CFigFile::ReadOBJ] No points or faces: <path>" (PLY
    // likewise, "No faces" for VRML, "No triangles" for STL).
    bool ReadSTL(const wchar_t* path);
    bool ReadOBJ(const wchar_t* path);
    bool ReadPLY(const wchar_t* path);
    bool ReadVRML(const wchar_t* path);
    // A locked mesh file: its triangles become one BasicShape figure (with
    // the corner colours when the file has them) through ReadTri. The
    // identifier strings go to *ids, whatever ReadTri answers. A file without
    // triangles reads as false, the document unchanged, with
    // "[CFigFile::ReadQDK] No triangles: <path>". Defined with the locked
    // mesh file in voq/scene/LockedMesh.cpp.
    bool ReadQDK(const wchar_t* path, std::vector<std::string>* ids);

    // ------------------------------------------------------------ typed arrays
    // Element type codes of ReadBuffer: signed char 1, unsigned char 2,
    // short 3, unsigned short 4, int 5, unsigned int 6, float 7, anything
    // else (double) 8.

    // Figure 0 from three arrays and colours: reused (header, settings,
    // buffer) when type, codes and sizes match, else replaced by a new
    // figure, which keeps the old settings when the type stays. Arrays that
    // are null or have no elements leave their channel as it was. The view
    // and axis settings are reset when the document was empty or the type
    // changed. Instances: (int, float, int), (int, float, unsigned char),
    // (float, float, int), (float, float, float), (double, double, double).
    template <class X, class Y, class Z>
    bool ReadBuffer(EFigType type, const X* x, int nx, const Y* y, int ny, const Z* z, int nz,
                    const SColor* colors, int nc);
    // Figures 0 to n - 1 from n headers and raw blocks (figures beyond stay).
    // A figure equal in type, codes, counts and data size is reused; a block
    // whose data size word differs from its counts makes a figure that is
    // removed at the end. False at once on an invalid header.
    bool ReadBuffer(const SFigHeader* headers, const void* const* buffers, int n);
    // A curve (type 2) of n points; x and z may be null. Without append the
    // document is cleared first.
    bool ReadCurve(const float* x, const float* y, const float* z, int n, bool append);
    // A height map (type 3): X 0 to nx - 1, Y the nx * ny heights row after
    // row, Z 0 to ny - 1. Replaces the document.
    bool ReadHMap(const float* z, int nx, int ny);
    // Histogram (Bar2D) of every token read as a number (non-numbers 0):
    // X the bin centres, Y the percentage of values in each bin. With
    // autoRange the range is the values' own, else lower to upper; values
    // outside fall into the end bins. False, unchanged, without values.
    bool ReadHisto1V(const CToken& token, int nbins, float lower, float upper, bool autoRange);
    // Two-variable histogram (Bar3D) of the pairs of tokens 0 and 1 of every
    // line: one bar per non-empty bin (X first variable, Z second variable,
    // Y percentage).
    bool ReadHisto2V(const CToken& token, int nx, float lowerX, float upperX, int ny, float lowerY,
                     float upperY, bool autoRange);
    // A point figure ("Point cloud") from lines of x y z (and nx ny nz with
    // normals) and, when PtcToSurf makes one, a surface figure ("Surface")
    // put before it and selected.
    bool ReadPtc(const CToken& token, int k, float factor, bool normals);
    // An image figure (type 11) of width * height RGB pixels, replacing all
    // figures; the view and axis settings are reset only with reset.
    bool ReadImage(const unsigned char* rgb, int width, int height, bool reset);

    // ------------------------------------------------------------ files
    // The token file: view, axis and figure settings as text, Bar2D, Curve
    // and Bar3D data inline, all other data in a data file "<name>.fgd"
    // beside it, texture images as "<name>_tex<i>.png". A path with the
    // extension "fgd" (any case) writes or reads the data file alone. Save
    // is false, with "[CFigFile::Save] Failed to save: <path>" and every
    // file it wrote removed, when the document is empty (quietly) or the
    // token or data file cannot be written.
    bool Save(const wchar_t* path);
    // Reads a token file. False, the document unchanged, when the file
    // cannot be opened ("[CFigFile::Open] Failed to open: <path>") or its
    // first line lacks "VOQ++ FIG token" ("[CFigFile::Open] Not a figure
    // file: <path>"); false when its data file cannot be read (the document
    // then as OpenFGD leaves it); false, the document unchanged, when the
    // texture images it names decode to more than four images of 4096 x
    // 4096 pixels ("[CFigFile::Open] The texture images of the file's
    // figures hold more than <n> pixels."). Figures naming one image file
    // share its pixels.
    bool Open(const wchar_t* path);
    // Every header (words 0 and 1 set to 48 and the data size), then every
    // block. False on an empty document; on a write failure
    // "[CFigFile::SaveFGD] Failed to save: <path>", the file it was to replace
    // left as it was.
    bool SaveFGD(const wchar_t* path);
    // Replaces the figures by those of a data file and resets the view and
    // axis settings. False, the document unchanged, when the file cannot be
    // opened or its first header is short, invalid or of a size other than
    // 48, and after "[CFigFile::OpenFGD] The solids of the file's shape
    // figures make more than 4000000 surface points." when the solids of its
    // BasicShape figures together would (each figure counted as its shape
    // object builds it). Every other later failure (a header short or
    // invalid, a figure count or block the bytes left cannot hold, a figure
    // that cannot be inserted) leaves the document empty.
    bool OpenFGD(const wchar_t* path);

    // ------------------------------------------------------------ commands and socket
    // Applies a settings command text line by line ("FigType k" chooses the
    // figure for the figure keys that follow). Always true.
    bool ReadCmd(const std::string& text);
    // Reads one message from a connected socket (blocking, whole reads,
    // 10 s timeout) and destroys the socket: a figure data message when
    // word 2 of its first header is not 0, a settings message otherwise.
    // 0 on failure; otherwise 1 for data or 3 for settings, plus 1 when bit 0
    // of word 0 is clear.
    int ReadSocket(wxSocketBase* sock);
    // A figure data message: N (word 2, 1 to 10,000) header-and-block pairs
    // replacing figures 0 to N - 1. A block whose size word differs from its
    // counts is skipped and its figure removed. False when a header is
    // invalid or its sizes unusable, the message would pass 1 GiB, or the
    // socket fails; the figures read whole are then placed and the
    // message's figures whose data were not read removed. The message is
    // read whole before the document changes: false, the document
    // unchanged, after "[CFigFile::ReadSocket_Data] The solids of the
    // document's shape figures would make more than 4000000 surface
    // points." when the BasicShape figures of the document as the message
    // would leave it (those it keeps included) would make more than that
    // and more than the document did before. Destroys the socket.
    bool ReadSocket_Data(wxSocketBase* sock);
    // A settings message: the header, then word 1 bytes of command text.
    // False, nothing read or applied, for a length outside 0 to 16 MiB or a
    // short read. Destroys the socket.
    bool ReadSocket_Setting(wxSocketBase* sock);
    // Word 0 of the waiting message's first header shifted right by one;
    // -1 when its bit 15 is set or no whole header arrives. Leaves the
    // socket open and the message unread.
    int PeekSocket(wxSocketBase* sock);

    // ------------------------------------------------------------ primitive token lists
    // One BasicShape figure of the primitive groups, solids and colours of
    // the list and, when it holds "VOQ_TEXT" records, one 3D text figure
    // after it; replaces the document. False, unchanged, when the list makes
    // nothing, and after "[CFigFile::ReadShape] The solids of the list make
    // more than 1000000 surface points." when its solids together would have
    // more points than one solid may (one solid at that cap still reads).
    bool ReadShape(const CToken& token);

    // ------------------------------------------------------------ volumes
    // A volume figure (type 6) of the largest power-of-two sides not above
    // the source's, resampled by nearest neighbour, with voxel sizes that
    // keep the source's extent. False, the document untouched, for a null
    // source, a side not above 0 or a figure of more than INT_MAX voxels.
    bool ReadVolume(const unsigned char* voxels, int width, int height, int depth, float sx, float sy,
                    float sz);
    // Voxelises the mesh of an STL file into a mask about resolution voxels
    // along its longest side and shows the set voxels as one BasicShape
    // group: points (mode <= 0), boxes (1) or 12-sided prisms (>= 2).
    // False with a message, the document untouched, when the mesh is a point,
    // its extent passes the float range or the mask would pass INT_MAX voxels.
    bool RasterizeSTL(const wchar_t* path, int resolution, bool fill, int mode);

private:
    // The data file written and closed under its save's new name, not yet
    // in place (os->Save().Commit() puts it there); false, with SaveFGD's
    // failure line and nothing left behind, when that failed.
    bool WriteFGD(COutFile* os, const wchar_t* path);
    // False with "<who> No points or faces: <path>" when nothing is left
    // to show.
    bool ReadFaces(const std::vector<CPt3D<float>>& vtx, const std::vector<SColor>& vtxColor,
                   const std::vector<SColor>& faceColor, const detail::SFaceList& faces, const char* who,
                   const wchar_t* path);
    SFigInfo* SelInfo();
    const SFigInfo* SelInfo() const;
    // Whether p points into a buffer of this document.
    bool OwnsBuffer(const void* p) const;
    // Byte offset of channel 0, 1, 2 or of the colours (3) in figure i.
    int64_t ChannelOffset(int i, int part) const;
    void WriteFigCounts();
    // RemoveFig of every listed figure from the last to the first (duplicates
    // and indices out of range ignored), in one pass over the document.
    void RemoveFigs(std::vector<int> list);
    // InsertFig and RemoveFig in one step for readers that place many
    // figures: figure i (a zero-filled buffer, settings reset for its type)
    // replaces figure i in place or, with i equal to the count, is appended.
    // With data (a malloc block of the header's byte size, already filled)
    // the figure takes that block over instead, also when it is refused.
    // The figure-count words are left to the caller's WriteFigCounts. i or
    // -1 (InsertFig's refusals and message).
    int PlaceFig(int i, const SFigHeader& header, unsigned char* data = nullptr);
    static bool ValidAxis(int k) { return k >= 0 && k < 3; }
    // Applies a shared view or axis key of row of a settings text; false
    // when the key is none of them. A command text sets only the flags of
    // "Colorbar", "Legend" and "Lighting" and takes no font keys.
    bool ApplyViewKey(const CToken& tk, int row, const std::string& key, bool commandText);
    // Token file reading after the header lines; false, with its message,
    // when the file's texture images pass kMaxTexturePixels.
    bool ReadTokenBody(std::istream& is, const std::wstring& folder);

    std::vector<SFigHeader> figHeaders;
    std::vector<SFigInfo> figInfos;
    CSharedInfo sharedInfo;
    SAxisInfo axisInfo[3];
    int32_t selection;
    std::vector<unsigned char*> buffers;
};

} // namespace VOQ
