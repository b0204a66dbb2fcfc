/*
 * Tests for two camera calibrations, both built on synthetic cameras from metrotest::MakeCamera.
 * CCaliPtoP fits a 3 x 4 camera matrix from world/image point pairs, and CCaliMV recovers
 * intrinsics and per-view cameras from several views of a planar grid. Image points come from
 * projecting known world points, so each recovered matrix can be compared with the one that
 * generated it. Text reports are caught from std::cout with CoutCapture and searched for expected
 * fragments. Several tests also check that refused input leaves stored points, matrices and output
 * untouched.
 */
#include <cfloat>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "MetrologyTestUtil.h"
#include "voq/metrology/CaliMV.h"
#include "voq/metrology/CaliPtoP.h"

using namespace VOQ;
using metrotest::CoutCapture;
using metrotest::MakeCamera;
using metrotest::Project;

namespace {

using P2 = CPt2D<double>;
using P3 = CPt3D<double>;

// A camera matrix is only fixed up to scale. The scale r is taken from the entry of want with the
// largest magnitude, got is divided by r, and each entry is compared with a tolerance relative to
// that largest entry. For example, got = 2 * want gives r = 2 and an exact match. That largest
// entry must not be zero.
void ExpectProportional(const double* got, const double* want, int n, double tol)
{
    int big = 0;
    for (int k = 1; k < n; ++k)
        if (std::fabs(want[k]) > std::fabs(want[big])) big = k;
    const double r = got[big] / want[big];
    for (int k = 0; k < n; ++k) EXPECT_NEAR(got[k] / r, want[k], tol * std::fabs(want[big])) << k;
}

// A 3 x 3 x 2 block of world points, not on one plane.
std::vector<P3> Block()
{
    // There are 18 points, with x fastest, then y, then z. This matches the 9 x 2 grid shape
    // passed to AddWorldPoints. The values are x in {-0.5, 0, 0.5}, y in {-0.4, 0, 0.4} and z in
    // {0, 0.6}.
    std::vector<P3> w;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) w.emplace_back(x * 0.5 - 0.5, y * 0.4 - 0.4, z * 0.6);
    return w;
}

} // namespace

TEST(CaliPtoP, ReproducesCameraAndReports)
{
    double P[12];
    MakeCamera(900, 310, 245, 0.2, -0.3, 0.1, -0.2, 4.0, P);
    const std::vector<P3> W = Block();
    std::vector<P2> I;
    for (const P3& X : W) I.push_back(Project(P, X));

    CCaliPtoP cal;
    // The grid shape 9 x 2 must cover exactly the 18 points. Image points must then be given with
    // the same shape.
    ASSERT_TRUE(cal.AddWorldPoints(W.data(), 9, 2));
    ASSERT_TRUE(cal.AddImagePoints(I.data(), 9, 2));
    std::string text;
    {
        CoutCapture cap;
        // The image size 640 x 480 is passed to Calibrate, and the report it prints is collected
        // inside this scope.
        ASSERT_TRUE(cal.Calibrate(640, 480));
        text = cap.Text();
    }
    ExpectProportional(cal.dCamMat, P, 12, 1e-7);
    EXPECT_NEAR(cal.dErrMean, 0.0, 1e-6);
    // The static point pointer used during the fit is expected to be reset to null once Calibrate
    // returns.
    EXPECT_EQ(CCaliPtoP::s_pptI, nullptr);
    // The principal point printed must be the 310, 245 given to MakeCamera. Matrix entries are
    // left-aligned in a 15-character field followed by a tab.
    for (const char* line :
         {"Extrinsic camera matrix:\n",
          "World X axis vanishing point in the image coordinate: ", "World Z axis vanishing point",
          "Camera center in the world coordinate: ", "Principal point in the image coordinate: 310, 245\n",
          "Principal ray vector in the world coordinate: ", "Camera internal matrix:\n900            \t",
          "Estimation error: "})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // A copy reports the same camera record.
    const CCaliPtoP copy(cal);
    // The camera record read from a copy must match the original field by field.
    SCameraInfo a, b;
    cal.GetCameraInfo(&a);
    copy.GetCameraInfo(&b);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(a.dCamMat[k], b.dCamMat[k]);
    EXPECT_EQ(a.dRadDist, b.dRadDist);
    EXPECT_EQ(a.ptRadCenter.x, b.ptRadCenter.x);
}

TEST(CaliPtoP, SixPairsEnoughFiveNot)
{
    double P[12];
    MakeCamera(700, 320, 240, -0.1, 0.25, 0.3, 0.1, 5.0, P);
    // These six points do not all lie on one plane. Each pair gives two equations, and six pairs
    // are the fewest that fix the 11 degrees of freedom of a scale-free 3 x 4 matrix.
    const std::vector<P3> W = {P3(0, 0, 0), P3(1, 0, 0),   P3(0, 1, 0),
                               P3(0, 0, 1), P3(1, 1, 0.5), P3(0.3, 1, 1)};
    std::vector<P2> I;
    for (const P3& X : W) I.push_back(Project(P, X));
    CCaliPtoP cal;
    // A 3 x 2 grid shape holds the 6 points.
    ASSERT_TRUE(cal.AddWorldPoints(W.data(), 3, 2));
    ASSERT_TRUE(cal.AddImagePoints(I.data(), 3, 2));
    ASSERT_TRUE(cal.CalcCamMat());
    ExpectProportional(cal.dCamMat, P, 12, 1e-6);
    EXPECT_NEAR(cal.dErrMean, 0, 1e-6);

    CCaliPtoP five;
    // The lists are filled directly, bypassing AddWorldPoints and AddImagePoints. Both scales are
    // set to 1 so that the zero checked afterwards must come from CalcCamMat.
    five.vptW.assign(W.begin(), W.begin() + 5);
    five.vptI.assign(I.begin(), I.begin() + 5);
    five.dScaleI = five.dScaleW = 1;
    EXPECT_FALSE(five.CalcCamMat());
    EXPECT_EQ(five.dScaleI, 0);
    CoutCapture cap;
    five.PrintInfo();
    // With the scale zeroed by the failed fit, PrintInfo prints nothing.
    EXPECT_EQ(cap.Text(), "");
}

TEST(CaliPtoP, RefusalsChangeNothing)
{
    const std::vector<P3> W = Block();
    std::vector<P2> I;
    // An affine image of the block, enough for the shape and spread checks below.
    for (const P3& X : W) I.emplace_back(X.x * 100 + X.z * 20, X.y * 100);
    CCaliPtoP cal;
    ASSERT_TRUE(cal.AddWorldPoints(W.data(), 9, 2));
    // A 6 x 3 grid also holds 18 points, but its shape differs from the stored 9 x 2, so it is
    // refused.
    EXPECT_FALSE(cal.AddImagePoints(I.data(), 6, 3)); // other grid size
    const std::vector<P3> flat(18, P3(1, 1, 1));
    // All points are identical, so they are refused, and the 18 world points stored earlier stay
    // as they were.
    EXPECT_FALSE(cal.AddWorldPoints(flat.data(), 9, 2)); // no spread
    EXPECT_EQ(cal.vptW.size(), 18u);
    EXPECT_TRUE(cal.vptI.empty());

    // Lists of different lengths: no report, nothing changed.
    ASSERT_TRUE(cal.AddWorldPoints(W.data(), 9, 2));
    // Adding the world points a second time appends them, giving 36 world points against 18 image
    // points. The sentinel 3 in dCamMat shows that neither call writes the matrix.
    ASSERT_TRUE(cal.AddImagePoints(I.data(), 9, 2));
    cal.dCamMat[0] = 3;
    CoutCapture cap;
    EXPECT_FALSE(cal.Calibrate(640, 480));
    EXPECT_FALSE(cal.CalcCamMat());
    EXPECT_EQ(cap.Text(), "");
    EXPECT_EQ(cal.dCamMat[0], 3);
}

TEST(CaliPtoP, ReportOfAnInfiniteVanishingPointAndUndividedK)
{
    CCaliPtoP cal;
    // P = [I | (0, 0, 5)]. The world X axis column (1, 0, 0) has a zero third entry, so its
    // vanishing point is reported as infinite. The Z axis column (0, 0, 1) maps to (0, 0). The
    // camera centre is -M^-1 * (0, 0, 5), printed as -0, -0, -5 because negating zero gives
    // negative zero.
    const double P[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5};
    for (int k = 0; k < 12; ++k) cal.dCamMat[k] = P[k];
    cal.dScaleI = cal.dScaleW = 1;
    CoutCapture cap;
    cal.PrintInfo();
    const std::string text = cap.Text();
    EXPECT_NE(text.find("World X axis vanishing point in the image coordinate: infinite.\n"),
              std::string::npos);
    EXPECT_NE(text.find("World Z axis vanishing point in the image coordinate: 0, 0\n"), std::string::npos);
    EXPECT_NE(text.find("Camera center in the world coordinate: -0, -0, -5\n"), std::string::npos);
}

namespace {

// Holds the planar world grid, the image of that grid in each view, and the true 3 x 4 camera of
// each view.
struct MVScene {
    std::vector<P2> world;
    std::vector<std::vector<P2>> images;
    std::vector<std::vector<double>> cams;
};

// The grid is 9 columns by 6 rows with a spacing of 30 on the z = 0 plane. Only five poses are
// defined, so views must be at most 5. Noise comes from a generator with fixed seed 3, so every
// run sees the same points.
MVScene MakeMVScene(int views, double noise)
{
    MVScene s;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 9; ++j) s.world.emplace_back(30.0 * j, 30.0 * i);
    const double poses[5][5] = {{0.3, 0.1, -120, -80, 600},
                                {-0.25, 0.3, -100, -70, 650},
                                {0.1, -0.35, -140, -60, 620},
                                {-0.3, -0.2, -110, -90, 700},
                                {0.2, 0.25, -130, -75, 580}};
    std::mt19937 gen(3);
    std::normal_distribution<double> n(0.0, noise);
    for (int v = 0; v < views; ++v) {
        std::vector<double> P(12);
        MakeCamera(800, 320, 240, poses[v][0], poses[v][1], poses[v][2], poses[v][3], poses[v][4], P.data());
        std::vector<P2> img;
        for (const P2& w : s.world) {
            P2 p = Project(P.data(), P3(w.x, w.y, 0));
            // Noise is added only when it is positive, so the exact scenes carry no random
            // offsets.
            if (noise > 0) p = P2(p.x + n(gen), p.y + n(gen));
            img.push_back(p);
        }
        s.images.push_back(img);
        s.cams.push_back(P);
    }
    return s;
}

} // namespace

TEST(CaliMV, ReproducesIntrinsicsAndCameras)
{
    const MVScene s = MakeMVScene(4, 0.0);
    CCaliMV cal;
    ASSERT_TRUE(cal.SetWorldPoints(s.world.data(), 9, 6));
    for (const auto& img : s.images) ASSERT_TRUE(cal.AddImagePoints(img.data(), 9, 6));
    std::string text;
    {
        CoutCapture cap;
        // Four noise-free views are expected to give K = [800 0 320; 0 800 240; 0 0 1] within
        // 1e-4.
        ASSERT_TRUE(cal.Calibrate(640, 480));
        text = cap.Text();
    }
    const double K[9] = {800, 0, 320, 0, 800, 240, 0, 0, 1};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(cal.dK[k], K[k], 1e-4) << k;
    EXPECT_NE(text.find("H 4 error: "), std::string::npos);
    EXPECT_NE(text.find("Intrinsic camera matrix: \n800            \t"), std::string::npos);
    EXPECT_EQ(CCaliMV::s_pptI, nullptr);
    for (int v = 0; v < 4; ++v) {
        SCameraInfo info;
        ASSERT_TRUE(cal.GetCameraInfo(v, &info));
        // The tolerance scales with the focal length of 800, because camera entries grow with it.
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(info.dCamMat[k], s.cams[v][k], 1e-4 * 800) << v << " " << k;
    }
    double P[12];
    // Only view indices 0..3 exist, so 4 and -1 are refused.
    EXPECT_FALSE(cal.GetCameraMat(4, P));
    EXPECT_FALSE(cal.GetCameraMat(-1, P));
}

TEST(CaliMV, TwoImagesAndBadSizes)
{
    const MVScene s = MakeMVScene(2, 0.0);
    CCaliMV cal;
    ASSERT_TRUE(cal.SetWorldPoints(s.world.data(), 9, 6));
    {
        CoutCapture cap;
        // With no views added, Calibrate fails without printing anything.
        EXPECT_FALSE(cal.Calibrate(640, 480)); // no images
        EXPECT_EQ(cap.Text(), "");
    }
    for (const auto& img : s.images) ASSERT_TRUE(cal.AddImagePoints(img.data(), 9, 6));
    // A 6 x 9 shape does not match the world grid's 9 x 6. Identical points are refused for both
    // image and world lists, so the world grid keeps its second point at x = 30.
    EXPECT_FALSE(cal.AddImagePoints(s.images[0].data(), 6, 9));
    const std::vector<P2> same(54, P2(1, 2));
    EXPECT_FALSE(cal.AddImagePoints(same.data(), 9, 6));
    EXPECT_FALSE(cal.SetWorldPoints(same.data(), 9, 6));
    EXPECT_EQ(cal.vvptI.size(), 2u);
    EXPECT_EQ(cal.vptW[1].x, 30);

    cal.dK[0] = 5;
    CoutCapture cap;
    // An image width of 0 is refused silently. With two views, the per-view homography errors are
    // still printed, but no intrinsic matrix is reported and the sentinel in dK stays.
    EXPECT_FALSE(cal.Calibrate(0, 480));
    EXPECT_EQ(cap.Text(), "");
    EXPECT_FALSE(cal.Calibrate(640, 480));
    const std::string text = cap.Text();
    EXPECT_NE(text.find("H 1 error: "), std::string::npos);
    EXPECT_NE(text.find("H 2 error: "), std::string::npos);
    EXPECT_EQ(text.find("Intrinsic"), std::string::npos);
    EXPECT_EQ(cal.dK[0], 5);
}

TEST(CaliMV, NegativeHomographyIsNegatedByGetCameraMat)
{
    CCaliMV cal;
    const double K[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) cal.dK[k] = K[k];
    const double H[9] = {-1, 0, 0, 0, -1, 0, 0, 0, -5};
    cal.vdH.assign(H, H + 9);
    double P[12];
    ASSERT_TRUE(cal.GetCameraMat(0, P));
    for (int k = 0; k < 9; ++k) EXPECT_EQ(cal.vdH[k], -H[k]);
    const double want[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5};
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(P[k], want[k], 1e-12) << k;

    // A singular K gives false.
    cal.dK[0] = 0;
    cal.dK[1] = 0;
    cal.dK[2] = 0;
    EXPECT_FALSE(cal.GetCameraMat(0, P));
}

TEST(CaliMV, NoisyGridsKeepFocalLengthsWithinOnePercent)
{
    const MVScene s = MakeMVScene(5, 0.1);
    CCaliMV cal;
    ASSERT_TRUE(cal.SetWorldPoints(s.world.data(), 9, 6));
    for (const auto& img : s.images) ASSERT_TRUE(cal.AddImagePoints(img.data(), 9, 6));
    CoutCapture cap;
    ASSERT_TRUE(cal.Calibrate(640, 480));
    // With 0.1-pixel noise on five views, both focal lengths stay within 8 of 800, and each view's
    // mean error stays under 0.3.
    EXPECT_NEAR(cal.dK[0], 800, 8);
    EXPECT_NEAR(cal.dK[4], 800, 8);
    for (double e : cal.vdErrMean) EXPECT_LT(e, 0.3);
}
