// Scene speed: CAxis::Draw of a 1,000,000-triangle shape (lit surface,
// colour table 11) and of a 1,000,000-quad shape in an 800 x 600 window,
// each frame ended by glFinish; the locked mesh file written and read back
// (SaveQDK + ReadQDK) and the whole-scene binary STL (CAxis::SaveSTL) of
// 1,000,000 triangles. Needs a display for the drawing: run under xvfb-run
// with LIBGL_ALWAYS_SOFTWARE=1. With the assimp reference, the same
// triangles are exported and imported as binary STL.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchGL.h" // GLEW before any other GL header
#include "bench/BenchUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/foundation/Color.h"
#include "voq/scene/Axis.h"
#include "voq/scene/LockedMesh.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

const std::vector<float>& MillionSoup()
{
    static const std::vector<float> soup = bench::Torus(1000, 500);
    return soup;
}

std::filesystem::path TempFile(const char* name)
{
    return std::filesystem::temp_directory_path() / ("voq_bench_" + std::to_string(getpid()) + "_" + name);
}

void Tables()
{
    if (!VOQ::SColorTable::ppCT[0]) VOQ::SColorTable::Initialize();
}

// The scene root measures its titles through the GUI library, which needs
// its application object and a display even where nothing is drawn.
bool GUIReady(benchmark::State& state)
{
    if (bench::GLReady(kWidth, kHeight)) return true;
    state.SkipWithError("no display (run under xvfb-run)");
    return false;
}

// A document holding the million triangles as one BasicShape figure.
void TriangleDoc(VOQ::CFigFile* doc)
{
    const std::vector<float>& soup = MillionSoup();
    doc->ReadTri(soup.data(), static_cast<int>(soup.size()), nullptr);
}

// A document holding one BasicShape figure of a million quads in one group:
// the torus's 1000 x 1000 grid cells.
void QuadDoc(VOQ::CFigFile* doc)
{
    const int nu = 1000, nv = 1000;
    VOQ::SFigHeader h;
    h.figType = VOQ::FIG_BASICSHAPE;
    h.xCount = nu * nv * 12;
    h.yCount = h.zCount = 1;
    doc->Clear(true);
    if (doc->AddFig(h) < 0) return;
    float* x = static_cast<float*>(doc->XPtr(0));
    const double R = 50, r = 15, pi = 3.14159265358979323846;
    auto pt = [&](int i, int j, float* out) {
        const double u = 2 * pi * (i % nu) / nu, v = 2 * pi * (j % nv) / nv;
        out[0] = static_cast<float>((R + r * std::cos(v)) * std::cos(u));
        out[2] = static_cast<float>((R + r * std::cos(v)) * std::sin(u)); // figure frame: y and z exchanged
        out[1] = static_cast<float>(r * std::sin(v));
    };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            pt(i, j, x);
            pt(i, j + 1, x + 3);
            pt(i + 1, j + 1, x + 6);
            pt(i + 1, j, x + 9);
            x += 12;
        }
    const int32_t start = 0;
    std::memcpy(doc->YPtr(0), &start, 4);
    const float code = VOQ::PRIM_QUADS;
    std::memcpy(doc->ZPtr(0), &code, 4);
}

// A lit surface in colour table 11, no edges, drawn like the view draws it.
void DrawScene(benchmark::State& state, void (*fill)(VOQ::CFigFile*))
{
    if (!bench::GLReady(kWidth, kHeight)) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    Tables();
    VOQ::CFigFile doc;
    fill(&doc);
    if (doc.FigCount() != 1) {
        state.SkipWithError("no figure");
        return;
    }
    doc.SetSel(0);
    doc.EnableEdge(false);
    doc.EnableSurf(true);
    doc.SetSurfColorTable(11);
    doc.EnableLighting(true);
    doc.SetXAngle(0.5f);
    doc.SetYAngle(0.7f);
    VOQ::CAxis axis;
    axis.SynFigFile(&doc);
    if (axis.ChildCount() != 1) {
        state.SkipWithError("no plot object");
        return;
    }
    const VOQ::CSize2D<int> size(kWidth, kHeight);
    for (auto _ : state) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        axis.Draw(size);
        glFinish();
    }
    state.counters["elements"] = 1e6;
}

void BM_DrawTriangles(benchmark::State& state) { DrawScene(state, TriangleDoc); }
BENCHMARK(BM_DrawTriangles)->Unit(benchmark::kMillisecond);

void BM_DrawQuads(benchmark::State& state) { DrawScene(state, QuadDoc); }
BENCHMARK(BM_DrawQuads)->Unit(benchmark::kMillisecond);

// The root's own share of a frame: axis box, dashed grids, titles and tick
// labels around an empty scene.
void BM_DrawAxisOnly(benchmark::State& state)
{
    if (!bench::GLReady(kWidth, kHeight)) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    VOQ::CFigFile doc;
    doc.SetXAngle(0.5f);
    doc.SetYAngle(0.7f);
    VOQ::CAxis axis;
    axis.Update(0, doc);
    const VOQ::CSize2D<int> size(kWidth, kHeight);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        axis.Draw(size);
        glFinish();
    }
    state.counters["labels"] =
        static_cast<double>(axis.xTickLabels.size() + axis.yTickLabels.size() + axis.zTickLabels.size());
}
BENCHMARK(BM_DrawAxisOnly)->Unit(benchmark::kMillisecond);

// Lock and unlock: the shape writes the locked file, the reader reads it
// back.
void BM_LockUnlock(benchmark::State& state)
{
    if (!GUIReady(state)) return;
    Tables();
    VOQ::CFigFile doc;
    TriangleDoc(&doc);
    VOQ::CAxis axis;
    axis.SynFigFile(&doc);
    if (axis.ChildCount() != 1) {
        state.SkipWithError("no plot object");
        return;
    }
    const auto path = TempFile("lock.qdk");
    std::vector<float> soup;
    std::vector<VOQ::SColor> colors;
    std::vector<std::string> ids;
    for (auto _ : state) {
        std::vector<std::string> give = {"id-0001", "id-0002", "id-0003"};
        if (!axis.GetChild(0)->SaveQDK(path.wstring().c_str(), &give) ||
            !VOQ::ReadQDK(path.wstring().c_str(), &soup, &colors, &ids)) {
            state.SkipWithError("lock or unlock failed");
            break;
        }
        benchmark::DoNotOptimize(soup.data());
    }
    state.counters["triangles"] = static_cast<double>(soup.size() / 9);
    std::filesystem::remove(path);
}
BENCHMARK(BM_LockUnlock)->Unit(benchmark::kMillisecond);

// The unlock command's output: the whole scene as binary STL.
void BM_SceneSaveSTL(benchmark::State& state)
{
    if (!GUIReady(state)) return;
    Tables();
    VOQ::CFigFile doc;
    TriangleDoc(&doc);
    VOQ::CAxis axis;
    axis.SynFigFile(&doc);
    const auto path = TempFile("scene.stl");
    for (auto _ : state)
        if (!axis.SaveSTL(path.wstring().c_str())) {
            state.SkipWithError("save failed");
            break;
        }
    state.counters["bytes"] = axis.GetSTLFileSize();
    std::filesystem::remove(path);
}
BENCHMARK(BM_SceneSaveSTL)->Unit(benchmark::kMillisecond);

} // namespace

#if VOQ_HAVE_ASSIMP
// The same triangles exported and imported as binary STL by assimp.
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

namespace {

void BM_AssimpExportImportSTL(benchmark::State& state)
{
    const std::vector<float>& soup = MillionSoup();
    const unsigned nf = static_cast<unsigned>(soup.size() / 9);
    aiScene scene;
    scene.mRootNode = new aiNode();
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial* [1] { new aiMaterial() };
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh* [1] { new aiMesh() };
    aiMesh* mesh = scene.mMeshes[0];
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 3 * nf;
    mesh->mVertices = new aiVector3D[3 * nf];
    for (unsigned v = 0; v < 3 * nf; ++v)
        mesh->mVertices[v] = aiVector3D(soup[3 * v], soup[3 * v + 1], soup[3 * v + 2]);
    mesh->mNumFaces = nf;
    mesh->mFaces = new aiFace[nf];
    for (unsigned f = 0; f < nf; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3]{3 * f, 3 * f + 1, 3 * f + 2};
    }
    const auto path = TempFile("assimp.stl");
    Assimp::Exporter exporter;
    Assimp::Importer importer;
    double triangles = 0;
    for (auto _ : state) {
        if (exporter.Export(&scene, "stlb", path.string()) != AI_SUCCESS) {
            state.SkipWithError("assimp export failed");
            break;
        }
        const aiScene* back = importer.ReadFile(path.string(), 0);
        if (!back) {
            state.SkipWithError("assimp import failed");
            break;
        }
        triangles = back->mNumMeshes ? back->mMeshes[0]->mNumFaces : 0;
        importer.FreeScene();
    }
    state.counters["triangles"] = triangles;
    std::filesystem::remove(path);
}
BENCHMARK(BM_AssimpExportImportSTL)->Unit(benchmark::kMillisecond);

} // namespace
#endif
