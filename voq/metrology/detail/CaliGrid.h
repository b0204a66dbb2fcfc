// Private helpers shared by the calibrations that take their points grid by
// grid (CCaliMV, CCaliPtoP); not part of the public interface.
#pragma once

#include <climits>
#include <cstdint>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {
namespace detail {

// Whether a grid of cols x rows points may be added to a calibration that
// holds grids of nCols x nRows (none yet while a count is below 1): the
// sizes agree, and the grid has at least 4 points and an int count.
inline bool GridSizeOk(int nCols, int nRows, int cols, int rows)
{
    if (nCols >= 1 ? cols != nCols : cols <= 0) return false;
    if (nRows >= 1 ? rows != nRows : rows <= 0) return false;
    const std::int64_t count = static_cast<std::int64_t>(cols) * rows;
    return count >= 4 && count <= INT_MAX;
}

// Points the statics that a calibration's fitting callbacks read
// (Cali::s_pptI, Cali::s_pptW) at the given points for the life of the
// scope, and back at nothing after it.
template <class Cali, class WorldPt> class CStaticPoints {
public:
    CStaticPoints(const CPt2D<double>* i, const WorldPt* w)
    {
        Cali::s_pptI = i;
        Cali::s_pptW = w;
    }
    ~CStaticPoints()
    {
        Cali::s_pptI = nullptr;
        Cali::s_pptW = nullptr;
    }
    CStaticPoints(const CStaticPoints&) = delete;
    CStaticPoints& operator=(const CStaticPoints&) = delete;
};

} // namespace detail
} // namespace VOQ
