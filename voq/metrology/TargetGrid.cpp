/*
 * Locates calibration-target grids in an image from dark square detections. Both grid finders take
 * the squares from ImgBlackSquare and use PickCorners to find the four outermost detections and
 * their mean width. They then run edge scans along ScanLine segments joining those detections to
 * count grid lines on each border, and a count check against the detections rejects incomplete
 * grids. The circle grid orders the detections row by row (given at least two rows and columns)
 * and takes each centroid. The square grid intersects lines through matching border edges and,
 * unless coarse, hands the corners to ImgRefineSquareGrid, which refits each square's sides.
 */
#include "voq/metrology/TargetGrid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Fit2D.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/metrology/BlackSquare.h"
#include "voq/metrology/EdgePts.h"

namespace VOQ {

namespace {

// Indexes into the detection list of the four outermost squares, plus their mean width in pixels
// (truncated).
struct SCorners {
    std::size_t tl = 0, tr = 0, bl = 0, br = 0;
    int mw = 0;
};

// Extremes along the diagonals: top-left minimises left + top, bottom-right maximises right +
// bottom, top-right maximises right - top and bottom-left maximises bottom - left. All start at
// index 0 and comparisons are strict, so ties keep the earliest detection. An empty list returns
// mw = 0, which callers reject.
SCorners PickCorners(const std::vector<CRect<int>>& sq)
{
    SCorners c;
    long sum = 0;
    for (std::size_t i = 0; i < sq.size(); ++i) {
        const CRect<int>& r = sq[i];
        const CRect<int>&tl = sq[c.tl], &tr = sq[c.tr], &bl = sq[c.bl], &br = sq[c.br];
        if (r.left + r.top < tl.left + tl.top) c.tl = i;
        if (r.right - r.top > tr.right - tr.top) c.tr = i;
        if (r.bottom - r.left > bl.bottom - bl.left) c.bl = i;
        if (r.right + r.bottom > br.right + br.bottom) c.br = i;
        sum += r.Width();
    }
    c.mw = sq.empty() ? 0 : static_cast<int>(sum / static_cast<long>(sq.size()));
    return c;
}

inline CPt2D<int> Centre(const CRect<int>& r)
{
    // Integer centre, truncated by the division.
    return CPt2D<int>((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The scan line between the centres of squares s1 and s2, extended beyond
// each end by half that square's width plus mw / 2. horizontal says how a
// line of coinciding ends is laid. d1, d2 shift the ends (single-row or
// single-column lifts) along the perpendicular axis.
CLine2D<int> ScanLine(const CRect<int>& s1, const CRect<int>& s2, int mw, bool horizontal, int d1, int d2)
{
    CPt2D<int> c1 = Centre(s1), c2 = Centre(s2);
    if (horizontal) {
        c1.y += d1;
        c2.y += d2;
    } else {
        c1.x += d1;
        c2.x += d2;
    }
    // Each end reaches half its square past the centre plus half the mean width. A square of width
    // 20 with mw 20 gives 20 px past the centre, so the scan starts outside the outer squares and
    // crosses both of their sides.
    const int e1 = s1.Width() / 2 + mw / 2, e2 = s2.Width() / 2 + mw / 2;
    // Equal centres (one square at both ends) give no direction, so the segment is laid along the
    // requested axis instead.
    if (c1 == c2) {
        if (horizontal) return CLine2D<int>(c1.x - e1, c1.y, c1.x + e2, c1.y);
        return CLine2D<int>(c1.x, c1.y - e1, c1.x, c1.y + e2);
    }
    CLine2D<int> l(c1, c2);
    l.SetLength(l.Length() + e1, 2);
    l.SetLength(l.Length() + e2, 0);
    return l;
}

} // namespace

template <class T>
CPt2D<double> ImgBlackCircleCenter(const T* img, int width, int height, const CRect<int>& square)
{
    const CRect<int> im(0, 0, width, height);
    // The search box is the square grown by a third of its size on every side, clipped to the
    // image; a 12-pixel square gives 4 pixels of margin.
    const int dx = square.Width() / 3, dy = square.Height() / 3;
    const CRect<int> E =
        CRect<int>(square.left - dx, square.top - dy, square.right + dx, square.bottom + dy) & im;
    if (E.IsEmpty()) return CPt2D<double>(0, 0);
    // Mean of a 3 x 3 patch clipped to the image; 0 if the patch lies wholly outside.
    auto patch = [&](int x0, int y0) {
        const CRect<int> p = CRect<int>(x0, y0, x0 + 3, y0 + 3) & im;
        double s = 0;
        int n = 0;
        for (int y = p.top; y < p.bottom; ++y)
            for (int x = p.left; x < p.right; ++x, ++n)
                s += static_cast<double>(img[static_cast<std::ptrdiff_t>(y) * width + x]);
        return n > 0 ? static_cast<float>(s / n) : 0.0f;
    };
    const float m1 = patch(E.left, E.top), m2 = patch(E.right - 3, E.top), m3 = patch(E.left, E.bottom - 3),
                m4 = patch(E.right - 3, E.bottom - 3);
    const float m0 = patch((E.left + E.right) / 2 - 1, (E.top + E.bottom) / 2 - 1);
    // The threshold lies halfway between the centre patch and the mean of the four corner patches:
    // centre 20 and corners 200 give 110. Only pixels strictly below it count toward the centroid.
    const float thr = 0.5f * (m0 + 0.25f * (m1 + m2 + m3 + m4));
    double sx = 0, sy = 0;
    long n = 0;
    for (int y = E.top; y < E.bottom; ++y)
        for (int x = E.left; x < E.right; ++x)
            if (img[static_cast<std::ptrdiff_t>(y) * width + x] < thr) {
                sx += x;
                sy += y;
                ++n;
            }
    return n > 0 ? CPt2D<double>(sx / n, sy / n) : CPt2D<double>(0, 0);
}

template <class T, class D>
bool ImgBlackCircleGrid(const T* img, int width, int height, const CRect<int>& roi, T contrast,
                        std::vector<D>* integral, std::vector<CPt2D<double>>* centres, int* columns,
                        int* rows)
{
    const CRect<int> r = CRect<int>(0, 0, width, height) & roi;
    // centres is cleared up front, so every false return leaves it empty.
    centres->clear();
    std::vector<CRect<int>> sq;
    if (r.IsEmpty() || ImgBlackSquare<T, D>(img, width, height, r, contrast, 12,
                                            std::min(r.Width(), r.Height()), integral, &sq) <= 0)
        return false;
    const SCorners k = PickCorners(sq);
    // Rejects a too small or empty detection set before any scan. hw, a quarter of the mean width,
    // is passed to every edge scan.
    if (k.mw < 6) return false;
    const int hw = k.mw / 4;
    std::vector<CPt2D<int>> top, bottom, left, right;
    ImgLineEdgePts<T>(img, width, height, r, ScanLine(sq[k.tl], sq[k.tr], k.mw, true, 0, 0), contrast, 0, hw,
                      &top);
    ImgLineEdgePts<T>(img, width, height, r, ScanLine(sq[k.bl], sq[k.br], k.mw, true, 0, 0), contrast, 0, hw,
                      &bottom);
    *columns = static_cast<int>(top.size());
    if (bottom.size() != top.size()) return false;
    ImgLineEdgePts<T>(img, width, height, r, ScanLine(sq[k.tl], sq[k.bl], k.mw, false, 0, 0), contrast, 0, hw,
                      &left);
    ImgLineEdgePts<T>(img, width, height, r, ScanLine(sq[k.tr], sq[k.br], k.mw, false, 0, 0), contrast, 0, hw,
                      &right);
    *rows = static_cast<int>(left.size());
    if (right.size() != left.size()) return false;
    // Each circle is crossed twice on each border scan, so a full grid gives 2 x columns by 2 x
    // rows edges. A 5 x 4 grid has 10 top and 8 left edges, and 10 * 8 = 80 = 4 * 20 detections.
    if (static_cast<long>(*columns) * *rows != 4L * static_cast<long>(sq.size())) return false;
    const int cols = *columns / 2, rws = *rows / 2;
    *columns = cols;
    *rows = rws;
    std::vector<CPt2D<int>> tc(cols), bc(cols), lc(rws), rc(rws);
    // Consecutive edge pairs are taken as the two sides of one circle. Their midpoints locate each
    // column along the top and bottom borders and each row along the left and right borders.
    for (int i = 0; i < cols; ++i) {
        tc[i] = MidPoint<int>(top[2 * i], top[2 * i + 1]);
        bc[i] = MidPoint<int>(bottom[2 * i], bottom[2 * i + 1]);
    }
    for (int j = 0; j < rws; ++j) {
        lc[j] = MidPoint<int>(left[2 * j], left[2 * j + 1]);
        rc[j] = MidPoint<int>(right[2 * j], right[2 * j + 1]);
    }
    // Reorders the detections in place, row by row. With a single row or column this is skipped
    // and the detection order is kept.
    if (cols > 1 && rws > 1) {
        std::size_t c = 0;
        for (int j = 0; j < rws; ++j)
            for (int i = 0; i < cols; ++i) {
                const float u = static_cast<float>(j) / static_cast<float>(rws - 1);
                const float v = static_cast<float>(i) / static_cast<float>(cols - 1);
                // Expected centre of cell (i, j), interpolated between the border estimates. With
                // 4 rows, row 1 takes u = 1/3, so x lies a third of the way from the top to the
                // bottom column midpoint; y moves across the row by v in the same way, and + 0.5
                // rounds.
                const int x = static_cast<int>(bc[i].x * u + tc[i].x * (1 - u) + 0.5f);
                const int y = static_cast<int>(rc[j].y * v + lc[j].y * (1 - v) + 0.5f);
                // Searches only the detections not yet placed and swaps the first one containing
                // the point into slot c. A point inside none of them leaves slot c for the next
                // cell.
                for (std::size_t m = c; m < sq.size(); ++m)
                    if (sq[m].PtIn(x, y)) {
                        std::swap(sq[m], sq[c]);
                        ++c;
                        break;
                    }
            }
    }
    // One centroid per detection, in the reordered sequence; the count check above makes this
    // columns x rows entries.
    for (const CRect<int>& s : sq) centres->push_back(ImgBlackCircleCenter<T>(img, width, height, s));
    return true;
}

template <class T, class D>
bool ImgBlackSquareGrid(const T* img, int width, int height, const CRect<int>& roi, T contrast,
                        std::vector<D>* integral, std::vector<CPt2D<double>>* corners, int* columns,
                        int* rows, std::vector<CRect<int>>* squares, std::vector<CPt2D<int>>* edgePoints,
                        std::vector<CLine2D<int>>* lines, bool coarse)
{
    const CRect<int> r = CRect<int>(0, 0, width, height) & roi;
    corners->clear();
    if (squares) squares->clear();
    if (edgePoints) edgePoints->clear();
    if (lines) lines->clear();
    std::vector<CRect<int>> sq;
    if (r.IsEmpty() || ImgBlackSquare<T, D>(img, width, height, r, contrast, 12,
                                            std::min(r.Width(), r.Height()), integral, &sq) <= 0)
        return false;
    // squares receives the detections in ImgBlackSquare's order; they are not reordered here.
    if (squares) *squares = sq;
    const SCorners k = PickCorners(sq);
    if (k.mw < 6) return false;
    const int hw = k.mw / 4;
    // In a single row (or column), the two opposite border scans would run through the same
    // centres. lift shifts them by a fifth of the square's height (or width), up and down (or left
    // and right), so each side is crossed at two distinct points; a 30-pixel-high square is
    // shifted by 6.
    const bool oneRow = k.tl == k.bl && k.tr == k.br, oneCol = k.tl == k.tr && k.bl == k.br;
    auto lift = [](const CRect<int>& s, bool vert) {
        return static_cast<int>(0.2 * (vert ? s.Height() : s.Width()) + 0.5);
    };
    // The construction (scan lines and clipped grid lines) is reported only in coarse mode.
    const bool report = lines && coarse;
    auto scan = [&](const CRect<int>& s1, const CRect<int>& s2, bool horizontal, int sign, bool apply,
                    std::vector<CPt2D<int>>* e) {
        const int d1 = apply ? sign * lift(s1, horizontal) : 0, d2 = apply ? sign * lift(s2, horizontal) : 0;
        const CLine2D<int> l = ScanLine(s1, s2, k.mw, horizontal, d1, d2);
        if (report) lines->push_back(l);
        ImgLineEdgePts<T>(img, width, height, r, l, contrast, 0, hw, e);
    };
    std::vector<CPt2D<int>> top, bottom, left, right;
    scan(sq[k.tl], sq[k.tr], true, -1, oneRow, &top);
    scan(sq[k.bl], sq[k.br], true, 1, oneRow, &bottom);
    *columns = static_cast<int>(top.size());
    if (bottom.size() != top.size()) return false;
    const int cols = *columns;
    std::vector<double> A, B, C;
    // Every line's coefficients are pushed even when LineEqu fails (then all zero). This keeps
    // vertical line i at index i and horizontal line j at cols + j.
    auto gridLine = [&](const CPt2D<int>& p, const CPt2D<int>& q) {
        double a = 0, b = 0, c = 0;
        if (CLine2D<int>(p, q).LineEqu(&a, &b, &c) && report) {
            CLine2D<int> seg;
            if (IntsecLnRc<int>(a, b, c, r, &seg)) lines->push_back(seg);
        }
        A.push_back(a);
        B.push_back(b);
        C.push_back(c);
    };
    // Vertical lines join matching edges of the top and bottom scans, and they must be stored
    // before the horizontal ones.
    for (int i = 0; i < cols; ++i) gridLine(top[i], bottom[i]);
    scan(sq[k.tl], sq[k.bl], false, -1, oneCol, &left);
    scan(sq[k.tr], sq[k.br], false, 1, oneCol, &right);
    *rows = static_cast<int>(left.size());
    // Same count check as the circle grid: the product of the two line counts must be four per
    // square.
    if (right.size() != left.size() || static_cast<long>(cols) * *rows != 4L * static_cast<long>(sq.size()))
        return false;
    const int rws = *rows;
    for (int j = 0; j < rws; ++j) gridLine(left[j], right[j]);
    if (edgePoints && coarse)
        for (const auto* v : {&top, &bottom, &left, &right})
            edgePoints->insert(edgePoints->end(), v->begin(), v->end());
    // Corners are produced row by row, row j from horizontal line j and column i from vertical
    // line i. Only a result of 1 from Intersect is kept, so any failed line makes the count fall
    // short and ok false.
    for (int j = 0; j < rws; ++j)
        for (int i = 0; i < cols; ++i) {
            CPt2D<double> p;
            if (Intersect<double>(A[i], B[i], C[i], A[cols + j], B[cols + j], C[cols + j], &p) == 1)
                corners->push_back(p);
        }
    const bool ok = static_cast<long>(cols) * rws == static_cast<long>(corners->size());
    // Refinement appends its own points and outlines to edgePoints and lines; the coarse
    // construction is not reported.
    if (ok && !coarse)
        ImgRefineSquareGrid<T>(img, width, height, roi, cols, rws, contrast, corners, edgePoints, lines);
    return ok;
}

template <class T>
void ImgRefineSquareGrid(const T* img, int width, int height, const CRect<int>& roi, int columns, int rows,
                         T contrast, std::vector<CPt2D<double>>* corners, std::vector<CPt2D<int>>* edgePoints,
                         std::vector<CLine2D<int>>* lines)
{
    const CRect<int> r = CRect<int>(0, 0, width, height) & roi;
    // Each 2 x 2 block of corners (rows f, f + 1 and columns h, h + 1) is one square. A trailing
    // odd row or column of corners is left as it is.
    if (rows < 2 || columns < 2) return;
    if (static_cast<long>(corners->size()) != static_cast<long>(rows) * columns) return;
    std::vector<CPt2D<double>> pts;
    auto rnd = [](double v) { return static_cast<int>(v + 0.5); };
    for (int f = 0; f + 1 < rows; f += 2)
        for (int h = 0; h + 1 < columns; h += 2) {
            // Corner order is TL, TR, BR, BL, so side s runs from corner s to s + 1: top, right,
            // bottom, left.
            const std::size_t idx[4] = {static_cast<std::size_t>(f) * columns + h,
                                        static_cast<std::size_t>(f) * columns + h + 1,
                                        static_cast<std::size_t>(f + 1) * columns + h + 1,
                                        static_cast<std::size_t>(f + 1) * columns + h};
            CPt2D<double> P[4];
            for (int i = 0; i < 4; ++i) P[i] = (*corners)[idx[i]];
            double la[4] = {0, 0, 0, 0}, lb[4] = {0, 0, 0, 0}, lc[4] = {0, 0, 0, 0};
            for (int s = 0; s < 4; ++s) {
                const CLine2D<double> side(P[s], P[(s + 1) % 4]);
                const double L = side.Length();
                // Trims 15 % at each end so the corners stay out of the scan. A 40-pixel side is
                // scanned from 6 to 34 with 28 samples and parameters 5 and 20. Sides shorter than
                // about 4.3 pixels give fewer than 3 samples and are skipped.
                const double t = 0.15 * L;
                const int n = static_cast<int>(L - 2 * t);
                if (n < 3) continue;
                CPt2D<double> a, b;
                if (!side.GetPointAt(t, &a) || !side.GetPointAt(L - t, &b)) continue;
                ImgEdgePtsAcrossLine<T>(img, width, height, r, CLine2D<double>(a, b), contrast, -1,
                                        static_cast<int>(0.125 * L), static_cast<int>(0.5 * L), n, &pts,
                                        nullptr);
                if (pts.size() < 2) continue;
                if (edgePoints)
                    for (const auto& p : pts) edgePoints->push_back(CPt2D<int>(rnd(p.x), rnd(p.y)));
                FitLine<double>(pts.data(), static_cast<int>(pts.size()), &la[s], &lb[s], &lc[s]);
            }
            // Corner i is the crossing of its two sides: TL = top and left, TR = top and right, BR
            // = bottom and right, BL = bottom and left. A skipped side keeps all-zero
            // coefficients. Only a result of 1 replaces the corner; otherwise the coarse value
            // stays.
            const int pairs[4][2] = {{0, 3}, {0, 1}, {2, 1}, {2, 3}};
            for (int i = 0; i < 4; ++i) {
                const int u = pairs[i][0], v = pairs[i][1];
                CPt2D<double> p;
                if (Intersect<double>(la[u], lb[u], lc[u], la[v], lb[v], lc[v], &p) == 1) {
                    (*corners)[idx[i]] = p;
                    P[i] = p;
                }
            }
            // lines receives the square's outline through its final corners, rounded to pixels.
            if (lines)
                for (int i = 0; i < 4; ++i)
                    lines->push_back(
                        CLine2D<int>(rnd(P[i].x), rnd(P[i].y), rnd(P[(i + 1) % 4].x), rnd(P[(i + 1) % 4].y)));
        }
}

// Only these instantiations are emitted, so other type pairs fail to link.
template CPt2D<double> ImgBlackCircleCenter<float>(const float*, int, int, const CRect<int>&);
template bool ImgBlackCircleGrid<float, float>(const float*, int, int, const CRect<int>&, float,
                                               std::vector<float>*, std::vector<CPt2D<double>>*, int*, int*);
template bool ImgBlackSquareGrid<float, float>(const float*, int, int, const CRect<int>&, float,
                                               std::vector<float>*, std::vector<CPt2D<double>>*, int*, int*,
                                               std::vector<CRect<int>>*, std::vector<CPt2D<int>>*,
                                               std::vector<CLine2D<int>>*, bool);
template bool ImgBlackSquareGrid<unsigned char, float>(const unsigned char*, int, int, const CRect<int>&,
                                                       unsigned char, std::vector<float>*,
                                                       std::vector<CPt2D<double>>*, int*, int*,
                                                       std::vector<CRect<int>>*, std::vector<CPt2D<int>>*,
                                                       std::vector<CLine2D<int>>*, bool);
template void ImgRefineSquareGrid<float>(const float*, int, int, const CRect<int>&, int, int, float,
                                         std::vector<CPt2D<double>>*, std::vector<CPt2D<int>>*,
                                         std::vector<CLine2D<int>>*);
template void ImgRefineSquareGrid<unsigned char>(const unsigned char*, int, int, const CRect<int>&, int, int,
                                                 unsigned char, std::vector<CPt2D<double>>*,
                                                 std::vector<CPt2D<int>>*, std::vector<CLine2D<int>>*);

} // namespace VOQ
