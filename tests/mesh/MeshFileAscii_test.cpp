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
#include <random>
#include <string>
#include <vector>

#include "tests/mesh/MeshTestUtil.h"
#include "voq/mesh/MeshFile.h"

using namespace meshtest;

namespace {

struct ReadResult {
    bool ok;
    std::vector<float> soup;
    std::string err;
};

ReadResult ReadAscii(const std::filesystem::path& path, bool viaReadSTL = true)
{
    ReadResult r;
    r.soup = {42.0f};
    testing::internal::CaptureStderr();
    r.ok = (viaReadSTL ? VOQ::ReadSTL : VOQ::ReadASCIISTL)(path.wstring().c_str(), &r.soup);
    r.err = testing::internal::GetCapturedStderr();
    return r;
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
        // Files of several reading pieces (a piece is a MiB), with tokens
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
