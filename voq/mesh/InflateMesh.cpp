/*
 * Offsets a triangle soup through a voxel grid. InflateMesh scales the soup into the grid, marks a
 * mask from it and has ImgSignedDistMap3D fill a signed distance map in hundredths of a voxel,
 * positive inside. That map is smoothed by a 5x5x5 mean, and an iso surface is drawn at the level
 * the offset gives. The surface is then mapped back to the soup's units and simplified. CDistSweep
 * holds the packed nearest-seed offsets that the distance sweeps pass from voxel to voxel.
 */
#include "voq/mesh/InflateMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <new>

#include "voq/mesh/Mesh.h"
#include "voq/volume/ImgCopy3D.h"
#include "voq/volume/ImgFltMean3D.h"
#include "voq/volume/ImgMaskMesh.h"
#include "voq/volume/IsoSurface.h"
#include "voq/volume/detail/VolWalk.h"

namespace VOQ {

namespace {

// Packed offsets: x in bits 0-9, y in 10-19, z in 20-29.
constexpr long kFar = 0x3fffffff;
// Largest value of one 10-bit field, and the largest extent the distance map accepts; kFar has all
// three fields at it, so Offer never extends it and a voxel stays far until a real offset reaches
// it.
constexpr int kFieldMax = 1023;

// Vector distance propagation over a long volume: each voxel holds the packed per-axis offset to
// its nearest seed found so far, as magnitudes so increments are never negative, and the squared
// length, z scaled by zWeight, picks between candidates.
class CDistSweep {
public:
    // first is the index of the region's corner in out; i, j, k are relative to it and the strides
    // are in voxels.
    CDistSweep(long* out, std::ptrdiff_t first, std::ptrdiff_t rowStride, std::ptrdiff_t sliceStride,
               double zWeight)
        : m_out(out), m_first(first), m_sy(rowStride), m_sz(sliceStride)
    {
        for (int dz = 0; dz <= kFieldMax; ++dz) {
            // The weight is the caller's; a term beyond any reachable sum of
            // the other two is held there so the sums cannot overflow.
            const double t = static_cast<double>(dz * dz) * zWeight * zWeight;
            m_zTerm[dz] = dz == 0 ? 0 : (t < 1e15 ? static_cast<long>(t) : 1000000000000000L);
        }
    }

    // No bounds check: callers keep every read inside the region, which is why Best runs only
    // where i - 1, i + 1 and j + dy exist.
    long& At(int i, int j, int k) const { return m_out[m_first + k * m_sz + j * m_sy + i]; }

    long Len(long p) const
    {
        const long dx = p & kFieldMax, dy = (p >> 10) & kFieldMax;
        // z goes through the table, so zWeight scales only the z component.
        return dx * dx + dy * dy + m_zTerm[(p >> 20) & kFieldMax];
    }

    // Offers the neighbour's offset plus the increments; it replaces *best
    // only when strictly shorter. An offset whose field would pass 1023 (the
    // far value's, above all) is no candidate.
    void Offer(long q, int ix, int iy, int iz, long* best, long* bestLen) const
    {
        const long dx = (q & kFieldMax) + ix, dy = ((q >> 10) & kFieldMax) + iy,
                   dz = ((q >> 20) & kFieldMax) + iz;
        // Every call passes increments of 0 or 1 with at least one 1. Example: a kFar neighbour
        // offered with (1, 0, 0) gets dx 1024 and is skipped.
        if (dx > kFieldMax || dy > kFieldMax || dz > kFieldMax) return;
        const long len = dx * dx + dy * dy + m_zTerm[dz];
        // Ties keep the current value, so an offset changes only for a strictly closer seed.
        if (len < *bestLen) {
            *bestLen = len;
            *best = dx | (dy << 10) | (dz << 20);
        }
    }

    // Voxel (i, j, k) takes neighbour (a, b, c) plus the increments when shorter.
    void Take(int i, int j, int k, int a, int b, int c, int ix, int iy, int iz) const
    {
        long& v = At(i, j, k);
        long len = Len(v);
        Offer(At(a, b, c), ix, iy, iz, &v, &len);
    }

    // Own offset, the four in-slice neighbours (row direction dy: -1 looks at
    // the row above, +1 below; dx: the column neighbour in the walk's wake)
    // and, when dz is not 0, the nine voxels of slice k + dz.
    void Best(int i, int j, int k, int dx, int dy, int dz) const
    {
        long& v = At(i, j, k);
        long best = v, len = Len(v);
        Offer(At(i + dx, j, k), 1, 0, 0, &best, &len);
        Offer(At(i, j + dy, k), 0, 1, 0, &best, &len);
        Offer(At(i - 1, j + dy, k), 1, 1, 0, &best, &len);
        Offer(At(i + 1, j + dy, k), 1, 1, 0, &best, &len);
        if (dz != 0)
            for (int b = -1; b <= 1; ++b)
                for (int a = -1; a <= 1; ++a) Offer(At(i + a, j + b, k + dz), a != 0, b != 0, 1, &best, &len);
        v = best;
    }

private:
    long* m_out;
    std::ptrdiff_t m_first, m_sy, m_sz;
    long m_zTerm[kFieldMax + 1];
};

} // namespace

// Fills out over the overlap of both clipped cubes, the smaller extent per axis from each corner.
// Each voxel gets its truncated distance, in hundredths of a voxel, to the nearest voxel of the
// mask's outermost layer: zero or positive in the mask, negative outside. Nothing is written for
// an empty overlap or null arrays; an extent over 1023 prints an error and writes nothing.
void ImgSignedDistMap3D(const unsigned char* mask, int w, int h, int d, const CCube<int>& maskCube, long* out,
                        int ow, int oh, int od, const CCube<int>& outCube, double zWeight)
{
    const CCube<int> mc = detail::ClipCube(w, h, d, maskCube);
    const CCube<int> oc = detail::ClipCube(ow, oh, od, outCube);
    const detail::SExtent me = detail::ExtentOf(mc), oe = detail::ExtentOf(oc);
    const int ni = std::min(me.cols, oe.cols), nj = std::min(me.rows, oe.rows),
              nk = std::min(me.slices, oe.slices);
    if (ni <= 0 || nj <= 0 || nk <= 0 || mask == nullptr || out == nullptr) return;
    if (ni > kFieldMax || nj > kFieldMax || nk > kFieldMax) {
        std::cerr << "[ImgSignedDistMap3D] The region is too large.\n";
        return;
    }

    const std::ptrdiff_t msy = w, msz = static_cast<std::ptrdiff_t>(w) * h;
    const std::ptrdiff_t m0 = detail::VoxelIndex(mc.left, mc.top, mc.front, w, h);
    auto M = [&](int i, int j, int k) { return mask[m0 + k * msz + j * msy + i]; };
    const CDistSweep s(out, detail::VoxelIndex(oc.left, oc.top, oc.front, ow, oh), ow,
                       static_cast<std::ptrdiff_t>(ow) * oh, zWeight);

    // Seeds: the solid's outermost layer.
    for (int k = 0; k < nk; ++k)
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i) {
                long v = kFar;
                if (M(i, j, k) != 0) {
                    // A mask voxel on the region's own faces counts as outermost; the
                    // short-circuit keeps the six neighbour reads inside the region.
                    const bool border =
                        i == 0 || j == 0 || k == 0 || i == ni - 1 || j == nj - 1 || k == nk - 1;
                    if (border || M(i - 1, j, k) == 0 || M(i + 1, j, k) == 0 || M(i, j - 1, k) == 0 ||
                        M(i, j + 1, k) == 0 || M(i, j, k - 1) == 0 || M(i, j, k + 1) == 0)
                        v = 0;
                }
                s.At(i, j, k) = v;
            }

    // Forward sweep.
    for (int k = 1; k < nk; ++k) {
        // Each slice from k = 1: rows top to bottom, Best reading back in i, j and slice k - 1,
        // then a leftward Take along the row; then rows bottom to top within the slice. Edge rows
        // and columns, which Best cannot read around, only take from their in-line neighbour.
        // Slice 0 is left to the backward pass, which reads slice k + 1.
        for (int j = 1; j <= nj - 2; ++j) {
            for (int i = 1; i <= ni - 2; ++i) s.Best(i, j, k, -1, -1, -1);
            for (int i = ni - 2; i >= 0; --i) s.Take(i, j, k, i + 1, j, k, 1, 0, 0);
            // The last column takes from column ni - 2 once the leftward Take has settled it.
            if (ni >= 2) s.Take(ni - 1, j, k, ni - 2, j, k, 1, 0, 0);
        }
        // Row nj - 1 lies outside Best's range, so it takes straight from row nj - 2.
        if (nj >= 2)
            for (int i = 0; i < ni; ++i) s.Take(i, nj - 1, k, i, nj - 2, k, 0, 1, 0);
        for (int j = nj - 2; j >= 0; --j) {
            for (int i = ni - 2; i >= 1; --i) s.Best(i, j, k, 1, 1, 0);
            for (int i = 1; i < ni; ++i) s.Take(i, j, k, i - 1, j, k, 1, 0, 0);
            if (ni >= 2) s.Take(0, j, k, 1, j, k, 1, 0, 0);
        }
    }

    // Backward sweep, the mirror image.
    for (int k = nk - 2; k >= 0; --k) {
        for (int j = nj - 2; j >= 1; --j) {
            for (int i = ni - 2; i >= 1; --i) s.Best(i, j, k, 1, 1, 1);
            for (int i = 1; i < ni; ++i) s.Take(i, j, k, i - 1, j, k, 1, 0, 0);
            if (ni >= 2) s.Take(0, j, k, 1, j, k, 1, 0, 0);
        }
        if (nj >= 2)
            for (int i = 0; i < ni; ++i) s.Take(i, 0, k, i, 1, k, 0, 1, 0);
        for (int j = 1; j < nj; ++j) {
            for (int i = 1; i <= ni - 2; ++i) s.Best(i, j, k, -1, -1, 0);
            for (int i = ni - 2; i >= 0; --i) s.Take(i, j, k, i + 1, j, k, 1, 0, 0);
            if (ni >= 2) s.Take(ni - 1, j, k, ni - 2, j, k, 1, 0, 0);
        }
    }

    for (int k = 0; k < nk; ++k)
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i) {
                long& v = s.At(i, j, k);
                // Example: offset (3, 4, 0) has length 5 and stores 500.
                const long r = static_cast<long>(std::sqrt(static_cast<double>(s.Len(v))) * 100);
                // Seeds keep 0, so the mask's outer layer is the zero level; outside voxels carry
                // their distance negated.
                v = M(i, j, k) == 0 ? -r : r;
            }
}

// Offsets the soup of count coordinates (x, y, z per vertex), outward when offset is positive, at
// about resolution cells along the box's longest side. The new soup goes to *out and its
// coordinate count is returned; on failure it returns 0 with *out empty and a message on stderr.
// The soup's own coordinates are overwritten with grid positions.
template <class T> int InflateMesh(T* soup, int count, T offset, int resolution, std::vector<float>* out)
{
    static_assert(sizeof(long) == 8, "the distance maps are long volumes of 64-bit values");
    out->clear();
    const int nv = soup == nullptr || count < 3 ? 0 : count / 3;
    if (nv == 0) {
        std::cerr << "[InflateMesh] The entire mesh is a point.\n";
        return 0;
    }

    T lo[3] = {soup[0], soup[1], soup[2]}, hi[3] = {soup[0], soup[1], soup[2]};
    for (int v = 1; v < nv; ++v)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], soup[3 * v + a]);
            hi[a] = std::max(hi[a], soup[3 * v + a]);
        }
    T e[3];
    for (int a = 0; a < 3; ++a) e[a] = hi[a] - lo[a];
    T m = std::max(e[0], std::max(e[1], e[2]));
    if (m == 0) {
        std::cerr << "[InflateMesh] The entire mesh is a point.\n";
        return 0;
    }
    // Only an outward offset widens the box, by offset on each side.
    if (offset > 0)
        for (int a = 0; a < 3; ++a) {
            lo[a] -= offset;
            e[a] += 2 * offset;
        }
    m = std::max(e[0], std::max(e[1], e[2]));

    // A non-finite box or offset makes no grid: it fails like a scale that is
    // not positive.
    bool finite = std::isfinite(m) && std::isfinite(offset);
    for (int a = 0; a < 3; ++a) finite = finite && std::isfinite(lo[a]) && std::isfinite(e[a]);
    long n[3] = {0, 0, 0};
    double s = 0, level = 0;
    bool tooHigh = false;
    if (finite && m > 0) {
        double sMin = 0;
        bool first = true;
        for (int a = 0; a < 3; ++a) {
            // Each axis gets its rounded share of resolution; example: extents 2, 1, 1 at
            // resolution 100 give 100, 50, 50 cells.
            const double q = static_cast<T>(e[a] * resolution / m) + 0.5;
            tooHigh = tooHigh || q >= kInflateMaxCells + 1;
            // Past kInflateMaxCells the count is held one above it and flagged; below -1 it is
            // held at -1 so the cast is defined.
            n[a] = q >= kInflateMaxCells + 1 ? kInflateMaxCells + 1 : static_cast<long>(q < -1 ? -1 : q);
        }
        for (int a = 0; a < 3; ++a)
            if (e[a] > 0) {
                // The smallest per-axis scale fits the box on every axis with three cells held
                // back; example: 100 cells over extent 2 give 48.5 cells per unit.
                const T sa = static_cast<T>(n[a] - 3) / e[a];
                if (first || sa < sMin) sMin = sa;
                first = false;
            }
        s = sMin;
        // An inward offset larger than any distance in the grid leaves an
        // empty surface; the level is held well inside the long range.
        const double l = std::round(-100.0 * offset * s);
        // Example: offset 0.2 at scale 48.5 gives level -970, a distance outside the solid in
        // hundredths of a voxel; inward offsets give positive levels.
        level = std::max(-1e15, std::min(1e15, l));
    }
    // A level of 0, from a zero offset or one under half a hundredth of a voxel, fails here too.
    if (!finite || n[0] < 3 || n[1] < 3 || n[2] < 3 || !(s > 0) || !std::isfinite(s) || level == 0) {
        std::cerr << "[InflateMesh] The resolution is too low.\n";
        return 0;
    }
    if (tooHigh) {
        std::cerr << "[InflateMesh] The resolution is too high.\n";
        return 0;
    }

    // Since s * e[a] <= n[a] - 3, grid coordinates run from 3 to n[a], leaving at least 3 voxels
    // below the soup and 6 above.
    const int nx = static_cast<int>(n[0]) + 7, ny = static_cast<int>(n[1]) + 7,
              nz = static_cast<int>(n[2]) + 7;
    const std::size_t voxels = static_cast<std::size_t>(nx) * ny * nz;
    std::vector<unsigned char> mask;
    std::vector<long> dist, smooth;
    try {
        mask.assign(voxels, 0);
        dist.assign(voxels, 0);
        smooth.assign(voxels, 0);
    } catch (const std::bad_alloc&) {
        std::cerr << "[InflateMesh] Insufficient memory.\n";
        return 0;
    }

    for (int v = 0; v < nv; ++v)
        for (int a = 0; a < 3; ++a) {
            T& c = soup[3 * v + a];
            // In place: (c - lo) * s + 3.
            c = static_cast<T>(static_cast<double>(c - lo[a]) * s) + 3;
        }

    const CCube<int> grid(0, 0, 0, nx, ny, nz);
    ImgMaskMesh<unsigned char, float>(mask.data(), nx, ny, nz, grid, soup, count, true);
    ImgSignedDistMap3D(mask.data(), nx, ny, nz, grid, dist.data(), nx, ny, nz, grid, 1.0);
    ImgFltMean3D<long>(dist.data(), nx, ny, nz, grid, smooth.data(), nx, ny, nz, grid, 5, 5, 5);
    // The level is shifted by the difference between the smoothed and raw maps' means.
    const long iso = ImgMean3D<long>(smooth.data(), nx, ny, nz, grid) + static_cast<long>(level) -
                     ImgMean3D<long>(dist.data(), nx, ny, nz, grid);
    // The mask and raw distances are released before extraction; only smooth is read from here on.
    mask = std::vector<unsigned char>();
    dist = std::vector<long>();
    if (ImgIsoSurface<long>(smooth.data(), nx, ny, nz, grid, iso, out) == 0) {
        out->clear();
        return 0;
    }
    smooth = std::vector<long>();

    for (std::size_t i = 0; i < out->size(); ++i) {
        float& c = (*out)[i];
        // out holds x, y, z in turn, so i % 3 picks the axis's lo.
        c = static_cast<float>((c - 3) / s) + lo[i % 3];
    }

    CMesh<float> mesh;
    if (mesh.SetMesh(out->data(), static_cast<int>(out->size()), nullptr)) {
        std::vector<float> simple;
        // Asks for 1% of the faces; *out keeps the unsimplified surface when SetMesh fails or
        // Simplify returns 0.
        if (mesh.Simplify(static_cast<int>(0.01 * mesh.FaceCount()), &simple, nullptr) != 0)
            out->swap(simple);
    }
    return static_cast<int>(out->size());
}

// The float instantiation is the one emitted here.
template int InflateMesh<float>(float*, int, float, int, std::vector<float>*);

} // namespace VOQ
