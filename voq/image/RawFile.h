// Headerless image files: raw pixel regions and text matrices.
//
// Raw file: the pixels of a region, the top row first, each row from its left
// edge to its right edge, elements in their in-memory little-endian form. A
// reader may skip leading bytes (its offset) and ignores bytes after the data.
//
// Text matrix: one image row per line (line feed; a carriage return is white
// space), the row's values left to right separated by white space. Written
// with every value followed by one blank, in the stream's default float
// format ("." as the decimal point, at most six significant digits).
//
// The buffer functions take the pixels with their width (also the row stride)
// and height and a region, clipped to (0, 0, width, height) first; a clipped
// region with a width or height not above 0 holds no pixel (the writers then
// create an empty file, the reader changes nothing).
//
// Messages go to the standard error stream, followed by the path and a line
// end where they name a file.
#pragma once

#include <vector>

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Fills the clipped region of data from the file, starting offset bytes into
// it; pixels outside the region stay. Fails with "[ImgReadRaw] Failed to
// open: ", or with "[ImgReadRaw] File length error: " when the offset is
// negative, the file is shorter than offset plus the region's bytes (the
// buffer then untouched) or a read comes up short.
// Instances: char, unsigned char, short, unsigned short, int, unsigned int,
// float, double.
template <class T>
bool ImgReadRaw(T* data, int width, int height, const CRect<int>& region, const wchar_t* path, int offset);

// Writes the clipped region. Fails with "[ImgSaveRaw] Failed to save: " when
// the file cannot be created or written (a partial file is removed).
// Same instances as ImgReadRaw.
template <class T>
bool ImgSaveRaw(const T* data, int width, int height, const CRect<int>& region, const wchar_t* path);

// Writes the clipped region as a text matrix, each value in the shortest
// text that ImgReadASCII reads back as the same value. Fails with
// "[ImgSaveASCII] Failed to save: " as ImgSaveRaw does. Instance: float.
template <class T>
bool ImgSaveASCII(const T* data, int width, int height, const CRect<int>& region, const wchar_t* path);

// Reads a text matrix: the values row after row into *values, the values per
// line into *width and the lines into *height. The first value starts at the
// file's first decimal digit, together with a sign and/or point directly
// ahead of it (so "-1.5" and ".5" read as written), unless a word before it
// is a whole infinity or NaN ("inf", "-inf", "nan", "infinity", any letter
// case) that begins its line and is followed on it only by tokens that
// begin a number, which is then the first value; other text before the
// first value, such as a heading line ("NaN marks missing pixels"), is
// skipped. So whatever ImgSaveASCII writes reads
// back value for value. Each further run of non-white-space characters is
// one value, converted as strtod does (a token of letters gives 0). Lines of
// white space only are not counted. A line whose count differs from the first
// line's gives "[ImgReadASCII] Line N has different number of elements from
// previous lines.\n"; a file without values "[ImgReadASCII] No data
// detected.\n"; an unopenable file "[ImgReadASCII] Failed to open: ". On
// failure the vector is empty and both sizes 0. Instance: float.
template <class T> bool ImgReadASCII(const wchar_t* path, std::vector<T>* values, int* width, int* height);

} // namespace VOQ
