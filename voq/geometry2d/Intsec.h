// SIntsec<T>: one crossing of a line or polyline with the boundary of a set of
// regions: which region (nObj, an index into the caller's list, 0 when there
// is only one), which rim of it (nRim: -1 the outer rim, 0, 1, ... the inner
// rims), which edge of that rim (nEdge: edge e runs from vertex e to vertex
// e + 1; the closing edge has the last vertex's index) and where (pt).
// A plain record: it checks none of its indices. CmpX and CmpY order records
// by the point's x or y (strictly less, no tie-break) for std::sort.
// Instances: int, float, double.
#pragma once

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

template <class T> struct SIntsec {
    int nObj;
    int nRim;
    int nEdge;
    CPt2D<T> pt;

    SIntsec() : nObj(0), nRim(-1), nEdge(0), pt() {}
    SIntsec(int obj, int rim, int edge, const CPt2D<T>& p) : nObj(obj), nRim(rim), nEdge(edge), pt(p) {}
    // The object index is 0.
    SIntsec(int rim, int edge, const CPt2D<T>& p) : nObj(0), nRim(rim), nEdge(edge), pt(p) {}
    SIntsec(const SIntsec&) = default;
    SIntsec& operator=(const SIntsec&) = default;

    void Set(int obj, int rim, int edge, const CPt2D<T>& p)
    {
        nObj = obj;
        nRim = rim;
        nEdge = edge;
        pt = p;
    }
    // Keeps the object index.
    void Set(int rim, int edge, const CPt2D<T>& p)
    {
        nRim = rim;
        nEdge = edge;
        pt = p;
    }

    struct CmpX {
        bool operator()(const SIntsec& a, const SIntsec& b) const { return a.pt.x < b.pt.x; }
    };
    struct CmpY {
        bool operator()(const SIntsec& a, const SIntsec& b) const { return a.pt.y < b.pt.y; }
    };
};

} // namespace VOQ
