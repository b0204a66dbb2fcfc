#include "voq/foundation/detail/PictureRules.h"

#include <algorithm>

namespace VOQ {
namespace detail {

bool BmpRunsInside(const PictureReadAt& read, uint64_t size, uint64_t at, uint64_t w, uint64_t h,
                   bool fourBits)
{
    // Read in pieces: a seek and a read for each pair of bytes is slow.
    unsigned char buf[4096];
    uint64_t bufAt = 0, bufEnd = 0;
    auto pair = [&](unsigned char* out) {
        if (at < bufAt || at + 2 > bufEnd) {
            if (at >= size) return false;
            const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, size - at));
            if (n < 2 || !read(at, buf, n)) return false;
            bufAt = at;
            bufEnd = at + n;
        }
        out[0] = buf[at - bufAt];
        out[1] = buf[at - bufAt + 1];
        at += 2;
        return true;
    };
    uint64_t x = 0, y = 0;
    unsigned char run[2];
    while (pair(run)) {
        if (run[0] != 0) { // a run of one value
            if (y >= h) return false;
            x += run[0];
        } else if (run[1] == 0) { // end of row
            x = 0;
            ++y;
        } else if (run[1] == 1) { // end of picture
            return true;
        } else if (run[1] == 2) { // jump
            if (!pair(run)) return true;
            x += run[0];
            y += run[1];
        } else { // pixels one by one, padded to 16 bits
            if (y >= h || x + run[1] > w) return false;
            x += run[1];
            const uint64_t bytes = fourBits ? (run[1] + 1u) / 2 : run[1];
            at += bytes + (bytes & 1);
        }
    }
    return true;
}

ETgaColourMap TgaColourMap(const unsigned char* h)
{
    const bool mapped = h[2] == 1 || h[2] == 9, hasMap = h[1] == 1;
    const uint32_t first = h[3] | uint32_t{h[4]} << 8, length = h[5] | uint32_t{h[6]} << 8;
    const unsigned bits = h[16];
    if (mapped && (!hasMap || length == 0)) return ETgaColourMap::Missing;
    if (hasMap && (first != 0 || (bits != 8 && bits != 24))) return ETgaColourMap::Unfit;
    if (mapped && bits != 8) return ETgaColourMap::Unfit;
    return ETgaColourMap::Sound;
}

uint64_t GifColourTableBytes(unsigned char flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; }

} // namespace detail
} // namespace VOQ
