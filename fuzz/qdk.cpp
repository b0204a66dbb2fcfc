// Fuzz target: ReadQDK.
//
// The bytes are decoded a second time here from the locked file's layout,
// undoing the record reordering as the reader shows it on a probe file (the
// committed test file pins the table itself): each
// accepted reading must match the declared counts, place the identifiers
// before triangles k * S, and keep exactly the finite triangles with their
// colours. A refused file must leave every output empty.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "voq/scene/LockedMesh.h"

namespace {

using fuzz::I32;

struct SEntry {
    std::string record; // the 36 stored bytes
    std::string colors; // 9 bytes or none
};

// The layout walk: false where the reader must refuse.
bool Decode(const std::uint8_t* d, size_t size, std::vector<std::string>* ids, std::vector<SEntry>* entries)
{
    if (size < 12) return false;
    const int64_t n = I32(d), m = I32(d + 4), c = I32(d + 8);
    if (n < 0 || m < 0 || (c != 0 && c != 1) || (n > 0 && n < m)) return false;
    const int64_t entry = c == 1 ? 45 : 36;
    if (static_cast<int64_t>(size) - 12 < entry * n) return false;
    const int64_t s = m > 0 ? n / m : 1;
    size_t pos = 12;
    for (int64_t i = 0; i < n; ++i) {
        if (i % s == 0 && i / s < m) {
            if (size - pos < 4) return false;
            const int64_t len = I32(d + pos);
            pos += 4;
            if (len < 0 || static_cast<uint64_t>(len) > size - pos) return false;
            std::string t(reinterpret_cast<const char*>(d + pos), static_cast<size_t>(len));
            pos += static_cast<size_t>(len);
            ids->push_back(t.substr(0, t.find('\0')));
        }
        if (size - pos < static_cast<size_t>(entry)) return false;
        SEntry e;
        e.record.assign(reinterpret_cast<const char*>(d + pos), 36);
        if (c == 1) e.colors.assign(reinterpret_cast<const char*>(d + pos + 36), 9);
        pos += static_cast<size_t>(entry);
        entries->push_back(e);
    }
    return true;
}

// Which stored byte lands in each plain byte: a record of bytes 0 … 35 (all
// finite floats whatever the order) read once.
const std::vector<int>& Unlock()
{
    static const std::vector<int> inv = [] {
        std::string file(12, '\0');
        file[0] = 1;
        for (int k = 0; k < 36; ++k) file.push_back(static_cast<char>(k));
        const std::wstring probe =
            fuzz::InputFile("qdk", reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
        std::vector<float> soup;
        FUZZ_CHECK(VOQ::ReadQDK(probe.c_str(), &soup, nullptr, nullptr) && soup.size() == 9);
        std::vector<int> out(36);
        std::vector<bool> seen(36, false);
        const auto* b = reinterpret_cast<const std::uint8_t*>(soup.data());
        for (int j = 0; j < 36; ++j) {
            FUZZ_CHECK(b[j] < 36 && !seen[b[j]]);
            seen[b[j]] = true;
            out[j] = b[j];
        }
        return out;
    }();
    return inv;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // Probed before the input takes the scratch file.
    const std::vector<int>& inv = Unlock();
    const std::wstring path = fuzz::InputFile("qdk", data, size);
    std::vector<std::string> wantIds;
    std::vector<SEntry> entries;
    const bool want = Decode(data, size, &wantIds, &entries);

    std::vector<float> soup = {1.0f};
    std::vector<VOQ::SColor> colors = {VOQ::SColor(1, 2, 3)};
    std::vector<std::string> ids = {"x"};
    const bool ok = VOQ::ReadQDK(path.c_str(), &soup, &colors, &ids);
    FUZZ_CHECK(ok == want);
    if (!ok) {
        FUZZ_CHECK(soup.empty() && colors.empty() && ids.empty());
        return 0;
    }
    FUZZ_CHECK(ids == wantIds);
    FUZZ_CHECK(soup.size() % 9 == 0 && soup.size() / 9 <= entries.size());
    const bool coloured = !entries.empty() && !entries[0].colors.empty();
    FUZZ_CHECK(colors.size() == (coloured ? soup.size() / 3 : 0));
    // The finite entries, in file order, with their colours.
    size_t t = 0;
    for (const SEntry& e : entries) {
        float tri[9];
        auto* plain = reinterpret_cast<std::uint8_t*>(tri);
        for (int j = 0; j < 36; ++j)
            plain[j] = static_cast<std::uint8_t>(e.record[static_cast<size_t>(inv[j])]);
        bool finite = true;
        for (float v : tri) finite = finite && std::isfinite(v);
        if (!finite) continue;
        FUZZ_CHECK(9 * t + 9 <= soup.size() && std::memcmp(&soup[9 * t], tri, 36) == 0);
        if (coloured)
            for (int k = 0; k < 3; ++k) {
                const VOQ::SColor& col = colors[3 * t + k];
                FUZZ_CHECK(col.r == static_cast<std::uint8_t>(e.colors[3 * k]) &&
                           col.g == static_cast<std::uint8_t>(e.colors[3 * k + 1]) &&
                           col.b == static_cast<std::uint8_t>(e.colors[3 * k + 2]));
            }
        ++t;
    }
    FUZZ_CHECK(t * 9 == soup.size());
    return 0;
}
