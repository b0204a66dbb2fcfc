#include "voq/image/Zr3File.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <new>
#include <stdexcept>
#include <vector>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/Records.h"
#include "voq/image/Img2D.h"
#include "voq/image/Img3D.h"
#include "voq/image/detail/ImgSize.h"

namespace VOQ {

// Pixels go between memory and file as one block in their in-memory form,
// which is the file's little-endian form only on a little-endian host.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "Zr3 pixel blocks assume a little-endian host");

namespace {

void Report(const char* who, const char* what, const wchar_t* path)
{
    OutWchar(std::cerr << who << ' ' << what, path) << '\n';
    std::cerr.flush();
}

// Reads a Zr3 file whose element size must be sizeof(T) and whose data must
// be w * h (* d when checkDepth) elements. On success the file's header and
// pixels are in *hdr and *pixels; on failure they are untouched and the
// reason has been reported under who.
template <class T>
bool ReadZr3(const wchar_t* path, bool volume, const char* who, SImgHeader* hdr, std::vector<T>* pixels)
{
    std::ifstream is;
    if (!OpenFileStream(is, path, std::ios::binary)) {
        Report(who, "Failed to open: ", path);
        return false;
    }
    is.seekg(0, std::ios::end);
    const std::streamoff length = is.tellg();
    is.seekg(0, std::ios::beg);
    SImgHeader h; // a file shorter than a header keeps the defaults and fails the length test
    if (length < 0 || !is) {
        Report(who, "Failed to open: ", path);
        return false;
    }
    h.Read(is);
    if (static_cast<uint64_t>(h.headerSize) + h.dataSize != static_cast<uint64_t>(length)) {
        Report(who, "File length error: ", path);
        return false;
    }
    bool ok = h.elemSize == static_cast<int32_t>(sizeof(T)) && h.headerSize >= SImgHeader::kBytes &&
              h.width >= 0 && h.height >= 0 && h.depth >= 0;
    if (ok) {
        // Each factor is below 2^31, so the count stays exact until it is
        // known to exceed the 32-bit data size. A volume of depth 0 holds no
        // voxels, however wide its slice.
        uint64_t count = static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height);
        if (volume && h.depth == 0)
            count = 0;
        else if (volume && count <= UINT32_MAX)
            count *= static_cast<uint64_t>(h.depth);
        ok = count <= UINT32_MAX && count * sizeof(T) == h.dataSize;
    }
    if (!ok) {
        Report(who, "Image data error: ", path);
        return false;
    }
    std::vector<T> data;
    try {
        const int n = detail::CheckedPixelCount(h.width, h.height, volume ? h.depth : 1);
        data.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        std::cerr << who << " Insufficient memory.\n";
        std::cerr.flush();
        return false;
    } catch (const std::length_error&) {
        std::cerr << who << " Insufficient memory.\n";
        std::cerr.flush();
        return false;
    }
    is.seekg(static_cast<std::streamoff>(h.headerSize), std::ios::beg);
    is.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(h.dataSize));
    if (!is || is.gcount() != static_cast<std::streamsize>(h.dataSize)) {
        // The file changed under us since its length was measured.
        Report(who, "File length error: ", path);
        return false;
    }
    *hdr = h;
    pixels->swap(data);
    return true;
}

// Writes a header and one block of pixels.
bool WriteZr3(const wchar_t* path, const char* who, const SImgHeader& h, const void* data, uint64_t bytes)
{
    if (bytes > UINT32_MAX) {
        // The data size field cannot describe the pixels.
        Report(who, "Failed to save: ", path);
        return false;
    }
    COutFile os;
    if (!OpenFileStream(os, path, std::ios::binary)) {
        Report(who, "Failed to save: ", path);
        return false;
    }
    h.Write(os);
    if (bytes > 0) os.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
    return FinishFileWrite(os, path, who);
}

} // namespace

template <class T> bool CImg2D<T>::Open(const wchar_t* path)
{
    SImgHeader h;
    std::vector<T> data;
    if (!ReadZr3<T>(path, false, "[CImg2D::Open]", &h, &data)) return false;
    m_data.swap(data);
    if (h.headerSize == SImgHeader::kBytes)
        m_header = h;
    else
        SetSized(h.width, h.height);
    return true;
}

template <class T> bool CImg2D<T>::Save(const wchar_t* path) const
{
    if (m_data.empty()) return false;
    return WriteZr3(path, "[CImg2D::Save]", m_header, m_data.data(),
                    static_cast<uint64_t>(m_data.size()) * sizeof(T));
}

template <class T> bool CImg3D<T>::Open(const wchar_t* path)
{
    SImgHeader h;
    std::vector<T> data;
    if (!ReadZr3<T>(path, true, "[CImg3D::Open]", &h, &data)) return false;
    m_data.swap(data);
    if (h.headerSize == SImgHeader::kBytes)
        m_header = h;
    else
        SetSized(h.width, h.height, h.depth);
    return true;
}

template <class T> bool CImg3D<T>::Save(const wchar_t* path) const
{
    if (m_data.empty()) return false;
    return WriteZr3(path, "[CImg3D::Save]", m_header, m_data.data(),
                    static_cast<uint64_t>(m_data.size()) * sizeof(T));
}

template <class T>
bool ImgSaveZr3(const T* data, int width, int height, const CRect<int>& region, const wchar_t* path)
{
    const CRect<int> r = CRect<int>(0, 0, width, height) & region;
    const bool empty = r.right <= r.left || r.bottom <= r.top;
    const int cw = empty ? 0 : r.right - r.left;
    const int ch = empty ? 0 : r.bottom - r.top;
    const uint64_t bytes = static_cast<uint64_t>(cw) * static_cast<uint64_t>(ch) * sizeof(T);
    if (bytes > UINT32_MAX) {
        Report("[ImgSaveZr3]", "Failed to save: ", path);
        return false;
    }
    SImgHeader h;
    h.headerSize = SImgHeader::kBytes;
    h.elemSize = static_cast<int32_t>(sizeof(T));
    h.width = cw;
    h.height = ch;
    h.depth = 1;
    h.dataSize = static_cast<uint32_t>(bytes);

    COutFile os;
    if (!OpenFileStream(os, path, std::ios::binary)) {
        Report("[ImgSaveZr3]", "Failed to save: ", path);
        return false;
    }
    h.Write(os);
    if (bytes > 0) {
        const T* first = data + static_cast<int64_t>(r.top) * width + r.left;
        if (cw == width) {
            // Whole rows lie back to back.
            os.write(reinterpret_cast<const char*>(first), static_cast<std::streamsize>(bytes));
        } else {
            const std::streamsize rowBytes = static_cast<std::streamsize>(cw) * sizeof(T);
            for (int y = 0; y < ch && os; ++y)
                os.write(reinterpret_cast<const char*>(first + static_cast<int64_t>(y) * width), rowBytes);
        }
    }
    return FinishFileWrite(os, path, "[ImgSaveZr3]");
}

#define VOQ_ZR3_2D(T)                                                                                        \
    template bool CImg2D<T>::Open(const wchar_t*);                                                           \
    template bool CImg2D<T>::Save(const wchar_t*) const;                                                     \
    template bool ImgSaveZr3<T>(const T*, int, int, const CRect<int>&, const wchar_t*);
VOQ_ZR3_2D(char)
VOQ_ZR3_2D(unsigned char)
VOQ_ZR3_2D(short)
VOQ_ZR3_2D(unsigned short)
VOQ_ZR3_2D(int)
VOQ_ZR3_2D(unsigned int)
VOQ_ZR3_2D(float)
VOQ_ZR3_2D(double)
#undef VOQ_ZR3_2D

#define VOQ_ZR3_3D(T)                                                                                        \
    template bool CImg3D<T>::Open(const wchar_t*);                                                           \
    template bool CImg3D<T>::Save(const wchar_t*) const;
VOQ_ZR3_3D(char)
VOQ_ZR3_3D(unsigned char)
VOQ_ZR3_3D(short)
VOQ_ZR3_3D(float)
#undef VOQ_ZR3_3D

} // namespace VOQ
