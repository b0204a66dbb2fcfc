/*
 * Builds and emits three many-sided solids (a hollow pipe, a pyramid and a frustum) from a side
 * count, an axis and one or two radii. Each class's setter and constructor rebuild `pts` through
 * CalcSurfacePoints, which places regular n-gon rings around the axis using AxisFrame and
 * AppendRing. Every later output (immediate GL drawing, the VertexFB surface and edge buffers,
 * DXF, OBJ, the triangle soup and the bounding box) reads only those rings plus the axis. An empty
 * `pts` marks rejected parameters, and every output then writes nothing.
 */
#include "voq/scene/GlSided.h"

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

P Neg(const P& p) { return P(-p.x, -p.y, -p.z); }

// The whole start-to-end vector, not unit length. The pipe shifts its start rings by it to reach
// the far end, and the caps use it, negated or not, as their normal.
CPt3D<float> Diff(const CLine3D<float>& axis) { return axis.end - axis.start; }

bool SideCountOk(int n, int64_t pointsPerSide)
{
    // The product is taken in 64 bits so that a huge n cannot wrap past kMaxSolidPoints; fewer
    // than three sides makes no ring.
    return n >= 3 && int64_t(n) * pointsPerSide <= kMaxSolidPoints;
}

// Triangulates the ring and answers its index triples.
std::vector<int> CapIndices(const P* ring, int n)
{
    std::vector<int> idx;
    // A failed or empty triangulation yields no triples, so callers simply add no cap triangles.
    if (TriangulatePolygon(ring, n, &idx) <= 0) idx.clear();
    return idx;
}

} // namespace

namespace detail {

// Answers false for a zero-length axis; otherwise D is the unit axis direction and H a unit vector
// perpendicular to it.
bool AxisFrame(const CLine3D<float>& axis, CPt3D<float>* D, CPt3D<float>* H)
{
    const P d = Diff(axis);
    if (d.x == 0 && d.y == 0 && d.z == 0) return false;
    // D × (1, 1, 1), which is perpendicular to D but vanishes exactly when D is parallel to (1, 1,
    // 1).
    P h(d.y - d.z, d.z - d.x, d.x - d.y);
    if (h.x == 0 && h.y == 0 && h.z == 0)
        h = P(0, d.z, -d.y); // the axis is parallel to (1, 1, 1): take D x (1, 0, 0)
    *D = d;
    *H = h;
    D->Normalize();
    H->Normalize();
    return true;
}

// Appends n points forming a regular polygon around c, perpendicular to D, whose radius is the
// distance from c to the axis point at dist from the start.
void AppendRing(const CLine3D<float>& axis, double dist, const CPt3D<float>& c, const CPt3D<float>& D,
                const CPt3D<float>& H, int n, std::vector<CPt3D<float>>* out)
{
    P first;
    axis.GetPointAt(dist, &first);
    // Turning the on-axis point a quarter turn about H through c swings it off the axis onto the
    // ring's plane.
    first.Rotate(kPi / 2, H, c);
    out->push_back(first);
    // Each further corner is the first one turned by k/n of a full turn about the axis, so n = 4
    // gives corners at 0°, 90°, 180° and 270°.
    for (int k = 1; k < n; ++k) {
        P p = first;
        p.Rotate(k * 2 * kPi / n, D, c);
        out->push_back(p);
    }
}

} // namespace detail

// ------------------------------------------------------------------ pipe

CglPipe::CglPipe(int n, const CLine3D<float>& axis, float r1, float r2) : CglSurfaceSolid(n, axis, r1, r2)
{
    // All outputs read pts, so the rings must exist before the object is used.
    CalcSurfacePoints();
}

void CglPipe::SetPipe(int n, const CLine3D<float>& axis, float r1, float r2)
{
    CPipe<float>::SetPipe(n, axis, r1, r2);
    // pts depends on every parameter and must be rebuilt after each change.
    CalcSurfacePoints();
}

void CglPipe::CalcSurfacePoints()
{
    // Clearing first means any rejected parameter leaves pts empty, and all outputs then skip the
    // solid.
    pts.clear();
    P D, H;
    const int n = NumSide();
    // The negated comparisons also reject NaN radii.
    if (!(OuterR() > 0) || !(InnerR() > 0) || !SideCountOk(n, 2) || !AxisFrame(CenterLine(), &D, &H)) return;
    pts.reserve(2 * size_t(n));
    const CLine3D<float> axis = CenterLine();
    // Both rings lie around the axis start, the outer ring first at pts[0..n) and the inner ring
    // at pts[n..2n); the far end is reached by adding the axis vector.
    AppendRing(axis, OuterR(), axis.start, D, H, n, &pts);
    AppendRing(axis, InnerR(), axis.start, D, H, n, &pts);
}

void CglPipe::glPara(float* out) const
{
    const CLine3D<float> a = CenterLine();
    // Points are packed with y and z swapped, and the side count is packed last as a float.
    const float v[9] = {a.start.x, a.start.z, a.start.y, a.end.x,         a.end.z,
                        a.end.y,   OuterR(),  InnerR(),  float(NumSide())};
    std::copy(v, v + 9, out);
}

void CglPipe::Draw() const
{
    if (pts.empty()) return;
    const int n = NumSide();
    const P S = CenterLine().start, D = Diff(CenterLine());
    const P* p = pts.data();
    const P* q = pts.data() + n;
    glBegin(GL_QUADS);
    // Outer wall: each quad joins two neighbouring outer corners to their far-end copies, and its
    // normal runs from the axis start to the edge midpoint, so it points outward.
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        GlNormal(MidPoint(p[k], p[k1]) - S);
        GlVtx(p[k]);
        GlVtx(p[k] + D);
        GlVtx(p[k1] + D);
        GlVtx(p[k1]);
    }
    // Inner wall: corners are listed in the opposite turn and the normal points back toward the
    // axis, so this face looks into the bore.
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        GlNormal(S - MidPoint(q[k], q[k1]));
        GlVtx(q[k]);
        GlVtx(q[k1]);
        GlVtx(q[k1] + D);
        GlVtx(q[k] + D);
    }
    // Start annulus between the two rings, then the end annulus with reversed corner order, facing
    // +D.
    GlNormal(Neg(D));
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        GlVtx(p[k]);
        GlVtx(p[k1]);
        GlVtx(q[k1]);
        GlVtx(q[k]);
    }
    GlNormal(D);
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        GlVtx(p[k] + D);
        GlVtx(q[k] + D);
        GlVtx(q[k1] + D);
        GlVtx(p[k1] + D);
    }
    glEnd();
}

void CglPipe::DrawSurfaceFB() const
{
    if (pts.empty()) return;
    const int n = NumSide();
    const P S = CenterLine().start, D = Diff(CenterLine());
    const P* p = pts.data();
    const P* q = pts.data() + n;
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        // Each quad is announced with its corner count before its normal and corners are added.
        CVertexFB::AddPolyTok(4);
        FbNormal(MidPoint(p[k], p[k1]) - S);
        const P v[4] = {p[k], p[k] + D, p[k1] + D, p[k1]};
        for (const P& x : v) FbVtx(x);
    }
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        CVertexFB::AddPolyTok(4);
        FbNormal(S - MidPoint(q[k], q[k1]));
        const P v[4] = {q[k], q[k1], q[k1] + D, q[k] + D};
        for (const P& x : v) FbVtx(x);
    }
    FbNormal(Neg(D));
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        CVertexFB::AddPolyTok(4);
        const P v[4] = {p[k], p[k1], q[k1], q[k]};
        for (const P& x : v) FbVtx(x);
    }
    FbNormal(D);
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        CVertexFB::AddPolyTok(4);
        const P v[4] = {p[k] + D, q[k] + D, q[k1] + D, p[k1] + D};
        for (const P& x : v) FbVtx(x);
    }
}

void CglPipe::DrawEdgeFB() const
{
    if (pts.empty()) return;
    const int n = NumSide();
    const P D = Diff(CenterLine());
    const P* p = pts.data();
    const P* q = pts.data() + n;
    // The first loop draws the long edges from both rings; the radial lines then join inner and
    // outer corners at each end, followed by the four rings.
    for (const P& x : pts) FbLine(x, x + D);
    for (int k = 0; k < n; ++k) {
        FbLine(p[k], q[k]);
        FbLine(p[k] + D, q[k] + D);
    }
    for (int k = 0; k < n; ++k) FbLine(p[k], p[(k + 1) % n]);
    for (int k = 0; k < n; ++k) FbLine(p[k] + D, p[(k + 1) % n] + D);
    for (int k = 0; k < n; ++k) FbLine(q[k], q[(k + 1) % n]);
    for (int k = 0; k < n; ++k) FbLine(q[k] + D, q[(k + 1) % n] + D);
}

void CglPipe::WriteDXF(std::ofstream& out, int colour) const
{
    if (pts.empty()) return;
    const int n = NumSide();
    const P D = Diff(CenterLine());
    const P* p = pts.data();
    const P* q = pts.data() + n;
    for (const P& x : pts) DxfLine(out, x, x + D, colour);
    for (int k = 0; k < n; ++k) {
        DxfLine(out, p[k], q[k], colour);
        DxfLine(out, p[k] + D, q[k] + D, colour);
    }
    // One buffer is reused to hold the far-end copy of each ring.
    std::vector<P> shifted(n);
    DxfPolyline(out, p, n, colour);
    for (int k = 0; k < n; ++k) shifted[k] = p[k] + D;
    DxfPolyline(out, shifted.data(), n, colour);
    DxfPolyline(out, q, n, colour);
    for (int k = 0; k < n; ++k) shifted[k] = q[k] + D;
    DxfPolyline(out, shifted.data(), n, colour);
}

void CglPipe::WriteOBJ(std::ofstream& out, const SColor* colour) const
{
    if (pts.empty()) return;
    const int n = NumSide();
    const P D = Diff(CenterLine());
    // Vertices are interleaved, so pts[i] is written at position 2i and its far-end copy at 2i +
    // 1, giving 4n vertices in all.
    for (const P& x : pts) {
        ObjVertex(out, x, colour);
        ObjVertex(out, x + D, colour);
    }
    // With T = 4n, position j becomes the relative index j − T; for n = 3, Pk(0) = −12, PD(0) =
    // −11, Qk(0) = −6 and QD(2) = −1. Taking k % n lets k + 1 = n wrap back to corner 0.
    const int64_t T = 4 * int64_t(n);
    auto Pk = [&](int k) { return 2 * int64_t(k % n) - T; };
    auto PD = [&](int k) { return 2 * int64_t(k % n) + 1 - T; };
    auto Qk = [&](int k) { return 2 * int64_t(n) + 2 * int64_t(k % n) - T; };
    auto QD = [&](int k) { return 2 * int64_t(n) + 2 * int64_t(k % n) + 1 - T; };
    // The face groups are the outer wall, inner wall, start annulus and end annulus, in the same
    // order and turn as Draw.
    for (int k = 0; k < n; ++k)
        out << "f " << Pk(k + 1) << " " << PD(k + 1) << " " << PD(k) << " " << Pk(k) << "\n";
    for (int k = 0; k < n; ++k)
        out << "f " << Qk(k) << " " << QD(k) << " " << QD(k + 1) << " " << Qk(k + 1) << "\n";
    for (int k = 0; k < n; ++k)
        out << "f " << Qk(k) << " " << Qk(k + 1) << " " << Pk(k + 1) << " " << Pk(k) << "\n";
    for (int k = 0; k < n; ++k)
        out << "f " << PD(k) << " " << PD(k + 1) << " " << QD(k + 1) << " " << QD(k) << "\n";
}

int CglPipe::GetTri(std::vector<float>* out) const
{
    out->clear();
    if (pts.empty()) return 0;
    const int n = NumSide();
    const P D = Diff(CenterLine());
    const P* p = pts.data();
    const P* q = pts.data() + n;
    // Each of the four face groups gives 2n triangles of nine floats, which is 72n floats in all.
    out->reserve(size_t(72) * n);
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        PushTri(out, p[k1], p[k1] + D, p[k] + D);
        PushTri(out, p[k] + D, p[k], p[k1]);
    }
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        PushTri(out, q[k1] + D, q[k1], q[k]);
        PushTri(out, q[k], q[k] + D, q[k1] + D);
    }
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        PushTri(out, p[k1], p[k], q[k]);
        PushTri(out, q[k], q[k1], p[k1]);
    }
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        PushTri(out, p[k] + D, p[k1] + D, q[k1] + D);
        PushTri(out, q[k1] + D, q[k] + D, p[k] + D);
    }
    // The return value is the float count (nine per triangle), not the number of triangles.
    return static_cast<int>(out->size());
}

CCube<float> CglPipe::BoundingCube() const
{
    if (pts.empty()) return CCube<float>();
    const int n = NumSide();
    const P D = Diff(CenterLine());
    // The box is taken over the outer ring at both ends only.
    std::vector<P> outer(pts.begin(), pts.begin() + n);
    for (int k = 0; k < n; ++k) outer.push_back(pts[k] + D);
    return VOQ::BoundingCube(outer.data(), static_cast<int>(outer.size()));
}

// --------------------------------------------------------------- pyramid

CglPyramid::CglPyramid(int n, const CLine3D<float>& axis, float r) : CglSurfaceSolid(n, axis, r)
{
    CalcSurfacePoints();
}

void CglPyramid::SetPyramid(int n, const CLine3D<float>& axis, float r)
{
    CPyramid<float>::SetPyramid(n, axis, r);
    CalcSurfacePoints();
}

void CglPyramid::CalcSurfacePoints()
{
    pts.clear();
    P D, H;
    const int n = NumSide();
    // A pyramid needs a single ring, the base, around the axis start; the apex is the axis end.
    if (!(Radius() > 0) || !SideCountOk(n, 1) || !AxisFrame(CenterLine(), &D, &H)) return;
    pts.reserve(size_t(n));
    const CLine3D<float> axis = CenterLine();
    AppendRing(axis, Radius(), axis.start, D, H, n, &pts);
}

void CglPyramid::glPara(float* out) const
{
    const CLine3D<float> a = CenterLine();
    const float v[8] = {a.start.x, a.start.z, a.start.y, a.end.x,
                        a.end.z,   a.end.y,   Radius(),  float(NumSide())};
    std::copy(v, v + 8, out);
}

void CglPyramid::Draw() const
{
    if (pts.empty()) return;
    const int n = NumSide();
    const P E = CenterLine().end, D = Diff(CenterLine());
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < n; ++k) {
        const P& a = pts[k];
        const P& b = pts[(k + 1) % n];
        // Each side is the triangle from the apex to two neighbouring base corners, with its own
        // face normal.
        GlNormal(NormalVector(E, a, b));
        GlVtx(E);
        GlVtx(a);
        GlVtx(b);
    }
    glEnd();
    glBegin(GL_POLYGON);
    GlNormal(Neg(D));
    for (const P& x : pts) GlVtx(x);
    glEnd();
}

void CglPyramid::DrawSurfaceFB() const
{
    if (pts.empty()) return;
    const int n = NumSide();
    const P E = CenterLine().end, D = Diff(CenterLine());
    for (int k = 0; k < n; ++k) {
        const P& a = pts[k];
        const P& b = pts[(k + 1) % n];
        CVertexFB::AddPolyTok(3);
        FbNormal(NormalVector(E, a, b));
        FbVtx(E);
        FbVtx(a);
        FbVtx(b);
    }
    // The base is one n-cornered polygon facing −D and is fed in reverse ring order.
    CVertexFB::AddPolyTok(n);
    FbNormal(Neg(D));
    for (int k = n - 1; k >= 0; --k) FbVtx(pts[k]);
}

void CglPyramid::DrawEdgeFB() const
{
    if (pts.empty()) return;
    const int n = NumSide();
    const P E = CenterLine().end;
    // Slant edges run from the base corners to the apex, followed by the base ring.
    for (int k = 0; k < n; ++k) FbLine(pts[k], E);
    for (int k = 0; k < n; ++k) FbLine(pts[k], pts[(k + 1) % n]);
}

void CglPyramid::WriteDXF(std::ofstream& out, int colour) const
{
    if (pts.empty()) return;
    const P E = CenterLine().end;
    for (const P& x : pts) DxfLine(out, x, E, colour);
    DxfPolyline(out, pts.data(), static_cast<int>(pts.size()), colour);
}

void CglPyramid::WriteOBJ(std::ofstream& out, const SColor* colour) const
{
    if (pts.empty()) return;
    const int n = NumSide();
    for (const P& x : pts) ObjVertex(out, x, colour);
    ObjVertex(out, CenterLine().end, colour);
    // The ring is written first and the apex last, so the apex is −1 and pts[k] is −(n + 1 − k).
    // For n = 4 this gives "f −5 −4 −1" through "f −3 −2 −1", and the closing side below is "f −2
    // −5 −1".
    for (int k = 0; k + 1 < n; ++k) out << "f " << -(n + 1 - k) << " " << -(n - k) << " -1\n";
    out << "f -2 " << -(n + 1) << "  -1\n\n";
    out << "f";
    // The base lists its corners from pts[n − 1] down to pts[0].
    for (int k = 2; k <= n + 1; ++k) out << " " << -k;
    out << "\n\n";
}

int CglPyramid::GetTri(std::vector<float>* out) const
{
    out->clear();
    if (pts.empty()) return 0;
    const int n = NumSide();
    const P E = CenterLine().end;
    // Side triangles run base corner, next corner, apex.
    for (int k = 0; k < n; ++k) PushTri(out, pts[k], pts[(k + 1) % n], E);
    std::vector<int> idx = CapIndices(pts.data(), n);
    // Reversing the whole list of triples also reverses the corners inside each triple, so the
    // base triangles turn the other way from the ring.
    std::reverse(idx.begin(), idx.end());
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
        PushTri(out, pts[idx[t]], pts[idx[t + 1]], pts[idx[t + 2]]);
    return static_cast<int>(out->size());
}

CCube<float> CglPyramid::BoundingCube() const
{
    if (pts.empty()) return CCube<float>();
    std::vector<P> all(pts);
    all.push_back(CenterLine().end);
    return VOQ::BoundingCube(all.data(), static_cast<int>(all.size()));
}

// --------------------------------------------------------------- frustum

CglFrustum::CglFrustum(int n, const CLine3D<float>& axis, float r1, float r2)
    : CglSurfaceSolid(n, axis, r1, r2)
{
    CalcSurfacePoints();
}

void CglFrustum::SetFrustum(int n, const CLine3D<float>& axis, float r1, float r2)
{
    CFrustum<float>::SetFrustum(n, axis, r1, r2);
    CalcSurfacePoints();
}

void CglFrustum::CalcSurfacePoints()
{
    pts.clear();
    P D, H;
    const int n = NumSide();
    // A frustum has two rings: a, at the axis start with StartR, and b, at the axis end with EndR.
    if (!(StartR() > 0) || !(EndR() > 0) || !SideCountOk(n, 2) || !AxisFrame(CenterLine(), &D, &H)) return;
    pts.reserve(2 * size_t(n));
    const CLine3D<float> axis = CenterLine();
    AppendRing(axis, StartR(), axis.start, D, H, n, &pts);
    // Measuring Length + EndR from the start lands EndR beyond the end, so turning that point
    // about the end gives an end ring of radius EndR. For a length of 10 and EndR 2, the point
    // lies 12 along the axis.
    AppendRing(axis, axis.Length() + EndR(), axis.end, D, H, n, &pts);
}

void CglFrustum::glPara(float* out) const
{
    const CLine3D<float> a = CenterLine();
    const float v[9] = {a.start.x, a.start.z, a.start.y, a.end.x,         a.end.z,
                        a.end.y,   StartR(),  EndR(),    float(NumSide())};
    std::copy(v, v + 9, out);
}

void CglFrustum::Draw() const
{
    if (pts.empty()) return;
    const int n = NumSide();
    const P D = Diff(CenterLine());
    const P* a = pts.data();
    const P* b = pts.data() + n;
    glBegin(GL_QUADS);
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        // The side normal comes from three corners of the quad, two on ring a and one on ring b.
        GlNormal(NormalVector(a[k], a[k1], b[k]));
        GlVtx(a[k]);
        GlVtx(b[k]);
        GlVtx(b[k1]);
        GlVtx(a[k1]);
    }
    glEnd();
    glBegin(GL_POLYGON);
    GlNormal(Neg(D));
    for (int k = 0; k < n; ++k) GlVtx(a[k]);
    glEnd();
    glBegin(GL_POLYGON);
    GlNormal(D);
    // The start cap faces −D in ring order; the end cap faces +D and is listed in reverse.
    for (int k = n - 1; k >= 0; --k) GlVtx(b[k]);
    glEnd();
}

void CglFrustum::DrawSurfaceFB() const
{
    if (pts.empty()) return;
    const int n = NumSide();
    const P D = Diff(CenterLine());
    const P* a = pts.data();
    const P* b = pts.data() + n;
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        CVertexFB::AddPolyTok(4);
        FbNormal(NormalVector(a[k], a[k1], b[k]));
        const P* v[4] = {&a[k], &b[k], &b[k1], &a[k1]};
        for (const P* x : v) FbVtx(*x);
    }
    // In the buffer path the start cap is fed reversed and the end cap forward.
    CVertexFB::AddPolyTok(n);
    FbNormal(Neg(D));
    for (int k = n - 1; k >= 0; --k) FbVtx(a[k]);
    CVertexFB::AddPolyTok(n);
    FbNormal(D);
    for (int k = 0; k < n; ++k) FbVtx(b[k]);
}

void CglFrustum::DrawEdgeFB() const
{
    if (pts.empty()) return;
    const int n = NumSide();
    const P* a = pts.data();
    const P* b = pts.data() + n;
    for (int k = 0; k < n; ++k) FbLine(a[k], b[k]);
    for (int k = 0; k < n; ++k) FbLine(a[k], a[(k + 1) % n]);
    for (int k = 0; k < n; ++k) FbLine(b[k], b[(k + 1) % n]);
}

void CglFrustum::WriteDXF(std::ofstream& out, int colour) const
{
    if (pts.empty()) return;
    const int n = NumSide();
    // Each corner of ring a is joined to the matching corner of ring b, and both rings then follow
    // as polylines.
    for (int k = 0; k < n; ++k) DxfLine(out, pts[k], pts[n + k], colour);
    DxfPolyline(out, pts.data(), n, colour);
    DxfPolyline(out, pts.data() + n, n, colour);
}

void CglFrustum::WriteOBJ(std::ofstream& out, const SColor* colour) const
{
    if (pts.empty()) return;
    const int n = NumSide();
    for (int k = 0; k < n; ++k) {
        ObjVertex(out, pts[k], colour);
        ObjVertex(out, pts[n + k], colour);
    }
    // Vertices are interleaved a[k], b[k], so with T = 2n and n = 3, A(0) = −6, B(0) = −5, A(2) =
    // −2 and B(2) = −1.
    const int64_t T = 2 * int64_t(n);
    auto A = [&](int k) { return 2 * int64_t(k % n) - T; };
    auto B = [&](int k) { return 2 * int64_t(k % n) + 1 - T; };
    for (int k = 0; k < n; ++k)
        out << "f " << A(k + 1) << " " << B(k + 1) << " " << B(k) << " " << A(k) << "\n";
    out << "f";
    // The start cap runs backward through ring a and the end cap forward through ring b.
    for (int k = n - 1; k >= 0; --k) out << " " << A(k);
    out << "\nf";
    for (int k = 0; k < n; ++k) out << " " << B(k);
    out << "\n\n";
}

int CglFrustum::GetTri(std::vector<float>* out) const
{
    out->clear();
    if (pts.empty()) return 0;
    const int n = NumSide();
    const P* a = pts.data();
    const P* b = pts.data() + n;
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        PushTri(out, a[k1], b[k1], b[k]);
        PushTri(out, b[k], a[k], a[k1]);
    }
    // Ring b is built with the same frame, angles and count as ring a, so a's triangulation
    // indices also cover b, which keeps the computed winding.
    std::vector<int> idx = CapIndices(a, n);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) PushTri(out, b[idx[t]], b[idx[t + 1]], b[idx[t + 2]]);
    // Reversing the triples gives the start cap the opposite winding.
    std::reverse(idx.begin(), idx.end());
    for (size_t t = 0; t + 2 < idx.size(); t += 3) PushTri(out, a[idx[t]], a[idx[t + 1]], a[idx[t + 2]]);
    return static_cast<int>(out->size());
}

CCube<float> CglFrustum::BoundingCube() const
{
    if (pts.empty()) return CCube<float>();
    // Both rings hold every extreme point of the frustum, so the box is taken over pts alone.
    return VOQ::BoundingCube(pts.data(), static_cast<int>(pts.size()));
}

} // namespace VOQ
