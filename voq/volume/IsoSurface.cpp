/*
 * Extracts a triangle soup at a level from a volume by tiling the space between voxels and cube
 * centres into tetrahedra and cutting each one. The level-only ImgIsoSurface keeps three rolling
 * layers of cube-centre means and walks the slices twice. The first sweep counts triangles with
 * TetraTriangles; the second emits them with CutTetra into a soup reserved to that count, nine
 * floats per triangle in voxel coordinates. The spacing form resamples the region to a near-cubic
 * grid, optionally mean-smooths it, runs the level form and scales the points to physical lengths.
 * SIsoVoxel fixes, per voxel type, the key type used for comparison and the value that marks
 * missing data; a tetrahedron touching that value yields nothing.
 */
#include "voq/volume/IsoSurface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <utility>

#include "voq/geometry3d/Vector3D.h"
#include "voq/volume/ImgFltMean3D.h"
#include "voq/volume/ImgResize3D.h"

namespace VOQ {

namespace {

// How a voxel type is compared and which value marks a voxel without data.
// Key is the type in which values and the level are compared and averaged.
template <class T> struct SIsoVoxel;

template <> struct SIsoVoxel<char> {
    // A plain char may be unsigned on some platforms; the volume's bytes are
    // signed distances, so they are always read as signed.
    using Key = signed char;
    // The largest signed char, in line with the plain types, whose missing value is their maximum.
    static constexpr Key kMissing = 127;
    static Key KeyOf(char v) { return static_cast<signed char>(v); }
};

template <class T> struct SIsoPlain {
    using Key = T;
    // The type's maximum marks a voxel without data, so that value is never treated as a real
    // sample.
    static constexpr Key kMissing = std::numeric_limits<T>::max();
    static Key KeyOf(T v) { return v; }
};
template <> struct SIsoVoxel<unsigned char> : SIsoPlain<unsigned char> {};
template <> struct SIsoVoxel<unsigned short> : SIsoPlain<unsigned short> {};
template <> struct SIsoVoxel<long> : SIsoPlain<long> {};

// The truncated mean of a cube's present corners. Summed in double, the mean
// of large long values can round up to the missing value or beyond; it stays
// just below it, so a cube with data never reads as missing.
template <class K> K CubeMean(double sum, int n, K missing)
{
    // Requires n > 0; trunc rounds toward zero, like the integer division of the exact path.
    const double m = std::trunc(sum / n);
    if (m >= static_cast<double>(missing)) return static_cast<K>(missing - 1);
    // Clamped to the key's range so the cast below stays defined.
    if (m <= static_cast<double>(std::numeric_limits<K>::lowest())) return std::numeric_limits<K>::lowest();
    return static_cast<K>(m);
}

template <class K> float Crossing(K vi, K vj, K level)
{
    // The level's linear position along the edge. vi differs from vj because callers only pass
    // edges whose ends lie on opposite sides. Example: vi 0, vj 10 and level 3 give t = 0.3; level
    // 0 gives 0, which is raised to 0.01.
    float t = (static_cast<float>(level) - static_cast<float>(vi)) /
              (static_cast<float>(vj) - static_cast<float>(vi));
    // Keeps every crossing off the tetrahedron's corners, so no emitted
    // point coincides with a voxel or a cube centre.
    if (t < 0.01f) t = 0.01f;
    if (t > 0.99f) t = 0.99f;
    return t;
}

template <class K> CPt3D<float> EdgePoint(const CPt3D<float>& pi, const CPt3D<float>& pj, K vi, K vj, K level)
{
    const float t = Crossing(vi, vj, level);
    return CPt3D<float>(pi.x + (pj.x - pi.x) * t, pi.y + (pj.y - pi.y) * t, pi.z + (pj.z - pi.z) * t);
}

// The output format keeps only the upper three bytes of every float.
inline float Truncated(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    // Clearing the low byte of the bit pattern drops the least significant mantissa bits, so the
    // magnitude rounds toward zero while sign and exponent stay.
    bits &= 0xFFFFFF00u;
    std::memcpy(&f, &bits, sizeof bits);
    return f;
}

template <bool kTruncate>
void AppendTri(std::vector<float>& soup, const CPt3D<float>& a, const CPt3D<float>& b, const CPt3D<float>& c)
{
    float t[9] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    if (kTruncate)
        for (float& f : t) f = Truncated(f);
    soup.insert(soup.end(), t, t + 9);
}

// The number of triangles CutTetra makes of a tetrahedron.
template <class K> int TetraTriangles(const K* v, K level, K missing)
{
    if (v[0] == missing || v[1] == missing || v[2] == missing || v[3] == missing) return 0;
    const int above = (v[0] >= level) + (v[1] >= level) + (v[2] >= level) + (v[3] >= level);
    // Matches CutTetra: one corner apart gives one triangle, and two against two give a
    // quadrilateral split in two.
    return above == 0 || above == 4 ? 0 : above == 2 ? 2 : 1;
}

// The cut of one tetrahedron, on values already in key form; kTruncate
// gives the coordinates in the output format.
template <class K, bool kTruncate = false>
void CutTetra(const CPt3D<float>* pIn, const K* vIn, K level, K missing, std::vector<float>& soup)
{
    for (int k = 0; k < 4; ++k)
        if (vIn[k] == missing) return;
    // Bit k is set when corner k is at or above the level; 0 or 15 means the level misses the
    // tetrahedron.
    int code = 0;
    for (int k = 0; k < 4; ++k)
        if (vIn[k] >= level) code |= 1 << k;
    if (code == 0 || code == 15) return;

    CPt3D<float> p[4] = {pIn[0], pIn[1], pIn[2], pIn[3]};
    K v[4] = {vIn[0], vIn[1], vIn[2], vIn[3]};
    auto swapCorners = [&](int a, int b) {
        std::swap(p[a], p[b]);
        std::swap(v[a], v[b]);
    };

    switch (code) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 14:
    case 13:
    case 11:
    case 7: {
        // Brings the lone corner to position 0, so one corner above and its complement, one corner
        // below, share one case.
        if (code == 2 || code == 13)
            swapCorners(0, 1);
        else if (code == 4 || code == 11)
            swapCorners(0, 2);
        else if (code == 8 || code == 7)
            swapCorners(0, 3);
        const bool up = code == 1 || code == 2 || code == 4 || code == 8;
        // Swapping corners 1 and 3 flips the sign of the signed volume, so the winding depends
        // only on whether the lone corner is above the level, not on the order the corners came
        // in.
        if ((Volume(p[0], p[1], p[2], p[3]) > 0) != up) swapCorners(1, 3);
        AppendTri<kTruncate>(soup, EdgePoint(p[0], p[1], v[0], v[1], level),
                             EdgePoint(p[0], p[2], v[0], v[2], level),
                             EdgePoint(p[0], p[3], v[0], v[3], level));
        return;
    }
    default: {
        // After the swap, corners 0 and 1 lie on one side and 2 and 3 on the other; code 5
        // (corners 0 and 2 above) becomes 0 and 1 above, and code 10 becomes 2 and 3 above.
        if (code == 5 || code == 10)
            swapCorners(1, 2);
        else if (code == 6 || code == 9)
            swapCorners(1, 3);
        // Codes 3, 5 and 9 are those whose corners 0 and 1 are above after the swap.
        const bool up = code == 3 || code == 5 || code == 9;
        if ((Volume(p[0], p[1], p[2], p[3]) > 0) != up) swapCorners(2, 3);
        // Crossings on edges 0-2, 1-3, 1-2 and 0-3 bound the quadrilateral; the two triangles
        // share diagonal a-b in opposite directions, so they keep one winding.
        const CPt3D<float> a = EdgePoint(p[0], p[2], v[0], v[2], level);
        const CPt3D<float> b = EdgePoint(p[1], p[3], v[1], v[3], level);
        const CPt3D<float> c = EdgePoint(p[1], p[2], v[1], v[2], level);
        const CPt3D<float> d = EdgePoint(p[0], p[3], v[0], v[3], level);
        AppendTri<kTruncate>(soup, a, b, c);
        AppendTri<kTruncate>(soup, b, a, d);
        return;
    }
    }
}

} // namespace

namespace detail {

template <class T> bool TriInTetra(const CPt3D<float>* p, const T* v, T level, std::vector<float>* soup)
{
    using V = SIsoVoxel<T>;
    using K = typename V::Key;
    // Voxels, level and missing value are all compared as keys, so a plain char is read as signed
    // throughout.
    const K keys[4] = {V::KeyOf(v[0]), V::KeyOf(v[1]), V::KeyOf(v[2]), V::KeyOf(v[3])};
    try {
        CutTetra<K>(p, keys, V::KeyOf(level), V::kMissing, *soup);
    } catch (const std::bad_alloc&) {
        std::cerr << "[TriInTetra] Insufficient memory.\n";
        return false;
    }
    return true;
}

} // namespace detail

template <class T>
int ImgIsoSurface(const T* vol, int w, int h, int d, const CCube<int>& region, T level,
                  std::vector<float>* soup)
{
    using V = SIsoVoxel<T>;
    using K = typename V::Key;
    soup->clear();
    const CCube<int> r = CCube<int>(0, 0, 0, w, h, d) & region;
    // An empty clipped region gives an empty soup and 0.
    if (r.IsEmpty()) return 0;
    const int L = r.left, Tp = r.top, F = r.front, R = r.right, B = r.bottom, Kb = r.back;
    const K lev = V::KeyOf(level);
    // Eight values of a key of at most two bytes sum within an int, so their eighth is exact.
    constexpr bool kExactEight = sizeof(K) <= 2;

    // Three layers of cube-centre values: below, at and above the slice.
    const std::int64_t stride = static_cast<std::int64_t>(R) - L + 1;
    const std::int64_t layerSize = stride * (static_cast<std::int64_t>(B) - Tp + 1);
    std::vector<K> layers[3];
    try {
        for (auto& l : layers) l.assign(static_cast<size_t>(layerSize), V::kMissing);
    } catch (const std::bad_alloc&) {
        std::cerr << "[ImgIsoSurface] Insufficient memory.\n";
        return 0;
    }
    K* below = layers[0].data();
    K* at = layers[1].data();
    K* above = layers[2].data();

    const std::int64_t sw = w, swh = static_cast<std::int64_t>(w) * h;
    auto voxel = [&](int x, int y, int z) { return V::KeyOf(vol[z * swh + y * sw + x]); };
    auto cell = [&](int x, int y) { return static_cast<std::int64_t>(y - Tp) * stride + (x - L); };

    // Two sweeps: the first counts the triangles, so that the soup is
    // allocated once and never moved while it grows.
    std::int64_t triangles = 0;
    auto sweep = [&](bool count) {
        // Each sweep starts from all-missing layers, so the first slice's below layer reads as
        // missing, and both sweeps see the same values.
        for (auto& l : layers) std::fill(l.begin(), l.end(), V::kMissing);
        below = layers[0].data();
        at = layers[1].data();
        above = layers[2].data();
        // Iteration z fills above with centres at z + 3/2 from voxel slices z + 1 and z + 2, and
        // rolled once more that layer becomes at for slice z + 1; starting at F - 1 only primes
        // it.
        for (int z = F - 1; z <= Kb - 2; ++z) {
            // Roll the window: the oldest layer is reused as the new top.
            K* oldest = below;
            below = at;
            at = above;
            above = oldest;
            // The last slice has no voxel pair above it, so its layer is all missing.
            if (z + 2 < Kb) {
                for (int y = Tp + 1; y <= B - 1; ++y) {
                    for (int x = L + 1; x <= R - 1; ++x) {
                        if (kExactEight) {
                            // Eight present corners of a narrow type: the
                            // sum is exact and so is its eighth, truncated
                            // alike by integer division.
                            int isum = 0;
                            bool whole = true;
                            for (int dz = 1; dz <= 2; ++dz)
                                for (int dy = -1; dy <= 0; ++dy)
                                    for (int dx = -1; dx <= 0; ++dx) {
                                        const K c = voxel(x + dx, y + dy, z + dz);
                                        whole = whole && c != V::kMissing;
                                        isum += static_cast<int>(c);
                                    }
                            if (whole) {
                                // Eight present values all lie below the missing maximum, so their
                                // truncated mean is at most one below it and never reads as
                                // missing.
                                above[cell(x, y)] = static_cast<K>(isum / 8);
                                continue;
                            }
                        }
                        // A wide key, or a cube with a missing corner, averages only its present
                        // corners; a cube with none stays missing.
                        double sum = 0;
                        int n = 0;
                        for (int dz = 1; dz <= 2; ++dz)
                            for (int dy = -1; dy <= 0; ++dy)
                                for (int dx = -1; dx <= 0; ++dx) {
                                    const K c = voxel(x + dx, y + dy, z + dz);
                                    if (c == V::kMissing) continue;
                                    sum += static_cast<double>(c);
                                    ++n;
                                }
                        above[cell(x, y)] = n > 0 ? CubeMean<K>(sum, n, V::kMissing) : V::kMissing;
                    }
                }
            } else {
                std::fill(above, above + layerSize, V::kMissing);
            }
            // The priming pass emits no tetrahedra.
            if (z < F) continue;

            const float fz = static_cast<float>(z);
            for (int y = Tp + 1; y <= B - 1; ++y) {
                const float fy = static_cast<float>(y);
                // x stops at R - 2 because the cell reads voxels and the centre column at x + 1.
                for (int x = L; x <= R - 2; ++x) {
                    const float fx = static_cast<float>(x);
                    const K c00 = at[cell(x, y)];         // (x - 1/2, y - 1/2, z + 1/2)
                    const K c10 = at[cell(x + 1, y)];     // (x + 1/2, y - 1/2, z + 1/2)
                    const K c1m = at[cell(x + 1, y - 1)]; // (x + 1/2, y - 3/2, z + 1/2)
                    const K b10 = below[cell(x + 1, y)];  // (x + 1/2, y - 1/2, z - 1/2)
                    const K v000 = voxel(x, y, z), v0m0 = voxel(x, y - 1, z), v001 = voxel(x, y, z + 1),
                            v0m1 = voxel(x, y - 1, z + 1), v1m0 = voxel(x + 1, y - 1, z),
                            v1m1 = voxel(x + 1, y - 1, z + 1), v100 = voxel(x + 1, y, z);
                    // All eleven corners on one side: none of the twelve
                    // tetrahedra is cut (a missing value counts as above,
                    // and a tetrahedron touching it yields nothing anyway).
                    const int above = (c00 >= lev) + (c10 >= lev) + (c1m >= lev) + (b10 >= lev) +
                                      (v000 >= lev) + (v0m0 >= lev) + (v001 >= lev) + (v0m1 >= lev) +
                                      (v1m0 >= lev) + (v1m1 >= lev) + (v100 >= lev);
                    if (above == 0 || above == 11) continue;
                    const CPt3D<float> C00(fx - 0.5f, fy - 0.5f, fz + 0.5f),
                        C10(fx + 0.5f, fy - 0.5f, fz + 0.5f), C1m(fx + 0.5f, fy - 1.5f, fz + 0.5f),
                        B10(fx + 0.5f, fy - 0.5f, fz - 0.5f);
                    const CPt3D<float> P000(fx, fy, fz), P0m0(fx, fy - 1, fz), P001(fx, fy, fz + 1),
                        P0m1(fx, fy - 1, fz + 1), P1m0(fx + 1, fy - 1, fz), P1m1(fx + 1, fy - 1, fz + 1),
                        P100(fx + 1, fy, fz);
                    // Each cell covers the three faces that the cube centred at C10 shares with
                    // its neighbours at C00 (lower x), C1m (lower y) and B10 (lower z). Each face
                    // yields four tetrahedra, built from the two centres and one edge of that
                    // face.
                    struct STet {
                        CPt3D<float> p[4];
                        K v[4];
                    };
                    const STet tets[12] = {
                        {{C00, C10, P0m0, P000}, {c00, c10, v0m0, v000}},
                        {{C00, C10, P001, P000}, {c00, c10, v001, v000}},
                        {{C00, C10, P001, P0m1}, {c00, c10, v001, v0m1}},
                        {{C00, C10, P0m0, P0m1}, {c00, c10, v0m0, v0m1}},
                        {{C1m, C10, P0m0, P1m0}, {c1m, c10, v0m0, v1m0}},
                        {{C1m, C10, P1m1, P1m0}, {c1m, c10, v1m1, v1m0}},
                        {{C1m, C10, P1m1, P0m1}, {c1m, c10, v1m1, v0m1}},
                        {{C1m, C10, P0m0, P0m1}, {c1m, c10, v0m0, v0m1}},
                        {{B10, C10, P0m0, P1m0}, {b10, c10, v0m0, v1m0}},
                        {{B10, C10, P100, P1m0}, {b10, c10, v100, v1m0}},
                        {{B10, C10, P100, P000}, {b10, c10, v100, v000}},
                        {{B10, C10, P0m0, P000}, {b10, c10, v0m0, v000}},
                    };
                    // The counting sweep only tallies; TetraTriangles mirrors CutTetra's output,
                    // so the reserve below is exact.
                    if (count)
                        for (const STet& t : tets) triangles += TetraTriangles<K>(t.v, lev, V::kMissing);
                    else
                        for (const STet& t : tets) CutTetra<K, true>(t.p, t.v, lev, V::kMissing, *soup);
                }
            }
        }
    };
    try {
        sweep(true);
        // With exact capacity, the emitting sweep's inserts never reallocate.
        soup->reserve(static_cast<std::size_t>(triangles) * 9);
        sweep(false);
    } catch (const std::bad_alloc&) {
        std::cerr << "[TriInTetra] Insufficient memory.\n";
        std::cerr << "[ImgIsoSurface] Insufficient memory.\n";
        // Swapping with an empty vector releases the soup's memory as well as emptying it.
        std::vector<float>().swap(*soup);
        return 0;
    }

    // Counts floats, nine per triangle, not triangles.
    return static_cast<int>(soup->size());
}

template <class T>
int ImgIsoSurface(const T* vol, int w, int h, int d, const CCube<int>& region, double sx, double sy,
                  double sz, T level, int gap, int smooth, std::vector<float>* soup)
{
    soup->clear();
    // Each spacing must be positive and finite; !(x > 0) also rejects NaN.
    if (!(sx > 0) || !(sy > 0) || !(sz > 0) || !std::isfinite(sx) || !std::isfinite(sy) ||
        !std::isfinite(sz)) {
        std::cerr << "[ImgIsoSurface] Invalid voxel spacing.\n";
        return 0;
    }
    const CCube<int> r = CCube<int>(0, 0, 0, w, h, d) & region;
    const double ex = (static_cast<double>(r.right) - r.left) * sx,
                 ey = (static_cast<double>(r.bottom) - r.top) * sy,
                 ez = (static_cast<double>(r.back) - r.front) * sz;
    // The grid step is s * g, built from the finest spacing. Example: a 100 x 100 x 40 region with
    // spacing 0.5, 0.5 and 1.25 and gap 2 has extents 50, 50 and 50, so each axis gets floor(50 /
    // 0.5 / 2 + 0.5) = 50 samples.
    const double s = std::min({sx, sy, sz}), g = std::max(gap, 1);
    // Sizes in double first: a fine spacing can ask for more than an int.
    const double fx = std::floor(ex / s / g + 0.5), fy = std::floor(ey / s / g + 0.5),
                 fz = std::floor(ez / s / g + 0.5);
    // A region thinner than one grid step, or an empty one, rounds to 0 samples on some axis.
    if (!(fx >= 1) || !(fy >= 1) || !(fz >= 1)) {
        std::cerr << "[ImgIsoSurface] Sampling gap too big.\n";
        return 0;
    }
    // The sample count must fit an int, since the sizes below are passed as int.
    if (fx * fy * fz > static_cast<double>(INT_MAX)) {
        std::cerr << "[ImgIsoSurface] Insufficient memory.\n";
        return 0;
    }
    const int nx = static_cast<int>(fx), ny = static_cast<int>(fy), nz = static_cast<int>(fz);
    const CCube<int> whole(0, 0, 0, nx, ny, nz);
    // When the grid matches the region, no resampling is done, and the input volume, region and
    // origin are used as they are.
    const bool same = nx == r.right - r.left && ny == r.bottom - r.top && nz == r.back - r.front;

    std::vector<T> resampled, smoothed;
    const T* cur = vol;
    int cw = w, ch = h, cd = d;
    CCube<int> cr = r;
    try {
        if (!same) {
            resampled.assign(static_cast<std::size_t>(nx) * ny * nz, T(0));
            ImgResize3DLinear<T, T>(vol, w, h, d, r, resampled.data(), nx, ny, nz, whole);
            cur = resampled.data();
            cw = nx, ch = ny, cd = nz, cr = whole;
        }
        // The mean filter runs only when smooth is 2 or more, with smooth passed for each axis.
        if (smooth >= 2) {
            smoothed.assign(static_cast<std::size_t>(nx) * ny * nz, T(0));
            ImgFltMean3D<T>(cur, cw, ch, cd, cr, smoothed.data(), nx, ny, nz, whole, smooth, smooth, smooth);
            cur = smoothed.data();
            cw = nx, ch = ny, cd = nz, cr = whole;
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "[ImgIsoSurface] Insufficient memory.\n";
        return 0;
    }
    const int n = ImgIsoSurface<T>(cur, cw, ch, cd, cr, level, soup);
    // An empty soup has nothing to scale, and n is 0 then.
    if (soup->empty()) return n;
    // Physical lengths from the region's first voxel.
    const float kx = static_cast<float>(ex / nx), ky = static_cast<float>(ey / ny),
                kz = static_cast<float>(ez / nz);
    // After resampling or smoothing, cr is the whole grid, so the origin is 0; otherwise it is the
    // region's own corner. kx is the physical length of one grid step, 50 / 50 = 1 in the example
    // above.
    const float ox = static_cast<float>(cr.left), oy = static_cast<float>(cr.top),
                oz = static_cast<float>(cr.front);
    // Points are x, y, z triples; the i + 2 guard stops before a partial triple.
    for (std::size_t i = 0; i + 2 < soup->size(); i += 3) {
        float* p = soup->data() + i;
        p[0] = (p[0] - ox) * kx;
        p[1] = (p[1] - oy) * ky;
        p[2] = (p[2] - oz) * kz;
    }
    return n;
}

// The level form and TriInTetra are instantiated for four voxel types, the spacing form only for
// unsigned char and unsigned short.
#define VOQ_ISO_LEVEL(T)                                                                                     \
    template int ImgIsoSurface<T>(const T*, int, int, int, const CCube<int>&, T, std::vector<float>*);       \
    template bool detail::TriInTetra<T>(const CPt3D<float>*, const T*, T, std::vector<float>*);
VOQ_ISO_LEVEL(char)
VOQ_ISO_LEVEL(unsigned char)
VOQ_ISO_LEVEL(unsigned short)
VOQ_ISO_LEVEL(long)
#undef VOQ_ISO_LEVEL

#define VOQ_ISO_SPACING(T)                                                                                   \
    template int ImgIsoSurface<T>(const T*, int, int, int, const CCube<int>&, double, double, double, T,     \
                                  int, int, std::vector<float>*);
VOQ_ISO_SPACING(unsigned char)
VOQ_ISO_SPACING(unsigned short)
#undef VOQ_ISO_SPACING

} // namespace VOQ
