// The BasicShape builders of the figure document and the model-file wrappers.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

#include "voq/figure/FigFile.h"
#include "voq/figure/ObjReader.h"
#include "voq/figure/PlyReader.h"
#include "voq/figure/VrmlReader.h"
#include "voq/foundation/FileStream.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/MeshFile.h"

namespace VOQ {

namespace {

// A BasicShape header: float32 channels, nFloat vertex floats, nGroup groups.
SFigHeader ShapeHeader(int nFloat, int nGroup, int nColor)
{
    // Both group channels get nGroup entries: Y holds each group's first float index and Z its
    // primitive code, as PutGroup writes them.
    SFigHeader h;
    h.figType = FIG_BASICSHAPE;
    h.xCount = nFloat;
    h.yCount = nGroup;
    h.zCount = nGroup;
    h.xType = h.yType = h.zType = DT_FLOAT32;
    h.colorCount = nColor;
    return h;
}

// Writes the model point p in the figure frame (x, z, y).
inline float* PutFigPt(float* d, const CPt3D<float>& p)
{
    // The model's y and z are exchanged; the caller goes on writing from the returned pointer,
    // three floats further.
    d[0] = p.x;
    d[1] = p.z;
    d[2] = p.y;
    return d + 3;
}

inline void PutGroup(float* starts, float* codes, int g, int start, EPrimType code)
{
    // The start is a float offset into the vertex channel, not a vertex number: a group after two
    // points starts at 6.
    starts[g] = IndexToFloat(start);
    codes[g] = static_cast<float>(code);
}

} // namespace

// Replaces every figure with one triangle figure built from a soup of count floats, nine per
// triangle; colors, when given, holds one colour per three floats.
bool CFigFile::ReadTri(const float* soup, int count, SColor* colors)
{
    if (soup == nullptr || count <= 0) return false;
    // One colour per vertex: count 18 gives 6 colours, and a remainder of fewer than three floats
    // gets none.
    const int nColor = colors ? count / 3 : 0;
    // A soup taken from this document's own buffers dies with Clear.
    std::vector<float> soupCopy;
    std::vector<SColor> colorCopy;
    if (OwnsBuffer(soup)) {
        soupCopy.assign(soup, soup + count);
        soup = soupCopy.data();
    }
    // The colours are checked on their own, as they may lie in a document buffer when the soup
    // does not.
    if (colors && OwnsBuffer(colors)) {
        colorCopy.assign(colors, colors + nColor);
        colors = colorCopy.data();
    }

    // Clear runs only once neither input can be freed by it; a failed insert then leaves the
    // document without figures.
    Clear(true);
    if (InsertFig(0, ShapeHeader(count, 1, nColor)) < 0) return false;

    // Unfilled floats of a trailing partial triangle stay 0 (the buffer
    // comes zeroed).
    float* d = static_cast<float*>(XPtr(0));
    // Whole triangles only: count 20 gives 2 triangles, and the figure's last two floats stay
    // zero.
    const int nTri = count / 9;
    for (int t = 0; t < nTri; ++t) {
        const float* s = soup + 9 * t;
        // Corners run 2, 1, 0 and each is written x, z, y: exchanging y and z mirrors the
        // triangle, and the reversed corner order keeps its winding in the figure frame.
        for (int c = 2; c >= 0; --c) {
            *d++ = s[3 * c];
            *d++ = s[3 * c + 2];
            *d++ = s[3 * c + 1];
        }
    }
    PutGroup(static_cast<float*>(YPtr(0)), static_cast<float*>(ZPtr(0)), 0, 0, PRIM_TRIANGLES);

    if (colors) {
        // Each triangle's first and third colours are exchanged to follow its reversed corners;
        // this reorders the caller's array unless it was copied above.
        for (int t = 0; t < nTri; ++t) std::swap(colors[3 * t], colors[3 * t + 2]);
        std::memcpy(CPtr(0), colors, static_cast<size_t>(nColor) * 3);
    }
    ResetSharedInfoAxis();
    return true;
}

// Builds the document's only figure: a points group, a triangles group, then one polygon group for
// each polygon, in that order, with an empty list adding no group.
bool CFigFile::ReadPtTriPly(const std::vector<CPt3D<float>>& points, const std::vector<CTri3D<float>>& tris,
                            const std::vector<CPoly3D<float>>& polys, std::vector<SColor>* colors)
{
    // Counted in 64 bits so large inputs cannot wrap before the limit test: 2 points, 4 triangles
    // and a pentagon give 2 + 12 + 5 = 19 vertices and, below, 3 groups.
    int64_t nVtx = static_cast<int64_t>(points.size()) + 3 * static_cast<int64_t>(tris.size());
    for (const CPoly3D<float>& p : polys) nVtx += p.Count();
    const int64_t nGroup =
        (points.empty() ? 0 : 1) + (tris.empty() ? 0 : 1) + static_cast<int64_t>(polys.size());
    if (nVtx == 0) return false;
    // Three floats per vertex must fit the header's int count, and so must the number of groups.
    if (3 * nVtx > INT_MAX || nGroup > INT_MAX) {
        std::cerr << "[CFigFile::ReadPtTriPly] Insufficient memory.\n";
        return false;
    }
    // Colours only when there is exactly one a vertex.
    const bool useColor = colors != nullptr && static_cast<int64_t>(colors->size()) == nVtx;
    // Any other colour count, even one short, drops every colour.
    const int nColor = useColor ? static_cast<int>(nVtx) : 0;

    Clear(true);
    if (InsertFig(0, ShapeHeader(static_cast<int>(3 * nVtx), static_cast<int>(nGroup), nColor)) < 0)
        return false;

    float* d = static_cast<float*>(XPtr(0));
    float* starts = static_cast<float*>(YPtr(0));
    float* codes = static_cast<float*>(ZPtr(0));
    // len is the number of floats written so far, which is where the next group starts.
    int g = 0, len = 0;
    if (!points.empty()) {
        PutGroup(starts, codes, g++, len, PRIM_POINTS);
        for (const CPt3D<float>& p : points) d = PutFigPt(d, p);
        len += 3 * static_cast<int>(points.size());
    }
    if (!tris.empty()) {
        PutGroup(starts, codes, g++, len, PRIM_TRIANGLES);
        for (const CTri3D<float>& t : tris) {
            // Corners reversed, as in ReadTri, to keep the winding after y and z are exchanged.
            d = PutFigPt(d, t.Vertex(2));
            d = PutFigPt(d, t.Vertex(1));
            d = PutFigPt(d, t.Vertex(0));
        }
        len += 9 * static_cast<int>(tris.size());
    }
    for (const CPoly3D<float>& p : polys) {
        PutGroup(starts, codes, g++, len, PRIM_POLYGON);
        for (int k = p.Count() - 1; k >= 0; --k) d = PutFigPt(d, p.Vertex(k));
        len += 3 * p.Count();
    }

    if (useColor) {
        // Colours run in input order: points first, then three per triangle, then each polygon's
        // corners; point colours need no reordering, so c starts past them.
        SColor* c = colors->data() + points.size();
        for (size_t t = 0; t < tris.size(); ++t, c += 3) std::swap(c[0], c[2]);
        for (const CPoly3D<float>& p : polys) {
            std::reverse(c, c + p.Count());
            c += p.Count();
        }
        // The whole reordered list is copied, points included; the caller's vector stays reordered
        // afterwards.
        std::memcpy(CPtr(0), colors->data(), static_cast<size_t>(nColor) * 3);
    }
    ResetSharedInfoAxis();
    return true;
}

// Adds one triangle figure of the mesh, after the existing figures when append is set and in place
// of them otherwise; reset goes to Clear and also gates the shared reset at the end.
bool CFigFile::ReadMesh(const CMesh<float>& mesh, float sx, float sy, float sz, bool append, bool reset)
{
    std::vector<float> soup;
    std::vector<SColor> colors;
    if (mesh.GetCoord(&soup, &colors) <= 0 || soup.empty()) return false;
    const int count = static_cast<int>(soup.size());
    const int nColor = static_cast<int>(colors.size());

    if (!append) Clear(reset);
    // Inserted at the end, so existing figures keep their numbers; i is the new figure's index.
    const int i = InsertFig(FigCount(), ShapeHeader(count, 1, nColor));
    if (i < 0) return false;

    const bool scale = sx != 1.0f || sy != 1.0f || sz != 1.0f;
    float* d = static_cast<float*>(XPtr(i));
    // Corners 1, 0, 2: exchanging the first two reverses the winding as 2, 1, 0 does in ReadTri,
    // and below each triangle's first two colours are exchanged to match.
    static const int kOrder[3] = {1, 0, 2};
    for (int t = 0; t < count / 9; ++t) {
        const float* s = soup.data() + 9 * t;
        for (int c : kOrder) {
            d[0] = s[3 * c];
            d[1] = s[3 * c + 2];
            d[2] = s[3 * c + 1];
            if (scale) {
                // Factors follow the model axes: d[1] holds the model z, so it takes sz, and d[2]
                // holds the model y, so it takes sy.
                d[0] *= sx;
                d[1] *= sz;
                d[2] *= sy;
            }
            d += 3;
        }
    }
    PutGroup(static_cast<float*>(YPtr(i)), static_cast<float*>(ZPtr(i)), 0, 0, PRIM_TRIANGLES);
    if (nColor > 0) {
        // Colours go in threes to match kOrder; a trailing partial triple keeps its order.
        if (nColor >= 3)
            for (int t = 0; t + 2 < nColor; t += 3) std::swap(colors[t], colors[t + 1]);
        std::memcpy(CPtr(i), colors.data(), static_cast<size_t>(nColor) * 3);
    }
    // The shared reset happens only when this is the only figure and reset was asked, so appending
    // to a document keeps its view.
    if (FigCount() == 1 && reset) ResetSharedInfoAxis();
    return true;
}

// ---------------------------------------------------------------- file wrappers

namespace {

// A model file that reads but holds nothing to show is refused with who's
// message.
bool NothingIn(const char* who, const char* what, const wchar_t* path)
{
    // Writes who, the missing kind and the path, and returns false so callers can return the call
    // itself.
    OutWchar(std::cerr << who << " No " << what << ": ", path) << '\n';
    return false;
}

} // namespace

bool CFigFile::ReadSTL(const wchar_t* path)
{
    std::vector<float> soup;
    if (!VOQ::ReadSTL(path, &soup)) return false;
    // Fewer than nine floats is not one whole triangle, so a file the reader accepted is still
    // refused.
    if (soup.size() < 9) return NothingIn("[CFigFile::ReadSTL]", "triangles", path);
    return ReadTri(soup.data(), static_cast<int>(soup.size()), nullptr);
}

// The figure that ReadPtTriPly makes of a reader's Export (loose finite
// points, triangles, polygons; faces with a non-finite corner left out), built
// straight from the indexed faces: a large model then passes through no
// intermediate lists. Every written vertex takes the colour of its corner:
// the face's colour when there are face colours (white or the vertex colour
// for points), else the vertex colour.
bool CFigFile::ReadFaces(const std::vector<CPt3D<float>>& vtx, const std::vector<SColor>& vtxColor,
                         const std::vector<SColor>& faceColor, const detail::SFaceList& faces,
                         const char* who, const wchar_t* path)
{
    // First pass: counts what will be written, so the header is sized before any data are placed.
    const size_t nFace = faces.Count();
    std::vector<bool> used(vtx.size(), false), keep(nFace);
    int64_t nPts = 0, nTri = 0, nPoly = 0, nPolyVtx = 0;
    for (size_t f = 0; f < nFace; ++f) {
        bool finite = true;
        for (size_t k = faces.start[f]; k < faces.start[f + 1]; ++k) {
            const CPt3D<float>& p = vtx[static_cast<size_t>(faces.idx[k])];
            // A corner marks its vertex used even when its face is dropped, so that vertex never
            // becomes a loose point.
            used[static_cast<size_t>(faces.idx[k])] = true;
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        }
        keep[f] = finite;
        if (!finite) continue;
        // A face of three corners joins the one triangle group; a face of any other size becomes a
        // polygon group of its own.
        if (faces.Size(f) == 3) {
            ++nTri;
        } else {
            ++nPoly;
            nPolyVtx += static_cast<int64_t>(faces.Size(f));
        }
    }
    auto loose = [&](size_t i) {
        const CPt3D<float>& p = vtx[i];
        return !used[i] && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    for (size_t i = 0; i < vtx.size(); ++i) nPts += loose(i) ? 1 : 0;
    // 4 loose points, 10 triangles and one quad give 4 + 30 + 4 = 38 vertices in 3 groups.
    const int64_t nVtx = nPts + 3 * nTri + nPolyVtx;
    const int64_t nGroup = (nPts > 0 ? 1 : 0) + (nTri > 0 ? 1 : 0) + nPoly;
    if (nVtx == 0) return NothingIn(who, "points or faces", path);
    if (3 * nVtx > INT_MAX || nGroup > INT_MAX) {
        std::cerr << "[CFigFile::ReadPtTriPly] Insufficient memory.\n";
        return false;
    }
    const bool byFace = !faceColor.empty(), byVtx = !vtxColor.empty();
    // Either colour list gives one colour per written vertex; with both lists, face colours win
    // for face corners and vertex colours still colour the points.
    const int nColor = byFace || byVtx ? static_cast<int>(nVtx) : 0;

    Clear(true);
    if (InsertFig(0, ShapeHeader(static_cast<int>(3 * nVtx), static_cast<int>(nGroup), nColor)) < 0)
        return false;
    float* d = static_cast<float*>(XPtr(0));
    float* starts = static_cast<float*>(YPtr(0));
    float* codes = static_cast<float*>(ZPtr(0));
    SColor* c = static_cast<SColor*>(CPtr(0));
    // White is used only for points, when there are face colours but no vertex colours.
    const SColor white(255, 255, 255);
    int g = 0;
    const float* d0 = d;
    if (nPts > 0) {
        PutGroup(starts, codes, g++, 0, PRIM_POINTS);
        for (size_t i = 0; i < vtx.size(); ++i) {
            if (!loose(i)) continue;
            d = PutFigPt(d, vtx[i]);
            if (nColor > 0) *c++ = byVtx ? vtxColor[i] : white;
        }
    }
    // One pass for the triangles, then one for the polygons.
    auto corner = [&](size_t f, int id) {
        d = PutFigPt(d, vtx[static_cast<size_t>(id)]);
        // faceColor is indexed by face number and vtxColor by vertex id.
        if (nColor > 0) *c++ = byFace ? faceColor[f] : vtxColor[static_cast<size_t>(id)];
    };
    if (nTri > 0) PutGroup(starts, codes, g++, static_cast<int>(d - d0), PRIM_TRIANGLES);
    for (size_t f = 0; f < nFace; ++f) {
        if (!keep[f] || faces.Size(f) != 3) continue;
        const int* id = faces.idx.data() + faces.start[f];
        corner(f, id[2]);
        corner(f, id[1]);
        corner(f, id[0]);
    }
    for (size_t f = 0; f < nFace; ++f) {
        if (!keep[f] || faces.Size(f) == 3) continue;
        PutGroup(starts, codes, g++, static_cast<int>(d - d0), PRIM_POLYGON);
        // k runs from the face's end down to start[f]; testing before the decrement ends the loop
        // there without going below it.
        for (size_t k = faces.start[f + 1]; k-- > faces.start[f];) corner(f, faces.idx[k]);
    }
    ResetSharedInfoAxis();
    return true;
}

bool CFigFile::ReadOBJ(const wchar_t* path)
{
    CObj obj;
    if (!obj.Open(path)) return false;
    return ReadFaces(obj.Vertices(), obj.VertexColors(), obj.FaceColors(), obj.Faces(), "[CFigFile::ReadOBJ]",
                     path);
}

bool CFigFile::ReadPLY(const wchar_t* path)
{
    CPly ply;
    if (!ply.Open(path)) return false;
    // PLY gives no face colours here, so every colour comes from the vertices.
    return ReadFaces(ply.Vertices(), ply.VertexColors(), std::vector<SColor>(), ply.Faces(),
                     "[CFigFile::ReadPLY]", path);
}

bool CFigFile::ReadVRML(const wchar_t* path)
{
    std::vector<CTri3D<float>> tris;
    std::vector<CPoly3D<float>> polys;
    {
        // The reader has its own scope, so it is gone once its faces are exported and before the
        // figure is built.
        CVrml vrml;
        if (!vrml.Open(path)) return false;
        vrml.Export(&tris, &polys);
    }
    if (tris.empty() && polys.empty()) return NothingIn("[CFigFile::ReadVRML]", "faces", path);
    return ReadPtTriPly(std::vector<CPt3D<float>>(), tris, polys, nullptr);
}

} // namespace VOQ
