// Ear clipping of star-shaped outlines and of a region with a grid of holes.
//
// TriangulateLoops (the plates' and the imprint's path) on a wavy rim of
// 8,000 and 100,000 vertices and on a square with a grid of square holes,
// beside the region's own TriangulateIdx after the same nesting (the same
// ear clipper, the rims joined at their closest points). With the
// references, CGAL's constrained Delaunay triangulation of the same
// outlines. TriangulatePolygon on faces whose corners crowd into a small
// part of their box. Regions whose hole is far smaller than the outline.
#include "voq/region2d/Triangulate.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchUtil.h"
#include "voq/mesh/GenerateRing3D.h"
#include "voq/mesh/TriangulateLoops.h"
#include "voq/region2d/Ring2D.h"

#if defined(VOQ_HAVE_CGAL)
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

std::vector<VOQ::CPt2D<float>> Star(int n)
{
    std::vector<VOQ::CPt2D<float>> v;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        const double r = (i % 2) ? 60.0 : 100.0;
        v.push_back(
            VOQ::CPt2D<float>(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))));
    }
    return v;
}

void BM_TriangulateStar(benchmark::State& state)
{
    const auto poly = Star(static_cast<int>(state.range(0)));
    std::vector<int> idx;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VOQ::TriangulatePolygon(poly.data(), static_cast<int>(poly.size()), &idx));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TriangulateStar)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

void BM_TriangulateRegionWithHoles(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    const float size = 10.0f * k + 10.0f;
    VOQ::CRing2D<float> rg(std::vector<VOQ::CPt2D<float>>{{0, 0}, {size, 0}, {size, size}, {0, size}});
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            const float x = 10.0f * i + 5.0f, y = 10.0f * j + 5.0f;
            rg.AddIRim(std::vector<VOQ::CPt2D<float>>{{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}});
        }
    }
    std::vector<VOQ::CPt2D<int>> idx;
    for (auto _ : state) { benchmark::DoNotOptimize(rg.TriangulateIdx(&idx)); }
}
BENCHMARK(BM_TriangulateRegionWithHoles)->Arg(2)->Arg(5)->Arg(10);

// A closed wavy rim in the plane z = 2: a circle of radius 100 whose radius
// swings by 3 over 50 periods, n vertices.
std::vector<VOQ::CPt3D<float>> WavyRim(int n)
{
    std::vector<VOQ::CPt3D<float>> v;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        const double r = 100.0 + 3.0 * std::sin(50 * a) + ((i % 7 == 0) ? 0.5 : 0.0);
        v.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 2.0f);
    }
    return v;
}

// A square of side 10 k + 10 with k x k square holes of side 4 (even rows
// as octagons, so the holes differ in shape).
std::vector<std::vector<VOQ::CPt3D<float>>> HoleGrid(int k)
{
    const float size = 10.0f * k + 10.0f;
    std::vector<std::vector<VOQ::CPt3D<float>>> loops;
    loops.push_back({{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}});
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            const float x = 10.0f * i + 5.0f, y = 10.0f * j + 5.0f;
            if (j % 2 == 0)
                loops.push_back({{x, y, 0}, {x, y + 4, 0}, {x + 4, y + 4, 0}, {x + 4, y, 0}});
            else
                loops.push_back({{x + 1, y, 0},
                                 {x, y + 1, 0},
                                 {x, y + 3, 0},
                                 {x + 1, y + 4, 0},
                                 {x + 3, y + 4, 0},
                                 {x + 4, y + 3, 0},
                                 {x + 4, y + 1, 0},
                                 {x + 3, y, 0}});
        }
    }
    return loops;
}

std::vector<std::vector<VOQ::CPt3D<float>>> LoopCase(int which)
{
    if (which == 0) return {WavyRim(8000)};
    if (which == 1) return {WavyRim(100000)};
    return HoleGrid(50);
}

const char* const kLoopCase[] = {"rim 8,000", "rim 100,000", "square, 2,500 holes"};

void BM_TriangulateLoops(benchmark::State& state)
{
    const auto loops = LoopCase(static_cast<int>(state.range(0)));
    std::vector<VOQ::CPt3D<float>> corners;
    int tri = 0;
    for (auto _ : state) {
        tri = VOQ::TriangulateLoops<float>(loops, &corners);
        benchmark::DoNotOptimize(corners.data());
    }
    state.SetLabel(kLoopCase[state.range(0)]);
    state.counters["triangles"] = tri;
}
BENCHMARK(BM_TriangulateLoops)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same nesting followed by each region's TriangulateIdx.
void BM_RegionTriangulateIdx(benchmark::State& state)
{
    const auto loops = LoopCase(static_cast<int>(state.range(0)));
    std::vector<VOQ::CRing2D<float>> regions;
    std::vector<VOQ::CPt2D<int>> idx;
    int tri = 0;
    for (auto _ : state) {
        VOQ::GenerateRing3D(loops, &regions, nullptr);
        tri = 0;
        for (const auto& rg : regions) tri += rg.TriangulateIdx(&idx) / 3;
    }
    state.SetLabel(kLoopCase[state.range(0)]);
    state.counters["triangles"] = tri;
}
BENCHMARK(BM_RegionTriangulateIdx)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Faces of 100,000 corners crowded into a small part of their box, closed
// by far corners, as a mesh file can hold them: a wavy arc within 1e-7, two
// such clusters, an arc at the scale of 1e-30, a random zigzag in a box of
// 1e-7, and one whose tips lie on one line.
std::vector<VOQ::CPt2D<double>> ClusteredFace(int which)
{
    const int n = 100000;
    const double pi = 3.141592653589793;
    std::vector<VOQ::CPt2D<double>> v;
    auto arc = [&](int m, double cx, double cy, double size, double a0) {
        for (int i = 0; i < m; ++i) {
            const double a = a0 + (pi - 0.02) * (i + 0.5) / m, r = size * (i % 2 ? 0.6 : 1.0);
            v.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
        }
    };
    uint32_t seed = 4711;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    switch (which) {
    case 0:
        arc(n, 0.5, 0.5, 1e-7, 0.01);
        v.emplace_back(-0.5, -0.5);
        v.emplace_back(1.5, -0.5);
        break;
    case 1:
        arc(n / 2, 0, 0, 1e-7, pi + 0.01);
        arc(n - n / 2, 1, 0, 1e-7, pi + 0.01);
        v.emplace_back(2, 1);
        v.emplace_back(-1, 1);
        break;
    case 2:
        arc(n, 0, 0, 1e-30, 0.01);
        v.emplace_back(-1, -1);
        v.emplace_back(1, -1);
        break;
    case 4:
        for (int i = 0; i < n; ++i) v.emplace_back(0.5 + 1e-7 * i / n, 0.5 + (i % 2 ? 1e-7 : 0.0));
        v.emplace_back(2, 1.5);
        v.emplace_back(-1, 1.5);
        break;
    default:
        for (int i = 0; i < n; ++i) v.emplace_back(1e-7 * i / n, 1e-7 * (i % 2 ? 0.5 : 0.0) + 5e-8 * next());
        v.emplace_back(2, 1);
        v.emplace_back(-1, 1);
        break;
    }
    return v;
}

const char* const kClusterCase[] = {"one cluster", "two clusters", "cluster at 1e-30", "zigzag",
                                    "zigzag, tips on a line"};

void BM_TriangulateClusteredFace(benchmark::State& state)
{
    const auto face = ClusteredFace(static_cast<int>(state.range(0)));
    std::vector<int> idx;
    int tri = 0;
    for (auto _ : state) {
        tri = VOQ::TriangulatePolygon(face.data(), static_cast<int>(face.size()), &idx);
        benchmark::DoNotOptimize(idx.data());
    }
    state.SetLabel(kClusterCase[state.range(0)]);
    state.counters["triangles"] = tri;
}
BENCHMARK(BM_TriangulateClusteredFace)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Regions with many holes, as plates, grilles and slotted panels hold
// them: a rectangle with thin slots whose ends share x (or, jittered, lie
// apart by up to a unit), a square with a grille of square holes, and one
// with a grille of round holes (24-gons). `holes` is the hole count asked
// for; the grilles take the nearest square. Beside them the plain cases of
// as many points: a wavy outline of 24 points a hole alone, and one of 16
// with four wavy holes of 2 points a hole each.
enum EFamily { kSlots, kSlotsJittered, kSquareGrille, kRoundGrille, kWavyRim, kFourHoles };
const char* const kFamily[] = {"slots aligned", "slots jittered", "square grille",
                               "round grille",  "wavy rim",       "four holes"};

std::vector<std::vector<VOQ::CPt2D<float>>> FamilyRims(int family, int holes)
{
    std::vector<std::vector<VOQ::CPt2D<float>>> rims;
    uint32_t seed = 977;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    if (family == kWavyRim || family == kFourHoles) {
        rims.push_back(bench::WavyLoop(0, 0, 1000, (family == kWavyRim ? 24 : 16) * holes, false));
        for (int k = 0; k < 4 && family == kFourHoles; ++k)
            rims.push_back(bench::WavyLoop(k % 2 ? 400 : -400, k / 2 ? 400 : -400, 200, 2 * holes, true));
        return rims;
    }
    if (family == kSlots || family == kSlotsJittered) {
        const float top = 2.0f * holes + 2;
        rims.push_back({{0, 0}, {100, 0}, {100, top}, {0, top}});
        for (int k = 0; k < holes; ++k) {
            float x0 = 10, x1 = 90;
            if (family == kSlotsJittered) {
                x0 += next();
                x1 -= next();
            }
            const float y = 2.0f * k + 1.5f;
            rims.push_back({{x0, y}, {x0, y + 1}, {x1, y + 1}, {x1, y}});
        }
        return rims;
    }
    const int k = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(holes)))));
    const float size = 10.0f * k + 10;
    rims.push_back({{0, 0}, {size, 0}, {size, size}, {0, size}});
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            const float x = 10.0f * i + 5, y = 10.0f * j + 5;
            if (family == kSquareGrille) {
                rims.push_back({{x, y}, {x, y + 6}, {x + 6, y + 6}, {x + 6, y}});
            } else {
                rims.emplace_back();
                for (int a = 0; a < 24; ++a) {
                    const double t = 6.283185307179586 * a / 24;
                    rims.back().emplace_back(static_cast<float>(x + 3 + 3 * std::cos(t)),
                                             static_cast<float>(y + 3 - 3 * std::sin(t)));
                }
            }
        }
    }
    return rims;
}

void FamilyArgs(benchmark::internal::Benchmark* b)
{
    for (int f = 0; f < 6; ++f)
        for (int h = 1000; h <= 16000; h *= 2) b->Args({f, h});
}

void BM_HolesByRays(benchmark::State& state)
{
    const auto rims = FamilyRims(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    VOQ::CRing2D<float> rg(rims[0]);
    for (size_t r = 1; r < rims.size(); ++r) rg.AddIRim(rims[r]);
    std::vector<VOQ::CPt2D<int>> idx;
    int tri = 0;
    for (auto _ : state) {
        tri = VOQ::TriangulateByRays(rg, &idx) / 3;
        benchmark::DoNotOptimize(idx.data());
    }
    state.SetLabel(kFamily[state.range(0)]);
    state.counters["holes"] = static_cast<double>(rims.size() - 1);
    state.counters["triangles"] = tri;
}
BENCHMARK(BM_HolesByRays)->Apply(FamilyArgs)->Unit(benchmark::kMillisecond);

// Small holes stepping right as they go up, so that every ray meets the
// right side and the bridges fan out from its top corner, most of them
// across many rows.
void BM_JoinFanToCorner(benchmark::State& state)
{
    const int holes = static_cast<int>(state.range(0));
    const float top = 3.0f * holes + 3, right = 2.0f * holes + 10;
    VOQ::CRing2D<float> rg(std::vector<VOQ::CPt2D<float>>{{0, 0}, {right, 0}, {right, top}, {0, top}});
    for (int k = 0; k < holes; ++k) {
        const float x = 0.5f * k + (k % 2 ? 0 : 3), y = 3.0f * k + 1;
        rg.AddIRim(std::vector<VOQ::CPt2D<float>>{{x, y}, {x + 1, y}, {x + 1, y + 1.5f}, {x, y + 1.5f}});
    }
    std::vector<VOQ::CPt2D<float>> pts;
    std::vector<VOQ::CPt2D<int>> origin;
    for (auto _ : state) {
        VOQ::JoinRimsAtTouches(rg, &pts, &origin);
        benchmark::DoNotOptimize(pts.data());
    }
    state.counters["points"] = static_cast<double>(pts.size());
}
BENCHMARK(BM_JoinFanToCorner)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_HolesLoops(benchmark::State& state)
{
    const auto rims = FamilyRims(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::vector<VOQ::CPt3D<float>>> loops;
    for (const auto& r : rims) {
        loops.emplace_back();
        for (const auto& p : r) loops.back().emplace_back(p.x, p.y, 1.0f);
    }
    std::vector<VOQ::CPt3D<float>> corners;
    int tri = 0;
    for (auto _ : state) {
        tri = VOQ::TriangulateLoops<float>(loops, &corners);
        benchmark::DoNotOptimize(corners.data());
    }
    state.SetLabel(kFamily[state.range(0)]);
    state.counters["holes"] = static_cast<double>(rims.size() - 1);
    state.counters["triangles"] = tri;
}
BENCHMARK(BM_HolesLoops)->Apply(FamilyArgs)->Unit(benchmark::kMillisecond);

// The nesting of loops turned in 3D, on many small squares crowded into a
// corner of a large square: the points near another loop's side are
// looked up in cells, which must not gather the crowd in one.
void BM_NestCrowdedLoops(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    std::vector<std::vector<VOQ::CPt3D<float>>> loops{
        {{0, 0, 1}, {1e5f, 0, 1}, {1e5f, 1e5f, 1}, {0, 1e5f, 1}}};
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const float x = 1.0f + i, y = 1.0f + j;
            loops.push_back({{x, y, 1}, {x, y + 0.5f, 1}, {x + 0.5f, y + 0.5f, 1}, {x + 0.5f, y, 1}});
        }
    std::vector<VOQ::CRing2D<float>> regions;
    std::vector<std::vector<int>> lists;
    for (auto _ : state) {
        VOQ::GenerateRing3D(loops, &regions, &lists);
        benchmark::DoNotOptimize(regions.data());
    }
    state.counters["holes"] = side * side;
}
BENCHMARK(BM_NestCrowdedLoops)->RangeMultiplier(2)->Range(32, 128)->Unit(benchmark::kMillisecond);

// The nesting of loops that touch only exactly (a flat drawing) where many
// points lie on one side: n squares stacked on one bottom line and n
// triangles whose apex lies inside it, their corners inside each other's
// sides. No point is off a side, so nothing is put into the sides.
void BM_NestExactTouches(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::vector<VOQ::CPt3D<float>>> loops;
    for (int i = 0; i < n; ++i) {
        const float top = 10 + 0.001f * static_cast<float>(i);
        loops.push_back({{0, 0, 1}, {10, 0, 1}, {10, top, 1}, {0, top, 1}});
    }
    for (int i = 0; i < n; ++i) {
        const float w = 0.0001f * static_cast<float>(i);
        loops.push_back({{5, 0, 1}, {4.5f - w, -1, 1}, {5.5f + w, -1, 1}});
    }
    std::vector<VOQ::CRing2D<float>> regions;
    std::vector<std::vector<int>> lists;
    for (auto _ : state) {
        VOQ::GenerateRing3D(loops, &regions, &lists);
        benchmark::DoNotOptimize(regions.data());
    }
    state.counters["loops"] = 2 * n;
}
BENCHMARK(BM_NestExactTouches)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// Two concentric circles of 10,000 points each, as a DXF drawing's circles
// read with parts make them, the outer of radius 10^a and the hole of
// radius 10^b, in double (0) or float (1): radii 1e30 and 1e9 put the hole
// below the resolution of the outline's coordinates (refused at once),
// 1e20 and 1e9 only below float's (cut in double), 1e12 and 1e6 neither.
// About what an ordinary region of 20,000 points costs, whatever the ratio.
void BM_TriangulateConcentricCircles(benchmark::State& state)
{
    const double outer = std::pow(10.0, static_cast<double>(state.range(0)));
    const double inner = std::pow(10.0, static_cast<double>(state.range(1)));
    const auto circle = [](double r) {
        std::vector<VOQ::CPt2D<double>> v;
        for (int i = 0; i < 10000; ++i) {
            const double a = 6.283185307179586 * i / 10000;
            v.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        return v;
    };
    VOQ::CRing2D<double> rg(circle(outer));
    rg.AddIRim(circle(inner));
    const auto narrow = [](const std::vector<VOQ::CPt2D<double>>& v) {
        std::vector<VOQ::CPt2D<float>> f;
        for (const auto& p : v) f.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        return f;
    };
    VOQ::CRing2D<float> rf(narrow(rg.ORim()));
    rf.AddIRim(narrow(rg.IRim(0)));
    std::vector<VOQ::CPt2D<int>> idx;
    for (auto _ : state) {
        if (state.range(2) == 0)
            rg.TriangulateIdx(&idx);
        else
            rf.TriangulateIdx(&idx);
        benchmark::DoNotOptimize(idx.data());
    }
    state.SetLabel(state.range(2) == 0 ? "double" : "float");
    state.counters["triangles"] = static_cast<double>(idx.size() / 3);
}
BENCHMARK(BM_TriangulateConcentricCircles)
    ->ArgsProduct({{30}, {9}, {0, 1}})
    ->ArgsProduct({{20}, {9}, {0, 1}})
    ->ArgsProduct({{12}, {6}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

#if defined(VOQ_HAVE_CGAL)
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<Kernel>;

// Inserts every loop as a closed constraint; the faces inside are not
// marked, so this is the lower bound of what a full region triangulation
// with CGAL costs. Returns the number of faces.
template <class L> size_t CgalFaces(benchmark::State& state, const std::vector<L>& loops)
{
    std::vector<std::vector<Kernel::Point_2>> polys;
    for (const auto& l : loops) {
        polys.emplace_back();
        for (const auto& p : l) polys.back().emplace_back(p.x, p.y);
    }
    size_t faces = 0;
    for (auto _ : state) {
        CDT cdt;
        for (const auto& p : polys) cdt.insert_constraint(p.begin(), p.end(), true);
        faces = cdt.number_of_faces();
        benchmark::DoNotOptimize(faces);
    }
    return faces;
}

void BM_CGALConstrainedDelaunay(benchmark::State& state)
{
    const size_t faces = CgalFaces(state, LoopCase(static_cast<int>(state.range(0))));
    state.SetLabel(kLoopCase[state.range(0)]);
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_CGALConstrainedDelaunay)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_CGALHoles(benchmark::State& state)
{
    const auto rims = FamilyRims(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const size_t faces = CgalFaces(state, rims);
    state.SetLabel(kFamily[state.range(0)]);
    state.counters["holes"] = static_cast<double>(rims.size() - 1);
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_CGALHoles)->Apply(FamilyArgs)->Unit(benchmark::kMillisecond);
#endif

} // namespace
