// ASCII STL reading: files of many shapes read to the same soups as they
// always have, numbers rounded correctly, and facets framed by their
// keywords.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "tests/mesh/MeshTestUtil.h"
#include "voq/mesh/MeshFile.h"

using namespace meshtest;

namespace {

// The file read through ReadSTL or straight through ReadASCIISTL.
ReadResult ReadAscii(const std::filesystem::path& path, bool viaReadSTL = true)
{
    return Read(viaReadSTL ? VOQ::ReadSTL : VOQ::ReadASCIISTL, path.wstring());
}

std::string Printf(const char* fmt, double v)
{
    char buf[128];
    std::snprintf(buf, sizeof(buf), fmt, v);
    return buf;
}

// Text of varied shapes, the same on every platform for a seed (only the raw
// outputs of the generator are used, and printf's exact conversions).
class StlText {
public:
    explicit StlText(unsigned seed) : rng_(seed) {}

    unsigned Next(unsigned n) { return static_cast<unsigned>(rng_() % n); }

    // A coordinate in one of several notations real exporters use, or (with
    // odd) one of the forms the reader must take in its own way.
    std::string Number(bool odd)
    {
        const double mag[] = {1e-7, 1e-3, 0.1, 1, 25, 250, 1e4, 1e7};
        const double v = (static_cast<double>(rng_()) / 4294967296.0 - 0.5) * mag[Next(8)];
        if (odd) {
            static const char* forms[] = {
                "+.5",   "-0",   "1E+2",      "0x1.8p1",     "1e40", "-1e-39", "1e-45",
                "1e-50", "word", "1.5e0xyz",  "-2abc",       ".",    "-",      "0.1234567890123456789012345",
                "1e-38", "7.",   "00012.500", "3.4028235e38"};
            return forms[Next(sizeof(forms) / sizeof(forms[0]))];
        }
        switch (Next(6)) {
        case 0: return Printf("%e", v);
        case 1: return Printf("%.9g", v);
        case 2: return Printf("%.17g", v);
        case 3: return Printf("%f", v);
        case 4: return Printf("%.0f", v);
        default: return Printf("%.6g", static_cast<float>(v));
        }
    }

    std::string Vertex(const char* indent, const char* sep, bool odd)
    {
        std::string s = std::string(indent) + "vertex";
        for (int i = 0; i < 3; ++i) s += sep + Number(odd && Next(3) == 0);
        return s;
    }

    std::mt19937 rng_;
};

// Facet files: name, line end, separator, and which keywords are written.
std::string FacetFile(unsigned seed, int facets, const char* eol, const char* sep, bool loopWords,
                      bool endsolid, bool odd, int solids)
{
    StlText g(seed);
    std::string s;
    for (int k = 0; k < solids; ++k) {
        s += "solid part" + std::to_string(k) + eol;
        for (int f = 0; f < facets; ++f) {
            s += std::string(" facet normal") + sep + g.Number(false) + sep + g.Number(false) + sep +
                 g.Number(false) + eol;
            if (loopWords) s += std::string("  outer loop") + eol;
            for (int v = 0; v < 3; ++v) s += g.Vertex("   ", sep, odd) + eol;
            if (loopWords) s += std::string("  endloop") + eol;
            if (loopWords) s += std::string(" endfacet") + eol;
        }
        if (endsolid || k + 1 < solids) s += "endsolid part" + std::to_string(k) + eol;
    }
    return s;
}

std::uint64_t Fnv(std::uint64_t h, const void* data, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

} // namespace

// Files whose facets all have three vertices read to the very soups (and
// messages) they always have: hashes of the result taken from the reader as
// it stood before facets were framed.
TEST(ReadASCIISTL, SameSoupsAsEver)
{
    TempDir dir;
    std::string longName(3000, 'n');
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t hash;
    } cases[] = {
        {"canonical", FacetFile(1, 300, "\n", " ", true, true, false, 1), 0xbb0303cd7fbc2d78ull},
        {"crlf tabs no endsolid", FacetFile(2, 300, "\r\n", "\t ", true, false, false, 1),
         0x9151b5b543e49b70ull},
        {"three solids", FacetFile(3, 100, "\n", "  ", true, true, false, 3), 0xc65ee3e96f407132ull},
        {"no loop keywords", FacetFile(4, 200, "\n", " ", false, true, false, 1), 0x504bf57c164eb75dull},
        {"odd numbers", FacetFile(5, 300, "\n", " ", true, true, true, 1), 0x6ce76d2967b67a34ull},
        {"odd numbers, vertical tabs", FacetFile(6, 200, "\v\f\n", " \v", true, false, true, 2),
         0xc87cdd0a4b11219full},
        {"long name", "solid " + longName + "\n" + FacetFile(7, 50, "\n", " ", true, true, false, 1),
         0x618d4231b21bd5c6ull},
        {"loose vertices",
         [] {
             StlText g(8);
             std::string s = "solid loose\n";
             for (int v = 0; v < 301; ++v) s += g.Vertex("", " ", v % 7 == 0) + (v % 5 ? " " : "\n");
             return s;
         }(),
         0xf52498190fd6a288ull},
        // Files of several reading pieces (a piece is 256 KiB), with tokens
        // longer than the 1024 bytes that count of a token: a name longer
        // than a piece, and numbers whose bytes beyond the 1024th would
        // round them otherwise.
        {"pieces", FacetFile(11, 9000, "\n", " ", true, true, false, 1), 0x611d5fbc4a014dc4ull},
        {"long tokens",
         [] {
             const std::string half = "1.000000059604644775390625"; // 1 + 2^-24, between two floats
             const std::string longHalf = half + std::string(1024 - half.size(), '0') + "1";
             std::string s = "solid " + std::string(3 << 20, 'x') + "\n";
             for (int f = 0; f < 4000; ++f) {
                 s += "facet normal 0 0 1\nouter loop\n";
                 for (int v = 0; v < 3; ++v)
                     s += "vertex " + (f % 50 == v ? longHalf : half) + " " + std::to_string(f) + " 0.5\n";
                 s += "endloop\nendfacet\n";
             }
             return s + "endsolid\n";
         }(),
         0x6ef9f0a598e01081ull},
        {"non-finite",
         "solid nf\n" + FacetFile(9, 20, "\n", " ", true, false, false, 1) +
             " facet normal 0 0 1\n outer loop\n vertex nan 0 0\n vertex 1 0 0\n vertex 0 1 0\n"
             " endloop\n endfacet\n" +
             FacetFile(10, 20, "\n", " ", true, true, false, 1).substr(12),
         0x52d4dfa8812efbb5ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path("p.stl"), c.text);
        for (bool viaReadSTL : {true, false}) {
            const ReadResult r = ReadAscii(dir.Path("p.stl"), viaReadSTL);
            std::uint64_t h = 14695981039346656037ull;
            const char ok = r.ok ? 1 : 0;
            h = Fnv(h, &ok, 1);
            h = Fnv(h, r.soup.data(), r.soup.size() * sizeof(float));
            h = Fnv(h, r.err.data(), r.err.size());
            EXPECT_EQ(h, c.hash);
        }
    }
}

namespace {

// Decimal texts that try a conversion's rounding: random floats in several
// notations, the exact midpoints between neighbouring floats and the doubles
// just beside them, integers halfway between floats, random digit strings.
template <class Rng> std::vector<std::string> HardDecimals(Rng& rng, int n)
{
    auto bits = [&rng] {
        return static_cast<std::uint32_t>(rng()) ^ (static_cast<std::uint32_t>(rng()) << 16);
    };
    std::vector<std::string> out;
    while (static_cast<int>(out.size()) < n) {
        std::uint32_t u = bits();
        // Magnitudes from subnormals to the top of the range, but finite.
        u &= 0xFF7FFFFFu;
        float f;
        std::memcpy(&f, &u, 4);
        const float g = std::nextafter(f, std::numeric_limits<float>::infinity());
        if (std::isinf(g)) continue;
        const double mid = (static_cast<double>(f) + static_cast<double>(g)) / 2; // exact
        switch (bits() % 6) {
        case 0: out.push_back(Printf("%.9g", f)); break;
        case 1: out.push_back(Printf("%.8e", f)); break;
        case 2: out.push_back(Printf("%.17g", f)); break;
        case 3:
            out.push_back(Printf("%.60g", mid));
            out.push_back(Printf("%.60g", std::nextafter(mid, 0.0)));
            out.push_back(Printf("%.60g", std::nextafter(mid, 1e300)));
            out.push_back(Printf("%.17g", mid));
            break;
        case 4: {
            // 2^24 + odd, 2^25 + 2 (mod 4), ... lie halfway between floats.
            const int shift = static_cast<int>(bits() % 8);
            const double k = std::ldexp(1.0, 24 + shift) + std::ldexp(1.0, shift) * (2 * (bits() % 1000) + 1);
            out.push_back(Printf("%.0f", k));
            out.push_back(Printf("%.0f", -k) + "e-" + std::to_string(bits() % 20));
            break;
        }
        default: {
            std::string s = bits() % 2 ? "-" : "";
            const int digits = 1 + static_cast<int>(bits() % 19);
            const int dot = static_cast<int>(bits() % (digits + 1));
            for (int i = 0; i < digits; ++i) {
                if (i == dot) s += '.';
                s += static_cast<char>('0' + bits() % 10);
            }
            s += "e" + std::to_string(static_cast<int>(bits() % 61) - 30);
            out.push_back(s);
        }
        }
    }
    return out;
}

} // namespace

// Every coordinate is the float nearest its decimal text (strtof rounds
// correctly; a value beyond the float range reads 0), through the fast path
// for plain decimals and the general conversion alike.
TEST(ReadASCIISTL, NumbersRoundToTheNearestFloat)
{
    TempDir dir;
    std::mt19937 mt(7);
    std::minstd_rand lcg(11);
    for (int run = 0; run < 4; ++run) {
        const std::vector<std::string> nums = run % 2 ? HardDecimals(lcg, 6000) : HardDecimals(mt, 6000);
        std::string text = "solid r\n";
        size_t n = nums.size() / 9 * 9;
        for (size_t i = 0; i < n; i += 3)
            text += (i % 9 == 0 ? "facet normal 0 0 1\nouter loop\n" : "") + std::string("vertex ") +
                    nums[i] + " " + nums[i + 1] + "\t" + nums[i + 2] +
                    (i % 9 == 6 ? "\nendloop\nendfacet\n" : "\r\n");
        WriteBytes(dir.Path("r.stl"), text);
        const ReadResult r = ReadAscii(dir.Path("r.stl"), false);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.soup.size(), n);
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i) {
            const float want = std::strtof(nums[i].c_str(), nullptr);
            const float expect = std::isinf(want) ? 0.0f : want;
            if (std::memcmp(&r.soup[i], &expect, 4) != 0 && wrong++ < 5)
                ADD_FAILURE() << nums[i] << " read as " << r.soup[i] << ", nearest float " << expect;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

namespace {

std::string Facet(const std::vector<const char*>& vertices, bool end = true)
{
    std::string s = " facet normal 0 0 1\n  outer loop\n";
    for (const char* v : vertices) s += std::string("   vertex ") + v + "\n";
    return s + (end ? "  endloop\n endfacet\n" : "");
}

} // namespace

// A facet's vertices are its own: one with more than three keeps its first
// three, one with fewer is dropped, and neither shifts the corners of the
// facets after it; each kind is reported with the first such facet.
TEST(ReadASCIISTL, FacetsKeepTheirOwnVertices)
{
    TempDir dir;
    const std::string a = Facet({"0 0 0", "0 1 0", "1 0 0"}), b = Facet({"0 0 0", "1 0 0", "0 0 1"});
    const std::string c = Facet({"0 0 0", "0 0 1", "0 1 0"}), d = Facet({"1 0 0", "0 1 0", "0 0 1"});
    const std::vector<float> A = {0, 0, 0, 0, 1, 0, 1, 0, 0}, B = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<float> C = {0, 0, 0, 0, 0, 1, 0, 1, 0}, D = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    auto cat = [](std::initializer_list<std::vector<float>> parts) {
        std::vector<float> v;
        for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const std::string more = "[ReadASCIISTL] Kept the first three vertices of ";
    const std::string fewer = "[ReadASCIISTL] Dropped ";
    const SoupCase cases[] = {
        // The tetrahedron whose first facet lists a fourth vertex: it used to
        // come back as one triangle of a quarter of its area after welding.
        {"four vertices first",
         "solid t\n" + Facet({"0 0 0", "0 1 0", "1 0 0", "9 9 9"}) + b + c + d + "endsolid t\n", true,
         cat({A, B, C, D}), more + "1 facets with more (the first: facet 1, line 2).\n"},
        {"two and zero vertices",
         "solid t\n" + a + Facet({"5 5 5", "6 6 6"}) + b + Facet({}) + c + d + "endsolid\n", true,
         cat({A, B, C, D}),
         fewer + "2 facets with fewer than three vertices (the first: facet 2, line 9).\n"},
        {"both kinds",
         "solid t\n" + a + Facet({"5 5 5"}) + Facet({"0 0 0", "1 0 0", "0 0 1", "7 7 7", "8 8 8"}) + c, true,
         cat({A, B, C}),
         more + "1 facets with more (the first: facet 3, line 14).\n" + fewer +
             "1 facets with fewer than three vertices (the first: facet 2, line 9).\n"},
        // Framing by "facet" and "endsolid" where "endfacet" is missing.
        {"no endfacet",
         "solid t\n" + Facet({"0 0 0", "0 1 0", "1 0 0"}, false) + Facet({"5 5 5"}, false) +
             "endsolid t\nsolid u\n" + b,
         true, cat({A, B}),
         fewer + "1 facets with fewer than three vertices (the first: facet 2, line 7).\n"},
        {"several solids", "solid t\n" + a + b + "endsolid t\nsolid u\n" + c + "endsolid u\nsolid v\n" + d,
         true, cat({A, B, C, D}), ""},
        // Keywords are lower case: a facet that spells a vertex otherwise has
        // fewer vertices and says so.
        {"other letter case", "solid t\n" + a + Facet({"0 0 0", "1 0 0"}) + "   VERTEX 0 0 1\n" + c, true,
         cat({A, C}), fewer + "1 facets with fewer than three vertices (the first: facet 2, line 9).\n"},
        // Vertices outside facets run on three to a triangle, but an
        // incomplete one never takes corners from the next facet.
        {"loose vertices",
         "solid t\nvertex 0 0 0 vertex 0 1 0 vertex 1 0 0\nvertex 4 4 4\n" + b + "vertex 2 2 2\n", true,
         cat({A, B, {2, 2, 2}}),
         "[ReadASCIISTL] Dropped 1 vertices outside facets that make no whole triangle (the first before "
         "facet 1, "
         "line 4).\n"},
        // A facet cut short by the end of the file is a cut file; one cut
        // short by "endsolid" is a short facet.
        {"four vertices at the end", "solid t\n" + a + Facet({"0 0 0", "1 0 0", "0 0 1", "3 3 3"}, false),
         true, cat({A, B}), more + "1 facets with more (the first: facet 2, line 9).\n"},
        {"short facet before endsolid", "solid t\n" + a + Facet({"1 1 1"}, false) + "endsolid t\n", true, A,
         fewer + "1 facets with fewer than three vertices (the first: facet 2, line 9).\n"},
        // Far into a file of several reading pieces.
        {"late in a long file",
         [&] {
             std::string s = "solid t\n";
             for (int i = 0; i < 12000; ++i) s += a;
             return s + Facet({"0 0 0", "1 0 0", "0 0 1", "3 3 3"}) + Facet({"2 2 2"}) + c;
         }(),
         true,
         [&] {
             std::vector<float> v;
             for (int i = 0; i < 12000; ++i) v.insert(v.end(), A.begin(), A.end());
             return cat({v, B, C});
         }(),
         more + "1 facets with more (the first: facet 12001, line 84002).\n" + fewer +
             "1 facets with fewer than three vertices (the first: facet 12002, line 84010).\n"},
        // Nothing left: the reasons are the refusal's.
        {"only short facets",
         "solid t\n" + Facet({"1 1 1", "2 2 2"}) + Facet({}) + "endsolid t\n",
         false,
         {},
         fewer + "2 facets with fewer than three vertices (the first: facet 1, line 2).\n"},
    };
    for (const SoupCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path("f.stl"), c.text);
        for (bool viaReadSTL : {true, false}) {
            const ReadResult r = ReadAscii(dir.Path("f.stl"), viaReadSTL);
            EXPECT_EQ(r.ok, c.ok);
            EXPECT_EQ(r.soup, c.soup);
            EXPECT_EQ(r.err, c.err);
        }
    }
}

// Every refusal of the ASCII reader says why.
TEST(ReadASCIISTL, RefusalsSayWhy)
{
    TempDir dir;
    const std::string path = dir.Path("e.stl").string();
    struct Case {
        const char* name;
        std::string text;
        std::string viaReadSTL, direct;
    } cases[] = {
        {"no vertex", "solid empty\nendsolid empty\n", "[ReadBinarySTL] File length error.\n",
         "[ReadASCIISTL] No vertex: " + path + "\n"},
        {"cut inside a vertex", "solid t\n" + Facet({"1 2 3", "4 5"}, false),
         "[ReadASCIISTL] Unexpected end of file: " + path + "\n",
         "[ReadASCIISTL] Unexpected end of file: " + path + "\n"},
        {"cut inside a facet", "solid t\n" + Facet({"1 2 3", "4 5 6"}, false),
         "[ReadASCIISTL] Unexpected end of file: " + path + "\n",
         "[ReadASCIISTL] Unexpected end of file: " + path + "\n"},
        {"only non-finite", "solid t\n" + Facet({"1 2 3", "4 nan 6", "7 8 9"}),
         "[ReadASCIISTL] Dropped 1 triangles with non-finite coordinates.\n",
         "[ReadASCIISTL] Dropped 1 triangles with non-finite coordinates.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path("e.stl"), c.text);
        for (bool viaReadSTL : {true, false}) {
            const ReadResult r = ReadAscii(dir.Path("e.stl"), viaReadSTL);
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.soup.empty());
            EXPECT_EQ(r.err, viaReadSTL ? c.viaReadSTL : c.direct);
        }
    }
    const ReadResult missing = ReadAscii(dir.Path("none.stl"), false);
    EXPECT_EQ(missing.err, "[ReadASCIISTL] Failed to open: " + dir.Path("none.stl").string() + "\n");
}

// A pipe has no size to take room by and cannot seek: it is read as it
// comes, the same as a file of the same text.
TEST(ReadASCIISTL, ReadsAPipe)
{
    TempDir dir;
    const std::filesystem::path fifo = dir.Path("p.stl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const std::string text = "solid p\n" + Facet({"1 2 3", "4 5 6", "7 8 9"}) + "endsolid p\n";
    std::thread writer([&]() { WriteBytes(fifo, text); });
    const ReadResult r = ReadAscii(fifo, false);
    writer.join();
    EXPECT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.soup, std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(r.err, "");
}
