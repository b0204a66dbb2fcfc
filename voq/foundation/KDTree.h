// K-d tree over 2D or 3D points, each carrying an int id, for nearest-point,
// k-nearest and fixed-radius queries.
//
// Instances: CKDNode<int,2>, <float,2>, <double,2>, <int,3>, <float,3>, <double,3>.
//
// Every node holds one point; equal points are kept as separate nodes. The node
// that ConstructKDTree returns owns its whole subtree: deleting it frees every
// node of the tree. Nodes inside a built tree are never deleted on their own.
//
// Distances are squared Euclidean distances, compared and returned as double:
//   int    per-axis difference and square in 64-bit integers, each square
//          converted to double and summed (no overflow for any int input);
//   float  per-axis difference and square in float, each square widened to
//          double and summed in axis order from 0;
//   double everything in double, in axis order.
// The pruning test uses the squared difference on the node's axis, formed the
// same way.
//
// Descent rule of every query: at a node, go left when the query's coordinate
// on the node's axis is less than the node's, otherwise (equal included) right.
// Queries first descend to a leaf, then walk back up to the node they were
// called on, searching the far side of each node whose pruning test allows it.
// They are iterative, allocate nothing beyond the caller's output vectors and
// never change the tree.
#pragma once

#include <cstddef>
#include <vector>

namespace VOQ {

// Input record of the tree builders: the caller's id of the point (usually its
// index in the caller's array), then its N coordinates.
template <class T, int N> struct SIdPt {
    int id;
    T pt[N];
};

template <class T, int N> class CKDNode {
public:
    // Orders records by their coordinate on one axis.
    struct CompareCoord {
        int axis;
        explicit CompareCoord(int nAxis) : axis(nAxis) {}
        bool operator()(const SIdPt<T, N>& a, const SIdPt<T, N>& b) const { return a.pt[axis] < b.pt[axis]; }
    };
    // The order the builder of 2D trees selects by: the coordinate on one
    // axis, equal ones by the following axes in turn, then by id. Equal
    // coordinates then fall on the same side of a split whatever order the
    // records come in, so a tree (and which of equally near points a search
    // meets first) is a function of its records alone, and callers can
    // foresee it. 3D trees select by CompareCoord.
    struct CompareKey {
        int axis;
        explicit CompareKey(int nAxis) : axis(nAxis) {}
        bool operator()(const SIdPt<T, N>& a, const SIdPt<T, N>& b) const
        {
            // One comparison settles nearly every call; equal coordinates
            // are rare enough to go out of line.
            const T x = a.pt[axis], y = b.pt[axis];
            if (x < y) return true;
            if (y < x) return false;
            return Tie(a, b);
        }
        bool Tie(const SIdPt<T, N>& a, const SIdPt<T, N>& b) const
        {
            for (int k = 1, ax = axis + 1 < N ? axis + 1 : 0; k < N; ++k, ax = ax + 1 < N ? ax + 1 : 0) {
                if (a.pt[ax] < b.pt[ax]) return true;
                if (b.pt[ax] < a.pt[ax]) return false;
            }
            return a.id < b.id;
        }
    };

    // A node without children; pt points to N coordinates, which are copied.
    CKDNode(int nAxis, int nId, const T* pt, CKDNode* pParent);
    // Destroys the left subtree, then the right subtree.
    ~CKDNode();
    CKDNode(const CKDNode&) = delete;
    CKDNode& operator=(const CKDNode&) = delete;

    // Builds the subtree of the entries v[lo..hi] (v is reordered in place) at the
    // given depth (split axis = depth mod N) below pParent (null for a root) and
    // returns its root, or null when lo > hi. The median entry (lo + hi) / 2 found
    // by selection on the axis (CompareKey in 2D) becomes the node; lo..mid-1 form the left subtree,
    // mid+1..hi the right one. The returned node owns the subtree.
    static CKDNode* ConstructKDTree(CKDNode* pParent, std::vector<SIdPt<T, N>>& v, int lo, int hi, int depth);

    // The node of this subtree nearest to the query q (N coordinates). Among
    // equally near nodes the one met first by the search wins.
    CKDNode* ClosestNode(const T* q);
    const CKDNode* ClosestNode(const T* q) const;

    // Searches this subtree and replaces *ppBest and *pdBest (squared distance)
    // when it meets a node strictly closer than *pdBest.
    void FindClosestNode(const T* q, const CKDNode** ppBest, double* pdBest) const;

    // The k (>= 1) nearest points of this subtree: their ids and squared
    // distances in ascending distance, equal distances in the order found.
    // Both vectors must be empty on the call. Returns min(k, points in subtree).
    int ClosestPoints(const T* q, int k, std::vector<int>* pIds, std::vector<double>* pDist) const;

    // The node below which q would hang: descent until the chosen child is null.
    CKDNode* FindParentNode(const T* q);
    const CKDNode* FindParentNode(const T* q) const;

    // Appends (unsorted, in search order) the ids of all points whose squared
    // distance to q is at most dRadiusSq, a squared radius (pass r * r).
    // Entries already in *pIds stay in front. Returns the new size of *pIds.
    int NearbyPoints(const T* q, double dRadiusSq, std::vector<int>* pIds) const;

    // Squared distance between two points, with the instance's arithmetic.
    static double DistSq(const T* a, const T* b);

    // A built tree lives in one block whose first node is the subtree root, so
    // deleting that root releases the block.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    int m_nAxis; // split axis: depth mod N (0 x, 1 y, 2 z)
    int m_nId;   // id of the stored point
    T m_pt[N];   // the point

private:
    // > 0: first node of a block of that many nodes built together;
    // 0: a further node of such a block; -1: allocated alone.
    int m_nBlock;

public:
    CKDNode* m_pParent; // null at the root
    CKDNode* m_pLeft;   // coordinates not greater on m_nAxis; null if empty
    CKDNode* m_pRight;  // coordinates not less on m_nAxis; null if empty

private:
    template <class V> void Walk(const T* q, V& visitor) const;
    static CKDNode* BuildInBlock(CKDNode* pBlock, int& nUsed, CKDNode* pParent, std::vector<SIdPt<T, N>>& v,
                                 int lo, int hi, int depth);
};

} // namespace VOQ
