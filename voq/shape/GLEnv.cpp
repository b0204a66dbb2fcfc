/*
 * Wraps fixed-function OpenGL state for the drawing code: saving and restoring matrices, setting
 * up projections, a software copy of the vertex transform that maps figure points to window
 * pixels, and the viewing direction solved from the model-view by LU decomposition. CgluTess keeps
 * one lazily created GLU tessellator in static members. Its begin and end callbacks are glBegin
 * and glEnd themselves, so triangles go straight into OpenGL. Intersection vertices made during
 * tessellation live in a static deque until the polygon ends.
 */
#include "voq/shape/GLEnv.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

#include "voq/foundation/NR.h"
#include "voq/geometry2d/detail/Arith.h"

#ifndef CALLBACK
#define CALLBACK
#endif

namespace VOQ {

void PushEnvironment()
{
    // Projection first and model-view last, so the caller is left in model-view mode.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void PopEnvironment()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void SetOrthoProjection(double left, double right, double bottom, double top, double zNear, double zFar)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, zNear, zFar);
}

void SetPerspectiveProjection(double left, double right, double bottom, double top, double zNear, double zFar)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(left, right, bottom, top, zNear, zFar);
}

void GetWinCoord(float x, float y, float z, const float* mv, const float* proj, const float* vp, float* out)
{
    double e[4];
    // Eye coordinates are the column-major model-view times (x, y, z, 1).
    for (int r = 0; r < 4; ++r)
        e[r] = static_cast<double>(mv[r]) * x + static_cast<double>(mv[4 + r]) * y +
               static_cast<double>(mv[8 + r]) * z + static_cast<double>(mv[12 + r]);
    double c[3];
    // Only three clip rows are computed; w is taken from the eye z below instead of from the
    // fourth row.
    for (int r = 0; r < 3; ++r)
        c[r] = static_cast<double>(proj[r]) * e[0] + static_cast<double>(proj[4 + r]) * e[1] +
               static_cast<double>(proj[8 + r]) * e[2] + static_cast<double>(proj[12 + r]) * e[3];
    // glFrustum leaves proj[15] at 0 and glOrtho leaves it at 1, so 0.5 separates them. For a
    // frustum the clip w is -eye z; for example, eye z = -4 divides by 4.
    if (std::fabs(proj[15]) < 0.5f && e[2] != 0) {
        for (double& v : c) v /= -e[2];
    }
    // Maps normalised -1..1 to pixels: x = 0 in a viewport (0, 0, 800, 600) lands at 400.
    out[0] = static_cast<float>((c[0] + 1) / 2 * vp[2] + vp[0]);
    out[1] = static_cast<float>((c[1] + 1) / 2 * vp[3] + vp[1]);
    // Depth always maps to 0..1, without reading glDepthRange.
    out[2] = static_cast<float>((c[2] + 1) / 2);
}

CPt3D<float> GetWinCoord(float x, float y, float z, const float* mv, const float* proj, const float* vp)
{
    float w[3];
    GetWinCoord(x, y, z, mv, proj, vp, w);
    return CPt3D<float>(w[0], w[1], w[2]);
}

CPt2D<int> GetWinPos(const CPt3D<float>& p, const float* mv, const float* proj, const float* vp)
{
    float w[3];
    GetWinCoord(p.x, p.y, p.z, mv, proj, vp, w);
    return CPt2D<int>(detail::RoundHalfAway(w[0]), detail::RoundHalfAway(w[1]));
}

bool GetViewingVector(const float* mv, CPt3D<float>* v)
{
    if (!mv || !v) return false;
    try {
        NR::NRMat<double> a(3, 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) a[r][c] = mv[4 * c + r];
        NR::NRVec<int> indx(3);
        NR::NRVec<double> b(3);
        b[0] = 0;
        b[1] = 0;
        b[2] = 1;
        double d = 0;
        // LU factorisation in place, then back-substitution solving a v = (0, 0, 1) into b. A
        // singular matrix makes these routines throw, which the catch below turns into false.
        NR::ludcmp(a, indx, d);
        NR::lubksb(a, indx, b);
        v->x = static_cast<float>(b[0]);
        v->y = static_cast<float>(b[1]);
        v->z = static_cast<float>(b[2]);
    } catch (...) {
        return false;
    }
    return true;
}

bool GetViewingVector(CPt3D<float>* v)
{
    float mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    return GetViewingVector(mv, v);
}

GLUtesselator* CgluTess::s_pTObj = nullptr;
std::deque<std::array<double, 3>> CgluTess::s_vVtx;

void CgluTess::Initialize()
{
    // Repeated calls keep the existing tessellator and its callbacks.
    if (s_pTObj) return;
    s_pTObj = gluNewTess();
    if (!s_pTObj) return;
    using Callback = void(CALLBACK*)();
    // glBegin and glEnd match the begin and end callback signatures, so tessellated triangles go
    // to OpenGL without wrappers.
    gluTessCallback(s_pTObj, GLU_TESS_BEGIN, reinterpret_cast<Callback>(&glBegin));
    gluTessCallback(s_pTObj, GLU_TESS_END, reinterpret_cast<Callback>(&glEnd));
    gluTessCallback(s_pTObj, GLU_TESS_VERTEX, reinterpret_cast<Callback>(&CgluTess::VertexCB));
    gluTessCallback(s_pTObj, GLU_TESS_COMBINE, reinterpret_cast<Callback>(&CgluTess::CombineCB));
    gluTessProperty(s_pTObj, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
}

void CgluTess::Uninitialize()
{
    if (s_pTObj) gluDeleteTess(s_pTObj);
    s_pTObj = nullptr;
    s_vVtx.clear();
    // Releases the deque's memory, not just its elements.
    s_vVtx.shrink_to_fit();
}

void CgluTess::BeginPolygon(int /*n*/)
{
    Initialize();
    if (!s_pTObj) return;
    // Drops combined vertices that may remain from an earlier polygon.
    s_vVtx.clear();
    gluTessBeginPolygon(s_pTObj, nullptr);
}

void CgluTess::DrawContour(const double* p, int n)
{
    if (!s_pTObj || !p || n <= 0) return;
    gluTessBeginContour(s_pTObj);
    for (int i = 0; i < n; ++i) {
        // GLU takes non-const pointers but only reads the coordinates.
        GLdouble* v = const_cast<GLdouble*>(p + 3 * static_cast<size_t>(i));
        // The vertex data pointer is the coordinate pointer itself, which VertexCB passes to
        // glVertex3dv.
        gluTessVertex(s_pTObj, v, v);
    }
    gluTessEndContour(s_pTObj);
}

void CgluTess::EndPolygon()
{
    if (!s_pTObj) return;
    gluTessEndPolygon(s_pTObj);
    // Combined vertices are only referenced during gluTessEndPolygon, so they can be dropped now.
    s_vVtx.clear();
}

void CgluTess::SetNormal(double x, double y, double z)
{
    Initialize();
    // Initialises first so the normal can be set before BeginPolygon.
    if (s_pTObj) gluTessNormal(s_pTObj, x, y, z);
}

void CgluTess::VertexCB(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }

void CgluTess::CombineCB(double coords[3], void* /*neighbours*/[4], float /*weights*/[4], void** out)
{
    // Neighbours and weights are ignored, so a combined vertex carries only its position.
    s_vVtx.push_back({coords[0], coords[1], coords[2]});
    *out = s_vVtx.back().data();
}

} // namespace VOQ
