// Fuzz target: CFigFile::Open on a figure token file, and the settings
// command text reader CFigFile::ReadCmd on the same bytes.
//
// A token file without a data file can only make Bar2D, Curve and Bar3D
// figures from its inline sections: float channels whose X and Z counts are
// 0 or the Y count, and one such figure for every section that closes with a
// "Y" line before any "CANVASRGB" line (the sections are counted here from
// the bytes, by the documented line and token rules). Whatever was read must
// survive Save and Open, every value as it was.
//
// Bytes after a NUL byte are not part of the token file: they are written
// beside it as the data file "d.fgd", which a data line naming it has read
// as the data file target decodes it (fuzz/support/FgdDecode.h): a file
// refused, by its layout or by the budget of its shape figures' solid
// points, fails the token file too, the document as the data file reader
// leaves it. A token file refused for the pixels of the texture images it
// names leaves the document as it was.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/support/FgdDecode.h"
#include "fuzz/support/FuzzUtil.h"
#include "voq/figure/FigFile.h"

namespace {

std::vector<std::vector<std::string>> TokenLines(const std::string& s)
{
    std::vector<std::vector<std::string>> out;
    size_t i = 0;
    bool first = true;
    while (i < s.size()) {
        size_t j = i;
        // The first line ends at LF only; later ones at LF, CR, CRLF, LFCR.
        while (j < s.size() && s[j] != '\n' && (first || s[j] != '\r')) ++j;
        const std::string line = s.substr(i, j - i);
        std::vector<std::string> t;
        for (size_t a = 0; a < line.size();) {
            while (a < line.size() && (line[a] == ' ' || line[a] == '\t' || line[a] == '\r')) ++a;
            size_t b = a;
            while (b < line.size() && line[b] != ' ' && line[b] != '\t' && line[b] != '\r') ++b;
            if (b > a) t.push_back(line.substr(a, b - a));
            a = b;
        }
        out.push_back(t);
        if (j < s.size()) {
            const char pair = s[j] == '\n' ? '\r' : '\n';
            ++j;
            if (!first && j < s.size() && s[j] == pair) ++j;
        }
        first = false;
        i = j;
    }
    return out;
}

bool IsInlineTag(const std::string& t) { return t == "BAR2D" || t == "CURVE" || t == "BAR3D"; }
bool IsTag(const std::string& t)
{
    for (const char* k : {"BAR2D", "CURVE", "HEIGHTMAP", "POLARMAP", "BASICSHAPE", "VOLUME", "VECTORMAP2D",
                          "BAR3D", "PLATE", "TEXT3D"})
        if (t == k) return true;
    return false;
}

// Inline sections that make a figure, when no data file is read: settings
// sections never open (there is no figure to pair with).
int CountInlineFigures(const std::vector<std::vector<std::string>>& lines)
{
    int figures = 0;
    std::string open;
    bool y = false;
    for (size_t r = 2; r < lines.size(); ++r) {
        if (lines[r].empty()) continue;
        const std::string& key = lines[r][0];
        if (key == "CANVASRGB") break;
        if (open.empty()) {
            if (key.compare(0, 6, "BEGIN_") == 0 && IsInlineTag(key.substr(6))) {
                open = key.substr(6);
                y = false;
            }
            continue;
        }
        if (key == "END_" + open) {
            if (y) ++figures;
            open.clear();
        } else if (key == "Y") {
            y = lines[r].size() > 1;
        }
    }
    return figures;
}

bool Same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

const std::filesystem::path& Folder()
{
    static const fuzz::STempFolder folder("figtoken");
    return folder.dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t nul = all.find('\0');
    const std::string bytes = all.substr(0, nul);
    const std::filesystem::path tokenPath = Folder() / "t.txt", dataPath = Folder() / "d.fgd";
    fuzz::WriteFile(tokenPath, bytes);
    std::error_code ec;
    if (nul != std::string::npos)
        fuzz::WriteFile(dataPath, all.substr(nul + 1));
    else
        std::filesystem::remove(dataPath, ec);
    const std::wstring path = tokenPath.wstring();

    // The command text: any bytes, always true; figures stay.
    {
        VOQ::CFigFile doc;
        VOQ::SFigHeader h;
        h.xCount = 3;
        doc.AddFig(h);
        FUZZ_CHECK(doc.ReadCmd(bytes));
        FUZZ_CHECK(doc.FigCount() == 1);
    }

    VOQ::CFigFile doc;
    VOQ::SFigHeader held;
    held.xCount = 3;
    doc.AddFig(held);
    const bool ok = doc.Open(path.c_str());
    const std::vector<std::vector<std::string>> lines = TokenLines(bytes);
    const std::string first = bytes.substr(0, bytes.find('\n'));
    FUZZ_CHECK(!ok || first.find("VOQ++ FIG token") != std::string::npos);
    const bool dataLine = lines.size() > 1 && lines[1].size() > 1 && lines[1][0] == "DATAFILE";
    if (dataLine && lines[1].size() == 2 && lines[1][1] == "d.fgd" && nul != std::string::npos &&
        first.find("VOQ++ FIG token") != std::string::npos) {
        const std::string fgd = all.substr(nul + 1);
        const fuzz::SFgdDecoded want =
            fuzz::DecodeFgd(reinterpret_cast<const std::uint8_t*>(fgd.data()), fgd.size());
        // A token file may also be refused for its texture images (its own
        // bytes may make one), leaving the document as it was.
        bool textures = false;
        for (const std::vector<std::string>& l : lines)
            textures = textures || (!l.empty() && l[0] == "TexFile");
        FUZZ_CHECK(ok == want.ok || (want.ok && textures));
        if (!ok) FUZZ_CHECK(doc.FigCount() == (!want.ok && want.firstOk && !want.refused ? 0 : 1));
    }
    if (!ok) return 0;
    FUZZ_CHECK(fuzz::SceneSolidPoints(doc) <= fuzz::kDocSolidBudget);
    if (!dataLine) FUZZ_CHECK(doc.FigCount() == CountInlineFigures(lines));
    for (int i = 0; i < doc.FigCount(); ++i) FUZZ_CHECK(doc.GetHeader(i)->figCount == doc.FigCount());
    if (dataLine) return 0;

    for (int i = 0; i < doc.FigCount(); ++i) {
        const VOQ::SFigHeader* h = doc.GetHeader(i);
        FUZZ_CHECK(h->figType == 1 || h->figType == 2 || h->figType == 8);
        FUZZ_CHECK(h->xType == 7 && h->yType == 7 && h->zType == 7 && h->colorCount == 0);
        FUZZ_CHECK(h->yCount > 0 && (h->xCount == 0 || h->xCount == h->yCount) &&
                   (h->zCount == 0 || h->zCount == h->yCount));
    }
    if (doc.FigCount() == 0) return 0;

    // Saved and opened again: the same figures, channel for channel.
    const std::filesystem::path dir = Folder() / "again";
    std::filesystem::create_directories(dir);
    const std::wstring again = (dir / "again.txt").wstring();
    FUZZ_CHECK(doc.Save(again.c_str()));
    VOQ::CFigFile back;
    FUZZ_CHECK(back.Open(again.c_str()));
    FUZZ_CHECK(back.FigCount() == doc.FigCount());
    for (int i = 0; i < doc.FigCount(); ++i) {
        FUZZ_CHECK(back.GetFigType(i) == doc.GetFigType(i));
        for (int c = 0; c < 3; ++c) {
            std::vector<float> a, b;
            FUZZ_CHECK(doc.OutputData<float>(i, c, &a) && back.OutputData<float>(i, c, &b));
            FUZZ_CHECK(a.size() == b.size());
            // Every value comes back as it was written.
            for (size_t k = 0; k < a.size(); ++k) FUZZ_CHECK(Same(a[k], b[k]));
        }
        FUZZ_CHECK(back.GetFigName(i) == doc.GetFigName(i));
    }
    std::filesystem::remove_all(dir, ec);
    return 0;
}
