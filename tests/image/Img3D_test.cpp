/*
 * Checks CImg3D volumes: their header states, slices stacked with AddXYImg, joining two volumes
 * along an axis, refused sizes, and a round trip through a .zr3 file. Spacings set before Alloc
 * survive sizing but are reset by Free. A refused size, slice or join leaves the volume untouched.
 * File checks use helpers from ImageTestUtil to build expected headers and capture error text.
 */
#include <climits>
#include <gtest/gtest.h>
#include <new>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "ImageTestUtil.h"
#include "voq/image/Img3D.h"

using namespace imgtest;
using VOQ::CImg3D;

namespace {

template <class T> class Img3DTyped : public ::testing::Test {};
using VoxelTypes = ::testing::Types<char, unsigned char, short, float>;
TYPED_TEST_SUITE(Img3DTyped, VoxelTypes);

// A volume whose voxel i holds i (mod the type's range).
template <class T> CImg3D<T> Ramp(int w, int h, int d, int start = 0)
{
    CImg3D<T> v(w, h, d);
    // Values run (start + i) % 100, so they stay below 100 and fit in char. The start argument
    // gives each operand its own values, so b[0] is 50.
    for (int i = 0; i < v.Volume(); ++i) v[i] = static_cast<T>((start + i) % 100);
    return v;
}

} // namespace

TYPED_TEST(Img3DTyped, StatesFollowTheHeaderTable)
{
    using T = TypeParam;
    CImg3D<T> v;
    EXPECT_EQ(v.Header().elemSize, 1);
    EXPECT_EQ(v.Depth(), 0);
    EXPECT_EQ(v.Ptr(), nullptr);

    v.SetXSpacing(0.5);
    v.SetZSpacing(2.0);
    // This makes 2 × 3 × 4 = 24 voxels.
    v.Alloc(2, 3, 4);
    EXPECT_EQ(v.Header().elemSize, static_cast<int>(sizeof(T)));
    EXPECT_EQ(v.Header().dataSize, 24 * sizeof(T));
    EXPECT_EQ(v.Volume(), 24);
    EXPECT_EQ(v.XSpacing(), 0.5); // sizing keeps spacings
    EXPECT_EQ(v.Size(), VOQ::CSize3D<int>(2, 3, 4));

    // Unlike Alloc, Free keeps elemSize at sizeof(T) but resets the spacings to 1.
    v.Free();
    EXPECT_EQ(v.Header().elemSize, static_cast<int>(sizeof(T)));
    EXPECT_EQ(v.Depth(), 0);
    EXPECT_EQ(v.XSpacing(), 1.0); // Free resets them
    EXPECT_EQ(v.ZSpacing(), 1.0);
    EXPECT_TRUE(v.IsEmpty());

    CImg3D<T> filled(2, 2, 2, T(3));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(filled[i], T(3));
}

TEST(Img3D, AddXYImgStacksAndRecutsSlices)
{
    CImg3D<short> v;
    std::vector<short> s(12);
    for (int k = 0; k < 3; ++k) {
        // Slice k holds 100k to 100k + 11.
        std::iota(s.begin(), s.end(), static_cast<short>(100 * k));
        v.AddXYImg(s.data(), 4, 3);
    }
    EXPECT_EQ(v.Size(), VOQ::CSize3D<int>(4, 3, 3));
    EXPECT_EQ(v.Header().elemSize, 2);
    // Voxel 24 is the first voxel of slice 2, which holds 200, and voxel 35 is that slice's last,
    // 211.
    EXPECT_EQ(v[24], 200);
    EXPECT_EQ(v[35], 211);

    CImg3D<short> w(4, 3, 1);
    for (int i = 0; i < 12; ++i) w[i] = static_cast<short>(i + 1);
    const short small[4] = {-1, -2, -3, -4};
    // A slice of another size reshapes the volume. It keeps depth × (2 × 2) existing voxels in
    // flat order (here 1 to 4), then appends the new slice.
    w.AddXYImg(small, 2, 2);
    EXPECT_EQ(w.Size(), VOQ::CSize3D<int>(2, 2, 2));
    EXPECT_EQ(std::vector<short>(w.Ptr(), w.Ptr() + 8), (std::vector<short>{1, 2, 3, 4, -1, -2, -3, -4}));

    const VOQ::SImgHeader before = w.Header();
    EXPECT_THROW(w.AddXYImg(small, -2, -2), std::length_error);
    // 50000 × 50000 is 2.5e9, which is past INT_MAX.
    EXPECT_THROW(w.AddXYImg(small, 50000, 50000), std::bad_alloc);
    EXPECT_EQ(w.Header().depth, before.depth);
    EXPECT_EQ(w.Width(), 2);
}

TEST(Img3D, JoinAlongEachAxis)
{
    const CImg3D<unsigned char> a = Ramp<unsigned char>(2, 3, 4);
    const CImg3D<unsigned char> b = Ramp<unsigned char>(5, 3, 4, 50);
    CImg3D<unsigned char> r;
    r.SetYSpacing(3.0);
    // Axis 0 joins along x, giving a width of 2 + 5 = 7, so r[2] is b's first column.
    ASSERT_TRUE(r.Join(a, b, 0));
    EXPECT_EQ(r.Size(), VOQ::CSize3D<int>(7, 3, 4));
    EXPECT_EQ(r[2], b[0]);
    // Index (z × 3 + y) × width + x: the voxel at x = 6 is b's voxel at x = 4.
    EXPECT_EQ(r[(3 * 3 + 2) * 7 + 6], b[(3 * 3 + 2) * 5 + 4]);
    EXPECT_EQ(r[(1 * 3 + 1) * 7 + 1], a[(1 * 3 + 1) * 2 + 1]);
    // The joined volume keeps a spacing it had before the join.
    EXPECT_EQ(r.YSpacing(), 3.0);

    CImg3D<unsigned char> z;
    // Any axis of 2 or more joins along z, giving a depth of 4 + 1 = 5. Voxel 24 = 4 × 6 is the
    // first voxel of the added slice, which holds 7.
    ASSERT_TRUE(z.Join(a, Ramp<unsigned char>(2, 3, 1, 7), 7)); // 2 or more: z
    EXPECT_EQ(z.Size(), VOQ::CSize3D<int>(2, 3, 5));
    EXPECT_EQ(z[24], 7);
    CImg3D<unsigned char> x;
    ASSERT_TRUE(x.Join(a, b, -3)); // 0 or less: x
    EXPECT_EQ(x.Width(), 7);
    CImg3D<unsigned char> y;
    // Axis 1 stacks rows: index 3 × 2 is row 3, the added row starting at 9.
    ASSERT_TRUE(y.Join(a, Ramp<unsigned char>(2, 1, 4, 9), 1));
    EXPECT_EQ(y.Size(), VOQ::CSize3D<int>(2, 4, 4));
    EXPECT_EQ(y[3 * 2], 9);

    CImg3D<unsigned char> keep(1, 1, 1, 42);
    // The widths differ (3 against 2), so the join fails, as does a join with an empty volume.
    // keep stays as it was.
    EXPECT_FALSE(keep.Join(a, Ramp<unsigned char>(3, 3, 4), 1));
    EXPECT_FALSE(keep.Join(a, CImg3D<unsigned char>(), 0));
    EXPECT_EQ(keep.Volume(), 1);
    EXPECT_EQ(keep[0], 42);
}

TEST(Img3D, RefusedSizesChangeNothing)
{
    CImg3D<float> v(1, 2, 3, 1.f);
    // 2000³ is 8e9 voxels, which overflows int.
    EXPECT_THROW(v.Alloc(2000, 2000, 2000), std::bad_alloc);
    EXPECT_THROW(v.Alloc(-2, -2, 1), std::length_error);
    EXPECT_THROW(v.Alloc(1, -1, -1), std::length_error);
    EXPECT_EQ(v.Size(), VOQ::CSize3D<int>(1, 2, 3));
    EXPECT_EQ(v[5], 1.f);

    // A zero extent is accepted: the volume is empty but keeps its sizes.
    v.Alloc(0, 5, 5);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.Size(), VOQ::CSize3D<int>(0, 5, 5));

    std::vector<float> six(6, 2.f);
    // 1 × 2 × 4 = 8 does not match 6 elements, so nothing happens.
    v.Swap(six, 1, 2, 4);
    EXPECT_EQ(v.Width(), 0);
    // The count matches. Since v was empty before, the vector gets no elements.
    v.Swap(six, 1, 2, 3);
    EXPECT_EQ(v.Volume(), 6);
    EXPECT_TRUE(six.empty());

    // The voxel count is what is refused: depth 0 makes none, however wide
    // the slice.
    v.Alloc(65536, 65537, 0);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.Volume(), 0);
    std::vector<float> none;
    // A count of 0 matches depth 0, even though 65537 × 65536 alone would overflow int.
    v.Swap(none, 65537, 65536, 0);
    EXPECT_EQ(v.Size(), VOQ::CSize3D<int>(65537, 65536, 0));
}

TEST(Img3D, Zr3RoundTripAndDepthRules)
{
    TempDir dir;
    CImg3D<short> v = Ramp<short>(3, 2, 3);
    v.SetZSpacing(0.25);
    // The file holds the 48-byte header plus 18 shorts, which is 36 bytes.
    ASSERT_TRUE(v.Save(dir.WPath("v.zr3").c_str()));
    const std::string bytes = ReadBytes(dir.Path("v.zr3"));
    ASSERT_EQ(bytes.size(), 48u + 36u);
    EXPECT_EQ(bytes.substr(0, 48), Zr3Header(48, 36, 2, 3, 2, 3, 1.0, 1.0, 0.25));

    CImg3D<short> back;
    ASSERT_TRUE(back.Open(dir.WPath("v.zr3").c_str()));
    EXPECT_EQ(back.Size(), v.Size());
    EXPECT_EQ(back.ZSpacing(), 0.25);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(back[i], v[i]);

    CImg3D<char> wrongType;
    CerrCapture cap;
    // The file's element size (2) does not match char, so Open fails and logs a data error.
    EXPECT_FALSE(wrongType.Open(dir.WPath("v.zr3").c_str()));
    EXPECT_NE(cap.Text().find("[CImg3D::Open] Image data error: "), std::string::npos);

    // Volume depth overflowing with width and height: data error, not a huge allocation.
    WriteBytes(dir.Path("big.zr3"), Zr3Header(48, 4, 1, 0x10000, 0x10000, 0x10000) + "abcd");
    CImg3D<unsigned char> big;
    // A header claiming 0x10000³ voxels over 4 bytes of data must fail, not allocate.
    EXPECT_FALSE(big.Open(dir.WPath("big.zr3").c_str()));
    WriteBytes(dir.Path("neg.zr3"), Zr3Header(48, 4, 1, -2, -2, 1) + "abcd");
    EXPECT_FALSE(big.Open(dir.WPath("neg.zr3").c_str()));
    EXPECT_TRUE(big.IsEmpty());

    CImg3D<float> empty;
    // Saving an empty volume fails without creating a file.
    EXPECT_FALSE(empty.Save(dir.WPath("e.zr3").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("e.zr3")));
}
