// CFltImg: the image for display and file exchange. One single-precision
// value per pixel (a CImg2D<float>), optional true colour in three byte
// planes of the same size, and an 8-bit RGB display image (wxImage) with a
// cached bitmap, both rebuilt lazily from the values through the display
// mapping: display mode, display limits and colour table.
//
// Colour-table choice: -2 the own table (SetColorTable with a table), -1 true
// colour (the planes; only while HasTrueColor()), 0..13 the built-in tables
// SColorTable::ppCT[n] (0 the grey ramp).
//
// Caches: code that writes the values directly calls FloatDataChanged()
// afterwards. It marks the limits stale (unless the mode is user limits),
// and the equalisation table, the display image and the bitmap stale.
//
// The grey of an RGB colour is (R * 0.299f + G * 0.587f) + B * 0.114f in
// single precision, everywhere in this class.
//
// Copies share the display image and the bitmap by the GUI library's
// reference counting and own everything else; a shared display image is
// unshared before it is rebuilt. GUI thread only.
//
// Messages go to the standard error stream as "[CFltImg::Method] ...".
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

#include "voq/foundation/Color.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"
#include "voq/image/Img2D.h"
#include "voq/image/Img3D.h"

class wxDC;

namespace VOQ {

class CFltImg {
public:
    // 0 automatic limits (minimum and maximum of the values), 1 histogram
    // equalised (limits automatic), 2 user limits. Stored without a range
    // check.
    enum EDisplayMode : int32_t { DisplayAuto = 0, DisplayEqualized = 1, DisplayUser = 2 };

    // ------------------------------------------------------------ value semantics

    // Empty, mode 0, table 0, limits 0 and 1, every cache stale, mask off
    // and black.
    CFltImg();
    // The default state, then Alloc (a size below 1 leaves the default).
    CFltImg(int w, int h);
    CFltImg(int w, int h, float v);
    CFltImg(const CFltImg& img);
    CFltImg& operator=(const CFltImg& img);
    ~CFltImg();

    // Free, then the plain image's header and values: no planes, no display
    // image, every cache stale. Nothing when img is this image's own data.
    CFltImg& operator=(const CImg2D<float>& img);

    // Exchanges every field.
    void Swap(CFltImg& img);
    // Mask off and black, header and values exchanged with img,
    // RemoveTrueColor, data change.
    void Swap(CImg2D<float>& img);
    // Only when w, h >= 0 and w * h equals v.size(): as above with the
    // vector's storage (header element size 4, w, h, depth 1).
    void Swap(std::vector<float>& v, int w, int h);

    // ------------------------------------------------------------ accessors

    int Width() const { return m_data.Width(); }
    int Height() const { return m_data.Height(); }
    bool IsEmpty() const { return m_data.IsEmpty(); }
    // The values; writers call FloatDataChanged() afterwards.
    const CImg2D<float>& Data() const { return m_data; }
    CImg2D<float>& Data() { return m_data; }
    // The colour planes: empty, or of the values' size.
    const CImg2D<unsigned char>& Red() const { return m_red; }
    const CImg2D<unsigned char>& Green() const { return m_green; }
    const CImg2D<unsigned char>& Blue() const { return m_blue; }
    EDisplayMode GetDisplayMode() const { return m_mode; }
    int GetColorTable() const { return m_colorTable; }
    bool HasTrueColor() const { return m_hasTrueColor; }
    bool IsMaskOn() const { return m_maskOn; }
    // Switches the mask off; its colour stays.
    void SetMaskOff() { m_maskOn = false; }
    SColor GetMaskColor() const { return m_maskColor; }

    // ------------------------------------------------------------ allocation

    // Nothing when w < 1 or h < 1. Otherwise the values are resized to
    // w x h (values held stay in storage order, added ones are 0), mask off
    // and black, RemoveTrueColor, data change. A refused or failed
    // allocation (std::length_error, std::bad_alloc) passes to the caller
    // with the image unchanged.
    void Alloc(int w, int h);
    // As above with every value v.
    void Alloc(int w, int h, float v);
    // Every value the grey of c, planes filled with c's components, choice -1.
    void Alloc(int w, int h, const SColor& c);
    // Mask off and black, values released, display image destroyed, planes
    // removed, data change.
    void Free();
    // The data-change marking.
    void FloatDataChanged();

    // ------------------------------------------------------------ colour planes

    // Planes released, has-true-colour false, choice -1 becomes 0, display
    // stale.
    void RemoveTrueColor();
    // Planes of the values' size (bytes held stay, added ones 0), or every
    // byte of a plane its component; has-true-colour true. Nothing for an
    // empty image. Allocation failures pass to the caller.
    void AllocRGB();
    void AllocRGB(unsigned char r, unsigned char g, unsigned char b);
    // n interleaved r, g, b bytes (n must be width * height * 3) into the
    // planes; choice -1. False for a wrong n, and after "Insufficient
    // memory".
    bool SetTrueColor(const unsigned char* rgb, int n);
    // Takes src's planes (extracted from its display image if need be).
    // False when the sizes differ or src has no colour.
    bool CopyTrueColor(CFltImg& src);
    // Makes the planes hold the colour: false without colour; extracts them
    // from the display image when they are not of the values' size.
    bool PII_to_RGB();

    // ------------------------------------------------------------ display settings

    void SetDisplayMode(EDisplayMode m);
    // The limits; computes them (minimum, maximum; a flat image gets
    // maximum = minimum + 1) when stale in modes 0 and 1. False, with
    // nothing written, when they are stale in mode 2.
    bool GetDisplayLimit(float* min, float* max);
    // Only in mode 2, only for min < max and only when one of them changes.
    void SetDisplayLimit(float min, float max);
    // Accepts -1 (only with colour) and 0..13 when different from the
    // current choice; ignores everything else.
    void SetColorTable(int n);
    // Choice -2 with a copy of the 256 colours of table.
    void SetColorTable(const SColor* table);
    // Mask on with colour c; bitmap stale.
    void SetMaskColor(const SColor& c);

    // Slice z of vol into the values (vol's width and height), bytes to
    // float. Does nothing for a slice outside the volume; allocation failure
    // prints "[CFltImg::CopyXYSliceIn3D] Insufficient memory.\n".
    void CopyXYSliceIn3D(const CImg3D<unsigned char>& vol, int z);

    // ------------------------------------------------------------ display image

    // Rebuilds the display image, at most rect's size (null: full size),
    // sampling the values: target column j reads column trunc(j * (w / tw)),
    // row i row trunc(i * (h / th)) (double). Grey level, single precision:
    // 0 at or below the minimum and for NaN, 255 at or above the maximum,
    // else trunc((v - min) * (255 / range) + 0.5), clamped to 0..255; in
    // mode 1 through the equalisation table. A non-finite limit gives an
    // all-black display. Then coloured by the choice; true colour keeps each
    // pixel's hue at the grey level's brightness (grey when the planes are
    // missing). True for an empty image (nothing done); false for an empty
    // rect or when the display image cannot be created.
    bool Flt_to_PII(const CRect<int>* rect = nullptr);
    // Takes the display image as the values: each value the grey of its
    // pixel; a non-grey pixel sets has-true-colour and choice -1. A fresh
    // load (empty before) switches to mode 2 with limits 0 and 255.
    bool PII_to_Flt();
    // The display image at full size (rebuilt if needed), owned by this
    // image; null when empty or when the rebuild fails.
    wxImage* GetwxImage();
    // Loads a picture (a copy, or shared when copy is false) as the display
    // image and converts it with PII_to_Flt. False for an invalid picture.
    bool SetwxImage(const wxImage& image, bool copy);
    // Bakes the current display mapping into the values: each value becomes
    // the grey of its full-size display pixel.
    void SetBitmapToFloat();
    // Draws the image stretched into rect through the cached bitmap.
    void Draw(wxDC* dc, const CRect<int>& rect);
    bool GetBitmapFromClipboard();
    bool SetBitmapToClipboard();
    // The "quality" option of the display image, used by the JPEG writer.
    void SetJPEGQuality(int quality);
    // The value at (x, y) and the colour the display shows for it. False
    // while the limits (or in mode 1 the table) are stale, outside the
    // image, or without a display image.
    bool GetPixelInfo(int x, int y, float* value, unsigned char* r, unsigned char* g, unsigned char* b) const;

    // ------------------------------------------------------------ files

    // By extension (letter case ignored): u8, s8, u16, s16, u32, s32, dbl
    // and flt Zr3 files; asc text matrices (save only); sw recordings (open
    // only); tif and tiff 16-bit TIFF first (open), tiff 16-bit signed TIFF
    // (save); bmp, ico, jpeg, jpg, pcx, png, pnm, tif, xpm through the GUI
    // library's handlers (save through the display image). Open gives a
    // picture only to the GUI library's reader of the kind its name says
    // (see PictureFile.h: also gif, tga, cur, ani, iff, pbm, pgm, ppm), or
    // for any other name the kind its leading bytes show, and only when
    // PictureFault finds its header sound; otherwise it prints
    // "[CFltImg::Open] ", the reason, ": " and the path, and fails.
    bool Open(const wxString& path);
    // Save may rebuild the display image; it never changes the values.
    bool Save(const wxString& path);
    // Single-channel 16-bit TIFF (path in UTF-8), in strips or tiles.
    // OpenTIFF16 takes the samples as signed when the file's SampleFormat
    // says so (2, as SaveTIFF16 writes), else as unsigned (1 or no tag); it
    // fails silently for other layouts, so another reader may try, prints
    // "[CFltImg::OpenTIFF16] ", the reason, ": " and the path when data of
    // its layout cannot be read or makes more values than the file's size
    // makes plausible, and leaves the image unchanged on failure.
    // Open refuses such a file with the reason rather than give it to
    // another reader.
    bool OpenTIFF16(const char* path);
    // Writes the values as signed 16-bit grey samples (truncated, clamped,
    // NaN 0), uncompressed, one scanline at a time. Failures print
    // "[CFltImg::SaveTIFF16] Failed to save: " and the path; a partial file
    // is removed.
    bool SaveTIFF16(const char* path) const;
    // The middle frame of an sw recording (see SWFile.h).
    bool OpenSW(const wchar_t* path);

    // ------------------------------------------------------------ EPS

    // The image body of an EPS document (see EPSFrame.h): the display image
    // at full size, one point per pixel, or scaled into rect. False, with
    // nothing written, for an empty image or when the display image cannot
    // be built.
    bool WriteEPS(std::ostream& out, const CRect<double>* rect);

    // ------------------------------------------------------------ geometric operations
    //
    // Operations with a destination refuse (false) a null destination or one
    // that is this image, and an empty source; they end by giving the
    // destination this image's display mode, colour-table choice and limits.
    // Colour planes follow the values through the byte form of the same pixel
    // function. An allocation failure prints "[CFltImg::<operation>]
    // Insufficient memory.\n" and returns false.

    // Outside a centred figure every value becomes c's grey and every plane
    // c's component: 0 rounded corners (radius 0.2 min(w, h)), 1 the
    // inscribed circle, 2 the inscribed ellipse; other types change nothing.
    void Border(int type, const SColor& c);
    // The part of region inside the image (false when empty).
    bool Crop(CFltImg* dst, const CRect<int>& region);
    // Whole image onto w x h with an EResizeMode.
    bool Resize(CFltImg* dst, int w, int h, int mode);
    // Into the destination's own size (it must hold data); angle in
    // hundredths of a degree. Quarter turns need the transposed size (false
    // otherwise, nothing written).
    bool Rotate(CFltImg* dst, int angle, bool bilinear);
    // In place; only the display goes stale. False for an empty image.
    bool Flip(bool leftRight);
    // The image drawn as a circular sector (columns across the angle, rows
    // along the radius); angle 0 or a multiple of 2 pi is a full turn.
    bool Fan(CFltImg* dst, float fill, double angle, double inner, double outer, bool bilinear);
    // The sector with the given apex unrolled into a rectangle.
    bool Unfan(CFltImg* dst, float fill, const CPt2D<double>& apex, double angle, bool bilinear);
    bool FlattenVase(CFltImg* dst, float fill, const double* radii, int count, int strips);
    bool FlattenSphere(CFltImg* dst, float fill, double span, int strips);
    // Radial distortion about centre; enlarge with k > 0 grows the output by
    // the factor 1 + k.
    bool Radial(CFltImg* dst, const CPt2D<double>& centre, double k, bool enlarge);
    // This image becomes first and second side by side (equal heights) or
    // one above the other (equal widths). This image may be neither input.
    bool Join(CFltImg& first, CFltImg& second, bool sideBySide);
    // src pasted at (x, y), clipped to this image.
    bool Insert(CFltImg& src, int x, int y);
    // An RGB picture pasted at (x, y); picture pixels equal to the key colour
    // are skipped when all three key values lie in 0..255.
    bool Insert(const wxImage& picture, int x, int y, int keyRed, int keyGreen, int keyBlue);
    // Target = source * srcWeight + target * dstWeight over the clipped
    // region at (x, y).
    bool Blend(CFltImg& src, int x, int y, double srcWeight, double dstWeight);

    // ------------------------------------------------------------ filters and alignment

    // ImgGamma on the values and on each plane.
    bool Gamma(double gamma);
    // Planes only: each byte trunc(pow(byte / 255, gamma) * 255), clamped to
    // 0..255; the values become the grey of the new bytes. False without
    // colour.
    bool Gamma(double red, double green, double blue);
    // Fills the pixels whose weight is not above 0 (weight of this size).
    bool Complete(const CFltImg& weight);
    // Moving mean (weighted by mask, w x h values, when given) and median.
    bool FltMean(CFltImg* dst, const float* mask, int bw, int bh);
    bool FltMedian(CFltImg* dst, int bw, int bh);
    bool FltGauss(int nx, int ny);
    bool FltISEF(double b);
    // Warps this image into the destination's size by the homography h
    // (destination pixel to source point); unreachable pixels 0.
    bool ProjDefm(CFltImg* dst, double* h, bool bilinear);
    // This image becomes first warped onto second (projectively or by a
    // dense displacement field). Inputs of equal size, neither this image.
    bool ProjAlign(CFltImg& first, CFltImg& second, bool bilinear);
    bool ElasAlign(CFltImg& first, CFltImg& second, bool bilinear);
    // At each pixel the sharper of two equally sized pictures (by smoothed
    // 3 x 3 variance), or their variance-weighted mean; the plain mean where
    // both are flat. Planes only when both inputs have colour.
    bool AllFocus(CFltImg& first, CFltImg& second);

private:
    // The display-settings transfer from this image to dst; true.
    bool TransferDisplay(CFltImg* dst);
    void MarkDataChanged();
    void MaskOffBlack();
    // Sizes the three planes to the values, filled with fill[0..2] or keeping
    // their bytes (fill null); all three or none on failure, which passes on.
    void AllocPlanes(const unsigned char* fill);
    // Refreshes the display at full size when it is not current there.
    bool RefreshFullSize();
    bool IsCurrentFullSize() const;
    // Limits for modes 0 and 1 (ImgMinMax, flat gets max = min + 1).
    void ComputeLimits();
    void ComputeEqualization();
    // Grey level of v under the current mapping (limits current).
    int GreyLevel(float v) const;

    CImg2D<float> m_data;
    CImg2D<unsigned char> m_red;
    CImg2D<unsigned char> m_green;
    CImg2D<unsigned char> m_blue;
    wxImage m_display;
    wxBitmap m_bitmap;
    EDisplayMode m_mode = DisplayAuto;
    int32_t m_colorTable = 0;
    float m_dispMin = 0.0f;
    float m_dispMax = 1.0f;
    bool m_hasTrueColor = false;
    bool m_limitsStale = true;
    bool m_histStale = true;
    bool m_displayStale = true;
    bool m_bitmapStale = true;
    bool m_maskOn = false;
    SColor m_maskColor;
    std::vector<SColor> m_ownTable;
    std::vector<unsigned char> m_equTable;
};

} // namespace VOQ
