#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "voq/volume/ImgMorphing.h"

using VOQ::CRect;

namespace {

// A w x h float image of value `back` with a rectangle of value `front`.
std::vector<float> Square(int w, int h, CRect<int> const& r, float back = 255.f, float front = 0.f)
{
    std::vector<float> img(static_cast<size_t>(w) * h, back);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) img[static_cast<size_t>(y) * w + x] = front;
    return img;
}

int Kept(std::vector<unsigned char> const& v)
{
    int n = 0;
    for (unsigned char c : v) n += c == 127;
    return n;
}

} // namespace

TEST(ImgMorphing, TwoSquaresGiveAClosedCube)
{
    const std::vector<float> img = Square(20, 20, CRect<int>(5, 5, 15, 15));
    const CRect<int> all(0, 0, 20, 20);
    std::vector<unsigned char> vol;
    int X = 0, Y = 0, Z = 0;
    ASSERT_TRUE((VOQ::ImgMorphing<float, unsigned char>(img.data(), 20, 20, all, img.data(), 20, 20, all,
                                                        true, &vol, &X, &Y, &Z)));
    EXPECT_EQ(std::make_tuple(X, Y, Z), std::make_tuple(10, 10, 10));
    EXPECT_EQ(Kept(vol), 1000);

    std::vector<float> soup;
    ASSERT_TRUE(VOQ::ImgMorphing<float>(img.data(), 20, 20, all, img.data(), 20, 20, all, true, 1, 1, &soup));
    ASSERT_FALSE(soup.empty());
    ASSERT_EQ(soup.size() % 9, 0u);
    // Welded by coordinates, every directed edge occurs once and its reverse
    // once: closed and consistently oriented.
    using P = std::tuple<float, float, float>;
    std::map<std::pair<P, P>, int> edges;
    for (size_t k = 0; k < soup.size(); k += 9)
        for (int c = 0; c < 3; ++c) {
            const float* a = &soup[k + 3 * c];
            const float* b = &soup[k + 3 * ((c + 1) % 3)];
            ++edges[{P(a[0], a[1], a[2]), P(b[0], b[1], b[2])}];
        }
    for (auto const& e : edges) {
        EXPECT_EQ(e.second, 1);
        auto rev = edges.find({e.first.second, e.first.first});
        ASSERT_NE(rev, edges.end());
        EXPECT_EQ(rev->second, 1);
    }
}

TEST(ImgMorphing, SilhouetteRules)
{
    const CRect<int> all(0, 0, 20, 20);
    const std::vector<float> sq = Square(20, 20, CRect<int>(5, 5, 15, 15));
    std::vector<unsigned char> vol;
    int X = 0, Y = 0, Z = 0;

    // Side 0: the border's mean equals the threshold, nothing is carved.
    std::vector<float> flat = {0, 10, 0, 10, 7, 10, 0, 10, 0};
    const CRect<int> r3(0, 0, 3, 3);
    ASSERT_TRUE((VOQ::ImgMorphing<float, unsigned char>(flat.data(), 3, 3, r3, flat.data(), 3, 3, r3, true,
                                                        &vol, &X, &Y, &Z)));
    EXPECT_EQ(std::make_tuple(X, Y, Z), std::make_tuple(3, 3, 3));
    EXPECT_EQ(Kept(vol), 27);

    // Border flag false: the dark square inside is carved, the bright ring
    // kept. The object rectangle is then the bright part's: the whole image.
    ASSERT_TRUE((VOQ::ImgMorphing<float, unsigned char>(sq.data(), 20, 20, all, sq.data(), 20, 20, all, false,
                                                        &vol, &X, &Y, &Z)));
    EXPECT_EQ(std::make_tuple(X, Y, Z), std::make_tuple(20, 20, 20));
    EXPECT_EQ(vol[(10 * 20 + 10) * 20 + 10], 0);
    EXPECT_EQ(vol[(10 * 20 + 2) * 20 + 2], 127);

    // Object heights 100 and 50: the taller is resampled to 50 rows and half
    // its width.
    const std::vector<float> tall = Square(40, 120, CRect<int>(5, 10, 35, 110));
    const std::vector<float> low = Square(30, 60, CRect<int>(4, 5, 24, 55));
    ASSERT_TRUE(
        (VOQ::ImgMorphing<float, unsigned char>(tall.data(), 40, 120, CRect<int>(0, 0, 40, 120), low.data(),
                                                30, 60, CRect<int>(0, 0, 30, 60), true, &vol, &X, &Y, &Z)));
    EXPECT_EQ(std::make_tuple(X, Y, Z), std::make_tuple(15, 20, 50));

    // A pixel equal to the threshold never carves (char arithmetic): 0 and
    // 100 give threshold 50.
    // Only the diagonal (x = y = z) survives, its middle through the pixel
    // at the threshold.
    const std::vector<char> c = {0, 100, 100, 100, 50, 100, 100, 100, 0};
    ASSERT_TRUE((VOQ::ImgMorphing<char, unsigned char>(c.data(), 3, 3, r3, c.data(), 3, 3, r3, true, &vol, &X,
                                                       &Y, &Z)));
    EXPECT_EQ(std::make_tuple(X, Y, Z), std::make_tuple(3, 3, 3));
    EXPECT_EQ(Kept(vol), 3);
    EXPECT_EQ(vol[(1 * 3 + 1) * 3 + 1], 127);
}

TEST(ImgMorphing, FailuresAndTheThreeImageForm)
{
    const CRect<int> all(0, 0, 20, 20);
    const std::vector<float> sq = Square(20, 20, CRect<int>(5, 5, 15, 15));
    const std::vector<float> blank(400, 3.f);
    std::vector<unsigned char> vol;
    int X = 0, Y = 0, Z = 0;
    std::vector<float> soup(9, 1.f);
    testing::internal::CaptureStderr();
    EXPECT_FALSE((VOQ::ImgMorphing<float, unsigned char>(sq.data(), 20, 20, all, blank.data(), 20, 20, all,
                                                         true, &vol, &X, &Y, &Z)));
    EXPECT_FALSE(
        VOQ::ImgMorphing<float>(blank.data(), 20, 20, all, sq.data(), 20, 20, all, true, 1, 1, &soup));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ImgMorphing] No object found.\n[ImgMorphing] No object found.\n");
    EXPECT_TRUE(soup.empty());

    // Three images, the third without object: the solid is the intersection
    // of the first two extrusions, each view stretched to n x n.
    const int n = 8;
    std::vector<unsigned char> cube(n * n * n, 9);
    const std::vector<float> half = Square(20, 20, CRect<int>(5, 5, 10, 15)); // object 5 wide, 10 high
    VOQ::ImgMorphing<float, unsigned char>(half.data(), 20, 20, all, sq.data(), 20, 20, all, blank.data(), 20,
                                           20, all, true, cube.data(), n);
    EXPECT_EQ(Kept(cube), n * n * n);
    // With the flag false the whole region is stretched: the square's dark
    // middle is carved along y by image 1.
    VOQ::ImgMorphing<float, unsigned char>(sq.data(), 20, 20, all, blank.data(), 20, 20, all, blank.data(),
                                           20, 20, all, false, cube.data(), n);
    EXPECT_EQ(cube[(4 * n + 0) * n + 4], 0);
    EXPECT_EQ(cube[(0 * n + 0) * n + 0], 127);
    EXPECT_TRUE(VOQ::ImgMorphing<float>(sq.data(), 20, 20, all, sq.data(), 20, 20, all, sq.data(), 20, 20,
                                        all, true, n, 1, &soup));
    EXPECT_FALSE(soup.empty());
    EXPECT_FALSE(VOQ::ImgMorphing<float>(sq.data(), 20, 20, all, sq.data(), 20, 20, all, sq.data(), 20, 20,
                                         all, true, 0, 1, &soup));
    EXPECT_TRUE(soup.empty());
}
