/*
 * Builds the brick from a CglCube body and one CglFrustum for each stud, and forwards drawing and
 * exports to the body first and then to each stud in grid order. The studs are derived data:
 * PrepareCap rebuilds them whenever the counts or the body's size or orientation change, while
 * Offset moves them along with the body.
 */
#include "voq/scene/GlLego.h"

#include <algorithm>
#include <cmath>

#include "voq/geometry3d/Vector3D.h"
#include "voq/scene/detail/SolidOut.h"

namespace VOQ {

namespace {

const int kStudSides = 36;
// Surface points of one stud: two rings of 36.
const int64_t kStudPoints = 2 * kStudSides;

} // namespace

CglLego::CglLego(float x0, float y0, float z0, float x1, float y1, float z1, int nx_, int ny_)
    : nx(std::max(nx_, 0)), ny(std::max(ny_, 0)), body(x0, y0, z0, x1, y1, z1)
{
    PrepareCap();
}

void CglLego::SetLego(float x0, float y0, float z0, float x1, float y1, float z1, int nx_, int ny_)
{
    if (nx_ >= 0) nx = nx_;
    if (ny_ >= 0) ny = ny_;
    body.SetCube(x0, y0, z0, x1, y1, z1);
    PrepareCap();
}

void CglLego::PrepareCap()
{
    // Counts from figure data reach INT_MAX each: their product fits 64
    // bits, but not 72 points a stud of it, so the grid is weighed by
    // division.
    const int64_t count = int64_t(nx) * ny;
    // With nx = ny = INT_MAX the product, about 4.6e18, fits 64 bits but 72 times it does not,
    // hence the division. An empty grid gets no studs.
    if (count <= 0 || ny <= 0 || count > detail::kMaxSolidPoints / kStudPoints) {
        studs.clear();
        return;
    }
    studs.resize(size_t(count));
    const float x0 = body.left, y0 = body.top, z0 = body.front, x1 = body.right, y1 = body.bottom,
                z1 = body.back;
    // A body 10 wide and 5 high with nx = 5 (and dy at least 2) gives cells dx = 2, stud radius
    // 0.3 x 2 = 0.6 and stud height 0.2 x 5 = 1. The stud of column 0 then stands at x0 + 1, from
    // z1 up to z1 + 1.
    const float dx = std::fabs(x1 - x0) / nx;
    const float dy = std::fabs(y1 - y0) / ny;
    const float h = 0.2f * std::fabs(z1 - z0);
    const float rho = 0.3f * std::min(dx, dy);
    for (int i = 0; i < ny; ++i) {
        for (int j = 0; j < nx; ++j) {
            const float xc = static_cast<float>(x0 + (j + 0.5) * dx);
            const float yc = static_cast<float>(y0 + (i + 0.5) * dy);
            // Row-major by y: stud j of row i is entry j + i nx.
            studs[size_t(j) + size_t(i) * nx].SetFrustum(
                kStudSides, CLine3D<float>(xc, yc, z1, xc, yc, z1 + h), rho, rho);
        }
    }
}

// Only the body's six floats are written; the counts are not.
void CglLego::glPara(float* out) const { body.glPara(out); }

void CglLego::Draw() const
{
    body.Draw();
    for (const CglFrustum& s : studs) s.Draw();
}

void CglLego::DrawEdgeFB() const
{
    body.DrawEdgeFB();
    for (const CglFrustum& s : studs) s.DrawEdgeFB();
}

void CglLego::DrawSurfaceFB() const
{
    body.DrawSurfaceFB();
    for (const CglFrustum& s : studs) s.DrawSurfaceFB();
}

void CglLego::WriteDXF(std::ofstream& out, int colour) const
{
    body.WriteDXF(out, colour);
    for (const CglFrustum& s : studs) s.WriteDXF(out, colour);
}

void CglLego::WriteOBJ(std::ofstream& out, const SColor* colour) const
{
    body.WriteOBJ(out, colour);
    for (const CglFrustum& s : studs) s.WriteOBJ(out, colour);
}

int CglLego::GetTri(std::vector<float>* out) const
{
    // The body overwrites out with its 108 floats, then the studs are appended; the result counts
    // floats, nine per triangle, not triangles.
    body.GetTri(out);
    std::vector<float> stud;
    for (const CglFrustum& s : studs) {
        s.GetTri(&stud);
        out->insert(out->end(), stud.begin(), stud.end());
    }
    return static_cast<int>(out->size());
}

void CglLego::WriteSTL(std::ofstream& out) const
{
    std::vector<float> soup;
    GetTri(&soup);
    detail::StlSoup(out, soup);
}

int CglLego::GetNumTri() const
{
    int64_t n = 12;
    // Each 36-sided stud adds 4 x 36 - 4 = 140, so a 2 by 2 grid gives 12 + 560 = 572.
    for (const CglFrustum& s : studs) n += 4 * int64_t(s.NumSide()) - 4;
    return static_cast<int>(n);
}

CCube<float> CglLego::BoundingCube() const
{
    CCube<float> box = body;
    for (const CglFrustum& s : studs) {
        // Studs without surface points add nothing to the box.
        if (!s.SurfacePoints().empty())
            box |= VOQ::BoundingCube(s.SurfacePoints().data(), static_cast<int>(s.SurfacePoints().size()));
    }
    return box;
}

void CglLego::Offset(const CPt3D<float>& shift)
{
    // A shift leaves the studs' layout on the body unchanged, so they are moved with it; Rescale
    // and Rotate rebuild them from the new body instead.
    body.Offset(shift);
    for (CglFrustum& s : studs) s.Offset(shift);
}

void CglLego::Rescale(float sx, float sy, float sz)
{
    body.Rescale(sx, sy, sz);
    PrepareCap();
}

void CglLego::Rotate(const double* m, const CPt3D<float>& centre)
{
    body.Rotate(m, centre);
    PrepareCap();
}

} // namespace VOQ
