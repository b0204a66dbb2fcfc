// DXF reading: OpenDXF of a 50,000-entity R12 drawing made by ezdxf (lines,
// arcs, circles and polylines on four layers; squares drawn as four loose
// lines) with joining, closing, parts and texts on, beside ezdxf.readfile on
// the same file (python3-ezdxf, timed by tests/display/data/ezdxf_check.py);
// ConnectSegment of loose segments, which must not grow quadratically; and
// the nested-block family (block A0 one circle, each next block inserting the
// one before twice, the entities inserting the last 13 times), which must
// stay within about a second or be refused, with every option on (depth 9,
// 6,656 circles with their parts, reads; 10 to 16 are refused by the point
// budget) and with every option off (the circles kept whole up to depth 15,
// 425,984 of them; 16 is refused by the insert budget); and the same family
// with a one-letter label in A0 and the last block inserted 13 times scaled
// by 2, so that every copy is measured again (refused from depth 12 with
// every option on, from 13 with every option off; needs a display).
// SaveSTL of that drawing's parts, and extruded regions of many holes,
// apart and sharing sides. SaveEPS and SaveSVG of drawings read.
// Without ezdxf the drawing is not made and the read benchmarks are skipped.
// Peak memory of one depth: /usr/bin/time -v with
// --benchmark_filter='BM_DxfNestedBlocks/9/15$'.
#include "voq/display/Dxf.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchGui.h"
#include "voq/display/DispMgr.h"
#include "voq/display/SaveEPS.h"
#include "voq/foundation/Color.h"
#include "voq/geometry3d/RingSTL.h"
#include "voq/image/FltImg.h"
#include "voq/shape/LineDisp.h"

namespace {

const std::string kScript =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/display/data/ezdxf_check.py")
        .string();

std::string Shell(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The drawing, made once per run and removed when the program ends; empty
// when ezdxf is missing.
struct SDrawing {
    std::string path;
    SDrawing()
    {
        if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) return;
        const std::string p =
            (std::filesystem::temp_directory_path() / ("voq_bench_dxf_" + std::to_string(getpid()) + ".dxf"))
                .string();
        // As large as the read budget takes with parts (about 7 million
        // points of circles, arcs and regions).
        Shell("/usr/bin/python3 " + kScript + " bench " + p + " 50000");
        if (std::filesystem::exists(p)) path = p;
    }
    ~SDrawing()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
    }
};

const std::string& Drawing()
{
    static const SDrawing drawing;
    return drawing.path;
}

void BM_OpenDXF(benchmark::State& state)
{
    const std::string& path = Drawing();
    if (path.empty()) {
        state.SkipWithError("python3-ezdxf is not installed");
        return;
    }
    VOQ::SColorTable::Initialize();
    const std::wstring w(path.begin(), path.end());
    int shapes = 0;
    for (auto _ : state) {
        VOQ::CDispMgr m;
        if (!m.OpenDXF(w.c_str(), true, true, true, true)) state.SkipWithError("read failed");
        shapes = m.Count();
    }
    state.counters["shapes"] = shapes;
}
BENCHMARK(BM_OpenDXF)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EzdxfReadfile(benchmark::State& state)
{
    const std::string& path = Drawing();
    if (path.empty()) {
        state.SkipWithError("python3-ezdxf is not installed");
        return;
    }
    for (auto _ : state) {
        const double seconds = std::atof(Shell("/usr/bin/python3 " + kScript + " time " + path).c_str());
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_EzdxfReadfile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// n loose lines: squares of four, each square's lines in a shuffled order.
void BM_ConnectSegment(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<VOQ::CShape*> list;
        list.reserve(static_cast<size_t>(n));
        const int side = 1 + static_cast<int>(std::sqrt(n / 4.0));
        for (int i = 0; i < n / 4; ++i) {
            const double x = (i % side) * 30.0, y = (i / side) * 30.0;
            const double c[5][2] = {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}, {x, y}};
            for (int k : {0, 2, 1, 3}) {
                auto* l = new VOQ::CLineDisp();
                l->m_line = VOQ::CLine2D<double>(c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]);
                list.push_back(l);
            }
        }
        state.ResumeTiming();
        VOQ::CDxf::ConnectSegment(&list);
        state.PauseTiming();
        for (VOQ::CShape* s : list) delete s;
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
// Reads the drawing at path with every option on or off, once an
// iteration, and removes the file afterwards.
void TimeRead(benchmark::State& state, const std::filesystem::path& path, bool on)
{
    const std::wstring w = path.wstring();
    std::streambuf* err = std::cerr.rdbuf(nullptr); // the refusals' messages
    size_t shapes = 0;
    for (auto _ : state) {
        VOQ::CDxf dxf;
        std::vector<VOQ::CShape*> list;
        dxf.Read(w.c_str(), on, on, on, on, &list);
        shapes = list.size();
        for (VOQ::CShape* s : list) delete s;
    }
    std::cerr.rdbuf(err);
    state.counters["shapes"] = static_cast<double>(shapes);
    std::filesystem::remove(path);
}

// The nested-block family of the given depth with leaf in A0 (groups, one a
// line, without their line ends), read with every option on or off; the
// last block's inserts take topGroups.
void NestedBlocks(benchmark::State& state, const char* leaf, const char* topGroups)
{
    const int depth = static_cast<int>(state.range(0));
    const bool on = state.range(1) != 0;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_bench_nested_" + std::to_string(getpid()) + ".dxf");
    {
        std::ofstream out(path);
        out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA0\n" << leaf << "0\nENDBLK\n";
        for (int k = 1; k <= depth; ++k)
            out << "0\nBLOCK\n2\nA" << k << "\n0\nINSERT\n2\nA" << k - 1 << "\n0\nINSERT\n2\nA" << k - 1
                << "\n0\nENDBLK\n";
        out << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        for (int k = 0; k < 13; ++k) out << "0\nINSERT\n2\nA" << depth << "\n" << topGroups;
        out << "0\nENDSEC\n0\nEOF\n";
    }
    TimeRead(state, path, on);
}

void BM_DxfNestedBlocks(benchmark::State& state)
{
    NestedBlocks(state, "0\nCIRCLE\n10\n0\n20\n0\n40\n1\n", "");
}
BENCHMARK(BM_DxfNestedBlocks)
    ->ArgsProduct({benchmark::CreateDenseRange(9, 16, 1), {15}})
    ->ArgsProduct({{11, 13, 15, 16}, {0}})
    ->Unit(benchmark::kMillisecond);

void BM_DxfNestedLabels(benchmark::State& state)
{
    // Labels are measured with fonts.
    if (!bench::GuiReady()) {
        state.SkipWithError("no display for the GUI library");
        return;
    }
    NestedBlocks(state, "0\nTEXT\n10\n0\n20\n0\n40\n2\n1\nx\n", "41\n2\n42\n2\n");
}
BENCHMARK(BM_DxfNestedLabels)->ArgsProduct({{11, 12, 13, 15}, {15, 0}})->Unit(benchmark::kMillisecond);

// 200,000 lines on eight layers, every entity naming its layer: names of
// plain ASCII (the common case), or in the header's code page with letters
// above 127 and "\U+XXXX" escapes, which every entity's name is decoded
// from; read with every option off.
void BM_DxfLayerNames(benchmark::State& state)
{
    const bool coded = state.range(0) != 0;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_bench_layers_" + std::to_string(getpid()) + ".dxf");
    {
        std::ofstream out(path, std::ios::binary);
        out << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n";
        const auto name = [&](int k) {
            return coded ? "Gr\366\337e \\U+2300" + std::to_string(k) + " St\374ckliste"
                         : "Groesse D" + std::to_string(k) + " Stueckliste";
        };
        out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
        for (int k = 0; k < 8; ++k) out << "0\nLAYER\n2\n" << name(k) << "\n62\n" << k + 1 << "\n";
        out << "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 200000; ++i)
            out << "0\nLINE\n8\n"
                << name(i % 8) << "\n10\n"
                << i % 1000 << "\n20\n"
                << i / 1000 << "\n11\n"
                << i % 1000 + 1 << "\n21\n"
                << i / 1000 << "\n";
        out << "0\nENDSEC\n0\nEOF\n";
    }
    VOQ::SColorTable::Initialize();
    TimeRead(state, path, false);
}
BENCHMARK(BM_DxfLayerNames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reads the file once per iteration with the given options (texts not
// grouped); the number of shapes the last read made.
size_t TimeRead(benchmark::State& state, const std::filesystem::path& path, bool connect, bool close,
                bool parts)
{
    const std::wstring w = path.wstring();
    size_t shapes = 0;
    for (auto _ : state) {
        VOQ::CDxf dxf;
        std::vector<VOQ::CShape*> list;
        if (!dxf.Read(w.c_str(), connect, close, parts, false, &list)) state.SkipWithError("read failed");
        shapes = list.size();
        for (VOQ::CShape* s : list) delete s;
    }
    return shapes;
}

// A drawing of 1,000 part outlines of 48 to 400 vertices (rounded
// rectangles with a slot, their corners flattened into short edges), each
// drawn as an open LWPOLYLINE whose end stops 1e-4 short of its start, as
// flattened curves often do: read with closing on, every one of them is
// closed and cleaned of self-crossings (none here) as it is read.
void BM_DxfNearlyClosedOutlines(benchmark::State& state)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_bench_outlines_" + std::to_string(getpid()) + ".dxf");
    size_t vertices = 0;
    {
        std::ofstream out(path);
        out.precision(17);
        out << "0\nSECTION\n2\nENTITIES\n";
        for (int k = 0; k < 1000; ++k) {
            const int corner = 11 + (k * 7) % 88; // vertices of a corner's arc: 48 to 400 in all
            const double x0 = (k % 40) * 100.0, y0 = (k / 40) * 100.0, r = 10;
            std::vector<std::pair<double, double>> v;
            const double cx[4] = {x0 + 70, x0 + 70, x0 + 10, x0 + 10},
                         cy[4] = {y0 + 10, y0 + 50, y0 + 50, y0 + 10};
            for (int c = 0; c < 4; ++c)
                for (int j = 0; j < corner; ++j) {
                    const double a = (c - 1 + static_cast<double>(j) / (corner - 1)) * 1.5707963267948966;
                    v.emplace_back(cx[c] + r * std::cos(a), cy[c] + r * std::sin(a));
                }
            // A slot cut into the bottom side, between the last and the first corner.
            v.insert(v.end(), {{x0 + 35, y0}, {x0 + 35, y0 + 20}, {x0 + 45, y0 + 20}, {x0 + 45, y0}});
            v.emplace_back(v.front().first - 1e-4, v.front().second);
            out << "0\nLWPOLYLINE\n8\n0\n90\n" << v.size() << "\n70\n0\n";
            for (const auto& p : v) out << "10\n" << p.first << "\n20\n" << p.second << "\n";
            vertices += v.size();
        }
        out << "0\nENDSEC\n0\nEOF\n";
    }
    state.counters["shapes"] = static_cast<double>(TimeRead(state, path, false, true, false));
    state.counters["vertices"] = static_cast<double>(vertices);
    std::filesystem::remove(path);
}
BENCHMARK(BM_DxfNearlyClosedOutlines)->Unit(benchmark::kMillisecond);

// SaveSTL of the 50,000-entity drawing's parts (squares with a round
// hole, 6,250 of them, written as closed solids), the drawing read with
// parts once before timing.
void BM_SaveSTLParts(benchmark::State& state)
{
    const std::string& path = Drawing();
    if (path.empty()) {
        state.SkipWithError("python3-ezdxf is not installed");
        return;
    }
    VOQ::SColorTable::Initialize();
    VOQ::CDispMgr m;
    if (!m.OpenDXF(std::wstring(path.begin(), path.end()).c_str(), true, true, true, false)) {
        state.SkipWithError("read failed");
        return;
    }
    const std::wstring out =
        (std::filesystem::temp_directory_path() / ("voq_bench_parts_" + std::to_string(getpid()) + ".stl"))
            .wstring();
    for (auto _ : state)
        if (!m.SaveSTL(out.c_str(), 3)) state.SkipWithError("save failed");
    state.counters["shapes"] = m.Count();
    std::filesystem::remove(out);
}
BENCHMARK(BM_SaveSTLParts)->Unit(benchmark::kMillisecond)->Iterations(3);

// One region of n square holes in rows: apart (arg 0), or each touching
// the next along a whole side and the rows touching the outline's sides
// (arg 1), so that the rims' sides meet the triangles' only in pieces.
// The joining of the holes into one polygon takes most of the time, and
// grows faster than their number.
void BM_SaveRingSTLHoles(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool touching = state.range(1) != 0;
    const int perRow = 100, rows = (n + perRow - 1) / perRow;
    const double step = touching ? 1 : 2, w = perRow * step + (touching ? 0 : 1);
    VOQ::CRing2D<double> rg(
        std::vector<VOQ::CPt2D<double>>{{0, 0}, {w, 0}, {w, 3.0 * rows + 1}, {0, 3.0 * rows + 1}});
    for (int k = 0; k < n; ++k) {
        const double x = (touching ? 0 : 1) + (k % perRow) * step, y = 1 + 3.0 * (k / perRow);
        rg.AddIRim(std::vector<VOQ::CPt2D<double>>{{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}});
    }
    const std::wstring out =
        (std::filesystem::temp_directory_path() / ("voq_bench_holes_" + std::to_string(getpid()) + ".stl"))
            .wstring();
    for (auto _ : state)
        if (!VOQ::SaveRingSTL<double>(out.c_str(), &rg, 1, 3.0, true)) state.SkipWithError("save failed");
    std::filesystem::remove(out);
}
BENCHMARK(BM_SaveRingSTLHoles)->ArgsProduct({{250, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A few bytes of DXF asking for huge curves, read with parts and saved as
// solids: one CIRCLE of the given radius (62 bytes at 1e9), and a closed
// LWPOLYLINE of four vertices with half-circle bulges (arg 1: the radius
// given as the half chord). Above a radius of about 160,000 every curve is
// drawn as it would be at that radius, so the whole save must stay within
// about a second at any radius.
void BM_DxfHugeCurvesSTL(benchmark::State& state)
{
    const double r = std::pow(10.0, static_cast<double>(state.range(0)));
    const bool bulges = state.range(1) != 0;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_bench_huge_" + std::to_string(getpid()) + ".dxf");
    const std::filesystem::path stl =
        std::filesystem::temp_directory_path() / ("voq_bench_huge_" + std::to_string(getpid()) + ".stl");
    {
        std::ofstream out(path);
        out << "0\nSECTION\n2\nENTITIES\n";
        if (bulges)
            out << "0\nLWPOLYLINE\n70\n1\n10\n0\n20\n0\n42\n1\n10\n"
                << 2 * r << "\n20\n0\n42\n1\n10\n"
                << 2 * r << "\n20\n"
                << 2 * r << "\n42\n1\n10\n0\n20\n"
                << 2 * r << "\n42\n1\n";
        else
            out << "0\nCIRCLE\n10\n0\n20\n0\n40\n" << r << "\n";
        out << "0\nENDSEC\n0\nEOF\n";
    }
    VOQ::SColorTable::Initialize();
    const std::wstring w = path.wstring(), ws = stl.wstring();
    for (auto _ : state) {
        VOQ::CDispMgr m;
        if (!m.OpenDXF(w.c_str(), false, false, true, false) || !m.SaveSTL(ws.c_str(), 3))
            state.SkipWithError("read or save failed");
    }
    std::error_code ec;
    state.counters["facets"] = static_cast<double>((std::filesystem::file_size(stl, ec) - 84) / 50);
    std::filesystem::remove(path);
    std::filesystem::remove(stl);
}
BENCHMARK(BM_DxfHugeCurvesSTL)->ArgsProduct({{3, 5, 6, 9}, {0, 1}})->Unit(benchmark::kMillisecond);

// Blocks inserting a block twice, depth levels deep, over a block of four
// circles of radius 1e9, read with parts and saved as solids: some 750
// bytes at depth 5 make 128 parts of 10,000 points. Past 2 million facets
// the save is refused (facets 0), so the whole must stay within about a
// second at any depth the reader takes.
void BM_DxfNestedCirclesSTL(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_bench_nested_" + std::to_string(getpid()) + ".dxf");
    const std::filesystem::path stl =
        std::filesystem::temp_directory_path() / ("voq_bench_nested_" + std::to_string(getpid()) + ".stl");
    {
        std::ofstream out(path);
        out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB0\n10\n0\n20\n0\n";
        for (int k = 0; k < 4; ++k) out << "0\nCIRCLE\n10\n" << 3e9 * k << "\n20\n0\n40\n1e9\n";
        out << "0\nENDBLK\n";
        for (int d = 1; d <= depth; ++d)
            out << "0\nBLOCK\n2\nB" << d << "\n10\n0\n20\n0\n0\nINSERT\n2\nB" << d - 1
                << "\n10\n0\n20\n0\n0\nINSERT\n2\nB" << d - 1 << "\n10\n0\n20\n"
                << 3e9 * (1 << (d - 1)) << "\n0\nENDBLK\n";
        out << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB" << depth
            << "\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    }
    VOQ::SColorTable::Initialize();
    const std::wstring w = path.wstring(), ws = stl.wstring();
    for (auto _ : state) {
        VOQ::CDispMgr m;
        if (!m.OpenDXF(w.c_str(), false, false, true, false)) state.SkipWithError("read failed");
        std::filesystem::remove(stl);
        m.SaveSTL(ws.c_str(), 3);
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(stl, ec);
    state.counters["facets"] = ec ? 0.0 : static_cast<double>((size - 84) / 50);
    std::filesystem::remove(path);
    std::filesystem::remove(stl);
}
BENCHMARK(BM_DxfNestedCirclesSTL)->DenseRange(2, 5)->Unit(benchmark::kMillisecond);

// One layer of copies outlines: a star of n petals through one point,
// drawn as one closed polyline and again as a copy that starts at another
// visit of that point and runs the other way, read with parts. Finding the
// copy must grow about as the outline does.
void BM_DxfStarDrawnTwice(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::pair<double, double>> v;
    for (int k = 0; k < n; ++k) {
        const double a = 6.283185307179586 * k / n, b = 6.283185307179586 * (k + 0.5) / n;
        v.emplace_back(0, 0);
        v.emplace_back(100 * std::cos(a), 100 * std::sin(a));
        v.emplace_back(100 * std::cos(b), 100 * std::sin(b));
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_bench_star_" + std::to_string(getpid()) + ".dxf");
    {
        std::ofstream out(path);
        out.precision(17);
        out << "0\nSECTION\n2\nENTITIES\n";
        for (int copy = 0; copy < 2; ++copy) {
            out << "0\nLWPOLYLINE\n70\n1\n";
            for (size_t j = 0; j < v.size(); ++j) {
                const size_t at = copy ? (3 * static_cast<size_t>(n / 2) + v.size() - j) % v.size() : j;
                out << "10\n" << v[at].first << "\n20\n" << v[at].second << "\n";
            }
        }
        out << "0\nENDSEC\n0\nEOF\n";
    }
    state.counters["parts"] = static_cast<double>(TimeRead(state, path, false, false, true));
    state.SetComplexityN(n);
    std::filesystem::remove(path);
}
BENCHMARK(BM_DxfStarDrawnTwice)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// SaveEPS and SaveSVG (second argument 0, 1) of drawings read from DXF:
// 0 the 50,000-entity drawing with every option off (loose lines, arcs,
// circles, polylines on layers of colour 7), 1 the same with every option on
// (parts with their regions); the long lists: 2 the nested-block family at
// depth 15 with every option off (425,984 circles), 3 100,000 arcs of 30
// degrees starting many turns out (1234567.1 degrees and on), every one
// written reduced to one turn.
void BM_SaveDrawing(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const bool svg = state.range(1) != 0;
    VOQ::SColorTable::Initialize();
    std::filesystem::path made;
    std::string path = kind < 2 ? Drawing() : std::string();
    if (kind >= 2) {
        made =
            std::filesystem::temp_directory_path() / ("voq_bench_save_" + std::to_string(getpid()) + ".dxf");
        std::ofstream out(made);
        out.precision(17);
        if (kind == 2) {
            out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA0\n0\nCIRCLE\n10\n0\n20\n0\n40\n1\n0\nENDBLK\n";
            for (int k = 1; k <= 15; ++k)
                out << "0\nBLOCK\n2\nA" << k << "\n0\nINSERT\n2\nA" << k - 1 << "\n0\nINSERT\n2\nA" << k - 1
                    << "\n0\nENDBLK\n";
            out << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
            for (int k = 0; k < 13; ++k) out << "0\nINSERT\n2\nA15\n";
        } else {
            out << "0\nSECTION\n2\nENTITIES\n";
            for (int i = 0; i < 100000; ++i)
                out << "0\nARC\n10\n"
                    << (i % 300) * 10 << "\n20\n"
                    << (i / 300) * 10 << "\n40\n4\n50\n"
                    << 1234567.1 + i << "\n51\n"
                    << 1234597.1 + i << "\n";
        }
        out << "0\nENDSEC\n0\nEOF\n";
        path = made.string();
    }
    if (path.empty()) {
        state.SkipWithError("python3-ezdxf is not installed");
        return;
    }
    VOQ::CDispMgr m;
    const bool on = kind == 1;
    const std::wstring w(path.begin(), path.end());
    if (!m.OpenDXF(w.c_str(), on, on, on, on)) state.SkipWithError("read failed");
    if (!made.empty()) std::filesystem::remove(made);
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("voq_bench_saved_" + std::to_string(getpid()));
    const std::wstring wo = out.wstring();
    VOQ::CFltImg none;
    for (auto _ : state) {
        const bool ok = svg ? m.SaveSVG(wo.c_str()) : VOQ::SaveEPS(wo.c_str(), &none, &m);
        if (!ok) state.SkipWithError("write failed");
    }
    std::error_code ec;
    state.counters["shapes"] = m.Count();
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(out, ec)) / 1e6;
    std::filesystem::remove(out, ec);
}
BENCHMARK(BM_SaveDrawing)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ConnectSegment)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
