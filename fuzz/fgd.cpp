// Fuzz target: CFigFile::OpenFGD, the figure data file reader.
//
// The bytes are decoded a second time by the file layout
// (fuzz/support/FgdDecode.h) and the reading must agree with that decoding:
// the same headers and blocks on success; on failure the document untouched
// when the first header fails or the file's shape figures pass the
// document's budget of solid points, empty otherwise. The solids the scene
// builds from a successful reading stay within that budget, and the reading
// saved again must give the same bytes back.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/support/FgdDecode.h"
#include "fuzz/support/FuzzUtil.h"
#include "voq/figure/FigFile.h"

using fuzz::I32;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const fuzz::SFgdDecoded want = fuzz::DecodeFgd(data, size);
    const std::wstring path = fuzz::InputFile("fgd", data, size);

    VOQ::CFigFile doc;
    VOQ::SFigHeader held;
    held.xCount = 3;
    doc.AddFig(held);
    const bool ok = doc.OpenFGD(path.c_str());
    FUZZ_CHECK(ok == want.ok);
    if (!ok) {
        FUZZ_CHECK(doc.FigCount() == (want.firstOk && !want.refused ? 0 : 1));
        return 0;
    }
    const int n = static_cast<int>(want.headers.size());
    FUZZ_CHECK(doc.FigCount() == n && doc.GetSel() == 0);
    FUZZ_CHECK(fuzz::SceneSolidPoints(doc) <= fuzz::kDocSolidBudget);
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
