/*
 * Builds solids by carving. Each silhouette image is split by a midpoint threshold into object and
 * background, and every background pixel clears the whole line of voxels behind it in a volume
 * that starts full at kKept. The two-image builder crops both objects, brings them to a common
 * height and carves an X x Y x Z volume. The three-image builder stretches each view to n x n and
 * carves an n-cube. The surface functions call the matching builder, pad its volume with zeros,
 * run ImgIsoSurface at level 64 and then Flip the triangle soup.
 */
#include "voq/volume/ImgMorphing.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <type_traits>

#include "voq/imgproc/ImgStat.h"
#include "voq/imgwarp/ImgResize.h"
#include "voq/volume/ImgCopy3D.h"
#include "voq/volume/IsoSurface.h"

namespace VOQ {

namespace {

// Value of uncarved voxels; carved ones are 0, so the iso level 64 used by the surface functions
// lies between the two.
const unsigned char kKept = 127;

// Intersection of roi with the image bounds; every routine below works only on this clipped
// rectangle.
CRect<int> Clip(int w, int h, CRect<int> const& r) { return CRect<int>(0, 0, w, h) & r; }

// Scans every pixel of the clipped region and widens the extremes on each hit; right and bottom
// are stored one past the last hit, so a single hit at (3, 5) gives (3, 5, 4, 6).
template <class T> CRect<int> RectWhere(T const* img, int w, int h, CRect<int> const& roi, T thr, bool above)
{
    const CRect<int> r = Clip(w, h, roi);
    int l = INT_MAX, t = INT_MAX, rr = INT_MIN, b = INT_MIN;
    for (int y = r.top; y < r.bottom; ++y) {
        T const* row = img + static_cast<std::ptrdiff_t>(y) * w;
        for (int x = r.left; x < r.right; ++x)
            if (above ? row[x] > thr : row[x] < thr) {
                l = std::min(l, x);
                rr = std::max(rr, x + 1);
                t = std::min(t, y);
                b = std::max(b, y + 1);
            }
    }
    // l stays INT_MAX only when no pixel passed the test, which also covers an empty clipped
    // region.
    return l == INT_MAX ? CRect<int>(0, 0, 0, 0) : CRect<int>(l, t, rr, b);
}

// Threshold and side of one image, in the arithmetic of its pixel type.
template <class T> struct SSil {
    using A = std::conditional_t<std::is_floating_point_v<T>, float, int>;
    // Midpoint between the clipped region's minimum and maximum, cast back to T.
    T thr;
    // Sign that picks which side of thr carves: +1 carves pixels above thr, -1 carves pixels
    // below, and 0 makes Carves false for every pixel.
    int side;
    // The difference is taken in A (int for char, float for float), so char values cannot wrap;
    // with thr 105 and side +1, pixel 180 carves while 105 and 40 do not.
    bool Carves(T p) const { return (static_cast<A>(p) - static_cast<A>(thr)) * side > 0; }
};

// Example with border true: min 10, max 200 and border mean 180 give thr 105 and side +1, so the
// bright tone, which matches the border, is carved and the dark object kept; border false flips
// side to -1 and keeps the bright tone instead.
template <class T> SSil<T> Silhouette(T const* img, int w, int h, CRect<int> const& r, bool border)
{
    using A = typename SSil<T>::A;
    T mn = 0, mx = 0;
    ImgMinMax<T>(img, w, h, r, &mn, &mx);
    SSil<T> s;
    // For char the sum is formed in int, so two large values cannot overflow char before halving.
    s.thr = static_cast<T>((static_cast<A>(mn) + static_cast<A>(mx)) / 2);
    const A diff = static_cast<A>(ImgBoundaryMean<T>(img, w, h, r)) - static_cast<A>(s.thr);
    s.side = diff > 0 ? 1 : diff < 0 ? -1 : 0;
    if (!border) s.side = -s.side;
    return s;
}

// The object is the tone that does not carve: side -1 carves pixels below thr, so the object is
// the pixels above it, and side +1 is the reverse; side 0 falls through to ImgRectBelow.
template <class T> CRect<int> ObjectRect(T const* img, int w, int h, CRect<int> const& r, SSil<T> const& s)
{
    return s.side < 0 ? ImgRectAbove<T>(img, w, h, r, s.thr) : ImgRectBelow<T>(img, w, h, r, s.thr);
}

// Walks whole triangles of nine floats (three x, y, z vertices), leaving a trailing partial
// triangle untouched. Swapping vertices 0 and 2 reverses the winding, and z becomes depth - 1 - z,
// so z = 0 maps to depth - 1.
void Flip(std::vector<float>* soup, int depth)
{
    float* p = soup->data();
    for (std::size_t k = 0; k + 9 <= soup->size(); k += 9, p += 9) {
        for (int c = 0; c < 3; ++c) std::swap(p[c], p[6 + c]);
        for (int c = 0; c < 3; ++c) p[3 * c + 2] = static_cast<float>(depth - 1) - p[3 * c + 2];
    }
}

} // namespace

template <class T> CRect<int> ImgRectAbove(T const* img, int w, int h, CRect<int> const& roi, T threshold)
{
    return RectWhere(img, w, h, roi, threshold, true);
}

template <class T> CRect<int> ImgRectBelow(T const* img, int w, int h, CRect<int> const& roi, T threshold)
{
    return RectWhere(img, w, h, roi, threshold, false);
}

// Rows of both crops become z, so after the heights are equalised image 1's columns give x and
// image 2's columns give y. pX, pY and pZ are written only after the volume is allocated, so on
// any failure they keep the caller's values.
template <class T, class V>
bool ImgMorphing(T const* img1, int w1, int h1, CRect<int> const& roi1, T const* img2, int w2, int h2,
                 CRect<int> const& roi2, bool border, std::vector<V>* volume, int* pX, int* pY, int* pZ)
{
    const CRect<int> r1 = Clip(w1, h1, roi1), r2 = Clip(w2, h2, roi2);
    const SSil<T> s1 = Silhouette(img1, w1, h1, r1, border);
    const CRect<int> o1 = ObjectRect(img1, w1, h1, r1, s1);
    const SSil<T> s2 = Silhouette(img2, w2, h2, r2, border);
    const CRect<int> o2 = ObjectRect(img2, w2, h2, r2, s2);
    // Either image without a pixel on the object side stops the build before anything is
    // allocated.
    if (o1.IsEmpty() || o2.IsEmpty()) {
        std::fputs("[ImgMorphing] No object found.\n", stderr);
        return false;
    }
    // Each object as (pixels, width, rectangle); the taller one is resampled
    // into the work buffer.
    T const* p1 = img1;
    T const* p2 = img2;
    int pw1 = w1, pw2 = w2;
    CRect<int> q1 = o1, q2 = o2;
    const int H1 = o1.Height(), H2 = o2.Height();
    std::vector<T> work;
    // Example: o1 is 100 x 200 and o2 is 50 x 100, so image 1 is taller, nh = 100 and nw = 100 *
    // 100 / 200 = 50; the first crop is then resampled to 50 x 100. The product is taken in 64
    // bits so that it cannot overflow int.
    if (H1 != H2) {
        const bool firstTaller = H1 > H2;
        const CRect<int>& o = firstTaller ? o1 : o2;
        const int nh = std::min(H1, H2);
        const int nw = static_cast<int>(static_cast<int64_t>(o.Width()) * nh / o.Height());
        // A narrow object, where width * nh < height, truncates nw to 0 and is reported as having
        // no object.
        if (nw <= 0 || nh <= 0) {
            std::fputs("[ImgMorphing] No object found.\n", stderr);
            return false;
        }
        try {
            work.assign(static_cast<std::size_t>(nw) * nh, T(0));
        } catch (std::bad_alloc const&) {
            std::fputs("[ImgMorphing] Insufficient memory.\n", stderr);
            return false;
        }
        ImgResize<T, T>(firstTaller ? img1 : img2, firstTaller ? w1 : w2, firstTaller ? h1 : h2, o,
                        work.data(), nw, nh, CRect<int>(0, 0, nw, nh), 1);
        (firstTaller ? p1 : p2) = work.data();
        (firstTaller ? pw1 : pw2) = nw;
        (firstTaller ? q1 : q2) = CRect<int>(0, 0, nw, nh);
    }
    // Both heights now equal q1.Height(), so Z serves either image.
    const int X = q1.Width(), Y = q2.Width(), Z = q1.Height();
    const int64_t count = static_cast<int64_t>(X) * Y * Z;
    // The voxel count is capped at INT_MAX even where size_t could hold more.
    if (count > INT_MAX) {
        std::fputs("[ImgMorphing] Insufficient memory.\n", stderr);
        return false;
    }
    try {
        volume->assign(static_cast<std::size_t>(count), static_cast<V>(kKept));
    } catch (std::bad_alloc const&) {
        std::fputs("[ImgMorphing] Insufficient memory.\n", stderr);
        return false;
    }
    *pX = X;
    *pY = Y;
    *pZ = Z;
    // Layout is z-major: voxel (x, y, z) sits at (z * Y + y) * X + x.
    V* v = volume->data();
    // Row i of each crop is slice z = i. Image 1 pixel (j, i) clears the strided line x = j
    // through every y, and image 2 pixel (j, i) clears the contiguous run y = j over every x.
    for (int i = 0; i < Z; ++i) {
        T const* row1 = p1 + static_cast<std::ptrdiff_t>(q1.top + i) * pw1 + q1.left;
        for (int j = 0; j < X; ++j)
            if (s1.Carves(row1[j]))
                for (int y = 0; y < Y; ++y) v[(static_cast<std::size_t>(i) * Y + y) * X + j] = 0;
        T const* row2 = p2 + static_cast<std::ptrdiff_t>(q2.top + i) * pw2 + q2.left;
        for (int j = 0; j < Y; ++j)
            if (s2.Carves(row2[j])) std::fill_n(v + (static_cast<std::size_t>(i) * Y + j) * X, X, V(0));
    }
    return true;
}

// The caller's buffer must hold n^3 voxels. It is filled with kKept only after the n x n work
// buffer is allocated, so an allocation failure leaves it untouched. The three views are resized
// one after another into the same work buffer and carve with index z * n^2 + y * n + x.
template <class T, class V>
void ImgMorphing(T const* img1, int w1, int h1, CRect<int> const& roi1, T const* img2, int w2, int h2,
                 CRect<int> const& roi2, T const* img3, int w3, int h3, CRect<int> const& roi3, bool border,
                 V* volume, int n)
{
    if (n < 1) return;
    std::vector<T> work;
    try {
        work.resize(static_cast<std::size_t>(n) * n);
    } catch (std::bad_alloc const&) {
        std::fputs("[ImgMorphing] Insufficient memory.\n", stderr);
        return;
    }
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    std::fill_n(volume, nn * n, static_cast<V>(kKept));
    T const* imgs[3] = {img1, img2, img3};
    const int ws[3] = {w1, w2, w3}, hs[3] = {h1, h2, h3};
    CRect<int> const* rois[3] = {&roi1, &roi2, &roi3};
    for (int m = 0; m < 3; ++m) {
        const CRect<int> r = Clip(ws[m], hs[m], *rois[m]);
        const SSil<T> s = Silhouette(imgs[m], ws[m], hs[m], r, border);
        CRect<int> o = r;
        if (border) {
            o = ObjectRect(imgs[m], ws[m], hs[m], r, s);
            if (o.IsEmpty()) continue;
        }
        // With border false this catches an empty clipped region; with border true an empty object
        // rectangle was already skipped above.
        if (o.IsEmpty()) continue;
        ImgResize<T, T>(imgs[m], ws[m], hs[m], o, work.data(), n, n, CRect<int>(0, 0, n, n), 1);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                if (!s.Carves(work[static_cast<std::size_t>(i) * n + j])) continue;
                // View 1 (row i, column j) clears z = i, x = j along y; view 2 clears z = i, y = j
                // along x; view 3 clears y = n - 1 - i, x = j along z, so its first row lands on
                // the far y face.
                if (m == 0)
                    for (int y = 0; y < n; ++y)
                        volume[static_cast<std::size_t>(i) * nn + static_cast<std::size_t>(y) * n + j] = 0;
                else if (m == 1)
                    std::fill_n(volume + static_cast<std::size_t>(i) * nn + static_cast<std::size_t>(j) * n,
                                n, V(0));
                else
                    for (int z = 0; z < n; ++z)
                        volume[static_cast<std::size_t>(z) * nn + static_cast<std::size_t>(n - 1 - i) * n +
                               j] = 0;
            }
    }
}

// Pads by t = gap + smooth on every side, so kept voxels on the carved volume's edge still border
// zero voxels. For example, X = 50, Y = 40, Z = 100 with gap 2 and smooth 3 give t = 5 and a 60 x
// 50 x 110 padded volume.
template <class T>
bool ImgMorphing(T const* img1, int w1, int h1, CRect<int> const& roi1, T const* img2, int w2, int h2,
                 CRect<int> const& roi2, bool border, int gap, int smooth, std::vector<float>* soup)
{
    // Cleared before any early return, so a failed build leaves no old triangles behind.
    soup->clear();
    const int g = std::max(gap, 1), s = std::max(smooth, 1);
    const int64_t t = static_cast<int64_t>(g) + s;
    std::vector<unsigned char> carved;
    int X = 0, Y = 0, Z = 0;
    if (!ImgMorphing<T, unsigned char>(img1, w1, h1, roi1, img2, w2, h2, roi2, border, &carved, &X, &Y, &Z))
        return false;
    const int64_t px = X + 2 * t, py = Y + 2 * t, pz = Z + 2 * t;
    // Each padded side and their product are checked in 64 bits before any cast to int.
    if (px > INT_MAX || py > INT_MAX || pz > INT_MAX || px * py * pz > INT_MAX) {
        std::fputs("[ImgMorphing] Insufficient memory.\n", stderr);
        return false;
    }
    std::vector<unsigned char> padded;
    try {
        padded.assign(static_cast<std::size_t>(px * py * pz), 0);
    } catch (std::bad_alloc const&) {
        std::fputs("[ImgMorphing] Insufficient memory.\n", stderr);
        return false;
    }
    const int PX = static_cast<int>(px), PY = static_cast<int>(py), PZ = static_cast<int>(pz),
              T0 = static_cast<int>(t);
    // The carved block is copied with its corner at (t, t, t); the rest of the padded volume stays
    // 0.
    ImgCopy3D<unsigned char, unsigned char>(carved.data(), X, Y, Z, CCube<int>(0, 0, 0, X, Y, Z),
                                            padded.data(), PX, PY, PZ, CCube<int>(T0, T0, T0, PX, PY, PZ));
    // Level 64 falls between carved 0 and kept 127; g and s are passed as sampling gap and
    // smoothing window.
    if (ImgIsoSurface<unsigned char>(padded.data(), PX, PY, PZ, CCube<int>(0, 0, 0, PX, PY, PZ), 1.0, 1.0,
                                     1.0, 64, g, s, soup) == 0)
        return false;
    // The padded depth PZ is used, because soup coordinates are in padded voxels.
    Flip(soup, PZ);
    return true;
}

// Pads only by the smoothing window s and samples with gap 1. carved starts at 0, and the builder
// refills it with kKept once its work buffer exists.
template <class T>
bool ImgMorphing(T const* img1, int w1, int h1, CRect<int> const& roi1, T const* img2, int w2, int h2,
                 CRect<int> const& roi2, T const* img3, int w3, int h3, CRect<int> const& roi3, bool border,
                 int n, int smooth, std::vector<float>* soup)
{
    soup->clear();
    if (n < 1) return false;
    const int s = std::max(smooth, 1);
    // Example: n = 64 with smooth 2 gives a 68-voxel cube side, with the carved cube copied in at
    // offset 2.
    const int64_t side = static_cast<int64_t>(n) + 2 * static_cast<int64_t>(s);
    if (side > INT_MAX || side * side * side > INT_MAX) {
        std::fputs("[ImgMorphing] Insufficient memory.\n", stderr);
        return false;
    }
    std::vector<unsigned char> carved, padded;
    try {
        carved.assign(static_cast<std::size_t>(n) * n * n, 0);
        padded.assign(static_cast<std::size_t>(side * side * side), 0);
    } catch (std::bad_alloc const&) {
        std::fputs("[ImgMorphing] Insufficient memory.\n", stderr);
        return false;
    }
    ImgMorphing<T, unsigned char>(img1, w1, h1, roi1, img2, w2, h2, roi2, img3, w3, h3, roi3, border,
                                  carved.data(), n);
    const int P = static_cast<int>(side);
    ImgCopy3D<unsigned char, unsigned char>(carved.data(), n, n, n, CCube<int>(0, 0, 0, n, n, n),
                                            padded.data(), P, P, P, CCube<int>(s, s, s, P, P, P));
    if (ImgIsoSurface<unsigned char>(padded.data(), P, P, P, CCube<int>(0, 0, 0, P, P, P), 1.0, 1.0, 1.0, 64,
                                     1, s, soup) == 0)
        return false;
    Flip(soup, P);
    return true;
}

// Explicit instances for float and char, with the volume type V fixed to unsigned char.
#define VOQ_MORPHING(T)                                                                                      \
    template CRect<int> ImgRectAbove<T>(T const*, int, int, CRect<int> const&, T);                           \
    template CRect<int> ImgRectBelow<T>(T const*, int, int, CRect<int> const&, T);                           \
    template bool ImgMorphing<T, unsigned char>(T const*, int, int, CRect<int> const&, T const*, int, int,   \
                                                CRect<int> const&, bool, std::vector<unsigned char>*, int*,  \
                                                int*, int*);                                                 \
    template void ImgMorphing<T, unsigned char>(T const*, int, int, CRect<int> const&, T const*, int, int,   \
                                                CRect<int> const&, T const*, int, int, CRect<int> const&,    \
                                                bool, unsigned char*, int);                                  \
    template bool ImgMorphing<T>(T const*, int, int, CRect<int> const&, T const*, int, int,                  \
                                 CRect<int> const&, bool, int, int, std::vector<float>*);                    \
    template bool ImgMorphing<T>(T const*, int, int, CRect<int> const&, T const*, int, int,                  \
                                 CRect<int> const&, T const*, int, int, CRect<int> const&, bool, int, int,   \
                                 std::vector<float>*);
VOQ_MORPHING(float)
VOQ_MORPHING(char)
#undef VOQ_MORPHING

} // namespace VOQ
