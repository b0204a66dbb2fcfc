/*
 * Builds the vertices of a 3D arc by rotating its four points flat, calling the 2D arc generator,
 * and rotating each result back through the inverse matrix.
 */
#include "voq/geometry3d/Arc3D.h"

#include "voq/foundation/Numerics.h"
#include "voq/geometry2d/ArcPath.h"
#include "voq/geometry3d/Ring3D.h"

namespace VOQ {

template <class T>
int GenArcVertex(const CPt3D<T>& c, const CPt3D<T>& p0, const CPt3D<T>& pm, const CPt3D<T>& p1,
                 std::vector<CPt3D<T>>* out)
{
    out->clear();
    const CPt3D<T> pts[4] = {c, p0, pm, p1};
    std::vector<CPt2D<T>> flat;
    T R[9], m = 0;
    RotateToXY(pts, 4, &flat, R, &m);
    T Rinv[9];
    // R is a rotation, never singular; the identity keeps the frame should
    // the inversion still refuse it.
    if (!MatInverse(R, Rinv, 3))
        for (int i = 0; i < 9; ++i) Rinv[i] = (i % 4 == 0) ? T(1) : T(0);

    std::vector<CPt2D<T>> arc;
    // flat keeps the order of pts, so its entries 0 to 3 are the rotated c, p0, pm and p1.
    GenArcVertex(flat[0], flat[1], flat[2], flat[3], &arc);
    out->reserve(arc.size());
    // Each 2D vertex is taken as (x, y, m) and multiplied by Rinv row by row, returning it to the
    // plane of the input points.
    for (const CPt2D<T>& q : arc)
        out->emplace_back(Rinv[0] * q.x + Rinv[1] * q.y + Rinv[2] * m,
                          Rinv[3] * q.x + Rinv[4] * q.y + Rinv[5] * m,
                          Rinv[6] * q.x + Rinv[7] * q.y + Rinv[8] * m);
    return static_cast<int>(out->size());
}

template int GenArcVertex<double>(const CPt3D<double>&, const CPt3D<double>&, const CPt3D<double>&,
                                  const CPt3D<double>&, std::vector<CPt3D<double>>*);

} // namespace VOQ
