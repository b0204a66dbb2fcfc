#include "voq/figure/PlyReader.h"

#include <algorithm>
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

const char kOrder[] = "Elements out of order (vertex, then face, then any others)";

std::string TooShort(int64_t need, int64_t have)
{
    return "Cut short: the header's counts need " + std::to_string(need) +
           " bytes after it, the file holds " + std::to_string(have);
}

bool CutShort(const char* what, int64_t k, int64_t n, std::string* why)
{
    *why = std::string("Cut short in ") + what + " " + std::to_string(k + 1) + " of " + std::to_string(n);
    return false;
}

inline int TypeSize(EDataType t) { return t >= DT_INT8 && t <= DT_FLOAT64 ? DataTypeSize(t) : 0; }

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

bool CPly::ReadBinary(std::istream& is, const std::vector<EDataType>& types, int colorPos,
                      const EDataType* listTypes)
{
    std::string why;
    if (ReadBinaryBody(is, types, colorPos, listTypes, &why)) return true;
    std::cerr << "[CPly::ReadBinary] " << why << ".\n";
    return false;
}

bool CPly::ReadBinaryBody(std::istream& is, const std::vector<EDataType>& types, int colorPos,
                          const EDataType* listTypes, std::string* why)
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
    for (int64_t v = 0; v < m_vtxDecl; ++v) {
        const unsigned char* p = Take(is, recSize);
        if (p == nullptr) return CutShort("vertex", v, m_vtxDecl, why);
        m_vtx.emplace_back(DecodeFloat(p + offset[0], types[0]), DecodeFloat(p + offset[1], types[1]),
                           DecodeFloat(p + offset[2], types[2]));
        if (color) m_vtxColor.emplace_back(p[offset[cpos]], p[offset[cpos] + 1], p[offset[cpos] + 2]);
    }

    const int nVtx = static_cast<int>(m_vtx.size());
    const size_t nFace = static_cast<size_t>(m_faceDecl);
    const EDataType ct = listTypes ? listTypes[0] : DT_UNKNOWN;
    const EDataType it = listTypes ? listTypes[1] : DT_UNKNOWN;
    const size_t cs = static_cast<size_t>(TypeSize(ct)), ids = static_cast<size_t>(TypeSize(it));
    for (size_t f = 0; f < nFace; ++f) {
        const unsigned char* p = Take(is, cs);
        if (p == nullptr) return CutShort("face", static_cast<int64_t>(f), m_faceDecl, why);
        const int n = DecodeInt(p, ct);
        // A face that fits one block is taken at once; a count the file
        // cannot hold runs out index by index.
        const bool whole =
            n > 0 && static_cast<size_t>(n) * ids <= kBlock && Need(is, static_cast<size_t>(n) * ids);
        if (whole) {
            const unsigned char* q = Take(is, static_cast<size_t>(n) * ids);
            for (int k = 0; k < n; ++k, q += ids) {
                const int idx = DecodeInt(q, it);
                if (idx >= 0 && idx < nVtx) m_faces.idx.push_back(idx);
            }
        } else {
            for (int k = 0; k < n; ++k) {
                const unsigned char* q = Take(is, ids);
                if (q == nullptr) return CutShort("face", static_cast<int64_t>(f), m_faceDecl, why);
                const int idx = DecodeInt(q, it);
                if (idx >= 0 && idx < nVtx) m_faces.idx.push_back(idx);
            }
        }
        if (m_faces.Open() >= 3)
            m_faces.Close();
        else
            m_faces.Discard();
    }
    return true;
}

bool CPly::ReadAscii(std::istream& is, const std::vector<EDataType>& types, int colorPos)
{
    std::string why;
    if (ReadAsciiBody(is, types, colorPos, &why)) return true;
    std::cerr << "[CPly::ReadAscii] " << why << ".\n";
    return false;
}

bool CPly::ReadAsciiBody(std::istream& is, const std::vector<EDataType>& types, int colorPos,
                         std::string* why)
{
    detail::CLineReader lines(is, true);
    STextSpan line;
    std::vector<STextSpan> tok;
    const bool color = colorPos >= 0;
    const size_t np = types.size();
    for (int64_t v = 0; v < m_vtxDecl; ++v) {
        if (!lines.Next(&line)) return CutShort("vertex", v, m_vtxDecl, why);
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
    const int nVtx = static_cast<int>(m_vtx.size());
    const size_t nFace = static_cast<size_t>(m_faceDecl);
    for (size_t f = 0; f < nFace; ++f) {
        if (!lines.Next(&line)) return CutShort("face", static_cast<int64_t>(f), m_faceDecl, why);
        detail::SplitTokens(line, &tok);
        if (tok.size() <= 3 || detail::ParseInt(tok[0]) != static_cast<int>(tok.size() - 1)) {
            *why = "Face " + std::to_string(f + 1) + " \"" + detail::ShownText(STextSpan{line.b, line.e}) +
                   "\" is no count followed by as many indices, at least three";
            return false;
        }
        for (size_t k = 1; k < tok.size(); ++k) {
            const int idx = detail::ParseInt(tok[k]);
            if (idx >= 0 && idx < nVtx) {
                detail::RoomForOne(m_faces.idx);
                m_faces.idx.push_back(idx);
            }
        }
        if (m_faces.Open() >= 3)
            m_faces.Close();
        else
            m_faces.Discard();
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

    enum { NONE, VERTEX, FACE, OTHER } current = NONE;
    bool sawVertex = false, sawFace = false, sawOther = false, sawList = false;
    int64_t nVtx = 0, nFace = 0;
    std::vector<EDataType> types;
    int colorPos = -1;
    EDataType listTypes[2] = {DT_UNKNOWN, DT_UNKNOWN};
    for (size_t li = 1; li < header.size(); ++li) {
        const std::string& h = header[li];
        detail::SplitTokens(STextSpan{h.data(), h.data() + h.size()}, &tok);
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
            const STextSpan none{h.data() + h.size(), h.data() + h.size()};
            const STextSpan& name = tok.size() > 1 ? tok[1] : none;
            const int count = detail::ParseInt(tok.size() > 2 ? tok[2] : none);
            if (name.Is("vertex")) {
                // The body is read vertex records first, then faces.
                if (sawVertex || sawFace || sawOther) return refuse(kOrder);
                sawVertex = true;
                nVtx = count;
                current = VERTEX;
            } else if (name.Is("face")) {
                if (!sawVertex || sawFace || sawOther) return refuse(kOrder);
                sawFace = true;
                nFace = count;
                current = FACE;
            } else {
                sawOther = true;
                current = OTHER;
            }
        } else if (key.Is("property")) {
            if (current == VERTEX) {
                // A list or a malformed line would shift every later value.
                if (tok.size() != 3)
                    return refuse("Unsupported vertex property \"" +
                                  detail::ShownText(STextSpan{h.data(), h.data() + h.size()}, 64) + "\"");
                types.push_back(GetDataType(tok[1].Str()));
                if (tok[2].Is("red")) colorPos = static_cast<int>(types.size()) - 1;
            } else if (current == FACE) {
                if (tok.size() != 5 || !tok[1].Is("list") || sawList)
                    return refuse("Unsupported face property \"" +
                                  detail::ShownText(STextSpan{h.data(), h.data() + h.size()}, 64) + "\"");
                sawList = true;
                listTypes[0] = GetDataType(tok[2].Str());
                listTypes[1] = GetDataType(tok[3].Str());
            }
        }
    }

    if (m_format < 0) return refuse("No format line");
    if (nVtx <= 0) return refuse("No vertices");
    if (nFace < 0) return refuse("Negative face count");
    if (types.size() < 3) return refuse("Fewer than three vertex properties");
    if (nFace >= 1 && (listTypes[0] == DT_UNKNOWN || listTypes[1] == DT_UNKNOWN))
        return refuse("Face list of an unknown type");
    for (EDataType t : types)
        if (t == DT_UNKNOWN) return refuse("Vertex property of an unknown type");

    // The shortest records the counts need must fit the rest of the file.
    if (m_format == 0) {
        // A vertex line: a digit a property and a delimiter between them; a
        // face line at least "3 0 1 2"; a line end after all but the last.
        const int64_t need = nVtx * 2 * static_cast<int64_t>(types.size()) + nFace * 8;
        if (need > bodySize + 1) return refuse(TooShort(need - 1, bodySize));
    } else {
        int64_t rec = 0;
        for (EDataType t : types) rec += TypeSize(t);
        const int64_t need = nVtx * rec + nFace * TypeSize(listTypes[0]);
        if (need > bodySize) return refuse(TooShort(need, bodySize));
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
        // Only faces of 3 or more indices are kept, and the file bounds them.
        const int64_t minFace = m_format == 0 ? 8 : TypeSize(listTypes[0]) + 3 * TypeSize(listTypes[1]);
        const int64_t kept = std::min(nFace, bodySize / std::max<int64_t>(minFace, 1));
        m_faces.start.reserve(static_cast<size_t>(kept) + 1);
        int64_t maxIdx = 4 * kept; // text: room for quads; longer faces grow it
        if (m_format != 0) {
            // Every index byte of the face records is known: the exact room.
            int64_t rec = 0;
            for (EDataType t : types) rec += TypeSize(t);
            const int64_t faceBytes = bodySize - nVtx * rec - nFace * TypeSize(listTypes[0]);
            maxIdx = std::max<int64_t>(0, faceBytes / std::max(TypeSize(listTypes[1]), 1));
        }
        m_faces.idx.reserve(static_cast<size_t>(maxIdx));
        detail::AdviseHugePages(m_vtx);
        detail::AdviseHugePages(m_vtxColor);
        detail::AdviseHugePages(m_faces.start);
        detail::AdviseHugePages(m_faces.idx);
        if (m_format == 0) {
            // A CR right after the header's LF belongs to its line end in a
            // text body.
            if (lfEnded && fs.rdbuf()->sgetc() == '\r') fs.rdbuf()->sbumpc();
            ok = ReadAsciiBody(fs, types, color ? colorPos : -1, &why);
        } else {
            ok = ReadBinaryBody(fs, types, color ? colorPos : -1, listTypes, &why);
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
