#include "voq/foundation/KDTree.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <new>
#include <type_traits>

#include "voq/foundation/detail/BigBuffer.h"

namespace VOQ {

namespace {

// Squared difference of two coordinates as the instance defines it.
inline double SqDiff(int a, int b)
{
    // Differences of two ints need 33 bits and their squares up to 64 unsigned
    // bits, so neither can overflow here.
    const std::int64_t d = static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
    const std::uint64_t u = static_cast<std::uint64_t>(d < 0 ? -d : d);
    return static_cast<double>(u * u);
}

inline double SqDiff(float a, float b)
{
    const float d = a - b;
    const float s = d * d;
    return static_cast<double>(s);
}

inline double SqDiff(double a, double b)
{
    const double d = a - b;
    return d * d;
}

template <class T, int N> inline double Dist(const T* a, const T* b)
{
    double s = 0.0;
    for (int k = 0; k < N; ++k) s += SqDiff(a[k], b[k]);
    return s;
}

} // namespace

template <class T, int N>
CKDNode<T, N>::CKDNode(int nAxis, int nId, const T* pt, CKDNode* pParent)
    : m_nAxis(nAxis), m_nId(nId), m_nBlock(-1), m_pParent(pParent), m_pLeft(nullptr), m_pRight(nullptr)
{
    for (int k = 0; k < N; ++k) m_pt[k] = pt[k];
}

template <class T, int N> CKDNode<T, N>::~CKDNode()
{
    // Nodes of a block hold plain values only; the block goes with its first
    // node through operator delete. A node allocated alone owns its children.
    if (m_nBlock < 0) {
        delete m_pLeft;
        delete m_pRight;
    }
}

template <class T, int N> void* CKDNode<T, N>::operator new(std::size_t size) { return ::operator new(size); }

template <class T, int N> void CKDNode<T, N>::operator delete(void* p) { ::operator delete(p); }

template <class T, int N> double CKDNode<T, N>::DistSq(const T* a, const T* b) { return Dist<T, N>(a, b); }

template <class T, int N>
CKDNode<T, N>* CKDNode<T, N>::BuildInBlock(CKDNode* pBlock, int& nUsed, CKDNode* pParent,
                                           std::vector<SIdPt<T, N>>& v, int lo, int hi, int depth)
{
    if (lo > hi) return nullptr;
    const int axis = depth % N;
    const int mid = lo + (hi - lo) / 2;
    // Plane trees select by the whole key, so that the hole joining can
    // foresee their ties; the solid ones, built over every scanned mesh,
    // keep the cheaper selection by coordinate, which costs a fifth fewer
    // instructions.
    using Select = std::conditional_t<N == 2, CompareKey, CompareCoord>;
    std::nth_element(v.begin() + lo, v.begin() + mid, v.begin() + hi + 1, Select(axis));
    // Nodes are laid out in pre-order: a node's left child follows it directly,
    // which keeps the descent of a query within few cache lines.
    CKDNode* node = ::new (pBlock + nUsed) CKDNode(axis, v[mid].id, v[mid].pt, pParent);
    node->m_nBlock = 0;
    ++nUsed;
    node->m_pLeft = BuildInBlock(pBlock, nUsed, node, v, lo, mid - 1, depth + 1);
    node->m_pRight = BuildInBlock(pBlock, nUsed, node, v, mid + 1, hi, depth + 1);
    return node;
}

template <class T, int N>
CKDNode<T, N>* CKDNode<T, N>::ConstructKDTree(CKDNode* pParent, std::vector<SIdPt<T, N>>& v, int lo, int hi,
                                              int depth)
{
    if (lo > hi) return nullptr;
    const int count = hi - lo + 1;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(CKDNode);
    CKDNode* block = static_cast<CKDNode*>(::operator new(bytes));
    // Large trees are searched at random places: huge pages spare most of the
    // page faults while building and most TLB misses while querying.
    detail::AdviseHugePages(block, bytes);
    int used = 0;
    CKDNode* root = BuildInBlock(block, used, pParent, v, lo, hi, depth);
    root->m_nBlock = count;
    return root;
}

// The recursive search "descend to a leaf L, test L and maybe search L's far
// child, then walk up to the subtree root testing each node and maybe
// searching its far child" runs here without recursion or a stack. A node's
// far child is the one the descent rule does not choose; so a node reached on
// the way up that is the far child of its parent is the root of a finished
// inner search, and the walk resumes above that parent, which was already
// tested before the inner search began.
template <class T, int N> template <class V> void CKDNode<T, N>::Walk(const T* q, V& visitor) const
{
    const CKDNode* x = this;
    bool descend = true;
    for (;;) {
        if (descend) {
            for (;;) {
                const int a = x->m_nAxis;
                const bool goLeft = q[a] < x->m_pt[a];
                const CKDNode* c = goLeft ? x->m_pLeft : x->m_pRight;
                if (!c) break;
                // The far child is often searched on the way back up; fetching it now
                // overlaps its cache miss with the rest of the descent.
                const CKDNode* f = goLeft ? x->m_pRight : x->m_pLeft;
                if (f) __builtin_prefetch(f);
                x = c;
            }
        } else {
            if (x == this) return;
            const CKDNode* p = x->m_pParent;
            const int a = p->m_nAxis;
            const CKDNode* nearChild = q[a] < p->m_pt[a] ? p->m_pLeft : p->m_pRight;
            const bool finishedInner = x != nearChild;
            x = p;
            if (finishedInner) continue;
        }
        // Test x, then search its far side when the visitor asks for it.
        const int a = x->m_nAxis;
        const CKDNode* far = q[a] < x->m_pt[a] ? x->m_pRight : x->m_pLeft;
        if (visitor(x, q, far != nullptr) && far) {
            x = far;
            descend = true;
        } else {
            descend = false;
        }
    }
}

namespace {

template <class T, int N> struct SNearestVisitor {
    const CKDNode<T, N>* best;
    double dBest;
    bool operator()(const CKDNode<T, N>* x, const T* q, bool hasFar)
    {
        const double d = Dist<T, N>(x->m_pt, q);
        if (d < dBest) {
            dBest = d;
            best = x;
        }
        return hasFar && dBest > SqDiff(x->m_pt[x->m_nAxis], q[x->m_nAxis]);
    }
};

template <class T, int N> struct SKNearestVisitor {
    std::size_t k;
    std::vector<int>* ids;
    std::vector<double>* dist;
    bool operator()(const CKDNode<T, N>* x, const T* q, bool hasFar)
    {
        const double d = Dist<T, N>(x->m_pt, q);
        std::size_t n = dist->size();
        if (n < k || d < dist->back()) {
            if (n >= k) {
                dist->pop_back();
                ids->pop_back();
            }
            // After all entries not farther than d, so equal distances stay in the
            // order found.
            const auto it = std::upper_bound(dist->begin(), dist->end(), d);
            const auto pos = it - dist->begin();
            dist->insert(it, d);
            ids->insert(ids->begin() + pos, x->m_nId);
            n = dist->size();
        }
        if (!hasFar) return false;
        if (n < k) return true;
        return dist->back() >= SqDiff(x->m_pt[x->m_nAxis], q[x->m_nAxis]);
    }
};

template <class T, int N> struct SRadiusVisitor {
    double r2;
    std::vector<int>* ids;
    bool operator()(const CKDNode<T, N>* x, const T* q, bool hasFar)
    {
        if (r2 >= Dist<T, N>(x->m_pt, q)) ids->push_back(x->m_nId);
        return hasFar && r2 >= SqDiff(x->m_pt[x->m_nAxis], q[x->m_nAxis]);
    }
};

} // namespace

template <class T, int N>
void CKDNode<T, N>::FindClosestNode(const T* q, const CKDNode** ppBest, double* pdBest) const
{
    SNearestVisitor<T, N> vis{*ppBest, *pdBest};
    Walk(q, vis);
    *ppBest = vis.best;
    *pdBest = vis.dBest;
}

template <class T, int N> const CKDNode<T, N>* CKDNode<T, N>::ClosestNode(const T* q) const
{
    const CKDNode* best = this;
    double d = DBL_MAX;
    FindClosestNode(q, &best, &d);
    return best;
}

template <class T, int N> CKDNode<T, N>* CKDNode<T, N>::ClosestNode(const T* q)
{
    return const_cast<CKDNode*>(static_cast<const CKDNode*>(this)->ClosestNode(q));
}

template <class T, int N>
int CKDNode<T, N>::ClosestPoints(const T* q, int k, std::vector<int>* pIds, std::vector<double>* pDist) const
{
    if (k < 1) return static_cast<int>(pDist->size());
    SKNearestVisitor<T, N> vis{static_cast<std::size_t>(k), pIds, pDist};
    Walk(q, vis);
    return static_cast<int>(pDist->size());
}

template <class T, int N> const CKDNode<T, N>* CKDNode<T, N>::FindParentNode(const T* q) const
{
    const CKDNode* x = this;
    for (;;) {
        const int a = x->m_nAxis;
        const CKDNode* c = q[a] < x->m_pt[a] ? x->m_pLeft : x->m_pRight;
        if (!c) return x;
        x = c;
    }
}

template <class T, int N> CKDNode<T, N>* CKDNode<T, N>::FindParentNode(const T* q)
{
    return const_cast<CKDNode*>(static_cast<const CKDNode*>(this)->FindParentNode(q));
}

template <class T, int N>
int CKDNode<T, N>::NearbyPoints(const T* q, double dRadiusSq, std::vector<int>* pIds) const
{
    SRadiusVisitor<T, N> vis{dRadiusSq, pIds};
    Walk(q, vis);
    return static_cast<int>(pIds->size());
}

template struct SIdPt<int, 2>;
template struct SIdPt<float, 2>;
template struct SIdPt<double, 2>;
template struct SIdPt<int, 3>;
template struct SIdPt<float, 3>;
template struct SIdPt<double, 3>;
template class CKDNode<int, 2>;
template class CKDNode<float, 2>;
template class CKDNode<double, 2>;
template class CKDNode<int, 3>;
template class CKDNode<float, 3>;
template class CKDNode<double, 3>;

} // namespace VOQ
