// The sign command's work path, pinned byte for byte: speed work on the way
// from the opened model through the scene to the mesh must not change a
// single byte of what is written.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <wx/filename.h>

#include "AppFixture.h"
#include "voq/image/Img2D.h"
#include "voq/mesh/Mesh.h"

using namespace apptest;

namespace {

// FNV-1a of the whole file and its length.
std::pair<uint64_t, size_t> Fingerprint(const wxString& path)
{
    std::ifstream is(path.utf8_str().data(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    uint64_t h = 1469598103934665603ull;
    for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return {h, bytes.size()};
}

} // namespace

// The mesh that the sign command takes from the scene of an opened model,
// written as STL before any signing: pinned to its bytes. The signed file
// then equals what the library makes of that mesh (the watermark's place is
// drawn from a generator seeded with the time in seconds: the run is
// repeated when a second boundary falls inside it, and on a machine too slow
// for any run to fit in one second only the scene's mesh is compared).
TEST(SignBytes, MeshFromTheSceneAndTheSignedCopy)
{
    std::string error;
    ASSERT_TRUE(StartApp(&error)) << error;
    CFIGFrame* f = Frame();
    CScriptedPrompt* s = Script(f);
    f->ClearBatch();
    CTempDir dir;
    WriteBoxSTL(dir / "box.stl", 10, 10, 10, 2);
    wxArrayString files;
    files.Add(dir / "box.stl");
    s->script.push_back(AskFiles("Open mesh", files));
    Command(f, wxID_OPEN);
    ASSERT_EQ(f->Doc().FigCount(), 1);
    VOQ::CMesh<float> mesh;
    ASSERT_TRUE(f->GetMesh(&mesh));
    ASSERT_TRUE(mesh.SaveSTL((dir / "scene.stl").wc_str()));
    const std::pair<uint64_t, size_t> scene = Fingerprint(dir / "scene.stl");
    EXPECT_EQ(scene.second, 84u + 50 * 48);
    EXPECT_EQ(scene.first, 4385882039726951795ull);

    VOQ::CImg2D<char> bitmap;
    ASSERT_TRUE(CFIGFrame::RenderSignature("Quandrel\nTest", &bitmap));
    const wxString signedPath = dir / "box_signed.stl";
    bool sameSecond = false;
    for (int attempt = 0; attempt < 3 && !sameSecond; ++attempt) {
        const std::time_t t0 = std::time(nullptr);
        s->script.push_back(AskText("Enter signature.", "Sign", "", "Quandrel Test"));
        s->script.push_back(AskText("Select a labeling option", "Sign", "4 Quandrel", "4 signed"));
        s->script.push_back(AskFolder("Export signed mesh", dir.Path()));
        s->script.push_back(AskProgress());
        Command(f, ID_FILE_SIGN);
        ASSERT_TRUE(s->script.empty());
        ASSERT_EQ(f->PairedList().size(), 1u);
        ASSERT_EQ(f->PairedList()[0], signedPath);

        VOQ::CMesh<float> m(mesh);
        const VOQ::CCube<float> c = m.BoundingCube();
        const float v = (c.right - c.left) * (c.bottom - c.top) * (c.back - c.front);
        std::vector<float> soup;
        std::vector<VOQ::SColor> colors;
        const int floats = m.Densify(0.01 * std::pow(static_cast<double>(v), 0.333), &soup, &colors);
        if (floats > 0 && floats / 9 > m.FaceCount()) m.SetMesh(soup.data(), floats, nullptr);
        ASSERT_TRUE(m.Watermark(bitmap.Ptr(), bitmap.Width(), bitmap.Height()));
        ASSERT_TRUE(m.SaveSTL((dir / "expected.stl").wc_str()));
        sameSecond = std::time(nullptr) == t0;
        if (sameSecond) EXPECT_EQ(Fingerprint(signedPath), Fingerprint(dir / "expected.stl"));
        // Shown afterwards: the signed copy first, then the source, which
        // stays selected; both with their whole data.
        ASSERT_EQ(f->Doc().FigCount(), 2);
        EXPECT_EQ(f->Doc().GetSel(), 1);
        EXPECT_EQ(static_cast<size_t>(f->Doc().GetHeader(0)->xCount),
                  (Fingerprint(signedPath).second - 84) / 50 * 9);
        EXPECT_EQ(f->Doc().GetHeader(1)->xCount, 48 * 9);
    }
    f->ClearBatch();
}
