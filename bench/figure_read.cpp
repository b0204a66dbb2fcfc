// Model import into the figure document: ReadPLY (binary little-endian with
// uchar colours, and ASCII) and ReadOBJ of a 1,000,000-triangle model and of
// a 1,000,000-quad model. With assimp installed (and the benchmarks
// configured with VOQ_BENCH_REFERENCES), Importer::ReadFile of the same files
// without post-processing runs beside them.
//
// BM_TextureRead: files that name the same material library or texture image
// again and again: an OBJ alternating "mtllib tex.mtl" with a missing name,
// MTL files of many materials naming one PNG, an OBJ that names itself as its
// library, and figure token files naming one PNG on many "TexFile" lines or
// in many figures. named_Mpx is the image pixels (in millions) that the naming
// lines add up to, what a read decoding every line on its own would decode;
// the time and peak_MB show what the read does.
//
// peak_MB is the growth of the process's peak resident size during one read
// (freed heap memory is returned and the peak reset before it, so both
// readers start from the same state); model_MB the floats of the figure's
// vertex channel, for comparison.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/image.h>

#include "voq/figure/FigFile.h"

#ifdef VOQ_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

// A torus grid of nu x nv vertices; faces are quads or two triangles each.
struct SModel {
    std::vector<float> xyz;
    std::vector<int> faces; // 3 or 4 indices a face
    int corners;
};

SModel Torus(int nu, int nv, bool quads)
{
    SModel m;
    m.corners = quads ? 4 : 3;
    const double R = 50, r = 15, pi = 3.14159265358979323846;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double u = 2 * pi * i / nu, v = 2 * pi * j / nv;
            m.xyz.push_back(static_cast<float>((R + r * std::cos(v)) * std::cos(u)));
            m.xyz.push_back(static_cast<float>((R + r * std::cos(v)) * std::sin(u)));
            m.xyz.push_back(static_cast<float>(r * std::sin(v)));
        }
    auto id = [&](int i, int j) { return (i % nu) * nv + (j % nv); };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            if (quads) {
                m.faces.insert(m.faces.end(), {a, b, c, d});
            } else {
                m.faces.insert(m.faces.end(), {a, b, c, a, c, d});
            }
        }
    return m;
}

std::string TempName(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("voq_bench_" + std::to_string(getpid()) + "_" + name))
        .string();
}

void WritePly(const SModel& m, const std::string& path, bool binary)
{
    const size_t nv = m.xyz.size() / 3, nf = m.faces.size() / static_cast<size_t>(m.corners);
    std::ofstream os(path, std::ios::binary);
    os << "ply\nformat " << (binary ? "binary_little_endian" : "ascii") << " 1.0\nelement vertex " << nv
       << "\nproperty float x\nproperty float y\nproperty float z\n";
    if (binary) os << "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    os << "element face " << nf << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (size_t v = 0; v < nv; ++v) {
        if (binary) {
            os.write(reinterpret_cast<const char*>(&m.xyz[3 * v]), 12);
            const unsigned char rgb[3] = {static_cast<unsigned char>(v), 128, 255};
            os.write(reinterpret_cast<const char*>(rgb), 3);
        } else {
            os << m.xyz[3 * v] << ' ' << m.xyz[3 * v + 1] << ' ' << m.xyz[3 * v + 2] << '\n';
        }
    }
    for (size_t f = 0; f < nf; ++f) {
        const int* id = &m.faces[f * static_cast<size_t>(m.corners)];
        if (binary) {
            const unsigned char n = static_cast<unsigned char>(m.corners);
            os.write(reinterpret_cast<const char*>(&n), 1);
            os.write(reinterpret_cast<const char*>(id), 4 * m.corners);
        } else {
            os << m.corners;
            for (int k = 0; k < m.corners; ++k) os << ' ' << id[k];
            os << '\n';
        }
    }
}

void WriteObj(const SModel& m, const std::string& path)
{
    std::ofstream os(path, std::ios::binary);
    for (size_t v = 0; v < m.xyz.size(); v += 3)
        os << "v " << m.xyz[v] << ' ' << m.xyz[v + 1] << ' ' << m.xyz[v + 2] << '\n';
    for (size_t f = 0; f < m.faces.size(); f += static_cast<size_t>(m.corners)) {
        os << 'f';
        for (int k = 0; k < m.corners; ++k) os << ' ' << m.faces[f + static_cast<size_t>(k)] + 1;
        os << '\n';
    }
}

enum EFile { PLY_BIN_TRI, PLY_ASCII_TRI, OBJ_TRI, PLY_BIN_QUAD, PLY_ASCII_QUAD, OBJ_QUAD, FILE_COUNT };

const std::string& File(int which)
{
    static std::string paths[FILE_COUNT];
    static bool made = false;
    if (!made) {
        made = true;
        const SModel tri = Torus(1000, 500, false);  // 500,000 vertices, 1,000,000 triangles
        const SModel quad = Torus(1000, 1000, true); // 1,000,000 quads
        const char* names[FILE_COUNT] = {"tb.ply", "ta.ply", "t.obj", "qb.ply", "qa.ply", "q.obj"};
        for (int k = 0; k < FILE_COUNT; ++k) paths[k] = TempName(names[k]);
        WritePly(tri, paths[PLY_BIN_TRI], true);
        WritePly(tri, paths[PLY_ASCII_TRI], false);
        WriteObj(tri, paths[OBJ_TRI]);
        WritePly(quad, paths[PLY_BIN_QUAD], true);
        WritePly(quad, paths[PLY_ASCII_QUAD], false);
        WriteObj(quad, paths[OBJ_QUAD]);
        std::atexit([] {
            for (const std::string& p : paths) std::remove(p.c_str());
        });
    }
    return paths[which];
}

// Resident sizes in kB from /proc/self/status.
long StatusKB(const char* key)
{
    std::ifstream is("/proc/self/status");
    std::string line;
    while (std::getline(is, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// Returns freed heap memory to the system and restarts the peak count, so
// that every read pays for the memory it uses, as a first open does.
void ResetPeak(benchmark::State& state)
{
    state.PauseTiming();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    state.ResumeTiming();
}

// Runs read(doc) once an iteration on the cleared document; the counter
// peak_MB is the growth of the peak resident size during the last read.
template <class R> void MeasureReads(benchmark::State& state, VOQ::CFigFile* doc, R&& read)
{
    double peak = 0;
    for (auto _ : state) {
        doc->Clear(true);
        ResetPeak(state);
        const long base = StatusKB("VmRSS:");
        if (!read(doc)) state.SkipWithError("read failed");
        peak = (StatusKB("VmHWM:") - base) / 1024.0;
    }
    state.counters["peak_MB"] = peak;
}

void BM_FigRead(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const std::wstring path = std::filesystem::path(File(which)).wstring();
    const bool obj = which == OBJ_TRI || which == OBJ_QUAD;
    VOQ::CFigFile doc;
    MeasureReads(state, &doc,
                 [&](VOQ::CFigFile* d) { return obj ? d->ReadOBJ(path.c_str()) : d->ReadPLY(path.c_str()); });
    state.counters["model_MB"] = doc.XByteSize(0) / 1048576.0;
    state.counters["groups"] = doc.GetHeader(0) ? doc.GetHeader(0)->yCount : 0;
}
BENCHMARK(BM_FigRead)
    ->ArgName("file")
    ->DenseRange(0, FILE_COUNT - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// ---------------------------------------------------------------- textures

enum ETexCase {
    OBJ_ALTERNATING_LIBS, // 2 KB OBJ: 84 x "mtllib tex.mtl" / "mtllib x"
    OBJ_MTL_82_ON_1K,     // one "mtllib": 82 materials naming one 1000 x 1000 PNG
    OBJ_MTL_40_ON_4K,     // one "mtllib": 40 materials naming one 4000 x 4000 PNG
    OBJ_SELF_LIBRARY,     // 232 KB OBJ naming itself as its library, alternating
    TOKEN_141_TEXFILE_1K, // 2 KB token file, "TexFile" 141 times in one figure
    TOKEN_141_TEXFILE_4K,
    TOKEN_50_FIGURES_1K, // 50 figures naming one PNG
    TOKEN_50_FIGURES_4K,
    TEX_CASE_COUNT
};

struct STexFiles {
    std::filesystem::path dir;
    std::wstring paths[TEX_CASE_COUNT];
    double megapixels[TEX_CASE_COUNT] = {};
};

void WriteText(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// A smooth image: a few kilobytes as PNG.
void WritePng(const std::filesystem::path& p, int size)
{
    wxImage img(size, size);
    unsigned char* d = img.GetData();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x, d += 3) {
            d[0] = static_cast<unsigned char>(255 * x / size);
            d[1] = static_cast<unsigned char>(255 * y / size);
            d[2] = 128;
        }
    img.SaveFile(wxString(p.wstring()), wxBITMAP_TYPE_PNG);
}

const STexFiles& TexFiles()
{
    static STexFiles f;
    static bool made = false;
    if (made) return f;
    made = true;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    f.dir = TempName("tex");
    std::filesystem::create_directories(f.dir);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(f.dir, ec);
    });
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
    const std::string face = "usemtl m1\nf 1/1 2/2 3/3\n";
    auto mtl = [&](const char* name, int materials, const char* png) {
        std::string text;
        for (int k = 0; k < materials; ++k) text += "newmtl m" + std::to_string(k) + "\nmap_Kd " + png + "\n";
        WriteText(f.dir / name, text);
    };
    mtl("tex.mtl", 82, "t1k.png");
    mtl("tex4k.mtl", 40, "t4k.png");

    std::string alt = tri;
    for (int k = 0; k < 84; ++k) alt += "mtllib tex.mtl\nmtllib x\n";
    WriteText(f.dir / "alt.obj", alt + face);
    f.megapixels[OBJ_ALTERNATING_LIBS] = 84 * 82 * 1.0;
    WriteText(f.dir / "one1k.obj", tri + "mtllib tex.mtl\n" + face);
    f.megapixels[OBJ_MTL_82_ON_1K] = 82 * 1.0;
    WriteText(f.dir / "one4k.obj", tri + "mtllib tex4k.mtl\n" + face);
    f.megapixels[OBJ_MTL_40_ON_4K] = 40 * 16.0;
    std::string self = tri;
    while (self.size() < 232 * 1024) self += "mtllib self.obj\nmtllib x\n";
    WriteText(f.dir / "self.obj", self + face);

    auto token = [&](const char* name, int figures, int lines, const char* png) {
        std::string text = "VOQ++ FIG token file\n\n";
        for (int k = 0; k < figures; ++k) {
            text += "BEGIN_CURVE\nY 1 2\n";
            for (int j = 0; j < lines; ++j) text += std::string("TexFile ") + png + "\n";
            text += "END_CURVE\n";
        }
        WriteText(f.dir / name, text);
    };
    token("tok141_1k.txt", 1, 141, "t1k.png");
    token("tok141_4k.txt", 1, 141, "t4k.png");
    token("tok50_1k.txt", 50, 1, "t1k.png");
    token("tok50_4k.txt", 50, 1, "t4k.png");
    f.megapixels[TOKEN_141_TEXFILE_1K] = 141 * 1.0;
    f.megapixels[TOKEN_141_TEXFILE_4K] = 141 * 16.0;
    f.megapixels[TOKEN_50_FIGURES_1K] = 50 * 1.0;
    f.megapixels[TOKEN_50_FIGURES_4K] = 50 * 16.0;

    const char* names[TEX_CASE_COUNT] = {"alt.obj",       "one1k.obj",     "one4k.obj",    "self.obj",
                                         "tok141_1k.txt", "tok141_4k.txt", "tok50_1k.txt", "tok50_4k.txt"};
    for (int k = 0; k < TEX_CASE_COUNT; ++k) f.paths[k] = (f.dir / names[k]).wstring();
    return f;
}

// The case's files, its image made only when a case first needs it (so that
// a run of one case holds only the memory of that case).
const STexFiles& TexFiles(int which)
{
    const STexFiles& f = TexFiles();
    const bool big =
        which == OBJ_MTL_40_ON_4K || which == TOKEN_141_TEXFILE_4K || which == TOKEN_50_FIGURES_4K;
    const std::filesystem::path png = f.dir / (big ? "t4k.png" : "t1k.png");
    if (!std::filesystem::exists(png)) WritePng(png, big ? 4000 : 1000);
    return f;
}

void BM_TextureRead(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const STexFiles& files = TexFiles(which);
    const std::wstring& path = files.paths[which];
    const bool obj = which <= OBJ_SELF_LIBRARY;
    VOQ::CFigFile doc;
    MeasureReads(state, &doc,
                 [&](VOQ::CFigFile* d) { return obj ? d->ReadOBJ(path.c_str()) : d->Open(path.c_str()); });
    state.counters["named_Mpx"] = files.megapixels[which];
    state.counters["figures"] = doc.FigCount();
}
BENCHMARK(BM_TextureRead)
    ->ArgName("case")
    ->DenseRange(0, TEX_CASE_COUNT - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

#ifdef VOQ_HAVE_ASSIMP
void BM_AssimpRead(benchmark::State& state)
{
    const std::string& path = File(static_cast<int>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        ResetPeak(state);
        const long base = StatusKB("VmRSS:");
        const aiScene* scene = importer.ReadFile(path, 0);
        if (scene == nullptr) state.SkipWithError("read failed");
        peak = (StatusKB("VmHWM:") - base) / 1024.0;
        benchmark::DoNotOptimize(scene);
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_AssimpRead)
    ->ArgName("file")
    ->DenseRange(0, FILE_COUNT - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
#endif

} // namespace
