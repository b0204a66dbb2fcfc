// CglShape: copying, reading the figure, derived data and OpenGL drawing.
#include "voq/scene/GlShape.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "voq/figure/FigFile.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/scene/detail/ShapeWalk.h"
#include "voq/scene/detail/SolidOut.h"
#include "voq/shape/GLEnv.h"

namespace VOQ {

using detail::ForEachShapeGroup;
using detail::ForEachSolidRecord;
using detail::ModelPt;
using detail::SShapeGroup;
using detail::SSolidCounters;
using P = CPt3D<float>;

namespace {

int Rounded(float f) { return static_cast<int>(detail::RoundedCount(f)); }

// Opacity byte of Alpha, clamped so that any setting converts safely.
GLubyte AlphaByte(float alpha)
{
    // An alpha of 0.5 gives 127.5, stored as 127. A negative or NaN alpha fails the test and gives
    // 0; anything above 1 gives 255.
    const float v = alpha * 255.0f;
    if (!(v > 0.0f)) return 0;
    return static_cast<GLubyte>(v < 255.0f ? v : 255.0f);
}

// A colour index from a value scaled to 0 .. 255 (before the half is added);
// out-of-range and NaN values are clamped before the conversion.
uint8_t IndexByte(float scaled)
{
    // Adding 0.5 before the truncation rounds to the nearest index: 127.6 gives 128.
    const float v = scaled + 0.5f;
    if (!(v > 0.0f)) return 0;
    return static_cast<uint8_t>(v < 255.0f ? v : 255.0f);
}

void Widen(float v, float* lo, float* hi)
{
    if (v < *lo) *lo = v;
    if (v > *hi) *hi = v;
}

// How one drawer colours its vertices.
struct SPen {
    // kSolid leaves the colour already set, which Draw_SolidColor sets once. kTable looks the
    // vertex's index byte up in a table, and kTrue takes the vertex's own colour. In either of the
    // last two, a is the opacity.
    enum EMode { kSolid, kTable, kTrue } mode = kSolid;
    const SColor* table = nullptr;
    const std::vector<uint8_t>* index = nullptr;
    const std::vector<SColor>* colors = nullptr;
    GLubyte a = 255;

    // index or colors must hold one entry per vertex; Draw_ColorTable and Draw_TrueColor check
    // that before making a pen.
    SColor Of(int vtx) const { return mode == kTable ? table[(*index)[vtx]] : (*colors)[vtx]; }
    // Before a vertex (or a solid of a record starting at that vertex).
    void Apply(int vtx) const
    {
        if (mode == kSolid) return;
        const SColor c = Of(vtx);
        glColor4ub(c.r, c.g, c.b, a);
    }
};

} // namespace

// ---------------------------------------------------------------- copying

CglShape::CglShape(const CglShape& other)
    : CMeshObject(other), normalStart(other.normalStart), normals(other.normals), cubes(other.cubes),
      pipes(other.pipes), pyramids(other.pyramids), frusta(other.frusta), spheres(other.spheres),
      tori(other.tori), legos(other.legos)
{}

CglShape& CglShape::operator=(const CglShape& other)
{
    if (this == &other) return *this;
    CMeshObject::operator=(other);
    normalStart = other.normalStart;
    normals = other.normals;
    cubes = other.cubes;
    pipes = other.pipes;
    pyramids = other.pyramids;
    frusta = other.frusta;
    spheres = other.spheres;
    tori = other.tori;
    legos = other.legos;
    return *this;
}

CglShape::~CglShape() = default;

CGLObject* CglShape::Clone() const { return new CglShape(*this); }

// ---------------------------------------------------------------- reading

bool CglShape::Read(int i, const CFigFile& doc)
{
    // Fails for an index out of range or a figure that is not a basic shape, before anything of
    // this object changes.
    if (i < 0 || i >= doc.FigCount() || doc.GetFigType(i) != FIG_BASICSHAPE) return false;
    if (!CMeshObject::Read(i, doc)) return false;
    // Needs at least one vertex (three floats) and y and z channels of equal length.
    if (xData.size() < 3 || yData.empty() || yData.size() != zData.size()) return false;
    // Colours are kept only when there is exactly one per vertex; otherwise they are dropped, and
    // the true-colour mode then draws nothing.
    if (colors.empty() || colors.size() != xData.size() / 3) DropColours();
    const int64_t leftOut = CalcLimitsAndColor();
    if (leftOut > 0) {
        // The figure still shows, without these solids: say so once, here,
        // rather than on every paint.
        std::cerr << "[CglShape::Read] Figure " << i;
        const std::string name = doc.GetFigName(i);
        if (!name.empty()) std::cerr << " \"" << name << "\"";
        std::cerr << ": " << leftOut << " solid records left out, beyond " << detail::kMaxSolidPoints
                  << " surface points.\n";
    }
    return true;
}

// Makes two walks over the groups. The first rebuilds every solid vector and the x, y, z limits;
// the second sets the colour index of each vertex, and the normals follow. The returned count is
// of solid records left out for the point budget.
int64_t CglShape::CalcLimitsAndColor()
{
    if (xData.size() < 3) return 0;
    const size_t nv = xData.size() / 3;
    // Vertices the second walk does not reach keep index 0.
    colorIndex.assign(nv, 0);
    cubes.clear();
    pipes.clear();
    pyramids.clear();
    frusta.clear();
    spheres.clear();
    tori.clear();
    legos.clear();

    // The limits are seeded from the first three floats, whichever group they belong to.
    xMin = xMax = xData[0];
    yMin = yMax = xData[1];
    zMin = zMax = xData[2];
    const float* x = xData.data();
    SSolidCounters counters;
    ForEachShapeGroup(xData, yData, zData, [&](const SShapeGroup& grp) {
        if (!detail::IsSolidCode(grp.code)) {
            for (int p = grp.start; p + 2 < grp.end; p += 3) {
                Widen(x[p], &xMin, &xMax);
                Widen(x[p + 1], &yMin, &yMax);
                Widen(x[p + 2], &zMin, &zMax);
            }
            return;
        }
        ForEachSolidRecord(x, grp, &counters, [&](int pos, int, int) {
            const float* f = x + pos;
            // Record points are stored with y and z exchanged, in the model frame: floats 0, 1, 2
            // become (f0, f2, f1).
            const P a(f[0], f[2], f[1]);
            CCube<float> box;
            switch (grp.code) {
            case PRIM_CUBE: {
                // The record's corner order is kept as it is.
                CglCube c;
                c = CCube<float>(f[0], f[2], f[1], f[3], f[5], f[4]);
                cubes.push_back(c);
                box = c.BoundingCube();
                break;
            }
            // The side counts are rounded from a record float: f8 for pipes and frusta, f7 for
            // pyramids and tori, f4 for spheres.
            case PRIM_PIPE:
                pipes.emplace_back(Rounded(f[8]), CLine3D<float>(a, P(f[3], f[5], f[4])), f[6], f[7]);
                box = pipes.back().BoundingCube();
                break;
            case PRIM_PYRAMID:
                pyramids.emplace_back(Rounded(f[7]), CLine3D<float>(a, P(f[3], f[5], f[4])), f[6]);
                box = pyramids.back().BoundingCube();
                break;
            case PRIM_FRUSTUM:
                frusta.emplace_back(Rounded(f[8]), CLine3D<float>(a, P(f[3], f[5], f[4])), f[6], f[7]);
                box = frusta.back().BoundingCube();
                break;
            case PRIM_SPHERE:
                spheres.emplace_back(a, f[3], Rounded(f[4]));
                box = spheres.back().BoundingCube();
                break;
            case PRIM_TORUS:
                tori.emplace_back(a, P(f[3], f[5], f[4]), f[6], f[8], Rounded(f[7]));
                box = tori.back().BoundingCube();
                break;
            default:
                // The lego counts are f6 and f8, truncated; f7 is not read.
                legos.emplace_back(f[0], f[2], f[1], f[3], f[5], f[4], static_cast<int>(f[6]),
                                   static_cast<int>(f[8]));
                box = legos.back().BoundingCube();
                break;
            }
            // The box is in the model frame; the limits in the figure frame.
            Widen(box.left, &xMin, &xMax);
            Widen(box.right, &xMin, &xMax);
            Widen(box.front, &yMin, &yMax);
            Widen(box.back, &yMin, &yMax);
            Widen(box.top, &zMin, &zMax);
            Widen(box.bottom, &zMin, &zMax);
        });
    });
    ValidateLimits();

    // Every vertex outside line groups, solid records included, is coloured by its figure y. With
    // y from 0 to 10, y = 5 gives 127.5 + 0.5, index 128. IndexByte's clamp keeps any quotient in
    // 0 .. 255, even for a zero range.
    const float yRange = yMax - yMin;
    ForEachShapeGroup(xData, yData, zData, [&](const SShapeGroup& grp) {
        if (grp.code != PRIM_LINES) {
            for (int p = grp.start; p + 2 < grp.end; p += 3)
                colorIndex[p / 3] = IndexByte((x[p + 1] - yMin) * 255.0f / yRange);
            return;
        }
        // Line segments are coloured instead by length within their group, both ends alike.
        // Lengths 2, 4 and 6 give indices 0, 128 and 255; equal lengths take range 1, and all get
        // 0.
        const int segs = grp.Count(6);
        float lo = std::numeric_limits<float>::max(), hi = 0.0f;
        auto length = [&](int k) {
            const float* s = x + grp.start + 6 * k;
            const float dx = s[3] - s[0], dy = s[4] - s[1], dz = s[5] - s[2];
            return std::sqrt(dx * dx + dy * dy + dz * dz);
        };
        for (int k = 0; k < segs; ++k) {
            const float len = length(k);
            if (len < lo) lo = len;
            if (len > hi) hi = len;
        }
        const float range = hi > lo ? hi - lo : 1.0f;
        for (int k = 0; k < segs; ++k) {
            const uint8_t idx = IndexByte((length(k) - lo) * 255.0f / range);
            const int v = (grp.start + 6 * k) / 3;
            colorIndex[v] = idx;
            colorIndex[v + 1] = idx;
        }
    });
    CalcNormalVector();
    return counters.overBudget;
}

// normals holds the normals of all groups in one list, and normalStart[g] the position of group
// g's first normal, so that DrawGroups can ask for normal k of group g.
void CglShape::CalcNormalVector()
{
    normalStart.clear();
    normals.clear();
    // One entry for each group that the y and z channels both describe.
    const size_t ng = yData.size() < zData.size() ? yData.size() : zData.size();
    normalStart.assign(ng, 0);
    const float* x = xData.data();
    auto vtx = [&](int p) { return P(x[p], x[p + 1], x[p + 2]); };
    // Groups that are skipped still get an entry: the list length where they
    // stand.
    size_t nextGroup = 0;
    std::vector<P> poly;
    ForEachShapeGroup(xData, yData, zData, [&](const SShapeGroup& grp) {
        for (; nextGroup <= static_cast<size_t>(grp.g); ++nextGroup)
            normalStart[nextGroup] = static_cast<int32_t>(normals.size());
        const int s = grp.start, e = grp.end;
        switch (grp.code) {
        case PRIM_TRIANGLES:
            // One normal a triangle: sized once, not grown through copies.
            if (e - s >= 9) normals.reserve(normals.size() + static_cast<size_t>((e - s) / 9));
            for (int p = s; p + 8 < e; p += 9)
                normals.push_back(NormalVector(vtx(p), vtx(p + 3), vtx(p + 6)));
            break;
        case PRIM_TRIANGLE_STRIP:
        case PRIM_TRIANGLE_FAN: {
            if (s + 8 >= e) break;
            const bool strip = grp.code == PRIM_TRIANGLE_STRIP;
            // One normal per triangle, read from vertices t to t + 2 (for a fan, from vertex 0 and
            // t + 1, t + 2); odd strip triangles are flipped because their winding alternates. The
            // first triangle's normal is pushed three times, so normal k belongs to vertex k, as
            // DrawGroups reads them: five vertices give 3 + 2 = 5 normals.
            for (int t = 0; s + 3 * t + 8 < e; ++t) {
                const int p = s + 3 * t;
                P n = strip ? NormalVector(vtx(p), vtx(p + 3), vtx(p + 6))
                            : NormalVector(vtx(s), vtx(p + 3), vtx(p + 6));
                if (strip && (t & 1)) n = P(-n.x, -n.y, -n.z);
                normals.push_back(n);
                if (t == 0) {
                    normals.push_back(n);
                    normals.push_back(n);
                }
            }
            break;
        }
        case PRIM_QUADS:
            // One normal per quad, from its first three corners.
            for (int p = s; p + 11 < e; p += 12)
                normals.push_back(NormalVector(vtx(p), vtx(p + 3), vtx(p + 6)));
            break;
        case PRIM_QUAD_STRIP: {
            if (s + 11 >= e) break;
            // One normal for each new pair of vertices, the last one repeated so there is one per
            // pair. For example, 4 pairs (24 floats) make 3 quads and 3 + 1 = 4 normals, matched
            // to DrawGroups' pair index k.
            for (int p = s; p + 11 < e; p += 6)
                normals.push_back(NormalVector(vtx(p), vtx(p + 3), vtx(p + 6)));
            normals.push_back(normals.back());
            break;
        }
        case PRIM_POLYGON: {
            if (s + 8 >= e) break;
            poly.clear();
            for (int p = s; p + 2 < e; p += 3) poly.push_back(vtx(p));
            // One normal for the whole polygon, from all its vertices.
            normals.push_back(NormalVector(poly.data(), static_cast<int>(poly.size())));
            break;
        }
        default: break;
        }
    });
    // Groups after the last one walked get the final length.
    for (; nextGroup < ng; ++nextGroup) normalStart[nextGroup] = static_cast<int32_t>(normals.size());
}

// ---------------------------------------------------------------- drawing

namespace {

const P* GroupNormal(const CglShape& s, int g, int k)
{
    return detail::GroupNormal(s.normalStart, s.normals, g, k);
}

void Normal(const P* n)
{
    // A null normal leaves the current OpenGL normal in place.
    if (n) glNormal3f(n->x, n->y, n->z);
}

void Vertex(const float* x, int p) { glVertex3f(x[p], x[p + 1], x[p + 2]); }

// Every valid group of the shape, drawn with the pen.
void DrawGroups(const CglShape& s, const SPen& pen, bool edge)
{
    const float* x = s.xData.data();
    // Points, lines, triangles, quads, quad-strip pairs and solid records are drawn one in every
    // step; strips, fans, line strips, loops and polygons are always drawn whole.
    const int64_t step = detail::SampleStep(s.sample);
    SSolidCounters counters;
    ForEachShapeGroup(s.xData, s.yData, s.zData, [&](const SShapeGroup& grp) {
        const int st = grp.start, e = grp.end, g = grp.g;
        // A vertex with its pen colour.
        auto v = [&](int p) {
            pen.Apply(p / 3);
            Vertex(x, p);
        };
        switch (grp.code) {
        // Points, lines, and line strips or loops are drawn only in the edge pass.
        case PRIM_POINTS:
            if (!edge) break;
            glPointSize(3.0f);
            glBegin(GL_POINTS);
            for (int64_t p = st; p + 2 < e; p += 3 * step) v(p);
            glEnd();
            break;
        case PRIM_LINES:
            if (!edge) break;
            glBegin(GL_LINES);
            for (int64_t p = st; p + 5 < e; p += 6 * step) {
                v(p);
                v(p + 3);
            }
            glEnd();
            break;
        case PRIM_LINE_STRIP:
        case PRIM_LINE_LOOP:
            if (!edge) break;
            glBegin(grp.code == PRIM_LINE_STRIP ? GL_LINE_STRIP : GL_LINE_LOOP);
            for (int p = st; p + 2 < e; p += 3) v(p);
            glEnd();
            break;
        case PRIM_TRIANGLES:
            glBegin(GL_TRIANGLES);
            // k steps over whole triangles, so the normal index k stays that of the triangle
            // drawn.
            for (int64_t k = 0; st + 9 * k + 8 < e; k += step) {
                Normal(GroupNormal(s, g, k));
                for (int c = 0; c < 3; ++c) v(st + 9 * k + 3 * c);
            }
            glEnd();
            break;
        case PRIM_TRIANGLE_STRIP:
        case PRIM_TRIANGLE_FAN:
            if (grp.Vertices() < 3) break;
            glBegin(grp.code == PRIM_TRIANGLE_STRIP ? GL_TRIANGLE_STRIP : GL_TRIANGLE_FAN);
            // One normal per vertex, matching the three copies of the first triangle's normal in
            // CalcNormalVector.
            for (int k = 0; st + 3 * k + 2 < e; ++k) {
                Normal(GroupNormal(s, g, k));
                v(st + 3 * k);
            }
            glEnd();
            break;
        case PRIM_QUADS:
            glBegin(GL_QUADS);
            for (int64_t k = 0; st + 12 * k + 11 < e; k += step) {
                Normal(GroupNormal(s, g, k));
                for (int c = 0; c < 4; ++c) v(st + 12 * k + 3 * c);
            }
            glEnd();
            break;
        case PRIM_QUAD_STRIP:
            // Needs a second sampled pair: with step 2 that means at least three pairs, since
            // otherwise the strip would have only one pair.
            if (!(int64_t(st) + 6 * int64_t(step) + 5 < e)) break;
            glBegin(GL_QUAD_STRIP);
            for (int64_t k = 0; st + 6 * k + 5 < e; k += step) {
                Normal(GroupNormal(s, g, k));
                v(st + 6 * k);
                v(st + 6 * k + 3);
            }
            glEnd();
            break;
        case PRIM_POLYGON:
            if (edge) {
                glBegin(GL_LINE_LOOP);
                for (int p = st; p + 2 < e; p += 3) v(p);
                glEnd();
            } else {
                // Nothing to fill, and a group of trailing floats has no
                // first vertex whose colour could be read.
                if (grp.Vertices() < 3) break;
                const P* n = GroupNormal(s, g, 0);
                const int first = st / 3;
                // The polygon takes one colour, that of its first vertex.
                if (pen.mode == SPen::kTable)
                    s.Draw_Polygon(st, e, pen.table, &s.colorIndex[first], n, nullptr);
                else if (pen.mode == SPen::kTrue) {
                    SColor c = (*pen.colors)[first];
                    s.Draw_Polygon(st, e, nullptr, nullptr, n, &c);
                } else
                    s.Draw_Polygon(st, e, nullptr, nullptr, n, nullptr);
            }
            break;
        default:
            // For solid records, entry indexes the vector of that kind filled by
            // CalcLimitsAndColor, and j counts the records for the sampling. Each record takes the
            // colour of its first vertex.
            ForEachSolidRecord(x, grp, &counters, [&](int pos, int entry, int j) {
                if (j % step != 0) return;
                pen.Apply(pos / 3);
                detail::WithSolid(s, grp.code, entry, [](const auto& solid) { solid.Draw(); });
            });
            break;
        }
    });
}

} // namespace

void CglShape::Draw(const CSize2D<int>&)
{
    // DrawEdge and DrawSurface look at showEdge and showSurf themselves.
    DrawInOrder([this] { DrawEdge(); }, [this] { DrawSurface(); });
}

void CglShape::DrawEdge() const
{
    if (!showEdge) return;
    // Edges map depth d to 0.99 d and surfaces to 0.005 + 0.99 d, so an edge lies 0.005 nearer
    // than the face it outlines and wins the depth test.
    glDepthRange(0.0, static_cast<double>(0.99f));
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Values 0 to kTableCount - 1 pick a colour table, -1 the single edge colour and -2 the
    // per-vertex colours; any other value draws nothing.
    if (edgeColorTable >= 0 && edgeColorTable < SColorTable::kTableCount)
        Draw_ColorTable(edgeColorTable, true);
    else if (edgeColorTable == -1)
        Draw_SolidColor(edgeRGB, true);
    else if (edgeColorTable == -2)
        Draw_TrueColor(true);
}

void CglShape::DrawSurface() const
{
    if (!showSurf) return;
    // This range sits 0.005 behind the edge range set in DrawEdge.
    glDepthRange(static_cast<double>(0.005f), static_cast<double>(0.995f));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (surfColorTable >= 0 && surfColorTable < SColorTable::kTableCount)
        Draw_ColorTable(surfColorTable, false);
    else if (surfColorTable == -1)
        Draw_SolidColor(surfRGB, false);
    else if (surfColorTable == -2)
        Draw_TrueColor(false);
}

void CglShape::Draw_ColorTable(int n, bool edge) const
{
    if (n < 0 || n >= SColorTable::kTableCount || !SColorTable::ppCT[n]) return;
    // A list that does not hold one byte per vertex draws nothing.
    if (colorIndex.size() != xData.size() / 3) return;
    SPen pen;
    pen.mode = SPen::kTable;
    pen.table = SColorTable::ppCT[n];
    pen.index = &colorIndex;
    pen.a = AlphaByte(alpha);
    DrawGroups(*this, pen, edge);
}

void CglShape::Draw_SolidColor(const float* rgb, bool edge) const
{
    // The colour is set once for every vertex, and the pen in kSolid leaves it; this alpha is
    // taken as it is, without AlphaByte's clamp.
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
    SPen pen;
    DrawGroups(*this, pen, edge);
}

void CglShape::Draw_TrueColor(bool edge) const
{
    // Without one colour a vertex there is nothing to draw in this mode.
    if (colors.empty() || colors.size() != xData.size() / 3) return;
    SPen pen;
    pen.mode = SPen::kTrue;
    pen.colors = &colors;
    pen.a = AlphaByte(alpha);
    DrawGroups(*this, pen, edge);
}

void CglShape::Draw_Polygon(int first, int end, const SColor* table, const uint8_t* index,
                            const CPt3D<float>* normal, const SColor* colour) const
{
    // Needs at least three vertices (nine floats) inside xData; otherwise nothing is drawn.
    if (first < 0 || end > static_cast<int>(xData.size()) || first + 8 >= end) return;
    // The tessellator takes doubles, so the contour is copied.
    std::vector<double> pts(xData.begin() + first, xData.begin() + end);
    const GLubyte a = AlphaByte(alpha);
    if (table && index) {
        const SColor c = table[*index];
        glColor4ub(c.r, c.g, c.b, a);
    }
    // A direct colour overrides a table colour when both are given.
    if (colour) glColor4ub(colour->r, colour->g, colour->b, a);
    if (normal) glNormal3f(normal->x, normal->y, normal->z);
    // The polygon is begun with the float count and drawn with the vertex count.
    CgluTess::BeginPolygon(end - first);
    CgluTess::DrawContour(pts.data(), (end - first) / 3);
    CgluTess::EndPolygon();
}

} // namespace VOQ
