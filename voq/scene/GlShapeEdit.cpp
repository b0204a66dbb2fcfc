// CglShape: triangle soup and point list (model frame), geometry edits that
// keep the figure document in step, and the reversal of face corner orders.
#include <algorithm>
#include <climits>
#include <cstring>
#include <iostream>
#include <new>

#include "voq/figure/FigFile.h"
#include "voq/geometry3d/Triangulate3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/scene/GlShape.h"
#include "voq/scene/detail/ShapeWalk.h"

namespace VOQ {

using detail::ForEachShapeGroup;
using detail::ForEachSolidRecord;
using detail::ModelPt;
using detail::SShapeGroup;
using detail::SSolidCounters;
using P = CPt3D<float>;

namespace {

// A soup that stops growing at the int range of the float count.
struct SSoupOut {
    // tri receives nine floats a triangle; src is the shape's colour list, read by vertex number,
    // and is read only when colors is set.
    std::vector<float>* tri;
    std::vector<SColor>* colors; // null when no colours are produced
    const std::vector<SColor>* src;

    // Makes room for n more triangles, growing geometrically so that many
    // small groups cost no more than one large one.
    void Room(size_t n)
    {
        // need counts the floats after n more triangles of 9 each, so 100 floats and n = 4 give
        // 136. Past INT_MAX the bad_alloc is caught in ShapeSoup, which stops the walk, so the
        // returned float count always fits an int.
        const size_t need = tri->size() + 9 * n;
        if (need > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
        if (need > tri->capacity()) tri->reserve(std::max(need, 2 * tri->capacity()));
        if (colors && colors->size() + 3 * n > colors->capacity())
            colors->reserve(std::max(colors->size() + 3 * n, 2 * colors->capacity()));
    }
    // The triangle of the stored vertices starting at floats a, b, c.
    void Tri(const float* x, int a, int b, int c)
    {
        // Writing each corner as x, then the third stored float, then the second turns the figure
        // frame into the model frame: stored (1, 2, 3) comes out as (1, 3, 2).
        const float t[9] = {x[a], x[a + 2], x[a + 1], x[b], x[b + 2], x[b + 1], x[c], x[c + 2], x[c + 1]};
        tri->insert(tri->end(), t, t + 9);
        if (colors) {
            colors->push_back((*src)[a / 3]);
            colors->push_back((*src)[b / 3]);
            colors->push_back((*src)[c / 3]);
        }
    }
};

} // namespace

int detail::ShapeSoup(const CglShape& s, std::vector<float>* tri, std::vector<SColor>* colorsOut,
                      bool lockOrder, bool* whole)
{
    // whole becomes true only after a walk that no memory failure cut short; a null tri leaves it
    // false and yields 0.
    if (whole) *whole = false;
    if (!tri) return 0;
    const std::vector<float>& xData = s.xData;
    const std::vector<SColor>& colors = s.colors;
    tri->clear();
    if (colorsOut) colorsOut->clear();
    SSoupOut out{tri, nullptr, &colors};
    // Corner colours are produced only for a shape with exactly one colour a vertex; otherwise
    // colorsOut stays empty.
    if (colorsOut && !colors.empty() && colors.size() == xData.size() / 3) out.colors = colorsOut;
    const float* x = xData.data();
    SSolidCounters counters;
    std::vector<float> solid;
    std::vector<P> poly;
    std::vector<int> idx;
    bool stop = false;
    ForEachShapeGroup(xData, s.yData, s.zData, [&](const SShapeGroup& grp) {
        if (stop) return;
        const int st = grp.start, e = grp.end, m = grp.Vertices();
        try {
            switch (grp.code) {
            // Exchanging y and z mirrors the shape, so each face is written with its corners
            // reversed: stored A, B, C comes out as B, A, C, or as C, B, A when lockOrder asks for
            // the model file's own order.
            case PRIM_TRIANGLES:
                out.Room(static_cast<size_t>(grp.Count(9)));
                for (int p = st; p + 8 < e; p += 9) {
                    if (lockOrder)
                        out.Tri(x, p + 6, p + 3, p);
                    else
                        out.Tri(x, p + 3, p, p + 6);
                }
                break;
            // A strip of m vertices gives m - 2 triangles; even and odd triangles swap different
            // corners so that the strip's alternating corner order comes out reversed on every
            // triangle. Example: m = 5 gives t = 0, 1, 2.
            case PRIM_TRIANGLE_STRIP:
                if (m < 3) break;
                out.Room(static_cast<size_t>(m - 2));
                for (int t = 0; t + 2 < m; ++t) {
                    const int q = st + 3 * t;
                    if (t % 2 == 0)
                        out.Tri(x, q + 3, q, q + 6);
                    else
                        out.Tri(x, q + 6, q, q + 3);
                }
                break;
            // Fan triangle t joins the first vertex with vertices t + 1 and t + 2, emitted with
            // its first two corners swapped.
            case PRIM_TRIANGLE_FAN:
                if (m < 3) break;
                out.Room(static_cast<size_t>(m - 2));
                for (int t = 0; t + 2 < m; ++t) out.Tri(x, st + 3 * t + 3, st, st + 3 * t + 6);
                break;
            // Quad A, B, C, D splits along A-C into B, A, C and D, C, A, both reversed.
            case PRIM_QUADS:
                out.Room(2 * static_cast<size_t>(grp.Count(12)));
                for (int p = st; p + 11 < e; p += 12) {
                    out.Tri(x, p + 3, p, p + 6);
                    out.Tri(x, p + 9, p + 6, p);
                }
                break;
            // Pair k holds vertices a, b and pair k + 1 holds c, d; each quad between them gives
            // b, a, c and d, b, c. Example: 3 whole pairs give 2 quads and 4 triangles; fewer than
            // 2 pairs give none.
            case PRIM_QUAD_STRIP: {
                const int pairs = grp.Count(6);
                if (pairs < 2) break;
                out.Room(2 * static_cast<size_t>(pairs - 1));
                for (int k = 0; k + 1 < pairs; ++k) {
                    const int a = st + 6 * k, b = a + 3, c = a + 6, d = a + 9;
                    out.Tri(x, b, a, c);
                    out.Tri(x, d, b, c);
                }
                break;
            }
            // The polygon is triangulated in the model frame; idx holds vertex numbers within the
            // polygon, three a triangle, each emitted with its first two swapped like the other
            // faces. A non-positive result emits nothing for the group.
            case PRIM_POLYGON: {
                if (m < 3) break;
                poly.clear();
                for (int p = st; p + 2 < e; p += 3) poly.push_back(ModelPt(x + p));
                idx.clear();
                if (TriangulatePolygon(poly.data(), m, &idx) <= 0) break;
                out.Room(idx.size() / 3);
                for (size_t t = 0; t + 2 < idx.size(); t += 3)
                    out.Tri(x, st + 3 * idx[t + 1], st + 3 * idx[t], st + 3 * idx[t + 2]);
                break;
            }
            // Each usable solid record adds its solid's own triangles; resize gives every corner
            // just added the colour of the record's first vertex.
            default:
                ForEachSolidRecord(x, grp, &counters, [&](int pos, int entry, int) {
                    detail::WithSolid(s, grp.code, entry, [&](const auto& x) { x.GetTri(&solid); });
                    out.Room(solid.size() / 9);
                    tri->insert(tri->end(), solid.begin(), solid.end());
                    if (out.colors) out.colors->resize(tri->size() / 3, colors[pos / 3]);
                });
                break;
            }
        } catch (const std::bad_alloc&) {
            // The soup built so far is kept and later groups are skipped; whole reports the cut.
            std::cerr << "[CglShape::GetTri] Insufficient memory.\n";
            stop = true;
        }
    });
    if (whole) *whole = !stop;
    return static_cast<int>(tri->size());
}

int CglShape::GetTri(std::vector<float>* tri, std::vector<SColor>* colorsOut) const
{
    return detail::ShapeSoup(*this, tri, colorsOut, false);
}

int CglShape::GetPtc(std::vector<CPt3D<float>>* pts) const
{
    // pts is not cleared: new points are appended, and the sort and unique below run over
    // everything it holds, earlier contents included, even after a memory failure.
    if (!pts) return 0;
    const float* x = xData.data();
    try {
        ForEachShapeGroup(xData, yData, zData, [&](const SShapeGroup& grp) {
            if (detail::IsSolidCode(grp.code)) return;
            for (int p = grp.start; p + 2 < grp.end; p += 3) pts->push_back(ModelPt(x + p));
        });
    } catch (const std::bad_alloc&) {
        std::cerr << "[CglShape::GetPtc] Insufficient memory.\n";
    }
    std::sort(pts->begin(), pts->end());
    pts->erase(std::unique(pts->begin(), pts->end()), pts->end());
    return static_cast<int>(pts->size());
}

// ---------------------------------------------------------------- edits

namespace {

// Figure i is the one the shape was read from: a float32 BasicShape figure
// whose X channel is exactly as large as the shape's copy.
bool FigureMatches(const CFigFile* doc, int i, const std::vector<float>& xData)
{
    if (!doc || i < 0 || i >= doc->FigCount()) return false;
    const SFigHeader* h = doc->GetHeader(i);
    if (!h || h->figType != FIG_BASICSHAPE || h->xType != DT_FLOAT32) return false;
    // Equal byte sizes and a non-null X pointer let CopyBack copy xData over the channel without
    // overrunning it.
    return static_cast<size_t>(doc->XByteSize(i)) == xData.size() * sizeof(float) && doc->XPtr(i) != nullptr;
}

void CopyBack(const CglShape& s, CFigFile* doc, int i)
{
    if (!s.xData.empty()) std::memcpy(doc->XPtr(i), s.xData.data(), s.xData.size() * sizeof(float));
    // The colours follow the vertices when a mirroring edit reorders them.
    const size_t cBytes = s.colors.size() * sizeof(SColor);
    // Colours are written back only when the document's colour channel has exactly their byte
    // size; otherwise the document keeps its own.
    if (cBytes > 0 && static_cast<size_t>(doc->CByteSize(i)) == cBytes && doc->CPtr(i))
        std::memcpy(doc->CPtr(i), s.colors.data(), cBytes);
}

// Applies f(solid) to the solid of every usable record and writes its
// parameters back into the record.
template <class F> void EditSolids(CglShape& s, F&& f)
{
    // counters hands each record its entry in its kind's list; glPara writes the changed
    // parameters into the record at pos, so that a later CalcLimitsAndColor, rebuilding the solids
    // from the records, keeps the edit.
    float* x = s.xData.data();
    SSolidCounters counters;
    ForEachShapeGroup(s.xData, s.yData, s.zData, [&](const SShapeGroup& grp) {
        ForEachSolidRecord(x, grp, &counters, [&](int pos, int entry, int) {
            detail::WithSolid(s, grp.code, entry, [&](auto& solid) {
                f(solid);
                solid.glPara(x + pos);
            });
        });
    });
}

// Applies f(float* v) to every whole vertex of the groups that are no solid.
template <class F> void EditVertices(CglShape& s, F&& f)
{
    float* x = s.xData.data();
    ForEachShapeGroup(s.xData, s.yData, s.zData, [&](const SShapeGroup& grp) {
        // Solid groups hold parameter records, not vertices, so EditSolids handles them.
        if (detail::IsSolidCode(grp.code)) return;
        for (int p = grp.start; p + 2 < grp.end; p += 3) f(x + p);
    });
}

} // namespace

void CglShape::Offset(const CPt3D<float>& d, CFigFile* doc, int i)
{
    if (!FigureMatches(doc, i, xData)) return;
    // d is in the model frame while stored vertices have y and z exchanged: d = (1, 2, 3) moves
    // stored (0, 0, 0) to (1, 3, 2).
    auto move = [&](float* v) {
        v[0] += d.x;
        v[1] += d.z;
        v[2] += d.y;
    };
    EditVertices(*this, move);
    float* x = xData.data();
    SSolidCounters counters;
    ForEachShapeGroup(xData, yData, zData, [&](const SShapeGroup& grp) {
        // The first three floats of each solid record are a point moved like a vertex; every kind
        // but spheres and tori also moves the next three. The solid objects are moved in place
        // rather than rebuilt.
        ForEachSolidRecord(x, grp, &counters, [&](int pos, int entry, int) {
            float* r = x + pos;
            move(r);
            switch (grp.code) {
            case PRIM_CUBE:
                move(r + 3);
                cubes[entry].Offset(d);
                break;
            case PRIM_PIPE:
                move(r + 3);
                pipes[entry].Offset(d);
                break;
            case PRIM_PYRAMID:
                move(r + 3);
                pyramids[entry].Offset(d);
                break;
            case PRIM_FRUSTUM:
                move(r + 3);
                frusta[entry].Offset(d);
                break;
            case PRIM_SPHERE: spheres[entry].Offset(d); break;
            case PRIM_TORUS: tori[entry].Offset(d); break;
            default:
                move(r + 3);
                legos[entry].Offset(d);
                break;
            }
        });
    });
    // A shift moves every limit by the same amount, so the limits are adjusted, not recomputed;
    // the y limits take d.z and the z limits d.y.
    xMin += d.x;
    xMax += d.x;
    yMin += d.z;
    yMax += d.z;
    zMin += d.y;
    zMax += d.y;
    CopyBack(*this, doc, i);
}

void CglShape::Rescale(float sx, float sy, float sz, CFigFile* doc, int i)
{
    if (!FigureMatches(doc, i, xData)) return;
    // Solids are rescaled and written back into their records before CalcLimitsAndColor rebuilds
    // the lists from them. Stored v[1] is model z and v[2] model y, hence sz and sy exchanged.
    EditSolids(*this, [&](auto& solid) { solid.Rescale(sx, sy, sz); });
    EditVertices(*this, [&](float* v) {
        v[0] *= sx;
        v[1] *= sz;
        v[2] *= sy;
    });
    // A negative product mirrors the shape and turns every face; reversing the corner orders,
    // colours included, turns them back. Example: sx = -1, sy = sz = 1 gives -1.
    if (sx * sy * sz < 0) ReverseVtxSeq();
    CalcLimitsAndColor();
    CopyBack(*this, doc, i);
}

void CglShape::Rotate(double ax, double ay, double az, const CPt3D<float>& centre, CFigFile* doc, int i)
{
    float m[9];
    RotationMat(ax, ay, az, m);
    Rotate(m, centre, doc, i);
}

void CglShape::Rotate(const float* matrix, const CPt3D<float>& c, CFigFile* doc, int i)
{
    if (!matrix || !FigureMatches(doc, i, xData)) return;
    double r[9];
    // Widening to double rotates each vertex in double and rounds to float once.
    for (int k = 0; k < 9; ++k) r[k] = matrix[k];
    EditSolids(*this, [&](auto& solid) { solid.Rotate(r, c); });
    EditVertices(*this, [&](float* v) {
        // Each stored vertex is read as model (v[0], v[2], v[1]) less the centre, multiplied, and
        // written back with y and z exchanged. Example: the turn 0,-1,0, 1,0,0, 0,0,1 about the
        // origin takes stored (1, 0, 0) to stored (0, 0, 1).
        const double px = double(v[0]) - c.x, py = double(v[2]) - c.y, pz = double(v[1]) - c.z;
        const double wx = r[0] * px + r[1] * py + r[2] * pz;
        const double wy = r[3] * px + r[4] * py + r[5] * pz;
        const double wz = r[6] * px + r[7] * py + r[8] * pz;
        v[0] = static_cast<float>(wx + c.x);
        v[1] = static_cast<float>(wz + c.z);
        v[2] = static_cast<float>(wy + c.y);
    });
    CalcLimitsAndColor();
    CopyBack(*this, doc, i);
}

void CglShape::ReverseVtxSeq()
{
    float* x = xData.data();
    // Colours move only when there is one a vertex; otherwise the colour list is left as it is.
    const bool withColors = !colors.empty() && colors.size() == xData.size() / 3;
    // Exchanges the stored vertices starting at floats a and b, with their
    // colours, so that every colour stays with its vertex.
    auto swapVtx = [&](int a, int b) {
        std::swap_ranges(x + a, x + a + 3, x + b);
        if (withColors) std::swap(colors[a / 3], colors[b / 3]);
    };
    ForEachShapeGroup(xData, yData, zData, [&](const SShapeGroup& grp) {
        const int st = grp.start, e = grp.end;
        switch (grp.code) {
        case PRIM_TRIANGLES:
            // A, B, C becomes C, B, A.
            for (int p = st; p + 8 < e; p += 9) swapVtx(p, p + 6);
            break;
        case PRIM_QUADS:
            // A, B, C, D becomes D, C, B, A.
            for (int p = st; p + 11 < e; p += 12) {
                swapVtx(p, p + 9);
                swapVtx(p + 3, p + 6);
            }
            break;
        case PRIM_QUAD_STRIP:
            // Exchanging the two vertices of every pair reverses every quad of the strip.
            for (int p = st; p + 5 < e; p += 6) swapVtx(p, p + 3);
            break;
        case PRIM_POLYGON:
            // The ends swap toward the middle: with 5 vertices, 0 and 4 then 1 and 3 change places
            // and 2 stays.
            for (int a = 0, b = grp.Vertices() - 1; a < b; ++a, --b) swapVtx(st + 3 * a, st + 3 * b);
            break;
        // Every other group code keeps its order.
        default: break;
        }
    });
}

} // namespace VOQ
