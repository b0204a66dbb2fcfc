// Fuzz target: primitive token lists, CFigFile::ReadShape, the BasicShape
// figure it makes read by CglShape::Read, and the shape's outputs
// (triangles, points, DXF, OBJ, STL).
//
// The input is the text of the list, split by a default CToken. The list is
// walked a second time here by its documented rules (group keywords open
// groups, coordinate lines add (t0, t2, t1), RGB lines colour the vertices
// that follow, VOQ_TEXT records take three lines) and the document must
// hold exactly that: the shape figure's vertex, start, code and colour
// channels, the text figure's characters, positions and negated
// directions, or, when the list makes nothing or its solids together would
// pass one solid's point budget, the document as it was.
// The shape must then read, build every usable solid record with no more
// surface points in all than the budget, and its outputs agree with the
// groups: the
// triangle count of the triangle, strip, fan, quad and quad-strip groups
// and, when the list has no polygons and no solids, exactly their
// triangles and corner colours, corner for corner; one 50-byte STL record a
// triangle, OBJ faces that only name vertices written before them, DXF
// pairs of an integer group code and a value, one point line a point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/detail/ShapeSolids.h"
#include "voq/foundation/Color.h"
#include "voq/foundation/Token.h"
#include "voq/scene/GlShape.h"

using namespace VOQ;

namespace {

const char* const kKeys[] = {"GL_POINTS",     "GL_LINES",          "GL_LINE_STRIP",   "GL_LINE_LOOP",
                             "GL_TRIANGLES",  "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN", "GL_QUADS",
                             "GL_QUAD_STRIP", "GL_POLYGON",        "VOQ_CUBE",        "VOQ_PYRAMID",
                             "VOQ_FRUSTUM",   "VOQ_SPHERE",        "VOQ_TORUS",       "VOQ_LEGO"};
const int kCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16};

int Code(const std::string& key)
{
    for (size_t k = 0; k < sizeof kCodes / sizeof kCodes[0]; ++k)
        if (key == kKeys[k]) return kCodes[k];
    return -1;
}

struct SList {
    std::vector<float> vertices, codes, chars, positions, directions;
    std::vector<int> starts;
    std::vector<SColor> colors;
    bool colored = false;
};

float Tok(const CToken& tk, int row, int col) { return row < tk.LineCount() ? tk.ToFloat(row, col) : 0.0f; }

void Point(const CToken& tk, int row, float sign, std::vector<float>* out)
{
    for (int c : {0, 2, 1}) out->push_back(sign * Tok(tk, row, c));
}

SList Walk(const CToken& tk)
{
    SList l;
    enum { kNone, kCoords, kText } mode = kNone;
    SColor current(0, 0, 0);
    for (int row = 0; row < tk.LineCount(); ++row) {
        if (tk.TokenCount(row) == 0) continue;
        const std::string key = tk.GetToken(row, 0);
        const int code = Code(key);
        if (key == "RGB") {
            l.colors.resize(l.vertices.size() / 3, current);
            current = SColor(static_cast<unsigned char>(tk.ToInt(row, 1) & 0xFF),
                             static_cast<unsigned char>(tk.ToInt(row, 2) & 0xFF),
                             static_cast<unsigned char>(tk.ToInt(row, 3) & 0xFF));
            l.colored = true;
        } else if (code >= 0) {
            l.starts.push_back(static_cast<int>(l.vertices.size()));
            l.codes.push_back(static_cast<float>(code));
            mode = kCoords;
        } else if (key == "VOQ_TEXT") {
            mode = kText;
        } else if (mode == kCoords) {
            Point(tk, row, 1.0f, &l.vertices);
        } else if (mode == kText) {
            for (char c : tk.GetTokens(row))
                l.chars.push_back(static_cast<float>(static_cast<signed char>(c)));
            l.chars.push_back(0.0f);
            Point(tk, row + 1, 1.0f, &l.positions);
            Point(tk, row + 2, -1.0f, &l.directions);
            row += 2;
        }
    }
    if (l.colored) l.colors.resize(l.vertices.size() / 3, current);
    return l;
}

bool SameFloats(const void* p, const std::vector<float>& v)
{
    return v.empty() || std::memcmp(p, v.data(), v.size() * sizeof(float)) == 0;
}

const std::filesystem::path& Folder()
{
    static const fuzz::STempFolder folder("shapelist");
    return folder.dir;
}

template <class F> std::string Written(const char* name, F write)
{
    const std::filesystem::path p = Folder() / name;
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        write(out);
        FUZZ_CHECK(out.good());
    }
    // Read in one piece: a solid at its point limit writes tens of megabytes.
    std::string text(static_cast<size_t>(std::filesystem::file_size(p)), '\0');
    std::ifstream is(p, std::ios::binary);
    is.read(text.data(), static_cast<std::streamsize>(text.size()));
    FUZZ_CHECK(is.gcount() == static_cast<std::streamsize>(text.size()));
    return text;
}

// Calls f(line) for every line as std::getline splits the text, without
// keeping them: a solid at its point limit writes millions of lines.
template <class F> void ForEachLine(const std::string& s, F f)
{
    const std::string_view text(s);
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        f(text.substr(at, end - at));
        at = end + 1;
    }
}

// Every face has three corners at least and names only vertices written
// before it.
void CheckObj(const std::string& obj)
{
    long vertices = 0;
    ForEachLine(obj, [&](std::string_view line) {
        if (line.rfind("v ", 0) == 0) {
            ++vertices;
        } else if (line.rfind("f ", 0) == 0) {
            std::istringstream is{std::string(line.substr(2))};
            long idx = 0, n = 0;
            while (is >> idx) {
                FUZZ_CHECK(idx < 0 && -idx <= vertices);
                ++n;
            }
            FUZZ_CHECK(is.eof() && n >= 3);
        }
    });
}

// Pairs of lines: an integer group code, then its value.
void CheckDxf(const std::string& dxf)
{
    size_t count = 0;
    ForEachLine(dxf, [&](std::string_view c) {
        if (count++ % 2 != 0) return;
        size_t b = c.find_first_not_of(' ');
        FUZZ_CHECK(b != std::string_view::npos);
        if (c[b] == '-') ++b;
        FUZZ_CHECK(b < c.size());
        for (size_t k = b; k < c.size(); ++k) FUZZ_CHECK(c[k] >= '0' && c[k] <= '9');
    });
    FUZZ_CHECK(count % 2 == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const bool tables = (SColorTable::Initialize(), true);
    (void)tables;
    CToken tk;
    tk.AddString(std::string(reinterpret_cast<const char*>(data), size));
    const SList want = Walk(tk);
    const bool shape = !want.vertices.empty() && !want.starts.empty();
    const bool text = !want.chars.empty() && !want.positions.empty();

    CFigFile doc;
    SFigHeader held;
    held.figType = FIG_CURVE;
    held.yCount = 2;
    doc.AddFig(held);
    doc.SetFigName(0, "held");
    const bool ok = doc.ReadShape(tk);
    std::vector<float> startFloats;
    for (int st : want.starts) startFloats.push_back(IndexToFloat(st));
    const bool overBudget =
        shape && detail::SolidRecordsOverBudget(want.vertices, startFloats, want.codes) > 0;
    FUZZ_CHECK(ok == ((shape || text) && !overBudget));
    if (!ok) {
        FUZZ_CHECK(doc.FigCount() == 1 && doc.GetFigType(0) == FIG_CURVE && doc.GetFigName(0) == "held");
        return 0;
    }
    FUZZ_CHECK(doc.FigCount() == static_cast<int>(shape) + static_cast<int>(text));
    if (text) {
        const int t = shape ? 1 : 0;
        const SFigHeader* h = doc.GetHeader(t);
        FUZZ_CHECK(h->figType == FIG_TEXT3D && h->colorCount == 0 && h->xType == 7 && h->yType == 7 &&
                   h->zType == 7);
        FUZZ_CHECK(h->xCount == static_cast<int>(want.chars.size()) &&
                   h->yCount == static_cast<int>(want.positions.size()) && h->zCount == h->yCount);
        FUZZ_CHECK(SameFloats(doc.XPtr(t), want.chars) && SameFloats(doc.YPtr(t), want.positions) &&
                   SameFloats(doc.ZPtr(t), want.directions));
    }
    if (!shape) return 0;

    const SFigHeader* h = doc.GetHeader(0);
    const int groups = static_cast<int>(want.starts.size());
    FUZZ_CHECK(h->figType == FIG_BASICSHAPE && h->xType == 7 && h->yType == 7 && h->zType == 7);
    FUZZ_CHECK(h->xCount == static_cast<int>(want.vertices.size()) && h->yCount == groups &&
               h->zCount == groups);
    FUZZ_CHECK(h->colorCount == (want.colored ? h->xCount / 3 : 0));
    FUZZ_CHECK(SameFloats(doc.XPtr(0), want.vertices) && SameFloats(doc.ZPtr(0), want.codes));
    const float* starts = static_cast<const float*>(doc.YPtr(0));
    for (int g = 0; g < groups; ++g) FUZZ_CHECK(FloatToIndex(starts[g]) == want.starts[g]);
    if (want.colored) FUZZ_CHECK(std::memcmp(doc.CPtr(0), want.colors.data(), want.colors.size() * 3) == 0);

    CglShape s;
    FUZZ_CHECK(s.Read(0, doc));
    // What the solids made, counted on the solids themselves.
    int64_t made = 8 * static_cast<int64_t>(s.cubes.size());
    for (const auto& x : s.pipes) made += static_cast<int64_t>(x.SurfacePoints().size());
    for (const auto& x : s.pyramids) made += static_cast<int64_t>(x.SurfacePoints().size());
    for (const auto& x : s.frusta) made += static_cast<int64_t>(x.SurfacePoints().size());
    for (const auto& x : s.spheres) made += static_cast<int64_t>(x.SurfacePoints().size());
    for (const auto& x : s.tori) made += static_cast<int64_t>(x.SurfacePoints().size());
    for (const auto& x : s.legos) made += 8 + 72 * static_cast<int64_t>(x.Studs().size());
    FUZZ_CHECK(made <= detail::kMaxSolidPoints);

    // Triangles a group gives, for the groups whose count is a formula.
    int64_t counted = 0;
    bool simple = true; // no polygon and no solid with vertices
    for (int g = 0; g < groups; ++g) {
        const int start = want.starts[g];
        const int end = g + 1 < groups ? want.starts[g + 1] : static_cast<int>(want.vertices.size());
        const int m = (end - start) / 3;
        const int code = static_cast<int>(want.codes[g]);
        switch (code) {
        case 4: counted += m / 3; break;
        case 5:
        case 6: counted += m >= 3 ? m - 2 : 0; break;
        case 7: counted += 2 * (m / 4); break;
        case 8: counted += m / 2 >= 2 ? 2 * (m / 2) - 2 : 0; break;
        case 9:
        case 10:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16: simple = simple && m == 0; break;
        default: break;
        }
    }
    const int n = s.GetNumTri();
    std::vector<float> tri;
    std::vector<SColor> triColors;
    FUZZ_CHECK(s.GetTri(&tri, &triColors) == static_cast<int>(tri.size()));
    FUZZ_CHECK(tri.size() == 9 * static_cast<size_t>(n));
    FUZZ_CHECK(triColors.size() == (want.colored ? 3 * static_cast<size_t>(n) : 0));
    if (simple)
        FUZZ_CHECK(n == counted);
    else
        FUZZ_CHECK(n >= counted);
    if (simple) {
        // The soup the groups give: every triangle with its stored corner
        // order reversed, in the model frame (the list's own token order).
        std::vector<float> soup;
        std::vector<SColor> corners;
        auto put = [&](int g0, int q) {
            const float* v = &want.vertices[static_cast<size_t>(g0) + 3 * static_cast<size_t>(q)];
            soup.insert(soup.end(), {v[0], v[2], v[1]});
            if (want.colored) corners.push_back(want.colors[g0 / 3 + q]);
        };
        for (int g = 0; g < groups; ++g) {
            const int st = want.starts[g];
            const int end = g + 1 < groups ? want.starts[g + 1] : static_cast<int>(want.vertices.size());
            const int m = (end - st) / 3;
            auto tri3 = [&](int a, int b, int c) {
                put(st, a);
                put(st, b);
                put(st, c);
            };
            switch (static_cast<int>(want.codes[g])) {
            case 4:
                for (int q = 0; q + 2 < m; q += 3) tri3(q + 1, q, q + 2);
                break;
            case 5:
                for (int t = 0; t + 2 < m; ++t) {
                    if (t % 2 == 0)
                        tri3(t + 1, t, t + 2);
                    else
                        tri3(t + 2, t, t + 1);
                }
                break;
            case 6:
                for (int t = 0; t + 2 < m; ++t) tri3(t + 1, 0, t + 2);
                break;
            case 7:
                for (int q = 0; q + 3 < m; q += 4) {
                    tri3(q + 1, q, q + 2);
                    tri3(q + 3, q + 2, q);
                }
                break;
            case 8:
                for (int k = 0; 2 * k + 3 < m; ++k) {
                    const int a = 2 * k, b = 2 * k + 1, c = 2 * k + 2, d = 2 * k + 3;
                    tri3(b, a, c);
                    tri3(d, b, c);
                }
                break;
            default: break;
            }
        }
        FUZZ_CHECK(soup.size() == tri.size());
        FUZZ_CHECK(soup.empty() || std::memcmp(soup.data(), tri.data(), soup.size() * sizeof(float)) == 0);
        FUZZ_CHECK(corners == triColors);
    }

    const std::string stl = Written("out.stl", [&](std::ofstream& o) { s.WriteSTL(o); });
    FUZZ_CHECK(stl.size() == 50 * static_cast<size_t>(n));
    CheckObj(Written("out.obj", [&](std::ofstream& o) { s.WriteOBJ(o); }));
    CheckDxf(Written("out.dxf", [&](std::ofstream& o) { s.WriteDXF(o); }));
    std::vector<CPt3D<float>> pts;
    const int np = s.GetPtc(&pts);
    FUZZ_CHECK(np == static_cast<int>(pts.size()));
    size_t lines = 0;
    ForEachLine(Written("out.xyz", [&](std::ofstream& o) { s.WritePtc(o); }),
                [&](std::string_view) { ++lines; });
    FUZZ_CHECK(lines == pts.size());
    return 0;
}
