/*
 * Implements CImg3D's sizing, release, exchange, slice appending and the joining of two volumes,
 * instantiated for char, unsigned char, short and float. Sizing follows one order:
 * CheckedPixelCount validates the voxel count, the vector changes, and only then SetSized rewrites
 * the header, so a throw leaves the header as it was. AddXYImg and Join build on that sizing and
 * then copy voxels into the resized flat sequence.
 */
#include "voq/image/Img3D.h"

#include <algorithm>
#include <iostream>
#include <new>
#include <stdexcept>
#include <utility>

#include "voq/geometry3d/Cube.h"
#include "voq/image/detail/ImgSize.h"
#include "voq/volume/ImgCopy3D.h"

namespace VOQ {

template <class T> CImg3D<T>::CImg3D() = default;

template <class T> CImg3D<T>::CImg3D(const CImg3D& vol) : m_header(vol.m_header), m_data(vol.m_data) {}

template <class T> CImg3D<T>::CImg3D(int width, int height, int depth) { Alloc(width, height, depth); }

template <class T> CImg3D<T>::CImg3D(int width, int height, int depth, T value)
{
    Alloc(width, height, depth, value);
}

template <class T> CImg3D<T>& CImg3D<T>::operator=(const CImg3D& vol)
{
    if (this != &vol) {
        m_data = vol.m_data;
        m_header = vol.m_header;
    }
    return *this;
}

template <class T> void CImg3D<T>::SetSized(int width, int height, int depth)
{
    m_header.headerSize = SImgHeader::kBytes;
    m_header.elemSize = static_cast<int32_t>(sizeof(T));
    m_header.width = width;
    m_header.height = height;
    m_header.depth = depth;
    // The three-factor product is formed in 64 bits, so the data size is computed without int
    // overflow.
    m_header.dataSize = detail::DataSizeField(sizeof(T), static_cast<int64_t>(width) * height * depth);
}

template <class T> void CImg3D<T>::Alloc(int width, int height, int depth)
{
    const int n = detail::CheckedPixelCount(width, height, depth);
    m_data.resize(static_cast<size_t>(n), T(0));
    SetSized(width, height, depth);
}

template <class T> void CImg3D<T>::Alloc(int width, int height, int depth, T value)
{
    const int n = detail::CheckedPixelCount(width, height, depth);
    m_data.assign(static_cast<size_t>(n), value);
    SetSized(width, height, depth);
}

template <class T> void CImg3D<T>::Free()
{
    std::vector<T>().swap(m_data);
    // The whole header is reset, spacings included, unlike CImg2D::Free, which keeps them.
    m_header = SImgHeader();
    m_header.elemSize = static_cast<int32_t>(sizeof(T));
}

template <class T> void CImg3D<T>::Swap(CImg3D& vol)
{
    std::swap(m_header, vol.m_header);
    m_data.swap(vol.m_data);
}

template <class T> void CImg3D<T>::Swap(std::vector<T>& v, int width, int height, int depth)
{
    if (width < 0 || height < 0 || depth < 0) return;
    // A negative count from PixelCountOrMinus1 is refused like a size mismatch, so v and the
    // volume both stay unchanged.
    const int64_t n = detail::PixelCountOrMinus1(width, height, depth);
    if (n < 0 || static_cast<uint64_t>(n) != v.size()) return;
    m_data.swap(v);
    SetSized(width, height, depth);
}

template <class T> void CImg3D<T>::AddXYImg(const T* slice, int width, int height)
{
    // A default header has depth 0, and the guard keeps any negative depth from being counted as
    // slices.
    const int d = m_header.depth > 0 ? m_header.depth : 0;
    const int m = detail::CheckedPixelCount(width, height);
    // Example: a 4 x 3 x 2 volume (24 voxels) plus a 4 x 3 slice gives m 12 and n 36, and the
    // slice lands in elements 24 to 35.
    const int n = detail::CheckedPixelCount(width, height, d + 1);
    m_data.resize(static_cast<size_t>(n), T(0));
    SetSized(width, height, d + 1);
    // With m 0 nothing is copied, so slice is not read at all.
    if (m > 0) std::copy(slice, slice + m, m_data.begin() + static_cast<int64_t>(d) * m);
}

template <class T> bool CImg3D<T>::Join(const CImg3D& a, const CImg3D& b, int axis)
{
    if (a.IsEmpty() || b.IsEmpty()) return false;
    const int wa = a.Width(), ha = a.Height(), da = a.Depth();
    const int wb = b.Width(), hb = b.Height(), db = b.Depth();
    // Extents summed in 64 bits: two valid extents can pass INT_MAX.
    int64_t w = wa, h = ha, d = da;
    int bx = 0, by = 0, bz = 0;
    // Axis 0 or less joins along x, 1 along y, anything larger along z, and the other two sizes
    // must match. Example: 10 x 20 x 5 and 10 x 20 x 3 along z give 10 x 20 x 8, with b starting
    // at z = 5.
    if (axis <= 0) {
        if (ha != hb || da != db) return false;
        w += wb;
        bx = wa;
    } else if (axis == 1) {
        if (wa != wb || da != db) return false;
        h += hb;
        by = ha;
    } else {
        if (wa != wb || ha != hb) return false;
        d += db;
        bz = da;
    }
    try {
        // An extent past INT_MAX is turned into bad_alloc, so it takes the same report and false
        // return as a failed allocation.
        if (w > INT_MAX || h > INT_MAX || d > INT_MAX) throw std::bad_alloc();
        Alloc(static_cast<int>(w), static_cast<int>(h), static_cast<int>(d));
    } catch (const std::bad_alloc&) {
        std::cerr << "[CImg3D::Join] Insufficient memory.\n";
        return false;
    } catch (const std::length_error&) {
        std::cerr << "[CImg3D::Join] Insufficient memory.\n";
        return false;
    }
    // The two copies tile the whole result, so every voxel Alloc kept from the old flat sequence
    // is overwritten; Alloc leaves the spacings as they were.
    CCube<int> from, to;
    from.SetCube(0, 0, 0, wa, ha, da);
    to.SetCube(0, 0, 0, wa, ha, da);
    ImgCopy3D<T, T>(a.Ptr(), wa, ha, da, from, Ptr(), Width(), Height(), Depth(), to);
    from.SetCube(0, 0, 0, wb, hb, db);
    to.SetCube(bx, by, bz, bx + wb, by + hb, bz + db);
    ImgCopy3D<T, T>(b.Ptr(), wb, hb, db, from, Ptr(), Width(), Height(), Depth(), to);
    return true;
}

// Explicit instantiations for the four element types the header lists.
template class CImg3D<char>;
template class CImg3D<unsigned char>;
template class CImg3D<short>;
template class CImg3D<float>;

} // namespace VOQ
