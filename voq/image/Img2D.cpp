/*
 * Implements CImg2D's construction, sizing, release and exchange, and instantiates it for eight
 * element types. Each sizing path first checks the count through CheckedPixelCount, then changes
 * the vector, and only then rewrites the header through SetSized. A refused or failed size
 * therefore leaves the old header in place.
 */
#include "voq/image/Img2D.h"

#include <utility>

#include "voq/image/detail/ImgSize.h"

namespace VOQ {

template <class T> CImg2D<T>::CImg2D() = default;

template <class T> CImg2D<T>::CImg2D(const CImg2D& img) : m_header(img.m_header), m_data(img.m_data) {}

template <class T> CImg2D<T>::CImg2D(int width, int height) { Alloc(width, height); }

template <class T> CImg2D<T>::CImg2D(int width, int height, T value) { Alloc(width, height, value); }

template <class T> CImg2D<T>& CImg2D<T>::operator=(const CImg2D& img)
{
    if (this != &img) {
        m_data = img.m_data;
        m_header = img.m_header;
    }
    return *this;
}

template <class T> void CImg2D<T>::SetSized(int width, int height)
{
    m_header.headerSize = SImgHeader::kBytes;
    m_header.elemSize = static_cast<int32_t>(sizeof(T));
    m_header.width = width;
    m_header.height = height;
    m_header.depth = 1;
    // The byte count is formed from a 64-bit pixel count and stored through DataSizeField, so
    // width * height cannot wrap in int on the way.
    m_header.dataSize = detail::DataSizeField(sizeof(T), static_cast<int64_t>(width) * height);
}

template <class T> void CImg2D<T>::Alloc(int width, int height)
{
    // CheckedPixelCount throws before anything changes, and SetSized runs only after resize
    // succeeds, so header and pixels never disagree after a throw.
    const int n = detail::CheckedPixelCount(width, height);
    m_data.resize(static_cast<size_t>(n), T(0));
    SetSized(width, height);
}

template <class T> void CImg2D<T>::Alloc(int width, int height, T value)
{
    const int n = detail::CheckedPixelCount(width, height);
    m_data.assign(static_cast<size_t>(n), value);
    SetSized(width, height);
}

template <class T> void CImg2D<T>::Free()
{
    // Swapping with an empty vector releases the capacity, which clear is not required to do.
    std::vector<T>().swap(m_data);
    m_header.headerSize = SImgHeader::kBytes;
    m_header.elemSize = static_cast<int32_t>(sizeof(T));
    m_header.width = 0;
    m_header.height = 0;
    m_header.depth = 0;
    m_header.dataSize = 0;
}

template <class T> void CImg2D<T>::Swap(CImg2D& img)
{
    std::swap(m_header, img.m_header);
    m_data.swap(img.m_data);
}

template <class T> void CImg2D<T>::Swap(std::vector<T>& v, int width, int height)
{
    // Unlike Alloc, this refuses silently instead of throwing: for 3 x 4, v must hold exactly 12
    // elements.
    if (width < 0 || height < 0) return;
    const int64_t n = static_cast<int64_t>(width) * height;
    if (n > INT_MAX || static_cast<uint64_t>(n) != v.size()) return;
    m_data.swap(v);
    SetSized(width, height);
}

// Explicit instantiations for the eight element types the header lists.
template class CImg2D<char>;
template class CImg2D<unsigned char>;
template class CImg2D<short>;
template class CImg2D<unsigned short>;
template class CImg2D<int>;
template class CImg2D<unsigned int>;
template class CImg2D<float>;
template class CImg2D<double>;

} // namespace VOQ
