// Paths of edge crossings over the surface: from samples in faces by walks
// along local planes, with detours through a face visited twice removed.
#include <algorithm>
#include <cstddef>
#include <iostream>
#include <locale>
#include <map>
#include <sstream>
#include <unordered_set>
#include <utility>
#include <vector>

#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

namespace {

using Pts = std::vector<CPt3D<float>>;

// Normal of the plane that holds the segment p -> r and lies along dir as
// far as it can; with dir along the segment, the plane through the path's
// centroid.
CPt3D<float> LocalPlane(const CPt3D<float>& dir, const CPt3D<float>& p, const CPt3D<float>& r,
                        const Pts& path)
{
    const CPt3D<float> a = r - p;
    // a × (dir × a) equals dir·|a|² − a·(a·dir), the part of dir across the segment, so the normal
    // is perpendicular to p→r; for a = (1,0,0) and dir = (1,1,0) it gives (0,1,0).
    CPt3D<float> n = CrossProduct(a, CrossProduct(dir, a));
    n.Normalize();
    // The normal is zero when dir runs along p→r or p equals r; the plane is then spanned by the
    // segment and the path's centroid.
    if (n.x == 0 && n.y == 0 && n.z == 0 && !path.empty()) {
        const CPt3D<float> c = Centroid(path.data(), static_cast<int>(path.size()));
        n = CrossProduct(r - p, c - p);
        n.Normalize();
    }
    return n;
}

// One walk across faces: pts holds the edge crossings, faces holds the face each crossing leaves,
// seen holds the faces already entered, last is the edge crossed last, and next is the face to
// enter, null once the walk is dead.
struct SBranch {
    Pts pts;
    std::vector<int> faces;
    std::unordered_set<int> seen;
    const CMesh<float>::SEdge* last = nullptr;
    const CMesh<float>::SFace* next = nullptr;
};

} // namespace

// Walks the plane of normal n through start from startFace to targetFace, one branch per crossed
// edge of startFace, and appends the first branch that arrives to pts and faces; end is ignored.
bool CMesh<float>::IntsecSegment(const CPt3D<float>& n, const CPt3D<float>& start, const CPt3D<float>& end,
                                 int startFace, int targetFace, bool closing, std::vector<CPt3D<float>>* pts,
                                 std::vector<int>* faces) const
{
    (void)end;
    const int nFace = static_cast<int>(m_vFace.size());
    if (startFace < 0 || startFace >= nFace || targetFace < 0 || targetFace >= nFace) return false;
    const SFace* F0 = &m_vFace[static_cast<std::size_t>(startFace)];
    const SFace* T = &m_vFace[static_cast<std::size_t>(targetFace)];
    bool failed = false;
    std::vector<SBranch> br;
    // In closing mode a dead branch is pointed at T, which stops the loop and makes the call
    // return false through failed; otherwise it simply stops.
    auto kill = [&](SBranch& b) {
        if (closing) {
            b.next = T;
            failed = true;
        } else {
            b.next = nullptr;
        }
    };
    for (const SEdge* e : F0->pEdge) {
        CPt3D<float> x;
        if (e->IntsecPl(n, start, &x) < 1) continue;
        br.emplace_back();
        SBranch& b = br.back();
        b.pts.push_back(x);
        b.faces.push_back(startFace);
        b.seen.insert(startFace);
        b.last = e;
        b.next = e->pAcross;
        if (b.next == nullptr) kill(b);
    }
    // Branches advance one face per round, so the loop ends as soon as any branch's next face is
    // T, or when none is alive.
    for (;;) {
        bool reached = false, live = false;
        for (const SBranch& b : br) {
            reached = reached || b.next == T;
            live = live || b.next != nullptr;
        }
        if (reached || !live) break;
        for (SBranch& b : br) {
            if (b.next == nullptr) continue;
            const SFace* F = b.next;
            const int fi = static_cast<int>(F - m_vFace.data());
            const SEdge* entered = b.last;
            const SEdge* exit = nullptr;
            for (const SEdge* e : F->pEdge) {
                if (*e == *entered) continue;
                CPt3D<float> x;
                const int code = e->IntsecPl(n, start, &x);
                if (code < 1) continue;
                b.last = e;
                // A crossing equal to the previous point is not recorded again, but b.last still
                // moves to this edge.
                if (!b.pts.empty() && x == b.pts.back()) continue;
                b.pts.push_back(x);
                b.faces.push_back(fi);
                // A crossing with a code other than 1 on a border edge is recorded and the scan
                // goes on to the other edges.
                if (code == 1 || e->pAcross != nullptr) {
                    exit = e;
                    break;
                }
            }
            const bool had = b.seen.count(fi) > 0;
            b.seen.insert(fi);
            // A branch dies with no exit edge, on re-entering a face it has seen, or when its exit
            // is a border edge.
            if (exit == nullptr || had || exit->pAcross == nullptr)
                kill(b);
            else
                b.next = exit->pAcross;
        }
    }
    for (SBranch& b : br) {
        if (b.next != T) continue;
        pts->insert(pts->end(), b.pts.begin(), b.pts.end());
        faces->insert(faces->end(), b.faces.begin(), b.faces.end());
        return !failed;
    }
    return false;
}

// Links the samples pts (in faces) into a closed path: each sample is joined to the next one
// reachable, skipping those that cannot be reached, and the last sample reached is then joined
// back to the first.
bool CMesh<float>::PathToEdge(const CPt3D<float>& dir, std::vector<CPt3D<float>>* pts,
                              std::vector<int>* faces) const
{
    const std::size_t n = pts->size();
    if (n == 0 || faces->size() < n) return false;
    const Pts& P = *pts;
    const std::vector<int>& F = *faces;
    Pts out;
    std::vector<int> outF;
    std::size_t s = 0, step = 1, e = 1;
    while (e < n) {
        const CPt3D<float> nv = LocalPlane(dir, P[s], P[e], P);
        if (IntsecSegment(nv, P[s], P[e], F[s], F[e], false, &out, &outF)) {
            s = e;
            step = 1;
            e = s + 1;
        } else {
            // For n = 5 and s = 0, the ends tried are 1, 2, 3 and 4; after 4 fails, 0 + 4 + 1 ≥ 5
            // and the path fails.
            if (s + step + 1 >= n) return false;
            ++step;
            e = s + step;
        }
    }
    const CPt3D<float> nv = LocalPlane(dir, P[s], P[0], P);
    if (IntsecSegment(nv, P[s], P[0], F[s], F[0], true, &out, &outF)) {
        if (out.empty()) return false;
        // Repeating the last crossing at the front closes the path, with one point more than
        // faces, as RemoveRedundantFace requires.
        out.insert(out.begin(), out.back());
    } else {
        Pts bp;
        std::vector<int> bf;
        if (!IntsecSegment(nv, P[0], P[s], F[0], F[s], true, &bp, &bf)) return false;
        std::reverse(bp.begin(), bp.end());
        std::reverse(bf.begin(), bf.end());
        // Reversed, the walk from P[0] ends with F[0]'s entry, which is dropped so that the count
        // stays at one point more than faces.
        if (!bf.empty()) bf.pop_back();
        out.insert(out.begin(), bp.begin(), bp.end());
        outF.insert(outF.begin(), bf.begin(), bf.end());
    }
    pts->swap(out);
    faces->swap(outF);
    return RemoveRedundantFace(dir, pts, faces);
}

bool CMesh<float>::RemoveRedundantFace(const CPt3D<float>& dir, std::vector<CPt3D<float>>* pts,
                                       std::vector<int>* faces) const
{
    Pts& p = *pts;
    std::vector<int>& f = *faces;
    if (p.size() != f.size() + 1) return false;
    // The path wraps back into face f[1] at its end; dropping the first and last crossing cuts
    // that loop. For example, faces A,B,C,D,B become B,C,D, and the front point is set again to
    // the back point.
    while (f.size() >= 4 && f.back() == f[1]) {
        p.pop_back();
        p.erase(p.begin());
        p.front() = p.back();
        f.erase(f.begin());
        f.pop_back();
    }
    // f[i] == f[i + 2] is a spike out of f[i] and back; erasing both crossings keeps the path in
    // f[i]. For example, A,B,A,C becomes A,C, and i steps back to catch a spike newly formed.
    for (std::size_t i = 0; i + 2 < f.size();) {
        if (f[i] == f[i + 2]) {
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    p.begin() + static_cast<std::ptrdiff_t>(i) + 3);
            f.erase(f.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    f.begin() + static_cast<std::ptrdiff_t>(i) + 3);
            if (i > 0) --i;
        } else {
            ++i;
        }
    }
    while (f.size() >= 4 && f[f.size() - 2] == f[0]) {
        p.pop_back();
        p.erase(p.begin());
        p.back() = p.front();
        f.erase(f.begin());
        f.pop_back();
    }
    if (f.size() < 2) return false;

    // First two positions of every face that occurs more than once.
    std::map<int, std::vector<int>> where;
    for (std::size_t i = 0; i < f.size(); ++i) {
        std::vector<int>& w = where[f[i]];
        if (w.size() < 2) w.push_back(static_cast<int>(i));
    }
    std::vector<std::pair<int, int>> R;
    for (const auto& w : where)
        if (w.second.size() == 2) R.emplace_back(w.second[0], w.second[1]);
    // A short interval spans under half the path, and its inside is the detour; for a long
    // interval the detour is the part outside it.
    auto isShort = [&](const std::pair<int, int>& r) {
        return r.second - r.first < static_cast<int>(f.size() / 2);
    };
    for (std::size_t i = 0; i < R.size(); ++i) {
        for (std::size_t j = i + 1; j < R.size();) {
            const bool si = isShort(R[i]), sj = isShort(R[j]);
            const int ai = R[i].first, bi = R[i].second, aj = R[j].first, bj = R[j].second;
            bool merged = false;
            // Two short intervals that overlap are merged into their union; two long ones into
            // their intersection, the part both keep.
            if (si && sj && ((ai < aj && aj < bi) || (ai < bj && bj < bi))) {
                R[i] = {std::min(ai, aj), std::max(bi, bj)};
                merged = true;
            } else if (!si && !sj) {
                R[i] = {std::max(ai, aj), std::min(bi, bj)};
                merged = true;
            }
            if (merged) {
                R.erase(R.begin() + static_cast<std::ptrdiff_t>(j));
                j = i + 1;
            } else {
                ++j;
            }
        }
    }
    // After merging, no endpoint may lie strictly inside a short interval, and for a long interval
    // every interval must start within it and end at or past its end; any other overlap fails.
    for (std::size_t i = 0; i < R.size(); ++i) {
        const int ai = R[i].first, bi = R[i].second;
        for (std::size_t k = 0; k < R.size(); ++k) {
            const int ak = R[k].first, bk = R[k].second;
            if (isShort(R[i])) {
                if ((ai < ak && ak < bi) || (ai < bk && bk < bi)) return false;
            } else if (!(ai <= ak && ak <= bi && bk >= bi)) {
                return false;
            }
        }
    }
    for (std::size_t i = 0; i < R.size(); ++i) {
        const int a = R[i].first, b = R[i].second;
        if (a < 0 || b < a || static_cast<std::size_t>(b) + 1 >= p.size() ||
            static_cast<std::size_t>(b) >= f.size())
            return false;
        Pts wp;
        std::vector<int> wf;
        const std::size_t ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
        if (isShort(R[i])) {
            const CPt3D<float> nv = LocalPlane(dir, p[ua], p[ub + 1], p);
            if (!IntsecSegment(nv, p[ua], p[ub + 1], f[ua], f[ub], false, &wp, &wf)) return false;
            p.erase(p.begin() + a + 1, p.begin() + b + 1);
            f.erase(f.begin() + a, f.begin() + b);
            p.insert(p.begin() + a + 1, wp.begin(), wp.end());
            f.insert(f.begin() + a, wf.begin(), wf.end());
            // The inside is replaced by a new walk from f[a] to f[b]; later intervals past a move
            // by the faces removed. For example, a = 2, b = 6 and 2 new faces give a shift of 2.
            const int shift = (b - a) - static_cast<int>(wf.size());
            for (std::size_t k = i + 1; k < R.size(); ++k) {
                if (R[k].first > a) R[k].first -= shift;
                if (R[k].second > a) R[k].second -= shift;
            }
        } else {
            // For a long interval, p[a..b] is kept and closed by a walk from f[b] back to f[a];
            // the new start is a, so later intervals move down by a.
            const CPt3D<float> nv = LocalPlane(dir, p[ub], p[ua + 1], p);
            if (!IntsecSegment(nv, p[ub], p[ua + 1], f[ub], f[ua], false, &wp, &wf)) return false;
            p = Pts(p.begin() + a, p.begin() + b + 1);
            f = std::vector<int>(f.begin() + a, f.begin() + b);
            p.insert(p.end(), wp.begin(), wp.end());
            f.insert(f.end(), wf.begin(), wf.end());
            p.front() = p.back();
            for (std::size_t k = i + 1; k < R.size(); ++k) {
                R[k].first -= a;
                R[k].second -= a;
            }
        }
    }
    std::vector<int> sorted(f);
    std::sort(sorted.begin(), sorted.end());
    // Succeeds only if no face is left twice in the path.
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

void CMesh<float>::PrintPath(const std::vector<CPt3D<float>>& pts, const std::vector<int>& faces) const
{
    std::ostringstream os;
    // The classic locale keeps '.' as the decimal point whatever the global locale says.
    os.imbue(std::locale::classic());
    // Nine significant digits read back as the same float.
    os.precision(9);
    auto pt = [&os](const CPt3D<float>& q) { os << q.x << ' ' << q.y << ' ' << q.z << '\n'; };
    os << "RGB 255 255 255\nGL_POINTS\n";
    for (const CPt3D<float>& q : pts) pt(q);
    os << "GL_LINE_STRIP\n";
    for (const CPt3D<float>& q : pts) pt(q);
    os << "RGB 200 200 200\nGL_TRIANGLES\n";
    for (const int f : faces) {
        if (f < 0 || static_cast<std::size_t>(f) >= m_vFace.size()) continue;
        for (const SVertex* v : m_vFace[static_cast<std::size_t>(f)].pVtx) pt(v->pt);
    }
    std::cout << os.str();
}

} // namespace VOQ
