/*
 * Shared output helpers for the scene objects: OpenGL and frame-buffer vertices and normals, DXF
 * lines and closed polylines, OBJ vertices with an optional colour, binary STL from a triangle
 * soup, and appending one triangle to a flat float list. The GL and frame-buffer calls pass (x, z,
 * y), while the DXF, OBJ and triangle helpers keep x, y, z.
 */
#include "voq/scene/detail/SolidOut.h"

#include <GL/gl.h>
#include <ios>

#include "voq/foundation/NumberText.h"
#include "voq/mesh/MeshFile.h"
#include "voq/scene/VertexFB.h"
#include "voq/shape/DxfPolyline.h"

namespace VOQ {
namespace detail {

// Figure y and z are exchanged on the way to OpenGL. Normals go through the same exchange so that
// lighting matches the vertices.
void GlVtx(const CPt3D<float>& p) { glVertex3f(p.x, p.z, p.y); }
void GlNormal(const CPt3D<float>& n) { glNormal3f(n.x, n.z, n.y); }
void FbVtx(const CPt3D<float>& p) { CVertexFB::AddVtx(p.x, p.z, p.y); }
void FbNormal(const CPt3D<float>& n) { CVertexFB::SetNV(n.x, n.z, n.y); }

void FbLine(const CPt3D<float>& a, const CPt3D<float>& b)
{
    // Each line is a token followed by exactly two vertices.
    CVertexFB::AddLineTok();
    FbVtx(a);
    FbVtx(b);
}

void DxfLine(std::ofstream& out, const CPt3D<float>& a, const CPt3D<float>& b, int colour)
{
    out << "0\nLINE\n8\n0\n10\n"
        << Exact(a.x) << "\n20\n"
        << Exact(a.y) << "\n30\n"
        << Exact(a.z) << "\n11\n"
        << Exact(b.x) << "\n21\n"
        << Exact(b.y) << "\n31\n"
        << Exact(b.z) << "\n";
    // A colour of 0 leaves out group code 62, so the line gets no explicit colour.
    if (colour != 0) out << "62\n" << colour << "\n";
}

void DxfPolyline(std::ofstream& out, const CPt3D<float>* pts, int n, int colour)
{
    Write_POLYLINE_header(out, "0", true, true, colour);
    for (int k = 0; k < n; ++k)
        out << "0\nVERTEX\n8\n0\n10\n"
            << Exact(pts[k].x) << "\n20\n"
            << Exact(pts[k].y) << "\n30\n"
            << Exact(pts[k].z) << "\n";
    // SEQEND closes the vertex sequence opened by the header.
    out << "0\nSEQEND\n";
}

void ObjColor(std::ostream& out, const float* rgb)
{
    out << " " << Exact(rgb[0]) << " " << Exact(rgb[1]) << " " << Exact(rgb[2]) << " ";
}

void ObjVertex(std::ofstream& out, const CPt3D<float>& p, const SColor* colour)
{
    out << "v " << Exact(p.x) << " " << Exact(p.y) << " " << Exact(p.z);
    if (colour) {
        // Byte channels 0..255 become 0..1 floats. Example: 255, 128, 0 gives 1, about 0.502, and
        // 0.
        const float rgb[3] = {colour->r / 255.0f, colour->g / 255.0f, colour->b / 255.0f};
        ObjColor(out, rgb);
    }
    out << "\n";
}

void StlSoup(std::ofstream& out, const std::vector<float>& soup)
{
    // An empty soup writes nothing. Otherwise the float count, nine floats a triangle, is passed
    // on.
    if (!soup.empty()) WriteSTL(out, soup.data(), static_cast<int>(soup.size()));
}

void PushTri(std::vector<float>* out, const CPt3D<float>& a, const CPt3D<float>& b, const CPt3D<float>& c)
{
    const float t[9] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    // The vertices are stored in the order a, b, c, so the winding follows the argument order.
    out->insert(out->end(), t, t + 9);
}

} // namespace detail
} // namespace VOQ
