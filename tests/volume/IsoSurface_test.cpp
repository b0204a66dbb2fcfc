#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <tuple>
#include <vector>

#include "voq/geometry3d/Vector3D.h"
#include "voq/volume/IsoSurface.h"

using VOQ::CCube;
using VOQ::CPt3D;
using VOQ::ImgIsoSurface;

namespace {

struct Volume {
    int w, h, d;
    std::vector<char> v;
    Volume(int w_, int h_, int d_, char fill)
        : w(w_), h(h_), d(d_), v(static_cast<size_t>(w_) * h_ * d_, fill)
    {}
    char& at(int x, int y, int z) { return v[(static_cast<size_t>(z) * h + y) * w + x]; }
    int Iso(char level, std::vector<float>* soup, CCube<int> r = CCube<int>(-5, -5, -5, 100, 100, 100)) const
    {
        return ImgIsoSurface<char>(v.data(), w, h, d, r, level, soup);
    }
};

CPt3D<float> Corner(const std::vector<float>& s, size_t t, int k)
{
    return CPt3D<float>(s[9 * t + 3 * k], s[9 * t + 3 * k + 1], s[9 * t + 3 * k + 2]);
}

// Directed edges of the soup, keyed by exact corner positions: +1 for a->b,
// -1 for b->a (a < b). A closed, consistently wound surface sums every
// undirected edge to 0 and uses it exactly twice.
using Key = std::tuple<float, float, float, float, float, float>;
void EdgeBalance(const std::vector<float>& s, std::map<Key, int>* sum, std::map<Key, int>* uses)
{
    for (size_t t = 0; t < s.size() / 9; ++t)
        for (int k = 0; k < 3; ++k) {
            CPt3D<float> a = Corner(s, t, k), b = Corner(s, t, (k + 1) % 3);
            int sign = 1;
            if (b < a) {
                std::swap(a, b);
                sign = -1;
            }
            const Key key(a.x, a.y, a.z, b.x, b.y, b.z);
            (*sum)[key] += sign;
            (*uses)[key] += 1;
        }
}

// A 7 x 7 x 7 volume of -10 with one voxel of 100 at (3, 3, 3).
Volume Blob()
{
    Volume vol(7, 7, 7, -10);
    vol.at(3, 3, 3) = 100;
    return vol;
}

} // namespace

TEST(ImgIsoSurface, UniformVolumesAndTinyRegionsGiveNothing)
{
    std::vector<float> soup{1, 2, 3};
    Volume low(6, 6, 6, -5), high(6, 6, 6, 20);
    EXPECT_EQ(low.Iso(0, &soup), 0);
    EXPECT_TRUE(soup.empty());
    EXPECT_EQ(high.Iso(0, &soup), 0);

    // A lone high voxel, but regions too small to hold an inner face.
    Volume vol(6, 6, 6, -10);
    vol.at(2, 2, 2) = 100;
    for (const CCube<int>& r : {CCube<int>(2, 2, 2, 4, 4, 4), CCube<int>(0, 0, 2, 6, 6, 3),
                                CCube<int>(0, 2, 0, 6, 3, 6), CCube<int>(10, 10, 10, 12, 12, 12)}) {
        soup.assign(3, 1.f);
        EXPECT_EQ(vol.Iso(0, &soup, r), 0);
        EXPECT_TRUE(soup.empty());
    }
}

TEST(ImgIsoSurface, LoneVoxelIsWrappedInAClosedOutwardSurface)
{
    const Volume vol = Blob();
    std::vector<float> soup;
    const int n = vol.Iso(0, &soup);
    ASSERT_GT(n, 0);
    EXPECT_EQ(n % 9, 0);
    EXPECT_EQ(static_cast<size_t>(n), soup.size());

    const CPt3D<float> c(3, 3, 3);
    for (size_t t = 0; t < soup.size() / 9; ++t) {
        const CPt3D<float> a = Corner(soup, t, 0), b = Corner(soup, t, 1), e = Corner(soup, t, 2);
        const CPt3D<float> nrm = VOQ::CrossProduct(b - a, e - a);
        const CPt3D<float> mid((a.x + b.x + e.x) / 3, (a.y + b.y + e.y) / 3, (a.z + b.z + e.z) / 3);
        EXPECT_GT(VOQ::DotProduct(nrm, mid - c), 0) << "triangle " << t;
        for (int k = 0; k < 3; ++k) {
            // No corner lands on a voxel or a cube centre.
            const CPt3D<float> p = Corner(soup, t, k);
            EXPECT_GT(VOQ::Distance(p, c), 0.01);
            EXPECT_LT(VOQ::Distance(p, c), 1.8);
        }
    }
    std::map<Key, int> sum, uses;
    EdgeBalance(soup, &sum, &uses);
    for (const auto& kv : sum) EXPECT_EQ(kv.second, 0);
    for (const auto& kv : uses) EXPECT_EQ(kv.second, 2);

    // The lowest byte of every float is cleared.
    for (float f : soup) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        EXPECT_EQ(bits & 0xFFu, 0u);
    }
}

TEST(ImgIsoSurface, MissingVoxelCutsAHole)
{
    Volume vol = Blob();
    std::vector<float> closed, holed;
    vol.Iso(0, &closed);
    vol.at(4, 3, 3) = 127;
    ASSERT_GT(vol.Iso(0, &holed), 0);
    EXPECT_LT(holed.size(), closed.size());
    std::map<Key, int> sum, uses;
    EdgeBalance(holed, &sum, &uses);
    int open = 0;
    for (const auto& kv : uses) open += kv.second == 1;
    EXPECT_GT(open, 0);
    // The closed surface crosses the edge from the high voxel to (4, 3, 3)
    // close to (4, 3, 3); with that voxel missing, every tetrahedron touching
    // it is skipped, and what is left keeps clear of it.
    const CPt3D<float> gone(4, 3, 3);
    auto nearest = [&](const std::vector<float>& s) {
        double best = 1e9;
        for (size_t t = 0; t < s.size() / 9; ++t)
            for (int k = 0; k < 3; ++k) best = std::min(best, VOQ::Distance(Corner(s, t, k), gone));
        return best;
    };
    EXPECT_LT(nearest(closed), 0.2);
    EXPECT_GT(nearest(holed), 0.6);
}

TEST(ImgIsoSurface, BytesAreSignedWhateverThePlatformChar)
{
    // Values below -1 as signed bytes are above 127 as unsigned ones: read
    // unsigned, everything would be "above" and nothing would be found.
    Volume vol(7, 7, 7, static_cast<char>(-100));
    vol.at(3, 3, 3) = 50;
    std::vector<float> soup;
    EXPECT_GT(vol.Iso(static_cast<char>(-20), &soup), 0);
    EXPECT_EQ(vol.Iso(static_cast<char>(-100), &soup), 0);
}

TEST(TriInTetra, CrossingsStayOffTheCornersAndFaceTheLowSide)
{
    const CPt3D<float> p[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<float> soup;
    // Corner 0 exactly at the level counts as above; its crossings sit at 0.01
    // of each edge from it, 0.99 from the other end.
    const char v1[4] = {0, -10, -10, -10};
    ASSERT_TRUE(VOQ::detail::TriInTetra<char>(p, v1, 0, &soup));
    ASSERT_EQ(soup.size(), 9u);
    for (int k = 0; k < 3; ++k) {
        const CPt3D<float> q = Corner(soup, 0, k);
        EXPECT_FLOAT_EQ(q.x + q.y + q.z, 0.01f);
    }
    // The normal points away from the above corner 0, towards the low side.
    CPt3D<float> n =
        VOQ::CrossProduct(Corner(soup, 0, 1) - Corner(soup, 0, 0), Corner(soup, 0, 2) - Corner(soup, 0, 0));
    EXPECT_GT(n.x + n.y + n.z, 0);

    // Two above, two below: a quad as two triangles, both facing the low
    // corners 2 and 3 (positive y and z).
    soup.clear();
    const char v2[4] = {10, 10, -10, -10};
    ASSERT_TRUE(VOQ::detail::TriInTetra<char>(p, v2, 0, &soup));
    ASSERT_EQ(soup.size(), 18u);
    for (size_t t = 0; t < 2; ++t) {
        n = VOQ::CrossProduct(Corner(soup, t, 1) - Corner(soup, t, 0),
                              Corner(soup, t, 2) - Corner(soup, t, 0));
        EXPECT_GT(n.y + n.z, 0) << t;
    }
    // A missing corner, or all on one side, gives nothing.
    soup.clear();
    const char v3[4] = {10, 127, -10, -10}, v4[4] = {1, 2, 3, 4};
    EXPECT_TRUE(VOQ::detail::TriInTetra<char>(p, v3, 0, &soup));
    EXPECT_TRUE(VOQ::detail::TriInTetra<char>(p, v4, 0, &soup));
    EXPECT_TRUE(soup.empty());
}

TEST(ImgIsoSurface, RegionOfALargerVolumeGivesTheSameSurfaceInPlace)
{
    // The blob of Blob(), moved by (5, 4, 3) into a larger volume whose
    // region holds exactly its 7 x 7 x 7 voxels: the same triangles, moved.
    const Volume small = Blob();
    Volume big(14, 13, 12, 50);
    for (int z = 0; z < 7; ++z)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) big.at(x + 5, y + 4, z + 3) = const_cast<Volume&>(small).at(x, y, z);
    std::vector<float> a, b;
    ASSERT_GT(small.Iso(0, &a), 0);
    ASSERT_EQ(big.Iso(0, &b, CCube<int>(5, 4, 3, 12, 11, 10)), static_cast<int>(a.size()));
    const float shift[3] = {5, 4, 3};
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(b[i], a[i] + shift[i % 3], 5e-4) << i; // the cleared low byte
}

TEST(ImgIsoSurface, SpacingFormSizesMessagesAndScale)
{
    // A bright block in a 8 x 8 x 8 byte volume.
    std::vector<unsigned char> vol(8 * 8 * 8, 0);
    for (int z = 2; z < 6; ++z)
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 6; ++x) vol[(z * 8 + y) * 8 + x] = 200;
    const VOQ::CCube<int> all(0, 0, 0, 8, 8, 8);
    std::vector<float> soup{1, 2, 3};
    const int n = VOQ::ImgIsoSurface<unsigned char>(vol.data(), 8, 8, 8, all, 1, 1, 1, 100, 1, 0, &soup);
    EXPECT_GT(n, 0);
    EXPECT_EQ(n % 9, 0);
    // Unit spacings and no smoothing equal the level form.
    std::vector<float> level;
    EXPECT_EQ(VOQ::ImgIsoSurface<unsigned char>(vol.data(), 8, 8, 8, all, 100, &level), n);
    EXPECT_EQ(soup, level);

    // Spacing (1, 1, 2) doubles the slices and keeps physical z within 16.
    const int m = VOQ::ImgIsoSurface<unsigned char>(vol.data(), 8, 8, 8, all, 1, 1, 2, 100, 1, 3, &soup);
    EXPECT_GT(m, 0);
    float zmax = 0;
    for (size_t i = 2; i < soup.size(); i += 3) zmax = std::max(zmax, soup[i]);
    EXPECT_GT(zmax, 8.f);
    EXPECT_LT(zmax, 16.f);

    testing::internal::CaptureStderr();
    EXPECT_EQ(VOQ::ImgIsoSurface<unsigned char>(vol.data(), 8, 8, 8, all, 1, 1, 1, 100, 100, 0, &soup), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgIsoSurface] Sampling gap too big.\n");
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(VOQ::ImgIsoSurface<unsigned char>(vol.data(), 8, 8, 8, all, 1, bad, 1, 100, 1, 0, &soup),
                  0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgIsoSurface] Invalid voxel spacing.\n");
        EXPECT_TRUE(soup.empty());
    }
    // A spacing so fine that the resampled volume would exceed an int.
    testing::internal::CaptureStderr();
    EXPECT_EQ(VOQ::ImgIsoSurface<unsigned char>(vol.data(), 8, 8, 8, all, 1e-4, 1, 1, 100, 1, 0, &soup), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgIsoSurface] Insufficient memory.\n");

    std::vector<unsigned short> wide(vol.begin(), vol.end());
    EXPECT_GT(VOQ::ImgIsoSurface<unsigned short>(wide.data(), 8, 8, 8, all, 2, 2, 2, 100, 2, 0, &soup), 0);
}

TEST(ImgIsoSurface, LongAndWideTypesAndTheirMissingValues)
{
    // A lone high voxel; a missing neighbour cuts a hole in its surface.
    std::vector<long> vol(7 * 7 * 7, -1000000000000L);
    vol[(3 * 7 + 3) * 7 + 3] = 1000000000000L;
    const VOQ::CCube<int> all(0, 0, 0, 7, 7, 7);
    std::vector<float> soup;
    const int closed = VOQ::ImgIsoSurface<long>(vol.data(), 7, 7, 7, all, 0L, &soup);
    EXPECT_GT(closed, 0);
    vol[(3 * 7 + 3) * 7 + 4] = 9223372036854775807L;
    EXPECT_LT(VOQ::ImgIsoSurface<long>(vol.data(), 7, 7, 7, all, 0L, &soup), closed);

    std::vector<unsigned short> us(7 * 7 * 7, 10);
    us[(3 * 7 + 3) * 7 + 3] = 1000;
    EXPECT_EQ(VOQ::ImgIsoSurface<unsigned short>(us.data(), 7, 7, 7, all, 500, &soup), closed);
}

namespace {

// FNV-1a of a soup's bytes.
std::uint64_t HashSoup(const std::vector<float>& s)
{
    std::uint64_t h = 1469598103934665603ull;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t i = 0; i < s.size() * sizeof(float); ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h ^ s.size();
}

} // namespace

TEST(ImgIsoSurface, WholeSoupsStayBitForBit)
{
    // Pinned soups: a smooth byte field, noisy signed bytes with missing
    // voxels, and long values beyond float precision in a sub-region.
    const int n = 40;
    std::vector<unsigned char> smooth(static_cast<size_t>(n) * n * n);
    std::vector<char> noisy(smooth.size());
    std::vector<long> wide(smooth.size());
    uint32_t r = 12345;
    size_t i = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x, ++i) {
                smooth[i] = static_cast<unsigned char>(128 + 100 * std::sin(0.31 * x) * std::cos(0.23 * y) *
                                                                 std::sin(0.17 * z + 1));
                r = r * 1664525u + 1013904223u;
                noisy[i] =
                    static_cast<char>((r >> 24) % 29 == 0 ? 127 : static_cast<int>((r >> 16) % 41) - 20);
                wide[i] = static_cast<long>(smooth[i]) * 100000000000L + static_cast<long>(r % 1000);
            }
    const CCube<int> all(0, 0, 0, n, n, n);
    std::vector<float> soup;
    std::vector<std::uint64_t> got;
    std::vector<int> counts;
    counts.push_back(ImgIsoSurface<unsigned char>(smooth.data(), n, n, n, all, 140, &soup));
    got.push_back(HashSoup(soup));
    counts.push_back(ImgIsoSurface<char>(noisy.data(), n, n, n, CCube<int>(3, 1, 2, 37, 40, 33), 0, &soup));
    got.push_back(HashSoup(soup));
    counts.push_back(
        ImgIsoSurface<long>(wide.data(), n, n, n, CCube<int>(-4, 5, 0, 33, 39, 40), 12800000000000L, &soup));
    got.push_back(HashSoup(soup));
    std::vector<unsigned short> us(smooth.begin(), smooth.end());
    counts.push_back(ImgIsoSurface<unsigned short>(us.data(), n, n, n, all, 1.0, 1.0, 1.5, 90, 1, 3, &soup));
    got.push_back(HashSoup(soup));
    EXPECT_EQ(counts, (std::vector<int>{878958, 3408525, 1016172, 718128}));
    const std::vector<std::uint64_t> want = {0x49710f838247cb06ull, 0xf0e8f67f0ee1b962ull,
                                             0x231a01265fcf8366ull, 0x30213423917b26f0ull};
    EXPECT_EQ(got, want);
}
