// Fuzz target: ImgReadRaw3D.
//
// The first five bytes choose the box (left, top, front and an extent code)
// and the offset into the file; the reader then takes the whole input as the
// file. It succeeds exactly when the file holds offset plus the box's voxels,
// copies those bytes into the box in file order, and never touches a voxel
// outside the box (nor any voxel when it fails).
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "voq/volume/ImgRaw3D.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    const int n = 8;
    const int left = data[0] % 10 - 1, top = data[1] % 10 - 1, front = data[2] % 10 - 1;
    const int ext = data[3] % 8;
    const int offset = static_cast<int>(data[4]) - 8; // negative offsets included
    const VOQ::CCube<int> box(left, top, front, left + ext + 1, top + (ext * 3) % 8 + 1,
                              front + (ext * 5) % 8);
    const VOQ::CCube<int> c = VOQ::CCube<int>(0, 0, 0, n, n, n) & box;

    const std::wstring path = fuzz::InputFile("raw3d", data, size);
    std::vector<unsigned char> vol(n * n * n, 0xA5);
    const bool ok = VOQ::ImgReadRaw3D<unsigned char>(vol.data(), n, n, n, box, path.c_str(), offset);

    const int cols = c.right - c.left, rows = c.bottom - c.top, slices = c.back - c.front;
    const long long count =
        (cols > 0 && rows > 0 && slices > 0) ? static_cast<long long>(cols) * rows * slices : 0;
    FUZZ_CHECK(ok == (offset >= 0 && offset + count <= static_cast<long long>(size)));
    size_t at = ok ? static_cast<size_t>(offset) : 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const unsigned char v = vol[(z * n + y) * n + x];
                if (ok && count > 0 && c.PtIn(x, y, z))
                    FUZZ_CHECK(v == data[at++]);
                else
                    FUZZ_CHECK(v == 0xA5);
            }
    return 0;
}
