/*
 * Merges two views by first computing the shared bounds from both regions' corners, then
 * resampling each view onto the grid over those bounds, and finally blending the two grids cell by
 * cell. The order is required because the resampling reads *bounds. View 1 is resampled into
 * temporary buffers, while view 2 is resampled straight into the outputs, which then act as view
 * 2's grid during the blend. CellSize is the single validity check on bounds for both steps.
 */
#include "voq/metrology/TwoViewMerge.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "voq/geometry2d/RectRot.h"
#include "voq/metrology/Projective.h"

namespace VOQ {

namespace {

// Cell extent is the bounds extent divided by the cell count; for example, left 0, right 10 and gw
// 4 give sx = 2.5. It fails on zero, NaN or infinite sizes. Callers ensure gw and gh are at least
// 1.
bool CellSize(const CRect<double>& b, int gw, int gh, double* sx, double* sy)
{
    *sx = (b.right - b.left) / gw;
    *sy = (b.bottom - b.top) / gh;
    return std::isfinite(*sx) && std::isfinite(*sy) && *sx != 0.0 && *sy != 0.0;
}

} // namespace

template <class T>
void ImgSplatViewSurf(const T* heights, const T* weights, int width, int height, const CRect<int>& roi,
                      T* gridHeights, T threshold, T* gridWeights, int gridWidth, int gridHeight,
                      const CRect<double>* bounds, const double* camera)
{
    // Returns before any write, so the grids keep their old contents.
    if (gridWidth < 1 || gridHeight < 1) return;
    const CRect<int> r = CRect<int>(0, 0, width, height) & roi;
    const std::size_t cells = static_cast<std::size_t>(gridWidth) * static_cast<std::size_t>(gridHeight);
    // The grids are zeroed before the bounds check, so invalid bounds leave both grids at 0.
    for (std::size_t k = 0; k < cells; ++k) gridHeights[k] = gridWeights[k] = 0;
    double sx, sy;
    if (!CellSize(*bounds, gridWidth, gridHeight, &sx, &sy)) return;
    // Holds each cell's summed bilinear share, which becomes the divisor in the final pass.
    std::vector<double> acc(cells, 0.0);
    for (int y = r.top; y < r.bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = r.left; x < r.right; ++x) {
            const T w = weights[row + x];
            // The negated test also skips pixels with a NaN weight.
            if (!(w >= threshold)) continue;
            const T h = heights[row + x];
            double X, Y;
            if (!CalcXY3D<double>(camera, CPt2D<double>(x, y), h, &X, &Y)) continue;
            // Grid coordinates are taken relative to cell centres. With left 0, sx 2 and X 3, m is
            // 1.0 and all of the pixel goes to cell 1; with X 4, m is 1.5 and the pixel is split
            // half and half between cells 1 and 2.
            const double m = (X - bounds->left) / sx - 0.5, n = (Y - bounds->top) / sy - 0.5;
            // The truncated cell index i must satisfy 0 <= i and i + 1 < gridWidth.
            if (!(m > -1.0 && m < gridWidth - 1.0 && n > -1.0 && n < gridHeight - 1.0)) continue;
            const int i = static_cast<int>(m), j = static_cast<int>(n);
            // These are bilinear shares of the four surrounding cells. For m = 1.25 and n = 0.0 (i
            // = 1, j = 0) they are {0.75, 0.25, 0, 0}.
            const double a[4] = {(i + 1 - m) * (j + 1 - n), (m - i) * (j + 1 - n), (i + 1 - m) * (n - j),
                                 (m - i) * (n - j)};
            // Row-major index of cell (i, j); the other three cells are to its right, below it and
            // diagonally.
            const std::size_t c00 = static_cast<std::size_t>(j) * gridWidth + i;
            const std::size_t c[4] = {c00, c00 + 1, c00 + gridWidth, c00 + gridWidth + 1};
            for (int k = 0; k < 4; ++k) {
                const T ak = static_cast<T>(a[k]);
                // Heights are summed with the bilinear share only, not the pixel weight, so each
                // cell ends as a plain distance-weighted mean.
                gridHeights[c[k]] += h * ak;
                gridWeights[c[k]] += w * ak;
                acc[c[k]] += ak;
            }
        }
    }
    for (std::size_t k = 0; k < cells; ++k) {
        // A cell with less than 0.01 total share is treated as empty rather than divided by a tiny
        // sum.
        if (acc[k] < 0.01) {
            gridHeights[k] = gridWeights[k] = 0;
        } else {
            const T s = static_cast<T>(acc[k]);
            gridHeights[k] /= s;
            gridWeights[k] /= s;
        }
    }
}

template <class T>
void ImgMergeTwoViewSurf(const T* heights1, const T* weights1, int width1, int height1,
                         const CRect<int>& roi1, const T* heights2, const T* weights2, int width2,
                         int height2, const CRect<int>& roi2, T* heights, T* weights, int gridWidth,
                         int gridHeight, CRect<double>* bounds, const double* camera1, const double* camera2,
                         T threshold)
{
    const CRect<int> r1 = CRect<int>(0, 0, width1, height1) & roi1;
    const CRect<int> r2 = CRect<int>(0, 0, width2, height2) & roi2;
    std::vector<CPt2D<double>> world;
    // Takes the four corner pixels of a clipped region (last row and column inclusive), projected
    // at height 0. A corner whose projection fails is simply left out.
    auto corners = [&world](const CRect<int>& r, const double* cam) {
        if (r.IsEmpty()) return;
        const int xs[4] = {r.left, r.right - 1, r.left, r.right - 1};
        const int ys[4] = {r.top, r.top, r.bottom - 1, r.bottom - 1};
        for (int k = 0; k < 4; ++k) {
            double X, Y;
            if (CalcXY3D<double>(cam, CPt2D<double>(xs[k], ys[k]), 0.0, &X, &Y)) world.emplace_back(X, Y);
        }
    };
    // Using both views' corners makes the grid cover both regions. Pixels that project outside it
    // at their real height are later skipped by the splat's range test.
    corners(r1, camera1);
    corners(r2, camera2);
    *bounds =
        world.empty() ? CRect<double>() : BoundingRect<double>(world.data(), static_cast<int>(world.size()));
    double sx, sy;
    // An invalid grid or bounds returns here, after *bounds has been written.
    if (gridWidth < 1 || gridHeight < 1 || !CellSize(*bounds, gridWidth, gridHeight, &sx, &sy)) return;

    const std::size_t cells = static_cast<std::size_t>(gridWidth) * static_cast<std::size_t>(gridHeight);
    std::vector<T> h1(cells), w1(cells);
    ImgSplatViewSurf<T>(heights1, weights1, width1, height1, roi1, h1.data(), threshold, w1.data(), gridWidth,
                        gridHeight, bounds, camera1);
    ImgSplatViewSurf<T>(heights2, weights2, width2, height2, roi2, heights, threshold, weights, gridWidth,
                        gridHeight, bounds, camera2);
    for (std::size_t k = 0; k < cells; ++k) {
        const T a = w1[k], b = weights[k];
        // When view 1 is weak, the cell keeps view 2's resampled values unchanged, including zeros
        // from empty cells.
        if (a < threshold) continue;
        // For example, a = 0.9 and b = 0.4 give 0.9 > 0.8, so view 1 wins outright. With a = 0.6
        // and b = 0.4, the cell gets height 0.6 h1 + 0.4 h2 and weight 0.52.
        if (b < threshold || a > 2 * b) {
            heights[k] = h1[k];
            weights[k] = a;
        } else if (a + b != 0) {
            heights[k] = (h1[k] * a + heights[k] * b) / (a + b);
            weights[k] = (a * a + b * b) / (a + b);
        }
    }
}

template void ImgSplatViewSurf<float>(const float*, const float*, int, int, const CRect<int>&, float*, float,
                                      float*, int, int, const CRect<double>*, const double*);
template void ImgMergeTwoViewSurf<float>(const float*, const float*, int, int, const CRect<int>&,
                                         const float*, const float*, int, int, const CRect<int>&, float*,
                                         float*, int, int, CRect<double>*, const double*, const double*,
                                         float);

} // namespace VOQ
