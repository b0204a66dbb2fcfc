// Rules on the bytes of picture files that the GUI library's readers trust
// without checking, shared by the checks that run before those readers see
// a file. Byte-level only: the callers read the headers and say what a
// broken rule means to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace VOQ {
namespace detail {

// The wxImage option in which the checked picture readers leave the reason
// they refused a file for. A caller that sets it (to anything) on the image
// before the reader's LoadFile gets the reason there alone, without the
// reader's log message.
constexpr const char* kPictureFaultOption = "VOQPictureFault";

// Decoded bytes that a picture file of this many bytes may plausibly make
// (the picture files' PlausiblePictureBytes).
constexpr uint64_t PictureBytesOfFile(uint64_t fileBytes) { return fileBytes * 2048 + (uint64_t{1} << 22); }

// n bytes of a file at offset at into dst; false when it holds fewer.
using PictureReadAt = std::function<bool(uint64_t at, unsigned char* dst, size_t n)>;

// Whether the run-length coded rows of a BMP file of size bytes (8 or 4
// bits a pixel, from offset at) write only inside its w x h pixels. The
// reader keeps runs of one repeated value inside the picture, but writes
// past its buffer on pixels given one by one past a row's end, and on any
// pixels of a row that a jump or an end of row leads past the last. Data
// that ends first is no fault: the reader stops there.
bool BmpRunsInside(const PictureReadAt& read, uint64_t size, uint64_t at, uint64_t w, uint64_t h,
                   bool fourBits);

// The layout of a BMP file whose rows are run-length coded.
struct SBmpRuns {
    uint64_t w = 0, h = 0;
    bool topDown = false; // rows from the top (a height below 0)
    bool fourBits = false;
    uint64_t dataAt = 0;    // where the runs begin
    uint64_t paletteAt = 0; // 4 bytes a colour, blue first
    uint32_t colours = 0;
};

// Whether a BMP file of size bytes has its rows run-length coded (8 or 4
// bits a pixel, behind a header of at least 40 bytes), then *runs.
bool BmpRunsHeader(const PictureReadAt& read, uint64_t size, SBmpRuns* runs);

// The pixels of such a file as w x h RGB triples, top row first, as other
// readers take them: a run's pixels past its row's end are dropped, an end
// of row goes to the next row's start, pixels no run gives have colour 0,
// and data that ends early or passes the last row ends the picture. The
// GUI library's reader instead writes a run that begins past a row's end
// (as encoders that code each row's padding write) at the next row's
// start, then takes the end of row that follows for that row's: rows go
// missing. rgb holds w x h x 3 bytes.
void BmpRunsDecode(const PictureReadAt& read, uint64_t size, const SBmpRuns& runs, unsigned char* rgb);

enum class ETgaColourMap {
    Sound,
    Missing, // a colour-mapped picture (types 1 and 9) without a map
    Unfit,   // a map or pixels the reader cannot take
};

// The colour-map rules of an 18-byte TGA header. The reader looks every
// pixel of a colour-mapped picture up in a map it only reads when the
// header announces one (a null pointer otherwise); it writes a map that
// starts past entry 0 past the map's end, indices wider than 8 bits past
// its buffers, and ends the program on pixels of 16 or 32 bits beside a
// map, of any type of picture.
ETgaColourMap TgaColourMap(const unsigned char* header);

// The bytes of the colour table that a GIF screen or frame descriptor's
// flags byte announces (0: none).
uint64_t GifColourTableBytes(unsigned char flags);

// Whether a GIF frame's starting code size is one the reader's decoder
// takes: its code tables hold codes of up to 12 bits and take the size as
// it comes, so one past 8 writes past them.
inline bool GifCodeSizeSound(unsigned char bits) { return bits >= 2 && bits <= 8; }

} // namespace detail
} // namespace VOQ
