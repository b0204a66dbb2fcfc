// Private helpers of the measuring shapes; not part of the public interface.
#pragma once

#include <vector>

#include "voq/geometry2d/Rect.h"
#include "voq/imgproc/ImgStat.h"
#include "voq/shape/Shape.h"

namespace VOQ {
namespace detail {

// Info-label font size for an image or volume of height h.
inline int StatInfoFontSize(int h) { return h < 240 ? 5 : h / 40; }

// The base part of a measuring or detecting shape made from known
// coordinates: both colours c and every editing permission on; the rest as
// the base's default constructor leaves it.
inline void EditableIn(CShape* s, const SColor& c)
{
    s->m_color = s->m_bkColor = c;
    s->m_bDrag = s->m_bMove = s->m_bResize = s->m_bRotate = true;
}

// Minimum, mean and sample standard deviation of n values.
struct SStat {
    float min = 0, max = 0, mean = 0;
    double sd = 0;
};
inline SStat StatOf(const float* v, int w, int h, const CRect<int>& roi)
{
    SStat s;
    ImgStatistics<float>(v, w, h, roi, &s.min, &s.max, &s.mean, &s.sd);
    return s;
}

} // namespace detail
} // namespace VOQ
