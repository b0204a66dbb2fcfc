/*
 * Checks the one-dimensional resize passes against worked numbers and against each other: the
 * linear and box passes and the two-axis area pass, which read a source and write a destination,
 * and the in-place linear, cubic (with a basis matrix) and spline passes, which resize a region
 * inside its own buffer. Each helper writes into a GuardedImage and checks its guards, so any
 * write outside the buffer fails the test. Calls that are refused must return false, leave every
 * pixel as it was, and print a message tagged with the function name to stderr. In-place results
 * are compared with the out-of-place pass or with a reference formula run on an untouched copy.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "voq/imgwarp/ImgResize.h"
#include "voq/imgwarp/ImgResizePass.h"

using VOQ::CRect;
using VOQTest::GuardedImage;

namespace {

// One row resampled by ImgResizeLinearX into a row of m elements.
template <class S, class D> std::vector<D> LinearRow(std::vector<S> const& row, int m)
{
    // Only one row: the source region is the whole n-element row and the destination region is the
    // whole m-element row.
    const int n = static_cast<int>(row.size());
    GuardedImage<D> dst(m, 1, D(0));
    EXPECT_TRUE((VOQ::ImgResizeLinearX<S, D>(row.data(), n, 1, CRect<int>(0, 0, n, 1), dst.data(), m, 1,
                                             CRect<int>(0, 0, m, 1))));
    EXPECT_TRUE(dst.GuardsIntact());
    return dst.pixels();
}

// One row grown in place by a cubic (basis given) or spline (basis null) pass.
template <class T> std::vector<T> GrowRow(std::vector<T> const& row, int m, double const* basis)
{
    const int n = static_cast<int>(row.size());
    // The buffer is m wide but only the first n elements hold samples, so the growing pass has
    // room to write its m results in place.
    GuardedImage<T> img(m, 1, T(0));
    for (int i = 0; i < n; ++i) img.at(i, 0) = row[i];
    // A null basis selects the spline pass; any other value is used as the cubic basis matrix.
    const bool ok = basis ? VOQ::ImgResizeCubicXInPlace<T>(img.data(), m, 1, CRect<int>(0, 0, n, 1), m, basis)
                          : VOQ::ImgResizeSplineXInPlace<T>(img.data(), m, 1, CRect<int>(0, 0, n, 1), m);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(img.GuardsIntact());
    return img.pixels();
}

std::vector<float> Floats(std::vector<double> const& v) { return std::vector<float>(v.begin(), v.end()); }

void ExpectNear(std::vector<float> const& got, std::vector<double> const& want, double tol,
                std::string const& what)
{
    // Sizes are asserted first so the loop never reads past the shorter vector.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " at " << i;
}

std::vector<float> RandomFloats(size_t n, unsigned seed)
{
    // A fixed seed makes every run see the same values; the range includes negative values.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-50.0f, 200.0f);
    std::vector<float> v(n);
    for (float& x : v) x = d(gen);
    return v;
}

// The pass rule on a copy: what an in-place pass must reproduce.
double CubicReference(std::vector<float> const& P, int m, int k, double const* M)
{
    const int n = static_cast<int>(P.size());
    // Output k maps to source position k * s. For n = 4 and m = 7, s = 0.5, so k = 3 falls at 1.5,
    // giving b = 1 and e = 0.5.
    const double s = static_cast<double>(n - 1) / (m - 1);
    // The last output is forced to b = n - 2 with e = 1, so it lands exactly on the last sample
    // instead of depending on rounding of k * s.
    int b = k == m - 1 ? n - 2 : static_cast<int>(k * s);
    const double e = k == m - 1 ? 1.0 : k * s - b;
    double sum = 0;
    for (int j = 0; j < 4; ++j) {
        // The basis is read as a row-major 4 x 4 matrix whose rows hold the e^3, e^2, e and
        // constant coefficients of the four weights.
        const double wj = M[8 + j] * e + (M[4 + j] * e * e + M[j] * e * e * e) + M[12 + j];
        // Indices outside the row are clamped to 0 .. n - 1, so the end samples are repeated.
        const int i = std::min(std::max(b - 1 + j, 0), n - 1);
        sum += wj * P[i];
    }
    return sum;
}

} // namespace

TEST(ImgResizePass, LinearAndBoxRows)
{
    // Growing interpolates: 10, 20 to 3 outputs puts 15 halfway between them.
    EXPECT_EQ((LinearRow<float, float>({10, 20}, 3)), Floats({10, 15, 20}));
    // Shrinking by 2 averages pairs: (10 + 20) / 2 and (30 + 40) / 2.
    EXPECT_EQ((LinearRow<float, float>({10, 20, 30, 40}, 2)), Floats({15, 35}));
    // Shrinking 3 to 2 weights fractional coverage: output 0 covers source 0 .. 1.5, so it is (10
    // + 0.5 * 20) / 1.5 = 13.33, and output 1 is (0.5 * 20 + 40) / 1.5 = 33.33. Byte results
    // truncate these to 13 and 33.
    EXPECT_EQ((LinearRow<unsigned char, unsigned char>({10, 20, 40}, 2)),
              (std::vector<unsigned char>{13, 33}));
    EXPECT_EQ((LinearRow<unsigned char, float>({10, 20, 40}, 2)),
              (std::vector<float>{40.0f / 3, 100.0f / 3}));
    // (40 + 7) / 2 = 23.5 truncates to 23.
    EXPECT_EQ((LinearRow<unsigned char, unsigned char>({10, 20, 40, 7}, 2)),
              (std::vector<unsigned char>{15, 23}));
    // Signed values truncate toward zero: -13.33 becomes -13.
    EXPECT_EQ((LinearRow<char, char>({-10, -20, -40}, 2)), (std::vector<char>{-13, -33}));
    // A single sample grown to 4 outputs is repeated in each of them.
    EXPECT_EQ((LinearRow<int, int>({7}, 4)), (std::vector<int>{7, 7, 7, 7}));
    EXPECT_EQ((LinearRow<int, float>({1, 2, 3, 4, 5, 6}, 1)), (std::vector<float>{3.5f}));
    EXPECT_EQ((LinearRow<unsigned short, unsigned short>({100, 200, 300, 400, 500}, 1)),
              (std::vector<unsigned short>{300}));
}

TEST(ImgResizePass, AreaAveragesQuartersAndNeedsBothAxesShrinking)
{
    const std::vector<unsigned char> src = {1, 2, 10, 10, //
                                            3, 5, 10, 11, //
                                            0, 0, 7,  8,  //
                                            0, 1, 9,  9};
    GuardedImage<unsigned char> dst(2, 2, 0);
    EXPECT_TRUE((VOQ::ImgResizeAreaXY<unsigned char, unsigned char>(
        src.data(), 4, 4, CRect<int>(0, 0, 4, 4), dst.data(), 2, 2, CRect<int>(0, 0, 2, 2))));
    // Each output is the mean of one 2 x 2 quarter, truncated: 11 / 4, 41 / 4, 1 / 4 and 33 / 4
    // give 2, 10, 0 and 8.
    EXPECT_EQ(dst.pixels(), (std::vector<unsigned char>{2, 10, 0, 8}));

    // As wide as the source: refused, nothing written.
    GuardedImage<unsigned char> same(4, 2, 99);
    testing::internal::CaptureStderr();
    EXPECT_FALSE((VOQ::ImgResizeAreaXY<unsigned char, unsigned char>(
        src.data(), 4, 4, CRect<int>(0, 0, 4, 4), same.data(), 4, 2, CRect<int>(0, 0, 4, 2))));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[ImgResizeAreaXY]"), std::string::npos);
    EXPECT_EQ(same.pixels(), std::vector<unsigned char>(8, 99));
}

TEST(ImgResizePass, RefusedCallsWriteNothing)
{
    GuardedImage<float> img(6, 4, 5.0f);
    const std::vector<float> before = img.pixels();
    const std::vector<float> src(24, 1.0f);
    // VOQ::CatmullRomBasis is the basis matrix passed to the cubic cases below.
    double const* cr = VOQ::CatmullRomBasis;
    struct Case {
        std::string name;
        bool ok;
    };
    testing::internal::CaptureStderr();
    // The calls run while the array is being initialised, so every message they print falls
    // between the start and the end of the stderr capture.
    const Case cases[] = {
        // The result would end one column (row) past the buffer.
        {"linear x past edge",
         VOQ::ImgResizeLinearXInPlace<float>(img.data(), 6, 4, CRect<int>(2, 0, 5, 4), 5)},
        {"linear y past edge",
         VOQ::ImgResizeLinearYInPlace<float>(img.data(), 6, 4, CRect<int>(0, 1, 6, 3), 4)},
        {"linear x empty", VOQ::ImgResizeLinearXInPlace<float>(img.data(), 6, 4, CRect<int>(6, 0, 9, 4), 2)},
        {"linear x to zero",
         VOQ::ImgResizeLinearXInPlace<float>(img.data(), 6, 4, CRect<int>(0, 0, 3, 4), 0)},
        {"cubic 3 samples",
         VOQ::ImgResizeCubicXInPlace<float>(img.data(), 6, 4, CRect<int>(0, 0, 3, 4), 6, cr)},
        {"cubic keeps size",
         VOQ::ImgResizeCubicXInPlace<float>(img.data(), 6, 4, CRect<int>(0, 0, 4, 4), 4, cr)},
        {"cubic shrinks",
         VOQ::ImgResizeCubicYInPlace<float>(img.data(), 6, 4, CRect<int>(0, 0, 6, 4), 3, cr)},
        {"cubic past edge",
         VOQ::ImgResizeCubicXInPlace<float>(img.data(), 6, 4, CRect<int>(1, 0, 5, 4), 6, cr)},
        {"cubic empty across",
         VOQ::ImgResizeCubicYInPlace<float>(img.data(), 6, 4, CRect<int>(3, 0, 3, 4), 5, cr)},
        {"spline 2 samples",
         VOQ::ImgResizeSplineYInPlace<float>(img.data(), 6, 4, CRect<int>(0, 0, 6, 2), 4)},
        {"spline past edge",
         VOQ::ImgResizeSplineYInPlace<float>(img.data(), 6, 4, CRect<int>(0, 1, 6, 4), 4)},
        {"spline inverted", VOQ::ImgResizeSplineXInPlace<float>(img.data(), 6, 4, CRect<int>(4, 3, 0, 0), 6)},
        // Source-to-destination passes need the kept extent to match.
        {"linear y width", VOQ::ImgResizeLinearY<float, float>(src.data(), 6, 4, CRect<int>(0, 0, 6, 4),
                                                               img.data(), 6, 4, CRect<int>(0, 0, 5, 2))},
        {"linear x height", VOQ::ImgResizeLinearX<float, float>(src.data(), 6, 4, CRect<int>(0, 0, 6, 4),
                                                                img.data(), 6, 4, CRect<int>(0, 0, 3, 3))},
        {"linear x empty source",
         VOQ::ImgResizeLinearX<float, float>(src.data(), 6, 4, CRect<int>(0, 4, 6, 8), img.data(), 6, 4,
                                             CRect<int>(0, 0, 3, 4))},
    };
    // Read once after all the cases; each check below looks for one function's tag in the combined
    // text.
    const std::string err = testing::internal::GetCapturedStderr();
    for (Case const& c : cases) EXPECT_FALSE(c.ok) << c.name;
    // The whole buffer, inside and outside the regions, must equal its state before any refused
    // call.
    EXPECT_EQ(img.pixels(), before);
    EXPECT_TRUE(img.GuardsIntact());
    EXPECT_NE(err.find("[ImgResizeCubicXInPlace]"), std::string::npos);
    EXPECT_NE(err.find("[ImgResizeLinearY]"), std::string::npos);

    // Equal sizes are not a failure: nothing to change.
    EXPECT_TRUE(VOQ::ImgResizeLinearXInPlace<float>(img.data(), 6, 4, CRect<int>(0, 0, 4, 4), 4));
    EXPECT_EQ(img.pixels(), before);
}

// The in-place linear passes give exactly what the source-to-destination
// pass gives from an untouched copy, growing and shrinking, in a region that
// does not start at the buffer's corner; pixels outside the written area keep
// their values.
TEST(ImgResizePass, LinearInPlaceMatchesOutOfPlace)
{
    const int W = 23, H = 21;
    for (int n : {1, 2, 5, 9}) {
        for (int m : {1, 3, 7, 12, 17}) {
            // Equal sizes are skipped: nothing is written in that case.
            if (m == n) continue;
            // The seed depends on n and m, so each size pair gets different data.
            const std::vector<float> orig = RandomFloats(static_cast<size_t>(W) * H, 7 + n * 31 + m);
            // Region origin (3, 2), n wide and 4 tall. The reference writes an m-wide result at
            // the same origin into a copy of the original buffer, so both buffers must match pixel
            // for pixel, including outside the region.
            const CRect<int> rx(3, 2, 3 + n, 6);
            GuardedImage<float> a(W, H, orig), ref(W, H, orig);
            ASSERT_TRUE(VOQ::ImgResizeLinearXInPlace<float>(a.data(), W, H, rx, m));
            ASSERT_TRUE((VOQ::ImgResizeLinearX<float, float>(orig.data(), W, H, rx, ref.data(), W, H,
                                                             CRect<int>(3, 2, 3 + m, 6))));
            EXPECT_EQ(a.pixels(), ref.pixels()) << "x " << n << " -> " << m;

            // Column case: origin (4, 1), 5 wide and n tall, resized to m rows.
            const CRect<int> ry(4, 1, 9, 1 + n);
            GuardedImage<float> b(W, H, orig), refy(W, H, orig);
            ASSERT_TRUE(VOQ::ImgResizeLinearYInPlace<float>(b.data(), W, H, ry, m));
            ASSERT_TRUE((VOQ::ImgResizeLinearY<float, float>(orig.data(), W, H, ry, refy.data(), W, H,
                                                             CRect<int>(4, 1, 9, 1 + m))));
            EXPECT_EQ(b.pixels(), refy.pixels()) << "y " << n << " -> " << m;
            EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact());
        }
    }
}

TEST(ImgResizePass, CubicRows)
{
    double const* cr = VOQ::CatmullRomBasis;
    double const* bs = VOQ::BSplineBasis;
    // With e = 0.5 the Catmull-Rom weights are -1/16, 9/16, 9/16, -1/16. At k = 1 the clamped
    // samples 0, 0, 10, 20 give 5.625 - 1.25 = 4.375, not 5, because the first sample is repeated.
    ExpectNear(GrowRow<float>({0, 10, 20, 30}, 7, cr), {0, 4.375, 10, 15, 20, 25.625, 30}, 1e-5,
               "catmull-rom ramp");
    // Byte results truncate 4.375 and 25.625 to 4 and 25.
    EXPECT_EQ(GrowRow<unsigned char>({0, 10, 20, 30}, 7, cr),
              (std::vector<unsigned char>{0, 4, 10, 15, 20, 25, 30}));
    // The B-spline does not pass through the samples: at k = 0 its weights 1/6, 2/3, 1/6 over 0,
    // 0, 60 give 10.
    ExpectNear(GrowRow<float>({0, 60, 60, 0}, 7, bs), {10, 30, 50, 57.5, 50, 30, 10}, 1e-4, "b-spline bump");
    // A step makes Catmull-Rom undershoot and overshoot by 100 / 16 = 6.25.
    ExpectNear(GrowRow<float>({0, 0, 100, 100}, 7, cr), {0, -6.25, 0, 50, 100, 106.25, 100}, 1e-4,
               "catmull-rom step");
    // Overshoot beyond the element type's range is held to the range.
    EXPECT_EQ(GrowRow<unsigned char>({0, 0, 250, 250}, 7, cr),
              (std::vector<unsigned char>{0, 0, 0, 125, 250, 255, 250}));
    // -113.75 truncates toward zero to -113, and 133.75 is held at 127.
    EXPECT_EQ(GrowRow<char>({-100, -100, 120, 120}, 7, cr),
              (std::vector<char>{-100, -113, -100, 10, 120, 127, 120}));
    // 65000 * 1.0625 = 69062.5 is held at 65535.
    EXPECT_EQ(GrowRow<unsigned short>({0, 0, 65000, 65000}, 7, cr),
              (std::vector<unsigned short>{0, 0, 0, 32500, 65000, 65535, 65000}));
}

TEST(ImgResizePass, SplineRows)
{
    // A ramp is reproduced exactly, end intervals included, unlike the Catmull-Rom result.
    ExpectNear(GrowRow<float>({0, 10, 20, 30}, 7, nullptr), {0, 5, 10, 15, 20, 25, 30}, 1e-5, "ramp");
    ExpectNear(GrowRow<float>({0, 60, 60, 0}, 7, nullptr), {0, 34.5, 60, 69, 60, 34.5, 0}, 1e-4, "bump");
    EXPECT_EQ(GrowRow<unsigned char>({0, 60, 60, 0}, 7, nullptr),
              (std::vector<unsigned char>{0, 34, 60, 69, 60, 34, 0}));
    // The numbers match a cubic spline with zero second derivative at both ends. For 10, 40, 10
    // the middle second derivative is -90, and halfway along an interval that gives 25 + 5.625 =
    // 30.625.
    ExpectNear(GrowRow<float>({10, 40, 10}, 5, nullptr), {10, 30.625, 40, 30.625, 10}, 1e-5, "three samples");
    // The spline overshoots a step by 12.5, twice as much as Catmull-Rom.
    ExpectNear(GrowRow<float>({0, 0, 100, 100}, 7, nullptr), {0, -12.5, 0, 50, 100, 112.5, 100}, 1e-4,
               "step");
    // For bytes -12.5 is held at 0 and 112.5 truncates to 112; for int, -12.5 truncates toward
    // zero to -12.
    EXPECT_EQ(GrowRow<unsigned char>({0, 0, 100, 100}, 7, nullptr),
              (std::vector<unsigned char>{0, 0, 0, 50, 100, 112, 100}));
    EXPECT_EQ(GrowRow<int>({0, 0, 100, 100}, 7, nullptr), (std::vector<int>{0, -12, 0, 50, 100, 112, 100}));
}

// The cubic row pass keeps the original samples it still needs while it
// overwrites the row from the end: its results equal the rule applied to an
// untouched copy, for long rows and for growth factors near 1 and large.
TEST(ImgResizePass, CubicInPlaceReadsOriginalSamples)
{
    for (double const* M : {VOQ::CatmullRomBasis, VOQ::BSplineBasis}) {
        for (int n : {4, 5, 9, 16}) {
            // Growth ranges from one extra sample up to more than three times the length. The 1e-3
            // tolerance allows for float results against the double reference.
            for (int m : {n + 1, n + 2, 2 * n - 1, 3 * n + 2}) {
                const std::vector<float> P = RandomFloats(static_cast<size_t>(n), 100 + n * 7 + m);
                const std::vector<float> got = GrowRow<float>(P, m, M);
                for (int k = 0; k < m; ++k)
                    EXPECT_NEAR(got[k], CubicReference(P, m, k, M), 1e-3) << n << " -> " << m << " at " << k;
            }
        }
    }
}

// Each column pass equals the matching row pass on the transposed region.
TEST(ImgResizePass, ColumnPassesMatchRowPasses)
{
    const int cols = 5;
    for (int n : {4, 6, 11}) {
        for (int m : {n + 1, 2 * n + 3}) {
            const std::vector<float> vals = RandomFloats(static_cast<size_t>(n) * cols, 300 + n + m);
            for (int kind = 0; kind < 4; ++kind) {
                // Column image: cols x m buffer, region at (0, 0) of cols x n.
                GuardedImage<float> colImg(cols + 2, m + 1, -7.0f);
                GuardedImage<float> rowImg(m + 1, cols + 2, -7.0f);
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < cols; ++c) {
                        // The same value goes to (c, i) in the column image and to (i, c) in the
                        // row image, so one is the other's transpose.
                        colImg.at(c + 1, i + 1) = vals[static_cast<size_t>(i) * cols + c];
                        rowImg.at(i + 1, c + 1) = vals[static_cast<size_t>(i) * cols + c];
                    }
                const CRect<int> rc(1, 1, 1 + cols, 1 + n), rr(1, 1, 1 + n, 1 + cols);
                bool okc = false, okr = false;
                switch (kind) {
                case 0:
                    okc = VOQ::ImgResizeCubicYInPlace<float>(colImg.data(), cols + 2, m + 1, rc, m,
                                                             VOQ::CatmullRomBasis);
                    okr = VOQ::ImgResizeCubicXInPlace<float>(rowImg.data(), m + 1, cols + 2, rr, m,
                                                             VOQ::CatmullRomBasis);
                    break;
                case 1:
                    okc = VOQ::ImgResizeSplineYInPlace<float>(colImg.data(), cols + 2, m + 1, rc, m);
                    okr = VOQ::ImgResizeSplineXInPlace<float>(rowImg.data(), m + 1, cols + 2, rr, m);
                    break;
                case 2:
                    okc = VOQ::ImgResizeLinearYInPlace<float>(colImg.data(), cols + 2, m + 1, rc, m);
                    okr = VOQ::ImgResizeLinearXInPlace<float>(rowImg.data(), m + 1, cols + 2, rr, m);
                    break;
                default:
                    okc = VOQ::ImgResizeCubicYInPlace<float>(colImg.data(), cols + 2, m + 1, rc, m,
                                                             VOQ::BSplineBasis);
                    okr = VOQ::ImgResizeCubicXInPlace<float>(rowImg.data(), m + 1, cols + 2, rr, m,
                                                             VOQ::BSplineBasis);
                    break;
                }
                ASSERT_TRUE(okc && okr) << kind;
                // Comparing whole buffers, border included, also checks that neither pass touches
                // pixels outside its region.
                for (int i = 0; i < m + 1; ++i)
                    for (int c = 0; c < cols + 2; ++c)
                        EXPECT_EQ(colImg.at(c, i), rowImg.at(i, c))
                            << kind << ": " << n << " -> " << m << " at " << c << "," << i;
                EXPECT_TRUE(colImg.GuardsIntact() && rowImg.GuardsIntact());
            }
        }
    }
}

// Means of equal samples and outputs that land on a sample are whole numbers,
// even where the double arithmetic comes out an ulp short of them: a uniform
// integer image stays uniform in every pass, and the last output of a growing
// row is the last sample.
TEST(ImgResizePass, WholeResultsAreNotTruncatedAway)
{
    // Sizes at which the sums fall just short: 5 -> 3 and 7 -> 3 (box), 2 -> 12
    // and 2 -> 18 (linear), 4 x 4 -> 3 x 3 and 6 x 6 -> 5 x 5 (area).
    for (int c : {1, 3, 255}) {
        // {6, 5} shrinks by a box; {2, 50} is one more growing case besides those named above.
        for (auto [n, m] : {std::pair{5, 3}, {7, 3}, {6, 5}, {2, 12}, {2, 18}, {2, 50}}) {
            const std::vector<unsigned char> row(static_cast<size_t>(n), static_cast<unsigned char>(c));
            EXPECT_EQ((LinearRow<unsigned char, unsigned char>(row, m)),
                      std::vector<unsigned char>(static_cast<size_t>(m), static_cast<unsigned char>(c)))
                << c << ": " << n << " -> " << m;
            // The buffer is as wide as the larger size, so both shrinking and growing fit in
            // place. The whole buffer, including the part past the region, must still hold c.
            GuardedImage<unsigned char> img(std::max(n, m), 2, static_cast<unsigned char>(c));
            ASSERT_TRUE(VOQ::ImgResizeLinearXInPlace<unsigned char>(img.data(), std::max(n, m), 2,
                                                                    CRect<int>(0, 0, n, 2), m));
            EXPECT_EQ(img.pixels(),
                      std::vector<unsigned char>(img.pixels().size(), static_cast<unsigned char>(c)))
                << c << ": in place " << n << " -> " << m;
        }
        for (auto [n, m] : {std::pair{4, 3}, {6, 5}}) {
            // Negative values: a mean that came out a little above -c would truncate toward zero
            // and lose a whole unit.
            const std::vector<int> src(static_cast<size_t>(n) * n, -c);
            GuardedImage<int> dst(m, m, 0);
            ASSERT_TRUE((VOQ::ImgResizeAreaXY<int, int>(src.data(), n, n, CRect<int>(0, 0, n, n), dst.data(),
                                                        m, m, CRect<int>(0, 0, m, m))));
            EXPECT_EQ(dst.pixels(), std::vector<int>(static_cast<size_t>(m) * m, -c))
                << c << ": area " << n << " -> " << m;
        }
    }
    // Growing 2 to 50 puts the last output exactly on the last sample, 200.
    EXPECT_EQ((LinearRow<unsigned char, unsigned char>({0, 200}, 50)).back(), 200);
    // Results that are not whole keep their truncation.
    EXPECT_EQ((LinearRow<unsigned char, unsigned char>({10, 20, 40}, 2)),
              (std::vector<unsigned char>{13, 33}));
}
