// Fuzz target: CRing2D<T>::Open of the region file, for the int, float and
// double instances on the same bytes.
//
// The bytes are decoded a second time here from the file's layout (rim
// count R, R vertex counts, then the vertices, little-endian; 4-byte
// coordinates for int and float, 8-byte for double). A successful Open must
// hold exactly those rims, bit for bit; a failed one must leave the region
// it was called on as it was.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "voq/region2d/Ring2D.h"

namespace {

std::uint64_t Le(const std::uint8_t* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

template <class T> T Coord(const std::uint8_t* p)
{
    T v;
    if constexpr (sizeof(T) == 8) {
        const std::uint64_t u = Le(p, 8);
        std::memcpy(&v, &u, 8);
    } else {
        const std::uint32_t u = static_cast<std::uint32_t>(Le(p, 4));
        std::memcpy(&v, &u, 4);
    }
    return v;
}

// The rims the bytes declare; false when they declare no valid region.
template <class T> bool Decode(const std::uint8_t* d, size_t n, std::vector<std::vector<VOQ::CPt2D<T>>>* rims)
{
    constexpr size_t s = sizeof(T);
    if (n < 4) return false;
    const std::int64_t r = static_cast<std::int32_t>(Le(d, 4));
    if (r < 1 || 4 + 4 * r > static_cast<std::int64_t>(n)) return false;
    std::vector<std::int64_t> counts;
    std::int64_t at = 4 + 4 * r;
    for (std::int64_t i = 0; i < r; ++i) {
        const std::int64_t c = static_cast<std::int32_t>(Le(d + 4 + 4 * i, 4));
        if (c < 0) return false;
        counts.push_back(c);
    }
    for (std::int64_t c : counts) {
        if (c > (static_cast<std::int64_t>(n) - at) / static_cast<std::int64_t>(2 * s)) return false;
        std::vector<VOQ::CPt2D<T>> rim;
        for (std::int64_t k = 0; k < c; ++k, at += 2 * s)
            rim.emplace_back(Coord<T>(d + at), Coord<T>(d + at + s));
        rims->push_back(std::move(rim));
    }
    return true;
}

template <class T> bool SameBits(const std::vector<VOQ::CPt2D<T>>& a, const std::vector<VOQ::CPt2D<T>>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i].x, &b[i].x, sizeof(T)) != 0 || std::memcmp(&a[i].y, &b[i].y, sizeof(T)) != 0)
            return false;
    return true;
}

template <class T> void Check(const std::wstring& path, const std::uint8_t* d, size_t n)
{
    std::vector<std::vector<VOQ::CPt2D<T>>> rims;
    const bool valid = Decode<T>(d, n, &rims);

    // A region with something in it, to see whether a failure touches it.
    VOQ::CRing2D<T> region(std::vector<VOQ::CPt2D<T>>{{1, 2}, {3, 4}, {5, 7}});
    region.AddIRim(std::vector<VOQ::CPt2D<T>>{{2, 3}});
    const VOQ::CRing2D<T> before = region;

    const bool ok = region.Open(path);
    FUZZ_CHECK(ok == valid);
    if (!ok) {
        FUZZ_CHECK(SameBits(region.ORim(), before.ORim()));
        FUZZ_CHECK(region.CountIRim() == before.CountIRim());
        FUZZ_CHECK(SameBits(region.IRim(0), before.IRim(0)));
        return;
    }
    FUZZ_CHECK(region.CountIRim() + 1 == static_cast<int>(rims.size()));
    FUZZ_CHECK(SameBits(region.ORim(), rims[0]));
    for (int i = 0; i < region.CountIRim(); ++i) FUZZ_CHECK(SameBits(region.IRim(i), rims[i + 1]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::wstring path = fuzz::InputFile("region", data, size);
    Check<int>(path, data, size);
    Check<float>(path, data, size);
    Check<double>(path, data, size);
    return 0;
}
