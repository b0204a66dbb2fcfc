// Polygon-face export of a box densified to about 1.6 million triangles (six
// planar regions, each of some 260,000 faces). With the references, CGAL's
// region growing over the same indexed mesh with least-squares plane regions
// at 0.81 degrees (the export's dot product of 0.9999) and no distance limit.
#include <benchmark/benchmark.h>
#include <vector>

#include "voq/geometry3d/Ring3D.h"
#include "voq/mesh/Mesh.h"

#if defined(VOQ_HAVE_CGAL) && defined(VOQ_HAVE_EIGEN)
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing_on_polygon_mesh.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

// Built once on first use, so the coarse box, its densifying and the mesh construction are never
// timed.
const VOQ::CMesh<float>& DenseBox()
{
    static const VOQ::CMesh<float> mesh = [] {
        const float a = 0, b = 100;
        // Corners span 0 to 100 on each axis; each row of q lists one face's four corners.
        const float c[8][3] = {{a, a, a}, {b, a, a}, {b, b, a}, {a, b, a},
                               {a, a, b}, {b, a, b}, {b, b, b}, {a, b, b}};
        const int q[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
        std::vector<float> box;
        for (const auto& f : q)
            for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) box.insert(box.end(), c[k], c[k] + 3);
        const VOQ::CMesh<float> coarse(box.data(), static_cast<int>(box.size()));
        std::vector<float> dense;
        // Densify writes the subdivided triangle soup into dense, which becomes the benchmarked
        // mesh.
        coarse.Densify(0.5, &dense, nullptr);
        return VOQ::CMesh<float>(dense.data(), static_cast<int>(dense.size()));
    }();
    return mesh;
}

void BM_ExportPolyFace(benchmark::State& state)
{
    const auto& mesh = DenseBox();
    // Reused across passes; the regions counter reports the size left by the last run.
    std::vector<VOQ::CRing3D<float>> regions;
    for (auto _ : state) {
        const int n = mesh.ExportPolyFace(false, 0, &regions, nullptr);
        benchmark::DoNotOptimize(n);
    }
    state.counters["faces"] = mesh.FaceCount();
    state.counters["regions"] = static_cast<double>(regions.size());
}
BENCHMARK(BM_ExportPolyFace)->Unit(benchmark::kMillisecond);

#if defined(VOQ_HAVE_CGAL) && defined(VOQ_HAVE_EIGEN)
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace RG = CGAL::Shape_detection::Polygon_mesh;

void BM_CGALRegionGrowing(benchmark::State& state)
{
    // Built once from the dense box's shared vertices and triangle indices, so CGAL grows regions
    // over the same indexed mesh.
    static const SurfaceMesh sm = [] {
        SurfaceMesh m;
        std::vector<VOQ::CPt3D<float>> vtx;
        std::vector<int> tri;
        DenseBox().GetVtx(&vtx);
        DenseBox().GetTriIdx(&tri);
        std::vector<SurfaceMesh::Vertex_index> vi;
        for (const auto& p : vtx) vi.push_back(m.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
        // t + 2 < size takes whole index triples only; vi maps each vertex index from GetVtx to
        // its CGAL handle, so GetTriIdx's indices must refer to that same vertex order.
        for (size_t t = 0; t + 2 < tri.size(); t += 3) m.add_face(vi[tri[t]], vi[tri[t + 1]], vi[tri[t + 2]]);
        return m;
    }();
    size_t count = 0;
    for (auto _ : state) {
        // The growing keeps a reference to the face range: it must outlive it.
        const SurfaceMesh::Face_range range = faces(sm);
        RG::One_ring_neighbor_query<SurfaceMesh> neighbours(sm);
        // A distance of 1e30 sets no distance limit, 0.81 is the angle in degrees, and 1 is the
        // smallest region size.
        RG::Least_squares_plane_fit_region<Kernel, SurfaceMesh> region(sm, 1e30, 0.81, 1, sm.points());
        CGAL::Shape_detection::Region_growing<SurfaceMesh::Face_range,
                                              RG::One_ring_neighbor_query<SurfaceMesh>,
                                              RG::Least_squares_plane_fit_region<Kernel, SurfaceMesh>>
            growing(range, neighbours, region);
        // A fresh vector each pass; count keeps the last pass's region total for the counter.
        std::vector<std::vector<std::size_t>> regions;
        growing.detect(std::back_inserter(regions));
        count = regions.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["faces"] = static_cast<double>(sm.number_of_faces());
    state.counters["regions"] = static_cast<double>(count);
}
BENCHMARK(BM_CGALRegionGrowing)->Unit(benchmark::kMillisecond);
#endif

} // namespace
