#include "voq/figure/VrmlReader.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "voq/figure/detail/ModelText.h"
#include "voq/foundation/FileStream.h"

namespace VOQ {

namespace {

using detail::STextSpan;

enum EListState { NOT_SEEN, KEYWORD, INSIDE };

// What the last token outside the lists was, for the node a "{" opens and
// the name a "DEF" or "USE" gives.
enum EWord { OTHER_WORD, COORD_NODE, TEX_NODE, DEF_WORD, DEF_NAME, USE_WORD };

// Points read from one named coordinate node: points [start, start + count).
struct SBlock {
    int64_t start = 0, count = 0;
};

inline bool Finite(const CPt3D<float>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

inline bool IsDelimit(char c)
{
    return c == ' ' || c == ',' || c == ';' || c == '\r' || c == '\t' || c == '\n';
}

inline bool IsBracket(char c) { return c == '[' || c == ']' || c == '{' || c == '}'; }

// The tokens of a line at the default delimiters, every bracket and brace a
// token of its own: VRML needs no blank beside them, and exporters write
// "point[", "0.000417]" and "]}". Inside a quoted string they stay text. A
// "#" that begins a token outside a quoted string starts a comment: the rest
// of the line gives no tokens.
void SplitVrmlTokens(const STextSpan& line, std::vector<STextSpan>* out)
{
    out->clear();
    bool quoted = false;
    const char* start = nullptr; // of the token being read
    for (const char* p = line.b; p < line.e; ++p) {
        const char c = *p;
        if (IsDelimit(c) || (!quoted && IsBracket(c))) {
            if (start) out->push_back(STextSpan{start, p});
            start = nullptr;
            if (!IsDelimit(c)) out->push_back(STextSpan{p, p + 1});
            continue;
        }
        if (!start && !quoted && c == '#') return;
        if (!start) start = p;
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted && c == '\\' && p + 1 < line.e && !IsDelimit(p[1])) {
            ++p; // an escaped quote does not end the string
        }
    }
    if (start) out->push_back(STextSpan{start, line.e});
}

// What may stand in a point or index list: a number as the C library reads
// one ("nan" and "inf" among them). Anything else there means the scanner
// has lost the file's structure.
bool IsNumber(const STextSpan& t)
{
    const char c = *t.b;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') return true;
    auto lower = [](char x) { return static_cast<char>(x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x); };
    if (t.e - t.b < 3) return false;
    const char w[3] = {lower(t.b[0]), lower(t.b[1]), lower(t.b[2])};
    return (w[0] == 'n' && w[1] == 'a' && w[2] == 'n') || (w[0] == 'i' && w[1] == 'n' && w[2] == 'f');
}

} // namespace

void CVrml::Clear()
{
    m_points.clear();
    m_faces.Clear();
}

bool CVrml::FaceUsable(size_t f) const
{
    const int n = static_cast<int>(m_points.size());
    for (size_t k = m_faces.start[f]; k < m_faces.start[f + 1]; ++k)
        if (m_faces.idx[k] < 0 || m_faces.idx[k] >= n) return false;
    return true;
}

bool CVrml::Open(const wchar_t* path)
{
    std::ifstream fs;
    if (!OpenFileStream(fs, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CVrml::Open] Failed to open: ", path) << '\n';
        return false;
    }
    Clear();

    detail::CLineReader lines(fs, true);
    STextSpan line;
    std::vector<STextSpan> tok;
    int version = 2;
    {
        const bool any = lines.Next(&line);
        if (any) detail::SplitTokens(line, &tok);
        if (any && tok.size() > 1 && tok[1].Is("V1.0")) {
            version = 1;
        } else if (!(any && tok.size() > 1 && tok[1].Is("V2.0"))) {
            std::cerr << "[CVrml::Open] Unknown VRML version. Treated as V2.0\n";
        }
    }

    bool inside = false;
    int depth = 0;
    EListState pointState = NOT_SEEN, indexState = NOT_SEEN;
    int64_t offset = 0;
    int64_t lineNo = 1;
    // Only the point lists of the face sets' coordinates are the model's:
    // not a TextureCoordinate's, and in version 2 not those of other
    // geometry (an IndexedLineSet, a PointSet) unless a DEF names them for
    // a face set's USE; each version 2 face set's indices start at its own
    // points.
    int64_t braces = 0;    // depth of every brace outside the lists
    int64_t texDepth = -1; // depth inside an open texture coordinate node
    bool pointsCount = false;
    // Coordinate nodes named by DEF, for "coord USE name" (version 2) or
    // "USE name" (version 1).
    std::map<std::string, SBlock> named;
    EWord prev = OTHER_WORD;
    bool prevCoordField = false; // the token before was "coord"
    bool useInFace = false;      // a "USE" right after "coord" in a face set
    std::string defName, nodeName, listName;
    int64_t nodeDepth = -1; // depth inside the named coordinate node
    int64_t listStart = 0;
    // The face set being read (version 2): its first index, its first own
    // point, and the named block it uses instead of its own points.
    size_t setIdx = 0;
    int64_t setBase = 0;
    bool setUses = false;
    SBlock setBlock;
    // The end of a version 2 face set: its indices may name only its own
    // points (or those of the block it uses), never the next set's.
    auto endFaceSet = [&]() {
        const int64_t n = static_cast<int64_t>(m_points.size());
        for (size_t k = setIdx; k < m_faces.idx.size(); ++k) {
            int& v = m_faces.idx[k];
            if (v < 0) continue;
            if (setUses) {
                const int64_t local = v - setBase;
                v = local < setBlock.count ? static_cast<int>(setBlock.start + local) : -1;
            } else if (v >= n) {
                v = -1;
            }
        }
        offset = n;
    };
    // What stands in a list where a number should: the list was never
    // closed, and reading on would make points and faces of whatever
    // follows.
    auto lost = [&](const STextSpan& t, const char* list) {
        OutWchar(std::cerr << "[CVrml::Open] \"" << detail::ShownText(t) << "\" in " << list << " (line "
                           << lineNo << "): ",
                 path)
            << '\n';
        Clear();
        return false;
    };
    try {
        while (lines.Next(&line)) {
            ++lineNo;
            SplitVrmlTokens(line, &tok);
            const size_t n = tok.size();
            for (size_t j = 0; j < n; ++j) {
                const STextSpan& t = tok[j];
                if (pointState == INSIDE) {
                    if (t.Is("]")) {
                        pointState = NOT_SEEN;
                        if (pointsCount && !listName.empty())
                            named[listName] =
                                SBlock{listStart, static_cast<int64_t>(m_points.size()) - listStart};
                        continue;
                    }
                    if (!IsNumber(t)) return lost(t, "a point list");
                    // Numbers short of a point before the line's end or the
                    // closing bracket are passed over.
                    if (j + 2 < n && IsNumber(tok[j + 1]) && IsNumber(tok[j + 2])) {
                        if (pointsCount)
                            m_points.emplace_back(detail::ParseFloat(t), detail::ParseFloat(tok[j + 1]),
                                                  detail::ParseFloat(tok[j + 2]));
                        j += 2;
                    }
                    continue;
                }
                if (indexState == INSIDE) {
                    if (t.Is("]")) {
                        indexState = NOT_SEEN;
                        if (m_faces.Open() > 0) m_faces.Close();
                        continue;
                    }
                    if (!IsNumber(t)) return lost(t, "an index list");
                    const int k = detail::ParseInt(t);
                    if (k == -1) {
                        m_faces.Close();
                    } else {
                        // Summed in 64 bits: an index near the int limit
                        // must not wrap into the valid range; a negative one
                        // names no point.
                        const int64_t v = static_cast<int64_t>(k) + offset;
                        m_faces.idx.push_back(k >= 0 && v <= INT_MAX ? static_cast<int>(v) : -1);
                    }
                    continue;
                }
                const EWord before = prev;
                const bool afterCoord = prevCoordField;
                prev = OTHER_WORD;
                prevCoordField = false;
                const bool bracket = t.e - t.b == 1 && IsBracket(*t.b);
                if (before == DEF_WORD && !bracket) {
                    defName = t.Str();
                    prev = DEF_NAME;
                    continue;
                }
                if (before == USE_WORD && !bracket) {
                    const auto it = named.find(t.Str());
                    if (version == 2 && useInFace) {
                        if (it == named.end()) {
                            OutWchar(std::cerr << "[CVrml::Open] A face set uses coordinates \""
                                               << detail::ShownText(t)
                                               << "\" that no Coordinate node before it defines (line "
                                               << lineNo << "): ",
                                     path)
                                << '\n';
                            Clear();
                            return false;
                        }
                        setUses = true;
                        setBlock = it->second;
                    } else if (version == 1 && it != named.end()) {
                        offset = it->second.start;
                    }
                    continue;
                }
                if (t.Is("DEF")) {
                    prev = DEF_WORD;
                } else if (t.Is("USE")) {
                    prev = USE_WORD;
                    useInFace = afterCoord && inside;
                } else if (t.Is("coord")) {
                    prevCoordField = true;
                } else if (t.Is("Coordinate") || t.Is("Coordinate3")) {
                    prev = COORD_NODE;
                    nodeName = before == DEF_NAME ? defName : std::string();
                } else if (t.Is("TextureCoordinate") || t.Is("TextureCoordinate2")) {
                    prev = TEX_NODE;
                } else if (t.Is("{")) {
                    ++braces;
                    if (before == TEX_NODE && texDepth < 0) texDepth = braces;
                    if (before == COORD_NODE) nodeDepth = braces;
                    if (inside) ++depth;
                } else if (t.Is("}")) {
                    if (texDepth == braces) texDepth = -1;
                    if (nodeDepth == braces) nodeDepth = -1;
                    --braces;
                    if (inside) {
                        if (depth <= 1) {
                            inside = false;
                            if (version == 2) endFaceSet();
                        }
                        --depth;
                    }
                } else if (t.Is("IndexedFaceSet")) {
                    if (inside && version == 2) endFaceSet();
                    // Named points of other geometry may lie since the last
                    // set: this set's own points begin here.
                    if (version == 2) offset = static_cast<int64_t>(m_points.size());
                    inside = true;
                    depth = 0;
                    setIdx = m_faces.idx.size();
                    setBase = offset;
                    setUses = false;
                } else if (t.Is("point") && pointState == NOT_SEEN) {
                    pointState = KEYWORD;
                    // A named Coordinate's own list (not one nested deeper).
                    listName = nodeDepth >= 0 && nodeDepth == braces ? nodeName : std::string();
                    // Other geometry's points are kept (and then serve no
                    // face set but by USE) only when named.
                    pointsCount = texDepth < 0 && (version == 1 || inside || !listName.empty());
                    if (version == 1 && pointsCount) offset = static_cast<int64_t>(m_points.size());
                } else if (t.Is("coordIndex") && inside && indexState == NOT_SEEN) {
                    m_faces.Discard();
                    indexState = KEYWORD;
                } else if (t.Is("[")) {
                    if (pointState == KEYWORD) {
                        pointState = INSIDE;
                        listStart = static_cast<int64_t>(m_points.size());
                    } else if (indexState == KEYWORD) {
                        indexState = INSIDE;
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "[CVrml::Open] Insufficient memory.\n";
        Clear();
        return false;
    }
    // A file cut inside a node or a list would pass a partial model for the
    // whole one.
    if (inside || pointState != NOT_SEEN || indexState != NOT_SEEN) {
        const char* where = pointState == INSIDE    ? "a point list"
                            : indexState == INSIDE  ? "an index list"
                            : pointState == KEYWORD ? "a point list that never opens"
                            : indexState == KEYWORD ? "an index list that never opens"
                                                    : "an IndexedFaceSet";
        OutWchar(std::cerr << "[CVrml::Open] File ends inside " << where << ": ", path) << '\n';
        Clear();
        return false;
    }
    m_faces.Discard();

    size_t dropped = 0;
    for (size_t f = 0; f < m_faces.Count(); ++f) {
        if (!FaceUsable(f)) continue;
        for (size_t k = m_faces.start[f]; k < m_faces.start[f + 1]; ++k) {
            if (!Finite(m_points[static_cast<size_t>(m_faces.idx[k])])) {
                ++dropped;
                break;
            }
        }
    }
    if (dropped > 0)
        std::cerr << "[CVrml::Open] Dropped " << dropped << " faces with non-finite coordinates.\n";
    return true;
}

void CVrml::Export(std::vector<CTri3D<float>>* tris, std::vector<CPoly3D<float>>* polys) const
{
    if (tris) tris->clear();
    if (polys) polys->clear();
    if (!tris || !polys) return;
    for (size_t f = 0; f < m_faces.Count(); ++f) {
        const size_t n = m_faces.Size(f);
        if (n < 3 || !FaceUsable(f)) continue;
        const int* id = m_faces.idx.data() + m_faces.start[f];
        bool finite = true;
        for (size_t k = 0; k < n; ++k) finite = finite && Finite(m_points[static_cast<size_t>(id[k])]);
        if (!finite) continue;
        if (n == 3) {
            tris->emplace_back();
            for (int c = 0; c < 3; ++c) tris->back()[c] = m_points[static_cast<size_t>(id[c])];
        } else {
            polys->emplace_back();
            for (size_t k = 0; k < n; ++k) polys->back().AddVertex(m_points[static_cast<size_t>(id[k])]);
        }
    }
}

} // namespace VOQ
