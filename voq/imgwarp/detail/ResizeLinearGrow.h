// The linear resize with a growing height in one sweep; not part of the
// public interface.
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {
namespace detail {

// ImgResizeLinearX from the clipped source region r into the top rows of
// the clipped destination region d, then ImgResizeLinearYInPlace of those
// rows to d's height, with the same pixels as the two passes but without
// the intermediate image: each destination row is blended from two rows of
// the width pass, held in a small cache as the pixel type. Requires
// r.Height() < d.Height() and r.Width() != d.Width(), both regions clipped
// and not empty. Same instances as ImgResizeLinearX.
template <class S, class D>
void ResizeLinearGrowY(S const* src, int w, CRect<int> const& r, D* dst, int w2, CRect<int> const& d);

} // namespace detail
} // namespace VOQ
