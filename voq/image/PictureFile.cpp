// Checks of picture headers before the GUI library's readers see them. Each
// check follows what wxWidgets 3.2's reader of the kind reads and trusts;
// the fuzz target fuzz/picture.cpp finds what a reader still fails on.
#include "voq/image/PictureFile.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <tiffio.h>
#include <utility>
#include <vector>
// After <cstdio>: it declares its memory source beside FILE ones.
#include <jpeglib.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagiff.h>
#include <wx/imagjpeg.h>
#include <wx/imagpcx.h>
#include <wx/imagpng.h>
#include <wx/imagpnm.h>
#include <wx/imagtga.h>
#include <wx/imagtiff.h>
#include <wx/imagxpm.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stream.h>
#include <wx/wfstream.h>
#include <wx/xpmdecod.h>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/detail/PictureRules.h"

namespace VOQ {

namespace {

// Random access to the stream from the position it had, which it gets back
// at the end. Small reads are served from a window of the file read in one
// piece, so a check that walks a file by a few bytes at a time costs a read
// for many of them.
class CBytes {
public:
    explicit CBytes(wxInputStream& s) : m_s(s), m_from(&s), m_start(s.TellI())
    {
        const wxFileOffset len = m_start == wxInvalidOffset ? wxInvalidOffset : s.GetLength();
        m_size = len != wxInvalidOffset && len >= m_start ? static_cast<uint64_t>(len - m_start) : 0;
        // Past the buffer of a buffered stream, to the stream it buffers: its
        // buffer shrinks for good to what a read near the file's end got, and
        // the reader after the check would then get a byte or two a read.
        // Seeking the buffered stream back at the end drops what it held.
        while (auto* buffered = dynamic_cast<wxBufferedInputStream*>(m_from)) {
            wxInputStream* inner = buffered->GetFilterInputStream();
            if (inner == nullptr || !inner->IsSeekable()) break;
            m_from = inner;
        }
    }
    ~CBytes()
    {
        if (m_start != wxInvalidOffset) m_s.SeekI(m_start);
    }
    CBytes(const CBytes&) = delete;
    CBytes& operator=(const CBytes&) = delete;

    bool Ok() const { return m_start != wxInvalidOffset; }
    uint64_t Size() const { return m_size; }
    // n bytes at offset at; false when the file ends first.
    bool Read(uint64_t at, void* dst, size_t n)
    {
        if (at > m_size || n > m_size - at) return false;
        if (n == 0) return true;
        if (at >= m_windowAt && at - m_windowAt + n <= m_window.size()) {
            std::memcpy(dst, m_window.data() + (at - m_windowAt), n);
            return true;
        }
        if (n >= kWindow) return Fetch(at, dst, n);
        // The window grows from a few kilobytes, so a check that needs only
        // the header reads little more.
        const size_t size = static_cast<size_t>(std::min<uint64_t>(std::max(m_next, n), m_size - at));
        m_next = std::min(m_next * 2, kWindow);
        m_window.resize(size);
        if (!Fetch(at, m_window.data(), size)) {
            m_window.clear();
            return false;
        }
        m_windowAt = at;
        std::memcpy(dst, m_window.data(), n);
        return true;
    }
    wxFileOffset Start() const { return m_start; }

private:
    static constexpr size_t kWindow = size_t{1} << 16;

    bool Fetch(uint64_t at, void* dst, size_t n)
    {
        if (m_from->SeekI(m_start + static_cast<wxFileOffset>(at)) == wxInvalidOffset) return false;
        return m_from->Read(dst, n).LastRead() == n;
    }

    wxInputStream& m_s;
    wxInputStream* m_from; // where the bytes are read
    wxFileOffset m_start;
    uint64_t m_size = 0;
    std::vector<unsigned char> m_window;
    uint64_t m_windowAt = 0;
    size_t m_next = size_t{1} << 12;
};

uint32_t LE16(const unsigned char* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }
uint32_t LE32(const unsigned char* p) { return LE16(p) | LE16(p + 2) << 16; }
uint32_t BE16(const unsigned char* p) { return p[1] | static_cast<uint32_t>(p[0]) << 8; }
uint32_t BE32(const unsigned char* p) { return BE16(p + 2) | BE16(p) << 16; }

const char* const kTruncatedHeader = "Truncated picture header";
const char* const kHeaderError = "Picture header error";
const char* const kImplausible = "Picture size implausible for the file";
const char* const kTruncatedData = "Truncated picture data";
const char* const kDataError = "Picture data error";

// Empty when w × h pixels are at least one and plausible for the file.
std::string SizeFault(uint64_t w, uint64_t h, uint64_t fileBytes)
{
    if (w == 0 || h == 0) return kHeaderError;
    if (w > (1u << 30) || h > (1u << 30) || w * h * 4 > PlausiblePictureBytes(fileBytes)) return kImplausible;
    return {};
}

bool Starts(CBytes& b, const char* magic, size_t n)
{
    unsigned char head[16];
    return n <= sizeof head && b.Read(0, head, n) && std::memcmp(head, magic, n) == 0;
}

// ---------------------------------------------------------------- BMP

// Whether the run-length coded rows of a BMP file (8 or 4 bits a pixel,
// from offset at) write only inside its w × h pixels.
bool RunsInside(CBytes& b, uint64_t at, uint64_t w, uint64_t h, bool fourBits)
{
    const detail::PictureReadAt read = [&b](uint64_t from, unsigned char* dst, size_t n) {
        return b.Read(from, dst, n);
    };
    return detail::BmpRunsInside(read, b.Size(), at, w, h, fourBits);
}

// A run-length coded BMP read by our own decoder, which the GUI library's
// reader gets wrong (see BmpRunsDecode): 1 when read, 0 when not, -1 when
// the stream holds no such file. Its header must have passed BmpFault.
int ReadBmpRuns(wxInputStream& stream, wxImage* image)
{
    CBytes b(stream);
    const detail::PictureReadAt read = [&b](uint64_t from, unsigned char* dst, size_t n) {
        return b.Read(from, dst, n);
    };
    detail::SBmpRuns runs;
    if (!b.Ok() || !detail::BmpRunsHeader(read, b.Size(), &runs)) return -1;
    if (runs.w > 32767 || runs.h > 32767) return 0;
    wxImage decoded(static_cast<int>(runs.w), static_cast<int>(runs.h), false);
    if (!decoded.IsOk()) return 0;
    detail::BmpRunsDecode(read, b.Size(), runs, decoded.GetData());
    *image = decoded;
    return 1;
}

// A device-independent bitmap's header at offset at: in a BMP file after
// its 14-byte file header, in an icon at its entry's offset (then with the
// height of colour and mask rows together). dataAt is where the rows begin
// in a BMP file (0: they follow the header and the palette).
std::string DibFault(CBytes& b, uint64_t at, bool icon, uint64_t dataAt, uint64_t* pixels = nullptr)
{
    unsigned char h[40];
    if (!b.Read(at, h, 4)) return kTruncatedHeader;
    const uint32_t size = LE32(h);
    int64_t w, ht;
    uint32_t bpp, comp = 0, colours = 0;
    if (size == 12) {
        if (!b.Read(at, h, 12)) return kTruncatedHeader;
        w = LE16(h + 4);
        ht = LE16(h + 6);
        bpp = LE16(h + 10);
    } else if (size >= 40 && size <= 124) {
        if (!b.Read(at, h, 40)) return kTruncatedHeader;
        w = static_cast<int32_t>(LE32(h + 4));
        ht = static_cast<int32_t>(LE32(h + 8));
        bpp = LE16(h + 14);
        comp = LE32(h + 16);
        colours = LE32(h + 32);
    } else {
        return kHeaderError;
    }
    if (ht < 0) ht = -ht; // rows from the top
    if (icon) ht /= 2;
    if (w <= 0 || ht <= 0 || w > 32767 || ht > 32767) return kHeaderError;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return kHeaderError;
    const bool rle = comp == 1 || comp == 2;
    if (comp > 3 || (comp == 1 && bpp != 8) || (comp == 2 && bpp != 4) ||
        (comp == 3 && bpp != 16 && bpp != 32))
        return kHeaderError;
    if (bpp <= 8 && colours > (1u << bpp)) return kHeaderError;
    // Icons hold uncompressed rows only; the reader's failure on compressed
    // ones frees its colour map twice.
    if (icon && comp != 0) return kHeaderError;
    std::string fault = SizeFault(static_cast<uint64_t>(w), static_cast<uint64_t>(ht), b.Size());
    if (pixels) *pixels = static_cast<uint64_t>(w * ht);
    if (!fault.empty()) return fault;
    if (rle)
        return RunsInside(b, dataAt, static_cast<uint64_t>(w), static_cast<uint64_t>(ht), comp == 2)
                   ? std::string()
                   : kDataError;
    // Uncompressed rows, the last one perhaps without its padding.
    const uint64_t rowBytes = (static_cast<uint64_t>(w) * bpp + 31) / 32 * 4;
    const uint64_t lastRow = (static_cast<uint64_t>(w) * bpp + 7) / 8;
    uint64_t first = dataAt;
    if (first == 0) {
        const uint64_t entries = bpp <= 8 ? (colours ? colours : 1u << bpp) : comp == 3 && size == 40 ? 3 : 0;
        first = at + size + entries * (size == 12 ? 3 : 4);
    }
    if (first + rowBytes * static_cast<uint64_t>(ht - 1) + lastRow > b.Size()) return kTruncatedData;
    return {};
}

std::string BmpFault(CBytes& b)
{
    if (!Starts(b, "BM", 2)) return "Not a BMP file";
    unsigned char h[14];
    if (!b.Read(0, h, 14)) return kTruncatedHeader;
    const uint32_t dataAt = LE32(h + 10);
    if (dataAt < 14 + 12 || dataAt > b.Size()) return kHeaderError;
    return DibFault(b, 14, false, dataAt);
}

// A plain picture (grey, palette or low bit depths in a PNG, long LZW codes
// in a GIF, a bilevel TIFF) may decode to more than its file size makes
// plausible, but never
// past this many pixels: the reader builds three or four bytes a pixel
// whatever the file holds.
constexpr uint64_t kPlainPicturePixels = uint64_t{8192} * 8192;

// ---------------------------------------------------------------- PNG

std::string PngFault(CBytes& b)
{
    if (!Starts(b, "\x89PNG\r\n\x1a\n", 8)) return "Not a PNG file";
    unsigned char h[26];
    if (!b.Read(0, h, 26)) return kTruncatedHeader;
    if (BE32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0) return kHeaderError;
    const uint64_t w = BE32(h + 16), ht = BE32(h + 20);
    const unsigned depth = h[24];
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return kHeaderError;
    std::string fault = SizeFault(w, ht, b.Size());
    if (fault != kImplausible || w * ht > kPlainPicturePixels) return fault;
    // Rows of fewer than four bytes a pixel (grey, palette, low bit depths)
    // inflate to fewer bytes than the picture decodes to: a plain picture of
    // them is plausible when the file holds enough deflated rows.
    static const uint64_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint64_t channels = h[25] < 7 ? kChannels[h[25]] : 0;
    const uint64_t rows = ht * (1 + (w * channels * depth + 7) / 8);
    return channels != 0 && rows <= b.Size() * 2048 ? std::string() : fault;
}

// ---------------------------------------------------------------- JPEG

// Moves *at, in entropy-coded data, to the next marker (a 0xff followed by
// neither 0 nor a restart code); false when the file ends first.
bool NextMarker(CBytes& b, uint64_t* at)
{
    unsigned char buf[1 << 14];
    while (*at + 1 < b.Size()) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, b.Size() - *at));
        if (!b.Read(*at, buf, n)) return false;
        for (size_t i = 0; i + 1 < n; ++i)
            if (buf[i] == 0xff && buf[i + 1] != 0 && !(buf[i + 1] >= 0xd0 && buf[i + 1] <= 0xd7)) {
                *at += i;
                return true;
            }
        *at += n - 1; // the last byte may begin a marker
    }
    return false;
}

// The reader sizes its picture from the frame header and fills what a
// file cut short lacks with grey, as if the picture were whole: so the
// segments and scans must run to the end-of-image marker.
std::string JpegFault(CBytes& b)
{
    if (!Starts(b, "\xff\xd8\xff", 3)) return "Not a JPEG file";
    // Each step moves on at least a byte.
    uint64_t at = 2;
    bool frame = false;
    unsigned char m[2];
    for (;;) {
        if (!b.Read(at, m, 2)) return frame ? kTruncatedData : kTruncatedHeader;
        if (m[0] != 0xff) return kHeaderError;
        if (m[1] == 0xff) { // fill byte
            ++at;
            continue;
        }
        const int marker = m[1];
        at += 2;
        if (marker == 0xd9) return frame ? std::string() : kHeaderError;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue; // no length
        if (marker == 0xd8 || (marker == 0xda && !frame)) return kHeaderError;
        unsigned char seg[7];
        if (!b.Read(at, seg, 2)) return frame ? kTruncatedData : kTruncatedHeader;
        const uint32_t len = BE16(seg);
        if (len < 2) return kHeaderError;
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc &&
            !frame) {
            if (len < 8 || !b.Read(at, seg, 7)) return kTruncatedHeader;
            std::string fault = SizeFault(BE16(seg + 5), BE16(seg + 3), b.Size());
            if (!fault.empty()) return fault;
            frame = true;
        }
        at += len;
        if (marker == 0xda && !NextMarker(b, &at)) return kTruncatedData;
    }
}

// ---------------------------------------------------------------- GIF

// Skips data sub-blocks from at; false when the file ends first.
bool SkipSubBlocks(CBytes& b, uint64_t* at)
{
    unsigned char n;
    do {
        if (!b.Read(*at, &n, 1)) return false;
        *at += 1u + n;
    } while (n != 0);
    return true;
}

// The LZW codes of a GIF frame, walked a sub-block at a time as the reader
// reads them: a clear code starts the table anew, the end code or an empty
// sub-block ends them, and the reader refuses a code that would add to a
// full table of 4096 entries.
//
// The reader looks each pixel's colour up in the frame's colour table of
// the given number of colours (0: none), and takes one past its end from
// memory it never wrote, except the transparent colour (-1: none), which
// it shows as its mask (OutsideRead says whether a pixel has such a
// colour). Every colour in a code's string was read first as a colour code
// of its own, filling a pixel: so the colour codes read are the colours of
// the pixels filled.
class CGifCodes {
public:
    CGifCodes(unsigned codeSize, uint64_t pixels, unsigned colours, int transparent)
        : m_codeSize(codeSize), m_clear(1u << codeSize), m_pixels(pixels), m_bits(codeSize + 1),
          m_next(m_clear + 2)
    {
        std::fill(m_length, m_length + m_clear, uint16_t{1});
        for (unsigned c = 0; c < m_clear; ++c)
            m_outside[c] = c >= colours && static_cast<int>(c) != transparent;
    }
    // Walks the codes of one sub-block; false once they ended (then
    // Fault() says whether they gave all the pixels).
    bool Walk(const unsigned char* block, unsigned n)
    {
        // The state in locals, which the compiler keeps in registers.
        unsigned bits = m_bits, next = m_next, have = m_have;
        uint32_t acc = m_acc;
        int prev = m_prev;
        uint64_t got = m_got;
        bool outside = m_outsideRead;
        bool more = true;
        for (unsigned i = 0; i < n && more; ++i) {
            acc |= uint32_t{block[i]} << have;
            have += 8;
            while (have >= bits) {
                const unsigned code = acc & ((1u << bits) - 1);
                acc >>= bits;
                have -= bits;
                if (code == m_clear) {
                    bits = m_codeSize + 1;
                    next = m_clear + 2;
                    prev = -1;
                    continue;
                }
                // A code below the clear code is a colour; after a clear
                // code, next names the first free entry past the end code.
                unsigned len = 0;
                if (code < m_clear) {
                    len = 1;
                    outside |= m_outside[code];
                } else if (code == m_clear + 1) {
                    more = false;
                } else if (code < next) {
                    len = m_length[code];
                } else if (code == next && prev >= 0) {
                    len = m_length[prev] + 1u;
                } else {
                    m_error = true;
                    more = false;
                }
                if (more && prev >= 0) {
                    if (next == 4096) {
                        m_error = true;
                        more = false;
                    } else {
                        m_length[next++] = static_cast<uint16_t>(m_length[prev] + 1u);
                        if (next == 1u << bits && bits < 12) ++bits;
                    }
                }
                if (!more) break;
                got += len;
                prev = static_cast<int>(code);
                if (got >= m_pixels) { // the reader stops there
                    more = false;
                    break;
                }
            }
        }
        m_bits = bits;
        m_next = next;
        m_have = have;
        m_acc = acc;
        m_prev = prev;
        m_got = got;
        m_outsideRead = outside;
        return more;
    }
    // Empty when the codes gave every pixel; else why not (a code that
    // names no entry yet is an error).
    std::string Fault() const
    {
        return m_error ? kDataError : m_got < m_pixels ? kTruncatedData : std::string();
    }
    bool OutsideRead() const { return m_outsideRead; }

private:
    const unsigned m_codeSize, m_clear;
    const uint64_t m_pixels;
    unsigned m_bits, m_next;
    int m_prev = -1;
    uint64_t m_got = 0;
    uint32_t m_acc = 0;
    unsigned m_have = 0;
    bool m_error = false;
    bool m_outsideRead = false;
    uint16_t m_length[4096]; // of the string of each entry
    bool m_outside[256];     // of each colour code: whether the reader lacks its colour
};

// Whether the LZW codes of a GIF frame, in the data sub-blocks from *at on
// (past the starting code size), give all of its pixels: the reader leaves
// those they do not reach as its memory had them, different from one read
// to the next. *fault is left empty, or says why not; *outside is set
// where a pixel's colour lies past the frame's table (CGifCodes). False
// when the file ends before the sub-blocks do; else *at is left
// where the reader reads on: past the sub-block in which the codes ended
// (it leaves the rest unread, and takes what follows for blocks), or past
// the empty one.
bool GifCodes(CBytes& b, uint64_t* at, unsigned codeSize, uint64_t pixels, unsigned colours, int transparent,
              std::string* fault, bool* outside)
{
    CGifCodes codes(codeSize, pixels, colours, transparent);
    bool ended = false;
    uint64_t readOn = 0;
    unsigned char block[255];
    for (;;) {
        unsigned char n = 0;
        if (!b.Read(*at, &n, 1)) return false;
        ++*at;
        if (n == 0) break;
        if (!ended && !b.Read(*at, block, n)) return false;
        *at += n;
        // Past the end the sub-blocks must still end within the file.
        if (!ended && !codes.Walk(block, n)) {
            ended = true;
            readOn = *at;
        }
    }
    if (ended) *at = readOn;
    *fault = codes.Fault();
    *outside |= codes.OutsideRead();
    return true;
}

// Where a GIF's frames have pixels of colours past their tables: the
// offsets of the image descriptors that carry tables of their own.
struct SGifTables {
    bool outside = false;
    std::vector<uint64_t> local;
};

// Whether the last GIF checked on this thread has pixels of colours past
// their tables, which its reader (ReadGifPadded) gives black.
thread_local bool t_gifOutside = false;

// The frames are those the reader meets: it skips a byte that starts no
// block, takes a graphic control extension as its usual 6 bytes whatever
// their sizes say, and reads on after a frame where GifCodes says. The
// transparent colour a control extension names holds for the frames after
// it, up to the next. Pixels of colours past their tables (t_gifOutside)
// are no fault: the file is read from a copy with tables of every colour.
std::string GifFault(CBytes& b, SGifTables* tables = nullptr)
{
    t_gifOutside = false;
    SGifTables none;
    const bool record = tables != nullptr;
    if (!record) tables = &none;
    if (!Starts(b, "GIF87a", 6) && !Starts(b, "GIF89a", 6)) return "Not a GIF file";
    unsigned char h[13];
    if (!b.Read(0, h, 13)) return kTruncatedHeader;
    // The reader decodes every frame and keeps them all.
    uint64_t pixels = 0;
    int frames = 0;
    std::string dataFault; // of the first frame whose codes fall short
    const unsigned screenColours = static_cast<unsigned>(detail::GifColourTableBytes(h[10]) / 3);
    int transparent = -1;
    uint64_t at = 13 + detail::GifColourTableBytes(h[10]);
    for (;;) {
        unsigned char kind;
        if (!b.Read(at, &kind, 1) || kind == 0x3b) break; // the end, or the trailer
        if (kind == 0x21) {                               // extension: label, then sub-blocks
            unsigned char label;
            if (!b.Read(at + 1, &label, 1)) return kTruncatedData;
            at += 2;
            if (label == 0xf9) { // graphic control: a size, 4 bytes and an empty sub-block
                unsigned char g[6];
                if (!b.Read(at, g, 6)) return kTruncatedData;
                transparent = g[1] & 1 ? g[4] : -1;
                at += 6;
            } else if (!SkipSubBlocks(b, &at)) {
                return kTruncatedData;
            }
        } else if (kind == 0x2c) {
            unsigned char d[10];
            if (!b.Read(at, d, 10)) return kTruncatedData;
            const uint32_t w = LE16(d + 5), ht = LE16(d + 7);
            if (w == 0 || ht == 0) return kHeaderError;
            pixels += static_cast<uint64_t>(w) * ht;
            ++frames;
            const uint64_t table = detail::GifColourTableBytes(d[9]);
            const unsigned colours = table > 0 ? static_cast<unsigned>(table / 3) : screenColours;
            if (table > 0 && record) tables->local.push_back(at);
            at += 10 + table;
            unsigned char codeSize = 0;
            if (!b.Read(at, &codeSize, 1)) return kTruncatedData;
            if (!detail::GifCodeSizeSound(codeSize)) return kHeaderError;
            ++at;
            std::string codes;
            if (!GifCodes(b, &at, codeSize, static_cast<uint64_t>(w) * ht, colours, transparent, &codes,
                          &tables->outside))
                return kTruncatedData;
            if (dataFault.empty()) dataFault = codes;
        } else {
            ++at; // the reader skips it
        }
    }
    if (frames == 0) return kTruncatedData;
    // An LZW code of at most 12 bits gives at most 4096 pixels, more than
    // the decoded size allows for: a plain picture is plausible when the
    // file holds enough codes.
    const uint64_t codedPixels = std::min<uint64_t>(b.Size() * 8 / 12 * 4096, kPlainPicturePixels);
    const uint64_t screen = static_cast<uint64_t>(LE16(h + 6)) * LE16(h + 8);
    if (pixels * 4 > PlausiblePictureBytes(b.Size()) && pixels > codedPixels) return kImplausible;
    const std::string fault = SizeFault(LE16(h + 6), LE16(h + 8), b.Size());
    if (!fault.empty() && !(fault == kImplausible && screen <= codedPixels)) return fault;
    t_gifOutside = dataFault.empty() && tables->outside;
    return dataFault;
}

// ---------------------------------------------------------------- PCX

std::string PcxFault(CBytes& b)
{
    unsigned char h[128];
    if (!b.Read(0, h, 1) || h[0] != 0x0a) return "Not a PCX file";
    if (!b.Read(0, h, 128)) return kTruncatedHeader;
    const int version = h[1], encoding = h[2], bits = h[3], planes = h[65];
    const uint32_t xmin = LE16(h + 4), ymin = LE16(h + 6), xmax = LE16(h + 8), ymax = LE16(h + 10);
    const uint32_t lineBytes = LE16(h + 66);
    if (version > 5 || encoding != 1 || bits != 8 || (planes != 1 && planes != 3)) return kHeaderError;
    if (xmax < xmin || ymax < ymin) return kHeaderError;
    const uint64_t w = xmax - xmin + 1, ht = ymax - ymin + 1;
    if (lineBytes < w) return kHeaderError;
    std::string fault = SizeFault(w, ht, b.Size());
    if (!fault.empty()) return fault;
    // One plane of colour indices ends with its colour map: a 12, then 256
    // colours.
    uint64_t end = b.Size();
    if (planes == 1) {
        unsigned char mark = 0;
        if (end < 128 + 769 || !b.Read(end - 769, &mark, 1) || mark != 12) return kTruncatedData;
        end -= 769;
    }
    // Run-length data of every row and plane, in chunks.
    uint64_t need = ht * planes * lineBytes;
    uint64_t at = 128;
    unsigned char buf[4096];
    size_t have = 0, pos = 0;
    while (need > 0) {
        if (pos + 2 > have) {
            const size_t keep = have - pos;
            std::memmove(buf, buf + pos, keep);
            const uint64_t left = end - at;
            const size_t more = static_cast<size_t>(std::min<uint64_t>(sizeof buf - keep, left));
            if (more > 0 && !b.Read(at, buf + keep, more)) return kTruncatedData;
            at += more;
            have = keep + more;
            pos = 0;
            if (have == 0) return kTruncatedData;
        }
        if ((buf[pos] & 0xc0) == 0xc0) {
            if (pos + 1 >= have) return kTruncatedData;
            need -= std::min<uint64_t>(need, buf[pos] & 0x3f);
            pos += 2;
        } else {
            // Bytes given one by one, as many as follow in the buffer.
            const size_t stop = static_cast<size_t>(std::min<uint64_t>(have, pos + need));
            size_t end = pos + 1;
            while (end < stop && (buf[end] & 0xc0) != 0xc0) ++end;
            need -= end - pos;
            pos = end;
        }
    }
    return {};
}

// ---------------------------------------------------------------- PNM

// The next number of a PNM header from *at, past white space and comments.
bool PnmNumber(const std::vector<unsigned char>& t, size_t* at, uint64_t* v)
{
    size_t i = *at;
    for (;;) {
        while (i < t.size() && std::strchr(" \t\r\n\v\f", t[i]) && t[i]) ++i;
        if (i < t.size() && t[i] == '#') {
            while (i < t.size() && t[i] != '\n' && t[i] != '\r') ++i;
            continue;
        }
        break;
    }
    if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    *v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        *v = *v * 10 + static_cast<uint64_t>(t[i] - '0');
        if (*v > UINT32_MAX) return false;
    }
    *at = i;
    return true;
}

// A carriage return without a line feed after it: the reader's text stream
// then keeps the next character to itself, and a comment after it goes
// unseen.
bool LoneReturn(const std::vector<unsigned char>& t, size_t i)
{
    return t[i] == '\r' && (i + 1 >= t.size() || t[i + 1] != '\n');
}

// Moves *at past the end of its line ("\n" or "\r\n"); false when the text
// ends first or the line holds anything but printable ASCII and tabs (the
// reader's text stream ends a line early at a zero byte or a character it
// cannot decode, and then reads the rest as numbers).
bool SkipLine(const std::vector<unsigned char>& t, size_t* at)
{
    size_t i = *at;
    for (; i < t.size() && t[i] != '\n' && t[i] != '\r'; ++i)
        if ((t[i] < 0x20 && t[i] != '\t') || t[i] > 0x7e) return false;
    if (i >= t.size() || LoneReturn(t, i)) return false;
    *at = i + (t[i] == '\r' ? 2 : 1);
    return true;
}

// A PNM header whose fields stand on the magic number's line
// ("P3 265 352 255"), as the format allows: the fields apart by white space
// and comments, then one white space character before the samples.
struct SPnmOneLine {
    uint64_t w = 0, h = 0, maxval = 0;
    size_t dataAt = 0;
};

// Whether the text t begins with such a header, then *h.
bool PnmOneLine(const std::vector<unsigned char>& t, SPnmOneLine* h)
{
    size_t at = 2;
    while (at < t.size() && (t[at] == ' ' || t[at] == '\t')) ++at;
    if (at >= t.size() || t[at] < '0' || t[at] > '9') return false;
    at = 2;
    if (!PnmNumber(t, &at, &h->w) || !PnmNumber(t, &at, &h->h) || !PnmNumber(t, &at, &h->maxval))
        return false;
    if (at >= t.size() || !std::strchr(" \t\r\n\v\f", t[at]) || t[at] == 0) return false;
    h->dataAt = at + 1;
    return true;
}

// The header as the reader takes it: the rest of the magic number's line
// ignored, then comment lines; width and height as words apart by white
// space, each taking the one character after it; comment lines again only
// right there; the maximum the same way, and the samples right after it. A
// word that is no number gives the reader a maximum of 0 to divide by.
// Empty, with *h the header's fields, when the file is sound.
struct SPnmHeader {
    int kind = 0; // the digit of the magic number
    uint64_t w = 0, h = 0, maxval = 0;
    uint64_t dataAt = 0; // where the samples begin
};
std::string PnmHeader(CBytes& b, SPnmHeader* header)
{
    unsigned char m[2];
    if (!b.Read(0, m, 2) || m[0] != 'P' || m[1] < '1' || m[1] > '6') return "Not a PNM file";
    const int kind = m[1] - '0';
    // The reader knows grey and colour maps only, as text or binary.
    if (kind == 1 || kind == 4) return kHeaderError;
    std::vector<unsigned char> t(static_cast<size_t>(std::min<uint64_t>(b.Size(), 1u << 16)));
    if (!b.Read(0, t.data(), t.size())) return kTruncatedHeader;
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t at = 2;
    auto comments = [&]() {
        while (at < t.size() && t[at] == '#')
            if (!SkipLine(t, &at)) return false;
        return true;
    };
    auto word = [&](uint64_t* v) {
        for (; at < t.size() && blank(t[at]); ++at)
            if (LoneReturn(t, at)) return false;
        if (at >= t.size() || t[at] < '0' || t[at] > '9') return false;
        *v = 0;
        for (; at < t.size() && !blank(t[at]); ++at) {
            if (t[at] < '0' || t[at] > '9') return false;
            *v = *v * 10 + static_cast<uint64_t>(t[at] - '0');
            if (*v > UINT32_MAX) return false;
        }
        if (at < t.size() && LoneReturn(t, at)) return false;
        if (at < t.size()) ++at; // the white space after it
        return true;
    };
    uint64_t w = 0, ht = 0, maxval = 0;
    SPnmOneLine one;
    if (PnmOneLine(t, &one)) {
        // The reader skips the rest of the magic number's line, and would
        // take the sizes from the samples: ReadPnmCopy gives it a copy
        // with the fields on lines of their own.
        w = one.w;
        ht = one.h;
        maxval = one.maxval;
        at = one.dataAt;
    } else {
        if (!SkipLine(t, &at)) return kHeaderError;
        size_t rest = 2;
        while (rest < at && (t[rest] == ' ' || t[rest] == '\t')) ++rest;
        if (t[rest] != '\n' && t[rest] != '\r' && t[rest] != '#') return kHeaderError;
        if (!comments()) return kHeaderError;
        if (!word(&w) || !word(&ht) || !comments() || !word(&maxval)) return kHeaderError;
    }
    if (maxval == 0 || maxval > 65535) return kHeaderError;
    std::string fault = SizeFault(w, ht, b.Size());
    if (!fault.empty()) return fault;
    const uint64_t samples = w * ht * (kind == 3 || kind == 6 ? 3 : 1);
    // Binary samples are one or two bytes each; text ones at least a digit.
    const uint64_t bytes = kind >= 5 ? samples * (maxval > 255 ? 2 : 1) : samples;
    if (at > b.Size() || bytes > b.Size() - at) return kTruncatedData;
    *header = {kind, w, ht, maxval, at};
    return {};
}

std::string PnmFault(CBytes& b)
{
    SPnmHeader h;
    return PnmHeader(b, &h);
}

// The numbers of text PNM samples above the maximum, found as the GUI
// library's reader takes its samples: words apart by spaces, tabs, line
// ends or zero bytes, each read as strtoul reads it (white space the words
// keep, a sign, then digits; "-5" is a number past any maximum). The white
// space strtoul skips is that of the locale, as the wide strtoul the reader
// calls skips it: vertical tabs and form feeds, and characters of more
// than a byte (an em space under a UTF-8 locale) while the reader's text
// stream decodes UTF-8, which it does until the first byte that is none of
// it, and then takes each byte for a character of its own. The reader
// scales such a number past 255 and keeps its low byte (32 of 10 opens as
// 48). Fed the samples in pieces; for each such number its bytes, from
// the word's start to its last digit, as offsets from the first byte fed.
class CPnmTextAbove {
public:
    explicit CPnmTextAbove(uint64_t maxval) : m_maxval(maxval) {}
    // onAbove(from, to) for each number above the maximum that ends in
    // these n bytes; false, at once, when onAbove returns false.
    template <class F> bool Feed(const unsigned char* p, size_t n, F&& onAbove)
    {
        for (size_t i = 0; i < n; ++i, ++m_at) {
            const unsigned char c = p[i];
            const EUtf8 coded = c < 0x80 && m_charLeft == 0 ? EUtf8::Byte : Utf8(c);
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0) {
                if (!End(onAbove)) return false;
                m_state = EState::Between;
                continue;
            }
            if (m_state == EState::Between) {
                m_state = EState::Lead;
                m_from = m_at;
                m_value = 0;
                m_negative = false;
            }
            const bool digit = c >= '0' && c <= '9';
            switch (m_state) {
            case EState::Lead:
                if (coded == EUtf8::Part || (coded == EUtf8::Whole && std::iswspace(m_char))) break;
                if (coded != EUtf8::Byte) {
                    m_state = EState::Rest;
                    break;
                }
                if (c == '\v' || c == '\f') break;
                if (c == '+' || c == '-') {
                    m_negative = c == '-';
                    m_state = EState::Sign;
                    break;
                }
                [[fallthrough]];
            case EState::Sign:
                m_state = digit ? EState::Digits : EState::Rest;
                if (digit) m_value = static_cast<uint64_t>(c - '0');
                break;
            case EState::Digits:
                if (digit) {
                    // Held past any maximum, so it never overflows.
                    m_value = std::min<uint64_t>(m_value * 10 + static_cast<uint64_t>(c - '0'), 1u << 20);
                } else if (!End(onAbove)) {
                    return false;
                }
                break;
            default: break;
            }
        }
        return true;
    }
    // Ends the last word at the end of the samples.
    template <class F> bool Finish(F&& onAbove) { return End(onAbove); }

private:
    enum class EState { Between, Lead, Sign, Digits, Rest };
    // A byte of one byte's character; one of a character of more, before
    // its last (Part) or its last (Whole, the character in m_char); or one
    // the reader's text stream does not take for UTF-8 (Other).
    enum class EUtf8 { Byte, Part, Whole, Other };

    // The byte c as that stream decodes it: UTF-8 (lead bytes C2 to F4 and
    // the bytes that follow them, unchecked beyond that), until a byte
    // that does not fit.
    EUtf8 Utf8(unsigned char c)
    {
        if (m_charLeft > 0) {
            if ((c & 0xc0) == 0x80) {
                m_char = static_cast<wint_t>(m_char << 6 | (c & 0x3fu));
                return --m_charLeft > 0 ? EUtf8::Part : EUtf8::Whole;
            }
            // The character cut short is a byte of its own, and so is c.
            m_charLeft = 0;
            m_notUtf8 = true;
            return EUtf8::Other;
        }
        if (c < 0x80) return EUtf8::Byte;
        if (m_notUtf8 || c < 0xc2 || c > 0xf4) {
            m_notUtf8 = true;
            return EUtf8::Other;
        }
        m_charLeft = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : 1;
        m_char = c & (0x3fu >> m_charLeft);
        return EUtf8::Part;
    }

    // The end of a word's number (the rest of the word is no part of it).
    template <class F> bool End(F& onAbove)
    {
        const bool digits = m_state == EState::Digits;
        if (m_state != EState::Between) m_state = EState::Rest;
        if (!digits || (m_negative ? m_value == 0 : m_value <= m_maxval)) return true;
        return onAbove(m_from, m_at);
    }

    const uint64_t m_maxval;
    EState m_state = EState::Between;
    uint64_t m_at = 0, m_from = 0, m_value = 0;
    bool m_negative = false;
    wint_t m_char = 0;  // the bits so far of a character of more than a byte
    int m_charLeft = 0; // and its bytes still to come
    bool m_notUtf8 = false;
};

// Calls f(bytes, n) with the bytes from offset from to the end, a piece at
// a time, while it returns true; false when they cannot be read.
template <class F> bool ForEachPiece(CBytes& b, uint64_t from, F&& f)
{
    unsigned char buf[1 << 14];
    for (uint64_t at = from; at < b.Size();) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, b.Size() - at));
        if (!b.Read(at, buf, n)) return false;
        at += n;
        if (!f(buf, n)) break;
    }
    return true;
}

// The samples of a checked text PNM, from h.dataAt to the file's end, with
// every number above the maximum made the maximum, in *samples; false when
// it has none (or they cannot be read).
bool PnmTextClamped(CBytes& b, const SPnmHeader& h, std::string* samples)
{
    if (h.kind != 2 && h.kind != 3) return false;
    // Most files have none: found first in pieces, without a copy. Most
    // hold digits and white space alone, whose numbers a plain loop reads;
    // the words of others are read as the reader takes them.
    // (A number of more than six digits, or of six past 65535, is taken
    // for one above the maximum, and the copy holds it, if it is not, as it
    // is.)
    bool above = false, plain = true;
    uint32_t value = 0, digits = 0;
    const bool read = ForEachPiece(b, h.dataAt, [&](const unsigned char* p, size_t n) {
        // In locals, which the bytes read cannot alias.
        uint32_t v = value, d = digits;
        const uint32_t maxval = static_cast<uint32_t>(h.maxval);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t digit = p[i] - uint32_t{'0'};
            if (digit < 10) {
                v = v * 10 + digit;
                ++d;
                continue;
            }
            above = d > 6 || v > maxval;
            plain = p[i] == ' ' || p[i] == '\n' || p[i] == '\r' || p[i] == '\t';
            if (above || !plain) return false;
            v = d = 0;
        }
        value = v;
        digits = d;
        return true;
    });
    if (!read) return false;
    above = above || (plain && (digits > 6 || value > h.maxval));
    if (!above && !plain) {
        CPnmTextAbove scan(h.maxval);
        const auto found = [&above](uint64_t, uint64_t) { return !(above = true); };
        if (!ForEachPiece(b, h.dataAt,
                          [&](const unsigned char* p, size_t n) { return scan.Feed(p, n, found); }))
            return false;
        scan.Finish(found);
    }
    if (!above) return false;
    std::string text(static_cast<size_t>(b.Size() - h.dataAt), '\0');
    if (!b.Read(h.dataAt, text.data(), text.size())) return false;
    const std::string maxval = std::to_string(h.maxval);
    samples->clear();
    size_t kept = 0;
    const auto clamp = [&](uint64_t from, uint64_t to) {
        samples->append(text, kept, static_cast<size_t>(from) - kept).append(maxval);
        kept = static_cast<size_t>(to);
        return true;
    };
    CPnmTextAbove scan(h.maxval);
    scan.Feed(reinterpret_cast<const unsigned char*>(text.data()), text.size(), clamp);
    scan.Finish(clamp);
    samples->append(text, kept, std::string::npos);
    return true;
}

// ---------------------------------------------------------------- TGA

std::string TgaFault(CBytes& b)
{
    unsigned char h[18];
    if (!b.Read(0, h, 18)) return kTruncatedHeader;
    const int idLength = h[0], mapType = h[1], type = h[2], bpp = h[16];
    const uint32_t mapLength = LE16(h + 5), mapBits = h[7];
    if (mapType > 1) return "Not a TGA file";
    const bool mapped = type == 1 || type == 9, grey = type == 3 || type == 11;
    if (!mapped && !grey && type != 2 && type != 10) return "Not a TGA file";
    const detail::ETgaColourMap map = detail::TgaColourMap(h);
    if (map == detail::ETgaColourMap::Missing) return "Colour-mapped TGA without a colour map";
    if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return kHeaderError;
    if (map != detail::ETgaColourMap::Sound) return kHeaderError;
    if (!mapped && (grey ? bpp != 8 && bpp != 16 : bpp != 16 && bpp != 24 && bpp != 32)) return kHeaderError;
    // The image origin places the picture on a screen; the size is its own
    // (ReadTga hides the origin from the reader, which takes it off).
    const int64_t w = LE16(h + 12), ht = LE16(h + 14);
    if (w == 0 || ht == 0) return kHeaderError;
    std::string fault = SizeFault(static_cast<uint64_t>(w), static_cast<uint64_t>(ht), b.Size());
    if (!fault.empty()) return fault;
    if (type >= 9) return {}; // run-length data: the reader stops at its end
    const uint64_t dataAt = 18u + idLength + (mapType == 1 ? mapLength * ((mapBits + 7) / 8) : 0);
    if (dataAt + static_cast<uint64_t>(w * ht) * (bpp / 8) > b.Size()) return kTruncatedData;
    return {};
}

// ---------------------------------------------------------------- TIFF

// libtiff reading the checked bytes, silently.
struct STiffSource {
    CBytes* bytes;
    uint64_t at;
};
tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n)
{
    auto* s = static_cast<STiffSource*>(h);
    const uint64_t left = s->at < s->bytes->Size() ? s->bytes->Size() - s->at : 0;
    const size_t m =
        static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(std::max<tmsize_t>(n, 0)), left));
    if (m > 0 && !s->bytes->Read(s->at, buf, m)) return 0;
    s->at += m;
    return static_cast<tmsize_t>(m);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t TiffSeek(thandle_t h, toff_t off, int whence)
{
    auto* s = static_cast<STiffSource*>(h);
    const uint64_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->bytes->Size() : 0;
    s->at = base + static_cast<uint64_t>(off); // reads past the end get nothing
    return static_cast<toff_t>(s->at);
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<toff_t>(static_cast<STiffSource*>(h)->bytes->Size()); }
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// Whether a warning of libjpeg's tells of data it lost: data that ends
// early (the rest is grey), entropy codes that do not decode, or a marker
// where a restart marker was due that it takes for one of the next two or
// of the last two (it then decodes a restart interval without data, or
// drops one, and every block after it moves). A restart marker further off
// it drops, and goes on with all the data.
bool JpegWarningLoses(const char* text)
{
    const auto says = [text](const char* what) { return std::strstr(text, what) != nullptr; };
    if (says("remature end") || says("bad Huffman code") || says("bad arithmetic code")) return true;
    const char* found = std::strstr(text, "found marker 0x");
    if (found == nullptr) return false;
    unsigned marker = 0, due = 0;
    if (std::sscanf(found, "found marker 0x%x instead of RST%u", &marker, &due) != 2) return true;
    if (marker < 0xd0 || marker > 0xd7) return true;
    const unsigned ahead = (marker - 0xd0 + 8 - due % 8) % 8;
    return ahead < 3 || ahead > 5;
}

// What a message of libtiff's, said while a picture's data decodes, tells
// of the picture.
enum class ETiffWord {
    Recoverable,   // the decoder goes on with the data: a fax row of
                   // another length than the page's
    JpegRecovered, // of a JPEG stream with bytes or a restart marker out of
                   // place, or of a later JFIF version: libjpeg goes on with
                   // all the data, but passes on only the first warning of a
                   // stream, and one after it may be of data it lost
    BadRow,        // a row of a Group 3 fax page that does not decode: the
                   // decoder finds the next row at its end-of-line code
    Fatal,         // data that ends early or does not decode
    Other,         // a warning of anything else (tags, ...)
};

// What a Group 3 decoder said of the length of a row.
struct SFaxRowLength {
    int64_t shorter = -1; // the pixels of a row shorter than the page
    bool longer = false;  // a row longer than the page
};

// *row is set when the word says a row's length.
ETiffWord TiffWordOf(bool error, const char* module, const char* fmt, va_list ap,
                     SFaxRowLength* row = nullptr)
{
    char text[512] = "";
    va_list copy;
    va_copy(copy, ap);
    std::vsnprintf(text, sizeof text, fmt, copy);
    va_end(copy);
    const std::string from = module != nullptr ? module : "";
    const auto says = [&text](const char* what) { return std::strstr(text, what) != nullptr; };
    // Group 3 rows (and those of its run-length form) end in codes of their
    // own or on a byte: a row that does not decode leaves the next one
    // whole. Group 4 rows are each coded against the one above, without
    // such codes: the rows after a bad one are made up.
    if (from.rfind("Fax3Decode", 0) == 0) {
        if (says("Premature EOF")) return ETiffWord::Fatal;
        if (error) return ETiffWord::BadRow;
        // "Premature EOL at line y of strip s (got n, expected m)", or
        // "Line length mismatch ..." of a longer row.
        const char* got = std::strstr(text, "(got ");
        if (row != nullptr && says("Premature EOL") && got != nullptr)
            row->shorter = std::max<int64_t>(std::strtoll(got + 5, nullptr, 10), 0);
        if (row != nullptr && says("Line length mismatch")) row->longer = true;
        return ETiffWord::Recoverable;
    }
    if (from == "Fax4Decode") return ETiffWord::Fatal;
    if (from == "JPEGLib" && !error)
        return JpegWarningLoses(text) ? ETiffWord::Fatal : ETiffWord::JpegRecovered;
    return error ? ETiffWord::Fatal : ETiffWord::Other;
}

// What libtiff says of the file the check reads, counted, and kept off the
// process's handlers.
struct STiffWords {
    int refusing = 0;  // Fatal ones, and warnings of anything else
    int badRows = 0;   // BadRow ones
    SFaxRowLength row; // of the row last decoded
};
int TiffWordCount(STiffWords* words, bool error, const char* module, const char* fmt, va_list ap)
{
    const ETiffWord word = TiffWordOf(error, module, fmt, ap, &words->row);
    if (word == ETiffWord::BadRow) ++words->badRows;
    if (word == ETiffWord::Fatal || word == ETiffWord::Other) ++words->refusing;
    return 1;
}
int TiffErrorWord(TIFF*, void* words, const char* module, const char* fmt, va_list ap)
{
    return TiffWordCount(static_cast<STiffWords*>(words), true, module, fmt, ap);
}
int TiffWarningWord(TIFF*, void* words, const char* module, const char* fmt, va_list ap)
{
    return TiffWordCount(static_cast<STiffWords*>(words), false, module, fmt, ap);
}

// libtiff on the checked bytes, what it says counted in *words.
TIFF* OpenTiff(STiffSource* source, STiffWords* words)
{
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffErrorWord, words);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarningWord, words);
    TIFF* tif = TIFFClientOpenExt("picture", "rm", source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                  TiffMap, TiffUnmap, opts);
    TIFFOpenOptionsFree(opts);
    return tif;
}

// The bytes the strips or tiles of a TIFF's first directory decode to, as
// its readers decode them one at a time (held to UINT64_MAX).
uint64_t TiffDecodedBytes(TIFF* tif)
{
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint64_t each = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    const uint64_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    return count != 0 && each > UINT64_MAX / count ? UINT64_MAX : each * count;
}

// The values the first directory of a TIFF gives for a tag and its other
// form (StripOffsets and TileOffsets, or their byte counts), which libtiff
// keeps as one, taking whichever entry it meets last: the fewest that any
// entry of either counts, an entry whose values lie past the file's end
// (never read, as when another stands in for it) counting none; -1 when
// the directory has neither.
int64_t TiffEntriesGiven(CBytes& b, uint16_t tag, uint16_t other)
{
    unsigned char h[16];
    if (!b.Read(0, h, 8)) return -1;
    const bool be = h[0] == 'M';
    const auto u16 = [be](const unsigned char* p) { return be ? BE16(p) : LE16(p); };
    const auto u32 = [be](const unsigned char* p) { return be ? BE32(p) : LE32(p); };
    const auto u64 = [&](const unsigned char* p) {
        return be ? uint64_t{u32(p)} << 32 | u32(p + 4) : u32(p) | uint64_t{u32(p + 4)} << 32;
    };
    const bool big = u16(h + 2) == 43;
    uint64_t at = 0, entries = 0;
    if (big) {
        if (!b.Read(0, h, 16)) return -1;
        at = u64(h + 8);
        if (!b.Read(at, h, 8)) return -1;
        entries = u64(h);
        at += 8;
    } else {
        at = u32(h + 4);
        if (!b.Read(at, h, 2)) return -1;
        entries = u16(h);
        at += 2;
    }
    // The bytes of a value of each type (BYTE ... IFD8; 0 for none).
    static const uint64_t kTypeBytes[19] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    const size_t size = big ? 20 : 12, inside = big ? 8 : 4;
    int64_t fewest = -1;
    unsigned char e[20];
    for (uint64_t k = 0; k < entries && b.Read(at, e, size); ++k, at += size) {
        if (u16(e) != tag && u16(e) != other) continue;
        const uint16_t type = u16(e + 2);
        const uint64_t each = type < 19 ? kTypeBytes[type] : 0;
        uint64_t count = big ? u64(e + 4) : u32(e + 4);
        const uint64_t valuesAt = big ? u64(e + 12) : u32(e + 8);
        if (each == 0 || count > b.Size() / each) {
            count = 0;
        } else if (count * each > inside && (valuesAt > b.Size() || count * each > b.Size() - valuesAt)) {
            count = 0;
        }
        if (fewest < 0 || count < static_cast<uint64_t>(fewest)) fewest = static_cast<int64_t>(count);
    }
    return fewest;
}

// Empty when the file holds every strip (or tile) of a TIFF's first
// directory. libtiff fills the entries of strips that StripOffsets and
// StripByteCounts (or their tile forms) leave out with zeros, and the GUI
// library's reader made up each such strip from the file's header, at a
// seek each: a file of a few hundred bytes that gives one strip of a
// picture of hundreds of thousands of rows took seconds. Strips the file
// gives it reads as before, those whose data lies past the file's end
// failing as they did: plain strips are read a strip's decoded size at a
// time from their offsets, whatever their byte counts say (so they need no
// byte count), tiles and coded data by their byte counts. Old-style JPEG
// data is found through tags of its own.
std::string TiffStripsFault(TIFF* tif, CBytes& b)
{
    uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_OJPEG) return {};
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint32_t length = 0, rowsPerStrip = UINT32_MAX;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::max<uint32_t>(std::min(rowsPerStrip, length), 1);
    // The strips of a plane, the last of which may hold fewer rows.
    const uint32_t planes = planar == PLANARCONFIG_SEPARATE ? std::max<uint16_t>(samples, 1) : 1;
    const uint32_t perPlane = std::max<uint32_t>(count / planes, 1);
    const uint64_t full = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    const uint32_t lastRows =
        static_cast<uint32_t>(length - std::min<uint64_t>(length, uint64_t{perPlane - 1} * rowsPerStrip));
    const uint64_t last = tiled || lastRows == 0 ? full : TIFFVStripSize64(tif, lastRows);
    const uint64_t fileBytes = b.Size();
    // The entries the directory gives, read at the first zero: a single
    // plain strip that libtiff cut into many has entries for one, but
    // offsets and byte counts for all.
    int64_t offsets = -2, sizes = -2;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = TIFFGetStrileOffset(tif, i), bytes = TIFFGetStrileByteCount(tif, i);
        if ((at == 0 || bytes == 0) && offsets == -2) {
            offsets = TiffEntriesGiven(b, TIFFTAG_STRIPOFFSETS, TIFFTAG_TILEOFFSETS);
            sizes = TiffEntriesGiven(b, TIFFTAG_STRIPBYTECOUNTS, TIFFTAG_TILEBYTECOUNTS);
        }
        const bool coded = compression != COMPRESSION_NONE;
        if ((at == 0 && i >= offsets) || ((coded || tiled) && bytes == 0 && sizes >= 0 && i >= sizes))
            return kTruncatedData;
        const uint64_t needs = coded ? bytes : i % perPlane == perPlane - 1 ? last : full;
        if (needs > 0 && (at >= fileBytes || needs > fileBytes - at)) return kTruncatedData;
    }
    return {};
}

// Empty when every row of a TIFF's data decodes: its readers go on past
// rows they cannot decode and leave them blank, and its fax decoders only
// warn of data that ends early. libtiff's words on the data refuse it, but
// recoverable ones, and Group 3 rows that do not decode unless those are
// half the rows (or tiles) of the page or more. A Group 3 row is bad when
// a code of it does not decode, or when it is longer or shorter than the page: but a
// page coded at another width than its tag says has rows all longer than
// the page, or all shorter alike, and those are not. One sample a pixel; a
// row or a tile of more than limit bytes is implausible.
std::string TiffRowsFault(TIFF* tif, uint32_t rows, STiffWords& words, uint64_t limit)
{
    const int refusing = words.refusing;
    uint64_t units = 0, codes = 0, shorter = 0, unlike = 0, longer = 0;
    int64_t lastShort = -1;
    // Whether a row or tile read so decoded; counts it.
    auto decoded = [&](bool read, int badBefore) {
        ++units;
        const SFaxRowLength& r = words.row;
        if (words.badRows != badBefore) {
            ++codes;
        } else if (r.shorter >= 0) {
            ++shorter;
            if (r.shorter == 0 || (lastShort >= 0 && r.shorter != lastShort)) ++unlike;
        } else if (r.longer) {
            ++longer;
        }
        if (r.shorter >= 0) lastShort = r.shorter;
        words.row = SFaxRowLength();
        return read && words.refusing == refusing;
    };
    try {
        if (TIFFIsTiled(tif)) {
            const tmsize_t size = TIFFTileSize(tif);
            if (size <= 0) return kDataError;
            if (static_cast<uint64_t>(size) > limit) return kImplausible;
            std::vector<unsigned char> tile(static_cast<size_t>(size));
            for (uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t) {
                const int badBefore = words.badRows;
                if (!decoded(TIFFReadEncodedTile(tif, t, tile.data(), size) == size, badBefore))
                    return kDataError;
            }
        } else {
            const tmsize_t size = TIFFScanlineSize(tif);
            if (size <= 0) return kDataError;
            if (static_cast<uint64_t>(size) > limit) return kImplausible;
            std::vector<unsigned char> row(static_cast<size_t>(size));
            for (uint32_t y = 0; y < rows; ++y) {
                const int badBefore = words.badRows;
                if (!decoded(TIFFReadScanline(tif, row.data(), y, 0) >= 0, badBefore)) return kDataError;
            }
        }
    } catch (const std::bad_alloc&) {
        return kImplausible;
    }
    const uint64_t bad = codes + (shorter > 0 && longer > 0 ? shorter + longer : unlike);
    return bad * 2 >= units ? kDataError : std::string();
}

// The readers of TIFF files take the samples that libtiff's RGBA interface
// converts (1 to 16 bits, in the colour models it knows), grey with alpha
// of 8 or 16 bits (the GUI library's reader takes those by rows), and the
// codings libtiff was built with. The bytes their strips or tiles decode to
// must be plausible for the file, bilevel pages aside: those are decoded
// here, a row at a time, and must be whole, since the GUI library's reader
// would build a page of gigabytes around a few rows.
std::string TiffFault(CBytes& b)
{
    if (!Starts(b, "II*\0", 4) && !Starts(b, "MM\0*", 4) && !Starts(b, "II+\0", 4) && !Starts(b, "MM\0+", 4))
        return "Not a TIFF file";
    if (b.Start() != 0) return {}; // libtiff's offsets count from the file's start
    STiffWords words;
    STiffSource source{&b, 0};
    TIFF* tif = OpenTiff(&source, &words);
    if (tif == nullptr) return kHeaderError;
    const std::unique_ptr<TIFF, void (*)(TIFF*)> closed(tif, TIFFClose);
    uint32_t w = 0, ht = 0;
    uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, extra = 0;
    uint16_t* extraKinds = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &ht);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
    std::string fault = SizeFault(w, ht, b.Size());
    if (!fault.empty() && fault != kImplausible) return fault;
    if (!TIFFIsCODECConfigured(compression)) return "Picture compression not supported";
    char why[1024] = "";
    const bool greyAlpha =
        planar == PLANARCONFIG_CONTIG && samples == 2 && extra == 1 && (bits == 8 || bits == 16);
    if (!greyAlpha && !TIFFRGBAImageOK(tif, why)) return "Picture samples not supported";
    const uint64_t plausible = PlausiblePictureBytes(b.Size());
    const uint64_t pixels = static_cast<uint64_t>(w) * ht;
    const bool fax = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
                     compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
    if (fault.empty() && TiffDecodedBytes(tif) > plausible) fault = kImplausible;
    if (!fault.empty()) {
        if (bits != 1 || samples != 1 || pixels > kPlainPicturePixels) return fault;
        // Bilevel pages (scans, faxes) compress far beyond what the decoded
        // size allows for: fax coding spends as little as a bit on a blank
        // row, other coding at least a byte on 2048 bytes of rows, as
        // deflate does.
        const uint64_t rows = fax ? ht : ht * ((static_cast<uint64_t>(w) + 7) / 8);
        if (rows > b.Size() * (fax ? 8 : 2048)) return fault;
    } else if (!fax) {
        // The GUI library's reader goes on past strips it misses; the
        // pages decoded below stop at the first.
        return TiffStripsFault(tif, b);
    }
    return TiffRowsFault(tif, ht, words, std::max(plausible, kPlainPicturePixels / 8));
}

// libjpeg decoding a JPEG stream of a TIFF, every warning heard.
struct SJpegHearing {
    jpeg_error_mgr err; // first: libjpeg hands back its address
    std::jmp_buf fail;
    bool lost = false;
};

[[noreturn]] void JpegFails(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<SJpegHearing*>(c->err)->fail, 1);
}

void JpegHears(j_common_ptr c, int level)
{
    if (level >= 0) return; // a trace
    char text[JMSG_LENGTH_MAX];
    c->err->format_message(c, text);
    if (JpegWarningLoses(text)) reinterpret_cast<SJpegHearing*>(c->err)->lost = true;
}

// libtiff's decoder refuses a stream of more scans than this: each one
// decodes the picture anew.
constexpr int kMaxJpegScans = 100;

void JpegScans(j_common_ptr c)
{
    if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxJpegScans)
        JpegFails(c);
}

// Whether libjpeg, decoding a stream of at most w x h pixels after its
// tables (none when empty), fails or warns of data it lost. Its buffers are
// its own, freed whichever way it ends.
bool JpegDataLost(const std::vector<unsigned char>& tables, const std::vector<unsigned char>& data,
                  uint32_t w, uint32_t h)
{
    jpeg_decompress_struct c;
    SJpegHearing hearing;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = JpegScans;
    c.err = jpeg_std_error(&hearing.err);
    hearing.err.error_exit = JpegFails;
    hearing.err.emit_message = JpegHears;
    if (setjmp(hearing.fail) != 0) {
        jpeg_destroy_decompress(&c);
        return true;
    }
    jpeg_create_decompress(&c);
    c.progress = &progress;
    if (!tables.empty()) {
        jpeg_mem_src(&c, tables.data(), tables.size());
        if (jpeg_read_header(&c, FALSE) != JPEG_HEADER_TABLES_ONLY)
            JpegFails(reinterpret_cast<j_common_ptr>(&c));
    }
    jpeg_mem_src(&c, data.data(), data.size());
    jpeg_read_header(&c, TRUE);
    if (c.image_width > w || c.image_height > h) JpegFails(reinterpret_cast<j_common_ptr>(&c));
    jpeg_start_decompress(&c);
    JSAMPARRAY row = (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE,
                                            c.output_width * static_cast<JDIMENSION>(c.output_components), 1);
    while (c.output_scanline < c.output_height) jpeg_read_scanlines(&c, row, 1);
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return hearing.lost;
}

// Empty when the JPEG strips or tiles of a TIFF's first directory decode
// without a word of data lost (libjpeg passes on to libtiff only the first
// warning of each, which may hide others); else why not.
std::string TiffJpegFault(CBytes& b)
{
    STiffWords words;
    STiffSource source{&b, 0};
    TIFF* tif = OpenTiff(&source, &words);
    if (tif == nullptr) return kHeaderError;
    const std::unique_ptr<TIFF, void (*)(TIFF*)> closed(tif, TIFFClose);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_JPEG) return {};
    std::vector<unsigned char> tables, data;
    uint32_t count = 0;
    void* stored = nullptr;
    if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &stored) != 0 && stored != nullptr)
        tables.assign(static_cast<unsigned char*>(stored), static_cast<unsigned char*>(stored) + count);
    const bool tiled = TIFFIsTiled(tif) != 0;
    uint32_t w = 0, h = 0, height = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &h);
    } else {
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &h);
        h = std::min(h, height);
    }
    const uint32_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    try {
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t size = TIFFGetStrileByteCount(tif, i);
            if (size == 0 || size > b.Size()) return kDataError;
            data.resize(static_cast<size_t>(size));
            const tmsize_t got = tiled ? TIFFReadRawTile(tif, i, data.data(), static_cast<tmsize_t>(size))
                                       : TIFFReadRawStrip(tif, i, data.data(), static_cast<tmsize_t>(size));
            if (got != static_cast<tmsize_t>(size) || JpegDataLost(tables, data, w, h)) return kDataError;
        }
    } catch (const std::bad_alloc&) {
        return kImplausible;
    }
    return {};
}

// ---------------------------------------------------------------- ICO, CUR, ANI

// An icon directory at offset at of size bytes (kind 1 icons, 2 cursors, 0
// either): every picture in it sound.
std::string IconFault(CBytes& b, uint64_t at, uint64_t size, int kind, uint64_t* pixels)
{
    unsigned char h[16];
    if (size < 6 || !b.Read(at, h, 6)) return kTruncatedHeader;
    const uint32_t type = LE16(h + 2);
    if (LE16(h) != 0 || (kind ? type != static_cast<uint32_t>(kind) : type != 1 && type != 2))
        return kind == 2 ? "Not a CUR file" : "Not an ICO file";
    const uint32_t count = LE16(h + 4);
    if (count == 0) return kHeaderError;
    if (6 + 16ull * count > size) return kTruncatedHeader;
    for (uint32_t i = 0; i < count; ++i) {
        if (!b.Read(at + 6 + 16ull * i, h, 16)) return kTruncatedHeader;
        const uint64_t bytes = LE32(h + 8), offset = LE32(h + 12);
        if (offset < 6 + 16ull * count || offset > size || bytes > size - offset || bytes < 12)
            return kTruncatedData;
        unsigned char sig[8];
        if (!b.Read(at + offset, sig, 8)) return kTruncatedData;
        std::string fault;
        uint64_t n = 0;
        if (std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8) == 0) {
            unsigned char p[24];
            if (bytes < 24 || !b.Read(at + offset, p, 24)) return kTruncatedData;
            fault = SizeFault(BE32(p + 16), BE32(p + 20), b.Size());
            n = static_cast<uint64_t>(BE32(p + 16)) * BE32(p + 20);
        } else {
            fault = DibFault(b, at + offset, true, 0, &n);
        }
        if (!fault.empty()) return fault;
        *pixels += n;
    }
    return {};
}

// Where the chunks of an animated cursor lie: the data of each icon chunk,
// in the order met, and the step table of the last sequence chunk (0: none).
struct SAniChunks {
    std::vector<uint64_t> icons;
    uint64_t sequenceAt = 0;
    uint64_t steps = 0;
};

// The GUI library's reader sizes its frame table from the header's frame
// count and its step table from the step count, then shows the icon that
// step 0 names: from the sequence chunk, or without one the icon of the
// same number, when there are as many icons as steps (otherwise no icon at
// all, and it reads before its table). Those rules stay, though ReadAni
// reads the file now: cursors that opened open as before.
std::string AniFault(CBytes& b, SAniChunks* chunks = nullptr)
{
    unsigned char h[12];
    if (!b.Read(0, h, 12) || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "ACON", 4) != 0)
        return "Not an ANI file";
    uint64_t pixels = 0, icons = 0, frames = 0, steps = 0, named = 0;
    bool header = false, sequence = false;
    // Chunks, with the icons of a LIST chunk among them.
    uint64_t at = 12;
    while (at + 8 <= b.Size()) {
        if (!b.Read(at, h, 8)) return kTruncatedData;
        const uint64_t len = LE32(h + 4);
        if (std::memcmp(h, "LIST", 4) == 0) {
            at += 12; // into the list, past its type
            continue;
        }
        if (len > b.Size() - at - 8) return kTruncatedData;
        if (std::memcmp(h, "anih", 4) == 0) {
            unsigned char a[36];
            if (header || len != 36 || !b.Read(at + 8, a, 36)) return kHeaderError;
            frames = LE32(a + 4);
            steps = LE32(a + 8);
            if (steps == 0 || steps > b.Size()) return kHeaderError;
            header = true;
        } else if (std::memcmp(h, "seq ", 4) == 0) {
            if (!header || len < 4 * steps) return kHeaderError;
            for (uint64_t i = 0; i < steps; ++i) {
                unsigned char e[4];
                if (!b.Read(at + 8 + 4 * i, e, 4)) return kTruncatedData;
                named = std::max<uint64_t>(named, LE32(e));
            }
            sequence = true;
            if (chunks) chunks->sequenceAt = at + 8;
        } else if (std::memcmp(h, "icon", 4) == 0) {
            std::string fault = IconFault(b, at + 8, len, 0, &pixels);
            if (!fault.empty()) return fault;
            ++icons;
            if (chunks) chunks->icons.push_back(at + 8);
        }
        at += 8 + len + (len & 1);
    }
    if (!header || icons == 0 || frames > icons) return kHeaderError;
    if (sequence ? named >= icons : steps != icons) return kHeaderError;
    if (pixels * 4 > PlausiblePictureBytes(b.Size())) return kImplausible;
    if (chunks) chunks->steps = steps;
    return {};
}

// ---------------------------------------------------------------- IFF

std::string IffFault(CBytes& b)
{
    unsigned char h[20];
    if (!b.Read(0, h, 12) || std::memcmp(h, "FORM", 4) != 0) return "Not an IFF file";
    if (std::memcmp(h + 8, "ILBM", 4) != 0) return kHeaderError;
    // Chunks as the reader walks them, up to the picture's body.
    bool bmhd = false;
    uint32_t w = 0, ht = 0, planes = 0, compression = 0, transparent = 0, colours = 0;
    uint64_t at = 12;
    while (at + 8 <= b.Size()) {
        if (!b.Read(at, h, 8)) return kTruncatedData;
        const uint64_t len = (static_cast<uint64_t>(BE32(h + 4)) + 1) & ~static_cast<uint64_t>(1);
        const bool whole = len <= b.Size() - at - 8;
        if (std::memcmp(h, "BMHD", 4) == 0) {
            if (len < 14 || !whole || !b.Read(at + 8, h, 14)) return kTruncatedHeader;
            w = BE16(h);
            ht = BE16(h + 2);
            planes = h[8];
            compression = h[10];
            transparent = BE16(h + 12);
            bmhd = true;
        } else if (std::memcmp(h, "CMAP", 4) == 0) {
            if (!whole) return kTruncatedData;
            colours = static_cast<uint32_t>(std::min<uint64_t>(len / 3, UINT32_MAX));
        } else if (std::memcmp(h, "BODY", 4) == 0) {
            if (!bmhd) return kHeaderError;
            // The reader divides by the width and the planes, sizes its
            // picture from the header alone, and looks the transparent
            // colour up in the colour map.
            if ((planes < 1 || planes > 8) && planes != 24) return kHeaderError;
            if (compression > 1 || transparent >= colours) return kHeaderError;
            std::string fault = SizeFault(w, ht, b.Size());
            if (!fault.empty()) return fault;
            const uint64_t rows = (static_cast<uint64_t>(w) + 15) / 16 * 2 * ht * planes;
            if (compression == 0 && (!whole || len < rows)) return kTruncatedData;
            return {};
        }
        at += 8 + len;
    }
    return kTruncatedData;
}

// ---------------------------------------------------------------- XPM

// The strings of an XPM file, outside comments and up to the closing brace
// of its array, checked against the values string (width, height, colours,
// characters per pixel): as many strings as it announces, each colour
// string holding a key and each pixel row all its pixels. The reader of the GUI library is given these strings rather than
// the file: its own extraction copies each string over the text before it
// with strncpy, whose result is undefined where the two overlap (a row
// longer than what lies before it, as in every wide picture).
std::string XpmLines(CBytes& b, std::vector<std::string>* lines)
{
    if (!Starts(b, "/* XPM */", 9)) return "Not an XPM file";
    std::vector<char> t(static_cast<size_t>(b.Size()));
    if (!b.Read(0, t.data(), t.size())) return kTruncatedData;
    lines->clear();
    for (size_t at = 9; at < t.size(); ++at) {
        if (t[at] == '/' && at + 1 < t.size() && t[at + 1] == '*') {
            const char* end = "*/";
            const auto close =
                std::search(t.begin() + static_cast<std::ptrdiff_t>(at) + 2, t.end(), end, end + 2);
            if (close == t.end()) return kTruncatedData;
            at = static_cast<size_t>(close - t.begin()) + 1;
        } else if (t[at] == '"') {
            const auto close = std::find(t.begin() + static_cast<std::ptrdiff_t>(at) + 1, t.end(), '"');
            if (close == t.end()) return kTruncatedData;
            const size_t to = static_cast<size_t>(close - t.begin());
            lines->emplace_back(t.data() + at + 1, to - at - 1);
            at = to;
        } else if (t[at] == '}') {
            break; // the array's end: what follows (padding, appended data) is no part of it
        }
    }
    if (lines->empty()) return kTruncatedHeader;
    const std::string& values = lines->front();
    const std::vector<unsigned char> v(values.begin(), values.end());
    size_t at = 0;
    uint64_t w = 0, ht = 0, colours = 0, chars = 0;
    if (!PnmNumber(v, &at, &w) || !PnmNumber(v, &at, &ht) || !PnmNumber(v, &at, &colours) ||
        !PnmNumber(v, &at, &chars))
        return kHeaderError;
    if (colours == 0 || chars == 0 || chars > 8) return kHeaderError;
    std::string fault = SizeFault(w, ht, b.Size());
    if (!fault.empty()) return fault;
    if (lines->size() < 1 + colours + ht) return kTruncatedData;
    for (uint64_t i = 1; i <= colours; ++i)
        if ((*lines)[i].size() < chars) return kHeaderError;
    for (uint64_t y = 0; y < ht; ++y)
        if ((*lines)[1 + colours + y].size() < w * chars) return kTruncatedData;
    return {};
}

std::string XpmFault(CBytes& b)
{
    std::vector<std::string> lines;
    return XpmLines(b, &lines);
}

// The stream of a load that has checked it already as a picture of the
// kind, while its reader runs: the guarded handler of that kind then gives
// it on unchecked.
struct SChecked {
    const wxInputStream* stream = nullptr;
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
    bool ownRead = false; // ReadOwn has had it already
};
thread_local SChecked t_checked;

class CCheckedScope {
public:
    CCheckedScope(const wxInputStream& stream, wxBitmapType type, bool ownRead = false) : m_was(t_checked)
    {
        t_checked = {&stream, type, ownRead};
    }
    ~CCheckedScope() { t_checked = m_was; }
    CCheckedScope(const CCheckedScope&) = delete;
    CCheckedScope& operator=(const CCheckedScope&) = delete;

private:
    SChecked m_was;
};

// A checked PNM read by the GUI library's reader from a copy, where the
// file as it is would mislead it: a header whose fields stand on the magic
// number's line, put on lines of their own (it would take the sizes from
// the samples), and text samples above the maximum, made the maximum (see
// CPnmTextAbove). 1 when read, 0 when not, -1 when the stream holds no such
// file.
int ReadPnmCopy(wxInputStream& stream, wxImage* image)
{
    CBytes b(stream);
    std::vector<unsigned char> t(static_cast<size_t>(std::min<uint64_t>(b.Size(), 1u << 16)));
    if (!b.Ok() || t.size() < 2 || !b.Read(0, t.data(), t.size())) return -1;
    SPnmOneLine one;
    const bool oneLine = PnmOneLine(t, &one), text = t[1] == '2' || t[1] == '3';
    SPnmHeader h;
    if ((!oneLine && !text) || !PnmHeader(b, &h).empty()) return -1;
    try {
        std::string samples;
        const bool clamped = PnmTextClamped(b, h, &samples);
        if (!oneLine && !clamped) return -1;
        std::string copy = oneLine ? std::string{'P', static_cast<char>(t[1]), '\n'} + std::to_string(h.w) +
                                         ' ' + std::to_string(h.h) + '\n' + std::to_string(h.maxval) + '\n'
                                   : std::string(static_cast<size_t>(h.dataAt), '\0');
        if (!oneLine && !b.Read(0, copy.data(), copy.size())) return 0;
        if (clamped) {
            copy += samples;
        } else {
            const size_t head = copy.size();
            copy.resize(head + static_cast<size_t>(b.Size() - h.dataAt));
            if (!b.Read(h.dataAt, &copy[head], copy.size() - head)) return 0;
        }
        wxMemoryInputStream mem(copy.data(), copy.size());
        const CCheckedScope checked(mem, wxBITMAP_TYPE_PNM, true); // as its file was
        wxImage read;
        if (!read.LoadFile(mem, wxBITMAP_TYPE_PNM)) return 0;
        *image = read;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// A checked binary PNM whose samples the GUI library's reader gets wrong,
// read here: one of two bytes a sample (a maximum past 255), which it takes
// a byte a sample, and so reads the high bytes of the first half of its
// samples as samples scaled down from the maximum (mostly 0); one of a
// maximum below 255, whose samples above the maximum it scales past 255 and
// keeps the low byte of (32 of 10 opens as 48). Samples above the maximum
// are taken as the maximum, and each is scaled to 8 bits as that reader
// scales samples of one byte, rounded down (5 of 10 is 127, 4660 of 65535
// is 18). 1 when read, 0 when not, -1 when the stream holds no such file.
int ReadPnmBinary(wxInputStream& stream, wxImage* image)
{
    CBytes b(stream);
    SPnmHeader h;
    if (!b.Ok() || !PnmHeader(b, &h).empty() || h.kind < 5 || h.maxval == 255) return -1;
    const uint64_t channels = h.kind == 6 ? 3 : 1, samples = h.w * h.h * channels;
    const size_t width = h.maxval > 255 ? 2 : 1; // bytes a sample
    if (h.w > INT_MAX || h.h > INT_MAX) return 0;
    // Samples of a byte by a table.
    unsigned char scaled[256];
    for (unsigned v = 0; v < 256; ++v)
        scaled[v] = static_cast<unsigned char>(std::min<uint64_t>(v, h.maxval) * 255 / h.maxval);
    try {
        wxImage read(static_cast<int>(h.w), static_cast<int>(h.h), false);
        if (!read.IsOk()) return 0;
        unsigned char* rgb = read.GetData();
        unsigned char buf[1 << 13];
        for (uint64_t i = 0; i < samples;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf / width, samples - i));
            if (!b.Read(h.dataAt + width * i, buf, width * n)) return 0;
            for (size_t k = 0; k < n; ++k, ++i) {
                const unsigned char v =
                    width == 1 ? scaled[buf[k]]
                               : static_cast<unsigned char>(std::min<uint64_t>(BE16(buf + 2 * k), h.maxval) *
                                                            255 / h.maxval);
                if (channels == 3) {
                    rgb[i] = v;
                } else {
                    std::memset(rgb + 3 * i, v, 3);
                }
            }
        }
        *image = read;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// A checked GIF with pixels of colours past their tables (t_gifOutside),
// read by the GUI library's reader from a copy whose tables all hold 256
// colours, those added black, as other readers show them: the reader would
// take them from memory it never wrote. 1 when read, 0 when not, -1 when
// it has no such pixels.
int ReadGifPadded(wxInputStream& stream, wxImage* image, int index)
{
    CBytes b(stream);
    SGifTables tables;
    unsigned char h[13];
    if (!b.Ok() || !b.Read(0, h, 13) || !GifFault(b, &tables).empty()) return 0;
    if (!tables.outside) return -1;
    // Each table grows to 768 bytes: a file of many small frames with
    // tables of their own is refused before its copy outgrows it.
    const uint64_t grown = 768 * (tables.local.size() + 1);
    if (grown > 2 * b.Size() + (uint64_t{1} << 16)) return 0;
    const auto padded = [](unsigned char flags) { return static_cast<char>((flags & 0x78) | 0x87); };
    try {
        std::string copy(reinterpret_cast<const char*>(h), 10);
        copy += padded(h[10]);
        copy.append(reinterpret_cast<const char*>(h + 11), 2);
        uint64_t from = 13;
        const auto table = [&](uint64_t bytes) {
            const size_t at = copy.size();
            copy.resize(at + 768, '\0');
            if (!b.Read(from, &copy[at], static_cast<size_t>(bytes))) return false;
            from += bytes;
            return true;
        };
        const auto upTo = [&](uint64_t to) {
            const size_t at = copy.size();
            copy.resize(at + static_cast<size_t>(to - from));
            if (!b.Read(from, &copy[at], copy.size() - at)) return false;
            from = to;
            return true;
        };
        if (!table(detail::GifColourTableBytes(h[10]))) return 0;
        for (uint64_t d : tables.local) {
            unsigned char flags = 0;
            if (!upTo(d + 9) || !b.Read(from, &flags, 1)) return 0;
            copy += padded(flags);
            ++from;
            if (!table(detail::GifColourTableBytes(flags))) return 0;
        }
        if (!upTo(b.Size())) return 0;
        wxMemoryInputStream mem(copy.data(), copy.size());
        const CCheckedScope checked(mem, wxBITMAP_TYPE_GIF, true); // as its file was
        wxImage read;
        if (!read.LoadFile(mem, wxBITMAP_TYPE_GIF, index)) return 0;
        *image = read;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// A checked animated cursor: the icon of step index (-1: step 0), by the
// GUI library's reader of icon and cursor directories, at the size that
// reader picks from the icon chunk. 1 when read, 0 when not. The library's
// reader of the whole file reads each icon chunk so, but then goes on from
// where that picture's data ended, not from the chunk's end: after an icon
// whose largest picture comes before a smaller one it reads pictures as
// chunks, keeps fewer icons than steps and shows one from before its table.
int ReadAni(wxInputStream& stream, wxImage* image, int index)
{
    uint64_t iconAt = 0;
    {
        CBytes b(stream);
        SAniChunks chunks;
        if (!b.Ok() || !AniFault(b, &chunks).empty()) return 0;
        const uint64_t step = index < 0 ? 0 : static_cast<uint64_t>(index);
        if (step >= chunks.steps) return 0;
        uint64_t icon = step;
        if (chunks.sequenceAt != 0) {
            unsigned char e[4];
            if (!b.Read(chunks.sequenceAt + 4 * step, e, 4)) return 0;
            icon = LE32(e);
        }
        if (icon >= chunks.icons.size()) return 0;
        iconAt = chunks.icons[static_cast<size_t>(icon)];
    } // the stream back where it started
    const wxFileOffset start = stream.TellI();
    if (start == wxInvalidOffset ||
        stream.SeekI(start + static_cast<wxFileOffset>(iconAt)) == wxInvalidOffset)
        return 0;
    // Its directory's picture offsets count from where it starts: it reads
    // on from there, in pieces, as the whole file's reader did.
    wxBufferedInputStream buffered(stream);
    wxCURHandler cursors; // a cursor's hot spot too, as for the whole file
    wxImage read;
    if (!cursors.DoLoadFile(&read, buffered, false, -1) || !read.IsOk()) return 0;
    read.SetType(wxBITMAP_TYPE_ANI);
    *image = read;
    return 1;
}

// The steps of an animated cursor that passes its check, the indices
// ReadAni reads; wxNOT_FOUND when the check refuses it. The GUI library's
// count reads the whole file with its own reader, which reads before its
// table where its walk of the chunks parts from the check's (a sequence
// chunk longer than the steps, a rate chunk shorter).
int AniSteps(wxInputStream& stream)
{
    if (!stream.IsSeekable()) return wxNOT_FOUND;
    CBytes b(stream);
    SAniChunks chunks;
    if (!b.Ok() || !AniFault(b, &chunks).empty()) return wxNOT_FOUND;
    return static_cast<int>(std::min<uint64_t>(chunks.steps, INT_MAX));
}

// The picture's columns (and its alpha's) in the opposite order.
void MirrorColumns(wxImage* image)
{
    const size_t w = static_cast<size_t>(image->GetWidth()), h = static_cast<size_t>(image->GetHeight());
    unsigned char* alpha = image->HasAlpha() ? image->GetAlpha() : nullptr;
    for (size_t y = 0; y < h; ++y) {
        unsigned char* row = image->GetData() + 3 * w * y;
        for (unsigned char *l = row, *r = row + 3 * (w - 1); l < r; l += 3, r -= 3) {
            std::swap(l[0], r[0]);
            std::swap(l[1], r[1]);
            std::swap(l[2], r[2]);
        }
        if (alpha) std::reverse(alpha + w * y, alpha + w * (y + 1));
    }
}

// A TGA file's stream with its header's image origin read as 0.
class CTgaOriginHidden : public wxWrapperInputStream {
public:
    explicit CTgaOriginHidden(wxInputStream& stream) : wxWrapperInputStream(stream), m_start(stream.TellI())
    {}

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        const wxFileOffset at = m_parent_i_stream->TellI();
        const size_t n = wxWrapperInputStream::OnSysRead(buffer, size);
        if (at == wxInvalidOffset || m_start == wxInvalidOffset) return n;
        const wxFileOffset from = std::max(at, m_start + 8);
        const wxFileOffset to = std::min(at + static_cast<wxFileOffset>(n), m_start + 12);
        for (wxFileOffset i = from; i < to; ++i) static_cast<char*>(buffer)[i - at] = 0;
        return n;
    }

private:
    const wxFileOffset m_start;
};

// The GUI library's reader takes the top bit of a pixel of 16 bits (and of
// a colour map's entry of 16 bits) for alpha, and reads it inverted: a set
// bit transparent. The descriptor's count of alpha bits says whether a
// pixel's bit is alpha at all. With none it is no alpha and the picture
// has none, as one of 24 bits; with one (or more) a set bit is opaque and a
// clear one transparent, as ImageMagick reads it (Pillow shows every pixel
// opaque): what the writer declared, as it is for pixels of 32 bits. A
// map's entries are opaque whatever the descriptor says, as both show
// them. The reader's alpha is 0 or 255 alone, so turning it over gives the
// bit as stored.
void TgaAttributeAlpha(const unsigned char* h, bool mapped, wxImage* image)
{
    if (!image->HasAlpha()) return;
    if (mapped || (h[17] & 0x0f) == 0) {
        image->ClearAlpha();
        return;
    }
    unsigned char* alpha = image->GetAlpha();
    const size_t n = static_cast<size_t>(image->GetWidth()) * static_cast<size_t>(image->GetHeight());
    for (size_t i = 0; i < n; ++i) alpha[i] = static_cast<unsigned char>(255 - alpha[i]);
}

// A checked TGA whose header gives an image origin, or whose rows run from
// right to left: the GUI library's reader takes the origin off the size
// and reads every row from left to right. Read with the origin hidden
// (other readers place the picture by the descriptor alone, as the
// format's writers mean it), then its columns mirrored when the rows run
// from right to left. Pixels or map entries of 16 bits get the alpha their
// attribute bit gives (TgaAttributeAlpha). 1 when read, 0 when not, -1
// when the header has none of these.
int ReadTga(wxInputStream& stream, wxImage* image)
{
    unsigned char h[18];
    {
        CBytes b(stream);
        if (!b.Ok() || !b.Read(0, h, 18)) return -1;
    } // the stream back where it started
    const int type = h[2] & ~8;
    const bool origin = LE32(h + 8) != 0, rightToLeft = (h[17] & 0x10) != 0;
    const bool mapped16 = type == 1 && h[1] == 1 && h[7] == 16;
    const bool attribute = (type == 2 && h[16] == 16) || mapped16;
    if (!origin && !rightToLeft && !attribute) return -1;
    wxBufferedInputStream buffered(stream); // the reader reads a few bytes at a time
    CTgaOriginHidden hidden(buffered);
    wxInputStream& from = origin ? static_cast<wxInputStream&>(hidden) : buffered;
    const CCheckedScope checked(from, wxBITMAP_TYPE_TGA, true); // as its file was
    wxImage read;
    if (!read.LoadFile(from, wxBITMAP_TYPE_TGA)) return 0;
    if (rightToLeft) MirrorColumns(&read);
    if (attribute) TgaAttributeAlpha(h, mapped16, &read);
    *image = read;
    return 1;
}

// A checked file read by our own reader where the GUI library's reads a
// valid file wrong (run-length coded BMP rows, binary PNM samples of two
// bytes or above a maximum below 255, an animated cursor of icons of
// several sizes, a TGA with an image origin, rows from right to left or
// pixels of 16 bits), or from a copy where the file would mislead it (a
// PNM header on its magic number's line, text PNM samples above the
// maximum) or needs more than it holds (a GIF whose check found pixels of
// colours past their tables: gifOutside): 1 when read, 0 when not, -1 when
// the GUI library's reader is to read it.
int ReadOwn(wxBitmapType type, wxInputStream& stream, wxImage* image, int index, bool gifOutside)
{
    if (type == wxBITMAP_TYPE_BMP) return ReadBmpRuns(stream, image);
    if (type == wxBITMAP_TYPE_GIF) return gifOutside ? ReadGifPadded(stream, image, index) : -1;
    if (type == wxBITMAP_TYPE_ANI) return ReadAni(stream, image, index);
    if (type == wxBITMAP_TYPE_TGA) return ReadTga(stream, image);
    if (type != wxBITMAP_TYPE_PNM) return -1;
    const int binary = ReadPnmBinary(stream, image);
    return binary >= 0 ? binary : ReadPnmCopy(stream, image);
}

// The picture of the strings of a checked XPM file.
bool DecodeXpm(const std::vector<std::string>& lines, wxImage* image, bool verbose)
{
    std::vector<const char*> data;
    for (const std::string& line : lines) data.push_back(line.c_str());
    data.push_back(nullptr);
    *image = wxXPMDecoder().ReadData(data.data());
    if (!image->IsOk() && verbose) wxLogError("Failed to read the XPM picture.");
    return image->IsOk();
}

std::string KindFault(wxBitmapType type, CBytes& b)
{
    switch (type) {
    case wxBITMAP_TYPE_BMP: return BmpFault(b);
    case wxBITMAP_TYPE_PNG: return PngFault(b);
    case wxBITMAP_TYPE_JPEG: return JpegFault(b);
    case wxBITMAP_TYPE_GIF: return GifFault(b);
    case wxBITMAP_TYPE_PCX: return PcxFault(b);
    case wxBITMAP_TYPE_PNM: return PnmFault(b);
    case wxBITMAP_TYPE_TGA: return TgaFault(b);
    case wxBITMAP_TYPE_TIFF: return TiffFault(b);
    case wxBITMAP_TYPE_ICO:
    case wxBITMAP_TYPE_CUR: {
        uint64_t pixels = 0;
        std::string fault = IconFault(b, 0, b.Size(), type == wxBITMAP_TYPE_ICO ? 1 : 2, &pixels);
        if (fault.empty() && pixels * 4 > PlausiblePictureBytes(b.Size())) return kImplausible;
        return fault;
    }
    case wxBITMAP_TYPE_ANI: return AniFault(b);
    case wxBITMAP_TYPE_IFF: return IffFault(b);
    case wxBITMAP_TYPE_XPM: return XpmFault(b);
    default: return "Unknown picture format";
    }
}

// What libtiff says while the GUI library's TIFF reader runs on this
// thread, counted when it refuses the picture (TiffWordOf's Fatal ones):
// that reader goes on past strips its decoder cannot read and calls the
// page it made up a picture. Group 3 rows that do not decode leave the
// picture to the check, which counts them; other warnings are of tags,
// which the reader may do without.
struct STiffReadWords {
    int refusing = 0;
    bool jpegRecovered = false; // a JpegRecovered one
};
thread_local STiffReadWords* t_tiffWords = nullptr;
std::atomic<TIFFErrorHandlerExt> g_otherTiffError{nullptr};
std::atomic<TIFFErrorHandlerExt> g_otherTiffWarning{nullptr};

// Set while one of the handlers below runs on this thread: a handler
// installed after ours that passes what it gets on to the one it replaced
// calls ours again from the one ours passed it to, round and round.
thread_local bool t_inTiffHandler = false;

class CTiffHandlerTurn {
public:
    CTiffHandlerTurn() : m_first(!t_inTiffHandler) { t_inTiffHandler = true; }
    ~CTiffHandlerTurn()
    {
        if (m_first) t_inTiffHandler = false;
    }
    CTiffHandlerTurn(const CTiffHandlerTurn&) = delete;
    CTiffHandlerTurn& operator=(const CTiffHandlerTurn&) = delete;
    bool First() const { return m_first; }

private:
    bool m_first;
};

void CountTiffError(thandle_t h, const char* module, const char* fmt, va_list ap)
{
    const CTiffHandlerTurn turn;
    if (!turn.First()) return;
    if (t_tiffWords != nullptr && TiffWordOf(true, module, fmt, ap) == ETiffWord::Fatal)
        ++t_tiffWords->refusing;
    if (const TIFFErrorHandlerExt other = g_otherTiffError.load()) other(h, module, fmt, ap);
}

void CountTiffWarning(thandle_t h, const char* module, const char* fmt, va_list ap)
{
    const CTiffHandlerTurn turn;
    if (!turn.First()) return;
    if (t_tiffWords != nullptr) {
        const ETiffWord word = TiffWordOf(false, module, fmt, ap);
        if (word == ETiffWord::Fatal) ++t_tiffWords->refusing;
        if (word == ETiffWord::JpegRecovered) t_tiffWords->jpegRecovered = true;
    }
    if (const TIFFErrorHandlerExt other = g_otherTiffWarning.load()) other(h, module, fmt, ap);
}

class CTiffWatch {
public:
    // Watches the reader of the TIFF that starts where stream is.
    explicit CTiffWatch(wxInputStream& stream) : m_stream(stream), m_start(stream.TellI()), m_was(t_tiffWords)
    {
        // Beside the handlers the GUI library installs, which log; again
        // each time, should another have taken their place.
        const TIFFErrorHandlerExt error = TIFFSetErrorHandlerExt(CountTiffError);
        if (error != CountTiffError) g_otherTiffError = error;
        const TIFFErrorHandlerExt warning = TIFFSetWarningHandlerExt(CountTiffWarning);
        if (warning != CountTiffWarning) g_otherTiffWarning = warning;
        t_tiffWords = &m_words;
    }
    ~CTiffWatch() { t_tiffWords = m_was; }
    CTiffWatch(const CTiffWatch&) = delete;
    CTiffWatch& operator=(const CTiffWatch&) = delete;
    // Whether nothing said refuses the picture, once its JPEG data, should
    // a warning of it have been said, decodes again without a word of data
    // lost. The stream is left where the reader left it.
    bool Quiet() const
    {
        if (m_words.refusing != 0) return false;
        if (!m_words.jpegRecovered) return true;
        const wxFileOffset end = m_stream.TellI();
        bool sound = false;
        if (m_start != wxInvalidOffset && m_stream.SeekI(m_start) != wxInvalidOffset) {
            CBytes b(m_stream);
            sound = b.Ok() && TiffJpegFault(b).empty();
        }
        if (end != wxInvalidOffset) m_stream.SeekI(end);
        return sound;
    }

private:
    wxInputStream& m_stream;
    const wxFileOffset m_start;
    STiffReadWords* m_was;
    STiffReadWords m_words;
};

// While a TIFF is read on this thread (CStraightAlpha), libtiff is told of
// unassociated alpha, colour stored unmultiplied beside its alpha, that it
// is associated: its RGBA interface, which the GUI library's reader uses,
// multiplies unassociated colour by its alpha (255 at alpha 128 gives 128)
// and hands on associated colour as stored, which that reader takes for
// colour beside its alpha. So the picture gets the stored colour exactly,
// where dividing by alpha again would lose it at low alpha.
thread_local int t_straightAlpha = 0;
// Set while one lives when the TIFF directory read last stores its colour
// multiplied by its alpha (associated alpha, as the file says), which the
// reader hands on as stored: see UnmultiplyTiffPicture.
thread_local bool t_storedMultiplied = false;
std::atomic<TIFFExtendProc> g_otherTiffExtender{nullptr};
const char* const kTiffSetterKey = "VOQ straight alpha"; // a TIFF's setter before ours

int CallTiffSetter(TIFFVSetMethod set, TIFF* tif, uint32_t tag, ...)
{
    va_list ap;
    va_start(ap, tag);
    const int done = set(tif, tag, ap);
    va_end(ap);
    return done;
}

// The kind of extra sample some writers store for unassociated alpha,
// which libtiff's setter takes as that.
constexpr uint16_t kUnassociatedAlphaToo = 999;

// libtiff's setter of a TIFF's tags, the first extra sample's kind
// associated alpha where it says unassociated.
int StraightAlphaSetter(TIFF* tif, uint32_t tag, va_list ap)
{
    const auto set = reinterpret_cast<TIFFVSetMethod>(TIFFGetClientInfo(tif, kTiffSetterKey));
    if (tag == TIFFTAG_EXTRASAMPLES) {
        va_list copy;
        va_copy(copy, ap);
        const int count = va_arg(copy, int); // a uint16_t, promoted
        const uint16_t* kinds = va_arg(copy, const uint16_t*);
        va_end(copy);
        if (count >= 1 && kinds != nullptr && kinds[0] == EXTRASAMPLE_ASSOCALPHA) t_storedMultiplied = true;
        if (count >= 1 && kinds != nullptr &&
            (kinds[0] == EXTRASAMPLE_UNASSALPHA || kinds[0] == kUnassociatedAlphaToo)) {
            try {
                std::vector<uint16_t> associated(kinds, kinds + count);
                associated[0] = EXTRASAMPLE_ASSOCALPHA;
                return CallTiffSetter(set, tif, tag, count, associated.data());
            } catch (const std::bad_alloc&) {
                // No exception through libtiff: the kinds as they are.
            }
        }
    }
    return set(tif, tag, ap);
}

// Called by libtiff as it starts each directory of every TIFF, before it
// reads the directory's tags.
void StraightAlphaExtender(TIFF* tif)
{
    if (const TIFFExtendProc other = g_otherTiffExtender.load()) other(tif);
    if (t_straightAlpha == 0) return;
    t_storedMultiplied = false;
    TIFFTagMethods* methods = TIFFAccessTagMethods(tif);
    if (methods == nullptr || methods->vsetfield == nullptr || methods->vsetfield == StraightAlphaSetter)
        return;
    TIFFSetClientInfo(tif, reinterpret_cast<void*>(methods->vsetfield), kTiffSetterKey);
    methods->vsetfield = StraightAlphaSetter;
}

// Stored colour beside unassociated alpha for the TIFFs this thread opens
// while one lives.
class CStraightAlpha {
public:
    CStraightAlpha()
    {
        static std::once_flag installed;
        std::call_once(installed, [] { g_otherTiffExtender = TIFFSetTagExtender(StraightAlphaExtender); });
        ++t_straightAlpha;
    }
    ~CStraightAlpha() { --t_straightAlpha; }
    CStraightAlpha(const CStraightAlpha&) = delete;
    CStraightAlpha& operator=(const CStraightAlpha&) = delete;
};

// Colour of 8 bits stored multiplied by its alpha, divided back: colour ×
// 255 / alpha, rounded, at most 255 (0 where the alpha is 0).
unsigned char Unmultiplied8(unsigned c, unsigned a)
{
    return a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (c * 255 + a / 2) / a));
}

// The same of 16 bits, narrowed to 8 then as libtiff narrows every sample
// the reader gets (round(v / 257)), so that nothing is rounded before the
// division.
uint32_t Unmultiplied16(uint32_t c, uint32_t a)
{
    // Opaque colour is as stored; c × 65535 + a / 2 fits 32 bits.
    const uint32_t v = a == 65535 ? c : a == 0 ? 0 : std::min<uint32_t>(65535, (c * 65535 + a / 2) / a);
    return (v + 128) / 257;
}

uint32_t Sample16(const unsigned char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2); // libtiff hands on samples in the machine's order
    return v;
}

// libtiff's RGBA interface with its put routines replaced (as its manual
// allows): pixels of 16 bits a sample whose colour is stored multiplied by
// their alpha, planes together (RGB or grey, then the alpha) or apart
// (RGB), divided back. The routines step through the samples as libtiff's
// own do.
void PutUnmultipliedContig16(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h,
                             int32_t fromskew, int32_t toskew, unsigned char* pp)
{
    const size_t spp = img->samplesperpixel;
    const bool grey = img->photometric == PHOTOMETRIC_MINISBLACK;
    const size_t alphaAt = grey ? 2 : 6; // in bytes
    const ptrdiff_t skip = static_cast<ptrdiff_t>(fromskew) * static_cast<ptrdiff_t>(spp) * 2;
    for (; h > 0; --h) {
        for (uint32_t x = w; x > 0; --x) {
            const uint32_t a = Sample16(pp + alphaAt);
            const uint32_t r = Unmultiplied16(Sample16(pp), a);
            const uint32_t g = grey ? r : Unmultiplied16(Sample16(pp + 2), a);
            const uint32_t b = grey ? r : Unmultiplied16(Sample16(pp + 4), a);
            *cp++ = r | g << 8 | b << 16 | (a + 128) / 257 << 24;
            pp += spp * 2;
        }
        cp += toskew;
        pp += skip;
    }
}

void PutUnmultipliedSeparate16(TIFFRGBAImage*, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h,
                               int32_t fromskew, int32_t toskew, unsigned char* r, unsigned char* g,
                               unsigned char* b, unsigned char* a)
{
    const ptrdiff_t row = (static_cast<ptrdiff_t>(w) + fromskew) * 2;
    for (; h > 0; --h) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t alpha = Sample16(a + 2 * x);
            *cp++ = Unmultiplied16(Sample16(r + 2 * x), alpha) |
                    Unmultiplied16(Sample16(g + 2 * x), alpha) << 8 |
                    Unmultiplied16(Sample16(b + 2 * x), alpha) << 16 | (alpha + 128) / 257 << 24;
        }
        r += row;
        g += row;
        b += row;
        a += row;
        cp += toskew;
    }
}

// The colour of a picture read from page index of a TIFF of 16 bits a
// sample whose colour is stored multiplied by its alpha, divided back
// before it is narrowed to 8 bits. False, the picture unchanged, when the
// page is of another layout, does not read whole, or its alpha is not the
// picture's (pixels placed otherwise).
bool UnmultiplyTiff16(CBytes& b, int index, wxImage* image)
{
    STiffWords words;
    STiffSource source{&b, 0};
    TIFF* tif = OpenTiff(&source, &words);
    if (tif == nullptr) return false;
    const std::unique_ptr<TIFF, void (*)(TIFF*)> closed(tif, TIFFClose);
    if (index > 0 && !TIFFSetDirectory(tif, static_cast<tdir_t>(index))) return false;
    uint16_t bits = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    char why[1024] = "";
    TIFFRGBAImage img;
    if (bits != 16 || !TIFFRGBAImageOK(tif, why) || !TIFFRGBAImageBegin(&img, tif, 0, why)) return false;
    const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> ended(&img, TIFFRGBAImageEnd);
    const size_t w = static_cast<size_t>(image->GetWidth()), h = static_cast<size_t>(image->GetHeight());
    const bool rgb = img.photometric == PHOTOMETRIC_RGB && img.samplesperpixel >= 4;
    const bool grey = img.photometric == PHOTOMETRIC_MINISBLACK && img.samplesperpixel >= 2 && img.isContig;
    if (img.alpha != EXTRASAMPLE_ASSOCALPHA || img.bitspersample != 16 || !(rgb || grey) || img.width != w ||
        img.height != h)
        return false;
    if (img.isContig)
        img.put.contig = PutUnmultipliedContig16;
    else
        img.put.separate = PutUnmultipliedSeparate16;
    img.req_orientation = ORIENTATION_TOPLEFT; // as the reader asks for it
    std::vector<uint32_t> raster;
    try {
        raster.resize(w * h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!TIFFRGBAImageGet(&img, raster.data(), static_cast<uint32_t>(w), static_cast<uint32_t>(h)) ||
        words.refusing != 0)
        return false;
    const unsigned char* alpha = image->GetAlpha();
    for (size_t i = 0; i < w * h; ++i)
        if (raster[i] >> 24 != alpha[i]) return false;
    unsigned char* rgbOut = image->GetData();
    for (size_t i = 0; i < w * h; ++i, rgbOut += 3) {
        rgbOut[0] = static_cast<unsigned char>(raster[i]);
        rgbOut[1] = static_cast<unsigned char>(raster[i] >> 8);
        rgbOut[2] = static_cast<unsigned char>(raster[i] >> 16);
    }
    return true;
}

// A picture the GUI library's reader read from page index of the TIFF at
// start of stream, when libtiff said that page stores its colour
// multiplied by its alpha (t_storedMultiplied): the reader hands that
// colour on as stored, darkened, as colour beside its alpha. Other readers
// divide it back, and so does this: at 16 bits a sample from the samples
// themselves, else from the 8 bits the reader got. The stream is left
// where it was.
void UnmultiplyTiffPicture(wxInputStream& stream, wxFileOffset start, int index, wxImage* image)
{
    if (!image->IsOk() || !image->HasAlpha()) return;
    bool wide = false;
    const wxFileOffset end = stream.TellI();
    if (start != wxInvalidOffset && stream.SeekI(start) != wxInvalidOffset) {
        CBytes b(stream);
        wide = b.Ok() && UnmultiplyTiff16(b, index, image);
    }
    if (end != wxInvalidOffset) stream.SeekI(end);
    t_storedMultiplied = false; // libtiff read the page again
    if (wide) return;
    // Every colour at every alpha, looked up: a division each costs more
    // than the reader spends on a pixel.
    static const std::vector<unsigned char> table = [] {
        std::vector<unsigned char> t(size_t{1} << 16);
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c) t[a << 8 | c] = Unmultiplied8(c, a);
        return t;
    }();
    unsigned char* rgb = image->GetData();
    const unsigned char* alpha = image->GetAlpha();
    const size_t n = static_cast<size_t>(image->GetWidth()) * static_cast<size_t>(image->GetHeight());
    for (size_t i = 0; i < n; ++i, rgb += 3) {
        const unsigned char* row = table.data() + (size_t{alpha[i]} << 8);
        rgb[0] = row[rgb[0]];
        rgb[1] = row[rgb[1]];
        rgb[2] = row[rgb[2]];
    }
}

// A refusal of the picture's file: the reason in the image's option
// kPictureFaultOption, and logged unless the caller asked for it there.
void Refuse(wxImage* image, const std::string& fault, bool verbose, bool quiet)
{
    if (verbose && !quiet) wxLogError("%s", wxString::FromUTF8(fault.c_str()));
    image->SetOption(detail::kPictureFaultOption, wxString::FromUTF8(fault.c_str()));
}

// A handler of the GUI library whose reader sees only what PictureFault
// lets through. A refusal leaves its reason in the image's option
// kPictureFaultOption, and logs it unless the image had that option before.
template <class Base, wxBitmapType kType> class CGuarded : public Base {
public:
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true, int index = -1) override
    {
        // A caller that gave the image the option asks for the reason
        // there, to say it in its own message.
        const bool quiet = image->HasOption(detail::kPictureFaultOption);
        if (Checked(stream)) {
            if (t_checked.ownRead) return ReadBase(image, stream, verbose, index, quiet);
            return ReadChecked(image, stream, verbose, index, quiet);
        }
        std::vector<std::string> lines;
        std::string fault;
        if (kType != wxBITMAP_TYPE_XPM) {
            fault = PictureFault(kType, stream);
        } else if (!stream.IsSeekable()) {
            fault = "Picture stream not seekable";
        } else {
            CBytes b(stream);
            fault = b.Ok() ? XpmLines(b, &lines) : "Picture stream not seekable";
        }
        if (!fault.empty()) {
            Refuse(image, fault, verbose, quiet);
            return false;
        }
        if (kType == wxBITMAP_TYPE_XPM) return DecodeXpm(lines, image, verbose);
        return ReadChecked(image, stream, verbose, index, quiet);
    }

protected:
    bool DoCanRead(wxInputStream& stream) override
    {
        if (!Checked(stream) && !PictureFault(kType, stream).empty()) return false;
        return Base::DoCanRead(stream);
    }

    int DoGetImageCount(wxInputStream& stream) override
    {
        if (kType == wxBITMAP_TYPE_ANI) return AniSteps(stream);
        return Base::DoGetImageCount(stream);
    }

private:
    static bool Checked(const wxInputStream& stream)
    {
        return t_checked.stream == &stream && t_checked.type == kType;
    }

    // The reader of a checked stream: ReadOwn's, else the GUI library's.
    bool ReadChecked(wxImage* image, wxInputStream& stream, bool verbose, int index, bool quiet)
    {
        const int own = ReadOwn(kType, stream, image, index, t_gifOutside); // as its check just found
        if (own >= 0) return own == 1;
        return ReadBase(image, stream, verbose, index, quiet);
    }

    // The GUI library's reader; a TIFF whose data libtiff says ends early or
    // does not decode is refused.
    bool ReadBase(wxImage* image, wxInputStream& stream, bool verbose, int index, bool quiet)
    {
        if (kType != wxBITMAP_TYPE_TIFF) return Base::LoadFile(image, stream, verbose, index);
        const wxFileOffset start = stream.TellI();
        const CTiffWatch watch(stream);
        const CStraightAlpha straight;
        const bool read = Base::LoadFile(image, stream, verbose, index);
        const bool multiplied = std::exchange(t_storedMultiplied, false);
        const bool sound = watch.Quiet();
        t_storedMultiplied = false; // should the watch have read the file again
        if (sound) {
            if (read && multiplied) UnmultiplyTiffPicture(stream, start, index, image);
            return read;
        }
        image->Destroy();
        Refuse(image, kDataError, verbose, quiet);
        return false;
    }
};

template <class Base, wxBitmapType kType> void Install()
{
    if (wxImageHandler* old = wxImage::FindHandler(kType)) wxImage::RemoveHandler(old->GetName());
    wxImage::AddHandler(new CGuarded<Base, kType>);
}

} // namespace

wxBitmapType PictureTypeOfName(const wxString& path)
{
    const wxString ext = wxFileName(path).GetExt();
    static const struct {
        const char* ext;
        wxBitmapType type;
    } table[] = {{"bmp", wxBITMAP_TYPE_BMP},   {"png", wxBITMAP_TYPE_PNG},  {"jpg", wxBITMAP_TYPE_JPEG},
                 {"jpeg", wxBITMAP_TYPE_JPEG}, {"gif", wxBITMAP_TYPE_GIF},  {"pcx", wxBITMAP_TYPE_PCX},
                 {"pnm", wxBITMAP_TYPE_PNM},   {"pbm", wxBITMAP_TYPE_PNM},  {"pgm", wxBITMAP_TYPE_PNM},
                 {"ppm", wxBITMAP_TYPE_PNM},   {"tif", wxBITMAP_TYPE_TIFF}, {"tiff", wxBITMAP_TYPE_TIFF},
                 {"tga", wxBITMAP_TYPE_TGA},   {"ico", wxBITMAP_TYPE_ICO},  {"cur", wxBITMAP_TYPE_CUR},
                 {"ani", wxBITMAP_TYPE_ANI},   {"iff", wxBITMAP_TYPE_IFF},  {"xpm", wxBITMAP_TYPE_XPM}};
    for (const auto& e : table)
        if (ext.CmpNoCase(e.ext) == 0) return e.type;
    return wxBITMAP_TYPE_INVALID;
}

wxBitmapType PictureTypeOfBytes(wxInputStream& stream)
{
    CBytes b(stream);
    unsigned char h[12] = {};
    if (!b.Ok() || !b.Read(0, h, std::min<uint64_t>(b.Size(), sizeof h))) return wxBITMAP_TYPE_INVALID;
    auto is = [&](const char* magic, size_t n, size_t at = 0) { return std::memcmp(h + at, magic, n) == 0; };
    if (is("BM", 2)) return wxBITMAP_TYPE_BMP;
    if (is("\x89PNG", 4)) return wxBITMAP_TYPE_PNG;
    if (is("\xff\xd8\xff", 3)) return wxBITMAP_TYPE_JPEG;
    if (is("GIF8", 4)) return wxBITMAP_TYPE_GIF;
    if (is("II*\0", 4) || is("MM\0*", 4) || is("II+\0", 4) || is("MM\0+", 4)) return wxBITMAP_TYPE_TIFF;
    if (h[0] == 'P' && h[1] >= '1' && h[1] <= '6') return wxBITMAP_TYPE_PNM;
    if (h[0] == 0x0a && h[1] <= 5 && h[2] == 1) return wxBITMAP_TYPE_PCX;
    if (is("FORM", 4)) return wxBITMAP_TYPE_IFF;
    if (is("RIFF", 4) && is("ACON", 4, 8)) return wxBITMAP_TYPE_ANI;
    if (is("\0\0\1\0", 4)) return wxBITMAP_TYPE_ICO;
    if (is("\0\0\2\0", 4)) return wxBITMAP_TYPE_CUR;
    if (is("/* XPM */", 9)) return wxBITMAP_TYPE_XPM;
    return wxBITMAP_TYPE_INVALID;
}

uint64_t PlausiblePictureBytes(uint64_t fileBytes) { return detail::PictureBytesOfFile(fileBytes); }

std::string PictureFault(wxBitmapType type, wxInputStream& stream)
{
    if (!stream.IsSeekable()) return "Picture stream not seekable";
    CBytes b(stream);
    if (!b.Ok()) return "Picture stream not seekable";
    return KindFault(type, b);
}

CPictureFile::CPictureFile(const wxString& path, wxBitmapType type) : m_type(type)
{
    {
        wxLogNull quiet; // the callers' messages say it
        if (!wxFileName::FileExists(path) || !m_file.Open(path, "rb")) {
            m_fault = "Failed to open";
            return;
        }
    }
    // The streams of wxImage::LoadFile: the reader is given a buffered
    // stream of its own after the check, which reads in pieces of its own.
    m_stream = std::make_unique<wxFFileInputStream>(m_file);
    if (m_type == wxBITMAP_TYPE_INVALID) m_type = PictureTypeOfBytes(*m_stream);
    if (m_type != wxBITMAP_TYPE_XPM) {
        m_fault = PictureFault(m_type, *m_stream);
        m_gifOutside = m_type == wxBITMAP_TYPE_GIF && t_gifOutside;
        return;
    }
    CBytes b(*m_stream);
    m_fault = b.Ok() ? XpmLines(b, &m_xpmLines) : "Picture stream not seekable";
}

CPictureFile::~CPictureFile() = default;

bool CPictureFile::Read(wxImage* picture)
{
    if (!m_fault.empty() || !m_stream) return false;
    wxImage read;
    bool ok = false;
    if (m_type == wxBITMAP_TYPE_XPM) {
        ok = DecodeXpm(m_xpmLines, &read, true);
    } else if (m_stream->SeekI(0) != wxInvalidOffset) {
        // Our own readers here too, whatever handlers are installed.
        const int own = ReadOwn(m_type, *m_stream, &read, -1, m_gifOutside);
        if (own >= 0) {
            ok = own == 1;
        } else {
            wxBufferedInputStream buffered(*m_stream);
            const CCheckedScope checked(buffered, m_type, true);
            read.SetOption(detail::kPictureFaultOption, wxString()); // the reason is ours to say
            // Whichever handler reads a TIFF, data its decoder says it
            // lost refuses it: the GUI library's own goes on past it.
            std::optional<CTiffWatch> watch;
            std::optional<CStraightAlpha> straight;
            const wxFileOffset start = buffered.TellI();
            if (m_type == wxBITMAP_TYPE_TIFF) {
                watch.emplace(buffered);
                straight.emplace();
            }
            ok = read.LoadFile(buffered, m_type, -1);
            // Unless the handler that read it was ours, which divided the
            // colour back already.
            const bool multiplied = straight && std::exchange(t_storedMultiplied, false);
            if (ok && watch && !watch->Quiet()) {
                ok = false;
                read.SetOption(detail::kPictureFaultOption, kDataError);
            }
            if (straight) t_storedMultiplied = false;
            if (ok && multiplied) UnmultiplyTiffPicture(buffered, start, -1, &read);
        }
    }
    if (ok) {
        *picture = read;
        return true;
    }
    const wxString why = read.GetOption(detail::kPictureFaultOption);
    m_fault = why.empty() ? std::string("Failed to read the picture") : std::string(why.utf8_str());
    return false;
}

std::string PictureFileFault(const wxString& path, wxBitmapType type)
{
    return CPictureFile(path, type).Fault();
}

bool LoadPicture(const wxString& path, wxBitmapType type, wxImage* picture, const char* who)
{
    auto fail = [&](const std::string& why) {
        OutWchar(std::cerr << who << ' ' << why << ": ", path.wc_str()) << '\n';
        std::cerr.flush();
        return false;
    };
    CPictureFile file(path, type);
    wxImage loaded;
    if (!file.Fault().empty() || !file.Read(&loaded)) return fail(file.Fault());
    *picture = loaded;
    return true;
}

void InitImageHandlers()
{
    // The order of wxInitAllImageHandlers, which readers of any kind try in
    // turn.
    Install<wxBMPHandler, wxBITMAP_TYPE_BMP>();
    Install<wxPNGHandler, wxBITMAP_TYPE_PNG>();
    Install<wxJPEGHandler, wxBITMAP_TYPE_JPEG>();
    Install<wxTIFFHandler, wxBITMAP_TYPE_TIFF>();
    Install<wxGIFHandler, wxBITMAP_TYPE_GIF>();
    Install<wxPNMHandler, wxBITMAP_TYPE_PNM>();
    Install<wxPCXHandler, wxBITMAP_TYPE_PCX>();
    Install<wxIFFHandler, wxBITMAP_TYPE_IFF>();
    Install<wxICOHandler, wxBITMAP_TYPE_ICO>();
    Install<wxCURHandler, wxBITMAP_TYPE_CUR>();
    Install<wxANIHandler, wxBITMAP_TYPE_ANI>();
    Install<wxTGAHandler, wxBITMAP_TYPE_TGA>();
    Install<wxXPMHandler, wxBITMAP_TYPE_XPM>();
}

} // namespace VOQ
