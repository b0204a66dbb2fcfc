#include "voq/mesh/MeshFile.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/NumberText.h"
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

constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool IsBlank(char c)
{
    // ' ', and '\t' '\n' '\v' '\f' '\r', which are 9 to 13.
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= 4;
}

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// The first byte of [p, e) that is not blank, or e.
inline const char* SkipBlanks(const char* p, const char* e)
{
    while (p < e && IsBlank(*p)) ++p;
    return p;
}

// The end of the token at t: its first blank. The reader makes sure a blank
// follows every token, so the scan needs no bound.
inline const char* TokenEnd(const char* t)
{
    while (!IsBlank(*t)) ++t;
    return t;
}

// Whether the token at t is "vertex" (the comparison stops at the latest at
// the blank after the token).
inline bool IsVertex(const char* t)
{
    return t[0] == 'v' && t[1] == 'e' && t[2] == 'r' && t[3] == 't' && t[4] == 'e' && t[5] == 'x' &&
           IsBlank(t[6]);
}

// The plain decimals "[-]digits[.digits][(e|E)[+|-]digits]" that exporters
// write, converted without the general conversion, to the same float.
// The significand w (below 2^53) and 10^|e| (e at most 22) are exact doubles,
// so w * 10^e, or w / 10^-e, is the double nearest the decimal (Clinger's fast
// path). Rounding that double to float gives the float nearest the decimal
// unless the double lies exactly halfway between two floats (where the first
// rounding may have decided the second): those, and everything outside the
// normal float range, go to the general conversion. A blank must follow the
// token (the scan stops there, so it needs no end). True with *out when the
// token is such a number; *end is where it ends, and is set before the
// division, so that the scan goes on without waiting for it.
inline bool FastDecimal(const char* p, const char** end, float* out)
{
    const bool neg = *p == '-';
    p += neg ? 1 : 0;
    const char* const first = p;
    std::uint64_t w = 0;
    for (; IsDigit(*p); ++p) w = w * 10 + static_cast<unsigned>(*p - '0');
    std::ptrdiff_t digits = p - first;
    int exp10 = 0;
    if (*p == '.') {
        const char* const frac = ++p;
        for (; IsDigit(*p); ++p) w = w * 10 + static_cast<unsigned>(*p - '0');
        exp10 = -static_cast<int>(std::min<std::ptrdiff_t>(p - frac, 1000));
        digits += p - frac;
    }
    // Up to 19 digits w cannot have wrapped; longer forms (rare) are left to
    // the general conversion.
    if (digits == 0 || digits > 19) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        const bool eneg = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        if (!IsDigit(*p)) return false;
        int e = 0;
        for (; IsDigit(*p); ++p) e = std::min(e * 10 + (*p - '0'), 100000);
        exp10 += eneg ? -e : e;
    }
    if (!IsBlank(*p)) return false;
    *end = p;
    if (w == 0) {
        *out = neg ? -0.0f : 0.0f;
        return true;
    }
    if (w > (std::uint64_t(1) << 53) || exp10 < -22 || exp10 > 22) return false;
    const double d = exp10 < 0 ? static_cast<double>(w) / kExactPow10[-exp10]
                               : static_cast<double>(w) * kExactPow10[exp10];
    if (!(d >= static_cast<double>(FLT_MIN) && d <= static_cast<double>(FLT_MAX))) return false;
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof(bits));
    // The 29 bits a float does not keep: exactly half of its last place.
    if ((bits & 0x1FFFFFFFu) == 0x10000000u) return false;
    const float f = static_cast<float>(d);
    *out = neg ? -f : f;
    return true;
}

// The longest numeric prefix of the token [first, last), whatever the C
// locale says about the decimal point; 0 when there is none or it lies
// outside the float range. Hexadecimal forms ("0x1.8p1") are numbers too, as
// strtof reads them.
float TokenToFloat(const char* first, const char* last)
{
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

// ------------------------------------------------ ASCII reader

// What an ASCII reading left out, for its messages. Positions are file
// offsets of the "facet" keyword concerned (-1: none); facet numbers count
// "facet" keywords from 1.
struct SAsciiReport {
    size_t nonFinite = 0;     // triangles with a NaN or infinite coordinate
    size_t longFacets = 0;    // facets of more than three vertices, cut to three
    size_t shortFacets = 0;   // facets of fewer than three, dropped
    size_t looseVertices = 0; // vertices outside facets that made no whole triangle
    std::int64_t longNo = 0, shortNo = 0, looseNo = 0;
    std::int64_t longAt = -1, shortAt = -1, looseAt = -1;

    bool Any() const { return nonFinite + longFacets + shortFacets + looseVertices > 0; }
};

// The tokens of an ASCII STL, fed in pieces that end between tokens. A
// facet's vertices are those between its "facet" and its "endfacet" (or the
// next "facet", or "endsolid"): a facet keeps its first three and one of
// fewer is dropped, so that no facet takes corners from another. Vertices
// outside any facet run on three to a triangle; what of such a run makes no
// whole triangle when a facet begins is dropped.
class CAsciiStl {
public:
    explicit CAsciiStl(std::vector<float>* soup) : soup_(soup) {}

    // The tokens of [p, e): e[-1] is blank, or e itself (the end of the
    // file) holds a blank; at is the file offset of p.
    void Tokens(const char* p, const char* e, std::int64_t at)
    {
        const char* const p0 = p;
        while (true) {
            p = SkipBlanks(p, e);
            if (p == e) return;
            const char* t = p;
            if (pending_ > 0) {
                float v;
                const char* end = nullptr;
                if (FastDecimal(t, &end, &v) && end - t <= static_cast<std::ptrdiff_t>(kMaxToken)) {
                    p = end;
                } else {
                    p = TokenEnd(t);
                    v = TokenToFloat(t, std::min(p, t + kMaxToken));
                }
                Number(v);
                continue;
            }
            // Most keywords are "vertex", known without a scan for the end.
            if (IsVertex(t)) {
                p = t + 6;
                Vertex();
                continue;
            }
            p = TokenEnd(t);
            Keyword(t, static_cast<size_t>(p - t), at + (t - p0));
        }
    }

    // The first kMaxToken bytes of a longer token (whose rest the caller
    // skips): a number when one is owed, never a keyword.
    void LongToken(const char* t)
    {
        if (pending_ > 0) Number(TokenToFloat(t, t + kMaxToken));
    }

    // At the end of the file: false when it ends inside a vertex or inside a
    // facet before its third vertex (the file was cut short).
    bool Finish()
    {
        if (pending_ > 0 || (inFacet_ && facetVertices_ < 3)) return false;
        CloseFacet();
        return true;
    }

    // Whether the file holds more vertices than a soup with an int float
    // count takes (those beyond were left out).
    bool TooMany() const { return tooMany_; }

    SAsciiReport report;

private:
    void Number(float v)
    {
        if (keep_) soup_->push_back(v);
        --pending_;
    }

    void Vertex()
    {
        pending_ = 3;
        keep_ = !inFacet_ || ++facetVertices_ <= 3;
        // The soup's float count travels as an int downstream.
        if (keep_ && soup_->size() > static_cast<size_t>(INT_MAX) - 3) {
            keep_ = false;
            tooMany_ = true;
        }
    }

    // The other keywords that matter: the facet's frame.
    void Keyword(const char* t, size_t len, std::int64_t at)
    {
        switch (len) {
        case 5:
            if (std::memcmp(t, "facet", 5) == 0) OpenFacet(at);
            break;
        case 8:
            if (std::memcmp(t, "endfacet", 8) == 0 || std::memcmp(t, "endsolid", 8) == 0) CloseFacet();
            break;
        default: break;
        }
    }

    void OpenFacet(std::int64_t at)
    {
        CloseFacet();
        ++facetNo_;
        // A run of vertices outside facets ends here; its incomplete triangle
        // would take corners from this facet.
        const size_t loose = (soup_->size() - looseStart_) / 3 % 3;
        if (loose > 0) {
            soup_->resize(soup_->size() - 3 * loose);
            if (report.looseVertices == 0) {
                report.looseNo = facetNo_;
                report.looseAt = at;
            }
            report.looseVertices += loose;
        }
        inFacet_ = true;
        facetVertices_ = 0;
        facetStart_ = soup_->size();
        facetAt_ = at;
    }

    void CloseFacet()
    {
        if (!inFacet_) return;
        inFacet_ = false;
        if (facetVertices_ < 3) {
            soup_->resize(facetStart_);
            if (report.shortFacets++ == 0) {
                report.shortNo = facetNo_;
                report.shortAt = facetAt_;
            }
        } else if (facetVertices_ > 3) {
            if (report.longFacets++ == 0) {
                report.longNo = facetNo_;
                report.longAt = facetAt_;
            }
        }
        looseStart_ = soup_->size();
    }

    std::vector<float>* soup_;
    int pending_ = 0;  // numbers still owed to the last "vertex"
    bool keep_ = true; // whether they go into the soup
    bool tooMany_ = false;
    bool inFacet_ = false;
    int facetVertices_ = 0;
    size_t facetStart_ = 0; // soup length when the open facet began
    size_t looseStart_ = 0; // soup length when the last facet closed
    std::int64_t facetNo_ = 0, facetAt_ = 0;
};

// Line numbers (from 1) of the file offsets, read again from the file: only
// a reading with something to report needs them. 0 where unknown.
void LinesOf(const wchar_t* path, const std::int64_t* at, std::int64_t* line, int n)
{
    std::int64_t last = -1;
    for (int i = 0; i < n; ++i) {
        line[i] = 0;
        last = std::max(last, at[i]);
    }
    std::ifstream fs;
    if (last < 0 || !OpenFileStream(fs, path, static_cast<unsigned>(std::ios::binary))) return;
    std::vector<char> buf(1 << 16);
    std::int64_t pos = 0, lines = 1;
    while (pos <= last && fs) {
        fs.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const std::int64_t got = fs.gcount();
        for (int i = 0; i < n; ++i) {
            if (at[i] >= pos && at[i] < pos + got)
                line[i] = lines + std::count(buf.data(), buf.data() + (at[i] - pos), '\n');
        }
        lines += std::count(buf.data(), buf.data() + got, '\n');
        pos += got;
    }
}

void Report(const wchar_t* path, const SAsciiReport& r)
{
    const std::int64_t at[3] = {r.longAt, r.shortAt, r.looseAt};
    std::int64_t line[3] = {0, 0, 0};
    if (r.longFacets + r.shortFacets + r.looseVertices > 0) LinesOf(path, at, line, 3);
    auto where = [&](std::int64_t no, int i) {
        std::cerr << "facet " << no;
        if (line[i] > 0) std::cerr << ", line " << line[i];
    };
    if (r.longFacets > 0) {
        std::cerr << "[ReadASCIISTL] Kept the first three vertices of " << r.longFacets
                  << " facets with more (the first: ";
        where(r.longNo, 0);
        std::cerr << ").\n";
    }
    if (r.shortFacets > 0) {
        std::cerr << "[ReadASCIISTL] Dropped " << r.shortFacets
                  << " facets with fewer than three vertices (the first: ";
        where(r.shortNo, 1);
        std::cerr << ").\n";
    }
    if (r.looseVertices > 0) {
        std::cerr << "[ReadASCIISTL] Dropped " << r.looseVertices
                  << " vertices outside facets that make no whole triangle (the first before ";
        where(r.looseNo, 2);
        std::cerr << ").\n";
    }
    ReportDropped("[ReadASCIISTL]", r.nonFinite);
}

enum class EAsciiResult { Ok, Empty, Truncated, OpenFailed, NoMemory, TooMany };

constexpr size_t kAsciiChunk = size_t(1) << 18;

EAsciiResult ReadAscii(const wchar_t* path, std::vector<float>* soup, SAsciiReport* report)
{
    soup->clear();
    *report = SAsciiReport();
    std::ifstream fs;
    if (!OpenFileStream(fs, path, 0)) {
        OutWchar(std::cerr << "[ReadASCIISTL] Failed to open: ", path) << '\n';
        return EAsciiResult::OpenFailed;
    }

    CAsciiStl scan(soup);
    try {
        // Room for as many floats as the file could hold (a vertex takes at
        // least 13 bytes, "vertex 1 2 3 "): growing the soup step by step
        // would copy it again and again, and room never written to costs
        // address space only.
        fs.seekg(0, std::ios::end);
        const std::int64_t size = static_cast<std::int64_t>(fs.tellg());
        // A pipe has no size and cannot seek: it is read as it comes.
        fs.clear();
        if (size >= 0) fs.seekg(0, std::ios::beg);
        try {
            if (size > 0) soup->reserve(static_cast<size_t>(std::min<std::int64_t>(size / 4 + 3, INT_MAX)));
        } catch (const std::bad_alloc&) {
            // Then the soup grows as it goes.
        }
        // Each piece is cut after its last blank; the cut token starts the
        // next piece. A token longer than kMaxToken counts by its first
        // kMaxToken bytes, and the rest of it is skipped. The last piece
        // gets a blank after its end (the byte beyond the piece's room).
        std::unique_ptr<char[]> buf(new char[kAsciiChunk + kMaxToken + 1]);
        size_t carry = 0;
        bool skipping = false;
        std::int64_t at = 0; // file offset of buf[0]
        while (true) {
            fs.read(buf.get() + carry, static_cast<std::streamsize>(kAsciiChunk));
            const size_t got = static_cast<size_t>(fs.gcount());
            const bool end = got < kAsciiChunk;
            const char* b = buf.get();
            const char* e = b + carry + got;
            if (end) buf[carry + got] = ' ';
            if (skipping) {
                while (b < e && !IsBlank(*b)) ++b;
                skipping = b == e;
            }
            if (end) {
                scan.Tokens(b, e, at + (b - buf.get()));
                break;
            }
            const char* cut = e;
            while (cut > b && !IsBlank(cut[-1])) --cut;
            scan.Tokens(b, cut, at + (b - buf.get()));
            carry = static_cast<size_t>(e - cut);
            if (carry > kMaxToken) {
                scan.LongToken(cut);
                skipping = true;
                carry = 0;
            }
            std::memmove(buf.get(), e - carry, carry);
            at += (e - buf.get()) - static_cast<std::int64_t>(carry);
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "[ReadASCIISTL] Insufficient memory.\n";
        return EAsciiResult::NoMemory;
    }

    // A file that ends inside a vertex or inside a facet was cut short: a
    // partial model would pass for the whole one.
    if (!scan.Finish()) {
        soup->clear();
        return EAsciiResult::Truncated;
    }
    if (scan.TooMany()) {
        soup->clear();
        std::cerr << "[ReadASCIISTL] More vertices than a soup holds.\n";
        return EAsciiResult::TooMany;
    }
    *report = scan.report;
    report->nonFinite = DropNonFinite(soup);
    return soup->empty() ? EAsciiResult::Empty : EAsciiResult::Ok;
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
    if (n == 0) {
        if (!quiet) std::cerr << "[ReadBinarySTL] No triangles.\n";
        return false;
    }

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
    SAsciiReport report;
    const EAsciiResult r = ReadAscii(path, soup, &report);
    if (r == EAsciiResult::Truncated)
        OutWchar(std::cerr << "[ReadASCIISTL] Unexpected end of file: ", path) << '\n';
    Report(path, report);
    if (r == EAsciiResult::Empty && !report.Any())
        OutWchar(std::cerr << "[ReadASCIISTL] No vertex: ", path) << '\n';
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
        SAsciiReport report;
        const EAsciiResult r = ReadAscii(path, soup, &report);
        if (r == EAsciiResult::Ok) {
            Report(path, report);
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
        if (r == EAsciiResult::OpenFailed || r == EAsciiResult::TooMany) return false;
        if (r == EAsciiResult::Empty && report.Any()) {
            // ASCII for sure, only every triangle was unusable.
            Report(path, report);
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
    COutFile os;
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
    COutFile os;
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

// Appends v as text that reads back as v itself (NumberText: "%g" where
// that does, a subnormal in all its digits).
inline void AppendFloat(std::string& s, float v)
{
    char tmp[kNumberTextMax];
    s.append(tmp, NumberText(tmp, v));
}

} // namespace

bool CMesh<float>::SaveOBJ(const wchar_t* path) const
{
    if (m_vFace.empty()) return false;
    COutFile os;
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
        AppendFloat(text, v.pt.x);
        text += ' ';
        AppendFloat(text, v.pt.y);
        text += ' ';
        AppendFloat(text, v.pt.z);
        if (m_bColor) {
            // Each channel as the float c / 255 in full: a reader that
            // multiplies by 255 and truncates gets c back, as one that
            // rounds does (three decimals lost nearly half the bytes to it).
            const unsigned char ch[3] = {v.color.r, v.color.g, v.color.b};
            for (unsigned char c : ch) {
                text += ' ';
                AppendFloat(text, static_cast<float>(c) / 255.0f);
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
