/*
 * Labels connected foreground voxels slice by slice with union tables. Each row's foreground runs
 * get provisional labels, and runs of rows within the gap's reach are joined through UpdateTable.
 * Resolve then turns each slice's labels into slice components (CSCon), numbered after those of
 * earlier slices. Components of slices within reach are joined with CSCon::IsContact in the same
 * table, so one last Resolve gives every component its final number. A size filter renumbers the
 * survivors before the destination voxels, bounding cubes and sizes are written.
 */
#include "voq/volume/ImgLabeling3D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "voq/foundation/Numerics.h"

namespace VOQ {

void CSCon::Add(SSegm const& s)
{
    rect |= CRect<int>(s.xs, s.y, s.xe, s.y + 1);
    runs.push_back(s);
}

// The rectangle test is a quick reject: this rectangle grown by floor(sqrt(d2)) must overlap
// other's before any runs are compared. For d2 above 1, runs of rows dy apart may differ in x by e
// = d2 - dy*dy, taken as floor(sqrt(e)) when e is 2 or more. With d2 = 8 and dy = 2, e = 4 gives
// 2, so runs with one background voxel between them touch.
bool CSCon::IsContact(CSCon const& other, int d2) const
{
    const int a = static_cast<int>(std::floor(std::sqrt(static_cast<double>(std::max(d2, 0)))));
    CRect<int> r(rect.left - a, rect.top - a, rect.right + a, rect.bottom + a);
    r &= other.rect;
    if (r.left >= r.right || r.top >= r.bottom) return false;
    for (SSegm const& p : other.runs) {
        for (SSegm const& q : runs) {
            const int dy = p.y - q.y;
            if (d2 <= 1) {
                if (std::abs(dy) <= d2 && p.xs < q.xe + d2 && p.xe > q.xs - d2) return true;
                continue;
            }
            int e = d2 - dy * dy;
            if (e < 0) continue;
            if (e >= 2) e = static_cast<int>(std::floor(std::sqrt(static_cast<double>(e))));
            if (p.xs < q.xe + e && p.xe > q.xs - e) return true;
        }
    }
    return false;
}

namespace {

// Resolves the entries from `from` on in increasing order: a root gets the
// next number counting from `from`, any other entry the resolved value of its
// parent (parents never lie above their children).
void Resolve(std::vector<int>& table, int from)
{
    int next = from;
    for (int k = from; k < static_cast<int>(table.size()); ++k)
        table[k] = table[k] == k ? next++ : table[table[k]];
}

template <class T, class IsFg>
int Label(T const* src, int w, int h, int d, CCube<int> const& srcCube, unsigned short* dst, int dw, int dh,
          int dd, CCube<int> const& dstCube, IsFg isFg, int gap, int minSize, int maxSize,
          std::vector<CCube<int>>* cubes, std::vector<int>* sizes)
{
    const CCube<int> s = CCube<int>(0, 0, 0, w, h, d) & srcCube;
    const CCube<int> t = CCube<int>(0, 0, 0, dw, dh, dd) & dstCube;
    if (cubes) cubes->clear();
    if (sizes) sizes->clear();
    if (s.IsEmpty()) return 0;
    // Destination voxels exist only as far as the clipped destination cube
    // reaches from its corner.
    const int ox = t.left - s.left, oy = t.top - s.top, oz = t.front - s.front;
    // wx, wy, wz are the source coordinates at which the destination runs out; voxels at or past
    // them are labelled and counted but never written.
    const int wx = std::min(s.right, s.left + std::max(t.right - t.left, 0));
    const int wy = std::min(s.bottom, s.top + std::max(t.bottom - t.top, 0));
    const int wz = std::min(s.back, s.front + std::max(t.back - t.front, 0));
    auto dstAt = [&](int x, int y, int z) {
        return dst + (static_cast<std::ptrdiff_t>(z + oz) * dh + (y + oy)) * dw + (x + ox);
    };

    // The n ring entries hold where the runs (or components) of the last n - 1 rows (or slices)
    // begin, plus the start of the current one, so joins look back gap rows or slices, or one for
    // gap 1 or below. With gap 0 the tolerances are 0 (face contact only); with gap 1 they are 1.
    const int r = std::max(gap, 0);
    const int n = gap >= 1 ? gap + 1 : 2;
    std::vector<int> table;
    std::vector<SSegm> runs;
    std::vector<CSCon> comps;
    std::vector<int> rowRing(n), sliceRing(n, 0);

    for (int z = s.front; z < s.back; ++z) {
        runs.clear();
        std::fill(rowRing.begin(), rowRing.end(), 0);
        // Provisional labels of this slice start at base, after the component numbers of earlier
        // slices, whose entries and slice joins stay in the table.
        const int base = static_cast<int>(comps.size());
        table.resize(base);
        for (int y = s.top; y < s.bottom; ++y) {
            T const* row = src + (static_cast<std::ptrdiff_t>(z) * h + y) * w;
            const bool writeRow = z < wz && y < wy;
            bool inRun = false;
            for (int x = s.left; x < s.right; ++x) {
                if (!isFg(row[x])) {
                    if (writeRow && x < wx) *dstAt(x, y, z) = 0;
                    inRun = false;
                    continue;
                }
                if (!inRun) {
                    bool near = false;
                    // The previous voxel is background here, so this looks back from x - 2 over at
                    // most r - 1 voxels; a hit gives the new run the label of the row's last run,
                    // bridging the gap.
                    if (r >= 2)
                        for (int k = x - 2; k >= std::max(x - r, s.left) && !near; --k) near = isFg(row[k]);
                    int label;
                    if (near && !runs.empty() && runs.back().y == y) {
                        label = runs.back().label;
                    } else {
                        label = static_cast<int>(table.size());
                        table.push_back(label);
                    }
                    runs.push_back(SSegm{x, x + 1, y, label});
                    inRun = true;
                } else {
                    runs.back().xe = x + 1;
                }
            }
            // Row joins, oldest row first.
            const int cur = rowRing[n - 1];
            const int end = static_cast<int>(runs.size());
            // Runs of row y - dy lie between rowRing[n - 1 - dy] and rowRing[n - dy]; rows before
            // the slice's first have empty ranges because the ring restarts at 0. Example: r = 3
            // and dy = 2 give q = floor(sqrt(5)) = 2.
            for (int dy = n - 1; dy >= 1; --dy) {
                const int q =
                    r < 2 ? r : static_cast<int>(std::floor(std::sqrt(double(r) * r - double(dy) * dy)));
                for (int i = rowRing[n - 1 - dy]; i < rowRing[n - dy]; ++i)
                    for (int j = cur; j < end; ++j)
                        if (runs[j].label != runs[i].label && runs[j].xs < runs[i].xe + q &&
                            runs[j].xe > runs[i].xs - q)
                            UpdateTable(table, runs[j].label, runs[i].label);
            }
            // The oldest boundary drops out and the end of this row's runs becomes the start of
            // the next row.
            std::rotate(rowRing.begin(), rowRing.begin() + 1, rowRing.end());
            rowRing[n - 1] = end;
        }
        Resolve(table, base);
        // Run labels are handed out in increasing run order and roots are numbered in increasing
        // order, so the first run of each new slice component brings the next unused number and
        // creates the component; its later runs join it.
        for (SSegm const& run : runs) {
            const int c = table[run.label];
            if (c == static_cast<int>(comps.size())) {
                CSCon con;
                con.z = z;
                con.label = c;
                con.Add(run);
                comps.push_back(std::move(con));
            } else {
                comps[c].Add(run);
            }
        }
        // From here the entries past base index components, not run labels; each new component
        // starts as its own root.
        table.resize(comps.size());
        for (int c = base; c < static_cast<int>(comps.size()); ++c) table[c] = c;
        // Slice joins, oldest slice first.
        const int cur = sliceRing[n - 1];
        const int end = static_cast<int>(comps.size());
        for (int dz = n - 1; dz >= 1; --dz) {
            // Example: r = 3 and dz = 2 give d2 = 5.
            const int d2 = r < 2 ? r : r * r - dz * dz;
            for (int m = sliceRing[n - 1 - dz]; m < sliceRing[n - dz]; ++m)
                for (int c = cur; c < end; ++c)
                    if (comps[c].label != comps[m].label && comps[c].IsContact(comps[m], d2))
                        UpdateTable(table, comps[c].label, comps[m].label);
        }
        std::rotate(sliceRing.begin(), sliceRing.begin() + 1, sliceRing.end());
        sliceRing[n - 1] = end;
    }
    Resolve(table, 0);
    int labels = 0;
    for (int v : table) labels = std::max(labels, v + 1);

    // Size filter: a label keeps its number less the removed labels below it.
    std::vector<int> remap(labels);
    for (int i = 0; i < labels; ++i) remap[i] = i;
    if (minSize > 0 || maxSize > 0) {
        std::vector<int64_t> count(labels, 0);
        for (CSCon const& c : comps)
            for (SSegm const& run : c.runs) count[table[c.label]] += run.xe - run.xs;
        // A maxSize below 1 sets the limit to the clipped source's voxel count, which no component
        // can pass.
        const int64_t maxCount =
            maxSize < 1 ? static_cast<int64_t>(s.Width()) * s.Height() * s.Depth() : maxSize;
        int kept = 0;
        for (int i = 0; i < labels; ++i) {
            if (count[i] < minSize || count[i] > maxCount)
                remap[i] = -1;
            else
                remap[i] = kept++;
        }
        labels = kept;
    }
    // Labels are stored as L + 1 with 0 for background, so at most 65535 fit. On overflow, cubes
    // and sizes stay as they were cleared at entry.
    if (labels > 65535) {
        std::fputs("[ImgLabeling3D] Too many labels.\n", stderr);
        for (int z = t.front; z < t.back; ++z)
            for (int y = t.top; y < t.bottom; ++y)
                std::fill_n(dst + (static_cast<std::ptrdiff_t>(z) * dh + y) * dw + t.left, t.right - t.left,
                            0);
        return -1;
    }
    if (cubes) cubes->assign(labels, CCube<int>());
    if (sizes) sizes->assign(labels, 0);
    for (CSCon const& c : comps) {
        const int L = remap[table[c.label]];
        if (L < 0) continue;
        for (SSegm const& run : c.runs) {
            if (sizes) (*sizes)[L] += run.xe - run.xs;
            // Sizes count every voxel of the component, including those outside the destination.
            if (c.z >= wz || run.y >= wy) continue;
            const int xe = std::min(run.xe, wx);
            if (run.xs < xe)
                std::fill_n(dstAt(run.xs, run.y, c.z), xe - run.xs, static_cast<unsigned short>(L + 1));
        }
        // The bounding cube is the union of the slice rectangles moved into destination
        // coordinates; it is not cut to the destination.
        if (cubes)
            (*cubes)[L] |= CCube<int>(c.rect.left + ox, c.rect.top + oy, c.z + oz, c.rect.right + ox,
                                      c.rect.bottom + oy, c.z + 1 + oz);
    }
    return labels;
}

} // namespace

int ImgLabeling3D(long const* src, int w, int h, int d, CCube<int> const& srcCube, unsigned short* dst,
                  int dw, int dh, int dd, CCube<int> const& dstCube, int gap, int minSize, int maxSize,
                  std::vector<CCube<int>>* cubes, std::vector<int>* sizes)
{
    return Label(
        src, w, h, d, srcCube, dst, dw, dh, dd, dstCube, [](long v) { return v >= 0; }, gap, minSize, maxSize,
        cubes, sizes);
}

int ImgLabeling3D(unsigned short const* src, int w, int h, int d, CCube<int> const& srcCube,
                  unsigned short* dst, int dw, int dh, int dd, CCube<int> const& dstCube, int label, int gap,
                  int minSize, int maxSize, std::vector<CCube<int>>* cubes, std::vector<int>* sizes)
{
    // Computed in long, so label 65535 gives 65536, which no unsigned short matches, while label
    // -1 selects the voxels equal to 0.
    const long fg = static_cast<long>(label) + 1;
    return Label(
        src, w, h, d, srcCube, dst, dw, dh, dd, dstCube, [fg](unsigned short v) { return v == fg; }, gap,
        minSize, maxSize, cubes, sizes);
}

} // namespace VOQ
