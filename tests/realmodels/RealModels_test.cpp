// Real model files that nobody here wrote (collections shipped in Debian
// packages, unpacked by scripts/setup.sh --models): each is read the way the
// application reads it and by independent readers (model_oracle: assimp,
// Coin), and the two must give the same triangle count, bounding box and
// area, or both refuse it. Then the model is written with the application's
// writers and read again: the same count, box and area.
//
// The test command (scripts/run-tests.sh) unpacks the collections and sets
// VOQ_REQUIRE_MODEL_DATA, so a missing collection or oracle fails there; a
// developer's own run without them skips with the reason.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SoupMeasure.h"
#include "support/GLFixture.h"
#include "support/TempPath.h"
#include "voq/figure/FigFile.h"
#include "voq/foundation/Color.h"
#include "voq/mesh/Mesh.h"
#include "voq/scene/Axis.h"

namespace fs = std::filesystem;
using namespace VOQ;
using realmodels::Measure;
using realmodels::SMeasure;

namespace {

// ---------------------------------------------------------------- the collections

// Debian packages whose STL, OBJ, PLY and VRML files the test reads, with
// their number of such files (a package that changes, or an unpacking that
// lost files, shows at once).
struct SCollection {
    const char* package;
    int files;
};
const SCollection kCollections[] = {
    {"assimp-testmodels", 44},     // a peer library's test models, odd cases on purpose
    {"openscad-testing-data", 20}, // a CAD tool's STL tests, malformed ones among them
    {"prusa-slicer", 72},          // printer beds and shapes from many CAD exporters
    {"cura", 92},                  // printer beds, STL and OBJ from many exporters
    {"freecad-common", 5},         // robot models in VRML from their maker, one STL
};

// Files above this size are left out: the two of them (a 9.4 MB STL of
// 188,000 triangles, a 13.8 MB VRML) add a third to the test's time under the
// sanitizers, and their exporters are read in the smaller files of their
// collections (both agree with the oracle when read).
constexpr uintmax_t kMaxBytes = 8u << 20;

// Models of at most this many triangles are written back (about two thirds
// of the files), and the files named below; writing back every model would
// take four times as long as reading them.
constexpr int64_t kMaxWriteBackTris = 4000;
const char* const kAlsoWrittenBack[] = {
    // A printer bed of 10,164 triangles whose vertices lie closer than six
    // significant digits tell apart.
    "cura/resources/meshes/kingroon_kp3.stl",
};

// What a file shows beside the oracle, when it does not simply agree.
enum EKind : unsigned {
    kOursRefuses = 1u << 0,   // we refuse it, the oracle reads it
    kOracleRefuses = 1u << 1, // the oracle refuses it, we read it
    kCount = 1u << 2,         // both read it, other triangle counts
    kBox = 1u << 3,           // other bounding boxes
    kArea = 1u << 4,          // other total areas
    kSilent = 1u << 5,        // we refuse it without saying why
};

// Every file that does not simply agree, and why. A file is named by its
// place below its package's usr/share or usr/lib. An entry whose file no
// longer shows exactly these kinds fails the test, so that the table stays
// true as faults are mended.
struct SKnown {
    const char* file;
    unsigned kinds;
    const char* why;
};
const SKnown kKnown[] = {
    // ---- refusals with a reason, where the oracle reads something
    {"assimp/models/PLY/issue623.ply", kOursRefuses,
     "the face list stands under the vertex element: we refuse the file with that reason; assimp "
     "reads its points only (no triangle)"},
    {"assimp/models/PLY/pond.0.ply", kOursRefuses,
     "the file ends 69 bytes short of its last vertex record: we refuse it as cut short; assimp "
     "reads the points it holds (a point cloud, no triangle)"},
    {"assimp/models/OBJ/box_UTF16BE.obj", kOursRefuses,
     "UTF-16 text: we find no vertex and refuse the file; assimp finds no triangle either (the "
     "oracle misses the box too)"},
    // ---- differences of rule
    {"openscad/testdata/stl/unparseable.stl", kOracleRefuses,
     "a control character (byte 0x10) stands among the blanks after the first vertex's first number: "
     "assimp refuses the file there; our reader takes it for a token without a number, 0, so the "
     "vertex reads (2, 0, 20) and the line's fourth number is passed over"},
    {"assimp/models/OBJ/box_longline.obj", kCount,
     "one face runs 234 times round a square (936 corners): both give it the area 234, but "
     "assimp's triangulation keeps 466 degenerate triangles that ours leaves out"},
    {"assimp/models/invalid/malformed.obj", kOracleRefuses,
     "face indices out of range (0, 12): assimp refuses the file; our reader drops the bad indices "
     "and keeps the faces left with three corners or more"},
    {"openscad/testdata/stl/invalidvertex.stl", kOracleRefuses,
     "a coordinate \"blah\": assimp refuses the file; our ASCII STL reader reads a token without a "
     "number as 0"},
    {"openscad/testdata/stl/empty2.stl", kOursRefuses,
     "a solid without a facet: assimp reads an empty model, we refuse the file (after the ASCII "
     "reading finds no vertex, as binary: \"File length error\")"},
};

// The application's writers of whole models: the scene's (Batch > Unlock)
// and the welded mesh's (Sign). Each copy is read back the application's
// way and must give the same count, box and area: binary STL holds the
// floats themselves, and text must print every coordinate so that it reads
// back as the same float.
// A writer with a known fault is held to what the fault allows instead: the
// coordinates as far as faultRel (relative to the model's largest), and the
// kinds faultKinds beyond that.
struct SWriter {
    const char* name;
    const char* ext;
    bool mesh;              // writes the welded mesh, else the scene
    const char* knownFault; // null when every copy must read back as the model
    double faultRel;
    unsigned faultKinds;
};
const SWriter kWriters[] = {
    {"CAxis::SaveSTL", "stl", false, nullptr, 0, 0},
    {"CAxis::SaveOBJ", "obj", false, nullptr, 0, 0},
    {"CMesh::SaveSTL", "stl", true, nullptr, 0, 0},
    {"CMesh::SaveOBJ", "obj", true, nullptr, 0, 0},
};

std::string KindNames(unsigned k)
{
    static const char* const names[] = {"ours-refuses", "oracle-refuses", "count", "box", "area", "silent"};
    std::string s;
    for (int b = 0; b < 6; ++b)
        if (k & (1u << b)) s += std::string(s.empty() ? "" : "|") + names[b];
    return s.empty() ? "agree" : s;
}

bool Required() { return std::getenv("VOQ_REQUIRE_MODEL_DATA") != nullptr; }

// Where scripts/setup.sh --models unpacks the collections.
fs::path DataRoot()
{
    if (const char* d = std::getenv("VOQ_MODEL_DATA")) return d;
    if (const char* c = std::getenv("XDG_CACHE_HOME")) return fs::path(c) / "voq-models";
    if (const char* h = std::getenv("HOME")) return fs::path(h) / ".cache" / "voq-models";
    return fs::path();
}

// ---------------------------------------------------------------- our reading

enum class EReader { None, OBJ, PLY, STL, VRML };

EReader ReaderFor(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".obj") return EReader::OBJ;
    if (ext == ".ply") return EReader::PLY;
    if (ext == ".stl") return EReader::STL;
    if (ext == ".wrl") return EReader::VRML;
    return EReader::None;
}

// Reads a file as the application's File > Open does: the reader chosen by
// the extension fills a document, whose figures become the scene. *err gets
// what the reader printed.
bool ReadModel(const fs::path& path, CFigFile* doc, CAxis* scene, std::string* err)
{
    const std::wstring w = path.wstring();
    CFigFile temp;
    testing::internal::CaptureStderr();
    bool ok = false;
    switch (ReaderFor(path)) {
    case EReader::OBJ: ok = temp.ReadOBJ(w.c_str()); break;
    case EReader::PLY: ok = temp.ReadPLY(w.c_str()); break;
    case EReader::STL: ok = temp.ReadSTL(w.c_str()); break;
    case EReader::VRML: ok = temp.ReadVRML(w.c_str()); break;
    case EReader::None: break;
    }
    *err = testing::internal::GetCapturedStderr();
    if (!ok) return false;
    doc->Clear(true);
    doc->Append(std::move(temp));
    doc->SetSel(0);
    doc->EnableEdge(false);
    doc->SetSurfColorTable(doc->HasTrueColor() ? -2 : 11);
    scene->SynFigFile(doc);
    return true;
}

// A refusal says why in the library's form: a line "[Who] reason".
bool SaysWhy(const std::string& err)
{
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 3 && line[0] == '[' && line.find("] ") != std::string::npos) return true;
    return false;
}

// The scene's triangles, those its STL writer records.
std::vector<float> SceneSoup(const CAxis& scene)
{
    std::vector<float> soup, t;
    for (int i = 0; i < scene.ChildCount(); ++i) {
        scene.GetChild(i)->GetTri(&t, nullptr);
        soup.insert(soup.end(), t.begin(), t.end());
    }
    return soup;
}

// The welded mesh the application signs; false when the scene has none.
bool WeldedMesh(const CAxis& scene, CMesh<float>* mesh, SMeasure* m)
{
    testing::internal::CaptureStderr();
    const bool ok = scene.GetMesh(mesh);
    testing::internal::GetCapturedStderr();
    if (!ok) return false;
    std::vector<float> soup;
    mesh->GetCoord(&soup, nullptr);
    *m = Measure(soup);
    return true;
}

// ---------------------------------------------------------------- comparing

std::string Describe(const SMeasure& m)
{
    char s[256];
    std::snprintf(s, sizeof s, "%lld triangles, box (%.9g %.9g %.9g) - (%.9g %.9g %.9g), area %.9g",
                  static_cast<long long>(m.tris), m.lo[0], m.lo[1], m.lo[2], m.hi[0], m.hi[1], m.hi[2],
                  m.area);
    return s;
}

// The kinds (kCount, kBox, kArea) in which two readings differ by more than
// rounding allows when each coordinate may move by rel times the model's
// largest coordinate: a box corner as much, the area by that move times the
// triangles' perimeters (a corner moved by d changes its triangle's area by
// at most d times half the opposite side), plus the rounding of sums formed
// in another order.
unsigned Differences(const SMeasure& a, const SMeasure& b, double rel)
{
    unsigned k = a.tris != b.tris ? unsigned(kCount) : 0u;
    double scale = 0;
    for (int i = 0; i < 3; ++i)
        scale =
            std::max({scale, std::fabs(a.lo[i]), std::fabs(a.hi[i]), std::fabs(b.lo[i]), std::fabs(b.hi[i])});
    const double step = rel * scale;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.lo[i] - b.lo[i]) > step || std::fabs(a.hi[i] - b.hi[i]) > step) k |= kBox;
    const double areaTol = std::sqrt(3.0) * step * std::max(a.perimeter, b.perimeter) + 1e-12 * a.area;
    if (std::fabs(a.area - b.area) > areaTol) k |= kArea;
    return k;
}

// Both readers round each decimal to a float: ours to the nearest, assimp's
// own parser at times to the one beside it. Two units in the last place of
// the largest coordinate cover both.
constexpr double kReadRel = 2 * FLT_EPSILON;

// ---------------------------------------------------------------- the oracle

struct SOracle {
    bool read = false;
    SMeasure m;
    std::string why;
};

// model_oracle run over all files, in its own process while ours read them.
class COracleRun {
public:
    ~COracleRun()
    {
        if (m_pipe) pclose(m_pipe);
        std::remove(m_list.c_str());
        std::remove(m_out.c_str());
    }

    bool Start(const std::vector<fs::path>& files, std::string* err)
    {
#ifdef VOQ_MODEL_ORACLE
        m_count = files.size();
        std::ofstream os(m_list);
        for (const fs::path& f : files) os << f.string() << '\n';
        os.close();
        m_cmd = std::string("'") + VOQ_MODEL_ORACLE + "' < '" + m_list + "' > '" + m_out + "'";
        m_pipe = popen(m_cmd.c_str(), "r");
        if (!os || !m_pipe) *err = "cannot start " + m_cmd;
        return os && m_pipe;
#else
        (void)files;
        *err = "built without the oracle program (needs assimp's libassimp-dev and Coin's libcoin-dev)";
        return false;
#endif
    }

    // Waits for the oracle and reads its answers, one a file.
    bool Finish(std::vector<SOracle>* out, std::string* err)
    {
        const int status = m_pipe ? pclose(m_pipe) : -1;
        m_pipe = nullptr;
        std::ifstream in(m_out);
        out->clear();
        for (std::string line; std::getline(in, line);) {
            SOracle o;
            std::istringstream ls(line);
            std::string word;
            ls >> word;
            if (word == "read") {
                o.read = true;
                ls >> o.m.tris >> o.m.lo[0] >> o.m.lo[1] >> o.m.lo[2] >> o.m.hi[0] >> o.m.hi[1] >>
                    o.m.hi[2] >> o.m.area >> o.m.perimeter;
            } else {
                std::getline(ls, o.why);
            }
            out->push_back(o);
        }
        if (status == 0 && out->size() == m_count) return true;
        *err = m_cmd + " answered " + std::to_string(out->size()) + " of " + std::to_string(m_count) +
               " files, status " + std::to_string(status);
        return false;
    }

private:
    std::string m_list = ProcessTempPath("oracle_in.txt");
    std::string m_out = ProcessTempPath("oracle_out.txt");
    std::string m_cmd;
    FILE* m_pipe = nullptr;
    size_t m_count = 0;
};

// ---------------------------------------------------------------- writing back

struct SWriterLog {
    int written = 0;
    int faithful = 0;
    std::vector<std::string> faulty; // file, kinds and measures of copies beyond the writer's known fault
};

// Writes the model with writer w and reads the copy back into *back (the
// scene's triangles, or the welded mesh's for a mesh writer). False, with
// the reason, when the copy is not written or not read.
bool WriteBack(const SWriter& w, const CAxis& scene, const CMesh<float>& mesh, SMeasure* back,
               std::string* why)
{
    const std::string path = ProcessTempPath(std::string("copy.") + w.ext);
    const std::wstring wpath(path.begin(), path.end());
    const bool stl = std::strcmp(w.ext, "stl") == 0;
    testing::internal::CaptureStderr();
    const bool saved = w.mesh ? (stl ? mesh.SaveSTL(wpath.c_str()) : mesh.SaveOBJ(wpath.c_str()))
                              : (stl ? scene.SaveSTL(wpath.c_str()) : scene.SaveOBJ(wpath.c_str()));
    const std::string said = testing::internal::GetCapturedStderr();
    bool read = false;
    std::string err;
    if (saved) {
        CFigFile doc;
        CAxis copy;
        CMesh<float> welded;
        read = ReadModel(path, &doc, &copy, &err);
        if (read && w.mesh)
            read = WeldedMesh(copy, &welded, back);
        else if (read)
            *back = Measure(SceneSoup(copy));
    }
    std::remove(path.c_str());
    if (!saved) *why = "not written: " + said;
    if (saved && !read) *why = "the copy is refused: " + err;
    return saved && read;
}

// ---------------------------------------------------------------- the files

struct SFile {
    fs::path path;
    std::string name; // below usr/share or usr/lib of its package
};

std::string ShortName(const fs::path& rel)
{
    const std::string s = rel.generic_string();
    for (const char* prefix : {"usr/share/", "usr/lib/"})
        if (s.rfind(prefix, 0) == 0) return s.substr(std::strlen(prefix));
    return s;
}

// All model files of the collections, or false with the reason.
bool FindFiles(const fs::path& root, std::vector<SFile>* files, std::string* err)
{
    for (const SCollection& c : kCollections) {
        const fs::path dir = root / c.package;
        std::error_code ec;
        if (root.empty() || !fs::is_directory(dir, ec)) {
            *err = "collection " + std::string(c.package) + " missing: no folder " + dir.string() +
                   " (bash scripts/setup.sh --models unpacks the collections)";
            return false;
        }
        int n = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file() || ReaderFor(e.path()) == EReader::None) continue;
            files->push_back({e.path(), ShortName(fs::relative(e.path(), dir))});
            ++n;
        }
        if (n != c.files) {
            *err =
                dir.string() + " holds " + std::to_string(n) + " model files, not " + std::to_string(c.files);
            return false;
        }
    }
    std::sort(files->begin(), files->end(), [](const SFile& a, const SFile& b) { return a.name < b.name; });
    return true;
}

// Building a scene sets up its texts, which needs the GUI library running.
class RealModels : public voqtest::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        static const bool tables = (SColorTable::Initialize(), true);
        (void)tables;
    }
};

} // namespace

TEST_F(RealModels, ReadBesideAnOracleAndWrittenBack)
{
    std::vector<SFile> all, files;
    std::vector<fs::path> paths;
    std::string err;
    const bool found = FindFiles(DataRoot(), &all, &err);
    for (const SFile& f : all) {
        std::error_code ec;
        if (fs::file_size(f.path, ec) > kMaxBytes) {
            std::printf("left out (over %ju bytes): %s\n", kMaxBytes, f.name.c_str());
            continue;
        }
        files.push_back(f);
        paths.push_back(f.path);
    }
    COracleRun run;
    if (!found || !run.Start(paths, &err)) {
        if (Required()) FAIL() << err;
        GTEST_SKIP() << err;
    }

    // Ours first, each model written back while its scene stands; then the
    // oracle's answers beside ours.
    struct SOurs {
        bool read = false;
        SMeasure m;
        std::string err;
    };
    std::vector<SOurs> ours(files.size());
    SWriterLog logs[std::size(kWriters)];
    for (size_t i = 0; i < files.size(); ++i) {
        SOurs& r = ours[i];
        CFigFile doc;
        CAxis scene;
        r.read = ReadModel(files[i].path, &doc, &scene, &r.err);
        if (!r.read) continue;
        r.m = Measure(SceneSoup(scene));
        const bool named = std::find(std::begin(kAlsoWrittenBack), std::end(kAlsoWrittenBack),
                                     files[i].name) != std::end(kAlsoWrittenBack);
        if (r.m.tris == 0 || (r.m.tris > kMaxWriteBackTris && !named)) continue;
        CMesh<float> mesh;
        SMeasure mm;
        const bool welded = WeldedMesh(scene, &mesh, &mm);
        for (size_t w = 0; w < std::size(kWriters); ++w) {
            const SWriter& wr = kWriters[w];
            if (wr.mesh && !welded) continue;
            const SMeasure& model = wr.mesh ? mm : r.m;
            SMeasure copy;
            std::string why;
            ++logs[w].written;
            if (!WriteBack(wr, scene, mesh, &copy, &why)) {
                logs[w].faulty.push_back(files[i].name + ": " + why);
                continue;
            }
            const unsigned exact = Differences(model, copy, 0);
            const unsigned beyond =
                wr.knownFault ? Differences(model, copy, wr.faultRel) & ~wr.faultKinds : exact;
            logs[w].faithful += exact == 0 ? 1 : 0;
            if (beyond != 0)
                logs[w].faulty.push_back(files[i].name + ": " + KindNames(beyond) +
                                         "\n  model: " + Describe(model) + "\n  copy:  " + Describe(copy));
        }
    }
    std::vector<SOracle> oracle;
    ASSERT_TRUE(run.Finish(&oracle, &err)) << err;

    std::map<std::string, const SKnown*> known;
    for (const SKnown& k : kKnown) known[k.file] = &k;
    int agree = 0, bothRefuse = 0, explained = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const SOurs& r = ours[i];
        const SOracle& o = oracle[i];
        unsigned kinds = r.read || SaysWhy(r.err) ? 0u : unsigned(kSilent);
        std::string detail;
        if (r.read && o.read) {
            kinds |= Differences(r.m, o.m, kReadRel);
            detail = "\n  ours:   " + Describe(r.m) + "\n  oracle: " + Describe(o.m);
        } else if (r.read) {
            kinds |= kOracleRefuses;
            detail = "\n  ours:   " + Describe(r.m) + "\n  oracle: " + o.why;
        } else if (o.read) {
            kinds |= kOursRefuses;
            detail = "\n  ours:   " + r.err + "\n  oracle: " + Describe(o.m);
        }
        const auto k = known.find(files[i].name);
        const unsigned expected = k == known.end() ? 0u : k->second->kinds;
        EXPECT_EQ(KindNames(kinds), KindNames(expected)) << files[i].name << detail;
        agree += kinds == 0 && r.read ? 1 : 0;
        bothRefuse += kinds == 0 && !r.read ? 1 : 0;
        explained += kinds != 0 && kinds == expected ? 1 : 0;
        if (k != known.end()) known.erase(k);
    }
    for (const auto& k : known) ADD_FAILURE() << "table entry for a file not in the collections: " << k.first;

    std::printf("%zu files: %d agree, %d refused by both, %d differ as the table says\n", files.size(), agree,
                bothRefuse, explained);
    for (size_t w = 0; w < std::size(kWriters); ++w) {
        const SWriter& wr = kWriters[w];
        const SWriterLog& log = logs[w];
        std::string list;
        for (const std::string& d : log.faulty) list += "\n" + d;
        EXPECT_TRUE(log.faulty.empty())
            << wr.name << ": copies of " << log.faulty.size() << " of " << log.written << " models differ"
            << (wr.knownFault ? " beyond its known fault" : "") << ":" << list;
        std::printf("%s: %d of %d copies read back as the model%s%s%s\n", wr.name, log.faithful, log.written,
                    wr.knownFault ? " (" : "", wr.knownFault ? wr.knownFault : "", wr.knownFault ? ")" : "");
        if (wr.knownFault) {
            EXPECT_LT(log.faithful, log.written)
                << wr.name << " now writes every model back faithfully: drop its known fault";
        }
    }
}
