// Slice models on a torus of a million triangles: the stacked model with 100
// hollow layers and dowels, and the orthogonal slotted model with 20 x 20
// planes. With the references, CGAL's Polygon_mesh_slicer on the same planes
// (its tree built once) followed by Clipper's ClipperOffset of every loop by
// the frame or wall width: the two steps that dominate both models.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "BenchUtil.h"
#include "voq/fabrication/MeshHash.h"
#include "voq/fabrication/MeshStack.h"

#ifdef VOQ_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>
#include <polyclipping/clipper.hpp>
#endif

namespace {

using VOQ::CPt3D;

// Built on the first call and kept for the process, so every benchmark and the CGAL conversion
// slice the same soup and no run pays for making it.
const std::vector<float>& TorusSoup()
{
    static const std::vector<float> soup = bench::Torus(1000, 500);
    return soup;
}

// The torus spans 30 along z: 101 spacings give 100 planes.
constexpr double kStackSpacing = 30.0 / 101;
// The same widths go to the Clipper offset of the reference, so both sides inset their loops by
// the same amount.
constexpr double kFrame = 2.0;
constexpr double kWall = 2.0;

void BM_StackGen(benchmark::State& state)
{
    const auto& soup = TorusSoup();
    VOQ::CMeshStack<float> m(soup.data(), static_cast<int>(soup.size()));
    std::vector<VOQ::CRing2D<float>> pieces;
    std::vector<CPt3D<int>> place;
    std::vector<float> heights;
    size_t holes = 0;
    for (auto _ : state) {
        // The size's third component carries kStackSpacing, the layer spacing that the reference's
        // z planes also use.
        m.Gen(2, true, 1, kFrame, 4.7, VOQ::CSize3D<double>(200, 200, kStackSpacing), &pieces, &place,
              &heights);
        benchmark::DoNotOptimize(pieces.data());
    }
    // The counters read the pieces left by the last iteration.
    for (const auto& p : pieces) holes += static_cast<size_t>(p.CountIRim());
    state.counters["pieces"] = static_cast<double>(pieces.size());
    state.counters["holes"] = static_cast<double>(holes);
}
BENCHMARK(BM_StackGen)->Unit(benchmark::kMillisecond);

void BM_HashGenOrtho(benchmark::State& state)
{
    const auto& soup = TorusSoup();
    VOQ::CMeshHash<float> m(soup.data(), static_cast<int>(soup.size()));
    std::vector<VOQ::CRing2D<float>> vr, hr;
    std::vector<CPt3D<int>> vl, hl;
    std::vector<float> vv, hv;
    for (auto _ : state) {
        // 20 and 20 here match the 20 z planes and 20 x planes that BM_CGALSlicerOffset_Hash
        // slices.
        m.GenOrtho(false, 20, 20, 0, 1, kWall, 0, VOQ::CSize3D<double>(200, 200, 1), &vr, &vl, &vv, &hr, &hl,
                   &hv);
        benchmark::DoNotOptimize(vr.data());
    }
    state.counters["vertical"] = static_cast<double>(vr.size());
    state.counters["horizontal"] = static_cast<double>(hr.size());
}
BENCHMARK(BM_HashGenOrtho)->Unit(benchmark::kMillisecond);

#ifdef VOQ_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

const SurfaceMesh& TorusSurfaceMesh()
{
    // The soup is welded through CMesh first so that the surface mesh gets shared vertices and
    // face indices rather than separate triangles; the conversion runs once, on the first call.
    static const SurfaceMesh sm = [] {
        const auto& soup = TorusSoup();
        VOQ::CMesh<float> mesh(soup.data(), static_cast<int>(soup.size()));
        SurfaceMesh m;
        std::vector<CPt3D<float>> vtx;
        std::vector<int> tri;
        mesh.GetVtx(&vtx);
        mesh.GetTriIdx(&tri);
        std::vector<SurfaceMesh::Vertex_index> vi;
        vi.reserve(vtx.size());
        for (const auto& p : vtx) vi.push_back(m.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
        // t + 2 < tri.size() stops before an incomplete trailing triple instead of reading past
        // the end.
        for (size_t t = 0; t + 2 < tri.size(); t += 3)
            m.add_face(vi[static_cast<size_t>(tri[t])], vi[static_cast<size_t>(tri[t + 1])],
                       vi[static_cast<size_t>(tri[t + 2])]);
        return m;
    }();
    return sm;
}

// Slices by every plane and offsets every loop inward by width (projected
// by dropping the plane's axis, scaled to Clipper's integers by 1000).
size_t SliceAndOffset(CGAL::Polygon_mesh_slicer<SurfaceMesh, Kernel>& slicer,
                      const std::vector<Kernel::Plane_3>& planes, const std::vector<int>& drop, double width)
{
    std::vector<std::vector<Kernel::Point_3>> polylines;
    size_t out = 0;
    for (size_t k = 0; k < planes.size(); ++k) {
        // The slicer appends through the back_inserter, so without this clear each plane would
        // also offset the loops of every earlier plane.
        polylines.clear();
        slicer(planes[k], std::back_inserter(polylines));
        ClipperLib::ClipperOffset off;
        for (const auto& l : polylines) {
            ClipperLib::Path path;
            path.reserve(l.size());
            for (const auto& p : l) {
                // drop names the plane normal's axis: 0 keeps (y, z), 2 keeps (x, y), and any
                // other value keeps (x, z). For example, with drop 2 the point (1.2, 3.4, 5.0)
                // becomes (1200, 3400).
                const double a = drop[k] == 0 ? p.y() : p.x();
                const double b = drop[k] == 2 ? p.y() : p.z();
                path.emplace_back(static_cast<ClipperLib::cInt>(a * 1000),
                                  static_cast<ClipperLib::cInt>(b * 1000));
            }
            off.AddPath(path, ClipperLib::jtSquare, ClipperLib::etClosedPolygon);
        }
        ClipperLib::Paths res;
        // A negative delta shrinks the loops; a width of 2 gives -2000 in the scaled units.
        // res.size() counts the loops after the offset, summed over all planes.
        off.Execute(res, -width * 1000);
        out += res.size();
    }
    return out;
}

void RunReference(benchmark::State& state, const std::vector<Kernel::Plane_3>& planes,
                  const std::vector<int>& drop, double width)
{
    CGAL::Polygon_mesh_slicer<SurfaceMesh, Kernel> slicer(TorusSurfaceMesh());
    // The slicer builds its tree on the first plane: once, outside the timing.
    std::vector<std::vector<Kernel::Point_3>> warm;
    // Slicing planes.front() makes the slicer build its tree before timing starts.
    slicer(planes.front(), std::back_inserter(warm));
    size_t n = 0;
    for (auto _ : state) {
        n = SliceAndOffset(slicer, planes, drop, width);
        benchmark::DoNotOptimize(n);
    }
    // n holds the loop count from the last iteration.
    state.counters["rims"] = static_cast<double>(n);
}

void BM_CGALSlicerOffset_Stack(benchmark::State& state)
{
    std::vector<Kernel::Plane_3> planes;
    // With z = -15 + kStackSpacing·(i + 1), the planes run from about -14.70 (i = 0) to about
    // 14.70 (i = 99). These are the 100 inner planes of 101 spacings over a span taken as -15 to
    // 15.
    for (int i = 0; i < 100; ++i)
        planes.emplace_back(Kernel::Point_3(0, 0, -15 + kStackSpacing * (i + 1)), Kernel::Vector_3(0, 0, 1));
    RunReference(state, planes, std::vector<int>(planes.size(), 2), kFrame);
}
BENCHMARK(BM_CGALSlicerOffset_Stack)->Unit(benchmark::kMillisecond);

void BM_CGALSlicerOffset_Hash(benchmark::State& state)
{
    std::vector<Kernel::Plane_3> planes;
    std::vector<int> drop;
    for (int i = 0; i < 20; ++i) {
        // Each i adds one z plane on a 30/21 grid and one x plane on a 130/21 grid from -65. For
        // example, i = 0 gives x ≈ -58.81. The drop entries 2 and 0 pick the matching projection
        // in SliceAndOffset.
        planes.emplace_back(Kernel::Point_3(0, 0, -15 + 30.0 * (i + 1) / 21), Kernel::Vector_3(0, 0, 1));
        drop.push_back(2);
        planes.emplace_back(Kernel::Point_3(-65 + 130.0 * (i + 1) / 21, 0, 0), Kernel::Vector_3(1, 0, 0));
        drop.push_back(0);
    }
    RunReference(state, planes, drop, kWall);
}
BENCHMARK(BM_CGALSlicerOffset_Hash)->Unit(benchmark::kMillisecond);
#endif

} // namespace
