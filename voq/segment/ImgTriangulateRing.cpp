/*
 * Lifts a planar region onto a height image and covers it with 3-D triangles. ImgMaskRing
 * rasterises the region into a mask over the clipped rectangle, in coordinates local to it.
 * GenerateRing combines the mask's pixel contours with the region's exact rims into band regions,
 * and each band region is triangulated. Each 2 x 2 block of inside pixels then adds grid
 * triangles, and *lifted is rebuilt last. Band corners and rim points take heights through
 * Nearest, while grid corners read their own pixels.
 */
#include "voq/segment/ImgTriangulateRing.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>
#include <utility>

#include "voq/region2d/GenerateRing.h"
#include "voq/segment/ImgMask.h"
#include "voq/segment/detail/Contour.h"

namespace VOQ {

namespace {

// Pixel index of the nearest pixel, clamped to [lo, hi - 1] in double so that
// no out-of-range or non-finite value is converted to int.
int Nearest(double v, int lo, int hi)
{
    // Adding 0.5 and truncating after the clamp rounds to nearest, since lo >= 0 here. For
    // example, 3.4 gives 3, 3.5 gives 4, -7 gives lo, and +infinity gives hi - 1.
    double p = v + 0.5;
    if (!(p >= lo)) p = lo; // NaN too
    if (p > hi - 1) p = hi - 1;
    return static_cast<int>(p);
}

} // namespace

template <class T, class U>
int ImgTriangulateRing(T const* src, int w, int h, CRect<int> const& roi, CRing2D<U> const& ring,
                       CRing3D<U>* lifted, std::vector<CPt3D<U>>* triangles)
{
    triangles->clear();
    const CRect<int> c = CRect<int>(0, 0, w, h) & roi;
    if (c.IsEmpty()) return 0;
    const int cw = c.Width();
    const int ch = c.Height();
    const size_t cwz = static_cast<size_t>(cw);
    auto height = [&](double x, double y) {
        const int px = Nearest(x, c.left, c.right);
        const int py = Nearest(y, c.top, c.bottom);
        return static_cast<U>(
            src[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)]);
    };

    // The mask covers only the clipped rectangle, so the ring is shifted to put its top-left
    // corner at the origin. The contours are shifted back below.
    CRing2D<U> moved(ring);
    moved.Offset(static_cast<U>(-c.left), static_cast<U>(-c.top));
    std::vector<char> mask;
    try {
        mask.assign(cwz * static_cast<size_t>(ch), 0);
    } catch (const std::bad_alloc&) {
        std::fputs("[ImgTriangulateRing] Insufficient memory.\n", stderr);
        return 0;
    }
    const CRect<int> local(0, 0, cw, ch);
    ImgMaskRing<char, U>(mask.data(), cw, ch, local, moved);

    std::vector<detail::Contour> contours;
    // Contours of mask value 1 are the pixel outlines of the inside pixels, still in local
    // coordinates.
    detail::ImgBoundary<char, detail::SBndEqual>(mask.data(), cw, ch, local, static_cast<char>(1), &contours);
    std::vector<std::vector<CPt2D<U>>> polys;
    polys.reserve(contours.size() + 1 + static_cast<size_t>(ring.CountIRim()));
    for (const detail::Contour& con : contours) {
        std::vector<CPt2D<U>> poly;
        poly.reserve(con.size());
        for (const CPt2D<int>& p : con)
            poly.push_back(CPt2D<U>(static_cast<U>(p.x + c.left), static_cast<U>(p.y + c.top)));
        polys.push_back(std::move(poly));
    }
    // GenerateRing forms the regions from the pixel contours and the exact rims together.
    polys.push_back(ring.ORim());
    for (int i = 0; i < ring.CountIRim(); ++i) polys.push_back(ring.IRim(i));
    std::vector<CRing2D<U>> regions;
    GenerateRing<U>(&polys, &regions);

    std::vector<CPt2D<U>> corners;
    for (const CRing2D<U>& region : regions) {
        // corners is reused for every region and read only when Triangulate reports triangles.
        if (region.Triangulate(&corners) == 0) continue;
        for (const CPt2D<U>& p : corners) triangles->push_back(CPt3D<U>(p.x, p.y, height(p.x, p.y)));
    }

    // A clipped rectangle one pixel thin has no 2 x 2 block and gives band triangles only.
    if (cw >= 2 && ch >= 2) {
        try {
            auto corner = [&](int x, int y) {
                const int ix = c.left + x;
                const int iy = c.top + y;
                return CPt3D<U>(
                    static_cast<U>(ix), static_cast<U>(iy),
                    static_cast<U>(
                        src[static_cast<size_t>(iy) * static_cast<size_t>(w) + static_cast<size_t>(ix)]));
            };
            for (int r = 1; r < ch; ++r) {
                const char* up = mask.data() + static_cast<size_t>(r - 1) * cwz;
                const char* dn = mask.data() + static_cast<size_t>(r) * cwz;
                for (int x = 0; x + 1 < cw; ++x) {
                    const bool tl = up[x] == 1;
                    const bool tr = up[x + 1] == 1;
                    const bool bl = dn[x] == 1;
                    const bool br = dn[x + 1] == 1;
                    // Bools add as 0 or 1, so blocks with fewer than three inside pixels give no
                    // grid triangle.
                    if (tl + tr + bl + br < 3) continue;
                    const CPt3D<U> ptl = corner(x, r - 1);
                    const CPt3D<U> ptr = corner(x + 1, r - 1);
                    const CPt3D<U> pbl = corner(x, r);
                    const CPt3D<U> pbr = corner(x + 1, r);
                    auto emit = [&](const CPt3D<U>& a, const CPt3D<U>& b, const CPt3D<U>& d) {
                        triangles->push_back(a);
                        triangles->push_back(b);
                        triangles->push_back(d);
                    };
                    if (tl && tr && bl && br) {
                        emit(ptl, ptr, pbr);
                        emit(pbr, pbl, ptl);
                    } else if (!bl) {
                        emit(ptl, ptr, pbr);
                    } else if (!br) {
                        emit(pbl, ptl, ptr);
                    } else if (!tr) {
                        emit(pbr, pbl, ptl);
                    } else {
                        emit(ptr, pbr, pbl);
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            std::fputs("[ImgTriangulateRing] Insufficient memory.\n", stderr);
            triangles->clear();
            return 0;
        }
    }

    // The lifted region is built afresh, so inner rim k is always inner rim k
    // of the input, whatever the caller passed in.
    typename CRing3D<U>::Rim rim;
    rim.reserve(ring.ORim().size());
    for (const CPt2D<U>& p : ring.ORim()) rim.push_back(CPt3D<U>(p.x, p.y, height(p.x, p.y)));
    lifted->SetRing(&rim);
    for (int i = 0; i < ring.CountIRim(); ++i) {
        typename CRing3D<U>::Rim inner;
        inner.reserve(ring.IRim(i).size());
        for (const CPt2D<U>& p : ring.IRim(i)) inner.push_back(CPt3D<U>(p.x, p.y, height(p.x, p.y)));
        lifted->AddIRim(&inner);
    }
    // Three consecutive points make one triangle.
    return static_cast<int>(triangles->size() / 3);
}

template int ImgTriangulateRing<float, float>(float const*, int, int, CRect<int> const&,
                                              CRing2D<float> const&, CRing3D<float>*,
                                              std::vector<CPt3D<float>>*);

} // namespace VOQ
