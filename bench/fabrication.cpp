// Strut models and polygon-face meshes.
//
// PipeGen: CPipeMesh<float>::Gen (8 sides, socket mode, hollow) on the
// ExportPipe of a 100 x 50 torus (5,000 hubs). Hulls: ConvexHull on the
// per-hub point sets (sphere and sections of the outer body and of the
// cavity), which dominate the hub work; with the references, CGAL's
// convex_hull_3 on the same sets.
//
// PolySetMesh: CPolyMesh<float>::SetMesh and ExportPipe of the 50,000 planar
// quads of a 250 x 200 torus grid; with the references, CGAL's
// merge_duplicate_points_in_polygon_soup and polygon_soup_to_polygon_mesh on
// the same quads.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "BenchUtil.h"
#include "voq/fabrication/PipeMesh.h"
#include "voq/fabrication/PolyMesh.h"
#include "voq/geometry3d/ConvexHull3D.h"
#include "voq/mesh/Mesh.h"

#if defined(VOQ_HAVE_CGAL)
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_3.h>
#endif

namespace {

using VOQ::CPt3D;

// Builds the strut model once from a 100 x 50 torus soup through CMesh::ExportPipe; Gen then
// rebuilds lines, ends, hubs and hubLines from that same pipe, so each benchmark that holds one
// PipeSetup reuses these vectors across calls.
struct PipeSetup {
    VOQ::CPipeMesh<float> pipe;
    std::vector<VOQ::CLine3D<float>> lines;
    std::vector<VOQ::CPt2D<int>> ends;
    std::vector<std::vector<float>> hubs;
    std::vector<std::vector<int>> hubLines;

    PipeSetup()
    {
        const std::vector<float> soup = bench::Torus(100, 50);
        VOQ::CMesh<float> mesh(soup.data(), static_cast<int>(soup.size()));
        mesh.ExportPipe(&pipe);
    }
    bool Gen()
    {
        // The bool that pipe.Gen returns is passed through, but no caller here checks it.
        return pipe.Gen(8, 10, 0.2, 0, false, false, 0.3, 0.1, 0.05, 0.01, &lines, &ends, &hubs, &hubLines);
    }
};

void BM_PipeGen(benchmark::State& state)
{
    // The torus and its export are built before the loop, so the timed work is Gen alone.
    PipeSetup s;
    for (auto _ : state) {
        s.Gen();
        benchmark::DoNotOptimize(s.hubs.data());
    }
    // Reports the hub count left by the last timed Gen.
    state.counters["hubs"] = static_cast<double>(s.hubs.size());
}
BENCHMARK(BM_PipeGen)->Unit(benchmark::kMillisecond);

// The point sets of the two hulls of every hub: the sphere of 0.99 times the
// ring radius followed by the sections.
std::vector<std::vector<CPt3D<float>>> HullSets(PipeSetup& s)
{
    // Gen runs once before the pipe's vertices and radii are read, so the sets come from the pipe
    // in the state a Gen leaves it.
    s.Gen();
    const VOQ::CPipeMesh<float>& p = s.pipe;
    std::vector<std::vector<CPt3D<float>>> sets;
    // Index 0 is the outer body (radius plus wall) with a full section; index 1 is the cavity
    // (radius minus fit) without one.
    const double radii[2] = {p.radius + p.wall, p.radius - p.fit};
    const bool full[2] = {true, false};
    std::vector<CPt3D<float>> sec, sphere;
    for (const auto& v : p.vertices)
        for (int k = 0; k < 2; ++k) {
            p.GenEndSec(v, radii[k], full[k], &sec);
            // A hub whose section is empty adds no set for that radius, so there can be fewer sets
            // than twice the vertex count; the hulls counter reports the real number.
            if (sec.empty()) continue;
            p.GenSphere(v, 0.99 * radii[k], &sphere);
            sphere.insert(sphere.end(), sec.begin(), sec.end());
            // push_back copies the combined points, so the sec and sphere buffers can be refilled
            // for the next hub.
            sets.push_back(sphere);
        }
    return sets;
}

void BM_Hulls(benchmark::State& state)
{
    PipeSetup s;
    // Sets are built before the timed loop, and idx is reused by every ConvexHull call.
    const auto sets = HullSets(s);
    std::vector<int> idx;
    for (auto _ : state) {
        for (const auto& set : sets)
            benchmark::DoNotOptimize(VOQ::ConvexHull(set.data(), static_cast<int>(set.size()), &idx));
    }
    state.counters["hulls"] = static_cast<double>(sets.size());
}
BENCHMARK(BM_Hulls)->Unit(benchmark::kMillisecond);

std::vector<std::vector<CPt3D<float>>> TorusQuads(int nu, int nv)
{
    const double R = 50, r = 15, pi = 3.14159265358979323846;
    // The modulo wraps the seam, so with nu = 250 the quads of i = 249 reuse column 0. Corners
    // shared by neighbouring quads are computed from the same wrapped indices and so are equal
    // floats.
    auto pt = [&](int i, int j) {
        const double u = 2 * pi * (i % nu) / nu, v = 2 * pi * (j % nv) / nv;
        return CPt3D<float>(static_cast<float>((R + r * std::cos(v)) * std::cos(u)),
                            static_cast<float>((R + r * std::cos(v)) * std::sin(u)),
                            static_cast<float>(r * std::sin(v)));
    };
    std::vector<std::vector<CPt3D<float>>> quads;
    // Gives nu * nv quads, 250 x 200 = 50,000 here, with corners (i,j), (i+1,j), (i+1,j+1),
    // (i,j+1).
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            quads.push_back({pt(i, j), pt(i + 1, j), pt(i + 1, j + 1), pt(i, j + 1)});
    return quads;
}

void BM_PolySetMesh(benchmark::State& state)
{
    std::vector<VOQ::CRing3D<float>> panels;
    // Panels are built once outside the timing; each iteration runs SetMesh and then ExportPipe
    // into the same pipe.
    for (const auto& q : TorusQuads(250, 200)) panels.emplace_back(q);
    VOQ::CPolyMesh<float> mesh;
    VOQ::CPipeMesh<float> pipe;
    for (auto _ : state) {
        mesh.SetMesh(panels);
        mesh.ExportPipe(&pipe);
        benchmark::DoNotOptimize(pipe.edges.data());
    }
    state.counters["struts"] = static_cast<double>(pipe.edges.size());
}
BENCHMARK(BM_PolySetMesh)->Unit(benchmark::kMillisecond);

#if defined(VOQ_HAVE_CGAL)
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;

void BM_CGALHulls(benchmark::State& state)
{
    PipeSetup s;
    const auto sets = HullSets(s);
    std::vector<std::vector<Point>> pts;
    // The float points are converted to CGAL points before timing, so only convex_hull_3 is
    // measured.
    for (const auto& set : sets) {
        pts.emplace_back();
        for (const auto& p : set) pts.back().emplace_back(p.x, p.y, p.z);
    }
    for (auto _ : state) {
        for (const auto& set : pts) {
            SurfaceMesh hull;
            CGAL::convex_hull_3(set.begin(), set.end(), hull);
            benchmark::DoNotOptimize(hull.number_of_faces());
        }
    }
    state.counters["hulls"] = static_cast<double>(pts.size());
}
BENCHMARK(BM_CGALHulls)->Unit(benchmark::kMillisecond);

void BM_CGALSoupToMesh(benchmark::State& state)
{
    std::vector<Point> points;
    std::vector<std::vector<std::size_t>> polygons;
    // Every quad gets four points of its own, 200,000 for 50,000 quads. The merge step then joins
    // the repeats that neighbouring quads share.
    for (const auto& q : TorusQuads(250, 200)) {
        polygons.emplace_back();
        for (const auto& p : q) {
            polygons.back().push_back(points.size());
            points.emplace_back(p.x, p.y, p.z);
        }
    }
    for (auto _ : state) {
        // The soup is copied on each iteration because merge_duplicate_points_in_polygon_soup
        // changes pts and polys in place. The copy falls inside the timed region.
        std::vector<Point> pts = points;
        std::vector<std::vector<std::size_t>> polys = polygons;
        CGAL::Polygon_mesh_processing::merge_duplicate_points_in_polygon_soup(pts, polys);
        SurfaceMesh mesh;
        CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(pts, polys, mesh);
        benchmark::DoNotOptimize(mesh.number_of_edges());
    }
}
BENCHMARK(BM_CGALSoupToMesh)->Unit(benchmark::kMillisecond);
#endif

} // namespace
