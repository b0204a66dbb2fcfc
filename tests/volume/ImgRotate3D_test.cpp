/*
 * Checks ImgRotate3D, which copies a box of one volume into a box of another, turned by a multiple
 * of 90 degrees about axis 0, 1 or 2. It also checks ImgFlip3D, which mirrors a box in place. Each
 * rotation is compared voxel by voxel with an explicit coordinate formula, using random source
 * bytes so that a wrong mapping is unlikely to match by chance. The table test captures stderr to
 * pin the messages for an unsupported angle and for a destination box whose size does not fit the
 * turn, and checks what the destination holds afterwards.
 */
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "voq/volume/ImgRotate3D.h"

using VOQ::CCube;

namespace {

// Dense volume of w x h x d bytes, stored with x fastest, then y, then z.
struct Box {
    int w, h, d;
    std::vector<unsigned char> v;
    unsigned char& at(int x, int y, int z) { return v[(static_cast<size_t>(z) * h + y) * w + x]; }
};

} // namespace

TEST(ImgRotate3D, FollowsThePermutationTable)
{
    // Source region 5 x 4 x 3 at (1, 2, 1) of a 8 x 7 x 6 volume.
    const int sc = 5, sr = 4, ss = 3;
    Box src{8, 7, 6, std::vector<unsigned char>(8 * 7 * 6)};
    std::mt19937 rng(1);
    for (auto& c : src.v) c = static_cast<unsigned char>(rng());
    const CCube<int> S(1, 2, 1, 1 + sc, 2 + sr, 1 + ss);
    auto sv = [&](int x, int y, int z) { return src.at(1 + x, 2 + y, 1 + z); };
    for (int axis = 0; axis < 3; ++axis)
        for (int f : {90, 180, 270}) {
            // A quarter turn swaps the two sizes across the axis; for example, about axis 0 a 5 x
            // 4 x 3 box becomes 5 x 3 x 4. A half turn keeps all three sizes.
            int dc = sc, dr = sr, ds = ss;
            if (f != 180) {
                if (axis == 0) dr = ss, ds = sr;
                if (axis == 1) dc = ss, ds = sc;
                if (axis == 2) dc = sr, dr = sc;
            }
            Box dst{9, 9, 9, std::vector<unsigned char>(729, 0)};
            const CCube<int> D(2, 1, 3, 2 + dc, 1 + dr, 3 + ds);
            // Passing f - 720 checks that angles are taken modulo 360, so -630 acts as 90.
            VOQ::ImgRotate3D<unsigned char, unsigned char>(src.v.data(), 8, 7, 6, S, dst.v.data(), 9, 9, 9, D,
                                                           axis, f - 720);
            for (int z = 0; z < 9; ++z)
                for (int y = 0; y < 9; ++y)
                    for (int x = 0; x < 9; ++x) {
                        const int a = x - 2, b = y - 1, c = z - 3;
                        // Voxels outside the destination box must keep the zero fill.
                        if (a < 0 || b < 0 || c < 0 || a >= dc || b >= dr || c >= ds) {
                            ASSERT_EQ(dst.at(x, y, z), 0);
                            continue;
                        }
                        // The expected value is read from source box coordinates. For axis 2 at
                        // 90, destination (a, b) reads source (sc - 1 - b, a); the 3 x 2 case
                        // below traces this as c, then f, in the first destination row.
                        int e = 0;
                        if (axis == 0)
                            e = f == 90    ? sv(a, c, ss - 1 - b)
                                : f == 180 ? sv(a, sr - 1 - b, ss - 1 - c)
                                           : sv(a, sr - 1 - c, b);
                        else if (axis == 1)
                            e = f == 90    ? sv(c, b, ss - 1 - a)
                                : f == 180 ? sv(sc - 1 - a, b, ss - 1 - c)
                                           : sv(sc - 1 - c, b, a);
                        else
                            e = f == 90    ? sv(sc - 1 - b, a, c)
                                : f == 180 ? sv(sc - 1 - a, sr - 1 - b, c)
                                           : sv(b, sr - 1 - a, c);
                        ASSERT_EQ(dst.at(x, y, z), e)
                            << "axis " << axis << " f " << f << " at " << a << b << c;
                    }
        }
}

TEST(ImgRotate3D, AnglesSizesAndAxisCodes)
{
    // 3 x 2 x 1 by 90 about z: rows (a b c), (d e f) become (c f), (b e), (a d).
    const std::vector<unsigned char> src = {'a', 'b', 'c', 'd', 'e', 'f'};
    std::vector<unsigned char> dst(6, 0);
    // 90, 450 and -270 are the same turn and must give the same output.
    for (int angle : {90, 450, -270}) {
        VOQ::ImgRotate3D<unsigned char, unsigned char>(src.data(), 3, 2, 1, CCube<int>(0, 0, 0, 3, 2, 1),
                                                       dst.data(), 2, 3, 1, CCube<int>(0, 0, 0, 2, 3, 1), 2,
                                                       angle);
        EXPECT_EQ(std::string(dst.begin(), dst.end()), "cfbead") << angle;
    }
    // Axis 7 is not one of 0 to 2. At 360 it still copies the box unchanged, while at 90 or 180
    // the destination is left as it was. A 2 x 3 destination at 180 still reports the size
    // message.
    struct Case {
        int axis, angle;
        int dw, dh;
        const char* msg;
        const char* out;
    } const cases[] = {
        {2, 45, 2, 3, "[ImgRotate3D] Angle not supported.\n", "......"},
        {2, 360, 2, 3, "[ImgRotate3D] Improper image size.\n", "......"},
        {7, 360, 3, 2, "", "abcdef"},
        {2, 90, 3, 2, "[ImgRotate3D] Improper image size.\n", "......"},
        {7, 180, 2, 3, "[ImgRotate3D] Improper image size.\n", "......"},
        {7, 180, 3, 2, "", "......"},
        {7, 90, 2, 3, "", "......"},
    };
    for (Case const& c : cases) {
        std::vector<unsigned char> out(6, '.');
        testing::internal::CaptureStderr();
        VOQ::ImgRotate3D<unsigned char, unsigned char>(src.data(), 3, 2, 1, CCube<int>(0, 0, 0, 3, 2, 1),
                                                       out.data(), c.dw, c.dh, 1,
                                                       CCube<int>(0, 0, 0, c.dw, c.dh, 1), c.axis, c.angle);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.msg) << c.axis << " " << c.angle;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.out) << c.axis << " " << c.angle;
    }
}

TEST(ImgFlip3D, MirrorsOnlyInsideTheRegion)
{
    Box v{5, 4, 4, std::vector<unsigned char>(80)};
    for (size_t i = 0; i < v.v.size(); ++i) v.v[i] = static_cast<unsigned char>(i);
    const std::vector<unsigned char> orig = v.v;
    const CCube<int> c(2, 1, 1, 4, 3, 3);
    // Axes at or below 0 mirror x, 1 mirrors y, and 2 or more mirror z, so -3 and 5 are accepted.
    for (int axis : {-3, 0, 1, 2, 5}) {
        v.v = orig;
        VOQ::ImgFlip3D<unsigned char>(v.v.data(), 5, 4, 4, c, axis);
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x) {
                    int sx = x, sy = y, sz = z;
                    if (x >= 2 && x < 4 && y >= 1 && y < 3 && z >= 1 && z < 3) {
                        // The region spans x 2 to 3, so x maps to 2 + 3 - x = 5 - x; likewise y
                        // maps to 3 - y and z to 3 - z.
                        if (axis <= 0) sx = 5 - x;
                        if (axis == 1) sy = 3 - y;
                        if (axis >= 2) sz = 3 - z;
                    }
                    ASSERT_EQ(v.at(x, y, z), orig[(sz * 4 + sy) * 5 + sx]) << axis;
                }
        // Mirroring twice must restore the original volume, including the voxels outside the
        // region.
        VOQ::ImgFlip3D<unsigned char>(v.v.data(), 5, 4, 4, c, axis);
        EXPECT_EQ(v.v, orig);
    }
    // An odd width keeps its middle column.
    std::vector<unsigned char> row = {1, 2, 3};
    VOQ::ImgFlip3D<unsigned char>(row.data(), 3, 1, 1, CCube<int>(0, 0, 0, 3, 1, 1), 0);
    EXPECT_EQ(row, (std::vector<unsigned char>{3, 2, 1}));
}
