// Cutting a model into parts that fit a set of printers, with balanced
// printing loads.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <iterator>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "voq/foundation/Records.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

namespace {

// Beyond this many nested cuts a part is output as it is, so that no input
// can keep the cutting going for ever.
constexpr std::size_t kMaxCutDepth = 64;

// A part still to be placed. history lists the piece index taken at each cut, starting from the
// whole mesh.
struct SWork {
    CMesh<float> mesh;
    std::vector<int> history;
};

// How a part fits one printer. axis is the direction with the largest size ratio, overshoot is
// that ratio when above 1, and fill is the product of the ratios when the part fits.
struct SFit {
    int axis = 0;
    double overshoot = DBL_MAX;
    double fill = 0;
    bool fits = false;
};

// Moves the work item out without copying its mesh.
SWork Take(SWork* w)
{
    SWork out;
    out.mesh.Swap(w->mesh);
    out.history.swap(w->history);
    return out;
}

} // namespace

// Works through a stack of parts, starting from a copy of this mesh. For the top part, only
// printers with a load within 5% of the least load are considered, and a fitting printer with the
// largest fill takes the part. Otherwise the part is split by a plane across the axis where it
// overshoots the best printer most, and the pieces are pushed back on the stack. Each placement
// raises the printer's load by volume / speed plus a fixed overhead. The count of parts is
// returned, and 0 when no printer is valid or memory runs out.
int CMesh<float>::ModularCut(bool path, bool close, double bandWidth, const SPrinter* printers, int count,
                             std::vector<CMesh>* parts, std::vector<int>* printerIdx,
                             std::vector<std::vector<int>>* history,
                             std::vector<std::vector<float>>* keys) const
{
    // parts and keys must be given; printerIdx and history may be null.
    parts->clear();
    if (printerIdx) printerIdx->clear();
    if (history) history->clear();
    keys->clear();
    try {
        // Loads in ascending order; equal loads keep their insertion order.
        std::multimap<double, int> table;
        double minVol = DBL_MAX, minSpeed = DBL_MAX;
        // One round printer is enough to make every part compute its XY bounding circle.
        bool round = false;
        for (int i = 0; printers != nullptr && i < count; ++i) {
            const SPrinter& p = printers[i];
            if (!p.IsValid()) continue;
            table.emplace(0.0, i);
            minVol = std::min(minVol, p.Volume());
            minSpeed = std::min(minSpeed, p.speed);
            round = round || p.kind == 1;
        }
        if (table.empty()) {
            std::cerr << "[CMesh::ModularCut] No valid printer.\n";
            return 0;
        }
        // Fixed per-part cost: one tenth of the smallest volume over the slowest speed. Volume
        // 1000 and speed 10 give 10.
        const double overhead = 0.1 * minVol / minSpeed;
        auto assign = [&](SWork& w, int p) {
            const double vol = w.mesh.Volume();
            // Linear search, since the table is keyed by load; erasing and reinserting re-sorts
            // the printer after any equal loads.
            for (auto it = table.begin(); it != table.end(); ++it) {
                if (it->second != p) continue;
                const double load = it->first + vol / printers[p].speed + overhead;
                table.erase(it);
                table.emplace(load, p);
                break;
            }
            parts->emplace_back();
            parts->back().Swap(w.mesh);
            if (printerIdx) printerIdx->push_back(p);
            if (history) history->push_back(w.history);
        };

        // The stack is last-in first-out, so the last piece of a split is handled first.
        std::vector<SWork> stack(1);
        stack[0].mesh = *this;
        while (!stack.empty()) {
            // A reference into the stack is invalidated by push or pop, which is why the work is
            // taken out before popping.
            SWork& M = stack.back();
            const CCube<float> box = M.mesh.BoundingCube();
            const float dx = box.right - box.left, dy = box.bottom - box.top, dz = box.back - box.front;
            double r = 0;
            CPt2D<double> cc;
            // A failed circle leaves r at 0, so round printers then see a zero ratio in x and y.
            if (round && !M.mesh.MinBoundingCircleXY(&cc, &r)) r = 0;

            std::vector<std::pair<int, SFit>> cand;
            const double least = table.begin()->first;
            for (const auto& e : table) {
                // The map is sorted by load, so the scan can stop at the first printer above 105%
                // of the least load.
                if (e.first > 1.05 * least) break;
                const SPrinter& p = printers[e.second];
                double rx, ry;
                if (p.kind == 1) {
                    // The part's circle diameter against the bed's x size is used for both
                    // directions.
                    rx = ry = 2 * r / p.x;
                } else {
                    // Of the two orientations, the one whose x and y ratios are closer is kept.
                    // For dx = 200, dy = 100 on a 100 x 200 bed, the rotated orientation gives
                    // ratios 1 and 1 and fits.
                    const double a0 = dx / p.x, a1 = dy / p.y, b0 = dx / p.y, b1 = dy / p.x;
                    const bool useA = std::fabs(b0 - b1) > std::fabs(a0 - a1);
                    rx = useA ? a0 : b0;
                    ry = useA ? a1 : b1;
                }
                const double rz = dz / p.z;
                SFit f;
                // Strict comparisons keep the earlier axis on a tie.
                double top = rx;
                if (ry > top) {
                    top = ry;
                    f.axis = 1;
                }
                if (rz > top) {
                    top = rz;
                    f.axis = 2;
                }
                f.fits = top <= 1.0;
                f.overshoot = top > 1.0 ? top : DBL_MAX;
                f.fill = f.fits ? rx * ry * rz : 0;
                cand.emplace_back(e.second, f);
            }

            int chosen = -1;
            double bestFill = -1;
            for (const auto& c : cand)
                if (c.second.fits && c.second.fill > bestFill) {
                    bestFill = c.second.fill;
                    chosen = c.first;
                }
            if (chosen >= 0) {
                SWork w = Take(&M);
                stack.pop_back();
                assign(w, chosen);
                continue;
            }

            // No printer fits, so the one with the smallest overshoot sets the cut axis.
            int q = cand[0].first;
            SFit fq = cand[0].second;
            for (const auto& c : cand)
                if (c.second.overshoot < fq.overshoot) {
                    q = c.first;
                    fq = c.second;
                }
            // At the depth limit the part goes to that printer even though it does not fit.
            if (M.history.size() >= kMaxCutDepth) {
                SWork w = Take(&M);
                stack.pop_back();
                assign(w, q);
                continue;
            }

            const SPrinter& pq = printers[q];
            CPt2D<double> bc;
            CSize2D<double> bs;
            double ba = 0;
            // The rotated minimum box is computed only for round printers.
            const bool boxFound = pq.kind == 1 && M.mesh.MinBoundingBoxXY(&bc, &bs, &ba);
            CPt3D<float> n, P0, d, C;
            const float zmid = (box.front + box.back) / 2;
            // Seven planes are tried from C - 0.15w to C + 0.15w in steps of 0.05w; a width of 100
            // gives offsets -15, -10, up to +15.
            if (boxFound && fq.axis != 2) {
                const float c = static_cast<float>(std::cos(ba)), s = static_cast<float>(-std::sin(ba));
                n = CPt3D<float>(c, s, 0);
                C = CPt3D<float>(static_cast<float>(bc.x), static_cast<float>(bc.y), zmid);
                const float w = static_cast<float>(bs.cx);
                P0 = C - n * (0.15f * w);
                d = n * (0.3f * w / 6);
            } else {
                C = CPt3D<float>((box.left + box.right) / 2, (box.top + box.bottom) / 2, zmid);
                if (boxFound) C = CPt3D<float>(static_cast<float>(bc.x), static_cast<float>(bc.y), zmid);
                n = CPt3D<float>(fq.axis == 0 ? 1.0f : 0.0f, fq.axis == 1 ? 1.0f : 0.0f,
                                 fq.axis == 2 ? 1.0f : 0.0f);
                const float s = fq.axis == 0 ? dx : (fq.axis == 1 ? dy : dz);
                P0 = C - n * (0.15f * s);
                d = n * (0.3f * s / 6);
            }
            CPt3D<float> pt = C;
            // Starting at 0 means a candidate plane replaces the centre only with a positive
            // SplitTest score.
            double best = 0;
            for (int i = 0; i <= 6; ++i) {
                const CPt3D<float> pi = P0 + d * static_cast<float>(i);
                const double score = M.mesh.SplitTest(n, pi);
                if (score > best) {
                    best = score;
                    pt = pi;
                }
            }
            std::vector<CMesh> pieces;
            if (M.mesh.Split(n, pt, path, true, close, true, bandWidth, nullptr, 0, &pieces, keys) >= 2) {
                // The history is moved out before the pop, since M refers to the element being
                // removed.
                const std::vector<int> hist = std::move(M.history);
                stack.pop_back();
                for (std::size_t j = 0; j < pieces.size(); ++j) {
                    stack.emplace_back();
                    stack.back().mesh.Swap(pieces[j]);
                    stack.back().history = hist;
                    stack.back().history.push_back(static_cast<int>(j));
                }
            } else {
                // A split giving fewer than two pieces sends the whole part to the
                // least-overshooting printer.
                SWork w = Take(&M);
                stack.pop_back();
                assign(w, q);
            }
        }
        return static_cast<int>(parts->size());
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::ModularCut] Insufficient memory.\n";
        // Partial results are cleared so a memory failure leaves no half-filled outputs.
        parts->clear();
        if (printerIdx) printerIdx->clear();
        if (history) history->clear();
        keys->clear();
        return 0;
    }
}

} // namespace VOQ
