// Primitive token lists: OpenGL-style groups, solids, colours and 3D text
// labels become one BasicShape figure and one 3D text figure.
#include <climits>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "voq/figure/FigFile.h"
#include "voq/figure/detail/ShapeSolids.h"
#include "voq/foundation/Token.h"

namespace VOQ {

namespace {

// Group keywords and their codes.
struct SGroupKey {
    const char* key;
    EPrimType code;
};

// GroupCode matches these exactly and case-sensitively; the GL_ keys are OpenGL primitive mode
// names and the VOQ_ keys name solids.
const SGroupKey kGroups[] = {
    {"GL_POINTS", PRIM_POINTS},
    {"GL_LINES", PRIM_LINES},
    {"GL_LINE_STRIP", PRIM_LINE_STRIP},
    {"GL_LINE_LOOP", PRIM_LINE_LOOP},
    {"GL_TRIANGLES", PRIM_TRIANGLES},
    {"GL_TRIANGLE_STRIP", PRIM_TRIANGLE_STRIP},
    {"GL_TRIANGLE_FAN", PRIM_TRIANGLE_FAN},
    {"GL_QUADS", PRIM_QUADS},
    {"GL_QUAD_STRIP", PRIM_QUAD_STRIP},
    {"GL_POLYGON", PRIM_POLYGON},
    {"VOQ_CUBE", PRIM_CUBE},
    {"VOQ_PYRAMID", PRIM_PYRAMID},
    {"VOQ_FRUSTUM", PRIM_FRUSTUM},
    {"VOQ_SPHERE", PRIM_SPHERE},
    {"VOQ_TORUS", PRIM_TORUS},
    {"VOQ_LEGO", PRIM_LEGO},
};

int GroupCode(const std::string& key)
{
    for (const SGroupKey& g : kGroups)
        if (key == g.key) return g.code;
    // -1 lets ReadShape go on to its text key and its data rows.
    return -1;
}

// Tokens 0, 2, 1 of a row (the figure frame); a missing row or token reads 0.
void PutFramePoint(const CToken& tk, int row, float sign, std::vector<float>* out)
{
    // A sign of -1 negates all three, as ReadShape does for text directions.
    out->push_back(sign * tk.ToFloat(row, 0));
    out->push_back(sign * tk.ToFloat(row, 2));
    out->push_back(sign * tk.ToFloat(row, 1));
}

// One colour a vertex: the list filled with the current colour or cut.
void MatchColors(std::vector<SColor>* colors, size_t vertices, const SColor& current)
{
    // resize both extends with current and truncates; called before each RGB change, it gives the
    // vertices read so far the colour that was current when they came, and those before any RGB
    // the default colour.
    colors->resize(vertices, current);
}

bool FitsInt(size_t n) { return n <= static_cast<size_t>(INT_MAX); }

} // namespace

// Reads the list row by row: a group key starts a group at the current vertex count, later rows in
// that mode are points, RGB sets the colour of later vertices, and VOQ_TEXT switches to text
// records of three rows each.
bool CFigFile::ReadShape(const CToken& tk)
{
    enum { kNone, kCoords, kText } mode = kNone;
    SColor current;
    bool colored = false;
    std::vector<float> vertices, starts, codes, chars, positions, directions;
    std::vector<SColor> colors;

    const int rows = tk.LineCount();
    for (int row = 0; row < rows; ++row) {
        // Empty rows neither change the mode nor add points.
        if (tk.TokenCount(row) == 0) continue;
        const std::string key = tk.GetToken(row, 0);
        int code;
        if (key == "RGB") {
            MatchColors(&colors, vertices.size() / 3, current);
            // Each channel keeps only its low byte, so 256 reads as 0.
            current = SColor(static_cast<unsigned char>(tk.ToInt(row, 1) & 0xFF),
                             static_cast<unsigned char>(tk.ToInt(row, 2) & 0xFF),
                             static_cast<unsigned char>(tk.ToInt(row, 3) & 0xFF));
            colored = true;
        } else if ((code = GroupCode(key)) >= 0) {
            if (!FitsInt(vertices.size())) return false;
            // Starts count floats, so a group after two points starts at 6.
            starts.push_back(IndexToFloat(static_cast<int>(vertices.size())));
            codes.push_back(static_cast<float>(code));
            mode = kCoords;
        } else if (key == "VOQ_TEXT") {
            mode = kText;
        } else if (mode == kCoords) {
            PutFramePoint(tk, row, 1.0f, &vertices);
        } else if (mode == kText) {
            const std::string text = tk.GetTokens(row);
            // Each character is stored as its signed byte value in a float, and a 0 ends the
            // string.
            for (char c : text) chars.push_back(static_cast<float>(static_cast<signed char>(c)));
            chars.push_back(0.0f);
            PutFramePoint(tk, row + 1, 1.0f, &positions);
            PutFramePoint(tk, row + 2, -1.0f, &directions);
            // A text record is three rows: the text, its position and its direction; the last two
            // are passed over here.
            row += 2;
        }
    }

    // A shape needs points and a group; text needs characters and a position.
    const bool shape = !vertices.empty() && !starts.empty() && !codes.empty();
    const bool text = !chars.empty() && !positions.empty();
    if (!shape && !text) return false;
    if (!FitsInt(vertices.size()) || !FitsInt(chars.size()) || !FitsInt(positions.size())) return false;
    // A few bytes a record can ask for a solid of a million points: the whole
    // list gets one solid's worth, so that its figure is drawn and exported
    // whole, in bounded time.
    if (shape && detail::SolidRecordsOverBudget(vertices, starts, codes) > 0) {
        std::cerr << "[CFigFile::ReadShape] The solids of the list make more than " << detail::kMaxSolidPoints
                  << " surface points.\n";
        return false;
    }

    Clear(true);
    if (shape) {
        // Vertices after the last RGB take its colour; without any RGB row no colours are stored.
        if (colored) MatchColors(&colors, vertices.size() / 3, current);
        SFigHeader h;
        h.figType = FIG_BASICSHAPE;
        h.xCount = static_cast<int>(vertices.size());
        h.yCount = h.zCount = static_cast<int>(starts.size());
        h.xType = h.yType = h.zType = DT_FLOAT32;
        h.colorCount = colored ? static_cast<int>(colors.size()) : 0;
        if (InsertFig(0, h) < 0) return false;
        std::memcpy(XPtr(0), vertices.data(), vertices.size() * sizeof(float));
        std::memcpy(YPtr(0), starts.data(), starts.size() * sizeof(float));
        std::memcpy(ZPtr(0), codes.data(), codes.size() * sizeof(float));
        if (h.colorCount > 0) std::memcpy(CPtr(0), colors.data(), colors.size() * 3);
    }
    if (text) {
        SFigHeader h;
        h.figType = FIG_TEXT3D;
        h.xCount = static_cast<int>(chars.size());
        h.yCount = h.zCount = static_cast<int>(positions.size());
        h.xType = h.yType = h.zType = DT_FLOAT32;
        h.colorCount = 0;
        // The text figure goes after the shape figure when there is one.
        const int i = InsertFig(FigCount(), h);
        if (i < 0) return false;
        std::memcpy(XPtr(i), chars.data(), chars.size() * sizeof(float));
        std::memcpy(YPtr(i), positions.data(), positions.size() * sizeof(float));
        std::memcpy(ZPtr(i), directions.data(), directions.size() * sizeof(float));
    }
    ResetSharedInfoAxis();
    return true;
}

} // namespace VOQ
