// Figures from plain arrays and token lists: typed buffers, raw header and
// block pairs, curves, height maps, histograms, point clouds and images.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "voq/figure/FigFile.h"
#include "voq/foundation/Token.h"
#include "voq/imgproc/ImgHistogram.h"
#include "voq/volume/PtcSurface.h"

namespace VOQ {

namespace {

// Data type code for an element type, chosen at compile time; any type not listed, double among
// them, maps to DT_FLOAT64.
template <class T> constexpr int32_t TypeCode()
{
    if constexpr (std::is_same_v<T, signed char>) return DT_INT8;
    if constexpr (std::is_same_v<T, unsigned char>) return DT_UINT8;
    if constexpr (std::is_same_v<T, short>) return DT_INT16;
    if constexpr (std::is_same_v<T, unsigned short>) return DT_UINT16;
    if constexpr (std::is_same_v<T, int>) return DT_INT32;
    if constexpr (std::is_same_v<T, unsigned int>) return DT_UINT32;
    if constexpr (std::is_same_v<T, float>) return DT_FLOAT32;
    return DT_FLOAT64;
}

// Header for a figure whose x, y and z blocks are all float32, holding nx, ny and nz values, with
// no colours; dataSize and figCount keep SFigHeader's defaults.
SFigHeader FloatHeader(int type, int nx, int ny, int nz)
{
    SFigHeader h;
    h.figType = type;
    h.xCount = nx;
    h.yCount = ny;
    h.zCount = nz;
    h.xType = h.yType = h.zType = DT_FLOAT32;
    h.colorCount = 0;
    return h;
}

// Does nothing when either pointer is null or the count is zero or less, so callers can pass empty
// blocks.
void CopyBytes(void* dst, const void* src, int64_t n)
{
    if (dst != nullptr && src != nullptr && n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
}

} // namespace

// ---------------------------------------------------------------- typed buffers

template <class X, class Y, class Z>
bool CFigFile::ReadBuffer(EFigType type, const X* x, int nx, const Y* y, int ny, const Z* z, int nz,
                          const SColor* colors, int nc)
{
    // Byte sizes are computed in 64 bits so that a count times an element size cannot overflow
    // int; each colour takes 3 bytes.
    const int64_t bx = static_cast<int64_t>(nx) * static_cast<int64_t>(sizeof(X));
    const int64_t by = static_cast<int64_t>(ny) * static_cast<int64_t>(sizeof(Y));
    const int64_t bz = static_cast<int64_t>(nz) * static_cast<int64_t>(sizeof(Z));
    const int64_t bc = static_cast<int64_t>(nc) * 3;
    // The data size word must hold the sum; InsertFig refuses the rest.
    const int64_t total = bx + by + bz + bc;
    if (total > INT_MAX) {
        std::cerr << "[CFigFile::InsertFig] Insufficient memory. Fig type No. 0 skipped.\n";
        return false;
    }
    SFigHeader h;
    h.dataSize = static_cast<int32_t>(total);
    h.figCount = 1;
    h.figType = type;
    h.xCount = nx;
    h.yCount = ny;
    h.zCount = nz;
    h.xType = TypeCode<X>();
    h.yType = TypeCode<Y>();
    h.zType = TypeCode<Z>();
    h.colorCount = nc;

    // The shared axis settings are reset only when the document had no figure or when figure 0
    // changes type.
    const bool reset = FigCount() == 0 || figHeaders[0].figType != type;
    if (FigCount() == 0) {
        if (InsertFig(0, h) < 0) return false;
    } else {
        // Figure 0 is reused in place, settings included, when its types and every block size
        // match. Otherwise a new figure goes in at 0, takes over the old figure's settings if the
        // type matches, and the old figure, now at 1, is removed. Later figures are left as they
        // are.
        const SFigHeader& o = figHeaders[0];
        const bool same = o.figType == type && o.xType == h.xType && o.yType == h.yType &&
                          o.zType == h.zType && XByteSize(0) == bx && YByteSize(0) == by &&
                          ZByteSize(0) == bz && CByteSize(0) == bc;
        if (!same) {
            if (InsertFig(0, h) < 0) return false;
            if (figHeaders[1].figType == type) figInfos[0] = figInfos[1];
            RemoveFig(1);
        }
    }
    // Only blocks with a positive count are copied, so the caller's arrays must hold nx, ny and nz
    // values and nc colours.
    if (nx > 0) CopyBytes(XPtr(0), x, bx);
    if (ny > 0) CopyBytes(YPtr(0), y, by);
    if (nz > 0) CopyBytes(ZPtr(0), z, bz);
    if (nc > 0) CopyBytes(CPtr(0), colors, bc);
    if (reset) ResetSharedInfoAxis();
    return true;
}

// Only these element type combinations are instantiated, so only these link from other files.
template bool CFigFile::ReadBuffer<int, float, int>(EFigType, const int*, int, const float*, int, const int*,
                                                    int, const SColor*, int);
template bool CFigFile::ReadBuffer<int, float, unsigned char>(EFigType, const int*, int, const float*, int,
                                                              const unsigned char*, int, const SColor*, int);
template bool CFigFile::ReadBuffer<float, float, int>(EFigType, const float*, int, const float*, int,
                                                      const int*, int, const SColor*, int);
template bool CFigFile::ReadBuffer<float, float, float>(EFigType, const float*, int, const float*, int,
                                                        const float*, int, const SColor*, int);
template bool CFigFile::ReadBuffer<double, double, double>(EFigType, const double*, int, const double*, int,
                                                           const double*, int, const SColor*, int);

// Loads n figures from headers and their data blocks into positions 0 to n - 1. Figure i is reused
// when its header matches in every field, replaced otherwise, and appended beyond the current
// count. An n below 1 changes nothing and returns true; an invalid header stops the load with
// false and keeps the figures placed so far.
bool CFigFile::ReadBuffer(const SFigHeader* headers, const void* const* buffers, int n)
{
    if (n < 1) return true;
    if (headers == nullptr || buffers == nullptr) return false;
    bool reset = false;
    std::vector<int> drop;
    // Figures are placed without rewriting every figure's count each time
    // (quadratic in the figure count); the counts are written once at the end.
    for (int i = 0; i < n; ++i) {
        const SFigHeader h = headers[i];
        if (!h.IsValid()) {
            WriteFigCounts();
            return false;
        }
        int at = -1;
        if (i < FigCount()) {
            const SFigHeader& o = figHeaders[i];
            if (o.figType == h.figType && o.xType == h.xType && o.yType == h.yType && o.zType == h.zType &&
                o.xCount == h.xCount && o.yCount == h.yCount && o.zCount == h.zCount &&
                o.colorCount == h.colorCount && o.dataSize == h.dataSize) {
                at = i;
            } else {
                // A replaced figure of the same type keeps its settings.
                const bool same = o.figType == h.figType;
                SFigInfo old;
                if (same)
                    old = figInfos[i];
                else
                    reset = true;
                // A figure that PlaceFig refuses is skipped and gets no data.
                if (PlaceFig(i, h) < 0) continue;
                if (same) figInfos[i] = std::move(old);
                at = i;
            }
        } else {
            reset = true;
            at = PlaceFig(FigCount(), h);
            if (at < 0) {
                // A failed first figure has always left a reset document.
                if (FigCount() == 0 && (h.xCount != 0 || h.yCount != 0 || h.zCount != 0)) Clear(true);
                continue;
            }
        }
        // One copy of dataSize bytes starting at XPtr fills the figure's whole data, so buffers[i]
        // must hold its blocks back to back. A figure whose header size disagrees with the
        // computed DataByteSize gets no data and is removed at the end.
        if (figHeaders[at].dataSize == DataByteSize(at))
            CopyBytes(XPtr(at), buffers[i], figHeaders[at].dataSize);
        else
            drop.push_back(at);
    }
    // Removal waits until after the loop, so the positions used inside the loop keep pointing at
    // the same figures.
    RemoveFigs(std::move(drop));
    WriteFigCounts();
    if (reset) ResetSharedInfoAxis();
    return true;
}

// ---------------------------------------------------------------- curves and maps

bool CFigFile::ReadCurve(const float* x, const float* y, const float* z, int n, bool append)
{
    // y is required. A null x or z gives that block a count of 0, so only the arrays passed in are
    // stored. With append false the document is cleared first.
    if (y == nullptr || n <= 0) return false;
    const SFigHeader h = FloatHeader(FIG_CURVE, x ? n : 0, n, z ? n : 0);
    if (!append) Clear(true);
    const int i = InsertFig(FigCount(), h);
    if (i < 0) return false;
    CopyBytes(YPtr(i), y, YByteSize(i));
    if (x) CopyBytes(XPtr(i), x, XByteSize(i));
    if (z) CopyBytes(ZPtr(i), z, ZByteSize(i));
    // The axis settings are reset only when this curve is the only figure, so appending keeps the
    // current view.
    if (FigCount() == 1) ResetSharedInfoAxis();
    return true;
}

// Height map of nx by ny values: x gets the column coordinates 0 to nx - 1, z the row coordinates
// 0 to ny - 1, and y all nx x ny heights copied from z. E.g. nx = 3 and ny = 2 give x = 0, 1, 2, z
// = 0, 1 and 6 heights.
bool CFigFile::ReadHMap(const float* z, int nx, int ny)
{
    if (z == nullptr || nx <= 0 || ny <= 0) return false;
    const int64_t cells = static_cast<int64_t>(nx) * ny;
    if (cells > INT_MAX) {
        std::cerr << "[CFigFile::InsertFig] Insufficient memory. Fig type No. 0 skipped.\n";
        return false;
    }
    Clear(true);
    if (InsertFig(0, FloatHeader(FIG_HEIGHTMAP, nx, static_cast<int>(cells), ny)) < 0) return false;
    float* px = static_cast<float*>(XPtr(0));
    float* pz = static_cast<float*>(ZPtr(0));
    for (int k = 0; k < nx; ++k) px[k] = static_cast<float>(k);
    for (int k = 0; k < ny; ++k) pz[k] = static_cast<float>(k);
    // 4 bytes per float height.
    CopyBytes(YPtr(0), z, cells * 4);
    ResetSharedInfoAxis();
    return true;
}

// ---------------------------------------------------------------- histograms

namespace {

struct SRange {
    float lo;
    float hi;
};

// With autoRange the range starts inverted, at (max, -max), so the first Widen sets both ends to
// the first value; otherwise the given bounds are put in order.
SRange StartRange(float lower, float upper, bool autoRange)
{
    const float big = std::numeric_limits<float>::max();
    if (autoRange) return {big, -big};
    return {std::min(lower, upper), std::max(lower, upper)};
}

void Widen(SRange* r, float v)
{
    if (v < r->lo) r->lo = v;
    if (v > r->hi) r->hi = v;
}

// A range of zero width, as when all values are equal, is widened by 0.5 each way so the bins get
// a nonzero width; e.g. all values 2 give [1.5, 2.5].
void OpenFlat(SRange* r)
{
    if (r->lo == r->hi) {
        r->lo -= 0.5f;
        r->hi += 0.5f;
    }
}

} // namespace

// Histogram of every token in the list, each read as a float: x holds the nbins bin centres and y
// the percentage of values in each bin. An nbins below 1 is taken as 1, and an empty list returns
// false with the document unchanged.
bool CFigFile::ReadHisto1V(const CToken& token, int nbins, float lower, float upper, bool autoRange)
{
    try {
        if (nbins < 1) nbins = 1;
        SRange r = StartRange(lower, upper, autoRange);
        std::vector<float> values;
        for (int row = 0; row < token.LineCount(); ++row)
            for (int col = 0; col < token.TokenCount(row); ++col) {
                const float v = token.ToFloat(row, col);
                values.push_back(v);
                if (autoRange) Widen(&r, v);
            }
        if (values.empty() || values.size() > static_cast<size_t>(INT_MAX)) return false;
        OpenFlat(&r);
        std::vector<int> counts(static_cast<size_t>(nbins), 0);
        // The document is cleared before InsertFig, so a failed insert leaves it empty.
        Clear(true);
        if (InsertFig(0, FloatHeader(FIG_BAR2D, nbins, nbins, 0)) < 0) return false;
        const int n = static_cast<int>(values.size());
        // The values are passed as an image n wide and one row high.
        ImgHistogram<float>(values.data(), n, 1, CRect<int>(0, 0, n, 1), r.lo, r.hi, counts.data(), nbins);
        float* px = static_cast<float*>(XPtr(0));
        float* py = static_cast<float*>(YPtr(0));
        for (int j = 0; j < nbins; ++j) {
            // Bin centre is lo + (j + 0.5) x bin width; e.g. lo = 0, hi = 10 and nbins = 5 give 1,
            // 3, 5, 7, 9.
            px[j] = (static_cast<float>(j) + 0.5f) * (r.hi - r.lo) / static_cast<float>(nbins) + r.lo;
            // The product in 64 bits: a bin of more than 21 million values
            // overflowed a 32-bit product.
            const int64_t pct = static_cast<int64_t>(counts[j]) * 100;
            py[j] = static_cast<float>(pct) / static_cast<float>(n);
        }
        ResetSharedInfoAxis();
        return true;
    } catch (const std::bad_alloc&) {
        std::cerr << "[CFigFile::ReadHisto1V] Insufficient memory.\n";
        return false;
    }
}

// Two-variable histogram from the first two tokens of each row; rows with fewer tokens are skipped
// and extra tokens are ignored. Only nonzero cells are stored, as a 3D bar figure: x is the x bin
// centre, z the y bin centre, and y the cell's percentage of all pairs.
bool CFigFile::ReadHisto2V(const CToken& token, int nx, float lowerX, float upperX, int ny, float lowerY,
                           float upperY, bool autoRange)
{
    try {
        if (nx < 1) nx = 1;
        if (ny < 1) ny = 1;
        const int64_t cells = static_cast<int64_t>(nx) * ny;
        if (cells > INT_MAX) {
            std::cerr << "[CFigFile::ReadHisto2V] Insufficient memory.\n";
            return false;
        }
        SRange rx = StartRange(lowerX, upperX, autoRange);
        SRange ry = StartRange(lowerY, upperY, autoRange);
        std::vector<float> px, py;
        for (int row = 0; row < token.LineCount(); ++row) {
            if (token.TokenCount(row) < 2) continue;
            const float a = token.ToFloat(row, 0), b = token.ToFloat(row, 1);
            px.push_back(a);
            py.push_back(b);
            if (autoRange) {
                Widen(&rx, a);
                Widen(&ry, b);
            }
        }
        if (px.empty()) return false;
        OpenFlat(&rx);
        OpenFlat(&ry);
        std::vector<int> counts(static_cast<size_t>(cells), 0);
        // fx and fy turn a value's offset from lo into a bin position. E.g. nx = 4 over [0, 8]
        // gives fx = 0.5, so 5 lands at 2.5, which is bin 2, and 8 lands at 4, which is capped at
        // bin 3.
        const float fx = static_cast<float>(nx) / (rx.hi - rx.lo);
        const float fy = static_cast<float>(ny) / (ry.hi - ry.lo);
        auto bin = [](float v, int n) {
            // NaN and values far outside go to the end bins.
            if (!(v > 0.0f)) return 0;
            if (v >= static_cast<float>(n - 1)) return n - 1;
            return static_cast<int>(v);
        };
        for (size_t k = 0; k < px.size(); ++k) {
            const int ix = bin(fx * (px[k] - rx.lo), nx);
            const int iy = bin(fy * (py[k] - ry.lo), ny);
            // Counts are stored row by row, at index ix + nx x iy.
            ++counts[static_cast<size_t>(ix) + static_cast<size_t>(nx) * static_cast<size_t>(iy)];
        }
        // m, the number of nonzero cells, is at least 1 because px is not empty.
        int m = 0;
        for (int c : counts)
            if (c != 0) ++m;
        Clear(true);
        if (InsertFig(0, FloatHeader(FIG_BAR3D, m, m, m)) < 0) return false;
        float* ox = static_cast<float*>(XPtr(0));
        float* oy = static_cast<float*>(YPtr(0));
        float* oz = static_cast<float*>(ZPtr(0));
        const float pairs = static_cast<float>(px.size());
        int e = 0;
        // Output follows the order of counts: by iy, then by ix.
        for (int iy = 0; iy < ny; ++iy)
            for (int ix = 0; ix < nx; ++ix) {
                const int c =
                    counts[static_cast<size_t>(ix) + static_cast<size_t>(nx) * static_cast<size_t>(iy)];
                if (c == 0) continue;
                ox[e] = (static_cast<float>(ix) + 0.5f) * (rx.hi - rx.lo) / static_cast<float>(nx) + rx.lo;
                oz[e] = (static_cast<float>(iy) + 0.5f) * (ry.hi - ry.lo) / static_cast<float>(ny) + ry.lo;
                oy[e] = static_cast<float>(c) * 100.0f / pairs;
                ++e;
            }
        ResetSharedInfoAxis();
        return true;
    } catch (const std::bad_alloc&) {
        std::cerr << "[CFigFile::ReadHisto2V] Insufficient memory.\n";
        return false;
    }
}

// ---------------------------------------------------------------- point clouds

bool CFigFile::ReadPtc(const CToken& token, int k, float factor, bool normals)
{
    // Builds a point-cloud figure, then a surface reconstructed by PtcToSurf with k and factor.
    // Rows with fewer than 3 tokens, or fewer than 6 with normals, are skipped.
    std::vector<CPt3D<float>> pts, nvs;
    std::vector<float> list;
    const int need = normals ? 6 : 3;
    for (int row = 0; row < token.LineCount(); ++row) {
        if (token.TokenCount(row) < need) continue;
        const CPt3D<float> p(token.ToFloat(row, 0), token.ToFloat(row, 1), token.ToFloat(row, 2));
        pts.push_back(p);
        // Points go into the figure as (x, z, y), with y and z swapped, while pts keeps (x, y, z)
        // for the reconstruction.
        list.push_back(p.x);
        list.push_back(p.z);
        list.push_back(p.y);
        if (normals) {
            CPt3D<float> v(token.ToFloat(row, 3), token.ToFloat(row, 4), token.ToFloat(row, 5));
            const double len = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                         static_cast<double>(v.z) * v.z);
            // Normals are scaled to unit length; a zero normal is kept as it is.
            if (len > 0.0)
                v = CPt3D<float>(static_cast<float>(v.x / len), static_cast<float>(v.y / len),
                                 static_cast<float>(v.z / len));
            nvs.push_back(v);
        }
    }
    if (pts.empty()) return false;
    if (list.size() > static_cast<size_t>(INT_MAX)) {
        std::cerr << "[CFigFile::InsertFig] Insufficient memory. Fig type No. 0 skipped.\n";
        return false;
    }

    // Basic-shape figure: the x block holds the point list, y holds the single value
    // IndexToFloat(0), and z holds the primitive kind.
    SFigHeader h = FloatHeader(FIG_BASICSHAPE, static_cast<int>(list.size()), 1, 1);
    Clear(true);
    if (InsertFig(0, h) < 0) return false;
    CopyBytes(XPtr(0), list.data(), static_cast<int64_t>(list.size()) * 4);
    static_cast<float*>(YPtr(0))[0] = IndexToFloat(0);
    static_cast<float*>(ZPtr(0))[0] = static_cast<float>(PRIM_POINTS);
    figInfos[0].name = "Point cloud";

    const int n = static_cast<int>(pts.size());
    // list is reused as the output of PtcToSurf. When it returns 0, only the point figure is kept
    // and the axis reset below is skipped.
    const int got = normals ? PtcToSurf<float>(pts.data(), nvs.data(), n, k, factor, &list)
                            : PtcToSurf<float>(pts.data(), n, k, factor, &list);
    if (got == 0) return true;
    figInfos[0].showEdge = false;

    // Nine floats make one triangle; a trailing partial triangle is dropped.
    const size_t whole = list.size() / 9 * 9;
    if (whole > 0 && whole <= static_cast<size_t>(INT_MAX)) {
        // Corners reversed, each stored as (x, z, y).
        std::vector<float> soup(whole);
        for (size_t t = 0; t < whole; t += 9)
            for (int c = 0; c < 3; ++c) {
                const float* s = &list[t + 3 * static_cast<size_t>(2 - c)];
                soup[t + 3 * c] = s[0];
                soup[t + 3 * c + 1] = s[2];
                soup[t + 3 * c + 2] = s[1];
            }
        h.xCount = static_cast<int>(whole);
        // Inserting the surface at 0 pushes the point figure to 1. A failed insert returns false
        // and leaves the point figure in place.
        if (InsertFig(0, h) < 0) return false;
        CopyBytes(XPtr(0), soup.data(), static_cast<int64_t>(whole) * 4);
        static_cast<float*>(YPtr(0))[0] = IndexToFloat(0);
        static_cast<float*>(ZPtr(0))[0] = static_cast<float>(PRIM_TRIANGLES);
        figInfos[0].name = "Surface";
        figInfos[0].showEdge = false;
        figInfos[0].surfColorTable = 11;
    }
    ResetSharedInfoAxis();
    sharedInfo.fixedAspect = true;
    sharedInfo.lighting = true;
    // The surface went in before the points: figure 0 either way.
    SetSel(0);
    return true;
}

// ---------------------------------------------------------------- images

bool CFigFile::ReadImage(const unsigned char* rgb, int width, int height, bool reset)
{
    if (rgb == nullptr || width <= 0 || height <= 0) return false;
    const int64_t bytes = static_cast<int64_t>(width) * height * 3;
    // x holds two int32 (the image size) and y two float32 (the pixel size), 16 bytes in all, so
    // this limit keeps the whole data block, 16 + bytes, within INT_MAX.
    if (bytes > INT_MAX - 16) {
        std::cerr << "[CFigFile::InsertFig] Insufficient memory. Fig type No. 0 skipped.\n";
        return false;
    }
    SFigHeader h;
    h.figType = FIG_IMAGE;
    h.xCount = 2;
    h.xType = DT_INT32;
    h.yCount = 2;
    h.yType = DT_FLOAT32;
    h.zCount = static_cast<int>(bytes);
    h.zType = DT_UINT8;
    h.colorCount = 0;
    // reset decides both whether Clear resets and whether the axis settings are reset afterwards.
    Clear(reset);
    if (InsertFig(0, h) < 0) return false;
    const int32_t size[2] = {width, height};
    // Each pixel is 1 x 1.
    const float pixel[2] = {1.0f, 1.0f};
    CopyBytes(XPtr(0), size, sizeof size);
    CopyBytes(YPtr(0), pixel, sizeof pixel);
    CopyBytes(ZPtr(0), rgb, bytes);
    if (reset) ResetSharedInfoAxis();
    return true;
}

} // namespace VOQ
