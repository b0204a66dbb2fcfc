// Doubling runs of the operations whose work once grew with the square of
// what a file or a drag controls: each is timed at n and at 2n, and the
// summary after the table gives time(2n) / time(n) for each (linear work
// gives about 2, n log n a little more, quadratic work 4).
//
//   taskset -c 3 build-rel/bench/bench_doubling --benchmark_repetitions=3
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/init.h>
#include <wx/socket.h>

#include "BenchUtil.h"
#include "voq/display/DispMgr.h"
#include "voq/display/Dxf.h"
#include "voq/figure/FigFile.h"
#include "voq/foundation/Color.h"
#include "voq/geometry2d/Polyline.h"
#include "voq/geometry2d/RectGrid.h"
#include "voq/geometry3d/Ring3D.h"
#include "voq/image/FltImg.h"
#include "voq/mesh/Mesh.h"
#include "voq/shape/Detector.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/PtDisp.h"

#if defined(VOQ_HAVE_CGAL)
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

using namespace VOQ;

namespace {

constexpr double kPi = 3.141592653589793;

// ---------------------------------------------------------------- DXF

// An open outline of n vertices whose ends nearly meet: a wavy circle with a
// few small knots, as ClosePolyline closes it and cuts the knots away.
std::vector<CPt2D<double>> KnottedOutline(int n)
{
    std::vector<CPt2D<double>> v;
    std::mt19937 rng(5);
    // Jitter of a tenth of the spacing: the same outline at every n.
    const double spacing = 2 * kPi * 1000 / n;
    std::uniform_real_distribution<double> jitter(-0.1 * spacing, 0.1 * spacing);
    for (int k = 0; k < n; ++k) {
        const double a = 2 * kPi * k / n, r = 1000 + 3 * std::sin(40 * a);
        v.emplace_back(r * std::cos(a) + jitter(rng), r * std::sin(a) + jitter(rng));
        if (k % (n / 8) == n / 16 && k + 3 < n) {
            // A knot: a little loop back over the last edge.
            const CPt2D<double> p = v.back();
            const double t = 2 * kPi * 1000 / n;
            v.emplace_back(p.x - 2 * t * std::sin(a), p.y + 2 * t * std::cos(a));
            v.emplace_back(p.x - 0.5 * t * std::sin(a) - t * std::cos(a),
                           p.y + 0.5 * t * std::cos(a) - t * std::sin(a));
        }
    }
    return v;
}

void BM_ClosePolyline(benchmark::State& state)
{
    const std::vector<CPt2D<double>> outline = KnottedOutline(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<CShape*> shapes{new CPolyDisp(outline, false, SColor(), false)};
        CDxf::ClosePolyline(&shapes);
        benchmark::DoNotOptimize(shapes[0]);
        for (CShape* s : shapes) delete s;
    }
}

// A drawing of n blocks of one line each and n inserts of them.
void BM_DxfInserts(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_doubling_" + std::to_string(getpid()) + ".dxf");
    {
        std::ofstream out(path);
        out << "0\nSECTION\n2\nBLOCKS\n";
        for (int b = 0; b < n; ++b)
            out << "0\nBLOCK\n2\nB" << b << "\n0\nLINE\n10\n0\n20\n0\n11\n"
                << b + 1 << "\n21\n1\n0\nENDBLK\n";
        out << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        std::mt19937 rng(9);
        std::uniform_int_distribution<int> pick(0, n - 1);
        for (int k = 0; k < n; ++k) out << "0\nINSERT\n2\nB" << pick(rng) << "\n10\n" << k << "\n20\n0\n";
        out << "0\nENDSEC\n0\nEOF\n";
    }
    const std::wstring wpath = path.wstring();
    for (auto _ : state) {
        CDxf dxf;
        std::vector<CShape*> shapes;
        if (!dxf.Read(wpath.c_str(), false, false, false, false, &shapes)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(shapes.data());
        for (CShape* s : shapes) delete s;
    }
    std::filesystem::remove(path);
}

// About 2 KB of DXF that doubles a triangle and a line through nested
// blocks: 2^depth triangles with a corner on the bottom side of an outline
// drawn as 2^depth + 4 loose lines, so that the joined outline has a vertex
// at every touch; with teeth, the bottom side a row of teeth drawn as two
// lines each and the triangles standing on their tips. Read with every
// option on, the outline and the triangles become one part of 2^depth
// holes touching it; written as STL, that part's region is triangulated.
std::filesystem::path TouchingDxf(int depth, bool teeth = false)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_doubling_touch_" + std::to_string(getpid()) + ".dxf");
    std::ofstream out(path);
    if (teeth)
        out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nT0\n0\nLWPOLYLINE\n90\n3\n70\n1\n10\n5\n20\n5\n10\n8\n20"
               "\n11"
               "\n10\n2\n20\n11\n0\nENDBLK\n0\nBLOCK\n2\nL0\n0\nLINE\n10\n0\n20\n0\n11\n5\n21\n5\n0\nLINE\n10"
               "\n5\n20"
               "\n5\n11\n10\n21\n0\n0\nENDBLK\n";
    else
        out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nT0\n0\nLWPOLYLINE\n90\n3\n70\n1\n10\n10\n20\n0\n10\n13\n2"
               "0\n6"
               "\n"
               "10\n7\n20\n6\n0\nENDBLK\n0\nBLOCK\n2\nL0\n0\nLINE\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDBLK\n";
    for (int k = 1; k <= depth; ++k)
        for (const char* b : {"T", "L"})
            out << "0\nBLOCK\n2\n"
                << b << k << "\n0\nINSERT\n2\n"
                << b << k - 1 << "\n0\nINSERT\n2\n"
                << b << k - 1 << "\n10\n"
                << 10 * (1 << (k - 1)) << "\n20\n0\n0\nENDBLK\n";
    const int w = 10 * (1 << depth);
    out << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nT" << depth << "\n0\nINSERT\n2\nL" << depth
        << "\n0\nLINE\n10\n"
        << w << "\n20\n0\n11\n"
        << w + 10 << "\n21\n0\n0\nLINE\n10\n"
        << w + 10 << "\n20\n0\n11\n"
        << w + 10 << "\n21\n40\n0\nLINE\n10\n"
        << w + 10 << "\n20\n40\n11\n0\n21\n40\n"
        << "0\nLINE\n10\n0\n20\n40\n11\n0\n21\n0\n0\nENDSEC\n0\nEOF\n";
    return path;
}

void TouchingInserts(benchmark::State& state, bool teeth)
{
    const std::filesystem::path path = TouchingDxf(static_cast<int>(state.range(0)), teeth);
    const std::wstring wpath = path.wstring();
    size_t shapes = 0;
    for (auto _ : state) {
        CDxf dxf;
        std::vector<CShape*> list;
        if (!dxf.Read(wpath.c_str(), true, true, true, true, &list)) state.SkipWithError("read failed");
        shapes = list.size();
        for (CShape* s : list) delete s;
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["shapes"] = static_cast<double>(shapes);
    std::filesystem::remove(path);
}
void BM_DxfTouchingInserts(benchmark::State& state) { TouchingInserts(state, false); }
void BM_DxfTouchingTeeth(benchmark::State& state) { TouchingInserts(state, true); }

void BM_DxfTouchingPartsSTL(benchmark::State& state)
{
    const std::filesystem::path path = TouchingDxf(static_cast<int>(state.range(0)));
    SColorTable::Initialize();
    CDispMgr m;
    if (!m.OpenDXF(path.wstring().c_str(), true, true, true, false)) state.SkipWithError("read failed");
    const std::filesystem::path stl = std::filesystem::path(path).replace_extension(".stl");
    for (auto _ : state)
        if (!m.SaveSTL(stl.wstring().c_str(), 3)) state.SkipWithError("save failed");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(stl));
    std::filesystem::remove(path);
    std::filesystem::remove(stl);
}

// ---------------------------------------------------------------- self-crossings

// A closed star alternating radius 1000 and 10: every spoke's box overlaps
// the centre, yet no two spokes cross.
std::vector<CPt2D<double>> StarOutline(int n)
{
    std::vector<CPt2D<double>> v;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * kPi * k / n, r = k % 2 ? 10 : 1000;
        v.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return v;
}

// Outlines that cross themselves often, each made for n vertices:
// 0 the star with its outer vertices shifted by up to three spokes (spokes
// cross their neighbours), 1 a closed random walk, 2 a zigzag over the x axis
// and back whose return crosses the way out at every edge, 3 a circle with
// nearby vertices swapped (small knots everywhere), 4 a spiral out and back
// the other way round, whose long chords cross the neighbouring turns at
// nearly every edge (most of it is cut away, turn by turn).
std::vector<CPt2D<double>> CrossingOutline(int kind, int n)
{
    std::mt19937 rng(17 + kind);
    std::uniform_real_distribution<double> uni(-1, 1);
    std::vector<CPt2D<double>> v;
    const double step = 2 * kPi / n;
    for (int k = 0; k < n; ++k) {
        switch (kind) {
        case 0: {
            const double a = step * (k + (k % 2 ? 0 : 3 * uni(rng))), r = k % 2 ? 10 : 1000;
            v.emplace_back(r * std::cos(a), r * std::sin(a));
            break;
        }
        case 1: {
            const CPt2D<double> p = v.empty() ? CPt2D<double>(0, 0) : v.back();
            v.emplace_back(p.x + uni(rng), p.y + uni(rng));
            break;
        }
        case 2: {
            const int m = n / 2, q = k < m ? k : k - m;
            if (k < m)
                v.emplace_back(q, q % 2 ? -1 : 1);
            else
                v.emplace_back(m - 1.5 - q, q % 2 ? -1.5 : 1.5);
            break;
        }
        case 4: {
            const int m = n / 2, t = k < m ? k : n - 1 - k;
            const double r = 50 + 2000.0 * t / m, a = k < m ? 0.37 * t : 1.3 - 0.37 * t;
            v.emplace_back(r * std::cos(a), r * std::sin(a));
            break;
        }
        default: v.emplace_back(1000 * std::cos(step * k), 1000 * std::sin(step * k));
        }
    }
    if (kind == 3)
        for (int k = 0; k + 6 < n; ++k)
            if (uni(rng) > 0.6) std::swap(v[k], v[k + 1 + std::uniform_int_distribution<int>(0, 4)(rng)]);
    return v;
}

template <class T> void RunRemoveIntsec(benchmark::State& state, const std::vector<CPt2D<T>>& outline)
{
    size_t left = 0;
    for (auto _ : state) {
        std::vector<CPt2D<T>> v = outline;
        RemoveIntsec(&v, true);
        left = v.size();
        benchmark::DoNotOptimize(v.data());
    }
    state.counters["left"] = static_cast<double>(left);
}

void BM_RemoveIntsecStar(benchmark::State& state)
{
    RunRemoveIntsec(state, StarOutline(static_cast<int>(state.range(0))));
}

// The star in float: side values carry the rounding of float differences.
void BM_RemoveIntsecFloatStar(benchmark::State& state)
{
    std::vector<CPt2D<float>> v;
    for (const CPt2D<double>& p : StarOutline(static_cast<int>(state.range(0))))
        v.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    RunRemoveIntsec(state, v);
}

void BM_RemoveIntsecCrossStar(benchmark::State& state)
{
    RunRemoveIntsec(state, CrossingOutline(0, static_cast<int>(state.range(0))));
}

void BM_RemoveIntsecWalk(benchmark::State& state)
{
    RunRemoveIntsec(state, CrossingOutline(1, static_cast<int>(state.range(0))));
}

void BM_RemoveIntsecZigzag(benchmark::State& state)
{
    RunRemoveIntsec(state, CrossingOutline(2, static_cast<int>(state.range(0))));
}

void BM_RemoveIntsecKnots(benchmark::State& state)
{
    RunRemoveIntsec(state, CrossingOutline(3, static_cast<int>(state.range(0))));
}

void BM_RemoveIntsecSpiral(benchmark::State& state)
{
    RunRemoveIntsec(state, CrossingOutline(4, static_cast<int>(state.range(0))));
}

// ---------------------------------------------------------------- mesh

// A wavy sheet of about n faces whose vertex sides leave most faces with a
// lone corner, every face listed as a sliver, and both soups holding every
// face's corners (a vertex repeats once for each face around it).
void BM_DegenerateFace(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int nu = static_cast<int>(std::sqrt(n / 2.0)), nv = n / 2 / nu;
    std::vector<float> soup;
    auto at = [](int i, int j) {
        return CPt3D<float>(static_cast<float>(i), static_cast<float>(j),
                            static_cast<float>(0.3 * std::sin(0.3 * i) * std::cos(0.2 * j)));
    };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            for (const CPt3D<float>& p :
                 {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                soup.insert(soup.end(), {p.x, p.y, p.z});
    CMesh<float> mesh;
    if (!mesh.SetMesh(soup.data(), static_cast<int>(soup.size()), nullptr)) state.SkipWithError("no mesh");
    std::vector<char> signs(static_cast<size_t>(nu + 1) * static_cast<size_t>(nv + 1));
    for (size_t k = 0; k < signs.size(); ++k) signs[k] = static_cast<char>(k % 3 == 0 ? -1 : 1);
    std::vector<int> list(static_cast<size_t>(mesh.FaceCount()));
    for (size_t k = 0; k < list.size(); ++k) list[k] = static_cast<int>(k);
    for (auto _ : state) {
        std::vector<float> upper = soup, lower = soup;
        mesh.DegenerateFace(signs, list, &upper, &lower);
        benchmark::DoNotOptimize(upper.data());
    }
}

// ---------------------------------------------------------------- figure socket

// A figure data message of n figures replacing n figures, every other one
// with a size word that disagrees with its counts (so removed at the end).
class CSocketPair {
public:
    CSocketPair()
    {
        static wxInitializer* init = new wxInitializer();
        static const bool sockets = wxSocketBase::Initialize();
        (void)init;
        (void)sockets;
        wxIPV4address addr;
        addr.Hostname("127.0.0.1");
        addr.Service(0);
        m_server = std::make_unique<wxSocketServer>(addr, wxSOCKET_BLOCK | wxSOCKET_REUSEADDR);
        wxIPV4address local;
        m_server->GetLocal(local);
        m_port = local.Service();
    }
    bool Ok() const { return m_server && m_server->IsOk(); }

    // Sends the bytes from a client thread and reads them with the reader.
    template <class F> int Exchange(const std::string& bytes, F reader)
    {
        const unsigned short port = m_port;
        std::thread client([port, &bytes]() {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                size_t sent = 0;
                while (sent < bytes.size()) {
                    const ssize_t k = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                    if (k <= 0) break;
                    sent += static_cast<size_t>(k);
                }
                ::shutdown(fd, SHUT_WR);
                char sink[256];
                while (::recv(fd, sink, sizeof sink, 0) > 0) {}
            }
            ::close(fd);
        });
        wxSocketBase* sock = m_server->Accept(true);
        const int result = sock ? reader(sock) : -1;
        client.join();
        return result;
    }

private:
    std::unique_ptr<wxSocketServer> m_server;
    unsigned short m_port = 0;
};

SFigHeader CurveHeader(int n)
{
    SFigHeader h;
    h.headerSize = 48;
    h.figType = 2;
    h.xType = h.yType = h.zType = 7; // float
    h.yCount = 2;
    h.dataSize = 8;
    h.figCount = n;
    return h;
}

void BM_SocketRemovesFigures(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    static CSocketPair pair;
    if (!pair.Ok()) {
        state.SkipWithError("no socket");
        return;
    }
    std::string msg;
    for (int i = 0; i < n; ++i) {
        SFigHeader h = CurveHeader(n);
        if (i % 2) h.dataSize = 4;
        unsigned char b[SFigHeader::kBytes];
        h.Pack(b);
        msg.append(reinterpret_cast<char*>(b), sizeof b);
        msg.append(static_cast<size_t>(h.dataSize), '\0');
    }
    for (auto _ : state) {
        state.PauseTiming();
        CFigFile doc;
        for (int i = 0; i < n; ++i) doc.AddFig(CurveHeader(1));
        state.ResumeTiming();
        if (pair.Exchange(msg, [&](wxSocketBase* s) { return doc.ReadSocket(s); }) != 2 ||
            doc.FigCount() != n / 2)
            state.SkipWithError("read failed");
    }
}

// n figures handed over as headers and buffers: the first n / 2 replace
// figures of another shape in place, the rest are appended.
void BM_ReadBufferFigures(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<SFigHeader> heads(static_cast<size_t>(n), CurveHeader(n));
    const float data[2] = {1, 2};
    const std::vector<const void*> bufs(static_cast<size_t>(n), data);
    SFigHeader other = CurveHeader(1);
    other.yCount = 1;
    other.dataSize = 4;
    for (auto _ : state) {
        state.PauseTiming();
        CFigFile doc;
        for (int i = 0; i < n / 2; ++i) doc.AddFig(other);
        state.ResumeTiming();
        if (!doc.ReadBuffer(heads.data(), bufs.data(), n) || doc.FigCount() != n)
            state.SkipWithError("read failed");
    }
}

// ---------------------------------------------------------------- rectangle grid

// n unit squares packed in a square, one far outline and a frame around all:
// build the grid and ask for every square's corner.
void BM_RectGridCluster(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::sqrt(static_cast<double>(n)));
    std::vector<CRect<double>> rects;
    for (int k = 0; k < n; ++k) {
        const double x = (k % side) * 1.5, y = (k / side) * 1.5;
        rects.emplace_back(x, y, x + 1, y + 1);
    }
    rects.emplace_back(1e7, 1e7, 1e7 + 1, 1e7 + 1);
    std::vector<int> found;
    for (auto _ : state) {
        const CRectGrid grid(rects);
        size_t total = 0;
        for (int k = 0; k < n; ++k) {
            grid.Find(CPt2D<double>(rects[k].left, rects[k].top), &found);
            total += found.size();
        }
        benchmark::DoNotOptimize(total);
    }
}

// ---------------------------------------------------------------- circle detector

// One detection step (a drag) of a circle detector of radius R over a disc of
// radius 0.85 R on an image just holding it.
void BM_CircleDetector(benchmark::State& state)
{
    const int R = static_cast<int>(state.range(0));
    const int size = 2 * R + 200;
    CFltImg img(size, size);
    const double c = size / 2.0 + 0.3, r = 0.85 * R;
    float* d = img.Data().Ptr();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            d[static_cast<size_t>(y) * size + x] =
                (x - c) * (x - c) + (y - c) * (y - c) < r * r ? 220.0f : 20.0f;
    img.FloatDataChanged();
    CCircleDet det(&img, CCircle<double>(size / 2.0, size / 2.0, R), SColor(255, 255, 255));
    for (auto _ : state) {
        det.Detect(nullptr);
        benchmark::DoNotOptimize(det.m_group.Count());
    }
    // The Hough work of one step: centre cells x edge points votes, centre
    // cells x radius bins normalisations (upper bounds; rows out of reach
    // are skipped).
    long long points = 0;
    for (const CShape* s : det.m_group.m_vShape)
        if (dynamic_cast<const CPtDisp*>(s)) ++points;
    const int full = std::min(static_cast<int>(0.6 * R) / 2, kMaxHoughBins);
    const long long bins = CircleDetCentreBins(R, full, points);
    state.counters["points"] = static_cast<double>(points);
    state.counters["centre_bins"] = static_cast<double>(bins);
    state.counters["votes"] = static_cast<double>(bins * bins * points);
    state.counters["norms"] = static_cast<double>(bins * bins * full);
}

BENCHMARK(BM_ClosePolyline)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfInserts)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfTouchingInserts)->DenseRange(9, 13)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DxfTouchingTeeth)->DenseRange(9, 13)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DxfTouchingPartsSTL)->DenseRange(9, 11)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RemoveIntsecStar)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveIntsecFloatStar)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveIntsecCrossStar)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveIntsecWalk)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveIntsecZigzag)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveIntsecKnots)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveIntsecSpiral)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DegenerateFace)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SocketRemovesFigures)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBufferFigures)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectGridCluster)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircleDetector)->Arg(850)->Arg(1700)->Arg(3400)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---------------------------------------------------------------- regions with many holes

// Perforated plates, grilles and slotted panels of n holes: square holes and
// round holes (360 points) in a grid, thin slots stacked with their ends on
// one x (aligned) or moved by up to 8 units (jittered). Joining the rims
// (CombineRim) alone, the region's triangulation (Triangulate,
// TriangulateIdx), the same region flat in 3D (CRing3D::Triangulate) and,
// with the references, CGAL's constrained Delaunay triangulation of its rims
// (constraints only, faces not marked: a lower bound of a full region
// triangulation there). Beside them the plain cases the same paths take
// most often: a wavy outline of 24 n points alone, and one of 16 n points
// with four round holes of 2 n points.
enum class HoleFamily { Square, Round, AlignedSlots, JitteredSlots, WavyRim, FourHoles };

CRing2D<float> HoleRegion(HoleFamily f, int n)
{
    CRing2D<float> rg;
    if (f == HoleFamily::WavyRim) {
        rg.ORim() = bench::WavyLoop(0, 0, 1000, 24 * n, false);
        return rg;
    }
    if (f == HoleFamily::FourHoles) {
        rg.ORim() = bench::WavyLoop(0, 0, 1000, 16 * n, false);
        for (int k = 0; k < 4; ++k)
            rg.AddIRim(bench::WavyLoop(k % 2 ? 400 : -400, k / 2 ? 400 : -400, 200, 2 * n, true));
        return rg;
    }
    if (f == HoleFamily::AlignedSlots || f == HoleFamily::JitteredSlots) {
        std::mt19937 rng(9);
        std::uniform_int_distribution<int> jitter(0, 8);
        rg.ORim() = {{0, 0}, {400, 0}, {400, 6.0f * n + 4}, {0, 6.0f * n + 4}};
        for (int i = 0; i < n; ++i) {
            float x0 = 10, x1 = 390;
            if (f == HoleFamily::JitteredSlots) {
                x0 += static_cast<float>(jitter(rng));
                x1 -= static_cast<float>(jitter(rng));
            }
            const float y = 2.0f + 6.0f * i;
            rg.AddIRim({{x0, y}, {x1, y}, {x1, y + 2}, {x0, y + 2}});
        }
        return rg;
    }
    const int cols = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(n)))));
    const int rows = (n + cols - 1) / cols;
    const float pitch = 20;
    rg.ORim() = {{0, 0}, {cols * pitch + 4, 0}, {cols * pitch + 4, rows * pitch + 4}, {0, rows * pitch + 4}};
    for (int k = 0; k < n; ++k) {
        const float x = 2 + pitch * static_cast<float>(k % cols) + 2,
                    y = 2 + pitch * static_cast<float>(k / cols) + 2;
        if (f == HoleFamily::Square) {
            rg.AddIRim({{x, y}, {x + 14, y}, {x + 14, y + 14}, {x, y + 14}});
        } else {
            std::vector<CPt2D<float>> h;
            for (int a = 0; a < 360; ++a) {
                const double t = 2 * kPi * a / 360;
                h.emplace_back(static_cast<float>(x + 7 + 7 * std::cos(t)),
                               static_cast<float>(y + 7 + 7 * std::sin(t)));
            }
            rg.AddIRim(h);
        }
    }
    return rg;
}

void RunJoinRims(benchmark::State& state, HoleFamily f)
{
    const CRing2D<float> rg = HoleRegion(f, static_cast<int>(state.range(0)));
    std::vector<CPt2D<float>> pts;
    std::vector<CPt2D<int>> origin;
    for (auto _ : state) {
        rg.CombineRim(&pts, &origin);
        benchmark::DoNotOptimize(pts.data());
    }
    state.counters["vertices"] = static_cast<double>(pts.size());
}

void RunRegionTriangulate(benchmark::State& state, HoleFamily f, int path)
{
    const CRing2D<float> rg = HoleRegion(f, static_cast<int>(state.range(0)));
    CRing3D<float> r3;
    if (path == 2) {
        // Flat in a tilted plane: z = x / 4 + y / 8.
        auto lift = [](const std::vector<CPt2D<float>>& r) {
            std::vector<CPt3D<float>> v;
            for (const auto& p : r) v.emplace_back(p.x, p.y, p.x / 4 + p.y / 8);
            return v;
        };
        r3.SetORim(lift(rg.ORim()));
        for (int h = 0; h < rg.CountIRim(); ++h) r3.AddIRim(lift(rg.IRim(h)));
    }
    std::vector<CPt2D<float>> tri;
    std::vector<CPt2D<int>> idx;
    std::vector<CPt3D<float>> tri3;
    size_t corners = 0;
    for (auto _ : state) {
        if (path == 0)
            corners = (rg.Triangulate(&tri), tri.size());
        else if (path == 1)
            corners = (rg.TriangulateIdx(&idx), idx.size());
        else
            corners = (r3.Triangulate(&tri3), tri3.size());
        benchmark::DoNotOptimize(corners);
    }
    state.counters["triangles"] = static_cast<double>(corners) / 3.0;
}

#define VOQ_HOLE_BENCH(Name, F)                                                                              \
    void BM_JoinRims##Name(benchmark::State& state) { RunJoinRims(state, F); }                               \
    void BM_Triangulate##Name(benchmark::State& state) { RunRegionTriangulate(state, F, 0); }                \
    void BM_TriangulateIdx##Name(benchmark::State& state) { RunRegionTriangulate(state, F, 1); }             \
    void BM_Ring3DTriangulate##Name(benchmark::State& state) { RunRegionTriangulate(state, F, 2); }
VOQ_HOLE_BENCH(SquareGrille, HoleFamily::Square)
VOQ_HOLE_BENCH(RoundGrille, HoleFamily::Round)
VOQ_HOLE_BENCH(AlignedSlots, HoleFamily::AlignedSlots)
VOQ_HOLE_BENCH(JitteredSlots, HoleFamily::JitteredSlots)
VOQ_HOLE_BENCH(WavyRim, HoleFamily::WavyRim)
VOQ_HOLE_BENCH(FourHoles, HoleFamily::FourHoles)
#undef VOQ_HOLE_BENCH

#if defined(VOQ_HAVE_CGAL)
// Itag: rims that cross each other need CGAL::Exact_predicates_tag.
template <class Itag = CGAL::Default, class T>
void RunCGALRegion(benchmark::State& state, const CRing2D<T>& rg)
{
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using CDT = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, Itag>;
    std::vector<std::vector<Kernel::Point_2>> loops;
    auto add = [&loops](const std::vector<CPt2D<T>>& r) {
        loops.emplace_back();
        for (const auto& p : r) loops.back().emplace_back(p.x, p.y);
    };
    add(rg.ORim());
    for (int h = 0; h < rg.CountIRim(); ++h) add(rg.IRim(h));
    size_t faces = 0;
    for (auto _ : state) {
        CDT cdt;
        for (const auto& l : loops) cdt.insert_constraint(l.begin(), l.end(), true);
        faces = cdt.number_of_faces();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = static_cast<double>(faces);
}
void RunCGALRegion(benchmark::State& state, HoleFamily f,
                   CRing2D<float> (*make)(HoleFamily, int) = HoleRegion)
{
    RunCGALRegion(state, make(f, static_cast<int>(state.range(0))));
}
void BM_CGALSquareGrille(benchmark::State& state) { RunCGALRegion(state, HoleFamily::Square); }
void BM_CGALRoundGrille(benchmark::State& state) { RunCGALRegion(state, HoleFamily::Round); }
void BM_CGALAlignedSlots(benchmark::State& state) { RunCGALRegion(state, HoleFamily::AlignedSlots); }
void BM_CGALJitteredSlots(benchmark::State& state) { RunCGALRegion(state, HoleFamily::JitteredSlots); }
#endif

// Holes 1,000 to 16,000 (round grilles: 360 points a hole, to 8,000).
#define VOQ_HOLE_SIZES(b, top)                                                                               \
    BENCHMARK(b)                                                                                             \
        ->Arg(1000)                                                                                          \
        ->Arg(2000)                                                                                          \
        ->Arg(4000)                                                                                          \
        ->Arg(8000)                                                                                          \
        ->Arg(top)                                                                                           \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)
#define VOQ_ROUND_SIZES(b)                                                                                   \
    BENCHMARK(b)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(1)
VOQ_HOLE_SIZES(BM_JoinRimsSquareGrille, 16000);
VOQ_ROUND_SIZES(BM_JoinRimsRoundGrille);
VOQ_HOLE_SIZES(BM_JoinRimsAlignedSlots, 16000);
VOQ_HOLE_SIZES(BM_JoinRimsJitteredSlots, 16000);
VOQ_HOLE_SIZES(BM_TriangulateSquareGrille, 16000);
VOQ_ROUND_SIZES(BM_TriangulateRoundGrille);
VOQ_HOLE_SIZES(BM_TriangulateAlignedSlots, 16000);
VOQ_HOLE_SIZES(BM_TriangulateJitteredSlots, 16000);
VOQ_HOLE_SIZES(BM_TriangulateIdxSquareGrille, 16000);
VOQ_ROUND_SIZES(BM_TriangulateIdxRoundGrille);
VOQ_HOLE_SIZES(BM_TriangulateIdxAlignedSlots, 16000);
VOQ_HOLE_SIZES(BM_TriangulateIdxJitteredSlots, 16000);
VOQ_HOLE_SIZES(BM_Ring3DTriangulateSquareGrille, 16000);
VOQ_ROUND_SIZES(BM_Ring3DTriangulateRoundGrille);
VOQ_HOLE_SIZES(BM_Ring3DTriangulateAlignedSlots, 16000);
VOQ_HOLE_SIZES(BM_Ring3DTriangulateJitteredSlots, 16000);
VOQ_ROUND_SIZES(BM_JoinRimsWavyRim);
VOQ_ROUND_SIZES(BM_TriangulateWavyRim);
VOQ_ROUND_SIZES(BM_TriangulateIdxWavyRim);
VOQ_ROUND_SIZES(BM_Ring3DTriangulateWavyRim);
VOQ_ROUND_SIZES(BM_JoinRimsFourHoles);
VOQ_ROUND_SIZES(BM_TriangulateFourHoles);
VOQ_ROUND_SIZES(BM_TriangulateIdxFourHoles);
VOQ_ROUND_SIZES(BM_Ring3DTriangulateFourHoles);
#if defined(VOQ_HAVE_CGAL)
VOQ_HOLE_SIZES(BM_CGALSquareGrille, 16000);
VOQ_ROUND_SIZES(BM_CGALRoundGrille);
VOQ_HOLE_SIZES(BM_CGALAlignedSlots, 16000);
VOQ_HOLE_SIZES(BM_CGALJitteredSlots, 16000);
#endif

// ---------------------------------------------------------------- grilles turned in 3D

// The square and round grilles above out of the axis planes, rounded to
// float, triangulated as planar 3D regions (CRing3D<float>::Triangulate):
// tilted onto the plane z = x / 4 + y / 8, or turned by 0.5 about x and
// then by 0.3 about y. Beside them, CGAL's constrained Delaunay
// triangulation of the region as Triangulate flattens it. The rounding
// moves the holes' points that lay on one line (the ends of the bridges
// along a row or a column) a little off it, and float ear clipping can
// cut such a run into slivers that turn the wrong way.
CRing3D<float> TurnedGrille(HoleFamily f, int n, bool turned)
{
    const CRing2D<float> rg = HoleRegion(f, n);
    const double ca = std::cos(0.5), sa = std::sin(0.5), cb = std::cos(0.3), sb = std::sin(0.3);
    const auto turn = [&](const std::vector<CPt2D<float>>& rim) {
        std::vector<CPt3D<float>> v;
        v.reserve(rim.size());
        for (const CPt2D<float>& p : rim) {
            if (!turned) {
                v.emplace_back(p.x, p.y, p.x / 4 + p.y / 8);
                continue;
            }
            // About x: (x, y cos a, y sin a); then about y.
            const double x = p.x, y = ca * p.y, z = sa * p.y;
            v.emplace_back(static_cast<float>(cb * x + sb * z), static_cast<float>(y),
                           static_cast<float>(-sb * x + cb * z));
        }
        return v;
    };
    CRing3D<float> r3;
    r3.SetORim(turn(rg.ORim()));
    for (int h = 0; h < rg.CountIRim(); ++h) r3.AddIRim(turn(rg.IRim(h)));
    return r3;
}

void RunTurnedGrille(benchmark::State& state, HoleFamily f, bool turned)
{
    const CRing3D<float> r3 = TurnedGrille(f, static_cast<int>(state.range(0)), turned);
    std::vector<CPt3D<float>> tri;
    for (auto _ : state) {
        r3.Triangulate(&tri);
        benchmark::DoNotOptimize(tri.data());
    }
    state.counters["triangles"] = static_cast<double>(tri.size()) / 3.0;
}
#if defined(VOQ_HAVE_CGAL)
void RunCGALTurnedGrille(benchmark::State& state, HoleFamily f, bool turned)
{
    CRing2D<float> flat;
    RotateToXY(TurnedGrille(f, static_cast<int>(state.range(0)), turned), &flat, nullptr, nullptr);
    RunCGALRegion(state, flat);
}
#define VOQ_TURNED_CGAL(Name, F, turned)                                                                     \
    void BM_CGAL##Name(benchmark::State& state) { RunCGALTurnedGrille(state, F, turned); }
#else
#define VOQ_TURNED_CGAL(Name, F, turned)
#endif
#define VOQ_TURNED_BENCH(Name, F, turned)                                                                    \
    void BM_Ring3D##Name(benchmark::State& state) { RunTurnedGrille(state, F, turned); }                     \
    VOQ_TURNED_CGAL(Name, F, turned)
VOQ_TURNED_BENCH(TiltedSquareGrille, HoleFamily::Square, false)
VOQ_TURNED_BENCH(TiltedRoundGrille, HoleFamily::Round, false)
VOQ_TURNED_BENCH(TurnedSquareGrille, HoleFamily::Square, true)
VOQ_TURNED_BENCH(TurnedRoundGrille, HoleFamily::Round, true)
#undef VOQ_TURNED_BENCH
#undef VOQ_TURNED_CGAL
VOQ_HOLE_SIZES(BM_Ring3DTiltedSquareGrille, 16000);
VOQ_ROUND_SIZES(BM_Ring3DTiltedRoundGrille);
VOQ_HOLE_SIZES(BM_Ring3DTurnedSquareGrille, 16000);
VOQ_ROUND_SIZES(BM_Ring3DTurnedRoundGrille);
#if defined(VOQ_HAVE_CGAL)
VOQ_HOLE_SIZES(BM_CGALTiltedSquareGrille, 16000);
VOQ_ROUND_SIZES(BM_CGALTiltedRoundGrille);
VOQ_HOLE_SIZES(BM_CGALTurnedSquareGrille, 16000);
VOQ_ROUND_SIZES(BM_CGALTurnedRoundGrille);
#endif
#undef VOQ_HOLE_SIZES
#undef VOQ_ROUND_SIZES

// ---------------------------------------------------------------- rims joined by rays

// The grilles and slotted panels above with one more hole near the outer
// rim's first corner that passes twice through its vertex nearest to it: the
// closest-pair joining refuses at its first bridge, so the ray joining joins
// every hole. Joining alone, the float triangulation, and CGAL's constrained
// Delaunay triangulation of the same rims.
CRing2D<float> RayJoinedRegion(HoleFamily f, int n)
{
    CRing2D<float> rg = HoleRegion(f, n);
    rg.AddIRim({{1, 1}, {3, 1.4f}, {3, 2.2f}, {1, 1}, {2.2f, 3}, {1.4f, 3}});
    return rg;
}

void RunRayJoin(benchmark::State& state, HoleFamily f, bool triangulate)
{
    const CRing2D<float> rg = RayJoinedRegion(f, static_cast<int>(state.range(0)));
    std::vector<CPt2D<float>> pts;
    std::vector<CPt2D<int>> origin;
    for (auto _ : state) {
        if (triangulate)
            rg.Triangulate(&pts);
        else
            rg.CombineRim(&pts, &origin);
        benchmark::DoNotOptimize(pts.data());
    }
    state.counters["vertices"] = static_cast<double>(pts.size());
}

#define VOQ_RAY_BENCH(Name, F)                                                                               \
    void BM_RayJoinRims##Name(benchmark::State& state) { RunRayJoin(state, F, false); }                      \
    void BM_RayTriangulate##Name(benchmark::State& state) { RunRayJoin(state, F, true); }
VOQ_RAY_BENCH(SquareGrille, HoleFamily::Square)
VOQ_RAY_BENCH(RoundGrille, HoleFamily::Round)
VOQ_RAY_BENCH(AlignedSlots, HoleFamily::AlignedSlots)
VOQ_RAY_BENCH(JitteredSlots, HoleFamily::JitteredSlots)
#undef VOQ_RAY_BENCH

#if defined(VOQ_HAVE_CGAL)
// The same rims through CGAL (constraints only, as above).
void RunCGALRayRegion(benchmark::State& state, HoleFamily f) { RunCGALRegion(state, f, RayJoinedRegion); }
void BM_CGALRaySquareGrille(benchmark::State& state) { RunCGALRayRegion(state, HoleFamily::Square); }
void BM_CGALRayRoundGrille(benchmark::State& state) { RunCGALRayRegion(state, HoleFamily::Round); }
void BM_CGALRayAlignedSlots(benchmark::State& state) { RunCGALRayRegion(state, HoleFamily::AlignedSlots); }
void BM_CGALRayJitteredSlots(benchmark::State& state) { RunCGALRayRegion(state, HoleFamily::JitteredSlots); }
#endif

// Holes 1,000 to 16,000 (round grilles, 360 points a hole, to 8,000).
#define VOQ_RAY_SIZES(b)                                                                                     \
    BENCHMARK(b)                                                                                             \
        ->Arg(1000)                                                                                          \
        ->Arg(2000)                                                                                          \
        ->Arg(4000)                                                                                          \
        ->Arg(8000)                                                                                          \
        ->Arg(16000)                                                                                         \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)
#define VOQ_RAY_ROUND_SIZES(b)                                                                               \
    BENCHMARK(b)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(1)
VOQ_RAY_SIZES(BM_RayJoinRimsSquareGrille);
VOQ_RAY_ROUND_SIZES(BM_RayJoinRimsRoundGrille);
VOQ_RAY_SIZES(BM_RayJoinRimsAlignedSlots);
VOQ_RAY_SIZES(BM_RayJoinRimsJitteredSlots);
VOQ_RAY_SIZES(BM_RayTriangulateSquareGrille);
VOQ_RAY_ROUND_SIZES(BM_RayTriangulateRoundGrille);
VOQ_RAY_SIZES(BM_RayTriangulateAlignedSlots);
VOQ_RAY_SIZES(BM_RayTriangulateJitteredSlots);
#if defined(VOQ_HAVE_CGAL)
VOQ_RAY_SIZES(BM_CGALRaySquareGrille);
VOQ_RAY_ROUND_SIZES(BM_CGALRayRoundGrille);
VOQ_RAY_SIZES(BM_CGALRayAlignedSlots);
VOQ_RAY_SIZES(BM_CGALRayJitteredSlots);
#endif
#undef VOQ_RAY_SIZES
#undef VOQ_RAY_ROUND_SIZES

// ---------------------------------------------------------------- holes crowded in a far larger outline

// A site outline, a circle of 10,000 points and radius 1e9, with n unit
// squares at a pitch of 3 in a square block at its centre: the rims fill a
// tiny part of the outline's box. TriangulateIdx in double and in float;
// beside it the same call on one convex outline (a circle of the same
// radius) of as many points, 10,000 + 4 n, and with the references CGAL's
// constrained Delaunay triangulation of the float rims.
template <class T> CRing2D<T> CrowdRegion(int n, bool convex)
{
    CRing2D<T> rg;
    const int m = convex ? 10000 + 4 * n : 10000;
    std::vector<CPt2D<T>> o;
    for (int k = 0; k < m; ++k) {
        const double a = 2 * kPi * k / m;
        o.emplace_back(static_cast<T>(1e9 * std::cos(a)), static_cast<T>(1e9 * std::sin(a)));
    }
    rg.ORim() = o;
    if (convex) return rg;
    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (int k = 0; k < n; ++k) {
        const T x = static_cast<T>(3 * (k % cols)), y = static_cast<T>(3 * (k / cols));
        rg.AddIRim({{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}});
    }
    return rg;
}

template <class T> void RunCrowd(benchmark::State& state, bool convex)
{
    const CRing2D<T> rg = CrowdRegion<T>(static_cast<int>(state.range(0)), convex);
    std::vector<CPt2D<int>> idx;
    for (auto _ : state) {
        rg.TriangulateIdx(&idx);
        benchmark::DoNotOptimize(idx.data());
    }
    state.counters["triangles"] = static_cast<double>(idx.size()) / 3.0;
}
void BM_CrowdTriangulateIdx(benchmark::State& state) { RunCrowd<double>(state, false); }
void BM_CrowdTriangulateIdxFloat(benchmark::State& state) { RunCrowd<float>(state, false); }
void BM_CrowdConvexOutline(benchmark::State& state) { RunCrowd<double>(state, true); }
#if defined(VOQ_HAVE_CGAL)
void BM_CGALCrowd(benchmark::State& state)
{
    RunCGALRegion(state, CrowdRegion<float>(static_cast<int>(state.range(0)), false));
}
#endif
// Holes 1,000 to 16,000, doubling.
void HoleCountsTo16000(benchmark::internal::Benchmark* b)
{
    for (int n = 1000; n <= 16000; n *= 2) b->Arg(n);
}
#define VOQ_HOLES_TO_16000(b)                                                                                \
    BENCHMARK(b)->Apply(HoleCountsTo16000)->Unit(benchmark::kMillisecond)->Iterations(1)
VOQ_HOLES_TO_16000(BM_CrowdTriangulateIdx);
VOQ_HOLES_TO_16000(BM_CrowdTriangulateIdxFloat);
VOQ_HOLES_TO_16000(BM_CrowdConvexOutline);
#if defined(VOQ_HAVE_CGAL)
VOQ_HOLES_TO_16000(BM_CGALCrowd);
#endif

// Layouts the closest-pair joining takes pass by pass along a chain: a comb
// (tall thin slots side by side) and a cluster (small squares packed into one
// corner of a large plate). Joining alone.
enum class ChainLayout { Comb, Cluster };

CRing2D<float> ChainRegion(ChainLayout l, int n)
{
    CRing2D<float> rg;
    if (l == ChainLayout::Comb) {
        rg.ORim() = {{0, 0}, {6.0f * n + 4, 0}, {6.0f * n + 4, 104}, {0, 104}};
        for (int i = 0; i < n; ++i) {
            const float x = 2.0f + 6.0f * i;
            rg.AddIRim({{x, 2}, {x + 2, 2}, {x + 2, 102}, {x, 102}});
        }
        return rg;
    }
    const int cols = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(n)))));
    rg.ORim() = {{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}};
    for (int k = 0; k < n; ++k) {
        const float x = 10.0f + 4.0f * static_cast<float>(k % cols),
                    y = 10.0f + 4.0f * static_cast<float>(k / cols);
        rg.AddIRim({{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}});
    }
    return rg;
}

void RunChainJoin(benchmark::State& state, ChainLayout l)
{
    const CRing2D<float> rg = ChainRegion(l, static_cast<int>(state.range(0)));
    std::vector<CPt2D<float>> pts;
    std::vector<CPt2D<int>> origin;
    bool first = false;
    for (auto _ : state) {
        first = rg.CombineRim_Algo1(&pts, &origin);
        benchmark::DoNotOptimize(pts.data());
    }
    state.counters["joined"] = first ? 1 : 0;
}
void BM_JoinRimsComb(benchmark::State& state) { RunChainJoin(state, ChainLayout::Comb); }
void BM_JoinRimsCluster(benchmark::State& state) { RunChainJoin(state, ChainLayout::Cluster); }
BENCHMARK(BM_JoinRimsComb)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_JoinRimsCluster)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---------------------------------------------------------------- holes touching the outline

// n triangles inside an outline, each touching it with one corner at a
// vertex the outline has there: along the bottom side of a long rectangle
// (layout 0), or inside a regular n-gon, one at every corner (layout 1).
CRing2D<float> TouchingRegion(int layout, int n)
{
    CRing2D<float> rg;
    if (layout == 0) {
        std::vector<CPt2D<float>> o;
        for (int k = 0; k <= n + 1; ++k) o.emplace_back(10.0f * k, 0.0f);
        o.emplace_back(10.0f * (n + 1), 40.0f);
        o.emplace_back(0.0f, 40.0f);
        rg.ORim() = o;
        for (int k = 1; k <= n; ++k) {
            const float x = 10.0f * k;
            rg.AddIRim({{x, 0}, {x + 3, 6}, {x - 3, 6}});
        }
        return rg;
    }
    const double r = 10.0 * n / (2 * kPi);
    std::vector<CPt2D<float>> o;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * kPi * k / n;
        o.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }
    rg.ORim() = o;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * kPi * k / n, c = std::cos(a), s = std::sin(a);
        // Apex on the outline, base 6 units further in, 6 wide.
        const CPt2D<float> tip = o[static_cast<size_t>(k)];
        const double bx = (r - 6) * c, by = (r - 6) * s;
        rg.AddIRim({tip,
                    {static_cast<float>(bx - 3 * s), static_cast<float>(by + 3 * c)},
                    {static_cast<float>(bx + 3 * s), static_cast<float>(by - 3 * c)}});
    }
    return rg;
}

void RunTouchingHoles(benchmark::State& state, int layout)
{
    const CRing2D<float> rg = TouchingRegion(layout, static_cast<int>(state.range(0)));
    std::vector<CPt2D<float>> tri;
    for (auto _ : state) {
        rg.Triangulate(&tri);
        benchmark::DoNotOptimize(tri.data());
    }
    state.counters["triangles"] = static_cast<double>(tri.size()) / 3.0;
}
void BM_TouchingHoles(benchmark::State& state) { RunTouchingHoles(state, 0); }
void BM_TouchingHolesRound(benchmark::State& state) { RunTouchingHoles(state, 1); }
// Triangles 500 to 16,000.
void TouchSizes(benchmark::internal::Benchmark* b)
{
    for (int n = 500; n <= 16000; n *= 2) b->Arg(n);
}
BENCHMARK(BM_TouchingHoles)->Apply(TouchSizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TouchingHolesRound)->Apply(TouchSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

// A square plate in double with n square holes of side 6 at a pitch of 10
// (margins of 10) through TriangulateIdx; beside it one convex outline of
// as many points (4 n + 4) through the same call, the least a region of that
// size costs there, and CGAL's constrained Delaunay triangulation of the
// plate's rims.
CRing2D<double> PitchPlate(int n)
{
    const int cols = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(n)))));
    const int rows = (n + cols - 1) / cols;
    CRing2D<double> rg;
    const double w = 10.0 * cols + 16, h = 10.0 * rows + 16;
    rg.ORim() = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int k = 0; k < n; ++k) {
        const double x = 10 + 10.0 * (k % cols), y = 10 + 10.0 * (k / cols);
        rg.AddIRim({{x, y}, {x + 6, y}, {x + 6, y + 6}, {x, y + 6}});
    }
    return rg;
}
void BM_TriangulateIdxPitchPlate(benchmark::State& state)
{
    const CRing2D<double> rg = PitchPlate(static_cast<int>(state.range(0)));
    std::vector<CPt2D<int>> idx;
    for (auto _ : state) benchmark::DoNotOptimize(rg.TriangulateIdx(&idx));
    state.counters["triangles"] = static_cast<double>(idx.size()) / 3.0;
}
void BM_TriangulateIdxPitchPlateOutline(benchmark::State& state)
{
    const int m = 4 * static_cast<int>(state.range(0)) + 4;
    CRing2D<double> rg;
    for (int k = 0; k < m; ++k) {
        const double a = 2 * kPi * k / m;
        rg.ORim().emplace_back(1000 * std::cos(a), 1000 * std::sin(a));
    }
    std::vector<CPt2D<int>> idx;
    for (auto _ : state) benchmark::DoNotOptimize(rg.TriangulateIdx(&idx));
    state.counters["triangles"] = static_cast<double>(idx.size()) / 3.0;
}
VOQ_HOLES_TO_16000(BM_TriangulateIdxPitchPlate);
VOQ_HOLES_TO_16000(BM_TriangulateIdxPitchPlateOutline);
// A checkerboard of about n squares of side 10 taken out (the squares of
// one colour on a k x k board, touching at their corners) in an outline
// one square wider all round, in double through TriangulateIdx; on the
// axes, and turned by 0.5975 rad as a plate rotated in a drawing comes,
// where the squares' sides meet only up to rounding. Beside them the
// convex outline of as many points above (PitchPlateOutline).
CRing2D<double> Checkerboard(int n, double angle)
{
    const int k = std::max(2, static_cast<int>(std::lround(std::sqrt(2.0 * n))));
    const double c = std::cos(angle), s = std::sin(angle);
    const auto at = [c, s](double x, double y) { return CPt2D<double>(c * x - s * y, s * x + c * y); };
    const auto square = [&](double x0, double y0, double x1, double y1) {
        return std::vector<CPt2D<double>>{at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
    };
    CRing2D<double> rg(square(-10, -10, 10.0 * k + 10, 10.0 * k + 10));
    for (int y = 0; y < k; ++y)
        for (int x = (y % 2); x < k; x += 2)
            rg.AddIRim(square(10.0 * x, 10.0 * y, 10.0 * x + 10, 10.0 * y + 10));
    return rg;
}
void RunCheckerboard(benchmark::State& state, double angle)
{
    const CRing2D<double> rg = Checkerboard(static_cast<int>(state.range(0)), angle);
    std::vector<CPt2D<int>> idx;
    for (auto _ : state) benchmark::DoNotOptimize(rg.TriangulateIdx(&idx));
    state.counters["holes"] = rg.CountIRim();
    state.counters["triangles"] = static_cast<double>(idx.size()) / 3.0;
}
void BM_TriangulateIdxCheckerboard(benchmark::State& state) { RunCheckerboard(state, 0); }
void BM_TriangulateIdxCheckerboardTurned(benchmark::State& state) { RunCheckerboard(state, 0.5975); }
VOQ_HOLES_TO_16000(BM_TriangulateIdxCheckerboard);
VOQ_HOLES_TO_16000(BM_TriangulateIdxCheckerboardTurned);
// A comb: n notches 1 wide and 0.5 deep along the lower side of a
// (2 n + 1) x 4 plate, 4 n + 4 points, in double through TriangulateIdx:
// the notches as holes whose lower sides lie on the plate's (a part whose
// cut-outs were drawn apart from its outline), on the axes and turned by
// 0.5975 rad as a part drawn at an angle comes, where they touch the side
// only up to rounding; and turned, cut into the outline itself, one rim of
// no holes. Beside them the convex outline of as many points above
// (PitchPlateOutline).
template <class T = double> CRing2D<T> Comb(int n, double angle, bool holes)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const auto at = [c, s](double x, double y) {
        return CPt2D<T>(static_cast<T>(c * x - s * y), static_cast<T>(s * x + c * y));
    };
    std::vector<CPt2D<T>> o{at(0, 0)};
    for (int k = 0; k < n && !holes; ++k)
        o.insert(o.end(), {at(2 * k + 1, 0), at(2 * k + 1, 0.5), at(2 * k + 2, 0.5), at(2 * k + 2, 0)});
    o.insert(o.end(), {at(2 * n + 1, 0), at(2 * n + 1, 4), at(0, 4)});
    CRing2D<T> rg(o);
    for (int k = 0; k < n && holes; ++k)
        rg.AddIRim({at(2 * k + 1, 0), at(2 * k + 1, 0.5), at(2 * k + 2, 0.5), at(2 * k + 2, 0)});
    return rg;
}
template <class T = double> void RunComb(benchmark::State& state, double angle, bool holes)
{
    const CRing2D<T> rg = Comb<T>(static_cast<int>(state.range(0)), angle, holes);
    std::vector<CPt2D<int>> idx;
    for (auto _ : state) benchmark::DoNotOptimize(rg.TriangulateIdx(&idx));
    state.counters["triangles"] = static_cast<double>(idx.size()) / 3.0;
}
void BM_TriangulateIdxComb(benchmark::State& state) { RunComb(state, 0, true); }
void BM_TriangulateIdxCombTurned(benchmark::State& state) { RunComb(state, 0.5975, true); }
void BM_TriangulateIdxCombOutlineTurned(benchmark::State& state) { RunComb(state, 0.5975, false); }
// The turned comb in float, whose sides split at the notches' corners bend
// by less than float differences resolve.
void BM_TriangulateIdxCombTurnedFloat(benchmark::State& state) { RunComb<float>(state, 0.5975, true); }
// Notches 1,000 to 8,000.
void CombSizes(benchmark::internal::Benchmark* b)
{
    for (int n = 1000; n <= 8000; n *= 2) b->Arg(n);
}
BENCHMARK(BM_TriangulateIdxComb)->Apply(CombSizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TriangulateIdxCombTurned)->Apply(CombSizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TriangulateIdxCombOutlineTurned)->Apply(CombSizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TriangulateIdxCombTurnedFloat)->Apply(CombSizes)->Unit(benchmark::kMillisecond)->Iterations(1);
#if defined(VOQ_HAVE_CGAL)
void BM_CGALPitchPlate(benchmark::State& state)
{
    RunCGALRegion(state, PitchPlate(static_cast<int>(state.range(0))));
}
VOQ_HOLES_TO_16000(BM_CGALPitchPlate);
#endif
#undef VOQ_HOLES_TO_16000

// ---------------------------------------------------------------- overlapping holes

// A circle of radius 1e4 (10,000 points) with n unit circles of 360 points
// scattered at random over [-3, 3] x [-3, 3] (seed 1), so that they
// overlap; apart, the same circles in rows 3 apart. Far: a circle of
// radius 1e9 with the unit circles in rows 1.5 apart (overlapping) or 3
// apart. No triangles cover overlapping holes; the triangulation must say
// so about as fast as it cuts the same holes apart.
CRing2D<double> OverlapRegion(int n, bool overlap, bool far)
{
    CRing2D<double> rg;
    const double r = far ? 1e9 : 1e4;
    std::vector<CPt2D<double>> o;
    for (int k = 0; k < 10000; ++k)
        o.emplace_back(r * std::cos(2 * kPi * k / 10000), r * std::sin(2 * kPi * k / 10000));
    rg.ORim() = o;
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-3, 3);
    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const double pitch = far && overlap ? 1.5 : 3;
    for (int k = 0; k < n; ++k) {
        double x = pitch * (k % cols), y = pitch * (k / cols);
        if (overlap && !far) x = u(rng), y = u(rng);
        std::vector<CPt2D<double>> h;
        for (int a = 0; a < 360; ++a)
            h.emplace_back(x + std::cos(2 * kPi * a / 360), y + std::sin(2 * kPi * a / 360));
        rg.AddIRim(h);
    }
    return rg;
}

void RunOverlap(benchmark::State& state, bool overlap, bool far)
{
    const CRing2D<double> rg = OverlapRegion(static_cast<int>(state.range(0)), overlap, far);
    std::vector<CPt2D<int>> idx;
    for (auto _ : state) {
        rg.TriangulateIdx(&idx);
        benchmark::DoNotOptimize(idx.data());
    }
    state.counters["triangles"] = static_cast<double>(idx.size()) / 3.0;
}
void BM_TriangulateIdxOverlappingCircles(benchmark::State& state) { RunOverlap(state, true, false); }
void BM_TriangulateIdxCirclesApart(benchmark::State& state) { RunOverlap(state, false, false); }
void BM_TriangulateIdxOverlappingFar(benchmark::State& state) { RunOverlap(state, true, true); }
void BM_TriangulateIdxCirclesApartFar(benchmark::State& state) { RunOverlap(state, false, true); }

// The same as a drawing: a CIRCLE of radius 1e4 and n unit CIRCLEs (2 to 7
// KB at 25 to 100), read with every option and saved as solids.
// Overlapping, the part is left out (no facets).
std::filesystem::path OverlapDxf(int n, bool overlap)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_doubling_crowd_" + std::to_string(getpid()) + ".dxf");
    std::ofstream out(path);
    out.precision(17);
    out << "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n10\n0\n20\n0\n40\n1e4\n";
    const CRing2D<double> rg = OverlapRegion(n, overlap, false);
    for (int h = 0; h < n; ++h) {
        const auto& rim = rg.IRim(h);
        out << "0\nCIRCLE\n10\n" << rim[0].x - 1 << "\n20\n" << rim[0].y << "\n40\n1\n";
    }
    out << "0\nENDSEC\n0\nEOF\n";
    return path;
}

void RunOverlapDxf(benchmark::State& state, bool overlap)
{
    const std::filesystem::path path = OverlapDxf(static_cast<int>(state.range(0)), overlap);
    SColorTable::Initialize();
    CDispMgr m;
    if (!m.OpenDXF(path.wstring().c_str(), true, true, true, true)) state.SkipWithError("read failed");
    const std::filesystem::path stl = std::filesystem::path(path).replace_extension(".stl");
    for (auto _ : state) {
        std::filesystem::remove(stl);
        m.SaveSTL(stl.wstring().c_str(), 3);
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(stl, ec);
    state.counters["facets"] = ec ? 0.0 : static_cast<double>((size - 84) / 50);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    std::filesystem::remove(stl);
}
void BM_DxfOverlappingCirclesSTL(benchmark::State& state) { RunOverlapDxf(state, true); }
void BM_DxfCirclesApartSTL(benchmark::State& state) { RunOverlapDxf(state, false); }

#if defined(VOQ_HAVE_CGAL)
// CGAL's constrained Delaunay triangulation of the same rims, crossing
// constraints split at their crossings (faces of the whole box, inside and
// out).
void RunCGALOverlap(benchmark::State& state, bool overlap, bool far)
{
    RunCGALRegion<CGAL::Exact_predicates_tag>(state,
                                              OverlapRegion(static_cast<int>(state.range(0)), overlap, far));
}
void BM_CGALOverlappingCircles(benchmark::State& state) { RunCGALOverlap(state, true, false); }
void BM_CGALCirclesApart(benchmark::State& state) { RunCGALOverlap(state, false, false); }
#endif

// Holes 25 to 400 (drawings to 200; far from the origin 100 to 400).
void OverlapSizes(benchmark::internal::Benchmark* b)
{
    for (int n = 25; n <= 400; n *= 2) b->Arg(n);
}
void OverlapDrawingSizes(benchmark::internal::Benchmark* b)
{
    for (int n = 25; n <= 200; n *= 2) b->Arg(n);
}
void FarSizes(benchmark::internal::Benchmark* b)
{
    for (int n = 100; n <= 400; n *= 2) b->Arg(n);
}
#define VOQ_OVERLAP_BENCH(b, sizes) BENCHMARK(b)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1)
VOQ_OVERLAP_BENCH(BM_TriangulateIdxOverlappingCircles, OverlapSizes);
VOQ_OVERLAP_BENCH(BM_TriangulateIdxCirclesApart, OverlapSizes);
VOQ_OVERLAP_BENCH(BM_TriangulateIdxOverlappingFar, FarSizes);
VOQ_OVERLAP_BENCH(BM_TriangulateIdxCirclesApartFar, FarSizes);

// ---------------------------------------------------------------- holes given twice, holes inside holes

// The square grille of n holes with every hole given again from another
// corner the other way round, or with a square inside every hole: such
// holes leave out nothing more, and the region is cut without them, about
// as fast as the grille itself.
CRing2D<float> CoveredHoleRegion(int n, bool inside)
{
    const CRing2D<float> grille = HoleRegion(HoleFamily::Square, n);
    CRing2D<float> rg(grille.ORim());
    for (int h = 0; h < grille.CountIRim(); ++h) {
        std::vector<CPt2D<float>> rim = grille.IRim(h);
        rg.AddIRim(rim);
        if (inside) {
            const CPt2D<float> c = rim[0];
            rg.AddIRim({{c.x + 4, c.y + 4}, {c.x + 10, c.y + 4}, {c.x + 10, c.y + 10}, {c.x + 4, c.y + 10}});
        } else {
            std::rotate(rim.begin(), rim.begin() + 2, rim.end());
            std::reverse(rim.begin(), rim.end());
            rg.AddIRim(rim);
        }
    }
    return rg;
}

void RunCoveredHoles(benchmark::State& state, bool inside)
{
    const CRing2D<float> rg = CoveredHoleRegion(static_cast<int>(state.range(0)), inside);
    std::vector<CPt2D<int>> idx;
    for (auto _ : state) {
        rg.TriangulateIdx(&idx);
        benchmark::DoNotOptimize(idx.data());
    }
    state.counters["triangles"] = static_cast<double>(idx.size()) / 3.0;
}
void BM_TriangulateIdxHolesTwice(benchmark::State& state) { RunCoveredHoles(state, false); }
void BM_TriangulateIdxHolesInHoles(benchmark::State& state) { RunCoveredHoles(state, true); }
BENCHMARK(BM_TriangulateIdxHolesTwice)
    ->Apply(HoleCountsTo16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_TriangulateIdxHolesInHoles)
    ->Apply(HoleCountsTo16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
VOQ_OVERLAP_BENCH(BM_DxfOverlappingCirclesSTL, OverlapDrawingSizes);
VOQ_OVERLAP_BENCH(BM_DxfCirclesApartSTL, OverlapDrawingSizes);
#if defined(VOQ_HAVE_CGAL)
VOQ_OVERLAP_BENCH(BM_CGALOverlappingCircles, OverlapSizes);
VOQ_OVERLAP_BENCH(BM_CGALCirclesApart, OverlapSizes);
#endif
#undef VOQ_OVERLAP_BENCH

// The console table, then time(2n) / time(n) of every benchmark run at two sizes.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            const size_t slash = name.find('/');
            const std::string family = name.substr(0, slash);
            const long long n = slash == std::string::npos ? 0 : std::atoll(name.c_str() + slash + 1);
            // CPU time: the machine is shared, and a waiting process is
            // no slower. The least of the repetitions.
            const double t = r.GetAdjustedCPUTime();
            auto& runs = m_times[family];
            auto it = std::find_if(runs.begin(), runs.end(), [n](const auto& e) { return e.first == n; });
            if (it == runs.end())
                runs.emplace_back(n, t);
            else
                it->second = std::min(it->second, t);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nDoubling ratios, CPU time(2n) / time(n), least of the repetitions (goal at most "
                    "2.2):\n");
        for (const auto& [family, runs] : m_times) {
            // Every doubling of a family run at more than two sizes.
            for (size_t k = 1; k < runs.size(); ++k) {
                const auto& a = runs[k - 1];
                const auto& b = runs[k];
                std::printf("  %-26s n = %-7lld %10.3f ms   2n = %-7lld %10.3f ms   ratio %.2f\n",
                            family.c_str(), a.first, a.second, b.first, b.second, b.second / a.second);
            }
        }
    }

private:
    std::map<std::string, std::vector<std::pair<long long, double>>> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
