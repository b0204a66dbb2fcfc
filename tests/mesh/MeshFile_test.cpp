/*
 * Tests of the binary STL reader's length and count checks, ReadSTL's choice between its ASCII and
 * binary readings, the dropping of non-finite triangles, and the exact bytes and text that SaveSTL
 * and SaveOBJ write. Binary files are built in memory with little-endian helpers, written into a
 * TempDir, and read back through Read, which gives each reader's ok flag, soup and messages
 * together. The save tests also cover failures: a lowered file-size limit makes writes stop part
 * way, and the test then checks that no partial file is left. The last tests put OBJ output
 * through the application's OBJ reader and require every float and colour byte to come back bit
 * for bit.
 */
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "support/SaveFailure.h"
#include "tests/mesh/MeshTestUtil.h"
#include "voq/figure/ObjReader.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/MeshFile.h"

using namespace meshtest;
using VOQ::SColor;

namespace {

// Appends the four bytes low byte first, which is how STL stores counts and floats on any host; 1
// becomes 01 00 00 00.
void PutU32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// memcpy carries the float's exact bits, so NaN, infinity and -0 are written as they are.
void PutF32(std::string& s, float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    PutU32(s, u);
}

// Reads the four bytes at `at` as little-endian, starting from the highest one and shifting it up.
// The unsigned char cast keeps bytes of 0x80 and above from sign-extending. There is no bounds
// check, so at + 4 must not pass the end of s.
std::uint32_t GetU32(const std::string& s, size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// The inverse of PutF32: the stored bits become a float, with no conversion in between.
float GetF32(const std::string& s, size_t at)
{
    const std::uint32_t u = GetU32(s, at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// A binary STL of the given triangles; count overrides the stored count.
std::string BinarySTL(const std::vector<float>& soup, std::int64_t count = -1, const std::string& header = "")
{
    // The header is cut to 80 bytes and padded with NUL, so a text header such as "solid ..."
    // still leaves the count at byte 80.
    std::string s = header.substr(0, 80);
    s.resize(80, '\0');
    // A count of -1 stores the real number of whole triangles. Any other count is cast to 32 bits,
    // so 0xFFFFFFFF is stored as all ones.
    PutU32(s, static_cast<std::uint32_t>(count >= 0 ? count : static_cast<std::int64_t>(soup.size() / 9)));
    // Only whole triangles are written; any trailing floats are left out.
    for (size_t t = 0; t + 9 <= soup.size(); t += 9) {
        for (int i = 0; i < 3; ++i) PutF32(s, 9.0f); // stored normals are ignored
        for (int i = 0; i < 9; ++i) PutF32(s, soup[t + i]);
        // Each record is 12 normal bytes, 36 vertex bytes and 2 attribute bytes, 50 in all, so
        // kTwo gives 84 + 2 * 50 = 184 bytes.
        s += std::string(2, '\x7f');
    }
    return s;
}

// Two triangles, (0,0,0)(1,0,0)(0,1,0) and (1,0,0)(1,1,0)(0,1,0), which together cover the unit
// square in z = 0.
const std::vector<float> kTwo = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

} // namespace

// A binary file is accepted only when its length is exactly 84 + 50 * count; every other length or
// count gives the same message.
TEST(ReadBinarySTL, LengthAndCountAreChecked)
{
    TempDir dir;
    const std::string good = BinarySTL(kTwo);
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        const char* err;
    } cases[] = {
        {"good", good, true, ""},
        {"count beyond file", BinarySTL(kTwo, 3), false, "[ReadBinarySTL] File length error.\n"},
        {"count below file", BinarySTL(kTwo, 1), false, "[ReadBinarySTL] File length error.\n"},
        {"huge count", BinarySTL(kTwo, 0x7FFFFFFF), false, "[ReadBinarySTL] File length error.\n"},
        {"negative count", BinarySTL(kTwo, 0xFFFFFFFF), false, "[ReadBinarySTL] File length error.\n"},
        {"one byte more", good + "x", false, "[ReadBinarySTL] File length error.\n"},
        {"one byte less", good.substr(0, good.size() - 1), false, "[ReadBinarySTL] File length error.\n"},
        {"shorter than header", good.substr(0, 83), false, "[ReadBinarySTL] File length error.\n"},
        {"empty file", "", false, "[ReadBinarySTL] File length error.\n"},
        {"zero triangles", BinarySTL({}), false, "[ReadBinarySTL] No triangles.\n"},
    };
    // Every case reuses one file name, so each write replaces the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path("f.stl"), c.bytes);
        // These headers are all NUL bytes and never start with "solid", so ReadSTL takes the
        // binary reading and its message keeps ReadBinarySTL's prefix.
        for (auto fn : {VOQ::ReadBinarySTL, VOQ::ReadSTL}) {
            const ReadResult r = Read(fn, dir.WPath("f.stl"));
            EXPECT_EQ(r.ok, c.ok);
            EXPECT_EQ(r.err, c.err);
            // A refused file gives an empty soup, never the triangles it did have.
            EXPECT_EQ(r.soup, c.ok ? kTwo : std::vector<float>());
        }
    }

    // The open failure is reported under the name of the function that was called.
    const ReadResult missing = Read(VOQ::ReadBinarySTL, dir.WPath("none.stl"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.err, "[ReadBinarySTL] Failed to open: " + dir.Path("none.stl").string() + "\n");
    EXPECT_EQ(Read(VOQ::ReadSTL, dir.WPath("none.stl")).err,
              "[ReadSTL] Failed to open: " + dir.Path("none.stl").string() + "\n");
}

TEST(ReadBinarySTL, CountBeyondIntSoupIsRefused)
{
    // A sparse file whose length matches a count of INT_MAX / 9 + 1 triangles:
    // consistent with the file, but its soup would overflow an int count.
    TempDir dir;
    // n = 2147483647 / 9 + 1 = 238609295, so the soup would hold 9 * n = 2147483655 floats, more
    // than an int can count.
    const std::int64_t n = std::numeric_limits<int>::max() / 9 + 1;
    // An empty soup with count n writes only the 84-byte header.
    std::string head = BinarySTL({}, n);
    WriteBytes(dir.Path("big.stl"), head);
    std::error_code ec;
    // Zeros extend the file to 84 + 50 * n bytes, about 11.9 GB. A filesystem that cannot make
    // that file sparse gives an error, and the test is skipped.
    std::filesystem::resize_file(dir.Path("big.stl"), 84 + 50 * n, ec);
    if (ec) GTEST_SKIP() << "no sparse file: " << ec.message();
    const ReadResult r = Read(VOQ::ReadBinarySTL, dir.WPath("big.stl"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, "[ReadBinarySTL] File length error.\n");
    EXPECT_TRUE(r.soup.empty());
}

TEST(ReadSTL, NonFiniteTrianglesAreDroppedAndCounted)
{
    TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN in the first triangle and -inf in the third, with kTwo between them as the only finite
    // triangles.
    std::vector<float> soup = {nan, 0, 0, 1, 0, 0, 0, 1, 0};
    soup.insert(soup.end(), kTwo.begin(), kTwo.end());
    soup.insert(soup.end(), {0, 0, 0, 1, -inf, 0, 0, 1, 0});
    WriteBytes(dir.Path("b.stl"), BinarySTL(soup));
    ReadResult r = Read(VOQ::ReadSTL, dir.WPath("b.stl"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.soup, kTwo);
    // Triangles that remain keep ok true, and the count of dropped ones goes into the message.
    EXPECT_EQ(r.err, "[ReadBinarySTL] Dropped 2 triangles with non-finite coordinates.\n");

    // The vertices here lie outside any facet, so each run of three makes one triangle: the first
    // triangle holds nan and the third holds inf.
    WriteBytes(dir.Path("a.stl"), "solid x\n"
                                  "vertex nan 0 0 vertex 1 0 0 vertex 0 1 0\n"
                                  "vertex 0 0 0 vertex 1 0 0 vertex 0 1 0\n"
                                  "vertex 0 0 0 vertex inf 0 0 vertex 0 1 0\n"
                                  "endsolid\n");
    r = Read(VOQ::ReadSTL, dir.WPath("a.stl"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.soup, std::vector<float>(kTwo.begin(), kTwo.begin() + 9));
    EXPECT_EQ(r.err, "[ReadASCIISTL] Dropped 2 triangles with non-finite coordinates.\n");

    // Nothing finite left: a failure, not an empty success.
    WriteBytes(dir.Path("n.stl"), BinarySTL({nan, 0, 0, 1, 0, 0, 0, 1, 0}));
    // Once every triangle is dropped, the same message comes with a refusal.
    r = Read(VOQ::ReadSTL, dir.WPath("n.stl"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.soup.empty());
    EXPECT_EQ(r.err, "[ReadBinarySTL] Dropped 1 triangles with non-finite coordinates.\n");
    // This one starts with "solid" and is read by the ASCII reader, which reaches the same
    // refusal.
    WriteBytes(dir.Path("n.stl"), "solid\nvertex 0 0 0 vertex nan 1 1 vertex 2 2 2\n");
    r = Read(VOQ::ReadSTL, dir.WPath("n.stl"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.soup.empty());
    EXPECT_EQ(r.err, "[ReadASCIISTL] Dropped 1 triangles with non-finite coordinates.\n");
}

TEST(ReadSTL, AsciiTokens)
{
    TempDir dir;
    // From these cases: text that does not start with a number reads as 0, a number followed by
    // letters keeps its numeric prefix, a value beyond the float range reads as 0, and hexadecimal
    // floats are taken. A file that starts with "solid" but has no vertex, a capitalised SOLID, a
    // leading blank, or fewer than five bytes is given to the binary reader and fails there on its
    // length.
    const SoupCase cases[] = {
        {"facet",
         "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 1 2 3\n   vertex 4 5 6\n"
         "   vertex 7 8 9\n  endloop\n endfacet\nendsolid t\n",
         true,
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         ""},
        {"word becomes zero", "solid\nvertex 1 word 3\n", true, {1, 0, 3}, ""},
        {"keyword consumed", "solid\nvertex 1 2 endloop vertex 4 5 6", true, {1, 2, 0, 4, 5, 6}, ""},
        {"prefix and range", "solid\r\nvertex 1.5e0xyz -2abc 1e40\r\n", true, {1.5f, -2, 0}, ""},
        {"signs", "solid\nvertex +2.5 +-1 .5\n", true, {2.5f, 0, 0.5f}, ""},
        {"double sign", "solid\nvertex --1 -+1 -.5\n", true, {0, 0, -0.5f}, ""},
        {"hexadecimal",
         "solid\nvertex 0x10 -0x1.8p1 0X.8z\nvertex 0x 0xg 0x1p200\nvertex 0xinf 0x. 0x1p\n",
         true,
         {16, -3, 0.5f, 0, 0, 0, 0, 0, 1},
         ""},
        {"four vertices",
         "solid\nvertex 1 1 1 vertex 2 2 2 vertex 3 3 3 vertex 4 4 4\n",
         true,
         {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4},
         ""},
        {"case-sensitive keyword", "solid\nVERTEX 1 2 3 vertex 4 5 6\n", true, {4, 5, 6}, ""},
        {"no vertex read as binary",
         "solid empty\nendsolid empty\n",
         false,
         {},
         "[ReadBinarySTL] File length error.\n"},
        {"upper-case SOLID is binary",
         "SOLID\nvertex 1 2 3\n",
         false,
         {},
         "[ReadBinarySTL] File length error.\n"},
        {"blank before solid is binary",
         " solid\nvertex 1 2 3\n",
         false,
         {},
         "[ReadBinarySTL] File length error.\n"},
        {"fewer than five bytes", "soli", false, {}, "[ReadBinarySTL] File length error.\n"},
    };
    for (const SoupCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path("a.stl"), c.text);
        // Only ReadSTL is used, since several cases depend on its fallback to the binary reading.
        const ReadResult r = Read(VOQ::ReadSTL, dir.WPath("a.stl"));
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.soup, c.soup);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(ReadSTL, TruncatedAsciiFails)
{
    TempDir dir;
    const std::string whole = "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 1 2 3\n   vertex 4 5 6\n"
                              "   vertex 7 8 9\n  endloop\n endfacet\nendsolid t\n";
    // The cut ends at "vertex 7 ", so the file stops inside the third vertex.
    const std::string cut = whole.substr(0, whole.find("8 9")); // ends inside the last vertex
    WriteBytes(dir.Path("t.stl"), cut);
    const std::string msg = "[ReadASCIISTL] Unexpected end of file: " + dir.Path("t.stl").string() + "\n";
    // Both entry points give the same message, with the ASCII prefix and the full path.
    for (auto fn : {VOQ::ReadSTL, VOQ::ReadASCIISTL}) {
        const ReadResult r = Read(fn, dir.WPath("t.stl"));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.soup.empty());
        EXPECT_EQ(r.err, msg);
    }
}

TEST(ReadSTL, BinaryWithSolidHeader)
{
    TempDir dir;
    // Some exporters start the binary header with "solid"; a stray "vertex"
    // in the header must not turn the file into a broken ASCII one either.
    for (const std::string header : {"solid exported by a tool", "solid vertex 1"}) {
        SCOPED_TRACE(header);
        // With only two triangles the file is exactly 84 + 2 * 50 = 184 bytes. The "solid" header,
        // "vertex 1" included, must not win over that exact length.
        WriteBytes(dir.Path("s.stl"), BinarySTL(kTwo, -1, header));
        const ReadResult r = Read(VOQ::ReadSTL, dir.WPath("s.stl"));
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.soup, kTwo);
        EXPECT_EQ(r.err, "");
    }
}

TEST(ReadSTL, CutInsideAFacetFailsAndOpenEndReads)
{
    const std::filesystem::path data(VOQ_TEST_DATA_DIR);
    const std::vector<float> first = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // The same two triangles as kTwo.
    const std::vector<float> both = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // Cut between the second and third vertex of the last facet: whole
    // vertices, but an incomplete triangle.
    const auto cut = data / "truncated_facet_ascii.stl";
    for (auto fn : {VOQ::ReadSTL, VOQ::ReadASCIISTL}) {
        const ReadResult r = Read(fn, cut.wstring());
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.soup.empty());
        EXPECT_EQ(r.err, "[ReadASCIISTL] Unexpected end of file: " + cut.string() + "\n");
    }
    // Complete facets without "endsolid" read.
    ReadResult r = Read(VOQ::ReadSTL, (data / "no_endsolid_ascii.stl").wstring());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.soup, both);
    EXPECT_EQ(r.err, "");

    // Other cuts: after a facet's keyword, before any of its vertices, is a
    // cut too; after the third vertex (no "endloop", no "endfacet") is not.
    TempDir dir;
    const std::string whole = ReadBytes(data / "no_endsolid_ascii.stl");
    // The position of " facet" after the first "endfacet", which is where the second facet starts;
    // every cut below is measured from it.
    const size_t second = whole.find(" facet", whole.find("endfacet"));
    struct Case {
        const char* name;
        size_t length;
        bool ok;
    } cases[] = {
        {"inside the facet's normal", second + 16, false},
        {"before the facet's loop", whole.find("outer loop", second), false},
        {"after the first facet's last vertex", whole.find("  endloop"), true},
        {"after the first facet", second, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case keeps only the first `length` bytes of the file.
        WriteBytes(dir.Path("c.stl"), whole.substr(0, c.length));
        r = Read(VOQ::ReadASCIISTL, dir.WPath("c.stl"));
        EXPECT_EQ(r.ok, c.ok);
        // An accepted cut gives only the first triangle; a refused one gives nothing.
        EXPECT_EQ(r.soup, c.ok ? first : std::vector<float>());
        EXPECT_EQ(r.err,
                  c.ok ? "" : "[ReadASCIISTL] Unexpected end of file: " + dir.Path("c.stl").string() + "\n");
    }
}

TEST(ReadSTL, SolidHeaderWithExactBinaryLengthIsBinary)
{
    // The header reads as a complete ASCII triangle, but the length is
    // exactly 84 + 50 n for the count stored at byte 80.
    const std::filesystem::path data(VOQ_TEST_DATA_DIR);
    const std::string bytes = ReadBytes(data / "solid_header_binary.stl");
    // The stored count matches the length exactly, which makes the file binary even though its
    // header begins like ASCII.
    ASSERT_EQ(bytes.size(), 84u + 50u * GetU32(bytes, 80));
    ReadResult r = Read(VOQ::ReadSTL, (data / "solid_header_binary.stl").wstring());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.soup, kTwo);
    EXPECT_EQ(r.err, "");

    // One byte more and the length no longer matches: ASCII first, as ever.
    TempDir dir;
    // With one byte more the length no longer matches, so the ASCII reading of the header's
    // triangle wins.
    WriteBytes(dir.Path("x.stl"), bytes + "\n");
    r = Read(VOQ::ReadSTL, dir.WPath("x.stl"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.soup, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // A stored count of 0 does not make a file binary either: the empty
    // binary reading has nothing to give.
    std::string zero = bytes.substr(0, 84);
    // The file read as kTwo, so its count was 2. Clearing byte 80 makes the count 0, and the 84
    // bytes kept then match 84 + 50 * 0.
    zero[80] = 0;
    WriteBytes(dir.Path("z.stl"), zero);
    r = Read(VOQ::ReadSTL, dir.WPath("z.stl"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.soup, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(SaveSTL, RecordsAreByteExact)
{
    TempDir dir;
    // 17 floats: one whole triangle (normal (0, 0, 2) made unit), rest ignored.
    std::vector<float> soup = {0, 0, 0, 2, 0, 0, 0, 1, 0, 5, 5, 5, 5, 5, 5, 5, 5};
    // 17 floats make 17 / 9 = 1 triangle. Its edges (2,0,0) and (0,1,0) have the cross product
    // (0,0,2), whose unit form is the normal written.
    ASSERT_TRUE(VOQ::SaveSTL(dir.WPath("s.stl").c_str(), soup.data(), 17));
    std::string expect(80, '\0');
    PutU32(expect, 1);
    for (float f : {0.0f, 0.0f, 1.0f}) PutF32(expect, f);
    for (int i = 0; i < 9; ++i) PutF32(expect, soup[i]);
    // SaveSTL writes zero attribute bytes, unlike the 0x7f that BinarySTL puts in its test files.
    expect += std::string(2, '\0');
    EXPECT_EQ(ReadBytes(dir.Path("s.stl")), expect);

    // Fewer than 9 floats: a header with a zero count.
    ASSERT_TRUE(VOQ::SaveSTL(dir.WPath("e.stl").c_str(), soup.data(), 8));
    std::string empty(80, '\0');
    PutU32(empty, 0);
    EXPECT_EQ(ReadBytes(dir.Path("e.stl")), empty);

    // A collapsed triangle keeps the zero normal.
    const std::vector<float> flat = {1, 1, 1, 1, 1, 1, 2, 2, 2};
    ASSERT_TRUE(VOQ::SaveSTL(dir.WPath("z.stl").c_str(), flat.data(), 9));
    const std::string z = ReadBytes(dir.Path("z.stl"));
    // 134 = 84 + 50, one record.
    ASSERT_EQ(z.size(), 134u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetF32(z, 84 + 4 * i), 0.0f);
}

TEST(SaveSTL, MeshRoundTrip)
{
    TempDir dir;
    std::vector<float> soup = Tetrahedron();
    Mesh m(soup.data(), 36);
    // The 36 floats are four faces, so the size is 84 + 4 * 50 = 284 bytes.
    EXPECT_EQ(m.GetSTLFileSize(), 84 + 4 * 50);
    ASSERT_TRUE(m.SaveSTL(dir.WPath("m.stl").c_str()));
    const std::string bytes = ReadBytes(dir.Path("m.stl"));
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), m.GetSTLFileSize());
    EXPECT_EQ(GetU32(bytes, 80), 4u);
    // The slanted face's unit normal (1, 1, 1) / sqrt(3).
    const float k = static_cast<float>(1.0 / std::sqrt(3.0));
    // The normal is read from the fourth record, which starts at 84 + 3 * 50.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetF32(bytes, 84 + 3 * 50 + 4 * i), k);

    std::vector<float> back, coord;
    ASSERT_TRUE(VOQ::ReadSTL(dir.WPath("m.stl").c_str(), &back));
    m.GetCoord(&coord, nullptr);
    // The read-back soup must match GetCoord exactly, so the file keeps the mesh's own face order
    // and coordinates.
    EXPECT_EQ(back, coord);
    // A soup written by SaveSTL reads back the same bytes when saved again.
    ASSERT_TRUE(VOQ::SaveSTL(dir.WPath("again.stl").c_str(), back.data(), static_cast<int>(back.size())));
    // Normals recomputed from the same coordinates give the same bits, so the second file is
    // byte-identical to the first.
    EXPECT_EQ(ReadBytes(dir.Path("again.stl")), bytes);

    // Two faces make the 184-byte file.
    Mesh two(kTwo.data(), 18);
    EXPECT_EQ(two.GetSTLFileSize(), 184);
    ASSERT_TRUE(two.SaveSTL(dir.WPath("two.stl").c_str()));
    EXPECT_EQ(std::filesystem::file_size(dir.Path("two.stl")), 184u);

    // An empty mesh gives false from both saves and creates no file.
    Mesh empty;
    EXPECT_FALSE(empty.SaveSTL(dir.WPath("none.stl").c_str()));
    EXPECT_FALSE(empty.SaveOBJ(dir.WPath("none.obj").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("none.stl")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("none.obj")));
}

TEST(SaveOBJ, TextIsExact)
{
    TempDir dir;
    // The first vertex has the largest z, so after the sort it comes second; (1e-5, 0, 0) becomes
    // 1 and the last vertex stays 3. That gives the face "f 2 1 3".
    const std::vector<float> soup = {0.1f, 1e6f, 2.5f, 1e-5f, 0, 0, 250.0001f, 2, 3.4028235e38f};
    Mesh m(soup.data(), 9);
    ASSERT_TRUE(m.SaveOBJ(dir.WPath("m.obj").c_str()));
    // Vertices by ascending z, then y, then x; each number in the shortest
    // form that reads back as the same float.
    EXPECT_EQ(ReadBytes(dir.Path("m.obj")), "# VOQ++\n"
                                            "v 1e-05 0 0\n"
                                            "v 0.1 1e+06 2.5\n"
                                            "v 250.0001 2 3.4028235e+38\n"
                                            "f 2 1 3\n");

    // The z values 3, 6 and 9 already ascend, so the vertices keep their order. Channel 128
    // becomes 128 / 255, printed as 0.5019608. Coloured vertex lines end in a space.
    std::vector<SColor> colors = {SColor(255, 128, 0), SColor(0, 0, 0), SColor(1, 2, 3)};
    const std::vector<float> one = {1, 2, 3, 4, 5, 6, -7.25f, 8, 9};
    Mesh c;
    ASSERT_TRUE(c.SetMesh(one.data(), 9, colors.data()));
    ASSERT_TRUE(c.SaveOBJ(dir.WPath("c.obj").c_str()));
    // Channels are the byte / 255 in the float's shortest form.
    EXPECT_EQ(ReadBytes(dir.Path("c.obj")), "# VOQ++\n"
                                            "v 1 2 3 1 0.5019608 0 \n"
                                            "v 4 5 6 0 0 0 \n"
                                            "v -7.25 8 9 0.003921569 0.007843138 0.011764706 \n"
                                            "f 1 2 3\n");
}

TEST(SaveFiles, FailuresLeaveNoPartialFile)
{
    TempDir dir;
    std::vector<float> soup;
    // 2000 triangles take 84 + 2000 * 50 = 100084 bytes as STL, well past the 4096-byte limit, so
    // every save must fail part way.
    for (int i = 0; i < 2000; ++i) soup.insert(soup.end(), {float(i), 0, 0, float(i), 1, 0, float(i), 0, 1});
    Mesh m(soup.data(), static_cast<int>(soup.size()));

    // A file size limit makes the writes fail part way.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the old limit can be put back without privilege.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    struct Case {
        const char* file;
        const char* who;
        bool (*save)(const Mesh&, const std::wstring&, const std::vector<float>&);
    } cases[] = {
        {"m.stl", "[CMesh::SaveSTL]",
         [](const Mesh& x, const std::wstring& p, const std::vector<float>&) {
             return x.SaveSTL(p.c_str());
         }},
        {"m.obj", "[CMesh::SaveOBJ]",
         [](const Mesh& x, const std::wstring& p, const std::vector<float>&) {
             return x.SaveOBJ(p.c_str());
         }},
        {"s.stl", "[SaveSTL]",
         [](const Mesh&, const std::wstring& p, const std::vector<float>& s) {
             return VOQ::SaveSTL(p.c_str(), s.data(), static_cast<int>(s.size()));
         }},
    };
    std::vector<std::string> errs;
    std::vector<bool> results, exists;
    for (const Case& c : cases) {
        // Each save's stderr is captured apart from the others, to check its own message.
        testing::internal::CaptureStderr();
        results.push_back(c.save(m, dir.WPath(c.file), soup));
        errs.push_back(testing::internal::GetCapturedStderr());
        exists.push_back(std::filesystem::exists(dir.Path(c.file)));
    }
    // There is no assertion between setting and restoring the limit, so the limit is always
    // restored, and the checks below run without it.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_FALSE(results[i]);
        EXPECT_FALSE(exists[i]);
        EXPECT_EQ(errs[i],
                  std::string(cases[i].who) + " Failed to save: " + dir.Path(cases[i].file).string() + "\n");
    }

    // A path that cannot be opened for writing.
    testing::internal::CaptureStderr();
    // A missing directory fails at the open, with the same message form as a failed write.
    EXPECT_FALSE(m.SaveSTL(dir.WPath("no/such/dir.stl").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[CMesh::SaveSTL] Failed to save: " + dir.Path("no/such/dir.stl").string() + "\n");
}

// A save that fails half-way leaves the file it was to replace as it was.
TEST(SaveFiles, FailuresKeepTheOldFile)
{
    TempDir dir;
    std::vector<float> soup;
    // 10000 triangles, which is far more than the 4096 bytes passed to each check.
    for (int i = 0; i < 10000; ++i) soup.insert(soup.end(), {float(i), 0, 0, float(i), 1, 0, float(i), 0, 1});
    Mesh m(soup.data(), static_cast<int>(soup.size()));
    // The failure messages of these saves are captured and thrown away at the end, so they do not
    // clutter the output.
    testing::internal::CaptureStderr();
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir.Path("stl"), "m.stl", [&](const std::wstring& p) { return m.SaveSTL(p.c_str()); }, 4096);
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir.Path("obj"), "m.obj", [&](const std::wstring& p) { return m.SaveOBJ(p.c_str()); }, 4096);
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir.Path("soup"), "s.stl",
        [&](const std::wstring& p) {
            return VOQ::SaveSTL(p.c_str(), soup.data(), static_cast<int>(soup.size()));
        },
        4096);
    testing::internal::GetCapturedStderr();
}

namespace {

// The vertices, triangles and vertex colours of an OBJ file as the
// application's OBJ reader gives them.
struct ObjRead {
    // The value that Open returned.
    bool ok;
    std::vector<VOQ::CPt3D<float>> vtx;
    std::vector<float> soup;
    std::vector<SColor> colors;
};

// The vertices and colours come straight from the reader. The soup is rebuilt from the exported
// triangles, nine floats each, and points and polygons are left unused.
ObjRead ReadObj(const std::wstring& path)
{
    ObjRead r;
    VOQ::CObj obj;
    r.ok = obj.Open(path.c_str());
    r.vtx = obj.Vertices();
    r.colors = obj.VertexColors();
    std::vector<VOQ::CPt3D<float>> points;
    std::vector<VOQ::CTri3D<float>> tris;
    std::vector<VOQ::CPoly3D<float>> polys;
    std::vector<SColor> colors;
    obj.Export(&points, &tris, &polys, &colors);
    for (const auto& t : tris) {
        float c[9];
        t.GetCoord(c);
        r.soup.insert(r.soup.end(), c, c + 9);
    }
    return r;
}

// Compares bits rather than values, so 0 and -0 count as different, which == would not show.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

} // namespace

// Every coordinate reads back through the OBJ reader as the same float, from
// subnormals to the largest floats, and every colour as the same byte.
TEST(SaveOBJ, NumbersReadBackBitForBit)
{
    TempDir dir;
    std::mt19937 mt(3);
    std::minstd_rand lcg(5);
    std::vector<float> special = {0.0f,
                                  -0.0f,
                                  std::numeric_limits<float>::max(),
                                  -std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::min(),
                                  std::numeric_limits<float>::denorm_min(),
                                  -std::numeric_limits<float>::denorm_min(),
                                  0.1f,
                                  250.0001f,
                                  1e-5f,
                                  16777216.0f};
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        // Odd runs combine two minstd_rand draws; even runs take mt19937 outputs directly.
        auto next = [&] { return run % 2 ? static_cast<std::uint32_t>(lcg()) ^ (lcg() << 16) : mt(); };
        std::vector<Pt> pts;
        for (int i = 0; i < 3000; ++i) {
            float f;
            const std::uint32_t u = next();
            switch (i % 4) {
            case 0: { // any finite bit pattern, subnormals included
                // Clearing bit 23, the lowest exponent bit, keeps the exponent from being all
                // ones, so the pattern is never infinity or NaN. Subnormals still come through.
                const std::uint32_t b = u & 0xFF7FFFFFu;
                std::memcpy(&f, &b, 4);
                break;
            }
            case 1:
                // Steps of 2.5e-4 from -250 to 250.
                f = static_cast<float>(static_cast<int>(u % 2000001u) - 1000000) * 2.5e-4f;
                break; // a 250 mm bed
            case 2:
                // An integer below 2^24, which is exact as a float, scaled by a power of two from
                // 2^-30 to 2^29.
                f = std::ldexp(static_cast<float>(u % 16777216u), static_cast<int>(u >> 24) % 60 - 30);
                break;
            default: f = special[u % special.size()];
            }
            pts.emplace_back(f, 0.0f, 0.0f);
            // Every third point negates y, so negative values are tested as well. z = i gives each
            // point its own z, so no two points are equal.
            pts.back().y = pts.size() % 3 ? f : -f;
            pts.back().z = static_cast<float>(i);
        }
        std::vector<VOQ::CPt3D<int>> faces;
        // Consecutive triples make the faces: 3000 points give 1000 faces.
        for (int i = 0; i + 2 < static_cast<int>(pts.size()); i += 3) faces.emplace_back(i, i + 1, i + 2);
        Mesh m;
        ASSERT_TRUE(m.SetMesh(pts.data(), static_cast<int>(pts.size()), faces.data(),
                              static_cast<int>(faces.size())));
        std::vector<SColor> colors;
        // One colour for each vertex the mesh holds, found by VertexCount rather than from pts.
        for (int i = 0; i < m.VertexCount(); ++i)
            colors.emplace_back(i % 256, (i * 7 + run) % 256, 255 - i % 256);
        m.SetVtxColor(colors.data(), static_cast<int>(colors.size()));
        ASSERT_TRUE(m.SaveOBJ(dir.WPath("r.obj").c_str()));

        const ObjRead back = ReadObj(dir.WPath("r.obj"));
        ASSERT_TRUE(back.ok);
        std::vector<Pt> want;
        // The mesh's vertices in its own order, compared index by index with the order in the
        // file.
        m.GetVtx(&want);
        ASSERT_EQ(back.vtx.size(), want.size());
        size_t wrong = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            const bool same = SameBits(back.vtx[i].x, want[i].x) && SameBits(back.vtx[i].y, want[i].y) &&
                              SameBits(back.vtx[i].z, want[i].z);
            // Every mismatch is counted, but only the first five are reported.
            if (!same && wrong++ < 5)
                ADD_FAILURE() << "vertex " << i << ": " << want[i].x << " read back as " << back.vtx[i].x;
        }
        EXPECT_EQ(wrong, 0u);
        ASSERT_EQ(back.colors.size(), colors.size());
        size_t wrongColors = 0;
        for (size_t i = 0; i < colors.size(); ++i) {
            const SColor &a = colors[i], &b = back.colors[i];
            if ((a.r != b.r || a.g != b.g || a.b != b.b) && wrongColors++ < 5)
                ADD_FAILURE() << "colour " << i << ": " << int(a.r) << " " << int(a.g) << " " << int(a.b)
                              << " read back as " << int(b.r) << " " << int(b.g) << " " << int(b.b);
        }
        EXPECT_EQ(wrongColors, 0u);
    }
}

// A printer-bed model whose neighbouring vertices lie 0.1 um apart at 250 mm:
// six significant digits printed them alike, and the welded model read back
// lost its triangles.
TEST(SaveOBJ, NearVerticesKeepTheirTriangles)
{
    TempDir dir;
    std::vector<float> soup;
    const float z = 250.0f;
    for (int i = 0; i < 200; ++i) {
        // The x values step by 1e-4 near 250. At six significant digits, 250.0001 prints as 250.
        const float x0 = 250.0f + 1e-4f * static_cast<float>(i),
                    x1 = 250.0f + 1e-4f * static_cast<float>(i + 1);
        const float y0 = 120.0f, y1 = 120.0001f;
        // Each step adds a quad of two triangles, so 200 steps make 400 faces.
        soup.insert(soup.end(), {x0, y0, z, x1, y0, z, x0, y1, z, x1, y0, z, x1, y1, z, x0, y1, z});
    }
    const Mesh m(soup.data(), static_cast<int>(soup.size()));
    ASSERT_EQ(m.FaceCount(), 400);
    ASSERT_TRUE(m.SaveOBJ(dir.WPath("bed.obj").c_str()));
    const ObjRead back = ReadObj(dir.WPath("bed.obj"));
    ASSERT_TRUE(back.ok);
    // A new mesh built from the read-back soup. Equal face and vertex counts show that no vertices
    // merged and no triangle collapsed.
    const Mesh again(back.soup.data(), static_cast<int>(back.soup.size()));
    EXPECT_EQ(again.FaceCount(), m.FaceCount());
    EXPECT_EQ(again.VertexCount(), m.VertexCount());
}
