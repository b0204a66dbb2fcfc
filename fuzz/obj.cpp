// Fuzz target: CObj::Open and Export, then CFigFile::ReadOBJ.
//
// Every "v" line is a vertex and every face comes from an "f" line; the
// colour lists are empty or one a vertex and one a face; every face index
// names a vertex; Export hands on every finite vertex as a point or a corner
// and colours one a vertex or none; the figure holds the document's layout.
#include <cstdint>
#include <vector>

#include "fuzz/support/FigCheck.h"
#include "voq/figure/ObjReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::wstring path = fuzz::InputFile("obj", data, size);
    VOQ::CObj obj;
    FUZZ_CHECK(obj.Open(path.c_str()));
    const size_t nVtx = obj.Vertices().size();
    FUZZ_CHECK(nVtx == fuzz::CountLines(data, size, "v"));
    FUZZ_CHECK(static_cast<size_t>(obj.FaceCount()) <= fuzz::CountLines(data, size, "f"));
    FUZZ_CHECK(obj.VertexColors().empty() || obj.VertexColors().size() == nVtx);
    FUZZ_CHECK(obj.FaceColors().empty() || obj.FaceColors().size() == static_cast<size_t>(obj.FaceCount()));
    const VOQ::detail::SFaceList& faces = obj.Faces();
    for (size_t f = 0; f < faces.Count(); ++f) FUZZ_CHECK(faces.Size(f) >= 3);
    for (int i : faces.idx) FUZZ_CHECK(i >= 0 && static_cast<size_t>(i) < nVtx);

    std::vector<VOQ::CPt3D<float>> pts;
    std::vector<VOQ::CTri3D<float>> tris;
    std::vector<VOQ::CPoly3D<float>> polys;
    std::vector<VOQ::SColor> colors;
    obj.Export(&pts, &tris, &polys, &colors);
    size_t corners = pts.size() + 3 * tris.size();
    for (const auto& p : polys) {
        FUZZ_CHECK(p.Count() >= 4);
        corners += static_cast<size_t>(p.Count());
    }
    FUZZ_CHECK(colors.empty() || colors.size() == corners);
    FUZZ_CHECK(pts.size() <= nVtx && tris.size() + polys.size() <= faces.Count());

    VOQ::CFigFile doc;
    const bool ok = doc.ReadOBJ(path.c_str());
    FUZZ_CHECK(ok == (corners > 0));
    fuzz::CheckShapeFigure(doc, ok, true);
    if (ok) FUZZ_CHECK(doc.GetHeader(0)->xCount == static_cast<int>(3 * corners));
    return 0;
}
