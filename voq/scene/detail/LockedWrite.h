// The writing half of CglShape::SaveQDK, apart from the gathering of the
// shape's triangles, so that a soup that came back short can be handed to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "voq/foundation/Color.h"

namespace VOQ {
namespace detail {

// Writes the locked mesh file of a triangle soup (nine floats a triangle,
// model corner order) and, when colored, its corner colours (three a
// triangle), shuffling *ids in place and spreading them among the triangles.
// want is the number of triangles the shape has (GetNumTri). False, quietly
// and before touching the disk, without identifiers. False with
// "[CglShape::SaveQDK] Failed to save: " + path, and no file written, when
// the soup holds fewer than want triangles or a coloured soup lacks colours
// (the gathering ran out of memory), or when there are more identifiers than
// triangles; a file that cannot be written is removed.
bool SaveLockedSoup(const wchar_t* path, const std::vector<float>& soup, const std::vector<SColor>& corners,
                    int64_t want, bool colored, std::vector<std::string>* ids);

} // namespace detail
} // namespace VOQ
