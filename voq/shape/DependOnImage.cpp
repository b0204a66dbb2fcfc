// Which shapes are bound to the image they measure: the measuring and
// detecting shapes and every class derived from them. The display manager
// keeps exactly these when it loads a new image.
#include "voq/shape/Detector.h"
#include "voq/shape/PtLnStat.h"
#include "voq/shape/RectStat.h"

namespace VOQ {

bool CShape::DependOnImage(const CShape* s)
{
    return dynamic_cast<const CPtLnStat*>(s) || dynamic_cast<const CLineStat*>(s) ||
           dynamic_cast<const CRectStat*>(s) || dynamic_cast<const CLineDet*>(s) ||
           dynamic_cast<const CCircleDet*>(s);
}

} // namespace VOQ
