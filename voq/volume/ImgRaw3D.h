// The raw volume file: the voxels of one box of a volume with no header, for
// z from front to back, y from top to bottom, x from left to right, each
// voxel in its in-memory little-endian form (1 byte for unsigned char, 8 for
// long). The box is the given cube clipped to (0, 0, 0, w, h, d); reader and
// writer must agree on it, the file does not record it.
#pragma once

#include "voq/geometry3d/Cube.h"

namespace VOQ {

// Writes the clipped box of vol (w x h x d voxels) to path; an empty box gives
// an empty file. Returns false, after "[ImgSaveRaw3D] Failed to save: " and
// the path on the standard error stream, when the file cannot be created or
// written (the partial file is then removed).
// Instances: unsigned char, long.
template <class T>
bool ImgSaveRaw3D(T const* vol, int w, int h, int d, CCube<int> const& box, wchar_t const* path);

// Reads the clipped box of vol from path, starting offset bytes into the
// file; bytes after the box's voxels are ignored, and voxels outside the box
// are untouched. Fails with "[ImgReadRaw3D] Failed to open: " when the file
// cannot be opened, and with "[ImgReadRaw3D] File length error: " when the
// offset is negative or the file is shorter than offset plus the box's
// voxels (the buffer then untouched) or a read comes up short.
// Instance: unsigned char.
template <class T>
bool ImgReadRaw3D(T* vol, int w, int h, int d, CCube<int> const& box, wchar_t const* path, int offset);

} // namespace VOQ
