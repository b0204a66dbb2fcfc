#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

namespace {

// The corner whose side differs from both others (and is not the cut);
// -1 when there is none.
int LoneVertex(const char* s)
{
    for (int k = 0; k < 3; ++k) {
        const char a = s[k], b = s[(k + 1) % 3], c = s[(k + 2) % 3];
        if (a != 0 && a != b && a != c) return k;
    }
    return -1;
}

void AppendTri(std::vector<float>* soup, const CPt3D<float>& a, const CPt3D<float>& b, const CPt3D<float>& c)
{
    soup->insert(soup->end(), {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
}

CPt3D<float> UnitCross(const CPt3D<float>& u, const CPt3D<float>& v)
{
    CPt3D<float> n = CrossProduct(u, v);
    return n.Normalize();
}

double Eps(const CCube<float>& c)
{
    const float ext = std::max(std::max(c.right - c.left, c.bottom - c.top), c.back - c.front);
    return 1e-6 * static_cast<double>(ext);
}

// Squared distance of the corner at cand[i] to p as the corner snapping
// compares it: float differences and squares, summed in double.
double CornerDist2(const std::vector<float>& cand, std::size_t i, const CPt3D<float>& p)
{
    const float dx = cand[i] - p.x, dy = cand[i + 1] - p.y, dz = cand[i + 2] - p.z;
    return static_cast<double>(dx * dx) + static_cast<double>(dy * dy) + static_cast<double>(dz * dz);
}

// The float offset of the corner of cand nearest to p (the later one at equal
// distance), by a scan of every corner; -1 when cand holds none.
std::ptrdiff_t NearestCorner(const std::vector<float>& cand, const CPt3D<float>& p)
{
    double best = -1;
    std::ptrdiff_t at = -1;
    for (std::size_t i = 0; i + 3 <= cand.size(); i += 3) {
        const double d = CornerDist2(cand, i, p);
        // A first distance that is not a number stays the best, as it always has.
        if (best < 0 || d <= best) {
            best = d;
            at = static_cast<std::ptrdiff_t>(i);
        }
    }
    return at;
}

bool Finite(const CPt3D<float>& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The corners of a soup sorted into cubic cells, so that the corners that may
// lie within eps of a point are found without looking at the others. Only
// corners whose float difference to the point is at most r (a little more
// than eps) on every axis are compared: one beyond it on some axis is
// farther than eps, so it can be the nearest only when every corner within
// reach is farther than eps too, and then no corner is taken either way.
struct SCornerGrid {
    struct SEntry {
        long long x, y, z; // cell
        std::ptrdiff_t at; // float offset in the soup
    };
    bool built = false, usable = false;
    double r = 0, cell = 0;
    std::vector<SEntry> entries; // by cell

    static long long CellOf(double v, double cell)
    {
        // Monotone, and held in range: far corners may share a cell, never
        // leave the range a point searches.
        const double c = std::floor(v / cell);
        constexpr double kLimit = 4.0e18;
        return c < -kLimit ? static_cast<long long>(-kLimit)
                           : (c > kLimit ? static_cast<long long>(kLimit) : static_cast<long long>(c));
    }
    static bool CellLess(const SEntry& a, const SEntry& b)
    {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.z < b.z;
    }

    void Build(const std::vector<float>& cand, double eps)
    {
        built = true;
        // Outside these bounds the float squares of the comparison could
        // underflow or overflow near the radius; the plain scan decides.
        if (!(eps >= 1e-18 && eps <= 1e18)) return;
        for (const float v : cand)
            if (!std::isfinite(v)) return;
        r = eps * (1 + 1e-4);
        // A point's reach, 2r either way, spans at most two cells an axis.
        cell = 4 * r;
        entries.reserve(cand.size() / 3);
        for (std::size_t i = 0; i + 3 <= cand.size(); i += 3)
            entries.push_back({CellOf(cand[i], cell), CellOf(cand[i + 1], cell), CellOf(cand[i + 2], cell),
                               static_cast<std::ptrdiff_t>(i)});
        // Equal corners side by side, the later after the earlier: of them
        // only the last can win, and a vertex's corners repeat once for every
        // face around it.
        std::sort(entries.begin(), entries.end(), [&cand](const SEntry& a, const SEntry& b) {
            if (CellLess(a, b)) return true;
            if (CellLess(b, a)) return false;
            const int c = std::memcmp(&cand[static_cast<std::size_t>(a.at)],
                                      &cand[static_cast<std::size_t>(b.at)], 3 * sizeof(float));
            return c != 0 ? c < 0 : a.at < b.at;
        });
        std::size_t keep = 0;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            if (k + 1 < entries.size() &&
                std::memcmp(&cand[static_cast<std::size_t>(entries[k].at)],
                            &cand[static_cast<std::size_t>(entries[k + 1].at)], 3 * sizeof(float)) == 0)
                continue;
            entries[keep++] = entries[k];
        }
        entries.resize(keep);
        usable = true;
    }

    // As NearestCorner among the corners whose float difference to p is at
    // most r on every axis; -1 when there is none.
    std::ptrdiff_t Nearest(const std::vector<float>& cand, const CPt3D<float>& p) const
    {
        // Every such corner lies within 2r of p, or is p itself where r is
        // below the spacing of doubles there.
        const float pc[3] = {p.x, p.y, p.z};
        long long lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = CellOf(static_cast<double>(pc[k]) - 2 * r, cell);
            hi[k] = CellOf(static_cast<double>(pc[k]) + 2 * r, cell);
        }
        double best = -1;
        std::ptrdiff_t at = -1;
        for (long long x = lo[0]; x <= hi[0]; ++x)
            for (long long y = lo[1]; y <= hi[1]; ++y)
                for (long long z = lo[2]; z <= hi[2]; ++z) {
                    const SEntry key{x, y, z, 0};
                    auto it = std::lower_bound(entries.begin(), entries.end(), key, CellLess);
                    for (; it != entries.end() && !CellLess(key, *it); ++it) {
                        const std::size_t i = static_cast<std::size_t>(it->at);
                        bool inside = true;
                        for (int k = 0; k < 3; ++k) {
                            const float dk = cand[i + static_cast<std::size_t>(k)] - pc[k];
                            inside = inside && std::fabs(static_cast<double>(dk)) <= r;
                        }
                        if (!inside) continue;
                        const double d = CornerDist2(cand, i, p);
                        if (best < 0 || d < best || (d == best && it->at > at)) {
                            best = d;
                            at = it->at;
                        }
                    }
                }
        return at;
    }
};

// Which edge of face rec.z the start of segment rec.x of its loop lies on,
// read from the face that the neighbouring segment crosses (the two faces
// share the edge that holds the common end): -1 the edge from corner a to
// o1, +1 the edge from a to o2, 0 when the face lists do not tell.
int EndOnEdge(const std::vector<CMesh<float>::SFace>& all, const CPt3D<int>& rec,
              const std::vector<std::vector<int>>* faces, const std::vector<CPt3D<float>>& loop, int a,
              int o1, int o2)
{
    if (faces == nullptr || rec.y < 0 || static_cast<std::size_t>(rec.y) >= faces->size()) return 0;
    const std::vector<int>& fl = (*faces)[static_cast<std::size_t>(rec.y)];
    const std::size_t k = static_cast<std::size_t>(rec.x);
    if (k >= fl.size() || fl[k] != rec.z) return 0;
    const bool closed = loop.size() >= 2 && loop.front() == loop.back();
    const CMesh<float>::SFace& face = all[static_cast<std::size_t>(rec.z)];
    // The corner besides a that face g shares with this face: o1, o2 or -1.
    auto shared = [&](int g) {
        if (g < 0 || g == rec.z || static_cast<std::size_t>(g) >= all.size()) return -1;
        const CMesh<float>::SFace& other = all[static_cast<std::size_t>(g)];
        auto has = [&other](const CMesh<float>::SVertex* v) {
            return other.pVtx[0] == v || other.pVtx[1] == v || other.pVtx[2] == v;
        };
        if (!has(face.pVtx[a])) return -1;
        const bool h1 = has(face.pVtx[o1]), h2 = has(face.pVtx[o2]);
        return h1 == h2 ? -1 : (h1 ? o1 : o2);
    };
    const int before = k >= 1 ? fl[k - 1] : (closed && !fl.empty() ? fl.back() : -1);
    const int c = shared(before);
    if (c >= 0) return c == o1 ? -1 : 1;
    const int after = k + 1 < fl.size() ? fl[k + 1] : (closed && !fl.empty() ? fl.front() : -1);
    const int d = shared(after);
    if (d >= 0) return d == o2 ? -1 : 1;
    return 0;
}

// The split of one crossed face. With the loops' face lists, the edge that a
// segment end lies on is read from the face it shares with the neighbouring
// segment, so a segment within rounding of a corner is still placed the
// right way round; without them the winding alone decides.
void SplitCrossedFace(const std::vector<CMesh<float>::SFace>& meshFaces,
                      const std::vector<std::vector<CPt3D<float>>>& loops, const CPt3D<int>& rec,
                      const char* s, std::vector<float>* upper, std::vector<float>* lower,
                      const std::vector<std::vector<int>>* faces)
{
    using SFace = CMesh<float>::SFace;
    const int a = LoneVertex(s);
    if (a < 0) return;
    if (rec.z < 0 || static_cast<std::size_t>(rec.z) >= meshFaces.size()) return;
    const SFace& face = meshFaces[static_cast<std::size_t>(rec.z)];
    const CPt3D<float> P[3] = {face.pVtx[0]->pt, face.pVtx[1]->pt, face.pVtx[2]->pt};
    auto soupOf = [&](int k) { return s[k] > 0 ? upper : lower; };
    const int o1 = (a + 1) % 3, o2 = (a + 2) % 3;
    if (s[o1] == 0 && s[o2] == 0) {
        AppendTri(soupOf(a), P[0], P[1], P[2]);
        return;
    }
    if (rec.y < 0 || static_cast<std::size_t>(rec.y) >= loops.size()) return;
    const std::vector<CPt3D<float>>& loop = loops[static_cast<std::size_t>(rec.y)];
    if (rec.x < 0 || static_cast<std::size_t>(rec.x) + 1 >= loop.size()) return;
    const CPt3D<float> nf = UnitCross(P[1] - P[0], P[2] - P[0]);
    CPt3D<float> A = loop[static_cast<std::size_t>(rec.x)], B = loop[static_cast<std::size_t>(rec.x) + 1];
    if (s[o1] != 0 && s[o2] != 0) {
        // A must lie on the edge from the lone corner to o1. When the
        // segment hugs the lone corner its winding says nothing reliable, so
        // the edge is read from the neighbouring segments' faces first.
        const int side = EndOnEdge(meshFaces, rec, faces, loop, a, o1, o2);
        if (side > 0 || (side == 0 && DotProduct(nf, UnitCross(B - A, P[a] - A)) < 0)) std::swap(A, B);
        AppendTri(soupOf(a), A, B, P[a]);
        AppendTri(soupOf(o1), B, A, P[o1]);
        AppendTri(soupOf(o2), B, P[o1], P[o2]);
        return;
    }
    const int c1 = s[o1] == 0 ? o2 : a;
    const int c2 = s[o1] == 0 ? a : o1;
    // B is the corner on the cut; the winding test is the fall-back for an
    // end that is not exactly that corner.
    const CPt3D<float>& Z = P[s[o1] == 0 ? o1 : o2];
    if (A == Z && B != Z)
        std::swap(A, B);
    else if (!(B == Z && A != Z) && DotProduct(nf, UnitCross(B - A, P[c1] - A)) < 0)
        std::swap(A, B);
    AppendTri(soupOf(c1), A, B, P[c1]);
    AppendTri(soupOf(c2), B, A, P[c2]);
}

// The edge of face f (k: from corner k to corner k + 1) that face g shares
// with it; -1 when g is not a neighbour across one edge.
int SharedEdge(const std::vector<CMesh<float>::SFace>& all, int f, int g)
{
    if (g < 0 || g == f || static_cast<std::size_t>(g) >= all.size()) return -1;
    const CMesh<float>::SFace &F = all[static_cast<std::size_t>(f)], &G = all[static_cast<std::size_t>(g)];
    auto has = [&G](const CMesh<float>::SVertex* v) {
        return G.pVtx[0] == v || G.pVtx[1] == v || G.pVtx[2] == v;
    };
    int found = -1;
    for (int k = 0; k < 3; ++k)
        if (has(F.pVtx[k]) && has(F.pVtx[(k + 1) % 3])) {
            if (found >= 0) return -1;
            found = k;
        }
    return found;
}

// Squared distance from x to the segment from u to v, in double.
double SegDist2(const CPt3D<float>& x, const CPt3D<float>& u, const CPt3D<float>& v)
{
    const double d[3] = {static_cast<double>(v.x) - u.x, static_cast<double>(v.y) - u.y,
                         static_cast<double>(v.z) - u.z};
    const double w[3] = {static_cast<double>(x.x) - u.x, static_cast<double>(x.y) - u.y,
                         static_cast<double>(x.z) - u.z};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double t = dd > 0 ? (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd : 0;
    t = std::max(0.0, std::min(1.0, t));
    const double r[3] = {w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]};
    return r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
}

// The edge of the face that path point x lies on: the one the path's
// neighbouring face shares with it, else the nearest one.
int EdgeOfPoint(const std::vector<CMesh<float>::SFace>& all, int f, int neighbour, const CPt3D<float>* P,
                const CPt3D<float>& x)
{
    const int e = SharedEdge(all, f, neighbour);
    if (e >= 0) return e;
    int best = -1;
    double bd = 0;
    for (int k = 0; k < 3; ++k) {
        const double d = SegDist2(x, P[k], P[(k + 1) % 3]);
        if (best < 0 || d < bd) {
            best = k;
            bd = d;
        }
    }
    return best;
}

// Whether two records name the same segment (the same two points).
bool SameSegment(const std::vector<std::vector<CPt3D<float>>>& loops, const CPt3D<int>& r,
                 const CPt3D<int>& q)
{
    auto ends = [&loops](const CPt3D<int>& x, CPt3D<float>* a, CPt3D<float>* b) {
        if (x.y < 0 || static_cast<std::size_t>(x.y) >= loops.size()) return false;
        const std::vector<CPt3D<float>>& l = loops[static_cast<std::size_t>(x.y)];
        if (x.x < 0 || static_cast<std::size_t>(x.x) + 1 >= l.size()) return false;
        *a = l[static_cast<std::size_t>(x.x)];
        *b = l[static_cast<std::size_t>(x.x) + 1];
        return true;
    };
    CPt3D<float> a, b, c, d;
    if (!ends(r, &a, &b) || !ends(q, &c, &d)) return false;
    return (a == c && b == d) || (a == d && b == c);
}

// The split of a face that a cut path crosses once. The sides come from the
// segment itself: the edges its ends lie on (read from the path's
// neighbouring faces) name the corner it cuts off, and a corner on the cut
// (flag 0) takes the side the segment puts it on. False when the flags of
// the corners contradict the segment (a corner on the wrong side, or no
// corner off the cut to tell a side), so that nothing is dropped: the caller
// then gives up the path.
bool SplitPathFace(const std::vector<CMesh<float>::SFace>& all,
                   const std::vector<std::vector<CPt3D<float>>>& loops,
                   const std::vector<std::vector<int>>& faces, const CPt3D<int>& rec, const char* s,
                   std::vector<float>* upper, std::vector<float>* lower)
{
    if (rec.y < 0 || static_cast<std::size_t>(rec.y) >= loops.size() ||
        static_cast<std::size_t>(rec.y) >= faces.size())
        return false;
    const std::vector<CPt3D<float>>& loop = loops[static_cast<std::size_t>(rec.y)];
    const std::vector<int>& fl = faces[static_cast<std::size_t>(rec.y)];
    const std::size_t k = static_cast<std::size_t>(rec.x);
    if (rec.x < 0 || k + 1 >= loop.size() || k >= fl.size() || rec.z < 0 ||
        static_cast<std::size_t>(rec.z) >= all.size())
        return false;
    const CMesh<float>::SFace& face = all[static_cast<std::size_t>(rec.z)];
    const CPt3D<float> P[3] = {face.pVtx[0]->pt, face.pVtx[1]->pt, face.pVtx[2]->pt};
    auto soupOf = [&](int side) { return side > 0 ? upper : lower; };
    // The side of a corner whose flag may be 0, given the side of the others.
    auto sideOf = [](char own, int others) { return own != 0 ? static_cast<int>(own) : -others; };
    // The common side of two corners on one side of the segment (0: none).
    auto together = [](char u, char v) { return u != 0 && v != 0 && u != v ? 2 : (u != 0 ? u : v); };

    CPt3D<float> A = loop[k], B = loop[k + 1];
    if (A == B) return false;
    int cA = -1, cB = -1;
    for (int c = 0; c < 3; ++c) {
        if (P[c] == A) cA = c;
        if (P[c] == B) cB = c;
    }
    if (cA >= 0 && cB >= 0) {
        // Along an edge: the face lies on the side of its third corner.
        const int t = 3 - cA - cB;
        if (s[t] == 0) return false;
        AppendTri(soupOf(s[t]), P[0], P[1], P[2]);
        return true;
    }
    const bool closed = loop.size() >= 2 && loop.front() == loop.back();
    const int before = k >= 1 ? fl[k - 1] : (closed ? fl.back() : -1);
    const int after = k + 1 < fl.size() ? fl[k + 1] : (closed ? fl.front() : -1);
    if (cA >= 0 || cB >= 0) {
        // From corner z to the edge across it: two triangles, one a side.
        const int z = cA >= 0 ? cA : cB;
        const CPt3D<float> X = cA >= 0 ? B : A;
        const int c1 = (z + 1) % 3, c2 = (z + 2) % 3;
        if (EdgeOfPoint(all, rec.z, cA >= 0 ? after : before, P, X) != c1) return false;
        if (s[c1] == 0 && s[c2] == 0) return false;
        if (s[c1] != 0 && s[c1] == s[c2]) return false;
        const int side1 = sideOf(s[c1], s[c2]);
        AppendTri(soupOf(side1), P[z], P[c1], X);
        AppendTri(soupOf(-side1), P[z], X, P[c2]);
        return true;
    }
    const int eA = EdgeOfPoint(all, rec.z, before, P, A);
    const int eB = EdgeOfPoint(all, rec.z, after, P, B);
    if (eA == eB) return false;
    // Edges e and e + 1 meet at corner e + 1.
    const int a = (eA + 1) % 3 == eB ? eB : eA;
    const int o1 = (a + 1) % 3, o2 = (a + 2) % 3;
    // A on the edge from a to o1, B on the edge from o2 to a.
    if (eA != a) std::swap(A, B);
    const int rest = together(s[o1], s[o2]);
    if (rest == 2 || (rest == 0 && s[a] == 0) || (rest != 0 && s[a] == rest)) return false;
    const int lone = sideOf(s[a], rest);
    AppendTri(soupOf(lone), A, B, P[a]);
    AppendTri(soupOf(-lone), B, A, P[o1]);
    AppendTri(soupOf(-lone), B, P[o1], P[o2]);
    return true;
}

} // namespace

int CMesh<float>::SEdge::IntsecPl(const CPt3D<float>& normal, const CPt3D<float>& point,
                                  CPt3D<float>* out) const
{
    return IntsecSegPl<float>(CLine3D<float>(pStart->pt, pEnd->pt), normal, point, out);
}

double CMesh<float>::SEdge::GetQualAt(const std::vector<SVertex>& vertices,
                                      const std::vector<double>& quality, const CPt3D<float>& p) const
{
    const std::size_t s = static_cast<std::size_t>(pStart - vertices.data());
    const std::size_t e = static_cast<std::size_t>(pEnd - vertices.data());
    const double ds = Distance(p, pStart->pt), de = Distance(p, pEnd->pt);
    if (ds + de == 0) return quality[s];
    return (quality[s] * de + quality[e] * ds) / (ds + de);
}

bool CMesh<float>::SplitFace(const std::vector<char>& signs,
                             const std::vector<std::vector<CPt3D<float>>>& loops,
                             const std::vector<std::vector<int>>& faces, std::vector<float>* upper,
                             std::vector<float>* lower, std::vector<int>* degenerate) const
{
    upper->clear();
    lower->clear();
    if (degenerate) degenerate->clear();

    // (position, loop, face) compared by face, then loop, then position.
    std::vector<CPt3D<int>> recs;
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (std::size_t k = 0; k < faces[i].size(); ++k)
            recs.emplace_back(static_cast<int>(k), static_cast<int>(i), faces[i][k]);
    std::sort(recs.begin(), recs.end(), [](const CPt3D<int>& a, const CPt3D<int>& b) {
        if (a.z != b.z) return a.z < b.z;
        if (a.y != b.y) return a.y < b.y;
        return a.x < b.x;
    });

    const double eps = Eps(m_cube);
    const SVertex* base = m_vVtx.data();
    for (std::size_t fi = m_vFace.size(); fi-- > 0;) {
        const int f = static_cast<int>(fi);
        const SFace& face = m_vFace[fi];
        const char s[3] = {signs[static_cast<std::size_t>(face.pVtx[0] - base)],
                           signs[static_cast<std::size_t>(face.pVtx[1] - base)],
                           signs[static_cast<std::size_t>(face.pVtx[2] - base)]};
        // Records of faces that do not exist could never be taken and would
        // block every face below them.
        while (!recs.empty() && recs.back().z > f) recs.pop_back();
        if (!recs.empty() && recs.back().z == f) {
            // A face named by several records is split once, by its last
            // record; every record of it is dropped so none blocks later faces.
            const CPt3D<int> rec = recs.back();
            bool twice = false;
            for (; !recs.empty() && recs.back().z == f; recs.pop_back())
                twice = twice || !SameSegment(loops, rec, recs.back());
            if (degenerate != nullptr) {
                SplitCrossedFace(m_vFace, loops, rec, s, upper, lower, &faces);
            } else if (twice || !SplitPathFace(m_vFace, loops, faces, rec, s, upper, lower)) {
                // A path that crosses a face along two different segments,
                // or whose sides contradict it, cannot be followed.
                return false;
            }
        } else if (s[0] * s[1] < 0 || s[1] * s[2] < 0 || s[0] * s[2] < 0) {
            if (degenerate == nullptr) return false;
            const CPt3D<float>& p0 = face.pVtx[0]->pt;
            const CPt3D<float> nf = CrossProduct(face.pVtx[1]->pt - p0, face.pVtx[2]->pt - p0);
            if (nf.Norm() >= eps) degenerate->push_back(f);
        } else {
            AppendTri(s[0] + s[1] + s[2] > 0 ? upper : lower, face.pVtx[0]->pt, face.pVtx[1]->pt,
                      face.pVtx[2]->pt);
        }
    }
    return true;
}

void CMesh<float>::SplitTri(const std::vector<std::vector<CPt3D<float>>>& loops, const CPt3D<int>& rec,
                            const char* s, std::vector<float>* upper, std::vector<float>* lower) const
{
    SplitCrossedFace(m_vFace, loops, rec, s, upper, lower, nullptr);
}

void CMesh<float>::DegenerateFace(const std::vector<char>& signs, const std::vector<int>& list,
                                  std::vector<float>* upper, std::vector<float>* lower) const
{
    const std::vector<float> upCopy(*upper), lowCopy(*lower);
    const double eps = Eps(m_cube);
    // Built when a face first asks for that side.
    SCornerGrid upGrid, lowGrid;
    const SVertex* base = m_vVtx.data();
    for (const int f : list) {
        if (f < 0 || static_cast<std::size_t>(f) >= m_vFace.size()) continue;
        const SFace& face = m_vFace[static_cast<std::size_t>(f)];
        const char s[3] = {signs[static_cast<std::size_t>(face.pVtx[0] - base)],
                           signs[static_cast<std::size_t>(face.pVtx[1] - base)],
                           signs[static_cast<std::size_t>(face.pVtx[2] - base)]};
        const int a = LoneVertex(s);
        if (a < 0) continue;
        const std::vector<float>& cand = s[a] < 0 ? upCopy : lowCopy;
        SCornerGrid& grid = s[a] < 0 ? upGrid : lowGrid;
        std::vector<float>* target = s[a] < 0 ? upper : lower;
        const CPt3D<float> pa = face.pVtx[a]->pt;
        if (!grid.built) grid.Build(cand, eps);
        const std::ptrdiff_t at =
            grid.usable && Finite(pa) ? grid.Nearest(cand, pa) : NearestCorner(cand, pa);
        if (at < 0) continue;
        const CPt3D<float> N(cand[static_cast<std::size_t>(at)], cand[static_cast<std::size_t>(at) + 1],
                             cand[static_cast<std::size_t>(at) + 2]);
        if (Distance(pa, N) > eps) continue;
        CPt3D<float> P[3] = {face.pVtx[0]->pt, face.pVtx[1]->pt, face.pVtx[2]->pt};
        P[a] = N;
        AppendTri(target, P[0], P[1], P[2]);
    }
}

} // namespace VOQ
