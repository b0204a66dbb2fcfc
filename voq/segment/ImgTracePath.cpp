/*
 * Follows one-pixel-wide lines of a single grey value and turns them into smoothed, reduced
 * polylines with closed flags. ImgTracePath scans the clipped region in raster order and hands
 * each unvisited line pixel to CTracer::Trace. Trace grows a path from both ends, choosing each
 * step with the recursive Search look-ahead. ImgTracePath and the tracer share one visited bitset:
 * Trace marks every pixel it appends, so a pixel starts at most one path. The kept paths then go
 * through RemoveNearbyShortPath and detail::SmoothReducePath.
 */
#include "voq/segment/ImgTracePath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "voq/segment/ImgTraceBoundary.h"
#include "voq/segment/detail/Contour.h"

namespace VOQ {

namespace {

struct SDir {
    double x = 0.0;
    double y = 0.0;
};

SDir Unit(double x, double y)
{
    const double len = std::sqrt(x * x + y * y);
    if (len == 0.0) return SDir{};
    return SDir{x / len, y / len};
}

SDir Unit(const CPt2D<int>& to, const CPt2D<int>& from) { return Unit(to.x - from.x, to.y - from.y); }

double Dot(const SDir& a, const SDir& b) { return a.x * b.x + a.y * b.y; }

template <class T> class CTracer {
public:
    CTracer(T const* src, int w, CRect<int> const& c, T value, std::vector<uint64_t>* visited)
        : m_src(src), m_w(w), m_c(c), m_value(value), m_visited(*visited)
    {}

    bool IsLine(int x, int y) const
    {
        return x >= m_c.left && x < m_c.right && y >= m_c.top && y < m_c.bottom &&
               m_src[static_cast<size_t>(y) * static_cast<size_t>(m_w) + static_cast<size_t>(x)] == m_value;
    }
    // One bit per pixel of the clipped rectangle, row by row from its top-left corner, 64 bits to
    // a word.
    size_t Bit(const CPt2D<int>& p) const
    {
        return static_cast<size_t>(p.y - m_c.top) * static_cast<size_t>(m_c.Width()) +
               static_cast<size_t>(p.x - m_c.left);
    }
    bool Visited(const CPt2D<int>& p) const
    {
        const size_t b = Bit(p);
        return (m_visited[b >> 6] >> (b & 63)) & 1u;
    }
    void Mark(const CPt2D<int>& p)
    {
        const size_t b = Bit(p);
        m_visited[b >> 6] |= uint64_t(1) << (b & 63);
    }

    // Next pixel from c: the depth-limited look-ahead search.
    bool Search(const CPt2D<int>& c, const CPt2D<int>& a, const std::vector<CPt2D<int>>& x, const SDir& v,
                int depth, CPt2D<int>* result, SDir* dir) const
    {
        if (depth == 0) return false;
        const bool zero = v.x == 0.0 && v.y == 0.0;
        // Candidates are the line pixels of the 3 x 3 block not in x. c itself is always in x,
        // either as the path end or as a candidate of the level above.
        std::vector<CPt2D<int>> cand;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const CPt2D<int> q(c.x + dx, c.y + dy);
                if (!IsLine(q.x, q.y)) continue;
                if (std::find(x.begin(), x.end(), q) != x.end()) continue;
                // While the path has no direction yet, marked pixels are barred, so a fresh path
                // does not start onto an earlier one.
                if (zero && Visited(q)) continue;
                cand.push_back(q);
            }
        if (cand.empty()) return false;
        // At depth 1 nothing is left to look ahead, and at depth 3, the level Trace calls, a lone
        // neighbour needs no scoring. At depth 2 a lone neighbour still recurses.
        if ((depth == 1 || depth == 3) && cand.size() == 1) {
            *result = cand[0];
            *dir = Unit(cand[0], a);
            return true;
        }
        // Deeper levels also exclude this level's siblings, so a continuation cannot turn back to
        // a pixel the caller reaches directly.
        std::vector<CPt2D<int>> x2(x);
        x2.insert(x2.end(), cand.begin(), cand.end());
        // Dots of unit vectors lie in [-1, 1], so -2 lets the first candidate win. With v zero,
        // all scores are 0 and the first candidate in scan order stays.
        double best = -2.0;
        double second = -2.0;
        for (const CPt2D<int>& q : cand) {
            CPt2D<int> deeper;
            SDir u;
            // u points from the anchor a (the path end) to the deepest pixel reached, or to q
            // itself when nothing follows.
            if (!Search(q, a, x2, v, depth - 1, &deeper, &u)) u = Unit(q, a);
            const double sa = Dot(u, v);
            const double sb = Dot(Unit(q, c), v);
            if (sa > best || (sa == best && sb > second)) {
                *result = q;
                *dir = u;
                best = sa;
                second = sb;
            }
        }
        return true;
    }

    void Trace(const CPt2D<int>& s, std::vector<CPt2D<int>>* path)
    {
        path->assign(1, s);
        Mark(s);
        int repeat = 0;
        int ends = 0;
        std::vector<CPt2D<int>> excl;
        while (!path->empty()) {
            std::vector<CPt2D<int>>& p = *path;
            const size_t n = p.size();
            const CPt2D<int> c = p.back();
            excl.assign(1, c);
            if (n >= 2) excl.push_back(p[n - 2]);
            double sx = 0.0;
            double sy = 0.0;
            // Worked example: for points (0,0), (1,0), (2,0), (3,1), v is (6,3) normalised, the
            // sum of (1,1), (2,1) and (3,1). A single point gives zero.
            for (size_t k = 2; k <= 4 && k <= n; ++k) {
                sx += c.x - p[n - k].x;
                sy += c.y - p[n - k].y;
            }
            const SDir v = Unit(sx, sy);
            CPt2D<int> q;
            SDir u;
            bool finished = false;
            if (Search(c, c, excl, v, 3, &q, &u)) {
                repeat = Visited(q) ? repeat + 1 : 0;
                if (repeat <= 3) {
                    p.push_back(q);
                    Mark(q);
                    // n counts the points before the push, so closing needs at least five points,
                    // with the new end touching p[0] (diagonals included). The other end is then
                    // not grown.
                    if (n >= 4 && std::abs(q.x - p[0].x) <= 1 && std::abs(q.y - p[0].y) <= 1) return;
                    continue;
                }
                // A fourth consecutive step onto marked pixels is refused, and two more points are
                // cut before this end is finished. A path that empties ends the trace.
                p.resize(n >= 2 ? n - 2 : 0);
                finished = true;
            } else {
                if (repeat >= 3) p.pop_back();
                finished = true;
            }
            if (finished) {
                // Reversing makes the other end p.back(), so the same loop grows it with repeat
                // restarted.
                std::reverse(p.begin(), p.end());
                ++ends;
                repeat = 0;
                if (ends == 2) return;
            }
        }
    }

private:
    T const* m_src;
    int m_w;
    CRect<int> m_c;
    T m_value;
    std::vector<uint64_t>& m_visited;
};

} // namespace

template <class T, class U>
int ImgTracePath(T const* src, int w, int h, CRect<int> const& roi, T value, int smoothRounds,
                 std::vector<std::vector<CPt2D<U>>>* out, std::vector<bool>* closed)
{
    out->clear();
    if (closed) closed->clear();
    const CRect<int> c = CRect<int>(0, 0, w, h) & roi;
    if (c.IsEmpty()) return 0;
    const int cw = c.Width();
    const int ch = c.Height();
    std::vector<uint64_t> visited;
    try {
        visited.assign((static_cast<size_t>(cw) * static_cast<size_t>(ch) + 63) / 64, 0);
    } catch (const std::bad_alloc&) {
        std::fputs("[ImgTracePath] Insufficient memory.\n", stderr);
        return 0;
    }
    // The minimum length grows with the smaller side: 600 gives (600 + 50) / 100 + 2 = 8 points,
    // and 100 gives 3, raised to 4.
    const int m = (std::min(cw, ch) + 50) / 100 + 2;
    const size_t minLen = static_cast<size_t>(m > 3 ? m : 4);

    CTracer<T> tracer(src, w, c, value, &visited);
    std::vector<std::vector<CPt2D<int>>> paths;
    std::vector<CPt2D<int>> path;
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) {
            const CPt2D<int> s(x, y);
            if (!tracer.IsLine(x, y) || tracer.Visited(s)) continue;
            tracer.Trace(s, &path);
            // Short paths are discarded, but their pixels stay marked, so they start no further
            // path.
            if (path.size() >= minLen) paths.push_back(path);
        }
    RemoveNearbyShortPath(&paths);
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [](const std::vector<CPt2D<int>>& p) { return p.size() < 2; }),
                paths.end());
    detail::SmoothReducePath(&paths, smoothRounds, true, out, closed);
    return static_cast<int>(out->size());
}

template int ImgTracePath<unsigned short, double>(unsigned short const*, int, int, CRect<int> const&,
                                                  unsigned short, int,
                                                  std::vector<std::vector<CPt2D<double>>>*,
                                                  std::vector<bool>*);
template int ImgTracePath<float, double>(float const*, int, int, CRect<int> const&, float, int,
                                         std::vector<std::vector<CPt2D<double>>>*, std::vector<bool>*);

} // namespace VOQ
