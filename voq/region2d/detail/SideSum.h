// Sides added up as pieces of lines: every side is kept with its lesser end
// first (x, then y) and its weight negated where that turned it round, so a
// side run once each way weighs nothing and equal sides add up. Both the
// region triangulation's coverage check and the extruded solids' walls sum
// rims and triangles this way.
#pragma once

#include <algorithm>
#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ::detail {

template <class T> struct SWSide {
    CPt2D<T> a, b;
    int w;
};

template <class T> inline bool PtLess(const CPt2D<T>& u, const CPt2D<T>& v)
{
    return u.x < v.x || (u.x == v.x && u.y < v.y);
}

// Appends the side from a to b with weight w; a point or a weight of 0 adds
// nothing.
template <class T> void AddSide(std::vector<SWSide<T>>* sides, const CPt2D<T>& a, const CPt2D<T>& b, int w)
{
    if (a == b || w == 0) return;
    if (PtLess(b, a))
        sides->push_back({b, a, -w});
    else
        sides->push_back({a, b, w});
}

// Adds up the weights of equal sides and drops the sides left at 0; the rest
// stay sorted by (a, b).
template <class T> void MergeSides(std::vector<SWSide<T>>* sides)
{
    std::sort(sides->begin(), sides->end(), [](const SWSide<T>& u, const SWSide<T>& v) {
        if (!(u.a == v.a)) return PtLess(u.a, v.a);
        return PtLess(u.b, v.b);
    });
    size_t out = 0;
    for (size_t i = 0; i < sides->size();) {
        SWSide<T> s = (*sides)[i];
        size_t j = i + 1;
        for (; j < sides->size() && (*sides)[j].a == s.a && (*sides)[j].b == s.b; ++j) s.w += (*sides)[j].w;
        if (s.w != 0) (*sides)[out++] = s;
        i = j;
    }
    sides->resize(out);
}

} // namespace VOQ::detail
