// Fuzz target: CFigFile::OpenFGD, the figure data file reader.
//
// The bytes are decoded a second time here from the file layout (48-byte
// headers, each of header size 48 with element codes 1 to 8, as many as the
// figure-count word of the header read last asks for (and the bytes left can
// hold), then one block per
// header of its counts times its element sizes) and the reading must agree
// with that decoding: the same headers and blocks on success; on failure the
// document untouched when the first header fails, empty otherwise. A
// successful reading saved again must give the same bytes back.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "voq/figure/FigFile.h"

namespace {

using fuzz::I32;

int ElemSize(int32_t code)
{
    return code == 3 || code == 4 ? 2 : code >= 5 && code <= 7 ? 4 : code == 8 ? 8 : 1;
}

struct SDecoded {
    bool firstOk = false; // the first header passed
    bool ok = false;
    std::vector<std::vector<int32_t>> headers;
    std::vector<std::string> blocks;
};

SDecoded Decode(const std::uint8_t* d, size_t n)
{
    SDecoded r;
    auto header = [&](size_t at, std::vector<int32_t>* w) {
        for (int k = 0; k < 12; ++k) w->push_back(I32(d + at + 4 * k));
        for (int k = 8; k <= 10; ++k)
            if ((*w)[k] < 1 || (*w)[k] > 8) return false;
        return (*w)[0] == 48;
    };
    if (n < 48) return r;
    std::vector<int32_t> h;
    if (!header(0, &h)) return r;
    r.firstOk = true;
    if (h[2] < 1) return r;
    r.headers.push_back(h);
    size_t pos = 48;
    while (static_cast<int64_t>(r.headers.size()) < r.headers.back()[2]) {
        // The count of the header read last must fit the bytes left.
        const int64_t missing = r.headers.back()[2] - static_cast<int64_t>(r.headers.size());
        if (missing * 48 > static_cast<int64_t>(n - pos)) return r;
        std::vector<int32_t> next;
        if (!header(pos, &next)) return r;
        r.headers.push_back(next);
        pos += 48;
    }
    for (const auto& w : r.headers) {
        if (w[5] < 0 || w[6] < 0 || w[7] < 0 || w[11] < 0) return r;
        if (w[5] == 0 && w[6] == 0 && w[7] == 0) return r;
        const int64_t b = int64_t(w[5]) * ElemSize(w[8]) + int64_t(w[6]) * ElemSize(w[9]) +
                          int64_t(w[7]) * ElemSize(w[10]) + int64_t(w[11]) * 3;
        if (b > INT_MAX || pos + static_cast<size_t>(b) > n) return r;
        r.blocks.emplace_back(reinterpret_cast<const char*>(d + pos), static_cast<size_t>(b));
        pos += static_cast<size_t>(b);
    }
    r.ok = true;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const SDecoded want = Decode(data, size);
    const std::wstring path = fuzz::InputFile("fgd", data, size);

    VOQ::CFigFile doc;
    VOQ::SFigHeader held;
    held.xCount = 3;
    doc.AddFig(held);
    const bool ok = doc.OpenFGD(path.c_str());
    FUZZ_CHECK(ok == want.ok);
    if (!ok) {
        FUZZ_CHECK(doc.FigCount() == (want.firstOk ? 0 : 1));
        return 0;
    }
    const int n = static_cast<int>(want.headers.size());
    FUZZ_CHECK(doc.FigCount() == n && doc.GetSel() == 0);
    std::string saved;
    for (int i = 0; i < n; ++i) {
        const VOQ::SFigHeader* h = doc.GetHeader(i);
        const int32_t got[12] = {h->headerSize, h->dataSize, h->figCount, h->reserved,
                                 h->figType,    h->xCount,   h->yCount,   h->zCount,
                                 h->xType,      h->yType,    h->zType,    h->colorCount};
        for (int k = 0; k < 12; ++k) FUZZ_CHECK(got[k] == (k == 2 ? n : want.headers[i][k]));
        FUZZ_CHECK(doc.DataByteSize(i) == static_cast<int>(want.blocks[i].size()));
        FUZZ_CHECK(std::memcmp(doc.XPtr(i), want.blocks[i].data(), want.blocks[i].size()) == 0);
    }
    // Saved again: the headers with words 0 to 2 set, then the same blocks.
    const std::wstring out = path + L".out";
    FUZZ_CHECK(doc.SaveFGD(out.c_str()));
    {
        std::ifstream is(std::string(out.begin(), out.end()), std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
    }
    std::remove(std::string(out.begin(), out.end()).c_str());
    size_t expect = 48 * static_cast<size_t>(n);
    for (const std::string& b : want.blocks) expect += b.size();
    FUZZ_CHECK(saved.size() == expect);
    size_t at = 48 * static_cast<size_t>(n);
    for (int i = 0; i < n; ++i) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(saved.data()) + 48 * i;
        FUZZ_CHECK(I32(p) == 48 && I32(p + 4) == static_cast<int32_t>(want.blocks[i].size()) &&
                   I32(p + 8) == n);
        FUZZ_CHECK(saved.compare(at, want.blocks[i].size(), want.blocks[i]) == 0);
        at += want.blocks[i].size();
    }
    return 0;
}
