/*
 * Writes and reads the voxels of one clipped box of a volume as raw data with no header. ClipBox
 * intersects the cube with the volume bounds and gives an all-zero box when nothing is left.
 * ForEachRun splits the box into the fewest runs that are contiguous in memory, in z, y, x order.
 * Writer and reader both stream exactly those runs, so the file is the box's voxels back to back.
 * The reader checks the file length against offset plus box bytes before it reads anything.
 */
#include "voq/volume/ImgRaw3D.h"

#include <cstdint>
#include <fstream>
#include <iostream>

#include "voq/foundation/FileStream.h"

namespace VOQ {

// The files hold the bytes of T as they sit in memory, so this assert keeps every build
// little-endian and the file layout fixed.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "raw voxels are written in their memory form");

namespace {

struct Box {
    int left = 0, top = 0, front = 0;
    int cols = 0, rows = 0, slices = 0; // all 0 when the box holds no voxel
};

// Example: cube (-2, 0, 0, 5, 3, 3) on a 4 x 3 x 3 volume clips to left 0, right 4, giving cols 4.
// Any extent of zero or less returns the all-zero Box.
Box ClipBox(int w, int h, int d, CCube<int> const& cube)
{
    const CCube<int> c = CCube<int>(0, 0, 0, w, h, d) & cube;
    Box b;
    if (c.right <= c.left || c.bottom <= c.top || c.back <= c.front) return b;
    b.left = c.left;
    b.top = c.top;
    b.front = c.front;
    b.cols = c.right - c.left;
    b.rows = c.bottom - c.top;
    b.slices = c.back - c.front;
    return b;
}

// Calls f(first element index, element count) for each contiguous run of the
// box in file order: one run for whole slices, one per slice for whole rows,
// one per row otherwise.
template <class F> bool ForEachRun(int w, int h, const Box& b, F f)
{
    const int64_t slice = static_cast<int64_t>(w) * h;
    // Only the all-zero box from ClipBox has cols 0, and it yields no run at all, so writing it
    // gives an empty file.
    if (b.cols == 0) return true;
    // Whole rows of whole slices are one block. With w 4, h 3, front 1 and slices 2, this is a
    // single call f(12, 24).
    if (b.cols == w && b.rows == h) return f(b.front * slice, static_cast<int64_t>(b.slices) * slice);
    for (int z = b.front; z < b.front + b.slices; ++z) {
        // slice is 64-bit, so the slice offset cannot overflow int even for large volumes.
        const int64_t base = z * slice + static_cast<int64_t>(b.top) * w + b.left;
        if (b.cols == w) {
            if (!f(base, static_cast<int64_t>(b.rows) * w)) return false;
        } else {
            for (int y = 0; y < b.rows; ++y)
                if (!f(base + static_cast<int64_t>(y) * w, b.cols)) return false;
        }
    }
    return true;
}

} // namespace

template <class T>
bool ImgSaveRaw3D(T const* vol, int w, int h, int d, CCube<int> const& box, wchar_t const* path)
{
    const Box b = ClipBox(w, h, d, box);
    COutFile os;
    if (!OpenFileStream(os, path, std::ios::binary)) {
        OutWchar(std::cerr << "[ImgSaveRaw3D] Failed to save: ", path) << '\n';
        return false;
    }
    // The lambda's false ends the walk at the first failed write. The stream keeps its failed
    // state, and FinishFileWrite receives that stream.
    ForEachRun(w, h, b, [&](int64_t at, int64_t n) {
        os.write(reinterpret_cast<const char*>(vol + at), static_cast<std::streamsize>(n * sizeof(T)));
        return static_cast<bool>(os);
    });
    return FinishFileWrite(os, path, "[ImgSaveRaw3D]");
}

template <class T>
bool ImgReadRaw3D(T* vol, int w, int h, int d, CCube<int> const& box, wchar_t const* path, int offset)
{
    const Box b = ClipBox(w, h, d, box);
    std::ifstream is;
    if (!OpenFileStream(is, path, std::ios::binary)) {
        OutWchar(std::cerr << "[ImgReadRaw3D] Failed to open: ", path) << '\n';
        return false;
    }
    is.seekg(0, std::ios::end);
    // The file length is found by seeking to the end. tellg gives -1 on failure, and the next
    // check rejects that.
    const int64_t length = static_cast<int64_t>(is.tellg());
    const int64_t bytes = static_cast<int64_t>(b.cols) * b.rows * b.slices * static_cast<int64_t>(sizeof(T));
    // Checking before any read leaves the buffer untouched on a short file. offset is widened to
    // 64 bits in the sum.
    if (offset < 0 || length < 0 || offset + bytes > length) {
        OutWchar(std::cerr << "[ImgReadRaw3D] File length error: ", path) << '\n';
        return false;
    }
    is.seekg(offset, std::ios::beg);
    const bool ok = ForEachRun(w, h, b, [&](int64_t at, int64_t n) {
        const std::streamsize want = static_cast<std::streamsize>(n * sizeof(T));
        is.read(reinterpret_cast<char*>(vol + at), want);
        // A short read stops the walk. Runs read before it stay written into vol.
        return is.gcount() == want;
    });
    if (!ok) {
        OutWchar(std::cerr << "[ImgReadRaw3D] File length error: ", path) << '\n';
        return false;
    }
    return true;
}

template bool ImgSaveRaw3D<unsigned char>(unsigned char const*, int, int, int, CCube<int> const&,
                                          wchar_t const*);
template bool ImgSaveRaw3D<long>(long const*, int, int, int, CCube<int> const&, wchar_t const*);
template bool ImgReadRaw3D<unsigned char>(unsigned char*, int, int, int, CCube<int> const&, wchar_t const*,
                                          int);

} // namespace VOQ
