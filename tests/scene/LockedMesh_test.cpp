// Locked mesh file: the committed file pins the record reordering; hostile
// headers and truncations are refused with the length message.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "voq/figure/FigFile.h"
#include "voq/scene/LockedMesh.h"

namespace {

using VOQ::SColor;

std::wstring DataPath(const char* name)
{
    return (std::filesystem::path(VOQ_TEST_DATA_DIR) / name).wstring();
}

class Scratch {
public:
    explicit Scratch(const std::string& bytes)
        : m_path(std::filesystem::temp_directory_path() /
                 ("voq_qdk_" + std::to_string(getpid()) + "_" + std::to_string(Counter()++) + ".qdk"))
    {
        std::ofstream os(m_path, std::ios::binary);
        os << bytes;
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    std::wstring W() const { return m_path.wstring(); }

private:
    static int& Counter()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path m_path;
};

std::string I32(int32_t v)
{
    std::string s(4, '\0');
    const uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) s[k] = static_cast<char>((u >> (8 * k)) & 0xff);
    return s;
}

std::string Header(int32_t n, int32_t m, int32_t c) { return I32(n) + I32(m) + I32(c); }

// A record of nine zero floats reads the same under any reordering.
std::string ZeroRecord() { return std::string(36, '\0'); }

struct SRead {
    bool ok;
    std::vector<float> soup;
    std::vector<SColor> colors;
    std::vector<std::string> ids;
    std::string err;
};

SRead Read(const std::wstring& path)
{
    SRead r;
    // Outputs start filled: a failure must leave them empty.
    r.soup = {1.0f};
    r.colors = {SColor(1, 2, 3)};
    r.ids = {"old"};
    testing::internal::CaptureStderr();
    r.ok = VOQ::ReadQDK(path.c_str(), &r.soup, &r.colors, &r.ids);
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

const std::vector<float> kFixtureSoup = {1,   2, 3,     4,    5, 6, 7, 8, 9.5f, -1, 0.25f, 1e-3f, 100, 200,
                                         300, 0, -0.0f, 1e6f, 3, 1, 4, 1, 5,    9,  2,     6,     5};

} // namespace

TEST(LockedMesh, CommittedFileReadsBack)
{
    // Written once with the record reordering; a changed table breaks this.
    const SRead r = Read(DataPath("locked_three.qdk"));
    ASSERT_TRUE(r.ok) << r.err;
    ASSERT_EQ(r.soup.size(), kFixtureSoup.size());
    EXPECT_EQ(std::memcmp(r.soup.data(), kFixtureSoup.data(), r.soup.size() * sizeof(float)), 0);
    EXPECT_TRUE(std::signbit(r.soup[16]));
    const std::vector<SColor> colors = {{255, 0, 0},  {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {40, 50, 60},
                                        {70, 80, 90}, {1, 2, 3},   {4, 5, 6},   {7, 8, 9}};
    EXPECT_EQ(r.colors, colors);
    EXPECT_EQ(r.ids, (std::vector<std::string>{"AB", "xyz"}));
    EXPECT_TRUE(r.err.empty());
}

TEST(LockedMesh, FigFileMakesOneShapeFigure)
{
    VOQ::CFigFile doc;
    std::vector<std::string> ids = {"stale"};
    ASSERT_TRUE(doc.ReadQDK(DataPath("locked_three.qdk").c_str(), &ids));
    EXPECT_EQ(ids, (std::vector<std::string>{"AB", "xyz"}));
    ASSERT_EQ(doc.FigCount(), 1);
    // Stored corners C, B, A with y and z exchanged.
    const float* x = static_cast<const float*>(doc.XPtr(0));
    EXPECT_EQ(x[0], 7.0f);
    EXPECT_EQ(x[1], 9.5f);
    EXPECT_EQ(x[2], 8.0f);
    EXPECT_EQ(doc.CByteSize(0), 27);

    // No triangles: the identifiers still arrive, the document stays.
    Scratch empty(Header(0, 3, 0));
    ids.clear();
    EXPECT_FALSE(doc.ReadQDK(empty.W().c_str(), &ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(doc.FigCount(), 1);
}

TEST(LockedMesh, LayoutCases)
{
    // No triangles: the header alone is a valid file, whatever M says.
    SRead r = Read(Scratch(Header(0, 4, 1)).W());
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.soup.empty() && r.colors.empty() && r.ids.empty());

    // A zero byte inside an identifier cuts it; no identifiers at all is fine.
    r = Read(Scratch(Header(2, 1, 0) + I32(4) + std::string("ab\0d", 4) + ZeroRecord() + ZeroRecord()).W());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.ids, (std::vector<std::string>{"ab"}));
    EXPECT_EQ(r.soup.size(), 18u);
    EXPECT_TRUE(r.colors.empty());
    r = Read(Scratch(Header(1, 0, 0) + ZeroRecord()).W());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.ids.empty());

    // Ten triangles, four identifiers: records before triangles 0, 2, 4, 6.
    std::string ten = Header(10, 4, 0);
    for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0 && i < 8) ten += I32(1) + std::string(1, static_cast<char>('a' + i / 2));
        ten += ZeroRecord();
    }
    r = Read(Scratch(ten).W());
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.ids, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(r.soup.size(), 90u);

    // A non-finite triangle goes with its colours and is counted.
    // All bytes 0xff: every float is a NaN under any reordering.
    const std::string rec(36, '\xff');
    r = Read(Scratch(Header(2, 1, 1) + I32(0) + rec + std::string(9, '\x07') + ZeroRecord() +
                     std::string(9, '\x05'))
                 .W());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.soup, std::vector<float>(9, 0.0f));
    EXPECT_EQ(r.colors, std::vector<SColor>(3, SColor(5, 5, 5)));
    EXPECT_EQ(r.ids, (std::vector<std::string>{""}));
    EXPECT_NE(r.err.find("[ReadQDK] Dropped 1 triangles"), std::string::npos);
}

TEST(LockedMesh, MalformedFilesRefused)
{
    const std::string two = ZeroRecord() + ZeroRecord();
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"header cut", Header(1, 0, 0).substr(0, 11)},
        {"negative N", Header(-1, 0, 0) + two},
        {"negative M", Header(2, -1, 0) + two},
        {"colour flag 2", Header(2, 0, 2) + two + std::string(200, '\0')},
        {"more identifiers than triangles", Header(1, 2, 0) + I32(0) + ZeroRecord() + I32(0)},
        {"huge N", Header(0x7fffffff, 1, 1) + std::string(100, '\0')},
        {"coloured file one byte short", Header(2, 0, 1) + std::string(89, '\0')},
        {"identifier length negative", Header(1, 1, 0) + I32(-1) + ZeroRecord()},
        {"identifier past the end", Header(1, 1, 0) + I32(1000) + ZeroRecord()},
        {"identifier eats the triangles", Header(1, 1, 0) + I32(20) + ZeroRecord()},
        {"last entry cut", Header(2, 1, 0) + I32(3) + "abc" + ZeroRecord() + ZeroRecord().substr(0, 35)},
    };
    for (const auto& c : cases) {
        const SRead r = Read(Scratch(c.bytes).W());
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.err, "[ReadQDK] File length error.\n") << c.what;
        EXPECT_TRUE(r.soup.empty() && r.colors.empty() && r.ids.empty()) << c.what;
    }
    const SRead r = Read(L"/nonexistent/dir/x.qdk");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, "[ReadQDK] Failed to open: /nonexistent/dir/x.qdk\n");
}
