// PLY reading: ASCII and binary bodies, accepted layouts, colours, byte
// orders and hostile files.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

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

bool Read(const std::string& bytes, Exported* e, CPly* out = nullptr)
{
    TempFile f("m.ply", bytes);
    CPly ply;
    const bool ok = ply.Open(f.W().c_str());
    ply.Export(&e->pts, &e->tris, &e->polys, &e->colors);
    if (out) *out = ply;
    return ok;
}

const char kAsciiHead[] = "ply\nformat ascii 1.0\ncomment x\nelement vertex 3\nproperty float x\n"
                          "property float y\nproperty float z\n";

std::string Ascii(const std::string& colorProps, const std::string& vertices, const std::string& faces,
                  int nFace = 1)
{
    return std::string(kAsciiHead) + colorProps + "element face " + std::to_string(nFace) +
           "\nproperty list uchar int vertex_indices\nend_header\n" + vertices + faces;
}

// Little- or big-endian bytes of a value.
template <class T> void Put(std::string* s, T v, bool big)
{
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
    const float v[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) Put(&s, v[i][k], big);
        s += static_cast<char>(10 * i + 10); // red 10, 20, 30: a first byte 10 after the header
        s += static_cast<char>(1);
        s += static_cast<char>(2);
    }
    Put<unsigned char>(&s, 3, big);
    for (int k = 0; k < 3; ++k) Put<int32_t>(&s, k, big);
    return s;
}

} // namespace

TEST(PlyReader, AsciiColoursAndFaces)
{
    const std::string rgb = "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    const std::string verts = "0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 0 0 511\n";
    Exported e;
    ASSERT_TRUE(Read(Ascii(rgb, verts, "3 0 1 2\n"), &e));
    ASSERT_EQ(e.tris.size(), 1u);
    EXPECT_EQ(e.tris[0].Vertex(1), Pt(1, 0, 0));
    EXPECT_EQ(e.colors, (std::vector<SColor>{SColor(255, 0, 0), SColor(0, 255, 0), SColor(0, 0, 255)}));

    const std::string frgb = "property float red\nproperty float green\nproperty float blue\n";
    ASSERT_TRUE(Read(Ascii(frgb, verts, "3 0 1 2\n"), &e));
    EXPECT_TRUE(e.colors.empty());

    // A colour before x, y, z positions reads none.
    const std::string early = std::string("ply\nformat ascii 1.0\nelement vertex 3\nproperty uchar red\n") +
                              "property uchar green\nproperty uchar blue\nproperty float z\nend_header\n" +
                              "1 2 3 4\n1 2 3 4\n1 2 3 4\n";
    ASSERT_TRUE(Read(early, &e));
    EXPECT_EQ(e.pts.size(), 3u);
    EXPECT_TRUE(e.colors.empty());

    const std::string plain = "0 0 0\n1 0 0\n0 1 0\n";
    ASSERT_TRUE(Read(Ascii("", plain, "4 0 1 2 1\n"), &e));
    EXPECT_EQ(e.polys.size(), 1u);
    ASSERT_TRUE(Read(Ascii("", plain, "3 0 1 7\n"), &e));
    EXPECT_TRUE(e.tris.empty());
    EXPECT_EQ(e.pts.size(), 3u);
    EXPECT_FALSE(Read(Ascii("", plain, "3 0 1\n"), &e));
    EXPECT_TRUE(e.pts.empty());
    EXPECT_FALSE(Read(Ascii("", "0 0 0\n1 0\n0 1 0\n", "3 0 1 2\n"), &e));
    // CRLF and LFCR line ends; no faces ends after the vertices.
    ASSERT_TRUE(Read(Ascii("", "0 0 0\r\n1 0 0\n\r0 1 0\r\n", "3 0 1 2\r\n"), &e));
    EXPECT_EQ(e.tris.size(), 1u);
    ASSERT_TRUE(Read(Ascii("", plain, "junk\n", 0), &e));
    EXPECT_EQ(e.pts.size(), 3u);
}

TEST(PlyReader, BinaryBothByteOrders)
{
    for (bool big : {false, true}) {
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
    const float x0 = [] {
        const uint32_t bits = 0x3F80000D;
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }();
    std::string x0Bytes;
    Put(&x0Bytes, x0, false);
    cr.replace(cr.find("end_header\n") + 11, 4, x0Bytes);
    Exported e;
    ASSERT_TRUE(Read(cr, &e));
    ASSERT_EQ(e.tris.size(), 1u);
    EXPECT_EQ(e.tris[0].Vertex(0).x, x0);

    VOQ::CFigFile doc;
    TempFile f("b.ply", Binary(false));
    ASSERT_TRUE(doc.ReadPLY(f.W().c_str()));
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 3);
}

TEST(PlyReader, BinaryValues)
{
    CPly ply;
    TempFile f("v.ply", "ply\nformat binary_big_endian 1.0\nelement vertex 1\nproperty short x\n"
                        "property double y\nproperty float z\nend_header\n");
    std::string body;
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
    std::istringstream ints(all), floats(all);
    const VOQ::EDataType types[] = {VOQ::DT_UINT8,  VOQ::DT_UINT16,  VOQ::DT_INT32,
                                    VOQ::DT_UINT32, VOQ::DT_FLOAT32, VOQ::DT_FLOAT64};
    const int asInt[] = {200, 65000, -7, static_cast<int>(4000000000u), -3, -1};
    const float asFloat[] = {200, 65000, -7, 4e9f, -3.75f, 1e10f};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(ply.GetInt(ints, types[k]), asInt[k]) << k;
        EXPECT_EQ(ply.GetFloat(floats, types[k]), asFloat[k]) << k;
    }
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
        {"face extra",
         Ascii("", plain, "3 0 1 2\n").insert(good.find("end_header"), "property uchar flags\n")},
        {"element before", "ply\nformat ascii 1.0\nelement material 1\nproperty float a\n" +
                               std::string(kAsciiHead).substr(std::string("ply\nformat ascii 1.0\n").size()) +
                               "end_header\n1\n" + plain},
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
    CPly ply;
    ASSERT_TRUE(ply.Open(f.W().c_str()));
    f.Write("solid x\nend_header\n");
    EXPECT_FALSE(ply.Open(f.W().c_str()));
    EXPECT_EQ(ply.VertexCount(), 3);
    // A failing reader leaves the document as it was.
    VOQ::CFigFile doc;
    ASSERT_TRUE(doc.ReadPLY(TempFile("g.ply", good).W().c_str()));
    EXPECT_FALSE(doc.ReadPLY(TempFile("t.ply", bin.substr(0, bin.size() - 3)).W().c_str()));
    EXPECT_EQ(doc.GetHeader(0)->xCount, 9);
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
    for (int k = 0; k < 9; ++k) Put<float>(&s, k == 0 ? std::nanf("") : static_cast<float>(k), false);
    Put<int32_t>(&s, 4, false);
    for (float v : {0.0f, 1.9f, std::nanf(""), 3e9f}) Put<float>(&s, v, false);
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
    for (int k = 0; k < 9; ++k) Put<float>(&h, 1.0f, false);
    Put<int32_t>(&h, 2000000000, false);
    Put<int32_t>(&h, 0, false);
    EXPECT_FALSE(Read(h, &e));
}
