// CImg3D<T>: the volume, a stack of equally sized slices of one element type:
// an SImgHeader followed by the voxels in one contiguous vector. Voxel
// (x, y, z) is element (z * Height() + y) * Width() + x.
//
// Instances: char, unsigned char, short, float.
//
// Header in each state (header size 48 always):
//   default         element size 1, sizes 0, data size 0, spacings 1.0;
//   sized           element size sizeof(T), the sizes, data size
//                   sizeof(T) * width * height * depth, spacings unchanged;
//   after Free      element size sizeof(T), sizes 0, spacings reset to 1.0.
// Spacings change only through the setters, copying, assignment, Swap with
// another volume, Open of a file with a 48-byte header, and Free.
//
// Sizing checks in 64 bits before anything changes: a negative size throws
// std::length_error, a voxel count beyond INT_MAX std::bad_alloc; a failed
// allocation lets std::bad_alloc pass. Header and voxels then stay as they
// were (a failed refill may leave no voxels).
#pragma once

#include <cstdint>
#include <vector>

#include "voq/foundation/Records.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T> class CImg3D {
public:
    CImg3D();
    CImg3D(const CImg3D& vol);
    // As Alloc with these sizes (zero voxels), or with the value.
    CImg3D(int width, int height, int depth);
    CImg3D(int width, int height, int depth, T value);

    CImg3D& operator=(const CImg3D& vol);

    // Flat index; no bounds test.
    const T& operator[](int i) const { return m_data[static_cast<size_t>(i)]; }
    T& operator[](int i) { return m_data[static_cast<size_t>(i)]; }

    // First voxel, or null when the volume holds no voxels.
    const T* Ptr() const { return m_data.empty() ? nullptr : m_data.data(); }
    T* Ptr() { return m_data.empty() ? nullptr : m_data.data(); }

    bool IsEmpty() const { return m_data.empty(); }
    int Width() const { return m_header.width; }
    int Height() const { return m_header.height; }
    int Depth() const { return m_header.depth; }
    // Formed in 64 bits: an empty volume's slice may pass INT_MAX.
    int Volume() const
    {
        return static_cast<int>(static_cast<int64_t>(m_header.width) * m_header.height * m_header.depth);
    }
    CSize3D<int> Size() const { return CSize3D<int>(m_header.width, m_header.height, m_header.depth); }

    double XSpacing() const { return m_header.xSpacing; }
    double YSpacing() const { return m_header.ySpacing; }
    double ZSpacing() const { return m_header.zSpacing; }
    void SetXSpacing(double s) { m_header.xSpacing = s; }
    void SetYSpacing(double s) { m_header.ySpacing = s; }
    void SetZSpacing(double s) { m_header.zSpacing = s; }

    // The header as it stands.
    const SImgHeader& Header() const { return m_header; }

    // Resizes keeping the flat voxel sequence (zeros appended or tail cut).
    void Alloc(int width, int height, int depth);
    // Every voxel becomes the value.
    void Alloc(int width, int height, int depth, T value);

    // Element size sizeof(T), sizes 0, spacings 1.0; storage released.
    void Free();

    // Exchanges whole headers and voxel storages in constant time.
    void Swap(CImg3D& vol);
    // When v holds exactly width * height * depth elements (sizes
    // non-negative), the header is set as by Alloc and the voxels and v
    // exchange contents; otherwise nothing happens.
    void Swap(std::vector<T>& v, int width, int height, int depth);

    // Appends a slice of width x height values (the caller passes exactly
    // that many): the flat sequence is resized to (depth + 1) * width *
    // height, the header takes the slice's width and height and depth + 1,
    // and the slice is copied to the end. A slice of another size re-cuts the
    // voxels already stored. Size refusals as for Alloc.
    void AddXYImg(const T* slice, int width, int height);

    // The volume becomes a and b side by side along axis (0 or less x, 1 y,
    // 2 or more z). False, with the volume unchanged, when a or b is empty or
    // the sizes across the axis differ; false after
    // "[CImg3D::Join] Insufficient memory.\n" when the result cannot be
    // allocated. Spacings stay. a and b must not be this volume.
    bool Join(const CImg3D& a, const CImg3D& b, int axis);

    // Zr3 image file (see Zr3File.h): Open leaves the volume unchanged on
    // failure; both report failures on the standard error stream.
    bool Open(const wchar_t* path);
    bool Save(const wchar_t* path) const;

private:
    void SetSized(int width, int height, int depth);

    SImgHeader m_header;
    std::vector<T> m_data;
};

} // namespace VOQ
