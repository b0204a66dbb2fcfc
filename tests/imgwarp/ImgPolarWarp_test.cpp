#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/imgwarp/ImgPolarWarp.h"

using VOQ::CPt2D;
using VOQ::CRect;

namespace {

const double kPi = std::acos(-1.0);

struct Img {
    int w, h;
    std::vector<float> px;
    Img(int w_, int h_, float v) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, v) {}
    float& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    CRect<int> all() const { return CRect<int>(0, 0, w, h); }
};

// Source whose pixel value is its column (or row) index.
Img ColumnRamp(int w, int h)
{
    Img s(w, h, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.at(x, y) = float(x);
    return s;
}

} // namespace

// Every written pixel lies in the sector, every pixel well inside it is
// written, and a full circle comes from an angle of 0 as from 2 pi.
TEST(ImgFan, WritesExactlyTheSector)
{
    Img src(9, 7, 5.0f);
    const int W = 40, H = 30;
    const double r0 = 6, r1 = 25;
    for (bool smooth : {false, true})
        for (double angle : {1.2, 2.5 * kPi / 2}) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << " smooth " << smooth);
            Img dst(W, H, -1.0f);
            VOQ::ImgFan(src.px.data(), src.w, src.h, src.all(), dst.px.data(), W, H, dst.all(), angle, r0, r1,
                        smooth);
            const CPt2D<double> apex((W - 1) / 2.0, int(H - r1));
            const double a = std::fmod(angle, 2 * kPi);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const double rho = std::hypot(x - apex.x, y - apex.y);
                    const double phi = std::atan2(x - apex.x, y - apex.y); // 0 straight down
                    const bool inside =
                        rho >= r0 - 1e-9 && rho <= r1 + 1e-9 && std::fabs(phi) <= a / 2 + 1e-9;
                    const bool deep = rho > r0 + 1 && rho < r1 - 1 && std::fabs(phi) < a / 2 - 0.1;
                    const float v = dst.at(x, y);
                    if (!inside) { ASSERT_EQ(v, -1.0f) << x << ", " << y; }
                    if (deep) { ASSERT_NEAR(v, 5.0f, 1e-5) << x << ", " << y; }
                }
        }

    Img a(W, H, -1.0f), b(W, H, -1.0f);
    VOQ::ImgFan(src.px.data(), src.w, src.h, src.all(), a.px.data(), W, H, a.all(), 0.0, 0.0, 0.5, false);
    VOQ::ImgFan(src.px.data(), src.w, src.h, src.all(), b.px.data(), W, H, b.all(), 2 * kPi, -3.0, 1.0,
                false);
    EXPECT_EQ(a.px, b.px);
}

// Source columns run across the fan from its left edge: on the axis the
// middle column shows, left of it the lower columns; rows run along the
// radius from the inner to the outer arc.
TEST(ImgFan, ColumnsAcrossRowsAlong)
{
    Img src = ColumnRamp(11, 5);
    const int W = 41, H = 21;
    Img dst(W, H, -1.0f);
    VOQ::ImgFan(src.px.data(), src.w, src.h, src.all(), dst.px.data(), W, H, dst.all(), kPi / 2, 0.0, 20.0,
                false);
    // Apex at (20, 1): the axis runs down column 20.
    EXPECT_EQ(dst.at(20, 15), 5.0f);
    EXPECT_LT(dst.at(15, 15), 5.0f);
    EXPECT_GT(dst.at(25, 15), 5.0f);

    // At the apex (20, 1) the smoothed footprint spans the whole source
    // width: the mean of row 0, where the nearest sample is its middle.
    Img sq(11, 5, 0.0f);
    for (int x = 0; x < 11; ++x) sq.at(x, 0) = float(x * x);
    Img near(W, H, -1.0f), smooth(W, H, -1.0f);
    VOQ::ImgFan(sq.px.data(), 11, 5, sq.all(), near.px.data(), W, H, near.all(), kPi / 2, 0.0, 20.0, false);
    VOQ::ImgFan(sq.px.data(), 11, 5, sq.all(), smooth.px.data(), W, H, smooth.all(), kPi / 2, 0.0, 20.0,
                true);
    EXPECT_EQ(near.at(20, 1), 25.0f);
    EXPECT_EQ(smooth.at(20, 1), 35.0f);

    Img rows(3, 11, 0.0f);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 3; ++x) rows.at(x, y) = float(y);
    Img d2(W, H, -1.0f);
    VOQ::ImgFan(rows.px.data(), 3, 11, rows.all(), d2.px.data(), W, H, d2.all(), kPi / 2, 0.0, 20.0, true);
    // Radius 10 below the apex is halfway along the radius.
    EXPECT_NEAR(d2.at(20, 11), 5.0f, 1e-4);
}

// With the apex on the middle row the first destination row is the apex and
// the radius grows downward along the centre column.
TEST(ImgUnfan, SamplesRadiiFromTheApex)
{
    Img src(21, 21, 0.0f);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) src.at(x, y) = float(y);
    const int W = 8, H = 11;
    for (bool bilinear : {false, true}) {
        Img dst(W, H, -1.0f);
        VOQ::ImgUnfan(src.px.data(), 21, 21, src.all(), dst.px.data(), W, H, dst.all(), CPt2D<double>(10, 10),
                      kPi / 2, bilinear);
        // Column W / 2 looks straight down the axis; radius 0 .. 10.
        for (int r = 0; r < H - 1; ++r)
            EXPECT_NEAR(dst.at(W / 2, r), 10.0f + r, 1e-4) << r << " bilinear " << bilinear;
    }

    // A destination of one row or one column is left alone.
    for (auto [W1, H1] : {std::pair{1, 5}, {5, 1}}) {
        Img dst(W1, H1, -1.0f);
        VOQ::ImgUnfan(src.px.data(), 21, 21, src.all(), dst.px.data(), W1, H1, dst.all(),
                      CPt2D<double>(10, 0), 1.0, false);
        EXPECT_EQ(dst.px, std::vector<float>(W1 * H1, -1.0f));
    }
}

TEST(ImgRadial, ZeroCoefficientIsAProportionalResampling)
{
    Img src(9, 7, 0.0f);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) src.at(x, y) = float(x * x + 3 * y);
    // Same size: an exact copy whatever the centre.
    Img same(9, 7, -1.0f);
    VOQ::ImgRadial(src.px.data(), 9, 7, src.all(), same.px.data(), 9, 7, same.all(), CPt2D<double>(2.5, 4.25),
                   0.0);
    EXPECT_EQ(same.px, src.px);

    // A smaller destination: the centre (4, 3) lands on (2, 1.5) and the
    // rest follows at the same scale, so (x, y) shows (x + 2, y + 1.5).
    Img half(5, 4, -1.0f);
    VOQ::ImgRadial(src.px.data(), 9, 7, src.all(), half.px.data(), 5, 4, half.all(), CPt2D<double>(4, 3),
                   0.0);
    EXPECT_FLOAT_EQ(half.at(0, 0), (src.at(2, 1) + src.at(2, 2)) / 2);
    EXPECT_FLOAT_EQ(half.at(4, 3), (src.at(6, 4) + src.at(6, 5)) / 2);

    // A one-row or one-column source writes nothing.
    for (auto [W1, H1] : {std::pair{1, 5}, {5, 1}}) {
        Img s(W1, H1, 3.0f), dst(6, 6, -1.0f);
        VOQ::ImgRadial(s.px.data(), W1, H1, s.all(), dst.px.data(), 6, 6, dst.all(), CPt2D<double>(0, 0),
                       0.1);
        EXPECT_EQ(dst.px, std::vector<float>(36, -1.0f));
    }
    // A one-row destination is written in full.
    Img row(6, 1, -1.0f);
    VOQ::ImgRadial(src.px.data(), 9, 7, src.all(), row.px.data(), 6, 1, row.all(), CPt2D<double>(4, 3), 0.0);
    for (float v : row.px) EXPECT_GE(v, 0.0f);
}

// A destination point at radius rd shows the source at the radius rs with
// rd = rs (1 + k (rs / Rs)^2); points mapped outside the source become 0.
TEST(ImgRadial, DistortsRadii)
{
    const int S = 41;
    Img src(S, S, 0.0f);
    const CPt2D<double> c(20, 20);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) src.at(x, y) = float(std::hypot(x - c.x, y - c.y));
    const double Rs = std::hypot(20.0, 20.0);
    for (double k : {0.3, -0.2}) {
        Img dst(S, S, -1.0f);
        VOQ::ImgRadial(src.px.data(), S, S, src.all(), dst.px.data(), S, S, dst.all(), c, k);
        for (int rd : {0, 5, 12, 17}) {
            // Solve rs + k rs^3 / Rs^2 = rd by bisection.
            double lo = 0, hi = 40;
            for (int it = 0; it < 100; ++it) {
                const double mid = (lo + hi) / 2;
                (mid + k * mid * mid * mid / (Rs * Rs) < rd ? lo : hi) = mid;
            }
            EXPECT_NEAR(dst.at(20 + rd, 20), lo, 0.05) << "k " << k << " rd " << rd;
        }
        for (float v : dst.px) ASSERT_GE(v, 0.0f); // every pixel written
    }
    // Strong barrel distortion pulls far corners from outside the source: 0.
    Img dst(S, S, -1.0f);
    VOQ::ImgRadial(src.px.data(), S, S, src.all(), dst.px.data(), S, S, dst.all(), c, -0.6);
    EXPECT_EQ(dst.at(0, 0), 0.0f);

    // A centre that is not a number maps nowhere: every pixel becomes 0.
    const double nan = std::nan("");
    for (CPt2D<double> bad : {CPt2D<double>(nan, 20), CPt2D<double>(20, nan)}) {
        Img out(S, S, -1.0f);
        VOQ::ImgRadial(src.px.data(), S, S, src.all(), out.px.data(), S, S, out.all(), bad, 0.3);
        EXPECT_EQ(out.px, std::vector<float>(S * S, 0.0f));
    }
}

TEST(ImgFlattenVase, RowsShrinkByTheProfile)
{
    Img src(8, 5, 0.0f);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) src.at(x, y) = float(10 * y + x);

    // A constant profile copies every row.
    const double flat[3] = {2, 2, 2};
    Img same(8, 5, -1.0f);
    VOQ::ImgFlattenVase(src.px.data(), 8, 5, src.all(), same.px.data(), 8, 5, same.all(), flat, 3, 1);
    EXPECT_EQ(same.px, src.px);

    // A straight profile from 1 to 0.5: the last row is halved about the
    // centre into columns 2 .. 5, the rest of it untouched.
    const double cone[2] = {1.0, 0.5};
    Img dst(8, 5, -1.0f);
    VOQ::ImgFlattenVase(src.px.data(), 8, 5, src.all(), dst.px.data(), 8, 5, dst.all(), cone, 2, 1);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(dst.at(x, 0), src.at(x, 0));
        if (x < 2 || x > 5)
            EXPECT_EQ(dst.at(x, 4), -1.0f) << x;
        else
            EXPECT_FLOAT_EQ(dst.at(x, 4), 40.0f + 2 * (x - 2) + 0.5f) << x;
    }

    // More strips than columns behave as one strip per column.
    Img many(8, 5, -1.0f), perColumn(8, 5, -1.0f);
    VOQ::ImgFlattenVase(src.px.data(), 8, 5, src.all(), many.px.data(), 8, 5, many.all(), cone, 2, 100);
    VOQ::ImgFlattenVase(src.px.data(), 8, 5, src.all(), perColumn.px.data(), 8, 5, perColumn.all(), cone, 2,
                        8);
    EXPECT_EQ(many.px, perColumn.px);
}

TEST(ImgFlattenVase, DegenerateProfilesAndRegionsWriteNothing)
{
    Img src(8, 5, 3.0f);
    const double two[2] = {1.0, 2.0}, zero[2] = {0.0, -1.0};
    struct Case {
        const char* what;
        double const* profile;
        int count;
        CRect<int> roi;
    } cases[] = {
        {"null profile", nullptr, 2, src.all()},    {"one value", two, 1, src.all()},
        {"no values", two, 0, src.all()},           {"one row", two, 2, CRect<int>(0, 2, 8, 3)},
        {"no positive radius", zero, 2, src.all()},
    };
    for (const Case& c : cases) {
        Img dst(8, 5, -1.0f);
        VOQ::ImgFlattenVase(src.px.data(), 8, 5, c.roi, dst.px.data(), 8, 5, dst.all(), c.profile, c.count,
                            2);
        EXPECT_EQ(dst.px, std::vector<float>(40, -1.0f)) << c.what;
    }
}

TEST(ImgFlattenSphere, GoresNarrowTowardThePole)
{
    Img src(10, 4, 7.0f);
    Img dst(10, 4, -1.0f);
    VOQ::ImgFlattenSphere(src.px.data(), 10, 4, src.all(), dst.px.data(), 10, 4, dst.all(), kPi / 2, 1);
    // Row 0: ratio sin(pi / 20) / sin(pi / 4) = 0.22, 2.2 of 10 columns
    // centred: columns 4 and 5.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(dst.at(x, 0), (x == 4 || x == 5) ? 7.0f : -1.0f) << x;
    // The last row is nearly full width.
    EXPECT_EQ(dst.at(1, 3), 7.0f);

    Img none(10, 4, -1.0f);
    VOQ::ImgFlattenSphere(src.px.data(), 10, 4, src.all(), none.px.data(), 10, 4, none.all(), 0.0, 3);
    EXPECT_EQ(none.px, std::vector<float>(40, -1.0f));
}
