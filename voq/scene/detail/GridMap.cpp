/*
 * Draws and exports a structured grid of nodes through SGrid, whose P places a node from the X, Y
 * and Z arrays in one layout for polar grids and another for the rest. The OpenGL passes draw the
 * sampled nodes as points, row and column line strips and triangle-strip bands. The feedback
 * passes repeat the same sampling into CVertexFB as separate point, line and four-corner polygon
 * records. The point, triangle, OBJ and STL exports walk every node regardless of the sample step,
 * while DXF follows it. GridNormals must fill the normals before either surface pass reads them.
 */
#include "voq/scene/detail/GridMap.h"

#include <GL/gl.h>
#include <cstdint>
#include <iostream>
#include <new>

#include "voq/figure/FigInfo.h"
#include "voq/foundation/NumberText.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/scene/MeshObject.h"
#include "voq/scene/VertexFB.h"
#include "voq/scene/detail/PlotColour.h"
#include "voq/scene/detail/SolidOut.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/GLEnv.h"

namespace VOQ {
namespace detail {

using P3 = CPt3D<float>;

P3 SGrid::P(int i, int j) const
{
    const size_t k = K(i, j);
    // Polar grids take x and z per node and y per row j; other grids take x per column i, y per
    // node and z per row j.
    if (polar) return P3(o->xData[k], o->yData[j], o->zData[k]);
    return P3(o->xData[i], o->yData[k], o->zData[j]);
}

int SGrid::Step() const { return SampleStep(o->sample); }

bool TakeSampleStep(CMeshObject* o, const SFigInfo* f)
{
    // Returns true only when the figure's step differs and has been stored, and false for a null
    // figure.
    if (!f || f->sample == o->sample) return false;
    o->sample = f->sample;
    return true;
}

void GridNormals(const SGrid& g, std::vector<P3>* normals)
{
    // Nodes off the sampled lattice keep a zero normal, and so does every node once the step
    // reaches the row count.
    normals->assign(static_cast<size_t>(g.nx) * g.nr, P3());
    const int s = g.Step();
    if (s >= g.nr) return;
    int jL = -1;
    for (int j = 0; j + s < g.nr; j += s) {
        jL = j;
        int iL = -1;
        for (int i = 0; s < g.nx && i + s < g.nx; i += s) {
            // The cross product of the cell's two diagonals, left unnormalised; its length is
            // twice the area of a flat cell.
            iL = i;
            (*normals)[g.K(i, j)] =
                CrossProduct(g.P(i, j) - g.P(i + s, j + s), g.P(i, j + s) - g.P(i + s, j));
        }
        // The last sampled column has no cell to its right, so it copies its left neighbour: nx =
        // 5 with s = 2 computes columns 0 and 2 and copies 2 into 4.
        if (iL >= 0) (*normals)[g.K(iL + s, j)] = (*normals)[g.K(iL, j)];
    }
    if (jL < 0) return;
    const int e = jL + s;
    // Likewise, the last sampled row e copies row jL in every sampled column.
    for (int i = 0; i < g.nx; i += s) (*normals)[g.K(i, e)] = (*normals)[g.K(i, jL)];
}

namespace {

void Vtx(const P3& p) { glVertex3f(p.x, p.y, p.z); }

// A figure-frame point into the feedback buffer.
void FbPoint(const P3& p) { CVertexFB::AddVtx(p.x, p.y, p.z); }

// Texture coordinate of a column or row index across n nodes; 0 for a grid
// one node wide, which has no extent to spread the texture over.
float TexCoord(int i, int n) { return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f; }

} // namespace

void GridDraw(const SGrid& g, const std::vector<P3>& normals)
{
    const CMeshObject& o = *g.o;
    // The outline is drawn before clipping is switched on, so the clip planes never cut it.
    o.DrawClipOutline();
    o.EnableClip();
    if (o.showPoint) GridDrawPoint(g);
    if (o.showEdge) {
        GridDrawRowEdge(g);
        GridDrawColumnEdge(g);
    }
    // Lighting covers only the surface and is switched off afterwards whether or not it was on.
    if (o.lighting) glEnable(GL_LIGHTING);
    if (o.showSurf) GridDrawSurface(g, normals);
    glDisable(GL_LIGHTING);
    o.DisableClip();
}

void GridDrawPoint(const SGrid& g)
{
    const CRoleColour c(*g.o, g.o->pointColorTable, g.o->pointRGB);
    const int s = g.Step();
    // Points and lines map depth to 0 .. 0.99 and the surface to 0.005 .. 0.995. At equal depth z,
    // a line sits at 0.99 z and the surface at 0.99 z + 0.005 behind it, the same offset AddVtx
    // uses.
    glDepthRange(0, 0.99f);
    c.BeginGL();
    glPointSize(3);
    for (int j = 0; j < g.nr; j += s) {
        glBegin(GL_POINTS);
        for (int i = 0; i < g.nx; i += s) {
            c.VertexGL(g.K(i, j));
            Vtx(g.P(i, j));
        }
        glEnd();
    }
}

void GridDrawRowEdge(const SGrid& g)
{
    const CRoleColour c(*g.o, g.o->edgeColorTable, g.o->edgeRGB);
    const int s = g.Step();
    glDepthRange(0, 0.99f);
    c.BeginGL();
    for (int j = 0; j < g.nr; j += s) {
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < g.nx; i += s) {
            c.VertexGL(g.K(i, j));
            Vtx(g.P(i, j));
        }
        glEnd();
    }
}

void GridDrawColumnEdge(const SGrid& g)
{
    const CRoleColour c(*g.o, g.o->edgeColorTable, g.o->edgeRGB);
    const int s = g.Step();
    glDepthRange(0, 0.99f);
    c.BeginGL();
    for (int i = 0; i < g.nx; i += s) {
        glBegin(GL_LINE_STRIP);
        for (int j = 0; j < g.nr; j += s) {
            c.VertexGL(g.K(i, j));
            Vtx(g.P(i, j));
        }
        glEnd();
    }
}

void GridDrawSurface(const SGrid& g, const std::vector<P3>& normals)
{
    const CMeshObject& o = *g.o;
    const CRoleColour c(o, o.surfColorTable, o.surfRGB);
    const int s = g.Step();
    glDepthRange(0.005f, 0.995f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    c.BeginGL();
    if (o.showTex) o.tex.Activate();
    auto vertex = [&](int i, int j) {
        const size_t k = g.K(i, j);
        c.VertexGL(k);
        const P3& n = normals[k];
        glNormal3f(n.x, n.y, n.z);
        // Polar grids run t from the last row down: nr = 3 gives t = 1, 0.5 and 0 for rows 0, 1
        // and 2.
        const float t = g.polar ? TexCoord(g.nr - 1 - j, g.nr) : TexCoord(j, g.nr);
        glTexCoord2f(TexCoord(i, g.nx), t);
        Vtx(g.P(i, j));
    };
    // Each band pairs row j with row j + s; rows after the last sampled row are not drawn.
    for (int j = 0; j + s < g.nr; j += s) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i < g.nx; i += s) {
            vertex(i, j);
            vertex(i, j + s);
        }
        glEnd();
    }
    o.tex.Deactivate();
}

// ---------------------------------------------------------------- feedback

void GridDrawFB(const SGrid& g, const std::vector<P3>& normals)
{
    const CMeshObject& o = *g.o;
    if (o.showPoint) GridDrawPointFB(g);
    if (o.showEdge) {
        GridDrawRowEdgeFB(g);
        GridDrawColumnEdgeFB(g);
    }
    // Feedback has no GL state, so lighting is a flag in CVertexFB, set only around the surface.
    if (o.lighting) CVertexFB::s_bLighting = true;
    if (o.showSurf) GridDrawSurfaceFB(g, normals);
    CVertexFB::s_bLighting = false;
}

void GridDrawPointFB(const SGrid& g)
{
    const CRoleColour c(*g.o, g.o->pointColorTable, g.o->pointRGB);
    const int s = g.Step();
    c.BeginFB();
    for (int j = 0; j < g.nr; j += s)
        for (int i = 0; i < g.nx; i += s) {
            CVertexFB::AddPointTok();
            c.VertexFB(g.K(i, j));
            FbPoint(g.P(i, j));
        }
}

namespace {

void FbLineOf(const SGrid& g, const CRoleColour& c, int i0, int j0, int i1, int j1)
{
    CVertexFB::AddLineTok();
    c.VertexFB(g.K(i0, j0));
    FbPoint(g.P(i0, j0));
    c.VertexFB(g.K(i1, j1));
    FbPoint(g.P(i1, j1));
}

} // namespace

void GridDrawRowEdgeFB(const SGrid& g)
{
    const CRoleColour c(*g.o, g.o->edgeColorTable, g.o->edgeRGB);
    const int s = g.Step();
    c.BeginFB();
    // A feedback record has a fixed vertex count, so each strip segment becomes its own two-vertex
    // line record.
    for (int j = 0; j < g.nr; j += s)
        for (int i = 0; i + s < g.nx; i += s) FbLineOf(g, c, i, j, i + s, j);
}

void GridDrawColumnEdgeFB(const SGrid& g)
{
    const CRoleColour c(*g.o, g.o->edgeColorTable, g.o->edgeRGB);
    const int s = g.Step();
    c.BeginFB();
    for (int i = 0; i < g.nx; i += s)
        for (int j = 0; j + s < g.nr; j += s) FbLineOf(g, c, i, j, i, j + s);
}

void GridDrawSurfaceFB(const SGrid& g, const std::vector<P3>& normals)
{
    const CRoleColour c(*g.o, g.o->surfColorTable, g.o->surfRGB);
    const int s = g.Step();
    c.BeginFB();
    for (int j = 0; j + s < g.nr; j += s)
        for (int i = 0; i + s < g.nx; i += s) {
            CVertexFB::AddPolyTok(4);
            // The corners go around the cell, (i, j), (i, j + s), (i + s, j + s), (i + s, j),
            // matching the 4 that AddPolyTok announced.
            const int ci[4] = {i, i, i + s, i + s};
            const int cj[4] = {j, j + s, j + s, j};
            for (int q = 0; q < 4; ++q) {
                const size_t k = g.K(ci[q], cj[q]);
                c.VertexFB(k);
                // The normal is set before each corner because AddVtx shades with whatever normal
                // is current.
                CVertexFB::SetNV(normals[k].x, normals[k].y, normals[k].z);
                FbPoint(g.P(ci[q], cj[q]));
            }
        }
}

// ---------------------------------------------------------------- exports

int GridGetPtc(const SGrid& g, std::vector<P3>* pts, const char* who)
{
    pts->clear();
    try {
        // Walks every node, ignoring the sample step. On allocation failure the vector's memory is
        // released and 0 is returned.
        pts->reserve(static_cast<size_t>(g.nx) * g.nr);
        for (int j = 0; j < g.nr; ++j)
            for (int i = 0; i < g.nx; ++i) pts->push_back(g.Q(i, j));
    } catch (const std::bad_alloc&) {
        std::vector<P3>().swap(*pts);
        std::cerr << who << " Insufficient memory.\n";
        return 0;
    }
    return static_cast<int>(pts->size());
}

namespace {

// The float count of a grid's triangles; GridGetTri gives none when it
// passes the int range.
int64_t TriFloats(const SGrid& g)
{
    if (g.nx < 2 || g.nr < 2) return 0;
    // Each cell holds two triangles of three vertices of three floats: nx = 3, nr = 2 gives 36
    // floats, or 4 triangles.
    return 18 * int64_t(g.nx - 1) * (g.nr - 1);
}

} // namespace

int GridNumTri(const SGrid& g)
{
    // The count of the triangles GridGetTri gives, so that an STL header
    // never announces facets that are not written.
    const int64_t n = TriFloats(g);
    // Gives zero when the floats would pass the int range, as GridGetTri refuses them.
    return n > INT32_MAX ? 0 : static_cast<int>(n / 9);
}

int GridGetTri(const SGrid& g, std::vector<float>* tri, std::vector<SColor>* colors, const char* who)
{
    tri->clear();
    if (colors) colors->clear();
    if (g.nx < 2 || g.nr < 2) return 0;
    // The float count is returned as an int.
    if (TriFloats(g) > INT32_MAX) {
        std::cerr << who << " Insufficient memory.\n";
        return 0;
    }
    try {
        tri->reserve(18 * static_cast<size_t>(g.nx - 1) * (g.nr - 1));
        for (int j = 0; j + 1 < g.nr; ++j)
            for (int i = 0; i + 1 < g.nx; ++i) {
                // Each cell splits along the diagonal from (i + 1, j) to (i, j + 1).
                PushTri(tri, g.Q(i, j), g.Q(i + 1, j), g.Q(i, j + 1));
                PushTri(tri, g.Q(i + 1, j), g.Q(i + 1, j + 1), g.Q(i, j + 1));
            }
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(*tri);
        std::cerr << who << " Insufficient memory.\n";
        return 0;
    }
    return static_cast<int>(tri->size());
}

void GridWritePtc(const SGrid& g, std::ofstream& out)
{
    for (int j = 0; j < g.nr; ++j)
        for (int i = 0; i < g.nx; ++i) {
            const P3 q = g.Q(i, j);
            out << Exact(q.x) << " " << Exact(q.y) << " " << Exact(q.z) << '\n';
        }
}

void GridWriteOBJ(const SGrid& g, std::ofstream& out)
{
    // Vertex colours are written only when there is one per node.
    const bool coloured = !g.o->colors.empty() && g.o->colors.size() == static_cast<size_t>(g.nx) * g.nr;
    for (int j = 0; j < g.nr; ++j)
        for (int i = 0; i < g.nx; ++i)
            ObjVertex(out, g.Q(i, j), coloured ? &g.o->colors[g.K(i, j)] : nullptr);
    if (g.nx < 2 || g.nr < 2) return;
    const int64_t nx = g.nx;
    // Faces use OBJ's negative indices, counted back from the last vertex written. Every vertex
    // precedes the faces, so -1 is the last node. For nx = 3, nr = 2 the faces are 6 5 2 3 and 5 4
    // 1 2 in absolute terms.
    for (int64_t f = -1; f >= -(g.nr - 1); --f)
        for (int64_t i = -1; i >= -(nx - 1); --i) {
            const int64_t a = (f + 1) * nx + i, b = a - 1, c = f * nx + i - 1, d = f * nx + i;
            out << "f " << a << " " << b << " " << c << " " << d << '\n';
        }
}

void GridWriteDXF(const SGrid& g, std::ofstream& out)
{
    const CMeshObject& o = *g.o;
    const CRoleColour c(o, o.edgeColorTable, o.edgeRGB);
    const int s = g.Step();
    // With a colour table or true colour, each segment is its own line with its own colour;
    // otherwise each row and column is one polyline in a single colour.
    const bool lines = c.IsTable() || c.IsTrue();
    const int solid = lines ? 0 : SColorTable::ClosestColor(12, RgbColour(o.edgeRGB));
    auto line = [&](int i0, int j0, int i1, int j1) {
        SColor col;
        // A negative or unavailable colour index becomes 0.
        const int n = c.ColourOf(g.K(i0, j0), &col) ? SColorTable::ClosestColor(12, col) : 0;
        DxfLine(out, g.Q(i0, j0), g.Q(i1, j1), n > 0 ? n : 0);
    };
    auto vertex = [&](int i, int j) {
        const P3 q = g.Q(i, j);
        // Writes layer 0, then the coordinates under group codes 10, 20 and 30.
        out << "0\nVERTEX\n8\n0\n10\n"
            << Exact(q.x) << "\n20\n"
            << Exact(q.y) << "\n30\n"
            << Exact(q.z) << "\n70\n32\n";
    };
    for (int j = 0; j < g.nr; j += s) {
        if (lines) {
            for (int i = 0; i + s < g.nx; i += s) line(i, j, i + s, j);
        } else {
            Write_POLYLINE_header(out, "0", false, true, solid > 0 ? solid : 0);
            for (int i = 0; i < g.nx; i += s) vertex(i, j);
            out << "0\nSEQEND\n";
        }
    }
    for (int i = 0; i < g.nx; i += s) {
        if (lines) {
            for (int j = 0; j + s < g.nr; j += s) line(i, j, i, j + s);
        } else {
            Write_POLYLINE_header(out, "0", false, true, solid > 0 ? solid : 0);
            for (int j = 0; j < g.nr; j += s) vertex(i, j);
            out << "0\nSEQEND\n";
        }
    }
}

void GridWriteSTL(const SGrid& g, std::ofstream& out, const char* who)
{
    std::vector<float> soup;
    // Uses full-resolution triangles; a failed GridGetTri leaves the soup empty.
    GridGetTri(g, &soup, nullptr, who);
    StlSoup(out, soup);
}

} // namespace detail
} // namespace VOQ
