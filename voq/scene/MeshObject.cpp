/*
 * Holds the state that mesh-like plot objects share, and the OpenGL steps around their drawing.
 * Read replaces the texture and copies the three channels and the true colours from the document.
 * It then falls through to UpdateMesh, which also serves Update. UpdateMesh copies the figure's
 * display settings and maps the clip box fractions onto whatever data limits are set at that
 * moment. DrawInOrder fixes the sequence: outline, clip planes, edges, lighting, surfaces. It
 * resets lighting and the clip planes at the end.
 */
#include "voq/scene/MeshObject.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

#include "voq/figure/FigFile.h"
#include "voq/shape/GLEnv.h"

namespace VOQ {

void CClipBox::Draw(const CPt3D<float>& v) const
{
    if (clipDir < 0 || clipDir > 2) return;
    const float lo[3] = {box.left, box.top, box.front};
    const float hi[3] = {box.right, box.bottom, box.back};
    const float vv[3] = {v.x, v.y, v.z};
    float a[3], b[3]; // far and near side of each axis
    for (int k = 0; k < 3; ++k) {
        // A negative viewing component puts the far side at the upper bound. For example, v.x = -1
        // gives a[0] = box.right and b[0] = box.left.
        a[k] = vv[k] < 0 ? hi[k] : lo[k];
        b[k] = vv[k] < 0 ? lo[k] : hi[k];
    }
    // u and w are the two other axes in cyclic order. clipDir 1 gives u = 2 and w = 0.
    const int c = clipDir, u = (clipDir + 1) % 3, w = (clipDir + 2) % 3;
    // Corner of the face across the clip axis at s, walking u and w.
    auto corner = [&](float s, float su, float sw) {
        float p[3];
        p[c] = s;
        p[u] = su;
        p[w] = sw;
        glVertex3f(p[0], p[1], p[2]);
    };
    auto face = [&](float s) {
        glBegin(GL_LINE_LOOP);
        corner(s, a[u], a[w]);
        corner(s, b[u], a[w]);
        corner(s, b[u], b[w]);
        corner(s, a[u], b[w]);
        glEnd();
    };
    glColor3f(0.8f, 0.8f, 0.8f);
    // The far face and the four edges joining it to the near face are drawn in grey; the near face
    // is drawn last, in red.
    face(a[c]);
    glBegin(GL_LINES);
    const float us[2] = {a[u], b[u]}, ws[2] = {a[w], b[w]};
    for (float su : us) {
        for (float sw : ws) {
            corner(a[c], su, sw);
            corner(b[c], su, sw);
        }
    }
    glEnd();
    glColor3f(1.0f, 0.3f, 0.3f);
    face(b[c]);
}

CMeshObject::CMeshObject(const CMeshObject& other) : CGLObject(other) { CopyMembers(other); }

CMeshObject& CMeshObject::operator=(const CMeshObject& other)
{
    // Self-assignment returns early, so CopyMembers never copies vectors onto themselves.
    if (this == &other) return *this;
    CGLObject::operator=(other);
    CopyMembers(other);
    return *this;
}

CMeshObject::~CMeshObject() = default;

void CMeshObject::CopyMembers(const CMeshObject& o)
{
    lighting = o.lighting;
    sample = o.sample;
    lineWidth = o.lineWidth;
    lineStyle = o.lineStyle;
    pointStyle = o.pointStyle;
    pointSize = o.pointSize;
    barWidth = o.barWidth;
    textSize3D = o.textSize3D;
    showPoint = o.showPoint;
    showEdge = o.showEdge;
    showSurf = o.showSurf;
    showTex = o.showTex;
    pointColorTable = o.pointColorTable;
    edgeColorTable = o.edgeColorTable;
    surfColorTable = o.surfColorTable;
    for (int k = 0; k < 3; ++k) {
        pointRGB[k] = o.pointRGB[k];
        edgeRGB[k] = o.edgeRGB[k];
        surfRGB[k] = o.surfRGB[k];
    }
    alpha = o.alpha;
    xMin = o.xMin;
    xMax = o.xMax;
    yMin = o.yMin;
    yMax = o.yMax;
    zMin = o.zMin;
    zMax = o.zMax;
    tex = o.tex;
    clipBox = o.clipBox;
    xData = o.xData;
    yData = o.yData;
    zData = o.zData;
    colors = o.colors;
    colorIndex = o.colorIndex;
}

bool CMeshObject::Read(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount()) return false;
    const SFigInfo* info = doc.GetFigInfo(i);
    // The old texture is deleted on both paths, so a figure without a usable image ends with no
    // texture.
    if (info && info->texImage.IsOk() && info->texImage.GetData()) {
        tex.DeleteTex();
        tex.GenerateTex(info->texImage.GetData(), info->texImage.GetWidth(), info->texImage.GetHeight());
    } else {
        tex.DeleteTex();
    }
    if (!doc.OutputData<float>(i, 0, &xData) || !doc.OutputData<float>(i, 1, &yData) ||
        !doc.OutputData<float>(i, 2, &zData) || !doc.OutputTrueColor(i, &colors))
        return false;
    return UpdateMesh(i, doc);
}

bool CMeshObject::Update(int i, const CFigFile& doc) { return UpdateMesh(i, doc); }

bool CMeshObject::UpdateMesh(int i, const CFigFile& doc)
{
    lighting = doc.GetSharedInfo().lighting;
    const SFigInfo* f = doc.GetFigInfo(i);
    if (i < 0 || i >= doc.FigCount() || !f) return false;
    sample = f->sample;
    lineWidth = f->lineWidth;
    lineStyle = f->lineStyle;
    pointStyle = f->pointStyle;
    pointSize = f->pointSize;
    barWidth = f->barWidth;
    textSize3D = f->textSize3D;
    showPoint = f->showPoint;
    showEdge = f->showEdge;
    showSurf = f->showSurf;
    showTex = f->showTex;
    pointColorTable = f->pointColorTable;
    edgeColorTable = f->edgeColorTable;
    surfColorTable = f->surfColorTable;
    for (int k = 0; k < 3; ++k) {
        pointRGB[k] = f->pointRGB[k];
        edgeRGB[k] = f->edgeRGB[k];
        surfRGB[k] = f->surfRGB[k];
    }
    alpha = f->alpha;
    clipBox = f->clipBox;
    // Clip fractions from 0 to 1 map linearly onto the data limits. With xMin = 10, xMax = 30 and
    // left = 0.25, the box starts at x = 15. top and bottom give the lower and upper y.
    const float dx = xMax - xMin, dy = yMax - yMin, dz = zMax - zMin;
    glClipBox.box.SetCube(xMin + clipBox.left * dx, yMin + clipBox.top * dy, zMin + clipBox.front * dz,
                          xMin + clipBox.right * dx, yMin + clipBox.bottom * dy, zMin + clipBox.back * dz);
    glClipBox.SetClipDir(f->clipDir);
    // An empty colour set also moves any role set to per-vertex colour (-2) back to solid colour.
    if (colors.empty()) DropColours();
    return true;
}

void CMeshObject::DropColours()
{
    colors.clear();
    if (pointColorTable == -2) pointColorTable = -1;
    if (edgeColorTable == -2) edgeColorTable = -1;
    if (surfColorTable == -2) surfColorTable = -1;
}

// The y range is the value range reported.
void CMeshObject::GetMinMax(float* min, float* max) const
{
    *min = yMin;
    *max = yMax;
}

CCube<float> CMeshObject::BoundingCube() const { return CCube<float>(xMin, yMin, zMin, xMax, yMax, zMax); }

namespace {

void RepairLimits(float* lo, float* hi)
{
    if (*lo >= *hi) {
        // An empty or inverted range is widened by 0.5 on each side of the lower value. 2 .. 2
        // becomes 1.5 .. 2.5, and 3 .. 1 becomes 2.5 .. 3.5.
        const float m = *lo;
        *hi = m + 0.5f;
        *lo = m - 0.5f;
    }
    // A NaN limit fails every comparison: treat it like the overflow case.
    if (!(*hi > *lo) || !std::isfinite(*lo) || !std::isfinite(*hi)) {
        *lo = 0;
        *hi = 1;
        // This is also reached when the widening cannot move a huge value (1e30 + 0.5 is still
        // 1e30), which leaves hi equal to lo, or when it overflows to infinity.
        std::fputs("[CMeshObject::ValidateLimits] Float data overflow\n", stderr);
    }
}

} // namespace

void CMeshObject::ValidateLimits()
{
    // Each axis is repaired on its own, so one bad axis does not reset the others.
    RepairLimits(&xMin, &xMax);
    RepairLimits(&yMin, &yMax);
    RepairLimits(&zMin, &zMax);
}

void CMeshObject::EnableClip() const
{
    const CCube<float>& b = glClipBox.box;
    struct Plane {
        GLenum id;
        double eq[4];
        bool on;
    };
    // Each plane keeps the points where the equation times (x, y, z, 1) is at least 0: left keeps
    // x >= b.left and right keeps x <= b.right. A plane is enabled only when its fraction moves
    // more than 0.001 inside the full 0 .. 1 range, so an untouched side never cuts at the data
    // boundary.
    const Plane planes[6] = {
        {GL_CLIP_PLANE0, {1, 0, 0, -double(b.left)}, clipBox.left > 0.001f},
        {GL_CLIP_PLANE1, {-1, 0, 0, double(b.right)}, clipBox.right < 0.999f},
        {GL_CLIP_PLANE2, {0, 1, 0, -double(b.top)}, clipBox.top > 0.001f},
        {GL_CLIP_PLANE3, {0, -1, 0, double(b.bottom)}, clipBox.bottom < 0.999f},
        {GL_CLIP_PLANE4, {0, 0, 1, -double(b.front)}, clipBox.front > 0.001f},
        {GL_CLIP_PLANE5, {0, 0, -1, double(b.back)}, clipBox.back < 0.999f},
    };
    for (const Plane& p : planes) {
        if (!p.on) continue;
        glClipPlane(p.id, p.eq);
        glEnable(p.id);
    }
}

void CMeshObject::DisableClip() const
{
    // All six planes are turned off whichever ones EnableClip turned on. This relies on the
    // GL_CLIP_PLANE names being consecutive, which OpenGL guarantees.
    for (int k = 0; k < 6; ++k) glDisable(GL_CLIP_PLANE0 + k);
}

void CMeshObject::DrawClipOutline() const
{
    CPt3D<float> v;
    // A failing GetViewingVector also suppresses the outline.
    if (glClipBox.clipDir >= 0 && glClipBox.clipDir <= 2 && GetViewingVector(&v)) glClipBox.Draw(v);
}

void CMeshObject::DrawInOrder(const std::function<void()>& edges, const std::function<void()>& surfaces) const
{
    // The outline is drawn before EnableClip, so the clip planes do not cut the outline itself.
    DrawClipOutline();
    EnableClip();
    if (showEdge) edges();
    if (lighting) glEnable(GL_LIGHTING);
    if (showSurf) surfaces();
    // Lighting and the clip planes are switched off whatever the settings, so the next object
    // starts from the same GL state.
    glDisable(GL_LIGHTING);
    DisableClip();
}

} // namespace VOQ
