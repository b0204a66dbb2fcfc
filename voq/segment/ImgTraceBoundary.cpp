#include "voq/segment/ImgTraceBoundary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "voq/geometry2d/Distance.h"
#include "voq/region2d/Area2.h"
#include "voq/segment/detail/Contour.h"

namespace VOQ {

namespace {

CRect<int> BoundsOf(const std::vector<CPt2D<int>>& p)
{
    if (p.empty()) return CRect<int>();
    CRect<int> r(p[0].x, p[0].y, p[0].x, p[0].y);
    for (const CPt2D<int>& q : p) {
        r.left = std::min(r.left, q.x);
        r.top = std::min(r.top, q.y);
        r.right = std::max(r.right, q.x);
        r.bottom = std::max(r.bottom, q.y);
    }
    return r;
}

// Every point of near lies within squared distance 4 of a point of far.
bool AllClose(const std::vector<CPt2D<int>>& near, const std::vector<CPt2D<int>>& far)
{
    const int n = static_cast<int>(far.size());
    for (const CPt2D<int>& p : near) {
        double d2 = 0.0;
        ClosestPoint(far.data(), n, p, &d2);
        if (d2 > 4.0) return false;
    }
    return true;
}

template <class T> bool Greater(T a, T b) { return detail::BndValue(a) > detail::BndValue(b); }

} // namespace

void RemoveNearbyShortPath(std::vector<std::vector<CPt2D<int>>>* paths)
{
    if (paths->empty()) return;
    std::vector<std::vector<CPt2D<int>>>& p = *paths;
    const size_t n = p.size();
    for (size_t d = 0; d + 1 < n; ++d)
        for (size_t i = d + 1; i < n; ++i)
            if (p[d].size() < p[i].size()) std::swap(p[d], p[i]);
    if (n < 2) return;

    // Closeness needs every point of path i within 2 pixels of path j, so a
    // path j whose box grown by 2 does not hold path i's box cannot qualify.
    std::vector<CRect<int>> box(n);
    for (size_t i = 0; i < n; ++i) box[i] = BoundsOf(p[i]);
    for (size_t i = n - 1; i >= 1; --i) {
        bool erase = p[i].empty();
        for (size_t j = 0; j < i && !erase; ++j) {
            if (p[j].empty()) continue;
            const CRect<int>& a = box[j];
            const CRect<int>& b = box[i];
            if (b.left < a.left - 2 || b.top < a.top - 2 || b.right > a.right + 2 || b.bottom > a.bottom + 2)
                continue;
            erase = AllClose(p[i], p[j]);
        }
        if (erase) {
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
            box.erase(box.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

template <class T, class U>
int ImgTraceBoundary(T const* src, int w, int h, CRect<int> const& roi, T background, T level,
                     int smoothRounds, bool reduce, std::vector<std::vector<CPt2D<U>>>* paths)
{
    paths->clear();
    std::vector<detail::Contour> contours;
    if (Greater(level, background))
        detail::ImgBoundary<T, detail::SBndGreaterEqual>(src, w, h, roi, level, &contours);
    else
        detail::ImgBoundary<T, detail::SBndLessEqual>(src, w, h, roi, level, &contours);

    contours.erase(std::remove_if(contours.begin(), contours.end(),
                                  [](const detail::Contour& c) {
                                      return Area2(c.data(), static_cast<int>(c.size())) == 0.0;
                                  }),
                   contours.end());
    RemoveNearbyShortPath(&contours);
    detail::SmoothReducePath(&contours, smoothRounds, reduce, paths, nullptr);
    paths->erase(std::remove_if(paths->begin(), paths->end(),
                                [](const std::vector<CPt2D<U>>& q) { return q.size() < 3; }),
                 paths->end());
    return static_cast<int>(paths->size());
}

template int ImgTraceBoundary<char, float>(char const*, int, int, CRect<int> const&, char, char, int, bool,
                                           std::vector<std::vector<CPt2D<float>>>*);
template int ImgTraceBoundary<float, float>(float const*, int, int, CRect<int> const&, float, float, int,
                                            bool, std::vector<std::vector<CPt2D<float>>>*);
template int ImgTraceBoundary<float, double>(float const*, int, int, CRect<int> const&, float, float, int,
                                             bool, std::vector<std::vector<CPt2D<double>>>*);

} // namespace VOQ
