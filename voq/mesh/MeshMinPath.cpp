// The minimal surface path: a cut line near a section loop through cheap
// vertices, found as the least-cost column path through an image of
// cross-sections of the surface.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/ImgFilter.h"
#include "voq/mesh/CutGeometry.h"
#include "voq/mesh/Mesh.h"
#include "voq/metrology/LineData.h"

namespace VOQ {

namespace {

// Fill value for cost cells that get no valid sample, so the path search treats them as costly.
constexpr double kUnreachable = 31.41592653589793;
// Bounds of the cost image: a band of no more columns than this, and no
// more cells in all.
constexpr int kMaxCols = 4001;
// Checked before each new row is added, so the cost image can never grow past this many cells.
constexpr double kMaxCells = 16777216.0;

// Moves element k to the front; k is taken modulo the size, and an empty vector is left alone.
template <class V> void RotateLeft(V* v, std::size_t k)
{
    if (!v->empty())
        std::rotate(v->begin(), v->begin() + static_cast<std::ptrdiff_t>(k % v->size()), v->end());
}

// Moves the last element to the front.
template <class V> void RotateRightOne(V* v)
{
    if (!v->empty()) std::rotate(v->rbegin(), v->rbegin() + 1, v->rend());
}

} // namespace

// Samples cross-sections of the surface along the loop and lays them out as rows of a cost image.
// Each row is traced by TrackIntsec from the loop point's edge, then turned so the loop point
// comes first and positive offsets run along dir. Column j holds the interpolated quality at
// signed arc distance (j - h) * s from that point. ImgMinPathY picks a column per row, and
// SmoothPath smooths the picks. Each smoothed offset is mapped back to a 3D point and its face,
// and the result goes through FilterPath and then PathToEdge.
bool CMesh<float>::GetMinPath(const CPt3D<float>& dir, const std::vector<double>& quality,
                              const std::vector<CPt3D<float>>& loop, const std::vector<int>& edges,
                              std::vector<CPt3D<float>>* path, std::vector<int>* faces) const
{
    path->clear();
    faces->clear();
    const std::size_t n = loop.size();
    // Needs at least three loop points, one edge index per loop point and one quality per vertex.
    if (n < 3 || edges.size() < n || quality.size() < m_vVtx.size() || m_vEdge.empty()) return false;
    // A loop counts as closed only if its first and last points are exactly equal.
    const bool closed = loop.front() == loop.back();

    const float ax = std::fabs(dir.x), ay = std::fabs(dir.y), az = std::fabs(dir.z);
    // Axis of the largest |dir| component. Ties favour x over y, and z must strictly exceed both,
    // so dir (1, 1, 1) gives axis 0.
    int axis = ay > ax ? 1 : 0;
    if (az > ax && az > ay) axis = 2;
    // E is the bounding-cube extent along that axis and sets how wide the band of columns is.
    const double E = axis == 0 ? m_cube.right - m_cube.left
                               : (axis == 1 ? m_cube.bottom - m_cube.top : m_cube.back - m_cube.front);
    double L = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) L += Distance(loop[i], loop[i + 1]);
    // A row is wanted roughly every ten mean segment lengths, and s is one mean segment length.
    // For example, L = 100 over n = 101 points gives step 9.9 and s 0.99.
    const double step = 10 * L / static_cast<double>(n);
    const double s = 0.1 * step;
    if (!(s > 0) || !std::isfinite(s)) return false;
    // The band spans ±10% of E in steps of s. With E = 50 and s = 1 this gives h = 5 and cols =
    // 11.
    const double hd = std::trunc(0.1 * E / s);
    // A NaN fails hd >= 0, so a bad extent is rejected here along with an over-wide band.
    if (!(hd >= 0) || 2 * hd + 1 > kMaxCols) return false;
    const int h = static_cast<int>(hd);
    const int cols = 2 * h + 1;

    CPt3D<float> u = dir;
    u.Normalize();
    std::vector<double> cost;
    std::vector<std::vector<CPt3D<float>>> rowPts;
    std::vector<std::vector<int>> rowFaces;
    // Edge flags filled by TrackIntsec; they persist across walks, so each walk must be undone
    // before the next one.
    std::vector<char> visited(m_vEdge.size(), 0);
    std::vector<CPt3D<float>> pts;
    std::vector<int> eidx, fidx;
    const SEdge* E0 = m_vEdge.data();

    // Clears the flags of the last walk only: every edge it marked lies on
    // a face reached from the start faces across marked edges.
    auto resetVisited = [&](const SEdge* start) {
        std::vector<const SFace*> facesToClear{start->pFace};
        if (start->pAcross) facesToClear.push_back(start->pAcross);
        while (!facesToClear.empty()) {
            const SFace* f = facesToClear.back();
            facesToClear.pop_back();
            for (const SEdge* e : f->pEdge) {
                char& flag = visited[static_cast<std::size_t>(e - E0)];
                if (flag == 0) continue;
                flag = 0;
                if (e->pAcross) facesToClear.push_back(e->pAcross);
            }
        }
    };

    CPt3D<float> lastSampled = loop[0];
    // Starting at step forces a sample at loop[0], since its distance to itself is zero.
    double sum = step;
    // A closed loop's last point repeats its first, so it is not sampled a second time.
    const std::size_t iEnd = closed ? n - 2 : n - 1;
    for (std::size_t i = 0; i <= iEnd; ++i) {
        // sum grows by the straight distance from the last sampled point on each pass; a row is
        // taken once sum reaches step.
        sum += Distance(lastSampled, loop[i]);
        if (sum < step) continue;
        sum = 0;
        const int ei = edges[i];
        // sum is already reset, so a bad edge index drops this sample rather than moving it to the
        // next point.
        if (ei < 0 || static_cast<std::size_t>(ei) >= m_vEdge.size()) continue;
        // The tangent uses a one-sided difference at either end and a central difference inside.
        const CPt3D<float> t =
            i == 0 ? loop[1] - loop[0] : (i == n - 1 ? loop[n - 1] - loop[n - 2] : loop[i + 1] - loop[i - 1]);
        const SEdge* startEdge = &m_vEdge[static_cast<std::size_t>(ei)];
        TrackIntsec(t, loop[i], loop[i], startEdge, &visited, &pts, &eidx, &fidx);
        // Undone at once, so the next walk sees clean flags.
        resetVisited(startEdge);
        const std::size_t m = pts.size();
        const auto found = std::find(pts.begin(), pts.end(), loop[i]);
        // A section is dropped if it is too short or does not pass exactly through the loop point.
        if (m < 5 || found == pts.end() || fidx.empty()) continue;
        const bool rowClosed = pts.front() == pts.back();
        // fidx is extended by one entry: the first face again when the section closes on itself,
        // otherwise the last face repeated.
        fidx.push_back(rowClosed ? fidx.front() : fidx.back());
        const std::size_t at = static_cast<std::size_t>(found - pts.begin());
        // The three arrays are rotated together so the loop point is index 0 and the arrays stay
        // aligned.
        RotateLeft(&pts, at);
        RotateLeft(&eidx, at);
        RotateLeft(&fidx, at);
        // Compares the points just after and just before the loop point with dir and reverses the
        // section when it runs backwards. For an open section, reversal puts the loop point last,
        // so one right rotation brings it back to index 0.
        if (DotProduct(pts[2] - pts[m - 2], dir) < 0) {
            std::reverse(pts.begin(), pts.end());
            std::reverse(eidx.begin(), eidx.end());
            std::reverse(fidx.begin(), fidx.end());
            if (!rowClosed) {
                RotateRightOne(&pts);
                RotateRightOne(&eidx);
                RotateRightOne(&fidx);
            }
        }
        if (static_cast<double>(cost.size() / static_cast<std::size_t>(cols) + 1) * cols > kMaxCells)
            return false;
        const std::size_t row = cost.size();
        // The new row is prefilled, so any column skipped below keeps the unreachable cost.
        cost.resize(row + static_cast<std::size_t>(cols), kUnreachable);
        for (int j = -h; j <= h; ++j) {
            // Sign of j picks the walking direction: ±u, or zero at the loop point itself.
            const float sg = static_cast<float>((j > 0) - (j < 0));
            const CPt3D<float> su = u * sg;
            CPt3D<float> S;
            const int k = PtAtDist(pts.data(), static_cast<int>(m), su, &S, j * s);
            // A negative k from PtAtDist means no point at that distance, so the cell stays
            // unreachable.
            if (k < 0) continue;
            if (j != 0) {
                CPt3D<float> v = S - pts[0];
                v.Normalize();
                // Rejects samples whose direction from the loop point is more than 60 degrees off
                // the intended side.
                if (DotProduct(su, v) < 0.5) continue;
            }
            const std::size_t k1 = (static_cast<std::size_t>(k) + 1) % m;
            const CPt3D<float>& A = pts[static_cast<std::size_t>(k)];
            const CPt3D<float>& B = pts[k1];
            const double qA = m_vEdge[static_cast<std::size_t>(eidx[static_cast<std::size_t>(k)])].GetQualAt(
                m_vVtx, quality, A);
            const double qB = m_vEdge[static_cast<std::size_t>(eidx[k1])].GetQualAt(m_vVtx, quality, B);
            const double dA = Distance(A, S), dB = Distance(B, S);
            // Inverse-distance blend of the two segment ends. With dA = 1 and dB = 3, the cost is
            // 0.75 qA + 0.25 qB.
            cost[row + static_cast<std::size_t>(j + h)] = dA + dB > 0 ? (qB * dA + qA * dB) / (dA + dB) : qA;
        }
        // Kept one per cost row so that row r can be mapped back to its section afterwards.
        rowPts.push_back(pts);
        rowFaces.push_back(fidx);
        lastSampled = loop[i];
    }
    if (rowPts.empty()) return false;
    const int rows = static_cast<int>(cost.size() / static_cast<std::size_t>(cols));
    std::vector<int> colPath;
    // The cost vector is read as a cols-wide, rows-high image; closed is passed through to the
    // path search.
    ImgMinPathY<double>(cost.data(), cols, rows, CRect<int>(0, 0, cols, rows), closed, &colPath);
    std::vector<double> smooth;
    SmoothPath(colPath, rows, closed, &smooth);
    for (int r = 0; r < rows && static_cast<std::size_t>(r) < smooth.size(); ++r) {
        // Smoothed columns can be fractional, so the offset back from the centre column is too.
        const double off = smooth[static_cast<std::size_t>(r)] - h;
        const float sg = static_cast<float>((off > 0) - (off < 0));
        const std::vector<CPt3D<float>>& rp = rowPts[static_cast<std::size_t>(r)];
        const std::vector<int>& rf = rowFaces[static_cast<std::size_t>(r)];
        CPt3D<float> S;
        const int k = PtAtDist(rp.data(), static_cast<int>(rp.size()), u * sg, &S, off * s);
        if (k < 0) continue;
        // The point lies between sections k and k + 1, so only their two faces are tested.
        const int f =
            WhichFace(S, rf[static_cast<std::size_t>(k)], rf[(static_cast<std::size_t>(k) + 1) % rf.size()]);
        if (f < 0) continue;
        path->push_back(S);
        faces->push_back(f);
    }
    FilterPath(path, faces);
    return PathToEdge(dir, path, faces);
}

// Copies the chosen columns to doubles and runs rows / 30 + 1 passes of a 3x3 mean over a one-row
// image; 90 rows gives 4 passes. For a closed path, each pass pulls both ends a third of the way
// toward each other: ends 3 and 6 become 4 and 5.
void CMesh<float>::SmoothPath(const std::vector<int>& cols, int rows, bool closed,
                              std::vector<double>* out) const
{
    out->assign(static_cast<std::size_t>(std::max(rows, 0)), 0.0);
    // Too few columns leaves a zero-filled output of the right length.
    if (rows <= 0 || cols.size() < static_cast<std::size_t>(rows)) return;
    const CRect<int> roi(0, 0, rows, 1);
    ImgCopy<int, double>(cols.data(), rows, 1, roi, out->data(), rows, 1, roi);
    std::vector<double> tmp(static_cast<std::size_t>(rows));
    for (int it = 0; it < rows / 30 + 1; ++it) {
        ImgFltMean<double, double>(out->data(), rows, 1, roi, tmp.data(), rows, 1, roi, 3, 3);
        out->swap(tmp);
        if (closed) {
            const double first = out->front(), last = out->back();
            out->front() = (2 * first + last) / 3;
            out->back() = (2 * last + first) / 3;
        }
    }
}

// Tests each face by intersecting the line through p along the face normal with the triangle. A
// face index can only be returned if exactly one face reports a hit. Invalid indices count as no
// hit, and two or zero hits give -1.
int CMesh<float>::WhichFace(CPt3D<float> p, int f1, int f2) const
{
    auto inside = [&](int f) {
        if (f < 0 || static_cast<std::size_t>(f) >= m_vFace.size()) return false;
        const SFace& face = m_vFace[static_cast<std::size_t>(f)];
        const CPt3D<float> c[3] = {face.pVtx[0]->pt, face.pVtx[1]->pt, face.pVtx[2]->pt};
        const CPt3D<float> nv = NormalVector(c[0], c[1], c[2]);
        CPt3D<float> x;
        return IntsecLinePy<float>(nv, p, c, 3, &x) > 0;
    };
    const bool a = inside(f1), b = inside(f2);
    if (a == b) return -1;
    return a ? f1 : f2;
}

// First drops short excursions that lie between pairs of large jumps, then merges runs of points
// on the same face into their mean. Finally it merges the two ends when they share a face.
void CMesh<float>::FilterPath(std::vector<CPt3D<float>>* pts, std::vector<int>* faces) const
{
    std::vector<CPt3D<float>>& p = *pts;
    std::vector<int>& f = *faces;
    // Mismatched sizes leave both vectors untouched.
    if (f.size() != p.size()) return;
    std::size_t n = p.size();
    if (n >= 2) {
        double mean = 0;
        for (std::size_t k = 0; k + 1 < n; ++k) mean += Distance(p[k], p[k + 1]);
        mean /= static_cast<double>(n - 1);
        std::vector<std::size_t> jumps;
        for (std::size_t k = 0; k + 1 < n; ++k)
            if (Distance(p[k], p[k + 1]) > 3 * mean) jumps.push_back(k);
        if (n >= 10) {
            // Repeatedly takes the two neighbouring jumps closest together and removes the points
            // between them if there are fewer than n/10. With n = 100 and jumps at 40 and 44,
            // points 41 to 44 are erased.
            while (jumps.size() >= 2) {
                std::size_t best = 0;
                for (std::size_t t = 1; t + 1 < jumps.size(); ++t)
                    if (jumps[t + 1] - jumps[t] < jumps[best + 1] - jumps[best]) best = t;
                const std::size_t a = jumps[best], b = jumps[best + 1], cnt = b - a;
                if (cnt >= n / 10) break;
                p.erase(p.begin() + static_cast<std::ptrdiff_t>(a) + 1,
                        p.begin() + static_cast<std::ptrdiff_t>(b) + 1);
                f.erase(f.begin() + static_cast<std::ptrdiff_t>(a) + 1,
                        f.begin() + static_cast<std::ptrdiff_t>(b) + 1);
                jumps.erase(jumps.begin() + static_cast<std::ptrdiff_t>(best),
                            jumps.begin() + static_cast<std::ptrdiff_t>(best) + 2);
                // Later jump positions move down by the number of points erased.
                for (std::size_t t = best; t < jumps.size(); ++t) jumps[t] -= cnt;
                n = p.size();
                // Checked again against the reduced size.
                if (cnt >= n / 10) break;
            }
        }
    }
    // Consecutive points on one face collapse into their average; three points on face 7 become
    // one point.
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
        std::size_t j = i + 1;
        while (j < f.size() && f[j] == f[i]) ++j;
        if (j - i < 2) continue;
        float sx = 0, sy = 0, sz = 0;
        for (std::size_t k = i; k < j; ++k) {
            sx += p[k].x;
            sy += p[k].y;
            sz += p[k].z;
        }
        const float w = static_cast<float>(1.0 / static_cast<double>(j - i));
        p[i] = CPt3D<float>(sx * w, sy * w, sz * w);
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(i) + 1, p.begin() + static_cast<std::ptrdiff_t>(j));
        f.erase(f.begin() + static_cast<std::ptrdiff_t>(i) + 1, f.begin() + static_cast<std::ptrdiff_t>(j));
    }
    // When the ends share a face, they are merged into the front point and the back point is
    // removed.
    if (!f.empty() && f.front() == f.back()) {
        p.front() = CPt3D<float>((p.front().x + p.back().x) * 0.5f, (p.front().y + p.back().y) * 0.5f,
                                 (p.front().z + p.back().z) * 0.5f);
        p.pop_back();
        f.pop_back();
    }
}

} // namespace VOQ
