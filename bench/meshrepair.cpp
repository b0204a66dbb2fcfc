// Separation of 1,000 disjoint tori (1,000,000 triangles) into parts, as
// soups and as meshes with inner shells merged, and repair of a torus of a
// million triangles with 1,000 small holes and with every triangle shrunk
// apart from its neighbours. With the references, Open3D's
// ClusterConnectedTriangles on the same tori and admesh's stl_fill_holes on
// the torus with holes.
#include <benchmark/benchmark.h>
#include <vector>

#include "BenchUtil.h"
#include "voq/mesh/Mesh.h"

#ifdef VOQ_HAVE_OPEN3D
#include <open3d/Open3D.h>
#endif
#ifdef VOQ_HAVE_ADMESH
#include <admesh/stl.h>
#endif

namespace {

using Mesh = VOQ::CMesh<float>;

// 1,000 tori of 1,000 triangles each on a 10 x 10 x 10 grid, 150 apart.
const std::vector<float>& ToriSoup()
{
    static const std::vector<float> soup = [] {
        const std::vector<float> one = bench::Torus(25, 20);
        std::vector<float> all;
        all.reserve(one.size() * 1000);
        for (int k = 0; k < 1000; ++k) {
            const float d[3] = {150.0f * (k % 10), 150.0f * (k / 10 % 10), 150.0f * (k / 100)};
            for (size_t i = 0; i < one.size(); ++i) all.push_back(one[i] + d[i % 3]);
        }
        return all;
    }();
    return soup;
}

const Mesh& ToriMesh()
{
    static const Mesh mesh(ToriSoup().data(), static_cast<int>(ToriSoup().size()));
    return mesh;
}

void BM_SeparateSoups(benchmark::State& state)
{
    const Mesh& mesh = ToriMesh();
    std::vector<std::vector<float>> soups;
    std::vector<std::vector<VOQ::SColor>> colors;
    int n = 0;
    for (auto _ : state) {
        n = mesh.Separate(&soups, &colors);
        benchmark::DoNotOptimize(n);
    }
    state.counters["parts"] = n;
}
BENCHMARK(BM_SeparateSoups)->Unit(benchmark::kMillisecond);

void BM_SeparateMergedMeshes(benchmark::State& state)
{
    const Mesh& mesh = ToriMesh();
    std::vector<Mesh> meshes;
    int n = 0;
    for (auto _ : state) {
        n = mesh.Separate(&meshes, false);
        benchmark::DoNotOptimize(n);
    }
    state.counters["parts"] = n;
}
BENCHMARK(BM_SeparateMergedMeshes)->Unit(benchmark::kMillisecond);

// The torus of 1000 x 500 quads without the quads (k, 7k mod 500), k < 1000:
// 1,000 holes of four edges, no two of them touching.
const Mesh& HoledTorus()
{
    static const Mesh mesh = [] {
        const std::vector<float> full = bench::Torus(1000, 500);
        std::vector<float> soup;
        soup.reserve(full.size());
        for (int i = 0; i < 1000; ++i)
            for (int j = 0; j < 500; ++j)
                if (j != 7 * i % 500) {
                    const size_t q = (static_cast<size_t>(i) * 500 + static_cast<size_t>(j)) * 18;
                    soup.insert(soup.end(), full.begin() + static_cast<std::ptrdiff_t>(q),
                                full.begin() + static_cast<std::ptrdiff_t>(q + 18));
                }
        return Mesh(soup.data(), static_cast<int>(soup.size()));
    }();
    return mesh;
}

// Every triangle of the torus moved 10 % toward its centroid: a million
// separate triangles, each a hole of three edges.
const Mesh& ShrunkTorus()
{
    static const Mesh mesh = [] {
        std::vector<float> soup = bench::Torus(1000, 500);
        for (size_t t = 0; t + 9 <= soup.size(); t += 9)
            for (int k = 0; k < 3; ++k) {
                const float c = (soup[t + k] + soup[t + 3 + k] + soup[t + 6 + k]) / 3;
                for (int v = 0; v < 3; ++v) soup[t + 3 * v + k] = c + 0.9f * (soup[t + 3 * v + k] - c);
            }
        return Mesh(soup.data(), static_cast<int>(soup.size()));
    }();
    return mesh;
}

void RunRepair(benchmark::State& state, const Mesh& source)
{
    int r = 0, faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m(source);
        state.ResumeTiming();
        r = m.Repair();
        faces = m.FaceCount();
        benchmark::DoNotOptimize(r);
    }
    state.counters["result"] = r;
    state.counters["faces"] = faces;
}

void BM_RepairHoles(benchmark::State& state) { RunRepair(state, HoledTorus()); }
BENCHMARK(BM_RepairHoles)->Unit(benchmark::kMillisecond);

void BM_RepairShrunkApart(benchmark::State& state) { RunRepair(state, ShrunkTorus()); }
BENCHMARK(BM_RepairShrunkApart)->Unit(benchmark::kMillisecond);

#ifdef VOQ_HAVE_ADMESH
// admesh's hole filling on the same torus: the model is loaded and its
// neighbours found (stl_check_facets_exact) outside the timing, as our mesh
// is built outside it.
void BM_AdmeshFillHoles(benchmark::State& state)
{
    std::vector<float> soup;
    HoledTorus().GetCoord(&soup, nullptr);
    const int n = static_cast<int>(soup.size() / 9);
    int facets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stl_file stl;
        stl_initialize(&stl);
        stl.stats.type = inmemory;
        stl.stats.number_of_facets = n;
        stl.stats.original_num_facets = n;
        stl_allocate(&stl);
        for (int t = 0; t < n; ++t) {
            stl_facet& f = stl.facet_start[t];
            const float* p = soup.data() + 9 * static_cast<size_t>(t);
            for (int k = 0; k < 3; ++k) f.vertex[k] = stl_vertex{p[3 * k], p[3 * k + 1], p[3 * k + 2]};
            f.extra[0] = f.extra[1] = 0;
            stl_calculate_normal(&f.normal.x, &f);
        }
        stl_check_facets_exact(&stl);
        state.ResumeTiming();
        stl_fill_holes(&stl);
        state.PauseTiming();
        facets = stl.stats.number_of_facets;
        stl_close(&stl);
        state.ResumeTiming();
    }
    state.counters["faces"] = facets;
}
BENCHMARK(BM_AdmeshFillHoles)->Unit(benchmark::kMillisecond);
#endif

#ifdef VOQ_HAVE_OPEN3D
void BM_Open3DClusterConnectedTriangles(benchmark::State& state)
{
    const Mesh& mesh = ToriMesh();
    std::vector<VOQ::CPt3D<float>> vtx;
    std::vector<int> tri;
    mesh.GetVtx(&vtx);
    mesh.GetTriIdx(&tri);
    open3d::geometry::TriangleMesh o3d;
    for (const auto& p : vtx) o3d.vertices_.emplace_back(p.x, p.y, p.z);
    for (size_t i = 0; i + 2 < tri.size(); i += 3)
        o3d.triangles_.emplace_back(tri[i], tri[i + 1], tri[i + 2]);
    size_t n = 0;
    for (auto _ : state) {
        auto clusters = o3d.ClusterConnectedTriangles();
        n = std::get<1>(clusters).size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["parts"] = static_cast<double>(n);
}
BENCHMARK(BM_Open3DClusterConnectedTriangles)->Unit(benchmark::kMillisecond);
#endif

} // namespace
