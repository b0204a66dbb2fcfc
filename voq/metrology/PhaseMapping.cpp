/*
 * Maps a measured phase image to a fraction between two references, one overload per reference
 * kind. Each overload clips every region to its image and walks the rows and columns that all
 * clipped regions share. For each pixel it finds the positions xA and xB on the pixel's row where
 * the two references reach its phase, and writes Ratio of x between them. The image overload
 * searches reference rows with FindCrossing; the planar and quadratic overloads solve their
 * surface equations for x and read no reference buffers.
 */
#include "voq/metrology/PhaseMapping.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "voq/foundation/Numerics.h"

namespace VOQ {

namespace {

// Start of row y of the clipped region r in an image of row stride w.
template <class T> T* RowAt(T* img, int w, const CRect<int>& r, int y)
{
    // The offset is formed in ptrdiff_t so (top + y) * w cannot overflow int.
    return img + (static_cast<std::ptrdiff_t>(r.top) + y) * w + r.left;
}

// Position of phase p along a row of W values; false when no segment holds it.
template <class T> bool FindCrossing(const T* row, int W, T p, T* pos)
{
    bool found = false;
    T best = 0;
    for (int k = 0; k + 1 < W; ++k) {
        const T g = row[k], h = row[k + 1];
        // A product of 0 means an endpoint equals p, so both segments meeting at that sample
        // qualify.
        if ((h - p) * (g - p) > 0) continue;
        const T step = std::fabs(g - h);
        // Only a strictly smaller step replaces the held crossing. Example: row {0, 1, 3} with p =
        // 1 matches segment 0 (step 1, position 1) and segment 1 (step 2), and keeps 1.
        if (found && !(step < best)) continue;
        found = true;
        // g equals h here only when both equal p, which gives the middle; otherwise g = 2, h = 4
        // at k = 3 with p = 3 gives 3.5.
        best = step;
        *pos = g == h ? static_cast<T>(k + 0.5) : static_cast<T>(k) + (p - g) / (h - g);
    }
    return found;
}

template <class T> T Ratio(T x, T xA, T xB) { return xA == xB ? static_cast<T>(0.5) : (x - xA) / (xB - xA); }

double RatioD(double x, double xA, double xB) { return xA == xB ? 0.5 : (x - xA) / (xB - xA); }

} // namespace

template <class T>
void ImgPhaseMapping(const T* phaseA, int wA, int hA, const CRect<int>& roiA, const T* phaseB, int wB, int hB,
                     const CRect<int>& roiB, const T* phase, int w, int h, const CRect<int>& roi, T* out,
                     int wO, int hO, const CRect<int>& roiO)
{
    const CRect<int> rA = CRect<int>(0, 0, wA, hA) & roiA, rB = CRect<int>(0, 0, wB, hB) & roiB;
    const CRect<int> rP = CRect<int>(0, 0, w, h) & roi, rO = CRect<int>(0, 0, wO, hO) & roiO;
    const int W = std::min({rA.Width(), rB.Width(), rP.Width(), rO.Width()});
    const int H = std::min({rA.Height(), rB.Height(), rP.Height(), rO.Height()});
    for (int y = 0; y < H; ++y) {
        const T* a = RowAt(phaseA, wA, rA, y);
        const T* b = RowAt(phaseB, wB, rB, y);
        const T* p = RowAt(phase, w, rP, y);
        T* o = RowAt(out, wO, rO, y);
        for (int x = 0; x < W; ++x) {
            o[x] = 0;
            // With one column there is no segment, so the pixel keeps 0.
            if (W < 2) continue;
            T xA, xB;
            // B is not searched once A has no crossing.
            if (!FindCrossing(a, W, p[x], &xA) || !FindCrossing(b, W, p[x], &xB)) continue;
            // Example: x = 5, xA = 3, xB = 7 gives 0.5.
            o[x] = Ratio(static_cast<T>(x), xA, xB);
        }
    }
}

template <class T>
void ImgPhaseMapping(const T* phase, int w, int h, const CRect<int>& roi, T* out, int wO, int hO,
                     const CRect<int>& roiO, double a1, double a2, double a3, double b1, double b2, double b3)
{
    // Both slopes are divisors, so a zero slope returns before out is touched.
    if (a1 == 0 || b1 == 0) return;
    const CRect<int> rP = CRect<int>(0, 0, w, h) & roi, rO = CRect<int>(0, 0, wO, hO) & roiO;
    const int W = std::min(rP.Width(), rO.Width()), H = std::min(rP.Height(), rO.Height());
    for (int y = 0; y < H; ++y) {
        const T* p = RowAt(phase, w, rP, y);
        T* o = RowAt(out, wO, rO, y);
        for (int x = 0; x < W; ++x) {
            // Solves a1 x + a2 y + a3 = p for x, with y the walk row; a1 = 2, a2 = a3 = 0, p = 4
            // gives 2.
            const double xA = (p[x] - a2 * y - a3) / a1, xB = (p[x] - b2 * y - b3) / b1;
            o[x] = static_cast<T>(RatioD(x, xA, xB));
        }
    }
}

template <class T>
void ImgPhaseMapping(const T* phase, int w, int h, const CRect<int>& roi, T* out, int wO, int hO,
                     const CRect<int>& roiO, double a1, double a2, double a3, double a4, double a5, double a6,
                     double b1, double b2, double b3, double b4, double b5, double b6)
{
    if (a1 == 0 || b1 == 0) return;
    const CRect<int> rP = CRect<int>(0, 0, w, h) & roi, rO = CRect<int>(0, 0, wO, hO) & roiO;
    const int W = std::min(rP.Width(), rO.Width()), H = std::min(rP.Height(), rO.Height());
    std::vector<double> roots;
    auto nearer = [](const std::vector<double>& r, double x) {
        return std::fabs(r[0] - x) < std::fabs(r[1] - x) ? r[0] : r[1];
    };
    for (int y = 0; y < H; ++y) {
        const T* p = RowAt(phase, w, rP, y);
        T* o = RowAt(out, wO, rO, y);
        // Dividing the quadratic in x by a1 leaves linear coefficient bA and constant (cA - p) /
        // a1; only p changes inside the row.
        const double bA = (a3 * y + a4) / a1, bB = (b3 * y + b4) / b1;
        const double cA = a2 * y * y + a5 * y + a6, cB = b2 * y * y + b5 * y + b6;
        for (int x = 0; x < W; ++x) {
            o[x] = 0;
            if (RootsQuadraticEqu(bA, (cA - p[x]) / a1, &roots) == 0) continue;
            // xA is read before the next call refills roots.
            const double xA = nearer(roots, x);
            if (RootsQuadraticEqu(bB, (cB - p[x]) / b1, &roots) == 0) continue;
            const double xB = nearer(roots, x);
            o[x] = static_cast<T>(RatioD(x, xA, xB));
        }
    }
}

template void ImgPhaseMapping<float>(const float*, int, int, const CRect<int>&, const float*, int, int,
                                     const CRect<int>&, const float*, int, int, const CRect<int>&, float*,
                                     int, int, const CRect<int>&);
template void ImgPhaseMapping<float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                     const CRect<int>&, double, double, double, double, double, double);
template void ImgPhaseMapping<float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                     const CRect<int>&, double, double, double, double, double, double,
                                     double, double, double, double, double, double);

} // namespace VOQ
