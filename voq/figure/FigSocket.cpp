// Settings command texts and messages received over a socket: figure data
// that replace the document's first figures, or a command text.
//
// Every size in a message is checked before anything is allocated or read
// from it, and the reader never leaves the stream out of step: a block
// whose size word disagrees with its counts is skipped by exactly that many
// bytes, without a buffer for it. A block is taken into a buffer that grows
// as its bytes arrive, so that what a message reserves follows what it
// carries, not what its headers announce.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include <wx/socket.h>

#include "voq/figure/FigFile.h"
#include "voq/figure/detail/FigKeys.h"
#include "voq/figure/detail/ShapeSolids.h"
#include "voq/foundation/Token.h"
#include "voq/foundation/detail/BigBuffer.h"

namespace VOQ {

namespace {

constexpr int kMaxFigures = 10000;
constexpr int64_t kMaxMessage = int64_t(1) << 30; // bytes of one figure data message
constexpr int64_t kMaxText = int64_t(1) << 24;    // bytes of one command text
constexpr long kTimeoutSeconds = 10;

void Prepare(wxSocketBase* sock)
{
    sock->SetFlags(wxSOCKET_WAITALL | wxSOCKET_BLOCK);
    // A stalled peer must not hold the reader for ever.
    sock->SetTimeout(kTimeoutSeconds);
}

// Reads exactly n bytes.
bool ReadAll(wxSocketBase* sock, void* buf, uint32_t n)
{
    if (n == 0) return true;
    sock->Read(buf, n);
    return !sock->Error() && sock->LastCount() == n;
}

bool ReadHeader(wxSocketBase* sock, SFigHeader* h)
{
    unsigned char bytes[SFigHeader::kBytes];
    if (!ReadAll(sock, bytes, sizeof bytes)) return false;
    h->Unpack(bytes);
    return true;
}

// Reads and drops n bytes in small pieces.
bool Skip(wxSocketBase* sock, int64_t n)
{
    std::vector<unsigned char> buf(64 * 1024);
    while (n > 0) {
        const uint32_t k = static_cast<uint32_t>(std::min<int64_t>(n, static_cast<int64_t>(buf.size())));
        if (!ReadAll(sock, buf.data(), k)) return false;
        n -= k;
    }
    return true;
}

enum class EBlock { kRead, kLost, kNoMemory };

// Reads a block of n bytes (0 .. INT_MAX) into a buffer to free with
// std::free, at first of 64 KiB, doubled as it fills up to exactly n. kRead
// with *out set; kLost when the socket fails or ends first; kNoMemory, the
// block's bytes passed over, when the buffer cannot grow.
EBlock ReadBlock(wxSocketBase* sock, int64_t n, unsigned char** out)
{
    constexpr int64_t kFirst = 64 * 1024;
    unsigned char* buf = nullptr;
    int64_t size = 0, got = 0;
    do {
        if (got == size) {
            // A new block and a copy rather than realloc: large blocks come
            // aligned in huge pages, which fill several times faster.
            const int64_t grown = std::max<int64_t>(1, std::min(n, size == 0 ? kFirst : 2 * size));
            unsigned char* more = nullptr;
            try {
                more = static_cast<unsigned char*>(detail::AllocLarge(static_cast<size_t>(grown)));
            } catch (const std::bad_alloc&) {
                std::free(buf);
                return Skip(sock, n - got) ? EBlock::kNoMemory : EBlock::kLost;
            }
            if (got > 0) std::memcpy(more, buf, static_cast<size_t>(got));
            std::free(buf);
            buf = more;
            size = grown;
        }
        const int64_t k = std::min(n, size) - got;
        if (!ReadAll(sock, buf + got, static_cast<uint32_t>(k))) {
            std::free(buf);
            return EBlock::kLost;
        }
        got += k;
    } while (got < n);
    *out = buf;
    return EBlock::kRead;
}

// Block size of a header in 64 bits; -1 for a negative count.
int64_t BlockBytes(const SFigHeader& h)
{
    if (h.xCount < 0 || h.yCount < 0 || h.zCount < 0 || h.colorCount < 0) return -1;
    return static_cast<int64_t>(h.xCount) * DataTypeSize(h.xType) +
           static_cast<int64_t>(h.yCount) * DataTypeSize(h.yType) +
           static_cast<int64_t>(h.zCount) * DataTypeSize(h.zType) + static_cast<int64_t>(h.colorCount) * 3;
}

// Peeks the first header's 48 bytes; false when they do not all arrive.
// The library's own Peek never waits, so a header still on its way would
// look short: the bytes are read with the waiting flags and handed back.
bool PeekHeader(wxSocketBase* sock, SFigHeader* h)
{
    unsigned char bytes[SFigHeader::kBytes];
    sock->Read(bytes, sizeof bytes);
    const uint32_t got = sock->LastCount();
    const bool error = sock->Error();
    if (got > 0) sock->Unread(bytes, got);
    if (error || got != sizeof bytes) return false;
    h->Unpack(bytes);
    return true;
}

} // namespace

// ---------------------------------------------------------------- command text

bool CFigFile::ReadCmd(const std::string& text)
{
    CToken tk(" \t\r\n", true);
    tk.AddString(text);
    int fig = -1;
    for (int row = 0; row < tk.LineCount(); ++row) {
        if (tk.TokenCount(row) == 0) continue;
        const std::string key = tk.GetToken(row, 0);
        if (key == "FigType") {
            const int k = tk.ToInt(row, 1);
            fig = k >= 0 && k < FigCount() ? k : -1;
            continue;
        }
        if (ApplyViewKey(tk, row, key, true)) continue;
        if (fig >= 0 && fig < FigCount())
            detail::ApplyFigKey(&figInfos[fig], tk, row, key, figHeaders[fig].colorCount != 0);
    }
    return true;
}

// ---------------------------------------------------------------- socket

int CFigFile::PeekSocket(wxSocketBase* sock)
{
    if (sock == nullptr) return -1;
    Prepare(sock);
    SFigHeader h;
    if (!PeekHeader(sock, &h)) return -1;
    const uint32_t w0 = static_cast<uint32_t>(h.headerSize);
    if (w0 & 0x8000u) return -1;
    return static_cast<int>(w0 >> 1);
}

int CFigFile::ReadSocket(wxSocketBase* sock)
{
    if (sock == nullptr) return 0;
    Prepare(sock);
    SFigHeader h;
    if (!PeekHeader(sock, &h)) {
        sock->Destroy();
        return 0;
    }
    const int plus = (static_cast<uint32_t>(h.headerSize) & 1u) ? 0 : 1;
    if (h.figCount != 0) return ReadSocket_Data(sock) ? 1 + plus : 0;
    return ReadSocket_Setting(sock) ? 3 + plus : 0;
}

bool CFigFile::ReadSocket_Setting(wxSocketBase* sock)
{
    if (sock == nullptr) return false;
    Prepare(sock);
    SFigHeader h;
    bool ok = ReadHeader(sock, &h);
    const int64_t n = h.dataSize;
    // A length the reader is not prepared to hold is refused unread.
    ok = ok && n >= 0 && n <= kMaxText;
    std::string text;
    unsigned char* bytes = nullptr;
    if (ok && n > 0) {
        ok = ReadBlock(sock, n, &bytes) == EBlock::kRead;
        if (ok) text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
        std::free(bytes);
    }
    sock->Destroy();
    if (!ok) return false;
    ReadCmd(text);
    return true;
}

bool CFigFile::ReadSocket_Data(wxSocketBase* sock)
{
    if (sock == nullptr) return false;
    Prepare(sock);
    // The whole message is read before the document changes, so that one
    // whose solids the budget refuses leaves the document as it was.
    struct SPlace {
        int i;         // figure number in the message
        bool replaces; // replaces figure i, else appended
        bool same;     // ... by a figure of the same type
        SFigHeader h;
        std::unique_ptr<unsigned char, decltype(&std::free)> data{nullptr, &std::free};
    };
    std::vector<SPlace> places;
    bool reset = false, lost = false;
    std::vector<int> marked; // figures whose data were not read
    int64_t total = 0;
    int n = 1;
    for (int i = 0; i < n; ++i) {
        SFigHeader h;
        if (!ReadHeader(sock, &h) || !h.IsValid() || h.figCount < 1 || h.figCount > kMaxFigures) {
            lost = true;
            break;
        }
        n = h.figCount;
        const int64_t block = BlockBytes(h);
        const int64_t sent = h.dataSize;
        if (block < 0 || sent < 0) {
            lost = true;
            break;
        }
        const bool match = sent == block;
        // What a header announces counts against the bound, its counts and
        // its size word alike.
        total += SFigHeader::kBytes + std::max(sent, block);
        if (block > INT_MAX || total > kMaxMessage) {
            lost = true;
            break;
        }

        // Figure i of the document is replaced by this one, or the figure is
        // appended; a header without elements places nothing. Nothing is
        // placed before the end, so figure i is still the document's own.
        const bool replaces = i < FigCount();
        const bool same = replaces && figHeaders[i].figType == h.figType;
        if (!same) reset = true;
        const bool placed = h.xCount != 0 || h.yCount != 0 || h.zCount != 0;
        if (!placed || !match) {
            // No block to hold, or a size word that disagrees with the counts:
            // the bytes the sender announced are passed over so the next header
            // is read in step. The figure this one would replace goes at the
            // end, with no buffer taken for the one that replaced it.
            if (placed && replaces) marked.push_back(i);
            if (!Skip(sock, sent)) {
                lost = true;
                break;
            }
            continue;
        }
        unsigned char* data = nullptr;
        const EBlock got = ReadBlock(sock, block, &data);
        if (got == EBlock::kLost) {
            if (replaces) marked.push_back(i);
            lost = true;
            break;
        }
        if (got == EBlock::kNoMemory) {
            std::cerr << "[CFigFile::ReadSocket_Data] Insufficient memory. Fig type No. " << i
                      << " skipped.\n";
            continue;
        }
        places.push_back(SPlace{i, replaces, same, h});
        places.back().data.reset(data);
    }
    sock->Destroy();

    // The scene is built from the whole document after the message, so its
    // shape figures are counted as the message would leave them: those it
    // keeps as well as those it brings. A message that leaves the count no
    // larger than it was (a document the program built or joined itself
    // may be past the budget) is not refused.
    std::vector<int64_t> points(static_cast<size_t>(FigCount()));
    int64_t before = 0;
    for (int k = 0; k < FigCount(); ++k)
        before += points[k] = detail::FigureSolidPoints(figHeaders[k], buffers[k]);
    for (const SPlace& p : places) {
        const int64_t made = detail::FigureSolidPoints(p.h, p.data.get());
        if (p.replaces)
            points[p.i] = made;
        else
            points.push_back(made);
    }
    for (int k : marked) points[k] = 0;
    int64_t after = 0;
    for (int64_t k : points) after += k;
    if (after > detail::kMaxDocSolidPoints && after > before) {
        std::cerr
            << "[CFigFile::ReadSocket_Data] The solids of the document's shape figures would make more than "
            << detail::kMaxDocSolidPoints << " surface points.\n";
        return false;
    }

    for (SPlace& p : places) {
        SFigInfo old;
        if (p.same) old = figInfos[p.i];
        const int at = PlaceFig(p.replaces ? p.i : FigCount(), p.h, p.data.release());
        // A figure that only changes its data keeps its settings.
        if (at >= 0 && p.same) figInfos[at] = old;
    }
    RemoveFigs(std::move(marked));
    WriteFigCounts();
    if (lost) return false;
    if (reset) ResetSharedInfoAxis();
    return true;
}

} // namespace VOQ
