// Cuts of a torus of a million triangles: the split into two capped meshes
// by a plane through the torus axis (exact, with a band of width 1, and
// along minimal surface paths), and a 3 x 3 x 1 grid cut. With the
// references, CGAL's Polygon_mesh_processing::clip with a closed clipper
// makes the same cuts, one clip per side on a copy of the mesh.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "BenchUtil.h"
#include "voq/mesh/Mesh.h"

#ifdef VOQ_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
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

// A plane through the axis that misses the vertex rings.
const CPt3D<float> kNormal(static_cast<float>(std::sin(0.3)), static_cast<float>(-std::cos(0.3)), 0);

// 0: exact, 1: band of width 1, 2: along minimal paths.
void BM_Split(benchmark::State& state)
{
    const auto& mesh = TorusMesh();
    const int kind = static_cast<int>(state.range(0));
    VOQ::CMesh<float> a, b;
    for (auto _ : state) {
        const bool ok = mesh.Split(kNormal, CPt3D<float>(0, 0, 0), kind == 2, true, true, false,
                                   kind == 1 ? 1.0 : 0.0, nullptr, 0, &a, &b, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["faces"] = static_cast<double>(a.FaceCount() + b.FaceCount());
}
BENCHMARK(BM_Split)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_GridCut(benchmark::State& state)
{
    const auto& mesh = TorusMesh();
    std::vector<VOQ::CMesh<float>> parts;
    std::vector<CPt3D<int>> cells;
    for (auto _ : state) {
        const int n = mesh.GridCut(3, 3, 1, false, true, 0.0, {}, &parts, &cells, nullptr);
        benchmark::DoNotOptimize(n);
    }
    state.counters["parts"] = static_cast<double>(parts.size());
}
BENCHMARK(BM_GridCut)->Unit(benchmark::kMillisecond);

#ifdef VOQ_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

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

// Both sides of the plane as closed meshes.
void ClipBoth(const SurfaceMesh& src, const Kernel::Plane_3& plane, SurfaceMesh* neg, SurfaceMesh* pos)
{
    *neg = src;
    PMP::clip(*neg, plane, CGAL::parameters::clip_volume(true));
    *pos = src;
    PMP::clip(*pos, plane.opposite(), CGAL::parameters::clip_volume(true));
}

void BM_CGALClip(benchmark::State& state)
{
    const SurfaceMesh& sm = TorusSurfaceMesh();
    const Kernel::Plane_3 plane(Kernel::Point_3(0, 0, 0), Kernel::Vector_3(kNormal.x, kNormal.y, kNormal.z));
    SurfaceMesh a, b;
    for (auto _ : state) {
        ClipBoth(sm, plane, &a, &b);
        benchmark::DoNotOptimize(a.number_of_faces());
    }
    state.counters["faces"] = static_cast<double>(a.number_of_faces() + b.number_of_faces());
}
BENCHMARK(BM_CGALClip)->Unit(benchmark::kMillisecond);

// The eight cuts of the 3 x 3 x 1 grid: two across the torus, then two
// across each of the three slabs.
void BM_CGALGrid(benchmark::State& state)
{
    const SurfaceMesh& sm = TorusSurfaceMesh();
    const auto box = CGAL::Polygon_mesh_processing::bbox(sm);
    const double cx = (box.xmax() - box.xmin()) / 3, cy = (box.ymax() - box.ymin()) / 3;
    size_t parts = 0;
    for (auto _ : state) {
        std::vector<SurfaceMesh> slabs;
        SurfaceMesh work = sm, neg, pos;
        for (int m = 1; m <= 2; ++m) {
            const Kernel::Plane_3 p(Kernel::Point_3(box.xmin() + m * cx, 0, 0), Kernel::Vector_3(1, 0, 0));
            ClipBoth(work, p, &neg, &pos);
            slabs.push_back(neg);
            work = pos;
        }
        slabs.push_back(work);
        parts = 0;
        for (const SurfaceMesh& slab : slabs) {
            SurfaceMesh w = slab;
            for (int m = 1; m <= 2; ++m) {
                const Kernel::Plane_3 p(Kernel::Point_3(0, box.ymin() + m * cy, 0),
                                        Kernel::Vector_3(0, 1, 0));
                ClipBoth(w, p, &neg, &pos);
                parts += neg.number_of_faces() > 0;
                w = pos;
            }
            parts += w.number_of_faces() > 0;
        }
        benchmark::DoNotOptimize(parts);
    }
    state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_CGALGrid)->Unit(benchmark::kMillisecond);
#endif

} // namespace
