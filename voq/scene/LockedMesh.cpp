// Locked mesh file reader and writer.
#include "voq/scene/LockedMesh.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <random>

#include "voq/figure/FigFile.h"
#include "voq/foundation/FileStream.h"
#include "voq/scene/GlShape.h"
#include "voq/scene/detail/LockedWrite.h"
#include "voq/scene/detail/ShapeWalk.h"

namespace VOQ {

namespace {

// The byte reordering of a triangle record: stored byte i is plain byte
// kQdkPerm[i]; kQdkInv undoes it. Every locked file ever written depends on
// these two tables: they must never change (a committed test file pins them).
constexpr int kQdkPerm[36] = {13, 14, 34, 7,  16, 15, 24, 12, 2, 17, 9,  4,  21, 8,  5,  23, 20, 19,
                              25, 1,  26, 31, 10, 6,  11, 0,  3, 32, 33, 28, 27, 29, 30, 35, 22, 18};
constexpr int kQdkInv[36] = {25, 19, 8,  26, 11, 14, 23, 3,  13, 10, 22, 24, 7,  0,  1,  5,  4, 9,
                             35, 17, 16, 12, 34, 15, 6,  18, 20, 30, 29, 31, 32, 21, 27, 28, 2, 33};

constexpr bool TablesInverse()
{
    for (int i = 0; i < 36; ++i)
        if (kQdkInv[kQdkPerm[i]] != i) return false;
    return true;
}
static_assert(TablesInverse(), "the locked record tables must be inverse permutations");

constexpr int kHeaderBytes = 12;
constexpr int kRecordBytes = 36;
constexpr int kColorBytes = 9;

int32_t GetI32(const unsigned char* p)
{
    const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    int32_t v;
    std::memcpy(&v, &u, 4);
    return v;
}

// Nine floats from a stored record.
void UnlockRecord(const unsigned char* stored, float* out)
{
    unsigned char plain[kRecordBytes];
    for (int j = 0; j < kRecordBytes; ++j) plain[j] = stored[kQdkInv[j]];
    for (int k = 0; k < 9; ++k) {
        const unsigned char* b = plain + 4 * k;
        const uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        std::memcpy(out + k, &u, 4);
    }
}

void PutI32(std::vector<unsigned char>* out, int32_t v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    const unsigned char b[4] = {
        static_cast<unsigned char>(u & 0xff), static_cast<unsigned char>((u >> 8) & 0xff),
        static_cast<unsigned char>((u >> 16) & 0xff), static_cast<unsigned char>(u >> 24)};
    out->insert(out->end(), b, b + 4);
}

// The stored record of nine floats.
void LockRecord(const float* tri, unsigned char* stored)
{
    unsigned char plain[kRecordBytes];
    for (int k = 0; k < 9; ++k) {
        uint32_t u;
        std::memcpy(&u, tri + k, 4);
        plain[4 * k] = static_cast<unsigned char>(u & 0xff);
        plain[4 * k + 1] = static_cast<unsigned char>((u >> 8) & 0xff);
        plain[4 * k + 2] = static_cast<unsigned char>((u >> 16) & 0xff);
        plain[4 * k + 3] = static_cast<unsigned char>(u >> 24);
    }
    for (int j = 0; j < kRecordBytes; ++j) stored[j] = plain[kQdkPerm[j]];
}

bool LengthError()
{
    std::cerr << "[ReadQDK] File length error.\n";
    return false;
}

} // namespace

bool ReadQDK(const wchar_t* path, std::vector<float>* soup, std::vector<SColor>* colors,
             std::vector<std::string>* ids)
{
    if (soup) soup->clear();
    if (colors) colors->clear();
    if (ids) ids->clear();

    std::ifstream fs;
    if (!OpenFileStream(fs, path, std::ios::binary)) {
        OutWchar(std::cerr << "[ReadQDK] Failed to open: ", path) << '\n';
        return false;
    }
    fs.seekg(0, std::ios::end);
    const std::streamoff streamLen = fs.tellg();
    fs.seekg(0, std::ios::beg);
    if (streamLen < kHeaderBytes || !fs) return LengthError();
    const int64_t length = static_cast<int64_t>(streamLen);

    unsigned char header[kHeaderBytes];
    if (!fs.read(reinterpret_cast<char*>(header), kHeaderBytes)) return LengthError();
    const int64_t n = GetI32(header);
    const int64_t m = GetI32(header + 4);
    const int32_t c = GetI32(header + 8);
    // Counts the layout cannot hold, and more identifiers than triangles
    // (which would leave some without a place), are refused before any
    // spacing or size is formed from them.
    if (n < 0 || m < 0 || (c != 0 && c != 1) || (n > 0 && n < m)) return LengthError();
    const int64_t entry = kRecordBytes + (c == 1 ? kColorBytes : 0);
    if (length - kHeaderBytes < entry * n) return LengthError();
    if (n == 0) return true;

    const int64_t spacing = m > 0 ? n / m : 1;
    std::vector<float> outSoup;
    std::vector<SColor> outColors;
    std::vector<std::string> outIds;
    outSoup.reserve(static_cast<size_t>(9 * n));
    if (c == 1) outColors.reserve(static_cast<size_t>(3 * n));
    int64_t pos = kHeaderBytes;
    int64_t dropped = 0;
    unsigned char buf[kRecordBytes + kColorBytes];
    for (int64_t i = 0; i < n; ++i) {
        if (i % spacing == 0 && i / spacing < m) {
            unsigned char lenBytes[4];
            if (length - pos < 4 || !fs.read(reinterpret_cast<char*>(lenBytes), 4)) return LengthError();
            pos += 4;
            const int64_t len = GetI32(lenBytes);
            // The triangles still to come must fit after the text too.
            if (len < 0 || len > length - pos - entry * (n - i)) return LengthError();
            std::string text(static_cast<size_t>(len), '\0');
            if (len > 0 && !fs.read(&text[0], len)) return LengthError();
            pos += len;
            const size_t zero = text.find('\0');
            if (zero != std::string::npos) text.resize(zero);
            outIds.push_back(std::move(text));
        }
        if (length - pos < entry || !fs.read(reinterpret_cast<char*>(buf), entry)) return LengthError();
        pos += entry;
        float tri[9];
        UnlockRecord(buf, tri);
        bool finite = true;
        for (float v : tri) finite = finite && std::isfinite(v);
        if (!finite) {
            ++dropped;
            continue;
        }
        outSoup.insert(outSoup.end(), tri, tri + 9);
        if (c == 1) {
            const unsigned char* col = buf + kRecordBytes;
            for (int k = 0; k < 3; ++k) outColors.emplace_back(col[3 * k], col[3 * k + 1], col[3 * k + 2]);
        }
    }
    if (dropped > 0)
        std::cerr << "[ReadQDK] Dropped " << dropped << " triangles with non-finite coordinates.\n";
    if (soup) soup->swap(outSoup);
    if (colors) colors->swap(outColors);
    if (ids) ids->swap(outIds);
    return true;
}

bool detail::SaveLockedSoup(const wchar_t* path, const std::vector<float>& soup,
                            const std::vector<SColor>& corners, int64_t want, bool colored,
                            std::vector<std::string>* ids)
{
    const int64_t m = ids ? static_cast<int64_t>(ids->size()) : 0;
    if (m == 0) return false;
    auto refuse = [path]() {
        OutWchar(std::cerr << "[CglShape::SaveQDK] Failed to save: ", path) << '\n';
        return false;
    };
    const int64_t n = static_cast<int64_t>(soup.size() / 9);
    // A soup cut short (GetTri stops where memory runs out) would make a
    // locked file that looks whole but lacks faces or colours.
    if (n < want || (colored && corners.size() != static_cast<size_t>(3 * n))) return refuse();
    // More identifiers than triangles would leave some without a place.
    if (n < m || m > INT32_MAX || n > INT32_MAX) return refuse();
    for (const std::string& id : *ids)
        if (id.size() > static_cast<size_t>(INT32_MAX)) return refuse();

    // The seed comes first: a system without the random source must fail
    // before any file exists.
    std::mt19937 engine;
    try {
        std::random_device device("/dev/urandom");
        engine.seed(static_cast<std::mt19937::result_type>(device()));
    } catch (const std::exception&) {
        return refuse();
    }

    COutFile fs;
    if (!OpenFileStream(fs, path, std::ios::binary)) return refuse();

    for (int64_t p = 0; p + 1 < m; ++p) {
        std::uniform_int_distribution<int64_t> pick(0, m - 1 - p);
        const int64_t j = pick(engine);
        if (j != 0) std::swap((*ids)[static_cast<size_t>(p)], (*ids)[static_cast<size_t>(p + j)]);
    }

    std::vector<unsigned char> buf;
    constexpr size_t kFlushBytes = size_t(1) << 20;
    buf.reserve(kFlushBytes + kRecordBytes + kColorBytes + 4);
    PutI32(&buf, static_cast<int32_t>(n));
    PutI32(&buf, static_cast<int32_t>(m));
    PutI32(&buf, colored ? 1 : 0);
    const int64_t spacing = n / m;
    for (int64_t t = 0; t < n; ++t) {
        if (t % spacing == 0 && t / spacing < m) {
            const std::string& id = (*ids)[static_cast<size_t>(t / spacing)];
            PutI32(&buf, static_cast<int32_t>(id.size()));
            fs.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
            buf.clear();
            fs.write(id.data(), static_cast<std::streamsize>(id.size()));
        }
        unsigned char rec[kRecordBytes];
        LockRecord(soup.data() + 9 * t, rec);
        buf.insert(buf.end(), rec, rec + kRecordBytes);
        if (colored) {
            for (int k = 0; k < 3; ++k) {
                const SColor& c = corners[static_cast<size_t>(3 * t + k)];
                buf.push_back(c.r);
                buf.push_back(c.g);
                buf.push_back(c.b);
            }
        }
        if (buf.size() >= kFlushBytes) {
            fs.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
            buf.clear();
        }
    }
    fs.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
    return FinishFileWrite(fs, path, "[CglShape::SaveQDK]");
}

bool CglShape::SaveQDK(const wchar_t* path, std::vector<std::string>* ids) const
{
    if (!ids || ids->empty()) return false;
    // Triangles of triangle groups in the model file's corner order, those of
    // strips, fans, quads, polygons and solids as GetTri gives them, so that
    // no face is lost and unlocking gives every corner back bit for bit.
    std::vector<float> soup;
    std::vector<SColor> corners;
    bool whole = false;
    detail::ShapeSoup(*this, &soup, &corners, true, &whole);
    const bool colored = !colors.empty() && colors.size() == xData.size() / 3;
    // A soup cut short asks for one triangle more than it holds, so the
    // writer refuses it; counting the shape again would triangulate every
    // polygon and solid a second time.
    const int64_t have = static_cast<int64_t>(soup.size() / 9);
    return detail::SaveLockedSoup(path, soup, corners, whole ? have : have + 1, colored, ids);
}

bool CFigFile::ReadQDK(const wchar_t* path, std::vector<std::string>* ids)
{
    std::vector<float> soup;
    std::vector<SColor> colors;
    std::vector<std::string> local;
    if (!VOQ::ReadQDK(path, &soup, &colors, ids ? ids : &local)) return false;
    if (soup.empty()) {
        OutWchar(std::cerr << "[CFigFile::ReadQDK] No triangles: ", path) << '\n';
        return false;
    }
    // The figure document counts its floats in int: a locked file of more
    // than about 238 million triangles would be cut short without a word.
    if (soup.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        OutWchar(std::cerr << "[CFigFile::ReadQDK] Too many triangles: ", path) << '\n';
        return false;
    }
    return ReadTri(soup.data(), static_cast<int>(soup.size()), colors.empty() ? nullptr : colors.data());
}

} // namespace VOQ
