/*
 * Cuts the mesh into layers of sheet thickness along one axis. Each section region is optionally
 * hollowed into a frame and broken into pieces that fit a sheet. A raster records, for each cell,
 * how far inside the pieces it lies over runs of consecutive layers, and square dowel holes are
 * then cut through long runs. Gen calls BreakSlice, SortRing and CollectDowelInfo for every region
 * and GenDowel once all layers are done. These share pRings, the output piece list, and the raster
 * vectors of gridW by gridH cells. ClearRaster releases the raster, and Gen resets pRings to null
 * on every return from the try block.
 */
#include "voq/fabrication/MeshStack.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <new>
#include <utility>

#include "voq/fabrication/detail/SliceLoops.h"
#include "voq/geometry2d/Rect.h"
#include "voq/mesh/detail/SignedDistMap.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/GenerateRing.h"
#include "voq/segment/ImgMask.h"

namespace VOQ {

// dist is handed to the distance map as 64-bit integers, so long must have that size.
static_assert(sizeof(long) == sizeof(std::int64_t),
              "the dowel depth raster is the distance map's 64-bit output");

namespace {

// A piece still too large after this many nested cuts is kept whole.
constexpr int kMaxBreakDepth = 64;

double AxisMin(const CCube<float>& c, int axis) { return axis == 0 ? c.left : axis == 1 ? c.top : c.front; }
double AxisMax(const CCube<float>& c, int axis)
{
    return axis == 0 ? c.right : axis == 1 ? c.bottom : c.back;
}

// Extents of the two frame axes.
void FrameExtents(const CCube<float>& c, int axis, double* e0, double* e1)
{
    // e0 and e1 are the extents of the two axes left after dropping axis, in the same order as
    // FrameOrigin: (y, z), (x, z) or (x, y).
    const double dx = static_cast<double>(c.right) - c.left;
    const double dy = static_cast<double>(c.bottom) - c.top;
    const double dz = static_cast<double>(c.back) - c.front;
    *e0 = axis == 0 ? dy : dx;
    *e1 = axis == 2 ? dy : dz;
}

} // namespace

CMeshStack<float>& CMeshStack<float>::operator=(const CMesh<float>& m)
{
    if (static_cast<const CMesh<float>*>(this) != &m) SetMesh(m);
    return *this;
}

void CMeshStack<float>::SortLoops(std::vector<std::vector<CPt3D<float>>>* loops)
{
    detail::SortLoopsByCentroid(loops);
}

CPt2D<double> CMeshStack<float>::FrameOrigin() const
{
    const CCube<float>& c = m_cube;
    // Minimum corner of the 2D frame in output units; raster cell (0, 0) starts here.
    if (axis == 0) return CPt2D<double>(c.top * scale, c.front * scale);
    if (axis == 1) return CPt2D<double>(c.left * scale, c.front * scale);
    return CPt2D<double>(c.left * scale, c.top * scale);
}

void CMeshStack<float>::ClearRaster()
{
    // Swapping with an empty vector frees the capacity, which clear alone would keep.
    std::vector<char>().swap(mask);
    std::vector<long>().swap(dist);
    std::vector<std::vector<long>>().swap(depthSums);
    std::vector<std::vector<CPt2D<int>>>().swap(runs);
    std::vector<std::vector<std::vector<int>>>().swap(runRings);
}

bool CMeshStack<float>::Gen(int ax, bool hol, double sc, double fw, double ds, const CSize3D<double>& sh,
                            std::vector<CRing2D<float>>* pieces, std::vector<CPt3D<int>>* placements,
                            std::vector<float>* heights)
{
    // Outputs are emptied by swap so that their memory is released as well.
    std::vector<CRing2D<float>>().swap(*pieces);
    std::vector<CPt3D<int>>().swap(*placements);
    std::vector<float>().swap(*heights);
    if (!(fw > 0) || !(ds > 0) || !(sc > 0) || m_vVtx.empty() || !(sh.cx > 0) || !(sh.cy > 0) || !(sh.cz > 0))
        return false;
    // The axis is clamped into 0 to 2.
    ax = std::min(2, std::max(0, ax));

    double e0 = 0, e1 = 0;
    FrameExtents(m_cube, ax, &e0, &e1);
    // Both modes bound the raster to about 1000 cells a side; hollowing alone
    // would let a thin frame width make the raster overflow an int.
    if (hol) ds = std::max(ds, fw / 100);
    // Caps the raster near 1000 cells a side. For example, an extent of 200 with sc 1 raises ds to
    // at least 0.2, so gridW is at most 1002.
    ds = std::max(ds, std::max(e0, e1) * sc / 1000);

    axis = ax;
    hollow = hol;
    scale = sc;
    frameWidth = fw;
    dowelSize = ds;
    sheet = sh;
    pRings = pieces;

    // Layer step is the sheet thickness in model units, replaced by 1 if it is 0 as a float.
    double t = sh.cz / sc;
    if (static_cast<float>(t) == 0) t = 1;
    const double lo = AxisMin(m_cube, ax);
    const double limit = AxisMax(m_cube, ax) - t / 2;
    const double layers = std::floor((limit - (lo + t)) / t) + 1;
    // The negated test also rejects a NaN count.
    if (!(layers >= 1)) {
        pRings = nullptr;
        return false;
    }
    if (layers > INT_MAX) {
        pRings = nullptr;
        return false;
    }
    const int nLayers = static_cast<int>(layers);

    try {
        // Two cells are added so that pieces reaching the far edge of the frame still fall inside
        // the grid.
        gridW = static_cast<int>(e0 * sc / ds) + 2;
        gridH = static_cast<int>(e1 * sc / ds) + 2;
        const size_t cells = static_cast<size_t>(gridW) * static_cast<size_t>(gridH);
        mask.assign(cells, 0);
        dist.assign(cells, 0);
        depthSums.assign(cells, {});
        runs.assign(cells, {});
        runRings.assign(cells, {});

        CPt3D<float> normal(0, 0, 0);
        (ax == 0 ? normal.x : ax == 1 ? normal.y : normal.z) = 1;
        std::vector<std::vector<CPt3D<float>>> loops;
        std::vector<CRing2D<float>> regions;
        for (int L = 0; L < nLayers; ++L) {
            const double p = lo + t + L * t;
            if (p > limit) break;
            CPt3D<float> pt(0, 0, 0);
            (ax == 0 ? pt.x : ax == 1 ? pt.y : pt.z) = static_cast<float>(p);
            IntsecPlane(normal, pt, &loops, nullptr, nullptr);
            SortLoops(&loops);
            GenIRim(loops, static_cast<float>(fw), &regions);
            for (size_t r = 0; r < regions.size(); ++r) {
                // The outer rim is copied now, because BreakSlice swaps the region's content away.
                const std::vector<CPt2D<float>> outer = regions[r].ORim();
                const int c = static_cast<int>(pieces->size());
                BreakSlice(L, regions[r]);
                const int m = static_cast<int>(pieces->size()) - c;
                // A region that stays whole gets one placement with piece index -1; split pieces
                // get 0 to m-1 in SortRing's order.
                if (m < 2) {
                    placements->emplace_back(L, static_cast<int>(r), -1);
                } else {
                    SortRing(outer, c);
                    for (int k = 0; k < m; ++k) placements->emplace_back(L, static_cast<int>(r), k);
                }
                CollectDowelInfo(L, c);
                // One height per piece, the plane position in output units.
                heights->insert(heights->end(), static_cast<size_t>(m), static_cast<float>(p * sc));
            }
        }
        // Dowels come only after every layer, since their runs span layers.
        GenDowel();
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMeshStack::Gen] Insufficient memory.\n";
        // On allocation failure the raster is released; the pieces gathered so far stay in the
        // output.
        ClearRaster();
        pRings = nullptr;
        return false;
    }
    ClearRaster();
    pRings = nullptr;
    return !pieces->empty();
}

void CMeshStack<float>::GenIRim(const std::vector<std::vector<CPt3D<float>>>& loops, float w,
                                std::vector<CRing2D<float>>* out) const
{
    out->clear();
    const double tol = detail::LoopTolerance(m_cube);
    std::vector<std::vector<CPt2D<float>>> polys;
    for (const auto& loop : loops) {
        bool closed = false;
        if (!detail::KeepLoop(loop, tol, &closed)) continue;
        std::vector<CPt2D<float>> poly;
        poly.reserve(loop.size());
        // Points lose the cutting axis and are scaled; a closed loop also loses its last point.
        for (const auto& p : loop) poly.push_back(detail::DropAxis(p, axis, scale));
        if (closed) poly.pop_back();
        polys.push_back(std::move(poly));
    }
    GenerateRing<float>(&polys, out, nullptr);
    // Only regions without holes of their own are hollowed, by an inward offset of w.
    if (hollow)
        for (auto& rg : *out)
            if (rg.CountIRim() == 0) rg.GenIRim(w, true, nullptr);
}

void CMeshStack<float>::BreakSlice(int layer, CRing2D<float>& rg) { BreakSliceDepth(layer, rg, 0); }

void CMeshStack<float>::BreakSliceDepth(int layer, CRing2D<float>& rg, int depth)
{
    const CRect<float> rc = rg.BoundingRect();
    const double w = static_cast<double>(rc.right) - rc.left;
    const double h = static_cast<double>(rc.bottom) - rc.top;
    // A piece fits if its bounding box fits the sheet in either orientation.
    const bool fits = (w <= sheet.cx && h <= sheet.cy) || (w <= sheet.cy && h <= sheet.cx);
    if (fits || depth >= kMaxBreakDepth) {
        pRings->emplace_back();
        pRings->back().Swap(rg);
        return;
    }
    // Cuts lie across the box's longer side, on multiples of s/2 on even layers and shifted by s/4
    // on odd ones. For s 100 and x from 0 to 300: even layers cut at 150, odd layers at 175, so
    // the seams of neighbouring layers do not line up.
    const double s = std::min(sheet.cx, sheet.cy);
    const bool vertical = w > h;
    const double v = vertical ? (static_cast<double>(rc.left) + rc.right) / s
                              : (static_cast<double>(rc.top) + rc.bottom) / s;
    const double g = (layer % 2 == 0) ? std::round(v) : std::round(v - 0.5) + 0.5;
    const double c = s / 2 * g;
    std::vector<CRing2D<float>> parts;
    const int n = vertical ? rg.Split(1, 0, c, &parts) : rg.Split(0, 1, c, &parts);
    // If Split produces nothing, the piece is kept whole.
    if (n <= 0 || parts.empty()) {
        pRings->emplace_back();
        pRings->back().Swap(rg);
        return;
    }
    // rg is emptied because its content now lives in the parts.
    rg.Clear();
    for (auto& part : parts) BreakSliceDepth(layer, part, depth + 1);
}

void CMeshStack<float>::SortRing(const std::vector<CPt2D<float>>& outer, int first) const
{
    std::vector<CRing2D<float>>& out = *pRings;
    // With fewer than 3 new pieces, the order BreakSlice left is kept.
    if (first < 0 || static_cast<int>(out.size()) - first < 3) return;
    const size_t n = out.size() - static_cast<size_t>(first);
    std::vector<int> key(n, static_cast<int>(outer.size()));
    // Each piece's key is the first point of the original outer rim found in its own outer rim; a
    // piece sharing none gets outer.size() and sorts last.
    for (size_t k = 0; k < n; ++k) {
        const auto& rim = out[static_cast<size_t>(first) + k].ORim();
        for (size_t i = 0; i < outer.size(); ++i)
            if (std::find(rim.begin(), rim.end(), outer[i]) != rim.end()) {
                key[k] = static_cast<int>(i);
                break;
            }
    }
    auto piece = [&](size_t k) -> CRing2D<float>& { return out[static_cast<size_t>(first) + k]; };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (key[j] < key[i]) {
                std::swap(key[i], key[j]);
                piece(i).Swap(piece(j));
            }
    // For a negative-area original rim the order is reversed, so it follows positive orientation.
    if (Area2<float>(outer.data(), static_cast<int>(outer.size())) < 0)
        for (size_t i = 0, j = n - 1; i < j; ++i, --j) piece(i).Swap(piece(j));
    size_t best = 0;
    bool found = false;
    float bestX = 0;
    // The piece whose middle outer-rim point has the smallest x is rotated to the front; the
    // cyclic order is kept.
    for (size_t k = 0; k < n; ++k) {
        const auto& rim = piece(k).ORim();
        if (rim.empty()) continue;
        const float x = rim[rim.size() / 2].x;
        if (!found || x < bestX) {
            found = true;
            best = k;
            bestX = x;
        }
    }
    std::rotate(out.begin() + first, out.begin() + first + static_cast<long>(best), out.end());
}

void CMeshStack<float>::CollectDowelInfo(int layer, int first)
{
    if (gridW <= 0 || gridH <= 0) return;
    const CPt2D<double> o = FrameOrigin();
    const std::vector<CRing2D<float>>& out = *pRings;
    for (int i = first; i < static_cast<int>(out.size()); ++i) {
        // Each new piece is moved into grid units: the frame origin becomes 0 and one dowelSize
        // becomes one cell.
        CRing2D<float> rg = out[static_cast<size_t>(i)];
        rg.Offset(static_cast<float>(-o.x), static_cast<float>(-o.y));
        rg.Rescale(1 / dowelSize, 1 / dowelSize, CPt2D<float>(0, 0));
        const CRect<float> rf = rg.BoundingRect();
        // Two cells are added on the far side to cover truncation, and the box is then clipped to
        // the grid.
        CRect<int> rc(static_cast<int>(rf.left), static_cast<int>(rf.top), static_cast<int>(rf.right) + 2,
                      static_cast<int>(rf.bottom) + 2);
        rc.left = std::max(rc.left, 0);
        rc.top = std::max(rc.top, 0);
        rc.right = std::min(rc.right, gridW);
        rc.bottom = std::min(rc.bottom, gridH);
        if (rc.left >= rc.right || rc.top >= rc.bottom) continue;
        // The piece is rasterized into mask inside rc, and dist is filled for the same box.
        ImgMaskRing<char, float>(mask.data(), gridW, gridH, rc, rg);
        detail::ImgSignedDistMap(mask.data(), gridW, gridH, rc, reinterpret_cast<std::int64_t*>(dist.data()),
                                 gridW, gridH, rc);
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) {
                const size_t c = static_cast<size_t>(y) * static_cast<size_t>(gridW) + static_cast<size_t>(x);
                const long k = dist[c];
                // Cells whose distance value is below 51 take no part in any run.
                if (k < 51) continue;
                auto& rl = runs[c];
                // A run continues only if this cell's last run ended at the previous layer;
                // otherwise a new one-layer run starts.
                if (rl.empty() || rl.back().y != layer - 1) {
                    rl.emplace_back(layer, layer);
                    depthSums[c].push_back(k);
                    // runRings gets the index of the piece covering the cell for each layer of the
                    // run, and depthSums adds up dist over those layers.
                    runRings[c].push_back(std::vector<int>(1, i));
                } else {
                    rl.back().y = layer;
                    depthSums[c].back() += k;
                    runRings[c].back().push_back(i);
                }
            }
    }
}

void CMeshStack<float>::OneDowel(const SDowel& d, CPt2D<float> square[4]) const
{
    const CPt2D<double> o = FrameOrigin();
    const double s = dowelSize;
    // The dowel is the square of its raster cell, mapped back to output units through FrameOrigin.
    const double x0 = d.cell.x * s + o.x, x1 = (d.cell.x + 1) * s + o.x;
    const double y0 = d.cell.y * s + o.y, y1 = (d.cell.y + 1) * s + o.y;
    square[0] = CPt2D<float>(static_cast<float>(x0), static_cast<float>(y0));
    square[1] = CPt2D<float>(static_cast<float>(x1), static_cast<float>(y0));
    square[2] = CPt2D<float>(static_cast<float>(x1), static_cast<float>(y1));
    square[3] = CPt2D<float>(static_cast<float>(x0), static_cast<float>(y1));
}

void CMeshStack<float>::GenDowel()
{
    // n is the clearance half-width in cells around a placed dowel. For a short sheet side of 100
    // and dowelSize 2, n = 10.
    int n = static_cast<int>(std::min(sheet.cx, sheet.cy) * 0.2 / dowelSize + 0.5);
    n = std::max(n, 1);
    std::vector<SDowel> cand;
    for (int y = 0; y < gridH; ++y)
        for (int x = 0; x < gridW; ++x) {
            const size_t c = static_cast<size_t>(y) * static_cast<size_t>(gridW) + static_cast<size_t>(x);
            for (size_t k = 0; k < runs[c].size(); ++k) {
                const CPt2D<int> r = runs[c][k];
                // Only runs of 7 or more layers become candidates, keyed by their mean depth value
                // per layer.
                if (r.y - r.x > 5)
                    cand.emplace_back(depthSums[c][k] / (r.y - r.x + 1), CPt2D<int>(x, y), r, runRings[c][k]);
            }
        }
    // A stable sort keeps raster order among candidates that CmpDist treats as equal.
    std::stable_sort(cand.begin(), cand.end(), CmpDist());

    struct SBox {
        int x0, y0, z0, x1, y1, z1;
    };
    std::vector<SBox> boxes;
    std::vector<CRing2D<float>>& out = *pRings;
    std::vector<SDowel> work;
    for (const SDowel& c0 : cand) {
        work.assign(1, c0);
        // Every split leaves shorter runs, so the work list runs dry.
        while (!work.empty()) {
            SDowel q = std::move(work.back());
            work.pop_back();
            const int f = q.layers.x, l = q.layers.y;
            // Parts shorter than 7 layers are dropped.
            if (l - f < 6) continue;
            const SBox* hit = nullptr;
            // A candidate clashes with a placed box when its cell lies in the box's x and y range
            // and its layers overlap the box's layers.
            for (const SBox& b : boxes)
                if (b.x0 <= q.cell.x && q.cell.x < b.x1 && b.y0 <= q.cell.y && q.cell.y < b.y1 && b.z0 < l &&
                    f + 1 < b.z1) {
                    hit = &b;
                    break;
                }
            if (hit) {
                const int z0 = hit->z0, z1 = hit->z1;
                auto upper = [&]() {
                    SDowel u(q.key, q.cell, CPt2D<int>(z1 - 1, l), {});
                    const size_t from = static_cast<size_t>(std::max(0, z1 - 1 - f));
                    if (from < q.rings.size())
                        u.rings.assign(q.rings.begin() + static_cast<long>(from), q.rings.end());
                    return u;
                };
                auto lower = [&]() {
                    SDowel d(q.key, q.cell, CPt2D<int>(f, z0), {});
                    const size_t cnt = std::min(q.rings.size(), static_cast<size_t>(std::max(0, z0 - f + 1)));
                    d.rings.assign(q.rings.begin(), q.rings.begin() + static_cast<long>(cnt));
                    return d;
                };
                // The part below the box keeps layers f to z0 and the part above keeps z1 - 1 to
                // l; each keeps the matching slice of piece indices.
                if (z0 > f + 1 && z1 < l) {
                    SDowel lo = lower();
                    SDowel up = upper();
                    work.push_back(std::move(lo));
                    work.push_back(std::move(up));
                } else if (z0 > f + 1) {
                    work.push_back(lower());
                } else if (z1 < l) {
                    work.push_back(upper());
                }
                continue;
            }
            // The box reserves n cells around the dowel and its inner layers, f + 2 up to l - 1.
            boxes.push_back({q.cell.x - n, q.cell.y - n, f + 2, q.cell.x + n + 1, q.cell.y + n + 1, l - 1});
            CPt2D<float> sq[4];
            OneDowel(q, sq);
            // The square becomes a hole in every piece of the run except its first and last
            // entries.
            for (size_t k = 1; k + 1 < q.rings.size(); ++k) {
                const int idx = q.rings[k];
                if (idx >= 0 && idx < static_cast<int>(out.size()))
                    out[static_cast<size_t>(idx)].AddIRim(sq, 4);
            }
        }
    }
}

} // namespace VOQ
