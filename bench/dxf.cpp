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
// SaveSTL of the parts of an 8,000-entity drawing like the first (more
// would pass the facets it writes), and extruded regions of many holes,
// apart and sharing sides. SaveDXF of the first drawing, and of drawings of
// many layers whose names are distinct, clash or share one hash value;
// reading drawings of many layers and blocks whose names share one hash
// value. SaveEPS and SaveSVG of drawings read. Without ezdxf the drawings
// are not made and the benchmarks of them are skipped.
// Detail drawings of machined parts of 5 to 80 views, with every option on
// and off (needs a display). Plates of 1,000 to 4,000 round or square holes
// turned by 0.5975 rad, read with parts, and two copies up to rounding of a
// loop that overlaps itself (bulged arcs, 120,000 to 420,000 points): the
// nesting of the outlines up to rounding must cost little beside the read;
// compare them with the commit before by instruction count
// (valgrind --tool=callgrind --benchmark_filter=...).
// Peak memory of one depth: /usr/bin/time -v with
// --benchmark_filter='BM_DxfNestedBlocks/9/15$'.
#include "voq/display/Dxf.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchGui.h"
#include "tests/display/DetailDrawing.h"
#include "voq/display/DispMgr.h"
#include "voq/display/SaveEPS.h"
#include "voq/foundation/Color.h"
#include "voq/geometry3d/RingSTL.h"
#include "voq/image/FltImg.h"
#include "voq/shape/LineDisp.h"

namespace {

const std::string kScript = std::string(VOQ_TEST_DATA_DIR) + "/ezdxf_check.py";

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

// n distinct names of 24 bytes drawn from the bytes of alphabet that share
// one value of the standard library's string hash (collide), or n names of
// the same bytes and length whose values differ. libstdc++'s hash of 64 bits mixes
// each 8 bytes by steps that invert, from a fixed seed: the last 8 bytes
// that take any first 16 to one chosen state are solved for, and kept where
// they fall in the alphabet. Empty where the library hashes otherwise.
std::vector<std::string> NamesOfOneHash(size_t n, const std::string& alphabet, bool collide)
{
    const auto mix = [](uint64_t v) { return v ^ (v >> 47); };
    const uint64_t mul = 0xc6a4a7935bd1e995ULL;
    uint64_t inv = mul; // the inverse of mul modulo 2^64, by Newton's steps
    for (int i = 0; i < 6; ++i) inv *= 2 - mul * inv;
    bool in[256] = {};
    for (const char c : alphabet) in[static_cast<unsigned char>(c)] = true;
    const auto word = [&](uint64_t k) {
        uint64_t w = 0;
        for (int i = 0; i < 8; ++i, k /= alphabet.size())
            w |= static_cast<uint64_t>(static_cast<unsigned char>(alphabet[k % alphabet.size()])) << (8 * i);
        return w;
    };
    const auto put = [](std::string* s, uint64_t w) {
        for (int i = 0; i < 8; ++i) *s += static_cast<char>(w >> (8 * i));
    };
    std::vector<std::string> names;
    const uint64_t start = (0xc70f6907ULL ^ (24 * mul)), target = 0x0123456789abcdefULL * inv;
    for (uint64_t k = 0; names.size() < n; ++k) {
        // k counts through pairs of first and second words, 7 apart in the
        // second so that consecutive names differ early.
        const uint64_t w0 = word(k >> 20), w1 = word((k & 0xFFFFF) * 7 + 1);
        std::string name;
        put(&name, w0);
        put(&name, w1);
        uint64_t w2 = word(k * 13 + 5);
        if (collide) {
            const uint64_t h = (((start ^ (mix(w0 * mul) * mul)) * mul) ^ (mix(w1 * mul) * mul)) * mul;
            w2 = mix((target ^ h) * inv) * inv;
            bool fits = true;
            for (int i = 0; i < 8 && fits; ++i) fits = in[(w2 >> (8 * i)) & 0xFF];
            if (!fits) continue;
        }
        put(&name, w2);
        names.push_back(name);
    }
    const std::hash<std::string> hash;
    if (collide && (hash(names[0]) != hash(names[1]))) return {};
    return names;
}

// A drawing of the given number of entities, made once per run and removed
// when the program ends; empty when ezdxf is missing.
struct SDrawing {
    std::string path;
    explicit SDrawing(int entities)
    {
        if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) return;
        const std::string p =
            (std::filesystem::temp_directory_path() /
             ("voq_bench_dxf_" + std::to_string(getpid()) + "_" + std::to_string(entities) + ".dxf"))
                .string();
        Shell("/usr/bin/python3 " + kScript + " bench " + p + " " + std::to_string(entities));
        if (std::filesystem::exists(p)) path = p;
    }
    ~SDrawing()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
    }
};

// As large as the read budget takes with parts (about 7 million points of
// circles, arcs and regions).
const std::string& Drawing()
{
    static const SDrawing drawing(50000);
    return drawing.path;
}

// As large as SaveSTL writes with a fifth to spare: 1,000 squares with a
// round hole make about 1.5 million facets.
const std::string& SolidsDrawing()
{
    static const SDrawing drawing(8000);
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

// Detail drawings of machined parts (tests/display/DetailDrawing.h): views
// of an outline with holes, slots, pockets, loose outlines, dimensions and
// texts on two layers; with cams (a spline of 2,000 or 4,000 vertices inside
// its chamfer) and holes as polylines, shuffled, or plain. Read with every
// option on or off; the views are 5 (about 350 entities) to 80.
void BM_DxfDetailDrawing(benchmark::State& state)
{
    // Texts are measured with fonts.
    if (!bench::GuiReady()) {
        state.SkipWithError("no display for the GUI library");
        return;
    }
    const int views = static_cast<int>(state.range(0));
    const int style = static_cast<int>(state.range(1));
    const bool cams = style & dxftest::kDetailProfiles;
    const dxftest::SDetailDrawing d =
        dxftest::DetailDrawing(1, views, style, 1, cams && views <= 5 ? 4000 : 2000);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_bench_detail_" + std::to_string(getpid()) + ".dxf");
    std::ofstream(path, std::ios::binary) << d.dxf;
    state.counters["entities"] = d.Entities();
    TimeRead(state, path, state.range(2) != 0);
}
BENCHMARK(BM_DxfDetailDrawing)
    ->ArgsProduct({{5, 20, 80}, {dxftest::kDetailPlain, dxftest::kDetailProfiles, 15}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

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

// A drawing of n layers and n blocks, a line on each layer and in each
// block, each block inserted once: names of 24 plain bytes (no line end, no
// backslash, below 128), as the reader's indexes of layers and blocks take
// them, that share one value of the standard library's string hash (arg 1)
// or whose values differ (arg 0); read with every option off.
void BM_DxfNamesOfOneHash(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::string alphabet;
    for (int c = 1; c < 128; ++c)
        if (c != '\n' && c != '\r' && c != '\\') alphabet += static_cast<char>(c);
    const std::vector<std::string> names = NamesOfOneHash(2 * n, alphabet, state.range(1) != 0);
    if (names.empty()) {
        state.SkipWithError("the standard library hashes strings otherwise");
        return;
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_bench_hash_" + std::to_string(getpid()) + ".dxf");
    {
        std::ofstream out(path, std::ios::binary);
        out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
        for (size_t k = 0; k < n; ++k) out << "0\nLAYER\n2\n" << names[k] << "\n62\n" << k % 255 + 1 << "\n";
        out << "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
        for (size_t k = 0; k < n; ++k)
            out << "0\nBLOCK\n2\n"
                << names[n + k] << "\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n"
                << k % 7 + 1 << "\n0\nENDBLK\n";
        out << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        for (size_t k = 0; k < n; ++k)
            out << "0\nLINE\n8\n"
                << names[k] << "\n10\n0\n20\n"
                << k % 1000 << "\n11\n5\n21\n"
                << k % 1000 << "\n0\nINSERT\n2\n"
                << names[n + k] << "\n10\n"
                << k % 100 << "\n20\n"
                << k / 100 << "\n";
        out << "0\nENDSEC\n0\nEOF\n";
    }
    VOQ::SColorTable::Initialize();
    TimeRead(state, path, false);
    std::filesystem::remove(path);
}
BENCHMARK(BM_DxfNamesOfOneHash)->ArgsProduct({{4000, 8000, 16000}, {0, 1}})->Unit(benchmark::kMillisecond);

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

// Reads the drawing at path once, with joining, closing and parts or
// with every option off, and times save(m, out) of it to a file named
// prefix, the process number and extension.
template <class Save>
void TimeSave(benchmark::State& state, const std::string& path, bool parts, const std::string& prefix,
              const char* extension, Save save)
{
    if (path.empty()) {
        state.SkipWithError("python3-ezdxf is not installed");
        return;
    }
    VOQ::SColorTable::Initialize();
    VOQ::CDispMgr m;
    if (!m.OpenDXF(std::wstring(path.begin(), path.end()).c_str(), parts, parts, parts, false)) {
        state.SkipWithError("read failed");
        return;
    }
    const std::wstring out =
        (std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()) + extension)).wstring();
    for (auto _ : state)
        if (!save(m, out.c_str())) state.SkipWithError("save failed");
    state.counters["shapes"] = m.Count();
    std::filesystem::remove(out);
}

// SaveSTL of the parts of an 8,000-entity drawing like it (squares with a
// round hole, 1,000 of them, written as closed solids), the drawing read
// with parts once before timing.
void BM_SaveSTLParts(benchmark::State& state)
{
    TimeSave(state, SolidsDrawing(), true, "voq_bench_parts_", ".stl",
             [](VOQ::CDispMgr& m, const wchar_t* out) { return m.SaveSTL(out, 3); });
}
BENCHMARK(BM_SaveSTLParts)->Unit(benchmark::kMillisecond)->Iterations(3);

// SaveDXF of the 50,000-entity drawing as read with every option off (its
// entities as they are, four layers of ASCII names).
void BM_SaveDXF(benchmark::State& state)
{
    TimeSave(state, Drawing(), false, "voq_bench_save_", ".dxf",
             [](VOQ::CDispMgr& m, const wchar_t* out) { return m.SaveDXF(out); });
}
BENCHMARK(BM_SaveDXF)->Unit(benchmark::kMillisecond);

// SaveDXF of a drawing of one line on each of 2n layers: names of their
// own ("Layer 1", "Layer 2", ...: kind 0), or n 31-byte names sharing their
// first 28 bytes, each given twice, so that every second one is renamed and
// the cut names of all compete for the same numbers (kind 1); the same with
// a letter of two bytes after the 28, so that even the first cut (to 29
// bytes) falls back to the shared stem (kind 2); 2n names of 24 bytes that
// DXF readers and the R12 name rule take as they are (small letters,
// digits, "$-_", and bytes from 128 to 191, which begin no letter), of
// values of their own (kind 3) or sharing one value of the standard
// library's string hash, as the renaming compares them (kind 4).
void BM_SaveDXFLayerNames(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    std::vector<VOQ::SLayer> layers;
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (kind >= 3) {
        std::string alphabet = std::string(kDigits) + "$-_";
        for (int c = 128; c < 192; ++c) alphabet += static_cast<char>(c);
        for (const std::string& name : NamesOfOneHash(2 * n, alphabet, kind == 4))
            layers.emplace_back(7, name);
        if (layers.empty()) {
            state.SkipWithError("the standard library hashes strings otherwise");
            return;
        }
    }
    for (size_t k = 0; k < n && kind < 3; ++k) {
        if (kind == 0) {
            layers.emplace_back(7, "Layer " + std::to_string(2 * k + 1));
            layers.emplace_back(7, "Layer " + std::to_string(2 * k + 2));
            continue;
        }
        std::string name(28, 'p');
        if (kind == 1) {
            for (size_t j = 0, code = k; j < 3; ++j, code /= 36) name += kDigits[code % 36];
        } else {
            // A letter of no case from U+0600 on, then a digit.
            const size_t letter = 0x600 + k / 36;
            name += static_cast<char>(0xC0 | (letter >> 6));
            name += static_cast<char>(0x80 | (letter & 0x3F));
            name += kDigits[k % 36];
        }
        layers.insert(layers.end(), 2, VOQ::SLayer(7, name));
    }
    VOQ::SColorTable::Initialize();
    VOQ::CDispMgr m;
    m.SetCanvSize(1000.0, 1000.0);
    for (size_t i = 0; i < layers.size(); ++i) {
        const double y = static_cast<double>(i % 1000);
        m.AddLine(VOQ::CLine2D<double>(0, y, 10, y), VOQ::SColor(0, 0, 0), true);
        m.GetPtr(static_cast<int>(i))->SetLayer(static_cast<int>(i));
    }
    const std::wstring out =
        (std::filesystem::temp_directory_path() / ("voq_bench_names_" + std::to_string(getpid()) + ".dxf"))
            .wstring();
    for (auto _ : state) {
        state.PauseTiming();
        m.m_vLayer = layers;
        state.ResumeTiming();
        if (!m.SaveDXF(out.c_str())) state.SkipWithError("save failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
    std::filesystem::remove(out);
}
BENCHMARK(BM_SaveDXFLayerNames)
    ->ArgsProduct({{4000, 8000, 16000}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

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

// 48,000 distinct kites in a row, (x, 0) (x + 0.5, -1) (x + 1, c) (x + 0.5,
// d) with c below 1e-7 and d between 1 and 2, as closed polylines on one
// layer, read with parts: the last coordinate of each is chosen so that the
// hash the copy finding gives it is one and the same for all (collide 1),
// or one of its own (collide 0, the same drawing but for the last digits).
// The hash's steps invert, and c is moved until d falls between 1 and 2.
void BM_DxfCollidingOutlines(benchmark::State& state)
{
    const bool collide = state.range(0) != 0;
    const std::uint64_t mul = 0x9E3779B97F4A7C15ull;
    std::uint64_t inverse = mul;
    for (int i = 0; i < 5; ++i) inverse *= 2 - mul * inverse;
    auto step = [&](std::uint64_t h, double c) {
        c += 0.0;
        std::uint64_t bits;
        std::memcpy(&bits, &c, sizeof bits);
        h = (h ^ bits) * mul;
        return h ^ (h >> 29);
    };
    std::mt19937_64 rng(75);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_bench_collide_" + std::to_string(getpid()) + ".dxf");
    {
        std::ofstream out(path);
        out.precision(17);
        out << "0\nSECTION\n2\nENTITIES\n";
        for (int k = 0; k < 48000; ++k) {
            const double x = 2.0 * k;
            const std::uint64_t target = collide ? 0x5eedull : rng();
            const std::uint64_t pre = ((target ^ (target >> 29) ^ (target >> 58)) * inverse);
            const std::uint64_t ab = step(step(step(step(step(4, x), 0), x + 0.5), -1), x + 1);
            for (int t = 1;; ++t) {
                // The points as the reader gives them, y down: the file's y negated.
                const double c = t * std::ldexp(1.0, -40);
                std::uint64_t bits = pre ^ step(step(ab, c), x + 0.5);
                if ((bits >> 52) != 0x3FF) continue; // d in [1, 2)
                double d;
                std::memcpy(&d, &bits, sizeof d);
                out << "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n"
                    << x << "\n20\n0\n10\n"
                    << x + 0.5 << "\n20\n1\n10\n"
                    << x + 1 << "\n20\n"
                    << -c << "\n10\n"
                    << x + 0.5 << "\n20\n"
                    << -d << "\n";
                break;
            }
        }
        out << "0\nENDSEC\n0\nEOF\n";
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["parts"] = static_cast<double>(TimeRead(state, path, false, false, true));
    std::filesystem::remove(path);
}
BENCHMARK(BM_DxfCollidingOutlines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A plate with n holes at a pitch of 10 (second argument 0: circles of
// radius 3; 1: squares of side 6), the whole turned by 0.5975 rad about the
// origin, read with parts: one part of n holes. The nesting of the outlines
// and its check up to rounding, where nothing lies near another's side.
void BM_DxfPlateHoles(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool squares = state.range(1) != 0;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const double c = std::cos(0.5975), s = std::sin(0.5975);
    const auto turned = [&](double x, double y) { return std::make_pair(c * x - s * y, s * x + c * y); };
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_bench_plate_" + std::to_string(getpid()) + ".dxf");
    {
        std::ofstream out(path);
        out.precision(17);
        out << "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n";
        const double w = 10.0 * side + 10;
        for (const auto& [x, y] : {turned(0, 0), turned(w, 0), turned(w, w), turned(0, w)})
            out << "10\n" << x << "\n20\n" << y << "\n";
        for (int k = 0; k < n; ++k) {
            const double x = 10.0 * (k % side) + 10, y = 10.0 * (k / side) + 10;
            if (!squares) {
                const auto [cx, cy] = turned(x, y);
                out << "0\nCIRCLE\n8\n0\n10\n" << cx << "\n20\n" << cy << "\n40\n3\n";
                continue;
            }
            out << "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n";
            for (const auto& [px, py] :
                 {turned(x - 3, y - 3), turned(x + 3, y - 3), turned(x + 3, y + 3), turned(x - 3, y + 3)})
                out << "10\n" << px << "\n20\n" << py << "\n";
        }
        out << "0\nENDSEC\n0\nEOF\n";
    }
    state.counters["shapes"] = static_cast<double>(TimeRead(state, path, true, true, true));
    std::filesystem::remove(path);
}
BENCHMARK(BM_DxfPlateHoles)->ArgsProduct({{1000, 2000, 4000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A block of one closed LWPOLYLINE of n points alternating between (0, 0)
// and (1e6, 0), each with bulge 99 (arcs of 357.7 degrees about 10,000
// points each once drawn, the loop running round two circles again and
// again), inserted at x = 0 and at x = 0.001: two loops that are copies up
// to rounding and overlap themselves everywhere. Reading it with parts must
// cost about what the points do.
void BM_DxfOverlappingCopies(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("voq_bench_bulges_" + std::to_string(getpid()) + ".dxf");
    {
        std::ofstream out(path);
        out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n0\nLWPOLYLINE\n90\n" << n << "\n70\n1\n";
        for (int k = 0; k < n; ++k) out << "10\n" << (k % 2 ? "1e6" : "0") << "\n20\n0\n42\n99\n";
        out << "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n10\n0\n20\n0\n0\nINSERT\n2"
               "\nA\n10\n0.001\n20\n0\n0\nENDSEC\n0\nEOF\n";
    }
    state.counters["shapes"] = static_cast<double>(TimeRead(state, path, true, true, true));
    std::filesystem::remove(path);
}
BENCHMARK(BM_DxfOverlappingCopies)->Arg(12)->Arg(20)->Arg(42)->Unit(benchmark::kMillisecond)->Iterations(1);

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
