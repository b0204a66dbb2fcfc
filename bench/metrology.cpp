// Projective geometry and calibration: CalcHomography and
// CalcFundamentalMat<double, double> on 500 noisy pairs, CStereo::CalcPt3DMap
// on a 640 x 480 map, and CCaliMV::Calibrate on 10 views of a 9 x 6 grid with
// 0.1-pixel noise (accuracy only). With OpenCV's calib3d found,
// cv::findHomography (method 0), cv::findFundamentalMat (FM_8POINT),
// cv::triangulatePoints and cv::calibrateCamera (distortion fixed at 0) run
// on the same data; the errors of both are printed.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

#include "voq/foundation/Numerics.h"
#include "voq/metrology/CaliMV.h"
#include "voq/metrology/Projective.h"
#include "voq/metrology/Stereo.h"

#if VOQ_HAVE_OPENCV_CALIB3D
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#endif

namespace {

using P2 = VOQ::CPt2D<double>;
using P3 = VOQ::CPt3D<double>;

// Builds the 3 x 4 row-major projection P = K [R | t], with R = Rx(ax) Ry(ay), focal length f on
// both axes, no skew and the principal point at (320, 240), the centre of the 640 x 480 images
// used below; P must have room for 12 doubles.
void MakeCamera(double f, double ax, double ay, double tx, double ty, double tz, double* P)
{
    const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const double Rx[9] = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
    const double Ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    double R[9];
    // R is Rx times Ry, so a point is turned about y first and then about x.
    VOQ::MatProduct<double>(Rx, 3, 3, Ry, 3, R);
    // Rt is [R | t] row by row: the translation sits in the fourth column of each row.
    const double Rt[12] = {R[0], R[1], R[2], tx, R[3], R[4], R[5], ty, R[6], R[7], R[8], tz};
    const double K[9] = {f, 0, 320, 0, f, 240, 0, 0, 1};
    // The 3 x 3 K times the 3 x 4 Rt fills the 12 entries of P.
    VOQ::MatProduct<double>(K, 3, 3, Rt, 4, P);
}

// Pinhole projection: the first two rows of P give homogeneous image coordinates, which are
// divided by the third. With f = 800, no rotation and t = (0, 0, 6), the origin gives d = 6 and x
// = 320 * 6 / 6 = 320, the principal point.
P2 Project(const double* P, const P3& X)
{
    const double d = P[8] * X.x + P[9] * X.y + P[10] * X.z + P[11];
    return P2((P[0] * X.x + P[1] * X.y + P[2] * X.z + P[3]) / d,
              (P[4] * X.x + P[5] * X.y + P[6] * X.z + P[7]) / d);
}

// Index i of a and b is one correspondence, so both lists always have the same length.
struct Pairs {
    std::vector<P2> a, b; // homography: b = G(a) + noise; two views: a, b
};

const Pairs& HomographyPairs()
{
    // Built once on first use; the fixed seed gives every run the same 500 pairs.
    static const Pairs p = [] {
        Pairs r;
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> ux(0, 640), uy(0, 480);
        std::normal_distribution<double> n(0, 0.5);
        // G is a row-major 3 x 3 map with G[8] = 1 and a small projective row, so w stays near 1:
        // at s = (640, 480), w = 0.128 - 0.048 + 1 = 1.08.
        const double G[9] = {1.1, 0.05, 12, -0.03, 0.95, -8, 0.0002, -0.0001, 1};
        for (int i = 0; i < 500; ++i) {
            const P2 s(ux(gen), uy(gen));
            const double w = G[6] * s.x + G[7] * s.y + G[8];
            r.a.push_back(s);
            // Only b gets noise, sigma 0.5 per coordinate, so the true G leaves a mean distance of
            // about 0.5 * 1.25 = 0.63 px.
            r.b.emplace_back((G[0] * s.x + G[1] * s.y + G[2]) / w + n(gen),
                             (G[3] * s.x + G[4] * s.y + G[5]) / w + n(gen));
        }
        return r;
    }();
    return p;
}

struct TwoViews {
    double Pa[12], Pb[12];
    std::vector<P2> a, b;
};

// Two cached sets, picked by n: more than 1000 points use slot 1, otherwise slot 0. So 640 * 480 =
// 307200 goes to slot 1 and 500 to slot 0.
const TwoViews& StereoPairs(int n, double noise)
{
    static TwoViews v[2];
    TwoViews& r = v[n > 1000 ? 1 : 0];
    // A slot is filled only on its first call; later calls return it and ignore n and noise.
    if (!r.a.empty()) return r;
    // The translations differ by 1.2 in x and the y rotations have opposite signs, so the two
    // views see the cube from either side.
    MakeCamera(800, 0.02, 0.15, -0.6, 0.05, 6, r.Pa);
    MakeCamera(800, -0.03, -0.15, 0.6, 0.0, 6, r.Pb);
    std::mt19937 gen(11);
    // Points fill the cube [-1.5, 1.5]^3. A rotated point moves the depth by at most 1.5 *
    // sqrt(3), about 2.6, so with tz = 6 the depth d in Project stays above 3.4.
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    std::normal_distribution<double> e(0, noise);
    for (int i = 0; i < n; ++i) {
        const P3 X(u(gen), u(gen), u(gen));
        const P2 p = Project(r.Pa, X), q = Project(r.Pb, X);
        r.a.emplace_back(p.x + e(gen), p.y + e(gen));
        r.b.emplace_back(q.x + e(gen), q.y + e(gen));
    }
    return r;
}

// Maps each a through the row-major H and averages the pixel distance to its b, so H is judged as
// a map from a to b.
double MeanReprojection(const double* H, const Pairs& p)
{
    double s = 0;
    for (size_t i = 0; i < p.a.size(); ++i) {
        const P2& q = p.a[i];
        const double w = H[6] * q.x + H[7] * q.y + H[8];
        s += std::hypot((H[0] * q.x + H[1] * q.y + H[2]) / w - p.b[i].x,
                        (H[3] * q.x + H[4] * q.y + H[5]) / w - p.b[i].y);
    }
    return s / p.a.size();
}

// Mean distance of x from the line F y (x on the left).
double MeanEpipolar(const double* F, const std::vector<P2>& x, const std::vector<P2>& y)
{
    // For each pair the line l = F y is formed, and |l . (x, 1)| / hypot(l0, l1) is the distance
    // of x from it. For example, l = (0, 1, -240) is the line y = 240, and x = (100, 243) lies 3
    // px from it.
    double s = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double l0 = F[0] * y[i].x + F[1] * y[i].y + F[2], l1 = F[3] * y[i].x + F[4] * y[i].y + F[5],
                     l2 = F[6] * y[i].x + F[7] * y[i].y + F[8];
        s += std::fabs(l0 * x[i].x + l1 * x[i].y + l2) / std::hypot(l0, l1);
    }
    return s / x.size();
}

#if VOQ_HAVE_OPENCV_CALIB3D
std::vector<cv::Point2d> ToCv(const std::vector<P2>& v)
{
    std::vector<cv::Point2d> r;
    for (const P2& p : v) r.emplace_back(p.x, p.y);
    return r;
}
#endif

} // namespace

static void BM_CalcHomography(benchmark::State& state)
{
    const Pairs& p = HomographyPairs();
    double H[9];
    for (auto _ : state) {
        // b is passed first and a second, while the counter measures H as the map from a to b.
        VOQ::CalcHomography<double, double>(p.b.data(), p.a.data(), 500, H);
        benchmark::DoNotOptimize(H);
    }
    // Measured on the H of the last timed run.
    state.counters["reproj_px"] = MeanReprojection(H, p);
}
BENCHMARK(BM_CalcHomography)->Unit(benchmark::kMicrosecond);

static void BM_CalcFundamentalMat(benchmark::State& state)
{
    const TwoViews& v = StereoPairs(500, 0.5);
    double F[9];
    for (auto _ : state) {
        VOQ::CalcFundamentalMat<double, double>(v.a.data(), v.b.data(), 500, F);
        benchmark::DoNotOptimize(F);
    }
    // Measured with a on the left, as the distance of a from F b.
    state.counters["epipolar_px"] = MeanEpipolar(F, v.a, v.b);
}
BENCHMARK(BM_CalcFundamentalMat)->Unit(benchmark::kMicrosecond);

static void BM_CalcPt3DMap(benchmark::State& state)
{
    // Slot 1: one pair per pixel of a 640 x 480 map, with noise 0.2.
    const TwoViews& v = StereoPairs(640 * 480, 0.2);
    VOQ::CStereo st;
    st.SetImageSize(640, 480);
    VOQ::SCameraInfo c0, c1;
    // dCamMat takes the 12 row-major entries of the 3 x 4 projection matrix.
    for (int k = 0; k < 12; ++k) {
        c0.dCamMat[k] = v.Pa[k];
        c1.dCamMat[k] = v.Pb[k];
    }
    st.SetCameraInfo(0, c0);
    st.SetCameraInfo(1, c1);
    std::vector<P3> out(v.a.size());
    for (auto _ : state) {
        st.CalcPt3DMap(v.a.data(), v.b.data(), out.data(), 640, 480);
        benchmark::DoNotOptimize(out.data());
    }
}
// A fixed count of three runs, since each run triangulates 307200 pairs.
BENCHMARK(BM_CalcPt3DMap)->Unit(benchmark::kMillisecond)->Iterations(3);

#if VOQ_HAVE_OPENCV_CALIB3D
static void BM_CvFindHomography(benchmark::State& state)
{
    const Pairs& p = HomographyPairs();
    // Converted once, outside the timed loop.
    const std::vector<cv::Point2d> a = ToCv(p.a), b = ToCv(p.b);
    cv::Mat H;
    for (auto _ : state) {
        // Method 0 fits with all points and no robust rejection, like CalcHomography here.
        H = cv::findHomography(a, b, 0);
        benchmark::DoNotOptimize(H.data);
    }
    state.counters["reproj_px"] = MeanReprojection(H.ptr<double>(), p);
}
BENCHMARK(BM_CvFindHomography)->Unit(benchmark::kMicrosecond);

static void BM_CvFindFundamentalMat(benchmark::State& state)
{
    const TwoViews& v = StereoPairs(500, 0.5);
    const std::vector<cv::Point2d> a = ToCv(v.a), b = ToCv(v.b);
    cv::Mat F;
    for (auto _ : state) {
        F = cv::findFundamentalMat(a, b, cv::FM_8POINT);
        benchmark::DoNotOptimize(F.data);
    }
    // OpenCV's convention: b^T F a = 0, so b is on the left.
    state.counters["epipolar_px"] = MeanEpipolar(F.ptr<double>(), v.b, v.a);
}
BENCHMARK(BM_CvFindFundamentalMat)->Unit(benchmark::kMicrosecond);

static void BM_CvTriangulatePoints(benchmark::State& state)
{
    const TwoViews& v = StereoPairs(640 * 480, 0.2);
    // The matrices wrap Pa and Pb without copying, and the const_cast is needed only because the
    // cv::Mat constructor takes a non-const pointer.
    const cv::Mat P1(3, 4, CV_64F, const_cast<double*>(v.Pa)), P2m(3, 4, CV_64F, const_cast<double*>(v.Pb));
    // triangulatePoints takes 2 x N arrays, with x in row 0 and y in row 1.
    cv::Mat a(2, static_cast<int>(v.a.size()), CV_64F), b(2, static_cast<int>(v.b.size()), CV_64F);
    for (int i = 0; i < a.cols; ++i) {
        a.at<double>(0, i) = v.a[i].x;
        a.at<double>(1, i) = v.a[i].y;
        b.at<double>(0, i) = v.b[i].x;
        b.at<double>(1, i) = v.b[i].y;
    }
    cv::Mat out;
    for (auto _ : state) {
        cv::triangulatePoints(P1, P2m, a, b, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_CvTriangulatePoints)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

// Accuracy of the plane-based calibration (no speed goal): printed once.
static void BM_CaliMV_Accuracy(benchmark::State& state)
{
    // A 9 x 6 planar grid with a 25-unit pitch, stored row by row.
    std::vector<P2> world;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 9; ++j) world.emplace_back(25.0 * j, 25.0 * i);
    std::mt19937 gen(5);
    std::normal_distribution<double> n(0, 0.1);
    std::uniform_real_distribution<double> ang(-0.4, 0.4), off(-20, 20);
    std::vector<std::vector<P2>> images;
    for (int v = 0; v < 10; ++v) {
        double P[12];
        // With no rotation, tx near -100 and ty near -60 put the grid centre (100, 62.5) near the
        // optical axis, and tz lies between 450 and 650.
        MakeCamera(800, ang(gen), ang(gen), -100 + off(gen), -60 + off(gen), 550 + 5 * off(gen), P);
        std::vector<P2> img;
        for (const P2& w : world) {
            // The grid lies in the plane z = 0.
            const P2 p = Project(P, P3(w.x, w.y, 0));
            img.emplace_back(p.x + n(gen), p.y + n(gen));
        }
        images.push_back(img);
    }
    VOQ::CCaliMV cal;
    for (auto _ : state) {
        // Cleared on each run so the views of earlier runs don't pile up.
        cal.Clear();
        cal.SetWorldPoints(world.data(), 9, 6);
        for (const auto& img : images) cal.AddImagePoints(img.data(), 9, 6);
        std::ostringstream sink;
        // Calibrate's console output goes to a discarded stream and std::cout is restored right
        // after.
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        cal.Calibrate(640, 480);
        std::cout.rdbuf(old);
    }
    double mean = 0;
    // With an empty vdErrMean the loop adds nothing and the mean stays 0.
    for (double e : cal.vdErrMean) mean += e / cal.vdErrMean.size();
    std::printf(
        "CCaliMV (truth fx = fy = 800, u0 = 320, v0 = 240): fx %.3f fy %.3f skew %.4f u0 %.3f v0 %.3f, mean "
        "homography error %.4f px\n",
        cal.dK[0], cal.dK[4], cal.dK[1], cal.dK[2], cal.dK[5], mean);
#if VOQ_HAVE_OPENCV_CALIB3D
    std::vector<std::vector<cv::Point3f>> obj(images.size());
    std::vector<std::vector<cv::Point2f>> pts(images.size());
    for (size_t v = 0; v < images.size(); ++v)
        for (size_t i = 0; i < world.size(); ++i) {
            obj[v].emplace_back(float(world[i].x), float(world[i].y), 0.0f);
            pts[v].emplace_back(float(images[v][i].x), float(images[v][i].y));
        }
    cv::Mat K, dist, rv, tv;
    // With dist left empty the coefficients start at zero, and these flags keep them there, so
    // only the camera matrix is fitted, as the noise-only data needs.
    const int flags = cv::CALIB_ZERO_TANGENT_DIST | cv::CALIB_FIX_K1 | cv::CALIB_FIX_K2 | cv::CALIB_FIX_K3 |
                      cv::CALIB_FIX_K4 | cv::CALIB_FIX_K5 | cv::CALIB_FIX_K6;
    // The result is an RMS reprojection error, not the mean homography error printed for CCaliMV.
    const double rms = cv::calibrateCamera(obj, pts, cv::Size(640, 480), K, dist, rv, tv, flags);
    std::printf(
        "cv::calibrateCamera:                             fx %.3f fy %.3f skew %.4f u0 %.3f v0 %.3f, rms "
        "reprojection %.4f px\n",
        K.at<double>(0, 0), K.at<double>(1, 1), K.at<double>(0, 1), K.at<double>(0, 2), K.at<double>(1, 2),
        rms);
#endif
}
BENCHMARK(BM_CaliMV_Accuracy)->Unit(benchmark::kMillisecond)->Iterations(1);
