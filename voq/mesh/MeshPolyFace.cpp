#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "voq/geometry3d/Ring3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/ReduceVertex3D.h"

namespace VOQ {

namespace {

using Mesh = CMesh<float>;

// The boundary list of a growing region: a sequence of directed edges with
// insertion after a node, removal, and "the first entry joining these two
// vertices" found through a hash map instead of a scan. Entries carry
// order labels (order maintenance by local relabelling), so which of two
// entries comes first is answered without counting positions.
class CBoundary {
public:
    static constexpr int kNone = -1;

    explicit CBoundary(const Mesh::SVertex* base) : m_base(base) {}

    void Reset(const Mesh::SEdge* const* edges, int n)
    {
        // Only the keys of this region go, so a run of small regions after a
        // large one does not pay for the large one's table every time.
        for (const SNode& node : m_nodes) m_byPair.erase(Key(node.edge));
        m_nodes.clear();
        m_head = kNone;
        int prev = kNone;
        for (int i = 0; i < n; ++i) {
            const int id = NewNode(edges[i], kLabelSpan / 2 + static_cast<std::uint64_t>(i) * kInitialGap);
            Link(prev, id);
            prev = id;
        }
    }

    int Head() const { return m_head; }
    int Next(int id) const { return m_nodes[id].next; }
    const Mesh::SEdge* Edge(int id) const { return m_nodes[id].edge; }
    bool Before(int a, int b) const { return m_nodes[a].label < m_nodes[b].label; }

    // The first entry (in list order) joining the two vertices of e, in
    // either direction; kNone when there is none.
    int Find(const Mesh::SEdge* e) const
    {
        auto it = m_byPair.find(Key(e));
        if (it == m_byPair.end()) return kNone;
        int best = kNone;
        for (int id : it->second)
            if (best == kNone || m_nodes[id].label < m_nodes[best].label) best = id;
        return best;
    }

    void Replace(int id, const Mesh::SEdge* e)
    {
        Unregister(id);
        m_nodes[id].edge = e;
        Register(id);
    }

    void InsertAfter(int id, const Mesh::SEdge* e)
    {
        std::uint64_t lo = m_nodes[id].label;
        std::uint64_t hi = m_nodes[id].next == kNone ? kLabelSpan : m_nodes[m_nodes[id].next].label;
        if (hi - lo < 2) {
            Relabel(id);
            lo = m_nodes[id].label;
            hi = m_nodes[id].next == kNone ? kLabelSpan : m_nodes[m_nodes[id].next].label;
        }
        const int nid = NewNode(e, lo + (hi - lo) / 2);
        const int next = m_nodes[id].next;
        m_nodes[nid].prev = id;
        m_nodes[nid].next = next;
        m_nodes[id].next = nid;
        if (next != kNone) m_nodes[next].prev = nid;
    }

    void Remove(int id)
    {
        Unregister(id);
        const int p = m_nodes[id].prev, n = m_nodes[id].next;
        if (p != kNone)
            m_nodes[p].next = n;
        else
            m_head = n;
        if (n != kNone) m_nodes[n].prev = p;
    }

private:
    static constexpr std::uint64_t kLabelSpan = std::uint64_t(1) << 62;
    static constexpr std::uint64_t kInitialGap = std::uint64_t(1) << 40;

    struct SNode {
        const Mesh::SEdge* edge;
        std::uint64_t label;
        int prev, next;
    };

    std::uint64_t Key(const Mesh::SEdge* e) const
    {
        std::uint64_t a = static_cast<std::uint64_t>(e->pStart - m_base);
        std::uint64_t b = static_cast<std::uint64_t>(e->pEnd - m_base);
        if (b < a) std::swap(a, b);
        return (a << 32) | b;
    }

    int NewNode(const Mesh::SEdge* e, std::uint64_t label)
    {
        m_nodes.push_back(SNode{e, label, kNone, kNone});
        const int id = static_cast<int>(m_nodes.size() - 1);
        Register(id);
        return id;
    }

    void Link(int prev, int id)
    {
        m_nodes[id].prev = prev;
        if (prev == kNone)
            m_head = id;
        else
            m_nodes[prev].next = id;
    }

    void Register(int id) { m_byPair[Key(m_nodes[id].edge)].push_back(id); }

    void Unregister(int id)
    {
        auto it = m_byPair.find(Key(m_nodes[id].edge));
        std::vector<int>& v = it->second;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == id) {
                v[i] = v.back();
                v.pop_back();
                break;
            }
        if (v.empty()) m_byPair.erase(it);
    }

    // Spreads the labels of the smallest aligned label range around id that
    // is sparse enough (density below 0.75^level), leaving a gap after id.
    // Each relabelling thus touches a window proportional to the crowding,
    // which keeps the amortised cost logarithmic.
    void Relabel(int id)
    {
        double limit = 1.0;
        for (int level = 1; level < 62; ++level) {
            limit *= 0.75;
            const std::uint64_t size = std::uint64_t(1) << level;
            const std::uint64_t base = m_nodes[id].label & ~(size - 1);
            int lo = id, hi = id;
            std::uint64_t count = 1;
            while (m_nodes[lo].prev != kNone && m_nodes[m_nodes[lo].prev].label >= base) {
                lo = m_nodes[lo].prev;
                ++count;
            }
            while (m_nodes[hi].next != kNone && m_nodes[m_nodes[hi].next].label < base + size) {
                hi = m_nodes[hi].next;
                ++count;
            }
            if (static_cast<double>(count + 1) >= limit * static_cast<double>(size) || size < 4 * (count + 1))
                continue;
            const std::uint64_t gap = size / (count + 1);
            std::uint64_t label = base;
            for (int k = lo;; k = m_nodes[k].next) {
                m_nodes[k].label = label;
                label += gap;
                if (k == hi) break;
            }
            return;
        }
    }

    const Mesh::SVertex* m_base;
    std::vector<SNode> m_nodes;
    std::unordered_map<std::uint64_t, std::vector<int>> m_byPair;
    int m_head = kNone;
};

// Where each chain of the traced boundary ends, for joining chains that the
// list order broke apart: the first record ending at a vertex wins.
class CLoopEnds {
public:
    void Clear()
    {
        m_last.clear();
        m_byEnd.clear();
    }
    // The loop's last edge becomes e.
    void Record(int loop, const Mesh::SEdge* e)
    {
        if (static_cast<int>(m_last.size()) <= loop) m_last.resize(static_cast<size_t>(loop) + 1, nullptr);
        if (m_last[loop]) Drop(m_last[loop]->pEnd, loop);
        m_last[loop] = e;
        std::vector<int>& v = m_byEnd[e->pEnd];
        // Loops are recorded in creation order, so the smallest index is the
        // record nearest the front.
        v.push_back(loop);
    }
    // The first recorded loop whose last edge ends at v, or -1.
    int Find(const Mesh::SVertex* v) const
    {
        auto it = m_byEnd.find(v);
        if (it == m_byEnd.end()) return -1;
        int best = -1;
        for (int l : it->second)
            if (best < 0 || Order(l) < Order(best)) best = l;
        return best;
    }
    // Records keep their place when a loop's record is replaced, and a new
    // record goes to the back.
    void NoteFirstRecord(int loop)
    {
        if (static_cast<int>(m_order.size()) <= loop) m_order.resize(static_cast<size_t>(loop) + 1, -1);
        if (m_order[loop] < 0) m_order[loop] = m_next++;
    }
    void Reset()
    {
        Clear();
        m_order.clear();
        m_next = 0;
    }

private:
    int Order(int loop) const { return m_order[loop]; }
    void Drop(const Mesh::SVertex* v, int loop)
    {
        auto it = m_byEnd.find(v);
        std::vector<int>& l = it->second;
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i] == loop) {
                l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        if (l.empty()) m_byEnd.erase(it);
    }

    std::vector<const Mesh::SEdge*> m_last;
    std::unordered_map<const Mesh::SVertex*, std::vector<int>> m_byEnd;
    std::vector<int> m_order;
    int m_next = 0;
};

} // namespace

int CMesh<float>::ExportPolyFace(bool reduce, int maxCount, std::vector<CRing3D<float>>* regions,
                                 std::vector<std::vector<int>>* faces) const
{
    regions->clear();
    if (faces) faces->clear();
    const size_t nf = m_vFace.size();
    if (nf == 0) return 0;
    const SFace* fbase = m_vFace.data();
    const double kTol = 0.0017453292519943296;

    std::vector<CPt3D<float>> normal(nf);
    for (size_t i = 0; i < nf; ++i) {
        const SFace& f = m_vFace[i];
        const CPt3D<float> p0 = f.pVtx[0]->pt;
        const CPt3D<float> n = CrossProduct(f.pVtx[1]->pt - p0, f.pVtx[2]->pt - p0);
        const double len = std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y +
                                     static_cast<double>(n.z) * n.z);
        normal[i] = len > 0 ? CPt3D<float>(static_cast<float>(n.x / len), static_cast<float>(n.y / len),
                                           static_cast<float>(n.z / len))
                            : n;
    }
    std::vector<char> visited(nf, 0);
    CBoundary list(m_vVtx.data());
    CLoopEnds ends;
    std::vector<int> faceList;
    std::vector<std::vector<CPt3D<float>>> loops;
    int written = 0;

    for (size_t seed = 0; seed < nf; ++seed) {
        if (visited[seed]) continue;
        const SFace& sf = m_vFace[seed];
        const CPt3D<float> s = normal[seed];
        list.Reset(sf.pEdge, 3);
        visited[seed] = 1;
        faceList.assign(1, static_cast<int>(seed));

        for (int cur = list.Head(); cur != CBoundary::kNone;) {
            const SEdge* F = list.Edge(cur);
            const SFace* G = F->pAcross;
            const size_t g = G ? static_cast<size_t>(G - fbase) : 0;
            if (!G || visited[g] || !(normal[g].x * s.x + normal[g].y * s.y + normal[g].z * s.z >= 0.9999f)) {
                cur = list.Next(cur);
                continue;
            }
            int k = 2;
            if (*G->pEdge[0] == *F)
                k = 0;
            else if (*G->pEdge[1] == *F)
                k = 1;
            const SEdge* X = G->pEdge[(k + 1) % 3];
            const SEdge* Y = G->pEdge[(k + 2) % 3];

            // cur names F's place throughout; keep tells whether F still has
            // to leave the list.
            bool keep = false;
            const int d = list.Find(X);
            if (d == CBoundary::kNone) {
                list.Replace(cur, X);
            } else {
                keep = list.Before(cur, d);
                list.Remove(d);
            }
            int next = cur;
            const int e = list.Find(Y);
            if (e == CBoundary::kNone) {
                if (keep)
                    list.Replace(cur, Y);
                else
                    list.InsertAfter(cur, Y);
            } else {
                const bool after = list.Before(cur, e);
                list.Remove(e);
                if (keep && after) {
                    next = list.Next(cur);
                    list.Remove(cur);
                }
            }
            visited[g] = 1;
            faceList.push_back(static_cast<int>(g));
            cur = next;
        }

        // Trace the loops in list order, joining chains the order broke.
        loops.clear();
        ends.Reset();
        int current = 0;
        const SEdge* prev = nullptr;
        for (int id = list.Head(); id != CBoundary::kNone; id = list.Next(id)) {
            const SEdge* e = list.Edge(id);
            if (!prev) {
                loops.emplace_back(1, e->pStart->pt);
            } else if (e->pStart == prev->pEnd) {
                loops[current].push_back(e->pStart->pt);
            } else {
                ends.NoteFirstRecord(current);
                ends.Record(current, prev);
                const int join = ends.Find(e->pStart);
                if (join >= 0) {
                    current = join;
                    loops[current].push_back(e->pStart->pt);
                } else {
                    loops.emplace_back(1, e->pStart->pt);
                    current = static_cast<int>(loops.size()) - 1;
                }
            }
            prev = e;
        }

        // Faces that cover one another (a duplicated face) cancel every
        // boundary edge: the region has no rim to export.
        if (loops.empty()) continue;
        if (loops.size() >= 2) {
            size_t best = 0;
            double bestMeasure = -1;
            for (size_t l = 0; l < loops.size(); ++l) {
                const std::vector<CPt3D<float>>& p = loops[l];
                double m = 0;
                if (p.size() >= 3) {
                    CPt3D<float> sum(0, 0, 0);
                    for (size_t i = 1; i < p.size(); ++i) sum += CrossProduct(p[i - 1], p[i]);
                    sum += CrossProduct(p.back(), p.front());
                    m = std::fabs(DotProduct(s, sum));
                }
                if (m > bestMeasure) {
                    bestMeasure = m;
                    best = l;
                }
            }
            std::swap(loops[0], loops[best]);
        }
        if (reduce) ReduceVertex3D<float>(&loops[0], true, kTol);
        if (loops[0].size() < 3) continue;

        regions->emplace_back();
        CRing3D<float>& ring = regions->back();
        ring.SetRing(&loops[0]);
        for (size_t l = 1; l < loops.size(); ++l) {
            if (reduce) ReduceVertex3D<float>(&loops[l], true, kTol);
            if (loops[l].size() >= 3) ring.AddIRim(&loops[l]);
        }
        if (faces) faces->push_back(faceList);
        ++written;
        if (written == maxCount) break;
    }
    return written;
}

} // namespace VOQ
