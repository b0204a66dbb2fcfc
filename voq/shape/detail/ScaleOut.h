// Private helpers of the measuring scales (ruler, grid ruler, protractor):
// one segment in each output, and the int conversions of label values.
#pragma once

#include <GL/gl.h>
#include <climits>
#include <cmath>
#include <ostream>
#include <wx/dc.h>

#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"

namespace VOQ {
namespace detail {

// The ticks and lines a scale draws per family or run, at most; a unit that a
// file makes tiny against the length must not stall every repaint and save.
constexpr int kMaxScaleTicks = 100000;

// Truncation toward zero, clamped to int range; NaN gives 0.
inline int ClampTrunc(double v)
{
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

inline void GLSegment(const CLine2D<double>& l, const CPt2D<int>& origin, double sx, double sy)
{
    glBegin(GL_LINES);
    glVertex2d(l.start.x * sx + origin.x, l.start.y * sy + origin.y);
    glVertex2d(l.end.x * sx + origin.x, l.end.y * sy + origin.y);
    glEnd();
}

inline void DCSegment(wxDC* dc, const CLine2D<double>& l, const CPt2D<int>& origin, double sx, double sy)
{
    dc->DrawLine(RoundHalfAway(l.start.x * sx + origin.x), RoundHalfAway(l.start.y * sy + origin.y),
                 RoundHalfAway(l.end.x * sx + origin.x), RoundHalfAway(l.end.y * sy + origin.y));
}

inline void EPSSegment(std::ostream& out, const CLine2D<double>& l)
{
    CEPSOut(out) << l.start.x << " " << l.start.y << " mt " << l.end.x << " " << l.end.y << " lt st\n";
}

} // namespace detail
} // namespace VOQ
