/*
 * Decides where a segment, rectangle outline, polyline or other region lies against a region with
 * holes, and finds where lines or polylines cross its rims. LineInRing classifies each segment
 * from the PtIn codes of its end points and, when needed, a crossing test against every rim. CFold
 * merges the segment codes, and callers return 2 at the first crossing segment.
 */
#include "voq/region2d/RgPosition.h"

#include <type_traits>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/Line2D.h"

namespace VOQ {

namespace {

template <class T> int RimSize(const std::vector<CPt2D<T>>& r) { return static_cast<int>(r.size()); }

// Whether the segment crosses any rim (an empty outer rim counts as no rim at
// all). Stops at the first crossing.
template <class T> bool SegCrossesRing(const CLine2D<T>& seg, const CRing2D<T>& rg)
{
    const auto& o = rg.ORim();
    if (o.empty()) return false;
    CPt2D<T> p;
    if (IntsecLnPy(seg, o.data(), RimSize(o), true, 1, &p, static_cast<int*>(nullptr))) return true;
    for (const auto& h : rg.AllIRim())
        if (!h.empty() && IntsecLnPy(seg, h.data(), RimSize(h), true, 1, &p, static_cast<int*>(nullptr)))
            return true;
    return false;
}

// Position code of one segment against the region.
template <class T> int LineInRing(const CLine2D<T>& seg, const CRing2D<T>& rg)
{
    // PtIn answers 0 outside, 1 inside and other codes on the boundary. One end inside and the
    // other outside is a crossing without running the rim test.
    const int a = rg.PtIn(seg.start);
    const int b = rg.PtIn(seg.end);
    if ((a == 0 && b == 1) || (a == 1 && b == 0)) return 2;
    if (SegCrossesRing(seg, rg)) return 2;
    // For example, a start on the boundary with the end inside and no crossing gives 1.
    if (a == 0 || a == 1) return a;
    if (b == 0 || b == 1) return b;
    return -1;
}

// Folds the codes of a shape's pieces; the caller stops at the first 2.
class CFold {
public:
    // Returns true when the piece ends the test (code 2).
    bool Add(int code)
    {
        if (code == 2) return true;
        if (code == 0)
            m_out = true;
        else if (code == 1)
            m_in = true;
        else
            m_undecided = true;
        return false;
    }
    // Only undecided pieces, or none at all, give -1. An undecided piece beside a decided one
    // counts as disagreement, as does a mix of inside and outside; both give 2.
    int Result() const
    {
        if (!m_out && !m_in) return -1;
        if (m_undecided || (m_out && m_in)) return 2;
        return m_in ? 1 : 0;
    }

private:
    bool m_out = false, m_in = false, m_undecided = false;
};

} // namespace

template <class T> int RectInRing(const CRect<T>& rc, const CRing2D<T>& rg)
{
    const CPt2D<T> lt(rc.left, rc.top), rt(rc.right, rc.top), lb(rc.left, rc.bottom), rb(rc.right, rc.bottom);
    const CLine2D<T> sides[4] = {CLine2D<T>(lt, rt), CLine2D<T>(lb, rb), CLine2D<T>(lt, lb),
                                 CLine2D<T>(rt, rb)};
    CFold fold;
    for (const CLine2D<T>& s : sides)
        if (fold.Add(LineInRing(s, rg))) return 2;
    return fold.Result();
}

template <class T> int PolyInRing(const CPt2D<T>* pts, int n, bool closed, const CRing2D<T>& rg)
{
    CFold fold;
    for (int k = 0; k + 1 < n; ++k)
        if (fold.Add(LineInRing(CLine2D<T>(pts[k], pts[k + 1]), rg))) return 2;
    // For n = 1 the closing piece runs from point 0 to itself, so the point alone decides. For n =
    // 0 nothing is added and the fold gives -1.
    if (closed && n >= 1 && fold.Add(LineInRing(CLine2D<T>(pts[n - 1], pts[0]), rg))) return 2;
    return fold.Result();
}

// a is taken by value, so the caller's region is copied. A rim answering -1 goes into the fold
// too, so it yields 2 beside a decided rim.
template <class T> int RingInRing(CRing2D<T> a, const CRing2D<T>& b)
{
    CFold fold;
    if (!a.ORim().empty() && fold.Add(PolyInRing(a.ORim().data(), RimSize(a.ORim()), true, b))) return 2;
    for (const auto& h : a.AllIRim())
        if (!h.empty() && fold.Add(PolyInRing(h.data(), RimSize(h), true, b))) return 2;
    return fold.Result();
}

template <class T, class U>
int IntsecLnRg(double a, double b, double c, const CRing2D<T>& rg, std::vector<CPt2D<U>>* pts,
               std::vector<CPt2D<int>>* pairs)
{
    static_assert(std::is_same_v<T, U>, "the crossing points share the region's coordinate type");
    pts->clear();
    if (pairs) pairs->clear();
    const auto& o = rg.ORim();
    if (o.empty()) return 0;
    std::vector<CPt2D<T>> found;
    std::vector<int> edges;
    // found and edges are reused for every rim. Each rim's points are appended to *pts, and
    // matching pairs are appended by the same order.
    auto collect = [&](const std::vector<CPt2D<T>>& rim, int rimNo) {
        IntsecLnPy(a, b, c, rim.data(), RimSize(rim), true, &found, &edges);
        pts->insert(pts->end(), found.begin(), found.end());
        if (pairs)
            for (int e : edges) pairs->emplace_back(rimNo, e);
    };
    // -1 marks the outer rim and inner rims keep their index k, so a skipped empty rim leaves a
    // gap in the numbering instead of shifting later ones.
    collect(o, -1);
    for (int k = 0; k < rg.CountIRim(); ++k)
        if (!rg.IRim(k).empty()) collect(rg.IRim(k), k);
    return static_cast<int>(pts->size());
}

template <class T, class U>
int IntsecLnRg(double a, double b, double c, const CRing2D<T>& rg, std::vector<SIntsec<U>>* xs)
{
    xs->clear();
    std::vector<CPt2D<U>> pts;
    std::vector<CPt2D<int>> pairs;
    const int n = IntsecLnRg(a, b, c, rg, &pts, &pairs);
    xs->reserve(static_cast<size_t>(n));
    // Record i takes its rim and edge from pairs[i] and its point from pts[i]; the leading 0 is
    // the object index.
    for (int i = 0; i < n; ++i) xs->emplace_back(0, pairs[i].x, pairs[i].y, pts[i]);
    return n;
}

template <class T> bool IntsecPyRg(const CPt2D<T>* pts, int n, bool closed, const CRing2D<T>& rg)
{
    if (n <= 0) return false;
    for (int k = 0; k + 1 < n; ++k)
        if (SegCrossesRing(CLine2D<T>(pts[k], pts[k + 1]), rg)) return true;
    // With n == 1 there is no closing segment and the loop does not run, so a single point never
    // crosses.
    return closed && n != 1 && SegCrossesRing(CLine2D<T>(pts[n - 1], pts[0]), rg);
}

template <class T>
CPt2D<int> ClosestEdgePoint(const CRing2D<T>& rg, const CPt2D<T>& q, CPt2D<T>* foot, double* dist)
{
    *dist = -1.0;
    // *dist starts at -1 as a not-yet-found mark. The test below -0.5 accepts the first edge, and
    // the strict < keeps the earlier of equally near edges.
    CPt2D<int> best(0, 0);
    auto visit = [&](const std::vector<CPt2D<T>>& rim, int rimNo) {
        const int n = RimSize(rim);
        for (int k = 0; k < n; ++k) {
            CPt2D<T> f;
            // The last edge wraps to vertex 0, and a one-vertex rim gives an edge from the point
            // to itself.
            const double d = DistPtSeg(q, CLine2D<T>(rim[k], rim[k + 1 < n ? k + 1 : 0]), &f);
            if (*dist < -0.5 || d < *dist) {
                *foot = f;
                *dist = d;
                best = CPt2D<int>(rimNo, k);
            }
        }
    };
    visit(rg.ORim(), 0);
    for (int k = 0; k < rg.CountIRim(); ++k) visit(rg.IRim(k), k + 1);
    return best;
}

template int RectInRing<float>(const CRect<float>&, const CRing2D<float>&);
template int PolyInRing<float>(const CPt2D<float>*, int, bool, const CRing2D<float>&);
template int RingInRing<float>(CRing2D<float>, const CRing2D<float>&);
template int IntsecLnRg<float, float>(double, double, double, const CRing2D<float>&,
                                      std::vector<CPt2D<float>>*, std::vector<CPt2D<int>>*);
template int IntsecLnRg<float, float>(double, double, double, const CRing2D<float>&,
                                      std::vector<SIntsec<float>>*);
template int IntsecLnRg<double, double>(double, double, double, const CRing2D<double>&,
                                        std::vector<CPt2D<double>>*, std::vector<CPt2D<int>>*);
template int IntsecLnRg<double, double>(double, double, double, const CRing2D<double>&,
                                        std::vector<SIntsec<double>>*);
template bool IntsecPyRg<float>(const CPt2D<float>*, int, bool, const CRing2D<float>&);
template CPt2D<int> ClosestEdgePoint<float>(const CRing2D<float>&, const CPt2D<float>&, CPt2D<float>*,
                                            double*);

} // namespace VOQ
