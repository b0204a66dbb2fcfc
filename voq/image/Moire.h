#pragma once
// Barrier-grid (scanimation) interlacing of a sequence of frames.

#include "voq/image/FltImg.h"

namespace VOQ {

// Cuts every frame to the frames' mean aspect ratio about its centre and
// resizes it (linear) to the common size W x H (H the smallest frame height,
// W = e H rounded), changing the frames in place. out gets vertical strips of
// stripWidth columns (1 when not above 0), strip n taken from frame
// n mod count; mask is 255 on the strips of frame 0 and 0 elsewhere.
// count <= 0 gives true with out and mask empty; an empty frame gives false
// with out and mask empty and no frame changed.
bool Moire(CFltImg* frames, int count, int stripWidth, CFltImg* out, CFltImg* mask);

} // namespace VOQ
