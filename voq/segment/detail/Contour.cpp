#include "voq/segment/detail/Contour.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "voq/foundation/detail/BigBuffer.h"
#include "voq/geometry2d/Polyline.h"
#include "voq/segment/ImgLabeling.h"
#include "voq/segment/detail/LabelRuns.h"

namespace VOQ {
namespace detail {

const int32_t NeighbourDir8[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
const int32_t NextSearchDir8[8] = {7, 7, 1, 1, 3, 3, 5, 5};

namespace {

// Follows the contour of the set isIn within r (already clipped) from its
// first pixel s in raster order.
template <class IsIn> int FollowFrom(CRect<int> const& r, IsIn isIn, CPt2D<int> s, Contour* contour)
{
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

// Follows the contour of the set isIn within r (already clipped), starting
// at its first pixel in raster order.
template <class IsIn> int FollowContour(CRect<int> const& r, IsIn isIn, Contour* contour)
{
    contour->clear();
    if (r.IsEmpty()) return 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (isIn(x, y)) return FollowFrom(r, isIn, CPt2D<int>(x, y), contour);
    return 0;
}

// The object test of sixteen pixels at once: bit i for p[i].
template <class T, class Test> struct SObj16;

template <class Test> struct SObj16<char, Test> {
    __m128i ref;
    explicit SObj16(char v) : ref(_mm_set1_epi8(v)) {}
    unsigned operator()(char const* p) const
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i m;
        if (std::is_same<Test, SBndEqual>::value)
            m = _mm_cmpeq_epi8(x, ref);
        else if (std::is_same<Test, SBndGreaterEqual>::value)
            m = _mm_cmpgt_epi8(ref, x); // below: not an object pixel
        else
            m = _mm_cmpgt_epi8(x, ref); // above
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m));
        return std::is_same<Test, SBndEqual>::value ? bits : ~bits & 0xFFFFu;
    }
};

template <class Test> struct SObj16<float, Test> {
    __m128 ref;
    explicit SObj16(float v) : ref(_mm_set1_ps(v)) {}
    unsigned Four(float const* p) const
    {
        const __m128 x = _mm_loadu_ps(p);
        // Ordered comparisons: a NaN pixel is never an object pixel.
        if (std::is_same<Test, SBndEqual>::value)
            return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(x, ref)));
        if (std::is_same<Test, SBndGreaterEqual>::value)
            return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(x, ref)));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(x, ref)));
    }
    unsigned operator()(float const* p) const
    {
        return Four(p) | Four(p + 4) << 4 | Four(p + 8) << 8 | Four(p + 12) << 12;
    }
};

// Sets the mask cell of every border pixel of r (see CollectBoundaryPixel)
// to 1; the mask covers r with rows of r.Width() cells. Returns their number.
template <class T, class Test>
int64_t MarkBoundaryPixel(T const* src, int w, CRect<int> const& r, T v, char* mask)
{
    const Test test;
    const SObj16<T, Test> obj16(v);
    const size_t stride = static_cast<size_t>(w);
    const size_t cw = static_cast<size_t>(r.Width());
    int64_t n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        T const* row = src + static_cast<size_t>(y) * stride;
        char* out = mask + static_cast<size_t>(y - r.top) * cw;
        const bool innerRow = y > r.top && y + 1 < r.bottom;
        auto one = [&](int x) {
            if (!test(row[x], v)) return;
            const bool inner = innerRow && x > r.left && x + 1 < r.right && test(row[x - 1], v) &&
                               test(row[x + 1], v) && test(row[x - stride], v) && test(row[x + stride], v);
            if (!inner) {
                out[x - r.left] = 1;
                ++n;
            }
        };
        int x = r.left;
        if (x < r.right) one(x++);
        // Sixteen pixels whose four neighbours all lie in the region.
        for (; x + 17 <= r.right; x += 16) {
            const unsigned o = obj16(row + x);
            if (!o) continue;
            unsigned b = o;
            if (innerRow)
                b &= ~(obj16(row + x - 1) & obj16(row + x + 1) & obj16(row + x - stride) &
                       obj16(row + x + stride));
            while (b) {
                out[x - r.left + __builtin_ctz(b)] = 1;
                ++n;
                b &= b - 1;
            }
        }
        for (; x < r.right; ++x) one(x);
    }
    return n;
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

namespace {

// Traces the 8-connected group of mask cells given by its runs (raster
// order, mask coordinates) and appends its contour, moved by offset, to
// contours. When the group starts on an object's outer border (outer set),
// the cells its contour leaves out are that object's hole borders, merged
// with the outer border where a wall is 2 px thin: they are grouped again
// and each group is traced once right after it, as the hole borders of the
// first object are after the first contour. A group of hole borders is
// traced once only, whatever its contour leaves out (the wall between two
// holes, for one).
void TraceGroups(std::vector<SLabelRun> group, bool outer, CPt2D<int> offset, std::vector<Contour>* contours)
{
    std::vector<std::vector<SLabelRun>> work;
    work.push_back(std::move(group));
    std::vector<char> cells;
    std::vector<SLabelRun> sub;
    std::vector<size_t> start;
    bool regroup = outer;
    while (!work.empty()) {
        const std::vector<SLabelRun> runs = std::move(work.back());
        work.pop_back();
        CRect<int> r(runs[0].x0, runs[0].y, runs[0].x1, runs[0].y + 1);
        int64_t pixels = 0;
        for (const SLabelRun& run : runs) {
            r.left = std::min(r.left, run.x0);
            r.right = std::max(r.right, run.x1);
            r.bottom = std::max(r.bottom, run.y + 1);
            pixels += run.x1 - run.x0;
        }
        const int rw = r.Width();
        const size_t area = static_cast<size_t>(rw) * static_cast<size_t>(r.Height());
        if (cells.size() < area) cells.resize(area);
        std::fill(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(area), 0);
        auto at = [&](int x, int y) -> char& {
            return cells[static_cast<size_t>(y - r.top) * static_cast<size_t>(rw) +
                         static_cast<size_t>(x - r.left)];
        };
        for (const SLabelRun& run : runs)
            std::fill(&at(run.x0, run.y), &at(run.x0, run.y) + (run.x1 - run.x0), 1);

        Contour con;
        FollowFrom(
            r, [&](int x, int y) { return at(x, y) != 0; }, CPt2D<int>(runs[0].x0, runs[0].y), &con);
        int64_t visited = 0;
        for (const CPt2D<int>& p : con)
            if (at(p.x, p.y) == 1) {
                at(p.x, p.y) = 2;
                ++visited;
            }
        if (offset.x != 0 || offset.y != 0)
            for (CPt2D<int>& p : con) {
                p.x += offset.x;
                p.y += offset.y;
            }
        contours->push_back(std::move(con));
        if (!regroup || visited == pixels) continue;
        regroup = false;

        // The cells left out, grouped; the first group is traced next.
        for (size_t i = 0; i < area; ++i) cells[i] = cells[i] == 1 ? 1 : 0;
        const int n = LabelRuns8(cells.data(), rw, r.Height(), CRect<int>(0, 0, rw, r.Height()), &sub);
        start.assign(static_cast<size_t>(n) + 1, 0);
        for (const SLabelRun& run : sub) ++start[static_cast<size_t>(run.label) + 1];
        for (int k = 0; k < n; ++k) start[static_cast<size_t>(k) + 1] += start[static_cast<size_t>(k)];
        const size_t base = work.size();
        work.resize(base + static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            work[base + static_cast<size_t>(n - 1 - k)].reserve(start[static_cast<size_t>(k) + 1] -
                                                                start[static_cast<size_t>(k)]);
        for (SLabelRun run : sub) {
            run.x0 += r.left;
            run.x1 += r.left;
            run.y += r.top;
            work[base + static_cast<size_t>(n - 1 - run.label)].push_back(run);
        }
    }
}

} // namespace

template <class T, class Test>
int ImgBoundary(T const* src, int w, int h, CRect<int> const& roi, T v, std::vector<Contour>* contours)
{
    contours->clear();
    const CRect<int> c = Clip(w, h, roi);
    if (c.IsEmpty()) return 0;
    const int cw = c.Width();
    const int ch = c.Height();

    Contour first;
    TraceFirstContour<T, Test>(src, w, h, c, v, &first);
    if (!first.empty()) contours->push_back(first);

    // The border pixels go straight into the mask; those of the first
    // contour are taken out again.
    const size_t area = static_cast<size_t>(cw) * static_cast<size_t>(ch);
    std::unique_ptr<char, SFreeLarge> mask;
    try {
        mask.reset(static_cast<char*>(AllocLarge(area)));
    } catch (const std::bad_alloc&) {
        std::fputs("[ImgBoundary] Insufficient memory.\n", stderr);
        return static_cast<int>(contours->size());
    }
    std::memset(mask.get(), 0, area);
    const int64_t border = MarkBoundaryPixel<T, Test>(src, w, c, v, mask.get());
    int64_t onFirst = 0;
    for (const CPt2D<int>& p : first) {
        char& m = mask.get()[static_cast<size_t>(p.y - c.top) * static_cast<size_t>(cw) +
                             static_cast<size_t>(p.x - c.left)];
        onFirst += m;
        m = 0;
    }
    // Whether any border pixel was left off the first contour decides; a
    // count comparison would miss objects when the first contour runs twice
    // over thin parts.
    if (border == onFirst) return static_cast<int>(contours->size());

    std::vector<SLabelRun> runs;
    const int n = LabelRuns8(mask.get(), cw, ch, CRect<int>(0, 0, cw, ch), &runs);
    mask.reset();
    // Each component's runs, in raster order.
    std::vector<size_t> start(static_cast<size_t>(n) + 1, 0);
    for (const SLabelRun& run : runs) ++start[static_cast<size_t>(run.label) + 1];
    for (int k = 0; k < n; ++k) start[static_cast<size_t>(k) + 1] += start[static_cast<size_t>(k)];
    std::vector<SLabelRun> sorted(runs.size());
    {
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (const SLabelRun& run : runs) sorted[next[static_cast<size_t>(run.label)]++] = run;
    }
    std::vector<SLabelRun>().swap(runs);
    const Test test;
    for (int k = 0; k < n; ++k) {
        // A group starts on an object's outer border when the pixel above its
        // first one is background (or outside the region); the first pixel of
        // a hole's border has an object pixel above it.
        const SLabelRun& s = sorted[start[static_cast<size_t>(k)]];
        const bool outer =
            s.y == 0 || !test(src[static_cast<size_t>(c.top + s.y - 1) * static_cast<size_t>(w) +
                                  static_cast<size_t>(c.left + s.x0)],
                              v);
        TraceGroups(std::vector<SLabelRun>(
                        sorted.begin() + static_cast<std::ptrdiff_t>(start[static_cast<size_t>(k)]),
                        sorted.begin() + static_cast<std::ptrdiff_t>(start[static_cast<size_t>(k) + 1])),
                    outer, CPt2D<int>(c.left, c.top), contours);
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
