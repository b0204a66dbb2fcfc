// Volume figures: byte volumes resampled to power-of-two sides, and STL
// meshes voxelised into point, box or prism figures.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <vector>

#include "voq/figure/FigFile.h"
#include "voq/mesh/MeshFile.h"
#include "voq/volume/ImgMaskMesh.h"
#include "voq/volume/ImgResize3D.h"

namespace VOQ {

namespace {

// The largest power of two not above n (n >= 1).
int FloorPow2(int n)
{
    int p = 1;
    while (p <= n / 2) p *= 2;
    return p;
}

} // namespace

bool CFigFile::ReadVolume(const unsigned char* voxels, int width, int height, int depth, float sx, float sy,
                          float sz)
{
    // Null data or any non-positive side fails before the document is touched, so the current
    // figures survive the failure.
    if (voxels == nullptr || width <= 0 || height <= 0 || depth <= 0) return false;
    // Each side is rounded down to a power of two, e.g. 100 x 60 x 1 becomes 64 x 32 x 1. The
    // volume is shrunk rather than padded.
    const int w = FloorPow2(width), h = FloorPow2(height), d = FloorPow2(depth);
    // Each side is at most 2^30, so the product of all three can pass even
    // 64 bits: bounded after the first two.
    const int64_t plane = static_cast<int64_t>(w) * h;
    // When the first two sides already pass INT_MAX, count keeps that plane value, so the check
    // below fails without forming a product that could overflow.
    const int64_t count = plane > INT_MAX ? plane : plane * d;
    if (count > INT_MAX) {
        std::cerr << "[CFigFile::ReadVolume] Insufficient memory.\n";
        return false;
    }
    // The figure's three channels hold three int32 sides, three float spacings and count bytes of
    // voxels.
    SFigHeader hd;
    hd.figType = FIG_VOLUME;
    hd.xCount = 3;
    hd.xType = DT_INT32;
    hd.yCount = 3;
    hd.yType = DT_FLOAT32;
    hd.zCount = static_cast<int>(count);
    hd.zType = DT_UINT8;
    hd.colorCount = 0;
    // The document is emptied before the new figure is inserted at 0, so this volume becomes its
    // only figure.
    Clear(true);
    if (InsertFig(0, hd) < 0) return false;
    const int32_t sizes[3] = {w, h, d};
    // Spacing is scaled so the physical extent is kept: width 100 with sx 1 resampled to 64 gives
    // 100 / 64 = 1.5625.
    const float spacing[3] = {static_cast<float>(width) * sx / static_cast<float>(w),
                              static_cast<float>(height) * sy / static_cast<float>(h),
                              static_cast<float>(depth) * sz / static_cast<float>(d)};
    std::memcpy(XPtr(0), sizes, sizeof sizes);
    std::memcpy(YPtr(0), spacing, sizeof spacing);
    auto* out = static_cast<unsigned char*>(ZPtr(0));
    // Matching sides need no resampling; otherwise the whole source cube is resized into the whole
    // target cube.
    if (w == width && h == height && d == depth)
        std::memcpy(out, voxels, static_cast<size_t>(count));
    else
        ImgResize3D<unsigned char, unsigned char>(voxels, width, height, depth,
                                                  CCube<int>(0, 0, 0, width, height, depth), out, w, h, d,
                                                  CCube<int>(0, 0, 0, w, h, d), 0);
    ResetSharedInfoAxis();
    return true;
}

bool CFigFile::RasterizeSTL(const wchar_t* path, int resolution, bool fill, int mode)
{
    std::vector<float> soup;
    if (!VOQ::ReadSTL(path, &soup)) return false;
    const size_t nPts = soup.size() / 3;
    // A file whose soup holds no whole point reports the same error as a zero-size mesh.
    if (nPts == 0) {
        std::cerr << "[CFigFile::RasterizeSTL] The entire mesh is a point.\n";
        return false;
    }

    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::numeric_limits<float>::max();
        hi[a] = -std::numeric_limits<float>::max();
    }
    for (size_t k = 0; k < nPts; ++k)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], soup[3 * k + a]);
            hi[a] = std::max(hi[a], soup[3 * k + a]);
        }
    float ext[3];
    for (int a = 0; a < 3; ++a) ext[a] = hi[a] - lo[a];
    const float longest = std::max(ext[0], std::max(ext[1], ext[2]));
    // The negated test also rejects a NaN extent.
    if (!(longest > 0.0f)) {
        std::cerr << "[CFigFile::RasterizeSTL] The entire mesh is a point.\n";
        return false;
    }
    // Finite coordinates far apart can span more than a float holds; no mask
    // size or scale can be formed from such an extent.
    if (!std::isfinite(longest)) {
        std::cerr << "[CFigFile::RasterizeSTL] The mesh extent is too large.\n";
        return false;
    }

    int n[3];
    for (int a = 0; a < 3; ++a) {
        // The longest axis gets resolution voxels and the others are rounded in proportion.
        // Extents 10, 5, 2 with resolution 64 give 64, 32 and 13.
        const float f = std::trunc(ext[a] * static_cast<float>(resolution) / longest + 0.5f);
        // Held in the int range before converting; at least one voxel.
        n[a] = f >= static_cast<float>(INT_MAX) ? INT_MAX : !(f >= 1.0f) ? 1 : static_cast<int>(f);
    }
    // s is the smallest (n - 1) / extent over non-flat axes, so every scaled coordinate stays
    // inside 0..n-1. For 10, 5, 2 it gives min(6.3, 6.2, 6) = 6.
    float s = std::numeric_limits<float>::max();
    for (int a = 0; a < 3; ++a)
        if (ext[a] > 0.0f) s = std::min(s, static_cast<float>(n[a] - 1) / ext[a]);

    // Sides up to INT_MAX: the product of all three can pass 64 bits, so it
    // is bounded after the first two.
    const int64_t plane = static_cast<int64_t>(n[0]) * n[1];
    const int64_t voxels = plane > INT_MAX ? plane : plane * n[2];
    std::vector<unsigned char> mask;
    try {
        // The voxelising functions index with int.
        if (voxels > INT_MAX) throw std::bad_alloc();
        mask.assign(static_cast<size_t>(voxels), 0);
    } catch (const std::bad_alloc&) {
        std::cerr << "[CFigFile::RasterizeSTL] Insufficient memory.\n";
        return false;
    }

    for (size_t k = 0; k < nPts; ++k) {
        float* p = &soup[3 * k];
        p[0] = (p[0] - lo[0]) * s;
        p[1] = (p[1] - lo[1]) * s;
        // The third axis is flipped, so the largest mesh coordinate maps to slice 0.
        p[2] = (ext[2] - p[2] + lo[2]) * s;
    }
    // The point count is passed to the voxeliser as an int.
    if (soup.size() > static_cast<size_t>(INT_MAX)) {
        std::cerr << "[CFigFile::RasterizeSTL] Insufficient memory.\n";
        return false;
    }
    ImgMaskMesh<unsigned char, float>(mask.data(), n[0], n[1], n[2], CCube<int>(0, 0, 0, n[0], n[1], n[2]),
                                      soup.data(), static_cast<int>(soup.size()), fill);

    // Floats per voxel: 3 for a point, 6 for a cube given as min and max corners, and 9 for a
    // frustum.
    const int per = mode <= 0 ? 3 : mode == 1 ? 6 : 9;
    int64_t set = 0;
    // Set voxels are counted first so the output can be reserved exactly and its byte size bounded
    // to int.
    for (unsigned char v : mask)
        if (v != 0) ++set;
    const int64_t floats = set * per;
    if (floats * 4 > INT_MAX) {
        std::cerr << "[CFigFile::RasterizeSTL] Insufficient memory.\n";
        return false;
    }
    std::vector<float> out;
    try {
        out.reserve(static_cast<size_t>(floats));
    } catch (const std::bad_alloc&) {
        std::cerr << "[CFigFile::RasterizeSTL] Insufficient memory.\n";
        return false;
    }
    // A half side of 0.45 leaves a gap of 0.1 between neighbouring unit-spaced voxels.
    const float r = 0.45f;
    size_t idx = 0;
    // idx walks the mask with the first axis fastest, then the second, then the slice, matching
    // its n[0] x n[1] x n[2] layout.
    for (int i = 0; i < n[2]; ++i)
        for (int j = 0; j < n[1]; ++j)
            for (int k = 0; k < n[0]; ++k, ++idx) {
                if (mask[idx] == 0) continue;
                // n[2] - 1 - i undoes the earlier flip. Slices become the figure's y axis and the
                // mask's second axis its z axis, so mesh (x, y, z) is drawn as (x, z, y).
                const float x = static_cast<float>(k), y = static_cast<float>(n[2] - 1 - i),
                            z = static_cast<float>(j);
                if (mode <= 0) {
                    out.insert(out.end(), {x, y, z});
                } else if (mode == 1) {
                    out.insert(out.end(), {x - r, y - r, z - r, x + r, y + r, z + r});
                } else {
                    out.insert(out.end(), {x, y - r, z, x, y + r, z, r, r, 12.0f});
                }
            }

    // A single group covers every float in the x channel.
    SFigHeader h;
    h.figType = FIG_BASICSHAPE;
    h.xCount = static_cast<int>(out.size());
    h.yCount = h.zCount = 1;
    h.xType = h.yType = h.zType = DT_FLOAT32;
    h.colorCount = 0;
    Clear(true);
    if (InsertFig(0, h) < 0) return false;
    std::memcpy(XPtr(0), out.data(), out.size() * sizeof(float));
    // The group start 0 is stored as integer bits in the float slot, as FloatToIndex reads it
    // back.
    static_cast<float*>(YPtr(0))[0] = IndexToFloat(0);
    // The group type follows mode, matching the per-voxel float counts above.
    static_cast<float*>(ZPtr(0))[0] = static_cast<float>(mode <= 0   ? PRIM_POINTS
                                                         : mode == 1 ? PRIM_CUBE
                                                                     : PRIM_FRUSTUM);
    ResetSharedInfoAxis();
    return true;
}

} // namespace VOQ
