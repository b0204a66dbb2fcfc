#include "voq/imgwarp/ImgMatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <iostream>
#include <limits>
#include <new>
#include <queue>
#include <type_traits>
#include <vector>

#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgSimd.h"
#include "voq/imgproc/detail/Region.h"
#include "voq/imgwarp/detail/MatchCorr.h"

namespace VOQ {

namespace {

using detail::Index;

// Sums of integer pixels are kept in 64-bit integers, so the running window
// sums stay exact and a flat window is recognised exactly; float sums are
// doubles.
template <class T> using MatchAcc = std::conditional_t<std::is_integral_v<T>, std::int64_t, double>;

// n times the variance of n samples with sum s and sum of squares ss, as
// ss - s^2/n; 0 when the samples are flat. For doubles, a variance lost in
// the rounding of the sums (below 1e-10 of the mean square) counts as flat,
// so that a constant window cannot score by rounding noise.
inline double Spread(std::int64_t s, std::int64_t ss, int n)
{
    const __int128 num = static_cast<__int128>(n) * ss - static_cast<__int128>(s) * s;
    return num <= 0 ? 0.0 : static_cast<double>(num) / n;
}
inline double Spread(double s, double ss, int n)
{
    const double v = ss - s * s / n;
    return v <= 1e-10 * ss ? 0.0 : v;
}

template <class T> inline MatchAcc<T> Dot(T const* img, T const* t, int nx, int ox)
{
    using Acc = MatchAcc<T>;
    Acc s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int a = 0;
    if (ox == 1) {
        for (; a + 4 <= nx; a += 4) {
            s0 += static_cast<Acc>(img[a]) * static_cast<Acc>(t[a]);
            s1 += static_cast<Acc>(img[a + 1]) * static_cast<Acc>(t[a + 1]);
            s2 += static_cast<Acc>(img[a + 2]) * static_cast<Acc>(t[a + 2]);
            s3 += static_cast<Acc>(img[a + 3]) * static_cast<Acc>(t[a + 3]);
        }
    }
    for (; a < nx; ++a)
        s0 += static_cast<Acc>(img[static_cast<std::ptrdiff_t>(a) * ox]) * static_cast<Acc>(t[a]);
    return (s0 + s1) + (s2 + s3);
}

// The correlation sums SIT of neighbouring candidates side by side, from
// image rows widened to double: lane j sums exactly what Dot sums for the
// candidate j columns further right, in the same order (four partial sums a
// row, combined as (s0 + s1) + (s2 + s3), rows added in turn). Every pixel
// type widens to double exactly and a float product is exact in double, so
// the lanes reproduce the scalar sums bit for bit. O supplies the vector
// operations, K registers of O::W lanes each; the callers inline it whole
// (flatten), so that it is compiled for their instruction set.
// The kernel's vector arguments and results never cross a call boundary
// once inlined, so the ABI note GCC gives for 256-bit vectors does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class O, int K>
inline void CorrLanes(const double* const* rows, int off, const double* t, int nx, int ny, double* out)
{
    using V = typename O::V;
    V sit[K];
    for (int k = 0; k < K; ++k) sit[k] = O::Zero();
    for (int b = 0; b < ny; ++b) {
        const double* r = rows[b] + off;
        const double* tb = t + static_cast<std::size_t>(b) * nx;
        V s0[K], s1[K], s2[K], s3[K];
        for (int k = 0; k < K; ++k) s0[k] = s1[k] = s2[k] = s3[k] = O::Zero();
        int a = 0;
        for (; a + 4 <= nx; a += 4) {
            const V t0 = O::Set(tb[a]), t1 = O::Set(tb[a + 1]), t2 = O::Set(tb[a + 2]),
                    t3 = O::Set(tb[a + 3]);
            for (int k = 0; k < K; ++k) {
                const double* q = r + a + k * O::W;
                s0[k] = O::Add(s0[k], O::Mul(O::Load(q), t0));
                s1[k] = O::Add(s1[k], O::Mul(O::Load(q + 1), t1));
                s2[k] = O::Add(s2[k], O::Mul(O::Load(q + 2), t2));
                s3[k] = O::Add(s3[k], O::Mul(O::Load(q + 3), t3));
            }
        }
        for (; a < nx; ++a) {
            const V t0 = O::Set(tb[a]);
            for (int k = 0; k < K; ++k) s0[k] = O::Add(s0[k], O::Mul(O::Load(r + a + k * O::W), t0));
        }
        for (int k = 0; k < K; ++k)
            sit[k] = O::Add(sit[k], O::Add(O::Add(s0[k], s1[k]), O::Add(s2[k], s3[k])));
    }
    for (int k = 0; k < K; ++k) O::Store(out + k * O::W, sit[k]);
}

#if defined(__SSE2__)
struct OpsSse2 {
    using V = __m128d;
    static constexpr int W = 2;
    static V Zero() { return _mm_setzero_pd(); }
    static V Set(double v) { return _mm_set1_pd(v); }
    static V Load(const double* p) { return _mm_loadu_pd(p); }
    static V Add(V a, V b) { return _mm_add_pd(a, b); }
    static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
    static void Store(double* p, V v) { _mm_storeu_pd(p, v); }
};

// SIT of candidates [0, count) of a row, a group at a time; returns how many
// were done.
__attribute__((flatten)) int CorrRowPlain(const double* const* rows, const double* t, int nx, int ny,
                                          int count, double* sit)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) CorrLanes<OpsSse2, 2>(rows, i, t, nx, ny, sit + i);
    return i;
}
#else
int CorrRowPlain(const double* const*, const double*, int, int, int, double*) { return 0; }
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Plain vector-extension operations rather than AVX intrinsics: they carry no
// target attribute, so the kernel instantiated with them is ordinary code that
// the AVX2 caller below inlines whole and compiles to 256-bit instructions
// (clang refuses to call target("avx2") functions from the untargeted kernel).
// Lane-wise IEEE add and multiply, exactly what the intrinsics compute.
struct OpsAvx2 {
    typedef double V __attribute__((vector_size(32)));
    static constexpr int W = 4;
    static inline V Zero() { return V{0.0, 0.0, 0.0, 0.0}; }
    static inline V Set(double v) { return V{v, v, v, v}; }
    static inline V Load(const double* p)
    {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static inline V Add(V a, V b) { return a + b; }
    static inline V Mul(V a, V b) { return a * b; }
    static inline void Store(double* p, V v) { std::memcpy(p, &v, sizeof v); }
};

__attribute__((target("avx2"), flatten)) int CorrRowAvx2(const double* const* rows, const double* t, int nx,
                                                         int ny, int count, double* sit)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) CorrLanes<OpsAvx2, 2>(rows, i, t, nx, ny, sit + i);
    return i;
}
#endif
#pragma GCC diagnostic pop

// One pass over the candidates of C at steps (ox, oy). best and bestScore
// change only when a candidate scores strictly above -1 and above the pass's
// best so far; returns whether one did.
template <class T>
bool MatchPass(T const* image, int w, T const* templ, int tw, CRect<int> const& tr, CRect<int> const& C,
               int ox, int oy, CPt2D<int>* best, float* bestScore)
{
    using Acc = MatchAcc<T>;
    const int tW = tr.Width(), tH = tr.Height();
    const int nx = (tW - 1) / ox + 1;
    const int ny = (tH - 1) / oy + 1;
    const int n = nx * ny;

    std::vector<T> t(static_cast<std::size_t>(n));
    Acc ST = 0, STT = 0;
    for (int b = 0; b < ny; ++b)
        for (int a = 0; a < nx; ++a) {
            const T v = templ[Index(tr.left + a * ox, tr.top + b * oy, tw)];
            t[static_cast<std::size_t>(b) * nx + a] = v;
            ST += static_cast<Acc>(v);
            STT += static_cast<Acc>(v) * static_cast<Acc>(v);
        }
    const double VT = Spread(ST, STT, n);
    const double meanT = static_cast<double>(ST) / n;

    if (C.right <= C.left || C.bottom <= C.top) return false;
    const int ncx = (C.right - C.left - 1) / ox + 1;
    const int ncy = (C.bottom - C.top - 1) / oy + 1;
    const int ncols = ncx + nx - 1;

    // Per sampled column: sum and sum of squares over the ny sampled rows of
    // the current candidate row.
    std::vector<Acc> colS(static_cast<std::size_t>(ncols), 0), colSS(static_cast<std::size_t>(ncols), 0);
    auto addRow = [&](int y, int sign) {
        T const* row = image + Index(C.left, y, w);
        for (int j = 0; j < ncols; ++j) {
            const Acc v = static_cast<Acc>(row[static_cast<std::ptrdiff_t>(j) * ox]);
            if (sign > 0) {
                colS[j] += v;
                colSS[j] += v * v;
            } else {
                colS[j] -= v;
                colSS[j] -= v * v;
            }
        }
    };
    for (int b = 0; b < ny; ++b) addRow(C.top + b * oy, 1);

    // With unit column steps the correlation sums of a candidate row are
    // taken side by side first, from a ring of the ny sampled image rows
    // widened to double. Integer sums stay exact in double while every
    // partial sum is below 2^53 (n products of at most 2^30).
    constexpr bool isInt = std::is_integral_v<T>;
    const bool lanes = detail::SimdLevel() >= 1 && ox == 1 && ncx >= 4 && (!isInt || n < (1 << 22));
    std::vector<double> ring(lanes ? static_cast<std::size_t>(ny) * static_cast<std::size_t>(ncols) : 0);
    std::vector<double> tWide(lanes ? static_cast<std::size_t>(n) : 0);
    std::vector<double> sitRow(lanes ? static_cast<std::size_t>(ncx) : 0);
    std::vector<const double*> rowPtr(lanes ? static_cast<std::size_t>(ny) : 0);
    for (int k = 0; k < n && lanes; ++k) tWide[k] = static_cast<double>(t[k]);
    auto widen = [&](int k) { // sampled row k = candidate row + b
        T const* in = image + Index(C.left, C.top + k * oy, w);
        double* o = &ring[static_cast<std::size_t>(k % ny) * ncols];
        for (int j = 0; j < ncols; ++j) o[j] = static_cast<double>(in[j]);
    };
    for (int k = 0; k < ny - 1 && lanes; ++k) widen(k);

    bool found = false;
    float passBest = -1.0f;
    for (int r = 0; r < ncy; ++r) {
        const int y = C.top + r * oy;
        if (r > 0) {
            addRow(y - oy, -1);
            addRow(y + (ny - 1) * oy, 1);
        }
        int done = 0;
        if (lanes) {
            widen(r + ny - 1);
            for (int b = 0; b < ny; ++b) rowPtr[b] = &ring[static_cast<std::size_t>((r + b) % ny) * ncols];
            done = detail::MatchCorrRow(rowPtr.data(), tWide.data(), nx, ny, ncx, sitRow.data());
        }
        Acc SI = 0, SII = 0;
        for (int a = 0; a < nx; ++a) {
            SI += colS[a];
            SII += colSS[a];
        }
        for (int i = 0; i < ncx; ++i) {
            if (i > 0) {
                SI = SI - colS[i - 1] + colS[i + nx - 1];
                SII = SII - colSS[i - 1] + colSS[i + nx - 1];
            }
            const int x = C.left + i * ox;
            double sc = 0.0;
            const double VI = Spread(SI, SII, n);
            if (VT > 0 && VI > 0) {
                Acc SIT = 0;
                if (i < done)
                    SIT = static_cast<Acc>(sitRow[i]);
                else
                    for (int b = 0; b < ny; ++b)
                        SIT += Dot<T>(image + Index(x, y + b * oy, w), &t[static_cast<std::size_t>(b) * nx],
                                      nx, ox);
                sc = (static_cast<double>(SIT) - meanT * static_cast<double>(SI)) / std::sqrt(VI * VT);
                sc = std::clamp(sc, -1.0, 1.0);
            }
            if (sc > static_cast<double>(passBest)) {
                passBest = static_cast<float>(sc);
                *best = CPt2D<int>(x, y);
                found = true;
            }
        }
    }
    if (found) *bestScore = passBest;
    return found;
}

} // namespace

namespace detail {

int MatchCorrRow(const double* const* rows, const double* t, int nx, int ny, int count, double* sit)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::UseAvx2()) return CorrRowAvx2(rows, t, nx, ny, count, sit);
#endif
    return CorrRowPlain(rows, t, nx, ny, count, sit);
}

} // namespace detail

template <class T>
bool ImgMatch(T const* image, int w, int h, CRect<int> const& searchRegion, T const* templ, int tw, int th,
              CRect<int> const& templRegion, int stepX, int stepY, CPt2D<int>* pos, float* score)
{
    const CRect<int> S = ImgClipRoi(w, h, searchRegion);
    const CRect<int> tr = ImgClipRoi(tw, th, templRegion);
    const int tW = ImgRoiWidth(tr), tH = ImgRoiHeight(tr);
    if (tW < 1 || tH < 1) {
        std::cerr << "[ImgMatch] Empty template region.\n";
        return false;
    }
    if (ImgRoiWidth(S) < tW || ImgRoiHeight(S) < tH) {
        std::cerr << "[ImgMatch] The search region is smaller than the template.\n";
        return false;
    }
    if (!pos || !score) {
        std::cerr << "[ImgMatch] No output.\n";
        return false;
    }
    const CRect<int> C0(S.left, S.top, S.right - tW + 1, S.bottom - tH + 1);
    CRect<int> C = C0;
    int ox = std::max(stepX, 1), oy = std::max(stepY, 1);
    CPt2D<int> best(C0.left, C0.top);
    float bestScore = -1.0f;
    for (;;) {
        // A pass in which nothing beats -1 keeps the previous result; before
        // the first pass that is the first candidate.
        if (!MatchPass<T>(image, w, templ, tw, tr, C, ox, oy, &best, &bestScore)) bestScore = -1.0f;
        if (ox == 1 && oy == 1) break;
        ox = (ox + 1) / 2;
        oy = (oy + 1) / 2;
        C = CRect<int>(best.x - ox, best.y - oy, best.x + ox + 1, best.y + oy + 1) & C0;
    }
    *pos = best;
    *score = bestScore;
    return true;
}

namespace {

struct QueueEntry {
    float key;
    long long seq;
    int i, j;
};

// Highest score first, equal scores in the order of insertion.
struct QueueOrder {
    bool operator()(QueueEntry const& a, QueueEntry const& b) const
    {
        if (a.key != b.key) return a.key < b.key;
        return a.seq > b.seq;
    }
};

// Seed indices along one grid axis of n cells.
std::vector<int> SeedIndices(int n)
{
    const int L = static_cast<int>((n - 3) / 6.0 + 0.5);
    const int K = std::max(n / 2 - L, 1);
    std::vector<int> v;
    for (int i = L; i < n; i += K) v.push_back(i);
    return v;
}

} // namespace

template <class T>
bool ImgMotion(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
               CRect<int> const& roi2, int seedBlockW, int seedBlockH, int seedRangeX, int seedRangeY,
               int seedStepX, int seedStepY, int blockW, int blockH, int rangeX, int rangeY, int stepX,
               int stepY, int nWinX, int nWinY, std::vector<CPt2D<int>>* positions,
               std::vector<CPt2D<int>>* motions, std::vector<float>* scores)
{
    const CRect<int> R1 = ImgClipRoi(w1, h1, roi1);
    const CRect<int> R2 = ImgClipRoi(w2, h2, roi2);
    const int W2 = ImgRoiWidth(R2), H2 = ImgRoiHeight(R2);
    if (nWinX < 1 || nWinY < 1 || nWinX > W2 || nWinY > H2) {
        std::cerr << "[ImgMotion] Error: nWinX<1 || nWinX>nRw || nWinY<1 || nWinY>nRh\n";
        return false;
    }
    if (ImgRoiWidth(R1) < 1 || ImgRoiHeight(R1) < 1) {
        std::cerr << "[ImgMotion] Error: empty search region\n";
        return false;
    }
    if (!positions || !motions || !scores) {
        std::cerr << "[ImgMotion] Error: no output\n";
        return false;
    }

    seedBlockW = std::clamp(seedBlockW, 1, W2);
    seedBlockH = std::clamp(seedBlockH, 1, H2);
    blockW = std::clamp(blockW, 1, W2);
    blockH = std::clamp(blockH, 1, H2);
    // Ranges beyond the two images together reach as far as any larger one
    // once the window is clipped; holding them keeps the rectangle sums in int.
    const int maxRX = w1 + w2, maxRY = h1 + h2;
    seedRangeX = std::clamp(seedRangeX, 0, maxRX);
    seedRangeY = std::clamp(seedRangeY, 0, maxRY);
    rangeX = std::clamp(rangeX, 0, maxRX);
    rangeY = std::clamp(rangeY, 0, maxRY);
    seedStepX = std::max(seedStepX, 1);
    seedStepY = std::max(seedStepY, 1);
    stepX = std::max(stepX, 1);
    stepY = std::max(stepY, 1);

    const std::size_t N = static_cast<std::size_t>(nWinX) * static_cast<std::size_t>(nWinY);
    std::vector<int> label;
    std::vector<unsigned char> state, flag;
    try {
        positions->assign(N, CPt2D<int>(0, 0));
        motions->assign(N, CPt2D<int>(0, 0));
        scores->assign(N, 0.0f);
        label.assign(N, 0);
        state.assign(N, 0);
        flag.assign(N, 0);
    } catch (std::bad_alloc const&) {
        std::cerr << "[ImgMotion] Insufficient memory.\n";
        return false;
    }
    std::vector<CPt2D<int>>& pos = *positions;
    std::vector<CPt2D<int>>& mot = *motions;
    std::vector<float>& sco = *scores;

    // Grid: equal margins, pitches in single precision.
    const int mx = (W2 - nWinX) / (2 * nWinX);
    const int my = (H2 - nWinY) / (2 * nWinY);
    const float px =
        static_cast<float>(W2 - nWinX - 2 * mx) / static_cast<float>(nWinX > 1 ? nWinX - 1 : 1) + 1.0f;
    const float py =
        static_cast<float>(H2 - nWinY - 2 * my) / static_cast<float>(nWinY > 1 ? nWinY - 1 : 1) + 1.0f;
    auto block = [&](int i, int j, int bw, int bh) {
        const int gx = R2.left + mx + static_cast<int>(static_cast<float>(i) * px + 0.5f);
        const int gy = R2.top + my + static_cast<int>(static_cast<float>(j) * py + 0.5f);
        const int l = gx - bw / 2, t = gy - bh / 2;
        return CRect<int>(l, t, l + bw, t + bh);
    };
    auto fits = [](CRect<int> const& b, CRect<int> const& s) {
        return b.left < b.right && b.top < b.bottom && s.Width() >= b.Width() && s.Height() >= b.Height();
    };

    std::priority_queue<QueueEntry, std::vector<QueueEntry>, QueueOrder> queue;
    long long seq = 0;
    auto push = [&](int i, int j, float s) {
        const float key = std::isnan(s) ? -std::numeric_limits<float>::infinity() : s;
        queue.push(QueueEntry{key, seq++, i, j});
    };

    // Seeds, numbered from 1 in row-major order of the seed grid.
    const std::vector<int> seedX = SeedIndices(nWinX);
    const std::vector<int> seedY = SeedIndices(nWinY);
    const int dx = R1.left - R2.left, dy = R1.top - R2.top;
    int nSeeds = 0;
    for (int j : seedY)
        for (int i : seedX) {
            const int no = ++nSeeds;
            CRect<int> B = block(i, j, seedBlockW, seedBlockH);
            CRect<int> Sr(B.left + dx - seedRangeX, B.top + dy - seedRangeY, B.right + dx + seedRangeX,
                          B.bottom + dy + seedRangeY);
            B &= R2;
            Sr &= R1;
            if (!fits(B, Sr)) continue;
            CPt2D<int> p;
            float s = 0;
            if (!ImgMatch<T>(image1, w1, h1, Sr, image2, w2, h2, B, seedStepX, seedStepY, &p, &s)) continue;
            const std::size_t c = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nWinX;
            mot[c] = CPt2D<int>(p.x - B.left, p.y - B.top);
            sco[c] = s;
            label[c] = no;
            state[c] = 1;
            push(i, j, s);
        }

    // Re-matches a cell near its current motion with the block stage.
    auto rematch = [&](std::size_t c, CRect<int> const& Bk) {
        const CPt2D<int> m = mot[c];
        CRect<int> Bm(Bk.left + m.x, Bk.top + m.y, Bk.right + m.x, Bk.bottom + m.y);
        Bm &= R1;
        CRect<int> Sr(Bm.left - rangeX, Bm.top - rangeY, Bm.right + rangeX, Bm.bottom + rangeY);
        CRect<int> Bb(Bm.left - m.x, Bm.top - m.y, Bm.right - m.x, Bm.bottom - m.y);
        Bb &= R2;
        Sr &= R1;
        if (!fits(Bb, Sr)) return;
        CPt2D<int> p;
        float s = 0;
        if (ImgMatch<T>(image1, w1, h1, Sr, image2, w2, h2, Bb, stepX, stepY, &p, &s)) {
            mot[c] = CPt2D<int>(p.x - Bb.left, p.y - Bb.top);
            sco[c] = s;
        }
    };

    // Best-first spreading. In the second round only flagged cells are
    // re-matched or take over a neighbour's prediction.
    auto spread = [&](bool second) {
        while (!queue.empty()) {
            const QueueEntry e = queue.top();
            queue.pop();
            const std::size_t c = static_cast<std::size_t>(e.i) + static_cast<std::size_t>(e.j) * nWinX;
            if (state[c] == 2) continue;
            const CRect<int> Bk = block(e.i, e.j, blockW, blockH);
            if (!second) pos[c] = CPt2D<int>((Bk.left + Bk.right) / 2, (Bk.top + Bk.bottom) / 2);
            if (!second || flag[c]) rematch(c, Bk);
            state[c] = 2;
            const int ni[4] = {e.i - 1, e.i + 1, e.i, e.i};
            const int nj[4] = {e.j, e.j, e.j - 1, e.j + 1};
            for (int q = 0; q < 4; ++q) {
                if (ni[q] < 0 || ni[q] >= nWinX || nj[q] < 0 || nj[q] >= nWinY) continue;
                const std::size_t nb =
                    static_cast<std::size_t>(ni[q]) + static_cast<std::size_t>(nj[q]) * nWinX;
                if (state[nb] == 2) continue;
                // A queued neighbour keeps its prediction unless this one
                // scores better; a new one takes it outright.
                const bool fresh = state[nb] == 0;
                if ((!second || flag[nb]) && (fresh || sco[nb] < sco[c])) {
                    mot[nb] = mot[c];
                    sco[nb] = sco[c];
                    label[nb] = label[c];
                }
                if (fresh) {
                    state[nb] = 1;
                    push(ni[q], nj[q], sco[nb]);
                }
            }
        }
    };
    spread(false);

    // Consistency: cells whose seed prediction is shared by fewer cells than
    // the average per seed are flagged for a second round.
    std::vector<long long> count(static_cast<std::size_t>(nSeeds) + 1, 0);
    for (std::size_t c = 0; c < N; ++c)
        if (label[c] > 0) ++count[label[c]];
    const long long mean = static_cast<long long>(N) / nSeeds;
    for (std::size_t c = 0; c < N; ++c) {
        flag[c] = count[label[c]] < mean ? 1 : 0;
        state[c] = 0;
    }
    int no = 0;
    for (int j : seedY)
        for (int i : seedX) {
            ++no;
            if (count[no] < mean) continue;
            const std::size_t c = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nWinX;
            state[c] = 1;
            push(i, j, sco[c]);
        }
    if (queue.empty()) return true;
    spread(true);
    return true;
}

template bool ImgMatch<short>(short const*, int, int, CRect<int> const&, short const*, int, int,
                              CRect<int> const&, int, int, CPt2D<int>*, float*);
template bool ImgMatch<float>(float const*, int, int, CRect<int> const&, float const*, int, int,
                              CRect<int> const&, int, int, CPt2D<int>*, float*);
template bool ImgMotion<float>(float const*, int, int, CRect<int> const&, float const*, int, int,
                               CRect<int> const&, int, int, int, int, int, int, int, int, int, int, int, int,
                               int, int, std::vector<CPt2D<int>>*, std::vector<CPt2D<int>>*,
                               std::vector<float>*);

} // namespace VOQ
