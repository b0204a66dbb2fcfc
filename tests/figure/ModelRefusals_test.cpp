// Every model reader says why it refuses a file: over cut-short and
// malformed inputs, a failed read always leaves one line of the library's
// "[Reader] reason" form on the standard error stream, and the document as it
// was.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/ObjReader.h"
#include "voq/figure/PlyReader.h"
#include "voq/figure/VrmlReader.h"

using figtest::TempFile;

namespace {

using Reader = std::function<bool(const std::wstring&)>;

// name matches the reader field of the case tables, ext is the temporary file's extension, and
// read runs the reader on a path and returns its success.
struct SReader {
    const char* name;
    const char* ext;
    Reader read;
};

// The document readers, each into a document that already holds a figure
// (which a refusal must leave).
std::vector<SReader> Readers()
{
    // Wraps a member reader: each call makes a fresh document holding one point figure, reads into
    // it and, on refusal, checks that the figure count is still 1.
    auto doc = [](bool (VOQ::CFigFile::*f)(const wchar_t*)) {
        return [f](const std::wstring& p) {
            VOQ::CFigFile d;
            d.ReadPtTriPly({VOQ::CPt3D<float>(1, 2, 3)}, {}, {}, nullptr);
            const bool ok = (d.*f)(p.c_str());
            if (!ok) { EXPECT_EQ(d.FigCount(), 1); }
            return ok;
        };
    };
    return {
        {"OBJ", "obj", doc(&VOQ::CFigFile::ReadOBJ)},
        {"PLY", "ply", doc(&VOQ::CFigFile::ReadPLY)},
        {"VRML", "wrl", doc(&VOQ::CFigFile::ReadVRML)},
        {"STL", "stl", doc(&VOQ::CFigFile::ReadSTL)},
        {"QDK", "qdk",
         [](const std::wstring& p) {
             // The QDK and MTL readers start from nothing, so only their message is checked.
             VOQ::CFigFile d;
             std::vector<std::string> ids;
             return d.ReadQDK(p.c_str(), &ids);
         }},
        {"MTL", "mtl",
         [](const std::wstring& p) {
             std::vector<VOQ::SMtl> m;
             // OpenMTL is static and fills a material list; no document is involved.
             return VOQ::CObj::OpenMTL(p.c_str(), &m);
         }},
    };
}

// Reads the bytes; on failure the last line on the standard error stream
// must be one bracketed message.
void ExpectReason(const SReader& r, const std::string& bytes, const std::string& label)
{
    TempFile f(std::string("x.") + r.ext, bytes);
    testing::internal::CaptureStderr();
    const bool ok = r.read(f.W());
    const std::string err = testing::internal::GetCapturedStderr();
    // A read that succeeds leaves nothing to check.
    if (ok) return;
    // A bracketed name of letters and colons, a space, a non-empty reason and the line's newline.
    static const std::regex kLine(R"(\[[A-Za-z:]+\] [^\n]+\n)");
    // The search starts one before the last character so the final newline is skipped. For "a\n[R]
    // x\n" (size 8), rfind from 6 finds the newline at 1, and the tail is "[R] x\n". With no
    // earlier newline the whole output is the tail; an empty output fails the match, so a silent
    // refusal fails.
    const size_t last = err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0);
    const std::string tail = last == std::string::npos ? err : err.substr(last + 1);
    EXPECT_TRUE(std::regex_match(tail, kLine)) << r.name << " " << label << ": \"" << err << "\"";
}

std::string LittleEndian(int32_t v)
{
    char b[4];
    std::memcpy(b, &v, 4);
    return std::string(b, 4);
}

// Three 32-bit counts go in front of the body.
std::string Qdk(int32_t n, int32_t m, int32_t c, const std::string& body)
{
    return LittleEndian(n) + LittleEndian(m) + LittleEndian(c) + body;
}

// One triangle in binary PLY: three float vertices, then a face made of a one-byte count of 3 and
// three 32-bit indices.
std::string BinaryPly(bool big)
{
    std::string s = std::string("ply\nformat ") + (big ? "binary_big_endian" : "binary_little_endian") +
                    " 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                    "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (float x : v) {
        char b[4];
        std::memcpy(b, &x, 4);
        // For the big-endian file each value's four bytes are reversed from memcpy order.
        if (big) std::reverse(b, b + 4);
        s.append(b, 4);
    }
    s.push_back(3);
    for (int32_t i : {0, 1, 2}) {
        std::string b = LittleEndian(i);
        if (big) std::reverse(b.begin(), b.end());
        s += b;
    }
    return s;
}

} // namespace

TEST(ModelRefusals, EveryCutShortFileIsRefusedWithAReason)
{
    const std::string plyAscii =
        "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
        "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar "
        "blue\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
        "0 0 0 255 0 0\n1 0 0 0 255 0\n1 1 0 0 0 255\n0 1 0 9 9 9\n3 0 1 2\n3 0 2 3\n";
    const std::string vrml =
        "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n coord Coordinate { point [\n"
        "  0 0 0, 1 0 0, 1 1 0, 0 1 0 ]\n }\n coordIndex [ 0 1 2 -1 0 2 3 -1 ]\n} }\n";
    const std::string obj =
        "mtllib none.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nf 1/1 2 3\nf 1 3 4\n";
    // Count words 2, 1 and 1, then an int 2, two letters and 90 zero bytes.
    const std::string qdk = Qdk(2, 1, 1, LittleEndian(2) + "id" + std::string(2 * 45, '\0'));
    const std::string stl =
        "solid s\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
        "   vertex 0 1 0\n  endloop\n endfacet\n facet normal 0 0 1\n  outer loop\n"
        "   vertex 0 0 1\n   vertex 1 0 1\n   vertex 0 1 1\n  endloop\n endfacet\nendsolid s\n";
    // An 80-byte header beginning "solid", a triangle count of 1, twelve 32-bit words of normal
    // and corners, then two zero attribute bytes.
    std::string binaryStl = "solid binary" + std::string(68, ' ') + LittleEndian(1);
    for (int k = 0; k < 12; ++k) binaryStl += LittleEndian(k % 4 == 3 ? 0x3f800000 : 0);
    binaryStl += std::string(2, '\0');
    const struct {
        const char* reader;
        std::string whole;
    } files[] = {{"PLY", plyAscii},
                 {"PLY", BinaryPly(false)},
                 {"PLY", BinaryPly(true)},
                 {"VRML", vrml},
                 {"OBJ", obj},
                 {"QDK", qdk},
                 {"STL", stl},
                 {"STL", binaryStl}};
    for (const SReader& r : Readers())
        for (const auto& f : files) {
            if (r.name != std::string(f.reader)) continue;
            // n runs from 0 to the full size, so the empty file and the whole file are read too;
            // prefixes that read successfully pass.
            for (size_t n = 0; n <= f.whole.size(); ++n)
                ExpectReason(r, f.whole.substr(0, n), "cut at " + std::to_string(n));
        }
}

TEST(ModelRefusals, MalformedFilesAreRefusedWithTheirReason)
{
    const std::string plyHead =
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
        "property float z\n";
    const std::string plyFaces = "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    // Long enough for the size check made before the body is read.
    const std::string plyBody = "0.25 0.25 0.25\n1.25 0.25 0.25\n0.25 1.25 0.25\n3 0 1 2\n";
    // Each case gives a reader, the file's bytes and the start of the message it must print. The
    // match uses find, so the reason may sit anywhere in the output.
    const struct {
        const char* reader;
        std::string bytes;
        const char* reason; // the start of the message
    } cases[] = {
        {"PLY", "solid x\nend_header\n", "[CPly::Open] No \"ply\" line in the header: "},
        {"PLY", "ply\nformat ascii 1.0\nelement vertex 3\n",
         "[CPly::Open] Header without an end_header line: "},
        {"PLY", "ply\nformat binary_middle_endian 1.0\nend_header\n",
         "[CPly::Open] Unknown format \"binary_m"},
        {"PLY", "ply\nelement vertex 1\nproperty float x\nend_header\n", "[CPly::Open] No format line: "},
        {"PLY", "ply\nformat ascii 1.0\nelement vertex 0\nend_header\n", "[CPly::Open] No vertices: "},
        {"PLY", plyHead + "element face -1\nproperty list uchar int vertex_indices\nend_header\n",
         "[CPly::Open] Negative face count: "},
        {"PLY", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n0\n",
         "[CPly::Open] Fewer than three vertex properties: "},
        {"PLY", plyHead + "property list uchar int n\n" + plyFaces + plyBody,
         "[CPly::Open] Unsupported vertex property \"property list uchar int n\": "},
        {"PLY", plyHead + "property quad q\n" + plyFaces + plyBody,
         "[CPly::Open] Vertex property of an unknown type: "},
        {"PLY", plyHead + "element face 1\nproperty list uchar blob vertex_indices\nend_header\n" + plyBody,
         "[CPly::Open] Face list of an unknown type: "},
        {"PLY",
         plyHead + "element face 1\nproperty list uchar int vertex_indices\nproperty uchar\nend_header\n" +
             plyBody,
         "[CPly::Open] Unsupported face property \"property uchar\": "},
        {"PLY", "ply\nformat ascii 1.0\nelement face 1\nelement vertex 3\nend_header\n",
         "[CPly::Open] Elements out of order"},
        {"PLY", plyHead + plyFaces + "0.25 0.25 0.25\n1.25 0.25\n0.25 1.25 0.25\n3 0 1 2\n",
         "[CPly::Open] Vertex 2 has 2 values where the header declares 3: "},
        {"PLY", plyHead + plyFaces + "0.25 0.25 0.25\n1.25 0.25 0.25\n0.25 1.25 0.25\n3 0 1\n",
         "[CPly::Open] Face 1 \"3 0 1\" is no count followed by as many indices, at least three: "},
        {"PLY", plyHead + plyFaces + "0 0 0\n1 0 0\n0 1 0\n",
         "[CPly::Open] Cut short: the header's counts need"},
        {"PLY", plyHead + "element face 2\nproperty list uchar int vertex_indices\nend_header\n" + plyBody,
         "[CPly::Open] Cut short in face 2 of 2: "},
        {"OBJ", "# nothing but a comment\n", "[CFigFile::ReadOBJ] No points or faces: "},
        {"OBJ", "f 1 2 3\n", "[CFigFile::ReadOBJ] No points or faces: "},
        {"VRML",
         "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0\n"
         "normal Normal { vector [ 0 0 1 ] } } }\n",
         "[CVrml::Open] \"normal\" in a point list (line 3): "},
        {"VRML", "#VRML V2.0 utf8\nWorldInfo { title \"no faces\" }\n", "[CFigFile::ReadVRML] No faces: "},
        {"QDK", Qdk(0, 0, 0, ""), "[CFigFile::ReadQDK] No triangles: "},
        // Whole vertices but no whole triangle: a figure of them would hold
        // zeros in their place.
        {"STL", "solid s\nvertex 1 2 3\nendsolid\n", "[CFigFile::ReadSTL] No triangles: "},
        {"STL", "solid s\n facet normal 0 0 1\n vertex 0 0 0\n vertex 1 0 0\n endfacet\nendsolid s\n",
         "[ReadASCIISTL] Dropped 1 facets with fewer than three vertices"},
        {"QDK", Qdk(1, 0, 2, std::string(36, '\0')), "[ReadQDK] File length error."},
        {"QDK", Qdk(-1, 0, 0, ""), "[ReadQDK] File length error."},
        {"QDK", Qdk(1, 0, 0, std::string(36, '\xff')), "[CFigFile::ReadQDK] No triangles: "}, // all NaN
    };
    // Each case must be refused and print its reason somewhere; read again by ExpectReason, it
    // must end its output with one bracketed line.
    for (const SReader& r : Readers())
        for (const auto& c : cases) {
            if (r.name != std::string(c.reader)) continue;
            TempFile f(std::string("m.") + r.ext, c.bytes);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(r.read(f.W())) << c.bytes;
            const std::string err = testing::internal::GetCapturedStderr();
            const size_t at = err.find(c.reason);
            EXPECT_NE(at, std::string::npos) << c.bytes << "\n" << err;
            ExpectReason(r, c.bytes, c.reason);
        }
    // Files that are not there, for every reader.
    for (const SReader& r : Readers()) {
        testing::internal::CaptureStderr();
        // The extension is the first three characters of ext, which for every reader here is the
        // whole of it.
        EXPECT_FALSE(r.read(std::wstring(L"/nonexistent/m.") + std::wstring(r.ext, r.ext + 3)));
        const std::string err = testing::internal::GetCapturedStderr();
        // The message names the path as given.
        EXPECT_NE(err.find("Failed to open: /nonexistent/m."), std::string::npos) << r.name << err;
    }
}
