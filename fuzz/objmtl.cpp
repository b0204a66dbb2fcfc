// Fuzz target: CObj::Open on an OBJ file with its MTL file and a texture
// image beside it, the GUI library started and its image handlers installed
// as the application does.
//
// The input is three files split at its first two NUL bytes: the OBJ file
// "o.obj", the MTL file "m.mtl" and the image "t.png" (of any type the
// handlers know: they tell it by its bytes). The OBJ file may name any of
// the three as its library, under any spelling and as often as it likes,
// and the libraries may name any of them as images. The read succeeds with
// colour lists of one a vertex and one a face (or none), and reads each
// library and decodes each image no more often than there are distinct
// names for it: never once a line.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <wx/image.h>
#include <wx/log.h>

#include "fuzz/support/FuzzGui.h"
#include "fuzz/support/FuzzUtil.h"
#include "voq/figure/ObjReader.h"

namespace {

const std::filesystem::path& Folder()
{
    static const fuzz::STempFolder folder("objmtl");
    return folder.dir;
}

bool Delim(char c) { return c == ' ' || c == ',' || c == ';' || c == '\t'; }

// The distinct texts after the given keys on the lines of the bytes (lines
// end at LF or CR, the key is the line's first token): at least as many as
// the distinct names the reader takes from them. *slash is set when one of
// them holds a '/'.
void NamedTexts(const std::string& s, std::initializer_list<const char*> keys, std::set<std::string>* out,
                bool* slash)
{
    size_t i = 0;
    while (i < s.size()) {
        size_t e = i;
        while (e < s.size() && s[e] != '\n' && s[e] != '\r') ++e;
        size_t b = i;
        while (b < e && Delim(s[b])) ++b;
        size_t t = b;
        while (t < e && !Delim(s[t])) ++t;
        const std::string key = s.substr(b, t - b);
        for (const char* k : keys) {
            if (key != k) continue;
            const std::string rest = s.substr(t, e - t);
            out->insert(rest);
            if (rest.find('/') != std::string::npos) *slash = true;
        }
        i = e + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const bool started = [] {
        fuzz::RequireGui("objmtl");
        // Some image handlers check their own state with assertions that the
        // GUI library would show as a dialog, waiting for a click; the
        // handler then fails the load, which is what is read here.
        wxSetAssertHandler(nullptr);
        // The GUI log keeps every message until the event loop shows them,
        // which a fuzz run never reaches: it would only grow.
        wxLog::EnableLogging(false);
        return true;
    }();
    (void)started;
    const std::string all(reinterpret_cast<const char*>(data), size);
    std::string part[3];
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        const size_t nul = k < 2 ? all.find('\0', at) : std::string::npos;
        part[k] = all.substr(at, nul == std::string::npos ? std::string::npos : nul - at);
        if (nul == std::string::npos) break;
        at = nul + 1;
    }
    const char* names[3] = {"o.obj", "m.mtl", "t.png"};
    for (int k = 0; k < 3; ++k) fuzz::WriteFile(Folder() / names[k], part[k]);

    VOQ::CObj obj;
    VOQ::SObjReadCounts counts;
    FUZZ_CHECK(obj.Open((Folder() / names[0]).wstring().c_str(), &counts));
    const size_t nVtx = obj.Vertices().size();
    FUZZ_CHECK(obj.VertexColors().empty() || obj.VertexColors().size() == nVtx);
    FUZZ_CHECK(obj.FaceColors().empty() || obj.FaceColors().size() == static_cast<size_t>(obj.FaceCount()));
    for (int i : obj.Faces().idx) FUZZ_CHECK(i >= 0 && static_cast<size_t>(i) < nVtx);

    std::set<std::string> libraries, images;
    bool libraryElsewhere = false, imageElsewhere = false;
    NamedTexts(part[0], {"mtllib"}, &libraries, &libraryElsewhere);
    FUZZ_CHECK(counts.libraryReads <= static_cast<int64_t>(libraries.size()));
    // Libraries named without a folder are the three files here, whose map
    // lines name every image the read may decode.
    if (!libraryElsewhere) {
        for (const std::string& p : part) NamedTexts(p, {"map_Ka", "map_Kd"}, &images, &imageElsewhere);
        FUZZ_CHECK(counts.imageDecodes <= static_cast<int64_t>(images.size()));
    }

    // A second read gives the same model and colours.
    VOQ::CObj again;
    FUZZ_CHECK(again.Open((Folder() / names[0]).wstring().c_str()));
    FUZZ_CHECK(again.Vertices().size() == nVtx && again.FaceCount() == obj.FaceCount());
    FUZZ_CHECK(again.FaceColors() == obj.FaceColors() && again.VertexColors() == obj.VertexColors());
    return 0;
}
