#include "voq/figure/PlyReader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <type_traits>

#include "voq/figure/detail/ModelText.h"
#include "voq/foundation/FileStream.h"
#include "voq/foundation/detail/BigBuffer.h"

namespace VOQ {

namespace detail {

struct SPlyProp {
    EDataType type = DT_UNKNOWN;      // a scalar's type, a list's item type
    EDataType countType = DT_UNKNOWN; // a list's count type
    bool list = false;
    bool indexName = false; // named as the face's vertex index list
};

// One element of the header: its records in the body have its properties
// in order.
struct SPlyElement {
    enum EKind { OTHER, VERTEX, FACE } kind = OTHER;
    std::string name; // as a message shows it
    int64_t count = 0;
    std::vector<SPlyProp> props;
    std::string badLine; // the first property line of no known shape, as shown
    int indexList = -1;  // face: the property that holds the vertex indices
};

} // namespace detail

namespace {

using detail::STextSpan;

constexpr size_t kBlock = 1 << 16;
// A header longer than this is no PLY header: the search for "end_header"
// stops there instead of reading a whole foreign file.
constexpr size_t kMaxHeader = 1 << 22;

// Reads header lines up to and including the first that contains
// "end_header"; the stream then stands right after that line's LF, CR or
// CRLF. *lfEnded tells whether it ended with a lone LF. False when the
// stream or the size limit ends first.
bool ReadHeader(std::istream& is, std::vector<std::string>* lines, bool* lfEnded)
{
    lines->clear();
    std::streambuf* sb = is.rdbuf();
    std::string line;
    size_t total = 0;
    for (;;) {
        const int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) return false;
        if (++total > kMaxHeader) return false;
        if (c != '\n' && c != '\r') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        const bool marker = line.find("end_header") != std::string::npos;
        lines->push_back(line);
        line.clear();
        if (marker) {
            *lfEnded = c == '\n';
            if (c == '\r' && sb->sgetc() == '\n') sb->sbumpc();
            return true;
        }
    }
}

using detail::SPlyElement;
using detail::SPlyProp;

const char kOrder[] = "Elements out of order (the face element before the vertex element, or either twice)";

std::string TooShort(int64_t need, int64_t have)
{
    return "Cut short: the header's counts need " + std::to_string(need) +
           " bytes after it, the file holds " + std::to_string(have);
}

bool CutShort(const std::string& what, int64_t k, int64_t n, std::string* why)
{
    *why = "Cut short in " + what + " " + std::to_string(k + 1) + " of " + std::to_string(n);
    return false;
}

// How messages name record k of an element: "vertex 3", "face 3",
// "element "edge" record 3".
std::string RecordName(const SPlyElement& e)
{
    return e.kind == SPlyElement::VERTEX ? "vertex"
           : e.kind == SPlyElement::FACE ? "face"
                                         : "element \"" + e.name + "\" record";
}

// Whether t, after an optional sign, begins with the digit 0: a count of 0
// as the reader has always taken it.
bool ZeroToken(const STextSpan& t)
{
    const char* p = t.b;
    if (p < t.e && (*p == '+' || *p == '-')) ++p;
    return p < t.e && *p == '0';
}

inline int TypeSize(EDataType t) { return t >= DT_INT8 && t <= DT_FLOAT64 ? DataTypeSize(t) : 0; }

bool HasList(const SPlyElement& e)
{
    return std::any_of(e.props.begin(), e.props.end(), [](const SPlyProp& p) { return p.list; });
}

// Bytes a binary record of the element takes whatever its lists hold: its
// scalars and the count words of its lists.
int64_t FixedBytes(const SPlyElement& e)
{
    int64_t n = 0;
    for (const SPlyProp& p : e.props) n += TypeSize(p.list ? p.countType : p.type);
    return n;
}

// Tokens a text record of the element holds at least: one a scalar, the
// count of each list, and three indices of a face.
int64_t MinTokens(const SPlyElement& e)
{
    return static_cast<int64_t>(e.props.size()) + (e.indexList >= 0 ? 3 : 0);
}

// The face property that holds the vertex indices: the list so named, else
// the only list; -1 with *why when there is none or no way to choose.
int IndexList(const SPlyElement& face, std::string* why)
{
    int only = -1, lists = 0;
    for (size_t k = 0; k < face.props.size(); ++k) {
        if (!face.props[k].list) continue;
        if (face.props[k].indexName) return static_cast<int>(k);
        only = static_cast<int>(k);
        ++lists;
    }
    if (lists == 1) return only;
    *why = lists == 0 ? "Face element without a list of vertex indices"
                      : "Face element with several lists, none named vertex_indices";
    return -1;
}

// Appends the indices among tok[b, e) that name a vertex to the open face.
void AddIndices(const std::vector<STextSpan>& tok, size_t b, size_t e, detail::SFaceList* faces, int nVtx)
{
    for (size_t j = b; j < e; ++j) {
        const int idx = detail::ParseInt(tok[j]);
        if (idx >= 0 && idx < nVtx) {
            detail::RoomForOne(faces->idx);
            faces->idx.push_back(idx);
        }
    }
}

// Walks a text record through the element's properties: a scalar takes one
// token, a list its count and as many tokens more. The index list's indices
// that name a vertex go to faces when it is given. False when the tokens do
// not match: a list count below 0 or beyond the line, fewer than three
// indices, or tokens left over.
bool AsciiRecord(const SPlyElement& e, const std::vector<STextSpan>& tok, detail::SFaceList* faces, int nVtx)
{
    if (faces && e.props.size() == 1) {
        // The index list alone, as nearly every file has it: its count is
        // checked against the line at once.
        if (tok.size() <= 3 || detail::ParseInt(tok[0]) != static_cast<int>(tok.size() - 1)) return false;
        AddIndices(tok, 1, tok.size(), faces, nVtx);
        return true;
    }
    size_t pos = 0;
    for (size_t k = 0; k < e.props.size(); ++k) {
        if (pos >= tok.size()) return false;
        if (!e.props[k].list) {
            ++pos;
            continue;
        }
        const int n = detail::ParseInt(tok[pos++]);
        if (n < 0 || static_cast<size_t>(n) > tok.size() - pos) return false;
        if (static_cast<int>(k) == e.indexList) {
            if (n < 3) return false;
            if (faces) AddIndices(tok, pos, pos + static_cast<size_t>(n), faces, nVtx);
        }
        pos += static_cast<size_t>(n);
    }
    return pos == tok.size();
}

// The vertex records and the face records whose only property is the index
// list of the given types.
std::vector<SPlyElement> PlainLayout(int64_t nVtx, int64_t nFace, const EDataType* listTypes)
{
    std::vector<SPlyElement> l(2);
    l[0].kind = SPlyElement::VERTEX;
    l[0].count = nVtx;
    l[1].kind = SPlyElement::FACE;
    l[1].count = nFace;
    SPlyProp list;
    list.list = true;
    list.countType = listTypes ? listTypes[0] : DT_UNKNOWN;
    list.type = listTypes ? listTypes[1] : DT_UNKNOWN;
    l[1].props.push_back(list);
    l[1].indexList = 0;
    return l;
}

// f of the binary value of the type at p, its bytes reversed first when swap
// (a big-endian file); none for an unknown type.
template <class R, class F> R VisitValue(const unsigned char* p, EDataType type, bool swap, R none, F f)
{
    unsigned char b[8];
    const int n = TypeSize(type);
    if (n == 0) return none;
    if (swap) {
        for (int k = 0; k < n; ++k) b[k] = p[n - 1 - k];
    } else {
        std::memcpy(b, p, static_cast<size_t>(n));
    }
    auto get = [&b](auto v) {
        std::memcpy(&v, b, sizeof v);
        return v;
    };
    switch (type) {
    case DT_INT8: return f(get(int8_t()));
    case DT_UINT8: return f(get(uint8_t()));
    case DT_INT16: return f(get(int16_t()));
    case DT_UINT16: return f(get(uint16_t()));
    case DT_INT32: return f(get(int32_t()));
    case DT_UINT32: return f(get(uint32_t()));
    case DT_FLOAT32: return f(get(float()));
    default: return f(get(double()));
    }
}

} // namespace

CPly::CPly(const CPly& o) : m_format(o.m_format), m_vtx(o.m_vtx), m_vtxColor(o.m_vtxColor), m_faces(o.m_faces)
{}

CPly& CPly::operator=(const CPly& o)
{
    if (this != &o) {
        m_format = o.m_format;
        m_vtx = o.m_vtx;
        m_vtxColor = o.m_vtxColor;
        m_faces = o.m_faces;
    }
    return *this;
}

void CPly::Clear()
{
    m_format = -1;
    m_vtxDecl = 0;
    m_faceDecl = 0;
    m_vtx.clear();
    m_vtxColor.clear();
    m_faces.Clear();
}

EDataType CPly::GetDataType(const std::string& n)
{
    if (n == "char" || n == "int8") return DT_INT8;
    if (n == "uchar" || n == "uint8") return DT_UINT8;
    if (n == "short" || n == "int16") return DT_INT16;
    if (n == "ushort" || n == "uint16") return DT_UINT16;
    if (n == "int" || n == "int32") return DT_INT32;
    if (n == "uint" || n == "uint32") return DT_UINT32;
    if (n == "float" || n == "float32") return DT_FLOAT32;
    if (n == "double" || n == "float64") return DT_FLOAT64;
    return DT_UNKNOWN;
}

// ---------------------------------------------------------------- binary values

float CPly::DecodeFloat(const unsigned char* p, EDataType type) const
{
    return VisitValue(p, type, m_format == 2, 0.0f, [](auto v) { return static_cast<float>(v); });
}

int CPly::DecodeInt(const unsigned char* p, EDataType type) const
{
    return VisitValue(p, type, m_format == 2, 0, [](auto v) {
        // A float that no int holds names no vertex and no count.
        if constexpr (std::is_floating_point_v<decltype(v)>) {
            const double d = v;
            return d > -2147483649.0 && d < 2147483648.0 ? static_cast<int>(d) : -1;
        } else {
            return static_cast<int>(v);
        }
    });
}

bool CPly::Need(std::istream& is, size_t n)
{
    if (m_blkEnd - m_blkPos >= n) return true;
    if (m_blkPos > 0) {
        std::memmove(m_blk.data(), m_blk.data() + m_blkPos, m_blkEnd - m_blkPos);
        m_blkEnd -= m_blkPos;
        m_blkPos = 0;
    }
    if (m_blk.size() < std::max(kBlock, n)) m_blk.resize(std::max(kBlock, n));
    while (m_blkEnd < n) {
        is.read(reinterpret_cast<char*>(m_blk.data() + m_blkEnd),
                static_cast<std::streamsize>(m_blk.size() - m_blkEnd));
        const std::streamsize got = is.gcount();
        if (got <= 0) return false;
        m_blkEnd += static_cast<size_t>(got);
    }
    return true;
}

const unsigned char* CPly::Take(std::istream& is, size_t n)
{
    if (!Need(is, n)) return nullptr;
    const unsigned char* p = m_blk.data() + m_blkPos;
    m_blkPos += n;
    return p;
}

const unsigned char* CPly::Bytes(std::istream& is, int n, unsigned char* b)
{
    if (n == 0) return nullptr;
    if (&is != m_blkStream) return is.read(reinterpret_cast<char*>(b), n) ? b : nullptr;
    return Take(is, static_cast<size_t>(n));
}

float CPly::GetFloat(std::istream& is, EDataType type)
{
    unsigned char b[8];
    const unsigned char* p = Bytes(is, TypeSize(type), b);
    return p ? DecodeFloat(p, type) : 0.0f;
}

int CPly::GetInt(std::istream& is, EDataType type)
{
    unsigned char b[8];
    const unsigned char* p = Bytes(is, TypeSize(type), b);
    return p ? DecodeInt(p, type) : 0;
}

// ---------------------------------------------------------------- bodies

bool CPly::Skip(std::istream& is, int64_t n, int64_t* done)
{
    int64_t left = n;
    while (left > 0) {
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(kBlock)));
        if (!Need(is, chunk)) {
            if (done) *done = n - left + static_cast<int64_t>(m_blkEnd - m_blkPos);
            return false;
        }
        m_blkPos += chunk;
        left -= static_cast<int64_t>(chunk);
    }
    if (done) *done = n;
    return true;
}

bool CPly::SkipBinaryProp(std::istream& is, const SPlyProp& p, const SPlyElement& e, int64_t r,
                          std::string* why)
{
    const unsigned char* v = Take(is, static_cast<size_t>(TypeSize(p.list ? p.countType : p.type)));
    if (v == nullptr) return CutShort(RecordName(e), r, e.count, why);
    if (!p.list) return true;
    const int n = DecodeInt(v, p.countType);
    if (n < 0) {
        *why = "List count out of range in " + RecordName(e) + " " + std::to_string(r + 1) + " of " +
               std::to_string(e.count);
        return false;
    }
    // The file bounds what is read past; nothing is kept of it.
    if (!Skip(is, static_cast<int64_t>(n) * TypeSize(p.type)))
        return CutShort(RecordName(e), r, e.count, why);
    return true;
}

bool CPly::SkipBinaryRecords(std::istream& is, const SPlyElement& e, std::string* why)
{
    for (int64_t r = 0; r < e.count; ++r)
        for (const SPlyProp& p : e.props)
            if (!SkipBinaryProp(is, p, e, r, why)) return false;
    return true;
}

bool CPly::ReadBinaryFaces(std::istream& is, const SPlyElement& face, std::string* why)
{
    const int nVtx = static_cast<int>(m_vtx.size());
    const SPlyProp& list = face.props[static_cast<size_t>(face.indexList)];
    const EDataType ct = list.countType, it = list.type;
    const size_t cs = static_cast<size_t>(TypeSize(ct)), ids = static_cast<size_t>(TypeSize(it));
    // The index list of face f, its indices that name a vertex appended.
    auto indices = [&](int64_t f) {
        const unsigned char* p = Take(is, cs);
        if (p == nullptr) return CutShort("face", f, face.count, why);
        const int n = DecodeInt(p, ct);
        // A face that fits one block is taken at once; a count the file
        // cannot hold runs out index by index.
        const bool whole =
            n > 0 && static_cast<size_t>(n) * ids <= kBlock && Need(is, static_cast<size_t>(n) * ids);
        if (whole) {
            const unsigned char* q = Take(is, static_cast<size_t>(n) * ids);
            for (int j = 0; j < n; ++j, q += ids) {
                const int idx = DecodeInt(q, it);
                if (idx >= 0 && idx < nVtx) m_faces.idx.push_back(idx);
            }
        } else {
            for (int j = 0; j < n; ++j) {
                const unsigned char* q = Take(is, ids);
                if (q == nullptr) return CutShort("face", f, face.count, why);
                const int idx = DecodeInt(q, it);
                if (idx >= 0 && idx < nVtx) m_faces.idx.push_back(idx);
            }
        }
        return true;
    };
    auto close = [this] {
        if (m_faces.Open() >= 3)
            m_faces.Close();
        else
            m_faces.Discard();
    };
    if (face.props.size() == 1) {
        // The index list alone, as nearly every file has it: no walk through
        // the properties.
        for (int64_t f = 0; f < face.count; ++f) {
            if (!indices(f)) return false;
            close();
        }
        return true;
    }
    for (int64_t f = 0; f < face.count; ++f) {
        for (size_t k = 0; k < face.props.size(); ++k) {
            // The index list taken; colours, labels, texture lists read past.
            const bool ok = static_cast<int>(k) == face.indexList
                                ? indices(f)
                                : SkipBinaryProp(is, face.props[k], face, f, why);
            if (!ok) return false;
        }
        close();
    }
    return true;
}

bool CPly::ReadBinary(std::istream& is, const std::vector<EDataType>& types, int colorPos,
                      const EDataType* listTypes)
{
    std::string why;
    if (ReadBinaryBody(is, PlainLayout(m_vtxDecl, m_faceDecl, listTypes), types, colorPos, &why)) return true;
    std::cerr << "[CPly::ReadBinary] " << why << ".\n";
    return false;
}

bool CPly::ReadBinaryBody(std::istream& is, const std::vector<SPlyElement>& elements,
                          const std::vector<EDataType>& types, int colorPos, std::string* why)
{
    m_blkStream = &is;
    m_blkPos = m_blkEnd = 0;
    struct SReset {
        CPly* p;
        ~SReset()
        {
            p->m_blkStream = nullptr;
            p->m_blk = std::vector<unsigned char>();
            p->m_blkPos = p->m_blkEnd = 0;
        }
    } reset{this};

    const bool color = colorPos >= 0;
    size_t recSize = 0;
    std::vector<size_t> offset(types.size());
    for (size_t k = 0; k < types.size(); ++k) {
        offset[k] = recSize;
        recSize += static_cast<size_t>(TypeSize(types[k]));
    }
    const size_t cpos = color ? static_cast<size_t>(colorPos) : 0;
    for (const SPlyElement& e : elements) {
        if (e.kind == SPlyElement::VERTEX) {
            for (int64_t v = 0; v < e.count; ++v) {
                const unsigned char* p = Take(is, recSize);
                if (p == nullptr) return CutShort("vertex", v, e.count, why);
                m_vtx.emplace_back(DecodeFloat(p + offset[0], types[0]), DecodeFloat(p + offset[1], types[1]),
                                   DecodeFloat(p + offset[2], types[2]));
                if (color) m_vtxColor.emplace_back(p[offset[cpos]], p[offset[cpos] + 1], p[offset[cpos] + 2]);
            }
        } else if (e.kind == SPlyElement::FACE) {
            if (!ReadBinaryFaces(is, e, why)) return false;
        } else if (HasList(e)) {
            if (!SkipBinaryRecords(is, e, why)) return false;
        } else {
            // Records of one size: read past at once.
            const int64_t rec = FixedBytes(e);
            int64_t done = 0;
            if (!Skip(is, e.count * rec, &done)) return CutShort(RecordName(e), done / rec, e.count, why);
        }
    }
    return true;
}

bool CPly::ReadAscii(std::istream& is, const std::vector<EDataType>& types, int colorPos)
{
    std::string why;
    const std::vector<SPlyElement> plain = PlainLayout(m_vtxDecl, m_faceDecl, nullptr);
    if (ReadAsciiBody(is, plain, types, colorPos, &why)) return true;
    std::cerr << "[CPly::ReadAscii] " << why << ".\n";
    return false;
}

bool CPly::ReadAsciiBody(std::istream& is, const std::vector<SPlyElement>& elements,
                         const std::vector<EDataType>& types, int colorPos, std::string* why)
{
    detail::CLineReader lines(is, true);
    STextSpan line;
    std::vector<STextSpan> tok;
    const bool color = colorPos >= 0;
    const size_t np = types.size();
    for (const SPlyElement& e : elements) {
        if (e.kind != SPlyElement::VERTEX) {
            const bool face = e.kind == SPlyElement::FACE;
            const int nVtx = static_cast<int>(m_vtx.size());
            for (int64_t r = 0; r < e.count; ++r) {
                if (!lines.Next(&line)) return CutShort(RecordName(e), r, e.count, why);
                detail::SplitTokens(line, &tok);
                if (!AsciiRecord(e, tok, face ? &m_faces : nullptr, nVtx)) {
                    *why = RecordName(e) + " " + std::to_string(r + 1) + " \"" +
                           detail::ShownText(STextSpan{line.b, line.e}) + "\"" +
                           (face && e.props.size() == 1
                                ? " is no count followed by as many indices, at least three"
                                : " does not hold the values its header declares");
                    why->at(0) = static_cast<char>(std::toupper(static_cast<unsigned char>(why->at(0))));
                    return false;
                }
                if (!face) continue;
                if (m_faces.Open() >= 3)
                    m_faces.Close();
                else
                    m_faces.Discard();
            }
            continue;
        }
        for (int64_t v = 0; v < e.count; ++v) {
            if (!lines.Next(&line)) return CutShort("vertex", v, e.count, why);
            detail::SplitTokens(line, &tok);
            if (tok.size() != np) {
                *why = "Vertex " + std::to_string(v + 1) + " has " + std::to_string(tok.size()) +
                       " values where the header declares " + std::to_string(np);
                return false;
            }
            m_vtx.emplace_back(detail::ParseFloat(tok[0]), detail::ParseFloat(tok[1]),
                               detail::ParseFloat(tok[2]));
            if (color) {
                const size_t c = static_cast<size_t>(colorPos);
                m_vtxColor.emplace_back(static_cast<unsigned char>(detail::ParseInt(tok[c])),
                                        static_cast<unsigned char>(detail::ParseInt(tok[c + 1])),
                                        static_cast<unsigned char>(detail::ParseInt(tok[c + 2])));
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------- file

bool CPly::Open(const wchar_t* path)
{
    std::ifstream fs;
    if (!OpenFileStream(fs, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CPly::Open] Failed to open: ", path) << '\n';
        return false;
    }
    fs.seekg(0, std::ios::end);
    const int64_t fileSize = static_cast<int64_t>(fs.tellg());
    fs.seekg(0, std::ios::beg);

    std::vector<std::string> header;
    bool lfEnded = false;
    const bool complete = ReadHeader(fs, &header, &lfEnded);
    std::vector<STextSpan> tok;
    bool isPly = false;
    for (const std::string& h : header) {
        detail::SplitTokens(STextSpan{h.data(), h.data() + h.size()}, &tok);
        if (!tok.empty() && tok[0].Is("ply")) isPly = true;
    }
    // Every refusal names its reason and the file; the object is then empty.
    std::string why;
    auto refuse = [&](const std::string& reason) {
        OutWchar(std::cerr << "[CPly::Open] " << reason << ": ", path) << '\n';
        Clear();
        return false;
    };
    if (!isPly) {
        // Not a PLY file at all: the object keeps what it held.
        OutWchar(std::cerr << "[CPly::Open] No \"ply\" line in the header: ", path) << '\n';
        return false;
    }
    Clear();
    if (!complete) return refuse("Header without an end_header line");
    const int64_t bodySize = fileSize - static_cast<int64_t>(fs.tellg());

    std::vector<SPlyElement> elements;
    int vertexAt = -1, faceAt = -1;
    std::vector<EDataType> types; // of the vertex element
    int colorPos = -1;
    for (size_t li = 1; li < header.size(); ++li) {
        const std::string& h = header[li];
        const STextSpan whole{h.data(), h.data() + h.size()};
        detail::SplitTokens(whole, &tok);
        if (tok.empty()) continue;
        const STextSpan& key = tok[0];
        if (key.Is("format")) {
            if (tok.size() > 1 && tok[1].Is("ascii"))
                m_format = 0;
            else if (tok.size() > 1 && tok[1].Is("binary_little_endian"))
                m_format = 1;
            else if (tok.size() > 1 && tok[1].Is("binary_big_endian"))
                m_format = 2;
            else
                return refuse("Unknown format \"" + detail::ShownText(tok.size() > 1 ? tok[1] : tok[0]) +
                              "\"");
        } else if (key.Is("element")) {
            const STextSpan none{whole.e, whole.e};
            const STextSpan& name = tok.size() > 1 ? tok[1] : none;
            SPlyElement e;
            e.name = detail::ShownText(name);
            const STextSpan& count = tok.size() > 2 ? tok[2] : none;
            e.count = detail::ParseInt(count);
            // ParseInt gives 0 for no number and for one past the int range:
            // taken as 0 records, the element would hide its faces or lend
            // its bytes to the next element.
            if (e.count == 0 && !ZeroToken(count))
                return refuse("Element count that no int holds \"" + detail::ShownText(whole, 64) + "\"");
            if (name.Is("vertex")) {
                if (vertexAt >= 0 || faceAt >= 0) return refuse(kOrder);
                e.kind = SPlyElement::VERTEX;
                vertexAt = static_cast<int>(elements.size());
            } else if (name.Is("face")) {
                // Indices are checked against the vertices read before.
                if (vertexAt < 0 || faceAt >= 0) return refuse(kOrder);
                e.kind = SPlyElement::FACE;
                faceAt = static_cast<int>(elements.size());
            }
            elements.push_back(std::move(e));
        } else if (key.Is("property") && !elements.empty()) {
            SPlyElement& e = elements.back();
            SPlyProp p;
            if (e.kind == SPlyElement::VERTEX) {
                // A list or a malformed line would shift every later value.
                if (tok.size() != 3)
                    return refuse("Unsupported vertex property \"" + detail::ShownText(whole, 64) + "\"");
                types.push_back(GetDataType(tok[1].Str()));
                if (tok[2].Is("red")) colorPos = static_cast<int>(types.size()) - 1;
                p.type = types.back();
                e.props.push_back(p);
            } else if (tok.size() == 3 && !tok[1].Is("list")) {
                p.type = GetDataType(tok[1].Str());
                e.props.push_back(p);
            } else if (tok.size() == 5 && tok[1].Is("list")) {
                p.list = true;
                p.countType = GetDataType(tok[2].Str());
                p.type = GetDataType(tok[3].Str());
                p.indexName = tok[4].Is("vertex_indices") || tok[4].Is("vertex_index");
                e.props.push_back(p);
            } else if (e.badLine.empty()) {
                // Refused only where the element has to be read.
                e.badLine = detail::ShownText(whole, 64);
            }
        }
    }

    const int64_t nVtx = vertexAt >= 0 ? elements[static_cast<size_t>(vertexAt)].count : 0;
    const int64_t nFace = faceAt >= 0 ? elements[static_cast<size_t>(faceAt)].count : 0;
    if (m_format < 0) return refuse("No format line");
    if (nVtx <= 0) return refuse("No vertices");
    if (nFace < 0) return refuse("Negative face count");
    if (types.size() < 3) return refuse("Fewer than three vertex properties");
    // The body is read up to the faces, or the vertices when there are no
    // faces; what follows is not needed.
    elements.resize(static_cast<size_t>(nFace > 0 ? faceAt : vertexAt) + 1);
    if (nFace > 0) {
        SPlyElement& face = elements.back();
        if (!face.badLine.empty()) return refuse("Unsupported face property \"" + face.badLine + "\"");
        face.indexList = IndexList(face, &why);
        if (face.indexList < 0) return refuse(why);
        const SPlyProp& list = face.props[static_cast<size_t>(face.indexList)];
        if (list.countType == DT_UNKNOWN || list.type == DT_UNKNOWN)
            return refuse("Face list of an unknown type");
    }
    for (EDataType t : types)
        if (t == DT_UNKNOWN) return refuse("Vertex property of an unknown type");
    // Every property read past needs its size, and its element a count.
    for (const SPlyElement& e : elements) {
        if (e.kind == SPlyElement::VERTEX) continue;
        const std::string named = e.kind == SPlyElement::FACE ? "face element" : "element \"" + e.name + "\"";
        if (e.count < 0) return refuse("Negative count of " + named);
        if (e.count == 0) continue;
        if (!e.badLine.empty()) return refuse("Unsupported property \"" + e.badLine + "\" of " + named);
        for (const SPlyProp& p : e.props)
            if (p.type == DT_UNKNOWN || (p.list && p.countType == DT_UNKNOWN))
                return refuse("Property of an unknown type in " + named);
    }

    // The shortest records the counts need must fit the rest of the file:
    // records of fixed size exactly, lists by their counts alone.
    int64_t need = 0;
    for (const SPlyElement& e : elements)
        need += e.count * (m_format == 0 ? 2 * MinTokens(e) : FixedBytes(e));
    if (m_format == 0) {
        // A text record: a digit a token and a delimiter between them (a
        // face at least "3 0 1 2"); a line end after all but the last.
        if (need > bodySize + 1) return refuse(TooShort(need - 1, bodySize));
    } else if (need > bodySize) {
        return refuse(TooShort(need, bodySize));
    }

    const bool color = colorPos >= 3 && static_cast<size_t>(colorPos) + 2 < types.size() &&
                       types[static_cast<size_t>(colorPos)] == DT_UINT8 &&
                       types[static_cast<size_t>(colorPos) + 1] == DT_UINT8 &&
                       types[static_cast<size_t>(colorPos) + 2] == DT_UINT8;
    bool ok = false;
    try {
        // Filled record by record, so no page is cleared first.
        m_vtxDecl = nVtx;
        m_vtx.reserve(static_cast<size_t>(nVtx));
        if (color) m_vtxColor.reserve(static_cast<size_t>(nVtx));
        m_faceDecl = nFace;
        if (nFace > 0) {
            // Only faces of 3 or more indices are kept, and the file bounds
            // them.
            const SPlyElement& face = elements.back();
            const int ids = TypeSize(face.props[static_cast<size_t>(face.indexList)].type);
            const int64_t minFace = m_format == 0 ? 2 * MinTokens(face) : FixedBytes(face) + 3 * ids;
            const int64_t kept = std::min(nFace, bodySize / std::max<int64_t>(minFace, 1));
            m_faces.start.reserve(static_cast<size_t>(kept) + 1);
            // Text: room for quads, longer faces grow it. Binary: the index
            // bytes are what the fixed parts of the records leave.
            const int64_t maxIdx = m_format == 0 ? 4 * kept : (bodySize - need) / ids;
            m_faces.idx.reserve(static_cast<size_t>(maxIdx));
        }
        detail::AdviseHugePages(m_vtx);
        detail::AdviseHugePages(m_vtxColor);
        detail::AdviseHugePages(m_faces.start);
        detail::AdviseHugePages(m_faces.idx);
        if (m_format == 0) {
            // A CR right after the header's LF belongs to its line end in a
            // text body.
            if (lfEnded && fs.rdbuf()->sgetc() == '\r') fs.rdbuf()->sbumpc();
            ok = ReadAsciiBody(fs, elements, types, color ? colorPos : -1, &why);
        } else {
            ok = ReadBinaryBody(fs, elements, types, color ? colorPos : -1, &why);
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "[CPly::Open] Insufficient memory.\n";
        Clear();
        return false;
    }
    if (!ok) return refuse(why);
    const size_t dropped = detail::CountNonFinite(m_vtx, m_faces);
    if (dropped > 0)
        std::cerr << "[CPly::Open] Dropped " << dropped << " faces with non-finite coordinates.\n";
    return true;
}

void CPly::Export(std::vector<CPt3D<float>>* points, std::vector<CTri3D<float>>* tris,
                  std::vector<CPoly3D<float>>* polys, std::vector<SColor>* colors) const
{
    detail::ExportFaces(m_vtx, m_vtxColor, std::vector<SColor>(), m_faces, points, tris, polys, colors);
}

} // namespace VOQ
