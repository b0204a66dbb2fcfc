// The figure data file: every figure's 48-byte header, then every figure's
// data block, little-endian, nothing before or after.
#include <climits>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

#include "voq/figure/FigFile.h"
#include "voq/figure/detail/ShapeSolids.h"
#include "voq/foundation/FileStream.h"

namespace VOQ {

namespace {

// Block size of a header in 64 bits; -1 for a negative count, which no
// block of the file can stand for.
int64_t BlockBytes(const SFigHeader& h)
{
    if (h.xCount < 0 || h.yCount < 0 || h.zCount < 0 || h.colorCount < 0) return -1;
    return static_cast<int64_t>(h.xCount) * DataTypeSize(h.xType) +
           static_cast<int64_t>(h.yCount) * DataTypeSize(h.yType) +
           static_cast<int64_t>(h.zCount) * DataTypeSize(h.zType) + static_cast<int64_t>(h.colorCount) * 3;
}

} // namespace

bool CFigFile::WriteFGD(COutFile* os, const wchar_t* path)
{
    auto fail = [path]() {
        OutWchar(std::cerr << "[CFigFile::SaveFGD] Failed to save: ", path) << '\n';
        return false;
    };
    if (!OpenFileStream(*os, path, std::ios::binary | std::ios::trunc)) return fail();
    for (int i = 0; i < FigCount(); ++i) {
        figHeaders[i].headerSize = SFigHeader::kBytes;
        figHeaders[i].dataSize = DataByteSize(i);
        figHeaders[i].Write(*os);
    }
    for (int i = 0; i < FigCount(); ++i)
        os->write(reinterpret_cast<const char*>(buffers[i]),
                  static_cast<std::streamsize>(figHeaders[i].dataSize));
    int err = 0;
    if (CloseFileWrite(*os, &err)) return true;
    os->Save().Commit(false, err);
    return fail();
}

bool CFigFile::SaveFGD(const wchar_t* path)
{
    if (FigCount() == 0) return false;
    COutFile os;
    if (!WriteFGD(&os, path)) return false;
    if (os.Save().Commit()) return true;
    OutWchar(std::cerr << "[CFigFile::SaveFGD] Failed to save: ", path) << '\n';
    return false;
}

bool CFigFile::OpenFGD(const wchar_t* path)
{
    std::ifstream is;
    if (!OpenFileStream(is, path, std::ios::binary)) return false;
    // The bytes the file holds bound every count and block read from it.
    is.seekg(0, std::ios::end);
    const std::streamoff size = is.tellg();
    is.seekg(0, std::ios::beg);
    if (size < SFigHeader::kBytes || !is) return false;

    SFigHeader h;
    if (!h.Read(is) || !h.IsValid() || h.headerSize != SFigHeader::kBytes) return false;

    // From here on a failure leaves the document empty: never a part of the
    // file's figures reported as a failure. The figures are read into a
    // document of their own, so that a file whose solids are refused leaves
    // this one as it was.
    auto fail = [this]() {
        Clear(true);
        return false;
    };

    if (h.figCount < 1) return fail();
    std::vector<SFigHeader> headers{h};
    int64_t left = size - SFigHeader::kBytes;
    int64_t blocks = 0;
    for (;;) {
        const SFigHeader& last = headers.back();
        const int64_t b = BlockBytes(last);
        if (b < 0 || b > INT_MAX) return fail();
        blocks += b;
        const int64_t n = last.figCount;
        const int64_t read = static_cast<int64_t>(headers.size());
        if (read >= n) break;
        if ((n - read) * SFigHeader::kBytes > left) return fail();
        SFigHeader next;
        if (!next.Read(is) || !next.IsValid() || next.headerSize != SFigHeader::kBytes) return fail();
        left -= SFigHeader::kBytes;
        headers.push_back(next);
    }
    if (blocks > left) return fail();

    CFigFile read;
    for (const SFigHeader& fh : headers)
        if (read.PlaceFig(read.FigCount(), fh) < 0) return fail();
    read.WriteFigCounts();
    for (int i = 0; i < read.FigCount(); ++i) {
        const std::streamsize n = read.DataByteSize(i);
        if (n > 0 && !is.read(reinterpret_cast<char*>(read.buffers[i]), n)) return fail();
    }
    // A shape figure of 80 bytes can ask for a million points: the scene
    // built from the file is held to the document's budget.
    if (detail::DocSolidPoints(read) > detail::kMaxDocSolidPoints) {
        std::cerr << "[CFigFile::OpenFGD] The solids of the file's shape figures make more than "
                  << detail::kMaxDocSolidPoints << " surface points.\n";
        return false;
    }
    Swap(read);
    ResetSharedInfoAxis();
    return true;
}

} // namespace VOQ
