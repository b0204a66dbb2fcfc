/*
 * Unwraps phase images in three ways and builds a quality map for one of them. LToR sums wrapped
 * differences along each row. QG grows outward from the centre pixel, taking the highest-quality
 * discovered pixel next from a priority queue. MF starts from the first wrapped image and, for
 * each further image, picks the count of 2pi turns that brings it nearest to ratio times the
 * current estimate. ImgPhaseGradVar writes a quality image for QG, using the quality buffer as
 * scratch for gradient images before the final values, and Wrap supplies every wrapped difference.
 */
#include "voq/metrology/PhaseUnwrap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <queue>
#include <vector>

#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/ImgFill.h"
#include "voq/imgproc/ImgFilter.h"

namespace VOQ {

namespace {

const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;

// Wrapped difference a - b: formed in single precision, brought into
// (-pi, pi] in double.
inline double Wrap(float a, float b)
{
    // Inputs in [-pi, pi] differ by at most 2pi, so one turn suffices. Example: a = 3.0, b = -3.0
    // give 6.0, returned as about -0.283.
    const double d = static_cast<float>(a - b);
    if (d <= -kPi) return d + kTwoPi;
    if (d > kPi) return d - kTwoPi;
    return d;
}

inline CRect<int> Clip(int w, int h, const CRect<int>& r) { return CRect<int>(0, 0, w, h) & r; }

inline int Cols(const CRect<int>& r) { return std::max(0, r.Width()); }
inline int Rows(const CRect<int>& r) { return std::max(0, r.Height()); }

template <class T> inline T* At(T* img, int w, const CRect<int>& r, int x, int y)
{
    return img + (static_cast<std::ptrdiff_t>(r.top) + y) * w + r.left + x;
}

// 3 x 3 variance of region q into the W x H buffer dst (zero-filled), kept
// only where the window, clamped to the region, lies wholly inside it: the
// frame stays 0 (the image filter also fills it from cut windows).
template <class T> void InnerVariance(const T* img, int w, int h, const CRect<int>& q, std::vector<T>* dst)
{
    const int W = q.Width(), H = q.Height();
    ImgFltVariance<T, T>(img, w, h, q, dst->data(), W, H, CRect<int>(0, 0, W, H), 3, 3);
    const int bw = std::min(3, W), bh = std::min(3, H);
    // Example: W = 5 keeps columns 1 to 3, W = 2 keeps only column 0, and W = 1 keeps its single
    // column.
    const int x0 = (bw - 1) / 2, x1 = W - bw + (bw - 1) / 2, y0 = (bh - 1) / 2, y1 = H - bh + (bh - 1) / 2;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x < x0 || x > x1 || y < y0 || y > y1) (*dst)[static_cast<std::size_t>(y) * W + x] = T(0);
}

struct SQEntry {
    float q;
    std::uint64_t seq;
    int x, y;
};

// Priority order: higher quality first, NaN lowest, earlier entry first
// among equals (so the heap behaves as a stable queue).
struct SQLess {
    // std::priority_queue serves the greatest element first, so true here means a is served after
    // b.
    bool operator()(const SQEntry& a, const SQEntry& b) const
    {
        const bool an = std::isnan(a.q), bn = std::isnan(b.q);
        if (an != bn) return an;
        if (!an && a.q != b.q) return a.q < b.q;
        return a.seq > b.seq;
    }
};

} // namespace

template <class T>
void ImgPhaseUnwrapping_LToR(const T* wrapped, int width, int height, const CRect<int>& roi, T* unwrapped,
                             int outWidth, int outHeight, const CRect<int>& outRoi)
{
    const CRect<int> s = Clip(width, height, roi), d = Clip(outWidth, outHeight, outRoi);
    const int cols = std::min(Cols(s), Cols(d)), rows = std::min(Rows(s), Rows(d));
    for (int y = 0; y < rows; ++y) {
        const T* in = At(wrapped, width, s, 0, y);
        T* out = At(unwrapped, outWidth, d, 0, y);
        // Each row starts from its own first sample, untied to other rows. Example: samples 3.0,
        // -3.0 give 3.0, then about 3.283.
        if (cols > 0) out[0] = in[0];
        for (int x = 1; x < cols; ++x) out[x] = out[x - 1] + static_cast<float>(Wrap(in[x], in[x - 1]));
    }
}

template <class T>
void ImgPhaseUnwrapping_QG(const T* wrapped, int width, int height, const CRect<int>& roi, T* quality,
                           int qWidth, int qHeight, const CRect<int>& qRoi, T* unwrapped, int outWidth,
                           int outHeight, const CRect<int>& outRoi)
{
    const CRect<int> s = Clip(width, height, roi), q = Clip(qWidth, qHeight, qRoi),
                     d = Clip(outWidth, outHeight, outRoi);
    const int W = std::min({Cols(s), Cols(q), Cols(d)}), H = std::min({Rows(s), Rows(q), Rows(d)});
    if (W <= 0 || H <= 0) return;
    std::vector<unsigned char> visited(static_cast<std::size_t>(W) * H, 0);
    std::priority_queue<SQEntry, std::vector<SQEntry>, SQLess> queue;
    std::uint64_t seq = 0;
    // The seed is the walk's centre, (2, 2) for W = 5, H = 4, and keeps its wrapped value.
    const int sx = W / 2, sy = H / 2;
    *At(unwrapped, outWidth, d, sx, sy) = *At(wrapped, width, s, sx, sy);
    visited[static_cast<std::size_t>(sy) * W + sx] = 1;
    queue.push(SQEntry{*At(quality, qWidth, q, sx, sy), seq++, sx, sy});
    static const int kDx[4] = {-1, 1, 0, 0}, kDy[4] = {0, 0, -1, 1};
    while (!queue.empty()) {
        const SQEntry p = queue.top();
        queue.pop();
        const T pp = *At(wrapped, width, s, p.x, p.y);
        const T po = *At(unwrapped, outWidth, d, p.x, p.y);
        for (int i = 0; i < 4; ++i) {
            const int nx = p.x + kDx[i], ny = p.y + kDy[i];
            if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
            unsigned char& v = visited[static_cast<std::size_t>(ny) * W + nx];
            if (v) continue;
            // A pixel is marked and given its value when first found, from the popped neighbour,
            // so each is written once; the 4-connected grid lets every walked pixel be reached.
            // Its quality only orders when its own neighbours are explored.
            v = 1;
            *At(unwrapped, outWidth, d, nx, ny) =
                static_cast<float>(Wrap(*At(wrapped, width, s, nx, ny), pp)) + po;
            queue.push(SQEntry{*At(quality, qWidth, q, nx, ny), seq++, nx, ny});
        }
    }
}

template <class T>
void ImgPhaseGradVar(const T* wrapped, int width, int height, const CRect<int>& roi, T* quality, int qWidth,
                     int qHeight, const CRect<int>& qRoi)
{
    const CRect<int> s = Clip(width, height, roi), qc = Clip(qWidth, qHeight, qRoi);
    const int W = std::min(Cols(s), Cols(qc)), H = std::min(Rows(s), Rows(qc));
    if (W <= 0 || H <= 0) return;
    // The quality region is cut to the common walk so all passes and both variances cover the same
    // W x H area.
    const CRect<int> q(qc.left, qc.top, qc.left + W, qc.top + H);
    ImgAssignBorder<T>(quality, qWidth, qHeight, q, T(100), 1, 1, 1, 1);
    for (int y = 0; y < H; ++y) {
        const T* in = At(wrapped, width, s, 0, y);
        T* out = At(quality, qWidth, q, 0, y);
        // These are horizontal wrapped gradients, with the last column repeating its neighbour; A
        // must take their variance before the vertical pass overwrites the buffer.
        for (int x = 0; x + 1 < W; ++x) out[x] = static_cast<T>(Wrap(in[x + 1], in[x]));
        if (W >= 2) out[W - 1] = out[W - 2];
    }
    const std::size_t n = static_cast<std::size_t>(W) * H;
    std::vector<T> A(n, T(0)), B(n, T(0));
    InnerVariance(quality, qWidth, qHeight, q, &A);
    for (int y = 0; y + 1 < H; ++y) {
        const T* in = At(wrapped, width, s, 0, y);
        const T* below = At(wrapped, width, s, 0, y + 1);
        T* out = At(quality, qWidth, q, 0, y);
        // These are vertical gradients; the last row is copied from row H - 2 next.
        for (int x = 0; x < W; ++x) out[x] = static_cast<T>(Wrap(below[x], in[x]));
    }
    if (H >= 2)
        std::copy(At(quality, qWidth, q, 0, H - 2), At(quality, qWidth, q, 0, H - 2) + W,
                  At(quality, qWidth, q, 0, H - 1));
    InnerVariance(quality, qWidth, qHeight, q, &B);
    for (int y = 0; y < H; ++y) {
        T* out = At(quality, qWidth, q, 0, y);
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            // Example: A + B = 0 gives 1 and A + B = 1 gives 0.5, so lower gradient variance ranks
            // higher in QG.
            out[x] = 1.0f / (A[i] + B[i] + 1.0f);
        }
    }
}

template <class T>
void ImgPhaseUnwrapping_MF(T** wrapped, int width, int height, const CRect<int>& roi, T* unwrapped,
                           int outWidth, int outHeight, const CRect<int>& outRoi, int count, double ratio)
{
    if (count < 1 || !wrapped) return;
    // The first image is the starting estimate; wrapped must hold count pointers.
    ImgCopy<T, T>(wrapped[0], width, height, roi, unwrapped, outWidth, outHeight, outRoi);
    if (count < 2) return;
    const CRect<int> s = Clip(width, height, roi), d = Clip(outWidth, outHeight, outRoi);
    const int cols = std::min(Cols(s), Cols(d)), rows = std::min(Rows(s), Rows(d));
    // Each stage scales the previous stage's result held in out.
    for (int k = 1; k < count; ++k)
        for (int y = 0; y < rows; ++y) {
            const T* in = At(wrapped[k], width, s, 0, y);
            T* out = At(unwrapped, outWidth, d, 0, y);
            for (int x = 0; x < cols; ++x) {
                const double w = in[x];
                // n counts the 2pi turns that bring w nearest to ratio times the previous value;
                // trunc(m +/- 0.5) rounds halves away from zero. Example: previous 1.0, ratio 4
                // and w = -2.0 give m about -0.955, n = -1 and a result of about 4.283.
                const double m = (w - ratio * out[x]) / kTwoPi;
                const double n = std::trunc(m > 0 ? m + 0.5 : m - 0.5);
                out[x] = static_cast<T>(w - n * kTwoPi);
            }
        }
}

// Only float is instantiated; Wrap takes float.
template void ImgPhaseUnwrapping_LToR<float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                             const CRect<int>&);
template void ImgPhaseUnwrapping_QG<float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                           const CRect<int>&, float*, int, int, const CRect<int>&);
template void ImgPhaseGradVar<float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                     const CRect<int>&);
template void ImgPhaseUnwrapping_MF<float>(float**, int, int, const CRect<int>&, float*, int, int,
                                           const CRect<int>&, int, double);

} // namespace VOQ
