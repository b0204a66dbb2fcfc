// The Zr3 image file: the 48-byte SImgHeader (little-endian, field by field)
// followed by the pixels, rows top to bottom, slices one after another, each
// element in its little-endian form. Writers put header size 48; readers
// honour any header size of at least 48 and take the data from that offset to
// the end of the file. Only the element size is recorded, not the type.
//
// CImg2D<T>::Open/Save and CImg3D<T>::Open/Save read and write whole images
// and volumes (see their headers); ImgSaveZr3 writes a region of a buffer.
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Writes the part of data (width x height elements, width the row stride)
// inside region, clipped to the buffer, with default spacings and depth 1.
// A region that misses the buffer writes a header of width and height 0 and
// no pixels. Returns false, after "[ImgSaveZr3] Failed to save: " and the
// path on the standard error stream, when the file cannot be created or
// written (the partial file is then removed) or the region's bytes exceed
// the 32-bit data size.
// Instances: char, unsigned char, short, unsigned short, int, unsigned int,
// float, double.
template <class T>
bool ImgSaveZr3(const T* data, int width, int height, const CRect<int>& region, const wchar_t* path);

} // namespace VOQ
