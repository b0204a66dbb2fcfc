#include "voq/mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <new>
#include <utility>

#include "voq/foundation/detail/BigBuffer.h"
#include "voq/geometry3d/Vector3D.h"

namespace VOQ {

namespace {

constexpr std::uint32_t kNoVtx = 0xFFFFFFFFu;

// A corner waiting to be welded: its position and where it came from. Kept
// to 16 bytes, because a soup of ten million triangles has thirty million
// of them.
struct SWeldKey {
    float x, y, z;
    std::uint32_t idx;
};

// (z, y, x) ascending, ties by origin, so the survivor of a run is always the
// earliest corner. Only NaN-free keys reach this comparator, which keeps it a
// strict weak ordering (0 and -0 are simply equal).
inline bool WeldLess(const SWeldKey& a, const SWeldKey& b)
{
    if (a.z != b.z) return a.z < b.z;
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    return a.idx < b.idx;
}

inline bool SamePos(const SWeldKey& a, const SWeldKey& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline bool IsNaNPt(const CPt3D<float>& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

inline bool AllFinite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Per-channel mean of n colours from their channel sums, rounded half up.
// The sums are whole numbers, exact in double whatever the order of adding.
inline SColor ColorFromSums(double r, double g, double b, size_t n)
{
    const double dn = static_cast<double>(n);
    return SColor(static_cast<unsigned char>(r / dn + 0.5), static_cast<unsigned char>(g / dn + 0.5),
                  static_cast<unsigned char>(b / dn + 0.5));
}

// Per-channel mean of the colours of a run, rounded half up.
template <class GetColor> SColor MeanColor(size_t n, GetColor get)
{
    double r = 0.0, g = 0.0, b = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const SColor c = get(i);
        r += c.r;
        g += c.g;
        b += c.b;
    }
    return ColorFromSums(r, g, b, n);
}

template <class V> void FreeVector(V& v) { V().swap(v); }

// Reserves room for n elements. Large arrays here are filled right after
// they are sized; on Linux they first ask for transparent huge pages, which
// spares a page fault for every 4 KiB page (on some virtual machines the
// faults cost more than the filling itself). The contents are unaffected.
template <class V> void ReserveLarge(V& v, size_t n)
{
    v.reserve(n);
    detail::AdviseHugePages(v.data(), n * sizeof(typename V::value_type));
}

// Stable least-significant-digit radix sort of v by `digits` bytes, digit
// d of an element given by byteOf(e, d), d = 0 the least significant. Byte
// positions on which all elements agree are skipped. Linear in the size,
// whatever the order of the input (a comparison sort can meet inputs, such
// as the rim of a fan, on which it falls back to its slow path).
template <class T, class ByteOf> void RadixSort(std::vector<T>& v, int digits, ByteOf byteOf)
{
    if (v.size() < 2) return;
    std::vector<size_t> count(static_cast<size_t>(digits) * 256, 0);
    for (const T& e : v)
        for (int d = 0; d < digits; ++d) ++count[256 * d + byteOf(e, d)];
    std::vector<T> tmp;
    for (int d = 0; d < digits; ++d) {
        size_t* c = count.data() + 256 * d;
        if (c[byteOf(v[0], d)] == v.size()) continue;
        if (tmp.empty()) {
            ReserveLarge(tmp, v.size());
            tmp.resize(v.size());
        }
        size_t sum = 0;
        for (int b = 0; b < 256; ++b) {
            const size_t n = c[b];
            c[b] = sum;
            sum += n;
        }
        for (const T& e : v) tmp[c[byteOf(e, d)]++] = e;
        v.swap(tmp);
    }
}

// Sizes an output vector; on running out of memory reports it for `who`,
// leaves the vector empty and answers false.
template <class V> bool SizeOutput(V& v, size_t n, const char* who)
{
    try {
        v.resize(n);
        return true;
    } catch (const std::bad_alloc&) {
        std::cerr << "[" << who << "] Insufficient memory.\n";
        FreeVector(v);
        return false;
    }
}

// ------------------------------------------------ welding a soup

// Hash of a finite position; 0 and -0 weld, so they hash alike.
inline std::uint32_t PosBits(float f)
{
    if (f == 0.0f) return 0;
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline std::uint32_t HashPos(float x, float y, float z)
{
    std::uint64_t h = PosBits(x);
    h = (h * 0x9E3779B97F4A7C15ull) ^ PosBits(y);
    h = (h * 0x9E3779B97F4A7C15ull) ^ PosBits(z);
    h *= 0xD6E8FEB86659FD93ull;
    return static_cast<std::uint32_t>(h >> 32);
}

inline std::uint32_t HashPos(const float* p) { return HashPos(p[0], p[1], p[2]); }

// The (z, y, x) order of finite positions as unsigned integers: each float
// mapped so that its bits order as its value, 0 and -0 alike.
inline std::uint32_t OrderBits(float f)
{
    if (f == 0.0f) return 0x80000000u;
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

struct SOrderKey {
    std::uint64_t zy;
    std::uint32_t x;
    std::uint32_t id;
};

inline SOrderKey MakeOrderKey(const SWeldKey& k)
{
    return {(static_cast<std::uint64_t>(OrderBits(k.z)) << 32) | OrderBits(k.y), OrderBits(k.x), k.idx};
}

// Numbers the distinct positions of a soup's corners in the order of their
// first corner: a hash table instead of a sort of every corner, which would
// cost time and memory for all the corners rather than for the positions.
// The first corner of a position gives its coordinates (its own sign of 0),
// as the earliest corner of a run of equal keys does after a sort.
class CWelder {
public:
    explicit CWelder(size_t corners)
    {
        size_t cap = 16;
        while (cap < corners / 4) cap *= 2;
        ReserveLarge(m_slots, cap);
        // Room that is never used is never touched, so it costs address
        // space only.
        ReserveLarge(m_pos, corners / 2 + 1);
        m_slots.assign(cap, SWeldKey{0.0f, 0.0f, 0.0f, kNoVtx});
    }

    // Where the search for p starts: fetching it early lets the memory of
    // several searches arrive at once. (The prefetch itself stays with the
    // caller: a function doing nothing but a prefetch is taken for one
    // without effect and dropped.)
    const void* FirstSlot(const float* p) const
    {
        return m_slots.data() + (HashPos(p) & (m_slots.size() - 1));
    }

    std::uint32_t Add(const float* p)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = HashPos(p) & mask;
        for (;; i = (i + 1) & mask) {
            const SWeldKey& s = m_slots[i];
            if (s.idx == kNoVtx) break;
            if (s.x == p[0] && s.y == p[1] && s.z == p[2]) return s.idx;
        }
        const std::uint32_t id = static_cast<std::uint32_t>(m_pos.size());
        m_pos.push_back({p[0], p[1], p[2], id});
        m_slots[i] = m_pos.back();
        if (2 * m_pos.size() > m_slots.size()) Grow();
        return id;
    }

    // The positions, position i numbered i (in idx); the table is freed.
    std::vector<SWeldKey> Take()
    {
        FreeVector(m_slots);
        return std::move(m_pos);
    }

private:
    void Grow()
    {
        std::vector<SWeldKey> bigger;
        ReserveLarge(bigger, 2 * m_slots.size());
        bigger.assign(2 * m_slots.size(), SWeldKey{0.0f, 0.0f, 0.0f, kNoVtx});
        const size_t mask = bigger.size() - 1;
        for (const SWeldKey& s : m_slots) {
            if (s.idx == kNoVtx) continue;
            size_t i = HashPos(s.x, s.y, s.z) & mask;
            while (bigger[i].idx != kNoVtx) i = (i + 1) & mask;
            bigger[i] = s;
        }
        m_slots.swap(bigger);
    }

    // A slot holds its position, so a probe touches one place in memory.
    std::vector<SWeldKey> m_slots;
    std::vector<SWeldKey> m_pos;
};

// The larger end of an edge: CmpEdge's second key.
inline const CMesh<float>::SVertex* HiEnd(const CMesh<float>::SEdge& e)
{
    return e.pStart < e.pEnd ? e.pEnd : e.pStart;
}

} // namespace

// ---------------------------------------------------------------- construction

CMesh<float>::CMesh() = default;

CMesh<float>::CMesh(const float* soup, int count)
{
    SetMesh(soup, count, nullptr);
    m_conn = SConnectorSettings();
}

CMesh<float>::CMesh(const CMesh& other) { SetMesh(other); }

CMesh<float>& CMesh<float>::operator=(const CMesh& other)
{
    if (&other != this) SetMesh(other);
    return *this;
}

void CMesh<float>::Clear()
{
    m_bColor = false;
    m_bOutward = false;
    m_cube = CCube<float>();
    FreeVector(m_vVtx);
    FreeVector(m_vEdge);
    FreeVector(m_vFace);
    FreeVector(m_vVtxFace);
    m_conn = SConnectorSettings();
}

void CMesh<float>::Swap(CMesh& other)
{
    std::swap(m_bColor, other.m_bColor);
    std::swap(m_bOutward, other.m_bOutward);
    std::swap(m_cube, other.m_cube);
    m_vVtx.swap(other.m_vVtx);
    m_vEdge.swap(other.m_vEdge);
    m_vFace.swap(other.m_vFace);
    m_vVtxFace.swap(other.m_vVtxFace);
    std::swap(m_conn, other.m_conn);
}

void CMesh<float>::SetConnector(EConnectorType type, EConnectorShape shape, int maxCount, float size,
                                double depthRatio, float fitOffset, float taper, int spacing)
{
    m_conn.type = type;
    m_conn.shape = shape;
    m_conn.maxCount = maxCount;
    m_conn.size = size;
    m_conn.depthRatio = depthRatio;
    m_conn.fitOffset = fitOffset;
    m_conn.taper = taper;
    m_conn.spacing = spacing < 1 ? 1 : spacing;
}

void CMesh<float>::LinkFaces(std::vector<std::uint32_t>* tri, bool* filling)
{
    const size_t nFace = tri->size() / 3;
    const size_t nVtx = m_vVtx.size();
    // Reserved and then filled in order: every byte is written once.
    ReserveLarge(m_vFace, nFace);
    ReserveLarge(m_vVtxFace, 3 * nFace);
    m_vVtxFace.resize(3 * nFace);

    *filling = true;
    {
        // The face lists lie vertex after vertex in one array; end[v] runs
        // from the start of vertex v's list to its end while it is filled.
        std::vector<std::uint32_t> end(nVtx, 0);
        for (std::uint32_t v : *tri) ++end[v];
        std::uint32_t at = 0;
        for (size_t v = 0; v < nVtx; ++v) {
            const std::uint32_t n = end[v];
            end[v] = at;
            m_vVtx[v].faces.m_first = m_vVtxFace.data() + at;
            m_vVtx[v].faces.m_size = n;
            at += n;
        }
        const std::uint32_t* t = tri->data();
        for (size_t f = 0; f < nFace; ++f, t += 3) {
            m_vFace.emplace_back();
            SFace* face = &m_vFace.back();
            face->SetVtx(&m_vVtx[t[0]], &m_vVtx[t[1]], &m_vVtx[t[2]]);
            for (int k = 0; k < 3; ++k) m_vVtxFace[end[t[k]]++] = face;
        }
    }
    *filling = false;
    FreeVector(*tri);
    ReserveLarge(m_vEdge, 3 * nFace);

    // Edges are made directly in CmpEdge order: grouped by their smaller
    // vertex (visited through its face list), then ordered by the larger one
    // inside the group, ties kept in face order; each group is linked and
    // paired as PrepareEdge would do it. This spares a sort of all edges and
    // a search for each edge's face slot. The face lists lie in vertex
    // order, so the faces visited here are m_vVtxFace in order: the faces a
    // few steps ahead are fetched early.
    constexpr size_t kAhead = 16;
    SFace* const* const lists = m_vVtxFace.data();
    const size_t nList = m_vVtxFace.size();
    for (size_t v = 0; v < nVtx; ++v) {
        SVertex* lo = &m_vVtx[v];
        const size_t done = m_vEdge.size();
        for (SFace* const* it = lo->faces.begin(); it != lo->faces.end(); ++it) {
            const size_t ahead = static_cast<size_t>(it - lists) + kAhead;
            if (ahead < nList) __builtin_prefetch(lists[ahead]);
            SFace* face = *it;
            for (int k = 0; k < 3; ++k) {
                SVertex* a = face->pVtx[k];
                SVertex* b = face->pVtx[k == 2 ? 0 : k + 1];
                if ((a < b ? a : b) == lo) m_vEdge.push_back(SEdge{a, b, face, nullptr});
            }
        }
        const size_t n = m_vEdge.size() - done;
        if (n == 0) continue;
        SEdge* const first = m_vEdge.data() + done;
        SEdge* const out = first + n;
        // Most groups hold a handful of edges; a vertex of high valence (a
        // fan, a cone's apex) must not cost the square of its valence.
        if (n <= 32) {
            for (size_t i = 1; i < n; ++i) {
                const SEdge e = first[i];
                const SVertex* key = HiEnd(e);
                size_t j = i;
                for (; j > 0 && HiEnd(first[j - 1]) > key; --j) first[j] = first[j - 1];
                first[j] = e;
            }
        } else {
            // Sorting (larger end, place) keys and moving each edge once is
            // stable and cheaper than merging the records themselves.
            std::vector<std::uint64_t> key;
            ReserveLarge(key, n);
            for (size_t i = 0; i < n; ++i)
                key.push_back((static_cast<std::uint64_t>(HiEnd(first[i]) - m_vVtx.data()) << 32) | i);
            // Only the larger end's bytes: the places are in order already.
            RadixSort(key, 4,
                      [](std::uint64_t k, int d) { return static_cast<unsigned>(k >> (32 + 8 * d)) & 255u; });
            std::vector<SEdge> was;
            ReserveLarge(was, n);
            was.assign(first, out);
            for (size_t i = 0; i < n; ++i) first[i] = was[static_cast<std::uint32_t>(key[i])];
        }
        for (size_t i = 0; i < n; ++i) {
            SEdge& e = first[i];
            SFace* f = e.pFace;
            f->pEdge[f->pVtx[0] == e.pStart ? 0 : f->pVtx[1] == e.pStart ? 1 : 2] = &e;
            if (e.pAcross == nullptr && i + 1 < n && HiEnd(first[i + 1]) == HiEnd(e)) {
                e.pAcross = first[i + 1].pFace;
                first[i + 1].pAcross = f;
            }
        }
    }
}

bool CMesh<float>::SetMesh(const float* soup, int count, const SColor* colors)
{
    Clear();
    if (soup == nullptr || count < 9) return false;

    const size_t nTri = static_cast<size_t>(count / 9);
    bool filling = false;
    try {
        // corner[i]: the vertex of corner i; kNoVtx for the corners of a
        // triangle with a non-finite coordinate.
        std::vector<std::uint32_t> corner;
        ReserveLarge(corner, 3 * nTri);
        corner.assign(3 * nTri, kNoVtx);
        std::vector<SWeldKey> pos;
        {
            CWelder welder(3 * nTri);
            constexpr size_t kAhead = 8;
            for (size_t t = 0; t < nTri; ++t) {
                if (t + kAhead < nTri) {
                    const float* q = soup + 9 * (t + kAhead);
                    for (int k = 0; k < 3; ++k) __builtin_prefetch(welder.FirstSlot(q + 3 * k));
                }
                const float* p = soup + 9 * t;
                if (!AllFinite(p, 9)) continue;
                for (int k = 0; k < 3; ++k) corner[3 * t + k] = welder.Add(p + 3 * k);
            }
            pos = welder.Take();
        }
        if (pos.empty()) {
            Clear();
            return false;
        }
        // (z, y, x) order of the distinct positions, which never compare
        // equal, so the order is total and needs no tie rule.
        std::vector<SOrderKey> order;
        ReserveLarge(order, pos.size());
        order.resize(pos.size());
        for (size_t i = 0; i < pos.size(); ++i) order[i] = MakeOrderKey(pos[i]);
        RadixSort(order, 12, [](const SOrderKey& k, int d) {
            return static_cast<unsigned>(d < 4 ? k.x >> (8 * d) : k.zy >> (8 * (d - 4))) & 255u;
        });
        ReserveLarge(m_vVtx, pos.size());
        m_vVtx.resize(pos.size());
        for (size_t r = 0; r < order.size(); ++r) {
            const SWeldKey& k = pos[order[r].id];
            m_vVtx[r].pt = CPt3D<float>(k.x, k.y, k.z);
            pos[order[r].id].idx = static_cast<std::uint32_t>(r); // now the rank
        }
        FreeVector(order);
        for (std::uint32_t& c : corner)
            if (c != kNoVtx) c = pos[c].idx;
        FreeVector(pos);

        if (colors != nullptr) {
            struct SSum {
                std::uint64_t r = 0, g = 0, b = 0, n = 0;
            };
            std::vector<SSum> sum(m_vVtx.size());
            for (size_t i = 0; i < corner.size(); ++i) {
                if (corner[i] == kNoVtx) continue;
                SSum& s = sum[corner[i]];
                s.r += colors[i].r;
                s.g += colors[i].g;
                s.b += colors[i].b;
                ++s.n;
            }
            for (size_t v = 0; v < m_vVtx.size(); ++v) {
                const SSum& s = sum[v];
                m_vVtx[v].color = ColorFromSums(static_cast<double>(s.r), static_cast<double>(s.g),
                                                static_cast<double>(s.b), s.n);
            }
        }
        m_bColor = colors != nullptr;

        // The triangles that keep three distinct vertices, in soup order,
        // moved to the front of the corner table.
        size_t w = 0;
        for (size_t t = 0; t < nTri; ++t) {
            const std::uint32_t a = corner[3 * t], b = corner[3 * t + 1], c = corner[3 * t + 2];
            if (a == kNoVtx || a == b || b == c || c == a) continue;
            corner[w++] = a;
            corner[w++] = b;
            corner[w++] = c;
        }
        if (w == 0) {
            // Every triangle collapsed: no edge, no face, an empty mesh.
            Clear();
            return false;
        }
        corner.resize(w);
        LinkFaces(&corner, &filling);
    } catch (const std::bad_alloc&) {
        // Running out while filling the face lists empties the mesh quietly.
        if (!filling) std::cerr << "[CMesh::SetMesh] Insufficient memory.\n";
        Clear();
        return false;
    }

    m_bOutward = IsNormalOutward();
    CalcBoundingCube();
    return true;
}

bool CMesh<float>::SetMesh(const CPt3D<float>* points, int n, const CPt3D<int>* faces, int m)
{
    Clear();
    bool filling = false;
    try {
        if (points != nullptr && n > 0) {
            m_vVtx.resize(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) m_vVtx[i].pt = points[i];
        }
        std::vector<std::uint32_t> tri;
        if (faces != nullptr && m > 0 && !m_vVtx.empty()) {
            auto valid = [n](const CPt3D<int>& f) {
                return f.x >= 0 && f.x < n && f.y >= 0 && f.y < n && f.z >= 0 && f.z < n && f.x != f.y &&
                       f.y != f.z && f.z != f.x;
            };
            size_t nFace = 0;
            for (int j = 0; j < m; ++j)
                if (valid(faces[j])) ++nFace;
            tri.reserve(3 * nFace);
            for (int j = 0; j < m; ++j) {
                if (!valid(faces[j])) continue;
                tri.push_back(static_cast<std::uint32_t>(faces[j].x));
                tri.push_back(static_cast<std::uint32_t>(faces[j].y));
                tri.push_back(static_cast<std::uint32_t>(faces[j].z));
            }
        }
        if (tri.empty()) {
            Clear();
            return false;
        }
        LinkFaces(&tri, &filling);
    } catch (const std::bad_alloc&) {
        if (!filling) std::cerr << "[CMesh::SetMesh] Insufficient memory.\n";
        Clear();
        return false;
    }

    m_bColor = false;
    m_bOutward = IsNormalOutward();
    CalcBoundingCube();
    return true;
}

bool CMesh<float>::SetMesh(const CMesh& other)
{
    if (&other == this) return true;
    Clear();
    if (other.m_vVtx.empty()) return true;

    try {
        // Laid out as a build lays its records (large ones on huge pages):
        // a plain vector copy would leave every later pass over the copy
        // with many more page misses than over the original.
        auto copy = [](auto& to, const auto& from) {
            ReserveLarge(to, from.size());
            to.assign(from.begin(), from.end());
        };
        copy(m_vVtx, other.m_vVtx);
        copy(m_vEdge, other.m_vEdge);
        copy(m_vFace, other.m_vFace);
        copy(m_vVtxFace, other.m_vVtxFace);
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::SetMesh] Insufficient memory.\n";
        Clear();
        return false;
    }
    m_bColor = other.m_bColor;
    m_bOutward = other.m_bOutward;
    m_cube = other.m_cube;
    m_conn = other.m_conn;
    if (m_conn.spacing < 1) m_conn.spacing = 1;

    const SVertex* v0 = other.m_vVtx.data();
    const SEdge* e0 = other.m_vEdge.data();
    const SFace* f0 = other.m_vFace.data();
    auto mapV = [&](SVertex* p) { return p ? m_vVtx.data() + (p - v0) : nullptr; };
    auto mapE = [&](SEdge* p) { return p ? m_vEdge.data() + (p - e0) : nullptr; };
    auto mapF = [&](SFace* p) { return p ? m_vFace.data() + (p - f0) : nullptr; };
    SFace* const* l0 = other.m_vVtxFace.data();
    for (SVertex& v : m_vVtx)
        if (v.faces.m_first != nullptr) v.faces.m_first = m_vVtxFace.data() + (v.faces.m_first - l0);
    for (SFace*& f : m_vVtxFace) f = mapF(f);
    for (SEdge& e : m_vEdge) {
        e.pStart = mapV(e.pStart);
        e.pEnd = mapV(e.pEnd);
        e.pFace = mapF(e.pFace);
        e.pAcross = mapF(e.pAcross);
    }
    for (SFace& f : m_vFace) {
        for (int k = 0; k < 3; ++k) {
            f.pVtx[k] = mapV(f.pVtx[k]);
            f.pEdge[k] = mapE(f.pEdge[k]);
        }
    }
    return true;
}

// ---------------------------------------------------------------- construction steps

void CMesh<float>::PrepareVertex()
{
    const size_t n = m_vVtx.size();
    if (n < 2) return;
    try {
        // Records with a NaN coordinate cannot be ordered; they go last, in
        // their old order, each a vertex of its own.
        std::vector<SWeldKey> keys;
        std::vector<std::uint32_t> nanIdx;
        keys.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const CPt3D<float>& p = m_vVtx[i].pt;
            if (IsNaNPt(p))
                nanIdx.push_back(static_cast<std::uint32_t>(i));
            else
                keys.push_back({p.x, p.y, p.z, static_cast<std::uint32_t>(i)});
        }
        std::sort(keys.begin(), keys.end(),
                  [](const SWeldKey& a, const SWeldKey& b) { return WeldLess(a, b); });

        size_t nKeep = nanIdx.size();
        for (size_t i = 0; i < keys.size(); ++i)
            if (i == 0 || !SamePos(keys[i - 1], keys[i])) ++nKeep;

        std::vector<SVertex> kept;
        kept.reserve(nKeep);
        for (size_t s = 0; s < keys.size();) {
            size_t e = s + 1;
            while (e < keys.size() && SamePos(keys[s], keys[e])) ++e;
            kept.push_back(std::move(m_vVtx[keys[s].idx]));
            if (m_bColor && e - s > 1)
                kept.back().color = MeanColor(e - s, [&](size_t i) { return m_vVtx[keys[s + i].idx].color; });
            s = e;
        }
        for (std::uint32_t i : nanIdx) kept.push_back(std::move(m_vVtx[i]));
        m_vVtx.swap(kept);
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::PrepareVertex] Insufficient memory.\n";
        Clear();
    }
}

void CMesh<float>::FindFaceVtx(const float* soup, std::vector<SVertex*>* out, int first, int last)
{
    if (soup == nullptr || out == nullptr || first < 0 || last < first ||
        out->size() < static_cast<size_t>(last))
        return;
    SVertex* begin = m_vVtx.data();
    const size_t n = m_vVtx.size();
    for (int i = first; i < last; ++i) {
        const CPt3D<float> p(soup[3 * static_cast<size_t>(i)], soup[3 * static_cast<size_t>(i) + 1],
                             soup[3 * static_cast<size_t>(i) + 2]);
        size_t lo = 0, hi = n;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (begin[mid] < p)
                lo = mid + 1;
            else
                hi = mid;
        }
        (*out)[i] = lo < n ? begin + lo : nullptr;
    }
}

bool CMesh<float>::PrepareEdge()
{
    if (m_vEdge.empty()) {
        Clear();
        return false;
    }
    if (!std::is_sorted(m_vEdge.begin(), m_vEdge.end(), CmpEdge()))
        std::sort(m_vEdge.begin(), m_vEdge.end(), CmpEdge());
    const size_t n = m_vEdge.size();
    for (size_t i = 0; i < n; ++i) {
        SEdge& e = m_vEdge[i];
        SFace* f = e.pFace;
        if (f != nullptr) {
            for (int k = 0; k < 3; ++k) {
                if (f->pVtx[k] == e.pStart) {
                    f->pEdge[k] = &e;
                    break;
                }
            }
        }
        if (e.pAcross == nullptr && i + 1 < n) {
            SEdge& next = m_vEdge[i + 1];
            if (next == e) {
                e.pAcross = next.pFace;
                next.pAcross = e.pFace;
            }
        }
    }
    return true;
}

bool CMesh<float>::IsNormalOutward() const
{
    if (m_vVtx.size() < 4) return false;
    auto meanZ = [](const SVertex& v, float* mean) {
        if (v.faces.empty()) return false;
        float sum = 0.0f;
        for (const SFace* f : v.faces) {
            const CPt3D<float>& a = f->pVtx[0]->pt;
            const CPt3D<float> n = CrossProduct(f->pVtx[1]->pt - a, f->pVtx[2]->pt - a);
            const double len = n.Norm();
            if (len > 0.0) sum += static_cast<float>(n.z / len);
        }
        *mean = sum / static_cast<float>(v.faces.size());
        return true;
    };
    float lo = 0.0f, hi = 0.0f;
    if (!meanZ(m_vVtx.front(), &lo) || !meanZ(m_vVtx.back(), &hi)) return false;
    return lo < hi;
}

void CMesh<float>::CalcBoundingCube()
{
    if (m_vVtx.empty()) {
        m_cube = CCube<float>();
        return;
    }
    CPt3D<float> lo = m_vVtx[0].pt, hi = lo;
    for (const SVertex& v : m_vVtx) {
        lo.x = std::min(lo.x, v.pt.x);
        lo.y = std::min(lo.y, v.pt.y);
        lo.z = std::min(lo.z, v.pt.z);
        hi.x = std::max(hi.x, v.pt.x);
        hi.y = std::max(hi.y, v.pt.y);
        hi.z = std::max(hi.z, v.pt.z);
    }
    m_cube = CCube<float>(lo, hi);
}

// ---------------------------------------------------------------- queries

int CMesh<float>::GetCoord(std::vector<float>* soup, std::vector<SColor>* colors) const
{
    if (soup) soup->clear();
    if (colors) colors->clear();
    if (soup == nullptr || m_vFace.empty()) return 0;
    if (!SizeOutput(*soup, 9 * m_vFace.size(), "CMesh::GetCoord")) return 0;
    float* out = soup->data();
    for (const SFace& f : m_vFace) {
        for (int k = 0; k < 3; ++k) {
            *out++ = f.pVtx[k]->pt.x;
            *out++ = f.pVtx[k]->pt.y;
            *out++ = f.pVtx[k]->pt.z;
        }
    }
    if (colors != nullptr && m_bColor) {
        if (!SizeOutput(*colors, 3 * m_vFace.size(), "CMesh::GetCoord")) return 0;
        SColor* c = colors->data();
        for (const SFace& f : m_vFace)
            for (int k = 0; k < 3; ++k) *c++ = f.pVtx[k]->color;
    }
    return static_cast<int>(soup->size());
}

int CMesh<float>::GetVtx(std::vector<CPt3D<float>>* out) const
{
    if (out == nullptr) return 0;
    out->clear();
    if (!SizeOutput(*out, m_vVtx.size(), "CMesh::GetVtx")) return 0;
    for (size_t i = 0; i < m_vVtx.size(); ++i) (*out)[i] = m_vVtx[i].pt;
    return VertexCount();
}

int CMesh<float>::GetVtxColor(std::vector<SColor>* out) const
{
    if (out == nullptr) return 0;
    out->clear();
    if (!SizeOutput(*out, m_vVtx.size(), "CMesh::GetVtxColor")) return 0;
    for (size_t i = 0; i < m_vVtx.size(); ++i) (*out)[i] = m_vVtx[i].color;
    return VertexCount();
}

int CMesh<float>::GetTriVtx(std::vector<CPt3D<float>>* out) const
{
    if (out == nullptr) return 0;
    out->clear();
    if (!SizeOutput(*out, 3 * m_vFace.size(), "CMesh::GetTriVtx")) return 0;
    CPt3D<float>* p = out->data();
    for (const SFace& f : m_vFace)
        for (int k = 0; k < 3; ++k) *p++ = f.pVtx[k]->pt;
    return static_cast<int>(out->size());
}

int CMesh<float>::GetTriIdx(std::vector<int>* out) const
{
    if (out == nullptr) return 0;
    out->clear();
    if (m_vVtx.empty()) return 0;
    if (!SizeOutput(*out, 3 * m_vFace.size(), "CMesh::GetTriIdx")) return 0;
    const SVertex* base = m_vVtx.data();
    int* p = out->data();
    for (const SFace& f : m_vFace)
        for (int k = 0; k < 3; ++k) *p++ = static_cast<int>(f.pVtx[k] - base);
    return static_cast<int>(out->size());
}

double CMesh<float>::Area() const
{
    double sum = 0.0;
    for (const SFace& f : m_vFace) sum += 0.5 * Area2(f.pVtx[0]->pt, f.pVtx[1]->pt, f.pVtx[2]->pt);
    return sum;
}

double CMesh<float>::Volume() const
{
    if (m_vFace.empty()) return 0.0;
    const CPt3D<float> m = m_cube.Center();
    double sum = 0.0;
    for (const SFace& f : m_vFace) sum += VOQ::Volume(f.pVtx[0]->pt, f.pVtx[1]->pt, f.pVtx[2]->pt, m);
    return std::fabs(sum);
}

// ---------------------------------------------------------------- edits

void CMesh<float>::SetVtx(const CPt3D<float>* points, int n)
{
    if (points == nullptr || n < VertexCount()) return;
    for (size_t i = 0; i < m_vVtx.size(); ++i) m_vVtx[i].pt = points[i];
    CalcBoundingCube();
}

void CMesh<float>::SetVtxColor(const SColor* colors, int n)
{
    if (colors == nullptr || n < VertexCount()) return;
    for (size_t i = 0; i < m_vVtx.size(); ++i) m_vVtx[i].color = colors[i];
    m_bColor = true;
}

void CMesh<float>::Offset(const CPt3D<float>& d)
{
    for (SVertex& v : m_vVtx) v.pt += d;
    m_cube.Offset(d);
}

void CMesh<float>::Rescale(double sx, double sy, double sz, const CPt3D<float>& c)
{
    for (SVertex& v : m_vVtx) {
        v.pt.x = static_cast<float>(c.x + static_cast<double>(v.pt.x - c.x) * sx);
        v.pt.y = static_cast<float>(c.y + static_cast<double>(v.pt.y - c.y) * sy);
        v.pt.z = static_cast<float>(c.z + static_cast<double>(v.pt.z - c.z) * sz);
    }
    m_cube.Rescale(sx, sy, sz, c);
}

void CMesh<float>::Reverse()
{
    m_bOutward = !m_bOutward;
    for (SFace& f : m_vFace) {
        std::swap(f.pVtx[0], f.pVtx[1]);
        std::swap(f.pEdge[1], f.pEdge[2]);
        for (int k = 0; k < 3; ++k)
            if (f.pEdge[k] != nullptr) std::swap(f.pEdge[k]->pStart, f.pEdge[k]->pEnd);
    }
}

void CMesh<float>::Rotate(const double* m, const CPt3D<float>& c)
{
    if (m == nullptr) return;
    for (SVertex& v : m_vVtx) v.pt.Rotate(m, c);
    CalcBoundingCube();
}

void CMesh<float>::Rotate(double a, double b, double c)
{
    double m[9];
    RotationMat<double>(a, b, c, m);
    Rotate(m, m_cube.Center());
}

} // namespace VOQ
