/*
 * Implements the GLSL program helpers and the volume plot object. Read checks the dimensions and
 * voxel bytes, uploads the voxels to the 3D texture and a colour map to the 1D texture, pulls the
 * settings through Update and only then compiles the two fragment programs. Update copies the
 * settings and rebuilds the colour map when its inputs change. Draw picks the plain or the
 * lighting program, binds both textures on units 0 and 1, and emits either view-aligned slices or
 * three mid planes, each vertex through Corner.
 */
#include "voq/scene/Volume.h"

#include <GL/glew.h> // before any other GL header
#include <algorithm>
#include <cmath>
#include <iostream>

#include "voq/figure/FigFile.h"
#include "voq/geometry3d/Intersect3D.h"
#include "voq/geometry3d/Line3D.h"
#include "voq/shape/GLEnv.h"

namespace VOQ {

namespace {

bool HasGL2() { return GLEW_VERSION_2_0; }

bool IsProgram(uint64_t prog)
{
    // Names are held as uint64_t. Zero, or a value above the GLuint range, is never treated as a
    // program, so the casts that follow cannot truncate.
    return prog != 0 && prog <= 0xffffffffu && glIsProgram(static_cast<GLuint>(prog));
}

// Compiles one shader; 0 when it fails.
GLuint Compile(GLenum kind, const char* text)
{
    const GLuint s = glCreateShader(kind);
    if (!s) return 0;
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Fragment programs: GLSL of OpenGL 2.0, no version line. Texture coordinate
// set 0 reaches the fragment stage as (s, t, r).
const char* const kPlainSource = "uniform sampler3D VolumeTex;\n"
                                 "uniform sampler1D ColorMapTex;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    float v = texture3D(VolumeTex, gl_TexCoord[0].stp).r;\n"
                                 "    vec4 c = texture1D(ColorMapTex, v);\n"
                                 "    if (c.a <= 0.01) discard;\n"
                                 "    gl_FragColor = c;\n"
                                 "}\n";

// Where the gradient vanishes (a region of constant value) it has no
// direction; such fragments take the full diffuse light (f = 1), as does a
// light without a position.
const char* const kLightingSource =
    "uniform sampler3D VolumeTex;\n"
    "uniform sampler1D ColorMapTex;\n"
    "uniform vec3 v3Sample;\n"
    "void main()\n"
    "{\n"
    "    vec3 p = gl_TexCoord[0].stp;\n"
    "    float v = texture3D(VolumeTex, p).r;\n"
    "    vec4 c = texture1D(ColorMapTex, v);\n"
    "    if (c.a <= 0.01) discard;\n"
    "    vec3 dx = vec3(v3Sample.x, 0.0, 0.0);\n"
    "    vec3 dy = vec3(0.0, v3Sample.y, 0.0);\n"
    "    vec3 dz = vec3(0.0, 0.0, v3Sample.z);\n"
    "    vec3 g;\n"
    "    g.x = texture3D(VolumeTex, p + dx).g - texture3D(VolumeTex, p - dx).g;\n"
    "    g.y = texture3D(VolumeTex, p + dz).g - texture3D(VolumeTex, p - dz).g;\n"
    "    g.z = texture3D(VolumeTex, p + dy).g - texture3D(VolumeTex, p - dy).g;\n"
    "    vec3 l = gl_LightSource[0].position.xyz;\n"
    "    float f = 1.0;\n"
    "    if (length(g) > 0.0 && length(l) > 0.0) f = length(normalize(g) * normalize(l));\n"
    "    vec3 rgb = c.rgb * gl_LightSource[0].ambient.rgb + c.rgb * gl_LightSource[0].diffuse.rgb * f;\n"
    "    gl_FragColor = vec4(rgb, c.a);\n"
    "}\n";

void SetSamplers(uint64_t prog)
{
    const GLuint p = static_cast<GLuint>(prog);
    glUseProgram(p);
    // glUniform sets values on the program in use, hence the glUseProgram around it. Unit 0
    // carries the voxels and unit 1 the colour map, as Read and Draw bind them.
    glUniform1i(glGetUniformLocation(p, "VolumeTex"), 0);
    glUniform1i(glGetUniformLocation(p, "ColorMapTex"), 1);
    glUseProgram(0);
}

// y0 + (k - x0) (y1 - y0) / (x1 - x0) in double from the float differences.
float Interp(int k, float x0, float y0, float x1, float y1)
{
    // dx is never 0 here because SegmentEntries skips vertical segments. For example, k = 64
    // between (0, 0) and (128, 1) gives 0.5.
    const float dx = x1 - x0, dy = y1 - y0;
    return static_cast<float>(y0 + static_cast<double>(static_cast<float>(k) - x0) * dy / dx);
}

// Entries k of the segment from position x0 to x1 that lie within 0 .. 255:
// none for a segment starting above 255 or running backwards; a vertical
// segment leaves its entry alone.
template <class F> void SegmentEntries(int x0, int x1, F&& f)
{
    // A segment ending below 0 yields no k because the range is empty, and one from -10 to 300
    // covers 0 .. 255. A shared end point is written by both neighbouring segments with the same
    // value.
    if (x0 > 255 || x0 > x1 || x0 == x1) return;
    for (int k = std::max(x0, 0); k <= std::min(x1, 255); ++k) f(k);
}

} // namespace

// ---------------------------------------------------------------- CglShader

bool CglShader::Install(const char* vertex, const char* fragment, uint64_t* prog)
{
    if (!HasGL2() || !prog || (!vertex && !fragment)) return false;
    const GLuint vs = vertex ? Compile(GL_VERTEX_SHADER, vertex) : 0;
    const GLuint fs = fragment ? Compile(GL_FRAGMENT_SHADER, fragment) : 0;
    // A compile failure returns before the old program is touched, so *prog keeps working.
    if ((vertex && !vs) || (fragment && !fs)) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    // The old program is deleted first. *prog then holds the new one even when linking fails, so a
    // later Uninstall still removes it.
    if (IsProgram(*prog)) glDeleteProgram(static_cast<GLuint>(*prog));
    const GLuint p = glCreateProgram();
    *prog = p;
    if (vs) glAttachShader(p, vs);
    if (fs) glAttachShader(p, fs);
    glLinkProgram(p);
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    // Attached shaders live on with the program; the names can go.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return ok == GL_TRUE;
}

void CglShader::Uninstall(uint64_t prog)
{
    if (!HasGL2()) return;
    glUseProgram(0);
    if (IsProgram(prog)) glDeleteProgram(static_cast<GLuint>(prog));
}

void CglShader::Enable(uint64_t prog)
{
    if (HasGL2() && IsProgram(prog)) glUseProgram(static_cast<GLuint>(prog));
}

void CglShader::Disable()
{
    if (HasGL2()) glUseProgram(0);
}

// ---------------------------------------------------------------- CVolumeShader

CVolumeShader::CVolumeShader() : plainSource(kPlainSource), lightingSource(kLightingSource) {}

CVolumeShader::~CVolumeShader() { Uninstall(); }

bool CVolumeShader::Install()
{
    if (!CglShader::Install(nullptr, plainSource.c_str(), &plainProgram)) {
        std::cerr << "[CVolumeShader::Install] Failed to "
                  << "install volume shader.\n";
        return false;
    }
    SetSamplers(plainProgram);
    // A failed lighting program only costs lighting, so Install still reports success.
    if (!CglShader::Install(nullptr, lightingSource.c_str(), &lightingProgram)) {
        std::cerr << "[CVolumeShader::Install] Failed to install lighting shader\n";
        return true;
    }
    SetSamplers(lightingProgram);
    return true;
}

void CVolumeShader::Uninstall()
{
    CglShader::Uninstall(plainProgram);
    CglShader::Uninstall(lightingProgram);
}

void CVolumeShader::SetData_v3Sample(float x, float y, float z)
{
    if (!HasGL2() || !IsProgram(lightingProgram)) return;
    glUniform3f(glGetUniformLocation(static_cast<GLuint>(lightingProgram), "v3Sample"), x, y, z);
}

// ---------------------------------------------------------------- CVolume

CVolume::CVolume()
{
    GLuint t[2] = {0, 0};
    glGenTextures(2, t);
    tex3D = t[0];
    tex1D = t[1];
}

CVolume::~CVolume()
{
    const GLuint t3 = static_cast<GLuint>(tex3D), t1 = static_cast<GLuint>(tex1D);
    if (t3) glDeleteTextures(1, &t3);
    if (t1) glDeleteTextures(1, &t1);
    shader.Uninstall();
}

bool CVolume::Read(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount() || doc.GetFigType(i) != FIG_VOLUME) return false;
    std::vector<int32_t> x;
    std::vector<float> y;
    if (!doc.OutputData<int32_t>(i, 0, &x) || !doc.OutputData<float>(i, 1, &y)) return false;
    if (x.size() < 3 || y.size() < 3 || x[0] <= 0 || x[1] <= 0 || x[2] <= 0) return false;
    // Checked a factor at a time: the product of three int counts can pass
    // the int64 range and wrap to a small number.
    const int64_t bytes = doc.ZByteSize(i);
    // For example, 10 x 10 voxels over 1000 bytes allow at most 10 layers, so nz = 11 fails.
    const int64_t plane = int64_t(x[0]) * x[1];
    if (plane > bytes || x[2] > bytes / plane || !doc.ZPtr(i)) return false;
    for (int k = 0; k < 3; ++k) dims[k] = x[k];
    // Scene x spans nx times spacing 0, scene y spans nz times spacing 2, and scene z spans ny
    // times spacing 1. This matches Corner's texture mapping (ux, uz, 1 - uy): counts {64, 32, 16}
    // with spacings {0.5, 1, 2} give 0 .. 32 on every axis.
    const float ex[6] = {0, x[0] * y[0], 0, x[2] * y[2], 0, x[1] * y[1]};
    std::copy(ex, ex + 6, extent);

    GLint units = 0, max3D = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3D);
    shaderOk = HasGL2() && units > 1;
    // A volume the 3D texture cannot hold is read but not drawn; this also
    // bounds the number of slicing planes.
    if (shaderOk && (dims[0] > max3D || dims[1] > max3D || dims[2] > max3D)) shaderOk = false;
    if (!shaderOk) return true;

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_3D, static_cast<GLuint>(tex3D));
    // Rows of any width are packed byte after byte in the channel.
    GLint align = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Internal format 1 is a one-channel luminance texture, so the shader's .r and .g reads both
    // return the voxel value.
    glTexImage3D(GL_TEXTURE_3D, 0, 1, dims[0], dims[1], dims[2], 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 doc.ZPtr(i));
    glPixelStorei(GL_UNPACK_ALIGNMENT, align);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_1D, static_cast<GLuint>(tex1D));
    glTexImage1D(GL_TEXTURE_1D, 0, 4, 256, 0, GL_RGBA, GL_FLOAT, colorMap);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    // Update runs while shaderOk is still true from the capability check, which UpdateColorMap
    // requires. Only after that does shaderOk take the outcome of compiling the programs.
    Update(i, doc);
    shaderOk = shader.Install();
    return true;
}

bool CVolume::Update(int i, const CFigFile& doc)
{
    lighting = doc.GetSharedInfo().lighting;
    const SFigInfo* f = doc.GetFigInfo(i);
    if (i < 0 || i >= doc.FigCount() || !f) return false;
    // This is compared before the members are overwritten; only these four inputs decide whether
    // the colour map is rebuilt.
    const bool changed = f->surfColorTable != colorTable || f->rgbPos != rgbPos || f->rgbColor != rgbColor ||
                         f->alphaPos != alphaPos;
    sample = f->sample;
    show = f->showSurf;
    colorTable = f->surfColorTable;
    clipBox = f->clipBox;
    vrMode = f->vrMode;
    rgbPos = f->rgbPos;
    rgbColor = f->rgbColor;
    alphaPos = f->alphaPos;
    const float dx = extent[1] - extent[0], dy = extent[3] - extent[2], dz = extent[5] - extent[4];
    // The clip box is kept in unit fractions and scaled into the extent: extent x 0 .. 32 with
    // left 0.25 and right 0.75 gives 8 .. 24.
    glClipBox.box.SetCube(extent[0] + clipBox.left * dx, extent[2] + clipBox.top * dy,
                          extent[4] + clipBox.front * dz, extent[0] + clipBox.right * dx,
                          extent[2] + clipBox.bottom * dy, extent[4] + clipBox.back * dz);
    glClipBox.SetClipDir(f->clipDir);
    if (changed) UpdateColorMap();
    return true;
}

void CVolume::UpdateColorMap()
{
    // It needs at least two stops in each list and one colour per RGB stop; otherwise colorMap and
    // the texture stay as they were.
    if (!shaderOk || rgbPos.size() < 2 || alphaPos.size() < 2 || rgbColor.size() != rgbPos.size()) return;
    // Pinning the end stops to 0 and 255 lets sorted stops cover every entry. This edits the
    // member lists in place.
    rgbPos.front() = 0;
    rgbPos.back() = 255;
    alphaPos.front().x = 0;
    alphaPos.back().x = 255;
    // An index outside the table range falls back to the interpolated RGB stops. A valid index
    // whose table pointer is null leaves the colours unchanged.
    const int table = colorTable >= 0 && colorTable < SColorTable::kTableCount ? colorTable : -1;
    if (table >= 0 && SColorTable::ppCT[table]) {
        for (int k = 0; k < 256; ++k) {
            const SColor& c = SColorTable::ppCT[table][k];
            colorMap[k][0] = c.r / 255.0f;
            colorMap[k][1] = c.g / 255.0f;
            colorMap[k][2] = c.b / 255.0f;
        }
    } else if (table < 0) {
        // For example, stops at 0 and 255 running from black to white give entry 51 the grey 0.2.
        for (size_t c = 0; c + 1 < rgbPos.size(); ++c) {
            const int x0 = rgbPos[c], x1 = rgbPos[c + 1];
            const CPt3D<float>& a = rgbColor[c];
            const CPt3D<float>& b = rgbColor[c + 1];
            SegmentEntries(x0, x1, [&](int k) {
                const float fx0 = static_cast<float>(x0), fx1 = static_cast<float>(x1);
                colorMap[k][0] = Interp(k, fx0, a.x, fx1, b.x);
                colorMap[k][1] = Interp(k, fx0, a.y, fx1, b.y);
                colorMap[k][2] = Interp(k, fx0, a.z, fx1, b.z);
            });
        }
    }
    // Opacity stops hold y in 0 .. 255, scaled to 0 .. 1: stops (0, 0) and (255, 255) give entry
    // 51 an alpha of 0.2. Alpha is built on both colour paths.
    for (size_t c = 0; c + 1 < alphaPos.size(); ++c) {
        const CPt2D<int>& a = alphaPos[c];
        const CPt2D<int>& b = alphaPos[c + 1];
        SegmentEntries(a.x, b.x, [&](int k) {
            colorMap[k][3] = Interp(k, static_cast<float>(a.x), static_cast<float>(a.y),
                                    static_cast<float>(b.x), static_cast<float>(b.y)) /
                             255.0f;
        });
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_1D, static_cast<GLuint>(tex1D));
    glTexSubImage1D(GL_TEXTURE_1D, 0, 0, 256, GL_RGBA, GL_FLOAT, colorMap);
}

CCube<float> CVolume::BoundingCube() const
{
    return CCube<float>(extent[0], extent[2], extent[4], extent[1], extent[3], extent[5]);
}

void CVolume::Draw(const CSize2D<int>&)
{
    if (!GetViewingVector(&viewVec)) return;
    // The outline is drawn before the capability check, so a volume without shader support still
    // shows its clip box. Without a viewing vector not even the outline appears.
    glClipBox.Draw(viewVec);
    if (!shaderOk || !show) return;
    if (lighting) {
        glEnable(GL_LIGHTING);
        CglShader::Enable(shader.lightingProgram);
        // Half the sample step in voxels, converted to texture units per axis, is the
        // central-difference offset. Step 1 with nx = 64 gives 0.5 / 64 on each side, so the
        // difference spans one voxel.
        const float h = 0.5f * static_cast<float>(Step());
        shader.SetData_v3Sample(h / dims[0], h / dims[1], h / dims[2]);
    } else {
        CglShader::Enable(shader.plainProgram);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_3D, static_cast<GLuint>(tex3D));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_1D, static_cast<GLuint>(tex1D));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (vrMode == VR_VOLUME)
        DrawFull();
    else if (vrMode == VR_PLANES)
        DrawTriplane();
    CglShader::Disable();
    glDisable(GL_LIGHTING);
}

void CVolume::GetTextureMappingPolygons()
{
    // Picks the cube corner whose coordinates are 1 where the viewing vector is negative. The
    // diagonal runs from that corner to the opposite one, and the slices are placed along it.
    const CPt3D<float> a(viewVec.x < 0 ? 1.0f : 0.0f, viewVec.y < 0 ? 1.0f : 0.0f,
                         viewVec.z < 0 ? 1.0f : 0.0f);
    const CPt3D<float> b(1 - a.x, 1 - a.y, 1 - a.z);
    const CLine3D<float> diag(a, b);
    // Summed in double: three squares of int counts can pass the int64 range.
    const double sq = double(dims[0]) * dims[0] + double(dims[1]) * dims[1] + double(dims[2]) * dims[2];
    const float D = std::sqrt(static_cast<float>(sq));
    slices.clear();
    if (!(D > 0)) return;
    const float s = static_cast<float>(Step());
    std::vector<CPt3D<float>> poly;
    // Read loads only volumes the 3D texture can hold, which keeps D and so
    // the plane count small; the cap guards direct calls on anything larger.
    const size_t kMaxSlices = 100000;
    // With a step s > 1, the spacing ((1.74 - d)(s - 1) + 1) / D starts wide and narrows toward 1
    // / D: s = 2 and D = 110.9 give 0.024 at d = 0.1.
    for (float d = 0.1f; d < 1.73f && slices.size() < kMaxSlices; d += ((1.74f - d) * (s - 1) + 1) / D) {
        CPt3D<float> p;
        diag.GetPointAt(d, &p);
        // Cuts the clip box with the plane through p perpendicular to the viewing vector. Every
        // cut is stored; DrawFull skips those with fewer than three corners.
        IntsecCubePl(clipBox, viewVec, p, &poly);
        slices.emplace_back(poly);
    }
}

void CVolume::Corner(float ux, float uy, float uz) const
{
    // Under this mapping, the lighting program's g.y difference runs along r (scene y, reversed)
    // and g.z along t (scene z), so the gradient's axes follow the scene's.
    glMultiTexCoord3f(GL_TEXTURE0, ux, uz, 1 - uy);
    glVertex3f(extent[0] + ux * (extent[1] - extent[0]), extent[2] + uy * (extent[3] - extent[2]),
               extent[4] + uz * (extent[5] - extent[4]));
}

void CVolume::DrawFull()
{
    if (!shaderOk) return;
    GetTextureMappingPolygons();
    for (const CPoly3D<float>& poly : slices) {
        if (poly.Count() < 3) continue;
        glBegin(GL_POLYGON);
        for (const CPt3D<float>& p : poly.VtxVec()) Corner(p.x, p.y, p.z);
        glEnd();
    }
}

void CVolume::DrawTriplane()
{
    if (!shaderOk) return;
    // Mode 2 uses the clip box fractions directly as unit coordinates, so the three planes move
    // with the clip box.
    const float x0 = clipBox.left, y0 = clipBox.top, z0 = clipBox.front;
    const float x1 = clipBox.right, y1 = clipBox.bottom, z1 = clipBox.back;
    const float xm = (x0 + x1) / 2, ym = (y0 + y1) / 2, zm = (z0 + z1) / 2;
    glBegin(GL_TRIANGLE_STRIP);
    Corner(x0, y0, zm);
    Corner(x1, y0, zm);
    Corner(x0, y1, zm);
    Corner(x1, y1, zm);
    glEnd();
    glBegin(GL_TRIANGLE_STRIP);
    Corner(x0, ym, z0);
    Corner(x1, ym, z0);
    Corner(x0, ym, z1);
    Corner(x1, ym, z1);
    glEnd();
    glBegin(GL_TRIANGLE_STRIP);
    Corner(xm, y0, z0);
    Corner(xm, y0, z1);
    Corner(xm, y1, z0);
    Corner(xm, y1, z1);
    glEnd();
}

} // namespace VOQ
