// Volume figures: power-of-two resampling and voxelised STL meshes.
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/mesh/MeshFile.h"

using figtest::Header;
using figtest::TempFile;
using figtest::XFloats;
using VOQ::CFigFile;

namespace {

// The twelve triangles of an axis-aligned box, outward.
std::vector<float> Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    // Corners 0 to 3 run round the face at z0 and corners 4 to 7 round the face at z1 in the same
    // order, so corner k + 4 lies straight above corner k.
    const float v[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    // Two triangles make each side. The bottom's 0, 2, 1 turns clockwise seen from +z, so its
    // normal (corner 2 minus corner 0, crossed with corner 1 minus corner 0) points to -z; the
    // top's 4, 5, 6 turns the other way and points to +z.
    const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};
    std::vector<float> s;
    // The soup is flat: 12 triangles of three corners of three floats, 108 floats in all, one
    // corner after another.
    for (const auto& t : f)
        for (int c = 0; c < 3; ++c) s.insert(s.end(), v[t[c]], v[t[c]] + 3);
    return s;
}

std::wstring StlFile(const TempFile& f, const std::vector<float>& soup)
{
    // SaveSTL is given the count of floats, not of triangles. A failed write is recorded, but the
    // path is still returned, so the reader's own failure follows.
    EXPECT_TRUE(VOQ::SaveSTL(f.W().c_str(), soup.data(), static_cast<int>(soup.size())));
    return f.W();
}

} // namespace

// ReadVolume takes the voxel bytes, the three side lengths and the three spacings. The figure's X
// data then holds the new sides as three ints, Y holds the new spacings as three floats, and Z
// holds the voxels.
TEST(FigVolume, ReadVolumeResamplesToPowersOfTwo)
{
    std::vector<unsigned char> src(100 * 64 * 3);
    for (size_t k = 0; k < src.size(); ++k) src[k] = static_cast<unsigned char>(k % 100);
    CFigFile doc;
    // Each side is cut to the power of two at or below it, as the checks below show: 100 goes to
    // 64 (not the nearer 128), 64 stays, and 3 goes to 2.
    ASSERT_TRUE(doc.ReadVolume(src.data(), 100, 64, 3, 0.5f, 1.0f, 2.0f));
    ASSERT_EQ(doc.FigCount(), 1);
    const VOQ::SFigHeader* h = doc.GetHeader(0);
    EXPECT_EQ(h->figType, VOQ::FIG_VOLUME);
    EXPECT_EQ(h->zCount, 64 * 64 * 2);
    const int* size = static_cast<const int*>(doc.XPtr(0));
    EXPECT_EQ(size[0], 64);
    EXPECT_EQ(size[1], 64);
    EXPECT_EQ(size[2], 2);
    const float* sp = static_cast<const float*>(doc.YPtr(0));
    // Spacings grow so that each side keeps its length: 100 x 0.5 = 50 over 64 voxels is 0.78125,
    // and 3 x 2 = 6 over 2 voxels is 3.
    EXPECT_FLOAT_EQ(sp[0], 100 * 0.5f / 64);
    EXPECT_FLOAT_EQ(sp[1], 1.0f);
    EXPECT_FLOAT_EQ(sp[2], 3 * 2.0f / 2);
    // Nearest neighbour: column j takes source column trunc(j * 100 / 64).
    const auto* out = static_cast<const unsigned char*>(doc.ZPtr(0));
    // Voxel 10 of the first row: 10 x 100 / 64 = 15.625 truncates to source column 15, whose byte
    // is 15 % 100 = 15.
    EXPECT_EQ(out[10], 15);

    std::vector<unsigned char> cube(64 * 64 * 64);
    // k x 31 kept to a byte gives neighbouring voxels different values, so any reordering of
    // voxels would show in the comparison.
    for (size_t k = 0; k < cube.size(); ++k) cube[k] = static_cast<unsigned char>(k * 31);
    // All sides are already powers of two, so figure 0 must hold the source bytes unchanged.
    ASSERT_TRUE(doc.ReadVolume(cube.data(), 64, 64, 64, 1, 1, 1));
    EXPECT_EQ(std::memcmp(doc.ZPtr(0), cube.data(), cube.size()), 0);
}

TEST(FigVolume, ReadVolumeRefusals)
{
    CFigFile doc;
    // This figure is put in first; each refusal below must leave it, as one figure of basic-shape
    // type.
    doc.AddFig(Header(5, 3, 1, 1));
    const unsigned char one = 0;
    EXPECT_FALSE(doc.ReadVolume(nullptr, 4, 4, 4, 1, 1, 1));
    // One byte of data is enough here, because a null pointer, a zero side or an oversized product
    // is refused before any voxel is read.
    EXPECT_FALSE(doc.ReadVolume(&one, 0, 4, 4, 1, 1, 1));
    // 2048 x 2048 x 1024 voxels pass INT_MAX: refused before reading.
    testing::internal::CaptureStderr();
    // The message is captured only to be dropped.
    EXPECT_FALSE(doc.ReadVolume(&one, 2048, 2048, 1024, 1, 1, 1));
    testing::internal::GetCapturedStderr();
    // Sides whose power-of-two product passes even 64 bits are refused the
    // same way.
    testing::internal::CaptureStderr();
    // INT_MAX rounds down to 2^30, so the power-of-two product is 2^90.
    EXPECT_FALSE(doc.ReadVolume(&one, INT_MAX, INT_MAX, INT_MAX, 1, 1, 1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Insufficient memory."), std::string::npos);
    EXPECT_EQ(doc.FigCount(), 1);
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_BASICSHAPE);
}

TEST(FigVolume, RasterizeCube)
{
    TempFile f("cube.stl");
    const std::wstring path = StlFile(f, Box(0, 0, 0, 10, 10, 10));
    CFigFile doc;
    // Resolution 20 on the 10-unit box gives a 20 x 20 x 20 mask; with the flag true each of the
    // 8000 voxels yields one point of three floats, 24000 floats in all.
    ASSERT_TRUE(doc.RasterizeSTL(path.c_str(), 20, true, 0));
    ASSERT_EQ(doc.FigCount(), 1);
    // Every voxel of the 20^3 mask is on the surface or inside.
    EXPECT_EQ(doc.GetHeader(0)->xCount, 3 * 20 * 20 * 20);
    EXPECT_EQ(figtest::GroupCodes(doc, 0), (std::vector<float>{0}));
    const std::vector<float> x = XFloats(doc, 0);
    // Points are voxel indices from 0 to 19; the first one listed is x 0, y 19, z 0.
    EXPECT_EQ(std::vector<float>(x.begin(), x.begin() + 3), (std::vector<float>{0, 19, 0}));

    // With the flag false and mode 2 at resolution 4, the X data holds records of nine floats
    // under group code 13; mode 1 gives group code 10.
    ASSERT_TRUE(doc.RasterizeSTL(path.c_str(), 4, false, 2));
    EXPECT_EQ(figtest::GroupCodes(doc, 0), (std::vector<float>{13}));
    const std::vector<float> p = XFloats(doc, 0);
    EXPECT_EQ(p.size() % 9, 0u);
    EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 9),
              (std::vector<float>{0, 3 - 0.45f, 0, 0, 3 + 0.45f, 0, 0.45f, 0.45f, 12}));
    ASSERT_TRUE(doc.RasterizeSTL(path.c_str(), 4, false, 1));
    EXPECT_EQ(figtest::GroupCodes(doc, 0), (std::vector<float>{10}));
}

TEST(FigVolume, RasterizeFlatAndDegenerateMeshes)
{
    TempFile flat("flat.stl");
    const std::vector<float> square = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 0, 0, 4, 4, 0, 0, 4, 0};
    CFigFile doc;
    // The square lies in the z = 0 plane as two triangles over 4 x 4; at resolution 5 it becomes a
    // mask one voxel thick.
    ASSERT_TRUE(doc.RasterizeSTL(StlFile(flat, square).c_str(), 5, false, 0));
    // A 5 x 5 x 1 mask, every voxel met: y of every point is 0 (one slice).
    const std::vector<float> x = XFloats(doc, 0);
    ASSERT_EQ(x.size(), 3u * 25);
    // The mesh is flat in z, yet the constant coordinate of the points is y, the second of each
    // three.
    for (size_t k = 1; k < x.size(); k += 3) EXPECT_EQ(x[k], 0.0f);

    TempFile dot("dot.stl");
    // Three equal corners leave the mesh no extent on any axis.
    const std::vector<float> point(9, 2.5f);
    // A second figure is added, so the refusal must leave two.
    doc.AddFig(Header(3, 2, 2, 2));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.RasterizeSTL(StlFile(dot, point).c_str(), 5, false, 0));
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("[CFigFile::RasterizeSTL] The entire mesh is a point."),
        std::string::npos);
    EXPECT_EQ(doc.FigCount(), 2);

    // A mask past INT_MAX voxels is refused with the memory message.
    TempFile big("big.stl");
    testing::internal::CaptureStderr();
    // 5000^3 voxels is 1.25 x 10^11, far past INT_MAX.
    EXPECT_FALSE(doc.RasterizeSTL(StlFile(big, Box(0, 0, 0, 1, 1, 1)).c_str(), 5000, true, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[CFigFile::RasterizeSTL] Insufficient memory."),
              std::string::npos);
    EXPECT_EQ(doc.FigCount(), 2);
}

TEST(FigVolume, RasterizeRefusesMasksBeyondEveryIntegerRange)
{
    CFigFile doc;
    doc.AddFig(Header(3, 2, 2, 2));
    // A resolution whose cube of voxels passes 64 bits.
    TempFile box("box.stl");
    const std::wstring boxPath = StlFile(box, Box(0, 0, 0, 1, 1, 1));
    // (1 << 22)^3 = 2^66, and INT_MAX^3 is near 2^93; both pass 64 bits.
    for (int resolution : {1 << 22, INT_MAX}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(doc.RasterizeSTL(boxPath.c_str(), resolution, true, 0)) << resolution;
        EXPECT_NE(
            testing::internal::GetCapturedStderr().find("[CFigFile::RasterizeSTL] Insufficient memory."),
            std::string::npos);
    }
    // Finite coordinates whose extent overflows a float: no mask size can
    // be formed from it.
    TempFile wide("wide.stl");
    // The x extent is 6 x 10^38, beyond the float maximum of about 3.4 x 10^38, though every
    // coordinate is finite.
    const std::vector<float> far = {-3e38f, 0, 0, 3e38f, 0, 0, 0, 1, 1};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.RasterizeSTL(StlFile(wide, far).c_str(), 8, true, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[CFigFile::RasterizeSTL]"), std::string::npos);
    // After all three refusals the figure added at the start is still the only one, with its type
    // unchanged.
    EXPECT_EQ(doc.FigCount(), 1);
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_HEIGHTMAP);
}
