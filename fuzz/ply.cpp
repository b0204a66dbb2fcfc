// Fuzz target: CPly::Open and Export, then CFigFile::ReadPLY.
//
// A successful reading agrees with the header: its format word, exactly the
// declared vertices, no more faces than declared, colours none or one a
// vertex, every face of 3 or more valid indices. A failed one leaves the
// reader empty. The figure holds the document's layout.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/FigCheck.h"
#include "voq/figure/PlyReader.h"

namespace {

struct SDeclared {
    int format = -1;
    long long vertices = -1, faces = 0;
};

// The header's format and element counts, read line by line up to the
// first line containing "end_header".
SDeclared Declared(const std::uint8_t* d, size_t n)
{
    SDeclared h;
    size_t i = 0;
    while (i < n) {
        size_t e = i;
        while (e < n && d[e] != '\n' && d[e] != '\r') ++e;
        const std::string line(reinterpret_cast<const char*>(d + i), e - i);
        std::vector<std::string> tok;
        for (size_t p = 0; p < line.size();) {
            while (p < line.size() && std::string(" ,;\t").find(line[p]) != std::string::npos) ++p;
            size_t q = p;
            while (q < line.size() && std::string(" ,;\t").find(line[q]) == std::string::npos) ++q;
            if (q > p) tok.push_back(line.substr(p, q - p));
            p = q;
        }
        if (tok.size() > 1 && tok[0] == "format")
            h.format = tok[1] == "ascii" ? 0 : tok[1] == "binary_little_endian" ? 1 : 2;
        if (tok.size() > 2 && tok[0] == "element" && tok[1] == "vertex")
            h.vertices = std::atoll(tok[2].c_str());
        if (tok.size() > 2 && tok[0] == "element" && tok[1] == "face") h.faces = std::atoll(tok[2].c_str());
        if (line.find("end_header") != std::string::npos) break;
        i = e + 1;
    }
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::wstring path = fuzz::InputFile("ply", data, size);
    VOQ::CPly ply;
    const bool ok = ply.Open(path.c_str());
    if (!ok) {
        FUZZ_CHECK(ply.VertexCount() == 0 && ply.FaceCount() == 0 && ply.Format() == -1);
    } else {
        const SDeclared h = Declared(data, size);
        FUZZ_CHECK(ply.Format() == h.format);
        FUZZ_CHECK(ply.VertexCount() == h.vertices && ply.FaceCount() <= h.faces);
        FUZZ_CHECK(ply.VertexColors().empty() || ply.VertexColors().size() == ply.Vertices().size());
        const VOQ::detail::SFaceList& faces = ply.Faces();
        for (size_t f = 0; f < faces.Count(); ++f) FUZZ_CHECK(faces.Size(f) >= 3);
        for (int i : faces.idx) FUZZ_CHECK(i >= 0 && i < ply.VertexCount());
    }
    std::vector<VOQ::CPt3D<float>> pts;
    std::vector<VOQ::CTri3D<float>> tris;
    std::vector<VOQ::CPoly3D<float>> polys;
    std::vector<VOQ::SColor> colors;
    ply.Export(&pts, &tris, &polys, &colors);
    size_t corners = pts.size() + 3 * tris.size();
    for (const auto& p : polys) corners += static_cast<size_t>(p.Count());
    FUZZ_CHECK(colors.empty() || colors.size() == corners);

    VOQ::CFigFile doc;
    const bool read = doc.ReadPLY(path.c_str());
    FUZZ_CHECK(read == (ok && corners > 0));
    fuzz::CheckShapeFigure(doc, read, true);
    return 0;
}
