/*
 * Turns or mirrors the voxels of a clipped box of a volume by whole quarter turns. ImgRotate3D
 * checks the angle and the clipped extents before any write and copies at 0. A turn about z goes
 * slice by slice through the 2D rotator. A turn about x or y pulls each plane across the axis into
 * a buffer, rotates it in 2D and writes it to the matching destination plane. ImgFlip3D reverses
 * rows, swaps row pairs or swaps slice pairs in place.
 */
#include "voq/volume/ImgRotate3D.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "voq/imgwarp/ImgRotate.h"
#include "voq/volume/ImgCopy3D.h"

namespace VOQ {

template <class S, class D>
void ImgRotate3D(S const* pSrc, int nW, int nH, int nD, CCube<int> const& srcCube, D* pDst, int nDstW,
                 int nDstH, int nDstD, CCube<int> const& dstCube, int nAxis, int nAngle)
{
    const CCube<int> s = CCube<int>(0, 0, 0, nW, nH, nD) & srcCube;
    const CCube<int> t = CCube<int>(0, 0, 0, nDstW, nDstH, nDstD) & dstCube;
    // Negative angles wrap into range: -90 gives ((-90 % 360) + 360) % 360 = 270.
    const int f = ((nAngle % 360) + 360) % 360;
    if (f % 90 != 0) {
        std::fputs("[ImgRotate3D] Angle not supported.\n", stderr);
        return;
    }
    const int sc = s.Width(), sr = s.Height(), ss = s.Depth();
    const int dc = t.Width(), dr = t.Height(), ds = t.Depth();
    bool ok = true;
    // At 0 and 180 the axis is not checked, so an unknown axis code reaches the copy at 0 and the
    // early return further down at 180.
    if (f == 0 || f == 180)
        ok = !(s.Size() != t.Size());
    else if (nAxis == 0)
        ok = dc == sc && dr == ss && ds == sr;
    else if (nAxis == 1)
        ok = dc == ss && dr == sr && ds == sc;
    else if (nAxis == 2)
        ok = dc == sr && dr == sc && ds == ss;
    else
        return;
    if (!ok) {
        std::fputs("[ImgRotate3D] Improper image size.\n", stderr);
        return;
    }
    if (f == 0) {
        ImgCopy3D<S, D>(pSrc, nW, nH, nD, s, pDst, nDstW, nDstH, nDstD, t);
        return;
    }
    // An empty clipped region has nothing to turn; at 0 the copy above already handled it.
    if (sc <= 0 || sr <= 0 || ss <= 0) return;
    if (nAxis == 2) {
        const std::ptrdiff_t sPlane = static_cast<std::ptrdiff_t>(nW) * nH;
        const std::ptrdiff_t tPlane = static_cast<std::ptrdiff_t>(nDstW) * nDstH;
        for (int k = 0; k < ss; ++k)
            ImgRotate<S, D>(pSrc + (s.front + k) * sPlane, nW, nH,
                            CRect<int>(s.left, s.top, s.right, s.bottom), pDst + (t.front + k) * tPlane,
                            nDstW, nDstH, CRect<int>(t.left, t.top, t.right, t.bottom), f * 100, false);
        return;
    }
    // Only an unknown axis code at 180 can get here, since at 90 and 270 it already returned
    // during the size check.
    if (nAxis != 0 && nAxis != 1) return;
    // Planes across the axis go through two plane buffers: 2D x is the first
    // remaining axis (y about x, x about y), 2D y is z.
    const int pw = nAxis == 0 ? sr : sc;
    // Example: a 10 x 20 x 30 region turned 90 about x gives pw = 20, so a is 20 x 30 (y by z) and
    // b is 30 x 20; this is why the destination must measure 10 x 30 x 20.
    const int qw = f == 180 ? pw : ss, qh = f == 180 ? ss : pw;
    std::vector<S> a(static_cast<std::size_t>(pw) * ss);
    std::vector<D> b(static_cast<std::size_t>(qw) * qh);
    const CRect<int> aRect(0, 0, pw, ss), bRect(0, 0, qw, qh);
    const int count = nAxis == 0 ? sc : sr;
    for (int i = 0; i < count; ++i) {
        if (nAxis == 0) {
            ImgCopyYZ_2D<S, S>(pSrc, nW, nH, nD, CRect<int>(s.top, s.front, s.bottom, s.back), s.left + i,
                               a.data(), pw, ss, aRect);
            // The angle goes in negated for planes across x and y, while the z branch passes it
            // unchanged; both are scaled by 100 as ImgRotate's angle argument.
            ImgRotate<S, D>(a.data(), pw, ss, aRect, b.data(), qw, qh, bRect, -f * 100, false);
            ImgCopy2D_YZ<D, D>(b.data(), qw, qh, bRect, pDst, nDstW, nDstH, nDstD,
                               CRect<int>(t.top, t.front, t.bottom, t.back), t.left + i);
        } else {
            ImgCopyXZ_2D<S, S>(pSrc, nW, nH, nD, CRect<int>(s.left, s.front, s.right, s.back), s.top + i,
                               a.data(), pw, ss, aRect);
            ImgRotate<S, D>(a.data(), pw, ss, aRect, b.data(), qw, qh, bRect, -f * 100, false);
            ImgCopy2D_XZ<D, D>(b.data(), qw, qh, bRect, pDst, nDstW, nDstH, nDstD,
                               CRect<int>(t.left, t.front, t.right, t.back), t.top + i);
        }
    }
}

template <class T> void ImgFlip3D(T* pBuf, int nW, int nH, int nD, CCube<int> const& cube, int nAxis)
{
    const CCube<int> c = CCube<int>(0, 0, 0, nW, nH, nD) & cube;
    const int cols = c.Width(), rows = c.Height(), slices = c.Depth();
    if (cols <= 0 || rows <= 0 || slices <= 0) return;
    // Points at the region's first voxel of row y in slice z; the index is widened so that large
    // volumes do not overflow int.
    auto row = [&](int y, int z) { return pBuf + (static_cast<std::ptrdiff_t>(z) * nH + y) * nW + c.left; };
    for (int z = c.front; z < c.back; ++z) {
        if (nAxis <= 0) {
            for (int y = c.top; y < c.bottom; ++y) std::reverse(row(y, z), row(y, z) + cols);
        } else if (nAxis == 1) {
            // Row top + k pairs with row bottom - 1 - k; with an odd row count the middle row
            // stays where it is.
            for (int k = 0; k < rows / 2; ++k)
                std::swap_ranges(row(c.top + k, z), row(c.top + k, z) + cols, row(c.bottom - 1 - k, z));
        } else if (z - c.front < slices / 2) {
            const int z2 = c.back - 1 - (z - c.front);
            for (int y = c.top; y < c.bottom; ++y) std::swap_ranges(row(y, z), row(y, z) + cols, row(y, z2));
        }
    }
}

template void ImgRotate3D<unsigned char, unsigned char>(unsigned char const*, int, int, int,
                                                        CCube<int> const&, unsigned char*, int, int, int,
                                                        CCube<int> const&, int, int);
template void ImgFlip3D<unsigned char>(unsigned char*, int, int, int, CCube<int> const&, int);

} // namespace VOQ
