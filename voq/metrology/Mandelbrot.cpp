/*
 * Fills each pixel of the region with its escape-time count, row by row, and keeps the least count
 * as the return value.
 */
#include "voq/metrology/Mandelbrot.h"

#include <cstddef>

namespace VOQ {

template <class T>
int ImgMandelbrot(T* img, int w, int h, const CRect<int>& roi, double x0, double y0, double x1, double y1,
                  int limit)
{
    const CRect<int> r = CRect<int>(0, 0, w, h) & roi;
    const int cols = r.Width(), rows = r.Height();
    if (rows <= 0 || cols <= 0) return limit;
    const double sx = x1 > x0 ? x1 - x0 : 1.0, sy = y1 > y0 ? y1 - y0 : 1.0;
    int least = limit;
    bool written = false;
    for (int i = 0; i < rows; ++i) {
        T* row = img + (static_cast<std::ptrdiff_t>(r.top) + i) * w + r.left;
        // Row i maps to y0 + sy·i/rows, so y1 itself is never reached. With 4 rows and sy = 2, the
        // offsets are 0, 0.5, 1 and 1.5.
        const double ci = y0 + sy * i / rows;
        for (int k = 0; k < cols; ++k) {
            const double cr = x0 + sx * k / cols;
            double zr = cr, zi = ci;
            int n = 0;
            while (n < limit && zr * zr + zi * zi < 4.0) {
                ++n;
                const double t = zr * zr - zi * zi + cr;
                zi = 2 * zr * zi + ci;
                zr = t;
            }
            row[k] = static_cast<T>(n);
            // With a limit of 0 or less every count is 0, which is above the starting least.
            // written makes the first pixel replace it, so 0 is returned.
            if (!written || n < least) least = n;
            written = true;
        }
    }
    return least;
}

template int ImgMandelbrot<float>(float*, int, int, const CRect<int>&, double, double, double, double, int);

} // namespace VOQ
