// PLY reading: ASCII and binary bodies, accepted layouts, colours, byte
// orders and hostile files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/PlyReader.h"

using figtest::TempFile;
using VOQ::CPly;
using VOQ::SColor;
using Pt = VOQ::CPt3D<float>;

namespace {

struct Exported {
    std::vector<Pt> pts;
    std::vector<VOQ::CTri3D<float>> tris;
    std::vector<VOQ::CPoly3D<float>> polys;
    std::vector<SColor> colors;
};

// Writes the bytes to a temporary m.ply, opens it with a fresh CPly and exports whatever the
// object holds even when Open fails, so the refusal tests can check that a failed read leaves
// nothing behind. When out is given, the reader is copied there for the Format and VertexCount
// checks. The result is Open's.
bool Read(const std::string& bytes, Exported* e, CPly* out = nullptr)
{
    TempFile f("m.ply", bytes);
    CPly ply;
    const bool ok = ply.Open(f.W().c_str());
    ply.Export(&e->pts, &e->tris, &e->polys, &e->colors);
    if (out) *out = ply;
    return ok;
}

// Shared ASCII header start declaring three vertices with float x, y and z. Ascii appends the
// colour properties, the face element and both bodies.
const char kAsciiHead[] = "ply\nformat ascii 1.0\ncomment x\nelement vertex 3\nproperty float x\n"
                          "property float y\nproperty float z\n";

// Builds a full ASCII file whose face element counts nFace records, each a uchar-counted int list.
// A test can thus declare a wrong, zero or negative face count while keeping the same body.
std::string Ascii(const std::string& colorProps, const std::string& vertices, const std::string& faces,
                  int nFace = 1)
{
    return std::string(kAsciiHead) + colorProps + "element face " + std::to_string(nFace) +
           "\nproperty list uchar int vertex_indices\nend_header\n" + vertices + faces;
}

// Little- or big-endian bytes of a value.
template <class T> void Put(std::string* s, T v, bool big)
{
    // The value's bytes are taken in host order and reversed when big is set. Every caller passes
    // the byte order of the file it is building.
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof v);
    if (big) std::reverse(b, b + sizeof v);
    s->append(b, sizeof v);
}

// Binary file: three float vertices with uchar colours, one triangle.
std::string Binary(bool big, const std::string& headEnd = "\n")
{
    std::string s = std::string("ply\nformat ") + (big ? "binary_big_endian" : "binary_little_endian") +
                    " 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                    "property uchar red\nproperty uchar green\nproperty uchar blue\nelement face 1\n"
                    "property list uchar int vertex_indices\nend_header" +
                    headEnd;
    // Vertices (0,0,0), (1,0,0) and (0,1,0), each followed by red 10, 20 or 30, green 1 and blue
    // 2. So colours[0] must be (10,1,2) and colours[2] (30,1,2).
    const float v[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) Put(&s, v[i][k], big);
        s += static_cast<char>(10 * i + 10); // red 10, 20, 30: a first byte 10 after the header
        s += static_cast<char>(1);
        s += static_cast<char>(2);
    }
    // The single face: a one-byte count of 3, then int32 indices 0, 1 and 2 in the file's byte
    // order. Nothing follows, so reading past them is a truncation.
    Put<unsigned char>(&s, 3, big);
    for (int k = 0; k < 3; ++k) Put<int32_t>(&s, k, big);
    return s;
}

} // namespace

TEST(PlyReader, AsciiColoursAndFaces)
{
    const std::string rgb = "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    // The third vertex's blue is 511, beyond a uchar; the expected colours take it as 255.
    const std::string verts = "0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 0 0 511\n";
    Exported e;
    ASSERT_TRUE(Read(Ascii(rgb, verts, "3 0 1 2\n"), &e));
    ASSERT_EQ(e.tris.size(), 1u);
    EXPECT_EQ(e.tris[0].Vertex(1), Pt(1, 0, 0));
    EXPECT_EQ(e.colors, (std::vector<SColor>{SColor(255, 0, 0), SColor(0, 255, 0), SColor(0, 0, 255)}));

    const std::string frgb = "property float red\nproperty float green\nproperty float blue\n";
    // The same vertices with float colour properties read fine but export no colours. e is reused,
    // so each check sees only the latest read.
    ASSERT_TRUE(Read(Ascii(frgb, verts, "3 0 1 2\n"), &e));
    EXPECT_TRUE(e.colors.empty());

    // A colour before x, y, z positions reads none.
    const std::string early = std::string("ply\nformat ascii 1.0\nelement vertex 3\nproperty uchar red\n") +
                              "property uchar green\nproperty uchar blue\nproperty float z\nend_header\n" +
                              "1 2 3 4\n1 2 3 4\n1 2 3 4\n";
    // Only z is declared, after the three colours; the three vertices are still exported as
    // points, with no colours.
    ASSERT_TRUE(Read(early, &e));
    EXPECT_EQ(e.pts.size(), 3u);
    EXPECT_TRUE(e.colors.empty());

    const std::string plain = "0 0 0\n1 0 0\n0 1 0\n";
    // A four-index face comes out as a polygon, not a triangle.
    ASSERT_TRUE(Read(Ascii("", plain, "4 0 1 2 1\n"), &e));
    EXPECT_EQ(e.polys.size(), 1u);
    // Index 7 names none of the three vertices. The face is dropped, the read still succeeds, and
    // the three vertices remain as loose points.
    ASSERT_TRUE(Read(Ascii("", plain, "3 0 1 7\n"), &e));
    EXPECT_TRUE(e.tris.empty());
    EXPECT_EQ(e.pts.size(), 3u);
    // A face line declaring three indices but holding two fails the whole read and exports
    // nothing. So does a vertex line with two of its three numbers, checked next.
    EXPECT_FALSE(Read(Ascii("", plain, "3 0 1\n"), &e));
    EXPECT_TRUE(e.pts.empty());
    EXPECT_FALSE(Read(Ascii("", "0 0 0\n1 0\n0 1 0\n", "3 0 1 2\n"), &e));
    // CRLF and LFCR line ends; no faces ends after the vertices.
    ASSERT_TRUE(Read(Ascii("", "0 0 0\r\n1 0 0\n\r0 1 0\r\n", "3 0 1 2\r\n"), &e));
    EXPECT_EQ(e.tris.size(), 1u);
    // With a face count of 0 the trailing junk is never read, and the three vertices come out as
    // points.
    ASSERT_TRUE(Read(Ascii("", plain, "junk\n", 0), &e));
    EXPECT_EQ(e.pts.size(), 3u);
}

TEST(PlyReader, BinaryBothByteOrders)
{
    for (bool big : {false, true}) {
        // Each byte order is tried with both LF and CRLF after end_header; Format reports 1 for
        // little-endian and 2 for big-endian.
        for (const char* end : {"\n", "\r\n"}) {
            Exported e;
            CPly ply;
            ASSERT_TRUE(Read(Binary(big, end), &e, &ply)) << big;
            EXPECT_EQ(ply.Format(), big ? 2 : 1);
            ASSERT_EQ(e.tris.size(), 1u);
            EXPECT_EQ(e.tris[0].Vertex(2), Pt(0, 1, 0));
            ASSERT_EQ(e.colors.size(), 3u);
            EXPECT_EQ(e.colors[0], SColor(10, 1, 2));
            EXPECT_EQ(e.colors[2], SColor(30, 1, 2));
        }
    }
    // A body whose first byte is CR after a header ending in LF keeps it.
    std::string cr = Binary(false);
    // x0 is built from a fixed bit pattern and replaces vertex 0's x. Comparing the read x exactly
    // with x0 shows whether the reader kept the body's first byte rather than swallowing it as
    // part of the header's line end.
    const float x0 = [] {
        const uint32_t bits = 0x3F80000D;
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }();
    std::string x0Bytes;
    Put(&x0Bytes, x0, false);
    // 11 is the length of "end_header\n", so the replacement starts at the body's first byte and
    // overwrites the four bytes of vertex 0's x.
    cr.replace(cr.find("end_header\n") + 11, 4, x0Bytes);
    Exported e;
    ASSERT_TRUE(Read(cr, &e));
    ASSERT_EQ(e.tris.size(), 1u);
    EXPECT_EQ(e.tris[0].Vertex(0).x, x0);

    // The same little-endian file read through CFigFile must record its three vertex colours in
    // the first header.
    VOQ::CFigFile doc;
    TempFile f("b.ply", Binary(false));
    ASSERT_TRUE(doc.ReadPLY(f.W().c_str()));
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 3);
}

TEST(PlyReader, BinaryValues)
{
    CPly ply;
    // The file is first created holding the header alone, then rewritten below with the header
    // plus the body.
    TempFile f("v.ply", "ply\nformat binary_big_endian 1.0\nelement vertex 1\nproperty short x\n"
                        "property double y\nproperty float z\nend_header\n");
    std::string body;
    // Three types in one big-endian vertex: short 258, double 0.1 and float 2.5 must all land in
    // float coordinates, with 0.1 compared as 0.1f.
    Put<int16_t>(&body, 258, true);
    Put<double>(&body, 0.1, true);
    Put<float>(&body, 2.5f, true);
    f.Write("ply\nformat binary_big_endian 1.0\nelement vertex 1\nproperty short x\n"
            "property double y\nproperty float z\nend_header\n" +
            body);
    Exported e;
    ASSERT_TRUE(ply.Open(f.W().c_str()));
    ply.Export(&e.pts, &e.tris, &e.polys, &e.colors);
    ASSERT_EQ(e.pts.size(), 1u);
    EXPECT_EQ(e.pts[0], Pt(258, 0.1f, 2.5f));

    // Values straight from a stream, in the object's byte order (here big).
    std::istringstream is(std::string("\x01\x02\xff\x7f\xc0\x00\x00", 7) +
                          std::string("\x7f\xc0\x00\x00", 4));
    // The stream holds 7 + 4 = 11 bytes, read as 2 + 1 + 4 + 4. The first two, big-endian, give 1
    // * 256 + 2 = 258, and the next one, signed, gives -1. Then come a float that is NaN converted
    // to int, expected as -1, and a float expected to be NaN. The unknown type reads as 0, and the
    // int32 after it finds nothing left and gives 0.
    EXPECT_EQ(ply.GetInt(is, VOQ::DT_INT16), 258);
    EXPECT_EQ(ply.GetInt(is, VOQ::DT_INT8), -1);
    EXPECT_EQ(ply.GetInt(is, VOQ::DT_FLOAT32), -1); // NaN
    EXPECT_TRUE(std::isnan(ply.GetFloat(is, VOQ::DT_FLOAT32)));
    EXPECT_EQ(ply.GetInt(is, VOQ::DT_UNKNOWN), 0);
    EXPECT_EQ(ply.GetInt(is, VOQ::DT_INT32), 0); // the stream has ended

    // Every type, as an int and as a float.
    std::string all;
    Put<uint8_t>(&all, 200, true);
    Put<uint16_t>(&all, 65000, true);
    Put<int32_t>(&all, -7, true);
    Put<uint32_t>(&all, 4000000000u, true);
    Put<float>(&all, -3.75f, true);
    Put<double>(&all, 1e10, true);
    // Two streams over the same bytes, so each value is read once as an int and once as a float.
    std::istringstream ints(all), floats(all);
    const VOQ::EDataType types[] = {VOQ::DT_UINT8,  VOQ::DT_UINT16,  VOQ::DT_INT32,
                                    VOQ::DT_UINT32, VOQ::DT_FLOAT32, VOQ::DT_FLOAT64};
    // Expected ints: the uint32 value wraps through static_cast<int>, -3.75 truncates to -3, and
    // 1e10, outside int range, is expected as -1.
    const int asInt[] = {200, 65000, -7, static_cast<int>(4000000000u), -3, -1};
    const float asFloat[] = {200, 65000, -7, 4e9f, -3.75f, 1e10f};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(ply.GetInt(ints, types[k]), asInt[k]) << k;
        EXPECT_EQ(ply.GetFloat(floats, types[k]), asFloat[k]) << k;
    }
    // Type names map to EDataType; an unrecognised name such as "half" gives DT_UNKNOWN, the type
    // the refusal cases below declare.
    EXPECT_EQ(CPly::GetDataType("uint8"), VOQ::DT_UINT8);
    EXPECT_EQ(CPly::GetDataType("float64"), VOQ::DT_FLOAT64);
    EXPECT_EQ(CPly::GetDataType("half"), VOQ::DT_UNKNOWN);
}

TEST(PlyReader, RefusedLayoutsAndHostileFiles)
{
    const std::string plain = "0 0 0\n1 0 0\n0 1 0\n";
    const std::string good = Ascii("", plain, "3 0 1 2\n");
    const std::string bin = Binary(false);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"format word", "ply\nformat text 1.0\nelement vertex 1\nend_header\n"},
        {"no format",
         "ply\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\nend_header\n1 2 3"},
        {"no end_header", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"},
        {"vertex list", std::string(kAsciiHead) + "property list uchar int foo\nend_header\n" + plain},
        {"unknown type", "ply\nformat ascii 1.0\nelement vertex 1\nproperty half x\nproperty float y\n"
                         "property float z\nend_header\n1 2 3\n"},
        {"two props", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                      "end_header\n1 2\n"},
        {"negative vertices", "ply\nformat ascii 1.0\nelement vertex -3\nproperty float x\nproperty float y\n"
                              "property float z\nend_header\n1 2 3\n"},
        {"negative faces", Ascii("", plain, "3 0 1 2\n", -1)},
        {"vertices beyond file", "ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\n"
                                 "property float x\nproperty float y\nproperty float z\nend_header\n" +
                                     std::string(24, '\0')},
        {"faces beyond file", Ascii("", plain, "3 0 1 2\n", 2000000000)},
        {"truncated binary", bin.substr(0, bin.size() - 3)},
        {"truncated vertices", bin.substr(0, bin.find("end_header") + 20)},
        {"face before vertex", "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int v\n"
                               "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                               "end_header\n3 0 1 2\n" +
                                   plain},
        {"unknown list type", Ascii("", plain, "3 0 1 2\n").replace(good.find("uchar int"), 9, "uchar str")},
    };
    // Every refusal must leave the reader empty: no vertices, Format -1, nothing exported. The
    // "truncated vertices" case stops 20 bytes after the start of "end_header". That is 9 bytes
    // into the first 15-byte vertex (three floats and three uchars).
    for (const Case& c : cases) {
        Exported e;
        CPly ply;
        EXPECT_FALSE(Read(c.bytes, &e, &ply)) << c.what;
        EXPECT_EQ(ply.VertexCount(), 0) << c.what;
        EXPECT_EQ(ply.Format(), -1) << c.what;
        EXPECT_TRUE(e.pts.empty() && e.tris.empty() && e.colors.empty()) << c.what;
    }

    // Not a PLY file: false, object unchanged.
    TempFile f("x.ply", good);
    // One CPly is reused: a good read first, then the same path rewritten as a file that does not
    // start with "ply".
    CPly ply;
    ASSERT_TRUE(ply.Open(f.W().c_str()));
    f.Write("solid x\nend_header\n");
    // Refusing the second file leaves the earlier read's three vertices in place.
    EXPECT_FALSE(ply.Open(f.W().c_str()));
    EXPECT_EQ(ply.VertexCount(), 3);
    // A failing reader leaves the document as it was.
    VOQ::CFigFile doc;
    // A good read, then a truncated binary read into the same document. The header must keep the
    // value the good read gave it.
    ASSERT_TRUE(doc.ReadPLY(TempFile("g.ply", good).W().c_str()));
    EXPECT_FALSE(doc.ReadPLY(TempFile("t.ply", bin.substr(0, bin.size() - 3)).W().c_str()));
    EXPECT_EQ(doc.GetHeader(0)->xCount, 9);
    // A path that cannot be opened is reported on stderr, quoting the wide path given to Open.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ply.Open(L"/nonexistent/x.ply"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[CPly::Open] Failed to open: /nonexistent/x.ply\n");
}

TEST(PlyReader, BinaryFaceIndicesFromFloatsAndHugeCounts)
{
    // Index list typed float: NaN and huge values name no vertex.
    std::string s =
        "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
        "property float y\nproperty float z\nelement face 2\nproperty list int float vertex_indices\n"
        "end_header\n";
    // Nine floats for three vertices; only vertex 0's x is NaN.
    for (int k = 0; k < 9; ++k) Put<float>(&s, k == 0 ? std::nanf("") : static_cast<float>(k), false);
    // Face 1: an int count of 4, then float indices 0, 1.9, NaN and 3e9. NaN and 3e9 name no
    // vertex, so this face gives no triangle.
    Put<int32_t>(&s, 4, false);
    for (float v : {0.0f, 1.9f, std::nanf(""), 3e9f}) Put<float>(&s, v, false);
    // Face 2 is the triangle 0, 1, 2. It uses vertex 0 and is the one face reported as dropped, so
    // no triangle and no loose point remain.
    Put<int32_t>(&s, 3, false);
    for (float v : {0.0f, 1.0f, 2.0f}) Put<float>(&s, v, false);
    Exported e;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Read(s, &e));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[CPly::Open] Dropped 1 faces with non-finite coordinates.\n");
    EXPECT_TRUE(e.tris.empty()); // the face's vertex 0 is not finite
    EXPECT_TRUE(e.pts.empty());

    // A face count word far beyond the file: the read ends, no allocation.
    std::string h =
        "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
        "property float y\nproperty float z\nelement face 1\nproperty list int int vertex_indices\n"
        "end_header\n";
    // Nine floats, then a list count of 2000000000 ints with only one int present. The read must
    // fail at the end of the data rather than reserve space for the count.
    for (int k = 0; k < 9; ++k) Put<float>(&h, 1.0f, false);
    Put<int32_t>(&h, 2000000000, false);
    Put<int32_t>(&h, 0, false);
    EXPECT_FALSE(Read(h, &e));
}

namespace {

// A PLY file written from a description of its elements, so that one model
// can be laid out in many ways and written in every format.
struct SProp {
    // The text after "property ": a type and a name, or "list", a count type, an item type and a
    // name.
    std::string decl; // "uchar red" or "list uchar float texcoord"
};
struct SElem {
    std::string name;
    std::vector<SProp> props;
    // records[r][p]: a scalar's one value, or a list's values (its count is
    // written from their number).
    std::vector<std::vector<std::vector<double>>> records;
};

// Format 0 writes text with the stream's default formatting, so values such as 0.25, 0.5 and 200
// come out exactly. In binary the type picks the width. Any type not listed, "double" or an
// unknown one such as "half" or "quad", is written as 8 bytes.
void PutValue(std::string* s, const std::string& type, double v, int format)
{
    const bool big = format == 2;
    if (format == 0) {
        std::ostringstream os;
        os << v;
        *s += os.str();
    } else if (type == "char") {
        Put<int8_t>(s, static_cast<int8_t>(v), big);
    } else if (type == "uchar") {
        Put<uint8_t>(s, static_cast<uint8_t>(v), big);
    } else if (type == "short") {
        Put<int16_t>(s, static_cast<int16_t>(v), big);
    } else if (type == "ushort") {
        Put<uint16_t>(s, static_cast<uint16_t>(v), big);
    } else if (type == "int") {
        Put<int32_t>(s, static_cast<int32_t>(v), big);
    } else if (type == "uint") {
        Put<uint32_t>(s, static_cast<uint32_t>(v), big);
    } else if (type == "float") {
        Put<float>(s, static_cast<float>(v), big);
    } else {
        Put<double>(s, v, big);
    }
}

// Format 0 ASCII, 1 little-, 2 big-endian. *starts, when given, gets the
// offset at which each element's records begin, and the file's size.
std::string WritePly(int format, const std::vector<SElem>& elems, std::vector<size_t>* starts = nullptr)
{
    // names is indexed by format, so format must be 0, 1 or 2.
    const char* names[] = {"ascii", "binary_little_endian", "binary_big_endian"};
    std::string s = std::string("ply\nformat ") + names[format] + " 1.0\n";
    for (const SElem& e : elems) {
        s += "element " + e.name + " " + std::to_string(e.records.size()) + "\n";
        for (const SProp& p : e.props) s += "property " + p.decl + "\n";
    }
    s += "end_header\n";
    for (const SElem& e : elems) {
        // starts gets one entry per element, plus the final size. Element i's records therefore
        // span starts[i] to starts[i + 1].
        if (starts) starts->push_back(s.size());
        for (const auto& rec : e.records) {
            for (size_t k = 0; k < e.props.size(); ++k) {
                std::istringstream decl(e.props[k].decl);
                std::string type, countType, itemType;
                // The first word tells a scalar from a list; a scalar writes rec[k][0], so each
                // scalar slot must hold exactly one value.
                decl >> type;
                // In text, properties are separated by one space, each list item gets a leading
                // space, and each record ends its own line.
                if (k > 0 && format == 0) s += ' ';
                if (type != "list") {
                    PutValue(&s, type, rec[k][0], format);
                    continue;
                }
                decl >> countType >> itemType;
                // The count is written in the count type from the list's length, so an empty list
                // writes just a count of 0.
                PutValue(&s, countType, static_cast<double>(rec[k].size()), format);
                for (double v : rec[k]) {
                    if (format == 0) s += ' ';
                    PutValue(&s, itemType, v, format);
                }
            }
            if (format == 0) s += '\n';
        }
    }
    if (starts) starts->push_back(s.size());
    return s;
}

// Five vertices, three triangles, in the plain layout.
SElem Vertices()
{
    // Five vertices; the fifth, (2, 0.5, 1), is used only by the third face, so every vertex is
    // referenced by some face.
    SElem v{"vertex", {{"float x"}, {"float y"}, {"float z"}}, {}};
    const double xyz[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5, 1}};
    for (const auto& p : xyz) v.records.push_back({{p[0]}, {p[1]}, {p[2]}});
    return v;
}

SElem Faces()
{
    SElem f{"face", {{"list uchar int vertex_indices"}}, {}};
    // Triangles {0,1,2}, {0,2,3} and {1,4,2}.
    for (const std::vector<double>& t : {std::vector<double>{0, 1, 2}, {0, 2, 3}, {1, 4, 2}})
        f.records.push_back({t});
    return f;
}

// The face element with a property added at position at; value(r) gives
// record r's value (one value for a scalar, the values of a list).
SElem FacesWith(size_t at, const std::string& decl, std::vector<double> (*value)(size_t))
{
    SElem f = Faces();
    // Inserting at position 0 moves the index list to position 1, which Layouts relies on when it
    // renames props[1].
    f.props.insert(f.props.begin() + static_cast<std::ptrdiff_t>(at), SProp{decl});
    for (size_t r = 0; r < f.records.size(); ++r)
        f.records[r].insert(f.records[r].begin() + static_cast<std::ptrdiff_t>(at), value(r));
    return f;
}

// One value per record, 200 + r: 200, 201 and 202 fit both uchar and short.
std::vector<double> Byte(size_t r) { return {static_cast<double>(200 + r)}; }
std::vector<double> TexCoords(size_t r)
{
    // 2 * (r + 2) copies of 0.25 * r: four 0s for record 0, six 0.25s for record 1 and eight 0.5s
    // for record 2. The face records thus differ in size.
    return std::vector<double>(2 * (r + 2), 0.25 * static_cast<double>(r));
}

// Edges of the model: a scalar-only element.
SElem Edges()
{
    // Four edges of two ints and a uchar, 9 bytes each in binary.
    return {"edge",
            {{"int vertex1"}, {"int vertex2"}, {"uchar red"}},
            {{{0}, {1}, {9}}, {{1}, {2}, {9}}, {{2}, {0}, {9}}, {{3}, {4}, {9}}}};
}

// Materials with a name list: an element of records of varying size.
SElem Materials()
{
    // Two materials: shine 0.5 with a three-value name, and shine 1 with an empty name. Each takes
    // 5 fixed bytes in binary: a float and a uchar count.
    return {"material", {{"float shine"}, {"list uchar char name"}}, {{{0.5}, {77, 101, 116}}, {{1}, {}}}};
}

std::vector<std::vector<SElem>> Layouts()
{
    // Faces carrying uchar colours 200 + r; the layout test expects no colours to be exported from
    // them.
    SElem colour = Faces();
    for (const char* c : {"uchar red", "uchar green", "uchar blue"}) {
        colour.props.push_back({c});
        for (size_t r = 0; r < colour.records.size(); ++r) colour.records[r].push_back(Byte(r));
    }
    // The index list found by its name behind another list, and an only
    // list of another name among scalars.
    SElem named = FacesWith(0, "list uint double texcoord", TexCoords);
    named.props[1].decl = "list uchar int vertex_index";
    // A short label, then the only list, named ids, with ushort count and uint items, then a
    // double quality.
    SElem only = FacesWith(0, "short label", Byte);
    only.props[1].decl = "list ushort uint ids";
    only.props.push_back({"double quality"});
    for (auto& rec : only.records) rec.push_back({0.5});
    // An int flags, the index list, then a float texcoord list.
    SElem all = FacesWith(1, "list uchar float texcoord", TexCoords);
    all.props.insert(all.props.begin(), SProp{"int flags"});
    for (auto& rec : all.records) rec.insert(rec.begin(), {7});
    // Eleven layouts. In the last one the faces are element 4, so the cut test takes starts[5] as
    // their end.
    return {
        {Vertices(), Faces()},
        {Vertices(), colour},
        {Vertices(), FacesWith(0, "int flags", Byte)},
        {Vertices(), FacesWith(1, "list uchar float texcoord", TexCoords)},
        {Vertices(), named},
        {Vertices(), only},
        {Materials(), Vertices(), Faces()},
        {Edges(), Vertices(), Faces()},
        {Vertices(), Edges(), Materials(), Faces()},
        {Vertices(), Faces(), Edges(), Materials()},
        {Materials(), Edges(), Vertices(), Materials(), all, Edges(), Materials()},
    };
}

} // namespace

TEST(PlyReader, FurtherFacePropertiesAndElementsAreReadPast)
{
    Exported plain;
    // The plain layout in text is the reference every other layout must match.
    ASSERT_TRUE(Read(WritePly(0, {Vertices(), Faces()}), &plain));
    ASSERT_EQ(plain.tris.size(), 3u);
    const std::vector<std::vector<SElem>> layouts = Layouts();
    for (int format = 0; format < 3; ++format) {
        for (size_t l = 0; l < layouts.size(); ++l) {
            Exported e;
            CPly ply;
            testing::internal::CaptureStderr();
            // Each layout in each format must read without any stderr output and keep its format
            // number and five vertices. It must also yield the same three triangles, with nothing
            // else exported.
            ASSERT_TRUE(Read(WritePly(format, layouts[l]), &e, &ply)) << format << " " << l;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(ply.Format(), format);
            EXPECT_EQ(ply.VertexCount(), 5);
            EXPECT_EQ(e.tris, plain.tris) << format << " " << l;
            EXPECT_TRUE(e.pts.empty() && e.polys.empty() && e.colors.empty()) << format << " " << l;
        }
    }
}

TEST(PlyReader, EveryCutInAReadPartIsRefused)
{
    // Elements before, between and after, lists of varying length in the
    // face records: every cut before the faces end is refused, in binary at
    // once and in text unless it shortens only a last number; a cut among
    // the elements after the faces leaves the model whole.
    const std::vector<SElem> layout = Layouts().back();
    // Reference triangles from the uncut little-endian file. Text and big-endian copies must match
    // them, since every value is exact in each.
    Exported whole;
    ASSERT_TRUE(Read(WritePly(1, layout), &whole));
    for (int format = 0; format < 3; ++format) {
        std::vector<size_t> starts;
        const std::string file = WritePly(format, layout, &starts);
        // The elements are materials, edges, vertices, materials, faces, edges and materials, so
        // starts[5] is the offset where the faces end.
        const size_t facesEnd = starts[5];
        // Every prefix from the first record byte up to one byte short of the whole file.
        for (size_t n = starts[0]; n < file.size(); ++n) {
            Exported e;
            CPly ply;
            testing::internal::CaptureStderr();
            const bool ok = Read(file.substr(0, n), &e, &ply);
            const std::string err = testing::internal::GetCapturedStderr();
            if (ok) {
                // Only a text file may read successfully when cut before facesEnd. Any success
                // must still give the reference triangles.
                EXPECT_TRUE(format == 0 || n >= facesEnd) << format << " cut at " << n;
                EXPECT_EQ(e.tris, whole.tris) << format << " cut at " << n;
            } else {
                // A refusal must come before facesEnd, leave no vertices, and start its message
                // with the reader's prefix.
                EXPECT_LT(n, facesEnd) << format << " cut at " << n;
                EXPECT_EQ(ply.VertexCount(), 0);
                EXPECT_EQ(err.rfind("[CPly::Open] ", 0), 0u) << err;
            }
        }
    }
}

TEST(PlyReader, MalformedFurtherPropertiesAreRefusedWithTheirReason)
{
    auto with = [](std::vector<SElem> l, int format) { return WritePly(format, l); };
    // Face 2's second list of 200 values, the file cut inside them.
    SElem longList = FacesWith(1, "list uchar float texcoord", TexCoords);
    // Face 2's texcoord list grows to 200 floats, 800 bytes. Cutting 100 bytes from the end, more
    // than face 3's 1 + 12 + 1 + 32 = 46 bytes, lands inside that list.
    longList.records[1][1].resize(200);
    // Material 1's name of 100 values, the file cut inside them.
    SElem longName = Materials();
    // Material 1 becomes 4 + 1 + 100 = 105 bytes in binary, so a cut 80 bytes into the body falls
    // inside it.
    longName.records[0][1].assign(100, 65);
    const std::string fixedParts = with({Materials(), Edges(), Vertices(), Faces()}, 1);
    // The texcoord count is a char, written big-endian; the byte set to 0xff below makes it
    // negative.
    SElem negative = FacesWith(1, "list char float texcoord", TexCoords);
    SElem twoLists = FacesWith(1, "list uchar float texcoord", TexCoords);
    twoLists.props[0].decl = "list uchar int corners";
    SElem noList{"face", {{"int flags"}}, {{{1}}}};
    SElem unknownType = FacesWith(1, "half q", Byte);
    SElem badMaterial = Materials();
    badMaterial.props[1].decl = "list uchar name";
    SElem unknownMaterial = Materials();
    unknownMaterial.props[0].decl = "quad shine";
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"list past the end",
         with({Vertices(), longList}, 1).substr(0, with({Vertices(), longList}, 1).size() - 100),
         "Cut short in face 2 of 3"},
        {"negative list count",
         [&] {
             // The offset is 11 for "end_header\n", then 5 * 12 for the float vertices. Face 1's
             // count byte and three int indices, 1 + 3 * 4 = 13 bytes, bring it to the texcoord
             // count.
             std::string s = with({Vertices(), negative}, 2);
             // The second list of face 1 stands after its 1 + 3 * 4 index bytes.
             s[s.find("end_header\n") + 11 + 5 * 12 + 13] = '\xff';
             return s;
         }(),
         "List count out of range in face 1 of 3"},
        {"text list past its line",
         [&] {
             std::string s = with({Vertices(), FacesWith(1, "list uchar float texcoord", TexCoords)}, 0);
             // Face 1's text line is "3 0 1 2 4 0 0 0 0"; 9 characters past the newline is the
             // texcoord count 4. It becomes 9, so the line holds fewer values than it claims.
             s.replace(s.find("\n3 0 1 2 4 ") + 9, 1, "9");
             return s;
         }(),
         "Face 1 \"3 0 1 2 9 0 0 0 0\" does not hold the values its header declares"},
        {"several lists, none named", with({Vertices(), twoLists}, 1),
         "Face element with several lists, none named vertex_indices"},
        {"no list", with({Vertices(), noList}, 0), "Face element without a list of vertex indices"},
        {"unknown face type", with({Vertices(), unknownType}, 1),
         "Property of an unknown type in face element"},
        {"unknown type before", with({unknownMaterial, Vertices(), Faces()}, 0),
         "Property of an unknown type in element \"material\""},
        {"malformed line between", with({Vertices(), badMaterial, Faces()}, 2),
         "Unsupported property \"property list uchar name\" of element \"material\""},
        {"negative count before",
         [&] {
             std::string s = with({Materials(), Vertices(), Faces()}, 0);
             // "material 2" is 10 characters, replaced whole by the negative count.
             return s.replace(s.find("material 2"), 10, "material -2");
         }(),
         "Negative count of element \"material\""},
        {"text record before",
         [&] {
             std::string s = with({Materials(), Vertices(), Faces()}, 0);
             // The 17 characters are the newline and the first material's line, so its own line
             // end stays; the replacement adds one value.
             return s.replace(s.find("\n0.5 3 77 101 116\n"), 17, "\n0.5 3 77 101 116 1");
         }(),
         "Element \"material\" record 1 \"0.5 3 77 101 116 1\" does not hold the values its header declares"},
        {"list cut short before",
         [&] {
             const std::string s = with({longName, Vertices()}, 1);
             // 80 bytes into the body lies inside material 1's 105-byte record.
             return s.substr(0, s.find("end_header\n") + 11 + 80);
         }(),
         "Cut short in element \"material\" record 1 of 2"},
        // 2 materials of 5 bytes, 4 edges of 9, 5 vertices of 12, 3 faces of
        // 1: 109 bytes whatever the lists hold.
        {"fixed parts beyond the file", fixedParts.substr(0, fixedParts.find("end_header\n") + 11 + 108),
         "Cut short: the header's counts need 109 bytes after it, the file holds 108"},
    };
    for (const Case& c : cases) {
        Exported e;
        CPly ply;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Read(c.bytes, &e, &ply)) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // Each message must begin with the prefix, the reason and ": "; what follows is not
        // checked.
        EXPECT_EQ(err.rfind("[CPly::Open] " + c.reason + ": ", 0), 0u) << c.what << "\n" << err;
        EXPECT_EQ(ply.VertexCount(), 0) << c.what;
        EXPECT_TRUE(e.pts.empty() && e.tris.empty()) << c.what;
    }

    // Elements after the faces are not read: an unknown type there leaves
    // the model whole.
    SElem unknownAfter = Edges();
    // "half" in the edges after the faces, in binary; the test expects the reader never to reach
    // that element.
    unknownAfter.props[2].decl = "half red";
    Exported e;
    ASSERT_TRUE(Read(with({Vertices(), Faces(), unknownAfter}, 1), &e));
    EXPECT_EQ(e.tris.size(), 3u);
}

TEST(PlyReader, ElementCountsNoIntHoldsAreRefused)
{
    // A count past the int range, or none, must not stand for 0 records: the
    // faces would go missing from a model read as points, and an element
    // before the vertices would lend them its bytes.
    const std::string huge = "4294967296";
    struct Case {
        const char* what;
        std::string bytes;
        std::string line;
    } cases[] = {
        {"face count", WritePly(0, {Vertices(), Faces()}), "element face " + huge},
        {"face count missing", WritePly(0, {Vertices(), Faces()}), "element face"},
        {"element before", WritePly(1, {Edges(), Vertices(), Faces()}), "element edge " + huge},
        {"vertex count", WritePly(0, {Vertices(), Faces()}), "element vertex x5"},
    };
    // The count lines WritePly writes, in case order; each is replaced by its case's line.
    const char* counted[] = {"element face 3", "element face 3", "element edge 4", "element vertex 5"};
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        Case& c = cases[k];
        c.bytes.replace(c.bytes.find(counted[k]), std::strlen(counted[k]), c.line);
        Exported e;
        CPly ply;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Read(c.bytes, &e, &ply)) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // The message must quote the whole replaced element line.
        EXPECT_EQ(err.rfind("[CPly::Open] Element count that no int holds \"" + c.line + "\": ", 0), 0u)
            << c.what << "\n"
            << err;
        EXPECT_EQ(ply.VertexCount(), 0) << c.what;
    }
    // A count written with leading zeros is still a count.
    std::string zeros = WritePly(1, {Edges(), Vertices(), Faces()});
    // "element edge 4" is 14 characters. The zero-padded count goes into a binary file, where a
    // misread edge count would misplace the vertex bytes.
    zeros.replace(zeros.find("element edge 4"), 14, "element edge 0004");
    Exported e;
    ASSERT_TRUE(Read(zeros, &e));
    EXPECT_EQ(e.tris.size(), 3u);
}
