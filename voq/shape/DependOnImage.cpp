// Which shapes are bound to the image they measure. The measuring and
// detecting shapes (CPtLnStat, CLineStat, CRectStat, CLineDet, CCircleDet and
// their subclasses) answer true here once they exist; no class built so far
// is bound to an image.
#include "voq/shape/Shape.h"

namespace VOQ {

bool CShape::DependOnImage(const CShape* /*s*/) { return false; }

} // namespace VOQ
