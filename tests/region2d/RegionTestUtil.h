// Small fixtures for the region tests: squares, vertex-set comparison and
// areas that do not depend on where a clipper result starts or how it runs.
#pragma once

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/Ring2D.h"

namespace rgtest {

template <class T> using Rim = std::vector<VOQ::CPt2D<T>>;

// A point list written as (x, y) pairs, converted to the coordinate type.
template <class T> Rim<T> Pts(std::initializer_list<std::pair<double, double>> xy)
{
    Rim<T> v;
    for (const auto& p : xy) v.push_back(VOQ::CPt2D<T>(static_cast<T>(p.first), static_cast<T>(p.second)));
    return v;
}

// Corners (x0, y0), (x1, y0), (x1, y1), (x0, y1).
template <class T> Rim<T> Square(double x0, double y0, double x1, double y1)
{
    return {VOQ::CPt2D<T>(T(x0), T(y0)), VOQ::CPt2D<T>(T(x1), T(y0)), VOQ::CPt2D<T>(T(x1), T(y1)),
            VOQ::CPt2D<T>(T(x0), T(y1))};
}

template <class T> Rim<T> Reversed(Rim<T> r)
{
    std::reverse(r.begin(), r.end());
    return r;
}

template <class T> double Area2Of(const Rim<T>& r)
{
    return VOQ::Area2<T>(r.data(), static_cast<int>(r.size()));
}

template <class T> double AbsArea(const Rim<T>& r) { return 0.5 * std::fabs(Area2Of(r)); }

// The same points, in any order and from any start.
template <class T>
::testing::AssertionResult SameVertexSet(const Rim<T>& got, Rim<double> want, double tol = 1e-6)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " vertices, expected " << want.size();
    for (const VOQ::CPt2D<T>& g : got) {
        auto it = std::find_if(want.begin(), want.end(), [&](const VOQ::CPt2D<double>& w) {
            return std::fabs(w.x - double(g.x)) <= tol && std::fabs(w.y - double(g.y)) <= tol;
        });
        if (it == want.end())
            return ::testing::AssertionFailure() << "unexpected vertex " << g.x << ", " << g.y;
        want.erase(it);
    }
    return ::testing::AssertionSuccess();
}

template <class T> double TotalArea(const std::vector<VOQ::CRing2D<T>>& rgs)
{
    double s = 0;
    for (const VOQ::CRing2D<T>& r : rgs) s += r.Area();
    return s;
}

} // namespace rgtest
