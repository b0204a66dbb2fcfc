/*
 * Implements the figure document as three parallel vectors indexed alike: headers, display
 * settings and owned data buffers. Every insertion or removal edits all three together and then
 * rewrites each header's figure-count word. Each buffer comes zeroed from calloc and holds its
 * channels back to back; ChannelOffset adds up the sizes of the channels before a part to find
 * where X, Y, Z or the colours start. The selection index reaches every per-figure setting through
 * SelInfo, which treats an index out of range as no selection. Copying and const Append duplicate
 * buffers, the move Append hands the pointers over, and the view, axis and clip setters clamp or
 * wrap their input before storing it.
 */
#include "voq/figure/FigFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <type_traits>
#include <utility>

#include "voq/figure/detail/FigElement.h"
#include "voq/foundation/Token.h"
#include "voq/foundation/detail/BigBuffer.h"
#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

namespace {

// Byte size of a channel of count elements of the type, in 64 bits.
int64_t ChannelBytes(int32_t count, int32_t type)
{
    // The count is widened before the multiply, so 2,000,000,000 eight-byte elements give
    // 16,000,000,000 rather than an overflowed int.
    const int64_t n = static_cast<int64_t>(count) * DataTypeSize(type);
    // A negative count yields a negative product, which is counted as an empty channel.
    return n < 0 ? 0 : n;
}

// Each colour is one RGB byte triple, so 5 colours take 15 bytes.
int64_t ColorBytes(const SFigHeader& h) { return static_cast<int64_t>(h.colorCount) * 3; }

int64_t DataBytes(const SFigHeader& h)
{
    // For example 4 four-byte X values, 4 four-byte Y values, no Z and 4 colours give 16 + 16 + 0
    // + 12 = 44 bytes.
    return ChannelBytes(h.xCount, h.xType) + ChannelBytes(h.yCount, h.yType) +
           ChannelBytes(h.zCount, h.zType) + ColorBytes(h);
}

// Angle kept in (-pi, pi], else wrapped in single precision.
float WrapAngle(float a)
{
    // The comparison is made in double against the double constant M_PI rather than against a
    // rounded float pi.
    const double d = a;
    if (d > -M_PI && d <= M_PI) return a;
    // atan2 of the sine and cosine folds any angle back into the principal range; for example 4.0
    // becomes about 4 - 2pi = -2.283.
    return std::atan2(std::sin(a), std::cos(a));
}

} // namespace

// ---------------------------------------------------------------- life

CFigFile::CFigFile() : selection(-1) { Clear(true); }

// The selection starts at -1 so that Append can treat the document as empty; the copied selection
// then overrides whatever InsertFig set.
CFigFile::CFigFile(const CFigFile& other) : selection(-1)
{
    Append(other);
    sharedInfo = other.sharedInfo;
    selection = other.selection;
    // Figures that failed to insert shrink the count: a selection of 2 over 2 copied figures
    // becomes 1, and with none copied it becomes -1.
    if (selection >= FigCount()) selection = FigCount() - 1;
    for (int k = 0; k < 3; ++k) axisInfo[k] = other.axisInfo[k];
}

CFigFile& CFigFile::operator=(const CFigFile& other)
{
    // Without this guard, Clear would free the source's buffers before Append read them.
    if (this == &other) return *this;
    // Clearing first frees the old buffers; Append then rebuilds from an empty list.
    Clear(true);
    Append(other);
    sharedInfo = other.sharedInfo;
    selection = other.selection;
    if (selection >= FigCount()) selection = FigCount() - 1;
    for (int k = 0; k < 3; ++k) axisInfo[k] = other.axisInfo[k];
    return *this;
}

// Each buffer is released with free, matching the calloc or malloc that produced it.
CFigFile::~CFigFile() { Clear(true); }

// ---------------------------------------------------------------- queries

EFigType CFigFile::GetFigType(int i) const
{
    if (i < 0 || i >= FigCount()) return FIG_NONE;
    // The header stores the type as a plain integer word, which is cast to the enum without
    // further checking.
    return static_cast<EFigType>(figHeaders[i].figType);
}

bool CFigFile::Has3DFig() const
{
    for (const SFigHeader& h : figHeaders)
        if (IsFigType3D(h.figType)) return true;
    return false;
}

const SFigHeader* CFigFile::GetHeader(int i) const
{
    return i >= 0 && i < FigCount() ? &figHeaders[i] : nullptr;
}

const SFigInfo* CFigFile::GetFigInfo(int i) const
{
    return i >= 0 && i < FigCount() ? &figInfos[i] : nullptr;
}

const SAxisInfo* CFigFile::GetAxisInfo(int k) const { return k >= 0 && k < 3 ? &axisInfo[k] : nullptr; }

// Inserted figures have buffers of at most INT_MAX bytes, so every size and
// offset below fits an int.
int CFigFile::XByteSize(int i) const
{
    if (i < 0 || i >= FigCount()) return 0;
    return static_cast<int>(ChannelBytes(figHeaders[i].xCount, figHeaders[i].xType));
}

int CFigFile::YByteSize(int i) const
{
    if (i < 0 || i >= FigCount()) return 0;
    return static_cast<int>(ChannelBytes(figHeaders[i].yCount, figHeaders[i].yType));
}

int CFigFile::ZByteSize(int i) const
{
    if (i < 0 || i >= FigCount()) return 0;
    return static_cast<int>(ChannelBytes(figHeaders[i].zCount, figHeaders[i].zType));
}

int CFigFile::CByteSize(int i) const
{
    if (i < 0 || i >= FigCount()) return 0;
    return static_cast<int>(ColorBytes(figHeaders[i]));
}

int CFigFile::DataByteSize(int i) const
{
    if (i < 0 || i >= FigCount()) return 0;
    return static_cast<int>(DataBytes(figHeaders[i]));
}

int64_t CFigFile::ChannelOffset(int i, int part) const
{
    // Not range-checked; every caller validates i first.
    const SFigHeader& h = figHeaders[i];
    // The offsets of earlier parts add up: with 10 four-byte X and 10 four-byte Y values and no Z,
    // part 1 starts at 40 and part 3 (the colours) at 80.
    int64_t off = 0;
    if (part > 0) off += ChannelBytes(h.xCount, h.xType);
    if (part > 1) off += ChannelBytes(h.yCount, h.yType);
    if (part > 2) off += ChannelBytes(h.zCount, h.zType);
    return off;
}

// The non-const pointers reuse the const lookups; dropping const is valid here because the buffers
// belong to this non-const document.
void* CFigFile::XPtr(int i) { return const_cast<void*>(static_cast<const CFigFile*>(this)->XPtr(i)); }
void* CFigFile::YPtr(int i) { return const_cast<void*>(static_cast<const CFigFile*>(this)->YPtr(i)); }
void* CFigFile::ZPtr(int i) { return const_cast<void*>(static_cast<const CFigFile*>(this)->ZPtr(i)); }
void* CFigFile::CPtr(int i) { return const_cast<void*>(static_cast<const CFigFile*>(this)->CPtr(i)); }

const void* CFigFile::XPtr(int i) const
{
    if (i < 0 || i >= FigCount()) return nullptr;
    // The X channel starts at the beginning of the buffer.
    return buffers[i];
}

const void* CFigFile::YPtr(int i) const
{
    if (i < 0 || i >= FigCount()) return nullptr;
    return buffers[i] + ChannelOffset(i, 1);
}

const void* CFigFile::ZPtr(int i) const
{
    if (i < 0 || i >= FigCount()) return nullptr;
    return buffers[i] + ChannelOffset(i, 2);
}

const void* CFigFile::CPtr(int i) const
{
    if (i < 0 || i >= FigCount()) return nullptr;
    return buffers[i] + ChannelOffset(i, 3);
}

bool CFigFile::OwnsBuffer(const void* p) const
{
    // The test is half-open, [start, start + size). A pointer one past the end is not owned, and a
    // figure of zero data bytes matches nothing.
    const auto* q = static_cast<const unsigned char*>(p);
    for (int i = 0; i < FigCount(); ++i) {
        // Compared as addresses: pointers into different arrays have no order.
        const auto a = reinterpret_cast<uintptr_t>(buffers[i]);
        const auto x = reinterpret_cast<uintptr_t>(q);
        if (x >= a && x < a + static_cast<uintptr_t>(DataByteSize(i))) return true;
    }
    return false;
}

// ---------------------------------------------------------------- figure list

void CFigFile::WriteFigCounts()
{
    // The count goes into every header, so a removal or insertion anywhere updates all of them.
    const int32_t n = static_cast<int32_t>(figHeaders.size());
    for (SFigHeader& h : figHeaders) h.figCount = n;
}

int CFigFile::AddFig(const SFigHeader& header) { return InsertFig(FigCount(), header); }

namespace {

// A zeroed buffer for the header's data; null for a negative count or
// colour count (a small or negative size would leave a buffer shorter than
// the channels that readers of the header walk), a size above INT_MAX or a
// failed allocation.
unsigned char* NewFigBuffer(const SFigHeader& header)
{
    // Negative counts are refused here, because ChannelBytes would count them as 0 and produce a
    // buffer shorter than the header describes.
    const bool sane =
        header.xCount >= 0 && header.yCount >= 0 && header.zCount >= 0 && header.colorCount >= 0;
    const int64_t bytes = DataBytes(header);
    if (!sane || bytes > INT_MAX) return nullptr;
    // calloc: zeroed (no unfilled byte reaches the scene or a file), and
    // fresh pages of a large block need no second pass to clear them.
    auto* buf = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(bytes ? bytes : 1), 1));
    // The hint is given the real byte count, which can be 0 while the block itself holds 1 byte.
    if (buf != nullptr) detail::AdviseHugePages(buf, static_cast<size_t>(bytes));
    return buf;
}

void NoMemory(int i)
{
    std::cerr << "[CFigFile::InsertFig] Insufficient memory. Fig type No. " << i << " skipped.\n";
}

} // namespace

int CFigFile::InsertFig(int i, const SFigHeader& given)
{
    // A copy: the header may live in this document's own list, which the
    // insertion moves.
    const SFigHeader header = given;
    // i may equal the count, which appends.
    if (i < 0 || i > FigCount()) return -1;
    // A figure with only colours and no X, Y or Z element is refused.
    if (header.xCount == 0 && header.yCount == 0 && header.zCount == 0) return -1;

    SFigInfo info;
    info.Reset(header.figType);
    // The header, the settings and a null buffer slot are inserted first, so the failure path can
    // undo them through RemoveFig; free on the null slot does nothing.
    figHeaders.insert(figHeaders.begin() + i, header);
    figInfos.insert(figInfos.begin() + i, std::move(info));
    buffers.insert(buffers.begin() + i, nullptr);

    unsigned char* buf = NewFigBuffer(header);
    if (buf == nullptr) {
        // If this was the only figure, RemoveFig calls Clear(true), which also resets the view and
        // axis settings.
        RemoveFig(i);
        NoMemory(i);
        return -1;
    }
    buffers[i] = buf;
    WriteFigCounts();
    // Inserting before the selection leaves its index unchanged: a selection of 2 with an insert
    // at 0 now points at the former figure 1.
    if (FigCount() == 1) selection = 0;
    return i;
}

int CFigFile::PlaceFig(int i, const SFigHeader& header, unsigned char* data)
{
    // A refused placement still frees the caller's block, since PlaceFig takes ownership of data
    // in every case.
    if (i < 0 || i > FigCount() || (header.xCount == 0 && header.yCount == 0 && header.zCount == 0)) {
        std::free(data);
        return -1;
    }
    // A supplied block is used as given; its size is not compared with the header here.
    unsigned char* buf = data != nullptr ? data : NewFigBuffer(header);
    if (buf == nullptr) {
        // Only a missing block from NewFigBuffer can reach this point, so there is nothing to
        // free.
        NoMemory(i);
        return -1;
    }
    SFigInfo info;
    info.Reset(header.figType);
    // In-place replacement frees the old buffer and keeps the header's figure-count word as given
    // until the caller calls WriteFigCounts.
    if (i < FigCount()) {
        figHeaders[i] = header;
        figInfos[i] = std::move(info);
        std::free(buffers[i]);
        buffers[i] = buf;
    } else {
        figHeaders.push_back(header);
        figInfos.push_back(std::move(info));
        buffers.push_back(buf);
        if (FigCount() == 1) selection = 0;
    }
    return i;
}

int CFigFile::ReplaceFig(int i, const SFigHeader& given)
{
    // A copy, as in InsertFig: the insertion moves a header of this document.
    const SFigHeader header = given;
    if (i < 0 || i >= FigCount()) return -1;
    // The new figure goes in at i and pushes the old one to i + 1.
    if (InsertFig(i, header) < 0) return -1;
    // The old settings carry over only when the type stays; otherwise the reset settings from
    // InsertFig remain.
    if (figHeaders[i + 1].figType == header.figType) figInfos[i] = figInfos[i + 1];
    // The count returns to its former value, so RemoveFig leaves the selection index where it was.
    RemoveFig(i + 1);
    return i;
}

void CFigFile::RemoveFig(int i)
{
    if (i < 0 || i >= FigCount()) return;
    // Removing the last remaining figure resets the settings as well, through Clear(true).
    if (i == 0 && FigCount() == 1) {
        Clear(true);
        return;
    }
    figHeaders.erase(figHeaders.begin() + i);
    figInfos.erase(figInfos.begin() + i);
    std::free(buffers[i]);
    buffers.erase(buffers.begin() + i);
    WriteFigCounts();
    // The selection keeps its index unless that index runs off the end. With 3 figures and
    // selection 2, removing figure 0 leaves selection 1, which is still the same figure; with
    // selection 1, removing figure 0 leaves 1, which is now the former figure 2.
    if (selection >= FigCount()) --selection;
}

void CFigFile::RemoveFigs(std::vector<int> list)
{
    const int n = FigCount();
    // Sorting and removing duplicates lets one pointer, next, walk the list in step with i.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    list.erase(std::remove_if(list.begin(), list.end(), [n](int i) { return i < 0 || i >= n; }), list.end());
    if (list.empty()) return;
    // Removing them one by one would empty the document at the last one.
    if (static_cast<int>(list.size()) == n) {
        Clear(true);
        return;
    }
    // keep is the next free slot in the compacted arrays; removed figures free their buffers and
    // leave no slot.
    size_t next = 0, keep = 0;
    for (int i = 0; i < n; ++i) {
        if (next < list.size() && list[next] == i) {
            std::free(buffers[i]);
            ++next;
            continue;
        }
        // Entries before the first removed index are already in place and are not copied onto
        // themselves.
        if (keep != static_cast<size_t>(i)) {
            figHeaders[keep] = figHeaders[i];
            figInfos[keep] = std::move(figInfos[i]);
            buffers[keep] = buffers[i];
        }
        ++keep;
    }
    // The tail slots being dropped hold pointers that were already moved to earlier slots, so they
    // are truncated without being freed.
    figHeaders.resize(keep);
    figInfos.resize(keep);
    buffers.resize(keep);
    // The selection moves as each single removal would have moved it.
    for (int count = n; count > static_cast<int>(keep);)
        if (selection >= --count) --selection;
    // Worked example: with 5 figures, 2 removed and selection 4, the loop lowers it at counts 4
    // and 3, ending at 2; a selection of 1 stays 1.
    WriteFigCounts();
}

void CFigFile::Clear(bool resetSettings)
{
    for (unsigned char* b : buffers) std::free(b);
    buffers.clear();
    figHeaders.clear();
    figInfos.clear();
    selection = -1;
    // The reset runs after the lists are emptied, so it sees no figures and picks FIG_NONE and the
    // titles "X", "Z", "Y".
    if (resetSettings) ResetSharedInfoAxis();
}

void CFigFile::Append(const CFigFile& other)
{
    // Counted once: appending a document to itself copies what it held.
    const int n = other.FigCount();
    for (int k = 0; k < n; ++k) {
        // A copy of the header: a self-append grows figHeaders, which can move the element being
        // read.
        const SFigHeader h = other.figHeaders[k];
        // Failed inserts are skipped, so the later figures still append and the result can be
        // shorter than other.
        const int j = InsertFig(FigCount(), h);
        if (j < 0) continue;
        const int32_t count = figHeaders[j].figCount;
        // Restoring the full header and then this document's count gives the source header with
        // the correct figure-count word.
        figHeaders[j] = h;
        figHeaders[j].figCount = count;
        // InsertFig reset the settings for the type, and they are replaced here by the source
        // figure's settings.
        figInfos[j] = other.figInfos[k];
        // Both buffers have the same size because the headers are equal; in a self-append the
        // source indices below n refer to the original figures, which InsertFig leaves in place.
        std::memcpy(buffers[j], other.buffers[k], static_cast<size_t>(DataByteSize(j)));
    }
}

void CFigFile::Append(CFigFile&& other)
{
    // A self-move cannot hand its pointers to itself, so it falls back to copying.
    if (&other == this) {
        Append(static_cast<const CFigFile&>(other));
        return;
    }
    const bool wasEmpty = figHeaders.empty();
    const size_t n = other.figHeaders.size();
    figHeaders.reserve(figHeaders.size() + n);
    figInfos.reserve(figInfos.size() + n);
    buffers.reserve(buffers.size() + n);
    for (size_t k = 0; k < n; ++k) {
        figHeaders.push_back(other.figHeaders[k]);
        figInfos.push_back(std::move(other.figInfos[k]));
        // The raw pointers move over with their ownership; other's vectors are cleared below
        // without freeing them.
        buffers.push_back(other.buffers[k]);
    }
    other.buffers.clear();
    other.figHeaders.clear();
    other.figInfos.clear();
    // Only other's figures and selection are emptied; its shared and axis settings stay as they
    // were.
    other.selection = -1;
    WriteFigCounts();
    // A document that already had figures keeps its selection; an empty one selects its first
    // gained figure.
    if (wasEmpty && FigCount() > 0) selection = 0;
}

void CFigFile::Swap(CFigFile& other)
{
    figHeaders.swap(other.figHeaders);
    figInfos.swap(other.figInfos);
    buffers.swap(other.buffers);
    // The settings and the selection swap together with the figures, so each document stays
    // consistent with itself.
    std::swap(sharedInfo, other.sharedInfo);
    for (int k = 0; k < 3; ++k) std::swap(axisInfo[k], other.axisInfo[k]);
    std::swap(selection, other.selection);
}

void CFigFile::SetSel(int i)
{
    // An index out of range leaves the selection as it was.
    if (i >= 0 && i < FigCount()) selection = i;
    // With an invalid i no figure is exempt, so every figure's clip direction, the current
    // selection's included, is set to -1.
    for (int k = 0; k < FigCount(); ++k)
        if (k != i) figInfos[k].clipDir = -1;
}

// ---------------------------------------------------------------- channels

template <class T> bool CFigFile::OutputData(int i, int channel, std::vector<T>* out) const
{
    if (out == nullptr) return false;
    out->clear();
    if (i < 0 || i >= FigCount() || channel < 0 || channel > 2) return false;
    const SFigHeader& h = figHeaders[i];
    const int32_t count = channel == 0 ? h.xCount : channel == 1 ? h.yCount : h.zCount;
    const int32_t type = channel == 0 ? h.xType : channel == 1 ? h.yType : h.zType;
    // An empty channel succeeds with an empty *out before the type is looked at.
    if (count == 0) return true;
    if (count < 0) return false;
    try {
        out->resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        std::cerr << "[CFigFile::OutputData] Insufficient memory.\n";
        out->clear();
        return false;
    }
    if (type < DT_INT8 || type > DT_FLOAT64) return false;
    const unsigned char* p = buffers[i] + ChannelOffset(i, channel);
    const int size = DataTypeSize(type);
    T* d = out->data();
    if constexpr (std::is_same_v<T, float>) {
        // Stored as the wanted type: a plain copy of the bits.
        if (type == DT_FLOAT32) {
            // Stored float32 values are copied in bulk, which keeps the exact bits.
            std::memcpy(d, p, static_cast<size_t>(count) * sizeof(float));
            return true;
        }
    }
    // p moves by the stored element size: a 2-byte type with 3 elements is read at offsets 0, 2
    // and 4.
    for (int32_t k = 0; k < count; ++k, p += size) d[k] = detail::ConvertElem<T>(p, type);
    return true;
}

bool CFigFile::OutputTrueColor(int i, std::vector<SColor>* out) const
{
    if (out == nullptr) return false;
    out->clear();
    if (i < 0 || i >= FigCount()) return false;
    const int32_t n = figHeaders[i].colorCount;
    if (n == 0) return true;
    if (n < 0) return false;
    try {
        out->resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        std::cerr << "[CFigFile::OutputTrueColor] Insufficient memory.\n";
        out->clear();
        return false;
    }
    // n * 3 bytes are copied as one block from the colour part straight into the SColor storage.
    std::memcpy(out->data(), buffers[i] + ChannelOffset(i, 3), static_cast<size_t>(n) * 3);
    return true;
}

// Only the int and float forms are instantiated; other element types have no definition outside
// this file.
template bool CFigFile::OutputData<int>(int, int, std::vector<int>*) const;
template bool CFigFile::OutputData<float>(int, int, std::vector<float>*) const;

// ---------------------------------------------------------------- whole settings

void CFigFile::ResetSharedInfoAxis()
{
    // The shared settings are reset for figure 0's type, or for FIG_NONE when there are no
    // figures.
    sharedInfo.Reset(FigCount() > 0 ? figHeaders[0].figType : FIG_NONE);
    axisInfo[0].Reset("X");
    // An empty document takes the 3D titles. Otherwise a single 3D figure anywhere in the list is
    // enough to turn axis 1 into "Z" and show axis 2.
    if (FigCount() == 0 || Has3DFig()) {
        axisInfo[1].Reset("Z");
        axisInfo[2].Reset("Y");
    } else {
        axisInfo[1].Reset("Y");
        axisInfo[2].Hide();
    }
}

void CFigFile::CopySetting(const CFigFile& other)
{
    sharedInfo = other.sharedInfo;
    // Copying the shared settings onto themselves changes nothing; the early return only skips the
    // figure loop.
    if (&other == this) return;
    for (int k = 0; k < 3; ++k) axisInfo[k] = other.axisInfo[k];
    const int n = std::min(FigCount(), other.FigCount());
    for (int i = 0; i < n; ++i) {
        // Settings move only between figures at the same index with the same type; the remaining
        // figures keep their own.
        if (figHeaders[i].figType != other.figHeaders[i].figType) continue;
        const float alpha = figInfos[i].alpha;
        figInfos[i] = other.figInfos[i];
        figInfos[i].alpha = alpha;
        // A figure without colour triples cannot keep colour table -2, so each table that is -2
        // falls back to -1.
        if (figHeaders[i].colorCount == 0) {
            for (int32_t* t :
                 {&figInfos[i].pointColorTable, &figInfos[i].edgeColorTable, &figInfos[i].surfColorTable})
                if (*t == -2) *t = -1;
        }
    }
}

void CFigFile::SetTicks(int axis, const std::string& text)
{
    if (!ValidAxis(axis)) return;
    // The text is split at ";" and row 0's tokens become the tick list, replacing the old ticks.
    CToken tk(";", true);
    tk.AddToken(text);
    std::vector<std::string>& ticks = axisInfo[axis].ticks;
    ticks.clear();
    for (int j = 0; j < tk.TokenCount(0); ++j) ticks.push_back(tk.GetToken(0, j));
}

std::string CFigFile::GetTicks(int axis) const
{
    std::string s = ";";
    if (!ValidAxis(axis)) return s;
    // Each tick is followed by ";" after a leading ";": ticks a and b give ";a;b;", and no ticks
    // give ";".
    for (const std::string& t : axisInfo[axis].ticks) s += t + ";";
    return s;
}

// ---------------------------------------------------------------- shared view

void CFigFile::SetXAngle(float a)
{
    const double d = a;
    // The X angle is clamped, not wrapped: 2.0 becomes pi/2 rounded to float.
    if (d > M_PI / 2)
        a = static_cast<float>(M_PI / 2);
    else if (d < -M_PI / 2)
        a = static_cast<float>(-M_PI / 2);
    sharedInfo.viewAngle[0] = a;
}

void CFigFile::SetYAngle(float a) { sharedInfo.viewAngle[1] = WrapAngle(a); }
void CFigFile::SetZAngle(float a) { sharedInfo.viewAngle[2] = WrapAngle(a); }
void CFigFile::SetLightXAngle(float a) { sharedInfo.lightAngle[0] = WrapAngle(a); }
void CFigFile::SetLightYAngle(float a) { sharedInfo.lightAngle[1] = WrapAngle(a); }

// rgb must hold 3 floats; the ambient light calls below move 4.
void CFigFile::GetBKColor(float* rgb) const { std::copy(sharedInfo.bkColor, sharedInfo.bkColor + 3, rgb); }
void CFigFile::SetBKColor(const float* rgb) { std::copy(rgb, rgb + 3, sharedInfo.bkColor); }
void CFigFile::GetAxisColor(float* rgb) const
{
    std::copy(sharedInfo.axisColor, sharedInfo.axisColor + 3, rgb);
}
void CFigFile::SetAxisColor(const float* rgb) { std::copy(rgb, rgb + 3, sharedInfo.axisColor); }
void CFigFile::GetAmbientLight(float* rgba) const
{
    std::copy(sharedInfo.ambientLight, sharedInfo.ambientLight + 4, rgba);
}
void CFigFile::SetAmbientLight(const float* rgba) { std::copy(rgba, rgba + 4, sharedInfo.ambientLight); }

// ---------------------------------------------------------------- axes

bool CFigFile::IsGridEnabled() const { return axisInfo[0].grid && axisInfo[1].grid && axisInfo[2].grid; }

void CFigFile::GetLimits(int k, float* lower, float* upper) const
{
    if (!ValidAxis(k)) return;
    // Null outputs are skipped, so either limit can be read alone.
    if (lower) *lower = axisInfo[k].lower;
    if (upper) *upper = axisInfo[k].upper;
}

void CFigFile::SetLimits(int k, float a, float b)
{
    if (!ValidAxis(k)) return;
    // SetLimits(0, 5, 1) stores lower 1 and upper 5.
    axisInfo[k].lower = std::min(a, b);
    axisInfo[k].upper = std::max(a, b);
}

// ---------------------------------------------------------------- figure settings

SFigInfo* CFigFile::SelInfo()
{
    // The range is checked on every call, so a stale selection behaves like having none.
    return selection >= 0 && selection < FigCount() ? &figInfos[selection] : nullptr;
}

const SFigInfo* CFigFile::SelInfo() const
{
    return selection >= 0 && selection < FigCount() ? &figInfos[selection] : nullptr;
}

std::string CFigFile::GetFigName(int i) const
{
    return i >= 0 && i < FigCount() ? figInfos[i].name : std::string();
}

void CFigFile::SetFigName(int i, const std::string& name)
{
    if (i >= 0 && i < FigCount()) figInfos[i].name = name;
}

// Reading figHeaders[selection] is valid here because SelInfo has already checked the index.
bool CFigFile::HasTrueColor() const { return SelInfo() != nullptr && figHeaders[selection].colorCount != 0; }

// Getter and setter of a plain field of the selected figure.
#define VOQ_SEL_FIELD(Type, Get, Set, field, none)                                                           \
    Type CFigFile::Get() const                                                                               \
    {                                                                                                        \
        const SFigInfo* f = SelInfo();                                                                       \
        return f ? f->field : (none);                                                                        \
    }                                                                                                        \
    void CFigFile::Set(Type v)                                                                               \
    {                                                                                                        \
        if (SFigInfo* f = SelInfo()) f->field = v;                                                           \
    }

// Each line defines a getter, which returns the given fallback without a selection, and a setter,
// which then does nothing.
VOQ_SEL_FIELD(int, GetSample, SetSample, sample, 1)
VOQ_SEL_FIELD(int, GetPointStyle, SetPointStyle, pointStyle, 0)
VOQ_SEL_FIELD(float, GetPointSize, SetPointSize, pointSize, 1.0f)
VOQ_SEL_FIELD(int, GetLineStyle, SetLineStyle, lineStyle, 0)
VOQ_SEL_FIELD(int, GetLineWidth, SetLineWidth, lineWidth, 1)
VOQ_SEL_FIELD(bool, IsPointEnabled, EnablePoint, showPoint, false)
VOQ_SEL_FIELD(bool, IsEdgeEnabled, EnableEdge, showEdge, false)
VOQ_SEL_FIELD(bool, IsSurfEnabled, EnableSurf, showSurf, false)
VOQ_SEL_FIELD(bool, IsTexEnabled, EnableTex, showTex, false)
VOQ_SEL_FIELD(int, GetPointColorTable, SetPointColorTable, pointColorTable, -1)
VOQ_SEL_FIELD(int, GetEdgeColorTable, SetEdgeColorTable, edgeColorTable, -1)
VOQ_SEL_FIELD(int, GetSurfColorTable, SetSurfColorTable, surfColorTable, -1)
VOQ_SEL_FIELD(int, GetClipDir, SetClipDir, clipDir, 0)

#undef VOQ_SEL_FIELD

float CFigFile::GetBarWidth() const
{
    const SFigInfo* f = SelInfo();
    return f ? f->barWidth : 1.0f;
}

void CFigFile::SetBarWidth(float w)
{
    // For example, 1.5 is stored as 1.0 and 0.05 as 0.1.
    if (SFigInfo* f = SelInfo()) f->barWidth = w < 0.1f ? 0.1f : w > 1.0f ? 1.0f : w;
}

float CFigFile::Get3DTextSize() const
{
    const SFigInfo* f = SelInfo();
    return f ? f->textSize3D : 0.05f;
}

void CFigFile::Set3DTextSize(float s)
{
    // Values below 0 become 0 and values above 1 become 1.
    if (SFigInfo* f = SelInfo()) f->textSize3D = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
}

float CFigFile::GetAlpha() const
{
    const SFigInfo* f = SelInfo();
    return f ? f->alpha : 1.0f;
}

void CFigFile::SetAlpha(float a)
{
    // The same clamp applies: an alpha of -0.3 is stored as 0.
    if (SFigInfo* f = SelInfo()) f->alpha = a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
}

void CFigFile::GetPointColor(float* rgb) const
{
    if (const SFigInfo* f = SelInfo()) std::copy(f->pointRGB, f->pointRGB + 3, rgb);
}
void CFigFile::SetPointColor(const float* rgb)
{
    if (SFigInfo* f = SelInfo()) std::copy(rgb, rgb + 3, f->pointRGB);
}
void CFigFile::GetEdgeColor(float* rgb) const
{
    if (const SFigInfo* f = SelInfo()) std::copy(f->edgeRGB, f->edgeRGB + 3, rgb);
}
void CFigFile::SetEdgeColor(const float* rgb)
{
    if (SFigInfo* f = SelInfo()) std::copy(rgb, rgb + 3, f->edgeRGB);
}
void CFigFile::GetSurfColor(float* rgb) const
{
    if (const SFigInfo* f = SelInfo()) std::copy(f->surfRGB, f->surfRGB + 3, rgb);
}
void CFigFile::SetSurfColor(const float* rgb)
{
    if (SFigInfo* f = SelInfo()) std::copy(rgb, rgb + 3, f->surfRGB);
}

bool CFigFile::HasTexture() const
{
    const SFigInfo* f = SelInfo();
    return f != nullptr && f->texImage.IsOk();
}

bool CFigFile::OpenTexImage(const wchar_t* path)
{
    SFigInfo* f = SelInfo();
    if (f == nullptr) return false;
    // A null path becomes an empty wxString, whose load simply fails instead of reading through
    // null.
    const wxString name(path ? path : L"");
    return f->texImage.LoadFile(name, wxBITMAP_TYPE_ANY, -1);
}

void CFigFile::RemoveTex()
{
    // A default-constructed wxImage is not ok, so HasTexture then reports false.
    if (SFigInfo* f = SelInfo()) f->texImage = wxImage();
}

void CFigFile::GetVolColorMap(std::vector<int32_t>* rgbPos, std::vector<CPt3D<float>>* rgbColor,
                              std::vector<CPt2D<int>>* alphaPos) const
{
    const SFigInfo* f = SelInfo();
    if (f == nullptr) return;
    // Each non-null output receives a full copy of its vector.
    if (rgbPos) *rgbPos = f->rgbPos;
    if (rgbColor) *rgbColor = f->rgbColor;
    if (alphaPos) *alphaPos = f->alphaPos;
}

void CFigFile::SetVolColorMap(const std::vector<int32_t>& rgbPos, const std::vector<CPt3D<float>>& rgbColor,
                              const std::vector<CPt2D<int>>& alphaPos)
{
    // The three vectors are replaced together, keeping the map's positions, colours and alpha
    // points from the same call.
    if (SFigInfo* f = SelInfo()) {
        f->rgbPos = rgbPos;
        f->rgbColor = rgbColor;
        f->alphaPos = alphaPos;
    }
}

// The clip faces of one axis: the lower and upper value in the clip box.
namespace {

// The smallest gap kept between a lower and an upper clip face.
constexpr float kClipGap = 0.01f;
constexpr float kClipTop = 0.99f;

void SetLower(float* lo, float hi, float v)
{
    *lo = v < hi - kClipGap ? (v < 0.0f ? 0.0f : v) : hi - kClipGap;
}

void SetUpper(float lo, float* hi, float v)
{
    *hi = v > lo + kClipGap ? (v > 1.0f ? 1.0f : v) : lo + kClipGap;
}

void Shift(float* lo, float* hi, float d)
{
    *lo = std::clamp(*lo + d, 0.0f, kClipTop);
    *hi = std::clamp(*hi + d, kClipGap, 1.0f);
}

} // namespace

// For the clip box, left, top and front act as the X, Y and Z lower faces, and right, bottom and
// back as the upper faces.
float CFigFile::GetClipXmin() const { return SelInfo() ? SelInfo()->clipBox.left : 0.0f; }
float CFigFile::GetClipYmin() const { return SelInfo() ? SelInfo()->clipBox.top : 0.0f; }
float CFigFile::GetClipZmin() const { return SelInfo() ? SelInfo()->clipBox.front : 0.0f; }
float CFigFile::GetClipXmax() const { return SelInfo() ? SelInfo()->clipBox.right : 1.0f; }
float CFigFile::GetClipYmax() const { return SelInfo() ? SelInfo()->clipBox.bottom : 1.0f; }
float CFigFile::GetClipZmax() const { return SelInfo() ? SelInfo()->clipBox.back : 1.0f; }

void CFigFile::SetClipXmin(float v)
{
    if (SFigInfo* f = SelInfo()) SetLower(&f->clipBox.left, f->clipBox.right, v);
}
void CFigFile::SetClipYmin(float v)
{
    if (SFigInfo* f = SelInfo()) SetLower(&f->clipBox.top, f->clipBox.bottom, v);
}
void CFigFile::SetClipZmin(float v)
{
    if (SFigInfo* f = SelInfo()) SetLower(&f->clipBox.front, f->clipBox.back, v);
}
void CFigFile::SetClipXmax(float v)
{
    if (SFigInfo* f = SelInfo()) SetUpper(f->clipBox.left, &f->clipBox.right, v);
}
void CFigFile::SetClipYmax(float v)
{
    if (SFigInfo* f = SelInfo()) SetUpper(f->clipBox.top, &f->clipBox.bottom, v);
}
void CFigFile::SetClipZmax(float v)
{
    if (SFigInfo* f = SelInfo()) SetUpper(f->clipBox.front, &f->clipBox.back, v);
}
void CFigFile::ShiftClipX(float d)
{
    if (SFigInfo* f = SelInfo()) Shift(&f->clipBox.left, &f->clipBox.right, d);
}
void CFigFile::ShiftClipY(float d)
{
    if (SFigInfo* f = SelInfo()) Shift(&f->clipBox.top, &f->clipBox.bottom, d);
}
void CFigFile::ShiftClipZ(float d)
{
    if (SFigInfo* f = SelInfo()) Shift(&f->clipBox.front, &f->clipBox.back, d);
}

int CFigFile::GetVolumeRenderingMode() const { return SelInfo() ? SelInfo()->vrMode : VR_VOLUME; }

void CFigFile::SetVolumeRenderingMode(int mode)
{
    // Any mode other than VR_VOLUME or VR_PLANES is ignored and the stored mode stays.
    if (SFigInfo* f = SelInfo())
        if (mode == VR_VOLUME || mode == VR_PLANES) f->vrMode = mode;
}

} // namespace VOQ
