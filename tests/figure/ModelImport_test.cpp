// The OBJ and PLY wrappers build their figure straight from the reader; it
// must be the figure that the reader's Export handed to ReadPtTriPly gives.
#include <cstring>
#include <gtest/gtest.h>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/ObjReader.h"
#include "voq/figure/PlyReader.h"

using figtest::TempFile;

namespace {

// Reads one file twice: through the document's own wrapper, and through the reader's Open and
// Export fed to ReadPtTriPly. Both must agree on success; on success they must also agree on
// figure 0's data size, its header byte for byte and its X data byte for byte.
template <class Reader> void ExpectSameFigure(const TempFile& f, bool objFile)
{
    VOQ::CFigFile direct, viaExport;
    // Messages from both reads are captured and dropped, since the malformed inputs here print
    // them.
    testing::internal::CaptureStderr();
    const bool ok = objFile ? direct.ReadOBJ(f.W().c_str()) : direct.ReadPLY(f.W().c_str());
    Reader r;
    ASSERT_TRUE(r.Open(f.W().c_str()));
    testing::internal::GetCapturedStderr();
    std::vector<VOQ::CPt3D<float>> pts;
    std::vector<VOQ::CTri3D<float>> tris;
    std::vector<VOQ::CPoly3D<float>> polys;
    std::vector<VOQ::SColor> colors;
    r.Export(&pts, &tris, &polys, &colors);
    // An empty colour list becomes a null pointer, the form the wrapper is compared against.
    const bool ok2 = viaExport.ReadPtTriPly(pts, tris, polys, colors.empty() ? nullptr : &colors);
    ASSERT_EQ(ok, ok2);
    if (!ok) return;
    ASSERT_EQ(direct.DataByteSize(0), viaExport.DataByteSize(0));
    EXPECT_EQ(0, std::memcmp(direct.GetHeader(0), viaExport.GetHeader(0), sizeof(VOQ::SFigHeader)));
    EXPECT_EQ(0, std::memcmp(direct.XPtr(0), viaExport.XPtr(0), static_cast<size_t>(direct.DataByteSize(0))));
}

} // namespace

TEST(ModelImport, ObjWrapperMatchesExport)
{
    TempFile mtl("e.mtl", "newmtl a\nKd 0.2 0.4 0.6\nnewmtl b\nKd 1 1 0\n");
    const std::string lib = "mtllib " + mtl.Path().filename().string() + "\n";
    // The inputs hold a NaN vertex, a quad, a five-index face repeating a corner, loose vertices,
    // vertices with colours, materials including the unknown name c, a file of vertices only, and
    // a face on a NaN vertex.
    const std::string texts[] = {
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 5 5 5\nv nan 1 1\nf 1 2 3\nf 1 2 3 4\nf 2 3 6\nf 4 3 2 1 2\n",
        "v 0 0 0 1 0 0\nv 1 0 0\nv 1 1 0 0 0 1\nv 0 1 0\nv 7 7 7 0.5 0.5 0.5\nf 1 2 3 4\nf 3 2 1\n",
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 3 3 3\nf 1 2 3\n" + lib +
            "usemtl a\nf 1 2 3 4\nusemtl b\nf 2 3 4\nusemtl c\nf 4 3 2\n",
        "v 0 0 0\nv 1 0 0\nv 1 1 0\n",
        "v nan 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n",
    };
    for (const std::string& t : texts) {
        TempFile f("e.obj", t);
        ExpectSameFigure<VOQ::CObj>(f, true);
    }
}

TEST(ModelImport, PlyWrapperMatchesExport)
{
    const std::string head =
        "ply\nformat ascii 1.0\nelement vertex 6\nproperty float x\nproperty float y\n"
        "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
        "element face 4\nproperty list uchar int vertex_indices\nend_header\n";
    // Six coloured vertices, one at infinity; the faces are a triangle, a quad, a triangle using
    // the infinite vertex and a five-index face repeating vertex 1.
    TempFile f("e.ply", head + "0 0 0 1 2 3\n1 0 0 4 5 6\n1 1 0 7 8 9\n0 1 0 10 11 12\n9 9 9 13 14 15\n"
                               "inf 0 0 16 17 18\n3 0 1 2\n4 0 1 2 3\n3 2 3 5\n5 3 2 1 0 1\n");
    ExpectSameFigure<VOQ::CPly>(f, false);
}
