/*
 * Draws the box through OpenGL immediate mode and the software feedback buffer, and writes it to
 * DXF, OBJ and STL. Faces builds the six quadrilaterals from the stored model-frame corners, each
 * with its outward normal in scene axes. Draw and DrawSurfaceFB share that list. The edges and the
 * exports build their corners straight from left, right, top, bottom, front and back.
 */
#include "voq/scene/GlCube.h"

#include <GL/gl.h>

#include "voq/scene/VertexFB.h"
#include "voq/scene/detail/SolidOut.h"

namespace VOQ {

using detail::FbVtx;
using detail::GlVtx;
using P = CPt3D<float>;

CglCube::CglCube(float x0, float y0, float z0, float x1, float y1, float z1)
    : CCube<float>(x0, y0, z0, x1, y1, z1)
{
    Regularize();
}

void CglCube::SetCube(float x0, float y0, float z0, float x1, float y1, float z1)
{
    CCube<float>::SetCube(x0, y0, z0, x1, y1, z1);
    Regularize();
}

// The model y (top, bottom) and z (front, back) go back to their figure places. A record 1, 2, 3,
// 4, 5, 6 is stored as left 1, top 3, front 2, right 4, bottom 6, back 5, and comes out again as
// 1, 2, 3, 4, 5, 6.
void CglCube::glPara(float* out) const
{
    out[0] = left;
    out[1] = front;
    out[2] = top;
    out[3] = right;
    out[4] = back;
    out[5] = bottom;
}

namespace {

struct SFace {
    float n[3]; // scene axes
    P c[4];
};

// The model y is the scene z, so the faces at y0 and y1 carry normals along scene z, and those at
// z0 and z1 along scene y.
void Faces(const CCube<float>& b, SFace f[6])
{
    const float x0 = b.left, y0 = b.top, z0 = b.front, x1 = b.right, y1 = b.bottom, z1 = b.back;
    f[0] = {{-1, 0, 0}, {P(x0, y0, z0), P(x0, y1, z0), P(x0, y1, z1), P(x0, y0, z1)}};
    f[1] = {{1, 0, 0}, {P(x1, y0, z1), P(x1, y1, z1), P(x1, y1, z0), P(x1, y0, z0)}};
    f[2] = {{0, 0, -1}, {P(x0, y0, z1), P(x1, y0, z1), P(x1, y0, z0), P(x0, y0, z0)}};
    f[3] = {{0, 0, 1}, {P(x0, y1, z0), P(x1, y1, z0), P(x1, y1, z1), P(x0, y1, z1)}};
    f[4] = {{0, -1, 0}, {P(x0, y0, z0), P(x1, y0, z0), P(x1, y1, z0), P(x0, y1, z0)}};
    f[5] = {{0, 1, 0}, {P(x0, y1, z1), P(x1, y1, z1), P(x1, y0, z1), P(x0, y0, z1)}};
}

} // namespace

void CglCube::Draw() const
{
    SFace f[6];
    Faces(*this, f);
    glBegin(GL_QUADS);
    for (const SFace& face : f) {
        glNormal3f(face.n[0], face.n[1], face.n[2]);
        for (const P& c : face.c) GlVtx(c);
    }
    glEnd();
}

void CglCube::DrawSurfaceFB() const
{
    SFace f[6];
    Faces(*this, f);
    for (const SFace& face : f) {
        CVertexFB::AddPolyTok(4);
        CVertexFB::SetNV(face.n[0], face.n[1], face.n[2]);
        // The feedback records take each face's corners in the reverse of the order Draw sends.
        for (int k = 3; k >= 0; --k) FbVtx(face.c[k]);
    }
}

void CglCube::DrawEdgeFB() const
{
    const float x0 = left, y0 = top, z0 = front, x1 = right, y1 = bottom, z1 = back;
    // Two rectangles at y0 and y1 give eight lines; the loop below joins their four corners for
    // the last four.
    for (float y : {y0, y1}) {
        const P r[4] = {P(x0, y, z0), P(x0, y, z1), P(x1, y, z1), P(x1, y, z0)};
        for (int k = 0; k < 4; ++k) detail::FbLine(r[k], r[(k + 1) % 4]);
    }
    const float xz[4][2] = {{x0, z0}, {x0, z1}, {x1, z0}, {x1, z1}};
    for (const auto& c : xz) detail::FbLine(P(c[0], y0, c[1]), P(c[0], y1, c[1]));
}

void CglCube::WriteDXF(std::ofstream& out, int colour) const
{
    const float x0 = left, y0 = top, z0 = front, x1 = right, y1 = bottom, z1 = back;
    const P faces[6][4] = {
        {P(x0, y0, z0), P(x0, y1, z0), P(x0, y1, z1), P(x0, y0, z1)},
        {P(x1, y0, z0), P(x1, y1, z0), P(x1, y1, z1), P(x1, y0, z1)},
        {P(x0, y1, z0), P(x1, y1, z0), P(x1, y1, z1), P(x0, y1, z1)},
        {P(x0, y0, z0), P(x1, y0, z0), P(x1, y0, z1), P(x0, y0, z1)},
        {P(x0, y0, z0), P(x1, y0, z0), P(x1, y1, z0), P(x0, y1, z0)},
        {P(x0, y0, z1), P(x1, y0, z1), P(x1, y1, z1), P(x0, y1, z1)},
    };
    for (const auto& f : faces) detail::DxfPolyline(out, f, 4, colour);
}

void CglCube::WriteOBJ(std::ofstream& out, const SColor* colour) const
{
    // Bit 0 of k picks the x side, bit 1 the y side and bit 2 the z side. After these eight lines
    // the relative index -n names k = 8 - n, so the face -4 -2 -6 -8 is k 4, 6, 2, 0: the four
    // corners at left.
    for (int k = 0; k < 8; ++k)
        detail::ObjVertex(out, P((k & 1) ? right : left, (k & 2) ? bottom : top, (k & 4) ? back : front),
                          colour);
    out << "f -4 -2 -6 -8\nf -7 -5 -1 -3\nf -8 -7 -3 -4\nf -5 -6 -2 -1\nf -6 -5 -7 -8\nf -4 -3 -1 -2\n";
}

int CglCube::GetTri(std::vector<float>* out) const
{
    // Twelve triangles of three vertices of three floats each; resizing before the base fills the
    // data leaves exactly these 108 floats, whatever out held before.
    out->resize(108);
    CCube<float>::GetTri(out->data());
    return 108;
}

void CglCube::WriteSTL(std::ofstream& out) const
{
    std::vector<float> soup;
    GetTri(&soup);
    detail::StlSoup(out, soup);
}

} // namespace VOQ
