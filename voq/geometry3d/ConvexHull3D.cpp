#include "voq/geometry3d/ConvexHull3D.h"

#include <cmath>
#include <iostream>
#include <iterator>
#include <list>
#include <new>

namespace VOQ {

namespace {

template <class T> class CHullBuilder {
public:
    CHullBuilder(const CPt3D<T>* pts, int n) : m_pts(pts), m_n(n) {}

    // Builds the hull; false when the points span no volume or the topology
    // breaks.
    bool Build();
    void Write(std::vector<int>* out) const;
    int FaceCount() const { return static_cast<int>(m_faces.size()); }

private:
    struct SFace;
    struct SEdge;
    struct SVtx {
        int idx;
        T v[3];
        SEdge* dup = nullptr; // edge from this vertex to the point being added
        bool onHull = false;
    };
    struct SEdge {
        SVtx* end[2];
        SFace* adj[2] = {nullptr, nullptr};
        SFace* newFace = nullptr; // cone face built on this edge
        bool del = false;
    };
    struct SFace {
        SVtx* vtx[3];
        SEdge* edge[3];
        bool visible = false;
    };

    SVtx* AddVtx(int idx);
    SEdge* AddEdge(SVtx* a, SVtx* b);
    SFace* AddFace(SVtx* a, SVtx* b, SVtx* c, SEdge* e0, SEdge* e1, SEdge* e2);
    bool FindTriangle(int* pi, int* pj, int* pk) const;
    double VolumeSign(const SFace& f, const T* p) const;
    // Adds point a; returns 1 when the hull changed, 0 when not, -1 when the
    // structure is broken.
    int AddPoint(int a);
    void CleanUp();
    bool Balanced() const;

    const CPt3D<T>* m_pts;
    int m_n;
    std::list<SVtx> m_vtx;
    std::list<SEdge> m_edges;
    std::list<SFace> m_faces;
};

template <class T> typename CHullBuilder<T>::SVtx* CHullBuilder<T>::AddVtx(int idx)
{
    SVtx v;
    v.idx = idx;
    v.v[0] = m_pts[idx].x;
    v.v[1] = m_pts[idx].y;
    v.v[2] = m_pts[idx].z;
    m_vtx.push_back(v);
    return &m_vtx.back();
}

template <class T> typename CHullBuilder<T>::SEdge* CHullBuilder<T>::AddEdge(SVtx* a, SVtx* b)
{
    SEdge e;
    e.end[0] = a;
    e.end[1] = b;
    m_edges.push_back(e);
    return &m_edges.back();
}

template <class T>
typename CHullBuilder<T>::SFace* CHullBuilder<T>::AddFace(SVtx* a, SVtx* b, SVtx* c, SEdge* e0, SEdge* e1,
                                                          SEdge* e2)
{
    SFace f;
    f.vtx[0] = a;
    f.vtx[1] = b;
    f.vtx[2] = c;
    f.edge[0] = e0;
    f.edge[1] = e1;
    f.edge[2] = e2;
    m_faces.push_back(f);
    return &m_faces.back();
}

// The first triple i < j < k whose normalised cross product
// (Pj - Pi) x (Pk - Pi) has a component other than 0.
template <class T> bool CHullBuilder<T>::FindTriangle(int* pi, int* pj, int* pk) const
{
    for (int i = 0; i < m_n; ++i) {
        const CPt3D<T>& a = m_pts[i];
        for (int j = i + 1; j < m_n; ++j) {
            const CPt3D<T> u = m_pts[j] - a;
            // A zero edge gives a zero product with every third point.
            if (u.x == 0 && u.y == 0 && u.z == 0) continue;
            for (int k = j + 1; k < m_n; ++k) {
                const CPt3D<T> w = m_pts[k] - a;
                const T cx = u.y * w.z - u.z * w.y;
                const T cy = u.z * w.x - u.x * w.z;
                const T cz = u.x * w.y - u.y * w.x;
                const double len = std::sqrt(static_cast<double>(cx) * cx + static_cast<double>(cy) * cy +
                                             static_cast<double>(cz) * cz);
                // Squares of tiny components can underflow to a zero length;
                // such a product stays unscaled, so its components still count.
                const bool spans = len > 0 ? (cx / len != 0 || cy / len != 0 || cz / len != 0)
                                           : (len == 0 && (cx != 0 || cy != 0 || cz != 0));
                if (spans) {
                    *pi = i;
                    *pj = j;
                    *pk = k;
                    return true;
                }
            }
        }
    }
    return false;
}

// ((A - p) . ((B - p) x (C - p))) / 6: differences and 2 x 2 minors in T, the
// final sum in double. Negative when p sees the face.
template <class T> double CHullBuilder<T>::VolumeSign(const SFace& f, const T* p) const
{
    const T* A = f.vtx[0]->v;
    const T* B = f.vtx[1]->v;
    const T* C = f.vtx[2]->v;
    const T ax = A[0] - p[0], ay = A[1] - p[1], az = A[2] - p[2];
    const T bx = B[0] - p[0], by = B[1] - p[1], bz = B[2] - p[2];
    const T cx = C[0] - p[0], cy = C[1] - p[1], cz = C[2] - p[2];
    const T mx = by * cz - bz * cy;
    const T my = bz * cx - bx * cz;
    const T mz = bx * cy - by * cx;
    return (static_cast<double>(ax) * mx + static_cast<double>(ay) * my + static_cast<double>(az) * mz) / 6.0;
}

template <class T> int CHullBuilder<T>::AddPoint(int a)
{
    const T p[3] = {m_pts[a].x, m_pts[a].y, m_pts[a].z};
    bool anyVisible = false;
    for (SFace& f : m_faces) {
        for (const SVtx* v : f.vtx) {
            if (v->v[0] == p[0] && v->v[1] == p[1] && v->v[2] == p[2]) {
                for (SFace& g : m_faces) g.visible = false;
                return 0;
            }
        }
        f.visible = VolumeSign(f, p) < 0;
        if (f.visible) anyVisible = true;
    }
    if (!anyVisible) return 0;

    SVtx* pv = AddVtx(a);
    // Only the edges that existed before this point are examined; the cone
    // edges appended below are not.
    const auto last = std::prev(m_edges.end());
    for (auto it = m_edges.begin();; ++it) {
        SEdge& e = *it;
        if (!e.adj[0] || !e.adj[1]) return -1;
        const bool v0 = e.adj[0]->visible, v1 = e.adj[1]->visible;
        if (v0 && v1) {
            e.del = true;
        } else if (v0 || v1) {
            for (SVtx* end : e.end)
                if (!end->dup) end->dup = AddEdge(end, pv);
            SEdge* d0 = e.end[0]->dup;
            SEdge* d1 = e.end[1]->dup;
            // Wind the cone face like the visible face it replaces.
            const SFace* vis = v0 ? e.adj[0] : e.adj[1];
            int i = 0;
            while (i < 3 && vis->vtx[i] != e.end[0]) ++i;
            const bool forward = i < 3 && vis->vtx[(i + 1) % 3] == e.end[1];
            SFace* nf = forward ? AddFace(e.end[0], e.end[1], pv, &e, d1, d0)
                                : AddFace(e.end[1], e.end[0], pv, &e, d0, d1);
            for (SEdge* d : {d0, d1}) {
                if (!d->adj[0])
                    d->adj[0] = nf;
                else if (!d->adj[1])
                    d->adj[1] = nf;
            }
            e.newFace = nf;
        }
        if (it == last) break;
    }
    return 1;
}

template <class T> void CHullBuilder<T>::CleanUp()
{
    for (auto it = m_edges.begin(); it != m_edges.end();) {
        if (it->del) {
            it = m_edges.erase(it);
            continue;
        }
        it->end[0]->onHull = true;
        it->end[1]->onHull = true;
        if (it->newFace) {
            if (it->adj[0] && it->adj[0]->visible)
                it->adj[0] = it->newFace;
            else
                it->adj[1] = it->newFace;
            it->newFace = nullptr;
        }
        ++it;
    }
    for (auto it = m_faces.begin(); it != m_faces.end();)
        it = it->visible ? m_faces.erase(it) : std::next(it);
    // On a sound hull every face corner is already marked through its edges;
    // marking them again keeps a face from outliving its corner when rounding
    // has broken the structure (the balance test then rejects the hull).
    for (SFace& f : m_faces)
        for (SVtx* v : f.vtx) v->onHull = true;
    for (auto it = m_vtx.begin(); it != m_vtx.end();) {
        if (!it->onHull) {
            it = m_vtx.erase(it);
            continue;
        }
        it->onHull = false;
        it->dup = nullptr;
        ++it;
    }
}

template <class T> bool CHullBuilder<T>::Balanced() const
{
    const size_t V = m_vtx.size(), E = m_edges.size(), F = m_faces.size();
    return F + 4 == 2 * V && 3 * F == 2 * E;
}

template <class T> bool CHullBuilder<T>::Build()
{
    int i, j, k;
    if (!FindTriangle(&i, &j, &k)) return false;

    SVtx* vi = AddVtx(i);
    SVtx* vj = AddVtx(j);
    SVtx* vk = AddVtx(k);
    SEdge* e0 = AddEdge(vi, vj);
    SEdge* e1 = AddEdge(vj, vk);
    SEdge* e2 = AddEdge(vk, vi);
    SFace* f0 = AddFace(vi, vj, vk, e0, e1, e2);
    SFace* f1 = AddFace(vk, vj, vi, e2, e1, e0);
    for (SEdge* e : {e0, e1, e2}) {
        e->adj[0] = f0;
        e->adj[1] = f1;
    }

    int m = 0;
    while (m < m_n) {
        const T p[3] = {m_pts[m].x, m_pts[m].y, m_pts[m].z};
        // A point with a NaN coordinate spans no volume: taken here it would
        // leave the flat double triangle standing as a hull.
        const double vol = VolumeSign(*f0, p);
        if (vol < 0 || vol > 0) break;
        ++m;
    }
    if (m == m_n) return false;
    int r = AddPoint(m);
    if (r < 0) return false;
    if (r > 0) CleanUp();

    for (int a = 0; a < m_n; ++a) {
        r = AddPoint(a);
        if (r < 0) return false;
        if (r > 0) CleanUp();
        if (!Balanced()) return false;
    }
    return true;
}

template <class T> void CHullBuilder<T>::Write(std::vector<int>* out) const
{
    out->resize(3 * m_faces.size());
    size_t o = 0;
    for (const SFace& f : m_faces)
        for (const SVtx* v : f.vtx) (*out)[o++] = v->idx;
}

} // namespace

template <class T> int ConvexHull(const CPt3D<T>* points, int n, std::vector<int>* indices)
{
    indices->clear();
    if (n < 4) return 0;
    try {
        CHullBuilder<T> hull(points, n);
        if (!hull.Build()) return 0;
        hull.Write(indices);
        return hull.FaceCount();
    } catch (const std::bad_alloc&) {
        indices->clear();
        std::cerr << "[ConvexHull] Insufficient memory.\n";
        return 0;
    }
}

template int ConvexHull<float>(const CPt3D<float>*, int, std::vector<int>*);
template int ConvexHull<double>(const CPt3D<double>*, int, std::vector<int>*);

} // namespace VOQ
