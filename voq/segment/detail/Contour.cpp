#include "voq/segment/detail/Contour.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "voq/geometry2d/Polyline.h"
#include "voq/segment/ImgLabeling.h"

namespace VOQ {
namespace detail {

const int32_t NeighbourDir8[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
const int32_t NextSearchDir8[8] = {7, 7, 1, 1, 3, 3, 5, 5};

namespace {

// Follows the contour of the set isIn within r (already clipped), starting
// at its first pixel in raster order.
template <class IsIn> int FollowContour(CRect<int> const& r, IsIn isIn, Contour* contour)
{
    contour->clear();
    if (r.IsEmpty()) return 0;
    bool found = false;
    CPt2D<int> s;
    for (int y = r.top; y < r.bottom && !found; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (isIn(x, y)) {
                s = CPt2D<int>(x, y);
                found = true;
                break;
            }
    if (!found) return 0;

    // A pixel is entered from at most four sides per pass around it; eight
    // steps per pixel of the rectangle is more than any proper trace needs.
    const int64_t limit = 8 * static_cast<int64_t>(r.Width()) * r.Height();
    CPt2D<int> p = s;
    int dirStart = 2;
    bool closing = false;
    for (int64_t step = 0; step < limit; ++step) {
        if (!closing) contour->push_back(p);
        int d = -1;
        CPt2D<int> q;
        for (int k = 0; k < 8; ++k) {
            const int dd = (dirStart + k) & 7;
            const int qx = p.x + NeighbourDir8[dd][0];
            const int qy = p.y + NeighbourDir8[dd][1];
            if (qx >= r.left && qx < r.right && qy >= r.top && qy < r.bottom && isIn(qx, qy)) {
                d = dd;
                q = CPt2D<int>(qx, qy);
                break;
            }
        }
        if (d < 0) break;
        p = q;
        dirStart = NextSearchDir8[d];
        if (closing) {
            if (p == (*contour)[1]) break;
            contour->push_back((*contour)[0]);
            closing = false;
        } else if (p == s) {
            closing = true;
        }
    }
    return static_cast<int>(contour->size());
}

inline CRect<int> Clip(int w, int h, CRect<int> const& r) { return CRect<int>(0, 0, w, h) & r; }

} // namespace

template <class T, class Test>
int TraceFirstContour(T const* src, int w, int h, CRect<int> const& region, T v, Contour* contour)
{
    const Test test;
    const size_t stride = static_cast<size_t>(w > 0 ? w : 0);
    return FollowContour(
        Clip(w, h, region),
        [&](int x, int y) { return test(src[static_cast<size_t>(y) * stride + static_cast<size_t>(x)], v); },
        contour);
}

template <class T, class Test>
int CollectBoundaryPixel(T const* src, int w, int h, CRect<int> const& region, T v, Contour* pixels)
{
    pixels->clear();
    const CRect<int> r = Clip(w, h, region);
    if (r.IsEmpty()) return 0;
    const Test test;
    const size_t stride = static_cast<size_t>(w);
    for (int y = r.top; y < r.bottom; ++y) {
        T const* row = src + static_cast<size_t>(y) * stride;
        for (int x = r.left; x < r.right; ++x) {
            if (!test(row[x], v)) continue;
            const bool inner = x > r.left && x + 1 < r.right && y > r.top && y + 1 < r.bottom &&
                               test(row[x - 1], v) && test(row[x + 1], v) && test(row[x - stride], v) &&
                               test(row[x + stride], v);
            if (!inner) pixels->push_back(CPt2D<int>(x, y));
        }
    }
    return static_cast<int>(pixels->size());
}

int TraceLabelContour(int const* labels, int w, int h, CRect<int> const& rect, int k, Contour* contour)
{
    const int want = k + 1;
    const size_t stride = static_cast<size_t>(w > 0 ? w : 0);
    return FollowContour(
        Clip(w, h, rect),
        [&](int x, int y) {
            return labels[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] == want;
        },
        contour);
}

template <class T, class Test>
int ImgBoundary(T const* src, int w, int h, CRect<int> const& roi, T v, std::vector<Contour>* contours)
{
    contours->clear();
    const CRect<int> c = Clip(w, h, roi);
    if (c.IsEmpty()) return 0;
    const int cw = c.Width();
    const int ch = c.Height();

    Contour first;
    Contour border;
    TraceFirstContour<T, Test>(src, w, h, c, v, &first);
    CollectBoundaryPixel<T, Test>(src, w, h, c, v, &border);
    if (!first.empty()) contours->push_back(first);
    if (border.empty()) return static_cast<int>(contours->size());

    const size_t area = static_cast<size_t>(cw) * static_cast<size_t>(ch);
    std::vector<char> mask;
    std::unique_ptr<int[]> labels; // every cell is written by the labelling
    try {
        mask.assign(area, 0);
        labels.reset(new int[area]);
    } catch (const std::bad_alloc&) {
        std::fputs("[ImgBoundary] Insufficient memory.\n", stderr);
        return static_cast<int>(contours->size());
    }
    auto cell = [&](const CPt2D<int>& p) {
        return static_cast<size_t>(p.y - c.top) * static_cast<size_t>(cw) + static_cast<size_t>(p.x - c.left);
    };
    for (const CPt2D<int>& p : border) mask[cell(p)] = 1;
    for (const CPt2D<int>& p : first) mask[cell(p)] = 0;
    // Whether any border pixel was left off the first contour decides; a
    // count comparison would miss objects when the first contour runs twice
    // over thin parts.
    bool left = false;
    for (const CPt2D<int>& p : border)
        if (mask[cell(p)] == 1) {
            left = true;
            break;
        }
    if (!left) return static_cast<int>(contours->size());

    const CRect<int> local(0, 0, cw, ch);
    std::vector<CRect<int>> rects;
    const int n =
        ImgLabeling(mask.data(), cw, ch, local, labels.get(), cw, ch, local, 1, 0, 0, &rects, nullptr);
    Contour con;
    for (int k = 0; k < n; ++k) {
        TraceLabelContour(labels.get(), cw, ch, rects[static_cast<size_t>(k)], k, &con);
        if (c.left != 0 || c.top != 0)
            for (CPt2D<int>& p : con) {
                p.x += c.left;
                p.y += c.top;
            }
        contours->push_back(std::move(con));
        con = Contour();
    }
    return static_cast<int>(contours->size());
}

template <class U>
void SmoothReducePath(std::vector<Contour> const* paths, int rounds, bool reduce,
                      std::vector<std::vector<CPt2D<U>>>* out, std::vector<bool>* closed)
{
    out->clear();
    if (closed) closed->clear();
    std::vector<CPt2D<U>> tmp;
    for (const Contour& path : *paths) {
        const CPt2D<int>& a = path.front();
        const CPt2D<int>& b = path.back();
        const bool isClosed = std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
        if (closed) closed->push_back(isClosed);
        std::vector<CPt2D<U>> pts;
        pts.reserve(path.size());
        for (const CPt2D<int>& p : path) pts.push_back(CPt2D<U>(static_cast<U>(p.x), static_cast<U>(p.y)));
        for (int i = 0; i < rounds; ++i) {
            SmoothVertex(pts.data(), static_cast<int>(pts.size()), isClosed, 3, &tmp);
            pts.swap(tmp);
        }
        if (reduce) ReduceVertex(&pts, isClosed, 0.03490658503988659);
        out->push_back(std::move(pts));
    }
}

#define VOQ_IMGBOUNDARY(T, Test)                                                                             \
    template int TraceFirstContour<T, Test>(T const*, int, int, CRect<int> const&, T, Contour*);             \
    template int CollectBoundaryPixel<T, Test>(T const*, int, int, CRect<int> const&, T, Contour*);          \
    template int ImgBoundary<T, Test>(T const*, int, int, CRect<int> const&, T, std::vector<Contour>*);
VOQ_IMGBOUNDARY(char, SBndEqual)
VOQ_IMGBOUNDARY(char, SBndGreaterEqual)
VOQ_IMGBOUNDARY(char, SBndLessEqual)
VOQ_IMGBOUNDARY(float, SBndGreaterEqual)
VOQ_IMGBOUNDARY(float, SBndLessEqual)
#undef VOQ_IMGBOUNDARY

template void SmoothReducePath<float>(std::vector<Contour> const*, int, bool,
                                      std::vector<std::vector<CPt2D<float>>>*, std::vector<bool>*);
template void SmoothReducePath<double>(std::vector<Contour> const*, int, bool,
                                       std::vector<std::vector<CPt2D<double>>>*, std::vector<bool>*);

} // namespace detail
} // namespace VOQ
