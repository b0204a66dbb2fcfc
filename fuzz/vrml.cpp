// Fuzz target: CVrml::Open and Export, then CFigFile::ReadVRML.
//
// Export hands on finite triangles and polygons of 4 or more corners, never
// more than the faces read; a failed reading leaves the reader empty; the
// figure holds the document's layout, without colours.
#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz/support/FigCheck.h"
#include "voq/figure/VrmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::wstring path = fuzz::InputFile("vrml", data, size);
    VOQ::CVrml vrml;
    const bool ok = vrml.Open(path.c_str());
    if (!ok) FUZZ_CHECK(vrml.PointCount() == 0 && vrml.FaceCount() == 0);
    std::vector<VOQ::CTri3D<float>> tris;
    std::vector<VOQ::CPoly3D<float>> polys;
    vrml.Export(&tris, &polys);
    FUZZ_CHECK(tris.size() + polys.size() <= static_cast<size_t>(vrml.FaceCount()));
    auto finite = [](const VOQ::CPt3D<float>& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    for (const auto& t : tris)
        for (int k = 0; k < 3; ++k) FUZZ_CHECK(finite(t.Vertex(k)));
    for (const auto& p : polys) {
        FUZZ_CHECK(p.Count() >= 4);
        for (int k = 0; k < p.Count(); ++k) FUZZ_CHECK(finite(p.Vertex(k)));
    }

    VOQ::CFigFile doc;
    const bool read = doc.ReadVRML(path.c_str());
    FUZZ_CHECK(read == (ok && !(tris.empty() && polys.empty())));
    fuzz::CheckShapeFigure(doc, read, false);
    return 0;
}
