// Volume functions on synthetic data: ImgResize3D 512^3 -> 256^3 (mode 1)
// and 256^3 -> 512^3 (modes 0 to 4), the box mean (windows 5 and 31, bytes
// at 512^3 and long at 256^3) and variance, the iso-surface of a 256^3
// byte volume, voxelising a 1000 x 500 torus with the fill, and the flood
// fill outside a sphere shell. Few iterations each: run by hand.
// With OpenCV found, cv::resize and cv::blur run slice by slice on the same
// data for scale.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "BenchUtil.h"
#include "voq/volume/ImgFilling3D.h"
#include "voq/volume/ImgFltMean3D.h"
#include "voq/volume/ImgMaskMesh.h"
#include "voq/volume/ImgResize3D.h"
#include "voq/volume/IsoSurface.h"

#if VOQ_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if VOQ_HAVE_VTK
#include <vtkImageData.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkUnsignedCharArray.h>
#endif

namespace {

using VOQ::CCube;

// Fills an n^3 byte volume with x varying fastest, so index i equals (z*n + y)*n + x. The
// sine-cosine term spans -60 to 60 and the modulo term spans 0 to 22, so every value stays within
// 68 to 210 and fits a byte. For example, at x=1, y=z=0 the value is 128 + 60*sin(0.05) + 7 =
// 137.9987, which the cast truncates to 137.
std::vector<unsigned char> Blobs(int n)
{
    std::vector<unsigned char> v(static_cast<size_t>(n) * n * n);
    size_t i = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x, ++i)
                v[i] =
                    static_cast<unsigned char>(128 + 60 * std::sin(0.05 * x + 0.03 * z) * std::cos(0.04 * y) +
                                               ((x * 7 + y * 13 + z * 5) % 23));
    return v;
}

// The function-local statics build each volume once, on first use, and keep it for the rest of the
// run. Every benchmark then reads the same bytes, and the generation cost falls before the first
// timed loop. A request for 256 gets the 256^3 volume; any other n gets the 512^3 one, which is
// built only when first asked for.
const std::vector<unsigned char>& Vol(int n)
{
    static std::vector<unsigned char> v256 = Blobs(256);
    if (n == 256) return v256;
    static std::vector<unsigned char> v512 = Blobs(512);
    return v512;
}

} // namespace

// The three arguments are the source side, the target side and the mode, which is passed through
// unchanged. Both cubes run from the origin to the full side, the same extent as their buffers.
static void BM_ImgResize3D(benchmark::State& state)
{
    const int from = static_cast<int>(state.range(0)), to = static_cast<int>(state.range(1));
    const int mode = static_cast<int>(state.range(2));
    const std::vector<unsigned char>& src = Vol(from);
    // The target is allocated once, before the loop, so the timed region covers only the resize.
    // It holds 16,777,216 bytes for 256^3 and 134,217,728 bytes for 512^3.
    std::vector<unsigned char> dst(static_cast<size_t>(to) * to * to);
    for (auto _ : state) {
        VOQ::ImgResize3D(src.data(), from, from, from, CCube<int>(0, 0, 0, from, from, from), dst.data(), to,
                         to, to, CCube<int>(0, 0, 0, to, to, to), mode);
        // Nothing reads dst afterwards, so this keeps the compiler from treating the writes to it
        // as dead.
        benchmark::ClobberMemory();
    }
}
// One down-scale with mode 1 and five up-scales with modes 0 to 4. Each case runs one iteration,
// since an up-scale writes 134 million voxels.
BENCHMARK(BM_ImgResize3D)
    ->Args({512, 256, 1})
    ->Args({256, 512, 0})
    ->Args({256, 512, 1})
    ->Args({256, 512, 2})
    ->Args({256, 512, 3})
    ->Args({256, 512, 4})
    ->ArgNames({"from", "to", "mode"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The window from range(0) is used on all three axes. Source and target share one full-volume
// cube, so the output has the input's layout.
static void BM_ImgFltMean3D(benchmark::State& state)
{
    const int win = static_cast<int>(state.range(0));
    const std::vector<unsigned char>& src = Vol(512);
    std::vector<unsigned char> dst(src.size());
    const CCube<int> all(0, 0, 0, 512, 512, 512);
    for (auto _ : state) {
        VOQ::ImgFltMean3D<unsigned char>(src.data(), 512, 512, 512, all, dst.data(), 512, 512, 512, all, win,
                                         win, win);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImgFltMean3D)->Arg(5)->Arg(31)->ArgName("window")->Iterations(1)->Unit(benchmark::kMillisecond);

// The 256^3 bytes are widened into longs before the loop, so the timed code runs the long
// instantiation on the same values. Where long is 8 bytes, src and dst each take 128 MiB.
static void BM_ImgFltMean3DLong(benchmark::State& state)
{
    const int win = static_cast<int>(state.range(0));
    const std::vector<unsigned char>& b = Vol(256);
    std::vector<long> src(b.begin(), b.end()), dst(src.size());
    const CCube<int> all(0, 0, 0, 256, 256, 256);
    for (auto _ : state) {
        VOQ::ImgFltMean3D<long>(src.data(), 256, 256, 256, all, dst.data(), 256, 256, 256, all, win, win,
                                win);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImgFltMean3DLong)
    ->Arg(5)
    ->Arg(31)
    ->ArgName("window")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Both template types are given explicitly: bytes are read in and unsigned shorts are written out.
static void BM_ImgFltVariance3D(benchmark::State& state)
{
    const int win = static_cast<int>(state.range(0));
    const std::vector<unsigned char>& src = Vol(512);
    std::vector<unsigned short> dst(src.size());
    const CCube<int> all(0, 0, 0, 512, 512, 512);
    for (auto _ : state) {
        VOQ::ImgFltVariance3D<unsigned char, unsigned short>(src.data(), 512, 512, 512, all, dst.data(), 512,
                                                             512, 512, all, win, win, win);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImgFltVariance3D)
    ->Arg(5)
    ->Arg(31)
    ->ArgName("window")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A smooth field: the noisy volume of the other benchmarks would put a
// surface through nearly every cube.
static const std::vector<unsigned char>& IsoField()
{
    // The lambda runs once, the first time IsoField is called. Values lie in 28 to 228, and the
    // level 140 used below falls inside that range. The whole x=0 plane is 128, because sin(0) is
    // 0.
    static std::vector<unsigned char> src = [] {
        std::vector<unsigned char> v(static_cast<size_t>(256) * 256 * 256);
        size_t i = 0;
        for (int z = 0; z < 256; ++z)
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x, ++i)
                    v[i] = static_cast<unsigned char>(128 + 100 * std::sin(0.05 * x) * std::cos(0.04 * y) *
                                                                std::sin(0.03 * z + 1));
        return v;
    }();
    return src;
}

// soup is reused across iterations and left as the single run produced it, and the counters below
// read it.
static void BM_ImgIsoSurface(benchmark::State& state)
{
    const std::vector<unsigned char>& src = IsoField();
    std::vector<float> soup;
    for (auto _ : state) {
        VOQ::ImgIsoSurface<unsigned char>(src.data(), 256, 256, 256, CCube<int>(0, 0, 0, 256, 256, 256), 140,
                                          &soup);
        benchmark::DoNotOptimize(soup.data());
    }
    // Each triangle takes nine floats, three vertices of x, y and z. With the rate and invert
    // flags the counter becomes elapsed seconds divided by triangles: 1,000,000 triangles in 0.5 s
    // gives 5e-7.
    state.counters["triangles"] = static_cast<double>(soup.size() / 9);
    // Time per output triangle, the figure to set beside the reference's.
    state.counters["s/tri"] = benchmark::Counter(static_cast<double>(soup.size() / 9) * state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImgIsoSurface)->Iterations(1)->Unit(benchmark::kMillisecond);

// soup is kept outside the timed loop, so the transform below is not measured.
static void BM_ImgMaskMesh(benchmark::State& state)
{
    // The torus (radius 50 + 15) scaled into a 512 x 512 x 128 volume.
    std::vector<float> soup = bench::Torus(1000, 500);
    // soup is a flat run of x, y, z floats. Each step scales one vertex by 3.5 and offsets it by
    // 256, 256 and 64, so the source origin lands at voxel (256, 256, 64).
    for (size_t i = 0; i < soup.size(); i += 3) {
        soup[i] = soup[i] * 3.5f + 256;
        soup[i + 1] = soup[i + 1] * 3.5f + 256;
        soup[i + 2] = soup[i + 2] * 3.5f + 64;
    }
    std::vector<unsigned char> vol(512 * 512 * 128);
    for (auto _ : state) {
        // The count passed is the number of floats, not triangles.
        VOQ::ImgMaskMesh<unsigned char, float>(vol.data(), 512, 512, 128, CCube<int>(0, 0, 0, 512, 512, 128),
                                               soup.data(), static_cast<int>(soup.size()), true);
        benchmark::ClobberMemory();
    }
    // After the run, the voxels holding 1 are counted and reported as inside.
    int64_t inside = 0;
    for (unsigned char v : vol) inside += v == 1;
    state.counters["inside"] = static_cast<double>(inside);
}
BENCHMARK(BM_ImgMaskMesh)->Iterations(1)->Unit(benchmark::kMillisecond);

// Voxels whose distance from (256, 256, 256) is in [150, 153) get 2, and the rest stay 0. For
// example, (406, 256, 256) at distance 150 is in the shell, while (409, 256, 256) at distance 153
// is not.
static void BM_ImgFilling3D(benchmark::State& state)
{
    const int n = 512;
    std::vector<unsigned char> shell(static_cast<size_t>(n) * n * n, 0);
    size_t i = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x, ++i) {
                const double r = std::sqrt(double(x - 256) * (x - 256) + double(y - 256) * (y - 256) +
                                           double(z - 256) * (z - 256));
                if (r >= 150 && r < 153) shell[i] = 2;
            }
    std::vector<unsigned char> vol;
    // The fill changes vol in place, so each iteration restores the untouched shell first. The 128
    // MiB copy runs while timing is paused.
    for (auto _ : state) {
        state.PauseTiming();
        vol = shell;
        state.ResumeTiming();
        // The point (0, 0, 0) lies about 443 from the centre, well outside the shell radius of
        // 153.
        VOQ::ImgFilling3D(vol.data(), n, n, n, CCube<int>(0, 0, 0, n, n, n), static_cast<unsigned char>(1),
                          std::greater_equal<unsigned char>(), VOQ::CPt3D<int>(0, 0, 0), 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImgFilling3D)->Iterations(1)->Unit(benchmark::kMillisecond);

#if VOQ_HAVE_OPENCV
// The copy is cv::Mat headers over the existing buffers, with no copy of the data. The const_cast
// is needed only because that constructor takes a non-const pointer; src is only read. dst has 256
// slices because z is not scaled, and 65536 is one 256x256 slice.
static void BM_CvResizePerSlice(benchmark::State& state)
{
    // Scale only: x and y per slice, no z pass.
    const std::vector<unsigned char>& src = Vol(256);
    std::vector<unsigned char> dst(static_cast<size_t>(512) * 512 * 256);
    for (auto _ : state) {
        for (int z = 0; z < 256; ++z) {
            cv::Mat a(256, 256, CV_8U,
                      const_cast<unsigned char*>(src.data()) + static_cast<size_t>(z) * 65536);
            cv::Mat b(512, 512, CV_8U, dst.data() + static_cast<size_t>(z) * 512 * 512);
            // b already has the requested size and type, so the result lands directly in dst.
            cv::resize(a, b, b.size(), 0, 0, cv::INTER_LINEAR);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CvResizePerSlice)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each 512x512 slice is blurred on its own, a 2D box rather than a 3D mean, so the figure is only
// for scale.
static void BM_CvBlurPerSlice(benchmark::State& state)
{
    const int win = static_cast<int>(state.range(0));
    const std::vector<unsigned char>& src = Vol(512);
    std::vector<unsigned char> dst(src.size());
    for (auto _ : state) {
        for (int z = 0; z < 512; ++z) {
            cv::Mat a(512, 512, CV_8U,
                      const_cast<unsigned char*>(src.data()) + static_cast<size_t>(z) * 512 * 512);
            cv::Mat b(512, 512, CV_8U, dst.data() + static_cast<size_t>(z) * 512 * 512);
            cv::blur(a, b, cv::Size(win, win));
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CvBlurPerSlice)
    ->Arg(5)
    ->Arg(31)
    ->ArgName("window")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif

#if VOQ_HAVE_VTK
// vtkMarchingCubes on the same field and level: triangles only (no normals,
// gradients or scalars), points merged as the filter always does.
static void BM_VtkMarchingCubes(benchmark::State& state)
{
    // The field is copied once into a 256^3 single-component byte image, matching src byte for
    // byte. The copy falls outside the timed loop.
    const std::vector<unsigned char>& src = IsoField();
    vtkNew<vtkImageData> image;
    image->SetDimensions(256, 256, 256);
    image->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
    std::copy(src.begin(), src.end(), static_cast<unsigned char*>(image->GetScalarPointer()));
    vtkIdType triangles = 0;
    for (auto _ : state) {
        // A new filter is built every iteration, so its setup is timed too. Value index 0 is set
        // to 140, the same level as ImgIsoSurface.
        vtkNew<vtkMarchingCubes> mc;
        mc->SetInputData(image);
        mc->SetValue(0, 140);
        mc->ComputeNormalsOff();
        mc->ComputeGradientsOff();
        mc->ComputeScalarsOff();
        mc->Update();
        triangles = mc->GetOutput()->GetNumberOfPolys();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["s/tri"] = benchmark::Counter(static_cast<double>(triangles) * state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VtkMarchingCubes)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
