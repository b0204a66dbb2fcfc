/*
 * Builds, draws and exports the tessellated sphere and torus. Each keeps a flat grid of rings of
 * points, computed from its parameters by CalcSurfacePoints, and every draw and export method
 * reads that grid through At, whose column index wraps so the last column joins the first.
 * Constructors and setters recompute the grid. A bad radius or bad counts clear it, and each
 * output method then returns at once. The torus also keeps one centre per ring for its normals,
 * and its Offset moves those centres along.
 */
#include "voq/scene/GlSphere.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

#include "voq/geometry3d/Triangulate3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/scene/VertexFB.h"
#include "voq/scene/detail/SolidOut.h"

namespace VOQ {

using namespace detail;
using P = CPt3D<float>;

namespace {

const double kPi = 3.14159265358979323846;

// Needs at least one ring of at least three points and a total within kMaxSolidPoints; the product
// is taken in 64 bits so that, for example, 100000 * 100000 cannot overflow before the check.
bool CountsOk(int64_t a, int64_t b) { return a >= 1 && b >= 3 && a * b <= kMaxSolidPoints; }

} // namespace

// ---------------------------------------------------------------- sphere

CglSphere::CglSphere(const CPt3D<float>& c, float r) : CglSurfaceSolid(c, r) { CalcSurfacePoints(); }

CglSphere::CglSphere(const CPt3D<float>& c, float r, int count) : CglSurfaceSolid(c, r)
{
    L = count / 2;
    M = count;
    // Worked cases: count 4 gives L = 3, M = 4; count 2 or less, negatives included, gives L = M =
    // 3.
    if (count <= 5) L = 3;
    if (count <= 2) M = 3;
    CalcSurfacePoints();
}

void CglSphere::SetSphere(const CPt3D<float>& c, float r)
{
    CSphere<float>::SetSphere(c, r);
    CalcSurfacePoints();
}

void CglSphere::SetLongitudeLine(int count)
{
    // Unlike the constructor there is no floor on L here, so count 4 or 5 gives L = 2.
    if (count <= 3) return;
    L = count / 2;
    M = count;
    CalcSurfacePoints();
}

void CglSphere::CalcSurfacePoints()
{
    const float r = Radius();
    if (!(r > 0) || !CountsOk(L, M)) {
        pts.clear();
        return;
    }
    const P C = Center();
    pts.resize(size_t(L) * M);
    const float dPhi = static_cast<float>(kPi / L);
    const float dTheta = static_cast<float>(2 * kPi / M);
    for (int i = 0; i < L; ++i) {
        // Latitudes sit symmetrically about the equator, centred in their bands: with L = 9, dPhi
        // is 20 degrees and phi runs from -80 to +80 degrees, so ring 0 is the bottom ring and
        // rings 0 and L - 1 have equal radii.
        const float phi = (float(i) - float(L - 1) * 0.5f) * dPhi;
        const float cp = std::cos(phi), sp = std::sin(phi);
        for (int j = 0; j < M; ++j) {
            const float theta = float(j) * dTheta;
            pts[size_t(i) * M + j] =
                P(C.x + std::cos(theta) * cp * r, C.y + std::sin(theta) * cp * r, C.z + sp * r);
        }
    }
}

// Writes 5 floats with y and z swapped in order.
void CglSphere::glPara(float* out) const
{
    const P C = Center();
    out[0] = C.x;
    out[1] = C.z;
    out[2] = C.y;
    out[3] = Radius();
    out[4] = float(M);
}

void CglSphere::Draw() const
{
    if (pts.empty()) return;
    const P C = Center();
    glBegin(GL_QUADS);
    // One quad joins rings i - 1 and i for each column; At wraps j + 1 = M back to column 0. The
    // normal is the quad's mean corner minus the centre.
    for (int i = 1; i < L; ++i) {
        for (int j = 0; j < M; ++j) {
            const P& a = At(i - 1, j);
            const P& b = At(i, j);
            const P& c = At(i, j + 1);
            const P& d = At(i - 1, j + 1);
            GlNormal(P((a.x + b.x + c.x + d.x) / 4 - C.x, (a.y + b.y + c.y + d.y) / 4 - C.y,
                       (a.z + b.z + c.z + d.z) / 4 - C.z));
            GlVtx(a);
            GlVtx(b);
            GlVtx(c);
            GlVtx(d);
        }
    }
    glEnd();
    glBegin(GL_POLYGON);
    GlNormal(P(0, 0, -1));
    for (int j = 0; j < M; ++j) GlVtx(At(0, j));
    glEnd();
    // The top cap walks its ring in reverse, so its winding is the opposite of the bottom cap's.
    glBegin(GL_POLYGON);
    GlNormal(P(0, 0, 1));
    for (int j = M - 1; j >= 0; --j) GlVtx(At(L - 1, j));
    glEnd();
}

void CglSphere::DrawSurfaceFB() const
{
    if (pts.empty()) return;
    const P C = Center();
    for (int i = 1; i < L; ++i) {
        for (int j = 0; j < M; ++j) {
            const P& a = At(i - 1, j);
            const P& b = At(i, j);
            const P& c = At(i, j + 1);
            const P& d = At(i - 1, j + 1);
            // Each polygon token gives the vertex count that follows; the caps use M.
            CVertexFB::AddPolyTok(4);
            FbNormal(P((a.x + b.x + c.x + d.x) / 4 - C.x, (a.y + b.y + c.y + d.y) / 4 - C.y,
                       (a.z + b.z + c.z + d.z) / 4 - C.z));
            FbVtx(a);
            FbVtx(b);
            FbVtx(c);
            FbVtx(d);
        }
    }
    CVertexFB::AddPolyTok(M);
    FbNormal(P(0, 0, -1));
    for (int j = 0; j < M; ++j) FbVtx(At(0, j));
    CVertexFB::AddPolyTok(M);
    FbNormal(P(0, 0, 1));
    for (int j = M - 1; j >= 0; --j) FbVtx(At(L - 1, j));
}

void CglSphere::DrawEdgeFB() const
{
    if (pts.empty()) return;
    for (int i = 0; i < L; ++i) {
        for (int j = 0; j + 1 < M; ++j) FbLine(At(i, j), At(i, j + 1));
        // Closes each ring by joining its last point to its first. The meridian segments below
        // stop at the end rings, so nothing crosses the caps.
        FbLine(At(i, 0), At(i, M - 1));
    }
    for (int j = 0; j < M; ++j) {
        for (int i = 0; i + 1 < L; ++i) FbLine(At(i, j), At(i + 1, j));
    }
}

void CglSphere::WriteDXF(std::ofstream& out, int colour) const
{
    if (pts.empty()) return;
    // Writes one M-point polyline per ring and no meridians.
    for (int i = 0; i < L; ++i) DxfPolyline(out, &pts[size_t(i) * M], M, colour);
}

void CglSphere::WriteOBJ(std::ofstream& out, const SColor* colour) const
{
    if (pts.empty()) return;
    for (const P& p : pts) ObjVertex(out, p, colour);
    const int64_t T = int64_t(L) * M;
    // OBJ relative indices: the last vertex just written is -1 and the first is -T. For example,
    // with L = 9 and M = 18, T = 162 and P(0, 0) is -162, so the faces stay right however many
    // vertices came earlier in the file.
    auto I = [&](int i, int j) { return int64_t(i) * M + (j % M) - T; };
    for (int i = 0; i + 1 < L; ++i) {
        for (int j = 0; j < M; ++j)
            out << "f " << I(i, j) << " " << I(i, j + 1) << " " << I(i + 1, j + 1) << " " << I(i + 1, j)
                << "\n";
    }
    out << "f";
    for (int j = M - 1; j >= 0; --j) out << " " << I(0, j);
    out << "\nf";
    for (int j = 0; j < M; ++j) out << " " << I(L - 1, j);
    out << "\n\n";
}

int CglSphere::GetTri(std::vector<float>* out) const
{
    out->clear();
    if (pts.empty()) return 0;
    // Reserves 9 floats per triangle, two triangles per grid cell.
    out->reserve(size_t(9) * (2 * size_t(L) * M));
    for (int i = 0; i + 1 < L; ++i) {
        for (int j = 0; j < M; ++j) {
            PushTri(out, At(i, j), At(i, j + 1), At(i + 1, j));
            PushTri(out, At(i + 1, j + 1), At(i + 1, j), At(i, j + 1));
        }
    }
    std::vector<int> idx;
    // Triangulates ring 0 only. Its indices also fit ring L - 1, because the symmetric latitudes
    // give both end rings the same outline in x and y. If the triangulation fails, no cap
    // triangles are written.
    if (TriangulatePolygon(pts.data(), M, &idx) <= 0) idx.clear();
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
        PushTri(out, At(L - 1, idx[t]), At(L - 1, idx[t + 1]), At(L - 1, idx[t + 2]));
    // Reversing the whole index list turns each triple (a, b, c) into (c, b, a), which flips the
    // bottom cap's winding against the top cap's.
    std::reverse(idx.begin(), idx.end());
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
        PushTri(out, At(0, idx[t]), At(0, idx[t + 1]), At(0, idx[t + 2]));
    return static_cast<int>(out->size());
}

CCube<float> CglSphere::BoundingCube() const
{
    // Uses the parameters rather than the points, so the box covers the whole sphere even though
    // the rings stop short of the poles.
    const P C = Center();
    const float r = Radius();
    return CCube<float>(C.x - r, C.y - r, C.z - r, C.x + r, C.y + r, C.z + r);
}

// ----------------------------------------------------------------- torus

CglTorus::CglTorus(const CPt3D<float>& c, const CPt3D<float>& n, float R, float rho)
    : CglSurfaceSolid(c, n, R, rho)
{
    CalcSurfacePoints();
}

CglTorus::CglTorus(const CPt3D<float>& c, const CPt3D<float>& n, float R, float rho, int count)
    : CglSurfaceSolid(c, n, R, rho)
{
    M = count <= 2 ? 3 : count;
    // For example, M = 24, rho = 1 and R = 2 give 12.5, which truncates to K = 12.
    const double k = double(float(M) * rho / R) + 0.5;
    // A count from figure data may make k huge or NaN; the point limit then
    // leaves the torus empty.
    if (!(k >= 3))
        K = 3;
    else if (k > double(kMaxSolidPoints) + 1)
        K = int(kMaxSolidPoints) + 1;
    else
        K = int(k);
    CalcSurfacePoints();
}

void CglTorus::SetTorus(const CPt3D<float>& c, const CPt3D<float>& n, float R, float rho)
{
    CTorus<float>::SetTorus(c, n, R, rho);
    CalcSurfacePoints();
}

void CglTorus::CalcSurfacePoints()
{
    const float R = MajorR();
    if (!(R > 0) || !CountsOk(M, K)) {
        pts.clear();
        centres.clear();
        return;
    }
    P N = Normal();
    if (N.x == 0 && N.y == 0 && N.z == 0) {
        N = P(0, 0, 1);
        // Stores the substitute normal, so later calls and glPara see it too.
        SetNormal(N);
    }
    const P C = Center();
    const float rho = MinorR();
    pts.resize(size_t(M) * K);
    centres.resize(size_t(M));
    P H(N.y - N.z, N.z - N.x, N.x - N.y);
    if (H.x == 0 && H.y == 0 && H.z == 0) H = P(0, N.z, -N.y); // N parallel to (1, 1, 1): take N x (1, 0, 0)
    H.Normalize();
    P q0(C.x + (R + rho) * N.x, C.y + (R + rho) * N.y, C.z + (R + rho) * N.z);
    P c0(C.x + R * N.x, C.y + R * N.y, C.z + R * N.z);
    // Turning a quarter turn about H, which is perpendicular to N, moves both points off the axis
    // into the plane of the central circle. c0 lands on that circle and q0 on the tube's outermost
    // point beside it.
    q0.Rotate(kPi / 2, H, C);
    c0.Rotate(kPi / 2, H, C);
    centres[0] = c0;
    pts[0] = q0;
    for (int i = 1; i < K; ++i) {
        P q = q0;
        // H is perpendicular to both N and the radial direction, so turning q0 about H through c0
        // traces the tube's cross-section circle.
        q.Rotate(i * 2 * kPi / K, H, c0);
        pts[i] = q;
    }
    for (int m = 1; m < M; ++m) {
        const double a = m * 2 * kPi / M;
        P c = c0;
        // Each further ring and its centre are ring 0 and c0 turned about N through C.
        c.Rotate(a, N, C);
        centres[m] = c;
        for (int i = 0; i < K; ++i) {
            P q = pts[i];
            q.Rotate(a, N, C);
            pts[size_t(m) * K + i] = q;
        }
    }
}

void CglTorus::glPara(float* out) const
{
    const P C = Center(), N = Normal();
    out[0] = C.x;
    out[1] = C.z;
    out[2] = C.y;
    out[3] = N.x;
    out[4] = N.z;
    out[5] = N.y;
    out[6] = MajorR();
    // Float 7 is not written.
    out[8] = MinorR();
}

void CglTorus::Draw() const
{
    if (pts.empty()) return;
    for (int m = 0; m < M; ++m) {
        const P& c0 = centres[m];
        const P& c1 = centres[(m + 1) % M];
        glBegin(GL_QUAD_STRIP);
        // Runs i up to K inclusive; At wraps i = K to 0 and m + 1 = M to 0, so each strip closes
        // and the last joins the first. Each normal points from a point to its own ring's centre.
        for (int i = 0; i <= K; ++i) {
            GlNormal(At(m, i) - c0);
            GlVtx(At(m, i));
            GlNormal(At(m + 1, i) - c1);
            GlVtx(At(m + 1, i));
        }
        glEnd();
    }
}

void CglTorus::DrawSurfaceFB() const
{
    if (pts.empty()) return;
    for (int m = 0; m < M; ++m) {
        const P& c0 = centres[m];
        const P& c1 = centres[(m + 1) % M];
        for (int i = 0; i < K; ++i) {
            CVertexFB::AddPolyTok(4);
            FbNormal(At(m, i) - c0);
            FbVtx(At(m, i));
            FbNormal(At(m, i + 1) - c0);
            FbVtx(At(m, i + 1));
            FbNormal(At(m + 1, i + 1) - c1);
            FbVtx(At(m + 1, i + 1));
            FbNormal(At(m + 1, i) - c1);
            FbVtx(At(m + 1, i));
        }
    }
}

void CglTorus::DrawEdgeFB() const
{
    if (pts.empty()) return;
    for (int m = 0; m < M; ++m) {
        for (int i = 0; i < K; ++i) FbLine(At(m, i), At(m, i + 1));
    }
    for (int i = 0; i < K; ++i) {
        for (int m = 0; m < M; ++m) FbLine(At(m, i), At(m + 1, i));
    }
}

void CglTorus::WriteDXF(std::ofstream& out, int colour) const
{
    if (pts.empty()) return;
    // Writes K-point polylines for the rings and M-point polylines for the lines that run around
    // the major circle.
    for (int m = 0; m < M; ++m) DxfPolyline(out, &pts[size_t(m) * K], K, colour);
    std::vector<P> ring(M);
    for (int i = 0; i < K; ++i) {
        for (int m = 0; m < M; ++m) ring[m] = At(m, i);
        DxfPolyline(out, ring.data(), M, colour);
    }
}

void CglTorus::WriteOBJ(std::ofstream& out, const SColor* colour) const
{
    if (pts.empty()) return;
    for (const P& p : pts) ObjVertex(out, p, colour);
    const int64_t T = int64_t(M) * K;
    // Both indices wrap, so the faces close the tube in both directions without any caps.
    auto I = [&](int m, int i) { return int64_t(m % M) * K + (i % K) - T; };
    for (int m = 0; m < M; ++m) {
        for (int i = 0; i < K; ++i)
            out << "f " << I(m, i + 1) << " " << I(m + 1, i + 1) << " " << I(m + 1, i) << " " << I(m, i)
                << "\n";
    }
    out << "\n";
}

int CglTorus::GetTri(std::vector<float>* out) const
{
    out->clear();
    if (pts.empty()) return 0;
    out->reserve(size_t(18) * M * K);
    for (int m = 0; m < M; ++m) {
        for (int i = 0; i < K; ++i) {
            PushTri(out, At(m, i + 1), At(m + 1, i), At(m, i));
            PushTri(out, At(m + 1, i), At(m, i + 1), At(m + 1, i + 1));
        }
    }
    return static_cast<int>(out->size());
}

CCube<float> CglTorus::BoundingCube() const
{
    // The box is taken from the surface points; an empty torus gives a default cube.
    if (pts.empty()) return CCube<float>();
    return VOQ::BoundingCube(pts.data(), static_cast<int>(pts.size()));
}

void CglTorus::Offset(const CPt3D<float>& shift)
{
    // The centres must move explicitly here, because an offset does not recompute the surface.
    for (P& p : centres) p += shift;
    CglSurfaceSolid::Offset(shift);
}

} // namespace VOQ
