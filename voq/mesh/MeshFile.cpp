#include "voq/mesh/MeshFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "voq/foundation/FileStream.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

namespace {

constexpr int kRecordSize = 50;
constexpr int kHeaderSize = 84;
constexpr size_t kRecordsPerChunk = 4096;
// Tokens longer than this are cut: nothing meaningful in an STL is longer,
// and a binary file taken for ASCII must not grow one without bound.
constexpr size_t kMaxToken = 1024;

// ------------------------------------------------ little-endian fields

inline void PutU32(unsigned char* d, std::uint32_t v)
{
    d[0] = static_cast<unsigned char>(v);
    d[1] = static_cast<unsigned char>(v >> 8);
    d[2] = static_cast<unsigned char>(v >> 16);
    d[3] = static_cast<unsigned char>(v >> 24);
}

inline std::uint32_t GetU32(const unsigned char* s)
{
    return static_cast<std::uint32_t>(s[0]) | (static_cast<std::uint32_t>(s[1]) << 8) |
           (static_cast<std::uint32_t>(s[2]) << 16) | (static_cast<std::uint32_t>(s[3]) << 24);
}

inline void PutF32(unsigned char* d, float f)
{
    static_assert(sizeof(float) == 4, "STL floats are 32-bit");
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    PutU32(d, u);
}

inline float GetF32(const unsigned char* s)
{
    const std::uint32_t u = GetU32(s);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// One 50-byte record of the triangle p0, p1, p2.
void PutRecord(unsigned char* d, const CPt3D<float>& p0, const CPt3D<float>& p1, const CPt3D<float>& p2)
{
    // CrossProduct and Norm written out, so that the compiler can keep the
    // record in registers (the same operations in the same order).
    const CPt3D<float> a = p1 - p0, b = p2 - p0;
    CPt3D<float> n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    const double nx = n.x, ny = n.y, nz = n.z;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0.0) {
        n.x = static_cast<float>(n.x / len);
        n.y = static_cast<float>(n.y / len);
        n.z = static_cast<float>(n.z / len);
    }
    const float v[12] = {n.x, n.y, n.z, p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z};
    for (int i = 0; i < 12; ++i) PutF32(d + 4 * i, v[i]);
    d[48] = 0;
    d[49] = 0;
}

void PutHeader(unsigned char* d, std::uint32_t n)
{
    std::memset(d, 0, 80);
    PutU32(d + 80, n);
}

// ------------------------------------------------ files

inline bool Finite9(const float* v)
{
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Keeps the whole triangles of the soup without a non-finite coordinate (and
// the tail of whole vertices when finite); returns how many were dropped.
size_t DropNonFinite(std::vector<float>* soup)
{
    const size_t nTri = soup->size() / 9;
    float* v = soup->data();
    size_t w = 0, dropped = 0;
    for (size_t t = 0; t < nTri; ++t) {
        const float* p = v + 9 * t;
        if (!Finite9(p)) {
            ++dropped;
            continue;
        }
        if (w != 9 * t) std::memmove(v + w, p, 9 * sizeof(float));
        w += 9;
    }
    bool tailOk = true;
    for (size_t i = 9 * nTri; i < soup->size(); ++i) tailOk = tailOk && std::isfinite(v[i]);
    if (tailOk) {
        for (size_t i = 9 * nTri; i < soup->size(); ++i) v[w++] = v[i];
    }
    soup->resize(w);
    return dropped;
}

void ReportDropped(const char* who, size_t dropped)
{
    if (dropped > 0)
        std::cerr << who << " Dropped " << dropped << " triangles with non-finite coordinates.\n";
}

// ------------------------------------------------ readers

enum class EAsciiResult { Ok, NoVertex, Truncated, OpenFailed, NoMemory };

// The longest numeric prefix of the token, whatever the C locale says about
// the decimal point; 0 when there is none or it lies outside the float range.
// Hexadecimal forms ("0x1.8p1") are numbers too, as strtof reads them.
float TokenToFloat(const std::string& tok)
{
    const char* first = tok.data();
    const char* last = first + tok.size();
    const bool neg = first != last && *first == '-';
    if (first != last && (*first == '+' || *first == '-')) ++first;
    if (first != last && (*first == '+' || *first == '-')) return 0.0f;
    float f = 0.0f;
    if (last - first >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        // "0x" without a hex digit after it reads as the number 0 (and
        // "0xinf" is no infinity).
        const char* h = first + 2;
        const auto isHex = [last](const char* q) {
            return q < last && std::isxdigit(static_cast<unsigned char>(*q)) != 0;
        };
        if (!isHex(h) && !(h < last && *h == '.' && isHex(h + 1))) return neg ? -0.0f : 0.0f;
        const auto r = std::from_chars(h, last, f, std::chars_format::hex);
        if (r.ec != std::errc()) return 0.0f;
    } else {
        const auto r = std::from_chars(first, last, f);
        if (r.ec != std::errc()) return 0.0f;
    }
    return neg ? -f : f;
}

EAsciiResult ReadAscii(const wchar_t* path, std::vector<float>* soup, size_t* dropped)
{
    soup->clear();
    *dropped = 0;
    std::ifstream fs;
    if (!OpenFileStream(fs, path, 0)) {
        OutWchar(std::cerr << "[ReadASCIISTL] Failed to open: ", path) << '\n';
        return EAsciiResult::OpenFailed;
    }

    std::string tok;
    tok.reserve(64);
    bool longTok = false;
    int pending = 0; // numbers still owed to the last "vertex"
    // A facet opened by "facet" and not yet closed by "endfacet", and the
    // vertices it has had: a file that ends before a facet has its three is
    // cut short, even when the cut falls between two whole vertices.
    bool inFacet = false;
    int facetVertices = 0;
    std::vector<char> buf(1 << 16);
    auto endToken = [&]() {
        if (pending > 0) {
            soup->push_back(TokenToFloat(tok));
            --pending;
        } else if (!longTok) {
            if (tok == "vertex") {
                pending = 3;
                ++facetVertices;
            } else if (tok == "facet") {
                inFacet = true;
                facetVertices = 0;
            } else if (tok == "endfacet") {
                inFacet = false;
            }
        }
        tok.clear();
        longTok = false;
    };

    try {
        while (fs) {
            fs.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            const std::streamsize got = fs.gcount();
            for (std::streamsize i = 0; i < got; ++i) {
                const char c = buf[static_cast<size_t>(i)];
                const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
                if (space) {
                    if (!tok.empty()) endToken();
                } else if (tok.size() < kMaxToken) {
                    tok.push_back(c);
                } else {
                    longTok = true;
                }
            }
        }
        if (!tok.empty()) endToken();
    } catch (const std::bad_alloc&) {
        std::cerr << "[ReadASCIISTL] Insufficient memory.\n";
        return EAsciiResult::NoMemory;
    }

    // A file that ends inside a vertex or inside a facet was cut short: a
    // partial model would pass for the whole one.
    if (pending > 0 || (inFacet && facetVertices < 3)) {
        soup->clear();
        return EAsciiResult::Truncated;
    }
    soup->resize(soup->size() - soup->size() % 3);
    *dropped = DropNonFinite(soup);
    return soup->empty() ? EAsciiResult::NoVertex : EAsciiResult::Ok;
}

// quiet: leave out the open and length messages (a second guess at the
// kind of a file that already failed as ASCII).
bool ReadBinary(const wchar_t* path, std::vector<float>* soup, bool quiet)
{
    soup->clear();
    std::ifstream fs;
    if (!OpenFileStream(fs, path, static_cast<unsigned>(std::ios::binary))) {
        if (!quiet) OutWchar(std::cerr << "[ReadBinarySTL] Failed to open: ", path) << '\n';
        return false;
    }
    auto lengthError = [&]() {
        if (!quiet) std::cerr << "[ReadBinarySTL] File length error.\n";
        soup->clear();
        return false;
    };

    fs.seekg(0, std::ios::end);
    const std::int64_t length = static_cast<std::int64_t>(fs.tellg());
    fs.seekg(0, std::ios::beg);
    if (length < kHeaderSize) return lengthError();
    unsigned char head[kHeaderSize];
    if (!fs.read(reinterpret_cast<char*>(head), kHeaderSize)) return lengthError();
    const std::int64_t n = static_cast<std::int32_t>(GetU32(head + 80));
    if (n < 0 || kHeaderSize + kRecordSize * n != length) return lengthError();
    // The soup's float count travels as an int downstream.
    if (n > INT_MAX / 9) return lengthError();
    if (n == 0) return false;

    try {
        soup->resize(static_cast<size_t>(9 * n));
    } catch (const std::bad_alloc&) {
        std::cerr << "[ReadBinarySTL] Insufficient memory.\n";
        soup->clear();
        return false;
    }

    std::vector<unsigned char> buf(kRecordSize * kRecordsPerChunk);
    float* out = soup->data();
    size_t kept = 0, dropped = 0;
    for (std::int64_t done = 0; done < n;) {
        const size_t chunk = static_cast<size_t>(std::min<std::int64_t>(n - done, kRecordsPerChunk));
        if (!fs.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(chunk * kRecordSize)))
            return lengthError();
        for (size_t r = 0; r < chunk; ++r) {
            const unsigned char* rec = buf.data() + r * kRecordSize + 12;
            float* dst = out + 9 * kept;
            for (int i = 0; i < 9; ++i) dst[i] = GetF32(rec + 4 * i);
            if (Finite9(dst))
                ++kept;
            else
                ++dropped;
        }
        done += static_cast<std::int64_t>(chunk);
    }
    soup->resize(9 * kept);
    ReportDropped("[ReadBinarySTL]", dropped);
    return !soup->empty();
}

} // namespace

bool ReadASCIISTL(const wchar_t* path, std::vector<float>* soup)
{
    if (soup == nullptr) return false;
    size_t dropped = 0;
    const EAsciiResult r = ReadAscii(path, soup, &dropped);
    if (r == EAsciiResult::Truncated)
        OutWchar(std::cerr << "[ReadASCIISTL] Unexpected end of file: ", path) << '\n';
    ReportDropped("[ReadASCIISTL]", dropped);
    return r == EAsciiResult::Ok;
}

bool ReadBinarySTL(const wchar_t* path, std::vector<float>* soup)
{
    if (soup == nullptr) return false;
    return ReadBinary(path, soup, false);
}

bool ReadSTL(const wchar_t* path, std::vector<float>* soup)
{
    if (soup == nullptr) return false;
    soup->clear();
    bool solid = false, binary = false;
    {
        std::ifstream fs;
        if (!OpenFileStream(fs, path, static_cast<unsigned>(std::ios::binary))) {
            OutWchar(std::cerr << "[ReadSTL] Failed to open: ", path) << '\n';
            return false;
        }
        unsigned char head[kHeaderSize] = {};
        fs.read(reinterpret_cast<char*>(head), kHeaderSize);
        const std::streamsize got = fs.gcount();
        solid = got >= 5 && std::memcmp(head, "solid", 5) == 0;
        if (solid && got == kHeaderSize) {
            // Many exporters write "solid" into a binary header. A length of
            // exactly 84 + 50 n for the stored count n >= 1 settles it: the
            // text bytes of an ASCII file there read as a count above 150
            // million, so it would have to be gigabytes long to the byte.
            fs.clear();
            fs.seekg(0, std::ios::end);
            const std::int64_t length = static_cast<std::int64_t>(fs.tellg());
            const std::int64_t n = GetU32(head + 80);
            if (n >= 1 && length == kHeaderSize + kRecordSize * n) binary = true;
        }
    }
    if (binary) return ReadBinary(path, soup, false);
    if (solid) {
        size_t dropped = 0;
        const EAsciiResult r = ReadAscii(path, soup, &dropped);
        if (r == EAsciiResult::Ok) {
            ReportDropped("[ReadASCIISTL]", dropped);
            return true;
        }
        if (r == EAsciiResult::Truncated) {
            // A binary file whose header starts with "solid" can look like a
            // broken ASCII file; only when it is not binary either is the
            // ASCII failure the one to report.
            if (ReadBinary(path, soup, true)) return true;
            OutWchar(std::cerr << "[ReadASCIISTL] Unexpected end of file: ", path) << '\n';
            soup->clear();
            return false;
        }
        if (r == EAsciiResult::OpenFailed) return false;
        if (r == EAsciiResult::NoVertex && dropped > 0) {
            // ASCII for sure, only every triangle was unusable.
            ReportDropped("[ReadASCIISTL]", dropped);
            return false;
        }
    }
    return ReadBinary(path, soup, false);
}

// ---------------------------------------------------------------- writers

void WriteSTL(std::ofstream& os, const float* soup, int count)
{
    if (soup == nullptr || count < 9) return;
    const size_t nTri = static_cast<size_t>(count / 9);
    std::vector<unsigned char> buf(kRecordSize * kRecordsPerChunk);
    for (size_t t = 0; t < nTri;) {
        const size_t chunk = std::min(nTri - t, kRecordsPerChunk);
        for (size_t r = 0; r < chunk; ++r, ++t) {
            const float* p = soup + 9 * t;
            PutRecord(buf.data() + r * kRecordSize, CPt3D<float>(p[0], p[1], p[2]),
                      CPt3D<float>(p[3], p[4], p[5]), CPt3D<float>(p[6], p[7], p[8]));
        }
        os.write(reinterpret_cast<const char*>(buf.data()),
                 static_cast<std::streamsize>(chunk * kRecordSize));
    }
}

bool SaveSTL(const wchar_t* path, const float* soup, int count)
{
    return SaveSTL(path, soup, count, "[SaveSTL]");
}

bool SaveSTL(const wchar_t* path, const float* soup, int count, const char* who)
{
    std::ofstream os;
    if (!OpenFileStream(os, path, static_cast<unsigned>(std::ios::binary))) {
        OutWchar(std::cerr << who << " Failed to save: ", path) << '\n';
        return false;
    }
    unsigned char head[kHeaderSize];
    PutHeader(head, static_cast<std::uint32_t>(count > 0 ? count / 9 : 0));
    os.write(reinterpret_cast<const char*>(head), kHeaderSize);
    WriteSTL(os, soup, count);
    return FinishFileWrite(os, path, who);
}

std::int64_t CMesh<float>::GetSTLFileSize() const
{
    return kHeaderSize + static_cast<std::int64_t>(kRecordSize) * static_cast<std::int64_t>(m_vFace.size());
}

bool CMesh<float>::SaveSTL(const wchar_t* path) const
{
    if (m_vFace.empty()) return false;
    std::ofstream os;
    if (!OpenFileStream(os, path, static_cast<unsigned>(std::ios::binary))) {
        OutWchar(std::cerr << "[CMesh::SaveSTL] Failed to save: ", path) << '\n';
        return false;
    }
    unsigned char head[kHeaderSize];
    PutHeader(head, static_cast<std::uint32_t>(m_vFace.size()));
    os.write(reinterpret_cast<const char*>(head), kHeaderSize);

    std::vector<unsigned char> buf(kRecordSize * kRecordsPerChunk);
    const size_t nFace = m_vFace.size();
    for (size_t f = 0; f < nFace && os;) {
        const size_t chunk = std::min(nFace - f, kRecordsPerChunk);
        for (size_t r = 0; r < chunk; ++r, ++f) {
            const SFace& face = m_vFace[f];
            PutRecord(buf.data() + r * kRecordSize, face.pVtx[0]->pt, face.pVtx[1]->pt, face.pVtx[2]->pt);
        }
        os.write(reinterpret_cast<const char*>(buf.data()),
                 static_cast<std::streamsize>(chunk * kRecordSize));
    }
    return FinishFileWrite(os, path, "[CMesh::SaveSTL]");
}

namespace {

// Appends v as printf's "%g" does (6 significant digits), independent of the
// C locale.
inline void AppendG(std::string& s, float v)
{
    char tmp[32];
    const auto r = std::to_chars(tmp, tmp + sizeof(tmp), v, std::chars_format::general, 6);
    s.append(tmp, r.ptr);
}

// Appends v with exactly three decimals ("%.3f").
inline void AppendFixed3(std::string& s, float v)
{
    char tmp[64];
    const auto r = std::to_chars(tmp, tmp + sizeof(tmp), v, std::chars_format::fixed, 3);
    s.append(tmp, r.ptr);
}

} // namespace

bool CMesh<float>::SaveOBJ(const wchar_t* path) const
{
    if (m_vFace.empty()) return false;
    std::ofstream os;
    if (!OpenFileStream(os, path, 0)) {
        OutWchar(std::cerr << "[CMesh::SaveOBJ] Failed to save: ", path) << '\n';
        return false;
    }

    std::string text;
    text.reserve(1 << 17);
    auto flushText = [&]() {
        os.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    };
    text += "# VOQ++\n";
    for (const SVertex& v : m_vVtx) {
        text += "v ";
        AppendG(text, v.pt.x);
        text += ' ';
        AppendG(text, v.pt.y);
        text += ' ';
        AppendG(text, v.pt.z);
        if (m_bColor) {
            const unsigned char ch[3] = {v.color.r, v.color.g, v.color.b};
            for (unsigned char c : ch) {
                text += ' ';
                AppendFixed3(text, static_cast<float>(c) / 255.0f);
            }
            text += ' ';
        }
        text += '\n';
        if (text.size() > (1 << 16)) flushText();
    }
    const SVertex* base = m_vVtx.data();
    char tmp[16];
    for (const SFace& f : m_vFace) {
        text += 'f';
        for (int k = 0; k < 3; ++k) {
            text += ' ';
            const auto r = std::to_chars(tmp, tmp + sizeof(tmp), (f.pVtx[k] - base) + 1);
            text.append(tmp, r.ptr);
        }
        text += '\n';
        if (text.size() > (1 << 16)) flushText();
    }
    flushText();
    return FinishFileWrite(os, path, "[CMesh::SaveOBJ]");
}

} // namespace VOQ
