#include "voq/mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>
#include <utility>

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
    const double dn = static_cast<double>(n);
    return SColor(static_cast<unsigned char>(r / dn + 0.5), static_cast<unsigned char>(g / dn + 0.5),
                  static_cast<unsigned char>(b / dn + 0.5));
}

template <class V> void FreeVector(V& v) { V().swap(v); }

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

void CMesh<float>::LinkFaces(const std::vector<std::uint32_t>& tri, bool* sized)
{
    const size_t nFace = tri.size() / 3;
    const size_t nVtx = m_vVtx.size();
    m_vFace.reserve(nFace);
    m_vEdge.reserve(3 * nFace);
    *sized = true;

    {
        // Exact reservations: one allocation per vertex, no slack.
        std::vector<std::uint32_t> degree;
        degree.resize(nVtx);
        for (std::uint32_t v : tri) ++degree[v];
        for (size_t v = 0; v < nVtx; ++v)
            if (degree[v] > 0) m_vVtx[v].faces.reserve(degree[v]);
    }
    for (size_t f = 0; f < nFace; ++f) {
        const std::uint32_t* t = &tri[3 * f];
        m_vFace.emplace_back();
        SFace* face = &m_vFace.back();
        face->SetVtx(&m_vVtx[t[0]], &m_vVtx[t[1]], &m_vVtx[t[2]]);
        for (int k = 0; k < 3; ++k) m_vVtx[t[k]].faces.push_back(face);
    }

    // Edges are made directly in CmpEdge order: grouped by their smaller
    // vertex (visited through its face list), then ordered by the larger one
    // inside the small group. This spares PrepareEdge a full sort.
    for (size_t v = 0; v < nVtx; ++v) {
        SVertex* lo = &m_vVtx[v];
        const size_t first = m_vEdge.size();
        for (SFace* face : lo->faces) {
            for (int k = 0; k < 3; ++k) {
                SVertex* a = face->pVtx[k];
                SVertex* b = face->pVtx[(k + 1) % 3];
                if (std::min(a, b) != lo) continue;
                m_vEdge.emplace_back();
                m_vEdge.back().Set(a, b, face);
            }
        }
        SEdge* begin = m_vEdge.data() + first;
        SEdge* end = m_vEdge.data() + m_vEdge.size();
        for (SEdge* i = begin + 1; i < end; ++i) {
            const SEdge e = *i;
            const SVertex* key = std::max(e.pStart, e.pEnd);
            SEdge* j = i;
            for (; j > begin && std::max((j - 1)->pStart, (j - 1)->pEnd) > key; --j) *j = *(j - 1);
            *j = e;
        }
    }
}

bool CMesh<float>::SetMesh(const float* soup, int count, const SColor* colors)
{
    Clear();
    if (soup == nullptr || count < 9) return false;

    const size_t nTri = static_cast<size_t>(count / 9);
    bool sized = false;
    try {
        // Weld by sorting compact keys rather than whole vertex records: the
        // order and the survivors are the same, at a fraction of the memory.
        std::vector<SWeldKey> keys;
        keys.reserve(3 * nTri);
        for (size_t t = 0; t < nTri; ++t) {
            const float* p = soup + 9 * t;
            if (!AllFinite(p, 9)) continue;
            for (int k = 0; k < 3; ++k)
                keys.push_back({p[3 * k], p[3 * k + 1], p[3 * k + 2], static_cast<std::uint32_t>(3 * t + k)});
        }
        if (keys.empty()) {
            Clear();
            return false;
        }
        std::sort(keys.begin(), keys.end(),
                  [](const SWeldKey& a, const SWeldKey& b) { return WeldLess(a, b); });

        size_t nVtx = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            if (i == 0 || !SamePos(keys[i - 1], keys[i])) ++nVtx;
        m_vVtx.resize(nVtx);

        std::vector<std::uint32_t> cornerVtx(3 * nTri, kNoVtx);
        std::uint32_t v = 0;
        for (size_t s = 0; s < keys.size(); ++v) {
            size_t e = s + 1;
            while (e < keys.size() && SamePos(keys[s], keys[e])) ++e;
            SVertex& vtx = m_vVtx[v];
            vtx.pt = CPt3D<float>(keys[s].x, keys[s].y, keys[s].z);
            if (colors != nullptr) {
                vtx.color = (e - s == 1)
                                ? colors[keys[s].idx]
                                : MeanColor(e - s, [&](size_t i) { return colors[keys[s + i].idx]; });
            }
            for (size_t i = s; i < e; ++i) cornerVtx[keys[i].idx] = v;
            s = e;
        }
        FreeVector(keys);
        m_bColor = colors != nullptr;

        std::vector<std::uint32_t> tri;
        {
            size_t nFace = 0;
            for (size_t t = 0; t < nTri; ++t) {
                const std::uint32_t a = cornerVtx[3 * t], b = cornerVtx[3 * t + 1], c = cornerVtx[3 * t + 2];
                if (a != kNoVtx && a != b && b != c && c != a) ++nFace;
            }
            tri.reserve(3 * nFace);
            for (size_t t = 0; t < nTri; ++t) {
                const std::uint32_t a = cornerVtx[3 * t], b = cornerVtx[3 * t + 1], c = cornerVtx[3 * t + 2];
                if (a == kNoVtx || a == b || b == c || c == a) continue;
                tri.push_back(a);
                tri.push_back(b);
                tri.push_back(c);
            }
        }
        FreeVector(cornerVtx);
        LinkFaces(tri, &sized);
    } catch (const std::bad_alloc&) {
        // Running out while filling the face lists empties the mesh quietly.
        if (!sized) std::cerr << "[CMesh::SetMesh] Insufficient memory.\n";
        Clear();
        return false;
    }

    if (!PrepareEdge()) return false;
    m_bOutward = IsNormalOutward();
    CalcBoundingCube();
    return true;
}

bool CMesh<float>::SetMesh(const CPt3D<float>* points, int n, const CPt3D<int>* faces, int m)
{
    Clear();
    bool sized = false;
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
        LinkFaces(tri, &sized);
    } catch (const std::bad_alloc&) {
        if (!sized) std::cerr << "[CMesh::SetMesh] Insufficient memory.\n";
        Clear();
        return false;
    }

    if (!PrepareEdge()) return false;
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
        m_vVtx = other.m_vVtx;
        m_vEdge = other.m_vEdge;
        m_vFace = other.m_vFace;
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
    for (SVertex& v : m_vVtx)
        for (SFace*& f : v.faces) f = mapF(f);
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
