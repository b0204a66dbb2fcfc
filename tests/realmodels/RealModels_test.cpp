// Real model files that nobody here wrote (collections shipped in Debian
// packages, unpacked by scripts/setup.sh --models): each is read the way the
// application reads it and by independent readers (model_oracle: assimp,
// Coin), and the two must list the same faces (as many, of the same summed
// area) and give the same triangle count, bounding box and area, or both
// refuse it. Every polygon face is cut into triangles as the scene cuts it
// and held to the face's own area. Then the model is written with the
// application's writers and read again: the same count, box and area.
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

#include "FaceMeasure.h"
#include "SoupMeasure.h"
#include "support/GLFixture.h"
#include "support/TempPath.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/FigTypes.h"
#include "voq/figure/detail/ShapeSolids.h"
#include "voq/foundation/Color.h"
#include "voq/geometry3d/Triangulate3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/scene/Axis.h"
#include "voq/scene/GlShape.h"

namespace fs = std::filesystem;
using namespace VOQ;
using realmodels::Measure;
using realmodels::SMeasure;
using realmodels::SVec;

namespace {

// ---------------------------------------------------------------- the collections

// Debian packages whose STL, OBJ, PLY and VRML files the test reads, with
// their number of such files (a package that changes, or an unpacking that
// lost files, shows at once), and whether their models are written back.
struct SCollection {
    const char* package;
    int files;
    bool writeBack;
};
const SCollection kCollections[] = {
    {"assimp-testmodels", 44, true},     // a peer library's test models, odd cases on purpose
    {"openscad-testing-data", 20, true}, // a CAD tool's STL tests, malformed ones among them
    {"prusa-slicer", 72, true},          // printer beds and shapes from many CAD exporters
    {"cura", 92, true},                  // printer beds, STL and OBJ from many exporters
    {"freecad-common", 5, true},         // robot models in VRML from their maker, one STL
    // Models mostly of quads and larger polygons, for the scene's cut of
    // polygon faces. Their exporters are few, so writing them back (which
    // would double the test's time) shows nothing the models above do not.
    {"minetest-mod-homedecor", 146, false}, // a game's furniture, OBJ
    {"minetest-mod-pipeworks", 38, false},  // a game's pipes and tubes, OBJ
    {"kicad-demos", 9, false},              // an electronics CAD tool's part models, VRML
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
    kFaces = 1u << 6,         // other faces before the cut: their count or summed area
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
    {"games/minetest/mods/homedecor/homedecor_lighting/models/homedecor_hanging_lantern.obj", kCount,
     "four quads whose corners stand on two points, in line: both give them no area, but assimp keeps "
     "two degenerate triangles of each that ours leaves out"},
    {"games/minetest/mods/homedecor/homedecor_lighting/models/homedecor_standing_lamp.obj", kCount,
     "24 quads that name one corner twice: both give each the area of its one triangle, and assimp "
     "keeps a degenerate second one that ours leaves out"},
    {"games/minetest/mods/homedecor/homedecor_lighting/models/homedecor_table_lamp.obj", kCount,
     "24 quads that name one corner twice, as in the standing lamp"},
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
    static const char* const names[] = {"ours-refuses", "oracle-refuses", "count", "box",
                                        "area",         "silent",         "faces"};
    std::string s;
    for (int b = 0; b < 7; ++b)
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

// ---------------------------------------------------------------- the faces

// The scene cuts each polygon face (four corners or more) into triangles
// itself; here every such face is cut alone, the way the scene cuts it, and
// the triangles are held to the face:
//  - a face whose corners lie on one line gives no triangle;
//  - the triangles' vector areas add up to the face's (FaceVector): none is
//    missing (this holds for every cut of the face, flat or bent);
//  - on a flat face their areas add up to the face's area: none overlaps
//    another;
//  - a face whose outline is simple gives n - 2 triangles.
// A face counts as flat when its corners lie off its mean plane by at most
// kBentRel times its width; its area is then the length of its vector area.
// A bent quad's area is that of a diagonal whose two triangles face the same
// way (either, when both do). The cuts of a bent face of more corners differ
// in area, so it is held to its vector area alone, when the fan from one of
// its corners faces one way. Faces without an area to hold the cut to are
// counted apart: a bent quad that folds along both diagonals, a bent face
// whose fans all fold, a flat face whose outline crosses itself, and one whose
// vector area is within the rounding of its corners although they are not
// in line.
constexpr double kBentRel = 1e-3;

struct SFaceLog {
    int64_t faces = 0;     // faces of three corners or more, as the file lists them
    double faceArea = 0;   // their vector areas' lengths, added up
    int64_t polygons = 0;  // faces of four corners or more
    int64_t judged = 0;    // polygons held to an area, or in line
    int64_t undefined = 0; // polygons without an area to hold the cut to:
    int64_t noArea = 0;    //  a vector area within the rounding of the corners
    int64_t crossing = 0;  //  a flat outline that crosses itself
    int64_t folding = 0;   //  a bent quad folding along both diagonals, or bent fans that all fold
    int64_t bent = 0;      // judged polygons that are not flat
    int64_t lost = 0;      // judged polygons the cut does not cover as it should
    double judgedArea = 0; // the judged polygons' areas
    double lostArea = 0;   // the vector area the cut leaves out, over the lost polygons
    int64_t cutTris = 0;   // what the scene gives: the triangle groups' triangles and the cuts'
    double cutArea = 0;
    std::vector<std::string> examples; // the first lost faces, described
};

SVec Vec(const CPt3D<float>& p) { return {p.x, p.y, p.z}; }

// Whether segments ab and cd (in the plane) meet, touching included.
bool SegmentsMeet(const double* a, const double* b, const double* c, const double* d)
{
    auto orient = [](const double* p, const double* q, const double* r) {
        const double v = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
        return (v > 0) - (v < 0);
    };
    auto within = [](const double* p, const double* q, const double* r) {
        return std::min(p[0], q[0]) <= r[0] && r[0] <= std::max(p[0], q[0]) && std::min(p[1], q[1]) <= r[1] &&
               r[1] <= std::max(p[1], q[1]);
    };
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    if (o1 != o2 && o3 != o4) return true;
    return (o1 == 0 && within(a, b, c)) || (o2 == 0 && within(a, b, d)) || (o3 == 0 && within(c, d, a)) ||
           (o4 == 0 && within(c, d, b));
}

// 0 when the outline, seen along the normal nz, is simple; 1 when two
// corners coincide or two edges touch; 2 when two edges cross, each edge's
// ends lying farther than tol on either side of the other's line (an edge
// that passes within tol of a corner touches it).
int OutlineFaults(const std::vector<SVec>& p, const SVec& nz, double tol)
{
    const int n = static_cast<int>(p.size());
    const SVec helper = std::fabs(nz.x) < 0.6 ? SVec{1, 0, 0} : SVec{0, 1, 0};
    SVec u = realmodels::Cross(nz, helper);
    u = realmodels::Scale(u, 1 / realmodels::Length(u));
    const SVec v = realmodels::Cross(nz, u);
    std::vector<double> q(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        q[2 * i] = realmodels::Dot(p[i], u);
        q[2 * i + 1] = realmodels::Dot(p[i], v);
    }
    int faults = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            if (p[i].x == p[j].x && p[i].y == p[j].y && p[i].z == p[j].z) faults = std::max(faults, 1);
            const int i1 = (i + 1) % n, j1 = (j + 1) % n;
            if (j == i + 1 || j1 == i) continue; // edges that share a corner
            if (!SegmentsMeet(&q[2 * i], &q[2 * i1], &q[2 * j], &q[2 * j1])) continue;
            // The distance of c from the line ab, signed by its side.
            auto side = [&](int a, int b, int c) {
                const double dx = q[2 * b] - q[2 * a], dy = q[2 * b + 1] - q[2 * a + 1];
                const double len = std::sqrt(dx * dx + dy * dy);
                return len > 0 ? (dx * (q[2 * c + 1] - q[2 * a + 1]) - dy * (q[2 * c] - q[2 * a])) / len
                               : 0.0;
            };
            auto apart = [&](double a, double b) { return (a > tol && b < -tol) || (a < -tol && b > tol); };
            const bool crosses =
                apart(side(i, i1, j), side(i, i1, j1)) && apart(side(j, j1, i), side(j, j1, i1));
            faults = std::max(faults, crosses ? 2 : 1);
        }
    return faults;
}

// Holds the cut of one polygon face (corners p, in the scene's order) to the
// face; adds to *log.
void JudgeFace(const std::vector<CPt3D<float>>& corners, SFaceLog* log)
{
    using namespace realmodels;
    const int n = static_cast<int>(corners.size());
    std::vector<SVec> p(corners.size());
    double scale = 0, outline = 0;
    for (int i = 0; i < n; ++i) {
        p[i] = Vec(corners[i]);
        scale = std::max({scale, std::fabs(p[i].x), std::fabs(p[i].y), std::fabs(p[i].z)});
    }
    for (int i = 0; i < n; ++i) outline += Length(Sub(p[(i + 1) % n], p[i]));
    // A unit in the last place of the face's largest coordinate: how far its
    // corners may stand from where their decimals put them.
    const double ulp = scale * FLT_EPSILON;
    const SVec N = FaceVector(n, [&](int k) { return p[k]; });
    const double area = Length(N);

    std::vector<int> idx;
    TriangulatePolygon(corners.data(), n, &idx);
    const int tris = static_cast<int>(idx.size() / 3);
    SVec cutVec;
    double cutArea = 0, cutPerimeter = 0;
    for (int t = 0; t < tris; ++t) {
        const SVec& a = p[idx[3 * t]];
        const SVec& b = p[idx[3 * t + 1]];
        const SVec& c = p[idx[3 * t + 2]];
        const SVec tv = TriangleVector(a, b, c);
        const double perimeter = Length(Sub(b, a)) + Length(Sub(c, b)) + Length(Sub(a, c));
        cutVec = Add(cutVec, tv);
        cutArea += Length(tv);
        cutPerimeter += perimeter;
    }
    log->cutTris += tris;
    log->cutArea += cutArea;
    ++log->polygons;

    // Corners in line: every corner on the line through the two farthest
    // apart. (A face whose corners stand off a line by less than their
    // rounding has no area to speak of, and is counted apart below.)
    int far0 = 0, far1 = 0;
    double width = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const double d = Length(Sub(p[j], p[i]));
            if (d > width) {
                width = d;
                far0 = i;
                far1 = j;
            }
        }
    bool inLine = true;
    for (int i = 0; i < n && inLine; ++i)
        inLine = Length(Cross(Sub(p[i], p[far0]), Sub(p[far1], p[far0]))) == 0;
    std::string fault;
    char text[160];
    if (inLine) {
        if (tris > 0) {
            std::snprintf(text, sizeof text, "corners in line give %d triangles", tris);
            fault = text;
        }
    } else if (area <= ulp * outline) {
        ++log->undefined;
        ++log->noArea;
        return;
    } else {
        const SVec unit = Scale(N, 1 / area);
        SVec centre;
        for (const SVec& q : p) centre = Add(centre, Scale(q, 1.0 / n));
        double dev = 0;
        for (const SVec& q : p) dev = std::max(dev, std::fabs(Dot(Sub(q, centre), unit)));
        const bool flat = dev <= kBentRel * width;
        const int outlineFaults = OutlineFaults(p, unit, 4 * ulp);
        double lo = area, hi = area; // the area the cut is held to
        bool defined = true;
        if (flat) {
            defined = outlineFaults < 2;
            // Corners off the plane let any cut's area exceed the face's by at
            // most their distance times the triangles' perimeters.
            hi = area + 2 * (dev + ulp) * cutPerimeter;
        } else if (n == 4) {
            lo = HUGE_VAL;
            hi = -HUGE_VAL;
            for (int d = 0; d < 2; ++d) {
                const SVec t0 = TriangleVector(p[d], p[d + 1], p[d + 2]);
                const SVec t1 = TriangleVector(p[d], p[d + 2], p[(d + 3) % 4]);
                if (Dot(t0, t1) <= 0) continue;
                lo = std::min(lo, Length(t0) + Length(t1));
                hi = std::max(hi, Length(t0) + Length(t1));
            }
            defined = lo <= hi;
        } else {
            // A fan from some corner whose triangles all face one way.
            defined = false;
            for (int o = 0; o < n && !defined; ++o) {
                defined = true;
                for (int k = 2; k < n && defined; ++k)
                    defined = Dot(TriangleVector(p[o], p[(o + k - 1) % n], p[(o + k) % n]), N) >= 0;
            }
            lo = area;
            hi = HUGE_VAL; // a bent face's cuts differ in area
        }
        if (!defined) {
            ++log->undefined;
            ++(flat ? log->crossing : log->folding);
            return;
        }
        log->bent += flat ? 0 : 1;
        log->judgedArea += area;
        const double rounding = 1e-9 * (area + cutArea) + ulp * ulp;
        const int expected = n - 2;
        const bool simple = outlineFaults == 0 || (!flat && n == 4);
        if (Length(Sub(cutVec, N)) > rounding) {
            std::snprintf(text, sizeof text, "vector area %.9g of %.9g missing", Length(Sub(cutVec, N)),
                          area);
            fault = text;
        } else if (cutArea < lo - rounding - ulp * cutPerimeter ||
                   cutArea > hi + rounding + ulp * cutPerimeter) {
            std::snprintf(text, sizeof text, "area %.9g, not %.9g .. %.9g", cutArea, lo, hi);
            fault = text;
        } else if (simple ? tris != expected : tris > expected) {
            std::snprintf(text, sizeof text, "%d triangles, not %s%d", tris, simple ? "" : "at most ",
                          expected);
            fault = text;
        }
    }
    ++log->judged;
    if (fault.empty()) return;
    ++log->lost;
    log->lostArea += inLine ? 0 : Length(Sub(N, cutVec));
    if (log->examples.size() < 3) {
        std::string s = std::to_string(n) + " corners (";
        for (int i = 0; i < n && i < 8; ++i) {
            std::snprintf(text, sizeof text, "%s(%.9g %.9g %.9g)", i ? " " : "", corners[i].x, corners[i].y,
                          corners[i].z);
            s += text;
        }
        log->examples.push_back(s + (n > 8 ? " ...): " : "): ") + fault);
    }
}

// Every face of the scene's models: the triangles counted, the polygons cut
// and judged one by one.
SFaceLog JudgeFaces(const CAxis& scene)
{
    SFaceLog log;
    std::vector<CPt3D<float>> corners;
    for (int c = 0; c < scene.ChildCount(); ++c) {
        const auto* shape = dynamic_cast<const CglShape*>(scene.GetChild(c));
        if (!shape) continue;
        const std::vector<float>& x = shape->xData;
        detail::ForEachShapeGroup(x, shape->yData, shape->zData, [&](const detail::SShapeGroup& grp) {
            if (grp.code == PRIM_TRIANGLES) {
                for (int t = grp.start; t + 8 < grp.end; t += 9) {
                    const double a = realmodels::Length(
                        realmodels::TriangleVector({x[t], x[t + 1], x[t + 2]}, {x[t + 3], x[t + 4], x[t + 5]},
                                                   {x[t + 6], x[t + 7], x[t + 8]}));
                    ++log.faces;
                    log.faceArea += a;
                    ++log.cutTris;
                    log.cutArea += a;
                }
            } else if (grp.code == PRIM_POLYGON && grp.Vertices() >= 3) {
                // The scene's own frame: stored points have y and z exchanged.
                corners.clear();
                for (int v = grp.start; v + 2 < grp.end; v += 3)
                    corners.emplace_back(x[v], x[v + 2], x[v + 1]);
                const double a = realmodels::Length(realmodels::FaceVector(
                    static_cast<int>(corners.size()), [&](int k) { return Vec(corners[k]); }));
                ++log.faces;
                log.faceArea += a;
                JudgeFace(corners, &log);
            }
        });
    }
    return log;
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
    int64_t faces = 0;   // faces of three corners or more, before the oracle's triangulation
    double faceArea = 0; // their vector areas' lengths, added up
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
                    o.m.hi[2] >> o.m.area >> o.m.perimeter >> o.faces >> o.faceArea;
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
    bool writeBack;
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
            files->push_back({e.path(), ShortName(fs::relative(e.path(), dir)), c.writeBack});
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
        SFaceLog faces;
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
        r.faces = JudgeFaces(scene);
        const bool named = std::find(std::begin(kAlsoWrittenBack), std::end(kAlsoWrittenBack),
                                     files[i].name) != std::end(kAlsoWrittenBack);
        if (!files[i].writeBack || r.m.tris == 0 || (r.m.tris > kMaxWriteBackTris && !named)) continue;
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
    int agree = 0, bothRefuse = 0, explained = 0, oracleUnsound = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const SOurs& r = ours[i];
        const SOracle& o = oracle[i];
        unsigned kinds = r.read || SaysWhy(r.err) ? 0u : unsigned(kSilent);
        std::string detail;
        if (r.read && o.read) {
            // The faces before any cut: as many, and as large.
            SMeasure ourFaces = r.m, oracleFaces = o.m;
            ourFaces.tris = r.faces.faces;
            ourFaces.area = r.faces.faceArea;
            oracleFaces.tris = o.faces;
            oracleFaces.area = o.faceArea;
            if (Differences(ourFaces, oracleFaces, kReadRel) & (kCount | kArea)) kinds |= kFaces;
            // The cuts' totals where the oracle's triangles cover its faces'
            // area: elsewhere its faces are bent (and cuts of a bent face
            // differ in area) or its cut is not sound.
            oracleFaces.tris = o.m.tris;
            const bool oracleSound = (Differences(o.m, oracleFaces, kReadRel) & kArea) == 0;
            kinds |= Differences(r.m, o.m, kReadRel) & (oracleSound ? ~0u : unsigned(kBox));
            oracleUnsound += oracleSound ? 0 : 1;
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

    std::printf(
        "%zu files: %d agree, %d refused by both, %d differ as the table says; totals of %d not compared "
        "(the oracle's triangles do not add up to its faces)\n",
        files.size(), agree, bothRefuse, explained, oracleUnsound);

    // Every polygon face, cut as the scene cuts it, held to its area.
    SFaceLog sum;
    std::vector<size_t> lostIn;
    int withPolygons = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const SFaceLog& f = ours[i].faces;
        if (!ours[i].read) continue;
        // The scene's triangles are the triangle faces and the cuts judged here.
        EXPECT_EQ(f.cutTris, ours[i].m.tris) << files[i].name;
        EXPECT_NEAR(f.cutArea, ours[i].m.area, 1e-9 * ours[i].m.area) << files[i].name;
        withPolygons += f.polygons > 0 ? 1 : 0;
        sum.polygons += f.polygons;
        sum.judged += f.judged;
        sum.undefined += f.undefined;
        sum.noArea += f.noArea;
        sum.crossing += f.crossing;
        sum.folding += f.folding;
        sum.bent += f.bent;
        sum.lost += f.lost;
        sum.judgedArea += f.judgedArea;
        sum.lostArea += f.lostArea;
        if (f.lost > 0) lostIn.push_back(i);
    }
    std::sort(lostIn.begin(), lostIn.end(),
              [&](size_t a, size_t b) { return ours[a].faces.lostArea > ours[b].faces.lostArea; });
    std::string list;
    for (size_t i : lostIn) {
        const SFaceLog& f = ours[i].faces;
        char line[200];
        std::snprintf(line, sizeof line, "\n%s: %lld of %lld polygons, area %.6g of %.6g",
                      files[i].name.c_str(), static_cast<long long>(f.lost), static_cast<long long>(f.judged),
                      f.lostArea, f.judgedArea);
        list += line;
        for (const std::string& e : f.examples) list += "\n  " + e;
    }
    auto ll = [](int64_t v) { return static_cast<long long>(v); };
    std::printf(
        "%lld polygon faces in %d files: %lld held to an area (%lld of them bent), %lld without one (%lld "
        "of no area beyond rounding, %lld flat crossing themselves, %lld bent folding); %lld not covered "
        "in %zu files, area %.6g of %.6g\n",
        ll(sum.polygons), withPolygons, ll(sum.judged), ll(sum.bent), ll(sum.undefined), ll(sum.noArea),
        ll(sum.crossing), ll(sum.folding), ll(sum.lost), lostIn.size(), sum.lostArea, sum.judgedArea);
    EXPECT_EQ(sum.lost, 0) << "polygon faces the cut does not cover as it should, by file (the most area "
                              "first):"
                           << list;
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
