/*
 * Clips the mask and output regions to their images, cuts both to a common size and passes them to
 * the public ImgSignedDistMap. The static_assert makes the std::int64_t buffer the long pixels
 * that map writes.
 */
#include "voq/mesh/detail/SignedDistMap.h"

#include <type_traits>

#include "voq/imgproc/detail/ImgClip.h"
#include "voq/segment/ImgSignedDistMap.h"

namespace VOQ {
namespace detail {

static_assert(std::is_same<std::int64_t, long>::value, "the public map writes long pixels");

void ImgSignedDistMap(const char* mask, int w, int h, const CRect<int>& roi, std::int64_t* out, int w2,
                      int h2, const CRect<int>& roi2)
{
    CRect<int> rm = ImgClipRoi(w, h, roi);
    CRect<int> ro = ImgClipRoi(w2, h2, roi2);
    // Null buffers, or regions that cannot be cut to a common size, return with nothing written.
    if (!mask || !out || !ImgCutToCommonSize(rm, ro)) return;
    VOQ::ImgSignedDistMap(mask, w, h, rm, out, w2, h2, ro);
}

} // namespace detail
} // namespace VOQ
