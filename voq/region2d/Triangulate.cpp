#include "voq/region2d/Triangulate.h"

#include <cmath>

#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/region2d/Area2.h"

namespace VOQ {

namespace {

using detail::Dif;
using detail::Sq2;

// (a1 - a0) x (b1 - b0)
template <class T>
inline double Cross(const CPt2D<T>& a0, const CPt2D<T>& a1, const CPt2D<T>& b0, const CPt2D<T>& b1)
{
    return Dif(a1.x, a0.x) * Dif(b1.y, b0.y) - Dif(a1.y, a0.y) * Dif(b1.x, b0.x);
}

// A NaN has no sign.
inline int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

inline int Dec(int i, int n) { return i == 0 ? n - 1 : i - 1; }
inline int Inc(int i, int n) { return i + 1 == n ? 0 : i + 1; }

} // namespace

bool FindPreNeighbour(const char* mask, int n, int v, int* prev)
{
    int p = v;
    do {
        p = Dec(p, n);
    } while (p != v && mask[p] == 0);
    *prev = p;
    return p != v;
}

bool FindNextNeighbour(const char* mask, int n, int v, int* next)
{
    int q = v;
    do {
        q = Inc(q, n);
    } while (q != v && mask[q] == 0);
    *next = q;
    return q != v;
}

bool FindNeighbour(const char* mask, int n, int v, int* prev, int* next)
{
    int p = Dec(v, n), q = Inc(v, n);
    while (mask[p] == 0 && p != q) p = Dec(p, n);
    while (mask[q] == 0 && q != p) q = Inc(q, n);
    *prev = p;
    *next = q;
    return p != q;
}

template <class T> int VertexTurn(const CPt2D<T>* pts, const char* mask, int n, int v)
{
    int p, q;
    if (!FindNeighbour(mask, n, v, &p, &q)) return 0;
    const double d = Cross(pts[p], pts[q], pts[p], pts[v]);
    if (d != 0) return Sign(d);
    const double dpq = Sq2(pts[p], pts[q]);
    return (dpq > Sq2(pts[v], pts[q]) && dpq > Sq2(pts[v], pts[p])) ? 1 : 0;
}

template <class T>
bool FindNeighbourOffLine(const CPt2D<T>* pts, const char* mask, int n, int a, int c, int* before, int* after)
{
    int b = Dec(a, n), f = Inc(a, n);
    for (;;) {
        if (b == f) return false;
        if (mask[b] != 0 && Cross(pts[b], pts[c], pts[b], pts[a]) != 0) break;
        b = Dec(b, n);
    }
    while (b != f) {
        if (mask[f] != 0 && Cross(pts[c], pts[f], pts[c], pts[a]) != 0) break;
        f = Inc(f, n);
    }
    *before = b;
    *after = f;
    return b != f;
}

template <class T> bool DiagonalInCorner(const CPt2D<T>* pts, const char* mask, int n, int a, int c, int s)
{
    const int t = VertexTurn(pts, mask, n, a);
    if (t == 0) return false;
    int am, ap;
    if (!FindNeighbourOffLine(pts, mask, n, a, c, &am, &ap)) return false;
    const int g = s * Sign(Cross(pts[a], pts[am], pts[a], pts[c]));
    const int h = s * Sign(Cross(pts[c], pts[ap], pts[c], pts[a]));
    if (s * t > 0) return g > 0 && h > 0;
    return !(g < 0 && h < 0);
}

template <class T> bool TestEar(const CPt2D<T>* pts, char* mask, int n, int v, int s, double* key)
{
    if (mask[v] == 0) return false;
    int p, q;
    if (!FindNeighbour(mask, n, v, &p, &q)) return false;
    const double c = Area2(pts[p], pts[v], pts[q]);
    if (c == 0 || std::isnan(c)) {
        if (pts[v] == pts[p] || pts[v] == pts[q]) {
            mask[v] = 0;
        } else {
            const double dpq = Sq2(pts[p], pts[q]);
            if (Sq2(pts[v], pts[p]) > dpq || Sq2(pts[v], pts[q]) > dpq) mask[v] = 2;
        }
        return false;
    }
    if (!DiagonalInCorner(pts, mask, n, p, q, s) || !DiagonalInCorner(pts, mask, n, q, p, s)) return false;

    int first = 0;
    while (first < n && mask[first] == 0) ++first;
    const CLine2D<T> diag(pts[p], pts[q]);
    for (int j = first;;) {
        int k = j + 1;
        while (k < n && mask[k] == 0) ++k;
        const bool wrap = k >= n;
        if (wrap) k = first;
        if (k != j && j != p && j != q && k != p && k != q) {
            // Touches at the diagonal's own ends (bits 2 and 4) are the
            // repeated bridge points of a joined region and do not block.
            const int code = IntsecSegSeg(diag, CLine2D<T>(pts[j], pts[k]));
            if (code > 0 && (code & 6) == 0) return false;
        }
        if (wrap) break;
        j = k;
    }
    *key = Sq2(pts[p], pts[v]) + Sq2(pts[p], pts[q]) + Sq2(pts[v], pts[q]);
    return true;
}

void RemovePos(std::multimap<double, int>* queue, int v)
{
    for (auto it = queue->begin(); it != queue->end(); ++it) {
        if (it->second == v) {
            queue->erase(it);
            return;
        }
    }
}

template <class T> int TriangulatePolygon(const CPt2D<T>* pts, int n, std::vector<int>* out)
{
    out->clear();
    if (n < 3) return 0;
    const int s = Sign(Area2(pts, n));
    if (s == 0) return 0;

    std::vector<char> live(static_cast<size_t>(n), 1), ear(static_cast<size_t>(n), 0);
    char* mask = live.data();
    std::multimap<double, int> queue;
    double key = 0;

    for (int v = 0; v < n;) {
        ear[v] = TestEar(pts, mask, n, v, s, &key) ? 1 : 0;
        if (mask[v] == 2) {
            // A spike tip goes at once; the vertex before it saw it as a
            // neighbour, so it is tested again when it was tested already.
            mask[v] = 0;
            int u;
            if (FindPreNeighbour(mask, n, v, &u) && u < v) {
                if (ear[u]) RemovePos(&queue, u);
                ear[u] = 0;
                v = u;
                continue;
            }
        } else if (ear[v]) {
            queue.emplace(key, v);
        }
        ++v;
    }

    while (!queue.empty()) {
        const int v = queue.begin()->second;
        queue.erase(queue.begin());
        int p, q;
        if (!FindNeighbour(mask, n, v, &p, &q)) break;
        out->push_back(p);
        out->push_back(v);
        out->push_back(q);
        ear[v] = 0;
        mask[v] = 0;
        if (ear[p]) RemovePos(&queue, p);
        if (ear[q]) RemovePos(&queue, q);
        ear[p] = TestEar(pts, mask, n, p, s, &key) ? 1 : 0;
        if (ear[p]) queue.emplace(key, p);
        ear[q] = TestEar(pts, mask, n, q, s, &key) ? 1 : 0;
        if (ear[q]) queue.emplace(key, q);
    }

    int last[3], m = 0;
    for (int i = 0; i < n && m <= 3; ++i) {
        if (mask[i] != 1) continue;
        if (m < 3) last[m] = i;
        ++m;
    }
    if (m == 3) out->insert(out->end(), last, last + 3);
    return static_cast<int>(out->size() / 3);
}

template <class T> int TriangulatePolygon(const CPt2D<T>* pts, int n, std::vector<CPt2D<T>>* out)
{
    out->clear();
    std::vector<int> idx;
    TriangulatePolygon(pts, n, &idx);
    out->reserve(idx.size());
    for (int k : idx) out->push_back(pts[k]);
    return static_cast<int>(out->size() / 3);
}

template <class T> int CRing2D<T>::Triangulate(std::vector<CPt2D<T>>* out) const
{
    out->clear();
    Rim poly;
    std::vector<CPt2D<int>> origin;
    CombineRim(&poly, &origin);
    if (poly.empty()) return 0;
    return TriangulatePolygon(poly.data(), static_cast<int>(poly.size()), out);
}

template <class T> int CRing2D<T>::TriangulateIdx(std::vector<CPt2D<int>>* out) const
{
    out->clear();
    Rim poly;
    std::vector<CPt2D<int>> origin;
    CombineRim(&poly, &origin);
    if (poly.empty()) return 0;
    std::vector<int> idx;
    TriangulatePolygon(poly.data(), static_cast<int>(poly.size()), &idx);
    out->reserve(idx.size());
    for (int k : idx) out->push_back(origin[static_cast<size_t>(k)]);
    return static_cast<int>(out->size());
}

#define VOQ_TRIANGULATE_INST(T)                                                                              \
    template int TriangulatePolygon<T>(const CPt2D<T>*, int, std::vector<int>*);                             \
    template int TriangulatePolygon<T>(const CPt2D<T>*, int, std::vector<CPt2D<T>>*);                        \
    template int VertexTurn<T>(const CPt2D<T>*, const char*, int, int);                                      \
    template bool FindNeighbourOffLine<T>(const CPt2D<T>*, const char*, int, int, int, int*, int*);          \
    template bool DiagonalInCorner<T>(const CPt2D<T>*, const char*, int, int, int, int);                     \
    template bool TestEar<T>(const CPt2D<T>*, char*, int, int, int, double*);                                \
    template int CRing2D<T>::Triangulate(std::vector<CPt2D<T>>*) const;                                      \
    template int CRing2D<T>::TriangulateIdx(std::vector<CPt2D<int>>*) const;

VOQ_TRIANGULATE_INST(int)
VOQ_TRIANGULATE_INST(float)
VOQ_TRIANGULATE_INST(double)

} // namespace VOQ
