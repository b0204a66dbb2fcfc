// Plane section of a torus of a million triangles by a plane through its
// axis: the plane y = 0 (along a coordinate axis, through a ring of
// vertices) and an oblique one. With the references, CGAL's
// Polygon_mesh_slicer on the same indexed mesh, its AABB tree built in every
// iteration as a slicer of one plane would.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "BenchUtil.h"
#include "voq/mesh/Mesh.h"

#ifdef VOQ_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using VOQ::CPt3D;

const VOQ::CMesh<float>& TorusMesh()
{
    static const VOQ::CMesh<float> mesh = [] {
        const std::vector<float> soup = bench::Torus(1000, 500);
        return VOQ::CMesh<float>(soup.data(), static_cast<int>(soup.size()));
    }();
    return mesh;
}

// Plane normals through the axis: 0 is y = 0, 1 oblique.
CPt3D<float> Normal(int which)
{
    if (which == 0) return CPt3D<float>(0, 1, 0);
    return CPt3D<float>(static_cast<float>(std::sin(0.3)), static_cast<float>(-std::cos(0.3)), 0);
}

void BM_IntsecPlane(benchmark::State& state)
{
    const auto& mesh = TorusMesh();
    const CPt3D<float> n = Normal(static_cast<int>(state.range(0)));
    std::vector<std::vector<CPt3D<float>>> loops;
    size_t points = 0;
    for (auto _ : state) {
        const int count = mesh.IntsecPlane(n, CPt3D<float>(0, 0, 0), &loops, nullptr, nullptr);
        benchmark::DoNotOptimize(count);
        points = 0;
        for (const auto& l : loops) points += l.size();
    }
    state.counters["loops"] = static_cast<double>(loops.size());
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_IntsecPlane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef VOQ_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

const SurfaceMesh& TorusSurfaceMesh()
{
    static const SurfaceMesh sm = [] {
        SurfaceMesh m;
        std::vector<CPt3D<float>> vtx;
        std::vector<int> tri;
        TorusMesh().GetVtx(&vtx);
        TorusMesh().GetTriIdx(&tri);
        std::vector<SurfaceMesh::Vertex_index> vi;
        vi.reserve(vtx.size());
        for (const auto& p : vtx) vi.push_back(m.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
        for (size_t t = 0; t + 2 < tri.size(); t += 3) m.add_face(vi[tri[t]], vi[tri[t + 1]], vi[tri[t + 2]]);
        return m;
    }();
    return sm;
}

void BM_CGALSlicer(benchmark::State& state)
{
    const SurfaceMesh& sm = TorusSurfaceMesh();
    const CPt3D<float> n = Normal(static_cast<int>(state.range(0)));
    const Kernel::Plane_3 plane(Kernel::Point_3(0, 0, 0), Kernel::Vector_3(n.x, n.y, n.z));
    std::vector<std::vector<Kernel::Point_3>> polylines;
    size_t points = 0;
    for (auto _ : state) {
        polylines.clear();
        CGAL::Polygon_mesh_slicer<SurfaceMesh, Kernel> slicer(sm);
        slicer(plane, std::back_inserter(polylines));
        points = 0;
        for (const auto& l : polylines) points += l.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["loops"] = static_cast<double>(polylines.size());
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_CGALSlicer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace
