// Fuzz target: ReadSTL, then CMesh<float>::SetMesh on what it read.
//
// The bytes are decoded a second time here, straight from the STL layout
// (binary records, ASCII "vertex" tokens) and the reader's documented rules,
// and the reading must agree with that decoding: the same triangles on
// success, an empty soup on failure. The mesh must weld exactly the distinct
// positions, keep exactly the triangles with three of them, and link and
// order its records as documented.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/MeshFile.h"

namespace {

using Mesh = VOQ::CMesh<float>;

std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float F32(const std::uint8_t* p)
{
    const std::uint32_t u = U32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Expected outcome of a reading: ok with these floats, or a failure. For an
// ASCII number that the C library reads as a subnormal with a range error,
// the reader may give that value or 0: alt holds 0 there (else the value).
struct SExpect {
    bool ok = false;
    bool binary = false;
    std::vector<float> soup, alt;
};

// Whole triangles with a non-finite coordinate go; a tail of whole vertices
// stays when finite. Returns the number of triangles dropped.
size_t DropNonFinite(std::vector<float>* v, std::vector<float>* alt)
{
    std::vector<float> keep, keepAlt;
    size_t dropped = 0;
    const size_t whole = v->size() / 9 * 9;
    auto finite = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (!std::isfinite((*v)[i])) return false;
        return true;
    };
    for (size_t t = 0; t < whole; t += 9) {
        if (!finite(t, t + 9)) {
            ++dropped;
            continue;
        }
        keep.insert(keep.end(), v->begin() + t, v->begin() + t + 9);
        keepAlt.insert(keepAlt.end(), alt->begin() + t, alt->begin() + t + 9);
    }
    if (finite(whole, v->size())) {
        keep.insert(keep.end(), v->begin() + whole, v->end());
        keepAlt.insert(keepAlt.end(), alt->begin() + whole, alt->end());
    }
    v->swap(keep);
    alt->swap(keepAlt);
    return dropped;
}

SExpect Binary(const std::uint8_t* d, size_t n)
{
    SExpect e;
    if (n < 84) return e;
    const std::int64_t count = static_cast<std::int32_t>(U32(d + 80));
    if (count < 1 || 84 + 50 * count != static_cast<std::int64_t>(n) || count > INT_MAX / 9) return e;
    for (std::int64_t r = 0; r < count; ++r)
        for (int i = 0; i < 9; ++i) e.soup.push_back(F32(d + 84 + 50 * r + 12 + 4 * i));
    e.alt = e.soup;
    DropNonFinite(&e.soup, &e.alt);
    e.ok = !e.soup.empty();
    e.binary = true;
    return e;
}

// A number token as the C library reads its longest numeric prefix; 0 when
// there is none or it is out of range.
void Number(const std::string& tok, float* value, float* alt)
{
    const char* s = tok.c_str();
    char* end = nullptr;
    errno = 0;
    const float f = std::strtof(s, &end);
    const bool range = errno == ERANGE;
    *value = *alt = f;
    if (end == s) {
        *value = *alt = 0.0f;
    } else if (range) {
        if (std::isinf(f) || f == 0.0f)
            *value = *alt = 0.0f;
        else
            *alt = 0.0f; // subnormal: either reading is right
    }
}

SExpect Ascii(const std::uint8_t* d, size_t n, bool* truncated, size_t* dropped, bool* reported)
{
    SExpect e;
    std::vector<std::string> tokens;
    std::vector<bool> longTokens;
    for (size_t i = 0; i < n;) {
        auto space = [](std::uint8_t c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        };
        while (i < n && space(d[i])) ++i;
        if (i >= n) break;
        size_t j = i;
        while (j < n && !space(d[j])) ++j;
        // Tokens are cut at 1024 bytes; a cut token is never a keyword.
        tokens.emplace_back(reinterpret_cast<const char*>(d + i), std::min<size_t>(j - i, 1024));
        longTokens.push_back(j - i > 1024);
        i = j;
    }
    // A facet's vertices run from "facet" to "endfacet", the next "facet" or
    // "endsolid": the first three kept, a facet of fewer dropped. Vertices
    // outside facets run on three to a triangle; a run's incomplete triangle
    // goes when a facet begins.
    int pending = 0, facetVertices = 0;
    bool inFacet = false, keep = true;
    size_t facetStart = 0, looseStart = 0;
    auto resize = [&](size_t k) {
        e.soup.resize(k);
        e.alt.resize(k);
    };
    auto closeFacet = [&]() {
        if (!inFacet) return;
        inFacet = false;
        if (facetVertices != 3) *reported = true;
        if (facetVertices < 3) resize(facetStart);
        looseStart = e.soup.size();
    };
    for (size_t t = 0; t < tokens.size(); ++t) {
        const std::string& tok = tokens[t];
        if (pending > 0) {
            float v, a;
            Number(tok, &v, &a);
            if (keep) {
                e.soup.push_back(v);
                e.alt.push_back(a);
            }
            --pending;
        } else if (!longTokens[t]) {
            if (tok == "vertex") {
                pending = 3;
                keep = !inFacet || ++facetVertices <= 3;
            } else if (tok == "facet") {
                closeFacet();
                const size_t loose = (e.soup.size() - looseStart) / 3 % 3;
                if (loose > 0) *reported = true;
                resize(e.soup.size() - 3 * loose);
                inFacet = true;
                facetVertices = 0;
                facetStart = e.soup.size();
            } else if (tok == "endfacet" || tok == "endsolid") {
                closeFacet();
            }
        }
    }
    *truncated = pending > 0 || (inFacet && facetVertices < 3);
    if (*truncated) {
        e.soup.clear();
        e.alt.clear();
        return e;
    }
    closeFacet();
    *dropped = DropNonFinite(&e.soup, &e.alt);
    e.ok = !e.soup.empty();
    return e;
}

SExpect Expected(const std::uint8_t* d, size_t n)
{
    const bool solid = n >= 5 && std::memcmp(d, "solid", 5) == 0;
    if (!solid) return Binary(d, n);
    if (n >= 84) {
        const std::int64_t count = U32(d + 80);
        if (count >= 1 && 84 + 50 * count == static_cast<std::int64_t>(n)) return Binary(d, n);
    }
    bool truncated = false, reported = false;
    size_t dropped = 0;
    SExpect a = Ascii(d, n, &truncated, &dropped, &reported);
    if (a.ok || truncated || dropped > 0 || reported) return a;
    return Binary(d, n);
}

bool SameFloat(float got, float want, float alt) { return got == want || got == alt; }

struct Access : Mesh {
    static const std::vector<SVertex>& V(const Mesh& m) { return m.*(&Access::m_vVtx); }
    static const std::vector<SEdge>& E(const Mesh& m) { return m.*(&Access::m_vEdge); }
    static const std::vector<SFace>& F(const Mesh& m) { return m.*(&Access::m_vFace); }
};

void CheckMesh(const std::vector<float>& soup)
{
    // Distinct positions in (z, y, x) order (0 and -0 alike: float <).
    using Key = std::tuple<float, float, float>;
    std::map<Key, int> index;
    const size_t nTri = soup.size() / 9;
    for (size_t c = 0; c < 3 * nTri; ++c) index[Key(soup[3 * c + 2], soup[3 * c + 1], soup[3 * c])] = 0;
    int next = 0;
    for (auto& kv : index) kv.second = next++;
    std::vector<int> tri;
    for (size_t t = 0; t < nTri; ++t) {
        int v[3];
        for (int k = 0; k < 3; ++k) {
            const float* p = &soup[9 * t + 3 * k];
            v[k] = index[Key(p[2], p[1], p[0])];
        }
        if (v[0] != v[1] && v[1] != v[2] && v[2] != v[0]) tri.insert(tri.end(), v, v + 3);
    }

    Mesh m;
    const bool ok = m.SetMesh(soup.data(), static_cast<int>(soup.size()), nullptr);
    FUZZ_CHECK(ok == !tri.empty());
    if (!ok) {
        FUZZ_CHECK(m.IsEmpty() && m.FaceCount() == 0 && Access::E(m).empty());
        return;
    }
    FUZZ_CHECK(m.VertexCount() == static_cast<int>(index.size()));
    std::vector<VOQ::CPt3D<float>> pts;
    m.GetVtx(&pts);
    size_t i = 0;
    for (const auto& kv : index) {
        FUZZ_CHECK(pts[i].z == std::get<0>(kv.first) && pts[i].y == std::get<1>(kv.first) &&
                   pts[i].x == std::get<2>(kv.first));
        ++i;
    }
    std::vector<int> got;
    m.GetTriIdx(&got);
    FUZZ_CHECK(got == tri);

    // Face lists, edge links, edge order and pairing.
    const auto& V = Access::V(m);
    const auto& E = Access::E(m);
    const auto& F = Access::F(m);
    FUZZ_CHECK(E.size() == 3 * F.size());
    std::vector<size_t> listed(V.size(), 0);
    for (size_t f = 0; f < F.size(); ++f)
        for (int k = 0; k < 3; ++k) ++listed[static_cast<size_t>(F[f].pVtx[k] - V.data())];
    for (size_t v = 0; v < V.size(); ++v) {
        FUZZ_CHECK(V[v].faces.size() == listed[v]);
        const Mesh::SFace* last = nullptr;
        for (const Mesh::SFace* f : V[v].faces) {
            FUZZ_CHECK(f >= F.data() && f < F.data() + F.size() && f > last);
            FUZZ_CHECK(f->pVtx[0] == &V[v] || f->pVtx[1] == &V[v] || f->pVtx[2] == &V[v]);
            last = f;
        }
    }
    struct EKey {
        long lo, hi, face;
        int k;
    };
    std::vector<EKey> want;
    for (size_t f = 0; f < F.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            const long a = F[f].pVtx[k] - V.data(), b = F[f].pVtx[(k + 1) % 3] - V.data();
            want.push_back({std::min(a, b), std::max(a, b), static_cast<long>(f), k});
        }
    }
    std::sort(want.begin(), want.end(), [](const EKey& x, const EKey& y) {
        return std::tie(x.lo, x.hi, x.face, x.k) < std::tie(y.lo, y.hi, y.face, y.k);
    });
    size_t run = 0;
    for (size_t e = 0; e < E.size(); ++e) {
        const EKey& w = want[e];
        const Mesh::SFace& f = F[static_cast<size_t>(w.face)];
        FUZZ_CHECK(E[e].pFace == &f && E[e].pStart == f.pVtx[w.k] && E[e].pEnd == f.pVtx[(w.k + 1) % 3]);
        FUZZ_CHECK(f.pEdge[w.k] == &E[e]);
        run = (e > 0 && want[e - 1].lo == w.lo && want[e - 1].hi == w.hi) ? run + 1 : 0;
        const bool last = e + 1 == E.size() || want[e + 1].lo != w.lo || want[e + 1].hi != w.hi;
        if (run % 2 == 0)
            FUZZ_CHECK(E[e].pAcross == (last ? nullptr : E[e + 1].pFace));
        else
            FUZZ_CHECK(E[e].pAcross == E[e - 1].pFace);
    }
    // A copy holds the same records, linked into itself.
    const Mesh copy(m);
    std::vector<int> copied;
    copy.GetTriIdx(&copied);
    FUZZ_CHECK(copied == tri);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::wstring path = fuzz::InputFile("stl", data, size);
    const SExpect want = Expected(data, size);
    std::vector<float> soup = {42.0f};
    const bool ok = VOQ::ReadSTL(path.c_str(), &soup);
    FUZZ_CHECK(ok == want.ok);
    if (!ok) {
        FUZZ_CHECK(soup.empty());
        return 0;
    }
    FUZZ_CHECK(soup.size() == want.soup.size());
    if (want.binary) {
        // Binary triangles are the stored bytes, bit for bit.
        FUZZ_CHECK(std::memcmp(soup.data(), want.soup.data(), soup.size() * sizeof(float)) == 0);
    } else {
        for (size_t i = 0; i < soup.size(); ++i) FUZZ_CHECK(SameFloat(soup[i], want.soup[i], want.alt[i]));
    }
    CheckMesh(soup);
    return 0;
}
