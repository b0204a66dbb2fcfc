#include "voq/volume/PtcSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <queue>

#include "voq/foundation/KDTree.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Fit3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/volume/IsoSurface.h"

namespace VOQ {

namespace {

using Tree = CKDNode<float, 3>;
using TreePtr = std::unique_ptr<Tree>;

// The working volume is one byte a voxel; beyond this many voxels the
// reconstruction would need more memory than a point cloud can justify.
constexpr std::int64_t kMaxVoxels = std::int64_t(1) << 28;

TreePtr MakeTree(const CPt3D<float>* pts, int n) { return TreePtr(ConstructKDTree<float>(pts, n)); }

int Nearest(const Tree& tree, const CPt3D<float>& p)
{
    const float q[3] = {p.x, p.y, p.z};
    return tree.ClosestNode(q)->m_nId;
}

void KNearest(const Tree& tree, const CPt3D<float>& p, int k, std::vector<int>* ids, std::vector<double>* d2)
{
    ids->clear();
    d2->clear();
    const float q[3] = {p.x, p.y, p.z};
    tree.ClosestPoints(q, k, ids, d2);
}

// Squared distance with the k-d tree's float arithmetic: per-axis difference
// and square in float, widened and summed in double in axis order.
inline double DistSqF(const float* a, const float* b)
{
    double s = 0;
    for (int k = 0; k < 3; ++k) {
        const float d = a[k] - b[k];
        s += static_cast<double>(d * d);
    }
    return s;
}

// Exact nearest-point look-ups for the millions of voxel queries of the
// reconstruction. The k-d tree prunes only by its splitting planes, which
// for a query inside a closed surface cloud leaves almost every node in
// play; this hierarchy keeps a tight box per node and prunes by the box.
// It answers with the least distance and the number of points at it: a
// single point is the one every exact search finds; ties go back to the
// k-d tree, whose search order decides them.
class CNearestIndex {
public:
    CNearestIndex(const CPt3D<float>* pts, int n)
    {
        m_pt.resize(static_cast<size_t>(n) * 3);
        m_id.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) m_id[i] = i;
        m_nodes.reserve(static_cast<size_t>(n) / 4 + 4);
        Build(pts, 0, n);
        for (int i = 0; i < n; ++i) {
            m_pt[3 * static_cast<size_t>(i)] = pts[m_id[i]].x;
            m_pt[3 * static_cast<size_t>(i) + 1] = pts[m_id[i]].y;
            m_pt[3 * static_cast<size_t>(i) + 2] = pts[m_id[i]].z;
        }
    }

    // Least squared distance from q, starting from the bound d2 (the
    // distance of any point of the cloud, or infinity): *id gets a point at
    // that distance and *ties how many share it.
    void Query(const float* q, double d2, int* id, int* ties) const
    {
        double best = d2;
        *id = -1;
        *ties = 0;
        // Nodes waiting with their box distances, the nearer child on top.
        struct SPending {
            int node;
            double dist;
        };
        SPending stack[128];
        int top = 0;
        stack[top++] = SPending{0, BoxDist(m_nodes[0], q)};
        while (top > 0) {
            const SPending e = stack[--top];
            if (e.dist > best * kSlack) continue;
            const SNode& nd = m_nodes[static_cast<size_t>(e.node)];
            if (nd.left < 0) {
                for (int i = nd.begin; i < nd.end; ++i) {
                    const double d = DistSqF(&m_pt[3 * static_cast<size_t>(i)], q);
                    if (d < best) {
                        best = d;
                        *id = m_id[i];
                        *ties = 1;
                    } else if (d == best) {
                        // The bound itself may be met first, by the point
                        // that set it.
                        if (*ties == 0) *id = m_id[i];
                        ++*ties;
                    }
                }
                continue;
            }
            const double dl = BoxDist(m_nodes[nd.left], q), dr = BoxDist(m_nodes[nd.right], q);
            if (dl <= dr) {
                stack[top++] = SPending{nd.right, dr};
                stack[top++] = SPending{nd.left, dl};
            } else {
                stack[top++] = SPending{nd.left, dl};
                stack[top++] = SPending{nd.right, dr};
            }
        }
    }

private:
    // The box distance is exact; a point's float distance may come out a
    // few ulps below it, so a box is only dropped when clearly farther.
    static constexpr double kSlack = 1.0 + 1e-5;
    static constexpr int kLeaf = 8;

    struct SNode {
        float lo[3], hi[3];
        int begin, end, left, right;
    };

    static double BoxDist(const SNode& nd, const float* q)
    {
        double s = 0;
        for (int k = 0; k < 3; ++k) {
            double g = 0;
            if (q[k] < nd.lo[k])
                g = static_cast<double>(nd.lo[k]) - q[k];
            else if (q[k] > nd.hi[k])
                g = static_cast<double>(q[k]) - nd.hi[k];
            s += g * g;
        }
        return s;
    }

    // Node of m_id[begin, end): its box, then a split at the median of the
    // longest side. Depth stays below 64 for any int count.
    int Build(const CPt3D<float>* pts, int begin, int end)
    {
        const int self = static_cast<int>(m_nodes.size());
        m_nodes.push_back(SNode());
        SNode nd;
        const CPt3D<float>& f = pts[m_id[begin]];
        nd.lo[0] = nd.hi[0] = f.x;
        nd.lo[1] = nd.hi[1] = f.y;
        nd.lo[2] = nd.hi[2] = f.z;
        for (int i = begin + 1; i < end; ++i) {
            const float c[3] = {pts[m_id[i]].x, pts[m_id[i]].y, pts[m_id[i]].z};
            for (int k = 0; k < 3; ++k) {
                nd.lo[k] = std::min(nd.lo[k], c[k]);
                nd.hi[k] = std::max(nd.hi[k], c[k]);
            }
        }
        nd.begin = begin;
        nd.end = end;
        nd.left = nd.right = -1;
        if (end - begin > kLeaf) {
            int axis = 0;
            for (int k = 1; k < 3; ++k)
                if (nd.hi[k] - nd.lo[k] > nd.hi[axis] - nd.lo[axis]) axis = k;
            const int mid = begin + (end - begin) / 2;
            auto coord = [&](int i) { return axis == 0 ? pts[i].x : axis == 1 ? pts[i].y : pts[i].z; };
            std::nth_element(m_id.begin() + begin, m_id.begin() + mid, m_id.begin() + end,
                             [&](int a, int b) { return coord(a) < coord(b); });
            nd.left = Build(pts, begin, mid);
            nd.right = Build(pts, mid, end);
        }
        m_nodes[static_cast<size_t>(self)] = nd;
        return self;
    }

    std::vector<float> m_pt;
    std::vector<int> m_id;
    std::vector<SNode> m_nodes;
};

// Points with their normals and radii, and each point's neighbourhood.
struct SPtsNVs {
    std::vector<CPt3D<float>> pts, nvs;
    std::vector<float> radii;
    std::vector<std::vector<int>> nbhd;
};

// Normals by local planes, oriented over the neighbourhood graph from the
// highest point down, the most consistent neighbourhoods first.
void PtsNVsFromPtc(const CPt3D<float>* in, int n, int k, float f, SPtsNVs* out)
{
    const TreePtr tree = MakeTree(in, n);
    const int kk = std::max(k, 3);
    out->pts.assign(in, in + n);
    out->nvs.assign(static_cast<size_t>(n), CPt3D<float>(0, 0, 0));
    out->radii.assign(static_cast<size_t>(n), 0.f);
    out->nbhd.assign(static_cast<size_t>(n), std::vector<int>());
    std::vector<int> ids;
    std::vector<double> d2;
    std::vector<CPt3D<float>> local;
    const double af = std::fabs(static_cast<double>(f));
    for (int i = 0; i < n; ++i) {
        KNearest(*tree, in[i], kk, &ids, &d2);
        local.clear();
        for (int id : ids) local.push_back(in[id]);
        CPt3D<float> c = in[i], nv(0, 0, 0);
        // A failed fit (the eigen-solver gave up) leaves the normal zero: the
        // point then never speaks for the surface and is never flipped.
        if (!FitPlane<float, float>(local.data(), static_cast<int>(local.size()), &c, &nv))
            nv = CPt3D<float>(0, 0, 0);
        out->pts[i] = c;
        out->nvs[i] = nv;
        out->radii[i] = static_cast<float>(af * std::sqrt(d2.empty() ? 0.0 : d2.back()));
        out->nbhd[i] = ids;
    }

    int seed = 0;
    float top = in[0].z;
    for (int i = 0; i < n; ++i)
        if (out->pts[i].z > top) {
            top = out->pts[i].z;
            seed = i;
        }

    std::vector<float> score(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float sum = 0;
        for (int j : out->nbhd[i]) sum += static_cast<float>(std::fabs(DotProduct(out->nvs[i], out->nvs[j])));
        score[i] = sum / static_cast<float>(out->nbhd[i].size());
    }

    // Later seeds: the unvisited point highest up, the first on ties. One
    // sorted pass serves every seed, so many small components stay cheap.
    std::vector<int> byHeight(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) byHeight[i] = i;
    // A NaN height ranks below every number, so the order stays strict.
    auto height = [&](int i) {
        const float z = out->pts[i].z;
        return std::isnan(z) ? -HUGE_VALF : z;
    };
    std::stable_sort(byHeight.begin(), byHeight.end(), [&](int a, int b) { return height(a) > height(b); });
    size_t nextSeed = 0;

    // Highest score first; equal scores leave in the order they entered.
    struct SEntry {
        float score;
        std::int64_t seq;
        int pt;
    };
    auto lower = [](const SEntry& a, const SEntry& b) {
        return a.score < b.score || (a.score == b.score && a.seq > b.seq);
    };
    std::priority_queue<SEntry, std::vector<SEntry>, decltype(lower)> queue(lower);
    std::vector<char> visited(static_cast<size_t>(n), 0);
    std::int64_t seq = 0;
    for (;;) {
        CPt3D<float>& ns = out->nvs[seed];
        if (ns.z < 0) ns = CPt3D<float>(-ns.x, -ns.y, -ns.z);
        visited[seed] = 1;
        queue.push(SEntry{score[seed], seq++, seed});
        while (!queue.empty()) {
            const int p = queue.top().pt;
            queue.pop();
            for (int j : out->nbhd[p]) {
                if (visited[j]) continue;
                CPt3D<float>& nj = out->nvs[j];
                if (DotProduct(out->nvs[p], nj) < 0) nj = CPt3D<float>(-nj.x, -nj.y, -nj.z);
                visited[j] = 1;
                queue.push(SEntry{score[j], seq++, j});
            }
        }
        while (nextSeed < byHeight.size() && visited[byHeight[nextSeed]]) ++nextSeed;
        if (nextSeed == byHeight.size()) break;
        seed = byHeight[nextSeed];
    }
}

int SurfFromPtsNVs(const CPt3D<float>* pts, const CPt3D<float>* nvs, const float* radii, int n,
                   const Tree& tree, std::vector<float>* soup)
{
    soup->clear();
    float lo[3] = {pts[0].x, pts[0].y, pts[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
    for (int i = 1; i < n; ++i) {
        const float c[3] = {pts[i].x, pts[i].y, pts[i].z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    for (int a = 0; a < 3; ++a)
        if (lo[a] >= hi[a]) return 0;
    const float ext[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};

    float s = 0.5f * std::pow(ext[0] * ext[1] * ext[2] / static_cast<float>(n), 0.33f);
    // The final mapping divides by 1 - s.
    if (std::fabs(s - 1) < 0.0001f) s += 0.1f;

    double cnt[3];
    double total = 1;
    for (int a = 0; a < 3; ++a) {
        cnt[a] = std::floor(static_cast<double>(ext[a] / s) + 7.5);
        total *= cnt[a];
    }
    // A non-finite extent or edge, or a grid beyond the byte budget, cannot
    // be held: counted in double, so nothing wraps before the test. Finite
    // extents whose float product overflows give an infinite edge and a
    // grid of non-numbers; that box cannot be held either.
    if (!std::isfinite(total) || !(total <= static_cast<double>(kMaxVoxels)) || !(s > 0) ||
        !std::isfinite(s)) {
        std::cerr << "[SurfFromPtsNVs] Insufficient memory.\n";
        return 0;
    }
    const int Nx = static_cast<int>(cnt[0]), Ny = static_cast<int>(cnt[1]), Nz = static_cast<int>(cnt[2]);
    std::vector<char> vol;
    try {
        vol.resize(static_cast<size_t>(Nx) * Ny * Nz);
    } catch (const std::bad_alloc&) {
        std::cerr << "[SurfFromPtsNVs] Insufficient memory.\n";
        return 0;
    }

    const CNearestIndex index(pts, n);
    int last = -1;
    char* v = vol.data();
    float cz = lo[2] - 3 * s;
    for (int k = 0; k < Nz; ++k, cz += s) {
        float cy = lo[1] - 3 * s;
        for (int j = 0; j < Ny; ++j, cy += s) {
            float cx = lo[0] - 3 * s;
            for (int i = 0; i < Nx; ++i, cx += s) {
                const CPt3D<float> c(cx, cy, cz);
                const float cq[3] = {cx, cy, cz};
                // The previous voxel's nearest point bounds this one's search.
                double bound = HUGE_VAL;
                if (last >= 0) {
                    const float lp[3] = {pts[last].x, pts[last].y, pts[last].z};
                    bound = DistSqF(cq, lp);
                }
                int q = -1, ties = 0;
                index.Query(cq, bound, &q, &ties);
                if (ties != 1) q = Nearest(tree, c);
                last = q;
                const CPt3D<float>& P = pts[q];
                const CPt3D<float>& N = nvs[q];
                const double nn = static_cast<double>(N.x) * N.x + static_cast<double>(N.y) * N.y +
                                  static_cast<double>(N.z) * N.z;
                char out = 127;
                if (nn != 0) {
                    // Positive when c lies behind the tangent plane.
                    const double W = DotProduct(P - c, N);
                    const float t = static_cast<float>(W / nn);
                    const CPt3D<float> F(c.x + t * N.x, c.y + t * N.y, c.z + t * N.z);
                    if (!(Distance(F, P) > radii[q])) {
                        const float val = static_cast<float>(W * 60 / s);
                        // A non-finite point or normal leaves the voxel
                        // without a value.
                        if (std::isnan(val))
                            out = 127;
                        else if (val < -127)
                            out = -127;
                        else if (val > 127)
                            out = 127;
                        else
                            out = static_cast<char>(static_cast<int>(val >= 0 ? val + 0.5f : val - 0.5f));
                    }
                }
                *v++ = out;
            }
        }
    }

    if (ImgIsoSurface<char>(vol.data(), Nx, Ny, Nz, CCube<int>(0, 0, 0, Nx, Ny, Nz), 0, soup) == 0) return 0;

    // Centre the grid on the box: voxel index v lands at
    // centre + (v - (N - 1) / 2) s on each axis.
    double origin[3];
    for (int a = 0; a < 3; ++a) {
        const double ca = (lo[a] + hi[a]) * 0.5f;
        origin[a] = (ca - (cnt[a] - 1) * s * 0.5) / (1 - static_cast<double>(s));
    }
    float* p = soup->data();
    for (size_t i = 0; i < soup->size(); ++i) {
        const double O = origin[i % 3];
        p[i] = static_cast<float>((p[i] - O) * s + O);
    }
    return static_cast<int>(soup->size());
}

} // namespace

template <class T> void PtcFltMean(const CPt3D<T>* pts, int n, int k, CPt3D<T>* out)
{
    if (n <= 5) {
        std::copy(pts, pts + std::max(n, 0), out);
        return;
    }
    const int kk = std::max(3, std::min(k, n / 2));
    const TreePtr tree = MakeTree(pts, n);
    std::vector<int> ids;
    std::vector<double> d2;
    for (int i = 0; i < n; ++i) {
        KNearest(*tree, pts[i], kk, &ids, &d2);
        double sx = 0, sy = 0, sz = 0;
        for (int id : ids) {
            sx += pts[id].x;
            sy += pts[id].y;
            sz += pts[id].z;
        }
        out[i] = CPt3D<T>(static_cast<T>(sx / kk), static_cast<T>(sy / kk), static_cast<T>(sz / kk));
    }
}

template <class T>
void PtcMerge(const CPt3D<T>* a, int na, const CPt3D<T>* b, int nb, std::vector<CPt3D<T>>* out)
{
    na = std::max(na, 0);
    nb = std::max(nb, 0);
    const bool bLarger = nb >= na;
    const CPt3D<T>* L = bLarger ? b : a;
    const CPt3D<T>* S = bLarger ? a : b;
    const int nL = bLarger ? nb : na, nS = bLarger ? na : nb;
    out->clear();
    if (nS == 0) {
        out->assign(L, L + nL);
        return;
    }
    const TreePtr treeL = MakeTree(L, nL), treeS = MakeTree(S, nS);
    std::vector<bool> merged(static_cast<size_t>(nL), false);
    out->reserve(static_cast<size_t>(nL) + nS);
    for (int i = 0; i < nS; ++i) {
        const int e = Nearest(*treeL, S[i]);
        if (Nearest(*treeS, L[e]) == i) {
            merged[e] = true;
            out->push_back(
                CPt3D<T>((L[e].x + S[i].x) * 0.5f, (L[e].y + S[i].y) * 0.5f, (L[e].z + S[i].z) * 0.5f));
        } else {
            out->push_back(S[i]);
        }
    }
    for (int i = 0; i < nL; ++i)
        if (!merged[i]) out->push_back(L[i]);
}

// Points with a NaN or infinite coordinate carry no position; left in, they
// break the orderings of the neighbour searches and the bounding box. When
// there are any, the finite points (and their normals) are copied and the
// copies used instead.
namespace {

template <class T> bool IsFinitePt(const CPt3D<T>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

template <class T>
bool DropNonFinite(const CPt3D<T>*& pts, const CPt3D<T>*& nvs, int& n, std::vector<CPt3D<T>>* keptPts,
                   std::vector<CPt3D<T>>* keptNvs)
{
    int i = 0;
    while (i < n && IsFinitePt(pts[i])) ++i;
    if (i == n) return false;
    keptPts->assign(pts, pts + i);
    if (nvs) keptNvs->assign(nvs, nvs + i);
    for (; i < n; ++i) {
        if (!IsFinitePt(pts[i])) continue;
        keptPts->push_back(pts[i]);
        if (nvs) keptNvs->push_back(nvs[i]);
    }
    pts = keptPts->data();
    if (nvs) nvs = keptNvs->data();
    n = static_cast<int>(keptPts->size());
    return true;
}

} // namespace

template <class T> int PtcToSurf(const CPt3D<T>* pts, int n, int k, float f, std::vector<float>* soup)
{
    soup->clear();
    if (n < 3) return 0;
    try {
        std::vector<CPt3D<T>> keptPts, keptNvs;
        const CPt3D<T>* noNvs = nullptr;
        DropNonFinite(pts, noNvs, n, &keptPts, &keptNvs);
        if (n < 3) return 0;
        SPtsNVs w;
        PtsNVsFromPtc(pts, n, k, f, &w);
        const TreePtr tree = MakeTree(w.pts.data(), n);
        return SurfFromPtsNVs(w.pts.data(), w.nvs.data(), w.radii.data(), n, *tree, soup);
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(*soup);
        std::cerr << "[PtcToSurf] Insufficient memory.\n";
        return 0;
    }
}

template <class T>
int PtcToSurf(const CPt3D<T>* pts, const CPt3D<T>* nvs, int n, int k, float f, std::vector<float>* soup)
{
    soup->clear();
    if (n < 1) return 0;
    try {
        std::vector<CPt3D<T>> keptPts, keptNvs;
        DropNonFinite(pts, nvs, n, &keptPts, &keptNvs);
        if (n < 1) return 0;
        const TreePtr tree = MakeTree(pts, n);
        const int kk = std::max(k, 3);
        const double af = std::fabs(static_cast<double>(f));
        std::vector<float> radii(static_cast<size_t>(n));
        std::vector<int> ids;
        std::vector<double> d2;
        for (int i = 0; i < n; ++i) {
            KNearest(*tree, pts[i], kk, &ids, &d2);
            radii[i] = static_cast<float>(af * std::sqrt(d2.back()));
        }
        return SurfFromPtsNVs(pts, nvs, radii.data(), n, *tree, soup);
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(*soup);
        std::cerr << "[PtcToSurf] Insufficient memory.\n";
        return 0;
    }
}

template void PtcFltMean<float>(const CPt3D<float>*, int, int, CPt3D<float>*);
template void PtcMerge<float>(const CPt3D<float>*, int, const CPt3D<float>*, int, std::vector<CPt3D<float>>*);
template int PtcToSurf<float>(const CPt3D<float>*, int, int, float, std::vector<float>*);
template int PtcToSurf<float>(const CPt3D<float>*, const CPt3D<float>*, int, int, float, std::vector<float>*);

} // namespace VOQ
