// Region clipping shared by the image filters.
//
// Every image function clips its region of interest to its buffer,
// (0, 0, w, h) & roi, before touching a pixel. A clipped region may come out
// inverted (left > right or top > bottom) when the caller's region misses the
// buffer or was given inverted; such a region holds no pixel, and the helpers
// here report its extent as 0 so that no buffer is ever sized from a negative
// difference.
//
// Two-image functions walk the source region and write the destination in
// step from its top-left corner. When the two clipped regions differ in size
// they are cut, from their top-left corners, to the size they have in common,
// so a destination smaller than its source is never written past its edge and
// a larger one is never read for.
#pragma once

#include <initializer_list>

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// The region roi clipped to an image of w columns and h rows.
inline CRect<int> ImgClipRoi(int w, int h, CRect<int> const& roi) { return CRect<int>(0, 0, w, h) & roi; }

// Columns and rows of a clipped region; 0 for an empty or inverted one.
inline int ImgRoiWidth(CRect<int> const& r) { return r.right > r.left ? r.right - r.left : 0; }
inline int ImgRoiHeight(CRect<int> const& r) { return r.bottom > r.top ? r.bottom - r.top : 0; }

// Cuts two clipped regions to their common size, keeping their top-left
// corners. Returns false, leaving the regions unchanged, when the common size
// holds no pixel.
inline bool ImgCutToCommonSize(CRect<int>& a, CRect<int>& b)
{
    int cw = ImgRoiWidth(a) < ImgRoiWidth(b) ? ImgRoiWidth(a) : ImgRoiWidth(b);
    int ch = ImgRoiHeight(a) < ImgRoiHeight(b) ? ImgRoiHeight(a) : ImgRoiHeight(b);
    if (cw < 1 || ch < 1) return false;
    a.right = a.left + cw;
    a.bottom = a.top + ch;
    b.right = b.left + cw;
    b.bottom = b.top + ch;
    return true;
}

// The same for three regions (a source, a weight image and a destination).
inline bool ImgCutToCommonSize(CRect<int>& a, CRect<int>& b, CRect<int>& c)
{
    int cw = ImgRoiWidth(a), ch = ImgRoiHeight(a);
    if (ImgRoiWidth(b) < cw) cw = ImgRoiWidth(b);
    if (ImgRoiWidth(c) < cw) cw = ImgRoiWidth(c);
    if (ImgRoiHeight(b) < ch) ch = ImgRoiHeight(b);
    if (ImgRoiHeight(c) < ch) ch = ImgRoiHeight(c);
    if (cw < 1 || ch < 1) return false;
    for (CRect<int>* r : {&a, &b, &c}) {
        r->right = r->left + cw;
        r->bottom = r->top + ch;
    }
    return true;
}

} // namespace VOQ
