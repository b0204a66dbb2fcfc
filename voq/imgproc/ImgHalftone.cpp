/*
 * Turns a grey image region into a two-level image made of the region's minimum and maximum.
 * ImgHalftoneDot spreads each pixel's rounding error to neighbours it has not yet visited. The
 * integer ImgHalftoneLine places a block of ink pixels in each run between fixed separator
 * columns. The line, radial and spiral screens each build a 0/1 pattern mask through Screen and
 * pass it to ImgHalftoneMask. ImgHalftoneMask writes that mask and, for a radius of at least 1,
 * also turns on nearby pixels where the source has enough ink, ranking them by the signed distance
 * map that ImgHalftoneDistMap builds from packed offsets.
 */
#include "voq/imgproc/ImgHalftone.h"

#include <cmath>
#include <cstddef>
#include <iostream>
#include <new>
#include <type_traits>
#include <vector>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/imgproc/ImgStat.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgConvert.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::Index;

// ---------------------------------------------------------------------------
// Error diffusion

template <class T> void DiffuseShare(T* p, double d, int num)
{
    // Adds num/16 of the error d to *p. For short, d is truncated to int first and the share is
    // truncated toward zero: d = -30 with num = 7 gives -210 / 16 = -13.
    if constexpr (std::is_same_v<T, short>) {
        const int share = static_cast<int>(d) * num / 16;
        *p = static_cast<short>(*p + share);
    } else if (num == 1) {
        *p += static_cast<T>(d) / T(16);
    } else {
        *p += static_cast<T>(d * num / 16.0);
    }
}

// ---------------------------------------------------------------------------
// Distance propagation on packed offsets |dy| << 16 | |dx|

constexpr std::int64_t kFarPart = 16383;
// Marks a pixel that no seed has reached yet. Both parts are 16383, so its length exceeds that of
// any offset inside a region the size checks allow, and a real offset part never reaches 16384 and
// spills into the dy part.
constexpr std::int64_t kFar = (kFarPart << 16) | kFarPart;
constexpr std::int64_t kStepX = 1;
constexpr std::int64_t kStepY = std::int64_t(1) << 16;
constexpr std::int64_t kStepXY = kStepX | kStepY;

inline std::int64_t Len2(std::int64_t v)
{
    // Squared Euclidean length of a packed offset: dx = 3 with dy = 4 gives 9 + 16 = 25.
    const std::int64_t dx = v & 0xffff, dy = v >> 16;
    return dx * dx + dy * dy;
}

// Replaces *best by cand when cand is strictly shorter, so that on ties the
// candidate tried first stays.
inline void TakeShorter(std::int64_t* best, std::int64_t* bestLen, std::int64_t cand)
{
    const std::int64_t l = Len2(cand);
    if (l < *bestLen) {
        *best = cand;
        *bestLen = l;
    }
}

// One screen: builds the mask from the test and hands it to the mask worker.
template <class Test>
void Screen(float const* src, int w, int h, CRect<int> const& roi, float* dst, int w2, int h2,
            CRect<int> const& roi2, bool darkLines, double radius, const char* name, Test patternTest)
{
    // The mask covers only the clipped source region, but the test gets absolute image
    // coordinates, so the pattern stays fixed to the image whichever region is chosen.
    const CRect<int> R = ImgClipRoi(w, h, roi);
    const int W = ImgRoiWidth(R), H = ImgRoiHeight(R);
    if (W < 1 || H < 1) return;
    std::vector<unsigned char> mask;
    try {
        mask.resize(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    } catch (const std::bad_alloc&) {
        std::cerr << "[" << name << "] Insufficient memory.\n";
        return;
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            mask[Index(x, y, W)] = (patternTest(R.left + x, R.top + y) != darkLines) ? 1 : 0;
    ImgHalftoneMask(src, w, h, R, mask.data(), W, H, CRect<int>(0, 0, W, H), dst, w2, h2, roi2, radius,
                    !darkLines);
}

// Direction of p about centre, measured from the direction of ref, in
// [0, 2 pi).
inline double DirectionAngle(CPt2D<double> const& p, CPt2D<double> const& centre, CPt2D<double> const& ref)
{
    return detail::ReduceAngle(Angle<double>(p, centre, ref));
}

} // namespace

template <class T>
void ImgHalftoneDot(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                    CRect<int> const& roi2)
{
    // The minimum and maximum come from the whole clipped source region, before it is cut to the
    // destination's size.
    CRect<int> R = ImgClipRoi(w, h, roi), D = ImgClipRoi(w2, h2, roi2);
    if (ImgRoiWidth(R) < 1 || ImgRoiHeight(R) < 1) return;
    T m, M;
    ImgMinMax(src, w, h, R, &m, &M);
    if (!ImgCutToCommonSize(R, D)) return;
    const int W = ImgRoiWidth(R), H = ImgRoiHeight(R);
    // The destination also serves as the error buffer, so it must start at zero: each pixel is
    // judged on its source value minus what has been diffused into it.
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) dst[Index(D.left + j, D.top + i, w2)] = T(0);

    // The threshold lies halfway between the minimum and maximum. For short the sum is taken in
    // int and the halving truncates.
    T t;
    if constexpr (std::is_same_v<T, short>)
        t = static_cast<T>((int(m) + int(M)) / 2);
    else
        t = (m + M) * T(0.5);
    for (int i = 0; i < H; ++i) {
        T const* s = src + Index(R.left, R.top + i, w);
        T* o = dst + Index(D.left, D.top + i, w2);
        // On the last row there is no row below, so the shares meant for it are dropped.
        T* below = (i + 1 < H) ? o + w2 : nullptr;
        for (int j = 0; j < W; ++j) {
            double d;
            T out;
            if constexpr (std::is_same_v<T, short>) {
                const int v = int(s[j]) - int(o[j]);
                out = v < int(t) ? m : M;
                d = static_cast<short>(int(out) - v);
            } else {
                const T v = s[j] - o[j];
                out = v < t ? m : M;
                // Example with m = 0, M = 100, t = 50: a source value of 30 with nothing diffused
                // gives out = 0 and d = -30. The float path then puts -13.125 into the right
                // neighbour's buffer, which makes that neighbour read 13.125 higher.
                d = out - v;
            }
            o[j] = out;
            // Shares of 7, 5, 3 and 1 sixteenths go right, below, below-left and below-right; any
            // share whose pixel lies outside the region is dropped.
            if (j + 1 < W) DiffuseShare(o + j + 1, d, 7);
            if (below) {
                DiffuseShare(below + j, d, 5);
                if (j > 0) DiffuseShare(below + j - 1, d, 3);
                if (j + 1 < W) DiffuseShare(below + j + 1, d, 1);
            }
        }
    }
}

template <class T>
void ImgHalftoneLine(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                     CRect<int> const& roi2, bool brightInk, int gap, int cell)
{
    CRect<int> R = ImgClipRoi(w, h, roi), D = ImgClipRoi(w2, h2, roi2);
    if (gap < 1) gap = 1;
    if (cell < 1) cell = 1;
    if (ImgRoiWidth(R) < 1 || ImgRoiHeight(R) < 1) return;
    T m, M;
    ImgMinMax(src, w, h, R, &m, &M);
    // The whole clipped destination is filled with the minimum before any cutting, so a flat
    // source or an empty common size still leaves it filled.
    for (int y = D.top; y < D.bottom; ++y)
        for (int x = D.left; x < D.right; ++x) dst[Index(x, y, w2)] = m;
    // A flat source (M == m) would divide by zero further down, so the function stops here with
    // only the fill.
    if (M == m || !ImgCutToCommonSize(R, D)) return;
    const T ink = brightInk ? M : m, back = brightInk ? m : M;

    // The layout depends on the region width only, so it is the same for
    // every row: separators of `gap` pixels every period, centred.
    const int W = ImgRoiWidth(R), H = ImgRoiHeight(R);
    const long long period = static_cast<long long>(gap) + cell;
    // Example: W = 10, gap = 1, cell = 3 gives period 4, off = 1 and half = 1. Columns 2 and 6 are
    // separators, and the runs are 0-1, 3-5 and 7-9. Columns before off are never separators.
    const long long off = (W % period) / 2, half = cell / 2;
    std::vector<char> sep(static_cast<std::size_t>(W), 0);
    for (int x = 0; x < W; ++x)
        if (x >= off) {
            const long long r = (x - off) % period;
            sep[static_cast<std::size_t>(x)] = (r >= half && r < half + gap) ? 1 : 0;
        }

    for (int y = 0; y < H; ++y) {
        T const* s = src + Index(R.left, R.top + y, w);
        T* o = dst + Index(D.left, D.top + y, w2);
        int a = 0;
        // Each row is split into runs between separator pixels, and the separators get the
        // background.
        while (a < W) {
            if (sep[static_cast<std::size_t>(a)]) {
                o[a] = back;
                ++a;
                continue;
            }
            int b = a;
            while (b < W && !sep[static_cast<std::size_t>(b)]) ++b;
            const int n = b - a;
            // The destination still holds m here.
            T sum = T(0);
            for (int x = a; x < b; ++x) sum += s[x] - o[x];
            // Adding 0.5 before truncation rounds a non-negative scaled sum to the nearest whole
            // count.
            const int u = TruncToInt(static_cast<double>((sum - static_cast<T>(n) * m) / (M - m) + T(0.5)));
            // k is the number of ink pixels in the run: u for bright ink, n - u otherwise. At the
            // final write, a k of 0 or less gives all background and a k of n or more gives all
            // ink.
            const long long k = brightInk ? u : static_cast<long long>(n) - u;
            long long start = a;
            // The position is searched only for a partial run. Each start is scored by the summed
            // absolute difference between the ink/back layout and the source, and the first lowest
            // score wins.
            if (k > 0 && k < n) {
                double bestScore = 0.0;
                for (long long i = a; i <= b - k - 1; ++i) {
                    double score = 0.0;
                    for (int x = a; x < b; ++x) {
                        const T v = (x >= i && x < i + k) ? ink : back;
                        score += std::fabs(static_cast<double>(v) - static_cast<double>(s[x] - o[x]));
                    }
                    if (i == a || score < bestScore) {
                        bestScore = score;
                        start = i;
                    }
                }
            }
            for (int x = a; x < b; ++x) o[x] = (x >= start && x < start + k) ? ink : back;
            a = b;
        }
    }
}

template <class T>
void ImgHalftoneLine(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                     CRect<int> const& roi2, bool darkLines, double lineWidth, double spacing, double angle,
                     double radius)
{
    // A pixel is on the pattern where its distance from the reference line, taken modulo lineWidth
    // + spacing, is at most lineWidth. The angle sets the stripe direction through the sine and
    // cosine passed to DistPtLn.
    const double P = lineWidth + spacing;
    const double sa = std::sin(angle), ca = std::cos(angle);
    // Distance to a reference line beyond the image, so that the stripes do
    // not restart at the origin.
    const double c = -(static_cast<double>(w) + static_cast<double>(h));
    Screen(src, w, h, roi, dst, w2, h2, roi2, darkLines, radius, "ImgHalftoneLine", [&](int x, int y) {
        return std::fmod(DistPtLn<int>(CPt2D<int>(x, y), sa, ca, c), P) <= lineWidth;
    });
}

template <class T>
void ImgHalftoneRadial(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                       CRect<int> const& roi2, bool darkLines, double lineWidth, double spacing,
                       CPt2D<double> const& centre, double radius)
{
    const double P = lineWidth + spacing;
    // ref lies one unit right of the centre, so angles count from the +x direction in radians.
    // lineWidth and spacing are therefore angles, and a pixel lies on a spoke where its angle
    // modulo their sum is at most lineWidth.
    const CPt2D<double> ref(centre.x + 1.0, centre.y);
    Screen(src, w, h, roi, dst, w2, h2, roi2, darkLines, radius, "ImgHalftoneRadial", [&](int x, int y) {
        return std::fmod(DirectionAngle(CPt2D<double>(x, y), centre, ref), P) <= lineWidth;
    });
}

template <class T>
void ImgHalftoneSpiral(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                       CRect<int> const& roi2, bool darkLines, double lineWidth, double spacing,
                       CPt2D<double> const& centre, double radius)
{
    const double P = lineWidth + spacing;
    const CPt2D<double> ref(centre.x + 1.0, centre.y);
    Screen(src, w, h, roi, dst, w2, h2, roi2, darkLines, radius, "ImgHalftoneSpiral", [&](int x, int y) {
        const CPt2D<double> p(x, y);
        const double phi = DirectionAngle(p, centre, ref);
        const double r = Distance(p, centre);
        // u grows by one period per full turn, so successive turns of the spiral lie P apart.
        // Example: lineWidth 2 and spacing 4 give P = 6. At angle 0, r = 7 gives q = 1, which is
        // on the pattern; r = 3 gives q = 3, which is off it.
        const double u = phi * P / detail::kTwoPi;
        const double q = std::fmod(std::fabs(r - u), P);
        return !(lineWidth / 2.0 < q && q < spacing + lineWidth / 2.0);
    });
}

void ImgHalftoneMask(float const* src, int w, int h, CRect<int> const& roi, unsigned char const* mask, int wm,
                     int hm, CRect<int> const& roiM, float* dst, int w2, int h2, CRect<int> const& roi2,
                     double radius, bool growBright)
{
    // Source, mask and destination are each clipped and then cut to one common size; the minimum
    // and maximum are taken from the source before the cut.
    CRect<int> R = ImgClipRoi(w, h, roi), Q = ImgClipRoi(wm, hm, roiM), D = ImgClipRoi(w2, h2, roi2);
    if (ImgRoiWidth(R) < 1 || ImgRoiHeight(R) < 1) return;
    float m, M;
    ImgMinMax(src, w, h, R, &m, &M);
    if (!ImgCutToCommonSize(R, Q, D)) return;
    const int W = ImgRoiWidth(R), H = ImgRoiHeight(R);
    const int Rr = TruncToInt(radius);
    // Growth needs a whole radius of at least 1 and some contrast. The packed distance map limits
    // a growing region to 16383 pixels per side.
    const bool grow = Rr > 0 && M > m;
    if (grow && (W > kFarPart || H > kFarPart)) {
        std::cerr << "[ImgHalftoneMask] Region too large.\n";
        return;
    }
    // The map is allocated before any output is written, so a failed allocation leaves the
    // destination untouched.
    std::vector<std::int64_t> map;
    try {
        map.resize(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    } catch (const std::bad_alloc&) {
        std::cerr << "[ImgHalftoneMask] Insufficient memory.\n";
        return;
    }

    for (int y = 0; y < H; ++y) {
        unsigned char const* mk = mask + Index(Q.left, Q.top + y, wm);
        float* o = dst + Index(D.left, D.top + y, w2);
        for (int x = 0; x < W; ++x) o[x] = mk[x] > 0 ? M : m;
    }
    if (!grow) return;

    // The map is only read below, so each pixel's decision does not depend on pixels already
    // written.
    ImgHalftoneDistMap(mask, wm, hm, Q, map.data(), W, H, CRect<int>(0, 0, W, H), growBright);

    const double r2 = radius * radius;
    const double range = static_cast<double>(M - m);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::int64_t J = map[Index(x, y, W)];
            // Only pixels off the grown side (negative map value) within Rr of its boundary can
            // change; the map holds 100 times the distance, hence the factor 100.
            if (J >= 0 || -J > 100LL * static_cast<long long>(Rr)) continue;
            long long c = 0, e = 0;
            double S = 0.0;
            // The disc cut to the area; offsets are bounded by its size, so a
            // huge radius costs no more than the whole area.
            const int y0 = Rr < y ? y - Rr : 0, y1 = Rr < H - 1 - y ? y + Rr : H - 1;
            const int x0 = Rr < x ? x - Rr : 0, x1 = Rr < W - 1 - x ? x + Rr : W - 1;
            for (int qy = y0; qy <= y1; ++qy) {
                const double dy = qy - y;
                for (int qx = x0; qx <= x1; ++qx) {
                    const double dx = qx - x;
                    if (dx * dx + dy * dy > r2) continue;
                    const std::int64_t Jq = map[Index(qx, qy, W)];
                    // c counts disc pixels ranked ahead, meaning closer to the grown side or
                    // inside it; e counts those at the same distance.
                    if (Jq > J)
                        ++c;
                    else if (Jq == J)
                        ++e;
                    const float sv = src[Index(R.left + qx, R.top + qy, w)];
                    // S adds how far each disc pixel's source value lies toward the grown side's
                    // level.
                    S += static_cast<double>(growBright ? sv - m : M - sv);
                }
            }
            // The pixel turns on when the disc's ink, measured in units of the full range, covers
            // every pixel ranked ahead plus half the ties, halved in integers. Example: ink 3.0
            // with c = 2 and e = 2 passes (3 >= 3); with e = 1 the ties add 0.
            if (S / range >= static_cast<double>(c + e / 2))
                dst[Index(D.left + x, D.top + y, w2)] = growBright ? M : m;
        }
}

bool ImgHalftoneDistMap(unsigned char const* mask, int wm, int hm, CRect<int> const& roiM, std::int64_t* map,
                        int w2, int h2, CRect<int> const& roi2, bool seedsOnPattern)
{
    CRect<int> Q = ImgClipRoi(wm, hm, roiM), D = ImgClipRoi(w2, h2, roi2);
    // An empty common region counts as success with nothing written; only the size limit returns
    // false.
    if (!ImgCutToCommonSize(Q, D)) return true;
    const int W = ImgRoiWidth(Q), H = ImgRoiHeight(Q);
    // An offset of 16383 or more would read as the far value.
    if (W > kFarPart || H > kFarPart) {
        std::cerr << "[ImgHalftoneDistMap] Region too large.\n";
        return false;
    }
    auto inSet = [&](int x, int y) {
        const unsigned char b = mask[Index(Q.left + x, Q.top + y, wm)];
        return seedsOnPattern ? b > 0 : b < 1;
    };
    auto at = [&](int x, int y) -> std::int64_t& { return map[Index(D.left + x, D.top + y, w2)]; };

    // Pixels off the set, and set pixels whose four neighbours all lie in the set, start at the
    // far value. The remaining set pixels, including any on the region's edge, are seeds at offset
    // 0.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!inSet(x, y)) {
                at(x, y) = kFar;
                continue;
            }
            const bool interior = x > 0 && x + 1 < W && y > 0 && y + 1 < H && inSet(x - 1, y) &&
                                  inSet(x + 1, y) && inSet(x, y - 1) && inSet(x, y + 1);
            at(x, y) = interior ? kFar : 0;
        }

    // Propagation reads neighbours on both sides of a column, so it runs only for a width of at
    // least 2; otherwise the starting values stay as they are.
    if (W >= 2) {
        // Downward pass: each pixel keeps the shortest of its own offset and its left, upper,
        // upper-left and upper-right offsets plus one step. A right-to-left sweep then passes
        // offsets along from the right neighbour.
        for (int y = 1; y < H; ++y) {
            for (int x = 1; x + 1 < W; ++x) {
                std::int64_t best = at(x, y), bestLen = Len2(best);
                TakeShorter(&best, &bestLen, at(x - 1, y) + kStepX);
                TakeShorter(&best, &bestLen, at(x, y - 1) + kStepY);
                TakeShorter(&best, &bestLen, at(x - 1, y - 1) + kStepXY);
                TakeShorter(&best, &bestLen, at(x + 1, y - 1) + kStepXY);
                at(x, y) = best;
            }
            for (int x = W - 2; x >= 0; --x)
                if (Len2(at(x + 1, y) + kStepX) < Len2(at(x, y))) at(x, y) = at(x + 1, y) + kStepX;
            if (Len2(at(W - 2, y) + kStepX) < Len2(at(W - 1, y))) at(W - 1, y) = at(W - 2, y) + kStepX;
        }
        // The upward pass mirrors the downward one, using the right, lower and both lower diagonal
        // neighbours, and then sweeps left to right; column 0 is checked last against column 1.
        for (int y = H - 2; y >= 0; --y) {
            for (int x = W - 2; x >= 1; --x) {
                std::int64_t best = at(x, y), bestLen = Len2(best);
                TakeShorter(&best, &bestLen, at(x + 1, y) + kStepX);
                TakeShorter(&best, &bestLen, at(x, y + 1) + kStepY);
                TakeShorter(&best, &bestLen, at(x - 1, y + 1) + kStepXY);
                TakeShorter(&best, &bestLen, at(x + 1, y + 1) + kStepXY);
                at(x, y) = best;
            }
            for (int x = 1; x < W; ++x)
                if (Len2(at(x - 1, y) + kStepX) < Len2(at(x, y))) at(x, y) = at(x - 1, y) + kStepX;
            if (Len2(at(1, y) + kStepX) < Len2(at(0, y))) at(0, y) = at(1, y) + kStepX;
        }
    }

    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::int64_t d =
                static_cast<std::int64_t>(100.0 * std::sqrt(static_cast<double>(Len2(at(x, y)))));
            at(x, y) = inSet(x, y) ? d : -d;
        }
    return true;
}

// These are the only instantiations: the dot filter for short and float, and all other functions
// for float.
template void ImgHalftoneDot<short>(short const*, int, int, CRect<int> const&, short*, int, int,
                                    CRect<int> const&);
template void ImgHalftoneDot<float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                    CRect<int> const&);
template void ImgHalftoneLine<float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                     CRect<int> const&, bool, int, int);
template void ImgHalftoneLine<float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                     CRect<int> const&, bool, double, double, double, double);
template void ImgHalftoneRadial<float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                       CRect<int> const&, bool, double, double, CPt2D<double> const&, double);
template void ImgHalftoneSpiral<float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                       CRect<int> const&, bool, double, double, CPt2D<double> const&, double);

} // namespace VOQ
