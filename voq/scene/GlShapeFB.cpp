// CglShape: drawing into the software feedback buffer for the EPS output.
// Edges become explicit line records; strips and fans are left out; a
// polygon's surface is one polygon record; no clip box, no opacity.
#include <cstdint>

#include "voq/scene/GlShape.h"
#include "voq/scene/VertexFB.h"
#include "voq/scene/detail/ShapeWalk.h"

namespace VOQ {

using detail::ForEachShapeGroup;
using detail::ForEachSolidRecord;
using detail::SShapeGroup;
using detail::SSolidCounters;

namespace {

void SetColor(const SColor& c)
{
    // Colour bytes 0 .. 255 become 0 .. 1: 255 gives 1.0 and 51 gives 0.2.
    const float rgb[3] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
    CVertexFB::SetColor(rgb);
}

// How one writer colours its vertices: nothing per vertex (solid colour), a
// table entry of the vertex's colour index, or the vertex's own colour.
struct SFbPen {
    // At most one of table and colors is set, and table needs index, one entry a vertex. With
    // neither, Apply leaves the colour set before the walk.
    const SColor* table = nullptr;
    const std::vector<uint8_t>* index = nullptr;
    const std::vector<SColor>* colors = nullptr;

    void Apply(int vtx) const
    {
        if (table)
            SetColor(table[(*index)[vtx]]);
        else if (colors)
            SetColor((*colors)[vtx]);
    }
};

void SetNV(const CPt3D<float>* n)
{
    // A null normal leaves the current normal in place.
    if (n) CVertexFB::SetNV(n->x, n->y, n->z);
}

void FeedGroups(const CglShape& s, const SFbPen& pen, bool edge)
{
    const float* x = s.xData.data();
    // The sampled loops advance by whole elements times step; step 2 draws elements 0, 2, 4 and so
    // on.
    const int64_t step = detail::SampleStep(s.sample);
    SSolidCounters counters;
    ForEachShapeGroup(s.xData, s.yData, s.zData, [&](const SShapeGroup& grp) {
        const int st = grp.start, e = grp.end, g = grp.g;
        auto v = [&](int p) {
            pen.Apply(p / 3);
            CVertexFB::AddVtx(x[p], x[p + 1], x[p + 2]);
        };
        auto line = [&](int p, int q) {
            CVertexFB::AddLineTok();
            v(p);
            v(q);
        };
        // Normal k of group g: for triangles and quads k is the element number, for quad strips
        // the pair number.
        auto normal = [&](int k) { SetNV(detail::GroupNormal(s.normalStart, s.normals, g, k)); };
        if (detail::IsSolidCode(grp.code)) {
            ForEachSolidRecord(x, grp, &counters, [&](int pos, int entry, int j) {
                // j % step thins the records; each kept solid takes the colour of its record's
                // first vertex.
                if (j % step != 0) return;
                pen.Apply(pos / 3);
                detail::WithSolid(s, grp.code, entry, [edge](const auto& solid) {
                    if (edge)
                        solid.DrawEdgeFB();
                    else
                        solid.DrawSurfaceFB();
                });
            });
            return;
        }
        // True when the group holds both the first pair and the pair step pairs later, so at least
        // one sampled quad. Example: start 0 and step 2 need an end of at least 18 floats, three
        // pairs.
        const bool strideOk = int64_t(st) + 6 * int64_t(step) + 5 < e; // quad strips
        if (edge) {
            switch (grp.code) {
            case PRIM_POINTS:
                for (int64_t p = st; p + 2 < e; p += 3 * step) {
                    pen.Apply(p / 3);
                    CVertexFB::AddPointTok();
                    CVertexFB::AddVtx(x[p], x[p + 1], x[p + 2]);
                }
                break;
            case PRIM_LINES:
                for (int64_t p = st; p + 5 < e; p += 6 * step) line(p, p + 3);
                break;
            case PRIM_LINE_STRIP:
            case PRIM_LINE_LOOP:
            case PRIM_POLYGON: {
                const int nv = grp.Vertices();
                // Line strips, loops and polygon outlines are not thinned; loops and polygons of
                // at least 3 vertices also get the closing segment.
                for (int i = 0; i + 1 < nv; ++i) line(st + 3 * i, st + 3 * i + 3);
                if (grp.code != PRIM_LINE_STRIP && nv >= 3) line(st + 3 * (nv - 1), st);
                break;
            }
            case PRIM_TRIANGLES:
                // Each sampled triangle or quad gives one line record a side, so shared sides
                // appear twice.
                for (int64_t p = st; p + 8 < e; p += 9 * step) {
                    line(p, p + 3);
                    line(p + 3, p + 6);
                    line(p + 6, p);
                }
                break;
            case PRIM_QUADS:
                for (int64_t p = st; p + 11 < e; p += 12 * step) {
                    line(p, p + 3);
                    line(p + 3, p + 6);
                    line(p + 6, p + 9);
                    line(p + 9, p);
                }
                break;
            case PRIM_QUAD_STRIP:
                if (!strideOk) break;
                // The first rung, then for each sampled next pair its rung and the two rails
                // joining it to the previous sampled pair; with step above 1 the rails span the
                // skipped pairs.
                line(st, st + 3);
                for (int64_t p = st; p + 6 * step + 5 < e; p += 6 * step) {
                    const int64_t q = p + 6 * step;
                    line(q, q + 3);
                    line(p, q);
                    line(p + 3, q + 3);
                }
                break;
            default: break;
            }
            return;
        }
        // Only triangles, quads, quad strips and polygons have a surface here; other codes emit
        // nothing.
        switch (grp.code) {
        case PRIM_TRIANGLES:
            for (int64_t k = 0; st + 9 * k + 8 < e; k += step) {
                const int p = st + 9 * k;
                CVertexFB::AddPolyTok(3);
                // The element number k picks the normal, so a sampled face keeps its own normal.
                normal(k);
                v(p);
                v(p + 3);
                v(p + 6);
            }
            break;
        case PRIM_QUADS:
            for (int64_t k = 0; st + 12 * k + 11 < e; k += step) {
                const int p = st + 12 * k;
                CVertexFB::AddPolyTok(4);
                normal(k);
                for (int c = 0; c < 4; ++c) v(p + 3 * c);
            }
            break;
        case PRIM_QUAD_STRIP:
            if (!strideOk) break;
            for (int64_t k = 0; st + 6 * (k + step) + 5 < e; k += step) {
                const int64_t p = st + 6 * k, q = st + 6 * (k + step);
                CVertexFB::AddPolyTok(4);
                // The quad runs p, p + 3, q + 3, q around its outline; the first two corners take
                // pair k's normal and the last two pair k + step's.
                normal(k);
                v(p);
                v(p + 3);
                normal(k + step);
                v(q + 3);
                v(q);
            }
            break;
        case PRIM_POLYGON:
            // A polygon needs three whole vertices, 9 floats; it is neither thinned nor split and
            // uses the group's first normal.
            if (st + 8 >= e) break;
            normal(0);
            CVertexFB::AddPolyTok(grp.Vertices());
            for (int p = st; p + 2 < e; p += 3) v(p);
            break;
        default: break;
        }
    });
}

bool TableOk(const CglShape& s, int n)
{
    // A table index in range, a table present and one colour index a vertex; otherwise the
    // ColorTable writers emit nothing.
    return n >= 0 && n < SColorTable::kTableCount && SColorTable::ppCT[n] &&
           s.colorIndex.size() == s.xData.size() / 3;
}

bool ColorsOk(const CglShape& s) { return !s.colors.empty() && s.colors.size() == s.xData.size() / 3; }

} // namespace

void CglShape::DrawFB(const CSize2D<int>&)
{
    DrawEdgeFB();
    // Lighting is on only for the surface records and is switched off after them, so later feeds
    // stay unshaded.
    if (lighting) CVertexFB::s_bLighting = true;
    DrawSurfaceFB();
    CVertexFB::s_bLighting = false;
}

void CglShape::DrawEdgeFB() const
{
    if (!showEdge) return;
    // Values below kTableCount pick a table, -1 the edge RGB and -2 the per-vertex colours; any
    // other value draws no edges.
    if (edgeColorTable >= 0 && edgeColorTable < SColorTable::kTableCount)
        DrawEdgeFB_ColorTable();
    else if (edgeColorTable == -1)
        DrawEdgeFB_SolidColor();
    else if (edgeColorTable == -2)
        DrawEdgeFB_TrueColor();
}

void CglShape::DrawSurfaceFB() const
{
    if (!showSurf) return;
    if (surfColorTable >= 0 && surfColorTable < SColorTable::kTableCount)
        DrawSurfaceFB_ColorTable();
    else if (surfColorTable == -1)
        DrawSurfaceFB_SolidColor();
    else if (surfColorTable == -2)
        DrawSurfaceFB_TrueColor();
}

void CglShape::DrawEdgeFB_ColorTable() const
{
    if (!TableOk(*this, edgeColorTable)) return;
    SFbPen pen;
    pen.table = SColorTable::ppCT[edgeColorTable];
    pen.index = &colorIndex;
    FeedGroups(*this, pen, true);
}

void CglShape::DrawEdgeFB_SolidColor() const
{
    // The solid colour is set once; the empty pen changes nothing per vertex.
    CVertexFB::SetColor(edgeRGB);
    FeedGroups(*this, SFbPen(), true);
}

void CglShape::DrawEdgeFB_TrueColor() const
{
    if (!ColorsOk(*this)) return;
    SFbPen pen;
    pen.colors = &colors;
    FeedGroups(*this, pen, true);
}

void CglShape::DrawSurfaceFB_ColorTable() const
{
    if (!TableOk(*this, surfColorTable)) return;
    SFbPen pen;
    pen.table = SColorTable::ppCT[surfColorTable];
    pen.index = &colorIndex;
    FeedGroups(*this, pen, false);
}

void CglShape::DrawSurfaceFB_SolidColor() const
{
    CVertexFB::SetColor(surfRGB);
    FeedGroups(*this, SFbPen(), false);
}

void CglShape::DrawSurfaceFB_TrueColor() const
{
    if (!ColorsOk(*this)) return;
    SFbPen pen;
    pen.colors = &colors;
    FeedGroups(*this, pen, false);
}

} // namespace VOQ
