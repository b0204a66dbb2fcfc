// CImg2D<T>: the plain 2D raster of one element type, an SImgHeader followed
// by the pixels in one contiguous vector, row after row (pixel (x, y) is
// element y * Width() + x, row 0 on top, no gaps between rows).
//
// Instances: char, unsigned char, short, unsigned short, int, unsigned int,
// float, double.
//
// Header in each state (header size 48 always):
//   default         element size 1, width, height, depth 0, data size 0,
//                   spacings 1.0, no pixels;
//   sized           element size sizeof(T), the sizes, depth 1, data size
//                   sizeof(T) * width * height, spacings unchanged;
//   after Free      element size sizeof(T), sizes 0, spacings unchanged.
// Emptiness belongs to the pixel vector alone: an image of width 5 and height
// 0 records both sizes and is empty.
//
// Sizing checks the sizes in 64 bits before anything changes: a negative
// width or height throws std::length_error, a pixel count beyond INT_MAX
// throws std::bad_alloc, and a failed allocation lets std::bad_alloc pass.
// In each case header and pixels stay as they were (a failed refill may leave
// no pixels). The data size field is 32 bits wide; an image of more bytes can
// be held in memory but not saved.
#pragma once

#include <vector>

#include "voq/foundation/Records.h"
#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

template <class T> class CImg2D {
public:
    // Default state.
    CImg2D();
    // Copies header (all nine fields) and pixels.
    CImg2D(const CImg2D& img);
    // width * height zero pixels (nothing allocated when the product is 0).
    CImg2D(int width, int height);
    // width * height pixels of the value.
    CImg2D(int width, int height, T value);

    // Self-assignment changes nothing; otherwise header and pixels copied.
    CImg2D& operator=(const CImg2D& img);

    // Flat index y * Width() + x; no bounds test.
    const T& operator[](int i) const { return m_data[static_cast<size_t>(i)]; }
    T& operator[](int i) { return m_data[static_cast<size_t>(i)]; }

    // First pixel, or null when the image holds no pixels.
    const T* Ptr() const { return m_data.empty() ? nullptr : m_data.data(); }
    T* Ptr() { return m_data.empty() ? nullptr : m_data.data(); }

    bool IsEmpty() const { return m_data.empty(); }
    int Width() const { return m_header.width; }
    int Height() const { return m_header.height; }
    int Area() const { return m_header.width * m_header.height; }
    CSize2D<int> Size() const { return CSize2D<int>(m_header.width, m_header.height); }

    // The header as it stands (sizes, element size, spacings).
    const SImgHeader& Header() const { return m_header; }

    // Resizes keeping the flat pixel sequence: zeros are appended or the tail
    // is cut (storage kept). Pixels keep their flat index, not their (x, y).
    void Alloc(int width, int height);
    // Every pixel becomes the value.
    void Alloc(int width, int height, T value);
    void Alloc(const CSize2D<int>& size) { Alloc(size.cx, size.cy); }
    void Alloc(const CSize2D<int>& size, T value) { Alloc(size.cx, size.cy, value); }

    // Element size sizeof(T), sizes 0 (spacings kept); storage released.
    void Free();

    // Exchanges headers and pixel storages in constant time.
    void Swap(CImg2D& img);
    // When v holds exactly width * height elements (both sizes non-negative),
    // the header is set as by Alloc and the image's pixels and v exchange
    // contents; otherwise nothing happens.
    void Swap(std::vector<T>& v, int width, int height);

    // Zr3 image file: reads the file into the image (left unchanged on
    // failure) and writes the header and pixels. Both report failures on the
    // standard error stream and return false.
    bool Open(const wchar_t* path);
    bool Save(const wchar_t* path) const;

private:
    void SetSized(int width, int height);

    SImgHeader m_header;
    std::vector<T> m_data;
};

} // namespace VOQ
