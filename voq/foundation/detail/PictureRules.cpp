/*
 * Checks and decodes run-length coded BMP rows and checks TGA and GIF header fields, reading the
 * file through a caller's PictureReadAt callback. CRunBytes serves the BMP run bytes from a
 * 4096-byte window that it refills on demand. BmpRunsHeader fills an SBmpRuns that BmpRunsDecode
 * then consumes, while BmpRunsInside replays the same run codes against the width and height
 * alone. TgaColourMap and GifColourTableBytes only inspect bytes the caller has already read.
 */
#include "voq/foundation/detail/PictureRules.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace VOQ {
namespace detail {

namespace {

// The bytes of a file from an offset on, read in pieces: a seek and a read
// for each byte is slow.
class CRunBytes {
public:
    CRunBytes(const PictureReadAt& read, uint64_t size, uint64_t at) : m_read(read), m_size(size), m_at(at) {}
    // The next byte; false when the file ends.
    bool Next(unsigned char* out)
    {
        // The window is refilled whenever m_at lies outside it, including the first call (both
        // bounds 0) and any position that Skip moved.
        if (m_at < m_bufAt || m_at >= m_bufEnd) {
            if (m_at >= m_size) return false;
            // At most one window is read and never past size, so the callback is not asked for
            // bytes beyond the file's end.
            const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof m_buf, m_size - m_at));
            if (!m_read(m_at, m_buf, n)) return false;
            m_bufAt = m_at;
            m_bufEnd = m_at + n;
        }
        *out = m_buf[m_at - m_bufAt];
        ++m_at;
        return true;
    }
    bool Pair(unsigned char* out) { return Next(out) && Next(out + 1); }
    // Skip only moves the position; a skip past the window or the file's end is noticed by the
    // next call to Next.
    void Skip(uint64_t n) { m_at += n; }

private:
    const PictureReadAt& m_read;
    uint64_t m_size, m_at;
    unsigned char m_buf[4096];
    uint64_t m_bufAt = 0, m_bufEnd = 0;
};

uint32_t Le16(const unsigned char* p) { return p[0] | uint32_t{p[1]} << 8; }
uint32_t Le32(const unsigned char* p) { return Le16(p) | Le16(p + 2) << 16; }

} // namespace

bool BmpRunsInside(const PictureReadAt& read, uint64_t size, uint64_t at, uint64_t w, uint64_t h,
                   bool fourBits)
{
    CRunBytes bytes(read, size, at);
    uint64_t x = 0, y = 0;
    unsigned char run[2];
    while (bytes.Pair(run)) {
        if (run[0] != 0) { // a run of one value
            // A repeated run only needs its row inside the picture; its x is not checked against w
            // because the reader clips such runs.
            if (y >= h) return false;
            x += run[0];
        } else if (run[1] == 0) { // end of row
            x = 0;
            ++y;
        } else if (run[1] == 1) { // end of picture
            return true;
        } else if (run[1] == 2) { // jump
            if (!bytes.Pair(run)) return true;
            x += run[0];
            y += run[1];
        } else { // pixels one by one, padded to 16 bits
            // Literal pixels must start on a row inside the picture and end by w; e.g. w = 10, x =
            // 8 and a count of 3 fail, since 8 + 3 > 10.
            if (y >= h || x + run[1] > w) return false;
            x += run[1];
            const uint64_t n = fourBits ? (run[1] + 1u) / 2 : run[1];
            // Pixel bytes are skipped rounded up to an even count: 5 pixels at 4 bits take 3
            // bytes, padded to 4.
            bytes.Skip(n + (n & 1));
        }
    }
    return true;
}

bool BmpRunsHeader(const PictureReadAt& read, uint64_t size, SBmpRuns* runs)
{
    unsigned char h[54];
    if (size < sizeof h || !read(0, h, sizeof h) || h[0] != 'B' || h[1] != 'M') return false;
    const uint32_t dib = Le32(h + 14), bits = Le16(h + 28), coding = Le32(h + 30), colours = Le32(h + 46);
    // Only compression 1 with 8 bits or compression 2 with 4 bits passes, with an info header of
    // 40 to 124 bytes.
    if (dib < 40 || dib > 124 || !((coding == 1 && bits == 8) || (coding == 2 && bits == 4))) return false;
    const int64_t w = static_cast<int32_t>(Le32(h + 18)), ht = static_cast<int32_t>(Le32(h + 22));
    // INT32_MIN is refused because its negation would not fit; a negative height means the rows
    // are stored top first.
    if (w <= 0 || ht == 0 || ht == INT32_MIN) return false;
    runs->w = static_cast<uint64_t>(w);
    runs->h = static_cast<uint64_t>(ht < 0 ? -ht : ht);
    runs->topDown = ht < 0;
    runs->fourBits = coding == 2;
    runs->dataAt = Le32(h + 10);
    runs->paletteAt = 14 + uint64_t{dib};
    // A colour count of 0, or one above what the bit depth allows, means a full palette: 16
    // entries at 4 bits and 256 at 8.
    runs->colours = colours == 0 || colours > (1u << bits) ? 1u << bits : colours;
    return true;
}

void BmpRunsDecode(const PictureReadAt& read, uint64_t size, const SBmpRuns& runs, unsigned char* rgb)
{
    // Indices past the palette, or of entries the file lacks, are black.
    unsigned char palette[256][3] = {};
    for (uint32_t i = 0; i < runs.colours && i < 256; ++i) {
        unsigned char e[4];
        if (!read(runs.paletteAt + 4 * uint64_t{i}, e, 4)) break;
        palette[i][0] = e[2];
        palette[i][1] = e[1];
        palette[i][2] = e[0];
    }
    const uint64_t w = runs.w, h = runs.h;
    for (uint64_t i = 0; i < w * h; ++i) std::memcpy(rgb + 3 * i, palette[0], 3);
    uint64_t x = 0, y = 0; // y counts rows in file order
    auto put = [&](unsigned index) {
        if (x < w) {
            // Bottom-up files store the last picture row first, so file row y lands in picture row
            // h - 1 - y.
            const uint64_t row = runs.topDown ? y : h - 1 - y;
            std::memcpy(rgb + 3 * (row * w + x), palette[index], 3);
        }
        ++x;
    };
    CRunBytes bytes(read, size, runs.dataAt);
    unsigned char run[2];
    while (y < h && bytes.Pair(run)) {
        if (run[0] != 0) { // a run of one value (two alternating ones at 4 bits)
            // Only the pixels that fit before w are written, but x still advances by the full run.
            // At 4 bits the high nibble comes first: byte 0x12 gives 1, 2, 1, 2, and so on.
            const uint64_t n = std::min<uint64_t>(run[0], x < w ? w - x : 0);
            for (uint64_t i = 0; i < n; ++i)
                put(runs.fourBits ? (i & 1 ? run[1] & 15 : run[1] >> 4) : run[1]);
            x += run[0] - n;
        } else if (run[1] == 0) { // end of row
            x = 0;
            ++y;
        } else if (run[1] == 1) { // end of picture
            break;
        } else if (run[1] == 2) { // jump right and up
            if (!bytes.Pair(run)) break;
            x += run[0];
            y += run[1];
        } else { // pixels one by one, padded to 16 bits
            const unsigned n = run[1];
            const unsigned count = runs.fourBits ? (n + 1) / 2 : n;
            unsigned char b = 0;
            for (unsigned i = 0; i < count; ++i) {
                if (!bytes.Next(&b)) return;
                if (!runs.fourBits) {
                    put(b);
                } else {
                    put(b >> 4);
                    if (2 * i + 1 < n) put(b & 15);
                }
            }
            // Literal data is padded to an even byte count, so an odd count skips one more byte.
            if (count & 1) bytes.Skip(1);
        }
    }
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

// With bit 7 set, the table holds 2^(size + 1) entries of 3 bytes each; e.g. flags 0x82 give 3 <<
// 3 = 24 bytes.
uint64_t GifColourTableBytes(unsigned char flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; }

} // namespace detail
} // namespace VOQ
