// The region file of CRing2D<T>: Save and Open.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "voq/foundation/FileStream.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

namespace {

// The file layout rests on these widths; a platform with other widths fails to compile instead of
// writing a different layout.
static_assert(sizeof(int32_t) == 4 && sizeof(float) == 4 && sizeof(double) == 8,
              "the region file stores 4-byte counts and 4- or 8-byte coordinates");

// Bytes of one coordinate in the file.
template <class T> constexpr int kCoordSize = std::is_same_v<T, double> ? 8 : 4;

// Bytes go out lowest first whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
void PutU32(unsigned char* b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutU64(unsigned char* b, uint64_t v)
{
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}
// The inverse of PutU32: the bytes 04 03 02 01 read back as 0x01020304.
uint32_t GetU32(const unsigned char* b)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[i]) << (8 * i);
    return v;
}
uint64_t GetU64(const unsigned char* b)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
    return v;
}

// The coordinate's bits are copied unchanged into an unsigned integer of its width and written
// little-endian; int and float take 4 bytes, double takes 8.
template <class T> void PutCoord(unsigned char* b, T v)
{
    if constexpr (std::is_same_v<T, double>) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        PutU64(b, u);
    } else {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        PutU32(b, u);
    }
}

template <class T> T GetCoord(const unsigned char* b)
{
    T v;
    if constexpr (std::is_same_v<T, double>) {
        const uint64_t u = GetU64(b);
        std::memcpy(&v, &u, 8);
    } else {
        const uint32_t u = GetU32(b);
        std::memcpy(&v, &u, 4);
    }
    return v;
}

// The bits are reinterpreted, not converted, so 0xFFFFFFFF reads as -1, which Open refuses both as
// a rim count and as a vertex count.
int32_t ToI32(uint32_t u)
{
    int32_t v;
    std::memcpy(&v, &u, 4);
    return v;
}

// The count is written as its 32-bit two's-complement bit pattern.
bool WriteCount(std::ofstream& fs, int n)
{
    unsigned char b[4];
    PutU32(b, static_cast<uint32_t>(static_cast<int32_t>(n)));
    return static_cast<bool>(fs.write(reinterpret_cast<const char*>(b), 4));
}

// The rim is encoded into buf, which is reused across rims, and written in a single call, x before
// y for each vertex.
template <class T>
bool WriteRim(std::ofstream& fs, const std::vector<CPt2D<T>>& rim, std::vector<unsigned char>* buf)
{
    constexpr int s = kCoordSize<T>;
    buf->resize(rim.size() * 2 * s);
    unsigned char* b = buf->data();
    for (const CPt2D<T>& p : rim) {
        PutCoord<T>(b, p.x);
        PutCoord<T>(b + s, p.y);
        b += 2 * s;
    }
    // An empty rim writes nothing and counts as success.
    if (buf->empty()) return true;
    return static_cast<bool>(
        fs.write(reinterpret_cast<const char*>(buf->data()), static_cast<std::streamsize>(buf->size())));
}

} // namespace

template <class T> bool CRing2D<T>::Save(const wchar_t* path) const
{
    COutFile fs;
    if (!OpenFileStream(fs, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CRing2D<T>::Save] Failed to save: ", path) << '\n';
        return false;
    }
    // All counts are written before any vertex, in the order Open reads them; the && chain skips
    // every later write once one fails.
    bool ok = WriteCount(fs, 1 + CountIRim()) && WriteCount(fs, static_cast<int>(m_orim.size()));
    for (const Rim& r : m_irim) ok = ok && WriteCount(fs, static_cast<int>(r.size()));
    std::vector<unsigned char> buf;
    ok = ok && WriteRim(fs, m_orim, &buf);
    for (const Rim& r : m_irim) ok = ok && WriteRim(fs, r, &buf);
    // Marking the stream bad carries a failed write on to FinishFileWrite, along with any error
    // the stream recorded itself.
    if (!ok) fs.setstate(std::ios::badbit);
    return FinishFileWrite(fs, path, "[CRing2D<T>::Save]");
}

template <class T> bool CRing2D<T>::Open(const wchar_t* path)
{
    // Read into a region of its own and take it over only when the whole
    // file was good: a failed Open leaves this region as it was.
    Rim orim;
    std::vector<Rim> irim;
    std::ifstream fs;
    if (!OpenFileStream(fs, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CRing2D<T>::Open] Failed to open: ", path) << '\n';
        return false;
    }
    auto fail = [&](const char* what) {
        OutWchar(std::cerr << "[CRing2D<T>::Open] " << what, path) << '\n';
        return false;
    };

    // The file length is measured first; remain counts the bytes not yet read and bounds every
    // size taken from the file.
    fs.seekg(0, std::ios::end);
    const std::streamoff end = fs.tellg();
    fs.seekg(0, std::ios::beg);
    if (end < 0 || !fs) return fail("Failed to read: ");
    long long remain = static_cast<long long>(end);

    // A read longer than what is left fails before touching the stream, so a count too large for
    // the file never reaches fs.read.
    auto readBytes = [&](unsigned char* b, long long n) {
        if (n > remain) return false;
        if (n > 0 && !fs.read(reinterpret_cast<char*>(b), static_cast<std::streamsize>(n))) return false;
        remain -= n;
        return true;
    };

    unsigned char b4[4];
    if (!readBytes(b4, 4)) return fail("File length error: ");
    const int32_t rims = ToI32(GetU32(b4));
    if (rims < 1) return fail("Invalid rim count: ");
    // Every count takes 4 bytes, so the rim count is bounded by the file
    // length before anything is sized from it.
    if (static_cast<long long>(rims) * 4 > remain) return fail("File length error: ");

    std::vector<unsigned char> buf;
    // Sizing vectors from the file's counts may still throw bad_alloc, which is reported as
    // insufficient memory.
    try {
        buf.resize(static_cast<size_t>(rims) * 4);
        if (!readBytes(buf.data(), static_cast<long long>(rims) * 4)) return fail("File length error: ");
        std::vector<int32_t> counts(static_cast<size_t>(rims));
        long long total = 0;
        for (int32_t i = 0; i < rims; ++i) {
            counts[static_cast<size_t>(i)] = ToI32(GetU32(buf.data() + 4 * i));
            if (counts[static_cast<size_t>(i)] < 0) return fail("Invalid vertex count: ");
            total += counts[static_cast<size_t>(i)];
        }
        constexpr long long s = kCoordSize<T>;
        // total <= 2^31 * 2^31, so the byte count fits in 64 bits.
        if (total > remain / (2 * s)) return fail("File length error: ");

        auto readRim = [&](Rim* rim, int32_t n) {
            const long long bytes = static_cast<long long>(n) * 2 * s;
            buf.resize(static_cast<size_t>(bytes));
            if (!readBytes(buf.data(), bytes)) return false;
            rim->resize(static_cast<size_t>(n));
            const unsigned char* b = buf.data();
            for (CPt2D<T>& p : *rim) {
                p.x = GetCoord<T>(b);
                p.y = GetCoord<T>(b + s);
                b += 2 * s;
            }
            return true;
        };
        if (!readRim(&orim, counts[0])) return fail("File length error: ");
        // The first count belongs to the outer rim; counts 1..rims-1 belong to inner rims
        // 0..rims-2.
        irim.resize(static_cast<size_t>(rims - 1));
        for (int32_t i = 1; i < rims; ++i)
            if (!readRim(&irim[static_cast<size_t>(i - 1)], counts[static_cast<size_t>(i)]))
                return fail("File length error: ");
    } catch (const std::bad_alloc&) {
        return fail("Insufficient memory: ");
    }
    // Only a file read in full reaches this point; the swaps hand the old contents to the locals,
    // which are then discarded.
    m_orim.swap(orim);
    m_irim.swap(irim);
    return true;
}

// Explicit instances for int, float and double.
template bool CRing2D<int>::Save(const wchar_t*) const;
template bool CRing2D<float>::Save(const wchar_t*) const;
template bool CRing2D<double>::Save(const wchar_t*) const;
template bool CRing2D<int>::Open(const wchar_t*);
template bool CRing2D<float>::Open(const wchar_t*);
template bool CRing2D<double>::Open(const wchar_t*);

} // namespace VOQ
